#pragma once
// Text controllers and form fields. A caller's TextController holds a
// field's text; a form (any widget holding fields) validates all its fields
// at once and then saves them.

#include "ui/common/decimal_text_input_formatter.h"

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The caller's handle of a field's text.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(const QString &text = {}, QObject *parent = nullptr) : QObject(parent), m_text(text) {}
    QString text() const { return m_text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};

using Validator = std::function<std::optional<QString>(const QString &)>;
using Formatters = std::vector<std::shared_ptr<TextInputFormatter>>;

enum class KeyboardKind { Text, Number, Phone, Email, Multiline, Name, Decimal };
enum class TextCap { None, Words, Sentences, Characters };

// A field of a form: validation shows its error under the field.
class TrevkoFormField : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Runs the validator; shows and answers the error, or clears it.
    virtual std::optional<QString> validate() = 0;
    virtual void save() = 0;
    virtual QString errorText() const = 0;
};

namespace trevkoForm {
// Validates every field under `form`; true when none answered an error.
bool validate(QWidget *form);
// Hands every field's text to its save routine.
void save(QWidget *form);
} // namespace trevkoForm

// A line edit that applies input rules to each edit; refused edits leave
// the text, cursor and selection as they were.
class TrevkoLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TrevkoLineEdit(QWidget *parent = nullptr);
    void setFormatters(Formatters f) { m_formatters = std::move(f); }
    // Sets the text programmatically (no rules applied).
    void setTextKeep(const QString &text);

signals:
    // A user edit after the rules ran, with the text the field kept (also
    // when the edit was refused and the text is unchanged).
    void valueEdited(const QString &text);

private:
    void remember();
    void onEdited();
    Formatters m_formatters;
    TextEditingValue m_last;
    bool m_applying = false;
};
