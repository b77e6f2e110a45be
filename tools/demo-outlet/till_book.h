#pragma once
// The till's day as the till recorded it at the demo outlet: the opening
// balance and the close, the cash entries it added to the day book and the
// bank deposits it added. Kept in <data>/till_day.json, so a till started
// again the same day finds its day as it left it; a file of an earlier day
// is that day's record (the till is then asked for a new opening).

#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <vector>
#include <string>

// The opening balance (once a day) and the close with the cash counted.
struct TillDay {
    QString day; // ISO date of the opening, "" before any
    int balanceId = 0;
    double opening = 0;
    std::string openTime;
    // Where the session's sales begin: the day's first session takes the
    // whole day (sales before the drawer was opened too), a later one
    // follows the close before it. "" in a record kept before this was.
    std::string from;
    bool closed = false;
    double closing = 0;
    std::string expected, difference, closeTime;
    std::string opUser, clUser; // who opened and who closed it
};

class TillBook {
public:
    using Json = nlohmann::ordered_json;

    // Reads <dataDir>/till_day.json when there is one; throws
    // std::runtime_error when it is there but is not such a record. An
    // empty dataDir keeps the day in memory only.
    explicit TillBook(QString dataDir);

    // Each change is written at once; when the file cannot be written it
    // throws std::runtime_error and the book stays as it was.
    const TillDay &day() const { return m_day; }
    // A new session of the same day keeps the closed one before it among
    // the day's earlier sessions; a new day starts with none.
    void setDay(const TillDay &d);
    const std::vector<TillDay> &earlierSessions() const { return m_earlier; }
    // The entries the till added on a day, oldest first (an array).
    const Json &cashEntries(const QDate &d) const;
    void addCashEntry(const QDate &d, const Json &entry);
    void removeCashEntry(const QDate &d, std::size_t index);
    // The deposits the till added, oldest first (an array).
    const Json &deposits() const { return m_deposits; }
    void addDeposit(const Json &deposit);
    void removeDeposit(std::size_t index);

    QString filePath() const;

private:
    void save(const TillDay &day, const std::map<QDate, Json> &cash, const Json &deposits);

    QString m_dir;
    TillDay m_day;
    std::vector<TillDay> m_earlier;
    std::map<QDate, Json> m_cash;
    Json m_deposits = Json::array();
};
