// Kitchen-order tickets as labels: TSPL labels on the barcode printer
// through a capturing raw-printer queue, ESC/POS tickets on a network label
// printer (the capture on 127.0.0.1), the batch's timing on a fake clock,
// and the safe forms of the TSPL text.

#include "escpos_transcript.h"
#include "flows/sale_dialogs.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "print/background_print_progress.h"
#include "print/barcode_print_kot.h"
#include "print/label_print_receipt.h"
#include "print/printer_info.h"
#include "print/tspl_text.h"
#include "support/recording_feedback.h"
#include "support/recording_raw_printer.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Google Test finds these overloads through the argument's own namespace, here the global one, so
// they must stay outside the unnamed namespace below. With them a failed comparison shows readable
// text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    // One quoted string per line makes trailing blanks visible, which matter in the label
    // commands.
    for (const QString &s : l) *os << '"' << s.toStdString() << "\"\n";
}

namespace {

// Records the background note instead of drawing it.
class RecordingProgress final : public BackgroundPrintProgress {
public:
    // Installs itself for as long as it lives. The destructor must take the pointer back out, or
    // later printing would call an object that is gone.
    RecordingProgress() { BackgroundPrintProgress::install(this); }
    ~RecordingProgress() override { BackgroundPrintProgress::install(nullptr); }
    void show(QWidget *, int done, int total) override
    {
        // A call is kept as "done/total", so a test can compare the whole sequence, order
        // included, with a plain list.
        events.push_back(QString("%1/%2").arg(done).arg(total));
    }
    void hide(QWidget *) override { events.push_back("hide"); }
    std::vector<QString> events;
};

// Status "1" is an ordinary line; the cancellation test passes "3".
Order orderLine(const char *name, const char *qty, const char *status = "1")
{
    Order l;
    l.dishName = name;
    l.quantity = qty;
    l.status = status;
    return l;
}

std::shared_ptr<SendOrderPojo> order(std::vector<Order> lines)
{
    // The common order behind the tests: token A12, placed at 14:05:33, takeaway, paid in cash.
    // Tests that hand over cart lines separately pass an empty list here.
    auto o = std::make_shared<SendOrderPojo>();
    o->token = "A12";
    o->orderNo = "INV-1042";
    o->orderTime = "2024-01-30 14:05:33";
    o->orderType = "takeaway";
    o->payMode = "1";
    o->payModeTxt = "Cash";
    o->order = std::move(lines);
    return o;
}

// Cart lines are a separate type with their own field names, dishname and qty, and reach the
// printer beside the order instead of inside it.
DishOrderPojo cartLine(const char *name, const char *qty)
{
    DishOrderPojo d;
    d.dishname = name;
    d.qty = qty;
    d.status = "1";
    return d;
}

QString crlf(const QString &s) { return s + "\r\n"; }

// Replaces what a batch touches: the time, the messages, the raw print queue and the background
// note. Each test gets a fresh set, so counts and indexes into the recorded jobs start from zero.
struct KitchenLabels : ::testing::Test {
    ManualClock clock{QDateTime(QDate(2024, 1, 30), QTime(14, 6))};
    RecordingFeedback feedback;
    RecordingRawPrinter queue;
    RecordingProgress progress;

    void SetUp() override
    {
        Clock::install(&clock);
        AppLocalizations::resetForTests();
        AppLocalizations::init();
        KeyConst::saveString("restaurant_name", "MG Road");
        KeyConst::saveString("username", "Counter 1");
    }
    void TearDown() override
    {
        // The clock is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        Clock::install(nullptr);
        AppLocalizations::resetForTests();
    }

