#pragma once
// Unit conversions (tblunit), replaced whole by the master-data download.

#include "model/master_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class DBUnit {
public:
    static void deleteAll();
    static int64_t addUnit(const UnitPojo &unit);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<UnitPojo> &units);
    // The conversion from the purchased to the used unit; every field
    // absent when none is stored.
    static UnitPojo getUnitInfo(const QString &purchaseId, const QString &useId);
    // The used unit's short name when useId is given, else the purchased
    // unit's; "" when none matches.
    static QString getSortName(const QString &purchaseId, const QString &useId);
};
