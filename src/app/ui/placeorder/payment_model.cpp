/*
 * Holds the state and arithmetic behind the payment dialog and the split dialog: arguments and
 * settings go in, totals, chips and message keys come out. copyArgs has to run before
 * applySettings, and prepareChips and buildPayModes before restoreDelivery, because the later
 * steps read what the earlier ones stored. Typing and taps that affect the amounts end in
 * setDiscount, which works the totals out from the cart lines and tells the screen through redraw
 * and onRecalculated. The discount reactions may call setText again when they cut an entry.
 * SplitModel stands apart and shares one total out over rows, comparing in minor units.
 */
#include "ui/placeorder/payment_model.h"
#include "model/bounded_json.h"

#include "billing/bill_adapter.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "flows/sale_router.h"
#include "provider/place_order_link.h"
#include "rules/cash_tender.h"
#include "rules/pay_mode_rules.h"
#include "rules/redemption.h"
#include "rules/settle_amounts.h"
#include "rules/order_dialog_rules.h"

#include <QDateTime>

#include <cmath>

namespace {

bool blankOrPoint(const QString &t) { return t.isEmpty() || t == QLatin1String("."); }

// Blank and "." read as 0 without reaching the parser; where no entry must differ from a typed 0,
// callers test blankOrPoint as well.
double num(const QString &t) { return blankOrPoint(t) ? 0 : Money::parse(t); }

QString lower(const OptText &t) { return t.value_or(QString()).toLower(); }

QString idOf(const std::optional<PaymentMode> &m) { return m ? m->id.value_or(QString()) : QString(); }

QString memberText(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    return rec::textForm(o, key);
}

// Arrays come through as well as objects; restoreDelivery reads the stored parts this way. Text
// that does not parse becomes a JSON null, so a type test is the check callers need.
Json parseObject(const QString &text)
{
    Json v = rec::parseBoundedOrDiscarded(text.toStdString());
    return v.is_discarded() ? Json() : v;
}

} // namespace

// Turns the loosely typed dialog arguments into plain fields. Where get finds no value, plain
// fields become empty, 0 or false and optional ones stay unset. A null map still gives an object,
// with no source to write back to.
std::shared_ptr<PaymentArgs> PaymentArgs::fromMap(PaymentDialogArgsPtr map)
{
    auto a = std::make_shared<PaymentArgs>();
    a->source = map;
    if (!map) return a;
    const PaymentDialogArgs &m = *map;
    auto text = [&m](const char *k) { return m.get<QString>(QString::fromLatin1(k)).value_or(QString()); };
    auto flag = [&m](const char *k) { return m.get<bool>(QString::fromLatin1(k)).value_or(false); };
    auto json = [&m](const char *k) { return m.get<Json>(QString::fromLatin1(k)); };
    a->grandTotal = m.get<double>(QStringLiteral("grandTotal")).value_or(0);
    a->subTotal = m.get<double>(QStringLiteral("subTotal")).value_or(0);
    a->setItemOffer = flag("setItemOffer");
    if (auto d = m.get<double>(QStringLiteral("itemDisc")))
        a->itemDisc = rec::numberText(*d);
    else
        a->itemDisc = text("itemDisc");
    a->action = text("action");
    a->offerId = text("offerId");
    a->offerName = text("offerName");
    a->orderNo = text("orderNo");
    a->token = text("token");
    a->displayToken = text("displayToken");
    a->isPackExist = flag("isPackExist");
    a->taxList = m.get<std::vector<TaxInvoicePojo>>(QStringLiteral("taxList")).value_or(std::vector<TaxInvoicePojo>{});
    a->barcodePay = flag("barcodePay");
    a->deliveryUpdate = flag("deliveryUpdate");
    a->paymentMode = m.get<PaymentMode>(QStringLiteral("paymentMode"));
    if (m.contains(QStringLiteral("quickOrderPrint"))) a->quickOrderPrint = m.get<bool>(QStringLiteral("quickOrderPrint")).value_or(true);
    // Two layers of optional: the outer says the key was given, the inner whether there is a
    // waiter. A key without a waiter clears the model's salesman in copyArgs; a missing key leaves
    // it alone.
    if (m.contains(QStringLiteral("salesman")))
        a->salesman = m.get<std::optional<Waiter>>(QStringLiteral("salesman")).value_or(std::optional<Waiter>{});
    if (auto c = m.get<QString>(QStringLiteral("quickComment"))) a->quickComment = c;
    a->cardMembership = m.get<CustomerPojo>(QStringLiteral("cardMembership"));
    a->tip = json("tip");
    a->loyaltyCust = m.get<CustomerPojo>(QStringLiteral("loyaltyCust"));
    a->qovaCust = json("qovaCust");
    a->reeloCust = json("reeloCust");
    a->advLoyaltyCust = json("advLoyaltyCust");
    if (auto o = m.get<QString>(QStringLiteral("orderType"))) a->orderType = o;
    a->walletBal = m.get<double>(QStringLiteral("walletBal"));
    return a;
}

void PaymentArgs::writeNumbers()
{
    if (!source) return;
    source->set(QStringLiteral("orderNo"), orderNo);
    source->set(QStringLiteral("token"), token);
    source->set(QStringLiteral("displayToken"), displayToken);
}

// Reads the key store into a plain snapshot. The model works from its copy, so a key changed while
// the dialog is open has no effect until load runs again and applySettings gets the result.
PaymentSettings PaymentSettings::load()
{
    PaymentSettings s;
    auto on = [](const char *k) { return KeyConst::retriveVal(QString::fromLatin1(k)); };
    auto str = [](const char *k) { return KeyConst::retriveString(QString::fromLatin1(k)); };
    s.printExtraKotComment = on("print_extra_kot_comment");
    s.secondDisplay = on("second_display");
    s.voiceBillAmount = on("voice_bill_amount");
    s.outletType = str("outlet_type");
    s.userId = str("waiterid");
    s.userName = str("username");
    s.restId = str("rest_id");
    s.restUniqueId = str("rest_uniq_id");
    s.quickCustDetail = on("quick_cust_detail");
    s.serviceChargeOn = on("service_charge");
    if (s.serviceChargeOn) s.serviceChargeLabel = str("custom_service_charge");
    s.businessType = str("type");
    s.allowDt = on("allow_dt");
    s.amountPoint = Money::parse(str("amount_point"));
    s.customerRequired = on("tcust");
    s.isRoundFmt = on("isRoundFmt");
    s.printOrderType = on("print_order_type");
    s.walletName = str("wallet_name");
    s.advanceOrder = str("advance_order");
    s.autoPrint = on("autoprint");
    s.paymentWiseCharges = str("payment_wise_charges");
    s.walletStatus = str("wallet_status");
    s.walletSettings = str("wallet_settings");
    s.printBarcode = on("print_barcode");
    s.packTakeaway = on("pack_takeaway");
    s.discountWithoutTax = on("discount_price_without_tax");
    s.printMinAmount = Money::parse(str("print_minamt"));
    s.salesmanSelection = on("salseman_selection");
    s.canteen = on("canteen");
    s.uploadOrderPhoto = on("upload_order_photo");
    s.manualIgst = on("manual_igst");
    s.b2bInvoice = on("b2b_invoice");
    s.reportingTime = str("reporting_time");
    s.deliveryChargesOn = on("delivery_charges");
    s.customDiscountOn = on("custom_discount_status");
    s.splitStatus = on("split_status");
    s.earnPointsAll = on("earn_points_all_orders");
    s.allowOtherPaymentMode = on("allow_other_payment_mode");
    s.defaultPaymentMode = str("default_payment_mode");
    s.defaultDineinOption = str("default_dinein_option");
    s.packagingCharge = str("packaging_charge");
    s.restState = str("rest_state");
    return s;
}

