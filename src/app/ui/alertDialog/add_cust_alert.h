#pragma once
// Asks whether a new customer is to be added after a search found nobody;
// closes with true or false (none on a tap beside it).

#include "ui/common/alert_dialog_style.h"

class AddCustAlert : public AlertFrame {
    Q_OBJECT
public:
    explicit AddCustAlert(QWidget *parent = nullptr);
};
