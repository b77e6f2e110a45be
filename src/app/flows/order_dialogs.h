#pragma once
// The dialogs that act on a placed order or a sale in checkout (cancel and
// refund, re-pricing of an updated order, bill-counter and delivery
// settlement, payment type and mode, item and package pickers, tip, times,
// dispatch, rider, e-mail and phone), each behind one named opener, so the
// order screens, the delivery order actions and the sale road need none of
// their headers. The dialogs' own files (ui/orderactions) install the real
// openers from a static initializer; tests may install fakes:
//
//   orderdialogs::openers().tip = [](QWidget *, double, double) -> QCoro::Task<std::optional<Json>> { ... };
//
// With no opener installed, an open call shows the "not available in this
// version" message and answers nothing.

#include "model/customer_records.h"
#include "model/dish_pojo.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "flows/server_order_recheck.h"
#include "model/order_records.h"
#include "model/record_rules.h"
#include "rules/order_repricing.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orderdialogs {

// CancelOrderDialog: cancel of a placed order, or (isUpdate) the
// confirmation of an update whose payload the re-pricing built.
struct CancelOrderArgs {
    Order_DetailPojo order;
    QString orderId;
    bool isUpdate = false;
    std::optional<double> refundAmt; // update mode: what goes back
    std::optional<Json> updateData;  // update mode: the payload
    std::map<QString, int> returned; // units returned before, by dish id
};
struct CancelOrderAnswer {
    bool updated = false;             // "updated"; otherwise {"status": "cancelled", "inv"}
    std::optional<QString> inventory; // "inv": "yes", "no" or none
    bool changed = false;             // refused at the confirm: the server's order moved on
};

// CancelDeliveryOrderDialog: true once the order's status "4" was accepted.
struct CancelDeliveryArgs {
    Order_DetailPojo order;
    QString orderId;
    double refundAmt = 0;             // grand total, or what a part-paid order has paid
    std::optional<Json> rejectionList; // "zomato": the platform's [{"id", "message"}]
    std::map<QString, int> returned;   // units returned before, by dish id
    orderrecheck::Fetch reread;        // the tap's read of the order, done again at the confirm
};

// ChangePTDialog: the new payment mode once the server accepted it.
struct ChangePaymentTypeArgs {
    QString payMode;     // current payment type id
    QString paymentMode; // its name
    QString orderId;
    QString orderNo;
    QString grandTotal;
    QString token;
    OptText extraCharges; // the order's extra_charges rows, its mode's charge among them
    OptText roundingJson; // the order's rounding record, its cash rounding among them
    orderrecheck::Reread reread; // the tap's read, done again before the terminal and the send
};

// DispatchDialog: "self", or the chosen driver.
struct DispatchAnswer {
    bool self = false;
    Waiter driver;
};

// The wallet of a delivery order's customer: {"cust", "bal"}.
struct OrderWalletAnswer {
    CustomerPojo cust;
    std::optional<double> bal;
};

