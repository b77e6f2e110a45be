#pragma once
// The cash-in and cash-out entries of a range of days
// ("cash_in_out_statistics"), filtered by direction and category: each
// entry's time, amount with its payment mode, direction with its category,
// and description. Direction and category reload at once; the dates wait
// for the search. The first load follows the category list. Route
// "ReportCashFlow"; e-mails "cash_in_out".

#include "model/report_records.h"
#include "screens/reports/report_screen.h"

#include <QVariantMap>

class TextController;

class CashFlowReport : public ReportScreen {
    Q_OBJECT
public:
    explicit CashFlowReport(Host host = {}, QWidget *parent = nullptr);

    const QStringList &directions() const { return m_directions; }
    QString direction() const { return m_direction; }
    const std::vector<QVariantMap> &categories() const { return m_categories; }
    QString categoryId() const { return m_categoryId; }
    QString categoryName() const { return m_categoryName; }
    const CashIOReportPojo &report() const { return m_report; }

    QCoro::Task<void> pickDirection();
    QCoro::Task<void> pickCategory();

protected:
    QString title() const override { return tx("report_cash_in_out"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    QWidget *buildFilter() override;
    FilterLook filterLook() const override { return FilterLook::Band; }
    bool loadsByItself() const override { return true; }
    bool clearsOnLoad() const override { return true; }
    void lateStart() override;
    void takeAnswer(const Json &answer) override;
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("cash_in_out"); }

private:
    QCoro::Task<void> getCategories();
    QWidget *entryCard(const CashFlowData &e, int index, QWidget *parent) const;

    QString m_currency;
    QStringList m_directions;
    QString m_direction;
    std::vector<QVariantMap> m_categories;
    QString m_categoryId = QStringLiteral("0");
    QString m_categoryName;
    CashIOReportPojo m_report;
    TextController *m_directionText;
    TextController *m_categoryText;
};
