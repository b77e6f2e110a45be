// The sales report slips: sales report, master sales summary, one cashier's
// summary, category and item sales, cancelled items.
#include "print/report_slips.h"

#include "print/report_slip_frame.h"

namespace reportslips {

namespace {

using namespace slipdata;
using namespace sliplabel;
using Table = SlipFrame::Table;

} // namespace

// Follows the strict readers: a list, entry or name of the wrong kind throws and ends the slip.
// Figures are more forgiving, but a missing one shows as "null", where the executive summary would
// print 0.
QCoro::Task<void> printSales(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);

    f.datedReportHeader(d);
    // The order count is printed as plain text; the sales amount below it goes through the
    // outlet's format.
    f.twoColumn(en("txt_orders"), text(d, "total_orders"));
    f.twoColumn(en("txt_sales_amount"), f.amountAt(d, "total_sales_amount"));
    if (has(d, "pay_mode_sales"))
        for (const Json &e : list(d, "pay_mode_sales")) {
            const Json &m = entry(e, "pay_mode_sales");
            f.twoColumn(name(m, "type"), f.amount(text(m, "sales")));
        }
    f.twoColumn(en("txt_cash_in"), f.amountAt(d, "cash_in"));
    f.twoColumn(en("txt_cash_out"), f.amountAt(d, "cash_out"));
    f.divider();
    const Json &dishes = list(d, "dish_list");
    // Heading, rows and divider go together, so an empty or missing dish list leaves no empty
    // block before the closing.
    if (!dishes.empty()) {
        f.left(en("txt_top_dishes"));
        for (const Json &e : dishes) {
            const Json &m = entry(e, "dish_list");
            f.twoColumn(name(m, "dish_name"), f.amount(text(m, "count")));
        }
        f.divider();
    }
    f.closing(Table::print);
}

// Reads a different set of keys from printSales: the order count here is total_order, there
// total_orders. Keep the two apart when the data changes.
QCoro::Task<void> printSalesSummary(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);

    f.datedReportHeader(d);
    f.twoColumn(en("total_sales"), text(d, "total_order"));
    f.twoColumn(en("txt_gross_sales"), f.amountAt(d, "total_sales_amount"));
    f.twoColumn(en("total_tax"), f.amountAt(d, "total_tax"));
    f.twoColumn(en("txt_cash_in"), f.amountAt(d, "total_cash_in_amt"));
    f.twoColumn(en("txt_cash_out"), f.amountAt(d, "total_cash_out_amt"));
    f.twoColumn(en("purchase_item_stock_amount"), f.amountAt(d, "total_purchase_item_stock_price"));
    f.twoColumn(ui("purchase_recipe_stock_amount"), f.amountAt(d, "total_purchase_stock_price"));
    // These two rows are printed only when the data has the key. The rows above are fixed and
    // would show "null" for a missing figure.
    if (has(d, "total_pending_amount")) f.twoColumn(ui("total_pending_amount"), f.amountAt(d, "total_pending_amount"));
    if (has(d, "wallet_cash")) f.twoColumn(ui("wallet_cash"), f.amountAt(d, "wallet_cash"));

    f.divider();
    f.left(en("payment_type"));
    // The heading is already printed, so a missing or empty list leaves it standing with no rows
    // under it. The offers below behave the same way.
    for (const Json &e : list(d, "pay_mode_sales")) {
        const Json &m = entry(e, "pay_mode_sales");
        f.twoColumn(name(m, "type"), f.amount(text(m, "sales")));
    }
    f.divider();
    f.left(en("txt_offer"));
    for (const Json &e : list(d, "offer_data")) {
        const Json &m = entry(e, "offer_data");
        f.twoColumn(name(m, "offer_name"), f.amount(text(m, "discount_amt")));
    }
    f.divider();
    f.closing(Table::english);
}

// The data is a typed summary, not JSON, so jsonMap cannot be used and the sink has to be checked
// here. The header has no date range either, as reportHeader prints only the user and the print
// time.
QCoro::Task<void> printCashierSalesSummary(OtherPrintReceipt &request, PrintJob &job)
{
    const CashierWiseSummary *s = job.data ? std::get_if<CashierWiseSummary>(&*job.data) : nullptr;
    if (!s || !job.hasSink()) co_return;
    SlipFrame f(request, job);
    // A missing figure becomes a dash, which the amount format leaves as it is.
    auto amt = [&](const OptText &v) { return f.amount(field(v)); };

    f.reportHeader();
    f.twoColumn(en("total_orders"), field(s->totalOrder));
    f.twoColumn(en("total_sales"), amt(s->totalSales));
    f.twoColumn(en("todays_total_sales"), amt(s->todaySales));
    f.twoColumn(en("refund_amt"), amt(s->totalRefund));
    f.twoColumn(en("amount_due"), amt(s->totalDue));
    f.twoColumn(en("txt_cash_in"), amt(s->cashIn));
    f.twoColumn(en("txt_cash_out"), amt(s->cashOut));
    f.divider();
    // Both tests are needed: the list may be absent, and an empty one would print a heading
    // without rows. The cash-out list below follows the same rule.
    if (s->payModeSales && !s->payModeSales->empty()) {
        f.left(en("payment_type"));
        for (const PayModeSale &p : *s->payModeSales) f.twoColumn(field(p.type), amt(p.sales));
        f.divider();
    }
    if (s->payModeCashOut && !s->payModeCashOut->empty()) {
        f.left(en("txt_cash_out"));
        for (const PayModeCashOut &p : *s->payModeCashOut) f.twoColumn(field(p.type), amt(p.cashOut));
        f.divider();
    }
    f.closing(Table::print);
}

QCoro::Task<void> printCatItem(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);

    f.datedReportHeader(d);
    struct Section {
        // Per section: the list's key in the data, the English label of its heading, and the keys
        // of the name and the amount within an entry.
        const char *key, *heading, *nameKey, *amountKey;
    };
    // The order of this table is the order on paper. In the "var" section an entry with pref_name
    // "Cheese", quantity 3 and pref_price 60 prints those three values as name, quantity and
    // formatted amount.
    for (const Section &s : {Section{"items", "txt_items", "dish_name", "total_amount"},
                             Section{"var", "add_ons", "pref_name", "pref_price"},
                             Section{"cat", "categories", "cuisine_name", "total_amount"}}) {
        // Only a missing key skips the section. A key with an empty or null list still prints its
        // heading and divider.
        if (!has(d, s.key)) continue;
        f.left(en(s.heading));
        for (const Json &e : list(d, s.key)) {
            const Json &m = entry(e, s.key);
            f.item(name(m, s.nameKey), text(m, "quantity"), QString(), f.amount(text(m, s.amountKey)), false);
        }
        f.divider();
    }
    f.closing(Table::print);
}

// The data is a list at its top level, which jsonMap would refuse, so the kind and the sink are
// checked here. An empty list passes and prints a slip with header and closing only.
QCoro::Task<void> printCancelledItemSummary(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonData(job);
    if (!data || !data->is_array() || !job.hasSink()) co_return;
    SlipFrame f(request, job);

    f.reportHeader();
    for (const Json &e : *data) {
        const Json &m = entry(e, "the cancelled items");
        // A quantity of 2 and the dish "Soup" read "2 X Soup". The dish is read with text() and
        // not name(), so a value that is no text prints in its text form instead of throwing.
        f.left(text(m, "quantity") + " X " + text(m, "dish_name"));
    }
    f.divider();
    f.closing(Table::print);
}

} // namespace reportslips
