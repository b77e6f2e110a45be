// Loyalty at the demo outlet (see demo_loyalty.h).
#include "demo_loyalty.h"

#include "demo_areas.h"
#include "demo_customers.h"
#include "demo_shop.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace demoLoyalty {

namespace {

constexpr const char *kCode = "1234";
constexpr int kBreadId = 10; // "White Bread 400g"

QString number(double v)
{
    // Fixed notation with two decimals means there is a point in the text, and the loop below
    // stops there at the latest. So 150 goes "150.00", "150.", "150" and keeps its own zero, while
    // 7.5 goes "7.50", "7.5".
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

double amountOf(const std::string &text)
{
    // Empty or unreadable text counts as 0, so callers can calculate with a missing field without
    // checking it first.
    bool ok = false;
    const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Gives the first customer whose number matches exactly, or null. Callers must test for null
// before they read the member, as an unknown number is an ordinary case here.
const Json *customerByPhone(const std::string &phone)
{
    for (const Json &c : demoCustomers::list())
        if (c.value("phone_no", std::string()) == phone) return &c;
    return nullptr;
}

// Ids are stored as text. A missing or non-numeric id becomes 0, which advancePoints answers with
// no points.
int idOf(const Json &c) { return QString::fromStdString(c.value("id", std::string("0"))).toInt(); }

// --- the outlet's own programme -------------------------------------------------------

// Points of the regulars: Ravi and Priya collect most.
int advancePoints(int id) { return id == 1 ? 240 : id == 2 ? 80 : 0; }

// An unknown number still answers success 1, with both discounts off and no rewards. For a member
// the answer depends on the bill: customer 1 with a bill of 600 gets both rewards and may use
// min(240, 300) = 240 points, while a bill of 301 allows min(240, 150) = 150.
Json advanceMember(const FakeOutletServer::Request &req)
{
    const std::string phone = demoField(req, QStringLiteral("contact_number"));
    const double bill = amountOf(demoField(req, QStringLiteral("bill_amount")));
    const Json *c = customerByPhone(phone);
    Json r{{"success", 1}, {"message", ""}, {"points_per_one_currency", "1"}};
    if (!c) {
        r["reward_discount"] = "false";
        r["loyalty_points_discount"] = "false";
        r["rewards"] = Json::array();
        return r;
    }
    const int points = advancePoints(idOf(*c));
    Json rewards = Json::array();
    if (idOf(*c) == 1) {
        rewards.push_back(Json{{"id", "501"}, {"reward_name", "Free White Bread 400g"}, {"points_value", "60"},
                               {"reward_on", "item"}, {"reward_code", "FREEBREAD"}, {"reward_type", "percentage"},
                               {"reward_value", "100"}, {"item_id", std::to_string(kBreadId)},
                               {"item_qty_data", Json::array({Json{{"id", std::to_string(kBreadId)}, {"quantity", 1},
                                                                   {"pref_id", 0}}})}});
        // A bill of exactly 500 qualifies. Below that, customer 1 still has the free item, so
        // reward_discount stays "true".
        if (bill >= 500)
            rewards.push_back(Json{{"id", "502"}, {"reward_name", "Rs 50 off bills of Rs 500"}, {"points_value", "100"},
                                   {"reward_on", "bill"}, {"reward_code", "BILL50"}, {"reward_type", "fixed"},
                                   {"reward_value", "50"}, {"max_discount_amt", "50"}});
    }
    // At most half the bill may be paid with points.
    const double most = std::min<double>(points, std::floor(bill / 2));
    r["reward_discount"] = rewards.empty() ? "false" : "true";
    r["rewards"] = rewards;
    // Having points is not enough: a bill under 2 gives floor(bill / 2) = 0, and the flag is then
    // "false" even for a member with 240 points. The flags are text and not JSON booleans.
    r["loyalty_points_discount"] = points > 0 && most > 0 ? "true" : "false";
    r["loyalty_points"] = std::to_string(points);
    r["loyalty_discount"] = number(most).toStdString();
    r["customer_data"] = *c;
    return r;
}

// Nothing is remembered about the sending. codeChecked compares with the fixed kCode, so the two
// answers do not depend on each other.
Json codeSent() { return Json{{"success", 1}, {"message", "The code was sent to the customer's phone (demo: 1234)."}}; }

Json codeChecked(const FakeOutletServer::Request &req)
{
    if (demoField(req, QStringLiteral("otp")) == kCode) return Json{{"success", 1}, {"message", "Verified"}};
    return Json{{"success", 0}, {"message", "The code is not correct (the demo code is 1234)."}};
}

// --- Reelo -------------------------------------------------------------------------------

Json reeloMember(const FakeOutletServer::Request &req)
{
    const Json *c = customerByPhone(demoField(req, QStringLiteral("contact_number")));
    if (!c) return Json{{"success", 1}, {"coupon_discount", "false"}, {"loyalty_points_discount", "false"}};
    const int id = idOf(*c);
    Json r{{"success", 1}, {"customer_data", Json{{"name", c->value("name", std::string())}}}};
    // Customers past the second are known by name but have nothing to redeem, so the answer ends
    // before the balances and coupons.
    if (id > 2) {
        r["coupon_discount"] = "false";
        r["loyalty_points_discount"] = "false";
        return r;
    }
    r["coupon_discount"] = id == 1 ? "true" : "false";
    r["loyalty_points_discount"] = "true";
    // The two balances are JSON numbers, while the minimum bill and the rate below are text.
    // Customer 1 holds 350 points and can redeem 150 of them, customer 2 holds 120 and can redeem
    // 60.
    r["loyalty_points"] = id == 1 ? 350 : 120;
    r["total_redeemable_points"] = id == 1 ? 150 : 60;
    r["min_bill_for_redemption"] = "200";
    r["points_per_one_currency"] = "1";
    // The list is the same for customers 1 and 2; only the coupon_discount flag above tells them
    // apart.
    r["coupons"] = Json::array(
        {Json{{"coupon_code", "WELCOME100"}, {"coupon_name", "Rs 100 off"}, {"discount_on", "bill"},
              {"discount_type", "fixed"}, {"discount_value", 100}, {"max_discount", 100},
              {"min_bill_amount_for_redemption", "500"},
              {"extra_fields", Json::array({Json{{"name", "Points Value"}, {"value", "200"}}})}},
         Json{{"coupon_code", "FREEBREAD"}, {"coupon_name", "Free White Bread 400g"}, {"discount_on", "item"},
              {"discount_type", "percentage"}, {"discount_value", 100},
              {"products", Json::array({Json{{"_id", std::to_string(kBreadId)}, {"quantity", 1}}})},
              {"extra_fields", Json::array({Json{{"name", "Points Value"}, {"value", "60"}}})}}});
    return r;
}

// Reelo's replies report the outcome in status_code, where the outlet's own programme uses
// success. A wrong code is still an ordinary JSON reply, with 400 in its body.
Json reeloChecked(const FakeOutletServer::Request &req)
{
    if (demoField(req, QStringLiteral("otp")) == kCode) return Json{{"status_code", 200}, {"message", "Redeemed"}};
    return Json{{"status_code", 400}, {"message", "Invalid OTP (the demo code is 1234)."}};
}

// --- Bingage -----------------------------------------------------------------------------

std::map<std::string, double> &bingageBalances()
{
    // Filled on the first call and shared by the member, transaction and billing answers.
    // bingageBill changes it in place, so the next lookup shows the new balance, and a restart
    // brings back these starting values.
    static std::map<std::string, double> b{{"9000000010", 150}, {"9000000011", 40}};
    return b;
}

int &transactionCount()
{
    // Raised before it is used, so the first accepted transaction is 1 and gets the ids BGT1 and
    // BGO1. Refused requests return earlier and use up no number.
    static int n = 0;
    return n;
}

// A member needs both a balance and an entry among the shop's customers. bingageBill opens a
// balance for whatever number a bill carries, so a balance alone does not prove there is a
// customer whose name can be read.
Json bingageMember(const FakeOutletServer::Request &req)
{
    const std::string phone = demoField(req, QStringLiteral("contact_number"));
    const auto it = bingageBalances().find(phone);
    const Json *c = customerByPhone(phone);
    if (it == bingageBalances().end() || !c) return Json{{"code", 417}, {"message", "This number is not a Bingage member."}};
    return Json{{"memberId", "BG" + phone.substr(phone.size() - 4)},
                {"name", c->value("name", std::string())},
                {"contactNumber", phone},
                {"balance", number(it->second).toStdString()}};
}

Json bingageInit(const FakeOutletServer::Request &req)
{
    // With exceptions switched off, a malformed body parses to a discarded value. That is not an
    // object either, so the one test below covers bad JSON and JSON of the wrong kind.
    Json t = Json::parse(req.body.toStdString(), nullptr, false);
    if (!t.is_object()) return Json{{"code", 417}, {"message", "The transaction could not be read."}};
    const std::string phone = t.value("contactNo", std::string());
    double amount = 0;
    if (t.contains("redeemDetails") && t["redeemDetails"].is_array() && !t["redeemDetails"].empty())
        amount = amountOf(t["redeemDetails"][0].value("amount", std::string("0")));
    const auto it = bingageBalances().find(phone);
    if (it == bingageBalances().end()) return Json{{"code", 417}, {"message", "This number is not a Bingage member."}};
    // Only a check: the balance is not touched until bingageBill records the bill. With 150 on the
    // account, a redemption of 150 passes and one of 151 is refused.
    if (amount > it->second) return Json{{"code", 417}, {"message", "The balance is too low for this redemption."}};
    const int n = ++transactionCount();
    return Json{{"transactionId", "BGT" + std::to_string(n)}, {"transactionIdOtp", "BGO" + std::to_string(n)},
                {"message", "The code was sent to the member's phone (demo: 1234)."}};
}

Json bingageVerify(const FakeOutletServer::Request &req)
{
    if (demoField(req, QStringLiteral("otpCode")) != kCode)
        return Json{{"code", 417}, {"message", "Invalid OTP (the demo code is 1234)."}};
    // The request's transactionId goes back under the name transactionIdOtp. A success carries no
    // code field, while the refusal above carries 417.
    return Json{{"transactionIdOtp", demoField(req, QStringLiteral("transactionId"))}, {"message", "Verified"}};
}

// Takes off the redeemed amount first, then adds the 5 % on the whole invoice amount. A balance of
// 40 with 20 redeemed on an invoice of 250 ends at 40 - 20 + 12.5 = 32.5. The earnings are rounded
// down to two decimals: 199.99 earns 9.99.
Json bingageBill(const FakeOutletServer::Request &req)
{
    Json t = Json::parse(req.body.toStdString(), nullptr, false);
    if (!t.is_object()) return Json{{"code", 417}, {"message", "The bill could not be read."}};
    const std::string phone = t.value("contactNo", std::string());
    // The redemption applies only to a number that already has a balance. The earnings need no
    // such test, because indexing the map starts a new number at 0.
    auto &balances = bingageBalances();
    if (t.value("isBillingWithRedeem", false) && t.contains("redeemDetails") && t["redeemDetails"].is_array() &&
        !t["redeemDetails"].empty() && balances.count(phone))
        balances[phone] -= amountOf(t["redeemDetails"][0].value("amount", std::string("0")));
    // Every bill earns 5 % back.
    balances[phone] += std::floor(amountOf(t.value("invoiceAmount", std::string("0"))) * 5) / 100;
    return Json{{"code", 200}, {"message", "Bill " + t.value("invoiceNo", std::string()) + " recorded."}};
}

// --- Qova --------------------------------------------------------------------------------

Json qovaInfo(const FakeOutletServer::Request &req)
{
    const Json *c = customerByPhone(demoField(req, QStringLiteral("contact_number")));
    // The first three customers are Qova members; the others get the same message as an unknown
    // number.
    if (!c || idOf(*c) > 3) return Json{{"message", "Customer not found in Qova."}};
    const double bill = amountOf(demoField(req, QStringLiteral("bill_amount")));
    // Up to 10 % of the bill, from the member's 75 points.
    const double points = std::min(75.0, std::floor(bill / 10));
    // A bill of 320 gives 32 points and one of 900 stops at 75. Under 10 the answer is "0", as
    // only whole points are offered.
    return Json{{"reward_information", Json{{"redeemable_points", number(points).toStdString()}}}};
}

// --- the offers that carry each programme's discount ----------------------------------------

Json offer(const char *id, const char *name, const char *type)
{
    // Only the id, name and type differ between offers. The amounts stay "0", so the size of a
    // discount cannot be read here; it comes from the programme's own answers.
    return Json{{"id", id},           {"name", name},         {"discount_type", "amount"}, {"discount_percentage", "0"},
                {"discount_amt", "0"}, {"bill_amt", "0"},     {"item_id", ""},              {"type", type},
                {"max_amt_discount", "0"}, {"minimum_loyalty_balance", "0"}, {"timing_group_id", ""}};
}

// Sends all four offers whichever programme is switched on, as the choice is made by the switches
// that configure writes.
Json programmeOffers()
{
    return Json::array({offer("31", "Loyalty reward", "adv_loyalty_offer"), offer("32", "Reelo", "reelo_offer"),
                        offer("33", "Qova points", "qova_offer"), offer("34", "Bingage", "bingage_offer")});
}

// Picks the answer by the exact endpoint name and returns nullopt for a name that is not a loyalty
// one. It does not ask programme(), so the endpoints of every programme answer even when
// DEMO_LOYALTY is not set.
std::optional<FakeOutletServer::Reply> answer(DemoShop &, const FakeOutletServer::Request &req)
{
    using Reply = FakeOutletServer::Reply;
    const QString &e = req.endpoint;
    if (e == QLatin1String("get_loyalty_offer_data")) return Reply::json(programmeOffers());
    if (e == QLatin1String("get_customer_advance_loyalty_details")) return Reply::json(advanceMember(req));
    if (e == QLatin1String("send_otp_for_loyalty_redemption")) return Reply::json(codeSent());
    if (e == QLatin1String("verify_otp_for_loyalty_redemption")) return Reply::json(codeChecked(req));
    if (e == QLatin1String("get_customer_advance_loyalty_balance")) {
        const Json *c = nullptr;
        const std::string id = demoField(req, QStringLiteral("customer_id"));
        for (const Json &k : demoCustomers::list())
            if (k.value("id", std::string()) == id) c = &k;
        // One point for each full 100 of the total. Customer 1, redeeming 40 on a total of 950,
        // ends at 240 - 40 + 9 = 209.
        const double earned = std::floor(amountOf(demoField(req, QStringLiteral("grand_total"))) / 100);
        const double redeemed = amountOf(demoField(req, QStringLiteral("loyalty_redeemed_amount")));
        // The balance starts from the fixed points on each call and the result is not stored, so a
        // later bill starts from 240 again. An unknown customer starts from 0.
        const double before = c ? advancePoints(idOf(*c)) : 0;
        return Reply::json(Json{{"success", 1}, {"balance_points", number(before - redeemed + earned).toStdString()}});
    }
    if (e == QLatin1String("reelo_get_customer_loyalty_details")) return Reply::json(reeloMember(req));
    if (e == QLatin1String("reelo_authenticate_redemption_send_otp"))
        return Reply::json(Json{{"status_code", 200}, {"message", "OTP sent (demo: 1234)."}});
    if (e == QLatin1String("reelo_redeem_coupon_check_otp") || e == QLatin1String("reelo_redeem_points_check_otp"))
        return Reply::json(reeloChecked(req));
    // Awarding and reverting are only acknowledged, because the balances in reeloMember are
    // constants.
    if (e == QLatin1String("reelo_add_award_points_to_customer_by_fetching_bill") ||
        e == QLatin1String("reelo_revert_points_delete_bill"))
        return Reply::json(Json{{"status_code", 200}, {"message", "Done"}});
    if (e == QLatin1String("bingage_get_member_info")) return Reply::json(bingageMember(req));
    if (e == QLatin1String("bingage_init_transaction")) return Reply::json(bingageInit(req));
    if (e == QLatin1String("bingage_verify_otp")) return Reply::json(bingageVerify(req));
    if (e == QLatin1String("bingage_user_add_balance"))
        return Reply::json(Json{{"message", "The code was sent again (demo: 1234)."}});
    if (e == QLatin1String("bingage_transaction_billing")) return Reply::json(bingageBill(req));
    if (e == QLatin1String("qova_customer_reward_info")) return Reply::json(qovaInfo(req));
    if (e == QLatin1String("qova_init_transaction")) return Reply::json(Json{{"success", 1}, {"message", "Recorded"}});
    return std::nullopt;
}

// Nothing here calls answer directly. Constructing this object at program start hands it over,
// together with the area's name.
const DemoArea area("loyalty", &answer);

} // namespace

QString programme()
{
    // Spaces around the word and its case do not matter, so " Reelo " selects "reelo". An unknown
    // word gives the same empty result as an unset variable.
    const QString p = qEnvironmentVariable("DEMO_LOYALTY").trimmed().toLower();
    const QStringList known{QStringLiteral("advance"), QStringLiteral("points"), QStringLiteral("reelo"),
                            QStringLiteral("qova"), QStringLiteral("bingage")};
    return known.contains(p) ? p : QString();
}

// Writes every switch, the off ones too, so that a value already in the configuration cannot leave
// a second programme on. With no programme chosen, all of them come out off.
void configure(Json &config)
{
    const QString p = programme();
    // This switch is spelled "enable" or "disable", while the ones for the other programmes are
    // the texts "true" and "false".
    config["advance_loyalty"] = p == QLatin1String("advance") ? "enable" : "disable";
    config["earn_points_on_all_orders"] = "disable";
    config["loyalty_offer_exist"] = p == QLatin1String("points") ? "true" : "false";
    config["outlet_points_per_one_currency"] = p == QLatin1String("points") ? "1" : "0";
    config["reelo_enable"] = p == QLatin1String("reelo") ? "true" : "false";
    config["qova_enable"] = p == QLatin1String("qova") ? "true" : "false";
    config["bingage_enable"] = p == QLatin1String("bingage") ? "true" : "false";
}

} // namespace demoLoyalty
