#pragma once
// What a payment mode asks of a sale, kept in one place for the payment
// dialog, its part payment and the split dialog.

#include "model/master_records.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace paymodes {

// Free (FOC) or pay later (RNPL): the name, in any case. A customer and a
// note are taken, and the day's limit counts it.
bool focOrRnpl(const std::optional<PaymentMode> &mode);

// Whether the outlet's cash rounding applies to a bill paid this way. A
// stored payment type says so itself, so card and UPI pay to the minor
// unit; the split and wallet choices, which are no stored type, keep it.
bool takesCashRounding(const PaymentMode &mode);
// The same for the mode a stored order was paid by, found by its id among
// the outlet's payment types; one that is no stored type keeps it.
bool takesCashRounding(const QString &payModeId);

// The mode settles a whole bill by its own steps (free, pay later, the
// wallets, split itself), so it cannot pay one part of a bill: those steps
// would be skipped for the part.
bool wholeBillOnly(const PaymentMode &mode);
// The modes that can pay a part of a bill (a part payment, the balance of
// a part-paid order), in their order.
std::vector<PaymentMode> partModes(std::vector<PaymentMode> modes);

// The card terminal or payment gateway set up for the mode: {provider,
// kind}, the first setting in the outlet's order that names its id wins.
std::optional<std::pair<QString, QString>> gatewayOf(const PaymentMode &mode);

// The mode can be one part of a split bill. A terminal or gateway mode
// cannot: a split settles with one stored record and no transaction per
// part, so its part would be stored as paid with nothing taken.
bool splitPartAllowed(const PaymentMode &mode);

} // namespace paymodes
