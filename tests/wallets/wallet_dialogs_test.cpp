// The three wallet payment dialogs against the fake outlet server: the
// customer wallet (debit, credit with its question, the one-time code of
// the code brands), the canteen wallet (local first, then the server, the
// online balance) and the food-court wallet; and the openers checkout uses.

#include "wallets_fixture.h"

#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "screens/customer/wallet_balance_screen.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/wallet/canteen_wallet_dialog.h"
#include "ui/wallet/cust_wallet_dialog.h"
#include "ui/wallet/food_court_wallet_dialog.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace walletfix;

namespace {

// Fixture for the customer wallet tests. It keeps one pending answer, that of the dialog opened
// last, so a test that opens several dialogs has to end each one before it opens the next.
class CustWallet : public WalletsTest {
protected:
    // Starts the dialog without blocking and hands back the widget once it is on screen. The
    // answer arrives later in result, which this call replaces. The given customer is optional:
    // without one the dialog waits for a typed search.
    CustWalletDialog *open(const QString &payable, std::optional<CustomerPojo> given = std::nullopt)
    {
        result = start(CustWalletDialog::open(window.get(), payable, std::move(given)));
        return waitFor<CustWalletDialog>();
    }
    // Types a search and waits until the search has answered.
    void search(CustWalletDialog *d, const QString &text)
    {
        // The count is taken before typing, so that searches made earlier in the same test cannot
        // satisfy the wait below. With two requests already logged, the wait ends at the third.
        const size_t before = server.requestsTo("search_customer_by_number_membership").size();
        typeInto(d, "search", text);
        QTest::keyClick(shown<QLineEdit>(shown(d, "search"), "editor"), Qt::Key_Return);
        // A failed ASSERT leaves this helper alone and not the calling test, which is why callers
        // check found() themselves before they read the customer.
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return server.requestsTo("search_customer_by_number_membership").size() > before; }));
        // The outcome of this wait is dropped on purpose. A search may rightly end with nobody
        // found, after a failed request or a dismissed pick list for example, and then the limit
        // of 300 simply runs out. If an earlier customer is still held, the wait returns at once.
        testenv::waitUntil([&] { return d->found().has_value(); }, 300);
    }
    // Sets the standing reply, used for every later search until it is replaced. A test that wants
    // one different answer first puts it in with queueReply, which is served ahead of this one.
    void replyCustomers(const Json &list) { server.setReply("search_customer_by_number_membership", Reply::json(list)); }
    // Unwraps two layers. The outer optional is empty while the dialog is still open, the inner
    // one when it was closed without an answer. Both give an empty map, whose "bal" would read as
    // 0, so a test waits for result->done before it trusts a figure.
    QVariantMap answer() const
    {
        if (!result->value || !*result->value) return {};
        return (*result->value)->toMap();
    }
    std::shared_ptr<Pending<DialogResult>> result;
};

} // namespace

