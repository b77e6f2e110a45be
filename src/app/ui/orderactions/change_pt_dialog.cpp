#include "ui/orderactions/change_pt_dialog.h"

#include "apis/order_api.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "rules/payment_integrate_helper.h"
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

    m_offered = DBPaymentType::getPaymenttype();
    for (auto it = m_offered.begin(); it != m_offered.end(); ++it)
        if (it->id.value_or(QString()) == m_args.payMode) {
            m_offered.erase(it);
            break;
        }
}

void ChangePTDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(std::max(300, int(DimenHelper::contextBoxWidth(window, QStringLiteral("min")))));
}

QCoro::Task<void> ChangePTDialog::pickType()
{
    QPointer<ChangePTDialog> self(this);
    const std::optional<PaymentMode> r = co_await PaymentModeDialog::open(this, m_offered, std::nullopt);
    if (!self || !r) co_return;
    m_chosen = *r;
    m_newText->setText(r->type.value_or(QString()));
}

QCoro::Task<void> ChangePTDialog::change()
{
    QPointer<ChangePTDialog> self(this);
    if (m_newField->validate() || !m_chosen) co_return;
    const QString id = m_chosen->id.value_or(QString());
    // The customer paid already: only the change is sent again.
    if (m_txn && m_txnModeId == id) {
        co_await send(m_txn);
        co_return;
    }
    static const char *const gateways[][3] = {{"bharatpe_paymode_qrcode", "bharatpe", "qr_code"},
                                              {"bharatpe_paymode_cm", "bharatpe", "card_machine"},
                                              {"nmi_paymode", "nmi", "nmi"}};
    for (const auto &g : gateways) {
        const QString mapped = KeyConst::retriveString(QString::fromLatin1(g[0]));
        if (mapped.isEmpty() || mapped != id) continue;
        PaymentIntegrateHelper helper;
        helper.provider = QString::fromLatin1(g[1]);
        helper.paymentType = QString::fromLatin1(g[2]);
        helper.orderNo = m_args.orderNo;
        helper.amount = m_args.grandTotal;
        helper.token = m_args.token;
        helper.context = this;
        const std::optional<QString> txn = co_await helper.initIntegrate();
        if (!self || !txn || txn->isEmpty()) co_return;
        m_txn = txn;
        m_txnModeId = id;
        co_await send(txn);
        co_return;
    }
    co_await send(std::nullopt);
}

QCoro::Task<void> ChangePTDialog::send(std::optional<QString> txn)
{
    QPointer<ChangePTDialog> self(this);
    const PaymentMode mode = *m_chosen;
    const std::optional<Json> reply =
        co_await orderAPI::updateOrderPayment(m_args.orderId, mode.id.value_or(QString()), this, txn);
    if (!self || !reply || !orderui::successOne(*reply)) co_return;
    trevkoNav::closeDialog(this, QVariant::fromValue(mode));
}

QCoro::Task<std::optional<PaymentMode>> ChangePTDialog::open(QWidget *ctx, orderdialogs::ChangePaymentTypeArgs args)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new ChangePTDialog(std::move(args)));
    if (!r || r->metaType() != QMetaType::fromType<PaymentMode>()) co_return std::nullopt;
    co_return r->value<PaymentMode>();
}
