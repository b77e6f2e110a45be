#pragma once
// The quick amount chips of weighed items sold by amount (weight_amount):
// add an amount (formatted as the outlet shows amounts; a double is
// ignored), remove one with its close icon, submit to store the list and
// close. An empty list is refused with a message. Closing stores nothing.

#include "ui/settings/settings_dialog_frame.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

class QGridLayout;
class TrevkoTextField;

class AmountSlotDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit AmountSlotDialog(QWidget *parent = nullptr);
    const QStringList &amounts() const { return m_slots; }
    TrevkoTextField *entry() const { return m_entry; }
    bool loaded() const { return m_loaded; }
    void add();
    void remove(int index);
    void submit();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QCoro::Task<void> getInfo();
    void redraw();
    QStringList m_slots;
    QString m_pending;
    bool m_loaded = false;
    bool m_portrait = false;
    TrevkoTextField *m_entry = nullptr;
    QWidget *m_grid = nullptr;
};
