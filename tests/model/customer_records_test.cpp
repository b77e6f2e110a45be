/*
 * Checks customers, with their addresses, cards and custom fields, ledger entries and states in
 * the forms they pass through. JSON goes in through fromJson and out through toJson or toSendJson,
 * while toMap and fromMap carry records to and from rows. For customers both row methods take a
 * canteen flag that decides whether the card columns take part, so getting the card back needs the
 * flag on both sides. Where dumped text is compared, a change in member order fails the test too.
 */
#include "model/customer_records.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

Json fixture(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + QString::fromLatin1(name));
    // A failed open is recorded but does not stop the helper, which returns a value and so cannot
    // use ASSERT; the parse then gets empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

std::string show(const OptText &t) { return t ? t->toStdString() : std::string("<empty>"); }

TEST(CustomerRecords, SearchReplyReadsAndWritesBack)
{
    const Json reply = fixture("customer_search_reply.json");
    // The reply is a list: element 0 carries addresses, a card and custom fields, element 1 none
    // of them.
    const CustomerPojo c = CustomerPojo::fromJson(reply[0]);
    EXPECT_EQ(show(c.id), "57");
    EXPECT_EQ(show(c.points), "12.5");
    EXPECT_EQ(show(c.dueAmt), "<empty>");
    EXPECT_EQ(show(c.birthDate), "<empty>"); // "0000-00-00" means unknown
    EXPECT_EQ(show(c.cardno), "4411");
    EXPECT_EQ(show(c.walletBalance), "250");
    EXPECT_EQ(show(c.taxId), "<empty>");
    ASSERT_TRUE(c.addressJson);
    ASSERT_EQ(c.addressJson->size(), 2u);
    EXPECT_EQ(show(c.addressJson->at(0).latitude), "19.07");
    EXPECT_EQ(show(c.addressJson->at(0).longitude), "72");
    EXPECT_EQ(show(c.addressJson->at(1).latitude), ""); // no coordinates: empty text
    // The joined address puts home number, landmark and address in that order. The second address
    // has the first two blank, and they are skipped without leaving commas.
    EXPECT_EQ(c.addressJson->at(0).addressText(), "12, Near Park, Main Road");
    EXPECT_EQ(c.addressJson->at(1).addressText(), "MG Road");
    ASSERT_TRUE(c.cardData);
    ASSERT_EQ(c.cardData->size(), 1u);
    EXPECT_EQ(show(c.cardData->at(0).currentBalance), "250.0");
    ASSERT_TRUE(c.customerCustomFields);
    ASSERT_EQ(c.customerCustomFields->size(), 2u);
    EXPECT_EQ(c.customerCustomFields->at(0).id, 8); // "field_id" wins over "id"
    EXPECT_FALSE(c.customerCustomFields->at(0).optionsData);
    ASSERT_TRUE(c.customerCustomFields->at(1).optionsData);
    EXPECT_EQ(show(c.customerCustomFields->at(1).optionsData->at(1).optionText), "Vegan");

    // Not everything that is read is written: cardno and walletBalance were read above but have no
    // member here. Absent texts such as tax_id are written as null, yet the first field's missing
    // options_data is left out.
    EXPECT_EQ(c.toJson().dump(),
              R"({"id":"57","name":"Asha Verma","address":"Main Road","address_json":[)"
              R"({"latitude":"19.07","longitude":"72","address_tag":"Home","address":"Main Road","city":"Pune",)"
              R"("landmark":"Near Park","home_no":"12","state":"","zipcode":"411001"},)"
              R"({"latitude":"","longitude":"","address_tag":"Work","address":"MG Road","city":"Pune",)"
              R"("landmark":"","home_no":"","state":"","zipcode":""}],)"
              R"("email":"asha@example.com","phone_no":"9800000001","tax_id":null,"points":"12.5",)"
              R"("card_data":[{"id":"3","customer_id":"57","outlet_id":"9","card_number":"C-100",)"
              R"("card_issue_date":"2024-01-01","card_expiry_date":"2026-01-01","created_at":"2024-01-01 10:00:00",)"
              R"("updated_at":null,"current_balance":"250.0"}],)"
              R"("customer_custom_fields":[{"id":8,"field_belongs_to":"customer","field_name":"Company",)"
              R"("is_required":0,"field_type":"input","default_value":null,"value":"Velna"},)"
              R"({"id":9,"field_belongs_to":"customer","field_name":"Diet","is_required":1,)"
              R"("field_type":"radio_button","options_data":[{"option_text":"Veg"},{"option_text":"Vegan"}],)"
              R"("default_value":"Veg","value":"Vegan"}]})");

    // A bare customer: no points gives "null", no cards an empty list, no addresses no list.
    const CustomerPojo bare = CustomerPojo::fromJson(reply[1]);
    EXPECT_EQ(show(bare.id), "58");
    EXPECT_EQ(show(bare.dueAmt), "40");
    EXPECT_EQ(show(bare.points), "null");
    EXPECT_EQ(show(bare.birthDate), "1990-07-04");
    EXPECT_FALSE(bare.addressJson);
    EXPECT_FALSE(bare.customerCustomFields);
    // dueAmt and birthDate are set but do not appear. The missing address text is written as null,
    // whereas the missing address_json and customer_custom_fields are left out entirely.
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"58","name":"Ravi","address":null,"email":null,"phone_no":"9800000002","tax_id":null,)"
              R"("points":"null","card_data":[]})");

    // The form for sending renames id to field_id and carries only that, the field's owner kind
    // and the value; name, type and options stay behind.
    EXPECT_EQ(c.customerCustomFields->at(1).toSendJson().dump(),
              R"({"field_id":9,"field_belongs_to":"customer","value":"Vegan"})");
}

