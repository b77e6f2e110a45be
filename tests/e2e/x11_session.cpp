/*
 * Runs a private X server and session bus as child processes, then looks at and drives the
 * programs shown there. start() has to succeed first: it fills m_display and m_busAddress, which
 * programEnvironment() passes on both to the tools used here and to the programs under test.
 * Windows are found by parsing xwininfo output, pixels are read over xcb, and controls are read by
 * walking the accessibility tree over D-Bus. Input goes through xdotool, or through XTEST requests
 * when keys must arrive back to back. The waiting methods repeat a single look until it succeeds
 * or time runs out.
 */
#include "x11_session.h"

#include "support/test_env.h"

#include <QDBusArgument>
#include <QFile>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>

// A node of the accessibility tree: the bus name that serves it and its path.
struct AtspiRef {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(AtspiRef)
using AtspiRefs = QList<AtspiRef>;
Q_DECLARE_METATYPE(AtspiRefs)

QDBusArgument &operator<<(QDBusArgument &a, const AtspiRef &r)
{
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, AtspiRef &r)
{
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}

namespace {

constexpr int kCallMs = 3000;

// Blocks for at most kCallMs. A failure or timeout comes back as a message of another type than
// ReplyMessage, so callers check the type before they touch the arguments.
QDBusMessage call(const QDBusConnection &c, const AtspiRef &r, const QString &iface, const QString &method,
                  const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), iface, method);
    m.setArguments(args);
    return c.call(m, QDBus::Block, kCallMs);
}

