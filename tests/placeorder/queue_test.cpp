// Parked carts, sale tabs and the two alerts that park.

#include "placeorder_fixture.h"

#include "flows/item_punch_helper.h"
#include "screens/placeorder/cart_alerts.h"
#include "ui/placeorder/order_action_ui.h"
#include "helper/app_localizations.h"
#include "flows/sale_router.h"
#include "provider/place_order_link.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>

using namespace pofix;

namespace {

DishOrderPojo bogoLine()
{
    DishOrderPojo l = line("12", "1", "0");
    l.offer = QStringLiteral(R"({"id":"44","discount_type":"bogo","paid_item_id":"11"})");
    return l;
}

} // namespace

TEST_F(PlaceOrderTest, ParkedCartComesBackWithItsOfferLinesAndPriceColumn)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"other_price", "80"}}), item(12, "Bun")}));
    flag("multiple_price", true);
    open();
    st().activePriceTag = QStringLiteral("other_price");
    addLine(line("11", "2", "80"));
    OfferHelper::offerItemList.push_back(bogoLine());
    OfferHelper::offerIds.push_back(QStringLiteral("44_11"));
    DBQueue::addToQueue(QStringLiteral("0"));
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 1u);
    const Json parked = Json::parse(rec::colTextForm(rows.front(), "queuedata").toStdString());
    ASSERT_EQ(parked.size(), 2u);
    // Each element: the line's cart JSON plus the price column and the
    // discount rule, cart lines first.
    Json first = AppConst::dishorederlist[0].toJson();
    first["priceTag"] = "other_price";
    first["discountWithoutTax"] = false;
    Json second = OfferHelper::offerItemList[0].toJson();
    second["priceTag"] = "other_price";
    second["discountWithoutTax"] = false;
    EXPECT_EQ(parked[0], first);
    EXPECT_EQ(parked[1], second);

    testenv::run(st().clearData());
    st().activePriceTag = QStringLiteral("price");
    testenv::run(st().setQueueOrder(rows.front()));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "11");
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{11});
    ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
    EXPECT_EQ(OfferHelper::offerIds, std::vector<QString>{QStringLiteral("44_11")});
    EXPECT_EQ(st().activePriceTag, "other_price");
    EXPECT_DOUBLE_EQ(st().grandTotal, 160.0);
    // The row itself stays.
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);
}

// A cart held at MRP comes back at MRP also while the order-type columns
// are off, so what is added after the recall is at MRP too.
TEST_F(PlaceOrderTest, CartHeldAtMrpComesBackAtMrp)
{
    category();
    DBDishes::addDishes(Json::array({item(51, "Soap", {{"mrp", "150"}}), item(52, "Comb", {{"mrp", "120"}})}));
    flag("mrp_price", true);
    flag("multiple_price", false);
    open();
    st().choosePriceTag(QStringLiteral("mrp"));
    ASSERT_EQ(st().activePriceTag, "mrp");
    auto punch = [this](const char *id) {
        const size_t before = AppConst::dishorederlist.size();
        const std::optional<DishPojo> d = DBDishes::getDishData(QString::fromLatin1(id));
        ASSERT_TRUE(d.has_value());
        testenv::run(BillingPunch::current().dishClick(*d, screen.get(), std::nullopt));
        ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == before + 1; }));
    };
    punch("51");
    DBQueue::addToQueue(QStringLiteral("0"));
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 1u);
    testenv::run(st().clearData());
    st().choosePriceTag(QStringLiteral("price"));
    ASSERT_EQ(st().activePriceTag, "price");

    testenv::run(st().setQueueOrder(rows.front()));
    EXPECT_EQ(st().activePriceTag, "mrp");
    punch("52");
    EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 270) < 0.005; })) << st().grandTotal;
}

