/*
 * Checks how tax records move between server JSON, the local cart JSON and database rows, along
 * with order tax lines, invoice rows and the list text written without a document. The JSON and
 * row tests are tables: each entry gives a name, a conversion that reads and writes back, the
 * input and the expected text, or "THROW" when reading must fail. JSON input is mostly converted
 * to text whatever its kind, while row columns must already be text or NULL.
 */
#include "model/tax_records.h"
#include "record_cases.h"

#include <gtest/gtest.h>

using namespace recordcases;

namespace {

TEST(TaxRecords, JsonFormsRoundTrip)
{
    auto server = [](const Json &j) { return TaxData::fromJson(j).toJson(); };
    auto local = [](const Json &j) { return TaxData::fromLocalJson(j).toLocalJson(); };
    // Crosses the two forms on purpose. The server form carries no computed amount, so the record
    // starts it at "0", whereas a local form saved without "tax_value" reads it as the text
    // "null".
    auto serverToLocal = [](const Json &j) { return TaxData::fromJson(j).toLocalJson(); };
    // For an order line the presence of "tax_id" matters, not its value: an absent key is left out
    // again, an empty text stays "" and a JSON null comes back as the text "null".
    auto tax = [](const Json &j) { return Tax::fromJson(j).toJson(); };
    // Number text keeps its decimals, so 9.0 becomes "9.0" and not "9". Unknown members such as
    // "extra" are dropped.
    runJson({
        {"server form keeps every kind as text", server,
         R"({"id":5,"text":"CGST","value":9.0,"tax_amount":"1","extra":1})",
         R"({"id":"5","text":"CGST","value":"9.0","tax_amount":"1"})"},
        {"server form: absent and null give the text null", server, R"({"id":null,"value":2.5})",
         R"({"id":"null","text":"null","value":"2.5","tax_amount":"null"})"},
        {"server form: objects become their JSON text", server, R"({"id":true,"text":{"a":1},"value":[1],"tax_amount":0})",
         R"({"id":"true","text":"{\"a\":1}","value":"[1]","tax_amount":"0"})"},
        {"local form", local, R"({"id":"3","txt":"SGST","val":"9","tax_amount":"0","tax_value":"7.63"})",
         R"({"id":"3","txt":"SGST","val":"9","tax_amount":"0","tax_value":"7.63"})"},
        {"local form saved without tax_value", local, R"({"id":"3","txt":"SGST","val":9})",
         R"({"id":"3","txt":"SGST","val":"9","tax_amount":"null","tax_value":"null"})"},
        {"server form read, cart form written: computed amount starts at 0", serverToLocal,
         R"({"id":"1","text":"GST","value":"18","tax_amount":"1"})",
         R"({"id":"1","txt":"GST","val":"18","tax_amount":"1","tax_value":"0"})"},
        {"order tax line", tax, R"({"tax_id":4,"tax_name":"VAT","tax_per":5,"tax_value":"2.50"})",
         R"({"tax_id":"4","tax_name":"VAT","tax_per":"5","tax_value":"2.50"})"},
        {"order tax line without id has three members", tax, R"({"tax_name":"VAT"})",
         R"({"tax_name":"VAT","tax_per":"null","tax_value":"null"})"},
        {"order tax line with an empty id keeps it", tax, R"({"tax_id":"","tax_name":null,"tax_per":"5","tax_value":1.5})",
         R"({"tax_id":"","tax_name":null,"tax_per":"5","tax_value":"1.5"})"},
        {"order tax line: a null id is present", tax, R"({"tax_id":null,"tax_name":"A"})",
         R"({"tax_id":"null","tax_name":"A","tax_per":"null","tax_value":"null"})"},
        {"order tax name must be text", tax, R"({"tax_name":18})", "THROW"},
        {"not an object", server, R"([1])", "THROW"},
    });
}

TEST(TaxRecords, RowFormRoundTrip)
{
    auto rt = [](const RowMap &r) { return TaxData::fromMap(r).toMap(); };
    // The record's id comes from "tax_id", and the row's own "id" of 9 is ignored. A column that
    // is absent and one that is NULL end up the same, as the second case shows with tax_name and
    // tax_value.
    runRows({
        {"tbltax row", rt,
         {{"tax_id", txt("2")}, {"tax_name", txt("GST")}, {"tax_value", txt("18")}, {"tax_amount", txt("1")}, {"id", num(9)}},
         "tax_id='2'; tax_name='GST'; tax_value='18'; tax_amount='1'"},
        {"NULL columns give empty fields", rt, {{"tax_id", txt("2")}, {"tax_value", null}},
         "tax_id='2'; tax_name=NULL; tax_value=NULL; tax_amount=NULL"},
        {"a rate stored as a number is rejected", rt, {{"tax_id", txt("2")}, {"tax_value", num(18)}}, "THROW"},
        {"a real id is rejected", rt, {{"tax_id", DbValue(2.0)}}, "THROW"},
    });
}

TEST(TaxRecords, RowKeepsRateApartFromAmount)
{
    // The row's tax_value is the rate; the cart form's tax_value is the amount.
    const TaxData t = TaxData::fromMap({{"tax_id", txt("2")}, {"tax_name", txt("GST")}, {"tax_value", txt("18")}, {"tax_amount", txt("0")}});
    EXPECT_EQ(t.value, OptText("18"));
    EXPECT_EQ(t.taxValue, OptText("0"));
    // The rate of 18 moves to "val" here, and "tax_value" is filled from taxValue. Mixing up the
    // two fields would send the rate as an amount.
    EXPECT_EQ(t.toLocalJson().dump(), R"({"id":"2","txt":"GST","val":"18","tax_amount":"0","tax_value":"0"})");
    EXPECT_EQ(t.toJson().dump(), R"({"id":"2","text":"GST","value":"18","tax_amount":"0"})");
}

TEST(TaxRecords, InvoiceRowLeavesOutItsAmountCopy)
{
    // The values are matched to fields by position, so their order must follow the declaration.
    // Five go in and four members come out.
    TaxInvoicePojo p{t("1"), t("CGST"), t("9"), t("9"), t("4.58")};
    EXPECT_EQ(p.toJson().dump(), R"({"tax_id":"1","tax_name":"CGST","tax_per":"9","tax_value":"4.58"})");
    // The two unset fields are treated differently: the id disappears from the line, while the
    // name stays as null.
    p.taxId.reset();
    p.taxName.reset();
    EXPECT_EQ(p.toJson().dump(), R"({"tax_name":null,"tax_per":"9","tax_value":"4.58"})");
}

} // namespace

