#pragma once
// The demo outlet's day book: the cash-in and cash-out entries and their
// categories, shared by the cash flow report and the cash entries of the
// day close (which the till adds to; kept in its till book).

#include "till_book.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>

#include <utility>

namespace demoDaybook {

using Json = nlohmann::ordered_json;

// The income and expense categories the item master edits: {"id",
// "category_name", "type" "income"/"expense" (none for one the owner
// added), "status" "active"/"inactive"}.
Json &categories();
// The cash paid in and out of the drawer on a day, from `from` on when it
// is valid (the till's session).
std::pair<double, double> cashFlows(const TillBook &till, const QDate &day, const QDateTime &from = {});
// The entries of a day, oldest first, as "cash_in_out_statistics" lists them
// (today's are those the till made; an earlier day's the shop's history and
// the till's)
// ("id", "date_time", "cash_amount", "type" "cr"/"dr", "username",
// "description", "pay_mode", "payment_mode", "cat_id", "category_name").
Json entriesOf(const TillBook &till, const QDate &day);
// Records an entry of today (amount as text, type "cr" or "dr"); throws
// std::runtime_error when the till book cannot store it.
Json add(TillBook &till, const std::string &type, const std::string &amount, const std::string &description, const std::string &catId,
         const std::string &user);
// Removes an entry of today the till added; false for any other. Throws as add().
bool remove(TillBook &till, const std::string &id);

} // namespace demoDaybook
