// The server order screens on the offscreen platform against the fake
// outlet server: the order detail (what it shows, its sheet, cancel, part
// payment, the reorder through the history list), the history's filters and
// row colours, the online grid, the sale return's request and its credit
// note, and the update screen's hand-over to the re-pricing.

#include "apis/request_outcome.h"
#include "deliveryorders/delivery_fixture.h"

#include "support/recording_launcher.h"
#include "support/text_contrast.h"
#include "helper/color_helper.h"
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "helper/app_const.h"
#include "print/retail_note_print.h"
#include "rules/order_cancel_rules.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"
#include "screens/orders/online_order_list_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/order_list_screen.h"
#include "screens/orders/sale_return_screen.h"
#include "screens/orders/update_order_screen.h"
#include "ui/common/trevko_text_field.h"
#include "ui/orderactions/change_pt_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/common/tap_frame.h"
#include "ui/common/routegenerator.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

using namespace dofix;

// The test framework finds this printer by looking in the namespace of QString, the global one, so
// it stands outside the unnamed namespace below. With it a failed comparison shows the quoted text
// of the string.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The sums of this order are used all through the tests: 133.33 and 6.67 GST make 140, and the one
// part of 40.00 paid leaves 100 due. Line L2 has status 3, which the screens treat as a cancelled
// line. The part payments are JSON inside a string, so a reader has to parse them a second time.
const char *kOrder = R"({"success":1,"order_id":"9005","order_no":"DM-9005","display_token":"12","b2b_invoice_available":"no",
  "order_type":"Take Away","status":"3","pay_mode":"-2","payment_mode":"Partial","is_split":"no","salesman_name":"Asha",
  "no_of_people":"0","order_time":"2026-12-14 09:15:00","cust_name":"Anita Rao","cust_phone":"9811122233",
  "order_details":[{"orderdetailid":"L1","dishid":"1","dishname":"Basmati Rice 1kg","quantity":"2","priceperdish":"50","price":"100","status":"2"},
                   {"orderdetailid":"L2","dishid":"2","dishname":"White Bread","quantity":"1","priceperdish":"40","price":"40","status":"3"}],
  "amount":"133.33","taxes_data":[{"tax_name":"GST","tax_per":"5","tax_value":"6.67"}],"discount":"0","service_charge":"0",
  "grand_total":"140","part_payment_amt":"[{\"payment_mode\":\"1\",\"payment_mode_text\":\"Cash\",\"amount\":\"40.00\",\"paid_at\":\"2026-12-14 09:15:00\"}]",
  "part_payment_flag":"yes"})";

// Turns the rows of a calculation block into strings that can be compared in one go. The texts of
// a row's labels are joined with "=", so a label "GST" beside "Rs 6.67" gives "GST=Rs 6.67".
std::vector<QString> calRows(QWidget *root, const char *container)
{
    std::vector<QString> out;
    QWidget *c = find<QWidget>(root, QString::fromLatin1(container));
    // A block that is not on the screen gives an empty list, so the caller's comparison fails
    // instead of a null pointer being followed.
    if (!c) return out;
    for (QWidget *row : c->findChildren<QWidget *>(QStringLiteral("calRow"))) {
        QStringList parts;
        for (QLabel *l : row->findChildren<QLabel *>()) parts << l->text();
        out.push_back(parts.join(QLatin1Char('=')));
    }
    return out;
}

// Puts the order screens between a fake server and fake dialogs. SetUp replaces three dialog
// openers with ones that record what they were asked and answer from the fields below, so a test
// sets the answer first, triggers the action, then waits for the record to appear. Pages live in
// `nav`, while a detail opened on its own lives in `window`.
class ServerOrdersTest : public DeliveryTest {
protected:
    void SetUp() override
    {
        DeliveryTest::SetUp();
        KeyConst::saveString("type", QStringLiteral("1"));
        KeyConst::saveString("cashprinter", QStringLiteral("true"));
        KeyConst::saveString("allow_update_order", QStringLiteral("true"));
        KeyConst::saveString("brand_id", QStringLiteral("9"));
        auto &o = orderdialogs::openers();
        // The fake cancel dialog notes its arguments and answers at once. As long as
        // `cancelAnswer` is empty it behaves like a dialog left without an answer, and a test that
        // wants the cancel to go through must fill it beforehand.
        o.cancelOrder = [this](QWidget *, orderdialogs::CancelOrderArgs a) -> QCoro::Task<std::optional<orderdialogs::CancelOrderAnswer>> {
            cancels.push_back(a);
            co_return cancelAnswer;
        };
        // The modes offered are kept so that a test can check what the screen filtered out. The
        // answer is `chosenMode`, where empty means nothing was picked; the mode selected before
        // is ignored.
        o.paymentMode = [this](QWidget *, std::vector<PaymentMode> modes,
                               std::optional<PaymentMode>) -> QCoro::Task<std::optional<PaymentMode>> {
            offeredModes = modes;
            co_return chosenMode;
        };
        // Keeps the figures handed to the re-pricing. Tests wait for `repricing` to hold a value
        // as the sign that the hand-over took place, so a test that loops has to reset it for each
        // round.
        o.updatePaymentMode = [this](QWidget *, RepricingInput in) -> QCoro::Task<bool> {
            repricing = in;
            co_return updateAnswer;
        };
        Navigator::setRoot(&nav);
        // Taller than wide: here the history opens an order as a page of its own. Tests of the
        // side-by-side layout resize the navigator to a wide shape before they push the list.
        nav.resize(800, 1100); // portrait
        nav.show();
        // A page at the bottom of the stack, so that what a test pushes has something to close
        // back to. A depth of 1 then means that the pushed pages have gone.
        nav.pushReplacementNamed(QStringLiteral("QueueOrderList"));
    }
    void TearDown() override
    {
        // A prompt installed by a test may hold a reference to a local of that test, such as its
        // counter of prompts. The test body has ended by now, so the prompt is dropped before
        // anything else can call it.
        RetailNotePrint::installPrompt({});
        while (nav.depth() > 0) nav.pop();
        // The root is a plain pointer to the member `nav`, which dies with the fixture, so it is
        // taken back once the pages are closed.
        Navigator::setRoot(nullptr);
        // The detail has `window` as its Qt parent and the unique_ptr as its owner. It is
        // destroyed here, ahead of the base clean-up, because a parent that went first would
        // delete it and the unique_ptr would delete it again.
        detail.reset();
        DeliveryTest::TearDown();
    }

    // Opens the detail with the given reply and returns once the order is drawn, so it suits only
    // replies that show an order; the tests of failed loads build the screen themselves. The
    // screen asks for order 9005 whatever id the reply carries. A second call destroys the earlier
    // screen, so callers must go on with the pointer it returns.
    OrderDetailScreen *openDetail(const char *reply, QSize size = QSize(800, 1100))
    {
        server.setReply("get_order_details", Reply::json(J(reply)));
        // The callback is how the screen tells its opener that the order changed. Counting it
        // gives the tests a point to wait for at the end of an action.
        detail = std::make_unique<OrderDetailScreen>(QStringLiteral("9005"), [this] { ++refreshes; });
        detail->setParent(&window);
        detail->resize(size);
        detail->show();
        // The load runs asynchronously, and the `detailUI` widget is there only after the answer
        // has been turned into a page. Returning earlier would let a test act on a screen without
        // an order.
        EXPECT_TRUE(testenv::waitUntil([&] { return find<QWidget>(detail.get(), "detailUI") != nullptr; }));
        return detail.get();
    }
    // The server holds the order as given (the update screen reads it again).
    void hold(const Order_DetailPojo &o)
    {
        // The order goes through its own toJson, and `success` is added because the server's reply
        // carries it beside the order's members.
        Json held = o.toJson();
        held["success"] = 1;
        server.setReply("get_order_details", Reply::json(held));
    }
    QString text(QWidget *root, const char *name)
    {
        auto *l = find<QLabel>(root, QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Pushes a route and keeps what it closes with.
    void push(const QString &name, std::any arg = {})
    {
        // There are two levels here: the outer optional stays empty until the route closes, and
        // the value inside is what it closed with. A fresh one is made for each push, and the
        // waiting coroutine holds its own share, so a later push cannot take the target away from
        // it.
        closedWith = std::make_shared<std::optional<std::any>>();
        auto keep = closedWith;
        // The lambda captures nothing and gets what it needs as parameters, since parameters are
        // copied into the coroutine's frame while captures stay in the lambda. The lambda is gone
        // when push returns, but the coroutine goes on waiting for the route.
        auto task = [](Navigator *n, QString route, std::any a, std::shared_ptr<std::optional<std::any>> out) -> QCoro::Task<void> {
            *out = co_await n->pushNamed(route, a);
        };
        task(&nav, name, arg, keep);
    }
    // Reads a form field that holds JSON text and parses it, so that tests compare values rather
    // than spacing. A field that was not sent gives a null value, which differs from the arrays
    // the tests expect.
    Json formJson(const Fields &f, const char *key)
    {
        for (const auto &[k, v] : f)
            if (k == QLatin1String(key)) return Json::parse(v.toStdString());
        return Json();
    }
    QString field(const Fields &f, const char *key)
    {
        for (const auto &[k, v] : f)
            if (k == QLatin1String(key)) return v;
        return QStringLiteral("<none>");
    }
    // One Rice (of `maxQty` bought) refunded in cash on `bill`, sent with
    // the server's answer lost on the way back.
    std::unique_ptr<SaleReturnScreen> refundOneRiceAnswerLost(const char *bill, const char *maxQty)
    {
        // Nothing has been returned yet and the order id passed below is 0, so the bill is known
        // by its number alone.
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
        // The request arrives and is counted by the server, but the screen gets nothing back. That
        // is the state in which it cannot know whether the refund was recorded.
        server.setReply("create_sale_return", Reply::dropped());
        auto s = std::make_unique<SaleReturnScreen>(
            QString::fromLatin1(bill), 0, QString(),
            std::vector<std::map<QString, QString>>{
                {{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", QString::fromLatin1(maxQty)}}});
        // The caller owns the screen through the unique_ptr and has to let it go before `window`,
        // its Qt parent, is destroyed.
        s->setParent(&window);
        s->show();
        // The quantity has to be set first, because a submit with nothing selected is turned away
        // before a request is made. The submit is only started here: the screen comes back before
        // the loss is noticed, so callers wait for lostAnswerSaid.
        s->setQty(0, 1);
        (void)s->_submit();
        return s;
    }
    // Looks at the latest message only. An empty list counts as not said, which lets this be
    // polled from the start.
    bool lostAnswerSaid() const
    {
        return !feedback.toasts().empty() && feedback.toasts().back().contains("may have recorded it");
    }

    Navigator nav;
    std::unique_ptr<OrderDetailScreen> detail;
    // Counts the calls of the detail's refresh callback. Tests that loop over cases set it back to
    // 0 before the action they wait for.
    int refreshes = 0;
    std::vector<orderdialogs::CancelOrderArgs> cancels;
    // Empty means that the cancel dialog closes without an answer, in which case no cancel
    // follows.
    std::optional<orderdialogs::CancelOrderAnswer> cancelAnswer;
    std::vector<PaymentMode> offeredModes;
    std::optional<PaymentMode> chosenMode;
    std::optional<RepricingInput> repricing;
    bool updateAnswer = false;
    // Written by the coroutine that push starts. It stays empty while the route is open, so
    // reading the value inside is allowed only after has_value was seen.
    std::shared_ptr<std::optional<std::any>> closedWith;
};

} // namespace

// Checks the first drawing of the order and then the action sheet. The order is kOrder, so the
// part block follows from its sums: 40 paid of 140 leaves 100.
TEST_F(ServerOrdersTest, DetailShowsTheOrder)
{
    OrderDetailScreen *s = openDetail(kOrder);
    // The title joins the order number and the display token: DM-9005 and 12 become
    // "#DM-9005(12)".
    EXPECT_EQ(text(s, "headerTitle"), tr("_no") + QStringLiteral(" #DM-9005(12)"));
    EXPECT_EQ(text(s, "orderTime"), "2026-12-14 09:15:00");
    EXPECT_EQ(text(s, "chip_type"), "TAKE AWAY");
    EXPECT_EQ(text(s, "chip_salesman"), "ASHA");
    EXPECT_EQ(find<QWidget>(s, "chip_people"), nullptr); // "0" people
    EXPECT_EQ(text(s, "info_customer"), "Anita Rao");
    // isVisibleTo asks whether the block would be seen if the screen itself were shown, so the
    // answer does not depend on the state of the window around it.
    EXPECT_FALSE(find<QWidget>(s, "breakdown")->isVisibleTo(s)); // collapsed at first
    // Collapsed, the heading shows the subtotal itself.
    auto *subtotal = find<QLabel>(s, "breakdownSubtotal");
    ASSERT_NE(subtotal, nullptr);
    EXPECT_TRUE(subtotal->isVisibleTo(s));
    EXPECT_EQ(subtotal->text(), "Rs 133.33");
    click(s, "breakdownToggle");
    EXPECT_TRUE(find<QWidget>(s, "breakdown")->isVisibleTo(s));
    // One part of 40 on 140: paid, its mode, and 100 due.
    EXPECT_EQ(calRows(s, "partUI"), (std::vector<QString>{tr("txt_amount_paid") + "=Rs 40.00", tr("payment_type") + "=Cash",
                                                         tr("amount_due") + "=Rs 100.00"}));
    EXPECT_DOUBLE_EQ(s->paidPartsTotal(), 40);
    EXPECT_NE(find<QWidget>(s, "bar_printBill"), nullptr);
    EXPECT_NE(find<QWidget>(s, "bar_partial"), nullptr);
    // The whole form is compared, so a field added to or dropped from the request fails here as
    // well.
    EXPECT_EQ(lastForm("get_order_details"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "9005"}}));
    shot(s, "order_detail");

    // The sheet offers the actions of the order; a button answers its word.
    DialogScript::pushFn(QStringLiteral("OrderActionSheet"), [](QWidget *content) -> DialogResult {
        EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("sheet_updateOrder")), nullptr);
        EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("sheet_partial")), nullptr);
        EXPECT_EQ(content->findChild<QWidget *>(QStringLiteral("sheet_changePaymentType")), nullptr); // paid in parts
        return QVariant(QStringLiteral("kitchenPrint"));
    });
    (void)s->openBtnSheet();
    // The expectations about the sheet's buttons sit inside the scripted answer and run only if
    // the sheet opens. Waiting until the script has been used up keeps the test from passing when
    // no sheet came.
    EXPECT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending(QStringLiteral("OrderActionSheet")); }));
}

