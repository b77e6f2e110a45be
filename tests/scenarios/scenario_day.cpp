/*
 * Plays one shop day drawn from a seed on the real billing screen and compares the till with a
 * ledger of what the customer did. playDay drives it: it seeds the random streams, plans and
 * stores the outlet, opens the screen, then loops over sales made of cart steps, a checkout and
 * sometimes an upload. A step acts on the till, makes the same change in the ledger, then calls a
 * check on the cart, the stored rows or the fake server's order book. SetUp must come first, as it
 * installs the clock, terminal, windows and server the steps lean on. A day can also be split over
 * two processes, with the ledger handed over in a JSON file.
 */
#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include <SQLiteCpp/SQLiteCpp.h>
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "database/db_queue.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "flows/item_punch_helper.h"
#include "flows/sale_dialogs.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/offer_helper.h"
#include "model/order_records.h"
#include "provider/place_order_provider.h"
#include "rules/item_helper.h"
#include "screens/placeorder/place_order.h"
#include "services/upload_order_service.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/split_dialog.h"
#include "ui/customer/customer_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/quick_add_item_dialog.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "ui/placeorder/update_dish.h"
#include "screens/customer_display/place_order_for_customer_screen.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace scen {

// A task left running on the event loop (a tap whose dialog the day answers).
struct Background {
    // Moved from as soon as body awaits it, so after startInBackground returns this member is
    // spent and must not be awaited again.
    QCoro::Task<void> inner;
    // The callable has to live as long as the task: a lambda coroutine reads its captures through
    // the closure object, so a temporary closure would leave raw dangling after the first
    // suspension.
    std::function<QCoro::Task<void>()> body;
    // Optional because the wrapping task can be made only when the struct has its final address,
    // which is after it has been constructed.
    std::optional<QCoro::Task<void>> outer;
    // Set when inner has finished normally. An exception out of inner skips the line that sets it,
    // so a caller polling this flag runs into its timeout instead of going on.
    bool done = false;
};

namespace {

using Json = nlohmann::ordered_json;

// Wraps a task so that a step can start it, answer the dialogs it opens, and poll done for its
// end. The running body writes through a plain pointer, so the caller has to hold the returned
// pointer until done is true.
std::shared_ptr<Background> startInBackground(QCoro::Task<void> task)
{
    auto bg = std::make_shared<Background>(Background{std::move(task), {}, std::nullopt, false});
    Background *raw = bg.get();
    // Captures the plain pointer and not the shared one: the struct owns this lambda, so a shared
    // pointer inside it would form a cycle and the struct would never be freed.
    bg->body = [raw]() -> QCoro::Task<void> {
        co_await std::move(raw->inner);
        raw->done = true;
    };
    // QCoro tasks start eagerly, so this call already runs the inner task up to its first real
    // suspension. A dialog may therefore be on its way before the caller gets the pointer back.
    bg->outer.emplace(bg->body());
    return bg;
}


// Reads a field as text whatever its JSON type: a missing key and null give an empty string, a
// string comes without quotes, and other values as their JSON text. The number 12.5 and the string
// "12.5" thus both read as 12.5.
std::string text(const Json &o, const char *k)
{
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}
// Goes through text(), so amounts stored as strings and as numbers read alike. Empty, unparsable
// and out-of-range text count as 0, which lets the sums in addsUp treat an absent charge as no
// charge.
double number(const Json &o, const char *k)
{
    const std::string t = text(o, k);
    if (t.empty()) return 0;
    try {
        return std::stod(t);
    } catch (const std::exception &) {
        return 0;
    }
}
double number(const OptText &t) { return t ? t->trimmed().toDouble() : 0; }

// Rounds to d decimals and pads with zeros, so 12.5 with three decimals is 12.500. The result is
// typed into fields and written into the catalogue, not just printed in reports.
std::string fixed(double v, int d)
{
    std::ostringstream o;
    o << std::fixed << std::setprecision(d) << v;
    return o.str();
}

// The stored rows of the outbox, their orders read.
std::vector<std::pair<LocalOrderPojo, Json>> storedRows()
{
    std::vector<std::pair<LocalOrderPojo, Json>> out;
    // Asks for pages until one comes back shorter than the page size. When the row count is an
    // exact multiple of it, one more, empty page is read and ends the loop.
    for (int page = 0;; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &r : rows) {
            Json o;
            try {
                o = Json::parse(r.orderdata.value_or(QString()).toStdString());
            } catch (const std::exception &) {
                // An unreadable order stays in the list as null instead of being dropped, so that
                // the row count is still right and checkStoredSales can name the row. A row
                // without order data lands here too, since empty text does not parse.
                o = Json();
            }
            out.emplace_back(r, o);
        }
        if (int(rows.size()) < DBOrder::kPageSize) break;
    }
    return out;
}

} // namespace

// --- fixture -----------------------------------------------------------------------------

DayFixture::DayFixture() = default;
DayFixture::~DayFixture() = default;

// Clears the process-wide state a previous day may have left, then puts the fakes in place and
// keeps what they replace for TearDown. The cart, the offers and the sale's globals are statics,
// so without the clearing one seed's result would depend on the seeds run before it.
void DayFixture::SetUp()
{
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    AppConst::tempItemList.clear();
    AppConst::tempIdList.clear();
    AppConst::clearExchange();
    OfferHelper::clearOffers();
    ItemHelper::removeTaxFlag = false;
    PlaceOrderGlobals::reset();
    DialogScript::clear();
    // The payment dialog's customer step (the real dialog, answered by the day).
    savedPayOpeners = paymentdialogs::openers();
    if (!paymentdialogs::openers().customer)
        paymentdialogs::openers().customer = [](QWidget *ctx, paymentdialogs::CustomerArgs a)
            -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
            CustomerDialog::Args args;
            args.partPaid = a.partPayment;
            args.cust = a.customer;
            const std::optional<CustomerDialog::Answer> r = co_await CustomerDialog::open(ctx, std::move(args));
            if (!r) co_return std::nullopt;
            paymentdialogs::CustomerAnswer answer;
            answer.cust = r->cust;
            answer.comment = r->comment;
            answer.applyLoyalty = r->applyLoyalty;
            co_return answer;
        };
    savedTerminal = PaymentDialogs::current();
    PaymentDialogs::install(&terminal);
    // The same text is expected as the sale's transaction in checkout and is put back by
    // tryThatFails. checkStoredSales compares it character by character, so the three places have
    // to change together.
    terminal.answer = QStringLiteral(R"({"status":"approved"})");
    // Chooses how the outlet answers a terminal start: 0 gives a transaction id, 1 gives an empty
    // id, 2 drops the connection. tryThatFails sets it for one press of the button and then
    // returns it to 0.
    terminalStart = 0;
    outlet.other = [this](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint != QLatin1String("mosambee_init_txn")) return std::nullopt;
        if (terminalStart == 2) return OrderBookServer::Reply::dropped();
        // Numbered by how often the terminal has been shown: with a count of 0 the id is M1, with
        // a count of 1 it is M2.
        const std::string id = terminalStart == 1 ? std::string() : "M" + std::to_string(terminal.shown + 1);
        return OrderBookServer::Reply::json(OrderBookServer::Json{{"transactionId", id}});
    };
    clock.setAutoAdvance(true);
    Clock::install(&clock);
    MultiWindow::install(&windows);
    // The killed till of a day works on its parent's data folder and server.
    if (const char *dir = std::getenv("VELNA_SCENARIO_DATA"); dir && *dir) {
        qputenv("XDG_DATA_HOME", dir);
        qputenv("XDG_CONFIG_HOME", QByteArray(dir) + "/config");
        qputenv("XDG_CACHE_HOME", QByteArray(dir) + "/cache");
    }
    // A child process talks to its parent's server and starts none of its own, because the parent
    // checks the order book afterwards. Otherwise the server must start here; the fatal assertion
    // leaves SetUp at once, and GoogleTest then does not run the day.
    if (const char *server = std::getenv("VELNA_SCENARIO_SERVER"); server && *server)
        qputenv("VELNAPOS_API_BASE", server);
    else
        ASSERT_TRUE(outlet.start());
    verbose = std::getenv("VELNA_SCENARIO_VERBOSE") != nullptr;
    identSetUp(); // identity across sources of sales
}

// Takes things down in the order they depend on each other: a running upload pass is waited for,
// dialogs left open by a failed step are closed, then display, screen and provider go, and after
// them the clock, openers and terminal they were using.
void DayFixture::TearDown()
{
    testenv::waitUntil([] { return !UploadOrderService::passRunning(); });
    identTearDown(); // identity across sources of sales
    for (DialogHost *h : DialogHost::openHosts()) trevkoNav::closeDialog(h->content());
    display.reset();
    screen.reset();
    provider.reset();
    MultiWindow::install(nullptr);
    Clock::install(nullptr);
    paymentdialogs::openers() = savedPayOpeners;
    PaymentDialogs::install(savedTerminal);
    DialogScript::clear();
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    OfferHelper::clearOffers();
    PlaceOrderGlobals::reset();
}

// Valid only after openScreen has made the screen; the pointer is empty before that and again
// after TearDown.
PlaceOrderState &DayFixture::st() { return screen->state(); }

// Formats in the outlet's decimals, so 12.5 is 12.50 or 12.500 depending on the day. Steps type
// this text into the till's fields, which keeps typed amounts at the precision the ledger counts
// in.
std::string DayFixture::money(double v) const { return fixed(v, ledger.outlet.decimals); }

// Compares in whole minor units, so floating-point noise does not matter. The allowance is a count
// of those units: with two decimals, 10.00 and 10.01 are near for units 1 but not for units 0.
bool DayFixture::near(double a, double b, int units) const
{
    return std::llabs(ledger.outlet.toMinor(a) - ledger.outlet.toMinor(b)) <= units;
}

// Called before the action it describes, so that the list in a failure report ends with the step
// that broke the rule. The list also travels in the ledger file, which keeps the numbering going
// across a killed till.
void DayFixture::step(const std::string &line)
{
    steps.push_back(line);
    if (verbose) std::cerr << "  " << steps.size() << ". " << line << std::endl;
}

// Reports the first broken rule and ignores later ones, which would mostly be its consequences. It
// records the failure without ending the test, so callers have to return and the day's loops have
// to ask failed() before going on.
void DayFixture::fail(const std::string &check, const std::string &detail)
{
    if (m_failed) return;
    m_failed = true;
    std::ostringstream o;
    o << "\nscenario day " << seed << " (" << ledger.outlet.decimals << " decimals, prices "
      << (ledger.outlet.taxIncluded ? "with tax included" : "with tax added") << ")\n";
    o << "catalogue:";
    for (const CatalogueItem &c : ledger.catalogue)
        o << ' ' << c.name << '=' << money(ledger.outlet.toMajor(c.shelf)) << '@' << c.rate << '%';
    o << "\nsteps:\n";
    for (size_t i = 0; i < steps.size(); ++i) o << "  " << (i + 1) << ". " << steps[i] << '\n';
    o << "check failed: " << check << ": " << detail << '\n';
    o << "replay: scripts/scenarios 0 " << seed << '\n';
    ADD_FAILURE() << o.str();
}

// --- the outlet of the day ------------------------------------------------------------

