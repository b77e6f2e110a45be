#pragma once
// Page-by-page loading of the outlet's delivery and online orders, shared by
// the delivery order list and the online order list: the tab ("current",
// "history", "advance"), the delivery list's status filter, the date of the
// date-wise advance list, the orders loaded so far, the last reply of a
// first page, and one request at a time.
//
// A refresh asked while a page loads (a new-order alarm, a chip tap) is not
// dropped: the page in flight is thrown away when it arrives and the list
// reloads from its first page right after.

#include "model/order_records.h"
#include "model/record_rules.h"
#include "provider/order_list_links.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

class OrderPageLoader : public QObject {
    Q_OBJECT
public:
    explicit OrderPageLoader(QObject *parent = nullptr);

    QString tab = QStringLiteral("current");
    // The status the server filters the current tab by (delivery list only).
    std::optional<QString> filterStatus;
    bool dateWise = false;
    QDate selectedDate;
    int pageNo = 1;

    const std::vector<Order_DetailPojo> &orders() const { return m_orders; }
    // None until a first page arrives (and after clearReply); the reply map
    // of a first page that was no list; an empty map once a list arrived.
    const std::optional<Json> &lastReply() const { return m_lastReply; }
    bool isLoading() const { return m_loading; }
    bool noMoreData() const { return m_noMore; }
    bool refreshPending() const { return m_refreshPending; }

    // Decoded JSON texts of the loaded orders (extra JSON and the like),
    // emptied whenever a first page arrives.
    Json decoded(const QString &text);

    // The page as set, unless a load runs or no more pages exist.
    QCoro::Task<void> loadData();
    // From the first page; asked during a load, it runs right after it.
    void onRefresh();
    // The next page, unless a load runs or no more pages exist.
    void loadMore();
    // A tab, filter or date change: first page, no reply (the body shows
    // its placeholder), paging on again; the caller then refreshes.
    void restart();
    void clearReply() { m_lastReply.reset(); }

signals:
    // A reply was taken in (or thrown away): redraw.
    void loaded();
    // A page was taken in (not one thrown away as stale).
    void pageTaken();

private:
    std::vector<Order_DetailPojo> m_orders;
    std::optional<Json> m_lastReply;
    bool m_loading = false;
    bool m_noMore = false;
    bool m_refreshPending = false;
    std::map<QString, Json> m_decoded;
};

// What the online order list holds besides its pages: the order shown in the
// side pane and the preparation minutes set on its cards. While it exists it
// is the list behind onlineOrderGlobalKey; its screen redraws on changed().
class OnlineOrderList : public QObject, public OnlineOrderListLink {
    Q_OBJECT
public:
    explicit OnlineOrderList(QObject *parent = nullptr);
    ~OnlineOrderList() override;

    OrderPageLoader &pages() { return m_pages; }
    const std::optional<Order_DetailPojo> &selectedOrder() const { return m_selected; }
    void select(std::optional<Order_DetailPojo> order);
    void setPrepMinutes(const QString &orderId, const QString &minutes);

    void onRefresh() override;
    void hideDetail() override;
    std::optional<QString> prepMinutesOf(const QString &orderId) const override;

signals:
    void changed();

private:
    OrderPageLoader m_pages;
    std::optional<Order_DetailPojo> m_selected;
    std::map<QString, QString> m_prepMinutes;
};
