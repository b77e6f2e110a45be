// The settlement chain with scripted dialogs: salesman and tax number, the
// discount PIN, the UPI QR step, customer-bound modes, split, quick
// settlement, part payment and the gateway. A stored sale is a real outbox row.

#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_state.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "flows/sale_dialogs.h"
#include "flows/sale_router.h"
#include "rules/loyalty_offer_helper.h"
#include "rules/payment_integrate_helper.h"
#include "model/order_records.h"
#include "provider/place_order_provider.h"
#include "payment_fixture.h"
#include "checkout/fake_lan_master.h"
#include "support/fake_connectivity.h"
#include "database/db_discount.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/redeeming_loyalty.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/payment_controller.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/salesman_dialog.h"
#include "ui/placeorder/split_dialog.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Items of the catalogue with their discount flag (what the bill discount may take).
void storeItems(std::initializer_list<std::tuple<int, const char *, const char *, bool>> items)
{
    Json list = Json::array();
    for (const auto &[id, name, price, discountable] : items)
        list.push_back(Json{{"dishid", id},      {"cusineid", "1"},          {"dishname", name},
                            {"sold_by", "each"}, {"price", price},           {"price_without_tax", price},
                            {"tax_amt", "0"},    {"tax_data", Json::array()}, {"discountable_item", discountable ? "true" : "false"}});
    DBDishes::addDishes(list);
}

class Chain : public ::testing::Test {
protected:
    // Bingage loyalty on, its offer stored, and the outlet server taking the
    // redemption record.
    // Bingage's dialog gives `answer` as it stands each time it opens.
    void answerBingageWith(const Json &answer)
    {
        paymentdialogs::openers().bingage = [&answer](QWidget *, std::optional<CustomerPojo>, QString)
            -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> { co_return answer; };
    }
    // A member of Bingage redeeming `amount` with the code `otp`.
    static Json bingageRedeem(double amount, const char *otp)
    {
        return Json{{"action", "redeem"}, {"custName", "Anil Mehta"}, {"custPhone", "9000000012"}, {"payAmt", amount},
                    {"bill", Json{{"contactNo", "9000000012"}, {"redeemVerify", otp}}}};
    }
    void bingageOn()
    {
        KeyConst::saveVal("bingage_loyalty", true);
        DiscountPojo offer;
        offer.id = QStringLiteral("b1");
        offer.name = QStringLiteral("Bingage");
        offer.discountType = QStringLiteral("amount");
        offer.type = QStringLiteral("bingage_offer");
        DBDiscount::replaceAll({offer});
        server.setReply("bingage_transaction_billing", FakeOutletServer::Reply::json(Json{{"code", 200}}));
    }
    // Pay tapped on cash with Bingage on and its dialog redeeming `amount`
    // with the code O1; what `answer` holds after is what it gives next.
    void payRedeemingWithBingage(Json &answer, double amount)
    {
        bingageOn();
        answerBingageWith(answer);
        answer = bingageRedeem(amount, "O1");
        open();
        choose("1");
        testenv::run(ctl->mainButton());
    }
    // The customer dialog answers Meera, a delivery customer with an address.
    static void answerCustomerWithMeera()
    {
        paymentdialogs::openers().customer = [](QWidget *, paymentdialogs::CustomerArgs)
            -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
            paymentdialogs::CustomerAnswer ans;
            ans.cust.name = QStringLiteral("Meera");
            ans.cust.phoneNo = QStringLiteral("9000000001");
            ans.cust.address = QStringLiteral("12 Hill Road");
            co_return ans;
        };
    }
    void SetUp() override
    {
        Clock::install(&clock);
        clock.setAutoAdvance(true);
        savedSale = saledialogs::openers();
        savedPay = paymentdialogs::openers();
        saledialogs::openers().orderSuccess = [this](QWidget *, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
            successShown.push_back(a);
            co_return;
        };
        paymentdialogs::openers() = paymentdialogs::Openers{};
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("username", QStringLiteral("Asha"));
        KeyConst::saveVal("tcust", false); // on by default: walk-in sales here
        KeyConst::saveVal("quickorder_alert", false); // on by default: asked in its own test
        DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card"), payMode("8", "FOC")});
        AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
        OfferHelper::offerItemList.clear();
        screen.discountableGross = 100;
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        args = std::make_shared<PaymentArgs>();
        args->action = QStringLiteral("takeaway");
        args->grandTotal = 100;
        args->orderNo = QStringLiteral("ORD-1");
        args->token = QStringLiteral("5");
    }
    void TearDown() override
    {
        saledialogs::openers() = savedSale;
        paymentdialogs::openers() = savedPay;
        DialogScript::clear();
        AppConst::dishorederlist.clear();
        PlaceOrderGlobals::reset();
        Clock::install(nullptr);
    }
    // A dialog state set up as the dialog does it.
    void open()
    {
        model = std::make_unique<PaymentModel>(args);
        model->copyArgs();
        model->quickMode = quick;
        ctl = std::make_unique<PaymentController>(*model, &host);
        ctl->close = [this](std::optional<QString> r) { closed = r; };
        testenv::run(ctl->getInfo());
    }
    void choose(const char *modeId)
    {
        for (size_t i = 0; i < model->payModes.size(); ++i)
            if (model->payModes[i].id == QString::fromLatin1(modeId) && !(model->selMode && model->selMode->id == model->payModes[i].id))
                model->tapPayMode(i);
    }
    bool stored() const { return DBOrder::getCount() > 0; }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
    FakeBillingScreen screen;
    QWidget host;
    saledialogs::Openers savedSale;
    paymentdialogs::Openers savedPay;
    std::vector<saledialogs::OrderSuccessArgs> successShown;
    std::shared_ptr<PaymentArgs> args;
    bool quick = false;
    std::unique_ptr<PaymentModel> model;
    std::unique_ptr<PaymentController> ctl;
    std::optional<std::optional<QString>> closed;
};

TEST_F(Chain, OpeningTakesFreshNumbersExceptForDineIn)
{
    auto map = std::make_shared<PaymentDialogArgs>();
    map->set("grandTotal", 100.0);
    map->set("action", QStringLiteral("takeaway"));
    map->set("orderNo", QStringLiteral("ORD-1"));
    map->set("token", QStringLiteral("5"));
    args = PaymentArgs::fromMap(map);
    open();
    EXPECT_EQ(screen.regenerated, 1);
    EXPECT_EQ(map->get<QString>("orderNo"), "ORD-2");
    EXPECT_EQ(map->get<QString>("token"), "6");
    EXPECT_EQ(model->orderNo, "ORD-2");
    EXPECT_TRUE(model->quickOrderPrint); // absent reads as true
    EXPECT_DOUBLE_EQ(model->tipAmount, 0);
    ASSERT_TRUE(model->selMode);
    EXPECT_EQ(model->selMode->id, "1");
    EXPECT_DOUBLE_EQ(model->grandTotal, 100);

    map->set("action", QStringLiteral("dinein"));
    args = PaymentArgs::fromMap(map);
    open();
    EXPECT_EQ(screen.regenerated, 1);
    EXPECT_EQ(model->orderNo, "ORD-2");
}

TEST_F(Chain, CashSaleIsStoredAndClosesWithAdded)
{
    open();
    model->setText(PaymentModel::Field::cash, QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(model->changeAmt, 50);
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    ASSERT_EQ(DBOrder::getCount(), 1);
    ASSERT_EQ(successShown.size(), 1u);
    EXPECT_EQ(successShown[0].orderRecord->payModeTxt, "Cash");
    EXPECT_EQ(successShown[0].orderRecord->returnCash, "50.0"); // a plain number
}

TEST_F(Chain, ClosedSalesmanDialogStillAsksForTheTaxNumberThenStops)
{
    KeyConst::saveVal("salseman_selection", true);
    KeyConst::saveVal("manual_igst", true);
    open();
    model->igstChosen = true;
    DialogScript::push("SalesmanDialog", std::nullopt);
    DialogScript::push("SearchGSTDialog", QVariant(QStringLiteral(R"({"success":1,"place_of_supply":"kerala"})")));
    testenv::run(ctl->mainButton());
    EXPECT_EQ(DialogScript::opened(), (QStringList{"SalesmanDialog", "SearchGSTDialog"}));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(stored());

    // Skipped salesman, a buyer in a known state: the sale goes on.
    CountryPojo kerala;
    kerala.id = QStringLiteral("12");
    kerala.name = QStringLiteral("Kerala");
    DBState::addState(kerala);
    DialogScript::push("SalesmanDialog", QVariant(QStringLiteral("skip")));
    DialogScript::push("SearchGSTDialog", QVariant(QStringLiteral(R"({"success":1,"place_of_supply":"kerala"})")));
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(model->supplyState);
    EXPECT_EQ(model->supplyState->id, "12");
    EXPECT_FALSE(model->salesman);
    ASSERT_TRUE(ctl->lastSale); // handed to the record builder (B2B road)

    // A chosen salesman goes with the sale; no tax number without the switch.
    Waiter w;
    w.wid = 31;
    w.fullname = QStringLiteral("Ravi K");
    DialogScript::clear();
    closed.reset();
    model->igstChosen = false;
    DialogScript::push("SalesmanDialog", QVariant::fromValue(w));
    testenv::run(ctl->mainButton());
    EXPECT_EQ(DialogScript::opened(), QStringList{"SalesmanDialog"});
    ASSERT_TRUE(model->salesman);
    EXPECT_EQ(model->salesman->fullname, "Ravi K");
}

TEST_F(Chain, DiscountPinDecision)
{
    struct Case {
        const char *name;
        const char *status;
        const char *offerId;
        const char *manualAmount; // "" none
        bool pinOpenerInstalled;
        bool pinAnswer;
        bool asked;
        bool sold;
    };
    const std::vector<Case> cases{
        {"no discount", "enable", "", "", true, false, false, true},
        {"manual discount, right PIN", "enable", "", "10", true, true, true, true},
        {"manual discount, gate closed", "enable", "", "10", true, false, true, false},
        {"manual discount, PIN disabled", "disable", "", "10", true, false, false, true},
        {"item offer and a manual discount on top", "enable", "9", "10", true, false, true, false},
        {"gate not in this version", "enable", "", "10", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        closed.reset();
        KeyConst::saveString("pin_manual_discount_status", QString::fromLatin1(c.status));
        int asked = 0;
        paymentdialogs::openers().discountPin = nullptr;
        if (c.pinOpenerInstalled)
            paymentdialogs::openers().discountPin = [&asked, c](QWidget *, QString key) -> QCoro::Task<bool> {
                EXPECT_EQ(key, "pin_manual_discount");
                ++asked;
                co_return c.pinAnswer;
            };
        args->offerId = QString::fromLatin1(c.offerId);
        open();
        model->discItems = {QStringLiteral("1")}; // the cart's item takes a bill discount
        if (*c.manualAmount) {
            model->tapDiscountSegment(QStringLiteral("amount"));
            model->setText(PaymentModel::Field::disAmt, QString::fromLatin1(c.manualAmount));
        }
        const size_t toastsBefore = feedback.toasts().size();
        testenv::run(ctl->mainButton());
        EXPECT_EQ(asked > 0, c.asked);
        EXPECT_EQ(stored(), c.sold);
        if (!c.pinOpenerInstalled) EXPECT_GT(feedback.toasts().size(), toastsBefore); // "not available"
    }
}

TEST_F(Chain, DiscountGateIsTheStaffPinDialog)
{
    paymentdialogs::openers().discountPin = savedPay.discountPin; // the installed gate
    KeyConst::saveString("pin_manual_discount_status", QStringLiteral("enable"));
    open();
    model->discItems = {QStringLiteral("1")};
    model->tapDiscountSegment(QStringLiteral("amount"));
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("10"));
    DialogScript::push("WaiterLoginDialog", std::nullopt); // closed without the PIN
    testenv::run(ctl->mainButton());
    EXPECT_EQ(DialogScript::opened(), QStringList{"WaiterLoginDialog"});
    EXPECT_FALSE(stored());
    DialogScript::push("WaiterLoginDialog", QVariant(true));
    testenv::run(ctl->mainButton());
    EXPECT_TRUE(stored());
}

TEST_F(Chain, UpiQrStepOnlyForTheUpiMode)
{
    KeyConst::saveString("upi_id", QStringLiteral("shop@upi"));
    KeyConst::saveString("upi_pm", QStringLiteral("2"));
    open();
    choose("1"); // cash: no QR
    testenv::run(ctl->mainButton());
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    EXPECT_TRUE(stored());

    DBOrder::deleteAll();
    open();
    choose("2");
    DialogScript::push("UPIQRDialog", std::nullopt);
    testenv::run(ctl->mainButton());
    EXPECT_EQ(DialogScript::opened(), QStringList{"UPIQRDialog"});
    EXPECT_FALSE(stored());
    DialogScript::push("UPIQRDialog", QVariant(QStringLiteral("continue")));
    testenv::run(ctl->mainButton());
    EXPECT_TRUE(stored());
}

TEST_F(Chain, CustomerBoundModes)
{
    KeyConst::saveString("amount_point", QStringLiteral("10"));
    std::vector<paymentdialogs::CustomerArgs> customerAsks;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        customerAsks.push_back(a);
        paymentdialogs::CustomerAnswer ans;
        ans.cust.name = QStringLiteral("Meera");
        ans.cust.phoneNo = QStringLiteral("9000000001");
        ans.comment = QStringLiteral("ring twice");
        co_return ans;
    };
    int loyaltyAsks = 0;
    paymentdialogs::openers().custLoyalty = [&](QWidget *, paymentdialogs::LoyaltyArgs)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        ++loyaltyAsks;
        co_return std::nullopt;
    };
    // FOC in any case: the customer dialog, not the loyalty dialog.
    open();
    choose("8");
    testenv::run(ctl->mainButton());
    EXPECT_EQ(customerAsks.size(), 1u);
    EXPECT_EQ(loyaltyAsks, 0);
    // Cash with a points rate goes through the loyalty dialog, which was closed.
    choose("1");
    testenv::run(ctl->mainButton());
    EXPECT_EQ(loyaltyAsks, 1);
    EXPECT_EQ(customerAsks.size(), 1u);

    // Split: the customer first, then the split dialog for that customer.
    KeyConst::saveString("amount_point", QStringLiteral("0"));
    KeyConst::saveVal("split_status", true);
    DBOrder::deleteAll();
    successShown.clear();
    open();
    choose("0");
    ASSERT_TRUE(model->selMode);
    ASSERT_EQ(model->selMode->id, "0");
    SplitPojo a, b;
    a.splitAmount = QStringLiteral("60.00");
    a.paymentMode = QStringLiteral("1");
    a.paymentModeText = payMode("1", "Cash");
    b.splitAmount = QStringLiteral("40.00");
    b.paymentMode = QStringLiteral("2");
    b.paymentModeText = payMode("2", "Card");
    DialogScript::pushFn("SplitDialog", [&](QWidget *content) -> DialogResult {
        auto *d = qobject_cast<SplitDialog *>(content);
        EXPECT_TRUE(d && d->model().custName == "Meera");
        return QVariant::fromValue(std::vector<SplitPojo>{a, b});
    });
    testenv::run(ctl->mainButton());
    EXPECT_EQ(customerAsks.size(), 2u);
    EXPECT_EQ(DialogScript::opened(), QStringList{"SplitDialog"});
    ASSERT_EQ(successShown.size(), 1u);
    const SendOrderPojo &rec = *successShown.back().orderRecord;
    ASSERT_TRUE(rec.splitData);
    EXPECT_EQ(rec.splitData->size(), 2u);
    EXPECT_EQ(rec.custName, "Meera");

    // Without the customer dialog in this version the sale waits.
    paymentdialogs::openers().customer = nullptr;
    DBOrder::deleteAll();
    closed.reset();
    open();
    choose("8");
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(closed);
}

