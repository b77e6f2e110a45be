/*
 * Shows the lines of a server order for ticking and takes the ticked ones on to a cancel or a
 * repricing. A tap runs toggle(), then cal(), then redraw(), so the rows and the grand total are
 * always built from m_ticked and m_totals. onContinue() first rechecks the order with the server;
 * with all shown lines ticked it cancels the order, otherwise taxCal() packs the input for the
 * payment dialog. The page closes with "changed", "cancelled" or "updated" as its result.
 */
#include "screens/orders/update_order_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "database/key_const.h"
#include "flows/order_dialogs.h"
#include "flows/server_order_recheck.h"
#include "helper/color_helper.h"
#include "model/send_order_pojo.h"
#include "provider/place_order_provider.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "screens/orders/cancelled_stock.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

using orderWidgets::label;

// Initialising this constant registers the route as a side effect, before anything asks for the
// screen by name; the value itself carries no information.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("UpdateOrderScreen"), [](const RouteTarget &t) {
        Order_DetailPojo order;
        QString id;
        // The order comes first and its id second. The pointer form of any_cast gives null on
        // another type instead of throwing, so a missing or differently typed value leaves the
        // empty default. The type must match exactly: an id passed as a char pointer would not be
        // taken.
        if (t.values.size() > 0)
            if (auto *o = std::any_cast<Order_DetailPojo>(&t.values[0])) order = *o;
        if (t.values.size() > 1)
            if (auto *s = std::any_cast<QString>(&t.values[1])) id = *s;
        return std::make_unique<UpdateOrderScreen>(order, id);
    });
    return true;
}();

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString plain(const OptText &v) { return v.value_or(QString()); }
// Absent and empty count alike, so a false result also means the optional may be dereferenced, as
// orderRow() does.
bool blank(const OptText &v) { return !v || v->isEmpty(); }