TEST(CustomerRecords, CustomerRowDependsOnTheCanteenFlag)
{
    CustomerPojo c = CustomerPojo::fromJson(fixture("customer_search_reply.json")[0]);
    // Without the flag the card is left out of the row, although this customer has one.
    EXPECT_EQ(c.toMap(false),
              (RowMap{{"cust_name", QString("Asha Verma")}, {"cust_phone", QString("9800000001")},
                      {"cust_alt_phone", QString("")}, {"cust_id", QString("57")}}));
    // The card's number, balance and id become card_no, balance and membership_id, so one row
    // holds the customer and one card.
    const RowMap canteenRow = c.toMap(true);
    EXPECT_EQ(canteenRow,
              (RowMap{{"cust_name", QString("Asha Verma")}, {"cust_phone", QString("9800000001")},
                      {"cust_alt_phone", QString("")}, {"cust_id", QString("57")},
                      {"card_no", QString("C-100")}, {"balance", QString("250.0")},
                      {"membership_id", QString("3")}}));

    // Reading a canteen row without the flag ignores the card columns and also cust_id, so id
    // stays absent even though the row has "57".
    const CustomerPojo plain = CustomerPojo::fromMap(canteenRow, false);
    EXPECT_EQ(show(plain.name), "Asha Verma");
    EXPECT_FALSE(plain.id);
    EXPECT_FALSE(plain.cardData);

    const CustomerPojo canteen = CustomerPojo::fromMap(canteenRow, true);
    EXPECT_EQ(show(canteen.id), "57");
    ASSERT_TRUE(canteen.cardData);
    ASSERT_EQ(canteen.cardData->size(), 1u);
    EXPECT_EQ(show(canteen.cardData->at(0).currentBalance), "250.0");
    EXPECT_EQ(show(canteen.cardData->at(0).id), "3");

    // No card number: no card, whatever the balance says.
    const RowMap noCard{{"cust_name", QString("A")}, {"cust_phone", QString("1")}, {"card_no", DbValue()},
                        {"balance", QString("80")}};
    const CustomerPojo none = CustomerPojo::fromMap(noCard, true);
    // The list is present but empty, unlike the read without the flag, where cardData is absent.
    ASSERT_TRUE(none.cardData);
    EXPECT_TRUE(none.cardData->empty());
}

TEST(CustomerRecords, CustomFieldRowRoundTrip)
{
    FieldPojo f = FieldPojo::fromJson(Json::parse(
        R"({"id":9,"field_belongs_to":"customer","field_name":"Diet","is_required":1,"field_type":"radio_button",)"
        R"("options_data":[{"option_text":"Veg"},{"option_text":"Vegan"}],"default_value":"Veg","value":null})"));
    // The options go into a single column as compact JSON text; value, null here, gets no entry.
    const RowMap row = f.toMap();
    EXPECT_EQ(row, (RowMap{{"id", int64_t(9)}, {"field_belongs_to", QString("customer")},
                           {"field_name", QString("Diet")}, {"field_type", QString("radio_button")},
                           {"default_value", QString("Veg")}, {"is_required", int64_t(1)},
                           {"options_data", QString(R"([{"option_text":"Veg"},{"option_text":"Vegan"}])")}}));

    // The table's is_required column is text: the number comes back as its digits.
    RowMap stored = row;
    stored.set("is_required", QString("1"));
    const FieldPojo back = FieldPojo::fromMap(stored);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.isRequired, 1);
    EXPECT_FALSE(back.value);
    ASSERT_TRUE(back.optionsData);
    EXPECT_EQ(back.toJson(), f.toJson());

    // A blank column and a NULL one both mean no options. Text that is not a JSON list is refused
    // instead, as the last test shows.
    stored.set("options_data", QString(""));
    EXPECT_FALSE(FieldPojo::fromMap(stored).optionsData);
    stored.set("options_data", DbValue());
    EXPECT_FALSE(FieldPojo::fromMap(stored).optionsData);

    // An empty list is treated like no list when the row is made: the column is left out rather
    // than filled with [].
    f.optionsData = std::vector<OptionsData>{};
    EXPECT_FALSE(f.toMap().contains("options_data"));
}

