// Report slips printed from fixture data to a network printer (the capture
// on 127.0.0.1), read back into transcripts and compared with the golden
// files in golden/slips/. Set VELNA_UPDATE_GOLDEN=1 to write them anew after
// a deliberate change, then read the diff.

#include "escpos_transcript.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "print/other_print_receipt.h"
#include "print/report_slips.h"
#include "rules/print_format.h"
#include "support/recording_feedback.h"
#include "support/recording_raw_printer.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// What the network transport sends by itself, before and whatever the slip.
const QString kTransportOnly = "<init><code table 16><font A><feed 0>";

// Mixes the forms a figure can arrive in: text, number, null and absent. The second category uses
// other key names than the first, a plain string stands among the maps, and `cash_top_up` is no
// list. The golden test expects the job to succeed on all of this. The sums agree: payments 6000 +
// 7100.5 = 13100.5, the rider's 600 + 300 = 900, tips 50 + 10 = 60.
Json executiveFull()
{
    return Json::parse(R"({
      "start_date": "01 Mar 2026", "end_date": "05 Mar 2026",
      "total_order": 42, "invoice_nos": "INV-1001 to INV-1042",
      "sub_total": "12500", "discount": 250.5, "delivery_charge": null, "packaging_charge": "40",
      "service_charge": "0", "round_off": "-0.25", "waived_off": 0,
      "taxes": [{"tax_name": "CGST", "tax_per": "2.5", "tax_amount": "306.25"},
                {"tax_name": "Cess", "tax_per": "", "tax_amount": 12}],
      "grand_total": "13100.5", "net_sales": 12250,
      "order_types_wise": [{"type": "Dine In", "count": 30, "total": "9000"}, {"total": "100"}],
      "category_group": [{"category_group_name": " Beverages ", "quantity": 12, "total_amount": "2400",
                          "category": "Tea|| ||Coffee ||"},
                         {"group_name": "", "name": "Snacks", "count": "7", "sales": 700, "category": " || "},
                         "not a map"],
      "payment_mode_wise": [{"type": "Cash", "count": 20, "sales": "6000"}, {"type": "UPI", "sales": "7100.5"}],
      "rider_data": [{"full_name": "", "username": "ravi", "total_order": 3, "total_amount": "900",
                      "payment_modes": [{"type": "Cash", "total_amount": "600"}, {"type": "UPI", "total_amount": 300}]}],
      "tip_data": [{"full_name": "  Asha ", "total_tip": "50"}, {"full_name": "", "username": "", "total_tip": 10}],
      "total_tip": "60",
      "total_cancel_order": 2, "cancel_order_amount": "180",
      "foc_order_count": null, "foc_order_amount": null,
      "pending_local": 3, "pending_total": 3,
      "expense": [{"date_added": "2026-03-02 10:00", "cash_amt": "120"}],
      "withdrawal": [],
      "cash_top_up": "not a list",
      "wallet": [{"cash_amt": "75"}],
      "advance_order_invoice": {"count": 2, "received_amount": "500", "total": "1500"},
      "advance_order_due_summary": {"total": "1000"}
    })");
}

// The other extreme: each list is empty, most totals are absent and the end date is blank. The
// slip must still reach its cut.
Json executiveEmpty()
{
    return Json::parse(R"({
      "start_date": "05 Mar 2026", "end_date": "",
      "order_types_wise": [], "category_group": [], "payment_mode_wise": [], "rider_data": [], "tip_data": [],
      "expense": [], "pending_total": null
    })");
}

// Figures that cannot be read as numbers ("one", "x") stand beside null and proper ones. The
// second category has no name and its item no code, so the golden files fix what is printed in
// those places.
Json itemSummary()
{
    return Json::parse(R"({
      "from": "01 Mar 2026", "end_date": "05 Mar 2026",
      "total": 57, "max": "12.5", "min": "one", "avg": null,
      "categories": [
        {"category_name": "Beverages", "items": [{"name": "Masala Tea", "code": "T01", "qty": 12},
                                                 {"name": "Cold Coffee", "code": "", "qty": "5"}], "sub_total": 17},
        {"category_name": "", "items": [{"name": "Samosa", "qty": "x"}], "sub_total": "40"}
      ]
    })");
}

// Has `cash_in` but no `cash_out`, which tries the slip with one of the two missing. The dish
// counts come once as a number and once as text.
Json salesReport()
{
    return Json::parse(R"({
      "start_date": "2026-03-01", "end_date": "2026-03-05", "total_orders": 42, "total_sales_amount": "13100.5",
      "pay_mode_sales": [{"type": "Cash", "sales": "6000"}, {"type": "Card", "sales": 7100.5}],
      "cash_in": "500",
      "dish_list": [{"dish_name": "Masala Tea", "count": 3}, {"dish_name": "Samosa", "count": "12"}]
    })");
}

