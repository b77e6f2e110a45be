// The whole end of a paid sale through buildjson: each road against the fake
// outlet server (and a fake LAN master), checked by the tblorder rows, the
// settings written, the receipts and the success dialog it leads to.

#include "database/db_cuisine.h"
#include "database/db_customer.h"
#include "database/db_dishes.h"
#include "database/db_estimate_order.h"
#include "database/db_order.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "flows/sale_router.h"
#include "model/order_records.h"
#include "print/printer_info.h"
#include "provider/place_order_link.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include "fake_lan_master.h"

#include <QFile>
#include <QWidget>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;

// This is the number the first numbered sale of a test gets. It is made of the day on the
// fixture's clock (14-12-26), the rest_id 204 and the waiterid 17 saved in SetUp, then a running
// count. The next sale of the same day is 141226204-17-2, so changing the clock's date or either
// setting breaks the comparisons with this text.
const QString kFirstNo = QStringLiteral("141226204-17-1");

// Takes the place of the real printer in a sale and writes down what it was asked to print. Both
// methods finish without waiting on anything, so the lists are filled by the time the coroutine
// that called them goes on. The fixture and the request share one instance, which lets a test read
// it after the request has been moved away.
class RecordingPrinter final : public SalePrinter {
public:
    struct Receipt {
        QString orderNo;
        bool estimate = false;
    };
    // Counts attempts, not successes: an entry is added before the result is returned. With
    // reaches set to false a road therefore shows one receipt here while the success dialog still
    // counts nothing as printed.
    std::vector<Receipt> receipts;
    std::vector<bool> labelJobs; // showProgress of each
    // Overwritten by each label job, so it tells the line count of the last one; labelJobs is what
    // tells how many jobs there were.
    size_t labelLines = 0;
    bool reaches = true; // the receipt reaches the printer

    // Reports back whether the receipt reached the printer, which is the answer the sale uses to
    // count it as printed. A record without a number is kept as an empty string, so it fails a
    // comparison with a real number instead of throwing.
    QCoro::Task<bool> printReceipt(std::shared_ptr<SendOrderPojo> record, bool estimate) override
    {
        Receipt r;
        r.orderNo = record->orderNo.value_or(QString());
        r.estimate = estimate;
        receipts.push_back(r);
        co_return reaches;
    }
    QCoro::Task<void> printLabels(std::shared_ptr<SendOrderPojo>, std::vector<DishOrderPojo> lines,
                                  bool showProgress) override
    {
        labelJobs.push_back(showProgress);
        labelLines = lines.size();
        co_return;
    }
    void clear()
    {
        receipts.clear();
        labelJobs.clear();
        labelLines = 0;
        // A road may have set this to false to act out a broken printer; without putting it back
        // the roads after it in the table would fail too.
        reaches = true;
    }
};

// Fills in the id and the type text and leaves the other fields at their defaults. Callers that
// want the food-court wallet set fcWalletType on the result themselves.
PaymentMode mode(const char *id, const char *name)
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    return m;
}

// One piece at 100. The id is also what ties a line to a dish row: the stock test stores dish 11
// in cuisine 3 so that it matches cartLine("11"), the line SetUp puts in the cart.
DishOrderPojo cartLine(const char *id)
{
    DishOrderPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QStringLiteral("Item ") + QString::fromLatin1(id);
    d.qty = QStringLiteral("1");
    d.priceperdish = QStringLiteral("100");
    d.perWt = QStringLiteral("100");
    d.cusineid = QStringLiteral("3");
    return d;
}

// Every line at 100, whatever the discount.
QCoro::Task<BillResult> priceAt100(std::vector<DishOrderPojo> lines, double)
{
    // The result holds one entry for each cart line, in cart order, and the discount argument is
    // not looked at. The totals a test checks come from request(total) and the fields it sets, so
    // this pricer only has to keep the line count right.
    BillResult b;
    for (size_t i = 0; i < lines.size(); ++i) {
        BillLineResult r;
        r.d2 = 100;
        r.d1 = 100;
        r.base = 100;
        r.taxable = 100;
        b.lines.push_back(r);
    }
    co_return b;
}

// A row without order text reads as an empty object. Text that is not JSON makes the parse throw,
// so a test that planted a row with breakNumbering deletes it before reading stored sales through
// this.
Json storedOrder(const LocalOrderPojo &row) { return Json::parse(row.orderdata.value_or("{}").toStdString()); }

// The Qova redemption the payment dialog makes of its answer when the bill
// discount took `taken` off.
std::optional<Redemption> qovaRedemption(const std::optional<Json> &qova, double taken)
{
    redemption::PartnerMaps maps;
    // The map keeps a pointer to the caller's optional, so that object must be filled before this
    // is called and must live until ofPartner returns. Callers therefore set qovaCust on the
    // request first and the redemption after it. Amounts are formatted with two decimals, 30 as
    // "30.00".
    maps.qova = &qova;
    return redemption::ofPartner(maps, taken, [](double v) { return Money(2).fmt(v); });
}

// Gives each test a fake outlet server, a clock it controls, one cart line and the settings a till
// needs, then runs sales through SaleRouter::buildjson. Much of what a sale touches is
// process-wide: KeyConst settings, the cart in AppConst, the dialog openers and SaleRouter's
// static members. SetUp therefore puts these in a known state, and a test that changes further
// globals has to put them back itself.
class Checkout : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // Hands out the address of a member, so TearDown has to uninstall it before the fixture is
        // destroyed. It goes in early because request() takes the order time from it and order
        // numbers and the FOC day are compared with its date.
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveVal("allow_dt", true);
        // A fatal failure in SetUp makes gtest skip the test body, so no sale is run without the
        // fake server in place.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // The real success dialog would wait for a cashier. This opener notes its arguments and
        // returns at once, so successes holds one entry per dialog the sale asked for, in the
        // order they were opened.
        saledialogs::openers().orderSuccess = [this](QWidget *, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
            successes.push_back(a);
            co_return;
        };
        // The cart is a global list that buildjson can also add to, as the free item test shows,
        // so it is refilled with exactly one line for each test.
        AppConst::dishorederlist.clear();
        AppConst::dishorederlist.push_back(cartLine("11"));
        OfferHelper::offerItemList.clear();
        OfferHelper::offerIds.clear();
        // Static members outlive a test. An estimate sets the first one to true, and a conversion
        // id left behind would make the next sale try to mark an estimate that is not its own.
        SaleRouter::printAsEstimate = false;
        SaleRouter::convertingEstimateId.clear();
    }
    void TearDown() override
    {
        // The openers hold lambdas that capture this fixture or a test's locals. Replacing them
        // with a default set keeps a later sale from calling into objects that are gone.
        saledialogs::openers() = saledialogs::Openers();
        AppConst::dishorederlist.clear();
        Clock::install(nullptr);
    }

    // A plain take-away paid with cash, which goes to the outbox unless a test changes it. The
    // total goes into both the subtotal and the grand total; tests that set build.grandTotal
    // afterwards change the amount to pay alone. The request comes with its own once object, so
    // two calls give two different sales unless a test makes them share it.
    SaleRequest request(double total = 100)
    {
        SaleRequest r;
        OrderBuildInput &in = r.build;
        in.userId = QStringLiteral("17");
        in.userName = QStringLiteral("Asha");
        in.restId = QStringLiteral("204");
        in.restUniqueId = QStringLiteral("ABC123");
        in.token = QStringLiteral("1758");
        in.displayToken = QStringLiteral("0003");
        // A marker, not a number of the queue's form. Roads that allocate must replace it, and the
        // estimate road, which allocates nothing, is recognised by this text coming back in the
        // result.
        in.orderNo = QStringLiteral("drawn-at-opening");
        in.action = QStringLiteral("takeaway");
        in.orderType = QStringLiteral("takeaway");
        // Read when the request is built, not when it is paid, so a request made after
        // clock.advance(1min) carries 12:01 and can be told from the first one.
        in.orderTime = clock.now();
        in.allowDt = true;
        in.selMode = mode("1", "Cash");
        in.cashText = QStringLiteral("100");
        in.subTotal = total;
        in.grandTotal = total;
        in.customer.name = QStringLiteral("Ravi");
        r.price = priceAt100;
        // The request gets a share of the fixture's printer, not a copy. Setting it to nullptr
        // instead makes the sale use its default printer, which the last printer test relies on.
        r.printer = printer;
        r.estimateMode = false;
        return r;
    }

    // Runs the event loop until the sale's coroutine has ended and returns its result. It suits
    // sales whose waits the clock passes by itself; the LAN tests switch that off and use
    // payThrough for sales that have to wait on the clock.
    SaleResult pay(SaleRequest r) { return testenv::run(SaleRouter::buildjson(std::move(r))); }

    // A clean outbox and numbering between the cases of one table.
    void resetSale()
    {
        // Puts back the outbox, the listed settings, the recorded requests, dialogs and receipts,
        // and the estimate flag. It does not touch the cart, convertingEstimateId, the replies set
        // on the server, the estimate tables or stored customers and dishes, so a table that
        // changes those has to restore them in its own loop.
        DBOrder::deleteAll();
        // Saving nullopt clears a setting, which then reads as an empty string. Because
        // retail_role is in the list, a LAN test must save "client" again after each call, or its
        // next sale is made as a standalone till. The FOC keys are here so that one road's used
        // amount does not count towards the next road's limit.
        for (const char *k : {"order_token", "order_token_time", "given_order_no", "given_order_no_of_17", "given_order_time", "unstored_order_no", "unstored_order_time", "display_token", "dt_date", "last_quick_order", "cash_printer_info",
                              "checkfoc", "foc_used_val", "foc_dt", "foc_limit_val", "labelprinter", "retail_role"})
            KeyConst::saveString(QString::fromLatin1(k), std::nullopt);
        server.clearRequests();
        successes.clear();
        printer->clear();
        feedback.events.clear();
        SaleRouter::printAsEstimate = false;
    }

    // Noon on the day that kFirstNo, the foc_dt values and the expected dt_date are written for.
    // Waits pass on this clock without real time going by, and clock.requested() tells which waits
    // were asked for.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    // The arguments are kept as given, so a test can call printed() later and see a receipt that
    // was counted after the dialog opened.
    std::vector<saledialogs::OrderSuccessArgs> successes;
};

