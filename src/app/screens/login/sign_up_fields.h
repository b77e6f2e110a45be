#pragma once
// Pieces of the brand sign-up form shared with its screen: the section
// header, the required-phone rule and the fields whose save handlers fill
// the form's values (each text kept as typed, untrimmed).

#include "ui/common/trevko_text_field.h"

#include <QString>

#include <optional>

class QWidget;

struct SignUpValues {
    QString brandName;
    QString phone;
    QString contactName;
    QString city;
};

namespace signUpForm {

// A 30x30 tinted tile with the icon, a 9 px gap and the label in bold
// 15 pt; 10 px of space below.
QWidget *sectionLabel(const QString &label, const QString &icon, QWidget *parent = nullptr);
// "empty_phone" (translated) for an empty text; any other text passes.
std::optional<QString> phoneRule(const QString &text);

// The four fields; saving the form writes their texts into `values`
// (which must outlive the fields). `extra` carries the form's own options
// (controller, check, icon, tap, read-only); the label, the keyboard, the
// save handler and the phone rule are the piece's.
TrevkoTextField *brandNameField(SignUpValues &values, QWidget *parent = nullptr, TextFieldOpts extra = {});
TrevkoTextField *phoneField(SignUpValues &values, QWidget *parent = nullptr, TextFieldOpts extra = {});
TrevkoTextField *contactNameField(SignUpValues &values, QWidget *parent = nullptr, TextFieldOpts extra = {});
TrevkoTextField *cityField(SignUpValues &values, QWidget *parent = nullptr, TextFieldOpts extra = {});

} // namespace signUpForm