    void useBarcodePrinter(const char *address = "usb://TSC/TTP-244")
    {
        // The label switch has to be off here, because a stored label printer wins when both
        // switches are on.
        KeyConst::saveString("labelprinter", "false");
        KeyConst::saveString("barcodeprinter", "true");
        PrinterInfo info;
        info.papersize = "58mm"; // the label is 60 x 40 mm whatever the record says
        info.deviceType = "4";
        USBPrinter p;
        p.name = "Label TSC";
        p.address = address;
        info.device = rec::dump(PrinterInfo::installedDevice(p));
        KeyConst::saveString("barcode_printer_info", info.toText());
    }
    void useNetworkLabelPrinter(quint16 port, const char *paper = "80mm")
    {
        // The barcode switch is left as it was. A test that wants both on must call
        // useBarcodePrinter() first, since that one turns this switch off again.
        KeyConst::saveString("labelprinter", "true");
        PrinterInfo info;
        info.papersize = paper;
        // Type "1" is reached by address and port; type "4", used elsewhere in this fixture, is an
        // installed printer described by the device field.
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(port);
        KeyConst::saveString("label_printer_info", info.toText());
    }

    // Runs a whole batch (auto-advancing clock) and waits for the labels.
    void printBatch(std::shared_ptr<SendOrderPojo> o, std::vector<KotLine> lines = {}, bool showProgress = false)
    {
        LabelPrintReceipt printer(nullptr);
        testenv::run(printer.createLabelReceipt(std::move(o), std::move(lines), showProgress));
        // Barcode labels may still be on their way when the batch itself has finished. Without
        // this wait the job counts in the tests could be read too early.
        testenv::run(BarcodePrintKOT::whenSent());
    }
};

TEST_F(KitchenLabels, OneUnitIsTheNineTsplJobsOfOneLabel)
{
    useBarcodePrinter();
    Order burger = orderLine("Veg Burger", "1");
    burger.prenm = "No onion";
    printBatch(order({burger}));
    // Each command is a raw job of its own, so a label takes nine places in the queue. Other tests
    // rely on the positions: 4 is the token, 5 the time, type and unit number, 6 the item, 7 the
    // modifiers and 8 the print command. Label k starts at 9 * k.
    const QStringList expected = {
        crlf("SIZE 60 mm,40 mm"),
        crlf("GAP 1.5 mm,0 mm"),
        crlf("CLS"),
        crlf("REFERENCE 0,0"),
        crlf("TEXT 10, 10, \"3.EFT\", 0, 2 , 2, \"Token :A12 \" "),
        crlf("TEXT 10, 55, \"3.EFT\", 0, 1 , 1, \"30-01 14:05   takeaway   1/1\" "),
        crlf("TEXT 10, 90, \"3.EFT\", 0, 1 , 2, \"Veg Burger\" "),
        crlf("BLOCK 25, 130, 400, 500, \"ROMAN.TTF\",  0, 10, 10, 0, 1, \"No onion\" "),
        crlf("PRINT 1"),
    };
    EXPECT_EQ(queue.texts(), expected);
    for (const auto &job : queue.jobs) EXPECT_EQ(job.printer, QString("Label TSC"));
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(KitchenLabels, ABatchStartsTicketKAtKPlusOneSecondsAndNumbersTheUnits)
{
    useBarcodePrinter();
    // Time now moves only when the test says so, which lets it look at the queue just before and
    // just after each ticket is due.
    clock.setAutoAdvance(false);
    const QDateTime start = clock.now();
    LabelPrintReceipt printer(nullptr);
    // Three teas and two puffs, handed over as cart lines.
    bool done = false;
    // The order itself has no lines; 3 + 2 units make five tickets.
    const std::vector<DishOrderPojo> lines = {cartLine("Masala Tea", "3"), cartLine("Veg Puff", "2")};
    QCoro::Task<void> task = printer.createLabelReceipt(order({}), lines, true);
    // The wrapper records when the batch ends. The lambda needs a name that lives to the end of
    // the test, because a coroutine reaches its captures through the lambda object and does not
    // copy them.
    auto batch = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    auto running = batch();
    const QStringList names = {"Masala Tea", "Masala Tea", "Masala Tea", "Veg Puff", "Veg Puff"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(clock.pendingDelays(), 1u); // the batch waits for its clock, nothing else
        // One millisecond short of the second, nothing new may have been sent. For k = 2 the queue
        // still holds 18 jobs, and the last millisecond brings it to 27.
        clock.advance(999ms);
        EXPECT_EQ(queue.jobs.size(), size_t(9 * k));
        clock.advance(1ms);
        ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == size_t(9 * (k + 1)); }));
        const auto &size = queue.jobs[size_t(9 * k)];
        // The stamp is measured from the start of the batch, so a small delay added by each ticket
        // would show up as drift.
        EXPECT_EQ(size.at, start.addSecs(k + 1));
        EXPECT_EQ(QString::fromUtf8(size.bytes), crlf("SIZE 60 mm,40 mm"));
        // Numbers run through the whole batch and do not restart with each item: the first puff is
        // 4/5. The closing quote in the pattern pins the end of the text.
        EXPECT_TRUE(queue.texts()[9 * k + 5].contains(QString("takeaway   %1/5\"").arg(k + 1)))
            << queue.texts()[9 * k + 5].toStdString();
        EXPECT_TRUE(queue.texts()[9 * k + 6].contains("\"" + names[k] + "\""));
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // The note appears with 0/5 before the first ticket is due, counts up after each one and is
    // hidden last.
    EXPECT_EQ(progress.events, (std::vector<QString>{"0/5", "1/5", "2/5", "3/5", "4/5", "5/5", "hide"}));
    // The screen is never covered: no modal progress dialog was asked for.
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(KitchenLabels, TheSaleGoesOnWhileItsTicketsPrintInTheBackground)
{
    useBarcodePrinter();
    clock.setAutoAdvance(false);
    QWidget screen;
    auto labels = SalePrinter::makeDefault(&screen);
    std::vector<DishOrderPojo> lines;
    for (int i = 0; i < 30; ++i) lines.push_back(cartLine("Masala Tea", "1"));
    // The sale's call returns before the first ticket is due.
    testenv::run(labels->printLabels(order({}), lines, false));
    // An empty queue with one pending delay shows that the call handed the batch over and came
    // back while its first ticket was still waiting.
    EXPECT_TRUE(queue.jobs.empty());
    EXPECT_EQ(clock.pendingDelays(), 1u);
    // Thirty steps of a second, one for each ticket. Thirty labels of nine jobs give the 270
    // awaited below.
    for (int k = 0; k < 30; ++k) clock.advance(1000ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == 270u; }));
    // Job 266 is 29 * 9 + 5, the unit-number row of the last label.
    EXPECT_TRUE(queue.texts()[269 - 3].contains("30/30"));
}

