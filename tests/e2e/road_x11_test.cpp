// The road from a fresh install, out of process: the built velnaposretail
// program on an X server of its own, against the demo outlet program, driven
// with xdotool as a person would. A screenshot of each screen is kept with
// the test output. Which screen is up, and where its buttons are, comes from
// what a screen reader sees (the program's accessibility tree) and from what
// the program prints; its own database (a data folder of the test's) tells
// what it stored.
#include "x11_session.h"

#include "support/demo_outlet_process.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include "helper/app_localizations.h"
#include "model/record_rules.h"
#include "ui/common/trevko_theme.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

const QString kTitle = QStringLiteral("VelnaPOS Retail");
// The program's name on the accessibility bus.
const QString kApp = QStringLiteral("velnaposretail");

using Control = X11Session::Control;

// A text of the program's English table, as its screens show it.
QString text(const char *key)
{
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    return trevko::tr(QString::fromLatin1(key));
}

bool named(const Control &c, const QString &role, const QString &name)
{
    return c.role == role && c.name.compare(name, Qt::CaseInsensitive) == 0;
}

class RoadOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_x = new X11Session;
        s_up = s_x->start();
    }
    static void TearDownTestSuite()
    {
        delete s_x;
        s_x = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_up) << s_x->error().toStdString();
        ASSERT_FALSE(hostBinary().isEmpty()) << "VELNA_HOST_BINARY is not set (run through ctest)";
        ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
        programData = testenv::dataDir() + QStringLiteral("/program");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000)) program.kill();
            program.waitForFinished(5000);
        }
        if (HasFailure()) std::cerr << "program: " << programOut.toStdString() << "\noutlet: " << outlet.errors().toStdString();
    }

    static QString hostBinary() { return qEnvironmentVariable("VELNA_HOST_BINARY"); }

    // The program on a fresh data folder, pointed at the demo outlet.
    void startProgram()
    {
        QProcessEnvironment env = s_x->programEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), programData);
        env.insert(QStringLiteral("VELNAPOS_API_BASE"), outlet.baseUrl());
        env.insert(QStringLiteral("VELNAPOS_SOCKET_URL"), outlet.baseUrl()); // it serves none: not the cloud one
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&program, &QProcess::readyRead, [this] { programOut += QString::fromUtf8(program.readAll()); });
        program.start(hostBinary(), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    void shot(const X11Session::Window &w, const QString &name)
    {
        const QImage img = s_x->grab(w);
        ASSERT_FALSE(img.isNull()) << "no screenshot of " << name.toStdString();
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        img.save(QDir(testenv::outputDir())
                     .filePath(QStringLiteral("x11-%1-%2-%3.png").arg(test).arg(++shots, 2, 10, QLatin1Char('0')).arg(name)));
    }

    // A setting as the program stored it ("" while it is not there).
    QString storedSetting(const QString &key) const
    {
        const QString db = programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru");
        if (!QFile::exists(db)) return {};
        try {
            SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(2000);
            SQLite::Statement st(d, "SELECT sp_val FROM tblsavepref WHERE sp_key = ?");
            st.bind(1, key.toStdString());
            if (st.executeStep()) return QString::fromStdString(st.getColumn(0).getString());
        } catch (const std::exception &) {
            // Not created yet, or being written: not there yet.
        }
        return {};
    }
    int64_t rowCount(const char *table) const
    {
        const QString db = programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru");
        try {
            SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(2000);
            return d.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
        } catch (const std::exception &) {
            return -1;
        }
    }

    // The window's picture once it holds still for a moment (the page that
    // the controls say is up, drawn and settled), other than `before` when
    // one is given; null when it never settles.
    QImage settledPicture(const X11Session::Window &w, const QImage &before = {}, int timeoutMs = 30000)
    {
        QImage last;
        const bool settled = testenv::waitUntil(
            [&] {
                const QImage now = s_x->grab(w);
                const bool same = !now.isNull() && now == last && now != before;
                last = now;
                if (!same) testenv::waitUntil([] { return false; }, 300);
                return same;
            },
            timeoutMs);
        return settled ? last : QImage();
    }

    // A screenshot of every window of the program as they are now (a dialog
    // is a window of its own and may reach past the main one).
    void shotWindows(const QString &name)
    {
        QRect all;
        for (const Control &c : s_x->controls(kApp))
            if (c.depth == 0) all |= c.rect;
        if (all.isEmpty())
            if (const auto w = s_x->findWindow(kTitle)) all = QRect(w->x, w->y, w->width, w->height);
        const QImage img = s_x->grab(all);
        ASSERT_FALSE(img.isNull()) << "no screenshot of " << name.toStdString();
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        img.save(QDir(testenv::outputDir())
                     .filePath(QStringLiteral("x11-%1-%2-%3.png").arg(test).arg(++shots, 2, 10, QLatin1Char('0')).arg(name)));
    }

    // The first shown control with this role and text (any case).
    std::optional<Control> waitFor(const QString &role, const QString &name, int timeoutMs = 30000)
    {
        return s_x->waitForControl(kApp, [&](const Control &c) { return named(c, role, name); }, timeoutMs);
    }
    bool shown(const QString &role, const QString &name) const
    {
        const auto all = s_x->controls(kApp);
        return std::any_of(all.begin(), all.end(), [&](const Control &c) { return named(c, role, name); });
    }
    // What is on screen, for failure messages.
    std::string onScreen() const
    {
        QStringList out;
        for (const Control &c : s_x->controls(kApp)) {
            if (c.name.isEmpty() && !c.focused) continue;
            out << c.role + QStringLiteral(" \"") + c.name.simplified() + QLatin1Char('"') +
                       (c.focused ? QStringLiteral(" (focused)") : QString());
        }
        return out.join(QStringLiteral(", ")).toStdString();
    }
    bool waitPrinted(const QString &part, int timeoutMs = 30000)
    {
        return testenv::waitUntil([&] { return programOut.contains(part); }, timeoutMs);
    }

    // The preference file a fresh install takes its settings from.
    void writePreferences(const Json &prefs)
    {
        const QString dir = programData + QStringLiteral("/VelnaPOS/velnaposretail");
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile f(dir + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(prefs.dump()));
    }
    // A barcode scanner on a keyboard wedge: the digits and Enter in one
    // burst at whatever has the keyboard focus (keys typed one by one could
    // come further apart than the listener's gap on a loaded machine).
    void scan(const QString &code) { ASSERT_TRUE(s_x->burst(code + QLatin1Char('\n'))) << code.toStdString(); }
    QString orderSendState() const
    {
        const QString db = programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru");
        try {
            SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(2000);
            SQLite::Statement st(d, "SELECT issend FROM tblorder ORDER BY id DESC LIMIT 1");
            if (st.executeStep()) return QString::fromStdString(st.getColumn(0).getString());
        } catch (const std::exception &) {
            // No order table or row yet.
        }
        return {};
    }

    void xdotool(const QStringList &args) { s_x->run(QStringLiteral("xdotool"), args); }

    static inline X11Session *s_x = nullptr;
    static inline bool s_up = false;
    DemoOutletProcess outlet;
    QProcess program;
    QString programOut;
    QString programData;
    int shots = 0;
};

} // namespace

