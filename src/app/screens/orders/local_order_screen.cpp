/*
 * Shows the orders stored on the device with a search, a banner for those still pending and a
 * detail pane. PagedOrderList drives the screen and calls the overrides here. beforeFill() decodes
 * each row once into m_decoded and m_keys, index for index with the rows, and rowColor(),
 * rowBackground() and fillRow() then use those entries without decoding again. getData() reads the
 * setting and the pending count first and the rows last.
 */
#include "screens/orders/local_order_screen.h"

#include "ui/common/base_text.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "rules/local_orders.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    // The route asks for an app bar; the constructor's default leaves it out, for use inside
    // another screen.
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
    // Pending leaves the switch and takes the orange below. With no default label, the compiler
    // can warn when a new state is added and not handled.
    case localOrders::UploadState::Pending: break;
    }
    return trevko::orange();
}

QLabel *chip(const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and order data that looks like markup would be rendered
    // as such.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color:%1; border:1px solid %2; border-radius:10px; padding:1px 8px; font-size:12px;")
                         .arg(trevko::css(trevko::onTheme(color)), trevko::css(trevko::withOpacity(color, 0.5))));
    return l;
}

// A person icon and the customer.
QWidget *personChip(const QString &text, QWidget *parent)
{
    auto *w = new QFrame(parent);
    w->setObjectName(QStringLiteral("rowCustomer"));
    // The rule names the frame, because a bare border rule would also apply to the icon and text
    // labels inside it.
    w->setStyleSheet(QStringLiteral("#rowCustomer { border:1px solid %1; border-radius:10px; }")
                         .arg(trevko::css(trevko::theme().divider)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(6, 1, 8, 1);
    h->setSpacing(4);
    auto *icon = new QLabel(w);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 14, trevko::theme().hint));
    h->addWidget(icon);
    auto *l = new QLabel(text, w);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("customerText"));
    l->setStyleSheet(QStringLiteral("font-size:12px;"));
    h->addWidget(l);
    return w;
}

} // namespace

LocalOrderScreen::LocalOrderScreen(bool withAppBar, QWidget *parent)
    : PagedOrderList([](int page) { return DBOrder::getOrders(page); },
                     {QStringLiteral("localOrderBody"), QStringLiteral("orderSearch"), QStringLiteral("orderList"),
                      QStringLiteral("orderRows"), QStringLiteral("orderRow"), QStringLiteral("stateStrip"),
                      QStringLiteral("LocalOrderDetail")},
                     parent),
      m_withAppBar(withAppBar)
{
    setObjectName(QStringLiteral("LocalOrderScreen"));
    if (m_withAppBar) m_root->addWidget(orderWidgets::appBar(this, tx("item_local_orders")));
    // start() is called here, after the base constructor has finished, so virtual calls made from
    // it reach the overrides of this class; from the base constructor they would not.
    start();
}

LocalOrderScreen::~LocalOrderScreen() = default;

void LocalOrderScreen::getData()
{
    m_allowDt = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    // The count and the setting are read before the rows, since the banner and the order numbers
    // on the tiles are drawn from them.
    m_pending = DBOrder::getPendingcount();
    readPages();
}

bool LocalOrderScreen::rowMatches(size_t i, const QString &search) const
{
    // The keys spare a decode per row at each search. An index beyond them belongs to a row
    // beforeFill() has not taken in yet, so that row is decoded on the spot.
    if (i < m_keys.size()) return localOrders::matchesSearch(m_keys[i].first, m_keys[i].second, search);
    const SendOrderPojo o = localOrders::decodeOrder((*m_pages.rows())[i].orderdata);
    return localOrders::matchesSearch(o.orderNo, o.displayToken, search);
}

QWidget *LocalOrderScreen::emptyBody(QWidget *parent)
{
    return orderWidgets::emptyState(QStringLiteral("inbox"), tx("txt_no_data").toUpper(), parent);
}

// Builds the banner and the clear button but leaves their state to others: beforeFill() sets the
// banner's text and visibility, and searchChanged() shows the button only while the field holds
// text.
void LocalOrderScreen::addAboveSearch(QWidget *panel, QVBoxLayout *col, SearchOpts &opts)
{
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
    // These members are QPointers: if the panel is destroyed they turn null, and the checks in
    // beforeFill() and searchChanged() then skip them.
    m_banner = banner;
    m_bannerText = bannerText;
    col->addWidget(banner);

    auto *clear = new QToolButton;
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::theme().hint));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    m_clear = clear;
    opts.suffix = clear;
}

