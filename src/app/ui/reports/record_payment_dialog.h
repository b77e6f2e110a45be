#pragma once
// Asks for the amount of a cash payment to a supplier: one "Amount" field
// and "Cancel" / "Pay". Pay closes with the typed text; Cancel, or a tap
// beside the dialog, closes with nothing.

#include "ui/common/alert_dialog_style.h"

class TrevkoTextField;

class RecordPaymentDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit RecordPaymentDialog(QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void pay();
    void cancel();

private:
    TrevkoTextField *m_field;
};