// The counterpart of salesReport: both cash figures are present but zero, while the dates and the
// payment modes are absent and the dish list is empty.
Json salesReportNoDishes()
{
    return Json::parse(R"({"total_orders": 0, "total_sales_amount": 0, "cash_in": "0", "cash_out": "0",
                           "dish_list": []})");
}

// Also the starting point for the offer row of the column test, which replaces `offer_data`, and a
// wrong kind of data for slips that take a record or a list.
Json masterSummary()
{
    return Json::parse(R"({
      "start_date": "2026-03-01", "end_date": "2026-03-05", "total_order": "42", "total_sales_amount": "13100.5",
      "total_tax": "612.5", "total_cash_in_amt": "500", "total_cash_out_amt": "120",
      "total_purchase_item_stock_price": "3200", "total_purchase_stock_price": "800",
      "total_pending_amount": "450", "wallet_cash": "75",
      "pay_mode_sales": [{"type": "Cash", "sales": "6000"}],
      "offer_data": [{"offer_name": "Happy hour", "discount_amt": "250.5"}]
    })");
}

// Only three keys, so dates, cash, stock, payment modes and offers are each tried as absent.
Json masterSummaryBare()
{
    return Json::parse(R"({"total_order": 0, "total_sales_amount": "0", "total_tax": "0"})");
}

// With modes the two payments add up to the total sales, 3000 + 2400 = 5400. Without them both
// mode lists stay unset, which is not the same as set but empty.
CashierWiseSummary cashier(bool withModes)
{
    CashierWiseSummary s;
    s.totalOrder = "18";
    s.totalSales = "5400";
    s.todaySales = "2100.5";
    s.totalRefund = "0";
    s.totalDue = "150";
    s.cashIn = "1000";
    s.cashOut = "200";
    if (withModes) {
        PayModeSale cash;
        cash.type = "Cash";
        cash.sales = "3000";
        PayModeSale upi;
        upi.type = "UPI";
        upi.sales = "2400";
        s.payModeSales = std::vector<PayModeSale>{cash, upi};
        PayModeCashOut out;
        out.type = "Cash";
        out.cashOut = "200";
        s.payModeCashOut = std::vector<PayModeCashOut>{out};
    } else {
        s.totalDue.reset(); // cannot be printed as a number: a dash stands in
    }
    return s;
}

// One list each for dishes, extras and categories. The second dish name alone is 32 characters
// long, and this data is printed on both papers, so the goldens show how a long name shares the
// line with its figures.
Json catItem()
{
    return Json::parse(R"({
      "start_date": "2026-03-01", "end_date": "2026-03-05",
      "items": [{"dish_name": "Masala Tea", "quantity": 12, "total_amount": "480"},
                {"dish_name": "Paneer Butter Masala Family Pack", "quantity": "2", "total_amount": 640}],
      "var": [{"pref_name": "Extra cheese", "quantity": 4, "pref_price": "80"}],
      "cat": [{"cuisine_name": "Beverages", "quantity": 17, "total_amount": "720"}]
    })");
}

// `items` is empty and `var` is missing altogether, leaving the category list alone. Start and end
// are the same day.
Json catOnly()
{
    return Json::parse(R"({"start_date": "2026-03-05", "end_date": "2026-03-05", "items": [],
                           "cat": [{"cuisine_name": "Snacks", "quantity": 9, "total_amount": "360"}]})");
}

// A list at the top level and not a map. That is right for the cancelled-items slip and makes it
// the wrong kind of data for the slips that expect a map.
Json cancelled()
{
    return Json::parse(R"([{"quantity": "2", "dish_name": "Tea"}, {"quantity": "1", "dish_name": "Veg Puff"}])");
}

// The balance slip takes two kinds of data under one name: this map of items, or the record from
// dayBalance(). A map of another shape counts as the wrong kind, as the `wrong_balance_map` case
// shows with the wallet data.
Json balanceItems()
{
    return Json::parse(R"({
      "items": [{"dish_name": "Masala Tea", "quantity": "12", "total_amount": "480", "hsn_no": "0902"},
                {"dish_name": "Samosa", "quantity": "8", "total_amount": "160"}],
      "total": "640",
      "cancelItems": [{"dish_name": "Cold Coffee", "quantity": "1"}]
    })");
}

// The total is a number here and text in balanceItems(), and both must print. The empty cancel
// list is present, not left out.
Json balanceItemsNoCancel()
{
    return Json::parse(R"({"items": [{"dish_name": "Samosa", "quantity": "8", "total_amount": "160"}],
                           "total": 160, "cancelItems": []})");
}

