// The demo shop's delivery and online orders: its own delivery channel, its
// customer app, two platforms (a zomato order and a Swiggy order through
// urban_piper), an advance order for tomorrow and a few finished ones; the
// drivers, the platform's rejection reasons, the status changes of each
// channel (kept for as long as the outlet runs; a cancel is kept with the
// orders, so a restarted outlet still has it), the new-order count of the
// online-order poll, and the free-of-charge orders, cancelled kitchen
// tickets and customers' order histories the order screens read.
//
// The new-order count is served only with --online-orders (scripts/run
// passes it), so that the end-to-end roads meet no new-order alert.

#include "demo_areas.h"
#include "demo_shop.h"
#include "demo_tillsales.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Date first and fixed width, so the first ten characters are the day; advancePage cuts them off
// to compare with the day it is asked for.
std::string at(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }
// Worked out at the moment of the call. The orders in the book get their times once, when build
// runs, and then grow older; focOrders and history call it on every request, so their rows keep
// the same age.
std::string minutesAgo(int m) { return at(QDateTime::currentDateTime().addSecs(-60 * m)); }
// The 'f' format with two decimals keeps large sums free of an exponent: 1240 becomes "1240.00".
// Amounts travel as text in these replies.
std::string money(double v) { return QString::number(v, 'f', 2).toStdString(); }

// One wanted line of an order, by catalogue number. A line with status "3" is still listed with
// its price but is left out of the order's total; the orders seeded here all use the default.
struct Line {
    int itemId;
    int qty;
    const char *status = "2";
};

// The order's lines from the shop's catalogue, and their total.
Json lines(DemoShop &shop, const std::vector<Line> &want, double *total)
{
    Json out = Json::array();
    *total = 0;
    // Numbers the lines that are really written: it goes up in the push below, so an item missing
    // from the catalogue leaves no gap.
    int n = 1;
    for (const Line &l : want) {
        const Json *item = nullptr;
        // The catalogue keeps its ids as text, hence the number is turned into text for the
        // comparison. The loop runs to the end, so the last entry with that id would win.
        for (const Json &i : shop.items())
            if (i.value("dishid", std::string()) == std::to_string(l.itemId)) item = &i;
        if (!item) continue;
        // A missing price counts as 0, but a price must be text that starts with a number, as
        // std::stod throws on anything else.
        const double price = std::stod(item->value("price", std::string("0")));
        if (std::string(l.status) != "3") *total += price * l.qty;
        out.push_back(Json{{"orderdetailid", std::to_string(n++)},
                           {"dishid", (*item)["dishid"]},
                           {"dishname", (*item)["dishname"]},
                           {"cusineid", (*item)["cusineid"]},
                           {"cusinenm", (*item)["cusinenm"]},
                           {"quantity", std::to_string(l.qty)},
                           {"priceperdish", money(price)},
                           {"price", money(price * l.qty)},
                           {"status", l.status}});
    }
    return out;
}

