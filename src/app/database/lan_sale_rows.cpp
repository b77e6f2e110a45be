#include "database/lan_sale_rows.h"

#include "database/local_database.h"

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
