#pragma once
// The one way to the wallet balance screen (route "WalletBalance"): every
// change of a wallet (top-up, refund, and a change or deletion of a ledger
// entry) passes the wallet PIN first while `pin_status_add_wallet_balance`
// is "enable"; a read-only look at an entry tied to an order needs none; an
// unknown task is refused and opens nothing.

#include "model/customer_records.h"
#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace walletui {

struct WalletRequest {
    QString tag; // "add", "refund" or "edit"
    QString cardId;
    CustomerPojo cust;
    std::optional<QString> cardNo;
    std::optional<LedgerPojo> ledger;
    std::optional<QString> currentBal;
};

// The PIN gate alone: true when the PIN is not asked for or was entered.
QCoro::Task<bool> passWalletPin(QWidget *context);
// The gate, then the screen; the screen's answer, or none.
QCoro::Task<DialogResult> openWalletBalance(QWidget *context, WalletRequest request);
// The screen alone, for a caller that has passed the gate itself.
QCoro::Task<DialogResult> openWalletRoute(QWidget *context, WalletRequest request);

// "added", or a map whose "result" is "added".
bool isAdded(const DialogResult &answer);
// The top-up map of an answer, if it is one.
std::optional<Json> topUpOf(const DialogResult &answer);

} // namespace walletui
