/*
 * Stores the definitions of the customer custom fields and reads them back ready for a form.
 * getList copies the rows out, closes its transaction and then gives each field a starting input
 * state.
 */
#include "database/db_cust_fields.h"

#include "database/local_database.h"

namespace {

const QString kTable = QStringLiteral("tblcustfields");

// A checkbox default of "a,b" becomes the list a, b. The empty default is handled apart because
// splitting an empty text would give one empty entry. A type named in neither branch keeps the
// inputState it came with.
void setInputState(FieldPojo &f)
{
    static const QStringList textTypes{QStringLiteral("input"), QStringLiteral("number"), QStringLiteral("textarea"),
                                       QStringLiteral("date_time_picker"), QStringLiteral("date_picker")};
    const QString type = f.fieldType.value_or(QString());
    const QString def = f.defaultValue.value_or(QString());
    if (textTypes.contains(type) || type == QLatin1String("radio_button")) f.inputState = def;
    else if (type == QLatin1String("checkbox")) f.inputState = def.isEmpty() ? QStringList{} : def.split(QLatin1Char(','));
}

} // namespace

int64_t DBCustFields::addField(const FieldPojo &field)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, field.toMap());
    tx.commit();
    return id;
}

std::vector<FieldPojo> DBCustFields::getList()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblcustfields ORDER BY id"));
    tx.commit();
    std::vector<FieldPojo> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) {
        FieldPojo f = FieldPojo::fromMap(r);
        setInputState(f);
        out.push_back(std::move(f));
    }
    return out;
}

void DBCustFields::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable);
    tx.commit();
}
