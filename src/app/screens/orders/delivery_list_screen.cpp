/*
 * Shows the outlet's delivery and online orders as a list with tabs, status chips and a date
 * filter, and opens a chosen order for detail. Orders, the current tab, the date and the last
 * reply live in m_pages; its signals bring new data in, and redraw() then rebuilds the bar and
 * body from that state. Handlers therefore change the state first and call redraw() and
 * onRefresh() afterwards. In portrait an order opens as a page of its own, in landscape beside the
 * list in a pane that is carried over from one redraw to the next.
 */
#include "screens/orders/delivery_list_screen.h"

#include "apis/api_service.h"
#include "database/key_const.h"
#include "flows/delivery_order_helper.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_detail_screen.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "services/waiter_service.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The variable exists so that its initialiser runs at program start, which makes the route name
// known before anything asks for the screen by it.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("DeliveryListScreen"), [](const RouteTarget &t) {
        return std::make_unique<DeliveryListScreen>(deliveryui::lanOf(t));
    });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The month name is English whatever language the app runs in: the fifth of March 2024 reads "05
// March 2024".
QString dateText(const QDate &d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMMM yyyy")); }

// A bar button: upper case; in portrait every blank starts a new line.
QPushButton *barText(const QString &objectName, const QString &text, bool portrait)
{
    QString label = text.toUpper();
    if (portrait) label.replace(QLatin1Char(' '), QLatin1Char('\n'));
    auto *b = new QPushButton(label);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid rgba(255,255,255,0.6);border-radius:4px;"
                                    "padding:2px 8px;font-size:12px;%1}")
                         .arg(portrait ? QStringLiteral("font-weight:bold;") : QString()));
    return b;
}

// Without a valid colour no style sheet is set, so the label keeps the colour it inherits.
QLabel *textLabel(const QString &text, int px, int weight = QFont::Normal, const QColor &color = QColor())
{
    auto *l = new QLabel(text);
    // Plain text keeps Qt from guessing at rich text, so a customer name or status with angle
    // brackets in it is drawn as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(trevko::font(px, weight));
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(color)));
    return l;
}

} // namespace