// Runs the same payment of 100 through the real dialog with four mixes of balance and credit
// flags. A balance of 100 covers it and pays by debit. A balance of 40 is 60 short, and then the
// pay button appears for credit only if both the customer's flag and the outlet's setting say
// enable. The warning and the top-up button follow the shortage alone, so they show in all three
// short cases.
TEST_F(CustWallet, DebitCreditMatrixAgainstTheServer)
{
    struct Case {
        const char *name;
        const char *balance;
        const char *flag;      // the customer's wallet_credit_customer
        const char *setting;   // outlet_wallet_credit
        const char *payable;
        const char *action;    // the pay button's key, "" for none
        bool addBalance;
        bool warning;
        bool redBalance;
    };
    const Case cases[] = {
        {"covers exactly", "100", "enable", "enable", "100", "btn_continue", false, false, false},
        {"short, credit allowed", "40", "enable", "enable", "100", "using_wallet_credit", true, true, true},
        {"short, customer without credit", "40", "disable", "enable", "100", "", true, true, true},
        {"short, outlet without credit", "40", "enable", "disable", "100", "", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting and the customer reply are put in place before the dialog opens, so the
        // row's values hold at whatever moment the dialog reads them.
        KeyConst::saveString("outlet_wallet_credit", QString::fromLatin1(c.setting));
        replyCustomers(Json::array({customerJson("31", "Priya Sharma", "9000000011", c.balance, c.flag)}));
        CustWalletDialog *d = open(QString::fromLatin1(c.payable));
        ASSERT_NE(d, nullptr);
        // codeRequired() stays empty until the dialog has settled whether this brand asks for a
        // one-time code. That answer decides which buttons may appear, so looking at them earlier
        // would prove nothing.
        ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
        search(d, "9000000011");
        ASSERT_TRUE(d->found());
        EXPECT_EQ(boxValue(d, "custName"), "Priya Sharma");
        EXPECT_EQ(boxValue(d, "payable"), "INR " + QString::fromLatin1(c.payable) + ".00");
        EXPECT_EQ(boxValue(d, "balance"), "INR " + QString::fromLatin1(c.balance) + ".00");
        auto *pay = shown<QPushButton>(d, "pay");
        // An empty action string has the terminator as its first character, so this is false for
        // "". In those rows the button has to be missing altogether, not merely disabled.
        if (*c.action) {
            ASSERT_NE(pay, nullptr);
            EXPECT_EQ(pay->text(), tr(c.action));
        } else {
            EXPECT_EQ(pay, nullptr);
        }
        EXPECT_EQ(shown(d, "addBalance") != nullptr, c.addBalance);
        EXPECT_EQ(shown(d, "warning") != nullptr, c.warning);
        const QString request = server.requestsTo("search_customer_by_number_membership").back().formKeys().back();
        EXPECT_EQ(request, "search_str"); // no customer id on a search
        // Closing with no value ends the dialog as dismissed. The wait that follows matters
        // because the next turn's open() overwrites result, and a dialog still running would then
        // mix with the new one.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        // Emptying the request log lets the next row count its searches from zero and keeps back()
        // from returning a request of an earlier row.
        server.clearRequests();
    }
}

// Pays 100 from a balance of 40 on credit. The pay button first raises a question. "No" must leave
// both the dialog and the customer as they were, "yes" ends the dialog with 40 - 100 = -60 as the
// new balance.
TEST_F(CustWallet, CreditAfterTheQuestionAnswersTheNegativeBalance)
{
    KeyConst::saveString("outlet_wallet_credit", "enable");
    replyCustomers(Json::array({customerJson("31", "Priya Sharma", "9000000011", "40", "enable")}));
    CustWalletDialog *d = open("100");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    search(d, "9000000011");
    shot(d, "cust_wallet_credit");
    // "No" keeps the dialog with the customer.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    click(d, "pay");
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    // Lets the code that runs after the "no" finish. Without this the check that nothing has ended
    // could pass merely because the answer had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(result->done);
    ASSERT_TRUE(d->found());
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(d, "pay");
    // The list of opened dialogs already holds the question's name from the first click, so it
    // cannot tell that the second question came. The end of the wallet dialog is awaited instead.
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const QVariantMap m = answer();
    EXPECT_EQ(m.value("bal").toDouble(), -60.0);
    EXPECT_EQ(m.value("cust").value<CustomerPojo>().id, "31");
}

// Goes through the opener that checkout calls instead of the dialog's own open(). The dialog
// answers with a variant map, while this opener hands back an object with bal and cust members, so
// the test covers that conversion as well.
TEST_F(CustWallet, CheckoutsOpenerHandsBackTheCardHolderAndWhatIsLeft)
{
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "250.50")}));
    auto opener = paymentdialogs::openers().custWallet;
    // Checks that the opener has been set before it is called. Calling an empty one would end the
    // test run instead of failing this test.
    ASSERT_TRUE(opener);
    auto r = start(opener(window.get(), QStringLiteral("100.25")));
    CustWalletDialog *d = waitFor<CustWalletDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    search(d, "Ravi");
    click(d, "pay");
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value && *r->value);
    // 250.50 - 100.25 = 150.25. Quarters have an exact binary form, so comparing the doubles for
    // equality is sound here.
    EXPECT_EQ((*r->value)->bal, 150.25);
    EXPECT_EQ((*r->value)->cust.name, "Ravi Kumar");
}

// Opens the dialog with a customer already known from the order. Nothing is typed: the dialog
// itself sends the search, and it uses the phone number and not the name, although both are given.
TEST_F(CustWallet, TheDeliveryOrdersCustomerIsSearchedAtOnce)
{
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "500")}));
    CustomerPojo given;
    given.name = QStringLiteral("Ravi");
    given.phoneNo = QStringLiteral("9000000010");
    auto opener = orderdialogs::openers().orderWallet;
    ASSERT_TRUE(opener);
    auto r = start(opener(window.get(), QStringLiteral("120"), given));
    CustWalletDialog *d = waitFor<CustWalletDialog>();
    ASSERT_NE(d, nullptr);
    // The search helper is not used here since it would type a second search. Waiting for found()
    // covers both the code question and the search that the dialog starts by itself.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->found().has_value(); }));
    EXPECT_EQ(server.requestsTo("search_customer_by_number_membership").front().field("search_str"), "9000000010");
    ASSERT_TRUE(testenv::waitUntil([&] { return shown(d, "pay") != nullptr; }));
    click(d, "pay");
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value && *r->value);
    // 500 - 120 = 380. The next check shows that the customer handed back still carries the card,
    // whose id a later charge can name.
    EXPECT_EQ((*r->value)->bal, 380.0);
    EXPECT_EQ((*r->value)->cust.cardData->front().id, "7");
}

