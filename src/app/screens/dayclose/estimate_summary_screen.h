#pragma once
// The estimates (quotations) this terminal stored for a range of date and
// time: their number, the amounts per payment mode and in all, and the
// quantities and amounts per item and per category; printed as a slip.
// Route "EstimateSummary".

#include "model/report_records.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QVBoxLayout;
class TextController;

class Estimatesummaryscreen : public QWidget {
    Q_OBJECT
public:
    explicit Estimatesummaryscreen(QWidget *parent = nullptr);

    QDateTime startDt() const { return m_start; }
    QDateTime endDt() const { return m_end; }
    void setRange(const QDateTime &start, const QDateTime &end) { m_start = start; m_end = end; redraw(); }
    const std::vector<PayModeSale> &payments() const { return m_payments; }
    const std::vector<RItemSalePojo> &items() const { return m_items; }
    const std::vector<RItemSalePojo> &categories() const { return m_categories; }

    void getData();
    QCoro::Task<void> selectTime(bool start);
    QCoro::Task<void> print();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();

    QDateTime m_start, m_end, m_loadedStart, m_loadedEnd;
    QString m_restId, m_restUniqId;
    bool m_portrait = true;
    std::vector<PayModeSale> m_payments;
    std::vector<RItemSalePojo> m_items;
    std::vector<RItemSalePojo> m_categories;
    TextController *m_startText;
    TextController *m_endText;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