// Points the model at the app's global cart, offers and order screen, each through a function that
// can be replaced. tr, cartLines and offerLines are called without a test and must stay set; an
// empty couponLine means no coupon line.
PaymentModel::PaymentModel(std::shared_ptr<PaymentArgs> a) : args(std::move(a))
{
    tr = [](const QString &k) { return k; };
    cartLines = [] { return AppConst::dishorederlist; };
    offerLines = [] { return OfferHelper::offerItemList; };
    couponLine = []() -> std::optional<DishOrderPojo> {
        PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
        return link ? link->extraLine : std::nullopt;
    };
    advanceTime = orderTime = Clock::current().now();
}

// The cash chips carry this text and tapAmountChip puts it into the cash entry, so what the
// optional format hook returns has to stay readable by num.
QString PaymentModel::fmt(double v) const
{
    const QString plain = money.fmt(v);
    return format ? format(plain) : plain;
}

// Needs args to be non-null. Customers, the print flag and the salesman are copied only when
// given, so the model keeps earlier ones; the other fields are overwritten even by defaults. The
// totals are the caller's until setDiscount runs.
void PaymentModel::copyArgs()
{
    const PaymentArgs &a = *args;
    grandTotal = a.grandTotal;
    subTotal = a.subTotal;
    setItemOffer = a.setItemOffer;
    action = a.action;
    offerId = a.offerId;
    offerName = a.offerName;
    orderNo = a.orderNo;
    isPackExist = a.isPackExist;
    taxList = a.taxList;
    barcodePay = a.barcodePay;
    deliveryUpdate = a.deliveryUpdate;
    if (a.cardMembership) cardMembership = a.cardMembership;
    if (a.loyaltyCust) loyaltyCust = a.loyaltyCust;
    if (a.qovaCust) qovaCust = a.qovaCust;
    if (a.reeloCust) reeloCust = a.reeloCust;
    if (a.advLoyaltyCust) advLoyaltyCust = a.advLoyaltyCust;
    if (a.quickOrderPrint) quickOrderPrint = *a.quickOrderPrint;
    if (a.salesman) salesman = *a.salesman;
}

// Reads action and advLoyaltyCust, which copyArgs fills. The adjustments below go to the model's
// own copy of the settings, not to the stored keys.
void PaymentModel::applySettings(const PaymentSettings &s)
{
    settings = s;
    if (settings.serviceChargeOn && settings.serviceChargeLabel.isEmpty())
        settings.serviceChargeLabel = tr(QStringLiteral("service_charge"));
    if (action == QLatin1String("takeaway")) settings.uploadOrderPhoto = false;
    // applyLoyalty counts only as the JSON value true; a missing key, null or the text "true" does
    // not turn earning on. earnPoints is not cleared here, so an earlier "yes" stays.
    const bool applyLoyalty = advLoyaltyCust && advLoyaltyCust->is_object() && advLoyaltyCust->contains("applyLoyalty")
                              && (*advLoyaltyCust)["applyLoyalty"] == true;
    if (settings.earnPointsAll || applyLoyalty) earnPoints = QStringLiteral("yes");
}

QString PaymentModel::customChip() const { return tr(QStringLiteral("custom")); }

// Running it twice adds no second custom chip. That chip has to stay last, because restoreDelivery
// drops the last entry to get the presets. The two option lists are read by index: 0 is order now
// or pick up, 1 is advance order or delivery.
void PaymentModel::prepareChips()
{
    const QString custom = customChip();
    if (!serviceChargeChips.contains(custom)) serviceChargeChips.append(custom);
    if (!discountChips.contains(custom)) discountChips.append(custom);
    deliveryWhenOptions = {tr(QStringLiteral("btn_order_now")), tr(QStringLiteral("advance_order"))};
    deliveryTypeOptions = {tr(QStringLiteral("pick_up")), tr(QStringLiteral("delivery"))};
}

// Tries the time sources in order of weight: the time an unanswered sale was handed over with,
// then the opening time for a resumed cart, then addedAt of the first line. An empty cart or an
// addedAt that is no number leaves orderTime unchanged.
void PaymentModel::readOrderTime()
{
    const auto lines = cartLines();
    // A sale whose hand-over to the master is unanswered keeps the time it
    // went with: the master knows it by that.
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    if (sale && sale->unsettled && sale->unsettled->road == SaleRouter::kLanRoad && sale->lanOrderTime.isValid()) {
        orderTime = sale->lanOrderTime;
        return;
    }
    // A parked cart brought back is sold now (orderTime stays the time the
    // payment opened).
    if (sale && sale->resumedFromPark) return;
    // The punch writes addedAt; a line rebuilt from JSON has none.
    if (lines.empty() || !lines.front().addedAt) return;
    bool ok = false;
    const qint64 ms = lines.front().addedAt->toLongLong(&ok);
    if (ok) orderTime = QDateTime::fromMSecsSinceEpoch(ms);
}

// Rebuilds the list from nothing: stored modes in their order, then split, then wallet.
// chooseDefaultMode and restoreDelivery search this list, so they come after it.
void PaymentModel::buildPayModes(const std::vector<PaymentMode> &stored)
{
    const bool otherModes = settings.allowOtherPaymentMode || settings.outletType != QLatin1String("5");
    payModes.clear();
    for (const PaymentMode &m : stored) {
        // A food-court counter without other modes offers its wallet types only.
        if (!otherModes && m.fcWalletType != QStringLiteral("yes")) continue;
        payModes.push_back(m);
    }
    const bool delivery = action == QLatin1String("delivery");
    // The split entry is no stored mode but is made here with id "0", the id SplitModel passes
    // over in its own list. Deliveries, member cards and outlets without other modes do not get
    // it.
    if (!cardMembership && !delivery && otherModes && settings.splitStatus) {
        PaymentMode split;
        split.id = QStringLiteral("0");
        split.type = tr(QStringLiteral("txt_split"));
        payModes.push_back(split);
    }
    if (!delivery && settings.walletStatus == QLatin1String("enable")
        && settings.walletSettings == QLatin1String("enable")) {
        PaymentMode wallet;
        wallet.id = QStringLiteral("-6");
        wallet.type = settings.walletName;
        payModes.push_back(wallet);
    }
}

// Without a default the first mode of type "cash", in any letter case, is taken; with one the id
// has to match. A default of "7" with no such mode selects nothing, not cash, and selMode keeps
// its earlier value.
void PaymentModel::chooseDefaultMode()
{
    const QString def = settings.defaultPaymentMode;
    for (const PaymentMode &m : payModes) {
        if (def.isEmpty() ? lower(m.type) == QLatin1String("cash") : m.id == def) {
            selMode = m;
            return;
        }
    }
}

