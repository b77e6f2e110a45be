/*
 * Takes a sale from the filled payment dialog to a stored order through a chain of coroutines.
 * getInfo() fills the model; a footer tap then runs one step through oneTry(), which collects
 * salesman, GST details, PIN, loyalty and customer as the sale needs them. These roads meet in
 * checkPayment(), which refuses what does not fit and asks for UPI or terminal money before
 * buildjson() hands the order to SaleRouter. The steps share the model, the context widget and the
 * m_alive flag: code that goes on after a wait must look at its own copy of that flag before it
 * touches a member.
 */
#include "ui/placeorder/payment_controller.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "billing/bill_adapter.h"
#include "database/db_discount.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "database/db_state.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "rules/outlet_helper.h"
#include "rules/pay_mode_rules.h"
#include "rules/order_settlement.h"
#include "rules/round_helper.h"
#include "rules/sale_customer.h"
#include "rules/weight_helper.h"
#include "platform/multi_window.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "provider/place_order_link.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/placeorder/part_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/salesman_dialog.h"
#include "ui/placeorder/search_gst_dialog.h"
#include "ui/placeorder/split_dialog.h"
#include "ui/placeorder/upi_qr_dialog.h"

#include <QDebug>

#include <algorithm>

namespace {

// An unset mode or type gives an empty text, so a comparison with a mode name is simply false.
QString lowerName(const std::optional<PaymentMode> &m) { return m ? m->type.value_or(QString()).toLower() : QString(); }
QString modeId(const std::optional<PaymentMode> &m) { return m ? m->id.value_or(QString()) : QString(); }

// A value that is no object, a missing key and a null all give an empty text, so partner answers
// can be read without testing their shape first.
QString memberText(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    return rec::textForm(o, key);
}

// A record that fromJson() rejects with an exception counts as an empty customer; otherwise the
// exception would break off the payment step that is reading it.
CustomerPojo customerOf(const Json &o)
{
    try {
        return o.is_object() ? CustomerPojo::fromJson(o) : CustomerPojo{};
    } catch (const std::exception &) {
        return CustomerPojo{};
    }
}

// The mode as the customer display receives it. A missing or empty charge goes out as "0" and a
// missing wallet type as "no", so the receiver finds both members filled.
Json modeMap(const PaymentMode &m)
{
    Json j = Json::object();
    j["payment_type_id"] = ss(m.id.value_or(QString()));
    j["type"] = ss(m.type.value_or(QString()));
    j["is_rounding"] = ss(m.isRoundingOn.value_or(QString()));
    j["charge_per"] = ss(m.perCharge && !m.perCharge->isEmpty() ? *m.perCharge : QStringLiteral("0"));
    j["foodcout_wallet"] = ss(m.fcWalletType && !m.fcWalletType->isEmpty() ? *m.fcWalletType : QStringLiteral("no"));
    return j;
}

// Both must be set and not empty; a customer known by phone alone does not count.
bool nameAndPhone(const std::optional<CustomerPojo> &c)
{
    return c && c->name && !c->name->isEmpty() && c->phoneNo && !c->phoneNo->isEmpty();
}

} // namespace

PaymentController::PaymentController(PaymentModel &m, QWidget *ctx) : model(m), context(ctx) {}

// Coroutines that are still waiting hold their own reference to this flag. Clearing it tells them,
// once they resume, that the controller and its members are gone.
PaymentController::~PaymentController() { *m_alive = false; }

QString PaymentController::t(const QString &key) const { return model.tr(key); }

// Takes a translation key, not a finished text; messages with an amount in them go to showMsg()
// directly.
void PaymentController::toast(const QString &key) const { ApiResponse().showMsg(context.data(), t(key)); }

// The plain number text of the bill, without currency. The UPI, wallet, split and loyalty dialogs
// get their amount from here, so they ask for the same figure.
QString PaymentController::payableText() const { return rec::numberText(model.grandTotal); }

// The customer already attached to the sale, or an empty record when there is none.
CustomerPojo PaymentController::walkInCustomer() const
{
    return PlaceOrderGlobals::saleCustomer.value_or(CustomerPojo{});
}

// Needs both the outlet's switch and a stored Bingage discount; with only one of them the sale
// takes the other loyalty roads.
bool PaymentController::bingageActive() const
{
    return KeyConst::retriveVal(QStringLiteral("bingage_loyalty")) && DBDiscount::isBingageExist();
}

// Kind and members are taken by value because the coroutine still needs them after its first wait.
// The windows are served one after another.
QCoro::Task<void> PaymentController::sendToDisplays(QString kind, Json members)
{
    MultiWindow &mw = MultiWindow::current();
    const QList<int> ids = mw.subWindowIds();
    Json msg = Json::object();
    msg["method"] = ss(kind);
    // The members are copied in after "method", so a member of that name would replace the kind of
    // the message.
    for (auto it = members.begin(); it != members.end(); ++it) msg[it.key()] = it.value();
    const QString text = QString::fromStdString(msg.dump());
    for (int id : ids) {
        qDebug().noquote() << "window id -> " << id;
        co_await mw.sendMessage(id, text);
    }
}

// --- set-up -------------------------------------------------------------------------

QCoro::Task<void> PaymentController::getInfo()
{
    // This local reference keeps the flag readable after the controller is destroyed; m_alive
    // itself could not be read then.
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    PaymentArgs &a = *m.args;
    // 1. Fresh numbers, except for dine-in and delivery updates.
    if (m.action != QLatin1String("dinein") && !m.deliveryUpdate) {
        // Without a billing screen to ask, the numbers that came with the arguments stay in use.
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) {
            co_await link->regenerateToken();
            if (!*alive) co_return;
            // Fetched again because the billing screen may have gone or been replaced while the
            // token was being renewed.
            link = PlaceOrderLink::placeOrderGlobalKey();
            if (link) {
                const PlaceOrderProvider *p = PlaceOrderProvider::current();
                // Estimates have their own number series, used only for a takeaway sale while
                // estimate mode is on; any other sale takes the regular order number and tokens.
                const bool estimate = p && p->estimateOrder && m.action == QLatin1String("takeaway");
                a.orderNo = estimate ? link->estimateOrderNo : link->orderNo;
                a.token = estimate ? link->estimateToken : link->orderToken;
                a.displayToken = estimate ? link->estimateDisplayToken : link->displayToken;
                a.writeNumbers();
            }
        }
        m.orderNo = a.orderNo;
    }
    // 2.-9. Settings and chips.
    m.applySettings(PaymentSettings::load());
    // The settings go in before this because later steps read them: the rounding format picks the
    // calculator, and the outlet ids decide whether to go on at all.
    m.prepareChips();
    m.readOrderTime();
    const QStringList allow = DBDishes::itemAllowDisc();
    m.discItems = QSet<QString>(allow.begin(), allow.end());
    m.money = BillAdapter::moneyFor(QPointer<QObject>(context.data()));
    const BillCalculator calc = co_await BillAdapter::calculatorFor(QPointer<QObject>(context.data()),
                                                                    m.settings.isRoundFmt);
    // The calculator waits in a local until the flag has been read; writing the awaited value
    // straight into the model could write to one that is gone.
    if (!*alive) co_return;
    m.calculator = calc;
    // 10.-13. Modes and order type.
    m.buildPayModes(DBPaymentType::getPaymenttype());
    // Runs after the list of modes is built and before the discount is worked out, since the bill
    // can depend on the mode's cash rounding.
    m.chooseDefaultMode();
    const bool tarvellon = OutletHelper().checktarvellon();
    m.chooseOrderType(tarvellon);
    m.readTip();
    // 15. Lines that take no discount.
    const QStringList non = DBDishes::nonDiscItem();
    m.nonDiscItems = QSet<QString>(non.begin(), non.end());
    // Built afresh from the cart: with dishes 5, 7 and 9 in it and 7 in the no-discount set, only
    // the line of dish 7 is kept.
    m.nonDiscLines.clear();
    for (const DishOrderPojo &l : m.cartLines())
        if (m.nonDiscItems.contains(l.dishid.value_or(QString()))) m.nonDiscLines.push_back(l);
    // 16.-17. Delivery.
    m.restoreDelivery(PlaceOrderGlobals::updatingOrder);
    // 18. States.
    if ((m.settings.manualIgst || m.settings.b2bInvoice) && !m.quickMode && !m.barcodePay
        && !m.settings.restState.isEmpty()) {
        // Supply starts out equal to the outlet's own state; doneClick() replaces it when the
        // buyer's GST details name another place.
        CountryPojo st;
        st.id = m.settings.restState;
        st.name = DBState::getStateName(m.settings.restState);
        m.outletState = m.supplyState = st;
    }
    // 19. No outlet: sign out.
    if (m.settings.restId.isEmpty() || m.settings.restUniqueId.isEmpty()) {
        // Returning from here also skips the quick settlement below, so no sale is stored without
        // an outlet.
        KeyConst::logoutWaiter(true);
        if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("Login"));
        co_return;
    }
    // 20.
    PaymentModel::OfferSources src;
    // The sources are gathered first and handed over in one piece, so setDiscountChip() chooses
    // with all of them in view.
    src.tarvellon = tarvellon;
    src.qova = DBDiscount::getQova();
    src.reelo = DBDiscount::getDiscountByType(QStringLiteral("reelo_offer"));
    src.advLoyalty = DBDiscount::getDiscountByType(QStringLiteral("adv_loyalty_offer"));
    // A Qova or Reelo member or a Mirvo order keeps the outlet's own offers out. An
    // advanced-loyalty record does so only while it has no "action" member; with one, the own
    // offers are loaded as well.
    if (!m.qovaCust && !m.reeloCust && !(m.advLoyaltyCust && !m.advLoyaltyCust->contains("action")) && !m.isMirvo()) {
        src.billOffers = DBDiscount::discountList(context.data(), a.grandTotal);
        if (m.loyaltyCust && m.loyaltyCust->points && !m.loyaltyCust->points->isEmpty())
            src.loyaltyOffers = DBDiscount::getLoyaltyOffers(Money::parse(m.loyaltyCust->points));
    }
    // The chip is chosen first, and setDiscount() then works out the bill with it.
    m.setDiscountChip(src);
    m.setDiscount();
    if (!m.quickSettlement()) co_return;
    // A quick sale shows no controls to go on from: a try that stops without
    // storing the sale gives the cart back, and its message says why.
    m_closed = false;
    co_await quickSettle();
    if (*alive && !m_closed && close) close(std::nullopt);
}

