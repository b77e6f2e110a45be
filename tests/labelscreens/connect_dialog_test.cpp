// Choosing the label printer: the saved printer without asking, the
// "Connect printer" dialog with installed and network printers, what it
// saves, and what it does on failure and when dismissed.

#include "label_screens_fixture.h"

#include "support/tcp_capture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>

namespace {

// Runs getLabelPrinter as a coroutine from a plain page and plays the user in the dialog it may
// open. ask() starts it, the tests then tap and type, and waitDone() lets events run until the
// coroutine has stored its result. Each test checks up to three outcomes: the returned choice, the
// saved profile, and what the listening socket saw. A returned connection is open and belongs to
// the test, which ends it with closeResult(). A dismissed dialog returns no choice and leaves the
// saved profile as it was.
class ConnectDialogTest : public LabelScreensTest {
protected:
    void SetUp() override
    {
        LabelScreensTest::SetUp();
        // The navigator takes ownership of the page. The member is only a plain pointer, used as
        // the caller's widget for getLabelPrinter.
        page = new QWidget;
        page->setObjectName(QStringLiteral("caller"));
        pages.push_back(nav->push(std::unique_ptr<QWidget>(page)));
    }
    // Starts getLabelPrinter; the result lands in `result` once it ends.
    void ask(bool forcePick = false)
    {
        done = false;
        result.reset();
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // copied into the coroutine's frame. Captures would live in the lambda object, which is
        // gone at the end of this statement while the coroutine is still suspended.
        running.emplace([](ConnectDialogTest *t, bool force) -> QCoro::Task<void> {
            std::optional<PrinterChoice> c = co_await printer_connect_dialog::getLabelPrinter(t->page, force);
            t->result = std::move(c);
            // Set last, so that the result is already in place when waitDone() sees the flag.
            t->done = true;
        }(this, forcePick));
    }
    bool waitDone() { return testenv::waitUntil([&] { return done; }); }
    // Returns the dialog once it has stopped being busy, so that the printer rows can be tapped.
    // Tests that look at its first state call waitForDialog directly. Null if no dialog opened.
    PrinterConnectDialog *dialog()
    {
        auto *d = waitForDialog<PrinterConnectDialog>();
        if (d) testenv::waitUntil([&] { return !d->busy(); });
        return d;
    }
    // Does nothing when there is no result or no connection, so it can be called after any
    // outcome.
    void closeResult()
    {
        if (result && result->connection) testenv::run(result->connection->close());
    }

    QWidget *page = nullptr;
    bool done = false;
    std::optional<PrinterChoice> result;
    std::optional<QCoro::Task<void>> running;
};

TEST_F(ConnectDialogTest, ASavedPrinterThatAnswersIsUsedWithoutAsking)
{
    TcpCapture printer;
    saveProfile(networkProfile(printer.port(), LabelProtocol::escpos));
    ask();
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->protocol, LabelProtocol::escpos);
    ASSERT_TRUE(result->connection);
    EXPECT_EQ(result->connection->transport(), std::optional<LabelTransport>(LabelTransport::network));
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    closeResult();
    EXPECT_TRUE(printer.waitForClosed(1));

    // forcePick opens the dialog all the same.
    ask(true);
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titleText(), QStringLiteral("Connect printer"));
    // Still the one connection from the first ask(): with forcePick the saved printer is not
    // contacted before the dialog opens.
    EXPECT_EQ(printer.connectionCount(), 1);
    tap(child(d, QStringLiteral("cancel")));
    ASSERT_TRUE(waitDone());
    EXPECT_FALSE(result);
}

