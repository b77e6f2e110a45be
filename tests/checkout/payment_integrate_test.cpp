// Payment terminal and gateway dispatch against the fake outlet server, with
// the electronic-payment dialogs scripted.

#include "helper/clock.h"
#include "database/key_const.h"
#include "rules/payment_integrate_helper.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Reply = FakeOutletServer::Reply;

// Takes the place of the real dialogs for as long as it lives: the constructor installs it
// globally and the destructor removes it, so two instances must not overlap. It records what the
// helper passes in and answers from result and choice, which a test sets before paying.
struct ScriptedDialogs final : PaymentDialogs {
    struct Shown {
        QString paymentType, orderNo, token, amount, qr;
        Json reply;
    };
    std::vector<Shown> shown;
    // An empty value plays a dialog that was closed without an outcome.
    std::optional<QString> result;
    std::optional<QString> choice;
    // Counts askings, including those answered with an empty choice, so a test can tell "asked and
    // declined" from "not asked".
    int choiceAsked = 0;

    ScriptedDialogs() { PaymentDialogs::install(this); }
    ~ScriptedDialogs() override { PaymentDialogs::install(nullptr); }

    QCoro::Task<std::optional<QString>> onlineTrans(QWidget *, QString paymentType, QString orderNo, QString token,
                                                    QString amount, Json startReply, QString qrText) override
    {
        Shown s;
        s.paymentType = paymentType;
        s.orderNo = orderNo;
        s.token = token;
        s.amount = amount;
        s.qr = qrText;
        s.reply = startReply;
        shown.push_back(s);
        std::optional<QString> answer = result; // copy: the scripted answer serves every call
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *) override
    {
        ++choiceAsked;
        std::optional<QString> answer = choice;
        co_return answer;
    }
};

// Runs the real helper against a local server and scripted dialogs. Members are destroyed in
// reverse order, so helper goes before the dialogs, server and clock declared ahead of it.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        // A fatal failure in SetUp keeps the test body from running, so no payment is tried unless
        // the fake server has started and become the API base.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
    }
    void TearDown() override { Clock::install(nullptr); }

    // Sets the same helper up afresh for each payment, so values left from an earlier call in the
    // same test do not carry over. The return value is the dialog's answer, or empty when no
    // dialog opened or it closed without one.
    std::optional<QString> pay(const char *provider, const char *type = "")
    {
        helper.provider = QString::fromLatin1(provider);
        helper.paymentType = QString::fromLatin1(type);
        helper.orderNo = QStringLiteral("141226204-17-58");
        helper.token = QStringLiteral("1758");
        helper.amount = QStringLiteral("250.00");
        return testenv::run(helper.initIntegrate());
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
    ScriptedDialogs dialogs;
    PaymentIntegrateHelper helper;
};

// Walks a table of provider replies. An accepted start must open one dialog and return its answer;
// a refused one must open none and return nothing, though the request was still sent.
TEST_F(Dispatch, ProvidersStartTheirTransactionAndOpenTheDialog)
{
    struct Case {
        const char *provider, *type, *endpoint;
        const char *reply;
        bool dialog;
        // Checked just for rows that open a dialog. kindAfter is the payment type the dialog
        // receives, which may differ from the one passed in: "card_machine" for bharatpe arrives
        // as "bharatpe_edc".
        const char *kindAfter, *qr;
    };
    // Providers report success in different ways: the string "1", the number 1, responseCode
    // "100", a nested resultStatus, or simply a transactionId that is not empty. A Paytm QR needs
    // its qrData as well: the row with SUCCESS but empty qrData is refused.
    const std::vector<Case> cases = {
        {"bharatpe", "card_machine", "bharatpe_edc_initiate_transaction", R"({"success":"1"})", true, "bharatpe_edc", ""},
        {"bharatpe", "qr_code", "bharatpe_dynamicqr_initiate_transaction", R"({"responseCode":"100","upiString":"upi://pay?x"})",
         true, "bharatpe_upi", "upi://pay?x"},
        {"bharatpe", "qr_code", "bharatpe_dynamicqr_initiate_transaction", R"({"responseCode":"101"})", false, "qr_code", ""},
        {"nmi", "", "nmi_initiate_transaction", R"({"success":1})", true, "", ""},
        {"paytm", "card_machine", "sale_request_paytm", R"({"body":{"resultInfo":{"resultStatus":"ACCEPTED_SUCCESS"}}})", true,
         "paytm_edc", ""},
        {"paytm", "qr_code", "generate_dynamic_qr_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"qrData":"000201"}})", true, "paytm_upi", "000201"},
        {"paytm", "qr_code", "generate_dynamic_qr_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS","resultMsg":"QR not made"},"qrData":""}})", false, "qr_code", ""},
        {"mosambee", "", "mosambee_init_txn", R"({"transactionId":"M1"})", true, "", ""},
        {"mosambee", "", "mosambee_init_txn", R"({"transactionId":""})", false, "", ""},
    };
    // Set for the refused rows too, so an empty return there shows that the dialog was skipped,
    // not that it had no answer.
    dialogs.result = QStringLiteral(R"({"txn":"done"})");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.type + " " + c.reply);
        dialogs.shown.clear();
        server.setReply(c.endpoint, Reply::raw(c.reply));
        // The server keeps its requests across rows, and some rows share an endpoint. The second
        // bharatpe QR row starts with 1 request already logged and must end with 2.
        const size_t before = server.requestsTo(c.endpoint).size();
        const auto r = pay(c.provider, c.type);
        ASSERT_EQ(server.requestsTo(c.endpoint).size(), before + 1);
        EXPECT_EQ(r.has_value(), c.dialog);
        ASSERT_EQ(dialogs.shown.size(), c.dialog ? 1u : 0u);
        // A refused start has neither an answer nor a recorded dialog, so the checks below would
        // read empty values.
        if (!c.dialog) continue;
        EXPECT_EQ(r->toStdString(), R"({"txn":"done"})");
        EXPECT_EQ(dialogs.shown[0].paymentType, c.kindAfter);
        EXPECT_EQ(dialogs.shown[0].qr, c.qr);
        EXPECT_EQ(dialogs.shown[0].amount, "250.00");
        EXPECT_EQ(dialogs.shown[0].token, "1758");
    }
    // The refused Paytm QR showed its own message.
    bool shownMsg = false;
    // Toasts from all rows have piled up by now, so one match anywhere among them is enough.
    for (const QString &t : feedback.toasts()) shownMsg |= t == "QR not made";
    EXPECT_TRUE(shownMsg);
}

