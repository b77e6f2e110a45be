// An estimate converted into the real billing screen: the cart it prices,
// and the remembered estimate dropped when that cart is given up.

#include "placeorder/placeorder_fixture.h"

#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "flows/estimate_conversion.h"
#include "billing/bill_adapter.h"
#include "billing/bill_calculator.h"
#include "flows/sale_dialogs.h"
#include "flows/sale_router.h"
#include "model/row.h"

#include <cmath>
#include "screens/placeorder/cart_alerts.h"

using namespace pofix;

namespace {

// The cart saved as an estimate on the sale road, priced as the bill is.
SaleResult saveAsEstimate(QWidget *context, const QString &orderNo, double quoted, bool discountWithoutTax = false,
                          const QString &priceTag = QStringLiteral("price"))
{
    saledialogs::openers().orderSuccess = [](QWidget *, saledialogs::OrderSuccessArgs) -> QCoro::Task<void> { co_return; };
    SaleRequest req;
    req.context = context;
    req.estimateMode = true;
    req.money = Money(2);
    req.build.action = QStringLiteral("takeaway");
    req.build.orderType = QStringLiteral("takeaway");
    req.build.orderNo = orderNo;
    req.build.grandTotal = quoted;
    req.build.subTotal = quoted;
    req.build.selMode = mode("1", "Cash");
    req.build.cashText = QString::number(quoted);
    req.build.discountWithoutTax = discountWithoutTax;
    req.build.activePriceTag = priceTag;
    req.price = [discountWithoutTax](std::vector<DishOrderPojo> lines, double) -> QCoro::Task<BillResult> {
        co_return BillCalculator(Money(2)).calculate(BillAdapter::fromDishes(lines, {}, discountWithoutTax, false));
    };
    const SaleResult saved = testenv::run(SaleRouter::buildjson(std::move(req)));
    saledialogs::openers() = saledialogs::Openers();
    return saved;
}

} // namespace

namespace {

// An estimate of one Rice (item 1) at 100; its id.
QString storeRiceEstimate(const QString &no)
{
    SendOrderPojo e;
    e.orderNo = no;
    e.grandTotal = QStringLiteral("100");
    const QString id = QString::number(DbEstimateOrder::addOrder(e));
    Order l;
    l.dishid = QStringLiteral("1");
    l.dishnm = QStringLiteral("Rice");
    l.quantity = QStringLiteral("1");
    l.price = QStringLiteral("100");
    l.pricePerDish = QStringLiteral("100");
    std::vector<Order> lines{l};
    DbEstimateOrderDetail::addOrderItem(lines, id);
    return id;
}

} // namespace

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

