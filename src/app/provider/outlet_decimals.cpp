/*
 * Both functions ask the live billing settings first and turn to the stored settings on each call
 * only while none exist.
 */
#include "provider/outlet_decimals.h"

#include "database/key_const.h"
#include "provider/place_order_provider.h"

int outletAmountDecimals()
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->decimals;
    bool ok = false;
    const int d = KeyConst::retriveString(QStringLiteral("dval")).trimmed().toInt(&ok);
    // Stored text such as "7", "-1" or "abc" gives 2.
    return ok && d >= 0 && d <= 6 ? d : 2;
}

bool outletWholeNumbers()
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->noDecimal;
    return KeyConst::retriveVal(QStringLiteral("no_decimal"));
}
