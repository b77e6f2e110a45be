/*
 * Turns a day's balance record and the settlement texts of a route into cards, sections and cells
 * ready to draw, and holds the small conversions behind the cash flow and reprint reports. Labels
 * and amount formatting come in through the tr and amt callbacks, so the results are plain texts
 * plus a look. SummaryArgs carries the settlement texts into summaryCards and summarySections, and
 * its pastDay flag decides endsSession. Nothing is kept between calls; the stored balance id is
 * read afresh from the key store when asked for.
 */
#include "rules/day_balance_rules.h"

#include "database/key_const.h"
#include "rules/report_rules.h"

#include <cmath>

namespace dayBalance {

namespace {

QString t(const OptText &v) { return v.value_or(QString()); }

double decimalOf(const QString &text, bool *ok = nullptr)
{
    bool good = false;
    const double d = text.trimmed().toDouble(&good);
    const bool fine = good && std::isfinite(d);
    if (ok) *ok = fine;
    return fine ? d : 0;
}

// An amount missing from the record is formatted from "0".
QString money(const Amount &amt, const OptText &v) { return amt(v ? *v : QStringLiteral("0")); }

} // namespace

// --- the arguments ------------------------------------------------------------------------

SummaryArgs SummaryArgs::fromMap(const QMap<QString, QString> &m)
{
    SummaryArgs a;
    a.balId = m.value(QStringLiteral("balId"));
    a.expected = m.value(QStringLiteral("expected"));
    a.actual = m.value(QStringLiteral("actual"));
    a.diffamt = m.value(QStringLiteral("diffamt"));
    a.comment = m.value(QStringLiteral("comment"));
    // A map without the source key gives an empty text here, so the summary counts as today's.
    a.pastDay = m.value(QString::fromLatin1(kSourceKey)) == QLatin1String(kFromReport);
    return a;
}

// pastDay is not carried over: a map made here and read back by fromMap describes today's summary.
QMap<QString, QString> SummaryArgs::extra() const
{
    QMap<QString, QString> m;
    m.insert(QStringLiteral("balId"), balId);
    m.insert(QStringLiteral("expected"), expected);
    m.insert(QStringLiteral("actual"), actual);
    m.insert(QStringLiteral("diffamt"), diffamt);
    m.insert(QStringLiteral("comment"), comment);
    return m;
}

Json SummaryArgs::extraJson() const
{
    return Json{{"balId", balId.toStdString()},
                {"expected", expected.toStdString()},
                {"actual", actual.toStdString()},
                {"diffamt", diffamt.toStdString()},
                {"comment", comment.toStdString()}};
}

bool endsSession(const SummaryArgs &args, bool userSignedIn) { return userSignedIn && !args.pastDay; }

// The comparison with 0 is exact, without a tolerance: "0.001" is Over, while "-0.00" is Even
// because a negative zero is neither above nor below zero.
DiffStatus diffStatus(const QString &diffamt)
{
    const double d = decimalOf(diffamt);
    if (d > 0) return DiffStatus::Over;
    if (d < 0) return DiffStatus::Short;
    return DiffStatus::Even;
}

QString countText(const QString &value)
{
    bool ok = false;
    const double d = decimalOf(value, &ok);
    // The bound keeps the cast to qint64 in range and stays where a double still holds whole
    // numbers exactly. The ok test matters because an unreadable text reads 0 and would otherwise
    // be shown as "0".
    if (ok && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    return value;
}

bool aboveZero(const OptText &v) { return v && decimalOf(*v) > 0; }

// --- the summary ------------------------------------------------------------------------------

std::vector<FigureCard> summaryCards(const BalancePojo &b, const SummaryArgs &a, const Translate &tr, const Amount &amt)
{
    std::vector<FigureCard> out{{tr("total_sales"), money(amt, b.totalSales), FigureCard::Sales},
                                {tr("txt_closing_balance"), money(amt, b.closingBalance), FigureCard::Closing}};
    // Presence of the text decides, not its value: a difference of "0" still gets its card.
    if (!a.diffamt.isEmpty()) out.push_back({tr("txt_difference"), amt(a.diffamt), FigureCard::Difference});
    return out;
}

std::vector<SummarySection> summarySections(const BalancePojo &b, const SummaryArgs &a, const Translate &tr,
                                            const Amount &amt)
{
    std::vector<SummarySection> out;
    // A missing time is left blank, while a missing amount is formatted as zero.
    out.push_back({QStringLiteral("SESSION"),
                   {{tr("opening_time"), t(b.opTime)},
                    {tr("closing_time"), t(b.currentTime)},
                    {tr("txt_opening_balance"), money(amt, b.openingBalance)},
                    {tr("txt_closing_balance"), money(amt, b.closingBalance)}}});

    SummarySection sales{QStringLiteral("SALES BREAKDOWN"), {}};
    if (b.payModeSales)
        for (const PayModeSale &p : *b.payModeSales) sales.rows.push_back({t(p.type), money(amt, p.sales)});
    sales.rows.push_back({tr("total_sales"), money(amt, b.totalSales), RowLook::Bold});
    sales.rows.push_back({tr("txt_cash_in").toUpper(), money(amt, b.cashIn), RowLook::Green});
    sales.rows.push_back({tr("txt_cash_out").toUpper(), money(amt, b.cashOut), RowLook::Red});
    out.push_back(sales);

    const long long exchanges = b.exchangeCount ? b.exchangeCount->trimmed().toLongLong() : 0;
    const bool hasExchanges = exchanges >= 1;
    // One exchange is enough to open the section even without a returned amount. With a count of
    // "1" and no refunds or credit it holds just the exchange row and the net sales.
    if (aboveZero(b.totalSaleReturns) || hasExchanges) {
        SummarySection r{QStringLiteral("RETURNS / EXCHANGE"), {}};
        // aboveZero is false for an absent amount, which is what allows the dereference in the row
        // below.
        if (aboveZero(b.cashRefundTotal))
            r.rows.push_back({QStringLiteral("CASH REFUNDS"), QStringLiteral("- ") + amt(*b.cashRefundTotal), RowLook::Red});
        if (aboveZero(b.storeCreditTotal))
            r.rows.push_back(
                {QStringLiteral("STORE CREDIT ISSUED"), QStringLiteral("- ") + amt(*b.storeCreditTotal), RowLook::Red});
        // An even swap has a count but no amount; it still gets its row, for example "EXCHANGES
        // (2)" with a zero amount.
        if (aboveZero(b.exchangeReturnAmount) || hasExchanges)
            r.rows.push_back({QStringLiteral("EXCHANGES (") + (b.exchangeCount ? *b.exchangeCount : QStringLiteral("0")) +
                                  QLatin1Char(')'),
                              money(amt, b.exchangeReturnAmount)});
        // The fallback to total sales depends on net sales being absent; a net sales of "0" is
        // shown as it is.
        r.rows.push_back({QStringLiteral("NET SALES"), money(amt, b.netSales ? b.netSales : b.totalSales), RowLook::Bold});
        out.push_back(r);
    }

    // The note does not open the section by itself. It is added as the last row once one of the
    // three amounts is there.
    if (!a.actual.isEmpty() || !a.expected.isEmpty() || !a.diffamt.isEmpty()) {
        SummarySection s{QStringLiteral("CASH SETTLEMENT"), {}};
        if (!a.actual.isEmpty()) s.rows.push_back({tr("actual_cash"), amt(a.actual)});
        if (!a.expected.isEmpty()) s.rows.push_back({tr("expected_cash"), amt(a.expected)});
        if (!a.diffamt.isEmpty()) s.rows.push_back({tr("txt_difference"), amt(a.diffamt), RowLook::BoldStatus});
        if (!a.comment.isEmpty()) s.rows.push_back({tr("txt_note"), a.comment});
        out.push_back(s);
    }

    const bool orders = b.cancelledOrders && !b.cancelledOrders->isEmpty();
    const bool kots = b.cancelledKots && !b.cancelledKots->isEmpty();
    // A total of "0" opens this section too, since its presence is tested and not its size. The
    // true in the initialiser sets the section's red flag.
    if (b.totalCancelledOrders || orders || kots) {
        SummarySection c{QStringLiteral("CANCELLATIONS"), {}, true};
        if (b.totalCancelledOrders)
            c.rows.push_back({tr("total_cancel_orders"), countText(*b.totalCancelledOrders), RowLook::Red});
        if (orders) c.rows.push_back({tr("cancel_orders"), b.cancelledOrders->join(QStringLiteral(", "))});
        if (kots) c.rows.push_back({tr("cancel_kots"), b.cancelledKots->join(QStringLiteral(", "))});
        out.push_back(c);
    }
    return out;
}

// --- the day balance report ---------------------------------------------------------------------

QString balanceCell(const Json &row, const char *amountKey, const char *timeKey, const char *userKey, const Amount &amt)
{
    const QString amount = reportRules::valueText(row, amountKey);
    // Leaving before the time and user are read ensures that a cell without an amount stays empty
    // instead of showing a lone time.
    if (amount.isEmpty()) return QString();
    QString cell = amt(amount);
    const Json &time = reportRules::member(row, timeKey);
    const Json &user = reportRules::member(row, userKey);
    if (!time.is_null()) cell += QLatin1Char('\n') + reportRules::valueText(time);
    if (!user.is_null()) cell += QLatin1Char('\n') + reportRules::valueText(user);
    return cell;
}

// --- the cash flow report -------------------------------------------------------------------------

QString directionCode(const QString &chosen, const QString &cashInLabel, const QString &cashOutLabel)
{
    const QString c = chosen.toLower();
    // The cash-in label is tried first, so it wins if both labels read the same in some language.
    if (c == cashInLabel.toLower()) return QStringLiteral("cr");
    if (c == cashOutLabel.toLower()) return QStringLiteral("dr");
    return QString();
}

QString categoryCode(const QString &id) { return id.isEmpty() || id == QLatin1String("0") ? QString() : id; }

QString directionText(const CashFlowData &e, const QString &cashInLabel, const QString &cashOutLabel)
{
    // An entry without a type falls to the cash-in label, which is given as translated; only the
    // cash-out label is put in capitals.
    return e.type.value_or(QString()) == QLatin1String("dr") ? cashOutLabel.toUpper() : cashInLabel;
}

// --- the bill reprint report -------------------------------------------------------------------------

std::pair<QDateTime, QDateTime> reprintRange(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                                            const QDateTime &now)
{
    const QDate today = now.date();
    // Each end falls back separately, so a start on an earlier day may be paired with today's
    // 23:59.
    return {start ? *start : QDateTime(today, QTime(0, 0)), end ? *end : QDateTime(today, QTime(23, 59))};
}

// Seconds are replaced, not rounded: an end of 10:15:42 becomes "10:15:59", so the whole last
// minute is inside the bounds.
std::pair<QString, QString> reprintBounds(const QDateTime &start, const QDateTime &end)
{
    const QString f = QStringLiteral("yyyy-MM-dd HH:mm");
    return {start.toString(f) + QStringLiteral(":00"), end.toString(f) + QStringLiteral(":59")};
}

long long reprintTotal(const std::vector<RowMap> &rows)
{
    long long sum = 0;
    for (const RowMap &r : rows) {
        // The count may be held as an integer or as text; other kinds of value, null included,
        // match neither branch and add nothing.
        const DbValue &v = r.get(QStringLiteral("reprint_count"));
        if (const auto *i = std::get_if<int64_t>(&v)) sum += *i;
        else if (const auto *s = std::get_if<QString>(&v)) {
            bool ok = false;
            const long long n = s->trimmed().toLongLong(&ok);
            if (ok) sum += n;
        }
    }
    return sum;
}

QDate lastPickableDay(const QDateTime &now)
{
    // The current hour is cut to its start and one hour added. At 22:59 that gives 23:00 today;
    // from 23:00 on it gives midnight, so tomorrow can be picked.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    return hour.addSecs(3600).date();
}

QDateTime pickedBound(const QDate &date, const std::optional<QTime> &time, const QDateTime &current)
{
    const QTime t = time ? *time : current.time();
    // Seconds are dropped here because reprintBounds writes its own, ":00" or ":59".
    return QDateTime(date, QTime(t.hour(), t.minute(), 0));
}

QString rowText(const RowMap &row, const char *key)
{
    const DbValue &v = row.get(QString::fromLatin1(key));
    return isNull(v) ? QString() : rec::valueTextForm(v);
}

bool namesBalance(const QString &id)
{
    // Blanks around the id are ignored for the test, so " 0 " names no balance either. The words
    // are compared by case.
    const QString t = id.trimmed();
    return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("null");
}

QString storedBalanceId()
{
    const QString id = KeyConst::retriveString(QStringLiteral("daily_balance_id"));
    return namesBalance(id) ? id : QString();
}

} // namespace dayBalance
