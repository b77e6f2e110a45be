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
