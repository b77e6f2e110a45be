#pragma once
// The confirmation before a stock document is sent, with an optional note.
// Both buttons answer {"btn": "yes" or "no", "note": the note} (the note
// "" without the field); the close button answers nothing.

#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class TextController;

class AddInvDialog : public QWidget {
    Q_OBJECT
public:
    AddInvDialog(const QString &message, const QString &noLabel, bool showNote, QWidget *parent = nullptr);

    struct Answer {
        QString btn; // "yes", "no", or "" when closed
        QString note;
    };
    static Answer read(const DialogResult &r);
    static QCoro::Task<Answer> open(QWidget *context, QString message, QString noLabel, bool showNote);

    QString note() const { return m_note; }
    void answer(const QString &btn);

private:
    bool m_showNote;
    QString m_note;
    TextController *m_noteCtrl;
};
