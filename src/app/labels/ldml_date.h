#pragma once
// Dates written and read with LDML (Unicode) date patterns, as label formats
// name them ("dd/MM/yyyy", "d MMM yy", "EEE HH:mm"). Names are English.

#include <QDateTime>
#include <QString>

#include <optional>

namespace LdmlDate {

// The date written with the pattern; nothing when the pattern uses a field
// that cannot be written (time zones) or has an unclosed quote.
std::optional<QString> format(const QDateTime &when, const QString &pattern);

// Reads the whole text with a pattern of numeric day (d), month (M) and year
// (yyyy: four digits; yy: two, placed within 80 years before and 20 after
// `now`) and literal characters; nothing unless the text matches exactly
// and names a real date.
std::optional<QDate> parseStrict(const QString &text, const QString &pattern, const QDate &now);

} // namespace LdmlDate
