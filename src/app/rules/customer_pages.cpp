/*
 * Keeps the paging state of a customer list and decides which replies may change it. Each request
 * gets a number from m_ticket, and takePage and takeSearch accept only the newest. beginRefresh
 * and beginLoadMore just move the page; beginLoad must follow to mark the loading and issue the
 * ticket. The customerRows functions work out what a single row shows.
 */
#include "rules/customer_pages.h"

int CustomerPages::issue()
{
    loading = true;
    return ++m_ticket;
}

// Raising the ticket orphans the reply under way: with 4 pending this makes 5, the next request
// gets 6, and reply 4 is dropped. Clearing `loading` keeps beginLoad from refusing that request.
void CustomerPages::overtake()
{
    loading = false;
    ++m_ticket;
}

std::optional<int> CustomerPages::beginLoad()
{
    if (loading || allLoaded) return std::nullopt;
    return issue();
}

int CustomerPages::beginSearchRequest() { return issue(); }

bool CustomerPages::takePage(int ticket, const Json &reply)
{
    if (ticket != m_ticket) return false;
    loading = false;
    if (page == 1) customers.emplace();
    if (!customers) customers.emplace();
    searchShown = false;
    // On a later page the customers already gathered stay.
    if (!reply.is_array()) {
        if (page == 1) replyMap = reply.is_object() ? reply : Json::object();
        allLoaded = true;
        return true;
    }
    replyMap = Json::object();
    for (const Json &e : reply) {
        if (!e.is_object()) continue;
        try {
            customers->push_back(CustomerPojo::fromJson(e));
        } catch (const RecordTypeError &) {
            // A malformed customer is left out; the others still show.
        }
    }
    // Tests the reply, not the customers read, so a page of malformed entries does not end the
    // paging.
    if (reply.empty()) allLoaded = true;
    return true;
}

bool CustomerPages::takeSearch(int ticket, std::vector<CustomerPojo> found)
{
    if (ticket != m_ticket) return false;
    loading = false;
    customers = std::move(found);
    replyMap = Json::object();
    page = 1;
    // The search answered with every match: no page 2 of the whole list
    // belongs under it.
    allLoaded = true;
    searchShown = true;
    return true;
}

bool CustomerPages::beginRefresh()
{
    if (loading) return false;
    // Must be cleared, or the beginLoad that follows would give no ticket.
    allLoaded = false;
    page = 1;
    customers.emplace();
    searchShown = false;
    return true;
}

bool CustomerPages::beginLoadMore()
{
    if (loading || allLoaded) return false;
    ++page;
    return true;
}

bool CustomerPages::setFilter(const QString &value)
{
    if (value == filter) return false;
    overtake();
    filter = value;
    replyMap.reset();
    customers.emplace();
    page = 1;
    allLoaded = false;
    searchShown = false;
    return true;
}

void CustomerPages::beginSearch()
{
    overtake();
    replyMap.reset();
    customers.emplace();
}

void CustomerPages::reset()
{
    overtake();
    allLoaded = false;
    page = 1;
    customers.emplace();
    searchShown = false;
}

namespace customerRows {

std::optional<QString> amountDue(const QString &filter, const OptText &dueAmt)
{
    if (filter != QLatin1String("due_partial_payment")) return std::nullopt;
    const QString text = dueAmt.value_or(QString()).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Written as !(v > 0) so that NaN is refused too.
    if (!ok || !(v > 0)) return std::nullopt;
    return text;
}

bool showPoints(const QString &amountPoint, bool advanceLoyalty)
{
    bool ok = false;
    const double v = amountPoint.trimmed().toDouble(&ok);
    return (ok && v != 0) || advanceLoyalty;
}

bool syncOffered(bool canteen, bool advanceLoyalty, bool reelo) { return canteen || advanceLoyalty || reelo; }

QString title(const CustomerPojo &c, const QString &fallback)
{
    const QString name = c.name.value_or(QString());
    return name.isEmpty() ? fallback : name;
}

} // namespace customerRows
