// The exchange checkout on the real billing screen, against a fake outlet
// server on 127.0.0.1: valuation, the request body, the server's answers,
// the banner and its cancel.

#include "placeorder/placeorder_fixture.h"
#include "database/db_payment_type.h"
#include "print/retail_note_print.h"
#include "screens/placeorder/exchange_checkout.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "screens/orders/sale_return_screen.h"
#include "ui/common/routegenerator.h"
#include "support/fake_outlet_server.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using pofix::line;

// The discount is an amount for the whole line, not per unit: 2 x 100 less 50 is worth 150. The
// line is taken by value, so the caller's own is left as it was.
DishOrderPojo discounted(DishOrderPojo l, const char *totDiscount)
{
    l.totDiscount = QString::fromLatin1(totDiscount);
    return l;
}

// Its 10 % tax added to the price rather than held in it.
DishOrderPojo taxOnTop(DishOrderPojo l)
{
    // The list is dereferenced unchecked, so only a line that carries tax data may be passed. A
    // zero taxAmount means the price holds no tax yet: 100 at 10 % is then valued at 110.
    for (TaxData &t : *l.taxdata) t.taxAmount = QStringLiteral("0");
    return l;
}

// Each test starts with an exchange of bill B-17 already under way: two Soap returned, worth 80.
// That state lives in the static AppConst fields, which the billing screen and the checkout read,
// so a test only has to open the screen, fill the cart, script the confirmation and press
// Checkout.
class ExchangeCheckoutTest : public pofix::PlaceOrderTest {
protected:
    void SetUp() override
    {
        PlaceOrderTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on against a
        // server that did not start. The server is started before it is installed as the API base.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        pofix::setting("waiterid", QStringLiteral("u9"));
        pofix::setting("rest_id", QStringLiteral("12"));
        pofix::setting("rest_uniq_id", QStringLiteral("uq12"));
        AppConst::exchangeActive = true;
        // With the order id at 0 the request carries "0", and the bill is named by its number
        // alone.
        AppConst::exchangeOrderId = 0;
        AppConst::exchangeBillNo = QStringLiteral("B-17");
        // The map goes into the request as it stands, so the value types matter: dish_id arrives
        // as a string, qty as a number. QVariantMap sorts its keys, so the order of the inserts
        // does not.
        QVariantMap returned;
        returned.insert(QStringLiteral("dish_id"), QStringLiteral("3"));
        returned.insert(QStringLiteral("dish_name"), QStringLiteral("Soap"));
        returned.insert(QStringLiteral("qty"), 2);
        AppConst::exchangeReturnedItems = {returned};
        // The returned goods are valued by this total alone; the item above carries no price.
        // Replacements worth 100 therefore leave 20 to collect, and replacements worth 50 leave 30
        // to refund.
        AppConst::exchangeReturnTotal = 80;
        AppConst::exchangeCustId = QStringLiteral("c5");
        AppConst::exchangeCustName = QStringLiteral("Asha");
        // The customer's slip is asked for after every exchange: kept here.
        RetailNotePrint::installPrompt([this](QWidget *, QString title) -> QCoro::Task<std::optional<QString>> {
            // Keeping the title lets a test count how often a slip was offered. The answer is an
            // empty optional, so no choice is handed back to the print code.
            slipPrompts << title;
            co_return std::nullopt;
        });
    }
    void TearDown() override
    {
        // The installed prompt captures this fixture and writes to its slipPrompts, so it is taken
        // out before the fixture is destroyed.
        RetailNotePrint::installPrompt({});
        PlaceOrderTest::TearDown();
    }
    // Looked up afresh at each call because the banner comes and goes with the exchange. findChild
    // gives null when there is none, which is how the tests see that it has gone.
    QWidget *banner() const { return screen->findChild<QWidget *>(QStringLiteral("exchangeBanner")); }
    // Answers the confirmation with `answer`, keeping what it showed.
    void scriptConfirm(DialogResult answer)
    {
        // The callback runs later, when Checkout opens the dialog, so the answer is captured by
        // value. Call this before Checkout is pressed. The label texts add up in shown over
        // several confirmations of one test.
        DialogScript::pushFn(QStringLiteral("ExchangeConfirmDialog"), [this, answer](QWidget *content) {
            for (QLabel *l : content->findChildren<QLabel *>()) shown << l->text();
            return answer;
        });
    }
    // Presses Checkout and waits for a new toast. If the wait ends without one, a consumed
    // confirmation script is enough to pass. It suits flows that end in a toast; tests where none
    // is due call checkOutClick themselves and wait for something else.
    void checkout()
    {
        // Only events after this point count, so a toast left by an earlier checkout in the same
        // test cannot end the wait too soon.
        const size_t before = feedback.events.size();
        st().checkOutClick();
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (size_t i = before; i < feedback.events.size(); ++i)
                if (feedback.events[i].what == "toast") return true;
            return false;
        }) || !DialogScript::hasPending(QStringLiteral("ExchangeConfirmDialog")));
        // The condition never holds, so this is a fixed short wait that lets work following the
        // toast finish before the caller checks state.
        testenv::waitUntil([] { return false; }, 30);
    }

    FakeOutletServer server;
    QStringList shown;
    QStringList slipPrompts;
};

} // namespace

