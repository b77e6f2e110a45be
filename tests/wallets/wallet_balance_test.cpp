// The wallet balance screen against the fake outlet server: top-up (with
// its slip at a network printer), refund, correction and deletion of a
// ledger entry, the form checks, and the wallet PIN in front of every
// change.

#include "wallets_fixture.h"

#include "print/printer_info.h"
#include "screens/customer/wallet_balance_screen.h"
#include "support/tcp_capture.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/wallet/wallet_gate.h"

#include <QPushButton>

using namespace walletfix;

namespace {

// Drives the wallet balance screen by its route. A test scripts the server's replies, calls
// open(), enters values through keys() and tapType(), saves, and then compares the recorded
// requests with what the screen answered in result. Both kinds of answer arrive as a QVariant
// inside a std::any, which answerText() and answerMap() unpack.
class WalletBalance : public WalletsTest {
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        // The two arrays decay to pointers, so m[0] is the id and m[1] the type name. The order
        // matters to the tests: Cash is added first and is reached as tapType(0), UPI second as
        // tapType(1) or "typeChip1".
        for (const char *const *m : {kCash, kUpi})
            DBPaymentType::addType(PaymentMode::fromJson(Json{{"id", m[0]}, {"type", m[1]}}));
    }
    static constexpr const char *kCash[] = {"1", "Cash"};
    static constexpr const char *kUpi[] = {"3", "UPI"};

