/*
 * Shows one delivery order and carries out the actions offered on it. The constructor starts with
 * the list's copy, draws once and calls getData(), which puts the server's order in m_order,
 * builds a new action helper around it and redraws. The cards, minute bars and buttons are built
 * from m_order and the values derived from it. Buttons come back through btnClick(), which handles
 * some actions here and passes the rest to the helper. Coroutines that use the screen after a wait
 * hold a QPointer to it and test that first.
 */
#include "screens/orders/delivery_detail_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/key_const.h"
#include "flows/order_dialogs.h"
#include "flows/server_order_recheck.h"
#include "helper/color_helper.h"
#include "model/send_order_pojo.h"
#include "platform/url_launcher.h"
#include "print/other_print_receipt.h"
#include "provider/place_order_link.h"
#include "rules/server_order_read.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "screens/placeorder/delivery_order_update.h"
#include "services/waiter_service.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/dialog/image_dialog.h"
#include "ui/order_items_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace {

using orderWidgets::label;
using orderWidgets::card;
using orderWidgets::rule;

// The constant exists for its side effect: the route is registered during static initialisation.
// The values are read by position, and one that is absent or of another type leaves its default,
// so the page can open with an empty order, no refresh and a null service pointer.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("DeliveryDetailScreen"), [](const RouteTarget &t) {
        Order_DetailPojo order;
        RouteCallback refresh;
        WaiterService *lan = nullptr;
        if (t.values.size() > 0)
            if (auto *o = std::any_cast<Order_DetailPojo>(&t.values[0])) order = *o;
        if (t.values.size() > 1)
            if (auto *r = std::any_cast<RouteCallback>(&t.values[1])) refresh = *r;
        if (t.values.size() > 2)
            if (auto *p = std::any_cast<WaiterService *>(&t.values[2])) lan = *p;
        return std::make_unique<DeliveryDetailScreen>(order, refresh, lan);
    });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString trKey(const QString &key) { return trevko::tr(key); }





// The detail's print callback: its own action handler, while it is shown.
QCoro::Task<void> actOn(QPointer<DeliveryDetailScreen> self, QString action)
{
    // The coroutine keeps its own QPointer, so a callback that arrives after the screen is gone
    // ends here without doing anything.
    if (self) co_await self->btnClick(action);
}

} // namespace

// m_order is copied from m_listOrder, so m_listOrder has to be declared first in the class:
// members are initialised in the order of declaration, not of this list. The two are separate
// objects afterwards, and getData() goes back to m_listOrder for the id and for missing fields.
DeliveryDetailScreen::DeliveryDetailScreen(Order_DetailPojo order, RouteCallback refresh, WaiterService *p,
                                           QWidget *parent)
    : ServerOrderDetail(std::move(refresh), parent), m_listOrder(std::move(order)), m_lan(p),
      m_order(std::make_shared<Order_DetailPojo>(m_listOrder))
{
    setObjectName(QStringLiteral("DeliveryDetailScreen"));
    // Read ahead of the first drawing, since buttonUI() passes it on when it asks which actions to
    // offer.
    m_businessType = KeyConst::retriveString(QStringLiteral("type"));
    redraw();
    (void)getData();
}

DeliveryDetailScreen::~DeliveryDetailScreen() { *m_alive = false; }

// The parameters are taken by value, so the coroutine owns them for as long as the page is open.
// The result is whatever the page was closed with.
QCoro::Task<std::optional<QVariant>> DeliveryDetailScreen::openPage(QWidget *from, Order_DetailPojo order, WaiterService *lan,
                                                                    RouteCallback refresh)
{
    QVariantMap args;
    args.insert(QStringLiteral("order"), QVariant::fromValue(order));
    // Stored as a plain QObject pointer, not under the service's own type; whoever reads the
    // argument has to expect that.
    args.insert(QStringLiteral("p"), QVariant::fromValue<QObject *>(lan));
    args.insert(QStringLiteral("refresh"), QVariant::fromValue(refresh));
    const QString route = QStringLiteral("DeliveryDetail");
    const DialogResult r = co_await trevkoNav::openRoute(from, route, args);
    co_return r;
}

// Remembers what each text decoded to, keyed by the whole text, because the header, the totals and
// the customer card ask for their texts again at every redraw. getData() empties the store when a
// new order arrives, so it holds no more than one order's texts.
Json DeliveryDetailScreen::decoded(const QString &text)
{
    const auto it = m_decoded.find(text);
    if (it != m_decoded.end()) return it->second;
    const Json v = deliveryorder::decodeText(text);
    m_decoded.emplace(text, v);
    return v;
}