QString nameOf(const QDBusConnection &c, const AtspiRef &r)
{
    const QDBusMessage m = call(c, r, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (m.type() != QDBusMessage::ReplyMessage || m.arguments().isEmpty()) return {};
    // Properties.Get wraps its result in a D-Bus variant, so the value is unwrapped twice: first
    // to QDBusVariant, then to the QVariant inside it.
    return m.arguments().first().value<QDBusVariant>().variant().toString();
}

QString roleOf(const QDBusConnection &c, const AtspiRef &r)
{
    const QDBusMessage m = call(c, r, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    if (m.type() != QDBusMessage::ReplyMessage || m.arguments().isEmpty()) return {};
    return m.arguments().first().toString();
}

// Screen coordinates; empty for a control that is not shown.
QRect extentsOf(const QDBusConnection &c, const AtspiRef &r)
{
    const QDBusMessage m =
        call(c, r, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (m.type() != QDBusMessage::ReplyMessage || m.arguments().isEmpty()) return {};
    const QDBusArgument a = m.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    // The reply is one struct of four integers (iiii), not four arguments, so it has to be opened
    // before the values can be read.
    a.beginStructure();
    a >> x >> y >> w >> h;
    a.endStructure();
    return QRect(x, y, w, h);
}

bool focusedOf(const QDBusConnection &c, const AtspiRef &r)
{
    const QDBusMessage m = call(c, r, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    // The state set arrives as an array of 32-bit words. Bit 12 lies in the first word, so that
    // word alone is tested, and an empty array counts as not focused.
    QList<uint> states;
    if (m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty())
        m.arguments().first().value<QDBusArgument>() >> states;
    constexpr uint kFocused = 1u << 12; // ATSPI_STATE_FOCUSED
    return !states.isEmpty() && (states.first() & kFocused);
}

// A failed call yields an empty list, so one branch that does not answer leaves the rest of the
// walk intact.
AtspiRefs childrenOf(const QDBusConnection &c, const AtspiRef &r)
{
    const QDBusMessage m = call(c, r, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    AtspiRefs out;
    if (m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty())
        m.arguments().first().value<QDBusArgument>() >> out;
    return out;
}

// Walks depth first and adds a parent before its children, so depth together with list order is
// enough to rebuild the tree. Extents are asked for first: a hidden subtree then costs one call,
// while a visible control costs five blocking calls.
void collect(const QDBusConnection &c, const AtspiRef &r, int depth, X11Session::Controls &out)
{
    const QRect rect = extentsOf(c, r);
    // A hidden control has no area, and neither has anything inside it.
    if (rect.isEmpty()) return;
    out.push_back({roleOf(c, r), nameOf(c, r), rect, depth, focusedOf(c, r)});
    for (const AtspiRef &k : childrenOf(c, r)) collect(c, k, depth + 1, out);
}

// Returns the first number after "name:", or 0 when there is no match, since the capture is then
// empty. For example "Absolute upper-left X:  120" gives 120. The match is case-sensitive, so
// "Width" does not pick up a "Border width" line.
int field(const QString &out, const QString &name)
{
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(out).captured(1).toInt();
}

} // namespace

X11Session::X11Session() = default;

// Takes things down in the reverse order of their start: our bus connection, the bus, then the X
// server. Each process gets 5 s to end after terminate() before it is killed. The runtime folder
// is a member, so it is removed only after this body has run, when the bus no longer needs it.
X11Session::~X11Session()
{
    if (!m_a11yConnection.isEmpty()) QDBusConnection::disconnectFromBus(m_a11yConnection);
    if (m_bus && m_bus->state() != QProcess::NotRunning) {
        // The accessibility bus it started leaves with it.
        m_bus->terminate();
        if (!m_bus->waitForFinished(5000)) m_bus->kill();
        m_bus->waitForFinished(5000);
    }
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) m_server->kill();
        m_server->waitForFinished(5000);
    }
}

// Checks for the tools before anything is launched, so a missing one is reported by name through
// m_error instead of surfacing later as empty output. After a failure part way through, the
// destructor still stops whatever was started.
bool X11Session::start()
{
    for (const char *tool : {"Xvfb", "xdotool", "xwininfo", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
            return false;
        }
    }
    m_server = std::make_unique<QProcess>();
    // With -displayfd the server picks a free display number itself and writes it to the given
    // descriptor, here stdout, once it is ready. Parallel runs therefore do not compete for a
    // fixed number.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    QByteArray out;
    testenv::waitUntil(
        [&] {
            // Each read drains the pipe, so the pieces are appended; the newline marks the number
            // as complete. A server that exits early ends the wait at once instead of using up the
            // 20 s.
            out += m_server->readAllStandardOutput();
            return out.contains('\n') || m_server->state() == QProcess::NotRunning;
        },
        20000);
    if (!out.contains('\n')) {
        m_error = QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(m_server->readAllStandardError());
        return false;
    }
    // The output "99\n" becomes the display name ":99". The bus comes after this because its
    // environment needs the name.
    m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    return startBus();
}

bool X11Session::startBus()
{
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"))) {
        m_error = QStringLiteral("at-spi2-core is not installed (scripts/install-deps installs it)");
        return false;
    }
    // Its own runtime folder: the accessibility bus puts its socket there,
    // apart from any other run's.
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtimeDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_bus = std::make_unique<QProcess>();
    // Services that the bus launches inherit this environment, so DISPLAY and the runtime folder
    // set here also reach the accessibility bus. The inherited session address is dropped to keep
    // the surrounding desktop's bus out of it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir->path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_bus->setProcessEnvironment(env);
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QByteArray out;
    testenv::waitUntil(
        [&] {
            out += m_bus->readAllStandardOutput();
            return out.contains('\n') || m_bus->state() == QProcess::NotRunning;
        },
        20000);
    if (!out.contains('\n')) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    m_busAddress = QString::fromUtf8(out.trimmed());
    return true;
}

// Programs under test must be started with this environment to appear on the private display and
// bus. An inherited AT_SPI_BUS_ADDRESS is removed because it would name another accessibility bus
// than the one controls() reads. The always-on variable makes Qt publish its tree without waiting
// for an assistive tool to ask.
QProcessEnvironment X11Session::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (m_runtimeDir) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir->path());
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return env;
}

// Blocks until the program ends, for at most 15 s. A program still running then is killed when the
// local QProcess is destroyed, and what it had printed so far is returned. The exit code is not
// reported, so callers judge by the output.
QString X11Session::run(const QString &program, const QStringList &args) const
{
    QProcess p;
    p.setProcessEnvironment(programEnvironment());
    p.start(program, args);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<X11Session::Window> X11Session::findWindow(const QString &title) const
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    const auto m = QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(out);
    // A window can exist before it is mapped, so having an id is not enough: it counts as found
    // only once it is viewable.
    if (!m.hasMatch() || !out.contains(QStringLiteral("Map State: IsViewable"))) return std::nullopt;
    Window w;
    w.id = m.captured(1).toUInt(nullptr, 16);
    w.x = field(out, QStringLiteral("Absolute upper-left X"));
    w.y = field(out, QStringLiteral("Absolute upper-left Y"));
    w.width = field(out, QStringLiteral("Width"));
    w.height = field(out, QStringLiteral("Height"));
    return w;
}