// A fresh install starts, shows its window and runs its start-up against the
// demo outlet: the start card, then the sign-in page.
TEST_F(RoadOnX11, FreshInstallStartsOnTheDemoOutlet)
{
    startProgram();
    const auto w = s_x->waitForWindow(kTitle);
    ASSERT_TRUE(w.has_value()) << "no main window";
    shot(*w, "start");
    ASSERT_TRUE(waitFor("push button", text("btn_device_code_login")).has_value()) << onScreen();
    shot(*w, "after-start");
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(storedSetting("brand_id").isEmpty());
}

// The device code typed on the sign-in page signs the till in and downloads
// the outlet's data.
TEST_F(RoadOnX11, DeviceCodeTypedOnTheSignInPage)
{
    startProgram();
    const auto w = s_x->waitForWindow(kTitle);
    ASSERT_TRUE(w.has_value()) << "no main window";
    const auto codeButton = waitFor("push button", text("btn_device_code_login"));
    ASSERT_TRUE(codeButton.has_value()) << onScreen();
    shot(*w, "sign-in");
    s_x->click(codeButton->rect.center());
    ASSERT_TRUE(waitFor("label", text("activity_title_login")).has_value()) << onScreen();
    const auto field = s_x->waitForControl(kApp, [](const Control &c) { return c.role == "text"; });
    const auto signIn = waitFor("push button", text("btn_sign_in"));
    ASSERT_TRUE(field && signIn) << onScreen();
    // The click and the keys reach the program in this order.
    s_x->click(field->rect.center());
    s_x->type(QStringLiteral("demo01"), 50);
    shot(*w, "device-code");
    s_x->click(signIn->rect.center());
    ASSERT_TRUE(testenv::waitUntil([&] { return storedSetting("device_code") == "DEMO01"; }, 30000));
    ASSERT_TRUE(testenv::waitUntil([&] { return !storedSetting("updatetime").isEmpty(); }, 60000));
    // The download leaves the till on the home screen, which asks for the
    // billing layout first.
    ASSERT_TRUE(waitFor("label", text("set_menu_ui"), 30000).has_value()) << onScreen();
    shot(*w, "after-download");
    EXPECT_EQ(rowCount("tblDishItemNew"), 1000);
    EXPECT_EQ(storedSetting("rest_id"), "101");
    EXPECT_EQ(program.state(), QProcess::Running);
}