QCoro::Task<void> PaymentController::setAmountChip()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Read before the wait, so the suggestions and the amount they are asked for belong together.
    const double total = model.grandTotal;
    QStringList extra;
    // Only cash gets suggested amounts from the helper; for another mode the chips are built from
    // an empty extra list.
    if (model.selMode && lowerName(model.selMode) == QLatin1String("cash")) {
        WeightHelper helper;
        extra = co_await helper.amountchip(context.data(), total);
    }
    if (!*alive) co_return;
    model.buildAmountChips(extra);
}

QCoro::Task<void> PaymentController::updateSecondScreenOnDiscount()
{
    if (!model.settings.secondDisplay) co_return;
    // Looked up before the lists are built, so that without an open display window no offer has to
    // be read.
    const QList<int> ids = MultiWindow::current().subWindowIds();
    if (ids.isEmpty()) co_return;
    // One entry for each cart line, in cart order, so entry i belongs to line i of dishOrderList.
    Json membership = Json::array();
    for (const DishOrderPojo &line : model.cartLines())
        membership.push_back(
            DBDishes::getMembershipOffer(line.dishid.value_or(QString()), model.action, context.data()).toJson());
    Json dishes = Json::array();
    for (const DishOrderPojo &line : model.cartLines()) dishes.push_back(line.toJson());
    Json offers = Json::array();
    for (const DishOrderPojo &line : model.offerLines()) offers.push_back(line.toJson());
    Json disc = Json::array();
    for (const QString &d : DBDishes::itemAllowDisc()) disc.push_back(ss(d));
    Json members = Json::object();
    members["dishOrderList"] = dishes;
    members["offerItemList"] = offers;
    members["discItemList"] = disc;
    members["membershipOfferList"] = membership;
    // The display lists prices with their tax: it is sent the discount on
    // those prices and the amount to pay, which also holds the charges.
    members["discount"] = double(model.discountWithTax);
    // The full bill as a number, unlike the UPI message, which carries the amount as text.
    members["payable"] = double(model.grandTotal);
    co_await sendToDisplays(QStringLiteral("discount_dialog"), members);
}

// --- quick settlement -------------------------------------------------------------

QCoro::Task<void> PaymentController::quickSettle()
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    const PaymentArgs &a = *m.args;
    // The mode chosen before the dialog opened wins over the default one. When the two are equal
    // the bill already fits and is not worked out again.
    if (a.paymentMode && m.selMode != a.paymentMode) {
        m.selMode = a.paymentMode;
        m.setDiscount(); // the bill follows the mode's cash rounding
    }
    // A barcode sale is stored as unpaid, any other quick sale as paid.
    m.payStatus = m.barcodePay ? QStringLiteral("unpaid") : QStringLiteral("paid");
    // A quick sale shows no type chips, so the first type stands in when none was chosen.
    if (!m.orderTypes.isEmpty() && m.orderType.isEmpty()) m.orderType = m.orderTypes.front();
    if (!m.selMode) {
        // Nothing to settle with: say so and give the cart back.
        toast(QStringLiteral("empty_payment_mode"));
        if (close) close(std::nullopt);
        co_return;
    }
    // The id picks the road: "-6" is the wallet, "0" the split, and any other id settles the whole
    // bill in one mode.
    const QString id = modeId(m.selMode);
    const CustomerPojo card = a.cardMembership.value_or(CustomerPojo{});
    if (id == QLatin1String("-6")) {
        // The wallet dialog names whose wallet pays and checks its balance,
        // in a quick sale as in any other.
        m.cardMembership.reset();
        // False means that no wallet was named, because its dialog is not there or was cancelled;
        // only then is the cart given back here. The card membership is cleared beforehand, so an
        // earlier card is not checked as a second owner beside the wallet's holder.
        const bool asked = co_await walletStep();
        if (!*alive) co_return;
        if (!asked && close) close(std::nullopt);
        co_return;
    }
    if (id == QLatin1String("0")) {
        const std::optional<std::vector<SplitPojo>> parts =
            co_await SplitDialog::openSplitDialog(context.data(), walkInCustomer(), payableText());
        if (!*alive) co_return;
        // A cancelled split gives the cart back; nothing has been stored or charged yet.
        if (!parts) {
            if (close) close(std::nullopt);
            co_return;
        }
        PayArgs extra;
        extra.splitArray = parts;
        co_await checkPayment(walkInCustomer(), QString(), extra);
        co_return;
    }
    // One tap on PAY stores the sale: the outlet's switch has it asked first
    // (the wallet and split dialogs above are asked anyway).
    if (m.quickMode && !m.barcodePay && KeyConst::retriveVal(QStringLiteral("quickorder_alert"))) {
        // Asked before any UPI or terminal step in checkPayment(), so a "no" costs the customer
        // nothing.
        const bool yes = co_await quickSaleConfirmed();
        if (!*alive) co_return;
        if (!yes) {
            if (close) close(std::nullopt);
            co_return;
        }
    }
    // A food-court wallet belongs to the card read earlier, so its holder is the customer; without
    // a card an empty record goes on to the checks.
    if (m.selMode->fcWalletType == QStringLiteral("yes")) {
        co_await checkPayment(card, QString());
        co_return;
    }
    CustomerPojo customer = walkInCustomer();
    // The card's holder replaces the sale's customer only when the outlet wants customer details
    // on quick sales.
    if (m.settings.quickCustDetail && a.cardMembership) customer = *a.cardMembership;
    co_await checkPayment(customer, QString());
}

