// The side dialogs and the success dialog's actions on the offscreen
// platform: salesman pick, GST lookup against the fake server, UPI QR text
// and display message, split and part-payment entry, and the success
// dialog's print, e-mail/SMS, invoice and key rules.

#include "database/db_dishes.h"
#include "database/db_waiter.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "payment_fixture.h"
#include "provider/place_order_provider.h"
#include "print/printer_info.h"
#include "screens/customer_display/customer_display_model.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_launcher.h"
#include "support/recording_multi_window.h"
#include "support/recording_pdf_output.h"
#include "support/survives.h"
#include "database/db_cuisine.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/placeorder/order_success_dialog.h"
#include "ui/placeorder/part_dialog.h"
#include "ui/placeorder/payment_controller.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/salesman_dialog.h"
#include "ui/placeorder/search_gst_dialog.h"
#include "ui/placeorder/split_dialog.h"
#include "ui/placeorder/upi_qr_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// Saves a picture of the widget in the test output folder. The condition is never true, so the
// wait runs to its limit and lets pending layout and paint work happen before the grab.
void shot(QWidget *w, const char *name)
{
    testenv::waitUntil([] { return false; }, 30); // controls added by the last redraw are shown
    w->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Searches the whole tree below root by object name and type. A null root or a missing child gives
// null, which tests use to check that a control is absent.
template <typename T>
T *find(QWidget *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Returns the content of the first open host that has the wanted type, or null while there is
// none. Tests therefore poll it in waitUntil until the dialog has appeared. The host keeps the
// dialog; callers just look at it.
template <typename T>
T *openContent()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (auto *c = qobject_cast<T *>(h->content())) return c;
    return nullptr;
}

// Starts a dialog's open() and keeps what it answers.
template <typename R>
struct Pending {
    // Where a dialog answers with an optional itself, this makes two layers: the outer one says
    // that open() returned, the inner one whether the user confirmed. That is why tests read it
    // with a double star.
    std::optional<R> result;
    // Set after result, so a test that has waited for done can read the result.
    bool done = false;
};

// Puts test doubles in place of the clock, the display windows, the outlet server and the dialog
// openers for each test, and takes the global ones out again in TearDown.
class Side : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The translations stay loaded for the whole test run, so they are initialised just once.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        // Timed waits inside the dialogs pass without the test moving the clock. A test that wants
        // to hold a wait turns this off and calls advance itself.
        clock.setAutoAdvance(true);
        MultiWindow::install(&windows);
        DialogScript::clear();
        // Tests overwrite single openers, such as pinLogin or email. The copy lets TearDown put
        // the whole set back.
        savedPay = paymentdialogs::openers();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("currency", QStringLiteral("Rs"));
        ASSERT_TRUE(server.start());
        // From here on requests to the API go to the fake server, so this must follow its start.
        server.installAsApiBase();
        window.resize(1024, 768);
        window.show();
    }
    void TearDown() override
    {
        // Closes dialogs that a test left open, for instance after a failed check, while the
        // window and the doubles they use still exist.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        paymentdialogs::openers() = savedPay;
        DialogScript::clear();
        // The installed windows and clock are members of this fixture and die with it, so the
        // global pointers to them must be cleared first.
        MultiWindow::install(nullptr);
        Clock::install(nullptr);
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    RecordingMultiWindow windows;
    RecordingFeedback feedback;
    RecordingLauncher launcher;
    FakeConnectivity net;
    FakeOutletServer server;
    paymentdialogs::Openers savedPay;
    QWidget window;
};

TEST_F(Side, SalesmanKeepsTheLastChoice)
{
    for (int i = 1; i <= 2; ++i) {
        Waiter w;
        w.wid = 40 + i;
        w.fullname = QStringLiteral("Salesman %1").arg(i);
        w.empCode = QStringLiteral("E%1").arg(i);
        w.role = QStringLiteral("Salesman");
        DBWaiter::addwaiter(w);
    }
    // Shared between the test and the coroutine. If a fatal check ends the test early, the
    // coroutine can still write its answer without touching freed memory.
    auto answer = std::make_shared<Pending<SalesmanDialog::Answer>>();
    // Starts open() without waiting for it. The lambda captures nothing and takes all it needs as
    // parameters, because the coroutine keeps its parameters but the temporary lambda object is
    // gone after this statement.
    [](QWidget *ctx, std::shared_ptr<Pending<SalesmanDialog::Answer>> p) -> QCoro::Task<void> {
        p->result = co_await SalesmanDialog::open(ctx);
        p->done = true;
    }(&window, answer);
    SalesmanDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<SalesmanDialog>()) != nullptr; }));
    ASSERT_EQ(d->salesmen().size(), 2u);
    // isVisibleTo asks about visibility within the dialog, so the result does not depend on
    // whether the window itself is on screen. The button appears once a salesman is chosen.
    EXPECT_FALSE(find<QPushButton>(d, "submit")->isVisibleTo(d));
    find<QPushButton>(d, "salesman_0")->click();
    EXPECT_TRUE(find<QPushButton>(d, "submit")->isVisibleTo(d));
    // The second tap replaces the first choice, so the answer must be the waiter with wid 40 + 2.
    find<QPushButton>(d, "salesman_1")->click();
    find<QPushButton>(d, "submit")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->result->waiter);
    EXPECT_EQ(answer->result->waiter->wid, 42);
}

TEST_F(Side, GstLookup)
{
    auto answer = std::make_shared<Pending<std::optional<Json>>>();
    [](QWidget *ctx, std::shared_ptr<Pending<std::optional<Json>>> p) -> QCoro::Task<void> {
        p->result = co_await SearchGSTDialog::open(ctx);
        p->done = true;
    }(&window, answer);
    SearchGSTDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<SearchGSTDialog>()) != nullptr; }));
    // The field is still empty: the dialog says so and sends no request.
    testenv::run(d->search());
    EXPECT_EQ(feedback.toasts().back(), AppLocalizations::instance().translate("empty_search"));
    EXPECT_TRUE(server.requestsTo("fetch_gst_details").empty());
    QTest::keyClicks(d->field(), "32abcde1234f1z5");
    // The letters were typed in lower case, and the field turns them into capitals as they arrive.
    EXPECT_EQ(d->field()->text(), "32ABCDE1234F1Z5");
    // A number the server does not know: it says so, or the dialog does; it
    // stays open for another try. No network is said once, by the request.
    struct Refusal {
        const char *reply;
        QString told;
    };
    // The server's own message is shown if it sends one, otherwise the dialog gives its general
    // text. For 101 the request already reports the missing network, so the dialog must not add a
    // second message.
    const std::vector<Refusal> refusals{
        {R"({"success":0,"message":"GST number not found"})", QStringLiteral("GST number not found")},
        {R"({"success":0})", AppLocalizations::instance().translate("txt_no_data")},
        {R"({"success":101})", AppLocalizations::instance().translate("api_no_net_msg")},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.reply);
        // Comparing with the count from before the search proves one message per refusal, neither
        // none nor two.
        const size_t before = feedback.toasts().size();
        server.queueReply("fetch_gst_details", FakeOutletServer::Reply::json(Json::parse(r.reply)));
        testenv::run(d->search());
        EXPECT_FALSE(answer->done);
        ASSERT_EQ(feedback.toasts().size(), before + 1);
        EXPECT_EQ(feedback.toasts().back(), r.told);
    }
    server.setReply("fetch_gst_details",
                    FakeOutletServer::Reply::json(Json::parse(R"({"success":1,"place_of_supply":"Kerala"})")));
    testenv::run(d->search());
    ASSERT_TRUE(testenv::waitUntil([&] { return answer->done; }));
    // The first condition checks that open() returned, the second that it returned data and not a
    // cancelled dialog.
    ASSERT_TRUE(answer->result && *answer->result);
    // The reply holds just the place of supply. The number must have been added to it by the
    // dialog from its field.
    EXPECT_EQ(rec::textForm(**answer->result, "gstNo"), "32ABCDE1234F1Z5");
    const auto reqs = server.requestsTo("fetch_gst_details");
    // Three refusals and the accepted search make four; the search with the empty field is not
    // among them.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs.back().field("gst_no"), "32ABCDE1234F1Z5");
    EXPECT_EQ(reqs.back().field("restaurant_id"), "204");
}

