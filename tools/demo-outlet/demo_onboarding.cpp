// The demo outlet's answers for a new business: the brand sign-up, and a
// small stand-in for the places search (city suggestions and their
// coordinates) under maps/api/place/, answering only the demo's own key.
// (The store set-up wizard's categories are the catalogue area's.)

#include "demo_areas.h"
#include "demo_shop.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// The key scripts/run hands the program (VELNAPOS_PLACES_KEY).
constexpr const char *kPlacesKey = "demo-places-key-0000000000000000000000";

// One row serves both searches: placeId goes out with a suggestion and comes back in the details
// request. The region may be empty, as it is for Singapore, but not null, because description
// reads its first character.
struct City {
    const char *placeId;
    const char *country; // ISO code, lower case
    const char *name;
    const char *region;
    const char *countryName;
    const char *lat;
    const char *lng;
};

// Suggestions come out in the order of this table. A new row needs its own placeId, since the
// details search stops at the first match, and a lower-case country, since the filter is lowered
// before it is compared. Names are read as Latin-1.
const City kCities[] = {
    {"demo-blr", "in", "Bengaluru", "Karnataka", "India", "12.9715987", "77.5945627"},
    {"demo-mys", "in", "Mysuru", "Karnataka", "India", "12.2958104", "76.6393805"},
    {"demo-mum", "in", "Mumbai", "Maharashtra", "India", "19.0759837", "72.8776559"},
    {"demo-pnq", "in", "Pune", "Maharashtra", "India", "18.5204303", "73.8567437"},
    {"demo-del", "in", "New Delhi", "Delhi", "India", "28.6139391", "77.2090212"},
    {"demo-maa", "in", "Chennai", "Tamil Nadu", "India", "13.0826802", "80.2707184"},
    {"demo-cjb", "in", "Coimbatore", "Tamil Nadu", "India", "11.0168445", "76.9558321"},
    {"demo-hyd", "in", "Hyderabad", "Telangana", "India", "17.385044", "78.486671"},
    {"demo-ccu", "in", "Kolkata", "West Bengal", "India", "22.572646", "88.363895"},
    {"demo-amd", "in", "Ahmedabad", "Gujarat", "India", "23.022505", "72.5713621"},
    {"demo-jai", "in", "Jaipur", "Rajasthan", "India", "26.9124336", "75.7872709"},
    {"demo-cok", "in", "Kochi", "Kerala", "India", "9.9312328", "76.2673041"},
    {"demo-dxb", "ae", "Dubai", "Dubai", "United Arab Emirates", "25.2048493", "55.2707828"},
    {"demo-auh", "ae", "Abu Dhabi", "Abu Dhabi", "United Arab Emirates", "24.453884", "54.3773438"},
    {"demo-sin", "sg", "Singapore", "", "Singapore", "1.352083", "103.819836"},
    {"demo-lon", "gb", "London", "England", "United Kingdom", "51.5072178", "-0.1275862"},
    {"demo-nyc", "us", "New York", "NY", "USA", "40.7127753", "-74.0059728"},
};

// Leaves out a region or country that only repeats the city: "Pune, Maharashtra, India", but
// "Dubai, United Arab Emirates" and plain "Singapore". The std::string wrappers make the
// comparisons look at the text and not at the pointers.
std::string description(const City &c)
{
    std::string d = c.name;
    if (*c.region && std::string(c.region) != c.name) d += std::string(", ") + c.region;
    if (std::string(c.countryName) != c.name) d += std::string(", ") + c.countryName;
    return d;
}

