#pragma once
// Plain value records going into and coming out of BillCalculator. Amounts are
// doubles in the currency's major unit; rates are percentages (18 = 18 %).

#include <QString>

#include <vector>

// One tax of one bill line.
struct BillTax {
    QString id;      // "" when the source entry has none
    QString name;    // "" when absent
    double rate = 0; // percent
    QString source;  // the rate as written in the source entry ("18", "2.50")

    // Taxes with equal keys are one tax for the bill: the id, or for a tax
    // without id "name|rate" ("CESS|12.0").
    QString key() const;

    bool operator==(const BillTax &) const = default;
};

// One cart line as the calculator sees it.
struct BillLine {
    double gross = 0;          // amount as priced (tax included when prices include it)
    double taxable = 0;        // value before tax; used only when tax is added on top
    bool taxIncluded = false;  // prices include the taxes
    std::vector<BillTax> taxes;
    double lineDiscount = 0;
    bool lineFlag = false;     // true: lineDiscount is stated tax-inclusive
    bool takesBillDiscount = false;

    // Sum of the tax rates, 0 without taxes.
    double taxRate() const;

    bool operator==(const BillLine &) const = default;
};

enum class BillDiscountType { none, percent, amount };

// "BillDiscountType.none", "BillDiscountType.percent", "BillDiscountType.amount".
QString billDiscountTypeText(BillDiscountType type);

// A discount on the whole bill.
struct BillDiscount {
    BillDiscountType type = BillDiscountType::none;
    double value = 0;  // percent for `percent`, money for `amount`
    bool flag = true;  // true: measured on and spread over tax-inclusive amounts

    bool operator==(const BillDiscount &) const = default;
};

// Charges on the whole bill.
struct BillCharges {
    double servicePercent = 0; // of the lines' values before tax and discounts
    double serviceAmount = 0;  // used only when servicePercent is not above 0
    double charge2 = 0;
    double charge3 = 0;
    double totalPercent = 0;   // of the running total after the charges above

    bool operator==(const BillCharges &) const = default;
};

// The amount of one tax on one line.
struct LineTaxAmount {
    BillTax tax;
    double amount = 0;

    bool operator==(const LineTaxAmount &) const = default;
};

// The outcome for one line.
struct BillLineResult {
    double base = 0;          // before tax and discounts
    double lineDiscount = 0;  // before-tax terms
    double billDiscount = 0;  // share of the bill discount, before-tax terms
    double taxable = 0;       // after both discounts
    std::vector<LineTaxAmount> lineTaxes; // one per tax of the line, same order
    double d1 = 0;            // net, tax included, after discounts
    double d2 = 0;            // gross, tax included, before discounts

    double grossDiscount() const { return d2 - d1; }

    bool operator==(const BillLineResult &) const = default;
};

// The bill's total of one tax.
struct TaxBucket {
    BillTax tax; // of the first line that carried the key
    double amount = 0;

    bool operator==(const TaxBucket &) const = default;
};

// The outcome of one calculation.
struct BillResult {
    std::vector<BillLineResult> lines; // input order
    double baseTotal = 0;
    double lineDiscountTotal = 0;
    double billDiscountTotal = 0;
    std::vector<TaxBucket> taxBuckets; // order of first occurrence of the key
    double serviceCharge = 0;
    double percentCharge = 0;
    double roundOff = 0;               // payable minus the unrounded total
    double payable = 0;

    // Sum of the bucket amounts, added as doubles in bucket order.
    double tax() const;

    bool operator==(const BillResult &) const = default;
};
