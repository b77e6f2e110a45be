/*
 * Runs the two dialogs that cancel an order or confirm an edited one, from the choice of a reason
 * to the server's answer. Each constructor builds the fixed widgets first and then calls
 * getData(), which loads reasons and refund modes and ends in redraw(); later taps change a member
 * and call redraw() again, so the members hold the state and the widgets only mirror it. submit()
 * checks the input, may read the order again, and then sends. The dialog closes with a value that
 * the static open() turns into the caller's answer. Since the dialog can be destroyed during a
 * co_await, a QPointer is tested before members are used again.
 */
#include "ui/orderactions/cancel_order_dialog.h"

#include "apis/api_response.h"
#include "apis/online_menu_api.h"
#include "apis/order_api.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "flows/server_order_after.h"
#include "flows/server_order_recheck.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "rules/wallet_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/base_text.h"
#include "ui/common/unanswered_send.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/orderactions/out_of_stock_item_dialog.h"
#include "ui/orderactions/reason_dialog.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QtDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(orderdialogs::CancelOrderAnswer)

namespace {

const QColor kRefundBlue(0x00, 0x99, 0xCC);

// The label is rich text, so both the translated caption and the amount are escaped before they go
// into the markup. The three values are passed in one arg() call, which fills the places in a
// single pass; a percent sign inside a value is therefore not taken for another place. The
// accessible name repeats the line without the tags.
QLabel *refundLine(const QString &amount)
{
    auto *l = new QLabel(QStringLiteral("%1: <b><span style=\"color:%2\">%3</span></b>")
                             .arg(orderui::tr(QStringLiteral("refund_amt")).toHtmlEscaped(), trevko::css(kRefundBlue),
                                  amount.toHtmlEscaped()));
    l->setTextFormat(Qt::RichText);
    l->setObjectName(QStringLiteral("refundLine"));
    l->setAccessibleName(orderui::tr(QStringLiteral("refund_amt")) + QStringLiteral(": ") + amount);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(trevko::font(16));
    return l;
}

// The provider's list wins whenever a provider exists, even if that list is empty; the four names
// serve only when there is none. The result feeds channelFor(), so it helps decide which request a
// delivery order is cancelled with.
QStringList onlinePlatforms()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->onlinePlatforms;
    return {QStringLiteral("bifrost"), QStringLiteral("urban_piper"), QStringLiteral("werafood"),
            QStringLiteral("zomato")};
}

// Flattens the top level of the body into name and text pairs for the one channel that takes form
// fields instead of JSON. A nested value becomes a single field holding its text form.
FormFields formOf(const Json &body)
{
    FormFields f;
    for (auto it = body.begin(); it != body.end(); ++it)
        f.push_back(FormField{QString::fromStdString(it.key()), rec::textForm(it.value())});
    return f;
}

} // namespace

// --- the shared part ------------------------------------------------------------------

CancelDialogBase::CancelDialogBase(ordercancel::Dialog kind, Order_DetailPojo order, QString orderId, QWidget *parent)
    : AlertFrame(parent), m_kind(kind), m_order(std::move(order)), m_orderId(std::move(orderId)),
      m_reasonCtrl(new TextController(QString(), this))
{
    // Read from m_order and not from the parameter, which has been moved from by now. An order
    // without a type gets an empty string, so later comparisons need no null check.
    m_type = m_order.orderType.value_or(QString());
}

QString CancelDialogBase::chosenReason() const { return m_reasonCtrl->text(); }

// The redraw is needed because the reason decides whether the typed field shows and, for a
// delivery order, whether the out-of-stock part does.
void CancelDialogBase::setChosenReason(const QString &reason)
{
    m_reasonCtrl->setText(reason);
    redraw();
}

bool CancelDialogBase::typedReasonAsked() const
{
    return ordercancel::asksTypedReason(m_kind, m_type, m_reasons, chosenReason());
}

QString CancelDialogBase::reasonSent() const
{
    return ordercancel::reasonSent(m_reasons, chosenReason(), m_typed->text());
}