TEST_F(Side, UpiQrTextAndDisplayMessage)
{
    KeyConst::saveString("upi_id", QStringLiteral("shop@upi"));
    struct Case {
        const char *brand, *amount, *qr;
    };
    // The shop name and the amount are left out of the text when empty, and the currency goes
    // together with the amount. Blanks in the name are encoded as %20.
    const std::vector<Case> cases{
        {"Corner Shop", "120.0", "upi://pay?pa=shop@upi&pn=Corner%20Shop&am=120.0&cu=INR"},
        {"", "120.0", "upi://pay?pa=shop@upi&am=120.0&cu=INR"},
        {"", "", "upi://pay?pa=shop@upi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qr);
        KeyConst::saveString("brandname", QString::fromLatin1(c.brand));
        UPIQRDialog d(QString::fromLatin1(c.amount));
        // The text is not there right after construction, as the dialog loads its settings first,
        // so the test waits for it.
        EXPECT_TRUE(testenv::waitUntil([&] { return !d.qrText().isEmpty(); }));
        EXPECT_EQ(d.qrText(), c.qr);
        EXPECT_EQ(find<QLabel>(&d, "qr")->isVisibleTo(&d), true);
    }
    // The display hears of the UPI payment before the QR dialog opens.
    KeyConst::saveString("upi_pm", QStringLiteral("2"));
    KeyConst::saveVal("second_display", true);
    KeyConst::saveString("rest_uniq_id", QStringLiteral("U1"));
    KeyConst::saveVal("tcust", false);
    windows.open = {1};
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "UPI")});
    AppConst::dishorederlist = {cartLine("1", "1", "250")};
    auto args = std::make_shared<PaymentArgs>();
    args->action = QStringLiteral("takeaway");
    PaymentModel model(args);
    model.copyArgs();
    PaymentController ctl(model, &window);
    testenv::run(ctl.getInfo());
    model.tapPayMode(1);
    // Loading and choosing the mode may have sent messages of their own. Clearing them makes the
    // first entry the one that mainButton sends.
    windows.sent.clear();
    // Answers the QR dialog as cancelled as soon as it is opened, so that mainButton can run to
    // its end without a user.
    DialogScript::push("UPIQRDialog", std::nullopt);
    testenv::run(ctl.mainButton());
    ASSERT_FALSE(windows.sent.isEmpty());
    const Json msg = Json::parse(windows.sent.front().second.toStdString());
    // The mode was stored with an empty charge and reaches the display as 0. The total is sent as
    // text with one decimal.
    EXPECT_EQ(msg.dump(), R"({"method":"payment_dialog","upiId":"shop@upi","upiPM":"2","grand_total":"250.0",)"
                          R"("payment":{"payment_type_id":"2","type":"UPI","is_rounding":"off","charge_per":"0","foodcout_wallet":"no"}})");
    // The cart is global and would otherwise be found by the next test.
    AppConst::dishorederlist.clear();
}

