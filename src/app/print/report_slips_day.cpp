// The day-close slips: the balance summary (item-wise or the day balance),
// the device and estimate summary, and the wallet top-up slip.
#include "print/report_slips.h"
#include "rules/day_close_rules.h"

#include "print/report_slip_frame.h"

#include <QDebug>

namespace reportslips {

namespace {

using namespace slipdata;
using namespace sliplabel;
using Table = SlipFrame::Table;

// Gives "12,15" for two entries. An absent list and an empty one both give "", so callers test the
// list first to avoid a label with nothing beside it.
QString joined(const std::optional<QStringList> &l)
{
    QStringList out;
    if (l)
        for (const QString &s : *l) out << SlipFrame::clean(s);
    return out.join(QLatin1Char(','));
}

// Uses the strict readers: a missing list is empty, but a value of another kind, or an entry that
// is no map, throws SlipDataError and ends the slip. printBalSummary prints the header before this
// call and the closing after it.
void itemWise(SlipFrame &f, const Json &d)
{
    const Json &items = list(d, "items");
    const Json &cancelled = list(d, "cancelItems");
    qDebug().noquote() << "items:" << items.size() << "--cancel:" << cancelled.size();
    // With neither list there is nothing to sum up: the slip is its frame.
    if (items.empty() && cancelled.empty()) return;
    // The total is taken from the data as it stands; it is not summed from the rows below.
    f.twoColumn(pr("total_sales"), f.amount(text(d, "total")));
    f.divider();
    if (!items.empty()) {
        f.centred(QStringLiteral("Sales Item"));
        f.item(QStringLiteral("HSN-Item Name "), QStringLiteral("Qty"), QString(), QStringLiteral("Amount"), true);
        f.divider();
        for (const Json &e : items) {
            const Json &m = entry(e, "items");
            // With hsn_no "2106" and dish_name "Tea" the bold row reads "2106-Tea"; a line without
            // the key prints the name alone in normal weight. The third column, the rate, is left
            // empty in both, as in the heading row.
            if (has(m, "hsn_no"))
                f.item(text(m, "hsn_no") + "-" + name(m, "dish_name"), text(m, "quantity"), QString(),
                       f.amount(text(m, "total_amount")), true);
            else
                f.item(name(m, "dish_name"), text(m, "quantity"), QString(), f.amount(text(m, "total_amount")),
                       false);
        }
    }
    if (!cancelled.empty()) {
        f.centred(QStringLiteral("Cancelled Item"));
        // Cancelled lines show a name and a quantity but no amount, so two columns are enough.
        f.twoColumn(QStringLiteral("Item"), QStringLiteral("Qty"));
        for (const Json &e : cancelled) {
            const Json &m = entry(e, "cancelItems");
            f.twoColumn(name(m, "dish_name"), text(m, "quantity"));
        }
    }
}

// Prints the typed day balance. The opening, closing and total rows are fixed and show a dash for
// a missing value, while the cancelled and cash-count rows appear only when they have content.
void dayBalance(SlipFrame &f, const DayBalanceSlip &day)
{
    const BalancePojo &b = day.sales;
    // field() turns a missing value into a dash, and the format leaves a text that is no number
    // alone, so the dash reaches the paper unchanged.
    auto amt = [&](const OptText &v) { return f.amount(field(v)); };
    f.twoColumn(pr("opening_time"), field(b.opTime));
    f.twoColumn(pr("txt_opening_balance"), amt(b.openingBalance));
    f.twoColumn(pr("closing_time"), field(b.currentTime));
    f.twoColumn(pr("txt_closing_balance"), amt(b.closingBalance));
    if (b.payModeSales)
        for (const PayModeSale &p : *b.payModeSales) f.twoColumn(field(p.type), amt(p.sales));
    f.twoColumn(pr("total_sales"), amt(b.totalSales));
    f.twoColumn(pr("txt_cash_in").toUpper(), amt(b.cashIn));
    f.twoColumn(ui("txt_cash_out").toUpper(), amt(b.cashOut));
    // Missing and empty both drop the row, but a count of "0" is a text like any other and still
    // prints.
    if (!b.totalCancelledOrders.value_or(QString()).isEmpty())
        f.twoColumn(ui("total_cancel_orders").toUpper(), field(b.totalCancelledOrders));
    if (b.cancelledOrders && !b.cancelledOrders->isEmpty())
        f.twoColumn(ui("cancel_orders").toUpper(), joined(b.cancelledOrders));
    if (b.cancelledKots && !b.cancelledKots->isEmpty())
        f.twoColumn(ui("cancel_kots").toUpper(), joined(b.cancelledKots));
    const Json &x = day.extra;
    // The cash count is optional. A missing or null key reads as "", which hides its row, while a
    // counted "0" is not empty and is printed.
    auto extra = [&](const char *key) { return textOr(x, key, QString()); };
    if (!extra("actual").isEmpty()) f.twoColumn(pr("actual_cash"), f.amount(extra("actual")));
    if (!extra("expected").isEmpty()) f.twoColumn(pr("expected_cash"), f.amount(extra("expected")));
    if (!extra("diffamt").isEmpty()) f.twoColumn(pr("txt_difference"), f.amount(extra("diffamt")));
    if (!extra("comment").isEmpty()) f.twoColumn(pr("txt_note"), extra("comment"));
}

// Serves the item list and the category list alike, as both use the same row type; the rate column
// stays empty.
void itemRows(SlipFrame &f, const std::vector<RItemSalePojo> &rows)
{
    for (const RItemSalePojo &r : rows)
        f.item(field(r.dishName), field(r.quantity), QString(), f.amount(field(r.price)), false);
}

} // namespace

// Accepts two kinds of data, so it checks the sink and the data itself instead of calling jsonMap.
// The data holds one kind at a time, so the map and the day balance are never both set.
QCoro::Task<void> printBalSummary(OtherPrintReceipt &request, PrintJob &job)
{
    if (!job.data || !job.hasSink()) co_return;
    const Json *map = std::get_if<Json>(&*job.data);
    const DayBalanceSlip *day = std::get_if<DayBalanceSlip>(&*job.data);
    // The "items" key is what selects the item-wise form, whatever its value. A map without it
    // prints nothing, even when it has cancelItems.
    const bool items = map && map->is_object() && map->contains("items");
    if (!items && !day) co_return;
    SlipFrame f(request, job);

    f.centred(SlipFrame::clean(request.brandname), true);
    f.centred(SlipFrame::clean(request.restaurantName));
    // Needs both the outlet's switch and a number to show; either one missing leaves the row out.
    if (request.sw(QStringLiteral("print_outlet_taxno")) && !request.gstno.isEmpty())
        f.boldLine(SlipFrame::clean(request.gstno));
    f.divider();
    f.userAndTime();
    f.divider();
    if (items) itemWise(f, *map);
    else dayBalance(f, *day);
    f.divider();
    f.closing(Table::print);
    // The drawer kick follows the closing block, so it is sent after the cut, for both forms of
    // the slip.
    f.drawerKick();
}

QCoro::Task<void> printData(OtherPrintReceipt &request, PrintJob &job)
{
    const DeviceSummarySlip *s = job.data ? std::get_if<DeviceSummarySlip>(&*job.data) : nullptr;
    if (!s || !job.hasSink()) co_return;
    SlipFrame f(request, job);

    f.centred(SlipFrame::clean(request.brandname), true);
    f.centred(SlipFrame::clean(request.restaurantName));
    f.feed();
    const QString fmt = QStringLiteral("dd-MM-yyyy HH:mm:ss");
    // A range needs both ends. With only one date set, both texts stay empty and the slip shows
    // the print time as if there were no range.
    const bool range = s->startDate && s->endDate;
    const QString S = range ? s->startDate->toString(fmt) : QString();
    const QString E = range ? s->endDate->toString(fmt) : QString();
    const QString user = SlipFrame::clean(request.username);
    // Tested again on the texts because toString gives an empty text for an invalid date, which
    // then also counts as no range.
    const bool dates = !S.isEmpty() && !E.isEmpty();
    // The print time stands in for the dates and never beside them. Only wide paper without a
    // range puts the user and the time in one row; a range takes centred rows on either width.
    if (f.narrow()) {
        f.centred(user);
        if (dates) {
            f.centred(pr("txt_start_date") + ":" + S);
            f.centred(pr("txt_end_date") + ":" + E);
        } else {
            f.centred(f.printTime());
        }
    } else if (dates) {
        f.centred(user);
        f.centred(en("txt_start_date") + ":" + S);
        f.centred(en("txt_end_date") + ":" + E);
    } else {
        f.twoColumn(user, f.printTime());
    }
    f.divider();

    const QString orderCount = ui("total_sales");
    for (const PayModeSale &p : s->sales) {
        // The raw type is compared with the UI table's total_sales label, so the order row is
        // recognised only while its type was written with that same text. Cancelled orders are
        // recognised by their key. An order count of "14" stays "14", while other rows go through
        // the amount format.
        const QString type = p.type.value_or(QString());
        // Counts stand bare: the orders, and the cancelled orders beside them.
        const bool count = type == orderCount || p.typeId == QLatin1String(dayClose::kCancelledKey);
        f.twoColumn(SlipFrame::clean(type), count ? field(p.sales) : f.amount(field(p.sales)));
    }
    f.divider();
    if (!s->itemSales.empty()) {
        f.centred(en("txt_items"), true);
        itemRows(f, s->itemSales);
    }
    // The category list may be absent altogether, so it is tested for presence before emptiness;
    // the item list is always there and may only be empty.
    if (s->categorySales && !s->categorySales->empty()) {
        f.centred(en("categories"), true);
        itemRows(f, *s->categorySales);
    }
    f.divider();
    f.closing(Table::print);
}

// The brand name is fixed, while the outlet name, address, phone and tax number each depend on
// their own print switch. The top-up values are read with text(), so a missing one shows as "null"
// and does not stop the slip.
QCoro::Task<void> printWallet(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);

