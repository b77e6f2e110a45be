#pragma once
// Taxes (tbltax), replaced whole by the master-data download; read for
// inter-state tax.

#include "model/tax_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class DBTax {
public:
    static void deleteAll();
    static int64_t addTax(const TaxData &tax);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<TaxData> &taxes);
    // The IGST tax (any letter case) of this rate, or nothing.
    static std::optional<TaxData> checkTax(const QString &rate);
};
