#pragma once
// Orders as the outlet server sends them, for the order-action rules.

#include "database/key_const.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "rules/print_format.h"

#include <QString>
#include <gtest/gtest.h>

namespace orderfix {

inline Json J(const char *text) { return Json::parse(text); }

// A line of price `price` with two taxes of `tax` each (price includes them).
inline Json line(const char *id, const char *price, const char *tax, const char *status = "1",
                 const char *discount = "0")
{
    return Json{{"dishid", id},
                {"dishname", std::string("Item ") + id},
                {"orderdetailid", std::string("L") + id},
                {"quantity", "1"},
                {"price", price},
                {"priceperdish", price},
                {"status", status},
                {"discount", discount},
                {"taxes_data", Json::array({Json{{"tax_id", "1"}, {"tax_name", "CGST"}, {"tax_per", "9"}, {"tax_value", tax}},
                                            Json{{"tax_id", "2"}, {"tax_name", "SGST"}, {"tax_per", "9"}, {"tax_value", tax}}})}};
}

inline Order_DetailPojo order(Json o) { return Order_DetailPojo::fromJson(o); }

inline PaymentMode mode(const char *id, const char *name, const char *rounding = "off")
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    m.isRoundingOn = QString::fromLatin1(rounding);
    m.fcWalletType = QStringLiteral("no");
    return m;
}

inline DiscountPojo offer(const char *id, const char *type, const char *per, const char *amt)
{
    DiscountPojo d;
    d.id = QString::fromLatin1(id);
    d.name = QStringLiteral("Offer ") + QString::fromLatin1(id);
    d.discountType = QString::fromLatin1(type);
    d.discountPercentage = QString::fromLatin1(per);
    d.discountAmt = QString::fromLatin1(amt);
    d.billAmt = QStringLiteral("0");
    return d;
}

// Rounding to whole units (halves up), rule id "7".
inline void roundToWhole()
{
    KeyConst::saveVal(QStringLiteral("isRoundFmt"), true);
    KeyConst::saveString(QStringLiteral("roundinfo"),
                         QStringLiteral(R"({"rule_tag":"1","val_interval":"1","rounding_id":"7"})"));
}

// The outlet's display form while no billing screen exists: 2 decimals.
inline PrintFormat fmt2() { return PrintFormat(nullptr); }

} // namespace orderfix