QCoro::Task<void> DeliveryDetailScreen::getData()
{
    QPointer<DeliveryDetailScreen> self(this);
    const QString id = deliveryorder::plain(m_listOrder.orderId);
    // Several reads can overlap, for example a refresh during the first load. Each takes a ticket
    // before it waits, and only the newest one may change the screen.
    const int ticket = m_reads.begin();
    const Json reply = co_await orderAPI::orderDeliveryDetail(id);
    if (!self || !m_reads.isLatest(ticket)) co_return;
    if (reply.is_object()) {
        m_reply = reply;
        m_decoded.clear();
        m_otp.clear();
        // Begins as the list's copy: when serverOrder() throws, the assignment never happens and
        // this copy is still whole. Other kinds of exception are not caught here.
        auto fetched = std::make_shared<Order_DetailPojo>(m_listOrder);
        try {
            *fetched = discountRule::serverOrder(reply);
        } catch (const RecordTypeError &e) {
            // An order that cannot be read shows the list's copy.
            api::consoleLine(QStringLiteral("delivery detail unreadable: ") + QString::fromUtf8(e.what()));
        }
        m_order = fetched;
        QPointer<DeliveryDetailScreen> guard(this);
        // The helper is built after m_order was replaced, as it is made for one order object;
        // keeping the old helper would leave the buttons acting on the earlier order. Its
        // callbacks hold a QPointer, since they may be called when the screen is gone.
        m_helper = std::make_unique<DeliveryOrderHelper>(
            QStringLiteral("detail"), m_order, this,
            [guard] {
                if (guard) (void)guard->refreshLayout();
            },
            [guard](QString a) { return actOn(guard, a); }, [guard](QString a) { return actOn(guard, a); });
        // A new helper has not been told the minutes picked on this screen, so for this kind of
        // order they are handed over again and a refresh does not lose the cashier's choice.
        if (m_order->orderType == QStringLiteral("zomato") && m_order->status == QStringLiteral("6")) {
            m_helper->setPrepMinutes(m_prepMinutes);
            m_helper->setDeliveryTimeText(m_deliveryMinutes);
        }
        // The id the screen was opened with wins over the one in the reply, so later actions keep
        // to the same order.
        m_order->orderId = m_listOrder.orderId;
        // Fills gaps only: a value from the server is kept, and an unset or empty one takes the
        // list's text. With deliveryType "" in the reply and "delivery" in the list, the order
        // ends up with "delivery", which customerCard() needs to show the address.
        auto fill = [](OptText &field, const OptText &from) {
            if ((!field || field->isEmpty()) && from && !from->isEmpty()) field = from;
        };
        fill(m_order->extraJson, m_listOrder.extraJson);
        fill(m_order->deliveryType, m_listOrder.deliveryType);
        fill(m_order->channelOrderId, m_listOrder.channelOrderId);
        // An order without a type counts as no platform order.
        m_isPlatform = m_order->orderType && m_platformTypes.contains(*m_order->orderType);
        const QString rounding = deliveryorder::plain(m_order->roundingJson);
        // Set even when there is no rounding text, so that the rounding of an earlier reply does
        // not stay in the totals.
        m_rounding = rounding.isEmpty() ? QString() : RoundHelper::extractRoundJSON(rounding, this);
    } else if (!m_reply) {
        // A reply that is no object at all: shown as a failed request, not
        // as a progress indicator that never ends.
        m_reply = Json{{"success", 102}};
    }
    // Reached after every reply that is still the latest. When a later reply is no object, m_reply
    // and m_order still hold the earlier answer, so a failed refresh does not take the order off
    // the screen.
    redraw();
}