TEST_F(KitchenLabels, ACancelledLineGetsNoTicket)
{
    useBarcodePrinter();
    // The two cancelled coffees are left out of the total as well, so the burger reads 1/1 and not
    // 1/3.
    printBatch(order({orderLine("Cold Coffee", "2", "3"), orderLine("Veg Burger", "1")}));
    ASSERT_EQ(queue.jobs.size(), 9u);
    EXPECT_TRUE(queue.texts()[5].contains("1/1\""));
    EXPECT_TRUE(queue.texts()[6].contains("\"Veg Burger\""));
}

TEST_F(KitchenLabels, WithBothSwitchesOnAStoredLabelPrinterTakesTheTickets)
{
    useBarcodePrinter();
    TcpCapture labelPrinter;
    // Called second on purpose: it turns the label switch on while the barcode switch stays on
    // from the call above.
    useNetworkLabelPrinter(labelPrinter.port());
    Order burger = orderLine("Veg Burger", "2");
    burger.prenm = "No onion";
    burger.dishComment = "well done";
    printBatch(order({burger}));
    // Each ticket travels over its own connection, so a quantity of 2 means two closed
    // connections, and bytesOf(i) holds exactly one ticket.
    ASSERT_TRUE(labelPrinter.waitForClosed(2));
    EXPECT_TRUE(queue.jobs.empty()); // nothing went to the barcode printer
    EXPECT_TRUE(feedback.toasts().empty());
    for (int i = 0; i < 2; ++i) {
        const EscPosReading r = readEscPos(labelPrinter.bytesOf(i));
        EXPECT_FALSE(r.unknownCommand);
        EXPECT_TRUE(r.transcript.startsWith("<init>")) << r.transcript.toStdString();
        EXPECT_TRUE(r.transcript.contains("TOKEN # A12")) << r.transcript.toStdString();
        EXPECT_TRUE(r.transcript.contains("1 X Veg Burger\n"));
        EXPECT_TRUE(r.transcript.contains("  No onion\n"));
        EXPECT_TRUE(r.transcript.contains("   well done\n"));
        EXPECT_FALSE(r.transcript.contains("cut>")); // labels are not cut
        EXPECT_FALSE(r.transcript.contains("/2")); // ESC/POS tickets carry no unit number
    }
}