void DayFixture::planOutlet()
{
    // The draws below run in a fixed order from the day's main stream. Adding, removing or moving
    // one changes the later choices of a given seed, so a seed kept for replay would then play
    // another day.
    Outlet &o = ledger.outlet;
    o.decimals = chance(0.5) ? 2 : 3;
    o.taxIncluded = chance(0.5);
    // Applied after the draw and not instead of it, so forcing the decimals leaves the number of
    // draws unchanged. The text 3 gives three decimals; other text gives two.
    if (const char *d = std::getenv("VELNA_SCENARIO_DECIMALS"); d && *d) o.decimals = std::atoi(d) == 3 ? 3 : 2;
    static const char *names[] = {"Tea", "Rice", "Soap", "Milk", "Bread", "Salt", "Oil", "Dal", "Jam", "Eggs"};
    static const double rates[] = {0, 5, 12, 18};
    // Gives 5 to 9 items, which stays inside the ten names above.
    const int n = 5 + pick(5);
    for (int i = 0; i < n; ++i) {
        CatalogueItem it;
        // The item's other codes derive from this id: item 11 has barcode 890011 here and product
        // number 1011 in storeOutlet, which is the number cartCode types.
        it.id = 11 + i;
        it.name = names[i];
        it.barcode = std::to_string(890000 + it.id);
        // Two decimals: 1.00 to 400.00; three: 0.100 to 40.000.
        const Minor lo = 100, hi = 40000;
        it.shelf = lo + Minor(std::uniform_int_distribution<int64_t>(0, hi - lo)(rng));
        // Cuts the price down to a multiple of 5 minor units, or of 50 with three decimals: 1253
        // becomes 1250. The lowest price, 100, is a multiple of both, so the cut cannot take a
        // price below the range.
        if (chance(0.4)) it.shelf -= it.shelf % (o.decimals == 3 ? 50 : 5); // prices like 12.50
        it.rate = rates[pick(4)];
        ledger.catalogue.push_back(it);
    }
}

// Writes the planned outlet into the till's own settings and tables, so it has to run before
// openScreen. A till started again after a kill skips it, because the killed process has already
// stored the same outlet in the shared data folder.
void DayFixture::storeOutlet()
{
    const Outlet &o = ledger.outlet;

    KeyConst::saveString(QStringLiteral("dval"), QString::number(o.decimals));
    KeyConst::saveString(QStringLiteral("currency"), QStringLiteral("Rs"));
    KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("204"));
    KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("ABC123"));
    KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("17"));
    KeyConst::saveString(QStringLiteral("username"), QStringLiteral("Asha"));
    KeyConst::saveVal(QStringLiteral("tcust"), false);
    KeyConst::saveVal(QStringLiteral("quick_mode"), false);
    KeyConst::saveVal(QStringLiteral("item_discount"), true);
    KeyConst::saveVal(QStringLiteral("multiple_order"), true);
    KeyConst::saveVal(QStringLiteral("qr_cart_item"), true);

    KeyConst::saveVal(QStringLiteral("split_status"), true);
    // The ids matter more than the names: payInParts draws its parts from 1, 2 and 3, checkout
    // takes 4 for the terminal, and wholeBillMode lists 8, 9 and 12 as modes that must not be
    // offered for a part.
    auto mode = [](const char *id, const char *type, bool courtWallet = false) {
        PaymentMode m;
        m.id = QString::fromLatin1(id);
        m.type = QString::fromLatin1(type);
        m.isRoundingOn = QStringLiteral("off");
        m.fcWalletType = courtWallet ? QStringLiteral("yes") : QStringLiteral("no");
        return m;
    };
    // Free, pay later and the food-court wallet settle only a whole bill.
    // A card terminal started through the outlet (Mosambee).
    DBPaymentType::replaceAll({mode("1", "Cash"), mode("2", "Card"), mode("3", "UPI"), mode("4", "Terminal"), mode("8", "FOC"),
                               mode("9", "rnpl"), mode("12", "FC Wallet", true)});
    // Points the till at mode 4 for payments started through the outlet. Its start request is the
    // one SetUp's handler answers, which is how the terminal faults in tryThatFails reach the
    // till.
    KeyConst::saveString(QStringLiteral("mosambee_paymode"), QStringLiteral("4"));

    CuisinePojo c;
    c.cuisineId = QStringLiteral("1");
    c.cuisineName = QStringLiteral("Shelf");
    DBCuisine::addCuisine(c);

    Json items = Json::array();
    for (const CatalogueItem &it : ledger.catalogue) {
        if (it.weighed || it.bogoMin > 0) continue; // storeCatalogue's
        const double shelf = o.toMajor(it.shelf);
        // The shelf price already holds the tax or gets it added, and the other figure is derived
        // from it. At 18 % a shelf price of 118 with tax included gives 118 and 100; a shelf price
        // of 100 with tax added gives the same pair.
        const double withTax = o.taxIncluded ? shelf : shelf * (1 + it.rate / 100.0);
        const double without = o.taxIncluded ? shelf / (1 + it.rate / 100.0) : shelf;
        const std::string rateText = fixed(it.rate, 0);
        Json tax = Json::array({Json{{"id", "t" + rateText},
                                     {"text", "GST " + rateText + "%"},
                                     {"value", rateText},
                                     {"tax_amount", o.taxIncluded ? "1" : "0"}}});
        // The derived price keeps six decimals, so it is not rounded to the outlet's decimals
        // before the till gets it: 100 with 18 % tax included is stored as 84.745763 without tax.
        items.push_back(Json{{"dishid", it.id},
                             {"cusineid", "1"},
                             {"dishname", it.name},
                             {"sold_by", "each"},
                             {"price", fixed(withTax, 6)},
                             {"price_without_tax", fixed(without, 6)},
                             {"tax_amt", fixed(withTax - without, 6)},
                             {"discountable_item", "true"},
                             {"prodct_no", std::to_string(1000 + it.id)},
                             {"barcode_no", it.barcode},
                             {"tax_data", tax}});
    }
    DBDishes::addDishes(items);
    identStoreOutlet(); // identity across sources of sales
}

// Loads the provider's configuration to the end before the screen is built, then waits for the
// screen to settle. The day's steps read and drive this screen, so nothing may be punched before
// this has returned.
void DayFixture::openScreen()
{
    provider = std::make_unique<PlaceOrderProvider>();
    testenv::run(provider->getConfig());
    screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
    screen->resize(1280, 800);
    screen->show();
    // The screen counts as open when its categories are counted (-1 means not yet), a bill number
    // is assigned and it reports itself visible. A step taken earlier could act on a sale that has
    // no number.
    if (!testenv::waitUntil([&] { return st().categoryCount != -1 && !st().orderNo.isEmpty() && st().visible.value_or(false); }))
        fail("billing screen", "did not open");
}

// --- the day -------------------------------------------------------------------------------

namespace {
// Treats an empty variable like an unset one, so callers can test the pointer alone.
const char *env(const char *k)
{
    const char *v = std::getenv(k);
    return v && *v ? v : nullptr;
}

// The modes of the day that settle only a whole bill (and split itself).
bool wholeBillMode(const std::string &id) { return id == "0" || id == "-6" || id == "8" || id == "9" || id == "12"; }

// Writes the lines of a cart but not the estimate it came from; saveLedger stores that separately.
// The discount kind is written as its integer value, so reordering the enum would change what
// cartOf reads back.
Json cartJson(const Cart &c)
{
    Json a = Json::array();
    for (const LedgerLine &l : c.lines)
        a.push_back(Json{{"item", l.item}, {"qty", l.qty}, {"kind", int(l.discount.kind)}, {"value", l.discount.value},
                             {"parked", l.parked}, {"fromBill", l.fromBill}, {"weight", l.weight},
                             {"billOff", l.billOff}});
    return a;
}
// The inverse of cartJson. The line is built by position, so the values must stay in the order of
// LedgerLine's members. The last three fall back to defaults when their key is absent.
Cart cartOf(const Json &a)
{
    Cart c;
    for (const Json &l : a)
        c.lines.push_back(LedgerLine{l["item"].get<int>(), l["qty"].get<int64_t>(),
                                     LineDiscount{LineDiscount::Kind(l["kind"].get<int>()), l["value"].get<double>()},
                                     l["parked"].get<bool>(), l.value("fromBill", false), l.value("weight", 0.0),
                                     l.value("billOff", 0.0)});
    return c;
}
} // namespace

// The ledger and the steps so far, for the till started again after a kill.
void DayFixture::saveLedger(const QString &path) const
{
    Json o;
    o["tab"] = ledger.tab;
    // Keyed by the tab number as text, since JSON object keys are strings; loadLedger turns them
    // back with stoi. Tabs missing from the ledger are simply not in the file.
    o["tabs"] = Json::object();
    for (const auto &[n, c] : ledger.tabs) o["tabs"][std::to_string(n)] = cartJson(c);
    o["sales"] = Json::array();
    for (const Sale &s : ledger.sales)
        o["sales"].push_back(Json{{"orderNo", s.orderNo}, {"cart", cartJson(s.cart)}, {"expected", s.expected},
                                  {"tendered", s.tendered}, {"mode", s.mode}, {"change", s.changeSeen},
                                  {"customer", s.customerId}, {"parts", s.parts}, {"txn", s.txn},
                                  // other tenders and charges
                                  {"tender", s.tender}, {"phone", s.phone}, {"pointsBefore", s.pointsBefore},
                                  {"pointsRedeemed", s.pointsRedeemed}, {"pointRate", s.pointRate},
                                  {"billBefore", s.billBefore}, {"pointsWorth", s.pointsWorth},
                                  {"walletBefore", s.walletBefore}, {"walletTaken", s.walletTaken}, {"tip", s.tip},
                                  {"packaging", s.packaging}, {"delivery", s.delivery}, {"partPaid", s.partPaid},
                                  // the estimate it sold: a till killed before the check after
                                  // the sale has not yet let it go
                                  {"estimate", s.cart.estimate}});
    o["points"] = ledger.points;
    o["wallets"] = ledger.wallets;
    o["steps"] = steps;
    // This area's kept carts: held, estimates, and their lines' saved forms.
    o["held"] = Json::array();
    for (const Cart &c : ledger.held) o["held"].push_back(cartJson(c));
    o["estimates"] = Json::array();
    for (const auto &[id, c] : ledger.estimates) o["estimates"].push_back(Json{{"id", id}, {"cart", cartJson(c)}});
    o["heldForms"] = heldForms;
    o["cartEstimates"] = cartEstimates(); // the estimates the kept carts were turned from
    o["estimateForms"] = estimateForms;
    // The fake clock's time goes along, so that the till started again carries on from the killed
    // one's hour and not from the morning.
    o["now"] = clock.now().toMSecsSinceEpoch();
    identSave(o); // identity across sources of sales
    QFile f(path);
    // The child cannot hand over its part without this file. An abort also ends it as a crash, so
    // the parent goes on to loadLedger and reports the ledger it could not load.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(QByteArray::fromStdString(o.dump()));
    // playDay sends this process SIGKILL right after saving, and no destructor runs then. Text
    // still in QFile's buffer would be lost with the process, hence the flush; fsync then pushes
    // it on to the disk.
    f.flush();
    ::fsync(f.handle());
}

