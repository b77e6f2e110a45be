/*
 * Fills the general paged order list with the device's estimates. The base class gets a function
 * that fetches one page and a set of names, and calls the overrides here to match, colour and fill
 * single rows. These overrides take an index into the rows loaded so far, which must be within
 * range. Status drives the look of a row: "4" is cancelled, "5" is converted, and anything else is
 * an open estimate.
 */
#include "screens/orders/estimate_order_list_screen.h"

#include "database/db_estimate_order.h"
#include "database/key_const.h"
#include "rules/local_orders.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EstimateOrderListScreen"),
                                   [](const RouteTarget &) { return std::make_unique<EstimateOrderListScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

QString statusOf(const SendOrderPojo &e) { return e.orderStatus.value_or(QString()); }

QColor statusColor(const QString &s)
{
    // An empty or unknown status falls through to the base colour, the same as an open estimate.
    if (s == QLatin1String("4")) return trevko::redColor();
    if (s == QLatin1String("5")) return trevko::greenColor();
    return trevko::baseColor();
}

} // namespace

EstimateOrderListScreen::EstimateOrderListScreen(QWidget *parent)
    : PagedOrderList([](int page) { return DbEstimateOrder::getOrders(page); },
                     {QStringLiteral("estimateBody"), QStringLiteral("estimateSearch"), QStringLiteral("estimateList"),
                      QStringLiteral("estimateRows"), QStringLiteral("estimateRow"), QStringLiteral("statusBar"),
                      QStringLiteral("EstimateOrderDetail")},
                     parent)
{
    setObjectName(QStringLiteral("EstimateOrderListScreen"));
    auto *report = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("summaryAction"), QStringLiteral("assessment")));
    report->setIconSize(QSize(25, 25));
    QPointer<EstimateOrderListScreen> self(this);
    connect(report, &QToolButton::clicked, this, [self] {
        if (self) self->openSummary();
    });
    // Added before start(), so the bar takes the first place in the root layout and the list comes
    // below it.
    m_root->addWidget(orderWidgets::appBar(this, QStringLiteral("Estimate Order"), {report}));
    start();
}

EstimateOrderListScreen::~EstimateOrderListScreen() = default;

void EstimateOrderListScreen::getData()
{
    // Read before the pages, because fillRow() uses it to decide whether the display token is
    // shown.
    m_allowDt = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    // Back from a detail a status changed there shows.
    readPages();
}

QCoro::Task<void> EstimateOrderListScreen::openSummary()
{
    const QString name = QStringLiteral("EstimateSummary");
    // The wait ends when the summary closes. Its result is dropped and the rows are not read
    // again.
    const DialogResult r = co_await trevkoNav::openRoute(this, name);
    (void)r;
}

QWidget *EstimateOrderListScreen::emptyBody(QWidget *parent)
{
    auto *l = new QLabel(tx("txt_no_data").toUpper(), parent);
    l->setObjectName(QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void EstimateOrderListScreen::emptyPane(QVBoxLayout *pane)
{
    pane->addStretch(1); // empty until a row is selected
}

bool EstimateOrderListScreen::sameRow(const SendOrderPojo &a, const SendOrderPojo &b) const
{
    // Compared by id and not by position, which can shift when the pages are read again. Two rows
    // that both lack an id count as the same.
    return a.orderId == b.orderId;
}

bool EstimateOrderListScreen::rowMatches(size_t index, const QString &search) const
{
    const SendOrderPojo &e = (*m_pages.rows())[index];
    // Only the order number and the display token are searched; a customer's name or phone does
    // not match.
    return localOrders::matchesSearch(e.orderNo, e.displayToken, search);
}

QColor EstimateOrderListScreen::rowColor(size_t index) const { return statusColor(statusOf((*m_pages.rows())[index])); }

void EstimateOrderListScreen::fillRow(size_t index, QWidget *tile, QVBoxLayout *c)
{
    const SendOrderPojo &e = (*m_pages.rows())[index];
    const QString s = statusOf(e);
    const QColor color = statusColor(s);
    auto *first = new QHBoxLayout;
    QString number = QStringLiteral("#") + e.orderNo.value_or(QString());
    const QString dt = e.displayToken.value_or(QString());
    // Order 12 with display token 5 reads "#12(5)" when the setting is on and "#12" when it is off
    // or the token is empty.
    if (m_allowDt && !dt.isEmpty()) number += QLatin1Char('(') + dt + QLatin1Char(')');
    auto *num = new QLabel(number, tile);
    num->setTextFormat(Qt::PlainText);
    num->setObjectName(QStringLiteral("rowNumber"));
    num->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px;"));
    first->addWidget(num);
    // At most one chip appears, since the status cannot be both values; an open estimate has none.
    if (s == QLatin1String("4")) first->addWidget(orderWidgets::statusChip(QStringLiteral("CANCELLED"), color, tile));
    if (s == QLatin1String("5")) first->addWidget(orderWidgets::statusChip(QStringLiteral("CONVERTED"), color, tile));
    first->addStretch(1);
    auto *time = new QLabel(e.orderTime.value_or(QString()), tile);
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("rowTime"));
    time->setStyleSheet(QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(trevko::theme().hint)));
    first->addWidget(time);
    c->addLayout(first);

    auto *second = new QHBoxLayout;
    QString cust = localOrders::customerText(e.custName, e.custPhone);
    if (cust.isEmpty()) cust = QStringLiteral("Walk-in");
    auto *who = new QLabel(cust, tile);
    // Customer details are free text, so plain format keeps characters such as "<" from being read
    // as markup.
    who->setTextFormat(Qt::PlainText);
    who->setObjectName(QStringLiteral("rowCustomer"));
    // The customer takes all the spare width, which pushes the total to the right edge.
    second->addWidget(who, 1);
    auto *total = new QLabel(e.grandTotal.value_or(QString()), tile);
    total->setTextFormat(Qt::PlainText);
    total->setObjectName(QStringLiteral("rowTotal"));
    // The total uses the same status colour as the chip, so a cancelled estimate has both in red.
    total->setStyleSheet(QStringLiteral("color:%1; font-weight:700;").arg(trevko::css(color)));
    second->addWidget(total);
    c->addLayout(second);
}