// Counted gives cancelled orders, a cancelled KOT and the cash count, where 7470 - 7480.5 = -10.5.
// Otherwise the count of cancelled orders is empty text, the KOT list is never set and only the
// comment is left in `extra`.
DayBalanceSlip dayBalance(bool counted)
{
    DayBalanceSlip d;
    // A reference, so the assignments below fill the record inside `d`, which is what gets
    // returned.
    BalancePojo &b = d.sales;
    b.opTime = "2026-03-05 09:00:00";
    b.openingBalance = "1000";
    b.currentTime = "2026-03-05 21:30:00";
    b.closingBalance = "7480.5";
    PayModeSale cash;
    cash.type = "Cash";
    cash.sales = "6000";
    PayModeSale card;
    card.type = "Card";
    card.sales = "7100.5";
    b.payModeSales = std::vector<PayModeSale>{cash, card};
    b.totalSales = "13100.5";
    b.cashIn = "500";
    b.cashOut = "120";
    if (counted) {
        b.totalCancelledOrders = "2";
        b.cancelledOrders = QStringList{"INV-1010", "INV-1022"};
        b.cancelledKots = QStringList{"K7"};
        d.extra = Json{{"actual", "7470"}, {"expected", "7480.5"}, {"diffamt", "-10.5"}, {"comment", "short by a coin"}};
    } else {
        b.totalCancelledOrders = "";
        b.cancelledOrders = QStringList{};
        d.extra = Json{{"comment", "all fine"}};
    }
    return d;
}

// The two flags switch the optional parts: the date range and the category list. The figures agree
// across the sections: 12 + 240.5 = 252.5 by payment and 200 + 52.5 = 252.5 by item, with 10 + 2 =
// 12 pieces.
DeviceSummarySlip deviceSummary(bool range, bool categories)
{
    DeviceSummarySlip s;
    auto sale = [](const char *type, const char *value) {
        PayModeSale p;
        p.type = type;
        p.sales = value;
        return p;
    };
    s.sales = {sale("Total sales", "12"), sale("Cash", "12"), sale("UPI", "240.5"), sale("Total sales amount", "252.5")};
    auto item = [](const char *name, const char *qty, const char *price) {
        RItemSalePojo r;
        r.dishName = name;
        r.quantity = qty;
        r.price = price;
        return r;
    };
    s.itemSales = {item("Masala Tea", "10", "200"), item("Samosa", "2", "52.5")};
    // Left unset without the flag, so the slip sees no category list at all instead of an empty
    // one.
    if (categories) s.categorySales = std::vector<RItemSalePojo>{item("Beverages", "10", "200")};
    if (range) {
        s.startDate = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        // The end time carries 15 seconds and the start time none, so the golden text shows how
        // seconds are treated.
        s.endDate = QDateTime(QDate(2026, 3, 5), QTime(21, 30, 15));
    }
    return s;
}

// The balances add up, 150 + 500 = 650. Several wrong-kind cases reuse this map for slips with
// other keys.
Json wallet()
{
    return Json::parse(R"({"cust_name": "Ravi Kumar", "cust_phno": "9876543210", "card_no": "WC-0042",
                           "last_bal": "150", "add_bal": "500", "payment_mode": "UPI", "current_bal": "650"})");
}

// Two groups, so the slip has to walk through both. The stock figures are a whole number, a
// negative one given as text, and a fraction.
Json stock()
{
    return Json::parse(R"({"data": [{"dish_data": [{"dish_name": "Basmati Rice 1kg", "in_stock": 24},
                                                    {"dish_name": "Milk", "in_stock": "-2"}]},
                                    {"dish_data": [{"dish_name": "Sugar", "in_stock": 12.5}]}]})");
}

// Groups that exist but hold no dishes, a different path from a missing `data` list.
Json stockEmpty() { return Json::parse(R"({"data": [{"dish_data": []}, {"dish_data": []}]})"); }

// The unit is present, null and absent in turn. Quantities have to be text here: a later test
// shows that the number 5 in this place ends the slip.
Json transfer()
{
    return Json::parse(R"({"transfer_from_outlet": "MG Road", "transfer_to_outlet": "FC Road", "comment": "weekly",
                           "transfer_stock": [{"itemName": "Sugar", "qty": "5", "unitName": "kg"},
                                              {"itemName": "Tea Cups", "qty": "0", "unitName": null},
                                              {"itemName": "Milk", "qty": "12"}]})");
}

// `text` is the content of the code, which the scanning test reads back and compares with this
// same field. `total` must be text, since a number in its place ends the slip.
Json qrReceipt()
{
    return Json::parse(R"({"text": "upi://pay?pa=velna@upi&pn=Velna%20Cafe&am=241.50&cu=INR", "order_no": "INV-1042",
                           "token": "17", "total": "241.50"})");
}

