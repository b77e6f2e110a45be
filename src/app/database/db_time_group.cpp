/*
 * Stores timing groups and decides whether an item's group is open at a given moment. An OpenNow
 * object loads the groups, the weekday names and the clock once, and its keeps method then finds
 * the group by id and hands it to isOpenNow. That check parses the stored times with timeOf, which
 * throws on malformed text, so a bad row surfaces as an exception and not as a closed group.
 */
#include "database/db_time_group.h"

#include "database/local_database.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"

#include <QLocale>

#include <stdexcept>

namespace {

QTime timeOf(const OptText &text)
{
    const QStringList parts = text.value_or(QString()).split(QLatin1Char(':'));
    // Exactly three parts are required, so "09:30" fails, and so does an absent time, which splits
    // into one empty part. Leading zeros are optional: "9:5:0" reads as 09:05:00.
    if (parts.size() != 3) throw std::runtime_error("timing group time is not HH:mm:ss: " + text.value_or("").toStdString());
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) throw std::runtime_error("timing group time is not HH:mm:ss: " + text.value_or("").toStdString());
    }
    const QTime t(v[0], v[1], v[2]);
    // Catches numbers that parse but name no time of day, such as "24:00:00" or "10:60:00".
    if (!t.isValid()) throw std::runtime_error("timing group time out of range: " + text.value_or("").toStdString());
    return t;
}

} // namespace

void DBTimeGroup::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tbltimegroup"));
    tx.commit();
}

int64_t DBTimeGroup::addTmGroup(const TimeGroupPojo &group)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int64_t id = sqldb::insert(db, QStringLiteral("tbltimegroup"), group.toMap());
    tx.commit();
    return id;
}

void DBTimeGroup::replaceAll(const std::vector<TimeGroupPojo> &groups)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("Delete from tbltimegroup"));
    for (const TimeGroupPojo &g : groups) sqldb::insert(db, QStringLiteral("tbltimegroup"), g.toMap());
    tx.commit();
}

std::vector<TimeGroupPojo> DBTimeGroup::getTmGroup()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<TimeGroupPojo> out;
    for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT  * FROM tbltimegroup"))) {
        TimeGroupPojo g;
        // The id is turned into text because keeps compares it with a group id held as text.
        g.id = rec::valueTextForm(row.get(QStringLiteral("id")));
        g.name = rec::colText(row, "name");
        g.description = rec::colText(row, "description");
        g.startTime = rec::colText(row, "start_time");
        g.endTime = rec::colText(row, "end_time");
        g.occurrenceAllDay = rec::colText(row, "all_day");
        g.occurrenceDays = rec::colText(row, "days");
        out.push_back(std::move(g));
    }
    tx.commit();
    return out;
}

QStringList DBTimeGroup::dayNames(const QWidget *context)
{
    const AppLocalizations &l = AppLocalizations::of(context);
    QStringList names;
    // The order is part of the stored data's meaning: a name's position is the day number looked
    // for in occurrenceDays, with Sunday at 0 and Saturday at 6.
    for (const char *key : {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"})
        names << l.translateEn(QString::fromLatin1(key));
    return names;
}

bool DBTimeGroup::isOpenNow(const TimeGroupPojo &group, const QDateTime &now, const QStringList &dayNames)
{
    // Both limits are parsed before the weekday is checked, so a malformed time throws even on a
    // day the group doesn't cover.
    const QDateTime start(now.date(), timeOf(group.startTime), now.timeSpec());
    const QDateTime end(now.date(), timeOf(group.endTime), now.timeSpec());
    // The value "true" skips only the weekday check; the start and end times still apply.
    if (group.occurrenceAllDay.value_or(QString()) != QLatin1String("true")) {
        const QString todayName = QLocale(QLocale::English).dayName(now.date().dayOfWeek(), QLocale::LongFormat);
        // On a Tuesday the English name is found at position 2, so "1,2,5" passes and "1,5"
        // doesn't. The names given must be spelled as QLocale's English ones, or the position
        // becomes -1. Entries are compared whole and untrimmed.
        const QString today = QString::number(dayNames.indexOf(todayName));
        if (!group.occurrenceDays.value_or(QString()).split(QLatin1Char(',')).contains(today)) return false;
    }
    // Both limits are exclusive: at exactly the start or end time the group counts as closed.
    return now > start && now < end;
}

DBTimeGroup::OpenNow::OpenNow(const QWidget *context)
    : m_groups(getTmGroup()), m_days(dayNames(context)), m_now(Clock::current().now())
{
}

bool DBTimeGroup::OpenNow::keeps(const OptText &groupId) const
{
    const QString id = groupId.value_or(QString());
    // Items without a group are kept, and an empty group table switches the filter off. Once
    // groups exist, an id that matches none of them is dropped.
    if (id.isEmpty() || m_groups.empty()) return true;
    for (const TimeGroupPojo &g : m_groups)
        if (g.id.value_or(QString()) == id) return isOpenNow(g, m_now, m_days);
    return false;
}
