/*
 * Turns the report replies into ordered lists of PdfLine for the report PDF. Both builders return
 * an empty list for a reply that is not an object; otherwise they start from the shared report
 * head and append headings, rows and dividers in the order they print. Values are looked up in the
 * JSON by key and formatted by the report rules, money with the caller's decimal count and
 * quantities with two. Nothing is added up here: totals and sub totals are the figures the reply
 * carries.
 */
#include "print/executive_summary_pdf.h"

#include "provider/outlet_decimals.h"
#include "provider/place_order_provider.h"
#include "rules/report_rules.h"

using namespace reportRules;

namespace execPdf {

namespace {

QString shown(const QDate &d) { return d.toString(QStringLiteral("dd MMM yyyy")); }

using Keys = std::initializer_list<const char *>;

// One titled block of label-amount rows; nothing for an empty list. Each row
// takes the first of `labelKeys` and of `amountKeys` its entry holds.
void addList(std::vector<PdfLine> &lines, const QString &title, const Json &entries, int decimals, Keys labelKeys,
             Keys amountKeys)
{
    // Leaving before the heading is pushed keeps an absent or empty list from printing a title
    // with nothing under it.
    if (!entries.is_array() || entries.empty()) return;
    lines.push_back(PdfLine::heading(title));
    for (const Json &e : entries) {
        // An entry that is not an object has no keys to look up, so it is passed over and the rest
        // of the list still prints.
        if (!e.is_object()) continue;
        const QString label = valueText(firstVal(e, labelKeys)).trimmed();
        lines.push_back(PdfLine::row(label, amountText(firstVal(e, amountKeys), decimals)));
    }
    lines.push_back(PdfLine::divider());
}

} // namespace

int outletDecimals() { return outletAmountDecimals(); }

// The caller passes decimals, so the function reads no settings itself. pendingCount comes from
// outside the reply too and gives the closing block of orders still to be synced.
std::vector<PdfLine> summaryLines(const Json &s, const QDate &start, const QDate &end, int pendingCount, int decimals)
{
    std::vector<PdfLine> lines;
    if (!s.is_object()) return lines;
    auto amt = [&](const char *key) { return amountText(member(s, key), decimals); };
    lines = ReportPdfGenerator::header(QStringLiteral("Executive Sales Summary"), shown(start), shown(end));
    const QString orders = valueText(s, "total_order");
    // A missing order count prints as "0", so the row is there for an empty period as well.
    lines.push_back(PdfLine::row(QStringLiteral("Total Orders"), orders.isEmpty() ? QStringLiteral("0") : orders, true));
    const QString invoices = valueText(s, "invoice_nos");
    if (!invoices.isEmpty()) lines.push_back(PdfLine::heading(QStringLiteral("Invoice: ") + invoices));
    lines.push_back(PdfLine::row(QStringLiteral("Sub Total"), amt("sub_total"), true));
    lines.push_back(PdfLine::row(QStringLiteral("Discount"), amt("discount"), true));
    const Json &taxes = member(s, "taxes");
    if (taxes.is_array())
        for (const Json &t : taxes) {
            const QString per = valueText(t, "tax_per");
            QString name = valueText(t, "tax_name");
            // The rate goes into the label when the reply has one: name "VAT" with rate "5" gives
            // "VAT (5%)", and without a rate the name stands alone.
            if (!per.isEmpty()) name += QStringLiteral(" (") + per + QStringLiteral("%)");
            lines.push_back(PdfLine::row(name, amountText(member(t, "tax_amount"), decimals), true));
        }
    lines.push_back(PdfLine::row(QStringLiteral("Round Off"), amt("round_off"), true));
    lines.push_back(PdfLine::row(QStringLiteral("Waived Off"), amt("waived_off"), true));
    lines.push_back(PdfLine::divider());
    lines.push_back(PdfLine::row(QStringLiteral("Grand Total"), amt("grand_total"), true));
    lines.push_back(PdfLine::divider());

    if (hasReturns(s)) {
        lines.push_back(PdfLine::heading(QStringLiteral("Returns / Exchange")));
        // Refunds and store credit print with a leading minus sign of their own, so the test lets
        // only amounts above zero through.
        if (number(member(s, "cash_refund_total")) > 0)
            lines.push_back(PdfLine::row(QStringLiteral("Cash Refunds"), QStringLiteral("- ") + amt("cash_refund_total")));
        if (number(member(s, "store_credit_total")) > 0)
            lines.push_back(
                PdfLine::row(QStringLiteral("Store Credit Issued"), QStringLiteral("- ") + amt("store_credit_total")));
        const long long n = wholeOf(member(s, "exchange_count"));
        // Either an amount or a count is enough, so an even exchange with no returned amount still
        // shows, as "Exchanges (2)" for two of them.
        if (number(member(s, "exchange_return_amount")) > 0 || n > 0)
            lines.push_back(PdfLine::row(QStringLiteral("Exchanges (%1)").arg(n), amt("exchange_return_amount")));
        const Json &net = member(s, "net_sales_after_returns");
        // When the reply gives no net figure the grand total stands in for it. A net of 0 is not
        // null and prints as zero.
        lines.push_back(PdfLine::row(QStringLiteral("Net Sales (after returns)"),
                                     amountText(net.is_null() ? member(s, "grand_total") : net, decimals), true));
        lines.push_back(PdfLine::divider());
    }

    // The screen's own payment-mode member first, then the older names.
    // "sales" is where the payment-mode list of the screen keeps its amount.
    addList(lines, QStringLiteral("Payment Mode"), firstList(s, {"payment_mode_wise", "payment_mode", "payment_modes"}),
            decimals, {"name", "title", "label", "type"}, {"amount", "total", "value", "grand_total", "sales"});
    // An expense is named by its time and holds its amount in "cash_amt", as
    // the screen's card reads it; the older names after.
    addList(lines, QStringLiteral("Expense"), firstList(s, {"expense", "expenses"}), decimals,
            {"date_added", "name", "title", "label", "type"}, {"cash_amt", "amount", "total", "value", "grand_total", "sales"});
    // Both rows show the same count of orders, not money, so they bypass amountText.
    if (pendingCount > 0) {
        lines.push_back(PdfLine::heading(QStringLiteral("Pending Sync")));
        lines.push_back(PdfLine::row(QStringLiteral("Local Orders"), QString::number(pendingCount)));
        lines.push_back(PdfLine::row(QStringLiteral("Total"), QString::number(pendingCount), true));
        lines.push_back(PdfLine::divider());
    }
    return lines;
}

// Prints the overall figures first, then each category with its items and sub total, and the
// overall total once more at the end.
std::vector<PdfLine> itemSummaryLines(const Json &r, const QDate &start, const QDate &end)
{
    std::vector<PdfLine> lines;
    if (!r.is_object()) return lines;
    // Quantities, not money: two decimals.
    auto amt = [&](const char *key) { return amountText(member(r, key), 2); };
    lines = ReportPdfGenerator::header(QStringLiteral("Item Report"), shown(start), shown(end));
    lines.push_back(PdfLine::row(QStringLiteral("Total"), amt("total"), true));
    lines.push_back(PdfLine::row(QStringLiteral("Max."), amt("max"), true));
    lines.push_back(PdfLine::row(QStringLiteral("Min."), amt("min"), true));
    lines.push_back(PdfLine::row(QStringLiteral("Avg."), amt("avg"), true));
    lines.push_back(PdfLine::divider());
    const Json &cats = member(r, "categories");
    if (cats.is_array())
        for (const Json &c : cats) {
            const QString name = valueText(c, "category_name");
            // A category without a name loses its heading but keeps its items and sub total, so
            // the printed parts still account for the total.
            if (!name.isEmpty()) lines.push_back(PdfLine::heading(name));
            const Json &items = member(c, "items");
            if (items.is_array())
                for (const Json &i : items) {
                    const QString code = valueText(i, "code");
                    const QString qty = amountText(member(i, "qty"), 2);
                    // A row has one label and one value, so the item code shares the value side
                    // with the quantity: code "A12" and quantity 3 give "A12   3.00".
                    lines.push_back(PdfLine::row(valueText(i, "name"), code.isEmpty() ? qty : code + QStringLiteral("   ") + qty));
                }
            lines.push_back(PdfLine::row(QStringLiteral("Sub Total"), amountText(member(c, "sub_total"), 2), true));
            lines.push_back(PdfLine::divider());
        }
    lines.push_back(PdfLine::row(QStringLiteral("Total"), amt("total"), true));
    lines.push_back(PdfLine::divider());
    return lines;
}

QString fileName(bool itemTab, const QDate &start, const QDate &end)
{
    // Year, month, day order makes the names of saved reports sort by date, and hyphens are
    // allowed in file names where slashes are not.
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    return (itemTab ? QStringLiteral("Item_Report") : QStringLiteral("Executive_Summary")) + QLatin1Char('_') +
           start.toString(fmt) + QLatin1Char('_') + end.toString(fmt) + QStringLiteral(".pdf");
}

} // namespace execPdf
