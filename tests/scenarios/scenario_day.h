#pragma once
// The scenario driver: one day at the till fixed by a seed. See
// scenario_day_test.cpp for what a day is; scenario_day.cpp plays it.

#include "order_book_server.h"
#include "scenario_ledger.h"

#include "helper/clock.h"
#include "rules/payment_integrate_helper.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/recording_multi_window.h"

#include <gtest/gtest.h>

#include <set>

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

class PaymentDialog;
class RecordingLauncher;
struct SendOrderPojo;
class PlaceOrder;
class PlaceOrderForCustomerScreen;
class PlaceOrderProvider;
class PlaceOrderState;

namespace scen {

struct Running;

class DayFixture : public ::testing::Test {
public:
    DayFixture();
    ~DayFixture() override;

protected:
    void SetUp() override;
    void TearDown() override;

    void playDay(uint64_t seed);

    // --- the steps ---------------------------------------------------------------
    void punchTile();
    void scan();
    // Now and then a code no item carries, its Quick add given a price that
    // is no number; drawn from a stream of its own.
    void quickAddMistyped();
    std::mt19937_64 quickRng;
    void cartCode();
    void plus();
    void minus();
    void lineDiscount();
    void billDiscount();
    // On some days, drawn from a stream of their own: the line editor saved
    // with a note or a new quantity on a line of any discount (its own, a
    // bill share), and the bill discount cleared.
    std::mt19937_64 editRng;
    bool editDay = false;
    bool lineEdits();
    void editLine(bool quantity);
    void clearBillDiscount();
    void switchTab();
    void chooseCustomer();
    void checkout();
    // The split dialog the payment dialog opens: 2-3 parts of cash, card, UPI.
    bool payInParts(PaymentDialog *dlg, Sale &sale);
    // A first try that fails (numbering refused, a terminal's start refused
    // or dropped, the terminal declining); false when a rule broke.
    bool tryThatFails(PaymentDialog *dlg, int fault);
    void upload(bool faults);

    // --- the checks (after every step) ---------------------------------------------
    void checkCart(const char *after);
    void checkStoredSales();
    void checkServer(bool allSent);
    std::string addsUp(const FakeOutletServer::Json &order) const;
    std::string partsOf(const FakeOutletServer::Json &order, const Sale &sale) const;

    // --- the roads after the sale (scenario_after.cpp) -----------------------------------
    // At the end of the day, on some days: returns, refunds, cancels, updates,
    // completed part payments and reorders through the order detail screen,
    // from this till and from a second till holding an earlier copy.
    void roadsAfterTheSale();
    struct AfterRoads;
    // --- the roads that settle an order outside checkout (scenario_roads.cpp) ----------
    // The bill counter, a delivery's "delivered", Complete Payment and the
    // change of payment type, on orders of the server's book.
    void roadsOutsideCheckout();
    struct OutsideRoads;
    // A first try the terminal approves whose bill number is then refused:
    // drawn on some numbering refusals, the approval kept for the retry.
    bool approvedBeforeRefusal();
    void approveFirstTry();
    bool chargedOnceAfterRefusal(const Sale &sale);
    std::string keptApproval;
    int shownAfterApproval = 0;
    // --- a failed try after something was taken (scenario_fails.cpp) --------------------
    // Drawn from a stream of their own: a split or another tender's first
    // try whose bill number is refused, then the retry from the bill as it was.
    bool laterFault(bool split, int other);
    bool splitFailsFirst(PaymentDialog *dlg, Sale &sale);
    bool tenderFailsFirst(PaymentDialog *dlg, Sale &sale, int kind);
    // After an approved first try: another mode, another tab, both refused.
    bool otherWaysRefused(PaymentDialog *dlg);
    // The bill number refused (on) or given again (off).
    void refuseNumbering(bool on);
    bool triedAndKept(PaymentDialog *dlg, double totalBefore, int64_t storedBefore, const std::string &what);
    // An online order its card accepts while the auto-accept queue's accept is on its way.
    bool queueAndCard();
    // Some part payments with the outlet's own loyalty offer on (points at a rate, no points dialog).
    void ownOfferPart(int kind, bool on);
    bool ownOfferSale = false;
    void acceptFromCardWhileQueued(const QString &orderId);
    // On some sales paid whole the outlet has a cash-rounding rule; the day's
    // modes keep their own rounding off, so each pays to the minor unit.
    void roundingRule(bool on);
    bool roundingOn = false;
    // On some card or UPI sales paid whole and some part payments the modes
    // carry a percentage charge; the customer pays it on what the mode pays.
    void modeCharges(bool on, bool part);
    Minor modeChargeOn(Minor paid) const;
    double chargePercent = 0;