// Adds the charges that kOrder lacks, so that the opened breakdown has rows of different origins,
// and then holds the rows to one format.
TEST_F(ServerOrdersTest, EveryAmountOfTheBreakdownCarriesTheCurrency)
{
    Json order = J(kOrder);
    // The rounding and the tip come as JSON text inside a string, while the packaging charge is a
    // plain amount. The row of the rounding must still show 0.4 as "Rs 0.40".
    order["rounding_json"] = R"({"cash_rounding":"0.4"})";
    order["packaging_charge"] = "5";
    order["tip"] = R"({"tip_amount":"15"})";
    const std::string reply = order.dump();
    OrderDetailScreen *s = openDetail(reply.c_str());
    click(s, "breakdownToggle");
    const std::vector<QString> rows = calRows(s, "breakdown");
    EXPECT_NE(std::find(rows.begin(), rows.end(), tr("cash_rounding") + "=Rs 0.40"), rows.end());
    // Without a lower bound the loop below would also pass on a breakdown that drew nothing.
    ASSERT_GE(rows.size(), 5u); // subtotal, tax, packaging, rounding, tip
    for (const QString &row : rows) {
        // Takes the part after the last "=", which is the text of the row's last label: "GST=Rs
        // 6.67" gives "Rs 6.67".
        const QString amount = row.section(QLatin1Char('='), -1);
        EXPECT_TRUE(amount.startsWith(QStringLiteral("Rs "))) << row.toStdString();
    }
}

// Two ways for a load to fail. A refusal shows the server's own message, while an answer that
// cannot be read as JSON has no message to show and falls back to the general error text.
TEST_F(ServerOrdersTest, DetailViewsOfAFailedLoad)
{
    server.setReply("get_order_details", Reply::json(J(R"({"success":0,"message":"No such order"})")));
    OrderDetailScreen s(QStringLiteral("1"));
    s.setParent(&window);
    s.show();
    // A failed load also leaves a reply behind, so waiting for the reply works where openDetail's
    // wait for the drawn order would run out.
    ASSERT_TRUE(testenv::waitUntil([&] { return s.orderReply().has_value(); }));
    EXPECT_EQ(text(&s, "errorText"), "No such order");
    server.setReply("get_order_details", Reply::raw("not json"));
    OrderDetailScreen t(QStringLiteral("2"));
    t.setParent(&window);
    t.show();
    ASSERT_TRUE(testenv::waitUntil([&] { return t.orderReply().has_value(); }));
    EXPECT_EQ(text(&t, "errorText"), KeyConst::apiCatchErrorMsg(&t));
}

// The order read again while the opening read is still out: the opening
// read's answer, landing last, does not replace the order shown.
TEST_F(ServerOrdersTest, AnOlderDetailReadLandingLastIsNotShown)
{
    // A queued reply is used before the standing one. The opening read therefore hangs, and the
    // read after it is answered with the order at once.
    server.queueReply("get_order_details", Reply::stalled());
    server.setReply("get_order_details", Reply::json(J(kOrder)));
    detail = std::make_unique<OrderDetailScreen>(QStringLiteral("9005"), [] {});
    detail->setParent(&window);
    detail->show();
    // The second read must not start before the first has reached the server, or the stalled reply
    // would go to the wrong one of the two.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_order_details").size() == 1; }));
    testenv::run(detail->getData());
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(detail.get(), "detailUI") != nullptr; }));
    // The late answer is a refusal on purpose: had the screen taken it, the order would have given
    // way to an error text, which the two checks at the end would see.
    ASSERT_TRUE(server.release(firstRequestTo(server, "get_order_details"),
                               Reply::json(J(R"({"success":0,"message":"No such order"})"))));
    // The checks below are about something that must not happen, so the late answer needs its
    // chance first: the network has to come to rest and the waiting events have to be handled.
    ASSERT_TRUE(testenv::waitUntil(networkIdle));
    QCoreApplication::processEvents();
    EXPECT_NE(find<QWidget>(detail.get(), "detailUI"), nullptr);
    EXPECT_EQ(find<QWidget>(detail.get(), "errorText"), nullptr);
}

// Follows one payment to its three places: the request, the copy of the order in the local outbox,
// and the order on the screen. The second half repeats the tap with a server that refuses.
TEST_F(ServerOrdersTest, CompletingAPartPaymentSendsBothPartsAndRewritesTheOutbox)
{
    SendOrderPojo stored;
    // The outbox row carries the same order number as the detail's order, so the payment has a
    // local copy to bring up to date.
    stored.orderNo = QStringLiteral("DM-9005");
    stored.restaurantId = QStringLiteral("204");
    stored.restUniqueId = QStringLiteral("U204");
    stored.orderTime = QStringLiteral("2026-12-14 09:15:00");
    stored.partPaymentFlag = QStringLiteral("yes");
    const int64_t row = DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), qs(stored.toJson(true).dump()),
                                                         QStringLiteral("2026-12-14 09:15:00"), QStringLiteral("u1")));
    OrderDetailScreen *s = openDetail(kOrder);
    PaymentMode upi;
    upi.id = QStringLiteral("3");
    upi.type = QStringLiteral("UPI");
    chosenMode = upi;
    server.setReply("part_payment_update", Reply::json(J(R"({"success":1})")));
    // The screen reads the order again before the payment, and after it,
    // when the server has it paid.
    Json paid = J(kOrder);
    paid["part_payment_flag"] = "no";
    // The queued reply serves the read before the payment and is then used up; reads after that
    // get the paid order. With the paid order from the start, the screen would find the balance
    // gone and stop.
    server.queueReply("get_order_details", Reply::json(J(kOrder)));
    server.setReply("get_order_details", Reply::json(paid));
    // The answer to the confirmation is laid ready before the tap that asks for it.
    DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
    (void)s->btnClick(QStringLiteral("partial"));
    // Waits for the request and for the refresh, because the outbox and the screen are read below
    // and are written only after the server has answered.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("part_payment_update") == 1 && refreshes == 1; }));
    const Fields f = lastForm("part_payment_update");
    EXPECT_EQ(field(f, "order_id"), "9005");
    EXPECT_EQ(field(f, "part_pay_last_updated_at"), "2026-12-14 10:17:45");
    // The part paid before goes up unchanged, and the new one holds the balance, 140 - 40 =
    // 100.00. Its `paid_at` is the same moment as the form's `part_pay_last_updated_at`.
    EXPECT_EQ(formJson(f, "part_payment_amt"),
              J(R"([{"payment_mode":"1","payment_mode_text":"Cash","amount":"40.00","paid_at":"2026-12-14 09:15:00"},
                    {"payment_mode":"3","payment_mode_text":"UPI","amount":"100.00","paid_at":"2026-12-14 10:17:45"}])"));
    // The outbox keeps the order as JSON text and the parts as text inside that, hence the two
    // parses. Two parts must be there: the cash one and the one just taken.
    const Json data = Json::parse(DBOrder::getByOrderId(QString::number(row)).orderdata.value().toStdString());
    EXPECT_EQ(data["part_payment_flag"], "no");
    EXPECT_EQ(Json::parse(data["part_payment_amt"].get<std::string>()).size(), 2u);
    EXPECT_EQ(s->order()->partPaymentFlag, "no");

    // A refusal keeps the order part-paid and says why.
    server.setReply("part_payment_update", Reply::json(J(R"({"success":0,"message":"Already paid"})")));
    // The screen is opened anew from the unpaid order, since the one before now shows it as paid.
    // The old pointer is invalid after this call.
    s = openDetail(kOrder);
    ASSERT_EQ(s->order()->partPaymentFlag, "yes");
    DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
    (void)s->btnClick(QStringLiteral("partial"));
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > 0 && feedback.toasts().back() == "Already paid"; }));
    EXPECT_EQ(s->order()->partPaymentFlag, "yes");
}

// Complete Payment in a terminal mode takes the balance at the terminal
// before the parts go up, and a payment taken on a try the server refused
// settles the next try: the customer is charged once.
TEST_F(ServerOrdersTest, CompletePaymentInATerminalModeTakesTheBalanceAtTheTerminalOnce)
{
    OrderDetailScreen *s = openDetail(kOrder);
    PaymentMode card;
    card.id = QStringLiteral("3");
    card.type = QStringLiteral("Card");
    // This setting makes mode 3, the card picked below, a mode that is charged at the terminal.
    KeyConst::saveString("nmi_paymode", QStringLiteral("3"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-7"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX7"}})")));
    // The first try is refused after the terminal has taken the money, and the tries after it are
    // accepted.
    server.queueReply("part_payment_update", Reply::json(J(R"({"success":0,"message":"Try later"})")));
    server.setReply("part_payment_update", Reply::json(J(R"({"success":1})")));
    // Attempt 0 pays at the terminal and is refused by the server. Attempt 1 has to reuse that
    // payment, so no terminal dialog may come up and the same transaction goes up again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        chosenMode = card; // the fake picker hands its mode over once
        DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
        bool done = false;
        // Runs the action and raises a flag at its end, so that the loop can watch for the end and
        // for a dialog at the same time. The screen and the flag are passed as parameters because
        // the lambda itself is gone after the call.
        auto run = [](OrderDetailScreen *screen, bool *finished) -> QCoro::Task<void> {
            co_await screen->btnClick(QStringLiteral("partial"));
            *finished = true;
        }(s, &done);
        OnlineTransDialog *status = nullptr;
        // Either outcome ends the wait. On the second attempt no dialog is due, and a wait for the
        // dialog alone would run into the time limit.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *c = qobject_cast<OnlineTransDialog *>(h->content())) status = c;
            return done || status;
        }));
        EXPECT_EQ(status != nullptr, attempt == 0);
        if (status) {
            // The terminal is asked for the balance, 140 - 40 = 100.00, and not for the order's
            // total.
            EXPECT_EQ(status->args().amount, "100.00");
            click(status, QStringLiteral("checkStatus"));
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        ASSERT_EQ(count("part_payment_update"), attempt + 1);
    }
    // Counted over both attempts: two requests to record the parts, but one charge.
    EXPECT_EQ(count("nmi_initiate_transaction"), 1);
    const auto sent = server.requestsTo("part_payment_update");
    ASSERT_EQ(sent.size(), 2u);
    const Json first = formJson(sent[0].form, "part_payment_amt"), second = formJson(sent[1].form, "part_payment_amt");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1]["payment_mode"], "3");
    EXPECT_EQ(second[1]["amount"], "100.00");
    // The transaction is stored in the part as JSON text and is parsed once more to reach the
    // token that the terminal's status reply gave.
    EXPECT_EQ(J(second[1]["txn_id"].get<std::string>().c_str())["token"], "TX7");
    // Equal transactions show that the retry sent the payment already taken and did not make up a
    // new one.
    EXPECT_EQ(second[1]["txn_id"], first[1]["txn_id"]);
}

