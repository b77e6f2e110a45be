#pragma once
// Picks one option text (a report period, a language, a year); closes with
// the chosen option when it differs from the current one, else with nothing.

#include "ui/common/alert_dialog_style.h"

#include <QStringList>

#include <optional>

class QScrollArea;
class QVBoxLayout;

class DurationDialog : public AlertFrame {
    Q_OBJECT
public:
    DurationDialog(QStringList options, std::optional<QString> current, std::optional<QString> title,
                   QWidget *parent = nullptr);
    std::optional<QString> selected() const { return m_selected; }
    void selectOption(const QString &option); // as a tap on its row

private:
    void redraw();
    QStringList m_options;
    std::optional<QString> m_current;
    std::optional<QString> m_selected;
    QVBoxLayout *m_rows;
    QScrollArea *m_scroll;
};
