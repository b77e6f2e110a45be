#pragma once
// Takes the payment of an unpaid delivery order: payment mode (the
// customer wallet among them), cash rounding for the modes that round, cash
// and change, an electronic payment for the modes mapped to a gateway.
// Sends nothing itself: "done" answers the result map with which the
// delivery order actions mark the order paid. A page that fills the window.

#include "flows/server_order_recheck.h"
#include "rules/delivery_payment.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TrevkoKeyPadNew;
class TrevkoTextField;

class DeliveryPaymentDialog : public QFrame {
    Q_OBJECT
public:
    DeliveryPaymentDialog(Order_DetailPojo order, double due, QWidget *parent = nullptr);
    ~DeliveryPaymentDialog() override;
    DeliveryPayment *model() const { return m_model.get(); }
    TrevkoTextField *cashField() const { return m_cash; }
    TrevkoKeyPadNew *keypad() const { return m_keypad; }
    QCoro::Task<void> getInfo();
    QCoro::Task<void> done();

    // The order is read again before the terminal and the send; a change
    // another till made closes the dialog with nothing paid.
    void setReread(orderrecheck::Reread reread) { m_reread = std::move(reread); }

    static QCoro::Task<std::optional<Json>> open(QWidget *ctx, Order_DetailPojo order, double due,
                                                 orderrecheck::Reread reread);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    void refresh();
    QWidget *statChip(const QString &label, const QString &value, const QString &name, const QColor &valueColor = {});
    QWidget *payModeUI();
    QWidget *amountUI();
    QCoro::Task<void> allowOnlinePayment();
    QCoro::Task<void> checkoutClick(std::optional<QString> txnId);

    Order_DetailPojo m_order;
    orderrecheck::Reread m_reread;
    double m_due;
    std::unique_ptr<DeliveryPayment> m_model;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_stats = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QVBoxLayout *m_cashChips = nullptr;
    QHBoxLayout *m_body = nullptr;
    TrevkoTextField *m_cash = nullptr;
    TrevkoKeyPadNew *m_keypad = nullptr;
    bool m_portrait = true;
};
