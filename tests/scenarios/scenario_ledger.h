#pragma once
// What the customer did on one day, kept apart from the program's figures:
// the catalogue as the owner typed it, the lines the customer asked for
// (quantity and the discount typed), what they tendered and what they were
// given back. The expectations of the checks come from here only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace scen {

// Amounts in minor units of the outlet (cents at two decimals, fils at three).
using Minor = int64_t;

struct Outlet {
    int decimals = 2;
    bool taxIncluded = true; // prices typed with the tax inside, else the tax is added
    Minor unit() const { return decimals == 3 ? 1000 : 100; }
    Minor toMinor(double v) const { return Minor(std::llround(v * double(unit()))); }
    double toMajor(Minor m) const { return double(m) / double(unit()); }
};

struct CatalogueItem {
    int id = 0;
    std::string name;
    std::string barcode;
    Minor shelf = 0;   // the price the owner typed
    double rate = 0;   // tax percent
    bool weighed = false; // sold by weight: its price is per kilogram
    // Buy bogoMin units, get bogoFree more of it free (0: no such offer).
    int bogoMin = 0, bogoFree = 0;
    // What one unit costs the customer with its tax.
    double unitWithTax(const Outlet &o) const
    {
        const double p = o.toMajor(shelf);
        return o.taxIncluded ? p : p * (1.0 + rate / 100.0);
    }
};

// A discount the customer was given on a line: a percent of the line or an
// amount off each unit.
struct LineDiscount {
    enum class Kind { none, percent, perUnit } kind = Kind::none;
    double value = 0;
};

struct LedgerLine {
    int item = 0;
    int64_t qty = 0;
    LineDiscount discount;
    bool parked = false; // its tab was parked and brought back since the discount was given
    bool fromBill = false; // it holds a share of the bill's discount (billOff)
    double weight = 0;     // a weighed line's kilograms (each of its qty)
    // Its share of the bill's discount, per unit, on top of its own discount.
    double billOff = 0;
};

// One tab's cart as the customer asked for it.
struct Cart {
    std::vector<LedgerLine> lines; // by item: one ledger line per item id
    std::string estimate;          // the estimate this cart was turned from, if any
    // The line a new unit of the item joins: one of the item without a
    // discount (a discount was given on the units then in the line).
    LedgerLine *find(int id)
    {
        for (LedgerLine &l : lines)
            if (l.item == id && l.discount.kind == LineDiscount::Kind::none && !l.fromBill) return &l;
        return nullptr;
    }
    // Units of an item join its line or start one.
    void add(int id, int64_t qty)
    {
        if (LedgerLine *l = find(id))
            l->qty += qty;
        else
            lines.push_back(LedgerLine{id, qty, {}});
    }
    // Among the lines of its item, the how-manieth this one is.
    int rankOf(size_t index) const
    {
        int r = 0;
        for (size_t i = 0; i < index; ++i)
            if (lines[i].item == lines[index].item) ++r;
        return r;
    }
    int64_t qtyOf(int id) const
    {
        int64_t q = 0;
        for (const LedgerLine &l : lines)
            if (l.item == id) q += l.qty;
        return q;
    }
    bool empty() const { return lines.empty(); }
};

// A finished sale as the customer saw it.
struct Sale {
    std::string orderNo;
    Cart cart;
    double expected = 0;   // the ledger's total
    double tendered = 0;   // cash handed over (0 for other tenders)
    std::string mode;      // "cash", "card", "upi"
    double changeSeen = 0; // what the dialog said to give back
    std::string customerId;
    // The parts of a split bill as the customer paid them: mode id, amount.
    std::vector<std::pair<std::string, Minor>> parts;
    std::string txn; // a terminal's approval, as it answered
    // Other tenders and charges (minor units): the tender kind, the customer
    // whose points or wallet paid, what was redeemed or taken, the tip and
    // charges typed, and a part payment's part paid now.
    int tender = 0;
    std::string phone;
    double pointsBefore = 0, pointsRedeemed = 0, pointRate = 0;
    Minor billBefore = 0, pointsWorth = 0;
    Minor walletBefore = 0, walletTaken = 0;
    Minor tip = 0, packaging = 0, delivery = 0;
    Minor partPaid = 0;
    // A loyalty partner's redemption, a tender of its own: the partner, the
    // member (phone) whose points paid and what came off the bill.
    std::string partner, partnerMember;
    Minor partnerTaken = 0;
    // A points sale whose customer record carried a field: what the cashier
    // left in it ("" when emptied) is what the sale may send.
    bool fieldShown = false;
    std::string fieldLeft;
};

struct Ledger {
    Outlet outlet;
    std::vector<CatalogueItem> catalogue;
    // The first items of the catalogue that the plain steps punch (0: all).
    size_t plainItems = 0;
    int plainCount() const { return int(plainItems ? plainItems : catalogue.size()); }
    std::map<int, Cart> tabs; // sale tab -> its cart
    int tab = 1;
    std::vector<Sale> sales;
    // Sales that came to this till from elsewhere: "online" (an online order
    // accepted; key its order id) or "lan" (a client counter's; key its uid,
    // sent the sale as the client sent it), under the outlet they belong to.
    struct Elsewhere {
        std::string kind, orderNo, key, sent, outlet;
    };
    std::vector<Elsewhere> elsewhere;
    // The customers' own points and canteen wallets (phone -> balance), as
    // the outlet server and the till's copy hold them.
    std::map<std::string, double> points;
    std::map<std::string, Minor> wallets;
    // Carts held in the queue (oldest first) and estimates saved (id, cart).
    std::vector<Cart> held;
    std::vector<std::pair<std::string, Cart>> estimates;

    const CatalogueItem &item(int id) const
    {
        for (const CatalogueItem &c : catalogue)
            if (c.id == id) return c;
        static CatalogueItem none;
        return none;
    }
    Cart &cart() { return tabs[tab]; }

    // The customer's bill for a cart: each unit at its price with tax, less
    // the discounts typed; how many roundings the outlet may make on the way
    // comes back in `roundings` (the tolerance of the comparison).
    double total(const Cart &c, int *roundings = nullptr) const
    {
        double sum = 0;
        int r = 0;
        for (const LedgerLine &l : c.lines) {
            const CatalogueItem &it = item(l.item);
            const double unit = it.unitWithTax(outlet);
            double lineTotal = unit * double(l.qty) * (l.weight > 0 ? l.weight : 1.0);
            if (l.weight > 0) ++r;
            if (l.discount.kind == LineDiscount::Kind::percent) {
                lineTotal -= lineTotal * l.discount.value / 100.0;
                ++r;
            } else if (l.discount.kind == LineDiscount::Kind::perUnit) {
                const double off = std::min(l.discount.value, unit);
                lineTotal -= off * double(l.qty);
                ++r;
            }
            if (l.fromBill) {
                lineTotal -= l.billOff * double(l.qty);
                ++r;
            }
            if (!outlet.taxIncluded) r += 2;
            sum += lineTotal;
        }
        if (roundings) *roundings = r;
        return sum;
    }
    // The free units an offer of the catalogue gives on a cart: for each
    // bogoMin units of the item taken, bogoFree more.
    int64_t freeUnits(const Cart &c, int id) const
    {
        const CatalogueItem &it = item(id);
        if (it.bogoMin <= 0) return 0;
        return c.qtyOf(id) / it.bogoMin * it.bogoFree;
    }
};

} // namespace scen