// Pays one sale per entry and compares the same columns for each: the outcome, the one endpoint
// asked, the rows stored, the dialog and the receipts. An entry's setup changes the request, the
// settings and the fake replies; its check adds what is particular to that road. To add a road,
// fill in all the columns, since the shared part in runRoad reads them in turn.
TEST_F(Checkout, RoadTable)
{
    struct Road {
        const char *name;
        std::function<void(SaleRequest &)> setup;
        RouteOutcome outcome;
        // With nullptr the server must have received nothing at all. With a name there must be one
        // request in total and it must be to that endpoint, so a sale that also takes a second
        // road fails.
        const char *endpoint; // the one server endpoint the sale went to, or none
        int rows;             // tblorder rows afterwards
        // Compared when exactly one row is expected, hence nullptr elsewhere. "no" is a row still
        // to be uploaded from the outbox, "yes" one that another book already has and that is kept
        // as a copy.
        const char *issend;
        int dialogs;          // success dialogs opened
        // Compared with the dialog's own count, so this and deductStock have no effect in entries
        // that open no dialog, such as the refused and quick-mode ones.
        int printedCount;
        bool deductStock;     // by the dialog: a stored sale took its stock with its row
        // Times the printer was asked, whether or not the receipt came out. An entry with 1 here
        // and a printedCount of 0 is a printer that failed.
        int receipts;
        // True for refused roads as well: the number is taken before the server is asked and stays
        // used after a refusal. Among these roads the estimate is the one that takes none.
        bool queueNumbered;   // the record took the queue's first number (order_token)
        // May be nullptr when the columns say enough; runRoad tests for that before calling it.
        std::function<void(const SaleResult &)> check;
    };
    const auto json = [](const char *t) { return Reply::raw(t); };
    const std::vector<Road> roads = {
        {"cash take-away into the outbox", [](SaleRequest &) {}, RouteOutcome::Added, nullptr, 1, "no", 1, 0, false, 0,
         true,
         [&](const SaleResult &r) {
             // The request carried 0003, so a stored 0001 shows that the display token was drawn
             // again, as the first one after resetSale, and that the time it was drawn at was
             // saved with it.
             EXPECT_EQ(KeyConst::retriveString("display_token"), "0001");
             EXPECT_EQ(KeyConst::retriveString("dt_date"), "2026-12-14 12:00:00");
             // The id of the new tblorder row is written back into the record, so whoever gets the
             // record can find the row again.
             EXPECT_EQ(r.record->orderId, DBOrder::getOrders(1).front().id);
             EXPECT_EQ(storedOrder(DBOrder::getOrders(1).front())["brand_id"], "5");
         }},
        {"auto print, then labels in the background",
         [](SaleRequest &r) {
             r.autoPrint = true;
             // Settings are saved in the setup and not in the test body because runRoad calls
             // resetSale just before it, which would clear them.
             KeyConst::saveVal("labelprinter", true);
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 1, false, 1, true,
         [&](const SaleResult &) {
             EXPECT_EQ(printer->labelJobs, std::vector<bool>{true}); // with its progress dialog
             EXPECT_FALSE(printer->receipts[0].estimate);
         }},
        {"auto print, the printer fails: nothing counted as printed",
         [&](SaleRequest &r) {
             r.autoPrint = true;
             printer->reaches = false;
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 0, false, 1, true, nullptr},
        {"auto print, total not above the minimum: nothing counted as printed",
         [](SaleRequest &r) {
             r.autoPrint = true;
             // The boundary case: the total is 100 too, and 100 is not above 100, so the printer
             // is not even asked and the receipts column is 0. A total equal to the minimum counts
             // as too small.
             r.printMinAmount = 100;
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 0, false, 0, true, nullptr},
        {"auto print, printer not for take-away",
         [](SaleRequest &r) {
             r.autoPrint = true;
             // The list names delivery and dinein while the sale is a takeaway, so no receipt is
             // attempted. resetSale clears this printer setting again for the next road.
             KeyConst::saveString("cash_printer_info", QStringLiteral(R"({"papersize":"80mm","order_type":"delivery,dinein"})"));
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 0, false, 0, true, nullptr},
        {"new delivery order",
         [&](SaleRequest &r) {
             r.build.action = QStringLiteral("delivery");
             r.autoPrint = true;
             server.setReply("delivery_order_add", json(R"({"success":"1","status":200})"));
         },
         RouteOutcome::Added, "delivery_order_add", 0, nullptr, 1, 1, true, 1, true,
         [&](const SaleResult &) { EXPECT_EQ(successes.back().orderAction, "delivery"); }},
        {"new delivery order, the printer fails: nothing counted as printed",
         [&](SaleRequest &r) {
             r.build.action = QStringLiteral("delivery");
             r.autoPrint = true;
             printer->reaches = false;
             server.setReply("delivery_order_add", json(R"({"success":"1","status":200})"));
         },
         RouteOutcome::Added, "delivery_order_add", 0, nullptr, 1, 0, true, 1, true, nullptr},
        {"service packages booked, the printer fails: nothing counted as printed",
         [&](SaleRequest &r) {
             r.isPackExist = true;
             r.autoPrint = true;
             printer->reaches = false;
             server.setReply("book_walk_in_appointment", json(R"({"status":200})"));
         },
         RouteOutcome::Added, "book_walk_in_appointment", 0, nullptr, 1, 0, true, 1, true, nullptr},
        {"delivery order refused",
         [&](SaleRequest &r) {
             r.build.action = QStringLiteral("delivery");
             // Here success is "1" and the status is 500. The sale counts as accepted with both a
             // good success value and status 200; the Qova test covers the other half, a "0" with
             // status 200.
             server.setReply("delivery_order_add", json(R"({"success":"1","status":500})"));
         },
         RouteOutcome::StayOpen, "delivery_order_add", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"barcode payment",
         [&](SaleRequest &r) {
             // The action stays takeaway, yet the sale goes to the delivery endpoint. The check
             // reads the body to see that the order type was rewritten to barcode_payment and that
             // the sale is marked unpaid.
             r.build.barcodePay = true;
             r.build.printBarcode = true;
             server.setReply("delivery_order_add", json(R"({"success":"1","status":200})"));
         },
         RouteOutcome::Added, "delivery_order_add", 0, nullptr, 1, 0, true, 0, true,
         [&](const SaleResult &) {
             const Json sent = server.requestsTo("delivery_order_add").back().json();
             EXPECT_EQ(sent["order_type"], "barcode_payment");
             EXPECT_EQ(sent["payment_status"], "unpaid");
         }},
        {"FOC within the daily limit stays local",
         [](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             // With 150 already used today this makes 190, which is within the limit, so the sale
             // stays in the outbox and the used amount is saved as 190. foc_dt has to be the
             // clock's day for the 150 to count as today's.
             r.build.grandTotal = 40;
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 0, false, 0, true,
         [](const SaleResult &) { EXPECT_EQ(KeyConst::retriveString("foc_used_val"), "190"); }},
        {"FOC over the limit goes to the server and is closed once accepted",
         [&](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             // 150 and 60 make 210, which is over the limit, so the server is asked. The used
             // amount stays at 150 even when the server accepts. The limit setting was cleared by
             // resetSale, so these entries run against the default one, and 190 and 210 must stay
             // on either side of it.
             r.build.grandTotal = 60;
             // The receipt is printed although no success dialog opens on this road, which is why
             // the entry has 1 receipt with 0 dialogs and a printedCount that is not compared.
             r.autoPrint = true;
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
             server.setReply("foc_order_add", json(R"({"success":"1","status":200})"));
         },
         RouteOutcome::Added, "foc_order_add", 0, nullptr, 0, 0, true, 1, true,
         [](const SaleResult &) { EXPECT_EQ(KeyConst::retriveString("foc_used_val"), "150"); }},
        {"FOC over the limit refused: the dialog stays open",
         [&](SaleRequest &r) {
             // RNPL takes the same road as FOC. Nothing has been used today here, so the 260 alone
             // has to be over the limit.
             r.build.selMode = mode("9", "RNPL");
             r.build.grandTotal = 260;
             KeyConst::saveVal("checkfoc", true);
             server.setReply("foc_order_add", json(R"({"status":400,"message":"refused"})"));
         },
         RouteOutcome::StayOpen, "foc_order_add", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"food-court wallet accepted: one number for the food court and the outbox",
         [&](SaleRequest &r) {
             PaymentMode m = mode("12", "FC Wallet");
             m.fcWalletType = QStringLiteral("yes");
             r.build.selMode = m;
             server.setReply("food_court_order_add", json(R"({"status":200})"));
         },
         RouteOutcome::Added, "food_court_order_add", 1, "yes", 1, 0, false, 0, true,
         [&](const SaleResult &r) {
             // The number is compared in the body sent, in the stored row and in the result. If
             // the outbox row drew a number of its own, the same sale would be known under two
             // numbers.
             EXPECT_EQ(server.requestsTo("food_court_order_add").back().json()["order_no"], ss(kFirstNo));
             EXPECT_EQ(storedOrder(DBOrder::getOrders(1).front())["order_no"], ss(kFirstNo));
             EXPECT_EQ(r.orderNo, kFirstNo);
         }},
        {"food-court wallet refused",
         [&](SaleRequest &r) {
             PaymentMode m = mode("12", "FC Wallet");
             m.fcWalletType = QStringLiteral("yes");
             r.build.selMode = m;
             server.setReply("food_court_order_add", json(R"({"status":400})"));
         },
         RouteOutcome::StayOpen, "food_court_order_add", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"food-court wallet refused in quick mode closes without a result",
         [&](SaleRequest &r) {
             PaymentMode m = mode("12", "FC Wallet");
             m.fcWalletType = QStringLiteral("yes");
             r.build.selMode = m;
             // The only difference from the entry before it. With quick mode on, the same refusal
             // gives Dismissed where the normal road gives StayOpen.
             r.quickMode = true;
             server.setReply("food_court_order_add", json(R"({"status":400})"));
         },
         RouteOutcome::Dismissed, "food_court_order_add", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"service packages booked",
         [&](SaleRequest &r) {
             r.isPackExist = true;
             server.setReply("book_walk_in_appointment", json(R"({"status":200})"));
         },
         RouteOutcome::Added, "book_walk_in_appointment", 0, nullptr, 1, 0, true, 0, true,
         [&](const SaleResult &) {
             EXPECT_EQ(server.requestsTo("book_walk_in_appointment").back().json()["order_no"], ss(kFirstNo));
         }},
        {"service packages refused",
         [&](SaleRequest &r) {
             r.isPackExist = true;
             server.setReply("book_walk_in_appointment", json(R"({"status":500})"));
         },
         RouteOutcome::StayOpen, "book_walk_in_appointment", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"B2B e-invoice, then a local copy as sent",
         [&](SaleRequest &r) {
             r.b2bBuyer = true;
             server.setReply("generate_einvoice_using_order_json",
                             json(R"({"success":1,"file_url":"http://127.0.0.1/inv/77.pdf"})"));
         },
         RouteOutcome::Added, "generate_einvoice_using_order_json", 1, "yes", 1, 0, false, 0, true,
         [&](const SaleResult &) {
             // The link in the server's answer has to be passed on to the success dialog, which is
             // the place this test can see it.
             EXPECT_EQ(successes.back().invoiceLink, "http://127.0.0.1/inv/77.pdf");
             const Json sent = server.requestsTo("generate_einvoice_using_order_json").back().json();
             EXPECT_EQ(sent["brand_id"], "5");
             EXPECT_EQ(sent["order_no"], ss(kFirstNo));
         }},
        {"B2B e-invoice refused",
         [&](SaleRequest &r) {
             r.b2bBuyer = true;
             server.setReply("generate_einvoice_using_order_json", json(R"({"success":0,"message":"GSTIN invalid"})"));
         },
         RouteOutcome::StayOpen, "generate_einvoice_using_order_json", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"estimate: estimate tables only, titled as an estimate",
         [](SaleRequest &r) {
             // An estimate leaves tblorder and order_token untouched: rows is 0 and queueNumbered
             // is false. It still opens the dialog and prints, and the receipt is asked for with
             // the estimate flag set.
             r.estimateMode = true;
             r.autoPrint = true;
         },
         RouteOutcome::Added, nullptr, 0, nullptr, 1, 1, false, 1, false,
         [&](const SaleResult &r) {
             EXPECT_TRUE(SaleRouter::printAsEstimate);
             ASSERT_EQ(printer->receipts.size(), 1u);
             EXPECT_TRUE(printer->receipts[0].estimate);
             const auto estimates = DbEstimateOrder::getOrders(1);
             ASSERT_FALSE(estimates.empty());
             // On this road the record's orderId is the id of the row in the estimate table, not
             // in tblorder. Converting an estimate later starts from this id.
             EXPECT_EQ(r.record->orderId, estimates.front().orderId);
             EXPECT_EQ(r.orderNo, "drawn-at-opening"); // nothing allocated
         }},
        {"quick-mode take-away: no success dialog, receipt and labels",
         [](SaleRequest &r) {
             r.quickMode = true;
             r.autoPrint = true;
             KeyConst::saveVal("labelprinter", true);
         },
         RouteOutcome::Added, nullptr, 1, "no", 0, 0, true, 1, true,
         [&](const SaleResult &r) {
             // The setting is compared as dumped text, so the three keys and the form of their
             // values all count: the amount has to be "100.00" and not the number 100. The "?"
             // makes a record without a token fail the comparison instead of throwing.
             Json want = Json::object();
             want["order_no"] = ss(kFirstNo);
             want["token"] = ss(r.record->token.value_or("?"));
             want["amount"] = "100.00";
             EXPECT_EQ(KeyConst::retriveString("last_quick_order"), QString::fromStdString(want.dump()));
             // Labels run without a progress dialog in quick mode, whereas the normal road asks
             // for one and records true.
             EXPECT_EQ(printer->labelJobs, std::vector<bool>{false});
             EXPECT_EQ(printer->labelLines, 1u);
         }},
    };

    // One road per call, so a failed ASSERT ends only its own road.
    const auto runRoad = [&](const Road &road) {
        SCOPED_TRACE(road.name);
        // Must come before the road's setup, which saves settings and may set the printer to fail;
        // the other way round all of that would be wiped before the sale.
        resetSale();
        SaleRequest req = request();
        road.setup(req);
        const SaleResult r = pay(std::move(req));
        EXPECT_EQ(r.outcome, road.outcome);
        // Refused and dismissed sales bring back a record as well. This is fatal because the
        // number checks below read through the pointer.
        ASSERT_TRUE(r.record);
        if (road.endpoint) {
            EXPECT_EQ(server.requests().size(), 1u);
            ASSERT_EQ(server.requestsTo(QString::fromLatin1(road.endpoint)).size(), 1u);
        } else {
            EXPECT_TRUE(server.requests().empty());
        }
        const auto rows = DBOrder::getOrders(1);
        // Fatal on a mismatch, since rows.front() below would otherwise be read from an empty
        // list; the same holds for successes[0] and the dialog count.
        ASSERT_EQ(int(rows.size()), road.rows);
        if (road.rows == 1) {
            EXPECT_EQ(rows.front().issend, road.issend);
        }
        ASSERT_EQ(int(successes.size()), road.dialogs);
        if (road.dialogs == 1) {
            EXPECT_EQ(successes[0].printed(), road.printedCount);
            EXPECT_EQ(successes[0].deductStock, road.deductStock);
            EXPECT_EQ(successes[0].orderRecord, r.record);
        }
        EXPECT_EQ(int(printer->receipts.size()), road.receipts);
        if (road.queueNumbered) {
            // The setting holds the last number given out and the record the number it got.
            // Checking both shows that exactly one number was drawn for this sale, also when it
            // was refused.
            EXPECT_EQ(KeyConst::retriveString("order_token"), kFirstNo);
            EXPECT_EQ(r.record->orderNo, kFirstNo);
        } else {
            EXPECT_EQ(KeyConst::retriveString("order_token"), "");
        }
        // The result's own orderNo is compared for accepted sales alone; for the others the
        // record's number above is what is checked.
        if (road.outcome == RouteOutcome::Added && road.queueNumbered) {
            EXPECT_EQ(r.orderNo, kFirstNo);
        }
        if (road.check) road.check(r);
    };
    for (const Road &road : roads) runRoad(road);
}

// A sale sent straight to the server whose answer was lost goes out again
// under the same number, also after a counter sale took the next one; the
// network layer does not send it a second time by itself.
TEST_F(Checkout, ARetryOfASaleSentToTheServerKeepsItsNumber)
{
    // The setup is applied to the first try and to the retry, so both ask for the same sale in the
    // same way and only the server's behaviour differs between them.
    struct Road {
        const char *name;
        const char *endpoint;
        const char *accepted;
        std::function<void(SaleRequest &)> setup;
    };
    const std::vector<Road> roads = {
        {"delivery order", "delivery_order_add", R"({"success":"1","status":200})",
         [](SaleRequest &r) { r.build.action = QStringLiteral("delivery"); }},
        {"FOC over the day's limit", "foc_order_add", R"({"success":"1","status":200})",
         [](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             r.build.grandTotal = 60;
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
         }},
        {"food-court wallet", "food_court_order_add", R"({"status":200})",
         [](SaleRequest &r) {
             PaymentMode m = mode("12", "FC Wallet");
             m.fcWalletType = QStringLiteral("yes");
             r.build.selMode = m;
         }},
        {"service packages", "book_walk_in_appointment", R"({"status":200})",
         [](SaleRequest &r) { r.isPackExist = true; }},
        {"B2B e-invoice", "generate_einvoice_using_order_json", R"({"success":1,"file_url":"http://127.0.0.1/inv/1.pdf"})",
         [](SaleRequest &r) { r.b2bBuyer = true; }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        resetSale();
        const QString endpoint = QString::fromLatin1(road.endpoint);
        // Shared by both tries, as one payment dialog would hold it. It is what makes the second
        // request a retry: request() builds a new object each time, and without this line the
        // retry would be numbered as a new sale.
        auto once = std::make_shared<OrderBuilder::SaleOnce>();
        // The server takes the sale and the connection drops before its answer.
        server.setReply(endpoint, Reply::dropped());
        SaleRequest first = request();
        road.setup(first);
        first.once = once;
        EXPECT_EQ(pay(std::move(first)).outcome, RouteOutcome::StayOpen);
        ASSERT_EQ(server.requestsTo(endpoint).size(), 1u); // not sent again by the network layer
        EXPECT_EQ(server.requestsTo(endpoint)[0].json()["order_no"], ss(kFirstNo));

        // A counter sale meanwhile takes the next number.
        const SaleResult counter = pay(request());
        ASSERT_EQ(counter.outcome, RouteOutcome::Added);
        // The first number is not free again although no row was stored for it, so the counter
        // sale in between moves on to 2.
        EXPECT_EQ(counter.record->orderNo, "141226204-17-2");

        // The cashier pays again: the same sale, the same number.
        server.setReply(endpoint, Reply::raw(road.accepted));
        SaleRequest again = request();
        road.setup(again);
        again.once = once;
        const SaleResult r = pay(std::move(again));
        EXPECT_EQ(r.outcome, RouteOutcome::Added);
        const auto sent = server.requestsTo(endpoint);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].json()["order_no"], ss(kFirstNo));
        // The token is drawn with the number, so it must stay the same as well; otherwise the
        // server would see one number with two tokens.
        EXPECT_EQ(sent[1].json()["token"], sent[0].json()["token"]);
        EXPECT_EQ(r.record->orderNo, kFirstNo);
        EXPECT_EQ(KeyConst::retriveString("order_token"), "141226204-17-2"); // not put back
    }
}

} // namespace

namespace {

using namespace std::chrono_literals;

// A newest outbox row that cannot be read makes the next allocation fail.
void breakNumbering()
{
    // The text is cut off after the brace, so parsing it fails when the next number is worked out
    // from the newest row. Tests expect StayOpen and a message from the sale after this and then
    // call DBOrder::deleteAll(), which removes the row and lets numbers be drawn again.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{broken"), QStringLiteral("2026-12-14 11:00:00"),
                                     QStringLiteral("17")));
}

// The same till set up as a client of a LAN master: sales are handed to the master, which numbers
// them. The clock no longer moves by itself, so a test decides when the waits of a hand-over run
// out.
class LanClient : public Checkout {
protected:
    void SetUp() override
    {
        // The base part goes first because it installs the clock and the outlet server; the
        // settings saved after it turn the standalone till into a client.
        Checkout::SetUp();
        ASSERT_TRUE(master.start());
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
        // Read from the master after it has started, and saved as text because the settings hold
        // strings. It has to be saved again whenever the master is started anew.
        KeyConst::saveString("kserver_port", QString::number(master.port()));
        // With automatic time the limit on the master's answer could run out before the fake
        // master has replied through the event loop.
        clock.setAutoAdvance(false);
    }

    // The client waits 300 ms on the clock between its registration and the
    // sale, and at most 12 s for the answer: both are moved on by hand.
    SaleResult payThroughMaster(SaleRequest r) { return payThrough(master, std::move(r)); }
    SaleResult payThrough(FakeLanMaster &to, SaleRequest r)
    {
        // Takes the sale through a hand-over step by step: start it, wait until it has registered
        // and is waiting on the clock, move past the 300 ms, wait for the sale to reach the
        // master, let the time limit run out if the master is silent, then wait for the end. Each
        // wait also ends once the result is there, so a sale that takes a server road or is
        // refused early passes through the same steps.
        std::optional<SaleResult> out;
        // The coroutine uses r, out and this lambda object by reference. They live in this
        // function's frame, so the function must not return before the coroutine is done.
        auto body = [&]() -> QCoro::Task<void> {
            SaleResult s = co_await SaleRouter::buildjson(std::move(r));
            out = s;
        };
        auto task = body();
        // Taken before the event loop runs again, so the waits below look for something new.
        // Comparing with fixed numbers would fail from the second sale on, as the tests reuse one
        // master for several sales.
        const int regs = to.registrations;
        const size_t sales = to.sales.size();
        // Time is moved only when the waits have really been set up. Advancing earlier would pass
        // by with nothing listening, and the sale would then hang on a wait that nobody ends.
        testenv::waitUntil([&] { return out.has_value() || (to.registrations > regs && clock.pendingDelays() >= 2); });
        if (!out) clock.advance(300ms);
        testenv::waitUntil([&] { return out.has_value() || to.sales.size() > sales; });
        // Kept to the silent master: an answering one needs the event loop and no time, and moving
        // 12 s on would set the time limit against its answer.
        if (!out && to.silent) clock.advance(12s);
        if (!testenv::waitUntil([&] { return out.has_value(); })) {
            ADD_FAILURE() << "the sale did not finish";
            std::abort(); // the coroutine still refers to this frame
        }
        return *out;
    }

    FakeLanMaster master;
};

// The master's number and token must replace the till's own in the result, the stored row and the
// settings. The numbers in the answers have 12 where this till's own would have 17, so one drawn
// here by mistake cannot pass. The cases also cover success given as text and as a number.
TEST_F(LanClient, MasterNumbersTheSaleAndTheCounterKeepsASentCopy)
{
    struct Case {
        const char *name;
        const char *answer;
        const char *displayToken; // of the stored record
    };
    const std::vector<Case> cases = {
        {"answer without a display token keeps the own one", R"({"success":"1","order_no":"141226204-12-7","token":"127"})",
         "0003"},
        {"answer with one", R"({"success":"1","order_no":"141226204-12-8","token":"128","display_token":"0042"})", "0042"},
        {"empty display token is not taken", R"({"success":1,"order_no":"141226204-12-9","token":"129","display_token":""})",
         "0003"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSale();
        // resetSale has just cleared the role; without this line the sale would go into the till's
        // own outbox.
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        master.answer = Json::parse(c.answer);
        const SaleResult r = payThroughMaster(request());
        EXPECT_EQ(r.outcome, RouteOutcome::Added);
        const QString no = QString::fromStdString(master.answer["order_no"].get<std::string>());
        EXPECT_EQ(r.orderNo, no);
        const auto rows = DBOrder::getOrders(1);
        ASSERT_EQ(rows.size(), 1u);
        // The master uploads the sale, so the counter's row is a copy marked as sent and is not
        // sent a second time from here.
        EXPECT_EQ(rows[0].issend, "yes");
        const Json stored = storedOrder(rows[0]);
        EXPECT_EQ(stored["order_no"], ss(no));
        EXPECT_EQ(stored["token"], master.answer["token"]);
        EXPECT_EQ(stored["display_token"], c.displayToken);
        EXPECT_EQ(r.record->orderId, rows[0].id);
        // The settings take over the master's number and display token too, as they would after a
        // sale numbered here.
        EXPECT_EQ(KeyConst::retriveString("order_token"), no);
        EXPECT_EQ(KeyConst::retriveString("display_token"), c.displayToken);
        EXPECT_EQ(KeyConst::retriveString("dt_date"), "2026-12-14 12:00:00");
        ASSERT_EQ(successes.size(), 1u);
        EXPECT_FALSE(successes[0].deductStock); // the master's stock, not this counter's
        // A handed-over sale makes no request to the outlet server from this till.
        EXPECT_TRUE(server.requests().empty());
    }
}

// Goes through the ways a hand-over can fail and the word the cashier gets for each: the master's
// own message, no answer in time, and no address to go to. In all of them the dialog stays open
// and nothing new is stored.
TEST_F(LanClient, UnreachableOrRefusingMasterKeepsTheDialogOpenAndARetryIsTheSameSale)
{
    master.answer = Json::parse(R"({"success":"0","message":"busy"})");
    SaleRequest first = request();
    // Kept before the request is moved away. Passing the whole once object on means the same
    // payment dialog pays again; tests that act out a new dialog pass on just once->sale.
    const std::shared_ptr<OrderBuilder::SaleOnce> once = first.once;
    EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
    // The master's own word on why, at once.
    EXPECT_EQ(feedback.toasts().back(), QStringLiteral("busy"));
    EXPECT_EQ(DBOrder::getCount(), 0);
    EXPECT_TRUE(successes.empty());

    // Paying again hands over the same sale (same client_uid).
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    SaleRequest again = request();
    again.once = once;
    EXPECT_EQ(payThroughMaster(std::move(again)).outcome, RouteOutcome::Added);
    ASSERT_EQ(master.uids.size(), 2u);
    // The uid is how the master can tell a retry from a second sale, so it has to be the same on
    // both tries even though the first one was refused.
    EXPECT_EQ(master.uids[0], master.uids[1]);
    EXPECT_EQ(DBOrder::getCount(), 1);

    // No answer in time: the master may have it; no master address at all:
    // it was not saved.
    master.silent = true;
    EXPECT_EQ(payThroughMaster(request()).outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanMasterNoAnswerMsg);
    // Without an address the sale never registers with the master, so payThrough gets its result
    // in the first wait and moves no time. The message differs from the one above because here it
    // is certain that the master has nothing.
    KeyConst::saveString("kserver_ip", std::nullopt);
    EXPECT_EQ(payThroughMaster(request()).outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanMasterFailedMsg);
    // Still the one row from the accepted retry; neither of the two failed sales added one.
    EXPECT_EQ(DBOrder::getCount(), 1);
}

// The master stored a sale but its answer was lost. Whatever the counter
// is switched to next (standalone, server, or still a client paying from a
// new dialog that takes a new order time), the next try asks the master
// about that sale with the body it first went with, and stores nothing
// here until the master has answered.
TEST_F(LanClient, AnUnansweredHandOverIsSettledWithTheMasterBeforeAnythingIsStoredHere)
{
    // roleNext is the role saved between the two tries, empty for standalone. masterReachable
    // decides whether the question can be answered at all, and with it which half of the
    // expectations applies.
    struct Case {
        const char *name;
        const char *roleNext;
        bool masterReachable;
    };
    const Case cases[] = {
        {"switched to standalone", "", true},
        {"switched to server", "server", true},
        {"still a client, a new dialog", "client", true},
        {"switched to standalone, master gone", "", false},
        {"switched to server, master gone", "server", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSale();
        // resetSale knows nothing of the LAN master, so its records are emptied here; the checks
        // below index sales and uids from 0.
        master.sales.clear();
        master.uids.clear();
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        KeyConst::saveString("kserver_ip", QStringLiteral("127.0.0.1"));
        // A case that took the master down leaves it stopped. It is started again here, and the
        // port is saved afterwards because a new start may give another one.
        if (!master.listening()) {
            ASSERT_TRUE(master.start());
        }
        KeyConst::saveString("kserver_port", QString::number(master.port()));
        // A silent master still records the sale it was given, which is the state this test is
        // about: stored there, unknown here.
        master.silent = true;
        SaleRequest first = request();
        const std::shared_ptr<OrderBuilder::SaleOnce> once = first.once;
        EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
        EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanMasterNoAnswerMsg);
        ASSERT_EQ(master.sales.size(), 1u);

        // Changed after the first try was lost. By itself the new role would store or number the
        // sale on this till.
        KeyConst::saveString("retail_role", QString::fromLatin1(c.roleNext));
        if (!c.masterReachable) {
            KeyConst::saveString("kserver_ip", std::nullopt);
            master.stop();
        }
        master.silent = false;
        master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
        clock.advance(1min); // the next dialog opens later: its order time differs
        SaleRequest next = request();
        // A new dialog for the same sale: its once object is new and only the sale inside it is
        // shared. The unsettled hand-over must therefore be kept in the sale and not in the
        // dialog's part.
        next.once->sale = once->sale;
        const SaleResult r = payThroughMaster(std::move(next));
        // While the master cannot be asked, the sale may or may not exist there, so the till has
        // to keep the dialog open, say so and store nothing of its own.
        if (!c.masterReachable) {
            EXPECT_EQ(r.outcome, RouteOutcome::StayOpen);
            EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanHandOverUnsettledMsg);
            EXPECT_EQ(DBOrder::getCount(), 0);
            EXPECT_TRUE(successes.empty());
            continue;
        }
        EXPECT_EQ(r.outcome, RouteOutcome::Added);
        EXPECT_EQ(master.sales.size(), 2u);
        // Leaves this case without ending the whole test, and keeps the lines below from reading a
        // second entry that is not there.
        if (master.sales.size() != 2u) continue;
        EXPECT_EQ(master.uids[1], master.uids[0]);
        EXPECT_EQ(master.sales[1], master.sales[0]); // the body as first sent
        const auto rows = DBOrder::getOrders(1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].issend, "yes"); // the master's to upload, not this counter's
        const Json stored = storedOrder(rows[0]);
        EXPECT_EQ(stored["order_no"], "141226204-12-7");
        // The time of the first try, not of the dialog opened a minute later, so the counter's
        // copy agrees with the bill the master holds.
        EXPECT_EQ(stored["order_time"], master.sales[0]["order_time"]);
        EXPECT_EQ(successes.size(), 1u);
        // Cleared once the master has answered. The pointer from the first try sees it because
        // both tries share the one sale; if it stayed set, a later sale on it would be held up
        // again.
        EXPECT_FALSE(once->sale->unsettled.has_value());
    }
}

// The counter is pointed at another master after a hand-over went
// unanswered: the sale may be stored on the first, so the retry asks that
// one and the other never sees it; once settled, new sales go to the new one.
TEST_F(LanClient, AnUnansweredHandOverIsAskedOfItsOwnMasterAfterTheCounterIsPointedElsewhere)
{
    // Both masters would accept a sale, and with different numbers, so the number in the stored
    // row tells which of them was asked.
    FakeLanMaster other;
    ASSERT_TRUE(other.start());
    other.answer = Json::parse(R"({"success":"1","order_no":"141226204-30-1","token":"301"})");

    master.silent = true;
    SaleRequest first = request();
    const std::shared_ptr<OrderBuilder::SaleOnce> once = first.once;
    EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
    ASSERT_EQ(master.sales.size(), 1u);

    // The address stays the same and just the port changes, so the hand-over has to remember the
    // port it went to as well.
    KeyConst::saveString("kserver_port", QString::number(other.port()));
    master.silent = false;
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    SaleRequest again = request();
    again.once->sale = once->sale;
    // Driven through the first master, because that is where the retry is expected to arrive;
    // payThrough watches the counters of the master it is given.
    EXPECT_EQ(payThroughMaster(std::move(again)).outcome, RouteOutcome::Added);
    EXPECT_TRUE(other.sales.empty());
    ASSERT_EQ(master.sales.size(), 2u);
    EXPECT_EQ(master.uids[1], master.uids[0]);
    auto rows = DBOrder::getOrders(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(storedOrder(rows[0])["order_no"], "141226204-12-7");

    // A new sale goes to the master the counter is pointed at now.
    resetSale();
    KeyConst::saveString("retail_role", QStringLiteral("client"));
    KeyConst::saveString("kserver_port", QString::number(other.port()));
    // A fresh request with no unsettled sale on it follows the current settings, so here the waits
    // have to watch the other master.
    EXPECT_EQ(payThrough(other, request()).outcome, RouteOutcome::Added);
    EXPECT_EQ(other.sales.size(), 1u);
    EXPECT_EQ(master.sales.size(), 2u);
    rows = DBOrder::getOrders(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(storedOrder(rows[0])["order_no"], "141226204-30-1");
}

// A try of a sale that another dialog starts while the first is with the
// master waits for it: the sale goes over once.
TEST_F(LanClient, AFoodCourtSaleIsKeptHereAsSentAndNeverHandedToTheMaster)
{
    // The food court took the order: the master would store and upload it
    // a second time under a number of its own.
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    // The outlet server accepts the order, and the master above would accept it too. An empty list
    // of sales on the master therefore comes from the choice of road and not from a refusal.
    server.setReply("food_court_order_add", Reply::raw(R"({"status":200})"));
    SaleRequest r = request();
    PaymentMode m = mode("12", "FC Wallet");
    m.fcWalletType = QStringLiteral("yes");
    r.build.selMode = m;
    const SaleResult done = payThroughMaster(std::move(r));
    EXPECT_EQ(done.outcome, RouteOutcome::Added);
    ASSERT_EQ(server.requestsTo("food_court_order_add").size(), 1u);
    const Json sent = server.requestsTo("food_court_order_add").back().json();
    EXPECT_TRUE(master.sales.empty());
    const auto rows = DBOrder::getOrders(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].issend, "yes");
    // The copy kept here carries the number the food court was given, so both books know the order
    // by the same one.
    EXPECT_EQ(storedOrder(rows[0])["order_no"], sent["order_no"]);
    EXPECT_EQ(ss(done.orderNo), sent["order_no"]);
    EXPECT_EQ(successes.size(), 1u);
}

// Two dialogs hold the same sale, and the second pays while the first is in the middle of its
// hand-over. The second must be turned away at once, and the first must finish as if nothing had
// happened.
TEST_F(LanClient, ASecondTryOfTheSameSaleWhileTheFirstIsOnItsWayIsRefused)
{
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
    SaleRequest first = request();
    const std::shared_ptr<SaleIdentity> sale = first.once->sale;
    std::optional<SaleResult> out;
    // The request is a parameter, so the coroutine keeps its own copy for as long as it runs. The
    // result and the lambda are used by reference and have to outlive it.
    auto body = [&out](SaleRequest r) -> QCoro::Task<void> { out = co_await SaleRouter::buildjson(std::move(r)); };
    auto task = body(std::move(first));
    // Now the first try stands in its 300 ms wait, and since the clock does not move by itself it
    // stays there while the second one runs.
    ASSERT_TRUE(testenv::waitUntil([&] { return master.registrations > 0 && clock.pendingDelays() >= 2; }));

    SaleRequest second = request(); // another dialog's try of the same sale
    second.once->sale = sale;
    // This can run to its end although time stands still, because the refusal comes before any
    // wait on the clock.
    const SaleResult refused = testenv::run(SaleRouter::buildjson(std::move(second)));
    EXPECT_EQ(refused.outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kSaleOnItsWayMsg);

    // Lets the first try go on. One sale on the master, one row and one dialog then show that the
    // refused try left no trace.
    clock.advance(300ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return out.has_value(); }));
    EXPECT_EQ(out->outcome, RouteOutcome::Added);
    EXPECT_EQ(master.sales.size(), 1u);
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_EQ(successes.size(), 1u);
}

// A hand-over of 100.00 in cash whose answer was lost may be stored on the
// master. The next try of the sale, whatever road it would take by itself,
// is settled with the master first when paid the same way, and refused and
// said when paid another way or amount: no other book gets the sale.
TEST_F(LanClient, AnUnansweredHandOverIsSettledWithTheMasterBeforeAnyOtherRoad)
{
    const auto fcWallet = [](SaleRequest &r) {
        PaymentMode m = mode("12", "FC Wallet");
        m.fcWalletType = QStringLiteral("yes");
        r.build.selMode = m;
    };
    // refused is false for tries that still pay 100.00 in cash, whatever else is chosen on them,
    // and true as soon as the way of paying or the amount differs. otherRoad is nullptr where the
    // try has no outlet endpoint of its own to be checked.
    struct Case {
        const char *name;
        std::function<void(SaleRequest &)> next;
        const char *otherRoad; // the endpoint the try would take by itself
        bool refused;
    };
    const std::vector<Case> cases = {
        {"B2B buyer, cash", [](SaleRequest &r) { r.b2bBuyer = true; }, "generate_einvoice_using_order_json", false},
        {"service packages, cash", [](SaleRequest &r) { r.isPackExist = true; }, "book_walk_in_appointment", false},
        {"food-court wallet", fcWallet, "food_court_order_add", true},
        {"FOC past the day's limit",
         [](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
         },
         "foc_order_add", true},
        {"card", [](SaleRequest &r) { r.build.selMode = mode("2", "Card"); }, nullptr, true},
        {"cash of another amount", [](SaleRequest &r) { r.build.grandTotal = 90; }, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSale();
        master.sales.clear();
        master.uids.clear();
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        // All of the other books would accept the sale here, so finding no request there shows
        // that the till held it back.
        for (const char *e : {"generate_einvoice_using_order_json", "book_walk_in_appointment", "food_court_order_add",
                              "foc_order_add"})
            server.setReply(e, Reply::raw(R"({"success":"1","status":200})"));
        master.silent = true;
        SaleRequest first = request();
        const std::shared_ptr<SaleIdentity> sale = first.once->sale;
        EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
        ASSERT_EQ(master.sales.size(), 1u);

        master.silent = false;
        master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
        SaleRequest next = request();
        // Changes the request in the way of the case before the shared sale is put on it;
        // everything else is as in the first try.
        c.next(next);
        next.once->sale = sale;
        const SaleResult r = payThroughMaster(std::move(next));
        if (c.otherRoad) EXPECT_TRUE(server.requestsTo(QString::fromLatin1(c.otherRoad)).empty());
        if (c.refused) {
            EXPECT_EQ(r.outcome, RouteOutcome::StayOpen);
            // The cashier is told of the try that may be saved, in its words.
            EXPECT_TRUE(feedback.toasts().back().contains(QStringLiteral("(100.00 Cash)")))
                << "expected a word of the try of 100.00 Cash, got: " << feedback.toasts().back().toStdString();
            EXPECT_EQ(master.sales.size(), 1u); // not asked in another mode
            EXPECT_EQ(DBOrder::getCount(), 0);
            EXPECT_TRUE(successes.empty());
            // Paid as it was, it is settled with the master.
            SaleRequest same = request();
            same.once->sale = sale;
            EXPECT_EQ(payThroughMaster(std::move(same)).outcome, RouteOutcome::Added);
        } else {
            EXPECT_EQ(r.outcome, RouteOutcome::Added);
        }
        ASSERT_EQ(master.sales.size(), 2u);
        EXPECT_EQ(master.uids[1], master.uids[0]);
        // The whole body is compared. A B2B buyer or packages chosen on the second try must not
        // show in it, since the master is asked about the bill it may already hold.
        EXPECT_EQ(master.sales[1], master.sales[0]);
        const auto rows = DBOrder::getOrders(1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].issend, "yes");
        EXPECT_EQ(storedOrder(rows[0])["order_no"], "141226204-12-7");
        EXPECT_EQ(storedOrder(rows[0])["pay_mode_text"], "Cash");
        EXPECT_EQ(successes.size(), 1u);
        EXPECT_TRUE(server.requests().empty()) << server.requests().size() << " requests to the server";
    }
}

// A cash sale of 100.00 handed to the master, its answer lost: the master
// may hold it. Saving the same cart as an estimate then does not let the
// sale go: the billing screen still says the hand-over is to be settled, so
// the cart cannot be given up and sold again later as another bill.
TEST_F(LanClient, AnEstimateOfAnUnansweredHandOverKeepsItToBeSettled)
{
    master.silent = true;
    SaleRequest first = request();
    // Uses the sale of the billing screen instead of a loose one, because unsettledHandOver()
    // speaks about that sale.
    first.once->sale = PlaceOrderGlobals::currentSale();
    EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
    ASSERT_EQ(master.sales.size(), 1u);
    ASSERT_FALSE(SaleRouter::unsettledHandOver().isEmpty());

    SaleRequest estimate = request();
    estimate.once->sale = PlaceOrderGlobals::currentSale();
    // The cart and the sale stay the same; this flag sends the try down the estimate road.
    // payThrough is not used for it because its steps wait for a registration with the master, and
    // an estimate waits on the clock instead.
    estimate.estimateMode = true;
    std::optional<SaleResult> out;
    auto body = [&]() -> QCoro::Task<void> {
        SaleResult s = co_await SaleRouter::buildjson(std::move(estimate));
        out = s;
    };
    auto task = body();
    testenv::waitUntil([&] { return out.has_value() || clock.pendingDelays() >= 1; });
    // Moves the clock on for as long as the coroutine is waiting on it. An estimate waits 2000 ms
    // on its way, so a step of 2 s ends one such wait, and the loop takes care of any that follow.
    while (!out && clock.pendingDelays() >= 1) {
        clock.advance(2s);
        testenv::waitUntil([&] { return out.has_value() || clock.pendingDelays() >= 1; });
    }
    if (!testenv::waitUntil([&] { return out.has_value(); })) {
        ADD_FAILURE() << "the estimate did not finish";
        std::abort(); // the coroutine still refers to this frame
    }
    const QString said = SaleRouter::unsettledHandOver();
    EXPECT_FALSE(said.isEmpty()) << "expected the unanswered hand-over of 100.00 Cash still to be settled, got "
                                 << (out->outcome == RouteOutcome::Added ? "the estimate stored (Added)" : "another outcome")
                                 << " and no word of the hand-over on the screen's sale";
    // Still the one sale from the first try: saving the estimate must not send the master anything
    // either.
    EXPECT_EQ(master.sales.size(), 1u);
    // The screen's sale is process-wide, and an unsettled hand-over left in it would hold up sales
    // in later tests.
    PlaceOrderGlobals::reset();
}

// A cash sale of 100.00 handed to the master, its answer lost (the master
// stored it), then the till restarts. The cashier rings the goods again and
// pays cash: the till still knows the hand-over is unanswered and asks the
// master about that sale, so the master does not store a second bill.
TEST_F(LanClient, AnUnansweredHandOverIsStillSettledWithTheMasterAfterARestart)
{
    master.silent = true;
    SaleRequest first = request();
    first.once->sale = PlaceOrderGlobals::currentSale();
    EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
    ASSERT_EQ(master.sales.size(), 1u);

    PlaceOrderGlobals::reset(); // what the till held in memory is gone
    // After the reset the word about the hand-over can no longer come from the sale object in
    // memory, so it has to have been saved outside it when the answer was lost.
    EXPECT_FALSE(SaleRouter::unsettledHandOver().isEmpty())
        << "expected the unanswered hand-over of 100.00 Cash to be said after the restart, got no word of it";
    master.silent = false;
    master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-8","token":"128"})");
    SaleRequest again = request();
    // currentSale() gives a new sale after the reset. The goods are rung again as a fresh request,
    // and the link to the first hand-over must come from what was saved.
    again.once->sale = PlaceOrderGlobals::currentSale();
    payThroughMaster(std::move(again));
    if (master.sales.size() == 2u)
        EXPECT_EQ(master.uids[1], master.uids[0])
            << "expected the master asked about the first sale (uid " << master.uids[0]
            << "), got a new sale under uid " << master.uids[1] << ": two bills for one customer";
    PlaceOrderGlobals::reset();
}

// A sale sent straight to the outlet server whose answer was lost is
// settled on that road before any other takes it: a try paid the same way
// goes there again with the record it first went with (never to the LAN
// master), one paid another way is refused and said.
TEST_F(LanClient, ASaleUnansweredOnAServerRoadIsSettledOnThatRoadFirst)
{
    const auto fcWallet = [](SaleRequest &r) {
        PaymentMode m = mode("12", "FC Wallet");
        m.fcWalletType = QStringLiteral("yes");
        r.build.selMode = m;
    };
    struct Road {
        const char *name;
        const char *endpoint;
        const char *accepted;
        std::function<void(SaleRequest &)> setup;
        // The amount and mode as the message names them, for roads whose first try was not paid in
        // cash. With nullptr the first try was paid 100.00 in cash, so the plain try below counts
        // as paid the same way.
        const char *paidAs; // set when a plain cash try next is paid another way
        // 1 for the roads that keep a local copy marked as sent, the food court and the e-invoice,
        // and 0 for those that leave the order with the server alone, as in RoadTable.
        int rows;           // kept here once settled
    };
    const std::vector<Road> roads = {
        {"food-court wallet", "food_court_order_add", R"({"status":200})", fcWallet, "100.00 FC Wallet", 1},
        {"FOC over the day's limit", "foc_order_add", R"({"success":"1","status":200})",
         [](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
         },
         "100.00 FOC", 0},
        {"service packages", "book_walk_in_appointment", R"({"status":200})", [](SaleRequest &r) { r.isPackExist = true; },
         nullptr, 0},
        {"B2B e-invoice", "generate_einvoice_using_order_json", R"({"success":1,"file_url":"http://127.0.0.1/inv/1.pdf"})",
         [](SaleRequest &r) { r.b2bBuyer = true; }, nullptr, 1},
        {"delivery order", "delivery_order_add", R"({"success":"1","status":200})",
         [](SaleRequest &r) { r.build.action = QStringLiteral("delivery"); }, nullptr, 0},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        resetSale();
        master.sales.clear();
        KeyConst::saveString("retail_role", QStringLiteral("client"));
        // The master is ready to accept, so a sale that wrongly went to it would be seen in its
        // list.
        master.answer = Json::parse(R"({"success":"1","order_no":"141226204-12-7","token":"127"})");
        const QString endpoint = QString::fromLatin1(road.endpoint);
        server.setReply(endpoint, Reply::dropped());
        SaleRequest first = request();
        road.setup(first);
        const std::shared_ptr<SaleIdentity> sale = first.once->sale;
        EXPECT_EQ(payThroughMaster(std::move(first)).outcome, RouteOutcome::StayOpen);
        ASSERT_EQ(server.requestsTo(endpoint).size(), 1u);
        // Kept as the measure for the retry, whose number, total and order time are compared with
        // it at the end.
        const Json firstSent = server.requestsTo(endpoint)[0].json();

        // The cashier pays again in cash with nothing else chosen.
        server.setReply(endpoint, Reply::raw(road.accepted));
        // Nothing of the road's setup is applied, so on a client this request by itself would go
        // to the LAN master. What leads it back to the first road is the shared sale.
        SaleRequest plain = request();
        plain.once->sale = sale;
        const SaleResult r = payThroughMaster(std::move(plain));
        EXPECT_TRUE(master.sales.empty()) << "the sale was handed to the master too";
        if (road.paidAs) {
            EXPECT_EQ(r.outcome, RouteOutcome::StayOpen);
            const QString paidAs = QStringLiteral("(%1)").arg(QString::fromLatin1(road.paidAs));
            EXPECT_TRUE(feedback.toasts().back().contains(paidAs))
                << "expected a word of the try of " << road.paidAs << ", got: " << feedback.toasts().back().toStdString();
            EXPECT_EQ(server.requestsTo(endpoint).size(), 1u);
            // Repeats the first try with its own setup, which counts as paid the same way and
            // settles the sale after the refusal.
            SaleRequest same = request();
            road.setup(same);
            same.once->sale = sale;
            EXPECT_EQ(payThroughMaster(std::move(same)).outcome, RouteOutcome::Added);
        } else {
            EXPECT_EQ(r.outcome, RouteOutcome::Added);
        }
        EXPECT_TRUE(master.sales.empty());
        const auto sent = server.requestsTo(endpoint);
        ASSERT_EQ(sent.size(), 2u);
        // Number, total and time are those of the first body, so the server can recognise the
        // order it may already have.
        EXPECT_EQ(sent[1].json()["order_no"], firstSent["order_no"]);
        EXPECT_EQ(sent[1].json()["grand_total"], firstSent["grand_total"]);
        EXPECT_EQ(sent[1].json()["order_time"], firstSent["order_time"]);
        EXPECT_EQ(DBOrder::getCount(), road.rows);
    }
}

// A food-court sale goes to the food court's book only: with service
// packages or a B2B buyer on it, neither the appointment nor the e-invoice
// road takes it too.
TEST_F(Checkout, AFoodCourtSaleGoesToOneBookOnly)
{
    struct Case {
        const char *name;
        std::function<void(SaleRequest &)> setup;
        const char *otherBook;
    };
    const std::vector<Case> cases = {
        {"with service packages", [](SaleRequest &r) { r.isPackExist = true; }, "book_walk_in_appointment"},
        {"with a B2B buyer", [](SaleRequest &r) { r.b2bBuyer = true; }, "generate_einvoice_using_order_json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSale();
        server.setReply("food_court_order_add", Reply::raw(R"({"status":200})"));
        // The other book would accept the sale as well, so an empty list there means it was not
        // asked.
        server.setReply(QString::fromLatin1(c.otherBook), Reply::raw(R"({"success":"1","status":200})"));
        SaleRequest r = request();
        PaymentMode m = mode("12", "FC Wallet");
        m.fcWalletType = QStringLiteral("yes");
        r.build.selMode = m;
        c.setup(r);
        const SaleResult done = pay(std::move(r));
        EXPECT_EQ(done.outcome, RouteOutcome::Added);
        ASSERT_EQ(server.requestsTo("food_court_order_add").size(), 1u);
        EXPECT_TRUE(server.requestsTo(QString::fromLatin1(c.otherBook)).empty());
        const auto rows = DBOrder::getOrders(1);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].issend, "yes");
        EXPECT_EQ(storedOrder(rows[0])["order_no"], server.requestsTo("food_court_order_add")[0].json()["order_no"]);
        EXPECT_EQ(successes.size(), 1u);
    }
}