    // --- lost answers (scenario_lost.cpp) ------------------------------------------------
    // On some days the server acts on a request that moves money or stock and
    // closes the connection without answering; drawn from a stream of their own.
    struct Lost;
    std::shared_ptr<Lost> lost; // shared: Lost is complete only in scenario_lost.cpp
    void lostPlan();
    // A lost answer as the day draws it, from a stream of its own: the
    // connection closed, and on some days also a gateway's 502 or 504 page or
    // the answer after noise; *reached tells the till can read the answer.
    OrderBookServer::Reply lostAnswer(const OrderBookServer::Reply &answer, bool *reached = nullptr);
    std::mt19937_64 lossRng;
    bool gatewayDay = false;
    // Before a road after the sale (its kind): which of its requests lose their answer.
    void loseOnRoad(int kind);
    // A request of the road being played (of that endpoint) lost its answer.
    bool answerLost(const char *endpoint = nullptr) const;
    // ... and the till has said something since toastFrom.
    bool lostSaid(size_t toastFrom) const;
    // After the road: each request that moves money reached the server once,
    // and a lost answer was said as not known.
    void checkLost(const std::string &road, size_t roadsFrom, size_t toastFrom);
    // At the day's end, on some days: the money desk's screens, their
    // answers now and then lost and the button tapped again.
    void moneyDesk();
    struct Desk;
    // --- the back office (scenario_stock.cpp) --------------------------------------------
    // At the day's end, on some days: a stock-in, a purchase return, a
    // supplier payment and a deposit of past days' cash through their screens.
    void backOffice();
    struct Office;

    // --- documents are the sale (scenario_docs.cpp) --------------------------------------
    // The receipt on each paper width and its reprints, read back and held to
    // the stored sale.
    void checkDocuments(const Sale &sale);
    // Some receipts read back during the day reprinted from the order detail.
    void reprintsAtEndOfDay();
    void docsPlan();
    std::string paperAgrees(const QStringList &lines, const FakeOutletServer::Json &row) const;
    void printReceipt(const Sale &sale, std::mt19937_64 &g);
    // The A4 invoice and the full bill sent through the messaging link.
    void sendDocuments(const Sale &sale, bool bulk);
    // Before a sale is paid, on some days: a line as wide as a receipt column.
    void wideLine();
    void reprintFromDetail();
    void serverCopiesAtEndOfDay();
    std::string invoiceAgrees(const QString &text, const FakeOutletServer::Json &row) const;
    bool invoiceIsTheSale(const QByteArray &pdf, const FakeOutletServer::Json &row, const std::string &what);
    bool fullBillIsTheSale(const RecordingLauncher &launcher, const FakeOutletServer::Json &row, const std::string &what);
    // At the day's end, on some days: a sale reprinted from the server order
    // detail (with its A4 invoice), and an online or delivery order accepted
    // with its bill printed, held to the order as accepted.
    void serverOrderReprint();
    void acceptedOrderBill();
    struct Docs;
    std::shared_ptr<Docs> docs; // shared: Docs is complete only in scenario_docs.cpp

    // --- loyalty partners (scenario_partners.cpp) -----------------------------------------
    // On some days the outlet has a loyalty partner on, faked on the outlet
    // server keeping each member's balance; some sales redeem through its
    // dialog in checkout. Drawn from a stream of their own.
    struct Partners;
    std::shared_ptr<Partners> partners; // shared: complete only in scenario_partners.cpp
    void partnersPlan(bool killDay);
    void partnersStore();
    // Whether the next checkout redeems with the day's partner: 0 no, 1 yes,
    // 2 yes with a tip first (its dialog answered by beforePayment).
    int choosePartner(const Cart &c);
    bool payWithPartner(PaymentDialog *dlg, Sale &sale);
    // A sale stored: the partner's book follows it and is held to the stored sales.
    void partnerSettled(const Sale &s);
    // The till's rows of these bills were cleared: the partner keeps its bills, the checks forget them.
    void partnerBillsCleared(const std::set<std::string> &orderNos);