QCoro::Task<bool> PaymentController::quickSaleConfirmed()
{
    // Needs a selected mode, since its name goes into the question; quickSettle() has already
    // turned away a sale without one.
    const PaymentModel &m = model;
    const QString msg = m.currency + m.fmt(m.grandTotal) + QStringLiteral(" \u2014 ") + m.selMode->type.value_or(QString());
    bool yes = false;
    // The answers are named first: a capturing lambda in the awaited call is destroyed twice.
    auto onYes = [&yes] {
        yes = true;
        trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes")));
    };
    auto onNo = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(t(QStringLiteral("alert_title_place_order")), msg,
                                                                   onYes, onNo, context.data());
    // The answer can arrive through the handler's flag or as the dialog's value, and either is
    // enough. Closing without an answer counts as no.
    co_return yes || (r && r->toString() == QLatin1String("yes"));
}

// --- footer ---------------------------------------------------------------------------

QCoro::Task<void> PaymentController::oneTry(Step step)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The hold lives in this frame until the step has ended, with the dialogs it opened. A second
    // tap in that time gets no hold and returns without touching the bill.
    const std::optional<OneAtATime::Hold> hold = m_taps.tryStart();
    if (!hold) co_return; // the last tap's try is still on its way
    // Taken before the step runs, because loyalty and part payment change the bill on the way.
    const PaymentModel::BillState before = model.billState();
    m_closed = false;
    co_await (this->*step)();
    if (!*alive || m_closed) co_return;
    // A try that stopped must not leave its changes behind. With a bill of 500, a redemption of 50
    // makes it 450; if the customer dialog is then cancelled, the bill goes back to 500, and the
    // next try starts from the same amount.
    model.restoreBill(before);
}

// The three footer buttons share one hold, so a tap on one also blocks the other two until the try
// ends.
QCoro::Task<void> PaymentController::mainButton() { co_await oneTry(&PaymentController::mainStep); }

QCoro::Task<void> PaymentController::payNowButton() { co_await oneTry(&PaymentController::payNowStep); }

QCoro::Task<void> PaymentController::btnPartialClick() { co_await oneTry(&PaymentController::partialStep); }

QCoro::Task<void> PaymentController::mainStep()
{
    // The guard answers with the key of a message; an empty key means the sale may go on.
    const QString guard = model.mainButtonGuard(PlaceOrderGlobals::deliveryOrderMode);
    if (!guard.isEmpty()) {
        toast(guard);
        co_return;
    }
    // Delivery sales have their own questions first; deliveryClick() comes back to doneClick()
    // once they are answered.
    if (PlaceOrderGlobals::deliveryOrderMode)
        co_await deliveryClick();
    else
        co_await doneClick();
}

QCoro::Task<void> PaymentController::payNowStep()
{
    const QString guard = model.payNowGuard();
    if (!guard.isEmpty()) {
        toast(guard);
        co_return;
    }
    // Takes the delivery road whatever the order mode is, so the delivery choices are checked here
    // as well.
    co_await deliveryClick();
}

QCoro::Task<bool> PaymentController::deliveryChoicesMissing()
{
    // Stops at the first missing choice, so one tap shows one message. True means that the message
    // has been shown and the caller should end.
    const PaymentModel &m = model;
    if (m.deliveryWhen.isEmpty()) {
        toast(QStringLiteral("empty_delivery_type"));
        co_return true;
    }
    if (m.deliveryType.isEmpty()) {
        toast(QStringLiteral("empty_order_type"));
        co_return true;
    }
    // Option 1 is the advance order, the same index buildInput() tests, and it needs a time. On a
    // shorter list value(1) is empty and cannot match, because deliveryWhen is known to be filled
    // here.
    if (m.deliveryWhen == m.deliveryWhenOptions.value(1) && m.advanceTimeText.isEmpty()) {
        toast(QStringLiteral("empty_pickup_delivery_time"));
        co_return true;
    }
    co_return false;
}

QCoro::Task<void> PaymentController::deliveryClick()
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    if (co_await deliveryChoicesMissing()) co_return;
    // The stored order already has a part paid, so the cashier must choose between settling the
    // whole bill and going on with a part.
    if (m.deliveryUpdate && m.deliveryOrder && m.deliveryOrder->partPaymentFlag == QStringLiteral("yes")) {
        // The parts are stored as JSON text. Only the first one is read, and an order without the
        // text counts as an empty list.
        const Json parts = rec::parse(m.deliveryOrder->partPaymentAmt.value_or(QStringLiteral("[]")));
        const QString first = parts.is_array() && !parts.empty() ? memberText(parts[0], "amount") : QString();
        const QString msg = m.currency + m.fmt(Money::parse(first)) + QLatin1Char(' ')
                            + t(QStringLiteral("alert_msg_remove_partial_amount"));
        // Lives in the coroutine's frame, which outlasts the dialog, so the handler may hold a
        // reference to it.
        bool yes = false;
        QPointer<QWidget> ctx = context;
        // The answers are named first: a capturing lambda in the awaited call is destroyed twice.
        auto onYes = [&yes, ctx] {
            yes = true;
            trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes")));
        };
        auto onNo = [ctx] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
        const QString title = t(QStringLiteral("alert_title_remove_partial"));
        const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, msg, onYes, onNo, context.data());
        if (!*alive) co_return;
        // Three ways out: yes settles the whole bill, another answer asks for a new part, and
        // closing without an answer ends the tap with nothing changed.
        if (yes || (r && r->toString() == QLatin1String("yes")))
            co_await doneClick();
        else if (r)
            co_await partialStep();
        co_return;
    }
    if (m.isMirvo()) {
        // The packaging charge is read from the outlet at this moment. If that fails, the sale
        // stops rather than going on with the charge it had.
        const std::optional<Restaurant> outlet = co_await authenticationAPI::getOutletDetail(context.data());
        if (!outlet || !*alive) co_return;
        if (m.deliveryOrder) {
            const QString kind = outlet->packChargeType.value_or(QString());
            const double charge = Money::parse(outlet->packagingCharge);
            // A charge per order is copied as it is, and one per item is multiplied by the
            // quantities: 5 with lines of 2 and 1 gives 15. Any other kind leaves the order's
            // charge alone.
            if (kind == QLatin1String("perorder")) {
                m.deliveryOrder->packagingCharge = outlet->packagingCharge;
            } else if (kind == QLatin1String("peritem")) {
                double qty = 0;
                for (const DishOrderPojo &l : m.cartLines()) qty += Money::parse(l.qty);
                m.deliveryOrder->packagingCharge = m.fmt(charge * qty);
            }
        }
    }
    co_await doneClick();
}

QCoro::Task<void> PaymentController::doneClick()
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    bool salesmanFailed = false;
    // A quick takeaway keeps the salesman it has. Otherwise the choice is cleared and asked again
    // on each try, so one from a stopped try is not carried over.
    if (!(m.quickMode && m.action == QLatin1String("takeaway"))) {
        m.salesman.reset();
        if (m.settings.salesmanSelection) {
            const SalesmanDialog::Answer r = co_await SalesmanDialog::open(context.data());
            if (!*alive) co_return;
            // The dialog has three answers: a waiter is kept, a skip goes on without one, and
            // neither of the two marks the try as failed. The failure takes effect only after the
            // GST step below.
            if (r.waiter)
                m.salesman = r.waiter;
            else if (!r.skipped)
                salesmanFailed = true;
        }
    }
    // Details left from an earlier try would make this sale count as one to a business buyer,
    // because buildjson() reads that from their mere presence.
    m.gstDetail.reset();
    if (m.action == QLatin1String("takeaway") && (m.igstChosen || m.b2bChosen)) {
        const std::optional<Json> gst = co_await SearchGSTDialog::open(context.data());
        if (!*alive) co_return;
        if (!gst) co_return;
        m.gstDetail = gst;
        const QString place = memberText(*gst, "place_of_supply");
        CountryPojo st;
        // Stays empty when no stored state has the name. The search ignores case, so "KERALA"
        // finds "Kerala"; a place that is not found still goes on with its name but without an id.
        st.id = QString();
        for (const CountryPojo &s : DBState::getState())
            if (s.name && s.name->compare(place, Qt::CaseInsensitive) == 0) {
                st.id = s.id;
                break;
            }
        st.name = place;
        m.supplyState = st;
    }
    if (salesmanFailed) co_return;
    // The PIN guards the part of the discount that the applied offers do not
    // give by themselves.
    const QString status = KeyConst::retriveString(QStringLiteral("pin_manual_discount_status"));
    // Asked only when the switch is on and part of the discount was given by hand; a discount that
    // the offers explain in full needs no PIN.
    if (status == QLatin1String("enable") && m.manualDiscountBeyondOffers()) {
        auto opener = paymentdialogs::openers().discountPin;
        // With no PIN dialog installed the sale stops, since going on would give the discount
        // unguarded.
        if (!opener) {
            paymentdialogs::notAvailable(context.data());
            co_return;
        }
        const bool ok = co_await opener(context.data(), QStringLiteral("pin_manual_discount"));
        if (!*alive) co_return;
        if (!ok) co_return;
    }
    co_await checkUPI();
}

