// The checkout chain up to the payment dialog and what follows its close.

#include "screens/placeorder/place_order_state.h"

#include "database/db_queue.h"
#include "helper/app_const.h"
#include "database/key_const.h"
#include "rules/loyalty_offer_helper.h"
#include "helper/offer_helper.h"
#include "flows/billing_dialogs.h"
#include "services/upload_order_service.h"
#include "ui/common/trevko_alert.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isTakeaway(const QString &t) { return t == QLatin1String("takeaway"); }

// Gives text back only when the result holds exactly a QString. No conversion is tried, so a bool,
// a map or an empty result comes back as nullopt.
std::optional<QString> asText(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<QString>()) return r->toString();
    return std::nullopt;
}

std::optional<bool> asBool(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<bool>()) return r->toBool();
    return std::nullopt;
}

std::optional<CustomerPojo> asCustomer(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>()) return r->value<CustomerPojo>();
    return std::nullopt;
}

std::optional<Waiter> asWaiter(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<Waiter>()) return r->value<Waiter>();
    return std::nullopt;
}

// A map result: an ordered JSON object, or a QVariantMap.
std::optional<Json> asMap(const DialogResult &r)
{
    if (!r) return std::nullopt;
    if (r->metaType() == QMetaType::fromType<Json>()) {
        Json j = r->value<Json>();
        if (j.is_object()) return j;
        return std::nullopt;
    }
    // A QVariantMap becomes JSON by way of compact text. App types such as CustomerPojo do not
    // survive this as typed values, so a caller that expects one must look at the QVariantMap
    // first, as the wallet step in checkOutClick does.
    if (r->metaType() == QMetaType::fromType<QVariantMap>()) {
        const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(r->toMap())).toJson(QJsonDocument::Compact);
        return Json::parse(text.toStdString());
    }
    return std::nullopt;
}

// Seventeen significant digits let a double be read back as exactly the same value. Trailing zeros
// are dropped: 250.0 becomes 250, while 0.1 becomes 0.10000000000000001.
QString gtText(double v) { return QString::number(v, 'g', 17); }

} // namespace

bool PlaceOrderState::cartHasLines() const { return OfferHelper::cartHoldsLines(); }

// Starts a checkout without waiting for it: true means that checkOutClick was started, not that a
// sale was made. An empty cart gives false silently, whereas checkOutClick would show a toast.
bool PlaceOrderState::checkoutRule()
{
    if (!cartHasLines() && !extraLine) return false;
    checkOutClick(false);
    return true;
}