// Take-away gets one fixed label or a choice of two, delivery its own label, and other actions
// leave orderType as it was. packagingApplies compares orderType with the same translated text, so
// both places have to use the same key.
void PaymentModel::chooseOrderType(bool tarvellon)
{
    if (action == QLatin1String("takeaway")) {
        const QString bt = settings.businessType;
        if (tarvellon || (bt != QLatin1String("1") && bt != QLatin1String("3")) || !settings.printOrderType) {
            orderType = tr(QStringLiteral("txt_take_away"));
        } else {
            orderTypes = {tr(QStringLiteral("txt_take_away")), tr(QStringLiteral("dinein"))};
            orderType = settings.defaultDineinOption == QLatin1String("take_away") ? orderTypes[0] : orderTypes[1];
        }
        if (quickMode && args->orderType && !args->orderType->isEmpty()) orderType = *args->orderType;
    } else if (action == QLatin1String("delivery")) {
        orderType = tr(QStringLiteral("delivery"));
    }
}

// Stores the tip without recalculating, so it belongs before setDiscount, which adds it to the
// payable: 450 and a tip of 20 give a grandTotal of 470.
void PaymentModel::readTip()
{
    if (!args->tip) return;
    tip = *args->tip;
    if (tip.is_object()) tipAmount = Money::parse(memberText(tip, "tip_amount"));
}