// Runs without the fixture, as value and newItemRecord need neither screen nor server. value adds
// up what the bill asks for the lines, subtracts the returned total and picks label and mode by
// the sign of the rest; the amount itself carries no sign.
TEST(ExchangeValuation, DifferenceAndNewItemRecords)
{
    struct Case {
        const char *what;
        std::vector<DishOrderPojo> lines;
        double returned;
        const char *label, *mode, *amount;
    };
    // Worked through: 100 - 100 is settled; a rest of 0.00004 counts as nothing due; 80 - 100 is a
    // refund, shown as 20.00 without a minus; 2 x 50 + 0.5 - 80 collects 20.50.
    const Case cases[] = {
        {"settled exactly", {line("1", "2", "50")}, 100, "Settled — nothing due", "none", "0.00"},
        {"inside the dead band", {line("1", "1", "100.00004")}, 100, "Settled — nothing due", "none", "0.00"},
        {"refund", {line("1", "1", "80")}, 100, "To REFUND", "refund", "20.00"},
        {"collect", {line("1", "2", "50"), line("2", "1", "0.5")}, 80, "To COLLECT", "collect", "20.50"},
        // A replacement is worth what the bill asks for it.
        {"line discount of 20 on 100", {discounted(line("1", "1", "100"), "20")}, 80, "Settled — nothing due", "none",
         "0.00"},
        {"line discount on two units", {discounted(line("1", "2", "100"), "50")}, 100, "To COLLECT", "collect", "50.00"},
        {"line discount above the line", {discounted(line("1", "1", "30"), "45"), line("2", "1", "10")}, 5, "To COLLECT",
         "collect", "5.00"},
        {"tax added on top", {taxOnTop(line("1", "1", "100"))}, 100, "To COLLECT", "collect", "10.00"},
    };
    // A discount above its line brings that line down to zero and no further: 30 less 45 counts 0,
    // so 0 + 10 - 5 collects 5.00. Carried over as -15 it would turn the result into a refund of
    // 10.00.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const exchangeCheckout::Valuation v = exchangeCheckout::value(c.lines, c.returned);
        // The labels hold a dash outside ASCII and need fromUtf8; fromLatin1 would garble it.
        // Modes and amounts are plain ASCII.
        EXPECT_EQ(v.label, QString::fromUtf8(c.label));
        EXPECT_EQ(v.mode, QString::fromLatin1(c.mode));
        EXPECT_EQ(v.amount, QString::fromLatin1(c.amount));
        EXPECT_EQ(v.newItems.size(), c.lines.size());
    }

    // The arguments are dish id, quantity, price and price without tax. The line totals follow
    // from them: 3 x 12.50 = 37.50 and 3 x 10.00 = 30.00.
    DishOrderPojo l = line("4", "3", "12.5", "10");
    l.prefid = QStringLiteral("7,8");
    l.unitId = QStringLiteral("2");
    const Json full = exchangeCheckout::newItemRecord(l);
    // Comparing the whole dump pins the order of the keys and the type of each value as well.
    // Quantities and amounts are strings, weight is a number, and taxes_data is a JSON list packed
    // into a string. Without a discount the field reads "0", not "0.00".
    EXPECT_EQ(full.dump(), R"({"dish_id":"4","dish_name":"item 4","quantity":"3","price":"37.50","price_without_tax":"30.00",)"
                           R"("price_per_dish":"12.50","price_per_dish_without_tax":"10.00","unit_id":"2","weight":0,)"
                           R"("preferences_id":"7,8","preferences_data":"","taxes_data":"[{\"id\":\"1\",\"txt\":\"GST\",)"
                           R"(\"val\":\"10\",\"tax_amount\":\"1\",\"tax_value\":\"0\"}]","discount":"0"})");

    // No price without tax: the price stands in; one that is not a number: p.
    DishOrderPojo bare;
    bare.dishid = QStringLiteral("5");
    bare.price = QStringLiteral("20");
    const Json b = exchangeCheckout::newItemRecord(bare);
    // An absent quantity is sent as null and not filled in with "1", although the prices below are
    // worked out for one unit.
    EXPECT_EQ(b["quantity"], nullptr);
    EXPECT_EQ(b["price"], "20.00"); // qty absent counts 1
    EXPECT_EQ(b["price_without_tax"], "20.00");
    EXPECT_EQ(b["unit_id"], 0);
    EXPECT_EQ(b["taxes_data"], "");
    bare.pWt = QStringLiteral("n/a");
    // An empty tax list gives the same empty string as no list at all, not "[]".
    bare.taxdata = makeList<TaxData>();
    EXPECT_EQ(exchangeCheckout::newItemRecord(bare)["price_per_dish_without_tax"], "20.00");
    EXPECT_EQ(exchangeCheckout::newItemRecord(bare)["taxes_data"], "");
}

