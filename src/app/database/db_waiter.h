#pragma once
// Staff users (tblwaiter): waiters, cashiers, salesmen and other roles, the
// offline copy of the outlet's staff list. Salesmen ("Salesman") are kept and
// replaced on their own; "Service Provider" is never listed as a waiter.
// Failures throw to the caller.

#include "model/login_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class DBWaiter {
public:
    static int64_t addwaiter(const Waiter &waiter);
    // Rows with this kdk_show whose role is set and is neither "Service
    // Provider" nor "Salesman". Throws when a wid is not a whole number.
    static std::vector<Waiter> getWaiterList(const QString &kdkShow);
    static std::vector<Waiter> getSalesmanList();
    static int64_t getCounts();
    // Removes the salesmen.
    static void deleteSalesman();
    // Removes everyone but the salesmen, rows without a role included.
    static void deleteAll();
    // The users of one role replaced by `users` (those of that role), in one
    // transaction; users of other roles stay.
    static void replaceRole(const QString &role, const std::vector<Waiter> &users);

    // A staff row as a Waiter (wid parsed from its text).
    static Waiter fromRow(const RowMap &row);
};
