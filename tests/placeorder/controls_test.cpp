// The price column selector, the quick bill discount and the coupon line.

#include "placeorder_fixture.h"

#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"

#include <QLabel>

using namespace pofix;

TEST_F(PlaceOrderTest, PriceColumnChips)
{
    category();
    open();
    struct Case {
        const char *name;
        bool multiple, mrp;
        const char *priceLabel, *otherLabel;
        const char *orderType;
        std::vector<QString> tags;
    };
    // The plain "price" chip appears only together with an alternative. Two price columns need
    // labels that differ, so the second case shows nothing even with multiplePrice on, while mrp
    // brings its chip regardless of labels.
    const std::vector<Case> cases = {
        {"neither switch", false, false, "A", "B", "takeaway", {}},
        {"equal labels and no mrp", true, false, "", "", "takeaway", {}},
        {"multiple price", true, false, "", "Wholesale", "takeaway", {"price", "other_price"}},
        {"mrp only", false, true, "", "", "takeaway", {"price", "mrp"}},
        {"all three", true, true, "Retail", "Wholesale", "takeaway", {"price", "other_price", "mrp"}},
        {"dine-in shows none", true, true, "Retail", "Wholesale", "dinein", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The switches and labels are written straight to the state, and priceChips() must work
        // from their current values on each call, without a new open().
        st().multiplePrice = c.multiple;
        st().mrpPrice = c.mrp;
        st().priceLabel = QString::fromLatin1(c.priceLabel);
        st().otherPriceLabel = QString::fromLatin1(c.otherLabel);
        st().PlaceOrderFields::orderType = QString::fromLatin1(c.orderType);
        std::vector<QString> tags;
        for (const auto &chip : st().priceChips()) tags.push_back(chip.tag);
        EXPECT_EQ(tags, c.tags);
    }
    // The last case left the type at dine-in, which has no chips, so front() would be called on an
    // empty list. Its switches and the "Retail" label are still in force.
    st().PlaceOrderFields::orderType = QStringLiteral("takeaway");
    EXPECT_EQ(st().priceChips().front().label, "Retail");
    int reloads = 0;
    // Counts the reloads, to tell a real change of column from a call that was turned down.
    st().onRefreshItems = [&] { ++reloads; };
    st().choosePriceTag(QStringLiteral("mrp"));
    EXPECT_EQ(st().activePriceTag, "mrp");
    EXPECT_EQ(reloads, 1);
    // With lines in the cart the column stays.
    addLine(line("11", "1", "100"));
    st().choosePriceTag(QStringLiteral("other_price"));
    // Neither the tag nor the reload count may move, so the cart's lines keep the column they were
    // priced from.
    EXPECT_EQ(st().activePriceTag, "mrp");
    EXPECT_EQ(reloads, 1);
}

// Follows the discount dialog through three outcomes: not opened for an empty cart, answered with
// a percentage, and closed without an answer.
TEST_F(PlaceOrderTest, QuickBillDiscount)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea"), item(12, "Bun")}));
    open();
    // An empty cart opens nothing.
    testenv::run(st().billDiscountClick());
    EXPECT_TRUE(DialogScript::opened().isEmpty());

    addLine(line("11", "2", "40"));
    addLine(line("12", "1", "10"));
    QVariantMap per;
    per.insert(QStringLiteral("mode"), QStringLiteral("per"));
    per.insert(QStringLiteral("value"), 12.5);
    // A callback is used instead of a fixed answer because the title can only be read while the
    // dialog's widget exists.
    DialogScript::pushFn(QStringLiteral("QuickDiscountDialog"), [&](QWidget *c) -> DialogResult {
        const QLabel *title = c->findChild<QLabel *>(QStringLiteral("title"));
        EXPECT_TRUE(title && title->text() == QStringLiteral("Bill discount"));
        return QVariant(per);
    });
    testenv::run(st().billDiscountClick());
    // Waits out the full 30 so that work queued by the discount is done before the lines are read.
    testenv::waitUntil([] { return false; }, 30);
    // 12.5 % of 90 is 11.25 with tax, spread as amounts: 10 and 1.25.
    EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, "10.00");
    // Each line gets its share by value: 12.5 % of 2 x 40 is 10.00 and 12.5 % of 1 x 10 is 1.25.
    EXPECT_EQ(AppConst::dishorederlist[1].totDiscount, "1.25");
    EXPECT_TRUE(PlaceOrderGlobals::billQuickDiscount);
    // 12.5 % of 90 is 11.25 with tax, as the discount is stated.
    EXPECT_EQ(st().itemDisc, "11.25");
    EXPECT_TRUE(st().itemDiscountApplied);
    // Closed without a map: nothing changes.
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), std::nullopt);
    testenv::run(st().billDiscountClick());
    EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, "10.00");
}