// Covers the rule about earlier days first and then a cancel that goes through, which must change
// the outbox row of this order and leave one with a similar number alone.
TEST_F(ServerOrdersTest, CancelMarksTheOrderAndItsOwnOutboxRow)
{
    const char *takeAway = R"({"success":1,"order_id":"9001","order_no":"12","order_type":"Take Away","status":"3","pay_mode":"1",
      "payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"100","order_details":[
      {"dishid":"1","dishname":"Rice","quantity":"1","price":"100","status":"2"}]})";
    auto addRow = [](const char *no) {
        SendOrderPojo o;
        o.orderNo = QString::fromLatin1(no);
        o.restaurantId = QStringLiteral("204");
        o.restUniqueId = QStringLiteral("U204");
        o.orderTime = QStringLiteral("2026-12-14 09:00:00");
        return QString::number(DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), qs(o.toJson(true).dump()),
                                                                QStringLiteral("2026-12-14 09:00:00"), QStringLiteral("u1"))));
    };
    // The number "112" contains "12", so a search of the stored text for "12" would find both
    // rows. Only an exact match of the order number marks the right one.
    const QString mine = addRow("12"), other = addRow("112");
    // The status is given as JSON text, so a stored string 4 reads as "4" with its quotes. A row
    // without the member gives "-".
    auto status = [](const QString &id) {
        const Json d = Json::parse(DBOrder::getByOrderId(id).orderdata.value().toStdString());
        return d.contains("order_status") ? QString::fromStdString(d["order_status"].dump()) : QStringLiteral("-");
    };
    // Taken before the cancel, so that the later check compares the other row with itself and
    // needs no knowledge of what a new row holds.
    const QString otherBefore = status(other);
    OrderDetailScreen *s = openDetail(takeAway);

    // An earlier day's order while such cancels are off: refused.
    KeyConst::saveString("cancel_previous_date_orders_status", QStringLiteral("disable"));
    // The order is of 14 December and the clock now says the 15th, 08:00, so it belongs to an
    // earlier day though less than 24 hours have gone by.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    (void)s->btnClick(QStringLiteral("cancelOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("cancel_order_restriction_msg"));
    EXPECT_TRUE(cancels.empty());

    // Back on the day of the order with the setting still at "disable": the date alone makes the
    // difference between the refusal above and the cancel below.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    cancelAnswer = orderdialogs::CancelOrderAnswer{false, QStringLiteral("no")};
    (void)s->btnClick(QStringLiteral("cancelOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return refreshes == 1; }));
    ASSERT_EQ(cancels.size(), 1u);
    // The id is the one the screen was opened with, 9005, and not the 9001 that this reply
    // carries.
    EXPECT_EQ(cancels[0].orderId, "9005");
    EXPECT_FALSE(cancels[0].isUpdate);
    EXPECT_EQ(status(mine), "\"4\"");
    EXPECT_EQ(status(other), otherBefore);
}

// The stock must rise by what the cancel really frees. A line cancelled earlier gave its quantity
// back at that time and must not do so twice.
TEST_F(ServerOrdersTest, CancelWithStockBackReturnsOnlyTheLinesStillOpen)
{
    // The item starts with 10 in stock and has stock tracking on, so a return of stock shows up in
    // its row.
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "Basmati Rice 1kg"},
                                          {"sold_by", "each"}, {"price", "90"}, {"item_type", "composite_item"}, {"composite_item_track_stock", "true"}, {"in_stock", "10"}}}));
    // Two lines of one item: 2 still open, 5 cancelled earlier (their stock already went back then).
    OrderDetailScreen *s = openDetail(R"({"success":1,"order_id":"9005","order_no":"DM-9005","order_type":"Home Delivery",
      "status":"3","pay_mode":"1","payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"180",
      "order_details":[{"dishid":"1","dishname":"Rice","quantity":"2","price":"90","status":"2"},
                       {"dishid":"1","dishname":"Rice","quantity":"5","price":"90","status":"3"}]})");
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // The "yes" in the answer asks for the stock to go back; the other cancel tests answer "no"
    // there.
    cancelAnswer = orderdialogs::CancelOrderAnswer{false, QStringLiteral("yes")};
    (void)s->btnClick(QStringLiteral("cancelOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return refreshes == 1; }));
    ASSERT_EQ(cancels.size(), 1u);
    // 10 in stock and the 2 still open make 12. Counting the 5 of the cancelled line as well would
    // give 17.
    EXPECT_EQ(rec::colTextForm(*DBDishes::getItemById(QStringLiteral("1")), "currrentstock").toDouble(), 12.0);
}

namespace {

// A cash sale of 150 (A 100, B 50) as the detail loaded it.
const char *kPaid150 = R"({"success":1,"order_id":"9005","order_no":"DM-9005","order_type":"Take Away","status":"3",
  "pay_mode":"1","payment_mode":"Cash","is_split":"no","order_time":"2026-12-14 09:00:00","grand_total":"150",
  "order_details":[{"orderdetailid":"LA","dishid":"1","dishname":"A","quantity":"1","price":"100","priceperdish":"100","status":"2"},
                   {"orderdetailid":"LB","dishid":"2","dishname":"B","quantity":"1","price":"50","priceperdish":"50","status":"2"}]})";

// Builds a variation of a base order. The members given replace those of the base whole, so a new
// `order_details` must list the lines in full: arrays are not merged.
Json with(const char *base, const char *members)
{
    Json o = J(base);
    o.update(J(members));
    return o;
}

} // namespace

// Each action of the order history's detail acts on the order as the server
// has it at the tap: what another till did since the detail loaded stops it,
// the detail is drawn again and the cashier told why.
TEST_F(ServerOrdersTest, TheDetailActsOnlyOnTheOrderAsTheServerHasIt)
{
    PaymentMode upi;
    upi.id = QStringLiteral("3");
    upi.type = QStringLiteral("UPI");
    chosenMode = upi;
    // The dialogs and the server are ready to let the actions through. An action that went ahead
    // on the old order would then reach its request or screen and be caught by the checks below.
    cancelAnswer = orderdialogs::CancelOrderAnswer{false, QStringLiteral("no")};
    server.setReply("part_payment_update", Reply::json(J(R"({"success":1})")));
    // The order after another till took the balance: the flag says it is no longer part-paid, and
    // the parts 40.00 and 100.00 cover the 140.
    Json tookBalance = J(kOrder);
    tookBalance["part_payment_flag"] = "no";
    tookBalance["part_payment_amt"] = "[{\"payment_mode\":\"1\",\"amount\":\"40.00\"},{\"payment_mode\":\"2\",\"amount\":\"100.00\"}]";
    // A case opens the detail with `shown`, then lets the server hold `now`, and then taps
    // `action`. The difference between the two orders is what the action has to notice.
    struct Case {
        const char *name;
        Json shown;
        Json now;
        const char *action;
        bool confirms; // asks "are you sure" first
    };
    const std::vector<Case> cases{
        {"cancel of an order another till cancelled", J(kPaid150), with(kPaid150, R"({"status":"4"})"), "cancelOrder", false},
        {"complete payment of a balance another till took", J(kOrder), tookBalance, "partial", true},
        {"update offering a line another till took out", J(kPaid150),
         with(kPaid150, R"({"grand_total":"100","order_details":[
           {"orderdetailid":"LA","dishid":"1","dishname":"A","quantity":"1","price":"100","status":"2"},
           {"orderdetailid":"LB","dishid":"2","dishname":"B","quantity":"1","price":"50","status":"3"}]})"),
         "updateOrder", false},
        {"return of an order another till cancelled", J(kPaid150), with(kPaid150, R"({"status":"4"})"), "retailReturn", false},
        {"change of payment type after another till's", J(kPaid150), with(kPaid150, R"({"pay_mode":"2","payment_mode":"Card"})"),
         "changePaymentType", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderDetailScreen *s = openDetail(c.shown.dump().c_str());
        // Drops the opening read, so the counts below belong to the action alone.
        server.clearRequests();
        cancels.clear();
        refreshes = 0;
        // Messages pile up over the cases. The count taken here is also the index of the first
        // message this case produces.
        const size_t toasts = feedback.toasts().size();
        // Changed only after the detail was drawn, which leaves the screen with the old order
        // until the tap makes it read again.
        server.setReply("get_order_details", Reply::json(c.now));
        // Only the case that asks gets an answer laid ready; an unused one would stay behind for
        // the next case.
        if (c.confirms) DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
        (void)s->btnClick(QString::fromLatin1(c.action));
        ASSERT_TRUE(testenv::waitUntil([&] { return refreshes == 1; }));
        EXPECT_GE(count("get_order_details"), 1);
        EXPECT_TRUE(cancels.empty());
        EXPECT_EQ(count("part_payment_update"), 0);
        EXPECT_EQ(count("cancel_order"), 0);
        EXPECT_EQ(qobject_cast<UpdateOrderScreen *>(nav.topPage()), nullptr);
        EXPECT_TRUE(DialogHost::openHosts().isEmpty());
        ASSERT_GT(feedback.toasts().size(), toasts);
        EXPECT_EQ(feedback.toasts()[toasts], tr("order_changed_elsewhere"));
        // Drawn again from what the server holds now.
        ASSERT_TRUE(testenv::waitUntil([&] { return s->order() && s->order()->toJson() == Order_DetailPojo::fromJson(c.now).toJson(); }));
    }
}