// Sets the delivery defaults, then lays a stored order over them when one is being updated.
// value() gives an empty text instead of failing if the option lists were not filled.
void PaymentModel::restoreDelivery(const std::optional<SendOrderPojo> &stored)
{
    if (action != QLatin1String("delivery")) return;
    packagingText = settings.packagingCharge;
    deliveryWhen = deliveryWhenOptions.value(0);
    deliveryType = deliveryTypeOptions.value(1);
    if (!deliveryUpdate || !stored) return;
    deliveryOrder = stored;
    const SendOrderPojo &o = *stored;
    packagingText = o.packagingCharge.value_or(QString());
    if (o.deliveryCharge && !o.deliveryCharge->isEmpty()) deliveryChargeText = *o.deliveryCharge;
    if (o.isAdvanceOrder == QStringLiteral("yes")) {
        deliveryWhen = deliveryWhenOptions.value(1);
        advanceTime = QDateTime::fromString(o.deliveryPickTime.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        advanceTimeText = advanceTime.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    if (o.deliveryType == QStringLiteral("takeaway")) deliveryType = deliveryTypeOptions.value(0);
    // An order paid in parts shows the mode of its first part. If the parts do not parse or the
    // list is empty, mode is empty and the earlier selection stays.
    QString mode = o.payMode.value_or(QString());
    if (o.partPaymentFlag == QStringLiteral("yes")) {
        const Json parts = parseObject(o.partPaymentAmt.value_or(QString()));
        mode = parts.is_array() && !parts.empty() ? memberText(parts[0], "payment_mode") : QString();
    }
    if (!mode.isEmpty()) {
        for (const PaymentMode &m : payModes) {
            if (m.id == mode) {
                selMode = m;
                break;
            }
        }
    }
    // The stored discount.
    const QString disc = o.discount.value_or(QString());
    if (disc.isEmpty() || disc == QLatin1String("0")) return;
    const Json d = parseObject(disc);
    if (!d.is_object()) return;
    // The percentage decides: {"discount_per":"10"} restores 10 percent, while
    // {"discount_per":"0","discount_amount":"25"} falls to the second branch and restores 25 off.
    // A null percentage reads as "0".
    QString per = d.contains("discount_per") ? memberText(d, "discount_per") : QString();
    if (d.contains("discount_per") && per.isEmpty()) per = QStringLiteral("0");
    if (d.contains("discount_per") && Money::parse(per) > 0) {
        const QStringList presets = discountChips.mid(0, discountChips.size() - 1);
        customDiscount = !presets.contains(per);
        // The type goes first, because setText runs discountPerChange, which ignores the text
        // unless the type is "per" or a percentage offer is chosen.
        discountType = QStringLiteral("per");
        discountPer = per;
        setText(Field::disPer, per);
    } else if (d.contains("discount_amount")) {
        const QString amt = memberText(d, "discount_amount");
        dis_amt = Money::parse(amt);
        discountType = QStringLiteral("amount");
        setText(Field::disAmt, amt);
    }
}

// Picks one source of bill discount, in this order: qovaCust, reeloCust, advLoyaltyCust, then the
// outlet's own offers. A programme customer taken up here wins even if its offer rows are empty,
// so two programmes are not added together.
void PaymentModel::setDiscountChip(const OfferSources &src)
{
    showDiscount = false;
    // A fixed redemption is money off the bill: the bill discount that takes
    // just that off, through the outlet's discount rule and the tax.
    auto redeemAmount = [this](const QString &value) {
        const double amount = num(value);
        const double discount = amount > 0 ? redemptionDiscount(0, amount).discount : amount;
        // The programme's own text while the discount is the amount itself.
        const QString t = money.units(discount) == money.units(amount) ? value : rec::numberText(discount);
        // The offer gets the amount before the entry does: discountAmtChange accepts the text for
        // an amount offer only if its discountAmt is not empty. selDiscount must be set before
        // this lambda runs, as it is used without a test.
        selDiscount->discountAmt = t;
        setText(Field::disAmt, t);
    };
    // Handles a programme whose redemption may carry a code. With a code, the type key separates a
    // fixed amount from a percentage; without one, "discount_value" is taken as money. The keys
    // are parameters because the programmes name them differently.
    auto applyProgramme = [this, &redeemAmount](const std::vector<DiscountPojo> &rows, const Json &m, const char *code,
                                                const char *on, const char *maxKey, const char *typeKey,
                                                const char *valueKey) {
        if (rows.empty()) return;
        selDiscount = rows.front();
        // An item coupon or reward came off its cart lines already.
        if (m.contains(code) && redemption::onItems(m)) return;
        if (m.contains(code)) {
            // The cap is copied only for a bill-wide code that names one. It has to be in place
            // before the setText below, whose reaction applies it through atOfferMaximum.
            if (memberText(m, on) == QLatin1String("bill") && m.contains(maxKey))
                selDiscount->maxAmtDiscount = memberText(m, maxKey);
            const QString value = memberText(m, valueKey);
            if (memberText(m, typeKey) == QLatin1String("fixed")) {
                selDiscount->discountType = QStringLiteral("amount");
                redeemAmount(value);
            } else {
                selDiscount->discountType = QStringLiteral("percentage");
                selDiscount->discountPercentage = value;
                setText(Field::disPer, value);
            }
        } else {
            redeemAmount(memberText(m, "discount_value"));
        }
    };
    if (qovaCust) {
        const QString points = memberText(*qovaCust, "redeem_point");
        for (const DiscountPojo &d : src.qova) {
            selDiscount = d;
            redeemAmount(points);
        }
    } else if (reeloCust) {
        applyProgramme(src.reelo, *reeloCust, "coupon_code", "discount_on", "max_discount", "discount_type",
                       "discount_value");
    } else if (advLoyaltyCust && !advLoyaltyCust->contains("action")) {
        applyProgramme(src.advLoyalty, *advLoyaltyCust, "reward_code", "reward_on", "max_discount_amt", "reward_type",
                       "reward_value");
    } else if (!isMirvo()) {
        // An advLoyaltyCust that holds "action" ends up here too. Loyalty offers follow the bill
        // offers, and only for a customer with points; the index given to tapOffer counts through
        // both.
        discounts = src.billOffers;
        if (loyaltyCust && loyaltyCust->points && !loyaltyCust->points->isEmpty())
            discounts.insert(discounts.end(), src.loyaltyOffers.begin(), src.loyaltyOffers.end());
        showDiscount = !src.tarvellon && (discounts.empty() || settings.customDiscountOn);
    }
    redraw();
}

// --- text entries ------------------------------------------------------------

QString PaymentModel::text(Field f) const
{
    switch (f) {
    case Field::scPer: return scPerText;
    case Field::scAmt: return scAmtText;
    case Field::disAmt: return disAmtText;
    case Field::disPer: return disPerText;
    case Field::cash: return cashText;
    case Field::packaging: return packagingText;
    case Field::deliveryCharge: return deliveryChargeText;
    }
    return {};
}

// Stores the text and runs the field's reaction, so typing and filling by code take the same path.
// A service text recalculates only while its own segment is active; the discount reactions make a
// similar check themselves.
void PaymentModel::setText(Field f, const QString &t)
{
    QString *slot = nullptr;
    switch (f) {
    case Field::scPer: slot = &scPerText; break;
    case Field::scAmt: slot = &scAmtText; break;
    case Field::disAmt: slot = &disAmtText; break;
    case Field::disPer: slot = &disPerText; break;
    case Field::cash: slot = &cashText; break;
    case Field::packaging: slot = &packagingText; break;
    case Field::deliveryCharge: slot = &deliveryChargeText; break;
    }
    // Equal text runs no reaction. That ends the nested call after a cut entry, and it is why
    // tapServiceChip and tapOffer start the recalculation themselves when the text stays the same.
    if (*slot == t) return;
    *slot = t;
    switch (f) {
    case Field::scPer:
        if (settings.serviceChargeOn && serviceChargeType == QLatin1String("per")) setDiscount();
        break;
    case Field::scAmt:
        if (settings.serviceChargeOn && serviceChargeType == QLatin1String("amount")) setDiscount();
        break;
    case Field::disAmt: discountAmtChange(); break;
    case Field::disPer: discountPerChange(); break;
    case Field::cash:
        recomputeChange();
        redraw();
        break;
    case Field::packaging:
    case Field::deliveryCharge: setDiscount(); break;
    }
}

// --- discount and charges --------------------------------------------------------

double PaymentModel::discountBase() const
{
    // Percentages are taken of this amount, and typed amounts are cut to it. Without an order
    // screen it is 0, so a typed 50 becomes 0.
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) return 0;
    return settings.discountWithoutTax ? link->discountableBase : link->discountableGross;
}

// Turns the percentage text into dis_amt. The text counts while the percent segment is active or
// the chosen offer is a percentage; otherwise it is ignored and nothing is recalculated.
void PaymentModel::discountPerChange()
{
    const double base = discountBase();
    const bool offerPer = selDiscount && selDiscount->discountType == QStringLiteral("percentage");
    if (discountType != QLatin1String("per") && !offerPer) return;
    double v = num(disPerText);
    if (v > 100) {
        setText(Field::disPer, QStringLiteral("100")); // runs this again with 100
        return;
    }
    if (v != 0) {
        discountPercent = v;
        dis_amt = settle::percentOf(v, base);
    } else {
        discountPercent = 0;
        dis_amt = 0;
    }
    // An offer can limit its amount, and the percentage is then worked back to match. On a base of
    // 500, 20 percent gives 100; a maximum of 60 cuts dis_amt to 60 and discountPercent to 60 *
    // 100 / 500 = 12.
    const double capped = settle::atOfferMaximum(dis_amt, selDiscount);
    if (capped < dis_amt) {
        dis_amt = capped;
        discountPercent = base != 0 ? capped * 100 / base : 0;
    }
    setDiscount();
}

// The amount counterpart of discountPerChange; bingageDiscount lets the text count as well. The
// percentage follows from the amount: 45 off a base of 450 gives 10, and a base of 0 gives 0
// instead of a division by zero.
void PaymentModel::discountAmtChange()
{
    const double base = discountBase();
    const bool offerAmt = selDiscount && selDiscount->discountType == QStringLiteral("amount") && selDiscount->discountAmt
                          && !selDiscount->discountAmt->isEmpty();
    if (discountType != QLatin1String("amount") && !offerAmt && !bingageDiscount) return;
    const double v = num(disAmtText);
    if (!blankOrPoint(disAmtText) && v > base) {
        dis_amt = base;
        setText(Field::disAmt, rec::numberText(base)); // runs this again with the base
        return;
    }
    if (v != 0) {
        dis_amt = v;
        discountPercent = base != 0 ? v * 100 / base : 0;
    } else {
        dis_amt = 0;
        discountPercent = 0;
    }
    setDiscount();
}

// The text of the newly chosen segment is cleared directly, not through setText, so no reaction
// runs and the single setDiscount at the end sees both discount values at 0. Tapping the active
// segment changes nothing.
void PaymentModel::tapDiscountSegment(const QString &type)
{
    if (discountType == type) return;
    discountType = type;
    if (type == QLatin1String("per")) {
        disPerText.clear();
        discountPer.clear();
    } else {
        disAmtText.clear();
    }
    dis_amt = 0;
    discountPercent = 0;
    setDiscount();
}

bool PaymentModel::discountChipChosen(const QString &chip) const
{
    if (!discounts.empty() && selDiscount) return false;
    return chip == discountPer;
}

// Returns true when a percentage was filled in while nonDiscLines is not empty, so the caller can
// alert. The custom chip starts with an empty text and gives false. Tapping the chosen chip takes
// it off.
bool PaymentModel::tapDiscountChip(const QString &chip)
{
    if (discountChipChosen(chip)) {
        customDiscount = false;
        discountPer.clear();
        setText(Field::disPer, QString());
        redraw();
        return false;
    }
    // The offer is let go before setText, since discountPerChange would otherwise cap the new
    // percentage at that offer's maximum.
    if (!discounts.empty() && selDiscount) selDiscount.reset();
    customDiscount = chip == customChip();
    discountPer = chip;
    setText(Field::disPer, customDiscount ? QString() : chip);
    const bool alert = !disPerText.isEmpty() && !nonDiscLines.empty();
    redraw();
    return alert;
}

void PaymentModel::tapServiceSegment(const QString &type)
{
    if (serviceChargeType == type) return;
    serviceChargeType = type;
    if (type == QLatin1String("per")) {
        scAmtText.clear();
    } else {
        customServiceCharge = false;
        serviceChargeChip.clear();
        scPerText.clear();
    }
    setDiscount();
}

void PaymentModel::tapServiceChip(const QString &chip)
{
    if (chip == serviceChargeChip) {
        customServiceCharge = false;
        serviceChargeChip.clear();
        // With the custom chip chosen and nothing typed, the text is already empty and the setText
        // below would return without recalculating.
        if (scPerText.isEmpty()) setDiscount();
        setText(Field::scPer, QString());
    } else {
        customServiceCharge = chip == customChip();
        serviceChargeChip = chip;
        const QString t = customServiceCharge ? QString() : chip;
        if (scPerText == t) setDiscount(); // same text: the chip still changes the charge
        setText(Field::scPer, t);
    }
    redraw();
}

// Collects the charges for one calculation. A chip "10" gives 10 percent, the custom chip with
// "7.5" typed gives 7.5, and a blank custom text leaves servicePercent at its default. Packaging
// and delivery are passed in, so the caller decides whether they count.
BillCharges PaymentModel::charges(double packaging, double delivery) const
{
    BillCharges c;
    if (serviceChargeType == QLatin1String("per")) {
        if (customServiceCharge && !blankOrPoint(scPerText))
            c.servicePercent = num(scPerText);
        else if (!customServiceCharge && !serviceChargeChip.isEmpty())
            c.servicePercent = Money::parse(serviceChargeChip);
    } else if (serviceChargeType == QLatin1String("amount")) {
        c.serviceAmount = num(scAmtText);
    }
    c.charge2 = packaging;
    c.charge3 = delivery;
    if (settings.paymentWiseCharges == QLatin1String("enable") && selMode && selMode->perCharge
        && !selMode->perCharge->isEmpty())
        c.totalPercent = Money::parse(selMode->perCharge);
    return c;
}

std::vector<DishOrderPojo> PaymentModel::billItems() const
{
    return SaleRouter::saleLines(cartLines(), offerLines(), couponLine ? couponLine() : std::nullopt, action);
}

// The configured calculator serves while no mode is chosen or the chosen one takes cash rounding;
// other modes get one built from money alone. A change of mode can therefore change roundiff and
// the grand total.
BillCalculator PaymentModel::activeCalculator() const
{
    if (calculator && (!selMode || paymodes::takesCashRounding(*selMode))) return *calculator;
    return BillCalculator(money);
}

// Without ch no charges are added; billDrop and redemptionDiscount call it so, because they
// compare line totals only. Nothing is stored in the model, so trial discounts leave the shown
// bill unchanged.
BillResult PaymentModel::calcBill(double discountAmount, std::optional<BillCharges> ch) const
{
    const BillCalculator calc = activeCalculator();
    const auto lines = BillAdapter::fromDishes(billItems(), discItems, settings.discountWithoutTax,
                                               cardMembership.has_value());
    const BillDiscount d = BillAdapter::billDiscount(BillDiscountType::amount, discountAmount, settings.discountWithoutTax);
    return calc.calculate(lines, ch.value_or(BillCharges{}), d);
}

double PaymentModel::billDrop(double from, double to) const
{
    const auto linesTotal = [this](double disAmt) {
        int64_t sum = 0;
        for (const BillLineResult &l : calcBill(disAmt).lines) sum += money.units(l.d1);
        return sum;
    };
    return money.fromUnits(std::max<int64_t>(0, linesTotal(std::max(0.0, from)) - linesTotal(std::max(0.0, to))));
}

// Returns the whole bill discount, `from` included, that takes up to `amount` off, and the drop it
// gives. Where the discount also takes off an 18 % tax, an amount of 118 ends near a discount of
// 100. With nothing to take, `from` comes back with a drop of 0.
PaymentModel::RedemptionDiscount PaymentModel::redemptionDiscount(double from, double amount) const
{
    // A bill discount is spread by the outlet's rule: off the prices without
    // tax it takes its tax off too, and the rounded shares of a discount off
    // lines with tax on top can come a unit apart. The partner redeemed an
    // amount of money, so the discount is worked back until the bill drops by
    // exactly that. Some drops no discount gives (a unit of discount before
    // 18 % tax takes 1 or 2 units off); then the nearest one below, so the
    // shop never gives more than was redeemed.
    const int64_t start = money.units(std::max(0.0, from));
    const int64_t want = money.units(std::max(0.0, amount));
    RedemptionDiscount out{money.fromUnits(start), 0};
    if (want <= 0) return out;
    const auto linesTotal = [this](int64_t disAmt) {
        int64_t sum = 0;
        for (const BillLineResult &l : calcBill(money.fromUnits(disAmt)).lines) sum += money.units(l.d1);
        return sum;
    };
    const int64_t before = linesTotal(start);
    const auto dropAt = [&](int64_t disAmt) { return before - linesTotal(disAmt); };
    // The discount entry takes no more than the discountable part.
    const int64_t top = std::max(start, money.units(discountBase()));
    // The search does not ask for more than the bill can give: if 500 is wanted and the largest
    // discount drops 300, the target is 300.
    const int64_t target = std::min(want, dropAt(top));
    if (target <= 0) return out;
    // The drop grows with the discount; find the least discount reaching it.
    int64_t lo = start, hi = top;
    // A midpoint that reaches the target stays a candidate and one that falls short is left out,
    // so lo closes in on the least discount that reaches it, as far as the drop rises evenly.
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (dropAt(mid) >= target) hi = mid;
        else lo = mid + 1;
    }
    // Rounded shares make the drop step unevenly: look a few units around.
    int64_t best = start, bestDrop = 0;
    for (int64_t x = std::max(start, lo - 3); x <= std::min(top, lo + 3); ++x) {
        const int64_t d = dropAt(x);
        // Drops above the target are passed over, and equal drops keep the smaller discount found
        // first. An exact hit ends the loop; otherwise the largest drop below the target remains.
        if (d > target || d <= bestDrop) continue;
        best = x;
        bestDrop = d;
        if (d == target) break;
    }
    out.discount = money.fromUnits(best);
    out.drop = money.fromUnits(bestDrop);
    return out;
}