// The server's reply holds just transactionId, so the timestamp the dialog sees must have been
// added to it on the way. The clock stands still at noon, which gives an exact value to compare.
TEST_F(Dispatch, MosambeeDialogGetsTheTimestampThatWasSent)
{
    server.setReply("mosambee_init_txn", Reply::raw(R"({"transactionId":"M1"})"));
    dialogs.result = QStringLiteral("{}");
    pay("mosambee");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const QString sent = server.requestsTo("mosambee_init_txn").at(0).field("order_timestamp");
    EXPECT_EQ(sent, QString::number(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(dialogs.shown[0].reply["timestamp"], ss(sent));
}

TEST_F(Dispatch, ClosingWithoutResultCancelsOnlyRazorpay)
{
    dialogs.result.reset();
    server.setReply("initiate_payment_ezetap_razorpay", Reply::raw(R"({"success":1,"transactionId":"RZ9"})"));
    server.setReply("cancel_transaction_ezetap_razorpay", Reply::raw(R"({"success":1})"));
    EXPECT_FALSE(pay("razorpay"));
    // Polled, because the cancel request need not have reached the server by the time pay returns.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("cancel_transaction_ezetap_razorpay").empty(); }));
    EXPECT_EQ(server.requestsTo("cancel_transaction_ezetap_razorpay").at(0).field("transaction_id"), "RZ9");

    // This reply carries a transactionId as well, so the missing cancel is down to the provider
    // and not to a missing id. The count stays at the 1 from Razorpay.
    server.setReply("bharatpe_edc_initiate_transaction", Reply::raw(R"({"success":"1","transactionId":"B1"})"));
    EXPECT_FALSE(pay("bharatpe", "card_machine"));
    EXPECT_EQ(server.requestsTo("cancel_transaction_ezetap_razorpay").size(), 1u);
}

// The approving reply is in place from the start, so when nothing is sent the choice is the
// reason. "card" is not a number and an empty choice means the dialog was closed; both end the
// payment before a request, though the question was asked each time.
TEST_F(Dispatch, PineLabsNeedsAChosenNumber)
{
    server.setReply("init_txn_pine_labs", Reply::raw(R"({"ResponseMessage":"APPROVED"})"));
    dialogs.result = QStringLiteral("{}");
    dialogs.choice = QStringLiteral("card");
    EXPECT_FALSE(pay("pinelab"));
    dialogs.choice.reset();
    EXPECT_FALSE(pay("pinelab"));
    EXPECT_EQ(server.requestsTo("init_txn_pine_labs").size(), 0u);
    EXPECT_EQ(dialogs.choiceAsked, 2);

    dialogs.choice = QStringLiteral("11");
    EXPECT_TRUE(pay("pinelab"));
    ASSERT_EQ(server.requestsTo("init_txn_pine_labs").size(), 1u);
    // The field name must keep this spelling, as it is the one the request uses.
    EXPECT_EQ(server.requestsTo("init_txn_pine_labs")[0].field("allowed_payement_type"), "11");
}

TEST_F(Dispatch, NoNetworkAndUnknownProvidersGiveNothing)
{
    EXPECT_FALSE(pay("unknownpay"));
    // Checked while the network is still up, so the silence comes from the unknown provider name
    // and not from being offline.
    EXPECT_TRUE(server.requests().empty());
    net.setOffline();
    // nmi is a known provider that opens a dialog when online, so here the lost connection is what
    // stops it.
    EXPECT_FALSE(pay("nmi"));
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
