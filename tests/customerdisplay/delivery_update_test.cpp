// The delivery action on the real billing screen and the conversion of a
// stored delivery order into cart lines over the test's own item table.

#include "placeorder/placeorder_fixture.h"
#include "screens/placeorder/delivery_order_update.h"
#include "flows/item_punch_helper.h"
#include "rules/print_format.h"
#include "billing/money.h"

namespace {

QString two(double v) { return QString::number(v, 'f', 2); }

OrderDetailPojo stored(const char *dishid, const char *name, const char *qty, const char *price)
{
    OrderDetailPojo l;
    l.dishid = QString::fromLatin1(dishid);
    l.dishname = QString::fromLatin1(name);
    l.quantity = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.discount = QStringLiteral("0");
    l.orderdetailid = QStringLiteral("od-") + QString::fromLatin1(dishid);
    return l;
}

Tax tax(const char *rate, const char *value)
{
    Tax t;
    t.taxName = QStringLiteral("GST");
    t.taxPer = QString::fromLatin1(rate);
    t.taxValue = QString::fromLatin1(value);
    return t;
}

VarPojo variant(const char *id, const char *name, const char *qty, const char *amount)
{
    VarPojo v;
    v.id = QString::fromLatin1(id);
    v.name = QString::fromLatin1(name);
    v.quantity = QString::fromLatin1(qty);
    v.amount = QString::fromLatin1(amount);
    v.amountWt = QString::fromLatin1(amount);
    return v;
}

class DeliveryUpdateTest : public pofix::PlaceOrderTest {
protected:
    void SetUp() override
    {
        PlaceOrderTest::SetUp();
        pofix::category();
        DBDishes::addDishes(Json::array({pofix::item(1, "Tea"), pofix::item(2, "Pizza"), pofix::item(3, "Cake")}));
        deliveryOrderUpdate::storedOrder.reset();
        trevkoNav::setRouteOpener([this](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
            routes << name;
            DialogResult answer = routeAnswer; // co_return of a member would move it
            co_return answer;
        });
    }
    void TearDown() override
    {
        trevkoNav::setRouteOpener({});
        deliveryOrderUpdate::storedOrder.reset();
        PlaceOrderTest::TearDown();
    }
    int welcomes() const
    {
        int n = 0;
        for (const auto &m : windows.sent) n += m.second == QStringLiteral("{\"method\":\"\"}") ? 1 : 0;
        return n;
    }
    void deliveryClick()
    {
        testenv::run(st().deliveryClick());
        testenv::waitUntil([] { return false; }, 30);
    }

    QStringList routes;
    DialogResult routeAnswer;
};

} // namespace

TEST_F(DeliveryUpdateTest, StoredLinesBecomeCartLines)
{
    Order_DetailPojo order;
    order.discount = QStringLiteral(R"({"discount_per":"10","discount_amount":"50"})");
    OrderDetailPojo a = stored("1", "Tea", "4", "100"); // the conversion example: 100 over 4
    OrderDetailPojo b = stored("1", "Tea", "2", "200");
    b.discount = QStringLiteral("30"); // 30 less the bill's 10 % of 200 leaves 10
    OrderDetailPojo c = stored("2", "Pizza", "2", "120");
    c.taxesData = std::vector<Tax>{tax("2.5", "9"), tax("2.5", "9")};
    c.preferencesJson = std::vector<VarPojo>{variant("11", "Large", "2", "40"), variant("12", "Extra cheese", "1", "15")};
    c.priceWithoutTax = QStringLiteral("102");
    c.pricePerDishWithoutTax = QStringLiteral("51");
    order.orderDetails = std::vector<OrderDetailPojo>{a, b, c};

    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.ids, (std::vector<int64_t>{1, 1, 2}));
    EXPECT_TRUE(out.missing.isEmpty());

    const DishOrderPojo &la = out.lines[0];
    EXPECT_EQ(la.qty, "4");
    EXPECT_EQ(la.price, "25.0");
    EXPECT_EQ(la.isnew, true);
    EXPECT_EQ(la.preflag, "false");
    EXPECT_EQ(la.soldBy, "each");
    EXPECT_EQ(la.cusineid, "1");
    EXPECT_EQ(la.orderdetailid, "od-1");
    EXPECT_EQ(la.taxAmt, "0");
    EXPECT_EQ(la.prefid, "0");
    EXPECT_EQ(la.pWt, "25.0");
    // A line that took no share of the bill discount is not charged above
    // its price.
    EXPECT_EQ(la.totDiscount, "0.00");
    EXPECT_EQ(out.lines[2].totDiscount, "0.00");
    ASSERT_TRUE(la.taxdata);
    EXPECT_EQ(la.taxdata->size(), 1u);

    const DishOrderPojo &lb = out.lines[1];
    EXPECT_EQ(lb.totDiscount, "10.00");
    EXPECT_EQ(lb.discountPer, "5.00"); // 10 of 200

    const DishOrderPojo &lc = out.lines[2];
    EXPECT_EQ(lc.price, "60.0");
    EXPECT_EQ(lc.taxAmt, "9.0");
    EXPECT_EQ(lc.totTax, "5.0");
    EXPECT_EQ(lc.pWt, "51.0");
    EXPECT_EQ(lc.perWt, "51");
    EXPECT_EQ(lc.prenm, "2 X Large,Extra cheese");
    EXPECT_EQ(lc.prefid, "11,12");
    ASSERT_TRUE(lc.preArray);
    ASSERT_EQ(lc.preArray->size(), 2u);
    EXPECT_EQ((*lc.preArray)[0].amount, "20.0");
    EXPECT_EQ((*lc.preArray)[1].amount, "15.0");

    // The percentage is applied again by the payment dialog: no amount left.
    ASSERT_TRUE(out.discount.has_value());
    EXPECT_EQ(*out.discount, R"({"discount_per":"10","discount_amount":"0.00"})");
}