TEST_F(ConnectDialogTest, TheDialogStartsOnTheInstalledPrinters)
{
    // A printer without a name, added before the dialog lists the queue. Its row falls back to the
    // title "Printer" and keeps the address as its second line.
    queue.printers.push_back({"", "ipp://10.0.0.9/raw"});
    saveProfile(networkProfile(TcpCapture::closedPort()));
    ask();
    auto *d = waitForDialog<PrinterConnectDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->protocol(), LabelProtocol::tspl);
    EXPECT_TRUE(child<QRadioButton>(d, QStringLiteral("protocol_tspl"))->isChecked());
    // The saved profile is a network one, yet the dialog opens on the installed printers.
    EXPECT_EQ(d->transport(), PrinterConnectDialog::Transport::installed);
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->busy(); }));
    EXPECT_EQ(d->message(), QString()); // the unreachable saved printer is not mentioned
    EXPECT_FALSE(child(d, QStringLiteral("connect"))->isVisible());
    QStringList rows;
    for (int i = 0; i < 3; ++i) {
        QWidget *row = child(d, QStringLiteral("printerRow_%1").arg(i));
        ASSERT_NE(row, nullptr);
        QStringList lines;
        for (ElidedLabel *l : row->findChildren<ElidedLabel *>()) lines << l->fullText();
        rows << lines.join(QStringLiteral(" | "));
    }
    EXPECT_EQ(rows, QStringList({"Label TSC | usb://TSC/TTP-244", "Office", "Printer | ipp://10.0.0.9/raw"}));

    // Rescan: an empty list now.
    queue.printers.clear();
    tap(child(d, QStringLiteral("rescan")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->busy(); }));
    EXPECT_EQ(d->message(), QStringLiteral("No installed printers found"));
    EXPECT_EQ(child<QLabel>(d, QStringLiteral("noPrinters"))->text(), QStringLiteral("—"));
    EXPECT_EQ(child<QLabel>(d, QStringLiteral("message"))->text(), QStringLiteral("No installed printers found"));

    // A tap outside: none, nothing saved.
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(waitDone());
    EXPECT_FALSE(result);
    // The profile saved at the start is still there, so neither the failed connection nor the
    // dismissal cleared or replaced it.
    EXPECT_EQ(savedProfile()->transport, LabelTransport::network);
}

TEST_F(ConnectDialogTest, PickingAnInstalledPrinterSavesItWithTheLanguage)
{
    ask();
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("protocol_escpos")));
    tap(child(d, QStringLiteral("printerRow_0")));
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->protocol, LabelProtocol::escpos);
    EXPECT_EQ(result->connection->transport(), std::optional<LabelTransport>(LabelTransport::winInstalled));
    const std::optional<LabelPrinterProfile> saved = savedProfile();
    ASSERT_TRUE(saved);
    // The whole text is compared, which fixes the order of the keys as well as the values. Fields
    // of the other transports are written as null and not left out.
    EXPECT_EQ(rec::dump(saved->toJson()),
              R"({"protocol":"escpos","transport":"winInstalled","host":null,"port":null,"btMac":null,"btName":null,)"
              R"("usbVendorId":null,"usbProductId":null,"usbName":null,"winName":"Label TSC",)"
              R"("winAddress":"usb://TSC/TTP-244","winDeviceId":null})");
    closeResult();
}

TEST_F(ConnectDialogTest, NetworkPrinters)
{
    TcpCapture printer;
    ask();
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("chip_network")));
    EXPECT_EQ(d->transport(), PrinterConnectDialog::Transport::network);
    auto *host = child<QLineEdit>(d, QStringLiteral("host"));
    auto *port = child<QLineEdit>(d, QStringLiteral("port"));
    // No address is made up: the field is empty and says what it takes.
    EXPECT_EQ(host->text(), QString());
    EXPECT_FALSE(host->placeholderText().isEmpty());
    EXPECT_EQ(port->text(), QStringLiteral("9100"));
    // With a port field 100 wide the host must be wider than 150. An exact 2 to 1 split would give
    // 200, so there is room for spacing.
    EXPECT_GT(host->width(), port->width() * 3 / 2); // twice as wide, give or take the spacing
    EXPECT_TRUE(child(d, QStringLiteral("connect"))->isVisible());

    // An empty host, then a port nobody listens on: the dialog stays.
    type(host, QStringLiteral("  "));
    tap(child(d, QStringLiteral("connect")));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->message() == QStringLiteral("Could not connect"); }));
    // A failed attempt has to leave the dialog usable, since the next lines try again in the same
    // one.
    EXPECT_FALSE(d->busy());
    type(host, QStringLiteral("127.0.0.1"));
    type(port, QString::number(TcpCapture::closedPort()));
    tap(child(d, QStringLiteral("connect")));
    EXPECT_EQ(d->message(), QString()); // cleared while trying
    ASSERT_TRUE(testenv::waitUntil([&] { return d->message() == QStringLiteral("Could not connect"); }));
    EXPECT_FALSE(savedProfile());
    EXPECT_FALSE(done);

    // Choosing a chip clears the message.
    tap(child(d, QStringLiteral("chip_installed")));
    // Only the old text is ruled out, because the installed list can set a message of its own,
    // such as the one for an empty list.
    EXPECT_NE(d->message(), QStringLiteral("Could not connect"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->busy(); }));
    tap(child(d, QStringLiteral("chip_network")));

    // The host typed earlier is kept while the other chip is shown, so only the port has to be
    // typed again.
    type(port, QString::number(printer.port()));
    tap(child(d, QStringLiteral("connect")));
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->protocol, LabelProtocol::tspl);
    const std::optional<LabelPrinterProfile> saved = savedProfile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->transport, LabelTransport::network);
    EXPECT_EQ(saved->host, OptText(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(saved->port, std::optional<int>(printer.port()));
    closeResult();
    EXPECT_TRUE(printer.waitForClosed(1));
}

TEST_F(ConnectDialogTest, APortThatIsNoNumberMeans9100)
{
    QTcpServer standard;
    // The fallback port is fixed, so the test needs that very port for its own listener. It is
    // skipped where another program holds it.
    if (!standard.listen(QHostAddress::LocalHost, 9100)) GTEST_SKIP() << "port 9100 is taken on this machine";
    ask();
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("chip_network")));
    type(child<QLineEdit>(d, QStringLiteral("host")), QStringLiteral("127.0.0.1"));
    type(child<QLineEdit>(d, QStringLiteral("port")), QStringLiteral("ninety"));
    tap(child(d, QStringLiteral("connect")));
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result);
    EXPECT_EQ(savedProfile()->port, std::optional<int>(9100));
    // The connection may have arrived while waitDone() ran events. It is looked for first, as
    // waitForNewConnection() would otherwise wait for another one.
    EXPECT_TRUE(standard.hasPendingConnections() || standard.waitForNewConnection(2000));
    closeResult();
}

