#pragma once
// The try of the billing screen's sale whose answer was lost
// (tblunsettledsale), one for each outlet: it may be stored where it
// went, so it stays, with the uid and the record it first went with, until
// that road answers, also across a restart of the till. Failures throw.

#include "helper/sale_identity.h"

#include <QString>

namespace DBUnsettledSale {

// Fills the sale's unsettled try and its hand-over (uid, order time,
// master) from the outlet's row; leaves the sale as it is when none is kept.
void load(SaleIdentity &sale);
// Keeps the sale's unsettled try for the outlet, or drops the outlet's
// when the sale has none.
void save(const SaleIdentity &sale);

} // namespace DBUnsettledSale