// Checks the whole way from cart to customer display: the payment dialog works out the sale and
// sends a message, and a display model that knows nothing but this message must show the same
// discount and total.
TEST_F(Side, CustomerDisplayShowsWhatTheCustomerPays)
{
    FakeBillingScreen billing;
    // High enough that the bill discounts of 10 typed below are not capped.
    billing.discountableGross = 1000;
    KeyConst::saveVal("second_display", true);
    KeyConst::saveString("rest_uniq_id", QStringLiteral("U1"));
    KeyConst::saveVal("tcust", false);
    windows.open = {1};
    DBPaymentType::replaceAll({payMode("1", "Cash")});
    // The item takes a bill discount.
    DBDishes::addDishes(Json::array({Json{{"dishid", "1"}, {"dishname", "Shirt"}, {"cusineid", "1"}, {"price", "118"},
                                          {"discountable_item", "true"}}}));
    AppConst::selidlist = {1};
    // Builds an 18 percent tax whose taxAmount field carries a flag, not an amount: 1 for tax
    // included in the price, 0 for tax on top.
    auto gst = [](const char *included) {
        TaxData t;
        t.id = QStringLiteral("5");
        t.text = QStringLiteral("GST");
        t.value = QStringLiteral("18");
        t.taxAmount = QString::fromLatin1(included);
        return std::vector<TaxData>{t};
    };
    DishOrderPojo inclusive = cartLine("1", "1", "118", "Shirt");
    inclusive.pWt = QStringLiteral("100");
    inclusive.taxdata = makeList(gst("1"));
    inclusive.totDiscount = QStringLiteral("20");
    DishOrderPojo onTop = cartLine("1", "1", "100", "Shirt");
    onTop.pWt = QStringLiteral("100");
    onTop.taxdata = makeList(gst("0"));
    struct Case {
        const char *name;
        DishOrderPojo line;
        const char *billDiscount; // typed into the amount field, "" for none
        const char *discount, *total;
    };
    // With tax included, 118 less 20 is 98, and a further 10 makes 88. With tax on top, 10 divided
    // by 1.18 is 8.47 before tax; 91.53 with 18 percent added is 108.01, which is 9.99 less than
    // 118.
    const std::vector<Case> cases{
        {"118 with GST included, line discount 20", inclusive, "", "20.00", "98.00"},
        {"the same and a bill discount of 10", inclusive, "10", "30.00", "88.00"},
        {"100 with 18 % GST on top", onTop, "", "0.00", "118.00"},
        // The discount comes off before tax here: 8.47 and its tax, a unit short of 10.
        {"100 with GST on top, bill discount 10", onTop, "10", "9.99", "108.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConst::dishorederlist = {c.line};
        auto args = std::make_shared<PaymentArgs>();
        args->action = QStringLiteral("takeaway");
        auto pay = std::make_unique<PaymentDialog>(args, &window);
        testenv::run(pay->start());
        PaymentModel &m = pay->model();
        // An empty text means that no bill discount is entered at all, so the segment is not
        // touched either.
        if (*c.billDiscount) {
            m.tapDiscountSegment(QStringLiteral("amount"));
            m.setText(PaymentModel::Field::disAmt, QString::fromLatin1(c.billDiscount));
        }
        // The display takes the last discount message the dialog sent.
        auto lastDiscountMessage = [&]() -> QString {
            // Searches from the end, because each change in the dialog can send another message
            // and the newest one holds the final figures.
            for (auto it = windows.sent.rbegin(); it != windows.sent.rend(); ++it)
                if (it->second.contains(QLatin1String("\"discount_dialog\""))) return it->second;
            return {};
        };
        // A message from before the discount was typed may already be there. Waiting until its
        // payable matches the model's total makes sure the final one is read.
        ASSERT_TRUE(testenv::waitUntil([&] {
            const QString msg = lastDiscountMessage();
            return !msg.isEmpty() && Json::parse(msg.toStdString())["payable"] == double(m.grandTotal);
        }));
        EXPECT_EQ(m.money.fmt(m.grandTotal), c.total);
        // A new display for each case, so it can show nothing left over from an earlier message.
        CustomerDisplayModel display;
        EXPECT_EQ(display.takeMessage(lastDiscountMessage()), CustomerDisplayModel::Taken::TakenAndGrew);
        EXPECT_EQ(display.amount(display.billDiscount), c.discount);
        EXPECT_EQ(display.amount(display.displayTotal), c.total);
        // The next case must not find this case's messages while it waits for its own.
        windows.sent.clear();
    }
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
}

TEST_F(Side, SplitRowsAndCharge)
{
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card")});
    // Makes the dialog ask for customer details, which the name and phone below satisfy.
    KeyConst::saveVal("add_custph", true);
    CustomerPojo c;
    c.name = QStringLiteral("Ravi");
    c.phoneNo = QStringLiteral("9000000002");
    auto answer = std::make_shared<Pending<std::optional<std::vector<SplitPojo>>>>();
    [](QWidget *ctx, CustomerPojo cust, std::shared_ptr<Pending<std::optional<std::vector<SplitPojo>>>> p)
        -> QCoro::Task<void> {
        p->result = co_await SplitDialog::openSplitDialog(ctx, cust, QStringLiteral("100"));
        p->done = true;
    }(&window, c, answer);
    SplitDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<SplitDialog>()) != nullptr; }));
    EXPECT_EQ(find<QLineEdit>(d, "custName")->text(), "Ravi");
    QLineEdit *first = find<QLineEdit>(d, "amount_0");
    // At the third key the text would be 120, more than the whole bill, so it is replaced by
    // 100.0. The cursor then belongs at the end, position 5, so that typing can go on there.
    QTest::keyClicks(first, "120");
    EXPECT_EQ(first->text(), "100.0");
    EXPECT_EQ(first->cursorPosition(), 5);
    // Leaves 40 for the second row, which is why the 40 typed there is taken as it is.
    first->setText(QStringLiteral("60"));
    QTest::keyClicks(find<QLineEdit>(d, "amount_1"), "40");
    // The name holds the row and then the mode's index: second row, second mode, which is the card
    // with id 2.
    find<QPushButton>(d, "mode_1_1")->click();
    EXPECT_EQ(find<QLabel>(d, "remainingTile")->text(), "0.00");
    shot(d->window(), "payment_dialog_split");
    find<QPushButton>(d, "charge")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->result && *answer->result);
    const std::vector<SplitPojo> &parts = **answer->result;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].splitAmount, "60.00");
    EXPECT_EQ(parts[1].paymentMode, "2");
    // The customer belongs to every part, so the second one has to carry the phone number as well.
    EXPECT_EQ(parts[1].custPhone, "9000000002");
}

// A part of a split cannot be free, pay later or a wallet: those modes ask
// for their own steps (the day's limit, the customer's note, the wallet).
TEST_F(Side, SplitOffersOnlyModesAPartCanPay)
{
    PaymentMode fc = payMode("12", "FC Wallet");
    fc.fcWalletType = QStringLiteral("yes");
    // The free and pay-later modes stand between the ones that can pay, and rnpl is in lower case,
    // so the filter may rely neither on position nor on upper case.
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("8", "FOC"), payMode("2", "Card"), payMode("9", "rnpl"), fc});
    auto answer = std::make_shared<Pending<std::optional<std::vector<SplitPojo>>>>();
    [](QWidget *ctx, std::shared_ptr<Pending<std::optional<std::vector<SplitPojo>>>> p) -> QCoro::Task<void> {
        p->result = co_await SplitDialog::openSplitDialog(ctx, CustomerPojo{}, QStringLiteral("100"));
        p->done = true;
    }(&window, answer);
    SplitDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<SplitDialog>()) != nullptr; }));
    QStringList ids;
    for (const PaymentMode &m : d->model().types) ids << m.id.value_or(QString());
    EXPECT_EQ(ids, (QStringList{"1", "2"}));
    // The buttons are numbered by the offered modes, not the stored ones. Card was stored third
    // but is index 1 here, and index 2 does not exist.
    EXPECT_NE(find<QPushButton>(d, "mode_0_1"), nullptr);
    EXPECT_EQ(find<QPushButton>(d, "mode_0_2"), nullptr);
    find<QLineEdit>(d, "amount_0")->setText(QStringLiteral("60"));
    find<QLineEdit>(d, "amount_1")->setText(QStringLiteral("40"));
    find<QPushButton>(d, "mode_1_1")->click();
    find<QPushButton>(d, "charge")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->result && *answer->result);
    ASSERT_EQ((*answer->result)->size(), 2u);
    EXPECT_EQ((**answer->result)[0].paymentMode, "1");
    // Index 1 must lead to the card's id and not to that of the mode stored in second place.
    EXPECT_EQ((**answer->result)[1].paymentMode, "2");
}

