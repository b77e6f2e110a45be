/*
 * Shows online orders as cards in staggered columns, narrowed by tab, status and date, with the
 * selected order's detail beside them in a wide window. pages() holds the choices for a read and
 * the last reply; the changed signal of m_list ends the refresh indicators and calls redraw().
 * Each redraw() builds the content anew through body(), listColumn() and card(). What must outlast
 * that is kept in members: m_statusFilter, m_minutes and m_pane, whose m_paneOf is compared with
 * m_selection to tell whether the pane still belongs to the current selection.
 */
#include "screens/orders/online_order_list_screen.h"

#include "apis/api_service.h"
#include "database/key_const.h"
#include "ui/common/base_text.h"
#include "flows/delivery_order_helper.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "rules/delivery_order_rules.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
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
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_text_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

using orderWidgets::label;

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("OnlineOrderListScreen"), [](const RouteTarget &t) {
        return std::make_unique<OnlineOrderListScreen>(deliveryui::lanOf(t));
    });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString trKey(const QString &key) { return trevko::tr(key); }
QString plain(const OptText &v) { return v.value_or(QString()); }


// The locale is fixed to English, so the month name does not follow the device language: 5 March
// 2024 gives "05 March 2024".
QString dateText(const QDate &d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMMM yyyy")); }

QString statusLabel(const QString &code) { return OutletHelper().getOrderStatusTxt(code, nullptr); }

} // namespace

