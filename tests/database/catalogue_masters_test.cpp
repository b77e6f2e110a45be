// The master tables replaced whole by the download and the discount lists,
// on real database files and under a fixed clock.
#include "catalogue_fixture.h"

#include "database/db_cuisine_group.h"
#include "database/db_discount.h"
#include "database/db_item_comment.h"
#include "database/db_payment_type.h"
#include "database/db_tax.h"
#include "database/db_time_group.h"
#include "database/db_unit.h"

using namespace catfix;

namespace {

class MasterTest : public Catalogue {};

int64_t rows(const char *table)
{
    // The table name is put into the statement text because SQLite can't bind an identifier as a
    // parameter, so pass fixed names here.
    return std::get<int64_t>(
        sqldb::queryFirst(DBCuisine::db().database(), QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table))->get("n"));
}

ItemCmtPojo comment(const char *id, const char *text)
{
    ItemCmtPojo c;
    c.id = QString::fromLatin1(id);
    c.comment = QString::fromLatin1(text);
    return c;
}

TEST_F(MasterTest, ReplaceAllLandsWholeOrKeepsTheOldRows)
{
    // These rows are the old state that must survive the failed replacements below.
    DBTimeGroup::replaceAll({group("1", "09:00:00", "18:00:00", "1")});
    DBItemComment::replaceAll({comment("3", "No ice"), comment("4", "Extra hot")});
    // The server sent an id twice: nothing of the new list lands.
    EXPECT_THROW(DBTimeGroup::replaceAll({group("7", "09:00:00", "10:00:00", "1"), group("7", "11:00:00", "12:00:00", "1")}),
                 SQLite::Exception);
    ASSERT_EQ(DBTimeGroup::getTmGroup().size(), 1u);
    EXPECT_EQ(DBTimeGroup::getTmGroup()[0].id, "1");
    // The first comment is valid by itself, yet it must not stay behind when the second one fails
    // on the repeated id.
    EXPECT_THROW(DBItemComment::replaceAll({comment("5", "a"), comment("5", "b")}), SQLite::Exception);
    EXPECT_EQ(DBItemComment::getComments("3,4"), "No ice,Extra hot");
    // The id "x" is not a number and fails with a type error rather than a database error. Group 8
    // comes before it in the list and must not land either, so the table still has its one row.
    TimeGroupPojo bad = group("x", "09:00:00", "10:00:00", "1");
    EXPECT_THROW(DBTimeGroup::replaceAll({group("8", "09:00:00", "10:00:00", "1"), bad}), RecordTypeError);
    EXPECT_EQ(rows("tbltimegroup"), 1);

    // The pairs of the download, one by one.
    DBTimeGroup::deleteAll();
    // The returned row id equals the group's own id, here 12, so the text id is stored as the
    // table's integer key.
    EXPECT_EQ(DBTimeGroup::addTmGroup(group("12", "01:00:00", "02:00:00", "0")), 12);
    EXPECT_EQ(DBTimeGroup::getTmGroup()[0].id, "12");
    EXPECT_THROW(DBTimeGroup::addTmGroup(group("12", "01:00:00", "02:00:00", "0")), SQLite::Exception);

    CuisineGroupPojo g;
    g.id = QStringLiteral("g1");
    g.name = QStringLiteral("Hot");
    g.categoryId = QStringLiteral("1,2");
    // Cuisine groups accept a repeated id, unlike time groups and comments, so this call doesn't
    // throw. The second call then leaves a single row.
    DBCuisineGroup::replaceAll({g, g});
    DBCuisineGroup::replaceAll({g});
    const auto groups = DBCuisineGroup::getCuiGroups(nullptr);
    ASSERT_EQ(groups.size(), 2u);
    // The "all" entry with id "0" is put in front by the query and is not stored, which is why one
    // group is still returned after deleteAll.
    EXPECT_EQ(groups[0].id, "0");
    EXPECT_EQ(groups[0].name, AppLocalizations::instance().translate("txt_all"));
    EXPECT_EQ(groups[1].categoryId, "1,2");
    DBCuisineGroup::deleteAll();
    EXPECT_EQ(DBCuisineGroup::getCuiGroups(nullptr).size(), 1u);

    DBCuisine::replaceAll({category("1", "A"), category("2", "B")});
    DBCuisine::replaceAll({category("3", "C")});
    EXPECT_EQ(DBCuisine::getCuisineCount(), 1);
}

