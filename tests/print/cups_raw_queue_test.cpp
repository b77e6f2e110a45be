// Installed-printer jobs through a real CUPS scheduler: the suite starts its
// own cupsd with a configuration in a temporary folder (the system's CUPS is
// not touched), adds a raw queue whose device is the capture socket on
// 127.0.0.1, prints, and reads what arrives there.

#include "cups_server.h"
#include "escpos_transcript.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "platform/printer_transport_spooler.h"
#include "print/other_print_receipt.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a private cupsd whose settings, spool and logs live in a temporary folder. start() has to
// succeed before addRawQueue(), because server() is built from the port chosen there. Both return
// an empty string on success and otherwise the reason, with the tail of the scheduler's error log
// where one can exist.
class CupsDaemon {
public:
    // Empty when it runs; otherwise why it does not.
    QString start()
    {
        // Given explicit folders, findExecutable looks in these two and not in PATH.
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        const QString lpadmin = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || lpadmin.isEmpty()) return "cupsd or lpadmin not installed (package cups)";
        if (!m_dir.isValid()) return "no temporary folder";
        // The scheduler drops to this account for backends; it refuses root.
        QFile(m_dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
        for (const char *d : {"spool", "tmp", "cache", "state", "log", "ppd", "ssl"}) QDir(m_dir.path()).mkpath(d);
        // Chosen before the configuration is written, since the Listen line and server() must name
        // the same port.
        m_port = TcpCapture::closedPort();
        const QString root = m_dir.path();
        writeFile("cupsd.conf", QString("Listen 127.0.0.1:%1\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                        "  </Limit>\n</Policy>\n")
                                    .arg(m_port));
        // The single arg() fills every %1, so the spool, caches, state and logs all land under the
        // temporary folder. ServerBin and DataDir still point at the installed CUPS, which
        // supplies the backends.
        writeFile("cups-files.conf",
                  QString("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                          "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                          "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                          "User lp\nGroup lp\nFileDevice No\n")
                      .arg(root));
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground. Without it the scheduler would detach, and m_proc
        // could neither tell whether it runs nor stop it.
        m_proc.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        if (!m_proc.waitForStarted(5000)) return "cupsd did not start: " + m_proc.errorString();
        // Ends the wait either when the port accepts a connection or when the process has died, so
        // a bad configuration does not use up the whole timeout.
        const bool up = testenv::waitUntil([&] {
            if (m_proc.state() != QProcess::Running) return true;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            return s.waitForConnected(200);
        }, 10000);
        // A true result may also mean an early exit, hence the second look at the process state.
        if (!up || m_proc.state() != QProcess::Running)
            return "cupsd stopped: " + QString::fromLocal8Bit(m_proc.readAll()) + errorLog();
        useCupsServer(server());
        return {};
    }

    // Adds a raw queue that sends its jobs to a socket on 127.0.0.1.
    QString addRawQueue(const QString &name, quint16 devicePort)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // -h names this scheduler so that the system's is left alone. -E must follow -p: there it
        // enables the queue and makes it accept jobs, while ahead of -p it would ask for
        // encryption. The raw model passes the bytes on without filtering.
        p.start(QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/sbin"}),
                {"-h", server(), "-p", name, "-E", "-v", QString("socket://127.0.0.1:%1").arg(devicePort), "-m", "raw"});
        p.waitForFinished(20000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return "lpadmin failed: " + QString::fromLocal8Bit(p.readAll()) + errorLog();
        return {};
    }

    QString server() const { return QString("127.0.0.1:%1").arg(m_port); }
    QString errorLog() const
    {
        // Gives at most the last 2000 bytes, and an empty string when there is no log yet, so
        // failure messages can append it at any point.
        QFile f(m_dir.path() + "/log/error_log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

    // Asks cupsd to end and kills it if it has not done so within five seconds. The process is
    // waited for here because the members go afterwards, and m_dir deletes the folder cupsd works
    // in.
    ~CupsDaemon()
    {
        if (m_proc.state() == QProcess::Running) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000)) m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }

private:
    void writeFile(const QString &name, const QString &text)
    {
        QFile f(m_dir.path() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/velna-cups-XXXXXX"};
    QProcess m_proc;
    quint16 m_port = 0;
};

// One scheduler is shared by the whole suite, so a queue outlives the test that added it. Each
// test therefore uses a queue name of its own.
struct CupsRawQueue : ::testing::Test {
    static inline std::unique_ptr<CupsDaemon> cups;
    static inline QString failure;
    static void SetUpTestSuite()
    {
        cups = std::make_unique<CupsDaemon>();
        // A failure is only kept here; SetUp() then fails each test with this text before its body
        // runs.
        failure = cups->start();
    }
    static void TearDownTestSuite()
    {
        cups.reset();
        useCupsServer({});
    }
    void SetUp() override
    {
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        Clock::install(&clock);
    }
    // The installed clock is a member of the fixture, so it has to be taken out before the fixture
    // is destroyed.
    void TearDown() override { Clock::install(nullptr); }
    ManualClock clock;
    RecordingFeedback feedback;
};

// Stores the queue as the cash printer, the way these tests tell OtherPrintReceipt where to print.
// The device is JSON text nested inside the printer info, which is itself saved as text.
void saveInstalled(const QString &queue, const QString &paper = "80mm")
{
    USBPrinter p;
    p.name = queue;
    p.address = queue;
    PrinterInfo info;
    info.papersize = paper;
    info.deviceType = "4";
    info.device = qs(PrinterInfo::installedDevice(p).dump());
    KeyConst::saveString("cash_printer_info", info.toText());
}

TEST_F(CupsRawQueue, DrawerJobArrivesUnchangedOnceForEveryCopy)
{
    TcpCapture device;
    ASSERT_EQ(cups->addRawQueue("velna_receipt", device.port()), QString());
    saveInstalled("velna_receipt");
    KeyConst::saveString("no_of_print", "2");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    // With no order given, the job consists of the drawer commands alone.
    args.openDrawer = true;
    EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
    // Each copy is its own document, so the queue opens the socket twice.
    ASSERT_TRUE(device.waitForClosed(2, 30000)) << cups->errorLog().toStdString();
    // Two ESC p commands, first for drawer pin 5 (31) and then for pin 2 (30). Comparing the full
    // bytes shows that neither the queue nor the print code added anything around them.
    const QByteArray kick = fromHex("1b 70 31 33 30 1b 70 30 33 30");
    EXPECT_EQ(hexBytes(device.bytesOf(0)), hexBytes(kick));
    EXPECT_EQ(hexBytes(device.bytesOf(1)), hexBytes(kick));
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(CupsRawQueue, QueueIsListedAndBytesAboveAByteAreCut)
{
    TcpCapture device;
    ASSERT_EQ(cups->addRawQueue("velna_list", device.port()), QString());
    auto printers = testenv::run(USBPrinterManager::discover());
    bool found = false;
    // Queues from earlier tests may be listed too, so the name is searched for rather than the
    // count checked.
    for (auto &p : printers) found = found || p.name == QString("velna_list");
    EXPECT_TRUE(found);

    USBPrinter p;
    p.name = "velna_list";
    USBPrinterManager manager(p);
    // Only the low eight bits of each value are sent: 0x141 becomes 41 and 0x10a becomes 0a, while
    // 0x1b and 0x40 pass unchanged.
    EXPECT_EQ(testenv::run(manager.writeBytes(std::vector<int>{0x1b, 0x40, 0x141, 0x10a}, true)),
              ConnectionResponse::success);
    // Success means the scheduler took the job. It delivers to the device on its own time, so the
    // capture is read only after the socket has closed.
    ASSERT_TRUE(device.waitForClosed(1, 30000)) << cups->errorLog().toStdString();
    EXPECT_EQ(hexBytes(device.bytesOf(0)), "1b 40 41 0a");
    EXPECT_FALSE(manager.isConnected());
}

TEST_F(CupsRawQueue, UnknownQueueFailsAndIsReported)
{
    // This name is saved but never added to the scheduler, so the print has to return false and
    // raise exactly one toast.
    saveInstalled("velna_no_such_queue");
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.openDrawer = true;
    EXPECT_FALSE(testenv::run(request.createOtherReceiptData(args)));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer velna_no_such_queue: connection failed"}));
}

TEST_F(CupsRawQueue, SaleReceiptOnUnlistedPaperUsesGridColumns)
{
    // Localized texts are shared state: they are loaded afresh here, because the check below looks
    // for the label SUBTOTAL, and dropped again once the transcript is read.
    AppLocalizations::resetForTests();
    AppLocalizations::init();
    TcpCapture device;
    ASSERT_EQ(cups->addRawQueue("velna_columns", device.port()), QString());
    saveInstalled("velna_columns", "78mm");
    for (auto [k, v] : {std::pair{"print_tax_list", "true"}, {"print_subtotal", "true"}, {"print_logo", "false"},
                        {"print_item_rates", "true"}, {"print_invoice_no", "true"}, {"print_token", "false"}})
        KeyConst::saveString(k, v);
    // The amounts agree with each other: 2 x 50 gives 100, and 5 percent VAT adds 5 for a grand
    // total of 105.
    const Json order = {{"order_no", "INV-7"}, {"order_time", "2026-03-05 09:05:00"}, {"pay_mode", "1"},
                        {"pay_mode_text", "Cash"}, {"total_amt", "100"}, {"grand_total", "105"},
                        {"taxes", Json::array({Json{{"tax_name", "VAT"}, {"tax_per", "5"}, {"tax_value", "5"}}})},
                        {"order", Json::array({Json{{"dishname", "Filter Coffee"}, {"quantity", "2"},
                                                    {"price_per_dish", "50"}, {"price", "100"}}})}};
    OtherPrintReceipt request(nullptr, "p_placeorder");
    OtherPrintReceipt::Args args;
    args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(order));
    EXPECT_TRUE(testenv::run(request.createOtherReceiptData(args)));
    ASSERT_TRUE(device.waitForClosed(1, 30000)) << cups->errorLog().toStdString();
    // At 48 characters the label cell is 16 wide and the value cell 32. SUBTOTAL takes 8 and
    // leaves 8 spaces; 100.00 is right-aligned behind 26 more, so 34 spaces stand between them.
    const QString t = readEscPos(device.bytesOf(0)).transcript;
    AppLocalizations::resetForTests();
    // Two-column rows come from the 12-column grid: a third for the label
    // and two thirds for the value on 4/8 rows, at 48 characters.
    EXPECT_TRUE(t.contains("SUBTOTAL" + QString(16 - 8, ' ') + QString(32 - 6, ' ') + "100.00\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("<full cut>"));
    // The drawer commands must be the last thing sent, although this test never sets openDrawer
    // itself.
    EXPECT_TRUE(t.endsWith("<drawer pin5><drawer pin2>")) << t.toStdString();
}

} // namespace
