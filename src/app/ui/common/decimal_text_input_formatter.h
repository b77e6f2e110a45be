#pragma once
// Input rules applied to each edit of a text field: given the value before
// and after the edit, a rule answers the value the field keeps.

#include <QString>

struct TextEditingValue {
    QString text;
    int selectionStart = 0; // equal to selectionEnd when nothing is selected
    int selectionEnd = 0;   // the cursor

    static TextEditingValue at(const QString &text) { return {text, int(text.size()), int(text.size())}; }
    bool operator==(const TextEditingValue &) const = default;
};

class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const = 0;
};

// Keeps an amount field to a plain decimal number: ASCII digits, at most one
// point. An edit that breaks the rule is refused whole (the old value stays).
class DecimalTextInputFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};

// Lets only ASCII digits through: other characters of an edit are dropped.
class DigitsOnlyFormatter : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};
