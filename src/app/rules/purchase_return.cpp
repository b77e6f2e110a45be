/*
 * Builds a purchase return from a list of lines: addItem fills it, submitError decides whether it
 * can be sent, formFields makes the request, and debitNote makes the printed note. Each amount in
 * the request and the note comes from lineAmount and total, so both show the same figures. The
 * caller owns the lines and must pass the same number of decimals to every step, or the checked,
 * sent and printed totals could differ.
 */
#include "rules/purchase_return.h"

#include "rules/print_format.h"
#include "rules/stock_document.h"

#include <cmath>

namespace preturn {

namespace {

double rounded(double v, int decimals)
{
    // Through the decimal text, so 3 x 2.4 (7.199999…) is 7.2 and not 7.19.
    return PrintFormat::fixed(v, decimals).toDouble();
}

QString supplierName(const Json &supplier) { return stockdoc::memberText(supplier, "supplier_name"); }

} // namespace

void addItem(std::vector<Line> &lines, const DishPojo &item)
{
    // Keeps one line per dish id: adding a dish again raises its quantity and leaves its name and
    // cost as they were.
    const QString id = item.dishid.value_or(QString());
    for (Line &l : lines)
        if (l.dishId == id) {
            ++l.qty;
            return;
        }
    // A new line has quantity 1 and cost 0, so it adds nothing to the total until a cost is
    // entered.
    lines.push_back({id, item.dishname.value_or(QString()), 1, 0});
}

double lineAmount(const Line &line, int decimals) { return rounded(line.qty * line.cost, decimals); }

double total(const std::vector<Line> &lines, int decimals)
{
    double t = 0;
    // Sums the rounded line amounts so that the total agrees with the lines shown. Two lines of
    // 0.336 at 2 decimals give 0.34 + 0.34 = 0.68, where rounding only the sum would give 0.67.
    for (const Line &l : lines) t += lineAmount(l, decimals);
    // Adding doubles can leave a tiny binary error, which this second rounding removes.
    return rounded(t, decimals);
}

QString amountText(double amount, int decimals) { return PrintFormat::fixed(amount, decimals); }

double costOf(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// Zero shows as an empty field, which costOf reads back as 0.
QString costFieldText(double cost) { return cost == 0 ? QString() : rec::numberText(cost); }

std::optional<QString> searchText(const QString &typed)
{
    const QString t = typed.trimmed();
    // The length is taken after trimming, so one letter with spaces around it starts no search.
    if (t.size() < 2) return std::nullopt;
    return t;
}

std::optional<QString> submitError(bool hasSupplier, const std::vector<Line> &lines, int decimals)
{
    if (!hasSupplier) return QStringLiteral("Select a supplier");
    // Tests the rounded total, so a single item costing 0.004 at 2 decimals comes to 0 and is
    // refused. One line with a cost is enough; others may stay at 0.
    if (lines.empty() || !(total(lines, decimals) > 0)) return QStringLiteral("Add at least one item with a cost");
    return std::nullopt;
}

Json itemsJson(const std::vector<Line> &lines, int decimals)
{
    Json list = Json::array();
    for (const Line &l : lines) {
        Json o = Json::object();
        o["dish_id"] = rec::j(l.dishId);
        o["item_name"] = rec::j(l.name);
        o["qty"] = l.qty;
        o["cost"] = l.cost;
        o["amount"] = lineAmount(l, decimals);
        list.push_back(std::move(o));
    }
    return list;
}

Json formFields(const Json &supplier, const std::vector<Line> &lines, const QString &reason, const QString &userId,
                int decimals)
{
    Json f = Json::object();
    f["supplier_id"] = rec::j(stockdoc::memberText(supplier, "supplier_id"));
    f["supplier_name"] = rec::j(supplierName(supplier));
    // The list travels as JSON text inside one form field, not as a nested array.
    f["items_json"] = rec::j(rec::dump(itemsJson(lines, decimals)));
    // Sent as text with fixed decimals, so 7.2 goes out as "7.20" at 2 decimals, whereas debitNote
    // keeps its total a number.
    f["total_amount"] = rec::j(amountText(total(lines, decimals), decimals));
    f["reason"] = rec::j(reason);
    f["user_id"] = rec::j(userId);
    return f;
}

Json debitNote(const QString &noteNo, const Json &supplier, const QDate &today, const QString &reason,
               const std::vector<Line> &lines, int decimals)
{
    Json n = Json::object();
    n["note_no"] = rec::j(noteNo);
    n["party_label"] = "Supplier";
    n["party_name"] = rec::j(supplierName(supplier));
    n["date"] = rec::j(today.toString(QStringLiteral("yyyy-MM-dd")));
    n["reason"] = rec::j(reason);
    Json items = Json::array();
    for (const Line &l : lines) {
        Json o = Json::object();
        o["name"] = rec::j(l.name);
        o["qty"] = l.qty;
        o["price"] = l.cost;
        o["amount"] = lineAmount(l, decimals);
        items.push_back(std::move(o));
    }
    n["items"] = std::move(items);
    n["total"] = total(lines, decimals);
    return n;
}

std::optional<QString> storedNoteNo(const Json &reply)
{
    // The number is read only from a reply that passes the success test; none tells the caller
    // that it did not.
    if (!stockdoc::isSuccess(reply, stockdoc::SuccessTest::Success1)) return std::nullopt;
    return stockdoc::memberText(reply, "debit_note_no");
}

} // namespace preturn