// Chooses the work by action name, the same name the buttons carry. The name is taken by value,
// because the button that sent it may be deleted by a redraw while the action is still waiting.
QCoro::Task<void> DeliveryDetailScreen::btnClick(QString action)
{
    QPointer<DeliveryDetailScreen> self(this);
    if (action == QLatin1String("update_order")) {
        if (!m_order) co_return;
        // The billing screen starts from the order as the server has it now,
        // never from the copy drawn when this screen loaded.
        const QString id = deliveryorder::plain(m_listOrder.orderId);
        const orderrecheck::Fetch fetch = orderrecheck::deliveryFetch(id);
        // A copy, because a getData() that finishes during the wait replaces m_order; the recheck
        // has to compare with what was on the screen at the tap.
        const Order_DetailPojo seen = *m_order;
        const orderrecheck::Options opts;
        const std::optional<orderrecheck::Current> now = co_await orderrecheck::recheck(this, fetch, seen, id, opts);
        if (!self) co_return;
        // Two cases stop the update: no current order came back, or its status is "4". Only the
        // second shows a message from here, and both refresh the screen so that it no longer
        // offers the old state.
        if (now && now->order.status == QStringLiteral("4")) ApiResponse().showMsg(this, txt("order_changed_elsewhere"));
        if (!now || now->order.status == QStringLiteral("4")) {
            co_await refreshLayout();
            co_return;
        }
        Order_DetailPojo order = now->order;
        // The fresh order needs the same repair as in getData(). m_order can serve as the source
        // because its own gaps were already filled from the list.
        order.orderId = m_order->orderId;
        auto fill = [](OptText &field, const OptText &from) {
            if ((!field || field->isEmpty()) && from && !from->isEmpty()) field = from;
        };
        fill(order.extraJson, m_order->extraJson);
        fill(order.deliveryType, m_order->deliveryType);
        fill(order.channelOrderId, m_order->channelOrderId);
        try {
            // The conversion can throw. It runs before anything is stored, so on failure the
            // previous updatingOrder is untouched and this page stays open.
            PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(order);
        } catch (const std::exception &e) {
            // An order the billing screen cannot take stays here.
            ApiResponse().showMsg(this, QString::fromUtf8(e.what()));
            co_return;
        }
        // Both globals are set before the page closes, so whoever receives the
        // "updateDeliveryOrder" result finds them ready.
        deliveryOrderUpdate::storedOrder = order;
        trevkoNav::pop(this, QVariant(QStringLiteral("updateDeliveryOrder")));
    } else if (action == QLatin1String("item_out_of_stock")) {
        co_await outOfStock();
    } else if (action == QLatin1String("print")) {
        // The printer is a local of the coroutine and so lives until the awaited print has ended.
        // Unlike an update, printing uses the order as loaded, without asking the server again.
        OtherPrintReceipt printer(this, PrintFormat::pDeliverydetail);
        OtherPrintReceipt::Args args;
        try {
            args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(*m_order));
            co_await printer.createOtherReceiptData(args);
        } catch (const std::exception &e) {
            // A receipt that fails is only logged; the page stays as it was and no message is
            // shown.
            api::consoleLine(QStringLiteral("delivery receipt not printed: ") + QString::fromUtf8(e.what()));
        }
    } else if (action == QLatin1String("delivery_time")) {
        co_await deliveryTime();
    } else if (action == QLatin1String("localPdfInvoice")) {
        co_await _generateLocalPdf();
    } else if (action == QLatin1String("rider_info")) {
        const QString orderRef = deliveryorder::plain(m_order->orderNo);
        const QString phone = deliveryorder::plain(m_order->custPhone);
        co_await orderdialogs::openRider(this, orderRef, phone);
    } else if (m_helper) {
        // The helper's state outlives this screen while its action runs.
        DeliveryOrderHelper helper = *m_helper;
        co_await helper.btnClick(action);
    }
}

QCoro::Task<void> DeliveryDetailScreen::outOfStock()
{
    QPointer<DeliveryDetailScreen> self(this);
    // A copy of the lines goes to the dialog, so marking dishes does not alter m_order. An order
    // without lines gives an empty list.
    std::vector<OrderDetailPojo> lines = m_order->orderDetails.value_or(std::vector<OrderDetailPojo>{});
    const std::optional<std::vector<OrderDetailPojo>> marked = co_await orderdialogs::openOutOfStock(this, lines, std::nullopt);
    // No result means the dialog was left without a choice, and nothing is sent.
    if (!self || !marked) co_return;
    QStringList ids;
    for (const OrderDetailPojo &l : *marked) ids << deliveryorder::plain(l.dishid);
    const Json reply = co_await orderAPI::updateOrderItems(deliveryorder::plain(m_order->orderId), ids, this);
    if (!self) co_return;
    // A constant Json must not be indexed with a key it lacks, so the tests for an object, the key
    // and a non-null value come before the message is read.
    if (deliveryorder::succeeded(reply)) {
        ApiResponse().showMsg(this, QStringLiteral("Successfully sent"));
    } else if (reply.is_object() && reply.contains("message") && !reply["message"].is_null()) {
        ApiResponse().showMsg(this, rec::textForm(reply["message"]));
    }
}

QCoro::Task<void> DeliveryDetailScreen::deliveryTime()
{
    QPointer<DeliveryDetailScreen> self(this);
    const std::optional<QString> r =
        co_await orderdialogs::openDeliveryTime(this, deliveryorder::plain(m_listOrder.orderId), std::nullopt);
    // Only the answer "updated" leads to a refresh; a dismissed dialog or another answer leaves
    // the page alone.
    if (!self || !r || *r != QLatin1String("updated")) co_return;
    co_await refreshLayout();
}

