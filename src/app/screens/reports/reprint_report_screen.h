#pragma once
// The bills this terminal printed again as duplicates in a range of date
// and time, read from the local reprint log (tbl_bill_reprint_log) of this
// outlet: one card per bill with its number of reprints, the last reprint
// and the user, under the number of bills and of reprints. Asks nothing of
// the server. The report hub opens it (or shows it in its panel) for today;
// the device summary opens it with its own range.

#include "model/row.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;
class TextController;

class ReprintReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReprintReportScreen(std::optional<QDateTime> start = std::nullopt, std::optional<QDateTime> end = std::nullopt,
                                 bool inPanel = false, QWidget *parent = nullptr);

    QDateTime startDt() const { return m_start; }
    QDateTime endDt() const { return m_end; }
    bool loading() const { return m_loading; }
    const std::vector<RowMap> &rows() const { return m_rows; }
    QString startText() const;
    QString endText() const;

    void getData();
    QCoro::Task<void> selectTime(bool start);

    // The date and then the time of a bound: the date picker from `first` to
    // today at the next full hour, then the time picker preset to the
    // bound (dismissed: its hour and minute stay). None when the date
    // picker is dismissed.
    static QCoro::Task<std::optional<QDateTime>> pickBound(QWidget *context, QDateTime current, QDate first);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *buildFilter();
    QWidget *buildStrip();
    QWidget *buildBody();
    QWidget *card(const RowMap &row, int index, QWidget *parent) const;

    QDateTime m_start;
    QDateTime m_end;
    bool m_inPanel;
    bool m_loading = true;
    bool m_portrait = true;
    std::vector<RowMap> m_rows;
    TextController *m_startText;
    TextController *m_endText;
    QVBoxLayout *m_root;
};
