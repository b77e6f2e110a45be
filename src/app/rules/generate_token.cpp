#include "rules/generate_token.h"

#include "database/db_estimate_order.h"
#include "database/db_order.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "model/record_rules.h"

#include <QDebug>

#include <algorithm>

#include <optional>
#include <stdexcept>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

struct Span {
    QDateTime start;
    QDateTime end;
    // Strictly inside: a sale stamped at the end minute itself is already out.
    bool contains(const QDateTime &t) const { return t > start && t < end; }
};

// The year the order sequence counts over: April to March with
// financial_year "april", else the calendar year. It ends at 23:59:00.
Span numberingYear(const QDateTime &now, bool april)
{
    const int y = now.date().year();
    if (!april) return {QDateTime(QDate(y, 1, 1), QTime(0, 0)), QDateTime(QDate(y, 12, 31), QTime(23, 59, 0))};
    const int startYear = now.date().month() >= 4 ? y : y - 1;
    return {QDateTime(QDate(startYear, 4, 1), QTime(0, 0)),
            QDateTime(QDate(startYear + 1, 3, 31), QTime(23, 59, 0))};
}

// The terminal year always runs April to March and ends at 23:59:59.
Span terminalYear(const QDateTime &now)
{
    const int y = now.date().year();
    const int startYear = now.date().month() >= 4 ? y : y - 1;
    return {QDateTime(QDate(startYear, 4, 1), QTime(0, 0)),
            QDateTime(QDate(startYear + 1, 3, 31), QTime(23, 59, 59))};
}

QDateTime parseTime(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, kTimeFormat);
    if (!t.isValid()) throw std::runtime_error("unreadable order time: " + text.toStdString());
    return t;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// A stored sequence or display token; empty counts as 0, anything else that
// is not a whole number fails the call.
qint64 storedNumber(const QString &text, const char *what)
{
    if (text.isEmpty()) return 0;
    const auto v = wholeNumber(text);
    if (!v) throw std::runtime_error(std::string("not a whole number in ") + what + ": " + text.toStdString());
    return *v;
}

// The text after the last "-", or nothing when there is none.
std::optional<QString> afterLastDash(const QString &no)
{
    const int i = no.lastIndexOf(QLatin1Char('-'));
    if (i < 0) return std::nullopt;
    return no.mid(i + 1);
}

// A member read as text whatever its JSON type; absent and null give nothing.
std::optional<QString> memberText(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return std::nullopt;
    return rec::textForm(o[key]);
}

int nextDisplay(qint64 n, bool twoDigits)
{
    if (n >= (twoDigits ? 99 : 9999) || n < 0) return 1;
    return int(n + 1);
}

void logToken(const TokenMap &m)
{
    qInfo().noquote() << "==New token==" << "token:" << m.value("token") << "orderno:" << m.value("orderno")
                      << "display_token:" << m.value("display_token");
}

// The ddMMyy date a number of a user's own form begins with; none for a
// terminal's number ("O" and its outlet), which carries no date: its
// terminal counts it, by when it was given.
std::optional<QDate> headDate(const QString &no)
{
    const QString digits = no.section(QLatin1Char('-'), 0, 0).left(6);
    if (digits.size() < 6) return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const QDate d(2000 + digits.mid(4, 2).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Where the last number given to one user is kept; none for a number
// without a readable user part.
QString givenKeyOf(const QString &userId)
{
    if (userId.isEmpty() || userId.size() > 64) return {};
    for (const QChar c : userId)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) return {};
    return QStringLiteral("given_order_no_of_") + userId;
}

} // namespace

QDateTime GenerateToken::currentFormSince() { return QDateTime(QDate(2026, 4, 1), QTime(0, 0, 0)); }

QString GenerateToken::padDisplay(int n, bool twoDigits)
{
    return QString::number(n).rightJustified(twoDigits ? 2 : 4, QLatin1Char('0'));
}

QCoro::Task<TokenMap> GenerateToken::generateToken() { co_return generateTokenNow(); }

QCoro::Task<QString> GenerateToken::buildTerminalOrderNo(QDateTime now) { co_return terminalOrderNoFor(now); }