QCoro::Task<void> DeliveryDetailScreen::_generateLocalPdf()
{
    const QString fileName = deliveryorder::pdfFileName(*m_order);
    co_await shareLocalPdf(*m_order, fileName);
}

// Builds a telephone link, so "12345" becomes "tel:12345". A failed launch is only logged. No
// member is used after the wait, which is why there is no QPointer here.
QCoro::Task<void> DeliveryDetailScreen::call(QString number)
{
    const QUrl url(QStringLiteral("tel:") + number);
    UrlLauncher &launcher = UrlLauncher::current();
    const bool ok = co_await launcher.launch(url);
    if (!ok) api::consoleLine(QStringLiteral("Could not launch ") + url.toString());
}

// The one place where minutes change. The screen keeps its own text because the helper may not
// exist yet and is replaced at each reply; the helper's copy is brought up to date so that its
// next action uses the new value.
void DeliveryDetailScreen::setMinutes(bool preparation, const QString &value)
{
    if (preparation) m_prepMinutes = value;
    else m_deliveryMinutes = value;
    if (m_helper) {
        if (preparation) m_helper->setPrepMinutes(value);
        else m_helper->setDeliveryTimeText(value);
    }
    redraw();
}

// Works out the next value from the current text of the chosen bar and leaves storing and
// redrawing to setMinutes().
void DeliveryDetailScreen::stepMinutes(bool preparation, bool plus)
{
    const QString now = preparation ? m_prepMinutes : m_deliveryMinutes;
    setMinutes(preparation, plus ? deliveryorder::minutesPlus(now) : deliveryorder::minutesMinus(now));
}

QCoro::Task<void> DeliveryDetailScreen::typeMinutes(bool preparation)
{
    QPointer<DeliveryDetailScreen> self(this);
    const QString title = (preparation ? txt("set_preparation_time") : txt("delivery_time")) + QStringLiteral(" (In Mins)");
    auto *dialog = new CustomTextDialog(preparation ? m_prepMinutes : m_deliveryMinutes, title, false, true);
    // The dialog starts from the current minutes. What is typed is trimmed and otherwise taken as
    // it is: " 15 " is stored as "15" and the bar then reads "15 Mins".
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const QString typed = r->toString().trimmed();
    // An empty entry is no time to send: the minutes stay.
    if (typed.isEmpty()) co_return;
    setMinutes(preparation, typed);
}

// --- drawing ----------------------------------------------------------------------------

QWidget *DeliveryDetailScreen::answeredBody() { return detailUI(); }

// The two minute bars are decided independently, so there may be both, one or neither. The buttons
// are added in every case and come last.
QWidget *DeliveryDetailScreen::detailUI()
{
    QWidget *header = headerCard();
    const QList<QWidget *> cards{itemsCard(), customerCard()};
    QList<QWidget *> bars;
    if (deliveryorder::showsPrepBar(*m_order)) bars << minuteBar(true);
    if (deliveryorder::showsDeliveryBar(*m_order)) bars << minuteBar(false);
    bars << buttonUI();
    return orderWidgets::detailColumn(header, cards, bars);
}