// Runs in two passes. Called with false it checks the cart and hands over to cal with
// checkoutClick set; called with true it goes through the confirm, wallet, salesman and card
// steps. Closing one of those dialogs without an answer ends the chain before any payment.
QCoro::Task<void> PlaceOrderState::checkOutClick(bool readyToCheckout)
{
    // The screen state can be destroyed while a dialog is open. This pointer turns null in that
    // case, so it is tested after an awaited step before members are used again.
    QPointer<PlaceOrderState> self(this);
    if (AppConst::exchangeActive) {
        // An exchange needs real cart lines; a coupon line in extraLine does not count here,
        // unlike in the normal checkout below.
        if (!cartHasLines()) {
            toast(QStringLiteral("Add at least one replacement item"));
            co_return;
        }
        // The exchange checkout comes with the exchange screen.
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("ExchangeCheckout"));
        (void)r;
        co_return;
    }
    if (!cartHasLines() && !extraLine) {
        toast(t(QStringLiteral("empty_order")));
        co_return;
    }
    if (!readyToCheckout) {
        CalArgs a;
        a.checkoutClick = true;
        co_await cal(a);
        co_return;
    }
    const bool quick = PlaceOrderProvider::current() && PlaceOrderProvider::current()->quickMode;
    const QString cardSetting = KeyConst::retriveString(QStringLiteral("cust_card_membership"));
    const bool printBarcode = KeyConst::retriveVal(QStringLiteral("print_barcode"));
    const QString allowBarcode = KeyConst::retriveString(QStringLiteral("allow_barcode"));
    const QString type = PlaceOrderFields::orderType;

    // The order of these branches matters: barcode printing wins over quick mode, and quick mode
    // over the plain card step. Each branch returns, so one checkout takes one road.
    if (isTakeaway(type) && printBarcode && allowBarcode == QLatin1String("true")) {
        QWidget *ctx = m_screen;
        // Named first: a capturing lambda in the awaited call is destroyed twice.
        auto onYes = [ctx] { trevkoNav::closeDialog(ctx, QString(QStringLiteral("yes"))); };
        auto onNo = [ctx] { trevkoNav::closeDialog(ctx, QString(QStringLiteral("no"))); };
        DialogResult yes = co_await TrevkoAlert::customAlertDialog(QString(), QStringLiteral("Order Confirm?"), onYes,
                                                                   onNo, ctx);
        if (!self) co_return;
        if (asText(yes).value_or(QString()) != QLatin1String("yes")) co_return;
        if (KeyConst::retriveVal(QStringLiteral("cashierPin"))) {
            QVariantMap args;
            args.insert(QStringLiteral("pinKey"), QStringLiteral("waiterpin"));
            DialogResult pin = co_await billingdlg::open(m_screen, QStringLiteral("WaiterLoginDialog"), args, false);
            if (!self) co_return;
            if (!pin || asBool(pin) == std::optional<bool>(false)) co_return;
        }
        co_await generateBarcode();
        co_return;
    }

    if (quick && isTakeaway(type)) {
        // buildPaymentArgs passes the chosen mode to the payment dialog in quick takeaway, so one
        // must be selected before going further.
        if (!selectedPayMode) {
            toast(t(QStringLiteral("empty_payment_mode")));
            co_return;
        }
        // A wallet mode bypasses the salesman and card steps. A map without a usable customer
        // still proceeds, with none named, while a result that is no map ends the checkout.
        if (selectedPayMode->fcWalletType.value_or(QString()) == QLatin1String("yes")) {
            QVariantMap args;
            args.insert(QStringLiteral("amount"), gtText(grandTotal));
            DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("FoodCourtWalletDialog"), args);
            if (!self) co_return;
            // A map closes the wallet step; the customer rides in "cust".
            if (r && r->metaType() == QMetaType::fromType<QVariantMap>()) {
                const QVariant c = r->toMap().value(QStringLiteral("cust"));
                std::optional<CustomerPojo> cust;
                if (c.metaType() == QMetaType::fromType<CustomerPojo>()) cust = c.value<CustomerPojo>();
                co_await orderProceed(cust);
            } else if (std::optional<Json> m = asMap(r)) {
                std::optional<CustomerPojo> cust;
                if (m->contains("cust") && m->at("cust").is_object()) cust = CustomerPojo::fromJson(m->at("cust"));
                co_await orderProceed(cust);
            }
            co_return;
        }
        co_await selectSalesman(cardSetting, PlaceOrderGlobals::saleCustomer);
        co_return;
    }

    if (isTakeaway(type) && cardSetting == QLatin1String("true")) {
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("CardMembershipDialog"));
        if (!self) co_return;
        if (asText(r).value_or(QString()) == QLatin1String("skip")) {
            co_await orderProceed();
        } else if (std::optional<CustomerPojo> c = asCustomer(r)) {
            // A customer with a card number is handed to cal in cardCust; one without a number
            // goes directly to orderProceed.
            if (c->cardno && !c->cardno->isEmpty()) {
                CalArgs a;
                a.cardCust = *c;
                co_await cal(a);
            } else {
                co_await orderProceed(*c);
            }
        }
        co_return;
    }
    co_await orderProceed();
}