// validate() gives back an error when there is one, hence the negation. The field is skipped while
// it is hidden, as its validator rejects an empty text and would block every listed reason.
bool CancelDialogBase::typedReasonValid()
{
    if (!typedReasonAsked()) return true;
    return !m_typed->validate();
}

// The object name doubles as the style sheet selector, so the background and rounded corners apply
// to the dialog itself and are not inherited by its child widgets. Tests or styles that look the
// dialog up by name depend on the same string.
void CancelDialogBase::setDialogName(const QString &name)
{
    setObjectName(name);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                      .arg(name, trevko::css(trevko::theme().surface)));
}

// The changing section gets a container of its own, so redraw() can empty m_top without touching
// the title, the reason field or the submit button. This must run before getData(), because
// redraw() uses both m_top and m_typed, which are null until then.
void CancelDialogBase::buildTopAndReasonSections()
{
    auto *top = new QWidget(this);
    m_top = new QVBoxLayout(top);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(12);
    column()->addWidget(top);
    buildReasonSection(column());
}

void CancelDialogBase::buildReasonSection(QVBoxLayout *into)
{
    QPointer<CancelDialogBase> self(this);
    m_reasonField = new TrevkoDropDown(orderui::tr(QStringLiteral("reason")), m_reasonCtrl, [self] {
        if (self) self->pickReason();
    });
    m_reasonField->setObjectName(QStringLiteral("reason"));
    into->addWidget(m_reasonField);
    TextFieldOpts opts;
    opts.hintTxt = orderui::tr(QStringLiteral("enter_reason"));
    opts.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return orderui::tr(QStringLiteral("empty_reason"));
        return std::nullopt;
    };
    m_typed = new TrevkoTextField(QString(), opts);
    m_typed->setObjectName(QStringLiteral("typedReason"));
    into->addWidget(m_typed);
}

// Dismissing the list yields no value and leaves the earlier reason in place. The guard comes
// first since the dialog may have gone while the list was open.
QCoro::Task<void> CancelDialogBase::pickReason()
{
    QPointer<CancelDialogBase> self(this);
    const std::optional<QString> r = co_await ReasonDialog::open(this, m_reasons);
    if (!self || !r) co_return;
    setChosenReason(*r);
}

// Chips are matched to the chosen mode by id, not by position, so a rebuilt row shows the same
// selection. The row works with indexes into m_modes, which is why labels are added in the order
// of that vector, with an empty label for a mode without a type.
QWidget *CancelDialogBase::payModeUI()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(orderui::heading(orderui::tr(QStringLiteral("refund_payment_type"))));
    QStringList labels;
    for (const PaymentMode &m : m_modes) labels << m.type.value_or(QString());
    v->addWidget(orderui::chipRow(
        labels, [this](int i) { return m_mode && m_mode->id == m_modes[size_t(i)].id; }, QStringLiteral("mode"),
        [this](int i, bool on) { tapMode(i, on); }));
    return box;
}

// At most one mode is held: selecting a second chip replaces the first, and switching a chip off
// leaves no mode, which submit() then refuses if money goes back. The redraw brings the other
// chips in line.
void CancelDialogBase::tapMode(int index, bool select)
{
    if (index < 0 || index >= int(m_modes.size())) return;
    if (select)
        m_mode = m_modes[size_t(index)];
    else
        m_mode.reset();
    redraw();
}

// Takes 90 percent of the screen width up to a limit of 460: a width of 400 gives 360, while 1000
// would give 900 and is cut to 460.
void CancelDialogBase::fitToWindow(const QWidget *window)
{
    setMinimumWidth(std::min(460, int(trevko::screenSize(window).width() * 0.9)));
}

// --- CancelOrderDialog ------------------------------------------------------------------

