#include "flows/order_dialogs.h"

#include "flows/punch_dialogs.h"

namespace orderdialogs {

Openers &openers()
{
    static Openers table;
    return table;
}

bool install(const std::function<void(Openers &)> &fn)
{
    if (fn) fn(openers());
    return true;
}

void notAvailable(QWidget *ctx) { punchdialogs::showNotAvailable(ctx); }

// Each opener is copied before it is awaited: a dialog may install another.
QCoro::Task<std::optional<QString>> openReason(QWidget *ctx, QStringList reasons)
{
    auto opener = openers().reason;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<QString> r = co_await opener(ctx, std::move(reasons));
    co_return r;
}

QCoro::Task<std::optional<CancelOrderAnswer>> openCancelOrder(QWidget *ctx, CancelOrderArgs args)
{
    auto opener = openers().cancelOrder;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<CancelOrderAnswer> r = co_await opener(ctx, std::move(args));
    co_return r;
}

QCoro::Task<bool> openCancelDeliveryOrder(QWidget *ctx, CancelDeliveryArgs args)
{
    auto opener = openers().cancelDeliveryOrder;
    if (!opener) {
        notAvailable(ctx);
        co_return false;
    }
    bool r = co_await opener(ctx, std::move(args));
    co_return r;
}

QCoro::Task<bool> openUpdatePaymentMode(QWidget *ctx, RepricingInput input)
{
    auto opener = openers().updatePaymentMode;
    if (!opener) {
        notAvailable(ctx);
        co_return false;
    }
    bool r = co_await opener(ctx, std::move(input));
    co_return r;
}

QCoro::Task<bool> openBarcodePayment(QWidget *ctx, Order_DetailPojo order)
{
    auto opener = openers().barcodePayment;
    if (!opener) {
        notAvailable(ctx);
        co_return false;
    }
    bool r = co_await opener(ctx, std::move(order));
    co_return r;
}

QCoro::Task<std::optional<Json>> openDeliveryPayment(QWidget *ctx, Order_DetailPojo order, double due)
{
    auto opener = openers().deliveryPayment;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<Json> r = co_await opener(ctx, std::move(order), due);
    co_return r;
}

QCoro::Task<std::optional<PaymentMode>> openChangePaymentType(QWidget *ctx, ChangePaymentTypeArgs args)
{
    auto opener = openers().changePaymentType;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<PaymentMode> r = co_await opener(ctx, std::move(args));
    co_return r;
}

QCoro::Task<std::optional<PaymentMode>> openPaymentMode(QWidget *ctx, std::vector<PaymentMode> modes, std::optional<PaymentMode> preselected)
{
    auto opener = openers().paymentMode;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<PaymentMode> r = co_await opener(ctx, std::move(modes), std::move(preselected));
    co_return r;
}

QCoro::Task<void> openSearchDish(QWidget *ctx, QString orderAction)
{
    auto opener = openers().searchDish;
    if (!opener) {
        notAvailable(ctx);
        co_return;
    }
    co_await opener(ctx, std::move(orderAction));
}

QCoro::Task<bool> openPackDetail(QWidget *ctx, std::shared_ptr<Json> package)
{
    auto opener = openers().packDetail;
    if (!opener) {
        notAvailable(ctx);
        co_return false;
    }
    bool r = co_await opener(ctx, std::move(package));
    co_return r;
}

QCoro::Task<std::optional<DishPojo>> openFreeItem(QWidget *ctx, std::vector<DishPojo> candidates, std::optional<DishPojo> chosen)
{
    auto opener = openers().freeItem;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<DishPojo> r = co_await opener(ctx, std::move(candidates), std::move(chosen));
    co_return r;
}

QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> openOutOfStock(QWidget *ctx, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked)
{
    auto opener = openers().outOfStock;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<std::vector<OrderDetailPojo>> r = co_await opener(ctx, std::move(lines), std::move(marked));
    co_return r;
}

QCoro::Task<std::optional<Json>> openTip(QWidget *ctx, double grandTotal, double subTotal)
{
    auto opener = openers().tip;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<Json> r = co_await opener(ctx, grandTotal, subTotal);
    co_return r;
}

QCoro::Task<std::optional<QString>> openDeliveryTime(QWidget *ctx, std::optional<QString> orderId, std::optional<QString> title)
{
    auto opener = openers().deliveryTime;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<QString> r = co_await opener(ctx, std::move(orderId), std::move(title));
    co_return r;
}

QCoro::Task<std::optional<QString>> openPreparationTime(QWidget *ctx)
{
    auto opener = openers().preparationTime;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<QString> r = co_await opener(ctx);
    co_return r;
}

QCoro::Task<std::optional<DispatchAnswer>> openDispatch(QWidget *ctx, std::vector<Waiter> drivers, Order_DetailPojo order)
{
    auto opener = openers().dispatch;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<DispatchAnswer> r = co_await opener(ctx, std::move(drivers), std::move(order));
    co_return r;
}

QCoro::Task<void> openRider(QWidget *ctx, QString orderRef, QString phone)
{
    auto opener = openers().rider;
    if (!opener) {
        notAvailable(ctx);
        co_return;
    }
    co_await opener(ctx, std::move(orderRef), std::move(phone));
}

QCoro::Task<std::optional<QString>> openEmail(QWidget *ctx, QString email)
{
    auto opener = openers().email;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<QString> r = co_await opener(ctx, std::move(email));
    co_return r;
}

QCoro::Task<std::optional<QString>> openPhone(QWidget *ctx, std::optional<QString> title)
{
    auto opener = openers().phone;
    if (!opener) {
        notAvailable(ctx);
        co_return std::nullopt;
    }
    std::optional<QString> r = co_await opener(ctx, std::move(title));
    co_return r;
}

} // namespace orderdialogs