TEST_F(PlaceOrderTest, RestoreDropsOnlyLinesAboveTheStock)
{
    category();
    const Json track{{"composite_item_track_stock", "true"}};
    DBDishes::addDishes(Json::array({item(21, "Exact", {{"composite_item_track_stock", "true"}, {"in_stock", "3"}}),
                                     item(22, "Short", {{"composite_item_track_stock", "true"}, {"in_stock", "2"}}),
                                     item(23, "Plenty", {{"composite_item_track_stock", "true"}, {"in_stock", "4"}}),
                                     item(24, "Loose", {{"composite_item_track_stock", "true"}, {"in_stock", "1"}}),
                                     item(25, "Odd", {{"composite_item_track_stock", "true"}, {"in_stock", "n/a"}})}));
    flag("lowstockpunch", false);
    loadProvider();
    open();
    for (const char *id : {"21", "22", "23", "25"}) addLine(line(id, "3", "10"));
    // A weighed line whose purchase and usage units differ is not checked.
    DishOrderPojo loose = line("24", "3", "10");
    loose.soldBy = QStringLiteral("weight");
    loose.pId = QStringLiteral("1");
    loose.uId = QStringLiteral("2");
    addLine(loose);
    AppConst::dishorederlist[1].dishname = QStringLiteral("Short");
    DBQueue::addToQueue(QStringLiteral("0"));
    const RowMap row = DBQueue::getOrders().front();
    testenv::run(st().clearData());
    feedback.events.clear();
    testenv::run(st().setQueueOrder(row));
    std::vector<QString> ids;
    for (const auto &l : AppConst::dishorederlist) ids.push_back(l.dishid.value_or(QString()));
    // Stock 3 for quantity 3 stays: the quantity may reach the stock.
    EXPECT_EQ(ids, (std::vector<QString>{"21", "23", "25", "24"}));
    EXPECT_EQ(AppConst::dishorederlist[0].inStock, "3");
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{QStringLiteral("Item Stock \nShort:2")});
}

// A parked cart that holds a loyalty reward line: the reward's units go
// back into the line they were taken from, and the stock is checked on the
// line as it comes back, not on each stored line alone.
TEST_F(PlaceOrderTest, RestoredRewardUnitsKeepTheLineWithinTheStock)
{
    category();
    DBDishes::addDishes(Json::array({item(21, "Cream", {{"composite_item_track_stock", "true"}, {"in_stock", "3"}})}));
    flag("lowstockpunch", false);
    loadProvider();
    open();
    struct Case {
        const char *name;
        const char *rewardQty;
        const char *restoredQty;
        std::vector<QString> toasts;
    };
    const std::vector<Case> cases = {
        {"the line reaches the stock", "1", "3", {}},
        // Each stored line (2 and 2) alone is within the stock; together they are not.
        {"the line would pass the stock", "2", "2", {QStringLiteral("Item Stock \nitem 21:3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DishOrderPojo plain = line("21", "2", "10");
        DishOrderPojo reward = plain;
        reward.qty = QString::fromLatin1(c.rewardQty);
        reward.offer = QStringLiteral(R"({"id":"77","type":"reelo_offer","discount_type":"percentage","discount_percentage":"10"})");
        reward.totDiscount = QStringLiteral("1");
        reward.bogoId = QStringLiteral("77_21");
        const Json stored = Json::array({plain.toJson(), reward.toJson()});
        testenv::run(st().clearData());
        feedback.events.clear();
        testenv::run(st().setQueueOrder(RowMap{{QStringLiteral("queuedata"), QString::fromStdString(stored.dump())}}));
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(AppConst::dishorederlist[0].qty, c.restoredQty);
        EXPECT_TRUE(OfferHelper::offerItemList.empty());
        EXPECT_EQ(feedback.toasts(), c.toasts);
    }
}

TEST_F(PlaceOrderTest, SaleTabsParkAndRestore)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea"), item(12, "Bun")}));
    flag("multiple_order", true);
    open();
    addLine(line("11", "2", "100"));
    testenv::run(st().cal());
    // To tab 2: tab 1's cart is parked, tab 2 starts empty.
    testenv::run(st().switchSale(2));
    EXPECT_EQ(st().currentSale, 2);
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(st().saleCounts, (std::array<int, 3>{1, 0, 0}));
    // Empty cart to tab 3: nothing parked for tab 2.
    testenv::run(st().switchSale(3));
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("2")).empty());
    // Back to tab 1: its cart returns.
    testenv::run(st().switchSale(1));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
    // Tapping the current tab does nothing.
    AppConst::dishorederlist[0].qty = QStringLiteral("5");
    testenv::run(st().switchSale(1));
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "5");

    // A new screen opens with tab 1's parked cart.
    testenv::run(st().clearData());
    screen.reset();
    open();
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_DOUBLE_EQ(st().grandTotal, 200.0);
}