TEST_F(Chain, QuickSettlement)
{
    quick = true;
    KeyConst::saveVal("split_status", true);
    args->paymentMode = payMode("0", "txt_split");
    DialogScript::push("SplitDialog", std::nullopt);
    open();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed); // split dialog closed: the dialog closes without a value
    EXPECT_FALSE(stored());

    closed.reset();
    args->paymentMode = payMode("1", "Cash");
    open();
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_TRUE(stored());
    EXPECT_TRUE(DialogScript::opened().size() == 1); // only the split dialog above

    // No mode at all: said so, and the cart goes back.
    closed.reset();
    args->paymentMode.reset();
    DBPaymentType::replaceAll({payMode("2", "Card")});
    open();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
    EXPECT_EQ(feedback.toasts().back(), "empty_payment_mode");
}

// A quick sale stores the bill in the mode the billing screen chose at one
// tap on PAY: while the switch is on, as it is shipped, the cashier is
// asked first and "no" stores nothing.
TEST_F(Chain, AQuickSaleIsAskedFirstWhileTheSwitchIsOn)
{
    quick = true;
    args->paymentMode = payMode("2", "Card");
    struct Case {
        const char *name;
        bool alert; // the switch
        std::optional<QString> answer;
        bool asked, sold;
    };
    // As shipped the switch is on.
    ASSERT_TRUE(KeyConst::defaultOnSwitches().contains("quickorder_alert"));
    const Case cases[] = {
        {"on, no", true, QStringLiteral("no"), true, false},
        {"on, closed", true, std::nullopt, true, false},
        {"on, yes", true, QStringLiteral("yes"), true, true},
        {"switched off", false, std::nullopt, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        DialogScript::clear();
        closed.reset();
        KeyConst::saveVal("quickorder_alert", c.alert);
        QString message;
        if (c.asked)
            DialogScript::pushFn("TrevkoQuestionDialog", [&](QWidget *q) -> DialogResult {
                for (const QLabel *l : q->findChildren<QLabel *>()) message += l->text() + QLatin1Char('|');
                if (!c.answer) return std::nullopt;
                return QVariant(*c.answer);
            });
        open();
        ASSERT_TRUE(closed);
        EXPECT_EQ(DialogScript::opened().contains("TrevkoQuestionDialog"), c.asked);
        if (c.asked) {
            EXPECT_TRUE(message.contains("100.00")) << message.toStdString();
            EXPECT_TRUE(message.contains("Card")) << message.toStdString();
        }
        EXPECT_EQ(stored(), c.sold);
        if (c.sold) EXPECT_EQ(*closed, "added");
        else EXPECT_FALSE(*closed); // the cart goes back
    }
}

// A quick wallet sale says whose wallet pays, through the wallet dialog.
TEST_F(Chain, QuickWalletSaleAsksWhoseWalletPays)
{
    quick = true;
    KeyConst::saveVal("canteen", true);
    CustomerPojo card;
    card.name = QStringLiteral("Card holder");
    card.phoneNo = QStringLiteral("9000000099");
    args->cardMembership = card;
    args->paymentMode = payMode("-6", "Wallet");
    std::vector<QString> asked;
    std::optional<paymentdialogs::WalletAnswer> answer;
    paymentdialogs::openers().canteenWallet = [&](QWidget *, QString payable)
        -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
        asked.push_back(payable);
        co_return answer;
    };
    // Closed without an answer: nothing is sold and the cart goes back.
    open();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "100.0");
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
    EXPECT_FALSE(stored());

    paymentdialogs::WalletAnswer a;
    a.cust.name = QStringLiteral("Ravi");
    a.cust.phoneNo = QStringLiteral("9000000005");
    a.bal = 20;
    answer = a;
    closed.reset();
    open();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    ASSERT_EQ(DBOrder::getCount(), 1);
    ASSERT_TRUE(ctl->lastSale && ctl->lastSale->record);
    const SendOrderPojo &rec = *ctl->lastSale->record;
    EXPECT_EQ(rec.payMode, "-6");
    EXPECT_EQ(rec.custName, "Ravi");
    EXPECT_EQ(rec.custPhone, "9000000005");
    EXPECT_EQ(rec.walletBal, "20.00");
}

TEST_F(Chain, CashBelowThePayableDoesNotCompleteTheSale)
{
    AppConst::dishorederlist = {cartLine("1", "1", "115", "Kettle")};
    struct Case {
        const char *cash;
        bool igst;              // the tax switch hides the part-payment button
        const char *toast;      // nullptr: the sale completes
        const char *returnCash;
    };
    const std::vector<Case> cases{
        {"100", false, "cash_below_payable_partial", nullptr},
        {"114.99", false, "cash_below_payable_partial", nullptr},
        {"100", true, "cash_below_payable", nullptr},
        {"115", false, nullptr, "0.0"},
        {"200", false, nullptr, "85.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cash) + (c.igst ? " with IGST" : ""));
        const int before = DBOrder::getCount();
        successShown.clear();
        closed.reset();
        open();
        ASSERT_EQ(model->money.fmt(model->grandTotal), "115.00");
        model->igstChosen = c.igst;
        model->setText(PaymentModel::Field::cash, QString::fromLatin1(c.cash));
        testenv::run(ctl->mainButton());
        if (c.toast) {
            ASSERT_FALSE(feedback.toasts().empty());
            EXPECT_EQ(feedback.toasts().back(), c.toast);
            EXPECT_FALSE(closed);
            EXPECT_EQ(DBOrder::getCount(), before);
            EXPECT_TRUE(successShown.empty());
            continue;
        }
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, "added");
        EXPECT_EQ(DBOrder::getCount(), before + 1);
        ASSERT_EQ(successShown.size(), 1u);
        EXPECT_EQ(successShown[0].orderRecord->paymentStatus, "paid");
        EXPECT_EQ(successShown[0].orderRecord->returnCash, c.returnCash);
    }
}

TEST_F(Chain, PartPayment)
{
    std::vector<paymentdialogs::CustomerArgs> asks;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        asks.push_back(a);
        co_return std::nullopt;
    };
    open();
    for (const char *bad : {"0", ".", "100", "120"}) {
        DialogScript::push("PartialDialog", QVariant(QString::fromLatin1(bad)));
        testenv::run(ctl->btnPartialClick());
        EXPECT_EQ(feedback.toasts().back(), "partial_amount_invalid") << bad;
        EXPECT_FALSE(model->partArray) << bad;
    }
    EXPECT_TRUE(asks.empty());
    // A walk-in sale with a part payment needs a customer.
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("40")));
    testenv::run(ctl->btnPartialClick());
    ASSERT_TRUE(model->partArray);
    EXPECT_EQ(rec::textForm(model->partArray->front(), "amount"), "40.00");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_TRUE(asks[0].partPayment);
    EXPECT_FALSE(stored());
    // Continue clears the part payment.
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(model->partArray);
}

// Free, pay later and the wallets settle only a whole bill: a part is never
// taken in one of them, whichever road leads to the part payment.
TEST_F(Chain, APartIsNeverTakenInAWholeBillMode)
{
    PaymentMode court = payMode("12", "Campus Wallet");
    court.fcWalletType = QStringLiteral("yes");
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("8", "FOC"), payMode("9", "rnpl"), court});
    for (const char *id : {"8", "9", "12"}) {
        SCOPED_TRACE(id);
        open();
        choose(id);
        ASSERT_TRUE(model->selMode);
        DialogScript::clear();
        DialogScript::push("PartialDialog", QVariant(QStringLiteral("30")));
        testenv::run(ctl->btnPartialClick());
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), "part_mode_whole_bill");
        EXPECT_FALSE(model->partArray);
        EXPECT_EQ(model->partialGuard(QStringLiteral("30")), "part_mode_whole_bill");
        EXPECT_FALSE(stored());
    }
    DialogScript::clear();
    // Cash still takes a part.
    open();
    choose("1");
    EXPECT_EQ(model->partialGuard(QStringLiteral("30")), "");
}

TEST_F(Chain, DeliveryChoicesMustBeMade)
{
    KeyConst::saveString("advance_order", QStringLiteral("true"));
    args->action = QStringLiteral("delivery");
    PlaceOrderGlobals::deliveryOrderMode = true;
    struct Case {
        const char *name;
        std::function<void(PaymentModel &)> edit;
        const char *toast;
    };
    const std::vector<Case> cases{
        {"no when", [](PaymentModel &m) { m.deliveryWhen.clear(); }, "empty_delivery_type"},
        {"no type", [](PaymentModel &m) { m.deliveryType.clear(); }, "empty_order_type"},
        {"advance without time", [](PaymentModel &m) { m.deliveryWhen = m.deliveryWhenOptions.value(1); },
         "empty_pickup_delivery_time"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.edit(*model);
        testenv::run(ctl->mainButton());
        EXPECT_EQ(feedback.toasts().back(), c.toast);
        testenv::run(ctl->btnPartialClick()); // the part payment checks them too
        EXPECT_EQ(feedback.toasts().back(), c.toast);
        EXPECT_TRUE(DialogScript::opened().isEmpty());
    }
    EXPECT_TRUE(server.requestsTo("delivery_order_add").empty());
}

// A loyalty customer on a delivery order still gets the customer dialog for
// the address, in any language.
TEST_F(Chain, DeliveryWithALoyaltyCustomerAsksForTheCustomer)
{
    AppLocalizations::init();
    args->action = QStringLiteral("delivery");
    args->reeloCust = Json::parse(R"({"phone":"98","name":"Ann","discount_type":"percentage","discount_value":"0"})");
    PlaceOrderGlobals::deliveryOrderMode = true;
    int customerAsks = 0;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        ++customerAsks;
        co_return std::nullopt;
    };
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        customerAsks = 0;
        // As the dialog sets it up, with the translated texts.
        model = std::make_unique<PaymentModel>(args);
        model->tr = [](const QString &k) { return AppLocalizations::instance().translate(k); };
        model->copyArgs();
        ctl = std::make_unique<PaymentController>(*model, &host);
        ctl->close = [this](std::optional<QString> r) { closed = r; };
        testenv::run(ctl->getInfo());
        choose("1");
        model->deliveryType = model->deliveryTypeOptions.value(type);
        ASSERT_NE(model->deliveryType, "delivery"); // the translated text
        testenv::run(ctl->mainButton());
        EXPECT_EQ(customerAsks, type == 1 ? 1 : 0);
    }
    AppLocalizations::resetForTests();
}

TEST_F(Chain, OwnLoyaltyPointsRedemption)
{
    KeyConst::saveString("amount_point", QStringLiteral("4"));
    KeyConst::saveVal("loyalty_offer", true);
    CustomerPojo cust;
    cust.name = QStringLiteral("Asha");
    cust.phoneNo = QStringLiteral("9000000004");
    cust.points = QStringLiteral("500");
    args->loyaltyCust = cust;
    open();
    DiscountPojo offer;
    offer.id = QStringLiteral("L1");
    offer.type = QStringLiteral("loyalty_points_wise");
    offer.discountType = QStringLiteral("amount");
    offer.discountAmt = QStringLiteral("20");
    offer.minimumLoyaltyBalance = QStringLiteral("200");
    model->discounts = {offer};
    model->discItems = {QStringLiteral("1")};
    model->tapOffer(0);
    ASSERT_DOUBLE_EQ(model->grandTotal, 80);
    testenv::run(ctl->mainButton());
    EXPECT_EQ(model->balLoyalty, "380"); // 500 - 200 + the payable 80
    ASSERT_EQ(successShown.size(), 1u);
    const SendOrderPojo &rec = *successShown[0].orderRecord;
    EXPECT_EQ(rec.custPhone, "9000000004");
    EXPECT_EQ(rec.redeemPoints.value_or(QString()).isEmpty(), false);
}

