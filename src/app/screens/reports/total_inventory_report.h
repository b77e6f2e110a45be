#pragma once
// The value of the outlet's whole stock ("get_inventory_valuation"): the
// total stock value and the total stock costing value, each as a tile when
// the reply has it. No filter and no refresh: one load per opening. A
// request that fails shows the frame's no-network panel or error text with
// a retry. Route "ReportInvValuation".

#include "screens/reports/report_screen.h"

class TotalInventoryReport : public ReportScreen {
    Q_OBJECT
public:
    explicit TotalInventoryReport(Host host = {}, QWidget *parent = nullptr);

protected:
    QString title() const override { return tx("total_inventory_valuation"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return FilterLook::None; }
    bool hasSearch() const override { return false; }
    bool pullToRefresh() const override { return false; }
};