// A tab whose card payment went in but whose sale did not store, or whose
// hand-over to the LAN master is unanswered, stays on: parked, it would come
// back as a new sale, charged again or stored twice. Neither alert offers
// to hold it.
TEST_F(PlaceOrderTest, ASaleThatMustStayIsNotParked)
{
    struct Case {
        const char *name;
        std::function<void(SaleIdentity &)> keep;
        std::function<QString()> told;
    };
    const Case cases[] = {
        {"approved card payment",
         [](SaleIdentity &s) {
             s.terminalPaid = SaleIdentity::TerminalPayment{QStringLiteral("nmi"), QStringLiteral("nmi"),
                                                            QStringLiteral("100.00"), QStringLiteral("TXN-1"),
                                                            QStringLiteral("Card")};
         },
         [] { return AppLocalizations::instance().translate("terminal_payment_kept").arg("100.00", "Card"); }},
        {"unanswered hand-over",
         [](SaleIdentity &s) {
             s.unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-1"}},
                                                      {}, {}};
         },
         [] { return SaleRouter::kLanHandOverUnsettledMsg; }},
    };
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("multiple_order", true);
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testenv::run(st().clearData());
        addLine(line("11", "1", "100"));
        testenv::run(st().cal());
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        c.keep(*sale);
        testenv::run(st().switchSale(2));
        EXPECT_EQ(st().currentSale, 1);
        EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("1")).empty());
        EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), c.told());
        {
            ClearCart clear(st().outletHelper);
            EXPECT_EQ(clear.findChild<QPushButton *>(QStringLiteral("addToQueue")), nullptr);
            ExitAppAlert exit(QStringLiteral("takeaway"));
            EXPECT_EQ(exit.findChild<QPushButton *>(QStringLiteral("addToQueue")), nullptr);
        }
    }
}

// One cart, one place: an emptied tab does not get its lines back, and a
// cart held from a tab is not on the tab as well.
TEST_F(PlaceOrderTest, EmptiedTabKeepsNoParkedCart)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("multiple_order", true);
    open();
    addLine(line("11", "1", "100"));
    testenv::run(st().cal());
    testenv::run(st().switchSale(2));
    testenv::run(st().switchSale(1));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);

    // The line removed with minus on the cart.
    ItemPunchHelper punch;
    testenv::run(punch.decQty(AppConst::dishorederlist[0], 0, screen.get()));
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.empty() && st().totalQty == 0; }));
    testenv::run(st().switchSale(2));
    testenv::run(st().switchSale(1));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_DOUBLE_EQ(st().grandTotal, 0.0);
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("1")).empty());

    // A restored tab held through "exit and park": one row, in the held list.
    addLine(line("11", "1", "100"));
    testenv::run(st().cal());
    testenv::run(st().switchSale(2));
    testenv::run(st().switchSale(1));
    auto *alert = new ExitAppAlert(QStringLiteral("takeaway"));
    auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
    QPushButton *queue = alert->findChild<QPushButton *>(QStringLiteral("addToQueue"));
    ASSERT_NE(queue, nullptr);
    QTest::mouseClick(queue, Qt::LeftButton);
    testenv::run(std::move(task));
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("1")).empty());
    screen.reset();
    open();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

TEST_F(PlaceOrderTest, ClearCartAlert)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("multiple_order", true);
    open();
    addLine(line("11", "1", "100"));
    DBQueue::addToQueue(QStringLiteral("1"));
    // Park from the alert: the queue gets the cart, the sale is cleared.
    auto *alert = new ClearCart(st().outletHelper);
    auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
    QPushButton *queue = alert->findChild<QPushButton *>(QStringLiteral("addToQueue"));
    ASSERT_NE(queue, nullptr);
    QTest::mouseClick(queue, Qt::LeftButton);
    testenv::run(std::move(task));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);
    // Held, the cart is no longer on its tab.
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("1")).empty());

    // "Yes" deletes the current tab's row.
    addLine(line("11", "1", "100"));
    auto *yes = new ClearCart(st().outletHelper);
    auto t2 = trevkoAlert::openAlertDialog(screen.get(), yes);
    yes->yesTap();
    testenv::run(std::move(t2));
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("1")).empty());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

// A bill whose card payment went in but whose sale did not store: the clear
// alert says what was paid and how, and offers no hold (a held cart would be
// charged again when it comes back).
TEST_F(PlaceOrderTest, ClearCartAlertNamesAnApprovedTerminalPayment)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    addLine(line("11", "1", "100"));
    PlaceOrderGlobals::currentSale()->terminalPaid =
        SaleIdentity::TerminalPayment{QStringLiteral("nmi"), QStringLiteral("nmi"), QStringLiteral("100.00"),
                                      QStringLiteral("TXN-1"), QStringLiteral("Card")};
    auto *alert = new ClearCart(st().outletHelper);
    auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
    EXPECT_EQ(alert->findChild<QPushButton *>(QStringLiteral("addToQueue")), nullptr);
    auto *msg = alert->findChild<QLabel *>(QStringLiteral("message"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text(),
              AppLocalizations::instance().translate("terminal_payment_kept_clear").arg("100.00", "Card"));
    // Cleared knowingly, the bill and its payment are gone: the next bill is a sale of its own.
    alert->yesTap();
    testenv::run(std::move(task));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_FALSE(PlaceOrderGlobals::currentSale()->terminalPaid);

    addLine(line("11", "1", "100"));
    auto *plain = new ClearCart(st().outletHelper);
    EXPECT_NE(plain->findChild<QPushButton *>(QStringLiteral("addToQueue")), nullptr);
    delete plain;
}

