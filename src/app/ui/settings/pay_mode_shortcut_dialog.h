#pragma once
// One keyboard character per payment mode (pay_mode_shortcuts): on the
// billing screen Ctrl plus that character pays with the mode. SAVE stores
// the object and closes with true; a reserved (F, S) or doubled key is
// refused with a message and nothing is stored. Closing stores nothing.

#include "model/master_records.h"
#include "ui/settings/settings_dialog_frame.h"

#include <QHash>
#include <vector>

class QLineEdit;

class PayModeShortcutDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit PayModeShortcutDialog(QWidget *parent = nullptr);
    const std::vector<PaymentMode> &modes() const { return m_modes; }
    // The key field of a mode, or null.
    QLineEdit *keyField(const QString &modeId) const { return m_fields.value(modeId); }
    bool loading() const { return m_loading; }
    void save();

private:
    void load();
    void redraw();
    std::vector<PaymentMode> m_modes;
    QHash<QString, QLineEdit *> m_fields;
    bool m_loading = true;
    QWidget *m_content = nullptr;
};
