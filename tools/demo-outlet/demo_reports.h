#pragma once
// The demo shop's sales figures of a range of days, as the sales reports
// serve them, for the other report areas (day balances, GST, profit) to
// agree with them. Today is the till's own day (what it uploaded, the cash
// it entered, the returns it recorded); earlier days are the shop's history.

#include <QDate>

#include <map>
#include <string>
#include <vector>

class DemoShop;

namespace demoReports {

struct ItemSales {
    std::string name, category, hsn;
    int gst = 0;       // percent
    double price = 0;  // per unit, tax included
    double units = 0;  // sold in the range
};

struct ModeSales {
    std::string mode;
    double amount = 0;
    int orders = 0;
};

struct Sales {
    int orders = 0;
    double sales = 0, cashIn = 0, cashOut = 0, cancelled = 0;
    int cancelledOrders = 0;
    std::vector<ItemSales> items;
    std::vector<ModeSales> modes; // by payment mode, adding up to the sales
    // The returns: how many, their amount and what of it went back as cash
    // or as store credit.
    int returns = 0;
    double returned = 0, cashRefunds = 0, storeCredit = 0;
    double cash() const; // the sales paid in cash
};

// The same range always gives the same figures; days after today count nothing.
Sales sales(QDate start, QDate end);
// The GST of a range by its full rate: the history's items each at its
// catalogue rate, today's bills as they charged it (the figures of the
// sales summary). `history` is the history's part of it.
struct Gst {
    std::map<int, double> byRate;
    double history = 0;
};
Gst gst(const DemoShop &shop, QDate start, QDate end);

} // namespace demoReports