// A replacement line states its discount with the rule it is given under,
// as a sale's line does, so whoever reads the exchange back reads it so.
TEST_F(ExchangeCheckoutTest, AReplacementLinesDiscountIsSentWithItsRule)
{
    const struct {
        bool tillWithoutTax;
        const char *rule;
    } cases[] = {{false, "no"}, {true, "yes"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        // The rule is read from this provider setting when the record is built, so it has to be
        // set before newItemRecord is called.
        loadProvider().discountPriceWithoutTax = c.tillWithoutTax;
        // Only the rule differs between the two rounds. The discount is 11.00 in both and is not
        // converted between the prices with and without tax.
        const Json o = exchangeCheckout::newItemRecord(discounted(line("1", "1", "110", "100"), "11"));
        // value() with a default turns a missing key into an empty string, so an absent field
        // shows up as a failed comparison and not as an exception.
        EXPECT_EQ(o.value("discount", std::string()), "11.00") << o.dump();
        EXPECT_EQ(o.value("discount_without_tax", std::string()), c.rule) << "expected the rule " << c.rule << ", got " << o.dump();
    }
    // A line that took nothing states no rule.
    EXPECT_FALSE(exchangeCheckout::newItemRecord(line("1", "1", "110", "100")).contains("discount_without_tax"));
}

TEST_F(ExchangeCheckoutTest, ConfirmedExchangeIsSentAndClearsTheWholeSale)
{
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}, {"credit_note_no", "CN7"}}));
    open();
    // The banner may appear only some time after the screen opens, so it is waited for before its
    // text is read.
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    EXPECT_EQ(banner()->findChild<QLabel *>(QStringLiteral("exchangeBannerText"))->text(),
              QStringLiteral("Exchange for Bill B-17 — returning 80.00. Add the replacement item(s), then Checkout."));
    EXPECT_TRUE(st().exchangeBannerShown);

    pofix::addLine(line("1", "2", "50"));
    // What only clearing the whole sale resets.
    PlaceOrderGlobals::saleCustomer = CustomerPojo{};
    // These values all differ from the cleared state, so the checks at the end can tell a full
    // clear from one that empties only the cart.
    PlaceOrderGlobals::deliveryOrderMode = true;
    st().extraLine = line("9", "1", "1");
    scriptConfirm(QString(QStringLiteral("confirm")));
    checkout();

    // QStringList::contains compares whole strings, so each figure has to be the full text of one
    // label. Returned 80.00 and new 100.00 give the difference of 20.00.
    EXPECT_TRUE(shown.contains(QStringLiteral("Exchange — Bill B-17")));
    EXPECT_TRUE(shown.contains(QStringLiteral("80.00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("100.00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("To COLLECT")));
    EXPECT_TRUE(shown.contains(QStringLiteral("20.00")));

    const auto reqs = server.requestsTo("exchange_order");
    // Fatal, because reqs[0] below would be read out of range if nothing had been sent. It also
    // rules out a second request for one confirmation.
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    // The keys are gathered in the order the body holds them, so the comparison covers their
    // order, and a missing or additional key fails it.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"order_id", "order_no", "user_id", "cust_id", "cust_name", "returned_items",
                                              "new_items", "difference_mode", "difference_amount", "difference_pay_mode",
                                              "restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(body["order_id"], "0");
    EXPECT_EQ(body["order_no"], "B-17");
    EXPECT_EQ(body["user_id"], "u9");
    EXPECT_EQ(body["cust_name"], "Asha");
    // The returned items go out just as SetUp stored them, with qty as a number, while the
    // quantity of a new item is sent as a string.
    EXPECT_EQ(body["returned_items"].dump(), R"([{"dish_id":"3","dish_name":"Soap","qty":2}])");
    EXPECT_EQ(body["new_items"][0]["price"], "100.00");
    EXPECT_EQ(body["difference_mode"], "collect");
    EXPECT_EQ(body["difference_amount"], "20.00");
    // No payment mode was tapped in the confirmation, so cash is what goes.
    EXPECT_EQ(body["difference_pay_mode"], "cash");
    EXPECT_EQ(body["restaurant_id"], "12");
    EXPECT_EQ(body["rest_unique_id"], "uq12");

    ASSERT_FALSE(feedback.toasts().empty());
    // The second line of the toast is there because the reply carried credit_note_no; after a
    // reply without one the toast ends at the amount.
    EXPECT_EQ(feedback.toasts().back(), QStringLiteral("Exchange done. To COLLECT 20.00\nCredit note: CN7"));
    // Progress shown and hidden around the request.
    const auto kinds = feedback.kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), QStringLiteral("progress")), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), QStringLiteral("hide")), kinds.end());

    // The exchange and the sale are over: state, cart, sale customer, banner.
    EXPECT_FALSE(AppConst::exchangeActive);
    EXPECT_TRUE(AppConst::exchangeBillNo.isEmpty());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    // selidlist holds the dish ids of the cart as numbers. It has to be emptied together with
    // dishorederlist, or it would name dishes that are no longer in the cart.
    EXPECT_TRUE(AppConst::selidlist.empty());
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer.has_value());
    EXPECT_FALSE(st().exchangeBannerShown);
    EXPECT_TRUE(testenv::waitUntil([&] { return banner() == nullptr; }));
    EXPECT_FALSE(PlaceOrderGlobals::deliveryOrderMode);
    EXPECT_FALSE(st().extraLine.has_value());
}

