// Print jobs to a network printer, checked byte for byte at a capture server
// on 127.0.0.1.

#include "database/db_cuisine.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// ESC @, code table 16 (Latin-1), font A.
const QByteArray kInit = fromHex("1b 40 1b 74 10 1b 4d 00");
// ESC d 0 feeds no lines. A drawer-only job has no text, so this follows kInit directly and the
// kicks come after it.
const QByteArray kFeed0 = fromHex("1b 64 00");
// In ESC p the byte after 70 picks the drawer pin: 30 is pin 2 and 31 is pin 5. The two kicks
// differ in that byte alone.
const QByteArray kPin2 = fromHex("1b 70 30 33 30");
const QByteArray kPin5 = fromHex("1b 70 31 33 30");

// Call this before constructing the OtherPrintReceipt, because a request keeps the printer that
// was stored when it was made. An empty portText falls back to the number, so a record with an
// empty port has to be built by hand, as the unusable-record test does.
void useNetworkPrinter(quint16 port, const QString &paper = "80mm", const QString &portText = {})
{
    PrinterInfo info;
    info.papersize = paper;
    // Type "1" selects the TCP printer. The other tests use "2" for Bluetooth, "3" for USB and "4"
    // for an installed printer.
    info.deviceType = "1";
    info.ip = "127.0.0.1";
    info.port = portText.isEmpty() ? QString::number(port) : portText;
    KeyConst::saveString("cash_printer_info", info.toText());
}

// Pauses that the print code asks of Clock land in the manual clock, which lists them in
// requested(), and toasts land in feedback. The tests can therefore check both the waiting and the
// messages.
struct NetworkJob : ::testing::Test {
    ManualClock clock;
    RecordingFeedback feedback;
    void SetUp() override { Clock::install(&clock); }
    // Clock was given a pointer to a member of this fixture, so it must be reset before that
    // member is destroyed.
    void TearDown() override { Clock::install(nullptr); }
};

TEST_F(NetworkJob, DrawerKickIsSentOncePerCopyOnPinTwoOnly)
{
    struct Case { const char *copies; int kicks; };
    // An empty copy count prints one copy, the same as "1". Text that is no number is refused
    // instead, as a later test shows.
    for (const Case c : {Case{"", 1}, Case{"1", 1}, Case{"2", 2}, Case{"3", 3}}) {
        SCOPED_TRACE(c.copies);
        TcpCapture printer;
        useNetworkPrinter(printer.port());
        KeyConst::saveString("no_of_print", c.copies);
        OtherPrintReceipt request(nullptr, "p_placeorder");
        OtherPrintReceipt::Args args;
        args.openDrawer = true;
        EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
        // The bytes are compared only after the job has closed its connection, so a late kick
        // cannot be missed.
        ASSERT_TRUE(printer.waitForClosed(1));
        ASSERT_EQ(printer.connectionCount(), 1); // one connection for every copy
        // Set-up and feed go out once per job and only the kick repeats. For "2" that makes 8 + 3
        // + 2 * 5 = 21 bytes.
        QByteArray expected = kInit + kFeed0;
        for (int i = 0; i < c.kicks; ++i) expected += kPin2;
        EXPECT_EQ(hexBytes(printer.bytesOf(0)), hexBytes(expected));
        EXPECT_FALSE(printer.bytesOf(0).contains(kPin5));
        EXPECT_TRUE(feedback.toasts().empty());
    }
}

TEST_F(NetworkJob, WaitsBetweenCopiesAndBeforeClosing)
{
    TcpCapture printer;
    useNetworkPrinter(printer.port());
    KeyConst::saveString("no_of_print", "2");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    testenv::run(request.createOtherReceiptData(args));
    using ms = std::chrono::milliseconds;
    // The whole list is compared in order, so an added, dropped or swapped pause fails the test.
    // Two copies ask for 3 * 300 + 1200 = 2100 ms.
    EXPECT_EQ(clock.requested(), (std::vector<ms>{ms(300), ms(300), ms(300), ms(1200)}));
}

TEST_F(NetworkJob, ClosedPortIsTriedTwiceThenOneToast)
{
    const quint16 port = TcpCapture::closedPort();
    useNetworkPrinter(port);
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    EXPECT_FALSE(testenv::run(request.createOtherReceiptData(args)));
    // One 700 ms pause means exactly two attempts.
    using ms = std::chrono::milliseconds;
    EXPECT_EQ(clock.requested(), (std::vector<ms>{ms(700)}));
    // Both attempts fail, but the user sees a single message for the job.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer 127.0.0.1: connection failed"}));
}

TEST_F(NetworkJob, CashPrinterOffNeverConnects)
{
    TcpCapture printer;
    useNetworkPrinter(printer.port());
    KeyConst::saveString("cashprinter", "false");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    testenv::run(request.createOtherReceiptData(args));
    // Handles events that are still queued, so a connection made by mistake would be counted
    // before the check for zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(printer.connectionCount(), 0);
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{OtherPrintReceipt::translatePrint("disable_cash_printer", "Cash printer is turned off")}));
}

// Having no stored printer is a normal state and not an error: the job returns true and gives no
// feedback at all. A record that exists but cannot be used is treated differently, with a toast
// and an exception.
TEST_F(NetworkJob, NoPrinterRecordPrintsNothingSilently)
{
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
    EXPECT_TRUE(feedback.events.empty());
}

