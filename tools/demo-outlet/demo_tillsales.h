#pragma once
// The till's own day at the demo outlet: the sales it uploaded (kept in the
// order book) and the returns it recorded, added up as the day close, the
// balance summary, the cashier summary and today's reports answer them.
// Earlier days keep the shop's canned history.

#include "order_book.h"
#include "till_book.h"

#include <QDate>
#include <QDateTime>

#include <map>
#include <string>
#include <vector>

class DemoShop;

namespace demoTill {

struct ModeSales {
    std::string mode; // the payment mode's name ("Cash", "UPI", ...)
    double amount = 0;
    int orders = 0;
};

// What a sale paid in one mode: the mode's id and name and the amount.
struct Paid {
    std::string id, mode;
    double amount = 0;
};

// A staff member the day is read for: a sale or a return is theirs when it
// names their id or their user name. Empty: everyone's.
struct Staff {
    std::string id, name;
    bool any() const { return id.empty() && name.empty(); }
};

struct ItemSales {
    std::string id, name;
    double qty = 0, amount = 0;
};

struct Day {
    int orders = 0;
    int cancelled = 0; // the day's sales cancelled since, in none of the figures
    // due: what the part-paid sales have still to take.
    double sales = 0, discount = 0, due = 0;
    std::vector<ModeSales> modes; // what was paid, in the order first met
    std::vector<ItemSales> items; // in the order first met
    // The returns of the day, by the till's refund mode.
    int returns = 0;
    double returned = 0, cashRefunds = 0, storeCredit = 0;

    // The sales paid in cash (a mode named "Cash", any case).
    double cash() const;
};

// What an uploaded sale paid in each mode: each part of a split (pay mode
// "0", "is_split" "yes") under its own mode, the parts taken so far of a
// part payment (pay mode "-2"; the rest is due), else its whole total under
// its one mode ("Cash" when it names none).
std::vector<Paid> paidOf(const nlohmann::ordered_json &order);
// The name a sale's payment is listed under: its one mode, else "Split".
std::string paidName(const nlohmann::ordered_json &order);
// A sale's discount: its "discount" record's amount (the till sends it as
// JSON text), else a plain number there.
double discountOf(const nlohmann::ordered_json &order);

// The sales of `day` in the order book, from `from` on when it is valid
// (a day opened again after its close counts only what came after) and
// before `until` when that is valid (a session that closed), of `staff`
// only (sales and returns) unless that is empty. The order's own time
// (its stamp, else its date) places it; exchanges are no sales of their own.
// Each sale counts as it stands after what the till did to it since: a
// cancelled one only in `cancelled`, an updated one at its new total
// without the lines taken out, its parts cut to that total.
Day dayOf(const OrderBook &orders, const QDate &day, const QDateTime &from = {}, const Staff &staff = {},
          const QDateTime &until = {});

// Where the till's session of `day` begins: the day's start for its first
// session, the close before it for a later one; none when the till did not
// open that day (the whole day counts).
QDateTime sessionStart(const TillDay &till, const QDate &day);
// What the till took on `day` from `from` on for the outlet's delivery and
// online orders it completed, by mode: the cash less the change given, and
// what a card or UPI paid at the till.
std::vector<ModeSales> deliveryPaid(const QDate &day, const QDateTime &from);
// A "yyyy-MM-dd HH:mm:ss" text as a time (invalid for any other).
QDateTime timeText(const std::string &text);

// A return the till recorded now: its refund mode ("cash", "store_credit",
// "replace"), amount and the staff member it is counted for. Kept while the
// outlet runs, as the returns are.
void addReturn(const std::string &mode, double amount, const Staff &by);

// The sales of `day` as the order book holds them (each an uploaded body as
// it stands after its changes), oldest first; exchanges and cancelled sales
// left out.
std::vector<nlohmann::ordered_json> ordersOf(const OrderBook &orders, const QDate &day);

// The shop today's reports read (set by the shop while it lives).
void install(const DemoShop *shop);
const DemoShop *installed();

} // namespace demoTill