// A tappable row.
class TapRow : public QFrame {
public:
    explicit TapRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The base handler has to come first, since the row may no longer exist once the tap has
        // run.
        QFrame::mouseReleaseEvent(e);
        if (m_onTap) {
            const auto tap = m_onTap; // the row may go in the redraw
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

UpdateOrderScreen::UpdateOrderScreen(Order_DetailPojo order, QString orderId, QWidget *parent)
    : QWidget(parent), m_order(std::move(order)), m_orderId(std::move(orderId))
{
    setObjectName(QStringLiteral("UpdateOrderScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The live provider's setting wins over the stored one, which is read just when there is no
    // provider. Anything but the exact text "true" counts as off.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) m_priceWt = p->showPriceWt == QLatin1String("true");
    else m_priceWt = KeyConst::retriveString(QStringLiteral("show_pricewt")) == QLatin1String("true");
    // Until the first tap the total shown is the order's own; from then on cal() supplies it.
    m_totals.grand = ordertext::num(m_order.grandTotal);
    m_shown = updateorder::filterItems(m_order);
    redraw();
}

// A second tap on the same id takes it out again, so an id is in m_ticked at most once.
// onContinue() relies on this when it compares the number of ticks with the number of lines.
void UpdateOrderScreen::toggle(const QString &lineId)
{
    if (m_ticked.contains(lineId)) m_ticked.removeAll(lineId);
    else m_ticked << lineId;
    cal();
}

void UpdateOrderScreen::cal()
{
    // The totals must be replaced before the redraw, which prints m_totals.grand, and taxCal()
    // later reads the same values.
    m_totals = updateorder::cal(m_shown, m_ticked);
    redraw();
}

// Takes the sums from m_totals as the last cal() left them and recalculates the taxes alone.
// m_returned must already hold the recheck's answer, so this is called after it. The order goes
// along whole, with the ticked lines named in cancelIds.
RepricingInput UpdateOrderScreen::taxCal()
{
    RepricingInput in;
    in.taxes = updateorder::taxCal(m_shown, m_ticked);
    for (const Tax &t : in.taxes) api::consoleLine(plain(t.taxName) + QLatin1Char(' ') + plain(t.taxValue));
    in.grand = rec::numberText(m_totals.grand);
    in.sub = rec::numberText(m_totals.sub);
    in.itemDisc = m_totals.itemDisc;
    in.offerId = m_totals.offerIds;
    in.order = m_order;
    in.orderId = m_orderId;
    // Ticks on the ids 12 and 15, in that order, give "12,15".
    in.cancelIds = m_ticked.join(QLatin1Char(','));
    in.returned = m_returned;
    return in;
}

QCoro::Task<void> UpdateOrderScreen::onContinue()
{
    // The screen can be closed during any of the awaits below, so `self` is tested after each one
    // before a member is used.
    QPointer<UpdateOrderScreen> self(this);
    if (m_ticked.isEmpty()) {
        ApiResponse().showMsg(this, txt("select_min_one_item"));
        co_return;
    }
    // The lines and what was paid as the server has them now, and what
    // returns gave back already: the refund counts them.
    const orderrecheck::Fetch fetch = orderrecheck::historyFetch(m_orderId);
    const Order_DetailPojo seen = m_order;
    orderrecheck::Options opts;
    opts.readReturns = true;
    const std::optional<orderrecheck::Current> now = co_await orderrecheck::recheck(this, fetch, seen, m_orderId, opts);
    if (!self) co_return;
    if (!now) {
        // The order's detail shows it as it is now.
        trevkoNav::pop(this, QVariant(QStringLiteral("changed")));
        co_return;
    }
    // Stored before the paths split, because both the cancel arguments and taxCal() read it.
    m_returned = now->returned;
    // With three lines shown, three ticks mean cancelling the order and two mean repricing it.
    // Lines that filterItems() left out of m_shown don't count.
    if (m_ticked.size() == int(m_shown.size())) {
        const DialogResult yes = co_await trevkoAlert::openAlertDialog(
            this, new ConfirmationAlert(txt("alert_titlecancel_order"), txt("alert_msg_cancel_order")));
        // Closing the dialog in any other way leaves the screen open with its ticks.
        if (!self || !yes || yes->toString() != QLatin1String("yes")) co_return;
        if (KeyConst::retriveString(QStringLiteral("pin_cancel_order_status")) == QLatin1String("enable")) {
            WaiterLoginDialog::Params p;
            p.title = txt("type_outlet_pin");
            p.pin = KeyConst::retriveString(QStringLiteral("pin_cancel_order"));
            p.allowCard = true;
            const DialogResult pin = co_await trevkoAlert::openAlertDialog(this, WaiterLoginDialog::closingOnSuccess(std::move(p)));
            // The type is checked first because QVariant::toBool() also turns most non-empty
            // strings into true; only a real bool true lets the cancel go on.
            if (!self || !pin || pin->userType() != QMetaType::Bool || !pin->toBool()) co_return;
        }
        orderdialogs::CancelOrderArgs args;
        args.order = m_order;
        args.orderId = m_orderId;
        args.returned = m_returned;
        const std::optional<orderdialogs::CancelOrderAnswer> answer = co_await orderdialogs::openCancelOrder(this, args);
        if (!self || !answer || answer->updated) co_return;
        // This exit comes before afterCancel(), so the follow-up of a cancel is not run for an
        // order that came back as changed.
        if (answer->changed) {
            trevkoNav::pop(this, QVariant(QStringLiteral("changed")));
            co_return;
        }
        // A cancel like the detail's own: the stored copy, the stock, Reelo.
        cancelledStock::afterCancel(m_order, m_orderId, answer->inventory, window());
        trevkoNav::pop(this, QVariant(QStringLiteral("cancelled")));
        co_return;
    }
    const RepricingInput input = taxCal();
    const bool updated = co_await orderdialogs::openUpdatePaymentMode(this, input);
    // A false answer keeps the page and its ticks, so the user can change them and continue again.
    if (!self || !updated) co_return;
    trevkoNav::pop(this, QVariant(QStringLiteral("updated")));
}

void UpdateOrderScreen::redraw()
{
    // A tap gets here from inside the old row's mouse handler, so the old rows must not be deleted
    // on the spot.
    deliveryui::retire(m_content);
    auto *content = new QWidget(this);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(orderWidgets::appBar(this, txt("select_return_items")));
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("lines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    for (const OrderDetailPojo &l : m_shown) rv->addWidget(orderRow(l));
    rv->addStretch(1);
    // `rows` was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(rows);
    v->addWidget(scroll, 1);

    PrintFormat fmt(this);
    auto *bottom = new QWidget(content);
    auto *bv = new QVBoxLayout(bottom);
    QWidget *total = trevkoOrder::calRow(txt("txt_grand_total"), fmt.setFormat(rec::numberText(m_totals.grand)));
    total->setObjectName(QStringLiteral("grandTotalRow"));
    bv->addWidget(total);
    auto *go = new QPushButton(txt("btn_continue"), bottom);
    go->setObjectName(QStringLiteral("btn_continue"));
    go->setMinimumHeight(46);
    go->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;font-weight:bold;}")
                          .arg(trevko::css(trevko::baseColor())));
    QPointer<UpdateOrderScreen> self(this);
    connect(go, &QPushButton::clicked, this, [self] {
        // Dropping the task doesn't stop the work: a QCoro coroutine starts at once and runs on
        // without its Task object.
        if (self) (void)self->onContinue();
    });
    bv->addWidget(go);
    v->addWidget(bottom);
    m_content = content;
    m_root->addWidget(content);
    content->show();
}

// The tick is read from m_ticked while the row is built and never altered in place; a tap leads to
// a new row.
QWidget *UpdateOrderScreen::orderRow(const OrderDetailPojo &l)
{
    PrintFormat fmt(this);
    const QString id = plain(l.orderdetailid);
    const bool ticked = m_ticked.contains(id);
    QPointer<UpdateOrderScreen> self(this);
    // The id is captured by value, since the tap comes long after the reference `l` has gone out
    // of scope.
    auto *row = new TapRow([self, id] {
        if (self) self->toggle(id);
    });
    row->setObjectName(QStringLiteral("row_") + id);
    auto *h = new QHBoxLayout(row);
    auto *box = new QLabel(row);
    box->setObjectName(QStringLiteral("check"));
    box->setPixmap(trevko::iconPixmap(ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), 22,
                                      ticked ? trevko::baseColor() : trevko::theme().hint));
    box->setAccessibleName(ticked ? QStringLiteral("ticked") : QStringLiteral("empty"));
    h->addWidget(box, 0, Qt::AlignTop);
    auto *texts = new QWidget(row);
    auto *col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    QString name = plain(l.dishname);
    // Weight and unit appear together or not at all: "Rice" with "500" and "g" reads "Rice 500 g",
    // while a weight without a unit leaves "Rice".
    if (!blank(l.weight) && !blank(l.unitName)) name += QLatin1Char(' ') + *l.weight + QLatin1Char(' ') + *l.unitName;
    QLabel *nm = label(name, 15, QFont::DemiBold);
    nm->setObjectName(QStringLiteral("name"));
    first->addWidget(nm, 1);
    // With m_priceWt on, a line lacking the price without tax falls back to its ordinary price.
    // The line amount further down follows the same rule.
    const QString unit = m_priceWt && !blank(l.pricePerDishWithoutTax) ? *l.pricePerDishWithoutTax : plain(l.priceperdish);
    QLabel *qp = label(plain(l.quantity) + QStringLiteral(" X ") + fmt.setFormat(unit), 14);
    qp->setObjectName(QStringLiteral("qtyPrice"));
    first->addWidget(qp);
    col->addLayout(first);
    auto *second = new QHBoxLayout;
    QString mods;
    // The structured list needs both the flag "true" and at least one entry, and gives one text
    // line per entry, such as "2 X Cheese-" followed by the formatted amount. Otherwise the plain
    // text in `pref` is used, if there is one.
    if (l.preflag == QStringLiteral("true") && l.preferencesJson && !l.preferencesJson->empty()) {
        QStringList parts;
        for (const VarPojo &p : *l.preferencesJson)
            parts << plain(p.quantity) + QStringLiteral(" X ") + plain(p.name) + QLatin1Char('-')
                         + fmt.setFormat(m_priceWt ? plain(p.amountWt) : plain(p.amount));
        mods = parts.join(QLatin1Char('\n'));
    } else if (!blank(l.pref)) {
        mods = *l.pref;
    }
    QLabel *md = label(mods, 12, QFont::Normal, trevko::theme().hint);
    md->setObjectName(QStringLiteral("modifiers"));
    second->addWidget(md, 1);
    const QString amount = m_priceWt && !blank(l.priceWithoutTax) ? *l.priceWithoutTax : plain(l.price);
    QLabel *am = label(fmt.setFormat(amount), 14, QFont::Bold);
    am->setObjectName(QStringLiteral("amount"));
    second->addWidget(am);
    col->addLayout(second);
    // The saving row appears just for a discount above zero.
    if (ordertext::num(l.discount) > 0) {
        QLabel *save = label(txt("txt_save") + QStringLiteral(": ") + fmt.setFormat(plain(l.discount)), 12, QFont::Normal,
                             ColorHelper::REDCLR());
        save->setObjectName(QStringLiteral("saving"));
        save->setAlignment(Qt::AlignRight);
        col->addWidget(save);
    }
    h->addWidget(texts, 1);
    if (ticked) {
        // The texts fade; the ticked box stays as it is.
        auto *fade = new QGraphicsOpacityEffect(texts);
        // The effect belongs to this build of the row, so unticking needs no reset: the next
        // redraw simply makes the row without it.
        fade->setOpacity(0.5);
        texts->setGraphicsEffect(fade);
    }
    return row;
}
