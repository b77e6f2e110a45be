// The customer display model fed the billing screen's own messages: what it
// shows is what the till charges.

#include "placeorder/placeorder_fixture.h"
#include "screens/customer_display/customer_display_model.h"

namespace {

using namespace pofix;

class TillMessagesTest : public PlaceOrderTest {
protected:
    // The display as the last cart message the till sent leaves it.
    CustomerDisplayModel shown() const
    {
        CustomerDisplayModel m;
        for (auto it = windows.sent.rbegin(); it != windows.sent.rend(); ++it) {
            const Json j = Json::parse(it->second.toStdString());
            if (j.value("method", "") != "broadcast") continue;
            EXPECT_NE(m.takeMessage(it->second), CustomerDisplayModel::Taken::Ignored);
            break;
        }
        return m;
    }
};

} // namespace

// A 10 % quick bill discount on a 100 item with its 10 % tax in the price,
// discounts measured without tax: the till charges 90.00, and so does the
// display, with the 10.00 the customer saves.
TEST_F(TillMessagesTest, DiscountWithoutTaxShowsTheTillsTotal)
{
    category();
    flag("second_display", true);
    flag("discount_price_without_tax", true);
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    loadProvider();
    open();
    addLine(line("11", "1", "100", "90.91"));
    testenv::run(st().cal());
    QVariantMap per;
    per.insert(QStringLiteral("mode"), QStringLiteral("per"));
    per.insert(QStringLiteral("value"), 10.0);
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(per));
    testenv::run(st().billDiscountClick());
    ASSERT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 90.0) < 0.005; })) << st().grandTotal;
    const CustomerDisplayModel m = shown();
    EXPECT_NEAR(m.displayTotal, 90.0, 0.005);
    EXPECT_NEAR(m.billDiscount, 10.0, 0.005);
    ASSERT_EQ(m.cartLines.size(), 1u);
    EXPECT_EQ(m.lineSaving(m.cartLines[0]), "10.00");
}

// A line discount held as it was worked out (a loyalty 10 % of 10.05) shows
// on the display as the till takes it off, not by its binary value, which
// lies under the half.
TEST_F(TillMessagesTest, AnUnroundedLineDiscountShowsAsTheTillTakesIt)
{
    category();
    flag("second_display", true);
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    loadProvider();
    open();
    DishOrderPojo l = line("11", "1", "100");
    l.totDiscount = QStringLiteral("1.005");
    addLine(l);
    testenv::run(st().cal());
    ASSERT_NEAR(st().grandTotal, 98.99, 0.005);
    const CustomerDisplayModel m = shown();
    ASSERT_EQ(m.cartLines.size(), 1u);
    EXPECT_EQ(m.lineSaving(m.cartLines[0]), "1.01");
}

// The coupon line the till charges is on the display too: 120 over 2 lines.
TEST_F(TillMessagesTest, CouponLineIsShown)
{
    category();
    flag("second_display", true);
    DBDishes::addDishes(Json::array({item(11, "Tea"), item(31, "Gift mug")}));
    loadProvider();
    open();
    addLine(line("11", "1", "100"));
    st().extraLine = line("31", "1", "20");
    testenv::run(st().cal());
    ASSERT_NEAR(st().grandTotal, 120.0, 0.005);
    const CustomerDisplayModel m = shown();
    EXPECT_EQ(m.displayLineCount, 2);
    EXPECT_NEAR(m.displayTotal, 120.0, 0.005);
}

// A sign-out empties the cart and the display with it; an outlet's sign-out
// ends its display window (opened with that outlet's name and decimals) and
// forgets its last customer, and the next outlet's billing screen opens a
// window of its own.
TEST_F(TillMessagesTest, SignOutsLeaveNoCartOrOutletOnTheDisplay)
{
    category();
    flag("second_display", true);
    setting("restaurant_name", QStringLiteral("Shop A"));
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    loadProvider();
    open();
    ASSERT_EQ(windows.open, QList<int>{1});
    addLine(line("11", "2", "100"));
    testenv::run(st().cal());
    ASSERT_NEAR(shown().displayTotal, 200.0, 0.005);

    // The cashier signs out: the display shows no cart.
    screen.reset();
    KeyConst::logoutWaiter();
    ASSERT_FALSE(windows.sent.isEmpty());
    EXPECT_EQ(windows.sent.back(), qMakePair(1, QStringLiteral("{\"method\":\"\"}")));
    CustomerDisplayModel m;
    m.takeMessage(windows.sent.back().second);
    EXPECT_EQ(m.displayLineCount, 0);
    EXPECT_EQ(windows.open, QList<int>{1});

    // The outlet signs out: its window ends, its last customer is forgotten.
    setting("last_custno", QStringLiteral("9000000099"));
    KeyConst::logoutOutlet();
    EXPECT_EQ(windows.closedByTill, QList<int>{1});
    EXPECT_TRUE(windows.open.isEmpty());
    EXPECT_TRUE(KeyConst::retriveString(QStringLiteral("last_custno")).isEmpty());

    // Outlet B, three decimals: its own window.
    setting("restaurant_name", QStringLiteral("Shop B"));
    setting("dval", QStringLiteral("3"));
    loadProvider();
    open();
    ASSERT_EQ(windows.created.size(), 2);
    const Json args = Json::parse(windows.created.back().toStdString());
    EXPECT_EQ(args["args4"], "Shop B");
    EXPECT_EQ(args["decimals"], "3");
}
