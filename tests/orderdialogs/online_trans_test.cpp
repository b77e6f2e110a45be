// The electronic payment status dialog: each payment kind's status request
// and result text, cancels, the QR view and slip, and the payment-type
// change that waits in it.

#include "dialogs_fixture.h"
#include "flows/order_dialogs.h"
#include "print/printer_info.h"
#include "provider/place_order_provider.h"
#include "rules/order_settlement.h"
#include "rules/payment_integrate_helper.h"
#include "support/network_idle.h"
#include "support/tcp_capture.h"
#include "ui/orderactions/change_pt_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/common/tap_frame.h"

#include <QLabel>
#include <QPushButton>

using namespace dlgfix;

namespace {

// Drives the electronic payment status dialog against a fake server that plays the payment
// providers, then the payment-type change that opens the same dialog. Tests either open a dialog
// in a host and wait for its answer, or build it on the stack and run one of its tasks directly.
// The start reply supplies the transaction id, a status or cancel reply decides whether the dialog
// closes, and a paid transaction comes back as JSON text. Replies, settings and scripted answers
// have to be in place before the step that uses them.
class Trans : public OrderDialogs {};

// Builds the dialog's arguments with a fixed order number and amount, so that only the kind, the
// provider's start reply and the QR text vary. No qr gives the waiting view of a terminal, while a
// given one gives the QR view, even when its text is null.
OnlineTransDialog::Args args(const char *type, const char *start, std::optional<QString> qr = std::nullopt)
{
    OnlineTransDialog::Args a;
    a.type = QString::fromLatin1(type);
    a.orderNo = QStringLiteral("A100");
    a.amount = QStringLiteral("250.00");
    a.token = QStringLiteral("12");
    a.qrTxt = qr;
    a.startReply = J(start);
    return a;
}

} // namespace

TEST_F(Trans, EachKindChecksItsStatusAndAnswersItsResult)
{
    struct Row {
        const char *type;
        // The reply that began the payment, from which the dialog takes the transaction id.
        const char *start;
        const char *endpoint;
        const char *reply;
        const char *txnField; // the "transaction_id" sent
        const char *result;
    };
    // Paid is spelt differently by kind: paytm_edc needs SUCCESS, paytm_upi TXN_SUCCESS, and nmi
    // the condition complete. The answer is mostly the provider's reply plus a token, so nmi's
    // numeric id 44 comes back as the text "44". Razorpay answers the token alone, and mosambee
    // the id and type. Where the start reply has no transactionId, as for paytm_edc and
    // bharatpe_edc, the order number A100 is sent instead.
    const Row rows[] = {
        {"razorpay", R"({"success":1,"transactionId":"RZ1"})", "transaction_status_ezetap_razorpay", R"({"success":1})", "RZ1",
         R"({"token":"RZ1"})"},
        {"mosambee", R"({"transactionId":"MB7"})", "mosambee_check_txn_status", R"({"success":1})", "MB7",
         R"({"transactionId":"MB7","type":"mosambee"})"},
        {"paytm_edc", R"({"body":{}})", "transaction_status_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":"M5"}})", "A100",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"merchantTransactionId":"M5"},"token":"M5"})"},
        {"paytm_upi", R"({"transactionId":"PQ"})", "transaction_status_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"},"txnId":"Q9"}})", "PQ",
         R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"},"txnId":"Q9"},"token":"Q9"})"},
        {"nmi", R"({"transactionId":"N1"})", "nmi_check_txn_status", R"({"transaction":{"condition":"complete","id":44}})", "N1",
         R"({"transaction":{"condition":"complete","id":44},"token":"44","type":"nmi"})"},
        {"bharatpe_edc", R"({"success":1})", "bharatpe_edc_check_txn_status",
         R"([{"transactionStatus":"APPROVED","transactionNum":"B8"}])", "A100",
         R"({"transactionStatus":"APPROVED","transactionNum":"B8","token":"B8","type":"bharatpe_edc"})"},
        {"bharatpe_upi", R"({"transactionId":"BQ"})", "bharatpe_dynamicqr_check_txn_status",
         R"({"transactionStatus":"Approved","transactionNum":"U3"})", "BQ",
         R"({"transactionStatus":"Approved","transactionNum":"U3","token":"U3","type":"bharatpe_upi"})"},
        {"pinelab", R"({"transactionId":"PL1","PlutusTransactionReferenceID":"REF9"})", "check_pine_labs_txn_status",
         R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":"REF9"})", "PL1",
         R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":"REF9","token":"REF9","type":"pinelab"})"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        // Both paytm kinds ask the same endpoint, so without this the second of them would count
        // two requests.
        server.clearRequests();
        server.setReply(QString::fromLatin1(r.endpoint), Reply::json(J(r.reply)));
        auto p = start(OnlineTransDialog::open(&window, args(r.type, r.start)));
        auto *d = waitFor<OnlineTransDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(find<QLabel>(d, "title")->text(), tr(OnlineTransDialog::titleKey(d->args().type).toLatin1().constData()));
        press(d, "checkStatus");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        // The task has ended, and this looks at the inner optional: a paid status must answer with
        // a text.
        ASSERT_TRUE(*p->result);
        // Both sides are parsed, so differences in spacing do not matter.
        EXPECT_EQ(J((*p->result)->toUtf8().constData()), J(r.result));
        const auto reqs = server.requestsTo(QString::fromLatin1(r.endpoint));
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].field("transaction_id"), QString::fromLatin1(r.txnField));
    }
    EXPECT_EQ(server.requestsTo("check_pine_labs_txn_status").size(), 1u);
}

