#pragma once
// How many receipt copies to print: digits only, a whole number from kMin
// to kMax. Closes with the count as text (the caller stores it), nothing
// when closed or tapped beside.

#include "ui/common/alert_dialog_style.h"

class TrevkoTextField;

class NoOfPrintDialog : public AlertFrame {
    Q_OBJECT
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 10;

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