OnlineOrderListScreen::OnlineOrderListScreen(WaiterService *lan, QWidget *parent) : QWidget(parent), m_lan(lan)
{
    setObjectName(QStringLiteral("OnlineOrderListScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The date must be set before the first redraw() and read, as the date field and the picker
    // both start from it.
    pages().selectedDate = Clock::current().now().date();
    m_advance = KeyConst::retriveString(QStringLiteral("advance_order"));
    bool ok = false;
    const int rows = KeyConst::retriveString(QStringLiteral("tbl_row")).toInt(&ok);
    // A column limit that is no whole number is no limit.
    if (ok) m_maxColumns = rows;
    // Connected before start() is launched, so the outcome of the first read is not missed. Both
    // indicators are ended because the signal does not say whether a refresh or a further page has
    // finished.
    connect(&m_list, &OnlineOrderList::changed, this, [this] {
        if (m_refresh) {
            m_refresh->refreshCompleted();
            m_refresh->loadComplete();
        }
        redraw();
    });
    // With no reply yet, this first draw shows the progress indicator while start() waits.
    redraw();
    (void)start();
}

QCoro::Task<void> OnlineOrderListScreen::start()
{
    QPointer<OnlineOrderListScreen> self(this);
    // The short wait lets the constructor return before the read begins. The screen can be closed
    // meanwhile, hence the check before pages() is used.
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    co_await pages().loadData();
}

void OnlineOrderListScreen::onRefresh()
{
    m_list.onRefresh();
    if (m_refresh) m_refresh->refreshCompleted();
}

// Switches to another tab and reads it from the beginning. A tap on the current tab, or while a
// read is running, is ignored, so two tabs cannot have their reads mixed. The status filter
// returns to "all", since the status picked before may not occur among the new tab's orders.
void OnlineOrderListScreen::chipClick(const QString &tab)
{
    if (tab == pages().tab || pages().isLoading()) return;
    pages().tab = tab;
    m_statusFilter = QStringLiteral("all");
    pages().restart();
    redraw();
    onRefresh();
}

// Only narrows the orders already loaded; listColumn() applies the filter while drawing, and no
// read is started.
void OnlineOrderListScreen::statusChip(const QString &key)
{
    m_statusFilter = key;
    redraw();
}

void OnlineOrderListScreen::setDateWise(bool on)
{
    if (on == pages().dateWise) return;
    pages().dateWise = on;
    // Without a reply body() shows progress, so orders read under the other date mode do not stay
    // on screen during the new read.
    pages().clearReply();
    redraw();
    onRefresh();
}

QCoro::Task<void> OnlineOrderListScreen::pickDate()
{
    QPointer<OnlineOrderListScreen> self(this);
    // The latest date on offer is worked out from the clock at each opening, so a screen left open
    // past midnight does not keep an old limit.
    const QDate last = deliveryorder::latestPickDate(Clock::current().now());
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, pages().selectedDate, std::nullopt, last);
    // A cancelled dialog or the date already set changes nothing and costs no read.
    if (!self || !picked || *picked == pages().selectedDate) co_return;
    pages().selectedDate = *picked;
    pages().restart();
    redraw();
    onRefresh();
}

// Opens an order in the pane of a wide window or as a page of its own in a narrow one. The order
// is taken by value because the coroutine outlives the tap, and the card that started it may be
// gone by the time it resumes.
QCoro::Task<void> OnlineOrderListScreen::tapCard(Order_DetailPojo order)
{
    QPointer<OnlineOrderListScreen> self(this);
    if (m_wide) {
        // Dropping the selection first lets the old pane go before the new one is made.
        m_list.select(std::nullopt);
        co_await Clock::current().delay(std::chrono::milliseconds(50));
        if (!self) co_return;
        // The number goes up before the order is selected, so a redraw() set off by select()
        // already finds m_paneOf out of date and builds a new pane, even when the same order is
        // tapped again.
        ++m_selection;
        m_list.select(order);
        co_return;
    }
    const RouteCallback refresh = [self] {
        if (self) self->onRefresh();
    };
    const DialogResult r = co_await DeliveryDetailScreen::openPage(this, order, m_lan.data(), refresh);
    if (!self) co_return;
    // A text result ends the matter here: "updateDeliveryOrder" also closes this page and hands
    // the same result to its opener, and other texts leave the list as it is. With no result, or
    // one closeWithMap() does not take, the list is read again from the start, as the order may
    // have changed in the detail page.
    if (r && r->typeId() == QMetaType::QString) {
        if (r->toString() == QLatin1String("updateDeliveryOrder")) trevkoNav::pop(this, r);
        co_return;
    }
    if (orderWidgets::closeWithMap(this, r)) co_return;
    pages().restart();
    redraw();
    onRefresh();
}

QString OnlineOrderListScreen::minutesOf(const QString &orderId) const
{
    const auto it = m_minutes.find(orderId);
    // An order without an entry, or with an empty one, counts as 10 minutes, so callers get a text
    // even before prepStepper() has stored one.
    return it == m_minutes.end() || it->second.isEmpty() ? QStringLiteral("10") : it->second;
}

// Keeps the value in two places, m_minutes for drawing and m_list for the order itself, then draws
// so that the stepper and the card's helper get the new value.
void OnlineOrderListScreen::setMinutes(const QString &orderId, const QString &minutes)
{
    m_minutes[orderId] = minutes;
    m_list.setPrepMinutes(orderId, minutes);
    redraw();
}

// Moves in steps of five and stays above zero: 10 goes down to 5, and a further minus would give 0
// and is ignored. A typed 12 goes to 7, then 2, and stops there. Text that is no number counts as
// 0, so plus makes it 5.
void OnlineOrderListScreen::stepMinutes(const QString &orderId, bool plus)
{
    const int now = minutesOf(orderId).toInt();
    if (plus) setMinutes(orderId, QString::number(now + 5));
    else if (now - 5 > 0) setMinutes(orderId, QString::number(now - 5));
}

QCoro::Task<void> OnlineOrderListScreen::typeMinutes(QString orderId)
{
    QPointer<OnlineOrderListScreen> self(this);
    auto *dialog = new CustomTextDialog(minutesOf(orderId), txt("set_preparation_time") + QStringLiteral(" (In Mins)"), false, true);
    // No result leaves the minutes alone, which differs from an empty text.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    // An empty text brings the default back.
    setMinutes(orderId, r->toString().trimmed());
}

void OnlineOrderListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const bool portrait = width() <= height();
    const bool wide = onlineorders::isWide(portrait, width());
    const int cols = onlineorders::columns(wide ? width() - onlineorders::paneWidth(width()) : width(), portrait, m_maxColumns);
    if (portrait != m_portrait || wide != m_wide || cols != m_columns) redraw();
}