// Both loader signals are connected before start() sets the first load going. The first redraw()
// comes before it too, so the window has a bar and a body while nothing has been answered yet.
DeliveryListScreen::DeliveryListScreen(WaiterService *lan, QWidget *parent) : QWidget(parent), m_lan(lan)
{
    setObjectName(QStringLiteral("DeliveryListScreen"));
    DeliveryListLink::setDeliveryOrderGlobalKey(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_pages.selectedDate = Clock::current().now().date();
    m_advance = KeyConst::retriveString(QStringLiteral("advance_order"));
    connect(&m_pages, &OrderPageLoader::pageTaken, this,
            [this] { deliveryorder::recount(m_counts, m_pages.orders(), m_pages.tab, m_chip); });
    // The list's refresh and load-more indicators are ended before redraw(), because redraw()
    // retires the body that holds this list and builds another one.
    connect(&m_pages, &OrderPageLoader::loaded, this, [this] {
        if (m_list) {
            m_list->refreshCompleted();
            m_list->loadComplete();
        }
        redraw();
    });
    m_portrait = deliveryui::isPortrait(this);
    redraw();
    start();
}

// The global link is cleared only while it still points here. If another list screen has
// registered itself since, its entry must survive the end of this one.
DeliveryListScreen::~DeliveryListScreen()
{
    if (DeliveryListLink::deliveryOrderGlobalKey() == this) DeliveryListLink::setDeliveryOrderGlobalKey(nullptr);
}

// The constructor calls this without waiting for it. The short delay hands control back to the
// event loop, so loading begins only after construction is over. The screen may be closed during
// that delay, hence the guarded pointer, which is checked before any member is touched.
QCoro::Task<void> DeliveryListScreen::start()
{
    QPointer<DeliveryListScreen> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    co_await loadData();
}

// The chip's code goes into the loader before the request begins, so that the filter in force is
// the one the user sees marked.
QCoro::Task<void> DeliveryListScreen::loadData()
{
    m_pages.filterStatus = deliveryorder::chipCode(m_chip);
    co_await m_pages.loadData();
}

// Returns without waiting for the orders. The list's refresh indicator is ended here straight
// away; the `loaded` handler of the constructor ends it as well and draws the new rows.
void DeliveryListScreen::onRefresh()
{
    m_pages.filterStatus = deliveryorder::chipCode(m_chip);
    m_pages.onRefresh();
    if (m_list) m_list->refreshCompleted();
}

// The status filter is not set again here, so further pages go on with the one that the last
// loadData() or onRefresh() put into the loader.
void DeliveryListScreen::_onLoading()
{
    m_pages.loadMore();
    if (m_list) m_list->loadComplete();
}

// Handles the tabs, not the status chips. A tap on the open tab, or any tab while a load is
// running, is dropped. The tab must be set before redraw(), which reads it to mark the button and
// to decide on the chips and date controls. m_chip is left alone, so coming back to "current"
// finds the same chip marked.
void DeliveryListScreen::chipClick(const QString &tab)
{
    if (tab == m_pages.tab || m_pages.isLoading()) return;
    m_pages.tab = tab;
    m_pages.restart();
    redraw();
    onRefresh();
}

// m_chip is set first because onRefresh() turns it into the filter code. Unlike chipClick() this
// neither restarts the loader nor checks for a running load; the redraw() at the end moves the
// mark to the new chip.
void DeliveryListScreen::_statusChip(const QString &key)
{
    m_chip = key;
    onRefresh();
    redraw();
}

// Setting the value it already has does nothing, which spares a reload. Otherwise the old reply is
// cleared before redraw(), since body() decides by that reply what to draw; the same redraw adds
// or removes the date field.
void DeliveryListScreen::setDateWise(bool on)
{
    if (on == m_pages.dateWise) return;
    m_pages.dateWise = on;
    m_pages.clearReply();
    redraw();
    onRefresh();
}

QCoro::Task<void> DeliveryListScreen::pickDate()
{
    QPointer<DeliveryListScreen> self(this);
    const QDate last = deliveryorder::latestPickDate(Clock::current().now());
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, m_pages.selectedDate, std::nullopt, last);
    // The screen is checked first, because the comparison after it reads a member. A cancelled
    // dialog or the date already in use ends here without a reload.
    if (!self || !picked || *picked == m_pages.selectedDate) co_return;
    m_pages.selectedDate = *picked;
    m_pages.restart();
    redraw();
    onRefresh();
}

// The order is taken by value: the row that was tapped can be destroyed by a redraw while this
// coroutine is still waiting, and a reference into it would dangle.
QCoro::Task<void> DeliveryListScreen::openDeliveryDetail(Order_DetailPojo order)
{
    QPointer<DeliveryListScreen> self(this);
    if (deliveryui::isPortrait(this)) {
        // The detail page keeps this callback, so it holds a guarded pointer and does nothing once
        // the list is gone.
        const RouteCallback refresh = [self] {
            if (self) self->onRefresh();
        };
        const DialogResult r = co_await DeliveryDetailScreen::openPage(this, order, m_lan.data(), refresh);
        if (!self) co_return;
        // The order is going to the billing screen, so the list closes as well and passes the same
        // result on to whoever opened it. The type is tested before the text because toString()
        // would also convert other kinds of result.
        if (r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("updateDeliveryOrder")) {
            trevkoNav::pop(this, r);
            co_return;
        }
        if (orderWidgets::closeWithMap(this, r)) co_return;
        // Whatever else the page closed with, a plain step back included, the list is loaded again
        // from the start, since the order may have changed while it was open.
        m_pages.restart();
        redraw();
        onRefresh();
        co_return;
    }
    // Each switching on raises m_selection, even for the order already shown. With m_paneOf at 3
    // and m_selection now 4, body() sees a difference and makes a new pane, so tapping the same
    // order again fetches it afresh.
    const std::function<void(bool)> show = [this, order](bool on) {
        if (on) ++m_selection;
        m_selected = on ? std::optional(order) : std::nullopt;
        redraw();
    };
    co_await orderWidgets::reselect(this, show);
}

