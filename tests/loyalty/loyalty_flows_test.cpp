// The loyalty state machines without widgets, against the fake outlet
// server: the outlet's points maths, the reward question's choice, the item
// check, the advance-loyalty, Reelo, Bingage and Qova flows and their
// results.

#include "loyalty_fixture.h"

#include "rules/advance_loyalty.h"
#include "rules/bingage_loyalty.h"
#include "rules/loyalty_rules.h"
#include "rules/reelo_loyalty.h"

#include <QLabel>

using namespace loyaltyRules;
using Json = nlohmann::ordered_json;

namespace {

// The formatter handed to the result builders: "45.5" becomes "45.50". Text that isn't a number
// comes back unchanged.
QString fmt2(const QString &v)
{
    const std::optional<double> d = number(v);
    return d ? QString::number(*d, 'f', 2) : v;
}

// The points stay text, as in the customer record, so the rules under test have to parse them
// themselves.
CustomerPojo withPoints(const char *points)
{
    CustomerPojo c;
    c.id = QStringLiteral("7");
    c.name = QStringLiteral("Ravi Kumar");
    c.phoneNo = QStringLiteral("9000000010");
    c.points = QString::fromLatin1(points);
    return c;
}

} // namespace

// --- the outlet's points programme ----------------------------------------------------

TEST(PointsRedemption, TableOfPointsRateAndAmount)
{
    // Rate is points per rupee. In the third row 500 points at 2 are worth 250, more than the bill
    // of 80, so only 80 * 2 = 160 points are taken and nothing is left to pay. In the second row
    // 100 points are worth 50, which leaves 30 of 80.
    struct Case {
        const char *points, *rate, *amount;
        const char *redeem, *after;      // the dialog's texts
        const char *payamt, *redeemAmt;  // the redeem result, formatted
        // The balance after redeeming is the points, less those redeemed, plus the whole bill
        // amount, then rounded: 500 - 160 + 80 = 420, and 30 - 30 + 45.5 = 45.5 gives 46. Paying
        // without redeeming takes nothing off: 30 + 45.5 = 75.5 gives 76.
        int64_t balRedeem, balPay;       // "balLoyalty" of redeem and of pay
    } cases[] = {
        {"30", "1", "45.5", "30", "15.5", "15.50", "30.00", 46, 76},
        {"100", "2", "80.0", "100", "30.0", "30.00", "50.00", 80, 180},
        {"500", "2", "80.0", "160.0", "0", "0.00", "80.00", 420, 580},
        {"0", "2", "99.5", "0", "0", "0.00", "0.00", 100, 100},
        {"40", "0", "80.0", "0", "0", "0.00", "0.00", 120, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.points) + " points, rate " + c.rate + ", amount " + c.amount);
        const PointsRedemption r = pointsRedemption(QString::fromLatin1(c.points), QString::fromLatin1(c.rate),
                                                    QString::fromLatin1(c.amount));
        // The texts are compared as written, not as numbers. When all points are used the
        // customer's own text comes back ("30"), while a computed value carries a decimal
        // ("160.0").
        EXPECT_EQ(r.redeemPoints, QString::fromLatin1(c.redeem));
        EXPECT_EQ(r.amountAfter, QString::fromLatin1(c.after));
        const CustomerPojo cust = withPoints(c.points);
        const Json red = redeemResult(cust, QString::fromLatin1(c.rate), QString::fromLatin1(c.amount), r, fmt2);
        EXPECT_EQ(red["payamt"], c.payamt);
        EXPECT_EQ(red["json"]["redeem_points"], c.redeem);
        EXPECT_EQ(red["json"]["redeem_amount"], c.redeemAmt);
        // The rate is passed on exactly as it came in; only the amounts go through the formatter.
        EXPECT_EQ(red["json"]["points_per_one_currency"], c.rate);
        EXPECT_EQ(red["balLoyalty"], c.balRedeem);
        EXPECT_EQ(red["cust"]["phone_no"], "9000000010");
        // Paying takes no redemption as input. Its result keeps the same "json" fields with zeros,
        // so both results can be read the same way.
        const Json pay = payResult(cust, QString::fromLatin1(c.rate), QString::fromLatin1(c.amount), fmt2);
        EXPECT_EQ(pay["json"]["redeem_points"], "0");
        EXPECT_EQ(pay["json"]["redeem_amount"], "0.00");
        EXPECT_EQ(pay["payamt"], fmt2(QString::fromLatin1(c.amount)).toStdString());
        EXPECT_EQ(pay["balLoyalty"], c.balPay);
    }
}

// The negative half is the telling case: rounding by adding 0.5 and taking the floor would turn
// -0.5 into 0, not -1.
TEST(PointsRedemption, HalvesRoundAwayFromZero)
{
    EXPECT_EQ(roundedBalance(99.5), 100);
    EXPECT_EQ(roundedBalance(-0.5), -1);
    EXPECT_EQ(roundedBalance(10.49), 10);
}

// --- the reward question ------------------------------------------------------------------

namespace {
DishPojo dish(const char *id, const char *name)
{
    DishPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QString::fromLatin1(name);
    return d;
}
} // namespace

// Three presses on a row that allows 2 leave it at 2. The limit is the text quantity of the
// RewardQty, and its second value, the chosen quantity, starts at 0.
TEST(RewardChoiceTest, PlusStopsAtTheRewardQuantity)
{
    RewardChoice c({dish("1", "Tea")}, {RewardQty{QStringLiteral("2"), 0, std::nullopt}});
    c.plus(0);
    c.plus(0);
    c.plus(0);
    EXPECT_EQ(c.maps()[0].selQty, 2);
    const RewardChoice::Answer a = c.answer();
    // items and data run in parallel: data[0] holds the quantity chosen for items[0]. The size is
    // asserted first because the next line indexes into it.
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.data[0].selQty, 2);
}

