/*
 * Turns a tap on an order into a status change: tappedAction takes the per-order hold, runAction
 * reads the order again where needed and picks a flow, the flow gathers its answers in dialogs,
 * and send passes them to the order's channel. Once the server accepts, updateOrderStatusTask
 * applies the change to the local order, then stock, refresh and printing follow. The steps are
 * coroutines sharing one State, so they test its widget pointer again after waits, and an order
 * fetched in list mode replaces the drawn one for the steps that follow.
 */
#include "flows/delivery_order_helper.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/loyalty_api.h"
#include "apis/online_menu_api.h"
#include "apis/order_api.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "flows/server_order_recheck.h"
#include "helper/request_ticket.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "provider/order_list_links.h"
#include "provider/place_order_provider.h"
#include "rules/retail_invoice.h"
#include "rules/inv_helper.h"
#include "rules/order_repricing.h"
#include "rules/order_settlement.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

#include <exception>
#include <map>

using deliveryorder::StatusOptions;
using deliveryorder::Step;

// Shared by the helper, its button handlers and running actions, so it can outlive the helper. ctx
// turns null when the widget is destroyed, which is how a resumed step learns that its screen is
// gone. order may be swapped for another object in list mode, and channel must then be derived
// again from order and platforms.
struct DeliveryOrderHelper::State {
    QString mode;
    std::shared_ptr<Order_DetailPojo> order;
    QPointer<QWidget> ctx;
    OnUpdated onUpdated;
    PrintCallback kitchenPrint;
    PrintCallback print;
    QStringList platforms;
    deliveryorder::Channel channel;
    QString prepMinutes;
    QString deliveryTimeText;
    // Units already returned by dish id, as read before the current action.
    std::map<QString, int> returned;
    // How the tap read the order: a card's copy no reply carried goes on unread.
    orderrecheck::Options rereadOptions;
};

namespace {

using StatePtr = std::shared_ptr<DeliveryOrderHelper::State>;

// One list for the whole program, starting with the defaults. The constructor overwrites it from
// the provider, and a helper copies it into its State, so a later change does not alter helpers
// already made.
QStringList &platformList()
{
    static QStringList list = deliveryorder::kDefaultPlatforms;
    return list;
}

QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Keeps "not given" apart from empty text: a non-object, a missing key and a JSON null give
// nothing, while a number such as 5 comes back in text form.
OptText member(const Json &map, const char *key)
{
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return rec::textForm(map[key]);
}

// A button whose bold label shrinks until it fits on one line.
class StatusActionButton : public QPushButton {
public:
    StatusActionButton(const QString &label, const QString &icon, const QColor &color)
        : QPushButton(label.toUpper())
    {
        setIcon(trevko::icon(icon, 18, Qt::white));
        setIconSize(QSize(18, 18));
        setFixedHeight(42);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(40);
        // The first arg call fills only %1, the colour, and leaves %2 in the stored text. fit
        // later fills that one with the pixel size, so the two markers must keep this numbering.
        m_sheet = QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;"
                                 "padding:0 4px;font-weight:bold;font-size:%2px;}")
                      .arg(trevko::css(color));
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QPushButton::resizeEvent(e);
        fit();
    }
    // Does not depend on the label, so a long label asks for no more room than a short one; fit
    // shrinks the text to the width the layout gives.
    QSize sizeHint() const override { return QSize(60, 42); }

private:
    // Tries bold sizes from 14 px down and takes the first whose label fits; 8 px is the floor and
    // is used without measuring. A button 100 px wide leaves 100 - 18 - 16 = 66 px for text, so a
    // label measuring 70 at 14 px and 65 at 13 px gets 13.
    void fit()
    {
        const int avail = std::max(0, width() - 18 - 16);
        int px = 14;
        for (; px > 8; --px) {
            QFont f = font();
            f.setPixelSize(px);
            f.setBold(true);
            if (QFontMetrics(f).horizontalAdvance(text()) <= avail) break;
        }
        // Setting a style sheet again for the same size would be wasted work on every resize. m_px
        // starts at 0, which the loop cannot yield, so the first call does set the sheet.
        if (px == m_px) return;
        m_px = px;
        setStyleSheet(m_sheet.arg(px));
    }
    QString m_sheet;
    int m_px = 0;
};