TEST_F(KitchenLabels, TheTicketRowsFollowTheOrder)
{
    // The edit gets the order and its first line before printing. Then every text in present must
    // occur in the transcript and none in absent may, so a case can also show which row gives way
    // to another.
    struct Case {
        const char *name;
        std::function<void(SendOrderPojo &, Order &)> edit;
        QStringList present, absent;
    };
    const Case cases[] = {
        {"display token with allow_dt",
         [](SendOrderPojo &o, Order &) {
             o.displayToken = "D7";
             KeyConst::saveString("allow_dt", "true");
         },
         QStringList{"TOKEN # D7"}, QStringList{"TOKEN # A12"}},
        {"display token ignored without allow_dt", [](SendOrderPojo &o, Order &) { o.displayToken = "D7"; },
         QStringList{"TOKEN # A12"}, QStringList{"D7"}},
        {"channel row wins over the table",
         [](SendOrderPojo &o, Order &) {
             // With a channel order id the ticket shows the channel row, and the table is dropped
             // although it is set.
             o.orderType = "zomato";
             o.channelOrderId = "ZX-77812";
             o.tableName = "T4";
         },
         QStringList{"Channel", "ZX-77812"}, QStringList{"T4"}},
        {"table", [](SendOrderPojo &o, Order &) { o.tableName = "T4"; }, QStringList{"TABLE # T4"}, QStringList{"takeaway"}},
        {"sitting", [](SendOrderPojo &o, Order &) { o.sitting = "Bar 3"; }, QStringList{" #Bar 3"}, QStringList{"takeaway"}},
        {"payment text for an unpaid order",
         [](SendOrderPojo &o, Order &) {
             o.payMode = "0";
             o.payModeTxt = "Pay later";
         },
         QStringList{"Pay later", "takeaway"}, QStringList{}},
        {"customer and note",
         [](SendOrderPojo &o, Order &) {
             o.custName = "Ravi";
             o.custPhone = "98765";
             o.orderComment = "ring twice";
         },
         QStringList{"Customer Ravi 98765", "ring twice"}, QStringList{}},
        {"weight zero is left out", [](SendOrderPojo &, Order &l) { l.weight = "0"; }, QStringList{"1 X Veg Burger\n"}, QStringList{}},
        {"weight with its unit",
         [](SendOrderPojo &, Order &l) {
             // The unit follows the number directly, giving 1.5kg; a weight of "0" prints neither.
             l.weight = "1.5";
             l.unitSortNm = "kg";
         },
         QStringList{"1 X Veg Burger 1.5kg\n"}, QStringList{}},
        {"combo components",
         [](SendOrderPojo &, Order &l) {
             // The component list takes precedence over the combo text, and its names are joined
             // with a comma and a blank.
             ComboItem a, b;
             a.itemName = "Fries";
             b.itemName = "Cola";
             l.comboItem = std::vector<ComboItem>{a, b};
             l.combo = "ignored";
         },
         QStringList{"   Fries, Cola\n"}, QStringList{"ignored"}},
        {"outside text cannot carry commands",
         [](SendOrderPojo &, Order &l) { l.dishName = "Veg\x1b@\x1dV0 Burger"; }, QStringList{"1 X Veg@V0 Burger"}, QStringList{"cut>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case turns this setting on, and it would carry over into the following ones.
        KeyConst::saveString("allow_dt", "false");
        TcpCapture labelPrinter;
        useNetworkLabelPrinter(labelPrinter.port());
        auto o = order({orderLine("Veg Burger", "1")});
        // Order, capture and printer record are made anew for each case, so an edit cannot leak
        // into the next.
        c.edit(*o, o->order->front());
        printBatch(o);
        ASSERT_TRUE(labelPrinter.waitForClosed(1));
        const EscPosReading r = readEscPos(labelPrinter.bytesOf(0));
        EXPECT_FALSE(r.unknownCommand) << r.transcript.toStdString();
        for (const QString &p : c.present) EXPECT_TRUE(r.transcript.contains(p)) << p.toStdString() << "\n" << r.transcript.toStdString();
        for (const QString &a : c.absent) EXPECT_FALSE(r.transcript.contains(a)) << a.toStdString() << "\n" << r.transcript.toStdString();
    }
}

TEST_F(KitchenLabels, AnInstalledLabelPrinterGetsOneRawJobPerTicket)
{
    KeyConst::saveString("labelprinter", "true");
    KeyConst::saveString("barcodeprinter", "false");
    PrinterInfo info;
    info.papersize = "58mm";
    info.deviceType = "4";
    USBPrinter p;
    p.name = "Receipt";
    p.address = "usb://Epson/TM-T82";
    info.device = rec::dump(PrinterInfo::installedDevice(p));
    KeyConst::saveString("label_printer_info", info.toText());
    printBatch(order({orderLine("Veg Burger", "2")}));
    // Here a ticket is one job holding the complete ESC/POS stream, unlike the nine jobs of a
    // barcode label.
    ASSERT_EQ(queue.jobs.size(), 2u);
    for (const auto &job : queue.jobs) {
        EXPECT_EQ(job.printer, QString("Receipt"));
        const EscPosReading r = readEscPos(job.bytes);
        EXPECT_FALSE(r.unknownCommand);
        EXPECT_TRUE(r.transcript.contains("1 X Veg Burger")) << r.transcript.toStdString();
        EXPECT_FALSE(r.transcript.contains("cut>"));
    }
}

TEST_F(KitchenLabels, WithoutItsPrinterTheBarcodeRoleSaysSoAndPrintsNothing)
{
    struct Case {
        const char *name;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"no record", [] { KeyConst::saveString("barcode_printer_info", ""); }},
        {"unreadable record", [] { KeyConst::saveString("barcode_printer_info", "{not json"); }},
        {"printer no longer installed", [this] { useBarcodePrinter("usb://gone"); }},
        {"printers cannot be listed", [this] { queue.failListing = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A working set-up comes first and the case then breaks one thing in it, so any message
        // must come from that one fault. The listing failure is reset for the same reason.
        useBarcodePrinter();
        queue.failListing = false;
        c.setup();
        feedback.events.clear();
        printBatch(order({orderLine("Veg Burger", "2")}));
        EXPECT_TRUE(queue.jobs.empty());
        // The message comes once per ticket, hence two for a quantity of 2.
        EXPECT_EQ(feedback.toasts(), (std::vector<QString>(2, AppLocalizations::instance().translate("select_installed_printer"))));
    }
    // The set-up screen's test reports the same.
    BarcodePrintKOT kot;
    // Runs in the state the last case left, with the printer listing still failing. Messages are
    // cleared after init, so the single one counted below belongs to demoData().
    testenv::run(kot.init(nullptr));
    feedback.events.clear();
    kot.demoData();
    EXPECT_EQ(feedback.toasts().size(), 1u);
}

TEST_F(KitchenLabels, BothSwitchesOffPrintsNothingAndShowsNothing)
{
    KeyConst::saveString("labelprinter", "false");
    KeyConst::saveString("barcodeprinter", "false");
    printBatch(order({orderLine("Veg Burger", "3")}), {}, true);
    EXPECT_TRUE(queue.jobs.empty());
    EXPECT_TRUE(progress.events.empty());
    // No delay was even requested: with both switches off the batch ends before its timing starts,
    // and the progress note does not appear although it was asked for.
    EXPECT_TRUE(clock.requested().empty());
}

TEST_F(KitchenLabels, TwoLabelsSentTogetherDoNotInterleave)
{
    useBarcodePrinter();
    BarcodePrintKOT first, second;
    testenv::run(first.init(nullptr));
    testenv::run(second.init(nullptr));
    const Json a = {{"token", "A1"}, {"time", "2024-01-30 14:05:33"}, {"item", Json::array({Json{{"name", "Tea"}}})}};
    const Json b = {{"token", "B2"}, {"time", "2024-01-30 14:05:34"}, {"item", Json::array({Json{{"name", "Puff"}}})}};
    // Three calls back to back from two objects, the first object used twice. The labels must come
    // out whole and in the order of the calls: A1, B2, B2.
    first.setData(a);
    second.setData(b);
    first.setData(b);
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == 27u; }));
    const QStringList t = queue.texts();
    for (int label = 0; label < 3; ++label) {
        // SIZE at the first place and PRINT at the ninth show that no other label's job slipped in
        // between.
        EXPECT_EQ(t[label * 9], crlf("SIZE 60 mm,40 mm"));
        EXPECT_EQ(t[label * 9 + 8], crlf("PRINT 1"));
        EXPECT_TRUE(t[label * 9 + 4].contains(label == 0 ? "A1" : "B2")) << t[label * 9 + 4].toStdString();
    }
}

