/*
 * Turns the state of a checkout and the bill calculator's results into the order record that is
 * sent. The record is built line by line first, and while that happens the ids of taxes turned
 * into IGST gather in one shared set; the order's tax rows and the interstate note in the extra
 * JSON read that set afterwards. The input is working state as well: split charges and unpaid
 * orders change its totals, and later steps read the changed figures, so the order of the steps
 * matters. The free item of an offer is added by a separate coroutine that works at most once per
 * sale.
 */
#include "rules/order_builder.h"

#include "database/db_tax.h"
#include "database/key_const.h"
#include "model/discount_rule.h"
#include "rules/settle_amounts.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Looks for the tax kind anywhere in the name, whatever its case, so "CGST 2.5%" and "Output sgst"
// both count, while "IGST" does not.
bool isCgstOrSgst(const QString &name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("cgst")) || n.contains(QLatin1String("sgst"));
}

// An amount field left empty, or holding just a typed decimal point, counts as zero.
QString zeroIfBlank(const QString &t) { return (t.isEmpty() || t == QLatin1String(".")) ? QStringLiteral("0") : t; }

QString plainNumber(double v) { return rec::numberText(v); }

// Both states must be known before a sale can count as interstate; if either is missing the taxes
// stay as they are. States are compared by the first member of the pair, not by the name in the
// second.
bool interState(const OrderBuildInput &in)
{
    return (in.igstChosen || in.b2bChosen) && in.outletState && in.supplyState &&
           in.outletState->first != in.supplyState->first;
}

// Builds the plain tax list of a line first, because that list is also the answer whenever the
// conversion to IGST can't be made. A successful conversion adds the line's tax ids to
// convertedIds, which orderTaxes needs to convert the order's rows in the same way.
std::vector<Tax> lineTaxes(const DishOrderPojo &line, const BillLineResult &r, const Money &money, bool convert,
                           QSet<QString> &convertedIds)
{
    std::vector<Tax> out;
    if (!line.taxdata || line.taxdata->empty()) return out;
    const auto &entries = *line.taxdata;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Calculator taxes are matched to the line's taxes by position, so both lists must keep
        // the same order. A tax without a calculated amount is sent with 0.
        const double amount = i < r.lineTaxes.size() ? r.lineTaxes[i].amount : 0;
        out.push_back(Tax{entries[i].id, entries[i].text, entries[i].value, money.fmt(amount)});
    }
    if (!convert) return out;
    // CGST + SGST of one rate become one IGST of the summed rate.
    double rateSum = 0, amountSum = 0;
    // After the first match rateSum holds that one rate, so the second must equal it. Rates of 2.5
    // and 2.5 with amounts 12.50 and 12.50 give 5 and 25.00; rates of 2.5 and 6 stop the loop with
    // one collected, and nothing is converted.
    int collected = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!isCgstOrSgst(entries[i].text.value_or(QString()))) continue;
        const double rate = Money::parse(entries[i].value);
        if (collected > 0 && rate != rateSum) break;
        rateSum += rate;
        amountSum += i < r.lineTaxes.size() ? r.lineTaxes[i].amount : 0;
        ++collected;
    }
    if (collected != 2 || rateSum <= 0) return out;
    // The IGST is looked up in the tax table by the summed rate. Without an entry for that rate
    // the line keeps its own taxes, and no id is marked as converted.
    const auto igst = DBTax::checkTax(rec::numberText(rateSum));
    if (!igst) return out;
    for (const TaxData &e : entries)
        if (e.id) convertedIds.insert(*e.id);
    return {Tax{igst->id, igst->text, igst->value, money.fmt(amountSum)}};
}