// Asks for a salesman when that setting is on. The parameters are taken by value because the
// coroutine is suspended while the dialog is open, and a reference might dangle by then.
QCoro::Task<void> PlaceOrderState::selectSalesman(QString cardSetting, std::optional<CustomerPojo> customer)
{
    QPointer<PlaceOrderState> self(this);
    if (!KeyConst::retriveVal(QStringLiteral("salseman_selection"))) {
        co_await quickCheckout(cardSetting, customer);
        co_return;
    }
    DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("SalesmanDialog"));
    if (!self) co_return;
    if (asText(r).value_or(QString()) == QLatin1String("skip")) {
        co_await quickCheckout(cardSetting, customer);
    } else if (std::optional<Waiter> w = asWaiter(r)) {
        co_await quickCheckout(cardSetting, customer, *w);
    }
}

// The card step of a quick sale. It also carries the salesman and the customer already named, so
// skipping the card keeps both.
QCoro::Task<void> PlaceOrderState::quickCheckout(QString cardSetting, std::optional<CustomerPojo> customer,
                                                 std::optional<Waiter> salesman)
{
    QPointer<PlaceOrderState> self(this);
    if (cardSetting != QLatin1String("true")) {
        co_await orderProceed(customer, salesman);
        co_return;
    }
    DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("CardMembershipDialog"));
    if (!self) co_return;
    if (asText(r).value_or(QString()) == QLatin1String("skip")) {
        co_await orderProceed(customer, salesman);
    } else if (std::optional<CustomerPojo> c = asCustomer(r)) {
        // A customer returned by the card dialog replaces the one passed in. With a card number
        // they go to cal, and the salesman rides along in CalArgs so that the choice is not
        // dropped.
        if (c->cardno && !c->cardno->isEmpty()) {
            CalArgs a;
            a.cardCust = *c;
            a.salesman = salesman;
            co_await cal(a);
        } else {
            co_await orderProceed(*c, salesman);
        }
    }
}

namespace {

// Takes back the item offers a loyalty answer put on the cart, for every road
// that leaves the checkout without a sale; false when there was none.
QCoro::Task<bool> takeBackItemOffers(const PlaceOrderState::PaymentModeArgs &a)
{
    // The field is also set for a nooffer answer and for a discount without items, so true means
    // that a loyalty answer was kept, not that lines were removed. The source text must match the
    // one given to addOfferItems.
    if (a.reelo) {
        co_await LoyaltyOfferHelper::revertOfferItems(QStringLiteral("reelo"));
        co_return true;
    }
    if (a.advanceLoyaltyCust) {
        co_await LoyaltyOfferHelper::revertOfferItems(QStringLiteral("advanceLoyalty"));
        co_return true;
    }
    co_return false;
}

} // namespace

