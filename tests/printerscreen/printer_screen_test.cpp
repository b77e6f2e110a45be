// The printer set-up screen offscreen: choosing, saving and reloading each
// role's record, the subnet scan over loopback listeners (the own address is
// 127.0.0.1, so the scan covers 127.0.0.1-254 and nothing else), and the
// test prints at a capture server and a recording print queue.

#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "platform/printer_transport_spooler.h"
#include "ui/common/routegenerator.h"
#include "print/printer_info.h"
#include "print/printer_scan.h"
#include "screens/print/printer_screen.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"

#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Reports whatever own address a test puts in the public field, so ScanEndings can swap in no
// address, an empty one or a malformed one between cases.
class FixedAddress final : public LocalAddressProvider {
public:
    // The loopback default matters: the scan derives its range from this address, so a real LAN
    // address here would send the tests out onto the network.
    std::optional<QString> address = QStringLiteral("127.0.0.1");
    std::optional<QString> wifiIPv4() const override { return address; }
};

// The installed printers and the raw jobs they receive.
class RecordingQueue final : public RawPrinterPort {
public:
    // Construction and destruction bracket the installation, so the fixture only has to own one of
    // these. The destructor installs null whatever was there before, so two alive at once would
    // leave the survivor uninstalled.
    RecordingQueue() { RawPrinterPort::install(this); }
    ~RecordingQueue() override { RawPrinterPort::install(nullptr); }
    std::vector<InstalledPrinter> installedPrinters() override
    {
        // Stands for a print system that can't be asked;
        // UnreadableRecordsAndQueueErrorsOpenAsNoRecord sets the flag and expects an empty list
        // instead of an escaping exception.
        if (fail) throw std::runtime_error("queue unavailable");
        return printers;
    }
    Handle openPrinter(const QString &name) override
    {
        // Names must match exactly; an unknown one gets handle 0 and isn't recorded. Both known
        // printers share handle 1, so a job can't be traced back through its handle, and the tests
        // read the names in opened instead.
        for (auto &p : printers)
            if (p.name == name) {
                opened.push_back(name);
                return 1;
            }
        return 0;
    }
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return 1; }
    bool startPagePrinter(Handle) override { return true; }
    bool writePrinter(Handle, const QByteArray &data, quint32 *written) override
    {
        // Adds one entry per write call, not per document. A receipt sent in two writes would
        // count as two jobs, which is why the tests can check both the number of jobs and their
        // split.
        jobs.push_back(data);
        *written = quint32(data.size());
        return true;
    }
    bool endPagePrinter(Handle) override { return true; }
    bool endDocPrinter(Handle) override { return true; }
    bool closePrinter(Handle) override { return true; }

    // The order fixes the row names on the screen: Office is installedRadio_0 and Kitchen is
    // installedRadio_1. Kitchen must also agree with kInstalledKitchen, or the stored choice would
    // match no row.
    std::vector<InstalledPrinter> printers{{"Office", "ipp://localhost/printers/Office"},
                                           {"Kitchen", "ipp://localhost/printers/Kitchen"}};
    bool fail = false;
    std::vector<QString> opened;
    std::vector<QByteArray> jobs;
};