// Joins two sources: line totals, sale prices, discount and tax amounts come from the calculator's
// result r, while unit prices, names and ids come from the cart line. It must run for all lines
// before orderTaxes, since it fills convertedIds.
Order buildLine(const OrderBuildInput &in, const DishOrderPojo &line, const BillLineResult &r, const Money &money,
                const std::function<QString(double)> &fmt, bool convert, QSet<QString> &convertedIds)
{
    Order o;
    // A line added during an update has no detail id yet and is sent with "0"; outside an update
    // the field stays unset.
    if (in.deliveryUpdate) o.orderDetailId = line.orderdetailid && !line.orderdetailid->isEmpty() ? *line.orderdetailid : QStringLiteral("0");
    o.dishid = line.dishid;
    o.dishnm = line.dishname;
    o.secondDishName = line.secondDishName;
    if (line.changename && !line.changename->isEmpty()) o.dishName = line.changename;
    if (line.batchId) o.batchId = line.batchId;
    o.cuisineid = line.cusineid;
    o.quantity = line.qty;
    o.price = money.fmt(r.d2);
    o.priceWithoutTax = money.fmt(r.base);
    o.pricePerDish = fmt(Money::parse(line.priceperdish));
    o.pricePerDishWithoutTax = fmt(Money::parse(line.perWt));
    o.preferencesid = line.prefid;
    o.prenm = line.prenm;
    if (line.preArray && !line.preArray->empty()) {
        std::vector<VarPojo> vars;
        // Each modifier is taken by value, so multiplying its amounts leaves the cart line
        // untouched. The sent amounts cover the modifier's own quantity: 20 at quantity 2 is sent
        // as 40.
        for (VarPojo v : *line.preArray) {
            const double q = Money::parse(v.quantity);
            v.amount = fmt(Money::parse(v.amount) * q);
            v.amountWt = fmt(Money::parse(v.amountWt) * q);
            vars.push_back(v);
        }
        o.preferencesData = vars;
    }
    // A blank weight or unit id is sent as "0", unlike the HSN number, MRP and batch below and
    // above, which stay unset when there is none.
    o.weight = line.weight && !line.weight->isEmpty() ? *line.weight : QStringLiteral("0");
    o.unitNm = line.unitNm;
    o.unitSortNm = line.sortName;
    o.unitId = line.unitId && !line.unitId->isEmpty() ? *line.unitId : QStringLiteral("0");
    o.dishComment = line.comment;
    o.taxesData = lineTaxes(line, r, money, convert, convertedIds);
    // The line's offer text comes in two forms: the bare id of the chosen discount, or a JSON text
    // with an "id" member. Text that is neither makes the parse throw; the catch then leaves the
    // offer id unset and the order is still built.
    if (line.offer && !line.offer->isEmpty()) {
        if (in.selDiscount && *line.offer == in.selDiscount->id) {
            o.offerId = *line.offer;
        } else {
            try {
                const Json j = rec::parse(*line.offer);
                o.offerId = rec::textFormIfPresent(j, "id");
            } catch (const std::exception &) {
            }
        }
    }
    const OrderBuilder::SentDiscount discount = OrderBuilder::sentDiscount(r, in.discountWithoutTax, money);
    // An empty amount means the discount came to zero money units, and then neither the amount nor
    // its rule is sent.
    if (!discount.amount.isEmpty()) {
        o.discount = discount.amount;
        o.discountWithoutTax = discount.rule;
    }
    // Always the calculator's sold figures, with the taxes above: a share
    // too small to show without tax can still take a unit off the tax.
    o.salePrice = money.fmt(r.d1);
    o.salePriceWithoutTax = money.fmt(r.taxable);
    if (line.hsnNo && !line.hsnNo->isEmpty()) o.hsnNo = line.hsnNo;
    if (line.mrp && !line.mrp->isEmpty()) o.mrp = line.mrp;
    if (line.savingAmt && !line.savingAmt->isEmpty()) {
        bool whole = false;
        // toLongLong accepts whole numbers alone: "3" with a saving of 5 sends 15, while "0.750"
        // fails the conversion and leaves the saving unset.
        const qint64 q = line.qty.value_or(QString()).toLongLong(&whole);
        // A saving is defined per whole unit; a weighed line gets none.
        if (whole) o.savingAmt = fmt(double(q) * Money::parse(line.savingAmt));
    }
    if (line.packageId && !line.packageId->isEmpty()) {
        o.packId = line.packageId;
        if (line.orderdetailid && !line.orderdetailid->isEmpty()) o.orderId = line.orderdetailid;
    }
    if (line.comboItem && !line.comboItem->empty()) o.comboItem = *line.comboItem;
    return o;
}

