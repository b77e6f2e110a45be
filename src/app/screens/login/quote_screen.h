#pragma once
// A request for a price quote sent to the maker's sales office (route
// "Quote", from the outlet dashboard): the business's name, contact details,
// business type and country. With an outlet signed in its name, phone and
// address are filled in and its business type is chosen for it.

#include "model/login_records.h"
#include "model/record_rules.h"
#include "screens/login/card_form_page.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;

// A list of names to pick one from; closes with the row's index (an int).
class QuotePickDialog : public QFrame {
    Q_OBJECT
public:
    // withAppBar: the country list's app bar with a close button; else a
    // plain title.
    QuotePickDialog(const QString &key, const QString &title, const QStringList &names, bool withAppBar,
                    QWidget *parent = nullptr);
};

class QuoteScreen : public CardFormPage {
    Q_OBJECT
public:
    static constexpr const char *kFixedTypeName = "Self Order Fine Dine Restaurant/Cafe";

    explicit QuoteScreen(QWidget *parent = nullptr);

    // The server's types after the fixed first entry; empty for none.
    static std::vector<Type> typeList(const std::vector<Type> &server);
    // Placeholder first, then the server's countries.
    static std::vector<Json> countryList(const Json &server, const QString &placeholderName);
    // The "add_quotes" fields in order.
    Json quoteFields() const;

    bool outletSignedIn() const { return !m_outletId.isEmpty(); }
    const std::vector<Type> &types() const { return m_types; }
    const std::vector<Json> &countries() const { return m_countries; }
    const Type &selectedType() const { return m_type; }
    const std::optional<Json> &selectedCountry() const { return m_country; }
    bool typeChoosable() const;

    QCoro::Task<void> chooseType();
    QCoro::Task<void> chooseCountry();
    void submit();
    QCoro::Task<void> sendQuote();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadOutlet();
    static QCoro::Task<void> loadLists(QPointer<QuoteScreen> self);
    void selectType(const Type &t);
    void selectCountry(const Json &c);

    QString m_brandName, m_phone, m_email, m_address, m_city;
    std::vector<Type> m_types;
    Type m_type;
    bool m_typePreselected = false;
    std::vector<Json> m_countries;
    std::optional<Json> m_country;
    QString m_outletId;
    TextController *m_nameCtrl, *m_phoneCtrl, *m_emailCtrl, *m_addressCtrl, *m_cityCtrl, *m_typeCtrl, *m_countryCtrl;
    bool m_started = false;
};
