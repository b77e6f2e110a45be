/*
 * Lists the outlet server's orders, filtered either by duration and payment mode or by one date,
 * and opens a tapped order as a route in portrait or as a side pane in landscape. Settings are
 * read first, then the filters are filled, then the orders are fetched. A filter change drops the
 * reply, redraws and fetches again. Drawing rebuilds the widgets from the members, so a missing
 * reply shows as placeholder rows. The detail pane survives a rebuild as long as the selection
 * counter still matches the one it was built for.
 */
#include "screens/orders/order_list_screen.h"

#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "flows/delivery_order_helper.h"
#include "flows/order_dialogs.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/delivery_order_rules.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/duration_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

using orderWidgets::label;

// The constant exists for its initializer: running it at program start registers the route. The
// route target is ignored because the list takes no arguments.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("OrderListScreen"),
                                   [](const RouteTarget &) { return std::make_unique<OrderListScreen>(); });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString plain(const OptText &v) { return v.value_or(QString()); }


// The locale is fixed to English, so month names stay English whatever language the app uses: 5
// March 2024 gives "05 March 2024".
QString dateText(const QDate &d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMMM yyyy")); }

// Having no current mode counts as having a mode without an id, so picking an id-less mode while
// none is set is no change. Only ids are compared, not the displayed names.
bool sameId(const std::optional<PaymentMode> &a, const PaymentMode &b)
{
    const OptText ida = a ? a->id : OptText();
    return ida == b.id;
}

} // namespace