QCoro::Task<void> PaymentController::checkUPI()
{
    // The UPI QR asks for the money: it comes after the loyalty steps, which
    // may still lower the bill, in checkPayment.
    co_await paymentDone();
}

QCoro::Task<PaymentController::UpiAnswer> PaymentController::askUpiQr(QString selModeId)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    const QString upiId = KeyConst::retriveString(QStringLiteral("upi_id"));
    const QString upiPm = KeyConst::retriveString(QStringLiteral("upi_pm"));
    // Only the mode that the outlet tied to its UPI id takes the QR. If either setting is empty,
    // no mode does.
    if (upiId.isEmpty() || upiPm.isEmpty() || upiPm != selModeId) co_return UpiAnswer::NotUpi;
    if (m.settings.secondDisplay) {
        // The display gets its message before the cashier's dialog opens, because open() comes
        // back only after the cashier has answered.
        Json members = Json::object();
        members["upiId"] = ss(upiId);
        members["upiPM"] = ss(upiPm);
        members["grand_total"] = ss(payableText());
        members["payment"] = modeMap(*m.selMode);
        co_await sendToDisplays(QStringLiteral("payment_dialog"), members);
        if (!*alive) co_return UpiAnswer::Gone;
    }
    const std::optional<QString> r = co_await UPIQRDialog::open(context.data(), payableText());
    if (!*alive) co_return UpiAnswer::Gone;
    // Only "continue" lets the sale go on. A closed dialog gives no text, compares unequal and so
    // counts as Stop.
    co_return r == QStringLiteral("continue") ? UpiAnswer::Continue : UpiAnswer::Stop;
}

CustomerPojo PaymentController::customerFromLoyaltyMaps() const
{
    // The first record found wins, in the order Qova, Reelo, advanced loyalty. With none of them
    // the customer stays empty.
    const PaymentModel &m = model;
    CustomerPojo c;
    if (m.qovaCust) {
        // Only the phone is taken from this record, so nameAndPhone() is false for such a
        // customer.
        c.name = QString();
        c.phoneNo = memberText(*m.qovaCust, "phone");
    } else if (m.reeloCust) {
        c.name = memberText(*m.reeloCust, "name");
        c.phoneNo = memberText(*m.reeloCust, "phone");
    } else if (m.advLoyaltyCust && m.advLoyaltyCust->contains("customer")) {
        // The key is tested first because reading a missing key from a constant JSON object is
        // undefined.
        c = customerOf((*m.advLoyaltyCust)["customer"]);
    }
    return c;
}

QCoro::Task<void> PaymentController::paymentDone()
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    // A redemption belongs to one try; one left over would be written into a sale that now goes
    // another way.
    m.bingageDiscount.reset();
    m.bingageBill.reset();
    const QString id = modeId(m.selMode);
    // The customer is already on the stored delivery order, so neither a loyalty nor a customer
    // dialog is opened.
    if (m.isMirvo()) {
        CustomerPojo c;
        QString comment;
        if (m.deliveryOrder) {
            const SendOrderPojo &o = *m.deliveryOrder;
            c.name = o.custName;
            c.phoneNo = o.custPhone;
            c.email = o.custEmail;
            c.address = o.custAddress;
            c.taxId = o.custTaxId;
            c.birthDate = o.custBirthDate;
            comment = o.orderComment.value_or(QString());
        }
        co_await checkPayment(c, comment);
        co_return;
    }
    auto &op = paymentdialogs::openers();
    if (m.selMode && m.selMode->fcWalletType == QStringLiteral("yes")) {
        if (!op.foodCourtWallet) {
            paymentdialogs::notAvailable(context.data());
            co_return;
        }
        const std::optional<paymentdialogs::WalletAnswer> r = co_await op.foodCourtWallet(context.data(), payableText());
        if (!r || !*alive) co_return;
        // The wallet's holder becomes the customer. The balance is not passed on, unlike on the
        // wallet roads in walletStep().
        co_await checkPayment(r->cust, QString());
        co_return;
    }
    if (id == QLatin1String("-6")) {
        // The answer is not needed here: the controls are still on screen, so after a cancelled
        // wallet the cashier can simply choose again.
        co_await walletStep();
        co_return;
    }
    if (id == QLatin1String("0")) {
        CustomerStep step;
        // The customer is asked first and the split after, because the split dialog is opened for
        // that customer.
        step.openSplit = true;
        co_await openCustomerDialog(step);
        co_return;
    }
    // Free and pay-later sales skip loyalty altogether and go to the customer dialog.
    const bool focOrRnpl = paymodes::focOrRnpl(m.selMode);
    if (!m.qovaCust && !m.reeloCust && !m.advLoyaltyCust) {
        // With no partner member yet, Bingage comes before the outlet's own points, and a points
        // rate of 0 switches those off. If neither applies, the customer is asked only when the
        // sale needs one.
        if (bingageActive() && !focOrRnpl) {
            co_await openBingageLoyalty(false);
        } else if (m.settings.amountPoint != 0 && !focOrRnpl) {
            co_await openLoyaltyDialog(false);
        } else if (focOrRnpl || PlaceOrderGlobals::deliveryOrderMode || m.settings.customerRequired || m.isPackExist) {
            co_await openCustomerDialog();
        } else {
            // The holder of a card that was read comes before the customer attached to the sale.
            const CustomerPojo c = m.cardMembership ? *m.cardMembership : walkInCustomer();
            co_await checkPayment(c, QString());
        }
        co_return;
    }
    // The chosen type is the option's translated text, not the key.
    if (m.action == QLatin1String("delivery") && m.deliveryType == m.deliveryTypeOptions.value(1)) {
        // Option 0 is pickup, as in buildInput(). Option 1 goes through the customer dialog even
        // though a partner already named the member.
        co_await openCustomerDialog();
        co_return;
    }
    // No points are passed along: redemptionOf() works out a partner's redemption from the records
    // in the model.
    co_await checkPayment(customerFromLoyaltyMaps(), QString());
}

QCoro::Task<bool> PaymentController::walletStep()
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    auto &op = paymentdialogs::openers();
    const bool canteen = m.settings.canteen;
    auto opener = canteen ? op.canteenWallet : op.custWallet;
    if (!opener) {
        paymentdialogs::notAvailable(context.data());
        co_return false;
    }
    const std::optional<paymentdialogs::WalletAnswer> r = co_await opener(context.data(), payableText());
    // The controller is gone, so no member may be read. The caller looks at its own flag before it
    // uses this answer.
    if (!*alive) co_return true;
    if (!r) co_return false;
    // A canteen wallet already names its customer, so the payment is checked at once. The other
    // wallet passes through the customer dialog, which takes the balance and holder along.
    if (canteen) {
        PayArgs extra;
        extra.walletBal = r->bal;
        extra.walletOwner = r->cust;
        co_await checkPayment(r->cust, QString(), extra);
    } else {
        CustomerStep step;
        step.cust = r->cust;
        step.walletBal = r->bal;
        co_await openCustomerDialog(step);
    }
    // True says that a wallet was named, not that the sale was stored; checkPayment() may still
    // have refused it.
    co_return true;
}

bool PaymentController::customerStillNeeded(const CustomerPojo &c) const
{
    // Free and pay-later sales always take the customer dialog for the note.
    if (paymodes::focOrRnpl(model.selMode)) return true;
    const bool needed = PlaceOrderGlobals::deliveryOrderMode || model.settings.customerRequired || model.isPackExist;
    // A delivery, the outlet's rule or a package in the cart calls for a customer, and a record
    // without both name and phone does not meet that.
    return needed && !nameAndPhone(c);
}

