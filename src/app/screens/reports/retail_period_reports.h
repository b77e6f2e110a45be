/*
 * Declares six reports that share one base, RetailReportScreen, and differ in the hooks they
 * override. The base drives them: run() awaits request() and passes the reply to takeIn(), then
 * the redraw asks for title(), columns(), emptyText() and rowUI(). What takeIn() keeps besides the
 * rows lies in the private fields, which the public accessors only read. A screen therefore needs
 * both halves to agree, with takeIn() storing what the drawing hooks later use.
 */
#pragma once
// The retail reports over a range of days, each on the retail frame: the
// GST summary of sales or purchases by rate, the brand-wise figures, profit
// and margin per item, the goods receipts, the sale returns by refund mode
// and the returns to suppliers. The report hub opens each as a screen of
// its own; no request is made until the report is run.

#include "rules/retail_report_rules.h"
#include "screens/reports/retail_report_screen.h"

// The only report here with a mode, and the only one that replaces buildTop(), for its chips, and
// buildReport(), to put the totals under the list.
class GstReportScreen : public RetailReportScreen {
    Q_OBJECT
public:
    explicit GstReportScreen(QWidget *parent = nullptr);
    bool outputMode() const { return m_output; }
    // Filled by takeIn() alone, so after a failed run these are still the figures of an earlier
    // reply, although the rows have been emptied.
    const retailReports::GstFigures &figures() const { return m_figures; }
    // A chip: sets the mode (the one selected included) and runs.
    void selectMode(bool output);

protected:
    QString title() const override { return retailReports::gstTitle(m_output); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    QWidget *buildTop() override;
    QWidget *buildReport() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No taxable sales in range"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    // Initialised before the constructor's body runs, so the first draw in start() already has the
    // title and the chip of the sales mode.
    bool m_output = true;
    retailReports::GstFigures m_figures;
};

class BrandReportScreen : public RetailReportScreen {
    Q_OBJECT
public:
    explicit BrandReportScreen(QWidget *parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Brand-wise Report"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No brands with data"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
};

class ProfitMarginReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit ProfitMarginReport(QWidget *parent = nullptr);
    const Json &totals() const { return m_totals; }

protected:
    QString title() const override { return QStringLiteral("Profit / Margin"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    // The currency is read once here and handed on, so the amounts on the card carry the same one.
    QWidget *totalsCard() override { return _totalsCard(currency()); }
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No sales in range"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    QWidget *_totalsCard(const QString &currencyText);
    // Starts as an empty object and not as null, so totals() gives an object even before the first
    // run.
    Json m_totals = Json::object();
};

class GrnReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit GrnReport(QWidget *parent = nullptr);
    const Json &total() const { return m_total; }
    long long count() const { return m_count; }

protected:
    QString title() const override { return QStringLiteral("GRN (Goods Receipt)"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    QWidget *totalsCard() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No GRNs in range"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    // Kept as Json, the form numberOf() returns, and turned into text only when amount() draws it.
    Json m_total = 0;
    long long m_count = 0;
};

class SaleReturnsReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit SaleReturnsReport(QWidget *parent = nullptr);
    const Json &total() const { return m_total; }

protected:
    QString title() const override { return QStringLiteral("Sale Returns"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    QWidget *totalsCard() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No returns in range"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    // Refund sums keyed by mode; totalsCard() reads cash, store_credit and replace from it.
    Json m_byMode = Json::object();
    Json m_total = 0;
};

// Keeps no count of its own: the card counts the rows, so the number falls to zero when a failed
// run empties them.
class PurchaseReturnsReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit PurchaseReturnsReport(QWidget *parent = nullptr);
    const Json &total() const { return m_total; }

protected:
    QString title() const override { return QStringLiteral("Purchase Returns"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    QWidget *totalsCard() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("No purchase returns in range"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    Json m_total = 0;
};