// A listener on one loopback address that counts the connections it gets.
class Listener {
public:
    // Port 0 lets the system pick a free port, which port() then reports so that further listeners
    // can share it on other loopback addresses. Listening can fail, so a test must check ok before
    // relying on the counts.
    Listener(const QString &address, quint16 port)
    {
        ok = server.listen(QHostAddress(address), port);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all; taking one per signal could count too few. The sockets are never read,
            // only counted and released.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                s->deleteLater();
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    QTcpServer server;
    bool ok = false;
    int connections = 0;
};

// The stored form of the Kitchen entry. In a record it is a string that holds JSON, not a nested
// object, so the tests pass it through Json(...).dump(), which adds the outer quotes and escapes
// the inner ones.
const char *kInstalledKitchen =
    R"({"name":"Kitchen","address":"ipp://localhost/printers/Kitchen","type":0,"id":null,"deviceId":null,"productId":null,"vendorId":null})";

// Gives each test a fixed address, clock, print queue and feedback recorder. The queue installs
// itself on construction, while the address and clock are installed in SetUp and must be taken out
// in TearDown, since the globals point at members of this object.
class PrinterScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        LocalAddressProvider::install(&address);
        Clock::install(&clock);
        DialogScript::clear();
        trevkoNav::setRoutePopHandler([this](const QWidget *, DialogResult r) {
            popped.push_back(r ? r->toString() : QString("<none>"));
            return true;
        });
        // The outlet's details that the test prints must carry; the username comes out as "Order
        // By:Asha".
        KeyConst::saveString("brandname", "Velna Cafe");
        KeyConst::saveString("restaurant_name", "Velna Cafe Main St");
        KeyConst::saveString("restaurant_address", "12 Main St");
        KeyConst::saveString("restaurant_phone", "555-0100");
        KeyConst::saveString("username", "Asha");
    }
    void TearDown() override
    {
        // The handler captures this, so it has to go before the fixture is destroyed.
        trevkoNav::setRoutePopHandler({});
        DialogScript::clear();
        Clock::install(nullptr);
        LocalAddressProvider::install(nullptr);
    }

    // Opens the screen for a role and returns it ready for checks. The second argument is the one
    // that hides the test print button when a caller gives it.
    std::unique_ptr<PrinterScreen> open(const QString &tag, const QString &screenArg = {})
    {
        auto s = std::make_unique<PrinterScreen>(tag, screenArg);
        s->resize(900, 700);
        s->show();
        // Both conditions are needed: the barcode role lists the installed printers as it opens,
        // so a loaded record alone doesn't mean the rows are there. This is an EXPECT because an
        // ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(testenv::waitUntil([&] { return s->loaded() && !s->isListingInstalled(); }));
        // Runs what the load has queued, so the widgets match the loaded state before a test looks
        // for them.
        QCoreApplication::processEvents();
        return s;
    }
    // Gives null both when no child has the name and when it has another type. The tests use the
    // null to state that a control isn't shown.
    template <typename W>
    static W *find(QWidget *root, const QString &name)
    {
        return root->findChild<W *>(name);
    }
    // A null widget fails the test here, but the ASSERT only leaves this function; the calling
    // test carries on. Events are processed after the click so that the caller sees the screen as
    // updated.
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
    }
    // The named widget wraps the real push button, so the click has to go to button() and not to
    // the wrapper.
    static void tapButton(QWidget *root, const QString &name)
    {
        auto *b = find<TrevkoFilledButton>(root, name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        tap(b->button());
    }
    // Replaces the field's content key by key and then checks that the text arrived whole. Text
    // that the field's rules filter out fails here, so a test needing such a value has to bring it
    // in through a stored record. Empty text just clears the field.
    static void setField(QWidget *root, const QString &name, const QString &text)
    {
        auto *f = find<TrevkoTextField>(root, name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        ASSERT_NE(f->lineEdit(), nullptr);
        // Typed, as the user would (the field's input rules apply).
        f->lineEdit()->setFocus();
        // Selecting everything first makes the single Delete clear the whole content, including a
        // preset such as port 9100.
        f->lineEdit()->selectAll();
        QTest::keyClick(f->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(f->lineEdit(), text);
        EXPECT_EQ(f->text(), text);
    }
    // Returns "<absent>" for a missing field, so it can't be mistaken for a field that shows no
    // error, which gives "".
    static QString fieldError(QWidget *root, const QString &name)
    {
        auto *f = find<TrevkoTextField>(root, name);
        return f ? f->errorText() : QString("<absent>");
    }
    static QString tr(const char *key) { return AppLocalizations::instance().translate(key); }

    FixedAddress address;
    // 4 March 2026, 09:05:07.250. The receipts show it as 03/04/2026 09:05:07, the barcode label
    // as 04-03 09:05, and the picture file takes its name 250.png from the milliseconds.
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7, 250))};
    RecordingFeedback feedback;
    RecordingQueue queue;
    std::vector<QString> popped;
};

} // namespace