// Declared ahead because the flows call each other in a circle: an accept sends a status, and a
// successful accept may run the print action through runAction. Parameters are taken by value so
// that they live in the coroutine's frame while it is suspended.
QCoro::Task<void> updateOrderStatusTask(StatePtr s, QString newStatus, StatusOptions opts, bool *ok);
QCoro::Task<void> paymentFlow(StatePtr s);
QCoro::Task<void> driverFlow(StatePtr s);
QCoro::Task<void> cancelDialog(StatePtr s, std::optional<Json> rejections);
QCoro::Task<void> rejectionsFlow(StatePtr s);
QCoro::Task<void> acceptFlow(StatePtr s);
QCoro::Task<void> runAction(StatePtr s, QString action);

// The order as the action's tap saw it, read again at its first
// irreversible step after a dialog waited in between.
orderrecheck::Reread rereadOf(const StatePtr &s)
{
    const QString id = deliveryorder::plain(s->order->orderId);
    return orderrecheck::Reread(orderrecheck::deliveryFetch(id), *s->order, id, s->rereadOptions);
}

// True when the action stops after its re-read: the screen is gone, or the
// order changed and is shown again as it is now.
bool stopsAfter(const StatePtr &s, const orderrecheck::Reread &reread)
{
    // The screen is tested first, so onUpdated is not called for one that is gone. A refused
    // re-read calls onUpdated, to show the order as it now is.
    if (!s->ctx) return true;
    if (!reread.refused()) return false;
    if (s->onUpdated) s->onUpdated();
    return true;
}

QCoro::Task<bool> stillAsSeen(StatePtr s)
{
    if (!s->ctx) co_return false;
    const orderrecheck::Reread reread = rereadOf(s);
    const bool go = co_await reread.stillAsSeen(s->ctx);
    // stopsAfter stands on the left so that its refresh runs even when go is false; the other way
    // round, a changed order would stop the action without being shown again.
    co_return !stopsAfter(s, reread) && go;
}

// Turns the out-parameter of updateOrderStatusTask into a return value. ok lives in this
// coroutine's frame, which stays until the awaited task has ended, so the pointer remains valid.
QCoro::Task<bool> send(StatePtr s, QString newStatus, StatusOptions opts)
{
    bool ok = false;
    co_await updateOrderStatusTask(std::move(s), std::move(newStatus), std::move(opts), &ok);
    co_return ok;
}

// The completion of a paid order: one paid on the app or the platform goes
// as paid with its rounding, one settled at the counter with its cash and
// change.
StatusOptions completionOptions(const Order_DetailPojo &o, bool paidOnline)
{
    StatusOptions opts;
    opts.grand = o.grandTotal;
    // The order's payment mode goes with it, as on the other roads.
    opts.payMode = o.payMode;
    if (paidOnline) {
        opts.rJSON = o.roundingJson;
        opts.paymentStatus = QStringLiteral("paid");
    } else {
        opts.cash = o.cash;
        opts.retCash = o.changeCash;
    }
    return opts;
}

// A failure while building or printing the receipt goes to the console and does not reach the
// caller. After an accept the server already has the new status, so a printer error must not look
// like a failed accept.
QCoro::Task<void> printOrder(StatePtr s)
{
    if (!s->ctx) co_return;
    OtherPrintReceipt printer(s->ctx, PrintFormat::pDeliverydetail);
    OtherPrintReceipt::Args args;
    try {
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(*s->order));
        co_await printer.createOtherReceiptData(args);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("delivery receipt not printed: ") + QString::fromUtf8(e.what()));
    }
}

