#pragma once
// The sales this terminal stored itself in its order outbox for a range of
// date and time: the number of orders (cancelled ones apart), the takings
// per payment mode and in all, and the items sold; printed as a slip, and
// the bill reprint report for the same range. Route "DeviceSummary".

#include "model/report_records.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QVBoxLayout;
class TextController;

class DeviceSummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSummaryScreen(QWidget *parent = nullptr);

    QDateTime startDt() const { return m_start; }
    QDateTime endDt() const { return m_end; }
    void setRange(const QDateTime &start, const QDateTime &end) { m_start = start; m_end = end; redraw(); }
    const std::vector<PayModeSale> &payments() const { return m_payments; }
    const std::vector<RItemSalePojo> &items() const { return m_items; }

    void getData();
    QCoro::Task<void> selectTime(bool start);
    QCoro::Task<void> print();
    QCoro::Task<void> openReprintReport();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();

    QDateTime m_start, m_end, m_loadedStart, m_loadedEnd;
    QString m_restId, m_restUniqId;
    bool m_portrait = true;
    std::vector<PayModeSale> m_payments;
    std::vector<RItemSalePojo> m_items;
    TextController *m_startText;
    TextController *m_endText;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
