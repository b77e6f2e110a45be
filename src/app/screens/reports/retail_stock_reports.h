#pragma once
// The retail reports without a range, on the retail frame: the items at or
// below their reorder level and the store credit owed to customers (both
// fetched when they first show, with a refresh action), and the items
// without sales over a chosen number of days (fetched by "Run").

#include "screens/reports/retail_report_screen.h"

class LowStockReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit LowStockReport(QWidget *parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Low Stock / Reorder"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    bool hasRange() const override { return false; }
    bool fetchesAtOnce() const override { return true; }
    bool hasRefresh() const override { return true; }
    QWidget *buildTop() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("All items above reorder level"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
};

class DeadStockReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit DeadStockReport(QWidget *parent = nullptr);
    int days() const { return m_days; }
    // The drop-down's choice: its number, 30 when it holds none.
    void chooseDays(const QString &text);
    static const QList<int> &dayChoices();

protected:
    QString title() const override { return QStringLiteral("Dead / Slow Stock"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    bool hasRange() const override { return false; }
    QWidget *buildFilterLine() override;
    QWidget *totalsCard() override;
    std::vector<Column> columns() const override;
    QString emptyText() const override { return QStringLiteral("Nothing dead \u2014 everything sold"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    int m_days = 30;
};

class WalletLiabilityReport : public RetailReportScreen {
    Q_OBJECT
public:
    explicit WalletLiabilityReport(QWidget *parent = nullptr);
    const Json &total() const { return m_total; }

protected:
    QString title() const override { return QStringLiteral("Wallet Liability"); }
    QCoro::Task<Json> request() override;
    bool takeIn(const Json &reply) override;
    bool hasRange() const override { return false; }
    bool fetchesAtOnce() const override { return true; }
    bool hasRefresh() const override { return true; }
    bool headerRow() const override { return false; }
    QWidget *buildTop() override;
    QString emptyText() const override { return QStringLiteral("No outstanding balances"); }
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;

private:
    Json m_total = 0;
};