// Without converted ids the rows are copied as they are. Otherwise two converted CGST/SGST rows of
// equal rate become one IGST row, and further pairs that lead to the same IGST are summed into it:
// 10 + 10 at 2.5 each gives 20 at 5, and another pair of 3 + 3 raises that to 26.
std::vector<Tax> orderTaxes(const OrderBuildInput &in, const QSet<QString> &converted,
                            const std::function<QString(double)> &fmt)
{
    // A percentage discount switches to the other set of tax rows, so the choice must be made
    // before any pairing.
    const std::vector<TaxInvoicePojo> &rows = in.discountPercent > 0 ? in.taxRows : in.taxList;
    std::vector<Tax> out;
    const auto plain = [&](const TaxInvoicePojo &r) {
        return Tax{std::nullopt, r.taxName, r.taxPer, fmt(Money::parse(r.taxValue))};
    };
    if (converted.isEmpty()) {
        for (const auto &r : rows) out.push_back(plain(r));
        return out;
    }
    std::vector<bool> used(rows.size(), false);
    // Keeps the unformatted sums, so that adding a further pair does not have to read back a
    // formatted text.
    std::vector<double> igstValues; // parallel to out, for summing
    for (size_t i = 0; i < rows.size(); ++i) {
        if (used[i]) continue;
        const TaxInvoicePojo &a = rows[i];
        if (!converted.contains(a.taxId.value_or(QString()))) {
            out.push_back(plain(a));
            // The 0 is a placeholder that keeps igstValues at the same positions as out; without
            // it a later merge would add to the wrong row.
            igstValues.push_back(0);
            continue;
        }
        used[i] = true;
        for (size_t k = i + 1; k < rows.size(); ++k) {
            const TaxInvoicePojo &b = rows[k];
            // Rows already merged into an earlier pair are passed over, so no tax value is counted
            // twice.
            if (used[k] || !converted.contains(b.taxId.value_or(QString()))) continue;
            if (Money::parse(a.taxPer) != Money::parse(b.taxPer)) continue;
            if (!isCgstOrSgst(a.taxName.value_or(QString())) || !isCgstOrSgst(b.taxName.value_or(QString()))) continue;
            used[k] = true;
            const auto igst = DBTax::checkTax(rec::numberText(Money::parse(a.taxPer) + Money::parse(b.taxPer)));
            if (!igst) break;
            const double sum = Money::parse(a.taxValue) + Money::parse(b.taxValue);
            bool merged = false;
            for (size_t t = 0; t < out.size(); ++t) {
                if (out[t].taxName == igst->text && out[t].taxPer == igst->value) {
                    igstValues[t] += sum;
                    out[t].taxValue = fmt(igstValues[t]);
                    merged = true;
                }
            }
            if (!merged) {
                out.push_back(Tax{std::nullopt, igst->text, igst->value, fmt(sum)});
                igstValues.push_back(sum);
            }
            break;
        }
    }
    return out;
}

