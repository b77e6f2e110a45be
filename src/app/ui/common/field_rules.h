#pragma once

#include "ui/common/trevko_form.h"

namespace trevko {

// A field rule that refuses an empty text with the translation of `messageKey`.
Validator requiredText(QString messageKey);

} // namespace trevko
