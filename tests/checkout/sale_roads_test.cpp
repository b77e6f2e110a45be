// The whole end of a paid sale through buildjson: each road against the fake
// outlet server (and a fake LAN master), checked by the tblorder rows, the
// settings written, the receipts and the success dialog it leads to.

#include "database/db_customer.h"
#include "database/db_estimate_order.h"
#include "database/db_order.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/key_const.h"
#include "helper/offer_helper.h"
#include "helper/sale_router.h"
#include "model/order_records.h"
#include "screens/print/printer_info.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include "fake_lan_master.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;

const QString kFirstNo = QStringLiteral("141226204-17-1");

class RecordingPrinter final : public SalePrinter {
public:
    struct Receipt {
        QString orderNo;
        bool estimate = false;
    };
    std::vector<Receipt> receipts;
    std::vector<bool> labelJobs; // showProgress of each
    size_t labelLines = 0;

    QCoro::Task<bool> printReceipt(std::shared_ptr<SendOrderPojo> record, bool estimate) override
    {
        Receipt r;
        r.orderNo = record->orderNo.value_or(QString());
        r.estimate = estimate;
        receipts.push_back(r);
        co_return true;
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
    }
};

PaymentMode mode(const char *id, const char *name)
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    return m;
}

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

Json storedOrder(const LocalOrderPojo &row) { return Json::parse(row.orderdata.value_or("{}").toStdString()); }

class Checkout : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveVal("allow_dt", true);
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        saledialogs::openers().orderSuccess = [this](QWidget *, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
            successes.push_back(a);
            co_return;
        };
        AppConst::dishorederlist.clear();
        AppConst::dishorederlist.push_back(cartLine("11"));
        OfferHelper::offerItemList.clear();
        OfferHelper::offerIds.clear();
        SaleRouter::printAsEstimate = false;
        SaleRouter::convertingEstimateId.clear();
    }
    void TearDown() override
    {
        saledialogs::openers() = saledialogs::Openers();
        AppConst::dishorederlist.clear();
        Clock::install(nullptr);
    }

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
        in.orderNo = QStringLiteral("drawn-at-opening");
        in.action = QStringLiteral("takeaway");
        in.orderType = QStringLiteral("takeaway");
        in.orderTime = clock.now();
        in.allowDt = true;
        in.selMode = mode("1", "Cash");
        in.cashText = QStringLiteral("100");
        in.subTotal = total;
        in.grandTotal = total;
        in.customer.name = QStringLiteral("Ravi");
        r.price = priceAt100;
        r.printer = printer;
        r.estimateMode = false;
        return r;
    }

    SaleResult pay(SaleRequest r) { return testenv::run(SaleRouter::buildjson(std::move(r))); }

    // A clean outbox and numbering between the cases of one table.
    void resetSale()
    {
        DBOrder::deleteAll();
        for (const char *k : {"order_token", "display_token", "dt_date", "last_quick_order", "cash_printer_info",
                              "checkfoc", "foc_used_val", "foc_dt", "foc_limit_val", "labelprinter", "retail_role"})
            KeyConst::saveString(QString::fromLatin1(k), std::nullopt);
        server.clearRequests();
        successes.clear();
        printer->clear();
        feedback.events.clear();
        SaleRouter::printAsEstimate = false;
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    std::vector<saledialogs::OrderSuccessArgs> successes;
};

