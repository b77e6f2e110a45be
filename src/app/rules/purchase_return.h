#pragma once
// The rules of a purchase return (goods sent back to a supplier, answered
// with a debit note): its lines, the amounts in the outlet's decimals, the
// checks before it is sent, the form it is sent with and the note that is
// printed. No widgets.

#include "model/dish_pojo.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace preturn {

struct Line {
    QString dishId;
    QString name;
    int qty = 1;
    double cost = 0;
    bool operator==(const Line &) const = default;
};

// A catalogue item: one more of its line, or a new line of one at cost 0.
void addItem(std::vector<Line> &lines, const DishPojo &item);

// Amounts are kept to the outlet's decimals: a line's amount is its
// quantity times its cost rounded there, the total the sum of the amounts.
double lineAmount(const Line &line, int decimals);
double total(const std::vector<Line> &lines, int decimals);
// An amount with exactly `decimals` decimals.
QString amountText(double amount, int decimals);

// The cost field: a typed text as a cost (0 when it is no number, "." too);
// the text a line's cost starts the field with ("" for 0, 5 as "5.0").
double costOf(const QString &text);
QString costFieldText(double cost);

// The search runs for 2 or more characters, blanks at the ends not counted.
std::optional<QString> searchText(const QString &typed);

// What stops a submit: "Select a supplier", then "Add at least one item with
// a cost" (no lines, or a total not above 0).
std::optional<QString> submitError(bool hasSupplier, const std::vector<Line> &lines, int decimals);

// The "items_json" list.
Json itemsJson(const std::vector<Line> &lines, int decimals);
// The form fields after the outlet's two, in order.
Json formFields(const Json &supplier, const std::vector<Line> &lines, const QString &reason, const QString &userId,
                int decimals);
// The debit note handed to the note printer.
Json debitNote(const QString &noteNo, const Json &supplier, const QDate &today, const QString &reason,
               const std::vector<Line> &lines, int decimals);

// A reply: the debit note number of a stored return ("" when it has none),
// or none when the return was not stored.
std::optional<QString> storedNoteNo(const Json &reply);

} // namespace preturn
