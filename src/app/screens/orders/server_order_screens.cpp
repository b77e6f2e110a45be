/*
 * Shows cancelled kitchen orders, free-of-charge orders and one customer's orders, and registers a
 * route for each screen when the program starts. Each constructor draws the loading state and
 * starts getData, which stores the reply and its rows in members and calls redraw to build the
 * whole page from them. In the two order lists a tap goes through tapRow to openOrder: portrait
 * opens a separate page and reads the list again afterwards, landscape stores the entry in
 * m_selected and draws it in a pane. Reads end quietly if the screen was destroyed while they
 * waited.
 */
#include "screens/orders/server_order_screens.h"

#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
// The translator in the form of a function taking a QString, to be handed to focSummaryRows.
QString trKey(const QString &key) { return trevko::tr(key); }

// Empty text stands for no reply, a reply that is no object, and one whose "success" is missing or
// null, so callers need only compare the text.
QString code(const std::optional<Json> &reply)
{
    if (!reply || !reply->is_object() || !reply->contains("success") || (*reply)["success"].is_null()) return QString();
    return rec::textForm((*reply)["success"]);
}

// The English locale is fixed so that month names do not follow the system's language; the fifth
// of March starts with "05 March", followed by the year in four digits.
QString dateText(const QDate &d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMMM yyyy")); }

QLabel *label(const QString &text, int px, int weight = QFont::Normal)
{
    auto *l = new QLabel(text);
    l->setFont(trevko::font(px, weight));
    return l;
}

QFrame *divider(Qt::Orientation o)
{
    auto *d = new QFrame;
    d->setFrameShape(o == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
    return d;
}

QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    // The content is stretched to the viewport's width, so rows fill the list and no horizontal
    // bar is needed.
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

// A body of a list (3 parts) beside a pane (7 parts).
QWidget *sideBySide(QWidget *list, QWidget *pane)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(list, 3);
    h->addWidget(divider(Qt::Vertical));
    auto *slot = new QWidget(w);
    slot->setObjectName(QStringLiteral("paneSlot"));
    // The slot is there even without a pane, so the list keeps 3 of the 10 parts before and after
    // an order is selected.
    auto *sv = new QVBoxLayout(slot);
    sv->setContentsMargins(0, 0, 0, 0);
    if (pane) sv->addWidget(pane);
    h->addWidget(slot, 7);
    return w;
}

// A list row for an order: a card tapped to open it, paler while the
// order is not cancelled.
deliveryui::TapCard *orderCard(const QString &objectName, bool cancelled, std::function<void()> onTap)
{
    auto *row = new deliveryui::TapCard(std::move(onTap));
    row->setObjectName(objectName);
    row->setProperty("cancelled", cancelled);
    // The id selector keeps the background to the card itself; without it the labels inside would
    // take it too.
    row->setStyleSheet(QStringLiteral("#%1{background:%2;}")
                           .arg(row->objectName(), trevko::css(cancelled ? trevko::theme().surface : trevko::theme().pageBg)));
    return row;
}

// The rows one under the other with a divider after each, scrolling.
template <typename Entry, typename MakeRow>
QScrollArea *rowColumn(const QString &objectName, const std::vector<Entry> &entries, MakeRow makeRow)
{
    auto *rows = new QWidget;
    rows->setObjectName(objectName);
    auto *v = new QVBoxLayout(rows);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (const Entry &e : entries) {
        v->addWidget(makeRow(e));
        v->addWidget(divider(Qt::Horizontal));
    }
    // Takes up the height left over, so a few rows stay at the top rather than spreading out.
    v->addStretch(1);
    return scrolling(rows);
}

// One pane maker shared by all customer lists, empty until setDetailPane fills it. As a local
// static it is built on first use, so it can be set at any moment, even during static
// initialisation.
CustomerOrderListScreen::DetailPane &detailPane()
{
    static CustomerOrderListScreen::DetailPane pane;
    return pane;
}

// The value is not the point: initialising it runs the lambda, which registers the screens before
// they can be asked for by name.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CancelKOTScreen"),
                                   [](const RouteTarget &) { return std::make_unique<CancelKOTScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("FOCOrderList"),
                                   [](const RouteTarget &) { return std::make_unique<FOCOrderList>(); });
    RouteGenerator::registerScreen(QStringLiteral("FOCOrderDetailScreen"), [](const RouteTarget &t) {
        QString id;
        // The pointer form of any_cast gives null for a value of another type instead of throwing,
        // so a missing or odd argument leaves the id empty.
        if (!t.values.empty())
            if (auto *s = std::any_cast<QString>(&t.values[0])) id = *s;
        return std::make_unique<FOCOrderDetailScreen>(id);
    });
    RouteGenerator::registerScreen(QStringLiteral("CustomerOrderListScreen"), [](const RouteTarget &t) {
        QString id, name;
        // The id and the name count only as a pair: with a single value both stay empty.
        if (t.values.size() > 1) {
            if (auto *s = std::any_cast<QString>(&t.values[0])) id = *s;
            if (auto *s = std::any_cast<QString>(&t.values[1])) name = *s;
        }
        return std::make_unique<CustomerOrderListScreen>(id, name);
    });
    return true;
}();

} // namespace

