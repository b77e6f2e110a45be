/*
 * Shows one order from the outlet's server as a column of cards with a button bar, and runs the
 * actions offered on it. Settings are read first, then the order, then any goods returned on a
 * paid bill, with a redraw after each stage. The cards draw from m_order, m_returned and
 * m_rounding, so a builder needs m_order set before it runs. Buttons and the options sheet send an
 * action word to btnClick. Actions that change the order first call current, which replaces
 * m_order with the server's present copy or tells the caller to stop.
 */
#include "screens/orders/order_detail_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/loyalty_api.h"
#include "apis/order_api.h"
#include "apis/retail_api.h"
#include "apis/server_url.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "flows/delivery_order_helper.h"
#include "flows/order_dialogs.h"
#include "flows/server_order_after.h"
#include "flows/server_order_recheck.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "model/send_order_pojo.h"
#include "platform/url_launcher.h"
#include "print/other_print_receipt.h"
#include "rules/server_order_read.h"
#include "rules/order_settlement.h"
#include "rules/outlet_helper.h"
#include "rules/pay_mode_rules.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"
#include "rules/server_order_rules.h"
#include "screens/orders/cancelled_stock.h"
#include "screens/orders/customer_order_list_screen.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "screens/orders/sale_return_screen.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/flow_layout.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/edit_customer_dialog.h"
#include "ui/dialog/image_dialog.h"
#include "ui/order_items_ui.h"
#include "ui/print/digital_receipt_helper.h"
#include "ui/staff/pin_login_dialog.h"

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

// The initialiser runs during static initialisation, so both ways of opening the screen are in
// place without an explicit call. The bool exists only to give the lambda something to initialise.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("OrderDetailScreen"), [](const RouteTarget &t) {
        QString id;
        // The pointer form of any_cast gives null for a value of another type instead of throwing,
        // so a missing or mistyped argument leaves the id empty and the screen is still built.
        if (!t.values.empty())
            if (auto *s = std::any_cast<QString>(&t.values[0])) id = *s;
        return std::make_unique<OrderDetailScreen>(id);
    });
    // The side pane passes a refresh callback, which the route above does not. The widget is
    // handed over as a raw pointer with no parent given, so placing and owning it falls to the
    // receiver.
    CustomerOrderListScreen::setDetailPane(
        [](QString orderId, RouteCallback refresh) -> QWidget * { return new OrderDetailScreen(orderId, refresh); });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString trKey(const QString &key) { return trevko::tr(key); }
// Absent text and empty text become the same value here, so callers need a single isEmpty test
// where the difference does not matter.
QString plain(const OptText &v) { return v.value_or(QString()); }





QWidget *sectionHeader(const QString &glyph, const QString &text)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(glyph, 18, trevko::baseColor()));
    h->addWidget(i);
    h->addWidget(label(text, 15, QFont::Bold), 1);
    return w;
}

// The more-options sheet: three groups of action buttons, two a row; a
// button closes the sheet with its action word.
class OrderActionSheet : public QFrame {
public:
    // The background rule names this object, which keeps it from spreading to the child widgets as
    // an unqualified rule would. The first group stands above the heading, with the print and
    // share groups under it.
    explicit OrderActionSheet(const serverorder::ActionSheet &sheet)
    {
        setObjectName(QStringLiteral("OrderActionSheet"));
        setStyleSheet(QStringLiteral("#OrderActionSheet{background:%1;}").arg(trevko::css(trevko::theme().surface)));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(12, 0, 12, 12);
        QWidget *bar = orderWidgets::appBar(this, txt("more_options"));
        v->addWidget(bar);
        grid(v, sheet.first);
        v->addWidget(rule());
        QLabel *heading = label(txt("print_share_bill"), 14, QFont::Bold);
        heading->setObjectName(QStringLiteral("printShareHeading"));
        v->addWidget(heading);
        grid(v, sheet.print);
        grid(v, sheet.share);
    }

private:
    // A label marked fixed is shown as it stands, while others are translation keys. The buttons
    // in a row share its width equally through the stretch of 1, so a row holding a single button
    // lets it fill the width.
    void grid(QVBoxLayout *v, const std::vector<serverorder::ActionButton> &group)
    {
        for (const auto &row : serverorder::gridRows(group)) {
            auto *h = new QHBoxLayout;
            for (const auto &b : row) {
                const QColor color = b.red ? ColorHelper::DARKREDCLR() : trevko::baseColor();
                auto *btn = new QPushButton(b.fixedLabel ? b.label : trKey(b.label), this);
                btn->setObjectName(QStringLiteral("sheet_") + b.action);
                btn->setCursor(Qt::PointingHandCursor);
                btn->setMinimumHeight(44);
                btn->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;color:%1;border-radius:8px;font-weight:bold;"
                                                  "background:transparent;padding:0 8px;}")
                                       .arg(trevko::css(color)));
                // The click comes long after this loop has ended and its rows are gone, so the
                // lambda needs its own copy of the word rather than a reference to b.
                const QString action = b.action;
                // The result must hold a QString: openBtnSheet ignores a result of another type.
                connect(btn, &QPushButton::clicked, this, [this, action] { trevkoNav::closeDialog(this, QVariant(action)); });
                h->addWidget(btn, 1);
            }
            v->addLayout(h);
        }
    }
};

} // namespace

// The first redraw happens before anything is fetched, so the screen has content at once. getInfo
// is then started without being awaited: a QCoro task runs immediately up to its first suspension
// and carries on after the constructor returns, even though the task object is dropped.
OrderDetailScreen::OrderDetailScreen(QString orderId, RouteCallback refresh, QWidget *parent)
    : ServerOrderDetail(std::move(refresh), parent), m_orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("OrderDetailScreen"));
    redraw();
    (void)getInfo();
}

