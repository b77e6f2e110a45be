#pragma once
// The outlet's delivery and online orders, page by page from the server, in
// the tabs current, history and (when the outlet takes advance orders)
// advance; on the current tab status chips with their counts filter the
// list on the server. In portrait an order opens its detail as a route of
// its own; in landscape the detail sits in a pane beside the list. The list
// closes with "new_order" (a new delivery sale), or passes on
// "updateDeliveryOrder" or a map from the detail. While it exists it is
// DeliveryListScreen.deliveryOrderGlobalKey, through which the new-order
// alarms reload it.

#include "model/order_records.h"
#include "provider/order_list_links.h"
#include "rules/delivery_order_rules.h"
#include "services/order_page_loader.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TrevkoRefreshList;
class WaiterService;

class DeliveryListScreen : public QWidget, public DeliveryListLink {
    Q_OBJECT
public:
    explicit DeliveryListScreen(WaiterService *lan = nullptr, QWidget *parent = nullptr);
    ~DeliveryListScreen() override;

    void onRefresh() override;
    QCoro::Task<void> loadData();
    void _onLoading();
    // A tab: "current", "history", "advance".
    void chipClick(const QString &tab);
    // A status chip by its key ("txt_all", "item_status_new", ...).
    void _statusChip(const QString &key);
    // The date filter menu's choice.
    void setDateWise(bool on);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> openDeliveryDetail(Order_DetailPojo order);

    // --- state, for the screen's own tests ----------------------------------------
    OrderPageLoader &pages() { return m_pages; }
    QString tab() const { return m_pages.tab; }
    QString selectedChip() const { return m_chip; }
    const deliveryorder::StatusCounts &counts() const { return m_counts; }
    const std::optional<Order_DetailPojo> &selectedOrder() const { return m_selected; }
    QString advanceSetting() const { return m_advance; }
    QDate chosenDate() const { return m_pages.selectedDate; }
    QWidget *detailPane() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void redraw();
    QWidget *appBar();
    QWidget *body();
    QWidget *orderListUI();
    QWidget *statusFilterUI();
    QWidget *orderRow(const Order_DetailPojo &order);
    void showPane();

    QPointer<WaiterService> m_lan;
    OrderPageLoader m_pages;
    QString m_chip = QStringLiteral("txt_all");
    QString m_advance;
    deliveryorder::StatusCounts m_counts;
    std::optional<Order_DetailPojo> m_selected;
    int m_selection = 0; // grows with every selection, so a tap always builds a new pane
    int m_paneOf = -1;
    bool m_portrait = true;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_pane; // kept across redraws while the selection holds
    QPointer<TrevkoRefreshList> m_list;
    int m_scroll = 0;
};
