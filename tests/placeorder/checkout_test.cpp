// The checkout chain with scripted dialogs: where it stops and the exact map
// it opens the payment dialog with.

#include "placeorder_fixture.h"

#include "database/db_queue.h"

using namespace pofix;

namespace {

// The checks compare this list with keys() by ==, so the order of the payment map is tested as
// well as its contents. Optional keys are expected after these fourteen, which is why rows copy
// the list and append to it.
const QStringList kBaseKeys = {"grandTotal", "subTotal",     "setItemOffer", "itemDisc", "action",
                               "offerId",    "offerName",    "orderNo",      "token",    "displayToken",
                               "isPackExist", "taxList",     "barcodePay",   "deliveryUpdate"};

// Without a card argument cardno keeps its default, so the customer has an id and a name but no
// card number.
CustomerPojo customer(const char *id, const char *card = nullptr)
{
    CustomerPojo c;
    c.id = QString::fromLatin1(id);
    c.name = QStringLiteral("Asha");
    if (card) c.cardno = QString::fromLatin1(card);
    return c;
}

Waiter salesman()
{
    Waiter w;
    w.wid = 4;
    w.fullname = QStringLiteral("Ravi");
    return w;
}

// The answer is wrapped as a Json value, not as text, so the QVariant holds the Json type itself.
QVariant jsonResult(const char *text) { return QVariant::fromValue(Json::parse(text)); }

// Rows are filled by position, so a new field belongs at the end with a default; anywhere else it
// would shift the values of the rows below. Trailing fields that a row leaves out keep their
// defaults.
struct Row {
    const char *name;
    std::function<void()> settings;
    // std::nullopt stands for a dialog closed without a result, which is a different answer from
    // the string "skip": the first stops the chain, the second lets it go on.
    std::vector<std::pair<QString, DialogResult>> answers; // scripted in this order
    QStringList opened;                                     // dialogs opened, in order (payment included)
    // Left empty when the row stops before payment; the loop then does not look at the payment
    // arguments.
    std::function<void(const PaymentDialogArgs &)> check;   // only when the payment dialog opened
    // A null key leaves the toasts of that row unchecked.
    const char *toast = nullptr;                            // translation key
    bool emptyCart = false;
    // Puts a line in extraLine and leaves the cart list empty, to separate the two sources the
    // empty-order guard looks at.
    bool extraOnly = false;
    const char *orderType = "takeaway";
};

} // namespace

class CheckoutChainTest : public PlaceOrderTest {
protected:
    // Brings up one row. Payment types and settings are stored before loadProvider() and open(),
    // so both start with the row's configuration; order type and lines are put on the screen state
    // afterwards, since st() belongs to the opened screen.
    void start(const Row &r)
    {
        DBPaymentType::addType(mode("1", "Cash"));
        DBPaymentType::addType(mode("2", "Court wallet", "yes"));
        if (r.settings) r.settings();
        loadProvider();
        open();
        st().PlaceOrderFields::orderType = QString::fromLatin1(r.orderType);
        // The standard cart is 2 x 100 = 200, the figure the plain take-away row expects as
        // grandTotal.
        if (!r.emptyCart && !r.extraOnly) addLine(line("11", "2", "100"));
        if (r.extraOnly) st().extraLine = line("12", "1", "40");
        for (const auto &a : r.answers) {
            // Payment answers go through scriptPayment() so that the arguments the dialog is
            // opened with can be read back with paymentArgs(). Other dialogs only need their
            // answer queued.
            if (a.first == QLatin1String("PaymentDialog"))
                scriptPayment(a.second);
            else
                DialogScript::push(a.first, a.second);
        }
    }
    void runChain()
    {
        testenv::run(st().checkOutClick());
        // The condition is never true, so this waits out the full 60 and gives work that is still
        // queued after checkOutClick() time to run. Without it a dialog opened late could be
        // missed by the checks.
        testenv::waitUntil([] { return false; }, 60);
    }
};