// After B (50) of a sale of 150 was returned for cash, from any till, the
// cancel refunds what is left of what was paid: 100, never 150.
TEST_F(ServerOrdersTest, TheCancelAfterAReturnRefundsWhatIsLeft)
{
    // The returns are given per dish id: one piece of dish 2, which is B at 50.
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"2":"1"}})")));
    OrderDetailScreen *s = openDetail(kPaid150); // the cancel dialog is left without an answer
    // The reads made while opening are dropped, so the form checked below comes from the cancel
    // itself.
    server.clearRequests();
    (void)s->btnClick(QStringLiteral("cancelOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return cancels.size() == 1; }));
    EXPECT_EQ(lastForm("get_order_returns"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "9005"}, {"order_no", ""}}));
    // The text "1" of the reply has become the number 1, which the refund sum can work with.
    EXPECT_EQ(cancels[0].returned, (std::map<QString, int>{{QStringLiteral("2"), 1}}));
    // The order as handed to the dialog is still 150, and one B at 50 has gone back, so 150 - 50 =
    // 100 is left to refund.
    EXPECT_DOUBLE_EQ(ordercancel::refundNumber(cancels[0].order, cancels[0].returned), 100);
    // Returns that cannot be read stop the cancel: no refund is guessed.
    cancels.clear();
    server.setReply("get_order_returns", Reply::json(J(R"({"success":0})")));
    // The cancel before this may have left messages too, so only those after this point are looked
    // at.
    const size_t toasts = feedback.toasts().size();
    (void)s->btnClick(QStringLiteral("cancelOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > toasts; }));
    EXPECT_EQ(feedback.toasts()[toasts], tr("order_unread_again"));
    EXPECT_TRUE(cancels.empty());
}

// The balance of a part-paid order is a part: Complete Payment never offers
// free, pay later or a wallet for it.
TEST_F(ServerOrdersTest, CompletePaymentOffersOnlyModesThatPayAPart)
{
    PaymentMode court;
    court.id = QStringLiteral("12");
    court.type = QStringLiteral("Campus Wallet");
    court.fcWalletType = QStringLiteral("yes");
    // Makes a mode that is not a wallet, so that the wallet flag is on for mode 12 alone.
    auto plainMode = [](const char *id, const char *name) {
        PaymentMode m;
        m.id = QString::fromLatin1(id);
        m.type = QString::fromLatin1(name);
        m.fcWalletType = QStringLiteral("no");
        return m;
    };
    // Five modes that differ in the point that matters: cash and UPI pay a part, while the free
    // mode, the pay-later mode and the wallet do not. The offer must shrink to ids 1 and 3, in
    // that order.
    DBPaymentType::replaceAll({plainMode("1", "Cash"), plainMode("7", "FOC"), plainMode("8", "RNPL"), court, plainMode("3", "UPI")});
    OrderDetailScreen *s = openDetail(kOrder);
    // With nothing picked the action ends after the picker, as this test is only about what was
    // offered.
    chosenMode.reset();
    DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
    (void)s->btnClick(QStringLiteral("partial"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !offeredModes.empty(); }));
    QStringList ids;
    for (const PaymentMode &m : offeredModes) ids << m.id.value_or(QString());
    EXPECT_EQ(ids, (QStringList{"1", "3"}));
}

// A return through the detail tells Reelo of the bill that is left: the one
// posted is reverted and the rest posted again.
TEST_F(ServerOrdersTest, AReturnTellsReeloOfTheBillThatIsLeft)
{
    KeyConst::saveVal("reelo", true);
    server.setReply("reelo_revert_points_delete_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::json(J(R"({"success":1})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    OrderDetailScreen *s = openDetail(kPaid150);
    (void)s->btnClick(QStringLiteral("retailReturn"));
    // The button opens the return screen itself and hands no pointer back, so it is looked for
    // among the application's widgets.
    SaleReturnScreen *ret = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *r = qobject_cast<SaleReturnScreen *>(w)) ret = r;
        return ret != nullptr;
    }));
    // The return is checked against earlier returns twice, and the test waits for both requests
    // before it touches the quantities.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_order_returns") >= 2; })); // the detail's and the screen's
    ret->setQty(1, 1); // B
    (void)ret->_submit();
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return server.requestsTo("reelo_add_award_points_to_customer_by_fetching_bill").size() == 1; }));
    // The old bill has to be taken back exactly once, or the customer would keep points for both
    // bills.
    ASSERT_EQ(server.requestsTo("reelo_revert_points_delete_bill").size(), 1u);
    EXPECT_EQ(server.requestsTo("reelo_revert_points_delete_bill")[0].field("transaction_id"), "DM-9005");
    const std::string bill = server.requestsTo("reelo_add_award_points_to_customer_by_fetching_bill")[0].json().dump();
    // The bill sent again is 150 - 50 = 100.00, and the returned item is not on it. The search
    // works on the dumped text, which has no spaces between names and values.
    EXPECT_NE(bill.find("\"amount\":\"100.00\""), std::string::npos) << bill;
    EXPECT_EQ(bill.find("\"name\":\"B\""), std::string::npos) << bill;
}

// A reorder from a copy another till changed since (a line taken out by an
// update) is refused and the order drawn as it is; the next tap brings the
// lines the order holds now.
TEST_F(ServerOrdersTest, AReorderTakesTheLinesTheOrderHasNow)
{
    // Both dishes stay in the catalogue, so a line missing from the reorder can only come from the
    // change of the order.
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "Rice"},
                                          {"sold_by", "each"}, {"price", "30"}},
                                     Json{{"dishid", 2}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "Soap"},
                                          {"sold_by", "each"}, {"price", "20"}}}));
    const char *both = R"({"success":1,"order_id":"9005","order_no":"DM-9005","status":"3","grand_total":"50",
        "order_details":[{"orderdetailid":"1","dishid":"1","dishname":"Rice","quantity":"1","price":"30","priceperdish":"30"},
                         {"orderdetailid":"2","dishid":"2","dishname":"Soap","quantity":"1","price":"20","priceperdish":"20"}]})";
    const char *riceOnly = R"({"success":1,"order_id":"9005","order_no":"DM-9005","status":"3","grand_total":"30",
        "order_details":[{"orderdetailid":"1","dishid":"1","dishname":"Rice","quantity":"1","price":"30","priceperdish":"30"}]})";
    OrderDetailScreen *d = openDetail(both);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->order().has_value() && d->order()->orderDetails &&
                                               d->order()->orderDetails->size() == 2; }));
    // Another till takes the soap out.
    server.setReply("get_order_details", Reply::json(J(riceOnly)));
    // Reduces the reorder map to the dish ids of its items, the part this test compares.
    auto items = [](const QVariantMap &m) {
        QStringList out;
        for (const QVariant &v : m.value("items").toList()) out << v.value<DishOrderPojo>().dishid.value_or(QString());
        return out;
    };
    // The first try reads the order again, finds it changed and gives no map. It also replaces the
    // order shown, which the next two checks confirm: one line instead of two.
    EXPECT_FALSE(testenv::run(d->reorderNow()).has_value());
    ASSERT_TRUE(d->order()->orderDetails);
    EXPECT_EQ(d->order()->orderDetails->size(), 1u);
    // Now the order shown and the order on the server agree, so the same call succeeds with the
    // rice alone.
    const std::optional<QVariantMap> again = testenv::run(d->reorderNow());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(items(*again), QStringList{QStringLiteral("1")});
}

// Follows the result of the reorder on its way back: the detail closes with the map, the list
// closes with the same map, and whoever pushed the list receives it.
TEST_F(ServerOrdersTest, ReorderFromTheHistoryClosesTheListWithTheMap)
{
    // The catalogue differs from the order on purpose, with a price of 90 against 30 and a tax of
    // 5 against two rates, so the checks can tell which of the two a value was taken from.
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "3"}, {"cusinenm", "Grocery"}, {"dishname", "Basmati Rice 1kg"},
                                          {"sold_by", "each"}, {"price", "90"},
                                          {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "1"}}})}}}));
    server.setReply("get_all_orders", Reply::json(J(R"([{"order_id":"9005","order_no":"DM-9005","grand_total":"140","status":"3",
        "payment_mode":"Cash","start_time":"2026-12-14 09:15"}])")));
    server.setReply("get_order_details", Reply::json(J(R"({"success":1,"order_id":"9005","order_no":"DM-9005","status":"3",
        "order_details":[{"dishid":"1","dishname":"Rice","quantity":"3","price":"90","priceperdish":"30",
          "taxes_data":[{"tax_per":"12","tax_value":"6"},{"tax_per":"5","tax_value":"3"}]},
          {"dishid":"77","dishname":"Gone","quantity":"1","price":"10"}]})")));
    push(QStringLiteral("OrderList"));
    auto *list = qobject_cast<OrderListScreen *>(nav.topPage());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(list, "order_9005") != nullptr; }));
    tap(find<QWidget>(list, "order_9005"));
    OrderDetailScreen *d = nullptr;
    // The tap has to bring up the detail as the top page, and the order has to be loaded too,
    // since the reorder works from it.
    ASSERT_TRUE(testenv::waitUntil([&] {
        d = qobject_cast<OrderDetailScreen *>(nav.topPage());
        return d && d->order().has_value();
    }));
    (void)d->btnClick(QStringLiteral("reOrder"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closedWith->has_value(); }));
    // Unwraps the closing value: the pointer, the optional and the std::any in turn. Casting by
    // pointer gives null for another type, so an unexpected value fails the check below instead of
    // throwing.
    const DialogResult r = [&]() -> DialogResult {
        const std::any &a = **closedWith;
        if (const auto *v = std::any_cast<QVariant>(&a)) return *v;
        return std::nullopt;
    }();
    ASSERT_TRUE(r);
    const QVariantMap m = r->toMap();
    EXPECT_EQ(m.value("action").toString(), "reorder");
    ASSERT_EQ(m.value("items").toList().size(), 1); // the line the catalogue lacks is left out
    const DishOrderPojo line = m.value("items").toList().front().value<DishOrderPojo>();
    // The order's own unit price of 30 is used and not the catalogue's 90. The tax total is the
    // sum of the order's two rates, 12 + 5 = 17, and not the catalogue's 5.
    EXPECT_EQ(line.price, "30.0");
    EXPECT_EQ(line.totTax, "17.0");
    EXPECT_EQ(line.taxAmt, "3.0");
    EXPECT_EQ(m.value("ids").toList().front().toLongLong(), 1);
    EXPECT_EQ(nav.depth(), 1); // the list is closed too
}

// Walks through the filters on one list and follows the requests they cause. Later counts are
// given relative to `loads`, so the order of the steps matters.
TEST_F(ServerOrdersTest, HistoryFiltersAndRowColours)
{
    PaymentMode cash, upi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    upi.id = QStringLiteral("3");
    upi.type = QStringLiteral("Online UPI");
    DBPaymentType::replaceAll({cash, upi});
    server.setReply("get_all_orders", Reply::json(J(R"([
        {"order_id":"1","order_no":"DM-1","grand_total":"100","status":"3","payment_mode":"Credit Card","start_time":"09:00"},
        {"order_id":"2","order_no":"DM-2","grand_total":"50","status":"3","payment_mode":"Online UPI","start_time":"10:00","display_token":"7"},
        {"order_id":"3","order_no":"DM-3","grand_total":"20","status":"4","payment_mode":"Cash","start_time":"11:00"}])")));
    // The filter by payment mode has a request of its own. Its empty answer is used below to check
    // the text of an empty list.
    server.setReply("payment_mode_wise_orders", Reply::json(J("[]")));
    nav.resize(1280, 800);
    push(QStringLiteral("OrderList"));
    auto *list = qobject_cast<OrderListScreen *>(nav.topPage());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->orders().size() == 3; }));
    EXPECT_EQ(list->durations(), (QStringList{"Today", "Yesterday", "This Week", "This Month", "Last Month"}));
    EXPECT_EQ(lastForm("get_all_orders"), (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"duration", "today"}}));
    // The colour follows the payment mode of the row, but a cancelled order has its own: order 3
    // was paid in cash and is drawn in the cancelled colour because its status is 4.
    EXPECT_EQ(find<QWidget>(list, "order_1")->property("rowColor").toString(), "#1976D2");
    EXPECT_EQ(find<QWidget>(list, "order_2")->property("rowColor").toString(), "#7B1FA2");
    EXPECT_EQ(find<QWidget>(list, "order_3")->property("rowColor").toString(), "#E57373");
    EXPECT_NE(find<QWidget>(find<QWidget>(list, "order_3"), "cancelledBadge"), nullptr);
    shot(list, "order_history");

    // The search narrows the rows without a request.
    const int loads = count("get_all_orders");
    // Of the three orders only the second has a 7, in its display token, so the search looks
    // beyond the order number.
    list->setSearch(QStringLiteral("7"));
    EXPECT_EQ(find<QWidget>(list, "order_1"), nullptr);
    EXPECT_NE(find<QWidget>(list, "order_2"), nullptr);
    list->setSearch(QString());
    EXPECT_EQ(count("get_all_orders"), loads);

    // The label the user picks is sent as a lower-case word: "This Month" goes out as
    // "this_month".
    list->chooseDuration(QStringLiteral("This Month"));
    // The count shows that the request went out and the reply that its answer was taken in. The
    // next filter is set only after both.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_all_orders") == loads + 1 && list->reply(); }));
    EXPECT_EQ(lastForm("get_all_orders"), (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"duration", "this_month"}}));

    // The duration chosen before is kept and sent along with the mode, though the request is now a
    // different one.
    list->choosePaymentMode(upi);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("payment_mode_wise_orders") == 1 && list->reply(); }));
    EXPECT_EQ(lastForm("payment_mode_wise_orders"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"pay_mode", "3"}, {"duration", "this_month"}}));
    // An empty result is still a loaded list: the list is there and says that it has no data.
    EXPECT_NE(find<QWidget>(list, "orderListUI"), nullptr);
    EXPECT_TRUE(anyLabelContains(list, tr("txt_no_data")));
    list->choosePaymentMode(upi); // the same again: no load
    EXPECT_EQ(count("payment_mode_wise_orders"), 1);

    // Choosing by date goes back to the general request and sends the day alone, without the
    // duration and without the payment mode picked before.
    list->setDateWise(true);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("get_all_orders") == loads + 2 && list->reply(); }));
    EXPECT_EQ(lastForm("get_all_orders"), (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"date_param", "2026-12-14"}}));
}