// A card terminal or payment gateway mode takes the whole bill, as do the
// free, pay-later and wallet modes: the dialog names the modes it leaves out
// of the chips, and names none when it leaves none out.
TEST_F(Side, SplitSaysWhichModesItLeavesOut)
{
    struct Case {
        const char *name;
        bool gateways;
        const char *said; // empty: no line
    };
    // The stored Split entry is not offered as a part, but it is not named in the line either.
    const Case cases[] = {
        {"card and UPI on a gateway", true, "FOC, Card, UPI"},
        {"no gateway", false, "FOC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The gateway settings hold ids of payment modes: 2 is Card and 3 is UPI. An empty text
        // means that no mode is bound to the gateway.
        KeyConst::saveString("razorpay_payment_mode", c.gateways ? "2" : "");
        KeyConst::saveString("paytm_paymode_qrcode", c.gateways ? "3" : "");
        DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("8", "FOC"), payMode("2", "Card"), payMode("3", "UPI"), payMode("0", "Split")});
        // The dialog is built directly and never opened, since its modes and labels are already
        // there after construction. With no parent to delete it, the test does so itself.
        auto *d = new SplitDialog(CustomerPojo{}, QStringLiteral("100"));
        QStringList offered;
        for (const PaymentMode &m : d->model().types) offered << m.type.value_or(QString());
        EXPECT_EQ(offered, c.gateways ? QStringList{"Cash"} : (QStringList{"Cash", "Card", "UPI"}));
        auto *line = d->findChild<QLabel *>("leftOutModes");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), AppLocalizations::instance().translate("split_modes_left_out").arg(QString::fromLatin1(c.said)));
        // Needed beside the comparison above: if the translation had no place for the names, both
        // sides there would still be equal and the modes would go unnamed.
        EXPECT_TRUE(line->text().contains(QString::fromLatin1(c.said)));
        delete d;
    }
    // Unbinds the modes again, both for the last check and for later tests that read these
    // settings.
    KeyConst::saveString("razorpay_payment_mode", "");
    KeyConst::saveString("paytm_paymode_qrcode", "");
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card")});
    auto *plain = new SplitDialog(CustomerPojo{}, QStringLiteral("100"));
    // With nothing left out there must be no label at all, not just an empty one.
    EXPECT_EQ(plain->findChild<QLabel *>("leftOutModes"), nullptr);
    delete plain;
}

TEST_F(Side, PartialEntry)
{
    auto answer = std::make_shared<Pending<std::optional<QString>>>();
    [](QWidget *ctx, std::shared_ptr<Pending<std::optional<QString>>> p) -> QCoro::Task<void> {
        // The arguments are the total and the part entered before, which the field shows at the
        // start.
        p->result = co_await PartialDialog::open(ctx, QStringLiteral("250"), QStringLiteral("50.00"));
        p->done = true;
    }(&window, answer);
    PartialDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<PartialDialog>()) != nullptr; }));
    EXPECT_EQ(d->field()->text(), "50.00"); // the part paid before
    d->field()->clear();
    // Submitting an empty field shows the error inside the dialog and keeps it open, so the caller
    // has no answer yet.
    d->submit();
    EXPECT_EQ(find<QLabel>(d, "error")->text(), AppLocalizations::instance().translate("empty_amount"));
    EXPECT_FALSE(answer->done);
    // The letter and the second dot are refused key by key, so 7a.5. ends up as 7.5.
    QTest::keyClicks(d->field(), "7a.5.");
    EXPECT_EQ(d->field()->text(), "7.5");
    shot(d->window(), "payment_dialog_partial");
    d->submit();
    ASSERT_TRUE(testenv::waitUntil([&] { return answer->done; }));
    EXPECT_EQ(*answer->result, "7.5");
}

// Adds a sale's record and a receipt printer to the doubles of Side. The printer is a local TCP
// listener that keeps the bytes of each connection, so printing goes over a real socket.
class Success : public Side {
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base version, so it has to be called here, and first, because
        // it prepares the doubles the rest relies on.
        Side::SetUp();
        PrinterInfo info;
        info.papersize = QStringLiteral("78mm");
        info.deviceType = QStringLiteral("1");
        info.ip = QStringLiteral("127.0.0.1");
        // The listener's own port goes into the stored printer settings, which is how the dialog
        // finds it.
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
        record = std::make_shared<SendOrderPojo>();
        record->orderNo = QStringLiteral("INV-9");
        record->orderId = QStringLiteral("31");
        record->grandTotal = QStringLiteral("120");
        record->payModeTxt = QStringLiteral("Cash");
        record->returnCash = QStringLiteral("30");
        record->sendSms = QStringLiteral("no");
        record->order = std::vector<Order>{};
    }
    // Opens a success dialog without a host and waits until its opening steps, including an
    // automatic reprint, are over. Each call replaces the dialog before, so a pointer from an
    // earlier call must not be used again. The check is not fatal because gtest allows fatal ones
    // only in functions without a return value.
    OrderSuccessDialog *make(const char *action, int printed = 0)
    {
        saledialogs::OrderSuccessArgs a;
        a.orderRecord = record;
        a.orderAction = QString::fromLatin1(action);
        a.printedCount = printed;
        a.deductStock = false;
        dialog = std::make_unique<OrderSuccessDialog>(a, &window);
        dialog->resize(800, 700);
        dialog->show();
        EXPECT_TRUE(testenv::waitUntil([&] { return dialog->openingDone(); }));
        return dialog.get();
    }
    TcpCapture printer;
    std::shared_ptr<SendOrderPojo> record;
    // A member of the derived class goes before those of the base, so the dialog is deleted before
    // window, its parent, which would otherwise delete it as well.
    std::unique_ptr<OrderSuccessDialog> dialog;
};

TEST_F(Success, PillsAndRows)
{
    struct Case {
        const char *returnCash;
        bool pill;
    };
    // The pill needs a number above zero. An empty text, letters, 0 and -5 all leave it out.
    for (const Case &c : std::vector<Case>{{"30", true}, {"", false}, {"abc", false}, {"0", false}, {"-5", false}}) {
        SCOPED_TRACE(c.returnCash);
        record->returnCash = QString::fromLatin1(c.returnCash);
        OrderSuccessDialog *d = make("takeaway");
        EXPECT_EQ(find<QLabel>(d, "changePill") != nullptr, c.pill);
    }
    // The dialog shares this record, so the next one opens without these texts and has to leave
    // out the pills instead of showing empty ones.
    record->payModeTxt = QString();
    record->orderNo = QString();
    OrderSuccessDialog *d = make("dinein");
    EXPECT_FALSE(find<QLabel>(d, "payModePill"));
    EXPECT_FALSE(find<QLabel>(d, "orderNoPill"));
    EXPECT_FALSE(find<QPushButton>(d, "email")); // no e-mail for dine-in
    EXPECT_FALSE(find<QPushButton>(d, "openDrawer")); // the switch is off unless stored
    EXPECT_FALSE(find<QPushButton>(d, "sms"));
    KeyConst::saveVal("allow_open_cashdrawer", true);
    // The switch is read while the dialog opens, so a new dialog is needed to see it.
    d = make("dinein");
    EXPECT_TRUE(find<QPushButton>(d, "openDrawer"));
    // Estimate: no sharing row and no invoices; the share link stays.
    PlaceOrderProvider provider;
    // The provider is not handed to the dialog, which finds it on its own as long as this local
    // exists.
    provider.setEstimateOrder(true);
    d = make("takeaway");
    EXPECT_FALSE(find<QPushButton>(d, "whatsapp"));
    EXPECT_FALSE(find<QPushButton>(d, "invoice"));
    EXPECT_FALSE(find<QPushButton>(d, "pdfInvoice"));
    EXPECT_TRUE(find<QPushButton>(d, "shareBill"));
}

