#pragma once
// The outbox rows (tblorder) of the sales client counters handed to this
// counter as the LAN master. Such a row carries, besides the order, the
// client's uid of the sale ("lan_client_uid") and the fingerprint of what it
// sent ("lan_sale_sum"), written with the row itself. Failures throw.
//
// The answer given for each uid is also kept apart (tbllansale), written in
// the row's own transaction: a client counter that never heard it sends the
// sale again under its uid, also after the uploaded rows were cleared.

#include "model/order_records.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace LanSaleRows {

inline constexpr const char *kUidMember = "lan_client_uid";
inline constexpr const char *kSumMember = "lan_sale_sum";

// The newest row stored for this uid, or nothing.
std::optional<LocalOrderPojo> byUid(const QString &uid);

// What the master answered for a uid.
struct Answer {
    QString orderNo, token, displayToken, sum;
    int64_t orderId = 0;
};

// Records the answer for `uid`; called inside the transaction that has just
// inserted the sale's tblorder row, whose id it takes.
void remember(const QString &uid, const Answer &answer);

// The answer kept apart for `uid`; nothing for a uid never stored.
std::optional<Answer> answered(const QString &uid);

} // namespace LanSaleRows
