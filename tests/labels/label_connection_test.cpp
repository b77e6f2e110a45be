// The saved label printer and its connections: the profile's JSON, its
// display name, and connecting, sending and closing over each transport
// (a capture server on 127.0.0.1, recording Bluetooth, USB and queue doubles).

#include "database/key_const.h"
#include "helper/clock.h"
#include "labels/label_printer_profile.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the Bluetooth port as long as it lives: the constructor installs it and the
// destructor puts null back. A second one alive at the same time would displace the first.
class RecordingBluetooth final : public BluetoothPrinterPort {
public:
    RecordingBluetooth() { BluetoothPrinterPort::install(this); }
    ~RecordingBluetooth() override { BluetoothPrinterPort::install(nullptr); }
    // The address is noted before the result is decided, so refused attempts are counted too.
    QCoro::Task<bool> connect(QString address) override { connected.push_back(address); co_return canConnect; }
    // Bytes are recorded even when the write is set to fail, which lets a test tell a failed write
    // from one that never reached the port.
    QCoro::Task<bool> write(QByteArray bytes) override { writes.push_back(bytes); co_return writeOk; }
    QCoro::Task<std::vector<BluetoothDeviceRecord>> paired() override
    {
        co_return std::vector<BluetoothDeviceRecord>(devices); // a copy (see RecordingUsb)
    }
    void disconnect() override { ++disconnects; }
    bool canConnect = true, writeOk = true;
    std::vector<BluetoothDeviceRecord> devices;
    std::vector<QString> connected;
    std::vector<QByteArray> writes;
    int disconnects = 0;
};

class RecordingUsb final : public UsbPrinterPort {
public:
    RecordingUsb() { UsbPrinterPort::install(this); }
    ~RecordingUsb() override { UsbPrinterPort::install(nullptr); }
    QCoro::Task<std::vector<UsbDeviceRecord>> discover() override
    {
        ++discovers;
        // The count includes the current scan, so emptyScans of 4 gives three empty scans and the
        // devices on the fourth; 0 gives them at once.
        if (discovers < emptyScans) co_return {};
        // A copy: GCC 12 moves a member named in co_return.
        co_return std::vector<UsbDeviceRecord>(devices);
    }
    QCoro::Task<bool> send(UsbDeviceRecord p, QByteArray bytes) override
    {
        // Recorded whatever sendOk says, so a failed print still shows as one attempt.
        sent.push_back({p, bytes});
        co_return sendOk;
    }
    void stopDiscovery() override { ++stops; }
    std::vector<UsbDeviceRecord> devices;
    int emptyScans = 0; // scans that find nothing before the devices show
    bool sendOk = true;
    int discovers = 0, stops = 0;
    std::vector<std::pair<UsbDeviceRecord, QByteArray>> sent;
};

// Plays the print queue with its Windows-style calls. Handles opened and closed are balanced in
// one counter, and only data that reaches writePrinter ends up in docs.
class RecordingQueue final : public RawPrinterPort {
public:
    RecordingQueue() { RawPrinterPort::install(this); }
    ~RecordingQueue() override { RawPrinterPort::install(nullptr); }
    std::vector<InstalledPrinter> installedPrinters() override
    {
        // Stands for a print service that cannot be asked at all, as opposed to one with no
        // printers.
        if (failList) throw std::runtime_error("spooler down");
        return printers;
    }
    Handle openPrinter(const QString &name) override
    {
        for (auto &p : printers)
            if (p.name == name) {
                opened.push_back(name);
                ++open;
                // Any value other than 0 would do as a handle; 0 is the answer for a name not in
                // the list.
                return 9;
            }
        return 0;
    }
    // 0 means that the document was not started, any other number is its job id.
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return failDoc ? 0 : 1; }
    bool startPagePrinter(Handle) override { return true; }
    bool writePrinter(Handle, const QByteArray &data, quint32 *written) override
    {
        docs.push_back(data);
        *written = quint32(data.size());
        return true;
    }
    bool endPagePrinter(Handle) override { return true; }
    bool endDocPrinter(Handle) override { return true; }
    bool closePrinter(Handle) override { --open; return true; }
    std::vector<InstalledPrinter> printers;
    std::vector<QString> opened;
    std::vector<QByteArray> docs;
    bool failDoc = false, failList = false;
    int open = 0;
};

// The ids stay texts because tests give them both in decimal and in hexadecimal form. The name
// doubles as the address.
UsbDeviceRecord usb(const QString &name, const QString &vid, const QString &pid)
{
    UsbDeviceRecord r;
    r.name = name;
    r.address = name;
    r.vendorId = vid;
    r.productId = pid;
    return r;
}

