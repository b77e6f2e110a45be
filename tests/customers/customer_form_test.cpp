// The customer forms' rules without widgets: custom-field values at save and
// from a stored customer, their wire text, the checkout step's required
// fields, the add form's customer, the add and card replies, the local
// keeping of found customers and the suggestions over them.

#include "database/db_customer.h"
#include "database/key_const.h"
#include "rules/customer_form.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks the customerForm rules and the DBCustomer table calls directly, mostly with tables of
// cases whose loops name the failing row through SCOPED_TRACE. The builders def, stored and person
// make the inputs, so a row states just the values that matter. Custom fields pass through a
// chain: fill writes stored values into inputState, collect reads inputState back into ids and
// values, and toWire turns those into JSON text. The table tests write through addCust or
// storeCust and read back, so their results depend on the rows already present. PrintTo stays
// outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using State = std::variant<std::monostate, QString, QStringList>;

FieldPojo def(int64_t id, const char *name, const char *type, State state, std::vector<const char *> options = {},
              int required = 0)
{
    FieldPojo f;
    f.id = id;
    f.fieldBelongsTo = QStringLiteral("customer");
    f.fieldName = QString::fromUtf8(name);
    f.fieldType = QString::fromLatin1(type);
    f.isRequired = required;
    f.inputState = std::move(state);
    // With no options given, optionsData stays as constructed instead of being set to an empty
    // list. The Grade row relies on this for a radio button that has no options.
    if (!options.empty()) {
        std::vector<OptionsData> o;
        for (const char *t : options) o.push_back({QString::fromUtf8(t)});
        f.optionsData = o;
    }
    return f;
}

// Carries just an id and a value, with no name or type, so fill has nothing but the id to match it
// to a definition.
FieldPojo stored(int64_t id, const char *value)
{
    FieldPojo f;
    f.id = id;
    f.value = QString::fromUtf8(value);
    return f;
}

// An empty phone argument sets phoneNo to empty text, so the "No phone" customer below covers
// empty text and not an untouched member.
CustomerPojo person(const char *name, const char *phone)
{
    CustomerPojo c;
    c.name = QString::fromUtf8(name);
    c.phoneNo = QString::fromUtf8(phone);
    return c;
}

} // namespace