// An estimate of a cart with a buy-two-get-one's free units, saved on the sale
// road and turned into a sale: the paid units come back in the cart, the free
// ones as the offer's line, which then follows the paid quantity as before.
TEST_F(PlaceOrderTest, AnEstimatesFreeUnitsComeBackAsTheOffersLine)
{
    category();
    const Json offer{{"id", "77"},           {"discount_type", "bogo"}, {"paid_item_min_qty", "2"}, {"paid_item_id", "2"},
                     {"free_item_id", "2"},  {"free_item_qty", "1"},    {"auto_selection", "true"}};
    DBDishes::addDishes(Json::array({item(1, "Rice"), item(2, "Shampoo", Json{{"offers", offer.dump()}})}));
    open();
    SaleRouter::convertingEstimateId.clear();
    const std::optional<DishPojo> rice = DBDishes::getDishData(QStringLiteral("1"));
    const std::optional<DishPojo> shampoo = DBDishes::getDishData(QStringLiteral("2"));
    ASSERT_TRUE(rice && shampoo);
    auto tap = [&](const DishPojo &d) { testenv::run(BillingPunch::current().dishClick(d, screen.get(), std::nullopt)); };
    auto units = [](const std::vector<DishOrderPojo> &lines, const char *id) {
        int n = 0;
        for (const DishOrderPojo &l : lines)
            if (l.dishid == QString::fromLatin1(id)) n += l.qty.value_or(QString()).toInt();
        return n;
    };
    tap(*rice);
    for (int i = 0; i < 4; ++i) tap(*shampoo);
    ASSERT_EQ(units(AppConst::dishorederlist, "2"), 4);
    ASSERT_EQ(units(OfferHelper::offerItemList, "2"), 2);
    const double quoted = st().grandTotal;
    ASSERT_DOUBLE_EQ(quoted, 500.0);

    // Saved as an estimate on the sale road, priced as the bill is.
    const SaleResult saved = saveAsEstimate(screen.get(), QStringLiteral("E9"), quoted);
    ASSERT_EQ(saved.outcome, RouteOutcome::Added);
    ASSERT_TRUE(saved.record);
    const QString id = saved.record->orderId.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    testenv::run(st().clearData());
    ASSERT_TRUE(AppConst::dishorederlist.empty() && OfferHelper::offerItemList.empty());

    ASSERT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)), estimateConversion::Outcome::Converted);
    EXPECT_EQ(units(AppConst::dishorederlist, "1"), 1);
    EXPECT_EQ(units(AppConst::dishorederlist, "2"), 4);
    EXPECT_EQ(units(OfferHelper::offerItemList, "2"), 2);
    EXPECT_EQ(OfferHelper::offerIds.size(), OfferHelper::offerItemList.size());
    EXPECT_DOUBLE_EQ(st().grandTotal, quoted);

    // The free line follows the paid units; the offer is not given twice.
    struct Step {
        int paid, free;
    };
    for (const Step s : {Step{5, 2}, Step{6, 3}}) {
        SCOPED_TRACE(s.paid);
        tap(*shampoo);
        EXPECT_EQ(units(AppConst::dishorederlist, "2"), s.paid);
        EXPECT_EQ(units(OfferHelper::offerItemList, "2"), s.free);
        EXPECT_DOUBLE_EQ(st().grandTotal, 100.0 * (1 + s.paid));
    }
    testenv::run(st().clearData());
}

// An estimate keeps each line as it was quoted: the tax-free price of the
// remove-tax switch (tax in the price or added on top), the batch and the
// typed name come back in the sale, which asks what the quote asked.
TEST_F(PlaceOrderTest, AnEstimatesLinesComeBackAsTheyWereQuoted)
{
    category();
    // Cable 1 has its tax in the price; Cable 2 has it added on top.
    const Json taxOnTop = Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}});
    DBDishes::addDishes(Json::array({item(1, "Cable", Json{{"allow_open_dish_name", "true"}}),
                                     item(2, "Cable", Json{{"allow_open_dish_name", "true"},
                                                           {"price_without_tax", "100"},
                                                           {"tax_amt", "10"},
                                                           {"tax_data", taxOnTop}})}));
    open();
    struct Case {
        const char *name;
        bool taxOnTop;
        bool removeTaxPrice;
    };
    const Case cases[] = {
        {"tax in the price, tax-free at the full price", false, true},
        {"tax added on top, tax-free at the price", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        SaleRouter::convertingEstimateId.clear();
        flag("remove_tax_price", c.removeTaxPrice);
        DishOrderPojo l = line(c.taxOnTop ? "2" : "1", "1", "100", c.taxOnTop ? "100" : "90.91");
        if (c.taxOnTop) (*l.taxdata)[0].taxAmount = QStringLiteral("0");
        l.dishname = QStringLiteral("Cable");
        l.changename = QStringLiteral("Cable 2m");
        l.batchId = QStringLiteral("B1");
        addLine(l);
        ItemHelper::removeTaxFlag = true;
        testenv::run(ItemHelper().modifyItems());
        ItemHelper::removeTaxFlag = false;
        const double quoted = st().grandTotal;
        ASSERT_NEAR(quoted, 100.0, 0.005);
        ASSERT_TRUE(st().taxRows.empty() || st().taxRows[0].taxValue.value_or(QString()).toDouble() == 0);

        const SaleResult saved = saveAsEstimate(screen.get(), QStringLiteral("E10"), quoted);
        ASSERT_EQ(saved.outcome, RouteOutcome::Added);
        ASSERT_TRUE(saved.record);
        const QString id = saved.record->orderId.value_or(QString());
        testenv::run(st().clearData());

        ASSERT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)),
                  estimateConversion::Outcome::Converted);
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        const DishOrderPojo &back = AppConst::dishorederlist[0];
        EXPECT_EQ(back.batchId, "B1");
        EXPECT_EQ(back.changename, "Cable 2m");
        EXPECT_NEAR(st().grandTotal, quoted, 0.005);
        double tax = 0;
        for (const TaxInvoicePojo &t : st().taxRows) tax += t.taxValue.value_or(QString()).toDouble();
        EXPECT_EQ(tax, 0.0);
        testenv::run(st().clearData());
    }
}