// Sends one status change and does the local work that follows it. *ok becomes true as soon as the
// reply counts as success, so a later stock or printing error does not turn an accepted change
// into a failure. A refused reply leaves the order untouched and calls no onUpdated.
QCoro::Task<void> updateOrderStatusTask(StatePtr s, QString newStatus, StatusOptions opts, bool *ok)
{
    *ok = false;
    // Used only up to the sending of the request. After that await the code goes back to s->ctx,
    // because the widget may have been destroyed while the reply was on its way and a raw pointer
    // would not show it.
    QWidget *ctx = s->ctx;
    if (!ctx) co_return;
    QString prep = s->prepMinutes;
    // True for app and platform orders other than the werafood and zomato types, which keep the
    // minutes already in State. For the rest, minutes found in the online list are also written
    // back to State, so prepMinutes reports what was sent.
    const bool otherOnline = (s->channel.custApp || s->channel.platform) && s->order->orderType != QStringLiteral("werafood")
                          && s->order->orderType != QStringLiteral("zomato");
    if (otherOnline) {
        // The minutes chosen on the online list's card for this order win.
        if (OnlineOrderListLink *list = OnlineOrderListLink::onlineOrderGlobalKey())
            if (const std::optional<QString> m = list->prepMinutesOf(deliveryorder::plain(s->order->orderId))) {
                s->prepMinutes = *m;
                prep = *m;
            }
    }
    // The rules choose route, id, status and fields together; the branches below only carry them.
    // The Werafood route takes a list of form fields, the other routes take a JSON object whose
    // values are all text.
    const deliveryorder::StatusRequest req = deliveryorder::statusRequest(*s->order, s->channel, newStatus, opts, prep);
    Json reply;
    if (req.route == deliveryorder::Route::Werafood) {
        FormFields fields;
        for (const auto &[k, v] : req.fields) fields.push_back(FormField{k, v});
        reply = co_await weraFoodAPI::changeStatusOrderApp(req.orderId, req.newStatus, fields, ctx);
    } else {
        Json map = Json::object();
        for (const auto &[k, v] : req.fields) map[ss(k)] = ss(v);
        if (req.route == deliveryorder::Route::Zomato)
            reply = co_await orderAPI::onlineOrderUpdateStatus(req.orderId, req.newStatus, map, ctx);
        else if (req.route == deliveryorder::Route::CustApp)
            reply = co_await orderAPI::changeStatusCustApp(req.orderId, req.newStatus, map, ctx);
        else
            reply = co_await orderAPI::updateStatus(req.orderId, req.newStatus, map, ctx);
    }
    if (!deliveryorder::succeeded(reply)) co_return;
    *ok = true;

    // An accept's number was recorded when the queue gave it out; writing it
    // again now could put back an older number than a sale taken meanwhile.
    const deliveryorder::Applied applied = deliveryorder::applySuccess(*s->order, newStatus, opts);
    // The server has already taken the change here, so a stock error is logged and the refresh and
    // printing still go on.
    if (applied.deductStock) {
        try {
            co_await Invhelper().addOrder(SendOrderPojo::fromOrderJson(*s->order));
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("stock not updated: ") + QString::fromUtf8(e.what()));
        }
    }
    if (s->onUpdated) s->onUpdated();

    // Status "1" is what acceptFlow sends. The bill prints first and depends on a setting; the
    // kitchen print depends on the business type alone. A callback given to the constructor takes
    // precedence; without one the name goes to runAction, which in list mode reads the order again
    // before printing.
    if (newStatus == QLatin1String("1")) {
        const bool printBill = KeyConst::retriveVal(QStringLiteral("delivery_order_print_bill"));
        PlaceOrderProvider *provider = PlaceOrderProvider::current();
        const QString type = provider ? provider->businessType : KeyConst::retriveString(QStringLiteral("type"));
        const bool billOnly = type == QLatin1String("2") || type == QLatin1String("4");
        if (printBill) {
            if (s->print) co_await s->print(QStringLiteral("print"));
            else co_await runAction(s, QStringLiteral("print"));
        }
        if (!billOnly) {
            if (s->kitchenPrint) co_await s->kitchenPrint(QStringLiteral("kitchen_print"));
            else co_await runAction(s, QStringLiteral("kitchen_print"));
        }
    }
    if (s->mode == QLatin1String("detail") && s->ctx) {
        const QWidget *win = s->ctx->window();
        // Only the detail mode in a window wider than tall refreshes the online list as well: 1280
        // by 800 does, 800 by 1280 or a square one does not.
        if (win && win->width() > win->height())
            if (OnlineOrderListLink *list = OnlineOrderListLink::onlineOrderGlobalKey()) list->onRefresh();
    }
}