// The amount a terminal or a QR takes is labelled as an amount, not as cash.
TEST_F(Trans, TheAmountIsLabelledAnAmount)
{
    struct Row {
        const char *type;
        std::optional<QString> qr;
    };
    const Row rows[] = {{"razorpay", std::nullopt}, {"paytm_upi", QStringLiteral("upi://pay?pa=shop@bank&am=250.00")}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        auto p = start(OnlineTransDialog::open(&window, args(r.type, R"({"transactionId":"T1"})", r.qr)));
        auto *d = waitFor<OnlineTransDialog>();
        ASSERT_NE(d, nullptr);
        auto *tile = d->findChild<QFrame *>("amountTile");
        ASSERT_NE(tile, nullptr);
        // Gathered into a list so that a failure can print the texts found.
        QStringList texts;
        for (QLabel *l : tile->findChildren<QLabel *>()) texts << l->text();
        EXPECT_TRUE(texts.contains(tr("txt_amount"))) << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains(tr("cash"))) << texts.join('|').toStdString();
        // The label is compared whole above, while the amount is looked for within the joined
        // text, so a currency sign beside it does no harm.
        EXPECT_TRUE(texts.join('|').contains("250.00")) << texts.join('|').toStdString();
        // Closed before the next row, or its waitFor() could find this dialog again.
        DialogHost::of(d)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    }
}

// The Pine Labs check runs one at a time: a second tap while the first is
// out sends nothing, so no second approval closes the dialog beneath (the
// checkout's payment dialog) with the transaction.
TEST_F(Trans, PineLabsStatusTappedTwiceSendsOneCheck)
{
    // A plain label stands in for the checkout. openContent<QLabel>() can find it later, because
    // it is itself the content of its host.
    auto *under = new QLabel(QStringLiteral("checkout"));
    under->setObjectName(QStringLiteral("beneath"));
    auto beneath = start(trevkoAlert::openAlertDialog(&window, under));
    // The lower dialog has to be open first, so that the status dialog lies above it.
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogHost::openHosts().isEmpty(); }));
    const char *approved = R"({"ResponseMessage":"TXN APPROVED","PlutusTransactionReferenceID":"REF9"})";
    // The first check hangs and any further one would be approved at once. A second request would
    // therefore be counted below and could close a dialog too many.
    server.queueReply("check_pine_labs_txn_status", Reply::stalled());
    server.setReply("check_pine_labs_txn_status", Reply::json(J(approved)));
    auto p = start(OnlineTransDialog::open(
        &window, args("pinelab", R"({"transactionId":"PL1","PlutusTransactionReferenceID":"REF9"})")));
    auto *d = waitFor<OnlineTransDialog>();
    ASSERT_NE(d, nullptr);
    press(d, "checkStatus");
    press(d, "checkStatus");
    // The request must have reached the server before it can be released.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("check_pine_labs_txn_status").empty(); }));
    // release() takes a position among all recorded requests, not among those to this endpoint, so
    // the list is searched for the first match. It stays -1 if there is none.
    int first = -1;
    for (size_t i = 0; i < server.requests().size() && first < 0; ++i)
        if (server.requests()[i].endpoint == QLatin1String("check_pine_labs_txn_status")) first = int(i);
    ASSERT_TRUE(server.release(first, Reply::json(J(approved))));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    EXPECT_EQ(J((*p->result)->toUtf8().constData())["token"], "REF9");
    // A late second check would still be on its way when the dialog closes, so the count waits
    // until the network is quiet.
    ASSERT_TRUE(testenv::waitUntil([] { return testenv::networkIdle(); }));
    EXPECT_EQ(server.requestsTo("check_pine_labs_txn_status").size(), 1u);
    EXPECT_FALSE(beneath->done);
    // The checkout dialog is still open with its own content, so the approval closed the status
    // dialog alone.
    EXPECT_EQ(openContent<QLabel>(), under);
}