// Runs the same round for the three roles: check the opening state, choose, save, compare the
// stored text, then reopen and save again. The second save must give the same text, which shows
// that loading loses nothing, the null fields of the device included.
TEST_F(PrinterScreenTest, EachRoleOpensEmptyThenSavesAndReloadsItsRecord)
{
    struct Case {
        QString tag;
        // The taps and typing that lead from the opening state to the record below.
        std::function<void(PrinterScreen &)> choose;
        // Compared as text, so the order of the keys counts as well as their values.
        std::string record;
        QString advBill; // "" for roles without it
    };
    const std::vector<Case> cases = {
        {"cash",
         [](PrinterScreen &s) {
             tap(find<TrevkoCheckBox>(&s, "imageCheck"));
             // Each tap processes events before it returns, so the next lookup sees the screen
             // after the previous choice.
             tap(find<TrevkoChipButton>(&s, "paperChip79")); // labelled by "paper_width_78"
             setField(&s, "addressField", "192.168.1.50");
             setField(&s, "portField", "9101");
         },
         R"({"papersize":"79mm","deviceType":"1","ip":"192.168.1.50","port":"9101"})", "yes"},
        {"label",
         [](PrinterScreen &s) {
             tap(find<TrevkoChipButton>(&s, "paperChip58"));
             tap(find<TrevkoRadio>(&s, "installedRadio"));
             // Picking the installed kind starts the listing, so the rows appear only after it has
             // finished and the events have run. Looking for installedRadio_1 at once could find
             // nothing.
             ASSERT_TRUE(testenv::waitUntil([&] { return s.installedPrinters().size() == 2; }));
             QCoreApplication::processEvents();
             tap(find<TrevkoRadio>(&s, "installedRadio_1"));
         },
         std::string(R"({"papersize":"58mm","deviceType":"4","device":)") + Json(kInstalledKitchen).dump() + "}",
         ""},
        {"barcode",
         [](PrinterScreen &s) { tap(find<TrevkoRadio>(&s, "installedRadio_1")); },
         std::string(R"({"papersize":"80mm","deviceType":"4","device":)") + Json(kInstalledKitchen).dump() + "}",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        popped.clear();
        {
            // The first screen lives only in this block, so the one opened below can get its
            // values from the store alone.
            auto s = open(c.tag);
            const bool barcode = c.tag == "barcode";
            // Type "4" is the installed printer and "1" the network printer. The barcode role
            // starts on the installed kind and offers no paper chips and no network choice.
            EXPECT_EQ(s->deviceType(), barcode ? "4" : "1");
            EXPECT_EQ(s->paperSize(), "80mm");
            EXPECT_EQ(s->portText(), "9100");
            EXPECT_EQ(s->addressText(), "");
            EXPECT_FALSE(s->imageFlag());
            EXPECT_EQ(find<QWidget>(s.get(), "paperChip80") != nullptr, !barcode);
            EXPECT_EQ(find<QWidget>(s.get(), "networkRadio") != nullptr, !barcode);
            EXPECT_EQ(find<QWidget>(s.get(), "imageCheck") != nullptr, c.tag == "cash");
            // the barcode role lists the installed printers at once, none chosen
            EXPECT_EQ(s->installedPrinters().size(), barcode ? 2u : 0u);
            EXPECT_FALSE(s->chosenInstalled().has_value());
            c.choose(*s);
            tapButton(s.get(), "saveButton");
            EXPECT_EQ(popped, std::vector<QString>{"added"});
        }
        const QString key = PrinterInfo::keyFor(c.tag);
        // keyFor gives each role its own key, so the cases don't overwrite one another.
        EXPECT_EQ(KeyConst::retriveString(key).toStdString(), c.record);
        if (!c.advBill.isEmpty()) { EXPECT_EQ(KeyConst::retriveString("adv_bill"), c.advBill); }

        // opened again, the screen shows the stored choice, and saves it back unchanged
        popped.clear();
        auto again = open(c.tag);
        const Json rec = Json::parse(c.record);
        EXPECT_EQ(again->deviceType().toStdString(), rec["deviceType"].get<std::string>());
        EXPECT_EQ(again->paperSize().toStdString(), rec["papersize"].get<std::string>());
        EXPECT_EQ(again->imageFlag(), c.advBill == "yes");
        if (again->deviceType() == "1") {
            EXPECT_EQ(again->addressText(), "192.168.1.50");
            EXPECT_EQ(again->portText(), "9101");
        } else {
            // Selection is checked twice: in the screen's state and on the rows, so that a
            // restored choice which isn't drawn as selected is also caught.
            ASSERT_TRUE(again->chosenInstalled().has_value());
            EXPECT_EQ(again->chosenInstalled()->address, QString("ipp://localhost/printers/Kitchen"));
            auto *row0 = find<TrevkoRadio>(again.get(), "installedRadio_0");
            auto *row1 = find<TrevkoRadio>(again.get(), "installedRadio_1");
            ASSERT_TRUE(row0 && row1);
            EXPECT_FALSE(row0->isSelected());
            EXPECT_TRUE(row1->isSelected());
            EXPECT_EQ(row1->label(), "Kitchen\nipp://localhost/printers/Kitchen");
        }
        tapButton(again.get(), "saveButton");
        EXPECT_EQ(KeyConst::retriveString(key).toStdString(), c.record);
    }
}

// Leaving is played by destroying the screen without a save. The edits are first seen to have
// reached the screen, so the unchanged store can't be explained by taps that missed.
TEST_F(PrinterScreenTest, GoingBackStoresNothing)
{
    KeyConst::saveString("cash_printer_info", R"({"papersize":"58mm","deviceType":"1","ip":"10.0.0.9","port":"9100"})");
    KeyConst::saveString("adv_bill", "no");
    {
        auto s = open("cash");
        tap(find<TrevkoCheckBox>(s.get(), "imageCheck"));
        tap(find<TrevkoChipButton>(s.get(), "paperChip80"));
        setField(s.get(), "addressField", "10.0.0.10");
        EXPECT_TRUE(s->imageFlag());
        EXPECT_EQ(s->paperSize(), "80mm");
    }
    EXPECT_EQ(KeyConst::retriveString("cash_printer_info"),
              R"({"papersize":"58mm","deviceType":"1","ip":"10.0.0.9","port":"9100"})");
    EXPECT_EQ(KeyConst::retriveString("adv_bill"), "no");
    EXPECT_TRUE(popped.empty());
}

// The stored printer is in neither row, so no row may be selected, yet the screen keeps it as its
// choice. Saving must return the record unchanged, down to the id "7" and the deviceId 3, which no
// listed printer could supply.
TEST_F(PrinterScreenTest, StoredInstalledPrinterMissingFromTheListIsKeptAndSavedBack)
{
    const std::string gone =
        R"({"name":"Old","address":"ipp://localhost/printers/Old","type":0,"id":"7","deviceId":3,"productId":null,"vendorId":null})";
    const std::string record = std::string(R"({"papersize":"72mm","deviceType":"4","device":)") + Json(gone).dump() + "}";
    KeyConst::saveString("label_printer_info", QString::fromStdString(record));
    auto s = open("label");
    ASSERT_TRUE(s->chosenInstalled().has_value());
    EXPECT_EQ(s->chosenInstalled()->name, QString("Old"));
    ASSERT_EQ(s->installedPrinters().size(), 2u);
    EXPECT_FALSE(find<TrevkoRadio>(s.get(), "installedRadio_0")->isSelected());
    EXPECT_FALSE(find<TrevkoRadio>(s.get(), "installedRadio_1")->isSelected());
    EXPECT_TRUE(find<TrevkoChipButton>(s.get(), "paperChip72")->isSelectedChip());
    tapButton(s.get(), "saveButton");
    EXPECT_EQ(KeyConst::retriveString("label_printer_info").toStdString(), record);
    EXPECT_EQ(popped, std::vector<QString>{"added"});
}

TEST_F(PrinterScreenTest, UnreadableRecordsAndQueueErrorsOpenAsNoRecord)
{
    // Three ways to be unreadable: no JSON at all, a number where the paper size should be text,
    // and a device string that holds an array instead of an object. The last has a good paper size
    // and type, yet the screen opens at 80mm and type "1", so a bad part drops the whole record.
    for (const char *stored : {"not json", R"({"papersize":5,"deviceType":"1"})",
                               R"({"papersize":"58mm","deviceType":"4","device":"[1]"})"}) {
        SCOPED_TRACE(stored);
        KeyConst::saveString("label_printer_info", stored);
        auto s = open("label");
        EXPECT_EQ(s->deviceType(), "1");
        EXPECT_EQ(s->paperSize(), "80mm");
        EXPECT_EQ(s->portText(), "9100");
        EXPECT_FALSE(s->chosenInstalled().has_value());
    }
    // the installed list failing leaves it empty, with the notice; Save stores nothing
    queue.fail = true;
    KeyConst::saveString("barcode_printer_info", "");
    auto s = open("barcode");
    EXPECT_TRUE(s->installedPrinters().empty());
    auto *notice = find<QLabel>(s.get(), "noInstalledNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "No installed printer found");
    // With an empty list nothing can be chosen, so Save neither closes the screen nor writes a
    // record.
    tapButton(s.get(), "saveButton");
    EXPECT_TRUE(popped.empty());
    EXPECT_EQ(KeyConst::retriveString("barcode_printer_info"), "");
}

// A refused save leaves the screen open, stores nothing and puts the message on the field at
// fault. With both fields empty both messages appear, so the check doesn't end at the first error.
// The ports 70000 and 0 lie just outside what a port can be, 1 to 65535, on either side.
TEST_F(PrinterScreenTest, SaveRefusesEmptyFieldsAndAPortThatIsNoNumber)
{
    struct Case {
        QString port, ip, portError, ipError;
    };
    const std::vector<Case> cases = {
        {"", "192.168.1.9", tr("empty_port"), ""},
        {"9100", "", "", tr("empty_ip_address")},
        {"70000", "192.168.1.9", tr("invalid_port"), ""},
        {"0", "192.168.1.9", tr("invalid_port"), ""},
        {"", "", tr("empty_port"), tr("empty_ip_address")},
    };
    // A missing translation that came back empty would equal "no error", and the port cases would
    // then pass without any message on the screen.
    ASSERT_FALSE(tr("invalid_port").isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE((c.port + " / " + c.ip).toStdString());
        // A new screen for each case, so no message or text carries over from the one before.
        auto s = open("cash");
        setField(s.get(), "portField", c.port);
        setField(s.get(), "addressField", c.ip);
        tapButton(s.get(), "saveButton");
        EXPECT_TRUE(popped.empty());
        EXPECT_EQ(KeyConst::retriveString("cash_printer_info"), "");
        EXPECT_EQ(fieldError(s.get(), "portField"), c.portError);
        EXPECT_EQ(fieldError(s.get(), "addressField"), c.ipError);
    }
    // a stored record with a port that is no number opens, but is not saved back so
    KeyConst::saveString("cash_printer_info", R"({"papersize":"80mm","deviceType":"1","ip":"192.168.1.9","port":"abc"})");
    auto s = open("cash");
    // The stored text is shown as it is and only judged on Save.
    EXPECT_EQ(s->portText(), "abc");
    tapButton(s.get(), "saveButton");
    EXPECT_TRUE(popped.empty());
    EXPECT_EQ(fieldError(s.get(), "portField"), tr("invalid_port"));
}

TEST_F(PrinterScreenTest, ScanFindsExactlyTheListenersAndSkipsItsOwnAddress)
{
    // The first listener takes a free port, and the other two bind the same port on their own
    // addresses, since one scan tries a single port across the range.
    Listener a("127.0.0.20", 0);
    ASSERT_TRUE(a.ok);
    Listener b("127.0.0.33", a.port());
    Listener own("127.0.0.1", a.port());
    ASSERT_TRUE(b.ok && own.ok);
    const QString port = QString::number(a.port());

    QStringList offered;
    // Plays the user in the selection dialog: notes the rows offered, then picks the second
    // address. It must be pushed before the scan starts, as the dialog opens when the scan ends
    // with more than one find.
    DialogScript::pushFn("SelectPrinterDialog", [&](QWidget *content) -> DialogResult {
        for (auto *row : content->findChildren<QPushButton *>())
            if (row->objectName().startsWith("foundRow_")) offered << row->text();
        return QVariant(QString("127.0.0.33"));
    });
    auto s = open("cash");
    setField(s.get(), "portField", port);
    // The call itself starts the scan, so isScanning() is true before the task has been run to its
    // end. The task is kept, because its result is collected further down.
    auto task = s->discover();
    ASSERT_TRUE(s->isScanning());
    QCoreApplication::processEvents();
    EXPECT_EQ(find<TrevkoFilledButton>(s.get(), "scanButton")->label(), "Stop Scan");
    auto *progress = find<QLabel>(s.get(), "scanProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text(), "Scanning port " + port + "...");

    // The long limit leaves room for the whole address range; most of it has no listener.
    ASSERT_TRUE(testenv::waitUntil([&] { return !s->isScanning(); }, 15000));
    // Runs the task to its end, so the dialog's answer has been applied before the checks below.
    testenv::run(std::move(task));
    EXPECT_EQ(s->foundAddresses(), QStringList({"127.0.0.20", "127.0.0.33"}));
    EXPECT_EQ(offered, QStringList({"127.0.0.20", "127.0.0.33"}));
    EXPECT_EQ(s->chosenAddress(), "127.0.0.33");
    EXPECT_EQ(s->addressText(), "127.0.0.33");
    // The listeners count through the event loop, which can lag behind the scanner's own view of
    // the connection, so this waits. Exactly one each also shows that an address isn't tried
    // twice.
    EXPECT_TRUE(testenv::waitUntil([&] { return a.connections == 1 && b.connections == 1; }));
    EXPECT_EQ(own.connections, 0);
    EXPECT_TRUE(feedback.toasts().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(find<TrevkoFilledButton>(s.get(), "scanButton")->label(), "Scan WiFi/LAN");
    // found addresses replace the typed field; the pick is one of the rows
    EXPECT_EQ(find<QWidget>(s.get(), "addressField"), nullptr);
    EXPECT_TRUE(find<TrevkoRadio>(s.get(), "foundRadio_1")->isSelected());

    // Changes the pick from .33 to .20, so the saved record proves that Save takes the row
    // selected last and not the dialog's answer.
    tap(find<TrevkoRadio>(s.get(), "foundRadio_0"));
    tapButton(s.get(), "saveButton");
    EXPECT_EQ(KeyConst::retriveString("cash_printer_info"),
              R"({"papersize":"80mm","deviceType":"1","ip":"127.0.0.20","port":")" + port + R"("})");
}

// Runs the scan to each of its ends. Without a usable own address it asks for a network, with a
// three-part one it can't read the network, and with a bad port or no listener it reports no
// printer. A single find is taken with no message and no dialog.
TEST_F(PrinterScreenTest, ScanEndings)
{
    Listener one("127.0.0.40", 0);
    ASSERT_TRUE(one.ok);
    const QString port = QString::number(one.port());
    // Only the own address listens on this port. As the scan skips that address, the result must
    // be "No WiFi/LAN printer found" although a listener is there.
    Listener ownOnly("127.0.0.1", TcpCapture::closedPort());
    ASSERT_TRUE(ownOnly.ok);
    struct Case {
        std::optional<QString> own;
        QString port;
        QString toast;  // "" for none
        QString chosen; // "" for none
    };
    const std::vector<Case> cases = {
        {std::nullopt, port, "Connect to WiFi/LAN and try again", ""},
        {QString(""), port, "Connect to WiFi/LAN and try again", ""},
        {QString("localhost"), port, "Connect to WiFi/LAN and try again", ""},
        {QString("127.0.1"), port, "Unable to read network IP", ""},
        {QString("127.0.0.1"), "abc", "No WiFi/LAN printer found", ""},
        {QString("127.0.0.1"), QString::number(ownOnly.port()), "No WiFi/LAN printer found", ""},
        {QString("127.0.0.1"), port, "", "127.0.0.40"}, // one found: taken without a dialog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.own.value_or("<none>") + " " + c.port).toStdString());
        // Toasts gather in the shared recorder, so they are cleared for each case; otherwise the
        // count of one would fail from the second case on.
        feedback.events.clear();
        DialogScript::clear();
        // Read through LocalAddressProvider when the scan needs it, so it has to be set before
        // discover().
        address.address = c.own;
        // The port comes in through a stored record: the field takes only digits when typed.
        KeyConst::saveString("cash_printer_info",
                             R"({"papersize":"80mm","deviceType":"1","ip":"","port":")" + c.port + R"("})");
        auto s = open("cash");
        ASSERT_EQ(s->portText(), c.port);
        testenv::run(s->discover(), 15000);
        EXPECT_FALSE(s->isScanning());
        const auto toasts = feedback.toasts();
        EXPECT_EQ(toasts.size(), c.toast.isEmpty() ? 0u : 1u);
        if (!c.toast.isEmpty() && !toasts.empty()) { EXPECT_EQ(toasts[0], c.toast); }
        EXPECT_EQ(s->chosenAddress(), c.chosen);
        if (!c.chosen.isEmpty()) { EXPECT_EQ(s->addressText(), c.chosen); }
        EXPECT_TRUE(DialogScript::opened().isEmpty());
    }
    EXPECT_EQ(ownOnly.connections, 0);
}

// Covers the scan object on its own first, then the screen around it. A stopped scan isn't cut
// off: its task still runs to an end, but reports stale and its late results are thrown away.
TEST_F(PrinterScreenTest, StopAndRestartMakeTheOldScanStale)
{
    Listener l("127.0.0.7", 0);
    ASSERT_TRUE(l.ok);
    const QString port = QString::number(l.port());

    PrinterScan scan;
    // Held and not yet run to its end, so the scan is still going when the second call and the
    // stop come.
    auto first = scan.discover(port);
    EXPECT_TRUE(scan.isScanning());
    EXPECT_EQ(testenv::run(scan.discover(port)), PrinterScan::Outcome::busy); // no second scan while one runs
    scan.stop();
    EXPECT_FALSE(scan.isScanning());
    EXPECT_EQ(testenv::run(std::move(first)), PrinterScan::Outcome::stale);
    EXPECT_TRUE(scan.found().isEmpty()); // the batch in flight was discarded

    // a scan started after a stop runs to the end
    auto second = scan.discover(port);
    EXPECT_EQ(testenv::run(std::move(second), 15000), PrinterScan::Outcome::finished);
    EXPECT_EQ(scan.found(), QStringList({"127.0.0.7"}));

    // found addresses of finished batches stay when a later batch is stopped
    std::function<bool()> wanted = [&] {
        if (scan.found().contains("127.0.0.7")) scan.stop();
        return true;
    };
    auto third = scan.discover(port, wanted);
    EXPECT_EQ(testenv::run(std::move(third), 15000), PrinterScan::Outcome::stale);
    EXPECT_EQ(scan.found(), QStringList({"127.0.0.7"}));

    // on the screen, picking the installed choice ends the scan without a message
    auto s = open("cash");
    setField(s.get(), "portField", port);
    auto onScreen = s->discover();
    ASSERT_TRUE(s->isScanning());
    // The number must rise when the scan ends early; that is how the old task can tell it no
    // longer belongs to the current scan.
    const int generation = s->scanGeneration();
    tap(find<TrevkoRadio>(s.get(), "installedRadio"));
    EXPECT_FALSE(s->isScanning());
    EXPECT_GT(s->scanGeneration(), generation);
    EXPECT_EQ(s->deviceType(), "4");
    // Lets the abandoned task finish, since a late message or late addresses could only appear
    // after this.
    testenv::run(std::move(onScreen), 15000);
    EXPECT_TRUE(s->foundAddresses().isEmpty());
    EXPECT_TRUE(feedback.toasts().empty());
}

// Prints over a real loopback connection with fields that were typed but never saved, then repeats
// it against a closed port for the failure message.
TEST_F(PrinterScreenTest, NetworkTestPrintSendsTheDemoReceiptToTheTypedPrinter)
{
    KeyConst::saveString("gstno", "GST-77");
    KeyConst::saveString("currency", "Rs");
    TcpCapture printer;
    auto s = open("cash", "");
    ASSERT_NE(find<QWidget>(s.get(), "testPrintButton"), nullptr);
    setField(s.get(), "addressField", "127.0.0.1");
    setField(s.get(), "portField", QString::number(printer.port()));
    testenv::run(s->testPrintAction());
    // The bytes are complete only once the sender has closed the connection; reading earlier could
    // miss the end of the job.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray bytes = printer.bytesOf(0);
    EXPECT_TRUE(bytes.startsWith(fromHex("1b 40"))) << hexBytes(bytes.left(8));
    // A shop's sample bill in the outlet's currency, no restaurant ticket.
    for (const char *piece : {"Velna Cafe\n", "Velna Cafe Main St\n", "12 Main St\n", "555-0100\n", "GST-77\n",
                              "Order By:Asha", "03/04/2026", "09:05:07", "TEST PRINT", "Basmati Rice 1kg", "Green Tea",
                              "120.00", "165.00", "90.00", "TOTAL", "Rs 375.00", "Thank you!"})
        EXPECT_TRUE(bytes.contains(piece)) << piece;
    for (const char *piece : {"ONION RINGS", "TOKEN #", "Dinein", "10.97"}) EXPECT_FALSE(bytes.contains(piece)) << piece;
    EXPECT_TRUE(bytes.endsWith(fromHex("1d 56 00"))) << hexBytes(bytes.right(8));
    EXPECT_TRUE(feedback.toasts().empty());
    // nothing was saved by testing
    EXPECT_EQ(KeyConst::retriveString("cash_printer_info"), "");

    // a closed port reports the failure
    const quint16 closed = TcpCapture::closedPort();
    setField(s.get(), "portField", QString::number(closed));
    testenv::run(s->testPrintAction());
    ASSERT_EQ(feedback.toasts().size(), 1u);
    EXPECT_EQ(feedback.toasts()[0], "Printer 127.0.0.1:" + QString::number(closed) + " connection failed");
}

// Each sample item's price and total print whole on the line its row starts
// (a long name may go on under it), on every paper, with the outlet's
// currency on the bill's total.
TEST_F(PrinterScreenTest, TheTestPrintKeepsEachItemsAmountsWhole)
{
    KeyConst::saveString("currency", "INR");
    auto s = open("cash", "");
    setField(s.get(), "addressField", "127.0.0.1");
    struct Item {
        const char *name, *price, *total;
    };
    // Each total is price times quantity: 82.50 x 2 = 165.00 and 30.00 x 3 = 90.00. With 120.00
    // for the first item, the bill comes to 375.00. The names are only first words, because the
    // rest may wrap onto the next line on narrow paper.
    const Item items[] = {{"Basmati", "120.00", "120.00"}, {"Toor", "82.50", "165.00"}, {"Green", "30.00", "90.00"}};
    for (const char *chip : {"paperChip58", "paperChip72", "paperChip79", "paperChip80"}) {
        SCOPED_TRACE(chip);
        tap(find<TrevkoChipButton>(s.get(), chip));
        // A new capture for each paper keeps its job at index 0, and its port differs, so the port
        // field is typed anew each time.
        TcpCapture printer;
        setField(s.get(), "portField", QString::number(printer.port()));
        testenv::run(s->testPrintAction());
        ASSERT_TRUE(printer.waitForClosed(1));
        const QList<QByteArray> lines = printer.bytesOf(0).split('\n');
        for (const Item &it : items) {
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.contains(it.name); });
            ASSERT_NE(line, lines.end()) << it.name;
            const QByteArray rest = line->mid(line->indexOf(it.name) + int(qstrlen(it.name)));
            // The spaces on both sides show that the price is a number of its own, neither cut nor
            // run together with a neighbour. The total must then close the same line.
            EXPECT_TRUE(rest.contains(QByteArray(" ") + it.price + " ")) << line->toStdString();
            EXPECT_TRUE(rest.trimmed().endsWith(it.total)) << line->toStdString();
        }
        // Lines with "Qty" are passed over, so that a column heading with "TOTAL" in it isn't
        // taken for the bill's total.
        const auto total = std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains("TOTAL") && !l.contains("Qty"); });
        ASSERT_NE(total, lines.end());
        EXPECT_TRUE(total->trimmed().endsWith("INR 375.00")) << total->toStdString();
    }
}