// A converted estimate stays with its cart: parked on another sale tab, or
// held and brought back from the queue, the sale of that cart still marks it
// (so it cannot be turned into a second sale); the cart of another tab is no
// sale of it.
// An estimate is not turned into a sale over a cart whose hand-over to the
// LAN master is unanswered: that sale may be stored there, so it stays.
TEST_F(PlaceOrderTest, AnEstimateDoesNotReplaceAnUnansweredHandOver)
{
    category();
    DBDishes::addDishes(Json::array({item(1, "Rice"), item(2, "Bun")}));
    open();
    const QString id = storeRiceEstimate(QStringLiteral("E10"));
    addLine(line("2", "1", "20"));
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-6"}}, {}, {}};
    feedback.events.clear();
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)), estimateConversion::Outcome::Declined);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "2");
    EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});
    PlaceOrderGlobals::startNewSale();
}

TEST_F(PlaceOrderTest, AConvertedEstimateStaysWithItsParkedCart)
{
    category();
    DBDishes::addDishes(Json::array({item(1, "Rice"), item(2, "Bun")}));
    flag("multiple_order", true);
    open();
    SaleRouter::convertingEstimateId.clear();
    const QString id = storeRiceEstimate(QStringLiteral("E9"));
    ASSERT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)),
              estimateConversion::Outcome::Converted);
    ASSERT_EQ(SaleRouter::convertingEstimateId, id);

    // Tab 2 with a cart of its own, parked in turn: not the estimate's.
    testenv::run(st().switchSale(2));
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    addLine(line("2", "1", "20"));
    testenv::run(st().cal());
    testenv::run(st().switchSale(1));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "1");
    EXPECT_EQ(SaleRouter::convertingEstimateId, id);
    testenv::run(st().switchSale(2));
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    testenv::run(st().switchSale(1));
    EXPECT_EQ(SaleRouter::convertingEstimateId, id);

    // Held from the clear-cart alert, and taken back from the queue.
    auto *alert = new ClearCart(st().outletHelper);
    auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
    alert->addCartToQueue();
    testenv::run(std::move(task));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    std::optional<RowMap> held;
    for (const RowMap &row : DBQueue::getOrders())
        if (rec::colTextForm(row, "queuetype") == QLatin1String("0")) held = row;
    ASSERT_TRUE(held);
    testenv::run(st().setQueueOrder(*held));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "1");
    EXPECT_EQ(SaleRouter::convertingEstimateId, id);
}

