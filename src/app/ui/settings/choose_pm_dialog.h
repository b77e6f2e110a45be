#pragma once
// Picks one payment type for the setting the caller names and stores it
// itself: drawer_pm keeps the type's name, every other key its id; saving
// with nothing chosen stores "". Closes with the chosen type's name ("" for
// none), or with nothing when closed without saving.

#include "model/master_records.h"
#include "ui/settings/settings_dialog_frame.h"

#include <vector>

class FlowLayout;
class QWidget;

class ChoosePMDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit ChoosePMDialog(QString key, QWidget *parent = nullptr);
    const std::vector<PaymentMode> &paymentTypes() const { return m_types; }
    int chosen() const { return m_chosen; }
    // What selecting (or deselecting) the chip of a type does.
    void choose(int index, bool selected);
    void save();

private:
    void getData();
    void redraw();
    QString m_key;
    std::vector<PaymentMode> m_types;
    int m_chosen = -1;
    QWidget *m_chips;
    FlowLayout *m_flow;
};
