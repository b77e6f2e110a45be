/*
 * Lists the orders read from the server as cards and, in landscape, puts the selected one's detail
 * page beside them. getData() fills m_rows and redraw() turns them into widgets. A tap goes
 * through tapRow(), which hands m_selected to openEntry(), and a landscape redraw() builds the
 * pane from that selection.
 */
#include "screens/orders/foc_order_list.h"

#include "apis/order_api.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/foc_order_detail_screen.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

using serverOrderParts::label;
using serverOrderParts::orderCard;
using serverOrderParts::rowColumn;
using serverOrderParts::sideBySide;

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("FOCOrderList"),
                                   [](const RouteTarget &) { return std::make_unique<FOCOrderList>(); });
    return true;
}();

} // namespace

FOCOrderList::FOCOrderList(QWidget *parent) : ServerOrderPage(parent)
{
    setObjectName(QStringLiteral("FOCOrderList"));
    redraw();
    (void)getData();
}

QCoro::Task<void> FOCOrderList::getData()
{
    QPointer<FOCOrderList> self(this);
    const int ticket = m_reads.begin();
    // The old rows go before the wait, so a redraw() during the read cannot show cards from the
    // earlier reply.
    m_rows.clear();
    const Json reply = co_await orderAPI::getFOCList();
    // When a newer read has begun, this ticket is stale and only the newer answer may fill the
    // rows.
    if (!self || !m_reads.isLatest(ticket)) co_return;
    takeList(reply, m_rows, QStringLiteral("FOC entry skipped: "));
    redraw();
}

void FOCOrderList::reload() { readAgain(); }

QCoro::Task<void> FOCOrderList::tapRow(OrderListPojo entry)
{
    // openEntry() gets the address of m_selected, so the selection can be changed inside it and
    // not here.
    co_await openEntry(QStringLiteral("FOCOrderDetail"), entry, &m_selected);
}

QWidget *FOCOrderList::orderRow(const OrderListPojo &e)
{
    QPointer<FOCOrderList> self(this);
    // The closure holds its own copy of the entry, because m_rows is emptied at the next read
    // while the card may still be on screen.
    auto *row = orderCard(QStringLiteral("foc_") + deliveryorder::plain(e.orderId), e.status == QStringLiteral("4"), [self, e] {
        if (self) (void)self->tapRow(e);
    });
    auto *h = new QHBoxLayout(row);
    auto *left = new QVBoxLayout;
    left->addWidget(label(deliveryorder::plain(e.orderNo), 16, QFont::Bold));
    PrintFormat fmt(this);
    QLabel *amount = label(fmt.setFormat(deliveryorder::plain(e.totalAmt)), 14);
    amount->setObjectName(QStringLiteral("amount"));
    left->addWidget(amount);
    h->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *time = label(deliveryorder::plain(e.startTime), 13);
    time->setAlignment(Qt::AlignRight);
    right->addWidget(time);
    QLabel *state = label(deliveryorder::plain(e.focOrderStatus), 13, QFont::DemiBold);
    state->setObjectName(QStringLiteral("focStatus"));
    state->setAlignment(Qt::AlignRight);
    right->addWidget(state);
    h->addLayout(right);
    return row;
}

QWidget *FOCOrderList::orderListUI()
{
    // The order of the two tests matters: before the first reply m_rows is empty as well, and the
    // second test alone would report no data while the read still runs.
    if (!m_reply) return deliveryui::centredText(txt("loading_data") + QStringLiteral("..."), QStringLiteral("loadingText"), 22);
    if (m_rows.empty()) return deliveryui::centredText(txt("txt_no_data"), QStringLiteral("noData"));
    std::vector<QWidget *> rows;
    for (const OrderListPojo &e : m_rows) rows.push_back(orderRow(e));
    return rowColumn(QStringLiteral("focRows"), rows);
}

void FOCOrderList::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    auto *sync = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("sync"), QStringLiteral("sync")));
    connect(sync, &QToolButton::clicked, this, [this] { reload(); });
    QWidget *bar = orderWidgets::appBar(this, txt("item_foc_order"), {sync});
    QWidget *body = failedBody();
    if (!body && m_portrait) {
        body = orderListUI();
    } else if (!body) {
        // The pane is a new widget at each landscape redraw, and its constructor reads the order
        // again, so nothing held by the previous pane carries over.
        QWidget *pane = m_selected ? new FOCOrderDetailScreen(deliveryorder::plain(m_selected->orderId)) : nullptr;
        body = sideBySide(orderListUI(), pane);
    }
    setPage(bar, body);
}
