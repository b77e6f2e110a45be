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

struct ItemSales {
    std::string id, name;
    double qty = 0, amount = 0;
};

struct Day {
    int orders = 0;
    double sales = 0, discount = 0;
    std::vector<ModeSales> modes; // in the order first met
    std::vector<ItemSales> items; // in the order first met
    // The returns of the day, by the till's refund mode.
    int returns = 0;
    double returned = 0, cashRefunds = 0, storeCredit = 0;

    // The sales paid in cash (a mode named "Cash", any case).
    double cash() const;
};

// The sales of `day` in the order book, from `from` on when it is valid
// (a day opened again after its close counts only what came after) and
// before `until` when that is valid (a session that closed), of
// the staff member `user` only when it is not empty. The order's own time
// (its stamp, else its date) places it; exchanges are no sales of their own.
Day dayOf(const OrderBook &orders, const QDate &day, const QDateTime &from = {}, const std::string &user = {},
          const QDateTime &until = {});

// When the till's session of `day` began: the time of its opening balance
// when the till opened that day, else none (the whole day counts).
QDateTime sessionStart(const TillDay &till, const QDate &day);
// A "yyyy-MM-dd HH:mm:ss" text as a time (invalid for any other).
QDateTime timeText(const std::string &text);

// A return the till recorded now: its refund mode ("cash", "store_credit",
// "replace") and amount. Kept while the outlet runs, as the returns are.
void addReturn(const std::string &mode, double amount);

// The sales of `day` as the order book holds them (each an uploaded body),
// oldest first; exchanges left out.
std::vector<nlohmann::ordered_json> ordersOf(const OrderBook &orders, const QDate &day);

// The shop today's reports read (set by the shop while it lives).
void install(const DemoShop *shop);
const DemoShop *installed();

} // namespace demoTill
