#pragma once
// Table and customer calls received through the cloud notification socket
// (tbl_customer_request), stored with status "new" for the current outlet.

#include <QString>

#include <cstdint>

class DBCustomerRequest {
public:
    // Gives the new row's id; throws on a database failure.
    static int64_t insertRequest(const QString &message, const QString &payload, const QString &title);
};