// Adds each split part's mode charge to the part, the payment-mode charge
// and the grand total; the extra-charge rows, one per charged mode.
Json chargeSplitParts(OrderBuildInput &in, const Money &money, const std::function<QString(double)> &fmt)
{
    // An empty array tells buildRecord that no split charge was made, which lets it fall back to
    // the charge on the whole bill.
    Json rows = Json::array();
    if (!in.splitArray || in.paymentWiseCharges != QLatin1String("enable")) return rows;
    // A vector rather than a map, so the rows come out in the order in which the modes were first
    // used. Charges are held in integer money units, which add up without rounding drift.
    std::vector<std::pair<PaymentMode, int64_t>> byMode;
    int64_t added = 0;
    for (SplitPojo &part : *in.splitArray) {
        if (!part.paymentModeText) continue;
        const PaymentMode &mode = *part.paymentModeText;
        const double amount = Money::parse(part.splitAmount);
        // If two parts of 100 and 50 on one mode are charged 2 and 1, they become 102 and 51, the
        // mode gets one row of 3, and the grand total rises by 3.
        const int64_t charge = money.units(settle::modeCharge(money, mode, amount));
        if (charge == 0) continue;
        part.splitAmount = fmt(money.fromUnits(money.units(amount) + charge));
        added += charge;
        auto it = std::find_if(byMode.begin(), byMode.end(), [&mode](const auto &m) { return m.first.id == mode.id; });
        if (it == byMode.end())
            byMode.emplace_back(mode, charge);
        else
            it->second += charge;
    }
    if (added == 0) return rows;
    // These changes stay in the caller's input, as do the raised part amounts. Building a second
    // record from the same input would charge the parts again on top of the raised amounts.
    in.ptCharge = money.fromUnits(money.units(in.ptCharge) + added);
    in.grandTotal = money.fromUnits(money.units(in.grandTotal) + added);
    for (const auto &[mode, charge] : byMode) {
        Json c = Json::object();
        c["type"] = "payment_mode_wise";
        c["payment_mode_id"] = rec::j(mode.id);
        c["payment_mode_name"] = rec::j(mode.type);
        c["charges_per"] = rec::j(mode.perCharge);
        c["charges_value"] = ss(fmt(money.fromUnits(charge)));
        rows.push_back(c);
    }
    return rows;
}

} // namespace

// The coroutine keeps references to once and disAmt while it waits for add, so both must outlive
// it. It does nothing without an offer, without an add function, or for offer types other than the
// two checked here.
QCoro::Task<void> OrderBuilder::addComplementaryOnce(SaleOnce &once, std::optional<OfferChoice> offer,
                                                     std::function<QCoro::Task<std::optional<DishOrderPojo>>()> add,
                                                     double &disAmt)
{
    if (once.complementaryAdded || !offer || !add) co_return;
    if (offer->type != QLatin1String("complementary") && offer->type != QLatin1String("free_items")) co_return;
    // Set before the wait, so a second call made while add is still running returns at once. It
    // stays set when add yields no line, so the item is not tried again in this sale.
    once.complementaryAdded = true;
    const std::optional<DishOrderPojo> line = co_await add();
    if (!line) co_return;
    once.complementaryDiscount = Money::parse(line->totDiscount);
    disAmt += once.complementaryDiscount;
}

// Returns an empty pair when the discount comes to zero money units. The amount is sent with the
// text of the rule it was worked out under, so both must come from the same discountWithoutTax
// value.
OrderBuilder::SentDiscount OrderBuilder::sentDiscount(const BillLineResult &r, bool discountWithoutTax, const Money &money)
{
    const double discount = lineDiscount(r, discountWithoutTax);
    if (money.units(discount) == 0) return {};
    // Any till reads the figure back in these terms, whatever its rule then.
    return {money.fmt(discount), discountRule::lineText(discountWithoutTax)};
}

// Under the before-tax rule the discount is the line's own discount plus its share of the bill
// discount; otherwise it is the calculator's gross figure.
double OrderBuilder::lineDiscount(const BillLineResult &r, bool discountWithoutTax)
{
    return discountWithoutTax ? r.lineDiscount + r.billDiscount : r.grossDiscount();
}

