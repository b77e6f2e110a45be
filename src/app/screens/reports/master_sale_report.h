#pragma once
// The outlet's sales summary for a range of days ("summary_report"): gross
// sales, orders, tax, cash in and out, purchases, pending and wallet
// amounts, payment modes, offers and customers' unpaid balances. With the
// mode "endday" it is the end-of-day summary of today: no filter, and the
// time of the load. Route "ReportSalesSummary"; prints "p_sales_summary",
// e-mails "sales".

#include "screens/reports/report_screen.h"

class MasterSaleReport : public ReportScreen {
    Q_OBJECT
public:
    explicit MasterSaleReport(std::optional<QString> mode = std::nullopt, Host host = {}, QWidget *parent = nullptr);

    const std::optional<QString> &mode() const { return m_mode; }
    QString loadTime() const { return m_loadTime; }

protected:
    QString title() const override { return tx("report_sale_summary"); }
    QCoro::Task<Json> request() override;
    void takeAnswer(const Json &answer) override;
    bool figuresReport() const override { return true; }
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return m_mode ? FilterLook::None : FilterLook::Band; }
    bool hasSearch() const override { return !m_mode; }
    bool showsAppBar() const override;
    QWidget *aboveBody() override;
    bool hasEmail() const override { return true; }
    bool hasPrint() const override { return true; }
    bool hasPrinterSetup() const override { return !m_mode; }
    QString emailTag() const override { return QStringLiteral("sales"); }
    QString slipKind() const override { return QStringLiteral("p_sales_summary"); }
    std::optional<SlipData> printData() const override;

private:
    bool endDay() const { return m_mode && *m_mode == QLatin1String("endday"); }
    std::optional<QString> m_mode;
    QString m_loadTime;
};
