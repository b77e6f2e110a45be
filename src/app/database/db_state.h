#pragma once
// States of the outlet's country (tblstate), replaced whole by the
// master-data download. Failures throw to the caller.

#include "model/customer_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class DBState {
public:
    static int64_t addState(const CountryPojo &state);
    // Every row: id from state_id, name from state_name.
    static std::vector<CountryPojo> getState();
    // state_id of the first row whose name equals this one regardless of
    // case (A-Z), or "". Throws when that row's state_id is NULL.
    static QString getStateId(const QString &name);
    // state_name of the first row with this id, or "". Throws when NULL.
    static QString getStateName(const QString &id);
    static void deleteAll();
};
