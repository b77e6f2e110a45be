#pragma once
// Terminal and gateway payments taken and not yet settled (tblkeptpayment),
// one a slot: a stored order by its outlet and id, or the sale on the
// billing screen. A row stays until its settlement is in or the payment is
// voided, so a retry after a restart of the till settles with it instead of
// charging the customer again. Failures throw.

#include "helper/sale_identity.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace DBKeptPayment {

std::optional<SaleIdentity::TerminalPayment> find(const QString &slot);
void keep(const QString &slot, const SaleIdentity::TerminalPayment &paid);
void drop(const QString &slot);
// The rows whose slot is `slot` or starts with `slot` + "/", by slot.
std::vector<std::pair<QString, SaleIdentity::TerminalPayment>> under(const QString &slot);

} // namespace DBKeptPayment