// The first try puts the free cake in the cart and then fails for want of a number; the retry must
// find it there and not add another. The cart is global and keeps the cake between the two tries.
TEST_F(Checkout, FreeItemIsAddedOnceWhenTheCashierPaysAgain)
{
    // The free item has to exist as a dish, because the offer names it by id. Its price of 50 is
    // what the offer adds to the discount.
    DBDishes::addDishes(Json::parse(R"([{"dishid":1,"cusineid":"1","dishname":"Cake","sold_by":"each","price":"50",
        "price_without_tax":"50","tax_amt":"0","tax_data":[]}])"));
    QWidget screen;
    DiscountPojo offer;
    offer.id = QStringLiteral("31");
    offer.name = QStringLiteral("Free cake");
    offer.discountType = QStringLiteral("complementary");
    offer.itemId = QStringLiteral("1");
    std::vector<double> pricedWith;
    // Applied afresh to each try, so the retry begins with the dialog's discount of 10 again and
    // not with an amount that already includes the cake.
    const auto withOffer = [&](SaleRequest &r) {
        r.context = &screen;
        r.selDiscountOffer = offer;
        OfferChoice choice;
        choice.id = QStringLiteral("31");
        choice.name = QStringLiteral("Free cake");
        choice.type = QStringLiteral("complementary");
        r.build.selDiscount = choice;
        r.build.discountTotal = 10;
        r.build.disAmt = 10;
        // Notes the discount the sale asks to price with and hands the work on to priceAt100. The
        // list is filled through a reference, so it lives in the test and not in the request.
        r.price = [&pricedWith](std::vector<DishOrderPojo> lines, double dis) -> QCoro::Task<BillResult> {
            pricedWith.push_back(dis);
            return priceAt100(std::move(lines), dis);
        };
    };

    breakNumbering();
    SaleRequest first = request();
    withOffer(first);
    const std::shared_ptr<OrderBuilder::SaleOnce> once = first.once;
    const SaleResult failed = pay(std::move(first));
    EXPECT_EQ(failed.outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kAllocationFailedMsg);
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u); // the free cake

    DBOrder::deleteAll();
    SaleRequest second = request();
    withOffer(second); // the dialog's discount as before the first attempt
    // Carries over that the free item was already added. With a once object of its own the retry
    // would have no way to know it.
    second.once = once;
    const SaleResult done = pay(std::move(second));
    EXPECT_EQ(done.outcome, RouteOutcome::Added);
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(pricedWith, (std::vector<double>{10, 10})); // priced without the free item's share both times
    const Json stored = storedOrder(DBOrder::getOrders(1).front());
    // The dialog's 10 and the cake's 50. Adding the cake's share again on the retry would give
    // 110.00.
    EXPECT_EQ(stored["bill_amt_discount"], "60.00");
    // The discount is stored as JSON text inside the order's JSON, so it has to be parsed a second
    // time.
    EXPECT_EQ(Json::parse(stored["discount"].get<std::string>())["discount_amount"], "60.00");
    EXPECT_EQ(stored["order"].size(), 2u);
}