// --- drawing ---------------------------------------------------------------------------

void OnlineOrderListScreen::redraw()
{
    m_portrait = width() <= height();
    m_wide = onlineorders::isWide(m_portrait, width());
    // The selection has to go before body() runs, which would otherwise mark its card as selected
    // with no pane to match.
    if (!m_wide && m_list.selectedOrder()) {
        // A narrow window shows no pane: its order goes.
        const QSignalBlocker quiet(&m_list);
        m_list.select(std::nullopt);
    }
    QVBoxLayout *v = orderWidgets::newContent(this, m_content, m_pane);
    QList<QWidget *> actions;
    // The date filter exists on the advance tab alone; on the other tabs the bar has no action.
    if (pages().tab == QLatin1String("advance")) {
        actions << orderWidgets::dateFilterButton(QStringLiteral("dateFilter"),
                                                  [self = QPointer<OnlineOrderListScreen>(this)](bool on) {
                                                      if (self) self->setDateWise(on);
                                                  });
    }
    v->addWidget(orderWidgets::appBar(this, txt("online_order"), actions));
    v->addWidget(body(), 1);
    m_root->addWidget(m_content);
    m_content->show();
    // This comes after body(), which may just have made a pane for the current selection. What is
    // retired is a pane nobody shows any more: the window is narrow, the selection is gone or its
    // number has moved on. While progress or a failure text stands in for the list, a pane with a
    // current number is kept and used again later.
    if (m_pane && (!m_wide || !m_list.selectedOrder() || m_paneOf != m_selection)) {
        deliveryui::retire(m_pane);
        m_pane = nullptr;
        m_paneOf = -1;
    }
}

// Picks one of three bodies from the last reply: progress when there is none, a failure body when
// failedReplyBody() returns one, otherwise the list with or without the pane. The order of the
// tests matters, since the later ones read the reply.
QWidget *OnlineOrderListScreen::body()
{
    const std::optional<Json> &reply = pages().lastReply();
    if (!reply) {
        QWidget *busy = TrevkoProgress::CustProgress();
        busy->setObjectName(QStringLiteral("progress"));
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        v->addWidget(busy, 1, Qt::AlignCenter);
        return w;
    }
    if (QWidget *failed = orderWidgets::failedReplyBody(api::successText(*reply), [self = QPointer<OnlineOrderListScreen>(this)] {
            if (!self) return;
            // Clearing the reply and drawing first swaps the failure body for the progress
            // indicator before the new read begins.
            self->pages().clearReply();
            self->redraw();
            self->onRefresh();
        }, this))
        return failed;
    QWidget *list = listColumn();
    if (!m_wide) return list;
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(list, 1);
    if (const std::optional<Order_DetailPojo> &sel = m_list.selectedOrder()) {
        // A pane is made only for a new selection number; the same number means the widget from
        // the previous redraw() still fits.
        if (!m_pane || m_paneOf != m_selection) {
            deliveryui::retire(m_pane);
            QPointer<OnlineOrderListScreen> self(this);
            m_pane = new DeliveryDetailScreen(*sel, [self] {
                if (self) self->onRefresh();
            }, m_lan);
            m_pane->setObjectName(QStringLiteral("detailPane"));
            m_paneOf = m_selection;
        }
        // Moving a widget to another parent hides it in Qt, which is why show() follows once it is
        // in the layout. The fixed width is set again each time because the window may have been
        // resized since the last draw.
        m_pane->setParent(w);
        m_pane->setFixedWidth(int(onlineorders::paneWidth(width())));
        h->addWidget(m_pane);
        m_pane->show();
    }
    return w;
}

