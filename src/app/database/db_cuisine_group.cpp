/*
 * Stores and reads the category groups of tblcusinesgroup. The writes open their own transactions,
 * and replaceAll puts its delete and inserts into one, so another connection does not see a
 * half-filled table. The read puts an entry made in code before the stored rows.
 */
#include "database/db_cuisine_group.h"

#include "database/local_database.h"
#include "helper/app_localizations.h"

void DBCuisineGroup::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblcusinesgroup"));
    tx.commit();
}

int64_t DBCuisineGroup::addCuisineGroup(const CuisineGroupPojo &group)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tblcusinesgroup"), group.toMap());
    tx.commit();
    return id;
}

void DBCuisineGroup::replaceAll(const std::vector<CuisineGroupPojo> &groups)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblcusinesgroup"));
    for (const CuisineGroupPojo &g : groups) sqldb::insert(db, QStringLiteral("tblcusinesgroup"), g.toMap());
    tx.commit();
}

std::vector<CuisineGroupPojo> DBCuisineGroup::getCuiGroups(const QWidget *context)
{
    std::vector<CuisineGroupPojo> out;
    CuisineGroupPojo all;
    // This entry is not stored, so an empty table still gives a list of one.
    all.id = QStringLiteral("0");
    all.name = AppLocalizations::of(context).translate(QStringLiteral("txt_all"));
    all.categoryId = QString();
    out.push_back(all);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // There is no ORDER BY, so the order of the groups is left to SQLite.
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT  * FROM tblcusinesgroup"))) {
        CuisineGroupPojo g;
        g.id = rec::colText(row, "group_id");
        g.name = rec::colText(row, "group_name");
        g.categoryId = rec::colText(row, "cat_id");
        out.push_back(std::move(g));
    }
    tx.commit();
    return out;
}
