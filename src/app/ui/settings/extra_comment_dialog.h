#pragma once
// An extra kitchen comment for the order being paid, prefilled with the
// standing comment and a blank. Save closes with the text trimmed ("" is
// possible), Skip with ""; an empty field is refused. Closes with nothing
// when tapped beside or closed by its title bar.

#include "ui/settings/settings_dialog_frame.h"

class TrevkoTextField;

class ExtraCommentDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit ExtraCommentDialog(QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void save();
    void skip();

private:
    void getPrefilledData();
    TrevkoTextField *m_field;
};