std::optional<X11Session::Window> X11Session::waitForWindow(const QString &title, int timeoutMs) const
{
    std::optional<Window> w;
    // The predicate stores each look in w, so the window returned is the one that ended the wait,
    // or nullopt after a timeout.
    testenv::waitUntil([&] { return (w = findWindow(title)).has_value(); }, timeoutMs);
    return w;
}

QImage X11Session::grab(const Window &w) const { return grab(QRect(w.x, w.y, w.width, w.height)); }

QImage X11Session::grab(const QRect &wanted) const
{
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        // xcb hands back a connection object even when connecting failed, and it still has to be
        // released.
        if (c) xcb_disconnect(c);
        return {};
    }
    QImage img;
    // The screen's pixels, not the window's, so dialogs over it (windows
    // of their own) are in the picture too.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The server rejects a request that reaches outside the screen, so the area is clipped first.
    // On a 1600x1000 screen, a 300x200 area at (1500, 900) becomes 100x100, so the image can be
    // smaller than asked for.
    const QRect r0 = wanted.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (r0.isEmpty()) {
        xcb_disconnect(c);
        return {};
    }
    xcb_get_image_cookie_t ck = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(r0.x()),
                                              int16_t(r0.y()), uint16_t(r0.width()), uint16_t(r0.height()), ~0u);
    if (xcb_get_image_reply_t *r = xcb_get_image_reply(c, ck, nullptr)) {
        const uint8_t *data = xcb_get_image_data(r);
        const int len = xcb_get_image_data_length(r);
        // The rows are read as 4 bytes per pixel, so a 100x100 area needs at least 40000 bytes.
        // With a smaller depth or less data the image stays null.
        if (r->depth >= 24 && len >= r0.width() * r0.height() * 4) {
            // This QImage constructor only wraps the reply's memory, so copy() is needed before
            // the reply is freed below.
            img = QImage(data, r0.width(), r0.height(), r0.width() * 4, QImage::Format_RGB32).copy();
        }
        std::free(r);
    }
    xcb_disconnect(c);
    return img;
}

// Returns an empty list when the session is not started, the accessibility bus cannot be reached,
// or no application has this name. If several applications share the name, the windows of each are
// listed, with depth 0 for a window.
X11Session::Controls X11Session::controls(const QString &application) const
{
    static const bool registered = [] {
        qDBusRegisterMetaType<AtspiRef>();
        qDBusRegisterMetaType<AtspiRefs>();
        return true;
    }();
    (void)registered;
    if (m_busAddress.isEmpty()) return {};
    if (m_a11yConnection.isEmpty()) {
        // The session bus starts the accessibility bus on the first ask.
        const QString session = QStringLiteral("x11-session-%1").arg(quintptr(this));
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, session);
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 10000);
        // This connection serves only to learn the accessibility bus's address, so it is closed
        // before the reply is even checked.
        QDBusConnection::disconnectFromBus(session);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QString name = QStringLiteral("x11-a11y-%1").arg(quintptr(this));
        if (!QDBusConnection::connectToBus(reply.arguments().first().toString(), name).isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            return {};
        }
        // Stored only after a successful connect, so a failed attempt is made again on the next
        // call, while later calls reuse the open connection.
        m_a11yConnection = name;
    }
    const QDBusConnection c(m_a11yConnection);
    Controls out;
    // The registry's root object has the running applications as its children, and their children
    // are the windows.
    const AtspiRef desktop{QStringLiteral("org.a11y.atspi.Registry"),
                           QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    for (const AtspiRef &app : childrenOf(c, desktop)) {
        if (nameOf(c, app) != application) continue;
        for (const AtspiRef &window : childrenOf(c, app)) collect(c, window, 0, out);
    }
    return out;
}

