// Customers of the demo shop: search, add, membership-card check and the
// change of an order's customer.
#include "demo_areas.h"
#include "demo_customers.h"
#include "demo_shop.h"
#include "demo_wallets.h"

#include <QString>

namespace demoCustomers {

namespace {

// The coordinates, state and zip code are the same for each address; only the tag, house number,
// landmark, street line and city vary.
Json address(const char *tag, const char *homeNo, const char *landmark, const char *line, const char *city)
{
    return Json{{"latitude", "0.0"}, {"longitude", "0.0"}, {"address_tag", tag},  {"address", line},
                {"city", city},      {"landmark", landmark}, {"home_no", homeNo}, {"state", "Karnataka"},
                {"zipcode", "560001"}};
}

// Numbers are kept as text, as in the rest of the record. The points follow from the id, (id - 1)
// * 10, so id 1 starts with "0" and id 3 with "20". The two arrays start empty and callers fill
// them in afterwards.
Json customer(int id, const char *name, const char *phone, const char *email, const char *birth)
{
    return Json{{"id", std::to_string(id)}, {"name", name},          {"address", "Bengaluru"},
                {"email", email},            {"phone_no", phone},     {"tax_id", ""},
                {"due_amt", "0"},            {"points", std::to_string((id - 1) * 10)},
                {"cardno", ""},              {"birth_date", birth},   {"wallet_balance", "0"},
                {"address_json", Json::array()}, {"customer_custom_fields", Json::array()}};
}

// The id must be one that customFields() defines. A value with several choices is one string of
// option texts joined by commas, such as "Grocery,Apparel".
Json field(int id, const char *value)
{
    return Json{{"field_id", id}, {"field_belongs_to", "customer"}, {"value", value}};
}

// Ids run from 1 without a gap, in list order. checkCard() finds a card holder at position id - 1,
// so a regular inserted, dropped or moved here would hand a card to the wrong customer.
Json regulars()
{
    Json l = Json::array();
    Json ravi = customer(1, "Ravi Kumar", "9000000010", "ravi.kumar@example.in", "1985-04-12");
    ravi["address_json"] = Json::array({address("Home", "12", "Near Cubbon Park", "MG Road", "Bengaluru"),
                                        address("Work", "4th Floor", "", "Residency Road", "Bengaluru")});
    ravi["customer_custom_fields"] = Json::array({field(1, "Male"), field(2, "Grocery,Apparel")});
    // The list takes a copy, so the addresses and custom fields have to be set before this line.
    l.push_back(ravi);
    Json priya = customer(2, "Priya Sharma", "9000000011", "priya.s@example.in", "1990-01-02");
    priya["address_json"] = Json::array({address("Home", "221", "Opp. Metro Station", "Indiranagar 100 Ft Road", "Bengaluru")});
    priya["customer_custom_fields"] = Json::array({field(1, "Female")});
    l.push_back(priya);
    l.push_back(customer(3, "Anil Mehta", "9000000012", "", ""));
    l.push_back(customer(4, "Sunita Rao", "9000000013", "sunita.rao@example.in", ""));
    l.push_back(customer(5, "Farhan Ali", "9000000014", "", "1979-11-30"));
    l.push_back(customer(6, "Meera Nair", "9000000015", "meera.nair@example.in", ""));
    return l;
}

// A missing key or a value that is not a string gives an empty text, so such a record simply fails
// to match a search instead of throwing.
QString lowerText(const Json &o, const char *key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).toLower() : QString();
}

// Compares the whole number exactly, unlike the search, which accepts a part of it. The pointer
// leads into list() itself, so use it before anything is appended there: growth may move the
// records.
const Json *byPhone(const std::string &phone)
{
    for (const Json &c : list())
        if (c.value("phone_no", std::string()) == phone) return &c;
    return nullptr;
}

// The card holders: card number, customer id, dates, and whether the card
// gives its members' prices.
struct Card {
    const char *number;
    // Counts from 1 and doubles as the position in list(), less one.
    int customerId;
    const char *issued;
    const char *expires;
    bool discount;
};
const Card kCards[] = {{"DM1001", 1, "2026-01-05", "2027-01-04", true},
                       {"DM1002", 2, "2025-06-01", "2026-05-31", false}};

// Matches any part of the phone number or name, ignoring case. "ra" finds Ravi Kumar, Sunita Rao
// and Meera Nair, in list order.
Json searchCustomer(const FakeOutletServer::Request &req)
{
    const QString text = QString::fromStdString(demoField(req, QStringLiteral("search"))).trimmed().toLower();
    Json found = Json::array();
    // Every string contains the empty one, so without this return a blank search would list all
    // customers.
    if (text.isEmpty()) return found;
    for (const Json &c : list())
        if (lowerText(c, "phone_no").contains(text) || lowerText(c, "name").contains(text)) found.push_back(c);
    return found;
}

// The checks come before anything is stored, so a refused request leaves the list as it was.
Json addCustomer(const FakeOutletServer::Request &req)
{
    const std::string name = demoField(req, QStringLiteral("name"));
    const std::string phone = demoField(req, QStringLiteral("phone_no"));
    if (name.empty() || phone.empty())
        return Json{{"success", 0}, {"message", "Please give the customer's name and phone number."}};
    // The refusal carries the record already held under that number, so the caller learns who it
    // belongs to.
    if (const Json *known = byPhone(phone))
        return Json{{"success", 0},
                    {"message", "A customer with this phone number is already registered."},
                    {"customer_details", *known}};
    // With six regulars the first added customer gets id 7. This keeps position and id in step as
    // long as customers are only appended.
    Json c = customer(int(list().size()) + 1, "", "", "", "");
    c["name"] = name;
    c["phone_no"] = phone;
    c["email"] = demoField(req, QStringLiteral("email"));
    c["address"] = demoField(req, QStringLiteral("address"));
    c["birth_date"] = demoField(req, QStringLiteral("birth_date"));
    // customer() would have derived "60" points for id 7; a new customer starts with none.
    c["points"] = "0";
    // With exceptions turned off, empty or malformed text yields a discarded value, which is not
    // an array. The empty array set by customer() then stays. The custom fields below are treated
    // the same way.
    const Json addresses = Json::parse(demoField(req, QStringLiteral("address_json")), nullptr, false);
    if (addresses.is_array()) c["address_json"] = addresses;
    const Json fields = Json::parse(demoField(req, QStringLiteral("customer_custom_fields")), nullptr, false);
    if (fields.is_array()) c["customer_custom_fields"] = fields;
    // From here on the stored record counts, not c, which is a separate copy. The card is issued
    // on list().back() and the reply reads from there too, so whatever the issuing changes in the
    // record shows in the reply.
    list().push_back(c);
    // A card issued with the new customer.
    if (const std::string number = demoField(req, QStringLiteral("card_number")); !number.empty())
        demoWallets::issueCard(list().back(), number);
    return Json{{"success", 1},
                {"message", "Customer added."},
                {"customer_details", list().back()},
                {"customer_custom_fields", list().back()["customer_custom_fields"]}};
}

Json checkCard(const FakeOutletServer::Request &req)
{
    // Trimmed and put in capitals to match the table, so " dm1001 " finds DM1001.
    const QString number = QString::fromStdString(demoField(req, QStringLiteral("card_number"))).trimmed().toUpper();
    for (const Card &card : kCards) {
        if (number != QLatin1String(card.number)) continue;
        // A copy, so the card number, dates and tax id added below go into this reply only and the
        // record in list() keeps its own values. Card DM1002 belongs to customer 2, at index 1.
        Json holder = list()[size_t(card.customerId - 1)];
        holder["cardno"] = card.number;
        holder["card_issue_date"] = card.issued;
        holder["card_expiry_date"] = card.expires;
        if (card.customerId == 1) holder["tax_id"] = "29ABCDE1234F1Z5";
        return Json{{"success", 1},
                    {"message", ""},
                    {"customer_details", holder},
                    {"membership_card_discount", card.discount ? "true" : "false"}};
    }
    return Json{{"success", 0}, {"message", "No membership card with this number is registered at Demo Mart."}};
}

std::optional<FakeOutletServer::Reply> answer(DemoShop &, const FakeOutletServer::Request &req)
{
    using Reply = FakeOutletServer::Reply;
    const QString &e = req.endpoint;
    if (e == QLatin1String("search_customer")) return Reply::json(searchCustomer(req));
    if (e == QLatin1String("add_customer")) return Reply::json(addCustomer(req));
    if (e == QLatin1String("check_customer_card")) return Reply::json(checkCard(req));
    if (e == QLatin1String("update_order_customer"))
        return Reply::json(Json{{"success", 1}, {"message", "The order's customer was updated."}});
    // No value means the endpoint is not one of this area's, which differs from a reply that
    // reports a failure.
    return std::nullopt;
}

// Constructed during static initialisation. The customers are not needed for that, as list()
// builds them on its first call.
const DemoArea area("customers", &answer);

} // namespace