QWidget *DeliveryDetailScreen::headerCard()
{
    const Order_DetailPojo &o = *m_order;
    QFrame *c = card(QStringLiteral("headerCard"));
    auto *v = new QVBoxLayout(c);
    auto *top = new QHBoxLayout;
    auto *logo = new QLabel(c);
    logo->setObjectName(QStringLiteral("logo"));
    QPixmap pic = deliveryui::platformLogo(deliveryorder::imgTxt(o), 44);
    // A platform without a logo of its own gets the app's icon, scaled to the same 44 pixels so
    // the header keeps its shape.
    if (pic.isNull()) pic = QPixmap(QStringLiteral(":/icon/icon.png")).scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo->setPixmap(pic);
    top->addWidget(logo);
    auto *col = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    const QString title = deliveryorder::headerTitle(o, m_isPlatform, trKey);
    QLabel *t = label(title, 18, QFont::Bold);
    t->setObjectName(QStringLiteral("headerTitle"));
    titleRow->addWidget(t);
    // Worked out anew at each drawing from the order and the title just built. The lookup goes
    // through decoded(), so repeating it does not parse the same text again.
    m_otp = deliveryorder::detailOtp(o, m_isPlatform, title, [this](const QString &s) { return decoded(s); });
    if (!m_otp.isEmpty()) {
        auto *lock = new QLabel(c);
        lock->setPixmap(trevko::iconPixmap(QStringLiteral("lock"), 14, trevko::orange()));
        titleRow->addWidget(lock);
        titleRow->addWidget(deliveryui::chip(m_otp, trevko::orange(), QStringLiteral("otpChip")));
    }
    // The channel chip needs a platform or customer_app order and also a delivery type that
    // channelChip() knows; otherwise the title row goes without it.
    if (m_isPlatform || o.orderType == QStringLiteral("customer_app"))
        if (const auto chip = deliveryorder::channelChip(o.deliveryType)) {
            auto *icon = new QLabel(c);
            icon->setPixmap(trevko::iconPixmap(chip->icon, 14, trevko::baseColor()));
            titleRow->addWidget(icon);
            titleRow->addWidget(deliveryui::chip(trKey(chip->labelKey), trevko::baseColor(), QStringLiteral("channelChip")));
        }
    titleRow->addStretch(1);
    col->addLayout(titleRow);
    QLabel *invoice = label(txt("invoice_no") + QStringLiteral(" #") + deliveryorder::plain(o.orderNo), 14);
    invoice->setObjectName(QStringLiteral("invoiceNo"));
    invoice->setTextInteractionFlags(Qt::NoTextInteraction);
    // An explicit minimum takes the place of the label's own, which is the full width of its text.
    // A long number can so be squeezed to 40 pixels instead of forcing the page wider.
    invoice->setMinimumWidth(40);
    col->addWidget(invoice);
    top->addLayout(col, 1);
    const QString status = deliveryorder::plain(o.status);
    const QString statusText = OutletHelper().getOrderStatusTxt(status, this);
    if (!statusText.isEmpty()) top->addWidget(deliveryui::chip(statusText, ColorHelper::statusColor(status), QStringLiteral("statusChip")));
    v->addLayout(top);
    // The dividing line is added together with the grid, so an order without such cells does not
    // end in a stray line.
    if (QWidget *grid = _metaGrid()) {
        v->addWidget(rule());
        v->addWidget(grid);
    }
    return c;
}

// Returns null when there is nothing to show, which the caller has to test. Cells fill two columns
// row by row: index 0 goes to row 0, column 0, index 1 to row 0, column 1, and index 2 to row 1,
// column 0. Five cells therefore take three rows.
QWidget *DeliveryDetailScreen::_metaGrid()
{
    const auto cells = deliveryorder::metaCells(*m_order, m_isPlatform);
    if (cells.empty()) return nullptr;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("metaGrid"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < cells.size(); ++i)
        g->addWidget(_metaCell(trKey(cells[i].captionKey), cells[i].value, cells[i].emphasiseTail), int(i / 2), int(i % 2));
    return w;
}

QWidget *DeliveryDetailScreen::_metaCell(const QString &caption, const QString &value, bool emphasiseTail)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(0);
    v->addWidget(label(caption, 12, QFont::Normal, trevko::theme().hint));
    auto *val = new QLabel(w);
    val->setObjectName(QStringLiteral("meta_") + caption);
    val->setFont(trevko::font(14, QFont::DemiBold));
    if (emphasiseTail) {
        // The tail is coloured through rich text, so both parts are escaped or a "<" in the value
        // would be read as markup. Passing both to one arg() call fills the places in a single
        // pass, and a "%2" inside the head stays as it is.
        const auto [head, tail] = deliveryorder::splitChannelId(value);
        val->setTextFormat(Qt::RichText);
        val->setText(QStringLiteral("%1<span style=\"color:#FF4444;font-weight:bold\">%2</span>")
                         .arg(head.toHtmlEscaped(), tail.toHtmlEscaped()));
        // Keeps the two parts readable without the markup, with a bar marking where the value was
        // split.
        val->setAccessibleName(head + QLatin1Char('|') + tail);
    } else {
        // Set explicitly, because a QLabel left to itself guesses the format and could treat a
        // value as markup.
        val->setTextFormat(Qt::PlainText);
        val->setText(value);
        val->setAccessibleName(value);
    }
    v->addWidget(val);
    return w;
}

