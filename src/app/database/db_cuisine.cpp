// The category table's reads and writes.
#include "database/catalogue_sql.h"
#include "database/db_cuisine.h"
#include "database/db_time_group.h"
#include "database/key_const.h"
#include "model/master_records.h"

namespace {

// The query must name its count "cnt". No row, or a value that is not an integer, counts as 0.
int64_t countOf(const std::optional<RowMap> &row)
{
    if (!row) return 0;
    const DbValue &v = row->get(QStringLiteral("cnt"));
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}

// Shared by getCuisines and isBestSelling, so the menu entry and the flag follow one test. The
// column holds the text 'true', not a number.
const QString kBestSellerCount = QStringLiteral("SELECT COUNT(*) as cnt FROM tblDishItemNew where best_selling='true'");

} // namespace

std::vector<CuisinePojo> DBCuisine::getCuisines(bool menu, const QString &catIds)
{
    // "0" means no restriction, like an empty text, so it is not looked up as a category id.
    const bool restricted = !catIds.isEmpty() && catIds != QLatin1String("0");
    QString sql = QStringLiteral("SELECT * FROM tblcusines");
    sqldb::Args args;
    if (restricted) {
        const QStringList ids = catsql::splitIds(catIds);
        sql += QStringLiteral(" WHERE cuisine_id IN (%1)").arg(catsql::placeholders(ids.size()));
        args = catsql::textArgs(ids);
    }
    // Without this setting the query has no ORDER BY, so the order is left to SQLite.
    if (KeyConst::retriveVal(QStringLiteral("isCatAlpha"))) sql += QStringLiteral(" ORDER BY cuisine_name COLLATE NOCASE ASC");

    SQLite::Database &db = DBCuisine::db().database();
    std::vector<RowMap> rows;
    bool bestSellers = false;
    {
        // The rows and the best-seller count are read in one transaction, so both describe the
        // same state of the database. The block ends it before the timing groups are consulted.
        sqldb::ReadTransaction tx(db);
        rows = sqldb::query(db, sql, args);
        // The count runs only when its answer can matter: an unrestricted menu call that found
        // categories.
        if (!restricted && !rows.empty() && menu) bestSellers = countOf(sqldb::queryFirst(db, kBestSellerCount)) > 0;
        tx.commit();
    }
    std::vector<CuisinePojo> out;
    if (rows.empty()) return out;
    if (bestSellers) {
        CuisinePojo best;
        // DBDishes::getDishes takes the category id "-2" as the request for best sellers, so the
        // two values must stay equal. No row of tblcusines stands behind this entry.
        best.cuisineId = QStringLiteral("-2");
        best.cuisineName = QStringLiteral("Best Selling Item");
        best.cuisineImage = QString();
        out.push_back(best);
    }
    if (!menu) {
        for (const RowMap &row : rows) out.push_back(CuisinePojo::fromMap(row));
        return out;
    }
    // Built once for the whole loop. The best-seller entry is already in the list and is not put
    // to the timing test.
    const DBTimeGroup::OpenNow open(nullptr);
    for (const RowMap &row : rows) {
        CuisinePojo c = CuisinePojo::fromMap(row);
        if (open.keeps(c.timingGroupId)) out.push_back(std::move(c));
    }
    return out;
}

int64_t DBCuisine::getCuisineCount()
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::ReadTransaction tx(db);
    const int64_t n = countOf(sqldb::queryFirst(db, QStringLiteral("SELECT COUNT(*) as cnt FROM tblcusines")));
    tx.commit();
    return n;
}

bool DBCuisine::isBestSelling()
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::ReadTransaction tx(db);
    const int64_t n = countOf(sqldb::queryFirst(db, kBestSellerCount));
    tx.commit();
    return n > 0;
}

QString DBCuisine::getCategorynm(const QString &cuisineId)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row =
        sqldb::queryFirst(db, QStringLiteral("SELECT cuisine_name FROM tblcusines WHERE cuisine_id = ? LIMIT 1"), {cuisineId});
    tx.commit();
    return row ? catsql::colString(*row, "cuisine_name") : QString();
}

int64_t DBCuisine::addCuisine(const CuisinePojo &cuisine)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tblcusines"), cuisine.toMap());
    tx.commit();
    return id;
}

void DBCuisine::deleteAll()
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("DELETE FROM tblcusines"));
    tx.commit();
}

void DBCuisine::replaceAll(const std::vector<CuisinePojo> &cuisines)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("DELETE FROM tblcusines"));
    for (const CuisinePojo &c : cuisines) sqldb::insert(db, QStringLiteral("tblcusines"), c.toMap());
    tx.commit();
}