// At a three-decimal outlet the exchange is sent and shown with three
// decimals: 1.375 is neither sent nor shown as 1.38.
TEST_F(ExchangeCheckoutTest, ThreeDecimalOutletSendsAndShowsItsDecimals)
{
    // Set before the screen opens, as the banner text already shows the returned total with the
    // outlet's decimals.
    pofix::setting("dval", QStringLiteral("3"));
    AppConst::exchangeReturnTotal = 1.125;
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    EXPECT_EQ(banner()->findChild<QLabel *>(QStringLiteral("exchangeBannerText"))->text(),
              QStringLiteral("Exchange for Bill B-17 — returning 1.125. Add the replacement item(s), then Checkout."));

    // 2 x 1.25 = 2.500, less the 1.125 returned, leaves 1.375 to collect. With two decimals none
    // but the 2.500 could be shown exactly.
    pofix::addLine(line("1", "2", "1.25", "1.1875"));
    scriptConfirm(QString(QStringLiteral("confirm")));
    checkout();
    for (const char *amount : {"1.125", "2.500", "1.375"}) EXPECT_TRUE(shown.contains(QString::fromLatin1(amount))) << amount;

    const auto reqs = server.requestsTo("exchange_order");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    EXPECT_EQ(body["difference_mode"], "collect");
    EXPECT_EQ(body["difference_amount"], "1.375");
    const Json &item = body["new_items"][0];
    EXPECT_EQ(item["price"], "2.500");
    EXPECT_EQ(item["price_per_dish"], "1.250");
    // The line total comes from the unrounded unit price: 2 x 1.1875 = 2.375. Multiplying the
    // rounded 1.188 sent as the price per dish would give 2.376.
    EXPECT_EQ(item["price_without_tax"], "2.375");
    EXPECT_EQ(item["price_per_dish_without_tax"], "1.188");
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), QStringLiteral("Exchange done. To COLLECT 1.375"));
}

// What the customer takes goes out as the till charges it: a replacement of
// 2 x 100 with 10 % off by "Disc" at 200 less 20, its batch, and the free
// Shampoo of a buy-two-get-one as a third unit.
TEST_F(ExchangeCheckoutTest, NewItemsCarryTheirDiscountBatchAndFreeUnits)
{
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    open();
    DishOrderPojo soap = line("1", "2", "100");
    // The percentage and the amount describe the same discount: 10 % of 2 x 100 is 20.00. The
    // record sends the amount.
    soap.discountPer = QStringLiteral("10");
    soap.totDiscount = QStringLiteral("20.00");
    soap.batchId = QStringLiteral("B1");
    pofix::addLine(soap);
    pofix::addLine(line("9", "2", "50"));
    // The free unit is a line of its own at full price with a discount of the same 50, so it
    // counts as goods handed over but adds nothing to the sum.
    DishOrderPojo free = line("9", "1", "50");
    free.totDiscount = QStringLiteral("50.00");
    free.offer = QStringLiteral(R"({"id":"44","discount_type":"bogo","paid_item_id":"9"})");
    // The key joins the offer's id and the paid item's id, 44 and 9, as they stand in the offer
    // text above.
    OfferHelper::appendOfferLine(free, QStringLiteral("44_9"));
    scriptConfirm(QString(QStringLiteral("confirm")));
    checkout();

    const auto reqs = server.requestsTo("exchange_order");
    ASSERT_EQ(reqs.size(), 1u);
    const Json body = reqs[0].json();
    const Json &items = body["new_items"];
    // The offer line enters the cart by another route than addLine, yet it must reach the request
    // as a third record.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["price"], "200.00");
    EXPECT_EQ(items[0]["discount"], "20.00");
    EXPECT_EQ(items[0]["batch_id"], "B1");
    // A line without a batch leaves the key out altogether.
    EXPECT_FALSE(items[1].contains("batch_id"));
    // The units are summed over the records of the dish, 2 paid and 1 free, because they travel
    // separately. Quantities are strings in the body, hence the conversion.
    int shampoo = 0;
    for (const Json &i : items)
        if (i["dish_id"] == "9") shampoo += std::stoi(i["quantity"].get<std::string>());
    EXPECT_EQ(shampoo, 3);
    EXPECT_EQ(items[2]["discount"], "50.00");
    // 180 + 100 taken, 80 returned.
    EXPECT_EQ(body["difference_amount"], "200.00");
}

