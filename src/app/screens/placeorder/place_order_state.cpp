/*
 * Carries the billing screen's state from start-up to teardown and through each cart reset. On
 * start, one coroutine loads settings, catalogue sizes, pay modes and a parked cart while another
 * fetches order numbers; both end by asking for a redraw, which is merged into one per event loop
 * turn. Program-wide links let other code reach the cart and screen, and the destructor takes back
 * those that still point here. Much of the cart lives in shared globals, so clearData empties
 * these along with the state's own fields. Coroutines that go on using the state after a wait
 * first check a guarded pointer, because the screen can close meanwhile.
 */
#include "screens/placeorder/place_order_state.h"

#include "screens/placeorder/delivery_order_update.h"

#include "apis/screen_feedback.h"
#include "database/db_cuisine.h"
#include "database/db_cuisine_group.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "database/db_queue.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "rules/generate_token.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "platform/multi_window.h"
#include "provider/order_list_links.h"
#include "provider/outlet_decimals.h"
#include "services/pending_count_service.h"
#include "services/waiter_service.h"
#include "flows/billing_dialogs.h"
#include "flows/estimate_conversion.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <exception>

using namespace std::chrono_literals;

// The two older links and what the new-order alarms reach, answered by the state.
class PlaceOrderState::Links final : public BillingCart, public BillingScreenLink, public PendingOrderScreens {
public:
    explicit Links(PlaceOrderState *s) : s(s) {}
    // BillingCart
    QCoro::Task<void> cal() override { return s->cal(CalArgs{}); }
    // Passing no position means the cart shows its loading phase but does not jump afterwards.
    void cartLoading() override { s->cartLoading(std::nullopt); }
    // BillingScreenLink
    void clearRemoveTaxFlag() override
    {
        // These two flags are shared globals, while the state's own removeTax is reset by
        // clearRemoveTaxSwitch. Ending tax removal completely through this link takes both calls;
        // clearData resets all three itself.
        ItemHelper::removeTaxFlag = false;
        PlaceOrderGlobals::removeTaxActive = false;
    }
    // The answer is a constant: being installed as the link already counts as the screen being
    // there. Whether something covers the screen is a separate question, answered by billingOnTop.
    bool billingScreenShown() const override { return true; }
    QString orderType() const override { return s->PlaceOrderFields::orderType; }
    void clearRemoveTaxSwitch() override
    {
        s->removeTax = false;
        s->redraw();
    }
    QCoro::Task<void> createToken() override { return s->createToken(); }
    void resetMenu() override { s->resetMenu(); }
    QCoro::Task<void> repriceCart() override { return s->cal(CalArgs{}); }
    QCoro::Task<void> rebaseDiscounts(bool fromWithoutTax, bool toWithoutTax) override
    {
        return s->rebaseDiscounts(fromWithoutTax, toWithoutTax);
    }
    // PendingOrderScreens
    QWidget *billingScreen() const override { return s->m_screen; }
    bool billingOnTop() const override { return s->checkState(); }
    void openPendingOrders() override
    {
        // Online ordering brings its orders into the online order list.
        if (KeyConst::retriveVal(QStringLiteral("online_order"))) (void)s->onlineOrderClick();
        else (void)s->deliveryClick();
    }
    void reloadOrderLists() override { orderlists::reloadShown(); }

    // Not owning. The state owns this object through m_links, so the pointer is valid as long as
    // the link is installed by a living state.
    PlaceOrderState *s;
};

// With linked false the program-wide links stay as they are, so a screen can be built while
// another one is still in use; installLinks can then be called later to take over.
PlaceOrderState::PlaceOrderState(PlaceOrderCallbacks cb, QWidget *screen, QObject *parent, bool linked)
    : QObject(parent), callbacks(std::move(cb)), m_links(std::make_unique<Links>(this)), m_screen(screen)
{
    restId = outletHelper.restId;
    restUniqId = outletHelper.restUniqId;
    if (linked) installLinks();
}

void PlaceOrderState::installLinks()
{
    // Remembered for the destructor, which forgets a running estimate conversion only for a state
    // that was linked at some time.
    m_linked = true;
    PlaceOrderLink::setPlaceOrderGlobalKey(this);
    BillingCart::install(m_links.get());
    BillingScreenLink::install(m_links.get());
    PriceTagProvider::install(this);
    PendingOrderScreens::install(m_links.get());
}

