// The free lines of buy-x-get-y offers and loyalty reward lines on the
// roads that rebuild a cart from something stored: a reorder from the
// history, a delivery order update, a parked cart brought back. Each road
// must leave a free unit free, give it once, and keep it beside the cart.

#include "placeorder_fixture.h"

#include "database/db_discount.h"
#include "database/db_time_group.h"
#include "flows/item_punch_helper.h"
#include "flows/sale_router.h"
#include "rules/loyalty_offer_helper.h"
#include "rules/server_order_rules.h"
#include "screens/placeorder/delivery_order_update.h"

#include <functional>

using namespace pofix;

namespace {

// Buy two Shampoo (item 9, 100 each, no tax), get one Shampoo free.
const char *kShampooOffer = R"({"id":"44","discount_type":"bogo","paid_item_id":"9","paid_item_min_qty":"2",)"
                            R"("free_item_id":"9","free_item_qty":"1","auto_selection":"true"})";

Json shampoo()
{
    return item(9, "Shampoo", Json{{"price", "100"}, {"price_without_tax", "100"}, {"tax_amt", "0"},
                                   {"tax_data", Json::array()}, {"offers", kShampooOffer}});
}

OrderDetailPojo storedLine(const char *id, const char *qty, const char *price, const char *discount)
{
    OrderDetailPojo l;
    l.orderdetailid = QStringLiteral("od-") + QString::fromLatin1(qty) + QString::fromLatin1(discount);
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("Shampoo");
    l.quantity = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.priceperdish = QStringLiteral("100");
    l.priceWithoutTax = QString::fromLatin1(price);
    l.discount = QString::fromLatin1(discount);
    l.status = QStringLiteral("2");
    return l;
}

// The stored order of 2 paid + 1 free Shampoo: the free line keeps the
// offer text and a discount equal to its price.
Order_DetailPojo twoPaidOneFree()
{
    OrderDetailPojo free = storedLine("9", "1", "100", "100");
    free.offers = QString::fromLatin1(kShampooOffer);
    free.discountAmount = QStringLiteral("100");
    Order_DetailPojo o;
    o.orderNo = QStringLiteral("D-7");
    o.token = QStringLiteral("7");
    o.discount = QStringLiteral("0");
    o.orderDetails = std::vector<OrderDetailPojo>{storedLine("9", "2", "200", "0"), free};
    return o;
}

int64_t units(const std::vector<DishOrderPojo> &lines)
{
    int64_t n = 0;
    for (const DishOrderPojo &l : lines) n += l.qty.value_or(QString()).toLongLong();
    return n;
}

class FreeLinesTest : public PlaceOrderTest {
protected:
    void SetUp() override
    {
        PlaceOrderTest::SetUp();
        category();
        DBDishes::addDishes(Json::array({shampoo(), item(5, "Tea", Json{{"price", "100"}, {"price_without_tax", "100"},
                                                                        {"tax_amt", "0"}, {"tax_data", Json::array()}})}));
        deliveryOrderUpdate::storedOrder.reset();
        trevkoNav::setRouteOpener([this](QWidget *, QString, QVariant) -> QCoro::Task<DialogResult> {
            DialogResult answer = routeAnswer;
            co_return answer;
        });
    }
    void TearDown() override
    {
        trevkoNav::setRouteOpener({});
        deliveryOrderUpdate::storedOrder.reset();
        PlaceOrderTest::TearDown();
    }
    // One more unit on cart line index, through the item entry (the offer engine runs).
    void addOne(int index)
    {
        ItemPunchHelper h;
        testenv::run(h.incQty(AppConst::dishorederlist[size_t(index)], index, screen.get()));
        testenv::waitUntil([] { return false; }, 20);
    }
    void punch(const char *id)
    {
        const std::optional<DishPojo> d = DBDishes::getDishData(QString::fromLatin1(id), screen.get());
        ASSERT_TRUE(d);
        ItemPunchHelper h;
        testenv::run(h.dishClick(*d, screen.get()));
        testenv::waitUntil([] { return false; }, 20);
    }
    // Paid units, free units, the bill.
    void expectCart(int64_t paid, int64_t free, double total)
    {
        EXPECT_EQ(units(AppConst::dishorederlist), paid);
        EXPECT_EQ(units(OfferHelper::offerItemList), free);
        EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == total; })) << "total " << st().grandTotal;
        EXPECT_EQ(OfferHelper::offerIds.size(), OfferHelper::offerItemList.size());
    }

    // The order list answers with a reorder of the order of two paid units and one free.
    void answerReorderOfTwoPaidOneFree()
    {
        Order_DetailPojo order = twoPaidOneFree();
        QObject owner;
        PrintFormat fmt(&owner);
        const serverorder::Reorder r = serverorder::reorder(order, 0, fmt, [](const QString &id) {
            return DBDishes::getDishData(id, nullptr);
        });
        QVariantList ids, items;
        for (int64_t id : r.ids) ids << QVariant::fromValue<qlonglong>(id);
        for (const DishOrderPojo &l : r.items) items << QVariant::fromValue(l);
        routeAnswer = QVariant(QVariantMap{{"action", "reorder"}, {"ids", ids}, {"items", items}});
    }

    DialogResult routeAnswer;
};

} // namespace

