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

// With VELNAPOS_START_TRACE set, the road to that line is logged too, until
// it is logged: each step ("start-up step: NAME at T ms") and each wait the
// start-up must keep ("start-up wait: NAME from A to B ms, prescribed P ms";
// P 0 for a server call, whose length is the server's). T, A and B are
// milliseconds since the process started, to the tenth.
bool tracing();
void step(const char *name);

// One prescribed wait, from its construction to its destruction.
class Wait {
public:
    Wait(const char *name, int prescribedMs);
    ~Wait();
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;

private:
    const char *m_name;
    int m_prescribedMs;
    double m_from;
};

// The text of a wait's line.
QString waitLine(const char *name, double fromMs, double toMs, int prescribedMs);

} // namespace startupMark