QCoro::Task<TokenMap> GenerateToken::generateEstimateToken() { co_return generateEstimateTokenNow(); }

TokenMap GenerateToken::generateTokenNow()
{
    const bool april = KeyConst::retriveString(QStringLiteral("financial_year")) == QLatin1String("april");
    const QString outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    const QString uniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    const QString userId = KeyConst::retriveString(QStringLiteral("waiterid"));
    const bool twoDigits = KeyConst::retriveVal(QStringLiteral("2digit_displaytoken"));
    const QString orderToken = KeyConst::retriveString(QStringLiteral("order_token"));
    QString displaySetting = KeyConst::retriveString(QStringLiteral("display_token"));
    const QString dtDate = KeyConst::retriveString(QStringLiteral("dt_date"));
    const QString terminalId = KeyConst::retriveString(QStringLiteral("terminal_id"));

    const QDateTime now = clockNow();
    const QDate today = now.date();
    const QString retired = uniqId.left(3) + outletId + userId + QLatin1Char('-') + userId;
    const Span year = numberingYear(now, april);

    // A display token of another day no longer counts.
    if (!dtDate.isEmpty() && dtDate.left(10) != today.toString(QStringLiteral("yyyy-MM-dd"))) displaySetting.clear();

    // Newest stored sale of this user.
    std::optional<QString> rowSeq;
    std::optional<QDateTime> rowTimeToday;
    std::optional<qint64> rowDisplay;
    if (const auto row = DBOrder::getLastOrder(userId)) {
        const Json data = rec::parse(row->orderdata.value_or(QString()));
        const QString no = memberText(data, "order_no").value_or(QString());
        if (!no.startsWith(retired) || retired.isEmpty()) {
            const QDateTime t = parseTime(row->ordertime.value_or(QString()));
            if (year.contains(t)) {
                rowSeq = afterLastDash(no);
                if (t.date() == today) {
                    rowTimeToday = t;
                    const auto dt = memberText(data, "display_token");
                    if (dt && !dt->isEmpty()) {
                        const qint64 v = storedNumber(*dt, "display_token");
                        if (v >= 1) rowDisplay = v;
                    }
                }
            }
        }
    }

    // The sequence of a recorded number, when it was given in this year.
    const auto recordedSeq = [&year](const QString &no, const char *what) -> std::optional<QString> {
        if (!readableOrderNo(no)) {
            // Stored before such values were refused: the stored sales count.
            qWarning().noquote() << what << "without a readable sequence passed over:" << no;
        } else if (const std::optional<QDate> d = headDate(no); d && year.contains(QDateTime(*d, QTime(0, 0, 1)))) {
            return afterLastDash(no);
        }
        return std::nullopt;
    };
    // The last stored sale of the counter, from the settings.
    std::optional<QString> tokenSeq;
    if (!orderToken.isEmpty()) {
        if (!retired.isEmpty() && orderToken.startsWith(retired)) displaySetting.clear();
        else tokenSeq = recordedSeq(orderToken, "order_token");
    }
    // The last number this till gave, stored or not: a sign-in rewrites
    // order_token and a clear removes rows, never this. Only this user's:
    // the user is the number's middle part.
    std::optional<QString> unstoredSeq;
    const QString ownGiven = givenKeyOf(userId);
    for (const QString &key : {QStringLiteral("given_order_no"), QStringLiteral("unstored_order_no"), ownGiven}) {
        if (key.isEmpty()) continue;
        const QString given = KeyConst::retriveString(key);
        if (given.isEmpty() || (!retired.isEmpty() && given.startsWith(retired)) ||
            given.section(QLatin1Char('-'), 1, 1) != userId)
            continue;
        const QByteArray what = key.toLatin1();
        const std::optional<QString> seq = recordedSeq(given, what.constData());
        if (!seq) continue;
        if (!unstoredSeq || storedNumber(*seq, what.constData()) > storedNumber(*unstoredSeq, what.constData()))
            unstoredSeq = seq;
    }

    std::optional<qint64> settingDisplay;
    if (!displaySetting.isEmpty()) {
        const auto v = wholeNumber(displaySetting);
        if (v && *v >= 1) settingDisplay = v;
    }

    qint64 seq = 1;
    int display = 1;
    if (rowSeq || tokenSeq || unstoredSeq) {
        const auto value = [](const std::optional<QString> &s) -> qint64 {
            if (!s) return 0;
            const qint64 v = storedNumber(*s, "order number");
            return v > 0 ? v : 0;
        };
        seq = std::max({value(rowSeq), value(tokenSeq), value(unstoredSeq)}) + 1;
        qint64 base = rowDisplay.value_or(0);
        if (settingDisplay) {
            bool useSetting = !rowTimeToday;
            if (!useSetting && rowDisplay && !dtDate.isEmpty()) {
                const QDateTime dt = QDateTime::fromString(dtDate, kTimeFormat);
                useSetting = dt.isValid() && dt >= *rowTimeToday;
            }
            if (useSetting) base = *settingDisplay;
        }
        display = nextDisplay(base, twoDigits);
    }
    if (seq > 999999) seq = 1;
    sequence = int(seq);
    displayNo = display;

    const QString date = now.toString(QStringLiteral("ddMMyy"));
    const QString seqText = QString::number(sequence);
    QString orderNo = now > currentFormSince()
                          ? date + outletId + QLatin1Char('-') + userId + QLatin1Char('-') + seqText
                          : date + outletId + userId + QLatin1Char('-') + userId + QLatin1Char('-') + seqText;
    QString token = userId + seqText;
    if (!terminalId.isEmpty()) {
        orderNo = terminalOrderNoFor(now);
        // A paired terminal's token is its own, as its bill number is: the
        // user's count knows nothing of the terminal's cleared sales, nor of
        // another till signed in as the same user.
        token = KeyConst::retriveString(QStringLiteral("terminal_code")) + QLatin1Char('-') +
                QString::number(wholeNumber(orderNo.section(QLatin1Char('-'), -1)).value_or(1));
    }

    TokenMap m;
    m.insert(QStringLiteral("token"), token);
    m.insert(QStringLiteral("orderno"), orderNo);
    m.insert(QStringLiteral("display_token"), padDisplay(displayNo, twoDigits));
    logToken(m);
    return m;
}

