/*
 * Keeps the local customer rows and answers look-ups by phone, name prefix or customer id. The
 * list reads share customers(), which runs a query and converts its rows. The updates by phone
 * share updateRows(), which relies on its caller's transaction so that checkCust can test and
 * write in one step. Balances are stored as text and are moved by reading, rounding and writing
 * back.
 */
#include "database/db_customer.h"

#include "database/local_database.h"
#include "database/key_const.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kTable = QStringLiteral("tblcustomer");

bool canteen() { return KeyConst::retriveVal(QStringLiteral("canteen")); }

// The card flag is read once before the query, so the rows of one answer are converted alike.
// Conversion runs after the commit, and the transaction covers the read alone.
std::vector<CustomerPojo> customers(const QString &sql, const sqldb::Args &args = {})
{
    const bool flag = canteen();
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::vector<RowMap> rows = sqldb::query(db, sql, args);
    tx.commit();
    std::vector<CustomerPojo> out;
    out.reserve(rows.size());
    for (const RowMap &r : rows) out.push_back(CustomerPojo::fromMap(r, flag));
    return out;
}

// Opens no transaction, so the caller must hold one. It matches on cust_phone alone, and several
// rows with the same number are all changed.
void updateRows(SQLite::Database &db, const CustomerPojo &c)
{
    RowMap values;
    values.set(QStringLiteral("cust_id"), rec::dv(c.id));
    // Without a card these three columns stay out of the map, so the update leaves the stored
    // balance and card as they are.
    if (c.cardData && !c.cardData->empty()) {
        const CardPojo &card = c.cardData->front();
        values.set(QStringLiteral("balance"), rec::dv(card.currentBalance));
        values.set(QStringLiteral("card_no"), rec::dv(card.cardNumber));
        values.set(QStringLiteral("membership_id"), rec::dv(card.id));
    }
    sqldb::update(db, kTable, values, QStringLiteral("cust_phone=?"), {rec::dv(c.phoneNo)});
}

} // namespace

int64_t DBCustomer::addCust(const CustomerPojo &customer)
{
    const RowMap values = customer.toMap(canteen());
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, kTable, values);
    tx.commit();
    return id;
}

bool DBCustomer::isExist(const QString &phone)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const bool found = sqldb::queryFirst(db, QStringLiteral("SELECT id FROM tblcustomer WHERE cust_phone=? OR cust_alt_phone=? LIMIT 1"),
                                         {phone, phone})
                           .has_value();
    tx.commit();
    return found;
}

void DBCustomer::checkCust(const CustomerPojo &customer)
{
    const RowMap values = customer.toMap(canteen());
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // The test uses cust_phone, the column updateRows matches on. Unlike isExist it ignores the
    // alternate phone: a number known only as an alternate one leads to an insert.
    const bool stored = sqldb::queryFirst(db, QStringLiteral("SELECT id FROM tblcustomer WHERE cust_phone=? LIMIT 1"),
                                          {rec::dv(customer.phoneNo)})
                            .has_value();
    if (stored) updateRows(db, customer);
    else sqldb::insert(db, kTable, values);
    tx.commit();
}

void DBCustomer::updateCust(const CustomerPojo &customer)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    updateRows(db, customer);
    tx.commit();
}

void DBCustomer::updateCustBal(const QString &balance, const QString &custId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::update(db, kTable, RowMap{{QStringLiteral("balance"), balance}}, QStringLiteral("cust_id=?"), {custId});
    tx.commit();
}

bool DBCustomer::moveCustBal(const QString &custId, double delta, int decimals)
{
    // An infinite or NaN delta would otherwise be written into the balance as text.
    if (custId.isEmpty() || !std::isfinite(delta)) return false;
    decimals = std::clamp(decimals, 0, 6);
    const double scale = std::pow(10.0, decimals);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    bool changed = false;
    for (const RowMap &r : sqldb::query(db, QStringLiteral("SELECT id, balance FROM tblcustomer WHERE cust_id=?"), {custId})) {
        bool ok = false;
        const double before = rec::colTextForm(r, "balance").trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(before)) continue;
        // Rounding happens on the scaled value: "10.10" moved by -3.333 at 2 decimals is 6.767,
        // scaled 676.7, rounded 677 and stored as "6.77".
        const double after = std::round((before + delta) * scale) / scale;
        // Written by row id, because rows that share a cust_id may hold different balances and are
        // computed one by one.
        sqldb::update(db, kTable, RowMap{{QStringLiteral("balance"), QString::number(after, 'f', decimals)}},
                      QStringLiteral("id=?"), {r.get(QStringLiteral("id"))});
        changed = true;
    }
    tx.commit();
    return changed;
}

std::vector<CustomerPojo> DBCustomer::searchCustomer(const QString &phone)
{
    return customers(QStringLiteral("SELECT * FROM tblcustomer WHERE cust_phone=? ORDER BY id"), {phone});
}

std::vector<CustomerPojo> DBCustomer::searchList()
{
    return customers(QStringLiteral("SELECT * FROM tblcustomer ORDER BY id"));
}

std::vector<CustomerPojo> DBCustomer::suggest(const QString &text, int limit)
{
    if (text.isEmpty() || limit <= 0) return {};
    QString pattern = text;
    // The backslash is escaped first; done later, it would double the backslashes put in for "%"
    // and "_". A typed 5%_ becomes 5\%\_ and, with the closing wildcard, 5\%\_%.
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    pattern += QLatin1Char('%');
    // LIKE folds case of the name; the phone is held to the typed prefix.
    return customers(QStringLiteral("SELECT * FROM tblcustomer WHERE cust_name LIKE ?1 ESCAPE '\\' "
                                    "OR substr(cust_phone, 1, length(?2)) = ?2 ORDER BY id LIMIT ?3"),
                     {pattern, text, int64_t(limit)});
}

int64_t DBCustomer::getCustCount()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row = sqldb::queryFirst(db, QStringLiteral("SELECT COUNT(*) AS n FROM tblcustomer"));
    tx.commit();
    if (!row) return 0;
    const auto *n = std::get_if<int64_t>(&row->get(QStringLiteral("n")));
    return n ? *n : 0;
}

void DBCustomer::deleteAllCust()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable);
    tx.commit();
}