// Goes through the print rules one after another on the same settings, so the order of the
// sections matters: each switch is set on top of the state left by the one before.
TEST_F(Success, PrintRules)
{
    // Restricted reprints: P is taken but prints nothing; Ctrl+P is not taken.
    KeyConst::saveVal("reprint_bill_restrict", true);
    OrderSuccessDialog *d = make("takeaway");
    EXPECT_FALSE(find<QPushButton>(d, "printBill"));
    QTest::keyClick(d, Qt::Key_P);
    QTest::keyClick(d, Qt::Key_P, Qt::ControlModifier);
    // Waits the full time, so that a print started by mistake would have reached the printer
    // before the two zeros are checked.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(d->printedCount(), 0);
    EXPECT_EQ(printer.connectionCount(), 0);

    // Dine-in with the duplicate PIN: the third print asks for it.
    KeyConst::saveVal("reprint_bill_restrict", false);
    KeyConst::saveString("pin_duplicate_print_status", QStringLiteral("enable"));
    int asked = 0;
    bool answer = false;
    // Takes the place of the PIN dialog: it counts the calls, checks which PIN is asked for and
    // gives the answer set at that moment.
    paymentdialogs::openers().pinLogin = [&](QWidget *, QString, QString key) -> QCoro::Task<bool> {
        EXPECT_EQ(key, "pin_duplicate_print");
        ++asked;
        co_return answer;
    };
    // Starts with one print already counted. The next print makes two and needs no PIN; the one
    // after it would be the third and asks.
    d = make("dinein", 1);
    testenv::run(d->printAction());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(d->printedCount(), 2);
    testenv::run(d->printAction());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d->printedCount(), 2); // wrong PIN: nothing printed
    answer = true;
    testenv::run(d->printAction());
    EXPECT_EQ(d->printedCount(), 3);
    // Two connections are right: the print without a PIN and the one after the correct PIN. The
    // refused one must not have reached the printer.
    ASSERT_TRUE(printer.waitForClosed(2));

    // Automatic reprint after a second, only for the order types the printer prints.
    KeyConst::saveVal("reprint_bill", true);
    // The listener counts through the whole test, so later checks are made relative to this
    // number.
    const int before = printer.connectionCount();
    d = make("delivery");
    // The dialog printed once by itself while opening. The second it waits first passes by the
    // automatic clock.
    EXPECT_EQ(d->printedCount(), 1);
    ASSERT_TRUE(printer.waitForClosed(before + 1));
    PrinterInfo info = PrinterInfo::fromText(KeyConst::retriveString("cash_printer_info"));
    Json j = info.toJson();
    // Restricts the printer to take-away, so the same delivery that was reprinted before must now
    // print nothing.
    j["order_type"] = "takeaway";
    KeyConst::saveString("cash_printer_info", QString::fromStdString(j.dump()));
    d = make("delivery");
    EXPECT_EQ(d->printedCount(), 0);
    // The display hears of the completed order after the wait.
    windows.open = {3};
    windows.sent.clear();
    make("takeaway");
    // Exactly one message: the completed order is announced once and nothing else is sent.
    ASSERT_EQ(windows.sent.size(), 1);
    EXPECT_EQ(windows.sent.front().second, R"({"method":"broadcast_order_complete","grand_total":"120"})");
}

TEST_F(Success, EmailAfterAnSmsIsAnEmail)
{
    // Both entry dialogs answer at once with fixed texts, so the actions run through without a
    // user.
    paymentdialogs::openers().phone = [](QWidget *) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("9000000003");
    };
    paymentdialogs::openers().email = [](QWidget *, QString prefill) -> QCoro::Task<std::optional<QString>> {
        // The phone number given for the SMS must not turn up as the suggested e-mail address.
        EXPECT_EQ(prefill, "");
        co_return QStringLiteral("a@b.example");
    };
    server.setReply("send_take_away_order_email_to_customer", FakeOutletServer::Reply::json(Json::parse(R"({"success":1})")));
    OrderSuccessDialog *d = make("takeaway");
    // SMS and e-mail go to the same endpoint and differ by send_sms. Since the SMS comes first,
    // its yes must be set back to no for the e-mail that follows.
    testenv::run(d->smsAction());
    testenv::run(d->emailAction());
    const auto reqs = server.requestsTo("send_take_away_order_email_to_customer");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].json()["send_sms"], "yes");
    EXPECT_EQ(reqs[0].json()["cust_phone"], "9000000003");
    EXPECT_EQ(reqs[1].json()["send_sms"], "no");
    EXPECT_EQ(reqs[1].json()["cust_email"], "a@b.example");
    const auto toasts = feedback.toasts();
    ASSERT_GE(toasts.size(), 2u);
    // Each action has its own message, so the last two show that the second was reported as an
    // e-mail.
    EXPECT_EQ(toasts[toasts.size() - 2], "SMS send successfully...");
    EXPECT_EQ(toasts.back(), "Email send successfully...");
}

TEST_F(Success, InvoiceOpensOnlySafeAddresses)
{
    struct Case {
        std::string url;
        bool opened;
    };
    // An https address is opened. Plain http is opened for the configured server alone, which the
    // last case covers, and refused for another host. Other schemes are refused too.
    const std::vector<Case> cases{
        {"https://files.example/inv/31.pdf", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http://elsewhere.example/inv.pdf", false},
        {server.baseUrl().toStdString() + "inv/31.pdf", true}, // the test server's own
    };
    OrderSuccessDialog *d = make("takeaway");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // One dialog serves all cases, so the addresses opened before must be cleared for the
        // count to belong to this one.
        launcher.opened.clear();
        server.setReply("generate_invoice_pdf_using_order_json", FakeOutletServer::Reply::json(Json{{"file_url", c.url}}));
        testenv::run(d->invoiceAction());
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0);
    }
    // Without an order id no PDF is made.
    record->orderId = QString();
    // The dialog holds the same record, so the id removed after opening is missing for it too. It
    // has to say so instead of making a file.
    testenv::run(d->pdfAction());
    EXPECT_EQ(feedback.toasts().back(), "Order ID not available yet");
}

TEST_F(Success, PdfInvoiceIsSharedAsAFile)
{
    // Takes the finished documents in place of the system's share function and keeps name and
    // content for the checks.
    RecordingPdfOutput output;
    KeyConst::saveString("brandname", "Demo Mart");
    OrderSuccessDialog *d = make("takeaway");
    testenv::run(d->pdfAction());
    ASSERT_EQ(output.shared.size(), 1u);
    EXPECT_EQ(output.shared[0].name, "Invoice_INV-9.pdf");
    EXPECT_TRUE(output.shared[0].pdf.startsWith("%PDF-"));
    // FEFF at the start of a PDF text string marks it as UTF-16, so the subject is written in a
    // form that can hold letters of any script.
    EXPECT_TRUE(output.shared[0].pdf.contains("/Subject <FEFF")); // the document's own information

    // Without an order number the file is named by the order id.
    record->orderNo.reset();
    testenv::run(d->pdfAction());
    ASSERT_EQ(output.shared.size(), 2u);
    // The name falls back from the order number to the order id, which is 31 in the record.
    EXPECT_EQ(output.shared[1].name, "Invoice_31.pdf");

    // A document that cannot be kept is reported, not passed over.
    output.works = false;
    // With works off the output refuses the document, and the reason has to reach the user.
    testenv::run(d->pdfAction());
    EXPECT_EQ(feedback.toasts().back(), "Could not generate PDF: the PDF could not be saved");
}