// A sale handed to the LAN master without an answer may be stored there:
// neither "yes" of the clear alert nor that of the leave alert drops it; the
// cart and the sale stay to be paid again, and the cashier is told why.
TEST_F(PlaceOrderTest, AnUnansweredHandOverIsNotDroppedByAYes)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    addLine(line("11", "1", "100"));
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    sale->lanUid = QStringLiteral("c-7");
    sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-7"}}, {}, {}};
    struct Case {
        const char *name;
        std::function<QFrame *()> make;
        std::function<void(QFrame *)> yes;
    };
    const Case cases[] = {
        {"clear cart", [this] { return new ClearCart(st().outletHelper); },
         [](QFrame *f) { static_cast<ClearCart *>(f)->yesTap(); }},
        {"leave the sale", [] { return new ExitAppAlert(QStringLiteral("takeaway")); },
         [](QFrame *f) { static_cast<ExitAppAlert *>(f)->yesTap(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.events.clear();
        QFrame *alert = c.make();
        auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
        c.yes(alert);
        const DialogResult r = testenv::run(std::move(task));
        EXPECT_FALSE(r.has_value() && r->toString() == "exit") << "the app would close";
        EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
        EXPECT_TRUE(sale->unsettled.has_value());
        EXPECT_EQ(sale->lanUid, "c-7");
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});
    }
}

// The quick tab, back to take-away from another order type, does not drop
// a cart whose hand-over to the LAN master is unanswered.
TEST_F(PlaceOrderTest, TheQuickTabKeepsAnUnansweredHandOver)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    addLine(line("11", "1", "100"));
    st().PlaceOrderFields::orderType = QStringLiteral("delivery");
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-8"}}, {}, {}};
    auto *tabs = screen->findChild<OrderActionUI *>();
    ASSERT_NE(tabs, nullptr);
    OrderActionTab *quick = tabs->tab(QStringLiteral("takeaway"));
    ASSERT_NE(quick, nullptr);
    feedback.events.clear();
    QTest::mouseClick(quick, Qt::LeftButton);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{SaleRouter::kLanHandOverUnsettledMsg});

    // Nor a cart whose card payment was taken and kept for the bill.
    PlaceOrderGlobals::startNewSale();
    const std::shared_ptr<SaleIdentity> paid = PlaceOrderGlobals::currentSale();
    paid->terminalPaid = SaleIdentity::TerminalPayment{"nmi", "card", "100.00", "TXN-8", "Card"};
    feedback.events.clear();
    QTest::mouseClick(quick, Qt::LeftButton);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(PlaceOrderGlobals::currentSale(), paid);
    EXPECT_TRUE(paid->terminalPaid.has_value());
    ASSERT_EQ(feedback.toasts().size(), 1u);
    EXPECT_TRUE(feedback.toasts()[0].contains(QStringLiteral("100.00")))
        << "expected a word of the kept payment of 100.00, got: " << feedback.toasts()[0].toStdString();
    st().PlaceOrderFields::orderType = QStringLiteral("takeaway");
    PlaceOrderGlobals::startNewSale();
}

TEST_F(PlaceOrderTest, ExitAlert)
{
    category();
    open();
    addLine(line("11", "1", "100"));
    {
        ExitAppAlert dinein(QStringLiteral("dinein"));
        EXPECT_EQ(dinein.findChild<QPushButton *>(QStringLiteral("addToQueue")), nullptr);
    }
    auto *alert = new ExitAppAlert(QStringLiteral("takeaway"));
    auto task = trevkoAlert::openAlertDialog(screen.get(), alert);
    QPushButton *queue = alert->findChild<QPushButton *>(QStringLiteral("addToQueue"));
    ASSERT_NE(queue, nullptr);
    QTest::mouseClick(queue, Qt::LeftButton);
    const DialogResult r = testenv::run(std::move(task));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->toString(), "exit");
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_EQ(DBQueue::getOrders().size(), 1u);

    auto *no = new ExitAppAlert(QStringLiteral("takeaway"));
    auto t2 = trevkoAlert::openAlertDialog(screen.get(), no);
    no->noTap();
    EXPECT_FALSE(testenv::run(std::move(t2)).has_value());
}

