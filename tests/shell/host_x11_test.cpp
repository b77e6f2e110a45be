// The built program on a real X server: its window, its single instance, its
// exit codes and the customer-display process beside it. The suite starts
// its own Xvfb, which picks a free display itself (-displayfd), so parallel
// runs cannot collide on a display number; it is skipped without Xvfb.

#include "platform/multi_window.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

QString hostBinary() { return qEnvironmentVariable("VELNA_HOST_BINARY"); }

struct WindowInfo {
    quint32 id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

// The suite's X server (":<n>"), empty until started.
QString g_display;

QString run(const QString &program, QStringList args, const QString &display = g_display)
{
    QProcess p;
    if (program != QLatin1String("Xvfb")) args = QStringList{QStringLiteral("-display"), display} + args;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int field(const QString &out, const QString &name)
{
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(out).captured(1).toInt();
}

// The top-level window with exactly this title, as xwininfo reports it.
std::optional<WindowInfo> findWindow(const QString &title, const QString &display = g_display)
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title}, display);
    const auto m = QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(out);
    if (!m.hasMatch()) return std::nullopt;
    WindowInfo w;
    w.id = m.captured(1).toUInt(nullptr, 16);
    w.x = field(out, QStringLiteral("Absolute upper-left X"));
    w.y = field(out, QStringLiteral("Absolute upper-left Y"));
    w.width = field(out, QStringLiteral("Width"));
    w.height = field(out, QStringLiteral("Height"));
    w.viewable = out.contains(QStringLiteral("Map State: IsViewable"));
    return w;
}

std::optional<WindowInfo> waitForWindow(const QString &title, const QString &display = g_display)
{
    std::optional<WindowInfo> w;
    testenv::waitUntil(
        [&] {
            w = findWindow(title, display);
            return w && w->viewable;
        },
        30000);
    return w && w->viewable ? w : std::nullopt;
}

// The suite's screen is 1920 x 1200. A window is centred on it when the
// space left of it equals the space right of it, and above it below it (to
// the pixels that an odd remainder and the scale's rounding leave).
bool centred(const WindowInfo &w)
{
    return std::abs(w.x - (1920 - w.x - w.width)) <= 2 && std::abs(w.y - (1200 - w.y - w.height)) <= 2;
}

// The window once the program has centred it (it opens at the host's place
// first); what was last seen when it never is.
std::optional<WindowInfo> waitUntilCentred(const QString &title)
{
    std::optional<WindowInfo> w;
    testenv::waitUntil(
        [&] {
            w = findWindow(title);
            return w && w->viewable && centred(*w);
        },
        20000);
    return w;
}

// What a window manager sends when the user closes a window.
void closeWindow(quint32 window)
{
    xcb_connection_t *c = xcb_connect(g_display.toLatin1().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    auto atom = [c](const char *name) {
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    xcb_generic_error_t *error = xcb_request_check(c, sent);
    EXPECT_EQ(error, nullptr);
    free(error);
    xcb_disconnect(c);
}

// Starts an X server with these screens ("1920x1200x24", ...); its display
// (":<n>"), empty when it did not come up.
QString startXvfb(QProcess &server, const QStringList &screens)
{
    QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1")};
    for (int i = 0; i < screens.size(); ++i) args << QStringLiteral("-screen") << QString::number(i) << screens[i];
    // stay up between clients instead of resetting
    args << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
    server.start(QStringLiteral("Xvfb"), args);
    // The server writes its display number once it accepts clients.
    QByteArray out;
    testenv::waitUntil(
        [&] {
            out += server.readAllStandardOutput();
            return out.contains('\n') || server.state() == QProcess::NotRunning;
        },
        20000);
    return out.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(out.trimmed()) : QString();
}

// The top-level windows of the display's first screen, bottom of the stack first.
std::vector<quint32> stackOrder(const QString &display)
{
    std::vector<quint32> out;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t *kids = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) out.push_back(kids[i]);
            free(tree);
        }
    }
    xcb_disconnect(c);
    return out;
}

// The mapped top-level windows of the display's first screen.
std::vector<quint32> mappedWindows(const QString &display)
{
    std::vector<quint32> out;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c) == 0) {
        for (quint32 id : stackOrder(display)) {
            auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back(id);
            free(a);
        }
    }
    xcb_disconnect(c);
    return out;
}

// The window that has the keyboard focus (the root window's id when none has).
quint32 inputFocus(const QString &display)
{
    quint32 focus = 0;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c) == 0) {
        if (auto *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
            focus = r->focus;
            free(r);
        }
    }
    xcb_disconnect(c);
    return focus;
}

void xdotool(const QString &display, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
}

class HostOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (hostBinary().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        s_server = new QProcess;
        g_display = startXvfb(*s_server, {QStringLiteral("1920x1200x24")});
    }
    static void TearDownTestSuite()
    {
        if (!s_server) return;
        s_server->terminate();
        s_server->waitForFinished(5000);
        delete s_server;
        s_server = nullptr;
        g_display.clear();
    }
    void SetUp() override
    {
        if (hostBinary().isEmpty()) GTEST_SKIP() << "VELNA_HOST_BINARY is not set (run through ctest)";
        if (g_display.isEmpty()) GTEST_SKIP() << "no Xvfb";
        // The program and its display windows ask the outlet server (and
        // its notification socket) on 127.0.0.1.
        ASSERT_TRUE(outlet.start());
        outlet.installAsApiBase();
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELNAPOS_SOCKET_URL"), outlet.baseUrl());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), g_display);
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    }
    static inline QProcess *s_server = nullptr;
    void TearDown() override
    {
        for (auto &p : started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QProcess *start(const QStringList &args = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(hostBinary(), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        started.push_back(std::move(p));
        return started.back().get();
    }
    FakeOutletServer outlet;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> started;
};

const QString kMain = QStringLiteral("VelnaPOS Retail");
const QString kDisplay = QStringLiteral("Welcome to Corner Shop");
const QString kDisplayJson = QStringLiteral(
    R"({"args1":"12","args2":"5","args3":"u5","args4":"Corner Shop","args5":"b1","business":"business_test"})");

} // namespace

TEST_F(HostOnX11, OneMainWindowPerSessionBesideItsDisplayWindows)
{
    QProcess *main = start();
    const auto w = waitForWindow(kMain);
    ASSERT_TRUE(w.has_value()) << "no main window";
    // Centred on its screen.
    const auto placed = waitUntilCentred(kMain);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(QRect(placed->x, placed->y, placed->width, placed->height), QRect(320, 240, 1280, 720));
    const QString props = run("xprop", {"-id", QString::number(w->id), "_NET_WM_NAME", "WM_NAME"});
    EXPECT_TRUE(props.contains("_NET_WM_NAME(UTF8_STRING) = \"VelnaPOS Retail\"")) << props.toStdString();

    // A second start ends with 1 and leaves the first alone.
    QProcess *second = start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(main->state(), QProcess::Running);
    const auto still = findWindow(kMain);
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->id, w->id);

    // The display window runs in its own process while the main one runs.
    QProcess *display = start({"multi_window", "2", kDisplayJson});
    const auto d = waitForWindow(kDisplay);
    ASSERT_TRUE(d.has_value()) << "no display window";
    EXPECT_EQ(display->state(), QProcess::Running);
    EXPECT_NE(d->id, w->id);

    // Started by the layer, a display window takes the layer's messages.
    {
        // The layer's children inherit this process's environment.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", g_display.toLatin1());
        ProcessMultiWindow layer(hostBinary());
        const auto id = testenv::run(layer.createWindow(kDisplayJson));
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(testenv::run(layer.sendMessage(*id, R"({"method":"broadcast"})"), 30000));
        EXPECT_EQ(layer.subWindowIds(), QList<int>{*id});
    }

    // Closing a window ends its process with 0.
    closeWindow(d->id);
    ASSERT_TRUE(display->waitForFinished(20000));
    EXPECT_EQ(display->exitCode(), 0);
    EXPECT_EQ(main->state(), QProcess::Running);

    closeWindow(w->id);
    ASSERT_TRUE(main->waitForFinished(20000));
    EXPECT_EQ(main->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(main->exitCode(), 0);

    // Once it has ended, the program starts again.
    QProcess *again = start();
    const auto w2 = waitForWindow(kMain);
    ASSERT_TRUE(w2.has_value());
    closeWindow(w2->id);
    ASSERT_TRUE(again->waitForFinished(20000));
    EXPECT_EQ(again->exitCode(), 0);
}

TEST_F(HostOnX11, GeometryFollowsTheScaleFactor)
{
    // 1280 x 720 logical pixels times the factor, truncated toward zero,
    // centred on the screen.
    struct Case {
        const char *factor;
        QSize expected;
    };
    for (const Case &c : {Case{"1.25", QSize(1600, 900)}, Case{"1.125", QSize(1440, 810)},
                          Case{"1.5", QSize(1920, 1080)}}) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.factor));
        QProcess *main = start();
        const auto w = waitUntilCentred(kMain);
        ASSERT_TRUE(w.has_value()) << c.factor;
        EXPECT_EQ(QSize(w->width, w->height), c.expected) << c.factor;
        EXPECT_TRUE(centred(*w)) << c.factor << ": at " << w->x << "," << w->y;
        closeWindow(w->id);
        ASSERT_TRUE(main->waitForFinished(20000)) << c.factor;
        EXPECT_EQ(main->exitCode(), 0) << c.factor;
    }
}