TEST_F(NetworkJob, UnusableRecordIsRefusedWithAToastAndNoConnection)
{
    TcpCapture printer;
    struct Case { const char *what; QString record; const char *copies; };
    PrinterInfo good;
    good.papersize = "80mm";
    good.deviceType = "1";
    good.ip = "127.0.0.1";
    good.port = QString::number(printer.port());
    PrinterInfo badPort = good;
    badPort.port = QString::number(printer.port()) + "x";
    PrinterInfo emptyPort = good;
    emptyPort.port = "";
    // The first three cases spoil the record. The last has a sound record and only a bad copy
    // count, yet it must end in the same PrinterInfoError.
    const Case cases[] = {
        {"port with letters", badPort.toText(), "1"},
        {"empty port", emptyPort.toText(), "1"},
        {"record not JSON", "{papersize:", "1"},
        {"copies not a number", good.toText(), "two"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The feedback recorder is shared by all rounds, so it is emptied to make the count of one
        // toast hold for each case.
        feedback.events.clear();
        KeyConst::saveString("cash_printer_info", c.record);
        KeyConst::saveString("no_of_print", c.copies);
        // The constructor stands outside the try block, so a bad record must not throw here. The
        // error has to come from the awaited call.
        OtherPrintReceipt request(nullptr, "p_placeorder");
        OtherPrintReceipt::Args args;
        args.openDrawer = true;
        bool threw = false;
        // The exception is caught inside the coroutine and passed out through threw. The closure
        // is a temporary that lives until the end of this full expression, which covers the whole
        // run() call.
        testenv::run([&]() -> QCoro::Task<void> {
            try {
                co_await request.createOtherReceiptData(args);
            } catch (const PrinterInfoError &) {
                threw = true;
            }
        }());
        EXPECT_TRUE(threw);
        EXPECT_EQ(feedback.toasts().size(), 1u);
        QCoreApplication::processEvents();
        EXPECT_EQ(printer.connectionCount(), 0);
    }
}

TEST_F(NetworkJob, OverlappingJobsKeepTheirOwnConnections)
{
    TcpCapture printer;
    useNetworkPrinter(printer.port());
    KeyConst::saveString("no_of_print", "2");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    // Both jobs are under way at once: each waits on its own connection.
    bool done1 = false, done2 = false;
    // The closures must outlive their coroutines.
    auto job1 = [&]() -> QCoro::Task<void> { co_await request.createOtherReceiptData(args); done1 = true; };
    auto job2 = [&]() -> QCoro::Task<void> { co_await request.createOtherReceiptData(args); done2 = true; };
    // A QCoro task starts at once and runs to its first suspension, so the first job is already
    // under way when the second one starts.
    auto t1 = job1();
    auto t2 = job2();
    ASSERT_TRUE(testenv::waitUntil([&] { return done1 && done2; }));
    ASSERT_TRUE(printer.waitForClosed(2));
    ASSERT_EQ(printer.connectionCount(), 2);
    // Both jobs send the same 21 bytes, so it does not matter which one connected first. Bytes
    // that strayed to the other connection would make both comparisons fail.
    const QByteArray expected = kInit + kFeed0 + kPin2 + kPin2;
    EXPECT_EQ(hexBytes(printer.bytesOf(0)), hexBytes(expected));
    EXPECT_EQ(hexBytes(printer.bytesOf(1)), hexBytes(expected));
}

int reprintRows()
{
    auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT COUNT(*) AS n FROM tbl_bill_reprint_log");
    // A query without a row gives -1, which cannot pass for an empty log of 0 rows.
    return row ? rec::valueTextForm(row->get("n")).toInt() : -1;
}

TEST_F(NetworkJob, ReprintIsLoggedBeforePrintingButNotWhenThePrinterIsOff)
{
    auto order = std::make_shared<SendOrderPojo>(
        SendOrderPojo::fromJson(Json{{"order_id", "9"}, {"order_no", "INV-9"}, {"grand_total", "10"}}));
    OtherPrintReceipt::Args args;
    args.orderJson = order;
    args.dupRec = true;

    KeyConst::saveString("cashprinter", "false");
    useNetworkPrinter(TcpCapture::closedPort());
    {
        OtherPrintReceipt request(nullptr, "p_localdetail");
        testenv::run(request.createOtherReceiptData(args));
    }
    // The switch is checked before the log is written, so a reprint refused here leaves no row.
    EXPECT_EQ(reprintRows(), 0);

    // Switched on but unreachable: the reprint stays on record.
    KeyConst::saveString("cashprinter", "true");
    OtherPrintReceipt request(nullptr, "p_localdetail");
    // The job fails for lack of a connection, but the row must already be there: logging comes
    // before connecting and is not undone.
    EXPECT_FALSE(testenv::run(request.createOtherReceiptData(args)));
    EXPECT_EQ(reprintRows(), 1);
    // With dupRec off the same order is no reprint, so the count has to stay at 1.
    args.dupRec = false;
    testenv::run(request.createOtherReceiptData(args));
    EXPECT_EQ(reprintRows(), 1);
}

TEST_F(NetworkJob, RequestKeepsThePrinterItWasMadeWith)
{
    TcpCapture first, second;
    useNetworkPrinter(first.port());
    // The printer record is taken at this point. Saving another one afterwards must not redirect
    // the job.
    OtherPrintReceipt request(nullptr, "p_placeorder");
    useNetworkPrinter(second.port()); // changed in the set-up screen afterwards
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    testenv::run(request.createOtherReceiptData(args));
    ASSERT_TRUE(first.waitForClosed(1));
    EXPECT_EQ(second.connectionCount(), 0);
}

} // namespace