QWidget *OnlineOrderListScreen::listColumn()
{
    QWidget *col = orderWidgets::listColumn(QStringLiteral("listColumn"));
    auto *v = static_cast<QVBoxLayout *>(col->layout());
    auto *tabs = new QHBoxLayout;
    QStringList tabKeys = {QStringLiteral("current"), QStringLiteral("history")};
    // The tab appears only when the setting is exactly the text "true"; an unset or differently
    // written value leaves it out.
    if (m_advance == QLatin1String("true")) tabKeys << QStringLiteral("advance");
    for (const QString &t : tabKeys) {
        const QString text = t == QLatin1String("current") ? txt("txt_current")
                           : t == QLatin1String("history") ? txt("txt_history")
                                                           : txt("advance_order");
        const bool on = t == pages().tab;
        auto *b = new QPushButton(text, col);
        b->setObjectName(QStringLiteral("tab_") + t);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:16px;padding:6px 14px;font-weight:bold;background:%1;color:%2;"
                                        "border:1px solid %3;}")
                             .arg(on ? QStringLiteral("#063970") : QStringLiteral("transparent"),
                                  on ? QStringLiteral("white") : trevko::css(trevko::baseText()),
                                  trevko::css(trevko::baseText())));
        // The key is captured by value, since the loop variable ends with its round.
        connect(b, &QPushButton::clicked, this, [this, t] { chipClick(t); });
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    v->addLayout(tabs);

    const std::vector<Order_DetailPojo> &orders = pages().orders();
    if (!orders.empty()) {
        auto *area = new QScrollArea(col);
        area->setObjectName(QStringLiteral("statusChips"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFixedHeight(50);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The chips are counted over all loaded orders and not the filtered ones, so the other
        // statuses keep their chips and counts while one is picked.
        for (const onlineorders::StatusChip &c : onlineorders::statusChips(orders, statusLabel)) {
            const bool on = c.key == m_statusFilter;
            auto *b = new QPushButton(row);
            b->setObjectName(QStringLiteral("chip_") + c.key);
            b->setCursor(Qt::PointingHandCursor);
            auto *bh = new QHBoxLayout(b);
            bh->setContentsMargins(10, 0, 6, 0);
            QLabel *l = label(c.label, 12, QFont::Bold, on ? QColor(Qt::white) : trevko::onTheme(c.color));
            l->setObjectName(QStringLiteral("label"));
            bh->addWidget(l);
            auto *n = new QLabel(QString::number(c.count), b);
            n->setObjectName(QStringLiteral("count"));
            n->setAlignment(Qt::AlignCenter);
            n->setMinimumWidth(22);
            n->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:9px;padding:1px 5px;font-size:11px;")
                                 .arg(on ? QStringLiteral("white") : trevko::css(c.color), on ? trevko::css(c.color) : QStringLiteral("white")));
            bh->addWidget(n);
            b->setMinimumHeight(34);
            // The button has no text of its own, and its size hint does not look at the labels
            // laid out inside it, so the width is set by hand: a label 60 wide gives at least 110,
            // leaving room for the margins and the count.
            b->setMinimumWidth(l->sizeHint().width() + 50);
            b->setStyleSheet(QStringLiteral("QPushButton{border-radius:17px;border:1px solid %1;background:%2;}")
                                 .arg(trevko::css(c.color), on ? trevko::css(c.color) : trevko::css(trevko::withOpacity(c.color, 0.1))));
            const QString key = c.key;
            connect(b, &QPushButton::clicked, this, [this, key] { statusChip(key); });
            h->addWidget(b);
        }
        h->addStretch(1);
        area->setWidget(row);
        v->addWidget(area);
    }
    // The field shows only while the date is in use, on the advance tab with the date filter on.
    if (pages().tab == QLatin1String("advance") && pages().dateWise) {
        auto *ctrl = new TextController(dateText(pages().selectedDate), col);
        auto *field = new TrevkoIconField(txt("start_datetime"), QStringLiteral("calendar_today"), [this] { (void)pickDate(); }, ctrl, col);
        field->setObjectName(QStringLiteral("dateField"));
        v->addWidget(field);
    }

    m_refresh = new TrevkoRefreshList(col);
    m_refresh->setObjectName(QStringLiteral("orderGrid"));
    // The list widget is new at every draw, so its callbacks are set here each time.
    m_refresh->onRefresh = [this] { onRefresh(); };
    m_refresh->onLoading = [this] {
        pages().loadMore();
        if (m_refresh) m_refresh->loadComplete();
    };
    // Pulling up is switched off once the last page is loaded, so no further read can be asked
    // for.
    m_refresh->setPullUpEnabled(!pages().noMoreData());
    const double available = m_wide ? width() - onlineorders::paneWidth(width()) : width();
    // The pane's share and 16 for margins come off before the columns are counted: a narrow window
    // 400 wide is measured as 384.
    m_columns = onlineorders::columns(available - 16, m_portrait, m_maxColumns);
    auto *grid = new QWidget;
    auto *gh = new QHBoxLayout(grid);
    gh->setContentsMargins(0, 0, 0, 0);
    gh->setSpacing(8);
    std::vector<QVBoxLayout *> columns;
    // Holds the running height of each column. With two columns and cards 100, 60 and 50 high, the
    // first makes the left 108, the second the right 68, and the third goes right as well, making
    // it 126; a fourth would go left. On a tie the leftmost column wins. At least one column is
    // needed, as the shortest one is used as an index.
    std::vector<int> heights(size_t(m_columns), 0);
    for (int i = 0; i < m_columns; ++i) {
        auto *c = new QVBoxLayout;
        c->setSpacing(8);
        columns.push_back(c);
        gh->addLayout(c, 1);
    }
    // Staggered: each card goes under the shortest column.
    for (const Order_DetailPojo &o : onlineorders::filtered(orders, m_statusFilter)) {
        QWidget *c = card(o);
        const size_t shortest = size_t(std::min_element(heights.begin(), heights.end()) - heights.begin());
        columns[shortest]->addWidget(c);
        // The 8 is the spacing set on the column above; the two must change together or the
        // balance drifts as cards are added.
        heights[shortest] += c->sizeHint().height() + 8;
    }
    // The stretch keeps cards at the top of a column that is shorter than its neighbours.
    for (QVBoxLayout *c : columns) c->addStretch(1);
    m_refresh->setWidget(grid);
    v->addWidget(m_refresh, 1);
    return col;
}

