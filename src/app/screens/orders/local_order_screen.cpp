#include "screens/orders/local_order_screen.h"

#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "rules/local_orders.h"
#include "screens/orders/local_order_detail.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/flow_layout.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("LocalOrderScreen"),
                                   [](const RouteTarget &) { return std::make_unique<LocalOrderScreen>(true); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

QColor stateColor(localOrders::UploadState s)
{
    switch (s) {
    case localOrders::UploadState::Synced: return trevko::greenColor();
    case localOrders::UploadState::Cancelled: return trevko::redColor();
    case localOrders::UploadState::Pending: break;
    }
    return trevko::orange();
}

QLabel *chip(const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color:%1; border:1px solid %2; border-radius:10px; padding:1px 8px; font-size:12px;")
                         .arg(trevko::css(color), trevko::css(trevko::withOpacity(color, 0.5))));
    return l;
}

// A person icon and the customer.
QWidget *personChip(const QString &text, QWidget *parent)
{
    auto *w = new QFrame(parent);
    w->setObjectName(QStringLiteral("rowCustomer"));
    w->setStyleSheet(QStringLiteral("#rowCustomer { border:1px solid %1; border-radius:10px; }")
                         .arg(trevko::css(trevko::theme().divider)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(6, 1, 8, 1);
    h->setSpacing(4);
    auto *icon = new QLabel(w);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 14, trevko::theme().hint));
    h->addWidget(icon);
    auto *l = new QLabel(text, w);
    l->setObjectName(QStringLiteral("customerText"));
    l->setStyleSheet(QStringLiteral("font-size:12px;"));
    h->addWidget(l);
    return w;
}

} // namespace

LocalOrderScreen::LocalOrderScreen(bool withAppBar, QWidget *parent)
    : QWidget(parent), m_withAppBar(withAppBar), m_pages([](int page) { return DBOrder::getOrders(page); }),
      m_search(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("LocalOrderScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    if (m_withAppBar) m_root->addWidget(orderWidgets::appBar(this, tx("item_local_orders")));
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    redraw();
    getData();
}

LocalOrderScreen::~LocalOrderScreen() = default;

void LocalOrderScreen::getData()
{
    m_allowDt = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    m_pending = DBOrder::getPendingcount();
    const bool first = !m_pages.rows().has_value();
    // Coming back from a detail: every page shown is read again in place,
    // so nothing is listed twice and changed states show.
    if (first)
        loadData();
    else {
        m_pages.reload();
        redraw();
    }
}

void LocalOrderScreen::loadData()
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

void LocalOrderScreen::onRefresh()
{
    if (m_pages.loading()) return;
    const bool hadRows = m_pages.rows() && !m_pages.rows()->empty();
    m_pages.refresh();
    if (m_list) m_list->refreshCompleted();
    const bool hasRows = m_pages.rows() && !m_pages.rows()->empty();
    if (hadRows && hasRows && m_list)
        fillRows(); // the detail pane stays as it is
    else
        redraw();
}

void LocalOrderScreen::onLoading()
{
    if (m_pages.loading() || m_pages.noMore()) {
        if (m_list) m_list->loadComplete();
        return;
    }
    m_pages.loadMore();
    if (m_list) m_list->loadComplete();
    fillRows();
}

std::vector<int> LocalOrderScreen::visibleRows() const
{
    std::vector<int> out;
    if (!m_pages.rows()) return out;
    const QString search = m_search->text();
    const auto &rows = *m_pages.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < m_keys.size()) {
            if (localOrders::matchesSearch(m_keys[i].first, m_keys[i].second, search)) out.push_back(int(i));
            continue;
        }
        const SendOrderPojo o = localOrders::decodeOrder(rows[i].orderdata);
        if (localOrders::matchesSearch(o.orderNo, o.displayToken, search)) out.push_back(int(i));
    }
    return out;
}