OrderDetailScreen::~OrderDetailScreen() = default;

// Reads the stored settings in one go before the first wait, then the two facts that need the
// outlet, and only then the order. Which buttons appear depends on m_settings, so a new setting
// should be filled in before the redraw below.
QCoro::Task<void> OrderDetailScreen::getInfo()
{
    // The widget can be destroyed while a coroutine is suspended, leaving this dangling. The
    // QPointer lives in the coroutine frame and turns null in that case, so it has to be tested
    // after a co_await before a member is touched. The other actions follow the same pattern.
    QPointer<OrderDetailScreen> self(this);
    auto yes = [](const char *k) { return KeyConst::retriveVal(QString::fromLatin1(k)); };
    auto text = [](const char *k) { return KeyConst::retriveString(QString::fromLatin1(k)); };
    m_settings.allowUpdateOrder = yes("allow_update_order");
    m_settings.businessType = text("type");
    m_settings.cashPrinter = yes("cashprinter");
    m_settings.kitchenPrinter = yes("kitchenprinter");
    m_settings.pcatKitchen = yes("pcatkitchen");
    m_settings.reprintKotRestrict = yes("reprint_kot_restrict");
    m_settings.reprintBillRestrict = yes("reprint_bill_restrict");
    m_restId = text("rest_id");
    m_restUniqId = text("rest_uniq_id");
    OutletHelper outlet;
    co_await outlet.getoutletInfo();
    if (!self) co_return;
    m_settings.tarvellon = outlet.checktarvellon();
    // The answer goes into a local first. Assigning straight into m_settings would write to the
    // screen before the check that it still exists.
    const bool sms = co_await outlet.smsavailable();
    if (!self) co_return;
    m_settings.smsAvailable = sms;
    m_settingsRead = true;
    redraw();
    co_await getData();
}

// Several reads can overlap, for instance when a refresh starts while the first request is still
// waiting. The ticket settles which one counts: once a second read has begun, the reply to the
// first is dropped, whichever of them arrives first.
QCoro::Task<void> OrderDetailScreen::getData()
{
    QPointer<OrderDetailScreen> self(this);
    const int ticket = m_reads.begin();
    const Json reply = co_await orderAPI::orderDetail(m_orderId);
    if (!self || !m_reads.isLatest(ticket)) co_return;
    // On a repeated read that brings no object, the earlier reply and order stay in use. The
    // failure marker is set only when there has been no reply at all.
    if (!reply.is_object()) {
        // No map at all: shown as a failed request, not as a marker that never ends.
        if (!m_reply) m_reply = Json{{"success", 102}};
        redraw();
        co_return;
    }
    m_reply = reply;
    // Codes 101 and 102 are answers without an order to parse. m_order is not cleared for them, so
    // an order read earlier remains.
    const QString code = api::successText(reply);
    if (code != QLatin1String("101") && code != QLatin1String("102")) {
        // A field of an unexpected type throws out of the conversion before m_order is assigned.
        // The reply is then replaced by the failure marker, so text that could not be read is not
        // treated as an answer.
        try {
            m_order = discountRule::serverOrder(reply);
        } catch (const RecordTypeError &e) {
            api::consoleLine(QStringLiteral("order detail unreadable: ") + QString::fromUtf8(e.what()));
            m_reply = Json{{"success", 102}};
        }
        // Rounding and bill discount are overwritten only when the order carries them. Otherwise
        // the members keep the value they had, which the totals card and reorderMap go on using.
        if (m_order) {
            const QString rounding = plain(m_order->roundingJson);
            if (!rounding.isEmpty()) m_rounding = RoundHelper::extractRoundJSON(rounding, this);
            if (const std::optional<double> per = serverorder::billDiscountPer(*m_order)) m_billDiscountPer = *per;
        }
    }
    redraw();
    // The order is drawn before the returns are asked for, so a slow or failed second request does
    // not hold it back. The same ticket is passed on, which makes a newer getData cancel this
    // follow-up too.
    if (m_order && m_order->orderDetails) co_await readReturns(ticket);
}

// Adds the returned goods to an order that is already drawn. The caller must have set m_order,
// since it is read here before the first wait. The id has to be a positive whole number: "128"
// goes through, while "A12" fails the conversion and ends the method.
QCoro::Task<void> OrderDetailScreen::readReturns(int ticket)
{
    QPointer<OrderDetailScreen> self(this);
    bool numeric = false;
    const qint64 id = m_orderId.toLongLong(&numeric);
    // Only a bill paid in full can have had lines returned for money.
    if (!numeric || id <= 0 || !serverorder::paidInFull(*m_order)) co_return;
    Json reply;
    // A failed request is only logged. The reply then stays a null Json, the object test below
    // fails, and m_returned keeps its earlier content.
    try {
        reply = co_await retailAPI::getOrderReturns(id);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("returns not read: ") + QString::fromUtf8(e.what()));
    }
    // The order is tested again as well as the screen and the ticket, because members may have
    // changed during the wait.
    if (!self || !m_reads.isLatest(ticket) || !m_order) co_return;
    if (!reply.is_object() || !reply.contains("returned") || !reply["returned"].is_object()) co_return;
    m_returned = salereturn::returnedSoFar(reply);
    redraw();
}

// Converts the returnable lines of the order into the form the return rules work on. The status
// badge and the rows under the items both start from this list, so they judge the same lines.
// m_order must be set.
std::vector<salereturn::Line> OrderDetailScreen::returnLines() const
{
    std::vector<salereturn::Line> out;
    for (const auto &m : serverorder::returnableLines(*m_order)) out.push_back(salereturn::lineOf(m));
    return out;
}

