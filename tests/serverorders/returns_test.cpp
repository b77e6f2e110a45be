// The sale return from the server order detail against the fake outlet
// server: store credit only for a recorded return, quantities held to what
// is left, the lines and unit prices handed over, which bills offer a
// refund, and outside text drawn as plain text on the order screens.

#include "deliveryorders/delivery_fixture.h"
#include "support/network_idle.h"

#include "database/db_order.h"
#include "database/key_const.h"
#include "model/discount_rule.h"
#include "helper/app_const.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/online_order_list_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/order_widgets.h"
#include "screens/orders/sale_return_screen.h"
#include "screens/orders/server_order_page.h"
#include "rules/server_order_rules.h"
#include "ui/common/routegenerator.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace dofix;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// What a customer of an online order may type as a name or a note.
const QString kMarkup = QStringLiteral("<b>PAID ONLINE</b><img width=3000 src=\"/etc/velna/logo.png\">");

class ReturnsTest : public DeliveryTest {
protected:
    void SetUp() override
    {
        DeliveryTest::SetUp();
        KeyConst::saveString("type", QStringLiteral("1"));
        KeyConst::saveString("waiterid", QStringLiteral("31"));
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
        Navigator::setRoot(&nav);
        nav.resize(800, 1100);
        nav.show();
        nav.pushReplacementNamed(QStringLiteral("QueueOrderList"));
    }
    void TearDown() override
    {
        while (nav.depth() > 0) nav.pop();
        Navigator::setRoot(nullptr);
        detail.reset();
        DeliveryTest::TearDown();
    }

    OrderDetailScreen *openDetail(const Json &reply)
    {
        server.setReply("get_order_details", Reply::json(reply));
        detail = std::make_unique<OrderDetailScreen>(QStringLiteral("9005"), [] {});
        detail->setParent(&window);
        detail->resize(800, 1100);
        detail->show();
        EXPECT_TRUE(testenv::waitUntil([&] { return find<QWidget>(detail.get(), "detailUI") != nullptr; }));
        return detail.get();
    }
    static SaleReturnScreen *openReturn()
    {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *s = qobject_cast<SaleReturnScreen *>(h->content())) return s;
        return nullptr;
    }
    QString field(const Fields &f, const char *key) const
    {
        for (const auto &[k, v] : f)
            if (k == QLatin1String(key)) return v;
        return QStringLiteral("<none>");
    }
    int toastCount() const { return int(feedback.toasts().size()); }
    // DM-1's two Rice at 40 shown in `s` to be returned to store credit.
    void returnBothToCredit(SaleReturnScreen &s)
    {
        s.setParent(&window);
        s.show();
        s.setMode(QStringLiteral("store_credit"));
        s.setQty(0, 2);
    }
    // Ravi at 9000000010 as the next answer of the store credit's customer dialog.
    static void answerRaviForCredit()
    {
        QVariantMap customer;
        customer.insert(QStringLiteral("phone"), QStringLiteral("9000000010"));
        customer.insert(QStringLiteral("name"), QStringLiteral("Ravi"));
        DialogScript::push(QStringLiteral("CustomerForCreditDialog"), QVariant(customer));
    }

    Navigator nav;
    std::unique_ptr<OrderDetailScreen> detail;
};

Json paidOrder(const char *lines)
{
    Json o = J(R"({"success":1,"order_id":"9005","order_no":"DM-9005","order_type":"Take Away","status":"3",
      "pay_mode":"1","payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:15:00","cust_name":"Anita Rao",
      "grand_total":"160","discount":"0"})");
    o["order_details"] = J(lines);
    return o;
}

int plainQty(const Json &order, bool *whole)
{
    return QString::fromStdString(order["order_details"][0]["quantity"].get<std::string>()).toInt(whole);
}

} // namespace

// A refused return credits nothing, however often it is tried; the one the
// server records is credited once, unless the server credited it itself.
TEST_F(ReturnsTest, StoreCreditOnlyForTheRecordedReturnAndOnce)
{
    struct Case {
        const char *name;
        std::vector<const char *> replies; // create_sale_return, in order
        int credits;
    };
    const std::vector<Case> cases = {
        {"two refusals, then recorded", {R"({"success":0,"message":"busy"})", R"({"success":0})", R"({"success":1})"}, 1},
        {"recorded and credited by the server", {R"({"success":1,"wallet_credited":true})"}, 0},
        {"recorded at once", {R"({"success":1})"}, 1},
    };
    server.setReply("add_customer", Reply::json(J(R"({"success":1,"customer_details":{"id":"55","name":"Ravi"}})")));
    server.setReply("add_wallet_balance", Reply::json(J(R"({"success":1})")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        for (const char *r : c.replies) server.queueReply("create_sale_return", Reply::json(J(r)));
        SaleReturnScreen s(QStringLiteral("DM-1"), 0, QString(), {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "2"}}});
        returnBothToCredit(s);
        answerRaviForCredit();
        for (size_t attempt = 0; attempt + 1 < c.replies.size(); ++attempt) {
            const int before = toastCount();
            testenv::run(s._submit());
            ASSERT_EQ(toastCount(), before + 1);
            EXPECT_EQ(feedback.toasts().back(), "Return failed, please retry");
            EXPECT_FALSE(s.recorded().has_value());
            EXPECT_EQ(count("add_wallet_balance"), 0) << "after refusal " << attempt + 1;
        }
        testenv::run(s._submit());
        ASSERT_TRUE(s.recorded().has_value());
        EXPECT_EQ(count("create_sale_return"), int(c.replies.size()));
        EXPECT_EQ(count("add_customer"), 1); // the customer made once stays
        ASSERT_EQ(count("add_wallet_balance"), c.credits);
        if (c.credits == 1) {
            const Fields f = lastForm("add_wallet_balance");
            EXPECT_EQ(field(f, "customer_id"), "55");
            EXPECT_EQ(field(f, "amount"), "80.00");
            EXPECT_EQ(field(f, "payment_mode"), "store_credit");
        }
        // Pressed again after the return is recorded: nothing more is sent.
        testenv::run(s._submit());
        EXPECT_EQ(count("create_sale_return"), int(c.replies.size()));
        EXPECT_EQ(count("add_wallet_balance"), c.credits);
    }
}

