/*
 * Prices the replacement items of an exchange, settles them against the returned value and sends
 * the result. exchangeCheckout takes one snapshot of the cart, values it, has
 * ExchangeConfirmDialog confirm it, and sends that same valuation only if the cart still equals
 * the snapshot. The running exchange is kept in AppConst, where the billing screen's banner reads
 * it and clearExchange ends it. After a successful reply the sent lines leave the cart, lines
 * added meanwhile stay, and a slip built from the snapshot is offered for printing. The checkout
 * is also registered by name with the billing dialogs.
 */
#include "screens/placeorder/exchange_checkout.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api_returns.h"
#include "apis/screen_feedback.h"
#include "billing/bill_adapter.h"
#include "billing/bill_calculator.h"
#include "billing/money.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "model/discount_rule.h"
#include "rules/order_builder.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "print/retail_note_print.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/routegenerator.h"
#include "flows/billing_dialogs.h"
#include "provider/outlet_decimals.h"
#include "provider/place_order_link.h"
#include "provider/place_order_provider.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/unanswered_send.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>
#include <cmath>

namespace exchangeCheckout {

namespace {

// Tolerance for floating-point leftovers, used both for the money difference and for telling whole
// quantities: a difference of 0.00005 counts as settled, one of 0.01 does not.
constexpr double kDeadBand = 0.0001;

// The caller chooses what unreadable text stands for. newItemRecord uses a quantity of 1, while
// raisedFrom uses -1 so that such a line never counts as raised.
double numberOr(const OptText &t, double orElse)
{
    if (!t) return orElse;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : orElse;
}

// Text stays text, but a missing value becomes the number 0, so the member is present in either
// case.
Json textOrZero(const OptText &t)
{
    if (t) return Json(ss(*t));
    return Json(0);
}

void showMsg(QWidget *screen, const QString &text) { ApiResponse().showMsg(screen, text); }

// Out of the screen at once (its button may be the caller: deleted later).
void removeBanner(QWidget *banner)
{
    // Detaching the banner takes it out of the screen's direct children at once, so a search by
    // name no longer finds it while deleteLater waits for the event loop. Null is accepted, so
    // callers need not test their search result.
    if (!banner) return;
    banner->hide();
    banner->setParent(nullptr);
    banner->deleteLater();
}

Json returnedItems()
{
    Json out = Json::array();
    for (const QVariantMap &m : AppConst::exchangeReturnedItems) {
        Json o = Json::object();
        for (const char *key : {"dish_id", "dish_name", "qty"}) {
            const QVariant v = m.value(QString::fromLatin1(key));
            // Text is kept as text, and doubles are kept out of the integer branch because they
            // convert to integers too: a quantity of 1.5 would lose its fraction. A key the map
            // does not have is left out of the record.
            if (v.metaType() == QMetaType::fromType<QString>())
                o[key] = ss(v.toString());
            else if (v.canConvert<qlonglong>() && v.metaType() != QMetaType::fromType<double>())
                o[key] = v.toLongLong();
            else if (v.isValid())
                o[key] = v.toDouble();
        }
        out.push_back(o);
    }
    return out;
}

// The lambda runs while the program's statics are initialised, which puts the handler in place
// before any screen asks for it by name. The handler ignores its arguments and returns no result.
const bool kInstalled = [] {
    billingdlg::install(QStringLiteral("ExchangeCheckout"), [](QWidget *context, QVariantMap) -> QCoro::Task<DialogResult> {
        co_await exchangeCheckout(context);
        co_return std::nullopt;
    });
    return true;
}();

} // namespace

QString amountText(double v) { return Money(outletAmountDecimals()).fmt(v); }

namespace {

bool discountWithoutTax()
{
    // Without a current provider the setting counts as off.
    const PlaceOrderProvider *settings = PlaceOrderProvider::current();
    return settings && settings->discountPriceWithoutTax;
}

BillResult priceLines(const std::vector<DishOrderPojo> &lines)
{
    const BillCalculator calc{Money(outletAmountDecimals())};
    return calc.calculate(BillAdapter::fromDishes(lines, {}, discountWithoutTax(), false));
}

} // namespace

// Cart lines come first, then offer lines, always in this order. exchangeCheckout compares two of
// these lists with !=, so a change in either source list is noticed.
std::vector<DishOrderPojo> replacementLines()
{
    std::vector<DishOrderPojo> lines = AppConst::dishorederlist;
    for (const DishOrderPojo &l : OfferHelper::offerItemList) lines.push_back(l);
    return lines;
}

// A cart line holds unit prices, while the record carries both line and unit amounts. Quantity 2
// at 118, or 100 without tax, gives price 236, price_without_tax 200 and per-dish prices of 118
// and 100. `priced` is the line's result from the whole calculation; without it the line is priced
// on its own.
Json newItemRecord(const DishOrderPojo &line, const std::optional<BillLineResult> &priced)
{
    const double q = numberOr(line.qty, 1.0);
    const double p = numberOr(line.price, 0.0);
    // Without a usable price before tax the full price stands in, so the two prices in the record
    // are then equal.
    const double w = line.pWt ? numberOr(line.pWt, p) : p;
    const Money money(outletAmountDecimals());
    Json o = Json::object();
    o["dish_id"] = rec::j(line.dishid);
    o["dish_name"] = rec::j(line.dishname);
    o["quantity"] = rec::j(line.qty);
    o["price"] = ss(money.fmt(p * q));
    o["price_without_tax"] = ss(money.fmt(w * q));
    o["price_per_dish"] = ss(money.fmt(p));
    o["price_per_dish_without_tax"] = ss(money.fmt(w));
    o["unit_id"] = textOrZero(line.unitId);
    o["weight"] = textOrZero(line.weight);
    o["preferences_id"] = ss(line.prefid.value_or(QString()));
    o["preferences_data"] = "";
    std::string taxes;
    if (line.taxdata && !line.taxdata->empty()) {
        // The tax list is sent as JSON text inside a string member. If building that text throws,
        // the member is sent empty and the exchange still goes on.
        try {
            Json list = Json::array();
            for (const TaxData &t : *line.taxdata) list.push_back(t.toLocalJson());
            taxes = list.dump();
        } catch (const std::exception &) {
            taxes.clear();
        }
    }
    o["taxes_data"] = taxes;
    // What the till took off the line, as the sale road sends it.
    BillLineResult r;
    if (priced) {
        r = *priced;
    } else {
        // Fallback for a line without a result of its own, priced as a cart of one. If even that
        // yields no line, the default result `r` is used.
        const BillResult alone = priceLines({line});
        if (!alone.lines.empty()) r = alone.lines.front();
    }
    const OrderBuilder::SentDiscount discount = OrderBuilder::sentDiscount(r, discountWithoutTax(), money);
    // A line without a discount sends "0" and no rule member; the rule goes along only with an
    // amount.
    o["discount"] = discount.amount.isEmpty() ? std::string("0") : ss(discount.amount);
    if (!discount.amount.isEmpty()) o[discountRule::kLineMember] = ss(discount.rule);
    if (line.batchId && !line.batchId->isEmpty()) o["batch_id"] = ss(*line.batchId);
    return o;
}

// Produces everything the dialog, the request and the slip need from one calculation, so all three
// show the same figures.
Valuation value(const std::vector<DishOrderPojo> &lines, double returnTotal)
{
    Valuation v;
    // Each replacement is worth what the bill asks for it: its line
    // discount off, its tax as the bill adds it.
    const Money money(outletAmountDecimals());
    const BillResult priced = priceLines(lines);
    for (const BillLineResult &r : priced.lines) {
        v.newTotal += r.d1;
        v.lineTotals.push_back(r.d1);
    }
    // Priced results are matched to lines by position. A line beyond the end of the results is
    // passed without one, and newItemRecord then prices it alone.
    for (size_t i = 0; i < lines.size(); ++i)
        v.newItems.push_back(newItemRecord(lines[i], i < priced.lines.size() ? std::optional(priced.lines[i]) : std::nullopt));
    // A positive difference is owed by the customer. Replacements of 250 against 200 returned give
    // "collect" and 50; 180 against 200 gives "refund" and 20.
    const double d = v.newTotal - returnTotal;
    if (d > kDeadBand) {
        v.label = QStringLiteral("To COLLECT");
        v.mode = QStringLiteral("collect");
    } else if (d < -kDeadBand) {
        v.label = QStringLiteral("To REFUND");
        v.mode = QStringLiteral("refund");
    } else {
        v.label = QStringLiteral("Settled — nothing due");
        v.mode = QStringLiteral("none");
    }
    // The amount never carries a sign, so the direction is known from `mode` alone. A settled
    // exchange is written as zero, not as the tiny remainder inside the tolerance.
    v.amount = money.fmt(v.mode == QLatin1String("none") ? 0.0 : std::fabs(d));
    return v;
}

// Builds the slip so that its rows add up to its total: replacements count as positive and the
// returned goods as one negative row. It reads nothing from the running exchange, so it can be
// kept after that has been cleared.
Json exchangeSlip(const QString &slipNo, const QString &billNo, const QString &custName, const QString &date,
                  double returnTotal, double returnedQty, const std::vector<DishOrderPojo> &lines, const Valuation &v,
                  const QString &payMode)
{
    const Money money(outletAmountDecimals());
    Json note = Json::object();
    note["note_no"] = ss(slipNo);
    note["party_label"] = "Customer";
    note["party_name"] = ss(custName.isEmpty() ? QStringLiteral("-") : custName);
    note["ref_label"] = "Bill No";
    note["ref_no"] = ss(billNo);
    note["date"] = ss(date);
    Json items = Json::array();
    for (size_t i = 0; i < lines.size(); ++i)
        items.push_back(Json{{"name", rec::j(lines[i].dishname)},
                             {"qty", rec::j(lines[i].qty)},
                             {"amount", ss(money.fmt(i < v.lineTotals.size() ? v.lineTotals[i] : 0.0))}});
    // Two returned units worth 200 print as quantity -2 and amount -200. Next to replacements of
    // 250 that leads to a total of 50.
    items.push_back(Json{{"name", "Returned items"}, {"qty", ss(QString::number(-returnedQty, 'g', 12))},
                         {"amount", ss(money.fmt(-returnTotal))}});
    note["items"] = items;
    // Unlike Valuation::amount this total keeps its sign, so a refund of 20 prints as -20.
    note["total"] = ss(money.fmt(v.mode == QLatin1String("none") ? 0.0 : v.newTotal - returnTotal));
    if (v.mode != QLatin1String("none") && !payMode.isEmpty()) {
        note["mode_label"] = v.mode == QLatin1String("collect") ? "Collected in" : "Refunded in";
        note["mode"] = ss(payMode);
    }
    return note;
}

namespace {

// The mode an exchange's difference is offered in first: cash, as at checkout.
std::optional<PaymentMode> cashMode(const std::vector<PaymentMode> &modes)
{
    // Finds the first mode whose name contains "cash" in any letter case. With no such mode
    // nothing is preselected, and the dialog insists on a choice.
    for (const PaymentMode &m : modes)
        if (m.type && m.type->contains(QLatin1String("cash"), Qt::CaseInsensitive)) return m;
    return std::nullopt;
}

// ids[i] belongs to lines[i]; the two are written back to the cart lists together.
struct CartLines {
    std::vector<DishOrderPojo> lines;
    std::vector<int64_t> ids;
};

// Whether `now` is the sent line with its quantity raised: the same line but
// for what a quantity change rewrites.
bool raisedFrom(const DishOrderPojo &sent, const DishOrderPojo &now)
{
    // Unreadable quantities become -1 and fail here, as does a quantity that stayed the same or
    // went down. Only a real rise, such as 2 to 3, goes on to the comparison.
    const double was = numberOr(sent.qty, -1), is = numberOr(now.qty, -1);
    if (was <= 0 || is <= was) return false;
    // The fields a quantity change rewrites are copied from `now`, and the rest is compared by the
    // line's own equality. A new field of DishOrderPojo that varies with the quantity has to be
    // copied here too, or raised lines will no longer be recognised.
    DishOrderPojo same = sent;
    same.qty = now.qty;
    same.price = now.price;
    same.priceperdish = now.priceperdish;
    same.pWt = now.pWt;
    same.perWt = now.perWt;
    same.taxAmt = now.taxAmt;
    same.totTax = now.totTax;
    same.savingAmt = now.savingAmt;
    same.totDiscount = now.totDiscount;
    same.discountPer = now.discountPer;
    same.offer = now.offer;
    same.slabBase = now.slabBase;
    return same == now;
}

// What is left of a raised line once the sent units are taken out.
DishOrderPojo unitsAbove(const DishOrderPojo &sent, const DishOrderPojo &now)
{
    // With 2 units sent and 5 in the cart now, 3 stay; a discount of 50 on the 5 leaves 50 * 3 / 5
    // = 30. Unit prices are not touched because they do not depend on the quantity.
    const double was = numberOr(sent.qty, 0), is = numberOr(now.qty, 0);
    const double left = is - was;
    DishOrderPojo out = now;
    const double whole = std::round(left);
    // A result within the tolerance of a whole number is written as an integer. Otherwise twelve
    // digits hide the noise of the subtraction, so 1.5 less 1.2 gives "0.3".
    out.qty = std::fabs(left - whole) < kDeadBand ? QString::number(qint64(whole)) : QString::number(left, 'g', 12);
    // A discount worked for the whole line goes with the units kept.
    if (now.totDiscount && is > 0)
        out.totDiscount = Money(outletAmountDecimals()).fmt(numberOr(now.totDiscount, 0) * left / is);
    return out;
}

// The cart's lines that are not among `sent` (each sent line matched once),
// with their ids. A sent line whose quantity was raised meanwhile stays with
// the units above what was sent.
CartLines linesAddedSince(const std::vector<DishOrderPojo> &sent)
{
    CartLines out;
    const std::vector<DishOrderPojo> &now = AppConst::dishorederlist;
    // Marks sent lines that already have a partner. If two equal lines were sent and the cart now
    // holds three, two are matched and the third stays.
    std::vector<bool> used(sent.size(), false);
    std::vector<std::optional<size_t>> sentOf(now.size());
    // Unchanged lines first, so a raised copy never takes another's match.
    for (size_t i = 0; i < now.size(); ++i)
        for (size_t j = 0; j < sent.size() && !sentOf[i]; ++j)
            if (!used[j] && sent[j] == now[i]) {
                used[j] = true;
                sentOf[i] = j;
            }
    std::vector<bool> raised(now.size(), false);
    for (size_t i = 0; i < now.size(); ++i)
        for (size_t j = 0; j < sent.size() && !sentOf[i]; ++j)
            if (!used[j] && raisedFrom(sent[j], now[i])) {
                used[j] = true;
                sentOf[i] = j;
                raised[i] = true;
            }
    for (size_t i = 0; i < now.size(); ++i) {
        if (sentOf[i] && !raised[i]) continue;
        out.lines.push_back(raised[i] ? unitsAbove(sent[*sentOf[i]], now[i]) : now[i]);
        // The id list may be shorter than the line list; 0 fills the gap so both results keep the
        // same length.
        out.ids.push_back(i < AppConst::selidlist.size() ? AppConst::selidlist[i] : 0);
    }
    return out;
}
} // namespace

// Runs the whole exchange: value, confirm, send, clear, print. Up to the reply every early return
// leaves the cart and the running exchange as they are, so the cashier can start again.
QCoro::Task<void> exchangeCheckout(QWidget *screen)
{
    // The screen can be destroyed during any of the waits below, so later steps go through this
    // guarded pointer.
    QPointer<QWidget> ctx(screen);
    const std::vector<DishOrderPojo> lines = replacementLines();
    // Only ordinary cart lines count here; free offer lines alone do not make an exchange, even
    // though the snapshot contains them.
    if (AppConst::dishorederlist.empty()) {
        showMsg(screen, QStringLiteral("Add at least one replacement item"));
        co_return;
    }
    const double returnTotal = AppConst::exchangeReturnTotal;
    const QString billNo = AppConst::exchangeBillNo;
    const Valuation v = value(lines, returnTotal);

    // How the difference is paid is asked when money is due either way.
    std::vector<PaymentMode> modes;
    // Modes without a name are left out. The list stays empty when nothing is due, and the dialog
    // then does not ask how the difference is paid.
    if (v.mode != QLatin1String("none"))
        for (const PaymentMode &m : DBPaymentType::getPaymenttype())
            if (m.type && !m.type->trimmed().isEmpty()) modes.push_back(m);
    // Shared with the dialog, which writes the choice into it, so the value can still be read
    // after the dialog has gone.
    auto payMode = std::make_shared<std::optional<PaymentMode>>(cashMode(modes));
    auto *dialog = new ExchangeConfirmDialog(billNo, returnTotal, v, modes, payMode);
    DialogResult answer = co_await trevkoAlert::openAlertDialog(screen, dialog, true);
    if (!answer || answer->toString() != QLatin1String("confirm")) co_return;
    // What was confirmed is what goes: a line scanned behind the dialog would
    // be cleared with the sale, never paid.
    if (replacementLines() != lines) {
        showMsg(ctx, QStringLiteral("The cart changed while the exchange was open: check it and confirm again"));
        co_return;
    }

    // An exchange or a return of this bill whose answer was lost may be
    // recorded: the next one asks first.
    const QString key = unansweredSend::billReturnKey(billNo);
    if (!co_await unansweredSend::mayGo(ctx, key, QStringLiteral("Check the bill's order before exchanging it again.")))
        co_return;
    // Compared a second time because mayGo may have waited for an answer while the cart could
    // still change. From here to building the request nothing waits.
    if (replacementLines() != lines) {
        showMsg(ctx, QStringLiteral("The cart changed while the exchange was open: check it and confirm again"));
        co_return;
    }

    // Records whether the progress display is up, so the outer catch hides it only if the failure
    // came between showing and hiding it.
    bool progress = false;
    try {
        const QString userId = KeyConst::signedInUserId();
        ScreenFeedback::current().showProgress(ctx);
        progress = true;
        Json doc = Json::object();
        doc["order_id"] = ss(QString::number(AppConst::exchangeOrderId));
        doc["order_no"] = ss(billNo);
        doc["user_id"] = ss(userId);
        doc["cust_id"] = ss(AppConst::exchangeCustId);
        doc["cust_name"] = ss(AppConst::exchangeCustName);
        doc["returned_items"] = returnedItems();
        doc["new_items"] = v.newItems;
        doc["difference_mode"] = ss(v.mode);
        doc["difference_amount"] = ss(v.amount);
        // With no mode chosen this is "Cash", sent as "cash". That includes a settled exchange,
        // whose amount is zero and whose slip is given no mode.
        const QString payName = *payMode ? payMode->value().type.value_or(QString()) : QStringLiteral("Cash");
        doc["difference_pay_mode"] = ss(payName.trimmed().toLower());
        Json reply = co_await cuisineDishAPI::exchangeOrder(doc);
        // Noted under the key that mayGo asked for, and before the reply is judged, so failed and
        // unanswered sends are recorded too.
        unansweredSend::note(key, reply);
        ScreenFeedback::current().hideProgress();
        progress = false;

        if (!reply.is_object() || api::successCode(reply) != std::optional<int64_t>(1)) {
            QString message;
            if (reply.is_object() && reply.contains("message") && !reply["message"].is_null())
                message = rec::textForm(reply, "message");
            // An unknown outcome overrides any message from the reply: the exchange may have been
            // recorded, so the cashier must not simply be told to retry.
            if (api::outcomeUnknown(reply)) message = api::unknownOutcomeText(QStringLiteral("The exchange"));
            showMsg(ctx, message.isEmpty() ? QStringLiteral("Exchange failed, please retry") : message);
            co_return;
        }
        // Lines added while the exchange was on its way were not in it: they
        // stay in the cart once the sent ones are cleared.
        const CartLines kept = linesAddedSince(lines);
        const QString creditNote = reply.contains("credit_note_no") && !reply["credit_note_no"].is_null()
                                       ? rec::textForm(reply, "credit_note_no")
                                       : QString();
        // Exchange number 12 prints as "EX-12". Without one the credit note number heads the slip,
        // and that may be empty.
        const QString exchangeNo = reply.contains("exchange_no") && !reply["exchange_no"].is_null()
                                       ? QStringLiteral("EX-") + rec::textForm(reply, "exchange_no")
                                       : creditNote;
        double returnedQty = 0;
        for (const QVariantMap &m : AppConst::exchangeReturnedItems) returnedQty += m.value(QStringLiteral("qty")).toDouble();
        // Built before clearExchange, because the customer name and the returned quantities are
        // still read from AppConst.
        const Json slip = exchangeSlip(exchangeNo, billNo, AppConst::exchangeCustName,
                                       Clock::current().now().date().toString(QStringLiteral("yyyy-MM-dd")), returnTotal,
                                       returnedQty, lines, v, v.mode == QLatin1String("none") ? QString() : payName);
        AppConst::clearExchange();
        // The sale is over: the whole sale state goes, not only the lines.
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) {
            link->exchangeBannerShown = false;
            co_await link->clearData();
            if (!kept.lines.empty()) {
                // Put back only after clearData, which would otherwise remove these lines with the
                // rest of the sale; the recalculation then covers just what was kept.
                AppConst::dishorederlist = kept.lines;
                AppConst::selidlist = kept.ids;
                co_await link->cal();
            }
        } else {
            AppConst::dishorederlist = kept.lines;
            AppConst::selidlist = kept.ids;
        }
        // If the screen is gone or hidden, the message, the navigation and the slip are skipped.
        // The exchange is recorded and the cart cleared by this point.
        if (!ctx || !ctx->isVisible()) co_return;
        removeBanner(ctx->findChild<QWidget *>(QStringLiteral("exchangeBanner"), Qt::FindDirectChildrenOnly));
        QString done = QStringLiteral("Exchange done. ") + v.label + QLatin1Char(' ') + v.amount;
        if (!creditNote.isEmpty()) done += QStringLiteral("\nCredit note: ") + creditNote;
        if (!kept.lines.empty())
            done += QStringLiteral("\nItems added while it was sent were not in it and stay in the cart");
        showMsg(ctx, done);
        // Taken before the navigation below removes the screens, since the slip's prompt still
        // needs a window to belong to.
        QPointer<QWidget> window(ctx->window());
        // Back to billing for the next customer; the exchange is found in the order list.
        if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("HomeScreen"));
        // The customer's slip, as a return's credit note is printed.
        try {
            // Has its own catch so that a printing error does not reach the outer one, which would
            // report a recorded exchange as failed.
            if (window) co_await RetailNotePrint::promptPrint(window, slip, QStringLiteral("exchange"));
        } catch (const std::exception &e) {
            if (window) showMsg(window, QStringLiteral("Exchange recorded; the slip was not printed: ") + QString::fromUtf8(e.what()));
        }
    } catch (const std::exception &e) {
        if (progress) ScreenFeedback::current().hideProgress();
        showMsg(ctx, QStringLiteral("Exchange failed: ") + QString::fromUtf8(e.what()));
    }
}

