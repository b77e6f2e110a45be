#pragma once
// The wallet rules without widgets: what a card balance covers of an amount
// (debit, credit or neither) for the three wallet payment dialogs, the
// top-up answer and slip data, the amount check of the wallet balance
// screen, its tasks and when a ledger entry may be changed, the ledger row
// texts, the one-time code checks, and the date rules of the customer
// detail and card edit screens.
//
// Amounts are compared and subtracted in millionths, so "40.1" against
// "100" leaves exactly -59.9 and a balance equal to the amount is a debit.

#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

namespace walletRules {

// --- what the balance covers -------------------------------------------------

enum class Mode { none, debit, credit };

struct Figures {
    bool hasBalance = false; // a balance is shown (a card, or a food-court balance)
    double balance = 0;      // B
    double payable = 0;      // P
    double remaining = 0;    // R = B - P, 0 without a balance
    Mode mode = Mode::none;
    bool warning = false; // B < P
};

// A decimal text as a number; a missing, empty or unreadable text is 0.
double amountOf(const OptText &text);

// The customer wallet: the first card's balance; credit only when the
// outlet's setting and the customer's own flag are both "enable".
Figures custWallet(const CustomerPojo &c, const QString &payable, const QString &creditSetting);
// The canteen wallet: the first card's balance; credit when the outlet's
// setting is "enable".
Figures canteenWallet(const CustomerPojo &c, const QString &payable, const QString &creditSetting);
// The food-court wallet: the customer's wallet balance, when present and not
// empty; never credit.
Figures foodCourtWallet(const CustomerPojo &c, const QString &payable);

// "btn_continue", "using_wallet_credit", or "" for none.
QString actionKey(Mode mode);
// The dialogs' answer {"bal": R, "cust": the customer}.
Json resultMap(double remaining, const CustomerPojo &c);

// The customer's first card, if any.
std::optional<CardPojo> firstCard(const CustomerPojo &c);

// --- this counter's copy of a card balance ------------------------------------
// The copy follows what was taken from the card and given back to it, so
// the next sale here is checked against what the card holds.

// The stored customer with this phone whose first card is the named one
// (by membership id or card number; any card when neither is named): its
// id, or "" when none.
QString storedCardHolder(const QString &phone, const QString &membershipId, const QString &cardNumber = {});
// Moves that customer's stored balance by `delta` (negative: taken),
// with the outlet's decimals. Failures throw.
void moveStoredBalance(const QString &custId, double delta);
bool hasCards(const CustomerPojo &c);

// --- the wallet balance screen ----------------------------------------------

enum class Tag { add, refund, edit, unknown };
Tag tagOf(const QString &tag);
// The app bar's title key; none for an unknown task.
std::optional<QString> titleKey(Tag tag);
// An entry may be changed only when its order number is present and empty;
// a top-up or refund is always a change; an unknown task never is.
bool editable(Tag tag, const std::optional<LedgerPojo> &ledger);

// The amount field's check: "empty_amount", "invalid_amount" (0 or no
// number), or nothing.
std::optional<QString> amountError(const QString &text);

// The top-up answer and slip data, in this order: cust_name, cust_phno,
// card_no, last_bal, add_bal, payment_mode, current_bal, current_bal_source
// ("result" is added by the screen after printing). current_bal is the new
// balance the server's answer carries ("current_balance", else
// "new_balance"; source "server"); without one it is the balance last read
// plus the amount as number text ("150.0"; source "last_read"), a last
// balance missing or no number counting as 0.
Json topUpResult(const CustomerPojo &c, const std::optional<QString> &cardNo,
                 const std::optional<QString> &currentBal, const QString &amount, const QString &payModeName,
                 const Json &answer = Json::object());

// --- the ledger --------------------------------------------------------------

// "yyyy-MM-dd HH:mm:ss" shown as "dd MMM yyyy HH:mm"; a text of another
// form is shown as it is.
QString ledgerTime(const OptText &dateTime);
enum class Side { none, credit, debit };
// The column of the entry's amount: none for another type or an empty amount.
Side sideOf(const LedgerPojo &entry);

// --- the one-time code -------------------------------------------------------

// "empty_value", "otp_must_be_6_digits", or nothing.
std::optional<QString> otpError(const QString &typed);
// Compares the whole of both texts, taking the same time wherever they differ.
bool codeMatches(const QString &expected, const QString &typed);

// --- dates ---------------------------------------------------------------------

// The first and last day of the month of `today`.
std::pair<QDate, QDate> monthRange(const QDate &today);

// The card expiry picker: from today to 1 January ten years on; it opens on
// the stored date when that lies after today and not after the last day,
// else on today.
struct ExpiryPicker {
    QDate first;
    QDate last;
    QDate initial;
};
ExpiryPicker expiryPicker(const QDate &today, const std::optional<QDate> &stored);
// The expiry date of a 25-year membership: 1 January 25 years on.
QDate twentyFiveYears(const QDate &today);

} // namespace walletRules