TEST_F(Success, MessagingAndShareButtonsReachTheLinkAndTheShareSheet)
{
    KeyConst::saveString("countrycode", "+91");
    KeyConst::saveString("brandname", "Demo Mart");
    // The blank in the number must be dropped, and the country code put in front, since the
    // address needs the number in one piece.
    record->custPhone = "98765 43210";
    record->orderTimestamp = "1772701215000";
    OrderSuccessDialog *d = make("takeaway");
    // Anything opened while the dialog was being set up must not count as the messaging link.
    launcher.opened.clear();
    testenv::run(d->whatsappAction());
    ASSERT_EQ(launcher.opened.size(), 1);
    // The message is percent-encoded as a whole, with %0A for its line breaks. The receipt link
    // inside it is encoded once more, while the share button passes the same link on as it is. It
    // ends with the order's timestamp.
    EXPECT_EQ(launcher.opened[0], "https://wa.me/+919876543210?text=Thank%20you%20for%20visiting%20Demo%20Mart%20%0A"
                                  "Invoice%20Amount%3A120%20%0AOrder%20Number%3AINV-9%20%0A%0A"
                                  "https%3A%2F%2Freceipt.velnapos.com%2Freceipt%2F1772701215000");
    testenv::run(d->shareAction());
    ASSERT_FALSE(launcher.shared.isEmpty());
    EXPECT_EQ(launcher.shared.back(), "https://receipt.velnapos.com/receipt/1772701215000");
}

// Enter closes the dialog while its receipt job waits on a printer that
// answers late (the P key, and the automatic reprint a second after it
// opens): the job ends on its own, prints the whole receipt and closes the
// connection.
TEST_F(Success, ClosingWhileTheReceiptPrintsLetsTheJobEndCleanly)
{
    // These switches put the shop name and the total on the receipt, two of the texts that show
    // further down whether it was printed whole.
    KeyConst::saveString("brandname", "Velna Cafe");
    KeyConst::saveString("print_brand_name", "true");
    KeyConst::saveString("print_grand_total", "true");
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic reprint" : "P key");
        KeyConst::saveVal("reprint_bill", automatic);
        // The body returns true for success and writes the reason for a failure to stderr, as its
        // outcome is judged by that result.
        EXPECT_SURVIVES([&] {
            saledialogs::OrderSuccessArgs a;
            a.orderRecord = record;
            a.orderAction = QStringLiteral("takeaway");
            a.deductStock = false;
            bool closed = false;
            // The clock is stopped before opening, so the reprint's one-second wait is held until
            // the test releases it.
            if (automatic) clock.setAutoAdvance(false);
            auto opened = [](QWidget *ctx, saledialogs::OrderSuccessArgs args, bool *flag) -> QCoro::Task<void> {
                co_await OrderSuccessDialog::open(ctx, args);
                *flag = true;
            }(&window, a, &closed);
            // Becomes null when the dialog is destroyed, which is what the test has to observe
            // after Enter.
            QPointer<OrderSuccessDialog> d;
            // Waits for the loaded settings and not for openingDone, because in the automatic case
            // the opening cannot finish while the clock stands still.
            if (!testenv::waitUntil([&] { return (d = openContent<OrderSuccessDialog>()) && d->settingsLoaded(); })) {
                std::fprintf(stderr, "the dialog did not open\n");
                return false;
            }
            if (automatic) {
                clock.advance(std::chrono::milliseconds(1000)); // the reprint's second
            } else {
                if (!testenv::waitUntil([&] { return d->openingDone(); })) return false;
                // The opening was allowed to finish on the moving clock. Now it is stopped, so
                // that the job started by P gets stuck at its first timed wait.
                clock.setAutoAdvance(false);
                QTest::keyClick(d, Qt::Key_P);
            }
            // Connected, and the job waits on the printer.
            if (!testenv::waitUntil([&] { return printer.connectionCount() == 1 && clock.pendingDelays() > 0; })) {
                std::fprintf(stderr, "the job did not start\n");
                return false;
            }
            QTest::keyClick(d, Qt::Key_Return);
            if (!testenv::waitUntil([&] {
                    // Objects released with deleteLater are not necessarily destroyed by a nested
                    // event loop, so the deletion is carried out explicitly here.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    // Both must hold: open() has returned to its caller, and the dialog object
                    // itself is gone while the job is still running.
                    return closed && d.isNull();
                })) {
                std::fprintf(stderr, "the dialog did not close\n");
                return false;
            }
            if (!testenv::waitUntil([&] {
                    // Moves time on in small steps, since the job may go through several waits,
                    // each starting after the last has ended.
                    clock.advance(std::chrono::milliseconds(100));
                    return printer.closedCount() == 1;
                })) {
                std::fprintf(stderr, "the job did not end\n");
                return false;
            }
            const QByteArray bytes = printer.bytesOf(0);
            // The texts come from the head, the middle and the total of the receipt, and the cut
            // ends it, so a job broken off on the way misses at least one. The length is given
            // because the bytes are a control sequence.
            const bool whole = bytes.contains("Velna Cafe") && bytes.contains("INV-9") && bytes.contains("120.00")
                               && bytes.contains(QByteArray("\x1d\x56", 2)); // the cut at its end
            if (!whole) std::fprintf(stderr, "printed: %s\n", bytes.toHex(' ').constData());
            // A toast would mean that the job reported an error although its bytes arrived.
            return whole && feedback.toasts().empty();
        });
    }
}

// The sale's own receipt counts as printed only once it reached the
// printer: after a failed or skipped one, the first print is the original,
// with no DUPLICATE mark and no line in the bill-reprint log.
TEST_F(Success, TheFirstPrintIsADuplicateOnlyAfterTheSalesReceiptReachedThePrinter)
{
    // Counts the entries in the bill-reprint log. If the query gives no row the result is -1,
    // which cannot be mistaken for an empty log.
    auto reprints = [] {
        auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT COUNT(*) AS n FROM tbl_bill_reprint_log");
        return row ? rec::valueTextForm(row->get("n")).toInt() : -1;
    };
    for (const bool reached : {false, true}) {
        SCOPED_TRACE(reached ? "reached the printer" : "failed or never made");
        saledialogs::OrderSuccessArgs a;
        a.orderRecord = record;
        a.orderAction = QStringLiteral("takeaway");
        a.deductStock = false;
        // Carries the outcome of the receipt printed by the sale itself; the dialog starts
        // counting at 1 if it reached the printer and at 0 if not.
        a.receiptPrinted = std::make_shared<const bool>(reached);
        dialog = std::make_unique<OrderSuccessDialog>(a, &window);
        dialog->show();
        ASSERT_TRUE(testenv::waitUntil([&] { return dialog->openingDone(); }));
        EXPECT_EQ(dialog->printedCount(), reached ? 1 : 0);
        // Connections are numbered from 0, so the count before the print is also the index of the
        // connection it is about to open.
        const int before = printer.connectionCount();
        const int logged = reprints();
        testenv::run(dialog->printAction());
        ASSERT_TRUE(printer.waitForClosed(before + 1));
        // Compared in capitals, so the mark is found however the receipt writes it.
        EXPECT_EQ(printer.bytesOf(before).toUpper().contains("DUPLICATE"), reached);
        EXPECT_EQ(reprints(), logged + (reached ? 1 : 0));
        EXPECT_EQ(dialog->printedCount(), reached ? 2 : 1);
    }
}