TEST_F(ExchangeCheckoutTest, RefusalsAndCancelKeepEverythingForARetry)
{
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));

    // Declined confirmation: nothing sent.
    scriptConfirm(std::nullopt);
    // Pressed directly and not through checkout(), as a declined confirmation is not followed by a
    // toast to wait for.
    st().checkOutClick();
    // That nothing is sent cannot be waited for, so the test allows a fixed time and then looks.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requestsTo("exchange_order").empty());

    struct Case {
        FakeOutletServer::Reply reply;
        QString toast;
    };
    // The dropped reply has to come last. Once an answer is lost the next attempt opens a question
    // first, and the rounds of this loop script no answer to it.
    const Case cases[] = {
        {FakeOutletServer::Reply::json(Json{{"success", 0}, {"message", "Bill already exchanged"}}), "Bill already exchanged"},
        {FakeOutletServer::Reply::json(Json{{"success", 0}}), "Exchange failed, please retry"},
        // The server's refusal under an error status is still its answer.
        {FakeOutletServer::Reply::json(Json{{"success", 0}}, 500), "Exchange failed, please retry"},
        // No answer at all: it may have been stored.
        {FakeOutletServer::Reply::dropped(),
         "The exchange got no answer: the server may have recorded it. Check before trying again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        server.setReply("exchange_order", c.reply);
        // The server keeps the requests of all rounds, so each round is measured against the count
        // before it. One more means the retry was let through and not repeated by itself.
        const size_t sent = server.requestsTo("exchange_order").size();
        scriptConfirm(QString(QStringLiteral("confirm")));
        checkout();
        EXPECT_EQ(server.requestsTo("exchange_order").size(), sent + 1);
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), c.toast);
        // The exchange, the one cart line and the banner must survive each failure, since the next
        // round starts from them without adding anything.
        EXPECT_TRUE(AppConst::exchangeActive);
        EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_NE(banner(), nullptr);
    }

    // The retry after the lost answer asks first: "no" sends nothing.
    const size_t lostSent = server.requestsTo("exchange_order").size();
    scriptConfirm(QString(QStringLiteral("confirm")));
    // This attempt opens two dialogs, so both need an answer scripted before Checkout is pressed.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    st().checkOutClick();
    // Answering "no" sends nothing, so the opening of the question is the event to wait for.
    // Events are then processed once more before the requests are counted.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestsTo("exchange_order").size(), lostSent);
    EXPECT_TRUE(AppConst::exchangeActive);

    // "Yes", and a success without a credit note: one line; the mode "none" at 0.00.
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    scriptConfirm(QString(QStringLiteral("confirm")));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    checkout();
    EXPECT_EQ(server.requestsTo("exchange_order").size(), lostSent + 1);
    // The new 80 equals the returned 80. The amount still follows the label, as 0.00.
    EXPECT_EQ(feedback.toasts().back(), QStringLiteral("Exchange done. Settled — nothing due 0.00"));
    EXPECT_EQ(server.requestsTo("exchange_order").back().json()["difference_mode"], "none");
}

// A sale return and an exchange of one bill both give its units back: a
// lost answer of either makes the other ask before it goes.
TEST_F(ExchangeCheckoutTest, ALostReturnOrExchangeOfTheBillMakesTheOtherAsk)
{
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));
    // Reads only the newest toast. The return and the exchange share this wording for a lost
    // answer, so one check serves both.
    auto lostSaid = [&] {
        return !feedback.toasts().empty() && feedback.toasts().back().contains("may have recorded it");
    };
    // The return is opened for the bill number the running exchange holds; that common bill is
    // what makes one ask about the other.
    SaleReturnScreen ret(QStringLiteral("B-17"), 0, QString(),
                         {{{"dish_id", "3"}, {"dish_name", "Soap"}, {"price", "40"}, {"max_qty", "4"}}});
    ret.show();
    ret.setQty(0, 2);

    // The return's answer lost: the exchange asks, and "no" sends nothing.
    server.setReply("create_sale_return", FakeOutletServer::Reply::dropped());
    // Runs the coroutine to its end, so the toast and the request can be checked right after it.
    testenv::run(ret._submit());
    ASSERT_TRUE(lostSaid());
    ASSERT_EQ(server.requestsTo("create_sale_return").size(), 1u);
    DialogScript::clear();
    scriptConfirm(QString(QStringLiteral("confirm")));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    st().checkOutClick();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("exchange_order").empty());

    // The exchange sent knowingly and its answer lost: the return asks.
    server.setReply("exchange_order", FakeOutletServer::Reply::dropped());
    scriptConfirm(QString(QStringLiteral("confirm")));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    checkout();
    ASSERT_EQ(server.requestsTo("exchange_order").size(), 1u);
    // The question was already opened for the exchange. Clearing first keeps that opening from
    // passing for the one the return has to make.
    DialogScript::clear();
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    testenv::run(ret._submit());
    EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    // Still the one request from before: the second submit stopped at the question.
    EXPECT_EQ(server.requestsTo("create_sale_return").size(), 1u);
}

