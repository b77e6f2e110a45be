// Installs the wallet payment dialogs behind the openers of checkout, the
// delivery order payment and the billing screen's quick checkout.
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/wallet/canteen_wallet_dialog.h"
#include "ui/wallet/cust_wallet_dialog.h"
#include "ui/wallet/food_court_wallet_dialog.h"

#include <QVariantMap>

namespace {

// The checked content of a dialog's closing map, before it becomes the answer type of checkout or
// of the delivery order.
struct Answer {
    CustomerPojo cust;
    double bal = 0;
};

// A dialog closed without paying gives no map and so no answer. A map with "bal" 150 and a
// customer gives that customer and 150; the same map without "cust" gives nothing, while a missing
// "bal" reads as 0.
std::optional<Answer> answerOf(const DialogResult &r)
{
    if (!r || r->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = r->toMap();
    const QVariant c = m.value(QStringLiteral("cust"));
    if (c.metaType() != QMetaType::fromType<CustomerPojo>()) return std::nullopt;
    return Answer{c.value<CustomerPojo>(), m.value(QStringLiteral("bal")).toDouble()};
}

std::optional<paymentdialogs::WalletAnswer> paymentAnswer(const DialogResult &r)
{
    const std::optional<Answer> a = answerOf(r);
    if (!a) return std::nullopt;
    return paymentdialogs::WalletAnswer{a->cust, a->bal};
}

// Runs during static initialisation; the constant exists so that its initializer is executed. It
// only registers the openers, and each dialog is made when its opener is called. The lambdas are
// coroutines and capture nothing: a capture would live in the lambda object, not in the coroutine
// frame, and could be gone after the wait.
const bool kInstalled = [] {
    paymentdialogs::install([](paymentdialogs::Openers &o) {
        o.foodCourtWallet = [](QWidget *ctx, QString payable) -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
            const DialogResult r = co_await FoodCourtWalletDialog::open(ctx, payable);
            co_return paymentAnswer(r);
        };
        o.canteenWallet = [](QWidget *ctx, QString payable) -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
            const DialogResult r = co_await CanteenWalletDialog::open(ctx, payable);
            co_return paymentAnswer(r);
        };
        o.custWallet = [](QWidget *ctx, QString payable) -> QCoro::Task<std::optional<paymentdialogs::WalletAnswer>> {
            // No customer is handed over here, unlike the order opener below, which passes on the
            // one it was given.
            const DialogResult r = co_await CustWalletDialog::open(ctx, payable, std::nullopt);
            co_return paymentAnswer(r);
        };
    });
    orderdialogs::install([](orderdialogs::Openers &o) {
        o.orderWallet = [](QWidget *ctx, QString amount,
                           std::optional<CustomerPojo> customer) -> QCoro::Task<std::optional<orderdialogs::OrderWalletAnswer>> {
            const DialogResult r = co_await CustWalletDialog::open(ctx, amount, customer);
            const std::optional<Answer> a = answerOf(r);
            if (!a) co_return std::nullopt;
            co_return orderdialogs::OrderWalletAnswer{a->cust, a->bal};
        };
    });
    // This opener returns the dialog's raw result, so its caller has to unpack the map itself. A
    // missing "amount" becomes an empty text.
    billingdlg::install(QStringLiteral("FoodCourtWalletDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        const QString amount = args.value(QStringLiteral("amount")).toString();
        const DialogResult r = co_await FoodCourtWalletDialog::open(ctx, amount);
        co_return r;
    });
    return true;
}();

} // namespace
