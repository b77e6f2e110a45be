/*
 * Holds the figures of the day-close, cashier, cash flow and item sales reports as plain records,
 * with amounts and times kept as optional text instead of numbers. Records are built from a JSON
 * object by fromJson; BalancePojo and RItemSalePojo declare no toJson, so they are for reading
 * only. Larger records hold lists of smaller ones: a cashier summary holds cashier rows, which in
 * turn hold pay mode rows. Equality works member by member down through those lists.
 */
#pragma once
// Day-close and report figures, all computed by the outlet server.

#include "model/record_rules.h"

#include <QStringList>

#include <optional>
#include <vector>

struct PayModeSale {
    OptText id;
    OptText typeId;
    OptText type;
    OptText sales;

    static PayModeSale fromJson(const Json &o);
    Json toJson() const;

    // Texts are compared as they stand, so "10" and "10.0" are unequal, and an unset member is not
    // equal to an empty text.
    bool operator==(const PayModeSale &) const = default;
};

struct PayModeCashOut {
    OptText id;
    OptText type;
    OptText cashOut;

    static PayModeCashOut fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const PayModeCashOut &) const = default;
};

struct BalancePojo {
    OptText settlementRestriction;
    OptText denominationJson;
    OptText openingBalance;
    OptText closingBalance;
    OptText opTime;
    OptText currentTime;
    OptText totalSales;
    OptText expectedAmount;
    OptText totalDue;
    OptText cashIn;
    OptText cashOut;
    OptText totalCancelledOrders;
    OptText totalCancelOrder;
    OptText totalDiscount;
    OptText totalSaleReturns;
    OptText cashRefundTotal;
    OptText storeCreditTotal;
    OptText exchangeReturnAmount;
    OptText exchangeCount;
    OptText netSales;
    // An unset list and an empty one are different states, and operator== tells them apart; check
    // the optional before reading the list.
    std::optional<QStringList> cancelledOrders;
    std::optional<QStringList> cancelledKots;
    std::optional<std::vector<PayModeSale>> payModeSales;

    static BalancePojo fromJson(const Json &o);

    bool operator==(const BalancePojo &) const = default;
};

struct CashierWiseSummary {
    OptText userId;
    OptText userName;
    OptText fullName;
    OptText totalOrder;
    OptText totalSales;
    OptText totalRefund;
    OptText totalDue;
    OptText cashIn;
    OptText cashOut;
    // The two lists need separate row types: PayModeSale carries sales and typeId, PayModeCashOut
    // carries cashOut and has no typeId.
    std::optional<std::vector<PayModeSale>> payModeSales;
    std::optional<std::vector<PayModeCashOut>> payModeCashOut;
    OptText todaySales;
    OptText totalSalesAmount;
    OptText totalCancelledOrder;

    static CashierWiseSummary fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CashierWiseSummary &) const = default;
};

struct CashierSummaryPojo {
    OptText settlementRestriction;
    OptText openingBalance;
    OptText opTime;
    OptText currentTime;
    std::optional<std::vector<CashierWiseSummary>> cashierWiseSummary;

    static CashierSummaryPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CashierSummaryPojo &) const = default;
};

struct CashFlowData {
    OptText id;
    OptText dateTime;
    OptText cashAmount;
    OptText type;
    OptText username;
    OptText description;
    OptText payMode;
    OptText paymentMode;
    OptText catId;
    OptText categoryName;

    static CashFlowData fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CashFlowData &) const = default;
};

struct CashIOReportPojo {
    // The two totals are members of their own, so changing a row here does not change them.
    std::optional<std::vector<CashFlowData>> cashFlowData;
    OptText totalCrAmt;
    OptText totalDrAmt;

    static CashIOReportPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CashIOReportPojo &) const = default;
};

// One row of an item sales listing; itemId is set by the on-device summaries.
struct RItemSalePojo {
    OptText orderNo;
    OptText dishName;
    OptText payMode;
    OptText quantity;
    OptText price;
    OptText prodctNo;
    OptText itemId;

    static RItemSalePojo fromJson(const Json &o);

    bool operator==(const RItemSalePojo &) const = default;
};
