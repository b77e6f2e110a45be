/*
 * Gives each order dialog a typed call that does not depend on the dialog's own code. The dialogs
 * put their openers into one shared table through install; each open function hands its table
 * entry, the context and the arguments to openertable::open and returns that task. An opener has
 * to be installed before its call, or the user sees the message and the caller gets an empty
 * answer. Arguments are taken by value and moved on, so they stay valid while a dialog is awaited.
 */
#include "flows/order_dialogs.h"

#include "flows/opener_table.h"

namespace orderdialogs {

// The table is built on the first call, so a static initializer in another source file can install
// into it whatever the order of initialization.
Openers &openers() { static Openers table; return table; }
bool install(const std::function<void(Openers &)> &fn) { return openertable::install(openers(), fn); }
void notAvailable(QWidget *ctx) { openertable::showNotAvailable(ctx); }

QCoro::Task<std::optional<QString>> openReason(QWidget *ctx, QStringList reasons)
{
    return openertable::open(openers().reason, ctx, std::move(reasons));
}

QCoro::Task<std::optional<CancelOrderAnswer>> openCancelOrder(QWidget *ctx, CancelOrderArgs args)
{
    return openertable::open(openers().cancelOrder, ctx, std::move(args));
}

// false is also the answer when no opener is installed, so a caller cannot tell that case from a
// dialog that answered false.
QCoro::Task<bool> openCancelDeliveryOrder(QWidget *ctx, CancelDeliveryArgs args)
{
    return openertable::open(openers().cancelDeliveryOrder, ctx, std::move(args));
}

QCoro::Task<bool> openUpdatePaymentMode(QWidget *ctx, RepricingInput input)
{
    return openertable::open(openers().updatePaymentMode, ctx, std::move(input));
}

QCoro::Task<bool> openBarcodePayment(QWidget *ctx, Order_DetailPojo order, orderrecheck::Reread reread)
{
    return openertable::open(openers().barcodePayment, ctx, std::move(order), std::move(reread));
}

QCoro::Task<std::optional<Json>> openDeliveryPayment(QWidget *ctx, Order_DetailPojo order, double due,
                                                     orderrecheck::Reread reread)
{
    return openertable::open(openers().deliveryPayment, ctx, std::move(order), due, std::move(reread));
}

QCoro::Task<std::optional<PaymentMode>> openChangePaymentType(QWidget *ctx, ChangePaymentTypeArgs args)
{
    return openertable::open(openers().changePaymentType, ctx, std::move(args));
}

QCoro::Task<std::optional<PaymentMode>> openPaymentMode(QWidget *ctx, std::vector<PaymentMode> modes, std::optional<PaymentMode> preselected)
{
    return openertable::open(openers().paymentMode, ctx, std::move(modes), std::move(preselected));
}

// There is no answer to examine: without an opener the task just finishes after the message.
QCoro::Task<void> openSearchDish(QWidget *ctx, QString orderAction)
{
    return openertable::open(openers().searchDish, ctx, std::move(orderAction));
}

// The package is shared, not copied: caller and opener hold the same Json, so a change made by one
// is seen by the other.
QCoro::Task<bool> openPackDetail(QWidget *ctx, std::shared_ptr<Json> package)
{
    return openertable::open(openers().packDetail, ctx, std::move(package));
}

QCoro::Task<std::optional<DishPojo>> openFreeItem(QWidget *ctx, std::vector<DishPojo> candidates, std::optional<DishPojo> chosen)
{
    return openertable::open(openers().freeItem, ctx, std::move(candidates), std::move(chosen));
}

// An empty optional differs from an empty list: without an opener the caller gets no list at all,
// not a list with no lines.
QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> openOutOfStock(QWidget *ctx, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked)
{
    return openertable::open(openers().outOfStock, ctx, std::move(lines), std::move(marked));
}

QCoro::Task<std::optional<Json>> openTip(QWidget *ctx, double grandTotal, double subTotal)
{
    return openertable::open(openers().tip, ctx, grandTotal, subTotal);
}

QCoro::Task<std::optional<QString>> openDeliveryTime(QWidget *ctx, std::optional<QString> orderId, std::optional<QString> title)
{
    return openertable::open(openers().deliveryTime, ctx, std::move(orderId), std::move(title));
}

QCoro::Task<std::optional<QString>> openPreparationTime(QWidget *ctx)
{
    return openertable::open(openers().preparationTime, ctx);
}

QCoro::Task<std::optional<DispatchAnswer>> openDispatch(QWidget *ctx, std::vector<Waiter> drivers, Order_DetailPojo order)
{
    return openertable::open(openers().dispatch, ctx, std::move(drivers), std::move(order));
}

QCoro::Task<void> openRider(QWidget *ctx, QString orderRef, QString phone)
{
    return openertable::open(openers().rider, ctx, std::move(orderRef), std::move(phone));
}

QCoro::Task<std::optional<QString>> openEmail(QWidget *ctx, QString email)
{
    return openertable::open(openers().email, ctx, std::move(email));
}

QCoro::Task<std::optional<QString>> openPhone(QWidget *ctx, std::optional<QString> title)
{
    return openertable::open(openers().phone, ctx, std::move(title));
}

} // namespace orderdialogs
