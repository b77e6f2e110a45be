#pragma once
// Readings of the optional texts of items and cart lines that the entry
// rules and the line editor's save share.

#include "model/record_rules.h"

#include <QString>

#include <cmath>

namespace entrytext {

inline bool blank(const OptText &t) { return !t || t->isEmpty(); }
inline bool isTrue(const OptText &t) { return t.value_or(QString()) == QLatin1String("true"); }
inline QString txt(const OptText &t) { return t.value_or(QString()); }
// A text read as a number; 0 when it holds none.
inline double num(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}
inline double num(const OptText &t) { return num(txt(t)); }
// The same with an infinite reading counted as none.
inline double finiteNum(const QString &t)
{
    const double v = num(t);
    return std::isfinite(v) ? v : 0.0;
}
// "" and "." hold no number.
inline bool hasNumber(const QString &t) { return !t.isEmpty() && t != QLatin1String("."); }

} // namespace entrytext
