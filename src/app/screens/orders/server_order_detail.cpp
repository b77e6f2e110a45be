/*
 * Draws an order held by the outlet server and reads it again after an action. What redraw shows
 * hangs on m_reply: empty gives the progress mark, a failure code gives the panel with its retry,
 * and anything else gives the subclass's answeredBody. Subclasses supply the read in getData, and
 * refreshLayout lets the host refresh its list before calling it. The body is built anew on each
 * redraw, so what must outlast it, such as whether the breakdown is open, is kept in members.
 */
#include "screens/orders/server_order_detail.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "flows/delivery_order_helper.h"
#include "model/send_order_pojo.h"
#include "rules/invoice_outlet.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

// Neither draws nor reads: getData and answeredBody belong to the subclass, which is not
// constructed yet at this point.
ServerOrderDetail::ServerOrderDetail(RouteCallback refresh, QWidget *parent)
    : QWidget(parent), m_refresh(std::move(refresh)), m_platformTypes(DeliveryOrderHelper::onlinePl())
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
}

QCoro::Task<void> ServerOrderDetail::refreshLayout()
{
    QPointer<ServerOrderDetail> self(this);
    if (m_refresh) {
        // The copy keeps the callable alive while it runs, since a pane destroyed by it takes
        // m_refresh along.
        const RouteCallback refresh = m_refresh; // may rebuild the host and this pane
        refresh();
    }
    if (!self) co_return;
    co_await getData();
}

void ServerOrderDetail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // m_portrait is the orientation last drawn, so a resize that does not flip it costs no
    // rebuild.
    if (deliveryui::isPortrait(this) != m_portrait) redraw();
}

void ServerOrderDetail::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    QVBoxLayout *v = orderWidgets::newContent(this, m_content);
    if (m_portrait) v->addWidget(orderWidgets::appBar(this, trevko::tr(QStringLiteral("title_customerorder_detail"))));
    const QString code = m_reply ? api::successText(*m_reply) : QString();
    if (!m_reply) {
        QWidget *busy = TrevkoProgress::CustProgress(m_content);
        busy->setObjectName(QStringLiteral("progress"));
        v->addWidget(busy, 1, Qt::AlignCenter);
    } else if (QWidget *failed = orderWidgets::failedReplyBody(code, [self = QPointer<ServerOrderDetail>(this)] {
                   if (!self) return;
                   // With the reply dropped first, redraw shows the progress mark in place of the
                   // panel while the order is read again.
                   self->m_reply.reset();
                   self->redraw();
                   (void)self->getData();
               }, this, failedTextPx())) {
        v->addWidget(failed, 1);
    } else {
        // Reached only when failedReplyBody returned null, its sign that the code is no failure.
        v->addWidget(answeredBody(), 1);
    }
    m_root->addWidget(m_content);
    m_content->show();
}

void ServerOrderDetail::addBreakdown(QVBoxLayout *v, QWidget *parent, const std::vector<deliveryorder::SummaryRow> &rows,
                                     const QString &currency, const PrintFormat &fmt)
{
    auto *toggle = new QToolButton(parent);
    toggle->setObjectName(QStringLiteral("breakdownToggle"));
    toggle->setText(trevko::tr(QStringLiteral("txt_subtotal")));
    toggle->setIcon(trevko::icon(QStringLiteral("receipt_long"), 18, trevko::baseColor()));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setCheckable(true);
    toggle->setChecked(m_breakdownOpen);
    toggle->setAutoRaise(true);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Collapsed, the heading alone showed "Subtotal" with no figure and no
    // sign that it opens: it carries the subtotal and an arrow, which a tap
    // on them reaches through to the heading.
    auto *trail = new QHBoxLayout(toggle);
    trail->setContentsMargins(0, 0, 4, 0);
    trail->addStretch(1);
    // The first row is taken for the subtotal unless it is a point row; without one the heading
    // carries only the arrow.
    if (!rows.empty() && !rows.front().pointRow) {
        const deliveryorder::SummaryRow &sub = rows.front();
        auto *amount = new QLabel(sub.plainValue ? sub.amount : deliveryui::amountText(currency, fmt, sub.amount), toggle);
        amount->setObjectName(QStringLiteral("breakdownSubtotal"));
        amount->setAttribute(Qt::WA_TransparentForMouseEvents);
        trail->addWidget(amount);
    }
    auto *arrow = new QLabel(toggle);
    arrow->setObjectName(QStringLiteral("breakdownArrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto showArrow = [arrow](bool open) {
        arrow->setPixmap(trevko::iconPixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                                            trevko::theme().onSurface));
    };
    // setChecked above ran before the connection below, so the arrow's first state is set by hand.
    showArrow(m_breakdownOpen);
    trail->addWidget(arrow);
    v->addWidget(toggle);
    QWidget *breakdown = deliveryui::summaryUI(rows, currency, fmt, parent);
    breakdown->setObjectName(QStringLiteral("breakdown"));
    breakdown->setVisible(m_breakdownOpen);
    v->addWidget(breakdown);
    connect(toggle, &QToolButton::toggled, this, [this, breakdown, showArrow](bool on) {
        m_breakdownOpen = on;
        breakdown->setVisible(on);
        showArrow(on);
    });
}

// Order and file name come by value so that they live in the coroutine across its waits.
QCoro::Task<void> ServerOrderDetail::shareLocalPdf(Order_DetailPojo order, QString fileName)
{
    QPointer<ServerOrderDetail> self(this);
    auto &op = paymentdialogs::openers();
    if (!op.invoicePdf || !op.sharePdf) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    // Copies, so that a change to the shared openers during a wait cannot replace the function in
    // use.
    const auto invoicePdf = op.invoicePdf;
    const auto sharePdf = op.sharePdf;
    // A failure in building the record, making the PDF or sharing it ends in the same message,
    // shown only while the pane still exists.
    try {
        auto record = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(order));
        const Json shop = invoiceOutlet::shop();
        const QByteArray logo = invoiceOutlet::logo();
        const QByteArray pdf = co_await invoicePdf(shop, logo, record);
        if (!self) co_return;
        co_await sharePdf(pdf, fileName);
    } catch (const std::exception &e) {
        if (self) ApiResponse().showMsg(this, QStringLiteral("Could not generate PDF: ") + QString::fromUtf8(e.what()));
    }
}