// Points taken off a cash bill come back as change, whatever cash was typed.
TEST_F(Chain, RedeemedPointsAreChangeOnTheCashTendered)
{
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    testenv::redeemTwentyPoints();
    struct Case {
        const char *cash;
        const char *returnCash;
    };
    const std::vector<Case> cases{{"100", "20.0"}, {"150", "70.0"}, {"", "0.0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cash);
        successShown.clear();
        closed.reset();
        open();
        choose("1");
        model->setText(PaymentModel::Field::cash, QString::fromLatin1(c.cash));
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, "80.00");
        EXPECT_EQ(rec.cash, c.cash);
        EXPECT_EQ(rec.returnCash, c.returnCash);
        EXPECT_DOUBLE_EQ(model->changeAmt, QString::fromLatin1(c.returnCash).toDouble());
    }
}

// A part is taken from what is left after the points, not from the bill before them.
TEST_F(Chain, PartPaymentAfterARedemptionIsBelowWhatIsLeft)
{
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    testenv::redeemTwentyPoints();
    struct Case {
        const char *part;
        const char *due; // nullptr: refused
    };
    const std::vector<Case> cases{{"80", nullptr}, {"90", nullptr}, {"100", nullptr}, {"50", "30.00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        successShown.clear();
        const int before = DBOrder::getCount();
        open();
        choose("1");
        DialogScript::push("PartialDialog", QVariant(QString::fromLatin1(c.part)));
        testenv::run(ctl->btnPartialClick());
        if (!c.due) {
            ASSERT_FALSE(feedback.toasts().empty());
            EXPECT_EQ(feedback.toasts().back(), "partial_amount_invalid");
            EXPECT_FALSE(model->partArray);
            EXPECT_EQ(DBOrder::getCount(), before);
            EXPECT_TRUE(successShown.empty());
            continue;
        }
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, "80.00");
        EXPECT_EQ(rec.partAmtDue, c.due);
        EXPECT_EQ(DBOrder::getCount(), before + 1);
    }
}

TEST_F(Chain, GatewayThatGivesNothingKeepsTheDialogOpen)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_sale", FakeOutletServer::Reply::json(Json::parse(R"({"success":"0"})")));
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(stored());
}

TEST_F(Chain, StoppedSaleWithAFreeItemKeepsTheTotalsForTheRetry)
{
    DBDishes::addDishes(Json::parse(R"([{"dishid":2,"cusineid":"1","dishname":"Cake","sold_by":"each","price":"50",
        "price_without_tax":"50","tax_amt":"0","tax_data":[]}])"));
    KeyConst::saveString("pin_manual_discount_status", QStringLiteral("disable"));
    struct Case {
        const char *name;
        std::function<void()> stop, clear;
        QString message;
    };
    const std::vector<Case> cases{
        {"numbering fails",
         [] {
             DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"),
                                              QStringLiteral("2026-12-14 11:00:00"), QStringLiteral("17")));
         },
         [] { DBOrder::deleteAll(); }, SaleRouter::kAllocationFailedMsg},
        {"LAN master unreachable", [] { KeyConst::saveString("retail_role", QStringLiteral("client")); },
         [] { KeyConst::saveString("retail_role", QString()); }, SaleRouter::kLanMasterFailedMsg},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        closed.reset();
        successShown.clear();
        AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
        open();
        model->discItems = {QStringLiteral("1"), QStringLiteral("2")};
        DiscountPojo offer;
        offer.id = QStringLiteral("31");
        offer.name = QStringLiteral("Free cake");
        offer.discountType = QStringLiteral("complementary");
        offer.itemId = QStringLiteral("2");
        model->discounts = {offer};
        model->tapDiscountSegment(QStringLiteral("amount"));
        model->setText(PaymentModel::Field::disAmt, QStringLiteral("10"));
        model->tapOffer(0);
        ASSERT_DOUBLE_EQ(model->grandTotal, 90);

        c.stop();
        testenv::run(ctl->mainButton());
        EXPECT_FALSE(closed);
        EXPECT_TRUE(successShown.empty());
        EXPECT_EQ(feedback.toasts().back(), c.message);
        ASSERT_EQ(AppConst::dishorederlist.size(), 2u); // the free cake is in the cart
        EXPECT_DOUBLE_EQ(model->dis_amt, 10);
        EXPECT_DOUBLE_EQ(model->grandTotal, 90);
        // Any recalculation (here a mode tap and back) shows the same bill.
        choose("2");
        EXPECT_DOUBLE_EQ(model->grandTotal, 90);
        choose("1");
        EXPECT_DOUBLE_EQ(model->grandTotal, 90);
        EXPECT_DOUBLE_EQ(model->dis_amt, 10);

        // The retry charges that bill; the free item's share is in the bill discount once.
        c.clear();
        testenv::run(ctl->mainButton());
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, "added");
        ASSERT_EQ(DBOrder::getCount(), 1);
        const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
        EXPECT_EQ(order["grand_total"], "90.00");
        EXPECT_EQ(order["bill_amt_discount"], "60.00");
        EXPECT_EQ(Json::parse(order["discount"].get<std::string>())["discount_amount"], "60.00");
        ASSERT_EQ(order["order"].size(), 2u);
        EXPECT_EQ(order["order"][1]["dishname"], "Cake");
        EXPECT_EQ(AppConst::dishorederlist.size(), 2u); // added once
    }
}

TEST_F(Chain, RoundedSaleRecordsTheOutletRule)
{
    // As the outlet configuration stores it.
    KeyConst::saveString("roundinfo", QStringLiteral(R"({"val_interval":"1","rule_tag":"1","rounding_id":"7"})"));
    KeyConst::saveVal("isRoundFmt", true);
    PaymentMode cash = payMode("1", "Cash");
    cash.isRoundingOn = QStringLiteral("on");
    DBPaymentType::replaceAll({cash, payMode("2", "Card"), payMode("8", "FOC")});
    AppConst::dishorederlist = {cartLine("1", "1", "99.6", "Tea")};
    args->grandTotal = 99.6;
    open();
    ASSERT_DOUBLE_EQ(model->grandTotal, 100);
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    ASSERT_EQ(DBOrder::getCount(), 1);
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order["grand_total"], "100.00");
    EXPECT_EQ(Json::parse(order["rounding_json"].get<std::string>()),
              Json::parse(R"({"rounding_id":"7","cash_rounding":"0.40","interval_val":"1","original_total":"99.60"})"));
}

// Rounding to the nearest 5: a bill of 98 is paid as 100. 17 points leave
// 81 of the bill, which the rule makes 80, not 83 with the first 2.00 of
// rounding kept.
TEST_F(Chain, TheCashRoundingIsAppliedAgainToWhatThePointsLeft)
{
    KeyConst::saveString("roundinfo", QStringLiteral(R"({"val_interval":"5","rule_tag":"1","rounding_id":"7"})"));
    KeyConst::saveVal("isRoundFmt", true);
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    PaymentMode cash = payMode("1", "Cash");
    cash.isRoundingOn = QStringLiteral("on");
    DBPaymentType::replaceAll({cash, payMode("2", "Card"), payMode("8", "FOC")});
    paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        const QString left = rec::numberText(Money::parse(a.payable) - 17);
        r.map = Json{{"payamt", ss(left)}, {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                     {"json", Json{{"redeem_points", "17"}, {"redeem_amount", "17"}, {"points_per_one_currency", "1"}}}};
        co_return r;
    };
    AppConst::dishorederlist = {cartLine("1", "1", "98", "Tea")};
    args->grandTotal = 98;
    open();
    ASSERT_DOUBLE_EQ(model->grandTotal, 100);
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    ASSERT_EQ(DBOrder::getCount(), 1);
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order["grand_total"], "80.00");
    EXPECT_EQ(Json::parse(order["rounding_json"].get<std::string>()),
              Json::parse(R"({"rounding_id":"7","cash_rounding":"-1.00","interval_val":"5","original_total":"81.00"})"));
    KeyConst::saveString("amount_point", QStringLiteral("0"));
}

// The same bill of 98 rounded to the nearest 5 (payable 100), 17 points
// redeemed from the part payment's loyalty step and 50.00 paid now: what the
// points left is 81, which the rule makes 80, so 30.00 is still due, not 33.00.
TEST_F(Chain, APartPaymentAfterPointsAppliesTheCashRoundingAgain)
{
    KeyConst::saveString("roundinfo", QStringLiteral(R"({"val_interval":"5","rule_tag":"1","rounding_id":"7"})"));
    KeyConst::saveVal("isRoundFmt", true);
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    PaymentMode cash = payMode("1", "Cash");
    cash.isRoundingOn = QStringLiteral("on");
    DBPaymentType::replaceAll({cash, payMode("2", "Card"), payMode("8", "FOC")});
    paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        const QString left = rec::numberText(Money::parse(a.payable) - 17);
        r.map = Json{{"payamt", ss(left)}, {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                     {"json", Json{{"redeem_points", "17"}, {"redeem_amount", "17"}, {"points_per_one_currency", "1"}}}};
        co_return r;
    };
    AppConst::dishorederlist = {cartLine("1", "1", "98", "Tea")};
    args->grandTotal = 98;
    open();
    ASSERT_DOUBLE_EQ(model->grandTotal, 100);
    choose("1");
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("50")));
    testenv::run(ctl->btnPartialClick());
    ASSERT_EQ(DBOrder::getCount(), 1) << "expected the part-paid sale stored, got " << DBOrder::getCount() << " rows";
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order.value("grand_total", Json()), "80.00")
        << "expected grand_total 80.00 (81 left by the points, rounded to 5), got " << order.value("grand_total", Json()).dump();
    ASSERT_EQ(successShown.size(), 1u);
    EXPECT_EQ(successShown[0].orderRecord->partAmtDue, "30.00")
        << "expected 30.00 due after 50.00 paid, got " << successShown[0].orderRecord->partAmtDue.value_or("-").toStdString();
    const Json rounding = Json::parse(order.value("rounding_json", std::string("{}")));
    EXPECT_EQ(rounding.value("cash_rounding", Json()), "-1.00")
        << "expected cash_rounding -1.00, got " << rounding.value("cash_rounding", Json()).dump();
    KeyConst::saveString("amount_point", QStringLiteral("0"));
}

TEST_F(Chain, AModeWithoutRoundingPaysTheBillToTheMinorUnit)
{
    KeyConst::saveString("roundinfo", QStringLiteral(R"({"val_interval":"1","rule_tag":"1","rounding_id":"7"})"));
    KeyConst::saveVal("isRoundFmt", true);
    PaymentMode cash = payMode("1", "Cash");
    cash.isRoundingOn = QStringLiteral("on");
    DBPaymentType::replaceAll({cash, payMode("2", "Card"), payMode("8", "FOC")});
    AppConst::dishorederlist = {cartLine("1", "1", "99.6", "Tea")};
    args->grandTotal = 99.6;
    open();
    ASSERT_DOUBLE_EQ(model->grandTotal, 100); // cash first
    choose("2");
    EXPECT_DOUBLE_EQ(model->grandTotal, 99.6);
    EXPECT_DOUBLE_EQ(model->roundiff, 0);
    choose("1");
    EXPECT_DOUBLE_EQ(model->grandTotal, 100); // and back
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    ASSERT_EQ(DBOrder::getCount(), 1);
    const Json order = Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString());
    EXPECT_EQ(order["grand_total"], "99.60");
    EXPECT_EQ(order["pay_mode"], "2");
    EXPECT_EQ(Json::parse(order["rounding_json"].get<std::string>())["cash_rounding"], "0.00");
}

} // namespace