// A customer without a card is a valid search result, so the name is shown. With no card there is
// no balance to compare with the payable, hence no balance line, no row of buttons and no warning.
// A card with an empty balance is a different case and counts as 0.
TEST_F(CustWallet, ACustomerWithoutACardShowsNoBalanceAndNoButtons)
{
    replyCustomers(Json::array({customerJson("31", "Anil Mehta", "9000000012", std::nullopt)}));
    CustWalletDialog *d = open("100");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    search(d, "Anil");
    ASSERT_TRUE(d->found());
    EXPECT_EQ(boxValue(d, "custName"), "Anil Mehta");
    EXPECT_EQ(shown(d, "balance"), nullptr);
    EXPECT_EQ(shown(d, "actions"), nullptr);
    EXPECT_EQ(shown(d, "warning"), nullptr);
}

// Takes one dialog through an empty search, a server failure, a dismissed pick list and a pick.
// The steps build on each other: text typed earlier stays in the field, and nobody may be held as
// found until the last step.
TEST_F(CustWallet, SearchFailuresAndSeveralCustomers)
{
    CustWalletDialog *d = open("100");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    // An empty search is stopped by the field.
    QTest::keyClick(shown<QLineEdit>(shown(d, "search"), "editor"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("search_customer_by_number_membership").empty());

    // The queued failure answers one request only. The customer list set further down serves the
    // searches after it.
    server.queueReply("search_customer_by_number_membership", Reply::html(500));
    search(d, "98");
    EXPECT_TRUE(toastShown(tr("api_catch_error_msg")));
    EXPECT_FALSE(d->found());

    // Several: the pick list; dismissed, nobody is shown or stored.
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9811111111", "10"),
                                customerJson("32", "Ravi Shankar", "9822222222", "20")}));
    DialogScript::push("CustomerListDialog", std::nullopt);
    // Typing appends to what the field holds, so the empty text leaves "98" from the search
    // before. The field is therefore not empty, and Return sends a request this time.
    search(d, "");
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("CustomerListDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->found());
    // The till's store must stay untouched as well. Keeping customers before one is picked would
    // leave rows that nobody chose.
    EXPECT_FALSE(DBCustomer::isExist("9822222222"));
    // Picked: shown and kept on the till.
    DialogScript::pushFn("CustomerListDialog", [](QWidget *) {
        return DialogResult(QVariant::fromValue(customer("32", "Ravi Shankar", "9822222222", "20")));
    });
    // setText replaces the whole field, unlike the typing helper, which adds to it. Calling
    // searchCust() directly and running it to its end also makes any further waiting unnecessary.
    d->searchText()->setText(QStringLiteral("Ravi"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(d->found());
    EXPECT_EQ(d->found()->id, "32");
    EXPECT_TRUE(DBCustomer::isExist("9822222222"));
}

// Follows a search that finds nobody: the offer to add a customer is accepted, the card screen
// opens, its answer is a phone number, and a second search finds the new customer. The queued
// empty list serves the first search, the standing reply the second.
TEST_F(CustWallet, NobodyFoundOffersANewCardAndSearchesItsPhone)
{
    server.queueReply("search_customer_by_number_membership", Reply::json(Json::array()));
    replyCustomers(Json::array({customerJson("40", "Neha Joshi", "9000000020", "0")}));
    CustWalletDialog *d = open("50");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    DialogScript::push("AddCustAlert", QVariant(true));
    d->searchText()->setText(QStringLiteral("9000000020"));
    // The search is started and left pending, because it cannot finish before the card screen has
    // closed. Running it to the end here would block before the test could close that screen.
    auto s = startVoid(d->searchCust());
    // The card screen opens above the dialog, which steps aside meanwhile.
    QWidget *card = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (card = nav->topPage()) && card->objectName() == "AddCardMembership"; }));
    // The dialog is hidden but not closed. It has to survive with its state, since the same
    // pending search continues in it after the screen is popped.
    EXPECT_TRUE(DialogHost::of(d)->steppedAside());
    EXPECT_FALSE(DialogHost::of(d)->isVisible());
    // Popping with a phone number plays a saved card. It resumes the pending search, which brings
    // the dialog back into view and asks the server again.
    nav->pop(QVariant(QStringLiteral("9000000020")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->done; }));
    EXPECT_TRUE(DialogHost::of(d)->isVisible());
    ASSERT_TRUE(d->found());
    EXPECT_EQ(d->found()->name, "Neha Joshi");
    EXPECT_EQ(server.requestsTo("search_customer_by_number_membership").back().field("search_str"), "9000000020");
}