// The customer a store credit is for, when its add got no answer, may be on
// the server: the next try looks the phone up first. Found: that customer
// takes the credit and no second one is made; the server's "none": the add
// goes; a refused look-up is said, and neither the customer nor the return
// is sent.
TEST_F(ReturnsTest, ACustomerAddWithoutAnAnswerIsLookedUpBeforeTheCreditIsTriedAgain)
{
    const QString lost = "The request got no answer: the server may have recorded it. Check before trying again.";
    const struct {
        const char *what;
        Reply lookUp;
        int adds;         // add_customer sent in all
        const char *cust; // the customer the return went to; "" when it did not go
    } cases[] = {
        {"the server has the customer",
         Reply::json(J(R"([{"id":"66","name":"Ravi","phone_no":"90000000101"},{"id":"65","name":"Ravi","phone_no":"9000000010"}])")),
         1, "65"},
        {"the server has none under the number", Reply::json(J(R"([{"id":"66","name":"Ravi","phone_no":"90000000101"}])")), 2,
         "55"},
        {"the look-up is refused", Reply::json(J(R"({"success":0,"message":"Search is down"})"), 500), 1, ""},
    };
    server.setReply("add_wallet_balance", Reply::json(J(R"({"success":1})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        DialogScript::clear();
        server.setReply("add_customer", Reply::dropped());
        SaleReturnScreen s(QStringLiteral("DM-1"), 0, QString(), {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "2"}}});
        returnBothToCredit(s);
        answerRaviForCredit();
        testenv::run(s._submit());
        EXPECT_EQ(feedback.toasts().back(), lost);
        ASSERT_EQ(count("add_customer"), 1);
        EXPECT_EQ(count("create_sale_return"), 0);

        server.setReply("add_customer", Reply::json(J(R"({"success":1,"customer_details":{"id":"55","name":"Ravi"}})")));
        server.setReply("search_customer", c.lookUp);
        answerRaviForCredit();
        testenv::run(s._submit());
        EXPECT_EQ(count("add_customer"), c.adds);
        if (*c.cust) {
            ASSERT_EQ(count("create_sale_return"), 1);
            EXPECT_EQ(field(lastForm("create_sale_return"), "cust_id"), c.cust);
        } else {
            EXPECT_EQ(count("create_sale_return"), 0);
            EXPECT_EQ(feedback.toasts().back(),
                      "The customer may already be on the server, but it could not be read: Search is down. Try again.");
        }
    }
}

