/*
 * Checks that a sale's amounts are readable and agree with each other, and returns the first
 * failure as a text, or an empty text when no check fails. The lines come first, as their prices
 * are summed in whole minor units; total_amt is then held against that sum, and the optional
 * charges come last. Every amount is read through amount(), so one text format applies throughout.
 */
#include "rules/lan_sale_check.h"

#include "billing/money.h"

#include <QRegularExpression>

#include <cmath>

namespace LanSaleCheck {

bool amount(const Json &v, double &out)
{
    // The store form writes every amount as text; its reader takes no other.
    if (!v.is_string()) return false;
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,15}(\\.[0-9]{1,9})?$"));
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
    if (!plain.match(t).hasMatch()) return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

namespace {

// A charge that is null or only spaces counts as not given. A JSON number is not blank, so it goes
// on to amount() and is refused there.
bool blank(const Json &v) { return v.is_null() || (v.is_string() && QString::fromStdString(v.get<std::string>()).trimmed().isEmpty()); }

} // namespace

QString problem(const Json &sale, int decimals)
{
    if (!sale.is_object()) return QStringLiteral("sale is not an object");
    const Money money(decimals);
    const auto it = sale.find("order");
    if (it == sale.end() || !it->is_array() || it->empty()) return QStringLiteral("sale has no lines");

    int64_t lineUnits = 0;
    int n = 0;
    for (const Json &line : *it) {
        ++n;
        const QString at = QStringLiteral("line %1: ").arg(n);
        if (!line.is_object()) return at + QStringLiteral("not an object");
        double price = 0, qty = 0;
        if (!line.contains("price") || !amount(line["price"], price)) return at + QStringLiteral("price is not an amount");
        // The quantity only has to be readable; the price already stands for the whole line. Lines
        // of "10.00" and "5.50" with 2 decimals add up to 1550 units whatever their quantities, so
        // total_amt must be 15.50.
        if (!line.contains("quantity") || !amount(line["quantity"], qty)) return at + QStringLiteral("quantity is not an amount");
        // A sum past 64 bits of minor units is no sale (and would wrap).
        if (__builtin_add_overflow(lineUnits, money.units(price), &lineUnits))
            return at + QStringLiteral("the line prices add up to more than an amount holds");
    }

    double grand = 0, total = 0;
    if (!sale.contains("grand_total") || !amount(sale["grand_total"], grand)) return QStringLiteral("grand_total is not an amount");
    if (!sale.contains("total_amt") || !amount(sale["total_amt"], total)) return QStringLiteral("total_amt is not an amount");
    if (money.units(grand) < 0) return QStringLiteral("grand_total is negative");
    if (money.units(total) < 0) return QStringLiteral("total_amt is negative");
    // Compared as integers, since sums of doubles such as 0.1 + 0.2 miss the exact value.
    if (money.units(total) != lineUnits) return QStringLiteral("total_amt does not match the lines");

    // Charges and discounts, when given, are amounts that are not negative.
    for (const char *key : {"bill_amt_discount", "service_charge", "delivery_charge", "packaging_charge"}) {
        const auto m = sale.find(key);
        if (m == sale.end() || blank(*m)) continue;
        double v = 0;
        if (!amount(*m, v)) return QString::fromLatin1(key) + QStringLiteral(" is not an amount");
        if (money.units(v) < 0) return QString::fromLatin1(key) + QStringLiteral(" is negative");
    }
    return {};
}

} // namespace LanSaleCheck
