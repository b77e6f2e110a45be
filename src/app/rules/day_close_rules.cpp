/*
 * Works out the figures of a day close: the cash difference, the till count by denomination, the
 * checks on typed amounts and bank deposits, and the payment and item totals of stored orders.
 * Amounts pass between functions as texts; where binary fractions could drift, sums and
 * comparisons run in whole units. applyCount writes the row totals that denominationTotal then
 * adds up. deviceSummary and estimateSummary both feed a SummaryLines, which merges lines of one
 * key and keeps the order in which keys first came, so the order of the calls is the order of the
 * rows.
 */
#include "rules/day_close_rules.h"
#include "model/bounded_json.h"

#include "billing/money.h"
#include "database/lan_sale_rows.h"
#include "helper/decimal_text.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dayClose {

namespace {

QString t(const OptText &v) { return v.value_or(QString()); }

// The till is counted in millionths: every face value a till holds is
// exact in them, at any of the outlet's decimals.
const Money &countUnits()
{
    // Built on the first call and shared from then on; callers get a reference to this one object.
    static const Money m(6);
    return m;
}

// units() holds an amount beyond the 64-bit range at its ends: such an
// amount does not fit.
bool fitsUnits(const Money &money, double x)
{
    const int64_t u = money.units(x);
    // The finite test stands beside the limits because a NaN has no meaningful unit value to
    // compare. The two limit values themselves are refused as well, since they cannot be told from
    // a clamped amount.
    return std::isfinite(x) && u != std::numeric_limits<int64_t>::max() && u != std::numeric_limits<int64_t>::min();
}

// A decimal text as a number; empty, "." or no number reads 0.
double readNumber(const QString &text, bool *ok = nullptr)
{
    bool good = false;
    const double v = text.trimmed().toDouble(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

// A value that is no object, a missing key and a JSON null all come back as empty text, so callers
// have one case to test.
QString member(const Json &o, const char *key)
{
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return rec::textForm(*it);
}

// A summed quantity: whole numbers without a point ("5"), others in their
// shortest form at 15 digits, so adding 0.1 and 0.2 shows 0.3.
QString quantityText(double q) { return QString::number(q, 'g', 15); }

} // namespace

// An absent setting differs from every value, so the close is blind unless the setting reads
// exactly "off".
bool isBlind(const OptText &settlementRestriction) { return settlementRestriction != QStringLiteral("off"); }

// An empty count gives an empty text instead of a difference of minus the expected cash. Otherwise
// the result is actual less expected: "1000" against "950" gives 50, and a shortage is negative.
// An empty expected amount reads 0.
QString difference(const QString &actual, const QString &expected)
{
    if (actual.isEmpty()) return {};
    const QString a = actual == QLatin1String(".") ? QStringLiteral("0") : actual;
    const double d = readNumber(a) - readNumber(expected);
    return rec::numberText(d);
}

// The order decides which problem is named first: the typed balance, then the note, then pending
// orders. Pending is therefore reported only when everything typed is in order.
Submit submitCheck(const QString &actual, const QString &diff, const QString &note, int64_t pending)
{
    if (actual.isEmpty()) return Submit::EmptyBalance;
    // A lone "." (or anything but a plain number) is no closing balance.
    if (!decimaltext::isNumber(actual)) return Submit::InvalidBalance;
    bool ok = false;
    const double d = readNumber(diff, &ok);
    // A note is demanded only for a difference that reads as a number other than 0; an empty one,
    // as a blind close may have, or "0.00" passes without it.
    if (!diff.isEmpty() && ok && d != 0 && note.isEmpty()) return Submit::EmptyNote;
    if (pending >= 1) return Submit::Pending;
    return Submit::Send;
}

// In a blind close no difference is sent, even if one was worked out. Otherwise an empty one goes
// as "0.0", so the two cases stay distinct.
QString sentDifference(bool blind, const QString &shown)
{
    if (blind) return {};
    return shown.isEmpty() ? QStringLiteral("0.0") : shown;
}

// Tells "no count" from "a count with nothing in it": an absent, empty or unreadable text gives
// nullopt, while a readable text without usable rows gives an empty list. Rows lacking a total are
// dropped; a total of "0" is kept.
std::optional<QString> denominationData(const OptText &denominationJson)
{
    if (!denominationJson || denominationJson->isEmpty()) return std::nullopt;
    Json rows;
    try {
        rows = rec::parse(*denominationJson);
    } catch (const std::exception &e) {
        qWarning().noquote() << "denominations not read:" << e.what();
        return std::nullopt;
    }
    Json kept = Json::array();
    if (rows.is_array())
        for (const Json &r : rows)
            if (r.is_object() && r.contains("total") && !r["total"].is_null()) kept.push_back(r);
    return rec::dump(kept);
}

// The keys are the ones SummaryArgs::fromMap reads. No source is set, so the summary opened with
// them counts as today's and closing it can end the session.
QMap<QString, QString> summaryArguments(const QString &expected, const QString &comment, const QString &actual,
                                        const QString &diffamt, const QString &balId)
{
    QMap<QString, QString> m;
    m.insert(QStringLiteral("expected"), expected);
    m.insert(QStringLiteral("comment"), comment);
    m.insert(QStringLiteral("actual"), actual);
    m.insert(QStringLiteral("diffamt"), diffamt);
    m.insert(QStringLiteral("balId"), balId);
    return m;
}

DiffLook diffLook(const QString &shown)
{
    // diffStatus reads an empty text as Even, so the case of no difference at all has to be taken
    // out before it is asked.
    if (shown.isEmpty()) return DiffLook::None;
    switch (dayBalance::diffStatus(shown)) {
    case dayBalance::DiffStatus::Over: return DiffLook::Over;
    case dayBalance::DiffStatus::Short: return DiffLook::Short;
    case dayBalance::DiffStatus::Even: break;
    }
    return DiffLook::Even;
}

// A blind close leaves out the sales, the payment modes and the cash in and out, from which the
// expected cash could be worked out. The opening figures, dues, pending orders, cancellations and
// discount are shown either way. Total sales stands twice on purpose of layout: first on top, then
// below the payment modes it sums up.
std::vector<CardRow> summaryRows(const BalancePojo &b, bool blind, int64_t pendingCount, const dayBalance::Translate &tr,
                                 const dayBalance::Amount &amt, const std::function<QString(const QString &)> &format)
{
    std::vector<CardRow> rows;
    // Sets just the label and value; rows that need one of the flags are pushed directly.
    const auto add = [&](const QString &label, const QString &value) { rows.push_back({label, value}); };
    const QString sales = amt(t(b.totalSales));
    if (!blind) add(tr("total_sales"), sales);
    add(tr("opening_time"), t(b.opTime));
    rows.push_back({tr("txt_opening_balance"), amt(t(b.openingBalance)), false, true});
    if (!blind) {
        if (b.payModeSales)
            for (const PayModeSale &p : *b.payModeSales) add(t(p.type), amt(t(p.sales)));
        add(tr("total_sales"), sales);
        add(tr("txt_cash_out").toUpper(), amt(t(b.cashOut)));
        add(tr("txt_cash_in").toUpper(), amt(t(b.cashIn)));
    }
    if (b.totalDue && !b.totalDue->isEmpty()) add(tr("credit_partial_amount"), amt(*b.totalDue));
    // This row is added even at 0, unlike the optional ones around it.
    rows.push_back({tr("order_pending"), QString::number(pendingCount), true, false});
    if (b.totalCancelOrder) add(QStringLiteral("Total Cancel Orders"), *b.totalCancelOrder);
    if (b.totalDiscount) add(QStringLiteral("Total Discount"), format(*b.totalDiscount));
    return rows;
}

// --- the denomination count ----------------------------------------------------------

void applyCount(Json &row, const QString &text)
{
    if (!row.is_object()) return;
    if (text.isEmpty()) {
        // A cleared count gets a total of "0" and not null, so denominationData still keeps the
        // row.
        row["count"] = "";
        row["total"] = "0";
        return;
    }
    row["count"] = ss(text);
    // A row without a face value reads 0, so its total is 0 whatever count was typed.
    const double value = readNumber(row.contains("value") ? rec::textForm(row["value"]) : QString());
    // Held to the counting units, so three 0.10 coins are 0.3 and not a
    // binary hair beside it.
    row["total"] = countUnits().r(readNumber(text) * value);
}

double denominationTotal(const Json &rows)
{
    if (!rows.is_array()) return 0;
    // Summed in whole counting units: a double sum of 0.1s drifts.
    int64_t units = 0;
    // Kept alongside the units because a later row may turn out not to fit; the plain sum must by
    // then hold the earlier rows too.
    double plain = 0;
    bool fits = true;
    for (const Json &r : rows) {
        if (!r.is_object() || !r.contains("total")) continue;
        const double v = readNumber(rec::textForm(r["total"]));
        plain += v;
        // The order of the tests matters: an amount is converted and added only after it is known
        // to fit, and once one fails no more units are added. Three totals of 0.1 make 300000
        // units, which is 0.3.
        fits = fits && fitsUnits(countUnits(), v) && !__builtin_add_overflow(units, countUnits().units(v), &units);
    }
    return fits ? countUnits().fromUnits(units) : plain;
}

QString countedCash(double total) { return rec::numberText(total); }

// The formatted text is used only if it still reads as the same number. A count of 10 shown as
// "10.00" passes; 0.125 shown as "0.13" does not, and the exact text is returned so that no
// counted cash is rounded out of sight. A formatted text that does not read as a number also falls
// back to the exact one, unless the count is 0.
QString countedCashShown(double total, const PrintFormat &fmt)
{
    const QString exact = countedCash(total);
    const QString shown = fmt.setFormat(exact);
    return readNumber(shown) == readNumber(exact) ? shown : exact;
}

// --- amounts typed --------------------------------------------------------------------

std::optional<QString> amountError(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_amount");
    if (!decimaltext::isNumber(text)) return QStringLiteral("invalid_amount");
    return std::nullopt;
}

// Fills in the digit missing beside the point: "5." becomes "5.0" and ".5" becomes "0.5". One end
// at most is mended, which suffices for a text holding at least one digit. Other texts return
// unchanged, so validity has to be checked separately with amountError.
QString normaliseAmount(const QString &text)
{
    if (text.endsWith(QLatin1Char('.'))) return text + QLatin1Char('0');
    if (text.startsWith(QLatin1Char('.'))) return QLatin1Char('0') + text;
    return text;
}

bool depositOfToday(const QString &depositTime, const QDate &today)
{
    // The text must match the format in full; an empty or differently written time is invalid and
    // counts as not today.
    const QDateTime d = QDateTime::fromString(depositTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) return false;
    const QString f = QStringLiteral("yyyy-MM-dd");
    return d.toString(f) == today.toString(f);
}

// --- the advance deposit ----------------------------------------------------------------

double numberOf(const Json &v)
{
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return readNumber(qs(v.get<std::string>()));
    return 0;
}

double dayCash(const Json &row)
{
    if (!row.is_object()) return 0;
    // contains has to come before the lookup, since operator[] on a const object must not be asked
    // for a missing key. A missing figure counts 0, so a sale of 500 without an expense gives 500;
    // the result is negative when expenses exceed sales.
    const double sale = row.contains("cash_sale") ? numberOf(row["cash_sale"]) : 0;
    const double expense = row.contains("cash_expense") ? numberOf(row["cash_expense"]) : 0;
    return sale - expense;
}

namespace {

using Wide = __int128;

// Multiplies in place and stops at the first overflow. After false the value is meaningless and
// must not be used. With times 0 the value stays as it is.
bool timesTen(Wide &v, int times)
{
    for (int i = 0; i < times; ++i)
        if (__builtin_mul_overflow(v, Wide(10), &v)) return false;
    return true;
}

} // namespace

// An empty error means the deposit is accepted. The difference is filled in once both amounts
// could be compared, so it is also there when the deposit is refused for lying outside the band;
// the earlier returns leave it unset.
DepositCheck checkDeposit(const QString &text, double cashAvailable, int decimals)
{
    DepositCheck c;
    if (text.isEmpty()) {
        c.error = QStringLiteral("empty_value");
        return c;
    }
    if (!decimaltext::isNumber(text)) {
        c.error = QStringLiteral("invalid_amount");
        return c;
    }
    // The typed amount is taken exactly as it is sent; the cash available,
    // a sum of doubles, at the outlet's decimals. Both are compared in
    // units of the finer of the two, so 799.995 against 1000.00 is 200.005
    // away and 1000.00 less 799.99 is not a hair above the band.
    const Money money(decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Counts the characters after the point: "799.995" has 7 with the point at 3, giving 3
    // decimals. Both "800" and "800." give 0.
    const int typedDecimals = point < 0 ? 0 : int(text.size() - point - 1);
    const int scale = std::max(money.decimals(), typedDecimals);
    Wide typed = 0;
    bool fits = fitsUnits(money, cashAvailable);
    // Builds the number digit by digit without passing through a double, so "799.995" becomes
    // exactly 799995. The subtraction of '0' holds for plain digits, which is why the text has to
    // pass isNumber first.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('.')) continue;
        fits = fits && timesTen(typed, 1) && !__builtin_add_overflow(typed, Wide(ch.unicode() - u'0'), &typed);
    }
    Wide cash = money.units(cashAvailable);
    Wide band = int64_t(kDepositBand);
    // scale is the larger of the two decimal counts, so neither exponent is negative. With 2
    // outlet decimals and "799.995" typed, scale is 3: typed stays 799995, cash of 1000.00 goes
    // from 100000 to 1000000 units, and the band is multiplied by 1000.
    fits = fits && timesTen(typed, scale - typedDecimals) && timesTen(cash, scale - money.decimals())
           && timesTen(band, scale);
    if (!fits) {
        c.error = QStringLiteral("invalid_amount");
        return c;
    }
    const Wide gap = cash - typed;
    Wide unit = 1;
    // The result needs no test: the band has just taken the same factor without overflow, and unit
    // starts from 1.
    timesTen(unit, scale);
    // Positive when less is deposited than is available. In the example the gap of 200005 units is
    // divided by 1000 and gives 200.005.
    c.difference = double(gap) / double(unit);
    // Both ends of the band are included: a gap of exactly the band, in either direction, is
    // accepted.
    if (gap > band || gap < -band) c.error = QStringLiteral("invalid_amount");
    return c;
}

// The amount goes out as the text it was given as, the difference as a JSON number. Rows that are
// no list are replaced by an empty one, so the member is a list in every case.
Json depositDocument(const Json &rows, const QString &restId, const QString &userId, const QString &amount,
                     double difference, const QString &notes)
{
    return Json{{"bank_deposit_data", rows.is_array() ? rows : Json::array()},
                {"restaurant_id", ss(restId)},
                {"user_id", ss(userId)},
                {"bank_deposite_amt", ss(amount)},
                {"difference_amt", difference},
                {"notes", ss(notes)}};
}

// --- the local summaries --------------------------------------------------------------------

std::pair<QString, QString> summaryBounds(const QDateTime &start, const QDateTime &end)
{
    const QString q = QStringLiteral("yyyy-MM-dd HH:mm");
    return {start.toString(q) + QStringLiteral(":00"), end.toString(q) + QStringLiteral(":59")};
}

// Either function may be empty; both are tested before they are called.
SummaryLines::SummaryLines(NameOf paymentName, NameOf itemName)
    : m_paymentName(std::move(paymentName)), m_itemName(std::move(itemName))
{
}

// Adds a payment line, or merges it into the line of the same key. Only the sales are merged: the
// name of the first line stays, and a name on a later one is ignored.
void SummaryLines::checkParam(PayModeSale line)
{
    const QString key = t(line.typeId);
    // m_paymentKeys and m_payments run in parallel, so the index found in one is valid in the
    // other. Both must be appended to together.
    const qsizetype at = m_paymentKeys.indexOf(key);
    if (at >= 0) {
        PayModeSale &old = m_payments[size_t(at)];
        // These two lines hold counts of orders, which are added as whole numbers: "3" and "2"
        // give "5". The other keys hold amounts and are added as decimals.
        if (key == QLatin1String(kTotalSalesKey) || key == QLatin1String(kCancelledKey))
            old.sales = QString::number(t(old.sales).toLongLong() + t(line.sales).toLongLong());
        else
            old.sales = rec::numberText(readNumber(t(old.sales)) + readNumber(t(line.sales)));
        return;
    }
    if (t(line.type).isEmpty() && m_paymentName) line.type = m_paymentName(key);
    m_paymentKeys << key;
    m_payments.push_back(std::move(line));
}

// Price and quantity are both summed, so the price of a merged line is a total and not a unit
// price. Items without an id share the empty key and end up in one line.
void SummaryLines::checkItem(RItemSalePojo line)
{
    const QString key = t(line.itemId);
    const qsizetype at = m_itemKeys.indexOf(key);
    if (at >= 0) {
        RItemSalePojo &old = m_items[size_t(at)];
        old.price = rec::numberText(readNumber(t(old.price)) + readNumber(t(line.price)));
        old.quantity = quantityText(readNumber(t(old.quantity)) + readNumber(t(line.quantity)));
        return;
    }
    // The name comes from the lookup alone and replaces whatever the line carried; without a
    // lookup it is empty.
    line.dishName = m_itemName ? m_itemName(key) : QString();
    m_itemKeys << key;
    m_items.push_back(std::move(line));
}

namespace {

PayModeSale payLine(const QString &key, const QString &name, const QString &value)
{
    PayModeSale p;
    p.typeId = key;
    p.type = name;
    p.sales = value;
    return p;
}

// A list member held as a list or as its JSON text.
Json listOf(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key)) return Json::array();
    const Json &v = o[key];
    if (v.is_array()) return v;
    if (v.is_string()) {
        // A text that does not parse comes back as a value that is no list, and so ends in the
        // empty list below instead of an exception.
        const Json parsed = rec::parseBoundedOrDiscarded(v.get<std::string>());
        if (parsed.is_array()) return parsed;
    }
    return Json::array();
}

} // namespace

