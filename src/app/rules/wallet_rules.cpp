/*
 * Decides how a wallet balance covers an amount, and prepares top-up data, ledger texts, code
 * checks and date limits. Amount texts are parsed into whole units, compared and subtracted there,
 * and turned back into doubles for the result. The three wallet functions share that path and
 * differ in where the balance comes from and when credit may replace a missing debit. Two
 * functions work on this counter's stored customers: storedCardHolder finds the id that
 * moveStoredBalance needs.
 */
#include "rules/wallet_rules.h"

#include "billing/money.h"
#include "database/db_customer.h"
#include "database/key_const.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <QLocale>

namespace walletRules {

namespace {

// Wallet amounts are worked in millionths: exact for every amount a till
// shows, and far from the 64-bit limit.
const Money &micro()
{
    static const Money m(6);
    return m;
}

int64_t unitsOf(const OptText &text) { return micro().units(Money::parse(text)); }

// units() holds an amount beyond the 64-bit range at its ends: such an
// amount does not fit the wallet's units.
bool fits(double x)
{
    // Both end values are refused even when exact, because a clamped amount looks the same. The
    // isfinite test also rules out NaN, which has no meaningful unit count.
    const int64_t u = micro().units(x);
    return std::isfinite(x) && u != std::numeric_limits<int64_t>::max() && u != std::numeric_limits<int64_t>::min();
}

QString trimmed(const OptText &t) { return t.value_or(QString()).trimmed(); }

// Compares in units, so an equal balance is a debit with 0 remaining. For 40 against 100 the
// remaining amount is -60, the warning is set and the mode stays none, which the card wallets may
// then raise to credit.
Figures figures(const OptText &balance, const QString &payable)
{
    Figures f;
    f.hasBalance = true;
    const int64_t b = unitsOf(balance);
    const int64_t p = unitsOf(payable);
    f.balance = micro().fromUnits(b);
    f.payable = micro().fromUnits(p);
    f.remaining = micro().fromUnits(b - p);
    f.warning = b < p;
    f.mode = b >= p ? Mode::debit : Mode::none;
    return f;
}

// Leaves hasBalance and warning false and the mode none: a customer without a balance gets neither
// a shortage warning nor an offer of credit.
Figures noBalance(const QString &payable)
{
    Figures f;
    f.payable = micro().fromUnits(unitsOf(payable));
    return f;
}

// A missing or empty card balance counts as "0".
OptText cardBalance(const CardPojo &card)
{
    // The "0" keeps a card with a blank balance on the figures path, where credit is still
    // possible; a blank food-court balance counts as no balance instead.
    const QString b = trimmed(card.currentBalance);
    return b.isEmpty() ? QStringLiteral("0") : b;
}

} // namespace

double amountOf(const OptText &text) { return micro().fromUnits(unitsOf(text)); }

QString storedCardHolder(const QString &phone, const QString &membershipId, const QString &cardNumber)
{
    if (phone.isEmpty()) return {};
    for (const CustomerPojo &c : DBCustomer::searchCustomer(phone)) {
        const QString id = c.id.value_or(QString());
        if (id.isEmpty()) continue;
        const std::optional<CardPojo> card = firstCard(c);
        // The membership id takes precedence: once it is given, the card number is not compared at
        // all.
        if (!membershipId.isEmpty() && (!card || card->id.value_or(QString()) != membershipId)) continue;
        if (membershipId.isEmpty() && !cardNumber.isEmpty() && (!card || card->cardNumber.value_or(QString()) != cardNumber))
            continue;
        return id;
    }
    return {};
}

void moveStoredBalance(const QString &custId, double delta)
{
    bool ok = false;
    // An empty or non-numeric setting fails the conversion and falls back to 2 decimals.
    int decimals = KeyConst::retriveString(QStringLiteral("dval")).trimmed().toInt(&ok);
    if (!ok) decimals = 2;
    DBCustomer::moveCustBal(custId, delta, decimals);
}

std::optional<CardPojo> firstCard(const CustomerPojo &c)
{
    // Tested before front(), which is undefined on an empty list. The card is returned as a copy,
    // so changing it leaves the customer untouched.
    if (!c.cardData || c.cardData->empty()) return std::nullopt;
    return c.cardData->front();
}

bool hasCards(const CustomerPojo &c) { return firstCard(c).has_value(); }

Figures custWallet(const CustomerPojo &c, const QString &payable, const QString &creditSetting)
{
    const std::optional<CardPojo> card = firstCard(c);
    if (!card) return noBalance(payable);
    Figures f = figures(cardBalance(*card), payable);
    // Credit is considered only when the balance falls short. The remaining amount stays negative
    // and the warning stays set, so both still show the shortage.
    if (f.mode == Mode::none && creditSetting == QLatin1String("enable")
        && c.walletCreditCustomer.value_or(QString()) == QLatin1String("enable"))
        f.mode = Mode::credit;
    return f;
}

Figures canteenWallet(const CustomerPojo &c, const QString &payable, const QString &creditSetting)
{
    const std::optional<CardPojo> card = firstCard(c);
    if (!card) return noBalance(payable);
    Figures f = figures(cardBalance(*card), payable);
    if (f.mode == Mode::none && creditSetting == QLatin1String("enable")) f.mode = Mode::credit;
    return f;
}

Figures foodCourtWallet(const CustomerPojo &c, const QString &payable)
{
    if (trimmed(c.walletBalance).isEmpty()) return noBalance(payable);
    return figures(c.walletBalance, payable);
}

QString actionKey(Mode mode)
{
    switch (mode) {
    case Mode::debit: return QStringLiteral("btn_continue");
    case Mode::credit: return QStringLiteral("using_wallet_credit");
    case Mode::none: break;
    }
    return QString();
}

Json resultMap(double remaining, const CustomerPojo &c)
{
    Json m = Json::object();
    m["bal"] = remaining;
    m["cust"] = c.toJson();
    return m;
}

// Matches exact lower-case words; "Add" becomes unknown, which has no title and is not editable.
Tag tagOf(const QString &tag)
{
    if (tag == QLatin1String("add")) return Tag::add;
    if (tag == QLatin1String("refund")) return Tag::refund;
    if (tag == QLatin1String("edit")) return Tag::edit;
    return Tag::unknown;
}

std::optional<QString> titleKey(Tag tag)
{
    switch (tag) {
    case Tag::add: return QStringLiteral("add_balance");
    case Tag::edit: return QStringLiteral("update_balance");
    case Tag::refund: return QStringLiteral("refund_balance");
    case Tag::unknown: break;
    }
    return std::nullopt;
}

bool editable(Tag tag, const std::optional<LedgerPojo> &ledger)
{
    switch (tag) {
    case Tag::add:
    case Tag::refund: return true;
    // The order of the tests matters: the ledger and its order number must exist before the text
    // is read.
    case Tag::edit: return ledger && ledger->orderNo && ledger->orderNo->isEmpty();
    case Tag::unknown: break;
    }
    return false;
}

// Only a zero-length text is "empty_amount"; spaces alone fail as a number. Zero is tested in
// units, so an amount that comes to no whole unit is refused as well.
std::optional<QString> amountError(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_amount");
    bool ok = false;
    const double v = text.toDouble(&ok);
    // An amount beyond what the wallet's units hold would be summed wrong.
    if (!ok || !fits(v) || micro().units(v) == 0) return QStringLiteral("invalid_amount");
    return std::nullopt;
}

namespace {

// The new balance a top-up answer carries, as its text; none when absent or no number.
std::optional<QString> answeredBalance(const Json &answer)
{
    if (!answer.is_object()) return std::nullopt;
    // An unusable first key does not end the search: with "current_balance" null and "new_balance"
    // "150.5", the result is "150.5".
    for (const char *key : {"current_balance", "new_balance"}) {
        auto it = answer.find(key);
        if (it == answer.end() || !(it->is_number() || it->is_string())) continue;
        const QString text = rec::textForm(*it).trimmed();
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && std::isfinite(v)) return text;
    }
    return std::nullopt;
}

} // namespace