// The quick "Disc" takes what the payment dialog's bill discount takes: not
// from items that take no discount, on top of a line's own offer, and an
// amount whole; a second one replaces the first.
TEST_F(PlaceOrderTest, QuickBillDiscountKeepsTheBillRule)
{
    category();
    // Three kinds of item: Tea has a discount and offer of its own, Bun is ordinary, and
    // Cigarettes are marked as not discountable.
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"discount_amount", "10"}, {"offers", R"({"id":"9"})"}}),
                                     item(12, "Bun"), item(13, "Cigarettes", {{"discountable_item", "false"}})}));
    open();
    // A cart line that already carries its own offer: 100 less 10, so it counts 90 towards the
    // bill before any bill discount.
    auto offered = [] {
        DishOrderPojo l = line("11", "1", "100");
        l.discount = QStringLiteral("10");
        l.totDiscount = QStringLiteral("10.00");
        l.offer = QStringLiteral(R"({"id":"9"})");
        return l;
    };
    // Builds the dialog's answer; "per" reads the value as a percentage, "amt" as money.
    auto disc = [](const char *mode, double value) {
        QVariantMap m;
        m.insert(QStringLiteral("mode"), QString::fromLatin1(mode));
        m.insert(QStringLiteral("value"), value);
        return m;
    };
    struct Case {
        const char *name;
        std::vector<DishOrderPojo> cart;
        // All are applied to the same cart in turn, without a reset between them.
        std::vector<QVariantMap> discounts; // one after another
        double before, after;
    };
    // In the first case 10 % is taken from Bun only: 200 - 10 = 190. In the second, 90 + 100 = 190
    // less exactly 19 gives 171. The third splits 100 over three equal lines, where 33.33 each
    // would make only 99.99, yet the bill must fall by the whole 100. In the last, the 10 % comes
    // from the full prices, 20 of 200, and the line's own 10 stays: 200 - 10 - 20 = 170.
    const std::vector<Case> cases = {
        {"an item that takes no discount", {line("12", "1", "100"), line("13", "1", "100")}, {disc("per", 10)}, 200, 190},
        {"on top of the line's own offer", {offered(), line("12", "1", "100")}, {disc("amt", 19)}, 190, 171},
        {"an amount taken whole", {line("12", "1", "100"), line("12", "1", "100"), line("12", "1", "100")},
         {disc("amt", 100)}, 300, 200},
        {"a second one replaces the first", {offered(), line("12", "1", "100")}, {disc("amt", 19), disc("per", 10)}, 190,
         170},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        for (const DishOrderPojo &l : c.cart) addLine(l);
        testenv::run(st().cal());
        // Checked before any bill discount, so a wrong starting total is not mistaken for a wrong
        // discount.
        EXPECT_NEAR(st().grandTotal, c.before, 0.005);
        for (const QVariantMap &d : c.discounts) {
            DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(d));
            testenv::run(st().billDiscountClick());
        }
        // The total may settle after billDiscountClick() returns, so it is polled. The tolerance
        // of half a cent absorbs floating-point noise, and the last total is printed on failure.
        EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - c.after) < 0.005; })) << st().grandTotal;
    }
    // The Cigarettes keep their price; Clear takes the discount back.
    resetCart();
    addLine(line("12", "1", "100"));
    addLine(line("13", "1", "100"));
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(disc("per", 10)));
    testenv::run(st().billDiscountClick());
    // An unset discount and a text such as "0.00" both read as zero here, and either is acceptable
    // for the excluded item.
    EXPECT_EQ(AppConst::dishorederlist[1].totDiscount.value_or(QString()).toDouble(), 0.0);
    // Clearing needs only the mode, with no value. The bill goes from 190 back to 200.
    QVariantMap clear;
    clear.insert(QStringLiteral("mode"), QStringLiteral("clear"));
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(clear));
    testenv::run(st().billDiscountClick());
    EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 200) < 0.005; })) << st().grandTotal;
}