// A kiosk till has one screen and no window manager: the customer display
// opens beneath the till's window, which stays on top and in reach.
TEST_F(HostOnX11, WithOneScreenTheDisplayOpensBeneathTheTill)
{
    QProcess *main = start();
    const auto w = waitForWindow(kMain);
    ASSERT_TRUE(w.has_value()) << "no main window";
    start({"multi_window", "2", kDisplayJson});
    const auto d = waitForWindow(kDisplay);
    ASSERT_TRUE(d.has_value()) << "no display window";
    auto above = [&] {
        const std::vector<quint32> order = stackOrder(g_display);
        const auto till = std::find(order.begin(), order.end(), w->id);
        const auto display = std::find(order.begin(), order.end(), d->id);
        return till != order.end() && display != order.end() && till > display;
    };
    // Settled, not only for a moment after the display came up.
    EXPECT_TRUE(testenv::waitUntil(above, 10000));
    testenv::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(above());
    closeWindow(w->id);
    ASSERT_TRUE(main->waitForFinished(20000));
}

// With a second screen the display fills that screen and leaves the till's alone.
TEST_F(HostOnX11, WithASecondScreenTheDisplayOpensThere)
{
    QProcess server;
    const QString two = startXvfb(server, {QStringLiteral("1600x1000x24"), QStringLiteral("1280x800x24")});
    ASSERT_FALSE(two.isEmpty()) << "no second X server";
    env.insert(QStringLiteral("DISPLAY"), two);
    QProcess *main = start();
    const auto w = waitForWindow(kMain, two + QStringLiteral(".0"));
    ASSERT_TRUE(w.has_value()) << "no main window";
    start({"multi_window", "2", kDisplayJson});
    const QString second = two + QStringLiteral(".1");
    std::optional<WindowInfo> d;
    EXPECT_TRUE(testenv::waitUntil(
        [&] {
            d = findWindow(kDisplay, second);
            return d && d->viewable && d->width == 1280 && d->height == 800;
        },
        30000))
        << "the display is not on the second screen";
    EXPECT_FALSE(findWindow(kDisplay, two + QStringLiteral(".0")).has_value());
    const auto still = findWindow(kMain, two + QStringLiteral(".0"));
    ASSERT_TRUE(still.has_value());
    // Still where it was placed: centred on its own 1600 x 1000 screen.
    EXPECT_EQ(QRect(still->x, still->y, still->width, still->height),
              QRect((1600 - 1280) / 2, (1000 - 720) / 2, 1280, 720));
    for (auto &p : started)
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    (void)main;
    server.terminate();
    server.waitForFinished(5000);
}

// With no window manager nobody hands the keyboard focus back when a dialog
// window closes: the program does, or the window beneath would lose the
// cashier's next tap (the drawer's Menu after a sale's New Order).
TEST_F(HostOnX11, AClosedDialogGivesTheFocusBackToTheWindowBeneath)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
    QProcess *main = start();
    // The window opens at the host's place and is then centred: the link is
    // where the centred window has it.
    const auto w = waitUntilCentred(kMain);
    ASSERT_TRUE(w.has_value() && w->viewable && centred(*w)) << "no centred main window";
    ASSERT_TRUE(testenv::waitUntil([&] { return mappedWindows(g_display).size() == 1; }, 10000));
    // The sign-in page's "Forgot password?" link opens its dialog window. A
    // loaded machine may not have laid the page out yet: a tap that lands
    // before the link is there is tried again, until the dialog maps.
    std::optional<quint32> dialog;
    const auto dialogMapped = [&] {
        for (quint32 id : mappedWindows(g_display))
            if (id != w->id) dialog = id;
        return dialog.has_value();
    };
    for (int tap = 0; tap < 15 && !dialog; ++tap) {
        const auto now = findWindow(kMain);
        ASSERT_TRUE(now.has_value());
        xdotool(g_display, {"mousemove", QString::number(now->x + 1004), QString::number(now->y + 390), "click", "1"});
        testenv::waitUntil(dialogMapped, 2000);
    }
    ASSERT_TRUE(dialog.has_value()) << "the dialog did not open";
    ASSERT_TRUE(testenv::waitUntil([&] { return inputFocus(g_display) == *dialog; }, 10000));
    // Closed with Escape: the main window has the keyboard again.
    xdotool(g_display, {"key", "Escape"});
    ASSERT_TRUE(testenv::waitUntil([&] { return mappedWindows(g_display).size() == 1; }, 10000));
    EXPECT_TRUE(testenv::waitUntil([&] { return inputFocus(g_display) == w->id; }, 5000))
        << "the focus is on " << inputFocus(g_display) << ", not the main window " << w->id;
    closeWindow(w->id);
    ASSERT_TRUE(main->waitForFinished(20000));
}