// Store credit on a bill that names its customer goes to that customer: the
// cashier is not asked for a phone and a name again. A bill with no customer
// still asks.
TEST_F(ReturnsTest, StoreCreditTakesTheBillsCustomer)
{
    server.setReply("add_customer", Reply::json(J(R"({"success":0,"message":"A customer with this phone number is already registered.",
        "customer_details":{"id":"71","name":"Anita Rao","phone_no":"9845012345"}})")));
    server.setReply("add_wallet_balance", Reply::json(J(R"({"success":1})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    struct Case { const char *name; const char *customer; bool asked; const char *phone; const char *custName; };
    const Case cases[] = {
        {"the bill names its customer", R"({"cust_name":"Anita Rao","cust_phone":"9845012345"})", false, "9845012345",
         "Anita Rao"},
        {"a bill with no customer", R"({"cust_name":"","cust_phone":""})", true, "9000000010", "Ravi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        DialogScript::clear();
        Json o = paidOrder(R"([{"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"80","price":"160","status":"2"}])");
        o.update(J(c.customer));
        OrderDetailScreen *d = openDetail(o);
        (void)d->btnClick(QStringLiteral("retailReturn"));
        SaleReturnScreen *s = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
        QPointer<SaleReturnScreen> guard(s);
        QTest::mouseClick(find<QWidget>(s, "mode_store_credit"), Qt::LeftButton);
        QTest::mouseClick(find<QWidget>(find<QWidget>(s, "line_0"), "plus"), Qt::LeftButton);
        QVariantMap typed;
        typed.insert(QStringLiteral("phone"), QStringLiteral("9000000010"));
        typed.insert(QStringLiteral("name"), QStringLiteral("Ravi"));
        DialogScript::push(QStringLiteral("CustomerForCreditDialog"), QVariant(typed));
        QTest::mouseClick(find<QWidget>(s, "refundButton"), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return count("create_sale_return") == 1; }));
        EXPECT_EQ(DialogScript::opened().contains("CustomerForCreditDialog"), c.asked);
        ASSERT_EQ(count("add_customer"), 1);
        EXPECT_EQ(field(lastForm("add_customer"), "phone_no"), c.phone);
        EXPECT_EQ(field(lastForm("add_customer"), "name"), c.custName);
        const Fields ret = lastForm("create_sale_return");
        EXPECT_EQ(field(ret, "cust_id"), "71");
        EXPECT_EQ(field(ret, "refund_mode"), "store_credit");
        ASSERT_TRUE(testenv::waitUntil([&] { return count("add_wallet_balance") == 1; }));
        EXPECT_EQ(field(lastForm("add_wallet_balance"), "customer_id"), "71");
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
    }
}

// Quantities picked while the earlier returns are still being asked for go
// back only as far as the line has units left.
TEST_F(ReturnsTest, PickedBeforeTheEarlierReturnsAnswerIsHeldToWhatIsLeft)
{
    struct Case {
        const char *name;
        const char *returned; // get_order_returns "returned"
        int picked;
        int sent;             // 0: nothing is sent
        const char *amount;
    };
    const Case cases[] = {
        {"sold 3, 2 returned, 3 picked", R"({"1":"2"})", 3, 1, "40.00"},
        {"sold 3, none returned, 3 picked", R"({})", 3, 3, "120.00"},
        {"sold 3, all returned, 2 picked", R"({"1":3})", 2, 0, ""},
    };
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("get_order_returns", Reply::stalled());
        auto *s = new SaleReturnScreen(QStringLiteral("DM-9005"), 9005, QString(),
                                       {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "3"}}});
        s->setParent(&window);
        s->show();
        ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") == 1; }));
        for (int i = 0; i < c.picked; ++i) click(find<QWidget>(s, "line_0"), "plus");
        ASSERT_EQ(s->quantities().front(), c.picked);
        int index = -1;
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == QLatin1String("get_order_returns")) index = int(i);
        ASSERT_TRUE(server.release(index, Reply::json(Json{{"success", 1}, {"returned", J(c.returned)}})));
        ASSERT_TRUE(testenv::waitUntil([&] { return !s->returned().empty() || std::string(c.returned) == "{}"; }));
        testenv::waitUntil([] { return false; }, 50); // the reply is drawn
        const int before = toastCount();
        testenv::run(s->_submit());
        if (c.sent == 0) {
            EXPECT_EQ(count("create_sale_return"), 0);
            ASSERT_EQ(toastCount(), before + 1);
            EXPECT_EQ(feedback.toasts().back(), "Select at least one item to return");
        } else {
            ASSERT_EQ(count("create_sale_return"), 1);
            const Fields f = lastForm("create_sale_return");
            EXPECT_EQ(field(f, "refund_amount"), c.amount);
            const Json items = Json::parse(field(f, "items_json").toStdString());
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]["qty"], c.sent);
        }
        EXPECT_EQ(s->quantities().front(), c.sent);
        delete s;
    }
}

// Returns are kept by dish and every later road counts them against the
// dish's dearest open lines: a unit picked on a cheaper line while a dearer
// one is open goes back at the dearer price, else the customer would never
// be given the difference; a pick on a line already counted back moves to
// the line still open instead of being refused.
TEST_F(ReturnsTest, APickOfADishOnTwoPricesGoesBackAsItsDearestOpenUnit)
{
    struct Case {
        const char *name;
        const char *returned; // get_order_returns "returned"
        int pickedLine;
        double sentPrice;
        const char *amount;
    };
    const Case cases[] = {
        {"none back, the cheaper line picked", R"({"2":1})", 0, 40, "40.00"},
        {"none back, the dearer line picked", R"({"2":1})", 1, 40, "40.00"},
        {"the dearer back, the cheaper line picked", R"({"1":1})", 0, 30, "30.00"},
        {"the dearer back, the dearer line picked", R"({"1":1})", 1, 30, "30.00"},
    };
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    const std::vector<std::map<QString, QString>> lines = {
        {{"dish_id", "1"}, {"dish_name", "Milk"}, {"price", "30"}, {"max_qty", "1"}},
        {{"dish_id", "1"}, {"dish_name", "Milk"}, {"price", "40"}, {"max_qty", "1"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("get_order_returns", Reply::stalled());
        auto s = std::make_unique<SaleReturnScreen>(QStringLiteral("DM-9007"), 9007, QString(), lines);
        s->setParent(&window);
        s->show();
        ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") == 1; }));
        s->setQty(c.pickedLine, 1);
        int index = -1;
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == QLatin1String("get_order_returns")) index = int(i);
        ASSERT_TRUE(server.release(index, Reply::json(Json{{"success", 1}, {"returned", J(c.returned)}})));
        ASSERT_TRUE(testenv::waitUntil([&] { return !s->returned().empty(); }));
        testenv::run(s->_submit());
        ASSERT_EQ(count("create_sale_return"), 1);
        const Fields f = lastForm("create_sale_return");
        EXPECT_EQ(field(f, "refund_amount"), c.amount);
        const Json items = Json::parse(field(f, "items_json").toStdString());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]["qty"], 1);
        EXPECT_DOUBLE_EQ(items[0]["price"].get<double>(), c.sentPrice);
    }

    // On the screen: the cheaper line opens to picks once the dearer one is
    // picked in full, and the dearer pick is taken back only after it.
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"2":1}})")));
    SaleReturnScreen s(QStringLiteral("DM-9007"), 9007, QString(), lines);
    s.setParent(&window);
    s.show();
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.returned().empty(); }));
    auto enabled = [&s](const char *line, const char *button) {
        return find<QToolButton>(find<QWidget>(&s, line), button)->isEnabled();
    };
    EXPECT_FALSE(enabled("line_0", "plus"));
    EXPECT_TRUE(enabled("line_1", "plus"));
    click(find<QWidget>(&s, "line_1"), "plus");
    EXPECT_TRUE(enabled("line_0", "plus"));
    click(find<QWidget>(&s, "line_0"), "plus");
    EXPECT_EQ(s.quantities(), (std::vector<int>{1, 1}));
    EXPECT_FALSE(enabled("line_1", "minus"));
    EXPECT_TRUE(enabled("line_0", "minus"));
    EXPECT_EQ(s._refundTotal(), 70);
    s.setParent(nullptr);
}