// Skipping a loyalty programme skips none of the customer rules.
TEST_F(Chain, CustomerRulesHoldAfterALoyaltyDialog)
{
    struct Case {
        const char *name;
        bool bingage;
        const char *mode;
        std::function<void()> setup;
        int loyaltyAsks;
        bool customerAsked; // else the sale is stored with no customer
    };
    const std::vector<Case> cases{
        {"Bingage, FOC", true, "8", [] {}, 0, true},
        {"Bingage, RNPL", true, "9", [] {}, 0, true},
        {"Bingage skipped, customer required", true, "1", [] { KeyConst::saveVal("tcust", true); }, 1, true},
        {"Bingage skipped, package in the cart", true, "1", [this] { args->isPackExist = true; }, 1, true},
        {"Bingage skipped, nothing required", true, "1", [] {}, 1, false},
        {"own loyalty skipped, customer required", false, "1", [] { KeyConst::saveVal("tcust", true); }, 1, true},
        {"own loyalty skipped, nothing required", false, "1", [] {}, 1, false},
    };
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card"), payMode("8", "FOC"), payMode("9", "rnpl")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveVal("tcust", false);
        KeyConst::saveVal("bingage_loyalty", false);
        KeyConst::saveString("amount_point", QStringLiteral("0"));
        args->isPackExist = false;
        if (c.bingage)
            bingageOn();
        else
            KeyConst::saveString("amount_point", QStringLiteral("1"));
        c.setup();
        int loyaltyAsks = 0;
        std::vector<paymentdialogs::CustomerArgs> customerAsks;
        paymentdialogs::openers().bingage = [&](QWidget *, std::optional<CustomerPojo>, QString)
            -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> {
            ++loyaltyAsks;
            co_return Json("skip");
        };
        paymentdialogs::openers().custLoyalty = [&](QWidget *, paymentdialogs::LoyaltyArgs)
            -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
            ++loyaltyAsks;
            paymentdialogs::LoyaltyAnswer r;
            r.kind = paymentdialogs::LoyaltyAnswer::Kind::skip;
            co_return r;
        };
        paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs a)
            -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
            customerAsks.push_back(a);
            co_return std::nullopt;
        };
        const int before = DBOrder::getCount();
        open();
        choose(c.mode);
        testenv::run(ctl->mainButton());
        EXPECT_EQ(loyaltyAsks, c.loyaltyAsks);
        if (c.customerAsked) {
            ASSERT_EQ(customerAsks.size(), 1u);
            EXPECT_EQ(customerAsks[0].modeName, model->selMode->type.value_or(QString()));
            EXPECT_EQ(DBOrder::getCount(), before); // the customer dialog was closed
        } else {
            EXPECT_TRUE(customerAsks.empty());
            EXPECT_EQ(DBOrder::getCount(), before + 1);
        }
    }
}

TEST_F(Chain, BingageRedemptionIsRecordedWithBingageOnlyAfterTheSaleIsStored)
{
    // A line that takes a discount: a redemption comes off the bill.
    storeItems({{1, "Tea", "50", true}});
    AppConst::selidlist = {1};
    bingageOn();
    std::optional<Json> answer;
    std::vector<QString> payables;
    paymentdialogs::openers().bingage = [&](QWidget *, std::optional<CustomerPojo>, QString payable)
        -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> {
        payables.push_back(payable);
        co_return answer;
    };
    // Closed without a result: the payment dialog stays, nothing is recorded.
    open();
    choose("1");
    testenv::run(ctl->mainButton());
    EXPECT_EQ(payables, std::vector<QString>{"100.0"});
    EXPECT_FALSE(stored());

    answer = Json::parse(R"({"action":"redeem","custName":"Anil Mehta","custPhone":"9000000012","payAmt":20,)"
                         R"("bill":{"contactNo":"9000000012","invoiceNo":"2026-12-14 12:00:00","redeemVerify":"O1"}})");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(stored());
    ASSERT_EQ(successShown.size(), 1u);
    const SendOrderPojo &rec = *successShown[0].orderRecord;
    EXPECT_EQ(rec.custName, "Anil Mehta");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("bingage_transaction_billing").empty(); }));
    const auto sent = server.requestsTo("bingage_transaction_billing");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["invoiceNo"], rec.orderNo.value_or(QString()).toStdString());
    EXPECT_EQ(sent[0].json()["redeemVerify"], "O1");
    AppConst::selidlist.clear();
}

// A redemption the dialog answers takes from the bill; one below 0 (which
// would add to it) counts as none.
TEST_F(Chain, BingageRedemptionOnlyEverLowersTheBill)
{
    storeItems({{1, "Tea", "50", true}});
    AppConst::selidlist = {1};
    bingageOn();
    Json answer;
    answerBingageWith(answer);
    struct Case { Json payAmt; const char *billDiscount; };
    for (const Case &c : {Case{20, "20.00"}, Case{-50, "0.00"}, Case{"-50", "0.00"}, Case{0, "0.00"}}) {
        SCOPED_TRACE(c.payAmt.dump());
        answer = Json{{"action", "redeem"}, {"custName", "Anil Mehta"}, {"custPhone", "9000000012"}, {"payAmt", c.payAmt},
                      {"bill", Json{{"contactNo", "9000000012"}, {"redeemVerify", "O1"}}}};
        const size_t before = successShown.size();
        open();
        choose("1");
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), before + 1);
        const SendOrderPojo &rec = *successShown.back().orderRecord;
        EXPECT_EQ(rec.billAmtDiscount, c.billDiscount);
    }
    AppConst::selidlist.clear();
}

namespace {

// A newest outbox row that cannot be read makes the next bill number fail.
void breakNumbering()
{
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"),
                                     QStringLiteral("2026-12-14 11:00:00"), QStringLiteral("17")));
}

Json pendingOrder() { return Json::parse(DBOrder::getPending()->orderdata.value_or(QString()).toStdString()); }

// The electronic-payment dialog of a terminal, answering with a transaction.
struct PayingTerminal final : PaymentDialogs {
    std::vector<QString> amounts;
    PayingTerminal() { PaymentDialogs::install(this); }
    ~PayingTerminal() override { PaymentDialogs::install(nullptr); }
    QCoro::Task<std::optional<QString>> onlineTrans(QWidget *, QString, QString, QString, QString amount, Json,
                                                    QString) override
    {
        amounts.push_back(amount);
        std::optional<QString> txn = QStringLiteral("TXN-%1").arg(amounts.size());
        co_return txn;
    }
    QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *) override { co_return std::nullopt; }
};

} // namespace

// A redemption lowers the bill on its way to the sale; when the sale then
// stops, the dialog shows the bill as it was and the next try starts there.
TEST_F(Chain, AStoppedTryLeavesTheBillAsItWas)
{
    struct Case {
        const char *name;
        std::function<void()> setup;
        bool partial;
        const char *grandTotal; // stored by the retry
        const char *billDiscount;
        int loyaltyAsks; // over both tries
    };
    int bingageAsks = 0;
    // The points dialog takes 20 off whatever payable it is shown.
    const auto ownPoints = [] {
        KeyConst::saveString("amount_point", QStringLiteral("1"));
        paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs a)
            -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
            paymentdialogs::LoyaltyAnswer r;
            r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
            const QString left = rec::numberText(Money::parse(a.payable) - 20);
            r.map = Json{{"payamt", ss(left)}, {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                         {"json", Json{{"redeem_points", "20"}, {"redeem_amount", "20"}, {"points_per_one_currency", "1"}}}};
            co_return r;
        };
    };
    const std::vector<Case> cases{
        {"own points, whole bill", ownPoints, false, "80.00", nullptr, 0},
        {"own points, part payment", ownPoints, true, "80.00", nullptr, 0},
        // Bingage took the points once: the retry counts that redemption.
        {"Bingage", [this, &bingageAsks] {
             bingageOn();
             paymentdialogs::openers().bingage = [&bingageAsks](QWidget *, std::optional<CustomerPojo>, QString)
                 -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> {
                 ++bingageAsks;
                 co_return Json{{"action", "redeem"}, {"custName", "Anil"}, {"custPhone", "9000000012"},
                                {"payAmt", 20}, {"bill", Json{{"contactNo", "9000000012"}, {"redeemVerify", "O1"}}}};
             };
         }, false, "80.00", "20.00", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        KeyConst::saveVal("bingage_loyalty", false);
        KeyConst::saveString("amount_point", QStringLiteral("0"));
        PlaceOrderGlobals::startNewSale();
        bingageAsks = 0;
        successShown.clear();
        closed.reset();
        c.setup();
        open();
        model->discItems = {QStringLiteral("1")}; // the tea takes a bill discount
        choose("1");
        ASSERT_DOUBLE_EQ(model->grandTotal, 100);
        auto tap = [&] {
            if (c.partial) {
                DialogScript::push("PartialDialog", QVariant(QStringLiteral("50")));
                testenv::run(ctl->btnPartialClick());
            } else {
                testenv::run(ctl->mainButton());
            }
        };
        breakNumbering();
        tap();
        EXPECT_EQ(feedback.toasts().back(), SaleRouter::kAllocationFailedMsg);
        EXPECT_FALSE(closed);
        EXPECT_DOUBLE_EQ(model->grandTotal, 100);
        EXPECT_DOUBLE_EQ(model->dis_amt, 0);
        EXPECT_FALSE(model->bingageDiscount);

        DBOrder::deleteAll();
        tap();
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, "added");
        ASSERT_EQ(DBOrder::getCount(), 1);
        const Json order = pendingOrder();
        EXPECT_EQ(order["grand_total"], c.grandTotal);
        if (c.billDiscount) EXPECT_EQ(order["bill_amt_discount"], c.billDiscount);
        EXPECT_EQ(bingageAsks, c.loyaltyAsks);
    }
}

// The customer paid by terminal on a try that then stopped: the retry, even
// from a new dialog, settles with that payment instead of charging again.
TEST_F(Chain, ATerminalPaymentTakenOnAStoppedTrySettlesTheRetry)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    open();
    choose("2");
    breakNumbering();
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});

    DBOrder::deleteAll();
    open(); // the cashier closed the dialog and pays the same cart again
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(terminal.amounts.size(), 1u);
    EXPECT_EQ(server.requestsTo("nmi_initiate_transaction").size(), 1u);
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-1");

    // The next sale is charged on its own.
    DBOrder::deleteAll();
    closed.reset();
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(terminal.amounts.size(), 2u);
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-2");
}

// A food-court try whose answer was lost may be on the food court's book:
// a try by a terminal mode next is refused before the terminal charges the
// customer, and the food-court retry is the same sale.
TEST_F(Chain, ATryUnansweredOnARoadRefusesAnotherModeBeforeTheTerminal)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PaymentMode court = payMode("12", "Campus Wallet");
    court.fcWalletType = QStringLiteral("yes");
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card"), court});
    server.setReply("food_court_order_add", FakeOutletServer::Reply::dropped());
    // The food court's wallet dialog finds its card holder.
    paymentdialogs::openers().foodCourtWallet = [](QWidget *, QString)
        -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
        paymentdialogs::WalletAnswer a;
        a.cust.name = QStringLiteral("Priya");
        a.cust.phoneNo = QStringLiteral("9000000011");
        co_return a;
    };
    PayingTerminal terminal;
    open();
    choose("12");
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(server.requestsTo("food_court_order_add").size(), 1u);

    choose("2");
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(terminal.amounts.empty()) << terminal.amounts.size() << " terminal charges";
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_TRUE(feedback.toasts().back().contains(QStringLiteral("(100.00 Campus Wallet)")))
        << "expected a word of the try of 100.00 Campus Wallet, got: " << feedback.toasts().back().toStdString();
    EXPECT_EQ(server.requestsTo("food_court_order_add").size(), 1u);

    server.setReply("food_court_order_add", FakeOutletServer::Reply::raw(R"({"status":200})"));
    choose("12");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    const auto sent = server.requestsTo("food_court_order_add");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].json()["order_no"], sent[0].json()["order_no"]);
    EXPECT_EQ(DBOrder::getCount(), 1);
}

// The till restarts between a try whose terminal took the payment and the
// retry of the same bill: the payment was kept in the database with the
// sale, so the retry settles with it and the card is charged once.
TEST_F(Chain, ATerminalPaymentTakenBeforeARestartSettlesTheRetry)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    open();
    choose("2");
    breakNumbering();
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});

    DBOrder::deleteAll();
    PlaceOrderGlobals::startNewSale(); // what the till held in memory is gone
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(terminal.amounts.size(), 1u) << "the card was charged again after the restart";
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-1");

    // Stored with the sale, the payment is spent: the next sale, after
    // another restart, is charged on its own.
    DBOrder::deleteAll();
    PlaceOrderGlobals::startNewSale();
    closed.reset();
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(terminal.amounts.size(), 2u);
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-2");
}

// A card try of 100.00 took the payment and then stopped. Saving the same
// cart as an estimate in the card mode neither settles with that payment nor
// spends it: the estimate is refused and said, and the bill paid by card
// afterwards settles with the payment taken, the card charged once.
TEST_F(Chain, AnEstimateLeavesAKeptCardPaymentToItsBill)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    open();
    choose("2");
    breakNumbering();
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});
    DBOrder::deleteAll();
    {
        PlaceOrderProvider provider;
        provider.setEstimateOrder(true);
        open();
        choose("2");
        testenv::run(ctl->mainButton());
        EXPECT_FALSE(closed) << "expected the estimate refused while the card payment is kept, got it closed as "
                             << (closed && *closed ? closed->value().toStdString() : std::string("-"));
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_TRUE(feedback.toasts().back().contains(QStringLiteral("100.00")))
            << "expected a word of the kept payment of 100.00, got: " << feedback.toasts().back().toStdString();
        provider.setEstimateOrder(false);
    }
    closed.reset();
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(terminal.amounts.size(), 1u) << "expected the bill settled with the kept payment (1 charge), got "
                                           << terminal.amounts.size() << " charges";
    EXPECT_EQ(pendingOrder().value("txn_id", Json()), "TXN-1");
}

// A card payment taken on a try that then stopped belongs to that customer's
// bill. After a restart the cart is rung again from nothing; the next bill is
// another customer's (other goods, same total, same card mode) and is charged
// at the terminal on its own, not settled with the first customer's payment.
TEST_F(Chain, AnotherCustomersBillAfterARestartIsChargedOnItsOwn)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    open();
    choose("2");
    breakNumbering();
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});
    const QString firstNo = model->orderNo;

    // Restart. The first customer has gone; the next one buys a coffee of 100.
    DBOrder::deleteAll();
    PlaceOrderGlobals::reset();
    AppConst::dishorederlist = {cartLine("4", "1", "100", "Coffee")};
    args->orderNo = QStringLiteral("ORD-7");
    open();
    ASSERT_DOUBLE_EQ(model->grandTotal, 100);
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(terminal.amounts.size(), 2u)
        << "expected the second customer's card charged 100.00 (2 terminal charges), got " << terminal.amounts.size()
        << " charge(s): the bill settled with the payment taken for " << firstNo.toStdString();
    const Json order = pendingOrder();
    EXPECT_EQ(order.value("txn_id", Json()), "TXN-2")
        << "expected txn_id TXN-2, got " << order.value("txn_id", Json()).dump();
}

