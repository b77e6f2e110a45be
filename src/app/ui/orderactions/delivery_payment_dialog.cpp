/*
 * Shows what a delivery order still owes, lets the cashier choose a mode and a cash amount, and
 * closes with a result map. All choices live in the DeliveryPayment model; taps change the model,
 * and then redraw or refresh brings the widgets in line with it. The model is made in getInfo
 * after an awaited read of the rounding rule, so until then it is null and the drawing methods do
 * nothing. Paying runs from done through allowOnlinePayment to checkoutClick, and each of them can
 * stop and leave the dialog open for another try.
 */
#include "ui/orderactions/delivery_payment_dialog.h"

#include "apis/api_response.h"
#include "billing/bill_adapter.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "flows/order_dialogs.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "rules/order_repricing.h"
#include "rules/order_settlement.h"
#include "rules/round_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// The list held by the current PlaceOrderProvider wins, even if it is empty; the fixed names serve
// only when there is no provider.
QStringList onlinePlatforms()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->onlinePlatforms;
    return {QStringLiteral("bifrost"), QStringLiteral("urban_piper"), QStringLiteral("werafood"),
            QStringLiteral("zomato")};
}

QWidget *sectionTitle(const QString &text, const QString &icon)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(icon, 20, trevko::baseColor()));
    h->addWidget(i);
    auto *t = new QLabel(text, w);
    t->setFont(trevko::font(15, QFont::Bold));
    h->addWidget(t, 1);
    return w;
}

} // namespace

// Lays out the empty areas and creates the cash field and the keypad once; the sections and tiles
// are filled later by redraw and refresh. The handlers can run before the model is there, so they
// test m_model first.
DeliveryPaymentDialog::DeliveryPaymentDialog(Order_DetailPojo order, double due, QWidget *parent)
    : QFrame(parent), m_order(std::move(order)), m_due(due)
{
    setObjectName(QStringLiteral("DeliveryPaymentDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DeliveryPaymentDialog { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(10);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(trevko::font(18, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    root->addWidget(trevkoAppBar::trevkoAP1(QString(), this, m_title, [this] { trevkoNav::closeDialog(this); }));

    auto *stats = new QWidget(this);
    m_stats = new QHBoxLayout(stats);
    m_stats->setContentsMargins(16, 0, 16, 0);
    root->addWidget(stats);

    auto *body = new QWidget(this);
    m_body = new QHBoxLayout(body);
    m_body->setContentsMargins(16, 0, 16, 0);
    auto *sections = new QWidget;
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(14);
    m_body->addWidget(orderui::scrolling(sections), 1);
    root->addWidget(body, 1);

    auto *doneBtn = new QPushButton(trevko::icon(QStringLiteral("check"), 20, Qt::white), orderui::tr(QStringLiteral("done")), this);
    doneBtn->setObjectName(QStringLiteral("done"));
    doneBtn->setAutoDefault(false);
    doneBtn->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                          " padding: 12px; font-weight: 700; font-size: 16px; margin: 0 16px; }")
                               .arg(trevko::css(trevko::baseColor())));
    // A guarded pointer that turns null when the dialog is destroyed. The callbacks below hold it
    // instead of a bare this and test it before use.
    QPointer<DeliveryPaymentDialog> self(this);
    // done reads m_model without a test of its own, so a click that comes before getInfo has
    // finished must be dropped here.
    connect(doneBtn, &QPushButton::clicked, this, [self] {
        if (self && self->m_model) self->done();
    });
    root->addWidget(doneBtn);

    TextFieldOpts o;
    o.hintTxt = orderui::tr(QStringLiteral("enter_amount_value"));
    o.textInputType = KeyboardKind::Decimal;
    o.isReadOnly = true; // changed through the keypad only
    // The field and the keypad belong to the dialog and start hidden. redraw lends them to the
    // layout while custom cash is chosen and takes them back before the next rebuild.
    m_cash = new TrevkoTextField(orderui::tr(QStringLiteral("txt_amount")), o, this);
    m_cash->setObjectName(QStringLiteral("cash"));
    m_cash->hide();
    // Typing calls refresh and not redraw, since a rebuild would pull the keypad out of the layout
    // while it is in use.
    m_keypad = new TrevkoKeyPadNew([self](const QString &t) {
        if (!self || !self->m_model) return;
        self->m_model->setCashText(t);
        self->refresh();
    }, QString(), this);
    m_keypad->setObjectName(QStringLiteral("keypad"));
    m_keypad->hide();
    // The cash is typed on the keypad: the keyboard's digits type there too.
    attachKeyboard(this, [self]() -> TrevkoKeyPadBase * { return self ? self->m_keypad : nullptr; });
    // Comes last because a QCoro task starts running at once: if the rule is ready without
    // waiting, redraw runs inside this call and needs all the widgets above.
    getInfo();
}