// The item row's tax list is written without a document; it must be the
// document's own text to the character.
TEST(TaxRecords, ListTextIsTheDocumentsText)
{
    auto tax = [](OptText id, OptText text, OptText value, OptText amount) {
        TaxData t;
        t.id = std::move(id);
        t.text = std::move(text);
        t.value = std::move(value);
        t.taxAmount = std::move(amount);
        return t;
    };
    // Collects 0x00 to 0x1F and then 0x7F, 33 characters in all. JSON demands escapes for the
    // first 32 but not for DEL, so the writer must get that border right. Appending QChars lets
    // the zero character in without ending the string.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) controls += QChar(c);
    controls += QChar(0x7F);
    // An empty text and a missing one sit side by side because they must not be written alike. The
    // four-byte character takes two UTF-16 units in a QString, so a writer that converted unit by
    // unit would break it.
    const std::vector<std::pair<const char *, std::vector<TaxData>>> cases = {
        {"empty list", {}},
        {"plain", {tax(QStringLiteral("1"), QStringLiteral("GST"), QStringLiteral("18"), QStringLiteral("1"))}},
        {"two, with an empty text and a missing one",
         {tax(QStringLiteral("1"), QString(), QStringLiteral("2.5"), std::nullopt),
          tax(std::nullopt, QStringLiteral("SGST"), QStringLiteral("2.5"), QStringLiteral("0"))}},
        {"quotes, backslashes, slashes",
         {tax(QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("e/f"), QStringLiteral("\\\""))}},
        {"every control character and DEL", {tax(controls, controls, QStringLiteral("x"), QStringLiteral("y"))}},
        {"non-ASCII and a pair", {tax(QStringLiteral("Café चाय"), QString::fromUtf8("\xf0\x9f\x8d\xb5"), QStringLiteral("日本"),
                                      QStringLiteral("¼"))}},
    };
    for (const auto &[name, list] : cases) {
        SCOPED_TRACE(name);
        // The document's output is the reference, so a change to how records are written must be
        // matched in listText.
        EXPECT_EQ(TaxData::listText(list), rec::dump(rec::jlist(list)));
    }
}