PlaceOrderState::~PlaceOrderState()
{
    removeKeyHandler();
    // Each link is cleared only if it still points to this state. A newer screen may have
    // installed itself before this one is destroyed, and clearing without the test would cut that
    // screen off.
    if (PlaceOrderLink::placeOrderGlobalKey() == this) PlaceOrderLink::setPlaceOrderGlobalKey(nullptr);
    if (BillingCart::current() == m_links.get()) BillingCart::install(nullptr);
    if (BillingScreenLink::current() == m_links.get()) BillingScreenLink::install(nullptr);
    if (PriceTagProvider::current() == this) PriceTagProvider::install(nullptr);
    // Its cart goes with it: a converted estimate is no longer being sold
    // (a screen never linked sold nothing).
    if (m_linked) estimateConversion::forgetConversion();
    if (PendingOrderScreens::current() == m_links.get()) PendingOrderScreens::install(nullptr);
}

bool PlaceOrderState::shown() const
{
    // The owner's callback decides when it is set; without one the screen counts as shown, so
    // onBarcode and createToken carry on as normal.
    if (screenShown) return screenShown();
    return true;
}

QString PlaceOrderState::t(const QString &key) const { return trevko::tr(key); }

void PlaceOrderState::toast(const QString &text) { ScreenFeedback::current().showToast(m_screen, text); }

void PlaceOrderState::redraw()
{
    // Requests are merged: five calls in one event loop turn lead to one onRedraw, because the
    // first sets m_redrawPending and the other four return here. Without an onRedraw callback the
    // flag is not set, so a callback attached later is not blocked.
    if (!onRedraw || m_redrawPending) return;
    m_redrawPending = true;
    QPointer<PlaceOrderState> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Cleared before the callback runs, so a redraw asked for during drawing is queued as a
        // new one instead of being dropped.
        self->m_redrawPending = false;
        if (self->onRedraw) self->onRedraw();
    });
}

void PlaceOrderState::start()
{
    // Both run on by themselves and interleave where they wait.
    auto init = [](QPointer<PlaceOrderState> self) -> QCoro::Task<void> {
        // The guarded pointer comes in as a parameter, which is copied into the coroutine's frame.
        // A lambda capture would live in the local lambda object and be gone once start returns,
        // while the coroutine may still be waiting.
        if (!self) co_return;
        // Nothing awaits this task, so an exception has to be caught here to reach the log.
        try {
            co_await self->initScreen();
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("billing screen start-up failed: ") + QString::fromUtf8(e.what()));
        }
    };
    init(QPointer<PlaceOrderState>(this));
    createToken();
    installKeyHandler();
}

namespace {
PlaceOrderProvider *provider() { return PlaceOrderProvider::current(); }
bool providerQuickMode() { return provider() && provider()->quickMode; }
QString providerMenuUi() { return provider() ? provider()->menuUi : QString(); }
bool providerEstimate() { return provider() && provider()->estimateOrder; }
} // namespace

bool PlaceOrderState::preview()
{
    // Returns before anything is read or changed, so a false result leaves the fields and the
    // snapshot untouched.
    if (KeyConst::retriveVal(QStringLiteral("second_display")) || KeyConst::retriveVal(QStringLiteral("multiple_order")) ||
        KeyConst::retriveVal(QStringLiteral("multiple_price")))
        return false;
    // Taken only once: a second preview must not save the first preview's values as if they were
    // the original ones. The snapshot holds the fields that the readers below may leave alone
    // under some settings; the others are overwritten on each read.
    if (!m_beforePreview)
        m_beforePreview = BeforePreview{mrpLabel, categoryGroups, selectedGroup, selectedTab, payModes, selectedPayMode};
    readSettings();
    readCatalogue();
    // Must follow readSettings, since readPayModes uses the canteen flag to decide on the wallet
    // entry.
    if (providerQuickMode()) readPayModes();
    readGroups();
    return true;
}

void PlaceOrderState::dropPreview()
{
    if (!m_beforePreview) return;
    mrpLabel = m_beforePreview->mrpLabel;
    categoryGroups = m_beforePreview->categoryGroups;
    selectedGroup = m_beforePreview->selectedGroup;
    selectedTab = m_beforePreview->selectedTab;
    payModes = m_beforePreview->payModes;
    selectedPayMode = m_beforePreview->selectedPayMode;
    // Dropping the snapshot makes a further call do nothing, so values loaded by initScreen cannot
    // be rolled back by accident.
    m_beforePreview.reset();
}

