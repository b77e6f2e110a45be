#pragma once
// Payment types (tblpaymenttype), replaced whole by the master-data download.

#include "model/master_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class DBPaymentType {
public:
    static void deleteAll();
    static int64_t addType(const PaymentMode &mode);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<PaymentMode> &modes);
    // Every type; at a food court (outlet_type "5") without
    // allow_other_payment_mode only the wallet types.
    static std::vector<PaymentMode> getPaymenttype();
    // The `type` of the payment type id, "" when none.
    static QString getName(const QString &paymentTypeId);
    // The first type whose name contains "cash" (any case), "" when none.
    static QString cashExist();
};
