// The slip table, and the executive sales summary and item report slips.
#include "print/report_slips.h"

#include "print/report_slip_frame.h"
#include "rules/print_format.h"

#include <QStringList>

namespace reportslips {

namespace {

using slipdata::entryOrEmpty;
using slipdata::find;
using slipdata::has;
using slipdata::listOrEmpty;
using slipdata::textOr;

// True only for a real list with at least one entry. The section blocks below rely on this check
// when they dereference find() for the same key without testing it again.
bool nonEmptyList(const Json &map, const char *key)
{
    const Json *v = find(map, key);
    return v && v->is_array() && !v->empty();
}

// One cash list of the executive summary (expenses, withdrawals ...).
void printExecList(SlipFrame &f, const QString &title, const Json *value)
{
    // find() hands over nullptr for a missing or null key, so a cash list that is absent, empty or
    // no list at all leaves no trace, not even the divider. The divider comes first here because
    // the block before it may not have ended with one.
    if (!value || !value->is_array() || value->empty()) return;
    f.divider();
    f.left(title, true);
    for (const Json &e : *value) {
        // An entry that is not a map is read as an empty one and still takes a row, with a blank
        // date and an amount of 0.
        const Json &m = entryOrEmpty(e);
        f.twoColumn(textOr(m, "date_added", QString()), f.amount(textOr(m, "cash_amt", QStringLiteral("0"))), true);
    }
}

// The first key with a non-null value wins, even when its text turns out blank. With
// category_group_name "" and group_name "Bar" the result is "", not "Bar", so callers need their
// own fallback for an empty result.
QString trimmedFirst(const Json &map, std::initializer_list<const char *> keys)
{
    const Json v = execFirstVal(map, keys);
    return v.is_null() ? QString() : SlipFrame::clean(rec::textForm(v)).trimmed();
}

// The categories of a group: "||"-separated names, trimmed, blanks dropped.
QString categoriesLine(const Json &group)
{
    // Splitting "Tea || || Cake" gives three pieces; the middle one is blank after trimming and is
    // dropped, so the row reads "Tea · Cake". A missing category gives an empty text, which the
    // caller tests before printing.
    QStringList names;
    for (const QString &piece : trimmedFirst(group, {"category"}).split(QStringLiteral("||"))) {
        const QString n = piece.trimmed();
        if (!n.isEmpty()) names << n;
    }
    return names.join(QString::fromUtf8(" \u00b7 "));
}

// The initialiser runs during static initialisation, and the bool exists only to make that happen.
// It hands each kind and its builder to OtherPrintReceipt, so a new slip kind needs a row in this
// table as well as its builder. The rows hold pointers to the kind strings, which are read when
// the loop runs.
[[maybe_unused]] const bool registered = [] {
    const std::pair<const QString *, OtherPrintReceipt::SlipBuilder> table[] = {
        {&PrintFormat::pDevicesummary, &printData},
        {&PrintFormat::pBalancesummary, &printBalSummary},
        {&PrintFormat::pWallet, &printWallet},
        {&PrintFormat::pStock, &printStock},
        {&PrintFormat::pCatitem, &printCatItem},
        {&PrintFormat::pSales, &printSales},
        {&PrintFormat::pSalesSummary, &printSalesSummary},
        {&PrintFormat::pQrReceipt, &printQRReceipt},
        {&PrintFormat::pBarcode, &printBarcodeData},
        {&PrintFormat::tStock, &printTransferStock},
        {&PrintFormat::pSalesSummaryCashier, &printCashierSalesSummary},
        {&PrintFormat::pCancelItemSummary, &printCancelledItemSummary},
        {&PrintFormat::pExecutiveSummary, &printExecutiveSummary},
        {&PrintFormat::pItemSummary, &printItemSummary},
    };
    for (const auto &[kind, builder] : table) OtherPrintReceipt::registerSlipBuilder(*kind, builder);
    return true;
}();

} // namespace

// Points into the job's own data, so the result must not be used after the job is gone or its data
// replaced.
const Json *jsonData(const PrintJob &job)
{
    if (!job.data) return nullptr;
    return std::get_if<Json>(&*job.data);
}

// Builders call this before they create a SlipFrame and return at once on nullptr. That order is
// what keeps unsuitable data, such as a list where a map is due, from printing a lone header.
const Json *jsonMap(const PrintJob &job)
{
    const Json *data = jsonData(job);
    return data && data->is_object() && job.hasSink() ? data : nullptr;
}

// Only missing and null values are skipped: 0, false and "" all count as found. The result is a
// copy, so it stays valid independently of the map.
Json execFirstVal(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        if (const Json *v = find(map, k)) return *v;
    return nullptr;
}

// Missing, null, empty and non-list values all come back as an empty array, so the caller has only
// empty() to test.
Json execFirstList(const Json &map)
{
    for (const char *k : {"category_group"}) {
        const Json *v = find(map, k);
        if (v && v->is_array() && !v->empty()) return *v;
    }
    return Json::array();
}

// Built almost wholly on the lenient readers: a missing figure prints as 0, and a list or entry of
// the wrong kind counts as empty, so one odd section does not end the slip. Optional sections
// carry their own heading and divider and vanish together with them. The body never awaits, so it
// runs through in one pass once started.
QCoro::Task<void> printExecutiveSummary(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);
    // The "0" default goes through the outlet's format like any other amount. Counts use the
    // lambda below instead, which leaves the text unformatted.
    auto amt = [&](const Json &m, const char *key) { return f.amount(textOr(m, key, QStringLiteral("0"))); };
    auto count = [&](const Json &m, const char *key) { return textOr(m, key, QStringLiteral("0")); };

