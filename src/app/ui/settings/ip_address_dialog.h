#pragma once
// The address the in-store LAN server is to use. Closes with the text as
// typed (the caller stores and uses it), nothing when closed or tapped
// beside; an empty field is refused.

#include "ui/settings/settings_dialog_frame.h"

class TrevkoTextField;

class IPAddressDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit IPAddressDialog(QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void submit();

private:
    TrevkoTextField *m_field;
};