// The reorder leaves the free line out and the cart holds the 2 paid units
// at 200; a third unit punched after it makes a set again and the engine
// gives one free unit, not two.
TEST_F(FreeLinesTest, ReorderChargesThePaidUnitsAndGivesTheFreeUnitOnce)
{
    open();
    answerReorderOfTwoPaidOneFree();
    testenv::run(st().kbOrders());
    expectCart(2, 0, 200);

    addOne(0);
    expectCart(3, 1, 300);
}

// Neither a reorder from the order list nor a delivery order taken up for
// its update replaces a cart whose hand-over to the LAN master is
// unanswered: that sale may be stored there.
TEST_F(FreeLinesTest, AnUnansweredHandOverIsNotReplacedByAnotherOrder)
{
    struct Case {
        const char *name;
        std::function<void()> answer;
        std::function<QCoro::Task<void>()> take;
    };
    const Case cases[] = {
        {"reorder", [&] { answerReorderOfTwoPaidOneFree(); }, [&] { return st().kbOrders(); }},
        {"delivery update",
         [&] {
             deliveryOrderUpdate::storedOrder = twoPaidOneFree();
             PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(*deliveryOrderUpdate::storedOrder);
             routeAnswer = QString(QStringLiteral("updateDeliveryOrder"));
         },
         [&] { return st().deliveryClick(); }},
    };
    open();
    punch("5");
    ASSERT_EQ(units(AppConst::dishorederlist), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-4"}}, {}, {}};
        c.answer();
        feedback.events.clear();
        testenv::run(c.take());
        EXPECT_EQ(units(AppConst::dishorederlist), 1);
        EXPECT_FALSE(st().updatingDelivery);
        EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
        EXPECT_TRUE(sale->unsettled.has_value());
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});
    }
    // Nor one whose card payment was taken and kept for the bill: the
    // customer has paid it.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", a card payment kept");
        PlaceOrderGlobals::startNewSale();
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        sale->terminalPaid = SaleIdentity::TerminalPayment{"nmi", "card", "100.00", "TXN-4", "Card"};
        c.answer();
        feedback.events.clear();
        testenv::run(c.take());
        EXPECT_EQ(units(AppConst::dishorederlist), 1);
        EXPECT_FALSE(st().updatingDelivery);
        EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
        ASSERT_TRUE(sale->terminalPaid.has_value());
        ASSERT_EQ(feedback.toasts().size(), 1u);
        EXPECT_TRUE(feedback.toasts()[0].contains(QStringLiteral("100.00")))
            << "expected a word of the kept payment of 100.00, got: " << feedback.toasts()[0].toStdString();
    }
    PlaceOrderGlobals::updatingOrder.reset();
    PlaceOrderGlobals::startNewSale();
}