BillCharges PaymentModel::currentCharges() const
{
    const double delivery = deliveryChargeApplies() ? num(deliveryChargeText) : 0;
    const double packaging = packagingApplies() ? num(packagingText) : 0;
    return charges(packaging, delivery);
}

BillResult PaymentModel::calcLines(const std::vector<DishOrderPojo> &items, double disAmt) const
{
    const BillCalculator calc = activeCalculator();
    const auto lines = BillAdapter::fromDishes(items, discItems, settings.discountWithoutTax, cardMembership.has_value());
    const BillDiscount d = BillAdapter::billDiscount(BillDiscountType::amount, disAmt, settings.discountWithoutTax);
    return calc.calculate(lines, currentCharges(), d);
}

bool PaymentModel::packagingApplies() const
{
    return PlaceOrderGlobals::deliveryOrderMode
           || (settings.packTakeaway && orderType == tr(QStringLiteral("txt_take_away")));
}

bool PaymentModel::packagingFieldShown() const
{
    return action == QLatin1String("delivery")
           || (settings.packTakeaway && orderType == tr(QStringLiteral("txt_take_away")));
}

bool PaymentModel::chargeRowShown() const { return deliveryChargeApplies() || packagingFieldShown(); }

bool PaymentModel::deliveryChargeApplies() const
{
    return settle::deliveryChargeCounts(settings.deliveryChargesOn,
                                        deliveryUpdate && deliveryOrder ? deliveryOrder->deliveryCharge : std::nullopt);
}

// `left` includes the tip, which is taken out before rounding and added back with onTop: 120 with
// a tip of 20 rounds 100, then adds 20 and onTop. It neither redraws nor calls onRecalculated, and
// a later setDiscount overwrites its result.
void PaymentModel::redeemedTo(double left, double onTop)
{
    // The tip is paid on top of the bill and takes no rounding.
    const BillCalculator::Rounded r = activeCalculator().roundedAgain(left - tipAmount, roundiff);
    roundiff = r.roundOff;
    grandTotal = money.fromUnits(money.units(r.payable) + money.units(tipAmount) + money.units(onTop));
    recomputeChange();
}

