#pragma once
// Predefined line comments (tblitemcomment), replaced whole by the
// master-data download. The comment's own id is the row key.

#include "model/master_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class DBItemComment {
public:
    static void deleteAll();
    // A repeated id fails (constraint).
    static int64_t addCMT(const ItemCmtPojo &comment);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<ItemCmtPojo> &comments);
    // Every comment; isSelected for those whose id is in `selectedIds`.
    static std::vector<ItemCmtPojo> getList(const QStringList &selectedIds);
    // The comments of the comma-separated ids joined with ","; "" when none.
    static QString getComments(const QString &ids);
    static int64_t getCount();
};