TEST_F(MasterTest, TaxesUnitsCommentsAndPaymentTypes)
{
    TaxData igst;
    igst.id = QStringLiteral("1");
    igst.text = QStringLiteral("igst");
    igst.value = QStringLiteral("18");
    TaxData igstHalf = igst;
    igstHalf.text = QStringLiteral("IGST");
    igstHalf.value = QStringLiteral("18.5");
    TaxData cgst = igst;
    cgst.text = QStringLiteral("CGST");
    // Two rows have the value 18, and CGST comes first, so the look-up below has to pick by tax
    // name as well as by value.
    DBTax::replaceAll({cgst, igstHalf, igst});
    // "18.0" finds the row stored as "18", so values are compared as numbers and not as text. The
    // row with 18.5 must not match.
    const auto found = DBTax::checkTax("18.0");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "igst");
    EXPECT_FALSE(DBTax::checkTax("5"));
    EXPECT_FALSE(DBTax::checkTax("18 OR 1=1"));

    UnitPojo kg;
    kg.purchasedUnitId = QStringLiteral("1");
    kg.purchasedUnitDisplayName = QStringLiteral("kg");
    kg.usedUnitId = QStringLiteral("2");
    kg.usedUnitDisplayName = QStringLiteral("g");
    kg.usedUnit = QStringLiteral("1000");
    DBUnit::replaceAll({kg});
    EXPECT_EQ(DBUnit::getUnitInfo("1", "2").usedUnit, "1000");
    // The pair is directional: purchased unit 1 with used unit 2 is stored, and the swapped pair
    // gives an empty record, not an inverted factor.
    EXPECT_EQ(DBUnit::getUnitInfo("2", "1"), UnitPojo{});
    EXPECT_EQ(DBUnit::getSortName("9", "2"), "g"); // the used unit when given
    EXPECT_EQ(DBUnit::getSortName("1", ""), "kg");
    EXPECT_EQ(DBUnit::getSortName("9", ""), "");

    DBItemComment::replaceAll({comment("3", "No ice"), comment("4", "Extra hot")});
    // Returns the whole comment list with the given ids marked as selected; the argument does not
    // filter it.
    const auto list = DBItemComment::getList({"4"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].isSelected);
    EXPECT_TRUE(list[1].isSelected);
    EXPECT_EQ(DBItemComment::getComments("8,9"), "");
    EXPECT_EQ(DBItemComment::getCount(), 2);

    auto mode = [](const char *id, const char *type, const char *wallet) {
        PaymentMode m;
        m.id = QString::fromLatin1(id);
        m.type = QString::fromLatin1(type);
        m.fcWalletType = QString::fromLatin1(wallet);
        return m;
    };
    DBPaymentType::replaceAll({mode("1", "Card", "no"), mode("2", "Petty cash", "no"), mode("3", "Wallet", "yes")});
    EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 3u);
    KeyConst::saveString("outlet_type", QStringLiteral("5"));
    KeyConst::saveVal("allow_other_payment_mode", false);
    // With outlet type "5" and other payment modes disallowed, just the mode whose wallet flag is
    // "yes" remains. Switching the setting back on brings back the full three.
    ASSERT_EQ(DBPaymentType::getPaymenttype().size(), 1u);
    EXPECT_EQ(DBPaymentType::getPaymenttype()[0].type, "Wallet");
    KeyConst::saveVal("allow_other_payment_mode", true);
    EXPECT_EQ(DBPaymentType::getPaymenttype().size(), 3u);
    // "Petty cash" counts as a cash mode although the type is not exactly "cash", and the stored
    // text is returned, not a flag.
    EXPECT_EQ(DBPaymentType::cashExist(), "Petty cash");
    EXPECT_EQ(DBPaymentType::getName("3"), "Wallet");
    EXPECT_EQ(DBPaymentType::getName("7"), "");
}

