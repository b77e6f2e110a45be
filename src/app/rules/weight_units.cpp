/*
 * Converts weights by way of grams: names become Unit values, each Unit has a factor in grams, and
 * convert multiplies by one factor and divides by the other. The overload that takes names gives
 * none unless both are known, then runs the same arithmetic, so both forms agree on the figure.
 */
#include "rules/weight_units.h"

#include <cmath>

namespace weightunits {

namespace {
constexpr double kGramsPerPound = 453.59237;
}

std::optional<Unit> unitOf(const QString &unitName)
{
    // The match is exact and case-sensitive: "gram" gives none.
    if (unitName == QLatin1String("GRAM")) return Unit::Gram;
    if (unitName == QLatin1String("KILOGRAM")) return Unit::Kilogram;
    if (unitName == QLatin1String("POUND")) return Unit::Pound;
    if (unitName == QLatin1String("OUNCE")) return Unit::Ounce;
    return std::nullopt;
}

QString nameOf(Unit unit)
{
    switch (unit) {
    case Unit::Gram: return QStringLiteral("GRAM");
    case Unit::Kilogram: return QStringLiteral("KILOGRAM");
    case Unit::Pound: return QStringLiteral("POUND");
    case Unit::Ounce: return QStringLiteral("OUNCE");
    }
    return QString();
}

double gramsIn(Unit unit)
{
    switch (unit) {
    case Unit::Gram: return 1.0;
    case Unit::Kilogram: return 1000.0;
    case Unit::Pound: return kGramsPerPound;
    case Unit::Ounce: return kGramsPerPound / 16.0;
    }
    return 1.0;
}

double convert(double weight, Unit from, Unit to)
{
    // NaN and infinity pass through unchanged, and an equal unit returns the weight without
    // rounding.
    if (from == to || !std::isfinite(weight)) return weight;
    const double out = weight * gramsIn(from) / gramsIn(to);
    // Past a million the binary figure is finer than a billionth anyway.
    if (std::fabs(out) >= 1e6) return out;
    // Drops the binary remainder of the two steps above, so that 1 lb gives 16 oz and not a figure
    // just beside it.
    return std::round(out * 1e9) / 1e9;
}

std::optional<double> convert(double weight, const QString &from, const QString &to)
{
    const std::optional<Unit> f = unitOf(from), t = unitOf(to);
    if (!f || !t) return std::nullopt;
    return convert(weight, *f, *t);
}

QString fieldText(double weight, Unit unit)
{
    return QString::number(weight, 'f', unit == Unit::Gram ? 0 : 3);
}

} // namespace weightunits