// Null in portrait, while no order is selected, and while the body has no slot for a pane.
QWidget *DeliveryListScreen::detailPane() const { return m_pane; }

void DeliveryListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Rebuilds only when the orientation flips. Redrawing on each resize event would rebuild all
    // the rows over and over while a window edge is dragged.
    if (deliveryui::isPortrait(this) != m_portrait) redraw();
}

// --- drawing ----------------------------------------------------------------------------

void DeliveryListScreen::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    // Read before the old body is retired, as the position goes with the old list.
    if (m_list) m_scroll = m_list->verticalScrollBar()->value();
    // The detail pane outlives a redraw while its order stays selected.
    if (m_pane) {
        // The pane sits inside the old body and would be deleted with it. Making it a child of the
        // screen takes it out in time; body() puts it into the new slot.
        m_pane->hide();
        m_pane->setParent(this);
    }
    deliveryui::retire(m_bar);
    deliveryui::retire(m_body);
    m_bar = appBar();
    m_body = body();
    m_root->addWidget(m_bar);
    m_root->addWidget(m_body, 1);
    m_bar->show();
    m_body->show();
    // Nothing can hold the pane in portrait or when body() returned placeholders or an error, so
    // it is given up. m_selected stays, so the next landscape body with a list makes a new pane
    // for the same order.
    if (m_pane && (m_portrait || !m_body->findChild<QWidget *>(QStringLiteral("paneSlot")))) {
        deliveryui::retire(m_pane);
        m_pane = nullptr;
        m_paneOf = -1;
    }
    if (m_list) {
        // A new list has no scroll range before its layout, so a value set now would be clamped to
        // 0. The queued call gets its own copy of the position and a guarded pointer, because
        // another redraw may replace the list before it runs.
        const int v = m_scroll;
        QPointer<TrevkoRefreshList> list = m_list;
        // Once the rows are laid out, the list is where it was.
        QMetaObject::invokeMethod(this, [list, v] {
            if (list) list->verticalScrollBar()->setValue(v);
        }, Qt::QueuedConnection);
    }
}

// The date switch is offered on the "advance" tab only. Spacing is made of fixed-width empty
// widgets, as the bar takes a list of widgets and not a layout.
QWidget *DeliveryListScreen::appBar()
{
    QList<QWidget *> actions;
    if (m_pages.tab == QLatin1String("advance")) {
        actions << orderWidgets::dateFilterButton(QStringLiteral("dateFilter"),
                                                  [self = QPointer<DeliveryListScreen>(this)](bool on) {
                                                      if (self) self->setDateWise(on);
                                                  });
        auto *gap = new QWidget;
        gap->setFixedWidth(5);
        actions << gap;
    }
    QPushButton *newOrder = barText(QStringLiteral("newOrder"), txt("new_order"), m_portrait);
    // Closes this screen with "new_order" as its result; starting the new order is left to the
    // opener.
    connect(newOrder, &QPushButton::clicked, this, [this] { trevkoNav::pop(this, QVariant(QStringLiteral("new_order"))); });
    actions << newOrder;
    auto *gap = new QWidget;
    gap->setFixedWidth(10);
    actions << gap;
    QPushButton *online = barText(QStringLiteral("onlineItems"), txt("item_online_transaction"), m_portrait);
    connect(online, &QPushButton::clicked, this, [this] { (void)trevkoNav::openRoute(this, QStringLiteral("OnlineItems")); });
    actions << online;
    if (!m_portrait) {
        auto *end = new QWidget;
        end->setFixedWidth(10);
        actions << end;
    }
    return orderWidgets::appBar(this, txt("title_activity_delivery_orders"), actions);
}