QCoro::Task<void> PaymentController::settleAfterLoyalty(CustomerPojo c, PayArgs extra)
{
    // The owner of the points is noted before the dialog can return somebody else, so
    // checkPayment() can compare the two.
    if (extra.pointJSON && !extra.pointsMember) extra.pointsMember = c;
    if (customerStillNeeded(c)) {
        CustomerStep step;
        // The points redeemed go on with the member, whose details the dialog completes.
        if (nameAndPhone(c) || extra.pointJSON) step.cust = c;
        step.pointJSON = extra.pointJSON;
        // Carried separately from the customer, who may be changed in the dialog; the owner of the
        // points may not.
        step.pointsMember = extra.pointsMember;
        co_await openCustomerDialog(step);
        co_return;
    }
    co_await checkPayment(std::move(c), QString(), std::move(extra));
}

QCoro::Task<void> PaymentController::openLoyaltyDialog(bool forPartial)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    // The balance belongs to one try; without this, a skipped dialog would send the last member's
    // balance with the sale.
    m.balLoyalty.clear();
    if (!m.deliveryUpdate) PlaceOrderGlobals::updatingOrder.reset();
    if (KeyConst::retriveVal(QStringLiteral("loyalty_offer"))) {
        // The member was asked at checkout; a part payment still takes its part.
        std::optional<CustomerPojo> member = m.loyaltyCust;
        std::optional<Json> point;
        // A redemption is recorded only for a known member with a points-wise discount chosen.
        // Otherwise the sale goes on as a plain one for that member.
        if (member && m.selDiscount && m.selDiscount->type == QStringLiteral("loyalty_points_wise")) {
            Json p = Json::object();
            const double redeem = Money::parse(m.selDiscount->minimumLoyaltyBalance);
            p["redeem_points"] = redeem;
            p["redeem_amount"] = ss(m.fmt(0));
            p["points_per_one_currency"] = ss(KeyConst::retriveString(QStringLiteral("amount_point")));
            const double bal = Money::parse(member->points) - redeem + m.grandTotal;
            m.balLoyalty = QString::number(qint64(std::llround(bal)));
            point = p;
        }
        if (forPartial) {
            PartialStep ps;
            if (member) {
                // Without a member no amount is set, and partialClick() falls back to the current
                // bill.
                ps.c = member;
                ps.payAmt = payableText();
            }
            ps.pointJSON = point;
            co_await partialClick(ps);
        } else {
            PayArgs extra;
            extra.pointJSON = point;
            co_await settleAfterLoyalty(member.value_or(CustomerPojo{}), extra);
        }
        co_return;
    }
    auto opener = paymentdialogs::openers().custLoyalty;
    if (!opener) {
        paymentdialogs::notAvailable(context.data());
        co_return;
    }
    paymentdialogs::LoyaltyArgs la;
    la.isPackExist = m.isPackExist;
    la.cardMembership = m.cardMembership;
    la.forPartial = forPartial;
    la.deliveryType = m.action == QLatin1String("delivery") ? m.deliveryType : QString();
    la.payable = payableText();
    const std::optional<paymentdialogs::LoyaltyAnswer> r = co_await opener(context.data(), la);
    // A cancelled dialog ends the try, which is not the same as the skip answer below: that one
    // goes on without a member.
    if (!r || !*alive) co_return;
    using K = paymentdialogs::LoyaltyAnswer::Kind;
    if (r->kind == K::skip) {
        if (forPartial)
            co_await partialClick(PartialStep{});
        else
            co_await settleAfterLoyalty(CustomerPojo{});
    } else if (r->kind == K::customer) {
        if (forPartial) {
            PartialStep ps;
            ps.c = r->cust;
            ps.payAmt = payableText();
            co_await partialClick(ps);
        } else {
            co_await settleAfterLoyalty(r->cust);
        }
    } else {
        const Json &map = r->map;
        // Left empty when the answer has no balance, and buildInput() then leaves it out of the
        // order.
        if (map.contains("balLoyalty")) m.balLoyalty = memberText(map, "balLoyalty");
        const CustomerPojo cust = customerOf(map.value("cust", Json::object()));
        std::optional<Json> point;
        if (map.contains("json")) point = map["json"];
        // What is left to pay after the redemption, not the amount redeemed.
        const QString payamt = memberText(map, "payamt");
        if (forPartial) {
            PartialStep ps;
            ps.c = cust;
            ps.payAmt = payamt;
            ps.pointJSON = point;
            co_await partialClick(ps);
        } else {
            // The bill is lowered before the next step, so the UPI QR and the terminal ask for
            // what is left. A part payment does this in partialClick(), once the part has been
            // accepted.
            m.redeemedTo(Money::parse(payamt));
            PayArgs extra;
            extra.pointJSON = point;
            co_await settleAfterLoyalty(cust, extra);
        }
    }
}

QCoro::Task<void> PaymentController::openBingageLoyalty(bool forPartial)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    // The earlier discount row must go; it is set again below only if this try redeems.
    m.bingageDiscount.reset();
    m.bingageBill.reset();
    auto opener = paymentdialogs::openers().bingage;
    if (!opener) {
        paymentdialogs::notAvailable(context.data());
        co_return;
    }
    // The bill before any redemption. It marks which bill a kept redemption belongs to and is the
    // amount from which a part payment is worked out.
    const double payableBefore = m.grandTotal;
    // Bingage gave a redemption on an earlier try of this bill that then
    // stopped: the points are spent, so that redemption counts again.
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    std::optional<Json> r;
    // Compared in whole money units, since two equal amounts can differ in the last bits of a
    // double. A bill that has changed does not match and is asked afresh.
    if (sale->bingageRedemption && m.money.units(sale->bingagePayable) == m.money.units(payableBefore)) {
        r = sale->bingageRedemption;
    } else {
        // Bingage records what its dialog redeemed: more than the bill's
        // discount may take would spend points the bill never gave. The room
        // is what the rest of the discount can still take off the bill.
        const double room = m.billDrop(m.dis_amt, std::max(m.dis_amt, m.discountBase()));
        // A copy, because the amounts are still compared after the wait, when the model may be
        // gone.
        const Money money = m.money;
        // Bingage is told the amount its code was verified for, so the bill
        // must drop by just that; a drop no discount gives is refused with the
        // nearest one that it does.
        r = co_await opener(context.data(), m.cardMembership, payableText());
        const bool redeems = r && r->is_object() && memberText(*r, "action") == QLatin1String("redeem");
        // A negative or unread redemption counts as 0, so it can never raise the bill.
        const double typed = redeems ? std::max(0.0, Money::parse(memberText(*r, "payAmt"))) : 0;
        // With room for 80, a redemption of 100 is beyond it and is refused; one of 80 goes on to
        // the test for an exact drop.
        const bool beyond = redeems && money.units(typed) > money.units(room);
        // The dialog may outlive the model: the drop is worked out only while it stands.
        const std::optional<double> nearest = redeems && !beyond && *alive
                                                  ? std::optional<double>(m.redemptionDiscount(m.dis_amt, typed).drop)
                                                  : std::nullopt;
        // If 10.50 was redeemed but the nearest drop the rounded bill can make is 10, the two
        // differ in units, and the message below names the 10.
        const bool inexact = nearest && money.units(*nearest) != money.units(typed);
        // Kept before the flag is read: the points are spent even if the dialog has gone
        // meanwhile, and the sale's identity outlives the controller.
        if (redeems && !beyond && !inexact) {
            sale->bingageRedemption = r;
            sale->bingagePayable = payableBefore;
        }
        if (!*alive) co_return;
        if (beyond) {
            ApiResponse().showMsg(context.data(), t(QStringLiteral("bingage_redeem_at_most")) + QLatin1Char(' ') + m.fmt(room));
            co_return;
        }
        if (inexact) {
            ApiResponse().showMsg(context.data(), t(QStringLiteral("bingage_redeem_nearest")) + QLatin1Char(' ') + m.fmt(*nearest));
            co_return;
        }
    }
    if (!r) co_return;
    // Skipping is a plain text, a redemption an object. A skip goes on without a member, and a
    // delivery then uses the sale's customer or asks for one.
    if (r->is_string() && qs(r->get<std::string>()) == QLatin1String("skip")) {
        if (forPartial) {
            co_await partialClick(PartialStep{});
        } else if (m.action == QLatin1String("delivery") && PlaceOrderGlobals::saleCustomer) {
            co_await settleAfterLoyalty(*PlaceOrderGlobals::saleCustomer);
        } else if (m.action == QLatin1String("delivery")) {
            co_await openCustomerDialog();
        } else {
            co_await settleAfterLoyalty(CustomerPojo{});
        }
        co_return;
    }
    // Any other answer ends the try without a message.
    if (!r->is_object() || memberText(*r, "action") != QLatin1String("redeem")) co_return;
    // Bingage only ever takes from the bill: a redemption below 0 counts as none.
    const double redeemed = std::max(0.0, Money::parse(memberText(*r, "payAmt")));
    if (r->contains("bill") && (*r)["bill"].is_object()) m.bingageBill = (*r)["bill"];
    // The bill discount that takes the redemption off the bill to the unit.
    const PaymentModel::RedemptionDiscount rd = m.redemptionDiscount(m.dis_amt, redeemed);
    const std::vector<DiscountPojo> rows = DBDiscount::getBingage();
    if (!rows.empty()) {
        m.bingageDiscount = rows.front();
        // Only Bingage's own share is written here. With 20 already given and a combined discount
        // of 50, the share is 30. It is worked out before the field below takes the combined
        // value.
        m.bingageDiscount->discountAmt = m.fmt(rd.discount - m.dis_amt);
    }
    // The field takes the combined discount; the redemption alone would wipe out what was given
    // before.
    m.setText(PaymentModel::Field::disAmt, rec::numberText(rd.discount));
    CustomerPojo c;
    c.name = memberText(*r, "custName");
    c.phoneNo = memberText(*r, "custPhone");
    // From a bill of 500 with 50 redeemed, the part is asked against 450. When the redemption
    // covers the bill nothing is left to divide, and the sale is settled whole.
    if (forPartial && payableBefore - redeemed > 0) {
        PartialStep ps;
        ps.c = c;
        ps.payAmt = m.fmt(payableBefore - redeemed);
        co_await partialClick(ps);
    } else {
        co_await settleAfterLoyalty(c);
    }
}