// A quick sale shows no controls: a try that stops without storing the sale
// gives the cart back with its message, and a terminal payment it took
// settles the next tap instead of a second charge.
TEST_F(Chain, AQuickSaleThatStopsGivesTheCartBack)
{
    quick = true;
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    args->paymentMode = payMode("2", "Card");
    PayingTerminal terminal;
    breakNumbering();
    open();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kAllocationFailedMsg);
    EXPECT_EQ(DBOrder::getCount(), 1); // only the unreadable row
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});

    DBOrder::deleteAll();
    closed.reset();
    open(); // PAY tapped again on the same cart
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(terminal.amounts.size(), 1u);
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-1");
}

// The terminal's dialog closed without a payment: nothing is stored and the
// cart comes back.
TEST_F(Chain, AQuickSaleWhoseTerminalTookNothingGivesTheCartBack)
{
    struct Declining final : PaymentDialogs {
        int asked = 0;
        Declining() { PaymentDialogs::install(this); }
        ~Declining() override { PaymentDialogs::install(nullptr); }
        QCoro::Task<std::optional<QString>> onlineTrans(QWidget *, QString, QString, QString, QString, Json,
                                                        QString) override
        {
            ++asked;
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *) override { co_return std::nullopt; }
    } terminal;
    quick = true;
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    args->paymentMode = payMode("2", "Card");
    open();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
    EXPECT_EQ(terminal.asked, 1);
    EXPECT_EQ(DBOrder::getCount(), 0);
}

namespace {

using namespace std::chrono_literals;

// The payment dialog of a client counter, its sales going to a LAN master.
class LanChain : public Chain {
protected:
    void SetUp() override
    {
        Chain::SetUp();
        ASSERT_TRUE(master.start());
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
        KeyConst::saveString("kserver_port", QString::number(master.port()));
    }
    // A Continue tap whose hand-over is moved on by hand: the 300 ms between
    // registration and sale, and the 12 s wait when the master is silent.
    // `meanwhile` runs while the sale is on its way.
    void tapThroughMaster(const std::function<void()> &meanwhile = {}, bool part = false)
    {
        clock.setAutoAdvance(false);
        bool done = false;
        const int regs = master.registrations;
        const size_t sales = master.sales.size();
        auto body = [this, &done, part]() -> QCoro::Task<void> {
            if (part)
                co_await ctl->btnPartialClick();
            else
                co_await ctl->mainButton();
            done = true;
        };
        auto task = body();
        testenv::waitUntil([&] { return done || (master.registrations > regs && clock.pendingDelays() >= 2); });
        if (meanwhile) meanwhile();
        if (!done) clock.advance(300ms);
        testenv::waitUntil([&] { return done || master.sales.size() > sales; });
        if (!done && master.silent) clock.advance(12s);
        if (!testenv::waitUntil([&] { return done; })) {
            ADD_FAILURE() << "the tap did not finish";
            std::abort(); // the coroutine still refers to this frame
        }
        clock.setAutoAdvance(true);
    }

    FakeLanMaster master;
};

} // namespace

// A second tap while the sale is with the master does nothing: one sale,
// one number, one success.
TEST_F(LanChain, ContinueTakesOneTapWhileTheSaleIsOnItsWay)
{
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    open();
    tapThroughMaster([this] { testenv::run(ctl->mainButton()); });
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(master.sales.size(), 1u);
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_EQ(successShown.size(), 1u);
}

// The master took the sale but its answer never came: the cashier is told
// the outcome is unknown, and paying again from a new dialog asks the master
// about the same sale.
TEST_F(LanChain, AnUnansweredHandOverIsAskedAboutAgainFromANewDialog)
{
    master.silent = true;
    open();
    tapThroughMaster();
    EXPECT_FALSE(closed);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanMasterNoAnswerMsg);
    EXPECT_EQ(DBOrder::getCount(), 0);
    ASSERT_EQ(master.uids.size(), 1u);

    master.silent = false;
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    open(); // a new payment dialog for the same cart
    tapThroughMaster();
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    ASSERT_EQ(master.uids.size(), 2u);
    EXPECT_EQ(master.uids[1], master.uids[0]);
    EXPECT_EQ(DBOrder::getCount(), 1);

    // The next sale is a sale of its own.
    closed.reset();
    open();
    tapThroughMaster();
    ASSERT_EQ(master.uids.size(), 3u);
    EXPECT_NE(master.uids[2], master.uids[0]);
}

// A part of 40.00 of a bill of 100 paid in cash and handed to the master,
// its answer lost. A minute later the cashier pays the same part of 40.00 in
// cash again: it is the same try, asked of the master about the same sale,
// not refused as a try paid another way (which would leave a cart that can
// be neither paid, parked nor cleared).
TEST_F(LanChain, TheSamePartPaidAgainAfterALostHandOverIsAskedOfTheMaster)
{
    answerCustomerWithMeera();
    master.silent = true;
    open();
    choose("1");
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("40")));
    tapThroughMaster({}, true);
    EXPECT_FALSE(closed);
    ASSERT_EQ(master.uids.size(), 1u);

    master.silent = false;
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    clock.advance(std::chrono::seconds(60));
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("40")));
    tapThroughMaster({}, true);
    EXPECT_EQ(master.uids.size(), 2u)
        << "expected the same 40.00 cash part asked of the master (2 hand-overs), got " << master.uids.size()
        << "; last word to the cashier: "
        << (feedback.toasts().empty() ? std::string("-") : feedback.toasts().back().toStdString());
    ASSERT_TRUE(closed) << "expected the sale stored as added, got the dialog still open";
    EXPECT_EQ(*closed, "added");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

namespace {

SplitPojo splitPart(const char *amount, const PaymentMode &mode)
{
    SplitPojo p;
    p.splitAmount = QString::fromLatin1(amount);
    p.paymentMode = mode.id;
    p.paymentModeText = mode;
    return p;
}

} // namespace

// The customer paid 100.00 by card on a try that then stopped: the bill
// settles with that payment or not at all. Another mode, a split or another
// amount is refused with what was paid and how, and nothing is charged or
// stored; the same mode and amount then settles with the card payment.
TEST_F(Chain, AnApprovedTerminalPaymentRefusesAnyOtherWayOrAmount)
{
    struct Tables {
        Tables() { AppLocalizations::init(); }
        ~Tables() { AppLocalizations::resetForTests(); }
    } tables;
    const QString refusal = AppLocalizations::instance().translate("terminal_payment_kept").arg("100.00", "Card");
    ASSERT_TRUE(refusal.contains("100.00"));
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    open();
    choose("2");
    breakNumbering();
    testenv::run(ctl->mainButton());
    EXPECT_FALSE(closed);
    ASSERT_EQ(terminal.amounts, std::vector<QString>{"100.00"});
    DBOrder::deleteAll();

    struct Case {
        const char *name;
        const char *mode;
        double grandTotal;
        bool split;
    };
    const Case cases[] = {
        {"cash", "1", 100, false},
        {"card for another amount", "2", 120, false},
        {"a split", "1", 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        args->grandTotal = c.grandTotal;
        // A line added after the card went in: the bill is now more.
        if (c.grandTotal != 100) AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea"), cartLine("3", "1", "20", "Bun")};
        quick = c.split;
        if (c.split) {
            // The quick split dialog opens with the payment dialog.
            KeyConst::saveVal("split_status", true);
            args->paymentMode = payMode("0", "txt_split");
            DialogScript::push("SplitDialog", QVariant::fromValue(std::vector<SplitPojo>{
                splitPart("60.00", payMode("1", "Cash")), splitPart("40.00", payMode("1", "Cash"))}));
            open();
        } else {
            open();
            ASSERT_DOUBLE_EQ(model->grandTotal, c.grandTotal);
            choose(c.mode);
            model->setText(PaymentModel::Field::cash, QStringLiteral("150"));
            testenv::run(ctl->mainButton());
        }
        // A quick split shows no controls to go on from: the cart comes back.
        if (c.split) {
            ASSERT_TRUE(closed);
            EXPECT_FALSE(*closed);
            closed.reset();
        } else {
            EXPECT_FALSE(closed);
        }
        EXPECT_EQ(DBOrder::getCount(), 0);
        EXPECT_EQ(terminal.amounts.size(), 1u);
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), refusal);
        args->paymentMode.reset();
        AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
    }

    args->grandTotal = 100;
    quick = false;
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(closed);
    EXPECT_EQ(terminal.amounts.size(), 1u);
    EXPECT_EQ(pendingOrder()["txn_id"], "TXN-1");
}

// A split part in a terminal mode would be stored as paid with no
// transaction: such modes are no split parts, and a split holding one anyway
// is refused before anything is charged or stored.
TEST_F(Chain, TerminalModesAreNoSplitParts)
{
    quick = true;
    KeyConst::saveVal("split_status", true);
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    args->paymentMode = payMode("0", "txt_split");
    std::vector<QString> offered;
    DialogScript::pushFn("SplitDialog", [&](QWidget *content) -> DialogResult {
        if (auto *d = qobject_cast<SplitDialog *>(content))
            for (const PaymentMode &m : d->model().types) offered.push_back(m.id.value_or(QString()));
        return QVariant::fromValue(std::vector<SplitPojo>{splitPart("60.00", payMode("1", "Cash")),
                                                          splitPart("40.00", payMode("2", "Card"))});
    });
    open();
    EXPECT_EQ(offered, std::vector<QString>{"1"}); // Card is the terminal's; FOC settles whole bills
    EXPECT_EQ(feedback.toasts().back(), "invalid_split");
    EXPECT_FALSE(stored());
    EXPECT_TRUE(server.requestsTo("nmi_initiate_transaction").empty());
}

// A split part pays its own mode's extra charge on its amount.
TEST_F(Chain, SplitPartsPayTheirModesExtraCharge)
{
    quick = true;
    KeyConst::saveVal("split_status", true);
    KeyConst::saveString("payment_wise_charges", QStringLiteral("enable"));
    const PaymentMode cash = payMode("1", "Cash"), card = payMode("2", "Card", "2");
    DBPaymentType::replaceAll({cash, card});
    struct Case {
        const char *name;
        std::vector<SplitPojo> parts;
        const char *grandTotal;
        std::vector<const char *> partAmounts;
        const char *charge; // nullptr: none
    };
    const std::vector<Case> cases{
        {"60 cash + 40 card", {splitPart("60.00", cash), splitPart("40.00", card)}, "100.80", {"60.00", "40.80"}, "0.80"},
        {"one card row", {splitPart("100.00", card)}, "102.00", {"102.00"}, "2.00"},
        {"cash only", {splitPart("100.00", cash)}, "100.00", {"100.00"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        closed.reset();
        args->paymentMode = payMode("0", "txt_split");
        const std::vector<SplitPojo> parts = c.parts;
        DialogScript::push("SplitDialog", QVariant::fromValue(parts));
        open();
        ASSERT_TRUE(closed);
        ASSERT_EQ(*closed, "added");
        const Json order = pendingOrder();
        EXPECT_EQ(order["grand_total"], c.grandTotal);
        ASSERT_EQ(order["split_data"].size(), c.partAmounts.size());
        for (size_t i = 0; i < c.partAmounts.size(); ++i) EXPECT_EQ(order["split_data"][i]["split_amount"], c.partAmounts[i]);
        if (!c.charge) {
            EXPECT_TRUE(!order.contains("extra_charges") || order["extra_charges"].is_null() || order["extra_charges"] == "");
            continue;
        }
        const Json charges = Json::parse(order["extra_charges"].get<std::string>());
        ASSERT_EQ(charges.size(), 1u);
        EXPECT_EQ(charges[0]["payment_mode_name"], "Card");
        EXPECT_EQ(charges[0]["charges_per"], "2");
        EXPECT_EQ(charges[0]["charges_value"], c.charge);
    }
}

// A part paid in a mode with an extra charge pays it on what it pays; the
// rest stays due without a charge of that mode.
TEST_F(Chain, APartPaysItsModesChargeOnThePartOnly)
{
    KeyConst::saveString("payment_wise_charges", QStringLiteral("enable"));
    DBPaymentType::replaceAll({payMode("1", "Cash"), payMode("2", "Card", "2")});
    paymentdialogs::openers().customer = [](QWidget *, paymentdialogs::CustomerArgs)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        paymentdialogs::CustomerAnswer ans;
        ans.cust.name = QStringLiteral("Meera");
        ans.cust.phoneNo = QStringLiteral("9000000001");
        co_return ans;
    };
    open();
    choose("2");
    ASSERT_DOUBLE_EQ(model->ptCharge, 2); // the whole bill by card
    // A try that stores nothing leaves the whole bill's charge in place.
    breakNumbering();
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("50")));
    testenv::run(ctl->btnPartialClick());
    EXPECT_FALSE(closed);
    EXPECT_DOUBLE_EQ(model->grandTotal, 102);
    EXPECT_DOUBLE_EQ(model->ptCharge, 2);

    DBOrder::deleteAll();
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("50")));
    testenv::run(ctl->btnPartialClick());
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "added");
    const Json order = pendingOrder();
    EXPECT_EQ(order["grand_total"], "101.00");
    EXPECT_EQ(order["part_amt_due"], "51.00");
    EXPECT_EQ(Json::parse(order["part_payment_amt"].get<std::string>())[0]["amount"], "50.00");
    const Json charges = Json::parse(order["extra_charges"].get<std::string>());
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0]["payment_mode_name"], "Card");
    EXPECT_EQ(charges[0]["charges_value"], "1.00");
}

