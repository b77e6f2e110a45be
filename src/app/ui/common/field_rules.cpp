#include "ui/common/field_rules.h"

#include "ui/common/trevko_theme.h"

namespace trevko {

Validator requiredText(QString messageKey)
{
    return [messageKey = std::move(messageKey)](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return tr(messageKey);
        return std::nullopt;
    };
}

} // namespace trevko