QCoro::Task<void> PaymentController::openCustomerDialog(CustomerStep step)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    // A quick sale has no controls to return to, so the end of this method has to give the cart
    // back when an answer is missing.
    const bool quick = m.quickSettlement();
    if (!m.deliveryUpdate) PlaceOrderGlobals::updatingOrder.reset();
    auto opener = paymentdialogs::openers().customer;
    std::optional<paymentdialogs::CustomerAnswer> r;
    if (!opener) {
        // Leaves the answer empty, so this runs on to the same end as a cancelled dialog.
        paymentdialogs::notAvailable(context.data());
    } else {
        paymentdialogs::CustomerArgs ca;
        ca.partPayment = m.partArray && !m.partArray->empty();
        ca.isPackExist = m.isPackExist;
        ca.deliveryType = m.action == QLatin1String("delivery") ? m.deliveryType : QString();
        ca.modeName = m.selMode ? m.selMode->type.value_or(QString()) : QString();
        // The customer of the step, such as a wallet's holder, comes before the card's holder as
        // the starting record.
        ca.customer = step.cust ? step.cust : m.cardMembership;
        ca.gstDetail = m.gstDetail;
        r = co_await opener(context.data(), ca);
        if (!*alive) co_return;
    }
    if (r) {
        CustomerPojo cust = r->cust;
        // The wallet's card goes with its holder only; anyone else is refused
        // when the payment is checked.
        if (step.cust && salecustomer::samePerson(cust, *step.cust)) cust.cardData = step.cust->cardData;
        if (!step.openSplit) {
            if (r->applyLoyalty) m.earnPoints = QStringLiteral("yes");
            PayArgs extra;
            extra.walletBal = step.walletBal;
            // The owner is the person the wallet dialog named, not the one typed here, so
            // checkPayment() can notice a different customer.
            if (step.walletBal) extra.walletOwner = step.cust;
            extra.pointJSON = step.pointJSON;
            extra.pointsMember = step.pointsMember;
            co_await checkPayment(cust, r->comment, extra);
            co_return;
        }
        const std::optional<std::vector<SplitPojo>> parts =
            co_await SplitDialog::openSplitDialog(context.data(), cust, payableText());
        // Past this point a cancelled split falls through to the end of the method, like a
        // cancelled customer dialog.
        if (!*alive) co_return;
        if (parts) {
            // Set only after the split is confirmed, so a cancelled one does not leave points to
            // be earned.
            if (r->applyLoyalty) m.earnPoints = QStringLiteral("yes");
            PayArgs extra;
            extra.splitArray = parts;
            extra.pointJSON = step.pointJSON;
            extra.pointsMember = step.pointsMember;
            co_await checkPayment(cust, r->comment, extra);
            co_return;
        }
    }
    // An ordinary sale simply stays open for another tap.
    if (quick && close) close(std::nullopt);
}

QCoro::Task<void> PaymentController::checkPayment(CustomerPojo customer, QString comment, PayArgs extra)
{
    // What the sale uses that is someone's own goes only to that customer.
    salecustomer::Owners owners;
    // Card, wallet, packages and points are gathered first and judged together against the one
    // customer of the sale. The refusals in this method come before the QR and the terminal, so no
    // money is asked for a sale they would stop.
    owners.card = model.cardMembership;
    owners.wallet = extra.walletOwner;
    // Packages have an owner only when the cart really uses them; otherwise the sale's customer
    // sets no condition.
    if (salecustomer::cartHoldsPackageLines()) owners.packages = PlaceOrderGlobals::saleCustomer;
    if (const std::optional<Redemption> r = redemptionOf(extra)) owners.loyalty = r->member;
    const QString refusal = salecustomer::ownerRefusal(customer, owners);
    if (!refusal.isEmpty()) {
        ApiResponse().showMsg(context.data(), refusal);
        co_return;
    }
    // A terminal payment approved on an earlier try is the customer's: the
    // bill settles with it, in its mode and amount, or not at all. A split
    // takes no terminal part, so it cannot carry one.
    {
        settlement::Try t = terminalTry();
        // The try is given an empty mode, so a kept terminal payment cannot be matched to a split.
        if (extra.splitArray) t.mode = PaymentMode{};
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        QString kept = settlement::keptRefusal(t, settlement::forSale(sale));
        // An estimate neither uses up a kept payment nor drops an unsettled try.
        if (kept.isEmpty() && SaleRequest::providerEstimateMode()) kept = SaleRouter::heldRefusal(sale, context.data());
        // A try left unanswered on a road is settled paid as it was: one in
        // another mode or amount goes nowhere, not even to the terminal.
        if (kept.isEmpty() && !SaleRequest::providerEstimateMode()) {
            const PaymentModel *m = &model;
            // Built from the same values that buildjson() will use, only without a transaction, so
            // the comparison is with the order that would really be sent.
            kept = SaleRouter::unsettledRefusal(*sale, buildInput(customer, comment, extra, std::nullopt),
                                                [m](double v) { return m->fmt(v); });
        }
        if (!kept.isEmpty()) {
            ApiResponse().showMsg(context.data(), kept);
            co_return;
        }
    }
    // A split part in a mode that cannot settle a part (its own steps, or a
    // terminal transaction) would be stored as paid with nothing taken.
    if (extra.splitArray) {
        for (const SplitPojo &part : *extra.splitArray) {
            // A copy, so that filling in the id for the test does not change the part that will be
            // stored.
            PaymentMode pm = part.paymentModeText.value_or(PaymentMode{});
            // Some parts carry their mode only as an id; without it the rule could not judge them.
            if (!pm.id) pm.id = part.paymentMode;
            if (paymodes::splitPartAllowed(pm)) continue;
            toast(QStringLiteral("invalid_split"));
            co_return;
        }
    }
    // The QR asks for the bill as every loyalty step left it. A part payment
    // takes no QR.
    if (!model.partArray || model.partArray->empty()) {
        const std::shared_ptr<bool> alive = m_alive;
        const UpiAnswer upi = co_await askUpiQr(modeId(model.selMode));
        if (upi == UpiAnswer::Gone || !*alive) co_return;
        if (upi == UpiAnswer::Stop) {
            // In an ordinary sale the dialog stays open, so the cashier can pick another mode.
            if (model.quickSettlement() && close) close(std::nullopt);
            co_return;
        }
    }
    // A terminal mode must bring back a transaction before the order is built. Other modes go
    // straight on without one.
    if (settlement::terminalOf(model.selMode)) {
        co_await allowOnlinePayment(std::move(customer), std::move(comment), std::move(extra));
        co_return;
    }
    co_await buildjson(std::move(customer), std::move(comment), std::move(extra), std::nullopt);
}