// Replaces the ledger and the steps with those of the killed till. The catalogue and the outlet
// are not in the file: both processes plan them from the same seed. Apart from the keys read with
// value(), a key absent from the file makes this throw, so a new field has to be added here and in
// saveLedger together.
bool DayFixture::loadLedger(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    Json o;
    try {
        o = Json::parse(f.readAll().toStdString());
    } catch (const std::exception &) {
        return false;
    }
    ledger.tab = o["tab"].get<int>();
    ledger.tabs.clear();
    for (auto it = o["tabs"].begin(); it != o["tabs"].end(); ++it) ledger.tabs[std::stoi(it.key())] = cartOf(it.value());
    ledger.sales.clear();
    for (const Json &j : o["sales"]) {
        Sale s;
        s.orderNo = j["orderNo"].get<std::string>();
        s.cart = cartOf(j["cart"]);
        s.expected = j["expected"].get<double>();
        s.tendered = j["tendered"].get<double>();
        s.mode = j["mode"].get<std::string>();
        s.changeSeen = j["change"].get<double>();
        s.customerId = j["customer"].get<std::string>();
        s.parts = j["parts"].get<std::vector<std::pair<std::string, Minor>>>();
        s.txn = j["txn"].get<std::string>();
        s.tender = j["tender"].get<int>();
        s.phone = j["phone"].get<std::string>();
        s.pointsBefore = j["pointsBefore"].get<double>();
        s.pointsRedeemed = j["pointsRedeemed"].get<double>();
        s.pointRate = j["pointRate"].get<double>();
        s.billBefore = j["billBefore"].get<Minor>();
        s.pointsWorth = j["pointsWorth"].get<Minor>();
        s.walletBefore = j["walletBefore"].get<Minor>();
        s.walletTaken = j["walletTaken"].get<Minor>();
        s.tip = j["tip"].get<Minor>();
        s.packaging = j["packaging"].get<Minor>();
        s.delivery = j["delivery"].get<Minor>();
        s.partPaid = j["partPaid"].get<Minor>();
        // cartOf cannot restore this, because the cart's JSON does not carry the estimate; it
        // comes from the sale's own entry.
        s.cart.estimate = j.value("estimate", std::string());
        ledger.sales.push_back(s);
    }
    ledger.points = o["points"].get<std::map<std::string, double>>();
    ledger.wallets = o["wallets"].get<std::map<std::string, Minor>>();
    steps = o["steps"].get<std::vector<std::string>>();
    identLoad(o); // identity across sources of sales
    ledger.held.clear();
    for (const Json &c : o.value("held", Json::array())) ledger.held.push_back(cartOf(c));
    ledger.estimates.clear();
    for (const Json &e : o.value("estimates", Json::array()))
        ledger.estimates.emplace_back(e["id"].get<std::string>(), cartOf(e["cart"]));
    heldForms = o.value("heldForms", Json::array()).get<std::vector<std::vector<std::string>>>();
    cartEstimates(o.value("cartEstimates", Json::object()));
    estimateForms = o.value("estimateForms", Json::array()).get<std::vector<std::vector<std::string>>>();
    // One minute after the time saved, so the new till works strictly later than the killed one
    // did.
    clock.set(QDateTime::fromMSecsSinceEpoch(o["now"].get<int64_t>()).addSecs(60));
    return true;
}

// The first part of the day in a till of its own (this test binary again,
// on this day's data folder and server), killed with SIGKILL once sale
// `afterSale` is stored; then this till starts on the same folder.
void DayFixture::playKilledTill(int afterSale)
{
    // Lies in the data folder both processes share. The child gets the path through its
    // environment and writes the file just before its kill.
    const QString ledgerFile = testenv::dataDir() + QStringLiteral("/scenario-ledger.json");
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // Runs this seed's day and no other in the child. It plans the same outlet, catalogue and
    // number of sales as the parent, which is why the ledger file can leave the plan out.
    child.setArguments({QStringLiteral("--gtest_filter=Seeds/Day.EveryStepKeepsTheRules/seed_%1").arg(seed)});
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VELNA_SCENARIO_SEEDS"), QString::number(seed));
    // Besides naming the sale, this variable marks the process as the child: playDay then plans no
    // kill of its own, so the child does not start a further child.
    e.insert(QStringLiteral("VELNA_SCENARIO_KILL_AFTER_SALE"), QString::number(afterSale));
    e.insert(QStringLiteral("VELNA_SCENARIO_DATA"), testenv::dataDir());
    e.insert(QStringLiteral("VELNA_SCENARIO_LEDGER"), ledgerFile);
    e.insert(QStringLiteral("VELNA_SCENARIO_SERVER"), outlet.server.baseUrl());
    e.remove(QStringLiteral("VELNA_SCENARIO_VERBOSE"));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    // The server answers the child's uploads meanwhile.
    if (!testenv::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 240000)) {
        child.kill();
        child.waitForFinished();
        return fail("killed till", "the first part of the day did not end");
    }
    const QByteArray out = child.readAll();
    // Qt reports an end by signal as CrashExit, so this is how the planned SIGKILL looks. A normal
    // exit means the child's test finished or failed before reaching the kill.
    if (child.exitStatus() != QProcess::CrashExit) {
        // It failed (or ended) before its kill: its own report says why.
        std::cerr << out.toStdString();
        m_failed = true;
        ADD_FAILURE() << "scenario day " << seed << ": the till's first part ended before its kill (exit "
                      << child.exitCode() << "); its report is above";
        return;
    }
    if (!loadLedger(ledgerFile)) return fail("killed till", "its ledger was not written");
    // The sale index counts from 0, so index 1 is reported as sale 2. loadLedger has just put in
    // the child's steps, and this one is added after them.
    step("the till is killed after sale " + std::to_string(afterSale + 1) + " and started again on the same data");
}

// Runs the whole day for one seed: planning, then either a fresh outlet or the part played by a
// killed child, then the remaining sales, then the end-of-day uploads and checks. Nearly
// everything after the start is guarded by failed(), so the till is left as it was when the first
// rule broke.
void DayFixture::playDay(uint64_t s)
{
    seed = s;
    // The main stream. The streams below start from the same seed mixed with different constants,
    // so that their choices do not repeat the main stream's, and an extra draw in one of them does
    // not shift the others.
    rng.seed(s);
    payRng.seed(s ^ 0x73706c69742d7061ull);
    quickRng.seed(s ^ 0x717569636b616464ull);
    lossRng.seed(s ^ 0x676174657761792dull);
    gatewayDay = std::bernoulli_distribution(0.5)(lossRng);
    editRng.seed(s ^ 0x6c696e652d656469ull);
    editDay = std::bernoulli_distribution(0.5)(editRng);
    turnRng.seed(s ^ 0x6f746865722d7275ull);
    // The day of the month is the seed's remainder by 28 plus 1, so it stays within 1 to 28: seed
    // 30 gives the 3rd. The day starts at nine.
    clock.set(QDateTime(QDate(2026, 12, 1 + int(s % 28)), QTime(9, 0)));
    // Put back on both ways out of this function, because the openers are shared by the whole
    // process and the handler below captures this fixture.
    saledialogs::Openers saved = saledialogs::openers();
    // The success dialog after a stored sale: nothing to answer, only seen.
    saledialogs::openers().orderSuccess = [this](QWidget *, saledialogs::OrderSuccessArgs) -> QCoro::Task<void> {
        if (onSuccess) onSuccess();
        co_return;
    };
    planOutlet();
    planTenders();
    planCatalogue();
    docsPlan();
    if (verbose)
        std::cerr << "day " << seed << ": " << ledger.outlet.decimals << " decimals, tax "
                  << (ledger.outlet.taxIncluded ? "included" : "added") << std::endl;
    // Two to five sales. The lower bound matters for the kill below, which needs one sale before
    // it and one after.
    const int sales = 2 + pick(4);

    // This process is the killed till of a day: the day up to its kill.
    const int killedChild = env("VELNA_SCENARIO_KILL_AFTER_SALE") ? std::atoi(env("VELNA_SCENARIO_KILL_AFTER_SALE")) : -1;
    killedChildSale = killedChild;
    // Whether this day's till is killed, and after which sale, from a stream
    // of its own (the day itself draws the same numbers either way).
    std::mt19937_64 plan(s ^ 0x6b696c6c2d746964ull);
    // The index is drawn from 0 to sales - 2, so at least one sale is left for the till started
    // again: with 2 sales only index 0 is possible, with 5 it is 0 to 3.
    int killAfter = -1;
    if (killedChild < 0 && !env("VELNA_SCENARIO_NO_KILL") && std::bernoulli_distribution(0.3)(plan))
        killAfter = int(std::uniform_int_distribution<int>(0, sales - 2)(plan));

    // Both processes of a killed day pass true here, the parent because it drew a kill and the
    // child because it was told of one. They have to agree, since each plans the day for itself.
    identPlanDay(killAfter >= 0 || killedChild >= 0); // identity across sources of sales
    partnersPlan(killAfter >= 0 || killedChild >= 0); // loyalty partners
    qovaPlan(killAfter >= 0 || killedChild >= 0);     // scenario_qova.cpp
    reeloPlan(killAfter >= 0 || killedChild >= 0);    // scenario_reelo.cpp
    int first = 0;
    if (verbose && killAfter >= 0) std::cerr << "the till is killed after sale " << killAfter + 1 << std::endl;
    if (killAfter >= 0) {
        playKilledTill(killAfter);
        if (failed()) {
            saledialogs::openers() = saved;
            return;
        }
        // Started again: the rest of the day draws from a stream of its own.
        rng.seed(s * 0x9e3779b97f4a7c15ull + 1);
        payRng.seed(s * 0x9e3779b97f4a7c15ull + 2);
        identRestarted(); // identity across sources of sales
        tenderRng.seed(s * 0x9e3779b97f4a7c15ull + 4);
        catRng.seed(s * 0x9e3779b97f4a7c15ull + 5);
        quickRng.seed(s * 0x9e3779b97f4a7c15ull + 6);
        openScreen();
        ledger.tab = 1; // a new screen opens on the first tab
        // Checked before any new step: what the killed till stored must be on disk and match the
        // ledger it left, and the first tab must show the lines the ledger holds for it.
        checkStoredSales();
        checkCart("the start again");
        first = killAfter + 1;
    } else {
        storeOutlet();
        storeTenders();
        storeCatalogue();
        partnersStore();
        qovaStore();
        reeloStore();
        openScreen();
    }

    for (int sale = first; sale < sales && !failed(); ++sale) {
        saleIndex = sale;
        const int actions = 2 + pick(7);
        for (int a = 0; a < actions && !failed(); ++a) {
            // The first three calls come before the general draw. If lineEdits or catalogueStep
            // acts, this action is used up, and the draw and the two checks at the end of the loop
            // body are skipped.
            discountRuleTurned();
            if (lineEdits()) continue;
            if (catalogueStep()) continue;
            // With an empty cart only steps that need no line are possible: half tiles, a tenth
            // codes, the rest tab changes. With lines, r shares out as 30 tiles, 10 scans, 5
            // codes, 12 plus, 10 minus, 10 line discounts, 8 bill discounts and 15 tab changes in
            // a hundred.
            const int r = pick(100);
            if (ledger.cart().empty()) {
                if (r < 50) punchTile();
                else if (r < 60) cartCode();
                else switchTab();
            } else if (r < 30) punchTile();
            else if (r < 40) scan();
            else if (r < 45) cartCode();
            else if (r < 57) plus();
            else if (r < 67) minus();
            else if (r < 77) lineDiscount();
            else if (r < 85) billDiscount();
            else switchTab();
            checkOffers("the step");
            checkDisplay("the step");
        }
        if (failed()) break;
        quickAddMistyped();
        if (failed()) break;
        // A tab change or a minus may have left the current tab empty, and checkout expects lines.
        if (ledger.cart().empty()) punchTile();
        if (!failed() && chance(0.25)) chooseCustomer();
        if (!failed()) identBeforeCheckout(); // identity across sources of sales
        // The sale's customer changed or cleared at the counter, just before paying.
        if (!failed() && catDay && catChance(0.3)) catChance(0.5) ? changeCustomer() : clearCustomer();
        if (!failed()) wideLine(); // documents: figures as wide as their column
        // Lets the checks after the payment tell whether this checkout really added a sale; back()
        // would otherwise be an older sale or, on the first round, nothing.
        const size_t salesBefore = ledger.sales.size();
        if (!failed()) checkout();
        if (!failed() && ledger.sales.size() > salesBefore && catDay && catChance(0.5)) checkReceipt(ledger.sales.back());
        if (!failed() && ledger.sales.size() > salesBefore) checkDocuments(ledger.sales.back());
        if (!failed()) checkDisplay("the sale");
        if (!failed()) checkEstimates("the sale");
        if (!failed() && chance(0.4)) upload(chance(0.5));
        if (!failed()) identAfterSale(sale + 1 == sales); // identity across sources of sales
        // Placed after the upload and the follow-up steps, so that the saved ledger describes
        // exactly what is on disk. SIGKILL leaves the till no chance to tidy up, which is the
        // situation the second part has to cope with.
        if (!failed() && sale == killedChild) {
            saveLedger(QString::fromLocal8Bit(env("VELNA_SCENARIO_LEDGER")));
            ::kill(::getpid(), SIGKILL);
        }
    }
    if (!failed()) identEndOfDay(); // identity across sources of sales
    // Both passes run without server faults and may find sales that an earlier faulty pass left
    // waiting. checkServer(true) then demands that none is pending.
    if (!failed()) upload(false);
    if (!failed()) upload(false);
    if (!failed()) checkServer(true);
    if (!failed()) checkIdentity("the day's last upload");
    if (!failed()) reprintsAtEndOfDay();
    if (!failed()) otherRuleFor("the roads after the sale", [this] { roadsAfterTheSale(); });
    if (!failed()) reeloAfterTheSales();
    if (!failed()) roadsOutsideCheckout();
    if (!failed()) qovaRoads(); // scenario_qova.cpp
    if (!failed()) moneyDesk();
    if (!failed()) backOffice();
    saledialogs::openers() = saved;
}