CancelOrderDialog::CancelOrderDialog(orderdialogs::CancelOrderArgs args, QWidget *parent)
    : CancelDialogBase(ordercancel::Dialog::Order, args.order, args.orderId, parent), m_args(std::move(args))
{
    setDialogName(QStringLiteral("CancelOrderDialog"));
    if (m_args.isUpdate)
        column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("update_order")),
                                                    QStringLiteral("edit_note"), {.color = trevko::baseColor()}));
    else
        column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("cancel_order")),
                                                    QStringLiteral("cancel"), {.color = trevko::darkRed()}));
    buildTopAndReasonSections();
    QPointer<CancelOrderDialog> self(this);
    auto *submitBtn = new TrevkoButton(orderui::tr(QStringLiteral("btn_submit")), [self] {
        if (self) self->submit();
    });
    submitBtn->setObjectName(QStringLiteral("submit"));
    column()->addWidget(submitBtn);
    // Comes last because it ends in redraw(), which needs the widgets above. The virtual call
    // reaches this class's own redraw(), as its constructor is already running.
    getData();
}

// When stock is tracked the answer starts at "yes"; otherwise m_inv stays unset, which is passed
// on as no answer and not as "no". The wallet is added to the modes only for an order that was
// itself paid with mode "-6", so other orders cannot be refunded to it from here.
void CancelOrderDialog::getData()
{
    const QString walletName = KeyConst::retriveString(QStringLiteral("wallet_name"));
    m_truckInv = KeyConst::retriveString(QStringLiteral("truck_inv")) == QLatin1String("true");
    if (m_truckInv) m_inv = QStringLiteral("yes");
    m_modes = DBPaymentType::getPaymenttype();
    if (m_order.payMode == QStringLiteral("-6")) {
        PaymentMode wallet;
        wallet.id = QStringLiteral("-6");
        wallet.type = walletName;
        m_modes.push_back(wallet);
    }
    m_reasons = ordercancel::reasons(m_kind, m_type, Json(), orderui::tr);
    // The first reason is preselected. It has to be set after m_reasons and before redraw(), since
    // typedReasonAsked() compares the two.
    m_reasonCtrl->setText(m_reasons.isEmpty() ? QString() : m_reasons.front());
    redraw();
}

// In update mode the amount comes with the arguments, and a missing or negative one counts as 0:
// an update that raises the bill by 50 gives -50 and so refunds nothing. For a cancel it is worked
// out from the order and the units already returned.
double CancelOrderDialog::refundValue() const
{
    if (m_args.isUpdate) return std::max(0.0, m_args.refundAmt.value_or(0));
    return ordercancel::refundNumber(m_order, m_args.returned);
}

QString CancelOrderDialog::refundShown() const
{
    const PrintFormat format(const_cast<CancelOrderDialog *>(this));
    return ordertext::fmt(format, refundValue());
}

bool CancelOrderDialog::refundsMoney() const
{
    // Nothing goes back when nothing was paid (or the amount is 0 at the
    // outlet's decimals): no refund mode to ask for.
    return ordertext::num(refundShown()) > 0;
}

// Rebuilds the section from the members, so it can be called after any change. The typed field
// lives outside m_top and is only shown or hidden, which keeps the text already entered.
void CancelOrderDialog::redraw()
{
    orderui::clear(m_top);
    if (m_truckInv) {
        auto *q = new QLabel(orderui::tr(QStringLiteral("alert_inventory_consume")));
        q->setWordWrap(true);
        m_top->addWidget(q);
        auto *row = new QHBoxLayout;
        auto *yes = new TrevkoRadio(m_inv == QStringLiteral("yes"), orderui::tr(QStringLiteral("txt_yes")), 15,
                                    [this] { chooseInventory(QStringLiteral("yes")); });
        yes->setObjectName(QStringLiteral("invYes"));
        auto *no = new TrevkoRadio(m_inv == QStringLiteral("no"), orderui::tr(QStringLiteral("txt_no")), 15,
                                   [this] { chooseInventory(QStringLiteral("no")); });
        no->setObjectName(QStringLiteral("invNo"));
        row->addWidget(yes);
        row->addWidget(no);
        row->addStretch(1);
        m_top->addLayout(row);
    }
    m_top->addWidget(refundLine(refundShown()));
    if (!m_modes.empty() && refundsMoney()) m_top->addWidget(payModeUI());
    m_typed->setVisible(typedReasonAsked());
}