// Fills every field an order needs with the values of an unpaid cash delivery, then lets extra
// replace what differs. The sums come from the lines, so a caller that passes grand_total in extra
// would break their link to amount and taxes_data.
Json order(DemoShop &shop, const char *id, const char *no, const char *type, const char *status,
           std::vector<Line> want, Json extra)
{
    double total = 0;
    Json o = Json::object();
    o["order_id"] = id;
    o["order_no"] = no;
    // The token is the last two characters of the order id: "5101" gives "01". An id shorter than
    // two characters would make substr throw.
    o["token"] = std::string(id).substr(std::string(id).size() - 2);
    o["display_token"] = "";
    o["order_type"] = type;
    o["status"] = status;
    o["order_details"] = lines(shop, want, &total);
    // Prices include 5% tax, so the tax is taken out of the total instead of added to it. A total
    // of 210 holds 210 * 0.05 / 1.05 = 10.00 of tax, which leaves an amount of 200.00 and two
    // halves of 5.00.
    const double tax = std::round(total * 0.05 / 1.05 * 100) / 100;
    o["amount"] = money(total - tax);
    o["taxes_data"] = Json::array({Json{{"tax_name", "CGST 2.5%"}, {"tax_per", "2.5"}, {"tax_value", money(tax / 2)}},
                                   Json{{"tax_name", "SGST 2.5%"}, {"tax_per", "2.5"}, {"tax_value", money(tax / 2)}}});
    o["discount"] = "0";
    o["grand_total"] = money(total);
    o["payment_status"] = "unpaid";
    o["pay_mode"] = "1";
    o["payment_mode"] = "Cash";
    o["order_time"] = minutesAgo(12);
    o["delivery_type"] = "delivery";
    o["platform_type"] = "";
    o["extra_json"] = "";
    o["rounding_json"] = "";
    o["is_advance_order"] = "no";
    o["delivery_pickup_datetime"] = "0000-00-00 00:00:00";
    o["driver_id"] = "0";
    // Runs last so that a caller's value beats the default. A key that is already there keeps its
    // place in the ordered JSON; a new one, such as cust_name, goes to the end.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// The orders of this area as they stand, changed in place by changeStatus. The vector is filled
// once and does not grow afterwards, which keeps the pointers handed out by find valid.
struct Book {
    std::vector<Json> orders;
    bool built = false;
};

// A local static is made on first use, so the book exists whichever caller comes first. Before
// build has run it is simply empty, and deliveryPaid then reports no sales.
Book &book()
{
    static Book b;
    return b;
}

void build(DemoShop &shop)
{
    Book &b = book();
    // Called for every request, so the flag keeps a later call from putting back the seed orders
    // and losing the status changes made since.
    if (b.built) return;
    b.built = true;
    // Fixed when the book is built: the advance order stays on this day even if the outlet runs
    // past midnight.
    const std::string tomorrow = at(QDateTime(QDate::currentDate().addDays(1), QTime(12, 30)));
    // Status "6" is what pendingCount counts, "3" and "4" are the finished ones listPage sets
    // apart. Leave these codes and the is_advance_order mark consistent with those functions when
    // an order is added, and give it an id of its own, as find stops at the first match.
    b.orders = {
        order(shop, "5101", "DM-D-5101", "delivery", "6", {{1, 2}, {7, 1}, {10, 1}},
              Json{{"cust_name", "Priya Sharma"}, {"cust_phone", "9845012345"},
                   {"cust_address", "14, 2nd Cross, Indiranagar, Bengaluru"}, {"note", "Ring the bell twice"},
                   {"order_time", minutesAgo(4)}}),
        order(shop, "5102", "DM-A-5102", "customer_app", "1", {{7, 2}, {8, 1}},
              Json{{"cust_name", "Arjun Rao"}, {"cust_phone", "9900011122"},
                   {"cust_address", "Flat 302, Lake View Apts, HSR Layout"}, {"payment_status", "paid"},
                   {"pay_mode", "2"}, {"payment_mode", "Card"}, {"platform_type", "android"},
                   {"order_time", minutesAgo(25)}}),
        order(shop, "5103", "DM-Z-5103", "zomato", "6", {{1, 1}, {9, 2}},
              Json{{"cust_name", "Zomato customer"}, {"cust_phone", "+91 99000 17391"}, {"payment_status", "paid"},
                   {"payment_mode", "Zomato"}, {"pay_mode", "5"}, {"channel_order_id", "ZMT552184731"},
                   {"platform_type", "zomato"}, {"order_time", minutesAgo(2)}}),
        order(shop, "5104", "DM-S-5104", "urban_piper", "6", {{8, 2}, {7, 2}},
              Json{{"cust_name", "Swiggy customer"}, {"cust_phone", "9123400088"}, {"payment_status", "paid"},
                   {"payment_mode", "Swiggy"}, {"pay_mode", "6"}, {"channel_order_id", "SWG882190441"},
                   {"extra_json", R"({"otp":"4821"})"}, {"platform_type", "urban_piper"},
                   {"order_time", minutesAgo(6)}}),
        order(shop, "5105", "DM-D-5105", "delivery", "5", {{2, 3}, {1, 1}},
              Json{{"cust_name", "Meera Iyer"}, {"cust_phone", "9886655443"},
                   {"cust_address", "22, 5th Main, Jayanagar 4th Block"}, {"driver_id", "31"},
                   {"driver_name", "Ravi (rider)"},
                   {"rider_status", R"([{"status":"assigned","phone":"9000012345"},{"status":"picked up"}])"},
                   {"order_time", minutesAgo(40)}}),
        order(shop, "5106", "DM-A-5106", "customer_app", "7", {{10, 2}},
              Json{{"cust_name", "Kiran Das"}, {"cust_phone", "9740012121"}, {"delivery_type", "takeaway"},
                   {"cust_address", ""}, {"payment_status", "paid"}, {"pay_mode", "3"}, {"payment_mode", "UPI"},
                   {"platform_type", "ios"}, {"order_time", minutesAgo(18)}}),
        order(shop, "5107", "DM-D-5107", "delivery", "1", {{1, 4}, {2, 2}},
              Json{{"cust_name", "Farah Khan"}, {"cust_phone", "9535000111"}, {"delivery_type", "takeaway"},
                   {"pay_mode", "-2"}, {"payment_mode", "Part payment"}, {"part_payment_flag", "yes"},
                   {"part_payment_amt",
                    R"([{"amount":"200","payment_mode_text":"Cash"},{"amount":"100","payment_mode_text":"UPI"}])"},
                   {"order_time", minutesAgo(55)}}),
        order(shop, "5108", "DM-D-5108", "delivery", "6", {{7, 6}, {8, 2}},
              Json{{"cust_name", "Office of Suresh Menon"}, {"cust_phone", "9845098450"},
                   {"cust_address", "WeWork, 3rd floor, Koramangala"}, {"is_advance_order", "yes"},
                   {"delivery_pickup_datetime", tomorrow}, {"order_time", minutesAgo(90)}}),
        order(shop, "5090", "DM-D-5090", "delivery", "3", {{1, 1}},
              Json{{"cust_name", "Priya Sharma"}, {"cust_phone", "9845012345"}, {"payment_status", "paid"},
                   {"order_time", minutesAgo(300)}}),
        order(shop, "5091", "DM-A-5091", "customer_app", "4", {{9, 1}},
              Json{{"cust_name", "Arjun Rao"}, {"cust_phone", "9900011122"}, {"order_time", minutesAgo(360)}}),
    };
}

// Returns the order in the book itself, so changes made through the pointer last; null when the id
// is not one of these orders. It does not show changes the shop keeps, for which current is
// needed.
Json *find(const std::string &id)
{
    for (Json &o : book().orders)
        if (o["order_id"] == id) return &o;
    return nullptr;
}

// The order as it stands with what the till did to it that the orders keep.
Json current(const DemoShop &shop, Json o)
{
    // The order comes in by value, so the kept changes are laid over a copy and the book's own
    // entry stays untouched. They are applied anew at each read.
    const std::string id = o.value("order_id", std::string());
    applyChanges(o, shop.orders().changesOf(id), OrderShape::detail, id);
    return o;
}

// Lists and counts go through here instead of reading the book, so that an order cancelled earlier
// shows its kept status.
std::vector<Json> everyOrder(const DemoShop &shop)
{
    std::vector<Json> out;
    for (const Json &o : book().orders) out.push_back(current(shop, o));
    return out;
}

bool advance(const Json &o) { return o.value("is_advance_order", std::string()) == "yes"; }

Json listPage(const DemoShop &shop, const Request &req)
{
    // All orders fit on one page, so any page but the first is empty; that is also how a caller
    // paging through the list finds its end.
    if (demoField(req, QStringLiteral("page_no")) != "1") return Json::array();
    const std::string status = demoField(req, QStringLiteral("status"));
    const std::string filter = demoField(req, QStringLiteral("filter_status"));
    Json out = Json::array();
    for (const Json &o : everyOrder(shop)) {
        const std::string s = o["status"].get<std::string>();
        const bool done = s == "3" || s == "4";
        // Status "3" asks for the finished orders, any other value for the open ones. Order 5108,
        // open and in advance, is in neither list at first and is found through advancePage; once
        // its status is "4" it appears among the finished.
        if (status == "3" ? !done : (done || advance(o))) continue;
        // Narrows the choice made above and cannot widen it: filter "6" together with status "3"
        // gives nothing, as a finished order is "3" or "4".
        if (!filter.empty() && s != filter) continue;
        out.push_back(o);
    }
    return out;
}

Json advancePage(const DemoShop &shop, const Request &req)
{
    if (demoField(req, QStringLiteral("page_no")) != "1") return Json::array();
    const std::string day = demoField(req, QStringLiteral("date_param"));
    Json out = Json::array();
    for (const Json &o : everyOrder(shop)) {
        if (!advance(o)) continue;
        // Compares the date part of the pickup time, for which date_param must be written
        // yyyy-MM-dd. Without a day all advance orders are returned, whatever their status.
        if (!day.empty() && o["delivery_pickup_datetime"].get<std::string>().substr(0, 10) != day) continue;
        out.push_back(o);
    }
    return out;
}

// A status change of any channel; a cancel is kept with the orders.
Reply changeStatus(DemoShop &shop, Json &o, const Request &req, const std::string &status)
{
    // The cancel is stored before the order in the book is touched. If storing it fails, the
    // failure is the reply and the order keeps its old status.
    if (status == "4")
        if (auto failed = shop.keepChange(o.value("order_id", std::string()), DemoShop::cancelOf(req))) return *failed;
    o["status"] = status;
    // An empty field leaves the order's value alone, so a plain status change does not wipe the
    // payment mode. The cash, pay_mode and rounding_json taken over here are what deliveryPaid
    // later works with.
    for (const char *k : {"order_no", "token", "cash", "pay_mode", "rounding_json", "txn_id", "part_payment_amt"}) {
        const std::string v = demoField(req, QString::fromLatin1(k));
        if (!v.empty()) o[k] = v;
    }
    // The request calls it return_cash, the order change_cash; deliveryPaid reads the second name
    // and takes it off the cash given.
    const std::string change = demoField(req, QStringLiteral("return_cash"));
    if (!change.empty()) o["change_cash"] = change;
    const std::string driver = demoField(req, QStringLiteral("driver_id"));
    if (!driver.empty()) {
        o["driver_id"] = driver;
        // The name must agree with the list in drivers: "31" is the first driver there, and any
        // other id gets the second one's name.
        o["driver_name"] = driver == "31" ? "Ravi (rider)" : "Salim (rider)";
    }
    if (status == "3") {
        // What the till took for it goes in the day's close.
        if (o.value("payment_status", std::string()) != "paid") o["paid_at"] = at(QDateTime::currentDateTime());
        o["payment_status"] = "paid";
    }
    if (status == "4") o["payment_status"] = o.value("payment_status", std::string("unpaid"));
    return Reply::json(Json{{"success", 1}, {"message", "Order status changed"}});
}

// Ids 31 and 32 are the ones changeStatus turns into names, and 31 is the driver of seed order
// 5105. They are numbers here and text in the orders.
Json drivers()
{
    return Json::array({Json{{"user_id", 31}, {"user_name", "ravi.rider"}, {"full_name", "Ravi (rider)"}, {"role", "driver"}},
                        Json{{"user_id", 32}, {"user_name", "salim.rider"}, {"full_name", "Salim (rider)"}, {"role", "driver"}}});
}

Json rejections()
{
    return Json::array({Json{{"id", 1}, {"message", "Items out of stock"}},
                        Json{{"id", 2}, {"message", "Kitchen is full"}},
                        Json{{"id", 3}, {"message", "Outlet closing soon"}}});
}

// The totals are fixed text, while focDetail adds up its lines from the catalogue. Change ids,
// statuses and lines in both places together.
Json focOrders()
{
    return Json::array({Json{{"order_id", "7001"}, {"order_no", "DM-F-7001"}, {"start_time", minutesAgo(30)},
                             {"total_amt", "120"}, {"status", "3"}, {"foc_order_status", "Approved"}},
                        Json{{"order_id", "7002"}, {"order_no", "DM-F-7002"}, {"start_time", minutesAgo(150)},
                             {"total_amt", "45"}, {"status", "4"}, {"foc_order_status", "Cancelled"}},
                        Json{{"order_id", "7003"}, {"order_no", "DM-F-7003"}, {"start_time", minutesAgo(400)},
                             {"total_amt", "300"}, {"status", "3"}, {"foc_order_status", "Staff meal"}}});
}

Json focDetail(DemoShop &shop, const std::string &id)
{
    if (id != "7001" && id != "7002" && id != "7003") return Json{{"success", 0}, {"message", "No such order"}};
    // The cancelled order 7002 has three of item 7; the other two share the same lines, two of
    // item 7 and one of item 10.
    const std::vector<Line> want = id == "7002" ? std::vector<Line>{{7, 3}} : std::vector<Line>{{7, 2}, {10, 1}};
    Json o = order(shop, id.c_str(), ("DM-F-" + id).c_str(), "foc", id == "7002" ? "4" : "3", want, Json::object());
    o["offer_name"] = "";
    return o;
}

Json history(const DemoShop &shop, const std::string &custId)
{
    // Both known customers get the same list; any other id gets an empty one, not an error.
    if (custId != "1" && custId != "2") return Json::array();
    // As their kept changes left them: a completed part payment owes nothing.
    Json list = Json::array({Json{{"order_id", "4801"}, {"order_no", "DM-4801"}, {"order_time", minutesAgo(60 * 24 * 3)},
                                 {"grand_total", "500"}, {"status", "1"}, {"pay_mode", "-2"}, {"payment_mode", "Part payment"},
                                 {"part_payment_flag", "yes"},
                                 {"part_payment_amt", R"([{"amount":"200","payment_mode_text":"Cash"}])"}},
                            Json{{"order_id", "4790"}, {"order_no", "DM-4790"}, {"order_time", minutesAgo(60 * 24 * 9)},
                                 {"grand_total", "1240"}, {"status", "3"}, {"pay_mode", "1"}, {"payment_mode", "cash"}},
                            Json{{"order_id", "4770"}, {"order_no", "DM-4770"}, {"order_time", minutesAgo(60 * 24 * 20)},
                                 {"grand_total", "310"}, {"status", "4"}, {"pay_mode", "2"}, {"payment_mode", "card"}}});
    // The list is made afresh for each request, so kept changes, such as the rest of a part
    // payment, have to be laid over it every time.
    for (Json &o : list) o = current(shop, o);
    return list;
}

Json cancelledKots(const Request &req)
{
    const std::string from = demoField(req, QStringLiteral("start_date"));
    const std::string to = demoField(req, QStringLiteral("end_date"));
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    // ISO dates sort as text, so plain string comparison works. Both ends count: a range from
    // today to today gets the tickets, one that ends yesterday gets none.
    if (from > today || to < today) return Json::array();
    return Json::array({Json{{"quantity", "2"}, {"dish_name", "Masala Chai"}, {"order_no", "DM-4811"}},
                        Json{{"quantity", "1"}, {"dish_name", "Breakfast Combo"}, {"order_no", "DM-4815"}},
                        Json{{"quantity", "3"}, {"dish_name", "White Bread"}, {"order_no", "DM-4822"}}});
}

// Counts the kept state and includes the advance order, unlike listPage. With no changes made the
// count is 4: orders 5101, 5103, 5104 and 5108.
int pendingCount(const DemoShop &shop)
{
    int n = 0;
    for (const Json &o : everyOrder(shop))
        if (o["status"] == "6") ++n;
    return n;
}

// Without the flag the count request is still answered, with 0, so the poll itself keeps working.
bool onlineOrdersOn() { return QCoreApplication::arguments().contains(QStringLiteral("--online-orders")); }

std::optional<Reply> answerDeliveryOrders(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    // Stands before the endpoint is looked at, so the ages of the seed orders count from the first
    // request this function is given, even one it does not answer.
    build(shop);
    if (e == QLatin1String("get_online_order_count"))
        return Reply::json(Json{{"pending_order_count", onlineOrdersOn() ? pendingCount(shop) : 0}});
    if (e == QLatin1String("get_orders_list_new")) return Reply::json(listPage(shop, req));
    if (e == QLatin1String("get_advance_order_list")) return Reply::json(advancePage(shop, req));
    if (e == QLatin1String("get_delivery_order_details")) {
        Json *o = find(demoField(req, QStringLiteral("order_id")));
        if (!o) return Reply::json(Json{{"success", 0}, {"message", "No such order"}});
        Json r = Json{{"success", 1}};
        const Json now = current(shop, *o);
        // The order's fields are placed beside success on the same level, not nested under a key
        // of their own.
        for (auto it = now.begin(); it != now.end(); ++it) r[it.key()] = it.value();
        return Reply::json(r);
    }
    // Status changes of the orders kept here; others fall to the order actions.
    if (e == QLatin1String("delivery_update_status")) {
        // This endpoint names its fields orderid and status, the channel endpoints below name them
        // order_id and new_state. An id that is not in the book yields nullopt, not an error,
        // which leaves the request unanswered here.
        if (Json *o = find(demoField(req, QStringLiteral("orderid"))))
            return changeStatus(shop, *o, req, demoField(req, QStringLiteral("status")));
        return std::nullopt;
    }
    if (e == QLatin1String("outlet_online_order_update_status") || e == QLatin1String("online_order_update_status")
        || e == QLatin1String("werafoods_update_online_order_status")) {
        if (Json *o = find(demoField(req, QStringLiteral("order_id"))))
            return changeStatus(shop, *o, req, demoField(req, QStringLiteral("new_state")));
        return std::nullopt;
    }
    // A cancel of one of these orders is kept with the orders by the order actions.
    if (e == QLatin1String("get_driver_list")) return Reply::json(drivers());
    if (e == QLatin1String("zomato_rejection_message")) return Reply::json(rejections());
    // Only confirms; the order's lines and totals stay as they are.
    if (e == QLatin1String("update_order_item_out_of_stock"))
        return Reply::json(Json{{"success", 1}, {"message", "The platform was told"}});
    if (e == QLatin1String("foc_order_list")) return Reply::json(focOrders());
    if (e == QLatin1String("foc_order_details")) return Reply::json(focDetail(shop, demoField(req, QStringLiteral("order_id"))));
    if (e == QLatin1String("customer_order_history")) return Reply::json(history(shop, demoField(req, QStringLiteral("cust_id"))));
    if (e == QLatin1String("cancelled_kot_list")) return Reply::json(cancelledKots(req));
    return std::nullopt;
}

// Nothing in this file calls answerDeliveryOrders by name; this object passes its address on, so
// removing it would cut the whole area off.
const DemoArea area("deliveryorders", &answerDeliveryOrders);

} // namespace

