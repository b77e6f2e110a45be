/*
 * Decides from a payment mode's id, name, rounding flag and wallet type what a bill paid by it may
 * do. The whole-bill test builds on the free/pay-later test, and the split test combines the
 * whole-bill test with the gateway lookup, so a change to one of the lower tests reaches the
 * dialogs through the others. Payment types and settings are read on each call and nothing is kept
 * between calls.
 */
#include "rules/pay_mode_rules.h"

#include "database/db_payment_type.h"
#include "database/key_const.h"

namespace paymodes {

bool takesCashRounding(const PaymentMode &mode)
{
    // An unset flag keeps rounding; a set one keeps it only when it is exactly "on", so "off" and
    // "" both refuse it.
    return !mode.isRoundingOn || *mode.isRoundingOn == QLatin1String("on");
}

bool takesCashRounding(const QString &payModeId)
{
    const QString id = payModeId.trimmed();
    if (id.isEmpty()) return true;
    for (const PaymentMode &m : DBPaymentType::getPaymenttype())
        if (m.id.value_or(QString()).trimmed() == id) return takesCashRounding(m);
    return true;
}

bool focOrRnpl(const std::optional<PaymentMode> &mode)
{
    if (!mode) return false;
    const QString name = mode->type.value_or(QString()).toLower();
    return name == QLatin1String("foc") || name == QLatin1String("rnpl");
}

bool wholeBillOnly(const PaymentMode &mode)
{
    const QString id = mode.id.value_or(QString());
    return id == QLatin1String("-6") || id == QLatin1String("0") || focOrRnpl(mode)
           || mode.fcWalletType == QStringLiteral("yes");
}

std::optional<std::pair<QString, QString>> gatewayOf(const PaymentMode &mode)
{
    static const char *const table[][3] = {
        {"bharatpe_paymode_qrcode", "bharatpe", "qr_code"}, {"bharatpe_paymode_cm", "bharatpe", "card_machine"},
        {"nmi_paymode", "nmi", "nmi"},                       {"paytm_paymode_cm", "paytm", "card_machine"},
        {"razorpay_payment_mode", "razorpay", "razorpay"},   {"pinelab_paymode", "pinelab", "pinelab"},
        {"paytm_paymode_qrcode", "paytm", "qr_code"},        {"mosambee_paymode", "mosambee", "mosambee"},
    };
    const QString id = mode.id.value_or(QString());
    for (const auto &row : table) {
        const QString v = KeyConst::retriveString(QString::fromLatin1(row[0]));
        // The empty check matters because a mode without an id is compared as "": without it, such
        // a mode would match the first gateway left unset. Row order settles ties, so an id stored
        // under both bharatpe_paymode_cm and paytm_paymode_cm gives {"bharatpe", "card_machine"}.
        if (!v.isEmpty() && v == id) return std::make_pair(QString::fromLatin1(row[1]), QString::fromLatin1(row[2]));
    }
    return std::nullopt;
}

bool splitPartAllowed(const PaymentMode &mode) { return !wholeBillOnly(mode) && !gatewayOf(mode); }

std::vector<PaymentMode> partModes(std::vector<PaymentMode> modes)
{
    std::vector<PaymentMode> out;
    for (PaymentMode &m : modes)
        if (!wholeBillOnly(m)) out.push_back(std::move(m));
    return out;
}

} // namespace paymodes