// --- frame ------------------------------------------------------------------------------

ServerOrderPage::ServerOrderPage(QWidget *parent) : QWidget(parent)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Only measured here; the drawing is left to the subclass constructors, since redraw is pure
    // in this class.
    m_portrait = deliveryui::isPortrait(this);
}

// Replaces the page's content. The old bar and body are retired before the new ones are added, and
// the QPointers then follow the new pair, reading null should a widget be deleted elsewhere. The
// bar is optional, because a detail shown in a pane has none, but the body is used unchecked.
void ServerOrderPage::setPage(QWidget *bar, QWidget *body)
{
    deliveryui::retire(m_bar);
    deliveryui::retire(m_body);
    m_bar = bar;
    m_body = body;
    if (bar) {
        m_root->addWidget(bar);
        bar->show();
    }
    m_root->addWidget(body, 1);
    body->show();
}

// Rebuilds only when the orientation differs from the one last drawn. Each redraw therefore has to
// store m_portrait, or every later resize would rebuild the page.
void ServerOrderPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (deliveryui::isPortrait(this) != m_portrait) redraw();
}

// Clearing m_reply first is what makes redraw show the loading state. The rows are not touched
// here; whether they stay visible meanwhile is up to the subclass.
void ServerOrderPage::readAgain()
{
    m_reply.reset();
    redraw();
    (void)getData();
}

// Null when the reply's code is no failure, which includes the empty code of a reply that has not
// come yet. The retry may be tapped late, so it goes through a QPointer.
QWidget *ServerOrderPage::failedBody()
{
    QPointer<ServerOrderPage> self(this);
    return orderWidgets::failedReplyBody(code(m_reply), [self] {
        if (self) self->readAgain();
    }, this);
}

// Three outcomes: the progress mark without a reply, the failure panel for a failed one, and null
// for a reply the caller should draw itself.
QWidget *ServerOrderPage::replyBody()
{
    if (m_reply) return failedBody();
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    QWidget *busy = TrevkoProgress::CustProgress(body);
    busy->setObjectName(QStringLiteral("progress"));
    v->addWidget(busy, 0, Qt::AlignCenter);
    return body;
}

// An array becomes rows and m_reply an empty object, whose empty code reads as no failure. An
// entry that throws RecordTypeError is logged and left out, so three entries with a bad second one
// give two rows in their old order. Any reply that is no array leaves the rows alone and is kept
// for its failure code, or as an empty object if it is no object either.
template <typename Row>
void ServerOrderPage::takeList(const Json &reply, std::vector<Row> &rows, const QString &skipped)
{
    if (!reply.is_array()) {
        m_reply = reply.is_object() ? reply : Json::object();
        return;
    }
    m_reply = Json::object();
    std::vector<Row> read;
    for (const Json &e : reply) {
        try {
            read.push_back(Row::fromJson(e));
        } catch (const RecordTypeError &err) {
            api::consoleLine(skipped + QString::fromUtf8(err.what()));
        }
    }
    // Handed over only once the whole reply is read, so the page never holds half a list.
    rows = std::move(read);
}