    // 1-3. Title, dates, user and time.
    f.standardHeader();
    f.centred(QStringLiteral("Executive Sales Summary"));
    f.divider();
    const QString S = textOr(d, "start_date", QString()), E = textOr(d, "end_date", QString());
    const QString user = SlipFrame::clean(request.username);
    // On 58 mm paper the dates and the user get a centred row each, and an empty one is left out.
    // Wider paper puts both dates in one row, which appears when either is set; the label of the
    // empty one then stands alone.
    if (f.narrow()) {
        if (!S.isEmpty()) f.centred("From: " + S);
        if (!E.isEmpty()) f.centred("To: " + E);
        if (!user.isEmpty()) f.centred(user);
    } else {
        if (!S.isEmpty() || !E.isEmpty()) f.twoColumn("From: " + S, "To: " + E, true);
        if (!user.isEmpty()) f.left(user, true);
    }
    f.left("Printed At: " + f.printTime(), true);
    f.divider();

    // 4. Totals.
    f.twoColumn(QStringLiteral("Total Orders"), count(d, "total_order"), true);
    const QString invoices = textOr(d, "invoice_nos", QString());
    if (!invoices.isEmpty()) f.left("Invoice: " + invoices, true);
    f.twoColumn(QStringLiteral("Sub Total"), amt(d, "sub_total"), true);
    f.twoColumn(QStringLiteral("Discount"), amt(d, "discount"), true);
    f.twoColumn(QStringLiteral("Delivery Charge"), amt(d, "delivery_charge"), true);
    f.twoColumn(QStringLiteral("Packaging Charge"), amt(d, "packaging_charge"), true);
    f.twoColumn(QStringLiteral("Service Charge"), amt(d, "service_charge"), true);
    for (const Json &e : listOrEmpty(d, "taxes")) {
        const Json &t = entryOrEmpty(e);
        // The percentage is optional: tax_name "GST" with tax_per "5" reads "GST (5%)", and
        // without tax_per just "GST".
        const QString per = textOr(t, "tax_per", QString());
        f.twoColumn(textOr(t, "tax_name", QStringLiteral("null")) + (per.isEmpty() ? QString() : " (" + per + "%)"),
                    amt(t, "tax_amount"), true);
    }
    f.twoColumn(QStringLiteral("Round Off"), amt(d, "round_off"), true);
    f.twoColumn(QStringLiteral("Waived Off"), amt(d, "waived_off"), true);
    f.divider();
    f.twoColumn(QStringLiteral("Grand Total"), amt(d, "grand_total"), true);
    f.twoColumn(QStringLiteral("Net Sales"), amt(d, "net_sales"), true);
    f.divider();

    // 5. Order types.
    if (nonEmptyList(d, "order_types_wise")) {
        f.left(QStringLiteral("Order Type Wise"), true);
        // The dereference holds because nonEmptyList has just found a list under the same key.
        for (const Json &e : *find(d, "order_types_wise")) {
            const Json &t = entryOrEmpty(e);
            f.twoColumn(textOr(t, "type", QString()) + " (" + count(t, "count") + ")", amt(t, "total"), true);
        }
        f.divider();
    }

