#pragma once
// Phone number checks of the customer and loyalty forms.

#include <QString>
#include <qcoro/qcorotask.h>

namespace trevkoValidator {
// True when the phone is acceptable for the outlet's country: for an outlet
// in India, empty or exactly 10 characters; anywhere else, anything.
QCoro::Task<bool> validIndiaPhone(QString phone);
// The same check, answered at once (the settings read is synchronous).
bool validIndiaPhoneNow(const QString &phone);
// Whether the outlet counts as Indian by its country settings.
bool isIndianOutlet();
} // namespace trevkoValidator
