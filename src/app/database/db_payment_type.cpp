/*
 * Keeps the payment types in tblpaymenttype, going to the shared SQLite handle for every call and
 * opening a transaction there. PaymentMode::toMap supplies the columns on writing and
 * PaymentMode::fromMap reads them back for the full list, while the two name lookups read only the
 * type column. Nothing is cached, so a lookup after replaceAll sees the new rows.
 */
#include "database/db_payment_type.h"

#include "database/catalogue_sql.h"
#include "database/local_database.h"
#include "database/key_const.h"

void DBPaymentType::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tblpaymenttype"));
    tx.commit();
}

int64_t DBPaymentType::addType(const PaymentMode &mode)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tblpaymenttype"), mode.toMap());
    tx.commit();
    return id;
}

void DBPaymentType::replaceAll(const std::vector<PaymentMode> &modes)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // The delete stays inside the same transaction as the inserts. Calling deleteAll and then
    // addType for each mode would commit at every step, and a failure halfway would leave a
    // partial list.
    sqldb::exec(db, QStringLiteral("Delete from tblpaymenttype"));
    for (const PaymentMode &m : modes) sqldb::insert(db, QStringLiteral("tblpaymenttype"), m.toMap());
    tx.commit();
}

std::vector<PaymentMode> DBPaymentType::getPaymenttype()
{
    // Outlet type "5" with the override off gives the wallet rows only; "5" with it on, or another
    // outlet type, gives the whole table.
    const bool walletOnly = KeyConst::retriveString(QStringLiteral("outlet_type")) == QLatin1String("5")
                            && !KeyConst::retriveVal(QStringLiteral("allow_other_payment_mode"));
    const QString sql = walletOnly ? QStringLiteral("SELECT  * FROM tblpaymenttype WHERE foodcout_wallet = 'yes'")
                                   : QStringLiteral("SELECT  * FROM tblpaymenttype");
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<PaymentMode> out;
    for (const RowMap &row : sqldb::query(db, sql)) out.push_back(PaymentMode::fromMap(row));
    tx.commit();
    return out;
}

QString DBPaymentType::getName(const QString &paymentTypeId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row =
        sqldb::queryFirst(db, QStringLiteral("SELECT type FROM tblpaymenttype WHERE payment_type_id = ?"), {paymentTypeId});
    tx.commit();
    return row ? catsql::colString(*row, "type") : QString();
}

QString DBPaymentType::cashExist()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    // LIKE ignores ASCII case and each % matches any run of characters, so "Cash" and "Petty CASH"
    // both match. The stored spelling is returned, not the search word.
    const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT  * FROM tblpaymenttype where type like '%cash%'"));
    tx.commit();
    return row ? catsql::colString(*row, "type") : QString();
}
