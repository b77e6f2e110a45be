#pragma once
// The carts parked on this device (tblqueue, type "0"), newest first, each
// with its items, amount and time; a tap
// takes one back (the row leaves the table and is the screen's result), the
// red icon deletes one after a question. Carts parked five hours ago or
// earlier are purged at every load.

#include "model/row.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

class QueueScreen : public QWidget {
    Q_OBJECT
public:
    explicit QueueScreen(QWidget *parent = nullptr);

    const std::optional<std::vector<RowMap>> &rows() const { return m_rows; }
    // The items text of a row: every "dishname" of queuedata joined by ", ".
    static QString itemsText(const RowMap &row);
    // The bill's amount a row was held at, in the outlet's form with its
    // currency; "" for a row that has none.
    QString amountText(const RowMap &row) const;
    // A row as the screen's result (a QVariantMap of the columns).
    static QVariantMap toResult(const RowMap &row);

    void load();
    QCoro::Task<void> takeBack(int index);
    QCoro::Task<void> deleteRow(int index);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();

    std::optional<std::vector<RowMap>> m_rows;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_content;
    bool m_started = false;
};