TEST_F(Trans, UnpaidStatusesShowTheProvidersMessage)
{
    struct Row {
        const char *type;
        const char *endpoint;
        const char *reply;
        std::optional<QString> toast;
    };
    // The two paytm rows swap the words that mean paid: SUCCESS does not settle a QR payment and
    // TXN_SUCCESS does not settle a terminal one. The nmi toast shows the condition itself, and
    // none appears when the reply has no transaction. Razorpay's message is not shown, while
    // mosambee's is.
    const Row rows[] = {
        {"nmi", "nmi_check_txn_status", R"({"transaction":{"condition":"failed","id":1}})", QString("failed")},
        {"nmi", "nmi_check_txn_status", R"({"success":1})", std::nullopt},
        {"paytm_upi", "transaction_status_paytm", R"({"body":{"resultInfo":{"resultStatus":"SUCCESS","resultMsg":"Pending"}}})",
         QString("Pending")},
        {"paytm_edc", "transaction_status_paytm", R"({"body":{"resultInfo":{"resultStatus":"TXN_SUCCESS"}}})", std::nullopt},
        {"bharatpe_edc", "bharatpe_edc_check_txn_status", R"({"transactionStatus":"approved"})", std::nullopt},
        {"razorpay", "transaction_status_ezetap_razorpay", R"({"success":0,"message":"Waiting"})", std::nullopt},
        {"mosambee", "mosambee_check_txn_status", R"({"success":0,"message":"Not yet"})", QString("Not yet")},
    };
    for (const Row &r : rows) {
        // The reply is part of the trace because the type alone would not tell the two nmi rows
        // apart.
        SCOPED_TRACE(std::string(r.type) + r.reply);
        server.setReply(QString::fromLatin1(r.endpoint), Reply::json(J(r.reply)));
        // Toasts of the row before would break the check that a silent row shows none.
        feedback.events.clear();
        OnlineTransDialog d(args(r.type, "{}"));
        // Awaited directly, so the reply has been handled by the time the toasts are read.
        testenv::run(d.checkStatus());
        const auto t = toasts();
        if (r.toast) {
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(t.back(), *r.toast);
        } else {
            EXPECT_TRUE(t.empty());
        }
    }
}