void PlaceOrderState::readSettings()
{
    secondDisplay = KeyConst::retriveVal(QStringLiteral("second_display"));
    brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
    // The display greets with the shop's name, as the till and the receipt
    // show it; the brand only where the outlet has none.
    brandName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    if (brandName.trimmed().isEmpty()) brandName = KeyConst::retriveString(QStringLiteral("brandname"));
    restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    deviceCode = KeyConst::retriveString(QStringLiteral("device_code"));

    {
        QString row;
        if (m_screen) {
            row = KeyConst::retriveString(QStringLiteral("menu_item_row"), {}, m_screen);
        } else {
            row = KeyConst::retriveString(QStringLiteral("menu_item_row"), {}, nullptr);
        }
        // Zero and negative numbers are refused as well as text: " 4 " gives 4, while "0", "-2"
        // and "4.5" give 3 in portrait and 5 otherwise.
        bool ok = false;
        const int n = row.trimmed().toInt(&ok);
        // A stored value that is no whole number falls back to the default.
        menuItemRow = ok && n > 0 ? n : (isPortrait ? 3 : 5);
    }

    canteen = KeyConst::retriveVal(QStringLiteral("canteen"));
    multiplePrice = KeyConst::retriveVal(QStringLiteral("multiple_price"));
    mrpPrice = KeyConst::retriveVal(QStringLiteral("mrp_price"));
    priceLabel = KeyConst::retriveString(QStringLiteral("price_label"));
    otherPriceLabel = KeyConst::retriveString(QStringLiteral("other_price_label"));
    {
        const QString mrp = KeyConst::retriveString(QStringLiteral("mrp_label"));
        // An empty setting keeps the label already held, which is why a preview has to save
        // mrpLabel and put it back.
        if (!mrp.isEmpty()) mrpLabel = mrp;
    }
    multipleOrder = KeyConst::retriveVal(QStringLiteral("multiple_order"));
    packagesOn = KeyConst::retriveVal(QStringLiteral("packages"));
}

void PlaceOrderState::readCatalogue()
{
    categoryCount = int(DBCuisine::getCuisineCount());
    dishCount = int(DBDishes::getDishCount());
    // The limit itself is not large: 3000 dishes give false, 3001 give true.
    largeCatalogue = dishCount > 3000;
}

void PlaceOrderState::readGroups()
{
    // When the test fails, or the group list comes back empty, selectedGroup and selectedTab keep
    // their values; nothing here resets them.
    if (providerMenuUi() != QLatin1String("barcode") && KeyConst::retriveVal(QStringLiteral("category_tag"))) {
        categoryGroups = DBCuisineGroup::getCuiGroups(m_screen);
        if (!categoryGroups->empty()) {
            selectedGroup = categoryGroups->front();
            selectedTab = 0;
        }
    }
}

// Builds the list in a fixed order: wallet, stored modes, split. The order matters, because the
// first entry becomes the selection when no default matches. Needs canteen and the order type to
// be set beforehand.
void PlaceOrderState::readPayModes()
{
    payModes.clear();
    const QString defMode = KeyConst::retriveString(QStringLiteral("default_payment_mode"));
    if (canteen) {
        PaymentMode wallet;
        wallet.id = QStringLiteral("-6");
        wallet.type = KeyConst::retriveString(QStringLiteral("wallet_name"));
        payModes.push_back(wallet);
    }
    for (const PaymentMode &m : DBPaymentType::getPaymenttype()) payModes.push_back(m);
    // Only outlet type "5" depends on allow_other_payment_mode; other types pass. The result
    // decides on the split entry alone, and the stored modes are listed either way.
    const bool othersAllowed = KeyConst::retriveString(QStringLiteral("outlet_type")) != QLatin1String("5")
                                   ? true
                                   : KeyConst::retriveVal(QStringLiteral("allow_other_payment_mode"));
    if (othersAllowed && KeyConst::retriveVal(QStringLiteral("split_status")) &&
        PlaceOrderFields::orderType != QLatin1String("delivery")) {
        PaymentMode split;
        split.id = QStringLiteral("0");
        split.type = t(QStringLiteral("txt_split"));
        payModes.push_back(split);
    }
    selectedPayMode.reset();
    if (!defMode.isEmpty()) {
        for (const PaymentMode &m : payModes)
            if (m.id.value_or(QString()) == defMode) {
                selectedPayMode = m;
                break;
            }
    }
    // Reached when no default is stored or its id is not in the list. With canteen on this picks
    // the wallet; with an empty list the selection stays unset.
    if (!selectedPayMode && !payModes.empty()) selectedPayMode = payModes.front();
}

