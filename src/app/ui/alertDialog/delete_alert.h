#pragma once
// Asks before removing something; closes with "yes" or "no" (none by its
// close button or a tap beside it).

#include "ui/common/alert_dialog_style.h"

class DeleteAlert : public AlertFrame {
    Q_OBJECT
public:
    DeleteAlert(const QString &title, const QString &message, QWidget *parent = nullptr);
};