Json topUpResult(const CustomerPojo &c, const std::optional<QString> &cardNo,
                 const std::optional<QString> &currentBal, const QString &amount, const QString &payModeName,
                 const Json &answer)
{
    bool ok = false;
    const QString last = currentBal.value_or(QString());
    double lastValue = last.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(lastValue)) lastValue = 0; // no number counts as 0
    const double added = Money::parse(amount);
    // Summed in units while both fit and the sum does; beyond that (a
    // balance the server holds above the units' range) as plain numbers.
    double current = lastValue + added;
    int64_t total = 0;
    // The fit tests run first, so only unclamped units are added; on overflow the plain sum stays
    // in place. For 100.5 plus 49.5 the units are 100,500,000 + 49,500,000 = 150,000,000, giving
    // 150.
    if (fits(lastValue) && fits(added)
        && !__builtin_add_overflow(micro().units(lastValue), micro().units(added), &total))
        current = micro().fromUnits(total);
    Json m = Json::object();
    m["cust_name"] = ss(c.name.value_or(QString()));
    m["cust_phno"] = ss(c.phoneNo.value_or(QString()));
    m["card_no"] = ss(cardNo.value_or(QString()));
    // Keeps the text as it was read, even where it counted as 0 in the sum.
    m["last_bal"] = ss(last);
    m["add_bal"] = ss(amount);
    m["payment_mode"] = ss(payModeName);
    // The balance read when the screen opened may be stale (another till took
    // from the wallet since): the server's own figure wins.
    const std::optional<QString> fromServer = answeredBalance(answer);
    m["current_bal"] = ss(fromServer.value_or(rec::numberText(current)));
    m["current_bal_source"] = fromServer ? "server" : "last_read";
    return m;
}