QCoro::Task<void> LocalOrderScreen::tapRow(int index)
{
    if (!m_pages.rows() || index < 0 || index >= int(m_pages.rows()->size())) co_return;
    const LocalOrderPojo row = (*m_pages.rows())[size_t(index)];
    QPointer<LocalOrderScreen> self(this);
    if (m_portrait) {
        const QString name = QStringLiteral("LocalOrderDetail");
        const QVariant arg = QVariant::fromValue(row);
        const DialogResult r = co_await trevkoNav::openRoute(this, name, arg);
        (void)r;
        if (self) self->getData();
        co_return;
    }
    // The pane starts afresh, also for the row already selected.
    m_selected.reset();
    redrawPane();
    co_await Clock::current().delay(5ms);
    if (!self) co_return;
    m_selected = row;
    redrawPane();
    fillRows();
}

void LocalOrderScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

void LocalOrderScreen::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_rowWidgets.clear();
    m_keys.clear();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("localOrderBody"));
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
        h->addWidget(orderWidgets::emptyState(QStringLiteral("inbox"), tx("txt_no_data").toUpper(), body), 1);
        return;
    }

    auto *panel = new QWidget(body);
    panel->setObjectName(QStringLiteral("listPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_listPanel = panel;

    auto *banner = new QFrame(panel);
    banner->setObjectName(QStringLiteral("pendingBanner"));
    banner->setStyleSheet(QStringLiteral("#pendingBanner { background:%1; }").arg(trevko::css(trevko::redColor())));
    auto *bh = new QHBoxLayout(banner);
    bh->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(banner);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("cloud_upload"), 20, Qt::white));
    bh->addWidget(icon);
    auto *bannerText = new QLabel(banner);
    bannerText->setObjectName(QStringLiteral("pendingText"));
    bannerText->setStyleSheet(QStringLiteral("color:white; font-weight:600;"));
    bh->addWidget(bannerText, 1);
    m_banner = banner;
    m_bannerText = bannerText;
    col->addWidget(banner);

    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::theme().hint));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    m_clear = clear;
    SearchOpts opts;
    opts.suffix = clear;
    auto *search = new TrevkoSearch(m_search, opts, panel);
    search->setObjectName(QStringLiteral("orderSearch"));
    auto *searchBox = new QWidget(panel);
    auto *sl = new QVBoxLayout(searchBox);
    sl->setContentsMargins(10, 8, 10, 8);
    sl->addWidget(search);
    col->addWidget(searchBox);

    auto *list = new TrevkoRefreshList(panel);
    list->setObjectName(QStringLiteral("orderList"));
    QPointer<LocalOrderScreen> self(this);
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

void LocalOrderScreen::redrawPane()
{
    if (!m_pane) return;
    auto *layout = static_cast<QVBoxLayout *>(m_pane->layout());
    orderWidgets::clearLayout(layout);
    m_detail = nullptr;
    // The pane shows the row as it is stored now.
    if (m_selected && m_selected->id) {
        const LocalOrderPojo fresh = DBOrder::getByOrderId(*m_selected->id);
        if (fresh.id) m_selected = fresh;
        else m_selected.reset();
    }
    if (!m_selected) {
        layout->addWidget(orderWidgets::emptyState(QStringLiteral("touch_app"), QStringLiteral("Select an order to view details"),
                                                   m_pane));
        return;
    }
    QPointer<LocalOrderScreen> self(this);
    auto refresh = [self] {
        if (self) self->onRefresh();
    };
    auto *detail = new LocalOrderDetail(*m_selected, refresh, true, m_pane);
    m_detail = detail;
    layout->addWidget(detail);
}

