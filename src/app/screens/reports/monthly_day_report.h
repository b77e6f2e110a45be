#pragma once
// The server's figures for one weekday of a month of a year
// ("day_wise_report"): orders, sales, payment modes, cash in and out and
// the top items, with the way to the full item list ("SortDish"). Names
// are shown in the UI language and sent in English. Route
// "ReportMonthlyDayWise"; e-mails "month_day".

#include "rules/report_rules.h"
#include "screens/reports/report_screen.h"

#include <QStringList>

class MonthlyDayReport : public ReportScreen {
    Q_OBJECT
public:
    explicit MonthlyDayReport(Host host = {}, QWidget *parent = nullptr);

    QString chosenYear() const { return m_year; }
    QString chosenMonth() const { return m_month; }
    QString chosenWeekday() const { return m_weekday; }
    const QStringList &years() const { return m_years; }
    // What the request, the item list and the e-mail send.
    reportRules::MonthDay values() const;
    // The three pickers (0 weekday, 1 month, 2 year); no reload follows.
    QCoro::Task<void> openPicker(int which);
    QCoro::Task<void> viewMore();

protected:
    QString title() const override { return tx("report_monthly"); }
    QCoro::Task<Json> request() override;
    void takeAnswer(const Json &answer) override;
    bool figuresReport() const override { return true; }
    QWidget *buildBody() override;
    QWidget *buildFilter() override;
    FilterLook filterLook() const override { return FilterLook::Band; }
    bool loadsLate() const override { return true; }
    void lateStart() override;
    bool hasEmail() const override { return true; }
    ReportEmailArgs emailArgs() const override;

private:
    QString m_year, m_month, m_weekday;
    QStringList m_years, m_months, m_monthsEn, m_weekdays, m_weekdaysEn;
    TextController *m_weekdayText, *m_monthText, *m_yearText;
};