// What a return screen shows is what it sends: the earlier returns that
// answer after the picks refit them at once, returns another till made
// since the screen read them refuse the refund with the picks refitted, and
// the screen's own first read answering late does not bring back the older
// count.
TEST_F(ReturnsTest, TheRefundShownIsTheRefundSentWhateverAnswersLate)
{
    enum class Order { LoadAfterPicks, OtherTillSince, LoadAfterRefund };
    struct Case {
        const char *name;
        Order order;
        bool firstPressSends;
    };
    const Case cases[] = {
        {"the earlier returns answer after the picks", Order::LoadAfterPicks, true},
        {"another till returned after the screen read", Order::OtherTillSince, false},
        {"the first read answers after the refund's", Order::LoadAfterRefund, false},
    };
    const char *lines = R"([
      {"orderdetailid":"L1","dishid":"1","dishname":"Soap","quantity":"1","price":"30","status":"2"},
      {"orderdetailid":"L2","dishid":"1","dishname":"Soap","quantity":"2","price":"80","status":"2"}])";
    const Json order = paidOrder(lines);
    const Json none = Json{{"success", 1}, {"returned", Json::object()}};
    const Json oneBack = Json{{"success", 1}, {"returned", Json{{"1", 1}}}};
    server.setReply("get_order_details", Reply::json(order));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("get_order_returns", c.order == Order::OtherTillSince ? Reply::json(none) : Reply::stalled());
        Order_DetailPojo seen = Order_DetailPojo::fromJson(order);
        auto s = std::make_unique<SaleReturnScreen>(QStringLiteral("DM-9005"), 9005, QString(),
                                                    serverorder::returnableLines(seen));
        s->setOrder(seen);
        s->setParent(&window);
        s->show();
        ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") == 1; }));
        const int load = int(server.requests().size()) - 1;
        if (c.order == Order::OtherTillSince) testenv::waitUntil([] { return false; }, 50); // its answer is drawn
        // Two units picked on the dearer line while it looks fully open.
        click(find<QWidget>(s.get(), "line_1"), "plus");
        click(find<QWidget>(s.get(), "line_1"), "plus");
        ASSERT_EQ(s->quantities(), (std::vector<int>{0, 2}));
        // One unit of the dearer line is back on the server.
        server.setReply("get_order_returns", Reply::json(oneBack));
        if (c.order == Order::LoadAfterPicks) {
            ASSERT_TRUE(server.release(load, Reply::json(oneBack)));
            ASSERT_TRUE(testenv::waitUntil([&] { return !s->returned().empty(); }));
            EXPECT_EQ(s->quantities(), (std::vector<int>{1, 1}));
            EXPECT_EQ(find<QPushButton>(s.get(), "refundButton")->text(), "Refund 70.00  (cash)");
        }
        int toasts = toastCount();
        click(s.get(), "refundButton");
        ASSERT_TRUE(testenv::waitUntil([&] { return count("create_sale_return") == 1 || toastCount() > toasts; }));
        if (!c.firstPressSends) {
            EXPECT_EQ(count("create_sale_return"), 0);
            EXPECT_EQ(s->quantities(), (std::vector<int>{1, 1}));
            EXPECT_EQ(find<QPushButton>(s.get(), "refundButton")->text(), "Refund 70.00  (cash)");
            if (c.order == Order::LoadAfterRefund) {
                ASSERT_TRUE(server.release(load, Reply::json(none)));
                ASSERT_TRUE(testenv::waitUntil([] { return testenv::networkIdle(); }));
                EXPECT_EQ(s->returned(), (std::map<QString, int>{{QStringLiteral("1"), 1}}));
                EXPECT_EQ(s->quantities(), (std::vector<int>{1, 1}));
            }
            toasts = toastCount();
            click(s.get(), "refundButton");
            ASSERT_TRUE(testenv::waitUntil([&] { return count("create_sale_return") == 1 || toastCount() > toasts; }));
        }
        ASSERT_EQ(count("create_sale_return"), 1);
        const Fields f = lastForm("create_sale_return");
        EXPECT_EQ(field(f, "refund_amount"), "70.00");
        EXPECT_EQ(Json::parse(field(f, "items_json").toStdString()),
                  J(R"([{"dish_id":"1","dish_name":"Soap","qty":1,"price":30.0,"amount":30.0},
                        {"dish_id":"1","dish_name":"Soap","qty":1,"price":40.0,"amount":40.0}])"));
        s->setParent(nullptr);
    }
}