DeliveryPaymentDialog::~DeliveryPaymentDialog() = default;

// Collects the settings, waits for the rounding rule, and then builds the model and draws for the
// first time. The model is given its label and modes before it is stored in m_model, so redraw
// meets it complete.
QCoro::Task<void> DeliveryPaymentDialog::getInfo()
{
    QPointer<DeliveryPaymentDialog> self(this);
    DeliveryPayment::Settings s;
    // The wallet counts as on only when both keys read "enable"; either one alone leaves it off.
    s.walletOn = KeyConst::retriveString(QStringLiteral("wallet_status")) == QLatin1String("enable")
              && KeyConst::retriveString(QStringLiteral("wallet_settings")) == QLatin1String("enable");
    s.walletName = KeyConst::retriveString(QStringLiteral("wallet_name"));
    s.roundOn = KeyConst::retriveVal(QStringLiteral("isRoundFmt"));
    s.onlinePlatforms = onlinePlatforms();
    const RoundRule rule = co_await RoundHelper::currentRule();
    // The dialog may have been closed during the wait, and the lines below use its members.
    if (!self) co_return;
    auto model = std::make_unique<DeliveryPayment>(m_order, m_due, s, rule, PrintFormat(this));
    model->setCustomAmountLabel(orderui::tr(QStringLiteral("custom")).toUpper());
    model->setModes(DBPaymentType::getPaymenttype());
    m_model = std::move(model);
    redraw();
}

// Rebuilds only when the window turns from portrait to landscape or back, not on each step of a
// resize. A square window counts as portrait; 1280 by 800 is landscape. Before the model exists
// redraw returns at once, but m_portrait is already kept, so the first real draw uses the right
// arrangement.
void DeliveryPaymentDialog::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    const bool portrait = height() >= width();
    if (portrait != m_portrait) {
        m_portrait = portrait;
        redraw();
    }
}

QWidget *DeliveryPaymentDialog::statChip(const QString &label, const QString &value, const QString &name,
                                         const QColor &valueColor)
{
    // Label and value are escaped because the text is shown as HTML. All three go into one arg
    // call, which replaces the places in a single pass, so a percent sign and digit inside a value
    // is not taken for a place.
    auto *l = new QLabel(QStringLiteral("%1: <b><span style=\"color:%3\">%2</span></b>")
                             .arg(label.toHtmlEscaped(), value.toHtmlEscaped(),
                                  trevko::css(valueColor.isValid() ? valueColor : trevko::baseColor())));
    l->setTextFormat(Qt::RichText);
    l->setObjectName(name);
    // The spoken name repeats the tile as plain text, without the HTML tags.
    l->setAccessibleName(label + QStringLiteral(": ") + value);
    l->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border-radius: 8px; padding: 8px 10px; }")
                         .arg(name, trevko::css(trevko::withOpacity(trevko::baseColor(), 0.07))));
    return l;
}

// Brings the title, tiles and cash texts in line with the model without touching the sections. It
// runs on each keypad entry and at the end of redraw.
void DeliveryPaymentDialog::refresh()
{
    if (!m_model) return;
    const DeliveryPayment &m = *m_model;
    const QString cur = orderui::currency();
    m_title->setText(QStringLiteral("%1: %2%3").arg(orderui::tr(QStringLiteral("txt_payable_amount")).toUpper(), cur,
                                                    m.fmt(m.payable())));
    orderui::clear(m_stats);
    m_stats->addWidget(statChip(orderui::tr(QStringLiteral("txt_grand_total")), cur + m.fmt(m.grandTotal()),
                                QStringLiteral("grandTile")));
    m_stats->addWidget(statChip(orderui::tr(QStringLiteral("txt_subtotal")), cur + m.fmt(m.subtotal()),
                                QStringLiteral("subtotalTile")));
    // Change below zero turns the tile red; otherwise the invalid default colour makes statChip
    // use the base colour.
    m_stats->addWidget(statChip(orderui::tr(QStringLiteral("txt_change_due")), cur + m.fmt(m.changeDue()),
                                QStringLiteral("changeTile"), m.changeDue() < 0 ? trevko::redColor() : QColor()));
    if (m.cashRounding() > 0)
        m_stats->addWidget(statChip(orderui::tr(QStringLiteral("cash_rounding")), cur + m.fmt(m.cashRounding()),
                                    QStringLiteral("roundingTile")));
    m_stats->addStretch(1);
    // Texts are set only where they differ. The keypad's own callback leads here, so what was just
    // typed is not written back to it when the model holds the same text.
    if (m_cash->text() != m.cashText()) m_cash->setText(m.cashText());
    if (m_keypad->text() != m.cashText()) m_keypad->setText(m.cashText());
}