    // Optional arguments reach the route map only when given, so a test can tell an absent key
    // from an empty value. custId changes the customer alone; the card id stays "7" for each of
    // them.
    WalletBalanceScreen *open(const char *tag, std::optional<QString> cardNo = std::nullopt,
                              std::optional<LedgerPojo> ledger = std::nullopt,
                              std::optional<QString> currentBal = std::nullopt, const char *custId = "31")
    {
        RouteMap m;
        m["tag"] = QString::fromLatin1(tag);
        m["cardId"] = QStringLiteral("7");
        m["cust"] = customer(custId, "Ravi Kumar", "9000000010", "100");
        if (cardNo) m["card_no"] = *cardNo;
        if (ledger) m["ledger"] = *ledger;
        if (currentBal) m["currentBal"] = *currentBal;
        // Each call replaces the pending answer of the screen opened before. A test that opens
        // several screens can therefore wait only for the latest one through result.
        result = openRoute(QStringLiteral("WalletBalance"), m);
        return page<WalletBalanceScreen>();
    }
    // Returns void because ASSERT_NE needs a void function. A failed assert leaves only this
    // helper, and the calling test runs on.
    static void keys(WalletBalanceScreen *s, const QString &text)
    {
        auto *pad = shown<TrevkoKeyPad1>(s, "walletKeypad");
        ASSERT_NE(pad, nullptr);
        // Characters go in one at a time and add to what the field already holds, so "12.5" is
        // four presses. Tests that need a fresh amount call setAmount(QString()) first.
        for (QChar k : text) pad->press(QString(k));
    }
    QString answerText() const
    {
        if (!result->value || !result->value->has_value()) return "<none>";
        const QVariant v = std::any_cast<QVariant>(*result->value);
        return v.toString();
    }
    // Used for the top-up, whose answer is a map; refund, correction and deletion answer the plain
    // text read by answerText(). A missing answer becomes a JSON null, so a comparison with the
    // expected map fails instead of crashing.
    Json answerMap() const
    {
        if (!result->value || !result->value->has_value()) return nullptr;
        return std::any_cast<QVariant>(*result->value).value<Json>();
    }
    // orderNo has three states the screen treats differently: an empty string is an entry of no
    // order and can be edited, while a number such as "A-17" or no value at all makes the entry
    // read-only.
    static LedgerPojo entry(std::optional<QString> orderNo)
    {
        LedgerPojo e;
        e.id = QStringLiteral("501");
        e.amount = QStringLiteral("250.00");
        e.transactionType = QStringLiteral("credit");
        e.paymentModeText = QStringLiteral("UPI");
        e.orderNo = orderNo;
        return e;
    }
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(WalletBalance, TopUpSendsTheAmountAndAnswersTheResultMap)
{
    server.setReply("add_wallet_balance", Reply::json({{"success", 1}}));
    WalletBalanceScreen *s = open("add");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(labelText(s, "title"), tr("add_balance"));
    // Printing is offered for a top-up; the refund test expects this button to be absent.
    EXPECT_NE(shown(s, "savePrint"), nullptr);
    keys(s, "25");
    EXPECT_EQ(fieldText(s, "amount"), "25");
    click(s, "typeChip1");
    ASSERT_TRUE(s->chosenType());
    EXPECT_EQ(s->chosenType()->type, "UPI");
    shot(s, "wallet_topup");
    click(s, "saveBtn");
    // The click only starts the save, so the test has to wait for the answer before it looks at
    // the recorded request.
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const auto reqs = server.requestsTo("add_wallet_balance");
    ASSERT_EQ(reqs.size(), 1u);
    // The form is compared as an ordered list of pairs, so a changed field order fails as well as
    // a changed value. payment_mode carries the id "3" here, while the answer map below carries
    // the name "UPI".
    EXPECT_EQ(reqs.front().form, (std::vector<std::pair<QString, QString>>{{"customer_id", "31"},
                                                                          {"customer_membership_id", "7"},
                                                                          {"amount", "25"},
                                                                          {"transaction_date_time", "2024-03-15 11:20:05"},
                                                                          {"outlet_id", "204"},
                                                                          {"user_id", "w9"},
                                                                          {"payment_mode", "3"}}));
    // No currentBal was passed, so last_bal is empty and counts as nothing in the sum: 0 + 25
    // gives "25.0", while add_bal keeps the typed "25". The reply named no balance, hence the
    // source "last_read".
    EXPECT_EQ(answerMap(), (Json{{"cust_name", "Ravi Kumar"}, {"cust_phno", "9000000010"}, {"card_no", ""},
                                 {"last_bal", ""}, {"add_bal", "25"}, {"payment_mode", "UPI"},
                                 {"current_bal", "25.0"}, {"current_bal_source", "last_read"}, {"result", "added"}}));
    EXPECT_TRUE(toastShown(tr("msg_wallet_bal_added")));
    // isAdded() has to recognise the map form of the answer too, not just the plain text "added".
    EXPECT_TRUE(walletui::isAdded(DialogResult(std::any_cast<QVariant>(*result->value))));
}

TEST_F(WalletBalance, SaveAndPrintSendsTheSlipToTheCashPrinter)
{
    // Stands in for the network printer. Its port is known only once the object exists, so the
    // printer settings are written after it.
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    KeyConst::saveString("brandname", "Demo Mart");
    KeyConst::saveString("username", "asha");
    server.setReply("add_wallet_balance", Reply::json({{"success", 1}}));
    // The last read balance is 100, from which the slip works out its figures.
    WalletBalanceScreen *s = open("add", std::nullopt, std::nullopt, QStringLiteral("100"));
    keys(s, "50");
    s->tapType(0);
    click(s, "savePrint");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }, 15000));
    // The answer alone does not prove that the whole slip has arrived. Waiting for the connection
    // to close makes the captured bytes complete before they are searched.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.startsWith(fromHex("1b 40"))) << hexBytes(slip.left(8));
    // The reply holds no balance, so the slip adds the top-up to the last read one, 100.00 + 50.00
    // = 150.00, and labels the sum "as last read".
    for (const char *text : {"Demo Mart", "Ravi Kumar", "9000000010", "Last balance", "100.00", "Add balance",
                             "50.00", "Payment by", "Cash", "Current balance (as last read)", "150.00"})
        EXPECT_TRUE(slip.contains(text)) << text;
    // Opened from a wallet dialog: no card number, a "#" alone.
    EXPECT_TRUE(slip.contains("#"));
    EXPECT_FALSE(slip.contains("#DM"));
    EXPECT_EQ(slip.count(fromHex("1d 56")), 1); // one cut
    // The same sum has one decimal in the answer map and two on the slip.
    EXPECT_EQ(answerMap()["current_bal"], "150.0");
    EXPECT_EQ(answerMap()["result"], "added");
}