// The checks run in order: no reply yet gives placeholder rows, "101" the retry view, "102" the
// error text, and any other code the list, even with no orders in it. Only that last case in
// landscape creates "paneSlot", which redraw() looks for to decide whether the pane can stay.
QWidget *DeliveryListScreen::body()
{
    const std::optional<Json> &reply = m_pages.lastReply();
    if (!reply) return deliveryui::placeholderRows(7);
    const QString code = api::successText(*reply);
    if (code == QLatin1String("101")) {
        // A retry that loads again, as the other order lists do.
        return new NoInternetDialog([self = QPointer<DeliveryListScreen>(this)] {
            if (!self) return;
            self->m_pages.restart();
            self->redraw();
            self->onRefresh();
        });
    }
    if (code == QLatin1String("102"))
        return orderWidgets::emptyState(QStringLiteral("delivery_dining"), KeyConst::apiCatchErrorMsg(this));
    QWidget *list = orderListUI();
    if (m_portrait) return list;
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The stretch factors 4 and 6 share the width: of 1000 pixels the list gets about 400 and the
    // detail about 600.
    h->addWidget(list, 4);
    auto *divider = new QFrame(w);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
    h->addWidget(divider);
    auto *slot = new QWidget(w);
    slot->setObjectName(QStringLiteral("paneSlot"));
    auto *sv = new QVBoxLayout(slot);
    sv->setContentsMargins(0, 0, 0, 0);
    h->addWidget(slot, 6);
    if (!m_selected) {
        if (m_pane) {
            deliveryui::retire(m_pane);
            m_pane = nullptr;
            m_paneOf = -1;
        }
        sv->addWidget(orderWidgets::emptyState(QStringLiteral("delivery_dining"), txt("title_customerorder_detail"), slot));
    } else {
        // The pane is reused only if it was made for the current selection number. A redraw after
        // a refresh leaves the number alone, so the open detail keeps its state and is not fetched
        // again.
        if (!m_pane || m_paneOf != m_selection) {
            deliveryui::retire(m_pane);
            QPointer<DeliveryListScreen> self(this);
            m_pane = new DeliveryDetailScreen(*m_selected, [self] {
                if (self) self->onRefresh();
            }, m_lan);
            m_paneOf = m_selection;
        }
        // setParent() hides a widget, and redraw() has hidden a carried-over pane explicitly, so
        // the layout alone would not bring it back; show() is needed.
        m_pane->setParent(slot);
        sv->addWidget(m_pane);
        m_pane->show();
    }
    return w;
}

