#pragma once
// Picks the salesman of a sale from the local user table. Closes with the
// chosen Waiter, with the text "skip", or with nothing from its close strip.

#include "model/login_records.h"
#include "ui/common/alert_dialog_style.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

Q_DECLARE_METATYPE(Waiter)

class QPushButton;
class QVBoxLayout;

class SalesmanDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit SalesmanDialog(QWidget *parent = nullptr);

    struct Answer {
        std::optional<Waiter> waiter;
        bool skipped = false;
    };
    static QCoro::Task<Answer> open(QWidget *context);

    const std::vector<Waiter> &salesmen() const { return m_list; }
    const std::optional<Waiter> &selected() const { return m_selected; }
    void select(size_t index);

private:
    void redraw();
    std::vector<Waiter> m_list;
    std::optional<Waiter> m_selected;
    QVBoxLayout *m_rows;
    QPushButton *m_submit;
};