// With a wide navigator the detail is part of the list page, so the test looks for a pane inside
// the list and not for a new top page.
TEST_F(ServerOrdersTest, HistoryInLandscapeShowsTheDetailBeside)
{
    server.setReply("get_all_orders", Reply::json(J(R"([{"order_id":"9005","order_no":"DM-9005","grand_total":"140","status":"3","payment_mode":"Cash"}])")));
    server.setReply("get_order_details", Reply::json(J(kOrder)));
    nav.resize(1280, 800);
    push(QStringLiteral("OrderList"));
    auto *list = qobject_cast<OrderListScreen *>(nav.topPage());
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(list, "order_9005") != nullptr; }));
    tap(find<QWidget>(list, "order_9005"));
    // The pane is there before its order is, so the wait covers both.
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *pane = find<OrderDetailScreen>(list, "detailPane");
        return pane && find<QWidget>(pane, "detailUI");
    }));
    // Kept to compare addresses later. The pointer is not followed after the second tap, as the
    // pane it names may be gone by then.
    QWidget *first = find<QWidget>(list, "detailPane");
    EXPECT_EQ(find<QWidget>(first, "appBar"), nullptr); // a pane has no title bar
    shot(list, "order_history_landscape");
    tap(find<QWidget>(list, "order_9005"));
    ASSERT_TRUE(testenv::waitUntil([&] {
        QWidget *p = find<QWidget>(list, "detailPane");
        return p && p != first;
    })); // the same row again builds the pane afresh
}

// Three orders of different channels and states give the card texts, the counts of the status
// chips, the preparation time and the side pane something to differ in.
TEST_F(ServerOrdersTest, OnlineGridCardsAndChips)
{
    server.setReply("get_orders_list_new", Reply::json(J(R"([
      {"order_id":"101","order_no":"1001","channel_order_id":"ZX9","order_type":"zomato","status":"6","payment_mode":"Zomato",
       "grand_total":"480","delivery_type":"delivery","extra_json":"{\"otp\":\"4321\"}","order_time":"2026-12-14 10:00:00",
       "order_details":[{"quantity":"2","dishname":"Rice"},{"quantity":"1","dishname":"Tea"},{"quantity":"1","dishname":"A"},{"quantity":"1","dishname":"B"}]},
      {"order_id":"102","order_no":"1002","order_type":"urban_piper","status":"6","payment_mode":"Swiggy","grand_total":"250",
       "order_time":"2026-12-14 10:05:00","order_details":[{"quantity":"1","dishname":"Bread"}]},
      {"order_id":"103","order_no":"1003","order_type":"customer_app","status":"1","grand_total":"90","order_details":[]}])")));
    server.setReply("get_delivery_order_details", Reply::json(J(R"({"success":1,"order_type":"zomato","status":"6"})")));
    nav.resize(1400, 800);
    push(QStringLiteral("OnlineOrderList"));
    auto *s = qobject_cast<OnlineOrderListScreen *>(nav.topPage());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->pages().orders().size() == 3; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "card_101") != nullptr; }));
    // Other parts of the program reach the open list through this link, so it has to name the list
    // of the screen on top.
    EXPECT_EQ(OnlineOrderListLink::onlineOrderGlobalKey(), &s->list());
    QWidget *card = find<QWidget>(s, "card_101");
    EXPECT_EQ(text(card, "cardTitle"), "# 1001  #ZX9");
    EXPECT_EQ(text(card, "otpBadge"), "OTP: 4321");
    // The card has four lines and reports one more, so three of them are written out.
    EXPECT_EQ(text(card, "moreItems"), "+1 " + tr("txt_items"));
    // The tab for advance orders has to follow the saved setting, whichever value it has when this
    // test runs.
    EXPECT_EQ(find<QWidget>(s, "tab_advance") != nullptr, KeyConst::retriveString("advance_order") == "true");
    // The chips count the loaded orders by status: three in all, two of them with status 6. A
    // status that no order has, such as 7 here, gets no chip.
    EXPECT_EQ(text(find<QWidget>(s, "chip_all"), "count"), "3");
    EXPECT_EQ(text(find<QWidget>(s, "chip_6"), "count"), "2");
    EXPECT_EQ(find<QWidget>(s, "chip_7"), nullptr);
    EXPECT_GE(s->columnCount(), 2);
    shot(s, "online_orders");

    // The urban_piper card's stepper: 10 by default, minus to 5 and no further.
    QWidget *up = find<QWidget>(s, "card_102");
    ASSERT_NE(find<QWidget>(up, "prepStepper"), nullptr);
    // The minutes are read from the screen and from the list, because both must name the same time
    // for the order.
    EXPECT_EQ(s->minutesOf("102"), "10");
    EXPECT_EQ(s->list().prepMinutesOf("102"), "10");
    // The first step goes from 10 to 5 and the second changes nothing, so 5 is the lower end. One
    // step up brings it back to 10.
    s->stepMinutes("102", false);
    s->stepMinutes("102", false);
    EXPECT_EQ(s->minutesOf("102"), "5");
    s->stepMinutes("102", true);
    EXPECT_EQ(s->list().prepMinutesOf("102"), "10");

    // The chips filter the loaded orders only.
    const int loads = count("get_orders_list_new");
    // Order 103 alone has status 1, so the card of 101 has to go. The unchanged count shows that
    // the orders at hand were filtered.
    s->statusChip("1");
    EXPECT_EQ(find<QWidget>(s, "card_101"), nullptr);
    EXPECT_NE(find<QWidget>(s, "card_103"), nullptr);
    EXPECT_EQ(count("get_orders_list_new"), loads);
    s->statusChip("all");

    // Wide: a tap shows the order in the side pane.
    tap(find<QWidget>(s, "card_101"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->detailPane() != nullptr; }));
    EXPECT_EQ(s->list().selectedOrder()->orderId, "101");
    // Closing the pane goes through the list, which also holds the selected order.
    s->list().hideDetail();
    EXPECT_EQ(s->detailPane(), nullptr);
}

// In the dark theme every text of the online order cards (titles, amounts,
// badges, chips) stands out from the card by WCAG's 4.5:1 and every icon by
// 3:1. Screenshots light and dark.
TEST_F(ServerOrdersTest, OnlineOrdersReadInTheDarkTheme)
{
    server.setReply("get_orders_list_new", Reply::json(J(R"([
      {"order_id":"101","order_no":"1001","channel_order_id":"ZX9","order_type":"zomato","status":"6","payment_mode":"Zomato",
       "grand_total":"480","delivery_type":"delivery","extra_json":"{\"otp\":\"4321\"}","order_time":"2026-12-14 10:00:00",
       "order_details":[{"quantity":"2","dishname":"Rice"},{"quantity":"1","dishname":"Tea"}]},
      {"order_id":"102","order_no":"1002","order_type":"urban_piper","status":"2","payment_mode":"Swiggy","grand_total":"250",
       "order_time":"2026-12-14 10:05:00","order_details":[{"quantity":"1","dishname":"Bread"}]},
      {"order_id":"103","order_no":"1003","order_type":"customer_app","status":"1","grand_total":"90","order_details":[]},
      {"order_id":"104","order_no":"1004","order_type":"customer_app","status":"4","grand_total":"75","order_details":[]}])")));
    nav.resize(1400, 800);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is set before the screen is pushed, so its widgets are built in the colours
        // under test.
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        push(QStringLiteral("OnlineOrderList"));
        auto *s = qobject_cast<OnlineOrderListScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "card_104") != nullptr; }));
        QCoreApplication::processEvents();
        shot(s, dark ? "online_orders_dark" : "online_orders_light");
        // The light round is there for its screenshot only; the contrast is measured in the dark
        // one.
        if (!dark) continue;
        const std::vector<textcontrast::Reading> all = textcontrast::readTexts(s);
        // The reader has to have seen the amounts on the cards. Otherwise an empty list of faint
        // texts could just mean that nothing was read.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const textcontrast::Reading &r) { return r.where.endsWith("cardAmount"); }))
            << textcontrast::describe(all).toStdString();
        // The texts drawn on the card and the page; the status badges, counts
        // and status buttons are white or black on their own status fill, the
        // same in both themes, and not read here.
        std::vector<textcontrast::Reading> low;
        for (const textcontrast::Reading &r : textcontrast::below(s, 4.5))
            if (!r.where.endsWith("statusBadge") && !r.where.endsWith("/count") && !r.where.contains("statusButtons/"))
                low.push_back(r);
        EXPECT_TRUE(low.empty()) << textcontrast::describe(low).toStdString();
        // Icons are measured on their own against 3:1, the lower of the two limits.
        const std::vector<textcontrast::Reading> dim = textcontrast::iconsBelow(s, 3.0);
        EXPECT_TRUE(dim.empty()) << textcontrast::describe(dim).toStdString();
    }
    // The theme belongs to the whole application and would otherwise stay dark for the tests that
    // run after this one.
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