// With the own loyalty offer on, the part-payment button still takes a
// part: the part dialog asks for it and the sale keeps the rest due, with
// the member's points offer when one is chosen.
TEST_F(Chain, APartPaymentWithTheOwnLoyaltyOfferOnTakesAPart)
{
    KeyConst::saveString("amount_point", QStringLiteral("4"));
    KeyConst::saveVal("loyalty_offer", true);
    CustomerPojo cust;
    cust.name = QStringLiteral("Asha");
    cust.phoneNo = QStringLiteral("9000000004");
    cust.points = QStringLiteral("500");
    args->loyaltyCust = cust;
    struct Case {
        const char *name;
        bool pointsOffer;
        const char *grand, *due;
    };
    for (const Case &c : {Case{"member", false, "100.00", "70.00"}, Case{"points offer", true, "80.00", "50.00"}}) {
        SCOPED_TRACE(c.name);
        DBOrder::deleteAll();
        closed.reset();
        open();
        if (c.pointsOffer) {
            DiscountPojo offer;
            offer.id = QStringLiteral("L1");
            offer.type = QStringLiteral("loyalty_points_wise");
            offer.discountType = QStringLiteral("amount");
            offer.discountAmt = QStringLiteral("20");
            offer.minimumLoyaltyBalance = QStringLiteral("200");
            model->discounts = {offer};
            model->discItems = {QStringLiteral("1")};
            model->tapOffer(0);
        }
        choose("1");
        DialogScript::push("PartialDialog", QVariant(QStringLiteral("30")));
        testenv::run(ctl->btnPartialClick());
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, "added");
        const Json order = pendingOrder();
        EXPECT_EQ(order["grand_total"], c.grand);
        EXPECT_EQ(order["part_amt_due"], c.due);
        EXPECT_EQ(Json::parse(order["part_payment_amt"].get<std::string>())[0]["amount"], "30.00");
        EXPECT_EQ(order["cust_phone"], "9000000004");
        EXPECT_EQ(order.contains("redeem_points") && order["redeem_points"].is_string()
                      && !order["redeem_points"].get<std::string>().empty(),
                  c.pointsOffer);
    }
}

namespace {
// A stored delivery order as the server reads it back before its update:
// placed, unpaid, as the billing screen took it up.
Json openDeliveryOrder()
{
    return Json::parse(R"({"success":1,"order_no":"ORD-1","order_type":"delivery","status":"1",
        "pay_mode":"1","order_details":[]})");
}
} // namespace

// A stored delivery order updated from the billing screen keeps the delivery
// charge it carries, with or without the outlet's switch for typing one.
TEST_F(Chain, ADeliveryUpdateKeepsTheOrdersDeliveryCharge)
{
    server.setReply("delivery_update_order", FakeOutletServer::Reply::raw(R"({"success":1,"status":200})"));
    server.setReply("get_delivery_order_details", FakeOutletServer::Reply::json(openDeliveryOrder()));
    answerCustomerWithMeera();
    for (const bool switchOn : {false, true}) {
        SCOPED_TRACE(switchOn ? "switch on" : "switch off");
        KeyConst::saveVal("delivery_charges", switchOn);
        server.clearRequests();
        closed.reset();
        args->action = QStringLiteral("delivery");
        args->deliveryUpdate = true;
        PlaceOrderGlobals::deliveryOrderMode = true;
        SendOrderPojo stored;
        stored.orderId = QStringLiteral("7001");
        stored.orderNo = QStringLiteral("ORD-1");
        stored.grandTotal = QStringLiteral("130.00");
        stored.deliveryCharge = QStringLiteral("30.00");
        stored.deliveryType = QStringLiteral("delivery");
        stored.payMode = QStringLiteral("1");
        PlaceOrderGlobals::updatingOrder = stored;
        open();
        choose("1");
        EXPECT_TRUE(model->chargeRowShown());
        EXPECT_DOUBLE_EQ(model->grandTotal, 130);
        testenv::run(ctl->mainButton());
        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("delivery_update_order").empty(); }));
        const Json body = server.requestsTo("delivery_update_order")[0].json();
        EXPECT_EQ(body["grand_total"], "130.00");
        EXPECT_EQ(body["delivery_charge"], "30.00");
    }
}

// A delivery order of 100.00 taken up for its update on this till; while the
// cashier edits its cart another till cancels it (the server now holds it as
// status 4). Paying the update by card charges nothing and sends no update
// over the cancel.
TEST_F(Chain, ADeliveryUpdateOfAnOrderCancelledElsewhereChargesNothingAndSendsNothing)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    server.setReply("delivery_update_order", FakeOutletServer::Reply::raw(R"({"success":1,"status":200})"));
    const Json cancelled = Json::parse(R"({"success":1,"order_id":"7201","order_no":"ORD-1","token":"5",
        "order_type":"delivery","status":"4","grand_total":"100.00","pay_mode":"1","order_details":[]})");
    server.setReply("get_delivery_order_details", FakeOutletServer::Reply::json(cancelled));
    server.setReply("get_order_details", FakeOutletServer::Reply::json(cancelled));
    answerCustomerWithMeera();
    PayingTerminal terminal;
    AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
    args->action = QStringLiteral("delivery");
    args->deliveryUpdate = true;
    PlaceOrderGlobals::deliveryOrderMode = true;
    SendOrderPojo seen; // as read when the update was tapped: placed, unpaid
    seen.orderId = QStringLiteral("7201");
    seen.orderNo = QStringLiteral("ORD-1");
    seen.grandTotal = QStringLiteral("100.00");
    seen.deliveryType = QStringLiteral("delivery");
    seen.payMode = QStringLiteral("1");
    PlaceOrderGlobals::updatingOrder = seen;
    open();
    choose("2");
    testenv::run(ctl->mainButton());
    EXPECT_TRUE(terminal.amounts.empty())
        << "expected no terminal charge for an order cancelled elsewhere, got " << terminal.amounts.size()
        << " charge(s) of " << (terminal.amounts.empty() ? std::string("-") : terminal.amounts[0].toStdString());
    EXPECT_EQ(server.requestsTo("delivery_update_order").size(), 0u)
        << "expected 0 updates sent over the cancel, got " << server.requestsTo("delivery_update_order").size();
}

// The server stored a delivery update and lost its answer: checking the
// order out again, as it was or with the cart changed meanwhile, asks the
// cashier before the update goes again, and the customer is charged once.
TEST_F(Chain, ALostDeliveryUpdateIsAskedAboutBeforeItGoesAgain)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    server.setReply("delivery_update_order", FakeOutletServer::Reply::raw(R"({"success":1,"status":200})"));
    server.setReply("get_delivery_order_details", FakeOutletServer::Reply::json(openDeliveryOrder()));
    answerCustomerWithMeera();
    PayingTerminal terminal;
    struct Case {
        const char *name;
        const char *orderId;
        const char *mode;
        bool newDialog;   // the cashier closed the dialog and checks out again
        bool cartChanged; // a line added to the cart before that
    };
    for (const Case &c : {Case{"same dialog, cash", "7101", "1", false, false},
                          Case{"new dialog, same cart, card", "7102", "2", true, false},
                          Case{"new dialog, cart changed, cash", "7103", "1", true, true}}) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        closed.reset();
        DialogScript::clear();
        AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
        args->action = QStringLiteral("delivery");
        args->deliveryUpdate = true;
        PlaceOrderGlobals::deliveryOrderMode = true;
        SendOrderPojo stored;
        stored.orderId = QString::fromLatin1(c.orderId);
        stored.orderNo = QStringLiteral("ORD-1");
        stored.grandTotal = QStringLiteral("100.00");
        stored.deliveryType = QStringLiteral("delivery");
        stored.payMode = QStringLiteral("1");
        PlaceOrderGlobals::updatingOrder = stored;
        const size_t charged = terminal.amounts.size();
        const auto updates = [&] { return server.requestsTo("delivery_update_order").size(); };
        const auto checkOut = [&](bool fresh) {
            if (fresh) open();
            choose(c.mode);
            testenv::run(ctl->mainButton());
        };

        server.queueReply("delivery_update_order", FakeOutletServer::Reply::dropped());
        checkOut(true);
        ASSERT_EQ(updates(), 1u);
        EXPECT_FALSE(closed);
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_TRUE(feedback.toasts().back().contains(QStringLiteral("may have recorded")));

        if (c.cartChanged) AppConst::dishorederlist.push_back(cartLine("3", "1", "40", "Cake"));
        // Checks first: nothing goes.
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        checkOut(c.newDialog);
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        EXPECT_EQ(updates(), 1u);
        EXPECT_FALSE(closed);

        // Sends again on purpose: it goes once more, and the terminal is not asked again.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
        checkOut(c.newDialog);
        EXPECT_EQ(updates(), 2u);
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, "added");
        EXPECT_EQ(terminal.amounts.size() - charged, c.mode == std::string("2") ? 1u : 0u);

        // Answered: the order's next update goes unasked.
        DialogScript::clear();
        closed.reset();
        checkOut(true);
        EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        EXPECT_EQ(updates(), 3u);
    }
}

// The tip is paid on top of the bill, whatever pays it.
TEST_F(Chain, TheTipIsPartOfWhatIsPaid)
{
    KeyConst::saveString("nmi_paymode", QStringLiteral("2"));
    server.setReply("nmi_initiate_transaction", FakeOutletServer::Reply::json(Json::parse(R"({"success":"1"})")));
    PayingTerminal terminal;
    args->tip = Json{{"tip_amount", "10"}, {"tip_percentage", "10"}, {"tip_preference", "percentage"}};
    struct Case {
        const char *mode;
        const char *cash;
        const char *returnCash;
    };
    for (const Case &c : {Case{"1", "110", "0.0"}, Case{"1", "120", "10.0"}, Case{"2", "", ""}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.cash);
        DBOrder::deleteAll();
        closed.reset();
        open();
        choose(c.mode);
        EXPECT_DOUBLE_EQ(model->grandTotal, 110);
        model->setText(PaymentModel::Field::cash, QString::fromLatin1(c.cash));
        testenv::run(ctl->mainButton());
        ASSERT_TRUE(closed);
        const Json order = pendingOrder();
        EXPECT_EQ(order["grand_total"], "110.00");
        EXPECT_EQ(order["return_cash"], c.returnCash);
        EXPECT_EQ(Json::parse(order["tip"].get<std::string>())["tip_amount"], "10");
    }
    EXPECT_EQ(terminal.amounts, std::vector<QString>{"110.00"});
}

// A wallet, a membership card and package lines are their own customer's:
// a sale naming someone else is refused before anything is sent or stored.
TEST_F(Chain, ASaleUsesOnlyTheNamedCustomersWalletCardAndPackages)
{
    CustomerPojo asha;
    asha.id = QStringLiteral("41");
    asha.name = QStringLiteral("Asha");
    asha.phoneNo = QStringLiteral("9000000041");
    CardPojo card;
    card.id = QStringLiteral("501");
    asha.cardData = std::vector<CardPojo>{card};
    asha.cardno = QStringLiteral("C-501");
    CustomerPojo ravi;
    ravi.id = QStringLiteral("42");
    ravi.name = QStringLiteral("Ravi");
    ravi.phoneNo = QStringLiteral("9000000042");
    std::optional<CustomerPojo> answer;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        paymentdialogs::CustomerAnswer a;
        a.cust = *answer;
        co_return a;
    };
    paymentdialogs::openers().custWallet = [&](QWidget *, QString)
        -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
        paymentdialogs::WalletAnswer w;
        w.cust = asha;
        w.bal = 500;
        co_return w;
    };
    server.setReply("book_walk_in_appointment", FakeOutletServer::Reply::json(Json{{"status", 200}}));
    KeyConst::saveString("wallet_status", QStringLiteral("enable"));
    KeyConst::saveString("wallet_settings", QStringLiteral("enable"));
    KeyConst::saveString("wallet_name", QStringLiteral("Wallet"));
    DishOrderPojo package = cartLine("7", "1", "0", "Massage");
    package.packageId = QStringLiteral("6");
    package.packageName = QStringLiteral("Spa");
    package.orderdetailid = QStringLiteral("88040");
    struct Case {
        const char *name;
        std::function<void()> setup;
        const char *mode;
    };
    const std::vector<Case> cases{
        {"wallet", [] {}, "-6"},
        {"membership card", [&] {
             args->cardMembership = asha;
             KeyConst::saveVal("tcust", true); // the customer dialog is asked
         }, "1"},
        {"package lines", [&] {
             PlaceOrderGlobals::saleCustomer = asha;
             AppConst::dishorederlist.push_back(package);
             args->isPackExist = true;
         }, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        args->cardMembership.reset();
        args->isPackExist = false;
        PlaceOrderGlobals::saleCustomer.reset();
        AppConst::dishorederlist = {cartLine("1", "2", "50", "Tea")};
        DBOrder::deleteAll();
        closed.reset();
        successShown.clear();
        c.setup();
        const size_t booked = server.requestsTo("book_walk_in_appointment").size();
        answer = ravi;
        open();
        choose(c.mode);
        ASSERT_TRUE(model->selMode);
        testenv::run(ctl->mainButton());
        EXPECT_FALSE(closed);
        EXPECT_TRUE(successShown.empty());
        EXPECT_FALSE(stored());
        EXPECT_EQ(server.requestsTo("book_walk_in_appointment").size(), booked);
        EXPECT_TRUE(feedback.toasts().back().contains("Asha")) << feedback.toasts().back().toStdString();

        answer = asha;
        testenv::run(ctl->mainButton());
        ASSERT_TRUE(closed);
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.custName, "Asha");
        if (QString::fromLatin1(c.mode) == "-6") {
            EXPECT_EQ(rec.customerMembershipId, "501");
            EXPECT_EQ(rec.walletBal, "500.00");
        }
        KeyConst::saveVal("tcust", false);
    }
}

