/*
 * Stores orders in tblorder and moves each row through the send states of issend. getPending gives
 * only rows in "no"; updateStatusqueue takes a row out of its reach, and updateStatusfail or
 * updatestatustoallfail brings it back, while updateStatus marks it "yes". Look-ups by order
 * number read the JSON through member, those by row id bind through idArg, and the reads that
 * answer a single record go through firstRecord.
 */
#include "database/db_order.h"

#include "database/local_database.h"

#include <stdexcept>

namespace {

const QString kTable = QStringLiteral("tblorder");

// The member as text when orderdata is a JSON object, else NULL; CASE keeps
// json_extract away from rows whose text is not JSON.
QString member(const char *name)
{
    // The cast lets an order_no stored as the JSON number 12 equal the bound text "12"; SQLite
    // would otherwise hold an integer and a text to be different. A row that yields NULL here
    // fails each comparison and is not found.
    return QStringLiteral("(CASE WHEN json_valid(orderdata) THEN CAST(json_extract(orderdata,'$.%1') AS TEXT) END)")
        .arg(QLatin1String(name));
}

// Row ids arrive as texts; one that is not a number matches no row.
DbValue idArg(const QString &id)
{
    bool ok = false;
    const qlonglong n = id.trimmed().toLongLong(&ok);
    // " 12 " is bound as the integer 12. A number too large for 64 bits fails the parse as well
    // and stays a text.
    return ok ? DbValue(static_cast<int64_t>(n)) : DbValue(id);
}

std::optional<LocalOrderPojo> firstRecord(const QString &sql, const sqldb::Args &args)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::optional<RowMap> row = sqldb::queryFirst(db, sql, args);
    tx.commit();
    if (!row) return std::nullopt;
    return LocalOrderPojo::fromMap(*row);
}

int64_t count(const QString &sql)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::optional<RowMap> row = sqldb::queryFirst(db, sql);
    tx.commit();
    if (!row || row->columns().empty()) return 0;
    // The value is taken by position, so the statement needs no alias but must have its count in
    // the first column.
    const DbValue &v = row->columns().front().second;
    if (const auto *n = std::get_if<int64_t>(&v)) return *n;
    return 0;
}

// Sets the state whatever it was before, and an id without a row changes nothing and raises no
// error. Callers that depend on the present state need a test in the WHERE clause, as
// updateOrderStatus has.
void setStatus(const QString &id, const QString &status)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, LocalOrderPojo::toStatusMap(status), QStringLiteral("id=?"), {idArg(id)});
    tx.commit();
}

} // namespace

LocalOrderPojo DBOrder::emptyRecord()
{
    LocalOrderPojo l;
    return l;
}

int64_t DBOrder::addOrder(const LocalOrderPojo &order)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, order.toMap());
    tx.commit();
    return id;
}

std::optional<int64_t> DBOrder::checkOrder(const QString &orderNo, const QString &timestamp)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // Both the number and the timestamp must match, so a number used again at another time counts
    // as a different sale.
    const std::optional<RowMap> row = sqldb::queryFirst(
        db,
        QStringLiteral("SELECT id FROM tblorder WHERE %1=? AND %2=? ORDER BY id DESC LIMIT 1")
            .arg(member("order_no"), member("order_timestamp")),
        {orderNo, timestamp});
    tx.commit();
    if (!row) return std::nullopt;
    if (const auto *n = std::get_if<int64_t>(&row->get(QStringLiteral("id")))) return *n;
    return std::nullopt;
}

void DBOrder::updateStatus(const QString &id) { setStatus(id, QStringLiteral("yes")); }
void DBOrder::updateStatusfail(const QString &id) { setStatus(id, QStringLiteral("no")); }
void DBOrder::updateStatusqueue(const QString &id) { setStatus(id, QStringLiteral("queue")); }

// Meant for when no upload is running any more: a row whose upload is still under way would turn
// to "no" too, and getPending could hand it out a second time.
void DBOrder::updatestatustoallfail()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, LocalOrderPojo::toStatusMap(QStringLiteral("no")), QStringLiteral("issend=?"),
                  {QStringLiteral("queue")});
    tx.commit();
}

bool DBOrder::updateOrderStatus(const QString &orderJson, const QString &id)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // The state test sits in the WHERE clause, so no upload can slip in between test and change.
    // Once updateStatusqueue has marked the row, no row matches, changed is 0 and the caller gets
    // false.
    const int changed = sqldb::update(db, kTable, LocalOrderPojo::toOrderStatusMap(orderJson),
                                      QStringLiteral("id=? AND issend=?"), {idArg(id), QStringLiteral("no")});
    tx.commit();
    return changed > 0;
}

void DBOrder::updateOrder(const LocalOrderPojo &order)
{
    // Both checks come before the transaction opens, as the optionals are dereferenced below.
    if (!order.id) throw std::invalid_argument("updateOrder needs the row id");
    if (!order.orderdata) throw std::invalid_argument("updateOrder needs the order JSON");
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, LocalOrderPojo::toOrderStatusMap(*order.orderdata), QStringLiteral("id=?"),
                  {idArg(*order.id)});
    tx.commit();
}

