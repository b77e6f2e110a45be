#pragma once
// The standing extra comment of kitchen orders
// (print_extra_kot_comment_message): Save stores the field's text trimmed
// and closes; an empty field is refused. Closes with nothing in every case.

#include "ui/settings/settings_dialog_frame.h"

class TrevkoTextField;

class KotCommentDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit KotCommentDialog(QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void save();

private:
    void getPrefilledData();
    TrevkoTextField *m_field;
};
