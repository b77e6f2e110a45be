/*
 * Converts tax entries between the server, cart and table forms, and writes the tax lines of
 * orders and bills. The key "tax_value" changes its meaning between forms: in a table row it holds
 * the rate, in a cart line the computed amount. Only the cart form carries that amount, so the
 * other TaxData readers start it at "0".
 */
#include "model/tax_records.h"

#include "model/fast_record_rules.h"

// One body serves both JSON readers, so a changed key or rule applies to both at once.
template <typename J>
TaxData readTaxData(const J &obj)
{
    TaxData t;
    t.taxValue = QStringLiteral("0");
    t.id = rec::textForm(obj, "id");
    t.text = rec::textForm(obj, "text");
    t.value = rec::textForm(obj, "value");
    t.taxAmount = rec::textForm(obj, "tax_amount");
    return t;
}

TaxData TaxData::fromJson(const Json &obj) { return readTaxData(obj); }
TaxData TaxData::fromFast(const rec::FastObject &obj) { return readTaxData(obj); }

Json TaxData::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["text"] = rec::j(text);
    o["value"] = rec::j(value);
    o["tax_amount"] = rec::j(taxAmount);
    return o;
}

// Keys and their order are spelled out by hand, so a change to toJson has to be repeated here. An
// empty list gives "[]".
QString TaxData::listText(const std::vector<TaxData> &list)
{
    QString out;
    // Only a capacity guess, 192 characters for three entries; longer texts still fit, as the
    // string grows.
    out.reserve(qsizetype(list.size()) * 64);
    out += QLatin1Char('[');
    for (size_t i = 0; i < list.size(); ++i) {
        const TaxData &t = list[i];
        // Every entry but the first brings its own leading comma.
        out += QLatin1String(i ? ",{\"id\":" : "{\"id\":");
        rec::appendJson(out, t.id);
        out += QLatin1String(",\"text\":");
        rec::appendJson(out, t.text);
        out += QLatin1String(",\"value\":");
        rec::appendJson(out, t.value);
        out += QLatin1String(",\"tax_amount\":");
        rec::appendJson(out, t.taxAmount);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

// A rate of "9" is read from "val", and the amount computed from it comes from "tax_value" instead
// of starting at "0".
TaxData TaxData::fromLocalJson(const Json &obj)
{
    TaxData t;
    t.id = rec::textForm(obj, "id");
    t.text = rec::textForm(obj, "txt");
    t.value = rec::textForm(obj, "val");
    t.taxAmount = rec::textForm(obj, "tax_amount");
    t.taxValue = rec::textForm(obj, "tax_value");
    return t;
}

Json TaxData::toLocalJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["txt"] = rec::j(text);
    o["val"] = rec::j(value);
    o["tax_amount"] = rec::j(taxAmount);
    o["tax_value"] = rec::j(taxValue);
    return o;
}

TaxData TaxData::fromMap(const RowMap &row)
{
    TaxData t;
    t.taxValue = QStringLiteral("0");
    t.id = rec::colText(row, "tax_id");
    t.text = rec::colText(row, "tax_name");
    // The column holds the rate, so it goes to value and not to the field taxValue.
    t.value = rec::colText(row, "tax_value");
    t.taxAmount = rec::colText(row, "tax_amount");
    return t;
}

// The computed taxValue has no column here, so a trip through the table resets it to "0".
RowMap TaxData::toMap() const
{
    RowMap r;
    r.set("tax_id", rec::dv(id));
    r.set("tax_name", rec::dv(text));
    r.set("tax_value", rec::dv(value));
    r.set("tax_amount", rec::dv(taxAmount));
    return r;
}

Tax Tax::fromJson(const Json &obj)
{
    Tax t;
    t.taxId = rec::textFormIfPresent(obj, "tax_id");
    t.taxName = rec::text(obj, "tax_name");
    t.taxPer = rec::textForm(obj, "tax_per");
    t.taxValue = rec::textForm(obj, "tax_value");
    return t;
}

namespace {

// An order's tax line and a bill's tax summary row are written alike.
template <typename T>
Json taxLineJson(const T &t)
{
    Json o = Json::object();
    // An entry without an id omits the key; the other three are written in every case.
    if (t.taxId) o["tax_id"] = rec::j(t.taxId);
    o["tax_name"] = rec::j(t.taxName);
    o["tax_per"] = rec::j(t.taxPer);
    o["tax_value"] = rec::j(t.taxValue);
    return o;
}

} // namespace

// The shared template needs both types to keep the same four field names.
Json Tax::toJson() const { return taxLineJson(*this); }

Json TaxInvoicePojo::toJson() const { return taxLineJson(*this); }
