/*
 * Reads the discount rule a line carries and falls back on the reading till's setting when there
 * is none.
 */
#include "model/discount_rule.h"

namespace discountRule {

QString lineText(bool withoutTax) { return withoutTax ? QStringLiteral("yes") : QStringLiteral("no"); }

std::optional<bool> ofLine(const OptText &carried)
{
    if (!carried) return std::nullopt;
    // Blanks are trimmed but case counts: " yes " is a rule, "Yes" is none.
    const QString t = carried->trimmed();
    if (t == QLatin1String("yes")) return true;
    if (t == QLatin1String("no")) return false;
    return std::nullopt;
}

std::optional<bool> ofForm(const Json &form)
{
    if (!form.is_object()) return std::nullopt;
    const auto it = form.find(kFormMember);
    // A text "true" is not a boolean and counts as none.
    if (it == form.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

bool readBy(const std::optional<bool> &carried, bool tillWithoutTax) { return carried.value_or(tillWithoutTax); }

bool lineReadBy(const OptText &carried, bool tillWithoutTax) { return readBy(ofLine(carried), tillWithoutTax); }

} // namespace discountRule
