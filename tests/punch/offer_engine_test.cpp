#include "punch_fixture.h"

#include "database/db_time_group.h"
#include "billing/bill_adapter.h"
#include "billing/bill_calculator.h"
#include "flows/offer_engine.h"
#include "helper/clock.h"

using namespace punchfix;

namespace {

// Item `paid` carries a buy-x-get-y offer: buy `min` of it, get `free` free.
Json bogoItem(int paid, const char *price, const char *offerId, int min, const char *free, bool automatic = true,
              const char *freeQty = "1")
{
    Json offer{{"id", offerId},
               {"discount_type", "bogo"},
               {"paid_item_id", std::to_string(paid)},
               {"paid_item_min_qty", std::to_string(min)},
               {"free_item_id", free},
               {"free_item_qty", freeQty},
               {"auto_selection", automatic ? "true" : "false"}};
    return item(paid, "Paid", Json{{"price", price}, {"price_without_tax", price}, {"tax_amt", "0"}, {"offers", offer.dump()}});
}

Json plainItem(int id, const char *name, const char *price, Json extra = Json::object())
{
    Json e{{"price", price}, {"price_without_tax", price}, {"tax_amt", "0"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    return item(id, name, e);
}

std::vector<QString> freeQtys()
{
    std::vector<QString> q;
    for (const DishOrderPojo &l : OfferHelper::offerItemList) q.push_back(field(l.qty));
    return q;
}

class OfferEngineTest : public PunchTest {
public:
    void inc(int index)
    {
        ItemPunchHelper h;
        testenv::run(h.incQty(AppConst::dishorederlist[size_t(index)], index, &billing.screen));
    }
    void dec(int index)
    {
        ItemPunchHelper h;
        testenv::run(h.decQty(AppConst::dishorederlist[size_t(index)], index, &billing.screen));
        settle();
    }
    void tap(const char *id) { punch(QString::fromLatin1(id)); }
    void punchQty(const char *id, const char *qty)
    {
        ItemPunchHelper::PunchOptions o;
        o.prefillVal = QString::fromLatin1(qty);
        punch(QString::fromLatin1(id), o);
    }
};

} // namespace

TEST_F(OfferEngineTest, TwoPunchesOfTheOfferItemGiveOneFreeLine)
{
    store(Json::array({bogoItem(20, "50", "44", 2, "21"), plainItem(21, "Free M", "30")}));
    punch(QStringLiteral("20"));
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    punch(QStringLiteral("20"));
    EXPECT_EQ(qtys(), std::vector<QString>{"2"});
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    const DishOrderPojo &free = OfferHelper::offerItemList[0];
    EXPECT_EQ(field(free.dishid), "21");
    EXPECT_EQ(field(free.qty), "1");
    EXPECT_EQ(field(free.maxQty), "1");
    EXPECT_EQ(field(free.totDiscount), "30.00");
    EXPECT_EQ(field(free.price), "30.00");
    EXPECT_EQ(field(free.discount), "30");
    EXPECT_EQ(field(free.bogoId), "44_20");
    EXPECT_EQ(field(free.addedAt), field(AppConst::dishorederlist[0].addedAt));
    EXPECT_EQ(OfferHelper::offerIds, std::vector<QString>{"44_20"});
    EXPECT_EQ(field(AppConst::dishorederlist[0].bogoId), "44_20");
    EXPECT_TRUE(field(free.offer).contains("\"bogo\""));
}

// A buy-x-get-y offer tied to a timing group gives its free line only while
// the group's window is open, as the item offers do.
TEST_F(OfferEngineTest, TimedOfferGivesItsFreeLineOnlyInsideItsWindow)
{
    TimeGroupPojo g;
    g.id = QStringLiteral("1");
    g.name = QStringLiteral("day shift");
    g.startTime = QStringLiteral("09:00:00");
    g.endTime = QStringLiteral("17:00:00");
    g.occurrenceDays = QStringLiteral("1,2,3,4,5"); // Monday to Friday
    g.occurrenceAllDay = QStringLiteral("false");
    DBTimeGroup::replaceAll({g});
    Json paid = bogoItem(20, "50", "44", 2, "21");
    Json offer = Json::parse(paid["offers"].get<std::string>());
    offer["timing_group_id"] = "1";
    paid["offers"] = offer.dump();
    store(Json::array({paid, plainItem(21, "Free M", "30")}));
    // 2026-01-05 is a Monday, 2026-01-10 a Saturday.
    struct Case {
        const char *name;
        QDateTime at;
        size_t freeLines;
    };
    const Case cases[] = {
        {"Monday 12:00", QDateTime(QDate(2026, 1, 5), QTime(12, 0)), 1},
        {"Monday 18:00", QDateTime(QDate(2026, 1, 5), QTime(18, 0)), 0},
        {"Monday 08:59", QDateTime(QDate(2026, 1, 5), QTime(8, 59)), 0},
        {"Saturday 12:00", QDateTime(QDate(2026, 1, 10), QTime(12, 0)), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        ManualClock clock(c.at);
        Clock::install(&clock);
        punch(QStringLiteral("20"));
        punch(QStringLiteral("20"));
        Clock::install(nullptr);
        EXPECT_EQ(qtys(), std::vector<QString>{"2"});
        EXPECT_EQ(OfferHelper::offerItemList.size(), c.freeLines);
        EXPECT_EQ(AppConst::dishorederlist[0].bogoId.has_value(), c.freeLines > 0);
    }
}

TEST_F(OfferEngineTest, FreeQuantityFollowsThePaidQuantity)
{
    store(Json::array({bogoItem(20, "50", "44", 2, "21"), plainItem(21, "Free M", "30")}));
    punchQty("20", "3"); // 3 on buy 2 is one whole set on the first application too
    EXPECT_EQ(freeQtys(), std::vector<QString>{"1"});
    struct Step {
        const char *name;
        bool up;
        std::vector<QString> free;
        QString key;
    };
    const std::vector<Step> steps = {
        {"raise to 4", true, {"2"}, "44_20"},
        {"lower to 3: the remainder is dropped", false, {"1"}, "44_20"},
        {"lower to 2", false, {"1"}, "44_20"},
        {"lower to 1: free line gone, key cleared", false, {}, "<none>"},
        {"raise to 2: looked up anew", true, {"1"}, "44_20"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.up) inc(0);
        else dec(0);
        EXPECT_EQ(freeQtys(), s.free);
        EXPECT_EQ(field(AppConst::dishorederlist[0].bogoId), s.key);
        EXPECT_EQ(OfferHelper::offerIds.size(), OfferHelper::offerItemList.size());
    }
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    EXPECT_EQ(field(OfferHelper::offerItemList[0].totDiscount), "30.00");
}

// A free line comes to nothing at the price it shows, on the first
// application and after a change alike: its discount is its units at that
// price, not at the catalogue's longer figure (a three-decimal outlet
// would charge 0.001 for a free unit).
TEST_F(OfferEngineTest, AFreeLineComesToNothingAtItsShownPrice)
{
    struct Case {
        const char *dval, *qty;
        std::vector<QString> afterPunch, afterRaise;
    };
    const std::vector<Case> cases = {
        {"3", "4", {"14.208"}, {"14.208"}},
        {"3", "2", {"7.104"}, {"7.104"}},
        {"2", "4", {"14.20"}, {"14.20"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dval) + " decimals, " + c.qty);
        resetCart();
        KeyConst::saveString("dval", QString::fromLatin1(c.dval));
        store(Json::array({bogoItem(20, "50", "44", 2, "21"), plainItem(21, "Free M", "7.1035")}));
        punchQty("20", c.qty);
        std::vector<QString> discounts;
        for (const DishOrderPojo &l : OfferHelper::offerItemList) discounts.push_back(field(l.totDiscount));
        EXPECT_EQ(discounts, c.afterPunch);
        inc(0); // one more paid unit: the same sets
        discounts.clear();
        for (const DishOrderPojo &l : OfferHelper::offerItemList) discounts.push_back(field(l.totDiscount));
        EXPECT_EQ(discounts, c.afterRaise);
    }
    KeyConst::saveString("dval", QStringLiteral("2"));
}

// With discounts reckoned without tax, a free line's value is its units at
// the unit price without tax as the item holds it: 2 x 174.464286 is 348.93,
// all of the line's 390.80 before its 12 % tax, so the line comes to nothing.
// The price rounded first (174.46) left 0.01 of it to pay.
TEST_F(OfferEngineTest, AFreeLineComesToNothingWithDiscountsWithoutTax)
{
    struct Case {
        const char *name;
        const char *decimals, *price, *withoutTax, *taxAmt, *freeValue;
    };
    // Two free units each time. 2 x 12.06875 is a tie that the display's
    // rounding of its binary value, 24.13749999..., would cut to 24.137.
    const Case cases[] = {
        {"two decimals", "2", "195.40", "174.464286", "20.935714", "348.93"},
        {"three decimals, a worked tie", "3", "13.517", "12.06875", "1.44825", "24.138"},
    };
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), true);
    const Json tax = Json::array({Json{{"id", "t12"}, {"text", "GST 12%"}, {"value", "12"}, {"tax_amount", "1"}}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        DBDishes::deleteAll();
        KeyConst::saveString(QStringLiteral("dval"), QString::fromLatin1(c.decimals));
        store(Json::array({bogoItem(20, "500", "44", 2, "21"),
                           plainItem(21, "Shampoo", c.price,
                                     Json{{"price_without_tax", c.withoutTax}, {"tax_amt", c.taxAmt}, {"tax_data", tax}})}));
        punchQty("20", "4");
        ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
        EXPECT_EQ(field(OfferHelper::offerItemList[0].totDiscount), QString::fromLatin1(c.freeValue));
        const BillCalculator calc(Money(QString::fromLatin1(c.decimals).toInt()), RoundRule::disabled());
        const BillResult r = calc.calculate(BillAdapter::fromDishes(OfferHelper::offerItemList, {}, true, false));
        EXPECT_EQ(r.payable, 0);
        EXPECT_EQ(r.tax(), 0);
    }
    KeyConst::saveString(QStringLiteral("dval"), QStringLiteral("2"));
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
}

// The first application and the later quantity changes size the free line
// alike: whole sets only, a remainder gives nothing.
TEST_F(OfferEngineTest, FirstApplicationCountsWholeSetsOnly)
{
    struct Case {
        int min;
        const char *qty;
        std::vector<QString> free;
    };
    const Case cases[] = {
        {2, "2", {"1"}}, {2, "3", {"1"}}, {2, "5", {"2"}}, {3, "5", {"1"}}, {3, "8", {"2"}}, {4, "6", {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("buy ") + std::to_string(c.min) + ", punched " + c.qty);
        resetCart();
        DBDishes::deleteAll();
        store(Json::array({bogoItem(20, "50", "44", c.min, "21"), plainItem(21, "Free M", "30")}));
        punchQty("20", c.qty);
        EXPECT_EQ(freeQtys(), c.free);
        // One more and one less again land on the same whole-sets figure.
        inc(0);
        dec(0);
        EXPECT_EQ(freeQtys(), c.free);
    }
}

// Each road that changes the offer item's quantity gives the free line once
// the minimum is reached, as the tile does: the offer's own item free.
TEST_F(OfferEngineTest, EveryQuantityRoadReachingTheMinimumGivesTheFreeLine)
{
    struct Case {
        const char *name;
        std::function<void(OfferEngineTest &)> second;
        std::vector<QString> free;
    };
    const std::vector<Case> cases = {
        {"+", [](OfferEngineTest &t) { t.inc(1); }, {"1"}},
        {"tile again", [](OfferEngineTest &t) { t.tap("42"); }, {"1"}},
        {"a preset quantity of one", [](OfferEngineTest &t) { t.punchQty("42", "1"); }, {"1"}},
        {"a preset quantity of three", [](OfferEngineTest &t) { t.punchQty("42", "3"); }, {"2"}},
        {"+ to three", [](OfferEngineTest &t) { t.inc(1); t.inc(1); }, {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        DBDishes::deleteAll();
        Json shampoo = bogoItem(42, "118", "77", 2, "42");
        shampoo["offers"] = Json::parse(shampoo["offers"].get<std::string>());
        shampoo["price_without_tax"] = "100";
        shampoo["tax_amt"] = "18";
        shampoo["tax_data"] = Json::array({Json{{"id", "t18"}, {"text", "GST 18%"}, {"value", "18"}, {"tax_amount", "1"}}});
        shampoo["discountable_item"] = "true";
        shampoo["prodct_no"] = "1042";
        shampoo["barcode_no"] = "890042";
        shampoo["composite_item_track_stock"] = "true";
        shampoo["in_stock"] = "500";
        store(Json::array({shampoo, plainItem(5, "Tea", "20")}));
        punch(QStringLiteral("5")); // another line before it
        punch(QStringLiteral("42"));
        ASSERT_TRUE(OfferHelper::offerItemList.empty());
        c.second(*this);
        settle();
        EXPECT_EQ(freeQtys(), c.free);
    }
}

// An offer whose free item is its own paid item, punched on two lines (kept
// apart as a line with a bill discount share is): the paid units stay what
// was asked and the free units come on top; the ranking never trades units
// of the item between its paid and its free lines.
TEST_F(OfferEngineTest, AnOfferOnItsOwnItemKeepsThePaidUnitsAsked)
{
    struct Case {
        const char *first, *second;
        int paid, free;
    };
    const Case cases[] = {{"1", "3", 4, 2}, {"1", "5", 6, 3}, {"2", "3", 5, 2}, {"1", "1", 2, 1}};
    KeyConst::saveVal(QStringLiteral("separate_item"), true);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        resetCart();
        DBDishes::deleteAll();
        store(Json::array({bogoItem(20, "50", "44", 2, "20"), plainItem(5, "Tea", "20")}));
        punch(QStringLiteral("5"));
        punchQty("20", c.first);
        punchQty("20", c.second);
        int paid = 0;
        for (const DishOrderPojo &l : AppConst::dishorederlist)
            if (field(l.dishid) == "20") paid += field(l.qty).toInt();
        int free = 0;
        for (const QString &q : freeQtys()) free += q.toInt();
        EXPECT_EQ(paid, c.paid) << "cart " << QStringList(qtys().begin(), qtys().end()).join(' ').toStdString();
        EXPECT_EQ(free, c.free);
    }
}

TEST_F(OfferEngineTest, RankingSwapsSoThatTheDearestLinesArePaid)
{
    struct Case {
        const char *name;
        const char *paidPrice;
        const char *freePrice;
        int min;
        const char *qty;
        // after the ranking
        QString cartItem, cartQty, cartTotDiscount, cartOffer;
        QString freeItem, freeQty, freeTotDiscount, freeDiscount;
    };
    const std::vector<Case> cases = {
        {"free line dearer: swapped", "40", "60", 1, "1", "31", "1", "0", "", "30", "1", "40.00", "40.0"},
        {"equal amounts: kept", "50", "50", 1, "1", "30", "1", "<none>", "", "31", "1", "50.00", "50"},
        {"whole lines move with their quantities", "40", "100", 2, "2", "31", "1", "0", "", "30", "2", "80.00", "40.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        DBDishes::deleteAll();
        store(Json::array({bogoItem(30, c.paidPrice, "45", c.min, "31"), plainItem(31, "Free M", c.freePrice)}));
        punchQty("30", c.qty);
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
        const DishOrderPojo &paid = AppConst::dishorederlist[0];
        const DishOrderPojo &free = OfferHelper::offerItemList[0];
        EXPECT_EQ(field(paid.dishid), c.cartItem);
        EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{c.cartItem.toLongLong()});
        EXPECT_EQ(field(paid.qty), c.cartQty);
        EXPECT_EQ(field(paid.totDiscount), c.cartTotDiscount);
        EXPECT_EQ(field(paid.offer), c.cartOffer);
        EXPECT_EQ(field(free.dishid), c.freeItem);
        EXPECT_EQ(field(free.qty), c.freeQty);
        EXPECT_EQ(field(free.totDiscount), c.freeTotDiscount);
        EXPECT_EQ(field(free.discount), c.freeDiscount);
        EXPECT_EQ(field(free.bogoId), "45_30");
        EXPECT_EQ(OfferHelper::offerIds, std::vector<QString>{"45_30"});
    }
}

TEST_F(OfferEngineTest, LineInAGroupIsNotCountedAgain)
{
    KeyConst::saveVal(QStringLiteral("separate_item"), true);
    store(Json::array({bogoItem(20, "50", "44", 2, "21"), plainItem(21, "Free M", "30")}));
    punchQty("20", "2");
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    // A second line of 1 joins the first one's group: counted once, in it.
    punch(QStringLiteral("20"));
    EXPECT_EQ(qtys(), (std::vector<QString>{"2", "1"}));
    EXPECT_EQ(freeQtys(), std::vector<QString>{"1"});
    EXPECT_EQ(field(AppConst::dishorederlist[1].bogoId), field(AppConst::dishorederlist[0].bogoId));
    // A third: four units on two lines make two sets.
    punch(QStringLiteral("20"));
    EXPECT_EQ(qtys(), (std::vector<QString>{"2", "1", "1"}));
    EXPECT_EQ(freeQtys(), std::vector<QString>{"2"});
}

TEST_F(OfferEngineTest, RemovingPaidLines)
{
    KeyConst::saveVal(QStringLiteral("separate_item"), true);
    // M is cheaper than any paid line here, so the ranking swaps nothing.
    store(Json::array({bogoItem(20, "50", "44", 2, "21"), plainItem(21, "Free M", "10"), plainItem(22, "Other", "5")}));

    // The only paid line of a group takes its free line with it.
    punchQty("20", "2");
    punch(QStringLiteral("22"));
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    ItemPunchHelper h;
    testenv::run(h.refreshCart(0, QStringLiteral("remove")));
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{22});
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_TRUE(OfferHelper::offerIds.empty());

    // Two paid lines: the free quantity is recomputed from the other.
    resetCart();
    punchQty("20", "1");
    punchQty("20", "3");
    EXPECT_EQ(freeQtys(), std::vector<QString>{"2"});
    EXPECT_EQ(field(AppConst::dishorederlist[0].bogoId), "44_20");
    testenv::run(h.refreshCart(0, QStringLiteral("remove")));
    EXPECT_EQ(qtys(), std::vector<QString>{"3"});
    EXPECT_EQ(freeQtys(), std::vector<QString>{"1"});
}

TEST_F(OfferEngineTest, PickerPathAddsOnlyWhatWasChosen)
{
    store(Json::array({bogoItem(20, "50", "44", 1, "21,22", false, "2"), plainItem(21, "Free M", "30"),
                       plainItem(22, "Free N", "20")}));
    // Closed: nothing added, no paid line marked.
    punch(QStringLiteral("20"));
    ASSERT_EQ(dialogs.pickerArgs.size(), 1u);
    const Json &match = dialogs.pickerArgs[0].offerMatch;
    EXPECT_EQ(rec::textForm(match, "free_item_id"), "21,22");
    EXPECT_EQ(rec::textForm(match, "cart_paid_item_qty"), "1");
    EXPECT_EQ(rec::textForm(match, "cart_paid_item_pos"), "0");
    EXPECT_EQ(rec::textForm(match, "paid_item_id"), "20");
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_FALSE(AppConst::dishorederlist[0].bogoId.has_value());

    // Saved with N twice: one free line of 2 × N, then the ranking.
    resetCart();
    dialogs.actions[QStringLiteral("freeItemPicker")] = [this] {
        const punchdialogs::FreeItemPickerArgs &a = dialogs.pickerArgs.back();
        QCoro::Task<void> add = a.onItem(QStringLiteral("22"), a.offerMatch, 2);
        EXPECT_TRUE(add.isReady());
        return DialogResult(QVariant(QStringLiteral("added")));
    };
    punch(QStringLiteral("20"));
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    EXPECT_EQ(field(OfferHelper::offerItemList[0].dishid), "22");
    EXPECT_EQ(field(OfferHelper::offerItemList[0].qty), "2");
    EXPECT_EQ(field(OfferHelper::offerItemList[0].maxQty), "2");
    EXPECT_EQ(field(AppConst::dishorederlist[0].bogoId), "44_20");
}

TEST_F(OfferEngineTest, FreeItemWithModifiersOpensTheLineEditorBeforeTheRecalculation)
{
    Json withPre = plainItem(21, "Free with options", "30",
                             Json{{"preflag", "true"}, {"pre", Json::array({Json{{"preid", "7"}, {"pretype", "1"}, {"prenm", "Cheese"}, {"preprice", "5"}}})}});
    store(Json::array({bogoItem(20, "50", "44", 1, "21"), withPre}));
    size_t calsWhenEditorOpened = 99;
    dialogs.actions[QStringLiteral("lineEditor")] = [&] {
        calsWhenEditorOpened = size_t(billing.count("cal"));
        return DialogResult(QVariant(QStringLiteral("updated")));
    };
    punch(QStringLiteral("20"));
    ASSERT_EQ(dialogs.editorArgs.size(), 1u);
    EXPECT_TRUE(dialogs.editorArgs[0].isOffer);
    EXPECT_EQ(dialogs.editorArgs[0].index, 0);
    EXPECT_EQ(field(dialogs.editorArgs[0].line.dishid), "21");
    EXPECT_EQ(calsWhenEditorOpened, 0u);
    EXPECT_GE(billing.count("cal"), 1);
}

TEST_F(OfferEngineTest, MissingFreeItemAddsNothingForIt)
{
    store(Json::array({bogoItem(20, "50", "44", 1, "99,21"), plainItem(21, "Free M", "10")}));
    punch(QStringLiteral("20"));
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    EXPECT_EQ(field(OfferHelper::offerItemList[0].dishid), "21");
}
