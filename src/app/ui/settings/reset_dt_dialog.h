#pragma once
// Restarts the display-token count from a typed number: stores one less
// under display_token (0 stays 0) and the time of saving under dt_date.
// Closes with nothing in every case; an empty field is refused.

#include "ui/settings/settings_dialog_frame.h"

class TrevkoTextField;

class ResetDTDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit ResetDTDialog(QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void save();

private:
    TrevkoTextField *m_field;
};