void LocalOrderScreen::fillRows()
{
    if (!m_list || !m_pages.rows()) return;
    if (m_banner) {
        m_banner->setVisible(m_pending > 0);
        m_bannerText->setText(tx("pending_count") + QStringLiteral(": ") + QString::number(m_pending));
    }
    m_list->setPullUpEnabled(m_pages.canLoadMore());
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("orderRows"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_rowWidgets.clear();
    m_keys.clear();
    const auto &rows = *m_pages.rows();
    QPointer<LocalOrderScreen> self(this);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LocalOrderPojo &row = rows[i];
        const SendOrderPojo o = localOrders::decodeOrder(row.orderdata);
        m_keys.emplace_back(o.orderNo, o.displayToken);
        const localOrders::UploadState state = localOrders::uploadState(row, o);
        const QColor color = stateColor(state);
        const int index = int(i);
        auto *tile = new TapFrame([self, index] {
            if (self) self->tapRow(index);
        });
        tile->setParent(inner);
        tile->setObjectName(QStringLiteral("orderRow%1").arg(index));
        const bool selected = !m_portrait && m_selected && m_selected->id == row.id;
        QString bg = QStringLiteral("transparent");
        if (selected) bg = trevko::css(trevko::withOpacity(QColor(0x0D, 0x47, 0xA1), 0.15));
        else if (state == localOrders::UploadState::Synced) bg = trevko::css(trevko::withOpacity(trevko::grayColor(), 0.08));
        tile->setStyleSheet(QStringLiteral("#%1 { background:%2; border-bottom:1px solid %3; }")
                                .arg(tile->objectName(), bg, trevko::css(trevko::dividerColor())));
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(0, 0, 10, 0);
        h->setSpacing(10);
        auto *strip = new QFrame(tile);
        strip->setObjectName(QStringLiteral("stateStrip"));
        strip->setFixedWidth(4);
        strip->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(color)));
        h->addWidget(strip);
        auto *c = new QVBoxLayout;
        c->setContentsMargins(0, 8, 0, 8);
        c->setSpacing(4);
        auto *first = new QHBoxLayout;
        auto *number = new QLabel(localOrders::numberText(o, m_allowDt), tile);
        number->setObjectName(QStringLiteral("rowNumber"));
        number->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px;"));
        first->addWidget(number);
        first->addWidget(orderWidgets::statusChip(localOrders::stateLabel(state), color, tile));
        first->addStretch(1);
        auto *time = new QLabel(o.orderTime.value_or(QString()), tile);
        time->setObjectName(QStringLiteral("rowTime"));
        time->setStyleSheet(QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(trevko::theme().hint)));
        first->addWidget(time);
        c->addLayout(first);
        auto *total = new QLabel(o.grandTotal.value_or(QString()), tile);
        total->setObjectName(QStringLiteral("rowTotal"));
        total->setStyleSheet(QStringLiteral("font-weight:600;"));
        c->addWidget(total);
        auto *chips = new FlowLayout(6, 4);
        const QString payText = o.payModeTxt.value_or(QString());
        if (!payText.isEmpty()) chips->addWidget(chip(payText.toUpper(), trevko::theme().onSurface, QStringLiteral("rowPayMode"), tile));
        if (o.payMode.value_or(QString()) == QLatin1String("-2"))
            chips->addWidget(chip(tx("txt_partial").toUpper(), trevko::orange(), QStringLiteral("rowPartial"), tile));
        const QString cust = localOrders::customerText(o.custName, o.custPhone);
        if (!cust.isEmpty()) chips->addWidget(personChip(cust, tile));
        c->addLayout(chips);
        h->addLayout(c, 1);
        col->addWidget(tile);
        m_rowWidgets.push_back(tile);
    }
    col->addStretch(1);
    m_list->setWidget(inner);
    applySearch();
}

void LocalOrderScreen::applySearch()
{
    if (m_clear) m_clear->setVisible(!m_search->text().isEmpty());
    if (m_rowWidgets.empty()) return;
    std::vector<bool> shown(m_rowWidgets.size(), false);
    for (int i : visibleRows())
        if (size_t(i) < shown.size()) shown[size_t(i)] = true;
    for (size_t i = 0; i < m_rowWidgets.size(); ++i) m_rowWidgets[i]->setVisible(shown[i]);
}