    // --- Qova and advance loyalty (scenario_qova.cpp) ---------------------------------------
    // On some days the outlet has Qova or its own advance loyalty on, faked on
    // the outlet server keeping each member's points; some sales redeem
    // through its dialog before the payment dialog. Drawn from a stream of their own.
    struct Qova;
    std::shared_ptr<Qova> qova; // shared: complete only in scenario_qova.cpp
    void qovaPlan(bool killDay);
    void qovaStore();
    // Whether the next checkout is the programme's member's (0 no), its switch on for that sale.
    int chooseQova(const Cart &c);
    void qovaSwitches(bool on);
    // Answers the programme's dialog the checkout opens before the payment dialog.
    bool qovaBeforePayment();
    bool payWithQova(PaymentDialog *dlg, Sale &sale);
    // A sale stored: the partner's book follows it and is held to the stored sale.
    void qovaSettled(const Sale &s);
    // At the day's end on some Qova days: a member's delivery order updated on the billing screen.
    void qovaRoads();
    void qovaUpdate(bool partPaid);

    // --- Reelo (scenario_reelo.cpp) ------------------------------------------------------
    // On some days without Bingage the outlet has Reelo, faked on the outlet
    // server keeping each member's points and coupons; some sales redeem
    // points, a bill coupon or an item coupon through its dialog before the
    // payment dialog, and now and then a Reelo sale is returned. Drawn from a
    // stream of their own.
    struct Reelo;
    std::shared_ptr<Reelo> reelo; // shared: complete only in scenario_reelo.cpp
    void reeloPlan(bool killDay);
    void reeloStore();
    // Whether the next checkout goes through Reelo (its switch on for that sale only).
    bool chooseReelo(const Cart &c);
    void reeloSwitch(bool on);
    // Answers Reelo's dialog the checkout opens before the payment dialog.
    bool reeloBeforePayment();
    bool payWithReelo(PaymentDialog *dlg, Sale &sale, double expected);
    // A Reelo sale stored: Reelo's book follows it and is held to the stored sales.
    void reeloSettled(const Sale &s);
    // At the day's end, on some Reelo days: a Reelo sale returned.
    void reeloAfterTheSales();

    // --- driver ------------------------------------------------------------------------
    // A step as a line of the day's script.
    void step(const std::string &line);
    // A broken rule: the seed, the steps so far and the check.
    void fail(const std::string &check, const std::string &detail);
    bool failed() const { return m_failed; }
    // Every item tracks stock from 500, and the outlet's stock switch is on.
    void trackAllStock();
    // Each catalogue item's stock as the till has it now.
    std::map<int, double> catalogueStock() const;
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    std::string money(double v) const;
    bool near(double a, double b, int units) const;

    PlaceOrderState &st();
    void openScreen();
    void planOutlet();
    void storeOutlet();
    void playKilledTill(int afterSale);
    void saveLedger(const QString &path) const;
    bool loadLedger(const QString &path);

    uint64_t seed = 0;
    std::mt19937_64 rng;
    // How the bill is paid, drawn apart so that days paid in one tender stay
    // the days they were before the split parts came in.
    std::mt19937_64 payRng;
    Ledger ledger;
    std::vector<std::string> steps;
    bool m_failed = false;
    bool verbose = false;
    std::string customerOfNextSale;

    ManualClock clock;
    FakeConnectivity net;
    RecordingFeedback feedback;
    RecordingMultiWindow windows;
    OrderBookServer outlet;
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<PlaceOrder> screen;
    paymentdialogs::Openers savedPayOpeners;
    // The card terminal's dialog: what it answers (nothing: declined).
    struct Terminal : PaymentDialogs {
        std::optional<QString> answer;
        int shown = 0;
        QString asked; // the amount it was last asked to take
        QCoro::Task<std::optional<QString>> onlineTrans(QWidget *, QString, QString, QString, QString amount, Json, QString) override
        {
            ++shown;
            asked = amount;
            std::optional<QString> a = answer;
            co_return a;
        }
        QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *) override { co_return std::nullopt; }
    } terminal;
    PaymentDialogs *savedTerminal = nullptr;
    // The terminal's start at the outlet: 0 accepted, 1 refused, 2 dropped.
    int terminalStart = 0;