// One slip to print. The table fills it by position, so the field order matters and a new field
// belongs at the end with a default.
struct Case {
    const char *name;
    QString kind;
    // A function and not a value, because print() consumes its data: each paper gets a freshly
    // built copy.
    std::function<SlipData()> data;
    std::vector<const char *> papers = {"80mm", "58mm"};
    bool estimate = false;
    // Runs after SetUp(), so what it saves wins over the common settings for this one slip.
    std::function<void()> settings = nullptr;
    // Data of another kind than the slip takes: nothing but what the
    // transport sends by itself.
    bool wrongType = false;
};

std::vector<Case> cases()
{
    // Wraps a fixture function so that it is called only when the slip is printed. `wrong` below
    // does the same for a ready value, handing out a copy on each call.
    auto json = [](Json (*f)()) { return [f] { return SlipData(f()); }; };
    auto wrong = [](SlipData d) { return [d] { return d; }; };
    return {
        {"executive_full", PrintFormat::pExecutiveSummary, json(&executiveFull)},
        {"executive_empty", PrintFormat::pExecutiveSummary, json(&executiveEmpty)},
        {"item_summary", PrintFormat::pItemSummary, json(&itemSummary)},
        {"sales", PrintFormat::pSales, json(&salesReport), {"80mm"}},
        {"sales_no_dishes", PrintFormat::pSales, json(&salesReportNoDishes), {"58mm"}},
        {"sales_summary", PrintFormat::pSalesSummary, json(&masterSummary), {"80mm"}},
        {"sales_summary_bare", PrintFormat::pSalesSummary, json(&masterSummaryBare), {"58mm"}},
        {"cashier", PrintFormat::pSalesSummaryCashier, [] { return SlipData(cashier(true)); }},
        {"cashier_no_modes", PrintFormat::pSalesSummaryCashier, [] { return SlipData(cashier(false)); }, {"80mm"}},
        {"catitem", PrintFormat::pCatitem, json(&catItem)},
        {"catitem_cat_only", PrintFormat::pCatitem, json(&catOnly), {"80mm"}},
        {"cancelled", PrintFormat::pCancelItemSummary, json(&cancelled)},
        {"balance_items", PrintFormat::pBalancesummary, json(&balanceItems), {"80mm"}},
        {"balance_items_no_cancel", PrintFormat::pBalancesummary, json(&balanceItemsNoCancel), {"58mm"}},
        {"balance_day", PrintFormat::pBalancesummary, [] { return SlipData(dayBalance(true)); }},
        {"balance_day_note_only", PrintFormat::pBalancesummary, [] { return SlipData(dayBalance(false)); },
         {"80mm"}, false, [] { KeyConst::saveString("print_outlet_taxno", "false"); }},
        {"device_range", PrintFormat::pDevicesummary, [] { return SlipData(deviceSummary(true, false)); }},
        {"device_no_range_estimates", PrintFormat::pDevicesummary, [] { return SlipData(deviceSummary(false, true)); }},
        {"wallet", PrintFormat::pWallet, json(&wallet), {"80mm"}, false,
         [] { KeyConst::saveString("print_location", "true"); }},
        {"wallet_outlet_lines_off", PrintFormat::pWallet, json(&wallet), {"58mm"}, false,
         [] {
             // Turns off the four outlet lines for this case only. SetUp() writes the usual values
             // back before the next slip.
             for (const char *k : {"print_location", "print_outlet_address", "print_outlet_phone", "print_outlet_taxno"})
                 KeyConst::saveString(k, "false");
         }},
        {"stock", PrintFormat::pStock, json(&stock), {"80mm"}},
        {"stock_empty", PrintFormat::pStock, json(&stockEmpty), {"58mm"}},
        {"transfer", PrintFormat::tStock, json(&transfer)},
        {"qr_receipt", PrintFormat::pQrReceipt, json(&qrReceipt), {"80mm"}},
        {"qr_receipt_estimate", PrintFormat::pQrReceipt, json(&qrReceipt), {"80mm"}, true},
        {"qr_receipt_no_numbers", PrintFormat::pQrReceipt, json(&qrReceipt), {"58mm"}, false,
         [] {
             // Token and invoice number are still in the data, so only these settings can keep
             // them off the slip.
             KeyConst::saveString("print_token", "false");
             KeyConst::saveString("print_invoice_no", "false");
         }},
        {"barcode", PrintFormat::pBarcode, [] { return SlipData(Json{{"data", "8900000000012"}}); }, {"80mm"}},

        // Wrong kinds of data: one row per slip.
        {"wrong_executive", PrintFormat::pExecutiveSummary, json(&cancelled), {"80mm"}, false, nullptr, true},
        {"wrong_item_summary", PrintFormat::pItemSummary, wrong(SlipData(Json("text"))), {"80mm"}, false, nullptr, true},
        {"wrong_sales", PrintFormat::pSales, wrong(SlipData(cashier(true))), {"80mm"}, false, nullptr, true},
        {"wrong_sales_summary", PrintFormat::pSalesSummary, json(&cancelled), {"80mm"}, false, nullptr, true},
        {"wrong_cashier", PrintFormat::pSalesSummaryCashier, json(&masterSummary), {"80mm"}, false, nullptr, true},
        {"wrong_catitem", PrintFormat::pCatitem, wrong(SlipData(Json(nullptr))), {"80mm"}, false, nullptr, true},
        {"wrong_cancelled", PrintFormat::pCancelItemSummary, json(&masterSummary), {"80mm"}, false, nullptr, true},
        {"wrong_balance_map", PrintFormat::pBalancesummary, json(&wallet), {"80mm"}, false, nullptr, true},
        {"wrong_balance_record", PrintFormat::pBalancesummary, wrong(SlipData(cashier(true))), {"80mm"}, false, nullptr,
         true},
        {"wrong_device", PrintFormat::pDevicesummary, json(&masterSummary), {"80mm"}, false, nullptr, true},
        {"wrong_wallet", PrintFormat::pWallet, wrong(SlipData(dayBalance(true))), {"80mm"}, false, nullptr, true},
        {"wrong_stock", PrintFormat::pStock, json(&cancelled), {"80mm"}, false, nullptr, true},
        {"wrong_transfer", PrintFormat::tStock, wrong(SlipData(Json(12))), {"80mm"}, false, nullptr, true},
        {"wrong_qr_receipt", PrintFormat::pQrReceipt, json(&cancelled), {"80mm"}, false, nullptr, true},
        {"wrong_barcode", PrintFormat::pBarcode, wrong(SlipData(deviceSummary(true, true))), {"80mm"}, false, nullptr,
         true},
        {"unknown_kind", QStringLiteral("p_nothing"), json(&wallet), {"80mm"}, false, nullptr, true},
    };
}