// For a brand that needs a code, the pay button gives way to a request button and then to a code
// field. The test enters a short code, a wrong one and the right one in turn, and only the last
// may end the dialog.
TEST_F(CustWallet, TheCodeBrandsPayOnlyWithTheRightCode)
{
    // The brand has to be stored before the dialog opens, as it decides what codeRequired() will
    // answer.
    KeyConst::saveString("brand_id", "ombra946");
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "500")}));
    server.setReply("send_otp_for_wallet_payment", Reply::json({{"success", 1}, {"otp", "482913"}}));
    CustWalletDialog *d = open("100");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    EXPECT_TRUE(*d->codeRequired());
    search(d, "9000000010");
    EXPECT_EQ(shown(d, "pay"), nullptr); // no way around the code
    ASSERT_NE(shown(d, "getOtp"), nullptr);
    click(d, "getOtp");
    ASSERT_TRUE(testenv::waitUntil([&] { return shown(d, "otp") != nullptr; }));
    EXPECT_EQ(server.requestsTo("send_otp_for_wallet_payment").front().field("customer_id"), "31");
    EXPECT_EQ(shown(d, "getOtp"), nullptr);
    shot(d, "cust_wallet_code");

    // Five digits are stopped by the length check, which reports at the field. The comparison with
    // the code that was sent is reached only with six digits.
    typeInto(d, "otp", "48291");
    click(d, "confirmOtp");
    EXPECT_EQ(fieldError(d, "otp"), tr("otp_must_be_6_digits"));
    // The typed digit is added to the five already there and makes 482914. That has the right
    // length and differs from the expected code in the last digit alone, so it gets past the
    // length check and fails the comparison.
    typeInto(d, "otp", "4");
    click(d, "confirmOtp");
    EXPECT_TRUE(testenv::waitUntil([&] { return toastShown(tr("invalid_otp")); }));
    EXPECT_FALSE(result->done);
    // The field has to be emptied first. It already holds six digits, and typing more would not
    // replace them.
    d->codeText()->setText(QString());
    typeInto(d, "otp", "482913x");
    EXPECT_EQ(d->codeText()->text(), "482913"); // digits only, six at most
    click(d, "confirmOtp");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // 500 - 100 = 400, the same sum as without a code. The code guards the payment and does not
    // change the answer.
    EXPECT_EQ(answer().value("bal").toDouble(), 400.0);
    // The code is never written to the console.
    EXPECT_FALSE(console.isEmpty());
    // The check just above makes sure that something was logged at all. With an empty console this
    // one would pass without proving anything.
    EXPECT_FALSE(consoleHas("482913"));
}

// Covers a refused code request and one reported as sent without a code in the reply. In both the
// request button is gone, no code field appears and the pay button does not return, so this dialog
// offers no payment. Topping up stays possible because 40 is still less than 100.
TEST_F(CustWallet, ACodeRequestThatFailsLeavesNoWayToPay)
{
    KeyConst::saveString("brand_id", "velna884");
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "40")}));
    struct Case {
        Json reply;
        const char *toast;
    };
    const Case cases[] = {
        {Json{{"success", 0}, {"message", "SMS gateway down"}}, "SMS gateway down"},
        {Json{{"success", 1}}, nullptr}, // sent, but no code came back
    };
    for (const Case &c : cases) {
        server.setReply("send_otp_for_wallet_payment", Reply::json(c.reply));
        CustWalletDialog *d = open("100");
        ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
        search(d, "9000000010");
        click(d, "getOtp");
        // codeReply() is set once an answer has arrived, whether good or bad. Checking the buttons
        // before that would only show the state during the request.
        ASSERT_TRUE(testenv::waitUntil([&] { return d->codeReply().has_value(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(d, "getOtp"), nullptr);
        EXPECT_EQ(shown(d, "otp"), nullptr);
        EXPECT_EQ(shown(d, "pay"), nullptr);
        EXPECT_NE(shown(d, "addBalance"), nullptr); // still short of 100
        // The second row has no toast text, so for it the hidden controls are the whole check.
        if (c.toast) {
            EXPECT_TRUE(toastShown(QString::fromLatin1(c.toast)));
        }
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
}

// The counterpart to the code brands. codeRequired() must hold an answer and that answer must be
// false. An empty value would mean undecided, which is not the same as no code needed.
TEST_F(CustWallet, OtherBrandsPayWithoutACode)
{
    KeyConst::saveString("brand_id", "demo-brand");
    replyCustomers(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "500")}));
    CustWalletDialog *d = open("100");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    EXPECT_FALSE(*d->codeRequired());
    search(d, "9000000010");
    EXPECT_EQ(shown(d, "getOtp"), nullptr);
    EXPECT_NE(shown(d, "pay"), nullptr);
}

