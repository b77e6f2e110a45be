#pragma once
// Today's cash-out entries (expenses) as the outlet server lists them, each
// with its description, category and amount, with a delete button on every
// row (the server decides whether the delete is allowed). An empty list
// closes the dialog with the toast "empty_list". Opened from the cash-out
// entry; closes with nothing.

#include "model/report_records.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

class ExpenseDialog : public QFrame {
    Q_OBJECT
public:
    explicit ExpenseDialog(QWidget *parent = nullptr);

    const std::optional<Json> &reply() const { return m_reply; }
    const CashIOReportPojo &report() const { return m_report; }

    QCoro::Task<void> getData();
    QCoro::Task<void> remove(QString id);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();
    QWidget *bodyUI();

    std::optional<Json> m_reply;
    CashIOReportPojo m_report;
    bool m_started = false;
    QVBoxLayout *m_body;
};
