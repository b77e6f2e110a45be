#include "rules/pay_mode_rules.h"

namespace paymodes {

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

std::vector<PaymentMode> partModes(std::vector<PaymentMode> modes)
{
    std::vector<PaymentMode> out;
    for (PaymentMode &m : modes)
        if (!wholeBillOnly(m)) out.push_back(std::move(m));
    return out;
}

} // namespace paymodes
