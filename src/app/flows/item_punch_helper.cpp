/*
 * Puts a chosen catalogue item into the cart AppConst::dishorederlist and changes lines already
 * there. dishClick gives a punch its own helper; runPunch settles variants, stock and opening
 * balance, checkSoldType picks the dialog, and setDish merges into a line or appends one before
 * refreshCart hands its index to OfferEngine. The + and - roads go through updateQty to
 * requantify, which setDish's merge shares. A position in AppConst::selidlist is read as the same
 * item's position in the cart, so both lists must keep one order. The steps are coroutines, so
 * widgets and cart can change during a wait.
 */
#include "flows/item_punch_helper.h"

#include "apis/cuisine_dish_api.h"
#include "apis/endpoint.h"
#include "apis/waiter_api_cash.h"
#include "database/db_dishes.h"
#include "database/db_modifier.h"
#include "database/db_time_group.h"
#include "database/catalogue_hooks.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/item_helper.h"
#include "rules/day_balance_rules.h"
#include "rules/order_dialog_rules.h"
#include "rules/entry_rules.h"
#include "billing/money.h"
#include "database/key_const.h"
#include "flows/offer_engine.h"
#include "helper/offer_helper.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "provider/place_order_link.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kTrue = QStringLiteral("true");

// Flags arrive as text, and just the exact text "true" counts: an absent value, "True" or "1"
// reads as false.
bool isTrue(const OptText &v) { return v && *v == kTrue; }
bool filled(const OptText &v) { return v && !v->isEmpty(); }
QString textOf(const OptText &v) { return v.value_or(QString()); }

// A number text; empty counts 0, anything else that is no number is a
// failure the caller ends on.
std::optional<double> number(const OptText &v)
{
    if (!v || v->trimmed().isEmpty()) return 0.0;
    bool ok = false;
    const double d = v->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Stricter than number(): an absent or empty text fails here instead of counting 0, and so does a
// decimal such as "1.5". Callers that use it for a quantity therefore end before they change a
// line.
std::optional<int64_t> wholeNumber(const OptText &v)
{
    if (!v) return std::nullopt;
    bool ok = false;
    const qlonglong n = v->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString num(double v) { return rec::numberText(v); }

// An item whose soldBy is anything but "each", absent included, is judged as a weight, and a
// quantity that does not read is judged as weight 0. Counted items are judged on the text itself.
bool presetAllowed(const DishPojo &item, const QString &qty)
{
    if (textOf(item.soldBy) != QLatin1String("each")) return entryrules::sellableWeight(number(qty).value_or(0));
    return entryrules::countedQtyAllowed(item, qty);
}

std::shared_ptr<std::vector<TaxData>> taxList(const std::vector<TaxData> &t) { return makeList(t); }

// Closes the topmost dialog over the context's window (the search dialog).
void closeTopDialog(QWidget *context)
{
    if (DialogHost *top = DialogHost::topmost(context)) top->closeWith(std::nullopt);
}

} // namespace

// The flag is a shared object, not a plain member, so that the quantity dialog decision made
// inside a punch's own helper reaches the helper that started it. Code that creates a further
// helper has to pass this pointer on, as dishClick and the variant branch do.
ItemPunchHelper::ItemPunchHelper() : m_qtyDialogCarry(std::make_shared<bool>(false))
{
    // The identities are loaded by OutletHelper's constructor (synchronous reads).
}

ItemPunchHelper::~ItemPunchHelper() = default;

// Before the translations are loaded the key itself is returned, so a message can still be shown.
QString ItemPunchHelper::tr(const QString &key) const
{
    if (!AppLocalizations::isInitialized()) return key;
    return AppLocalizations::of(ctx.data()).translate(key);
}

// Has to run before an amount is rounded: setDish uses printFormat without testing it and relies
// on runPunch having called this.
void ItemPunchHelper::setPrintFormat(QWidget *context) { printFormat = std::make_unique<PrintFormat>(context); }

QWidget *ItemPunchHelper::billingContext()
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    return link ? link->screenWidget() : nullptr;
}

// Empty when no billing screen is open. capApplies then sets no stock cap, and checkSoldType looks
// the item up without a platform.
QString ItemPunchHelper::currentOrderType()
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    return link ? link->orderType : QString();
}

// The current provider's value wins over the stored setting, which is read just when there is no
// provider. stockAllows, by contrast, reads the stored setting directly.
bool ItemPunchHelper::lowStockPunch()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->lowStockPunch;
    return KeyConst::retriveVal(QStringLiteral("lowstockpunch"));
}

// Tells which price a discount is measured against: true means the price without tax (pWt), false
// the price with it. It is looked up in the same order as lowStockPunch.
bool ItemPunchHelper::discountPriceWithoutTax()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->discountPriceWithoutTax;
    return KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
}

// Decides whether a line's quantity is held to the stock figure. That needs a takeaway order, low
// stock punching switched off, a tracked item and a stock text that is filled; setDish and incQty
// both ask here so that a tap and a + obey one rule.
bool ItemPunchHelper::capApplies(const OptText &trackStock, const OptText &inStock, const OptText &soldBy,
                                 const OptText &purchasedUnit, const OptText &usedUnit)
{
    if (currentOrderType() != QLatin1String("takeaway")) return false;
    if (lowStockPunch()) return false;
    if (!isTrue(trackStock) || !filled(inStock)) return false;
    // Stock and quantity are compared as bare numbers with no conversion, which would mean nothing
    // for a weighed item whose two units differ. Two absent units count as equal, so such an item
    // keeps its cap.
    const bool weighedInOtherUnit = textOf(soldBy) == QLatin1String("weight") && textOf(purchasedUnit) != textOf(usedUnit);
    return !weighedInOtherUnit;
}

void ItemPunchHelper::showStockToast(QWidget *context, const QString &stock)
{
    TrevkoToast *bar = TrevkoAlert::showToast(QStringLiteral("Not allow more than ") + stock);
    trevko::showMessageBar(context, bar);
}

// --- dishClick --------------------------------------------------------------------