QString GenerateToken::terminalOrderNoFor(const QDateTime &now)
{
    QString prefix;
    qint64 value = 1;
    try {
        prefix = QStringLiteral("O") + KeyConst::retriveString(QStringLiteral("terminal_outlet_id")) +
                 QLatin1Char('-') + KeyConst::retriveString(QStringLiteral("terminal_code")) + QLatin1Char('-');
        const Span year = terminalYear(now);
        const auto row = DBOrder::getLastTerminalOrder(prefix);
        bool newestInThisYear = false;
        if (row && row->orderdata && !row->orderdata->isEmpty()) {
            const Json data = rec::parse(*row->orderdata);
            const QString time = row->ordertime.value_or(QString());
            const QString no = memberText(data, "order_no").value_or(QString());
            if (!time.isEmpty() && parseTime(time) < year.start) {
                // A year after the newest sale's: the count restarts, past
                // any number already given in this year before a clock was
                // put back. A newest sale stamped after this year (the clock
                // put back since) goes on counting below.
                qint64 given = 0;
                for (const QString &n : DBOrder::orderNosSince(prefix, year.start.toString(kTimeFormat)))
                    if (const auto v = wholeNumber(n.mid(prefix.size())); v && *v > given) given = *v;
                value = given + 1;
            } else if (!no.startsWith(prefix)) {
                value = 1;
            } else {
                const auto v = wholeNumber(no.mid(prefix.size()));
                value = (!v || *v < 1) ? 1 : *v + 1;
                newestInThisYear = !time.isEmpty();
            }
        }
        // The last number this till gave (stored or not, its rows cleared
        // since) is this terminal's too when given in this year; so is the
        // last number recorded (a sign-in's, or one from before given numbers
        // were kept) when recorded in this year or while the newest stored
        // sale is of this year.
        const auto countPast = [&](const QString &no) {
            if (!no.startsWith(prefix)) return;
            if (const auto v = wholeNumber(no.mid(prefix.size())); v && *v >= value) value = *v + 1;
        };
        const auto inThisYear = [&](const char *timeKey) {
            const QDateTime at =
                QDateTime::fromString(KeyConst::retriveString(QString::fromLatin1(timeKey)), kTimeFormat);
            return at.isValid() && at >= year.start;
        };
        if (inThisYear("given_order_time")) countPast(KeyConst::retriveString(QStringLiteral("given_order_no")));
        if (inThisYear("unstored_order_time"))
            countPast(KeyConst::retriveString(QStringLiteral("unstored_order_no")));
        if (newestInThisYear || inThisYear("order_token_time"))
            countPast(KeyConst::retriveString(QStringLiteral("order_token")));
    } catch (const std::exception &e) {
        qWarning().noquote() << "buildTerminalOrderNo parse error: " << e.what();
        value = 1;
    }
    if (value >= 1000000) value = 1;
    return prefix + QString::number(value).rightJustified(6, QLatin1Char('0'));
}