// Another till took 30 from the wallet after this screen read 100: the
// server answers the top-up with the balance it now holds, and the slip
// prints that, not the 150 the stale read would make.
TEST_F(WalletBalance, TheSlipPrintsTheBalanceTheServerAnswers)
{
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    // 120 is 100 less the 30 spent elsewhere plus this top-up of 50. The current_balance field is
    // what separates this reply from the one in the test above.
    server.setReply("add_wallet_balance", Reply::json({{"success", 1}, {"current_balance", "120"}}));
    WalletBalanceScreen *s = open("add", std::nullopt, std::nullopt, QStringLiteral("100"));
    keys(s, "50");
    s->tapType(0);
    click(s, "savePrint");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }, 15000));
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("120.00")) << "expected the server's 120.00, got:\n" << slip.toStdString();
    EXPECT_FALSE(slip.contains("150.00")) << "the stale 100 + 50 printed:\n" << slip.toStdString();
    // A balance from the server is not an estimate, so the "as last read" wording has to go from
    // the label along with the stale sum.
    EXPECT_FALSE(slip.contains("as last read")) << slip.toStdString();
    // The server's text is passed on as it came, "120", where a locally worked sum would read
    // "120.0".
    EXPECT_EQ(answerMap()["current_bal"], "120");
}

TEST_F(WalletBalance, TheFormStopsWhatWouldSendNothingSensible)
{
    WalletBalanceScreen *s = open("add");
    struct Case {
        const char *keys;
        QString error;
    };
    // An empty field has an error of its own. Anything typed that amounts to zero, a lone point,
    // or a number that is too large shares the invalid amount error.
    const Case cases[] = {{"", tr("empty_amount")}, {"0", tr("invalid_amount")}, {"000", tr("invalid_amount")},
                          {".", tr("invalid_amount")}, {"0.00", tr("invalid_amount")},
                          {"10000000000000", tr("invalid_amount")}};
    // A payment type is chosen before the loop so that the amount alone can stop the save.
    s->tapType(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // Without this the keys of one case would be added to those of the case before.
        s->setAmount(QString());
        keys(s, QString::fromLatin1(c.keys));
        testenv::run(s->saveClick(false));
        EXPECT_EQ(fieldError(s, "amount"), c.error);
    }
    // A valid amount without a payment type: the toast, nothing sent.
    s->setAmount(QString());
    keys(s, "12.5");
    s->tapType(0); // the chosen chip again clears the choice
    EXPECT_FALSE(s->chosenType());
    testenv::run(s->saveClick(false));
    EXPECT_TRUE(toastShown(tr("empty_payment_type")));
    // Covers the rejected amounts of the loop as well as the missing payment type, since the
    // server's record spans the whole test.
    EXPECT_TRUE(server.requestsTo("add_wallet_balance").empty());
    EXPECT_FALSE(result->done);
    // C clears, back removes the last key.
    auto *pad = shown<TrevkoKeyPad1>(s, "walletKeypad");
    pad->press(tr("btn_back"));
    EXPECT_EQ(s->amount(), "12.");
    pad->press("C");
    EXPECT_EQ(s->amount(), "");
}

TEST_F(WalletBalance, ClientCodesKeepTheScreenWithItsEntries)
{
    // A failure code (an error page would leave the top-up not known).
    server.queueReply("add_wallet_balance", Reply::json({{"success", 102}}));
    // Queued replies are used up in order: the first save gets code 102, the second gets code 0
    // with a message.
    server.queueReply("add_wallet_balance", Reply::json({{"success", 0}, {"message", "Limit reached"}}));
    WalletBalanceScreen *s = open("add");
    keys(s, "40");
    s->tapType(1);
    testenv::run(s->saveClick(false));
    EXPECT_TRUE(toastShown(tr("api_catch_error_msg")));
    testenv::run(s->saveClick(false));
    // The count is still the one toast from code 102, so the server's "Limit reached" was not
    // shown. A refused refund does show its message.
    EXPECT_EQ(feedback.toasts().size(), 1u); // a top-up refusal shows nothing
    net.setOffline();
    testenv::run(s->saveClick(false));
    EXPECT_TRUE(toastShown(tr("api_no_net_msg")));
    EXPECT_FALSE(result->done);
    // After three failed saves the amount and the type are still there, so the user can try again
    // without typing them anew.
    EXPECT_EQ(s->amount(), "40");
    EXPECT_EQ(s->chosenType()->id, "3");
}