// A sale with a photo waits for its upload. If no link comes back the sale stops before a number
// is drawn, and paying again uploads the photo once more.
TEST_F(Checkout, PhotoWithoutUploadStopsTheSaleAndAnUploadedOneIsStored)
{
    const QString photo = testenv::dataDir() + QStringLiteral("/order.jpg");
    {
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff\xe0 not much of a picture");
    }
    // The server reports success but gives no file_url. Without a link there is nothing to put
    // into the order, so this has to count as not uploaded.
    server.setReply("upload_file_to_s3_server", Reply::raw(R"({"success":1})"));
    SaleRequest first = request();
    first.photoPath = photo;
    EXPECT_EQ(pay(std::move(first)).outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(feedback.toasts().back(), SaleRouter::kImageNotUploadedMsg);
    EXPECT_EQ(DBOrder::getCount(), 0);
    EXPECT_TRUE(successes.empty());
    EXPECT_EQ(KeyConst::retriveString("order_token"), ""); // no number used up

    server.setReply("upload_file_to_s3_server", Reply::raw(R"({"success":1,"file_url":"http://127.0.0.1/p/1.jpg"})"));
    SaleRequest second = request();
    second.photoPath = photo;
    EXPECT_EQ(pay(std::move(second)).outcome, RouteOutcome::Added);
    const auto uploads = server.requestsTo("upload_file_to_s3_server");
    ASSERT_EQ(uploads.size(), 2u);
    const auto &parts = uploads.back().parts;
    ASSERT_FALSE(parts.empty());
    // The upload is a form of several parts, and the tag has to come first in it; the test reads
    // it by position.
    EXPECT_EQ(parts.front().name, "tag");
    EXPECT_EQ(parts.front().data, "orders");
    EXPECT_EQ(storedOrder(DBOrder::getOrders(1).front())["item_album_img_url"], "http://127.0.0.1/p/1.jpg");
}

// Covers two things a sale collects late, the cashier's extra comment and the member's balance
// from the server, first with both given and then with neither.
TEST_F(Checkout, ExtraCommentAndLoyaltyBalanceGoIntoTheRecord)
{
    // One answer for each sale in turn: a text for the first and nullopt, a dialog closed without
    // one, for the second. A third call would find the list empty, so each of the two sales may
    // ask just once.
    std::vector<std::optional<QString>> answers = {QStringLiteral("no onions"), std::nullopt};
    saledialogs::openers().extraComment = [&answers](QWidget *) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> a = answers.front();
        answers.erase(answers.begin());
        co_return a;
    };
    server.setReply("get_customer_advance_loyalty_balance", Reply::raw(R"({"success":1,"balance_points":"340"})"));
    const auto withLoyalty = [](SaleRequest &r) {
        r.printExtraKotComment = true;
        r.build.comment = QStringLiteral("Ring the bell");
        r.build.advLoyaltyCust = Json::parse(R"({"customer":{"id":"55","name":"Ravi"},"discount_value":"20"})");
        r.build.balLoyalty = QStringLiteral("100");
        r.build.pointJSON = Json::parse(R"({"points":"20"})");
        redemption::PartnerMaps maps;
        // Points into the request itself, so advLoyaltyCust must be set before this and the
        // redemption is worked out while the request is still in place.
        maps.advLoyalty = &r.build.advLoyaltyCust;
        r.build.redemption = redemption::ofPartner(maps, 20, [](double v) { return Money(2).fmt(v); });
    };

    SaleRequest r = request();
    withLoyalty(r);
    ASSERT_EQ(pay(std::move(r)).outcome, RouteOutcome::Added);
    Json stored = storedOrder(DBOrder::getOrders(1).front());
    // The order's own comment comes first, then a line break and a space, then the cashier's text.
    EXPECT_EQ(stored["order_comment"], "Ring the bell\n no onions");
    EXPECT_EQ(stored["apply_loyalty"], "yes");
    EXPECT_EQ(stored["loyalty_redeemed_amount"], "20");
    // The balance in the server's answer replaces the 100 the request came with; the 100 comes
    // back into play below, when the query fails.
    EXPECT_EQ(stored["current_bal_loyalty"], "340");
    const auto asked = server.requestsTo("get_customer_advance_loyalty_balance");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("customer_id"), "55");
    EXPECT_EQ(asked[0].field("apply_loyalty"), "yes");
    EXPECT_EQ(asked[0].field("grand_total"), "100.00");
    EXPECT_EQ(asked[0].field("loyalty_redeemed_amount"), "20");
    EXPECT_EQ(asked[0].formKeys().size(), 5u); // no reward id

    // Dialog closed by a tap outside, balance query failing: comment and
    // balance stay as they were.
    DBOrder::deleteAll();
    server.setReply("get_customer_advance_loyalty_balance", Reply::html(500));
    SaleRequest again = request();
    withLoyalty(again);
    ASSERT_EQ(pay(std::move(again)).outcome, RouteOutcome::Added);
    stored = storedOrder(DBOrder::getOrders(1).front());
    EXPECT_EQ(stored["order_comment"], "Ring the bell");
    EXPECT_EQ(stored["current_bal_loyalty"], "100");
}

QString storedBalance(const QString &custId)
{
    SQLite::Statement q(DBCuisine::db().database(), "SELECT balance FROM tblcustomer WHERE cust_id=?");
    q.bind(1, custId.toStdString());
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<none>");
}

// The card's balance kept on the till may go down only together with a stored sale. A first try
// without a number must leave the 500, and the retry writes the balance the dialog worked out.
TEST_F(Checkout, CanteenWalletBalanceFollowsOnlyASaleThatWentThrough)
{
    CustomerPojo c;
    c.id = QStringLiteral("55");
    c.name = QStringLiteral("Ravi");
    c.phoneNo = QStringLiteral("9800000001");
    CardPojo card;
    card.id = QStringLiteral("m1");
    card.cardNumber = QStringLiteral("C-1");
    card.currentBalance = QStringLiteral("500");
    c.cardData = std::vector<CardPojo>{card};
    DBCustomer::addCust(c);
    DBCustomer::updateCust(c); // the card and its balance
    ASSERT_EQ(storedBalance("55"), "500");

    const auto wallet = [&c](SaleRequest &r) {
        r.build.selMode = mode("-6", "Wallet");
        r.build.canteen = true;
        r.build.customer = c;
        // What is left after the sale, 500 less the 100 to pay. The sale writes this figure as it
        // is given and does not subtract again.
        r.build.walletBal = 400;
    };
    breakNumbering();
    SaleRequest first = request();
    wallet(first);
    EXPECT_EQ(pay(std::move(first)).outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(storedBalance("55"), "500");

    DBOrder::deleteAll();
    SaleRequest second = request();
    wallet(second);
    EXPECT_EQ(pay(std::move(second)).outcome, RouteOutcome::Added);
    EXPECT_EQ(storedBalance("55"), "400.00"); // as the record's wallet_bal
    const Json stored = storedOrder(DBOrder::getOrders(1).front());
    EXPECT_EQ(stored["customer_membership_id"], "m1");
    EXPECT_EQ(stored["wallet_bal"], "400.00");
}

// The stock a sale takes and the card balance it spends go into the sale's
// own transaction: a failed write keeps neither the sale nor them. A canteen
// sale whose dialog gave no balance takes its amount off the card's copy.
TEST_F(Checkout, TheSalesStockAndCardCopyAreStoredWithIt)
{
    // Dish 11 is the line SetUp puts in the cart, so paying takes one piece from this row's stock.
    DBDishes::addDishes(Json::parse(
        R"([{"dishid":11,"cusineid":"3","dishname":"Item 11","sold_by":"each","price":"100","tax_data":[]}])"));
    SQLite::Database &db = DBCuisine::db().database();
    CustomerPojo c;
    c.id = QStringLiteral("55");
    c.name = QStringLiteral("Ravi");
    c.phoneNo = QStringLiteral("9800000001");
    CardPojo card;
    card.id = QStringLiteral("m1");
    card.cardNumber = QStringLiteral("C-1");
    card.currentBalance = QStringLiteral("500");
    c.cardData = std::vector<CardPojo>{card};
    DBCustomer::addCust(c);
    DBCustomer::updateCust(c);
    const auto stock = [&db] {
        SQLite::Statement q(db, "SELECT currrentstock FROM tblDishItemNew WHERE dishid='11'");
        return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<none>");
    };
    struct Road {
        const char *name;
        bool quick;
    };
    for (const Road road : {Road{"normal road", false}, Road{"quick mode", true}}) {
        SCOPED_TRACE(road.name);
        resetSale();
        // Turns on stock keeping for the dish and sets the stock back to 10, because the pass
        // before has lowered it. It has to run before the trigger below exists, which would refuse
        // this update as well.
        db.exec("UPDATE tblDishItemNew SET trackstock='true', extra2='composite_item', currrentstock='10' WHERE dishid='11'");
        DBCustomer::updateCustBal(QStringLiteral("500"), QStringLiteral("55"));
        // walletBal is left unset on purpose of the case: the new balance must then be worked out
        // from the card's stored 500 less the total of 100.
        const auto canteenSale = [&] {
            SaleRequest r = request();
            r.quickMode = road.quick;
            r.build.selMode = mode("-6", "Wallet");
            r.build.canteen = true;
            r.build.customer = c; // no balance from the dialog
            return r;
        };
        // Makes the database refuse the stock update, which acts out a write that fails in the
        // middle of storing the sale. The row, the stock and the balance must then all be as
        // before.
        db.exec("CREATE TRIGGER stock_refused BEFORE UPDATE OF currrentstock ON tblDishItemNew "
                "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        EXPECT_EQ(pay(canteenSale()).outcome, RouteOutcome::StayOpen);
        EXPECT_EQ(DBOrder::getCount(), 0) << "a sale kept without its stock";
        EXPECT_EQ(stock(), "10");
        EXPECT_EQ(storedBalance("55"), "500");

        db.exec("DROP TRIGGER stock_refused");
        EXPECT_EQ(pay(canteenSale()).outcome, RouteOutcome::Added);
        EXPECT_EQ(DBOrder::getCount(), 1);
        // 10 less the one piece sold, written as a decimal number, hence "9.0" and not "9".
        EXPECT_EQ(stock(), "9.0");
        EXPECT_EQ(storedBalance("55"), "400.00");
    }
}

// A kill while "Order completed" shows must not keep the sale without what
// belongs to it: the lowered wallet balance, the estimate it converts and the
// Bingage bill are all done by the time the dialog opens.
TEST_F(Checkout, WhatBelongsToTheSaleIsDoneBeforeTheSuccessDialog)
{
    CustomerPojo c;
    c.id = QStringLiteral("55");
    c.name = QStringLiteral("Ravi");
    c.phoneNo = QStringLiteral("9800000001");
    CardPojo card;
    card.id = QStringLiteral("m1");
    card.cardNumber = QStringLiteral("C-1");
    card.currentBalance = QStringLiteral("500");
    c.cardData = std::vector<CardPojo>{card};
    server.setReply("bingage_transaction_billing", Reply::raw(R"({"code":200,"message":"Billing done"})"));
    server.setReply("delivery_order_add", Reply::raw(R"({"success":"1","status":200})"));
    const Json bill = Json::parse(R"({"outlet_id":"204","contactNo":"9800000001","invoiceNo":"x"})");
    struct Road {
        const char *name;
        std::function<void(SaleRequest &)> setup;
    };
    const std::vector<Road> roads{
        {"into the outbox", [](SaleRequest &) {}},
        {"barcode payment, sent to the server", [](SaleRequest &r) { r.build.barcodePay = true; }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        resetSale();
        // The road before has lowered the stored balance, so the customer is written anew with
        // 500.
        DBCustomer::deleteAllCust();
        DBCustomer::addCust(c);
        DBCustomer::updateCust(c);
        // The sale needs an estimate to convert, so one is made first through the same route. Its
        // record brings the id of the estimate's row.
        SaleRequest est = request();
        est.estimateMode = true;
        const QString estimateId = pay(std::move(est)).record->orderId.value_or(QString());
        ASSERT_FALSE(estimateId.isEmpty());
        SaleRouter::convertingEstimateId = estimateId;
        // The estimate opened a dialog of its own. Both lists are emptied so that what is counted
        // afterwards belongs to the sale.
        server.clearRequests();
        successes.clear();

        QString balanceAtDialog, estimateAtDialog;
        bool billedBeforeDialog = false;
        // Looks at the database at the moment the dialog would open. Reading the same values after
        // pay() would not show whether they were written before or after it.
        saledialogs::openers().orderSuccess = [&](QWidget *, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
            balanceAtDialog = storedBalance("55");
            estimateAtDialog = DbEstimateOrder::getOrderDetail(estimateId.toLongLong()).orderStatus.value_or(QString());
            // Waits inside the opener, so the sale cannot get past its dialog while the bill is on
            // its way to the server. A bill sent only after the dialog has closed would not be
            // seen here.
            billedBeforeDialog = testenv::waitUntil(
                [&] { return !server.requestsTo("bingage_transaction_billing").empty(); });
            successes.push_back(a);
            co_return;
        };
        SaleRequest sale = request();
        sale.build.selMode = mode("-6", "Wallet");
        sale.build.canteen = true;
        sale.build.customer = c;
        sale.build.walletBal = 400;
        sale.bingageBill = bill;
        road.setup(sale);
        // Kept in a variable and asserted after the opener has been put back. A fatal check at
        // this point would leave the test with an opener that refers to locals of the loop.
        const RouteOutcome outcome = pay(std::move(sale)).outcome;
        saledialogs::openers().orderSuccess = [this](QWidget *, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
            successes.push_back(a);
            co_return;
        };
        ASSERT_EQ(outcome, RouteOutcome::Added);
        ASSERT_EQ(successes.size(), 1u);
        EXPECT_EQ(balanceAtDialog, "400.00");
        // The order status of a converted estimate; one still open reads "3", as the test on
        // selling a converted estimate shows.
        EXPECT_EQ(estimateAtDialog, "5");
        EXPECT_TRUE(billedBeforeDialog);
        EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    }
}

// The estimate and its lines, and a conversion's sale and the estimate's
// converted mark, are each one write: a failure between them (as a kill
// would leave it) keeps neither.
TEST_F(Checkout, AnEstimateAndAConversionAreEachStoredWhole)
{
    // The sale's end, whatever it throws.
    const auto payCaught = [](SaleRequest r) {
        // Stays empty when buildjson throws, so the caller can tell an exception from a refusal.
        // done is kept apart from it because the wait has to end in both cases.
        std::optional<RouteOutcome> outcome;
        bool done = false;
        auto body = [&]() -> QCoro::Task<void> {
            try {
                const SaleResult res = co_await SaleRouter::buildjson(std::move(r));
                outcome = res.outcome;
            } catch (const std::exception &) {
            }
            done = true;
        };
        auto task = body();
        EXPECT_TRUE(testenv::waitUntil([&] { return done; }, 60000));
        return outcome;
    };
    SQLite::Database &db = DBCuisine::db().database();
    // Lets the estimate's head row be written and refuses its lines, which is the gap a kill
    // between the two writes would leave.
    db.exec("CREATE TRIGGER no_lines BEFORE INSERT ON tblestimateorderdetail BEGIN SELECT RAISE(ABORT, 'killed'); END");
    SaleRequest est = request();
    est.estimateMode = true;
    // The outcome is not looked at: what counts is the table, which must hold no estimate without
    // lines, however the failure is reported.
    payCaught(std::move(est));
    EXPECT_TRUE(DbEstimateOrder::getOrders(1).empty()); // no estimate without its lines
    db.exec("DROP TRIGGER no_lines");

    SaleRequest again = request();
    again.estimateMode = true;
    const QString estimateId = pay(std::move(again)).record->orderId.value_or(QString());
    // Exactly one, so the refused estimate before it has left no row behind.
    ASSERT_EQ(DbEstimateOrder::getOrders(1).size(), 1u);

    // The converted mark cannot be written: the sale is not stored either,
    // so the estimate is never left open beside a sale of it.
    db.exec("CREATE TRIGGER no_mark BEFORE UPDATE ON tblestimateorder BEGIN SELECT RAISE(ABORT, 'killed'); END");
    SaleRouter::convertingEstimateId = estimateId;
    EXPECT_EQ(payCaught(request()), RouteOutcome::StayOpen);
    EXPECT_EQ(DBOrder::getCount(), 0);
    EXPECT_EQ(SaleRouter::convertingEstimateId, estimateId); // still to be converted
    db.exec("DROP TRIGGER no_mark");
    // The same conversion goes through once the mark can be written, because convertingEstimateId
    // was kept after the failure.
    EXPECT_EQ(payCaught(request()), RouteOutcome::Added);
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(estimateId.toLongLong()).orderStatus, "5");
}

// Follows one estimate from being saved to being sold. Saving another estimate in between must not
// count as the conversion, and a finished sale clears the id so that the next sale does not mark
// it again.
TEST_F(Checkout, SellingAConvertedEstimateMarksItOnce)
{
    SaleRequest est = request();
    est.estimateMode = true;
    const SaleResult e = pay(std::move(est));
    ASSERT_EQ(e.outcome, RouteOutcome::Added);
    const QString estimateId = e.record->orderId.value_or(QString());
    ASSERT_FALSE(estimateId.isEmpty());
    // The clock keeps a list of the waits it was asked for. The wait of 2 s on the estimate road
    // can be checked this way although the test does not spend that time.
    const auto waited = clock.requested();
    EXPECT_NE(std::find(waited.begin(), waited.end(), std::chrono::milliseconds(2000)), waited.end());

    // Another estimate while one is being converted leaves it alone.
    SaleRouter::convertingEstimateId = estimateId;
    SaleRequest other = request();
    other.estimateMode = true;
    pay(std::move(other));
    EXPECT_EQ(SaleRouter::convertingEstimateId, estimateId);
    // Still open: the second estimate has neither marked the first nor taken its place as the one
    // being converted.
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(estimateId.toLongLong()).orderStatus, "3");

    SaleRequest sale = request();
    EXPECT_EQ(pay(std::move(sale)).outcome, RouteOutcome::Added);
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
    // Both estimates had set this to true. The sale has to set it back, or its receipt would be
    // titled as an estimate.
    EXPECT_FALSE(SaleRouter::printAsEstimate);
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(estimateId.toLongLong()).orderStatus, "5");
    EXPECT_EQ(DBOrder::getCount(), 1);
}

// Qova is told of a bill once the server has taken the delivery order, and of nothing when the
// order is refused, since the bill would then be for a sale that does not exist.
TEST_F(Checkout, QovaBillIsPostedAfterAnAcceptedDelivery)
{
    server.setReply("delivery_order_add", Reply::raw(R"({"success":"1","status":200})"));
    server.setReply("qova_init_transaction", Reply::raw(R"({"success":1})"));
    SaleRequest r = request(250);
    r.build.action = QStringLiteral("delivery");
    r.qovaCust = Json::parse(R"({"phone":"9800000002","redeem_point":"30"})");
    r.build.redemption = qovaRedemption(r.qovaCust, 30);
    EXPECT_EQ(pay(std::move(r)).outcome, RouteOutcome::Added);
    // The bill may go out after the sale has already returned its result, so the test waits for
    // the request instead of reading the list at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("qova_init_transaction").empty(); }));
    const auto q = server.requestsTo("qova_init_transaction").front();
    EXPECT_EQ(q.field("contact_number"), "9800000002");
    // The 250 is the total given to request(), and the 30 points are sent in a field of their own;
    // they are not taken off the bill amount again.
    EXPECT_EQ(q.field("bill_amount"), "250.00");
    EXPECT_EQ(q.field("redeemable_points"), "30");
    EXPECT_EQ(q.field("payable_amount"), "250.00");

    // A refused delivery posts nothing.
    server.clearRequests();
    // The counterpart of the refused delivery in RoadTable: here the status is 200 and success is
    // "0", and that is a refusal too.
    server.setReply("delivery_order_add", Reply::raw(R"({"success":"0","status":200})"));
    SaleRequest refused = request(250);
    refused.build.action = QStringLiteral("delivery");
    refused.qovaCust = Json::parse(R"({"phone":"9800000002","redeem_point":"30"})");
    refused.build.redemption = qovaRedemption(refused.qovaCust, 30);
    EXPECT_EQ(pay(std::move(refused)).outcome, RouteOutcome::StayOpen);
    EXPECT_TRUE(server.requestsTo("qova_init_transaction").empty());
}

// Updating a stored delivery order (placed at 100, now 150) bills the
// outside loyalty services once for the order: Qova hears only of what the
// update added; Reelo's earlier bill is reverted before the new one goes.
TEST_F(Checkout, AnUpdatedDeliveryOrderIsBilledOnceByTheLoyaltyServices)
{
    server.setReply("delivery_update_order", Reply::raw(R"({"success":"1","status":200})"));
    server.setReply("qova_init_transaction", Reply::raw(R"({"success":1})"));
    server.setReply("reelo_revert_points_delete_bill", Reply::raw(R"({"success":1})"));
    server.setReply("reelo_add_award_points_to_customer_by_fetching_bill", Reply::raw(R"({"success":1})"));
    // Turns a request into the update of order D-55. deliveryOrder holds the order as it was
    // placed, at 100.00, and the difference to it is what the loyalty services are billed by.
    const auto update = [](SaleRequest &r) {
        r.build.action = QStringLiteral("delivery");
        r.build.deliveryUpdate = true;
        r.build.orderNo = QStringLiteral("D-55");
        SendOrderPojo placed;
        placed.orderNo = QStringLiteral("D-55");
        placed.grandTotal = QStringLiteral("100.00");
        r.build.deliveryOrder = placed;
        r.build.customer.phoneNo = QStringLiteral("9800000002");
    };

    SaleRequest q = request(150);
    update(q);
    q.qovaCust = Json::parse(R"({"phone":"9800000002","redeem_point":"0"})");
    EXPECT_EQ(pay(std::move(q)).outcome, RouteOutcome::Added);
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("qova_init_transaction").empty(); }));
    ASSERT_EQ(server.requestsTo("qova_init_transaction").size(), 1u);
    // 150 now less the 100.00 billed when the order was placed. Sending the full 150 would give
    // points for the first 100 twice.
    EXPECT_EQ(server.requestsTo("qova_init_transaction")[0].field("bill_amount"), "50.00");
    EXPECT_EQ(server.requestsTo("qova_init_transaction")[0].field("payable_amount"), "50.00");

    server.clearRequests();
    KeyConst::saveVal("reelo", true);
    SaleRequest r = request(150);
    update(r);
    EXPECT_EQ(pay(std::move(r)).outcome, RouteOutcome::Added);
    const QString award = QStringLiteral("reelo_add_award_points_to_customer_by_fetching_bill");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo(award).empty(); }));
    // Picks the two calls out of all requests in the order they arrived. The revert has to come
    // first, or it would take back the new bill instead of the earlier one.
    std::vector<QString> order;
    for (const auto &req : server.requests())
        if (req.endpoint == award || req.endpoint == QLatin1String("reelo_revert_points_delete_bill")) order.push_back(req.endpoint);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("reelo_revert_points_delete_bill"), award}));
    ASSERT_EQ(server.requestsTo("reelo_revert_points_delete_bill").size(), 1u);
    EXPECT_EQ(server.requestsTo("reelo_revert_points_delete_bill")[0].field("transaction_id"), "D-55");
    // This setting is not in the list resetSale clears, so it is switched off by hand for the
    // tests that follow.
    KeyConst::saveVal("reelo", false);
}