// Each case plays a list of steps on two rows, row 0 with id "1" and a limit of 3, row 1 with id
// "2" and a limit of 1. The answer lists rows in the order they were chosen, not in row order:
// tapping row 1 and then row 0 gives "2", "1". A row lowered to 0 drops out of the answer, and
// with no row left canAdd is false.
TEST(RewardChoiceTest, OrderOfChoosingAndRowsBackToZero)
{
    struct Step {
        char op; // t(ap), p(lus), m(inus)
        int row;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<QString> answered; // item ids in the answer
        bool canAdd;
    } cases[] = {
        {"second then first", {{'t', 1}, {'t', 0}}, {"2", "1"}, true},
        {"lowered back to 0", {{'t', 1}, {'t', 0}, {'m', 1}}, {"1"}, true},
        {"nothing chosen", {{'t', 0}, {'m', 0}}, {}, false},
        {"tap on a chosen row does nothing", {{'p', 0}, {'p', 0}, {'t', 0}}, {"1"}, true},
        {"minus at 0 does nothing", {{'m', 0}}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RewardChoice ch({dish("1", "Tea"), dish("2", "Cake")},
                        {RewardQty{QStringLiteral("3"), 0, std::nullopt}, RewardQty{QStringLiteral("1"), 0, std::nullopt}});
        for (const Step &s : c.steps) {
            if (s.op == 't') ch.tapRow(s.row);
            if (s.op == 'p') ch.plus(s.row);
            if (s.op == 'm') ch.minus(s.row);
        }
        std::vector<QString> ids;
        for (const DishPojo &d : ch.answer().items) ids.push_back(d.dishid.value_or(QString()));
        EXPECT_EQ(ids, c.answered);
        EXPECT_EQ(ch.canAdd(), c.canAdd);
    }
    RewardChoice kept({dish("1", "Tea")}, {RewardQty{QStringLiteral("2"), 0, std::nullopt}});
    kept.tapRow(0);
    EXPECT_EQ(kept.maps()[0].selQty, 1); // the maps keep the choice whatever the dialog answers
}

// The row text puts a tab and the modifier's name after the dish, then the allowed quantity on a
// new line. Without a modifier the tab goes too. The quantity shown is the limit, not the chosen
// amount, which is still 0 here.
TEST(RewardChoiceTest, RowTextNamesTheModifier)
{
    Pre large;
    large.preid = QStringLiteral("31");
    large.prenm = QStringLiteral("Large");
    RewardChoice c({dish("1", "Tea"), dish("2", "Cake")},
                   {RewardQty{QStringLiteral("2"), 0, large}, RewardQty{QStringLiteral("1"), 0, std::nullopt}});
    EXPECT_EQ(c.rowText(0), "Tea\tLarge\nQty:2");
    EXPECT_EQ(c.rowText(1), "Cake\nQty:1");
}

// --- the item check -------------------------------------------------------------------------

TEST(ItemCheckTest, PresentEntriesAndTheItemsToOffer)
{
    // Stands in for the dish store. Every dish it finds offers modifier 31, and id "9" is missing
    // so that a reward for an unknown dish can be tried.
    auto finder = [](const QString &id) -> std::optional<DishPojo> {
        if (id == QLatin1String("9")) return std::nullopt; // not stored
        DishPojo d = dish(id.toLatin1().constData(), "Stored");
        Pre p;
        p.preid = QStringLiteral("31");
        p.prenm = QStringLiteral("Large");
        d.pre.push_back(p);
        return d;
    };
    // Builds a cart line from just the fields the check needs. The last argument is the line's
    // modifier ids as a comma-separated text, such as "30,31".
    auto l = [](const char *id, const char *qty, const char *pref = "") {
        DishOrderPojo d;
        d.dishid = QString::fromLatin1(id);
        d.qty = QString::fromLatin1(qty);
        d.prefid = QString::fromLatin1(pref);
        return d;
    };
    using Q = CartQty;
    // One covered entry is enough for present, and then nothing is offered, even if other entries
    // are missing from the cart. Only when no entry is covered are the entries' dishes offered,
    // without those the finder doesn't know. An entry's three texts are the dish id, the quantity
    // needed and the modifier id, where an empty text or "0" asks for no modifier.
    struct Case {
        const char *name;
        std::vector<RewardEntry> entries;
        std::vector<DishOrderPojo> cart;
        Q qty;
        bool present;
        std::vector<QString> offered;
    } cases[] = {
        {"in the cart in enough quantity", {{"1", "2", ""}}, {l("1", "2")}, Q::whole, true, {}},
        {"too few", {{"1", "2", ""}}, {l("1", "1")}, Q::whole, false, {"1"}},
        {"one of two present", {{"1", "2", ""}, {"2", "1", ""}}, {l("2", "1")}, Q::whole, true, {}},
        {"modifier needed and missing", {{"1", "1", "31"}}, {l("1", "1", "30")}, Q::whole, false, {"1"}},
        {"modifier needed and there", {{"1", "1", "31"}}, {l("1", "1", "30,31")}, Q::whole, true, {}},
        {"pref 0 means none", {{"1", "1", "0"}}, {l("1", "1")}, Q::whole, true, {}},
        {"an item not stored is not offered", {{"9", "1", ""}, {"2", "1", ""}}, {}, Q::whole, false, {"2"}},
        // A weighed line: whole units of 0.75 are 0, the number covers 0.5.
        {"weighed line, whole units", {{"1", "0.5", ""}}, {l("1", "0.75")}, Q::whole, false, {"1"}},
        {"weighed line, as a number", {{"1", "0.5", ""}}, {l("1", "0.75")}, Q::number, true, {}},
        {"weighed line below the need", {{"1", "0.5", ""}}, {l("1", "0.25")}, Q::number, false, {"1"}},
        {"as a number, just enough", {{"1", "1.5", ""}}, {l("1", "1.5")}, Q::number, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The quantity mode decides how a line is measured. Take a need of 0.5 against a line of
        // 0.75: in whole units the line counts as 0 and fails, as a number it covers the need.
        const ItemCheck r = checkItems(c.entries, c.cart, c.qty, finder);
        EXPECT_EQ(r.present, c.present);
        std::vector<QString> ids;
        for (const DishPojo &d : r.items) ids.push_back(d.dishid.value_or(QString()));
        EXPECT_EQ(ids, c.offered);
    }
    // With an empty cart the dish has to be offered. The entry holds only the modifier's id, so
    // the name "Large" proves that the modifier was looked up in the found dish. The chosen
    // quantity starts at 0 while the allowed one is taken from the entry.
    const ItemCheck withPre = checkItems({{"1", "2", "31"}}, {}, CartQty::whole, finder);
    ASSERT_EQ(withPre.maps.size(), 1u);
    EXPECT_EQ(withPre.maps[0].qty, "2");
    EXPECT_EQ(withPre.maps[0].selQty, 0);
    ASSERT_TRUE(withPre.maps[0].pre);
    EXPECT_EQ(withPre.maps[0].pre->prenm, "Large");
}

// A returned text replaces what was typed, and no value means the entry can stay as it is. Typing
// 75 with a maximum of 50 gives "50.0"; exactly 50 is left alone. Empty text and a lone "." aren't
// corrected either, so a half-typed number isn't overwritten.
TEST(RedeemEntry, ClampsToTheMaximumAsTyped)
{
    EXPECT_EQ(clampRedeem(QStringLiteral("75"), 50), std::optional<QString>(QStringLiteral("50.0")));
    EXPECT_EQ(clampRedeem(QStringLiteral("50"), 50), std::nullopt);
    EXPECT_EQ(clampRedeem(QString(), 50), std::nullopt);
    EXPECT_EQ(clampRedeem(QStringLiteral("."), 50), std::nullopt);
}

// --- the outlet's own programme ------------------------------------------------------------

namespace {
const char *kMember = R"({"id":"7","name":"Ravi Kumar","phone_no":"9000000010","email":"ravi@example.in"})";

// Builds the outlet's lookup reply. The flags are the texts "true" and "false", not booleans, and
// loyalty_discount, 50, is the most that can be redeemed. With member false the customer record is
// left out, although points may still be offered.
Json lookup(const char *rewardFlag, const char *pointsFlag, Json rewards = Json::array(), bool member = true)
{
    Json r{{"success", 1},
           {"reward_discount", rewardFlag},
           {"rewards", std::move(rewards)},
           {"loyalty_points_discount", pointsFlag},
           {"loyalty_points", "120"},
           {"loyalty_discount", 50}};
    if (member) r["customer_data"] = Json::parse(kMember);
    return r;
}
// One reward tied to dish "1". The argument "on" decides whether it counts for an item or for the
// whole bill.
Json reward(const char *name, const char *on)
{
    return Json{{"id", "r1"}, {"reward_name", name}, {"reward_on", on}, {"reward_code", "RW1"},
                {"item_id", "1"}, {"item_qty_data", Json::array({Json{{"id", "1"}, {"quantity", 1}, {"pref_id", 0}}})}};
}
} // namespace

class AdvanceFlow : public LoyaltyTest {};

TEST_F(AdvanceFlow, LookupSetsFlagsTabAndWhatTheViewShows)
{
    // The expected view for each kind of reply. Tabs appear only when both rewards and points are
    // on offer, and then the coupon tab opens first. A reward flag of "true" with an empty list is
    // turned into "false", so that case falls through to the details form. After a failed lookup
    // the flag is empty, which differs from "false", and only skipping is possible.
    struct Case {
        const char *name;
        Json reply;
        const char *tab;
        bool tabs, details, offers, points, skip;
        const char *rewardFlag;
    } cases[] = {
        {"points only", lookup("false", "true"), "loyalty", false, false, false, true, true, "false"},
        {"points and rewards open on the offers", lookup("true", "true", Json::array({reward("Free tea", "bill")})),
         "coupon", true, false, true, false, true, "true"},
        {"empty rewards count as none", lookup("true", "false"), "", false, true, false, false, true, "false"},
        {"nothing to redeem shows the details", lookup("false", "false"), "", false, true, false, false, true, "false"},
        {"a failed lookup shows nothing", Json{{"success", 0}}, "", false, false, false, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get_customer_advance_loyalty_details", Reply::json(c.reply));
        AdvanceLoyaltyFlow f(QStringLiteral("250.0"));
        f.searchText = QStringLiteral("9000000010");
        testenv::run(f.searchCust(nullptr));
        EXPECT_EQ(f.activeTab(), QString::fromLatin1(c.tab));
        EXPECT_EQ(f.showTabs(), c.tabs);
        EXPECT_EQ(f.showDetailsForm(), c.details);
        EXPECT_EQ(f.showOffers(), c.offers);
        EXPECT_EQ(f.showPoints(), c.points);
        EXPECT_EQ(f.showSkip(), c.skip);
        EXPECT_EQ(f.rewardFlag(), QString::fromLatin1(c.rewardFlag));
    }
    // The server log holds the requests of all the cases, so the last one is checked. Comparing
    // the key vectors checks the order of the form fields as well as their names.
    const auto reqs = server.requestsTo("get_customer_advance_loyalty_details");
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs.back().formKeys(), (std::vector<QString>{"contact_number", "restaurant_id", "bill_amount"}));
    EXPECT_EQ(reqs.back().field("bill_amount"), "250.0");
}

// Walks the whole path: look up the member, ask for a code, then verify it with the typed points.
// The discount is points divided by the rate, so 30 points at "2" give 15 and 40 at 4 give 10. The
// rate may come as text or as a number, and without a usable one a point is worth one rupee.
TEST_F(AdvanceFlow, PointsRedeemedAfterTheCodeAreMoneyAtTheReplysRate)
{
    struct Case {
        const char *typed;
        Json rate; // "points_per_one_currency" of the lookup, null for none
        double discount;
    } cases[] = {
        {"", nullptr, 50},     // empty: the maximum
        {"30", nullptr, 30},   // rate 1
        {"30", "2", 15},       // two points a rupee
        {"40", 4, 10},
        {"30", "0", 30},       // no usable rate: points as they are
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        Json reply = lookup("false", "true");
        // A null rate leaves the key out of the reply altogether, which is how a server without a
        // rate is modelled.
        if (!c.rate.is_null()) reply["points_per_one_currency"] = c.rate;
        server.setReply("get_customer_advance_loyalty_details", Reply::json(reply));
        server.setReply("send_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
        server.setReply("verify_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
        AdvanceLoyaltyFlow f(QStringLiteral("250.0"));
        f.searchText = QStringLiteral("9000000010");
        testenv::run(f.searchCust(nullptr));
        ASSERT_TRUE(testenv::run(f.sendPhoneOTP(nullptr)));
        EXPECT_TRUE(f.codeStage());
        // Once the code has been sent the points are locked and the member view is gone, so the
        // amount can't be edited between asking for the code and checking it.
        EXPECT_FALSE(f.pointsEditable());
        EXPECT_FALSE(f.memberReply());
        const AdvanceLoyaltyFlow::Verified v =
            testenv::run(f.verifyPhoneOTP(nullptr, QStringLiteral("4321"), QString::fromLatin1(c.typed)));
        ASSERT_TRUE(v.result);
        // The builder returns an optional, so the assertion above has to stay fatal: these lines
        // dereference it.
        EXPECT_EQ((*v.result)["applyDis"], true);
        EXPECT_DOUBLE_EQ((*v.result)["discount_value"].get<double>(), c.discount);
        EXPECT_EQ((*v.result)["customer"]["id"], "7");
    }
    const auto sent = server.requestsTo("send_otp_for_loyalty_redemption");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().formKeys(), (std::vector<QString>{"contact_number", "restaurant_id", "customer_id"}));
    EXPECT_EQ(sent.back().field("customer_id"), "7");
    const auto checked = server.requestsTo("verify_otp_for_loyalty_redemption");
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.back().field("otp"), "4321");
}

// The reward stays selected although the tab is switched to points before the code is asked for,
// and the result then carries the reward's code and no discount_value. The queued verification
// replies are used in order: the first refuses the code, the second accepts it on the same flow,
// with no new lookup or code request between them.
TEST_F(AdvanceFlow, ARewardWinsOverPointsAndAFailedCheckNamesTheServersMessage)
{
    Json rewards = Json::array({reward("Free tea", "item"), reward("10% off", "bill")});
    server.setReply("get_customer_advance_loyalty_details", Reply::json(lookup("true", "true", rewards)));
    server.setReply("send_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
    server.queueReply("verify_otp_for_loyalty_redemption",
                      Reply::json(Json{{"success", 0}, {"response", Json{{"message", "Wrong OTP"}}}}));
    server.queueReply("verify_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
    // The reward names dish "1" only by id. Storing that dish is what lets applyOn show "Masala
    // Tea".
    storeItems(Json::array({item(1, "Masala Tea", "20")}));
    AdvanceLoyaltyFlow f(QStringLiteral("250.0"));
    f.searchText = QStringLiteral("9000000010");
    testenv::run(f.searchCust(nullptr));
    EXPECT_TRUE(f.tapReward(0));
    // The return value tells whether the reward is selected after the tap, so the third tap has to
    // select it again for the rest of the test.
    EXPECT_FALSE(f.tapReward(0)); // the selected chip again: deselected
    EXPECT_FALSE(f.selected());
    EXPECT_TRUE(f.tapReward(0));
    f.setTab(QStringLiteral("loyalty"));
    ASSERT_TRUE(testenv::run(f.sendPhoneOTP(nullptr)));
    EXPECT_EQ(f.applyOn(), "Masala Tea");
    EXPECT_TRUE(f.showRewardBox());
    const auto failed = testenv::run(f.verifyPhoneOTP(nullptr, QStringLiteral("1"), QString()));
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.message, std::optional<QString>(QStringLiteral("Wrong OTP")));
    const auto ok = testenv::run(f.verifyPhoneOTP(nullptr, QStringLiteral("2"), QString()));
    ASSERT_TRUE(ok.result);
    EXPECT_EQ((*ok.result)["reward_code"], "RW1");
    EXPECT_EQ((*ok.result)["itemOffer"], true);
    EXPECT_EQ((*ok.result)["applyDis"], true);
    // The reward is tied to an item, so itemOffer is set. The bill coupon in the Reelo test below
    // leaves that key out.
    EXPECT_FALSE(ok.result->contains("discount_value"));
}

// A refused code request must leave the flow where it was: points editable, member still shown, no
// code stage. The member can then still choose to redeem later, which gives the action "nooffer"
// along with the customer's record.
TEST_F(AdvanceFlow, ACodeRequestRefusedChangesNothing)
{
    server.setReply("get_customer_advance_loyalty_details", Reply::json(lookup("false", "true")));
    server.setReply("send_otp_for_loyalty_redemption", Reply::json(Json{{"success", 0}, {"message", "no"}}));
    AdvanceLoyaltyFlow f(QStringLiteral("250.0"));
    f.searchText = QStringLiteral("9000000010");
    testenv::run(f.searchCust(nullptr));
    EXPECT_FALSE(testenv::run(f.sendPhoneOTP(nullptr)));
    EXPECT_FALSE(f.codeStage());
    EXPECT_TRUE(f.pointsEditable());
    EXPECT_TRUE(f.memberReply());
    EXPECT_EQ(AdvanceLoyaltyFlow::continueResult(CustomerPojo{}, true)["applyLoyalty"], true);
    EXPECT_EQ(f.redeemLaterResult()["action"], "nooffer");
    EXPECT_EQ(f.redeemLaterResult()["customer"]["name"], "Ravi Kumar");

    // Points offered for a phone without the member's record: no code can be
    // asked for, nothing is sent.
    server.clearRequests();
    server.setReply("get_customer_advance_loyalty_details", Reply::json(lookup("false", "true", Json::array(), false)));
    AdvanceLoyaltyFlow g(QStringLiteral("250.0"));
    g.searchText = QStringLiteral("9000000099");
    // The lookup returns false because the reply has no customer record, yet the points view is
    // still shown. The send therefore has to stop by itself, before any request goes out.
    EXPECT_FALSE(testenv::run(g.searchCust(nullptr)));
    EXPECT_TRUE(g.showPoints());
    EXPECT_FALSE(testenv::run(g.sendPhoneOTP(nullptr)));
    EXPECT_TRUE(server.requestsTo("send_otp_for_loyalty_redemption").empty());
}

// --- Reelo --------------------------------------------------------------------------------

namespace {
// Builds one coupon of the lookup reply. With the default null the minimum key is left out; a case
// can also pass it as text, as a number or as an empty text.
Json coupon(const char *code, const char *on, Json minimum = nullptr)
{
    Json c{{"coupon_code", code},
           {"coupon_name", std::string("Coupon ") + code},
           {"discount_on", on},
           {"discount_type", "fixed"},
           {"discount_value", 25},
           {"products", Json::array({Json{{"_id", "1"}, {"quantity", 1}}})},
           {"extra_fields", Json::array({Json{{"name", "Points Value"}, {"value", "40"}}})}};
    if (!minimum.is_null()) c["min_bill_amount_for_redemption"] = minimum;
    return c;
}
// Builds the member reply with 300 points, of which 120 can be redeemed. The bill minimum here
// applies to the points and is separate from each coupon's own minimum.
Json reeloMember(const char *couponFlag, const char *pointsFlag, Json coupons = Json::array(), Json minimum = nullptr)
{
    Json r{{"success", 1},
           {"coupon_discount", couponFlag},
           {"loyalty_points_discount", pointsFlag},
           {"customer_data", Json{{"name", "Priya Sharma"}}},
           {"loyalty_points", 300},
           {"total_redeemable_points", 120},
           {"coupons", std::move(coupons)}};
    if (!minimum.is_null()) r["min_bill_for_redemption"] = minimum;
    return r;
}
} // namespace

class ReeloFlowTest : public LoyaltyTest {};

TEST_F(ReeloFlowTest, MinimumsOfPointsAndCoupons)
{
    // The two minimums treat an equal bill differently. Points need a bill above theirs: 250.0
    // against 250 shows the notice, 250.5 offers the points. A coupon needs only a bill that
    // reaches its minimum: at 250.0 the one with 250 is offered and the one with 251 is dropped.
    // An empty minimum counts as none, and tabs need both coupons and points that can be used.
    struct Case {
        const char *name;
        const char *bill;
        Json reply;
        bool points, notice, tabs;
        std::vector<int> couponRefs;
        const char *tab;
    } cases[] = {
        {"bill equal to the points minimum", "250.0", reeloMember("false", "true", Json::array(), "250"), false, true,
         false, {}, "loyalty"},
        {"bill above the points minimum", "250.5", reeloMember("false", "true", Json::array(), "250"), true, false,
         false, {}, "loyalty"},
        {"bill equal to a coupon minimum offers it", "250.0",
         reeloMember("true", "false", Json::array({coupon("A", "bill", "250"), coupon("B", "bill", 251)})), false,
         false, false, {0}, "coupon"},
        {"both with points known: tabs, offers first", "250.0",
         reeloMember("true", "true", Json::array({coupon("A", "bill", ""), coupon("B", "bill")})), true, false, true,
         {0, 1}, "coupon"},
        {"both, bill not above the points minimum: no tabs", "100.0",
         reeloMember("true", "true", Json::array({coupon("A", "bill")}), 100), false, true, false, {0}, "coupon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("reelo_get_customer_loyalty_details", Reply::json(c.reply));
        ReeloFlow f(QString::fromLatin1(c.bill));
        f.searchText = QStringLiteral("9000000011");
        testenv::run(f.searchCust(nullptr));
        EXPECT_EQ(f.points().has_value(), c.points);
        EXPECT_EQ(f.minimumBill().has_value(), c.notice);
        EXPECT_EQ(f.showTabs(), c.tabs);
        std::vector<int> refs;
        // refId is the coupon's position in the server's list, starting at 0. It lets an offered
        // coupon be traced back after others have been filtered out.
        for (const Json &k : f.coupons()) refs.push_back(k["refId"].get<int>());
        EXPECT_EQ(refs, c.couponRefs);
        EXPECT_EQ(f.activeTab(), QString::fromLatin1(c.tab));
        EXPECT_EQ(f.memberName(), "Priya Sharma");
        EXPECT_EQ(f.lookedUpPhone(), "9000000011");
    }
}

// An empty entry means the maximum, so "120.0" goes out both when the code is requested and when
// it is checked. The two numbers must agree, or the code would be checked for another amount than
// it was issued for. The lookup gives no rate here, so 120 points are worth 120.
TEST_F(ReeloFlowTest, PointsMaxSentAsTheCodeRequestAndChecked)
{
    server.setReply("reelo_get_customer_loyalty_details", Reply::json(reeloMember("false", "true")));
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_points_check_otp", Reply::json(Json{{"status_code", 200}}));
    ReeloFlow f(QStringLiteral("500.0"));
    f.searchText = QStringLiteral("9000000011");
    testenv::run(f.searchCust(nullptr));
    // The spaces at both ends and the line break are part of the expected text. The word before
    // the first colon is the label passed in, and the numbers are written with a decimal.
    EXPECT_EQ(f.pointsText(QStringLiteral("points")), " points:300.0\nMax points for redeem:120.0 ");
    ASSERT_TRUE(testenv::run(f.verifyCoupon(nullptr, QString())));
    const auto sent = server.requestsTo("reelo_authenticate_redemption_send_otp");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].formKeys(), (std::vector<QString>{"contact_number", "restaurant_id", "points"}));
    EXPECT_EQ(sent[0].field("points"), "120.0");
    const ReeloFlow::Verified v = testenv::run(f.verifyOTP(nullptr, QStringLiteral("5555"), QString()));
    const auto checked = server.requestsTo("reelo_redeem_points_check_otp");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].formKeys(), (std::vector<QString>{"contact_number", "restaurant_id", "points", "otp"}));
    EXPECT_EQ(checked[0].field("points"), "120.0");
    EXPECT_EQ(checked[0].field("otp"), "5555");
    ASSERT_TRUE(v.result);
    EXPECT_EQ((*v.result)["phone"], "9000000011");
    EXPECT_EQ((*v.result)["name"], "Priya Sharma");
    EXPECT_DOUBLE_EQ((*v.result)["discount_value"].get<double>(), 120);
}

