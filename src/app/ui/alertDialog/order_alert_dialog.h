#pragma once
// Tells the cashier that online orders are waiting; closes with "yes"
// (open them) or "no" (later), none by its close button; a tap beside it does not close it.

#include "ui/common/alert_dialog_style.h"

class OrderAlertDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit OrderAlertDialog(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }

private:
    int m_count;
};