// Gathers the answers for the payment dialog in one PaymentModeArgs: loyalty first, then the tip.
// An exit after the loyalty step has to take back item offers already on the cart.
QCoro::Task<void> PlaceOrderState::orderProceed(std::optional<CustomerPojo> cardCust, std::optional<Waiter> salesman)
{
    QPointer<PlaceOrderState> self(this);
    const bool quick = PlaceOrderProvider::current() && PlaceOrderProvider::current()->quickMode;
    PaymentModeArgs pm;
    pm.cardCust = cardCust;
    // A quick takeaway sale goes straight to payment with no loyalty or tip step. The salesman is
    // kept on this road; the longer one below does not read it.
    if (quick && isTakeaway(PlaceOrderFields::orderType)) {
        pm.salesman = salesman;
        co_await paymentMode(pm);
        co_return;
    }
    const QString total = gtText(grandTotal);
    // Only the first programme that is on runs.
    auto loyaltyArgs = [&]() {
        QVariantMap a;
        a.insert(QStringLiteral("amount"), total);
        if (cardCust) a.insert(QStringLiteral("cardCust"), QVariant::fromValue(*cardCust));
        return a;
    };
    // The order of the tests sets the priority: loyalty_offer, then qova_point, then reelo, then
    // advance_loyalty. With the last two both on, reelo is used.
    if (KeyConst::retriveVal(QStringLiteral("loyalty_offer"))) {
        QVariantMap a = loyaltyArgs();
        a.insert(QStringLiteral("isPackExist"), packageInCart);
        a.insert(QStringLiteral("flag1"), false);
        a.insert(QStringLiteral("text"), QString());
        a.insert(QStringLiteral("flag2"), true);
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("CustLoyaltyDialog"), a);
        if (!self) co_return;
        // A customer is kept for the payment and a false ends the checkout. Anything else, an
        // empty result included, goes on to the tip step without loyalty.
        if (std::optional<CustomerPojo> c = asCustomer(r))
            pm.loyaltyCust = *c;
        else if (asBool(r) == std::optional<bool>(false))
            co_return;
    } else if (KeyConst::retriveVal(QStringLiteral("qova_point"))) {
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("QovaDialog"), loyaltyArgs());
        if (!self) co_return;
        // Stricter than the loyalty_offer branch: without a map, an explicit true is needed to go
        // on, so an empty result ends the checkout.
        if (std::optional<Json> m = asMap(r))
            pm.qova = *m;
        else if (asBool(r) != std::optional<bool>(true))
            co_return;
    } else if (KeyConst::retriveVal(QStringLiteral("reelo")) || KeyConst::retriveVal(QStringLiteral("advance_loyalty"))) {
        const bool reelo = KeyConst::retriveVal(QStringLiteral("reelo"));
        const QString key = reelo ? QStringLiteral("ReeloDialog") : QStringLiteral("VelnaPOSLoyaltyDialog");
        const QString source = reelo ? QStringLiteral("reelo") : QStringLiteral("advanceLoyalty");
        DialogResult r = co_await billingdlg::open(m_screen, key, loyaltyArgs());
        if (!self) co_return;
        if (!r) co_return;
        // A map with neither nooffer nor applyDis leaves nothing kept, and the checkout goes on
        // without an offer. The null default in value() keeps a missing key from matching.
        if (std::optional<Json> m = asMap(r)) {
            std::optional<Json> taken;
            if (m->value("action", Json()) == Json("nooffer")) {
                taken = *m;
            } else if (m->value("applyDis", Json()) == Json(true)) {
                if (m->contains("itemOffer")) {
                    // The offer items go onto the cart here, and cal is awaited afterwards so that
                    // it has run before the tip step and buildPaymentArgs read grandTotal and
                    // subTotal.
                    co_await LoyaltyOfferHelper::addOfferItems(*m, source);
                    if (!self) co_return;
                    co_await cal(CalArgs{});
                    if (!self) co_return;
                }
                taken = *m;
            }
            if (reelo)
                pm.reelo = taken;
            else
                pm.advanceLoyaltyCust = taken;
        }
    }

    if (KeyConst::retriveString(QStringLiteral("tip_cal")) == QLatin1String("enable")) {
        QVariantMap a;
        a.insert(QStringLiteral("grandTotal"), grandTotal);
        a.insert(QStringLiteral("subTotal"), subTotal);
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("TipDialog"), a);
        if (!self) co_return;
        std::optional<Json> tip = asMap(r);
        if (!tip) {
            // Backed out before the payment: the item coupon goes back as the
            // payment dialog's close would take it back.
            QCoro::Task<bool> back = takeBackItemOffers(pm);
            const bool took = co_await std::move(back);
            // With nothing taken back the cart is as it was before this step, so cal is left out.
            // The state may be gone by now, hence the test of self.
            if (took && self) co_await cal(CalArgs{});
            co_return;
        }
        pm.tip = *tip;
    }
    co_await paymentMode(pm);
}