// Built on the first call and kept until the process ends, so added customers are gone after a
// restart. Callers get the list itself, and what they change in it stays changed.
Json &list()
{
    static Json customers = regulars();
    return customers;
}

// The ids 1 to 3 are what field() refers to, and the option texts are the values the regulars
// hold, such as "Female" or "Apparel". Change them together.
Json customFields()
{
    // Wraps each text in an object of its own: "Female" becomes {"option_text": "Female"}. The
    // date field has no choices and leaves options_data out.
    auto options = [](std::initializer_list<const char *> texts) {
        Json l = Json::array();
        for (const char *t : texts) l.push_back(Json{{"option_text", t}});
        return l;
    };
    return Json::array({
        Json{{"id", 1}, {"field_belongs_to", "customer"}, {"field_name", "Gender"}, {"is_required", 0},
             {"field_type", "radio_button"}, {"options_data", options({"Female", "Male", "Other"})},
             {"default_value", ""}, {"value", ""}},
        Json{{"id", 2}, {"field_belongs_to", "customer"}, {"field_name", "Interests"}, {"is_required", 0},
             {"field_type", "checkbox"}, {"options_data", options({"Grocery", "Apparel", "Personal Care", "Cafe"})},
             {"default_value", ""}, {"value", ""}},
        Json{{"id", 3}, {"field_belongs_to", "customer"}, {"field_name", "Anniversary"}, {"is_required", 0},
             {"field_type", "date_picker"}, {"default_value", ""}, {"value", ""}},
    });
}

} // namespace demoCustomers
