/*
 * Reads and writes tblkeptpayment, whose primary key is the slot, so a slot holds at most one
 * payment. Each public function takes the database handle, makes sure the table exists and then
 * runs a single statement with the slot bound. keep writes the columns that paymentOf reads back,
 * so a new field has to go into both and into the CREATE statement.
 */
#include "database/db_kept_payment.h"

#include "database/local_database.h"
#include "database/sql_statements.h"
#include "model/row.h"

namespace {

void ensureTable(SQLite::Database &db)
{
    // Does nothing once the table exists, so a changed column list here does not reach a table
    // created earlier.
    db.exec("CREATE TABLE IF NOT EXISTS tblkeptpayment(slot TEXT PRIMARY KEY, provider TEXT, kind TEXT, amount TEXT, "
            "txn TEXT, mode_name TEXT)");
}

QString column(const RowMap &row, const char *name) { return rec::colTextFormIfPresent(row, name).value_or(QString()); }

SaleIdentity::TerminalPayment paymentOf(const RowMap &row)
{
    // The values are positional and must follow the order of TerminalPayment's members.
    return SaleIdentity::TerminalPayment{column(row, "provider"), column(row, "kind"), column(row, "amount"),
                                         column(row, "txn"), column(row, "mode_name")};
}

} // namespace

namespace DBKeptPayment {

std::optional<SaleIdentity::TerminalPayment> find(const QString &slot)
{
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    const std::optional<RowMap> row = sqldb::queryFirst(db, QStringLiteral("SELECT * FROM tblkeptpayment WHERE slot=?"), {slot});
    if (!row) return std::nullopt;
    return paymentOf(*row);
}

void keep(const QString &slot, const SaleIdentity::TerminalPayment &paid)
{
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    // REPLACE removes the slot's former row, so a second keep overwrites the payment instead of
    // failing on the key.
    sqldb::exec(db,
                QStringLiteral("INSERT OR REPLACE INTO tblkeptpayment(slot, provider, kind, amount, txn, mode_name) "
                               "VALUES(?, ?, ?, ?, ?, ?)"),
                {slot, paid.provider, paid.kind, paid.amount, paid.txn, paid.modeName});
}

void drop(const QString &slot)
{
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    sqldb::exec(db, QStringLiteral("DELETE FROM tblkeptpayment WHERE slot=?"), {slot});
}

std::vector<std::pair<QString, SaleIdentity::TerminalPayment>> under(const QString &slot)
{
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    // For slot "5/12" the first five characters are compared with "5/12/": "5/12/a" matches,
    // "5/123" does not.
    std::vector<std::pair<QString, SaleIdentity::TerminalPayment>> rows;
    // substr, not LIKE: a slot's own % or _ matches nothing else.
    for (const RowMap &row : sqldb::query(db,
                                          QStringLiteral("SELECT * FROM tblkeptpayment WHERE slot=?1 OR "
                                                         "substr(slot, 1, length(?1) + 1)=?1 || '/' ORDER BY slot"),
                                          {slot}))
        rows.emplace_back(column(row, "slot"), paymentOf(row));
    return rows;
}

} // namespace DBKeptPayment