// Works from the lines, dis_amt and the current charges without using earlier totals, so repeated
// runs do not add up. Callers set their inputs first and call it last.
void PaymentModel::setDiscount()
{
    discountTotal = serviceChargeAmt = ptCharge = 0;
    const BillResult r = calcBill(dis_amt, currentCharges());
    double gross = 0, net = 0;
    // d2 adds up to the gross and d1 to the net: 500 and 450 give a subTotal of 500 and a
    // discountWithTax of 50. discountTotal adds the calculator's own line and bill discounts
    // instead, and discountShown picks between the two.
    for (const BillLineResult &l : r.lines) {
        gross += l.d2;
        net += l.d1;
    }
    subTotal = money.r(gross);
    discountWithTax = money.r(gross - net);
    lineDiscountTotal = r.lineDiscountTotal;
    discountTotal = money.r(r.lineDiscountTotal + r.billDiscountTotal);
    serviceChargeAmt = r.serviceCharge;
    ptCharge = r.percentCharge;
    roundiff = r.roundOff;
    // The tip is paid on top of the bill: cash, card and gateway take it too.
    grandTotal = money.fromUnits(money.units(r.payable) + money.units(tipAmount));
    taxRows = BillAdapter::taxInvoice(r, money);
    recomputeChange();
    redraw();
    if (onRecalculated) onRecalculated();
}

// --- screen rules ----------------------------------------------------------------

double PaymentModel::discountShown() const { return settings.discountWithoutTax ? discountTotal : discountWithTax; }

bool PaymentModel::quickSettlement() const
{
    return (quickMode || barcodePay) && action == QLatin1String("takeaway");
}

void PaymentModel::recomputeChange()
{
    changeAmt = 0;
    if (selMode && lower(selMode->type) == QLatin1String("cash")) changeAmt = cashtender::change(cashText, grandTotal);
}

// A second tap on the chosen mode clears it. Choosing a mode other than cash empties the cash
// text, so no tendered amount stays behind. The mode affects rounding and its own percentage,
// hence the full recalculation.
void PaymentModel::tapPayMode(size_t index)
{
    if (index >= payModes.size()) return;
    const PaymentMode &m = payModes[index];
    if (selMode && idOf(selMode) == m.id.value_or(QString())) {
        selMode.reset();
    } else {
        selMode = m;
        if (lower(m.type) != QLatin1String("cash")) setText(Field::cash, QString());
    }
    setDiscount(); // the cash chips follow from the recalculation
}

// Packaging on take-away depends on the order type, so that case recalculates; otherwise a redraw
// is enough. A second tap clears the type, which mainButtonGuard then refuses unless the action is
// "dinein".
void PaymentModel::tapOrderType(const QString &type)
{
    orderType = orderType == type ? QString() : type;
    if (settings.packTakeaway && action == QLatin1String("takeaway"))
        setDiscount();
    else
        redraw();
}

void PaymentModel::tapDeliveryWhen(const QString &v)
{
    if (isMirvo()) return;
    deliveryWhen = deliveryWhen == v ? QString() : v;
    redraw();
}

void PaymentModel::tapDeliveryType(const QString &v)
{
    if (isMirvo()) return;
    deliveryType = deliveryType == v ? QString() : v;
    redraw();
}

// Puts the exact total first, then the rounded one, the extras and the custom chip, leaving out
// repeats. With two decimals, 249.60 gives "249.60" and "250.00", while 250 gives one chip for
// both. Without cash as the mode the list stays empty.
void PaymentModel::buildAmountChips(const QStringList &extra)
{
    amountChips.clear();
    if (!selMode || lower(selMode->type) != QLatin1String("cash")) {
        redraw();
        return;
    }
    QStringList all;
    all << fmt(grandTotal) << fmt(std::round(grandTotal)) << extra << customChip().toUpper();
    for (const QString &c : all)
        if (!amountChips.contains(c)) amountChips << c;
    redraw();
}

bool PaymentModel::tapAmountChip(const QString &chip)
{
    const bool custom = chip == customChip().toUpper() && !amountChips.isEmpty() && amountChips.last() == chip;
    if (custom) {
        if (amountChip != chip) {
            customAmount = true;
            amountChip = chip;
            setText(Field::cash, QString());
            redraw();
        }
        return true;
    }
    if (amountChip == chip) {
        amountChip.clear();
        customAmount = false;
        setText(Field::cash, QString());
    } else {
        customAmount = false;
        amountChip = chip;
        setText(Field::cash, chip);
    }
    redraw();
    return false;
}

bool PaymentModel::cashAreaShown() const
{
    return action != QLatin1String("delivery") && selMode && lower(selMode->type) == QLatin1String("cash");
}

bool PaymentModel::partialButtonShown() const
{
    if (igstChosen || b2bChosen) return false;
    return !selMode || !paymodes::wholeBillOnly(*selMode);
}

// Returns the message key of the first failed check, or an empty text when the sale may go on.
// partArray and payStatus are reset even if a check fails, so a part from an earlier try is not
// carried along.
QString PaymentModel::mainButtonGuard(bool deliveryOrderMode)
{
    partArray.reset();
    payStatus = QStringLiteral("unpaid");
    if (!deliveryOrderMode && !selMode) return QStringLiteral("empty_payment_mode");
    if (action != QLatin1String("dinein") && orderType.isEmpty()) return QStringLiteral("empty_order_type");
    // Short cash is not a payment in full; the part-payment button takes part of a bill.
    if (cashAreaShown() && cashtender::isShort(money, cashText, grandTotal))
        return partialButtonShown() ? QStringLiteral("cash_below_payable_partial") : QStringLiteral("cash_below_payable");
    return {};
}

QString PaymentModel::payNowGuard()
{
    partArray.reset();
    if (!selMode) return QStringLiteral("empty_payment_mode");
    payStatus = QStringLiteral("paid");
    return {};
}

namespace {
struct IconRule {
    QStringList words;
    const char *icon;
};
// Rules are tried in order and the first word found anywhere in the name wins, so the order of a
// table matters: "Online delivery" gets delivery_dining from otIcon because "deliver" stands
// before "online". The words must be lower case, as the name is lowered.
QString firstIcon(const QString &name, const std::vector<IconRule> &rules, const char *fallback)
{
    const QString n = name.toLower();
    for (const IconRule &r : rules)
        for (const QString &w : r.words)
            if (n.contains(w)) return QString::fromLatin1(r.icon);
    return QString::fromLatin1(fallback);
}
} // namespace

QString PaymentModel::pmIcon(const QString &name) { return orderdlg::modeIcon(name, true); }

QString PaymentModel::otIcon(const QString &label)
{
    static const std::vector<IconRule> rules{
        {{"dine", "table"}, "table_restaurant"},
        {{"take", "takeaway", "take away", "parcel"}, "takeout_dining"},
        {{"deliver"}, "delivery_dining"},
        {{"drive"}, "directions_car"},
        {{"online", "web"}, "language"},
        {{"pick", "collect"}, "shopping_bag"},
        {{"room", "hotel"}, "hotel"},
        {{"counter"}, "storefront"},
    };
    return firstIcon(label, rules, "receipt");
}