QCoro::Task<void> ItemPunchHelper::dishClick(DishPojo item, QWidget *context, PunchOptions options)
{
    // What the caller handed over stays readable on the helper; the punch
    // itself runs on an object of its own.
    dish = item;
    ctx = context;
    isSearch = options.isSearch;
    prefillVal = options.prefillVal;
    preFillVar = options.preFillVar;
    searchCtrl = options.searchCtrl;
    setPrintFormat(context);

    // A new object for each punch, because the steps wait on dialogs and replies: a second click
    // meanwhile overwrites dish, ctx and the options on this helper, but not those of the punch
    // still under way.
    auto punch = std::make_shared<ItemPunchHelper>();
    punch->m_qtyDialogCarry = m_qtyDialogCarry;
    punch->qtyDialog = *m_qtyDialogCarry;
    QCoro::Task<void> run = runPunch(punch, std::move(item), context, std::move(options));
    co_await std::move(run);
    // Current for a plain item even though runPunch does not wait for checkSoldType: a QCoro task
    // starts running when it is called, and the flag is written there before the first wait.
    qtyDialog = *m_qtyDialogCarry;
}

// `self` is taken by value, so the coroutine's own frame keeps the helper alive across its waits
// even when the caller has let go of it. The order is variant, preset quantity, stock, opening
// balance, entry; a step that refuses ends the punch with the cart untouched.
QCoro::Task<void> ItemPunchHelper::runPunch(Self self, DishPojo item, QWidget *context, PunchOptions options)
{
    // 1. Take the keyboard focus away from the caller's fields.
    if (context) {
        // Only a focused field in the same window as the caller loses the focus; a field in
        // another window keeps it.
        if (QWidget *f = QApplication::focusWidget(); f && f->window() == context->window()) f->clearFocus();
    }
    // 2.
    self->dish = item;
    self->ctx = context;
    self->isSearch = options.isSearch;
    self->prefillVal = options.prefillVal;
    self->preFillVar = options.preFillVar;
    self->searchCtrl = options.searchCtrl;
    self->setPrintFormat(context);

    // 3. A variant parent punches the child chosen in the picker.
    if (item.hasVariants) {
        // The parent itself does not go into the cart. The child starts again from the top with
        // the same options, so the preset quantity, stock and balance checks below are made for
        // the child and not for its parent.
        punchdialogs::VariantPickerArgs args;
        args.item = item;
        std::optional<DishPojo> child = co_await punchdialogs::openVariantPicker(context, std::move(args));
        if (!child) co_return;
        // ctx turns null when its widget is destroyed, while the plain pointer `context` keeps its
        // old value. A context that was given together with a null ctx therefore means the widget
        // is gone and must not be used.
        if (context && !self->ctx) co_return; // the caller went while the picker was open
        auto again = std::make_shared<ItemPunchHelper>();
        again->m_qtyDialogCarry = self->m_qtyDialogCarry;
        again->qtyDialog = *self->m_qtyDialogCarry;
        QCoro::Task<void> next = runPunch(again, std::move(*child), context, std::move(options));
        co_await std::move(next);
        co_return;
    }

    // A quantity that came with the punch (a cart code, a reward) adds no
    // line below one unit, nor a weighed line of no weight.
    if (options.prefillVal && !presetAllowed(item, *options.prefillVal)) {
        self->apiResponse.showMsg(context, self->tr(QStringLiteral("invalid_qty")));
        co_return;
    }

    // 4.-5. Stock.
    const bool stockOk = co_await self->stockAllows();
    // Stock comes before the opening balance, so an item that is refused for stock causes no
    // server request and no balance dialog.
    if (!stockOk) co_return;
    // 6. Opening balance.
    const bool gateOk = co_await self->openingBalanceGate();
    if (!gateOk) co_return;

    // The entry step runs on; dishClick completes here.
    checkSoldType(self);
}

// Untracked items, an empty stock text and a stock above 0 pass. At 0 or below the outcome hangs
// on the settings: if checktarvellon() holds and the item has a stock text, an alert refuses it;
// with lowstock and lowstockpunch both on, the person is asked; lowstock alone refuses with an
// alert; lowstockpunch alone passes silently; neither refuses with a message.
QCoro::Task<bool> ItemPunchHelper::stockAllows()
{
    if (!isTrue(dish.compositeItemTrackStock)) co_return true;
    // The figure is read from the database row and not from dish, which is the caller's copy and
    // can be older than the last stock change.
    const std::optional<RowMap> row = DBDishes::getItemById(textOf(dish.dishid));
    if (!row) co_return false; // a tracked item without its row: no change
    const OptText stock = rec::colText(*row, "currrentstock");
    if (!filled(stock)) co_return true;
    const std::optional<double> value = number(stock);
    if (!value) co_return false;
    if (*value > 0) co_return true;

    // Guards the widget during the dialogs below: the pointer becomes null if the widget is
    // destroyed while one of them is open.
    QPointer<QWidget> context = ctx;
    if (outletHelper.checktarvellon() && dish.inStock && !dish.inStock->isEmpty()) {
        const QString title = tr(QStringLiteral("low_stock"));
        const QString msg = tr(QStringLiteral("out_of_stock"));
        co_await TrevkoAlert::customAlert(title, msg, context.data());
        co_return false;
    }
    const bool lowstock = KeyConst::retriveVal(QStringLiteral("lowstock"));
    const bool lowstockpunch = KeyConst::retriveVal(QStringLiteral("lowstockpunch"));
    if (lowstock && lowstockpunch) {
        // A yes is recognised by either of two signs, this flag or the dialog's result "yes". The
        // handler sets the flag before it closes the dialog, so the answer is there when the wait
        // ends; a no or a plain close leaves it false.
        auto answer = std::make_shared<bool>(false);
        QWidget *c = context.data();
        auto yes = [answer, c] {
            *answer = true;
            if (DialogHost *top = DialogHost::topmost(c)) top->closeWith(QVariant(QStringLiteral("yes")));
        };
        auto no = [c] {
            if (DialogHost *top = DialogHost::topmost(c)) top->closeWith(std::nullopt);
        };
        const QString title = tr(QStringLiteral("low_stock"));
        const QString msg = tr(QStringLiteral("txt_want_add_item"));
        DialogResult r = co_await TrevkoAlert::customAlertDialog(title, msg, yes, no, c);
        co_return *answer || punchdialogs::isText(r, QStringLiteral("yes"));
    }
    if (lowstock) {
        const QString title = tr(QStringLiteral("low_stock"));
        const QString msg = tr(QStringLiteral("out_of_stock"));
        co_await TrevkoAlert::customAlert(title, msg, context.data());
        co_return false;
    }
    if (lowstockpunch) co_return true;
    apiResponse.showMsg(context.data(), tr(QStringLiteral("out_of_stock")));
    co_return false;
}