void CancelOrderDialog::chooseInventory(const QString &choice)
{
    m_inv = choice;
    redraw();
}

// The checks run from cheap to costly: the input first, then the staff PIN, which is asked only
// for an update and only if the outlet has it switched on, and then the fresh read of the order.
// That read comes last so that as little time as possible lies between it and the request.
QCoro::Task<void> CancelOrderDialog::submit()
{
    QPointer<CancelOrderDialog> self(this);
    if (!typedReasonValid()) co_return;
    if (!m_mode && refundsMoney()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("empty_payment_type")));
        co_return;
    }
    if (m_args.isUpdate) {
        if (KeyConst::retriveVal(QStringLiteral("cashierPin"))) {
            const bool ok = co_await orderui::staffPin(this, orderui::tr(QStringLiteral("type_outlet_pin")),
                                                       QStringLiteral("outlet_pin"), true);
            if (!self || !ok) co_return;
        }
    }
    if (!co_await stillAsShown() || !self) co_return;
    if (m_args.isUpdate) {
        co_await updateOrder();
        co_return;
    }
    co_await refundOrder();
}

QCoro::Task<bool> CancelOrderDialog::stillAsShown()
{
    QPointer<CancelOrderDialog> self(this);
    // The refund shown came from the read at the tap; another till may have
    // paid, cancelled or taken units back since the dialog opened.
    orderrecheck::Options opts;
    // Without the returns the comparison below has nothing to set against the units returned when
    // the dialog opened.
    opts.readReturns = true;
    const std::optional<orderrecheck::Current> now =
        co_await orderrecheck::recheck(this, orderrecheck::historyFetch(m_orderId), m_order, m_orderId, opts);
    if (!self) co_return false;
    // Both conditions are needed: the order itself must pass the recheck, and its returns must
    // equal those the refund was computed from. If the recheck gives no result, the dialog closes
    // as changed without a message from here.
    if (now && now->returned == m_args.returned) co_return true;
    if (now) ApiResponse().showMsg(this, orderui::tr(QStringLiteral("order_changed_elsewhere")));
    Json result = Json::object();
    result["status"] = "changed";
    trevkoNav::closeDialog(this, QVariant::fromValue(result));
    co_return false;
}

namespace {

// Money the server gave back to a canteen card is back on this counter's
// copy of it too, so the next sale here is checked against it.
void backOnTheCard(const Order_DetailPojo &order, const QString &modeId, const QString &refund)
{
    if (modeId != QLatin1String("-6") || !KeyConst::retriveVal(QStringLiteral("canteen"))) return;
    try {
        const QString holder = walletRules::storedCardHolder(order.custPhone.value_or(QString()), QString(),
                                                             order.cardNumber.value_or(QString()));
        if (!holder.isEmpty()) walletRules::moveStoredBalance(holder, walletRules::amountOf(refund));
    } catch (const std::exception &e) {
        qWarning().noquote() << "local wallet balance not stored:" << e.what();
    }
}

} // namespace

