#pragma once
// Section 1 of the settings page (rows B-1 to B-52). The routines below are
// what its action rows run; tests run them to their end.

#include <qcoro/qcorotask.h>

class PrinterSetting;

namespace possection {

// B-4: asks, then downloads every item's picture under the progress dialog.
QCoro::Task<void> downloadImg(PrinterSetting *page);
// B-12: sends the new cash-drawer state; stored only once the server accepted it.
QCoro::Task<void> cashDrawer(PrinterSetting *page, bool on);
// B-5: the button under the LAN server row (stop, start, or ask for an address).
QCoro::Task<void> lanServerButton(PrinterSetting *page);

} // namespace possection
