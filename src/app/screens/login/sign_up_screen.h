#pragma once
// The brand sign-up form (route "SignUp", from the sign-in screen): the
// business's name, e-mail, phone (with the dial-code picker) and type, a
// contact person, an address, a city picked through the places search and
// the expected number of outlets. After the e-mail is confirmed it sends one
// "register_brand" request; a registered brand sees the success dialog and
// the screen closes, back to the sign-in screen. Nothing is stored here.
//
// The places search needs the setting places_api_key (by default the
// VELNAPOS_PLACES_KEY of the installation); without a key the search is off
// and the city is typed in by hand.

#include "model/login_records.h"
#include "apis/places_client.h"
#include "helper/request_ticket.h"
#include "rules/sign_up_rules.h"
#include "screens/login/sign_up_fields.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TextController;

// The business types to pick one from; closes with the row's index (an int).
class BusinessTypeDialog : public QFrame {
    Q_OBJECT
public:
    // `minWidth`: the dialog's least width (that of a minimal dialog of the window).
    BusinessTypeDialog(const std::vector<Type> &types, const OptText &selectedId, int minWidth,
                       QWidget *parent = nullptr);
};

// The places search overlay: suggestions for the typed text; closes with
// the chosen one as a map {"place_id", "description"}, nothing when closed.
class PlacesSearchDialog : public QFrame {
    Q_OBJECT
public:
    PlacesSearchDialog(QString apiKey, PlacesQuery query, QWidget *parent = nullptr);
    // The suggestions are asked for once the typing has paused this long
    // (on the app's Clock), for a text of at least kMinLetters characters.
    static constexpr std::chrono::milliseconds kTypingPause{350};
    static constexpr int kMinLetters = 2;
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    const std::vector<PlaceSuggestion> &suggestions() const { return m_shown; }
    void pick(int row);

signals:
    // The suggestions of the latest text arrived and are shown.
    void suggestionsShown();

private:
    QCoro::Task<void> lookUp(QString text);
    QString m_key;
    PlacesQuery m_query;
    QLineEdit *m_search;
    QListWidget *m_list;
    std::vector<PlaceSuggestion> m_shown;
    int m_generation = 0;
};

class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignUpScreen(QWidget *parent = nullptr);

    // --- state -------------------------------------------------------------------
    const signup::SignUpForm &form() const { return m_form; }
    const SignUpValues &values() const { return m_values; }
    const std::vector<Type> &types() const { return m_types; }
    const Type &selectedType() const { return m_type; }
    QString isoCode() const { return m_iso; }
    bool placesSearchOn() const { return !m_placesKey.isEmpty(); }
    // Whether the banner stands the logo above the title (narrow).
    bool bannerStacked() const { return m_bannerStacked; }
    // Whether the city and outlets fields stand side by side.
    bool cityRowSideBySide() const { return m_citySideBySide; }

    // --- routines ------------------------------------------------------------------
    QCoro::Task<void> fetchTypes();
    QCoro::Task<void> openTypeDialog();
    QCoro::Task<void> pickCountry();
    QCoro::Task<void> getplace();
    QCoro::Task<void> openTerms();
    // The sign-up button.
    QCoro::Task<void> send();
    // The registration fields of the form as saved.
    Json registrationFields() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void setCountry(int index);
    void selectType(const Type &t);
    void saveForm();
    void layoutForWidth();

    SignUpValues m_values;
    signup::SignUpForm m_form;
    std::vector<Type> m_types;
    Type m_type;
    QString m_iso;
    QString m_placesKey;
    LatestOnly m_placePicks; // the city picked last wins over an earlier pick's late answer
    TextController *m_typeCtrl = nullptr;
    TextController *m_cityCtrl = nullptr;
    QFrame *m_card = nullptr;
    QWidget *m_formBox = nullptr;
    QFrame *m_banner = nullptr;
    QBoxLayout *m_bannerRow = nullptr;
    QLabel *m_logo = nullptr;
    QBoxLayout *m_cityRow = nullptr;
    QPushButton *m_dialBtn = nullptr;
    bool m_bannerStacked = false;
    bool m_citySideBySide = true;
    bool m_started = false;
};
