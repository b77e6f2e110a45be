#include "screens/orders/estimate_order_list_screen.h"

#include "database/db_estimate_order.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/local_orders.h"
#include "screens/orders/estimate_order_detail.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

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
    if (s == QLatin1String("4")) return trevko::redColor();
    if (s == QLatin1String("5")) return trevko::greenColor();
    return trevko::baseColor();
}

} // namespace

EstimateOrderListScreen::EstimateOrderListScreen(QWidget *parent)
    : QWidget(parent), m_pages([](int page) { return DbEstimateOrder::getOrders(page); }),
      m_search(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("EstimateOrderListScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    auto *report = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("summaryAction"), QStringLiteral("assessment")));
    report->setIconSize(QSize(25, 25));
    QPointer<EstimateOrderListScreen> self(this);
    connect(report, &QToolButton::clicked, this, [self] {
        if (self) self->openSummary();
    });
    m_root->addWidget(orderWidgets::appBar(this, QStringLiteral("Estimate Order"), {report}));
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    redraw();
    getData();
}

EstimateOrderListScreen::~EstimateOrderListScreen() = default;

void EstimateOrderListScreen::getData()
{
    m_allowDt = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    if (!m_pages.rows()) {
        loadData();
        return;
    }
    // Back from a detail: the pages shown are read again in place, so a
    // status changed there shows and no row is listed twice.
    m_pages.reload();
    redraw();
}

void EstimateOrderListScreen::loadData()
{
    const bool wasEmpty = !m_pages.rows() || m_pages.rows()->empty();
    m_pages.loadData();
    const bool isEmpty = !m_pages.rows() || m_pages.rows()->empty();
    if (m_list) {
        m_list->refreshCompleted();
        m_list->loadComplete();
    }
    if (wasEmpty || isEmpty || !m_list)
        redraw();
    else
        fillRows();
}

void EstimateOrderListScreen::onRefresh()
{
    if (m_pages.loading()) return;
    const bool hadRows = m_pages.rows() && !m_pages.rows()->empty();
    m_pages.refresh();
    if (m_list) m_list->refreshCompleted();
    const bool hasRows = m_pages.rows() && !m_pages.rows()->empty();
    if (hadRows && hasRows && m_list)
        fillRows();
    else
        redraw();
}

void EstimateOrderListScreen::onLoading()
{
    if (m_pages.loading() || m_pages.noMore()) {
        if (m_list) m_list->loadComplete();
        return;
    }
    m_pages.loadMore();
    if (m_list) m_list->loadComplete();
    fillRows();
}

std::vector<int> EstimateOrderListScreen::visibleRows() const
{
    std::vector<int> out;
    if (!m_pages.rows()) return out;
    const QString search = m_search->text();
    const auto &rows = *m_pages.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (localOrders::matchesSearch(rows[i].orderNo, rows[i].displayToken, search)) out.push_back(int(i));
    return out;
}

QCoro::Task<void> EstimateOrderListScreen::tapRow(int index)
{
    if (!m_pages.rows() || index < 0 || index >= int(m_pages.rows()->size())) co_return;
    const SendOrderPojo estimate = (*m_pages.rows())[size_t(index)];
    QPointer<EstimateOrderListScreen> self(this);
    if (m_portrait) {
        const QString name = QStringLiteral("EstimateOrderDetail");
        const QVariant arg = QVariant::fromValue(estimate);
        const DialogResult r = co_await trevkoNav::openRoute(this, name, arg);
        (void)r;
        if (self) self->getData();
        co_return;
    }
    m_selected.reset();
    redrawPane();
    co_await Clock::current().delay(5ms);
    if (!self) co_return;
    m_selected = estimate;
    redrawPane();
    fillRows();
}

QCoro::Task<void> EstimateOrderListScreen::openSummary()
{
    const QString name = QStringLiteral("EstimateSummary");
    const DialogResult r = co_await trevkoNav::openRoute(this, name);
    (void)r;
}

void EstimateOrderListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

void EstimateOrderListScreen::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_rowWidgets.clear();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("estimateBody"));
    auto *h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_body = body;
    m_root->addWidget(body, 1);

    const auto &rows = m_pages.rows();
    if (!rows) {
        QWidget *p = TrevkoProgress::CustProgress(body);
        p->setObjectName(QStringLiteral("loading"));
        h->addWidget(p, 1, Qt::AlignCenter);
        return;
    }
    if (rows->empty()) {
        auto *l = new QLabel(tx("txt_no_data").toUpper(), body);
        l->setObjectName(QStringLiteral("emptyText"));
        l->setAlignment(Qt::AlignCenter);
        h->addWidget(l, 1);
        return;
    }

    auto *panel = new QWidget(body);
    panel->setObjectName(QStringLiteral("listPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *search = new TrevkoSearch(m_search, SearchOpts{}, panel);
    search->setObjectName(QStringLiteral("estimateSearch"));
    auto *searchBox = new QWidget(panel);
    auto *sl = new QVBoxLayout(searchBox);
    sl->setContentsMargins(10, 8, 10, 8);
    sl->addWidget(search);
    col->addWidget(searchBox);

    auto *list = new TrevkoRefreshList(panel);
    list->setObjectName(QStringLiteral("estimateList"));
    QPointer<EstimateOrderListScreen> self(this);
    list->onRefresh = [self] {
        if (self) self->onRefresh();
    };
    list->onLoading = [self] {
        if (self) self->onLoading();
    };
    m_list = list;
    col->addWidget(list, 1);

    m_pane = orderWidgets::listWithPane(body, h, panel, m_portrait);
    m_detail = nullptr;
    redrawPane();
    fillRows();
}

void EstimateOrderListScreen::redrawPane()
{
    if (!m_pane) return;
    auto *layout = static_cast<QVBoxLayout *>(m_pane->layout());
    orderWidgets::clearLayout(layout);
    m_detail = nullptr;
    if (!m_selected) {
        layout->addStretch(1); // empty until a row is selected
        return;
    }
    QPointer<EstimateOrderListScreen> self(this);
    auto refresh = [self] {
        if (self) self->onRefresh();
    };
    auto *detail = new EstimateOrderDetail(*m_selected, refresh, true, m_pane);
    m_detail = detail;
    layout->addWidget(detail);
}

void EstimateOrderListScreen::fillRows()
{
    if (!m_list || !m_pages.rows()) return;
    m_list->setPullUpEnabled(m_pages.canLoadMore());
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("estimateRows"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_rowWidgets.clear();
    const auto &rows = *m_pages.rows();
    QPointer<EstimateOrderListScreen> self(this);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SendOrderPojo &e = rows[i];
        const QString s = statusOf(e);
        const QColor color = statusColor(s);
        const int index = int(i);
        auto *tile = new TapFrame([self, index] {
            if (self) self->tapRow(index);
        });
        tile->setParent(inner);
        tile->setObjectName(QStringLiteral("estimateRow%1").arg(index));
        const bool selected = !m_portrait && m_selected && m_selected->orderId == e.orderId;
        const QString bg = selected ? trevko::css(trevko::withOpacity(QColor(0x0D, 0x47, 0xA1), 0.15)) : QStringLiteral("transparent");
        tile->setStyleSheet(QStringLiteral("#%1 { background:%2; border-bottom:1px solid %3; }")
                                .arg(tile->objectName(), bg, trevko::css(trevko::dividerColor())));
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(0, 0, 10, 0);
        h->setSpacing(10);
        auto *bar = new QFrame(tile);
        bar->setObjectName(QStringLiteral("statusBar"));
        bar->setFixedWidth(4);
        bar->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(color)));
        h->addWidget(bar);
        auto *c = new QVBoxLayout;
        c->setContentsMargins(0, 8, 0, 8);
        c->setSpacing(4);

        auto *first = new QHBoxLayout;
        QString number = QStringLiteral("#") + e.orderNo.value_or(QString());
        const QString dt = e.displayToken.value_or(QString());
        if (m_allowDt && !dt.isEmpty()) number += QLatin1Char('(') + dt + QLatin1Char(')');
        auto *num = new QLabel(number, tile);
        num->setObjectName(QStringLiteral("rowNumber"));
        num->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px;"));
        first->addWidget(num);
        if (s == QLatin1String("4")) first->addWidget(orderWidgets::statusChip(QStringLiteral("CANCELLED"), color, tile));
        if (s == QLatin1String("5")) first->addWidget(orderWidgets::statusChip(QStringLiteral("CONVERTED"), color, tile));
        first->addStretch(1);
        auto *time = new QLabel(e.orderTime.value_or(QString()), tile);
        time->setObjectName(QStringLiteral("rowTime"));
        time->setStyleSheet(QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(trevko::theme().hint)));
        first->addWidget(time);
        c->addLayout(first);

        auto *second = new QHBoxLayout;
        QString cust = localOrders::customerText(e.custName, e.custPhone);
        if (cust.isEmpty()) cust = QStringLiteral("Walk-in");
        auto *who = new QLabel(cust, tile);
        who->setObjectName(QStringLiteral("rowCustomer"));
        second->addWidget(who, 1);
        auto *total = new QLabel(e.grandTotal.value_or(QString()), tile);
        total->setObjectName(QStringLiteral("rowTotal"));
        total->setStyleSheet(QStringLiteral("color:%1; font-weight:700;").arg(trevko::css(color)));
        second->addWidget(total);
        c->addLayout(second);
        h->addLayout(c, 1);
        col->addWidget(tile);
        m_rowWidgets.push_back(tile);
    }
    col->addStretch(1);
    m_list->setWidget(inner);
    applySearch();
}

void EstimateOrderListScreen::applySearch()
{
    if (m_rowWidgets.empty()) return;
    std::vector<bool> shown(m_rowWidgets.size(), false);
    for (int i : visibleRows())
        if (size_t(i) < shown.size()) shown[size_t(i)] = true;
    for (size_t i = 0; i < m_rowWidgets.size(); ++i) m_rowWidgets[i]->setVisible(shown[i]);
}
