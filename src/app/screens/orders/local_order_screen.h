#pragma once
// The orders taken on this device: the rows of the upload outbox tblorder,
// newest first, 500 a page, each with its upload state, searchable by order
// number or display token. In portrait a tap opens the order's detail as a
// page; in landscape the detail shows beside the list. The list only
// reads; the detail uploads and cancels. Route "LocalOrderList", and the
// body of the device orders screen.

#include "model/order_records.h"
#include "rules/paged_rows.h"
#include "screens/orders/local_order_detail.h"
#include "ui/common/trevko_refresh_list.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;
class TextController;

class LocalOrderScreen : public QWidget {
    Q_OBJECT
public:
    // withAppBar: a page of its own (the route) has a bar with a way back.
    explicit LocalOrderScreen(bool withAppBar = false, QWidget *parent = nullptr);
    ~LocalOrderScreen() override;

    // allow_dt, the pending count, then the current page again.
    void getData();
    void loadData();
    // Pull-down and pull-up.
    void onRefresh();
    void onLoading();
    // What a tap on the index-th loaded row does.
    QCoro::Task<void> tapRow(int index);

    const std::optional<std::vector<LocalOrderPojo>> &rows() const { return m_pages.rows(); }
    int page() const { return m_pages.page(); }
    bool noMore() const { return m_pages.noMore(); }
    int64_t pendingCount() const { return m_pending; }
    bool isPortrait() const { return m_portrait; }
    const std::optional<LocalOrderPojo> &selected() const { return m_selected; }
    TextController *searchController() const { return m_search; }
    // The rows shown for the search text (indexes into rows()).
    std::vector<int> visibleRows() const;
    LocalOrderDetail *detailPane() const { return m_detail; }
    TrevkoRefreshList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void build();
    void redraw();
    void fillRows();
    void applySearch();
    void redrawPane();

    bool m_withAppBar;
    PagedRows<LocalOrderPojo> m_pages;
    int64_t m_pending = 0;
    bool m_allowDt = false;
    bool m_portrait = true;
    std::optional<LocalOrderPojo> m_selected;
    TextController *m_search;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_banner;
    QPointer<QLabel> m_bannerText;
    QPointer<QWidget> m_listPanel;
    QPointer<QWidget> m_clear;
    QPointer<TrevkoRefreshList> m_list;
    QPointer<QWidget> m_pane;
    QPointer<LocalOrderDetail> m_detail;
    std::vector<QWidget *> m_rowWidgets;
    // Order number and display token of each row, for the search.
    std::vector<std::pair<OptText, OptText>> m_keys;
};