TEST_F(KitchenLabels, ALabelWithoutAnItemStillCarriesTokenTimeAndType)
{
    useBarcodePrinter();
    BarcodePrintKOT kot;
    testenv::run(kot.init(nullptr));
    // The data has no item entry at all. The label still takes nine jobs, with empty quotes for
    // name and modifiers and nothing after the type where the unit number would stand.
    kot.setData(Json{{"token", "9"}, {"time", "2024-01-30 14:05:33"}, {"ordertype", "dinein"}});
    testenv::run(BarcodePrintKOT::whenSent());
    const QStringList t = queue.texts();
    ASSERT_EQ(t.size(), 9);
    EXPECT_EQ(t[5], crlf("TEXT 10, 55, \"3.EFT\", 0, 1 , 1, \"30-01 14:05   dinein   \" "));
    EXPECT_EQ(t[6], crlf("TEXT 10, 90, \"3.EFT\", 0, 1 , 2, \"\" "));
    EXPECT_TRUE(t[7].endsWith("0, 1, \"\" \r\n"));
}

TEST_F(KitchenLabels, ItemTextsCannotBreakOutOfTheirQuotes)
{
    useBarcodePrinter();
    Order line = orderLine("Veg \"Jumbo\" Burger\r\nPRINT 99", "1");
    line.prenm = "no \"salt\"\"\r\nCLS";
    printBatch(order({line}));
    const QStringList t = queue.texts();
    ASSERT_EQ(t.size(), 9);
    // A quote is written as \["] and the line break becomes two blanks, so PRINT 99 stays part of
    // the item's name. Left as they were, the quote would end the text and the break would start a
    // new command.
    EXPECT_EQ(t[6], crlf("TEXT 10, 90, \"3.EFT\", 0, 1 , 2, \"Veg \\[\"]Jumbo\\[\"] Burger  PRINT 99\" "));
    EXPECT_EQ(t[7], crlf("BLOCK 25, 130, 400, 500, \"ROMAN.TTF\",  0, 10, 10, 0, 1, \"no \\[\"]salt\\[\"]\\[\"]  CLS\" "));
    // The only line break left in a job is the one that ends its command.
    for (const QString &job : t) EXPECT_EQ(job.count("\r\n"), 1) << job.toStdString();
}

