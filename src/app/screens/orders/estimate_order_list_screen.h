#pragma once
// The estimates stored on this device (tblestimateorder), newest first, 500
// a page, searchable by estimate number or display token among the rows
// loaded. In portrait a tap opens the estimate's detail as a page; in
// landscape it shows beside the list. The app bar leads to the estimate
// summary. Route "EstimateOrder"; reads the local database only.

#include "model/send_order_pojo.h"
#include "rules/paged_rows.h"
#include "screens/orders/estimate_order_detail.h"
#include "ui/common/trevko_refresh_list.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;
class TextController;

class EstimateOrderListScreen : public QWidget {
    Q_OBJECT
public:
    explicit EstimateOrderListScreen(QWidget *parent = nullptr);
    ~EstimateOrderListScreen() override;

    // allow_dt, then the first page, or every page shown read again.
    void getData();
    void loadData();
    void onRefresh();
    void onLoading();
    QCoro::Task<void> tapRow(int index);
    QCoro::Task<void> openSummary();

    const std::optional<std::vector<SendOrderPojo>> &rows() const { return m_pages.rows(); }
    int page() const { return m_pages.page(); }
    bool noMore() const { return m_pages.noMore(); }
    bool isPortrait() const { return m_portrait; }
    const std::optional<SendOrderPojo> &selected() const { return m_selected; }
    TextController *searchController() const { return m_search; }
    std::vector<int> visibleRows() const;
    EstimateOrderDetail *detailPane() const { return m_detail; }
    TrevkoRefreshList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    void fillRows();
    void applySearch();
    void redrawPane();

    PagedRows<SendOrderPojo> m_pages;
    bool m_allowDt = false;
    bool m_portrait = true;
    std::optional<SendOrderPojo> m_selected;
    TextController *m_search;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
    QPointer<TrevkoRefreshList> m_list;
    QPointer<QWidget> m_pane;
    QPointer<EstimateOrderDetail> m_detail;
    std::vector<QWidget *> m_rowWidgets;
};