// Holds the punch back until the day's opening balance is known. It passes at once when there is
// no connection to ask over, when the cash drawer setting is not "on" or when a balance id is
// already stored. Otherwise the server is asked, and a reply of "false" opens the balance dialog,
// where just the result "added" lets the punch go on.
QCoro::Task<bool> ItemPunchHelper::openingBalanceGate()
{
    const QString drawer = KeyConst::retriveString(QStringLiteral("cash_drawer"));
    if (!checkconnection::isConnection()) co_return true;
    if (drawer != QLatin1String("on") || !dayBalance::storedBalanceId().isEmpty()) co_return true;

    QPointer<QWidget> context = ctx;
    const Json reply = co_await waiterAPI::dailybalanceInfo(context.data());
    if (!reply.is_object() || !reply.contains("daily_balance_addded")) {
        // The client codes already showed their message; any other reply
        // without the member would end the punch unexplained.
        if (!api::isClientCode(reply)) apiResponse.showMsg(context.data(), api::apiCatchErrorMsg(context.data()));
        co_return false;
    }
    const QString added = rec::textForm(reply, "daily_balance_addded");
    if (added == QLatin1String("false")) {
        punchdialogs::OpeningBalanceArgs args;
        args.changeMode = false;
        DialogResult r = co_await punchdialogs::openOpeningBalance(context.data(), args);
        co_return punchdialogs::isText(r, QStringLiteral("added"));
    }
    // A reply without balance_id stores an empty text and still lets this punch through.
    const OptText id = rec::textFormIfPresent(reply, "balance_id");
    KeyConst::saveString(QStringLiteral("daily_balance_id"), id.value_or(QString()));
    co_return true;
}

// --- checkSoldType -------------------------------------------------------------------

QCoro::Task<void> ItemPunchHelper::checkSoldType(Self self)
{
    // The item is read again from the catalogue for the current order type and replaces the
    // caller's copy, so prices and flags below are the stored ones. The branches are tried in
    // order and the first that fits ends the step: weighed, preset quantity, modifiers, combo or
    // package, quantity or price dialog, batch, and last a plain single unit.
    const QString orderType = currentOrderType();
    const std::optional<QString> platform = orderType.isEmpty() ? std::nullopt : std::optional<QString>(orderType);
    std::optional<DishPojo> stored = DBDishes::getDishData(textOf(self->dish.dishid), self->ctx.data(), platform);
    if (!stored) co_return;
    self->dish = std::move(*stored);
    DishPojo &d = self->dish;
    QWidget *c = self->ctx.data();

    // Tested before the preset quantity, because setDish takes whole numbers only. A preset weight
    // such as "1.25" is handed to the weight entry dialog as its starting value; with the USB
    // scale setting on, the scale dialog opens without it.
    if (textOf(d.soldBy) != QLatin1String("each")) {
        DialogResult r;
        if (KeyConst::retriveVal(QStringLiteral("weight_scale_usb"))) {
            punchdialogs::ScaleWeightArgs args;
            args.item = d;
            r = co_await punchdialogs::openScaleWeight(c, std::move(args));
        } else {
            punchdialogs::WeightEntryArgs args;
            args.item = d;
            args.weight = self->prefillVal;
            r = co_await punchdialogs::openWeightEntry(c, std::move(args));
        }
        if (punchdialogs::isText(r, QStringLiteral("added"))) {
            // "added" is not one of the actions refreshCart knows by name, so it takes that
            // method's last branch: the bill is worked out through cal(), and neither getOffer nor
            // updateQtyItem is called from there.
            QCoro::Task<void> after = afterAdd(self, QStringLiteral("added"), true);
            co_await std::move(after);
        }
        co_return;
    }
    // The quantity is already known, so no dialog opens, not even for an item with modifiers.
    // presetQty makes setDish add it to a line that is there: 3 punched onto a line of 2 gives 5.
    if (self->prefillVal && !self->preFillVar) {
        SetDishOptions preset;
        preset.presetQty = true;
        QCoro::Task<void> put = setDish(self, *self->prefillVal, preset);
        co_await std::move(put);
        co_return;
    }
    if (isTrue(d.preflag)) {
        // The modifier list is loaded just when the item came without one, so a list already on
        // the item is kept.
        if (d.modifierCat.empty()) d.modifierCat = DBModifier::getModifierList(textOf(d.dishid));
        punchdialogs::ItemDetailArgs args;
        args.item = d;
        args.preFillVar = self->preFillVar;
        args.prefillVal = self->prefillVal;
        DialogResult r = co_await punchdialogs::openItemDetail(c, std::move(args));
        if (punchdialogs::isText(r, QStringLiteral("added"))) afterAdd(self, QStringLiteral("add"), false);
        co_return;
    }
    // Unlike the modifier dialog above, which reports a line as "added", this one hands its
    // entries back and setDish builds the line. A result without "qty" counts as cancelled, and a
    // missing changePrice turns into an empty text, which setDish takes as no price entered.
    if (isTrue(d.comboFlag) || textOf(d.itemType) == QLatin1String("package")) {
        punchdialogs::ItemDetailArgs args;
        args.item = d;
        DialogResult r = co_await punchdialogs::openItemDetail(c, std::move(args));
        const std::optional<QVariantMap> m = punchdialogs::asMap(r);
        if (!m || !m->contains(QStringLiteral("qty"))) co_return;
        SetDishOptions o;
        o.changePrice = m->value(QStringLiteral("changePrice")).toString();
        o.note = m->value(QStringLiteral("note")).toString();
        QCoro::Task<void> put = setDish(self, m->value(QStringLiteral("qty")).toString(), o);
        co_await std::move(put);
        co_return;
    }

    // Plain item: the quantity dialog decision.
    self->qtyDialog = KeyConst::retriveVal(QStringLiteral("qty_dialog"));
    // The dialog opens by the setting or because the item's name may be typed. The decision
    // outlives the dialog: setDish reads qtyDialog to tell whether the quantity replaces that of
    // an existing line or one unit is added.
    if (!self->qtyDialog) self->qtyDialog = isTrue(d.allowOpenDishName);
    *self->m_qtyDialogCarry = self->qtyDialog;
    if (self->qtyDialog || isTrue(d.allowOpenPrice)) {
        punchdialogs::CustomQtyPriceArgs args;
        args.item = d;
        // When the dialog opens for an open price alone, the quantity is not asked and qtyDialog
        // stays false, so a merge adds one unit.
        args.showQty = self->qtyDialog;
        args.hideName = false;
        DialogResult r = co_await punchdialogs::openCustomQtyPrice(c, std::move(args));
        const std::optional<QVariantMap> m = punchdialogs::asMap(r);
        if (!m || !m->contains(QStringLiteral("qty"))) co_return;
        SetDishOptions o;
        o.changePrice = m->value(QStringLiteral("changePrice")).toString();
        if (m->contains(QStringLiteral("changeName"))) o.changeName = m->value(QStringLiteral("changeName")).toString();
        QCoro::Task<void> put = setDish(self, m->value(QStringLiteral("qty")).toString(), o);
        co_await std::move(put);
        co_return;
    }
    if (isTrue(d.batchWiseDiscount)) {
        const Json batches = co_await cuisineDishAPI::getItemBatch(textOf(d.dishid), c);
        if (!batches.is_array() || batches.empty()) co_return;
        punchdialogs::BatchPickerArgs args;
        args.dishname = textOf(self->dish.dishname);
        args.offers = textOf(self->dish.offers);
        args.batches = batches;
        args.edit = false;
        // ctx is read again instead of using c, which was taken before the wait for the batches:
        // if the widget was destroyed meanwhile, ctx gives null and c would dangle.
        DialogResult r = co_await punchdialogs::openBatchPicker(self->ctx.data(), std::move(args));
        const std::optional<QVariantMap> m = punchdialogs::asMap(r);
        if (!m) co_return;
        SetDishOptions o;
        // A batch id keeps setDish from merging, so each batch punch gets a line of its own.
        o.batchId = m->value(QStringLiteral("batchId")).toString();
        QCoro::Task<void> put = setDish(self, m->value(QStringLiteral("qty")).toString(), o);
        co_await std::move(put);
        co_return;
    }
    QCoro::Task<void> put = setDish(self, QStringLiteral("1"), SetDishOptions());
    co_await std::move(put);
}

