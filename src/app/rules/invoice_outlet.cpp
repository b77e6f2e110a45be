/*
 * Gathers the outlet's part of an invoice, with shop copying settings into a JSON object under
 * their own keys and logo reading the image file whole.
 */
#include "rules/invoice_outlet.h"

#include "database/key_const.h"
#include "rules/outlet_helper.h"

#include <QFile>

namespace invoiceOutlet {

Json shop()
{
    Json shop = Json::object();
    for (const char *k : {"brandname", "restaurant_name", "restaurant_address", "restaurant_phone", "gstno",
                          "receipt_footer", "currency"})
        shop[k] = ss(KeyConst::retriveString(QString::fromLatin1(k)));
    return shop;
}

QByteArray logo()
{
    QByteArray bytes;
    // A missing path and a file that cannot be opened both leave the bytes empty.
    if (const std::optional<QString> path = OutletHelper::getImgPath(QStringLiteral("logo"))) {
        QFile f(*path);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    return bytes;
}

} // namespace invoiceOutlet