// --- drawing ---------------------------------------------------------------------------

QWidget *OrderDetailScreen::answeredBody()
{
    // An order that came without its list of lines is treated like no order. Past this test
    // m_order is set, which the card builders rely on when they dereference it unchecked.
    if (!m_order || !m_order->orderDetails) {
        // A refusal without an order: its message, or the generic text.
        const QString msg = m_reply->contains("message") && !(*m_reply)["message"].is_null()
                                ? rec::textForm((*m_reply)["message"])
                                : KeyConst::apiCatchErrorMsg(this);
        return deliveryui::centredText(msg, QStringLiteral("errorText"), 18);
    }
    return detailUI();
}

// Builds the widgets anew from the current members. The order of insertion is the order on screen:
// items, customer if there is one, totals, then part payments if the order shows them. The button
// bar is passed separately from the cards.
QWidget *OrderDetailScreen::detailUI()
{
    QWidget *header = headerCard();
    QList<QWidget *> cards{itemsCard()};
    if (serverorder::hasCustomerInfo(*m_order)) cards << customerCard();
    cards << calListUI();
    if (serverorder::showsParts(*m_order)) cards << partUI();
    return orderWidgets::detailColumn(header, cards, {buttonUI()});
}

// The time row, status badge, return badge and chip area are added only when they have something
// to show, so an order missing those values leaves no empty widgets behind.
QWidget *OrderDetailScreen::headerCard()
{
    const Order_DetailPojo &o = *m_order;
    QFrame *c = card(QStringLiteral("headerCard"));
    auto *v = new QVBoxLayout(c);
    auto *top = new QHBoxLayout;
    auto *col = new QVBoxLayout;
    QLabel *title = label(serverorder::headerTitle(o, trKey), 17, QFont::Bold);
    title->setObjectName(QStringLiteral("headerTitle"));
    title->setWordWrap(true);
    col->addWidget(title);
    if (!plain(o.orderTime).isEmpty()) {
        auto *row = new QHBoxLayout;
        auto *clock = new QLabel(c);
        clock->setPixmap(trevko::iconPixmap(QStringLiteral("schedule"), 14, trevko::theme().hint));
        row->addWidget(clock);
        QLabel *time = label(*o.orderTime, 13, QFont::Normal, trevko::theme().hint);
        time->setObjectName(QStringLiteral("orderTime"));
        row->addWidget(time, 1);
        col->addLayout(row);
    }
    top->addLayout(col, 1);
    const QString status = plain(o.status);
    // The badge depends on the status text rather than on the code: a code for which the helper
    // returns no text gets no badge.
    const QString statusText = OutletHelper().getOrderStatusTxt(status, this);
    if (!statusText.isEmpty())
        top->addWidget(deliveryui::chip(statusText, serverorder::statusColor(status), QStringLiteral("statusBadge")), 0, Qt::AlignTop);
    // A bill with goods taken back says so beside its status.
    const QString returned = salereturn::markText(salereturn::mark(returnLines(), m_returned));
    if (!returned.isEmpty())
        top->addWidget(deliveryui::chip(returned, ColorHelper::DARKREDCLR(), QStringLiteral("returnBadge")), 0, Qt::AlignTop);
    v->addLayout(top);
    const auto chips = serverorder::headerChips(o, m_platformTypes, trKey);
    if (!chips.empty()) {
        // The chips need a widget of their own because the flow layout is installed on it. Inside,
        // an icon and its chip share a small holder, so wrapping to a new row cannot part them.
        auto *wrap = new QWidget(c);
        wrap->setObjectName(QStringLiteral("headerChips"));
        auto *flow = new FlowLayout(6, 6, wrap);
        for (const auto &chip : chips) {
            auto *w = new QWidget(wrap);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(3);
            if (!chip.icon.isEmpty()) {
                auto *i = new QLabel(w);
                i->setPixmap(trevko::iconPixmap(chip.icon, 14, trevko::baseColor()));
                h->addWidget(i);
            }
            h->addWidget(deliveryui::chip(chip.text, trevko::baseColor(), QStringLiteral("chip_") + chip.name, w));
            flow->addWidget(w);
        }
        v->addWidget(wrap);
    }
    return c;
}

// Returned goods are listed under the ordered lines instead of altering them, so the card still
// shows what was ordered. An absent list of lines is passed on as an empty one.
QWidget *OrderDetailScreen::itemsCard()
{
    const Order_DetailPojo &o = *m_order;
    QFrame *c = card(QStringLiteral("itemsCard"));
    auto *v = new QVBoxLayout(c);
    v->addWidget(sectionHeader(QStringLiteral("menu"), txt("txt_items")));
    v->addWidget(rule());
    auto *lines = new OrderItemsUI(o.orderDetails.value_or(std::vector<OrderDetailPojo>{}), plain(o.status), c);
    lines->setObjectName(QStringLiteral("orderLines"));
    v->addWidget(lines);
    const QStringList back = salereturn::returnedRows(returnLines(), m_returned);
    if (!back.isEmpty()) {
        v->addWidget(rule());
        for (int i = 0; i < back.size(); ++i) {
            QLabel *row = label(back.at(i), 13, QFont::DemiBold, ColorHelper::DARKREDCLR());
            // A QLabel otherwise guesses the format from its content, and a dish name containing
            // something like a tag would be rendered as rich text instead of being shown as typed.
            row->setTextFormat(Qt::PlainText);
            row->setObjectName(QStringLiteral("returnedRow_%1").arg(i));
            v->addWidget(row);
        }
    }
    return c;
}