struct Openers {
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QStringList reasons)> reason;
    std::function<QCoro::Task<std::optional<CancelOrderAnswer>>(QWidget *, CancelOrderArgs)> cancelOrder;
    std::function<QCoro::Task<bool>(QWidget *, CancelDeliveryArgs)> cancelDeliveryOrder;
    // UpdatePaymentMode: true when the update was confirmed ("updated").
    std::function<QCoro::Task<bool>(QWidget *, RepricingInput)> updatePaymentMode;
    // BarcodePaymentDialog: true when the settlement was booked ("updated").
    // The payment dialogs do the tap's read again before the terminal and the send.
    std::function<QCoro::Task<bool>(QWidget *, Order_DetailPojo, orderrecheck::Reread)> barcodePayment;
    // DeliveryPaymentDialog: the result map.
    std::function<QCoro::Task<std::optional<Json>>(QWidget *, Order_DetailPojo, double due, orderrecheck::Reread)>
        deliveryPayment;
    std::function<QCoro::Task<std::optional<PaymentMode>>(QWidget *, ChangePaymentTypeArgs)> changePaymentType;
    // PaymentModeDialog: the chosen mode.
    std::function<QCoro::Task<std::optional<PaymentMode>>(QWidget *, std::vector<PaymentMode> modes,
                                                         std::optional<PaymentMode> preselected)>
        paymentMode;
    // SearchDishDialog over the billing screen; its effect is the cart.
    std::function<QCoro::Task<void>(QWidget *, QString orderAction)> searchDish;
    // PackDetailDialog: true on "added". The package map is the screen's
    // own: the dialog writes its working keys into it.
    std::function<QCoro::Task<bool>(QWidget *, std::shared_ptr<Json> package)> packDetail;
    std::function<QCoro::Task<std::optional<DishPojo>>(QWidget *, std::vector<DishPojo> candidates,
                                                      std::optional<DishPojo> chosen)>
        freeItem;
    std::function<QCoro::Task<std::optional<std::vector<OrderDetailPojo>>>(
        QWidget *, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked)>
        outOfStock;
    // TipDialog: {"tip_amount", "tip_percentage", "tip_preference"}.
    std::function<QCoro::Task<std::optional<Json>>(QWidget *, double grandTotal, double subTotal)> tip;
    // DeliveryTimeDialog: "updated" (with an order id) or the time as
    // "yyyy-MM-dd HH:mm:ss".
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, std::optional<QString> orderId,
                                                     std::optional<QString> title)>
        deliveryTime;
    // PreparationTimeDialog: the minutes as text.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> preparationTime;
    std::function<QCoro::Task<std::optional<DispatchAnswer>>(QWidget *, std::vector<Waiter> drivers,
                                                            Order_DetailPojo order)>
        dispatch;
    std::function<QCoro::Task<void>(QWidget *, QString orderRef, QString phone)> rider;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QString email)> email;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, std::optional<QString> title)> phone;
    // CustWalletDialog for a delivery order's customer (installed by the
    // wallet dialogs; until then the checkout's wallet opener is asked).
    std::function<QCoro::Task<std::optional<OrderWalletAnswer>>(QWidget *, QString amount,
                                                               std::optional<CustomerPojo> customer)>
        orderWallet;
};

Openers &openers();
// Runs fn on the table (for static initializers); returns true.
bool install(const std::function<void(Openers &)> &fn);

// The "not available in this version" message.
void notAvailable(QWidget *ctx);

QCoro::Task<std::optional<QString>> openReason(QWidget *ctx, QStringList reasons);
QCoro::Task<std::optional<CancelOrderAnswer>> openCancelOrder(QWidget *ctx, CancelOrderArgs args);
QCoro::Task<bool> openCancelDeliveryOrder(QWidget *ctx, CancelDeliveryArgs args);
QCoro::Task<bool> openUpdatePaymentMode(QWidget *ctx, RepricingInput input);
QCoro::Task<bool> openBarcodePayment(QWidget *ctx, Order_DetailPojo order, orderrecheck::Reread reread = {});
QCoro::Task<std::optional<Json>> openDeliveryPayment(QWidget *ctx, Order_DetailPojo order, double due,
                                                     orderrecheck::Reread reread = {});
QCoro::Task<std::optional<PaymentMode>> openChangePaymentType(QWidget *ctx, ChangePaymentTypeArgs args);
QCoro::Task<std::optional<PaymentMode>> openPaymentMode(QWidget *ctx, std::vector<PaymentMode> modes,
                                                        std::optional<PaymentMode> preselected);
QCoro::Task<void> openSearchDish(QWidget *ctx, QString orderAction);
QCoro::Task<bool> openPackDetail(QWidget *ctx, std::shared_ptr<Json> package);
QCoro::Task<std::optional<DishPojo>> openFreeItem(QWidget *ctx, std::vector<DishPojo> candidates,
                                                  std::optional<DishPojo> chosen);
QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> openOutOfStock(
    QWidget *ctx, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked);
QCoro::Task<std::optional<Json>> openTip(QWidget *ctx, double grandTotal, double subTotal);
QCoro::Task<std::optional<QString>> openDeliveryTime(QWidget *ctx, std::optional<QString> orderId,
                                                     std::optional<QString> title);
QCoro::Task<std::optional<QString>> openPreparationTime(QWidget *ctx);
QCoro::Task<std::optional<DispatchAnswer>> openDispatch(QWidget *ctx, std::vector<Waiter> drivers,
                                                        Order_DetailPojo order);
QCoro::Task<void> openRider(QWidget *ctx, QString orderRef, QString phone);
QCoro::Task<std::optional<QString>> openEmail(QWidget *ctx, QString email);
QCoro::Task<std::optional<QString>> openPhone(QWidget *ctx, std::optional<QString> title);

} // namespace orderdialogs