QWidget *DeliveryDetailScreen::itemsCard()
{
    const Order_DetailPojo &o = *m_order;
    QFrame *c = card(QStringLiteral("itemsCard"));
    auto *v = new QVBoxLayout(c);
    // The note is dereferenced further down only because this test has shown that it holds text.
    if (!deliveryorder::plain(o.note).isEmpty()) {
        auto *note = new QFrame(c);
        note->setObjectName(QStringLiteral("noteBox"));
        // The selector names the frame, so the background and the rounded corners apply to the box
        // alone and not to the labels inside it. The grand total box does the same.
        note->setStyleSheet(QStringLiteral("#noteBox{background:%1;border-radius:6px;}")
                                .arg(trevko::css(trevko::withOpacity(trevko::orange(), 0.12))));
        auto *nv = new QVBoxLayout(note);
        nv->addWidget(label(txt("txt_note"), 13, QFont::Bold));
        QLabel *text = label(*o.note, 14);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("noteText"));
        nv->addWidget(text);
        v->addWidget(note);
    }
    auto *lines = new OrderItemsUI(o.orderDetails.value_or(std::vector<OrderDetailPojo>{}), deliveryorder::plain(o.status), c);
    lines->setObjectName(QStringLiteral("orderLines"));
    v->addWidget(lines);
    v->addWidget(rule());
    v->addWidget(calListUI());
    return c;
}

