/*
 * Reads one order from the server and draws its lines and bill summary, or a text when there is no
 * order to draw. The constructor draws once before any answer, then starts getData(), which stores
 * the reply and the order decoded from it and draws again. redraw() works from those stored
 * members alone, so it can run before, during or after a read.
 */
#include "screens/orders/foc_order_detail_screen.h"

#include "apis/api_service.h"
#include "apis/order_api.h"
#include "rules/server_order_read.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString trKey(const QString &key) { return trevko::tr(key); }

using serverOrderParts::divider;
using serverOrderParts::label;
using serverOrderParts::scrolling;

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("FOCOrderDetailScreen"), [](const RouteTarget &t) {
        // An absent argument, or one that is no QString, leaves the id empty: the pointer form of
        // any_cast gives null where the value form would throw.
        QString id;
        if (!t.values.empty())
            if (auto *s = std::any_cast<QString>(&t.values[0])) id = *s;
        return std::make_unique<FOCOrderDetailScreen>(id);
    });
    return true;
}();

} // namespace

FOCOrderDetailScreen::FOCOrderDetailScreen(QString orderId, QWidget *parent)
    : ServerOrderPage(parent), m_orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("FOCOrderDetailScreen"));
    redraw();
    (void)getData();
}

QCoro::Task<void> FOCOrderDetailScreen::getData()
{
    QPointer<FOCOrderDetailScreen> self(this);
    const int ticket = m_reads.begin();
    const Json reply = co_await orderAPI::getfocOrderDetail(m_orderId);
    // The page may be closed, or a newer read begun, while this one waits; either way the answer
    // is dropped and no member is touched.
    if (!self || !m_reads.isLatest(ticket)) co_return;
    if (reply.is_object()) {
        m_reply = reply;
        try {
            m_order = discountRule::serverOrder(reply);
        } catch (const RecordTypeError &e) {
            // An order that cannot be decoded is replaced by an empty one, so redraw() falls to
            // its no-data text and does not show the order read before.
            api::consoleLine(QStringLiteral("FOC order unreadable: ") + QString::fromUtf8(e.what()));
            m_order = Order_DetailPojo{};
        }
    }
    redraw();
}

void FOCOrderDetailScreen::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    QWidget *bar = m_portrait ? orderWidgets::appBar(this, txt("title_customerorder_detail")) : nullptr;
    QWidget *body = replyBody(); // still reading, or no answer
    // All four fields must be absent to count as no order; one with a status alone still gets the
    // full body, with an empty line list.
    if (!body && !m_order.orderDetails && !m_order.status && !m_order.amount && !m_order.grandTotal) {
        // A refusal or anything else that is not an order.
        body = deliveryui::centredText(txt("txt_no_data"), QStringLiteral("noData"));
    } else if (!body) {
        auto *content = new QWidget;
        auto *v = new QVBoxLayout(content);
        auto *lines = new OrderItemsUI(m_order.orderDetails.value_or(std::vector<OrderDetailPojo>{}),
                                       deliveryorder::plain(m_order.status), content);
        lines->setObjectName(QStringLiteral("orderLines"));
        v->addWidget(lines);
        v->addWidget(divider(Qt::Horizontal));
        PrintFormat fmt(this);
        QWidget *summary = deliveryui::summaryUI(
            deliveryorder::focSummaryRows(m_order, trKey, deliveryorder::decodeText), deliveryui::currencyText(), fmt, content);
        summary->setObjectName(QStringLiteral("summary"));
        v->addWidget(summary);
        v->addStretch(1);
        body = scrolling(content);
    }
    setPage(bar, body);
}