// Builds the whole column anew on each call, including m_list and its callbacks. The cast relies
// on listColumn() returning a widget whose layout is a QVBoxLayout.
QWidget *DeliveryListScreen::orderListUI()
{
    QWidget *col = orderWidgets::listColumn(QStringLiteral("orderListUI"));
    auto *v = static_cast<QVBoxLayout *>(col->layout());

    auto *header = new QFrame(col);
    header->setObjectName(QStringLiteral("listHeader"));
    header->setStyleSheet(QStringLiteral("#listHeader{background:%1;border-radius:8px;}").arg(trevko::css(trevko::theme().surface)));
    auto *hh = new QHBoxLayout(header);
    auto *icon = new QLabel(header);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("delivery_dining"), 28, trevko::baseColor()));
    hh->addWidget(icon);
    hh->addWidget(textLabel(txt("title_activity_delivery_orders"), 16, QFont::DemiBold), 1);
    // Counts the orders loaded so far, so it grows as further pages come in.
    QLabel *n = textLabel(QString::number(m_pages.orders().size()) + QStringLiteral(" Orders"), 14, QFont::Normal,
                          trevko::theme().hint);
    n->setObjectName(QStringLiteral("orderCount"));
    hh->addWidget(n);
    v->addWidget(header);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    QStringList tabKeys = {QStringLiteral("current"), QStringLiteral("history")};
    // The setting was read once in the constructor and must be exactly "true"; a change to it
    // shows only in a newly opened list.
    if (m_advance == QLatin1String("true")) tabKeys << QStringLiteral("advance");
    for (const QString &t : tabKeys) {
        const QString label = t == QLatin1String("current")   ? txt("txt_current")
                            : t == QLatin1String("history") ? txt("txt_history")
                                                            : txt("advance_order");
        const bool on = t == m_pages.tab;
        auto *b = new QPushButton(label.toUpper(), col);
        b->setObjectName(QStringLiteral("tab_") + t);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:6px;padding:8px;font-weight:bold;font-size:13px;"
                                        "background:%1;color:%2;border:1px solid %3;}")
                             .arg(on ? trevko::css(trevko::baseColor()) : QStringLiteral("transparent"),
                                  on ? QStringLiteral("white") : trevko::css(trevko::baseColor()),
                                  trevko::css(trevko::baseColor())));
        connect(b, &QPushButton::clicked, this, [this, t] { chipClick(t); });
        tabs->addWidget(b, 1);
    }
    v->addLayout(tabs);

    if (m_pages.tab == QLatin1String("current")) v->addWidget(statusFilterUI());
    if (m_pages.tab == QLatin1String("advance") && m_pages.dateWise) {
        // The field gets its text when it is built, so a date chosen in pickDate() appears through
        // the redraw there.
        auto *ctrl = new TextController(dateText(m_pages.selectedDate), col);
        auto *field = new TrevkoIconField(txt("start_datetime"), QStringLiteral("calendar_today"),
                                          [this] { (void)pickDate(); }, ctrl, col);
        field->setObjectName(QStringLiteral("dateField"));
        v->addWidget(field);
    }

    m_list = new TrevkoRefreshList(col);
    m_list->setObjectName(QStringLiteral("orderList"));
    m_list->onRefresh = [this] { onRefresh(); };
    m_list->onLoading = [this] { _onLoading(); };
    // With no further pages to fetch, pulling up is switched off, so _onLoading() is not set off
    // for nothing.
    m_list->setPullUpEnabled(!m_pages.noMoreData());
    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(8);
    for (const Order_DetailPojo &o : m_pages.orders()) rv->addWidget(orderRow(o));
    // Takes up the spare height, so a few rows stay together at the top instead of spreading over
    // the list.
    rv->addStretch(1);
    m_list->setWidget(rows);
    v->addWidget(m_list, 1);
    return col;
}

// The chips sit in a strip that scrolls sideways when they don't fit. Its fixed height of 52
// leaves room for the 36-pixel buttons and a scroll bar. Badge numbers come from m_counts, which
// is recounted whenever the loader takes a page, and the number of loaded orders.
QWidget *DeliveryListScreen::statusFilterUI()
{
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("statusChips"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(52);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const int loaded = int(m_pages.orders().size());
    for (const QString &key : deliveryorder::kChipKeys) {
        const bool on = key == m_chip;
        const int n = deliveryorder::shownCount(m_counts, key, loaded);
        auto *b = new QPushButton(row);
        b->setObjectName(QStringLiteral("chip_") + key);
        b->setCursor(Qt::PointingHandCursor);
        auto *bh = new QHBoxLayout(b);
        bh->setContentsMargins(10, 0, 6, 0);
        QLabel *l = textLabel(trevko::tr(key).toUpper(), 12, QFont::Bold, on ? QColor(Qt::white) : trevko::baseColor());
        l->setObjectName(QStringLiteral("label"));
        bh->addWidget(l);
        auto *badge = new QLabel(QString::number(n), b);
        badge->setObjectName(QStringLiteral("count"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(22);
        badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:1px 5px;font-size:11px;")
                                 .arg(on ? QStringLiteral("white") : trevko::css(trevko::baseColor()),
                                      on ? trevko::css(trevko::baseColor()) : QStringLiteral("white")));
        bh->addWidget(badge);
        b->setMinimumHeight(36);
        // A push button works out its size from its own text, which is empty here, and not from
        // the labels laid out inside it. The width is therefore set by hand: a label of 60 pixels
        // gives 110, of which 16 are side margins and 34 remain for the gap and the badge.
        b->setMinimumWidth(l->sizeHint().width() + 50);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:18px;border:1px solid %1;background:%2;}")
                             .arg(trevko::css(trevko::baseColor()), on ? trevko::css(trevko::baseColor())
                                                                      : QStringLiteral("transparent")));
        connect(b, &QPushButton::clicked, this, [this, key] { _statusChip(key); });
        h->addWidget(b);
    }
    h->addStretch(1);
    area->setWidget(row);
    return area;
}

