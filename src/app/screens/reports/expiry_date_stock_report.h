#pragma once
// The stock batches that expire within a chosen number of days
// ("expiry_date_wise_stock_report"), for all categories or one: per batch
// what it brought in, what remains and its manufacturing and expiry dates.
// No dates and no search: every new window or category reloads at once.
// The first load waits for the outlet's categories. A refused or failed
// load empties the batches and says why. Route
// "ReportExpiryDateStock".

#include "model/master_records.h"
#include "screens/reports/report_screen.h"

class ExpiryDateStockReport : public ReportScreen {
    Q_OBJECT
public:
    explicit ExpiryDateStockReport(Host host = {}, QWidget *parent = nullptr);

    const QStringList &windows() const { return m_windows; }
    QString window() const { return m_window; }
    const std::vector<CuisinePojo> &categories() const { return m_categories; }
    std::optional<CuisinePojo> category() const { return m_category; }

    QCoro::Task<void> openDialog();     // the expiry window
    QCoro::Task<void> chooseCategory(); // the category

protected:
    QString title() const override { return tx("report_expiry_date_wise_stock"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    QWidget *buildFilter() override;
    bool hasSearch() const override { return false; }
    bool loadsByItself() const override { return true; }
    void lateStart() override;
    // The rows stay on screen while a load runs; its answer replaces them.
    void beforeLoad() override {}
    void takeAnswer(const Json &answer) override;

private:
    QCoro::Task<void> getCategory();
    void reload();

    QStringList m_windows;
    QString m_window;
    std::vector<CuisinePojo> m_categories;
    std::optional<CuisinePojo> m_category;
    class TextController *m_windowText;
    class TextController *m_categoryText;
};