std::optional<X11Session::Control> X11Session::waitForControl(const QString &application,
                                                              const std::function<bool(const Control &)> &match,
                                                              int timeoutMs) const
{
    std::optional<Control> found;
    poll(
        [&] {
            for (const Control &c : controls(application)) {
                if (match(c)) {
                    // Copied because the list belongs to this one look. The first match in tree
                    // order wins, so a parent is preferred to a child that matches as well.
                    found = c;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool X11Session::poll(const std::function<bool()> &pred, int timeoutMs)
{
    // Each look walks the whole tree, and the program answers every step of
    // it on its UI thread: a pause between looks leaves it time to work.
    return testenv::waitUntil(
        [&] {
            if (pred()) return true;
            // A predicate that is never true turns this wait into a plain pause of 100 ms.
            testenv::waitUntil([] { return false; }, 100);
            return false;
        },
        timeoutMs);
}

// Takes screen coordinates, the same system that Window and Control rectangles use, so the centre
// of a control's rectangle can be passed directly.
void X11Session::click(QPoint at) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
}

// The typing has to fit into the 15 s that run() allows: 200 characters at 100 ms each would take
// about 20 s and be cut off.
void X11Session::type(const QString &text, int delayMs) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

void X11Session::key(const QString &keysym) const { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keysym}); }

namespace {

// The XTEST extension's FakeInput request (no xcb-xtest headers needed).
xcb_extension_t g_xtest = {"XTEST", 0};

// Mirrors the request byte for byte as it goes over the wire, so field order and padding are
// fixed; the assertion below guards the total of 36 bytes. For key events only type and detail are
// set, and a time of 0 means no delay.
struct FakeInput {
    uint8_t major = 0, minor = 2; // FakeInput
    uint16_t length = 0;          // filled in by xcb
    uint8_t type = 0, detail = 0;
    uint8_t pad0[2] = {};
    uint32_t time = 0, root = 0;
    uint8_t pad1[8] = {};
    int16_t rootX = 0, rootY = 0;
    uint8_t pad2[7] = {};
    uint8_t deviceId = 0;
};
static_assert(sizeof(FakeInput) == 36);

void fakeKey(xcb_connection_t *c, uint8_t keycode, bool press)
{
    // Two parts follow, the request goes to XTEST with minor opcode 2, and it has no reply. xcb
    // writes the extension's major opcode into the first byte itself.
    static const xcb_protocol_request_t req = {2, &g_xtest, 2, 1};
    FakeInput in;
    in.type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    in.detail = keycode;
    // xcb_send_request uses the two entries before the pointer it is given for itself, so the
    // array has four and the data starts at index 2. The last entry is padding, empty here because
    // 36 is already a multiple of 4.
    iovec parts[4];
    parts[2].iov_base = &in;
    parts[2].iov_len = sizeof(in);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_send_request(c, 0, parts + 2, &req);
}

} // namespace

// Sends the keys without starting a process or pausing between them. It is all or nothing: only
// digits, small letters and newline are accepted, and one other character, or an empty string,
// means no key is sent and false is returned.
bool X11Session::burst(const QString &keys) const
{
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    // This reply is cached and owned by xcb, so it must not be freed, unlike the keyboard mapping.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &g_xtest);
    const xcb_setup_t *setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, uint8_t(count)), nullptr);
    std::vector<uint8_t> codes;
    if (ext && ext->present && map) {
        // The table holds a row of `per` keysyms for each keycode, and entry 0 of a row is the key
        // without modifiers. With first = 8 and per = 7, k = 30 reads syms[210] and stands for
        // keycode 38.
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        for (const QChar ch : keys) {
            // The keysym of a digit or small letter is its Latin-1 code.
            const xcb_keysym_t want = ch == QLatin1Char('\n') ? 0xff0d : xcb_keysym_t(ch.unicode());
            int code = -1;
            for (int k = 0; k < count && code < 0; ++k)
                if (syms[k * per] == want) code = first + k; // typed without a modifier
            if (code < 0 || (ch != QLatin1Char('\n') && !ch.isDigit() && !ch.isLower())) {
                // Emptying the list makes the size check below fail, so characters already
                // translated are not sent either.
                codes.clear();
                break;
            }
            codes.push_back(uint8_t(code));
        }
    }
    std::free(map);
    const bool ok = !codes.empty() && int(codes.size()) == keys.size();
    if (ok) {
        for (const uint8_t code : codes) {
            fakeKey(c, code, true);
            // Each key is released before the next is pressed, so a doubled letter arrives as two
            // separate presses.
            fakeKey(c, code, false);
        }
        // One write, and answered once the server has taken every key.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    const bool fine = ok && !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return fine;
}