QCoro::Task<void> ItemPunchHelper::afterAdd(Self self, QString action, bool waitRefresh)
{
    // From the search dialog the work moves to the billing screen: the dialog is closed here and
    // isSearch is cleared. Left set, it would make refreshCart close the topmost dialog once more
    // at its end, which by then could be a different one.
    if (self->isSearch) {
        closeTopDialog(self->ctx.data());
        self->ctx = billingContext();
        self->isSearch = false;
    } else if (self->searchCtrl) {
        self->searchCtrl();
    }
    // Relies on the new line having been appended at the end and on nothing else being appended
    // before this point.
    const int last = int(AppConst::dishorederlist.size()) - 1;
    if (waitRefresh) {
        QCoro::Task<void> refresh = self->refreshCart(last, action);
        co_await std::move(refresh);
    } else {
        // Started but not waited for: it runs up to its first wait and then goes on from the event
        // loop, so modifyItem below can begin before the cart is refreshed.
        self->refreshCart(last, action);
    }
    self->modifyItem(last);
}

// --- setDish ---------------------------------------------------------------------------

QCoro::Task<void> ItemPunchHelper::setDish(Self self, QString qty, SetDishOptions o)
{
    // Works in two parts: first it reads every number it needs, then it merges into a line or
    // builds a new one. A number that does not read ends the punch while the cart is still as it
    // was. The reference d stays valid over the waits because the frame holds self.
    DishPojo &d = self->dish;
    QWidget *c = self->ctx.data();
    // 1. Tax base.
    double rateSum = 0;
    // The rates of all taxes are added up, so two taxes of 2.5 give 5, and the last tax's
    // taxAmount decides how that whole sum is applied. An item without taxes has a sum of 0 and an
    // empty type.
    for (const TaxData &t : d.taxData) {
        const std::optional<double> r = number(t.value);
        if (!r) co_return;
        rateSum += *r;
    }
    const QString taxType = d.taxData.empty() ? QString() : textOf(d.taxData.back().taxAmount);
    // 2. Unit price.
    double price = 0, priceWt = 0, tax = 0;
    // A lone "." is what a price field holds when nothing but the point was typed; it counts as no
    // price, and the catalogue's price is used.
    const bool priceEntered = o.changePrice && !o.changePrice->isEmpty() && *o.changePrice != QLatin1String(".");
    if (priceEntered) {
        const std::optional<double> typed = number(o.changePrice);
        if (!typed) co_return;
        // A typed price is one unit's price. priceCal splits it by tax type and rate sum, so that
        // price, tax-free price and tax on the line belong together instead of mixing typed and
        // catalogue values.
        const QMap<QString, double> split = PrintFormat::priceCal(taxType, rateSum, *typed);
        price = split.value(QStringLiteral("cal_price"));
        priceWt = split.value(QStringLiteral("cal_price_without_tax"));
        tax = split.value(QStringLiteral("cal_tax"));
    } else {
        const auto p = number(d.price), w = number(d.priceWithoutTax), t = number(d.taxAmt);
        if (!p || !w || !t) co_return;
        price = *p;
        priceWt = *w;
        tax = *t;
    }
    // Only whole quantities get past here; a text such as "1.5" adds nothing.
    const std::optional<int64_t> qtyNumber = wholeNumber(qty);
    if (!qtyNumber) co_return;
    // 3.
    const bool separate = KeyConst::retriveVal(QStringLiteral("separate_item"));
    const bool withoutTax = discountPriceWithoutTax();
    // Items with modifiers or combo choices are not merged, since two punches of the same item can
    // differ in what was chosen. The separate_item setting extends this to every item.
    const bool ownLine = separate || isTrue(d.preflag) || isTrue(d.comboFlag);
    // 4.
    const bool cap = capApplies(d.compositeItemTrackStock, d.inStock, d.soldBy, d.purchasedUnitId, d.usedUnitId);
    // A stock text that is filled but does not read counts as 0, so with the cap in force a
    // positive quantity is refused.
    const double inStock = number(d.inStock).value_or(0);
    const QString stockText = textOf(d.inStock);
    const std::optional<int64_t> itemId = wholeNumber(d.dishid);
    if (!itemId) co_return;
    const bool hasDiscount = filled(d.discountAmount);
    std::optional<double> discountAmount;
    if (hasDiscount) {
        discountAmount = number(d.discountAmount);
        if (!discountAmount) co_return;
    }
    // Prices are compared as text in nameAndPriceMatch, so the punched price goes through the same
    // num() that writes line.price.
    const QString newPriceText = num(price);

    // Call it only when hasDiscount is true, as it reads *discountAmount unchecked. For 3 units at
    // 100 with 10 off each it passes a discount of 30 and a line value of 300 to capToLine; with
    // the tax-free rule the value comes from the tax-free price.
    auto offerDiscount = [&](double q, double unit, double unitWt) {
        const double value = q * (withoutTax ? unitWt : unit);
        const double disc = entryrules::capToLine(q * *discountAmount, value);
        return self->printFormat->billAmount(disc);
    };
    // Picks lines a further punch may join. A line that carries an orderdetailid or a percentage
    // other than 0 stays as it is; a percentage that does not read counts as 1 and so also rules
    // the line out.
    auto candidate = [&](const DishOrderPojo &l) {
        if (textOf(l.dishid) != textOf(d.dishid)) return false;
        if (l.orderdetailid) return false;
        if (filled(l.discountPer) && number(l.discountPer).value_or(1) != 0) return false;
        // A line that holds a share of the bill discount keeps it as given.
        if (filled(l.billDisc)) return false;
        return true;
    };
    // Name and price are compared just when they were typed for this punch. Without a typed name,
    // a line renamed earlier can still take the unit.
    auto nameAndPriceMatch = [&](const DishOrderPojo &l) {
        if (o.changeName && !o.changeName->isEmpty() && textOf(l.changename) != *o.changeName) return false;
        if (priceEntered && textOf(l.price) != newPriceText) return false;
        return true;
    };
    // Writes the merged quantity into line i; false when a number did not
    // read. The line's discounts go with it as + and - take them.
    auto updateLine = [&](size_t i, int64_t newQty, bool single) {
        // The changes are made on a copy that is written back after requantify has succeeded, so a
        // number that fails halfway leaves the cart's line whole.
        DishOrderPojo l = AppConst::dishorederlist[i];
        l.price = num(price);
        l.pWt = num(priceWt);
        l.taxAmt = num(tax);
        if (priceEntered) {
            l.priceperdish = num(price);
            l.perWt = num(priceWt);
        }
        // requantify takes an int, so a larger merged quantity is refused before the conversion
        // could cut it short.
        if (newQty > std::numeric_limits<int>::max() || !self->requantify(l, int(newQty))) return false;
        if (hasDiscount && single && !filled(l.discountPer)) l.discountPer = QStringLiteral("0");
        AppConst::dishorederlist[i] = std::move(l);
        return true;
    };

    // 5. Merge. A quantity entered in the quantity dialog replaces the
    // line's; a preset quantity is added; a plain punch adds one unit.
    auto mergedQty = [&](int64_t current) -> int64_t {
        // For a line of 2: a preset 3 gives 5, a 3 typed in the quantity dialog gives 3, and a
        // plain tap gives 3 whatever quantity text came along.
        if (o.presetQty) return current + *qtyNumber;
        return self->qtyDialog ? *qtyNumber : current + 1;
    };
    const auto &ids = AppConst::selidlist;
    const auto carrying = std::count(ids.begin(), ids.end(), *itemId);
    // The number of times the id stands in selidlist is the number of lines that carry the item.
    // With one such line its position leads straight to it; with several, the cart is searched.
    if (carrying > 0 && !ownLine && !o.batchId) {
        if (carrying == 1) {
            const size_t pos = size_t(std::find(ids.begin(), ids.end(), *itemId) - ids.begin());
            if (pos < AppConst::dishorederlist.size()) {
                const DishOrderPojo &l = AppConst::dishorederlist[pos];
                if (candidate(l) && nameAndPriceMatch(l)) {
                    const std::optional<int64_t> current = wholeNumber(l.qty);
                    if (!current) co_return;
                    const int64_t newQty = mergedQty(*current);
                    // The cap is held against the merged quantity: with 5 in stock and 5 on the
                    // line, one more makes 6 and is refused. Returning here also keeps the refused
                    // unit from becoming a new line below.
                    if (cap && inStock < double(newQty)) {
                        showStockToast(c, stockText);
                        co_return;
                    }
                    if (!updateLine(pos, newQty, true)) co_return;
                    QCoro::Task<void> refresh = self->refreshCart(int(pos), QStringLiteral("update"));
                    co_await std::move(refresh);
                    co_return;
                }
            }
        } else {
            // The first line that fits in name, price and stock takes the quantity. A line that
            // would go over the stock shows the toast and the search goes on; if the note still
            // stands at Refusal afterwards, no new line is made. A Mismatch leads on to a new
            // line.
            enum class Note { None, Mismatch, Refusal } note = Note::None;
            for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
                const DishOrderPojo &l = AppConst::dishorederlist[i];
                if (!candidate(l)) continue;
                if (!nameAndPriceMatch(l)) {
                    note = Note::Mismatch;
                    continue;
                }
                const std::optional<int64_t> current = wholeNumber(l.qty);
                if (!current) co_return;
                // The same rule as for one line.
                const int64_t newQty = mergedQty(*current);
                if (!cap || inStock >= double(newQty)) {
                    if (!updateLine(i, newQty, false)) co_return;
                    QCoro::Task<void> refresh = self->refreshCart(int(i), QStringLiteral("update"));
                    co_await std::move(refresh);
                    co_return;
                }
                showStockToast(c, stockText);
                note = Note::Refusal;
            }
            if (note == Note::Refusal) co_return;
        }
    }

    // 6. New line.
    if (cap && inStock < double(*qtyNumber)) {
        showStockToast(c, stockText);
        co_return;
    }
    DishOrderPojo line;
    line.dishid = d.dishid;
    line.dishname = d.dishname;
    line.secondDishName = d.secondDishName;
    line.dishimage = d.dishimage;
    if (o.changeName && !o.changeName->isEmpty()) line.changename = o.changeName;
    line.qty = qty;
    // isnew fixes how the prices are to be read: on a new line price and pWt are one unit's, on
    // any other line they stand for the whole quantity. requantify, unitDiscount and discountAt
    // divide by the quantity accordingly.
    line.isnew = true;
    line.status = QStringLiteral("0");
    line.prefid = QStringLiteral("0");
    line.prenm = QString();
    line.discount = textOf(d.discountAmount);
    line.comment = o.note;
    // Without a typed price the catalogue's own text is kept here, not a reformatted number.
    line.priceperdish = priceEntered ? num(price) : textOf(d.price);
    line.price = num(price);
    line.pWt = num(priceWt);
    line.perWt = priceEntered ? num(priceWt) : textOf(d.priceWithoutTax);
    line.taxAmt = num(tax);
    // Holds the sum of the tax rates and not an amount of money; the tax of one unit is in taxAmt.
    line.totTax = num(rateSum);
    line.cusineid = d.cusineid;
    line.description = d.description;
    line.preflag = d.preflag;
    line.soldBy = d.soldBy;
    line.pre = makeList(d.pre);
    line.taxdata = taxList(d.taxData);
    line.hsnNo = d.hsnNo;
    line.allowOpenPrice = d.allowOpenPrice;
    line.comboFlag = d.comboFlag;
    line.comboItem = makeList(d.comboItem);
    line.packageFlag = d.packageFlag;
    line.packageItem = makeList(d.packageItem);
    if (hasDiscount) {
        const auto unit = number(d.price), unitWt = number(d.priceWithoutTax);
        if (!unit || !unitWt) co_return;
        line.totDiscount = offerDiscount(double(*qtyNumber), *unit, *unitWt);
    }
    line.offer = textOf(d.offers);
    if (o.batchId) line.batchId = o.batchId;
    line.itemType = d.itemType;
    line.serviceDuration = d.serviceDuration;
    line.bufferDuration = d.bufferDuration;
    if (filled(d.cusinenm)) line.cusinenm = d.cusinenm;
    if (filled(d.mrp)) line.mrp = d.mrp;
    if (filled(d.savingAmt)) line.savingAmt = d.savingAmt;
    line.compositeItemTrackStock = d.compositeItemTrackStock;
    line.inStock = d.inStock;
    line.qtySlabs = d.qtySlabs;
    line.addedAt = QString::number(Clock::current().now().toMSecsSinceEpoch());

    // Has to follow the lines above that set offer, discount and totDiscount, since it takes them
    // back for a batch the item's offer does not cover.
    if (entryrules::batchOutsideOffer(o.batchId, d.offers)) {
        line.offer = QString();
        line.discount = QStringLiteral("0");
        line.totDiscount = QStringLiteral("0");
    }
    // The line goes in together with its item id, as the merge above finds lines through
    // selidlist. afterAdd then takes the last line of the cart for this one.
    OfferHelper::appendCartLine(std::move(line), *itemId);
    QCoro::Task<void> after = afterAdd(self, QStringLiteral("add"), true);
    co_await std::move(after);
}

