#pragma once
// Offer timing groups (tbltimegroup), replaced whole by the master-data
// download, and the day and time window test that the discount lists, the
// category bar and the item offers share.

#include "model/master_records.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

class DBTimeGroup {
public:
    static void deleteAll();
    // The group's own id becomes the row key; a repeated id fails (constraint).
    static int64_t addTmGroup(const TimeGroupPojo &group);
    // Delete and inserts in one transaction: all land, or the old rows stay
    // and the failure is thrown.
    static void replaceAll(const std::vector<TimeGroupPojo> &groups);
    static std::vector<TimeGroupPojo> getTmGroup();

    // The English day names "sunday".."saturday" (Sunday first) of the string
    // tables; throws while the tables are not loaded.
    static QStringList dayNames(const QWidget *context);
    // True when `now` lies strictly inside today's start..end window of the
    // group and, unless all_day is "true", today's day number (position of
    // today's English name in dayNames) is among its days. Throws when a time
    // is not "HH:mm:ss".
    static bool isOpenNow(const TimeGroupPojo &group, const QDateTime &now, const QStringList &dayNames);

    // The open test of rows tied to a group (discounts, categories): the
    // groups, the day names and the time are read once, when it is made.
    class OpenNow {
    public:
        explicit OpenNow(const QWidget *context);
        // True for a row without a group id and while no group is stored;
        // else whether its group is open now (a group not stored is not).
        bool keeps(const OptText &groupId) const;

    private:
        std::vector<TimeGroupPojo> m_groups;
        QStringList m_days;
        QDateTime m_now;
    };
};
