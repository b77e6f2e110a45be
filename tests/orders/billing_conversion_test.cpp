// An estimate converted into the real billing screen: the cart it prices,
// and the remembered estimate dropped when that cart is given up.

#include "placeorder/placeorder_fixture.h"

#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "flows/estimate_conversion.h"
#include "flows/sale_router.h"

using namespace pofix;

TEST_F(PlaceOrderTest, EstimateLinesArePricedPerUnitInTheCart)
{
    category();
    DBDishes::addDishes(Json::array({item(1, "Rice", Json{{"price_without_tax", "90.91"}})}));
    loadProvider().setEstimateOrder(true);
    open();
    SaleRouter::convertingEstimateId.clear();

    SendOrderPojo e;
    e.orderNo = QStringLiteral("E7");
    e.grandTotal = QStringLiteral("100");
    const QString id = QString::number(DbEstimateOrder::addOrder(e));
    Order l;
    l.dishid = QStringLiteral("1");
    l.dishnm = QStringLiteral("Rice");
    l.quantity = QStringLiteral("4");
    l.price = QStringLiteral("100");
    l.pricePerDish = QStringLiteral("25");
    l.priceWithoutTax = QStringLiteral("90.91");
    l.pricePerDishWithoutTax = QStringLiteral("22.73");
    std::vector<Order> lines{l};
    DbEstimateOrderDetail::addOrderItem(lines, id);

    const auto outcome = testenv::run(estimateConversion::convertToInvoice(screen.get(), id));
    EXPECT_EQ(outcome, estimateConversion::Outcome::Converted);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].price, QStringLiteral("25"));
    EXPECT_EQ(AppConst::dishorederlist[0].qty, QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(st().grandTotal, 100.0);
    EXPECT_EQ(st().PlaceOrderFields::orderType, QStringLiteral("takeaway"));
    EXPECT_FALSE(provider->estimateOrder);
    EXPECT_EQ(SaleRouter::convertingEstimateId, id);

    // The cashier clears the cart: no sale will mark the estimate.
    testenv::run(st().clearData());
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(id.toLongLong()).orderStatus, QStringLiteral("3"));
}

// The sale asks what the estimate quoted, its line discounts included.
TEST_F(PlaceOrderTest, EstimateLineDiscountsStayOnTheSale)
{
    category();
    DBDishes::addDishes(Json::array({item(1, "Rice", Json{{"price_without_tax", "90.91"}})}));
    open();
    struct Case {
        const char *qty, *price, *perUnit, *disamount;
        double total;
    };
    const Case cases[] = {
        {"2", "200", "100", "20.00", 180.0},
        {"3", "300", "100", "45.00", 255.0},
        {"1", "100", "100", "0", 100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disamount);
        SendOrderPojo e;
        e.orderNo = QStringLiteral("E8");
        e.grandTotal = QString::number(c.total);
        const QString id = QString::number(DbEstimateOrder::addOrder(e));
        Order l;
        l.dishid = QStringLiteral("1");
        l.dishnm = QStringLiteral("Rice");
        l.quantity = QString::fromLatin1(c.qty);
        l.price = QString::fromLatin1(c.price);
        l.pricePerDish = QString::fromLatin1(c.perUnit);
        l.discount = QString::fromLatin1(c.disamount);
        std::vector<Order> lines{l};
        DbEstimateOrderDetail::addOrderItem(lines, id);

        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        const auto outcome = testenv::run(estimateConversion::convertToInvoice(screen.get(), id));
        EXPECT_EQ(outcome, estimateConversion::Outcome::Converted);
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_DOUBLE_EQ(st().grandTotal, c.total);
        // A unit tapped after it is the item's price: it takes none of the
        // estimate's discount, so it joins only an undiscounted line.
        const std::optional<DishPojo> rice = DBDishes::getDishData(QStringLiteral("1"));
        ASSERT_TRUE(rice);
        testenv::run(BillingPunch::current().dishClick(*rice, screen.get(), std::nullopt));
        EXPECT_DOUBLE_EQ(st().grandTotal, c.total + 100.0);
        EXPECT_EQ(AppConst::dishorederlist.size(), c.total == 100.0 ? 1u : 2u);
        testenv::run(st().clearData());
    }
}
