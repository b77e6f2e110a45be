#pragma once
// The name under which the service charge shows (custom_service_charge).
// Submit stores the text as typed and closes with it; an empty field is
// refused (blanks count as text). Cancel closes with nothing.

#include "ui/settings/settings_dialog_frame.h"

class TrevkoTextField;

class ServiceChargeUI : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit ServiceChargeUI(const QString &current, QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void submit();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    TrevkoTextField *m_field;
};
