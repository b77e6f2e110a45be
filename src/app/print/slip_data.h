#pragma once
// What a report slip is printed from. Most slips take the server's JSON as
// the report screen received it (a map, or a list for the cancelled items);
// the cashier summary and the two day-close slips take the records their
// screens already hold. A builder given the wrong kind prints nothing.

#include "model/record_rules.h"
#include "model/report_records.h"

#include <QDateTime>

#include <optional>
#include <variant>
#include <vector>

// The day balance of the balance summary: the server's figures and what the
// cashier counted ("actual", "expected", "diffamt", "comment", all optional).
struct DayBalanceSlip {
    BalancePojo sales;
    Json extra = Json::object();
};

// The device (or estimate) summary of a time range. The screens put the
// order count first in sales (typed with the translated "total_sales"),
// then one row per payment mode, then the summed amount.
struct DeviceSummarySlip {
    std::vector<PayModeSale> sales;
    std::vector<RItemSalePojo> itemSales;
    std::optional<std::vector<RItemSalePojo>> categorySales; // estimates only
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
};

using SlipData = std::variant<Json, CashierWiseSummary, DayBalanceSlip, DeviceSummarySlip>;