TEST_F(Checkout, RoadTable)
{
    struct Road {
        const char *name;
        std::function<void(SaleRequest &)> setup;
        RouteOutcome outcome;
        const char *endpoint; // the one server endpoint the sale went to, or none
        int rows;             // tblorder rows afterwards
        const char *issend;
        int dialogs;          // success dialogs opened
        int printedCount;
        bool deductStock;
        int receipts;
        bool queueNumbered;   // the record took the queue's first number (order_token)
        std::function<void(const SaleResult &)> check;
    };
    const auto json = [](const char *t) { return Reply::raw(t); };
    const std::vector<Road> roads = {
        {"cash take-away into the outbox", [](SaleRequest &) {}, RouteOutcome::Added, nullptr, 1, "no", 1, 0, true, 0,
         true,
         [&](const SaleResult &r) {
             EXPECT_EQ(KeyConst::retriveString("display_token"), "0001");
             EXPECT_EQ(KeyConst::retriveString("dt_date"), "2026-12-14 12:00:00");
             EXPECT_EQ(r.record->orderId, DBOrder::getOrders(1).front().id);
             EXPECT_EQ(storedOrder(DBOrder::getOrders(1).front())["brand_id"], "5");
         }},
        {"auto print", [](SaleRequest &r) { r.autoPrint = true; }, RouteOutcome::Added, nullptr, 1, "no", 1, 1, true, 1,
         true, nullptr},
        {"auto print, total not above the minimum",
         [](SaleRequest &r) {
             r.autoPrint = true;
             r.printMinAmount = 100;
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 1, true, 0, true, nullptr},
        {"auto print, printer not for take-away",
         [](SaleRequest &r) {
             r.autoPrint = true;
             KeyConst::saveString("cash_printer_info", QStringLiteral(R"({"papersize":"80mm","order_type":"delivery,dinein"})"));
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 1, true, 0, true, nullptr},
        {"new delivery order",
         [&](SaleRequest &r) {
             r.build.action = QStringLiteral("delivery");
             r.autoPrint = true;
             server.setReply("delivery_order_add", json(R"({"success":"1","status":200})"));
         },
         RouteOutcome::Added, "delivery_order_add", 0, nullptr, 1, 1, true, 1, true,
         [&](const SaleResult &) { EXPECT_EQ(successes.back().orderAction, "delivery"); }},
        {"delivery order refused",
         [&](SaleRequest &r) {
             r.build.action = QStringLiteral("delivery");
             server.setReply("delivery_order_add", json(R"({"success":"1","status":500})"));
         },
         RouteOutcome::StayOpen, "delivery_order_add", 0, nullptr, 0, 0, true, 0, true, nullptr},
        {"barcode payment",
         [&](SaleRequest &r) {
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
             r.build.grandTotal = 40;
             KeyConst::saveVal("checkfoc", true);
             KeyConst::saveString("foc_used_val", QStringLiteral("150"));
             KeyConst::saveString("foc_dt", QStringLiteral("2026-12-14"));
         },
         RouteOutcome::Added, nullptr, 1, "no", 1, 0, true, 0, true,
         [](const SaleResult &) { EXPECT_EQ(KeyConst::retriveString("foc_used_val"), "190"); }},
        {"FOC over the limit goes to the server and is closed once accepted",
         [&](SaleRequest &r) {
             r.build.selMode = mode("9", "FOC");
             r.build.grandTotal = 60;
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
         RouteOutcome::Added, "food_court_order_add", 1, "yes", 1, 0, true, 0, true,
         [&](const SaleResult &r) {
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
         RouteOutcome::Added, "generate_einvoice_using_order_json", 1, "yes", 1, 0, true, 0, true,
         [&](const SaleResult &) {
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
             Json want = Json::object();
             want["order_no"] = ss(kFirstNo);
             want["token"] = ss(r.record->token.value_or("?"));
             want["amount"] = "100.00";
             EXPECT_EQ(KeyConst::retriveString("last_quick_order"), QString::fromStdString(want.dump()));
             EXPECT_EQ(printer->labelJobs, std::vector<bool>{false});
             EXPECT_EQ(printer->labelLines, 1u);
         }},
    };

    // One road per call, so a failed ASSERT ends only its own road.
    const auto runRoad = [&](const Road &road) {
        SCOPED_TRACE(road.name);
        resetSale();
        SaleRequest req = request();
        road.setup(req);
        const SaleResult r = pay(std::move(req));
        EXPECT_EQ(r.outcome, road.outcome);
        ASSERT_TRUE(r.record);
        if (road.endpoint) {
            EXPECT_EQ(server.requests().size(), 1u);
            ASSERT_EQ(server.requestsTo(QString::fromLatin1(road.endpoint)).size(), 1u);
        } else {
            EXPECT_TRUE(server.requests().empty());
        }
        const auto rows = DBOrder::getOrders(1);
        ASSERT_EQ(int(rows.size()), road.rows);
        if (road.rows == 1) {
            EXPECT_EQ(rows.front().issend, road.issend);
        }
        ASSERT_EQ(int(successes.size()), road.dialogs);
        if (road.dialogs == 1) {
            EXPECT_EQ(successes[0].printedCount, road.printedCount);
            EXPECT_EQ(successes[0].deductStock, road.deductStock);
            EXPECT_EQ(successes[0].orderRecord, r.record);
        }
        EXPECT_EQ(int(printer->receipts.size()), road.receipts);
        if (road.queueNumbered) {
            EXPECT_EQ(KeyConst::retriveString("order_token"), kFirstNo);
            EXPECT_EQ(r.record->orderNo, kFirstNo);
        } else {
            EXPECT_EQ(KeyConst::retriveString("order_token"), "");
        }
        if (road.outcome == RouteOutcome::Added && road.queueNumbered) {
            EXPECT_EQ(r.orderNo, kFirstNo);
        }
        if (road.check) road.check(r);
    };
    for (const Road &road : roads) runRoad(road);
}

} // namespace