    // 6. Category groups.
    const Json groups = execFirstList(d);
    if (!groups.empty()) {
        f.left(QStringLiteral("Category Group Wise"), true);
        for (const Json &e : groups) {
            const Json &g = entryOrEmpty(e);
            // The keys are tried in order, since groups may carry the name, quantity and total
            // under different ones. A group with name "Drinks", qty "12" and total "340" prints
            // "Drinks (12)" beside the formatted 340.
            QString name = trimmedFirst(g, {"category_group_name", "group_name", "name"});
            if (name.isEmpty()) name = QStringLiteral("-");
            const QString qty = trimmedFirst(g, {"quantity", "count", "qty"});
            Json value = execFirstVal(g, {"total_amount", "total", "sales"});
            // Keeps the text form of a null out of the amount column; a group without any of the
            // three totals shows a formatted 0.
            if (value.is_null()) value = 0;
            f.twoColumn(name + (qty.isEmpty() ? QString() : " (" + qty + ")"),
                        f.amount(SlipFrame::clean(rec::textForm(value))), true);
            const QString cats = categoriesLine(g);
            if (!cats.isEmpty()) f.left(cats, false);
        }
        f.divider();
    }

    // 7. Payment modes.
    if (nonEmptyList(d, "payment_mode_wise")) {
        f.left(QStringLiteral("Payment Mode Wise"), true);
        for (const Json &e : *find(d, "payment_mode_wise")) {
            const Json &p = entryOrEmpty(e);
            // Here the count is shown only when the data has one: "Cash (7)" or plain "Cash". The
            // order types above print "(0)" for a missing count instead.
            const QString c = find(p, "count") ? " (" + textOr(p, "count", QString()) + ")" : QString();
            f.twoColumn(textOr(p, "type", QString()) + c, amt(p, "sales"), true);
        }
        f.divider();
    }

    // 8. Delivery riders.
    if (nonEmptyList(d, "rider_data")) {
        f.left(QStringLiteral("Delivery Rider Wise"), true);
        for (const Json &e : *find(d, "rider_data")) {
            const Json &r = entryOrEmpty(e);
            // Unlike trimmedFirst, this moves on when a value is empty and not only when it is
            // null, so a full_name of "" still leads to the username, and then to a dash.
            QString name = textOr(r, "full_name", QString());
            if (name.isEmpty()) name = textOr(r, "username", QString());
            if (name.isEmpty()) name = QStringLiteral("-");
            f.twoColumn(name + " (" + count(r, "total_order") + ")", amt(r, "total_amount"), true);
            // The rider's payment modes follow as indented rows in normal weight, which sets them
            // apart from the bold rider total.
            for (const Json &pm : listOrEmpty(r, "payment_modes")) {
                const Json &p = entryOrEmpty(pm);
                f.twoColumn("  " + textOr(p, "type", QString()), amt(p, "total_amount"), false);
            }
        }
        f.divider();
    }

    // 9. Tips.
    if (nonEmptyList(d, "tip_data") || find(d, "total_tip")) {
        // Either a tip list or a total is enough to open this section. A list without total_tip
        // shows the total as 0; it is not added up from the entries.
        f.left(QStringLiteral("Tips"), true);
        f.twoColumn(QStringLiteral("Total Tips"), amt(d, "total_tip"), true);
        // The list may be missing here, as total_tip alone can open the section, hence listOrEmpty
        // and not a dereferenced find().
        for (const Json &e : listOrEmpty(d, "tip_data")) {
            const Json &t = entryOrEmpty(e);
            // Trimmed before the test, so a full name made of blanks gives way to the username.
            QString name = textOr(t, "full_name", QString()).trimmed();
            if (name.isEmpty()) name = textOr(t, "username", QString());
            if (name.isEmpty()) name = QStringLiteral("-");
            f.twoColumn("  " + name, amt(t, "total_tip"), false);
        }
        f.divider();
    }

    // 10, 11. Cancelled and free orders.
    f.twoColumn("Cancelled Orders (" + count(d, "total_cancel_order") + ")", amt(d, "cancel_order_amount"), true);
    f.twoColumn("FOC Orders (" + count(d, "foc_order_count") + ")", amt(d, "foc_order_amount"), true);

