// The demo outlet's bill counter and back office: the outlet sign-in road
// to the bill counter (owner "owner", password "demo", straight to the one
// outlet's dashboard; staff asha, PIN 1234), the token orders the counter looks up,
// the cashier summary, the profile, the notice board with its pictures,
// the quote enquiry and a Windows installer for the update screen (not
// signed: the program refuses it, as it must refuse any installer that is
// not the publisher's).

#include "demo_areas.h"
#include "demo_daybook.h"
#include "demo_shop.h"
#include "demo_tillsales.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <map>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

constexpr const char *kOwner = "owner";
constexpr const char *kPassword = "demo";
constexpr const char *kOutletUser = "demomart";

Json line(const char *id, const char *name, int qty, double unit)
{
    auto money = [](double v) { return QString::number(v, 'f', 2).toStdString(); };
    return Json{{"dishid", id},           {"dishname", name}, {"quantity", std::to_string(qty)},
                {"priceperdish", money(unit)}, {"price", money(unit * qty)}, {"status", "1"},
                {"sold_by", "each"},      {"unit_name", "Pcs"}, {"discount", "0"}};
}

// Orders rung up on the floor without payment; the counter finds them by
// the timestamp printed as their barcode.
std::map<std::string, Json> &tokenOrders()
{
    static std::map<std::string, Json> orders = [] {
        std::map<std::string, Json> m;
        auto order = [&](const char *ts, const char *no, const char *token, Json lines, const char *status,
                         const char *customer, const char *phone, Json extra = Json::object(), double off = 0) {
            double sub = 0;
            for (const Json &l : lines) sub += std::stod(l["price"].get<std::string>());
            const double tax = sub * 0.025;
            // Discounts and redeemed points come off the taxed amount.
            const double grand = std::round((sub + 2 * tax - off) * 100) / 100;
            auto money = [](double v) { return QString::number(v, 'f', 2).toStdString(); };
            Json o{{"order_details", std::move(lines)},
                   {"order_no", no},
                   {"token", token},
                   {"status", status},
                   {"status_text", std::string(status) == "1" ? "In Process" : "Completed"},
                   {"cust_name", customer},
                   {"cust_phone", phone},
                   {"amount", money(sub)},
                   {"taxes_data", Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", money(tax)}},
                                               Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", money(tax)}}})},
                   {"packaging_charge", ""},
                   {"delivery_charge", ""},
                   {"discount", "0"},
                   {"offer_name", ""},
                   {"service_charge", "0.00"},
                   {"rounding_json", ""},
                   {"redeem_points", ""},
                   {"tip", ""},
                   {"grand_total", money(grand)},
                   {"order_id", std::string("90") + token},
                   {"order_timestamp", ts},
                   {"order_type", "Take Away"},
                   {"order_time", "2026-12-15 10:42:00"}};
            for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
            m[ts] = std::move(o);
        };
        order("1765000000101", "DM-101", "21",
              Json::array({line("1", "Basmati Rice 1kg", 2, 120), line("10", "White Bread 400g", 1, 45)}), "1",
              "Ravi Kumar", "9800000002");
        order("1765000000102", "DM-102", "22",
              Json::array({line("7", "Masala Chai", 4, 30), line("9", "Shampoo 200ml", 1, 180)}), "1", "", "",
              Json{{"discount", R"({"discount_amount":"20"})"},
                   {"offer_name", "Festive Rs 20 off"},
                   {"redeem_points", R"({"redeem_points":"50","redeem_amount":"5","points_per_one_currency":"10"})"}},
              25);
        order("1765000000103", "DM-103", "23", Json::array({line("4", "Cotton T-Shirt S", 1, 499)}), "3", "Meera Shah",
              "9800000004");
        return m;
    }();
    return orders;
}

// The shop's cashiers, each with a PIN the till asks when it signs one in
// or changes to one (check_pin_cashier is on).
struct Cashier {
    int id;
    const char *user, *name, *pin;
};
constexpr Cashier kCashiers[] = {{7, DemoShop::kStaffName, "Asha Rao", DemoShop::kStaffPin},
                                 {8, DemoShop::kSecondStaffName, "Vikram Singh", DemoShop::kSecondStaffPin}};

const Cashier *cashier(const std::string &idOrUser)
{
    for (const Cashier &c : kCashiers)
        if (idOrUser == std::to_string(c.id) || idOrUser == c.user) return &c;
    return nullptr;
}

Json waiterOf(const Cashier &c)
{
    return Json{{"user_id", c.id},
                {"user_name", c.user},
                {"full_name", c.name},
                {"kdk_show", "no"},
                {"role", "Cashier"},
                {"card_number", ""},
                {"manager_access", "true"}};
}

Json waiters()
{
    Json list = Json::array();
    for (const Cashier &c : kCashiers) list.push_back(waiterOf(c));
    return list;
}

std::string amountText(double v) { return QString::number(std::round(v * 100) / 100, 'f', 2).toStdString(); }

// The outlet as the outlet sign-ins hand it over: it takes payment for
// floor orders at its bill counter.
Json counterOutlet(const DemoShop &shop)
{
    Json outlet = shop.restaurant();
    outlet["barcode_receipt_payment"] = "enable";
    return outlet;
}

// A picture of the program's own assets, for the notices.
std::optional<Reply> picture(const QString &name)
{
    static const QStringList known{QStringLiteral("zqbanner.png"), QStringLiteral("whatsapp.png"),
                                   QStringLiteral("ui/logo_horizontal.png")};
    if (!known.contains(name)) return Reply::html(404);
    QFile f(QStringLiteral(DEMO_ASSET_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) return Reply::html(404);
    return Reply::raw(f.readAll(), 200, "image/png");
}

QByteArray installer()
{
    // Looks like a Windows program and carries no signature.
    QByteArray b(3 * 1024 * 1024, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    for (qsizetype i = 64; i < b.size(); ++i) b[i] = char((i * 31) & 0xFF);
    return b;
}

std::optional<Reply> answerCounter(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    auto field = [&req](const char *k) { return demoField(req, QString::fromLatin1(k)); };

    // The outlet sign-in road.
    if (e == QLatin1String("admin_app_login")) {
        if (field("username") != kOwner || field("password") != kPassword)
            return Reply::json(Json{{"success", 0}, {"message", "The user name or password is not right."}});
        // One outlet: the sign-in goes straight to its dashboard.
        return Reply::json(Json{{"success", 1},
                                {"role", "brand_admin"},
                                {"outlet_count", 1},
                                {"brand_user_id", "11"},
                                {"username", kOutletUser},
                                {"restaurant", counterOutlet(shop)},
                                {"waiters", waiters()},
                                {"user_data", {{"name", "Demo Retail"}, {"reseller_id", "0"}}}});
    }
    if (e == QLatin1String("rest_list"))
        return Reply::json(Json::array({Json{{"id", "101"},
                                             {"rest_unique_id", "demo-101"},
                                             {"name", "Demo Mart"},
                                             {"address", "12 Market Road, Bengaluru"},
                                             {"username", kOutletUser}}}));
    if (e == QLatin1String("restaurant_login")) {
        // A till signed in by device code keeps the staff member's name as its user.
        const std::string user = field("username");
        if ((user != kOutletUser && user != DemoShop::kStaffName) || field("password") != kPassword)
            return Reply::json(Json{{"success", 0}, {"message", "The outlet password is not right."}});
        return Reply::json(Json{{"success", 1}, {"restaurant", counterOutlet(shop)}, {"waiters", waiters()}});
    }
    if (e == QLatin1String("get_waiters")) return Reply::json(waiters());
    // Signing a cashier in, or changing the till's cashier to another: the
    // PIN is that cashier's own.
    if (e == QLatin1String("waiter_login") || e == QLatin1String("change_user")) {
        const bool change = e == QLatin1String("change_user");
        const Cashier *who = cashier(field(change ? "new_waiter_id" : "username"));
        if (!who && !change) who = &kCashiers[0]; // the outlet's own sign-in names its first cashier
        if (!who) return Reply::json(Json{{"success", 0}, {"message", "No such cashier at this outlet."}});
        if (field("checkpin") == "true" && field("password") != who->pin)
            return Reply::json(Json{{"success", 0}, {"message", "The PIN is not right."}});
        return Reply::json(Json{{"success", 1},
                                {"pin", who->pin},
                                {"last_order_no", std::to_string(shop.orders().orders().size())},
                                {"foc_amt", "0"},
                                {"foc_order_amt", "0"},
                                {"check_foc", "false"},
                                {"daily_balance_addded", shop.dayOpen() ? "true" : "false"},
                                {"balance_id", std::to_string(shop.tillDay().balanceId)}});
    }
    if (e == QLatin1String("check_waiter_login")) return Reply::json(Json{{"success", 1}, {"user_exist", "yes"}});
    // The demo serves no notification socket: the till is told so and
    // connects none.
    if (e == QLatin1String("register_device_socket"))
        return Reply::json(Json{{"success", 0}, {"message", "The demo outlet sends no push notifications."}});
    if (e == QLatin1String("waiter_logout")) return Reply::json(Json{{"success", 1}});
    if (e == QLatin1String("get_count")) return Reply::json(Json{{"data_added", "yes"}});

    // The bill counter.
    if (e == QLatin1String("get_barcode_payment_order_details")) {
        std::string code;
        try {
            code = req.json().value("order_timestamp", "");
        } catch (const std::exception &) {
        }
        auto it = tokenOrders().find(code);
        if (it == tokenOrders().end())
            return Reply::json(Json{{"success", 0}, {"message", "No order carries this code."}});
        return Reply::json(it->second);
    }
    // A token order paid at the counter is shown paid from then on; other
    // settlements are the order actions' to answer.
    if (e == QLatin1String("barcode_payment_order_pay")) {
        const Json body = Json::parse(req.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("orderid")) return std::nullopt;
        for (auto &[ts, o] : tokenOrders()) {
            if (o["order_id"] != body["orderid"]) continue;
            if (body.value("pay_mode", Json()).is_null())
                return Reply::json(Json{{"success", 0}, {"message", "The payment names no payment mode."}});
            if (o["status"] != "1") return Reply::json(Json{{"success", 0}, {"message", "This order is already settled."}});
            o["status"] = "3";
            o["status_text"] = "Completed";
            return Reply::json(Json{{"success", 1}, {"message", "Payment received"}});
        }
        return std::nullopt;
    }
    if (e == QLatin1String("get_balance_cashier_wise")) {
        // The till's session as each cashier made it: the sales they
        // uploaded and the refunds they paid in cash; the drawer's opening
        // and its cash in and out are the session's.
        const QDate today = QDate::currentDate();
        const QDateTime from = shop.dayOpen() ? demoTill::sessionStart(shop.tillDay(), today) : QDateTime();
        const auto [in, out] = demoDaybook::cashFlows(shop.till(), today, from);
        Json list = Json::array();
        for (const Json &w : waiters()) {
            const std::string user = w["user_name"].get<std::string>();
            const demoTill::Day d =
                demoTill::dayOf(shop.orders(), today, from, demoTill::Staff{std::to_string(w["user_id"].get<int>()), user});
            const bool drawerUser = user == DemoShop::kStaffName;
            if (d.orders == 0 && d.returns == 0 && !drawerUser) continue;
            Json modes = Json::array();
            int k = 0;
            for (const demoTill::ModeSales &m : d.modes)
                modes.push_back(Json{{"id", std::to_string(++k)}, {"type", m.mode}, {"sales", amountText(m.amount)}});
            list.push_back(Json{{"user_id", std::to_string(w["user_id"].get<int>())},
                                {"user_name", user},
                                {"full_name", w["full_name"]},
                                {"total_order", std::to_string(d.orders)},
                                {"total_sales", amountText(d.sales)},
                                {"today_sales", amountText(d.sales)},
                                {"total_refund", amountText(d.cashRefunds)},
                                {"total_due", amountText(d.due)},
                                {"cash_in", amountText(drawerUser ? in : 0)},
                                {"cash_out", amountText(drawerUser ? out : 0)},
                                {"pay_mode_sales", modes},
                                {"pay_mode_cash_out",
                                 Json::array({Json{{"id", "1"}, {"type", "Cash"}, {"cash_out", amountText(drawerUser ? out : 0)}}})}});
        }
        const double opening = shop.dayOpen() ? shop.tillDay().opening : 0;
        return Reply::json(Json{{"success", 1}, {"opening_balance", amountText(opening)}, {"cashier_wise_summary", list}});
    }

    // The back office.
    // The profile; the cash drawer and the reporting e-mails are the settings area's (demo_settings.cpp).
    if (e == QLatin1String("menu_settings") && demoField(req, QStringLiteral("cash_drawer")).empty() &&
        demoField(req, QStringLiteral("reporting_emails")).empty())
        return Reply::json(Json{{"success", 1}, {"message", "Settings updated."}});
    if (e == QLatin1String("get_notice_board_data")) {
        const std::string base = "http://" + req.header("host").toStdString() + "/demo/images/";
        return Reply::json(Json::array(
            {Json{{"id", 1},
                  {"title", "Festive week: extended opening hours"},
                  {"description", "From Monday the store opens at 8 am and closes at 11 pm. Please plan your shifts "
                                  "with the store manager and keep the counters stocked with carry bags."},
                  {"image", nullptr},
                  {"image_url", base + "zqbanner.png"}},
             Json{{"id", 2},
                  {"title", "Stock count on Sunday"},
                  {"description", "All aisles are counted before opening. Do not move goods between shelves after 9 pm "
                                  "on Saturday."},
                  {"image", nullptr},
                  {"image_url", ""}},
             Json{{"id", 3},
                  {"title", "Share your bill on WhatsApp"},
                  {"description", "Customers can now get their bill on WhatsApp: ask for their number at checkout."},
                  {"image", nullptr},
                  {"image_url", base + "whatsapp.png"}}}));
    }
    if (e.startsWith(QLatin1String("demo/images/"))) return picture(e.mid(12));
    if (e == QLatin1String("get_business_types"))
        return Reply::json(Json::array({Json{{"id", "2"}, {"type", "Quick Service Restaurant"}},
                                        Json{{"id", "3"}, {"type", "Retail Store"}},
                                        Json{{"id", "4"}, {"type", "Supermarket"}},
                                        Json{{"id", "5"}, {"type", "Pharmacy"}}}));
    if (e == QLatin1String("get_country"))
        return Reply::json(Json::array({Json{{"id", 101}, {"name", "India"}},
                                        Json{{"id", 229}, {"name", "United Arab Emirates"}},
                                        Json{{"id", 191}, {"name", "Saudi Arabia"}},
                                        Json{{"id", 196}, {"name", "Singapore"}}}));
    if (e == QLatin1String("add_quotes")) {
        if (field("email").find('@') == std::string::npos)
            return Reply::json(Json{{"success", 0}, {"message", "The e-mail address is not valid."}});
        return Reply::json(Json{{"success", 1}, {"message", "Quote request received."}});
    }
    if (e == QLatin1String("demo/velnapos_setup.exe"))
        return Reply::raw(installer(), 200, "application/octet-stream");
    return std::nullopt;
}

const DemoArea area("counter", &answerCounter);

} // namespace