// Works in two passes. The first sorts the stored rows into orders of the range, earlier orders
// with parts still to look at, and a count of cancelled ones; the second turns them into lines.
// The split is needed because the count lines come first in the result and must be known before
// any payment is added.
DeviceSummary deviceSummary(const std::vector<RowMap> &rows, const QString &outletId, const QString &outletUniqueId,
                            const dayBalance::Translate &tr, SummaryLines::NameOf paymentName,
                            SummaryLines::NameOf itemName, const std::optional<std::pair<QString, QString>> &range)
{
    // paymentName is copied because the split payments below use it again; itemName is not needed
    // after this and is moved.
    SummaryLines lines(paymentName, std::move(itemName));
    const auto inRange = [&range](const QString &at) {
        // Without a range every time is accepted, even an empty one, and laterParts stays empty.
        if (!range) return true;
        const QString f = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // A time as text, or as milliseconds since 1970 (as some rows store it).
        bool ms = false;
        const qint64 msecs = at.trimmed().toLongLong(&ms);
        // Cut to 19 characters, the length of the format, which removes a fraction of a second or
        // a zone suffix. Replacing the T lets both common spellings match one format.
        QString text = at.trimmed().left(19);
        text.replace(QLatin1Char('T'), QLatin1Char(' '));
        const QDateTime t = ms ? QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime() : QDateTime::fromString(text, f);
        // Both ends count as inside. A time that cannot be read is outside a given range.
        return t.isValid() && t >= QDateTime::fromString(range->first, f) && t <= QDateTime::fromString(range->second, f);
    };
    // The orders of the range, and the part payments of earlier orders paid in it.
    std::vector<std::pair<Json, QString>> orders, laterParts;
    int cancelled = 0;
    for (const RowMap &r : rows) {
        const QString orderTime =
            r.contains(QStringLiteral("ordertime")) ? rec::valueTextForm(r.get(QStringLiteral("ordertime"))) : QString();
        const Json o = rec::parseBoundedOrDiscarded(rec::valueTextForm(r.get(QStringLiteral("orderdata"))).toStdString());
        if (!o.is_object()) {
            qWarning().noquote() << "device summary: an outbox row is not an order";
            continue;
        }
        // Both ids must match, so orders stored for another outlet are passed over.
        if (member(o, "restaurant_id") != outletId || member(o, "rest_unique_id") != outletUniqueId) continue;
        // A sale a client counter handed over is stored here too (the master
        // uploads it), but it belongs to that counter's drawer.
        if (o.contains(LanSaleRows::kUidMember)) continue;
        // An order without a status counts as not cancelled. Those with "4" are only counted:
        // neither their amounts nor their items reach the totals.
        const QString status = o.contains("order_status") ? member(o, "order_status") : QStringLiteral("3");
        const bool ofRange = inRange(orderTime);
        if (status == QLatin1String("4")) {
            if (ofRange) ++cancelled;
            continue;
        }
        if (ofRange) orders.emplace_back(o, orderTime);
        else if (member(o, "pay_mode") == QLatin1String("-2")) laterParts.emplace_back(o, orderTime);
    }
    // A part counts on the day it was paid; one without that time on the order's.
    const auto partsPaidInRange = [&](const Json &o, const QString &orderTime) {
        double value = 0;
        for (const Json &part : listOf(o, "part_payment_amt")) {
            const QString paidAt = member(part, "paid_at");
            if (!inRange(paidAt.trimmed().isEmpty() ? orderTime : paidAt)) continue;
            const QString amount = member(part, "amount");
            value += readNumber(amount);
            lines.checkParam(payLine(member(part, "payment_mode"), member(part, "payment_mode_text"), amount));
        }
        return value;
    };
    // Counts the orders placed in the range. Earlier orders that merely had a part paid in it add
    // to the amount further down, but not to this number.
    lines.checkParam(payLine(QString::fromLatin1(kTotalSalesKey), tr("total_sales"), QString::number(orders.size())));
    if (cancelled > 0)
        lines.checkParam(payLine(QString::fromLatin1(kCancelledKey), tr("cancelled_orders"), QString::number(cancelled)));
    double total = 0;
    for (const auto &[o, orderTime] : orders) {
        const QString mode = member(o, "pay_mode");
        double value = readNumber(member(o, "grand_total"));
        if (mode == QLatin1String("-2")) {
            // Each part under its own mode, in the total of the day it was paid.
            value = partsPaidInRange(o, orderTime);
        } else if (mode == QLatin1String("0")) {
            // Each split part goes under its own mode, while the day's total takes the order's
            // grand total set above and not the sum of the parts.
            for (const Json &part : listOf(o, "split_data")) {
                qDebug().noquote() << "split part:" << qs(part.dump());
                const QString key = member(part, "payment_mode");
                QString name = member(part, "payment_mode_text");
                if (name.isEmpty() && paymentName) name = paymentName(key);
                lines.checkParam(payLine(key, name, member(part, "split_amount")));
            }
        } else {
            lines.checkParam(payLine(mode, member(o, "pay_mode_text"), member(o, "grand_total")));
        }
        // Items are taken from the orders of the range alone; a later payment of an earlier order
        // does not sell its items again.
        for (const Json &l : listOf(o, "order")) {
            RItemSalePojo item;
            item.itemId = member(l, "dishid");
            item.quantity = member(l, "quantity");
            item.price = member(l, "price");
            // What the line was sold for: its sold figure, which needs no
            // discount rule to read; a line stored without one, as before.
            const QString discount = member(l, "discount");
            const QString sold = member(l, "sale_price");
            // With a price of "100" and a discount of "10", a line sold at "85" counts 85, and one
            // without a sold figure counts 90. Without a discount the price stays as stored.
            if (!discount.isEmpty() && !sold.isEmpty())
                item.price = rec::numberText(readNumber(sold));
            else if (!discount.isEmpty())
                item.price = rec::numberText(readNumber(member(l, "price")) - readNumber(discount));
            lines.checkItem(std::move(item));
        }
        total += value;
    }
    // The order time passed here lies outside the range, so a part without a payment time of its
    // own is not counted.
    for (const auto &[o, orderTime] : laterParts) total += partsPaidInRange(o, orderTime);
    // Has to follow both loops, since the earlier orders' parts belong to the total as well; being
    // added last also puts it at the end of the payments.
    lines.checkParam(payLine(QString::fromLatin1(kTotalAmountKey), tr("total_sales_amount"), rec::numberText(total)));
    return {lines.payments(), lines.items()};
}

