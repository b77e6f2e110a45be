#pragma once
// Pieces of the brand sign-up form shared with its screen: the section
// header, the required-phone rule and the fields whose save handlers fill
// the form's values (each text kept as typed, untrimmed).

#include <QString>

#include <optional>

class QWidget;
class TrevkoTextField;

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
// (which must outlive the fields).
TrevkoTextField *brandNameField(SignUpValues &values, QWidget *parent = nullptr);
TrevkoTextField *phoneField(SignUpValues &values, QWidget *parent = nullptr);
TrevkoTextField *contactNameField(SignUpValues &values, QWidget *parent = nullptr);
TrevkoTextField *cityField(SignUpValues &values, QWidget *parent = nullptr);

} // namespace signUpForm
