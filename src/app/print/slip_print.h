#pragma once

#include "print/slip_data.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Prints one slip of `printKind` from `data` with the printer settings as
// they are now. A failure has been shown by the printer; here it is only
// logged as "<what> not printed".
QCoro::Task<void> printDataSlip(QWidget *context, QString printKind, SlipData data, QString what);
