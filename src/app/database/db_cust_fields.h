#pragma once
// Definitions of the customer custom fields (tblcustfields), replaced whole
// by the master-data download. Failures throw to the caller.

#include "model/customer_records.h"

#include <cstdint>
#include <vector>

class DBCustFields {
public:
    static int64_t addField(const FieldPojo &field);
    // Every field in table order, its inputState set from its type: the
    // default text for text-like fields and radio buttons (or ""), the
    // default split at "," for checkboxes (empty without one).
    static std::vector<FieldPojo> getList();
    static void deleteAll();
};