// --- refreshCart -------------------------------------------------------------------------

QCoro::Task<void> ItemPunchHelper::refreshCart(int index, QString action)
{
    // Brings screen and offers in line with a change at `index`. "add" and "update" expect the
    // cart to hold the change already, while "remove" expects the line still to be there, because
    // the engine takes it out. Without a billing screen the steps on the link are skipped and the
    // engine still runs for these three actions.
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    auto engine = std::make_shared<OfferEngine>(billingContext());
    if (action == QLatin1String("add")) {
        // The new line is already in the cart, so a size of 1 means that the cart was empty before
        // this punch, and the token is made anew before offers are worked out.
        if (AppConst::dishorederlist.size() == 1 && link) {
            QCoro::Task<void> token = link->regenerateToken();
            co_await std::move(token);
        }
        QCoro::Task<void> offer = engine->getOffer(index);
        co_await std::move(offer);
        // The link is looked up again because the billing screen can have closed during the waits
        // above.
        if (PlaceOrderLink *l = PlaceOrderLink::placeOrderGlobalKey()) l->scrollToLast();
    } else if (action == QLatin1String("remove")) {
        if (link) {
            QCoro::Task<void> load = link->cartLoading();
            co_await std::move(load);
        }
        QCoro::Task<void> remove = engine->removeItem(index);
        co_await std::move(remove);
    } else if (action == QLatin1String("update")) {
        if (link) {
            const std::optional<double> offset = link->cartScrollOffset();
            // In portrait the cart is on screen when the menu is not shown; otherwise a scroll
            // offset tells that it is there. A cart that is not on screen is not reloaded, but the
            // engine still updates the line.
            const bool onScreen = link->isPortrait ? !link->menuShown : offset.has_value();
            if (onScreen) {
                QCoro::Task<void> load = link->cartLoading(offset);
                co_await std::move(load);
            }
        }
        QCoro::Task<void> update = engine->updateQtyItem(index);
        co_await std::move(update);
    } else {
        // Any other action, such as "added" from the weight dialogs, just has the bill worked out.
        // An index of -1, which names no line, reloads the cart as well.
        if (link) {
            QCoro::Task<void> cal = link->cal();
            co_await std::move(cal);
        }
        if (index == -1) {
            if (PlaceOrderLink *l = PlaceOrderLink::placeOrderGlobalKey()) {
                QCoro::Task<void> load = l->cartLoading();
                co_await std::move(load);
            }
        }
    }
    // Matters for a merge from the search dialog: setDish calls this method directly there, so
    // isSearch is still set and the dialog is closed here. For a new line afterAdd has already
    // done it.
    if (isSearch) {
        closeTopDialog(ctx.data());
    } else if (searchCtrl) {
        searchCtrl();
    }
}