// The name carries the paper, as in `executive_full_80mm`. The folder hangs off the source
// directory fixed at build time, so the working directory does not matter and an update writes
// straight into the source tree.
QString goldenPath(const QString &name)
{
    return QStringLiteral(VELNA_SOURCE_DIR) + "/tests/print/golden/slips/" + name + ".txt";
}

// Gives each test a fixed time, fresh translations and the same outlet settings, and offers
// print() to send a slip through the real request to a local printer. Tests that print several
// slips may call SetUp() again in between to get back to this state.
struct ReportSlips : ::testing::Test {
    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(21, 45))};
    RecordingFeedback feedback;
    void SetUp() override
    {
        Clock::install(&clock);
        // Drops whatever tables an earlier slip or test left before loading them anew. One test
        // takes them away again on purpose.
        AppLocalizations::resetForTests();
        AppLocalizations::init();
        const std::pair<const char *, const char *> settings[] = {
            {"brandname", "Velna Cafe"}, {"restaurant_name", "MG Road"}, {"restaurant_address", "12 MG Road, Pune"},
            {"restaurant_phone", "020-555-0101"}, {"gstno", "27ABCDE1234F1Z5"}, {"username", "Counter 1"},
            {"print_token", "true"}, {"print_invoice_no", "true"}, {"print_location", "false"},
            {"print_outlet_address", "true"}, {"print_outlet_phone", "true"}, {"print_outlet_taxno", "true"},
            {"print_default_footer_text", "false"}, {"print_footer_text", "true"},
            {"print_footer_phone", "Call 020-555-0101"}, {"dval", "2"},
        };
        // Each setting that cases() changes is in this list, and that is what undoes it before the
        // next slip. A case that touches another key needs that key added here too.
        for (auto &[k, v] : settings) KeyConst::saveString(k, QString::fromUtf8(v));
    }
    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, which is about to be destroyed,
        // so it has to be taken out first.
        Clock::install(nullptr);
        AppLocalizations::resetForTests();
    }

    // Prints one slip; the bytes the printer received.
    QByteArray print(const QString &kind, SlipData data, const QString &paper, bool estimate = false,
                     bool *ok = nullptr)
    {
        // A new listener for each slip, so the first connection holds this slip's bytes and
        // nothing from the one before.
        TcpCapture printer;
        PrinterInfo info;
        info.papersize = paper;
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(printer.port());
        // The request is not told which printer to use; it finds it in this setting. It must
        // therefore be saved before the job is run.
        KeyConst::saveString("cash_printer_info", info.toText());
        OtherPrintReceipt request(nullptr, kind);
        OtherPrintReceipt::Args args;
        args.data = std::move(data);
        args.estimate = estimate;
        const bool done = testenv::run(request.createOtherReceiptData(args));
        if (ok) *ok = done;
        // Waits until the first connection is closed. Reading sooner could return half a slip and
        // make a golden comparison fail at random.
        EXPECT_TRUE(printer.waitForClosed(1));
        // If no connection was made the result is empty, in place of asking for a connection 0
        // that does not exist.
        return printer.connectionCount() ? printer.bytesOf(0) : QByteArray();
    }
};

