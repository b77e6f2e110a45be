#pragma once
// The stored set-up of an 80 mm network receipt printer on this machine, as
// the printer screen writes it to "cash_printer_info".

#include "print/printer_info.h"

#include <QString>

inline QString networkReceiptPrinter(quint16 port)
{
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(port);
    return info.toText();
}