std::optional<LocalOrderPojo> DBOrder::getPending(const std::optional<QString> &orderId)
{
    // A given id that is not waiting answers nothing and does not fall back to the oldest row. An
    // empty id counts as no id.
    if (orderId && !orderId->isEmpty())
        return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE id=? AND issend=? LIMIT 1"),
                           {idArg(*orderId), QStringLiteral("no")});
    return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE issend=? ORDER BY id LIMIT 1"),
                       {QStringLiteral("no")});
}

int64_t DBOrder::getPendingcount()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM tblorder WHERE issend='no'"));
}

int64_t DBOrder::getCount() { return count(QStringLiteral("SELECT COUNT(*) FROM tblorder")); }

std::optional<LocalOrderPojo> DBOrder::getLastOrder(const QString &userId)
{
    return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE user_id=? ORDER BY id DESC LIMIT 1"), {userId});
}

// With prefix "T1-" the first three characters of each order number are compared, so "T1-0042"
// matches and "T10-0042" does not. An empty prefix matches every row that has an order number.
std::optional<LocalOrderPojo> DBOrder::getLastTerminalOrder(const QString &prefix)
{
    // A prefix compare on the member itself: "_" or "%" in a terminal code
    // are plain characters here, unlike in a LIKE pattern.
    return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE substr(%1,1,length(?1))=?1 "
                                      "ORDER BY id DESC LIMIT 1")
                           .arg(member("order_no")),
                       {prefix});
}

QStringList DBOrder::orderNosSince(const QString &prefix, const QString &since)
{
    QStringList out;
    SQLite::Database &db = LocalDatabase::db().database();
    // ordertime is compared as text, which follows time only while both sides have the same
    // zero-padded form. The numbers come in no set order, and repeated ones are kept.
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT %1 AS no FROM tblorder WHERE substr(%1,1,length(?1))=?1 "
                                                               "AND ordertime >= ?2")
                                                    .arg(member("order_no")),
                                          {prefix, since}))
        out << rec::colText(row, "no").value_or(QString());
    return out;
}

LocalOrderPojo DBOrder::getByOrderId(const QString &id)
{
    // A miss gives a record without an id, so that is what a caller tests to tell it from a hit.
    return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE id=? LIMIT 1"), {idArg(id)})
        .value_or(emptyRecord());
}

LocalOrderPojo DBOrder::getInfo(const QString &orderNo)
{
    // Several rows may carry the same number; the highest id wins.
    return firstRecord(QStringLiteral("SELECT * FROM tblorder WHERE %1=? ORDER BY id DESC LIMIT 1").arg(member("order_no")),
                       {orderNo})
        .value_or(emptyRecord());
}

std::vector<LocalOrderPojo> DBOrder::getOrders(int page)
{
    // Page 3 starts at offset (3 - 1) * 500 = 1000, and a page below 1 is read as page 1. Widening
    // before the multiplication keeps a large page number from overflowing int.
    const int64_t offset = static_cast<int64_t>(std::max(page, 1) - 1) * kPageSize;
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows =
        sqldb::query(db, QStringLiteral("SELECT * FROM tblorder WHERE orderdata != '{}' ORDER BY id DESC LIMIT ? OFFSET ?"),
                     {static_cast<int64_t>(kPageSize), offset});
    tx.commit();
    std::vector<LocalOrderPojo> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) out.push_back(LocalOrderPojo::fromMap(r));
    return out;
}

// With the range's rows, earlier rows that hold a part payment's time: a
// part may have been paid in the range.
std::vector<RowMap> DBOrder::deviceSummary(const QString &from, const QString &to)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // instr only finds the text 'paid_at' somewhere in the JSON, so earlier rows come along
    // whenever their part was paid; the caller has to check the payment times itself. DATETIME
    // gives NULL for a time it cannot read, and such a row is left out by both conditions.
    std::vector<RowMap> rows = sqldb::query(
        db, QStringLiteral("SELECT * FROM tblorder WHERE DATETIME(ordertime) BETWEEN DATETIME(?1) AND DATETIME(?2)"
                           " OR (DATETIME(ordertime) < DATETIME(?1) AND instr(orderdata, 'paid_at') > 0) ORDER BY id"),
        {from, to});
    tx.commit();
    return rows;
}

void DBOrder::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // Without a condition this removes the rows still waiting for upload as well.
    sqldb::remove(db, kTable);
    tx.commit();
}

int DBOrder::deleteUploaded(std::vector<LocalOrderPojo> *kept)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int deleted = sqldb::remove(db, kTable, QStringLiteral("issend=?"), {QStringLiteral("yes")});
    std::vector<RowMap> rows;
    // Read after the delete and before the commit, so the list is exactly what the delete left,
    // rows in "no" and "queue" alike. Without kept the query is skipped.
    if (kept) rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblorder ORDER BY id DESC"));
    tx.commit();
    if (kept) {
        // The caller's list is cleared only after the commit, so a failure in the database leaves
        // it as it was.
        kept->clear();
        for (const RowMap &r : rows) kept->push_back(LocalOrderPojo::fromMap(r));
    }
    return deleted;
}