// Copies the totals, order numbers and answers as they stand when the dialog is about to open.
// Loyalty, card and tip answers get a key only when present, so a missing key means there was no
// such answer.
PaymentDialogArgsPtr PlaceOrderState::buildPaymentArgs(const PaymentModeArgs &a) const
{
    auto map = std::make_shared<PaymentDialogArgs>();
    map->set(QStringLiteral("grandTotal"), grandTotal);
    map->set(QStringLiteral("subTotal"), subTotal);
    map->set(QStringLiteral("setItemOffer"), itemDiscountApplied);
    map->set(QStringLiteral("itemDisc"), itemDisc);
    map->set(QStringLiteral("action"), PlaceOrderFields::orderType);
    map->set(QStringLiteral("offerId"), offerIds);
    map->set(QStringLiteral("offerName"), offerNames);
    map->set(QStringLiteral("orderNo"), orderNo);
    map->set(QStringLiteral("token"), orderToken);
    map->set(QStringLiteral("displayToken"), displayToken);
    map->set(QStringLiteral("isPackExist"), packageInCart);
    map->set(QStringLiteral("taxList"), taxRows);
    map->set(QStringLiteral("barcodePay"), a.recBarcode);
    map->set(QStringLiteral("deliveryUpdate"), updatingDelivery);
    const bool quick = PlaceOrderProvider::current() && PlaceOrderProvider::current()->quickMode;
    const bool takeaway = isTakeaway(PlaceOrderFields::orderType);
    if (PlaceOrderProvider::current() && PlaceOrderProvider::current()->estimateOrder && takeaway) {
        map->set(QStringLiteral("orderNo"), estimateOrderNo);
        map->set(QStringLiteral("token"), estimateToken);
        map->set(QStringLiteral("displayToken"), estimateDisplayToken);
    }
    // The preselected pay mode is passed for a quick takeaway sale alone. A barcode payment leaves
    // it out even when one is selected.
    if (!a.recBarcode && selectedPayMode && quick && takeaway) {
        map->set(QStringLiteral("paymentMode"), *selectedPayMode);
        map->set(QStringLiteral("quickOrderPrint"), true);
        map->set(QStringLiteral("salesman"), a.salesman);
        map->set(QStringLiteral("quickComment"), std::monostate{});
    }
    if (a.cardCust) map->set(QStringLiteral("cardMembership"), *a.cardCust);
    if (a.tip) map->set(QStringLiteral("tip"), *a.tip);
    if (a.loyaltyCust) map->set(QStringLiteral("loyaltyCust"), *a.loyaltyCust);
    if (a.qova) map->set(QStringLiteral("qovaCust"), *a.qova);
    if (a.reelo) map->set(QStringLiteral("reeloCust"), *a.reelo);
    if (a.advanceLoyaltyCust) map->set(QStringLiteral("advLoyaltyCust"), *a.advanceLoyaltyCust);
    return map;
}

// Opens the payment dialog and settles what follows. The text added leads to the upload pass and
// clearData; any other result takes back loyalty items and runs cal again.
QCoro::Task<void> PlaceOrderState::paymentMode(PaymentModeArgs a)
{
    QPointer<PlaceOrderState> self(this);
    PaymentDialogArgsPtr map = buildPaymentArgs(a);
    paymentOpen = true;
    DialogResult r = co_await billingdlg::openPayment(m_screen, map);
    if (!self) co_return;
    paymentOpen = false;
    if (asText(r).value_or(QString()) == QLatin1String("added")) {
        if (multipleOrder) DBQueue::deleteBySale(QString::number(currentSale));
        UploadOrderService *up = callbacks.uploadService ? callbacks.uploadService.data() : UploadOrderService::current();
        // A service that is already busy is not started again, and having no service at all is
        // accepted.
        if (up && !up->busy()) up->startPass();
        if (PlaceOrderProvider::current()) PlaceOrderProvider::current()->setEstimateOrder(false);
        clearData();
        co_return;
    }
    // The return value is not needed: cal runs here either way, unlike after a cancelled tip.
    co_await takeBackItemOffers(a);
    if (!self) co_return;
    co_await cal(CalArgs{});
}

// Goes directly to payment with recBarcode set, past the loyalty, tip, salesman and card steps.
// buildPaymentArgs turns the flag into barcodePay.
QCoro::Task<void> PlaceOrderState::generateBarcode()
{
    PaymentModeArgs a;
    a.recBarcode = true;
    co_await paymentMode(a);
}
