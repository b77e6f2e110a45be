/*
 * Holds the page frame and drawing helpers for lists and details read from the outlet server. A
 * subclass's redraw builds an app bar and a body and hands both to setPage, which swaps them for
 * the previous pair. m_reply steers the body: replyBody gives a progress mark or a failure panel,
 * or null when the subclass should draw its own content. readAgain clears that state and starts a
 * new read, while openOrder turns a tap into a new page or a side pane, depending on the
 * orientation.
 */
#include "screens/orders/server_order_page.h"

#include "apis/api_service.h"
#include "helper/clock.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace serverOrderParts {

// The checks run in this order so that "success" is looked up only on an object that has it; a
// missing or null value gives empty text, like no reply at all.
QString code(const std::optional<Json> &reply)
{
    if (!reply || !reply->is_object() || !reply->contains("success") || (*reply)["success"].is_null()) return QString();
    return rec::textForm((*reply)["success"]);
}

QLabel *label(const QString &text, int px, int weight)
{
    auto *l = new QLabel(text);
    // Names and numbers from the server show literally, even if they contain markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(trevko::font(px, weight));
    return l;
}

QFrame *divider(Qt::Orientation o)
{
    auto *d = new QFrame;
    d->setFrameShape(o == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
    return d;
}

QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    // The content follows the width of the viewport, which is why the horizontal bar can be off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

QWidget *sideBySide(QWidget *list, QWidget *pane)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(list, 3);
    h->addWidget(divider(Qt::Vertical));
    auto *slot = new QWidget(w);
    slot->setObjectName(QStringLiteral("paneSlot"));
    auto *sv = new QVBoxLayout(slot);
    sv->setContentsMargins(0, 0, 0, 0);
    // Without a pane the slot stays empty but keeps its 7 of 10 parts, so the list does not change
    // width when an order is selected.
    if (pane) sv->addWidget(pane);
    h->addWidget(slot, 7);
    return w;
}

deliveryui::TapCard *orderCard(const QString &objectName, bool cancelled, std::function<void()> onTap)
{
    auto *row = new deliveryui::TapCard(std::move(onTap));
    row->setObjectName(objectName);
    row->setProperty("cancelled", cancelled);
    // The selector names this one card, so the background does not spread to the labels inside it.
    row->setStyleSheet(QStringLiteral("#%1{background:%2;}")
                           .arg(row->objectName(), trevko::css(cancelled ? trevko::theme().surface : trevko::theme().pageBg)));
    return row;
}

QWidget *rowColumn(const QString &objectName, const std::vector<QWidget *> &rows)
{
    auto *column = new QWidget;
    column->setObjectName(objectName);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (QWidget *row : rows) {
        v->addWidget(row);
        v->addWidget(divider(Qt::Horizontal));
    }
    v->addStretch(1);
    return scrolling(column);
}

void logLine(const QString &line) { api::consoleLine(line); }

} // namespace serverOrderParts

using serverOrderParts::code;

ServerOrderPage::ServerOrderPage(QWidget *parent) : QWidget(parent)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_portrait = deliveryui::isPortrait(this);
}

// The old pair is retired before the new one is laid out, so the two never share the layout's
// space. The bar may be null, as for a detail drawn in a pane; the body must not be.
void ServerOrderPage::setPage(QWidget *bar, QWidget *body)
{
    deliveryui::retire(m_bar);
    deliveryui::retire(m_body);
    m_bar = bar;
    m_body = body;
    if (bar) {
        m_root->addWidget(bar);
        bar->show();
    }
    m_root->addWidget(body, 1);
    body->show();
}

void ServerOrderPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (deliveryui::isPortrait(this) != m_portrait) redraw();
}

// The reply goes first, because redraw tells loading from answered by m_reply alone.
void ServerOrderPage::readAgain()
{
    m_reply.reset();
    redraw();
    (void)getData();
}

QWidget *ServerOrderPage::failedBody()
{
    QPointer<ServerOrderPage> self(this);
    return orderWidgets::failedReplyBody(code(m_reply), [self] {
        if (self) self->readAgain();
    }, this);
}

QWidget *ServerOrderPage::replyBody()
{
    if (m_reply) return failedBody();
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    QWidget *busy = TrevkoProgress::CustProgress(body);
    busy->setObjectName(QStringLiteral("progress"));
    v->addWidget(busy, 0, Qt::AlignCenter);
    return body;
}

QCoro::Task<void> ServerOrderPage::openOrder(QString route, QString orderId, std::function<void(bool)> select)
{
    QPointer<ServerOrderPage> self(this);
    // The task resumes when the opened page closes, and this page may be gone by then.
    if (deliveryui::isPortrait(this)) {
        co_await trevkoNav::openRoute(this, route, orderId);
        if (self) co_await self->getData();
        co_return;
    }
    // The selection changes before redraw, which builds the pane from it.
    const std::function<void(bool)> show = [this, select](bool on) {
        select(on);
        redraw();
    };
    co_await orderWidgets::reselect(this, show);
}