// A delivery order placed with 30 Qova points off and updated with the same
// points applied: Qova hears of no point a second time, only of points the
// update redeems beyond those. Under discounts taken off prices without
// tax the 30 came off as a bill discount of 25.42 before its tax: the points
// spent are the 30, not the discount.
TEST_F(Checkout, AnUpdatedDeliveryOrderSpendsItsQovaPointsOnce)
{
    server.setReply("delivery_update_order", Reply::raw(R"({"success":"1","status":200})"));
    server.setReply("qova_init_transaction", Reply::raw(R"({"success":1})"));
    // now is what the update redeems in all, and told is what Qova may hear: the part beyond the
    // 30 already spent. Points 30 give "0.00" and points 50 give "20.00", whichever of the two
    // discount texts the placed order carries.
    struct Case {
        const char *now;
        double taken;
        const char *told;
        const char *discount; // the placed order's
        const char *billDiscount;
    };
    const char *const withTax = R"({"discount_amount":"30.00","discount_per":30.0,"discount_type":"qova_offer"})";
    // Here the discount of 25.42 is not the amount redeemed, which stands beside it as
    // redeemed_amount. Taking the discount for the points would tell Qova 50 less 25.42, that is
    // 24.58, where 20.00 is right.
    const char *const withoutTax =
        R"({"discount_amount":"25.42","discount_per":25.42,"discount_type":"qova_offer","redeemed_amount":"30.00"})";
    for (const Case &c : {Case{"30", 30, "0.00", withTax, "30.00"}, Case{"50", 50, "20.00", withTax, "30.00"},
                          Case{"30", 30, "0.00", withoutTax, "25.42"}, Case{"50", 50, "20.00", withoutTax, "25.42"}}) {
        SCOPED_TRACE(std::string(c.now) + " on " + c.discount);
        server.clearRequests();
        // The total is 150 less what is taken off now, so 120 or 100, to agree with the redemption
        // set below.
        SaleRequest r = request(150 - c.taken);
        r.build.action = QStringLiteral("delivery");
        r.build.deliveryUpdate = true;
        r.build.orderNo = QStringLiteral("D-56");
        SendOrderPojo placed;
        placed.orderNo = QStringLiteral("D-56");
        placed.grandTotal = QStringLiteral("70.00");
        placed.discount = QString::fromLatin1(c.discount);
        placed.billAmtDiscount = QString::fromLatin1(c.billDiscount);
        r.build.deliveryOrder = placed;
        r.build.customer.phoneNo = QStringLiteral("9800000002");
        r.qovaCust = Json{{"phone", "9800000002"}, {"redeem_point", c.now}};
        // Comes after qovaCust is set, because the helper reads the points answer through a
        // pointer to that field.
        r.build.redemption = qovaRedemption(r.qovaCust, c.taken);
        EXPECT_EQ(pay(std::move(r)).outcome, RouteOutcome::Added);
        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("qova_init_transaction").empty(); }));
        const auto q = server.requestsTo("qova_init_transaction");
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].field("redeemable_points"), c.told);
    }
}

