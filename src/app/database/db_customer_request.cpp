/*
 * Stores one incoming request as a row with the current time and the ids of the signed-in outlet,
 * and gives back the id of the new row.
 */
#include "database/db_customer_request.h"

#include "database/local_database.h"
#include "helper/clock.h"
#include "database/key_const.h"

int64_t DBCustomerRequest::insertRequest(const QString &message, const QString &payload, const QString &title)
{
    // One read of the settings serves both outlet ids below, so they come from the same state.
    const SettingsRows settings = DBSavePref::getAll();
    RowMap row;
    row.set(QStringLiteral("title"), title);
    row.set(QStringLiteral("message"), message);
    row.set(QStringLiteral("payload"), payload);
    // In this form the text sorts in time order.
    row.set(QStringLiteral("created_at"), Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    row.set(QStringLiteral("status"), QStringLiteral("new"));
    row.set(QStringLiteral("rest_id"), KeyConst::retriveString(QStringLiteral("rest_id"), settings));
    row.set(QStringLiteral("rest_uniq_id"), KeyConst::retriveString(QStringLiteral("rest_uniq_id"), settings));
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tbl_customer_request"), row);
    tx.commit();
    return id;
}