// A customer with 40 faces a payment of 100 and tops up by 60. The path runs from the top-up
// button through the PIN gate and the balance screen back to the dialog, which must search again
// by phone to learn the new balance.
TEST_F(CustWallet, ATopUpBehindThePinSearchesTheCardHolderAgain)
{
    KeyConst::saveString("pin_status_add_wallet_balance", "enable");
    KeyConst::saveString("add_wallet_balance_pin", "4321");
    server.setReply("search_customer_by_number_membership",
                    Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "40")})));
    // The balance screen lets the user pick among stored payment types. Without this row the
    // tapType(0) below would have nothing to choose.
    DBPaymentType::addType(PaymentMode::fromJson(Json{{"id", "1"}, {"type", "Cash"}}));
    CustWalletDialog *d = open("100");
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeRequired().has_value(); }));
    search(d, "9000000010");

    // A wrong PIN (the gate closed without success): nothing opens.
    DialogScript::push("PinLoginDialog", std::nullopt);
    click(d, "addBalance");
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("PinLoginDialog"); }));
    QCoreApplication::processEvents();
    // A depth of 1 means that only the bottom page is there, so the closed PIN gate opened no
    // screen.
    EXPECT_EQ(nav->depth(), 1);

    DialogScript::push("PinLoginDialog", QVariant(true));
    click(d, "addBalance");
    auto *screen = page<WalletBalanceScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->tag(), walletRules::Tag::add);
    // Both replies are changed before saving. The save has to succeed, and the search that follows
    // it must already report 100, since the fake server does not add up balances itself.
    server.setReply("add_wallet_balance", Reply::json({{"success", 1}}));
    server.setReply("search_customer_by_number_membership",
                    Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "100")})));
    screen->setAmount("60");
    screen->tapType(0);
    testenv::run(screen->saveClick(false));
    // found() has held this customer since the first search, so its presence says nothing here.
    // The wait looks at the balance, which turns from 40 to 100 only through the second search.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->found() && d->found()->cardData->front().currentBalance == "100"; }));
    const auto add = server.requestsTo("add_wallet_balance");
    ASSERT_EQ(add.size(), 1u);
    // The top-up goes to the card, whose id is 7, and not to the customer, whose id is 31. The
    // size check above it also shows that one save sends one request.
    EXPECT_EQ(add.front().field("customer_membership_id"), "7");
    EXPECT_EQ(server.requestsTo("search_customer_by_number_membership").back().field("search_str"), "9000000010");
    ASSERT_TRUE(testenv::waitUntil([&] { return shown(d, "pay") != nullptr; }));
}

namespace {

// Fixture for the canteen wallet, which looks among the customers stored on the till before it
// asks the server. As with the customer wallet, result belongs to the dialog opened last.
class CanteenWallet : public WalletsTest {
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        // Set after the base class has prepared its state, so that nothing done there can undo it.
        KeyConst::saveVal("canteen", true);
    }
    CanteenWalletDialog *open(const QString &payable)
    {
        result = start(CanteenWalletDialog::open(window.get(), payable));
        return waitFor<CanteenWalletDialog>();
    }
    // Puts one customer in the till's store so that a search can be answered locally. Without a
    // card number cardData stays unset, which means no card at all, and the balance argument is
    // then ignored. The customer and card ids are the same on every call, so tests tell rows apart
    // by phone.
    static void storeLocal(const char *phone, std::optional<const char *> card, const char *balance)
    {
        CustomerPojo c;
        c.id = QStringLiteral("31");
        c.name = QStringLiteral("Meera Nair");
        c.phoneNo = QString::fromLatin1(phone);
        if (card) {
            CardPojo k;
            k.id = QStringLiteral("7");
            k.cardNumber = QString::fromLatin1(*card);
            k.currentBalance = QString::fromLatin1(balance);
            c.cardData = std::vector<CardPojo>{k};
        }
        DBCustomer::addCust(c);
    }
    std::shared_ptr<Pending<DialogResult>> result;
};

} // namespace

