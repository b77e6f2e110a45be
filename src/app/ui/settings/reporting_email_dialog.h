#pragma once
// The addresses the outlet server sends its reports to (emails). An address
// is added by typing it and a blank; each row's close button removes it.
// Submit sends the list with the outlet settings call and stores it only
// after the server accepted it, then closes. Closing sends nothing.

#include "ui/settings/settings_dialog_frame.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class TextController;
class TrevkoTextField;

class ReportingEmail : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit ReportingEmail(QWidget *parent = nullptr);
    const QStringList &addresses() const { return m_addresses; }
    TrevkoTextField *entry() const { return m_entry; }
    void remove(int index);
    QCoro::Task<void> updateEmails();

private:
    void getEmails();
    void onEntry(const QString &text);
    void redraw();
    TextController *m_ctrl;
    QString m_loaded;
    QStringList m_addresses;
    TrevkoTextField *m_entry = nullptr;
    QWidget *m_rows = nullptr;
    bool m_sending = false;
};
