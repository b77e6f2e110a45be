#pragma once
// The check a sale sent by another counter over the LAN must pass before it
// is numbered and stored: the lines are there, the amounts are number texts, the
// totals are not negative and the lines add up to "total_amt".

#include "model/record_rules.h"

#include <QString>

namespace LanSaleCheck {

// "" when the sale may be stored, else what is wrong with it (a short text
// for the reply). `decimals` are the outlet's money decimals.
QString problem(const Json &sale, int decimals);

// A plain amount text ("12", "-3.50") to a double; false for anything else
// (a JSON number, blank, "1e3", "12abc", "nan").
bool amount(const Json &v, double &out);

} // namespace LanSaleCheck