// + and - on a line of the update carry the line's own discount per unit,
// never the bill's share: a "discount_amount" of 0 is no discount per unit.
TEST_F(DeliveryUpdateTest, PlusAndMinusOnAnUpdatedLineCarryItsOwnDiscountOnly)
{
    struct Case {
        const char *name;
        const char *discountAmount; // nullptr: absent
        const char *atThree, *atOne;
    };
    const Case cases[] = {
        {"discount_amount 0", "0", "22.50", "7.50"},
        {"no discount_amount", nullptr, "22.50", "7.50"},
    };
    QObject owner;
    PrintFormat fmt{&owner};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Order_DetailPojo order;
        order.discount = QStringLiteral(R"({"discount_per":"10","discount_amount":"20"})");
        OrderDetailPojo b = stored("1", "Tea", "2", "200");
        b.discount = QStringLiteral("35"); // its own 15 and the bill's 10 % of 200
        if (c.discountAmount) b.discountAmount = QString::fromLatin1(c.discountAmount);
        order.orderDetails = std::vector<OrderDetailPojo>{b};
        const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0].totDiscount.value_or("<none>").toStdString(), "15.00");
        for (const auto &[q, expected] : {std::pair{3.0, c.atThree}, std::pair{1.0, c.atOne}}) {
            DishOrderPojo l = out.lines[0];
            ASSERT_TRUE(ItemPunchHelper::discountAt(l, q, false, fmt));
            EXPECT_EQ(l.totDiscount.value_or("<none>").toStdString(), expected) << "at " << q << " units";
        }
    }
}

TEST_F(DeliveryUpdateTest, ZeroQuantityAndMissingItemsAreKept)
{
    Order_DetailPojo order;
    order.discount = QStringLiteral(R"({"discount_amount":"25"})");
    OrderDetailPojo zero = stored("1", "Tea", "0", "100");
    zero.taxesData = std::vector<Tax>{tax("5", "4")};
    OrderDetailPojo gone = stored("99", "Old soap", "2", "30");
    gone.discount = QStringLiteral("5");
    order.orderDetails = std::vector<OrderDetailPojo>{zero, gone};

    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 2u);
    // No division by zero: the stored price stays.
    EXPECT_EQ(out.lines[0].price, "100");
    EXPECT_EQ(out.lines[0].taxAmt, "4.0");
    EXPECT_EQ(out.lines[0].pWt, "96.0");
    // The item left the catalogue: kept with its stored name and price.
    EXPECT_EQ(out.lines[1].dishname, "Old soap");
    EXPECT_EQ(out.lines[1].price, "15.0");
    EXPECT_FALSE(out.lines[1].cusineid.has_value());
    EXPECT_EQ(out.missing, QStringList{"Old soap"});
    EXPECT_EQ(out.ids, (std::vector<int64_t>{1, 99}));
    // A bill amount without a percentage keeps what the lines do not carry.
    EXPECT_EQ(*out.discount, R"({"discount_amount":"20.00"})");

    // Bill percentages that do not read give 0.
    for (const char *text : {"", "0", "not json", R"({"discount_per":"x"})", R"([1])"})
        EXPECT_EQ(deliveryOrderUpdate::billPercent(QString::fromLatin1(text)), 0) << text;
    EXPECT_EQ(deliveryOrderUpdate::billPercent(QStringLiteral(R"({"discount_per":"12.5"})")), 12.5);
}