// --- loyalty redemptions ----------------------------------------------------------

namespace {

// The programme rows the offer download stores.
void storeProgrammes()
{
    std::vector<DiscountPojo> rows;
    for (const char *type : {"qova_offer", "reelo_offer", "adv_loyalty_offer"}) {
        DiscountPojo d;
        d.id = QStringLiteral("P-") + QString::fromLatin1(type);
        d.name = QString::fromLatin1(type);
        d.type = QString::fromLatin1(type);
        d.discountType = QStringLiteral("amount");
        rows.push_back(d);
    }
    DBDiscount::replaceAll(rows);
}

// A points dialog answering as a member who redeems 20 of a bill of 100.
void redeemTwentyAs(const Json &member)
{
    paymentdialogs::openers().custLoyalty = [member](QWidget *, paymentdialogs::LoyaltyArgs)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        r.map = Json{{"payamt", "80"}, {"cust", member},
                     {"json", Json{{"redeem_points", "20"}, {"redeem_amount", "20"}, {"points_per_one_currency", "1"}}}};
        co_return r;
    };
}

} // namespace

// A member known only by phone redeems points; the customer dialog that
// then asks for the name keeps the redemption with the sale.
TEST_F(Chain, PointsRedeemedGoOnThroughTheCustomerDialog)
{
    KeyConst::saveVal("tcust", true);
    std::vector<paymentdialogs::CustomerArgs> asks;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        asks.push_back(a);
        paymentdialogs::CustomerAnswer ans;
        ans.cust.name = QStringLiteral("Priya");
        ans.cust.phoneNo = QStringLiteral("9000000011");
        co_return ans;
    };
    struct Case {
        const char *name;
        std::function<void()> setup;
        const char *redeemPoints;
    };
    const std::vector<Case> cases{
        {"points dialog", [] {
             KeyConst::saveString("amount_point", QStringLiteral("1"));
             KeyConst::saveVal("loyalty_offer", false);
             redeemTwentyAs(Json{{"phone_no", "9000000011"}});
         }, "20"},
        {"points offer of the member found at checkout", [this] {
             KeyConst::saveString("amount_point", QStringLiteral("1"));
             KeyConst::saveVal("loyalty_offer", true);
             CustomerPojo member;
             member.phoneNo = QStringLiteral("9000000011");
             member.points = QStringLiteral("500");
             args->loyaltyCust = member;
         }, "200.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asks.clear();
        successShown.clear();
        c.setup();
        open();
        choose("1");
        if (args->loyaltyCust) {
            DiscountPojo offer;
            offer.id = QStringLiteral("L1");
            offer.type = QStringLiteral("loyalty_points_wise");
            offer.discountType = QStringLiteral("amount");
            offer.discountAmt = QStringLiteral("20");
            offer.minimumLoyaltyBalance = QStringLiteral("200");
            model->discounts = {offer};
            model->discItems = {QStringLiteral("1")};
            model->tapOffer(0);
        }
        testenv::run(ctl->mainButton());
        ASSERT_EQ(asks.size(), 1u);
        ASSERT_TRUE(asks[0].customer);
        EXPECT_EQ(asks[0].customer->phoneNo, "9000000011"); // the member's details are completed
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, "80.00");
        EXPECT_EQ(rec.custName, "Priya");
        const Json points = rec::parse(rec.redeemPoints.value_or(QStringLiteral("{}")));
        EXPECT_EQ(rec::textForm(points, "redeem_points"), c.redeemPoints);
        args->loyaltyCust.reset();
    }
}

// The UPI QR and the customer display ask for the bill as the points or
// Bingage left it, never for the bill before them.
TEST_F(Chain, TheUpiQrAsksForTheBillAfterEveryRedemption)
{
    storeItems({{1, "Tea", "50", true}});
    AppConst::selidlist = {1};
    KeyConst::saveString("upi_id", QStringLiteral("shop@upi"));
    KeyConst::saveString("upi_pm", QStringLiteral("2"));
    struct Case {
        const char *name;
        std::function<void()> setup;
    };
    std::vector<QString> order;
    const std::vector<Case> cases{
        {"own points", [&] {
             KeyConst::saveString("amount_point", QStringLiteral("1"));
             redeemTwentyAs(Json{{"name", "Priya"}, {"phone_no", "9000000011"}});
             auto inner = paymentdialogs::openers().custLoyalty;
             paymentdialogs::openers().custLoyalty = [inner, &order](QWidget *w, paymentdialogs::LoyaltyArgs a)
                 -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
                 order.push_back(QStringLiteral("loyalty"));
                 co_return co_await inner(w, a);
             };
         }},
        {"Bingage", [&] {
             KeyConst::saveString("amount_point", QStringLiteral("0"));
             bingageOn();
             paymentdialogs::openers().bingage = [&order](QWidget *, std::optional<CustomerPojo>, QString)
                 -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> {
                 order.push_back(QStringLiteral("loyalty"));
                 co_return Json{{"action", "redeem"}, {"custName", "Anil"}, {"custPhone", "9000000012"}, {"payAmt", 20},
                                {"bill", Json{{"contactNo", "9000000012"}, {"redeemVerify", "O1"}}}};
             };
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        order.clear();
        successShown.clear();
        c.setup();
        open();
        choose("2");
        double askedFor = -1;
        DialogScript::pushFn("UPIQRDialog", [&](QWidget *) -> DialogResult {
            order.push_back(QStringLiteral("qr"));
            askedFor = model->grandTotal;
            return QVariant(QStringLiteral("continue"));
        });
        testenv::run(ctl->mainButton());
        EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("loyalty"), QStringLiteral("qr")}));
        EXPECT_DOUBLE_EQ(askedFor, 80);
        ASSERT_EQ(successShown.size(), 1u);
        EXPECT_EQ(successShown[0].orderRecord->grandTotal, "80.00");
        KeyConst::saveVal("bingage_loyalty", false);
    }
    AppConst::selidlist.clear();
}

// An item coupon or reward takes its discount off the item's line in the
// cart; the payment dialog does not take it again off the bill.
TEST_F(Chain, AnItemCouponIsTakenOffItsLineOnlyOnce)
{
    storeItems({{1, "Tea", "100", true}, {2, "Coffee", "100", true}});
    storeProgrammes();
    struct Case {
        const char *name;
        Json map;
        const char *platform;
        bool reelo;
        const char *grandTotal;
    };
    const std::vector<Case> cases{
        {"Reelo 10 % off one Tea",
         Json{{"coupon_code", "C10"}, {"discount_on", "item"}, {"discount_type", "percentage"}, {"discount_value", "10"},
              {"products", Json::array({Json{{"_id", "1"}, {"quantity", "1"}}})}, {"phone", "98"}, {"name", "Ann"},
              {"applyDis", true}, {"itemOffer", true}},
         "reelo", true, "190.00"},
        {"Reelo 30 off one Tea",
         Json{{"coupon_code", "C30"}, {"discount_on", "item"}, {"discount_type", "fixed"}, {"discount_value", "30"},
              {"products", Json::array({Json{{"_id", "1"}, {"quantity", "1"}}})}, {"phone", "98"}, {"name", "Ann"},
              {"applyDis", true}, {"itemOffer", true}},
         "reelo", true, "170.00"},
        {"advance-loyalty reward of 10 % on one Tea",
         Json{{"id", "R5"}, {"reward_code", "R5"}, {"reward_on", "item"}, {"reward_type", "percentage"},
              {"reward_value", "10"}, {"item_qty_data", Json::array({Json{{"id", "1"}, {"quantity", "1"}}})},
              {"customer", Json{{"id", "7"}, {"name", "Ann"}, {"phone_no", "98"}}}, {"applyDis", true},
              {"itemOffer", true}},
         "advanceLoyalty", false, "190.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        successShown.clear();
        AppConst::dishorederlist = {cartLine("1", "1", "100", "Tea"), cartLine("2", "1", "100", "Coffee")};
        AppConst::selidlist = {1, 2};
        OfferHelper::offerItemList.clear();
        OfferHelper::offerIds.clear();
        testenv::run(LoyaltyOfferHelper::addOfferItems(c.map, QString::fromLatin1(c.platform)));
        ASSERT_EQ(OfferHelper::offerItemList.size(), 1u); // the Tea went to the offer lines
        screen.discountableGross = 190;
        args->reeloCust.reset();
        args->advLoyaltyCust.reset();
        (c.reelo ? args->reeloCust : args->advLoyaltyCust) = c.map;
        open();
        choose("1");
        EXPECT_EQ(model->fmt(model->grandTotal), c.grandTotal);
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, c.grandTotal);
        EXPECT_EQ(rec.billAmtDiscount.value_or("0.00"), "0.00");
        if (c.reelo) {
            EXPECT_EQ(rec.reeloRedemption, QStringLiteral(R"({"reward_id":"%1"})").arg(rec::textForm(c.map, "coupon_code")));
        } else {
            EXPECT_EQ(rec.loyaltyRewardId, "R5");
        }
    }
    OfferHelper::offerItemList.clear();
    OfferHelper::offerIds.clear();
    AppConst::selidlist.clear();
}

// Points allowed for the whole bill take off only what takes a discount:
// the stored sale, the record and the partner all name what came off.
TEST_F(Chain, WhatIsReportedRedeemedIsWhatCameOffTheBill)
{
    storeItems({{1, "Tea", "60", true}, {2, "Rice", "40", false}});
    storeProgrammes();
    server.setReply("qova_init_transaction", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    struct Case {
        const char *name;
        std::function<void()> setup;
        std::function<void(const SendOrderPojo &)> check;
    };
    const std::vector<Case> cases{
        {"Qova", [this] { args->qovaCust = Json{{"phone", "9800000002"}, {"redeem_point", "100"}}; },
         [this](const SendOrderPojo &) {
             ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("qova_init_transaction").empty(); }));
             EXPECT_EQ(server.requestsTo("qova_init_transaction").back().field("redeemable_points"), "60.00");
         }},
        {"own advance loyalty", [this] {
             args->advLoyaltyCust = Json{{"customer", Json{{"id", "7"}, {"name", "Ann"}, {"phone_no", "98"}}},
                                         {"applyDis", true}, {"discount_value", 100}};
         },
         [](const SendOrderPojo &rec) { EXPECT_EQ(rec.loyaltyRedeemedAmount, "60.00"); }},
        {"Reelo", [this] {
             args->reeloCust = Json{{"phone", "98"}, {"name", "Ann"}, {"applyDis", true}, {"discount_value", 100}};
         },
         [](const SendOrderPojo &rec) { EXPECT_EQ(rec.reeloRedemption, R"({"redeemed_amount":"60.00"})"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        successShown.clear();
        server.clearRequests();
        AppConst::dishorederlist = {cartLine("1", "1", "60", "Tea"), cartLine("2", "1", "40", "Rice")};
        AppConst::selidlist = {1, 2};
        screen.discountableGross = 60;
        args->qovaCust.reset();
        args->reeloCust.reset();
        args->advLoyaltyCust.reset();
        c.setup();
        open();
        choose("1");
        EXPECT_DOUBLE_EQ(model->grandTotal, 40);
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, "40.00");
        c.check(rec);
    }
    AppConst::selidlist.clear();
}