// A top-up or refund whose answer was lost may be on the server: the next
// save asks before it sends again (also on a screen opened anew), and only
// a "yes" sends it.
TEST_F(WalletBalance, ASaveWithoutAnAnswerIsNotRepeatedUnasked)
{
    for (const char *tag : {"add", "refund"}) {
        SCOPED_TRACE(tag);
        const QString ep = QString::fromLatin1(std::string(tag) == "add" ? "add_wallet_balance" : "refund_wallet_balance");
        // Later counts are taken relative to this one, so they measure only the requests made in
        // this turn of the loop.
        const size_t before = server.requestsTo(ep).size();
        server.setReply(ep, Reply::dropped());
        WalletBalanceScreen *s = open(tag);
        ASSERT_NE(s, nullptr);
        keys(s, "40");
        s->tapType(1);
        // The request reaches the server and is recorded, but its reply is dropped. The screen
        // cannot know whether the money was booked, and the toast has to say so.
        testenv::run(s->saveClick(false));
        ASSERT_EQ(server.requestsTo(ep).size(), before + 1);
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        testenv::run(s->saveClick(false));
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        // The "no" keeps the count at one request, and the screen stays open without an answer.
        EXPECT_EQ(server.requestsTo(ep).size(), before + 1);
        EXPECT_FALSE(result->done);
        // Opened anew, "yes": sent again knowingly, and answered.
        server.setReply(ep, Reply::json({{"success", 1}}));
        // Also empties the list of opened dialogs, so the check after the next save can be met
        // only by a question from the new screen.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
        // A new screen object must still ask, so the mark of the lost save has to live outside the
        // screen.
        WalletBalanceScreen *t = open(tag);
        ASSERT_NE(t, nullptr);
        keys(t, "40");
        t->tapType(1);
        testenv::run(t->saveClick(false));
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        EXPECT_EQ(server.requestsTo(ep).size(), before + 2);
        EXPECT_TRUE(testenv::waitUntil([&] { return result->done; }));
        DialogScript::clear();
    }
}

// A lost top-up or refund is about one customer's wallet: another
// customer's goes unasked, and its answer leaves the first one's mark, so
// the first customer's save still asks before it goes again.
TEST_F(WalletBalance, ALostSaveForOneCustomerNeitherHoldsNorIsClearedByAnother)
{
    for (const char *tag : {"add", "refund"}) {
        SCOPED_TRACE(tag);
        const QString ep = QString::fromLatin1(std::string(tag) == "add" ? "add_wallet_balance" : "refund_wallet_balance");
        const size_t before = server.requestsTo(ep).size();
        // A lambda that returns bool cannot use ASSERT, so a missing screen is reported as false
        // for the caller to assert. Each call opens a new screen and saves the same amount and
        // type; only the customer differs.
        auto save = [&](const char *custId) {
            WalletBalanceScreen *s = open(tag, std::nullopt, std::nullopt, std::nullopt, custId);
            if (!s) return false;
            keys(s, "40");
            s->tapType(1);
            testenv::run(s->saveClick(false));
            return true;
        };
        server.setReply(ep, Reply::dropped());
        ASSERT_TRUE(save("31"));
        ASSERT_EQ(server.requestsTo(ep).size(), before + 1);

        // From here on the server answers normally, so whether the question appears depends on the
        // customer alone.
        server.setReply(ep, Reply::json({{"success", 1}}));
        DialogScript::clear();
        ASSERT_TRUE(save("44"));
        EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        ASSERT_EQ(server.requestsTo(ep).size(), before + 2);
        EXPECT_EQ(server.requestsTo(ep).back().field("customer_id"), "44");

        // Customer 44's save has succeeded by now. If that success had cleared a mark shared by
        // all customers, this save for 31 would go out unasked and the count below would reach
        // before + 3.
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        ASSERT_TRUE(save("31"));
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        EXPECT_EQ(server.requestsTo(ep).size(), before + 2);
        DialogScript::clear();
    }
}

TEST_F(WalletBalance, RefundAnswersAddedAndShowsARefusal)
{
    server.queueReply("refund_wallet_balance",
                      Reply::json({{"success", 0}, {"message", "The refund is more than the wallet balance."}}));
    server.queueReply("refund_wallet_balance", Reply::json({{"success", 1}}));
    WalletBalanceScreen *s = open("refund");
    EXPECT_EQ(labelText(s, "title"), tr("refund_balance"));
    EXPECT_EQ(shown(s, "savePrint"), nullptr);
    keys(s, "500");
    s->tapType(0);
    click(s, "saveBtn");
    ASSERT_TRUE(testenv::waitUntil([&] { return toastShown("The refund is more than the wallet balance."); }));
    EXPECT_FALSE(result->done);
    // The second click uses the second queued reply. Nothing is typed again, which shows that the
    // refusal left the amount and the type in place.
    click(s, "saveBtn");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // A refund answers the plain text, not the map a top-up gives.
    EXPECT_EQ(answerText(), "added");
    const auto reqs = server.requestsTo("refund_wallet_balance");
    ASSERT_EQ(reqs.size(), 2u);
    // Only the field names and their order are compared here. They match the top-up's, with
    // order_id added at the end; it is "0" for this refund, which belongs to no order.
    EXPECT_EQ(reqs.back().formKeys(), (std::vector<QString>{"customer_id", "customer_membership_id", "amount",
                                                            "transaction_date_time", "outlet_id", "user_id",
                                                            "payment_mode", "order_id"}));
    EXPECT_EQ(reqs.back().field("order_id"), "0");
    EXPECT_TRUE(toastShown(tr("msg_wallet_bal_refund")));
}