// The date filter starts on today as the app's clock sees it. The first redraw runs before
// anything is fetched, so placeholder rows are visible while getInfo waits for the outlet.
OrderListScreen::OrderListScreen(QWidget *parent)
    : QWidget(parent), m_date(Clock::current().now().date()), m_platformTypes(DeliveryOrderHelper::onlinePl())
{
    setObjectName(QStringLiteral("OrderListScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    redraw();
    (void)getInfo();
}

QCoro::Task<void> OrderListScreen::getInfo()
{
    // The widget can be destroyed while a coroutine waits. The guarded pointer then turns null,
    // and no member may be touched after a co_await until it has been checked. The other
    // coroutines here follow the same rule.
    QPointer<OrderListScreen> self(this);
    m_allowDt = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    m_businessType = KeyConst::retriveString(QStringLiteral("type"));
    const bool splitOn = KeyConst::retriveVal(QStringLiteral("split_status"));
    OutletHelper outlet;
    // Which durations are offered depends on the outlet, so its info has to be in before
    // durationKeys is asked.
    co_await outlet.getoutletInfo();
    if (!self) co_return;
    // The chips show, and the server gets, the English texts whatever the language.
    m_durations.clear();
    for (const QString &k : orderhistory::durationKeys(outlet.checktarvellon()))
        m_durations << AppLocalizations::instance().translateEn(k);
    // Only an unset duration gets the default, so running this again keeps what the cashier chose.
    // The payment mode below is treated the same way.
    if (m_duration.isEmpty() && !m_durations.isEmpty()) m_duration = m_durations.first();
    m_modes = orderhistory::paymentModes(DBPaymentType::getPaymenttype(), splitOn, txt("txt_all"), txt("txt_partial"),
                                         txt("txt_split"));
    if (!m_modes.empty() && !m_mode) m_mode = m_modes.front();
    redraw();
    co_await getData();
}

// Fetches the orders for the current filters and redraws once the answer is in. It does not reset
// m_reply itself: callers that want placeholder rows meanwhile do so and redraw first, while a
// plain refresh leaves the drawn list standing until the answer comes.
QCoro::Task<void> OrderListScreen::getData()
{
    QPointer<OrderListScreen> self(this);
    m_orders.clear();
    const orderhistory::Request req = orderhistory::request(m_dateWise, m_date, m_duration, m_mode);
    Json reply;
    // payMode is dereferenced unchecked, so orderhistory::request must fill it whenever it names
    // this endpoint. The duration may be missing and is then sent as an empty text.
    if (req.endpoint == QLatin1String("payment_mode_wise_orders"))
        reply = co_await orderAPI::orderByPaymentMode(*req.payMode, req.duration.value_or(QString()), this);
    else
        reply = co_await orderAPI::getTodaysOrder(this, req.dateParam, req.duration);
    if (!self) co_return;
    // An object instead of a list carries a status, which redraw reads to decide whether to show
    // the failure body.
    if (reply.is_object()) {
        m_reply = reply;
    } else if (reply.is_array()) {
        // A list has no status of its own. The empty object just records that an answer came,
        // since an unset m_reply would keep the placeholder rows up.
        m_reply = Json::object();
        // Cleared a second time because another getData may have filled the list while this one
        // waited. Without it, two overlapping answers of 3 orders would show 6 rows.
        m_orders.clear();
        for (const Json &e : reply) {
            try {
                m_orders.push_back(OrderListPojo::fromJson(e));
            } catch (const RecordTypeError &) {
                // An entry that cannot be read is not shown.
            }
        }
    }
    redraw();
}

// Setting the mode already in force does nothing, which saves a fetch. Otherwise the reply is
// dropped before the redraw, so rows of the old filter do not stand under the new one.
void OrderListScreen::setDateWise(bool on)
{
    if (on == m_dateWise) return;
    m_dateWise = on;
    m_reply.reset();
    redraw();
    (void)getData();
}

// Searching works on the orders already loaded and asks the server for nothing. The redraw also
// replaces the search field itself, which is why redraw carries the focus over.
void OrderListScreen::setSearch(const QString &text)
{
    m_search = text;
    redraw();
}

// Unlike the date and the payment mode, choosing the current duration again still fetches, so it
// also works as a reload.
void OrderListScreen::chooseDuration(const QString &duration)
{
    m_duration = duration;
    m_reply.reset();
    redraw();
    (void)getData();
}

void OrderListScreen::choosePaymentMode(const PaymentMode &mode)
{
    if (sameId(m_mode, mode)) return;
    m_mode = mode;
    m_reply.reset();
    redraw();
    (void)getData();
}

QCoro::Task<void> OrderListScreen::openDurationSpinner()
{
    QPointer<OrderListScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new DurationDialog(m_durations, m_duration, std::nullopt));
    // A dialog closed without a choice, or one answering with something other than a text, leaves
    // the filter as it is.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    chooseDuration(r->toString());
}

QCoro::Task<void> OrderListScreen::_openPaymentDialog()
{
    QPointer<OrderListScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    const std::optional<PaymentMode> mode = co_await orderdialogs::openPaymentMode(this, m_modes, m_mode);
    if (!self || !mode) co_return;
    choosePaymentMode(*mode);
}

QCoro::Task<void> OrderListScreen::_selectDate()
{
    QPointer<OrderListScreen> self(this);
    const QDate last = deliveryorder::latestPickDate(Clock::current().now());
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, m_date, std::nullopt, last);
    // Picking the date already shown is no change and causes no fetch.
    if (!self || !picked || *picked == m_date) co_return;
    m_date = *picked;
    m_reply.reset();
    redraw();
    co_await getData();
}

// The row is taken by value because the coroutine outlives the tap: a redraw during the wait can
// remove the card, and a fetch clears m_orders.
QCoro::Task<void> OrderListScreen::tapRow(OrderListPojo row)
{
    QPointer<OrderListScreen> self(this);
    if (deliveryui::isPortrait(this)) {
        const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("OrderDetail"), plain(row.orderId));
        if (!self) co_return;
        // When the detail closed with a reorder map, the result is passed on through this route
        // and there is nothing left to refresh. In the other cases the order may have been changed
        // there, so the list is read again.
        if (orderWidgets::closeWithMap(this, r)) co_return;
        co_await getData();
        co_return;
    }
    // Switching on raises the counter even for the order already shown, so landUI builds a new
    // pane: with m_paneOf at 1 and m_selection now 2 they differ. Switching off clears the
    // selection, and redraw then retires the pane.
    const std::function<void(bool)> show = [this, row](bool on) {
        if (on) ++m_selection;
        m_selected = on ? std::optional(row) : std::nullopt;
        redraw();
    };
    co_await orderWidgets::reselect(this, show);
}

void OrderListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A rebuild is needed only when the orientation flips, as the layouts handle other size
    // changes. m_portrait holds what the last redraw used.
    if (deliveryui::isPortrait(this) != m_portrait) redraw();
}

// --- drawing ---------------------------------------------------------------------------

void OrderListScreen::redraw()
{
    // Has to be read before the content is replaced, because the search field goes with it.
    const bool hadFocus = m_searchField && m_searchField->hasFocus();
    m_portrait = deliveryui::isPortrait(this);
    QVBoxLayout *v = orderWidgets::newContent(this, m_content, m_pane);

    QWidget *filter = orderWidgets::dateFilterButton(QStringLiteral("filterMenu"),
                                                     [self = QPointer<OrderListScreen>(this)](bool on) {
                                                         if (self) self->setDateWise(on);
                                                     });
    auto *cloud = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("deviceOrders"), QStringLiteral("cloud_off")));
    connect(cloud, &QToolButton::clicked, this, [] {
        if (Navigator *nav = Navigator::root()) nav->pushReplacementNamed(QStringLiteral("DeviceOrders"));
    });
    v->addWidget(orderWidgets::appBar(this, txt("txt_orders"), {filter, cloud}));

    const QString code = m_reply ? api::successText(*m_reply) : QString();
    // The retry button drops the failed reply before redrawing, so placeholder rows take the place
    // of the error during the new fetch.
    if (QWidget *failed = orderWidgets::failedReplyBody(code, [self = QPointer<OrderListScreen>(this)] {
            if (!self) return;
            self->m_reply.reset();
            self->redraw();
            (void)self->getData();
        }, this)) {
        v->addWidget(failed, 1);
    } else {
        v->addWidget(m_portrait ? orderListUI() : landUI(), 1);
    }
    m_root->addWidget(m_content);
    m_content->show();
    // The pane goes when the screen is portrait, nothing is selected, or it belongs to an earlier
    // selection. landUI has already brought m_paneOf level with m_selection, so the last test
    // matters when the failure body was drawn instead. A pane that still matches is kept through
    // such a failure for the next landUI.
    if (m_pane && (m_portrait || !m_selected || m_paneOf != m_selection)) {
        deliveryui::retire(m_pane);
        m_pane = nullptr;
        m_paneOf = -1;
    }
    // Each typed letter rebuilds the field through setSearch. Without giving back the focus, with
    // the cursor at the end, typing would stop after one letter.
    if (hadFocus && m_searchField) {
        m_searchField->setFocus();
        m_searchField->setCursorPosition(m_searchField->text().size());
    }
}

// Without a selection the list takes the full width. With one, list and detail share it 3 to 7
// beside a 1 px divider: of 1001 px about 300 and 700, as far as their minimum sizes allow.
QWidget *OrderListScreen::landUI()
{
    QWidget *list = orderListUI();
    if (!m_selected) return list;
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(list, 3);
    auto *divider = new QFrame(w);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::theme().divider)));
    h->addWidget(divider);
    // A new pane is built only for a new selection. Search input and refreshed lists also redraw,
    // and would otherwise throw away the open order and load it again.
    if (!m_pane || m_paneOf != m_selection) {
        deliveryui::retire(m_pane);
        QPointer<OrderListScreen> self(this);
        // The pane calls back to have the list refreshed. That does not touch m_selection, so the
        // redraw that follows keeps the very pane that asked for it.
        m_pane = new OrderDetailScreen(plain(m_selected->orderId), [self] {
            if (self) (void)self->getData();
        });
        m_pane->setObjectName(QStringLiteral("detailPane"));
        m_paneOf = m_selection;
    }
    m_pane->setParent(w);
    h->addWidget(m_pane, 7);
    // Qt hides a widget when its parent changes, so a reused pane must be shown again.
    m_pane->show();
    return w;
}

