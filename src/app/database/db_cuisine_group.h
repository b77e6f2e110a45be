#pragma once
// Category groups (tblcusinesgroup) for the billing screen's group filter.

#include "model/master_records.h"

#include <cstdint>
#include <vector>

class QWidget;

class DBCuisineGroup {
public:
    static void deleteAll();
    static int64_t addCuisineGroup(const CuisineGroupPojo &group);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<CuisineGroupPojo> &groups);
    // A leading "all" entry (id "0", the UI text of txt_all), then every row.
    static std::vector<CuisineGroupPojo> getCuiGroups(const QWidget *context);
};