TEST_F(ReportSlips, EverySlipMatchesItsGoldenFile)
{
    const bool update = qEnvironmentVariableIsSet("VELNA_UPDATE_GOLDEN");
    for (const Case &c : cases()) {
        for (const char *paper : c.papers) {
            // Wrong-kind cases have no golden file, so their name is only a label for the trace
            // and needs no paper.
            const QString name = QString::fromLatin1(c.name) + (c.wrongType ? QString() : "_" + QString(paper));
            SCOPED_TRACE(name.toStdString());
            SetUp(); // fresh settings for each slip
            clock.set(QDateTime(QDate(2026, 3, 5), QTime(21, 45)));
            if (c.settings) c.settings();
            bool ok = false;
            const EscPosReading r = readEscPos(print(c.kind, c.data(), paper, c.estimate, &ok));
            // Data of the wrong kind counts as a finished job as well: the slip prints nothing,
            // but no error is reported.
            EXPECT_TRUE(ok);
            // The toasts are never cleared inside this loop, so one raised by an early slip fails
            // this line for the slips after it too. The first failing trace is the one to look at.
            EXPECT_TRUE(feedback.toasts().empty());
            EXPECT_FALSE(r.unknownCommand) << r.transcript.toStdString();
            if (c.wrongType) {
                // The bytes the transport sends on its own and no more: no text, no cut. The
                // checks below would not hold here, hence the `continue`.
                EXPECT_EQ(r.transcript, kTransportOnly);
                continue;
            }
            // One slip, one cut, and the cut (with the drawer kick of the two
            // slips that have one) is the end of it.
            EXPECT_EQ(r.transcript.count("<partial cut>"), 1);
            const qsizetype cut = r.transcript.indexOf("<partial cut>");
            const QString after = r.transcript.mid(cut + QString("<partial cut>").size());
            EXPECT_TRUE(after.isEmpty() || after == "<drawer pin2>") << after.toStdString();
            QFile f(goldenPath(name));
            // In update mode the transcript is written and not compared. The checks above on the
            // job, unknown commands and the cut still apply.
            if (update) {
                QDir().mkpath(QFileInfo(f).path());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(r.transcript.toUtf8());
                continue;
            }
            // A missing golden file ends the whole test here, so the slips after it are not
            // checked until it exists.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden " << name.toStdString();
            EXPECT_EQ(r.transcript.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
        }
    }
}


// A label and its figure, or two figures, that together fill the paper's
// line exactly keep a blank between them on every slip and every paper: the
// master summary's offers, the stock slip, the item balance summary and the
// device summary's items.
TEST_F(ReportSlips, FiguresThatFillTheirColumnsStayApartOnEveryPaper)
{
    // `data` receives the number of characters on a line, so a label can be cut to fill the line
    // exactly with its figure.
    struct Row {
        const char *what;
        QString kind;
        std::function<SlipData(int width)> data;
        QString tail, figure; // the end of the text before the figure, and the figure
    };
    // A label of n characters ending in `end`.
    auto label = [](int n, const QString &end) { return QString(n - end.size(), QLatin1Char('A')) + end; };
    auto pens = [](const char *qty, const char *price) {
        RItemSalePojo r;
        r.dishName = "Pens";
        r.quantity = qty;
        r.price = price;
        return r;
    };
    const Row rows[] = {
        {"a master-summary offer", PrintFormat::pSalesSummary,
         [&](int w) {
             // "1250.00" takes 7 characters, so a label of w - 7 leaves no room for a blank.
             // Simply joined, the line would read "...above 5001250.00".
             Json d = masterSummary();
             d["offer_data"] = Json::array({Json{{"offer_name", label(w - 7, "above 500").toStdString()}, {"discount_amt", "1250"}}});
             return SlipData(d);
         },
         "500", "1250.00"},
        {"a stock item", PrintFormat::pStock,
         [&](int w) {
             // Same sum with a two-character figure: w - 2 for the name and 2 for "12" fill the
             // line.
             return SlipData(Json{{"data", Json::array({Json{{"dish_data", Json::array({Json{
                                                             {"dish_name", label(w - 2, "Pack of 6").toStdString()},
                                                             {"in_stock", 12}}})}}})}});
         },
         "6", "12"},
        {"an item of the balance summary", PrintFormat::pBalancesummary,
         [](int) {
             // Here two figures meet, quantity and amount, so the name stays short and the line
             // width is not needed.
             return SlipData(Json::parse(R"({"items": [{"dish_name": "Pens", "quantity": "100", "total_amount": "1000"}],
                                             "total": "1000", "cancelItems": []})"));
         },
         "100", "1000.00"},
        {"an item of the device summary", PrintFormat::pDevicesummary,
         [&](int) {
             // Replaces just the item rows of the usual device summary. Quantity "100" beside
             // price "1000" would run together as "1001000.00".
             DeviceSummarySlip s = deviceSummary(true, false);
             s.itemSales = {pens("100", "1000")};
             return SlipData(s);
         },
         "100", "1000.00"},
    };
    for (const char *paper : {"58mm", "72mm", "79mm", "80mm"}) {
        // Asks the program itself how many characters fit this paper, so the labels stay exact if
        // the line length ever changes.
        PrintFormat pf(nullptr);
        pf.setPaperSize(paper);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(paper) + ", " + row.what);
            SetUp();
            const QString text = readEscPos(print(row.kind, row.data(pf.lineChars), paper)).transcript;
            // First half of the check: the end of the text and the figure must not touch.
            EXPECT_FALSE(text.contains(row.tail + row.figure))
                << "expected a blank between " << row.tail.toStdString() << " and " << row.figure.toStdString()
                << ", got:\n" << text.toStdString();
            // Second half: a figure cut short or broken over two lines would pass the check above,
            // so it must also be found whole, with a blank, a line edge or the start of a tag
            // after it. The multiline option lets ^ and $ match at each line of the transcript.
            const QRegularExpression apart("(^|\\s)" + QRegularExpression::escape(row.figure) + "(\\s|<|$)",
                                           QRegularExpression::MultilineOption);
            EXPECT_TRUE(apart.match(text).hasMatch())
                << "expected " << row.figure.toStdString() << " whole and apart, got:\n" << text.toStdString();
        }
    }
}

