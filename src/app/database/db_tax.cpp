/*
 * Maintains the tax rows of tbltax and finds the IGST entry for a given rate. Rows are written
 * from TaxData::toMap and the match is rebuilt through TaxData::fromMap. checkTax also logs its
 * query and every row it matched to the debug output.
 */
#include "database/db_tax.h"

#include "database/local_database.h"

#include <QDebug>

void DBTax::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tbltax"));
    tx.commit();
}

int64_t DBTax::addTax(const TaxData &tax)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tbltax"), tax.toMap());
    tx.commit();
    return id;
}

void DBTax::replaceAll(const std::vector<TaxData> &taxes)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // Clearing and refilling form one unit; an empty list is valid and leaves the table empty.
    sqldb::exec(db, QStringLiteral("Delete from tbltax"));
    for (const TaxData &t : taxes) sqldb::insert(db, QStringLiteral("tbltax"), t.toMap());
    tx.commit();
}

std::optional<TaxData> DBTax::checkTax(const QString &rate)
{
    const QString sql =
        QStringLiteral("SELECT * FROM tbltax WHERE CAST(tax_value AS REAL) = ? AND tax_name = 'IGST' COLLATE NOCASE");
    // Text that is not a number converts to 0, so an empty rate searches for a zero-rate tax.
    const double value = rate.trimmed().toDouble();
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto rows = sqldb::query(db, sql, {value});
    tx.commit();
    qDebug().noquote() << sql << "with" << value;
    for (const RowMap &row : rows) {
        QStringList cols;
        for (const auto &[name, v] : row.columns()) cols << name + QLatin1Char('=') + rec::valueTextForm(v);
        qDebug().noquote() << cols.join(QStringLiteral(", "));
    }
    if (rows.empty()) return std::nullopt;
    // When several rows match, the first one the query delivered is used.
    return TaxData::fromMap(rows.front());
}
