/*
 * Keeps the till's current day, the earlier sessions of that same day, the cash entries by date
 * and the deposits, all in one JSON file. The constructor accepts the file only as a whole and
 * throws when a part does not fit. Each edit changes a copy of one part and passes the full state
 * to save(), which writes the file first and takes the state over only afterwards, so a failed
 * write leaves memory as it was. With an empty data folder nothing is read or written and the book
 * lives in memory alone.
 */
#include "till_book.h"

#include "data_file.h"

#include <QDir>

#include <stdexcept>

namespace {

using Json = TillBook::Json;

// Tests for the key first because operator[] on a const object must not be given a missing one.
bool isText(const Json &o, const char *key) { return o.contains(key) && o[key].is_string(); }

// The keys must match those dayOf() reads; one added here without being read there would be lost
// at the next start.
Json dayJson(const TillDay &d)
{
    return Json{{"day", d.day.toStdString()}, {"balance_id", d.balanceId}, {"opening", d.opening},
                {"open_time", d.openTime},    {"closed", d.closed},        {"closing", d.closing},
                {"expected", d.expected},     {"difference", d.difference}, {"close_time", d.closeTime},
                {"from", d.from}, {"op_user", d.opUser}, {"cl_user", d.clUser}};
}

// The day of the record; nullopt when it is not one.
std::optional<TillDay> dayOf(const Json &o)
{
    if (!o.is_object()) return std::nullopt;
    for (const char *k : {"day", "open_time", "expected", "difference", "close_time"})
        if (!isText(o, k)) return std::nullopt;
    if (!o.contains("balance_id") || !o["balance_id"].is_number_integer() || o["balance_id"].get<int>() < 0)
        return std::nullopt;
    if (!o.contains("opening") || !o["opening"].is_number() || !o.contains("closing") || !o["closing"].is_number() ||
        !o.contains("closed") || !o["closed"].is_boolean())
        return std::nullopt;
    TillDay d;
    d.day = QString::fromStdString(o["day"].get<std::string>());
    // An empty day passes; other text must be a real ISO calendar date, so a thirtieth of February
    // is refused.
    if (!d.day.isEmpty() && !QDate::fromString(d.day, Qt::ISODate).isValid()) return std::nullopt;
    d.balanceId = o["balance_id"].get<int>();
    d.opening = o["opening"].get<double>();
    d.openTime = o["open_time"].get<std::string>();
    d.closed = o["closed"].get<bool>();
    d.closing = o["closing"].get<double>();
    d.expected = o["expected"].get<std::string>();
    d.difference = o["difference"].get<std::string>();
    d.closeTime = o["close_time"].get<std::string>();
    // These three may be missing; a record without them still loads with the fields' defaults.
    if (isText(o, "from")) d.from = o["from"].get<std::string>();
    if (isText(o, "op_user")) d.opUser = o["op_user"].get<std::string>();
    if (isText(o, "cl_user")) d.clUser = o["cl_user"].get<std::string>();
    return d;
}

bool listOf(const Json &list, std::initializer_list<const char *> keys)
{
    if (!list.is_array()) return false;
    for (const Json &e : list) {
        if (!e.is_object()) return false;
        for (const char *k : keys)
            if (!isText(e, k)) return false;
    }
    return true;
}

} // namespace

