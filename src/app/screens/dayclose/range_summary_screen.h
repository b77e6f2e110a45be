#pragma once
// The frame of the summaries of a range of date and time that the till
// reads from its own tables: the range (today at first), the filter part
// each summary draws, the payment, item and category panels of what was
// read, and their slip. A summary reads its rows in load().

#include "model/report_records.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class TextController;

class RangeSummaryScreen : public QWidget {
    Q_OBJECT
public:
    QDateTime startDt() const { return m_start; }
    QDateTime endDt() const { return m_end; }
    void setRange(const QDateTime &start, const QDateTime &end)
    {
        m_start = start;
        m_end = end;
        redraw();
    }
    const std::vector<PayModeSale> &payments() const { return m_payments; }
    const std::vector<RItemSalePojo> &items() const { return m_items; }
    const std::vector<RItemSalePojo> &categories() const { return m_categories; }

    // Reads the chosen range and draws it.
    void getData();
    QCoro::Task<void> selectTime(bool start);
    QCoro::Task<void> print();

protected:
    // `what` names the summary in the console ("device summary").
    RangeSummaryScreen(const QString &title, const QString &objectName, QString what, QWidget *parent);
    // Fills payments, items and categories for the range's bounds.
    virtual void load(const QString &from, const QString &to) = 0;
    // Adds what stands above the results: the range fields and buttons.
    virtual void addFilter(QVBoxLayout *col, QWidget *body) = 0;
    // The two range fields ("startDate", "endDate") into the row.
    void addRangeFields(QHBoxLayout *row, QWidget *parent);
    bool portrait() const { return m_portrait; }
    void resizeEvent(QResizeEvent *e) override;

    QString m_restId, m_restUniqId;
    std::vector<PayModeSale> m_payments;
    std::vector<RItemSalePojo> m_items;
    std::vector<RItemSalePojo> m_categories;
    // Whether the slip has a category part (even an empty one).
    bool m_withCategories = false;

private:
    void redraw();

    QString m_what;
    QDateTime m_start, m_end, m_loadedStart, m_loadedEnd;
    bool m_portrait = true;
    TextController *m_startText;
    TextController *m_endText;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