TEST_F(ReportSlips, ThePaymentCodeScansAsThePaymentText)
{
    const EscPosReading r = readEscPos(print(PrintFormat::pQrReceipt, SlipData(qrReceipt()), "80mm"));
    // Two solid dividers around the one picture that is the code.
    std::vector<QImage> codes;
    // The dividers on this paper are at least 512 dots wide, so width is enough to tell the code
    // from them.
    for (const QImage &img : r.bitImages)
        if (img.width() < 512) codes.push_back(img);
    ASSERT_EQ(codes.size(), 1u) << r.transcript.toStdString();
    const QString png = testenv::outputDir() + "/payment_code.png";
    ASSERT_TRUE(codes[0].save(png));
    QProcess zbar;
    // Needs the `zbarimg` program on the machine. If it cannot be started, the wait below returns
    // false and the test fails. The options leave only the decoded text on the output.
    zbar.start("zbarimg", {"--raw", "-q", png});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    // The tool ends its output with a line break, which is trimmed before comparing.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
              QString::fromStdString(qrReceipt()["text"].get<std::string>()));
}

// Unlike data of a wholly wrong kind, which prints nothing and counts as done, a wrong value
// inside data of the right shape stops the slip midway and the job reports failure.
TEST_F(ReportSlips, AValueOfTheWrongKindEndsTheSlipAndTheJobSaysSo)
{
    struct Bad {
        const char *name;
        QString kind;
        Json data;
    };
    const Bad bad[] = {
        {"payment modes not a list", PrintFormat::pSales, Json{{"total_orders", 1}, {"pay_mode_sales", "Cash"}}},
        {"a type that is no text", PrintFormat::pSalesSummary,
         Json{{"pay_mode_sales", Json::array({Json{{"type", 5}, {"sales", "1"}}})}}},
        {"transfer lines not a list", PrintFormat::tStock, Json{{"transfer_stock", Json::object()}}},
        {"a quantity that is no text", PrintFormat::tStock,
         Json{{"transfer_stock", Json::array({Json{{"itemName", "Sugar"}, {"qty", 5}}})}}},
        {"a total that is no text", PrintFormat::pQrReceipt, Json{{"text", "x"}, {"total", 241.5}}},
        {"a cancelled line that is no map", PrintFormat::pCancelItemSummary, Json::array({"Tea"})},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        // Starts as true, so the test cannot pass on a flag that was never written.
        bool ok = true;
        const EscPosReading r = readEscPos(print(b.kind, SlipData(b.data), "80mm", false, &ok));
        EXPECT_FALSE(ok);
        // Matches both the partial and the full cut: a slip that broke off must not be cut as
        // though it were complete.
        EXPECT_FALSE(r.transcript.contains("cut>")) << r.transcript.toStdString();
    }
    // One toast for each failed job, counted after the loop because they add up across the slips.
    EXPECT_EQ(feedback.toasts().size(), std::size(bad));
}

