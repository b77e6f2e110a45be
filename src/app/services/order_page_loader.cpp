/*
 * Loads order lists page by page and keeps what the screens draw from. loadData() asks for the
 * page in pageNo, and its reply either replaces the list (page 1), extends it (later pages) or is
 * discarded because a refresh was asked meanwhile. m_loading and m_noMore gate onRefresh(),
 * loadMore() and loadData(), so one request runs at a time. OnlineOrderList wraps such a loader,
 * passes its loaded() on as changed(), and adds the selected order and the preparation minutes.
 */
#include "services/order_page_loader.h"
#include "model/bounded_json.h"

#include "apis/api_service.h"
#include "apis/order_api.h"

#include <QPointer>

OrderPageLoader::OrderPageLoader(QObject *parent) : QObject(parent), selectedDate(QDate::currentDate()) {}

Json OrderPageLoader::decoded(const QString &text)
{
    const auto it = m_decoded.find(text);
    if (it != m_decoded.end()) return it->second;
    Json v = text.isEmpty() ? Json() : rec::parseBoundedOrDiscarded(ss(text));
    if (v.is_discarded()) v = Json(); // a text that does not decode is kept as nothing
    m_decoded.emplace(text, v);
    return v;
}

QCoro::Task<void> OrderPageLoader::loadData()
{
    if (m_loading || m_noMore) co_return;
    QPointer<OrderPageLoader> self(this);
    m_loading = true;
    // Kept as a copy because restart() can reset pageNo during the request; the copy says which
    // page this reply belongs to.
    const int page = pageNo;
    const QString pageText = QString::number(page);
    Json reply;
    if (tab == QLatin1String("advance")) {
        const QString date = dateWise ? selectedDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        reply = co_await orderAPI::advanceOrderList(date, pageText);
    } else {
        const QString status = tab == QLatin1String("history")   ? QStringLiteral("3")
                             : tab == QLatin1String("current") ? QStringLiteral("0")
                                                               : QString();
        // The history tab never filters.
        const std::optional<QString> filter = tab == QLatin1String("current") ? filterStatus : std::nullopt;
        reply = co_await orderAPI::OrderList(status, pageText, filter);
    }
    if (!self) co_return;
    m_loading = false;
    if (m_refreshPending) {
        // Asked for while this page was on its way: what it brings is stale.
        m_refreshPending = false;
        // m_loading has to be false by now, or onRefresh() would merely mark another refresh and
        // load nothing. Its request is already running when loaded() goes out.
        onRefresh();
        emit loaded();
        co_return;
    }
    if (page == 1) {
        m_orders.clear();
        m_decoded.clear();
    }
    if (reply.is_array()) {
        m_lastReply = Json::object();
        for (const Json &entry : reply) {
            try {
                m_orders.push_back(Order_DetailPojo::fromJson(entry));
            } catch (const RecordTypeError &e) {
                api::consoleLine(QStringLiteral("order list entry skipped: ") + QString::fromUtf8(e.what()));
            }
        }
        if (reply.empty()) m_noMore = true;
    } else {
        // A reply that is no list ends paging. It is kept for the screen on page 1 only; on a
        // later page the orders and the last reply stay as they were.
        if (page == 1) m_lastReply = reply.is_object() ? reply : Json::object();
        m_noMore = true;
    }
    emit pageTaken();
    emit loaded();
}

void OrderPageLoader::onRefresh()
{
    if (m_loading) {
        m_refreshPending = true;
        return;
    }
    m_noMore = false;
    pageNo = 1;
    m_orders.clear();
    loadData(); // not waited for
}

void OrderPageLoader::loadMore()
{
    // loadData() makes the same test, but too late for pageNo: without this one, a call during the
    // load of page 2 would raise it to 3 with no request for 3, and the next call would skip to 4.
    if (m_loading || m_noMore) return;
    ++pageNo;
    loadData(); // not waited for
}

void OrderPageLoader::restart()
{
    pageNo = 1;
    m_lastReply.reset();
    m_noMore = false;
}

// ---------------------------------------------------------------------------

OnlineOrderList::OnlineOrderList(QObject *parent) : QObject(parent)
{
    connect(&m_pages, &OrderPageLoader::loaded, this, &OnlineOrderList::changed);
    OnlineOrderListLink::setOnlineOrderGlobalKey(this);
}

OnlineOrderList::~OnlineOrderList()
{
    // A newer list may have registered itself before this one is destroyed; its registration must
    // survive.
    if (OnlineOrderListLink::onlineOrderGlobalKey() == this) OnlineOrderListLink::setOnlineOrderGlobalKey(nullptr);
}

void OnlineOrderList::select(std::optional<Order_DetailPojo> order)
{
    m_selected = std::move(order);
    emit changed();
}

void OnlineOrderList::setPrepMinutes(const QString &orderId, const QString &minutes) { m_prepMinutes[orderId] = minutes; }

void OnlineOrderList::onRefresh() { m_pages.onRefresh(); }

void OnlineOrderList::hideDetail()
{
    if (!m_selected) return;
    m_selected.reset();
    emit changed();
}

std::optional<QString> OnlineOrderList::prepMinutesOf(const QString &orderId) const
{
    // Minutes count only while their order is among the loaded ones. Nothing here erases them, so
    // "20" set for an order reads as none while a refresh has emptied the list, and as "20" once
    // the order is back.
    bool held = false;
    for (const Order_DetailPojo &o : m_pages.orders())
        if (o.orderId && *o.orderId == orderId) held = true;
    if (!held) return std::nullopt;
    const auto it = m_prepMinutes.find(orderId);
    if (it == m_prepMinutes.end() || it->second.isEmpty()) return std::nullopt;
    return it->second;
}