TEST_F(DeliveryUpdateTest, UpdateLoadsTheStoredOrderAndTellsOfMissingItems)
{
    open();
    QStringList titles;
    st().callbacks.onTitle = [&titles](const QString &t) { titles << t; };
    pofix::addLine(pofix::line("3", "1", "100"));

    Order_DetailPojo order;
    order.orderNo = QStringLiteral("D-41");
    order.token = QStringLiteral("17");
    order.discount = QStringLiteral("0");
    order.orderDetails = std::vector<OrderDetailPojo>{stored("2", "Pizza", "2", "100"), stored("98", "Gone", "1", "5")};
    deliveryOrderUpdate::storedOrder = order;
    PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(order);
    routeAnswer = QString(QStringLiteral("updateDeliveryOrder"));
    deliveryClick();

    EXPECT_EQ(routes, QStringList{"DeliveryList"});
    EXPECT_TRUE(st().updatingDelivery);
    EXPECT_TRUE(PlaceOrderGlobals::deliveryOrderMode);
    EXPECT_EQ(st().orderType, "delivery");
    EXPECT_EQ(st().orderNo, "D-41");
    EXPECT_EQ(st().orderToken, "17");
    EXPECT_EQ(titles.last(), "Delivery");
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(AppConst::dishorederlist[0].price, "50.0");
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{2, 98}));
    EXPECT_TRUE(PlaceOrderGlobals::updatingOrder.has_value()); // the payment dialog reads it
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), "No longer in the item list, kept as stored: Gone");
    // The cart was recalculated: the screen's totals count the new lines.
    EXPECT_TRUE(testenv::waitUntil([&] { return st().totalQty == 3; }));
}

// The lines an updated order loads take off what a punch of the item takes
// and what the bill took: a worked figure is rounded as the bill rounds it,
// not by its binary value (1.005 lies under its half), and the bill's share
// comes out as the bill rounded it (10 % of 10.05 took 1.01).
TEST_F(DeliveryUpdateTest, UpdatedLinesTakeOffWhatTheBillTakes)
{
    struct Case {
        const char *name;
        OrderDetailPojo line;
        const char *billDiscount;
        const char *totDiscount;
    };
    DBDishes::addDishes(Json::array({pofix::item(4, "Cheese", Json{{"discount_amount", "1.005"}})}));
    OrderDetailPojo tea = stored("1", "Tea", "1", "10.05");
    tea.discount = QStringLiteral("2.50"); // 1.49 its own, 1.01 the bill's 10 % of 10.05
    const Case cases[] = {
        {"an item's discount a punch rounds up", stored("4", "Cheese", "1", "100"), "0", "1.01"},
        {"a line's own discount under the bill's share", tea, R"({"discount_per":"10"})", "1.49"},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Order_DetailPojo order;
        order.orderNo = QStringLiteral("D-42");
        order.discount = QString::fromLatin1(c.billDiscount);
        order.orderDetails = std::vector<OrderDetailPojo>{c.line};
        deliveryOrderUpdate::storedOrder = order;
        PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(order);
        routeAnswer = QString(QStringLiteral("updateDeliveryOrder"));
        deliveryClick();
        ASSERT_TRUE(testenv::waitUntil([&] {
            return AppConst::dishorederlist.size() == 1 && AppConst::dishorederlist[0].dishid == c.line.dishid;
        }));
        EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, QString::fromLatin1(c.totDiscount));
    }
}