// Builds one order's card: a coloured band with logo, title, amount and status, then chips, detail
// lines, items, note and action buttons. The closures capture a QPointer and copies, never the
// reference passed in, because the orders can be replaced by a later reply while the card is still
// on screen.
QWidget *OnlineOrderListScreen::card(const Order_DetailPojo &o)
{
    QPointer<OnlineOrderListScreen> self(this);
    const QString id = plain(o.orderId);
    auto helper = std::make_shared<DeliveryOrderHelper>(QStringLiteral("list"), std::make_shared<Order_DetailPojo>(o), this, [self] {
        if (self) self->onRefresh();
    });
    // The helper gets its minutes before statusRow() builds the buttons. They come from
    // minutesOf(), so an order not stepped yet starts with 10, the same value prepStepper() shows.
    if (onlineorders::showsPrepStepper(o)) helper->setPrepMinutes(minutesOf(id));
    const QStringList platforms = DeliveryOrderHelper::onlinePl();
    const QString status = plain(o.status);
    const QColor color = ColorHelper::statusColor(status);
    const bool selected = m_list.selectedOrder() && m_list.selectedOrder()->orderId == o.orderId;
    const Order_DetailPojo copy = o;
    auto *c = new deliveryui::TapCard([self, copy] {
        if (self) (void)self->tapCard(copy);
    });
    c->setObjectName(QStringLiteral("card_") + id);
    c->setProperty("selectedCard", selected);
    // The style is tied to the card's own object name, so its border and background do not spread
    // to the labels inside.
    c->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:10px;border:%3px solid %4;}")
                         .arg(c->objectName(), trevko::css(trevko::theme().surface))
                         .arg(selected ? 3 : 1)
                         .arg(trevko::css(selected ? color : trevko::theme().divider)));
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(4);

    auto *band = new QFrame(c);
    band->setObjectName(QStringLiteral("band"));
    band->setStyleSheet(QStringLiteral("#band{background:%1;border-top-left-radius:10px;border-top-right-radius:10px;}")
                            .arg(trevko::css(trevko::withOpacity(color, 0.12))));
    auto *bh = new QHBoxLayout(band);
    auto *logo = new QLabel(band);
    logo->setObjectName(QStringLiteral("logo"));
    const QString img = helper->imgTxt();
    // The logo falls back in steps: the platform's picture, the app icon, then a drawn shop glyph.
    // A null pixmap moves on to the next step, so a missing image file does not leave the place
    // empty.
    QPixmap pic = img.isEmpty() ? QPixmap() : deliveryui::platformLogo(img, 32);
    if (pic.isNull()) pic = QPixmap(QStringLiteral(":/icon/icon.png")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (pic.isNull()) pic = trevko::iconPixmap(QStringLiteral("storefront"), 32, color);
    logo->setPixmap(pic);
    logo->setFixedSize(32, 32);
    bh->addWidget(logo);
    auto *tv = new QVBoxLayout;
    QLabel *title = label(onlineorders::cardTitle(o, platforms), 14, QFont::Bold);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setWordWrap(true);
    // Caps the wrapped title at two lines: with a line spacing of 18 the limit is 40. A long title
    // is cut there and does not stretch the band.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 4);
    tv->addWidget(title);
    PrintFormat fmt(this);
    QLabel *amount = label(deliveryui::currencyText() + fmt.setFormat(plain(o.grandTotal)), 14, QFont::Bold, color);
    amount->setObjectName(QStringLiteral("cardAmount"));
    tv->addWidget(amount);
    bh->addLayout(tv, 1);
    auto *badges = new QVBoxLayout;
    QLabel *st = label(statusLabel(status), 11, QFont::Bold, Qt::white);
    st->setObjectName(QStringLiteral("statusBadge"));
    st->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:6px;padding:2px 6px;").arg(trevko::css(color)));
    badges->addWidget(st, 0, Qt::AlignRight | Qt::AlignTop);
    const QString otp = onlineorders::otpBadge(o, [this](const QString &t) { return pages().decoded(t); });
    if (!otp.isEmpty()) badges->addWidget(deliveryui::chip(otp, trevko::orange(), QStringLiteral("otpBadge")), 0, Qt::AlignRight);
    badges->addStretch(1);
    bh->addLayout(badges);
    v->addWidget(band);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 2, 10, 0);
    body->setSpacing(4);
    auto *chips = new QHBoxLayout;
    const QString source = onlineorders::sourceChip(o, platforms, trKey);
    if (!source.isEmpty()) chips->addWidget(deliveryui::chip(source, trevko::baseColor(), QStringLiteral("sourceChip")));
    if (const auto dc = onlineorders::deliveryChip(o.deliveryType)) {
        auto *i = new QLabel(c);
        i->setPixmap(trevko::iconPixmap(dc->icon, 14, trevko::baseColor()));
        chips->addWidget(i);
        chips->addWidget(deliveryui::chip(trKey(dc->labelKey), trevko::baseColor(), QStringLiteral("deliveryChip")));
    }
    chips->addStretch(1);
    body->addLayout(chips);
    // Adds an icon with a wrapped text below the previous lines. Capturing by reference is fine
    // only because the lambda is used within card() and not stored.
    auto line = [&](const QString &glyph, const QString &text, const QString &name, const QColor &col) {
        auto *h = new QHBoxLayout;
        auto *i = new QLabel(c);
        i->setPixmap(trevko::iconPixmap(glyph, 14, col));
        h->addWidget(i);
        QLabel *l = label(text, 12, QFont::Normal, col);
        l->setObjectName(name);
        l->setWordWrap(true);
        h->addWidget(l, 1);
        body->addLayout(h);
    };
    // A non-empty result from plain() means the optional holds a value, so it can be dereferenced
    // on the next line; the pickup line relies on the same.
    if (!plain(o.orderTime).isEmpty())
        line(QStringLiteral("schedule"), *o.orderTime, QStringLiteral("orderTime"), trevko::theme().hint);
    if (o.isAdvanceOrder == QStringLiteral("yes") && !plain(o.deliveryPickupDatetime).isEmpty())
        line(QStringLiteral("delivery_dining"), *o.deliveryPickupDatetime, QStringLiteral("pickupLine"), trevko::orange());
    const QString customer = onlineorders::customerLine(o);
    if (!customer.isEmpty()) line(QStringLiteral("person"), customer, QStringLiteral("customerLine"), trevko::theme().onSurface);
    auto *divider = new QFrame(c);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(color)));
    body->addWidget(divider);
    int n = 0;
    for (const QString &item : onlineorders::itemLines(o)) {
        auto *h = new QHBoxLayout;
        auto *dot = new QLabel(QStringLiteral("\u25CF"), c);
        dot->setStyleSheet(QStringLiteral("color:%1;font-size:8px;").arg(trevko::css(color)));
        h->addWidget(dot);
        QLabel *l = label(item, 13);
        l->setObjectName(QStringLiteral("item_") + QString::number(n++));
        h->addWidget(l, 1);
        body->addLayout(h);
    }
    const QString more = onlineorders::moreLine(o, trKey);
    if (!more.isEmpty()) {
        QLabel *m = label(more, 12, QFont::DemiBold, trevko::theme().hint);
        m->setObjectName(QStringLiteral("moreItems"));
        body->addWidget(m);
    }
    const QString note = onlineorders::noteLine(o);
    if (!note.isEmpty()) {
        QLabel *nl = label(note, 12, QFont::Normal, trevko::theme().hint);
        nl->setObjectName(QStringLiteral("noteLine"));
        QFont f = nl->font();
        f.setItalic(true);
        nl->setFont(f);
        nl->setWordWrap(true);
        body->addWidget(nl);
    }
    // The minutes come directly above the buttons that use them. statusRow() may return null, in
    // which case the card ends without buttons.
    if (onlineorders::showsPrepStepper(o)) body->addWidget(prepStepper(o));
    if (QWidget *buttons = helper->statusRow(c)) body->addWidget(buttons);
    v->addLayout(body);
    return c;
}

