/*
 * Checks the payment calls on two levels. The fixture tests run each request routine against a
 * local test server and compare the endpoint, the sent fields, the returned JSON and the progress
 * or toast feedback, first without and then with saved terminal settings. Further fixture tests
 * cover unreadable settings and being offline. The contract tests need no server: they feed
 * literal JSON replies to the functions that decide, per payment kind, whether a start was
 * accepted, whether money was paid, which token and toast result, and what record is kept.
 */
#include "apis/payment_api.h"

#include "endpoint_table.h"

using namespace apitable;

namespace {

// Fixture for the tests that really call the request routines. The contract tests further down use
// plain TEST, because they work on parsed JSON alone and need neither settings nor server.
class PaymentApiTest : public ApiTableTest {
protected:
    void SetUp() override
    {
        ApiTableTest::SetUp();
        // The two modes differ on purpose to the tables below: initMosambee must send payment_mode
        // 7 and initRazorpay must send 9, so a routine that read the other key would fail its row.
        // The remaining start routines send a fixed word such as "nmi", or the mode passed in as
        // an argument.
        KeyConst::saveString("mosambee_paymode", QStringLiteral("7"));
        KeyConst::saveString("razorpay_payment_mode", QStringLiteral("9"));
    }
};

// Builds the expected fields of a start request: the shared order fields first, then the ones
// particular to the routine. For initNMI, rest holds only payment_mode, so the result is the
// common block plus that one pair.
Fields start(Fields rest)
{
    // The order number, timestamp and amount must stay equal to o, ts and amt in the table test;
    // changing them in one place alone breaks each start row.
    Fields f = idPair({{"user_id", "w3"}, {"order_no", "A12"}, {"order_timestamp", "1700000000123"}, {"amount", "45.50"}});
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

// Table test in two passes over the same server: the first with no terminal chosen, the second
// after terminals are saved. Each row names the call, the endpoint, the canned reply, the routine
// to run, the fields expected on the wire, the expected result and the expected feedback.
TEST_F(PaymentApiTest, EachRoutineSendsItsFieldsAndHandsBackTheReply)
{
    using namespace orderAPI;
    // Serves both as the server's reply and as the expected result, which proves that a routine
    // hands the parsed body back unchanged and doesn't interpret it.
    const Json ok = {{"success", 1}, {"transactionId", "T1"}};
    // An array as the top-level value. The checkStatusBharatPe row expects it back as a list, so
    // that routine must not insist on an object.
    const Json list = Json::parse(R"([{"transactionStatus":"APPROVED","transactionNum":77}])");
    const QString o = "A12", ts = "1700000000123", amt = "45.50";
    // The lambdas capture by reference, so o, ts, amt and ctx have to outlive the run. Routines
    // called without ctx expect kQuiet; the others expect at least the progress indicator. Two
    // rows fail on purpose, with a 500 page and with a body that isn't JSON: both give
    // unknownOutcome, yet only the BharatPe one also expects a toast. The Mosambee status and
    // cancel rows list restaurant_id and transaction_id alone, without the idPair fields that
    // other rows have.
    std::vector<Case> cases = {
        {"initMosambee, no device", "mosambee_init_txn", Reply::json(ok),
         [&] { return testenv::run(initMosambee(o, ts, amt, ctx)); },
         start({{"payment_mode", "7"}, {"payment_type", "mosambee"}, {"username", ""}}), ok, kProgress},
        {"initTransPineLab UPI, no device", "init_txn_pine_labs", Reply::json(ok),
         [&] { return testenv::run(initTransPineLab(o, ts, amt, "5", "11", ctx)); },
         start({{"payment_mode", "5"}, {"payment_type", "uploadbilledtransaction"}, {"allowed_payement_type", "11"}}),
         ok, kProgress},
        {"initTransPineLab failed: no toast", "init_txn_pine_labs", Reply::html(500),
         [&] { return testenv::run(initTransPineLab(o, ts, amt, "5", "0", ctx)); },
         start({{"payment_mode", "5"}, {"payment_type", "uploadbilledtransaction"}, {"allowed_payement_type", "0"}}),
         api::unknownOutcome(), kProgress},
        {"initRazorpay", "initiate_payment_ezetap_razorpay", Reply::json(ok),
         [&] { return testenv::run(initRazorpay(o, ts, amt, "Card", ctx)); },
         start({{"payment_mode", "9"}, {"payment_type", "Card"}}), ok, kProgress},
        {"paytmSaleRequest, no terminal", "sale_request_paytm", Reply::json(ok),
         [&] { return testenv::run(paytmSaleRequest(o, ts, amt, ctx)); },
         start({{"payment_mode", "paytm"}, {"payment_type", "edc"}}), ok, kProgress},
        {"initTransPaytm", "generate_dynamic_qr_paytm", Reply::json(ok),
         [&] { return testenv::run(initTransPaytm(o, ts, amt, ctx)); },
         start({{"payment_mode", "paytm"}, {"payment_type", "dynamicqr"}}), ok, kProgress},
        {"initNMI", "nmi_initiate_transaction", Reply::json(ok), [&] { return testenv::run(initNMI(o, ts, amt, ctx)); },
         start({{"payment_mode", "nmi"}}), ok, kProgress},
        {"initBharatPe", "bharatpe_edc_initiate_transaction", Reply::json(ok),
         [&] { return testenv::run(initBharatPe(o, ts, amt, ctx)); },
         start({{"payment_mode", "bharatpe"}, {"payment_type", "edc"}}), ok, kProgress},
        {"initQRBharatPe failed: toast", "bharatpe_dynamicqr_initiate_transaction", Reply::raw("oops"),
         [&] { return testenv::run(initQRBharatPe(o, ts, amt, ctx)); },
         start({{"payment_mode", "bharatpe"}, {"payment_type", "dynamicqr"}}), api::unknownOutcome(), kProgressToast},
        {"checkStatusMosambee", "mosambee_check_txn_status", Reply::json(ok),
         [&] { return testenv::run(checkStatusMosambee("T1", ctx)); },
         {{"restaurant_id", "12"}, {"transaction_id", "T1"}}, ok, kProgress},
        {"checkPinelabStatus, no device", "check_pine_labs_txn_status", Reply::json(ok),
         [&] { return testenv::run(checkPinelabStatus("T1", "P9")); },
         idPair({{"transaction_id", "T1"}, {"plutus_transaction_reference_id", "P9"}}), ok, kQuiet},
        {"checkStatusRazorpay", "transaction_status_ezetap_razorpay", Reply::json(ok),
         [&] { return testenv::run(checkStatusRazorpay("T1", ctx)); }, idPair({{"transaction_id", "T1"}}), ok,
         kProgress},
        {"checkPaytmStatus, no terminal", "transaction_status_paytm", Reply::json(ok),
         [&] { return testenv::run(checkPaytmStatus("T1", ctx)); }, idPair({{"transaction_id", "T1"}}), ok, kProgress},
        {"checkStatusNMI", "nmi_check_txn_status", Reply::json(ok), [&] { return testenv::run(checkStatusNMI("T1", ctx)); },
         idPair({{"transaction_id", "T1"}}), ok, kProgress},
        {"checkStatusBharatPe list", "bharatpe_edc_check_txn_status", Reply::json(list),
         [&] { return testenv::run(checkStatusBharatPe("T1", ctx)); }, idPair({{"transaction_id", "T1"}}), list,
         kProgress},
        {"checkStatusQRBharatPe", "bharatpe_dynamicqr_check_txn_status", Reply::json(ok),
         [&] { return testenv::run(checkStatusQRBharatPe("T1", ctx)); }, idPair({{"transaction_id", "T1"}}), ok,
         kProgress},
        {"cancelMosambee", "mosambee_cancel_payment_request", Reply::json(ok),
         [&] { return testenv::run(cancelMosambee("T1", ctx)); }, {{"restaurant_id", "12"}, {"transaction_id", "T1"}},
         ok, kProgress},
        {"cancelPineLab, no device", "cancel_pine_labs_txn", Reply::json(ok),
         [&] { return testenv::run(cancelPineLab("T1", "")); },
         idPair({{"transaction_id", "T1"}, {"plutus_transaction_reference_id", ""}}), ok, kQuiet},
        {"cancelRazorpay", "cancel_transaction_ezetap_razorpay", Reply::json(ok),
         [&] { return testenv::run(cancelRazorpay("T1")); }, idPair({{"transaction_id", "T1"}}), ok, kQuiet},
    };
    // Has to run before the device settings are saved below. These rows expect an empty username
    // for Mosambee, and no imei, merchant_store_pos_code or terminal_id at all for the others.
    runCases(cases);

    // With the devices chosen in the printer settings.
    KeyConst::saveString("device_mosambee", QStringLiteral(R"({"username":"term-user","id":3})"));
    // Pine Labs and Mosambee settings are JSON objects, while the Paytm setting on the next line
    // is the bare terminal id and isn't parsed as JSON.
    KeyConst::saveString("device_pinelab", QStringLiteral(R"({"imei":"8651","merchant_store_pos_code":"M&S 1"})"));
    KeyConst::saveString("device_paytm", QStringLiteral("PT-22"));
    // The two device fields that Pine Labs requests gain, in the order they are appended. The
    // ampersand and space in the store code check that such characters reach the server intact.
    const Fields pine{{"imei", "8651"}, {"merchant_store_pos_code", "M&S 1"}};
    // Only the rows touched by a saved device are repeated. From the Mosambee setting just the
    // username is sent, not its id. initTransPaytm is here as a counter-check: with PT-22 saved,
    // its fields must still be the same as in the first pass, whereas paytmSaleRequest and
    // checkPaytmStatus now add terminal_id.
    cases = {
        {"initMosambee with device", "mosambee_init_txn", Reply::json(ok),
         [&] { return testenv::run(initMosambee(o, ts, amt, ctx)); },
         start({{"payment_mode", "7"}, {"payment_type", "mosambee"}, {"username", "term-user"}}), ok, kProgress},
        {"initTransPineLab with device", "init_txn_pine_labs", Reply::json(ok),
         [&] { return testenv::run(initTransPineLab(o, ts, amt, "5", "1", ctx)); },
         start({{"payment_mode", "5"}, {"payment_type", "uploadbilledtransaction"}, {"allowed_payement_type", "1"},
                {"imei", "8651"}, {"merchant_store_pos_code", "M&S 1"}}),
         ok, kProgress},
        {"checkPinelabStatus with device", "check_pine_labs_txn_status", Reply::json(ok),
         [&] { return testenv::run(checkPinelabStatus("T1", "P9")); },
         idPair({{"transaction_id", "T1"}, {"plutus_transaction_reference_id", "P9"}, pine[0], pine[1]}), ok, kQuiet},
        {"cancelPineLab with device", "cancel_pine_labs_txn", Reply::json(ok),
         [&] { return testenv::run(cancelPineLab("T1", "P9")); },
         idPair({{"transaction_id", "T1"}, {"plutus_transaction_reference_id", "P9"}, pine[0], pine[1]}), ok, kQuiet},
        {"paytmSaleRequest with terminal", "sale_request_paytm", Reply::json(ok),
         [&] { return testenv::run(paytmSaleRequest(o, ts, amt, ctx)); },
         start({{"payment_mode", "paytm"}, {"payment_type", "edc"}, {"terminal_id", "PT-22"}}), ok, kProgress},
        {"initTransPaytm never sends the terminal", "generate_dynamic_qr_paytm", Reply::json(ok),
         [&] { return testenv::run(initTransPaytm(o, ts, amt, ctx)); },
         start({{"payment_mode", "paytm"}, {"payment_type", "dynamicqr"}}), ok, kProgress},
        {"checkPaytmStatus with terminal", "transaction_status_paytm", Reply::json(ok),
         [&] { return testenv::run(checkPaytmStatus("T1", ctx)); },
         idPair({{"transaction_id", "T1"}, {"terminal_id", "PT-22"}}), ok, kProgress},
    };
    runCases(cases);
}

// A setting that can't be used must stop the routine before any request, and must give failed()
// instead of unknownOutcome(): nothing was sent, so the result of the payment isn't in doubt.
TEST_F(PaymentApiTest, ABrokenDeviceSettingFailsWithoutSending)
{
    // Text that doesn't parse at all. The Pine Labs value further down is the other case: valid
    // JSON, but an array where an object is needed.
    KeyConst::saveString("device_mosambee", QStringLiteral("not json"));
    EXPECT_EQ(testenv::run(orderAPI::initMosambee("A1", "1", "2", ctx)), api::failed());
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{error()});
    KeyConst::saveString("device_pinelab", QStringLiteral("[1]"));
    EXPECT_EQ(testenv::run(orderAPI::checkPinelabStatus("T", "P")), api::failed());
    EXPECT_EQ(feedback.toasts().size(), 1u); // Pine Labs shows nothing
    // Checked once at the end, so it covers both calls above.
    EXPECT_TRUE(server.requests().empty());
}

// Without a network each routine returns noNetwork(), but the feedback differs. One routine that
// toasts is placed on either side of the Pine Labs call, so a stray toast in the middle would show
// up in the sequence.
TEST_F(PaymentApiTest, OfflineRoutinesToastExceptPineLabs)
{
    net.setOffline();
    EXPECT_EQ(testenv::run(orderAPI::initNMI("A1", "1", "2", ctx)), api::noNetwork());
    EXPECT_EQ(testenv::run(orderAPI::initTransPineLab("A1", "1", "2", "5", "0", ctx)), api::noNetwork());
    EXPECT_EQ(testenv::run(orderAPI::checkStatusBharatPe("T", ctx)), api::noNetwork());
    // Read as three runs: initNMI gives progress, hide, toast; initTransPineLab gives progress,
    // hide; checkStatusBharatPe gives progress, hide, toast. The indicator is hidden before the
    // toast appears, and it's hidden even when no toast follows.
    EXPECT_EQ(feedback.kinds(), (Shown{"progress", "hide", "toast", "progress", "hide", "progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet(), noNet()}));
    // Stronger than an empty request list: not even a connection may be opened while offline.
    EXPECT_EQ(server.connectionCount(), 0);
}

// --- the reply contract ------------------------------------------------------

using namespace payment;

Json J(const char *text) { return Json::parse(text); }

// Paytm and BharatPe each split into two kinds, chosen by the terminal form; the other gateways
// map to one kind without it.
TEST(PaymentContract, KindOfAGatewayAndTerminalForm)
{
    EXPECT_EQ(kindFor("mosambee"), "mosambee");
    EXPECT_EQ(kindFor("pinelab"), "pinelab");
    EXPECT_EQ(kindFor("razorpay"), "razorpay");
    EXPECT_EQ(kindFor("nmi"), "nmi");
    EXPECT_EQ(kindFor("paytm", "card_machine"), "paytm_edc");
    EXPECT_EQ(kindFor("paytm", "qr_code"), "paytm_upi");
    EXPECT_EQ(kindFor("bharatpe", "card_machine"), "bharatpe_edc");
    EXPECT_EQ(kindFor("bharatpe", "qr_code"), "bharatpe_upi");
    // Paytm without a form can't be resolved, so the answer is an empty kind, the same as for a
    // method like cash that has no gateway here.
    EXPECT_EQ(kindFor("paytm"), "");
    EXPECT_EQ(kindFor("cash"), "");
}

// Covers the reply to a start request: whether the terminal or QR code took the order, which QR
// text to show, and which message to display. An accepted start is not yet a payment; that is
// decided by isPaid in the next test.
TEST(PaymentContract, StartAcceptedPerKind)
{
    struct Row {
        const char *kind;
        const char *reply;
        bool accepted;
        const char *qr;
        // An unset value means that no toast is shown, which is not the same as a toast with empty
        // text. Rows with an empty resultMsg or message expect it unset.
        std::optional<QString> toast;
    };
    // The rules differ by kind. Mosambee goes by a non-empty transactionId, text or number, and a
    // null id fails even beside success 1. Pine Labs needs exactly "APPROVED". Razorpay takes the
    // number 1 but not the text "1", while NMI takes both. BharatPe EDC compares as text, so 1.0
    // fails. Paytm UPI needs qrData besides SUCCESS: with an empty qrData the start is refused and
    // resultMsg is shown.
    const Row rows[] = {
        {kMosambee, R"({"transactionId":"T1"})", true, "", {}},
        {kMosambee, R"({"transactionId":42})", true, "", {}},
        {kMosambee, R"({"transactionId":""})", false, "", {}},
        {kMosambee, R"({"transactionId":null,"success":1})", false, "", {}},
        {kMosambee, R"({"success":101})", false, "", {}},
        {kPinelab, R"({"ResponseMessage":"APPROVED"})", true, "", {}},
        {kPinelab, R"({"ResponseMessage":"TXN APPROVED"})", false, "", {}},
        {kRazorpay, R"({"success":1})", true, "", {}},
        {kRazorpay, R"({"success":"1"})", false, "", {}},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"ACCEPTED_SUCCESS"}}})", true, "", {}},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"FAIL","resultMsg":"Terminal busy"}}})", false, "",
         "Terminal busy"},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"FAIL","resultMsg":""}}})", false, "", {}},
        {kPaytmEdc, R"({"body":"x"})", false, "", {}},
        {kPaytmUpi, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"qrData":"upi://pay?x"}})", true,
         "upi://pay?x", {}},
        {kPaytmUpi, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS","resultMsg":"no qr"},"qrData":""}})", false, "",
         "no qr"},
        {kNmi, R"({"success":1})", true, "", {}},
        {kNmi, R"({"success":"1"})", true, "", {}},
        {kNmi, R"({"success":0,"message":"Declined"})", false, "", "Declined"},
        {kNmi, R"({"success":0,"message":""})", false, "", {}},
        {kBharatPeEdc, R"({"success":"1"})", true, "", {}},
        {kBharatPeEdc, R"({"success":1.0})", false, "", {}}, // "1.0" as text
        {kBharatPeUpi, R"({"responseCode":100,"upiString":"upi://bp"})", true, "upi://bp", {}},
        {kBharatPeUpi, R"({"responseCode":"100","upiString":"upi://bp"})", true, "upi://bp", {}},
        {kBharatPeUpi, R"({"responseCode":"101","upiString":"upi://bp"})", false, "", {}},
        {"cash", R"({"success":1})", false, "", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.reply);
        EXPECT_EQ(startAccepted(r.kind, J(r.reply)), r.accepted);
        // Also checked for refused starts. The BharatPe reply with code 101 does carry an
        // upiString, yet the expected text is empty, so a QR code from a refused start is never
        // offered.
        EXPECT_EQ(qrText(r.kind, J(r.reply)), QString::fromLatin1(r.qr));
        EXPECT_EQ(startToast(r.kind, J(r.reply)), r.toast);
    }
}

// Covers the reply to a status check. The words that mean paid differ from those that mean
// accepted: Pine Labs moves from "APPROVED" to "TXN APPROVED", Paytm EDC from "ACCEPTED_SUCCESS"
// to "SUCCESS", and Paytm UPI from "SUCCESS" to "TXN_SUCCESS". Mixing them up would book an order
// as paid that was merely started.
TEST(PaymentContract, PaidAndTokenPerKind)
{
    struct Row {
        const char *kind;
        const char *reply;
        bool paid;
        const char *token; // when paid
        std::optional<QString> toast;
    };
    // Paytm EDC takes its token from txnId, then merchantTransactionId, then retrievalReferenceNo,
    // skipping a null: the row with a null merchant id ends at "881". BharatPe EDC reads the first
    // element of an array and rejects a bare object; BharatPe UPI does the reverse, and both
    // accept the status in upper or lower case. Pine Labs shows its message even when paid.
    // Razorpay shows none, even if the reply has one.
    const Row rows[] = {
        {kMosambee, R"({"success":1})", true, "T1", {}},
        {kMosambee, R"({"success":0,"message":"Pending on terminal"})", false, "", "Pending on terminal"},
        {kMosambee, R"({"success":"1","message":""})", false, "", {}},
        {kPinelab, R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":5512})", true, "5512",
         "TXN APPROVED"},
        {kPinelab, R"({"ResponseMessage":"TXN UPLOADED"})", false, "", "TXN UPLOADED"},
        {kPinelab, R"({"success":101})", false, "", {}},
        {kRazorpay, R"({"success":1})", true, "T1", {}},
        {kRazorpay, R"({"success":0,"message":"x"})", false, "", {}},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"txnId":"PX1","merchantTransactionId":"M"}})",
         true, "PX1", {}},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":"M7"}})", true, "M7",
         {}},
        {kPaytmEdc,
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":null,"retrievalReferenceNo":881}})",
         true, "881", {}},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"PENDING","resultMsg":"Waiting"}}})", false, "",
         "Waiting"},
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"ACCEPTED_SUCCESS"}}})", false, "", {}},
        {kPaytmUpi, R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"},"txnId":"Q1"}})", true, "Q1", {}},
        {kPaytmUpi, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS","resultMsg":"Not paid yet"}}})", false, "",
         "Not paid yet"},
        // NMI: only the approved or settled conditions are paid.
        {kNmi, R"({"transaction":{"condition":"complete","id":9001}})", true, "9001", {}},
        {kNmi, R"({"transaction":{"condition":"pendingsettlement","id":"9002"}})", true, "9002", {}},
        {kNmi, R"({"transaction":{"condition":"pending","id":"9"}})", false, "", "pending"},
        {kNmi, R"({"transaction":{"condition":"canceled","id":"9"}})", false, "", "canceled"},
        {kNmi, R"({"transaction":{"condition":"abandoned","id":"9"}})", false, "", "abandoned"},
        {kNmi, R"({"transaction":{"condition":"in_progress","id":"9"}})", false, "", "in_progress"},
        {kNmi, R"({"transaction":{"condition":"failed","id":"9"}})", false, "", "failed"},
        {kNmi, R"({"transaction":{"condition":"unknown"}})", false, "", "unknown"},
        {kNmi, R"({"transaction":{"condition":""}})", false, "", {}},
        {kNmi, R"({"transaction":{}})", false, "", {}},
        {kNmi, R"({"success":101})", false, "", {}},
        {kBharatPeEdc, R"([{"transactionStatus":"Approved","transactionNum":4411,"gatewayResponseMessage":"ok"}])", true,
         "4411", {}},
        {kBharatPeEdc, R"([{"transactionStatus":"PENDING","gatewayResponseMessage":"Insert card"}])", false, "",
         "Insert card"},
        {kBharatPeEdc, R"([])", false, "", {}},
        {kBharatPeEdc, R"({"transactionStatus":"approved","transactionNum":1})", false, "", {}},
        {kBharatPeEdc, R"({"success":101})", false, "", {}},
        {kBharatPeUpi, R"({"transactionStatus":"APPROVED","transactionNum":"U5"})", true, "U5", {}},
        {kBharatPeUpi, R"({"transactionStatus":"FAILED","gatewayResponseMessage":"Declined"})", false, "", "Declined"},
        {kBharatPeUpi, R"([{"transactionStatus":"approved"}])", false, "", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.reply);
        EXPECT_EQ(isPaid(r.kind, J(r.reply)), r.paid);
        // An unpaid reply has no meaningful token, so the empty token in those rows is a filler
        // and isn't compared.
        if (r.paid) {
            // "T1" stands for the id known from the start. Mosambee and Razorpay replies name no
            // id of their own, so their rows expect it back; the other paid rows expect the number
            // found in the reply.
            EXPECT_EQ(paidToken(r.kind, J(r.reply), "T1"), QString::fromLatin1(r.token));
        }
        EXPECT_EQ(statusToast(r.kind, J(r.reply)), r.toast);
    }
}

