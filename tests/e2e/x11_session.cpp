#include "x11_session.h"

#include "support/test_env.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

int field(const QString &out, const QString &name)
{
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(out).captured(1).toInt();
}

} // namespace

X11Session::X11Session() = default;

X11Session::~X11Session()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) m_server->kill();
        m_server->waitForFinished(5000);
    }
}

bool X11Session::start()
{
    for (const char *tool : {"Xvfb", "xdotool", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
            return false;
        }
    }
    m_server = std::make_unique<QProcess>();
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    QByteArray out;
    testenv::waitUntil(
        [&] {
            out += m_server->readAllStandardOutput();
            return out.contains('\n') || m_server->state() == QProcess::NotRunning;
        },
        20000);
    if (!out.contains('\n')) {
        m_error = QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(m_server->readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    return true;
}

QString X11Session::run(const QString &program, const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<X11Session::Window> X11Session::findWindow(const QString &title) const
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    const auto m = QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(out);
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
    testenv::waitUntil([&] { return (w = findWindow(title)).has_value(); }, timeoutMs);
    return w;
}

QImage X11Session::grab(const Window &w) const
{
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return {};
    }
    QImage img;
    // The screen's pixels where the window is, so dialogs over it (windows
    // of their own) are in the picture too.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_cookie_t ck = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(w.x), int16_t(w.y),
                                              uint16_t(w.width), uint16_t(w.height), ~0u);
    if (xcb_get_image_reply_t *r = xcb_get_image_reply(c, ck, nullptr)) {
        const uint8_t *data = xcb_get_image_data(r);
        const int len = xcb_get_image_data_length(r);
        if (r->depth >= 24 && len >= w.width * w.height * 4) {
            img = QImage(data, w.width, w.height, w.width * 4, QImage::Format_RGB32).copy();
        }
        std::free(r);
    }
    xcb_disconnect(c);
    return img;
}
