#pragma once
// The day close and the till's cash without widgets: the closing count
// against the expected cash, the submit rules and the closing entry, the
// denomination count, the cash entry and deposit amounts, the advance
// deposit document, and the two summaries this terminal works out from its
// own outbox and estimates.

#include "model/record_rules.h"
#include "model/report_records.h"
#include "model/row.h"
#include "rules/day_balance_rules.h"
#include "rules/print_format.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dayClose {

// A settlement restriction: only "off" is unrestricted (an absent one is blind).
bool isBlind(const OptText &settlementRestriction);

// Actual less expected as a plain decimal text ("-1.5"); an empty or "."
// actual counts 0, an empty expected counts 0. Empty when `actual` is empty.
QString difference(const QString &actual, const QString &expected);

// What the submit button leads to, in the order the rules are checked.
// A count that is no plain number (a lone ".") is an invalid balance.
enum class Submit { EmptyBalance, InvalidBalance, EmptyNote, Pending, Send };
Submit submitCheck(const QString &actual, const QString &diff, const QString &note, int64_t pending);
// The difference sent: "" in a blind close, else the shown text or "0.0".
QString sentDifference(bool blind, const QString &shown);

// The counted rows sent with the closing entry: the rows carrying a
// "total", as JSON text; none when the outlet counts no denominations.
std::optional<QString> denominationData(const OptText &denominationJson);

// The arguments of the summary that follows a close.
QMap<QString, QString> summaryArguments(const QString &expected, const QString &comment, const QString &actual,
                                        const QString &diffamt, const QString &balId);

// The status of the difference shown: none while empty, else as the summary's.
enum class DiffLook { None, Even, Over, Short };
DiffLook diffLook(const QString &shown);

// The rows of the day close's summary card, in order. `pendingRow` is the
// index of the pending row (its value is orange while orders wait); the
// opening balance row is flagged `changeable` when its change is offered.
struct CardRow {
    QString label, value;
    bool pending = false;
    bool opening = false;
};
std::vector<CardRow> summaryRows(const BalancePojo &b, bool blind, int64_t pendingCount, const dayBalance::Translate &tr,
                                 const dayBalance::Amount &amt, const std::function<QString(const QString &)> &format);

// --- the denomination count ----------------------------------------------------------

// A key of the keypad gives the new count text `t` of the selected row.
// The row's total is count times value to the millionth, so it is the
// decimal it stands for ("0.3", not 0.30000000000000004).
void applyCount(Json &row, const QString &t);
// The sum of the rows' totals, added in millionths; a row without a total
// counts 0.
double denominationTotal(const Json &rows);
// A total as the counted cash: the shortest decimal text with a fraction ("2300.0").
QString countedCash(double total);
// The counted cash as the close shows and sends it: in the outlet's amount
// form ("2300.00"), unless that form would change the sum counted (coins
// finer than the outlet's decimals), which is then kept exact.
QString countedCashShown(double total, const PrintFormat &fmt);

// --- amounts typed --------------------------------------------------------------------

// The error key of an amount field ("empty_amount", "invalid_amount"), or none.
std::optional<QString> amountError(const QString &text);
// "12." -> "12.0", ".5" -> "0.5"; anything else unchanged.
QString normaliseAmount(const QString &text);

// --- bank deposits --------------------------------------------------------------------

// Whether a deposit time ("yyyy-MM-dd HH:mm:ss") is of `today`.
bool depositOfToday(const QString &depositTime, const QDate &today);

// --- the advance deposit ----------------------------------------------------------------

// The maximum gap between the cash available and the deposit, either way.
inline constexpr double kDepositBand = 200;
// A number read from a JSON number or numeric text (0 otherwise).
double numberOf(const Json &v);
// Cash sale less cash expense of a day row.
double dayCash(const Json &row);
struct DepositCheck {
    std::optional<QString> error; // "empty_value" or "invalid_amount"
    double difference = 0;
};
// The cash available is held at the outlet's amount decimals and the typed
// amount taken exactly, as it is sent: at 3 decimals a deposit of 799.996
// against 1000 is 200.004 away, and at 2 decimals 799.995 is 200.005 away.
DepositCheck checkDeposit(const QString &text, double cashAvailable, int decimals);
Json depositDocument(const Json &rows, const QString &restId, const QString &userId, const QString &amount,
                     double difference, const QString &notes);

// --- the local summaries --------------------------------------------------------------------

inline constexpr const char *kTotalSalesKey = "Total Sales";
inline constexpr const char *kTotalAmountKey = "Total Sales Amuont"; // spelt so on the wire and the slip
inline constexpr const char *kCancelledKey = "Cancelled Orders";

// The bounds of a range: "yyyy-MM-dd HH:mm" and ":00" / ":59".
std::pair<QString, QString> summaryBounds(const QDateTime &start, const QDateTime &end);

// Payment and item lines merged by key, in the order keys first occur.
class SummaryLines {
public:
    using NameOf = std::function<QString(const QString &id)>;
    SummaryLines(NameOf paymentName, NameOf itemName);

    void checkParam(PayModeSale line);
    void checkItem(RItemSalePojo line);

    const std::vector<PayModeSale> &payments() const { return m_payments; }
    const std::vector<RItemSalePojo> &items() const { return m_items; }

private:
    NameOf m_paymentName, m_itemName;
    std::vector<PayModeSale> m_payments;
    QStringList m_paymentKeys;
    std::vector<RItemSalePojo> m_items;
    QStringList m_itemKeys;
};

// The device summary of the outbox rows of a range. Orders of another
// outlet add nothing, to the order count neither; cancelled orders are not
// sales: they stand in a line of their own and add nothing else. Every part
// of a part payment counts on the day it was paid: with `range` (the bounds
// "yyyy-MM-dd HH:mm:ss"), an order counts, with its items and its other
// payments, when its "ordertime" lies in it, and each part when its
// "paid_at" (else the order's time) does, whatever day the order was made.
// Without a range every row counts. Quantities of an item add up as numbers
// (weighed lines of 0.5 and 0.75 give 1.25).
struct DeviceSummary {
    std::vector<PayModeSale> payments;
    std::vector<RItemSalePojo> items;
};
DeviceSummary deviceSummary(const std::vector<RowMap> &rows, const QString &outletId, const QString &outletUniqueId,
                            const dayBalance::Translate &tr, SummaryLines::NameOf paymentName,
                            SummaryLines::NameOf itemName,
                            const std::optional<std::pair<QString, QString>> &range = std::nullopt);

// The estimate summary of the estimates found and their summed lines.
struct EstimateSummary {
    std::vector<PayModeSale> payments;
    QStringList ids;
};
EstimateSummary estimateSummary(const std::vector<RowMap> &estimates, const dayBalance::Translate &tr,
                                SummaryLines::NameOf paymentName);
// A summed row ("dish_id"/"cuisine_id", name, "p", "q", "dis") as a line.
RItemSalePojo summedLine(const RowMap &row, const char *idKey, const char *nameKey);

} // namespace dayClose
