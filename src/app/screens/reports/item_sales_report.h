#pragma once
// Every item sale line of a range of days as the server lists it
// ("item_wise_sales_report"): item, product number, quantity, order
// number, payment mode and amount. Route "ReportItemWiseSales"; e-mails
// "item_wise_sales_report".

#include "model/report_records.h"
#include "screens/reports/report_screen.h"

#include <vector>

class ItemSalesReport : public ReportScreen {
    Q_OBJECT
public:
    explicit ItemSalesReport(Host host = {}, QWidget *parent = nullptr);
    const std::vector<RItemSalePojo> &lines() const { return m_lines; }
    // The title line of a card: name, "(number)" when it has one, "  x " and the quantity.
    static QString titleOf(const RItemSalePojo &line);

protected:
    QString title() const override { return tx("report_item_wise_sales"); }
    QCoro::Task<Json> request() override;
    void beforeLoad() override;
    void takeAnswer(const Json &answer) override;
    QWidget *buildBody() override;
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("item_wise_sales_report"); }

private:
    std::vector<RItemSalePojo> m_lines;
    QString m_currency; // the setting as stored, read at every load
};