TEST_F(WalletBalance, AnEntryOfNoOrderIsCorrectedOrDeleted)
{
    server.setReply("update_wallet", Reply::json({{"success", 1}}));
    // The null QString still fills the optional, so this is an entry with an empty order number,
    // the one kind the screen lets the user change.
    WalletBalanceScreen *s = open("edit", std::nullopt, entry(QString()));
    EXPECT_EQ(labelText(s, "title"), tr("update_balance"));
    EXPECT_EQ(s->amount(), "250.00");
    EXPECT_NE(shown(s, "walletKeypad"), nullptr);
    // The payment type is shown as plain text and there are no chips: a correction can change the
    // amount and the comment, but not how the money was paid.
    EXPECT_EQ(labelText(s, "entryPaymentType"), tr("payment_type") + ": UPI");
    EXPECT_EQ(shown(s, "typeChips"), nullptr);
    // Delete needs a comment before the question is asked.
    click(s, "deleteBtn");
    QCoreApplication::processEvents();
    EXPECT_EQ(fieldError(s, "comment"), tr("empty_comment"));
    EXPECT_FALSE(DialogScript::opened().contains("DeleteAlert"));
    shot(s, "wallet_edit");
    // The field starts with the entry's 250.00, and keys would be added after it, so it is emptied
    // first.
    s->setAmount(QString());
    keys(s, "200");
    typeInto(s, "comment", "Typed twice");
    click(s, "saveBtn"); // "btn_update"
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    EXPECT_EQ(answerText(), "added");
    const auto reqs = server.requestsTo("update_wallet");
    ASSERT_EQ(reqs.size(), 1u);
    // The entry is addressed by its own id, 501, as txn_id. No customer or payment type is sent.
    EXPECT_EQ(reqs.front().form, (std::vector<std::pair<QString, QString>>{
                                     {"outlet_id", "204"}, {"txn_id", "501"}, {"updated_amount", "200"}, {"comment", "Typed twice"}}));
    EXPECT_TRUE(toastShown(tr("balance_updated")));
}

TEST_F(WalletBalance, DeleteAsksFirst)
{
    server.setReply("delete_wallet", Reply::json({{"success", 1}}));
    WalletBalanceScreen *s = open("edit", std::nullopt, entry(QString()));
    typeInto(s, "comment", "Wrong customer");
    // The comment is filled in already, so the delete gets as far as the question. Answering "no"
    // must leave the server untouched.
    DialogScript::push("DeleteAlert", QVariant(QStringLiteral("no")));
    testenv::run(s->deleteClick());
    EXPECT_TRUE(server.requestsTo("delete_wallet").empty());
    DialogScript::push("DeleteAlert", QVariant(QStringLiteral("yes")));
    testenv::run(s->deleteClick());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    EXPECT_EQ(answerText(), "added");
    // The first recorded request belongs to the "yes", because the check above found none after
    // the "no".
    EXPECT_EQ(server.requestsTo("delete_wallet").front().form,
              (std::vector<std::pair<QString, QString>>{{"outlet_id", "204"}, {"txn_id", "501"}, {"comment", "Wrong customer"}}));
    EXPECT_TRUE(toastShown(tr("msg_delete_wallet_balance")));
}