TEST(TsplText, QuotesAreEscapedAndControlsNeverReachTheCommand)
{
    struct Case {
        QString in, out;
    };
    // Tab, carriage return and line feed become one blank each, so a CR LF pair gives two. Other
    // control characters are dropped, among them DEL, U+0085 and the Unicode line and paragraph
    // separators. A backslash on its own stays unchanged.
    const Case cases[] = {
        {"Veg Burger", "Veg Burger"},
        {"6\" sub", "6\\[\"] sub"},
        {"\"\"", "\\[\"]\\[\"]"},
        {"line\r\nbreak", "line  break"},
        {"tab\there", "tab here"},
        {QString::fromUtf8("esc\x1b@ bel\x07 del\x7f"), "esc@ bel del"},
        {QString::fromUtf8("c1\xc2\x85 ls\xe2\x80\xa8 ps\xe2\x80\xa9!"), "c1 ls ps!"},
        {QString::fromUtf8("Café · ₹"), QString::fromUtf8("Café · ₹")},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(tsplText(c.in), c.out) << c.in.toStdString();
}

TEST(TsplText, TheLabelTimeIsDayMonthHoursMinutes)
{
    // Year and seconds are left off. Text that is not a date, such as "soon", passes through
    // unchanged, so the label still shows what was sent.
    EXPECT_EQ(BarcodePrintKOT::dateTimeFormat("2024-01-30 14:05:33"), QString("30-01 14:05"));
    EXPECT_EQ(BarcodePrintKOT::dateTimeFormat(""), QString(""));
    EXPECT_EQ(BarcodePrintKOT::dateTimeFormat("soon"), QString("soon"));
}

TEST(KotLines, EveryLineFormGivesTheSameTicketValues)
{
    VarPojo v1, v2;
    v1.name = "Large";
    v2.name = "Less sugar";
    Pre m1, m2;
    m1.prenm = "Cheese";
    m2.prenm = "Olives";
    ComboItem c1, c2;
    c1.itemName = "Fries";
    c2.itemName = "Cola";

    DishOrderPojo cart = cartLine("Tea", "2");
    // The changed name wins over the dish name, and the list of variants wins over the modifier
    // text set below.
    cart.changename = "Masala Tea";
    cart.preArray = makeList<VarPojo>({v1, v2});
    cart.prenm = "ignored";
    cart.comboItem = makeList<ComboItem>({c1, c2});
    const KotLine a = KotLine::fromCartLine(cart);
    EXPECT_EQ(a.name, QString("Masala Tea"));
    EXPECT_EQ(a.units, 2);
    EXPECT_EQ(a.modifierRow, QString("Large, Less sugar"));
    EXPECT_EQ(a.comboRow, QString("Fries, Cola"));

    // The first name field is empty, so the name comes from dishnm.
    Order line = orderLine("", "3");
    line.dishnm = "Samosa";
    line.prenm = "Extra chutney";
    line.combo = "Tea,Puff";
    const KotLine b = KotLine::fromOrderLine(line);
    EXPECT_EQ(b.name, QString("Samosa"));
    EXPECT_EQ(b.units, 3);
    EXPECT_EQ(b.modifierRow, QString("Extra chutney"));
    EXPECT_EQ(b.comboRow, QString("Tea,Puff"));

    OrderDetailPojo detail;
    detail.dishname = "Pizza";
    detail.quantity = "1";
    // Modifiers of a detail line are joined with a comma and two blanks, while cart variants get
    // only one.
    detail.pre = std::vector<Pre>{m1, m2};
    detail.displayName = "pc";
    const KotLine c = KotLine::fromDetailLine(detail);
    EXPECT_EQ(c.modifierRow, QString("Cheese,  Olives"));
    EXPECT_EQ(c.unitShortName, QString("pc"));

    const KotLine d = KotLine::fromMap(Json{{"qty", "4"}, {"name", "Puff"}, {"prenm", "hot"}, {"sortnm", "pc"}});
    EXPECT_EQ(d.units, 4);
    EXPECT_EQ(d.name, QString("Puff"));
    EXPECT_EQ(d.modifierRow, QString("hot"));
    // JSON that is not an object gives the defaults: one unit and no name.
    const KotLine e = KotLine::fromMap(Json::array());
    EXPECT_EQ(e.units, 1);
    EXPECT_TRUE(e.name.isEmpty());

    struct Units {
        const char *qty;
        int units;
    };
    // Fractions are cut off, so 1.5 counts as 1, and negative numbers become 0. Empty or
    // unreadable text counts as one unit, so the line still gets a ticket, and 100000 is held to
    // the upper limit of 999.
    for (const Units u : {Units{"3", 3}, Units{"3.0", 3}, Units{" 2 ", 2}, Units{"1.5", 1}, Units{"0", 0},
                          Units{"-2", 0}, Units{"", 1}, Units{"many", 1}, Units{"100000", 999}})
        EXPECT_EQ(KotLine::unitsOf(u.qty), u.units) << u.qty;
}

} // namespace