std::optional<Reply> places(const Request &req)
{
    const QString &e = req.endpoint;
    const bool autocomplete = e == QLatin1String("maps/api/place/autocomplete/json");
    const bool details = e == QLatin1String("maps/api/place/details/json");
    // Endpoints of other kinds leave before the key is checked, so a brand sign-up needs no places
    // key.
    if (!autocomplete && !details) return std::nullopt;
    if (demoField(req, QStringLiteral("key")) != kPlacesKey)
        return Reply::json(Json{{"status", "REQUEST_DENIED"}, {"error_message", "The provided API key is invalid."}});
    if (autocomplete) {
        const QString input = QString::fromStdString(demoField(req, QStringLiteral("input"))).trimmed();
        QString country = QString::fromStdString(demoField(req, QStringLiteral("components")));
        // The prefix is 8 characters long, so "country:IN" becomes "in". Without a components
        // field the text stays empty and cities of every country are searched.
        if (country.startsWith(QLatin1String("country:"))) country = country.mid(8).toLower();
        Json predictions = Json::array();
        for (const City &c : kCities) {
            if (!country.isEmpty() && country != QLatin1String(c.country)) continue;
            // The typed text may stand anywhere in the name, in either case: "pur" finds Jaipur.
            // Empty input is contained in every name, so it lists all cities the country filter
            // lets through.
            if (!QString::fromLatin1(c.name).contains(input, Qt::CaseInsensitive)) continue;
            predictions.push_back(Json{{"description", description(c)},
                                       {"place_id", c.placeId},
                                       {"structured_formatting", Json{{"main_text", c.name}}},
                                       {"types", Json::array({"locality", "political", "geocode"})}});
        }
        return Reply::json(Json{{"predictions", predictions}, {"status", predictions.empty() ? "ZERO_RESULTS" : "OK"}});
    }
    const std::string id = demoField(req, QStringLiteral("place_id"));
    for (const City &c : kCities) {
        if (id != c.placeId) continue;
        const double lat = QString::fromLatin1(c.lat).toDouble();
        const double lng = QString::fromLatin1(c.lng).toDouble();
        return Reply::json(Json{{"html_attributions", Json::array()},
                                {"result", Json{{"geometry", Json{{"location", Json{{"lat", lat}, {"lng", lng}}}}},
                                                {"name", c.name}}},
                                {"status", "OK"}});
    }
    return Reply::json(Json{{"status", "NOT_FOUND"}});
}

std::set<std::string> &registered()
{
    // Kept in memory only, so after a restart an e-mail address counts as new again.
    static std::set<std::string> emails;
    return emails;
}

std::optional<Reply> answerOnboarding(DemoShop &, const Request &req)
{
    // The places search goes first; an empty result means the endpoint was not one of its two, and
    // the sign-up is tried next.
    if (std::optional<Reply> p = places(req)) return p;
    const QString &e = req.endpoint;
    auto field = [&req](const char *key) { return demoField(req, QString::fromLatin1(key)); };
    if (e == QLatin1String("register_brand")) {
        // Trimmed and lowered before it is stored, so the same address typed with other capitals
        // or outer spaces counts as one brand.
        const std::string email = QString::fromStdString(field("email")).trimmed().toLower().toStdString();
        if (email.find('@') == std::string::npos)
            return Reply::json(Json{{"success", 0}, {"msg", "Please enter a valid e-mail address."}});
        if (field("name").empty() || field("phone_number").empty())
            return Reply::json(Json{{"success", 0}, {"msg", "The brand name and phone number are required."}});
        // insert reports true for an address it had not seen, hence the negation. It runs after
        // the checks above, so a refused sign-up leaves nothing behind. A repeated sign-up still
        // succeeds, with "existing" as its message.
        const bool known = !registered().insert(email).second;
        std::fprintf(stderr, "demo outlet: brand \"%s\" signed up (%s, %s)\n", field("name").c_str(), email.c_str(),
                     known ? "existing" : "new");
        return Reply::json(Json{{"success", 1}, {"msg", known ? "existing" : "new"}});
    }
    return std::nullopt;
}

// Hands answerOnboarding over at program start, under the name of this area.
const DemoArea area("onboarding", &answerOnboarding);

} // namespace