    // 12. Orders still in this device's outbox.
    if (has(d, "pending_total")) {
        // The test is for the key itself: pending_total held as null still prints the section,
        // with a count of 0. Only data without the key leaves it out.
        f.divider();
        f.left("Pending Orders (" + count(d, "pending_total") + ")", true);
        f.twoColumn(QStringLiteral("Dine-in / Table"), count(d, "pending_local"), true);
    }

    // 13. Cash lists.
    printExecList(f, QStringLiteral("Expenses"), find(d, "expense"));
    printExecList(f, QStringLiteral("Withdrawals"), find(d, "withdrawal"));
    printExecList(f, QStringLiteral("Cash Top-Up"), find(d, "cash_top_up"));
    printExecList(f, QStringLiteral("Wallet"), find(d, "wallet"));

    // 14, 15. Advance orders.
    if (const Json *adv = find(d, "advance_order_invoice"); adv && adv->is_object()) {
        // Reached only when the value is a map; null or another kind skips the section.
        f.divider();
        f.left(QStringLiteral("Advance Orders"), true);
        f.twoColumn("Received (" + count(*adv, "count") + ")", amt(*adv, "received_amount"), true);
        f.twoColumn(QStringLiteral("Total"), amt(*adv, "total"), true);
    }
    // Tested apart from the advance orders above, so either can print without the other. This row
    // brings no heading or divider of its own.
    if (const Json *due = find(d, "advance_order_due_summary"); due && due->is_object())
        f.twoColumn("Due (" + count(*due, "count") + ")", amt(*due, "total"), true);

    // 16.
    f.divider();
    // Has to come last, as the closing block ends with the cut.
    f.closing(SlipFrame::Table::english);
}

// Its figures are quantities, so they go through SlipFrame::quantity and not the amount format: 12
// prints as "12.00", a missing value as "0.00". Totals and subtotals are printed as the data gives
// them; nothing is summed here.
QCoro::Task<void> printItemSummary(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);
    auto qty = [&](const Json &m, const char *key) {
        // A null Json stands in for a missing key, and quantity counts it as 0.
        const Json *v = find(m, key);
        return SlipFrame::quantity(v ? *v : Json());
    };

    f.standardHeader();
    f.centred(QStringLiteral("Item Report"));
    f.divider();
    QString S = textOr(d, "start_date", QString()), E = textOr(d, "end_date", QString());
    // The older-style choice is made per date and by presence, not by content: "from" is read only
    // when start_date is missing or null, while a start_date of "" stays blank. The same goes for
    // end_date and "to".
    if (!find(d, "start_date")) S = textOr(d, "from", QString());
    if (!find(d, "end_date")) E = textOr(d, "to", QString());
    if (f.narrow()) {
        if (!S.isEmpty()) f.centred("From: " + S);
        if (!E.isEmpty()) f.centred("To: " + E);
    } else if (!S.isEmpty() || !E.isEmpty()) {
        f.twoColumn("From: " + S, "To: " + E, true);
    }
    f.left("Printed At: " + f.printTime(), true);
    f.divider();

    f.twoColumn(QStringLiteral("Total"), qty(d, "total"), true);
    f.twoColumn(QStringLiteral("Max."), qty(d, "max"), true);
    f.twoColumn(QStringLiteral("Min."), qty(d, "min"), true);
    f.twoColumn(QStringLiteral("Avg."), qty(d, "avg"), true);
    f.divider();

    for (const Json &c : listOrEmpty(d, "categories")) {
        const Json &cat = entryOrEmpty(c);
        const QString name = textOr(cat, "category_name", QString());
        // A category without a name loses only its heading; its items, subtotal and divider still
        // print.
        if (!name.isEmpty()) f.left(name, true);
        for (const Json &i : listOrEmpty(cat, "items")) {
            const Json &it = entryOrEmpty(i);
            // The code shares the right-hand column with the quantity: code "A12" and qty 3 give
            // "A12   3.00", and an item without a code shows "3.00" alone.
            const QString code = textOr(it, "code", QString());
            f.twoColumn(textOr(it, "name", QStringLiteral("null")),
                        code.isEmpty() ? qty(it, "qty") : code + "   " + qty(it, "qty"), false);
        }
        f.twoColumn(QStringLiteral("Sub Total"), qty(cat, "sub_total"), true);
        f.divider();
    }

    f.twoColumn(QStringLiteral("Total"), qty(d, "total"), true);
    f.divider();
    // Feeds and cuts directly instead of calling closing(), so this slip has no powered-by line.
    f.feed();
    f.cut();
}

} // namespace reportslips