TEST(LabelPrinterProfileRead, SettingTexts)
{
    struct Case { const char *text; bool some; };
    // A number as host or a boolean as btName rejects the whole profile, while an empty object is
    // a valid one with nothing set.
    for (const Case c : {Case{"", false}, Case{"null", false}, Case{"[1]", false}, Case{"{bad", false},
                         Case{"\"x\"", false}, Case{R"({"host":5})", false}, Case{R"({"btName":true})", false},
                         Case{"{}", true}}) {
        SCOPED_TRACE(c.text);
        KeyConst::saveString("label_printer_profile", QString::fromUtf8(c.text));
        const auto p = testenv::run(LabelPrinterProfile::load());
        EXPECT_EQ(p.has_value(), c.some);
        if (p) {
            // With no members given, each field must have the value of a newly made profile.
            EXPECT_EQ(*p, LabelPrinterProfile());
        }
    }
}

TEST(LabelPrinterProfileRead, Members)
{
    // Holds members of unexpected kinds that do not reject the profile; each is converted,
    // replaced by a default or left unset.
    const auto p = LabelPrinterProfile::fromText(QStringLiteral(
        R"({"protocol":"ESCPOS","transport":"serial","host":"10.0.0.5","port":"9100","usbVendorId":1155,)"
        R"("usbProductId":"0x5743","winDeviceId":3.9,"btMac":null})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->protocol, LabelProtocol::tspl); // only "escpos" exactly
    // "serial" is not a known transport, and an unknown one becomes network.
    EXPECT_EQ(p->transport, LabelTransport::network);
    EXPECT_EQ(p->host, QString("10.0.0.5"));
    EXPECT_EQ(p->port, std::nullopt); // a text is no port
    // An id written as a number is kept as its decimal text.
    EXPECT_EQ(p->usbVendorId, QString("1155"));
    EXPECT_EQ(p->usbProductId, QString("0x5743"));
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(p->winDeviceId, 3);
    EXPECT_EQ(p->btMac, std::nullopt);

    struct Case { const char *transport; LabelTransport t; };
    // The names must match in case too, so "USB" counts as unknown and ends up as network.
    for (const Case c : {Case{"network", LabelTransport::network}, Case{"bluetooth", LabelTransport::bluetooth},
                         Case{"usb", LabelTransport::usb}, Case{"winInstalled", LabelTransport::winInstalled},
                         Case{"USB", LabelTransport::network}}) {
        const auto q = LabelPrinterProfile::fromText(QStringLiteral(R"({"protocol":"escpos","transport":"%1"})").arg(c.transport));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->transport, c.t) << c.transport;
        EXPECT_EQ(q->protocol, LabelProtocol::escpos);
    }
}

TEST(LabelPrinterProfileWrite, AllTwelveMembersInOrderAndBack)
{
    LabelPrinterProfile p;
    p.protocol = LabelProtocol::escpos;
    p.transport = LabelTransport::usb;
    p.usbVendorId = "1155";
    p.usbName = "XP-365B";
    // Compared as text, so the order of the members is fixed as well, and unset ones are written
    // as null instead of being left out.
    EXPECT_EQ(rec::dump(p.toJson()),
              QStringLiteral(R"({"protocol":"escpos","transport":"usb","host":null,"port":null,"btMac":null,)"
                             R"("btName":null,"usbVendorId":"1155","usbProductId":null,"usbName":"XP-365B",)"
                             R"("winName":null,"winAddress":null,"winDeviceId":null})"));
    testenv::run(p.save());
    EXPECT_EQ(testenv::run(LabelPrinterProfile::load()), p);
    LabelPrinterProfile net;
    net.host = "192.0.2.7";
    net.port = 9101;
    net.winDeviceId = 4;
    // Covers the members that are numbers, port and winDeviceId, which must come back as numbers.
    EXPECT_EQ(LabelPrinterProfile::fromText(rec::dump(net.toJson())), net);
}

TEST(LabelPrinterProfileName, DisplayNames)
{
    auto make = [](LabelTransport t) {
        LabelPrinterProfile p;
        p.transport = t;
        return p;
    };
    LabelPrinterProfile net = make(LabelTransport::network);
    net.host = "192.0.2.7";
    // With no port set, the name shows 9100.
    EXPECT_EQ(net.displayName(), "Network 192.0.2.7:9100");
    net.port = 6101;
    EXPECT_EQ(net.displayName(), "Network 192.0.2.7:6101");
    LabelPrinterProfile bt = make(LabelTransport::bluetooth);
    EXPECT_EQ(bt.displayName(), "Bluetooth");
    bt.btMac = "00:11:22:33:44:55";
    EXPECT_EQ(bt.displayName(), "00:11:22:33:44:55");
    // An empty name counts as none, so the address is still shown.
    bt.btName = "";
    EXPECT_EQ(bt.displayName(), "00:11:22:33:44:55");
    bt.btName = "TSC Alpha";
    EXPECT_EQ(bt.displayName(), "TSC Alpha");
    LabelPrinterProfile u = make(LabelTransport::usb);
    EXPECT_EQ(u.displayName(), "USB printer");
    u.usbName = "XP-365B";
    EXPECT_EQ(u.displayName(), "XP-365B");
    LabelPrinterProfile w = make(LabelTransport::winInstalled);
    w.winName = "";
    EXPECT_EQ(w.displayName(), "Installed printer");
    w.winName = "Zebra";
    EXPECT_EQ(w.displayName(), "Zebra");
}

TEST(LabelConnectionNetwork, ConnectSendCloseAndRefusals)
{
    TcpCapture printer;
    LabelPrinterProfile p;
    EXPECT_EQ(testenv::run(p.connect()), nullptr); // no host
    p.host = "127.0.0.1";
    // A port with nobody listening, so the attempt fails by refusal and not by waiting.
    p.port = TcpCapture::closedPort();
    EXPECT_EQ(testenv::run(p.connect()), nullptr); // refused at once
    p.port = printer.port();
    std::unique_ptr<LabelConnection> conn = testenv::run(p.connect());
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->transport(), LabelTransport::network);
    EXPECT_TRUE(testenv::run(conn->send("SIZE 50 mm, 25 mm\r\n")));
    EXPECT_TRUE(testenv::run(conn->send(QByteArray(200000, 'x')))); // waits until it has all left
    testenv::run(conn->close());
    // A closed connection has no transport any more, and the send below fails without reaching the
    // printer.
    EXPECT_EQ(conn->transport(), std::nullopt);
    EXPECT_FALSE(testenv::run(conn->send("x")));
    // The bytes are counted only after the connection has closed, as part of them may still be on
    // the way before that.
    ASSERT_TRUE(printer.waitForClosed(1));
    // The SIZE line is 17 characters plus the line end of two, 19 in all, and the large block
    // follows it complete.
    EXPECT_EQ(printer.bytesOf(0).size(), 19 + 200000);
    LabelConnection never;
    EXPECT_FALSE(testenv::run(never.send("x")));
    testenv::run(never.close()); // closing nothing is fine
}