QCoro::Task<void> PaymentController::allowOnlinePayment(CustomerPojo customer, QString comment, PayArgs extra)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The customer paid on an earlier try that then stopped: the same amount
    // in the same way settles with that payment instead of a second charge.
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    // Asked before the terminal is used, so the customer is not charged when the delivery order
    // can no longer be updated from here.
    if (model.deliveryUpdate && !co_await SaleRouter::deliveryUpdateStillAsSeen(context.data())) co_return;
    if (!*alive) co_return;
    const settlement::Step step =
        co_await settlement::terminalStep(terminalTry(), settlement::forSale(sale));
    if (!*alive) co_return;
    // All three are needed: permission to go on, a transaction, and some text in it.
    if (!step.go || !step.txn || step.txn->isEmpty()) co_return; // the dialog stays open, nothing stored
    co_await buildjson(std::move(customer), std::move(comment), std::move(extra), step.txn);
}

settlement::Try PaymentController::terminalTry() const
{
    // checkPayment() and allowOnlinePayment() both build their try here. A kept payment is
    // therefore compared by the same mode and the same formatted amount that the terminal would be
    // asked for.
    settlement::Try t;
    t.mode = model.selMode.value_or(PaymentMode{});
    t.orderNo = model.orderNo;
    t.token = model.args->token;
    t.amount = model.fmt(model.payableForGateway());
    t.context = context;
    return t;
}

std::optional<Redemption> PaymentController::redemptionOf(const PayArgs &extra) const
{
    // The outlet's own points come before a partner's. A missing member gives an empty owner
    // record, not a missing redemption.
    if (extra.pointJSON) return redemption::ofOwnPoints(extra.pointsMember.value_or(CustomerPojo{}), *extra.pointJSON);
    redemption::PartnerMaps maps;
    // The maps hold addresses of the model's fields and serve only this call; they must not be
    // stored.
    maps.qova = &model.qovaCust;
    maps.reelo = &model.reeloCust;
    maps.advLoyalty = &model.advLoyaltyCust;
    const PaymentModel *m = &model;
    // A partner's redemption is valued by what the discount takes off the final bill, measured
    // from no discount at all, and not by the discount figure itself.
    return redemption::ofPartner(maps, model.billDrop(0, model.dis_amt), [m](double v) { return m->fmt(v); });
}

OrderBuildInput PaymentController::buildInput(const CustomerPojo &customer, const QString &comment,
                                              const PayArgs &extra, const OptText &transactionObj) const
{
    // Copies the sale's state in one go without waiting, so the values in one order belong
    // together. checkPayment() uses the copy to compare, buildjson() to store.
    const PaymentModel &m = model;
    const PaymentSettings &s = m.settings;
    const PaymentArgs &a = *m.args;
    OrderBuildInput in;
    in.customer = customer;
    in.comment = comment;
    in.pointJSON = extra.pointJSON;
    in.splitArray = extra.splitArray;
    in.walletBal = extra.walletBal;
    in.transactionObj = transactionObj;
    in.token = a.token;
    in.displayToken = a.displayToken;
    in.quickComment = a.quickComment.value_or(QString());
    // Left unset when the dialog was opened without a tip.
    if (a.tip) in.tip = m.tip;
    in.orderNo = m.orderNo;
    in.action = m.action;
    in.orderType = m.orderType;
    // Before the translations are loaded, the key itself stands in for the English name.
    AppLocalizations *loc = AppLocalizations::isInitialized() ? &AppLocalizations::of(context.data()) : nullptr;
    // Each type is paired with its shown and its English name, because the chosen type is held as
    // translated text.
    for (const char *k : {"txt_take_away", "dinein", "delivery"}) {
        const QString key = QString::fromLatin1(k);
        in.orderTypeNames.emplace_back(m.tr(key), loc ? loc->translateEn(key) : key);
    }
    in.isTakeAwayType = m.orderType == m.tr(QStringLiteral("txt_take_away"));
    in.grandTotal = m.grandTotal;
    in.subTotal = m.subTotal;
    in.disAmt = m.dis_amt;
    in.discountPercent = m.discountPercent;
    in.discountTotal = m.discountTotal;
    in.serviceChargeAmt = m.serviceChargeAmt;
    in.ptCharge = m.ptCharge;
    in.roundiff = m.roundiff;
    in.changeAmt = m.changeAmt;
    in.cashText = m.text(PaymentModel::Field::cash);
    in.packagingText = m.text(PaymentModel::Field::packaging);
    in.deliveryChargeText = m.text(PaymentModel::Field::deliveryCharge);
    in.selMode = m.selMode;
    auto choice = [](const DiscountPojo &d) {
        return OfferChoice{d.id.value_or(QString()), d.name.value_or(QString()), d.discountType.value_or(QString())};
    };
    if (m.selDiscount) in.selDiscount = choice(*m.selDiscount);
    if (m.bingageDiscount) in.bingageDiscount = choice(*m.bingageDiscount);
    in.offerId = m.offerId;
    in.offerName = m.offerName;
    in.setItemOffer = m.setItemOffer;
    // An empty status is not passed on, so the builder keeps its own default.
    if (!m.payStatus.isEmpty()) in.payStatus = m.payStatus;
    if (m.partArray) in.partArray = *m.partArray;
    in.taxList = m.taxList;
    in.taxRows = m.taxRows;
    auto pairOf = [](const std::optional<CountryPojo> &c) -> std::optional<std::pair<QString, QString>> {
        if (!c) return std::nullopt;
        return std::make_pair(c->id.value_or(QString()), c->name.value_or(QString()));
    };
    in.outletState = pairOf(m.outletState);
    in.supplyState = pairOf(m.supplyState);
    in.igstChosen = m.igstChosen;
    in.b2bChosen = m.b2bChosen;
    if (m.cardMembership) in.cardMembershipCardNo = m.cardMembership->cardno.value_or(QString());
    in.advLoyaltyCust = m.advLoyaltyCust;
    in.reeloCust = m.reeloCust;
    // Worked out by the same method as in checkPayment(), so the redemption stored is the one
    // whose owner was checked.
    in.redemption = redemptionOf(extra);
    in.earnPoints = m.earnPoints;
    if (m.salesman)
        in.salesman = std::make_pair(m.salesman->wid ? QString::number(*m.salesman->wid) : QString(),
                                     m.salesman->fullname.value_or(QString()));
    in.salesmanSelection = s.salesmanSelection;
    in.deliveryUpdate = m.deliveryUpdate;
    in.deliveryOrder = m.deliveryOrder;
    // The test for an empty list matters: value(0) of an empty list is an empty text and would
    // equal a type that was never chosen.
    in.deliveryPickup = !m.deliveryTypeOptions.isEmpty() && m.deliveryType == m.deliveryTypeOptions.value(0);
    // Index 1 is the advance order; the size test keeps an unset choice from matching a missing
    // option.
    in.advanceChosen = m.deliveryWhenOptions.size() > 1 && m.deliveryWhen == m.deliveryWhenOptions.value(1);
    in.advanceTime = m.advanceTime;
    in.orderTime = m.orderTime;
    in.barcodePay = m.barcodePay;
    if (!m.balLoyalty.isEmpty()) in.balLoyalty = m.balLoyalty;
    in.userId = s.userId;
    in.userName = s.userName;
    in.restId = s.restId;
    in.restUniqueId = s.restUniqueId;
    in.outletType = s.outletType;
    in.allowDt = s.allowDt;
    in.isRoundFmt = s.isRoundFmt;
    in.printBarcode = s.printBarcode;
    in.packTakeaway = s.packTakeaway;
    in.discountWithoutTax = s.discountWithoutTax;
    in.salesmanSelectionOn = s.salesmanSelection;
    in.canteen = s.canteen;
    in.deliveryChargesOn = s.deliveryChargesOn;
    in.paymentWiseCharges = s.paymentWiseCharges;
    in.reportingTime = s.reportingTime;
    // This setting is a text, and only the exact word "true" switches it on.
    in.advanceOrder = s.advanceOrder == QLatin1String("true");
    in.deliveryOrderMode = PlaceOrderGlobals::deliveryOrderMode;
    if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) in.activePriceTag = link->activePriceTag;
    // The outlet's rule as stored now, not whatever a display last rounded with.
    const RoundHelper::RuleIds rounding = RoundHelper::ruleIds();
    in.roundingId = rounding.id;
    in.roundingInterval = rounding.interval;
    return in;
}