// --- steps -----------------------------------------------------------------------------------

void DayFixture::punchTile()
{
    // Draws among the first plainCount() entries of the catalogue, so those items have to stand at
    // its front.
    const CatalogueItem &it = ledger.catalogue[size_t(pick(ledger.plainCount()))];
    step("tap the tile of " + it.name);
    // Read back from the item table instead of being built from the catalogue, so the tap works on
    // the item as the till stored it.
    const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(it.id));
    if (!dish) return fail("catalogue", it.name + " not in the item table");
    // Runs the tap to its end before the ledger is changed, so checkCart compares two finished
    // states.
    testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
    ledger.cart().add(it.id, 1);
    checkCart("tile");
}

void DayFixture::scan()
{
    // The same expectation as a tap on the tile, one more unit of the item, but reached through
    // the barcode.
    const CatalogueItem &it = ledger.catalogue[size_t(pick(ledger.plainCount()))];
    step("scan " + it.barcode + " (" + it.name + ")");
    testenv::run(BillingPunch::current().capturbarcode(QString::fromStdString(it.barcode), screen.get()));
    ledger.cart().add(it.id, 1);
    checkCart("scan");
}

// Scans a code no item has, types a badly formed price into the quick add dialog, tries to save
// and then cancels. The ledger is not touched, so the closing checkCart proves that nothing was
// billed, and the server's request log proves that nothing was created.
void DayFixture::quickAddMistyped()
{
    if (!std::bernoulli_distribution(0.15)(quickRng)) return;
    // A killed till's first part runs in a process of its own, which the
    // outlet server here does not answer for.
    if (killedChildSale >= 0) return;
    static const char *typed[] = {"12,50", "Rs 45", "-5", "abc", ".", "1.2.3"};
    const QString price = QString::fromLatin1(typed[std::uniform_int_distribution<int>(0, 5)(quickRng)]);
    // The sale's number makes the code differ from sale to sale: ZQ1 for the first, ZQ2 for the
    // second.
    const QString code = QStringLiteral("ZQ%1").arg(saleIndex + 1);
    step("scan " + code.toStdString() + ", which no item carries; Quick add with the price typed '" + price.toStdString() +
         "', then cancelled");
    // The server takes whatever it is asked to create.
    auto before = outlet.other;
    // Handles two requests itself and passes the rest to the handler in place before. The category
    // reply is needed because the test below waits until the dialog has a category selected.
    outlet.other = [before](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint == QLatin1String("get_cuisine_by_restaurant"))
            return OrderBookServer::Reply::json(OrderBookServer::Json::array({OrderBookServer::Json{{"cuisine_id", "1"}, {"cuisine_name", "Shelf"}}}));
        if (r.endpoint == QLatin1String("add_item")) return OrderBookServer::Reply::json(OrderBookServer::Json{{"success", 1}});
        return before ? before(r) : std::nullopt;
    };
    KeyConst::saveVal(QStringLiteral("allow_pos_add_item"), true);
    // The server's log covers the day so far, so only growth beyond this count belongs to this
    // step.
    const size_t asked = outlet.server.requestsTo(QStringLiteral("add_item")).size();
    // Undoes the setting and the server handler. It has to be called on each return after this
    // point, or later steps would run with item creation switched on.
    auto done = [&] {
        KeyConst::saveVal(QStringLiteral("allow_pos_add_item"), false);
        outlet.other = before;
    };
    testenv::run(st().onBarcode(code));
    // The dialog may delete itself while the event loop runs; QPointer then turns null, which the
    // waits below read as closed.
    QPointer<QuickAddItemDialog> d;
    auto open = [&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *q = h->findChild<QuickAddItemDialog *>()) d = q;
        return d && d->selectedCategory().has_value();
    };
    if (!testenv::waitUntil(open)) return done(), fail("the bill is what the customer did", "Quick add never opened for " + code.toStdString());
    // Types as a cashier would, key by key, after emptying the field. Without the selection and
    // the Backspace, the new text could be added to what the dialog had filled in.
    auto type = [](QLineEdit *f, const QString &t) {
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, t);
    };
    type(d->nameField(), QStringLiteral("Loose ") + code);
    type(d->priceField(), price);
    // Connected before the click, so that a save ending at once is not missed. The result of the
    // wait is not looked at: whether the till asked the server to create the item decides.
    QSignalSpy ended(d.data(), &QuickAddItemDialog::saveEnded);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    testenv::waitUntil([&] { return !d || ended.count() > 0; });
    const auto sent = outlet.server.requestsTo(QStringLiteral("add_item"));
    if (sent.size() > asked) {
        done();
        return fail("the bill is what the customer did", "Quick add asked the server to create " + code.toStdString() +
                                                             " at the price '" + sent.back().field(QStringLiteral("price")).toStdString() +
                                                             "' to bill it at once");
    }
    // The dialog may already have closed by itself, in which case there is nothing to cancel.
    if (d)
        if (auto *cancel = d->findChild<QPushButton *>(QStringLiteral("cancel"))) cancel->click();
    const bool closed = testenv::waitUntil([&] { return !d || !d->isVisible(); });
    // The bar keeps a code it did not ring up; the cashier clears it.
    if (auto *bar = screen->findChild<RetailScanBar *>()) bar->field()->clear();
    done();
    if (!closed) return fail("the bill is what the customer did", "Quick add for " + code.toStdString() + " never closed");
    checkCart("quick add given up");
}

// Types a product number and a quantity in one code. For item 11 and quantity 3 the code is 1011@3
// and the ledger gains three. With -3, 0 or 1.5 the ledger stays as it is, and checkCart then
// proves that the till refused the code.
void DayFixture::cartCode()
{
    const CatalogueItem &it = ledger.catalogue[size_t(pick(ledger.plainCount()))];
    static const char *quantities[] = {"-3", "0", "1.5", "1", "2", "3", "5"};
    const char *q = quantities[pick(7)];
    const std::string code = std::to_string(1000 + it.id) + "@" + q;
    step("cart code " + code + " (" + it.name + ")");
    testenv::run(st().onBarcode(QString::fromStdString(code)));
    // Only a whole quantity of one or more is a line.
    const double qty = std::atof(q);
    if (qty >= 1 && qty == std::floor(qty)) ledger.cart().add(it.id, int64_t(qty));
    checkCart("cart code");
}

namespace {
// The cart index of the rank-th line of an item, or -1.
int cartIndexOf(int id, int rank)
{
    // One item can stand on several lines, so a line is named by its item and its rank among that
    // item's lines, from 0. In a cart of items 11, 12, 11, item 11 with rank 1 is index 2. The
    // rank is counted down only when the id matches, because of the short circuit.
    for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i)
        if (AppConst::dishorederlist[i].dishid.value_or(QString()).toInt() == id && rank-- == 0) return int(i);
    return -1;
}
} // namespace


// Needs a cart with lines, since a line is drawn from it; playDay calls this only then. The same
// holds for minus and lineDiscount.
void DayFixture::plus()
{
    Cart &c = ledger.cart();
    const size_t at = size_t(pick(int(c.lines.size())));
    LedgerLine &l = c.lines[at];
    if (ledger.item(l.item).weighed) return; // a weighing is weighed again, not counted up
    step("+ on " + ledger.item(l.item).name);
    // The till's cart need not be in the ledger's order, so the line is looked up by item and rank
    // and not by its ledger position.
    const int index = cartIndexOf(l.item, c.rankOf(at));
    if (index < 0) return fail("no line the customer did not remove", ledger.item(l.item).name + " is not in the cart");
    ItemPunchHelper h;
    testenv::run(h.incQty(AppConst::dishorederlist[size_t(index)], index, screen.get()));
    ++l.qty;
    checkCart("+");
}

void DayFixture::minus()
{
    Cart &c = ledger.cart();
    const size_t at = size_t(pick(int(c.lines.size())));
    LedgerLine &l = c.lines[at];
    if (ledger.item(l.item).weighed) return;
    step("- on " + ledger.item(l.item).name + " (quantity " + std::to_string(l.qty) + ")");
    const int index = cartIndexOf(l.item, c.rankOf(at));
    if (index < 0) return fail("no line the customer did not remove", ledger.item(l.item).name + " is not in the cart");
    ItemPunchHelper h;
    testenv::run(h.decQty(AppConst::dishorederlist[size_t(index)], index, screen.get()));
    // Going from 1 to 0 removes the line, as it does in the cart. The reference l points into the
    // vector and is invalid after the erase, so it must not be used below.
    if (--l.qty == 0) c.lines.erase(c.lines.begin() + long(at));
    checkCart("-");
}

void DayFixture::lineDiscount()
{
    Cart &c = ledger.cart();
    const size_t at = size_t(pick(int(c.lines.size())));
    LedgerLine &l = c.lines[at];
    const CatalogueItem &it = ledger.item(l.item);
    // A weighed or an offer's line takes no discount of the editor here.
    if (it.weighed || it.bogoMin > 0) return;
    const int index = cartIndexOf(l.item, c.rankOf(at));
    if (index < 0) return fail("no line the customer did not remove", it.name + " is not in the cart");
    // An amount off is tried only where prices include tax and discounts are not counted without
    // tax. The other outlets get a percentage, because the ledger compares an amount typed here
    // with prices that include tax.
    const bool percent = ledger.outlet.taxIncluded ? chance(0.5) || discountsWithoutTax() : true;
    static const char *pers[] = {"5", "10", "20", "25"};
    const char *per = pers[pick(4)];
    // An amount off each unit, below the unit's price.
    const double unit = it.unitWithTax(ledger.outlet);
    // Between 5 % and 41 % of the unit's price: with a price of 100.00 the drawn 0 gives 5.00 and
    // the drawn 9 gives 41.00. At least one minor unit, so that a very cheap item does not end up
    // with a discount of zero.
    const double off = ledger.outlet.toMajor(std::max<Minor>(1, ledger.outlet.toMinor(unit * (0.05 + 0.4 * (pick(10) / 10.0)))));
    step("line editor on " + it.name + ": " + (percent ? std::string(per) + " % off" : money(off) + " off each"));
    ItemPunchHelper h;
    // Started in the background because the punch helper waits for the editor to close, and this
    // function is the one that answers it. Running it to its end here would wait for an answer
    // nobody gives.
    auto bg = startInBackground(h.updateCartItem(AppConst::dishorederlist[size_t(index)], index, screen.get()));
    UpdateDish *editor = nullptr;
    // Waits until the editor is ready and not just open, so that the fields set below are not
    // written before it has loaded the line. The pointer is assigned inside the condition and is
    // valid when the wait succeeds.
    if (!testenv::waitUntil([&] { return (editor = inOpenDialog<UpdateDish>()) && editor->isReady(); }))
        return fail("line editor", "did not open");
    auto &s = editor->state();
    if (percent) {
        s.disType = QStringLiteral("per");
        s.selPer = QString::fromLatin1(per);
        s.isCustomPer = false;
    } else {
        s.disType = QStringLiteral("amount");
        // The amount was already rounded to minor units, so the text typed here and the figure put
        // in the ledger are the same amount.
        s.disAmtCtrl = QString::fromStdString(money(off));
    }
    editor->redraw();
    editor->save();
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("line editor", "did not close after save");
    l.discount = percent ? LineDiscount{LineDiscount::Kind::percent, std::atof(per)}
                         : LineDiscount{LineDiscount::Kind::perUnit, off};
    // A discount chosen for the line takes the place of the bill's share on it, while other lines
    // keep theirs. editLine leaves these fields alone, because it does not touch the discount.
    l.parked = false;
    l.fromBill = false;
    l.billOff = 0;
    checkCart("line editor");
}