// In portrait this waits until the opened page closes and then reads the list again, since the
// order may have changed there. In landscape nothing is read for the list: reselect is given a
// function that sets or drops the selection and redraws, in that order because redraw builds the
// pane from the selection.
QCoro::Task<void> ServerOrderPage::openOrder(QString route, QString orderId, std::function<void(bool)> select)
{
    QPointer<ServerOrderPage> self(this);
    if (deliveryui::isPortrait(this)) {
        co_await trevkoNav::openRoute(this, route, orderId);
        if (self) co_await self->getData();
        co_return;
    }
    const std::function<void(bool)> show = [this, select](bool on) {
        select(on);
        redraw();
    };
    co_await orderWidgets::reselect(this, show);
}

// --- cancelled kitchen orders -----------------------------------------------------------

CancelKOTScreen::CancelKOTScreen(QWidget *parent) : ServerOrderPage(parent)
{
    setObjectName(QStringLiteral("CancelKOTScreen"));
    // Set before redraw and getData below, which both use the dates: the first search covers just
    // the current day.
    m_start = m_end = Clock::current().now().date();
    redraw();
    (void)getData();
}

// Sends both dates with the year first, as in yyyy-MM-dd, unlike the long form shown in the
// fields. It clears the reply but does not redraw, so the page shows loading only when called
// through readAgain.
QCoro::Task<void> CancelKOTScreen::getData()
{
    QPointer<CancelKOTScreen> self(this);
    m_reply.reset();
    const QString from = m_start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = m_end.toString(QStringLiteral("yyyy-MM-dd"));
    const Json reply = co_await orderAPI::getCancelKot(from, to);
    if (!self) co_return;
    if (reply.is_array()) {
        // The bare array carries no code, so a success is put in its place: redraw then sees
        // neither a read under way nor a 101. An empty array also empties the rows.
        m_reply = Json{{"success", 1}};
        m_rows = reply;
    } else {
        // Any other reply keeps the rows as they were.
        m_reply = reply.is_object() ? reply : Json::object();
    }
    redraw();
}

// The earlier rows stay on screen below the progress mark until the new answer is in.
void CancelKOTScreen::search() { readAgain(); }

// Changes one end of the range and redraws the field; nothing is read until the next search. Any
// kind other than "start" means the end date, and a dialog closed without a choice changes
// nothing.
QCoro::Task<void> CancelKOTScreen::_selectDate(QString kind)
{
    QPointer<CancelKOTScreen> self(this);
    const bool start = kind == QLatin1String("start");
    const QDate today = Clock::current().now().date();
    const std::optional<QDate> d = co_await trevkoCustom::chooseDate(this, start ? m_start : m_end, std::nullopt, today);
    if (!self || !d) co_return;
    (start ? m_start : m_end) = *d;
    redraw();
}

