#pragma once
// One expandable entry per cashier for a range of days: orders, sales,
// cancellations and sales per payment mode ("cashier_wise_order_summary").
// Route "ReportCashiersSales"; no print, no e-mail.

#include "model/report_records.h"
#include "screens/reports/report_screen.h"

#include <vector>

class CashierSalesReport : public ReportScreen {
    Q_OBJECT
public:
    explicit CashierSalesReport(Host host = {}, QWidget *parent = nullptr);
    const std::vector<CashierWiseSummary> &cashiers() const { return m_cashiers; }

protected:
    QString title() const override { return tx("report_cashier_wise_sales"); }
    QCoro::Task<Json> request() override;
    void beforeLoad() override { m_cashiers.clear(); }
    void takeAnswer(const Json &answer) override;
    QWidget *buildBody() override;
    bool pullToRefresh() const override { return false; }
    FilterLook filterLook() const override { return FilterLook::Band; }

private:
    std::vector<CashierWiseSummary> m_cashiers;
};
