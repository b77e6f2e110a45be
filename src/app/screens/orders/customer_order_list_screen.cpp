/*
 * Loads one customer's order history and draws it as a column of cards, with a detail pane beside
 * it in landscape. The constructor draws once and then starts getData(), which fills m_rows and
 * draws again. A tapped card passes its entry and the address of m_selected to openEntry(), and a
 * landscape drawing with a selection builds the pane from it. The pane comes from an installed
 * factory or, without one, from the OrderDetail route.
 */
#include "screens/orders/customer_order_list_screen.h"

#include "apis/order_api.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

using serverOrderParts::label;

// A function-local static is built on first use, so another file may install its pane during
// static initialisation, whatever the order of the files.
CustomerOrderListScreen::DetailPane &detailPane()
{
    static CustomerOrderListScreen::DetailPane pane;
    return pane;
}

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CustomerOrderListScreen"), [](const RouteTarget &t) {
        QString id, name;
        // Both values are needed: with fewer than two, id and name stay empty. A value of another
        // type gives a null pointer and is skipped.
        if (t.values.size() > 1) {
            if (auto *s = std::any_cast<QString>(&t.values[0])) id = *s;
            if (auto *s = std::any_cast<QString>(&t.values[1])) name = *s;
        }
        return std::make_unique<CustomerOrderListScreen>(id, name);
    });
    return true;
}();

} // namespace

void CustomerOrderListScreen::setDetailPane(DetailPane pane) { detailPane() = std::move(pane); }

CustomerOrderListScreen::CustomerOrderListScreen(QString custId, QString custName, QWidget *parent)
    : ServerOrderPage(parent), m_custId(std::move(custId)), m_custName(std::move(custName))
{
    setObjectName(QStringLiteral("CustomerOrderListScreen"));
    redraw();
    (void)getData();
}

QCoro::Task<void> CustomerOrderListScreen::getData()
{
    QPointer<CustomerOrderListScreen> self(this);
    const int ticket = m_reads.begin();
    // The rows are emptied before the wait, so a drawing made meanwhile shows no old entries. The
    // ticket then drops a reply that a newer read has overtaken.
    m_rows.clear();
    const Json reply = co_await orderAPI::customerorderHistory(m_custId);
    if (!self || !m_reads.isLatest(ticket)) co_return;
    takeList(reply, m_rows, QStringLiteral("history entry skipped: "));
    redraw();
}

QCoro::Task<void> CustomerOrderListScreen::tapRow(CustOrderPojo entry)
{
    co_await openEntry(QStringLiteral("OrderDetail"), entry, &m_selected);
}

QWidget *CustomerOrderListScreen::orderRow(const CustOrderPojo &e)
{
    // The tap handler owns a copy of the entry, because getData() can clear m_rows while the card
    // is still on screen.
    QPointer<CustomerOrderListScreen> self(this);
    const QString name = QStringLiteral("custOrder_") + deliveryorder::plain(e.orderId);
    auto *row = serverOrderParts::orderCard(name, e.status == QStringLiteral("4"), [self, e] {
        if (self) (void)self->tapRow(e);
    });
    PrintFormat fmt(this);
    auto *h = new QHBoxLayout(row);
    auto *left = new QVBoxLayout;
    left->addWidget(label(deliveryorder::plain(e.orderNo), 16, QFont::Bold));
    QString amount = fmt.setFormat(deliveryorder::plain(e.grandTotal));
    if (!deliveryorder::plain(e.paymentMode).isEmpty()) amount += QLatin1Char('\n') + e.paymentMode->toUpper();
    QLabel *a = label(amount, 14);
    a->setObjectName(QStringLiteral("amount"));
    left->addWidget(a);
    h->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *time = label(deliveryorder::plain(e.orderTime), 13);
    time->setAlignment(Qt::AlignRight);
    right->addWidget(time);
    if (const std::optional<double> due = deliveryorder::custOrderDue(e)) {
        QLabel *d = label(txt("amount_due") + QLatin1Char(' ') + fmt.setFormat(rec::numberText(*due)), 13, QFont::DemiBold);
        d->setObjectName(QStringLiteral("dueLine"));
        d->setAlignment(Qt::AlignRight);
        d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::redColor())));
        right->addWidget(d);
    }
    h->addLayout(right);
    return row;
}

QWidget *CustomerOrderListScreen::orientationUI()
{
    std::vector<QWidget *> rows;
    for (const CustOrderPojo &e : m_rows) rows.push_back(orderRow(e));
    QWidget *list = serverOrderParts::rowColumn(QStringLiteral("custRows"), rows);
    // Portrait has no room for a pane, so a selection is not looked at there.
    if (m_portrait) return list;
    QWidget *pane = nullptr;
    if (m_selected) {
        QPointer<CustomerOrderListScreen> self(this);
        const RouteCallback refresh = [self] {
            if (self) (void)self->getData();
        };
        const QString id = deliveryorder::plain(m_selected->orderId);
        // Only an installed pane is given the refresh callback; the route's page gets the id
        // alone. release() hands the page over as a plain pointer for the layout.
        if (detailPane()) pane = detailPane()(id, refresh);
        else pane = RouteGenerator::generateRoute({QStringLiteral("OrderDetail"), std::any(id)}).release();
    }
    return serverOrderParts::sideBySide(list, pane);
}

void CustomerOrderListScreen::redraw()
{
    // Set before orientationUI() runs, which reads it to choose the layout.
    m_portrait = deliveryui::isPortrait(this);
    QWidget *bar = orderWidgets::appBar(this, txt("txt_order_for") + QLatin1Char(' ') + m_custName);
    QWidget *body = replyBody();
    if (!body) body = orientationUI();
    setPage(bar, body);
}