// Builds the whole page from the two dates, m_reply and m_rows. The rows are drawn whatever the
// reply says, so they can stand below a progress mark or the connection notice.
void CancelKOTScreen::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(10, 10, 10, 0);
    auto *bar = new QHBoxLayout;
    auto *startCtrl = new TextController(dateText(m_start), body);
    auto *endCtrl = new TextController(dateText(m_end), body);
    auto *startField = new TrevkoIconField(txt("txt_start_date"), QStringLiteral("calendar_today"),
                                           [this] { (void)_selectDate(QStringLiteral("start")); }, startCtrl, body);
    startField->setObjectName(QStringLiteral("startDate"));
    auto *endField = new TrevkoIconField(txt("txt_end_date"), QStringLiteral("calendar_today"),
                                         [this] { (void)_selectDate(QStringLiteral("end")); }, endCtrl, body);
    endField->setObjectName(QStringLiteral("endDate"));
    bar->addWidget(startField, 1);
    bar->addWidget(endField, 1);
    // In landscape the search is a link in the row of the dates; in portrait, where that row is
    // narrow, it is a button of its own below them.
    if (!m_portrait) {
        auto *link = new QPushButton(txt("txt_search"), body);
        link->setObjectName(QStringLiteral("searchLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(trevko::css(trevko::baseColor())));
        connect(link, &QPushButton::clicked, this, [this] { search(); });
        bar->addWidget(link);
    }
    v->addLayout(bar);
    if (m_portrait) {
        auto *btn = new TrevkoButton(txt("txt_search"), [this] { search(); }, body);
        btn->setObjectName(QStringLiteral("searchButton"));
        v->addWidget(btn);
    }
    if (!m_reply) {
        QWidget *busy = TrevkoProgress::CustProgress(body);
        busy->setObjectName(QStringLiteral("progress"));
        v->addWidget(busy, 0, Qt::AlignHCenter);
    } else if (code(m_reply) == QLatin1String("101")) {
        // Only code 101 brings a notice here; after other failures the page shows the rows it
        // already had. The retry calls getData directly, so the notice stays until the answer
        // comes.
        QPointer<CancelKOTScreen> self(this);
        v->addWidget(new NoInternetDialog([self] {
            if (self) (void)self->getData();
        }), 1);
    }
    if (!m_rows.empty()) {
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("kotRows"));
        auto *rv = new QVBoxLayout(rows);
        for (const Json &r : m_rows) {
            auto *line = new QHBoxLayout;
            // A quantity of 2 and the dish Soup read "2 X Soup"; a field missing from the entry
            // falls back to empty text.
            QLabel *left = label(rec::textFormOr(r, "quantity", QString()) + QStringLiteral(" X ")
                                     + rec::textFormOr(r, "dish_name", QString()),
                                 18);
            left->setObjectName(QStringLiteral("kotItem"));
            line->addWidget(left, 1);
            QLabel *right = label(rec::textFormOr(r, "order_no", QString()), 18);
            right->setObjectName(QStringLiteral("kotOrderNo"));
            line->addWidget(right);
            rv->addLayout(line);
            rv->addWidget(divider(Qt::Horizontal));
        }
        rv->addStretch(1);
        v->addWidget(scrolling(rows), 1);
    } else {
        // Without rows nothing else would fill the height, and the stretch holds the date fields
        // at the top.
        v->addStretch(1);
    }
    setPage(orderWidgets::appBar(this, txt("cancel_order_kot")), body);
}

// --- free-of-charge detail --------------------------------------------------------------

FOCOrderDetailScreen::FOCOrderDetailScreen(QString orderId, QWidget *parent)
    : ServerOrderPage(parent), m_orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("FOCOrderDetailScreen"));
    // Runs while m_reply is still empty, so the progress mark stands until the read below answers.
    redraw();
    (void)getData();
}

// Keeps the reply for its failure code and the order parsed from it for drawing. An order that
// cannot be parsed is logged and replaced by an empty one, which redraw shows as no data, so parts
// of an earlier order cannot linger.
QCoro::Task<void> FOCOrderDetailScreen::getData()
{
    QPointer<FOCOrderDetailScreen> self(this);
    const Json reply = co_await orderAPI::getfocOrderDetail(m_orderId);
    if (!self) co_return;
    if (reply.is_object()) {
        m_reply = reply;
        try {
            m_order = Order_DetailPojo::fromJson(reply);
        } catch (const RecordTypeError &e) {
            api::consoleLine(QStringLiteral("FOC order unreadable: ") + QString::fromUtf8(e.what()));
            m_order = Order_DetailPojo{};
        }
    }
    redraw();
}

void FOCOrderDetailScreen::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    // In landscape this screen sits in the list's pane, under the bar of the list, and so has none
    // of its own.
    QWidget *bar = m_portrait ? orderWidgets::appBar(this, txt("title_customerorder_detail")) : nullptr;
    QWidget *body = replyBody(); // still reading, or no answer
    // All four fields must be absent to count as no order; a single one of them, such as a status
    // without lines, is enough to draw the detail.
    if (!body && !m_order.orderDetails && !m_order.status && !m_order.amount && !m_order.grandTotal) {
        // A refusal or anything else that is not an order.
        body = deliveryui::centredText(txt("txt_no_data"), QStringLiteral("noData"));
    } else if (!body) {
        auto *content = new QWidget;
        auto *v = new QVBoxLayout(content);
        auto *lines = new OrderItemsUI(m_order.orderDetails.value_or(std::vector<OrderDetailPojo>{}),
                                       deliveryorder::plain(m_order.status), content);
        lines->setObjectName(QStringLiteral("orderLines"));
        v->addWidget(lines);
        v->addWidget(divider(Qt::Horizontal));
        PrintFormat fmt(this);
        QWidget *summary = deliveryui::summaryUI(
            deliveryorder::focSummaryRows(m_order, trKey, deliveryorder::decodeText), deliveryui::currencyText(), fmt, content);
        summary->setObjectName(QStringLiteral("summary"));
        v->addWidget(summary);
        v->addStretch(1);
        body = scrolling(content);
    }
    setPage(bar, body);
}