// The rules decide which rows exist and in what order. This method only lays them out, with the
// small label above its value, and wraps long values such as an address.
QWidget *OrderDetailScreen::customerCard()
{
    QFrame *c = card(QStringLiteral("customerCard"));
    auto *v = new QVBoxLayout(c);
    v->addWidget(sectionHeader(QStringLiteral("person"), txt("txt_customer_name")));
    v->addWidget(rule());
    for (const serverorder::InfoRow &r : serverorder::customerRows(*m_order)) {
        auto *w = new QWidget(c);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 2, 0, 2);
        auto *i = new QLabel(w);
        i->setPixmap(trevko::iconPixmap(r.icon, 18, trevko::theme().hint));
        h->addWidget(i, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        col->addWidget(label(trKey(r.labelKey), 12, QFont::Normal, trevko::theme().hint));
        QLabel *val = label(r.value, 14, QFont::DemiBold);
        val->setWordWrap(true);
        val->setObjectName(QStringLiteral("info_") + r.name);
        col->addWidget(val);
        h->addLayout(col, 1);
        v->addWidget(w);
    }
    return c;
}

// The grand total stands first in a tinted box, with the breakdown that leads to it below. The
// image link and the split of the bill follow only when the order has them. One formatter and one
// currency text serve the whole card, which keeps the amounts alike.
QWidget *OrderDetailScreen::calListUI()
{
    const Order_DetailPojo &o = *m_order;
    PrintFormat fmt(this);
    const QString currency = deliveryui::currencyText();
    QFrame *c = card(QStringLiteral("totalsCard"));
    auto *v = new QVBoxLayout(c);
    auto *grand = new QFrame(c);
    grand->setObjectName(QStringLiteral("grandTotalBox"));
    grand->setStyleSheet(QStringLiteral("#grandTotalBox{background:%1;border-radius:6px;}")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *gv = new QVBoxLayout(grand);
    gv->addWidget(trevkoOrder::calRow(txt("txt_grand_total"), deliveryui::amountText(currency, fmt, plain(o.grandTotal))));
    v->addWidget(grand);

    addBreakdown(v, c, serverorder::breakdownRows(o, m_rounding, trKey), currency, fmt);

    const QString image = plain(o.itemAlbumImgUrl);
    if (!image.isEmpty()) {
        auto *link = new QPushButton(QStringLiteral("View Image"), c);
        link->setObjectName(QStringLiteral("viewImage"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton{text-decoration:underline;color:%1;border:none;text-align:left;}")
                                .arg(trevko::css(trevko::baseColor())));
        // The dialog is opened from a click that may come much later, so the handler holds a
        // guarded pointer. The image address is copied, because m_order can be replaced by a later
        // read.
        QPointer<OrderDetailScreen> self(this);
        connect(link, &QPushButton::clicked, this, [self, image] {
            if (self) (void)trevkoAlert::openAlertDialog(self, new ImageDialog(std::nullopt, image));
        });
        v->addWidget(link, 0, Qt::AlignLeft);
    }
    if (!o.splitData.empty()) {
        QWidget *split = deliveryui::summaryUI(deliveryorder::splitRows(o, trKey), currency, fmt, c);
        split->setObjectName(QStringLiteral("splitUI"));
        v->addWidget(split);
    }
    return c;
}

QWidget *OrderDetailScreen::partUI()
{
    PrintFormat fmt(this);
    // Drawing this card also stores the sum of the paid parts, which whatsApp later subtracts from
    // the total. Moving or skipping this line would change the amount due in the shared receipt.
    m_paidParts = serverorder::paidPartsTotal(*m_order);
    // Every part paid so far counts toward what is still due.
    QWidget *w = deliveryui::summaryUI(
        deliveryorder::partRows(*m_order, trKey, [](const QString &s) { return deliveryorder::decodeText(s); }),
        deliveryui::currencyText(), fmt);
    w->setObjectName(QStringLiteral("partUI"));
    return w;
}

// The rules pick the main buttons from the order and the settings, so this bar has to be rebuilt
// when either changes. The round button for more options is added regardless, even if the rules
// return no main button.
QWidget *OrderDetailScreen::buttonUI()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("buttonUI"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    QPointer<OrderDetailScreen> self(this);
    for (const serverorder::ActionButton &b : serverorder::barButtons(*m_order, m_settings)) {
        // Two glyphs cover the bar: the printer for printBill and the payment sign for whatever
        // else the rules put there. A new bar action would get the payment sign unless this choice
        // is extended.
        const QString glyph = b.action == QLatin1String("printBill") ? QStringLiteral("print") : QStringLiteral("payments");
        auto *btn = new QPushButton(trevko::icon(glyph, 18, Qt::white), trKey(b.label).toUpper(), w);
        btn->setObjectName(QStringLiteral("bar_") + b.action);
        btn->setMinimumHeight(44);
        btn->setCursor(Qt::PointingHandCursor);
        btn->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;font-weight:bold;}")
                               .arg(trevko::css(trevko::baseColor())));
        const QString action = b.action;
        connect(btn, &QPushButton::clicked, this, [self, action] {
            if (self) (void)self->btnClick(action);
        });
        h->addWidget(btn, 1);
    }
    auto *more = new QToolButton(w);
    more->setObjectName(QStringLiteral("moreOptions"));
    more->setIcon(trevko::icon(QStringLiteral("more_horiz"), 24, Qt::white));
    more->setFixedSize(44, 44);
    more->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:22px;}").arg(trevko::css(trevko::baseColor())));
    connect(more, &QToolButton::clicked, this, [self] {
        if (self) (void)self->openBtnSheet();
    });
    h->addWidget(more);
    return w;
}

