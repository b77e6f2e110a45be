#pragma once
// Takes the payment for a held bill-counter order: payment mode, service
// charge, a bill offer or a manual discount, the cash tendered; after the
// staff PIN (when asked for) and the customer or loyalty step it books the
// settlement with "barcode_payment_order_pay" and answers "updated".
// A page that fills the window; its close control answers nothing.

#include "flows/server_order_recheck.h"
#include "rules/bill_counter_payment.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class TrevkoKeyPadNew;
class TrevkoTextField;

class BarcodePaymentDialog : public QFrame {
    Q_OBJECT
public:
    explicit BarcodePaymentDialog(Order_DetailPojo order, QWidget *parent = nullptr);
    ~BarcodePaymentDialog() override;
    // The settlement state (none until the first calculation ran).
    BillCounterPayment *model() const { return m_model.get(); }
    TrevkoTextField *field(BillCounterPayment::Field f) const;
    TrevkoKeyPadNew *keypad() const { return m_keypad; }
    QCoro::Task<void> getInfo();
    QCoro::Task<void> continueClick();

    // The order is read again before the terminal and the send; a change
    // another counter made closes the dialog unpaid.
    void setReread(orderrecheck::Reread reread) { m_reread = std::move(reread); }

    static QCoro::Task<bool> open(QWidget *ctx, Order_DetailPojo order, orderrecheck::Reread reread);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // Everything again (a tap changed what is shown).
    void redraw();
    // Only the amounts and the cash chips (a field changed; it keeps the focus).
    void refresh();
    void syncFields();
    void fillCashChips();
    QWidget *payModeUI();
    QWidget *scUI();
    QWidget *offerUI();
    QWidget *discountUI();
    QWidget *amountUI();
    QCoro::Task<void> paymentDone();
    QCoro::Task<void> openCustomerDialog();
    QCoro::Task<void> openLoyaltyDialog();
    QCoro::Task<void> buildjson(CustomerPojo customer, QString comment, std::optional<Json> pointJSON);
    TrevkoTextField *makeField(BillCounterPayment::Field f, const QString &label, const QString &hint, bool readOnly);

    Order_DetailPojo m_order;
    orderrecheck::Reread m_reread;
    std::unique_ptr<BillCounterPayment> m_model;
    QLabel *m_payable = nullptr;
    QLabel *m_subtotal = nullptr;
    QLabel *m_discount = nullptr;
    QLabel *m_change = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QHBoxLayout *m_body = nullptr;
    TrevkoTextField *m_fields[5] = {};
    TrevkoKeyPadNew *m_keypad = nullptr;
    QLabel *m_scHeading = nullptr;
    QVBoxLayout *m_cashChips = nullptr;
    bool m_portrait = true;
};
