#pragma once
// The outlet's sales for a named period (today, yesterday, this week, this
// month, last month) or a custom range: orders, sales, payment modes, cash
// in and out, top items. The server computes it from the period's key
// ("restaurant_statistics"). Route "ReportSales"; prints "p_sales", e-mails
// "sales".

#include "screens/reports/report_screen.h"

#include <QStringList>

class SalesReport : public ReportScreen {
    Q_OBJECT
public:
    explicit SalesReport(Host host = {}, QWidget *parent = nullptr);

    const QStringList &periodLabels() const { return m_labels; }
    QString chosenPeriod() const { return m_chosen; }
    // The key sent as "duration".
    QString periodKey() const;
    // Opens the period dialog; a new choice reloads.
    QCoro::Task<void> changePeriod();
    // As the dialog answering `label`.
    void choosePeriod(const QString &label);

protected:
    QString title() const override { return tx("report_sales"); }
    QCoro::Task<Json> request() override;
    void takeAnswer(const Json &answer) override;
    bool figuresReport() const override { return true; }
    QWidget *buildBody() override;
    QWidget *buildFilter() override;
    bool hasSearch() const override { return false; }
    bool loadsLate() const override { return true; }
    void lateStart() override;
    bool hasEmail() const override { return true; }
    bool hasPrint() const override { return true; }
    ReportEmailArgs emailArgs() const override;
    QString slipKind() const override { return QStringLiteral("p_sales"); }
    std::optional<SlipData> printData() const override;

private:
    bool isCustom() const;
    QStringList m_labels;
    QStringList m_labelsEn;
    QString m_chosen;
};
