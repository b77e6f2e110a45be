#pragma once
// The rule a discount figure is stated in: on the price with tax, or on the
// price without it (the till setting discount_price_without_tax, which may
// be turned over at any time). A saved line carries the rule it was given
// under, so every reader takes the figure in those terms whatever the
// reading till's setting is now; a line saved before lines carried it is
// read by the reading till's setting.

#include "model/record_rules.h"

#include <QString>

#include <optional>

namespace discountRule {

// An order line's member (uploaded, stored, as the server gives it back):
// "yes" when its "discount" is stated without tax, "no" when with tax.
inline constexpr char kLineMember[] = "discount_without_tax";
// A saved cart line's member (a parked line, an estimate's line form): a
// JSON true or false.
inline constexpr char kFormMember[] = "discountWithoutTax";

// The text an order line carries for the rule.
QString lineText(bool withoutTax);
// The rule an order line carries; none when it carries none (or no rule text).
std::optional<bool> ofLine(const OptText &carried);
// The rule a saved cart line's form carries; none when it carries none.
std::optional<bool> ofForm(const Json &form);
// The rule a figure is read by: the one it carries, else the reading till's.
bool readBy(const std::optional<bool> &carried, bool tillWithoutTax);
// The same for an order line's carried text.
bool lineReadBy(const OptText &carried, bool tillWithoutTax);

} // namespace discountRule