// Gives a discount on the whole bill through the till's dialog and then works out independently
// how much of it each line must carry. Both the percentage and the amount are drawn every time, so
// the number of draws does not depend on which one is used.
void DayFixture::billDiscount()
{
    Cart &c = ledger.cart();
    const bool percent = chance(0.5) || discountsWithoutTax();
    // A line's value before discounts, tax included. A weighed line multiplies by its weight; a
    // weight of 0 marks an ordinary line and counts as 1.
    auto grossOf = [&](const LedgerLine &l) {
        return ledger.item(l.item).unitWithTax(ledger.outlet) * double(l.qty) * (l.weight > 0 ? l.weight : 1.0);
    };
    double gross = 0;
    for (const LedgerLine &l : c.lines) gross += grossOf(l);
    const double p = double(1 + pick(30));
    // From 1 % to 40 % of the bill's value, at least one minor unit: on 200.00 a drawn 9 gives 10
    // %, which is 20.00.
    const double amount = ledger.outlet.toMajor(std::max<Minor>(1, ledger.outlet.toMinor(gross * (pick(40) + 1) / 100.0)));
    step(std::string("bill discount ") + (percent ? fixed(p, 0) + " %" : money(amount)));
    QVariantMap r;
    r.insert(QStringLiteral("mode"), percent ? QStringLiteral("per") : QStringLiteral("amt"));
    r.insert(QStringLiteral("value"), percent ? p : amount);
    // The answer is queued before the click, because the dialog takes it from the script as soon
    // as it would open.
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(r));
    testenv::run(st().billDiscountClick());
    // The bill's discount comes on top of each line's own and replaces the
    // last one: a percent of the lines' value (an offer's free units take
    // none), or the amount whole, shared by their value and never more than
    // a line has left after its own discount.
    std::vector<LedgerLine *> taking;
    // base is the value the discount is shared by, before the lines' own discounts; left is what
    // can still be taken off after them.
    double base = 0, left = 0;
    auto ownOff = [&](const LedgerLine &l) {
        const double unit = ledger.item(l.item).unitWithTax(ledger.outlet);
        if (l.discount.kind == LineDiscount::Kind::percent) return grossOf(l) * l.discount.value / 100.0;
        // An amount off each unit counts for no more than the unit's price, so a line's own
        // discount cannot exceed the line.
        if (l.discount.kind == LineDiscount::Kind::perUnit) return std::min(l.discount.value, unit) * double(l.qty);
        return 0.0;
    };
    for (LedgerLine &l : c.lines) {
        l.billOff = 0;
        l.fromBill = false;
        l.parked = false;
        taking.push_back(&l);
        base += grossOf(l);
        left += std::max(0.0, grossOf(l) - ownOff(l));
    }
    // Capped by what the lines have left, so that the bill cannot fall below zero.
    double off = std::min(percent ? base * p / 100.0 : amount, left);
    double spare = 0;
    // Shares by value and caps each line at its room. Take two lines of 100, the first with 90
    // already off, and an amount of 60: each share is 30, the first line has room for 10, so 20 is
    // spare and the second takes its 30 for now.
    for (LedgerLine *l : taking) {
        const double room = std::max(0.0, grossOf(*l) - ownOff(*l));
        const double share = base > 0 ? off * grossOf(*l) / base : 0;
        spare += std::max(0.0, share - room);
        l->billOff = std::min(share, room);
    }
    // What a full line could not take goes to the lines with room left.
    for (LedgerLine *l : taking) {
        // What is left after the share just given. In the example the second line has 70 left,
        // takes the spare 20 and ends at 50, so the two lines carry 10 and 50, the whole 60.
        const double room = std::max(0.0, grossOf(*l) - ownOff(*l)) - l->billOff;
        const double more = std::min(room, spare);
        l->billOff += more;
        spare -= more;
    }
    for (LedgerLine *l : taking) {
        // Kept per unit, so the share follows the quantity when units are added or taken later: 50
        // on a line of two is noted as 25 each. This must come after the sharing, which works on
        // whole lines.
        l->billOff /= double(l->qty);
        l->fromBill = l->billOff > 0;
    }
    checkCart("bill discount");
}

// Returns true when it used up the action. On a day without edits or with an empty cart it returns
// before drawing, and the draws it does make come from its own stream, so the main stream is not
// shifted.
bool DayFixture::lineEdits()
{
    if (!editDay || ledger.cart().empty() || !std::bernoulli_distribution(0.15)(editRng)) return false;
    bool billShare = false;
    for (const LedgerLine &l : ledger.cart().lines) billShare |= l.fromBill;
    // With a bill share in the cart, 35 in 100 clear it, 25 type a note and 40 set a quantity.
    // Without one, 60 type a note and 40 set a quantity.
    const int r = std::uniform_int_distribution<int>(0, 99)(editRng);
    if (billShare && r < 35) clearBillDiscount();
    else editLine(r >= 60);
    return true;
}

// The line editor on a line with whatever discount it holds: a note typed,
// or a new quantity; each discount goes on as it was given (a percent of
// the line, an amount off each unit, the bill's share of each unit).
void DayFixture::editLine(bool quantity)
{
    Cart &c = ledger.cart();
    // Mostly a line that holds a discount, where the editor has one to keep.
    std::vector<size_t> discounted;
    for (size_t i = 0; i < c.lines.size(); ++i)
        if (c.lines[i].fromBill || c.lines[i].discount.kind != LineDiscount::Kind::none) discounted.push_back(i);
    // Three times in four a discounted line is taken if there is one. The short circuit skips the
    // draw when the list is empty, where picking from it would have no valid index.
    const bool onDiscounted = !discounted.empty() && std::bernoulli_distribution(0.75)(editRng);
    const size_t at = onDiscounted ? discounted[std::uniform_int_distribution<size_t>(0, discounted.size() - 1)(editRng)]
                                   : std::uniform_int_distribution<size_t>(0, c.lines.size() - 1)(editRng);
    LedgerLine &l = c.lines[at];
    const CatalogueItem &it = ledger.item(l.item);
    // A weighed line's quantity is its weight; an offer's line has its free units.
    if (it.weighed || it.bogoMin > 0) return;
    const int index = cartIndexOf(l.item, c.rankOf(at));
    if (index < 0) return fail("no line the customer did not remove", it.name + " is not in the cart");
    // From 1 to 6, so a line is not removed this way; it can also come out equal to the present
    // quantity. For a note the quantity stays as it is.
    const int64_t qty = quantity ? 1 + std::uniform_int_distribution<int64_t>(0, 5)(editRng) : l.qty;
    const char *kind = l.discount.kind == LineDiscount::Kind::percent ? "a percent off"
                       : l.discount.kind == LineDiscount::Kind::perUnit ? "an amount off each"
                                                                        : "no discount of its own";
    step("line editor on " + it.name + " (" + kind + (l.fromBill ? ", a bill share" : "") + "): " +
         (quantity ? "quantity " + std::to_string(qty) : std::string("a note")));
    ItemPunchHelper h;
    auto bg = startInBackground(h.updateCartItem(AppConst::dishorederlist[size_t(index)], index, screen.get()));
    UpdateDish *editor = nullptr;
    if (!testenv::waitUntil([&] { return (editor = inOpenDialog<UpdateDish>()) && editor->isReady(); }))
        return fail("line editor", "did not open");
    auto &s = editor->state();
    if (quantity) s.qty = QString::number(qty);
    else s.noteCtrl = QStringLiteral("less sugar");
    editor->redraw();
    editor->save();
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("line editor", "did not close after save");
    // Only the quantity changes in the ledger. Discounts are kept per unit or as a percentage, so
    // they grow with it: a bill share of 2.50 each is 5.00 on two units and 10.00 on four.
    l.qty = qty;
    checkCart(quantity ? "a new quantity in the line editor" : "a note in the line editor");
}

// The bill discount's dialog answered Clear: each line keeps its own discount.
void DayFixture::clearBillDiscount()
{
    step("bill discount cleared");
    // The same dialog as billDiscount answers, here with a mode and no value. The ledger then
    // loses just the bill's shares.
    QVariantMap r;
    r.insert(QStringLiteral("mode"), QStringLiteral("clear"));
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), QVariant(r));
    testenv::run(st().billDiscountClick());
    for (LedgerLine &l : ledger.cart().lines) {
        l.billOff = 0;
        l.fromBill = false;
    }
    checkCart("the bill discount cleared");
}

void DayFixture::switchTab()
{
    // Moves on to the next tab if the draw hits the current one, from 1 to 2, 2 to 3 and 3 to 1,
    // so that the step always changes the tab.
    int n = 1 + pick(3);
    if (n == ledger.tab) n = n % 3 + 1;
    step("sale tab " + std::to_string(n));
    testenv::run(st().switchSale(n));
    if (ledger.cart().empty()) ledger.tabs.erase(ledger.tab);
    // Marks the lines of the tab being left, so it has to run before ledger.tab changes: cart()
    // means the current tab. The mark goes when a line or bill discount is set anew.
    for (LedgerLine &l : ledger.cart().lines) l.parked = true;
    ledger.tab = n;
    checkCart("tab");
}

void DayFixture::chooseCustomer()
{
    const int n = 1 + pick(5);
    step("customer " + std::to_string(n) + " chosen");
    CustomerPojo c;
    c.id = QString::number(n);
    c.name = QStringLiteral("Customer %1").arg(n);
    c.phoneNo = QStringLiteral("98765%1").arg(n, 5, 10, QLatin1Char('0'));
    DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(c));
    // With a customer already on the sale the till asks first what to do about it, so that answer
    // is queued as well. Without one the question does not come, and a queued answer would be left
    // over in the script.
    if (PlaceOrderGlobals::saleCustomer) DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
    testenv::run(st().kbCustomer());
    // The name and not the id is remembered: it ends up in the sale's customerId, which
    // checkStoredSales compares with the stored cust_name.
    customerOfNextSale = c.name->toStdString();
}