// The order of steps matters: settings come first because multipleOrder, canteen and secondDisplay
// steer the later ones, and the parked cart is restored before the display opens so that the
// display can be sent its lines.
QCoro::Task<void> PlaceOrderState::initScreen()
{
    QPointer<PlaceOrderState> self(this);
    // Read afresh, from what the screen held before any preview.
    dropPreview();
    readSettings();
    DBQueue::deleteQueue();
    readCatalogue();

    if (providerQuickMode()) {
        readPayModes();
        co_await loadPayShortcuts();
        if (!self) co_return;
    }

    readGroups();

    if (multipleOrder) {
        const std::vector<RowMap> rows = DBQueue::getOrdersBySale(QString::number(currentSale));
        if (!rows.empty()) {
            co_await setQueueOrder(rows.front());
            if (!self) co_return;
        }
    }

    // An open sub-window is reused: a new one is created only when there is none, so a second
    // start does not add another display.
    if (secondDisplay && MultiWindow::current().subWindowIds().isEmpty()) {
        Json args = Json::object();
        // May still be empty here, because createToken runs alongside this coroutine and fills
        // orderToken when its number arrives.
        args["args1"] = orderToken.toStdString();
        args["args2"] = restId.value_or(QString()).toStdString();
        args["args3"] = restUniqId.value_or(QString()).toStdString();
        args["args4"] = brandName.toStdString();
        args["args5"] = brandId.toStdString();
        // The display shows amounts as the till does.
        args["decimals"] = std::to_string(outletAmountDecimals());
        // Sent as the text "true" or "false", not as a JSON boolean; the decimals count above is
        // text too.
        args["no_decimal"] = outletWholeNumbers() ? "true" : "false";
        args["business"] = "business_test";
        const QString text = QString::fromStdString(args.dump());
        std::optional<int> id = co_await MultiWindow::current().createWindow(text);
        if (!self) co_return;
        // A display that does not come up leaves the sale screen working.
        if (!id) AppConst::printLog(QStringLiteral("customer display did not start"));
        // A display opened on a cart that already has lines shows them now,
        // not at the cart's next change.
        if (id) {
            co_await sendWelcome();
            if (!self) co_return;
        }
    }

    checkPrice();
    redraw();
}

