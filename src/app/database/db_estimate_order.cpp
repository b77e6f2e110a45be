/*
 * Keeps estimates as rows of tblestimateorder and moves them on by rewriting status columns; no
 * row is deleted here. A new estimate's header goes in first, because its lines, handed to
 * DbEstimateOrderDetail, need the id the insert gives. The list and last-estimate reads take the
 * outlet from the settings, detailSummary takes it from its caller, and getOrderDetail goes by id
 * alone. Reads close their transaction before rows are turned into records.
 */
#include "database/db_estimate_order.h"

#include "database/db_estimate_order_detail.h"
#include "database/local_database.h"
#include "database/key_const.h"

#include <QDebug>

namespace {
const QString kTable = QStringLiteral("tblestimateorder");

// Binds a numeric id as an integer, so " 12 " becomes 12. Text that is no number, is empty or
// overflows 64 bits is bound unchanged.
DbValue idArg(const QString &id)
{
    bool ok = false;
    const qlonglong n = id.trimmed().toLongLong(&ok);
    return ok ? DbValue(static_cast<int64_t>(n)) : DbValue(id);
}
} // namespace

int64_t DbEstimateOrder::addOrder(const SendOrderPojo &order)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, order.toMap());
    tx.commit();
    return id;
}

int64_t DbEstimateOrder::addWithLines(const SendOrderPojo &order)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // addOrder and addOrderItem open their own Transaction objects inside this one; the commit
    // below comes last, so a throw from either leaves it unreached.
    const int64_t id = addOrder(order);
    // A record without order lines counts as an empty list, and only the header is stored. The
    // lines are a copy because addOrderItem writes the estimate id into them, and the caller's
    // record is const.
    std::vector<Order> lines = order.order.value_or(std::vector<Order>{});
    DbEstimateOrderDetail::addOrderItem(lines, QString::number(id));
    tx.commit();
    return id;
}

std::vector<SendOrderPojo> DbEstimateOrder::getOrders(int page)
{
    const QString sql = QStringLiteral(
        "SELECT id, order_no, token_number, display_token, order_type, cust_name, cust_phone, grand_total, "
        "pay_mode_text, pay_mode, order_time, order_timestamp, order_status FROM tblestimateorder "
        "WHERE restaurantid=? AND runiqueid=? ORDER BY id DESC LIMIT ? OFFSET ?");
    // Page 3 starts at offset (3 - 1) * 500 = 1000; zero and negative pages read the first page.
    // The cast comes before the multiplication, so a large page number is multiplied in 64 bits.
    const int64_t offset = static_cast<int64_t>(std::max(page, 1) - 1) * kPageSize;
    // An outlet sees only its own estimates; another outlet's stay for it.
    const SettingsRows settings = DBSavePref::getAll();
    const QString restId = KeyConst::retriveString(QStringLiteral("rest_id"), settings);
    const QString restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"), settings);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows =
        sqldb::query(db, sql, {restId, restUniqId, static_cast<int64_t>(kPageSize), offset});
    tx.commit();
    qDebug().noquote() << sql << "page" << page << "rows" << rows.size();
    std::vector<SendOrderPojo> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) {
        QStringList cols;
        for (const auto &[name, value] : r.columns()) cols << name + QLatin1Char('=') + rec::valueTextForm(value);
        qDebug().noquote() << cols.join(QStringLiteral(", "));
        out.push_back(SendOrderPojo::fromMap(r));
    }
    return out;
}

// No outlet filter applies here, unlike in getOrders: the id alone selects the row.
SendOrderPojo DbEstimateOrder::getOrderDetail(int64_t id)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row =
        sqldb::queryFirst(db, QStringLiteral("SELECT * FROM tblestimateorder WHERE id=?"), {id});
    tx.commit();
    if (!row) return SendOrderPojo{};
    return SendOrderPojo::fromMap1(*row);
}

// The latest estimate is the one with the highest id, not the latest order_time. The column
// aliases become the keys of the returned row, so renaming one changes what callers must look up.
std::optional<RowMap> DbEstimateOrder::getLastOrder(const QString &userId)
{
    const SettingsRows settings = DBSavePref::getAll();
    const QString restId = KeyConst::retriveString(QStringLiteral("rest_id"), settings);
    const QString restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"), settings);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row = sqldb::queryFirst(
        db,
        QStringLiteral("SELECT order_time AS last_order_time, order_no AS last_order_no, display_token AS "
                       "last_display_token FROM tblestimateorder WHERE user_id=? AND restaurantid=? AND runiqueid=? "
                       "ORDER BY id DESC LIMIT 1"),
        {userId, restId, restUniqId});
    tx.commit();
    return row;
}

void DbEstimateOrder::cancelOrder(const QString &id)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, RowMap{{QStringLiteral("order_status"), QStringLiteral("4")}}, QStringLiteral("id=?"),
                  {idArg(id)});
    // The lines are matched by the id text as passed, untrimmed, while the header goes through
    // idArg. Pass plain digits, the form addWithLines gives to the lines. Status "3" also takes
    // the lines out of the sums in summaryItems and summaryCategory.
    sqldb::update(db, QStringLiteral("tblestimateorderdetail"), RowMap{{QStringLiteral("status"), QStringLiteral("3")}},
                  QStringLiteral("order_id=?"), {id});
    tx.commit();
}

// Only the header changes and the lines keep their status. With "5" the estimate drops out of
// detailSummary, which reads "2" and "3" only.
void DbEstimateOrder::markConverted(const QString &id)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, RowMap{{QStringLiteral("order_status"), QStringLiteral("5")}}, QStringLiteral("id=?"),
                  {idArg(id)});
    tx.commit();
}

std::vector<RowMap> DbEstimateOrder::detailSummary(const QString &from, const QString &to, const QString &outletId,
                                                   const QString &outletUniqueId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // DATETIME brings both sides to one format before comparing, and both bounds are included. A
    // bound given as a date alone means midnight, so the upper one needs a time to take in its
    // last day. An order_time SQLite cannot read as a time gives NULL, and the row is left out.
    std::vector<RowMap> rows = sqldb::query(
        db,
        QStringLiteral("SELECT * FROM tblestimateorder WHERE DATETIME(order_time) BETWEEN DATETIME(?) AND DATETIME(?) "
                       "AND order_status IN ('2','3') AND restaurantid=? AND runiqueid=? ORDER BY id"),
        {from, to, outletId, outletUniqueId});
    tx.commit();
    return rows;
}