TEST_F(PrinterScreenTest, ImageTestPrintShowsThePictureFirstThenSendsIt)
{
    TcpCapture printer;
    KeyConst::saveString("adv_bill", "yes");
    auto s = open("cash");
    ASSERT_TRUE(s->imageFlag());
    setField(s.get(), "addressField", "127.0.0.1");
    setField(s.get(), "portField", QString::number(printer.port()));
    // Starts at -1, so a dialog that never opened can't pass for one that opened before any
    // connection was made, which gives 0.
    int connectionsWhileShown = -1;
    QSize shown;
    DialogScript::pushFn("ShowImg", [&](QWidget *content) -> DialogResult {
        connectionsWhileShown = printer.connectionCount();
        if (auto *pic = content->findChild<QLabel *>("picture")) shown = pic->pixmap().size();
        // Closing the dialog without an answer doesn't cancel the print; the job is expected
        // below.
        return std::nullopt;
    });
    testenv::run(s->testPrintAction());
    EXPECT_EQ(connectionsWhileShown, 0);
    EXPECT_EQ(shown.width(), 500);
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray bytes = printer.bytesOf(0);
    EXPECT_TRUE(bytes.contains(fromHex("1d 76 30"))) << "raster image";
    EXPECT_FALSE(bytes.contains("ORDER #"));
    EXPECT_TRUE(bytes.endsWith(fromHex("1d 56 00")));
    // the network test leaves the picture (named after the millisecond) in place
    const QImage file(testenv::appDataDir() + "/250.png");
    EXPECT_EQ(file.width(), 500);
    EXPECT_GT(file.height(), 24 * 10);

    // the demo text carries the outlet, the sample bill at the outlet's
    // currency and decimals and the three scripts, laid out for the paper
    struct Case {
        const char *currency, *dval, *total;
    };
    // The first case has no currency and two decimals, giving 375.00; the second has AED and
    // three, giving AED 375.000.
    for (const Case &c : {Case{"", "2", "375.00"}, Case{"AED", "3", "AED 375.000"}}) {
        SCOPED_TRACE(c.dval);
        KeyConst::saveString("currency", c.currency);
        KeyConst::saveString("dval", c.dval);
        // Called on the screen that is already open, so the text must follow the settings as they
        // stand at the call.
        const QString text = s->createDemoText();
        EXPECT_TRUE(text.contains("Order By:Asha"));
        EXPECT_TRUE(text.contains("03/04/2026 09:05:07"));
        EXPECT_TRUE(text.contains("TEST PRINT"));
        EXPECT_TRUE(text.contains(QString::fromUtf8("बासमती चावल")));
        EXPECT_TRUE(text.contains(QString::fromUtf8("તુવેર દાળ")));
        EXPECT_TRUE(text.contains(QString::fromUtf8("شاي أخضر")));
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.total))) << text.toStdString();
        EXPECT_FALSE(text.contains("ONION RINGS"));
        EXPECT_TRUE(text.endsWith("Thank you!"));
    }
    // TearDown doesn't undo these settings, so they are put back here.
    KeyConst::saveString("currency", "");
    KeyConst::saveString("dval", "2");
}