// A print from the dialog that failed is not counted: the next one is no
// duplicate and no reprint on record.
TEST_F(Success, AFailedPrintFromTheDialogIsNotCounted)
{
    PrinterInfo info = PrinterInfo::fromText(KeyConst::retriveString("cash_printer_info"));
    // Nobody listens on this port, so every connection is refused and each print fails.
    info.port = QString::number(TcpCapture::closedPort());
    KeyConst::saveString("cash_printer_info", info.toText());
    auto reprints = [] {
        auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT COUNT(*) AS n FROM tbl_bill_reprint_log");
        return row ? rec::valueTextForm(row->get("n")).toInt() : -1;
    };
    const int logged = reprints();
    OrderSuccessDialog *d = make("takeaway");
    testenv::run(d->printAction());
    EXPECT_EQ(d->printedCount(), 0);
    testenv::run(d->printAction());
    // The second attempt matters as much as the first: it must neither be counted nor be logged as
    // a reprint of something that was never printed.
    EXPECT_EQ(d->printedCount(), 0);
    EXPECT_EQ(reprints(), logged);
}

TEST_F(Success, EnterClosesAndCtrlEnterIsLeftAlone)
{
    saledialogs::OrderSuccessArgs a;
    a.orderRecord = record;
    a.orderAction = QStringLiteral("takeaway");
    a.deductStock = false;
    bool closed = false;
    // The dialog is opened through open() here, because the test is about the host closing it and
    // the waiting caller going on.
    [](QWidget *ctx, saledialogs::OrderSuccessArgs args, bool *flag) -> QCoro::Task<void> {
        co_await OrderSuccessDialog::open(ctx, args);
        *flag = true;
    }(&window, a, &closed);
    OrderSuccessDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = openContent<OrderSuccessDialog>()) && d->openingDone(); }));
    QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
    // The wait is expected to run out, which shows that Ctrl+Enter left the dialog open.
    EXPECT_FALSE(testenv::waitUntil([&] { return closed; }, 50));
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_TRUE(testenv::waitUntil([&] { return closed; }));
}

// A dialog's content drawn over a screen of one colour, with no background
// but what its parts paint themselves.
QImage seenOver(QWidget *content, const QColor &beneath)
{
    QImage img(content->size(), QImage::Format_ARGB32);
    img.fill(beneath);
    // Passing DrawChildren alone leaves out the widget's own window background, so the fill colour
    // stays wherever no part of the dialog paints.
    content->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The dialogs that fill the window are pages of their own: none of their
// parts (the totals strip under the title, the footer, the gaps between the
// amounts) lets the dimmed billing screen beneath show through.
TEST_F(Success, FullWindowDialogsLetNothingBeneathShowThrough)
{
    FakeBillingScreen billing;
    KeyConst::saveVal("tcust", false);
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card")});
    AppConst::dishorederlist = {cartLine("1", "1", "100")};
    // The success dialog is opened from this copy of the arguments, with stock left alone as in
    // the other tests.
    saledialogs::OrderSuccessArgs done;
    done.orderRecord = record;
    done.orderAction = QStringLiteral("takeaway");
    done.deductStock = false;
    struct Case {
        const char *name;
        std::function<void()> open;
        // Tells when the content is complete. The cast gives null for another dialog's content, so
        // the wait goes on until the right one is on top.
        std::function<bool(QWidget *)> drawn;
    };
    const Case cases[] = {
        {"payment_dialog_over_screen",
         [&] {
             // Made inside the callback, so the sale's arguments are created when the dialog is
             // opened.
             auto args = std::make_shared<PaymentArgs>();
             args->action = QStringLiteral("takeaway");
             PaymentDialog::open(&window, args);
         },
         [](QWidget *c) {
             auto *d = qobject_cast<PaymentDialog *>(c);
             return d && d->ready();
         }},
        {"order_success_over_screen", [&] { OrderSuccessDialog::open(&window, done); },
         [](QWidget *c) {
             auto *d = qobject_cast<OrderSuccessDialog *>(c);
             return d && d->openingDone();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        DialogHost *host = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] {
            host = DialogHost::topmost(&window);
            return host && host->isVisible() && c.drawn(host->content());
        }));
        // Besides keeping a picture, this gives the last redraw time to finish before the content
        // is compared.
        shot(host, c.name);
        QWidget *content = host->content();
        // The same content is drawn once over red and once over blue. A covered pixel is equal in
        // both, while an open or half-transparent one takes on some of the colour and differs.
        const QImage red = seenOver(content, Qt::red);
        const QImage blue = seenOver(content, Qt::blue);
        ASSERT_FALSE(red.isNull());
        int through = 0;
        QPoint first;
        for (int y = 0; y < red.height(); ++y)
            for (int x = 0; x < red.width(); ++x)
                if (red.pixel(x, y) != blue.pixel(x, y)) {
                    // Remembers the first such place, so the message can name the part of the
                    // dialog that has the gap.
                    if (through == 0) first = QPoint(x, y);
                    ++through;
                }
        // The first named part there, for the message.
        QWidget *part = through ? content->childAt(first) : nullptr;
        while (part && part != content && part->objectName().isEmpty()) part = part->parentWidget();
        // The search climbs from the widget at that place to the nearest one with an object name,
        // as the innermost widgets often have none. A question mark stands for no part found.
        EXPECT_EQ(through, 0) << "first at " << first.x() << "," << first.y() << " in "
                              << (part ? part->objectName().toStdString() : std::string("?"));
        host->closeWith(std::nullopt);
        // The host must be gone before the next case, which looks for the topmost dialog of the
        // same window.
        ASSERT_TRUE(testenv::waitUntil([&] { return DialogHost::openHosts().isEmpty(); }));
    }
    AppConst::dishorederlist.clear();
}

