#pragma once
// The day balance's rules without widgets: the sections of a day's balance
// summary (what the summary screen shows, in order, with each row's look),
// the difference's status, whether closing the summary ends the session,
// the day balance report's cells, the cash flow report's filter codes and
// entry texts, and the bill reprint report's bounds and figures. The day
// close builds on the same summary and status.

#include "model/record_rules.h"
#include "model/report_records.h"
#include "model/row.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <vector>

namespace dayBalance {

// --- the balance summary ------------------------------------------------------------

// The arguments of the route "BalanceSummary": "balId" and, after a day
// close, "expected", "actual", "diffamt" and "comment". The day balance
// report adds "source" "report": a past day's summary, which neither
// clears the day's balance id nor signs the user out when it closes.
inline constexpr const char *kSourceKey = "source";
inline constexpr const char *kFromReport = "report";
struct SummaryArgs {
    QString balId, expected, actual, diffamt, comment;
    bool pastDay = false;
    static SummaryArgs fromMap(const QMap<QString, QString> &m);
    // The settlement texts, as the slip and the messaging text take them.
    QMap<QString, QString> extra() const;
    Json extraJson() const;
};
// Closing ends the session (clears "daily_balance_id", signs out) only for
// a signed-in user on today's summary.
bool endsSession(const SummaryArgs &args, bool userSignedIn);

// The difference read as a decimal number (0 when empty or no number):
// even at 0, over above, short below.
enum class DiffStatus { Even, Over, Short };
DiffStatus diffStatus(const QString &diffamt);

// A count as a count: a number with a zero fraction without it ("2.00" ->
// "2"), any other text as received.
QString countText(const QString &value);

enum class RowLook { Plain, Bold, Green, Red, Status, BoldStatus };
struct SummaryRow {
    QString label;
    QString value;
    RowLook look = RowLook::Plain;
};
struct SummarySection {
    QString title; // the fixed header ("SESSION", ...)
    std::vector<SummaryRow> rows;
    bool red = false;
};
struct FigureCard {
    QString label, value;
    enum Kind { Sales, Closing, Difference } kind = Sales;
};
using Translate = std::function<QString(const char *key)>;
using Amount = std::function<QString(const QString &amountText)>; // currency + formatted
std::vector<FigureCard> summaryCards(const BalancePojo &b, const SummaryArgs &a, const Translate &tr, const Amount &amt);
std::vector<SummarySection> summarySections(const BalancePojo &b, const SummaryArgs &a, const Translate &tr,
                                            const Amount &amt);
// Whether a decimal text is above zero (a text that does not read counts 0).
bool aboveZero(const OptText &v);

// --- the day's balance id ----------------------------------------------------------

// Whether a day balance id names a balance: "", "0" and "null" (what the
// sign-ins and the server leave while the day has no opening balance) do not.
bool namesBalance(const QString &id);
// The stored "daily_balance_id" when it names a balance, else "".
QString storedBalanceId();

// --- the day balance report -----------------------------------------------------------

// A cell of a day: the amount, then the time and the user on lines of their
// own when the row holds them; empty when the row has no amount.
QString balanceCell(const Json &row, const char *amountKey, const char *timeKey, const char *userKey,
                    const Amount &amt);

// --- the cash flow report -----------------------------------------------------------------

// "cr" for the cash-in label, "dr" for the cash-out one (compared in lower
// case), "" for any other choice.
QString directionCode(const QString &chosen, const QString &cashInLabel, const QString &cashOutLabel);
// "" for all categories (an empty or "0" id).
QString categoryCode(const QString &id);
// The direction cell: the cash-out label in capitals for "dr", else the cash-in label.
QString directionText(const CashFlowData &e, const QString &cashInLabel, const QString &cashOutLabel);

// --- the bill reprint report -----------------------------------------------------------------

// Today 00:00 and 23:59 when not given.
std::pair<QDateTime, QDateTime> reprintRange(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                                            const QDateTime &now);
// The query's bounds: "yyyy-MM-dd HH:mm" and ":00" / ":59".
std::pair<QString, QString> reprintBounds(const QDateTime &start, const QDateTime &end);
// The sum of "reprint_count" over the rows; a count that is no whole number adds 0.
long long reprintTotal(const std::vector<RowMap> &rows);
// The last day a bound may be picked on: today at the next full hour.
QDate lastPickableDay(const QDateTime &now);
// A bound picked as a date and, unless the time picker was dismissed, a
// time: the date at that hour and minute (else the bound's own), second 0.
QDateTime pickedBound(const QDate &date, const std::optional<QTime> &time, const QDateTime &current);
// A row's member as text ("" when absent or null).
QString rowText(const RowMap &row, const char *key);

} // namespace dayBalance