void LocalOrderScreen::refreshSelected()
{
    // The pane shows the row as it is stored now.
    if (m_selected && m_selected->id) {
        const LocalOrderPojo fresh = DBOrder::getByOrderId(*m_selected->id);
        // A row that has gone clears the selection, unlike LocalOrderDetail::refreshOrder(), which
        // keeps the last row it had.
        if (fresh.id) m_selected = fresh;
        else m_selected.reset();
    }
}

void LocalOrderScreen::emptyPane(QVBoxLayout *pane)
{
    pane->addWidget(orderWidgets::emptyState(QStringLiteral("touch_app"), QStringLiteral("Select an order to view details"),
                                             pane->parentWidget()));
}

void LocalOrderScreen::beforeFill()
{
    if (m_banner) {
        // With nothing pending the banner is hidden, not removed, so a later count above zero can
        // bring it back.
        m_banner->setVisible(m_pending > 0);
        m_bannerText->setText(tx("pending_count") + QStringLiteral(": ") + QString::number(m_pending));
    }
    // Both lists are rebuilt in row order, one entry per row. Leaving a row out would shift the
    // text and colour of every tile after it.
    m_decoded.clear();
    m_keys.clear();
    for (const LocalOrderPojo &row : *m_pages.rows()) {
        m_decoded.push_back(localOrders::decodeOrder(row.orderdata));
        m_keys.emplace_back(m_decoded.back().orderNo, m_decoded.back().displayToken);
    }
}

void LocalOrderScreen::searchChanged()
{
    if (m_clear) m_clear->setVisible(!m_search->text().isEmpty());
}

// Rows are compared by id alone, so an order still counts as the same one after its upload state
// or contents have changed.
bool LocalOrderScreen::sameRow(const LocalOrderPojo &a, const LocalOrderPojo &b) const { return a.id == b.id; }

QColor LocalOrderScreen::rowColor(size_t i) const
{
    // Needs beforeFill() to have run for the current rows, since m_decoded is indexed without a
    // check; rowBackground() and fillRow() depend on it in the same way.
    return stateColor(localOrders::uploadState((*m_pages.rows())[i], m_decoded[i]));
}

QString LocalOrderScreen::rowBackground(size_t i) const
{
    if (localOrders::uploadState((*m_pages.rows())[i], m_decoded[i]) == localOrders::UploadState::Synced)
        return trevko::css(trevko::withOpacity(trevko::grayColor(), 0.08));
    return QStringLiteral("transparent");
}

void LocalOrderScreen::fillRow(size_t i, QWidget *tile, QVBoxLayout *c)
{
    const SendOrderPojo &o = m_decoded[i];
    // The state comes from the stored row together with the decoded order, as in rowColor(), so
    // the chip and the row colour agree.
    const localOrders::UploadState state = localOrders::uploadState((*m_pages.rows())[i], o);
    const QColor color = stateColor(state);
    auto *first = new QHBoxLayout;
    auto *number = new QLabel(localOrders::numberText(o, m_allowDt), tile);
    number->setTextFormat(Qt::PlainText);
    number->setObjectName(QStringLiteral("rowNumber"));
    number->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px;"));
    first->addWidget(number);
    first->addWidget(orderWidgets::statusChip(localOrders::stateLabel(state), color, tile));
    first->addStretch(1);
    auto *time = new QLabel(o.orderTime.value_or(QString()), tile);
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("rowTime"));
    time->setStyleSheet(QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(trevko::theme().hint)));
    first->addWidget(time);
    c->addLayout(first);
    auto *total = new QLabel(o.grandTotal.value_or(QString()), tile);
    total->setTextFormat(Qt::PlainText);
    total->setObjectName(QStringLiteral("rowTotal"));
    total->setStyleSheet(QStringLiteral("font-weight:600;"));
    c->addWidget(total);
    // The chips are all optional. A payMode of "-2" adds the partial chip next to the payment text
    // and does not replace it.
    auto *chips = new FlowLayout(6, 4);
    const QString payText = o.payModeTxt.value_or(QString());
    if (!payText.isEmpty()) chips->addWidget(chip(payText.toUpper(), trevko::theme().onSurface, QStringLiteral("rowPayMode"), tile));
    if (o.payMode.value_or(QString()) == QLatin1String("-2"))
        chips->addWidget(chip(tx("txt_partial").toUpper(), trevko::orange(), QStringLiteral("rowPartial"), tile));
    const QString cust = localOrders::customerText(o.custName, o.custPhone);
    if (!cust.isEmpty()) chips->addWidget(personChip(cust, tile));
    c->addLayout(chips);
}