// The balance request spends the member's advance-loyalty points: a first
// try whose bill number is refused after it, and the retry of the same
// sale, tell the programme once, and the stored sale keeps its answer.
TEST_F(Checkout, AnAdvanceLoyaltyRedemptionIsToldOnceOverARefusedTry)
{
    server.setReply("get_customer_advance_loyalty_balance", Reply::raw(R"({"success":1,"balance_points":"340"})"));
    struct Case {
        const char *answer;
        const char *field, *value;
    };
    // The two shapes a redemption can take: an amount off the bill, told in
    // loyalty_redeemed_amount, and a reward, told by its id in loyalty_reward_id. Both have to be
    // sent once and no more.
    for (const Case &c : {Case{R"({"customer":{"id":"55","name":"Ravi"},"applyDis":true,"discount_value":"20"})",
                               "loyalty_redeemed_amount", "20"},
                          Case{R"({"customer":{"id":"55","name":"Ravi"},"applyDis":true,"id":"RW1","reward_on":"item",)"
                               R"("itemOffer":true})",
                               "loyalty_reward_id", "RW1"}}) {
        SCOPED_TRACE(c.field);
        DBOrder::deleteAll();
        server.clearRequests();
        auto once = std::make_shared<OrderBuilder::SaleOnce>();
        // Builds the request anew for each try, as a dialog does, and shares just the once object.
        // The balance answer must therefore be remembered there and not in the request.
        const auto attempt = [&] {
            SaleRequest r = request();
            r.once = once;
            r.build.advLoyaltyCust = Json::parse(c.answer);
            redemption::PartnerMaps maps;
            maps.advLoyalty = &r.build.advLoyaltyCust;
            r.build.redemption = redemption::ofPartner(maps, 20, [](double v) { return Money(2).fmt(v); });
            return pay(std::move(r));
        };
        // The number is drawn after the balance has been asked for, so this failure comes when the
        // points are already spent, the very case in which asking again would spend them twice.
        breakNumbering();
        EXPECT_EQ(attempt().outcome, RouteOutcome::StayOpen);
        DBOrder::deleteAll();
        const SaleResult done = attempt();
        ASSERT_EQ(done.outcome, RouteOutcome::Added);
        const auto asked = server.requestsTo("get_customer_advance_loyalty_balance");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].field(c.field), c.value);
        // The retry made no request of its own, so the 340 in the stored row is the answer kept
        // from the first try.
        EXPECT_EQ(storedOrder(DBOrder::getOrders(1).front())["current_bal_loyalty"], "340");
    }
}