TEST_F(Trans, CancelsThatTheProviderConfirms)
{
    struct Row {
        const char *type;
        const char *endpoint;
        const char *reply;
        bool closes;
        std::optional<QString> toast;
    };
    // Pine Labs confirms with ResponseCode 1 and mosambee with success 1. Another value keeps the
    // dialog open and shows the message. When the field is missing the dialog also stays open, but
    // the message "x" is not shown.
    const Row rows[] = {
        {"pinelab", "cancel_pine_labs_txn", R"({"ResponseCode":1})", true, std::nullopt},
        {"pinelab", "cancel_pine_labs_txn", R"({"ResponseCode":2,"ResponseMessage":"Txn in progress"})", false,
         QString("Txn in progress")},
        {"pinelab", "cancel_pine_labs_txn", R"({"ResponseMessage":"x"})", false, std::nullopt},
        {"mosambee", "mosambee_cancel_payment_request", R"({"success":1})", true, std::nullopt},
        {"mosambee", "mosambee_cancel_payment_request", R"({"success":0,"message":"Too late"})", false, QString("Too late")},
        {"mosambee", "mosambee_cancel_payment_request", R"({"message":"x"})", false, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.type) + r.reply);
        server.setReply(QString::fromLatin1(r.endpoint), Reply::json(J(r.reply)));
        feedback.events.clear();
        auto p = start(OnlineTransDialog::open(&window, args(r.type, R"({"transactionId":"T1"})")));
        auto *d = waitFor<OnlineTransDialog>();
        ASSERT_NE(d, nullptr);
        // Runs the close button's task to its end, so the provider's answer is in before the wait
        // below.
        testenv::run(d->closeClick());
        // A row that closes gets a generous limit. One that must stay open gets a short wait, just
        // enough for a wrong close to show, and its timeout is expected, so the result is not
        // checked here.
        testenv::waitUntil([&] { return p->done; }, r.closes ? 5000 : 50);
        EXPECT_EQ(p->done, r.closes);
        if (r.toast) {
            ASSERT_FALSE(toasts().empty());
            EXPECT_EQ(toasts().back(), *r.toast);
        }
        if (!p->done) {
            // A tap outside still closes it, without a cancel.
            const size_t sent = server.requestsTo(QString::fromLatin1(r.endpoint)).size();
            DialogHost::of(d)->tapBarrier();
            ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
            EXPECT_EQ(server.requestsTo(QString::fromLatin1(r.endpoint)).size(), sent);
        }
        // Cancelled or dismissed, the dialog answers no transaction either way.
        EXPECT_EQ(*p->result, std::nullopt);
    }
}

TEST_F(Trans, RazorpayClosedIsCancelledByTheOpener)
{
    // The id RZ5 given here has to come back in the cancel request at the end.
    server.setReply("initiate_payment_ezetap_razorpay", Reply::json(J(R"({"success":1,"transactionId":"RZ5"})")));
    PaymentIntegrateHelper helper;
    helper.provider = QStringLiteral("razorpay");
    helper.paymentType = QStringLiteral("razorpay");
    helper.orderNo = QStringLiteral("A1");
    helper.amount = QStringLiteral("10.00");
    helper.context = &window;
    // The helper is a local that outlives the task, which ends before the test body does.
    auto p = start(helper.initIntegrate());
    auto *d = waitFor<OnlineTransDialog>();
    ASSERT_NE(d, nullptr);
    press(d, "close");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*p->result, std::nullopt);
    // Waited for on its own, since the opener's answer may arrive before the cancel request
    // reaches the server.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("cancel_transaction_ezetap_razorpay").size() == 1; }));
    EXPECT_EQ(server.requestsTo("cancel_transaction_ezetap_razorpay")[0].field("transaction_id"), "RZ5");
}

TEST_F(Trans, QrViewAndItsPrintButton)
{
    OnlineTransDialog withQr(args("bharatpe_upi", "{}", QStringLiteral("upi://pay?pa=demomart@upi&am=250.00")));
    withQr.resize(520, 760);
    withQr.show();
    ASSERT_NE(withQr.findChild<QWidget *>("qrCard"), nullptr);
    // The picture is checked for being drawn, not for what it encodes.
    EXPECT_FALSE(withQr.findChild<QLabel *>("qr")->pixmap().isNull());
    EXPECT_NE(withQr.findChild<QPushButton *>("print"), nullptr);
    EXPECT_EQ(withQr.findChild<QWidget *>("waitingCard"), nullptr);
    EXPECT_EQ(withQr.findChild<QWidget *>("invoiceTile")->findChild<QLabel *>("value")->text(), "# A100");
    shot(&withQr, "online_trans_qr");
    // The slip goes to the cash printer (none set up here: nothing printed, nothing thrown).
    testenv::run(withQr.printSlip());

    // The optional is set but holds a null string: the QR card is still shown, but without a print
    // button, as there is nothing to put on a slip.
    OnlineTransDialog emptyQr(args("paytm_upi", "{}", QString()));
    EXPECT_NE(emptyQr.findChild<QWidget *>("qrCard"), nullptr);
    EXPECT_EQ(emptyQr.findChild<QPushButton *>("print"), nullptr);

    // With no QR at all the dialog shows the waiting card instead.
    OnlineTransDialog terminal(args("bharatpe_edc", "{}"));
    EXPECT_NE(terminal.findChild<QWidget *>("waitingCard"), nullptr);
    EXPECT_EQ(terminal.findChild<QWidget *>("qrCard"), nullptr);
}