// Needs lines and result.lines in the same order, as they are matched by index. It changes in:
// split parts, payment charge, grand total and rounding may differ afterwards. It also stores the
// customer's phone through KeyConst.
SendOrderPojo OrderBuilder::buildRecord(OrderBuildInput &in, const std::vector<DishOrderPojo> &lines,
                                        const BillResult &result, const Money &money,
                                        const std::function<QString(double)> &fmt)
{
    SendOrderPojo s;
    // Decided once for the whole order, while each line still needs a fitting tax pair. The set
    // can therefore stay empty even when this is true.
    const bool convert = interState(in);
    QSet<QString> converted;
    std::vector<Order> orderLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line without a calculated result gets a default one instead of reading past the end.
        const BillLineResult r = i < result.lines.size() ? result.lines[i] : BillLineResult{};
        orderLines.push_back(buildLine(in, lines[i], r, money, fmt, convert, converted));
    }

    if (in.deliveryUpdate && in.deliveryOrder) s.orderId = in.deliveryOrder->orderId;
    s.custName = in.customer.name;
    s.custAddress = in.customer.address;
    s.custEmail = in.customer.email;
    s.custPhone = in.customer.phoneNo;
    s.custTaxId = in.customer.taxId;
    s.custBirthDate = in.customer.birthDate;
    if (in.customer.customerCustomFields) s.customerCustomFields = in.customer.customerCustomFields;
    if (!in.cardMembershipCardNo.isEmpty()) {
        Json cd = Json::object();
        cd["card_no"] = ss(in.cardMembershipCardNo);
        s.customerData = rec::dump(cd);
    }
    if (in.customer.phoneNo && !in.customer.phoneNo->isEmpty()) KeyConst::saveString("last_custno", *in.customer.phoneNo);

    // A quick comment replaces the typed comment; the extra kitchen comment is added to whichever
    // was used, on a new line.
    QString comment = in.quickComment.isEmpty() ? in.comment : in.quickComment;
    if (!in.extraKotComment.isEmpty()) comment += QStringLiteral("\n ") + in.extraKotComment;
    s.orderComment = comment;
    s.token = in.token;
    s.orderNo = in.orderNo;
    if (in.allowDt && in.orderType != QLatin1String("Delivery")) s.displayToken = in.displayToken;
    s.order = orderLines;
    s.userId = in.userId;
    s.userName = in.userName;
    s.restaurantId = in.restId;
    s.restUniqueId = in.restUniqueId;
    const QString terminalId = KeyConst::retriveString(QStringLiteral("terminal_id"));
    if (!terminalId.isEmpty()) s.terminalId = terminalId;
    if (in.outletType == QLatin1String("5")) {
        s.foodCourtId = KeyConst::retriveString(QStringLiteral("foodcourt_id"));
        s.foodCourtUniqueid = KeyConst::retriveString(QStringLiteral("foodcourt_uniq_id"));
    }
    if (in.salesman && in.salesmanSelectionOn) {
        s.salesmanId = in.salesman->first;
        s.salesmanName = in.salesman->second;
    }
    if (in.selMode) {
        s.payMode = in.selMode->id;
        s.payModeTxt = in.selMode->type;
        // The membership id is that of the first card in the customer's data; the wallet balance
        // is sent just when it is known.
        if (in.selMode->id == QLatin1String("-6")) {
            if (in.customer.cardData && !in.customer.cardData->empty()) s.customerMembershipId = in.customer.cardData->front().id;
            if (in.walletBal) s.walletBal = fmt(*in.walletBal);
        }
    }

    s.orderTime = in.orderTime.toString(kTime);
    s.orderTimestamp = QString::number(in.orderTime.toMSecsSinceEpoch());
    // With this reporting option an order before opening time belongs to the day before: opening
    // at 06:00, an order at 01:30 on 5 March is dated 4 March. The stored opening time must be a
    // full date and time, of which the time alone is used; if it can't be read, the calendar date
    // stays.
    QDate businessDay = in.orderTime.date();
    const QString opening = KeyConst::retriveString(QStringLiteral("opening_time"));
    if (in.reportingTime == QLatin1String("option_2") && opening.contains(QLatin1Char(':'))) {
        const QDateTime o = QDateTime::fromString(opening, kTime);
        if (o.isValid() && in.orderTime < QDateTime(in.orderTime.date(), o.time())) businessDay = businessDay.addDays(-1);
    }
    s.orderDate = businessDay.toString(QStringLiteral("yyyy-MM-dd"));

    s.orderType = in.orderType;
    // Turns the translated order type shown at the till into its English name; a type not in the
    // list is sent as it is.
    for (const auto &[translated, english] : in.orderTypeNames)
        if (in.orderType == translated) s.orderType = english;
    if (in.deliveryOrderMode || (in.packTakeaway && in.isTakeAwayType))
        s.packagingCharge = fmt(Money::parse(zeroIfBlank(in.packagingText)));
    // An order under update keeps the delivery charge it carries.
    if (settle::deliveryChargeCounts(in.deliveryChargesOn,
                                     in.deliveryUpdate && in.deliveryOrder ? in.deliveryOrder->deliveryCharge : std::nullopt))
        s.deliveryCharge = fmt(Money::parse(zeroIfBlank(in.deliveryChargeText)));

    const bool isDelivery = in.action == QLatin1String("delivery");
    const bool barcode = !isDelivery && in.action == QLatin1String("takeaway") && in.printBarcode && in.barcodePay;
    if (isDelivery) {
        s.orderStatus = QStringLiteral("1");
        s.deliveryType = in.deliveryPickup ? QStringLiteral("takeaway") : QStringLiteral("delivery");
        s.deliveryPickTime = QString();
        s.isAdvanceOrder = QStringLiteral("no");
        if (in.advanceOrder && in.advanceChosen) {
            s.deliveryPickTime = in.advanceTime.toString(kTime);
            s.isAdvanceOrder = QStringLiteral("yes");
        }
    } else if (barcode) {
        // Replaces the order type set above, so it has to come after the translation.
        s.orderType = QStringLiteral("barcode_payment");
        s.deliveryType = QString();
        s.orderStatus = QStringLiteral("1");
    }

    // A split part pays its own mode's extra charge on its amount, as a whole
    // bill pays the chosen mode's; the part and the total carry it.
    const Json splitCharges = chargeSplitParts(in, money, fmt);

    const bool isCash = in.selMode && in.selMode->type.value_or(QString()).toLower() == QLatin1String("cash");
    s.cash = isCash ? in.cashText : QString();
    s.returnCash = isCash ? plainNumber(in.changeAmt) : QString();
    s.totalAmt = fmt(in.subTotal);
    // Written after the split charges were added, so it includes them. The unpaid branch below
    // writes it again.
    s.grandTotal = fmt(in.grandTotal);
    if (in.transactionObj && !in.transactionObj->isEmpty()) s.txnId = in.transactionObj;
    if (in.splitArray) {
        s.totalSplit = QString::number(in.splitArray->size());
        s.splitData = *in.splitArray;
        s.isSplit = QStringLiteral("yes");
    } else {
        s.totalSplit = QStringLiteral("0");
        s.splitData = std::vector<SplitPojo>{};
        s.isSplit = QStringLiteral("no");
    }

    s.paymentStatus = QStringLiteral("paid");
    if (in.partArray.empty()) {
        if (isDelivery || barcode) {
            s.partPaymentFlag = QStringLiteral("no");
            s.partPaymentAmt = QString();
            // Clears the mode taken from the selection above; the branches below put a mode back
            // for an order that is already paid or that carries its own.
            s.payMode = QStringLiteral("-1");
            s.payModeTxt = QString();
            s.paymentStatus = barcode ? QStringLiteral("unpaid") : in.payStatus;
            if (in.orderNo.startsWith(QLatin1String("MIRVO")) && in.deliveryOrder) {
                s.payMode = in.deliveryOrder->payMode;
                s.payModeTxt = in.deliveryOrder->payModeTxt;
                s.orderStatus = in.deliveryOrder->orderStatus;
            } else if (in.payStatus == QLatin1String("paid")) {
                if (in.selMode) {
                    s.payMode = in.selMode->id;
                    s.payModeTxt = in.selMode->type;
                }
            } else if (in.payStatus == QLatin1String("unpaid")) {
                // No payment has been made yet, so the mode's charge and the rounding come off:
                // 105.00 with a charge of 2.00 and a rounding of 0.40 is sent as 102.60. Both are
                // then set to zero so that the charge row and the rounding amount written further
                // down don't bring them back.
                s.grandTotal = fmt(in.grandTotal - in.ptCharge - in.roundiff);
                in.ptCharge = 0;
                in.roundiff = 0;
            }
        }
    } else {
        // A part payment overrides the mode, status and cash texts filled in above, so this branch
        // must stay after them.
        s.paymentStatus = QStringLiteral("unpaid");
        s.payMode = QStringLiteral("-2");
        s.payModeTxt = QString();
        s.partPaymentFlag = QStringLiteral("yes");
        Json parts = Json::array();
        for (const Json &p : in.partArray) parts.push_back(p);
        s.partPaymentAmt = rec::dump(parts);
        const double first = Money::parse(rec::textFormIfPresent(in.partArray.front(), "amount"));
        s.partAmtDue = fmt(in.grandTotal - first);
        s.cash = QString();
        s.returnCash = QString();
    }

    QStringList ids, names;
    if (!in.offerId.isEmpty()) {
        ids = in.offerId.split(QLatin1Char(','));
        names = in.offerName.split(QLatin1Char(','));
    }
    // The two discounts join the list when their id isn't in it yet, so a discount already named
    // in offerId is not added twice.
    for (const auto *o : {&in.selDiscount, &in.bingageDiscount}) {
        if (*o && !ids.contains((*o)->id)) {
            ids << (*o)->id;
            names << (*o)->name;
        }
    }
    if (!ids.isEmpty()) {
        // Drops blanks and repeats but keeps the order: "7,,7,9" becomes "7,9".
        const auto clean = [](const QStringList &l) {
            QStringList out;
            for (const QString &x : l)
                if (!x.isEmpty() && !out.contains(x)) out << x;
            return out.join(QLatin1Char(','));
        };
        s.offerId = clean(ids);
        s.offerName = clean(names);
    }
    if (in.discountPercent > 0 || !ids.isEmpty() || in.setItemOffer) {
        Json d = Json::object();
        d["discount_amount"] = ss(fmt(in.discountTotal + in.complementaryDiscount));
        d["discount_per"] = in.discountPercent;
        if (in.selDiscount) d["discount_type"] = ss(in.selDiscount->type);
        // Qova hears of points an update adds beyond these; the bill discount
        // that took them off is not the points under discounts before tax.
        if (in.redemption && in.redemption->programme == Redemption::Programme::qova)
            d["redeemed_amount"] = ss(in.redemption->amountText);
        s.discount = rec::dump(d);
        s.billAmtDiscount = fmt(in.disAmt);
    }
    // Must follow the loop over the lines, which fills the set of converted ids.
    s.taxes = orderTaxes(in, converted, fmt);
    if (in.isRoundFmt) {
        Json r = Json::object();
        r["rounding_id"] = ss(in.roundingId);
        r["cash_rounding"] = ss(fmt(in.roundiff));
        r["interval_val"] = ss(in.roundingInterval);
        // The rounding difference is signed: a total of 100.00 with a difference of -0.40 gives an
        // original total of 100.40.
        r["original_total"] = ss(fmt(in.grandTotal - in.roundiff));
        s.roundingJson = rec::dump(r);
    }
    if (in.pointJSON) {
        s.redeemPoints = rec::dump(*in.pointJSON);
        s.balLoyaltyPoint = in.balLoyalty;
    }
    if (in.serviceChargeAmt > 0) s.serviceCharge = plainNumber(in.serviceChargeAmt);
    if (in.tip) s.tip = rec::dump(*in.tip);
    // Split rows take the place of the single row. The payment charge already contains the split
    // charges, so writing both would list them twice.
    if (!splitCharges.empty()) {
        s.extraCharges = rec::dump(splitCharges);
    } else if (in.paymentWiseCharges == QLatin1String("enable") && in.ptCharge != 0 && in.selMode) {
        Json c = Json::object();
        c["type"] = "payment_mode_wise";
        c["payment_mode_id"] = rec::j(in.selMode->id);
        c["payment_mode_name"] = rec::j(in.selMode->type);
        c["charges_per"] = rec::j(in.selMode->perCharge);
        c["charges_value"] = ss(fmt(in.ptCharge));
        Json list = Json::array();
        list.push_back(c);
        s.extraCharges = rec::dump(list);
    }

    // Starts from the cashier's choice to earn points; an advance loyalty redemption below turns
    // it to "yes" whatever that choice was.
    s.applyLoyalty = in.earnPoints;
    // What the programme is told was redeemed is what the redemption took off.
    const std::optional<Redemption> &red = in.redemption;
    using P = Redemption::Programme;
    if (!in.reeloCust) {
        if (in.advLoyaltyCust && in.advLoyaltyCust->is_object()) {
            // A redemption with a code is sent as a reward id, one without as an amount, never
            // both. The programme is checked too, so a redemption of another programme isn't
            // reported here.
            if (red && red->programme == P::advanceLoyalty && !red->code.isEmpty()) {
                s.loyaltyRewardId = red->code;
                s.applyLoyalty = QStringLiteral("yes");
            } else if (red && red->programme == P::advanceLoyalty) {
                s.loyaltyRedeemedAmount = red->amountText;
                s.applyLoyalty = QStringLiteral("yes");
            }
            // Replaces the balance set with the points JSON above when both are present.
            if (in.loyaltyBalanceAfter) s.balLoyaltyPoint = in.loyaltyBalanceAfter;
        }
    } else if (in.reeloCust->is_object()) {
        Json r = Json::object();
        if (red && red->programme == P::reelo && !red->code.isEmpty()) r["reward_id"] = ss(red->code);
        else if (red && red->programme == P::reelo) r["redeemed_amount"] = ss(red->amountText);
        if (!r.empty()) s.reeloRedemption = rec::dump(r);
    }

    Json extra = Json::object();
    extra["priceTag"] = ss(in.activePriceTag);
    // Depends on taxes that were really converted, not on the states differing, so the note
    // matches the tax rows sent. When both choices are on, the manual one names the action.
    if (!converted.isEmpty() && in.supplyState) {
        Json g = Json::object();
        g["stateId"] = ss(in.supplyState->first);
        g["stateName"] = ss(in.supplyState->second);
        g["outletStateId"] = ss(in.outletState ? in.outletState->first : QString());
        g["action"] = in.igstChosen ? "Manual IGST" : "B2B E-Invoice";
        extra["igstSale"] = g;
    }
    if (in.deliveryOrderMode) {
        // Repeats the loyalty fields in the extra JSON for delivery orders, and so must run after
        // the loyalty block has settled them. Blank values are left out.
        if (s.applyLoyalty && !s.applyLoyalty->isEmpty()) extra["apply_loyalty"] = ss(*s.applyLoyalty);
        if (s.loyaltyRewardId && !s.loyaltyRewardId->isEmpty()) extra["loyalty_reward_id"] = ss(*s.loyaltyRewardId);
        if (s.loyaltyRedeemedAmount && !s.loyaltyRedeemedAmount->isEmpty())
            extra["loyalty_redeemed_amount"] = ss(*s.loyaltyRedeemedAmount);
    }
    s.extraJson = rec::dump(extra);
    return s;
}
