#pragma once

#include "ui/common/trevko_form.h"

namespace trevko {

// A field rule that refuses an empty text with the translation of `messageKey`.
Validator requiredText(QString messageKey);
// The rule of a field behind the decimal filter, which lets "" and a lone "."
// through on the way to a number: an empty text is refused with `emptyKey`,
// any other text that is not a number with `invalidKey`.
Validator requiredNumber(QString emptyKey, QString invalidKey = QStringLiteral("invalid_amount"));

} // namespace trevko