// Later status and cancel calls need an id, so transactionId falls back to the order number when
// the reply has none, has null, or isn't an object. Numbers are turned into text: 345 becomes
// "345".
TEST(PaymentContract, TransactionIdsCarriedFromTheStart)
{
    EXPECT_EQ(transactionId(J(R"({"transactionId":"T9"})"), "A12"), "T9");
    EXPECT_EQ(transactionId(J(R"({"transactionId":345})"), "A12"), "345");
    EXPECT_EQ(transactionId(J(R"({"success":1})"), "A12"), "A12");
    EXPECT_EQ(transactionId(J(R"({"transactionId":null})"), "A12"), "A12");
    EXPECT_EQ(transactionId(J("[1]"), "A12"), "A12");
    EXPECT_EQ(pineLabIds(J(R"({"transactionId":7,"PlutusTransactionReferenceID":"P1"})")), (PineLabIds{"7", "P1"}));
    // Unlike transactionId, pineLabIds has no fallback: ids that are absent stay empty.
    EXPECT_EQ(pineLabIds(J(R"({"ResponseMessage":"APPROVED"})")), (PineLabIds{"", ""}));
}

// Only Mosambee and Pine Labs are shown confirming a cancel from the reply, each by its own rule:
// Mosambee by success, Pine Labs by ResponseCode.
TEST(PaymentContract, CancelReplies)
{
    EXPECT_TRUE(cancelConfirmed(kMosambee, J(R"({"success":1})")));
    EXPECT_FALSE(cancelConfirmed(kMosambee, J(R"({"success":0,"message":"too late"})")));
    EXPECT_EQ(cancelToast(kMosambee, J(R"({"success":0,"message":"too late"})")), QString("too late"));
    EXPECT_EQ(cancelToast(kMosambee, J(R"({"success":0})")), std::nullopt);
    EXPECT_TRUE(cancelConfirmed(kPinelab, J(R"({"ResponseCode":0})")));
    // Both 0 and 1 confirm the cancel; 2 does not. The code must be a number, as the text "0" in a
    // later check is refused, and so is a reply without any ResponseCode.
    EXPECT_TRUE(cancelConfirmed(kPinelab, J(R"({"ResponseCode":1})")));
    EXPECT_FALSE(cancelConfirmed(kPinelab, J(R"({"ResponseCode":2,"ResponseMessage":"No txn"})")));
    EXPECT_FALSE(cancelConfirmed(kPinelab, J(R"({"ResponseCode":"0"})")));
    EXPECT_FALSE(cancelConfirmed(kPinelab, J(R"({"success":101})")));
    EXPECT_EQ(cancelToast(kPinelab, J(R"({"ResponseCode":2,"ResponseMessage":"No txn"})")), QString("No txn"));
    // For Razorpay even success 1 doesn't count as a confirmed cancel, so a caller can't rely on
    // this function to learn that one went through.
    EXPECT_FALSE(cancelConfirmed(kRazorpay, J(R"({"success":1})")));
    EXPECT_EQ(cancelToast(kNmi, J(R"({"message":"x"})")), std::nullopt);
}