// A line comes back from a sale tab or a held cart with what it carries: its
// quantity slab (5 at the slab price 90, minus to 4 is 400, not 360), its
// percent discount (10 % on 2 x 100, plus to 3 is 270, not 280), its HSN
// code, and its package (still a package line, so checkout asks for the
// customer and books it).
TEST_F(PlaceOrderTest, ParkedLinesComeBackWithWhatTheyCarry)
{
    category();
    DBDishes::addDishes(Json::array({item(41, "Rice"), item(42, "Tea"), item(43, "Massage")}));
    flag("multiple_order", true);
    open();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held cart" : "sale tab");
        testenv::run(st().clearData());
        DishOrderPojo rice = line("41", "5", "100");
        rice.qtySlabs = QStringLiteral(R"([{"min_qty":"5","price":"90"}])");
        rice.hsnNo = QStringLiteral("1006");
        DishOrderPojo tea = line("42", "2", "100");
        tea.discount = QString();
        tea.discountPer = QStringLiteral("10");
        tea.totDiscount = QStringLiteral("20.00");
        DishOrderPojo massage = line("43", "1", "0");
        massage.packageId = QStringLiteral("6");
        massage.packageName = QStringLiteral("Spa 5");
        massage.orderdetailid = QStringLiteral("88040");
        massage.maxQty = QStringLiteral("2");
        massage.packageItem = makeList<ComboItem>({ComboItem{QStringLiteral("43"), QStringLiteral("Massage"), QStringLiteral("5")}});
        addLine(rice);
        addLine(tea);
        addLine(massage);
        testenv::run(st().cal());
        ASSERT_NEAR(st().grandTotal, 630.0, 0.005);

        if (held) {
            DBQueue::addToQueue(QStringLiteral("0"));
            const RowMap row = DBQueue::getOrders().front();
            testenv::run(st().clearData());
            testenv::run(st().setQueueOrder(row));
            DBQueue::deleteById(rec::colTextForm(row, "id"));
        } else {
            testenv::run(st().switchSale(2));
            ASSERT_TRUE(AppConst::dishorederlist.empty());
            testenv::run(st().switchSale(1));
        }
        ASSERT_EQ(AppConst::dishorederlist.size(), 3u);
        EXPECT_NEAR(st().grandTotal, 630.0, 0.005);
        EXPECT_EQ(AppConst::dishorederlist[0].hsnNo, "1006");
        const DishOrderPojo &pkg = AppConst::dishorederlist[2];
        EXPECT_EQ(pkg.packageId, "6");
        EXPECT_EQ(pkg.packageName, "Spa 5");
        EXPECT_EQ(pkg.maxQty, "2");
        ASSERT_TRUE(pkg.packageItem);
        EXPECT_EQ(pkg.packageItem->size(), 1u);
        EXPECT_TRUE(st().packageInCart);

        ItemPunchHelper punch;
        testenv::run(punch.decQty(AppConst::dishorederlist[0], 0, screen.get()));
        EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 580.0) < 0.005; })) << st().grandTotal;
        testenv::run(punch.incQty(AppConst::dishorederlist[1], 1, screen.get()));
        EXPECT_TRUE(testenv::waitUntil([&] { return std::fabs(st().grandTotal - 670.0) < 0.005; })) << st().grandTotal;
    }
}

// A cart brought back in another price column: the search list shows that
// column's prices, the ones a tap now charges.
TEST_F(PlaceOrderTest, RecalledCartInAnotherColumnRefreshesTheSearchList)
{
    category();
    flag("multiple_price", true);
    setting("price_label", QStringLiteral("Retail"));
    setting("other_price_label", QStringLiteral("Wholesale"));
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"other_price", "80"}}), item(12, "Bun")}));
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    st().choosePriceTag(QStringLiteral("other_price"));
    addLine(line("11", "1", "80"));
    DBQueue::addToQueue(QStringLiteral("0"));
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 1u);
    resetCart();
    st().choosePriceTag(QStringLiteral("price"));
    search->field()->setText(QStringLiteral("Tea"));
    ASSERT_EQ(search->results().size(), 1u);
    ASSERT_EQ(search->results()[0].price, "100");

    testenv::run(st().setQueueOrder(rows.front()));
    ASSERT_EQ(st().activePriceTag, "other_price");
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].price, "80");
    testenv::run(search->tapRow(0));
    ASSERT_TRUE(testenv::waitUntil(
        [] { return AppConst::dishorederlist.size() == 1 && AppConst::dishorederlist[0].qty == QStringLiteral("2"); }));
    EXPECT_DOUBLE_EQ(st().grandTotal, 160.0);
}
