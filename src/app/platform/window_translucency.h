#pragma once
// Whether a top-level window with a translucent background shows what lies
// beneath it. On X11 that takes a compositing manager; without one (a bare X
// session, as a kiosk till may run) the unpainted and translucent parts of
// such a window come out black. Other platforms compose windows themselves.

namespace WindowTranslucency {

// Asked anew each time: a compositing manager may start or stop.
bool available();

} // namespace WindowTranslucency
