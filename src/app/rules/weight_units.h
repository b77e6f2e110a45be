#pragma once
// The one conversion between weight units: gram, kilogram, pound and ounce,
// by exact factors (1 lb = 453.59237 g, 1 oz = 1/16 lb). A unit name it does
// not know (a litre, a piece, an outlet's own unit) has no conversion: a
// weight is never put into such a unit as if it were another.

#include <QString>

#include <optional>

namespace weightunits {

enum class Unit { Gram, Kilogram, Pound, Ounce };

// The unit a unit name ("GRAM", "KILOGRAM", "POUND", "OUNCE") stands for.
std::optional<Unit> unitOf(const QString &unitName);
QString nameOf(Unit unit);
// Grams in one of the unit.
double gramsIn(Unit unit);
// `weight` in `from` expressed in `to`, to a billionth of the unit (so a
// metric conversion gives the figure a person writes: 0.012 kg is 12 g).
double convert(double weight, Unit from, Unit to);
// The same by unit names; none when either cannot be converted.
std::optional<double> convert(double weight, const QString &from, const QString &to);
// A weight as weight-field text: whole grams, any other unit to three
// decimals.
QString fieldText(double weight, Unit unit);

} // namespace weightunits