// Takes the payment in a dialog and completes the order with status "3". The amount due and the
// order copy are fixed before the dialog opens, so they describe the same order even if State gets
// another one meanwhile.
QCoro::Task<void> paymentFlow(StatePtr s)
{
    if (!s->ctx) co_return;
    const double due = deliveryorder::amountDue(*s->order);
    const Order_DetailPojo order = *s->order;
    // The dialog reads the order again right before the terminal and the send.
    const orderrecheck::Reread reread = rereadOf(s);
    const std::optional<Json> r = co_await orderdialogs::openDeliveryPayment(s->ctx, order, due, reread);
    // stopsAfter is asked before the answer is looked at, so an order found changed is shown again
    // even when the dialog closed with nothing. A missing or non-object answer then ends the flow
    // without a request.
    if (stopsAfter(s, reread) || !r || !r->is_object()) co_return;
    const Json &m = *r;
    StatusOptions o;
    o.cash = member(m, "cash");
    o.retCash = member(m, "changeCash");
    o.payMode = member(m, "payMode");
    o.rJSON = member(m, "rounding");
    o.memberId = member(m, "memId");
    o.txnId = member(m, "txn_id");
    // The channels report the same payment differently. A customer-app order keeps its own grand
    // total, is marked paid, and has its payment mode replaced by the part payments when there are
    // some. Other orders take the dialog's total, formatted for the outlet, and send the part
    // payments in a field of their own.
    if (s->channel.custApp) {
        const OptText parts = member(m, "partArray");
        if (parts && !parts->isEmpty()) o.payMode = parts;
        o.grand = s->order->grandTotal;
        o.paymentStatus = QStringLiteral("paid");
    } else {
        if (const OptText grand = member(m, "grand")) o.grand = PrintFormat(s->ctx).setFormat(*grand);
        o.partPayAmt = member(m, "partArray");
        o.partTm = member(m, "lastUpdate");
    }
    const QString id = deliveryorder::plain(order.orderId);
    // A terminal payment stays kept for the next try until the completion is in.
    if (co_await send(s, QStringLiteral("3"), o)) settlement::settled(id);
}

QCoro::Task<void> driverFlow(StatePtr s)
{
    if (!s->ctx) co_return;
    std::vector<Waiter> drivers = co_await orderAPI::getDriverList(s->ctx);
    if (!s->ctx) co_return;
    const Order_DetailPojo order = *s->order;
    const std::optional<orderdialogs::DispatchAnswer> r = co_await orderdialogs::openDispatch(s->ctx, std::move(drivers), order);
    if (!r || !s->ctx) co_return;
    // No stillAsSeen is needed on this road, because paymentFlow hands its dialog a re-read of its
    // own. Assigning a driver has none, so the check comes just before that send.
    if (r->self) {
        co_await paymentFlow(s);
        co_return;
    }
    if (!co_await stillAsSeen(s)) co_return;
    StatusOptions o;
    // A driver without an id is sent as empty text; id 12 becomes "12".
    o.driverId = r->driver.wid ? QString::number(*r->driver.wid) : QString();
    o.driver = r->driver;
    if (s->channel.custApp) o.payMode = s->order->payMode;
    co_await send(s, QStringLiteral("5"), o);
}

