/*
 * Holds the form plumbing: a text controller that announces changes, helpers that walk a form's
 * fields, and a line edit that runs user input through formatters. The line edit keeps its last
 * text and selection in m_last, and m_applying stops its own writes from being recorded halfway.
 */
#include "ui/common/trevko_form.h"

void TextController::setText(const QString &text)
{
    // An equal text emits nothing, which also ends the echo from a listener that writes the same
    // text back.
    if (text == m_text) return;
    m_text = text;
    emit textChanged(m_text);
}

namespace trevkoForm {

bool validate(QWidget *form)
{
    bool ok = true;
    // There is no early exit, so each field runs its check even after one has failed; a true
    // result from validate() means an error.
    for (auto *f : form->findChildren<TrevkoFormField *>())
        if (f->validate()) ok = false;
    return ok;
}

void save(QWidget *form)
{
    for (auto *f : form->findChildren<TrevkoFormField *>()) f->save();
}

} // namespace trevkoForm

TrevkoLineEdit::TrevkoLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { onEdited(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_applying) remember();
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (!m_applying) remember();
    });
    remember();
}

void TrevkoLineEdit::remember()
{
    if (hasSelectedText()) {
        m_last = {text(), selectionStart(), selectionEnd()};
    } else {
        m_last = {text(), cursorPosition(), cursorPosition()};
    }
}

void TrevkoLineEdit::setTextKeep(const QString &t)
{
    if (t == text()) return;
    m_applying = true;
    setText(t);
    m_applying = false;
    remember();
}

void TrevkoLineEdit::onEdited()
{
    TextEditingValue next{text(), cursorPosition(), cursorPosition()};
    TextEditingValue value = next;
    // Each formatter gets the previous one's output, with the same m_last as the old value. If
    // "12" becomes "12a" and a formatter returns "12", the text is put back and valueEdited is not
    // emitted.
    for (const auto &f : m_formatters) value = f->formatEditUpdate(m_last, value);
    if (!(value == next)) {
        m_applying = true;
        setText(value.text);
        if (value.selectionStart != value.selectionEnd)
            setSelection(value.selectionStart, value.selectionEnd - value.selectionStart);
        else
            setCursorPosition(value.selectionEnd);
        m_applying = false;
    }
    const bool changed = value.text != m_last.text;
    m_last = value;
    if (changed) emit valueEdited(value.text);
}