namespace demoTill {

namespace {

// The rounding the till applied when it settled the order, from the JSON text it sent.
double cashRounding(const Json &o)
{
    // Parsing without exceptions: text that is not JSON, like JSON that is not an object, means no
    // rounding.
    const Json r = Json::parse(o.value("rounding_json", std::string()), nullptr, false);
    if (!r.is_object()) return 0;
    const Json &v = r.value("cash_rounding", Json());
    // The figure may arrive as text or as a number: "-0.35" and -0.35 both give -0.35. Anything
    // else gives 0.
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : std::string()).toDouble();
}

} // namespace

// Adds up, by payment mode, the orders completed on the given day. It reads the book directly, as
// paid_at is written there by changeStatus. An invalid from means the whole day; a payment made
// exactly at from counts.
std::vector<ModeSales> deliveryPaid(const QDate &day, const QDateTime &from)
{
    static const char *const kModes[] = {"Cash", "Card", "UPI"}; // the shop's payment types by id
    std::vector<ModeSales> out;
    // Adds to the mode's entry or starts one with a count of 1, so the result lists modes in the
    // order they first occur.
    const auto add = [&out](const std::string &mode, double amount) {
        for (ModeSales &m : out)
            if (m.mode == mode) {
                m.amount += amount;
                m.orders += 1;
                return;
            }
        out.push_back(ModeSales{mode, amount, 1});
    };
    for (const Json &o : book().orders) {
        const QDateTime paid = timeText(o.value("paid_at", std::string()));
        if (!paid.isValid() || paid.date() != day || (from.isValid() && paid < from)) continue;
        const double given = QString::fromStdString(o.value("cash", std::string())).toDouble();
        const double change = QString::fromStdString(o.value("change_cash", std::string())).toDouble();
        const std::string payMode = o.value("pay_mode", std::string());
        const double total = QString::fromStdString(o.value("grand_total", std::string())).toDouble();
        // Cash given decides first, whatever pay_mode says: 500 given with 80 in change leaves 420
        // in the drawer.
        if (given > 0) {
            add("Cash", given - change);
        } else if (payMode == "1") {
            // Taken exact, with no tender typed: the drawer holds what it paid.
            add("Cash", total + cashRounding(o));
        } else if (payMode == "2" || payMode == "3") {
            // The digit picks the name: '2' - '1' is 1, "Card", and "3" gives "UPI". Modes outside
            // "1" to "3", such as the platforms' "5" and "6", add nothing here.
            add(kModes[payMode[0] - '1'], total);
        }
    }
    return out;
}

} // namespace demoTill