// --- line edits ----------------------------------------------------------------------------

namespace {

// The line's offer has a timing group whose hours are not now.
bool offerClosedNow(const QWidget *context, const DishOrderPojo &line)
{
    const QString offer = line.offer.value_or(QString());
    // An offer without a timing group has no hours, so it is never closed by the clock.
    if (offer.isEmpty() || !offer.contains(QLatin1String("timing_group_id"))) return false;
    try {
        return !OfferGroupCheck::current().checkOfferGroup(context, offer, DBTimeGroup::getTmGroup());
    } catch (const std::exception &) {
        return true; // a group that does not read gives no offer, as for a tile tap
    }
}

} // namespace

// The + on a line, or a quantity chosen outright in selQty. It changes its own copy of the line;
// the cart is written in updateQty, so a refusal here leaves the cart alone.
QCoro::Task<void> ItemPunchHelper::incQty(DishOrderPojo line, int index, QWidget *context, std::optional<int> selQty)
{
    ctx = context;
    setPrintFormat(context);
    const std::optional<int64_t> current = wholeNumber(line.qty);
    if (!current) co_return;
    if (capApplies(line.compositeItemTrackStock, line.inStock, line.soldBy, line.pId, line.uId)) {
        const std::optional<double> stock = number(line.inStock);
        if (!stock) co_return;
        // With 5 in stock a line of 4 may still go to 5, and a line of 5 is refused.
        if (*stock <= double(*current)) {
            showStockToast(context, textOf(line.inStock));
            co_return;
        }
    }
    const int newQty = selQty ? *selQty : int(*current + 1);
    // A package line takes no more than the package has left.
    if (const std::optional<int> room = orderdlg::packageLineRoom(AppConst::dishorederlist, size_t(index), line);
        room && newQty > *room && newQty > *current) {
        // The refusal needs a quantity above both the room and the present one, so a line already
        // over its package's room can still be lowered through selQty. The room can be negative,
        // which the toast shows as 0.
        showStockToast(context, QString::number(std::max(*room, 0)));
        co_return;
    }
    QCoro::Task<void> set = updateQty(context, std::move(line), index, newQty);
    co_await std::move(set);
}