// A dish on two lines with units back: at one price the first line has come
// back first; at two prices the units back are the dearer line's, so what is
// left to return is the cheaper line's and no till refunds a unit twice at
// the dearer price.
TEST_F(ReturnsTest, TheSameDishOnTwoLinesKeepsWhatIsLeftOfTheOther)
{
    struct Case {
        const char *name;
        const char *returned;
        const char *firstPrice, *firstSold, *secondPrice, *secondSold;
        int firstLeft, secondLeft;
    };
    const Case cases[] = {
        {"one price, one unit back", R"({"1":1})", "40", "1", "40", "1", 0, 1},
        {"the cheaper line first, the dearer back", R"({"1":4})", "30", "3", "40", "4", 3, 0},
        {"the dearer line first and back", R"({"1":4})", "40", "4", "30", "3", 0, 3},
        {"the dearer back and one more", R"({"1":5})", "30", "3", "40", "4", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get_order_returns", Reply::json(Json{{"success", 1}, {"returned", J(c.returned)}}));
        SaleReturnScreen s(QStringLiteral("DM-9006"), 9006, QString(),
                           {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", c.firstPrice}, {"max_qty", c.firstSold}},
                            {{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", c.secondPrice}, {"max_qty", c.secondSold}}});
        s.setParent(&window);
        s.show();
        ASSERT_TRUE(testenv::waitUntil([&] { return !s.returned().empty(); }));
        EXPECT_EQ(s._remaining(0), c.firstLeft);
        EXPECT_EQ(s._remaining(1), c.secondLeft);
        s.setParent(nullptr);
    }
}

// The detail hands the return the lines not cancelled, each unit at what
// it was sold for after the line's discount.
TEST_F(ReturnsTest, TheDetailHandsOverOpenLinesAtTheirSoldPrice)
{
    Json o = paidOrder(R"([
        {"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"100","price":"200","discount":"40","status":"2"},
        {"orderdetailid":"L2","dishid":"2","dishname":"Bread","quantity":"1","priceperdish":"40","price":"40","status":"3"},
        {"orderdetailid":"L3","dishid":"3","dishname":"Tea","quantity":"1","priceperdish":"30","price":"30","status":"2"}])");
    o["grand_total"] = "190"; // what the open lines came to
    OrderDetailScreen *d = openDetail(o);
    (void)d->btnClick(QStringLiteral("retailReturn"));
    SaleReturnScreen *s = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
    // Read at the tap and by the screen: at least once, however late the poll.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") >= 1; }));
    ASSERT_EQ(s->quantities().size(), 2u); // the cancelled bread is not offered
    EXPECT_EQ(find<QLabel>(find<QWidget>(s, "line_0"), "title")->text(), "Rice");
    EXPECT_EQ(find<QLabel>(find<QWidget>(s, "line_1"), "title")->text(), "Tea");
    EXPECT_EQ(find<QLabel>(find<QWidget>(s, "line_0"), "subtitle")->text(), "Price 80.00  \u2022  Sold 2");
    s->setQty(0, 2);
    s->setQty(1, 1);
    EXPECT_EQ(find<QPushButton>(s, "refundButton")->text(), "Refund 190.00  (cash)");
}

// A returned unit goes back at its share of what the bill took: points
// redeemed or a discount taken before tax come off it, and a whole return
// gives back the grand total at most.
TEST_F(ReturnsTest, AReturnGivesBackTheLinesShareOfWhatWasPaid)
{
    struct Case {
        const char *name;
        const char *lines;
        const char *order; // members merged into the order
        const char *unitPrice;
        const char *whole; // the refund of every unit
    };
    const Case cases[] = {
        {"50 paid in points on 2 x 100",
         R"([{"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"100","price":"200","status":"2"}])",
         R"({"grand_total":"150","redeem_points":"{\"redeem_points\":\"500\",\"redeem_amount\":\"50\"}"})", "75.00",
         "150.00"},
        {"10 off before tax on a line of 118",
         R"([{"orderdetailid":"L1","dishid":"1","dishname":"Soap","quantity":"1","priceperdish":"118","price":"118","discount":"10","status":"2"}])",
         R"({"grand_total":"106.20"})", "106.20", "106.20"},
        {"no discount beyond the lines",
         R"([{"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"80","price":"160","status":"2"}])",
         R"({"grand_total":"160"})", "80.00", "160.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o = paidOrder(c.lines);
        o.update(J(c.order));
        OrderDetailScreen *d = openDetail(o);
        (void)d->btnClick(QStringLiteral("retailReturn"));
        SaleReturnScreen *s = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
        ASSERT_EQ(s->quantities().size(), 1u);
        EXPECT_TRUE(find<QLabel>(find<QWidget>(s, "line_0"), "subtitle")->text().startsWith(QStringLiteral("Price ") + c.unitPrice));
        bool whole = false;
        const int sold = plainQty(o, &whole);
        ASSERT_TRUE(whole);
        s->setQty(0, sold);
        EXPECT_EQ(find<QPushButton>(s, "refundButton")->text(), QStringLiteral("Refund ") + c.whole + QStringLiteral("  (cash)"));
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
    }
}

