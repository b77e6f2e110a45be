#include "rules/order_settlement.h"

#include "apis/api_response.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/bounded_json.h"
#include "model/record_rules.h"
#include "rules/pay_mode_rules.h"
#include "rules/payment_integrate_helper.h"

#include <map>

namespace settlement {

namespace {

std::map<QString, Slot> &orderSlots()
{
    static std::map<QString, Slot> byOrder;
    return byOrder;
}

// Order ids are the outlet's: another outlet's order of the same id is another order.
QString keyOf(const QString &orderId)
{
    return KeyConst::retriveString(QStringLiteral("rest_id")) + QLatin1Char('/') + orderId.trimmed();
}

} // namespace

Slot forOrder(const QString &orderId)
{
    // An order without an id keeps nothing: it could be taken for another.
    if (orderId.trimmed().isEmpty()) return std::make_shared<Kept>();
    Slot &slot = orderSlots()[keyOf(orderId)];
    if (!slot) slot = std::make_shared<Kept>();
    return slot;
}

void forgetAll()
{
    for (auto &[key, slot] : orderSlots())
        if (slot) slot->reset();
    orderSlots().clear();
}

void settled(const QString &orderId)
{
    auto &all = orderSlots();
    const auto it = all.find(keyOf(orderId));
    if (it == all.end()) return;
    // A dialog still holding the slot sees it spent too.
    if (it->second) it->second->reset();
    all.erase(it);
}

std::optional<std::pair<QString, QString>> terminalOf(const std::optional<PaymentMode> &mode)
{
    if (!mode) return std::nullopt;
    return paymodes::gatewayOf(*mode);
}

double modeCharge(const Money &money, const std::optional<PaymentMode> &mode, double before, bool chargesOn)
{
    if (!chargesOn || !mode || !mode->perCharge || mode->perCharge->isEmpty()) return 0;
    const double percent = Money::parse(mode->perCharge);
    if (percent <= 0) return 0;
    return money.r(before * percent / 100);
}

double storedModeCharge(const Money &money, const std::optional<QString> &extraCharges)
{
    const Json rows = rec::parseBoundedOrDiscarded(extraCharges.value_or(QString()).toStdString());
    if (!rows.is_array()) return 0;
    int64_t sum = 0;
    for (const Json &row : rows) {
        if (!row.is_object() || rec::textFormIfPresent(row, "type").value_or(QString()) != QLatin1String("payment_mode_wise"))
            continue;
        sum += money.units(Money::parse(rec::textFormIfPresent(row, "charges_value")));
    }
    return money.fromUnits(sum);
}

bool changeKeepsCharge(const Money &money, const std::optional<QString> &extraCharges, double grandTotal,
                       const PaymentMode &to, bool chargesOn)
{
    const double old = storedModeCharge(money, extraCharges);
    const double next = modeCharge(money, to, grandTotal - old, chargesOn);
    return money.units(old) == money.units(next);
}

namespace {

bool keptFits(const SaleIdentity::TerminalPayment &paid, const std::optional<std::pair<QString, QString>> &gw,
              const QString &amount)
{
    return gw && paid.provider == gw->first && paid.kind == gw->second && paid.amount == amount;
}

} // namespace

QString keptNotice(const Slot &kept, const QString &key, const QWidget *context)
{
    if (!kept || !*kept) return QString();
    const SaleIdentity::TerminalPayment &paid = **kept;
    const QString mode = paid.modeName.isEmpty() ? paid.provider : paid.modeName;
    const QString text = AppLocalizations::isInitialized() ? AppLocalizations::of(context).translate(key) : QString();
    return (text.isEmpty() ? key + QStringLiteral(" %1 %2") : text).arg(paid.amount, mode);
}

QString keptRefusal(const Try &t, const Slot &kept)
{
    if (!kept || !*kept || keptFits(**kept, terminalOf(t.mode), t.amount)) return QString();
    return keptNotice(kept, QStringLiteral("terminal_payment_kept"), t.context.data());
}

QCoro::Task<Step> terminalStep(Try t, Slot kept)
{
    const QString refusal = keptRefusal(t, kept);
    if (!refusal.isEmpty()) {
        ApiResponse().showMsg(t.context.data(), refusal);
        co_return Step{};
    }
    const std::optional<std::pair<QString, QString>> gw = terminalOf(t.mode);
    if (!gw) co_return Step{true, std::nullopt};
    if (!kept) kept = std::make_shared<Kept>();
    const Kept &paid = *kept;
    if (paid) co_return Step{true, paid->txn}; // it fits: the refusal above let it through
    PaymentIntegrateHelper helper;
    helper.provider = gw->first;
    helper.paymentType = gw->second;
    helper.orderNo = t.orderNo;
    helper.token = t.token;
    helper.amount = t.amount;
    helper.context = t.context;
    const std::optional<QString> txn = co_await helper.initIntegrate();
    if (!txn || txn->isEmpty()) co_return Step{};
    *kept = SaleIdentity::TerminalPayment{gw->first, gw->second, t.amount, *txn, t.mode.type.value_or(QString())};
    co_return Step{true, txn};
}

} // namespace settlement