TEST_F(Side, DiscountKeypadHoldsThePercentageAt100)
{
    FakeBillingScreen billing;
    // With 200 discountable, the 100 percent reached below is an amount of 200.
    billing.discountableGross = 200;
    KeyConst::saveString("rest_uniq_id", QStringLiteral("U1"));
    KeyConst::saveVal("quick_mode", false);
    AppConst::dishorederlist = {cartLine("1", "1", "200")};
    auto args = std::make_shared<PaymentArgs>();
    args->action = QStringLiteral("takeaway");
    auto *pay = new PaymentDialog(args, &window);
    testenv::run(pay->start());
    pay->model().discItems = {QStringLiteral("1")};
    pay->model().tapDiscountSegment(QStringLiteral("per"));
    QStringList shown;
    // Runs in place of the user when the keypad opens: it gets the pad, presses its keys and
    // returns what the dialog shall receive as the answer.
    DialogScript::pushFn("PaymentKeypad", [&](QWidget *pad) -> DialogResult {
        auto *keys = pad->findChild<TrevkoKeyPadBase *>();
        // After each key the display is noted: 1, then 15, and the third key would make 150, which
        // the pad holds at 100.
        for (const char *k : {"1", "5", "0"}) {
            keys->press(QString::fromLatin1(k));
            shown << find<QLabel>(pad, "display")->text();
        }
        return QVariant(QStringLiteral("100"));
    });
    testenv::run(pay->showDiscountNumpad(true));
    EXPECT_EQ(shown, (QStringList{"1%", "15%", "100%"}));
    // The pad's answer is the text returned by the script, so this checks that the dialog carries
    // it into the field and the discount. The pad's own limit is covered by the displays above.
    EXPECT_EQ(pay->model().text(PaymentModel::Field::disPer), "100");
    EXPECT_DOUBLE_EQ(pay->model().dis_amt, 200);
    // The amount keypad types into the cash tendered text, without a cap.
    pay->model().tapPayMode(0);
    DialogScript::pushFn("PaymentKeypad", [&](QWidget *pad) -> DialogResult {
        auto *keys = pad->findChild<TrevkoKeyPadBase *>();
        // BACK takes off the last digit, so 500.5 becomes 500. with its dot; the dialog has to
        // keep the text in this unfinished form.
        for (const char *k : {"5", "0", "0", ".", "5", "BACK"}) keys->press(QString::fromLatin1(k));
        return QVariant(QStringLiteral("500."));
    });
    testenv::run(pay->showCustomAmountKeypad());
    EXPECT_EQ(pay->model().text(PaymentModel::Field::cash), "500.");
    AppConst::dishorederlist.clear();
    // Deleted here so that the dialog goes before billing, which it uses and which is a local of
    // this test.
    delete pay;
}

// Each case starts a payment dialog and compares which of its sections are shown. Names that a
// case does not list are not checked.
TEST_F(Side, ScreenSectionsFollowTheSale)
{
    FakeBillingScreen billing;
    KeyConst::saveString("rest_uniq_id", QStringLiteral("U1"));
    KeyConst::saveVal("tcust", false);
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card", "2")});
    AppConst::dishorederlist = {cartLine("1", "1", "100")};
    struct Case {
        const char *name;
        const char *action;
        std::vector<std::pair<const char *, bool>> switches;
        std::optional<Json> tip;
        std::vector<std::pair<const char *, bool>> shown; // object name, shown
    };
    const std::vector<Case> cases{
        {"take-away with cash",
         "takeaway",
         {},
         std::nullopt,
         {{"cashSection", true}, {"deliverySection", false}, {"payNow", false}, {"partial", true}, {"tipChip", false},
          {"serviceSection", false}, {"taxSection", false}}},
        {"delivery",
         "delivery",
         {},
         std::nullopt,
         {{"cashSection", false}, {"deliverySection", true}, {"payNow", true}, {"chargeSection", true}}},
        {"service charge, IGST, tip",
         "takeaway",
         {{"service_charge", true}, {"manual_igst", true}},
         Json{{"tip_amount", "15"}},
         {{"serviceSection", true}, {"taxSection", true}, {"tipChip", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The switches are stored before the dialog is built, as it reads them when it starts.
        for (const auto &[k, on] : c.switches) KeyConst::saveVal(QString::fromLatin1(k), on);
        auto args = std::make_shared<PaymentArgs>();
        args->action = QString::fromLatin1(c.action);
        args->tip = c.tip;
        auto pay = std::make_unique<PaymentDialog>(args, &window);
        testenv::run(pay->start());
        for (const auto &[name, shown] : c.shown) {
            QWidget *w = pay->findChild<QWidget *>(QString::fromLatin1(name));
            // A section that was never made and one that is hidden both count as not shown.
            // isHidden is used because the dialog itself is never shown, so isVisible would be
            // false for every part.
            EXPECT_EQ(w != nullptr && !w->isHidden(), shown) << name;
        }
        // Turns the switches back, so that the following case and later tests do not inherit them.
        for (const auto &[k, on] : c.switches) KeyConst::saveVal(QString::fromLatin1(k), !on);
    }
    // Continue without a mode, then without an order type.
    auto args = std::make_shared<PaymentArgs>();
    args->action = QStringLiteral("takeaway");
    auto pay = std::make_unique<PaymentDialog>(args, &window);
    testenv::run(pay->start());
    // The dialog has already chosen cash as its default, so this tap takes the choice away and
    // leaves no mode.
    pay->model().tapPayMode(0); // cash off again
    find<QPushButton>(pay.get(), "mainButton")->click();
    EXPECT_TRUE(testenv::waitUntil([&] {
        // Compares with the translated text, since the guard's key is turned into a message before
        // it is shown.
        return !feedback.toasts().empty() && feedback.toasts().back() == AppLocalizations::instance().translate("empty_payment_mode");
    }));
    // Quick mode with take-away shows only the progress marker.
    PlaceOrderProvider provider;
    provider.quickMode = true;
    KeyConst::saveVal("quick_mode", true);
    auto quick = std::make_unique<PaymentDialog>(args, &window);
    // Checked right after construction, without start(): the marker has to be there before any
    // loading has run.
    EXPECT_FALSE(find<QWidget>(quick.get(), "quickProgress")->isHidden());
    AppConst::dishorederlist.clear();
}

TEST_F(Side, AmountInWords)
{
    // Amounts are grouped the Indian way, so two million is twenty lakh. The paise are named only
    // when there are some. 2000000.07 has no exact binary form, so its seven paise come out right
    // only if they are rounded and not cut off.
    const std::vector<std::pair<double, const char *>> cases{
        {0, "ZERO ONLY"},
        {120.5, "ONE HUNDRED TWENTY AND FIFTY PAISE ONLY"},
        {1015, "ONE THOUSAND FIFTEEN ONLY"},
        {2000000.07, "TWENTY LAKH AND SEVEN PAISE ONLY"},
    };
    for (const auto &[v, words] : cases) EXPECT_EQ(PaymentDialog::amountInWords(v), words) << v;
}

// The argument is the progress of the animation from 0 to 1. Over it a sparkle moves out from 52
// to 88, shrinks from 4.5 to 1.8 and fades from full to nothing. Just the two ends are fixed here,
// so the course between them may change.
TEST_F(Side, SparkleRing)
{
    const auto start = OrderSuccessDialog::sparkle(0);
    EXPECT_DOUBLE_EQ(start.distance, 52);
    EXPECT_DOUBLE_EQ(start.radius, 4.5);
    EXPECT_DOUBLE_EQ(start.opacity, 1);
    const auto end = OrderSuccessDialog::sparkle(1);
    EXPECT_DOUBLE_EQ(end.distance, 88);
    EXPECT_DOUBLE_EQ(end.radius, 1.8);
    EXPECT_DOUBLE_EQ(end.opacity, 0);
}

} // namespace
