/*
 * Finds the sale stored for a client's uid and keeps the answer given for it. byUid searches the
 * JSON of the outbox rows, while remember and answered use tbllansale, which outlives those rows.
 * That table is not among LocalDatabase's create statements, so both functions create it on
 * demand.
 */
#include "database/lan_sale_rows.h"

#include "database/local_database.h"
#include "model/row.h"

namespace {

// The answers kept apart; far more than the sales a counter could still be
// waiting to hear of.
constexpr int kKeptAnswers = 5000;

void ensureTable(SQLite::Database &db)
{
    // The uid key lets INSERT OR REPLACE keep one answer per uid. As the key is text, the table
    // still has a separate rowid, which the trimming in remember orders by.
    db.exec("CREATE TABLE IF NOT EXISTS tbllansale(uid TEXT PRIMARY KEY, sum TEXT, order_no TEXT, token TEXT, "
            "display_token TEXT, order_id INTEGER)");
}

QString column(const RowMap &row, const char *name) { return rec::colTextFormIfPresent(row, name).value_or(QString()); }

} // namespace

// The cast lets a uid held as a JSON number match the bound text. With several rows for one uid,
// the highest id wins.
std::optional<LocalOrderPojo> LanSaleRows::byUid(const QString &uid)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // CASE keeps json_extract away from rows whose text is not JSON.
    const std::optional<RowMap> row = sqldb::queryFirst(
        db,
        QStringLiteral("SELECT * FROM tblorder WHERE (CASE WHEN json_valid(orderdata) THEN "
                       "CAST(json_extract(orderdata,'$.%1') AS TEXT) END)=? ORDER BY id DESC LIMIT 1")
            .arg(QLatin1String(kUidMember)),
        {uid});
    tx.commit();
    if (!row) return std::nullopt;
    return LocalOrderPojo::fromMap(*row);
}

void LanSaleRows::remember(const QString &uid, const Answer &answer)
{
    if (uid.isEmpty()) return;
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    // Must be read before the insert below, which replaces it with tbllansale's own rowid. It is
    // used only when answer.orderId is 0.
    const int64_t rowId = db.getLastInsertRowid();
    sqldb::exec(db,
                QStringLiteral("INSERT OR REPLACE INTO tbllansale(uid, sum, order_no, token, display_token, order_id) "
                               "VALUES(?, ?, ?, ?, ?, ?)"),
                {uid, answer.sum, answer.orderNo, answer.token, answer.displayToken,
                 int64_t(answer.orderId ? answer.orderId : rowId)});
    // Replacing an answer gives it a new rowid, so it counts as recent again. With 5001 rows, the
    // one with the lowest rowid goes.
    sqldb::exec(db, QStringLiteral("DELETE FROM tbllansale WHERE rowid NOT IN "
                                   "(SELECT rowid FROM tbllansale ORDER BY rowid DESC LIMIT %1)")
                        .arg(kKeptAnswers));
}

std::optional<LanSaleRows::Answer> LanSaleRows::answered(const QString &uid)
{
    SQLite::Database &db = LocalDatabase::db().database();
    // Comes before the select, which would fail on a file where no answer was ever recorded.
    ensureTable(db);
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row =
        sqldb::queryFirst(db, QStringLiteral("SELECT * FROM tbllansale WHERE uid=?"), {uid});
    tx.commit();
    if (!row) return std::nullopt;
    Answer a;
    a.orderNo = column(*row, "order_no");
    a.token = column(*row, "token");
    a.displayToken = column(*row, "display_token");
    a.sum = column(*row, "sum");
    // A missing or empty value becomes 0.
    a.orderId = column(*row, "order_id").toLongLong();
    return a;
}
