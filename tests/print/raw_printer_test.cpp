// Raw jobs to installed printers through a recording spooler, and the
// Bluetooth and USB transports through recording doubles: what is sent, how
// often, and that failures are reported.

#include "helper/clock.h"
#include "database/key_const.h"
#include "platform/printer_transport.h"
#include "platform/printer_transport_spooler.h"
#include "print/other_print_receipt.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Mirrors the spooler calls and keeps a log of them.
class RecordingSpooler final : public RawPrinterPort {
public:
    // The object installs itself for as long as it lives. Declare it before any USBPrinterManager,
    // so that the manager is destroyed first and can still close its handle through it.
    RecordingSpooler() { RawPrinterPort::install(this); }
    ~RecordingSpooler() override { RawPrinterPort::install(nullptr); }

    std::vector<InstalledPrinter> installedPrinters() override { return printers; }
    // Each attempt is logged, even for an unknown name. Handles count up from 1, which leaves 0
    // free to mean that the open failed.
    Handle openPrinter(const QString &name) override
    {
        log.push_back("open " + name);
        for (auto &p : printers)
            if (p.name == name) { ++openHandles; return ++lastHandle; }
        return 0;
    }
    quint32 startDocPrinter(Handle, const QString &doc, const QString &type) override
    {
        log.push_back("startDoc " + doc + " " + type);
        // Zero reports failure, and any other value is a job id.
        return failStartDoc ? 0 : 7;
    }
    bool startPagePrinter(Handle) override { log.push_back("startPage"); return true; }
    // The data is logged and kept even when failWrite is set, and written still gets the full
    // size. Only the return value tells of the failure, so docs shows what was offered and not
    // what was accepted.
    bool writePrinter(Handle, const QByteArray &data, quint32 *written) override
    {
        log.push_back("write " + QString::number(data.size()));
        docs.push_back(data);
        *written = quint32(data.size());
        return !failWrite;
    }
    bool endPagePrinter(Handle) override { log.push_back("endPage"); return !failEndPage; }
    bool endDocPrinter(Handle) override { log.push_back("endDoc"); return !failEndDoc; }
    // A reason is given only for the two failures at the end of a document. Failed starts and
    // writes leave it empty.
    QString lastError(Handle) const override { return failEndPage || failEndDoc ? QStringLiteral("Forbidden") : QString(); }
    // A second close of the same handle would push openHandles to -1, so the checks for 0 catch
    // double closes as well as leaks.
    bool closePrinter(Handle) override { log.push_back("close"); --openHandles; return true; }

    std::vector<InstalledPrinter> printers{{"Receipt", "usb://receipt"}};
    std::vector<QString> log;
    std::vector<QByteArray> docs;
    bool failStartDoc = false, failWrite = false, failEndPage = false, failEndDoc = false;
    int openHandles = 0;
    Handle lastHandle = 0;
};

USBPrinter named(const QString &n)
{
    USBPrinter p;
    p.name = n;
    return p;
}

TEST(UsbPrinterManager, EmptyJobIsACompleteDocumentAndCloseAfterReleases)
{
    RecordingSpooler spooler;
    USBPrinterManager m(named("Receipt"));
    // The second argument asks for the printer to be closed after the job. An empty list still
    // goes through every spooler step, with a write of 0 bytes.
    EXPECT_EQ(testenv::run(m.writeBytes(std::vector<int>{}, true)), ConnectionResponse::success);
    EXPECT_EQ(spooler.log, (std::vector<QString>{"open Receipt", "startDoc My Document RAW", "startPage", "write 0",
                                                 "endPage", "endDoc", "close"}));
    EXPECT_FALSE(m.isConnected());
    EXPECT_EQ(spooler.openHandles, 0);
}

TEST(UsbPrinterManager, JobsShareOneOpenHandleUntilClosed)
{
    RecordingSpooler spooler;
    {
        USBPrinterManager m(named("Receipt"));
        testenv::run(m.writeBytes(std::vector<int>{1, 2}, false));
        testenv::run(m.writeBytes(std::vector<int>{3}, false));
        EXPECT_TRUE(m.isConnected());
        // Both jobs passed false, so the second one must reuse the handle of the first instead of
        // opening another.
        EXPECT_EQ(std::count(spooler.log.begin(), spooler.log.end(), QString("open Receipt")), 1);
        EXPECT_EQ(spooler.openHandles, 1);
    }
    // A manager that goes away does not leak its handle.
    EXPECT_EQ(spooler.openHandles, 0);
}