namespace {

// Takes the compositing manager's selection of screen 0 while it lives, as
// a compositing manager does when it starts.
class CompositorClaim {
public:
    explicit CompositorClaim(const QString &display)
    {
        m_c = xcb_connect(display.toLatin1().constData(), nullptr);
        if (!m_c || xcb_connection_has_error(m_c)) return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t owner = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(sizeof name - 1), name), nullptr);
        if (!atom) return;
        xcb_set_selection_owner(m_c, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_c);
        m_ok = true;
    }
    ~CompositorClaim()
    {
        if (m_c) xcb_disconnect(m_c);
    }
    bool ok() const { return m_ok; }

private:
    xcb_connection_t *m_c = nullptr;
    bool m_ok = false;
};

} // namespace

// A dialog on an X server with no compositing manager, as a kiosk till may
// run: around the dialog the page beneath shows, dimmed, not black. Once a
// compositing manager runs, the barrier is a translucent window again.
TEST_F(RoadOnX11, DialogBarrierShowsThePageBeneathWithoutACompositor)
{
    startProgram();
    const auto w = s_x->waitForWindow(kTitle);
    ASSERT_TRUE(w.has_value()) << "no main window";
    const auto forgot = waitFor("push button", text("admin_forgot_password"));
    ASSERT_TRUE(forgot.has_value()) << onScreen();
    const QImage page = settledPicture(*w);
    ASSERT_FALSE(page.isNull());
    shot(*w, "sign-in");
    s_x->click(forgot->rect.center());
    ASSERT_TRUE(waitFor("push button", text("btn_submit").toUpper()).has_value()) << onScreen();
    const QImage dimmed = settledPicture(*w, page);
    ASSERT_FALSE(dimmed.isNull());
    shot(*w, "dialog-without-compositor");
    // The corners and the brand panel's foot lie outside the dialog: there
    // the page shows at half its brightness (the barrier is black at 50 %).
    const QPoint outside[] = {{20, 20}, {w->width - 20, 20}, {20, w->height - 20}, {w->width - 20, w->height - 20},
                              {w->width / 5, w->height * 3 / 4}};
    for (const QPoint &p : outside) {
        const QColor before = page.pixelColor(p);
        const QColor now = dimmed.pixelColor(p);
        SCOPED_TRACE(QStringLiteral("at %1,%2: page %3, with the dialog %4")
                         .arg(p.x())
                         .arg(p.y())
                         .arg(before.name(), now.name())
                         .toStdString());
        EXPECT_GT(before.lightness(), 40);
        EXPECT_LE(std::abs(now.red() - before.red() / 2), 8);
        EXPECT_LE(std::abs(now.green() - before.green() / 2), 8);
        EXPECT_LE(std::abs(now.blue() - before.blue() / 2), 8);
    }
    // The barrier's window has no alpha channel of its own.
    auto dialogDepth = [&]() -> int {
        const QString tree = s_x->run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        const QString size = QStringLiteral("%1x%2+").arg(w->width).arg(w->height);
        for (const QString &line : tree.split(QLatin1Char('\n'))) {
            const auto m = QRegularExpression(QStringLiteral("^\\s*(0x[0-9a-f]+)")).match(line);
            if (!m.hasMatch() || !line.contains(size) || m.captured(1).toUInt(nullptr, 16) == w->id) continue;
            const QString info = s_x->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(1)});
            if (!info.contains(QStringLiteral("IsViewable"))) continue;
            return QRegularExpression(QStringLiteral("Depth:\\s*(\\d+)")).match(info).captured(1).toInt();
        }
        return 0;
    };
    EXPECT_EQ(dialogDepth(), 24);

    // Escape closes it; with a compositing manager the next one is translucent.
    s_x->key(QStringLiteral("Escape"));
    ASSERT_TRUE(X11Session::poll([&] { return !shown("push button", text("btn_submit").toUpper()); }))
        << "the dialog stayed: " << onScreen();
    ASSERT_TRUE(testenv::waitUntil([&] { return dialogDepth() == 0; }, 20000));
    CompositorClaim compositor(s_x->display());
    ASSERT_TRUE(compositor.ok());
    s_x->click(forgot->rect.center());
    ASSERT_TRUE(waitFor("push button", text("btn_submit").toUpper()).has_value()) << onScreen();
    int depth = 0;
    EXPECT_TRUE(testenv::waitUntil([&] { return (depth = dialogDepth()) != 0; }, 20000));
    EXPECT_EQ(depth, 32);
}