// Opens the cancel dialog with the refundable amount and the units already returned. Those units
// come from State, which runAction fills before a "cancel_order"; on a new helper they are empty.
// No status request is sent from here: when the dialog reports true, the shared order is marked
// "4" and the cancel is stored.
QCoro::Task<void> cancelDialog(StatePtr s, std::optional<Json> rejections)
{
    if (!s->ctx) co_return;
    orderdialogs::CancelDeliveryArgs a;
    a.order = *s->order;
    a.orderId = deliveryorder::plain(s->order->orderId);
    a.refundAmt = deliveryorder::refundable(*s->order, s->returned);
    a.returned = s->returned;
    a.reread = orderrecheck::deliveryFetch(a.orderId);
    a.rejectionList = std::move(rejections);
    const bool cancelled = co_await orderdialogs::openCancelDeliveryOrder(s->ctx, a);
    if (!cancelled) co_return;
    s->order->status = QStringLiteral("4");
    s->order->statusText = tr("status_cancel");
    serverorder::storeCancel(*s->order);
    if (s->onUpdated) s->onUpdated();
    // Runs after onUpdated, which may have closed the screen, and passes no widget, so it does not
    // depend on s->ctx.
    if (KeyConst::retriveVal(QStringLiteral("reelo")) && s->order->orderType == QStringLiteral("delivery"))
        co_await orderAPI::deleteBillReelo(deliveryorder::plain(s->order->orderNo), nullptr);
}

QCoro::Task<void> rejectionsFlow(StatePtr s)
{
    if (!s->ctx) co_return;
    const Json list = co_await orderAPI::getRejections(s->ctx);
    // A reply that is not an array ends the cancel before its dialog opens; an empty array still
    // opens it.
    if (!list.is_array()) co_return;
    co_await cancelDialog(s, list);
}