// --- discounts ----------------------------------------------------------------------

DiscountPojo offer(const char *id, const char *billAmt, const char *timing = "", const char *disType = "percent",
                   const char *type = "bill_amt_wise")
{
    DiscountPojo d;
    d.id = QString::fromLatin1(id);
    d.name = QStringLiteral("Offer ") + d.id.value();
    d.discountType = QString::fromLatin1(disType);
    // Keeps an unset amount apart from an empty one. The listing treats them differently: "empty"
    // is offered at each amount tested, "null" at none.
    d.billAmt = billAmt ? std::optional<QString>(QString::fromLatin1(billAmt)) : std::nullopt;
    d.timingGroupId = QString::fromLatin1(timing);
    d.type = QString::fromLatin1(type);
    return d;
}

QStringList ids(const std::vector<DiscountPojo> &list)
{
    QStringList out;
    for (const auto &d : list) out << d.id.value_or("");
    return out;
}

TEST_F(MasterTest, DiscountListsFollowAmountsAndTimingGroups)
{
    // At an amount of 100 the bound is inclusive, so "plain" is listed and "cent" with 100.01 is
    // not. "gone" names a group that is not stored and stays hidden, and the loyalty offer is left
    // to its own query.
    DBDiscount::replaceAll({
        offer("plain", "100"),
        offer("cent", "100.01"),
        offer("empty", ""),
        offer("null", nullptr),
        offer("weekday", "0", "5"),
        offer("allday", "0", "6"),
        offer("gone", "0", "99"),
        offer("free", "0", "", "free_items"),
        offer("comp", "0", "", "complementary"),
        offer("points", "0", "", "percent", "loyalty_points_wise"),
    });
    // Group 6 has no days but is marked all-day. The flag lifts the day test and not the hours, so
    // "allday" is listed on Sunday at noon but not on Wednesday at 20:00.
    DBTimeGroup::replaceAll({group("5", "09:00:00", "18:00:00", "1,2,3,4,5"), group("6", "09:00:00", "18:00:00", "", true)});
    struct Case {
        QDateTime at;
        double amount;
        QStringList listed;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 5), QTime(12, 0)), 100, {"plain", "empty", "weekday", "allday", "free", "comp"}},
        {QDateTime(QDate(2026, 1, 5), QTime(12, 0)), 0, {"empty", "weekday", "allday", "free", "comp"}},
        {QDateTime(QDate(2026, 1, 4), QTime(12, 0)), 0, {"empty", "allday", "free", "comp"}}, // Sunday
        {QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 0, {"empty", "free", "comp"}},            // exactly the start
        {QDateTime(QDate(2026, 1, 5), QTime(18, 0)), 0, {"empty", "free", "comp"}},           // exactly the end
        {QDateTime(QDate(2026, 1, 7), QTime(20, 0)), 0, {"empty", "free", "comp"}},           // all day, past the window
    };
    for (const Case &c : cases) {
        // Lives for one pass of the loop, so the clock is uninstalled before the next case
        // installs its own.
        FixedClock clock(c.at);
        EXPECT_EQ(ids(DBDiscount::discountList(nullptr, c.amount)), c.listed) << c.at.toString().toStdString();
        QStringList dineIn = c.listed;
        // The dine-in list follows the same amount and timing rules but leaves out the free-item
        // and complementary offers.
        dineIn.removeAll("free");
        dineIn.removeAll("comp");
        EXPECT_EQ(ids(DBDiscount::discountListDinIn(nullptr, c.amount)), dineIn) << c.at.toString().toStdString();
    }
    // No timing groups stored: every offer passes the timing test.
    DBTimeGroup::deleteAll();
    FixedClock sunday(QDateTime(QDate(2026, 1, 4), QTime(3, 0)));
    // "gone" now appears although its group is still unknown, and "weekday" appears on a Sunday.
    // "plain" and "cent" remain out because the amount of 0 is below theirs.
    EXPECT_EQ(ids(DBDiscount::discountList(nullptr, 0)),
              (QStringList{"empty", "weekday", "allday", "gone", "free", "comp"}));
}

