#pragma once
// The demo shop's sales figures of a range of days, as the sales reports
// serve them, for the other report areas (day balances, GST, profit) to
// agree with them.

#include <QDate>

#include <string>
#include <vector>

namespace demoReports {

struct ItemSales {
    std::string name, category, hsn;
    int gst = 0;       // percent
    double price = 0;  // per unit, tax included
    double units = 0;  // sold in the range
};

struct Sales {
    int orders = 0;
    double sales = 0, cashIn = 0, cashOut = 0, cancelled = 0;
    int cancelledOrders = 0;
    std::vector<ItemSales> items;
};

// The same range always gives the same figures; days after today count nothing.
Sales sales(QDate start, QDate end);
// The tax in a tax-included amount.
double taxIn(double gross, int gst);

} // namespace demoReports