// A line scanned behind the confirmation is not given away: what was
// confirmed is what goes, and a cart that changed is confirmed again.
TEST_F(ExchangeCheckoutTest, ALineScannedBehindTheConfirmationIsNotGivenAway)
{
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));
    DialogScript::pushFn(QStringLiteral("ExchangeConfirmDialog"), [](QWidget *) -> DialogResult {
        // Added while the dialog is open, after its figures were worked out. The cashier confirms
        // 80 against 80 with nothing due, so sending the changed cart would hand over the 10
        // unpaid.
        pofix::addLine(line("2", "1", "10")); // the Bun, scanned meanwhile
        return QVariant(QStringLiteral("confirm"));
    });
    checkout();
    EXPECT_TRUE(server.requestsTo("exchange_order").empty());
    EXPECT_EQ(feedback.toasts().back(),
              QStringLiteral("The cart changed while the exchange was open: check it and confirm again"));
    // Both lines stay and the exchange remains open, so the cashier can confirm again without
    // entering anything twice.
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_TRUE(AppConst::exchangeActive);

    // Confirmed again with both: both go, the difference is paid for.
    scriptConfirm(QString(QStringLiteral("confirm")));
    checkout();
    const auto reqs = server.requestsTo("exchange_order");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].json()["new_items"].size(), 2u);
    // 80 + 10 taken, 80 returned.
    EXPECT_EQ(reqs[0].json()["difference_amount"], "10.00");
}

// A line added while the exchange is on its way was not in it: it stays in
// the cart after the sent ones are cleared.
TEST_F(ExchangeCheckoutTest, ALineAddedWhileTheExchangeIsSentStaysInTheCart)
{
    // The reply is held back, which keeps the exchange on its way until release() and gives the
    // test time to change the cart.
    server.setReply("exchange_order", FakeOutletServer::Reply::stalled());
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));
    scriptConfirm(QString(QStringLiteral("confirm")));
    // checkout() would wait for a toast that cannot come before the reply is released, so the
    // arrival of the request is awaited instead.
    st().checkOutClick();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("exchange_order").size() == 1; }));
    pofix::addLine(line("2", "1", "10"));
    // release() takes an index into all requests received, not just those to exchange_order. The
    // exchange is the latest one here, hence size() - 1.
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, FakeOutletServer::Reply::json(Json{{"success", 1}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return !AppConst::exchangeActive; }));
    ASSERT_TRUE(testenv::waitUntil([&] {
        return !feedback.toasts().empty() && feedback.toasts().back().startsWith("Exchange done.");
    }));
    EXPECT_EQ(server.requestsTo("exchange_order")[0].json()["new_items"].size(), 1u);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, std::optional<QString>("2"));
    // The list of ids has to shrink with the cart, leaving just the id of the remaining line.
    ASSERT_EQ(AppConst::selidlist.size(), 1u);
    EXPECT_EQ(AppConst::selidlist[0], 2);
    // The cashier is told that a line is left over; otherwise the cart would be expected to be
    // empty after a finished exchange.
    EXPECT_TRUE(feedback.toasts().back().contains("stay in the cart")) << feedback.toasts().back().toStdString();
}

// A sent line whose quantity is raised while the exchange is on its way
// keeps only the units above what was sent; an untouched sent line goes.
TEST_F(ExchangeCheckoutTest, AUnitScannedOntoASentLineStaysAloneInTheCart)
{
    server.setReply("exchange_order", FakeOutletServer::Reply::stalled());
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));
    pofix::addLine(line("2", "1", "10"));
    scriptConfirm(QString(QStringLiteral("confirm")));
    st().checkOutClick();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("exchange_order").size() == 1; }));
    // Changed in place, so the cart still has two lines and only the quantity differs from what
    // was sent: 3 now less 1 sent leaves 2.
    AppConst::dishorederlist[0].qty = QStringLiteral("3"); // two more scans of the sent unit
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, FakeOutletServer::Reply::json(Json{{"success", 1}})));
    ASSERT_TRUE(testenv::waitUntil([&] {
        return !feedback.toasts().empty() && feedback.toasts().back().startsWith("Exchange done.");
    }));
    const Json sent = server.requestsTo("exchange_order")[0].json()["new_items"];
    ASSERT_EQ(sent.size(), 2u);
    // The body was built before the change and keeps the confirmed quantity.
    EXPECT_EQ(sent[0]["quantity"], "1");
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, std::optional<QString>("1"));
    EXPECT_EQ(AppConst::dishorederlist[0].qty, std::optional<QString>("2"));
    ASSERT_EQ(AppConst::selidlist.size(), 1u);
    EXPECT_EQ(AppConst::selidlist[0], 1);
}

TEST_F(ExchangeCheckoutTest, BannerCancelEndsTheExchangeAndKeepsTheCart)
{
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));
    pofix::addLine(line("1", "1", "80"));
    // The picture is for looking at only; the test does not depend on whether it was saved.
    screen->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("exchange-banner.png")));
    auto *cancel = banner()->findChild<QPushButton *>(QStringLiteral("exchangeBannerCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "CANCEL EXCHANGE");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The exchange must be over as soon as the click returns; the banner widget may take longer to
    // go and is waited for below.
    EXPECT_FALSE(AppConst::exchangeActive);
    EXPECT_TRUE(testenv::waitUntil([&] { return banner() == nullptr; }));
    EXPECT_FALSE(st().exchangeBannerShown);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);

    // The next Checkout is an ordinary sale: the payment dialog opens.
    scriptPayment();
    st().checkOutClick();
    EXPECT_TRUE(testenv::waitUntil([&] { return opened(QStringLiteral("PaymentDialog")) == 1; }));
    // Checked after the payment dialog has opened, when the choice between sale and exchange has
    // been made.
    EXPECT_EQ(opened(QStringLiteral("ExchangeConfirmDialog")), 0);
}

