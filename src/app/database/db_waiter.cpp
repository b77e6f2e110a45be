/*
 * Reads and writes the staff rows of tblwaiter. Both lists go through one helper that runs the
 * query and turns each row into a Waiter, and both bulk deletes go through another that binds the
 * salesman role. Every write commits as its last step, so a throw before that leaves the stored
 * staff as they were.
 */
#include "database/db_waiter.h"

#include "database/local_database.h"

namespace {

const QString kTable = QStringLiteral("tblwaiter");

// The rows are fetched and the read transaction is ended before any is converted. One row that
// fromRow rejects makes the whole list fail.
std::vector<Waiter> waiters(const QString &sql, const sqldb::Args &args = {})
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows = sqldb::query(db, sql, args);
    tx.commit();
    std::vector<Waiter> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) out.push_back(DBWaiter::fromRow(r));
    return out;
}

// The condition must hold exactly one placeholder, since the salesman role is the only value bound
// to it.
void removeWhere(const QString &where)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable, where, {QStringLiteral("Salesman")});
    tx.commit();
}

} // namespace

Waiter DBWaiter::fromRow(const RowMap &row)
{
    Waiter w;
    const DbValue &wid = row.get(QStringLiteral("wid"));
    // A wid stored as an integer is taken as it is; otherwise its text is parsed, so " 42 " gives
    // 42 while "4.5" or "" throws. NULL leaves the field at its default.
    if (const auto *n = std::get_if<int64_t>(&wid)) {
        w.wid = *n;
    } else if (!isNull(wid)) {
        bool ok = false;
        const qlonglong n = rec::valueTextForm(wid).trimmed().toLongLong(&ok);
        if (!ok) throw RecordTypeError("staff column wid is not a whole number");
        w.wid = n;
    }
    w.wnm = rec::colText(row, "wnm");
    w.fullname = rec::colText(row, "fullname");
    w.kdkShow = rec::colText(row, "kdk_show");
    w.allowPayment = rec::colText(row, "allow_payment");
    w.role = rec::colText(row, "role");
    w.description = rec::colText(row, "description");
    w.clr = rec::colText(row, "clr");
    // These three columns may be missing from the row; the field then keeps its default.
    if (row.contains(QStringLiteral("emp_code"))) w.empCode = rec::colText(row, "emp_code");
    if (row.contains(QStringLiteral("card_no"))) w.cardNo = rec::colText(row, "card_no");
    if (row.contains(QStringLiteral("manager_access"))) w.managerAccess = rec::colText(row, "manager_access");
    return w;
}

int64_t DBWaiter::addwaiter(const Waiter &waiter)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, waiter.toMap());
    tx.commit();
    return id;
}

std::vector<Waiter> DBWaiter::getWaiterList(const QString &kdkShow)
{
    // In SQL a NULL role makes NOT IN yield NULL, not true, which is why users without a role drop
    // out here.
    return waiters(QStringLiteral("SELECT * FROM tblwaiter WHERE kdk_show=? AND role NOT IN (?,?) ORDER BY id"),
                   {kdkShow, QStringLiteral("Service Provider"), QStringLiteral("Salesman")});
}

std::vector<Waiter> DBWaiter::getSalesmanList()
{
    return waiters(QStringLiteral("SELECT * FROM tblwaiter WHERE role=? ORDER BY id"), {QStringLiteral("Salesman")});
}

int64_t DBWaiter::getCounts()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // Counts every role, salesmen included, so it can exceed the length of either list.
    const std::optional<RowMap> row = sqldb::queryFirst(db, QStringLiteral("SELECT COUNT(*) AS n FROM tblwaiter"));
    tx.commit();
    if (!row) return 0;
    const auto *n = std::get_if<int64_t>(&row->get(QStringLiteral("n")));
    return n ? *n : 0;
}

void DBWaiter::deleteSalesman() { removeWhere(QStringLiteral("role=?")); }

// "role != ?" alone never matches a NULL role, which would leave such users
// on the device after sign-out.
void DBWaiter::deleteAll() { removeWhere(QStringLiteral("role IS NULL OR role != ?")); }

void DBWaiter::replaceRole(const QString &role, const std::vector<Waiter> &users)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable, QStringLiteral("role=?"), {role});
    // Users of another role are skipped, because the delete above did not clear their rows and
    // inserting them could store them twice. With role "Cashier", a "Waiter" in the list is
    // ignored; an empty list just removes the cashiers.
    for (const Waiter &w : users)
        if (w.role && *w.role == role) sqldb::insert(db, kTable, w.toMap());
    tx.commit();
}
