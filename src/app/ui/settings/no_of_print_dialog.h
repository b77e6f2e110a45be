#pragma once
// How many receipt copies to print: digits only, a whole number above 0.
// Closes with the typed count as text (the caller stores it), nothing when
// closed or tapped beside.

#include "ui/common/alert_dialog_style.h"

class TrevkoTextField;

class NoOfPrintDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit NoOfPrintDialog(const QString &current, QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void submit();
    // The field's check: an error text, or nothing.
    static std::optional<QString> check(const QString &text);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    TrevkoTextField *m_field;
};