TEST_F(PrinterScreenTest, InstalledTestPrintGoesToTheChosenQueueAndDropsThePicture)
{
    auto s = open("label");
    tap(find<TrevkoRadio>(s.get(), "installedRadio"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->installedPrinters().size() == 2; }));
    QCoreApplication::processEvents();
    testenv::run(s->testPrintAction()); // none chosen: nothing happens
    EXPECT_TRUE(queue.jobs.empty());
    tap(find<TrevkoRadio>(s.get(), "installedRadio_0"));
    testenv::run(s->testPrintAction());
    // The whole receipt goes out in one write.
    ASSERT_EQ(queue.jobs.size(), 1u);
    // A single entry also shows that the earlier attempt, with no printer chosen, didn't even open
    // a queue.
    EXPECT_EQ(queue.opened, std::vector<QString>{"Office"});
    const QByteArray job = queue.jobs[0];
    for (const char *piece : {"Velna Cafe Main St", "Order By:Asha", "03/04/2026", "09:05:07", "TEST PRINT",
                              "Basmati Rice 1kg", "Toor Dal 1kg", "TOTAL", "375.00"})
        EXPECT_TRUE(job.contains(piece)) << piece;
    for (const char *piece : {"Order - 101", "Dinein", "ONION RINGS"}) EXPECT_FALSE(job.contains(piece)) << piece;
    EXPECT_TRUE(job.endsWith(fromHex("1d 56 00")));
    EXPECT_TRUE(KeyConst::retriveString("label_printer_info").isEmpty());

    // the byte demo with a picture: the raster, and the file is gone afterwards
    const auto png = PrinterScreen::multilineTextImage("Line one\nLine two");
    ASSERT_TRUE(png.has_value());
    const QString path = testenv::appDataDir() + "/demo.png";
    {
        // The inner block closes the file, so its bytes are on disk before the receipt code reads
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*png);
    }
    // Given a picture, the receipt holds the raster in place of the sample text, and the call
    // deletes the file. A caller must not count on the path afterwards.
    const QByteArray withImage = s->printUBDemoReceipt(path);
    EXPECT_TRUE(withImage.contains(fromHex("1d 76 30")));
    EXPECT_FALSE(withImage.contains("TEST PRINT"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PrinterScreenTest, BarcodeTestPrintUsesTheStoredPrinter)
{
    // none stored, and one stored that is no longer installed
    for (const char *stored :
         {"", R"({"papersize":"80mm","deviceType":"4","device":"{\"name\":\"Gone\",\"address\":\"ipp://localhost/printers/Gone\",\"type\":0,\"id\":null,\"deviceId\":null,\"productId\":null,\"vendorId\":null}"})"}) {
        SCOPED_TRACE(stored);
        feedback.events.clear();
        KeyConst::saveString("barcode_printer_info", stored);
        auto s = open("barcode");
        testenv::run(s->testPrintAction());
        // Both an empty store and a printer that is no longer listed end in the same message, with
        // nothing sent.
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("select_installed_printer")});
        EXPECT_TRUE(queue.jobs.empty());
    }
    // stored and installed: the test label, one raw job per command; the
    // screen's unsaved choice does not matter
    feedback.events.clear();
    KeyConst::saveString("barcode_printer_info",
                         QString::fromStdString(std::string(R"({"papersize":"80mm","deviceType":"4","device":)")
                                                + Json(kInstalledKitchen).dump() + "}"));
    auto s = open("barcode");
    // Picks Office without saving. The jobs must still go to Kitchen, the stored printer.
    tap(find<TrevkoRadio>(s.get(), "installedRadio_0"));
    testenv::run(s->testPrintAction());
    EXPECT_TRUE(feedback.toasts().empty());
    EXPECT_EQ(queue.opened, std::vector<QString>{"Kitchen"});
    std::vector<QString> jobs;
    for (const QByteArray &j : queue.jobs) jobs.push_back(QString::fromUtf8(j));
    // The order is part of the check, since each command is a job of its own. The date reads day
    // first: 4 March gives 04-03.
    const std::vector<QString> expected = {
        "SIZE 60 mm,40 mm\r\n",
        "GAP 1.5 mm,0 mm\r\n",
        "CLS\r\n",
        "REFERENCE 0,0\r\n",
        "TEXT 10, 10, \"3.EFT\", 0, 2 , 2, \"TEST PRINT\" \r\n",
        "TEXT 10, 55, \"3.EFT\", 0, 1 , 1, \"04-03 09:05\" \r\n",
        "TEXT 10, 90, \"3.EFT\", 0, 1 , 2, \"Basmati Rice 1kg\" \r\n",
        "BLOCK 25, 130, 400, 500, \"ROMAN.TTF\",  0, 10, 10, 0, 1, \"120.00\" \r\n",
        "PRINT 1\r\n",
    };
    // Compares content, order and number at once, so an extra or missing command fails too.
    EXPECT_EQ(jobs, expected);
}

