#pragma once
// The items cancelled in a range of whole days
// ("cancelled_item_summary_report"), one line per entry: quantity " X "
// item. Route "ReportCancelItem"; prints "p_cancel_item_summary".

#include "screens/reports/report_screen.h"

class CancelItemReport : public ReportScreen {
    Q_OBJECT
public:
    explicit CancelItemReport(Host host = {}, QWidget *parent = nullptr);

protected:
    QString title() const override { return tx("report_cancelled_item_summary"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    bool clearsOnLoad() const override { return true; }
    FilterLook filterLook() const override { return FilterLook::Band; }
    bool hasPrint() const override { return true; }
    QString slipKind() const override { return QStringLiteral("p_cancel_item_summary"); }
    std::optional<SlipData> printData() const override;
};