QString ledgerTime(const OptText &dateTime)
{
    const QString text = dateTime.value_or(QString());
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return text;
    // The C locale keeps month names in English whatever the machine's language.
    return QLocale::c().toString(t, QStringLiteral("dd MMM yyyy HH:mm"));
}

Side sideOf(const LedgerPojo &entry)
{
    if (entry.amount.value_or(QString()).isEmpty()) return Side::none;
    const QString type = entry.transactionType.value_or(QString());
    if (type == QLatin1String("credit")) return Side::credit;
    if (type == QLatin1String("debit")) return Side::debit;
    return Side::none;
}

std::optional<QString> otpError(const QString &typed)
{
    if (typed.isEmpty()) return QStringLiteral("empty_value");
    if (typed.size() < 6) return QStringLiteral("otp_must_be_6_digits");
    return std::nullopt;
}

bool codeMatches(const QString &expected, const QString &typed)
{
    // Without this, two empty texts would match, since the loop would find no difference.
    if (expected.isEmpty()) return false;
    const qsizetype n = std::max(expected.size(), typed.size());
    // Seeding with the lengths makes texts of unequal size differ even if the extra characters are
    // zero, like the padding below.
    unsigned diff = unsigned(expected.size() ^ typed.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = i < expected.size() ? expected.at(i).unicode() : 0;
        const char16_t b = i < typed.size() ? typed.at(i).unicode() : 0;
        diff |= unsigned(a ^ b);
    }
    return diff == 0;
}

std::pair<QDate, QDate> monthRange(const QDate &today)
{
    // Starting from day 1 avoids clamping in addMonths: 1 February moves to 1 March, and one day
    // back gives the 28th or 29th.
    const QDate first(today.year(), today.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

ExpiryPicker expiryPicker(const QDate &today, const std::optional<QDate> &stored)
{
    ExpiryPicker p;
    p.first = today;
    p.last = QDate(today.year() + 10, 1, 1);
    // Keeps the opening date within first and last; an expired, invalid or too distant stored date
    // opens on today.
    p.initial = stored && stored->isValid() && *stored > today && *stored <= p.last ? *stored : today;
    return p;
}

// 1 January exists in every year, so a start on 29 February needs no special case.
QDate twentyFiveYears(const QDate &today) { return QDate(today.year() + 25, 1, 1); }

} // namespace walletRules
