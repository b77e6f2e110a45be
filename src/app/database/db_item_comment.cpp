/*
 * Empties, refills and reads the table tblitemcomment through the LocalDatabase handle. The
 * writers commit as their last step, so an exception before that leaves the table as it was, and
 * the readers fetch their rows under a read transaction. Nothing is cached here: each call works
 * on the table's present rows.
 */
#include "database/db_item_comment.h"

#include "database/catalogue_sql.h"
#include "database/local_database.h"

void DBItemComment::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblitemcomment"));
    tx.commit();
}

int64_t DBItemComment::addCMT(const ItemCmtPojo &comment)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tblitemcomment"), comment.toMap());
    tx.commit();
    return id;
}

void DBItemComment::replaceAll(const std::vector<ItemCmtPojo> &comments)
{
    SQLite::Database &db = LocalDatabase::db().database();
    // The delete shares the transaction with the inserts: if the third of five comments repeats an
    // id, the exception skips the commit and the former rows remain. An empty list just empties
    // the table.
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblitemcomment"));
    for (const ItemCmtPojo &c : comments) sqldb::insert(db, QStringLiteral("tblitemcomment"), c.toMap());
    tx.commit();
}

std::vector<ItemCmtPojo> DBItemComment::getList(const QStringList &selectedIds)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<ItemCmtPojo> out;
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT  * FROM tblitemcomment"))) {
        ItemCmtPojo c = ItemCmtPojo::fromMap(row);
        // A row without an id stays unselected; the first test also guards the dereference.
        c.isSelected = c.id && selectedIds.contains(*c.id);
        out.push_back(std::move(c));
    }
    tx.commit();
    return out;
}

QString DBItemComment::getComments(const QString &ids)
{
    const QStringList list = catsql::splitIds(ids);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    QStringList texts;
    // Texts come in the order the query gives them, not that of the ids, and an id listed twice
    // adds its text once.
    const QString sql =
        QStringLiteral("SELECT comment FROM tblitemcomment WHERE id IN (%1)").arg(catsql::placeholders(list.size()));
    for (const RowMap &row : sqldb::query(db, sql, catsql::textArgs(list))) texts << catsql::colString(row, "comment");
    tx.commit();
    return texts.join(QLatin1Char(','));
}

int64_t DBItemComment::getCount()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT COUNT(*) as cnt FROM tblitemcomment"));
    tx.commit();
    if (!row) return 0;
    const DbValue &v = row->get(QStringLiteral("cnt"));
    // A value that is not an integer counts as 0 instead of making std::get throw.
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}