// After success the home screen is the only page, with the exchanged sale's
// detail over it when the order id is known. The pages are stand-ins here.
// After the exchange the till is back on an empty billing screen, whatever
// bill was exchanged: no order view is left on top of it.
TEST_F(ExchangeCheckoutTest, SuccessGoesBackToAnEmptyBillingScreen)
{
    QStringList built;
    for (const char *name : {"HomeScreen", "OrderDetailScreen"}) {
        // The factories keep a reference to the local list built, so they must be unregistered
        // before this test returns.
        RouteGenerator::registerScreen(QString::fromLatin1(name), [&built](const RouteTarget &t) {
            auto w = std::make_unique<QWidget>();
            QString arg;
            // The type is checked first because any_cast throws on another type. An argument that
            // is not a string, or none, leaves the part after the colon empty.
            if (!t.values.empty() && t.values[0].type() == typeid(QString)) arg = std::any_cast<QString>(t.values[0]);
            built << t.screen + QLatin1Char(':') + arg;
            return w;
        });
    }
    Navigator nav;
    Navigator::setRoot(&nav);
    // Puts a page under the result, so a depth of 1 after the exchange shows that it was removed
    // and not covered.
    nav.pushReplacementNamed(QStringLiteral("SomePage"));

    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    open();
    // One round with a known order id and one without; both have to end on the home screen alone.
    for (int64_t orderId : {int64_t(55), int64_t(0)}) {
        SCOPED_TRACE(orderId);
        built.clear();
        // A successful exchange clears its state, so each round has to switch it on again.
        AppConst::exchangeActive = true;
        AppConst::exchangeOrderId = orderId;
        pofix::addLine(line("1", "1", "80"));
        scriptConfirm(QString(QStringLiteral("confirm")));
        checkout();
        EXPECT_EQ(server.requestsTo("exchange_order").back().json()["order_id"], ss(QString::number(orderId)));
        EXPECT_EQ(built, QStringList{"HomeScreen:"}) << "expected the billing screen alone, got " << built.join(", ").toStdString();
        EXPECT_EQ(nav.depth(), 1);
        EXPECT_TRUE(AppConst::dishorederlist.empty());
    }
    // The navigator is a local object, so it may not stay the root once the test returns. The
    // checks above do not abort the test on failure, so this cleanup is still reached.
    Navigator::setRoot(nullptr);
    for (const char *name : {"HomeScreen", "OrderDetailScreen"}) RouteGenerator::registerScreen(QString::fromLatin1(name), {});
}