TEST_F(DeliveryUpdateTest, NewOrderAndClosingTheListWithoutAChoice)
{
    open();
    st().secondDisplay = true;
    windows.open << 1;
    pofix::addLine(pofix::line("3", "1", "100"));

    // "new_order" on a take-away sale keeps the cart and makes it a delivery.
    routeAnswer = QString(QStringLiteral("new_order"));
    int before = welcomes();
    provider->setEstimateOrder(true);
    deliveryClick();
    EXPECT_FALSE(provider->estimateOrder); // every result ends estimate mode
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(st().orderType, "delivery");
    EXPECT_TRUE(PlaceOrderGlobals::deliveryOrderMode);
    EXPECT_FALSE(st().updatingDelivery);
    EXPECT_EQ(welcomes(), before);

    // On a dine-in sale it clears the sale first.
    st().orderType = QStringLiteral("dinein");
    deliveryClick();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(st().orderType, "delivery");

    // Closed without a choice: new numbers (and a welcome) unless dine-in.
    routeAnswer = std::nullopt;
    st().orderType = QStringLiteral("takeaway");
    before = welcomes();
    deliveryClick();
    EXPECT_TRUE(testenv::waitUntil([&] { return welcomes() == before + 1; }));
    st().orderType = QStringLiteral("dinein");
    before = welcomes();
    deliveryClick();
    EXPECT_EQ(welcomes(), before);
}

// A delivery order taken up again keeps each line's own discount in the
// terms this till bills it in: a line that says it was stated the other
// way comes over at its rate, so the order still asks what it was sold for.
TEST_F(DeliveryUpdateTest, ALineStatedUnderTheOtherDiscountRuleComesOverAtItsRate)
{
    struct Case {
        const char *name;
        bool tillWithoutTax;
        const char *discount, *stated, *inCart;
    };
    // A shirt of 118, 100 before tax, 10 % off.
    const Case cases[] = {
        {"stated with tax, the till's rule without", true, "11.80", "no", "10.00"},
        {"stated without tax, the till's rule with", false, "10.00", "yes", "11.80"},
        {"stored before lines said so", true, "11.80", nullptr, "11.80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pofix::flag("discount_price_without_tax", c.tillWithoutTax);
        Order_DetailPojo order;
        OrderDetailPojo shirt = stored("3", "Shirt", "1", "118");
        shirt.priceWithoutTax = QStringLiteral("100");
        shirt.pricePerDishWithoutTax = QStringLiteral("100");
        shirt.taxesData = std::vector<Tax>{tax("18", "16.20")};
        shirt.discount = QString::fromLatin1(c.discount);
        if (c.stated) shirt.discountWithoutTax = QString::fromLatin1(c.stated);
        order.orderDetails = std::vector<OrderDetailPojo>{shirt};
        const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0].totDiscount, QString::fromLatin1(c.inCart))
            << "expected " << c.inCart << " off in the cart, got " << out.lines[0].totDiscount.value_or(QString()).toStdString();
    }
    pofix::flag("discount_price_without_tax", false);
}


// A delivery order taken up again on a till that states discounts without
// tax: a unit added with + takes the same discount as each unit the order
// was sold with. Two shirts of 118 (100 before tax, 18 % in the price) at
// 10 % off without tax were sold for 20 off; a third unit makes it 30 off.
TEST_F(DeliveryUpdateTest, AUnitAddedToALineStatedWithoutTaxTakesTheSameDiscountPerUnit)
{
    pofix::flag("discount_price_without_tax", true);
    Order_DetailPojo order;
    OrderDetailPojo shirt = stored("3", "Shirt", "2", "236");
    shirt.priceperdish = QStringLiteral("118");
    shirt.priceWithoutTax = QStringLiteral("200");
    shirt.pricePerDishWithoutTax = QStringLiteral("100");
    shirt.taxesData = std::vector<Tax>{tax("18", "32.40")};
    shirt.discount = QStringLiteral("20.00");
    shirt.discountWithoutTax = QStringLiteral("yes");
    order.orderDetails = std::vector<OrderDetailPojo>{shirt};
    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 1u);
    ASSERT_EQ(out.lines[0].totDiscount, QStringLiteral("20.00"))
        << "got " << out.lines[0].totDiscount.value_or(QString()).toStdString();

    DishOrderPojo line = out.lines[0];
    ItemPunchHelper plus;
    ASSERT_TRUE(plus.requantify(line, 3));
    EXPECT_EQ(line.qty, QStringLiteral("3"));
    EXPECT_EQ(Money::parse(line.totDiscount), 30.0)
        << "expected 30.00 off three shirts (10.00 each before tax), got "
        << line.totDiscount.value_or(QString()).toStdString();
    pofix::flag("discount_price_without_tax", false);
}