TEST(LabelConnectionBluetooth, ThroughTheSharedFacility)
{
    RecordingBluetooth bt;
    LabelPrinterProfile p;
    p.transport = LabelTransport::bluetooth;
    EXPECT_EQ(testenv::run(p.connect()), nullptr); // no address
    p.btMac = "00:11:22:33:44:55";
    bt.canConnect = false;
    EXPECT_EQ(testenv::run(p.connect()), nullptr);
    bt.canConnect = true;
    auto conn = testenv::run(p.connect());
    ASSERT_NE(conn, nullptr);
    // Two attempts, the refused one and the accepted one. The call without an address never got to
    // the port.
    EXPECT_EQ(bt.connected, (std::vector<QString>{"00:11:22:33:44:55", "00:11:22:33:44:55"}));
    EXPECT_TRUE(testenv::run(conn->send("abc")));
    bt.writeOk = false;
    EXPECT_FALSE(testenv::run(conn->send("def")));
    testenv::run(conn->close());
    EXPECT_EQ(bt.disconnects, 1);
    EXPECT_FALSE(testenv::run(conn->send("ghi")));
    // "def" is here because the port itself failed it; "ghi" is not, since a closed connection
    // does not pass it on.
    EXPECT_EQ(bt.writes, (std::vector<QByteArray>{"abc", "def"}));

    bt.devices = {{"TSC Alpha", "00:11:22:33:44:55"}};
    const auto paired = testenv::run(LabelConnection::pairedBluetooth());
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_EQ(paired[0].name, "TSC Alpha");
}

// Puts a manual clock in place of the real one, so the scans' waiting can be measured exactly.
// TearDown takes it out again before the clock, a member of the fixture, is destroyed.
struct LabelConnectionUsb : ::testing::Test {
    ManualClock clock;
    RecordingUsb port;
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
};

TEST_F(LabelConnectionUsb, MatchesIdsAnUnsetIdMatchingAny)
{
    // The same ids appear in two notations: 0x0fe6 is 4070 and 0x811e is 33054. Matching has to go
    // by value, not by text.
    port.devices = {usb("first", "1155", "22339"), usb("second", "0x0fe6", "0x811e")};
    struct Case { OptText vid, pid; const char *expected; };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "first"},
        {"4070", std::nullopt, "second"},     // 0x0fe6 in decimal
        {std::nullopt, "0x811E", "second"},
        {"1155", "22339", "first"},
        {"1155", "33054", nullptr},          // no printer has both
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vid.value_or("-").toStdString() + " " + c.pid.value_or("-").toStdString());
        LabelPrinterProfile p;
        p.transport = LabelTransport::usb;
        p.usbVendorId = c.vid;
        p.usbProductId = c.pid;
        // The port is shared by all cases, so earlier jobs are removed before the count below.
        port.sent.clear();
        auto conn = testenv::run(p.connect());
        if (!c.expected) {
            EXPECT_EQ(conn, nullptr);
            continue;
        }
        ASSERT_NE(conn, nullptr);
        EXPECT_TRUE(testenv::run(conn->send("job")));
        ASSERT_EQ(port.sent.size(), 1u);
        // With neither id set both printers match, and the first in the list is taken.
        EXPECT_EQ(port.sent[0].first.name, c.expected);
    }
    EXPECT_GE(port.stops, 1); // the scan is stopped once it found printers
}