// Pays the current cart in one of many ways and sees it settled. One way is chosen, its settings
// go on, the payment dialog's total is held to the ledger, the tender is entered, and the sale
// joins the ledger only after one new row is stored and the cart is empty.
void DayFixture::checkout()
{
    Cart &c = ledger.cart();
    int roundings = 0;
    // roundings comes back as the number of minor units by which the till may differ from the
    // ledger on this cart; near() takes it as its allowance.
    const double expected = ledger.total(c, &roundings);
    const int kind = pick(5); // 0 exact cash, 1 cash over, 2 quick cash chip, 3 card, 4 UPI
    const bool split = std::bernoulli_distribution(0.3)(payRng);
    static const char *kinds[] = {"cash exact", "cash over", "quick cash", "card", "UPI"};
    // Now and then a first try fails: 1 numbering refused, 2 the terminal's
    // start refused, 3 its answer dropped, 4 the terminal declining.
    int fault = !split && std::bernoulli_distribution(0.3)(payRng) ? 1 + std::uniform_int_distribution<int>(0, 3)(payRng) : 0;
    // A killed till's first part talks to its parent's server, whose answers
    // this process cannot choose: its terminal declines instead.
    if ((fault == 2 || fault == 3) && env("VELNA_SCENARIO_SERVER")) fault = 4;
    // Turns a refused bill number into the harder case: the terminal has already approved when the
    // number is refused. The second try must then use the kept approval, and
    // chargedOnceAfterRefusal looks at the outcome.
    if (fault == 1 && approvedBeforeRefusal()) fault = 5; // scenario_roads.cpp
    // Other tenders and charges (scenario_pay.cpp), their settings on for this sale only.
    const int other = split ? tNone : chooseTender(c);
    // The choosers form a chain in which a way already picked rules out the later ones, so one
    // sale does not mix them. Splits come first, then other tenders, partners, Qova and Reelo.
    const int partner = split || other ? 0 : choosePartner(c); // scenario_partners.cpp
    const int loyal = split || other || partner ? 0 : chooseQova(c); // scenario_qova.cpp
    // Reelo draws for every sale it could take, as on the days before Qova came in.
    const bool reeloPick = !split && !other && !partner && chooseReelo(c); // scenario_reelo.cpp
    const bool viaReelo = reeloPick && !loyal;
    // These faults are played on the plain tenders only. Splits and other tenders have a failing
    // first try of their own, chosen by laterFault.
    if (other || partner || loyal || viaReelo) fault = 0;
    const bool laterFails = (split || other) && laterFault(split, other); // scenario_fails.cpp
    if (failed()) return;
    // Switches the settings of this sale off again on every way out of checkout, the early returns
    // of failed checks included. Without it a setting made for one sale would still be on in the
    // next.
    struct SettingsOff {
        DayFixture *f;
        int kind;
        ~SettingsOff()
        {
            f->tenderSettings(kind, false);
            f->ownOfferPart(kind, false);
            f->roundingRule(false);
            f->modeCharges(false, false);
            f->qovaSwitches(false);
            f->reeloSwitch(false);
        }
    } settingsOff{this, other};
    reeloSwitch(viaReelo);
    tenderSettings(other, true);
    ownOfferPart(other, true); // scenario_fails.cpp
    // A partner's sale takes no rounding rule nor mode charge: the ledger
    // of a redemption does not follow either.
    if (!split && !other && !partner && !loyal && !viaReelo) roundingRule(true); // scenario_fails.cpp
    // Mode charges are on for a part payment, and for a plain card or UPI sale without a fault.
    // Cash sales of kinds 0 to 2 go without, so the tendered amounts below are worked out on the
    // bare total.
    if (other == tPart || (!split && !other && !partner && !loyal && !viaReelo && !fault && kind >= 3)) modeCharges(true, other == tPart);
    step(std::string("checkout, ") +
         (split ? "split parts" : other ? tenderName(other) : fault >= 2 ? "card terminal" : kinds[kind]));
    // Has to run in the background: the checkout passes through dialogs that this function answers
    // while it is under way. Its end is waited for at the settlement below.
    auto bg = startInBackground(st().checkOutClick());
    if (viaReelo && !reeloBeforePayment()) return;
    Sale early;
    if (loyal && !qovaBeforePayment()) return;
    if (!beforePayment(partner == 2 ? int(tTip) : other, early)) return;
    PaymentDialog *dlg = nullptr;
    // The checkout opens the dialog and goes on without waiting for it.
    if (!testenv::waitUntil([&] { return (dlg = inOpenDialog<PaymentDialog>()) && dlg->ready(); }) || !dlg)
    {
        std::string seen;
        for (const QString &k : DialogScript::opened()) seen += " [" + k.toStdString() + "]";
        for (const QString &t : feedback.toasts()) seen += " toast [" + t.toStdString() + "]";
        seen += " done " + std::to_string(bg->done) + " hosts " + std::to_string(DialogHost::openHosts().size());
        for (DialogHost *h : DialogHost::openHosts())
            if (h->content()) seen += std::string(" ") + h->content()->metaObject()->className();
        return fail("payment", "the payment dialog did not open; seen:" + seen);
    }
    PaymentModel &m = dlg->model();
    // A part payment's dialog opens in cash, which then carries its charge on the whole bill.
    const Minor openCharge = chargePercent > 0 && other == tPart ? modeChargeOn(ledger.outlet.toMinor(expected)) : 0;
    // A programme's redemption is on the bill already: payWithQova and payWithReelo hold it to the ledger.
    if (!loyal && !viaReelo && !near(m.grandTotal, expected + ledger.outlet.toMajor(early.tip + openCharge), roundings + (openCharge ? 1 : 0)))
        return fail("the bill is what the customer did",
                    "payment dialog total " + money(m.grandTotal) + ", ledger " + money(expected) +
                        (early.tip ? " and the tip " + money(ledger.outlet.toMajor(early.tip)) : std::string()));
    auto choose = [&](const char *id) {
        for (size_t i = 0; i < m.payModes.size(); ++i)
            if (m.payModes[i].id == QString::fromLatin1(id) && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
                m.tapPayMode(i);
                dlg->redraw();
            }
    };
    // Collects what the customer would know of the sale: the cart, the amount, the tender and the
    // change. It stays local until the settlement is confirmed, so a failed payment leaves no sale
    // in the ledger.
    Sale sale;
    sale.tip = early.tip;
    sale.cart = c;
    sale.expected = expected;
    sale.customerId = customerOfNextSale;
    // Copied because the dialog and its model may be gone after the main button has settled the
    // sale, while the amount is still needed for the mode's charge.
    const double total = m.grandTotal;
    sale.orderNo = m.orderNo.toStdString();
    if (split || fault >= 2 || other || partner || loyal || viaReelo) {
        // The draws the tender would have made, so that the rest of the day
        // is the day it was before these payments came in (kept seeds).
        if (kind == 1) pick(4);
        if (kind == 2) {
            // The list is shortened just as in the quick cash branch, so that pick gets the same
            // bound as it would there and the stream moves on alike.
            QStringList chips = m.amountChips;
            if (!chips.isEmpty() && m.customChip().toUpper() == chips.last()) chips.removeLast();
            if (!chips.isEmpty()) pick(int(chips.size()));
        }
    }
    if (split) {
        if (laterFails && !splitFailsFirst(dlg, sale)) return;
        if (!payInParts(dlg, sale)) return;
    } else if (other) {
        if (laterFails && !tenderFailsFirst(dlg, sale, other)) return;
        if (!payOtherTender(dlg, sale, other)) return;
    } else if (partner) {
        if (!payWithPartner(dlg, sale)) return;
    } else if (loyal) {
        if (!payWithQova(dlg, sale)) return;
    } else if (viaReelo) {
        if (!payWithReelo(dlg, sale, expected)) return;
    } else if (fault >= 2) {
        choose("4");
        sale.mode = "terminal";
        sale.txn = R"({"status":"approved"})";
    } else if (kind <= 2) {
        choose("1");
        sale.mode = "cash";
        if (kind == 0) {
            sale.tendered = total;
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(total)));
        } else if (kind == 1) {
            const double note = double(std::vector<int>{10, 50, 100, 500}[size_t(pick(4))]);
            // Rounds up to whole notes. The small addition makes an exact multiple go one note
            // higher, so that there is change to check: 250.00 with notes of 50 gives 300, and
            // 237.40 with notes of 100 gives 300 too.
            sale.tendered = std::ceil((total + 0.0001) / note) * note;
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(sale.tendered)));
        } else {
            QStringList chips = m.amountChips;
            // The last chip is dropped if it is the one for a custom amount, because its text is
            // no figure that could be tendered.
            if (!chips.isEmpty() && m.customChip().toUpper() == chips.last()) chips.removeLast();
            if (chips.isEmpty()) return fail("quick cash", "no amount chip for " + money(total));
            const QString chip = chips[pick(int(chips.size()))];
            step("  chip " + chip.toStdString());
            m.tapAmountChip(chip);
            sale.tendered = chip.toDouble();
            // A chip can be lower than the bill. The main button must then leave the dialog open
            // and the row count unchanged, and the customer goes on to pay exactly.
            if (ledger.outlet.toMinor(sale.tendered) < ledger.outlet.toMinor(total)) {
                // Short: the till must refuse it; the customer then pays the bill exactly.
                testenv::run(dlg->controller().mainButton());
                if (!inOpenDialog<PaymentDialog>() || DBOrder::getCount() != int64_t(ledger.sales.size() + identRows()))
                    return fail("tenders", "a cash chip of " + chip.toStdString() + " below " + money(total) + " settled the sale");
                step("  refused: short; cash exact");
                // A second tap takes the chip's choice back before the exact amount is typed.
                m.tapAmountChip(chip); // off again
                sale.tendered = total;
                m.setText(PaymentModel::Field::cash, QString::fromStdString(money(total)));
            }
        }
    } else {
        choose(kind == 3 ? "2" : "3");
        sale.mode = kind == 3 ? "card" : "upi";
    }
    if (!split && !other && !partner && !loyal && !viaReelo) {
        // Read before the button is pressed, since the dialog closes when it settles. The same
        // figure is later compared with the change stored in the order.
        sale.changeSeen = m.changeAmt;
        if (sale.changeSeen < 0) return fail("tenders", "change shown below zero: " + money(sale.changeSeen));
        // Exact to the minor unit: 300.00 handed over on a bill of 237.40 must show 62.60.
        // Rounding is allowed for in the total, not in the change.
        if (sale.mode == "cash" && !near(sale.changeSeen, sale.tendered - total, 0))
            return fail("tenders", "change shown " + money(sale.changeSeen) + " for " + money(sale.tendered) + " on " +
                                       money(total));
        if (fault && !tryThatFails(dlg, fault)) return;
        if (fault == 5 && !otherWaysRefused(dlg)) return;
        if (fault == 5) sale.txn = keptApproval;
        testenv::run(dlg->controller().mainButton());
    }
    // Taken before the new sale is added. The stored rows must then reach this count plus one, on
    // top of the rows identRows() accounts for outside this list.
    const size_t before = ledger.sales.size();
    // Four things must hold together: the checkout task has ended, the payment dialog is closed,
    // exactly one row was added and the cart is empty. Checking one alone could catch the till
    // halfway through the settlement.
    if (!testenv::waitUntil([&] {
            return bg->done && !inOpenDialog<PaymentDialog>() && DBOrder::getCount() == int64_t(before + 1 + identRows()) &&
                   AppConst::dishorederlist.empty();
        })) {
        std::string toasts;
        for (const QString &t : feedback.toasts()) toasts += " [" + t.toStdString() + "]";
        return fail("payment", "the sale was not settled:" + toasts);
    }
    if (fault == 5 && !chargedOnceAfterRefusal(sale)) return;
    // The mode's charge on what it paid (the whole bill or the part).
    if (chargePercent > 0)
        sale.expected += ledger.outlet.toMajor(modeChargeOn(other == tPart ? sale.partPaid : ledger.outlet.toMinor(total)));
    // Added only after the settlement was seen, and before the settled hooks and checkStoredSales,
    // which expects the stored rows to match a list that includes this sale.
    ledger.sales.push_back(sale);
    tenderSettled(sale);
    if (partner) partnerSettled(sale);
    if (loyal) qovaSettled(sale);
    if (viaReelo) reeloSettled(sale);
    ledger.tabs.erase(ledger.tab);
    customerOfNextSale.clear();
    checkStoredSales();
    if (!failed()) checkCart("after the sale");
}