TEST_F(CheckoutChainTest, DecisionTable)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea"), item(12, "Coupon item")}));
    const QString added = QStringLiteral("added");
    // Each row is a complete checkout on a new provider and screen. The dialogs in the third field
    // are the answers, those in the fourth are what must really have opened.
    const std::vector<Row> rows = {
        {"empty sale", {}, {}, {}, {}, "empty_order", true},
        {"extra line alone passes the guard",
         {},
         {{"PaymentDialog", std::nullopt}},
         {"PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             EXPECT_EQ(m.keys(), kBaseKeys);
             // Lines outside the cart lists are not priced on their own.
             EXPECT_EQ(m.get<double>("grandTotal"), 0.0);
         },
         nullptr,
         false,
         true},
        {"plain take-away: the fourteen keys",
         {},
         {{"PaymentDialog", std::nullopt}},
         {"PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             EXPECT_EQ(m.keys(), kBaseKeys);
             // Two pieces at 100, with no discount and no tip.
             EXPECT_EQ(m.get<double>("grandTotal"), 200.0);
             // 200 / 1.1 = 181.82, so the tax of 18.18 is contained in the total and not added to
             // it. value_or(0) turns a missing key into a failed comparison.
             EXPECT_NEAR(m.get<double>("subTotal").value_or(0), 181.82, 0.01);
             EXPECT_EQ(m.get<bool>("setItemOffer"), false);
             EXPECT_EQ(m.get<QString>("itemDisc"), "0");
             EXPECT_EQ(m.get<QString>("action"), "takeaway");
             // get() returns an optional, so this asks for a key that is present and holds an
             // empty text; a missing key would not compare equal.
             EXPECT_EQ(m.get<QString>("offerId"), "");
             EXPECT_EQ(m.get<QString>("offerName"), "");
             EXPECT_EQ(m.get<QString>("token"), "1");
             EXPECT_EQ(m.get<QString>("displayToken"), "0001");
             // The number is generated, so only its presence is checked; a missing key becomes an
             // empty string and fails too.
             EXPECT_FALSE(m.get<QString>("orderNo").value_or(QString()).isEmpty());
             EXPECT_EQ(m.get<bool>("isPackExist"), false);
             // An ASSERT inside this lambda leaves only the lambda. It protects the dereference on
             // the next line, and the loop still goes on with the following rows.
             ASSERT_TRUE(m.get<std::vector<TaxInvoicePojo>>("taxList").has_value());
             EXPECT_EQ(m.get<std::vector<TaxInvoicePojo>>("taxList")->size(), 1u);
             EXPECT_EQ(m.get<bool>("barcodePay"), false);
             EXPECT_EQ(m.get<bool>("deliveryUpdate"), false);
         }},
        {"dine-in reprices and stops", {}, {}, {}, {}, nullptr, false, false, "dinein"},
        {"barcode hand-over confirmed",
         [] {
             // Both print_barcode and allow_barcode are needed for the question to appear. Quick
             // mode is switched on as well to show that the hand-over takes precedence over it.
             flag("print_barcode", true);
             setting("allow_barcode", QStringLiteral("true"));
             flag("quick_mode", true);
         },
         {{"TrevkoQuestionDialog", QString("yes")}, {"PaymentDialog", std::nullopt}},
         {"TrevkoQuestionDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             // Never the quick keys, even in quick mode.
             EXPECT_EQ(m.keys(), kBaseKeys);
             EXPECT_EQ(m.get<bool>("barcodePay"), true);
         }},
        {"barcode hand-over refused",
         [] {
             // Same switches as the confirmed case, but "no" ends the chain: the question is the
             // last dialog opened.
             flag("print_barcode", true);
             setting("allow_barcode", QStringLiteral("true"));
         },
         {{"TrevkoQuestionDialog", QString("no")}},
         {"TrevkoQuestionDialog"}},
        {"barcode hand-over, cashier PIN backed out",
         [] {
             // With cashierPin on, a "yes" leads to the login dialog before payment, and closing
             // that one stops the checkout.
             flag("print_barcode", true);
             setting("allow_barcode", QStringLiteral("true"));
             flag("cashierPin", true);
         },
         {{"TrevkoQuestionDialog", QString("yes")}, {"WaiterLoginDialog", std::nullopt}},
         {"TrevkoQuestionDialog", "WaiterLoginDialog"}},
        {"allow_barcode false goes on as a normal checkout",
         [] {
             // print_barcode alone does not bring up the question, so the chain runs as if there
             // were no barcode and barcodePay stays false.
             flag("print_barcode", true);
             setting("allow_barcode", QStringLiteral("false"));
         },
         {{"PaymentDialog", std::nullopt}},
         {"PaymentDialog"},
         [](const PaymentDialogArgs &m) { EXPECT_EQ(m.get<bool>("barcodePay"), false); }},
        {"quick mode with a salesman",
         [] {
             flag("quick_mode", true);
             flag("salseman_selection", true);
             // Had loyalty been asked, CustLoyaltyDialog would appear in the opened list and the
             // comparison would fail.
             flag("loyalty_offer", true); // not asked in quick mode
         },
         {{"SalesmanDialog", QVariant::fromValue(salesman())}, {"PaymentDialog", std::nullopt}},
         {"SalesmanDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             // The four quick keys come after the base keys in exactly this order.
             QStringList keys = kBaseKeys;
             keys << "paymentMode" << "quickOrderPrint" << "salesman" << "quickComment";
             EXPECT_EQ(m.keys(), keys);
             // No chip is picked by the row, so the mode expected here is Cash, the first one
             // start() adds.
             EXPECT_EQ(m.get<PaymentMode>("paymentMode")->id, "1");
             EXPECT_EQ(m.get<bool>("quickOrderPrint"), true);
             // There are two optionals: the outer one says whether the key is there, the inner one
             // whether a salesman was chosen.
             EXPECT_EQ(m.get<std::optional<Waiter>>("salesman")->value_or(Waiter{}).wid, 4);
             // The key must exist but carry no value, which the map expresses as monostate.
             EXPECT_TRUE(std::holds_alternative<std::monostate>(*m.find("quickComment")));
         }},
        {"quick mode, salesman dialog backed out",
         [] {
             flag("quick_mode", true);
             flag("salseman_selection", true);
         },
         {{"SalesmanDialog", std::nullopt}},
         {"SalesmanDialog"}},
        {"quick mode, salesman skipped, card customer without card number",
         [] {
             // Skipping the salesman does not end the chain: the card dialog still follows, and
             // its customer is passed on although cardno was not filled.
             flag("quick_mode", true);
             flag("salseman_selection", true);
             setting("cust_card_membership", QStringLiteral("true"));
         },
         {{"SalesmanDialog", QString("skip")},
          {"CardMembershipDialog", QVariant::fromValue(customer("8"))},
          {"PaymentDialog", std::nullopt}},
         {"SalesmanDialog", "CardMembershipDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             EXPECT_EQ(m.get<CustomerPojo>("cardMembership")->id, "8");
             const auto sm = m.get<std::optional<Waiter>>("salesman");
             // The outer optional is set and the inner one is empty: a skipped salesman is still a
             // key in the map, with nobody in it.
             ASSERT_TRUE(sm.has_value());
             EXPECT_FALSE(sm->has_value());
         }},
        {"card membership skipped",
         [] { setting("cust_card_membership", QStringLiteral("true")); },
         {{"CardMembershipDialog", QString("skip")}, {"PaymentDialog", std::nullopt}},
         {"CardMembershipDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) { EXPECT_EQ(m.keys(), kBaseKeys); }},
        {"card membership backed out",
         [] { setting("cust_card_membership", QStringLiteral("true")); },
         {{"CardMembershipDialog", std::nullopt}},
         {"CardMembershipDialog"}},
        {"own loyalty runs alone when Reelo is on too",
         [] {
             // With both switches on, only CustLoyaltyDialog may open, and the key list below
             // shows that no reeloCust is added.
             flag("loyalty_offer", true);
             flag("reelo", true);
         },
         {{"CustLoyaltyDialog", QVariant::fromValue(customer("5"))}, {"PaymentDialog", std::nullopt}},
         {"CustLoyaltyDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             QStringList keys = kBaseKeys;
             keys << "loyaltyCust";
             EXPECT_EQ(m.keys(), keys);
             EXPECT_EQ(m.get<CustomerPojo>("loyaltyCust")->id, "5");
         }},
        {"own loyalty answers false: stop",
         [] { flag("loyalty_offer", true); },
         {{"CustLoyaltyDialog", QVariant(false)}},
         {"CustLoyaltyDialog"}},
        {"Reelo backed out: stop", [] { flag("reelo", true); }, {{"ReeloDialog", std::nullopt}}, {"ReeloDialog"}},
        {"Reelo skipped: no reeloCust",
         [] { flag("reelo", true); },
         {{"ReeloDialog", QString("skip")}, {"PaymentDialog", std::nullopt}},
         {"ReeloDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) { EXPECT_EQ(m.keys(), kBaseKeys); }},
        {"Reelo without an offer",
         [] { flag("reelo", true); },
         {{"ReeloDialog", jsonResult(R"({"action":"nooffer","phone":"99"})")}, {"PaymentDialog", std::nullopt}},
         {"ReeloDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             // The dialog's answer must reach payment unchanged, including an action of "nooffer";
             // only a skip leaves the key out.
             EXPECT_EQ(m.get<Json>("reeloCust"), std::optional<Json>(Json::parse(R"({"action":"nooffer","phone":"99"})")));
         }},
        {"Qova answers true: on without",
         [] { flag("qova_point", true); },
         {{"QovaDialog", QVariant(true)}, {"PaymentDialog", std::nullopt}},
         {"QovaDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) { EXPECT_EQ(m.keys(), kBaseKeys); }},
        {"tip dialog backed out: no payment",
         [] { setting("tip_cal", QStringLiteral("enable")); },
         {{"TipDialog", std::nullopt}},
         {"TipDialog"}},
        {"tip given",
         [] { setting("tip_cal", QStringLiteral("enable")); },
         {{"TipDialog", jsonResult(R"({"tip_amount":"10"})")}, {"PaymentDialog", std::nullopt}},
         {"TipDialog", "PaymentDialog"},
         [](const PaymentDialogArgs &m) {
             // The tip is appended after the base keys and carries the dialog's Json as it was
             // given.
             QStringList keys = kBaseKeys;
             keys << "tip";
             EXPECT_EQ(m.keys(), keys);
             EXPECT_EQ(m.get<Json>("tip"), std::optional<Json>(Json::parse(R"({"tip_amount":"10"})")));
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Cart, dialog script, recorded feedback and captured payment outlive a row, so they are
        // emptied before start() queues the new answers. A leftover answer or capture would
        // otherwise count for the wrong row.
        resetCart();
        DialogScript::clear();
        feedback.events.clear();
        m_paymentCapture.reset();
        start(r);
        runChain();
        // Compares the whole list, so an extra dialog, a missing one or a different order all
        // fail.
        EXPECT_EQ(DialogScript::opened(), r.opened);
        if (r.check) {
            // Unlike an ASSERT inside check, this one ends the whole test, so the rows after it do
            // not run.
            ASSERT_TRUE(paymentArgs());
            r.check(*paymentArgs());
        }
        if (r.toast)
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr(QString::fromLatin1(r.toast))});
        // Taken down in the reverse order of start(): the screen goes before the provider that was
        // loaded for it.
        screen.reset();
        provider.reset();
        // start() adds both modes again for the next row.
        DBPaymentType::deleteAll();
        // These two lists must cover every switch a row turns on. One left out would stay on and
        // change the dialogs of later rows.
        for (const char *k : {"print_barcode", "quick_mode", "cashierPin", "salseman_selection", "loyalty_offer",
                              "reelo", "qova_point"})
            flag(k, false);
        for (const char *k : {"allow_barcode", "cust_card_membership", "tip_cal"}) setting(k, QString());
    }
}

// Runs the chain twice on one screen: first without a payment mode, where it stops with a toast,
// then with a wallet mode.
TEST_F(CheckoutChainTest, QuickCheckoutGuards)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("quick_mode", true);
    loadProvider();
    open();
    addLine(line("11", "1", "100"));
    // No chip chosen.
    st().selectedPayMode.reset();
    runChain();
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr(QStringLiteral("empty_payment_mode"))});
    EXPECT_TRUE(DialogScript::opened().isEmpty());

    // A food-court wallet chip: the wallet dialog, then straight to payment.
    flag("salseman_selection", true);
    // The salesman switch is on, yet SalesmanDialog is absent from the expected list: a wallet
    // mode takes its own path and asks only for the wallet.
    st().selectedPayMode = mode("2", "Court wallet", "yes");
    QVariantMap wallet;
    // The customer travels inside a map under "cust" and arrives at payment as cardMembership.
    wallet.insert(QStringLiteral("cust"), QVariant::fromValue(customer("9")));
    DialogScript::push(QStringLiteral("FoodCourtWalletDialog"), QVariant(wallet));
    scriptPayment();
    runChain();
    EXPECT_EQ(DialogScript::opened(), (QStringList{"FoodCourtWalletDialog", "PaymentDialog"}));
    ASSERT_TRUE(paymentArgs());
    EXPECT_EQ(paymentArgs()->get<CustomerPojo>("cardMembership")->id, "9");
    EXPECT_EQ(paymentArgs()->get<PaymentMode>("paymentMode")->id, "2");
}

TEST_F(CheckoutChainTest, EstimateNumbersOnlyForTakeAway)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    loadProvider();
    open();
    provider->setEstimateOrder(true);
    // With the estimate switch on, createToken() fills the estimate number with the "est_" prefix.
    // The fixed values set next replace it so that the checks can name exact texts.
    testenv::run(st().createToken());
    EXPECT_TRUE(st().estimateOrderNo.startsWith(QStringLiteral("est_")));
    st().estimateOrderNo = QStringLiteral("E-1");
    st().estimateToken = QStringLiteral("ET");
    st().estimateDisplayToken = QStringLiteral("ED");
    addLine(line("11", "1", "100"));
    scriptPayment();
    runChain();
    ASSERT_TRUE(paymentArgs());
    EXPECT_EQ(paymentArgs()->get<QString>("orderNo"), "E-1");
    EXPECT_EQ(paymentArgs()->get<QString>("token"), "ET");
    EXPECT_EQ(paymentArgs()->get<QString>("displayToken"), "ED");
    // Their place in the map stays that of the invoice numbers.
    EXPECT_EQ(paymentArgs()->keys(), kBaseKeys);

    // The estimate switch and the three estimate texts stay set; only the order type changes.
    // Payment must then get orderNo and orderToken instead of "E-1" and "ET".
    st().PlaceOrderFields::orderType = QStringLiteral("delivery");
    scriptPayment();
    testenv::run(st().checkOutClick(true));
    ASSERT_TRUE(paymentArgs());
    EXPECT_EQ(paymentArgs()->get<QString>("orderNo"), st().orderNo);
    EXPECT_EQ(paymentArgs()->get<QString>("token"), st().orderToken);
}

TEST_F(CheckoutChainTest, AddedClearsTheSaleAndDeletesTheTabRow)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("multiple_order", true);
    loadProvider();
    provider->setEstimateOrder(true);
    open();
    addLine(line("11", "2", "100"));
    testenv::run(st().cal());
    // The sale number ties the cart to its queue row, so the finished payment must remove row 2
    // and leave row 3.
    st().currentSale = 2;
    DBQueue::addToQueue(QStringLiteral("2"));
    DBQueue::addToQueue(QStringLiteral("3"));
    // Confirms the row exists beforehand; otherwise the empty result after payment would prove
    // nothing.
    ASSERT_EQ(DBQueue::getOrdersBySale(QStringLiteral("2")).size(), 1u);
    // "added" is the answer that completes the sale. It clears the cart, the total and the
    // estimate switch, unlike a dialog closed without a result.
    scriptPayment(QString(QStringLiteral("added")));
    runChain();
    ASSERT_TRUE(paymentArgs());
    EXPECT_TRUE(DBQueue::getOrdersBySale(QStringLiteral("2")).empty());
    EXPECT_EQ(DBQueue::getOrdersBySale(QStringLiteral("3")).size(), 1u);
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_DOUBLE_EQ(st().grandTotal, 0);
    EXPECT_FALSE(provider->estimateOrder);
    EXPECT_FALSE(st().paymentOpen);
}

TEST_F(CheckoutChainTest, AbandonedPaymentKeepsTheCartAndReprices)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    loadProvider();
    open();
    addLine(line("11", "2", "100"));
    bool openDuring = false;
    // The callback runs while the dialog is being answered, the one moment at which paymentOpen
    // can be seen as true.
    DialogScript::pushFn(QStringLiteral("PaymentDialog"), [&](QWidget *) -> DialogResult {
        openDuring = st().paymentOpen;
        // Changes the quantity directly in the shared cart without asking for a new price. The
        // total can only move from 200 to 300 if closing the dialog reprices.
        AppConst::dishorederlist.front().qty = QStringLiteral("3");
        return std::nullopt;
    });
    runChain();
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(st().paymentOpen);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    // Repriced after the close.
    EXPECT_DOUBLE_EQ(st().grandTotal, 300.0);
}