QCoro::Task<void> ItemPunchHelper::decQty(DishOrderPojo line, int index, QWidget *context)
{
    ctx = context;
    setPrintFormat(context);
    const std::optional<int64_t> current = wholeNumber(line.qty);
    if (!current) co_return;
    // Taking the last unit off removes the line instead of leaving it with quantity 0; the engine
    // does the removal through refreshCart.
    if (*current == 1) {
        refreshCart(index, QStringLiteral("remove"));
        co_return;
    }
    QCoro::Task<void> set = updateQty(context, std::move(line), index, int(*current - 1));
    co_await std::move(set);
}

// The discount on one unit. A fixed amount wins over a percentage; no discount gives 0, while
// nothing is returned for a number that does not read. On a line that is not new the price is for
// the whole quantity and is divided first: 200 for 4 units at 10 percent is 50 a unit, so 5 off
// each.
std::optional<double> ItemPunchHelper::unitDiscount(const DishOrderPojo &line, bool withoutTax)
{
    if (filled(line.discount)) return number(line.discount);
    if (!filled(line.discountPer)) return 0.0;
    const std::optional<double> per = number(line.discountPer);
    std::optional<double> unit = number(withoutTax ? line.pWt : line.price);
    if (!per || !unit) return std::nullopt;
    if (line.isnew != true) {
        const std::optional<int64_t> current = wholeNumber(line.qty);
        if (!current || *current == 0) return std::nullopt;
        *unit /= double(*current);
    }
    return *per * *unit / 100.0;
}

// Sets totDiscount for quantity q. While it runs, line.qty must still be the quantity that the
// line's price stands for, since a line that is not new gets its unit price from the two. False
// means that a number did not read or a division by 0 was avoided.
bool ItemPunchHelper::discountAt(DishOrderPojo &line, double q, bool withoutTax, const PrintFormat &fmt)
{
    // Once a timed offer closed on the line its own discount stays on the
    // units sold in its hours (offerQty), each an equal part; a unit taken
    // off takes its part. A bill share is on every unit.
    std::optional<double> took;
    if (filled(line.offerQty)) {
        took = number(line.offerQty);
        if (!took || !(*took > 0)) return false;
    }
    // Nothing is left here to work a unit's discount out from, so the total stays as it is until q
    // falls below the units that earned it. A total of 30 on an offerQty of 3 becomes 20 on 2 when
    // one of three units is taken off.
    if (!filled(line.discount) && !filled(line.discountPer)) {
        if (!took || q >= *took) return true;
        const std::optional<double> total = number(line.totDiscount);
        if (!total) return false;
        line.totDiscount = fmt.billAmount(*total * q / *took);
        line.offerQty = num(q);
        return true;
    }
    std::optional<double> unit = number(withoutTax ? line.pWt : line.price);
    if (!unit) return false;
    if (line.isnew != true) {
        const std::optional<int64_t> current = wholeNumber(line.qty);
        if (!current || *current == 0) return false;
        *unit /= double(*current);
    }
    const double basis = *unit;
    const std::optional<double> off = unitDiscount(line, withoutTax);
    if (!off) return false;
    // The line's own part and its bill share are rounded each on its own:
    // the share was given in whole units, and the two fractions added
    // could round to one unit more or less than the bill discount typed.
    const std::optional<double> bill = filled(line.billDisc) ? number(line.billDisc) : std::optional<double>(0.0);
    if (!bill) return false;
    // The own part covers at most offerQty units, the bill share all of them. With 12 off a unit,
    // 2 of it bill share, offerQty 3 and q 5, the own part is 3 x 10 = 30 and the share 5 x 2 =
    // 10, together 40. The share is capped to what the own part leaves of the line's value.
    const double ownUnits = took ? std::min(q, *took) : q;
    const double own = Money::parse(fmt.billAmount(entryrules::capToLine(ownUnits * (*off - *bill), q * basis)));
    const double share = Money::parse(fmt.billAmount(entryrules::capToLine(q * *bill, q * basis - own)));
    line.totDiscount = fmt.billAmount(own + share);
    // The discounted units shrink with the line but do not grow back: units added later were not
    // sold in the offer's hours.
    if (took && q < *took) line.offerQty = num(q);
    return true;
}

void ItemPunchHelper::dropClosedOffer(DishOrderPojo &line, int64_t q, const QWidget *context)
{
    const std::optional<int64_t> current = wholeNumber(line.qty);
    if (!current || q <= *current || !offerClosedNow(context, line)) return;
    line.offer = QString();
    line.discount = QString();
    if (number(line.discountPer).value_or(0) == 0) {
        line.discountPer = QString();
        line.offerQty = QString::number(*current);
    }
}

// For a line that was built anew with its own quantity and price: it takes over the discounts and
// the offer of the line it replaces, and the total is worked out for the new quantity. `held` is
// not changed. On false, `rebuilt` can already hold part of the carried values and should not be
// used.
bool ItemPunchHelper::carryDiscount(const DishOrderPojo &held, DishOrderPojo &rebuilt, bool withoutTax,
                                    const PrintFormat &fmt, const QWidget *context)
{
    const std::optional<double> q = number(rebuilt.qty);
    if (!q) return false;
    DishOrderPojo from = held;
    // Rounded up so that a part of a unit counts as growth: from 2 to 2.3 is compared as 3 against
    // 2.
    dropClosedOffer(from, int64_t(std::ceil(*q)), context);
    rebuilt.discount = from.discount;
    rebuilt.discountPer = from.discountPer;
    rebuilt.billDisc = from.billDisc;
    rebuilt.offer = from.offer;
    rebuilt.totDiscount = from.totDiscount;
    rebuilt.offerQty = from.offerQty;
    return discountAt(rebuilt, *q, withoutTax, fmt);
}