// Brings the banner in line with the running exchange and acts only when exchangeActive and the
// link's flag differ, so it may be called on each redraw.
void syncExchangeBanner(PlaceOrderLink &link, QWidget *screen, std::function<void()> redraw)
{
    if (!screen) return;
    auto *box = qobject_cast<QBoxLayout *>(screen->layout());
    QWidget *banner = screen->findChild<QWidget *>(QStringLiteral("exchangeBanner"), Qt::FindDirectChildrenOnly);
    if (AppConst::exchangeActive && !link.exchangeBannerShown) {
        link.exchangeBannerShown = true;
        // A banner already on the screen is kept, which avoids a second one when the link's flag
        // had been reset.
        if (banner) return;
        auto *b = new QFrame(screen);
        b->setObjectName(QStringLiteral("exchangeBanner"));
        b->setStyleSheet(QStringLiteral("QFrame#exchangeBanner { background: #FFF8E1; } QLabel, QPushButton { color: #FF8F00; }"));
        auto *row = new QHBoxLayout(b);
        row->setContentsMargins(12, 6, 12, 6);
        auto *icon = new QLabel(QStringLiteral("⇄"), b);
        icon->setObjectName(QStringLiteral("exchangeBannerIcon"));
        QFont f = icon->font();
        f.setPixelSize(20);
        icon->setFont(f);
        row->addWidget(icon);
        auto *text = new QLabel(QStringLiteral("Exchange for Bill ") + AppConst::exchangeBillNo + QStringLiteral(" — returning ")
                                    + amountText(AppConst::exchangeReturnTotal)
                                    + QStringLiteral(". Add the replacement item(s), then Checkout."),
                                b);
        text->setObjectName(QStringLiteral("exchangeBannerText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        auto *cancel = new QPushButton(QStringLiteral("CANCEL EXCHANGE"), b);
        cancel->setObjectName(QStringLiteral("exchangeBannerCancel"));
        cancel->setFlat(true);
        PlaceOrderLink *l = &link;
        QPointer<QFrame> guard(b);
        // Ends the exchange without sending it and leaves the cart lines alone. `l` is only
        // compared until it proves to be the current link, since the link may have been destroyed
        // before the tap.
        QObject::connect(cancel, &QPushButton::clicked, b, [l, guard, redraw] {
            AppConst::clearExchange();
            removeBanner(guard);
            // The link may have gone with its screen; the banner goes with it too.
            if (PlaceOrderLink::placeOrderGlobalKey() == l) l->exchangeBannerShown = false;
            if (redraw) redraw();
        });
        row->addWidget(cancel);
        // A screen with a box layout gets the banner as its top row; with any other layout, or
        // none, it is shown as a free child.
        if (box) box->insertWidget(0, b); else b->show();
        b->show();
    } else if (!AppConst::exchangeActive && link.exchangeBannerShown) {
        link.exchangeBannerShown = false;
        removeBanner(banner);
    }
}

} // namespace exchangeCheckout

// Form without a choice of payment mode: the empty list and null pointer make askMode false, so
// the dialog only shows the figures and confirms.
ExchangeConfirmDialog::ExchangeConfirmDialog(const QString &billNo, double returnTotal, const exchangeCheckout::Valuation &v,
                                             QWidget *parent)
    : ExchangeConfirmDialog(billNo, returnTotal, v, {}, nullptr, parent)
{
}

// Rebuilds all the chips after each choice so that the selected one follows *m_payMode. m_modeBox
// exists only when the constructor found a payMode to write to, so the first test also protects
// the dereference below.
void ExchangeConfirmDialog::redrawModes()
{
    if (!m_modeBox) return;
    orderui::clear(m_modeBox);
    QPointer<ExchangeConfirmDialog> self(this);
    m_modeBox->addWidget(orderui::payModeChips(m_modes, *m_payMode, [self](size_t i) {
        if (!self || i >= self->m_modes.size()) return;
        *self->m_payMode = self->m_modes[i];
        self->redrawModes();
    }));
}

ExchangeConfirmDialog::ExchangeConfirmDialog(const QString &billNo, double returnTotal, const exchangeCheckout::Valuation &v,
                                             std::vector<PaymentMode> modes,
                                             std::shared_ptr<std::optional<PaymentMode>> payMode, QWidget *parent)
    : QFrame(parent), m_modes(std::move(modes)), m_payMode(std::move(payMode))
{
    trevko::dialogSurface(this, QStringLiteral("ExchangeConfirmDialog"));
    setMinimumWidth(360);
    auto *col = new QVBoxLayout(this);
    // Plain text is forced so that characters in a bill number or label are not read as markup.
    auto text = [this](const QString &s, const QString &name, int size = 14, bool bold = false) {
        auto *l = new QLabel(s, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setPixelSize(size);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    col->addWidget(text(QStringLiteral("Exchange — Bill ") + billNo, QStringLiteral("exchangeTitle"), 18, true));
    // Each row names its labels from one stem, so "returned" gives "returnedLabel" and
    // "returnedValue".
    auto row = [&](const QString &name, const QString &left, const QString &right, int size, bool bold) {
        auto *h = new QHBoxLayout;
        h->addWidget(text(left, name + QStringLiteral("Label"), size, bold));
        h->addStretch(1);
        h->addWidget(text(right, name + QStringLiteral("Value"), size, bold));
        col->addLayout(h);
    };
    row(QStringLiteral("returned"), QStringLiteral("Returned value"), exchangeCheckout::amountText(returnTotal), 14, false);
    row(QStringLiteral("newItems"), QStringLiteral("New item(s)"), exchangeCheckout::amountText(v.newTotal), 14, false);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    row(QStringLiteral("difference"), v.label, v.amount, 18, true);
    // Asks only when money is due, at least one mode exists and the caller supplied a place for
    // the answer.
    const bool askMode = v.mode != QLatin1String("none") && !m_modes.empty() && m_payMode;
    if (askMode) {
        col->addWidget(text(v.mode == QLatin1String("collect") ? QStringLiteral("Collected in") : QStringLiteral("Refunded in"),
                            QStringLiteral("payModeHeading"), 14, true));
        m_modeBox = new QVBoxLayout;
        m_modeBox->setContentsMargins(0, 0, 0, 0);
        col->addLayout(m_modeBox);
        // Called after m_modeBox is set and placed; before that it would return without drawing
        // anything.
        redrawModes();
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("exchangeCancel"));
    auto *confirm = new QPushButton(QStringLiteral("Confirm exchange"), this);
    confirm->setObjectName(QStringLiteral("exchangeConfirm"));
    // Closes without a value, which exchangeCheckout takes as a refusal.
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    connect(confirm, &QPushButton::clicked, this, [this, askMode] {
        // Happens when there was no cash mode to preselect and no chip was tapped. The dialog
        // stays open, so exchangeCheckout does not fall back to "Cash" for a question left
        // unanswered.
        if (askMode && !*m_payMode) {
            ApiResponse().showMsg(this, QStringLiteral("Choose how the difference is paid"));
            return;
        }
        trevkoNav::closeDialog(this, QString(QStringLiteral("confirm")));
    });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    col->addLayout(buttons);
}
