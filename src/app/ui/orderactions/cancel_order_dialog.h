#pragma once
// The two dialogs that end the life of an order the outlet server holds.
// Both ask for a reason (the last entry of the list stands for any other
// and asks for a typed text) and, where money goes back, the payment mode
// of the refund; each answers only once the server confirms.
//
// CancelOrderDialog: cancels a placed order ("cancel_order", or
// "cancel_einvoice_using_order_id" for one with a business e-invoice), or in
// update mode confirms the update the re-pricing built ("update_order").
// CancelDeliveryOrderDialog: sets a delivery, platform, customer-app or
// appointment order's status to "4" through its channel.

#include "flows/order_dialogs.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "rules/order_cancel_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;
class TextController;
class TrevkoDropDown;
class TrevkoTextField;

// The reason field, the typed reason and the refund-mode chips both share.
class CancelDialogBase : public AlertFrame {
    Q_OBJECT
public:
    const QStringList &reasons() const { return m_reasons; }
    QString chosenReason() const;
    void setChosenReason(const QString &reason);
    TrevkoTextField *typedField() const { return m_typed; }
    TrevkoDropDown *reasonField() const { return m_reasonField; }
    const std::vector<PaymentMode> &modes() const { return m_modes; }
    const std::optional<PaymentMode> &chosenMode() const { return m_mode; }
    void tapMode(int index, bool select);
    // The reason field's tap: the pick list.
    QCoro::Task<void> pickReason();
    virtual QCoro::Task<void> submit() = 0;

protected:
    CancelDialogBase(ordercancel::Dialog kind, Order_DetailPojo order, QString orderId, QWidget *parent);
    // Names the dialog and gives it the surface's rounded background.
    void setDialogName(const QString &name);
    // The order's section (m_top, redrawn by redraw()), then the reason's.
    void buildTopAndReasonSections();
    void buildReasonSection(QVBoxLayout *into);
    QWidget *payModeUI();
    virtual void redraw() = 0;
    QString reasonSent() const;
    bool typedReasonAsked() const;
    // False (with the message under the field) when the typed reason is missing.
    bool typedReasonValid();

    ordercancel::Dialog m_kind;
    Order_DetailPojo m_order;
    QString m_orderId;
    QString m_type; // the order's type
    QStringList m_reasons;
    std::vector<PaymentMode> m_modes;
    std::optional<PaymentMode> m_mode;
    TextController *m_reasonCtrl;
    TrevkoDropDown *m_reasonField = nullptr;
    TrevkoTextField *m_typed = nullptr;
    QVBoxLayout *m_top = nullptr;

protected:
    void fitToWindow(const QWidget *window) override;
};

class CancelOrderDialog : public CancelDialogBase {
    Q_OBJECT
public:
    explicit CancelOrderDialog(orderdialogs::CancelOrderArgs args, QWidget *parent = nullptr);
    const std::optional<QString> &inventory() const { return m_inv; }
    void chooseInventory(const QString &choice);
    // What goes back: what was paid (update mode: what the update gives back).
    double refundValue() const;
    QString refundShown() const;
    // Money goes back, so a refund mode is asked for.
    bool refundsMoney() const;
    QCoro::Task<void> submit() override;

    static QCoro::Task<std::optional<orderdialogs::CancelOrderAnswer>> open(QWidget *ctx,
                                                                           orderdialogs::CancelOrderArgs args);

private:
    void getData();
    void redraw() override;
    QCoro::Task<void> refundOrder();
    QCoro::Task<void> updateOrder();
    // Re-reads the order and its returns; false (closed as "changed") when
    // the refund shown no longer holds.
    QCoro::Task<bool> stillAsShown();

    orderdialogs::CancelOrderArgs m_args;
    std::optional<QString> m_inv;
    bool m_truckInv = false;
};

class CancelDeliveryOrderDialog : public CancelDialogBase {
    Q_OBJECT
public:
    explicit CancelDeliveryOrderDialog(orderdialogs::CancelDeliveryArgs args, QWidget *parent = nullptr);
    bool chipsShown() const;
    bool stockFlag() const { return m_stock; }
    const std::vector<OrderDetailPojo> &marked() const { return m_marked; }
    QCoro::Task<void> pickOutOfStock();
    QCoro::Task<void> submit() override;
    // The body of the status request for the current choices.
    Json body() const;

    static QCoro::Task<bool> open(QWidget *ctx, orderdialogs::CancelDeliveryArgs args);

private:
    void getData();
    void redraw() override;
    QCoro::Task<void> refundOrder();

    orderdialogs::CancelDeliveryArgs m_args;
    bool m_stock = false;
    std::vector<OrderDetailPojo> m_marked;
    QVBoxLayout *m_outOfStock = nullptr;
};