TEST_F(PrinterScreenTest, RouteOpensTheScreenAndAScreenArgumentHidesTestPrint)
{
    // The route takes its argument in two forms: a map with the role and a screen name, or the
    // role alone as a string. Only the map form brings a screen argument, and that is what removes
    // the test print button.
    RouteMap fromSettings;
    fromSettings["tag"] = QString("label");
    fromSettings["screen"] = QString("PrinterScreen");
    auto page = RouteGenerator::generateRoute({"PrinterScreen", fromSettings});
    // The cast pointer doesn't own the screen; page does, and has to outlive its use.
    auto *label = qobject_cast<PrinterScreen *>(page.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->roleTag(), "label");
    EXPECT_EQ(label->findChild<QWidget *>("testPrintButton"), nullptr);
    EXPECT_NE(label->findChild<QWidget *>("saveButton"), nullptr);

    auto cashPage = RouteGenerator::generateRoute({"PrinterScreen", QString("cash")});
    auto *cash = qobject_cast<PrinterScreen *>(cashPage.get());
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->roleTag(), "cash");
    EXPECT_NE(cash->findChild<QWidget *>("testPrintButton"), nullptr);
}

TEST_F(PrinterScreenTest, Screenshots)
{
    Listener a("127.0.0.21", 0);
    Listener b("127.0.0.22", a.port());
    ASSERT_TRUE(a.ok && b.ok);
    // Two finds open the dialog, and closing it without a pick must leave the rows shown with none
    // selected.
    DialogScript::push("SelectPrinterDialog", std::nullopt); // dismissed: nothing chosen
    auto s = open("cash");
    tap(find<TrevkoChipButton>(s.get(), "paperChip58"));
    setField(s.get(), "portField", QString::number(a.port()));
    testenv::run(s->discover(), 15000);
    EXPECT_EQ(s->foundAddresses(), QStringList({"127.0.0.21", "127.0.0.22"}));
    EXPECT_EQ(s->chosenAddress(), "");
    // found addresses shown and none chosen: Save asks for one
    tapButton(s.get(), "saveButton");
    // The message comes as a toast here, because the address field that would otherwise show it
    // has been replaced by the found rows.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_ip_address")});
    EXPECT_TRUE(popped.empty());
    tap(find<TrevkoRadio>(s.get(), "foundRadio_1"));
    QCoreApplication::processEvents();
    // Writes the picture for a person to look at. The test only checks that saving worked and
    // compares it with nothing.
    EXPECT_TRUE(s->grab().save(testenv::outputDir() + "/printer_screen_cash_found.png"));

    auto barcode = open("barcode");
    tap(find<TrevkoRadio>(barcode.get(), "installedRadio_1"));
    EXPECT_TRUE(barcode->grab().save(testenv::outputDir() + "/printer_screen_barcode.png"));
}
