#pragma once
// Customers (tblcustomer), the offline copy of the outlet's customer list,
// keyed for look-ups by phone number. Rows are converted with the setting
// "canteen" as the card flag, read on every call. Every operation runs in a
// transaction of its own and throws on failure.

#include "model/customer_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class DBCustomer {
public:
    static int64_t addCust(const CustomerPojo &customer);
    // True when a row has this number as its phone or its alternate phone.
    static bool isExist(const QString &phone);
    // Updates the rows with the customer's phone (updateCust) or, when there
    // is none, inserts it: one transaction, and a failure reaches the caller.
    static void checkCust(const CustomerPojo &customer);
    // cust_id and, with a card, balance, card_no and membership_id of the
    // first card, on every row with the customer's phone; the name and the
    // alternate phone stay as stored.
    static void updateCust(const CustomerPojo &customer);
    static void updateCustBal(const QString &balance, const QString &custId);
    // Moves the stored balance of the customer's rows by `delta` (a sale
    // takes, a refund gives back), written with `decimals` places, in one
    // transaction. A row with no readable balance is left alone: a copy that
    // knows nothing is not made up. True when a row changed.
    static bool moveCustBal(const QString &custId, double delta, int decimals);
    // The rows whose phone is exactly this number.
    static std::vector<CustomerPojo> searchCustomer(const QString &phone);
    static std::vector<CustomerPojo> searchList();
    // The suggestions of the customer search: the rows whose name starts
    // with `text` (ignoring case) or whose phone starts with it, in table
    // order, at most `limit`; none for an empty text. The text is matched
    // as it is (a "%" or "_" in it is no wildcard).
    static std::vector<CustomerPojo> suggest(const QString &text, int limit = 20);
    static int64_t getCustCount();
    static void deleteAllCust();
};