// A delivery order taken up again keeps a line's own discount whole when the
// bill took a share too and both were stated without tax: a shirt of 118
// (100 before tax, 18 % in the price) with 10 % of its own (10.00) and the
// bill's 10 % (10.00) was stored with 20.00 off; its own part is 10.00.
TEST_F(DeliveryUpdateTest, ALinesOwnDiscountStatedWithoutTaxComesOverWholeUnderABillShare)
{
    pofix::flag("discount_price_without_tax", true);
    Order_DetailPojo order;
    order.discount = QStringLiteral(R"({"discount_per":"10"})");
    OrderDetailPojo shirt = stored("3", "Shirt", "1", "118");
    shirt.priceperdish = QStringLiteral("118");
    shirt.priceWithoutTax = QStringLiteral("100");
    shirt.pricePerDishWithoutTax = QStringLiteral("100");
    shirt.taxesData = std::vector<Tax>{tax("18", "14.40")};
    shirt.discount = QStringLiteral("20.00");
    shirt.discountWithoutTax = QStringLiteral("yes");
    order.orderDetails = std::vector<OrderDetailPojo>{shirt};
    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(Money::parse(out.lines[0].totDiscount), 10.0)
        << "expected the line's own 10.00 off in the cart, got "
        << out.lines[0].totDiscount.value_or(QString()).toStdString();
    pofix::flag("discount_price_without_tax", false);
}

// A delivery order taken up again whose line takes the item's own discount
// (10.00 off each cheese): a unit added with + takes it too. Two cheeses of
// 100 come over with 20.00 off; a third makes it 30.00 off.
TEST_F(DeliveryUpdateTest, AUnitAddedToALineWithTheItemsDiscountTakesItToo)
{
    DBDishes::addDishes(Json::array({pofix::item(4, "Cheese", Json{{"discount_amount", "10"}})}));
    Order_DetailPojo order;
    OrderDetailPojo cheese = stored("4", "Cheese", "2", "200");
    cheese.priceperdish = QStringLiteral("100");
    cheese.discount = QStringLiteral("20.00");
    order.orderDetails = std::vector<OrderDetailPojo>{cheese};
    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 1u);
    ASSERT_EQ(Money::parse(out.lines[0].totDiscount), 20.0)
        << "got " << out.lines[0].totDiscount.value_or(QString()).toStdString();

    DishOrderPojo line = out.lines[0];
    ItemPunchHelper plus;
    ASSERT_TRUE(plus.requantify(line, 3));
    EXPECT_EQ(Money::parse(line.totDiscount), 30.0)
        << "expected 30.00 off three cheeses (10.00 each), got " << line.totDiscount.value_or(QString()).toStdString();
}

// The same with the item's offer named on the stored line (an offer of 10.00
// off each): a third cheese makes it 30.00 off, not the two units' 20.00.
TEST_F(DeliveryUpdateTest, AUnitAddedToALineWithAnOfferTakesTheOffersDiscountToo)
{
    const char *offer = R"({"id":"7","discount_type":"amount","discount_amt":"10","type":"item_wise"})";
    DBDishes::addDishes(Json::array({pofix::item(4, "Cheese", Json{{"discount_amount", "10"}, {"offers", offer}})}));
    Order_DetailPojo order;
    OrderDetailPojo cheese = stored("4", "Cheese", "2", "200");
    cheese.priceperdish = QStringLiteral("100");
    cheese.discount = QStringLiteral("20.00");
    cheese.offers = QString::fromLatin1(offer);
    order.orderDetails = std::vector<OrderDetailPojo>{cheese};
    const deliveryOrderUpdate::Converted out = deliveryOrderUpdate::convert(order, two);
    ASSERT_EQ(out.lines.size(), 1u);
    ASSERT_EQ(Money::parse(out.lines[0].totDiscount), 20.0)
        << "got " << out.lines[0].totDiscount.value_or(QString()).toStdString();

    DishOrderPojo line = out.lines[0];
    ItemPunchHelper plus;
    ASSERT_TRUE(plus.requantify(line, 3));
    EXPECT_EQ(Money::parse(line.totDiscount), 30.0)
        << "expected 30.00 off three cheeses (10.00 each), got " << line.totDiscount.value_or(QString()).toStdString();
}
