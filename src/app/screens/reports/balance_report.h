#pragma once
// The day balances of a range of days ("balance_report"): per business day
// the opening balance with its time and user beside the closing balance
// with its time and user. Tapping a day opens its balance summary as a
// past day's. The rows stay on screen while a load runs; a list replaces
// them, a refused or failed load empties them and says why. Route
// "ReportEndDay"; e-mails "balance".

#include "screens/reports/report_screen.h"

class BalanceReport : public ReportScreen {
    Q_OBJECT
public:
    explicit BalanceReport(Host host = {}, QWidget *parent = nullptr);
    // Opens the day of row `index` in the balance summary.
    QCoro::Task<void> openDay(int index);

protected:
    QString title() const override { return tx("report_balance"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    void beforeLoad() override {}
    void takeAnswer(const Json &answer) override;
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("balance"); }
};