QString PaymentModel::dtIcon(const QString &label)
{
    static const std::vector<IconRule> rules{
        {{"self", "own"}, "pedal_bike"},
        {{"partner", "third"}, "local_shipping"},
        {{"zomato", "swiggy"}, "delivery_dining"},
        {{"dunzo"}, "electric_scooter"},
    };
    return firstIcon(label, rules, "delivery_dining");
}

// --- offers panel ------------------------------------------------------------

QString PaymentModel::offerBadge(const DiscountPojo &d)
{
    // An offer without its value still gets a badge: a percentage of "10" gives "10%", an empty
    // one "Off". Unknown types end in "Off" too.
    const QString type = d.discountType.value_or(QString());
    if (type == QLatin1String("percentage"))
        return d.discountPercentage && !d.discountPercentage->isEmpty() ? *d.discountPercentage + QStringLiteral("%")
                                                                        : QStringLiteral("Off");
    if (type == QLatin1String("amount"))
        return d.discountAmt && !d.discountAmt->isEmpty() ? *d.discountAmt : QStringLiteral("Off");
    if (type == QLatin1String("free_items")) return QStringLiteral("Free");
    return QStringLiteral("Off");
}

// Tapping the chosen offer lets it go; another one replaces it. pickFreeItem tells the caller to
// ask for an item and report to freeItemPicked, which then settles the choice and redraws.
PaymentModel::OfferTap PaymentModel::tapOffer(size_t index)
{
    if (index >= discounts.size()) return OfferTap::done;
    DiscountPojo &d = discounts[index];
    if (selDiscount && selDiscount->id == d.id) {
        selDiscount.reset();
        disPerText.clear();
        dis_amt = 0;
        discountPercent = 0;
        setDiscount();
        return OfferTap::done;
    }
    // This is a copy, so a later change to the row in discounts has to be made here too, as
    // freeItemPicked does. It is set before the texts because the discount reactions read it.
    selDiscount = d;
    const QString type = d.discountType.value_or(QString());
    if (type == QLatin1String("percentage")) {
        const QString t = d.discountPercentage.value_or(QString());
        // With equal text setText would return at once and this offer's maximum would not be
        // applied, so the reaction is run directly.
        if (disPerText == t) discountPerChange();
        setText(Field::disPer, t);
    } else if (type == QLatin1String("amount")) {
        const QString t = d.discountAmt.value_or(QString());
        if (disAmtText == t) discountAmtChange();
        setText(Field::disAmt, t);
    } else if (type == QLatin1String("free_items")) {
        if (!d.itemId || d.itemId->isEmpty()) {
            selDiscount.reset();
            redraw();
            return OfferTap::done;
        }
        return OfferTap::pickFreeItem;
    } else if (!disPerText.isEmpty()) {
        setText(Field::disPer, QString());
    }
    redraw();
    return OfferTap::done;
}

// No item means nothing was picked: the offer stays if its row already had a free item, otherwise
// it is deselected. The id tests leave the selection alone if another offer has been chosen since.
void PaymentModel::freeItemPicked(size_t index, const std::optional<DishPojo> &item)
{
    if (index >= discounts.size()) return;
    DiscountPojo &d = discounts[index];
    if (item) {
        d.freeItem = item;
        if (selDiscount && selDiscount->id == d.id) selDiscount->freeItem = item;
    } else if (!d.freeItem && selDiscount && selDiscount->id == d.id) {
        selDiscount.reset();
    }
    redraw();
}

void PaymentModel::removeFreeItem()
{
    if (selDiscount) {
        for (DiscountPojo &d : discounts)
            if (d.id == selDiscount->id) d.freeItem.reset();
    }
    selDiscount.reset();
    redraw();
}

// --- settlement helpers --------------------------------------------------------------

double PaymentModel::offerOnlyDiscount() const
{
    double offerAmount = 0;
    const double base = discountBase();
    if (selDiscount) offerAmount = settle::offerDiscount(*selDiscount, base);
    if (bingageDiscount) offerAmount += Money::parse(bingageDiscount->discountAmt);
    const BillResult r = calcBill(offerAmount, currentCharges());
    // Line discounts come from the cart's item offers only when some applied.
    return r.billDiscountTotal + (offerId.isEmpty() ? 0 : r.lineDiscountTotal);
}

// Tells whether the discount goes past what the offers alone give. With offers worth 50, a total
// of 50 gives false and 60 gives true; without an offer any discount counts. Comparing units
// ignores tiny differences between doubles.
bool PaymentModel::manualDiscountBeyondOffers() const
{
    if (discountTotal <= 0) return false;
    if (offerId.isEmpty() && !selDiscount && !bingageDiscount) return true;
    return money.units(discountTotal) > money.units(offerOnlyDiscount());
}

std::optional<std::pair<QString, QString>> PaymentModel::gatewayFor() const
{
    if (!selMode) return std::nullopt;
    return paymodes::gatewayOf(*selMode);
}

// Returns a message key, or an empty text if the part may be taken. With two decimals a bill of
// 300 accepts 299.99 but not 300. leftToPay, when given, replaces grandTotal as the limit.
QString PaymentModel::partialGuard(const QString &amountText, std::optional<double> leftToPay) const
{
    const double v = num(amountText);
    // Above 0 and below what is left to pay, compared in minor units.
    if (blankOrPoint(amountText) || money.units(v) <= 0 || money.units(v) >= money.units(leftToPay.value_or(grandTotal)))
        return QStringLiteral("partial_amount_invalid");
    if (!selMode) return QStringLiteral("empty_payment_mode");
    if (paymodes::wholeBillOnly(*selMode)) return QStringLiteral("part_mode_whole_bill");
    if (orderType.isEmpty()) return QStringLiteral("empty_order_type");
    return {};
}

