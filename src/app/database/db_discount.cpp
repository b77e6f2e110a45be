/*
 * Stores the outlet's offers and picks those that fit a type, a points balance or a bill amount.
 * The reads go through select(), which runs one query in a read transaction and converts its rows.
 * The two bill-amount lists then pass through openNow(), which drops offers outside their timing
 * group; the other reads make no such test.
 */
#include "database/db_discount.h"

#include "database/local_database.h"
#include "database/db_time_group.h"

namespace {

std::vector<DiscountPojo> select(const QString &sql, const sqldb::Args &args = {})
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<DiscountPojo> out;
    for (const RowMap &row : sqldb::query(db, sql, args)) out.push_back(DiscountPojo::fromMap(row));
    tx.commit();
    return out;
}

// Takes the list by value and moves the kept offers out of it, in their order. An empty list
// returns before the timing check is built, and one check serves the whole loop.
std::vector<DiscountPojo> openNow(const QWidget *context, std::vector<DiscountPojo> offers)
{
    if (offers.empty()) return offers;
    const DBTimeGroup::OpenNow open(context);
    std::vector<DiscountPojo> kept;
    for (DiscountPojo &d : offers)
        if (open.keeps(d.timingGroupId)) kept.push_back(std::move(d));
    return kept;
}

} // namespace

void DBDiscount::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tbldiscount"));
    tx.commit();
}

int64_t DBDiscount::addDiscount(const DiscountPojo &discount)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tbldiscount"), discount.toMap());
    tx.commit();
    return id;
}

void DBDiscount::replaceAll(const std::vector<DiscountPojo> &discounts)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tbldiscount"));
    for (const DiscountPojo &d : discounts) sqldb::insert(db, QStringLiteral("tbldiscount"), d.toMap());
    tx.commit();
}

std::vector<DiscountPojo> DBDiscount::getDiscountByType(const QString &offerType)
{
    return select(QStringLiteral("SELECT * FROM tbldiscount WHERE offer_type = ?"), {offerType});
}

std::vector<DiscountPojo> DBDiscount::getBingage()
{
    return select(QStringLiteral("SELECT  * FROM tbldiscount where offer_type='bingage_offer'"));
}

std::vector<DiscountPojo> DBDiscount::getQova()
{
    return select(QStringLiteral("SELECT  * FROM tbldiscount where offer_type='qova_offer'"));
}

// Loads the matching rows to answer, so a caller that needs the offers as well can call getBingage
// once.
bool DBDiscount::isBingageExist() { return !getBingage().empty(); }

std::vector<DiscountPojo> DBDiscount::getLoyaltyOffers(double points)
{
    // The cast makes the comparison numeric; as text, "100" would sort before "20". With 150
    // points an offer asking for "100" is given and one asking for "200" is not. A NULL minimum
    // fails the comparison and drops the row, while a text without a leading number casts to 0 and
    // passes.
    return select(QStringLiteral("SELECT * FROM tbldiscount WHERE offer_type = 'loyalty_points_wise' "
                                 "AND CAST(min_loyalty_bal AS REAL) <= ?"),
                  {points});
}

std::vector<DiscountPojo> DBDiscount::loyaltyDownloadRows()
{
    return select(QStringLiteral("SELECT * FROM tbldiscount WHERE offer_type IN ('loyalty_points_wise', "
                                 "'qova_offer', 'reelo_offer', 'adv_loyalty_offer', 'bingage_offer')"));
}

std::vector<DiscountPojo> DBDiscount::discountList(const QWidget *context, double amount)
{
    return openNow(context, select(QStringLiteral("SELECT * FROM tbldiscount WHERE offer_type = 'Bill Amount' "
                                                  "AND CAST(bill_amount AS REAL) <= ?"),
                                   {amount}));
}

std::vector<DiscountPojo> DBDiscount::discountListDinIn(const QWidget *context, double amount)
{
    // The NULL test is needed because in SQL NULL NOT IN (...) is not true, so an offer without a
    // dis_type would drop out of the list.
    return openNow(context, select(QStringLiteral("SELECT * FROM tbldiscount WHERE offer_type = 'Bill Amount' "
                                                  "AND CAST(bill_amount AS REAL) <= ? "
                                                  "AND (dis_type IS NULL OR dis_type NOT IN ('complementary', 'free_items'))"),
                                   {amount}));
}