// A closed payment dialog does not end the sale: checking out again with the
// same redemption keeps the first answer, so the member's points are spent
// once. Another cart or redemption, a cart given up between, or the next sale
// after a stored one, is told anew.
TEST_F(Checkout, AnAdvanceLoyaltyRedemptionIsToldOnceOverAClosedPaymentDialog)
{
    const char *amount20 = R"({"customer":{"id":"55","name":"Ravi"},"applyDis":true,"discount_value":"20"})";
    const char *amount30 = R"({"customer":{"id":"55","name":"Ravi"},"applyDis":true,"discount_value":"30"})";
    const char *reward = R"({"customer":{"id":"55","name":"Ravi"},"applyDis":true,"id":"RW1","reward_on":"item",)"
                         R"("itemOffer":true})";
    // One visit to the payment dialog: the redemption chosen, the amount it takes off and the
    // number of cart lines, each at 100.
    struct Try {
        const char *answer;
        double taken;
        size_t lines;
    };
    struct Case {
        const char *name;
        Try first, second;
        bool firstStored; // else its bill number is refused
        bool givenUp;     // the cart is given up between the dialogs
        // The number of balance requests expected over both tries: 1 when the first answer is
        // kept, 2 when the second try has to ask again.
        size_t asked;
        const char *field, *value; // of the last request
        const char *balance;       // the stored sale's
    };
    const std::vector<Case> cases = {
        {"same amount", {amount20, 20, 1}, {amount20, 20, 1}, false, false, 1, "loyalty_redeemed_amount", "20", "340"},
        {"same reward", {reward, 20, 1}, {reward, 20, 1}, false, false, 1, "loyalty_reward_id", "RW1", "340"},
        {"another amount", {amount20, 20, 1}, {amount30, 30, 1}, false, false, 2, "loyalty_redeemed_amount", "30", "310"},
        {"another cart", {amount20, 20, 1}, {amount20, 20, 2}, false, false, 2, "grand_total", "200.00", "310"},
        {"cart given up", {amount20, 20, 1}, {amount20, 20, 1}, false, true, 2, "loyalty_redeemed_amount", "20", "310"},
        {"next sale", {amount20, 20, 1}, {amount20, 20, 1}, true, false, 2, "loyalty_redeemed_amount", "20", "310"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSale();
        // The screen's sale is global and resetSale leaves it alone, so without this a case would
        // begin with the answer kept by the case before it.
        PlaceOrderGlobals::startNewSale();
        // Each try in a dialog of its own, holding the sale as the billing screen does.
        const auto attempt = [&](const Try &t) {
            AppConst::dishorederlist.clear();
            for (size_t i = 0; i < t.lines; ++i) AppConst::dishorederlist.push_back(cartLine(i ? "12" : "11"));
            SaleRequest r = request(100.0 * double(t.lines));
            // Each dialog has its own once object, while the sale in it is the billing screen's.
            // Whether the first answer is found again thus depends on the sale, and a stored or
            // given-up cart must not leave it there.
            r.once = std::make_shared<OrderBuilder::SaleOnce>();
            r.once->sale = PlaceOrderGlobals::currentSale();
            r.build.advLoyaltyCust = Json::parse(t.answer);
            redemption::PartnerMaps maps;
            maps.advLoyalty = &r.build.advLoyaltyCust;
            r.build.redemption = redemption::ofPartner(maps, t.taken, [](double v) { return Money(2).fmt(v); });
            return pay(std::move(r));
        };
        server.setReply("get_customer_advance_loyalty_balance", Reply::raw(R"({"success":1,"balance_points":"340"})"));
        if (!c.firstStored) breakNumbering();
        EXPECT_EQ(attempt(c.first).outcome, c.firstStored ? RouteOutcome::Added : RouteOutcome::StayOpen);
        // Removes the broken row or the first stored sale, whichever the case made, so that the
        // second try can be numbered and its row is the only one.
        DBOrder::deleteAll();
        if (c.givenUp) PlaceOrderGlobals::startNewSale();
        // A different balance from the first answer's 340. The figure in the stored sale then
        // tells which of the two answers was used: 340 for the kept one and 310 for a new request.
        server.setReply("get_customer_advance_loyalty_balance", Reply::raw(R"({"success":1,"balance_points":"310"})"));
        const SaleResult done = attempt(c.second);
        ASSERT_EQ(done.outcome, RouteOutcome::Added);
        const auto asked = server.requestsTo("get_customer_advance_loyalty_balance");
        EXPECT_EQ(asked.size(), c.asked);
        if (!asked.empty()) {
            EXPECT_EQ(asked.back().field(c.field), c.value);
        }
        const std::vector<LocalOrderPojo> stored = DBOrder::getOrders(1);
        EXPECT_EQ(stored.size(), 1u);
        if (!stored.empty()) {
            EXPECT_EQ(storedOrder(stored.front())["current_bal_loyalty"], c.balance);
        }
    }
    AppConst::dishorederlist.clear();
    PlaceOrderGlobals::startNewSale();
}

// Bingage records the bill and spends the points in one request, so it may be sent only for a sale
// that is stored. A sale stopped before it has a number and an estimate must both send nothing.
TEST_F(Checkout, BingageHearsOfTheBillOnlyOnceTheSaleIsStoredUnderItsNumber)
{
    server.setReply("bingage_transaction_billing", Reply::raw(R"({"code":200,"message":"Billing done"})"));
    // The invoiceNo set here is a time and serves as a placeholder; the bill sent has to carry the
    // order number in its place and the other fields unchanged.
    const Json bill = Json::parse(R"({"outlet_id":"204","contactNo":"9000000012","invoiceNo":"2026-12-14 10:00:00",)"
                                  R"("isBillingWithRedeem":true,"redeemVerify":"O1"})");
    // A stopped sale records nothing: the points stay unspent.
    breakNumbering();
    SaleRequest stopped = request();
    stopped.bingageBill = bill;
    EXPECT_EQ(pay(std::move(stopped)).outcome, RouteOutcome::StayOpen);
    // The condition is never true, so this just runs the event loop for 50 ms. A request sent in
    // the background would need that time to arrive; checking at once could pass while one is
    // still on its way.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requestsTo("bingage_transaction_billing").empty());

    DBOrder::deleteAll();
    SaleRequest sale = request();
    sale.bingageBill = bill;
    const SaleResult done = pay(std::move(sale));
    ASSERT_EQ(done.outcome, RouteOutcome::Added);
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("bingage_transaction_billing").empty(); }));
    const Json sent = server.requestsTo("bingage_transaction_billing").front().json();
    // Compared with the record's number and followed by a check that it is not empty, since two
    // empty texts would also be equal.
    EXPECT_EQ(sent["invoiceNo"], done.record->orderNo.value_or(QString()).toStdString());
    EXPECT_FALSE(done.record->orderNo.value_or(QString()).isEmpty());
    EXPECT_EQ(sent["redeemVerify"], "O1");
    EXPECT_EQ(sent["contactNo"], "9000000012");

    // An estimate is no sale.
    server.clearRequests();
    SaleRequest est = request();
    est.estimateMode = true;
    est.bingageBill = bill;
    EXPECT_EQ(pay(std::move(est)).outcome, RouteOutcome::Added);
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requestsTo("bingage_transaction_billing").empty());
}