TEST_F(LabelConnectionUsb, ScansForFiveSecondsAtMost)
{
    port.devices = {usb("late", "1", "2")};
    port.emptyScans = 4; // shows up on the fourth scan
    // Three scans find nothing and the fourth finds the printer, still within the time allowed.
    EXPECT_EQ(testenv::run(LabelConnection::discoverUsb()).size(), 1u);
    EXPECT_EQ(port.discovers, 4);

    port.discovers = 0;
    port.emptyScans = 1000; // never
    const QDateTime start = clockNow();
    EXPECT_TRUE(testenv::run(LabelConnection::discoverUsb()).empty());
    // The manual clock makes the limit exact: the search gives up at 5000 ms and returns an empty
    // list.
    EXPECT_EQ(start.msecsTo(clockNow()), 5000);
    LabelPrinterProfile p;
    p.transport = LabelTransport::usb;
    // Connecting runs into the same limit and gives null, as no printer turned up.
    EXPECT_EQ(testenv::run(p.connect()), nullptr);
}

TEST_F(LabelConnectionUsb, FailedPrintIsReported)
{
    port.devices = {usb("only", "1", "2")};
    LabelPrinterProfile p;
    p.transport = LabelTransport::usb;
    auto conn = testenv::run(p.connect());
    ASSERT_NE(conn, nullptr);
    port.sendOk = false;
    EXPECT_FALSE(testenv::run(conn->send("job")));
    testenv::run(conn->close());
    EXPECT_FALSE(testenv::run(conn->send("job")));
    // The one entry is the job the port failed; the job after closing was not handed to it.
    EXPECT_EQ(port.sent.size(), 1u);
}

TEST(LabelConnectionInstalled, MatchByNameOrAddressAndQueueFailures)
{
    RecordingQueue queue;
    queue.printers = {{"Receipt", "ipp://localhost/printers/Receipt"}, {"Zebra ZD220", "ipp://localhost/printers/zebra"}};
    LabelPrinterProfile p;
    p.transport = LabelTransport::winInstalled;
    EXPECT_EQ(testenv::run(p.connect()), nullptr); // neither name nor address
    p.winName = "Zebra (old name)";
    p.winAddress = "ipp://localhost/printers/zebra";
    // The saved name matches no queue, but the address does, so the printer is found even after it
    // was renamed.
    auto conn = testenv::run(p.connect());
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->transport(), LabelTransport::winInstalled);
    EXPECT_TRUE(testenv::run(conn->send("row 1")));
    EXPECT_TRUE(testenv::run(conn->send("row 2")));
    // Opened under the queue's present name, not the saved one, and shared by both rows.
    EXPECT_EQ(queue.opened, (std::vector<QString>{"Zebra ZD220"})); // one handle for the job
    // Starting a document now gives 0, so row 3 never gets to writePrinter and is absent from
    // docs. The handle stays open, which is why row 4 can still print.
    queue.failDoc = true;
    EXPECT_FALSE(testenv::run(conn->send("row 3"))); // the queue refused it: not printed
    queue.failDoc = false;
    EXPECT_TRUE(testenv::run(conn->send("row 4")));
    testenv::run(conn->close());
    // The single handle was given back on closing, in spite of the failure in between.
    EXPECT_EQ(queue.open, 0);
    EXPECT_EQ(queue.docs, (std::vector<QByteArray>{"row 1", "row 2", "row 4"})); // no blank closing job
    EXPECT_FALSE(testenv::run(conn->send("row 5")));

    p.winName = "Receipt";
    // Without an address only the name is left to match by.
    p.winAddress.reset();
    auto byName = testenv::run(p.connect());
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(testenv::run(byName->send("r")));
    EXPECT_EQ(queue.opened.back(), "Receipt");
    testenv::run(byName->close());

    // The exception from the queue must not reach the caller: listing gives an empty list and
    // connecting gives null.
    queue.failList = true;
    EXPECT_TRUE(testenv::run(LabelConnection::discoverWindowsInstalled()).empty());
    EXPECT_EQ(testenv::run(p.connect()), nullptr);
}

} // namespace