bool GenerateToken::readableOrderNo(const QString &orderNo)
{
    const auto seq = afterLastDash(orderNo);
    return !seq || wholeNumber(*seq).has_value();
}

void GenerateToken::storeLastOrderNo(const QString &orderNo)
{
    if (!readableOrderNo(orderNo)) qWarning().noquote() << "last order number without a readable sequence not stored:" << orderNo;
    KeyConst::saveString(QStringLiteral("order_token"), readableOrderNo(orderNo) ? orderNo : QString());
    // A terminal number carries no date: when it was recorded tells its year.
    KeyConst::saveString(QStringLiteral("order_token_time"), clockNow().toString(kTimeFormat));
}

void GenerateToken::recordGiven(const QString &orderNo)
{
    KeyConst::saveString(QStringLiteral("given_order_no"), orderNo);
    // Also kept per user (the number's middle part): another cashier's sale
    // on this till must not make it forget this one's last number. A
    // terminal's number names its terminal there, not a user.
    if (const QString own = headDate(orderNo) ? givenKeyOf(orderNo.section(QLatin1Char('-'), 1, 1)) : QString();
        !own.isEmpty())
        KeyConst::saveString(own, orderNo);
    KeyConst::saveString(QStringLiteral("given_order_time"), clockNow().toString(kTimeFormat));
}

TokenMap GenerateToken::generateEstimateTokenNow()
{
    const QString outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    const QString userId = KeyConst::retriveString(QStringLiteral("waiterid"));
    const bool twoDigits = KeyConst::retriveVal(QStringLiteral("2digit_displaytoken"));
    const QDateTime now = clockNow();
    const QString prefix = QStringLiteral("est_") + now.toString(QStringLiteral("ddMMyy")) + outletId + userId +
                           QLatin1Char('-') + userId + QLatin1Char('-');

    std::optional<QString> storedSeq;
    std::optional<qint64> storedDisplay;
    if (const auto row = DbEstimateOrder::getLastOrder(userId)) {
        const QString time = rec::colText(*row, "last_order_time").value_or(QString());
        const QDateTime t = parseTime(time);
        if (t.date().year() == now.date().year()) {
            storedSeq = afterLastDash(rec::colText(*row, "last_order_no").value_or(QString()));
            if (t.date() == now.date()) {
                const QString dt = rec::colText(*row, "last_display_token").value_or(QString());
                if (!dt.isEmpty()) {
                    const qint64 v = storedNumber(dt, "display_token");
                    if (v >= 1) storedDisplay = v;
                }
            }
        }
    }

    qint64 seq = 1;
    int display = 1;
    if (storedSeq) {
        seq = storedNumber(*storedSeq, "estimate number") + 1;
        display = nextDisplay(storedDisplay.value_or(0), twoDigits);
    }
    if (seq >= 100000 || seq < 1) seq = 1;
    sequence = int(seq);
    displayNo = display;

    TokenMap m;
    m.insert(QStringLiteral("token"), userId + QString::number(sequence));
    m.insert(QStringLiteral("orderno"), prefix + QString::number(sequence));
    m.insert(QStringLiteral("display_token"), padDisplay(displayNo, twoDigits));
    logToken(m);
    return m;
}