// Leaves out the recording printer and lets the sale print over a real local connection, to see
// that the default printer reads the cash printer's settings and prints the number the sale was
// stored under.
TEST_F(Checkout, DefaultPrinterPrintsTheStoredSaleOnTheCashPrinter)
{
    TcpCapture cashPrinter;
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(cashPrinter.port());
    // Saved in the form PrinterInfo writes itself, with the port the capture listens on, so the
    // sale has to find the printer through the setting.
    KeyConst::saveString("cash_printer_info", info.toText());
    SaleRequest r = request();
    r.printer = nullptr;
    r.autoPrint = true;
    const SaleResult res = pay(std::move(r));
    EXPECT_EQ(res.outcome, RouteOutcome::Added);
    // Waits until one connection has been closed by the sender, so the bytes searched below are
    // the whole receipt.
    ASSERT_TRUE(cashPrinter.waitForClosed(1));
    EXPECT_TRUE(cashPrinter.allBytes().contains(kFirstNo.toLatin1()));
    ASSERT_EQ(successes.size(), 1u);
    // The dialog opens without waiting for the receipt to be confirmed, and its count goes up
    // afterwards. printed() is therefore asked again until it gives 1.
    EXPECT_TRUE(testenv::waitUntil([&] { return successes[0].printed() == 1; }));
}

} // namespace

namespace {

// The used amount may grow only with a sale that is stored. A first try that fails for want of a
// number must leave it at 150, or paying again would count the same 40 twice.
TEST_F(Checkout, StoppedFocSaleDoesNotUseUpTheDailyLimit)
{
    KeyConst::saveVal("checkfoc", true);
    KeyConst::saveString("foc_used_val", QStringLiteral("150"));
    KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
    const auto foc = [](SaleRequest &r) {
        r.build.selMode = mode("9", "FOC");
        // 150 and 40 stay within the limit, so the sale takes the local road, where the till
        // itself keeps count of the amount used.
        r.build.grandTotal = 40;
    };
    // Stops the sale at its number, after the FOC road has been chosen, so an amount saved too
    // early would show in the setting below.
    breakNumbering();
    SaleRequest first = request();
    foc(first);
    EXPECT_EQ(pay(std::move(first)).outcome, RouteOutcome::StayOpen);
    EXPECT_EQ(KeyConst::retriveString("foc_used_val"), "150");

    DBOrder::deleteAll();
    SaleRequest second = request();
    foc(second);
    EXPECT_EQ(pay(std::move(second)).outcome, RouteOutcome::Added);
    EXPECT_EQ(KeyConst::retriveString("foc_used_val"), "190"); // counted once
}

} // namespace