// The update of the same order: the free unit stays free, beside the cart,
// and one more paid unit gives no second free unit.
TEST_F(FreeLinesTest, DeliveryUpdateKeepsTheFreeLineFreeAndApart)
{
    open();
    deliveryOrderUpdate::storedOrder = twoPaidOneFree();
    PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(*deliveryOrderUpdate::storedOrder);
    routeAnswer = QString(QStringLiteral("updateDeliveryOrder"));
    testenv::run(st().deliveryClick());
    ASSERT_TRUE(st().updatingDelivery);
    expectCart(2, 1, 200);
    // The update keeps the order's own line for the free unit.
    EXPECT_TRUE(!OfferHelper::offerItemList.empty() && OfferHelper::offerItemList[0].orderdetailid == "od-1100");

    addOne(0);
    expectCart(3, 1, 300);
}

// A line taken out of the order earlier (status "3") stays out of the cart
// the update starts from, as on every other road that reads the order.
TEST_F(FreeLinesTest, DeliveryUpdateLeavesTheLinesTakenOutOfTheOrderOut)
{
    open();
    OrderDetailPojo tea = storedLine("5", "2", "200", "0");
    tea.dishname = QStringLiteral("Tea");
    tea.orderdetailid = QStringLiteral("od-tea");
    OrderDetailPojo gone = storedLine("9", "1", "100", "0");
    gone.orderdetailid = QStringLiteral("od-gone");
    gone.status = QStringLiteral("3");
    Order_DetailPojo o;
    o.orderNo = QStringLiteral("D-8");
    o.token = QStringLiteral("8");
    o.discount = QStringLiteral("0");
    o.grandTotal = QStringLiteral("200");
    o.orderDetails = std::vector<OrderDetailPojo>{tea, gone};
    deliveryOrderUpdate::storedOrder = o;
    PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(o);
    routeAnswer = QString(QStringLiteral("updateDeliveryOrder"));
    testenv::run(st().deliveryClick());
    ASSERT_TRUE(st().updatingDelivery);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].orderdetailid, "od-tea");
    expectCart(2, 0, 200);
}

// A parked cart comes back with its free line beside the cart under the key
// the line carries (the offer text names both paid items); the loyalty
// reward's unit comes back a plain unit, to be given again at payment.
TEST_F(FreeLinesTest, ParkedCartKeepsItsFreeLineUnderItsOwnKey)
{
    DBDishes::addDishes(Json::array({item(13, "Soap", Json{{"price", "50"}, {"price_without_tax", "50"}, {"tax_amt", "0"},
                                                           {"tax_data", Json::array()},
                                                           {"offers", R"({"id":"61","discount_type":"bogo","paid_item_id":"13,14",)"
                                                                      R"("paid_item_min_qty":"2","free_item_id":"5","free_item_qty":"1",)"
                                                                      R"("auto_selection":"true"})"}})}));
    DBDiscount::replaceAll({rewardRecord("77", "reelo_offer")});
    open();
    punch("13");
    punch("13");
    ASSERT_EQ(OfferHelper::offerIds, std::vector<QString>{"61_13"});
    punch("5");
    addOne(int(AppConst::dishorederlist.size()) - 1);
    // The loyalty reward: one Tea at 10 % off.
    testenv::run(LoyaltyOfferHelper::addOfferItems(
        Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
        QStringLiteral("reelo")));
    testenv::run(st().cal());
    ASSERT_EQ(OfferHelper::offerIds, (std::vector<QString>{"61_13", "77_5"}));
    const double parkedTotal = st().grandTotal;
    EXPECT_EQ(parkedTotal, 100 + 100 + 90); // 2 Soap, 1 Tea, 1 Tea less 10 %, the free Tea

    DBQueue::addToQueue(QStringLiteral("0"));
    const RowMap row = DBQueue::getOrders().front();
    testenv::run(st().clearData());
    testenv::run(st().setQueueOrder(row));
    ASSERT_FALSE(OfferHelper::offerIds.empty());
    EXPECT_EQ(OfferHelper::offerIds.front(), "61_13");
    EXPECT_EQ(OfferHelper::offerItemList.front().bogoId, "61_13");
    EXPECT_EQ(units(AppConst::dishorederlist) + units(OfferHelper::offerItemList), 5);
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == parkedTotal + 10; })) << "total " << st().grandTotal;

    // Taking a Soap off ends the set: the free Tea goes with it.
    ItemPunchHelper h;
    testenv::run(h.decQty(AppConst::dishorederlist[0], 0, screen.get()));
    testenv::waitUntil([] { return false; }, 20);
    EXPECT_TRUE(std::none_of(OfferHelper::offerIds.begin(), OfferHelper::offerIds.end(),
                             [](const QString &k) { return k.startsWith("61_"); }));
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == parkedTotal + 10 - 50; })) << "total " << st().grandTotal;
}

