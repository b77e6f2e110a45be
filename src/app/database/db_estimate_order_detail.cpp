/*
 * Stores the lines of estimates in tblestimateorderdetail, reads them back as records, and sums
 * them by dish or by category over several estimates. Lines are tied to their estimate by
 * order_id, which addOrderItem sets just before each insert. Reading back adds what the row does
 * not hold ready: variants parsed from the var_array JSON and components fetched through DBCombo.
 * Both summaries share one helper that builds the id list, and both skip lines in status "3".
 */
#include "database/db_estimate_order_detail.h"

#include "database/db_combo.h"
#include "database/local_database.h"

#include <stdexcept>

namespace {

const QString kTable = QStringLiteral("tblestimateorderdetail");

// "?,?,?" with one placeholder per id, and the ids as arguments.
QString inList(const QStringList &ids, sqldb::Args &args)
{
    QStringList marks;
    for (const QString &id : ids) {
        marks << QStringLiteral("?");
        args.push_back(id.trimmed());
    }
    return marks.join(QLatin1Char(','));
}

// sqlWithIn carries %1 where the placeholders go: ids "4" and "7" give IN (?,?) with both bound as
// arguments, so no id text enters the SQL. An id listed twice does not count its lines twice. An
// empty list returns before the database is touched.
std::vector<RowMap> summary(const QString &sqlWithIn, const QStringList &ids)
{
    if (ids.isEmpty()) return {};
    sqldb::Args args;
    const QString sql = sqlWithIn.arg(inList(ids, args));
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<RowMap> rows = sqldb::query(db, sql, args);
    tx.commit();
    return rows;
}

// A member of a variant element in its text form, or nothing.
OptText memberText(const Json &o, const char *key)
{
    // A missing member and a JSON null are treated alike, so callers need only one test.
    if (!o.contains(key) || o.at(key).is_null()) return std::nullopt;
    return rec::textForm(o, key);
}

// Absent or blank text means no variants, while text of the wrong shape throws. The throw passes
// through getItemsByOrder, so one malformed line fails the read of the whole estimate.
std::vector<VarPojo> variants(const OptText &varArray)
{
    std::vector<VarPojo> out;
    if (!varArray || varArray->trimmed().isEmpty()) return out;
    const Json list = rec::parse(*varArray);
    if (!list.is_array()) throw RecordTypeError("var_array is not a JSON list");
    for (const Json &e : list) {
        if (!e.is_object()) throw RecordTypeError("a variant of var_array is not a JSON object");
        VarPojo v;
        v.amount = memberText(e, "amount");
        v.amountWt = memberText(e, "amount_wt");
        v.id = memberText(e, "id");
        v.name = memberText(e, "name");
        const OptText q = memberText(e, "quantity");
        // A missing, null or empty quantity counts as one; a stored "0" stays "0".
        v.quantity = (q && !q->isEmpty()) ? *q : QStringLiteral("1");
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace

// Overwrites orderId in the caller's lines, which is why they come by non-const reference. All
// lines go in under one commit, and their insertion order is the order getItemsByOrder relies on
// when it sorts by id.
void DbEstimateOrderDetail::addOrderItem(std::vector<Order> &lines, const QString &estimateId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    for (Order &line : lines) {
        line.orderId = estimateId;
        sqldb::insert(db, kTable, line.toMap());
    }
    tx.commit();
}

std::vector<OrderDetailPojo> DbEstimateOrderDetail::getItemsByOrder(const QString &estimateId)
{
    // Declared outside the block so the rows outlive the read transaction, which ends before the
    // parsing and the DBCombo call made for each line.
    std::vector<RowMap> rows;
    {
        SQLite::Database &db = LocalDatabase::db().database();
        sqldb::ReadTransaction tx(db);
        // No status filter here: cancelled lines are returned too, and the caller can tell them by
        // their status.
        rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblestimateorderdetail WHERE order_id=? ORDER BY id"),
                            {estimateId});
        tx.commit();
    }
    std::vector<OrderDetailPojo> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) {
        OrderDetailPojo d;
        d.dishid = rec::colText(r, "dish_id");
        d.dishname = rec::colText(r, "dish_name");
        d.quantity = rec::colText(r, "qty");
        d.priceperdish = rec::colText(r, "priceperdish");
        d.price = rec::colText(r, "price");
        d.status = rec::colText(r, "status");
        d.comment = rec::colText(r, "dishcmt");
        d.weight = rec::colText(r, "weight");
        d.unitName = rec::colText(r, "unit_nm");
        // A weighed line needs its unit again when it is turned into a sale.
        d.unitId = rec::colText(r, "unit_id");
        d.displayName = rec::colText(r, "sort_nm");
        d.pref = rec::colText(r, "prenm");
        d.discountAmount = rec::colText(r, "disamount");
        d.pricePerDishWithoutTax = rec::colText(r, "priceper_without_tax");
        d.priceWithoutTax = rec::colText(r, "price_without_tax");
        d.offerLine = rec::colText(r, "offer_line");
        std::vector<VarPojo> vars = variants(rec::colText(r, "var_array"));
        // Without variants, preferencesJson and preflag stay as the record was created, whereas
        // comboFlag below is set to "true" or "false" for every line.
        if (!vars.empty()) {
            d.preferencesJson = std::move(vars);
            d.preflag = QStringLiteral("true");
        }
        // Components are looked up by dish id when the estimate is read, not taken from the stored
        // line, so they follow what DBCombo gives at that moment.
        std::vector<ComboItem> combo = DBCombo::getcombo(d.dishid.value_or(QString()));
        // The flag must be set before the move below, which hands the list's contents over to the
        // record.
        d.comboFlag = combo.empty() ? QStringLiteral("false") : QStringLiteral("true");
        d.comboItem = std::move(combo);
        out.push_back(std::move(d));
    }
    return out;
}

// Two lines of one dish with qty 2 and 3 and price 200 and 300 give one row with q 5 and p 500.
// IFNULL keeps lines without a status, since NULL != '3' is not true in SQL. Rows come in the
// order each dish first appears.
std::vector<RowMap> DbEstimateOrderDetail::summaryItems(const QStringList &estimateIds)
{
    return summary(QStringLiteral("SELECT SUM(price) AS p, SUM(qty) AS q, SUM(disamount) AS dis, dish_id, dish_name "
                                  "FROM tblestimateorderdetail WHERE order_id IN (%1) AND IFNULL(status,'') != '3' "
                                  "GROUP BY dish_id ORDER BY MIN(id)"),
                   estimateIds);
}

// Lines whose category is not in tblcusines are dropped by the EXISTS test, so these totals can be
// lower than those of summaryItems for the same estimates. When a category is stored more than
// once, the name comes from its row with the lowest id.
std::vector<RowMap> DbEstimateOrderDetail::summaryCategory(const QStringList &estimateIds)
{
    // The name through a sub-select, so a category stored twice does not
    // count its lines twice.
    return summary(QStringLiteral("SELECT SUM(d.price) AS p, SUM(d.qty) AS q, SUM(d.disamount) AS dis, d.cuisine_id, "
                                  "(SELECT c.cuisine_name FROM tblcusines c WHERE c.cuisine_id=d.cuisine_id ORDER BY c.id "
                                  "LIMIT 1) AS cuisine_name FROM tblestimateorderdetail d WHERE d.order_id IN (%1) AND "
                                  "IFNULL(d.status,'') != '3' AND EXISTS (SELECT 1 FROM tblcusines c WHERE "
                                  "c.cuisine_id=d.cuisine_id) GROUP BY d.cuisine_id ORDER BY MIN(d.id)"),
                   estimateIds);
}
