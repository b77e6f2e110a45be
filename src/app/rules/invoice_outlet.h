#pragma once
// The outlet as an invoice PDF made on the device shows it: the shop's texts
// from the settings, and the bytes of the receipt logo.

#include "model/record_rules.h"

#include <QByteArray>

namespace invoiceOutlet {

// brandname, restaurant_name, restaurant_address, restaurant_phone, gstno,
// receipt_footer and currency, as the settings hold them.
Json shop();
// The logo file's bytes; empty when there is none.
QByteArray logo();

} // namespace invoiceOutlet