// An estimate is sold at what it quoted when the discount rule turned over
// between the quote and the sale: its lines' discounts come over to the
// rule in force at the rate they were given.
TEST_F(PlaceOrderTest, AnEstimateIsSoldAtWhatItQuotedAfterTheDiscountRuleTurned)
{
    category();
    // 100 with 10 % tax in the price (90.91 without), and a shirt of 118
    // with 18 % in the price; one with 10 % added on top (100, 110 with it).
    const Json gst18 = Json::array({Json{{"id", "2"}, {"text", "GST"}, {"value", "18"}, {"tax_amount", "1"}}});
    const Json onTop = Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}});
    DBDishes::addDishes(Json::array({item(1, "Rice"),
                                     item(2, "Shirt", Json{{"price", "118"}, {"price_without_tax", "100"},
                                                           {"tax_amt", "18"}, {"tax_data", gst18}}),
                                     item(3, "Cable", Json{{"price", "100"}, {"price_without_tax", "100"},
                                                           {"tax_amt", "10"}, {"tax_data", onTop}})}));
    struct Case {
        const char *name;
        const char *id, *price, *pWt, *taxRate, *taxType;
        bool quotedWithoutTax;
        const char *off; // 10 % of the price the rule measures it on
        double quoted;
    };
    const Case cases[] = {
        {"tax in the price, quoted with tax", "1", "100", "90.91", "10", "1", false, "10.00", 90.00},
        {"tax in the price, quoted without tax", "1", "100", "90.91", "10", "1", true, "9.09", 90.00},
        {"a shirt of 118, quoted with tax", "2", "118", "100", "18", "1", false, "11.80", 106.20},
        {"a shirt of 118, quoted without tax", "2", "118", "100", "18", "1", true, "10.00", 106.20},
        {"tax on top, quoted with tax", "3", "100", "100", "10", "0", false, "11.00", 99.00},
        {"tax on top, quoted without tax", "3", "100", "100", "10", "0", true, "10.00", 99.00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flag("discount_price_without_tax", c.quotedWithoutTax);
        loadProvider();
        open();
        resetCart();
        SaleRouter::convertingEstimateId.clear();
        DishOrderPojo l = line(c.id, "1", c.price, c.pWt);
        (*l.taxdata)[0].value = QString::fromLatin1(c.taxRate);
        (*l.taxdata)[0].taxAmount = QString::fromLatin1(c.taxType);
        l.discountPer = QStringLiteral("10");
        l.totDiscount = QString::fromLatin1(c.off);
        addLine(l);
        testenv::run(st().cal());
        ASSERT_NEAR(st().grandTotal, c.quoted, 0.005);

        const SaleResult saved = saveAsEstimate(screen.get(), QStringLiteral("E11"), c.quoted, c.quotedWithoutTax);
        ASSERT_EQ(saved.outcome, RouteOutcome::Added);
        ASSERT_TRUE(saved.record);
        const QString id = saved.record->orderId.value_or(QString());
        testenv::run(st().clearData());

        // The rule turns over before the estimate is sold.
        flag("discount_price_without_tax", !c.quotedWithoutTax);
        testenv::run(provider->getConfig());
        ASSERT_EQ(provider->discountPriceWithoutTax, !c.quotedWithoutTax);
        ASSERT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)),
                  estimateConversion::Outcome::Converted);
        EXPECT_NEAR(st().grandTotal, c.quoted, 0.005)
            << "quoted " << c.quoted << ", the sale asks " << st().grandTotal;
        testenv::run(st().clearData());
        screen.reset();
    }
    flag("discount_price_without_tax", false);
}

// An estimate rung up in the MRP column comes back in it: an item tapped
// after the conversion is charged at its MRP as on the quote, and one
// quoted at the price column stays at the price.
TEST_F(PlaceOrderTest, AConvertedEstimateKeepsThePriceColumnItWasQuotedIn)
{
    category();
    DBDishes::addDishes(Json::array({item(51, "Soap", {{"mrp", "150"}}), item(52, "Comb", {{"mrp", "120"}})}));
    flag("mrp_price", true);
    flag("multiple_price", false);
    open();
    const auto punch = [this](const char *id) {
        const size_t before = AppConst::dishorederlist.size();
        const std::optional<DishPojo> d = DBDishes::getDishData(QString::fromLatin1(id));
        ASSERT_TRUE(d.has_value());
        testenv::run(BillingPunch::current().dishClick(*d, screen.get(), std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == before + 1; }));
    };
    struct Case {
        const char *tag, *other;
        double quoted, later; // the soap quoted; the comb tapped after the conversion
    };
    const Case cases[] = {{"mrp", "price", 150, 120}, {"price", "mrp", 100, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        resetCart();
        SaleRouter::convertingEstimateId.clear();
        st().choosePriceTag(QString::fromLatin1(c.tag));
        ASSERT_EQ(st().activePriceTag, c.tag);
        punch("51");
        ASSERT_NEAR(st().grandTotal, c.quoted, 0.005);
        const SaleResult saved =
            saveAsEstimate(screen.get(), QStringLiteral("E12"), c.quoted, false, QString::fromLatin1(c.tag));
        ASSERT_TRUE(saved.record);
        const QString id = saved.record->orderId.value_or(QString());
        testenv::run(st().clearData());
        // The empty cart is switched to the other column before the conversion.
        st().choosePriceTag(QString::fromLatin1(c.other));
        ASSERT_EQ(st().activePriceTag, c.other);

        ASSERT_EQ(testenv::run(estimateConversion::convertToInvoice(screen.get(), id)),
                  estimateConversion::Outcome::Converted);
        EXPECT_EQ(st().activePriceTag, c.tag);
        punch("52");
        EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - (c.quoted + c.later)) < 0.005; }))
            << "expected " << c.quoted + c.later << ", the sale asks " << st().grandTotal;
        testenv::run(st().clearData());
    }
}