// The grand total stands first in a box of its own, with the rows that explain it below. Those
// rows depend on m_rounding, which getData() derives from the same reply as the order.
QWidget *DeliveryDetailScreen::calListUI()
{
    const Order_DetailPojo &o = *m_order;
    PrintFormat fmt(this);
    const QString currency = deliveryui::currencyText();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("calListUI"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *grand = new QFrame(w);
    grand->setObjectName(QStringLiteral("grandTotalBox"));
    grand->setStyleSheet(QStringLiteral("#grandTotalBox{background:%1;border-radius:6px;}")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *gv = new QVBoxLayout(grand);
    gv->addWidget(trevkoOrder::calRow(txt("txt_grand_total"), deliveryui::amountText(currency, fmt, deliveryorder::plain(o.grandTotal))));
    v->addWidget(grand);

    const auto rows = deliveryorder::breakdownRows(o, m_rounding, trKey, [this](const QString &s) { return decoded(s); });
    addBreakdown(v, w, rows, currency, fmt);
    if (!o.splitData.empty()) v->addWidget(splitUI());
    return w;
}

QWidget *DeliveryDetailScreen::splitUI()
{
    PrintFormat fmt(this);
    QWidget *w = deliveryui::summaryUI(deliveryorder::splitRows(*m_order, trKey), deliveryui::currencyText(), fmt);
    w->setObjectName(QStringLiteral("splitUI"));
    return w;
}

QWidget *DeliveryDetailScreen::partUI()
{
    PrintFormat fmt(this);
    QWidget *w = deliveryui::summaryUI(deliveryorder::partRows(*m_order, trKey, [this](const QString &s) { return decoded(s); }),
                                       deliveryui::currencyText(), fmt);
    // summaryUI() builds this block and the split block alike; the object name is what tells them
    // apart.
    w->setObjectName(QStringLiteral("partUI"));
    return w;
}

QWidget *DeliveryDetailScreen::_detailSectionHeader(const QString &glyph, const QString &text)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    if (!glyph.isEmpty()) {
        auto *i = new QLabel(w);
        i->setPixmap(trevko::iconPixmap(glyph, 18, trevko::baseColor()));
        h->addWidget(i);
    }
    h->addWidget(label(text, 15, QFont::Bold), 1);
    return w;
}

// One row of icon, caption and value. With onTap the whole row becomes a tappable card, without it
// a plain widget. The object name is made from the translated caption, so it changes with the
// language.
QWidget *DeliveryDetailScreen::_detailInfoRow(const QString &glyph, const QString &caption, const QString &value,
                                              std::function<void()> onTap, int maxLines)
{
    // The cast gives both branches the same pointer type. onTap is tested before it is moved and
    // is not used afterwards.
    QWidget *w = onTap ? static_cast<QWidget *>(new deliveryui::TapCard(std::move(onTap))) : new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(glyph, 18, trevko::theme().hint));
    h->addWidget(i, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setSpacing(0);
    v->addWidget(label(caption, 12, QFont::Normal, trevko::theme().hint));
    QLabel *val = label(value, 14, QFont::DemiBold);
    val->setWordWrap(true);
    // Wrapped text is limited by height: with a line spacing of 18 pixels and maxLines 5 the label
    // gets at most 18 * 5 + 4 = 94 pixels, and anything beyond is cut off.
    val->setMaximumHeight(QFontMetrics(val->font()).lineSpacing() * maxLines + 4);
    val->setObjectName(QStringLiteral("info_") + caption);
    v->addWidget(val);
    h->addLayout(v, 1);
    return w;
}

QWidget *DeliveryDetailScreen::customerCard()
{
    const Order_DetailPojo &o = *m_order;
    QFrame *c = card(QStringLiteral("customerCard"));
    auto *v = new QVBoxLayout(c);
    v->addWidget(_detailSectionHeader(QStringLiteral("person"), txt("txt_customer_name")));
    const QString name = deliveryorder::plain(o.custName), phone = deliveryorder::plain(o.custPhone);
    // The tap handlers outlive this method, so they hold this pointer and copies of their texts.
    // They must not capture o, since a later getData() replaces the order it refers to.
    QPointer<DeliveryDetailScreen> self(this);
    // The section header above is drawn in any case; the row appears when at least one of name and
    // phone is there, and each takes its place only if it has text.
    if (!name.isEmpty() || !phone.isEmpty()) {
        auto *row = new QHBoxLayout;
        if (!name.isEmpty()) row->addWidget(_detailInfoRow(QStringLiteral("person"), txt("txt_customer_name"), name), 1);
        if (!phone.isEmpty())
            row->addWidget(_detailInfoRow(QStringLiteral("call"), txt("txt_customer_phone"), phone, [self, phone] {
                if (self) (void)self->call(phone);
            }), 1);
        v->addLayout(row);
    }
    const QString image = deliveryorder::plain(o.itemAlbumImgUrl);
    if (!image.isEmpty())
        v->addWidget(_detailInfoRow(QStringLiteral("image"), txt("view_img"), txt("view_img"), [self, image] {
            if (self) (void)trevkoAlert::openAlertDialog(self, new ImageDialog(std::nullopt, image));
        }));
    const deliveryorder::Rider rider = deliveryorder::riderOf(o.riderStatus, [this](const QString &s) { return decoded(s); });
    const QString driver = deliveryorder::plain(o.driverName);
    // Any one of driver name, rider phone or rider status brings up the whole section, including
    // the button for the rider's health check. Inside it, each row still needs its own text.
    if (!driver.isEmpty() || !rider.phone.isEmpty() || !rider.status.isEmpty()) {
        v->addWidget(rule());
        v->addWidget(_detailSectionHeader(QStringLiteral("delivery_dining"), txt("driver_name")));
        if (!driver.isEmpty()) v->addWidget(_detailInfoRow(QStringLiteral("badge"), txt("driver_name"), driver));
        if (!rider.phone.isEmpty()) {
            const QString riderPhone = rider.phone;
            v->addWidget(_detailInfoRow(QStringLiteral("call"), txt("txt_phone"), riderPhone, [self, riderPhone] {
                if (self) (void)self->call(riderPhone);
            }));
        }
        if (!rider.status.isEmpty()) v->addWidget(_detailInfoRow(QStringLiteral("info"), txt("driver_status"), rider.status));
        // The health check of the rider who collects the order.
        v->addWidget(_detailActionButton(QStringLiteral("rider_info"), txt("update_rider_info").toUpper(),
                                         QStringLiteral("health_and_safety"), trevko::baseColor()));
    }
    if (!deliveryorder::plain(o.appointmentStartTime).isEmpty())
        v->addWidget(_detailInfoRow(QStringLiteral("event"), txt("start_datetime"), *o.appointmentStartTime));
    if (!deliveryorder::plain(o.appointmentEndTime).isEmpty())
        v->addWidget(_detailInfoRow(QStringLiteral("event"), txt("end_datetime"), *o.appointmentEndTime));
    // The address needs both a text and the type "delivery". It has no tap handler and is given
    // five lines, as addresses run longer than the other values.
    if (!deliveryorder::plain(o.custAddress).isEmpty() && o.deliveryType == QStringLiteral("delivery"))
        v->addWidget(_detailInfoRow(QStringLiteral("place"), txt("delivery_address"), *o.custAddress, {}, 5));
    if (!o.splitData.empty()) v->addWidget(splitUI());
    // An unset status is also unequal to "4", so an order without one still shows the part
    // payments when its payMode is "-2".
    if (o.payMode == QStringLiteral("-2") && o.status != QStringLiteral("4")) v->addWidget(partUI());
    return c;
}

// Builds either bar from the same code; the flag picks the caption, the text and the target of the
// three buttons. Their names are the same in both bars, so a search for one has to start from
// prepBar or deliveryBar.
QWidget *DeliveryDetailScreen::minuteBar(bool preparation)
{
    auto *w = new QFrame;
    w->setObjectName(preparation ? QStringLiteral("prepBar") : QStringLiteral("deliveryBar"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(label(preparation ? txt("set_preparation_time") : txt("delivery_time"), 14, QFont::DemiBold), 1);
    auto *minus = new QToolButton(w);
    minus->setObjectName(QStringLiteral("minus"));
    minus->setIcon(trevko::icon(QStringLiteral("remove_circle_outline"), 24, trevko::baseColor()));
    minus->setAutoRaise(true);
    // Capturing this directly is enough here: the screen is also the context object, so Qt drops
    // the connection when the screen is destroyed.
    connect(minus, &QToolButton::clicked, this, [this, preparation] { stepMinutes(preparation, false); });
    h->addWidget(minus);
    // The unit is added only for display. The stored text stays without it, since stepMinutes()
    // works on that text.
    auto *value = new QPushButton((preparation ? m_prepMinutes : m_deliveryMinutes) + QStringLiteral(" Mins"), w);
    value->setObjectName(QStringLiteral("minutes"));
    value->setFlat(true);
    value->setFont(trevko::font(15, QFont::Bold));
    connect(value, &QPushButton::clicked, this, [this, preparation] { (void)typeMinutes(preparation); });
    h->addWidget(value);
    auto *plus = new QToolButton(w);
    plus->setObjectName(QStringLiteral("plus"));
    plus->setIcon(trevko::icon(QStringLiteral("add_circle_outline"), 24, trevko::baseColor()));
    plus->setAutoRaise(true);
    connect(plus, &QToolButton::clicked, this, [this, preparation] { stepMinutes(preparation, true); });
    h->addWidget(plus);
    return w;
}

// Ties the look of a button to its action name, which becomes both the object name and the
// argument of btnClick(). A new action therefore needs a branch there or a helper that understands
// it.
QWidget *DeliveryDetailScreen::_detailActionButton(const QString &action, const QString &text, const QString &glyph,
                                                   const QColor &color)
{
    auto *b = new QPushButton(trevko::icon(glyph, 18, Qt::white), text);
    b->setObjectName(QStringLiteral("action_") + action);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(42);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;font-weight:bold;"
                                    "font-size:13px;padding:0 6px;}")
                         .arg(trevko::css(color)));
    QPointer<DeliveryDetailScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self, action] {
        if (self) (void)self->btnClick(action);
    });
    return b;
}