QCoro::Task<void> PaymentController::buildjson(CustomerPojo customer, QString comment, PayArgs extra,
                                               OptText transactionObj)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    SaleRequest req;
    req.context = context;
    req.build = buildInput(customer, comment, extra, transactionObj);
    req.money = m.money;
    // The two functions below work on the live model through this pointer, so they can be called
    // only while it exists.
    PaymentModel *mp = &m;
    // Lets the router price changed lines with this dialog's own calculator and charges. The lines
    // are taken by value, since the call is a coroutine.
    req.price = [mp](std::vector<DishOrderPojo> lines, double disAmt) -> QCoro::Task<BillResult> {
        co_return mp->calcLines(lines, disAmt);
    };
    req.amountFmt = [mp](double v) { return mp->fmt(v); };
    req.selDiscountOffer = m.selDiscount;
    // The dialog's free item, and what the sale on the billing screen keeps
    // across dialogs (its LAN id, the numbers it was sent under).
    m_once->sale = PlaceOrderGlobals::currentSale();
    // Shared between the tries of this dialog, so a retry finds what an earlier one already
    // settled.
    req.once = m_once;
    req.photoPath = m.photo;
    req.printExtraKotComment = m.settings.printExtraKotComment;
    req.quickMode = m.quickMode;
    req.quickOrderPrint = m.quickOrderPrint;
    req.isPackExist = m.isPackExist;
    req.b2bBuyer = m.gstDetail.has_value();
    req.qovaCust = m.qovaCust;
    req.bingageBill = m.bingageBill;
    req.autoPrint = m.settings.autoPrint;
    req.printMinAmount = m.settings.printMinAmount;
    req.estimateMode = SaleRequest::providerEstimateMode();
    // Made on first need and kept, so later tries print through the same object.
    if (!m_printer && context) m_printer = SalePrinter::makeDefault(context.data());
    req.printer = m_printer;
    const SaleResult res = co_await SaleRouter::buildjson(std::move(req));
    if (!*alive) co_return;
    // Kept whatever the outcome was, so the result of a stopped try can be read too.
    lastSale = res;
    // Only the number comes back: the totals stay as the cashier saw them, so
    // a retry after a stopped attempt charges the same bill.
    m.orderNo = res.orderNo;
    // Added closes with "added" and Dismissed without a value. Any other outcome leaves m_closed
    // false, on which oneTry() restores the bill and a quick sale gives the cart back.
    if (res.outcome == RouteOutcome::Added) {
        // Set before close() is called, as the callers up the chain read it to tell a finished
        // sale from a stopped one.
        m_closed = true;
        if (close) close(QStringLiteral("added"));
    } else if (res.outcome == RouteOutcome::Dismissed) {
        m_closed = true;
        if (close) close(std::nullopt);
    }
}

// --- part payment ----------------------------------------------------------------

QCoro::Task<void> PaymentController::partialStep()
{
    PaymentModel &m = model;
    // Free, pay later and the wallets cannot take a part, on any road here.
    if (m.selMode && paymodes::wholeBillOnly(*m.selMode)) {
        toast(QStringLiteral("part_mode_whole_bill"));
        co_return;
    }
    // A part from a stopped try would otherwise count as the part of this one.
    m.partArray.reset();
    m.bingageDiscount.reset();
    m.bingageBill.reset();
    // The part button does not pass through deliveryClick(), so the delivery choices are checked
    // here too.
    if (PlaceOrderGlobals::deliveryOrderMode && co_await deliveryChoicesMissing()) co_return;
    // The same order as in paymentDone(): Bingage, then the outlet's points, then none. A
    // partner's member skips all three, because the loyalty step is already done.
    if (!m.qovaCust && !m.reeloCust && !m.advLoyaltyCust) {
        if (bingageActive())
            co_await openBingageLoyalty(true);
        else if (m.settings.amountPoint != 0)
            co_await openLoyaltyDialog(true);
        else
            co_await partialClick(PartialStep{});
        co_return;
    }
    co_await partialClick(PartialStep{});
}

QCoro::Task<void> PaymentController::partialClick(PartialStep step)
{
    const std::shared_ptr<bool> alive = m_alive;
    PaymentModel &m = model;
    std::optional<QString> start;
    // An update of a part-paid delivery order starts from the part stored first; other sales start
    // with an empty field.
    if (m.deliveryUpdate && m.deliveryOrder && m.deliveryOrder->partPaymentFlag == QStringLiteral("yes")) {
        const Json parts = rec::parse(m.deliveryOrder->partPaymentAmt.value_or(QStringLiteral("[]")));
        if (parts.is_array() && !parts.empty()) start = memberText(parts[0], "amount");
    }
    // After a redemption this is what was left to pay, otherwise the current bill.
    const QString payAmt = step.payAmt.value_or(payableText());
    const std::optional<QString> entered = co_await PartialDialog::open(context.data(), payAmt, start);
    if (!*alive) co_return;
    if (!entered) co_return;
    // The part is judged against the amount shown in the dialog, not the bill in the model, which
    // a loyalty redemption has not lowered yet.
    const QString guardKey = m.partialGuard(*entered, Money::parse(payAmt));
    if (!guardKey.isEmpty()) {
        toast(guardKey);
        co_return;
    }
    // Read before setPartArray(), which may add the part's mode charge to the bill; the difference
    // is needed below.
    const double wholeBill = m.grandTotal;
    m.setPartArray(*entered, Clock::current().now());
    // Points the loyalty dialog redeemed lowered the bill to payAmt; the
    // sale is that, with the redemption, on every road below.
    PayArgs extra;
    // If the bill was 500, the redemption left 450 and the part brought the bill to 510, then
    // redeemedTo() receives 450 and a charge of 10. Passing the charge separately keeps it from
    // being lost when the bill is lowered.
    if (step.pointJSON) {
        // What the redemption left, rounded again, with the part's own mode charge.
        if (step.payAmt)
            m.redeemedTo(Money::parse(*step.payAmt),
                         m.money.fromUnits(m.money.units(m.grandTotal) - m.money.units(wholeBill)));
        extra.pointJSON = step.pointJSON;
        // The owner is noted here as well, because the customer dialog below may return another
        // person.
        extra.pointsMember = step.c;
    }
    // A delivery whose customer is already complete needs no further dialog.
    if (PlaceOrderGlobals::deliveryOrderMode && nameAndPhone(step.c)) {
        co_await checkPayment(*step.c, QString(), extra);
        co_return;
    }
    if (!m.qovaCust && !m.reeloCust && !m.advLoyaltyCust) {
        if (m.settings.amountPoint != 0 && step.c) {
            // The loyalty dialog found the customer and the amount left to pay.
            co_await checkPayment(*step.c, QString(), extra);
        } else if (!nameAndPhone(step.c)) {
            CustomerStep cs;
            cs.pointJSON = extra.pointJSON;
            cs.pointsMember = extra.pointsMember;
            // The member fills the dialog only when points were redeemed; otherwise an incomplete
            // record is dropped and the dialog starts from the card's holder, if there is one.
            if (extra.pointJSON) cs.cust = step.c;
            co_await openCustomerDialog(cs);
        } else {
            co_await checkPayment(*step.c, QString(), extra);
        }
        co_return;
    }
    // A partner's member settles without another dialog, and redemptionOf() finds the redemption
    // in the model's records.
    co_await checkPayment(customerFromLoyaltyMaps(), QString());
}