// A line goes back at what it was paid, whichever way the returning till
// states discounts now: the line says whether its discount was stated with
// or without tax. A line stored before lines said so is read by this till's
// rule, as before.
TEST_F(ReturnsTest, ALineGoesBackAtWhatItWasPaidWhateverTheTillsDiscountRuleIsNow)
{
    struct Flag {
        explicit Flag(bool on) { KeyConst::saveVal("discount_price_without_tax", on); }
        ~Flag() { KeyConst::saveVal("discount_price_without_tax", false); }
    };
    // A shirt of 118 with 18 % in the price: 10 % off is 11.80 with tax or
    // 10.00 without it, paid 106.20 either way; a second shirt at 118.
    const char *offWithTax = R"({"orderdetailid":"L1","dishid":"1","dishname":"Shirt","quantity":"1","priceperdish":"118",
        "price":"118","price_without_tax":"100","discount":"11.80","discount_without_tax":"no",
        "taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"16.20"}],"status":"2"})";
    const char *offWithoutTax = R"({"orderdetailid":"L1","dishid":"1","dishname":"Shirt","quantity":"1","priceperdish":"118",
        "price":"118","price_without_tax":"100","discount":"10.00","discount_without_tax":"yes",
        "taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"16.20"}],"status":"2"})";
    const char *plain = R"({"orderdetailid":"L2","dishid":"2","dishname":"Cap","quantity":"1","priceperdish":"118",
        "price":"118","price_without_tax":"100","taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"18.00"}],
        "status":"2"})";
    // A half-price line of 1180 sold with the rule on (500 off 1000), the till's rule off now.
    const char *half = R"({"orderdetailid":"L1","dishid":"1","dishname":"Jacket","quantity":"1","priceperdish":"1180",
        "price":"1180","price_without_tax":"1000","discount":"500","discount_without_tax":"yes",
        "taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"90.00"}],"status":"2"})";
    struct Case {
        const char *name;
        bool tillWithoutTax;
        std::vector<const char *> lines;
        const char *grand;
        std::vector<const char *> unitPrices;
        const char *whole;
    };
    const Case cases[] = {
        {"sold with tax, returned with the rule on", true, {offWithTax}, "106.20", {"106.20"}, "106.20"},
        {"sold without tax, returned with the rule off", false, {offWithoutTax}, "106.20", {"106.20"}, "106.20"},
        {"two lines sold without tax, returned with the rule off", false, {offWithoutTax, plain}, "224.20",
         {"106.20", "118.00"}, "224.20"},
        {"half price without tax, returned with the rule off", false, {half, plain}, "708.00", {"590.00", "118.00"},
         "708.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Flag flag(c.tillWithoutTax);
        Json lines = Json::array();
        for (const char *l : c.lines) lines.push_back(J(l));
        Json o = paidOrder("[]");
        o["order_details"] = lines;
        o["grand_total"] = c.grand;
        OrderDetailScreen *d = openDetail(o);
        (void)d->btnClick(QStringLiteral("retailReturn"));
        SaleReturnScreen *s = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
        ASSERT_EQ(s->quantities().size(), c.unitPrices.size());
        for (size_t i = 0; i < c.unitPrices.size(); ++i) {
            const QString row = QStringLiteral("line_") + QString::number(i);
            const QString subtitle = find<QLabel>(find<QWidget>(s, row.toLatin1().constData()), "subtitle")->text();
            EXPECT_TRUE(subtitle.startsWith(QStringLiteral("Price ") + c.unitPrices[i]))
                << "line " << i << ": expected Price " << c.unitPrices[i] << ", got " << subtitle.toStdString();
            s->setQty(int(i), 1);
        }
        EXPECT_EQ(find<QPushButton>(s, "refundButton")->text(), QStringLiteral("Refund ") + c.whole + QStringLiteral("  (cash)"));
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
    }

    // Stored before lines carried the rule: read by the till's rule now.
    const Flag on(true);
    Json old = J(offWithoutTax);
    old.erase("discount_without_tax");
    Json o = paidOrder("[]");
    o["order_details"] = Json::array({old});
    o["grand_total"] = "106.20";
    OrderDetailScreen *d = openDetail(o);
    (void)d->btnClick(QStringLiteral("retailReturn"));
    SaleReturnScreen *s = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
    s->setQty(0, 1);
    EXPECT_EQ(find<QPushButton>(s, "refundButton")->text(), QStringLiteral("Refund 106.20  (cash)"));
}