TEST_F(Trans, ThePrintedSlipNamesTheNumberOfAnEstimate)
{
    KeyConst::saveString("print_invoice_no", QStringLiteral("true"));
    // Listens on a local port, which is stored below as that of the cash printer, so the slip's
    // bytes can be read back.
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = "80mm";
    info.deviceType = "1";
    info.ip = "127.0.0.1";
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    PlaceOrderProvider provider;
    // Its first load of the settings ends the estimate mode: let it end first.
    bool loaded = false;
    // Connected before the event loop runs again, or the signal could pass unseen and the wait
    // would time out.
    QObject::connect(&provider, &PlaceOrderProvider::changed, [&] { loaded = true; });
    ASSERT_TRUE(testenv::waitUntil([&] { return loaded; }));
    struct Case {
        bool estimate;
        const char *printed, *notPrinted;
    };
    const Case cases[] = {
        {true, "ESTIMATE NO # A100", "INVOICE NO"},
        {false, "INVOICE NO # A100", "ESTIMATE NO"},
    };
    // The capture keeps its connections across both cases, so the count runs on. The first case
    // waits for one closed connection and reads slip 0, the second waits for two and reads slip 1.
    int slips = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        // Set before printing, as the slip's heading follows the provider's current mode.
        provider.setEstimateOrder(c.estimate);
        OnlineTransDialog d(args("bharatpe_upi", "{}", QStringLiteral("upi://pay?pa=demomart@upi&am=250.00")));
        d.show();
        press(&d, "print");
        ASSERT_TRUE(printer.waitForClosed(++slips));
        const QByteArray slip = printer.bytesOf(slips - 1);
        EXPECT_TRUE(slip.contains(c.printed)) << hexBytes(slip);
        // Makes sure the two headings exclude each other, so a slip with both would fail.
        EXPECT_FALSE(slip.contains(c.notPrinted));
    }
}

TEST_F(Trans, ChangePaymentTypeThroughNmiKeepsThePaymentOnRetry)
{
    storeModes({mode("1", "Cash"), mode("2", "Card"), mode("3", "NMI Card")});
    // Ties mode 3 to the NMI gateway, so choosing it must take a payment before the change is
    // sent.
    KeyConst::saveString("nmi_paymode", QStringLiteral("3"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-9"})")));
    server.setReply("nmi_check_txn_status", Reply::json(J(R"({"transaction":{"condition":"complete","id":"T9"}})")));
    // Refuses the first change after the payment was approved, which is the situation where the
    // payment must not be lost. The standing reply below accepts the second.
    server.queueReply("update_order_payment_mode", Reply::json(J(R"({"success":0,"message":"Try later"})")));
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    orderdialogs::ChangePaymentTypeArgs a;
    a.payMode = QStringLiteral("1");
    a.paymentMode = QStringLiteral("Cash");
    a.orderId = QStringLiteral("700");
    a.orderNo = QStringLiteral("B700");
    a.grandTotal = QStringLiteral("250.00");
    a.token = QStringLiteral("3");
    auto p = start(orderdialogs::openChangePaymentType(&window, a));
    auto *d = waitFor<ChangePTDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->offered().size(), 2u); // the current type is not offered
    // Nothing chosen: the field's message, nothing sent.
    testenv::run(d->change());
    EXPECT_EQ(d->newTypeField()->errorText(), tr("select_payment_type"));
    // The picker: the NMI type.
    auto pick = startVoid(d->pickType());
    auto *grid = waitFor<PaymentModeDialog>();
    ASSERT_NE(grid, nullptr);
    // Tiles are numbered by what is offered. Cash is left out, so Card is mode0 and NMI Card is
    // mode1.
    tap(find<TapFrame>(grid, "mode1"));
    press(grid, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return pick->done; }));
    EXPECT_EQ(d->newTypeField()->text(), "NMI Card");

    // Started the same way, as the change now waits for the status dialog above it.
    auto change = startVoid(d->change());
    auto *status = waitFor<OnlineTransDialog>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->args().amount, "250.00");
    press(status, "checkStatus");
    ASSERT_TRUE(testenv::waitUntil([&] { return change->done; }));
    EXPECT_FALSE(p->done); // the server refused the change
    // The approved payment stays with the dialog, and the next change() reads it instead of
    // starting another.
    ASSERT_TRUE(d->keptTransaction());
    // Again: the payment is not taken twice, only the change is sent.
    testenv::run(d->change());
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ((*p->result)->id, "3");
    // One payment was begun, although the change itself was sent twice.
    EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 1u);
    const auto reqs = server.requestsTo("update_order_payment_mode");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "order_id", "pay_mode", "user_id", "txn_id"}));
    // The retry must carry the very same transaction as the refused attempt.
    EXPECT_EQ(reqs[1].field("txn_id"), reqs[0].field("txn_id"));
    // The token is the id from the status reply, T9, and not N-9 from the start of the payment.
    EXPECT_EQ(J(reqs[1].field("txn_id").toUtf8().constData())["token"], "T9");
}