TEST_F(ReeloFlowTest, TheCodeIsCheckedForWhatWasRedeemed)
{
    // A coupon chosen, then the points tab: the code was sent for points, so
    // the points are checked and redeemed, not the coupon.
    Json both = reeloMember("true", "true", Json::array({coupon("A", "bill")}));
    // Two points a rupee, so the points branch and the coupon branch give results that can't be
    // mistaken for each other.
    both["points_per_one_currency"] = "2";
    server.setReply("reelo_get_customer_loyalty_details", Reply::json(both));
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_points_check_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_coupon_check_otp", Reply::json(Json{{"status_code", 200}}));
    ReeloFlow f(QStringLiteral("500.0"));
    f.searchText = QStringLiteral("9000000011");
    testenv::run(f.searchCust(nullptr));
    EXPECT_TRUE(f.tapCoupon(0));
    f.setTab(QStringLiteral("loyalty"));
    // verifyCoupon asks for the code in both cases, and the active tab decides what for. On the
    // points tab it also drops the coupon that was still selected, unlike the outlet's own
    // programme, where the chosen reward wins.
    ASSERT_TRUE(testenv::run(f.verifyCoupon(nullptr, QStringLiteral("60"))));
    EXPECT_FALSE(f.redeemingCoupon());
    EXPECT_FALSE(f.selected());
    EXPECT_EQ(server.requestsTo("reelo_authenticate_redemption_send_otp")[0].field("points"), "60.0");
    const ReeloFlow::Verified v = testenv::run(f.verifyOTP(nullptr, QStringLiteral("1"), QStringLiteral("60")));
    EXPECT_TRUE(server.requestsTo("reelo_redeem_coupon_check_otp").empty());
    ASSERT_EQ(server.requestsTo("reelo_redeem_points_check_otp").size(), 1u);
    ASSERT_TRUE(v.result);
    EXPECT_FALSE(v.result->contains("coupon_code"));
    EXPECT_DOUBLE_EQ((*v.result)["discount_value"].get<double>(), 30); // 60 points at 2 a rupee

    // The coupon redeemed from the offers view: checked against its code.
    ReeloFlow g(QStringLiteral("500.0"));
    g.searchText = QStringLiteral("9000000011");
    testenv::run(g.searchCust(nullptr));
    EXPECT_TRUE(g.tapCoupon(0));
    ASSERT_TRUE(testenv::run(g.verifyCoupon(nullptr, QString())));
    EXPECT_TRUE(g.redeemingCoupon());
    // Both flows talk to the same server, so the log already holds the points request of the first
    // one. The last entry is the coupon's.
    const auto sent = server.requestsTo("reelo_authenticate_redemption_send_otp");
    EXPECT_EQ(sent.back().formKeys(), (std::vector<QString>{"contact_number", "restaurant_id", "coupon_code"}));
    const ReeloFlow::Verified w = testenv::run(g.verifyOTP(nullptr, QStringLiteral("2"), QString()));
    const auto checked = server.requestsTo("reelo_redeem_coupon_check_otp");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].field("coupon_code"), "A");
    ASSERT_TRUE(w.result);
    EXPECT_EQ((*w.result)["coupon_code"], "A");
    EXPECT_FALSE(w.result->contains("itemOffer")); // a bill coupon
    EXPECT_EQ((*w.result)["applyDis"], true);
}

