#include "rules/stock_report_rules.h"

#include "rules/report_rules.h"

namespace stockReports {

using reportRules::valueText;

const std::vector<StockType> &stockTypes()
{
    static const std::vector<StockType> types{
        {"all", "txt_all"},
        {"damage", "manual_consumption"},
        {"purchase", "purchase"},
        {"purchase_return", "purchase_return"},
        {"sale", "txt_sale"},
        {"sale_return", "sale_return"},
        {"transfer", "transfer"},
    };
    return types;
}

int stockTypeIndex(const QString &key)
{
    const auto &t = stockTypes();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].key == key) return int(i);
    return 0;
}

QStringList historyCells(const Json &m)
{
    QString item = valueText(m, "item_name");
    const QString product = valueText(m, "product_no");
    if (!product.isEmpty()) item += QLatin1Char('\n') + product;
    return {item, valueText(m, "category_name"), valueText(m, "stock") + QLatin1Char(' ') + valueText(m, "unit"),
            valueText(m, "stock_type"), valueText(m, "date") + QLatin1Char(' ') + valueText(m, "time")};
}

std::optional<QString> historyComment(const Json &m, const QString &label)
{
    const QString c = valueText(m, "comment");
    if (c.isEmpty()) return std::nullopt;
    return label + QStringLiteral(": ") + c;
}

// --- the pager ---------------------------------------------------------------------------

std::optional<StockHistoryPager::Ticket> StockHistoryPager::begin()
{
    if (m_loading || m_ended) return std::nullopt;
    m_loading = true;
    return Ticket{m_page, m_seq};
}

bool StockHistoryPager::finish(const Ticket &t, const Json &answer)
{
    if (t.seq != m_seq) return false;
    m_loading = false;
    if (t.page == 1) m_rows = Json::array();
    if (answer.is_array()) {
        m_reply = Json::object();
        m_failure.reset();
        if (answer.empty()) m_ended = true;
        for (const Json &e : answer) m_rows.push_back(e);
        return true;
    }
    // Anything but an object is a failed request.
    m_failure = answer.is_object() ? answer : Json{{"success", 102}};
    if (t.page == 1) {
        // On the first page it is what the body shows, and the list ends.
        m_reply = m_failure;
        m_ended = true;
    } else {
        // The rows shown stay; the next pull-up asks this page again.
        --m_page;
    }
    return true;
}

std::optional<StockHistoryPager::Ticket> StockHistoryPager::loadMore()
{
    if (m_loading || m_ended) return std::nullopt;
    ++m_page;
    return begin();
}

std::optional<StockHistoryPager::Ticket> StockHistoryPager::refresh()
{
    if (m_loading) return std::nullopt;
    m_ended = false;
    m_page = 1;
    m_rows = Json::array();
    m_failure.reset();
    return begin();
}

std::optional<StockHistoryPager::Ticket> StockHistoryPager::search()
{
    // The request that runs would otherwise keep the busy marker up: its
    // answer, for a later page, never replaces the reply.
    ++m_seq;
    m_loading = false;
    m_reply.reset();
    return refresh();
}

// --- the expiry report -----------------------------------------------------------------------

QStringList expiryWindows(const QString &daysWord, const QString &allWord)
{
    QStringList out;
    for (const char *n : {"30 ", "60 ", "90 ", "120 ", "180 "}) out << QString::fromLatin1(n) + daysWord;
    out << allWord;
    return out;
}

QString expiryValue(const QString &window, const QString &allWord)
{
    if (window.toLower() == allWord.toLower()) return QStringLiteral("all");
    return window.section(QLatin1Char(' '), 0, 0).trimmed();
}

std::vector<std::pair<QString, QString>> expiryCells(const Json &b, const ExpiryLabels &l)
{
    const QString unit = valueText(b, "unit");
    return {
        {valueText(b, "item_name"),
         l.expiringIn + QStringLiteral(": ") + valueText(b, "expiring_in_days") + QLatin1Char(' ') + l.days},
        {l.added + QStringLiteral(" :") + valueText(b, "added_stock") + unit,
         l.remaining + QStringLiteral(" :") + valueText(b, "remaining_stock") + unit},
        {l.mfg + QLatin1Char(':') + valueText(b, "mfg_date"), l.exp + QLatin1Char(':') + valueText(b, "exp_date")},
    };
}

// --- the purchase reports ----------------------------------------------------------------------

QStringList purchaseLeftLines(const Json &line)
{
    QStringList out;
    for (const char *k : {"prodct_no", "purchase_order_no", "created_at"}) {
        const QString t = valueText(line, k);
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QString purchaseQuantity(const Json &line)
{
    return valueText(line, "purchase_stock") + QLatin1Char(' ') + valueText(line, "purchase_stock_unit");
}

QString purchaseUnitPrice(const Json &line)
{
    return valueText(line, "per_unit_price") + QLatin1Char('/') + valueText(line, "purchase_stock_unit");
}

} // namespace stockReports