// Fetches the order numbers and, in estimate mode, a second set for estimates. If the first fetch
// throws, the previous numbers stay; if the estimate fetch throws, the new order numbers are
// already in place. Both cases are logged and end without a redraw or a display message.
QCoro::Task<void> PlaceOrderState::createToken()
{
    QPointer<PlaceOrderState> self(this);
    try {
        GenerateToken gen;
        gen.sequence = 1;
        gen.displayNo = 1;
        TokenMap m = co_await gen.generateToken();
        if (!self) co_return;
        orderNo = m.value(QStringLiteral("orderno"));
        displayToken = m.value(QStringLiteral("display_token"));
        orderToken = m.value(QStringLiteral("token"));
        if (providerEstimate()) {
            GenerateToken est;
            est.sequence = 1;
            est.displayNo = 1;
            TokenMap e = co_await est.generateEstimateToken();
            if (!self) co_return;
            estimateOrderNo = e.value(QStringLiteral("orderno"));
            estimateDisplayToken = e.value(QStringLiteral("display_token"));
            estimateToken = e.value(QStringLiteral("token"));
        }
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("order numbers could not be read: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (shown()) redraw();
    if (secondDisplay) co_await sendWelcome();
}

QCoro::Task<void> PlaceOrderState::sendWelcome()
{
    // A cart with lines (kept from before the display opened, or a new
    // number taken while they are there) is what the display shows.
    if (OfferHelper::cartHoldsLines()) {
        // The lines take precedence over the greeting, so a new number fetched in the middle of a
        // sale does not blank the customer's view.
        sendCart();
        co_return;
    }
    const QString text = QStringLiteral("{\"method\":\"\"}");
    const QList<int> ids = MultiWindow::current().subWindowIds();
    for (int id : ids) {
        // The result is ignored on purpose of the loop: a display answering false does not keep
        // the message from the next one.
        bool ok = co_await MultiWindow::current().sendMessage(id, text);
        (void)ok;
    }
}

QCoro::Task<void> PlaceOrderState::regenerateToken()
{
    // A dine-in order and a delivery order being updated keep the number they already have.
    if (PlaceOrderFields::orderType == QLatin1String("dinein") || updatingDelivery) co_return;
    co_await createToken();
}

// Resets the sale to an empty takeaway cart. Everything before the final co_await runs during the
// call itself, so setQueueOrder can start it without awaiting and fill the cart right after; a
// wait added further up would let the reset wipe the restored lines.
QCoro::Task<void> PlaceOrderState::clearData(bool isDeliveryUpdate, bool skipopendinein)
{
    // The cart is given up (or was just sold, which marked its estimate
    // first): a converted estimate is no longer being sold.
    estimateConversion::forgetConversion();
    if (callbacks.onTitle) callbacks.onTitle(QString());
    // Set before checkPrice, which picks the price column from the order type.
    PlaceOrderFields::orderType = QStringLiteral("takeaway");
    if (!skipopendinein) checkPrice();
    updatingDelivery = false;
    // switchSale reads this total to choose between parking a tab and deleting its row, so it has
    // to be reset together with the lists.
    totalQty = 0;
    lineCount = 0;
    subTotal = 0;
    grandTotal = 0;
    selectedTab = 0;
    itemDisc = QString();
    itemDiscountApplied = false;
    PlaceOrderGlobals::billQuickDiscount = false;
    offerIds.clear();
    offerNames.clear();
    packageInCart = false;
    removeTax = false;
    PlaceOrderGlobals::removeTaxActive = false;
    ItemHelper::removeTaxFlag = false;
    taxRows.clear();

    AppConst::selidlist = {};
    AppConst::dishorederlist = {};
    AppConst::tempIdList = {};
    AppConst::tempItemList = {};
    OfferHelper::offerItemList = {};
    OfferHelper::offerIds = {};

    menuShown = true;
    PlaceOrderGlobals::saleCustomer.reset();
    PlaceOrderGlobals::startNewSale();
    PlaceOrderGlobals::deliveryOrderMode = false;
    extraLine.reset();
    // Has to come after the lists and extraLine are emptied, since a filled cart keeps its column.
    // The same test inside checkPrice above runs while the old lines may still be there and can be
    // refused.
    if (leaveSwitchedOffTier()) refreshDishList();

    // A delivery update goes on with the order it is changing, so both updatingOrder and the order
    // number are kept.
    if (!isDeliveryUpdate) {
        PlaceOrderGlobals::updatingOrder.reset();
        // Started but not awaited, so the cleared cart is not held up by the number; createToken
        // redraws once it has it.
        createToken();
    }
    if (quickMode) {
        if (payModes.empty())
            selectedPayMode.reset();
        else
            selectedPayMode = payModes.front();
        if (refreshLQMFun) refreshLQMFun();
    } else {
        selectedPayMode.reset();
    }
    co_await cal(CalArgs{});
}

// Shows the loading flag for 30 ms and then, if a position is given, moves the cart to it. Callers
// may leave the task unawaited.
QCoro::Task<void> PlaceOrderState::cartLoading(std::optional<double> pos)
{
    QPointer<PlaceOrderState> self(this);
    cartLoadingFlag = true;
    redraw();
    co_await Clock::current().delay(30ms);
    if (!self) co_return;
    cartLoadingFlag = false;
    redraw();
    if (pos && self->onCartJump) {
        const double p = *pos;
        // Queued behind the redraw requested just above, so the jump applies to the cart after it
        // has been drawn again.
        QTimer::singleShot(0, this, [self, p] {
            if (self && self->onCartJump) self->onCartJump(p);
        });
    }
}

// Returns at once and scrolls 700 ms later, if the state still exists. Calls are not merged: two
// calls scroll twice.
void PlaceOrderState::scrollToLast()
{
    auto run = [](QPointer<PlaceOrderState> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(700ms);
        if (self && self->onCartScrollEnd) self->onCartScrollEnd();
    };
    run(QPointer<PlaceOrderState>(this));
}

void PlaceOrderState::resetMenu()
{
    QWidget *ctx = m_screen;
    // Guards the widget rather than the state, because the task uses nothing of the state after it
    // has started.
    auto run = [](QPointer<QWidget> ctx) -> QCoro::Task<void> {
        DialogResult r = co_await trevkoNav::openRoute(ctx, QStringLiteral("HomeScreen"), QVariant());
        (void)r;
    };
    run(QPointer<QWidget>(ctx));
}

void PlaceOrderState::backClick()
{
    menuShown = true;
    redraw();
    // The barcode layout stops after the redraw and does not get the delayed callback.
    if (providerMenuUi() == QLatin1String("barcode")) return;
    if (!onBackToMenu) return;
    auto run = [](QPointer<PlaceOrderState> self) -> QCoro::Task<void> {
        // The menu first shows the group's categories, then selects the tab.
        co_await Clock::current().delay(100ms);
        if (!self) co_return;
        co_await Clock::current().delay(100ms);
        // Runs about 200 ms after the click, so the state and the callback are both tested again.
        if (self && self->onBackToMenu) self->onBackToMenu();
    };
    run(QPointer<PlaceOrderState>(this));
}

void PlaceOrderState::resetOrder()
{
    // A dine-in cart is left untouched; for other order types the clearing runs on unawaited.
    if (PlaceOrderFields::orderType == QLatin1String("dinein")) return;
    clearData();
}

// True only when the screen is visible and nothing lies above it. This is stricter than shown,
// which asks the owner's callback and does not look at dialogs.
bool PlaceOrderState::checkState()
{
    if (!m_screen) return false;
    // A dialog or another page above the screen.
    if (DialogHost::topmost(m_screen)) return false;
    if (QApplication::activeModalWidget()) return false;
    return m_screen->isVisible();
}

QCoro::Task<void> PlaceOrderState::deliveryClick()
{
    QPointer<PlaceOrderState> self(this);
    // Kept as a local in the coroutine's frame, so the string stays valid until the awaited call
    // has finished.
    const QString route = QStringLiteral("DeliveryList");
    co_await deliveryOrderUpdate::deliveryClick(*this, m_screen, callbacks.waiterService.data(), callbacks.onTitle, route);
    if (self) self->redraw();
}

QCoro::Task<void> PlaceOrderState::onlineOrderClick()
{
    QPointer<PlaceOrderState> self(this);
    const QString route = QStringLiteral("OnlineOrderList");
    co_await deliveryOrderUpdate::deliveryClick(*this, m_screen, callbacks.waiterService.data(), callbacks.onTitle, route);
    if (self) self->redraw();
}

void PlaceOrderState::refreshDishList()
{
    // Does nothing until the item list has attached its callback.
    if (onRefreshItems) onRefreshItems();
}

// Returns true only if the column was changed back to "price"; the caller then has to refresh the
// item list. A cart with lines, or a pending extraLine, keeps its column even when that column is
// switched off.
bool PlaceOrderState::leaveSwitchedOffTier()
{
    // A column switched off in the settings ends with the cart rung up in it.
    if (priceTierOn(activePriceTag, multiplePrice, mrpPrice) || cartHasLines() || extraLine) return false;
    activePriceTag = QStringLiteral("price");
    return true;
}

// Contains no wait, so the column is already set when the call returns, and callers such as
// clearData need not await it.
QCoro::Task<void> PlaceOrderState::checkPrice()
{
    const QString before = activePriceTag;
    leaveSwitchedOffTier();
    const QString &type = PlaceOrderFields::orderType;
    QString key;
    if (type == QLatin1String("takeaway"))
        key = QStringLiteral("take_away_price");
    else if (type == QLatin1String("dinein"))
        key = QStringLiteral("dine_in_price");
    else if (type == QLatin1String("delivery"))
        key = QStringLiteral("delivery_price");
    // With multiple prices on, a takeaway sale uses the column stored under take_away_price, or
    // "price" if that is empty. An order type outside the three above leaves key empty and the
    // column unchanged.
    if (multiplePrice && !key.isEmpty()) {
        QString col = KeyConst::retriveString(key);
        if (col.isEmpty()) col = QStringLiteral("price");
        activePriceTag = col;
    }
    // Compared with the value from the start, so a change by leaveSwitchedOffTier counts too, and
    // an unchanged column costs no reload of the item list.
    if (activePriceTag != before) {
        refreshDishList();
        redraw();
    }
    co_return;
}