// Two Tea with a loyalty reward of 10 % on one unit, parked at 190: the
// parked cart keeps the two plain units, so the reward is given again at
// payment once (190, not 180) and leaving the payment gives back 200.
TEST_F(FreeLinesTest, ParkedRewardUnitsComeBackPlainAndTheRewardIsGivenOnce)
{
    DBDiscount::replaceAll({rewardRecord("77", "reelo_offer")});
    const Json oneTea{{"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}})},
                      {"discount_type", "percentage"},
                      {"discount_value", 10}};
    open();
    punch("5");
    addOne(0);
    testenv::run(LoyaltyOfferHelper::addOfferItems(oneTea, QStringLiteral("reelo")));
    testenv::run(st().cal());
    ASSERT_EQ(OfferHelper::offerIds, std::vector<QString>{"77_5"});
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 190; })) << "total " << st().grandTotal;

    DBQueue::addToQueue(QStringLiteral("0"));
    const RowMap row = DBQueue::getOrders().front();
    testenv::run(st().clearData());
    testenv::run(st().setQueueOrder(row));
    // Back as the one line of two plain units it was.
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(units(AppConst::dishorederlist), 2);
    for (const DishOrderPojo &l : AppConst::dishorederlist) EXPECT_EQ(l.totDiscount.value_or(QString()).toDouble(), 0);
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 200; })) << "total " << st().grandTotal;

    // At payment the reward is applied again: one unit off.
    testenv::run(LoyaltyOfferHelper::addOfferItems(oneTea, QStringLiteral("reelo")));
    testenv::run(st().cal());
    EXPECT_EQ(OfferHelper::offerIds, std::vector<QString>{"77_5"});
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 190; })) << "total " << st().grandTotal;

    // Leaving the payment: the cart as it was, no reward.
    testenv::run(LoyaltyOfferHelper::revertOfferItems(QStringLiteral("reelo")));
    testenv::run(st().cal());
    EXPECT_TRUE(OfferHelper::offerIds.empty());
    EXPECT_EQ(units(AppConst::dishorederlist), 2);
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 200; })) << "total " << st().grandTotal;
}

namespace {

// What a line carries that a reward must not take from it.
struct LineOwn {
    QString dishid, qty, offer, bogoId;
    double totDiscount;
    bool operator==(const LineOwn &) const = default;
};

void PrintTo(const LineOwn &l, std::ostream *os)
{
    *os << l.dishid.toStdString() << " x" << l.qty.toStdString() << " disc " << l.totDiscount << " key '"
        << l.bogoId.toStdString() << "' offer " << l.offer.toStdString();
}

std::vector<LineOwn> own(const std::vector<DishOrderPojo> &lines)
{
    std::vector<LineOwn> out;
    for (const DishOrderPojo &l : lines)
        out.push_back({l.dishid.value_or(QString()), l.qty.value_or(QString()), l.offer.value_or(QString()),
                       l.bogoId.value_or(QString()), l.totDiscount.value_or(QString()).toDouble()});
    return out;
}

// Soap (item 13, 50 each): buy two, get a Tea free.
const char *kSoapOffer = R"({"id":"61","discount_type":"bogo","paid_item_id":"13","paid_item_min_qty":"2",)"
                         R"("free_item_id":"5","free_item_qty":"1","auto_selection":"true"})";
// Cream (item 21, 100 each): 20 off every unit.
const char *kCreamOffer = R"({"id":"s1","name":"Twenty off","discount_type":"amount","discount_amt":"20"})";

} // namespace