// The whole road to one uploaded sale: sign-in by device code and the
// download, the billing layout choice, two scanned barcodes and a weighed PLU
// label, a T-shirt from the grid through its size picker, a tea by its
// barcode with an add-on from its item dialog, Pay with cash and change, the
// success dialog, the receipt at the network printer and the order the
// outlet lists.
TEST_F(RoadOnX11, ScannedSaleIsPaidPrintedAndUploaded)
{
    // The payment dialog (quick mode off), no customer asked for the
    // walk-in sale (the customer dialog is not in this version) and the
    // scale's label layout. The point-of-sale rows of the settings page are
    // not in this version, so the shop's preference file carries these; the
    // program takes it over at its first start. The receipt printer is set
    // on the settings page below.
    TcpCapture printer;
    writePreferences(Json{{"quick_mode", false},
                          {"tcust", false},
                          {"custom_plu", true},
                          {"plu_prefix", "21"}});
    if (HasFatalFailure()) return;
    startProgram();
    ASSERT_TRUE(s_x->waitForWindow(kTitle).has_value()) << "no main window";
    shotWindows("start");

    // The sign-in page, then the device-code page: code typed, signed in.
    const auto codeButton = waitFor("push button", text("btn_device_code_login"));
    ASSERT_TRUE(codeButton.has_value()) << onScreen();
    shotWindows("sign-in");
    s_x->click(codeButton->rect.center());
    ASSERT_TRUE(waitFor("label", text("activity_title_login")).has_value()) << onScreen();
    const auto field = s_x->waitForControl(kApp, [](const Control &c) { return c.role == "text"; });
    const auto signIn = waitFor("push button", text("btn_sign_in"));
    ASSERT_TRUE(field && signIn) << onScreen();
    s_x->click(field->rect.center());
    s_x->type(QStringLiteral("demo01"), 40);
    shotWindows("device-code");
    s_x->click(signIn->rect.center());
    ASSERT_TRUE(waitPrinted(QStringLiteral("dashboard/device_code_login"))) << programOut.toStdString();

    // The download ends on the home screen, which asks a fresh till for its
    // billing layout first. (The demo outlet keeps no cash drawer, so no
    // opening balance is asked for.) Categories in a column beside the item
    // grid: the scan bar is there in every layout.
    const auto sideLayout = waitFor("label", text("menu_type1"), 60000);
    ASSERT_TRUE(sideLayout.has_value()) << onScreen();
    ASSERT_TRUE(shown("label", text("set_menu_ui"))) << onScreen();
    EXPECT_TRUE(programOut.contains(QStringLiteral("dashboard/get_items_delta")));
    shotWindows("layout-choice");
    EXPECT_EQ(storedSetting("device_code"), "DEMO01");
    EXPECT_EQ(storedSetting("rest_id"), "101");
    EXPECT_FALSE(storedSetting("updatetime").isEmpty());
    EXPECT_EQ(rowCount("tblDishItemNew"), 1000);
    // The settings of the preference file are the program's own now.
    EXPECT_EQ(storedSetting("quick_mode"), "false");
    EXPECT_EQ(storedSetting("plu_prefix"), "21");
    s_x->click(sideLayout->rect.center());
    ASSERT_TRUE(testenv::waitUntil([&] { return storedSetting("menu_ui") == "vertical"; }, 20000));

    // The billing screen, its cart empty.
    const QString items = text("total_items") + QLatin1Char(':');
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('0')).has_value()) << onScreen();
    ASSERT_TRUE(waitPrinted(QStringLiteral("Start OrderUpload service")));
    // The main window alone: a progress dialog (the device check's, while
    // its call runs) would take the scanner's keys.
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const auto all = s_x->controls(kApp);
            return std::count_if(all.begin(), all.end(), [](const Control &c) { return c.depth == 0; }) == 1;
        },
        20000))
        << onScreen();
    shotWindows("billing");

    // The receipt printer, through the settings: the side menu's Settings,
    // row A-1's printer set-up, a network printer at the capture's port.
    EXPECT_TRUE(storedSetting("cash_printer_info").isEmpty());
    const auto menu = waitFor("push button", text("txt_menu"));
    ASSERT_TRUE(menu.has_value()) << onScreen();
    s_x->click(menu->rect.center());
    const auto main = s_x->findWindow(kTitle);
    ASSERT_TRUE(main.has_value());
    // The drawer's list scrolls: the wheel over it until the entry shows.
    ASSERT_TRUE(waitFor("label", "Support", 10000).has_value()) << onScreen();
    const QRect inView(main->x, main->y, main->width, main->height - 20);
    std::optional<Control> settingsEntry;
    for (int i = 0; i < 30; ++i) {
        settingsEntry = waitFor("label", text("txt_settings"), 1000);
        if (settingsEntry && inView.contains(settingsEntry->rect)) break;
        settingsEntry.reset();
        xdotool({"mousemove", QString::number(main->x + 240), QString::number(main->y + main->height / 2), "click", "5"});
    }
    ASSERT_TRUE(settingsEntry.has_value()) << onScreen();
    shotWindows("drawer");
    s_x->click(settingsEntry->rect.center());
    const auto cashPrinterRow = waitFor("label", text("cash_counter_printer"));
    ASSERT_TRUE(cashPrinterRow.has_value()) << onScreen();
    ASSERT_TRUE(shown("label", "A-1")) << onScreen();
    // The demo counter's card terminals came with the outlet's settings.
    EXPECT_TRUE(shown("label", "PayTM Device")) << onScreen();
    EXPECT_EQ(storedSetting("paytm_terminals"), R"(["DMEDC001","DMEDC002"])");
    shotWindows("settings");
    s_x->click(cashPrinterRow->rect.center());
    const auto savePrinter = waitFor("push button", text("txt_save"));
    ASSERT_TRUE(savePrinter.has_value()) << onScreen();
    // The port field above the address field.
    std::vector<Control> fields;
    for (const Control &c : s_x->controls(kApp))
        if (c.role == "text") fields.push_back(c);
    ASSERT_EQ(fields.size(), 2u) << onScreen();
    std::sort(fields.begin(), fields.end(), [](const Control &a, const Control &b) { return a.rect.y() < b.rect.y(); });
    s_x->click(fields[0].rect.center());
    s_x->key(QStringLiteral("ctrl+a"));
    s_x->type(QString::number(printer.port()), 40);
    s_x->click(fields[1].rect.center());
    s_x->type(QStringLiteral("127.0.0.1"), 40);
    shotWindows("printer-set-up");
    s_x->click(savePrinter->rect.center());
    ASSERT_TRUE(testenv::waitUntil([&] { return !storedSetting("cash_printer_info").isEmpty(); }, 20000)) << onScreen();
    const Json info = Json::parse(storedSetting("cash_printer_info").toStdString());
    EXPECT_EQ(info["deviceType"], "1") << info.dump();
    EXPECT_EQ(info["ip"], "127.0.0.1");
    EXPECT_EQ(info["port"], std::to_string(printer.port()));
    EXPECT_EQ(info["papersize"], "80mm");
    // Back on the settings page; its close strip returns to the billing screen.
    ASSERT_TRUE(waitFor("label", text("cash_counter_printer")).has_value()) << onScreen();
    const auto closeSettings = waitFor("push button", text("txt_close"));
    ASSERT_TRUE(closeSettings.has_value()) << onScreen();
    s_x->click(closeSettings->rect.center());
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('0')).has_value()) << onScreen();
    ASSERT_TRUE(testenv::waitUntil([&] { return !shown("label", text("cash_counter_printer")); }, 10000)) << onScreen();
    shotWindows("billing-again");

    // Two scans: rice (GST 5 % inside the price) and bread (12 % on top).
    scan(QStringLiteral("8900000000012"));
    ASSERT_TRUE(waitFor("label", "Basmati Rice 1kg").has_value()) << "the rice scan added nothing: " << onScreen();
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('1')).has_value()) << onScreen();
    shotWindows("scanned-rice");
    scan(QStringLiteral("8900000000104"));
    ASSERT_TRUE(waitFor("label", "White Bread 400g").has_value()) << "the bread scan added nothing: " << onScreen();
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('2')).has_value()) << onScreen();

    // A scale's PLU label (prefix 21, product 00002 Tomato, 1.250 kg, check
    // digit): the weight dialog shows the label's weight and adds the line
    // by itself a second later, untouched. That second runs on the program's
    // clock, so the dialog may be gone before a look finds it: the picture
    // is kept when it is seen, and the line with the label's weight is what
    // counts.
    scan(QStringLiteral("2100002012505"));
    if (HasFatalFailure()) return;
    const QString addToOrder = text("btn_add_to_order").toUpper();
    bool weighShot = false;
    ASSERT_TRUE(s_x->waitForControl(kApp, [&](const Control &c) {
        if (!weighShot && named(c, "push button", addToOrder)) {
            shotWindows("weight");
            weighShot = true;
        }
        return named(c, "label", "Tomato X 1.250 Kg");
    }))
        << onScreen();
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('3')).has_value()) << onScreen();
    ASSERT_TRUE(X11Session::poll([&] { return !shown("push button", addToOrder); }))
        << "the weight dialog stayed: " << onScreen();

    // The T-shirt from the Apparel grid: its tile opens the size picker,
    // which adds the size chosen there.
    const auto apparel = waitFor("list item", "Apparel");
    ASSERT_TRUE(apparel.has_value()) << onScreen();
    s_x->click(apparel->rect.center());
    const auto shirt = waitFor("list item", "Cotton T-Shirt");
    ASSERT_TRUE(shirt.has_value()) << onScreen();
    s_x->click(shirt->rect.center());
    // The picker's cell of size M (549.00, 12 % inside).
    ASSERT_TRUE(waitFor("label", "Cotton T-Shirt").has_value()) << onScreen();
    const auto medium = waitFor("label", "INR 549.00");
    ASSERT_TRUE(medium.has_value()) << onScreen();
    shotWindows("size-picker");
    s_x->click(medium->rect.center());
    ASSERT_TRUE(waitFor("label", "Cotton T-Shirt M").has_value()) << onScreen();
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('4')).has_value()) << onScreen();

    // The tea by its barcode: the item dialog opens on the regular cup
    // (30.00, 5 % inside); ginger (5.00) comes on top.
    scan(QStringLiteral("8900000000074"));
    const auto ginger = waitFor("push button", "Ginger INR 5.00");
    ASSERT_TRUE(ginger.has_value()) << onScreen();
    ASSERT_TRUE(shown("push button", "Regular cup INR 30.00")) << onScreen();
    s_x->click(ginger->rect.center());
    ASSERT_TRUE(waitFor("label", "INR 35.00").has_value()) << "the ginger did not price in: " << onScreen();
    shotWindows("tea");
    const auto addTea = waitFor("push button", text("btn_add_to_order").toUpper());
    ASSERT_TRUE(addTea.has_value()) << onScreen();
    s_x->click(addTea->rect.center());
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('5')).has_value()) << onScreen();
    EXPECT_FALSE(shown("push button", "Ginger INR 5.00"));
    // Rice 120.00 with its 5 % inside, bread 45.00 + 12 % = 50.40, tomato
    // 1.250 kg at 40.00 a kg with its 5 % inside = 50.00, the T-shirt M
    // 549.00 and the tea 35.00, both with their tax inside.
    ASSERT_TRUE(waitFor("label", "INR 804.40").has_value()) << "bill total: " << onScreen();
    shotWindows("cart");

    // Pay (F12): cash is the default mode; the largest note offered is
    // tendered.
    s_x->key(QStringLiteral("F12"));
    const auto cont = waitFor("push button", text("btn_continue"));
    ASSERT_TRUE(cont.has_value()) << onScreen();
    ASSERT_TRUE(waitFor("check box", "Cash").has_value());
    // The demo shop rounds the payable to whole rupees.
    ASSERT_TRUE(waitFor("label", text("grand_total").toUpper() + QStringLiteral(": INR 804.00")).has_value())
        << onScreen();
    const double payable = 804.0;
    std::optional<Control> note;
    double tendered = 0;
    for (const Control &c : s_x->controls(kApp)) {
        bool ok = false;
        const double v = c.name.toDouble(&ok);
        if (c.role == "check box" && ok && v > tendered) {
            note = c;
            tendered = v;
        }
    }
    ASSERT_TRUE(note.has_value()) << onScreen();
    ASSERT_GT(tendered, payable);
    s_x->click(note->rect.center());
    const QString change = QString::number(tendered - payable, 'f', 2);
    ASSERT_TRUE(s_x->waitForControl(kApp, [&](const Control &c) {
        return c.role == "label" && c.name.contains(text("txt_change_due"), Qt::CaseInsensitive) &&
               c.name.endsWith(change);
    }))
        << onScreen();
    shotWindows("payment");
    s_x->click(cont->rect.center());

    // The success dialog with the change to give back.
    ASSERT_TRUE(waitFor("label", text("order_completed").toUpper()).has_value()) << onScreen();
    EXPECT_TRUE(shown("label", text("txt_change") + QStringLiteral(": INR ") + change)) << onScreen();
    shotWindows("success");

    // The receipt's ESC/POS bytes at the printer: initialise, then the shop's name.
    ASSERT_TRUE(printer.waitForClosed(1, 20000)) << programOut.toStdString();
    const QByteArray receipt = printer.bytesOf(0);
    EXPECT_TRUE(receipt.startsWith("\x1b\x40")) << hexBytes(receipt.left(16));
    EXPECT_TRUE(receipt.contains("Demo Mart"));

    // Enter starts the next sale on an empty cart.
    s_x->key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor("label", items + QLatin1Char('0')).has_value()) << onScreen();
    EXPECT_FALSE(shown("label", text("order_completed").toUpper()));
    shotWindows("next-sale");

    // The outbox sends it; the outlet lists it with the bill's totals.
    ASSERT_TRUE(testenv::waitUntil([&] { return orderSendState() == "yes"; }, 60000))
        << "the order was not uploaded (" << orderSendState().toStdString() << ")";
    EXPECT_TRUE(waitPrinted(QStringLiteral("dashboard/take_away_order_add"), 10000));
    const Json orders = outlet.get("demo/orders").json();
    ASSERT_TRUE(orders.is_array());
    ASSERT_EQ(orders.size(), 1u);
    const Json &order = orders[0]["order"];
    EXPECT_EQ(order["grand_total"], "804.00") << order.dump();
    EXPECT_EQ(order["total_amt"], "804.40");
    EXPECT_EQ(order["pay_mode_text"], "Cash");
    EXPECT_EQ(order["cash"], QString::number(tendered, 'f', 2).toStdString());
    EXPECT_EQ(order["return_cash"], rec::numberText(tendered - payable).toStdString());
    // The lines as they were punched: the size the picker gave, the tea with
    // its cup and add-on.
    struct Line {
        const char *name, *price, *modifiers;
    };
    const Line lines[] = {{"Basmati Rice 1kg", "120.00", ""},
                          {"White Bread 400g", "50.40", ""},
                          {"Tomato", "50.00", ""},
                          {"Cotton T-Shirt M", "549.00", ""},
                          {"Masala Chai", "35.00", "1 X Regular cup,1 X Ginger"}};
    ASSERT_EQ(order["order"].size(), std::size(lines)) << order["order"].dump();
    for (size_t i = 0; i < std::size(lines); ++i) {
        const Json &l = order["order"][i];
        SCOPED_TRACE(lines[i].name);
        EXPECT_EQ(l["dishname"], lines[i].name);
        EXPECT_EQ(l["price"], lines[i].price);
        EXPECT_EQ(l["prenm"], lines[i].modifiers);
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}
