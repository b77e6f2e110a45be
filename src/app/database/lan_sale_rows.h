#pragma once
// The outbox rows (tblorder) of the sales client counters handed to this
// counter as the LAN master. Such a row carries, besides the order, the
// client's uid of the sale ("lan_client_uid") and the fingerprint of what it
// sent ("lan_sale_sum"), written with the row itself. Failures throw.

#include "model/order_records.h"

#include <QString>

#include <optional>

namespace LanSaleRows {

inline constexpr const char *kUidMember = "lan_client_uid";
inline constexpr const char *kSumMember = "lan_sale_sum";

// The newest row stored for this uid, or nothing.
std::optional<LocalOrderPojo> byUid(const QString &uid);

} // namespace LanSaleRows