    // --- identity across sources of sales (scenario_ident.cpp) ----------------------
    // Online orders accepted between the counter's sales, a client counter
    // handing its sales to this till over the LAN, the cashier signing in
    // again, an outlet switch; drawn from identRng only.
    struct Ident;
    std::shared_ptr<Ident> ident; // shared: Ident is complete only in scenario_ident.cpp
    std::mt19937_64 identRng;
    void identSetUp();
    void identTearDown();
    void identPlanDay(bool killDay);
    void identStoreOutlet();
    void identRestarted();
    void identBeforeCheckout();
    void identAfterSale(bool lastSale);
    void identEndOfDay();
    void identSave(::Json &o) const;
    // The outlet measures discounts on the price without tax: the day's
    // discounts are then percents, which come to the same bill.
    bool discountsWithoutTax() const;
    // The discount rule turned over and back with a discounted cart open.
    void discountRuleTurned();
    // On some days (a stream of their own) this till's discount rule is the
    // other one while `road` plays (as another till's would be), then back:
    // what the sales were paid and the estimates quoted must hold.
    std::mt19937_64 turnRng;
    void otherRuleFor(const std::string &what, const std::function<void()> &road);
    bool otherRule = false; // while the road plays under the other rule
    // A line's discount stated without tax, as the customer pays it (its rates added).
    Minor withTaxOf(Minor discount, const ::Json &line) const;
    void identLoad(const ::Json &o);
    // Rows and server orders of sales that are not this outlet's counter
    // sales of the ledger (client counters', the outlet before a switch).
    size_t identRows() const;
    void checkIdentity(const char *after);
    void onlineOrder();
    void releaseHeldAccept();
    void lanHandOver();
    void lanSend();
    std::optional<Json> handOver(const SendOrderPojo &sale, QString *uid);
    void signInAgain();
    // The uploaded sales cleared on the device order screen; a paired
    // terminal un-paired and paired again.
    void clearUploaded();
    void repairTerminal();
    void switchOutlet();
    // This till as a client counter for one sale: handed to a master on
    // 127.0.0.1 whose answer may be lost, then paid again from a new dialog
    // (the cart reordered, the counter switched to standalone, the master
    // gone for a while); drawn from a stream of its own.
    void clientCounter();
    void checkDeviceSummary();
    // --- other tenders and charges (scenario_pay.cpp) ------------------------------------
    // Own points, the canteen wallet, free and pay later, a tip, packaging and
    // delivery charges and part payments, drawn from a stream of their own.
    enum Tender { tNone, tPoints, tPointsPart, tCanteen, tFree, tTip, tCharges, tPart, tKinds };
    std::mt19937_64 tenderRng;
    bool tenderDay = false;
    int tenderDraw(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(tenderRng)); }
    void planTenders();
    void storeTenders();
    // The tender of the next checkout (tNone: the day's own), its settings
    // switched on for this sale only.
    int chooseTender(const Cart &c);
    void tenderSettings(int kind, bool on);
    // Answers the billing screen's dialogs before the payment dialog (the tip).
    bool beforePayment(int kind, Sale &sale);
    bool payOtherTender(PaymentDialog *dlg, Sale &sale, int kind);
    bool redeemPoints(Sale &sale, const std::string &searchPhone = {});
    // How a whole bill paid with points goes on after the points dialog,
    // drawn from a stream of its own: cash as before, a member known only by
    // phone through the customer dialog, UPI with its QR, the card terminal,
    // or the member searched over another customer on the billing screen.
    enum PointsRoad { prCash, prPhoneOnly, prQr, prTerminal, prOtherMember, prRoads };
    int pointsRoad = prCash;
    bool pointsMemberNameless = false;
    std::string otherCustomerPhone; // the sale's customer on the billing screen when it is not the member
    bool payPointsRoad(PaymentDialog *dlg, Sale &sale, Minor left, double cash);
    // A delivery order taken up on the billing screen and paid in part after
    // its customer redeems own points: drawn per order before its checkout
    // (the points switched on until the guard goes), then paid and its
    // update (from `updates`) checked; false when a rule broke.
    std::shared_ptr<void> deliveryPointsOn(const std::string &orderId, Minor bill);
    bool deliveryPartWithPoints(PaymentDialog *dlg, const std::string &orderId, Minor bill, Minor slack,
                                const std::function<std::vector<FakeOutletServer::Json>()> &updates);
    struct DeliveryPoints {
        double rate = 0, points = 0, redeemed = 0;
        Minor worth = 0, part = 0;
    } deliveryPoints;
    double deliveryMemberPoints = 0; // the delivery customer's balance on the server, while it redeems
    bool pointsAfterTap(Sale &sale, Minor left, const std::shared_ptr<Running> &tap, bool pickOther,
                        bool *pickedOther);
    // Types a part into the part dialog; with refusedDone the till must turn
    // it down and the tap (whose end *refusedDone tells) end.
    bool typePart(PaymentDialog *dlg, Minor amount, const bool *refusedDone);
    // onServer: the order as uploaded, which carries no points after the sale.
    std::string tendersOf(const FakeOutletServer::Json &order, const Sale &sale, bool onServer = false) const;
    std::string tendersAgree(const FakeOutletServer::Json &sent, const FakeOutletServer::Json &stored) const;
    std::string balancesFollow() const;
    Minor addedOnTop(const FakeOutletServer::Json &order) const;
    void tenderSettled(const Sale &s);
    std::string tenderName(int kind) const;
    std::string fixed3(double v) const;
    int saleIndex = -1;       // the sale of the day being played
    // Set by an outlet switch: the other outlet holds none of the wallets and points.
    bool outletSwitched = false;
    int killedChildSale = -1; // in a killed till's first part: the sale it dies after
    // Runs in the order-success dialog (a killed till dies there).
    std::function<void()> onSuccess;
    double nextRate = 1;
    std::string nextPhone, nextName;
    std::map<std::string, double> pointsAtStart;
    // Now and then a points customer's record carries a custom field, kept or
    // emptied in the loyalty dialog; drawn from a stream of its own.
    std::mt19937_64 fieldRng;
    std::string fieldOnLookup; // the value the next lookup brings ("": none)
    // The dialogs' taps left running while the day answers their dialogs.
    std::vector<std::shared_ptr<void>> tenderTasks;
    // --- the cart and where it is kept; receipt and display (scenario_cat.cpp) ---
    // Whether this day's area fires, drawn from its own stream.
    void planCatalogue();
    void storeCatalogue();
    // One of this area's steps instead of a plain one, or false.
    bool catalogueStep();
    void weighItem();
    void scanLabel();
    void chooseSize();
    void parkAndBack();
    void holdCart();
    void recallHeld();
    void saveEstimate();
    void convertEstimate();
    void editorUnchanged();
    void changeCustomer();
    void clearCustomer();
    // The customer display's figures against the ledger and the till's lines.
    void checkDisplay(const char *after);
    // After a sign-out: the display shows no cart of the till's.
    void checkDisplaySignedOut(const char *after);
    bool displayShowsLines();
    // The free units of the catalogue's offers are the ledger's.
    void checkOffers(const char *after);
    void bogoStep();
    void stockChange();
    void checkCartRows(const char *after);
    // The estimates still open to sell are the saved ones no sale was
    // stored from, whether a cart here is being sold from them or not.
    void checkEstimates(const char *after);
    std::set<std::string> estimatesSelling() const;
    std::vector<size_t> estimatesToConvert() const;
    ::Json cartEstimates() const;
    void cartEstimates(const ::Json &o);
    bool savingsAddUp(std::string &why) const;
    std::vector<std::string> rowsDrawnFor;
    // The receipt printed for a stored sale carries the stored figures.
    void checkReceipt(const Sale &sale);
    // The cart's lines in their saved form; a line that comes back must be
    // the line that left, member by member.
    std::vector<std::string> savedLines() const;
    void sameLines(const std::vector<std::string> &before, const std::string &what);
    std::mt19937_64 catRng;
    bool catDay = false;
    // Printed scale labels (EAN-13, prefix 20) and an item without a code of
    // its own whose in-store code has the digits of one of them.
    std::mt19937_64 labelRng;
    bool printedLabels = false;
    int bagGrams = 0;
    bool kilogramsOnly = false; // the weighed item has no gram unit
    // On some days the weighed item is sold by the pound (its small unit the
    // ounce), and now and then it is weighed on a scale through the scale
    // dialog, a unit chip tapped after the reading; drawn from a stream of its own.
    std::mt19937_64 poundRng;
    bool byThePound = false;
    bool poundChance(double p) { return std::bernoulli_distribution(p)(poundRng); }
    void scaleReading();
    int catPick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(catRng)); }
    bool catChance(double p) { return std::bernoulli_distribution(p)(catRng); }
    std::unique_ptr<PlaceOrderForCustomerScreen> display;
    int displayWindow = -1;
    qsizetype displaySeen = 0;
    // The saved forms of the held carts and estimates, by ledger position.
    std::vector<std::vector<std::string>> heldForms;
    std::vector<std::vector<std::string>> estimateForms;
};

} // namespace scen