TillBook::TillBook(QString dataDir) : m_dir(std::move(dataDir))
{
    if (m_dir.isEmpty()) return;
    const std::optional<Json> v = demoData::read(filePath());
    if (!v) return;
    const auto foreign = [this] { return std::runtime_error(filePath().toStdString() + " is not the till's day"); };
    if (!v->is_object() || !v->contains("till_day") || !v->contains("cash_entries") || !v->contains("deposits"))
        throw foreign();
    const std::optional<TillDay> day = dayOf((*v)["till_day"]);
    const Json &cash = (*v)["cash_entries"];
    const Json &deposits = (*v)["deposits"];
    if (!day || !cash.is_object() || !listOf(deposits, {"bank_deposite", "deposite_time"})) throw foreign();
    for (auto it = cash.begin(); it != cash.end(); ++it) {
        const QDate d = QDate::fromString(QString::fromStdString(it.key()), Qt::ISODate);
        if (!d.isValid() || !listOf(it.value(), {"id", "date_time", "cash_amount", "type", "pay_mode"})) throw foreign();
        m_cash[d] = it.value();
    }
    // Optional, unlike the three members demanded above, so a file without it loads with no
    // earlier sessions.
    if (v->contains("earlier_sessions")) {
        const Json &earlier = (*v)["earlier_sessions"];
        if (!earlier.is_array()) throw foreign();
        for (const Json &e : earlier) {
            const std::optional<TillDay> session = dayOf(e);
            if (!session) throw foreign();
            m_earlier.push_back(*session);
        }
    }
    m_day = *day;
    m_deposits = deposits;
}

QString TillBook::filePath() const { return QDir(m_dir).filePath(QStringLiteral("till_day.json")); }

const Json &TillBook::cashEntries(const QDate &d) const
{
    // Static, so the returned reference stays valid for a date with no entries. A caller should
    // not hold the result across an edit, since save() replaces the lists.
    static const Json none = Json::array();
    const auto it = m_cash.find(d);
    return it == m_cash.end() ? none : it->second;
}

void TillBook::save(const TillDay &day, const std::map<QDate, Json> &cash, const Json &deposits)
{
    std::vector<TillDay> earlier = m_earlier;
    // Compares with m_day before it is replaced. Another date drops the earlier sessions. On the
    // same date, a closed session with balance id 3 is moved to them when one with id 4 comes in,
    // while closing session 4 itself keeps its id and moves nothing.
    if (day.day != m_day.day) earlier.clear();
    else if (day.balanceId != m_day.balanceId && m_day.closed) earlier.push_back(m_day);
    if (!m_dir.isEmpty()) {
        Json days = Json::object();
        // A date whose last entry was removed is left out of the file, though memory keeps its
        // empty list.
        for (const auto &[d, list] : cash)
            if (!list.empty()) days[d.toString(Qt::ISODate).toStdString()] = list;
        Json sessions = Json::array();
        for (const TillDay &e : earlier) sessions.push_back(dayJson(e));
        const Json v{{"till_day", dayJson(day)}, {"cash_entries", days}, {"deposits", deposits}, {"earlier_sessions", sessions}};
        if (!demoData::write(m_dir, filePath(), v)) throw std::runtime_error("cannot write " + filePath().toStdString());
    }
    // Reached only after a successful write or when there is no folder.
    m_earlier = std::move(earlier);
    m_day = day;
    m_cash = cash;
    m_deposits = deposits;
}

void TillBook::setDay(const TillDay &d) { save(d, m_cash, m_deposits); }

void TillBook::addCashEntry(const QDate &d, const Json &entry)
{
    std::map<QDate, Json> next = m_cash;
    Json &list = next[d];
    // operator[] creates a null value for a new date; it must be an array before the entry is
    // added.
    if (!list.is_array()) list = Json::array();
    list.push_back(entry);
    save(m_day, next, m_deposits);
}

void TillBook::removeCashEntry(const QDate &d, std::size_t index)
{
    std::map<QDate, Json> next = m_cash;
    Json &list = next[d];
    // Leaves before save(), so an unknown date or index writes nothing, and the null that
    // operator[] may have put in the copy goes with it.
    if (!list.is_array() || index >= list.size()) return;
    list.erase(list.begin() + std::ptrdiff_t(index));
    save(m_day, next, m_deposits);
}

void TillBook::addDeposit(const Json &deposit)
{
    Json next = m_deposits;
    next.push_back(deposit);
    save(m_day, m_cash, next);
}

void TillBook::removeDeposit(std::size_t index)
{
    if (index >= m_deposits.size()) return;
    Json next = m_deposits;
    // Later deposits move down by one, so indexes taken before the call no longer fit.
    next.erase(next.begin() + std::ptrdiff_t(index));
    save(m_day, m_cash, next);
}
