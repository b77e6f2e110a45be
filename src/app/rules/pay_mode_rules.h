#pragma once
// What a payment mode asks of a sale, kept in one place for the payment
// dialog, its part payment and the split dialog.

#include "model/master_records.h"

#include <optional>
#include <vector>

namespace paymodes {

// Free (FOC) or pay later (RNPL): the name, in any case. A customer and a
// note are taken, and the day's limit counts it.
bool focOrRnpl(const std::optional<PaymentMode> &mode);

// The mode settles a whole bill by its own steps (free, pay later, the
// wallets, split itself), so it cannot pay one part of a bill: those steps
// would be skipped for the part.
bool wholeBillOnly(const PaymentMode &mode);
// The modes that can pay a part of a bill (a part payment, the balance of
// a part-paid order), in their order.
std::vector<PaymentMode> partModes(std::vector<PaymentMode> modes);

} // namespace paymodes