// Collects what the accept carries, then takes the numbers, then sends status "1". The order
// matters: for werafood the time dialog and the re-read come before the allocation, so an accept
// given up there uses no bill number.
QCoro::Task<void> acceptFlow(StatePtr s)
{
    StatusOptions o;
    const QString type = deliveryorder::plain(s->order->orderType);
    if (type == QLatin1String("werafood")) {
        const std::optional<QString> minutes = co_await orderdialogs::openPreparationTime(s->ctx);
        if (!s->ctx) co_return;
        // Accepted elsewhere meanwhile, it would be accepted again under a second number.
        if (!co_await stillAsSeen(s)) co_return;
        o.preparationTm = minutes;
    } else if (type == QLatin1String("zomato") || type == QLatin1String("urban_piper")
               || type == QLatin1String("bifrost")) {
        // These types ask nothing here; they go with the minutes set on the helper beforehand. For
        // otherOnline orders updateOrderStatusTask also looks up the list's minutes and passes
        // them on beside these options.
        o.preparationTm = s->prepMinutes;
        o.deliveryTime = s->deliveryTimeText;
    }
    // Taken in the bill-number queue, as every sale's number is; a kiosk
    // order goes with its own numbers and takes none.
    if (!deliveryorder::isKiosk(*s->order)) {
        InvoiceAllocation numbers;
        // Without a number the accept must not go out, so a failed allocation is logged and ends
        // the flow before a request is made.
        try {
            numbers = co_await RetailInvoice::allocateForOrderElsewhere();
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("no order number for the accept: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        if (!s->ctx) co_return;
        o.orderNo = numbers.orderNo;
        o.tok = numbers.token;
    }
    co_await send(s, QStringLiteral("1"), o);
}

QCoro::Task<bool> cancelAllowed(StatePtr s)
{
    if (KeyConst::retriveString(QStringLiteral("pin_cancel_order_status")) == QLatin1String("enable")) {
        // The staff PIN gate: an outlet PIN never set keeps the cancel locked.
        QVariantMap args;
        args.insert(QStringLiteral("title"), tr("type_outlet_pin"));
        args.insert(QStringLiteral("pinKey"), QStringLiteral("pin_cancel_order"));
        args.insert(QStringLiteral("allowCard"), true);
        const DialogResult r = co_await billingdlg::open(s->ctx, QStringLiteral("WaiterLoginDialog"), args, false);
        // The type is checked as well as the value, because QVariant turns most non-empty text
        // into true: an answer of "12" would otherwise count as permission. Closing with nothing
        // counts as no.
        co_return r && r->typeId() == QMetaType::Bool && r->toBool();
    }
    auto *alert = new ConfirmationAlert(tr("alert_titlecancel_order"), tr("alert_msg_cancel_order"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(s->ctx, alert);
    co_return r && r->toString() == QLatin1String("yes");
}

// Runs one action by name. List mode reads the order again for every name, detail mode only for
// status actions, so printing from the detail uses the copy on screen. If the read gives no
// current order, the action ends with a refresh.
QCoro::Task<void> runAction(StatePtr s, QString action)
{
    if (!s->ctx) co_return;
    const bool list = s->mode == QLatin1String("list");
    const bool statusAction = deliveryorder::isStatusAction(action);
    if (list || statusAction) {
        // The copy was drawn when the list or the detail loaded: another till
        // may have accepted, paid, completed or cancelled the order since.
        const QString id = deliveryorder::plain(s->order->orderId);
        const orderrecheck::Fetch fetch = orderrecheck::deliveryFetch(id);
        orderrecheck::Options opts;
        opts.goOnUnread = list;
        opts.readReturns = action == QLatin1String("cancel_order");
        const Order_DetailPojo seen = *s->order;
        const std::optional<orderrecheck::Current> now = co_await orderrecheck::recheck(s->ctx, fetch, seen, id, opts);
        if (!s->ctx) co_return;
        if (list)
            if (OnlineOrderListLink *l = OnlineOrderListLink::onlineOrderGlobalKey()) l->hideDetail();
        if (!now) {
            if (s->onUpdated) s->onUpdated();
            co_return;
        }
        s->returned = now->returned;
        s->rereadOptions = orderrecheck::Options{};
        // Later re-reads of this action may go on without a reply only if this one already had to,
        // in list mode. Once a reply has come, the fetched order is the basis and the leniency is
        // dropped.
        s->rereadOptions.goOnUnread = list && !now->reread;
        // A card acts on the order as fetched; the detail's copy is the same
        // order in every member compared, with what the list added to it.
        if (list && now->reread) {
            // A new object is made instead of writing into the old one, so whoever holds the
            // earlier pointer keeps the copy as drawn. The channel is derived again because the
            // fetched order may give another one.
            s->order = std::make_shared<Order_DetailPojo>(now->order);
            s->channel = deliveryorder::channelOf(*s->order, s->platforms);
        }
        // Checks the tap against the order as it stands now: a button drawn before another till
        // completed the order must not send its old action.
        if (statusAction && !deliveryorder::offers(*s->order, s->channel, action)) {
            ApiResponse().showMsg(s->ctx, tr("order_changed_elsewhere"));
            if (s->onUpdated) s->onUpdated();
            co_return;
        }
    }
    const Order_DetailPojo &o = *s->order;
    if (action == QLatin1String("ready")) {
        const StatusOptions none;
        co_await send(s, QStringLiteral("7"), none);
    } else if (action == QLatin1String("cancel_order")) {
        if (!co_await cancelAllowed(s) || !s->ctx) co_return;
        if (o.orderType == QStringLiteral("zomato")) co_await rejectionsFlow(s);
        else co_await cancelDialog(s, std::nullopt);
    } else if (action == QLatin1String("accept_order")) {
        co_await acceptFlow(s);
    } else if (action == QLatin1String("delivered")) {
        // Orders already paid complete without a dialog: the first two steps send them as paid
        // with their rounding, CompletePaid sends the stored cash and change. Every other step
        // asks for payment.
        switch (deliveryorder::deliveredStep(o, s->channel)) {
        case Step::CompleteCustAppPaid:
        case Step::CompletePlatform: co_await send(s, QStringLiteral("3"), completionOptions(o, true)); break;
        case Step::CompletePaid: co_await send(s, QStringLiteral("3"), completionOptions(o, false)); break;
        default: co_await paymentFlow(s); break;
        }
    } else if (action == QLatin1String("dispatch")) {
        switch (deliveryorder::dispatchStep(o)) {
        case Step::CompletePaid: co_await send(s, QStringLiteral("3"), completionOptions(o, false)); break;
        case Step::Drivers: co_await driverFlow(s); break;
        default: co_await paymentFlow(s); break;
        }
    } else if (action == QLatin1String("print")) {
        co_await printOrder(s);
    }
    // "kitchen_print" and any other name: nothing is printed for these orders.
}

// One status action per order at a time, across the helpers of rows
// rebuilt meanwhile and the auto-accept queue.
OneAtATime &tapGuard(const QString &orderId)
{
    // std::map keeps references to its entries valid while other ids are added, so a guard handed
    // out earlier stays usable. Entries are not removed.
    static std::map<QString, OneAtATime> guards;
    return guards[orderId];
}

QCoro::Task<void> tappedAction(StatePtr s, QString action)
{
    if (!deliveryorder::isStatusAction(action)) {
        co_await runAction(std::move(s), std::move(action));
        co_return;
    }
    // Kept in this frame until runAction ends, dialogs and printing included. A second status tap
    // on the same order meanwhile is dropped without a message; actions that are not status
    // actions take no hold and can run alongside.
    const std::optional<OneAtATime::Hold> hold = DeliveryOrderHelper::holdOrder(deliveryorder::plain(s->order->orderId));
    if (!hold) co_return;
    co_await runAction(std::move(s), std::move(action));
}

} // namespace

DeliveryOrderHelper::DeliveryOrderHelper(QString mode, std::shared_ptr<Order_DetailPojo> order, QWidget *context,
                                         OnUpdated onUpdated, PrintCallback kitchenPrint, PrintCallback print)
    : d(std::make_shared<State>())
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) platformList() = p->onlinePlatforms;
    d->mode = std::move(mode);
    // A null order becomes an empty record, so the rest of the code can dereference d->order
    // without testing it.
    d->order = order ? std::move(order) : std::make_shared<Order_DetailPojo>();
    d->ctx = context;
    d->onUpdated = std::move(onUpdated);
    d->kitchenPrint = std::move(kitchenPrint);
    d->print = std::move(print);
    d->platforms = platformList();
    d->channel = deliveryorder::channelOf(*d->order, d->platforms);
}

DeliveryOrderHelper::~DeliveryOrderHelper() = default;

QStringList DeliveryOrderHelper::onlinePl() { return platformList(); }

// In list mode an action can replace the order, and this reference may then outlive its object.
// Code that keeps the order across an action should hold orderPtr.
const Order_DetailPojo &DeliveryOrderHelper::order() const { return *d->order; }
std::shared_ptr<Order_DetailPojo> DeliveryOrderHelper::orderPtr() const { return d->order; }
bool DeliveryOrderHelper::isPlatform() const { return d->channel.platform; }
deliveryorder::Channel DeliveryOrderHelper::channel() const { return d->channel; }
QString DeliveryOrderHelper::mode() const { return d->mode; }
QString DeliveryOrderHelper::prepMinutes() const { return d->prepMinutes; }
void DeliveryOrderHelper::setPrepMinutes(const QString &minutes) { d->prepMinutes = minutes; }
QString DeliveryOrderHelper::deliveryTimeText() const { return d->deliveryTimeText; }
void DeliveryOrderHelper::setDeliveryTimeText(const QString &minutes) { d->deliveryTimeText = minutes; }
QString DeliveryOrderHelper::imgTxt() const { return deliveryorder::imgTxt(*d->order); }

std::optional<OneAtATime::Hold> DeliveryOrderHelper::holdOrder(const QString &orderId)
{
    // Trimmed so that " 12" and "12" share one guard.
    return tapGuard(orderId.trimmed()).tryStart();
}

QPushButton *DeliveryOrderHelper::_statusActionButton(const QString &label, const QString &icon, QColor color)
{
    return new StatusActionButton(label, icon, color);
}

QList<QPushButton *> DeliveryOrderHelper::statusBtn()
{
    QList<QPushButton *> out;
    for (const deliveryorder::StatusButton &b : deliveryorder::statusButtons(*d->order, d->channel)) {
        QPushButton *btn = _statusActionButton(trevko::tr(b.labelKey), b.icon, QColor::fromRgba(b.color));
        btn->setObjectName(QStringLiteral("status_") + b.action);
        const StatePtr s = d;
        const QString action = b.action;
        // The handler holds State and not the helper, so the button still works after the helper
        // is gone; the connection ends with the button. A QCoro task starts at once and runs on
        // when its handle is dropped, so ignoring it does not cancel the action.
        QObject::connect(btn, &QPushButton::clicked, btn, [s, action] { (void)tappedAction(s, action); });
        out << btn;
    }
    return out;
}

// Adding the buttons to the layout gives them to the row; with no parent passed, the row belongs
// to the caller. Equal stretch shares the width: three buttons in 310 px lose 10 to the gaps and
// get 100 each.
QWidget *DeliveryOrderHelper::statusRow(QWidget *parent)
{
    const QList<QPushButton *> buttons = statusBtn();
    if (buttons.isEmpty()) return nullptr;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("statusButtons"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The layout follows the window's direction: the gap sits on the leading side.
    h->setSpacing(5);
    for (QPushButton *b : buttons) h->addWidget(b, 1);
    return row;
}

QCoro::Task<void> DeliveryOrderHelper::btnClick(QString action)
{
    // A copy in the coroutine's frame, since the helper may be destroyed while the action waits.
    // The methods below do the same.
    const StatePtr s = d;
    co_await tappedAction(s, std::move(action));
}

// Goes straight to the accept steps, without the hold and the first re-read that btnClick brings.
// A caller that may overlap with a tap takes holdOrder itself and keeps it until this ends.
QCoro::Task<void> DeliveryOrderHelper::acceptOrder()
{
    const StatePtr s = d;
    co_await acceptFlow(s);
}

QCoro::Task<void> DeliveryOrderHelper::fetchDrivers()
{
    const StatePtr s = d;
    co_await driverFlow(s);
}

QCoro::Task<void> DeliveryOrderHelper::paymentModeDialog()
{
    const StatePtr s = d;
    co_await paymentFlow(s);
}

QCoro::Task<void> DeliveryOrderHelper::fetchRejections()
{
    const StatePtr s = d;
    co_await rejectionsFlow(s);
}

// Asks for no PIN or confirmation; that gate belongs to the "cancel_order" action.
QCoro::Task<void> DeliveryOrderHelper::cancelOrderDialog(std::optional<Json> rejectionList)
{
    const StatePtr s = d;
    co_await cancelDialog(s, std::move(rejectionList));
}

// Returns only after the follow-up work, printing included, has ended. The result tells whether
// the server took the change, not whether stock or printing succeeded.
QCoro::Task<bool> DeliveryOrderHelper::updateOrderStatus(QString newStatus, StatusOptions opts)
{
    const StatePtr s = d;
    const bool ok = co_await send(s, std::move(newStatus), std::move(opts));
    co_return ok;
}