TEST_F(ServerOrdersTest, ACardsActionOnARefusedFetchKeepsTheCardsOrder)
{
    // The detail fetch before the action is refused: the action goes on with
    // the card's order, on its own channel.
    struct Case {
        const char *name;
        const char *order;
        const char *endpoint;
    };
    const Case cases[] = {
        {"zomato", R"({"order_id":"301","order_no":"Z-301","order_type":"zomato","status":"1","grand_total":"480"})",
         "online_order_update_status"},
        {"urban_piper", R"({"order_id":"302","order_no":"S-302","order_type":"urban_piper","status":"1","grand_total":"250"})",
         "outlet_online_order_update_status"},
    };
    server.setReply("get_delivery_order_details", Reply::json(J(R"({"success":0,"message":"not found"})")));
    // The three status requests would all be accepted, so an action sent over the wrong channel
    // fails on the counts and not on a server error.
    for (const char *e : {"online_order_update_status", "outlet_online_order_update_status", "delivery_update_status"})
        server.setReply(QString::fromLatin1(e), Reply::json(J(R"({"success":1})")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("get_orders_list_new", Reply::json(Json::array({J(c.order)})));
        push(QStringLiteral("OnlineOrderList"));
        auto *s = qobject_cast<OnlineOrderListScreen *>(nav.topPage());
        ASSERT_NE(s, nullptr);
        const QString id = QString::fromStdString(J(c.order)["order_id"].get<std::string>());
        QWidget *card = nullptr;
        // The card is found and stored within the condition, since it appears only after the list
        // has loaded.
        ASSERT_TRUE(testenv::waitUntil([&] { return (card = find<QWidget>(s, "card_" + id)) != nullptr; }));
        click(card, "status_ready");
        ASSERT_TRUE(testenv::waitUntil([&] { return count(QString::fromLatin1(c.endpoint)) == 1; }));
        // One try to fetch the detail was made and refused. The action then went on and did not
        // ask again.
        EXPECT_EQ(count("get_delivery_order_details"), 1);
        EXPECT_EQ(count("delivery_update_status"), 0);
        const Fields f = lastForm(QString::fromLatin1(c.endpoint));
        EXPECT_EQ(field(f, "order_id"), id);
        // Marking the order ready is sent as state 7, and the id next to it comes from the card's
        // own order, as no detail was available.
        EXPECT_EQ(field(f, "new_state"), "7");
        // Closes the list so that the next case loads its own order into a new screen.
        nav.pop();
    }
}

// Recording the return and printing its note are two steps. The test makes the printing fail once
// and checks that only the printing is repeated.
TEST_F(ServerOrdersTest, SaleReturnRecordsTheRefundAndPrintsTheNoteOnItsOwn)
{
    // One of the three Rice sold has already gone back, so 3 - 1 = 2 can still be returned.
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{"1":"1"}})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1,"credit_note_no":"CN-1001"})")));
    KeyConst::saveString("waiterid", QStringLiteral("31"));
    int prompts = 0;
    // The first prompt fails like a printer that is out of reach, and the second is skipped
    // without an error. The counter tells the two apart and also shows how many times printing was
    // tried.
    RetailNotePrint::installPrompt([&prompts](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
        if (++prompts == 1) throw std::runtime_error("printer is offline");
        co_return std::nullopt; // skip
    });
    auto *screen = new SaleReturnScreen(QStringLiteral("DM-9005"), 9005, QStringLiteral("Anita Rao"),
                                        {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "49.5"}, {"max_qty", "3"}},
                                         {{"dish_id", "2"}, {"dish_name", "Tea"}, {"price", "30"}, {"max_qty", "1"}}});
    QPointer<SaleReturnScreen> guard(screen);
    auto result = std::make_shared<std::optional<DialogResult>>();
    // Opens the screen as a dialog and stores its result when it closes. The shared pointer gives
    // the waiting coroutine its own hold on the place it writes to.
    [](QWidget *ctx, SaleReturnScreen *s, std::shared_ptr<std::optional<DialogResult>> out) -> QCoro::Task<void> {
        *out = co_await SaleReturnScreen::open(ctx, s);
    }(&window, screen, result);
    // The earlier returns limit the quantities, so no plus is pressed until they have arrived.
    ASSERT_TRUE(testenv::waitUntil([&] { return screen->returned().size() == 1; }));
    EXPECT_EQ(lastForm("get_order_returns"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "9005"}, {"order_no", ""}}));
    QWidget *rice = find<QWidget>(screen, "line_0");
    EXPECT_EQ(text(rice, "subtitle"), "Price 49.50  \u2022  Sold 3  \u2022  Returned 1");
    click(rice, "plus");
    // The row is looked up again for the second tap, so the test does not rely on the same row
    // widget living on after the first.
    click(find<QWidget>(screen, "line_0"), "plus");
    EXPECT_FALSE(find<QToolButton>(find<QWidget>(screen, "line_0"), "plus")->isEnabled()); // 2 left to return
    // Two pieces at 49.50 make 99.00, shown on the button before anything is sent.
    EXPECT_EQ(find<QPushButton>(screen, "refundButton")->text(), "Refund 99.00  (cash)");
    shot(screen, "sale_return");

    click(screen, "refundButton");
    // Waits until the return is recorded and the first prompt has been tried, the point at which
    // the failure of the printing is known.
    ASSERT_TRUE(testenv::waitUntil([&] { return screen->recorded().has_value() && prompts == 1; }));
    const Fields f = lastForm("create_sale_return");
    EXPECT_EQ(field(f, "order_no"), "DM-9005");
    EXPECT_EQ(field(f, "order_id"), "9005");
    EXPECT_EQ(field(f, "refund_mode"), "cash");
    EXPECT_EQ(field(f, "refund_amount"), "99.00");
    EXPECT_EQ(field(f, "user_id"), "31");
    EXPECT_EQ(field(f, "post_wallet"), "1");
    // The quantity, the price and the amount go up as numbers, while the dish id stays a text. Tea
    // was not selected and is left out.
    EXPECT_EQ(formJson(f, "items_json"), J(R"([{"dish_id":"1","dish_name":"Rice","qty":2,"price":49.5,"amount":99.0}])"));
    // The print failed after the return was recorded: said so, not "Return failed".
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty() && feedback.toasts().back().contains("not printed"); }));
    // The screen stays open after the failed print, because the credit note is still owed, and the
    // button changes its task accordingly.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(find<QPushButton>(screen, "refundButton")->text(), "Print credit note");

    // Pressed again, it prints the note only and closes with the result.
    click(screen, "refundButton");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->has_value(); }));
    // Still one request: a second one would refund the customer twice.
    EXPECT_EQ(count("create_sale_return"), 1);
    EXPECT_EQ(prompts, 2);
    // The first star reaches the optional, the second the dialog's result, and the arrow the value
    // inside it.
    const QVariantMap m = (**result)->toMap();
    EXPECT_EQ(m.value("status").toString(), "returned");
    EXPECT_EQ(m.value("credit_note_no").toString(), "CN-1001");
    EXPECT_DOUBLE_EQ(m.value("amount").toDouble(), 99);
}

// Store credit for a sale without a customer: the customer made for it is
// the one the credit note names, and the dialog that makes it shows its
// buttons as written ("Create & continue", no shortcut mark).
TEST_F(ServerOrdersTest, TheCreditNoteNamesTheCustomerMadeForTheCredit)
{
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
    // The new customer's id comes as a number and goes up with the return as the text "7".
    server.setReply("add_customer", Reply::json(J(R"({"success":1,"customer_details":{"id":7}})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1,"credit_note_no":"CN-1001","wallet_credited":true})")));
    RetailNotePrint::installPrompt([](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("printer is offline"); // the note stays to be printed
        // This line is not reached, but the lambda needs a co_return to be a coroutine. Without it
        // the exception would leave the call itself and not come out of the task that is awaited.
        co_return std::nullopt;
    });
    QStringList buttons;
    // Stands in for the user at the dialog: it reads the buttons first and then answers with the
    // phone and name of the new customer.
    DialogScript::pushFn(QStringLiteral("CustomerForCreditDialog"), [&buttons](QWidget *content) -> DialogResult {
        for (const QAbstractButton *b : content->findChildren<QAbstractButton *>()) {
            buttons << b->text();
            // In a button's text Qt takes a single "&" as the mark of a shortcut key and "&&" as a
            // plain "&". No button of this dialog may end up with a shortcut.
            EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << b->text().toStdString();
        }
        QVariantMap m;
        m.insert("phone", "9800000007");
        m.insert("name", "Walk Tester");
        return QVariant(m);
    });
    SaleReturnScreen s(QStringLiteral("DM-9006"), 9006, QString(), {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "50.28"}, {"max_qty", "1"}}});
    s.setParent(&window);
    s.show();
    // Store credit needs a customer to credit, and this sale came with an empty name. That is what
    // brings up the dialog scripted above.
    s.setMode(QStringLiteral("store_credit"));
    s.setQty(0, 1);
    (void)s._submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return s.recorded().has_value(); }));
    EXPECT_TRUE(buttons.contains("Create && continue")) << buttons.join('|').toStdString();
    EXPECT_EQ(field(lastForm("create_sale_return"), "cust_name"), "Walk Tester");
    EXPECT_EQ(field(lastForm("create_sale_return"), "cust_id"), "7");
    // The note is still pending because the prompt failed, which lets the test read what would
    // have been printed.
    ASSERT_TRUE(s.pendingNote().has_value());
    EXPECT_EQ((*s.pendingNote())["party_name"], "Walk Tester");
    EXPECT_EQ((*s.pendingNote())["party_label"], "Customer");
}

// A store-credit return whose credit the server does not confirm is said as
// such: the return is recorded, the credit is not announced as added.
TEST_F(ServerOrdersTest, AStoreCreditThatFailsIsNotAnnouncedAsAdded)
{
    // `credit` is the answer to the request that adds the credit, and `reason` is the part of the
    // message that must tell the cashier how certain the failure is.
    struct Case {
        const char *name;
        Reply credit;
        const char *reason;
    };
    const Case cases[] = {
        {"refused with a reason", Reply::json(J(R"({"success":0,"message":"Wallet not active"})")), "Wallet not active"},
        // A page that is not the server's JSON does not say the credit was
        // not added: it may have been.
        {"an error page", Reply::html(404), "may have added it"},
        {"a gateway's page", Reply::gatewayPage(502), "may have added it"},
        {"no answer", Reply::dropped(), "may have added it"},
    };
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
    server.setReply("add_customer", Reply::json(J(R"({"success":1,"customer_details":{"id":7}})")));
    // This answer says nothing of the wallet, so the credit goes out as a request of its own,
    // which the cases below let fail in different ways.
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply("add_wallet_balance", c.credit);
        // A scripted answer serves one opening of the dialog, so a new one is laid ready for each
        // round.
        DialogScript::pushFn(QStringLiteral("CustomerForCreditDialog"), [](QWidget *) -> DialogResult {
            QVariantMap m;
            m.insert("phone", "9800000007");
            m.insert("name", "Walk Tester");
            return QVariant(m);
        });
        SaleReturnScreen s(QStringLiteral("DM-9007"), 9007, QString(),
                           {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "2"}}});
        s.setParent(&window);
        s.show();
        s.setMode(QStringLiteral("store_credit"));
        s.setQty(0, 2);
        (void)s._submit();
        // The return counts as recorded although the credit failed; the two have separate
        // outcomes.
        ASSERT_TRUE(testenv::waitUntil([&] { return s.recorded().has_value(); }));
        EXPECT_EQ(count("create_sale_return"), 1);
        EXPECT_EQ(count("add_wallet_balance"), 1);
        ASSERT_FALSE(feedback.toasts().empty());
        const QString said = feedback.toasts().back();
        // Two pieces at 40 make 80.00. The message must say that the return stands and that the
        // credit does not, without the wording used for success.
        EXPECT_FALSE(said.contains("Store credit 80.00 added")) << said.toStdString();
        EXPECT_TRUE(said.contains("Return recorded")) << said.toStdString();
        EXPECT_TRUE(said.contains("80.00 was NOT added")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.reason))) << said.toStdString();
        // The default is true, so a result that lacks the entry fails here too.
        EXPECT_FALSE(s.recorded()->value("credit_added", true).toBool());
    }
    // A credit the server confirms is announced.
    server.setReply("add_wallet_balance", Reply::json(J(R"({"success":1})")));
    DialogScript::pushFn(QStringLiteral("CustomerForCreditDialog"), [](QWidget *) -> DialogResult {
        QVariantMap m;
        m.insert("phone", "9800000007");
        m.insert("name", "Walk Tester");
        return QVariant(m);
    });
    SaleReturnScreen s(QStringLiteral("DM-9008"), 9008, QString(),
                       {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "2"}}});
    s.setParent(&window);
    s.show();
    s.setMode(QStringLiteral("store_credit"));
    s.setQty(0, 2);
    (void)s._submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return s.recorded().has_value(); }));
    EXPECT_EQ(feedback.toasts().back(), "Store credit 80.00 added");
    // The entry is there only when the credit failed, so a caller must not read its absence as a
    // failure.
    EXPECT_FALSE(s.recorded()->contains("credit_added"));
}

// A cash refund whose answer is lost goes out once and is said to be of
// unknown outcome, not "failed, retry".
TEST_F(ServerOrdersTest, ARefundWhoseAnswerIsLostIsSentOnceAndSaidAsUnknown)
{
    auto s = refundOneRiceAnswerLost("DM-9009", "1");
    ASSERT_TRUE(testenv::waitUntil([&] { return lostAnswerSaid(); }));
    EXPECT_EQ(feedback.toasts().back(),
              "The return got no answer: the server may have recorded it. Check before trying again.");
    // The loss of the answer must not lead to another send by itself.
    EXPECT_EQ(count("create_sale_return"), 1);
    EXPECT_FALSE(s->recorded().has_value());
}

