#pragma once
// Taxes as they travel: an item's or cart line's tax entry (TaxData), a tax
// line of an order (Tax) and a row of a bill's tax summary (TaxInvoicePojo).

#include "model/record_rules.h"
#include "model/row.h"

// One tax of an item or cart line. It has three forms with different keys:
// the server's item JSON, the cart line JSON and the tbltax row.
struct TaxData {
    OptText id;
    OptText text;      // name, such as CGST
    OptText value;     // rate in percent
    OptText taxAmount; // on items and cart lines: the tax type, "1" inclusive, "0" on top
    OptText taxValue;  // the line's computed tax amount

    // Server item JSON: "id", "text", "value", "tax_amount".
    static TaxData fromJson(const Json &obj);
    static TaxData fromFast(const rec::FastObject &obj); // the same rules over simdjson
    Json toJson() const;
    // A list as rec::dump(rec::jlist(list)) writes it (the item row's
    // tax_data), without building the document.
    static QString listText(const std::vector<TaxData> &list);
    // Cart line JSON: "id", "txt", "val", "tax_amount", "tax_value".
    static TaxData fromLocalJson(const Json &obj);
    Json toLocalJson() const;
    // tbltax row: "tax_id", "tax_name", "tax_value" (the rate), "tax_amount".
    static TaxData fromMap(const RowMap &row);
    RowMap toMap() const;

    bool operator==(const TaxData &) const = default;
};

// One tax line of an order or order line.
struct Tax {
    OptText taxId;
    OptText taxName;
    OptText taxPer;
    OptText taxValue;

    static Tax fromJson(const Json &obj);
    Json toJson() const;

    bool operator==(const Tax &) const = default;
};

// One row of a bill's tax summary.
struct TaxInvoicePojo {
    OptText taxId;
    OptText taxName;
    OptText taxPer;
    OptText taxAmount; // copy of the rate text for the customer display; not written
    OptText taxValue;

    Json toJson() const;

    bool operator==(const TaxInvoicePojo &) const = default;
};
