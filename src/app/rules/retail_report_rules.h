#pragma once
// The retail reports' rules without widgets: which replies are taken in,
// the amount form, what each report reads from its reply, the GST lines,
// the row texts and colours, and the supplier ledger's entries and payment.
// The screens in screens/reports/ show what these give.

#include "model/record_rules.h"

#include <QString>

#include <optional>

namespace retailReports {

// A reply is taken in only when it is an object whose "success" is the number 1.
bool accepted(const Json &reply);
// Why a run was not taken in, for the failure line: the no-network text for
// 101, the reply's "message" when it has one, else the generic error text.
enum class Failure { NoNetwork, Message, Generic };
Failure failureOf(const Json &reply);

// A value as received: a text unchanged, a whole number in digits, any
// other number in its shortest form with at least one decimal ("12.0",
// "12.5"); "" for null or absent.
QString asReceived(const Json &v);
// The currency text followed by the value as received.
QString amount(const QString &currency, const Json &v);
// The value read as text and parsed as a decimal number; 0 when it does not parse.
double decimal(const Json &v);
// The amount with exactly the outlet's decimals (never "-0.00").
QString fixedAmount(double v, int decimals);

// The member of a reply that must be a list (an empty one when it is missing
// or of another kind) or an object (likewise).
Json listOf(const Json &reply, const char *key);
Json objectOf(const Json &reply, const char *key);
// A number member as received: 0 when missing (or null); none (the reply is
// dropped) when it is present but no number.
std::optional<Json> numberOf(const Json &reply, const char *key);
// A whole-number member: `fallback` when missing; none when present but
// not a whole number.
std::optional<long long> wholeOf(const Json &reply, const char *key, long long fallback);

// --- GST ---------------------------------------------------------------------------------
struct GstFigures {
    Json rows = Json::array();
    double totalTax = 0, gst = 0, cess = 0;
};
// From a GST reply in output ("output_tax") or input ("input_tax") mode.
GstFigures gstFigures(const Json &reply, bool output);
// "GST 18 %" or "CESS 12 %" (the "type" "cess"), the rate as received.
QString gstRateLabel(const Json &entry);
bool gstIsCess(const Json &entry);
QString gstTitle(bool output);

// --- rows -------------------------------------------------------------------------------------
// "Store credit", "Replace", or "Cash" for any other refund mode.
QString refundModeLabel(const Json &entry);
// The number of a member that is read as a number (missing or no number: 0).
double numberOrZero(const Json &v);
// The wallet customer's title: the trimmed name, else "Customer #" and the id.
QString walletCustomerTitle(const Json &customer);
// The phone line, when the trimmed phone is not empty.
std::optional<QString> walletCustomerPhone(const Json &customer);
// The sum of the rows' "stock_value" (missing ones count 0).
double deadStockValue(const Json &rows);

// --- the supplier ledger ---------------------------------------------------------------------
struct LedgerEntry {
    bool credit = false; // a credit when its credit is above 0
    QString title;       // "ref_type" "ref_no", trimmed
    QString date;        // "entry_date"
    QString amount;      // "+ 500.00" or "- 200.00"
};
LedgerEntry ledgerEntry(const Json &entry, int decimals);
// The amount typed in the payment dialog, or none when it is not above 0 at
// the outlet's decimals (0.004 at two decimals is nothing).
std::optional<double> paymentAmount(const QString &typed, int decimals);
// The ledger entry's fields of a cash payment, the amount in the outlet's decimals.
Json paymentFields(const QString &supplierId, double amount, int decimals);

} // namespace retailReports