TEST_F(ReportSlips, WithoutTranslationTablesTheSlipStopsAtItsFirstLabel)
{
    // Undoes the loading done in SetUp(), so a lookup finds no table.
    AppLocalizations::resetForTests();
    bool ok = true;
    // The executive summary's labels are fixed English up to the closing block.
    const QString exec = readEscPos(print(PrintFormat::pExecutiveSummary, SlipData(executiveFull()), "80mm", false, &ok))
                             .transcript;
    EXPECT_FALSE(ok);
    // The text before the first translated label has already been sent and stays on the paper;
    // only what follows is lost.
    EXPECT_TRUE(exec.contains("Advance Orders")) << exec.toStdString();
    EXPECT_FALSE(exec.contains("cut>"));
    const QString sales = readEscPos(print(PrintFormat::pSales, SlipData(salesReport()), "80mm", false, &ok)).transcript;
    // On the sales slip this label comes from the tables, so neither it nor the cut after it may
    // appear.
    EXPECT_FALSE(sales.contains("Cash in"));
    EXPECT_FALSE(sales.contains("cut>"));
}

TEST_F(ReportSlips, EveryCopyIsTheSameSlip)
{
    KeyConst::saveString("no_of_print", "2");
    const EscPosReading r = readEscPos(print(PrintFormat::pExecutiveSummary, SlipData(executiveFull()), "80mm"));
    const QStringList copies = r.transcript.split("<partial cut>");
    // Two cuts split the transcript into three parts: the first copy, the second, and whatever
    // follows the last cut.
    ASSERT_EQ(copies.size(), 3) << r.transcript.toStdString();
    // The transport's own opening is sent once per connection and not per copy, so it is taken off
    // the first part before the two are compared.
    const QString first = copies[0].mid(kTransportOnly.size());
    EXPECT_EQ(first, copies[1]);
}

TEST_F(ReportSlips, AnInstalledPrinterGetsOneJobWithBothDrawerKicksAfterTheCut)
{
    // Stands in for the system's print queue and keeps each job whole, so the test can count jobs
    // as well as read their bytes.
    RecordingRawPrinter queue;
    PrinterInfo info;
    info.papersize = "80mm";
    info.deviceType = "4";
    USBPrinter receipt;
    receipt.name = "Receipt";
    receipt.address = "usb://Epson/TM-T82";
    // The device goes into the printer settings as JSON text, and these are saved as text in turn,
    // just as print() does for the network printer.
    info.device = rec::dump(PrinterInfo::installedDevice(receipt));
    KeyConst::saveString("cash_printer_info", info.toText());
    OtherPrintReceipt request(nullptr, PrintFormat::pBalancesummary);
    OtherPrintReceipt::Args args;
    args.data = dayBalance(true); // a record converts to slip data as it is
    EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
    ASSERT_EQ(queue.jobs.size(), 1u);
    const QString t = readEscPos(queue.jobs[0].bytes).transcript;
    // This route ends in a full cut and two drawer kicks, where the network slips end in a partial
    // cut and at most one. The order matters: nothing may come between the cut and the kicks.
    EXPECT_TRUE(t.endsWith("<full cut><drawer pin5><drawer pin2>")) << t.toStdString();
    EXPECT_TRUE(t.contains("CASH IN")) << t.toStdString();
}

TEST_F(ReportSlips, ImageModeDrawsEveryRowAtThePaperWidth)
{
    // This setting switches the rows from text to images. It is saved after SetUp() and holds for
    // both papers.
    KeyConst::saveString("adv_bill", "yes");
    for (const auto &[paper, dots] : {std::pair<const char *, int>{"58mm", 384}, {"80mm", 576}}) {
        SCOPED_TRACE(paper);
        const EscPosReading r = readEscPos(print(PrintFormat::pDevicesummary, SlipData(deviceSummary(true, true)), paper));
        // Without a lower limit the width check below would pass on a slip that drew no images at
        // all.
        ASSERT_GE(r.rasterImages.size(), 10u);
        int h = 0;
        for (const QImage &img : r.rasterImages) {
            EXPECT_EQ(img.width(), dots);
            // The heights are added up first because the sheet has to be created at its full size
            // before anything is painted on it.
            h += img.height();
        }
        EXPECT_TRUE(r.transcript.endsWith("<partial cut>")) << r.transcript.toStdString();
        // The slip as paper, for a person to look at.
        QImage sheet(dots, h, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage &img : r.rasterImages) {
            painter.drawImage(0, y, img);
            y += img.height();
        }
        // The painter has to let go of the sheet before it is saved.
        painter.end();
        // The result of saving is not checked: the picture is an aid, and the test is decided by
        // the checks above.
        sheet.save(testenv::outputDir() + "/device_summary_image_" + paper + ".png");
    }
}

} // namespace
