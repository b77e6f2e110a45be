/*
 * Draws a stored order from m_order and m_lines and prints its duplicate receipt. The content is
 * rebuilt whole by redraw(), which a provider change or a flip between portrait and landscape sets
 * off, and which asks the subclass for the parts that differ by kind. The constructor draws
 * nothing, because those virtuals can't reach the subclass yet, so the first content comes from a
 * later redraw().
 */
#include "screens/orders/stored_order_detail.h"

#include "helper/app_const.h"
#include "print/other_print_receipt.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

} // namespace

StoredOrderDetail::StoredOrderDetail(std::function<void()> callback, bool embedded, bool estimate, QWidget *parent)
    : QWidget(parent), m_callback(std::move(callback)), m_embedded(embedded), m_estimate(estimate)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_printer = std::make_shared<OtherPrintReceipt>(this, PrintFormat::pLocaldetail);
    // With `this` as context the connection ends with the widget. Without a current provider, no
    // provider change redraws the page.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current())
        connect(p, &PlaceOrderProvider::changed, this, [this] { redraw(); });
}

StoredOrderDetail::~StoredOrderDetail() = default;

QString StoredOrderDetail::displayStatus() const
{
    const QString s = m_order.orderStatus.value_or(QString());
    return s.isEmpty() ? QStringLiteral("3") : s;
}

bool StoredOrderDetail::canPrint() const { return !m_outlet.checktarvellon() && !m_printRestricted; }

void StoredOrderDetail::notifyList()
{
    if (m_callback) {
        // The callback may rebuild the list and delete this pane, m_callback included. The local
        // copy keeps the running function alive, and no member is touched after the call.
        const auto callback = m_callback;
        callback();
    }
}

void StoredOrderDetail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize within the same orientation keeps the widgets as they are. redraw() records the
    // orientation drawn, which the next resize is compared with.
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

void StoredOrderDetail::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    QVBoxLayout *col = orderWidgets::newContent(this, m_content);
    QWidget *content = m_content;
    // A page of its own keeps its way back; the list's pane has no bar.
    if (!m_embedded) col->addWidget(orderWidgets::appBar(this, tx("local_order_detail")));
    m_root->addWidget(content);

    // The app bar is already in place here, so a page of its own can still be left; the summary
    // and the buttons are skipped.
    if (!stored()) {
        col->addWidget(orderWidgets::emptyState(QStringLiteral("inbox"), tx("txt_no_data").toUpper(), content), 1);
        return;
    }
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("detailBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(0, 0, 0, 0);
    if (QWidget *head = headingWidget(body)) {
        bodyCol->setContentsMargins(0, 8, 0, 0);
        bodyCol->addWidget(head);
    }
    if (!m_lines.empty()) bodyCol->addWidget(new OrderItemsUI(m_lines, displayStatus(), body));
    auto *div = new QFrame(body);
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::dividerColor())));
    bodyCol->addWidget(div);
    bodyCol->addWidget(orderWidgets::summaryUI(summary(), body));
    bodyCol->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    // Added outside the scroll area, so the buttons stay in view however long the order is.
    col->addWidget(buttons());
}

QCoro::Task<void> StoredOrderDetail::printClick()
{
    // The screen may close during the await. This copy lives in the coroutine frame and keeps the
    // printer alive, and `what` is built beforehand so that nothing reads a member afterwards.
    const std::shared_ptr<OtherPrintReceipt> printer = m_printer;
    OtherPrintReceipt::Args args;
    args.dupRec = true;
    args.estimate = m_estimate;
    args.orderJson = std::make_shared<SendOrderPojo>(m_order);
    const QString what = m_estimate ? QStringLiteral("estimate reprint failed: ") : QStringLiteral("reprint failed: ");
    try {
        const bool printed = co_await printer->createOtherReceiptData(args);
        (void)printed; // failures were shown by the printer
    } catch (const std::exception &e) {
        AppConst::printLog(what + QString::fromUtf8(e.what()));
    }
}
