#pragma once
// The start-up figure on the console: how long after the process started the
// billing screen first showed its item grid, logged once per process. A shop
// (and the cold-start benchmark) reads it from the program's output.

#include <QString>
#include <QtGlobal>

namespace startupMark {

// Milliseconds since this process started (the kernel's start time on Linux,
// else since the program's library was loaded).
qint64 sinceProcessStart();

// The line logged for `ms`.
QString billingDrawnLine(qint64 ms);

// Logs the line the first time in this process; true when it logged now.
bool billingDrawn();
// Whether the line was logged in this process.
bool logged();

// The next billingDrawn() logs again (a test's fresh start).
void rearm();

} // namespace startupMark
