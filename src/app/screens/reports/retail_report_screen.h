#pragma once
// The frame the retail reports share: an app bar with the report's fixed
// English title, the filter area (the range's two date buttons and "Run
// report" for the period reports), and once a reply was taken in the
// report body: its totals card, the header row, the rows built as they
// scroll into view (or the report's empty text). A run goes under the
// progress dialog and takes in only an object whose "success" is 1; a run
// that fails empties the body and says why under the filter, with a retry. Amounts are the currency text followed by the value as received.
//
// The period reports (retail_period_reports.h) and the stock and wallet
// reports (retail_stock_reports.h) subclass it; each constructor ends with
// start().

#include "helper/request_ticket.h"
#include "model/record_rules.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class RetailReportScreen : public QWidget {
    Q_OBJECT
public:
    ~RetailReportScreen() override;

    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    bool loaded() const { return m_loaded; }
    const Json &rows() const { return m_rows; }
    // The reply of the last run that was not taken in (none after a good one).
    const std::optional<Json> &failure() const { return m_failure; }
    QString failureText() const;

    // Fetches the report and takes an accepted reply in.
    QCoro::Task<void> run();
    // The date picker for the start (yes) or end (no) date; no run follows.
    QCoro::Task<void> pick(bool start);
    // yyyy-MM-dd
    static QString fmt(const QDateTime &d) { return d.date().toString(QStringLiteral("yyyy-MM-dd")); }

protected:
    struct Column {
        QString title;
        int width = 1;
        Qt::Alignment align = Qt::AlignLeading;
    };

    RetailReportScreen(const QString &objectName, QWidget *parent);
    // The first redraw; reports that fetch at once run here too.
    void start();

    virtual QString title() const = 0;
    virtual QCoro::Task<Json> request() = 0;
    // Takes an accepted reply in; false drops it like a failed run.
    virtual bool takeIn(const Json &reply) = 0;
    // The period reports show the range and "Run report".
    virtual bool hasRange() const { return true; }
    virtual bool fetchesAtOnce() const { return false; }
    virtual bool hasRefresh() const { return false; }
    // What stands between the app bar and the filter (chips, banners).
    virtual QWidget *buildTop() { return nullptr; }
    // A filter line of its own (the dead stock's days).
    virtual QWidget *buildFilterLine() { return nullptr; }
    // The body once loaded: by default the totals card, the header row and the rows.
    virtual QWidget *buildReport();
    virtual QWidget *totalsCard() { return nullptr; }
    virtual std::vector<Column> columns() const { return {}; }
    virtual bool headerRow() const { return true; }
    virtual QString emptyText() const = 0;
    virtual QWidget *rowUI(const Json &row, int index, QWidget *parent) = 0;

    // --- pieces -----------------------------------------------------------------------
    QString amount(const Json &v) const;
    static QString currency();
    // A captioned figure of a totals card.
    static QWidget *kv(const QString &label, const QString &value, QWidget *parent);
    // A tinted panel spreading the figures along one line.
    static QWidget *totalsPanel(const std::vector<QWidget *> &figures, QWidget *parent);
    // A row of cells laid out by the columns' widths.
    QWidget *cellsRow(const std::vector<QWidget *> &cells, int index, QWidget *parent) const;
    // A cell's label.
    static class QLabel *cell(const QString &text, const QString &style, QWidget *parent, bool elide = false);
    QWidget *headerUI(QWidget *parent) const;
    QWidget *rowsList(QWidget *parent);
    void redraw();

    Json m_rows = Json::array();
    QDateTime m_start;
    QDateTime m_end;
    bool m_loaded = false;
    LatestOnly m_runs;

private:
    QWidget *buildRange();
    QWidget *buildFailure();
    void fillMore(class QScrollArea *area, QVBoxLayout *list);

    std::optional<Json> m_failure;
    QVBoxLayout *m_root;
    int m_built = 0;
};
