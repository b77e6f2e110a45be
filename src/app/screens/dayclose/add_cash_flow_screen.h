#pragma once
// One movement of cash into ("cashin") or out of ("cashout") the till: a
// category, an amount, a description and, for cash out, the payment type.
// The entry goes to the outlet server. The bar's action opens the cash
// drawer; cash out links to today's expenses. Route "CashFlow".

#include "model/master_records.h"
#include "model/record_rules.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TrevkoLineEdit;

class AddCashFlowScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddCashFlowScreen(QString mode, QWidget *parent = nullptr);

    bool cashOut() const { return m_mode == QLatin1String("cashout"); }
    const std::vector<QVariantMap> &categories() const { return m_categories; }
    const QVariantMap &selectedCategory() const { return m_selected; }
    const std::optional<PaymentMode> &selectedPayment() const { return m_payment; }
    const std::vector<PaymentMode> &paymentTypes() const { return m_paymentTypes; }
    const std::optional<Json> &categoryReply() const { return m_reply; }
    TrevkoLineEdit *amountField() const { return m_amount; }
    QPlainTextEdit *descriptionField() const { return m_description; }

    QCoro::Task<void> load();
    QCoro::Task<void> pickCategory();
    void tapPayment(const QString &id);
    QCoro::Task<void> save();
    QCoro::Task<void> openDrawer();
    QCoro::Task<void> viewExpenses();

private:
    void redraw();
    QWidget *formUI();

    QString m_mode;
    QString m_currency;
    std::vector<QVariantMap> m_categories;
    QVariantMap m_selected;
    std::vector<PaymentMode> m_paymentTypes;
    std::optional<PaymentMode> m_payment;
    std::optional<Json> m_reply;
    TrevkoLineEdit *m_amount;
    QPlainTextEdit *m_description;
    QLabel *m_amountError;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