QCoro::Task<void> CancelOrderDialog::refundOrder()
{
    QPointer<CancelOrderDialog> self(this);
    // The values are fixed before the first wait, so the request, the card balance and the answer
    // to the caller use the same refund, mode and stock choice. The mode is dropped when nothing
    // is refunded, even if one was tapped.
    const QString refund = refundShown();
    const QString reason = reasonSent();
    const QString modeId = refundsMoney() && m_mode ? m_mode->id.value_or(QString()) : QString();
    const std::optional<QString> inv = m_inv;
    const bool einvoice = m_order.b2bInvoiceAvailable == QStringLiteral("yes");
    // A cancel whose answer was lost may have refunded the order already.
    const QString key = unansweredSend::keyFor(QStringLiteral("cancel_order"), m_orderId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the order's status before cancelling it again.")))
        co_return;
    if (!self) co_return;
    Json reply;
    if (einvoice)
        reply = co_await orderAPI::cancelEInvoiceorder(m_orderId, reason, refund, modeId, this, inv);
    else
        reply = co_await orderAPI::cancelorder(m_orderId, reason, refund, modeId, this, inv);
    // Noted before the guard, because the outcome of the request matters for the next try even if
    // the dialog has gone. The key and the reply are locals and outlive it.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    // A cancel is confirmed by "success" 1, as every other reply of the server.
    if (!orderui::successOne(reply)) co_return;
    backOnTheCard(m_order, modeId, refund);
    Json result = Json::object();
    result["status"] = "cancelled";
    // The stock choice travels back with the result: "no" arrives as the text "no", and an unset
    // one as null, which open() leaves out of the answer.
    result["inv"] = inv ? Json(ss(*inv)) : Json(nullptr);
    trevkoNav::closeDialog(this, QVariant::fromValue(result));
}

// Adds the choices made here to the payload built before the dialog opened. The same completed
// payload is sent and then handed to afterUpdate(), so the local follow-up works from what the
// server accepted. Nothing local changes unless the reply confirms success, and the dialog then
// stays open for another try.
QCoro::Task<void> CancelOrderDialog::updateOrder()
{
    QPointer<CancelOrderDialog> self(this);
    ordercancel::UpdateCompletion c;
    c.inventory = m_inv;
    c.reason = reasonSent();
    c.refundModeId = refundsMoney() && m_mode ? m_mode->id.value_or(QString()) : QString();
    c.now = clockNow();
    Json payload = ordercancel::completeUpdate(m_args.updateData.value_or(Json::object()), c);
    const QString refund = refundShown();
    const QString key = unansweredSend::keyFor(QStringLiteral("update_order_detail"), m_orderId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the order's lines before updating it again.")))
        co_return;
    if (!self) co_return;
    const Json reply = co_await orderAPI::updateOrderDetail(payload, this);
    unansweredSend::note(key, reply);
    if (!self || !orderui::successOne(reply)) co_return;
    backOnTheCard(m_order, c.refundModeId, refund);
    // The device's copy, the stock taken out and Reelo follow the accepted update.
    orderafter::afterUpdate(m_order, payload, m_inv, m_args.returned);
    orderui::toastUnder(this, orderui::tr(QStringLiteral("order_update_msg")));
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
}

// Tells the outcomes apart by the type of the closing value: a plain text "updated" for an update,
// a JSON object with a status for the rest. A cancel has no flag of its own, so an answer with
// neither updated nor changed set means cancelled. No value, or one that fits none of these, gives
// nullopt.
QCoro::Task<std::optional<orderdialogs::CancelOrderAnswer>> CancelOrderDialog::open(QWidget *ctx,
                                                                                   orderdialogs::CancelOrderArgs args)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new CancelOrderDialog(std::move(args)));
    if (!r) co_return std::nullopt;
    orderdialogs::CancelOrderAnswer a;
    if (r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("updated")) {
        a.updated = true;
        co_return a;
    }
    if (r->metaType() == QMetaType::fromType<Json>()) {
        const Json m = r->value<Json>();
        if (m.is_object() && m.value("status", Json()) == Json("changed")) {
            a.changed = true;
            co_return a;
        }
        if (!m.is_object() || m.value("status", Json()) != Json("cancelled")) co_return std::nullopt;
        if (m.contains("inv") && m["inv"].is_string()) a.inventory = rec::textForm(m["inv"]);
        co_return a;
    }
    co_return std::nullopt;
}

// --- CancelDeliveryOrderDialog ---------------------------------------------------------

