#pragma once
// What the cash printer's receipt shows: one switch per element, each
// stored the moment it changes (print_logo, print_token, …). Switching the
// extra kitchen comment or the currency symbol in the total on opens its
// follow-up dialog. No save button; closing returns nothing.

#include "ui/settings/settings_dialog_frame.h"

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

class QScrollArea;
class QVBoxLayout;
class TrevkoSwitch;

// One switch row: the translated label, the setting key and its value.
struct PrefModel {
    QString label;
    QString key;
    bool value = false;
};

class CustomizePrintDialog : public TallDialogFrame {
    Q_OBJECT
public:
    explicit CustomizePrintDialog(QWidget *parent = nullptr);
    const std::vector<PrefModel> &rows() const { return m_rows; }
    // The switch of row `index` (from 0), or null.
    TrevkoSwitch *rowSwitch(int index) const;
    // What flipping row `index` does.
    QCoro::Task<void> change(int index);

private:
    void getInfo();
    void rowsUI();
    void setSwitch(int index);
    std::vector<PrefModel> m_rows;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_body = nullptr;
    std::vector<QWidget *> m_switchSlots;
};

// The dialogs' openers under their names (the printer section's rows open
// them by name).
namespace customizedialogs {
QCoro::Task<void> openPrint(QWidget *context);
QCoro::Task<void> openPdf(QWidget *context);
} // namespace customizedialogs