TEST_F(WalletBalance, EntriesOfAnOrderAndUnknownTasksAreReadOnly)
{
    // Covers both read-only forms: an entry with an order number, and one whose order number is
    // absent altogether.
    for (const std::optional<QString> &orderNo : {std::optional<QString>(QStringLiteral("A-17")), std::optional<QString>()}) {
        WalletBalanceScreen *s = open("edit", std::nullopt, entry(orderNo));
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->editable());
        EXPECT_EQ(shown(s, "walletKeypad"), nullptr);
        EXPECT_EQ(shown(s, "saveBtn"), nullptr);
        EXPECT_EQ(shown(s, "deleteBtn"), nullptr);
        // The buttons are gone, so the handlers are called directly; they have to refuse by
        // themselves. The empty request lists at the end of the test prove it.
        testenv::run(s->updateClick());
        testenv::run(s->deleteClick());
        // Nothing was saved, so the route must be closed by hand. Waiting for its answer finishes
        // this turn before the next screen is opened.
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
    WalletBalanceScreen *u = open("topup");
    ASSERT_NE(u, nullptr);
    EXPECT_NE(shown(u, "unknownTask"), nullptr);
    EXPECT_EQ(shown(u, "amount"), nullptr);
    testenv::run(u->saveClick(false));
    testenv::run(u->refundBal()); // not offered; the screen sends nothing by its own buttons
    EXPECT_TRUE(server.requestsTo("update_wallet").empty());
    EXPECT_TRUE(server.requestsTo("delete_wallet").empty());
    EXPECT_TRUE(server.requestsTo("add_wallet_balance").empty());
}

namespace {

// Opens the screen through walletui::openWalletBalance() and not by its route, so the PIN check
// lies on the way. The pending answer is therefore the DialogResult a caller of that function
// gets.
class WalletGate : public WalletsTest {
protected:
    std::shared_ptr<Pending<DialogResult>> openVia(const char *tag, std::optional<LedgerPojo> ledger = std::nullopt)
    {
        walletui::WalletRequest r;
        r.tag = QString::fromLatin1(tag);
        r.cardId = QStringLiteral("7");
        r.cust = customer("31", "Ravi Kumar", "9000000010", "100");
        r.ledger = std::move(ledger);
        return start(walletui::openWalletBalance(window.get(), r));
    }
};

} // namespace

TEST_F(WalletGate, EveryChangeOfAWalletPassesThePin)
{
    KeyConst::saveString("pin_status_add_wallet_balance", "enable");
    // An empty order number makes the entry editable, "A-17" makes it read-only, and the gate has
    // to tell the two apart.
    LedgerPojo free, ofOrder;
    free.orderNo = QString();
    ofOrder.orderNo = QStringLiteral("A-17");
    struct Case {
        const char *tag;
        std::optional<LedgerPojo> ledger;
        bool asked;
    };
    const Case cases[] = {{"add", std::nullopt, true},
                          {"refund", std::nullopt, true},
                          {"edit", free, true},
                          {"edit", ofOrder, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // Drops the unused PIN answer a read-only case leaves behind, and the record of dialogs
        // opened by earlier cases.
        DialogScript::clear();
        DialogScript::push("PinLoginDialog", std::nullopt); // the gate closed without a PIN
        auto r = openVia(c.tag, c.ledger);
        if (c.asked) {
            ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
            EXPECT_TRUE(DialogScript::opened().contains("PinLoginDialog"));
            // The call has to end by itself with the navigator back at its starting depth, so
            // giving no PIN cannot leave the screen open.
            EXPECT_EQ(nav->depth(), 1); // no wallet screen
        } else {
            // An entry of an order can only be looked at, so the screen opens without a PIN, and
            // the call stays pending until it is popped.
            ASSERT_NE(page<WalletBalanceScreen>(), nullptr);
            EXPECT_FALSE(DialogScript::opened().contains("PinLoginDialog"));
            nav->pop();
            ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
        }
    }
    // The right PIN opens the screen.
    DialogScript::clear();
    DialogScript::push("PinLoginDialog", QVariant(true));
    auto r = openVia("refund");
    ASSERT_NE(page<WalletBalanceScreen>(), nullptr);
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
}

TEST_F(WalletGate, WithoutThePinSwitchTheScreenOpensAtOnceAndAnUnknownTaskNever)
{
    KeyConst::saveString("pin_status_add_wallet_balance", "disable");
    auto r = openVia("refund");
    ASSERT_NE(page<WalletBalanceScreen>(), nullptr);
    // With the switch off no dialog of any kind may appear, not just no PIN dialog.
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    auto u = openVia("transfer");
    ASSERT_TRUE(testenv::waitUntil([&] { return u->done; }));
    // An unknown task ends with an empty result and opens no screen. Reached by its route, the
    // screen does open for such a task and shows its "unknownTask" notice, so this stop belongs to
    // the gate.
    EXPECT_FALSE(*u->value);
    EXPECT_EQ(nav->depth(), 1);
}
