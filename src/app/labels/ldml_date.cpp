/*
 * Writes a date-time by an LDML pattern and reads a date back by one. Both directions first split
 * the pattern into tokens, letter runs and literal text, and then walk these in order: formatting
 * appends to the output, while parsing moves a position through the input and collects day, month
 * and year. Either gives nullopt for an unclosed quote or a letter it refuses; parsing knows only
 * d, M and y. Month and day names are fixed English, whatever the locale.
 */
#include "labels/ldml_date.h"

#include <limits>
#include <vector>

namespace LdmlDate {

namespace {

const char *const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek counts from 1 for Monday to 7 for Sunday.
const char *const kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

struct Token {
    QChar letter;  // 0 for literal text
    int count = 0; // run length of the letter
    QString literal;
};

// ASCII letters only; an accented letter is taken as literal text.
bool isPatternLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }

// Runs of one letter, quoted text ('' is one quote) and other characters.
std::optional<std::vector<Token>> tokenize(const QString &pattern)
{
    // "d 'de' MMM" gives d once, the literal " de " and M three times: neighbouring literals are
    // joined into one token.
    std::vector<Token> out;
    auto addLiteral = [&](const QString &s) {
        if (!out.empty() && out.back().letter.isNull()) out.back().literal += s;
        else out.push_back({QChar(), 0, s});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // Must be tested before a quoted run is opened, or '' would be taken for an empty one.
            if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString lit;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < pattern.size()) {
                if (pattern[j] == QLatin1Char('\'')) {
                    // A doubled quote inside quoted text does not end it: 'o''clock' gives
                    // o'clock.
                    if (j + 1 < pattern.size() && pattern[j + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                lit += pattern[j++];
            }
            if (!closed) return std::nullopt;
            addLiteral(lit);
            i = j + 1;
        } else if (isPatternLetter(c)) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c) ++j;
            out.push_back({c, int(j - i), {}});
            i = j;
        } else {
            addLiteral(QString(c));
            ++i;
        }
    }
    return out;
}