// --- actions -------------------------------------------------------------------------------

QCoro::Task<void> OrderDetailScreen::openBtnSheet()
{
    QPointer<OrderDetailScreen> self(this);
    if (!m_order) co_return;
    auto *sheet = new OrderActionSheet(serverorder::actionSheet(*m_order, m_platformTypes, m_settings));
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(this, sheet);
    // A sheet closed without a choice gives no result or one that is not text, and nothing is run.
    // The action starts only after the sheet has closed, so its own dialogs do not open on top of
    // it.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    co_await btnClick(r->toString());
}

// Translates an action word into its method. The test for m_order here is what allows the methods
// below to dereference it at their start. The word is taken by value because callers drop the
// task, and a reference could outlive the string it points to while the action waits.
QCoro::Task<void> OrderDetailScreen::btnClick(QString action)
{
    if (!m_order) co_return;
    if (action == QLatin1String("printBill")) co_await printBill();
    else if (action == QLatin1String("invoice")) co_await invoice();
    else if (action == QLatin1String("localPdfInvoice")) co_await _generateLocalPdf();
    else if (action == QLatin1String("whatsApp")) co_await whatsApp();
    else if (action == QLatin1String("shareBill")) DigitalReceiptHelper().share(*m_order);
    else if (action == QLatin1String("sendSMS")) {
        DigitalReceiptHelper helper;
        co_await helper.sendSMS(*m_order, this);
    } else if (action == QLatin1String("sendEmail")) {
        DigitalReceiptHelper helper;
        co_await helper.sendOrderEmail(m_orderId, plain(m_order->custEmail), this);
    } else if (action == QLatin1String("cancelOrder")) co_await cancelOrder();
    else if (action == QLatin1String("changePaymentType")) co_await changePaymentType();
    else if (action == QLatin1String("partial")) co_await partial();
    else if (action == QLatin1String("updateCustomer")) co_await updateCustomer();
    else if (action == QLatin1String("retailReturn")) co_await openReturnScreen();
    else if (action == QLatin1String("updateOrder")) co_await updateOrder();
    else if (action == QLatin1String("reOrder")) co_await reOrder();
    // "kitchenPrint" and unknown words: nothing.
}

// Converts the order into the record that the receipt printer takes and marks it as a duplicate.
// Conversion and printing share one try block, so a failure in either is logged to the console and
// does not reach the user as a message.
QCoro::Task<void> OrderDetailScreen::printBill()
{
    try {
        OtherPrintReceipt printer(this, PrintFormat::pOrderdetail);
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(*m_order));
        args.dupRec = true;
        co_await printer.createOtherReceiptData(args);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("duplicate receipt not printed: ") + QString::fromUtf8(e.what()));
    }
}

// Prefers the invoice address the order already has and asks the server to generate one only when
// that is empty. A generated address is used for this call and not written into m_order. A reply
// without a usable file_url ends the action without opening anything.
QCoro::Task<void> OrderDetailScreen::invoice()
{
    QPointer<OrderDetailScreen> self(this);
    QString address = plain(m_order->invoiceUrl);
    if (address.isEmpty()) {
        const Json reply = co_await orderAPI::generateInvoice(m_orderId, this);
        if (!self) co_return;
        if (!reply.is_object() || !reply.contains("file_url") || reply["file_url"].is_null()) co_return;
        address = rec::textForm(reply["file_url"]);
    }
    // The address comes from the order or a reply: only the outlet server's web addresses open.
    if (!api::isOpenableServerUrl(address)) co_return;
    UrlLauncher &launcher = UrlLauncher::current();
    (void)co_await launcher.launch(QUrl(address));
}

QCoro::Task<void> OrderDetailScreen::_generateLocalPdf()
{
    // The copy serves only to name the file. When the order has no number, the screen's id is put
    // into it so that the name can still be built, while the PDF itself is made from the unchanged
    // m_order.
    Order_DetailPojo forName = *m_order;
    if (plain(forName.orderNo).isEmpty()) forName.orderId = m_orderId;
    const QString fileName = deliveryorder::pdfFileName(forName);
    co_await shareLocalPdf(*m_order, fileName);
}

// Builds the receipt record from the order and completes it with the outlet and user held in the
// settings. Unlike in printBill, a failed conversion is shown to the user, and nothing is shared.
QCoro::Task<void> OrderDetailScreen::whatsApp()
{
    std::shared_ptr<SendOrderPojo> record;
    try {
        record = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(*m_order));
    } catch (const std::exception &e) {
        ApiResponse().showMsg(this, QString::fromUtf8(e.what()));
        co_return;
    }
    record->orderId = m_orderId;
    record->restUniqueId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    record->restaurantId = KeyConst::retriveString(QStringLiteral("rest_id"));
    record->userId = KeyConst::retriveString(QStringLiteral("waiterid"));
    record->userName = KeyConst::retriveString(QStringLiteral("username"));
    // The paid sum was stored when the parts card was drawn. With a total of 500 and parts of 200,
    // the record carries 300 as still due. Without paid parts the field is left as the conversion
    // set it.
    if (m_paidParts > 0) {
        PrintFormat fmt(this);
        record->partAmtDue = fmt.setFormat(rec::numberText(ordertext::num(m_order->grandTotal) - m_paidParts));
    }
    DigitalReceiptHelper helper;
    co_await helper.shareOnWA(record, this, PrintFormat::pOrderdetail);
}