// A return whose answer was lost may be on the server: refunding that bill
// again, also from a screen opened anew, asks first and only a "yes" sends
// it; another bill's return is not held up by it.
TEST_F(ServerOrdersTest, ARefundAfterALostAnswerAsksBeforeItGoesAgain)
{
    server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
    server.setReply("create_sale_return", Reply::dropped());
    const std::vector<std::map<QString, QString>> lines{{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "40"}, {"max_qty", "2"}}};
    // Gives a screen with one Rice selected and ready to be submitted. The bill number is the only
    // difference between two screens made this way, as the order id is 0 for both.
    auto open = [&](const char *bill) {
        auto s = std::make_unique<SaleReturnScreen>(QString::fromLatin1(bill), 0, QString(), lines);
        s->setParent(&window);
        s->show();
        s->setQty(0, 1);
        return s;
    };
    auto lostSaid = [&] {
        return !feedback.toasts().empty() && feedback.toasts().back().contains("may have recorded it");
    };
    // This screen is kept until the end: it is submitted again in the first case below and once
    // more when the answer is "yes".
    auto first = open("DM-9010");
    (void)first->_submit();
    ASSERT_TRUE(testenv::waitUntil(lostSaid));
    ASSERT_EQ(count("create_sale_return"), 1);

    struct Case {
        const char *name;
        bool anew;
    };
    // The question must not depend on the screen object. The first case reuses the screen that
    // lost its answer, the second makes a new one for the same bill.
    for (const Case c : {Case{"pressed again", false}, Case{"opened anew", true}}) {
        SCOPED_TRACE(c.name);
        // Also clears the record of opened dialogs, so the wait below sees the question of this
        // case and not of the one before.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        std::unique_ptr<SaleReturnScreen> again = c.anew ? open("DM-9010") : nullptr;
        SaleReturnScreen *s = c.anew ? again.get() : first.get();
        (void)s->_submit();
        ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
        // Gives the "no" time to take effect before the count is read, as a send that followed it
        // would come after the dialog.
        QCoreApplication::processEvents();
        EXPECT_EQ(count("create_sale_return"), 1);
        EXPECT_FALSE(s->recorded().has_value());
    }

    // Another bill goes unasked.
    DialogScript::clear();
    // From here on the server answers, so the sends below have a known outcome.
    server.setReply("create_sale_return", Reply::json(J(R"({"success":1})")));
    auto other = open("DM-9011");
    (void)other->_submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->recorded().has_value(); }));
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    // The lost send and the one for the other bill make two.
    EXPECT_EQ(count("create_sale_return"), 2);

    // "Yes" sends it knowingly; its answer clears the mark.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    (void)first->_submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return first->recorded().has_value(); }));
    // The third send is the one allowed by the "yes". Its answer settles the outcome of the bill.
    EXPECT_EQ(count("create_sale_return"), 3);
    DialogScript::clear();
    // A new screen for the same bill is no longer asked, which shows that the answer cleared the
    // mark for the bill and not just for one screen.
    auto last = open("DM-9010");
    (void)last->_submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return last->recorded().has_value(); }));
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    EXPECT_EQ(count("create_sale_return"), 4);
}

// A "yes" to sending again after a lost answer that no send follows (the
// customer for the credit not given) leaves the earlier send as unknown as
// it was: the next refund of the bill asks again.
TEST_F(ServerOrdersTest, AYesWithNoSendAfterItStillAsksNextTime)
{
    auto s = refundOneRiceAnswerLost("DM-9012", "2");
    ASSERT_TRUE(testenv::waitUntil([&] { return lostAnswerSaid(); }));
    ASSERT_EQ(count("create_sale_return"), 1);

    DialogScript::clear();
    // Refunding as store credit puts the customer dialog between the "yes" and the send, and so
    // gives a place to stop after the question was answered.
    s->setMode(QStringLiteral("store_credit"));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    // An empty result is a dialog closed without a customer, which ends the submit before a
    // request is made.
    DialogScript::pushFn(QStringLiteral("CustomerForCreditDialog"), [](QWidget *) -> DialogResult { return std::nullopt; });
    // Runs the submit to its end, so the count below is final and needs no wait.
    testenv::run(s->_submit());
    ASSERT_TRUE(DialogScript::opened().contains("CustomerForCreditDialog"));
    EXPECT_EQ(count("create_sale_return"), 1);

    DialogScript::clear();
    // Back to cash, where no dialog other than the question can hold up the send.
    s->setMode(QStringLiteral("cash"));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    testenv::run(s->_submit());
    EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    EXPECT_EQ(count("create_sale_return"), 1);
    EXPECT_FALSE(s->recorded().has_value());
}

// Takes one screen through three outcomes: nothing selected, refused by the server, and handed
// over as an exchange. The order id is 0, so the bill is known by its number alone.
TEST_F(ServerOrdersTest, SaleReturnRefusedAndReplace)
{
    server.setReply("get_order_returns", Reply::json(J(R"({"success":0})")));
    server.setReply("create_sale_return", Reply::json(J(R"({"success":0})")));
    SaleReturnScreen s(QStringLiteral("DM-1"), 0, QString(), {{{"dish_id", "1"}, {"dish_name", "Rice"}, {"price", "10"}, {"max_qty", "1.5"}}});
    s.setParent(&window);
    s.show();
    EXPECT_EQ(count("get_order_returns"), 0); // no order id: nothing asked
    (void)s._submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), "Select at least one item to return");
    s.setQty(0, 1);
    (void)s._submit();
    // The refusal came without a message, so the general text is shown. Here the server did
    // answer, and trying again is the right advice, unlike after a lost answer.
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().back() == "Return failed, please retry"; }));
    EXPECT_EQ(field(lastForm("create_sale_return"), "order_id"), "0");

    // The quantity chosen before is still set, so the exchange takes over the one Rice at 10.
    s.setMode(QStringLiteral("replace"));
    (void)s._submit();
    // The exchange is handed over through application-wide values: a flag, the bill number, the
    // returned items and their total.
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::exchangeActive; }));
    EXPECT_EQ(AppConst::exchangeBillNo, "DM-1");
    ASSERT_EQ(AppConst::exchangeReturnedItems.size(), 1);
    EXPECT_EQ(AppConst::exchangeReturnedItems.front().value("qty").toInt(), 1);
    EXPECT_DOUBLE_EQ(AppConst::exchangeReturnTotal, 10);
    // This is the request refused above.
    EXPECT_EQ(count("create_sale_return"), 1); // nothing recorded for an exchange
    // Those values would outlive this test and make a later one start within an exchange.
    AppConst::clearExchange();
}

// Ticked lines are the ones to take out, and the re-pricing receives the figures of what stays.
// The second half feeds the handed-over input to the real calculation to see that the two fit
// together.
TEST_F(ServerOrdersTest, UpdateOrderHandsTheRemainingLinesToTheRepricing)
{
    // Two equal lines of 118.00, which is 100.00 and 9 % tax twice, make the total of 236.00. The
    // third line has status 3 and adds nothing to it.
    const Order_DetailPojo order = Order_DetailPojo::fromJson(J(R"({"order_id":"77","grand_total":"236.00","order_comment":"no onion",
      "order_details":[
        {"orderdetailid":"L1","dishname":"Rice","quantity":"1","priceperdish":"118","price":"118.00","price_without_tax":"100.00",
         "taxes_data":[{"tax_id":"1","tax_name":"CGST","tax_per":"9","tax_value":"9.00"},{"tax_id":"2","tax_name":"SGST","tax_per":"9","tax_value":"9.00"}]},
        {"orderdetailid":"L2","dishname":"Dal","quantity":"1","priceperdish":"118","price":"118.00","price_without_tax":"100.00",
         "taxes_data":[{"tax_id":"1","tax_name":"CGST","tax_per":"9","tax_value":"9.00"},{"tax_id":"2","tax_name":"SGST","tax_per":"9","tax_value":"9.00"}]},
        {"orderdetailid":"L3","dishname":"Old","quantity":"1","price":"50","status":"3"}]})"));
    // The screen reads the order again before it goes on, so the server has to hold the same one,
    // or it would count as changed by another till.
    hold(order);
    UpdateOrderScreen s(order, QStringLiteral("77"));
    s.setParent(&window);
    s.resize(800, 1000);
    s.show();
    EXPECT_EQ(s.shown().size(), 2u); // the cancelled line is not offered
    EXPECT_TRUE(anyLabelContains(&s, QStringLiteral("236.00")));
    (void)s.onContinue();
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    // Going on with nothing ticked is stopped with a message.
    EXPECT_EQ(feedback.toasts().back(), tr("select_min_one_item"));

    tap(find<QWidget>(&s, "row_L2"));
    EXPECT_EQ(s.ticked(), QStringList{"L2"});
    // With L2 taken out one line of 118 stays, so this is the new total and not the amount that is
    // removed.
    EXPECT_DOUBLE_EQ(s.totals().grand, 118);
    shot(&s, "update_order");
    updateAnswer = true;
    (void)s.onContinue();
    ASSERT_TRUE(testenv::waitUntil([&] { return repricing.has_value(); }));
    // What stays is 100 before tax and 118 with it. The ticked line goes along by its id, since it
    // is the one to be cancelled.
    EXPECT_EQ(repricing->grand, "118.0");
    EXPECT_EQ(repricing->sub, "100.0");
    EXPECT_EQ(repricing->cancelIds, "L2");
    EXPECT_EQ(repricing->orderId, "77");
    ASSERT_EQ(repricing->taxes.size(), 2u);

    // The re-pricing of that hand-over with a 10 % discount gives back 129.80.
    QObject owner;
    // Rounding is off, so the refund below follows from the discount alone.
    OrderRepricing r(*repricing, false, RoundRule::disabled(), PrintFormat(&owner));
    r.setOffers({}, false);
    r.setDiscount();
    r.chooseKind(QStringLiteral("per"));
    r.tapChip(QStringLiteral("10"));
    // 10 % off the remaining 100 leaves 90, and with 18 % tax that is 106.20. The customer had
    // paid 236.00, so 236.00 - 106.20 = 129.80 goes back.
    EXPECT_EQ(r.payload()["refund_amount"], "129.80");
    EXPECT_EQ(r.payload()["order_detail_ids"], "L2");
}

// Taxes that carry no id have to be told apart by name and rate together. The cases are pairs that
// a careless key would merge or keep apart wrongly.
TEST_F(ServerOrdersTest, UpdateOrderSumsTaxesWithoutIdByNameAndRateApart)
{
    struct Case {
        const char *name;
        const char *taxA;
        const char *taxB;
        std::vector<QString> summed; // name(rate)=value
    };
    // In the first case name and rate joined without a separator give "GST18" for both taxes,
    // though they are different ones. In the second they are the same tax, and 5.00 + 2.50 is
    // summed to 7.5.
    const Case cases[] = {
        {"name and rate would glue alike", R"({"tax_name":"GST1","tax_per":"8","tax_value":"8.00"})",
         R"({"tax_name":"GST","tax_per":"18","tax_value":"18.00"})", {"GST1(8)=8.00", "GST(18)=18.00"}},
        {"same name and rate", R"({"tax_name":"VAT","tax_per":"5","tax_value":"5.00"})",
         R"({"tax_name":"VAT","tax_per":"5","tax_value":"2.50"})", {"VAT(5)=7.5"}},
        {"same name, other rate", R"({"tax_name":"VAT","tax_per":"5","tax_value":"5.00"})",
         R"({"tax_name":"VAT","tax_per":"12","tax_value":"12.00"})", {"VAT(5)=5.00", "VAT(12)=12.00"}},
    };
    updateAnswer = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The wait below is for this to be filled, and the value of the case before would end it
        // at once.
        repricing.reset();
        // Line C is the one taken out in each case. It has no taxes, so the taxes of A and B are
        // left to be summed.
        const std::string json = std::string(R"({"order_id":"79","grand_total":"330.00","order_details":[
            {"orderdetailid":"A","dishname":"Rice","quantity":"1","price":"108.00","price_without_tax":"100.00","taxes_data":[)")
            + c.taxA + R"(]},
            {"orderdetailid":"B","dishname":"Dal","quantity":"1","price":"118.00","price_without_tax":"100.00","taxes_data":[)"
            + c.taxB + R"(]},
            {"orderdetailid":"C","dishname":"Water","quantity":"1","price":"20.00","price_without_tax":"20.00"}]})";
        hold(Order_DetailPojo::fromJson(Json::parse(json)));
        UpdateOrderScreen s(Order_DetailPojo::fromJson(Json::parse(json)), QStringLiteral("79"));
        s.setParent(&window);
        s.resize(800, 1000);
        s.show();
        tap(find<QWidget>(&s, "row_C"));
        ASSERT_EQ(s.ticked(), QStringList{"C"});
        (void)s.onContinue();
        ASSERT_TRUE(testenv::waitUntil([&] { return repricing.has_value(); }));
        std::vector<QString> got;
        for (const Tax &t : repricing->taxes)
            got.push_back(t.taxName.value_or("") + "(" + t.taxPer.value_or("") + ")=" + t.taxValue.value_or(""));
        // The order counts too: the taxes appear as they were first met. One that was met once
        // keeps its text, "8.00", while a summed one is written as a number.
        EXPECT_EQ(got, c.summed);
    }
}

