#pragma once
// The one rule every settlement dialog applies to the cash tendered: cash
// below the amount to pay does not settle the bill, whatever change the
// dialog shows for it.

#include "billing/money.h"

#include <QString>

namespace cashtender {

// The cash typed falls short of `payable`, compared in whole minor units of
// `money`. Nothing typed ("" or a lone ".") is no tender: the bill is taken
// as paid exactly, as before. A text that is not a number never settles.
bool isShort(const Money &money, const QString &tendered, double payable);

// The change for the cash typed: the cash less what is left to pay, also
// after a redemption lowered it. Nothing typed gives no change.
double change(const QString &tendered, double payable);

} // namespace cashtender
