/*
 * Answers the report screens' questions from fixed tables and from the values passed in, keeping
 * no state between calls other than constant lists built on first use. The hub functions work on
 * the single table of allHubRows, with the route as the key. The period, month and weekday
 * functions translate by position, so the lists given to them must run in the same order. The
 * summary helpers all read through `member` and turn absent or unreadable values into null, an
 * empty text or 0, so that an incomplete reply still gives a report.
 */
#include "rules/report_rules.h"

#include "helper/app_const.h"
#include "rules/print_format.h"

#include <cmath>

namespace reportRules {

namespace {
using H = HandsOver;
// The arguments are in another order than the fields: the braces must follow HubRow, where the
// fixed flag comes second. Without the flag the label is a translation key.
HubRow row(const char *label, const char *route, H h, bool fixed = false)
{
    return {QString::fromUtf8(label), fixed, QString::fromLatin1(route), h};
}
} // namespace

const std::vector<HubRow> &allHubRows()
{
    // Built once and never changed, so the pointers that hubRow gives out stay valid. The order
    // here is the order on screen.
    static const std::vector<HubRow> rows{
        row("report_sale_summary", "ReportSalesSummary", H::EmailAndPrint),
        row("report_sales", "ReportSales", H::EmailAndPrint),
        row("report_monthly", "ReportMonthlyDayWise", H::Email),
        row("report_balance", "ReportEndDay", H::Email),
        row("report_category_item", "ReportCatItem", H::EmailAndPrint),
        row("report_item_wise_sales", "ReportItemWiseSales", H::Email),
        row("report_cash_in_out", "ReportCashFlow", H::Email),
        row("report_stock", "ReportStock", H::EmailAndPrint),
        row("report_recipe_stock", "ReportRecipeStock", H::Email),
        row("report_purchase_item_stock", "ReportPurchaseItem", H::Email),
        row("report_purchase_recipe_stock", "ReportPurchaseRecipe", H::Email),
        row("report_expiry_date_wise_stock", "ReportExpiryDateStock", H::None),
        row("total_inventory_valuation", "ReportInvValuation", H::None),
        row("report_cashier_wise_sales", "ReportCashiersSales", H::None),
        row("hsn_summary", "ReportHSN", H::Email),
        row("report_cancelled_item_summary", "ReportCancelItem", H::Print),
        row("report_item_stock_history", "ReportItemStockHistory", H::None),
        row("Reprint report", "reprint_report", H::None, true),
        row("GST Report (Output/Input)", "retail_gst_report", H::NotInPanel, true),
        row("Brand-wise Report", "retail_brand_report", H::NotInPanel, true),
        row("Supplier Ledger", "retail_supplier_report", H::NotInPanel, true),
        row("Profit / Margin", "retail_profit_report", H::NotInPanel, true),
        row("Sale Returns", "retail_returns_report", H::NotInPanel, true),
        row("Purchase Returns", "retail_pret_report", H::NotInPanel, true),
        row("GRN (Goods Receipt)", "retail_grn_report", H::NotInPanel, true),
        row("Low Stock / Reorder", "retail_lowstock_report", H::NotInPanel, true),
        row("Dead / Slow Stock", "retail_deadstock_report", H::NotInPanel, true),
        row("Wallet Liability", "retail_wallet_report", H::NotInPanel, true),
    };
    return rows;
}

// Returns copies in table order. Business type "2" with the switch off loses three rows: the two
// recipe reports and the stock history.
std::vector<HubRow> hubRows(const QString &businessType, bool stockHistoryOn)
{
    const bool rawMaterials = businessType == QLatin1String("1") || businessType == QLatin1String("3");
    std::vector<HubRow> out;
    for (const HubRow &r : allHubRows()) {
        if ((r.route == QLatin1String("ReportRecipeStock") || r.route == QLatin1String("ReportPurchaseRecipe")) &&
            !rawMaterials)
            continue;
        if (r.route == QLatin1String("ReportItemStockHistory") && !stockHistoryOn) continue;
        out.push_back(r);
    }
    return out;
}

// Null for a route that is not in the table, so callers have to check before they read the row.
const HubRow *hubRow(const QString &route)
{
    for (const HubRow &r : allHubRows())
        if (r.route == route) return &r;
    return nullptr;
}

QString hubIcon(const QString &route)
{
    static const QStringList charts{"ReportSalesSummary", "ReportSales", "ReportMonthlyDayWise"};
    static const QStringList stock{"ReportStock",           "ReportRecipeStock",  "ReportPurchaseItem",
                                   "ReportPurchaseRecipe",  "ReportExpiryDateStock", "ReportInvValuation",
                                   "ReportItemStockHistory"};
    static const QStringList wallet{"ReportCashFlow", "ReportCashiersSales", "ReportEndDay"};
    if (charts.contains(route)) return QStringLiteral("bar_chart");
    if (stock.contains(route)) return QStringLiteral("inventory_2");
    if (wallet.contains(route)) return QStringLiteral("account_balance_wallet");
    if (route == QLatin1String("ReportCancelItem")) return QStringLiteral("cancel");
    if (route == QLatin1String("reprint_report")) return QStringLiteral("history");
    // Every route not named above ends here, including the "retail_" ones.
    return QStringLiteral("receipt");
}

bool hubOffersPrint(const QString &route)
{
    // A list of its own that does not read the table. It matches the rows marked Print or
    // EmailAndPrint, so a change to one of those marks has to be made here too.
    static const QStringList routes{"ReportStock", "ReportCatItem", "ReportSalesSummary", "ReportSales",
                                    "ReportCancelItem"};
    return routes.contains(route);
}

bool hubOffersEmail(const QString &route)
{
    const HubRow *r = hubRow(route);
    // Read from the table, unlike the print action. The null test makes an unknown route answer
    // false.
    return r && (r->handsOver == H::Email || r->handsOver == H::EmailAndPrint);
}

// --- e-mail ------------------------------------------------------------------------

QStringList storedAddresses(const QString &stored)
{
    QStringList out;
    for (const QString &piece : stored.split(QLatin1Char(','))) {
        const QString a = piece.trimmed();
        // Compared after trimming, so "a, ,b,a" gives "a" and "b". The comparison is
        // case-sensitive: two spellings that differ in case are both kept.
        if (!a.isEmpty() && !out.contains(a)) out << a;
    }
    return out;
}

bool takeTypedAddress(QStringList &list, const QString &typed)
{
    // The blank at the end is the sign that typing is finished. Until it comes the text stays in
    // the field, even if it already looks complete.
    if (!typed.endsWith(QLatin1Char(' ')) || !typed.contains(QLatin1Char('.')) || !typed.contains(QLatin1Char('@')))
        return false;
    const QString a = typed.trimmed();
    if (a.isEmpty()) return false;
    // A repeat is not added but still counts as taken, so the field is cleared in both cases.
    if (!list.contains(a)) list << a;
    return true;
}

std::optional<QString> addressError(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_email");
    // Only the presence of both signs is tested, not their order or what stands around them.
    if (text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'))) return std::nullopt;
    return QStringLiteral("invalid_email");
}

std::optional<QString> addressesToSend(const QStringList &list, const QString &field)
{
    // Once the list has an entry, text left in the field is not sent.
    if (!list.isEmpty()) return list.join(QLatin1Char(','));
    const QString typed = field.trimmed();
    // addressError holds a value when there is an error, so a set optional means that the text is
    // refused.
    if (addressError(typed)) return std::nullopt;
    return typed;
}

// --- sales report --------------------------------------------------------------------

const QStringList &periodKeys()
{
    static const QStringList keys{"today", "yesterday", "txt_this_week", "txt_this_month", "txt_last_month", "custom"};
    return keys;
}

QString periodKey(const QString &chosen, const QStringList &labels, const QStringList &englishLabels,
                  const QString &customLabel)
{
    // Tested first, so the custom choice does not depend on the label lists.
    if (chosen == customLabel) return QStringLiteral("date_param");
    QString text = chosen;
    const int at = labels.indexOf(chosen);
    // The size check covers an English list that is shorter than the translated one. A translated
    // label at position 2 becomes the English one there, so "This Week" is sent as "this_week"; a
    // label that is not found is converted as it stands.
    if (at >= 0 && at < englishLabels.size()) text = englishLabels[at];
    return text.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

std::pair<QString, QString> periodRange(const QString &key, const QDate &start, const QDate &end)
{
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    // Only this key uses the dates passed in; they are ignored for the presets. An invalid date
    // becomes an empty text.
    if (key == QLatin1String("date_param")) return {start.toString(fmt), end.toString(fmt)};
    const auto d = appconst::getDates(key);
    return {d.value(QStringLiteral("start")), d.value(QStringLiteral("end"))};
}

// --- cancelled items -------------------------------------------------------------------

QString dayStart(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
// An invalid date formats as an empty text, which would leave only the time, so callers should
// pass a valid one.
QString dayEnd(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"); }

// --- monthly ----------------------------------------------------------------------------

QStringList yearList(int currentYear)
{
    QStringList out;
    for (int y = currentYear - 5; y <= currentYear + 5; ++y) out << QString::number(y);
    return out;
}

MonthDay monthDayValues(const QString &year, const QString &month, const QString &weekday,
                        const QStringList &months, const QStringList &monthsEn, const QStringList &weekdays)
{
    MonthDay v;
    v.year = year;
    const int m = months.indexOf(month);
    // Position links the two languages: the month found at 2 in the shown list is sent as the
    // English name at 2. The size check keeps a shorter English list from being read past its end.
    v.month = m >= 0 && m < monthsEn.size() ? monthsEn[m] : month;
    // indexOf gives -1 for an unknown weekday, which the + 1 turns into "0"; the third weekday, at
    // position 2, becomes "3".
    v.day = QString::number(weekdays.indexOf(weekday) + 1);
    return v;
}

const QStringList &monthKeys()
{
    static const QStringList keys{"january", "february", "march",     "april",   "may",      "june",
                                  "july",    "august",   "september", "october", "november", "december"};
    return keys;
}

// The order matters: monthDayValues numbers a weekday by its position, so a list translated from
// these keys must keep Monday first.
const QStringList &weekdayKeys()
{
    static const QStringList keys{"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return keys;
}

// The way back from the English month of monthDayValues to the name on screen, again by position.
QString shownName(const QString &english, const QStringList &englishNames, const QStringList &shownNames)
{
    const int at = englishNames.indexOf(english);
    return at >= 0 && at < shownNames.size() ? shownNames[at] : english;
}

// --- category and item ---------------------------------------------------------------------

Json catItemPrintData(int choice, const QString &start, const QString &end, const Json &items, const Json &cats,
                      const Json &addOns)
{
    Json d = Json::object();
    d["start_date"] = start.toStdString();
    d["end_date"] = end.toStdString();
    // A list that was not chosen has no key at all, rather than an empty list, so the print side
    // can tell the two apart.
    if (choice == 1) d["items"] = items;
    else if (choice == 2) d["cat"] = cats;
    else if (choice == 3) d["var"] = addOns;
    else {
        d["items"] = items;
        d["cat"] = cats;
        d["var"] = addOns;
    }
    return d;
}

QString catItemName(const Json &row)
{
    QString name = valueText(row, "dish_name");
    const QString pref = valueText(row, "pref_name");
    // The line break is added only together with a second name, so a plain item stays on one line.
    if (!pref.isEmpty()) name += QLatin1Char('\n') + pref;
    return name;
}

// --- executive summary -------------------------------------------------------------------------

const Json &member(const Json &map, const char *key)
{
    // A lasting null gives the reference something to point to when the key is absent. The lookup
    // uses find because operator[] on a const Json must not be given a missing key.
    static const Json none;
    if (!map.is_object()) return none;
    auto it = map.find(key);
    return it == map.end() ? none : *it;
}

Json firstVal(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const Json &v = member(map, k);
        // Only null moves on to the next key. A 0, an empty text or false counts as a value: with
        // the first key null and the second 0, the result is 0.
        if (!v.is_null()) return v;
    }
    return nullptr;
}

Json firstList(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const Json &v = member(map, k);
        // Unlike firstVal, an empty list is passed over, so a filled list under a later key still
        // wins.
        if (v.is_array() && !v.empty()) return v;
    }
    return Json::array();
}

QString valueText(const Json &v)
{
    if (v.is_null()) return QString();
    return rec::textForm(v);
}

QString valueText(const Json &map, const char *key) { return valueText(member(map, key)); }

QString pick(const Json &map, std::initializer_list<const char *> keys, const QString &fallback)
{
    // The key is chosen before the text is looked at: if the first non-null value is blank, the
    // fallback is used and later keys are not tried.
    const QString t = valueText(firstVal(map, keys)).trimmed();
    return t.isEmpty() ? fallback : t;
}

double number(const Json &v)
{
    if (v.is_number()) return v.get<double>();
    if (v.is_null()) return 0;
    bool ok = false;
    const double d = rec::textForm(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString amountText(const Json &v, int decimals)
{
    // A negative count falls back to two decimals; 0 is a real setting and is passed on.
    const QString t = PrintFormat::fixed(number(v), decimals < 0 ? 2 : decimals);
    // No "-0.00" for a tiny negative.
    return t.startsWith(QLatin1Char('-')) && t.mid(1).toDouble() == 0 ? t.mid(1) : t;
}

long long wholeOf(const Json &v)
{
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_null()) return 0;
    bool ok = false;
    // The whole trimmed text has to be an integer: "12" gives 12, "12 pcs" gives 0.
    const long long n = rec::textForm(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool hasReturns(const Json &summary)
{
    // Either one is enough, so an exchange shows the block even when the returns total is 0.
    return number(member(summary, "total_sale_returns")) > 0 || wholeOf(member(summary, "exchange_count")) > 0;
}

double listSum(const Json &list)
{
    double sum = 0;
    if (!list.is_array()) return 0;
    for (const Json &e : list) {
        if (!e.is_object()) continue;
        const Json &cash = member(e, "cash_amt");
        // "amount" is used only when "cash_amt" is absent or null; a "cash_amt" of 0 adds 0. An
        // entry with cash 50 and amount 80, followed by one with only amount 20, gives 70.
        sum += number(cash.is_null() ? member(e, "amount") : cash);
    }
    return sum;
}

} // namespace reportRules