// A server that keeps only the line members it knows gives the lines back
// without their discount rule. When this till holds the same order in its
// own record, a return after the till's rule turned still reads each line
// by the rule it was sold under, and gives back what was paid.
TEST_F(ReturnsTest, ALineBackWithoutItsRuleIsReadByThisTillsOwnRecordOfTheSale)
{
    struct Flag {
        explicit Flag(bool on) { KeyConst::saveVal("discount_price_without_tax", on); }
        ~Flag()
        {
            KeyConst::saveVal("discount_price_without_tax", false);
            DBOrder::deleteAll();
        }
    };
    // A shirt of 118 with 18 % in the price at 10 % off: 11.80 stated with
    // tax or 10.00 without it, paid 106.20 either way.
    struct Case {
        const char *name;
        bool soldWithoutTax;
        const char *discount;
        const char *storedNo; // the order number this till's record carries
        const char *unitPrice;
    };
    const Case cases[] = {
        {"sold with tax, rule turned on", false, "11.80", "DM-9005", "106.20"},
        {"sold without tax, rule turned off", true, "10.00", "DM-9005", "106.20"},
        // Another order's record says nothing of this one: read by the till's rule.
        {"another order's record, rule turned on", false, "11.80", "DM-9006", "104.08"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = J(R"({"order_type":"Take Away","order":[{"dishid":"1","dishname":"Shirt","quantity":"1",
            "price":"118","price_without_tax":"100","status":"2"}]})");
        stored["order_no"] = c.storedNo;
        stored["order"][0]["discount"] = c.discount;
        stored["order"][0][discountRule::kLineMember] = discountRule::lineText(c.soldWithoutTax).toStdString();
        DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), QString::fromStdString(stored.dump()),
                                         QStringLiteral("2026-12-14 09:15:00"), QStringLiteral("7")));
        const Flag flag(!c.soldWithoutTax);
        Json line = J(R"({"orderdetailid":"L1","dishid":"1","dishname":"Shirt","quantity":"1","priceperdish":"118",
            "price":"118","price_without_tax":"100","taxes_data":[{"tax_name":"GST 18%","tax_per":"18","tax_value":"16.20"}],
            "status":"2"})");
        line["discount"] = c.discount;
        Json o = paidOrder("[]");
        o["order_details"] = Json::array({line});
        o["grand_total"] = "106.20";
        OrderDetailScreen *d = openDetail(o);
        (void)d->btnClick(QStringLiteral("retailReturn"));
        SaleReturnScreen *s = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
        ASSERT_EQ(s->quantities().size(), 1u);
        const QString subtitle = find<QLabel>(find<QWidget>(s, "line_0"), "subtitle")->text();
        EXPECT_TRUE(subtitle.startsWith(QStringLiteral("Price ") + c.unitPrice))
            << "expected Price " << c.unitPrice << ", got " << subtitle.toStdString();
        s->setQty(0, 1);
        EXPECT_EQ(find<QPushButton>(s, "refundButton")->text().toStdString(),
                  std::string("Refund ") + c.unitPrice + "  (cash)");
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
    }
}

// Return / Refund only on a bill paid in full: never on an unpaid one, nor
// on one paid in parts with a balance open, offered or called directly.
TEST_F(ReturnsTest, OnlyABillPaidInFullOpensTheReturn)
{
    struct Case {
        const char *name;
        const char *payment; // members merged into the order
        bool opens;
    };
    const Case cases[] = {
        {"paid in cash", R"({"pay_mode":"1"})", true},
        {"unpaid", R"({"pay_mode":"-1","payment_mode":""})", false},
        {"part-paid, balance open", R"({"pay_mode":"-2","part_payment_flag":"yes",
            "part_payment_amt":"[{\"payment_mode\":\"1\",\"amount\":\"60\"}]"})", false},
        {"parts short of the total, no flag", R"({"pay_mode":"-2",
            "part_payment_amt":"[{\"payment_mode\":\"1\",\"amount\":\"60\"}]"})", false},
        {"free (FOC)", R"({"pay_mode":"5","payment_mode":"FOC"})", false},
        {"on credit (RNPL)", R"({"pay_mode":"6","payment_mode":"Rnpl"})", false},
        {"part-paid and completed", R"({"pay_mode":"-2","part_payment_flag":"no",
            "part_payment_amt":"[{\"payment_mode\":\"1\",\"amount\":\"60\"},{\"payment_mode\":\"2\",\"amount\":\"100\"}]"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json o = paidOrder(R"([{"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"80","price":"160","status":"2"}])");
        o.update(J(c.payment));
        OrderDetailScreen *d = openDetail(o);
        const bool offered = [&] {
            const auto sheet = serverorder::actionSheet(*d->order(), {}, serverorder::DetailSettings());
            for (const serverorder::ActionButton &b : sheet.first)
                if (b.action == QLatin1String("retailReturn")) return true;
            return false;
        }();
        EXPECT_EQ(offered, c.opens);
        // Called directly, too: the page is built before btnClick first waits.
        (void)d->btnClick(QStringLiteral("retailReturn"));
        if (c.opens)
            EXPECT_TRUE(testenv::waitUntil([] { return openReturn() != nullptr; }));
        else
            EXPECT_EQ(openReturn(), nullptr); // refused before anything is built
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
    }
}

