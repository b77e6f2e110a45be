/*
 * Changes the payment mode of an order that is already settled, keeping its total. The constructor
 * prepares the modes on offer and looks up any payment kept from an earlier try; pickType() stores
 * the choice, and change() tests it against the charges and rounding in the bill. Only then does
 * change() read the order again, go through the terminal step and pass the transaction to send().
 * The dialog closes with the new mode once the server confirms, and open() hands that mode to the
 * caller.
 */
#include "ui/orderactions/change_pt_dialog.h"

#include "apis/order_api.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "apis/api_response.h"
#include "billing/bill_adapter.h"
#include "rules/order_repricing.h"
#include "rules/pay_mode_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/common/dialog_surface.h"

#include <QPointer>
#include <QVBoxLayout>

ChangePTDialog::ChangePTDialog(orderdialogs::ChangePaymentTypeArgs args, QWidget *parent)
    : AlertFrame(parent), m_args(std::move(args)), m_newText(new TextController(QString(), this))
{
    trevko::dialogSurface(this, QStringLiteral("ChangePTDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("change_payment_type")),
                                                QStringLiteral("swap_horiz")));
    TextFieldOpts current;
    current.hintTxt = orderui::tr(QStringLiteral("hint_current_pt"));
    current.val = m_args.paymentMode;
    current.isReadOnly = true;
    auto *currentField = new TrevkoTextField(QString(), current, this);
    currentField->setObjectName(QStringLiteral("currentType"));
    column()->addWidget(currentField);

    TextFieldOpts next;
    next.hintTxt = orderui::tr(QStringLiteral("new_payment_type"));
    next.ctrl = m_newText;
    next.isReadOnly = true;
    QPointer<ChangePTDialog> self(this);
    next.onClick = [self] {
        if (self) self->pickType();
    };
    // The field is read-only and filled by pickType(), so an empty text means that no mode has
    // been picked yet.
    next.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return orderui::tr(QStringLiteral("select_payment_type"));
        return std::nullopt;
    };
    m_newField = new TrevkoTextField(QString(), next, this);
    m_newField->setObjectName(QStringLiteral("newType"));
    column()->addWidget(m_newField);
    auto *changeBtn = new TrevkoButton(orderui::tr(QStringLiteral("txt_change")), [self] {
        if (self) self->change();
    });
    changeBtn->setObjectName(QStringLiteral("change"));
    column()->addWidget(changeBtn);

    // Free, pay later, the wallets and split settle a whole bill by their
    // own steps (customer, note, limit, balance), which a change skips.
    m_offered = paymodes::partModes(DBPaymentType::getPaymenttype());
    // The order's present mode is taken off the list, since changing to it would change nothing.
    // The loop must stop after the erase, which makes the iterator invalid.
    for (auto it = m_offered.begin(); it != m_offered.end(); ++it)
        if (it->id.value_or(QString()) == m_args.payMode) {
            m_offered.erase(it);
            break;
        }
    m_kept = settlement::forOrder(m_args.orderId);
}

// There are two levels to test before the transaction can be read: whether a record was found and
// whether it holds anything. Either one missing gives nullopt.
std::optional<QString> ChangePTDialog::keptTransaction() const
{
    if (!m_kept || !*m_kept) return std::nullopt;
    return (*m_kept)->txn;
}

void ChangePTDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(std::max(300, int(DimenHelper::contextBoxWidth(window, QStringLiteral("min")))));
}

// The mode and the text of the field are set together. A mode without a type leaves the text
// empty, so change() would still refuse it through the validator.
QCoro::Task<void> ChangePTDialog::pickType()
{
    QPointer<ChangePTDialog> self(this);
    const std::optional<PaymentMode> r = co_await PaymentModeDialog::open(this, m_offered, std::nullopt);
    if (!self || !r) co_return;
    m_chosen = *r;
    m_newText->setText(r->type.value_or(QString()));
}

// The order of steps matters because terminalStep() may take the customer's money. Whatever could
// refuse the change, including the charge, the rounding and the fresh read of the order, is
// settled before it, so no payment is asked for a change that would then be turned down.
QCoro::Task<void> ChangePTDialog::change()
{
    QPointer<ChangePTDialog> self(this);
    if (m_newField->validate() || !m_chosen) co_return;
    const Money money = BillAdapter::moneyFor(QPointer<QObject>(this));
    const bool chargesOn = KeyConst::retriveString(QStringLiteral("payment_wise_charges")) == QLatin1String("enable");
    // The total stays as it is, so a mode whose own charge would alter it is refused. For
    // instance, a bill of 100 cannot move to a mode that would make it 102.
    if (!settlement::changeKeepsCharge(money, m_args.extraCharges, ordertext::num(m_args.grandTotal), *m_chosen,
                                       chargesOn)) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("change_pt_charge_differs")));
        co_return;
    }
    // The change keeps the total, cash rounding and all: a mode that pays to
    // the minor unit cannot pay a rounded one.
    if (money.units(ordertext::cashRounding(m_args.roundingJson)) != 0 && !paymodes::takesCashRounding(*m_chosen)) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("change_pt_rounding_differs")));
        co_return;
    }
    settlement::Try t;
    t.mode = *m_chosen;
    t.orderNo = m_args.orderNo;
    t.token = m_args.token;
    // At the outlet's decimals, as every other road of the order asks the terminal.
    t.amount = money.fmt(ordertext::num(m_args.grandTotal));
    t.context = this;
    // Another till may have cancelled the order or changed its type meanwhile.
    if (!co_await orderui::stillAsSeen(this, m_args.reread) || !self) co_return;
    // The customer paid already on a try the server refused: only the change is sent again.
    const settlement::Step step = co_await settlement::terminalStep(t, m_kept);
    if (!self || !step.go) co_return;
    co_await send(step.txn);
}

// The transaction is taken by value, so the coroutine holds its own copy across the wait. The mode
// is copied too, which makes the one sent and the one returned to the caller the same. A missing
// or refused reply leaves the dialog open.
QCoro::Task<void> ChangePTDialog::send(std::optional<QString> txn)
{
    QPointer<ChangePTDialog> self(this);
    const PaymentMode mode = *m_chosen;
    const std::optional<Json> reply =
        co_await orderAPI::updateOrderPayment(m_args.orderId, mode.id.value_or(QString()), this, txn);
    const bool changed = reply && orderui::successOne(*reply);
    if (changed) settlement::settled(m_args.orderId);
    if (!self || !changed) co_return;
    trevkoNav::closeDialog(this, QVariant::fromValue(mode));
}

// The type of the closing value is checked first, so a dismissal or a value of another type gives
// nullopt and not an empty mode.
QCoro::Task<std::optional<PaymentMode>> ChangePTDialog::open(QWidget *ctx, orderdialogs::ChangePaymentTypeArgs args)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new ChangePTDialog(std::move(args)));
    if (!r || r->metaType() != QMetaType::fromType<PaymentMode>()) co_return std::nullopt;
    co_return r->value<PaymentMode>();
}