TEST_F(ConnectDialogTest, WhileConnectingOnlyTheChoicesStayEnabled)
{
    TcpCapture printer;
    ask();
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("chip_network")));
    type(child<QLineEdit>(d, QStringLiteral("host")), QStringLiteral("127.0.0.1"));
    type(child<QLineEdit>(d, QStringLiteral("port")), QString::number(printer.port()));
    // The press starts the connect; it ends only once the event loop runs.
    child<QPushButton>(d, QStringLiteral("connect"))->click();
    ASSERT_TRUE(d->busy());
    EXPECT_FALSE(child(d, QStringLiteral("cancel"))->isEnabled());
    EXPECT_FALSE(child(d, QStringLiteral("connect"))->isEnabled());
    EXPECT_FALSE(child(d, QStringLiteral("rescan"))->isEnabled());
    EXPECT_EQ(child<QPushButton>(d, QStringLiteral("connect"))->text(), QString());
    // isHidden() asks only whether the ring itself was hidden, so the answer does not depend on
    // its parents being on screen.
    EXPECT_FALSE(child(d, QStringLiteral("connectRing"))->isHidden());
    EXPECT_TRUE(child(d, QStringLiteral("protocol_escpos"))->isEnabled());
    EXPECT_TRUE(child(d, QStringLiteral("chip_installed"))->isEnabled());
    // The language chosen while connecting is the one saved.
    child<QRadioButton>(d, QStringLiteral("protocol_escpos"))->click();
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->protocol, LabelProtocol::escpos);
    EXPECT_EQ(savedProfile()->protocol, LabelProtocol::escpos);
    closeResult();
}

TEST_F(ConnectDialogTest, AConnectionMadeAfterTheDialogWentIsLetGo)
{
    TcpCapture printer;
    ask();
    PrinterConnectDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("chip_network")));
    type(child<QLineEdit>(d, QStringLiteral("host")), QStringLiteral("127.0.0.1"));
    type(child<QLineEdit>(d, QStringLiteral("port")), QString::number(printer.port()));
    // Connect, and dismiss before the connection is reported.
    child<QPushButton>(d, QStringLiteral("connect"))->click();
    // No events run between the press and this tap, so the dialog goes while the attempt is still
    // under way. Cancel is disabled at that point, but a tap outside still dismisses.
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(waitDone());
    EXPECT_FALSE(result);
    // The attempt is not called off with the dialog. Waiting for the connection first proves that
    // there was one to close.
    ASSERT_TRUE(testenv::waitUntil([&] { return printer.connectionCount() == 1; }));
    EXPECT_TRUE(printer.waitForClosed(1));
    // Checked after the close, when the late connection has been dealt with: a printer that was
    // never returned to the caller must not be saved either.
    EXPECT_FALSE(savedProfile());
}

} // namespace