// Identifies this order's entry in the outbox so that a change accepted by the server can be
// repeated there. The two callers in this class ask for the key without the time.
serverorder::OutboxKey OrderDetailScreen::outboxKey(bool withTime) const
{
    return serverorder::outboxKeyOf(*m_order, withTime);
}

// Reads the order again and compares it with the copy on screen before an action relies on it.
// True means m_order and m_returned now hold the fresh values. False means the caller must stop,
// and refreshLayout has already been awaited if the screen still exists. The parameter hides the
// method of the same name within this body.
QCoro::Task<bool> OrderDetailScreen::current(bool readReturns)
{
    QPointer<OrderDetailScreen> self(this);
    if (!m_order) co_return false;
    const orderrecheck::Fetch fetch = orderrecheck::historyFetch(m_orderId);
    // A copy is compared, not the member, because another read may replace m_order while this one
    // is waiting.
    const Order_DetailPojo seen = *m_order;
    orderrecheck::Options opts;
    opts.readReturns = readReturns;
    const std::optional<orderrecheck::Current> now = co_await orderrecheck::recheck(this, fetch, seen, m_orderId, opts);
    if (!self) co_return false;
    if (!now) {
        co_await refreshLayout();
        co_return false;
    }
    m_order = now->order;
    m_returned = now->returned;
    co_return true;
}

// The checks run from cheapest to dearest: the date rule, then the PIN if the outlet has it
// enabled, then the fresh read, then the cancel dialog. A failure at one step leaves the order
// untouched by the later ones.
QCoro::Task<void> OrderDetailScreen::cancelOrder()
{
    QPointer<OrderDetailScreen> self(this);
    if (serverorder::cancelRestricted(*m_order, KeyConst::retriveString(QStringLiteral("cancel_previous_date_orders_status")),
                                      Clock::current().now().date())) {
        ApiResponse().showMsg(this, txt("cancel_order_restriction_msg"));
        co_return;
    }
    if (KeyConst::retriveString(QStringLiteral("pin_cancel_order_status")) == QLatin1String("enable")) {
        // The success callback must be in the parameters before the dialog exists, so it captures
        // a shared holder that is filled right after construction. The QPointer inside makes the
        // callback do nothing once the dialog has been destroyed.
        auto holder = std::make_shared<QPointer<PinLoginDialog>>();
        PinLoginDialog::Params p;
        p.pin = KeyConst::retriveString(QStringLiteral("pin_cancel_order"));
        p.title = txt("cancel_order");
        p.prompt = txt("txt_are_sure");
        p.message = txt("alert_msg_cancel_order");
        p.allowCard = true;
        p.onSuccess = [holder] {
            if (*holder) trevkoNav::closeDialog(*holder, QVariant(true));
        };
        auto *pin = new PinLoginDialog(std::move(p));
        *holder = pin;
        const DialogResult r = co_await trevkoAlert::openAlertDialog(this, pin);
        if (!self || !r || !r->toBool()) co_return;
    }
    // The fresh read comes after the PIN, so changes made while the user was typing are noticed.
    // Returns are read too, because the cancel dialog is given what has already been taken back.
    const bool same = co_await current(true);
    if (!self || !same) co_return;
    co_await openCancelDialog();
}

// No answer, or one marked updated, ends here without a change. An answer marked changed leads to
// a refresh only. What remains is a completed cancellation, and only then is the local order
// altered.
QCoro::Task<void> OrderDetailScreen::openCancelDialog()
{
    QPointer<OrderDetailScreen> self(this);
    orderdialogs::CancelOrderArgs args;
    args.order = *m_order;
    args.orderId = m_orderId;
    args.isUpdate = false;
    args.returned = m_returned;
    const std::optional<orderdialogs::CancelOrderAnswer> answer = co_await orderdialogs::openCancelOrder(this, args);
    if (!self || !answer || answer->updated) co_return;
    if (answer->changed) {
        co_await refreshLayout();
        co_return;
    }
    // Status 4 is the cancelled state. It is set before afterCancel is called, so the order passed
    // on for the stock handling already counts as cancelled.
    m_order->status = QStringLiteral("4");
    m_order->statusText = txt("status_cancel");
    cancelledStock::afterCancel(*m_order, m_orderId, answer->inventory, window());
    co_await refreshLayout();
}

// The PIN comes first if enabled, then the fresh read, so the dialog starts from the payment mode
// and total the server has now.
QCoro::Task<void> OrderDetailScreen::changePaymentType()
{
    QPointer<OrderDetailScreen> self(this);
    if (KeyConst::retriveString(QStringLiteral("pin_change_paymode_status")) == QLatin1String("enable")) {
        PinLoginDialog *pin = PinLoginDialog::forPinKey(QStringLiteral("pin_change_paymode"), txt("change_payment_type"), QString());
        const DialogResult r = co_await trevkoAlert::openAlertDialog(this, pin);
        if (!self || !r || !r->toBool()) co_return;
    }
    const bool same = co_await current(false);
    if (!self || !same) co_return;
    orderdialogs::ChangePaymentTypeArgs args;
    args.payMode = plain(m_order->payMode);
    args.paymentMode = plain(m_order->paymentMode);
    args.orderId = m_orderId;
    args.orderNo = plain(m_order->orderNo);
    args.token = plain(m_order->token);
    args.grandTotal = plain(m_order->grandTotal);
    args.extraCharges = m_order->extraCharges;
    args.roundingJson = m_order->roundingJson;
    // This is built from the order that current has just fetched, so the dialog can check against
    // that state again at the moment of the change.
    args.reread = orderrecheck::Reread(orderrecheck::historyFetch(m_orderId), *m_order, m_orderId);
    const std::optional<PaymentMode> mode = co_await orderdialogs::openChangePaymentType(this, args);
    if (!self) co_return;
    // The refusal is tested before the mode: a refused change refreshes the screen even when the
    // dialog returned no mode, while a plain dismissal leaves everything alone.
    if (args.reread.refused()) {
        co_await refreshLayout();
        co_return;
    }
    if (!mode) co_return;
    // The type goes to paymentMode and the id to payMode. The outbox entry stores the same pair as
    // pay_mode_text and pay_mode, so the two assignments and the rewrite have to stay in step.
    m_order->paymentMode = plain(mode->type);
    m_order->payMode = plain(mode->id);
    serverorder::rewriteOutbox(outboxKey(false), Json{{"pay_mode", ss(plain(mode->id))}, {"pay_mode_text", ss(plain(mode->type))}});
    co_await refreshLayout();
}