// A card payment of 250.00 approved for the order on another road (its
// delivery payment, say) whose settlement failed: changing the order's type
// to that card settles with it, though the order's total reads "250".
TEST_F(Trans, ChangePaymentTypeUsesAPaymentKeptForTheOrderAtItsDecimals)
{
    storeModes({mode("1", "Cash"), mode("3", "NMI Card")});
    KeyConst::saveString("nmi_paymode", QStringLiteral("3"));
    server.setReply("nmi_initiate_transaction", Reply::json(J(R"({"success":1,"transactionId":"N-9"})")));
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    // Asked of the settlement rules and not written out, so the kept payment names the terminal
    // the rules themselves give for this mode. The setting above is stored first.
    const auto terminal = settlement::terminalOf(mode("3", "NMI Card"));
    ASSERT_TRUE(terminal);
    *settlement::forOrder(QStringLiteral("702")) = SaleIdentity::TerminalPayment{
        terminal->first, terminal->second, QStringLiteral("250.00"), QStringLiteral("KEPT-TXN"), QStringLiteral("NMI Card")};
    orderdialogs::ChangePaymentTypeArgs a;
    a.payMode = QStringLiteral("1");
    a.paymentMode = QStringLiteral("Cash");
    a.orderId = QStringLiteral("702");
    a.orderNo = QStringLiteral("B702");
    // The kept payment says "250.00". Comparing the two as text would miss it and begin a second
    // payment.
    a.grandTotal = QStringLiteral("250");
    auto p = start(orderdialogs::openChangePaymentType(&window, a));
    auto *d = waitFor<ChangePTDialog>();
    ASSERT_NE(d, nullptr);
    auto pick = startVoid(d->pickType());
    auto *grid = waitFor<PaymentModeDialog>();
    ASSERT_NE(grid, nullptr);
    tap(find<TapFrame>(grid, "mode0")); // the one type offered
    press(grid, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return pick->done; }));
    testenv::run(d->change());
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    // No new payment was begun: the kept one was found and used.
    EXPECT_TRUE(server.requestsTo("nmi_initiate_transaction").empty());
    const auto reqs = server.requestsTo("update_order_payment_mode");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("txn_id"), "KEPT-TXN");
}