QWidget *OrderListScreen::_filterChip(const QString &objectName, const QString &glyph, const QString &text,
                                      const QColor &color, std::function<void()> onTap)
{
    auto *chip = new deliveryui::TapCard(std::move(onTap));
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    // The style is bound to the object name so that the border and background stay on the chip and
    // do not reach the labels inside it.
    chip->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:8px;}")
                            .arg(objectName, trevko::css(trevko::withOpacity(color, 0.08)), trevko::css(color)));
    auto *h = new QHBoxLayout(chip);
    h->setContentsMargins(10, 6, 8, 6);
    auto *i = new QLabel(chip);
    i->setPixmap(trevko::iconPixmap(glyph, 18, color));
    h->addWidget(i);
    QLabel *l = label(text, 14, QFont::DemiBold, color);
    l->setObjectName(QStringLiteral("label"));
    // A small explicit minimum lets a long text be cut instead of forcing the chip, and with it
    // the list column, wider.
    l->setMinimumWidth(20);
    h->addWidget(l, 1);
    auto *arrow = new QLabel(chip);
    arrow->setPixmap(trevko::iconPixmap(QStringLiteral("arrow_drop_down"), 18, color));
    h->addWidget(arrow);
    return chip;
}

// Draws the filters for the current mode, then one of three bodies: placeholder rows until a reply
// is there, the empty state when it held no readable orders, or the search field with the rows.
// The filters come first so they stay usable in all three.
QWidget *OrderListScreen::orderListUI()
{
    QWidget *col = orderWidgets::listColumn(QStringLiteral("orderListUI"));
    auto *v = static_cast<QVBoxLayout *>(col->layout());
    QPointer<OrderListScreen> self(this);
    if (!m_dateWise) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(_filterChip(QStringLiteral("durationChip"), QStringLiteral("calendar_month"), m_duration,
                                   trevko::baseColor(), [self] {
                                       if (self) (void)self->openDurationSpinner();
                                   }), 1);
        if (!m_modes.empty()) {
            const QString name = m_mode ? plain(m_mode->type) : QString();
            // A mode without an id is no single payment type, so it takes the base colour instead
            // of one looked up by name.
            const QColor color = m_mode && !m_mode->id ? trevko::baseColor() : orderhistory::paymentColor(name);
            row->addWidget(_filterChip(QStringLiteral("paymentChip"), QStringLiteral("credit_card"), name, color, [self] {
                if (self) (void)self->_openPaymentDialog();
            }), 1);
        }
        v->addLayout(row);
        auto *d = new QFrame(col);
        d->setFrameShape(QFrame::HLine);
        d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
        v->addWidget(d);
    } else {
        auto *ctrl = new TextController(dateText(m_date), col);
        auto *field = new TrevkoIconField(txt("txt_start_date"), QStringLiteral("calendar_today"), [self] {
            if (self) (void)self->_selectDate();
        }, ctrl, col);
        field->setObjectName(QStringLiteral("dateField"));
        v->addWidget(field);
    }

    if (!m_reply) {
        v->addWidget(deliveryui::placeholderRows(6, col), 1);
        return col;
    }
    // This tests the loaded orders, not the search result. A search that matches nothing therefore
    // still shows the field, and the text can be cleared.
    if (m_orders.empty()) {
        v->addWidget(orderWidgets::emptyState(QStringLiteral("receipt_long"), txt("txt_no_data"), col), 1);
        return col;
    }
    auto *searchRow = new QHBoxLayout;
    m_searchField = new QLineEdit(col);
    m_searchField->setObjectName(QStringLiteral("search"));
    m_searchField->setPlaceholderText(txt("txt_search"));
    // The text is set before textChanged is connected. The other way round, filling the field
    // would call setSearch, which redraws and fills a field again, without end.
    m_searchField->setText(m_search);
    m_searchField->addAction(trevko::icon(QStringLiteral("search"), 18, trevko::theme().hint), QLineEdit::LeadingPosition);
    connect(m_searchField, &QLineEdit::textChanged, this, [self](const QString &t) {
        if (self) self->setSearch(t);
    });
    searchRow->addWidget(m_searchField, 1);
    if (!m_search.isEmpty()) {
        auto *clear = new QToolButton(col);
        clear->setObjectName(QStringLiteral("clearSearch"));
        clear->setIcon(trevko::icon(QStringLiteral("close"), 18, trevko::theme().hint));
        clear->setAutoRaise(true);
        connect(clear, &QToolButton::clicked, this, [self] {
            if (self) self->setSearch(QString());
        });
        searchRow->addWidget(clear);
    }
    v->addLayout(searchRow);
    auto *d = new QFrame(col);
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
    v->addWidget(d);
    auto *scroll = new QScrollArea(col);
    scroll->setObjectName(QStringLiteral("orderRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(6);
    // Rows are filtered only while drawing; m_orders stays whole, so clearing the search brings
    // all of them back.
    for (const OrderListPojo &o : m_orders)
        if (orderhistory::rowMatches(o, m_search)) rv->addWidget(orderRow(o));
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    rv->addStretch(1);
    scroll->setWidget(rows);
    v->addWidget(scroll, 1);
    return col;
}

// Builds one row as a card. A cancelled order overrides the colour of its payment mode with red,
// gets a badge, and has its amount in the muted hint colour.
QWidget *OrderListScreen::orderRow(const OrderListPojo &o)
{
    const bool cancelled = o.status == QStringLiteral("4");
    const QColor color = cancelled ? QColor::fromRgba(orderhistory::kCancelledRed) : orderhistory::paymentColor(plain(o.paymentMode));
    QPointer<OrderListScreen> self(this);
    // The tap handler needs its own copy, since the reference points into m_orders, which the next
    // fetch clears.
    const OrderListPojo copy = o;
    auto *card = new deliveryui::TapCard([self, copy] {
        if (self) (void)self->tapRow(copy);
    });
    card->setObjectName(QStringLiteral("order_") + plain(o.orderId));
    card->setProperty("rowColor", color.name().toUpper());
    // Compared by order id rather than by position, so the mark stays on the same order after the
    // list is fetched again.
    const bool selected = m_selected && m_selected->orderId == o.orderId;
    // The selected row gets a 2 px border in its own colour, the others 1 px in the divider
    // colour.
    card->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:8px;border:%3px solid %4;}")
                            .arg(card->objectName(), trevko::css(trevko::theme().surface))
                            .arg(selected ? 2 : 1)
                            .arg(trevko::css(selected ? color : trevko::theme().divider)));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(0, 4, 10, 4);
    auto *bar = new QFrame(card);
    bar->setObjectName(QStringLiteral("colorBar"));
    bar->setFixedSize(4, 48);
    bar->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(trevko::css(color)));
    h->addWidget(bar);
    auto *v = new QVBoxLayout;
    v->setSpacing(3);
    auto *first = new QHBoxLayout;
    QLabel *heading = label(orderhistory::rowHeading(o, m_allowDt), 15, QFont::Bold);
    heading->setObjectName(QStringLiteral("heading"));
    first->addWidget(heading);
    if (cancelled) first->addWidget(deliveryui::chip(QStringLiteral("CANCELLED"), color, QStringLiteral("cancelledBadge")));
    first->addStretch(1);
    QLabel *time = label(plain(o.startTime), 12, QFont::Normal, trevko::theme().hint);
    time->setObjectName(QStringLiteral("startTime"));
    first->addWidget(time);
    v->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    QLabel *pill = deliveryui::chip(plain(o.paymentMode).toUpper(), color, QStringLiteral("paymentPill"));
    second->addWidget(pill);
    const QString type = orderhistory::typeText(o, m_businessType, m_platformTypes, [](const QString &k) { return trevko::tr(k); });
    if (!type.isEmpty()) {
        QLabel *t = label(type, 12, QFont::Normal, trevko::theme().hint);
        t->setObjectName(QStringLiteral("typeText"));
        second->addWidget(t);
    }
    const QString customer = orderhistory::customerText(o);
    if (!customer.isEmpty()) {
        auto *p = new QLabel(card);
        p->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 14, trevko::theme().hint));
        second->addWidget(p);
        QLabel *c = label(customer, 12);
        c->setObjectName(QStringLiteral("customerText"));
        second->addWidget(c);
    }
    second->addStretch(1);
    PrintFormat fmt(this);
    QLabel *amount = label(fmt.setFormat(plain(o.grandTotal)), 15, QFont::Bold,
                           cancelled ? trevko::theme().hint : trevko::baseColor());
    amount->setObjectName(QStringLiteral("amount"));
    amount->setMaximumWidth(110);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(amount);
    v->addLayout(second);
    h->addLayout(v, 1);
    return card;
}