// Covers two ways back. A refused code keeps the flow in the code stage, so the member can retry.
// A new lookup, even a failed one, clears everything the earlier member left: code stage, selected
// coupon, offers, points and name.
TEST_F(ReeloFlowTest, RefusalsAndASecondLookupStartAfresh)
{
    server.queueReply("reelo_get_customer_loyalty_details", Reply::json(reeloMember("true", "true", Json::array({coupon("A", "item")}))));
    server.queueReply("reelo_get_customer_loyalty_details", Reply::json(Json{{"success", 0}}));
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_coupon_check_otp", Reply::json(Json{{"status_code", 400}, {"message", "Invalid OTP"}}));
    ReeloFlow f(QStringLiteral("500.0"));
    f.searchText = QStringLiteral("9000000011");
    testenv::run(f.searchCust(nullptr));
    EXPECT_TRUE(f.tapCoupon(0));
    ASSERT_TRUE(testenv::run(f.verifyCoupon(nullptr, QString())));
    const ReeloFlow::Verified v = testenv::run(f.verifyOTP(nullptr, QStringLiteral("1"), QString()));
    EXPECT_FALSE(v.result);
    EXPECT_EQ(v.message, std::optional<QString>(QStringLiteral("Invalid OTP")));
    EXPECT_TRUE(f.codeStage()); // the code can be entered again
    f.searchText = QStringLiteral("9000000099");
    testenv::run(f.searchCust(nullptr));
    EXPECT_FALSE(f.codeStage());
    EXPECT_FALSE(f.selected());
    EXPECT_TRUE(f.coupons().empty());
    EXPECT_FALSE(f.points());
    EXPECT_EQ(f.memberName(), "");
    // With no member found, the result carries the name passed in and the phone searched last, so
    // the customer can still be added.
    EXPECT_EQ(f.addWithReeloResult(QStringLiteral("Walk In"))["name"], "Walk In");
    EXPECT_EQ(f.addWithReeloResult(QStringLiteral("Walk In"))["phone"], "9000000099");
}