// The bill in 2-3 parts through the split dialog the payment dialog opens:
// each part typed as the cashier would, now and then more than is left
// first (the field must cap it), the last part what is left.
bool DayFixture::payInParts(PaymentDialog *dlg, Sale &sale)
{
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    // Draws from 0 to n - 1 out of the payment stream, so splitting a bill does not disturb the
    // cart steps that follow.
    auto draw = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(payRng)); };
    bool offered = false;
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("0")) {
            offered = true;
            if (!(m.selMode && m.selMode->id == m.payModes[i].id)) m.tapPayMode(i);
            dlg->redraw();
        }
    // The comma runs fail() for its report and then yields false, which tells checkout to stop.
    // The other steps that return a bool do the same.
    if (!offered) return fail("split parts", "the payment dialog offers no split"), false;
    sale.mode = "split";
    // The customer step before the split: the sale's customer, or none.
    DialogScript::pushFn(QStringLiteral("CustomerDialog"), [](QWidget *) -> DialogResult {
        QVariantMap r;
        r.insert(QStringLiteral("cust"), QVariant::fromValue(PlaceOrderGlobals::saleCustomer.value_or(CustomerPojo{})));
        r.insert(QStringLiteral("comment"), QString());
        r.insert(QStringLiteral("applyLoyalty"), false);
        return QVariant(r);
    });
    // The button's task goes on until the split is settled, so it runs in the background while the
    // parts are typed below.
    auto pay = startInBackground(dlg->controller().mainButton());
    SplitDialog *sd = nullptr;
    if (!testenv::waitUntil([&] { return (sd = inOpenDialog<SplitDialog>()) != nullptr; }) || !sd) {
        std::string seen;
        for (const QString &k : DialogScript::opened()) seen += " [" + k.toStdString() + "]";
        for (const QString &t : feedback.toasts()) seen += " toast [" + t.toStdString() + "]";
        return fail("split parts", "the split dialog did not open; seen:" + seen), false;
    }
    SplitModel &sm = sd->model();
    const Minor total = o.toMinor(m.grandTotal);
    if (o.toMinor(sm.total) != total)
        return fail("split parts", "the split dialog splits " + money(sm.total) + " of a bill of " + money(m.grandTotal)), false;
    for (const PaymentMode &t : sm.types)
        if (wholeBillMode(t.id.value_or(QString()).toStdString()))
            return fail("a mode that settles only a whole bill is never a part",
                        t.type.value_or(QString()).toStdString() + " offered for a part"),
                   false;
    // Two or three parts. Rows are added only up to that number, as the dialog may open with some
    // already there.
    const size_t n = size_t(2 + draw(2));
    while (sm.rows.size() < n) sm.addRow();
    static const char *ids[] = {"1", "2", "3"};
    Minor left = total;
    std::string line = "  parts:";
    for (size_t i = 0; i < n; ++i) {
        const std::string id = ids[draw(3)];
        // Starts one past the last entry, which stands for not found. The position is looked up
        // for each part, because the dialog's list need not be in the order of the ids.
        size_t ti = sm.types.size();
        for (size_t k = 0; k < sm.types.size(); ++k)
            if (sm.types[k].id == QString::fromStdString(id)) ti = k;
        if (ti == sm.types.size()) return fail("split parts", "mode " + id + " not offered for a part"), false;
        sm.chooseMode(i, ti);
        // On a bill of 1000 minor units in three parts, the first may take 1 to 998. If it takes
        // 600, 400 are left and the second may take 1 to 399; if that takes 150, the last gets the
        // remaining 250. On a bill smaller than the number of parts a part can come out as 0.
        const Minor room = left - Minor(n - 1 - i); // each later part at least one minor unit
        const Minor amount = i + 1 == n || room <= 1 ? std::max<Minor>(room, 0)
                                                     : 1 + Minor(std::uniform_int_distribution<int64_t>(0, room - 1)(payRng));
        // One part in four is first typed too high, by 1 minor unit up to five times unit(). The
        // field must cut it to what is left of the bill, not to the room kept back for later
        // parts.
        if (draw(4) == 0) {
            const Minor over = left + 1 + Minor(draw(int(o.unit()) * 5));
            sm.typeAmount(i, QString::fromStdString(money(o.toMajor(over))));
            const Minor got = o.toMinor(sm.rows[i].amount.toDouble());
            line += " (" + money(o.toMajor(over)) + " typed, kept " + money(o.toMajor(got)) + ")";
            if (got != left)
                return fail("no part exceeds what was left", money(o.toMajor(over)) + " typed with " + money(o.toMajor(left)) +
                                                                 " left kept " + money(o.toMajor(got))),
                       false;
        }
        // Typed anew after an attempt that was too high, then read back from the row, so that the
        // ledger notes an amount the dialog really holds.
        sm.typeAmount(i, QString::fromStdString(money(o.toMajor(amount))));
        if (o.toMinor(sm.rows[i].amount.toDouble()) != amount)
            return fail("split parts", money(o.toMajor(amount)) + " typed with " + money(o.toMajor(left)) + " left kept " +
                                           sm.rows[i].amount.toStdString()),
                   false;
        left -= amount;
        sale.parts.emplace_back(id, amount);
        line += " " + id + "=" + money(o.toMajor(amount));
    }
    step(line);
    sd->charge();
    if (!testenv::waitUntil([&] { return pay->done; })) {
        std::string toasts;
        for (const QString &t : feedback.toasts()) toasts += " [" + t.toStdString() + "]";
        return fail("split parts", "the parts were not settled:" + toasts), false;
    }
    // An exact split leaves no change; partsOf later demands that this figure and the stored one
    // are both zero.
    sale.changeSeen = m.changeAmt;
    return true;
}

