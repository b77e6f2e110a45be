#pragma once
// Points the CUPS client library at a server of the test's own. The library
// reads CUPS_SERVER once per thread and keeps it: a suite after the first
// must also drop what it kept.

#include <QString>
#include <QtGlobal>

#ifdef VELNA_HAVE_CUPS
#include <cups/cups.h>
#endif

inline void useCupsServer(const QString &server)
{
    if (server.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", server.toUtf8());
#ifdef VELNA_HAVE_CUPS
    cupsSetServer(nullptr);
#endif
}