// The width is a minimum and nothing is cut: 2024 at width 1 stays 2024. The sign goes before the
// zeros, so -5 at width 3 gives -005.
QString padded(int v, int width)
{
    QString s = QString::number(v < 0 ? -v : v).rightJustified(width, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

std::optional<QString> format(const QDateTime &when, const QString &pattern)
{
    const auto tokens = tokenize(pattern);
    if (!tokens) return std::nullopt;
    // The date must be valid: month and dayOfWeek are 0 for an invalid one, and the name lookups
    // subtract 1.
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    for (const Token &tk : *tokens) {
        if (tk.letter.isNull()) {
            out += tk.literal;
            continue;
        }
        const int n = tk.count;
        switch (tk.letter.unicode()) {
        // Only yy shortens the year: 2024 gives 24 for yy, 2024 for y and 02024 for yyyyy.
        case 'y': out += n == 2 ? padded(d.year() % 100, 2) : padded(d.year(), n); break;
        case 'M':
        case 'L':
            // March gives 3, 03, Mar, March and M for one to five letters.
            if (n >= 5) out += QLatin1Char(kMonths[d.month() - 1][0]);
            else if (n == 4) out += QLatin1String(kMonths[d.month() - 1]);
            else if (n == 3) out += QLatin1String(kMonths[d.month() - 1]).left(3);
            else out += padded(d.month(), n);
            break;
        case 'd': out += padded(d.day(), n); break;
        case 'D': out += padded(d.dayOfYear(), n); break;
        case 'E':
        case 'c':
            // There is no numeric form: one to three letters all give Mon.
            if (n >= 5) out += QLatin1Char(kDays[d.dayOfWeek() - 1][0]);
            else if (n == 4) out += QLatin1String(kDays[d.dayOfWeek() - 1]);
            else out += QLatin1String(kDays[d.dayOfWeek() - 1]).left(3);
            break;
        // May is month 5 and (5 - 1) / 3 is 1, so it gives 2, 02, Q2 and 2nd quarter for one to
        // four letters.
        case 'Q': out += n >= 4 ? QStringLiteral("%1 quarter").arg(QStringList{"1st", "2nd", "3rd", "4th"}[(d.month() - 1) / 3])
                         : n == 3 ? QStringLiteral("Q%1").arg((d.month() - 1) / 3 + 1)
                                  : padded((d.month() - 1) / 3 + 1, n);
            break;
        case 'G': out += n >= 4 ? (d.year() > 0 ? QStringLiteral("Anno Domini") : QStringLiteral("Before Christ"))
                                : (d.year() > 0 ? QStringLiteral("AD") : QStringLiteral("BC"));
            break;
        // The four hour letters differ at the turn of the day: midnight is 0 for H, 24 for k, 0
        // for K and 12 for h; 13:00 is 13, 13, 1 and 1.
        case 'H': out += padded(t.hour(), n); break;
        case 'k': out += padded(t.hour() == 0 ? 24 : t.hour(), n); break;
        case 'K': out += padded(t.hour() % 12, n); break;
        case 'h': out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, n); break;
        case 'm': out += padded(t.minute(), n); break;
        case 's': out += padded(t.second(), n); break;
        case 'S': {
            // A fraction of a second, cut and not rounded: 70 ms gives 0 for S, 07 for SS and 0700
            // for SSSS.
            QString ms = padded(t.msec(), 3);
            out += n <= 3 ? ms.left(n) : ms + QString(n - 3, QLatin1Char('0'));
            break;
        }
        case 'a': out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'v':
        case 'z':
        case 'Z': return std::nullopt; // zones are not known here
        default:
            // Letters LDML gives no meaning to stand for themselves.
            out += QString(n, tk.letter);
            break;
        }
    }
    return out;
}

std::optional<QDate> parseStrict(const QString &text, const QString &pattern, const QDate &now)
{
    const auto tokens = tokenize(pattern);
    if (!tokens) return std::nullopt;
    // Marks for "not read yet" that digits can never produce. If a field occurs twice in the
    // pattern, the later value wins.
    int day = -1, month = -1, year = std::numeric_limits<int>::min();
    qsizetype pos = 0;
    // Takes as many ASCII digits as it may and moves pos only on success. It never gives digits
    // back: dMyyyy on "112024" reads day 11 and month 20, then fails on the year. The 128 limit is
    // needed because isDigit also accepts digits of other scripts.
    auto digits = [&](int minLen, int maxLen) -> std::optional<int> {
        qsizetype end = pos;
        while (end < text.size() && end - pos < maxLen && text[end].isDigit() && text[end].unicode() < 128) ++end;
        if (end - pos < minLen) return std::nullopt;
        const int v = text.mid(pos, end - pos).toInt();
        pos = end;
        return v;
    };
    for (const Token &tk : *tokens) {
        if (tk.letter.isNull()) {
            if (text.mid(pos, tk.literal.size()) != tk.literal) return std::nullopt;
            pos += tk.literal.size();
            continue;
        }
        std::optional<int> v;
        switch (tk.letter.unicode()) {
        case 'd':
            v = digits(1, 2);
            if (!v) return std::nullopt;
            day = *v;
            break;
        // The run length is ignored: M, MM and even MMM read one or two digits, never a month
        // name.
        case 'M':
            v = digits(1, 2);
            if (!v) return std::nullopt;
            month = *v;
            break;
        case 'y':
            if (tk.count == 2) {
                v = digits(2, 2);
                if (!v) return std::nullopt;
                // The century that puts the year nearest before now + 20.
                int y = now.year() - now.year() % 100 + *v;
                // The window runs from 79 years back to 20 ahead. In 2024, 44 gives 2044 and 45
                // gives 1945; in 2085, 05 first gives 2005 and is moved to 2105.
                if (y > now.year() + 20) y -= 100;
                else if (y <= now.year() - 80) y += 100;
                year = y;
            } else {
                // Any other run length, a single y included, needs exactly four digits.
                v = digits(4, 4);
                if (!v) return std::nullopt;
                year = *v;
            }
            break;
        default: return std::nullopt;
        }
    }
    // The whole text must be used up, so a trailing space fails, and the pattern must have
    // supplied all three parts.
    if (pos != text.size() || day < 0 || month < 0 || year == std::numeric_limits<int>::min()) return std::nullopt;
    // Turns away what the digit counts let through, such as month 0 or 31 February.
    if (!QDate::isValid(year, month, day)) return std::nullopt;
    return QDate(year, month, day);
}

} // namespace LdmlDate
