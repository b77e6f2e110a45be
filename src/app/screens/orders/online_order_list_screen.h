#pragma once
// The outlet's orders from outside the counter (route "OnlineOrderList"):
// the customer app, the delivery platforms and advance orders, as cards in a
// staggered grid under the tabs current, history and (when the outlet takes
// advance orders) advance; status chips count and filter the loaded orders;
// pull-down reloads, pull-up pages. Each card carries its status buttons
// and, for a new urban_piper order, a preparation-time stepper. A card opens
// the order's detail as a page, or in wide landscape windows in a side pane.
// While it exists its list is onlineOrderGlobalKey.

#include "model/order_records.h"
#include "services/order_page_loader.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

class QVBoxLayout;
class TrevkoRefreshList;
class WaiterService;

class OnlineOrderListScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnlineOrderListScreen(WaiterService *lan = nullptr, QWidget *parent = nullptr);

    void onRefresh();
    // A tab: "current", "history", "advance".
    void chipClick(const QString &tab);
    // A status chip: "all" or a status code.
    void statusChip(const QString &key);
    void setDateWise(bool on);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> tapCard(Order_DetailPojo order);
    // The preparation minutes of a card: +5, -5 (while above 0), or typed.
    void stepMinutes(const QString &orderId, bool plus);
    QCoro::Task<void> typeMinutes(QString orderId);
    QString minutesOf(const QString &orderId) const;

    // --- state, for the screen's own tests ----------------------------------------
    OnlineOrderList &list() { return m_list; }
    OrderPageLoader &pages() { return m_list.pages(); }
    QString tab() { return m_list.pages().tab; }
    QString statusFilter() const { return m_statusFilter; }
    QString advanceSetting() const { return m_advance; }
    int maxColumns() const { return m_maxColumns; }
    int columnCount() const { return m_columns; }
    QWidget *detailPane() const { return m_pane; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void redraw();
    QWidget *body();
    QWidget *listColumn();
    QWidget *card(const Order_DetailPojo &order);
    QWidget *prepStepper(const Order_DetailPojo &order);
    void setMinutes(const QString &orderId, const QString &minutes);

    QPointer<WaiterService> m_lan;
    OnlineOrderList m_list;
    QString m_statusFilter = QStringLiteral("all");
    QString m_advance;
    int m_maxColumns = 0;
    int m_columns = 1;
    std::map<QString, QString> m_minutes;
    int m_selection = 0;
    int m_paneOf = -1;
    bool m_portrait = false;
    bool m_wide = false;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_pane;
    QPointer<TrevkoRefreshList> m_refresh;
};