// Names, notes and item names of outside orders are drawn as the text they
// are: no bold banner, no 3000 px picture, no file read.
TEST_F(ReturnsTest, OutsideTextIsDrawnAsPlainText)
{
    auto literal = [](QWidget *root, const char *name) -> QLabel * {
        auto *l = find<QLabel>(root, QString::fromLatin1(name));
        if (!l) return nullptr;
        EXPECT_EQ(l->text(), kMarkup) << name;
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << name;
        EXPECT_LT(l->sizeHint().width(), 2000) << name;
        return l;
    };

    // The online order card: the customer line and the note.
    Json online = J(R"({"order_id":"301","order_no":"3001","order_type":"customer_app","status":"1","grand_total":"90",
        "cust_phone":"","order_details":[{"quantity":"1","dishname":"Tea"}]})");
    online["cust_name"] = kMarkup.toStdString();
    online["note"] = kMarkup.toStdString();
    server.setReply("get_orders_list_new", Reply::json(Json::array({online})));
    auto pushed = [](Navigator *n) -> QCoro::Task<void> { (void)co_await n->pushNamed(QStringLiteral("OnlineOrderList")); }(&nav);
    auto *list = qobject_cast<OnlineOrderListScreen *>(nav.topPage());
    ASSERT_NE(list, nullptr);
    QWidget *card = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (card = find<QWidget>(list, "card_301")) != nullptr; }));
    EXPECT_NE(literal(card, "customerLine"), nullptr);
    EXPECT_NE(literal(card, "noteLine"), nullptr);
    nav.pop();

    // The order detail's customer row.
    Json o = paidOrder(R"([{"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"1","price":"160","status":"2"}])");
    o["cust_name"] = kMarkup.toStdString();
    EXPECT_NE(literal(openDetail(o), "info_customer"), nullptr);

    // The shared helpers every order screen builds its rows from.
    struct Helper {
        const char *name;
        std::function<QLabel *()> make;
    };
    const std::vector<Helper> helpers = {
        {"orderWidgets::label", [] { return orderWidgets::label(kMarkup, 14); }},
        {"orderWidgets::statusChip", [] { return orderWidgets::statusChip(kMarkup, Qt::red); }},
        {"serverOrderParts::label", [] { return serverOrderParts::label(kMarkup, 14); }},
        {"deliveryui::centredText", [] { return deliveryui::centredText(kMarkup, QStringLiteral("t")); }},
    };
    for (const Helper &h : helpers) {
        SCOPED_TRACE(h.name);
        std::unique_ptr<QLabel> l(h.make());
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        EXPECT_EQ(l->text(), kMarkup);
        EXPECT_LT(l->sizeHint().width(), 2000);
    }
    // The chip shows its text in capitals, still as plain text.
    std::unique_ptr<QLabel> chip(deliveryui::chip(kMarkup, Qt::red));
    EXPECT_EQ(chip->textFormat(), Qt::PlainText);
    EXPECT_LT(chip->sizeHint().width(), 2000);
}

// After a return from the detail, the bill as the cashier finds it again
// says which lines came back and how many, and whether part or all of it
// was returned; its status stays what the server says.
TEST_F(ReturnsTest, TheDetailShowsWhatReturnsGaveBack)
{
    // The outlet keeps each recorded return against its bill.
    std::map<std::string, int> kept;
    server.setHandler([&kept](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint == QLatin1String("create_sale_return")) {
            for (const Json &l : Json::parse(r.field(QStringLiteral("items_json")).toStdString()))
                kept[l["dish_id"].get<std::string>()] += l["qty"].get<int>();
            return Reply::json(J(R"({"success":1})"));
        }
        if (r.endpoint == QLatin1String("get_order_returns")) {
            Json returned = Json::object();
            for (const auto &[dish, qty] : kept) returned[dish] = qty;
            return Reply::json(Json{{"success", 1}, {"returned", returned}});
        }
        return std::nullopt;
    });
    server.setReply("add_customer", Reply::json(J(R"({"success":1,"customer_details":{"id":"71","name":"Anita Rao"}})")));
    server.setReply("add_wallet_balance", Reply::json(J(R"({"success":1})")));
    Json o = paidOrder(R"([
        {"orderdetailid":"L1","dishid":"1","dishname":"Rice","quantity":"2","priceperdish":"80","price":"160","status":"2"},
        {"orderdetailid":"L2","dishid":"3","dishname":"Tea","quantity":"1","priceperdish":"30","price":"30","status":"2"}])");
    o["grand_total"] = "190";
    o["cust_phone"] = "9845012345";
    OrderDetailScreen *d = openDetail(o);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") >= 1; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(d, "statusBadge") != nullptr; }));
    EXPECT_EQ(find<QWidget>(d, "returnBadge"), nullptr);
    EXPECT_EQ(find<QWidget>(d, "returnedRow_0"), nullptr);
    const QString status = find<QLabel>(d, "statusBadge")->text();

    struct Step {
        const char *mode;
        std::vector<int> picked; // units of Rice, Tea
        const char *badge;
        QStringList rows;
    };
    const Step steps[] = {
        {"mode_cash", {1, 0}, "PARTLY RETURNED", {QStringLiteral("Rice: 1 of 2 returned")}},
        {"mode_store_credit", {1, 1}, "RETURNED", {QStringLiteral("Rice: 2 of 2 returned"), QStringLiteral("Tea: 1 of 1 returned")}},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.mode);
        const int sent = count("create_sale_return");
        (void)d->btnClick(QStringLiteral("retailReturn"));
        SaleReturnScreen *s = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (s = openReturn()) != nullptr; }));
        QTest::mouseClick(find<QWidget>(s, st.mode), Qt::LeftButton);
        for (size_t i = 0; i < st.picked.size(); ++i)
            for (int n = 0; n < st.picked[i]; ++n)
                QTest::mouseClick(find<QWidget>(find<QWidget>(s, ("line_" + std::to_string(i)).c_str()), "plus"), Qt::LeftButton);
        QTest::mouseClick(find<QWidget>(s, "refundButton"), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return count("create_sale_return") == sent + 1; }));
        ASSERT_TRUE(testenv::waitUntil([] { return openReturn() == nullptr; }));
        ASSERT_TRUE(testenv::waitUntil([&] {
            auto *b = find<QLabel>(d, "returnBadge");
            return b && b->text() == QLatin1String(st.badge);
        }));
        QStringList rows;
        for (int i = 0; auto *row = find<QLabel>(d, ("returnedRow_" + std::to_string(i)).c_str()); ++i) rows << row->text();
        EXPECT_EQ(rows, st.rows);
        EXPECT_EQ(find<QLabel>(d, "statusBadge")->text(), status);
    }
}