// Rebuilds the sections from the model after a choice that can add or remove some of them. The
// order matters: take back the lent widgets, clear, add the sections, place the keypad, then
// refresh the figures.
void DeliveryPaymentDialog::redraw()
{
    if (!m_model) return;
    // The cash field sits inside the old amount section and the keypad in either m_sections or
    // m_body. Moving both back to the dialog first takes them out of those layouts, so they
    // outlive the clearing and can be placed again.
    m_cash->hide();
    m_cash->setParent(this);
    m_keypad->hide();
    m_keypad->setParent(this);
    orderui::clear(m_sections);
    if (!m_model->modes().empty()) m_sections->addWidget(payModeUI());
    if (m_model->cashMode()) m_sections->addWidget(amountUI());
    m_sections->addStretch(1);
    // In a landscape window the keypad stands at the right of the list.
    if (m_model->cashMode() && m_model->customCash()) {
        // The last item of m_sections is the stretch, so count minus one puts the keypad just
        // before it. With a mode section, an amount section and the stretch, the count is 3 and
        // the keypad goes in at 2.
        if (m_portrait)
            m_sections->insertWidget(m_sections->count() - 1, m_keypad);
        else
            m_body->addWidget(m_keypad, 1);
        m_keypad->show();
    }
    refresh();
}

// A tap goes to the model first and is followed by a full redraw, because another mode can bring
// or remove the amount section and the keypad.
QWidget *DeliveryPaymentDialog::payModeUI()
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(
        QStringLiteral("payModeSection"),
        sectionTitle(orderui::tr(QStringLiteral("txt_payment_method")), QStringLiteral("payments")), &v);
    v->addWidget(orderui::payModeChips(m_model->modes(), m_model->selectedMode(), [this](size_t i) {
        m_model->tapMode(i);
        redraw();
    }));
    return box;
}

QWidget *DeliveryPaymentDialog::amountUI()
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(QStringLiteral("amountSection"),
                                    sectionTitle(orderui::tr(QStringLiteral("txt_amount")), QStringLiteral("calculate")), &v);
    const QStringList chips = m_model->amountChips();
    // The chips list is captured by value, as the handlers run after this method has returned. The
    // chosen chip is found by its label and not by its position.
    v->addWidget(orderui::chipRow(
        chips, [this, chips](int i) { return m_model->amountChip() == chips[i]; }, QStringLiteral("cashChip"),
        [this, chips](int i, bool) {
            m_model->tapAmountChip(chips[i]);
            redraw();
        }));
    // Only custom cash borrows m_cash; redraw has hidden it beforehand, so it must be shown again
    // here.
    if (m_model->customCash()) {
        v->addWidget(m_cash);
        m_cash->show();
    }
    return box;
}

// Checks the choices before any payment is started: a mode must be selected and the cash must not
// be short. A failed check shows a message and leaves the dialog open. Needs m_model to be set.
QCoro::Task<void> DeliveryPaymentDialog::done()
{
    if (!m_model->selectedMode()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("empty_payment_type")));
        co_return;
    }
    if (m_model->cashShort(BillAdapter::moneyFor(QPointer<QObject>(this)))) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("cash_below_payable")));
        co_return;
    }
    // Every mode goes through the terminal step: a payment approved on an
    // earlier try refuses any other mode or amount.
    co_await allowOnlinePayment();
}

