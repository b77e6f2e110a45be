/*
 * Looks up the modifier rows of tblpreference by item or by modifier id. getPref turns an item's
 * rows into Pre records and settles which price each one carries; the other two lookups fetch a
 * single column. All are reads, each in its own read transaction on the shared handle.
 */
#include "database/db_preference.h"

#include "database/catalogue_hooks.h"
#include "database/catalogue_sql.h"
#include "database/local_database.h"

std::vector<Pre> DBPreference::getPref(const QString &itemId, const std::optional<QString> &orderType)
{
    // The tag depends only on the order type, so it is worked out once and applied to every row.
    const QString tag = pricetag::forPreferences(orderType);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<Pre> out;
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT * FROM tblpreference WHERE dish_id = ? ORDER BY id"), {itemId})) {
        Pre p;
        p.preid = rec::colText(row, "pre_id");
        p.prenm = rec::colText(row, "pre_name");
        p.preprice = rec::colText(row, "pre_price");
        p.pretype = rec::colText(row, "pre_type");
        p.type = rec::colText(row, "type");
        p.otherPrefPrice = rec::colText(row, "other_pre_price");
        p.variationWiseAddons = rec::colText(row, "var_wise_Addons");
        p.addonsCatIds = rec::colText(row, "addons_cat_ids");
        // The swap has no fallback: "20" with an alternative of "25" becomes "25", and a row whose
        // alternative is NULL ends with no price, not "20". otherPrefPrice keeps its value either
        // way.
        if (tag == QLatin1String("other_price")) p.preprice = p.otherPrefPrice;
        out.push_back(std::move(p));
    }
    tx.commit();
    return out;
}

QString DBPreference::getType(const QString &preId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT type FROM tblpreference WHERE pre_id = ? LIMIT 1"), {preId});
    tx.commit();
    return row ? catsql::colString(*row, "type") : QString();
}

QStringList DBPreference::getDishVariation(const QString &itemIds)
{
    const QStringList ids = catsql::splitIds(itemIds);
    // Markers and arguments both come from the same id list, so their numbers agree: two ids need
    // two markers and two bound values. Only the markers enter the SQL text; the ids themselves
    // are bound.
    sqldb::Args args = catsql::textArgs(ids);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    QStringList out;
    const QString sql = QStringLiteral("SELECT pre_id FROM tblpreference WHERE dish_id IN (%1) AND type = 'Single'")
                            .arg(catsql::placeholders(ids.size()));
    for (const RowMap &row : sqldb::query(db, sql, args)) out << catsql::colString(row, "pre_id");
    tx.commit();
    return out;
}
