#pragma once

#include "print/slip_data.h"

#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Prints one slip of `printKind` from `data` with the printer settings as
// they are now. A failure has been shown by the printer; here it is only
// logged as "<what> not printed".
QCoro::Task<void> printDataSlip(QWidget *context, QString printKind, SlipData data, QString what);

// Opens the cash drawer through the receipt printer; why it failed, or nothing.
QCoro::Task<std::optional<QString>> kickCashDrawer(QWidget *context);