// Presses the main button once under a fault and checks that nothing was lost: no row stored, the
// same dialog still open, the same total, the same cart. The fault is taken away again before the
// checks, so the caller's next press meets a working till.
bool DayFixture::tryThatFails(PaymentDialog *dlg, int fault)
{
    static const char *what[] = {"", "the bill number cannot be stored", "the outlet refuses the terminal's start",
                                 "the terminal's start gets no answer", "the terminal declines",
                                 "the terminal approves, then the bill number cannot be stored"};
    step(std::string("  the first try fails: ") + what[fault]);
    QPointer<PaymentDialog> guard(dlg);
    PaymentModel &m = dlg->model();
    const double totalBefore = m.grandTotal;
    const int64_t storedBefore = DBOrder::getCount();
    SQLite::Database &db = DBCuisine::db().database();
    if (fault == 5) approveFirstTry();
    // The trigger makes SQLite refuse every insert into tblorder, which the till meets as a real
    // database error. It is dropped right after the press, as the second try has to store its
    // number.
    if (fault == 1 || fault == 5) db.exec("CREATE TRIGGER scenario_no_numbering BEFORE INSERT ON tblorder BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Translates the fault into what the outlet's start handler does: fault 2 sends an empty
    // transaction id, fault 3 drops the connection. Fault 4 leaves the start alone and takes away
    // the terminal's answer instead.
    terminalStart = fault == 2 ? 1 : fault == 3 ? 2 : 0;
    if (fault == 4) terminal.answer.reset();
    testenv::run(dlg->controller().mainButton());
    if (fault == 1 || fault == 5) db.exec("DROP TRIGGER scenario_no_numbering");
    terminalStart = 0;
    terminal.answer = QStringLiteral(R"({"status":"approved"})");
    if (DBOrder::getCount() != storedBefore)
        return fail("a failed try stores nothing", std::to_string(DBOrder::getCount() - storedBefore) + " rows stored after " +
                                                       what[fault]),
               false;
    // The QPointer is null if the dialog was deleted. This check has to come before the total is
    // read again, because the model belongs to the dialog.
    if (!guard || inOpenDialog<PaymentDialog>() != guard.data())
        return fail("a failed try keeps the sale", std::string("the payment dialog closed after ") + what[fault]), false;
    if (!near(m.grandTotal, totalBefore, 0))
        return fail("a failed try keeps the sale", "the bill was " + money(totalBefore) + ", after " + what[fault] + " " +
                                                       money(m.grandTotal)),
               false;
    checkCart(what[fault]);
    if (failed()) return false;
    step("  the second try");
    return true;
}

void DayFixture::upload(bool faults)
{
    step(faults ? "upload pass, the server dropping or slow at random" : "upload pass");
    if (faults) {
        // Of four requests on average one loses its answer, one is answered slowly and two go
        // through as usual. After a lost answer the till cannot know whether the sale arrived, so
        // it may send it again, and a re-send must equal the first upload.
        outlet.fault = [this](const std::string &) -> std::optional<OrderBookServer::Reply> {
            const int r = pick(4);
            if (r == 0) return lostAnswer(OrderBookServer::Reply::json(OrderBookServer::Json{{"status", 200}}));
            if (r == 1) return OrderBookServer::Reply::json(OrderBookServer::Json{{"status", 200}}).slow(50);
            return std::nullopt;
        };
    } else {
        outlet.fault = nullptr;
    }
    // Off for the whole pass, including the wait for its end, and on again for the steps that
    // follow.
    clock.setAutoAdvance(false);
    {
        UploadOrderService service;
        testenv::run(service.getData());
        service.stopService();
    }
    // Asked of the class and not of the service, which has already gone with the block above; a
    // pass it started may still be finishing.
    testenv::waitUntil([] { return !UploadOrderService::passRunning(); });
    clock.setAutoAdvance(true);
    outlet.fault = nullptr;
    // Not all sales need to have arrived, since a faulty pass may leave some waiting. What did
    // arrive must already be right.
    checkServer(false);
}

// --- checks -----------------------------------------------------------------------------------

void DayFixture::checkCart(const char *after)
{
    // Waits up to five seconds for the cart and the total on the screen to match the ledger, since
    // the screen catches up on the event loop. If they do not, the rest looks for the most telling
    // cause: an item too many, one missing, a wrong quantity, and last the total.
    if (failed()) return;
    const Cart &c = ledger.cart();
    int roundings = 0;
    const double expected = ledger.total(c, &roundings);
    // Adds up the quantity per item, because an item can be on several lines; the ledger side uses
    // qtyOf for the same reason. How the units are spread over the lines is not compared here.
    auto quantities = [] {
        std::map<int, double> q;
        for (const DishOrderPojo &l : AppConst::dishorederlist) q[l.dishid.value_or(QString()).toInt()] += number(l.qty);
        return q;
    };
    auto matches = [&] {
        const std::map<int, double> q = quantities();
        std::set<int> items;
        for (const LedgerLine &l : c.lines) items.insert(l.item);
        // The same number of items, together with each ledger item being found below, means that
        // the two sets are equal.
        if (q.size() != items.size()) return false;
        for (const LedgerLine &l : c.lines) {
            auto it = q.find(l.item);
            if (it == q.end() || std::fabs(it->second - double(c.qtyOf(l.item))) > 1e-9) return false;
        }
        return near(st().grandTotal, expected, roundings);
    };
    if (testenv::waitUntil(matches, 5000)) return;
    // Read afresh after the timeout, so that the report describes the cart as it is now and not as
    // it was at an earlier poll.
    const std::map<int, double> q = quantities();
    for (const auto &[id, qty] : q)
        if (c.qtyOf(id) == 0) return fail("no line the customer did not add", ledger.item(id).name + " in the cart after " + after);
    for (const LedgerLine &l : c.lines) {
        auto it = q.find(l.item);
        if (it == q.end()) {
            std::string toasts;
            for (const QString &t : feedback.toasts()) toasts += " [" + t.toStdString() + "]";
            return fail("none they did not remove", ledger.item(l.item).name + " gone after " + after + toasts);
        }
        if (std::fabs(it->second - double(c.qtyOf(l.item))) > 1e-9)
            return fail("the bill is what the customer did", ledger.item(l.item).name + " quantity " +
                                                                  fixed(it->second, 3) + ", asked " + std::to_string(c.qtyOf(l.item)));
    }
    std::string toasts;
    for (const QString &t : feedback.toasts()) toasts += " [" + t.toStdString() + "]";
    if (!toasts.empty()) toasts = "; messages:" + toasts;
    fail("the bill is what the customer did", std::string("after ") + after + " the screen shows " + money(st().grandTotal) +
                                                   ", the ledger " + money(expected));
}

// A bill adds up: each line's price less its discount is what it sells
// for, its part without tax and its taxes make that; the lines make the
// bill's total and grand total; the tax lines are the lines' taxes per rate.
std::string DayFixture::addsUp(const Json &o) const
{
    // Returns an empty string if the order is consistent in itself, else the first mismatch.
    // Amounts are whole minor units, so the sums can be compared exactly: a price of 118.00 less
    // 11.80 sells for 106.20, which must be 90.00 plus 16.20 tax.
    const Outlet &u = ledger.outlet;
    const std::string no = text(o, "order_no");
    if (!o.contains("order") || !o["order"].is_array()) return "sale " + no + " has no lines";
    Minor gross = 0, sold = 0, lineOff = 0;
    std::map<std::string, Minor> perRate;
    for (const Json &l : o["order"]) {
        const std::string name = text(l, "dishname");
        const Minor price = u.toMinor(number(l, "price")), disc = u.toMinor(number(l, "discount"));
        const Minor sale = u.toMinor(number(l, "sale_price")), saleWt = u.toMinor(number(l, "sale_price_without_tax"));
        Minor tax = 0;
        if (l.contains("taxes_data") && l["taxes_data"].is_array())
            for (const Json &t : l["taxes_data"]) {
                const Minor v = u.toMinor(number(t, "tax_value"));
                tax += v;
                perRate[text(t, "tax_per")] += v;
            }
        // Where discounts are counted without tax, the line's discount is first brought to its
        // value with tax, and that conversion may be off by one minor unit. Otherwise the
        // subtraction has to be exact.
        if (discountsWithoutTax() ? std::llabs(price - withTaxOf(disc, l) - sale) > 1 : price - disc != sale)
            return "sale " + no + " line " + name + ": price " + text(l, "price") + " less discount " + text(l, "discount") +
                   " is not its sale price " + text(l, "sale_price");
        if (saleWt + tax != sale)
            return "sale " + no + " line " + name + ": " + text(l, "sale_price_without_tax") + " without tax and " +
                   money(u.toMajor(tax)) + " tax are not its sale price " + text(l, "sale_price");
        gross += price;
        sold += sale;
        lineOff += disc;
    }
    if (u.toMinor(number(o, "total_amt")) != gross)
        return "sale " + no + " total " + text(o, "total_amt") + ", its lines " + money(u.toMajor(gross));
    Minor charges = 0;
    for (const char *k : {"service_charge", "packaging_charge", "delivery_charge"}) charges += u.toMinor(number(o, k));
    charges += addedOnTop(o); // the tip, less the points redeemed
    const Minor grand = u.toMinor(number(o, "grand_total"));
    // A discount taken in the payment dialog (a partner's redemption) is
    // shared out over the lines' discounts (each share rounded); one of the
    // bill counter is not.
    const Minor billOff = u.toMinor(number(o, "bill_amt_discount"));
    // Tells whether the bill discount is already inside the lines' discounts, so that it is not
    // taken off twice. One minor unit per line is allowed for rounding: 10.00 over three lines is
    // 3.33 each, and 999 + 3 still reaches 1000.
    const bool onLines = billOff > 0 && lineOff + Minor(o["order"].size()) >= billOff && sold + charges == grand;
    if (!onLines && sold - billOff + charges != grand)
        return "sale " + no + " grand total " + text(o, "grand_total") + ", its lines sell for " + money(u.toMajor(sold)) +
               " less bill discount " + text(o, "bill_amt_discount") + " and charges " + money(u.toMajor(charges));
    // The taxes are compared in both directions: each rate on the lines must have the same sum on
    // the bill, and a rate that is on the bill alone must come to zero.
    std::map<std::string, Minor> billed;
    if (o.contains("taxes") && o["taxes"].is_array())
        for (const Json &t : o["taxes"]) billed[text(t, "tax_per")] += u.toMinor(number(t, "tax_value"));
    // Looking up a rate the bill does not list gives 0, so a tax left out of the bill is reported
    // as 0 against the sum of its lines.
    for (const auto &[rate, v] : perRate)
        if (billed[rate] != v)
            return "sale " + no + " tax at " + rate + " %: the bill says " + money(u.toMajor(billed[rate])) + ", its lines " +
                   money(u.toMajor(v));
    for (const auto &[rate, v] : billed)
        if (!perRate.count(rate) && v != 0) return "sale " + no + " a tax line at " + rate + " % no line carries";
    return {};
}

// A split bill's parts as stored or sent: the customer's parts, adding up
// to the grand total, none in a mode settling only a whole bill, no change.
std::string DayFixture::partsOf(const Json &o, const Sale &s) const
{
    // Used for the stored order and for the copy the server received, and returns an empty string
    // when both rules and amounts hold.
    const Outlet &u = ledger.outlet;
    if (text(o, "is_split") != "yes") return "sale " + s.orderNo + " paid in parts is_split '" + text(o, "is_split") + "'";
    if (!o.contains("split_data") || !o["split_data"].is_array()) return "sale " + s.orderNo + " has no split parts";
    std::vector<std::pair<std::string, Minor>> got;
    Minor sum = 0;
    for (const Json &p : o["split_data"]) {
        got.emplace_back(text(p, "payment_mode"), u.toMinor(number(p, "split_amount")));
        sum += got.back().second;
        if (wholeBillMode(got.back().first))
            return "sale " + s.orderNo + " has a part in mode " + got.back().first + ", which settles only a whole bill";
    }
    auto show = [&](const std::vector<std::pair<std::string, Minor>> &v) {
        std::string t;
        for (const auto &[id, a] : v) t += " " + id + "=" + money(u.toMajor(a));
        return t;
    };
    // Mode, amount and order must all match what payInParts typed; the same amounts in another
    // order count as a difference.
    if (got != s.parts) return "sale " + s.orderNo + " parts" + show(got) + ", paid" + show(s.parts);
    if (sum != u.toMinor(number(o, "grand_total")))
        return "sale " + s.orderNo + " parts add up to " + money(u.toMajor(sum)) + ", the bill " + text(o, "grand_total");
    if (u.toMinor(number(o, "return_cash")) != 0 || u.toMinor(s.changeSeen) != 0)
        return "sale " + s.orderNo + " paid in exact parts gives back " + text(o, "return_cash") + " (shown " +
               money(s.changeSeen) + ")";
    return {};
}

// Compares the stored rows with the ledger: no bill number twice, as many rows as sales, then each
// sale's sums, total, tender and customer. It runs after each settled checkout and after a
// restart, so it covers the earlier sales of the day again too.
void DayFixture::checkStoredSales()
{
    if (failed()) return;
    const auto rows = storedRows();
    std::map<std::string, int> count;
    for (const auto &[row, o] : rows) {
        if (!o.is_object()) return fail("stored row", "row " + row.id.value_or(QString()).toStdString() + " unreadable");
        ++count[text(o, "order_no")];
    }
    for (const auto &[no, n] : count)
        if (n > 1) return fail("identity", "bill number " + no + " stored " + std::to_string(n) + " times");
    if (rows.size() != ledger.sales.size() + identRows())
        return fail("identity", std::to_string(rows.size()) + " rows stored for " + std::to_string(ledger.sales.size() + identRows()) + " sales");
    for (const Sale &s : ledger.sales) {
        // Points into rows, which lives to the end of the function. The numbers were found to be
        // unique above, so at most one row can match.
        const Json *o = nullptr;
        for (const auto &[row, j] : rows)
            if (text(j, "order_no") == s.orderNo) o = &j;
        if (!o) return fail("identity", "sale " + s.orderNo + " not stored under its number");
        if (std::getenv("VELNA_SCENARIO_DUMP")) std::cerr << o->dump(1) << std::endl;
        if (const std::string e = addsUp(*o); !e.empty()) return fail("the bill adds up", e);
        const double grand = number(*o, "grand_total");
        int roundings = 0;
        // Called only for the number of roundings. The amount compared is s.expected, because it
        // also holds what came on top of the cart, such as a mode's charge.
        ledger.total(s.cart, &roundings);
        if (!near(grand, s.expected, roundings))
            return fail("the bill is what the customer did",
                        "sale " + s.orderNo + " stored " + money(grand) + ", ledger " + money(s.expected));
        // Tenders: what was handed over less the change is the bill.
        if (s.mode == "cash") {
            const double cash = number(*o, "cash"), back = number(*o, "return_cash");
            if (back < 0) return fail("tenders", "sale " + s.orderNo + " change " + money(back));
            if (!near(cash, s.tendered, 0))
                return fail("tenders", "sale " + s.orderNo + " stored cash " + money(cash) + ", tendered " + money(s.tendered));
            // With 300.00 handed over and 62.60 given back, the bill must be 237.40. Together with
            // the two comparisons around it, this ties the stored figures to what was typed and
            // what was shown.
            if (!near(cash - back, grand, 0))
                return fail("tenders", "sale " + s.orderNo + " cash " + money(cash) + " less change " + money(back) +
                                           " is not the bill " + money(grand));
            if (!near(back, s.changeSeen, 0))
                return fail("tenders", "sale " + s.orderNo + " stored change " + money(back) + ", shown " + money(s.changeSeen));
        }
        if (s.mode == "terminal" && text(*o, "txn_id") != s.txn)
            return fail("tenders", "sale " + s.orderNo + " paid at the terminal stored transaction '" + text(*o, "txn_id") +
                                       "', the terminal answered " + s.txn);
        if (s.mode == "split") {
            if (const std::string e = partsOf(*o, s); !e.empty()) return fail("split parts", e);
        }
        if (const std::string e = tendersOf(*o, s); !e.empty()) return fail("tenders", e);
        // A sale carries its own customer and nothing of the one before.
        const std::string cust = text(*o, "cust_name");
        if (cust != s.customerId && !(s.customerId.empty() && (cust.empty())))
            return fail("identity", "sale " + s.orderNo + " carries customer '" + cust + "', chosen '" + s.customerId + "'");
    }
    checkIdentity("the stored sales"); // identity across sources of sales
    if (const std::string e = balancesFollow(); !e.empty()) return fail("tenders", e);
}

// Compares what reached the server with the stored rows and the ledger. With allSent false it
// judges only the orders that have arrived; with true it also demands that none is waiting and
// that none is missing or extra.
void DayFixture::checkServer(bool allSent)
{
    if (failed()) return;
    if (!outlet.mismatches.empty()) return fail("identity", "a re-send differs from the first upload: " + outlet.mismatches.front());
    if (!outlet.unreadable.empty()) return fail("upload", "an upload the server cannot read: " + outlet.unreadable.front());
    const auto rows = storedRows();
    // Keeps pointers into rows by bill number, so rows must not be changed or go out of scope
    // while this map is in use.
    std::map<std::string, const Json *> stored;
    for (const auto &[row, o] : rows) stored[text(o, "order_no")] = &o;
    for (const auto &[key, e] : outlet.book) {
        auto it = stored.find(key.second);
        if (it == stored.end()) return fail("identity", "the server holds " + key.second + ", which the till never stored");
        // Compared as text and not as amounts, so even 12.5 against 12.50 is a difference: the
        // server must get the fields just as they were stored.
        for (const char *k : {"grand_total", "total_amt", "cash", "return_cash", "bill_amt_discount", "cust_name", "is_split"})
            if (text(e.order, k) != text(*it->second, k))
                return fail("the bill adds up", "sale " + key.second + " stored " + k + " " + text(*it->second, k) +
                                                     ", the server received " + text(e.order, k));
        for (const Sale &s : ledger.sales)
            if (s.orderNo == key.second && s.mode == "split")
                if (const std::string p = partsOf(e.order, s); !p.empty()) return fail("split parts", "on the server: " + p);
        if (const std::string t = tendersAgree(e.order, *it->second); !t.empty()) return fail("tenders", t);
        for (const Sale &s : ledger.sales)
            if (s.orderNo == key.second)
                if (const std::string p = tendersOf(e.order, s, true); !p.empty()) return fail("tenders", "on the server: " + p);
    }
    if (allSent) {
        if (DBOrder::getPendingcount() != 0)
            return fail("upload", std::to_string(DBOrder::getPendingcount()) + " sales still wait after the passes");
        for (const Sale &s : ledger.sales) {
            bool found = false;
            for (const auto &[key, e] : outlet.book) found |= key.second == s.orderNo;
            if (!found) return fail("identity", "sale " + s.orderNo + " never reached the server");
        }
        // Each sale was found above, so an equal count leaves no room for an order the ledger does
        // not know of.
        if (outlet.book.size() != ledger.sales.size() + identRows())
            return fail("identity", std::to_string(outlet.book.size()) + " orders on the server for " +
                                        std::to_string(ledger.sales.size() + identRows()) + " sales");
    }
}

} // namespace scen