TEST(UsbPrinterManager, FailuresCloseAndTheNextJobReopens)
{
    RecordingSpooler spooler;
    USBPrinterManager m(named("Receipt"));
    spooler.failStartDoc = true;
    // The job did not ask for a close, but a failure releases the handle anyway, so the next job
    // does not start on a broken one.
    EXPECT_EQ(testenv::run(m.writeBytes(std::vector<int>{1}, false)), ConnectionResponse::startDocFailed);
    EXPECT_EQ(spooler.openHandles, 0);
    spooler.failStartDoc = false;
    spooler.failWrite = true;
    EXPECT_EQ(testenv::run(m.writeBytes(std::vector<int>{1}, false)), ConnectionResponse::writeFailed);
    EXPECT_EQ(spooler.openHandles, 0);
    // Two failed jobs mean two opens, which proves that the second did not go on with the handle
    // of the first.
    EXPECT_EQ(std::count(spooler.log.begin(), spooler.log.end(), QString("open Receipt")), 2);
}

// The spooler may refuse the job once it has the whole document (CUPS
// answers the finished document): that job was not printed.
TEST(UsbPrinterManager, AJobRefusedAtTheEndOfTheDocumentIsAFailureWithTheReason)
{
    for (const bool atEndDoc : {false, true}) {
        SCOPED_TRACE(atEndDoc ? "end of the job" : "end of the document");
        // Spooler and manager are new in each round, so exactly one failure flag is set and no
        // handle carries over.
        RecordingSpooler spooler;
        (atEndDoc ? spooler.failEndDoc : spooler.failEndPage) = true;
        USBPrinterManager m(named("Receipt"));
        // Only success is ruled out. Which failure code the manager picks is left open here.
        EXPECT_NE(testenv::run(m.writeBytes(QByteArray("\x1b\x40hi\n"), true)), ConnectionResponse::success);
        // The handle is closed by now, so the manager must have fetched the reason before closing.
        EXPECT_EQ(m.lastError(), "Forbidden");
        EXPECT_FALSE(m.isConnected());
        EXPECT_EQ(spooler.openHandles, 0);
    }
}

// The two failures stay distinct: a name the spooler does not know gives openFailed, while a
// printer without a name gives openError. Neither may get as far as a write.
TEST(UsbPrinterManager, UnknownPrinterAndNamelessPrinter)
{
    RecordingSpooler spooler;
    USBPrinterManager unknown(named("Gone"));
    EXPECT_EQ(testenv::run(unknown.writeBytes(std::vector<int>{1}, true)), ConnectionResponse::openFailed);
    USBPrinterManager nameless(USBPrinter{});
    EXPECT_EQ(testenv::run(nameless.connect()), ConnectionResponse::openError);
    EXPECT_TRUE(spooler.docs.empty());
}

TEST(UsbPrinterManager, BytesAreCutToTheirLowEightBitsAndListMapsPrinters)
{
    RecordingSpooler spooler;
    // 0x141 keeps 0x41, 256 becomes 0 and -1 becomes 0xff. The length 4 is given because the zero
    // byte would otherwise end the literal after two bytes.
    EXPECT_EQ(IntParsing::toUint8({0x41, 0x141, 256, -1}), QByteArray("\x41\x41\x00\xff", 4));
    auto list = testenv::run(USBPrinterManager::discover());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QString("Receipt"));
    EXPECT_EQ(list[0].address, QString("usb://receipt"));
    EXPECT_EQ(list[0].type, 0);
}

// Connect and write finish without suspending, so jobs cannot overlap on this double.
// SlowBluetooth serves for that.
class RecordingBluetooth final : public BluetoothPrinterPort {
public:
    RecordingBluetooth() { BluetoothPrinterPort::install(this); }
    ~RecordingBluetooth() override { BluetoothPrinterPort::install(nullptr); }
    // The address is noted before the answer, so refused connections are listed too.
    QCoro::Task<bool> connect(QString address) override { connected.push_back(address); co_return canConnect; }
    QCoro::Task<bool> write(QByteArray bytes) override { writes.push_back(bytes); co_return writeOk; }
    void disconnect() override { ++disconnects; }
    bool canConnect = true, writeOk = true;
    std::vector<QString> connected;
    std::vector<QByteArray> writes;
    int disconnects = 0;
};

