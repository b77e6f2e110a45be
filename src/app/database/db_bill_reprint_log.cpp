/*
 * Records each reprint of a bill as a row of its own and sums the rows up per bill for a report.
 * insertLog() takes values from the order and falls back to the stored settings for outlet and
 * user fields that are absent or empty. report() filters by the outlet ids in the settings at the
 * time it runs, so a reprint logged with other ids on its order is not listed.
 */
#include "database/db_bill_reprint_log.h"

#include "database/local_database.h"
#include "helper/clock.h"
#include "database/key_const.h"

namespace {

bool filled(const OptText &v) { return v && !v->isEmpty(); }

QString orSetting(const OptText &v, const QString &key, const SettingsRows &settings)
{
    return filled(v) ? *v : KeyConst::retriveString(key, settings);
}

} // namespace

QString DBBillReprintLog::orderTypeOf(const SendOrderPojo &order)
{
    // The first filled field wins, so the order of these tests matters: an order with a table but
    // neither type counts as "Dine In" even when platformType is filled.
    if (filled(order.orderType)) return *order.orderType;
    if (filled(order.deliveryType)) return *order.deliveryType;
    if (filled(order.tableid)) return QStringLiteral("Dine In");
    if (filled(order.platformType)) return *order.platformType;
    return QString();
}

void DBBillReprintLog::logBillReprint(const SendOrderPojo &order) { insertLog(order); }

void DBBillReprintLog::insertLog(const SendOrderPojo &order)
{
    // Read once, so all the fallbacks below come from the same set of settings.
    const SettingsRows settings = DBSavePref::getAll();
    QString orderId;
    if (filled(order.orderId)) orderId = *order.orderId;
    else if (order.orderTimestamp) orderId = *order.orderTimestamp;

    RowMap row;
    row.set(QStringLiteral("order_id"), orderId);
    row.set(QStringLiteral("order_no"), order.orderNo.value_or(QString()));
    row.set(QStringLiteral("order_type"), orderTypeOf(order));
    row.set(QStringLiteral("restaurant_id"), orSetting(order.restaurantId, QStringLiteral("rest_id"), settings));
    row.set(QStringLiteral("rest_unique_id"), orSetting(order.restUniqueId, QStringLiteral("rest_uniq_id"), settings));
    row.set(QStringLiteral("brand_id"), orSetting(order.brandId, QStringLiteral("brand_id"), settings));
    row.set(QStringLiteral("bill_amount"), order.grandTotal.value_or(QString()));
    // SQLite's DATETIME() can read this form, and its text order is also its time order, so
    // MAX(print_time) in the report finds the latest print.
    row.set(QStringLiteral("print_time"), Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    row.set(QStringLiteral("order_time"), order.orderTime.value_or(QString()));
    row.set(QStringLiteral("user_id"), orSetting(order.userId, QStringLiteral("waiterid"), settings));
    row.set(QStringLiteral("user_name"), orSetting(order.userName, QStringLiteral("username"), settings));

    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::insert(db, QStringLiteral("tbl_bill_reprint_log"), row);
    tx.commit();
}

std::vector<RowMap> DBBillReprintLog::getReport(const QString &from, const QString &to) { return report(from, to); }

std::vector<RowMap> DBBillReprintLog::report(const QString &from, const QString &to)
{
    const SettingsRows settings = DBSavePref::getAll();
    // The order must follow the five question marks of the query: from, to, restaurant_id,
    // rest_unique_id, brand_id.
    const sqldb::Args args{from, to, KeyConst::retriveString(QStringLiteral("rest_id"), settings),
                           KeyConst::retriveString(QStringLiteral("rest_uniq_id"), settings),
                           KeyConst::retriveString(QStringLiteral("brand_id"), settings)};
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // The bill amount is part of the grouping: an order reprinted twice at 250 and once at 300
    // gives two rows, with counts 2 and 1. MAX(user_name) is the last name in text order, not
    // necessarily the user of the latest print. Both ends of the range are included, a bare date
    // means midnight at its start, and a bound that DATETIME() cannot read becomes NULL and
    // matches no row.
    std::vector<RowMap> rows = sqldb::query(
        db,
        QStringLiteral(
            "SELECT order_id, order_no, order_type, bill_amount, order_time, MAX(user_name) AS user_name, COUNT(*) AS "
            "reprint_count, MAX(print_time) AS last_print_time FROM tbl_bill_reprint_log WHERE DATETIME(print_time) "
            "BETWEEN DATETIME(?) AND DATETIME(?) AND restaurant_id=? AND rest_unique_id=? AND brand_id=? GROUP BY "
            "order_id, order_no, order_type, bill_amount, order_time ORDER BY DATETIME(last_print_time) DESC"),
        args);
    tx.commit();
    return rows;
}
