#pragma once
// The stock movements of the outlet's items between two dates
// ("item_stock_activity_report"), optionally of one kind (purchase, sale,
// return, transfer, manual consumption), loaded a page at a time: page 1
// at opening and at every search or refresh, the next page when the list
// is scrolled to its end, until a page comes back empty. A search while a
// later page loads drops that page and starts again from page 1. No
// e-mail and no print. Route "ReportItemStockHistory".

#include "rules/stock_report_rules.h"
#include "screens/reports/report_screen.h"

class QLabel;
class TextController;

class ItemStockReport : public ReportScreen {
    Q_OBJECT
public:
    explicit ItemStockReport(Host host = {}, QWidget *parent = nullptr);

    const stockReports::StockHistoryPager &pager() const { return m_pager; }
    QString stockType() const { return m_stockType; }
    QString stockTypeText() const;
    // The list of movements (none while the body shows no rows).
    TrevkoRefreshList *historyList() const { return m_historyList; }

    void search() override;
    void refresh() override;
    QCoro::Task<void> load() override;
    // Pull-up at the end of the list: the next page.
    void loadMore();
    QCoro::Task<void> pickStockType();

protected:
    QString title() const override { return tx("report_item_stock_history"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    QWidget *buildFilter() override;
    bool bodyInList() const override { return false; }
    FilterLook filterLook() const override { return FilterLook::Band; }
    void lateStart() override;

private:
    QCoro::Task<void> runPage(stockReports::StockHistoryPager::Ticket ticket);
    QWidget *rowUI(const Json &row, int index, QWidget *parent) const;
    void appendRows(size_t from);
    void showPageFailure();

    // The filter the rows on screen were asked with: a next page asks the
    // same, whatever the fields say since.
    struct Query {
        QDate start, end;
        QString stockType;
    };
    Query m_pagesQuery;
    stockReports::StockHistoryPager m_pager;
    QString m_stockType = QStringLiteral("all");
    QStringList m_labels;
    TextController *m_typeText;
    QPointer<TrevkoRefreshList> m_historyList;
    QPointer<QWidget> m_rowsBox;
    QPointer<QWidget> m_moreMarker;
    QPointer<QLabel> m_pageFailure; // why a later page did not come
};