CancelDeliveryOrderDialog::CancelDeliveryOrderDialog(orderdialogs::CancelDeliveryArgs args, QWidget *parent)
    : CancelDialogBase(ordercancel::Dialog::Delivery, args.order, args.orderId, parent), m_args(std::move(args))
{
    setDialogName(QStringLiteral("CancelDeliveryOrderDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("cancel_order")),
                                                QStringLiteral("cancel"), {.color = trevko::darkRed()}));
    buildTopAndReasonSections();
    auto *oos = new QWidget(this);
    // A second container below the reason field, emptied separately from m_top by redraw(), so the
    // item list can sit under the reason it belongs to.
    m_outOfStock = new QVBoxLayout(oos);
    m_outOfStock->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(oos);
    QPointer<CancelDeliveryOrderDialog> self(this);
    auto *submitBtn = new TrevkoButton(orderui::tr(QStringLiteral("btn_submit")).toUpper(), [self] {
        if (self) self->submit();
    });
    submitBtn->setObjectName(QStringLiteral("submit"));
    column()->addWidget(submitBtn);
    getData();
}

// Refund modes are loaded only for an order that is paid or part paid. For an unpaid one m_modes
// stays empty, which makes chipsShown() false and lets submit() pass without a mode.
void CancelDeliveryOrderDialog::getData()
{
    m_stock = KeyConst::retriveString(QStringLiteral("truck_inv")) == QLatin1String("true");
    if (m_order.paymentStatus == QStringLiteral("paid") || ordertext::partPaid(m_order))
        m_modes = DBPaymentType::getPaymenttype();
    m_reasons = ordercancel::reasons(m_kind, m_type, m_args.rejectionList.value_or(Json::array()), orderui::tr);
    m_reasonCtrl->setText(m_reasons.isEmpty() ? QString() : m_reasons.front());
    redraw();
}

// The same test drives the display and the check in submit(), so a mode is demanded only where it
// can be chosen. A paid order with 250 to refund shows the chips, but the same order from zomato
// does not.
bool CancelDeliveryOrderDialog::chipsShown() const
{
    return !m_modes.empty() && m_args.refundAmt != 0 && m_type != QLatin1String("zomato");
}

void CancelDeliveryOrderDialog::redraw()
{
    orderui::clear(m_top);
    if (m_reasons.isEmpty()) {
        // A platform that sent no rejection reasons leaves nothing to send.
        auto *why = new QLabel(orderui::tr(QStringLiteral("no_rejection_reasons")));
        why->setObjectName(QStringLiteral("noReasons"));
        why->setWordWrap(true);
        why->setAlignment(Qt::AlignCenter);
        why->setFont(trevko::font(15));
        why->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::darkRed())));
        m_top->addWidget(why);
    }
    if (chipsShown()) {
        m_top->addWidget(refundLine(orderui::fmt(this, m_args.refundAmt)));
        m_top->addWidget(payModeUI());
    }
    m_typed->setVisible(typedReasonAsked());
    orderui::clear(m_outOfStock);
    // The reason is compared as literal text, so a different wording or a translation would hide
    // this part. Moving to another reason removes the names from view but keeps m_marked, and they
    // return when the reason is chosen again.
    if (m_type == QLatin1String("zomato") && chosenReason() == QLatin1String("Items out of stock")) {
        QPointer<CancelDeliveryOrderDialog> self(this);
        auto *tap = new TapFrame([self] {
            if (self) self->pickOutOfStock();
        });
        tap->setObjectName(QStringLiteral("outOfStock"));
        auto *h = new QHBoxLayout(tap);
        h->setContentsMargins(0, 4, 0, 4);
        auto *t = new QLabel(QStringLiteral("Out of stock Items"), tap);
        t->setFont(trevko::font(15, QFont::Bold));
        t->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::baseText())));
        h->addWidget(t);
        m_outOfStock->addWidget(tap);
        for (const OrderDetailPojo &l : m_marked) {
            auto *name = new QLabel(l.dishname.value_or(QString()));
            name->setObjectName(QStringLiteral("markedLine"));
            m_outOfStock->addWidget(name);
        }
    }
}

