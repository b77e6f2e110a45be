/*
 * Builds form checks as closures that own their message keys and look up the translation only when
 * a check fails.
 */
#include "ui/common/field_rules.h"

#include "helper/decimal_text.h"
#include "ui/common/trevko_theme.h"

namespace trevko {

Validator requiredText(QString messageKey)
{
    return [messageKey = std::move(messageKey)](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return tr(messageKey);
        return std::nullopt;
    };
}

Validator requiredNumber(QString emptyKey, QString invalidKey)
{
    return [emptyKey = std::move(emptyKey), invalidKey = std::move(invalidKey)](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return tr(emptyKey);
        // Reached only with some text in the field, so "" gets the empty message and never this
        // one.
        if (!decimaltext::isNumber(t)) return tr(invalidKey);
        return std::nullopt;
    };
}

} // namespace trevko