// Pays 100 from a local balance of 40 under three outlet settings. Only enable gives credit, and
// the stored customer carries no credit flag of their own. The order of the loop matters: ""
// stands for a setting not yet saved, so it has to come before the rows that save one.
TEST_F(CanteenWallet, CreditIsOffUnlessTheOutletSaysEnable)
{
    storeLocal("9000000015", "C-15", "40");
    for (const char *setting : {"", "disable", "enable"}) {
        SCOPED_TRACE(setting);
        if (*setting) KeyConst::saveString("outlet_wallet_credit", QString::fromLatin1(setting));
        CanteenWalletDialog *d = open("100");
        EXPECT_EQ(d->creditSetting(), QString::fromLatin1(setting));
        d->searchText()->setText(QStringLiteral("9000000015"));
        testenv::run(d->searchCust());
        // Works out the expected result from the setting alone. Top-up and warning are expected in
        // every turn, since 40 stays below 100 whichever setting applies.
        const bool credit = QLatin1String(setting) == QLatin1String("enable");
        EXPECT_EQ(d->figures().mode, credit ? walletRules::Mode::credit : walletRules::Mode::none);
        EXPECT_EQ(shown(d, "pay") != nullptr, credit);
        EXPECT_NE(shown(d, "addBalance"), nullptr);
        EXPECT_NE(shown(d, "warning"), nullptr);
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
    EXPECT_TRUE(server.requestsTo("search_customer_by_phone_and_card").empty()); // found locally each time
}

// The same rule as in the customer wallet, here for a customer held on the till. The button for
// the online balance is missing too, because without a card there is nothing to ask the server
// about.
TEST_F(CanteenWallet, ALocalRowWithoutACardHasNoBalanceOrButtons)
{
    storeLocal("9000000016", std::nullopt, "");
    CanteenWalletDialog *d = open("10");
    d->searchText()->setText(QStringLiteral("9000000016"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(d->found());
    EXPECT_EQ(labelText(d, "custName"), "Meera Nair");
    EXPECT_EQ(shown(d, "balance"), nullptr);
    EXPECT_EQ(shown(d, "checkBalance"), nullptr);
    EXPECT_EQ(shown(d, "addBalance"), nullptr);
    EXPECT_EQ(shown(d, "pay"), nullptr);
}

// Finds a customer by card number on the server, reads the current balance online and pays with
// it. The search reports 20, too little for 75.50. After the online check it is 120, and the
// payment leaves 44.50.
TEST_F(CanteenWallet, ServerSearchOnlineBalanceAndDebit)
{
    server.setReply("search_customer_by_phone_and_card",
                    Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "20")})));
    CanteenWalletDialog *d = open("75.5");
    d->searchText()->setText(QStringLiteral("DM1001"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(d->found());
    EXPECT_EQ(server.requestsTo("search_customer_by_phone_and_card").front().field("search_str"), "DM1001");
    EXPECT_FALSE(DBCustomer::isExist("9000000010")); // one match is shown, not kept
    EXPECT_EQ(labelText(d, "payable"), tr("txt_payable_amount") + ": INR 75.50");
    EXPECT_EQ(labelText(d, "balance"), tr("current_balance") + ": INR 20.00");

    // The online balance is kept on the till and shown.
    server.setReply("get_card_current_balance", Reply::json({{"success", 1}, {"current_balance", "120.00"}}));
    // Stored only after the search, so that the search had to go to the server. The online check
    // now finds a row on the till whose old balance of 20 it can replace.
    storeLocal("9000000010", "DM1001", "20");
    testenv::run(d->checkBal());
    const auto check = server.requestsTo("get_card_current_balance");
    ASSERT_EQ(check.size(), 1u);
    // Compares the whole list, so a missing, extra or reordered form field fails the test.
    EXPECT_EQ(check.front().formKeys(), (std::vector<QString>{"restaurant_id", "customer_id", "customer_membership_id"}));
    EXPECT_TRUE(toastShown(tr("txt_balance") + ":120.00"));
    // The balance is stored as the text the server sent, "120.00" with its zeros, and not as a
    // number formatted again.
    EXPECT_EQ(DBCustomer::searchCustomer("9000000010").front().cardData->front().currentBalance, "120.00");
    ASSERT_TRUE(d->found());
    EXPECT_EQ(labelText(d, "balance"), tr("current_balance") + ": INR 120.00");
    shot(d, "canteen_wallet");
    click(d, "pay");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // 120 - 75.5 = 44.5, worked out from the online balance. The 20 from the search would have
    // given a negative result.
    EXPECT_EQ((*result->value)->toMap().value("bal").toDouble(), 44.5);
}

// Since the local store is searched first, a customer left from the last outlet would be found
// without any request, with a balance of 500 that is not valid here. Signing out must therefore
// empty the store, for the full list and for the suggestions alike.
TEST_F(CanteenWallet, AfterAnOutletSignOutTheLastOutletsCustomersAreNeitherFoundNorCharged)
{
    storeLocal("9000000015", "C-15", "500");
    ASSERT_EQ(DBCustomer::searchList().size(), 1u);
    KeyConst::logoutOutlet();
    // Signed in to the next brand's outlet.
    KeyConst::saveString("rest_id", QStringLiteral("305"));
    // The canteen flag is saved again along with the new outlet's id, so the dialog runs under the
    // same mode as before the sign-out.
    KeyConst::saveVal("canteen", true);
    EXPECT_TRUE(DBCustomer::searchList().empty());
    EXPECT_TRUE(DBCustomer::suggest(QStringLiteral("9000")).empty());
    server.setReply("search_customer_by_phone_and_card",
                    Reply::json(Json::array({customerJson("41", "Meera Nair", "9000000015", "20")})));
    CanteenWalletDialog *d = open("100");
    d->searchText()->setText(QStringLiteral("9000000015"));
    testenv::run(d->searchCust());
    const auto asked = server.requestsTo("search_customer_by_phone_and_card");
    ASSERT_EQ(asked.size(), 1u); // the new outlet's server is asked
    EXPECT_EQ(asked.front().field("search_str"), "9000000015");
    ASSERT_TRUE(d->found());
    // Id 41 and the balance of 20 come from the server's reply. The stored row had id 31 and 500,
    // so the two sources cannot be mistaken for each other.
    EXPECT_EQ(d->found()->id, "41");
    EXPECT_EQ(labelText(d, "balance"), tr("current_balance") + ": INR 20.00");
}

// Two searches overlap. The first waits on the server, the second is answered from the till, and
// then the first answer arrives. The customer on screen must stay the one searched last, or the
// payment would be charged to someone else.
TEST_F(CanteenWallet, AServerAnswerForAnEarlierSearchReplacesNothing)
{
    storeLocal("9000000015", "C-15", "40");
    server.setReply("search_customer_by_phone_and_card", Reply::stalled());
    CanteenWalletDialog *d = open("10");
    d->searchText()->setText(QStringLiteral("9000000099"));
    auto first = startVoid(d->searchCust());
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer_by_phone_and_card").size() == 1; }));
    // The stalled request is the newest in the log, so its index is the size less one. It is noted
    // now because release() needs to name exactly this request.
    const int firstIndex = int(server.requests().size()) - 1;
    d->searchText()->setText(QStringLiteral("9000000015"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(d->found());
    ASSERT_EQ(d->found()->id, "31");
    ASSERT_TRUE(server.release(firstIndex, Reply::json(Json::array({customerJson("52", "Other", "9000000099", "900")}))));
    // Waiting for the first search to end makes sure that its late answer has really been handled.
    // Checking sooner would show the right customer without having tested anything.
    ASSERT_TRUE(testenv::waitUntil([&] { return first->done; }));
    ASSERT_TRUE(d->found());
    EXPECT_EQ(d->found()->id, "31");
    EXPECT_EQ(labelText(d, "balance"), tr("current_balance") + ": INR 40.00");
}

// The request is sent and answered with a refusal. The stored balance must remain 40 and no toast
// may appear, since the toast seen after a good check announces a new balance.
TEST_F(CanteenWallet, AFailedBalanceCheckChangesNothing)
{
    storeLocal("9000000015", "C-15", "40");
    server.setReply("get_card_current_balance", Reply::json({{"success", 0}}));
    CanteenWalletDialog *d = open("10");
    d->searchText()->setText(QStringLiteral("9000000015"));
    testenv::run(d->searchCust());
    testenv::run(d->checkBal());
    EXPECT_EQ(server.requestsTo("get_card_current_balance").size(), 1u);
    EXPECT_TRUE(feedback.toasts().empty());
    EXPECT_EQ(DBCustomer::searchCustomer("9000000015").front().cardData->front().currentBalance, "40");
}

namespace {

// Fixture for the food-court wallet. It has the same shape as the others: one dialog at a time,
// its answer in result.
class FoodCourtWallet : public WalletsTest {
protected:
    FoodCourtWalletDialog *open(const QString &payable)
    {
        result = start(FoodCourtWalletDialog::open(window.get(), payable));
        return waitFor<FoodCourtWalletDialog>();
    }
    std::shared_ptr<Pending<DialogResult>> result;
};

} // namespace

// This wallet gives no credit. For a payment of 100, a missing or empty balance hides the balance
// line and the button without a warning, 80 shows the line with a warning, and 100 allows the
// payment. An absent balance is thus unknown here and not 0.
TEST_F(FoodCourtWallet, PaysOnlyFromACoveringBalance)
{
    KeyConst::saveString("foodcourt_uniq_id", "FC-9");
    struct Case {
        std::optional<const char *> balance;
        bool line;
        bool button;
        bool warning;
    };
    const Case cases[] = {{std::nullopt, false, false, false},
                          {"", false, false, false},
                          {"80", true, false, true},
                          {"100", true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.balance.value_or("<none>"));
        Json cust{{"id", "51"}, {"name", "Kiran"}, {"phone_no", "9000000030"}, {"tax_id", "29AB"}};
        // For the first row the key is left out of the reply entirely, which is a different input
        // from the empty text in the second row. Both have to lead to the same screen.
        if (c.balance) cust["wallet_balance"] = *c.balance;
        server.setReply("search_food_court_customer", Reply::json(cust));
        FoodCourtWalletDialog *d = open("100");
        d->searchText()->setText(QStringLiteral("9000000030"));
        testenv::run(d->searchCust());
        ASSERT_TRUE(d->found());
        EXPECT_EQ(labelText(d, "custTax"), tr("txt_tax") + " # 29AB");
        EXPECT_EQ(shown(d, "balance") != nullptr, c.line);
        EXPECT_EQ(shown(d, "continue") != nullptr, c.button);
        EXPECT_EQ(shown(d, "warning") != nullptr, c.warning);
        if (c.button) {
            click(d, "continue");
            ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
            EXPECT_EQ((*result->value)->toMap().value("bal").toDouble(), 0.0);
        } else {
            for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
            ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        }
    }
    const auto reqs = server.requestsTo("search_food_court_customer");
    EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"food_court_uniqueid", "phone_no"}));
    EXPECT_EQ(reqs.front().field("food_court_uniqueid"), "FC-9");
    // Found four times, kept once.
    EXPECT_EQ(DBCustomer::searchCustomer("9000000030").size(), 1u);
}