// The difference is paid the way the cashier says: the outlet's modes are
// offered (cash first, as at checkout), the one chosen is sent, and the
// customer's slip names it with the figures the confirmation showed.
TEST_F(ExchangeCheckoutTest, TheDifferenceIsPaidInTheModeChosenAndASlipIsOffered)
{
    const std::pair<const char *, const char *> types[] = {{"1", "Cash"}, {"2", "Card"}, {"3", "UPI"}};
    // Stored before the confirmation opens, since its chips are made from the outlet's payment
    // types.
    for (const auto &[id, type] : types) DBPaymentType::addType(PaymentMode::fromJson(Json{{"id", id}, {"type", type}}));
    server.setReply("exchange_order", FakeOutletServer::Reply::json(Json{{"success", 1}, {"exchange_no", 4}}));
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return banner() != nullptr; }));

    struct Case {
        const char *what;
        std::vector<DishOrderPojo> lines;
        int tap; // the chip tapped, -1 none
        const char *heading, *sent;
    };
    const Case cases[] = {
        {"collected by card", {line("1", "2", "50")}, 1, "Collected in", "card"},
        {"refunded in cash, as offered", {line("1", "1", "50")}, -1, "Refunded in", "cash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Success at the end of the first round clears the exchange, so the second needs all of it
        // set up again: 100 - 80 collects 20, then 50 - 80 refunds 30.
        AppConst::exchangeActive = true;
        AppConst::exchangeBillNo = QStringLiteral("B-17");
        AppConst::exchangeReturnTotal = 80;
        QVariantMap returned;
        returned.insert(QStringLiteral("dish_id"), QStringLiteral("3"));
        returned.insert(QStringLiteral("dish_name"), QStringLiteral("Soap"));
        returned.insert(QStringLiteral("qty"), 2);
        AppConst::exchangeReturnedItems = {returned};
        AppConst::exchangeCustName = QStringLiteral("Asha");
        for (const DishOrderPojo &l : c.lines) pofix::addLine(l);
        QString heading;
        QStringList offered;
        bool cashFirst = false;
        // Capturing by reference is sound here because checkout() below runs the callback while
        // these locals still exist.
        DialogScript::pushFn(QStringLiteral("ExchangeConfirmDialog"), [&](QWidget *content) -> DialogResult {
            if (auto *h = content->findChild<QLabel *>(QStringLiteral("payModeHeading"))) heading = h->text();
            // The chips are found by their names, mode0 to mode2. One that is missing is skipped
            // and shows as a shorter list in the comparison.
            for (int i = 0; i < 3; ++i)
                if (auto *chip = content->findChild<TrevkoChipButton *>(QStringLiteral("mode%1").arg(i))) {
                    offered << chip->text();
                    // Read before any chip is tapped, so it tells what was preselected and not
                    // what the test chose.
                    if (i == 0) cashFirst = chip->isSelectedChip();
                }
            if (c.tap >= 0)
                if (auto *chip = content->findChild<QPushButton *>(QStringLiteral("mode%1").arg(c.tap))) chip->click();
            return QString(QStringLiteral("confirm"));
        });
        const size_t sent = server.requestsTo("exchange_order").size();
        const qsizetype prompts = slipPrompts.size();
        checkout();
        EXPECT_EQ(heading, QString::fromLatin1(c.heading));
        EXPECT_EQ(offered, (QStringList{"Cash", "Card", "UPI"}));
        EXPECT_TRUE(cashFirst) << "expected Cash preselected";
        ASSERT_EQ(server.requestsTo("exchange_order").size(), sent + 1);
        // The chip reads "Card" but the request carries "card", so the mode is sent in lower case.
        EXPECT_EQ(server.requestsTo("exchange_order").back().json()["difference_pay_mode"], c.sent);
        // The slip may be offered after the toast that ends checkout(), so it is waited for.
        // Asking for exactly one more than before also catches a second offer.
        ASSERT_TRUE(testenv::waitUntil([&] { return slipPrompts.size() == prompts + 1; }))
            << "expected the slip to be offered once, got " << slipPrompts.size() - prompts;
        EXPECT_EQ(slipPrompts.back(), QStringLiteral("Print exchange slip"));
    }

    // The slip itself, as the print takes it.
    exchangeCheckout::Valuation v = exchangeCheckout::value({line("1", "2", "50")}, 80);
    // Takes the slip and bill numbers, customer, date, returned total and returned units, then the
    // new lines, their valuation and the payment mode.
    const Json slip = exchangeCheckout::exchangeSlip(QStringLiteral("EX-4"), QStringLiteral("B-17"), QStringLiteral("Asha"),
                                                     QStringLiteral("2026-12-18"), 80, 2, {line("1", "2", "50")}, v,
                                                     QStringLiteral("Card"));
    QStringList printed;
    for (const RetailNotePrint::Op &op : RetailNotePrint::compose(slip, QStringLiteral("exchange"), RetailNotePrint::Store{})) {
        QString row = op.text;
        // Flattens each print operation into its text followed by "|" and each column. A row made
        // only of columns therefore starts with "|", as the item rows below do.
        for (const PosColumn &col : op.columns) row += QLatin1Char('|') + col.text;
        if (!row.isEmpty()) printed << row;
    }
    // The goods returned are printed as a negative row, so the slip adds up: 100.00 - 80.00 =
    // 20.00. Each string must match a whole row.
    for (const char *want : {"EXCHANGE SLIP", "EX-4", "Customer: Asha", "Bill No: B-17", "|item 1|2|100.00",
                             "|Returned items|-2|-80.00", "TOTAL|20.00", "Collected in: Card"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << "missing " << want << " in:\n"
                                                               << printed.join(QLatin1Char('\n')).toStdString();
}

// The confirmation is drawn on a card of its own: its figures never sit
// over the tiles of the screen behind it.
TEST_F(ExchangeCheckoutTest, TheConfirmationPaintsItsOwnBackground)
{
    QWidget behind;
    // Without this Qt would not fill the widget with its palette colour, and the red that gives
    // away a transparent dialog would be missing.
    behind.setAutoFillBackground(true);
    QPalette pal = behind.palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
    behind.setPalette(pal);
    behind.resize(600, 400);
    exchangeCheckout::Valuation v = exchangeCheckout::value({line("1", "2", "50")}, 80);
    // The parent owns the dialog and deletes it. Being a child also puts it into the picture
    // grabbed from behind, and showing the parent shows it too.
    auto *dialog = new ExchangeConfirmDialog(QStringLiteral("B-17"), 80, v, &behind);
    // No layout places the dialog, so position and size are set by hand; the sampled point below
    // is reckoned from the same 40, 40.
    dialog->move(40, 40);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(360, 200)));
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    const QImage shot = behind.grab().toImage();
    shot.save(testenv::outputDir() + QStringLiteral("/exchange_confirm_dialog.png"));
    // A point of the card's top margin, away from its rounded corners and texts.
    const QColor got = shot.pixelColor(40 + dialog->width() / 2, 40 + 3);
    // name() gives the colour as #rrggbb, so the comparison leaves out the alpha value.
    EXPECT_EQ(got.name(), trevko::theme().surface.name())
        << "expected the dialog surface " << trevko::theme().surface.name().toStdString() << ", got " << got.name().toStdString();
}