// A partner's redemption spread over a line with tax on top comes off a
// unit short (10 off 100 + 18 % leaves 108.01): the record names what came
// off, not what was asked.
TEST_F(Chain, PartnerRedemptionIsWhatCameOffAfterTheSpreadIsRounded)
{
    storeItems({{1, "Shirt", "100", true}});
    storeProgrammes();
    TaxData gst;
    gst.id = QStringLiteral("5");
    gst.text = QStringLiteral("GST");
    gst.value = QStringLiteral("18");
    gst.taxAmount = QStringLiteral("0");
    DishOrderPojo line = cartLine("1", "1", "100", "Shirt");
    line.pWt = QStringLiteral("100");
    line.taxdata = makeList(std::vector<TaxData>{gst});
    struct Case {
        const char *name;
        std::function<void()> setup;
        std::function<QString(const SendOrderPojo &)> recorded;
    };
    const std::vector<Case> cases{
        {"own advance loyalty", [this] {
             args->advLoyaltyCust = Json{{"customer", Json{{"id", "7"}, {"name", "Ann"}, {"phone_no", "98"}}},
                                         {"applyDis", true}, {"discount_value", 10}};
         },
         [](const SendOrderPojo &rec) { return rec.loyaltyRedeemedAmount.value_or(QString()); }},
        {"Reelo", [this] {
             args->reeloCust = Json{{"phone", "98"}, {"name", "Ann"}, {"applyDis", true}, {"discount_value", 10}};
         },
         [](const SendOrderPojo &rec) {
             const Json r = Json::parse(rec.reeloRedemption.value_or(QStringLiteral("{}")).toStdString());
             return QString::fromStdString(r.value("redeemed_amount", std::string()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        successShown.clear();
        AppConst::dishorederlist = {line};
        AppConst::selidlist = {1};
        args->grandTotal = 118;
        screen.discountableGross = 118;
        args->qovaCust.reset();
        args->reeloCust.reset();
        args->advLoyaltyCust.reset();
        c.setup();
        open();
        choose("1");
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.grandTotal, "108.01");
        EXPECT_EQ(c.recorded(rec), "9.99");
    }
    AppConst::selidlist.clear();
}

// A redemption is money off the bill, whatever the outlet's discount rule:
// one of 59 off a shirt of 100 + 18 % leaves 59 to pay whether discounts are
// taken off the prices with or without tax, with the tax in the price or on
// top, at 2 or 3 decimals, and the partner is told and the sale records just
// that. Under prices without tax a discount of 59 took 69.62 off.
// Bingage, Reelo and Qova take their redemption by different roads.
TEST_F(Chain, ARedemptionTakesExactlyItsAmountOffTheBill)
{
    storeItems({{1, "Shirt", "100", true}});
    const auto shirt = [](bool taxIncluded) {
        TaxData gst;
        gst.id = QStringLiteral("5");
        gst.text = QStringLiteral("GST");
        gst.value = QStringLiteral("18");
        gst.taxAmount = QString::fromLatin1(taxIncluded ? "1" : "0"); // the item's tax type
        DishOrderPojo line = cartLine("1", "1", taxIncluded ? "118" : "100", "Shirt");
        line.pWt = QStringLiteral("100");
        line.taxdata = makeList(std::vector<TaxData>{gst});
        return line;
    };
    Json answer;
    answerBingageWith(answer);
    server.setReply("qova_init_transaction", FakeOutletServer::Reply::json(Json{{"success", 1}}));
    enum class Partner { bingage, reelo, qova };
    for (const Partner partner : {Partner::bingage, Partner::reelo, Partner::qova}) {
        const bool bingage = partner == Partner::bingage;
        for (const bool withoutTax : {false, true}) {
            for (const bool taxIncluded : {false, true}) {
                for (const int decimals : {2, 3}) {
                    SCOPED_TRACE(std::string(bingage ? "Bingage" : partner == Partner::reelo ? "Reelo" : "Qova") + (withoutTax ? ", without tax" : ", with tax") +
                                 (taxIncluded ? ", tax in the price" : ", tax on top") + ", decimals " +
                                 std::to_string(decimals));
                    const Money money(decimals);
                    KeyConst::saveString("dval", QString::number(decimals));
                    KeyConst::saveVal("discount_price_without_tax", withoutTax);
                    DBOrder::deleteAll();
                    successShown.clear();
                    server.clearRequests();
                    AppConst::dishorederlist = {shirt(taxIncluded)};
                    AppConst::selidlist = {1};
                    args->grandTotal = 118;
                    screen.discountableGross = 118;
                    screen.discountableBase = 100;
                    args->reeloCust.reset();
                    args->qovaCust.reset();
                    KeyConst::saveVal("bingage_loyalty", bingage);
                    if (bingage) {
                        bingageOn();
                        answer = Json{{"action", "redeem"}, {"custName", "Anil Mehta"}, {"custPhone", "9000000012"},
                                      {"payAmt", 59},
                                      {"bill", Json{{"contactNo", "9000000012"}, {"redeemVerify", "O1"},
                                                    {"redeemDetails", Json::array({Json{{"amount", "59"}}})}}}};
                    } else if (partner == Partner::reelo) {
                        storeProgrammes();
                        args->reeloCust = Json{{"phone", "98"}, {"name", "Ann"}, {"applyDis", true}, {"discount_value", 59}};
                    } else {
                        storeProgrammes();
                        args->qovaCust = Json{{"phone", "9800000002"}, {"redeem_point", "59"}};
                    }
                    open();
                    choose("1");
                    // In minor units: a programme's own text (59) goes as it is.
                    const auto units = [&money](const QString &t) { return money.units(Money::parse(t)); };
                    EXPECT_EQ(money.units(model->grandTotal), money.units(bingage ? 118 : 59));
                    testenv::run(ctl->mainButton());
                    ASSERT_EQ(successShown.size(), 1u);
                    const SendOrderPojo &rec = *successShown[0].orderRecord;
                    EXPECT_EQ(units(rec.grandTotal.value_or(QString())), money.units(59)) << rec.grandTotal->toStdString();
                    QString told, recorded;
                    if (bingage) {
                        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("bingage_transaction_billing").empty(); }));
                        const Json b = server.requestsTo("bingage_transaction_billing").front().json();
                        told = recorded = QString::fromStdString(b["redeemDetails"][0].value("amount", std::string()));
                    } else if (partner == Partner::reelo) {
                        const Json r = Json::parse(rec.reeloRedemption.value_or(QStringLiteral("{}")).toStdString());
                        told = recorded = QString::fromStdString(r.value("redeemed_amount", std::string()));
                    } else {
                        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("qova_init_transaction").empty(); }));
                        told = server.requestsTo("qova_init_transaction").back().field("redeemable_points");
                        // What an update of the order counts as spent.
                        const Json d = Json::parse(rec.discount.value_or(QStringLiteral("{}")).toStdString());
                        recorded = QString::fromStdString(d.value("redeemed_amount", std::string()));
                    }
                    EXPECT_EQ(units(told), money.units(59)) << told.toStdString();
                    EXPECT_EQ(units(recorded), money.units(59)) << recorded.toStdString();
                }
            }
        }
    }
    KeyConst::saveString("dval", QStringLiteral("2"));
    KeyConst::saveVal("discount_price_without_tax", false);
    KeyConst::saveVal("bingage_loyalty", false);
    AppConst::selidlist.clear();
}

// A drop no discount gives (10 off 100 + 18 % on top comes to 9.99 or 10.01)
// cannot settle with Bingage, which is told the amount its code was
// verified for: it is refused naming the nearest drop, which then goes.
TEST_F(Chain, BingageRedemptionNoDiscountTakesOffExactlyIsRefused)
{
    storeItems({{1, "Shirt", "100", true}});
    TaxData gst;
    gst.id = QStringLiteral("5");
    gst.text = QStringLiteral("GST");
    gst.value = QStringLiteral("18");
    gst.taxAmount = QStringLiteral("0");
    DishOrderPojo line = cartLine("1", "1", "100", "Shirt");
    line.pWt = QStringLiteral("100");
    line.taxdata = makeList(std::vector<TaxData>{gst});
    AppConst::dishorederlist = {line};
    AppConst::selidlist = {1};
    args->grandTotal = 118;
    screen.discountableGross = 118;
    Json answer;
    payRedeemingWithBingage(answer, 10);
    EXPECT_FALSE(stored());
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_TRUE(feedback.toasts().back().contains("9.99")) << feedback.toasts().back().toStdString();
    EXPECT_DOUBLE_EQ(model->grandTotal, 118);

    answer = bingageRedeem(9.99, "O2");
    testenv::run(ctl->mainButton());
    ASSERT_EQ(successShown.size(), 1u);
    EXPECT_EQ(successShown[0].orderRecord->grandTotal, "108.01");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("bingage_transaction_billing").empty(); }));
    EXPECT_EQ(server.requestsTo("bingage_transaction_billing").front().json()["redeemVerify"], "O2");
    KeyConst::saveVal("bingage_loyalty", false);
    AppConst::selidlist.clear();
}

// Bingage takes at most the part of the bill a discount may touch: a
// redemption beyond it is refused before anything is stored or recorded
// with Bingage, and one within it goes on.
TEST_F(Chain, BingageRedemptionBeyondTheDiscountablePartIsRefused)
{
    storeItems({{1, "Tea", "60", true}, {2, "Rice", "40", false}});
    AppConst::dishorederlist = {cartLine("1", "1", "60", "Tea"), cartLine("2", "1", "40", "Rice")};
    AppConst::selidlist = {1, 2};
    screen.discountableGross = 60;
    Json answer;
    payRedeemingWithBingage(answer, 100);
    EXPECT_FALSE(stored());
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_TRUE(feedback.toasts().back().contains("60.00")) << feedback.toasts().back().toStdString();
    EXPECT_DOUBLE_EQ(model->grandTotal, 100);

    answer = bingageRedeem(60, "O2");
    testenv::run(ctl->mainButton());
    ASSERT_TRUE(stored());
    ASSERT_EQ(successShown.size(), 1u);
    EXPECT_EQ(successShown[0].orderRecord->grandTotal, "40.00");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("bingage_transaction_billing").empty(); }));
    const auto sent = server.requestsTo("bingage_transaction_billing");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["redeemVerify"], "O2");
    AppConst::selidlist.clear();
}

// The member whose points or coupon the sale redeems is its customer: paid
// from another customer's wallet, or named as another, it is refused.
TEST_F(Chain, ARedemptionGoesOnlyWithItsMembersSale)
{
    storeItems({{1, "Tea", "50", true}});
    AppConst::selidlist = {1};
    storeProgrammes();
    CustomerPojo asha;
    asha.id = QStringLiteral("41");
    asha.name = QStringLiteral("Asha");
    asha.phoneNo = QStringLiteral("9000000041");
    CustomerPojo ravi;
    ravi.id = QStringLiteral("42");
    ravi.name = QStringLiteral("Ravi");
    ravi.phoneNo = QStringLiteral("9000000042");
    CardPojo card;
    card.id = QStringLiteral("502");
    ravi.cardData = std::vector<CardPojo>{card};
    std::optional<CustomerPojo> answer;
    paymentdialogs::openers().customer = [&](QWidget *, paymentdialogs::CustomerArgs)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        paymentdialogs::CustomerAnswer a;
        a.cust = *answer;
        co_return a;
    };
    paymentdialogs::openers().custWallet = [&](QWidget *, QString)
        -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
        paymentdialogs::WalletAnswer w;
        w.cust = *answer;
        w.bal = 500;
        co_return w;
    };
    KeyConst::saveString("wallet_status", QStringLiteral("enable"));
    KeyConst::saveString("wallet_settings", QStringLiteral("enable"));
    KeyConst::saveString("wallet_name", QStringLiteral("Wallet"));
    server.setReply("get_customer_advance_loyalty_balance",
                    FakeOutletServer::Reply::raw(R"({"success":1,"balance_points":"480"})"));
    struct Case {
        const char *name;
        std::function<void()> setup;
        const char *mode;
        const char *member; // as the refusal names the member
    };
    const std::vector<Case> cases{
        {"advance-loyalty points paid from another's wallet", [&] {
             // The member's programme id is not the outlet's customer id.
             args->advLoyaltyCust = Json{{"customer", Json{{"id", "9001"}, {"name", "Asha"}, {"phone_no", "9000000041"}}},
                                         {"applyDis", true}, {"discount_value", 20}};
         }, "-6", "Asha"},
        {"own points, another named in the customer dialog", [&] {
             KeyConst::saveString("amount_point", QStringLiteral("1"));
             KeyConst::saveVal("tcust", true);
             redeemTwentyAs(Json{{"phone_no", "9000000041"}});
         }, "1", "9000000041"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        args->advLoyaltyCust.reset();
        DBOrder::deleteAll();
        closed.reset();
        successShown.clear();
        c.setup();
        answer = ravi;
        open();
        choose(c.mode);
        ASSERT_TRUE(model->selMode);
        testenv::run(ctl->mainButton());
        EXPECT_FALSE(closed);
        EXPECT_FALSE(stored());
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_TRUE(feedback.toasts().back().contains(QString::fromLatin1(c.member)))
            << feedback.toasts().back().toStdString();

        answer = asha;
        testenv::run(ctl->mainButton());
        ASSERT_EQ(successShown.size(), 1u);
        const SendOrderPojo &rec = *successShown[0].orderRecord;
        EXPECT_EQ(rec.custPhone, "9000000041");
        EXPECT_EQ(rec.grandTotal, "80.00");
        KeyConst::saveVal("tcust", false);
        KeyConst::saveString("amount_point", QStringLiteral("0"));
    }
    AppConst::selidlist.clear();
}

// A part payment of a delivery order after points: the order is the bill
// less the points, with the redemption, and the part comes off that.
TEST_F(Chain, APartPaymentOfADeliveryOrderKeepsTheRedemption)
{
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    redeemTwentyAs(Json{{"name", "Priya"}, {"phone_no", "9000000011"}});
    server.setReply("delivery_order_add", FakeOutletServer::Reply::raw(R"({"success":"1","status":200})"));
    args->action = QStringLiteral("delivery");
    PlaceOrderGlobals::deliveryOrderMode = true;
    open();
    choose("1");
    DialogScript::push("PartialDialog", QVariant(QStringLiteral("30")));
    testenv::run(ctl->btnPartialClick());
    ASSERT_EQ(successShown.size(), 1u);
    const SendOrderPojo &rec = *successShown[0].orderRecord;
    EXPECT_EQ(rec.grandTotal, "80.00");
    EXPECT_EQ(rec.partAmtDue, "50.00");
    const Json points = rec::parse(rec.redeemPoints.value_or(QStringLiteral("{}")));
    EXPECT_EQ(rec::textForm(points, "redeem_points"), "20");
    const auto sent = server.requestsTo("delivery_order_add");
    ASSERT_EQ(sent.size(), 1u);
}