// --- free-of-charge list ----------------------------------------------------------------

FOCOrderList::FOCOrderList(QWidget *parent) : ServerOrderPage(parent)
{
    setObjectName(QStringLiteral("FOCOrderList"));
    redraw();
    (void)getData();
}

// The rows are emptied before the wait because takeList fills them only from an array: after a
// failure the list is then empty, not outdated.
QCoro::Task<void> FOCOrderList::getData()
{
    QPointer<FOCOrderList> self(this);
    m_rows.clear();
    const Json reply = co_await orderAPI::getFOCList();
    if (!self) co_return;
    takeList(reply, m_rows, QStringLiteral("FOC entry skipped: "));
    redraw();
}

void FOCOrderList::reload() { readAgain(); }

// The entry is copied into the closure, because the redraw that follows a selection rebuilds the
// row that was tapped.
QCoro::Task<void> FOCOrderList::tapRow(OrderListPojo entry)
{
    const std::function<void(bool)> select = [this, entry](bool on) {
        if (on) m_selected = entry;
        else m_selected.reset();
    };
    co_await openOrder(QStringLiteral("FOCOrderDetail"), deliveryorder::plain(entry.orderId), select);
}

// Status "4" marks the card as cancelled. The tap handler holds its own copy of the entry, since
// m_rows is replaced by the next read, and a QPointer to the screen.
QWidget *FOCOrderList::orderRow(const OrderListPojo &e)
{
    QPointer<FOCOrderList> self(this);
    auto *row = orderCard(QStringLiteral("foc_") + deliveryorder::plain(e.orderId), e.status == QStringLiteral("4"), [self, e] {
        if (self) (void)self->tapRow(e);
    });
    auto *h = new QHBoxLayout(row);
    auto *left = new QVBoxLayout;
    left->addWidget(label(deliveryorder::plain(e.orderNo), 16, QFont::Bold));
    PrintFormat fmt(this);
    QLabel *amount = label(fmt.setFormat(deliveryorder::plain(e.totalAmt)), 14);
    amount->setObjectName(QStringLiteral("amount"));
    left->addWidget(amount);
    h->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *time = label(deliveryorder::plain(e.startTime), 13);
    time->setAlignment(Qt::AlignRight);
    right->addWidget(time);
    QLabel *state = label(deliveryorder::plain(e.focOrderStatus), 13, QFont::DemiBold);
    state->setObjectName(QStringLiteral("focStatus"));
    state->setAlignment(Qt::AlignRight);
    right->addWidget(state);
    h->addLayout(right);
    return row;
}

QWidget *FOCOrderList::orderListUI()
{
    // Without this check a list still being read would look like an empty one, as getData clears
    // the rows before it waits.
    if (!m_reply) return deliveryui::centredText(txt("loading_data") + QStringLiteral("..."), QStringLiteral("loadingText"), 22);
    if (m_rows.empty()) return deliveryui::centredText(txt("txt_no_data"), QStringLiteral("noData"));
    return rowColumn(QStringLiteral("focRows"), m_rows, [this](const OrderListPojo &e) { return orderRow(e); });
}

void FOCOrderList::redraw()
{
    m_portrait = deliveryui::isPortrait(this);
    auto *sync = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("sync"), QStringLiteral("sync")));
    connect(sync, &QToolButton::clicked, this, [this] { reload(); });
    QWidget *bar = orderWidgets::appBar(this, txt("item_foc_order"), {sync});
    // failedBody and not replyBody, so that while reading the loading text takes only the list's
    // place and a selected order keeps its pane beside it.
    QWidget *body = failedBody();
    if (!body && m_portrait) {
        body = orderListUI();
    } else if (!body) {
        // A new detail screen on each redraw, which reads its order from the server again; the
        // layout in sideBySide takes ownership of it.
        QWidget *pane = m_selected ? new FOCOrderDetailScreen(deliveryorder::plain(m_selected->orderId)) : nullptr;
        body = sideBySide(orderListUI(), pane);
    }
    setPage(bar, body);
}

// --- a customer's orders ----------------------------------------------------------------