    f.centred(SlipFrame::clean(request.brandname), true);
    f.feed();
    if (request.sw(QStringLiteral("print_location"))) f.centred(SlipFrame::clean(request.restaurantName));
    if (request.sw(QStringLiteral("print_outlet_address"))) f.centred(SlipFrame::clean(request.restaurantAddress));
    if (request.sw(QStringLiteral("print_outlet_phone"))) f.centred(SlipFrame::clean(request.restaurantPhone));
    if (request.sw(QStringLiteral("print_outlet_taxno")) && !request.gstno.isEmpty())
        f.centred(SlipFrame::clean(request.gstno));
    f.divider();
    f.userAndTime();
    f.divider();
    f.centred(pr("txt_customer_name") + " " + text(d, "cust_name"));
    f.centred(pr("txt_customer_phone") + " " + text(d, "cust_phno"));
    f.centred("#" + text(d, "card_no"));
    f.divider();
    f.twoColumn(pr("last_balance"), f.amount(text(d, "last_bal")));
    f.twoColumn(pr("add_balance"), f.amount(text(d, "add_bal")));
    f.twoColumn(pr("payment_by"), text(d, "payment_mode"));
    // Not the server's figure: the balance read before plus the top-up.
    const bool asRead = slipdata::textOr(d, "current_bal_source", QString()) == QLatin1String("last_read");
    f.twoColumn(pr("current_balance") + (asRead ? QStringLiteral(" (as last read)") : QString()),
                f.amount(text(d, "current_bal")));
    f.divider();
    f.closing(Table::print);
}

} // namespace reportslips
