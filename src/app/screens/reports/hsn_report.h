#pragma once
// The HSN tax summary of a range of days ("hsn_summary"): per HSN code and
// GST rate the billed quantity, taxable value and sales amount, as the
// server sends them. Route "ReportHSN"; e-mails "hsn_summary".

#include "screens/reports/report_screen.h"

class HSNReport : public ReportScreen {
    Q_OBJECT
public:
    explicit HSNReport(Host host = {}, QWidget *parent = nullptr);
    // The columns: header text and reply key.
    static const std::vector<std::pair<QString, const char *>> &columns();

protected:
    QString title() const override { return tx("hsn_summary"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    bool bodyInList() const override { return false; }
    FilterLook filterLook() const override { return FilterLook::Band; }
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("hsn_summary"); }
};