// Pays the remaining balance as one more part. Confirmation and choice of mode come before the
// fresh read, so the amount is worked out as late as possible, just before money is taken.
QCoro::Task<void> OrderDetailScreen::partial()
{
    QPointer<OrderDetailScreen> self(this);
    const DialogResult yes = co_await trevkoAlert::openAlertDialog(this, new ConfirmationAlert(txt("txt_are_sure"), txt("alert_complete_payment")));
    if (!self || !yes || yes->toString() != QLatin1String("yes")) co_return;
    // The balance is a part: only the modes that can pay a part are offered.
    const std::vector<PaymentMode> modes = paymodes::partModes(DBPaymentType::getPaymenttype());
    const std::optional<PaymentMode> mode = co_await orderdialogs::openPaymentMode(this, modes, std::nullopt);
    if (!self || !mode) co_return;
    // The chosen mode is tested again although the list was already filtered, so a mode meant for
    // whole bills cannot pay a balance.
    if (paymodes::wholeBillOnly(*mode)) co_return;
    // The balance is worked out from the parts the server has now.
    const bool same = co_await current(false);
    if (!self || !same) co_return;
    // The fresh order may show that the balance has been paid in the meantime. Stopping here keeps
    // it from being collected twice.
    if (!serverorder::showsCompletePayment(*m_order)) co_return;
    PrintFormat fmt(this);
    // The sum is taken from the order just read, not from m_paidParts, which dates from the last
    // drawing. With a total of 500 and parts of 200 on the server, the amount becomes 300.
    const double paid = serverorder::paidPartsTotal(*m_order);
    const QString amount = fmt.setFormat(rec::numberText(ordertext::num(m_order->grandTotal) - paid));
    // The balance in a terminal mode is taken at the terminal first; one
    // taken on a try whose update failed settles this one.
    settlement::Try t;
    t.mode = *mode;
    t.orderNo = plain(m_order->orderNo);
    t.token = plain(m_order->token);
    t.amount = amount;
    t.context = this;
    const settlement::Step step = co_await settlement::terminalStep(t, settlement::forOrder(m_orderId));
    if (!self || !step.go) co_return;
    // One timestamp is made and used both for the new entry in the list and for the request, so
    // the two agree to the second.
    const QString paidAt = Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const std::optional<QString> list = serverorder::completedPartList(*m_order, *mode, amount, paidAt, step.txn);
    if (!list) co_return;
    co_await updatePart(*list, paidAt);
}

// Sends the completed list of parts and, on success, brings the outbox and the local order into
// line with it. On a refusal neither is changed, and the server's message is shown if it sent one.
QCoro::Task<void> OrderDetailScreen::updatePart(QString list, QString paidAt)
{
    QPointer<OrderDetailScreen> self(this);
    // The id is copied before the wait because the line that settles the terminal payment must
    // work without touching the screen.
    const QString orderId = m_orderId;
    const std::optional<Json> reply = co_await orderAPI::updatePayment(m_orderId, list, paidAt, this);
    // This comes before the check on the screen: an accepted update must be recorded even if the
    // user has left, or the terminal payment would stay open for a later try. A failed update
    // leaves it open for exactly that use.
    if (reply && reply->is_object() && api::successText(*reply) == QLatin1String("1")) settlement::settled(orderId);
    if (!self || !reply || !reply->is_object()) co_return;
    if (api::successText(*reply) == QLatin1String("1")) {
        serverorder::rewriteOutbox(outboxKey(false), Json{{"part_payment_amt", ss(list)}, {"part_payment_flag", "no"}});
        m_order->partPaymentAmt = list;
        m_order->partPaymentFlag = QStringLiteral("no");
        co_await refreshLayout();
        co_return;
    }
    if (reply->contains("message") && !(*reply)["message"].is_null())
        ApiResponse().showMsg(this, rec::textForm((*reply)["message"]));
}

// Fills the dialog from the order and copies the saved name, phone, tax id, email and address
// back. The redraw shows them at once, without waiting for the refresh that follows.
QCoro::Task<void> OrderDetailScreen::updateCustomer()
{
    QPointer<OrderDetailScreen> self(this);
    CustomerPojo c;
    c.name = m_order->custName;
    c.phoneNo = m_order->custPhone;
    c.address = m_order->custAddress;
    c.email = m_order->custEmail;
    c.taxId = m_order->custTaxId;
    c.customerCustomFields = m_order->customerCustomFields;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new EditCustomerDialog(c, m_orderId));
    if (!self || !r || !r->canConvert<CustomerPojo>()) co_return;
    const CustomerPojo saved = r->value<CustomerPojo>();
    m_order->custName = saved.name;
    m_order->custPhone = saved.phoneNo;
    m_order->custTaxId = saved.taxId;
    m_order->custEmail = saved.email;
    m_order->custAddress = saved.address;
    redraw();
    co_await refreshLayout();
}