// A loyalty reward on some or all units of a line that has an offer of its
// own: the units left in the cart keep their offer while paying, and a cart
// parked with the reward comes back as it was before the reward.
TEST_F(FreeLinesTest, RewardLeavesTheLineItsOwnOfferWhilePayingAndAfterParking)
{
    DBDishes::addDishes(Json::array(
        {item(13, "Soap", Json{{"price", "50"}, {"price_without_tax", "50"}, {"tax_amt", "0"}, {"tax_data", Json::array()},
                               {"offers", kSoapOffer}}),
         item(21, "Cream", Json{{"price", "100"}, {"price_without_tax", "100"}, {"tax_amt", "0"}, {"tax_data", Json::array()},
                                {"offers", kCreamOffer}, {"discount_amount", "20"}})}));
    DBDiscount::replaceAll({rewardRecord("77", "reelo_offer"), rewardRecord("88", "adv_loyalty_offer")});
    auto reward = [](const char *platform, int itemId, int qty) {
        if (QByteArray(platform) == "reelo")
            return Json{{"products", Json::array({Json{{"_id", itemId}, {"quantity", qty}}})},
                        {"discount_type", "percentage"}, {"discount_value", 10}};
        return Json{{"item_qty_data", Json::array({Json{{"id", itemId}, {"quantity", qty}}})},
                    {"reward_type", "percentage"}, {"reward_value", 10}};
    };
    struct Case {
        const char *name;
        const char *itemId;
        int punches;
        const char *platform;
        int rewardQty;
        double before, paying;
    };
    const std::vector<Case> cases = {
        // 3 x 80; paying: 2 x 80 + 90.
        {"discounted line, part of it", "21", 3, "reelo", 1, 240, 250},
        // 2 x 80; paying: 2 x 90.
        {"discounted line, all of it", "21", 2, "reelo", 2, 160, 180},
        {"discounted line, every line whole", "21", 2, "advanceLoyalty", 0, 160, 180},
        // 3 Soap and a free Tea; paying: 2 x 50 + 45.
        {"offer group's paid line, part of it", "13", 3, "reelo", 1, 150, 145},
        // 2 Soap and a free Tea; paying: 2 x 45.
        {"offer group's paid line, all of it", "13", 2, "reelo", 2, 100, 90},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.punches; ++i) punch(c.itemId);
        ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == c.before; })) << "total " << st().grandTotal;
        const std::vector<LineOwn> cartBefore = own(AppConst::dishorederlist);
        const std::vector<LineOwn> offersBefore = own(OfferHelper::offerItemList);

        testenv::run(LoyaltyOfferHelper::addOfferItems(reward(c.platform, QString::fromLatin1(c.itemId).toInt(), c.rewardQty),
                                                       QString::fromLatin1(c.platform)));
        testenv::run(st().cal());
        EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == c.paying; })) << "paying " << st().grandTotal;

        DBQueue::addToQueue(QStringLiteral("0"));
        const RowMap row = DBQueue::getOrders().front();
        testenv::run(st().clearData());
        testenv::run(st().setQueueOrder(row));
        EXPECT_EQ(own(AppConst::dishorederlist), cartBefore);
        EXPECT_EQ(own(OfferHelper::offerItemList), offersBefore);
        EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == c.before; })) << "restored " << st().grandTotal;

        // A restored offer group still ends with its set: one Soap off takes the free Tea.
        if (QByteArray(c.itemId) == "13" && c.punches == 2) {
            ItemPunchHelper h;
            testenv::run(h.decQty(AppConst::dishorederlist[0], 0, screen.get()));
            EXPECT_TRUE(testenv::waitUntil([&] { return OfferHelper::offerItemList.empty(); }));
            EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 50; })) << "one Soap " << st().grandTotal;
        }
        testenv::run(st().clearData());
        DBQueue::deleteAll();
    }
}