// Lays out up to three rows: the delivery time, the print actions, and the helper's status buttons
// followed by the remaining actions. actionRows() decides which of its actions appear; this method
// only draws them.
QWidget *DeliveryDetailScreen::buttonUI()
{
    const deliveryorder::ActionRows rows = deliveryorder::actionRows(*m_order, m_isPlatform, m_businessType);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("buttonUI"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // A fixed label is shown as written, while any other is a key that is translated and put in
    // capitals.
    auto text = [](const deliveryorder::ActionButton &b) { return b.fixedLabel ? b.labelKey : trKey(b.labelKey).toUpper(); };
    auto glyph = [](const QString &action) {
        if (action == QLatin1String("print")) return QStringLiteral("print");
        if (action == QLatin1String("kitchen_print")) return QStringLiteral("soup_kitchen");
        if (action == QLatin1String("localPdfInvoice")) return QStringLiteral("picture_as_pdf");
        if (action == QLatin1String("item_out_of_stock")) return QStringLiteral("remove_shopping_cart");
        if (action == QLatin1String("update_order")) return QStringLiteral("edit");
        // Any action not named above gets this icon, so a new one is drawn with it until it has a
        // line of its own.
        return QStringLiteral("schedule");
    };
    if (rows.deliveryTime) {
        auto *r = new QHBoxLayout;
        r->addWidget(_detailActionButton(rows.deliveryTime->action, text(*rows.deliveryTime), glyph(rows.deliveryTime->action),
                                         trevko::orange()));
        v->addLayout(r);
    }
    if (!rows.printRow.empty()) {
        auto *r = new QHBoxLayout;
        for (const auto &b : rows.printRow) r->addWidget(_detailActionButton(b.action, text(b), glyph(b.action), trevko::baseColor()), 1);
        v->addLayout(r);
    }
    auto *r3 = new QHBoxLayout;
    r3->setSpacing(5);
    int n = 0;
    // Before a reply has built the helper there are no status buttons, and the row holds only the
    // actions that follow them.
    if (m_helper)
        for (QPushButton *b : m_helper->statusBtn()) {
            r3->addWidget(b, 1);
            ++n;
        }
    for (const auto &b : rows.afterStatus) {
        r3->addWidget(_detailActionButton(b.action, text(b), glyph(b.action), trevko::baseColor()), 1);
        ++n;
    }
    // A layout gets its owner when it is added to another. An empty row is not added, as it would
    // still take up spacing, so it has no owner and must be deleted here.
    if (n) v->addLayout(r3);
    else delete r3;
    return w;
}