// Every row passed in counts: there is no filter by time, outlet or status, so the caller chooses
// the estimates. No items are collected, hence the empty item lookup.
EstimateSummary estimateSummary(const std::vector<RowMap> &estimates, const dayBalance::Translate &tr,
                                SummaryLines::NameOf paymentName)
{
    SummaryLines lines(std::move(paymentName), {});
    EstimateSummary out;
    lines.checkParam(payLine(QString::fromLatin1(kTotalSalesKey), tr("total_sales"), QString::number(estimates.size())));
    double total = 0;
    for (const RowMap &r : estimates) {
        // An absent column and a null one both read as empty text, which then counts 0 as an
        // amount.
        const auto col = [&r](const char *k) {
            return r.contains(QString::fromLatin1(k)) && !isNull(r.get(QString::fromLatin1(k)))
                       ? rec::valueTextForm(r.get(QString::fromLatin1(k)))
                       : QString();
        };
        total += readNumber(col("grand_total"));
        // One id is added for each row in row order, empty if the row has none.
        out.ids << col("id");
        if (col("pay_mode") == QLatin1String("0")) {
            // A split text that cannot be read adds no payment lines, but the estimate's grand
            // total is already in the sum.
            const Json parts = rec::parseBoundedOrDiscarded(col("splitdata").toStdString());
            if (parts.is_array())
                for (const Json &part : parts)
                    lines.checkParam(
                        payLine(member(part, "payment_mode"), member(part, "payment_mode_text"), member(part, "split_amount")));
        } else {
            lines.checkParam(payLine(col("pay_mode"), col("pay_mode_text"), col("grand_total")));
        }
    }
    lines.checkParam(payLine(QString::fromLatin1(kTotalAmountKey), tr("total_sales_amount"), rec::numberText(total)));
    out.payments = lines.payments();
    return out;
}

// Builds one item line from a row whose figures are already summed. The caller names the columns
// of the id and the name, as they differ between queries.
RItemSalePojo summedLine(const RowMap &row, const char *idKey, const char *nameKey)
{
    const auto col = [&row](const char *k) {
        const QString key = QString::fromLatin1(k);
        return row.contains(key) && !isNull(row.get(key)) ? rec::valueTextForm(row.get(key)) : QString();
    };
    RItemSalePojo l;
    l.itemId = col(idKey);
    l.dishName = col(nameKey);
    l.quantity = col("q");
    // The text "null" is treated like a missing discount, and the price then passes through
    // unchanged. Otherwise the discount is taken off: "300" with "20" gives 280.
    const QString dis = col("dis");
    l.price = (!dis.isEmpty() && dis != QLatin1String("null")) ? rec::numberText(readNumber(col("p")) - readNumber(dis))
                                                                : col("p");
    return l;
}

} // namespace dayClose