// When no line would stay there is nothing to price again, so the screen takes the road of the
// cancel, with its dialog, and closes with the word for it.
TEST_F(ServerOrdersTest, UpdateOrderOfEveryLineIsTheCancel)
{
    const Order_DetailPojo order = Order_DetailPojo::fromJson(J(R"({"order_id":"78","grand_total":"20",
      "order_details":[{"orderdetailid":"A","dishname":"Tea","quantity":"1","price":"20","price_without_tax":"20"}]})"));
    hold(order);
    QVariantMap args;
    args.insert("detail", QVariant::fromValue(order));
    args.insert("id", QStringLiteral("78"));
    // Pushed as a route and not built directly, because the test is also about the value the page
    // closes with.
    push(QStringLiteral("UpdateOrder"), RouteMap{{"detail", std::any(order)}, {"id", std::any(QStringLiteral("78"))}});
    auto *s = qobject_cast<UpdateOrderScreen *>(nav.topPage());
    ASSERT_NE(s, nullptr);
    // Ticks the only line of the order.
    s->toggle(QStringLiteral("A"));
    cancelAnswer = orderdialogs::CancelOrderAnswer{false, QStringLiteral("no")};
    DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
    (void)s->onContinue();
    ASSERT_TRUE(testenv::waitUntil([&] { return closedWith->has_value(); }));
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].orderId, "78");
    // The re-pricing must not have been opened on the way.
    EXPECT_FALSE(repricing.has_value());
    const std::any &a = **closedWith;
    ASSERT_NE(std::any_cast<QVariant>(&a), nullptr);
    EXPECT_EQ(std::any_cast<QVariant>(a).toString(), "cancelled");
}

// The invoice opens the order's own address or the one a reply gives, and
// only when it is a web address of the outlet server.
TEST_F(ServerOrdersTest, TheInvoiceOpensOnlyTheOutletServersWebAddresses)
{
    // The launcher records addresses and opens nothing. Its list has the schemes used in the
    // cases, so an address that is not passed on was held back before it got there.
    RecordingLauncher launcher;
    launcher.schemes = {"https", "http", "file", "ftp", "smb", "javascript"};
    // The address can come from the order itself or from the reply to the invoice request.
    // `opened` says whether the launcher may receive it.
    struct Case {
        std::string stored; // invoice_url of the order
        std::string replied; // file_url of the invoice request
        bool opened;
    };
    // Built from the fake server's own address, so it holds whatever that is in this run.
    const std::string own = server.baseUrl().toStdString() + "inv/9005.pdf";
    const std::vector<Case> cases{
        {"https://files.example/inv/9005.pdf", "", true},
        {"", "https://files.example/inv/9005.pdf", true},
        {"", own, true},
        {"file:///etc/passwd", "", false},
        {"", "file:///etc/passwd", false},
        {"", "file:/home/asha/.ssh/id_rsa", false},
        {"", "ftp://files.example/inv.pdf", false},
        {"", "smb://shop-nas/inv.pdf", false},
        {"", "javascript:alert(1)", false},
        {"", "http://elsewhere.example/inv.pdf", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored + c.replied);
        Json order = J(kOrder);
        // Set only if the case has one; without it the screen has to ask the server for an
        // address.
        if (!c.stored.empty()) order["invoice_url"] = c.stored;
        server.setReply("generate_invoice_pdf_using_order_id", Reply::json(Json{{"success", 1}, {"file_url", c.replied}}));
        OrderDetailScreen *s = openDetail(order.dump().c_str());
        launcher.opened.clear();
        testenv::run(s->btnClick(QStringLiteral("invoice")));
        // Read after the action has run to its end, so 0 means held back and not merely late.
        ASSERT_EQ(launcher.opened.size(), c.opened ? 1 : 0);
        // An address stored with the order is used before the one a reply would give.
        if (c.opened) EXPECT_EQ(launcher.opened.front().toStdString(), c.stored.empty() ? c.replied : c.stored);
    }
}


// While the type picker is open another till cancels the cash order of 150,
// or changes its type to UPI: picking the card charges nothing and sends no
// change over what that till did; the detail is drawn again.
TEST_F(ServerOrdersTest, TheChangeOfPaymentTypeGoesNotOverAnotherTillsCancelOrChange)
{
    PaymentMode cash, upi, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    upi.id = QStringLiteral("3");
    upi.type = QStringLiteral("UPI");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    // Rounding, charges and the wallet are switched off for the three modes, so nothing but the
    // other till's act can stop the change.
    for (PaymentMode *m : {&cash, &upi, &nmi}) {
        m->isRoundingOn = QStringLiteral("off");
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    DBPaymentType::replaceAll({cash, nmi, upi});
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    // The terminal and the change request are both set to succeed, so an action that went on would
    // show up in their counts.
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-3"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX3"}})")));
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    struct Case {
        const char *name;
        Json now;
    };
    const std::vector<Case> cases{
        {"cancelled", with(kPaid150, R"({"status":"4"})")},
        {"changed to UPI", with(kPaid150, R"({"pay_mode":"3","payment_mode":"UPI"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderDetailScreen *s = openDetail(kPaid150);
        // The opening read is dropped, and the refreshes start from 0 for this case.
        server.clearRequests();
        refreshes = 0;
        bool done = false;
        auto run = [](OrderDetailScreen *screen, bool *finished) -> QCoro::Task<void> {
            co_await screen->btnClick(QStringLiteral("changePaymentType"));
            *finished = true;
        }(s, &done);
        // Here the real dialog is used and not a fake opener, so it is looked up among the open
        // dialogs by the type of its content.
        ChangePTDialog *d = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *x = qobject_cast<ChangePTDialog *>(h->content())) d = x;
            return d != nullptr;
        }));
        // Becomes null when the dialog is deleted. The conditions below check it before they
        // follow `d`, since the dialog may close by itself.
        QPointer<ChangePTDialog> guard(d);
        (void)d->pickType();
        PaymentModeDialog *grid = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *x = qobject_cast<PaymentModeDialog *>(h->content())) grid = x;
            return grid != nullptr;
        }));
        tap(find<TapFrame>(grid, QStringLiteral("mode0"))); // NMI Card, the first type offered
        click(grid, QStringLiteral("submit"));
        ASSERT_TRUE(testenv::waitUntil([&] { return guard && d->newTypeField()->text() == "NMI Card"; }));
        // The other till acts now: the dialog was opened and the card picked on the old order, and
        // only the confirmation is still to come.
        server.setReply("get_order_details", Reply::json(c.now));
        (void)d->change();
        OnlineTransDialog *status = nullptr;
        // There are three ways on from here: the terminal is asked, the dialog closes, or the
        // change is sent. Waiting for any of them lets the checks below name the one that was
        // wrong.
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *x = qobject_cast<OnlineTransDialog *>(h->content())) status = x;
            return status || !guard || count("update_order_payment_mode") > 0;
        }));
        // If the terminal was asked after all, its dialog is answered so that the action can end
        // and the failure be reported by the counts.
        if (status) click(status, QStringLiteral("checkStatus"));
        if (guard && !status && count("update_order_payment_mode") == 0) FAIL() << "the dialog neither went on nor closed";
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt); // a dialog the old road left open
        // The action writes to the local `done` at its end, so it has to finish before the
        // variable goes out of scope.
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        EXPECT_EQ(count("nmi_initiate_transaction"), 0) << "the terminal was asked for the order";
        EXPECT_EQ(count("update_order_payment_mode"), 0) << "the change went over the other till's";
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), tr("order_changed_elsewhere"));
        ASSERT_TRUE(testenv::waitUntil([&] { return s->order() && s->order()->toJson() == Order_DetailPojo::fromJson(c.now).toJson(); }))
            << "the detail is drawn again from what the server holds";
    }
}

// An order of 99.60 paid in cash was stored at 100.00 (cash rounding 0.40).
// A change to the card, which pays to the minor unit, would leave the order
// at the rounded total charged by card: it is refused before the terminal.
TEST_F(ServerOrdersTest, AChangeToAModeWithoutCashRoundingDoesNotChargeTheRounding)
{
    PaymentMode cash, nmi;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    // Cash is rounded and the card is not, which is the one difference between the two modes that
    // this test turns on.
    cash.isRoundingOn = QStringLiteral("on");
    nmi.id = QStringLiteral("2");
    nmi.type = QStringLiteral("NMI Card");
    nmi.isRoundingOn = QStringLiteral("off");
    for (PaymentMode *m : {&cash, &nmi}) {
        m->perCharge = QStringLiteral("0");
        m->fcWalletType = QStringLiteral("no");
    }
    DBPaymentType::replaceAll({cash, nmi});
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-4"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"TX4"}})")));
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    // The item costs 99.60, and 0.40 of rounding makes the 100.00 stored as the total. The
    // rounding is kept with the order as JSON text, including the total before it.
    const Json rounded = with(kPaid150, R"({"grand_total":"100.00",
        "rounding_json":"{\"rounding_id\":\"1\",\"cash_rounding\":\"0.40\",\"interval_val\":\"1\",\"original_total\":\"99.60\"}",
        "order_details":[{"orderdetailid":"LA","dishid":"1","dishname":"A","quantity":"1","price":"99.60","priceperdish":"99.60","status":"2"}]})");
    OrderDetailScreen *s = openDetail(rounded.dump().c_str());
    server.clearRequests();
    bool done = false;
    auto run = [](OrderDetailScreen *screen, bool *finished) -> QCoro::Task<void> {
        co_await screen->btnClick(QStringLiteral("changePaymentType"));
        *finished = true;
    }(s, &done);
    ChangePTDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *x = qobject_cast<ChangePTDialog *>(h->content())) d = x;
        return d != nullptr;
    }));
    QPointer<ChangePTDialog> guard(d);
    (void)d->pickType();
    PaymentModeDialog *grid = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *x = qobject_cast<PaymentModeDialog *>(h->content())) grid = x;
        return grid != nullptr;
    }));
    tap(find<TapFrame>(grid, QStringLiteral("mode0")));
    click(grid, QStringLiteral("submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return guard && d->newTypeField()->text() == "NMI Card"; }));
    // Taken just before the change, so that the first message after it is the one the change
    // produced.
    const size_t toasts = feedback.toasts().size();
    (void)d->change();
    OnlineTransDialog *status = nullptr;
    // The result of this wait is not checked here: a terminal dialog or a message may end it, and
    // the lines below judge which one came.
    testenv::waitUntil([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *x = qobject_cast<OnlineTransDialog *>(h->content())) status = x;
        return status || feedback.toasts().size() > toasts;
    });
    // Read before the dialog is answered, since it may close and be deleted then. Without a dialog
    // it stays empty, which is what the test expects.
    const QString asked = status ? status->args().amount : QString();
    if (status) click(status, QStringLiteral("checkStatus"));
    EXPECT_EQ(asked.toStdString(), "") << "the terminal was asked for the rounded total";
    EXPECT_EQ(count("nmi_initiate_transaction"), 0);
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > toasts; }));
    // The refusal names the rounding as its reason, unlike the message for an order that another
    // till changed.
    EXPECT_EQ(feedback.toasts()[toasts], tr("change_pt_rounding_differs"));
    EXPECT_EQ(count("update_order_payment_mode"), 0);
    // Dialogs still open are closed without an answer, so that the action waiting on them can come
    // to its end.
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
}