TEST_F(Trans, ChangePaymentTypeWithoutAGateway)
{
    storeModes({mode("1", "Cash"), mode("2", "Card")});
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    orderdialogs::ChangePaymentTypeArgs a;
    a.payMode = QStringLiteral("9"); // not in the table: every type is offered
    a.paymentMode = QStringLiteral("Old voucher");
    a.orderId = QStringLiteral("701");
    // Built without a host, since this test looks at the request sent and not at an answer.
    ChangePTDialog d(a);
    ASSERT_EQ(d.offered().size(), 2u);
    // Answers the picker in advance, so pickType() can run to its end without a grid to tap.
    DialogScript::push("PaymentModeDialog", QVariant::fromValue(mode("2", "Card")));
    testenv::run(d.pickType());
    testenv::run(d.change());
    const auto reqs = server.requestsTo("update_order_payment_mode");
    ASSERT_EQ(reqs.size(), 1u);
    // Compared as a whole list to show that txn_id is left out when no gateway took a payment.
    EXPECT_EQ(reqs[0].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "order_id", "pay_mode", "user_id"}));
    EXPECT_EQ(reqs[0].field("pay_mode"), "2");
    // The waiter id stored by the fixture's SetUp().
    EXPECT_EQ(reqs[0].field("user_id"), "7");
}

// The change of payment type takes every terminal and gateway mode's
// payment at its terminal, as checkout does, before it sends the change.
TEST_F(Trans, ChangePaymentTypeTakesEveryTerminalModeAtItsTerminal)
{
    storeModes({mode("1", "Cash"), mode("2", "Card")});
    struct Row {
        // The setting whose value names the mode paid at this terminal.
        const char *setting;
        const char *start;
        const char *reply;
        const char *kind;
    };
    // A row links a setting to the request that begins the payment and to the kind the status
    // dialog must then show. The replies are accepted starts and not finished payments, so the
    // status dialog has to open and wait.
    const Row rows[] = {
        {"paytm_paymode_cm", "sale_request_paytm", R"({"body":{"resultInfo":{"resultStatus":"ACCEPTED_SUCCESS"}}})", "paytm_edc"},
        {"paytm_paymode_qrcode", "generate_dynamic_qr_paytm",
         R"({"body":{"resultInfo":{"resultStatus":"SUCCESS"},"qrData":"upi://pay?pa=x"}})", "paytm_upi"},
        {"razorpay_payment_mode", "initiate_payment_ezetap_razorpay", R"({"success":1,"transactionId":"RZ1"})", "razorpay"},
        {"pinelab_paymode", "init_txn_pine_labs",
         R"({"ResponseMessage":"APPROVED","transactionId":"PL1","PlutusTransactionReferenceID":"R1"})", "pinelab"},
        {"mosambee_paymode", "mosambee_init_txn", R"({"transactionId":"MB7"})", "mosambee"},
    };
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.setting);
        // Clears the settings of the other rows first. Otherwise mode 2 would still belong to an
        // earlier row's terminal as well.
        for (const Row &other : rows) KeyConst::saveString(other.setting, QString());
        KeyConst::saveString(r.setting, QStringLiteral("2"));
        // Pine Labs asks for a choice of terminal first. Its answer is queued for that row alone,
        // so none is left over for a row that never asks.
        if (QString::fromLatin1(r.kind) == QLatin1String("pinelab")) DialogScript::push("ChoosePineLabDialog", QVariant(1));
        server.clearRequests();
        server.setReply(QString::fromLatin1(r.start), Reply::json(J(r.reply)));
        orderdialogs::ChangePaymentTypeArgs a;
        a.payMode = QStringLiteral("1");
        a.paymentMode = QStringLiteral("Cash");
        a.orderId = QStringLiteral("702");
        a.orderNo = QStringLiteral("B702");
        a.grandTotal = QStringLiteral("250.00");
        a.token = QStringLiteral("3");
        auto p = start(orderdialogs::openChangePaymentType(&window, a));
        auto *d = waitFor<ChangePTDialog>();
        ASSERT_NE(d, nullptr);
        DialogScript::push("PaymentModeDialog", QVariant::fromValue(mode("2", "Card")));
        testenv::run(d->pickType());
        auto change = startVoid(d->change());
        OnlineTransDialog *status = nullptr;
        // Waits for either outcome. A change that ends without opening the status dialog then
        // fails at the next check with a clear message instead of running into the time limit.
        ASSERT_TRUE(testenv::waitUntil([&] { return change->done || (status = openContent<OnlineTransDialog>()) != nullptr; }));
        ASSERT_NE(status, nullptr) << "changed with no payment taken";
        EXPECT_EQ(status->args().type, r.kind);
        EXPECT_EQ(status->args().amount, "250.00");
        // The payment was begun once, at the endpoint that belongs to the row's setting.
        EXPECT_EQ(server.requestsTo(QString::fromLatin1(r.start)).size(), 1u);
        // Closed without a payment: no change is sent and the dialog stays.
        DialogHost::of(status)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return change->done; }));
        EXPECT_TRUE(server.requestsTo("update_order_payment_mode").empty());
        EXPECT_FALSE(p->done);
        // Ends this row's dialog, so the next row's waitFor() cannot return it.
        DialogHost::of(d)->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    }
}