// A Reelo item coupon taken at checkout and the tip dialog backed out: the
// coupon goes back, and the next checkout closed at the payment dialog leaves
// the cart of two Teas as it was.
TEST_F(FreeLinesTest, TipDialogBackedOutTakesTheItemCouponBack)
{
    DBDiscount::replaceAll({rewardRecord("77", "reelo_offer")});
    flag("reelo", true);
    setting("tip_cal", QStringLiteral("enable"));
    loadProvider();
    open();
    punch("5");
    addOne(0);
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 200; })) << "total " << st().grandTotal;
    const QVariant coupon = QVariant::fromValue(Json{{"applyDis", true},
                                                     {"itemOffer", true},
                                                     {"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}})},
                                                     {"discount_type", "percentage"},
                                                     {"discount_value", 10}});
    DialogScript::push(QStringLiteral("ReeloDialog"), coupon);
    DialogScript::push(QStringLiteral("TipDialog"), std::nullopt);
    testenv::run(st().checkOutClick());
    EXPECT_EQ(DialogScript::opened(), (QStringList{"ReeloDialog", "TipDialog"}));
    EXPECT_TRUE(OfferHelper::offerIds.empty());
    EXPECT_EQ(units(AppConst::dishorederlist), 2);
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 200; })) << "total " << st().grandTotal;

    // Again, with a tip, and the payment dialog closed.
    DialogScript::push(QStringLiteral("ReeloDialog"), coupon);
    DialogScript::push(QStringLiteral("TipDialog"), QVariant::fromValue(Json{{"tip_amount", "0"}}));
    DialogScript::push(QStringLiteral("PaymentDialog"), std::nullopt);
    testenv::run(st().checkOutClick());
    EXPECT_EQ(DialogScript::opened().count(QStringLiteral("PaymentDialog")), 1);
    EXPECT_TRUE(OfferHelper::offerIds.empty());
    EXPECT_EQ(units(AppConst::dishorederlist) + units(OfferHelper::offerItemList), 2);
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 200; })) << "total " << st().grandTotal;
}

// A reward for the Large Tea is given on the Large line, not on the first Tea
// line of the cart (a Small one).
TEST_F(FreeLinesTest, AModifiersRewardIsGivenOnTheLineWithThatModifier)
{
    DBDiscount::replaceAll({rewardRecord("88", "adv_loyalty_offer")});
    open();
    DishOrderPojo small = line("5", "1", "50");
    small.prefid = QStringLiteral("1");
    small.prenm = QStringLiteral("Small");
    DishOrderPojo large = line("5", "1", "80");
    large.prefid = QStringLiteral("2");
    large.prenm = QStringLiteral("Large");
    addLine(small);
    addLine(large);
    testenv::run(st().cal());
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 130; })) << "total " << st().grandTotal;
    const Json reward{{"item_qty_data", Json::array({Json{{"id", 5}, {"quantity", 1}, {"pref_id", "2"}}})},
                      {"reward_type", "percentage"},
                      {"reward_value", 100}};
    testenv::run(LoyaltyOfferHelper::addOfferItems(reward, QStringLiteral("advanceLoyalty")));
    testenv::run(st().cal());
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    EXPECT_EQ(OfferHelper::offerItemList[0].prefid, "2");
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].prefid, "1");
    EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 50; })) << "total " << st().grandTotal;
}

// A Tea with 10 off from 09:00 to 17:00, punched at 12:00: a unit added at
// 18:00 pays in full, by the cart row's + as by a tile tap.
TEST_F(FreeLinesTest, UnitsAddedAfterATimedOffersHoursPayInFull)
{
    TimeGroupPojo g;
    g.id = QStringLiteral("1");
    g.name = QStringLiteral("day");
    g.startTime = QStringLiteral("09:00:00");
    g.endTime = QStringLiteral("17:00:00");
    g.occurrenceAllDay = QStringLiteral("true");
    DBTimeGroup::replaceAll({g});
    DBDishes::addDishes(Json::array({item(7, "Green tea", Json{{"price", "100"}, {"price_without_tax", "100"},
                                                                {"tax_amt", "0"}, {"tax_data", Json::array()},
                                                                {"discount_amount", "10"},
                                                                {"offers", R"({"id":"9","timing_group_id":"1"})"}})}));
    open();
    for (const bool plus : {true, false}) {
        SCOPED_TRACE(plus ? "cart row +" : "tile tap");
        resetCart();
        clock.set(QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
        punch("7");
        ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 90; })) << "total " << st().grandTotal;
        clock.set(QDateTime(QDate(2026, 1, 5), QTime(18, 0)));
        if (plus)
            addOne(0);
        else
            punch("7");
        EXPECT_EQ(units(AppConst::dishorederlist), 2);
        EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == 190; })) << "total " << st().grandTotal;
    }
}