// The current marks are passed in and the result replaces them as a whole. Closing the list
// without an answer keeps the old ones.
QCoro::Task<void> CancelDeliveryOrderDialog::pickOutOfStock()
{
    QPointer<CancelDeliveryOrderDialog> self(this);
    const std::optional<std::vector<OrderDetailPojo>> r =
        co_await Outofstockitemdialog::open(this, m_order.orderDetails.value_or(std::vector<OrderDetailPojo>{}), m_marked);
    if (!self || !r) co_return;
    m_marked = *r;
    redraw();
}

// Gathers the current choices without changing anything. The channel is found by the same call as
// in refundOrder(), so the shape of the body matches the request it is sent with.
Json CancelDeliveryOrderDialog::body() const
{
    ordercancel::DeliveryCancel c;
    c.orderType = m_type;
    c.reasons = m_reasons;
    c.chosen = chosenReason();
    c.typed = m_typed->text();
    c.mode = m_mode;
    c.refundShown = orderui::fmt(this, m_args.refundAmt);
    c.stockFlag = m_stock;
    c.rejectionList = m_args.rejectionList.value_or(Json::array());
    c.marked = m_marked;
    c.now = clockNow();
    return ordercancel::deliveryBody(c, ordercancel::channelFor(m_type, onlinePlatforms()));
}

QCoro::Task<void> CancelDeliveryOrderDialog::submit()
{
    if (m_reasons.isEmpty()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("no_rejection_reasons")));
        co_return;
    }
    if (!typedReasonValid()) co_return;
    if (chipsShown() && !m_mode) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("empty_payment_type")));
        co_return;
    }
    // The second read happens only if the caller supplied a way to do it; otherwise the request
    // goes out straight after the input checks. A failed read closes the dialog just as a changed
    // order does.
    if (m_args.reread) {
        QPointer<CancelDeliveryOrderDialog> self(this);
        // The refund shown came from the read at the tap.
        orderrecheck::Options opts;
        opts.readReturns = true;
        const std::optional<orderrecheck::Current> now =
            co_await orderrecheck::recheck(this, m_args.reread, m_order, m_orderId, opts);
        if (!self) co_return;
        if (!now || now->returned != m_args.returned) {
            if (now) ApiResponse().showMsg(this, orderui::tr(QStringLiteral("order_changed_elsewhere")));
            trevkoNav::closeDialog(this, QVariant(QStringLiteral("changed")));
            co_return;
        }
    }
    co_await refundOrder();
}

// Each channel has its own request but the same target status and the same test for success. The
// body is built before the wait, so it holds the choices as they stood at submit. Without a
// confirmed reply the dialog stays open.
QCoro::Task<void> CancelDeliveryOrderDialog::refundOrder()
{
    QPointer<CancelDeliveryOrderDialog> self(this);
    Json b = body();
    const QString four = QStringLiteral("4");
    Json reply;
    switch (ordercancel::channelFor(m_type, onlinePlatforms())) {
    case ordercancel::Channel::WeraFood: reply = co_await weraFoodAPI::changeStatusOrderApp(m_orderId, four, formOf(b), this); break;
    case ordercancel::Channel::Zomato: reply = co_await orderAPI::onlineOrderUpdateStatus(m_orderId, four, b, this); break;
    case ordercancel::Channel::CustomerApp: reply = co_await orderAPI::changeStatusCustApp(m_orderId, four, b, this); break;
    case ordercancel::Channel::Delivery: reply = co_await orderAPI::updateStatus(m_orderId, four, b, this); break;
    }
    if (!self || !orderui::successOne(reply)) co_return;
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("cancelled")));
}

// Only a confirmed cancel gives true. A dismissed dialog and one closed as "changed" both give
// false, so the caller cannot tell these two apart.
QCoro::Task<bool> CancelDeliveryOrderDialog::open(QWidget *ctx, orderdialogs::CancelDeliveryArgs args)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new CancelDeliveryOrderDialog(std::move(args)));
    co_return r && r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("cancelled");
}
