#pragma once
// The reports' rules without widgets: the hub's rows, the e-mail address
// list, the sales report's period keys, the monthly report's request values,
// the cancelled-item range, the category report's print data and the value
// helpers of the executive summary. The report screens (screens/reports/)
// and the executive summary PDF (print/executive_summary_pdf) use them.

#include "model/record_rules.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

namespace reportRules {

// --- the report hub ------------------------------------------------------------

// What a report hands to the hub when it is shown in the hub's panel.
enum class HandsOver { None, Email, Print, EmailAndPrint, NotInPanel };

struct HubRow {
    QString label;    // a translation key, or a fixed text when `fixedLabel`
    bool fixedLabel = false;
    QString route;
    HandsOver handsOver = HandsOver::None;
};

// Every row the hub can show, in order.
const std::vector<HubRow> &allHubRows();
// The rows shown for a business type (the setting `type`) and the item
// stock history switch: the raw-material rows only for types "1" and "3",
// the stock history row only when the switch is on.
std::vector<HubRow> hubRows(const QString &businessType, bool stockHistoryOn);
const HubRow *hubRow(const QString &route);
// The Material icon of a row's route.
QString hubIcon(const QString &route);
// The app bar's "Printer" and "Print" actions are offered for these routes.
bool hubOffersPrint(const QString &route);
// "Email": for reports that hand over an e-mail action.
bool hubOffersEmail(const QString &route);
// Rows opened as a screen of their own in every orientation.
inline bool opensOwnScreen(const QString &route) { return route.startsWith(QLatin1String("retail_")); }

// --- the report e-mail dialog ----------------------------------------------------

// The stored reporting addresses (setting `emails`, ","-separated): each
// piece trimmed, empty pieces and repeats dropped, in order.
QStringList storedAddresses(const QString &stored);
// A typed text that ends with a blank and holds "." and "@" is an address:
// it is added trimmed unless the list holds it already. True when the text
// was taken (added or already there): the field is then cleared.
bool takeTypedAddress(QStringList &list, const QString &typed);
// The field's validator: "empty_email", "invalid_email", or nothing.
std::optional<QString> addressError(const QString &text);
// What is sent: the list joined with ","; without a list the field trimmed
// when it validates; nothing when there is no address at all.
std::optional<QString> addressesToSend(const QStringList &list, const QString &field);

// --- the sales report ------------------------------------------------------------

// The period keys of the sales report, in the order of its period labels.
const QStringList &periodKeys(); // today, yesterday, txt_this_week, ...
// The key sent as "duration": the English label of the chosen one,
// lowercased with blanks turned into "_"; "date_param" for custom.
QString periodKey(const QString &chosen, const QStringList &labels, const QStringList &englishLabels,
                  const QString &customLabel);
// The range of a key ("yyyy-MM-dd"): the given dates for "date_param",
// else the preset's dates by the clock in force.
std::pair<QString, QString> periodRange(const QString &key, const QDate &start, const QDate &end);

// --- the cancelled item report -----------------------------------------------------

// Whole days as date-times: start at 00:00:00, end at 23:59:59.
QString dayStart(const QDate &d);
QString dayEnd(const QDate &d);

// --- the monthly and weekday report -------------------------------------------------

// Eleven years from five before to five after the given one, ascending.
QStringList yearList(int currentYear);
struct MonthDay {
    QString year;
    QString month; // the English month name, as the server expects it
    QString day;   // weekday number, Monday "1" .. Sunday "7", "0" when unknown
};
// The request values of a choice shown in the UI language: the month at the
// position of the chosen one in the translated list, in English (the chosen
// text itself when it is not in the list); the weekday's position + 1.
MonthDay monthDayValues(const QString &year, const QString &month, const QString &weekday,
                        const QStringList &months, const QStringList &monthsEn, const QStringList &weekdays);
// The month and weekday keys in calendar order (january .. december,
// monday .. sunday).
const QStringList &monthKeys();
const QStringList &weekdayKeys();
// The UI-language name of an English one at the same position, or the
// English name itself when it is not in the English list.
QString shownName(const QString &english, const QStringList &englishNames, const QStringList &shownNames);

// --- the category and item report -----------------------------------------------------

// The print data of the chosen lists: 1 items, 2 categories, 3 add-ons,
// anything else all three.
Json catItemPrintData(int choice, const QString &start, const QString &end, const Json &items, const Json &cats,
                      const Json &addOns);
// The item row's name: "dish_name", and "pref_name" on a second line when it is not empty.
QString catItemName(const Json &row);

// --- the executive summary --------------------------------------------------------------

// The value of the first key the map holds with a non-null value; null when none.
Json firstVal(const Json &map, std::initializer_list<const char *> keys);
// The first of the keys whose value is a non-empty list; an empty list otherwise.
Json firstList(const Json &map, std::initializer_list<const char *> keys);
// firstVal as trimmed text; `fallback` when that is empty or there is none.
QString pick(const Json &map, std::initializer_list<const char *> keys, const QString &fallback);
// A number as it is; any other value read from its text; 0 when it cannot be.
double number(const Json &v);
// A value's number in the outlet's decimal count.
QString amountText(const Json &v, int decimals);
// A whole number from a value (its number cut), 0 when it is none.
long long wholeOf(const Json &v);
// The member of a map, or null when absent (and for a map that is no object).
const Json &member(const Json &map, const char *key);
// Text of a value: "" for null or absent, texts as they are, numbers in
// their shortest form.
QString valueText(const Json &v);
// The value of a map's key as text ("" when absent or null).
QString valueText(const Json &map, const char *key);
// Whether the summary has a Returns / Exchange block.
bool hasReturns(const Json &summary);
// The expense-like list's sum: "cash_amt", else "amount", of each map entry.
double listSum(const Json &list);

} // namespace reportRules