// Checks the record kept for a paid order. It is compared as exact text, so key order, spacing and
// the type of each value matter, not just the content.
TEST(PaymentContract, PaidResultRecords)
{
    struct Row {
        const char *kind;
        const char *reply;
        const char *record;
    };
    // Mosambee and Razorpay build a small new record and drop the reply, which is why "x"
    // disappears. The others keep the reply and add token, then type, except that Paytm gets no
    // type. The token is text even if the source is a number: 55 stays as it is in its field and
    // becomes "55" in token. An existing "old" token is overwritten in its place, at the front.
    // For BharatPe EDC only the first array element is kept.
    const Row rows[] = {
        {kMosambee, R"({"success":1,"x":2})", R"({"transactionId":"T1","type":"mosambee"})"},
        {kRazorpay, R"({"success":1})", R"({"token":"T1"})"},
        {kPinelab, R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":55})",
         R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":55,"token":"55","type":"pinelab"})"},
        {kPaytmEdc, R"({"head":{},"body":{"resultInfo":{"resultStatus":"SUCCESS"},"txnId":"PX"}})",
         R"({"head":{},"body":{"resultInfo":{"resultStatus":"SUCCESS"},"txnId":"PX"},"token":"PX"})"},
        {kPaytmUpi, R"({"token":"old","body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"},"txnId":"Q"}})",
         R"({"token":"Q","body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"},"txnId":"Q"}})"},
        {kNmi, R"({"transaction":{"condition":"complete","id":9}})",
         R"({"transaction":{"condition":"complete","id":9},"token":"9","type":"nmi"})"},
        {kBharatPeEdc, R"([{"transactionStatus":"approved","transactionNum":44},{"other":1}])",
         R"({"transactionStatus":"approved","transactionNum":44,"token":"44","type":"bharatpe_edc"})"},
        {kBharatPeUpi, R"({"transactionStatus":"APPROVED","transactionNum":"U5"})",
         R"({"transactionStatus":"APPROVED","transactionNum":"U5","token":"U5","type":"bharatpe_upi"})"},
        // Replies that name no transaction number carry no "token".
        {kPaytmEdc, R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":null}})",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":null}})"},
        {kPaytmUpi, R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"}}})",
         R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"}}})"},
        {kPinelab, R"({"ResponseMessage":"TXN APPROVED"})", R"({"ResponseMessage":"TXN APPROVED","type":"pinelab"})"},
        {kBharatPeUpi, R"({"transactionStatus":"APPROVED"})", R"({"transactionStatus":"APPROVED","type":"bharatpe_upi"})"},
        {kBharatPeEdc, R"([{"transactionStatus":"approved"}])", R"({"transactionStatus":"approved","type":"bharatpe_edc"})"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.kind);
        // "T1" is passed for each row but ends up only in the Mosambee and Razorpay records. For
        // the other kinds it isn't used to fill a missing number, so the token key is left out
        // instead of carrying an id the reply didn't give.
        EXPECT_EQ(paidResult(r.kind, J(r.reply), "T1"), QString::fromLatin1(r.record));
    }
}

} // namespace