// A message from the server is shown word for word. A refusal without one and a failed request
// both fall back to the general error text. In each case nobody may be held as found.
TEST_F(FoodCourtWallet, RefusalsShowTheirReason)
{
    struct Case {
        Reply reply;
        QString toast;
    };
    const Case cases[] = {
        {Reply::json({{"success", 0}, {"message", "Not a member of this food court"}}), "Not a member of this food court"},
        {Reply::json({{"success", 0}}), tr("api_catch_error_msg")},
        {Reply::html(500), tr("api_catch_error_msg")},
    };
    FoodCourtWalletDialog *d = open("10");
    for (const Case &c : cases) {
        // Each queued reply serves exactly one search, so the same open dialog can go through all
        // three refusals.
        server.queueReply("search_food_court_customer", c.reply);
        d->searchText()->setText(QStringLiteral("9000000031"));
        testenv::run(d->searchCust());
        EXPECT_FALSE(d->found());
        // Toasts of earlier rows stay in the list, so the newest one is compared.
        EXPECT_EQ(feedback.toasts().back(), c.toast);
    }
}

// Opens the dialog by its name with the amount in a map, as the quick checkout does. The answer
// must come back through that general route with both parts intact: 500 - 120 = 380 and the
// customer.
TEST_F(FoodCourtWallet, TheQuickCheckoutsOpenerHandsTheCustomerBack)
{
    server.setReply("search_food_court_customer",
                    Reply::json(Json{{"id", "51"}, {"name", "Kiran"}, {"phone_no", "9000000030"}, {"wallet_balance", "500"}}));
    QVariantMap args;
    args.insert("amount", "120");
    auto r = start(billingdlg::open(window.get(), QStringLiteral("FoodCourtWalletDialog"), args));
    FoodCourtWalletDialog *d = waitFor<FoodCourtWalletDialog>();
    ASSERT_NE(d, nullptr);
    d->searchText()->setText(QStringLiteral("9000000030"));
    testenv::run(d->searchCust());
    click(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value && *r->value);
    const QVariantMap m = (*r->value)->toMap();
    EXPECT_EQ(m.value("bal").toDouble(), 380.0);
    EXPECT_EQ(m.value("cust").value<CustomerPojo>().name, "Kiran");
    // The typed openers for checkout are a separate route from the one by name, so it is checked
    // here that the food-court and canteen ones are set.
    auto opener = paymentdialogs::openers().foodCourtWallet;
    EXPECT_TRUE(opener);
    EXPECT_TRUE(paymentdialogs::openers().canteenWallet);
}