// A coupon's "Points Value" extra field goes on a second line of the label. Without extra fields
// the label is the name alone, with no empty line after it.
TEST(ReeloCoupon, LabelWithItsPointsValue)
{
    EXPECT_EQ(ReeloFlow::couponLabel(coupon("A", "bill")), "Coupon A\nPoints Value:40");
    EXPECT_EQ(ReeloFlow::couponLabel(Json{{"coupon_name", "Plain"}}), "Plain");
}

// --- Bingage ------------------------------------------------------------------------------

class BingageFlowTest : public LoyaltyTest {};

TEST_F(BingageFlowTest, RedeemLimitIsTheSmallerOfPayableAndBalance)
{
    // The limit is the smaller of the two amounts: 250.0 payable and a balance of 100 allow 100.0,
    // while 80.0 payable allows 80.0. An entry equal to the limit passes. The mark is "credit"
    // when the bill is larger than the balance and "debit" when the balance covers it, equality
    // included: 100.0 against 100 is "debit", against 99.99 "credit".
    struct Case {
        const char *payable, *balance, *entry;
        std::optional<QString> error;
        const char *mark;
    } cases[] = {
        {"250.0", "100", "101", QStringLiteral("Max 100.0 allowed"), "credit"},
        {"250.0", "100", "100", std::nullopt, "credit"},
        {"80.0", "100", "80.5", QStringLiteral("Max 80.0 allowed"), "debit"},
        {"100.0", "100", "", QStringLiteral("Please enter value"), "debit"},
        {"100.0", "99.99", "50", std::nullopt, "credit"},
        // Only an amount above 0 redeems: a negative one would raise the bill.
        {"250.0", "100", "-50", QStringLiteral("Not an amount"), "credit"},
        {"250.0", "100", "0", QStringLiteral("Not an amount"), "credit"},
        {"250.0", "100", ".", QStringLiteral("Not an amount"), "credit"},
        {"250.0", "100", "abc", QStringLiteral("Not an amount"), "credit"},
        {"250.0", "100", "0.01", std::nullopt, "credit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.payable) + " / " + c.balance + " / " + c.entry);
        server.setReply("bingage_get_member_info",
                        Reply::json(Json{{"memberId", "M1"}, {"name", "Anil Mehta"}, {"contactNumber", "9000000012"},
                                         {"balance", c.balance}}));
        BingageFlow f(QString::fromLatin1(c.payable));
        f.searchText = QStringLiteral("9000000012");
        EXPECT_EQ(testenv::run(f.searchCust(nullptr)), std::nullopt);
        // The caller passes in all the message texts, and the limit is put between the two
        // translated words. An empty entry has its own message, apart from one that isn't a usable
        // amount.
        const std::optional<QString> err = f.redeemError(QString::fromLatin1(c.entry), tr("txt_max"), tr("txt_allowd"),
                                                          QStringLiteral("Please enter value"),
                                                          QStringLiteral("Not an amount"));
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(f.mark(), QString::fromLatin1(c.mark));
        EXPECT_TRUE(f.showRedeemForm());
    }
}

TEST_F(BingageFlowTest, LookupStates)
{
    // Tells apart replies that look alike. A refusal with code 417 is an answer, "not a member",
    // so searchCust returns no message. A reply with success 0 is a failure: its message is
    // returned and neither state is set. A member with a balance of 0 is still a member but gets
    // no redeem form.
    struct Case {
        const char *name;
        Json reply;
        bool member, notMember, redeemForm;
        std::optional<QString> message;
    } cases[] = {
        {"member with a balance", Json{{"memberId", "M1"}, {"name", "A"}, {"contactNumber", "9"}, {"balance", "10"}},
         true, false, true, std::nullopt},
        {"member with 0", Json{{"memberId", "M1"}, {"name", "A"}, {"contactNumber", "9"}, {"balance", "0"}}, true, false,
         false, std::nullopt},
        {"not a member", Json{{"code", 417}, {"message", "Not a member"}}, false, true, false, std::nullopt},
        {"the outlet server's failure", Json{{"success", 0}, {"message", "Bingage is off"}}, false, false, false,
         QStringLiteral("Bingage is off")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("bingage_get_member_info", Reply::json(c.reply));
        BingageFlow f(QStringLiteral("250.0"));
        f.searchText = QStringLiteral("9");
        EXPECT_EQ(testenv::run(f.searchCust(nullptr)), c.message);
        EXPECT_EQ(f.isMember(), c.member);
        EXPECT_EQ(f.notMember(), c.notMember);
        EXPECT_EQ(f.showRedeemForm(), c.redeemForm);
    }
    const auto reqs = server.requestsTo("bingage_get_member_info");
    EXPECT_EQ(reqs.back().formKeys(), (std::vector<QString>{"outlet_id", "contact_number"}));
}

// Two steps build the bill. Asking for the code sends the bill with isBillingWithRedeem false, and
// a matching verification returns it with the flag true and redeemVerify filled in. The flow
// itself doesn't record the bill; it hands it to the caller in the result.
TEST_F(BingageFlowTest, RedemptionCarriesTheBillRecordedOnlyAfterTheSale)
{
    server.setReply("bingage_get_member_info",
                    Reply::json(Json{{"memberId", "M1"}, {"name", "Anil Mehta"}, {"contactNumber", "9000000012"},
                                     {"balance", "100"}}));
    server.setReply("bingage_init_transaction", Reply::json(Json{{"transactionId", "T1"}, {"transactionIdOtp", "O1"}}));
    // A verification counts only if it returns the transactionIdOtp given when the code was
    // requested. "O2" doesn't match "O1" and is turned down although the reply has no error; the
    // second reply matches.
    server.queueReply("bingage_verify_otp", Reply::json(Json{{"transactionIdOtp", "O2"}}));
    server.queueReply("bingage_verify_otp", Reply::json(Json{{"transactionIdOtp", "O1"}}));
    std::vector<DishOrderPojo> cart{line("5", "2", "40"), line("6", "1", "30")};
    BingageFlow f(QStringLiteral("250.0"));
    f.searchText = QStringLiteral("9000000012");
    testenv::run(f.searchCust(nullptr));
    EXPECT_EQ(testenv::run(f.initTrans(nullptr, QStringLiteral("60"), cart)), std::nullopt);
    ASSERT_TRUE(f.codeStage());
    const auto init = server.requestsTo("bingage_init_transaction");
    ASSERT_EQ(init.size(), 1u);
    // The invoice amount comes from the flow's constructor and isn't added up from the lines,
    // which total only 2 * 40 + 30 = 110. Quantities and prices are passed on as the cart's own
    // texts.
    const Json sent = init[0].json();
    EXPECT_EQ(sent["outlet_id"], "204");
    EXPECT_EQ(sent["contactNo"], "9000000012");
    EXPECT_EQ(sent["customerName"], "Anil Mehta");
    EXPECT_EQ(sent["invoiceAmount"], "250.0");
    ASSERT_EQ(sent["productList"].size(), 2u);
    EXPECT_EQ(sent["productList"][0]["productCode"], "5");
    EXPECT_EQ(sent["productList"][0]["productCount"], "2");
    EXPECT_EQ(sent["productList"][0]["productCost"], "40");
    EXPECT_EQ(sent["isBillingWithRedeem"], false);
    EXPECT_EQ(sent["redeemDetails"][0]["amount"], "60");

    // Another transaction's id: nothing recorded, the code form stays.
    const BingageFlow::Verified wrong = testenv::run(f.verifyOTP(nullptr, QStringLiteral("1234")));
    EXPECT_FALSE(wrong.result);
    EXPECT_TRUE(f.codeStage());
    const BingageFlow::Verified ok = testenv::run(f.verifyOTP(nullptr, QStringLiteral("1234")));
    ASSERT_TRUE(ok.result);
    const Json &r = *ok.result;
    EXPECT_EQ(r["action"], "redeem");
    EXPECT_EQ(r["custName"], "Anil Mehta");
    EXPECT_EQ(r["custPhone"], "9000000012");
    EXPECT_DOUBLE_EQ(r["payAmt"].get<double>(), 60);
    EXPECT_EQ(r["bill"]["isBillingWithRedeem"], true);
    EXPECT_EQ(r["bill"]["redeemVerify"], "O1");
    EXPECT_EQ(r["bill"]["productList"], sent["productList"]); // the one built when the code was asked for
    const auto verify = server.requestsTo("bingage_verify_otp");
    EXPECT_EQ(verify.back().formKeys(), (std::vector<QString>{"transactionId", "otpCode", "outlet_id"}));
    // The field is called transactionId, but it carries the id that belongs to the code, "O1", not
    // the transaction's own "T1".
    EXPECT_EQ(verify.back().field("transactionId"), "O1");
    // Nothing was recorded with Bingage inside the dialog.
    EXPECT_TRUE(server.requestsTo("bingage_transaction_billing").empty());
}

// Only code 200, as a number or as text, counts as recorded. A reply without any code, such as a
// pending status, is treated like a refusal, so a sale isn't marked as recorded without a clear
// confirmation.
TEST_F(BingageFlowTest, RecordingTheBillCountsOnlyASuccessReply)
{
    struct Case {
        const char *name;
        Json reply;
        bool recorded;
    } cases[] = {
        {"success", Json{{"code", 200}, {"message", "Billing done"}}, true},
        {"success as text", Json{{"code", "200"}}, true},
        {"refused", Json{{"code", 417}, {"message", "Duplicate invoice"}}, false},
        {"anything else", Json{{"status", "pending"}}, false},
        {"the outlet server's failure", Json{{"success", 0}, {"message", "down"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("bingage_transaction_billing", Reply::json(c.reply));
        const Json bill{{"outlet_id", "204"}, {"invoiceNo", "2026-01-01 10:00:00"}, {"productList", Json::array()}};
        // recordBill is static and needs no flow, so a bill can be recorded after the dialog has
        // gone. The invoice number passed in replaces the one the bill was built with, as the
        // check on the sent JSON shows.
        EXPECT_EQ(testenv::run(BingageFlow::recordBill(bill, QStringLiteral("INV-0042"), nullptr)), c.recorded);
        const auto sent = server.requestsTo("bingage_transaction_billing");
        EXPECT_EQ(sent.back().json()["invoiceNo"], "INV-0042");
    }
}

// Skipping depends on the last lookup. For someone who isn't a member the result is the bare JSON
// text "skip". For a member with a balance of 0 it is an object with the action "redeem", a payAmt
// of 0 and a bill, so the visit can still be recorded.
TEST_F(BingageFlowTest, SkipAndRegistration)
{
    server.setReply("bingage_get_member_info", Reply::json(Json{{"code", 417}, {"message", "Not a member"}}));
    BingageFlow f(QStringLiteral("250.0"));
    f.searchText = QStringLiteral("9000000077");
    testenv::run(f.searchCust(nullptr));
    EXPECT_EQ(f.skipResult({}), Json("skip"));
    // Registering takes the name and phone from the arguments and builds the same kind of bill,
    // but without redeemDetails, as nothing is redeemed.
    const Json reg = f.registerResult(QStringLiteral("Kiran"), QStringLiteral("9000000077"), {line("5", "1")});
    EXPECT_EQ(reg["custName"], "Kiran");
    EXPECT_EQ(reg["payAmt"], 0);
    EXPECT_EQ(reg["bill"]["contactNo"], "9000000077");
    EXPECT_EQ(reg["bill"]["customerName"], "Kiran");
    EXPECT_FALSE(reg["bill"].contains("redeemDetails"));

    server.setReply("bingage_get_member_info",
                    Reply::json(Json{{"memberId", "M1"}, {"name", "Anil"}, {"contactNumber", "9"}, {"balance", "0"}}));
    // The same flow object is searched again, so this also shows that a new lookup replaces the
    // earlier "not a member" state.
    testenv::run(f.searchCust(nullptr));
    const Json skip = f.skipResult({line("5", "1")});
    EXPECT_EQ(skip["action"], "redeem");
    EXPECT_EQ(skip["payAmt"], 0);
    EXPECT_EQ(skip["bill"]["contactNo"], "9");
    EXPECT_TRUE(server.requestsTo("bingage_transaction_billing").empty());
}

// --- Qova -----------------------------------------------------------------------------------

class QovaFlowTest : public LoyaltyTest {};

TEST_F(QovaFlowTest, RedeemablePointsOfALookup)
{
    // An empty text means that no points are known, while "0" is a real answer and is shown. The
    // points may come as a number or as text and are kept as text either way.
    struct Case {
        const char *name;
        Json reply;
        const char *points;
    } cases[] = {
        {"points offered", Json{{"reward_information", Json{{"redeemable_points", 45}}}}, "45"},
        {"0 is shown", Json{{"reward_information", Json{{"redeemable_points", "0"}}}}, "0"},
        {"unknown customer", Json{{"message", "no customer"}}, ""},
        {"no network", Json{{"success", 101}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("qova_customer_reward_info", Reply::json(c.reply));
        QovaFlow f(QStringLiteral("250.0"));
        f.searchText = QStringLiteral("9000000013");
        testenv::run(f.searchCust(nullptr));
        EXPECT_EQ(f.points(), QString::fromLatin1(c.points));
        // The test looks at the first character of the expected text, so "0" counts as points
        // found and only the empty text doesn't. The phone is kept only when the lookup gave
        // points.
        EXPECT_EQ(f.phone(), *c.points ? QStringLiteral("9000000013") : QString());
    }
    const auto reqs = server.requestsTo("qova_customer_reward_info");
    EXPECT_EQ(reqs.back().formKeys(), (std::vector<QString>{"contact_number", "outlet_id", "bill_amount"}));
    EXPECT_EQ(reqs.back().field("bill_amount"), "250.0");
    server.setReply("qova_customer_reward_info", Reply::json(Json{{"reward_information", Json{{"redeemable_points", "0"}}}}));
    QovaFlow f(QStringLiteral("250.0"));
    f.searchText = QStringLiteral("9000000013");
    testenv::run(f.searchCust(nullptr));
    // Zero points still give a full result with the phone. Json is nlohmann's ordered type here,
    // so comparing the objects compares the order of the keys too.
    EXPECT_EQ(f.applyResult(), (Json{{"phone", "9000000013"}, {"redeem_point", "0"}}));
}
