/*
 * Keeps one unanswered sale per outlet in a single table row, so that it can be sent again just as
 * it went. save writes the row or deletes it, depending on whether the sale holds an unsettled
 * try, and load copies it back into the sale. Both work out the outlet's slot first and create the
 * table on demand, so either may be the first call on a new database.
 */
#include "database/db_unsettled_sale.h"

#include "database/key_const.h"
#include "database/local_database.h"
#include "database/sql_statements.h"
#include "model/row.h"

namespace {

// The primary key on slot is what makes the INSERT OR REPLACE in save overwrite the outlet's row
// rather than add a second one.
void ensureTable(SQLite::Database &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS tblunsettledsale(slot TEXT PRIMARY KEY, road TEXT, body TEXT, payment TEXT, "
            "paid_as TEXT, lan_uid TEXT, lan_order_time TEXT, lan_master TEXT)");
}

QString column(const RowMap &row, const char *name) { return rec::colTextFormIfPresent(row, name).value_or(QString()); }

// Written by save and parsed by load, so both must use the same format; fractions of a second are
// dropped.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// With rest_id "12" the slot is "sale/12". It is read again on each call, so a changed rest_id
// leads to another row.
QString slotOfOutlet() { return QStringLiteral("sale/") + KeyConst::retriveString(QStringLiteral("rest_id")); }

} // namespace

namespace DBUnsettledSale {

void load(SaleIdentity &sale)
{
    const QString slot = slotOfOutlet();
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    const std::optional<RowMap> row =
        sqldb::queryFirst(db, QStringLiteral("SELECT * FROM tblunsettledsale WHERE slot=?"), {slot});
    if (!row) return;
    // The false turns parse exceptions off: broken or empty text gives a discarded value instead
    // of a throw.
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(column(*row, "body").toStdString(), nullptr, false);
    // A record that no longer reads cannot be sent again as it went.
    if (body.is_discarded()) return;
    // The sale is first changed here, after both early returns, so it is not left half filled by
    // them.
    sale.unsettled = SaleIdentity::UnsettledTry{column(*row, "road"), std::move(body), column(*row, "payment"),
                                                column(*row, "paid_as")};
    sale.lanUid = column(*row, "lan_uid");
    sale.lanOrderTime = QDateTime::fromString(column(*row, "lan_order_time"), kTimeFormat);
    sale.lanMaster = column(*row, "lan_master");
}

void save(const SaleIdentity &sale)
{
    const QString slot = slotOfOutlet();
    SQLite::Database &db = LocalDatabase::db().database();
    ensureTable(db);
    if (!sale.unsettled) {
        sqldb::exec(db, QStringLiteral("DELETE FROM tblunsettledsale WHERE slot=?"), {slot});
        return;
    }
    const SaleIdentity::UnsettledTry &t = *sale.unsettled;
    sqldb::exec(db,
                QStringLiteral("INSERT OR REPLACE INTO tblunsettledsale(slot, road, body, payment, paid_as, lan_uid, "
                               "lan_order_time, lan_master) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                {slot, t.road, QString::fromStdString(t.body.dump()), t.payment, t.paidAs, sale.lanUid,
                 sale.lanOrderTime.isValid() ? sale.lanOrderTime.toString(kTimeFormat) : QString(), sale.lanMaster});
}

} // namespace DBUnsettledSale