// A change sends the new mode alone: the modes that settle a whole bill by
// their own steps are not offered, and a change that would leave the old
// mode's extra charge on the order (or add the new one's) is refused.
TEST_F(Trans, ChangePaymentTypeOffersNoWholeBillModeAndKeepsTheCharges)
{
    PaymentMode wallet = mode("5", "Campus Wallet");
    // The wallet is marked by this field, while FOC and RNPL below have nothing but their names to
    // set them apart.
    wallet.fcWalletType = QStringLiteral("yes");
    PaymentMode card = mode("2", "Card");
    card.perCharge = QStringLiteral("2");
    PaymentMode amex = mode("6", "Amex");
    amex.perCharge = QStringLiteral("2");
    storeModes({mode("1", "Cash"), card, mode("3", "FOC"), mode("4", "RNPL"), wallet, amex, mode("7", "UPI")});
    KeyConst::saveString("payment_wise_charges", QStringLiteral("enable"));
    server.setReply("update_order_payment_mode", Reply::json(J(R"({"success":1})")));
    orderdialogs::ChangePaymentTypeArgs a;
    a.payMode = QStringLiteral("2");
    a.paymentMode = QStringLiteral("Card");
    a.orderId = QStringLiteral("703");
    a.grandTotal = QStringLiteral("102.00"); // 100 and the card's 2 %
    // The order's own record of the charge: 2 % of 100 is 2.00, which makes the total of 102.00.
    a.extraCharges = QStringLiteral(R"([{"type":"payment_mode_wise","payment_mode_id":"2","payment_mode_name":"Card",)"
                                    R"("charges_per":"2","charges_value":"2.00"}])");
    ChangePTDialog d(a);
    QStringList offered;
    for (const PaymentMode &m : d.offered()) offered << m.id.value_or(QString());
    // Seven modes are stored. Card (2) is the current one, and FOC (3), RNPL (4) and the wallet
    // (5) settle whole bills, which leaves 1, 6 and 7.
    EXPECT_EQ(offered, (QStringList{"1", "6", "7"}));
    struct Case {
        PaymentMode to;
        bool sent;
    };
    // Cash and UPI charge 0 %, so the 2.00 already in the total would be wrong for them. Amex
    // charges 2 % like Card, so 102.00 stays right and the change may go.
    const Case cases[] = {{mode("1", "Cash"), false}, {mode("7", "UPI"), false}, {amex, true}};
    // The same dialog serves the three cases, so a refused change must leave it ready for another
    // pick. The accepted one comes last.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to.type.value_or(QString()).toStdString());
        server.clearRequests();
        DialogScript::push("PaymentModeDialog", QVariant::fromValue(c.to));
        testenv::run(d.pickType());
        testenv::run(d.change());
        // A refusal is made before anything is sent, so the server sees no request at all.
        EXPECT_EQ(server.requestsTo("update_order_payment_mode").size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            ASSERT_FALSE(toasts().empty());
            EXPECT_EQ(toasts().back(), tr("change_pt_charge_differs"));
        }
    }
    // No charge on either side: the change goes.
    ChangePTDialog plain([] {
        // Filled in a lambda called on the spot. Its extraCharges are left unset, unlike those of
        // the order above.
        orderdialogs::ChangePaymentTypeArgs b;
        b.payMode = QStringLiteral("1");
        b.orderId = QStringLiteral("704");
        b.grandTotal = QStringLiteral("100.00");
        return b;
    }());
    server.clearRequests();
    DialogScript::push("PaymentModeDialog", QVariant::fromValue(mode("7", "UPI")));
    testenv::run(plain.pickType());
    testenv::run(plain.change());
    EXPECT_EQ(server.requestsTo("update_order_payment_mode").size(), 1u);
}