// Builds one card from top to bottom: title and status, then badges if there are any, the times,
// and the customer, with the amount at the right. The type text is worked out before the code
// badge and the customer line, because both take it as input.
QWidget *DeliveryListScreen::orderRow(const Order_DetailPojo &o)
{
    QPointer<DeliveryListScreen> self(this);
    // The row's helper names the logo; making it also takes the outlet's
    // platform list.
    DeliveryOrderHelper helper(QStringLiteral("list"), std::make_shared<Order_DetailPojo>(o), this, [self] {
        if (self) self->onRefresh();
    });
    const deliveryorder::Channel ch = helper.channel();
    const QString status = deliveryorder::plain(o.status);
    const QColor color = ColorHelper::statusColor(status);
    // Compared by order id, because a refresh replaces the records and the selected one is a copy
    // from an earlier load.
    const bool selected = m_selected && m_selected->orderId == o.orderId;
    // The tap handler lives as long as the card, while `o` refers to a record of the loader that
    // the next load may replace, so the handler keeps a copy.
    const Order_DetailPojo copy = o;
    auto *card = new deliveryui::TapCard([self, copy] {
        if (self) (void)self->openDeliveryDetail(copy);
    });
    card->setObjectName(QStringLiteral("order_") + deliveryorder::plain(o.orderId));
    // The object name in the selector keeps the border off the labels inside the card. A selected
    // order gets 2 pixels in its status colour, the others 1 pixel in the divider colour.
    card->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:8px;border:%3px solid %4;}")
                            .arg(card->objectName(), trevko::css(trevko::theme().surface))
                            .arg(selected ? 2 : 1)
                            .arg(selected ? trevko::css(color) : trevko::css(trevko::theme().divider)));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(0, 0, 10, 0);
    auto *bar = new QFrame(card);
    bar->setFixedWidth(5);
    bar->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(trevko::css(color)));
    h->addWidget(bar);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(6, 8, 0, 8);
    v->setSpacing(4);

    auto *first = new QHBoxLayout;
    auto *logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap pic = deliveryui::platformLogo(helper.imgTxt(), 24);
    // If there is no picture for the platform, the general delivery icon stands in, tinted with
    // the status colour.
    logo->setPixmap(pic.isNull() ? trevko::iconPixmap(QStringLiteral("delivery_dining"), 22, color) : pic);
    first->addWidget(logo);
    QLabel *title = textLabel(deliveryorder::rowTitle(o), 15, QFont::Bold);
    title->setObjectName(QStringLiteral("rowTitle"));
    first->addWidget(title, 1);
    QLabel *st = textLabel(OutletHelper().getOrderStatusTxt(status, this), 13, QFont::DemiBold, color);
    st->setObjectName(QStringLiteral("rowStatus"));
    first->addWidget(st);
    v->addLayout(first);

    const QString type = deliveryorder::typeBadge(o, ch, [](const QString &k) { return trevko::tr(k); });
    const QString code = deliveryorder::codeBadge(o, type, [this](const QString &t) { return m_pages.decoded(t); });
    const QString channelId = deliveryorder::plain(o.channelOrderId);
    // The line is created only if it has something to hold; an empty one would still add its
    // spacing to the card.
    if (!type.isEmpty() || !code.isEmpty() || (ch.platform && !channelId.isEmpty())) {
        auto *second = new QHBoxLayout;
        second->setSpacing(6);
        if (!type.isEmpty()) second->addWidget(deliveryui::chip(type, trevko::baseColor(), QStringLiteral("typeBadge")));
        if (!code.isEmpty()) {
            auto *lock = new QLabel(card);
            lock->setPixmap(trevko::iconPixmap(QStringLiteral("lock"), 14, trevko::orange()));
            second->addWidget(lock);
            second->addWidget(deliveryui::chip(code, trevko::orange(), QStringLiteral("codeBadge")));
        }
        if (ch.platform && !channelId.isEmpty()) {
            const auto [head, tail] = deliveryorder::splitChannelId(channelId);
            auto *l = new QLabel(card);
            l->setObjectName(QStringLiteral("channelOrderId"));
            l->setTextFormat(Qt::RichText);
            // This label is rich text, to set the tail of the id in bold red, so each piece is
            // escaped first. All three go into one arg() call, which fills the places in a single
            // pass; a "%2" inside an id is then not taken for a placeholder.
            l->setText(QStringLiteral("%1:%2<b style=\"color:#FF4444\">%3</b>")
                           .arg(txt("channel_order_no").toHtmlEscaped(), head.toHtmlEscaped(), tail.toHtmlEscaped()));
            // Gives the id without markup, with a bar at the split: "12" and "34" become "12|34".
            l->setAccessibleName(head + QLatin1Char('|') + tail);
            second->addWidget(l);
        }
        second->addStretch(1);
        v->addLayout(second);
    }

    auto *third = new QHBoxLayout;
    auto *clock = new QLabel(card);
    clock->setPixmap(trevko::iconPixmap(QStringLiteral("schedule"), 14, trevko::theme().hint));
    third->addWidget(clock);
    third->addWidget(textLabel(deliveryorder::plain(o.orderTime), 12, QFont::Normal, trevko::theme().hint));
    // The pickup time must be non-empty here, as it is dereferenced below; an order not marked
    // exactly "yes" as advance shows the order time alone.
    if (o.isAdvanceOrder == QStringLiteral("yes") && !deliveryorder::plain(o.deliveryPickupDatetime).isEmpty()) {
        auto *cal = new QLabel(card);
        cal->setPixmap(trevko::iconPixmap(QStringLiteral("event"), 14, trevko::orange()));
        third->addWidget(cal);
        QLabel *pick = textLabel(*o.deliveryPickupDatetime, 12, QFont::Normal, trevko::orange());
        pick->setObjectName(QStringLiteral("pickupTime"));
        third->addWidget(pick);
    }
    third->addStretch(1);
    v->addLayout(third);

    const QString customer = deliveryorder::customerLine(o, ch, type);
    if (!customer.isEmpty()) {
        QLabel *c = textLabel(customer, 13);
        c->setObjectName(QStringLiteral("customerLine"));
        v->addWidget(c);
    }
    h->addLayout(v, 1);

    PrintFormat fmt(this);
    QLabel *amount = textLabel(deliveryui::currencyText() + fmt.setFormat(deliveryorder::plain(o.grandTotal)), 15,
                               QFont::Bold);
    amount->setObjectName(QStringLiteral("rowAmount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setWordWrap(true);
    // Limits a wrapped amount to two lines: a line spacing of 18 pixels gives 18 * 2 + 4 = 40.
    // Anything longer is cut off instead of stretching the row.
    amount->setMaximumHeight(QFontMetrics(amount->font()).lineSpacing() * 2 + 4);
    h->addWidget(amount);
    return card;
}