TEST_F(PlaceOrderTest, CouponLineFromTheServer)
{
    FakeConnectivity net;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    // Points the API calls at the fake server, so this must come before the first applyCoupon().
    server.installAsApiBase();
    category();
    DBDishes::addDishes(Json::array({item(31, "Gift mug")}));
    // This setting is what the request must carry as outlet_id, checked further down.
    setting("rest_id", QStringLiteral("77"));
    open();

    // Refused: no line, no message.
    server.queueReply(QStringLiteral("vantu_check_coupon_code"), FakeOutletServer::Reply::json(Json::parse(R"({"success":0})")));
    st().couponText = QStringLiteral("BAD");
    testenv::run(st().applyCoupon());
    EXPECT_FALSE(st().extraLine.has_value());

    // An item this counter does not have: nothing after the server's yes.
    server.queueReply(QStringLiteral("vantu_check_coupon_code"),
                      FakeOutletServer::Reply::json(Json::parse(
                          R"({"success":1,"offer_data":{"item_id":"99","offer_item_price":"60","name":"SAVE40"}})")));
    // The typed text is still "BAD"; the queued reply alone decides the outcome. Item 99 is not
    // among the stored dishes, so there is nothing to build a line from.
    testenv::run(st().applyCoupon());
    EXPECT_FALSE(st().extraLine.has_value());

    // The price is a number in this reply and a text in the one before.
    server.queueReply(QStringLiteral("vantu_check_coupon_code"),
                      FakeOutletServer::Reply::json(Json::parse(
                          R"({"success":1,"offer_data":{"item_id":"31","offer_item_price":60,"name":"SAVE40"}})")));
    st().couponText = QStringLiteral("SAVE40");
    testenv::run(st().applyCoupon());
    ASSERT_TRUE(st().extraLine.has_value());
    EXPECT_EQ(st().extraLine->dishid, "31");
    EXPECT_EQ(st().extraLine->qty, "1");
    // The line keeps its offer as Json text, so it is parsed before its name is compared. With no
    // offer set, the parse gets an empty string and the test fails there.
    const Json offer = Json::parse(st().extraLine->offer.value_or(QString()).toStdString());
    EXPECT_EQ(offer["name"], "SAVE40");
    // The newest request is the one from the accepted coupon; the two earlier calls were sent with
    // "BAD".
    const auto &req = server.requests().back();
    EXPECT_EQ(req.endpoint, "vantu_check_coupon_code");
    EXPECT_EQ(req.field(QStringLiteral("outlet_id")), "77");
    EXPECT_EQ(req.field(QStringLiteral("coupon_code")), "SAVE40");

    // The coupon line alone keeps the checkout open.
    scriptPayment();
    // The cart list is empty here, so payment opening shows that extraLine alone satisfies the
    // empty-order guard.
    testenv::run(st().checkOutClick());
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
    // Removing it reprices; the typed text stays.
    testenv::run(st().removeCoupon());
    EXPECT_FALSE(st().extraLine.has_value());
    EXPECT_EQ(st().couponText, "SAVE40");
}

// A coupon priced above its item gives the item free, never a discount
// below zero that raises the bill.
TEST_F(PlaceOrderTest, ACouponAboveTheItemsPriceGivesAtMostTheItem)
{
    FakeConnectivity net;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    category();
    DBDishes::addDishes(Json::array({item(31, "Gift mug"), item(32, "Tea")}));
    open();
    // An ordinary line gives the bill a base, so what the coupon adds can be told apart from it.
    addLine(line("32", "1", "100"));
    testenv::run(st().cal(PlaceOrderLink::CalArgs{}));
    // Waits for the first price; reading it too early would make "before" zero and shift each
    // expected bill.
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal > 0; }));
    const double before = st().grandTotal;
    // The mug costs 100; the bill rises by what the coupon leaves of it.
    struct Case {
        const char *offerPrice;
        const char *discount;
        double bill;
    };
    // The discount is the mug's 100 less the offer price, held at zero or above. An offer of 60
    // gives 40.00 off and adds 60 to the bill; 120 gives 0.00, not -20.00, and adds 100; 0 gives
    // 100.00 off and adds nothing.
    const std::vector<Case> cases{{"120", "0.00", before + 100},
                                  {"60", "40.00", before + 60},
                                  {"100", "0.00", before + 100},
                                  {"0", "100.00", before}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offerPrice);
        server.queueReply(QStringLiteral("vantu_check_coupon_code"),
                          FakeOutletServer::Reply::json(Json{{"success", 1},
                                                             {"offer_data", Json{{"item_id", "31"},
                                                                                 {"offer_item_price", c.offerPrice},
                                                                                 {"name", "GIFT"}}}}));
        st().couponText = QStringLiteral("GIFT");
        testenv::run(st().applyCoupon());
        ASSERT_TRUE(st().extraLine.has_value());
        EXPECT_EQ(st().extraLine->totDiscount, c.discount);
        EXPECT_TRUE(testenv::waitUntil([&] { return st().grandTotal == c.bill; })) << "bill " << st().grandTotal;
        // Takes the line away again so that the next case starts from "before" and not from a bill
        // with a mug on it.
        testenv::run(st().removeCoupon());
    }
}
