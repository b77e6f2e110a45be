#pragma once
// Every item sold, with its count, on one weekday of a month of a year
// ("view_more_dishes"), in the server's order. Route "SortDish" with the
// texts "year", "mon" (English month name) and "day" (weekday number).

#include "screens/reports/report_screen.h"

class SortDishScreen : public ReportScreen {
    Q_OBJECT
public:
    SortDishScreen(QString year, QString month, QString day, QWidget *parent = nullptr);

protected:
    QString title() const override { return tx("txt_top_dishes"); }
    QCoro::Task<Json> request() override;
    Json listReply() const override { return Json{{"success", 1}}; }
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return FilterLook::None; }
    bool showsAppBar() const override { return true; }
    bool pullToRefresh() const override { return false; }

private:
    QString m_year, m_month, m_day;
};