void CustomerOrderListScreen::setDetailPane(DetailPane pane) { detailPane() = std::move(pane); }

// The id selects the orders to read, while the name serves only the title of the app bar.
CustomerOrderListScreen::CustomerOrderListScreen(QString custId, QString custName, QWidget *parent)
    : ServerOrderPage(parent), m_custId(std::move(custId)), m_custName(std::move(custName))
{
    setObjectName(QStringLiteral("CustomerOrderListScreen"));
    redraw();
    (void)getData();
}

// Clears, reads and redraws like the free-of-charge list. It also runs when the detail pane asks
// for a refresh, and its redraw then replaces that pane.
QCoro::Task<void> CustomerOrderListScreen::getData()
{
    QPointer<CustomerOrderListScreen> self(this);
    m_rows.clear();
    const Json reply = co_await orderAPI::customerorderHistory(m_custId);
    if (!self) co_return;
    takeList(reply, m_rows, QStringLiteral("history entry skipped: "));
    redraw();
}

// m_selected gets a copy of the entry, not a pointer into m_rows, so the pane can still be built
// after the rows were cleared or replaced.
QCoro::Task<void> CustomerOrderListScreen::tapRow(CustOrderPojo entry)
{
    const std::function<void(bool)> select = [this, entry](bool on) {
        if (on) m_selected = entry;
        else m_selected.reset();
    };
    co_await openOrder(QStringLiteral("OrderDetail"), deliveryorder::plain(entry.orderId), select);
}

QWidget *CustomerOrderListScreen::orderRow(const CustOrderPojo &e)
{
    QPointer<CustomerOrderListScreen> self(this);
    auto *row = orderCard(QStringLiteral("custOrder_") + deliveryorder::plain(e.orderId), e.status == QStringLiteral("4"), [self, e] {
        if (self) (void)self->tapRow(e);
    });
    PrintFormat fmt(this);
    auto *h = new QHBoxLayout(row);
    auto *left = new QVBoxLayout;
    left->addWidget(label(deliveryorder::plain(e.orderNo), 16, QFont::Bold));
    QString amount = fmt.setFormat(deliveryorder::plain(e.grandTotal));
    // A second line for the payment mode in capitals, so "cash" shows as "CASH" under the total.
    // The optional is dereferenced only once its text proved not to be empty.
    if (!deliveryorder::plain(e.paymentMode).isEmpty()) amount += QLatin1Char('\n') + e.paymentMode->toUpper();
    QLabel *a = label(amount, 14);
    a->setObjectName(QStringLiteral("amount"));
    left->addWidget(a);
    h->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *time = label(deliveryorder::plain(e.orderTime), 13);
    time->setAlignment(Qt::AlignRight);
    right->addWidget(time);
    // An order for which custOrderDue gives no value gets no due line, rather than one with a
    // zero.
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
    QWidget *list = rowColumn(QStringLiteral("custRows"), m_rows, [this](const CustOrderPojo &e) { return orderRow(e); });
    // Returns before a pane is made, so a selection kept from landscape does not read an order
    // that portrait would not show.
    if (m_portrait) return list;
    QWidget *pane = nullptr;
    if (m_selected) {
        QPointer<CustomerOrderListScreen> self(this);
        // Handed to the pane so that an action there can update the list. The QPointer matters
        // because the pane may call it after this screen is gone.
        const RouteCallback refresh = [self] {
            if (self) (void)self->getData();
        };
        const QString id = deliveryorder::plain(m_selected->orderId);
        // An installed maker gets the refresh callback as well; the route used otherwise gets only
        // the order id. release gives up the unique_ptr's ownership, which passes to the layout in
        // sideBySide.
        if (detailPane()) pane = detailPane()(id, refresh);
        else pane = RouteGenerator::generateRoute({QStringLiteral("OrderDetail"), std::any(id)}).release();
    }
    return sideBySide(list, pane);
}

void CustomerOrderListScreen::redraw()
{
    // Stored first, because orientationUI chooses between the plain list and the list with a pane
    // by it.
    m_portrait = deliveryui::isPortrait(this);
    QWidget *bar = orderWidgets::appBar(this, txt("txt_order_for") + QLatin1Char(' ') + m_custName);
    QWidget *body = replyBody();
    if (!body) body = orientationUI();
    setPage(bar, body);
}
