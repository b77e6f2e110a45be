/*
 * Compares three ids with the fixed ids of one outlet, exactly and case-sensitively; all three
 * must match, so an empty id or a brand match alone gives false.
 */
#include "database/outlet_identity.h"

#include "database/key_const.h"

namespace outletidentity {

bool isDravo(const QString &brandId, const QString &restUniqId, const QString &restId)
{
    return brandId == QLatin1String("dravo514") && restUniqId == QLatin1String("quorin721")
           && restId == QLatin1String("15");
}

bool signedInIsDravo()
{
    return isDravo(KeyConst::retriveString(QStringLiteral("brand_id")),
                   KeyConst::retriveString(QStringLiteral("rest_uniq_id")),
                   KeyConst::retriveString(QStringLiteral("rest_id")));
}

} // namespace outletidentity