// Runs the steps in a fixed order: compare the order with its present state, settle the payment,
// then complete. Any step that does not go through ends the method with the dialog still in place
// or already gone.
QCoro::Task<void> DeliveryPaymentDialog::allowOnlinePayment()
{
    QPointer<DeliveryPaymentDialog> self(this);
    settlement::Try t;
    t.mode = m_model->selectedMode().value_or(PaymentMode{});
    t.orderNo = m_order.orderNo.value_or(QString());
    t.token = m_order.token.value_or(QString());
    t.amount = m_model->fmt(m_model->payable());
    t.context = this;
    if (!co_await orderui::stillAsSeen(this, m_reread) || !self) co_return;
    // A payment taken on an earlier try whose completion failed settles this one.
    const settlement::Step step =
        co_await settlement::terminalStep(t, settlement::forOrder(m_order.orderId.value_or(QString())));
    if (!self || !step.go) co_return; // stays open with its choices
    // A mode mapped to a gateway needs a transaction id as proof of payment; a step that may go on
    // but brings none does not complete the order.
    if (m_model->gateway() && (!step.txn || step.txn->isEmpty())) co_return;
    co_await checkoutClick(step.txn);
}

// Closes with the result at once for modes other than the wallet. For the wallet it first asks a
// wallet dialog, and closes only after that has answered and the order is still unchanged.
QCoro::Task<void> DeliveryPaymentDialog::checkoutClick(std::optional<QString> txnId)
{
    QPointer<DeliveryPaymentDialog> self(this);
    // The result and its time are fixed before the wallet dialog opens; afterwards only memId is
    // added.
    Json result = m_model->result(txnId, clockNow());
    if (!m_model->walletSelected()) {
        trevkoNav::closeDialog(this, QVariant::fromValue(result));
        co_return;
    }
    std::optional<CustomerPojo> customer;
    // The customer is passed on only with a phone number; a name alone is not enough.
    if (!m_order.custPhone.value_or(QString()).isEmpty()) {
        CustomerPojo c;
        c.name = m_order.custName;
        c.phoneNo = m_order.custPhone;
        customer = c;
    }
    // What is still to be paid, not the whole grand total of a part-paid order.
    const QString amount = rec::numberText(m_model->payable());
    std::optional<CustomerPojo> walletCust;
    // Kept apart from walletCust because an answer may carry no customer. Such an answer still
    // completes the order, only without memId, while a dismissed wallet dialog leaves this one
    // open.
    bool answered = false;
    // The order wallet dialog is preferred, as it can take the known customer. The fallback gets
    // just the amount, and if neither is registered the cashier is told and nothing closes.
    if (auto opener = orderdialogs::openers().orderWallet) {
        const std::optional<orderdialogs::OrderWalletAnswer> r = co_await opener(this, amount, customer);
        if (!self) co_return;
        if (r) {
            answered = true;
            walletCust = r->cust;
        }
    } else if (auto fallback = paymentdialogs::openers().custWallet) {
        const std::optional<paymentdialogs::WalletAnswer> r = co_await fallback(this, amount);
        if (!self) co_return;
        if (r) {
            answered = true;
            walletCust = r->cust;
        }
    } else {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    if (!answered) co_return;
    // The wallet dialog waited: the completion goes on the order as it is now.
    if (!co_await orderui::stillAsSeen(this, m_reread) || !self) co_return;
    // The id is taken from the customer's first card; an empty card list leaves memId out.
    if (walletCust && walletCust->cardData && !walletCust->cardData->empty())
        result["memId"] = rec::j(walletCust->cardData->front().id);
    trevkoNav::closeDialog(this, QVariant::fromValue(result));
}

QCoro::Task<std::optional<Json>> DeliveryPaymentDialog::open(QWidget *ctx, Order_DetailPojo order, double due,
                                                             orderrecheck::Reread reread)
{
    auto *d = new DeliveryPaymentDialog(std::move(order), due);
    // Must be set before the dialog is shown, since both later comparisons of the order read
    // m_reread.
    d->setReread(std::move(reread));
    const DialogResult r = co_await trevkoAlert::openHosted(ctx, d, DialogHost::Kind::Alert, true,
                                                            [](DialogHost *host) { host->fillWindow(); });
    // Only a value of exactly the Json type counts as payment. The close button of the app bar
    // passes no value, so the caller gets nothing.
    if (!r || r->metaType() != QMetaType::fromType<Json>()) co_return std::nullopt;
    co_return r->value<Json>();
}