TEST(CustomFieldValues, CollectSendsFilledFieldsAndNamesMissingChoices)
{
    struct Case {
        const char *what;
        std::vector<FieldPojo> defs;
        // Expected pairs in definition order, since the loop compares them by index. An empty list
        // stands for no fields value at all.
        std::vector<std::pair<int64_t, const char *>> sent; // id, value
        QStringList missing;
    };
    // In the first row the options run A, B, C but the ticks are C, A, and the expected text is
    // "C,A", so joining follows the ticks. In the row with required choices, Colour and Size are
    // reported missing while Note is still sent as "x": the two results are filled independently,
    // and a caller must look at missing before saving.
    const std::vector<Case> cases{
        {"ticking C then A keeps the order of the ticks",
         {def(1, "Tags", "checkbox", QStringList{"C", "A"}, {"A", "B", "C"})},
         {{1, "C,A"}},
         {}},
        {"an optional empty field is left out",
         {def(1, "Nick", "input", QString("")), def(2, "Age", "number", QString("42")),
          def(3, "Colour", "radio_button", QString(""), {"Red"}), def(4, "Tags", "checkbox", QStringList{}, {"A"})},
         {{2, "42"}},
         {}},
        {"every field empty sends nothing", {def(1, "Nick", "input", QString(""))}, {}, {}},
        {"required choices left empty are named in list order",
         {def(1, "Colour", "radio_button", QString(""), {"Red"}, 1), def(2, "Note", "input", QString("x")),
          def(3, "Size", "checkbox", QStringList{}, {"S"}, 1)},
         {{2, "x"}},
         {"Colour", "Size"}},
        {"a required radio button without options still counts",
         {def(1, "Grade", "radio_button", QString(""), {}, 1)},
         {},
         {"Grade"}},
        {"a field of another type has no input and is never sent",
         {def(1, "Sign", "signature", State{}), def(2, "Ok", "radio_button", QString("Yes"), {"Yes"}, 1)},
         {{2, "Yes"}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FieldPojo> defs = c.defs;
        const customerForm::Collected out = customerForm::collect(defs);
        EXPECT_EQ(out.missing, c.missing);
        // The continue is needed because ASSERT_TRUE below would leave the whole test at the first
        // row that sends nothing. The missing names are compared before this point, so such rows
        // still have them checked.
        if (c.sent.empty()) {
            EXPECT_FALSE(out.fields.has_value());
            continue;
        }
        ASSERT_TRUE(out.fields);
        // Fatal on purpose of the indexing below: a shorter result would otherwise be read past
        // its end.
        ASSERT_EQ(out.fields->size(), c.sent.size());
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ((*out.fields)[i].id, c.sent[i].first);
            EXPECT_EQ((*out.fields)[i].value, QString::fromUtf8(c.sent[i].second));
        }
    }
    EXPECT_EQ(customerForm::missingMessage({"Colour", "Size"}), "Please enter/choose value for Colour,Size");
}

// The ids run 7 then 3, so output sorted by id would fail. The comparison is on the exact text,
// which makes key order and the absence of spaces part of what is checked.
TEST(CustomFieldValues, WireTextCarriesIdOwnerAndValueInListOrder)
{
    std::vector<FieldPojo> defs{def(7, "Tags", "checkbox", QStringList{"C", "A"}, {"A", "C"}),
                                def(3, "Nick", "input", QString("Bo"))};
    const customerForm::Collected out = customerForm::collect(defs);
    ASSERT_TRUE(out.fields);
    EXPECT_EQ(customerForm::toWire(*out.fields),
              R"([{"field_id":7,"field_belongs_to":"customer","value":"C,A"},)"
              R"({"field_id":3,"field_belongs_to":"customer","value":"Bo"}])");
}

// fill changes the definitions in place and matches by id. The second call starts from what the
// first one left, so it also shows that earlier ticks are replaced and not added to.
TEST(CustomFieldValues, FillPutsStoredValuesOntoTheMatchingInputs)
{
    // Tags, Nick and Note start with content, so the checks below can tell a replaced value from
    // an untouched one.
    std::vector<FieldPojo> defs{def(1, "Tags", "checkbox", QStringList{"A"}, {"A", "B"}),
                                def(2, "Size", "radio_button", QString(""), {"S", "M"}),
                                def(3, "Nick", "input", QString("old")), def(4, "Note", "textarea", QString("keep")),
                                def(5, "Sign", "signature", State{})};
    // Id 99 has no definition to land on, and id 5 belongs to a field without an input, so neither
    // value may show up anywhere.
    customerForm::fill(defs, std::vector<FieldPojo>{stored(1, "A,X"), stored(2, "M"), stored(3, "Bo"), stored(4, ""),
                                                    stored(5, "x"), stored(99, "lost")});
    // A is ticked once, X (no option) is dropped; an empty value leaves its input empty.
    EXPECT_EQ(std::get<QStringList>(defs[0].inputState), QStringList{"A"});
    EXPECT_EQ(std::get<QString>(defs[1].inputState), "M");
    EXPECT_EQ(std::get<QString>(defs[2].inputState), "Bo");
    EXPECT_EQ(std::get<QString>(defs[3].inputState), "");
    // A stored value does not give a field an input. It must stay monostate, the state that
    // collect leaves out.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(defs[4].inputState));
    // Ticks follow the options' order, not the stored text's.
    customerForm::fill(defs, std::vector<FieldPojo>{stored(1, "B,A")});
    EXPECT_EQ(std::get<QStringList>(defs[0].inputState), (QStringList{"A", "B"}));
    // Loading and saving without an edit can change the text: "B,A" is ticked in option order as
    // A, B, and collect then joins it as "A,B".
    const customerForm::Collected out = customerForm::collect(defs);
    ASSERT_TRUE(out.fields);
    EXPECT_EQ(out.fields->front().value, "A,B");
}

// Every row fills the same definitions twice. An input for which the second customer has no value
// must end up empty, whether that customer's fields are absent, an empty list or a partial list.
TEST(CustomFieldValues, AFillShowsThatCustomerAloneNeverTheOneBefore)
{
    // Asha's values are on the inputs; each next customer must show only its own.
    struct Case {
        const char *what;
        std::optional<std::vector<FieldPojo>> next;
        QStringList tags;
        QString colour, nick;
    };
    const std::vector<Case> cases{
        {"no fields at all", std::nullopt, {}, "", ""},
        {"an empty list", std::vector<FieldPojo>{}, {}, "", ""},
        {"other ticks", std::vector<FieldPojo>{stored(1, "Milk")}, {"Milk"}, "", ""},
        {"empty values", std::vector<FieldPojo>{stored(1, ""), stored(2, ""), stored(3, "")}, {}, "", ""},
        {"only a nick", std::vector<FieldPojo>{stored(3, "Bala")}, {}, "", "Bala"},
        {"every field", std::vector<FieldPojo>{stored(1, "Milk,Nuts"), stored(2, "Blue"), stored(3, "B")},
         {"Nuts", "Milk"}, "Blue", "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FieldPojo> defs{def(1, "Allergy", "checkbox", QStringList{}, {"Nuts", "Milk"}),
                                    def(2, "Colour", "radio_button", QString(), {"Red", "Blue"}),
                                    def(3, "Nick", "input", QString())};
        customerForm::fill(defs, std::vector<FieldPojo>{stored(1, "Nuts"), stored(2, "Red"), stored(3, "Asha")});
        // Confirms that the first fill really took effect. The inputs start empty, so without this
        // check the rows expecting empty results would pass even if fill did nothing.
        ASSERT_EQ(std::get<QString>(defs[1].inputState), "Red");
        customerForm::fill(defs, c.next);
        EXPECT_EQ(std::get<QStringList>(defs[0].inputState), c.tags);
        EXPECT_EQ(std::get<QString>(defs[1].inputState), c.colour);
        EXPECT_EQ(std::get<QString>(defs[2].inputState), c.nick);
        const customerForm::Collected out = customerForm::collect(defs);
        // When nothing is filled, fields is unset and must not be dereferenced. The empty string
        // used instead contains neither name searched for below.
        const QString wire = out.fields ? customerForm::toWire(*out.fields) : QString();
        // Nuts is not searched for, because the last row's own customer has it too.
        EXPECT_FALSE(wire.contains("Asha") || wire.contains("Red"));
    }
}

TEST(CheckoutRules, RequiredFieldsFollowTheSale)
{
    using Ctx = customerForm::CheckoutContext;
    struct Case {
        const char *what;
        Ctx ctx;
        bool name, phone, address, note;
    };
    // Applies a setter to a default context, so a row shows only how it differs from the walk-in
    // sale.
    auto with = [](auto set) {
        Ctx c;
        set(c);
        return c;
    };
    // The four flags are name, phone, address and note. A delivery order alone needs name and
    // phone, and the address is added once homeDelivery is set as well. Custom fields ask for the
    // phone but not the name. The note depends on the pay mode's name, compared without regard to
    // case, so "Foc" and "paytm MANUAL" both need one while "Cash" does not.
    const std::vector<Case> cases{
        {"walk-in cash sale", Ctx{}, false, false, false, false},
        {"part payment", with([](Ctx &c) { c.partPaid = true; }), true, true, false, false},
        {"package in cart", with([](Ctx &c) { c.packInCart = true; }), true, true, false, false},
        {"travel outlet", with([](Ctx &c) { c.travellon = true; }), true, true, false, false},
        {"add_custph on", with([](Ctx &c) { c.addCustPh = true; }), true, true, false, false},
        {"custom fields in use", with([](Ctx &c) { c.customFieldsInUse = true; }), false, true, false, false},
        {"delivery order picked up", with([](Ctx &c) { c.deliveryOrder = true; }), true, true, false, false},
        {"delivery order delivered", with([](Ctx &c) {
             c.deliveryOrder = true;
             c.homeDelivery = true;
         }),
         true, true, true, false},
        {"RNPL", with([](Ctx &c) { c.payModeName = "RNPL"; }), false, false, false, true},
        {"foc in any case", with([](Ctx &c) { c.payModeName = "Foc"; }), false, false, false, true},
        {"Paytm manual", with([](Ctx &c) { c.payModeName = "paytm MANUAL"; }), false, false, false, true},
        {"cash", with([](Ctx &c) { c.payModeName = "Cash"; }), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const customerForm::CheckoutNeeds n = customerForm::checkoutNeeds(c.ctx);
        EXPECT_EQ(n.name, c.name);
        EXPECT_EQ(n.phone, c.phone);
        EXPECT_EQ(n.address, c.address);
        EXPECT_EQ(n.note, c.note);
    }
    EXPECT_TRUE(customerForm::hasDigit("Anna 2"));
    EXPECT_FALSE(customerForm::hasDigit("Anna"));
}

TEST(AddCustomerRules, TypedAddressBecomesOneOtherAddress)
{
    customerForm::NewCustomer in;
    in.name = "Anna";
    in.phone = "9876543210";
    in.address = "MG Road";
    in.birthDate = QDate(1990, 1, 2);
    const CustomerPojo c = customerForm::newCustomer(in);
    EXPECT_EQ(c.birthDate, "1990-01-02");
    ASSERT_TRUE(c.addressJson);
    ASSERT_EQ(c.addressJson->size(), 1u);
    // Compared as dumped text, so key order counts, as do the "0.0" strings for the coordinates
    // and the empty strings for the parts the form does not supply.
    EXPECT_EQ(c.addressJson->front().toJson().dump(),
              R"({"latitude":"0.0","longitude":"0.0","address_tag":"Other","address":"MG Road","city":"",)"
              R"("landmark":"","home_no":"","state":"","zipcode":""})");
    // Reuses the same input with only the address and date removed. The result must then have no
    // address list at all, as opposed to an empty one, and no birth date.
    in.address.clear();
    in.birthDate.reset();
    const CustomerPojo bare = customerForm::newCustomer(in);
    EXPECT_FALSE(bare.addressJson);
    EXPECT_FALSE(bare.birthDate);
    EXPECT_EQ(bare.address, "");
}

// added and customer are separate answers. added follows success, while customer also needs
// readable details, so code that uses the new customer must check for it even after a successful
// add.
TEST(AddCustomerRules, OnlySuccessOneAddsTheCustomer)
{
    struct Case {
        const char *reply;
        bool added;
        bool customer;
        const char *message;
    };
    // Numbers sent as text are accepted, as with "1" and "5" in the second row. A numeric name of
    // 12 makes the details unreadable, which costs the customer but not the success. An array in
    // place of an object is read as not added, without an exception.
    const Case cases[] = {
        {R"({"success":1,"message":"Added","customer_details":{"id":5,"name":"Anna","phone_no":"98"}})", true, true, "Added"},
        {R"({"success":"1","customer_details":{"id":"5","name":"Anna"}})", true, true, ""},
        // A refusal that carries the customer already registered stays a refusal.
        {R"({"success":0,"message":"Already registered","customer_details":{"id":5,"name":"Anna"}})", false, false,
         "Already registered"},
        {R"({"success":1,"message":"Added"})", true, false, "Added"},
        {R"({"success":1,"customer_details":{"name":12}})", true, false, ""}, // unreadable
        {R"([1,2])", false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        const customerForm::AddReply r = customerForm::readAddReply(Json::parse(c.reply));
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.customer.has_value(), c.customer);
        EXPECT_EQ(r.message, c.message);
    }
    // The list beside customer_details wins over the empty one inside it: the customer ends up
    // with one field, whose id 2 comes from field_id.
    const customerForm::AddReply withFields = customerForm::readAddReply(Json::parse(
        R"({"success":1,"customer_details":{"id":5,"name":"Anna","customer_custom_fields":[]},)"
        R"("customer_custom_fields":[{"field_id":2,"field_belongs_to":"customer","value":"M"}]})"));
    ASSERT_TRUE(withFields.customer && withFields.customer->customerCustomFields);
    ASSERT_EQ(withFields.customer->customerCustomFields->size(), 1u);
    EXPECT_EQ(withFields.customer->customerCustomFields->front().id, 2);
    EXPECT_EQ(withFields.customer->name, "Anna");
}

// A reply gives a holder, a refusal or an invalid card, and it may give none of them: success 101
// without a message and a bare JSON string leave everything unset.
TEST(CardCheckRules, HolderRefusalOrInvalidCard)
{
    struct Case {
        const char *reply;
        const char *holder;   // name, or nullptr
        const char *cardno;   // cardno of the holder, or nullptr for none
        const char *refusal;  // or nullptr
        bool invalid;
    };
    // The holder gets the number passed in, DM1, unless membership_card_discount is false, either
    // as text or as a boolean. A missing flag counts as allowed. In the row where the reply itself
    // has cardno "X" and the flag is false, the holder must still end up without a number. Success
    // without customer details means an invalid card.
    const Case cases[] = {
        {R"({"success":1,"customer_details":{"name":"Ravi","card_issue_date":"2026-01-05"},"membership_card_discount":"true"})",
         "Ravi", "DM1", nullptr, false},
        {R"({"success":1,"customer_details":{"name":"Ravi"}})", "Ravi", "DM1", nullptr, false},
        {R"({"success":1,"customer_details":{"name":"Ravi","cardno":"X"},"membership_card_discount":"false"})", "Ravi",
         nullptr, nullptr, false},
        {R"({"success":1,"customer_details":{"name":"Ravi"},"membership_card_discount":false})", "Ravi", nullptr,
         nullptr, false},
        {R"({"success":1})", nullptr, nullptr, nullptr, true},
        {R"({"success":0,"message":"Unknown card"})", nullptr, nullptr, "Unknown card", false},
        {R"({"success":101})", nullptr, nullptr, nullptr, false},
        {R"("text")", nullptr, nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        const customerForm::CardReply r = customerForm::readCardReply(Json::parse(c.reply), "DM1");
        // Fatal because the holder is dereferenced right after. Continuing with a missing holder
        // would be undefined behaviour.
        ASSERT_EQ(r.holder.has_value(), c.holder != nullptr);
        if (c.holder) {
            EXPECT_EQ(r.holder->name, c.holder);
            if (c.cardno)
                EXPECT_EQ(r.holder->cardno, c.cardno);
            else
                EXPECT_FALSE(r.holder->cardno);
        }
        EXPECT_EQ(r.refusal.has_value(), c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_EQ(*r.refusal, c.refusal);
        }
        EXPECT_EQ(r.invalidCard, c.invalid);
    }
}

// Five customers go in and two remain. "Same phone" and "New again" lose to a phone already in the
// table, and "No phone" is dropped for its empty number. The first to arrive is kept, not
// overwritten. The count of 2 holds only if the table is empty at the start.
TEST(LocalCustomers, StoreCustKeepsEachPhoneOnce)
{
    DBCustomer::addCust(person("Stored", "9000000001"));
    customerForm::storeCust(person("Same phone", "9000000001"));
    customerForm::storeCust(person("No phone", ""));
    customerForm::storeCust(person("New", "9000000002"));
    customerForm::storeCust(person("New again", "9000000002"));
    const auto rows = DBCustomer::searchList();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Stored");
    EXPECT_EQ(rows[1].name, "New");
}

TEST(LocalCustomers, SuggestionsArePrefixMatchesFromTheTable)
{
    // Four of the phones begin with 98, and one of them contains an underscore, which SQL LIKE
    // treats as any single character.
    for (const auto &[n, p] : std::vector<std::pair<const char *, const char *>>{{"Anna Roy", "9811100001"},
                                                                                {"anil", "9822200002"},
                                                                                {"Ravi", "9811100003"},
                                                                                {"100% Cotton", "7000000000"},
                                                                                {"Zed", "98_1"}})
        DBCustomer::addCust(person(n, p));
    struct Case {
        const char *typed;
        QStringList names;
    };
    // Order counts in the expected names. If "98_" worked as a pattern, it would also match the
    // other phones starting with 98, and "10_" would match "100% Cotton". Empty text is a prefix
    // of everything, yet it must suggest nothing.
    const Case cases[] = {
        {"an", {"Anna Roy", "anil"}},  // name prefix, any case
        {"AN", {"Anna Roy", "anil"}},
        {"98111", {"Anna Roy", "Ravi"}}, // phone prefix
        {"nna", {}},                    // not a prefix
        {"100%", {"100% Cotton"}},      // a wildcard character is matched as typed
        {"10_", {}},
        {"98_", {"Zed"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList got;
        // The name is optional, so a row without one would appear as an empty entry and fail the
        // comparison instead of throwing.
        for (const CustomerPojo &s : DBCustomer::suggest(c.typed)) got << s.name.value_or(QString());
        EXPECT_EQ(got, c.names);
    }
    // Four rows match "98", so a single result shows that the second argument caps the list.
    EXPECT_EQ(DBCustomer::suggest("98", 1).size(), 1u);
}