QWidget *OnlineOrderListScreen::prepStepper(const Order_DetailPojo &o)
{
    const QString id = plain(o.orderId);
    // Stores the default the first time the stepper is drawn, so that m_list also has minutes for
    // an order the cashier never touched. The values are written directly because setMinutes()
    // would call redraw(), which is already running when a card is built.
    if (!m_minutes.count(id) || m_minutes[id].isEmpty()) {
        m_minutes[id] = QStringLiteral("10");
        m_list.setPrepMinutes(id, QStringLiteral("10"));
    }
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("prepStepper"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(label(txt("set_preparation_time"), 12, QFont::DemiBold), 1);
    QPointer<OnlineOrderListScreen> self(this);
    auto *minus = new QToolButton(w);
    minus->setObjectName(QStringLiteral("minus"));
    minus->setIcon(trevko::icon(QStringLiteral("remove_circle_outline"), 22, trevko::baseColor()));
    minus->setAutoRaise(true);
    // The buttons carry the id and not the order, so a tap works on the minutes held in m_minutes
    // at that moment and not on those from when the card was drawn.
    connect(minus, &QToolButton::clicked, this, [self, id] {
        if (self) self->stepMinutes(id, false);
    });
    h->addWidget(minus);
    auto *value = new QPushButton(minutesOf(id) + QStringLiteral(" min"), w);
    value->setObjectName(QStringLiteral("minutes"));
    value->setFlat(true);
    connect(value, &QPushButton::clicked, this, [self, id] {
        if (self) (void)self->typeMinutes(id);
    });
    h->addWidget(value);
    auto *plus = new QToolButton(w);
    plus->setObjectName(QStringLiteral("plus"));
    plus->setIcon(trevko::icon(QStringLiteral("add_circle_outline"), 22, trevko::baseColor()));
    plus->setAutoRaise(true);
    connect(plus, &QToolButton::clicked, this, [self, id] {
        if (self) self->stepMinutes(id, true);
    });
    h->addWidget(plus);
    return w;
}