// Changes quantity, discounts, modifiers and prices of one line together. The steps before
// line.qty is written all need the old quantity, so their order matters. A false can come after
// the line was partly changed, so callers pass a copy and drop it on failure.
bool ItemPunchHelper::requantify(DishOrderPojo &line, int q)
{
    if (!printFormat) setPrintFormat(ctx.data());
    const bool withoutTax = discountPriceWithoutTax();
    // Units added while the line's timed offer is closed take none of it,
    // as a tile tap at that time gives them.
    dropClosedOffer(line, q, ctx.data());
    const std::optional<int64_t> current = wholeNumber(line.qty);
    auto u = number(line.price), w = number(line.pWt);
    if (!u || !w) return false;
    double U = *u, W = *w;
    // A new line's price is already one unit's. Any other line is brought down to a unit here and
    // multiplied up again at the end: 200 for 4 units is 50 each, so 5 units come to 250.
    const bool isNew = line.isnew == true;
    if (!isNew) {
        if (!current || *current == 0) return false;
        U /= double(*current);
        W /= double(*current);
    }
    AppConst::printLog(QStringLiteral("UPDATE QTY:") + textOf(line.dishname) + QLatin1Char(' ') + textOf(line.discount) +
                       QLatin1Char(' ') + textOf(line.offer));
    if (!discountAt(line, q, withoutTax, *printFormat)) return false;
    if (line.preArray && !line.preArray->empty()) {
        if (!current || *current == 0) return false;
        // A fresh list instead of an edit in place: preArray is a shared pointer, so the copied
        // line still shares its list with the line in the cart.
        auto rebuilt = makeList<VarPojo>();
        QStringList parts;
        for (const VarPojo &v : *line.preArray) {
            VarPojo nv = v;
            const std::optional<int64_t> oldA = wholeNumber(v.quantity);
            if (!oldA) return false;
            int64_t a = *oldA;
            // A count that divides evenly is taken as the whole line's and brought down to one
            // unit: 4 on a line of 2 is 2 a unit, so 6 for a quantity of 3. A count that does not
            // divide is taken as one unit's.
            if (a % *current == 0) a /= *current;
            a *= q;
            parts << QString::number(a) + QStringLiteral(" X ") + textOf(v.name);
            nv.quantity = QString::number(a);
            // Amounts grow with the count just on lines that are not new, whose amounts stand for
            // the whole quantity. A count of 0 is left out because it would be the divisor.
            if (!isNew && *oldA != 0) {
                const double f = double(a) / double(*oldA);
                const auto amt = number(v.amount), amtWt = number(v.amountWt);
                if (!amt || !amtWt) return false;
                nv.amount = num(*amt * f);
                nv.amountWt = num(*amtWt * f);
            }
            rebuilt->push_back(std::move(nv));
        }
        line.preArray = rebuilt;
        line.prenm = parts.join(QLatin1Char(','));
    }
    line.qty = QString::number(q);
    if (!isNew) {
        line.price = num(U * q);
        line.pWt = num(W * q);
    }
    return true;
}

QCoro::Task<void> ItemPunchHelper::updateQty(QWidget *context, DishOrderPojo line, int index, int q)
{
    if (!printFormat) setPrintFormat(context);
    if (!requantify(line, q)) co_return;
    // An index that is not in the cart ends the change here, before anything is written or
    // refreshed.
    if (index < 0 || size_t(index) >= AppConst::dishorederlist.size()) co_return;
    AppConst::dishorederlist[size_t(index)] = std::move(line);
    QCoro::Task<void> refresh = refreshCart(index, QStringLiteral("update"));
    co_await std::move(refresh);
}

// A line with a batch passes through the batch picker first, then every line gets the line editor.
// Cancelling the picker ends the edit with nothing changed. isOffer marks an offer's own line,
// which is not kept in the cart, so `index` must not be used to write it there.
QCoro::Task<void> ItemPunchHelper::updateCartItem(DishOrderPojo line, int index, QWidget *context, bool isOffer)
{
    ctx = context;
    // Two dialogs and a request are waited for below; the guard gives null if the screen was
    // closed meanwhile.
    QPointer<QWidget> guard(context);
    bool requantified = false;
    if (filled(line.batchId)) {
        const Json batches = co_await cuisineDishAPI::getItemBatch(textOf(line.dishid), context);
        if (!batches.is_array() || batches.empty()) co_return;
        // The picker gets just the batch this line was sold from, starting at the line's present
        // quantity, so that the edit changes the quantity and not the batch.
        Json kept = Json::array();
        for (const Json &b : batches) {
            if (b.is_object() && b.contains("id") && rec::textForm(b["id"]) == *line.batchId) kept.push_back(b);
        }
        if (!kept.empty()) kept[0]["qty"] = wholeNumber(line.qty).value_or(0);
        punchdialogs::BatchPickerArgs args;
        args.dishname = textOf(line.dishname);
        args.offers = textOf(line.offer);
        args.batches = kept;
        args.edit = true;
        DialogResult r = co_await punchdialogs::openBatchPicker(guard.data(), std::move(args));
        const std::optional<QVariantMap> m = punchdialogs::asMap(r);
        if (!m) co_return;
        // The new quantity takes its own discount, as + or - would give it.
        bool ok = false;
        const int q = m->value(QStringLiteral("qty")).toString().trimmed().toInt(&ok);
        if (!ok) co_return;
        // A present quantity that does not read counts as -1, so the one picked is treated as a
        // change.
        if (q != wholeNumber(line.qty).value_or(-1)) {
            if (!requantify(line, q)) co_return;
            requantified = true;
            // Written before the editor opens, so the picked quantity holds even when the editor
            // is closed without a result.
            if (!isOffer && index >= 0 && size_t(index) < AppConst::dishorederlist.size())
                AppConst::dishorederlist[size_t(index)] = line;
        }
    }
    punchdialogs::LineEditorArgs args;
    args.line = line;
    args.index = index;
    args.isOffer = isOffer;
    DialogResult r = co_await punchdialogs::openLineEditor(guard.data(), std::move(args));
    if (punchdialogs::isText(r, QStringLiteral("updated"))) {
        QCoro::Task<void> refresh = refreshCart(index, QStringLiteral("update"));
        co_await std::move(refresh);
    } else if (punchdialogs::isText(r, QStringLiteral("removed"))) {
        QCoro::Task<void> refresh = refreshCart(index, QStringLiteral("remove"));
        co_await std::move(refresh);
    } else if (requantified && !isOffer) {
        // Closed: the batch quantity stays, and the bill follows it.
        QCoro::Task<void> refresh = refreshCart(index, QStringLiteral("update"));
        co_await std::move(refresh);
    }
}

// Does nothing unless removeTaxFlag is set. The helper is a local of this coroutine, so the rule
// has to be waited for here: its object must outlive it.
QCoro::Task<void> ItemPunchHelper::modifyItem(int index)
{
    if (!ItemHelper::removeTaxFlag) co_return;
    ItemHelper helper;
    QCoro::Task<void> rule = helper.modifyItem(index);
    co_await std::move(rule);
}
