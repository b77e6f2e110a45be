/*
 * Places the program's window and puts the application's root widget in it. The constructor only
 * prepares a hidden window with a margin-free layout; runApp swaps the root in and leaves the
 * showing to the next turn of the event loop, where the icon is set, the native window created and
 * placed, and then shown. On xcb the geometry is also sent straight to the X server in device
 * pixels.
 */
#include "host_window.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <utility>

#ifdef VELNA_HOST_XCB
#include <xcb/xcb.h>
#endif

HostWindow::HostWindow(const QString &title)
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(title);
    setGeometry(kX, kY, kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QRect HostWindow::nativeGeometry(qreal scale)
{
    // Each value scaled and truncated toward zero (Qt itself would round
    // 12.5 up to 13).
    auto t = [scale](int v) { return int(std::trunc(v * scale)); };
    // At scale 1.25 this gives (12, 12) and 1600 x 900, as 12.5 is cut to 12.
    return QRect(t(kX), t(kY), t(kWidth), t(kHeight));
}

void HostWindow::placeNatively()
{
#ifdef VELNA_HOST_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !windowHandle()) return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const QRect r = nativeGeometry(windowHandle()->devicePixelRatio());
    const uint32_t values[] = {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
    xcb_configure_window(x11->connection(), xcb_window_t(winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(x11->connection());
#endif
}

void HostWindow::runApp(std::unique_ptr<QWidget> root)
{
    delete m_root;
    m_root = root.release();
    layout()->addWidget(m_root);
    if (!m_root->windowTitle().isEmpty()) setWindowTitle(m_root->windowTitle());
    // Shown on the next turn of the event loop, when the content has been
    // laid out, so the window never appears empty.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) return;
        if (m_iconAtShow) QApplication::setWindowIcon(std::exchange(m_iconAtShow, {})());
        // Creates the native window, without which placeNatively finds no windowHandle and
        // returns.
        winId();
        placeNatively();
        show();
    });
}
