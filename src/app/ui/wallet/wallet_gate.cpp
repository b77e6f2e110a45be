/*
 * Guards the wallet balance screen, opens it and reads its answer. openWalletBalance checks the
 * tag, runs the PIN gate where the request is editable, and hands over to openWalletRoute, which
 * packs the request into the route's arguments. The screen can answer with a text or a Json map,
 * which isAdded and topUpOf tell apart.
 */
#include "ui/wallet/wallet_gate.h"

#include "database/key_const.h"
#include "rules/wallet_rules.h"
#include "ui/staff/pin_login_dialog.h"

#include <QPointer>
#include <QVariantMap>

namespace walletui {

// A setting other than "enable", an empty one included, passes without a dialog. Once the PIN
// dialog is shown, only a boolean true passes; closing it is a refusal.
QCoro::Task<bool> passWalletPin(QWidget *context)
{
    if (KeyConst::retriveString(QStringLiteral("pin_status_add_wallet_balance")) != QLatin1String("enable"))
        co_return true;
    auto *gate = PinLoginDialog::forPinKey(QStringLiteral("add_wallet_balance_pin"), QStringLiteral("Add Wallet Balance"),
                                           QStringLiteral("Add Wallet Balance Pin"), false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, gate, false);
    co_return r && r->userType() == QMetaType::Bool && r->toBool();
}

QCoro::Task<DialogResult> openWalletBalance(QWidget *context, WalletRequest request)
{
    const walletRules::Tag tag = walletRules::tagOf(request.tag);
    // Checked before the gate, so an unknown tag ends without asking for a PIN.
    if (tag == walletRules::Tag::unknown) co_return std::nullopt;
    QPointer<QWidget> alive(context);
    if (walletRules::editable(tag, request.ledger)) {
        const bool ok = co_await passWalletPin(context);
        // The context may be destroyed while the PIN dialog is open, and it is needed again to
        // open the route.
        if (!ok || !alive) co_return std::nullopt;
    }
    const DialogResult r = co_await openWalletRoute(context, std::move(request));
    co_return r;
}

QCoro::Task<DialogResult> openWalletRoute(QWidget *context, WalletRequest request)
{
    if (walletRules::tagOf(request.tag) == walletRules::Tag::unknown) co_return std::nullopt;
    QVariantMap arg;
    arg.insert(QStringLiteral("tag"), request.tag);
    arg.insert(QStringLiteral("cardId"), request.cardId);
    arg.insert(QStringLiteral("cust"), QVariant::fromValue(request.cust));
    // An optional value that is not given leaves its key out, which keeps it distinct from an
    // empty text.
    if (request.cardNo) arg.insert(QStringLiteral("card_no"), *request.cardNo);
    if (request.ledger) arg.insert(QStringLiteral("ledger"), QVariant::fromValue(*request.ledger));
    if (request.currentBal) arg.insert(QStringLiteral("currentBal"), *request.currentBal);
    const QString route = QStringLiteral("WalletBalance");
    const DialogResult r = co_await trevkoNav::openRoute(context, route, arg);
    co_return r;
}

std::optional<Json> topUpOf(const DialogResult &answer)
{
    if (!answer || answer->metaType() != QMetaType::fromType<Json>()) return std::nullopt;
    const Json m = answer->value<Json>();
    if (!m.is_object()) return std::nullopt;
    return m;
}

bool isAdded(const DialogResult &answer)
{
    if (!answer) return false;
    if (answer->typeId() == QMetaType::QString) return answer->toString() == QLatin1String("added");
    const std::optional<Json> m = topUpOf(answer);
    // at throws on a missing key, hence contains first.
    return m && m->contains("result") && m->at("result") == "added";
}

} // namespace walletui
