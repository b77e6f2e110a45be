// The sale receipt of one order, section by section, written with the row
// operations of ReceiptLayout so it comes out as text, grid or images.
#include "print/other_print_receipt.h"
#include "model/bounded_json.h"

#include "database/db_dishes.h"
#include "database/db_preference.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "model/send_order_pojo.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <exception>
#include <map>

using namespace std::chrono_literals;

namespace {

// An unset field and an empty one look the same to the callers, so a test such as !t(x).isEmpty()
// covers both.
QString t(const OptText &v) { return v.value_or(QString()); }
// Outside text (names, comments, addresses) never reaches the printer with
// control characters in it.
QString clean(const OptText &v) { return EscPosBuilder::cleanText(v.value_or(QString())); }

// Gives a value only for text that is a finite number once trimmed. Empty text, "null", "nan" and
// "inf" all give nullopt, which keeps them out of the sums; most callers then put 0 in their place
// with value_or.
std::optional<double> num(const QString &s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
// Text that is not a number counts as neither zero nor empty: for "null", num gives nullopt and
// the result is false. nonZero is therefore true for such text, and a caller that needs a real
// figure has to test num as well, as the cash rounding step does.
bool isZeroOrEmpty(const QString &s)
{
    if (s.trimmed().isEmpty()) return true;
    auto v = num(s);
    return v && *v == 0.0;
}
bool nonZero(const QString &s) { return !isZeroOrEmpty(s); }

// A quantity as printed: whole numbers without a point, others with up to
// three decimals ("1.5", "0.25").
QString qtyText(double q)
{
    // The 1e15 limit keeps the cast inside the range of long long; a larger value goes through the
    // decimal form below instead.
    if (q == std::floor(q) && std::fabs(q) < 1e15) return QString::number(static_cast<long long>(q));
    // 1.25 becomes "1.250" and is cut to "1.25"; 10.0001 becomes "10.000", then "10." and at last
    // "10". The decimal point stops the loop, so the zeros of the whole part survive.
    QString s = QString::number(q, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// The strict way to read a JSON field: text that does not parse throws, and as printReceipt does
// not catch it around these calls, the receipt ends there. Fields that may be skipped when
// malformed use rec::parseBoundedOrDiscarded directly and test for is_discarded.
Json parseJson(const QString &text, const char *what)
{
    Json j = rec::parseBoundedOrDiscarded(ss(text));
    if (j.is_discarded()) throw std::runtime_error(std::string(what) + " is not JSON");
    return j;
}

// A value that is no object, a missing key and a JSON null all give empty text, so callers can
// pass the result on without checking the shape first.
QString member(const Json &o, const char *key)
{
    if (!o.is_object()) return {};
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return rec::textForm(*it);
}

QString imgPath(const char *kind) { return OutletHelper::getImgPath(QString::fromLatin1(kind)).value_or(QString()); }

// The dine-in grouping: lines with the same item, modifiers, weight and
// offer or discount rate become one line with summed quantity and amounts.
std::vector<Order> groupLines(const std::vector<Order> &lines)
{
    // Groups keep the order in which their first line appears. The map holds indexes into this
    // vector rather than pointers, because push_back can move the elements.
    std::vector<Order> out;
    std::map<QString, size_t> seen;
    for (const Order &line : lines) {
        // Lines with status 3 are dropped here, so the result can be empty even when the order has
        // lines; the caller then keeps the ungrouped list.
        if (t(line.status) == QLatin1String("3")) continue;
        // The key is built from the parts that make two lines equal, with empty and "0" parts left
        // out. Item 12 with modifiers "5,7" and weight 0.5 kg gives "12,5,7,0.5kg".
        QString key = t(line.dishid);
        const QString pref = t(line.preferencesid), weight = t(line.weight), offer = t(line.offerId);
        if (!pref.isEmpty() && pref != QLatin1String("0")) key += "," + pref;
        if (!weight.isEmpty() && weight != QLatin1String("0")) key += "," + weight + t(line.unitSortNm);
        if (!offer.isEmpty() && offer != QLatin1String("0")) {
            // An offer id takes the place of the discount rate: two lines with the same offer are
            // grouped even when their rates differ.
            key += "-" + offer;
        } else if (nonZero(t(line.discount))) {
            // The rate is compared and not the amount, so that lines of different size can still
            // match: a discount of 10 on 200 and one of 20 on 400 both give 5. A price of zero
            // gives rate 0 instead of a division by zero.
            const double price = num(t(line.price)).value_or(0);
            const double rate = price != 0 ? num(t(line.discount)).value_or(0) * 100 / price : 0;
            key += "-" + rec::numberText(rate) + "%";
        }
        auto it = seen.find(key);
        if (it == seen.end()) {
            seen[key] = out.size();
            out.push_back(line);
            continue;
        }
        // This reference into out holds only until the next push_back, which cannot come before
        // this pass of the loop ends.
        Order &first = out[it->second];
        const double q = num(t(first.quantity)).value_or(0) + num(t(line.quantity)).value_or(0);
        first.quantity = qtyText(q);
        // price is the amount of the whole line, so it is summed with the quantity: 2 for 100 and
        // 1 for 50 become 3 for 150. pricePerDish is left as the first line had it.
        first.price = rec::numberText(num(t(first.price)).value_or(0) + num(t(line.price)).value_or(0));
        // The field stays unset when neither line has it, because the item loop reads an empty
        // value as "use the price with tax". If just one line has it, the other adds 0.
        if (first.priceWithoutTax || line.priceWithoutTax)
            first.priceWithoutTax = rec::numberText(num(t(first.priceWithoutTax)).value_or(0)
                                                    + num(t(line.priceWithoutTax)).value_or(0));
        if (nonZero(t(line.discount)))
            first.discount = rec::numberText(num(t(first.discount)).value_or(0) + num(t(line.discount)).value_or(0));
    }
    return out;
}

} // namespace

const QStringList &OtherPrintReceipt::onlinePlatformTypes()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid for callers.
    static const QStringList types = {"bifrost", "urban_piper", "werafood", "zomato"};
    return types;
}

// Runs as a coroutine that pauses several times, so the job and this request must outlive it.
// Sections are sent strictly in order. An exception that is not caught inside leaves the method at
// that point, and the cut, the beep and the drawer at the end are then not reached.
QCoro::Task<void> OtherPrintReceipt::printReceipt(PrintJob &job)
{
    // Both are needed further down: the order is dereferenced on the next line and job.builder() a
    // little later. A job without either ends quietly, with no error.
    if (!job.order || !job.hasSink()) co_return;
    const SendOrderPojo &order = *job.order;
    // Before the localizations are initialized each label is empty text; the rows are still
    // printed, with their values alone.
    auto tr = [](const char *key) {
        return AppLocalizations::isInitialized() ? AppLocalizations::instance().translatePrint(QString::fromLatin1(key))
                                                 : QString();
    };
    auto upper = [&](const char *key) { return tr(key).toUpper(); };

    PrintFormat format(job.amountForm.get());
    format.setPaperSize(job.paperSize);
    // The padder keeps a reference to format, so format has to be declared first and live as long
    // as the padder does.
    FormatPadder padder(format);
    const ReceiptLayoutConfig cfg = job.layoutConfig();
    EscPosBuilder &b = *job.builder();
    // Rows made by the layout and bytes made directly with the builder both leave through this one
    // callback, which keeps them in order on the job's single sink.
    ReceiptLayout L(b, [&job](const QByteArray &bytes) { job.send(bytes); }, padder, cfg);
    const bool network = cfg.network;
    const bool is58 = job.is58mm;
    auto amt = [&](const QString &s) { return format.setFormat(s); };
    auto on = [&](const char *key) { return sw(QString::fromLatin1(key)); };

    // 1. Grouping works on a copy: the order record keeps its own lines.
    std::vector<Order> lines = order.order.value_or(std::vector<Order>{});
    if (on("group_item_print") && t(order.orderType) == QLatin1String("dinein")) {
        auto grouped = groupLines(lines);
        // An empty result means that every line was dropped or that there were none; the ungrouped
        // lines then stay and the item loop decides which of them to print.
        if (!grouped.empty()) lines = std::move(grouped);
    }

    // 2. Start.
    L.send(b.reset());
    if (!network) {
        PosStyles centred;
        centred.align = PosAlign::center;
        L.send(b.text(QString(), centred));
    }

    // 3. Logo.
    if (on("print_logo") && QFile::exists(imgPath("logo"))) {
        // A logo that fails is only logged, and the receipt goes on without it.
        try {
            QImage logo(imgPath("logo"));
            // QImage reports a file it cannot read by being null, not by throwing, so the throw
            // brings that case to the same handler.
            if (logo.isNull()) throw std::runtime_error("logo cannot be decoded");
            // The logo is forced into a square of logoSize dots, 250 by default; a picture that is
            // not square is stretched.
            logo = logo.scaled(job.logoSize, job.logoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            L.send(b.image(logo, PosAlign::center));
        } catch (const std::exception &e) {
            qDebug().noquote() << "logo error:" << e.what();
        }
    }
    // This wait happens whether or not a logo was sent. The coroutine is suspended meanwhile and
    // other work can run.
    co_await Clock::current().delay(150ms);

    // 4. Outlet header.
    if (on("print_brand_name")) {
        L.printOneRow(EscPosBuilder::cleanText(brandname), PosAlign::center, true);
        L.send(b.feed(1));
    }
    if (on("print_location")) L.printOneRow(EscPosBuilder::cleanText(restaurantName));
    if (on("print_outlet_address")) L.printOneRow(EscPosBuilder::cleanText(restaurantAddress));
    if (on("print_outlet_phone")) L.printOneRow(EscPosBuilder::cleanText(restaurantPhone));
    if (on("print_outlet_taxno") && !gstno.isEmpty()) L.printOneRow(EscPosBuilder::cleanText(gstno));
    L.printDivider();

    // Derived texts.
    const QString orderTime = t(order.orderTime);
    QString printTime;
    if (!orderTime.isEmpty()) {
        // "2024-03-05 18:07:09" is printed as "05-03-2024 18:07:09". A time in some other form is
        // not dropped but printed as it came.
        const QDateTime dt = QDateTime::fromString(orderTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        printTime = dt.isValid() ? dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : orderTime;
    }
    const QString payMode = t(order.payMode);
    QString payModeText = clean(order.payModeTxt);
    // The word set here is also a marker: the payment section compares payModeText with "UNPAID"
    // to decide on the amount due row. Changing or translating it here means changing it there
    // too.
    if (payModeText == QLatin1String("None") && payMode == QLatin1String("-1")) payModeText = QStringLiteral("UNPAID");
    const bool estimate = job.estimate;
    const QString invoiceText = on("print_invoice_no")
                                    ? tr(estimate ? "estimate_no" : "invoice_no") + " # " + clean(order.orderNo)
                                    : QString();
    QString tokenText;
    // The display token wins when it is allowed and filled, even with print_token off. Otherwise
    // the ordinary token is used, and only with that switch on.
    if (allowDisplayToken && !t(order.displayToken).isEmpty()) tokenText = clean(order.displayToken);
    else if (on("print_token")) tokenText = clean(order.token);
    const QString orderByLabel = tr((businessType == QLatin1String("2") || businessType == QLatin1String("4"))
                                        ? "txt_salesman"
                                        : "txt_order_by");
    const QString tableName = clean(order.tableName), sitting = clean(order.sitting);
    // The user named in the order is taken only when the order has a table or a sitting; in other
    // cases the user name held by this request is printed.
    const QString orderByName = ((!tableName.isEmpty() || !sitting.isEmpty()) && !t(order.userName).isEmpty())
                                    ? clean(order.userName)
                                    : EscPosBuilder::cleanText(username);
    const bool online = OtherPrintReceipt::onlinePlatformTypes().contains(t(order.orderType));

    // 5. Time and user.
    if (on("print_order_by")) {
        // Narrow paper gets two rows, the user first; wider paper puts the time on the left and
        // the user on the right of one row.
        if (is58) {
            L.printOneRow(orderByLabel + ": " + orderByName);
            L.printOneRow(printTime);
        } else {
            L.printRow(printTime, orderByLabel + ": " + orderByName);
        }
    } else {
        L.printOneRow(printTime);
    }
    // 6. Salesman.
    if (!t(order.salesmanName).isEmpty()) L.printOneRow(tr("txt_salesman") + ":" + clean(order.salesmanName));
    // 7. Payment mode.
    if (on("print_payment_type") && payMode != QLatin1String("0") && !payModeText.isEmpty() && !estimate)
        L.printOneRow(tr("payment_by") + " : " + payModeText);
    // 8. Token.
    if (!tokenText.isEmpty()) {
        L.printOneRow(upper("txt_token") + " # " + tokenText, PosAlign::center, true);
        L.printDivider();
    }
    // 9. Invoice and place.
    const QString tableid = t(order.tableid);
    // A table name goes before a sitting, and a sitting is used only when the table id is "0".
    // Narrow paper gives number and place a row each; wider paper joins them.
    if (is58) {
        if (!invoiceText.isEmpty()) L.printOneRow(invoiceText);
        if (!tableName.isEmpty()) L.printOneRow(" " + tableName);
        else if (tableid == QLatin1String("0") && !sitting.isEmpty()) L.printOneRow(sitting);
    } else if (!tableName.isEmpty()) {
        L.printRow(invoiceText, tableName, false, false, false, 8, 4);
    } else if (tableid == QLatin1String("0") && !sitting.isEmpty()) {
        L.printRow(invoiceText, sitting, false, false, true, 8, 4);
    } else if (online) {
        if (!invoiceText.isEmpty()) L.printOneRow(invoiceText);
    } else {
        L.printOneRow(invoiceText);
    }
    // 10. Duplicate.
    if (on("print_duplicate") && job.duplicate) {
        L.printOneRow(tr("duplicate"));
        L.printDivider();
    }
    // 11. Channel.
    if (!t(order.channelOrderId).isEmpty() && online) {
        // The switch blanks only the order number on the left; the payment mode on the right is
        // printed in either case.
        L.printRow(on("print_channel_no") ? tr("channel_order_no") + " # " + clean(order.channelOrderId) : QString(),
                   payModeText, false, false, false, 8, 4);
        L.printDivider();
    }
    // 12. Customer.
    bool customerRow = false;
    if (on("print_cust_name") && !t(order.custName).isEmpty()) {
        L.printOneRow(tr("txt_customer_name") + " " + clean(order.custName));
        customerRow = true;
    }
    if (on("print_cust_address") && !t(order.custAddress).isEmpty()) {
        L.printOneRow(clean(order.custAddress));
        customerRow = true;
    }
    if (on("print_cust_phone") && !t(order.custPhone).isEmpty()) {
        L.printOneRow(tr("txt_customer_phone") + " " + clean(order.custPhone));
        customerRow = true;
    }
    // A date of all zeros stands for "no time set" and is treated like an empty one.
    const QString pickup = t(order.deliveryPickTime);
    if (on("print_delivery_time")
        && (m_printKind == QLatin1String("p_placeorder") || m_printKind == QLatin1String("p_deliverydetail"))
        && !pickup.isEmpty() && pickup != QLatin1String("0000-00-00 00:00:00"))
        L.printOneRow(tr("delivery_time") + ": " + clean(order.deliveryPickTime));
    if (customerRow) L.printDivider();
    // 13. Note.
    if (on("print_order_note") && !t(order.orderComment).isEmpty()) {
        L.printOneRow(clean(order.orderComment));
        L.printDivider();
    }
    // 14. Customer tax number.
    const QString custTax = clean(order.custTaxId);
    if (on("print_cust_taxno") && !custTax.isEmpty()) {
        L.printOneRow(custTax);
        L.printDivider();
    }
    // 15. Card.
    if (on("print_cust_cardno") && !t(order.customerData).isEmpty()) {
        // Customer data that is malformed or has no card_no only costs the card row; it does not
        // stop the receipt.
        Json cd = rec::parseBoundedOrDiscarded(ss(t(order.customerData)));
        if (!cd.is_discarded() && cd.is_object() && cd.contains("card_no")) {
            L.printOneRow(EscPosBuilder::cleanText(member(cd, "card_no")));
            L.printDivider();
        }
    }
    // 16. Transaction.
    if (on("print_trans_id") && !t(order.txnId).isEmpty()) {
        // An object with type "tsys" is laid out by printTSYS, another type prints its token, and
        // an object without a type prints no text. Anything else is printed as plain text: an id
        // such as 12345 is valid JSON but no object, so it takes that branch as well.
        Json txn = rec::parseBoundedOrDiscarded(ss(t(order.txnId)));
        if (!txn.is_discarded() && txn.is_object()) {
            QString text;
            if (txn.contains("type")) {
                if (member(txn, "type") == QLatin1String("tsys")) text = co_await format.printTSYS(txn);
                else text = member(txn, "token");
            }
            if (!text.isEmpty()) L.printOneRow(text);
        } else {
            L.printOneRow(clean(order.txnId));
        }
        L.printDivider();
    }
    // 17. Item header.
    const bool rates = on("print_item_rates");
    L.printItemRow(tr("item"), tr("txt_qty"), (rates && !is58) ? tr("txt_rate") : QString(), tr("txt_amount"), true);
    L.printDivider();

    // 18. Lines.
    const bool withoutTax = showPriceWithoutTax == QLatin1String("true");
    double totalSaving = 0, qtyTotal = 0;
    int lineCount = 0;
    for (const Order &line : lines) {
        // Lines with status 3 are skipped unless the order status is 4, the status that also
        // prints the refund row further down.
        if (t(line.status) == QLatin1String("3") && t(order.orderStatus) != QLatin1String("4")) continue;
        // A is the amount of the line and P the price of one unit. In the mode without tax each is
        // replaced separately, and only if its counterpart is filled, so one may change while the
        // other stays.
        QString A = t(line.price), P = t(line.pricePerDish);
        if (withoutTax) {
            if (!t(line.priceWithoutTax).isEmpty()) A = t(line.priceWithoutTax);
            if (!t(line.pricePerDishWithoutTax).isEmpty()) P = t(line.pricePerDishWithoutTax);
        }
        QString N = clean(line.dishnm);
        if (brandId == QLatin1String("dunra672") && line.secondDishName) N = clean(line.secondDishName);
        // dishName, when filled, overrides both names chosen above.
        if (!t(line.dishName).isEmpty()) N = clean(line.dishName);
        const QString weight = t(line.weight);
        QString U;
        if (!weight.isEmpty() && nonZero(weight)) {
            N += " " + EscPosBuilder::cleanText(weight) + clean(line.unitSortNm);
            if (businessType == QLatin1String("2") && rates && is58) {
                // The unit name is used only in the rate row of narrow paper, so the database is
                // asked only when that row will be printed for a weighed item.
                const auto dish = DBDishes::getDishData(t(line.dishid));
                U = "/" + (dish ? clean(dish->purchasedUnitName) : QString());
            }
        }
        // A quantity with a fraction (sold by weight) prints as a decimal.
        const QString qtyRaw = t(line.quantity).trimmed();
        const auto qty = num(qtyRaw);
        // An empty quantity is accepted, counts as 0 and prints as a blank; text that is no number
        // stops the receipt instead of printing a wrong figure.
        if (!qty && !qtyRaw.isEmpty()) throw std::runtime_error("line quantity \"" + ss(qtyRaw) + "\" is not a number");
        const double q = qty.value_or(0);
        // A missing or zero unit price is worked out from the line: an amount of 150 for 3 gives
        // 50. The test on q prevents a division by zero.
        if (num(P).value_or(0) == 0 && q != 0) P = rec::numberText(num(A).value_or(0) / q);
        L.printItemRow(N, qtyRaw.isEmpty() ? QString() : qtyText(q), (rates && !is58) ? amt(P) : QString(), amt(A),
                       false);
        if (is58 && rates) L.printRow(tr("txt_rate") + ":" + amt(P) + U, QString());
        const bool mrpOn = on("print_item_mrp"), savingOn = on("print_item_saving");
        const QString saving = t(line.savingAmt);
        if (mrpOn || savingOn) {
            const QString left = (mrpOn && !t(line.mrp).isEmpty()) ? tr("mrp") + amt(t(line.mrp)) : QString();
            const QString right = (savingOn && nonZero(saving)) ? tr("saving") + " " + amt(saving) : QString();
            L.printRow(left, right);
        }
        // Added up whatever the item switches say, so the total saving row is complete even when
        // the savings are not shown per item. Text that is no number adds 0.
        if (nonZero(saving)) totalSaving += num(saving).value_or(0);
        const auto &prefs = line.preferencesData;
        if (!prefs || prefs->empty()) {
            if (!t(line.prenm).isEmpty()) L.printLeftRow(clean(line.prenm));
        } else {
            const bool variations = on("print_item_variation");
            for (const VarPojo &v : *prefs) {
                // With the variation switch off only modifiers of type "Single" are hidden; other
                // types and entries without an id still print. The order of the tests spares the
                // database lookup when the switch is on or the id is empty.
                if (!variations && !t(v.id).isEmpty() && DBPreference::getType(t(v.id)) == QLatin1String("Single"))
                    continue;
                const QString a = (withoutTax && !t(v.amountWt).isEmpty()) ? t(v.amountWt) : t(v.amount);
                // A modifier without a quantity counts as one. Two of "Cheese" give a row that
                // starts with "2 X Cheese-", followed by the formatted amount.
                const QString vq = t(v.quantity).isEmpty() ? QStringLiteral("1") : clean(v.quantity);
                L.printLeftRow(vq + " X " + clean(v.name) + "-" + amt(a));
            }
        }
        if (on("print_hsn_no") && !t(line.hsnNo).isEmpty()) L.printLeftRow(tr("txt_hsn") + ".:" + clean(line.hsnNo));
        // The structured combo list is preferred; the comma-separated text is the fallback, so
        // "Rice,Dal" gives two rows.
        if (line.comboItem && !line.comboItem->empty()) {
            for (const ComboItem &c : *line.comboItem) L.printLeftRow(clean(c.itemName));
        } else if (!t(line.combo).isEmpty()) {
            for (const QString &c : t(line.combo).split(QLatin1Char(','))) L.printLeftRow(EscPosBuilder::cleanText(c));
        }
        if (!t(line.package).isEmpty())
            for (const QString &p : t(line.package).split(QLatin1Char(','))) L.printLeftRow(EscPosBuilder::cleanText(p));
        // One row a tax: the printer has no tab, and two taxes on one row
        // would run together or wrap mid-figure on narrow paper.
        if (on("print_item_taxes") && line.taxesData && !line.taxesData->empty()) {
            for (const Tax &tx : *line.taxesData)
                L.printLeftRow(clean(tx.taxName) + "@" + amt(t(tx.taxPer)) + "%-" + amt(t(tx.taxValue)));
        }
        if (on("print_item_discount") && nonZero(t(line.discount)))
            L.printRow("   ", tr("txt_discount") + " " + amt(t(line.discount)));
        if (on("print_item_comment") && !t(line.dishComment).isEmpty()) L.printLeftRow("   " + clean(line.dishComment));
        // Both counters cover printed lines only, after grouping and skipping: lines of 2 and 1.5
        // give 2 items and a quantity of 3.5.
        ++lineCount;
        qtyTotal += q;
    }

    // 19. Counts.
    L.printDivider();
    if (on("print_qty_totitem")) {
        L.printRow(tr("txt_items") + ":" + QString::number(lineCount), tr("txt_qty") + ":" + qtyText(qtyTotal));
        L.printDivider();
    }
    // 20. Subtotal.
    if (on("print_subtotal")) L.printRow(upper("txt_subtotal"), amt(t(order.totalAmt)), false, false, false, 4, 8);
    // 21. Loyalty.
    bool loyaltyBalancePrinted = false;
    const QString balLoyalty = clean(order.balLoyaltyPoint);
    if (on("print_loyalty_points") && !t(order.redeemPoints).isEmpty()) {
        const Json rp = parseJson(t(order.redeemPoints), "redeem_points");
        if (rp.is_object()) {
            L.printRow(tr("redeem_point") + "(" + member(rp, "redeem_points") + ")", amt(member(rp, "redeem_amount")),
                       false, false, false, 4, 8);
            L.printOneRow("(" + member(rp, "points_per_one_currency") + " " + tr("txt_points") + "=1)", PosAlign::left);
            if (!balLoyalty.isEmpty()) {
                L.printRow(tr("balance_loyalty_point"), balLoyalty);
                loyaltyBalancePrinted = true;
            }
        }
    }
    // 22. Taxes.
    if (on("print_tax_list") && order.taxes) {
        for (const Tax &tx : *order.taxes)
            L.printRow(clean(tx.taxName) + " @" + t(tx.taxPer) + "%", amt(t(tx.taxValue)), false, false, false, 4, 8);
    }
    // 23. Charges.
    // A charge is a number; a text that is none ("null") is no charge.
    auto chargeRow = [&](const char *sw, const QString &label, const QString &value) {
        if (on(sw) && num(value).value_or(0) != 0) L.printRow(label, amt(value), false, false, false, 4, 8);
    };
    chargeRow("print_service_charge", EscPosBuilder::cleanText(serviceChargeLabel), t(order.serviceCharge));
    chargeRow("print_packaging_charge", tr("txt_packaging_charge"), t(order.packagingCharge));
    chargeRow("print_delivery_charge", tr("delivery_charges"), t(order.deliveryCharge));
    if (on("print_extra_charge") && !t(order.extraCharges).isEmpty()) {
        const Json ex = parseJson(t(order.extraCharges), "extra_charges");
        // Text that is not JSON has already thrown above, whereas valid JSON that is not a list is
        // passed over without a row.
        if (ex.is_array()) {
            for (const Json &e : ex)
                L.printRow(EscPosBuilder::cleanText(member(e, "payment_mode_name")) + " @" + member(e, "charges_per") + "%",
                           amt(member(e, "charges_value")), false, false, false, 4, 8);
        }
    }
    if (on("print_cash_rounding") && !t(order.roundingJson).isEmpty()) {
        const Json r = rec::parseBoundedOrDiscarded(ss(t(order.roundingJson)));
        const QString cr = (!r.is_discarded() && r.is_object()) ? member(r, "cash_rounding") : QString();
        // nonZero alone would let text through that is no number, hence the second test. A
        // negative rounding such as -0.25 passes both and is printed.
        if (nonZero(cr) && num(cr)) L.printRow(tr("cash_rounding"), amt(cr), false, false, false, 4, 8);
    }
    if (on("print_tip") && !t(order.tip).isEmpty()) {
        const Json tp = rec::parseBoundedOrDiscarded(ss(t(order.tip)));
        if (!tp.is_discarded() && tp.is_object() && tp.contains("tip_amount"))
            L.printRow(tr("txt_tip"), amt(member(tp, "tip_amount")), false, false, false, 4, 8);
    }
    // 24, 25. Discount.
    QString discountAmount = QStringLiteral("0"), discountPer;
    const QString disc = t(order.discount);
    if (!disc.isEmpty() && disc != QLatin1String("0")) {
        // The discount comes in two forms: an object with discount_amount and perhaps
        // discount_per, or a bare value such as 20, which is taken as the amount and leaves the
        // percentage empty.
        const Json d = parseJson(disc, "discount");
        if (d.is_object()) {
            discountAmount = member(d, "discount_amount");
            discountPer = member(d, "discount_per");
        } else {
            discountAmount = rec::textForm(d);
        }
        // An object without an amount counts as no discount; "0" keeps the discount row below from
        // printing.
        if (discountAmount.isEmpty()) discountAmount = QStringLiteral("0");
    }
    // The amount before discount is worked back from the total: a grand total of 180 with a
    // discount of 20 prints 200. This holds even when the discount row is switched off.
    if (on("print_amount"))
        L.printRow(tr("txt_amount"),
                   amt(rec::numberText(num(t(order.grandTotal)).value_or(0) + num(discountAmount).value_or(0))), false,
                   false, false, 4, 8);
    if (on("print_discount") && nonZero(discountAmount)) {
        const QString label = tr("txt_discount") + (nonZero(discountPer) ? "(" + amt(discountPer) + "%)" : QString());
        L.printRow(label, amt(discountAmount), false, false, false, 4, 8);
        if (!t(order.offerName).isEmpty()) L.printLeftRow(clean(order.offerName));
        if (!loyaltyBalancePrinted && !balLoyalty.isEmpty()) L.printRow(tr("balance_loyalty_point"), balLoyalty);
    }
    // 26. Total saving.
    if (on("print_total_saving"))
        L.printRow(tr("total_saving"), amt(rec::numberText(totalSaving)), false, false, false, 4, 8);
    // 27. Grand total.
    const QString grand = amt(t(order.grandTotal));
    if (on("print_grand_total")) {
        const QString label = upper("txt_total");
        bool drawn = false;
        if (job.currencyInTotal && !job.totalCurrencySymbol.isEmpty() && job.hasSink()) {
            try {
                const QImage img = L.totalLineImage(label, job.totalCurrencySymbol + " " + grand);
                L.send(b.image(img, PosAlign::center));
                L.send(b.feed(1));
                // Set only after the picture and the feed have been sent; if a step before it
                // throws, the text row below prints the total instead.
                drawn = true;
            } catch (const std::exception &e) {
                qDebug().noquote() << "total image error: " << e.what();
            }
            if (drawn) co_await Clock::current().delay(350ms);
        }
        if (!drawn)
            L.printRow(label, (job.currencyInTotal ? job.totalCurrencySymbol + " " : QString()) + grand, true, true,
                       false, 4, 8);
    }
    if (!job.imageMode && network) L.send(b.feed(1));
    // 28. Refund.
    if (t(order.orderStatus) == QLatin1String("4")) L.printOneRow(tr("refund"), PosAlign::center, true);
    // 29. Payments.
    if (order.splitData) {
        for (const SplitPojo &s : *order.splitData) {
            L.printRow(tr("txt_amount_paid"), amt(t(s.splitAmount)), false, false, false, 4, 8);
            // The type in paymentModeText is preferred as the name; without it the plain
            // paymentMode is printed.
            const QString name = (s.paymentModeText && s.paymentModeText->type) ? clean(s.paymentModeText->type)
                                                                                  : clean(s.paymentMode);
            L.printRow(tr("payment_type"), name, false, false, false, 4, 8);
        }
    }
    // Payment mode -2 goes with a list of part payments. Once this branch is taken, the whole
    // total is not printed as due; otherwise an unpaid order shows the grand total there.
    if (payMode == QLatin1String("-2") && !t(order.partPaymentAmt).isEmpty()) {
        const Json parts = parseJson(t(order.partPaymentAmt), "part_payment_amt");
        if (!parts.is_array()) throw std::runtime_error("part_payment_amt is not a list");
        for (const Json &p : parts) {
            L.printRow(tr("txt_amount_paid"), amt(member(p, "amount")), false, false, false, 4, 8);
            L.printRow(tr("payment_type"), EscPosBuilder::cleanText(member(p, "payment_mode_text")), false, false,
                       false, 4, 8);
        }
        // What is still owed is printed only after a single part payment, and not on a refund.
        if (parts.size() == 1 && t(order.orderStatus) != QLatin1String("4") && !t(order.partAmtDue).isEmpty())
            L.printRow(tr("amount_due"), amt(t(order.partAmtDue)));
    } else if (payModeText == QLatin1String("UNPAID") || t(order.paymentStatus) == QLatin1String("unpaid")) {
        L.printRow(tr("amount_due"), grand);
    }
    // This switch is read from the settings snapshot with settingOn, not through on like most
    // others here. Both figures must be non-zero, so a payment in exact cash prints neither row.
    if (settingOn(QStringLiteral("print_change_cash")) && nonZero(t(order.cash)) && nonZero(t(order.returnCash))) {
        L.printRow(upper("cash"), amt(t(order.cash)), false, false, false, 4, 8);
        L.printRow(upper("txt_change"), amt(t(order.returnCash)), false, false, false, 4, 8);
    }
    if (!t(order.walletBal).isEmpty())
        L.printOneRow(EscPosBuilder::cleanText(setting(QStringLiteral("wallet_name"))) + " " + tr("txt_balance") + ": "
                      + amt(t(order.walletBal)));
    // Does not depend on print_cust_address, so on an order detail slip the address can appear
    // here as well as in the customer section.
    if (!t(order.custAddress).isEmpty() && m_printKind == QLatin1String("p_orderdetail") && !online
        && t(order.deliveryType) == QLatin1String("delivery")) {
        L.printOneRow(tr("delivery_address"));
        L.printOneRow(clean(order.custAddress));
    }
    // 30. Footer.
    L.printDivider();
    if (receiptFooter.isEmpty()) {
        L.printOneRow(tr("txt_thanku"));
        L.printOneRow(tr("txt_visitagain"));
    } else {
        L.printcenterRow(receiptFooter);
    }
    QString picture;
    QSize pictureSize;
    // A failure while making or decoding the picture is only logged; the feed, cut and drawer
    // steps still follow.
    try {
        // At most one picture is printed, chosen by the first condition that holds. Once a QR
        // branch is taken the footer image is not tried, even if no file comes back.
        if (on("print_qrcode_ksa")) {
            double vat = 0;
            // Sums the taxes of the order for the QR code even when the tax list is not printed:
            // 5.5 and 2 give 7.5.
            if (order.taxes)
                for (const Tax &tx : *order.taxes) vat += num(t(tx.taxValue)).value_or(0);
            picture = co_await format.generateQRCode(printTime, amt(rec::numberText(vat)), grand);
        } else if (on("print_dynamic_upi_qr") && !setting(QStringLiteral("upi_id")).isEmpty()
                   && m_printKind == QLatin1String("p_placeorder")) {
            picture = co_await format.generateUPIQR(custTax, grand);
        } else if (on("print_footer_img") && QFile::exists(imgPath("footer_image"))) {
            picture = imgPath("footer_image");
            // Only the footer image gets a size. The QR pictures keep theirs, since smooth scaling
            // would blur the edges of their modules.
            pictureSize = QSize(job.logoSize + 100, job.logoSize);
        }
        if (!picture.isEmpty() && QFile::exists(picture)) {
            QImage img(picture);
            if (img.isNull()) throw std::runtime_error("picture cannot be decoded");
            if (pictureSize.isValid()) img = img.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            L.send(b.image(img, PosAlign::center));
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "footer picture error:" << e.what();
    }
    if (on("print_bill_bottom_space")) L.send(b.feed(1));
    // 31. End.
    L.send(b.feed(1));
    L.send(b.cut(network ? PosCut::partial : PosCut::full));
    if (job.cashBeep) L.send(b.beep(1, 9));
    // 32. Drawer.
    if (payModeText == job.drawerPayMode || payModeText.toLower().contains(QLatin1String("cash"))) openDrawer(job);
}