TEST(CustomerRecords, LedgerAndStateForms)
{
    const LedgerPojo l = LedgerPojo::fromJson(Json::parse(
        R"({"id":1,"customer_id":57,"customer_membership_id":3,"amount":100,"current_balance":150.5,)"
        R"("added_balance":100,"new_balance":250.5,"minus_balance":0,"user_id":4,"order_id":null,"outlet_id":9,)"
        R"("transaction_type":"credit","transaction_date_time":"2024-05-01 10:00:00","payment_mode":2,)"
        R"("comment":"top up","created_at":"c","updated_at":"u","order_no":null,"order_time":null,)"
        R"("currency":"Rs","payment_mode_text":"Cash"})"));
    // Numbers are turned into text, 150.5 into "150.5". A null order_id becomes the text "null",
    // but a null order_no or order_time stays null, so readers of the written form meet both.
    EXPECT_EQ(l.toJson().dump(),
              R"({"id":"1","customer_id":"57","customer_membership_id":"3","amount":"100",)"
              R"("transaction_type":"credit","current_balance":"150.5","added_balance":"100","new_balance":"250.5",)"
              R"("minus_balance":"0","transaction_date_time":"2024-05-01 10:00:00","outlet_id":"9","user_id":"4",)"
              R"("payment_mode":"2","order_id":"null","comment":"top up","created_at":"c","updated_at":"u",)"
              R"("order_no":null,"order_time":null,"currency":"Rs","payment_mode_text":"Cash"})");

    const CountryPojo s = CountryPojo::fromJson(Json::parse(R"({"id":27,"name":"Maharashtra"})"));
    EXPECT_EQ(s.toJson().dump(), R"({"id":"27","name":"Maharashtra"})");
    EXPECT_EQ(s.toMap(), (RowMap{{"state_id", QString("27")}, {"state_name", QString("Maharashtra")}}));
}

TEST(CustomerRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        // A function rather than a JSON value, because the cases call different readers, some on
        // JSON and some on rows.
        std::function<void()> read;
    };
    // The JSON reader wants is_required as a whole number, the row reader wants it as digits in a
    // text, and 1 as an integer in a row is refused. That is why the round trip above replaces the
    // column toMap wrote before calling fromMap. Broken option JSON must also surface as
    // RecordTypeError, not as the parser's own error.
    const Case cases[] = {
        {"customer name a number", [] { CustomerPojo::fromJson(Json::parse(R"({"name":5})")); }},
        {"address element a text", [] { CustomerPojo::fromJson(Json::parse(R"({"address_json":["x"]})")); }},
        {"card_data an object", [] { CustomerPojo::fromJson(Json::parse(R"({"card_data":{"id":1}})")); }},
        {"card number a number", [] { CardPojo::fromJson(Json::parse(R"({"card_number":7})")); }},
        {"address city a list", [] { AddressPojo::fromJson(Json::parse(R"({"city":[1]})")); }},
        {"field id a text", [] { FieldPojo::fromJson(Json::parse(R"({"id":"8"})")); }},
        {"field is_required a decimal", [] { FieldPojo::fromJson(Json::parse(R"({"is_required":1.5})")); }},
        {"option text a number", [] { FieldPojo::fromJson(Json::parse(R"({"options_data":[{"option_text":1}]})")); }},
        {"ledger comment a number", [] { LedgerPojo::fromJson(Json::parse(R"({"comment":1})")); }},
        {"state name a flag", [] { CountryPojo::fromJson(Json::parse(R"({"name":true})")); }},
        {"row is_required not digits", [] { FieldPojo::fromMap(RowMap{{"is_required", QString("yes")}}); }},
        {"row is_required an integer", [] { FieldPojo::fromMap(RowMap{{"is_required", int64_t(1)}}); }},
        {"row options not JSON", [] { FieldPojo::fromMap(RowMap{{"options_data", QString("[{")}}); }},
        {"row options not a list", [] { FieldPojo::fromMap(RowMap{{"options_data", QString("{}")}}); }},
        {"row customer name a number", [] { CustomerPojo::fromMap(RowMap{{"cust_name", int64_t(3)}}, false); }},
    };
    for (const auto &c : cases) { EXPECT_THROW(c.read(), RecordTypeError) << c.what; }
}

} // namespace
