#include "platform/window_translucency.h"

#include <QGuiApplication>

#ifdef VELNA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

#ifdef VELNA_HAVE_XCB
// A compositing manager holds the _NET_WM_CM_S<screen> selection.
bool managerOwnsSelection(xcb_connection_t *c, int screen)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // An atom nobody interned cannot be owned either.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

namespace WindowTranslucency {

bool available()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#if defined(VELNA_HAVE_XCB) && QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *c = x11->connection()) {
            // The X screen of $DISPLAY, as the connection was opened.
            int screen = 0;
            char *host = nullptr;
            int number = 0;
            if (xcb_parse_display(nullptr, &host, &number, &screen) == 0) screen = 0;
            std::free(host);
            return managerOwnsSelection(c, screen);
        }
    }
#endif
    // No way to ask: a window that is not translucent is always shown right.
    return false;
}

} // namespace WindowTranslucency
