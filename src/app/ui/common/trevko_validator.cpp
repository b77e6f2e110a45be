/*
 * Applies the ten-character phone rule only when the stored outlet settings point to India, in one
 * synchronous check that the awaitable form simply wraps.
 */
#include "ui/common/trevko_validator.h"

#include "database/key_const.h"

namespace trevkoValidator {

bool isIndianOutlet()
{
    const auto indianCode = [](const QString &v) { return v == QLatin1String("+91") || v == QLatin1String("91"); };
    // Either code setting is enough by itself; the country name is tried last, in any letter case.
    if (indianCode(KeyConst::retriveString(QStringLiteral("countrycode")))) return true;
    if (indianCode(KeyConst::retriveString(QStringLiteral("rest_country_code")))) return true;
    return KeyConst::retriveString(QStringLiteral("rest_country_name")).toLower() == QLatin1String("india");
}

bool validIndiaPhoneNow(const QString &phone)
{
    if (!isIndianOutlet()) return true;
    // Characters are counted, not checked for being digits.
    return phone.isEmpty() || phone.size() == 10;
}

QCoro::Task<bool> validIndiaPhone(QString phone) { co_return validIndiaPhoneNow(phone); }

} // namespace trevkoValidator