class RecordingUsb final : public UsbPrinterPort {
public:
    RecordingUsb() { UsbPrinterPort::install(this); }
    ~RecordingUsb() override { UsbPrinterPort::install(nullptr); }
    // Discovery finds nothing, so a job that still sends must take its device from the saved
    // record and not from this list.
    QCoro::Task<std::vector<UsbDeviceRecord>> discover() override { ++discovers; co_return {}; }
    QCoro::Task<bool> send(UsbDeviceRecord p, QByteArray bytes) override
    {
        sent.push_back({p, bytes});
        co_return sendOk;
    }
    void stopDiscovery() override { ++stops; }
    bool sendOk = true;
    int discovers = 0, stops = 0;
    std::vector<std::pair<UsbDeviceRecord, QByteArray>> sent;
};

// PrinterInfo holds the device as a text, so the JSON object is dumped before it is stored. Call
// this before drawerJob, which makes its request from the stored record.
void saveRecord(const QString &type, const Json &device, const QString &paper = "80mm")
{
    PrinterInfo info;
    info.papersize = paper;
    info.deviceType = type;
    info.device = qs(device.dump());
    KeyConst::saveString("cash_printer_info", info.toText());
}

bool drawerJob()
{
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    return testenv::run(request.createOtherReceiptData(args));
}

// These transports get both kicks, pin 5 first and then pin 2, with no set-up or feed bytes. The
// network job sends pin 2 only, after its set-up.
const QByteArray kKick = fromHex("1b 70 31 33 30 1b 70 30 33 30");

struct ByteListJob : ::testing::Test {
    ManualClock clock;
    RecordingFeedback feedback;
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
};