QCoro::Task<void> OrderDetailScreen::openReturnScreen()
{
    QPointer<OrderDetailScreen> self(this);
    // Offered only on a bill paid in full; nothing to refund otherwise.
    if (!m_order->orderDetails || !serverorder::paidInFull(*m_order)) co_return;
    // The fresh read includes the returns, since the quantities already taken back limit what can
    // still be returned. The conditions are tested again afterwards, now also for a cancelled
    // order.
    const bool same = co_await current(true);
    if (!self || !same) co_return;
    if (!m_order->orderDetails || !serverorder::paidInFull(*m_order) || m_order->status == QStringLiteral("4")) co_return;
    bool ok = false;
    const qint64 id = m_orderId.toLongLong(&ok);
    // Both values are copied because the work after the return must still be possible when this
    // screen has been destroyed while the return screen was open.
    const Order_DetailPojo order = *m_order;
    std::map<QString, int> returned = m_returned;
    // An id that is not a number is passed as 0. The lines offered come from the same copied order
    // that setOrder receives.
    auto *screen = new SaleReturnScreen(plain(order.orderNo), ok ? id : 0, plain(order.custName),
                                        serverorder::returnableLines(order));
    screen->setOrder(order);
    const DialogResult r = co_await SaleReturnScreen::open(this, screen);
    if (!r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QVariantMap result = r->toMap();
    if (result.value(QStringLiteral("status")).toString() != QLatin1String("returned")) co_return;
    // Reelo hears of the bill that is left, whether or not this screen still is.
    for (const QVariant &line : result.value(QStringLiteral("items")).toList()) {
        const QVariantMap l = line.toMap();
        // Adds this return to the earlier ones. A dish with 1 already taken back and 2 returned
        // now ends at 3, and a dish not yet in the map starts from 0.
        returned[l.value(QStringLiteral("dish_id")).toString()] += l.value(QStringLiteral("qty")).toInt();
    }
    orderafter::afterReturn(order, returned);
    if (self) co_await refreshLayout();
}

// An order that cannot be updated is refused with a message before any request. After the fresh
// read the test is repeated, this time ending quietly, because current has just replaced the
// order.
QCoro::Task<void> OrderDetailScreen::updateOrder()
{
    QPointer<OrderDetailScreen> self(this);
    if (!serverorder::canUpdate(*m_order)) {
        ApiResponse().showMsg(this, txt("update_order_alert_msg"));
        co_return;
    }
    // The update screen offers the lines the order has now.
    const bool same = co_await current(false);
    if (!self || !same) co_return;
    if (m_order->status == QStringLiteral("4") || !serverorder::canUpdate(*m_order)) co_return;
    QVariantMap args;
    // The variant holds its own copy of the order, so the update screen works on a fixed state
    // even if m_order is replaced behind it.
    args.insert(QStringLiteral("detail"), QVariant::fromValue(*m_order));
    args.insert(QStringLiteral("id"), m_orderId);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("UpdateOrder"), args);
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString answer = r->toString();
    // Both words lead to a plain refresh. For cancelled, the status is set and drawn first, so the
    // cancellation is visible before the refresh completes.
    if (answer == QLatin1String("updated") || answer == QLatin1String("changed")) {
        co_await refreshLayout();
    } else if (answer == QLatin1String("cancelled")) {
        m_order->status = QStringLiteral("4");
        m_order->statusText = txt("status_cancel");
        redraw();
        co_await refreshLayout();
    }
}

// Packs the order for being entered again: the dish ids, the lines and the action word. Dishes are
// looked up in the local database by id, and the bill discount read with the order is passed
// along. Without an order the map is empty.
QVariantMap OrderDetailScreen::reorderMap()
{
    QVariantMap map;
    if (!m_order) return map;
    PrintFormat fmt(this);
    QPointer<OrderDetailScreen> self(this);
    const serverorder::Reorder r = serverorder::reorder(*m_order, m_billDiscountPer, fmt, [self](const QString &id) {
        return DBDishes::getDishData(id, self.data());
    });
    QVariantList ids, items;
    // The cast fixes the type stored in the variant. int64_t is a different built-in type from one
    // platform to another, and a reader testing the variant's type would otherwise see different
    // results.
    for (int64_t id : r.ids) ids << QVariant::fromValue<qlonglong>(id);
    for (const DishOrderPojo &l : r.items) items << QVariant::fromValue(l);
    map.insert(QStringLiteral("ids"), ids);
    map.insert(QStringLiteral("items"), items);
    map.insert(QStringLiteral("action"), QStringLiteral("reorder"));
    return map;
}

// No value means the fresh read failed or the screen is gone, which differs from an empty map.
// reorderMap runs only after the check, so it packs the order that current has just stored.
QCoro::Task<std::optional<QVariantMap>> OrderDetailScreen::reorderNow()
{
    QPointer<OrderDetailScreen> self(this);
    // The lines are those the order has now, not those of an older copy.
    const bool same = co_await current(false);
    if (!self || !same) co_return std::nullopt;
    co_return reorderMap();
}

QCoro::Task<void> OrderDetailScreen::reOrder()
{
    QPointer<OrderDetailScreen> self(this);
    const std::optional<QVariantMap> map = co_await reorderNow();
    if (!self || !map) co_return;
    // The map becomes the result of this page for whoever opened it. Popping is the last step,
    // since the screen may not outlast it.
    trevkoNav::pop(this, QVariant(*map));
}
