#pragma once
// The category table tblcusines. Through its base, DBCuisine::db() is also
// the database handle of local_database.h, as many callers reach it.

#include "database/local_database.h"

#include <QString>

#include <cstdint>
#include <vector>

struct CuisinePojo;

class DBCuisine : public LocalDatabase {
public:
    DBCuisine() = delete;

    // menu: the billing screen's category bar (best-seller entry first when
    // any item is one, categories outside their timing window left out).
    // catIds: comma-separated ids; "0" or empty for all.
    static std::vector<CuisinePojo> getCuisines(bool menu, const QString &catIds = {});
    static int64_t getCuisineCount();
    static bool isBestSelling();
    // The category's name, "" when none.
    static QString getCategorynm(const QString &cuisineId);
    static int64_t addCuisine(const CuisinePojo &cuisine);
    static void deleteAll();
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<CuisinePojo> &cuisines);
};
