// Installs the order-action dialogs behind their named openers: the order
// dialogs' own table (flows/order_dialogs.h), the billing screen's dialogs
// (tip, payment-mode shortcut, item search), the checkout's e-mail, phone
// and free-item openers, and the electronic payment dialogs of the payment
// integration.

#include "apis/payment_api.h"
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "rules/payment_integrate_helper.h"
#include "ui/orderactions/barcode_payment_dialog.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/change_pt_dialog.h"
#include "ui/orderactions/choose_pine_lab_dialog.h"
#include "ui/orderactions/delivery_payment_dialog.h"
#include "ui/orderactions/delivery_time_dialog.h"
#include "ui/orderactions/dispatch_dialog.h"
#include "ui/orderactions/email_dialog.h"
#include "ui/orderactions/free_item_dialog.h"
#include "ui/orderactions/online_trans_dialog.h"
#include "ui/orderactions/out_of_stock_item_dialog.h"
#include "ui/orderactions/pack_detail_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/orderactions/reason_dialog.h"
#include "ui/orderactions/search_dish_dialog.h"
#include "ui/orderactions/tip_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"

namespace {

// Carries the payment integration's two dialog requests to the dialogs here and hands their
// answers back as text. It keeps no state between calls, so a single instance serves every caller.
class OrderPaymentDialogs final : public PaymentDialogs {
public:
    QCoro::Task<std::optional<QString>> onlineTrans(QWidget *context, QString paymentType, QString orderNo,
                                                    QString token, QString amount, Json startReply,
                                                    QString qrText) override
    {
        OnlineTransDialog::Args a;
        a.type = paymentType;
        a.orderNo = orderNo;
        a.token = token;
        a.amount = amount;
        a.startReply = std::move(startReply);
        // The QR kinds always show their code, even an empty one.
        const bool qrKind = paymentType == QLatin1String(payment::kBharatPeUpi)
                         || paymentType == QLatin1String(payment::kPaytmUpi);
        // A QR kind with an empty text still sets qrTxt to an empty string, which is not the same
        // as leaving it unset. For the other kinds an empty text leaves it unset, while a filled
        // one is passed on.
        if (qrKind || !qrText.isEmpty()) a.qrTxt = qrText;
        std::optional<QString> r = co_await OnlineTransDialog::open(context, std::move(a));
        co_return r;
    }
    QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *context) override
    {
        const std::optional<int> r = co_await ChoosePineLabDialog::open(context);
        if (!r) co_return std::nullopt;
        // The choice goes back as text, so an answer of 0 becomes "0" and stays distinct from
        // leaving the dialog, which is nullopt.
        co_return QString::number(*r);
    }
};

// The value itself is not used: initialising this constant is what runs the installs, as part of
// static initialisation. The order against other source files is not fixed, so nothing here may
// count on their namespace-scope objects being built already.
const bool g_installed = [] {
    // Static because install() receives a pointer: the object has to outlive this lambda, which
    // ends right after the installs.
    static OrderPaymentDialogs payments;
    PaymentDialogs::install(&payments);

    // The entries are plain addresses of static open functions. Changing the parameters of one of
    // them means its table entry and the callers of that entry have to follow.
    orderdialogs::install([](orderdialogs::Openers &o) {
        o.reason = &ReasonDialog::open;
        o.cancelOrder = &CancelOrderDialog::open;
        o.cancelDeliveryOrder = &CancelDeliveryOrderDialog::open;
        o.updatePaymentMode = &UpdatePaymentMode::open;
        o.barcodePayment = &BarcodePaymentDialog::open;
        o.deliveryPayment = &DeliveryPaymentDialog::open;
        o.changePaymentType = &ChangePTDialog::open;
        o.paymentMode = &PaymentModeDialog::open;
        o.searchDish = &SearchDishDialog::open;
        o.packDetail = &PackDetailDialog::open;
        o.freeItem = &FreeItemDialog::open;
        o.outOfStock = &Outofstockitemdialog::open;
        o.tip = &TipDialog::open;
        o.deliveryTime = &DeliveryTimeDialog::open;
        o.preparationTime = &PreparationTimeDialog::open;
        o.dispatch = &DispatchDialog::open;
        o.rider = &RiderDialog::open;
        o.email = &EmailDialog::open;
        o.phone = &PhoneDialog::open;
    });

    paymentdialogs::install([](paymentdialogs::Openers &o) {
        o.email = &EmailDialog::open;
        // This opener has the context alone, while PhoneDialog::open wants a second argument, so
        // nullopt is filled in. The lambda captures nothing on purpose to keep: a coroutine
        // lambda's captures live in the lambda object and not in the coroutine frame, whereas ctx
        // is a parameter and is kept.
        o.phone = [](QWidget *ctx) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> r = co_await PhoneDialog::open(ctx, std::nullopt);
            co_return r;
        };
        o.freeItem = &FreeItemDialog::open;
    });

    billingdlg::install(QStringLiteral("TipDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        const double grand = args.value(QStringLiteral("grandTotal")).toDouble();
        const double sub = args.value(QStringLiteral("subTotal")).toDouble();
        const std::optional<Json> tip = co_await TipDialog::open(ctx, grand, sub);
        if (!tip) co_return std::nullopt;
        // The tip travels as a QVariant holding a Json, so the receiver has to take it out as that
        // same type.
        co_return QVariant::fromValue(*tip);
    });
    billingdlg::install(QStringLiteral("PaymentModeDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        // A missing "modes" entry, or one of a type that does not convert, gives an empty list.
        std::vector<PaymentMode> modes = args.value(QStringLiteral("modes")).value<std::vector<PaymentMode>>();
        std::optional<PaymentMode> selected;
        const QVariant sel = args.value(QStringLiteral("selected"));
        // The type is compared first because value() on an absent entry would give a default
        // PaymentMode, and that would pass for a real selection. Without a match, selected stays
        // nullopt.
        if (sel.metaType() == QMetaType::fromType<PaymentMode>()) selected = sel.value<PaymentMode>();
        const std::optional<PaymentMode> r = co_await PaymentModeDialog::open(ctx, std::move(modes), std::move(selected));
        if (!r) co_return std::nullopt;
        co_return QVariant::fromValue(*r);
    });
    // Answers nullopt however the search ended. The await still matters: the caller goes on only
    // after the dialog has finished.
    billingdlg::install(QStringLiteral("SearchDishDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        co_await SearchDishDialog::open(ctx, args.value(QStringLiteral("orderType")).toString());
        co_return std::nullopt;
    });
    return true;
}();

} // namespace