// Records one part in place of any earlier one. The amount is stored as formatted text and read
// back from there, so the charge rests on what is stored and not on what was typed.
void PaymentModel::setPartArray(const QString &amountText, const QDateTime &now)
{
    Json part = Json::object();
    part["payment_mode"] = ss(idOf(selMode));
    part["payment_mode_text"] = ss(selMode ? selMode->type.value_or(QString()) : QString());
    part["amount"] = ss(fmt(num(amountText)));
    part["paid_at"] = ss(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    partArray = std::vector<Json>{part};
    // The calculation charged the mode's percent on the whole bill; the part
    // pays it on what it pays. A try that stores nothing puts the bill back.
    if (selMode && ptCharge != 0) {
        // If a grandTotal of 1020 holds a ptCharge of 20 and the part's charge is 10, the total
        // becomes 1010. ptCharge takes the new value too, so a second call takes off 10 and not
        // 20.
        const double partCharge = settle::modeCharge(money, *selMode, Money::parse(memberText(part, "amount")));
        grandTotal = money.fromUnits(money.units(grandTotal) - money.units(ptCharge) + money.units(partCharge));
        ptCharge = partCharge;
        recomputeChange();
        redraw();
        if (onRecalculated) onRecalculated();
    }
}

double PaymentModel::payableForGateway() const
{
    if (partArray && !partArray->empty()) return Money::parse(memberText(partArray->front(), "amount"));
    return grandTotal;
}

// Copies the calculated amounts, the two discount texts and the loyalty results for restoreBill.
// Choices such as selMode, orderType and selDiscount are not included. A field added here needs
// its line there.
PaymentModel::BillState PaymentModel::billState() const
{
    BillState s;
    s.grandTotal = grandTotal;
    s.subTotal = subTotal;
    s.dis_amt = dis_amt;
    s.discountPercent = discountPercent;
    s.discountTotal = discountTotal;
    s.serviceChargeAmt = serviceChargeAmt;
    s.ptCharge = ptCharge;
    s.roundiff = roundiff;
    s.changeAmt = changeAmt;
    s.lineDiscountTotal = lineDiscountTotal;
    s.discountWithTax = discountWithTax;
    s.taxRows = taxRows;
    s.disAmtText = disAmtText;
    s.disPerText = disPerText;
    s.balLoyalty = balLoyalty;
    s.earnPoints = earnPoints;
    s.bingageDiscount = bingageDiscount;
    s.bingageBill = bingageBill;
    return s;
}

// No recalculation runs, because it would replace amounts set by redeemedTo or setPartArray with
// fresh ones from the lines. Both callbacks still fire, so the screen follows.
void PaymentModel::restoreBill(const BillState &s)
{
    grandTotal = s.grandTotal;
    subTotal = s.subTotal;
    dis_amt = s.dis_amt;
    discountPercent = s.discountPercent;
    discountTotal = s.discountTotal;
    serviceChargeAmt = s.serviceChargeAmt;
    ptCharge = s.ptCharge;
    roundiff = s.roundiff;
    changeAmt = s.changeAmt;
    lineDiscountTotal = s.lineDiscountTotal;
    discountWithTax = s.discountWithTax;
    taxRows = s.taxRows;
    // The texts are put back as they were, without their reactions: the
    // amounts above are already what those reactions gave.
    disAmtText = s.disAmtText;
    disPerText = s.disPerText;
    balLoyalty = s.balLoyalty;
    earnPoints = s.earnPoints;
    bingageDiscount = s.bingageDiscount;
    bingageBill = s.bingageBill;
    redraw();
    if (onRecalculated) onRecalculated();
}

// --- split ---------------------------------------------------------------------------

SplitModel::SplitModel(QString billTotalText, const CustomerPojo &customer, std::vector<PaymentMode> t, int d)
    : decimals(d)
{
    // A part in a free, pay-later or wallet mode would skip what that mode
    // asks, and one in a terminal or gateway mode its transaction.
    for (PaymentMode &m : t) {
        if (paymodes::splitPartAllowed(m)) types.push_back(std::move(m));
        else if (m.id.value_or(QString()) != QLatin1String("0") && m.type && !m.type->isEmpty()) leftOut << *m.type;
    }
    total = Money::parse(billTotalText);
    custName = customer.name.value_or(QString());
    custPhone = customer.phoneNo.value_or(QString());
    addRow();
    addRow();
}

double SplitModel::sum() const
{
    double s = 0;
    for (const Row &r : rows) s += num(r.amount);
    return s;
}

// Subtracts in units so that double sums leave no stray fraction: 30.3 less 10.1 and 20.2 is
// exactly 0. Rows that exceed the total give 0 as well.
double SplitModel::remaining() const
{
    const Money m(decimals);
    const int64_t left = m.units(total) - m.units(sum());
    if (rows.empty() || left < 0) return 0;
    return m.fromUnits(left);
}

void SplitModel::addRow()
{
    Row r;
    if (!types.empty()) r.mode = types.front();
    rows.push_back(r);
}

// The last remaining row cannot be removed, here or in removeRow, so a split keeps at least one.
void SplitModel::removeLast()
{
    if (rows.size() > 1) rows.pop_back();
}

void SplitModel::removeRow(size_t i)
{
    if (rows.size() > 1 && i < rows.size()) rows.erase(rows.begin() + long(i));
}

// Returns true when the entry was cut, so the caller can show the new text. With a total of 100
// and 60 in the other row, a typed 50 is cut to 40.
bool SplitModel::typeAmount(size_t i, const QString &text)
{
    if (i >= rows.size()) return false;
    rows[i].amount = text;
    if (text.isEmpty()) return false;
    const Money m(decimals);
    const double mine = num(text);
    // sum() already counts the new text, so this row's amount is taken out again to find what the
    // other rows leave.
    const double left = m.fromUnits(m.units(total) - (m.units(sum()) - m.units(mine)));
    if (m.units(mine) > m.units(left)) {
        rows[i].amount = rec::numberText(left);
        return true;
    }
    return false;
}

void SplitModel::chooseMode(size_t i, size_t typeIndex)
{
    if (i < rows.size() && typeIndex < types.size()) rows[i].mode = types[typeIndex];
}

// Checks the split and turns it into payments. A failure returns nullopt with error filled; a
// success leaves error untouched. The amounts have to meet the total exactly, and only a shortfall
// is named in the message.
std::optional<std::vector<SplitPojo>> SplitModel::charge(bool custRequired,
                                                         const std::function<QString(const QString &)> &tr,
                                                         QString &error) const
{
    if (custRequired && (custName.trimmed().isEmpty() || custPhone.trimmed().isEmpty())) {
        error = tr(QStringLiteral("empty_cust_detail"));
        return std::nullopt;
    }
    // Compared in minor units: 10.1 + 10.2 is 20.3.
    const Money m(decimals);
    int64_t sumUnits = 0;
    for (const Row &r : rows) sumUnits += m.units(num(r.amount));
    const int64_t diff = m.units(total) - sumUnits;
    if (diff > 0) {
        error = rec::numberText(m.fromUnits(diff)) + QLatin1Char(' ') + tr(QStringLiteral("txt_amount_remaining"));
        return std::nullopt;
    }
    if (diff < 0) {
        error = tr(QStringLiteral("invalid_split"));
        return std::nullopt;
    }
    std::vector<SplitPojo> out;
    for (const Row &r : rows) {
        // Rows without money make no payment: 100, 0 and a blank on a total of 100 give one entry.
        // A total of 0 passes with an empty list, which is not nullopt.
        if (r.amount.isEmpty() || m.units(num(r.amount)) == 0) continue;
        SplitPojo p;
        p.splitAmount = m.fmt(num(r.amount));
        p.paymentMode = r.mode ? r.mode->id.value_or(QString()) : QString();
        p.paymentModeText = r.mode;
        p.custName = custName;
        p.custPhone = custPhone;
        out.push_back(p);
    }
    return out;
}

// The tests run in order, so a name with several of the words takes the first match: "Card wallet"
// gets credit_card and "Cash card" gets payments.
QString SplitModel::pmIcon(const QString &name)
{
    const QString n = name.toLower();
    if (n.contains(QLatin1String("cash"))) return QStringLiteral("payments");
    if (n.contains(QLatin1String("card")) || n.contains(QLatin1String("credit")) || n.contains(QLatin1String("debit")))
        return QStringLiteral("credit_card");
    if (n.contains(QLatin1String("upi")) || n.contains(QLatin1String("qr"))) return QStringLiteral("qr_code");
    if (n.contains(QLatin1String("wallet"))) return QStringLiteral("account_balance_wallet");
    if (n.contains(QLatin1String("online")) || n.contains(QLatin1String("net"))) return QStringLiteral("language");
    return QStringLiteral("point_of_sale");
}
