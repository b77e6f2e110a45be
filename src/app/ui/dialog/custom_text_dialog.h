#pragma once
// Asks for one text, number or amount; closes with the entered text
// (possibly empty), or with nothing when closed or tapped beside.

#include "ui/common/alert_dialog_style.h"

class TrevkoTextField;

class CustomTextDialog : public AlertFrame {
    Q_OBJECT
public:
    CustomTextDialog(const QString &value, const QString &title, bool decimal, bool digitsOnly,
                     QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    TrevkoTextField *m_field;
};