TEST_F(ByteListJob, BluetoothWritesOneBuildPerCopy)
{
    RecordingBluetooth bt;
    saveRecord("2", Json{{"remoteId", "00:11:22:33:44:55"}, {"name", "BT"}});
    KeyConst::saveString("no_of_print", "3");
    EXPECT_TRUE(drawerJob());
    EXPECT_EQ(bt.connected, (std::vector<QString>{"00:11:22:33:44:55"}));
    // Each copy is a write of its own, 10 bytes long, and all three share one connection.
    ASSERT_EQ(bt.writes.size(), 3u);
    for (auto &w : bt.writes) { EXPECT_EQ(hexBytes(w), hexBytes(kKick)); }
    EXPECT_EQ(bt.disconnects, 1);
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(ByteListJob, BluetoothFailuresAreReported)
{
    struct Case { bool connect, write; size_t writes; };
    // A refused connection allows no write. A failed write ends the job, so there is 1 write
    // although 2 copies were asked for.
    for (const Case c : {Case{false, true, 0}, Case{true, false, 1}}) {
        RecordingBluetooth bt;
        bt.canConnect = c.connect;
        bt.writeOk = c.write;
        feedback.events.clear();
        saveRecord("2", Json{{"remoteId", "00:11:22:33:44:55"}, {"name", "BT"}});
        KeyConst::saveString("no_of_print", "2");
        EXPECT_FALSE(drawerJob());
        EXPECT_EQ(bt.writes.size(), c.writes);
        EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer 00:11:22:33:44:55: connection failed"}));
        // The port is released on both paths, even when the connection was never made.
        EXPECT_EQ(bt.disconnects, 1);
    }
}

// A printer that takes its time over each write: the write completes when
// the test's clock passes 500 ms.
class SlowBluetooth final : public BluetoothPrinterPort {
public:
    SlowBluetooth() { BluetoothPrinterPort::install(this); }
    ~SlowBluetooth() override { BluetoothPrinterPort::install(nullptr); }
    QCoro::Task<bool> connect(QString) override
    {
        // An overlap is written into the log under its own text, so it shows up when the test
        // compares the log.
        log.push_back(open ? "connect while another job has the port" : "connect");
        open = true;
        co_return true;
    }
    QCoro::Task<bool> write(QByteArray) override
    {
        log.push_back("write");
        co_await Clock::current().delay(std::chrono::milliseconds(500));
        // Read after the delay: if another job has disconnected in the meantime, this write
        // reports failure.
        co_return open;
    }
    void disconnect() override
    {
        log.push_back("disconnect");
        open = false;
    }
    bool open = false;
    std::vector<std::string> log;
};

TEST_F(ByteListJob, BluetoothJobsTakeTheSharedPortOneAtATime)
{
    SlowBluetooth bt;
    // Time moves only when the test advances it, so the first write is still pending when the
    // second job starts.
    clock.setAutoAdvance(false);
    saveRecord("2", Json{{"remoteId", "00:11:22:33:44:55"}, {"name", "BT"}});
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    // The sale's receipt and a reprint asked for while it is still printing.
    std::optional<bool> first, second;
    // The results are passed by reference and the captures live in the closure, so both must
    // outlive the tasks. They do, because they are declared before t1 and t2.
    auto job = [&](std::optional<bool> &result) -> QCoro::Task<void> {
        result = co_await request.createOtherReceiptData(args);
    };
    auto t1 = job(first);
    auto t2 = job(second);
    ASSERT_TRUE(testenv::waitUntil([&] {
        // Each poll moves the clock by 100 ms, so a single 500 ms write needs at least five polls.
        clock.advance(std::chrono::milliseconds(100));
        // This asks whether both results are present, not whether they are true. A failed job also
        // ends the wait and is then caught by the checks below.
        return first && second;
    }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    // The second connect must come after the first disconnect. No copy count was stored, so each
    // job writes once.
    EXPECT_EQ(bt.log, (std::vector<std::string>{"connect", "write", "disconnect", "connect", "write", "disconnect"}));
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(ByteListJob, UsbPrintsOneCopyAndReportsFailure)
{
    RecordingUsb usb;
    const Json dev = {{"address", "1:4"}, {"name", "TM"}, {"connectionType", "USB"}, {"isConnected", nullptr},
                      {"vendorId", "1208"}, {"productId", "3623"}};
    saveRecord("3", dev);
    KeyConst::saveString("no_of_print", "3");
    EXPECT_TRUE(drawerJob());
    // The copy count of 3 is ignored for USB: one send per job.
    ASSERT_EQ(usb.sent.size(), 1u);
    EXPECT_EQ(usb.sent[0].first.vendorId, QString("1208"));
    EXPECT_EQ(usb.sent[0].first.productId, QString("3623"));
    EXPECT_EQ(hexBytes(usb.sent[0].second), hexBytes(kKick));
    EXPECT_EQ(usb.discovers, 1);
    // Discovery is stopped as often as it was started. Both counts are taken before the second job
    // runs.
    EXPECT_EQ(usb.stops, 1);

    usb.sendOk = false;
    EXPECT_FALSE(drawerJob());
    // The list holds one entry, so the successful job added none. USB messages name the printer,
    // where Bluetooth ones give the address.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer TM: connection failed"}));
}

// No double is installed here, so the job goes through the real USB port code. An absent device
// must end in the normal failure message and not in an exception.
TEST_F(ByteListJob, RealUsbWithNoSuchDeviceIsAFailure)
{
    const Json dev = {{"address", "9:9"}, {"name", "Missing"}, {"connectionType", "USB"}, {"isConnected", false},
                      {"vendorId", "65534"}, {"productId", "65533"}};
    saveRecord("3", dev);
    EXPECT_FALSE(drawerJob());
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer Missing: connection failed"}));
}

TEST_F(ByteListJob, InstalledPrinterGetsOneDocumentPerCopyAndIsReleased)
{
    RecordingSpooler spooler;
    saveRecord("4", PrinterInfo::installedDevice(named("Receipt")));
    KeyConst::saveString("no_of_print", "2");
    EXPECT_TRUE(drawerJob());
    // Two copies make two documents through a single open, and the handle is closed only after the
    // last one.
    ASSERT_EQ(spooler.docs.size(), 2u);
    for (auto &d : spooler.docs) { EXPECT_EQ(hexBytes(d), hexBytes(kKick)); }
    EXPECT_EQ(std::count(spooler.log.begin(), spooler.log.end(), QString("open Receipt")), 1);
    EXPECT_EQ(spooler.openHandles, 0);
    EXPECT_EQ(spooler.log.back(), QString("close"));
}

TEST_F(ByteListJob, InstalledPrinterThatIsGoneIsReported)
{
    RecordingSpooler spooler;
    saveRecord("4", PrinterInfo::installedDevice(named("Old name")));
    EXPECT_FALSE(drawerJob());
    // The open fails for a name the spooler does not list, so nothing is written and the message
    // uses the name from the saved record.
    EXPECT_TRUE(spooler.docs.empty());
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer Old name: connection failed"}));
}

// A type outside "1" to "4" counts as nothing to do and returns true, as a missing record does.
// The three doubles are installed to show that none of these transports is touched.
TEST_F(ByteListJob, UnknownDeviceTypePrintsNothing)
{
    RecordingSpooler spooler;
    RecordingBluetooth bt;
    RecordingUsb usb;
    saveRecord("7", Json::object());
    EXPECT_TRUE(drawerJob());
    EXPECT_TRUE(spooler.log.empty());
    EXPECT_TRUE(bt.connected.empty());
    EXPECT_TRUE(usb.sent.empty());
}

} // namespace