TEST_F(MasterTest, ProgrammeAndLoyaltyOffers)
{
    EXPECT_FALSE(DBDiscount::isBingageExist());
    DiscountPojo low = offer("l0", "0", "", "percent", "loyalty_points_wise");
    low.minimumLoyaltyBalance = QStringLiteral("0");
    DiscountPojo high = offer("l5", "0", "", "percent", "loyalty_points_wise");
    high.minimumLoyaltyBalance = QStringLiteral("500");
    DiscountPojo unset = offer("lx", "0", "", "percent", "loyalty_points_wise"); // stored NULL
    DBDiscount::replaceAll({low, high, unset, offer("b", "0", "9", "percent", "bingage_offer"),
                            offer("q", "0", "", "percent", "qova_offer"), offer("r", "0", "", "percent", "reelo_offer")});
    // The balance bound is inclusive: 0 reaches "l0" and 500 reaches "l5" as well. The offer
    // without a minimum is stored as NULL and is not returned for either balance.
    EXPECT_EQ(ids(DBDiscount::getLoyaltyOffers(0)), (QStringList{"l0"}));
    EXPECT_EQ(ids(DBDiscount::getLoyaltyOffers(500)), (QStringList{"l0", "l5"}));
    EXPECT_TRUE(DBDiscount::isBingageExist());
    EXPECT_EQ(ids(DBDiscount::getBingage()), (QStringList{"b"}));
    EXPECT_EQ(ids(DBDiscount::getQova()), (QStringList{"q"}));
    EXPECT_EQ(ids(DBDiscount::getDiscountByType("reelo_offer")), (QStringList{"r"}));
    EXPECT_TRUE(DBDiscount::getDiscountByType("' OR '1'='1").empty());
    DBDiscount::deleteAll();
    // The returned value is the integer row id, which differs from the offer's own id "n".
    const int64_t id = DBDiscount::addDiscount(offer("n", "1"));
    EXPECT_EQ(rows("tbldiscount"), 1);
    EXPECT_EQ(std::get<int64_t>(sqldb::queryFirst(DBCuisine::db().database(), "SELECT id FROM tbldiscount")->get("id")), id);
}

TEST_F(MasterTest, BuiltInOfferCheckFollowsTheGroupWindow)
{
    DBTimeGroup::replaceAll({group("5", "09:00:00", "18:00:00", "1")});
    const auto groups = DBTimeGroup::getTmGroup();
    OfferGroupCheck &check = OfferGroupCheck::current();
    FixedClock monday(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    EXPECT_TRUE(check.checkOfferGroup(nullptr, R"({"timing_group_id":"5"})", groups));
    EXPECT_TRUE(check.checkOfferGroup(nullptr, R"({"timing_group_id":"77"})", groups)); // unknown group: open
    EXPECT_TRUE(check.checkOfferGroup(nullptr, R"({"discount_per":"5"})", groups));
    // Changes the clock already installed by the guard, so the check sees Tuesday without a second
    // guard.
    monday.clock.set(QDateTime(QDate(2026, 1, 6), QTime(12, 0))); // Tuesday
    // The group id is a JSON number here and must still find group "5". An unknown group would
    // count as open, so the false answer shows that the group was found and its day, Monday, was
    // applied.
    EXPECT_FALSE(check.checkOfferGroup(nullptr, R"({"timing_group_id":5})", groups));
    EXPECT_THROW(check.checkOfferGroup(nullptr, R"([1])", groups), RecordTypeError);
    // A start time without seconds is rejected with an exception instead of being read as open or
    // closed.
    EXPECT_THROW(DBTimeGroup::isOpenNow(group("1", "09:00", "18:00:00", "1"), monday.clock.now(), DBTimeGroup::dayNames(nullptr)),
                 std::runtime_error);
}

} // namespace
