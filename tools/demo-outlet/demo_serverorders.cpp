// The demo shop's order history as the outlet server keeps it: a handful of
// sales of the last days (cash, card, credit card, UPI, a part-paid one, a
// split one, a cancelled one) and every order this till uploaded, listed per
// period and per payment mode; the detail of each, its invoice address, the
// completion of a part payment (kept with the orders), returns against a sale (the quantities
// returned so far are kept while the outlet runs) with their credit notes.

#include "demo_areas.h"
#include "demo_shop.h"
#include "demo_tillsales.h"

#include <QDateTime>
#include <QString>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// The one format for order times here. inPeriod() reads order_time back with the same pattern, so
// the two have to change together.
std::string at(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }
std::string money(double v) { return QString::number(v, 'f', 2).toStdString(); }
// Reads an amount that may arrive as a number or as text: 20 and "20.00" both give 20. Anything
// else, including unreadable text, counts as 0, so a bad field adds nothing to a sum.
double num(const Json &v)
{
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return 0;
    bool ok = false;
    const double d = QString::fromStdString(v.get<std::string>()).toDouble(&ok);
    return ok ? d : 0;
}
// Gives an empty string for a missing or null field and for a value that is no object, so callers
// can test for "not given" with empty() alone.
std::string text(const Json &o, const char *k)
{
    if (!o.is_object() || !o.contains(k) || o[k].is_null()) return {};
    return o[k].is_string() ? o[k].get<std::string>() : o[k].dump();
}

// A short recipe for one sale of the history. detailOf() turns it into the full detail, taking
// names and prices from the shop's items.
struct Sale {
    const char *id;
    const char *no;
    // Counted back from the current day, so the history looks recent whenever the outlet is
    // started.
    int daysAgo;
    int hour;
    // The code of the mode, while paymentMode is the wording shown for it. The code -2 makes
    // detailOf() add a first part payment.
    const char *payMode;
    const char *paymentMode;
    const char *status;
    std::vector<std::pair<int, int>> lines; // item id, quantity
    // Fields laid over the finished detail: they replace computed ones such as grand_total and can
    // switch on is_split.
    Json extra;
};

// What this area remembers while the process runs. The uploaded orders are not in here; they come
// from shop.orders() on each request.
struct Store {
    bool built = false;
    std::vector<Json> orders;                     // full details
    std::map<std::string, std::map<std::string, double>> returned; // order id -> dish id -> qty
    // Counts credit notes from returns and from exchanges together, so the two kinds never share a
    // number.
    int creditNotes = 0;
    std::map<int, Json> exchangeNotes; // kept exchange -> its credit note number
};

// Created on first use and shared by the handlers below, which change it through the reference.
Store &store()
{
    static Store s;
    return s;
}

// Builds a sale's full detail: lines from the shop's items, then totals and tax, then the sale's
// extra fields, and last the part payment or split that those extras may call for.
Json detailOf(DemoShop &shop, const Sale &s)
{
    Json lines = Json::array();
    double total = 0;
    int n = 1;
    for (const auto &[itemId, qty] : s.lines) {
        // The item is looked up by id. One the shop does not have gives no line and adds nothing
        // to the total.
        for (const Json &i : shop.items()) {
            if (i.value("dishid", std::string()) != std::to_string(itemId)) continue;
            const double price = std::stod(i.value("price", std::string("0")));
            total += price * qty;
            // Prices include 5 percent GST, so the tax is taken out and not added: 105.00 is
            // 100.00 without tax, and two of them carry 10.00 of tax.
            const double without = std::round(price / 1.05 * 100) / 100;
            lines.push_back(Json{{"orderdetailid", std::string(s.id) + std::to_string(n++)},
                                 {"dishid", i["dishid"]},
                                 {"dishname", i["dishname"]},
                                 {"quantity", std::to_string(qty)},
                                 {"priceperdish", money(price)},
                                 {"price", money(price * qty)},
                                 {"price_per_dish_without_tax", money(without)},
                                 {"price_without_tax", money(without * qty)},
                                 {"taxes_data", Json::array({Json{{"tax_id", "1"}, {"tax_name", "GST"}, {"tax_per", "5"},
                                                                  {"tax_value", money((price - without) * qty)}}})},
                                 {"status", "2"}});
        }
    }
    // Taken from the whole bill and rounded once: a total of 210 holds 10.00 of tax, shown as 5.00
    // CGST and 5.00 SGST beside an amount of 200.00.
    const double tax = std::round((total - total / 1.05) * 100) / 100;
    const QDateTime when(QDate::currentDate().addDays(-s.daysAgo), QTime(s.hour, 15));
    // The token is the id without its first two characters, "01" for 9001, so an id needs at least
    // two characters or substr() throws.
    Json o{{"success", 1},
           {"order_id", s.id},
           {"order_no", s.no},
           {"token", std::string(s.id).substr(2)},
           {"display_token", ""},
           {"b2b_invoice_available", "no"},
           {"order_type", "Take Away"},
           {"status", s.status},
           {"status_text", ""},
           {"pay_mode", s.payMode},
           {"payment_mode", s.paymentMode},
           {"is_split", "no"},
           {"order_time", at(when)},
           {"order_details", lines},
           {"amount", money(total - tax)},
           {"taxes_data", Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "2.5"}, {"tax_value", money(tax / 2)}},
                                       Json{{"tax_name", "SGST"}, {"tax_per", "2.5"}, {"tax_value", money(tax / 2)}}})},
           {"discount", "0"},
           {"grand_total", money(total)},
           {"part_payment_amt", ""},
           {"part_payment_flag", "no"},
           {"cust_name", ""},
           {"cust_phone", ""},
           {"cust_email", ""},
           {"invoice_url", ""}};
    // Has to come before the two blocks below, which read pay_mode, part_payment_amt and is_split
    // from the merged result. The local total is not touched by this, even when the extras bring
    // another grand_total.
    for (auto it = s.extra.begin(); it != s.extra.end(); ++it) o[it.key()] = it.value();
    // Only a part-paid sale without parts of its own gets one here: 40 percent in cash, so 200.00
    // of 500. Sale 4801 brings its parts along and is skipped. The list is stored as JSON text,
    // the form in which part_payment_update stores it too.
    if (o["pay_mode"] == "-2" && o["part_payment_amt"] == "") {
        const double paid = std::round(total * 0.4);
        o["part_payment_amt"] = Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"},
                                                  {"amount", money(paid)}, {"paid_at", at(when)}}})
                                    .dump();
        o["part_payment_flag"] = "yes";
    }
    // The second part is what the first leaves, so the two add up to the total even when the half
    // is rounded: 155 splits into 78.00 cash and 77.00 UPI.
    if (o["is_split"] == "yes")
        o["split_data"] =
            Json::array({Json{{"split_amount", money(std::round(total / 2))}, {"payment_mode", "1"}, {"payment_mode_text", "Cash"}},
                         Json{{"split_amount", money(total - std::round(total / 2))}, {"payment_mode", "3"}, {"payment_mode_text", "UPI"}}});
    return o;
}

// Fills the history on the first request that needs it. Prices and dates are taken at that moment
// and then stay, even if the items change or midnight passes.
void build(DemoShop &shop)
{
    Store &st = store();
    if (st.built) return;
    st.built = true;
    const std::vector<Sale> sales = {
        // Today's list is the till's own: the history ends yesterday.
        {"9001", "DM-9001", 1, 9, "1", "Cash", "3", {{1, 2}, {10, 1}}, Json{{"cust_name", "Priya Sharma"}, {"cust_phone", "9845012345"}}},
        {"9002", "DM-9002", 1, 10, "2", "Card", "3", {{7, 1}, {8, 2}}, Json::object()},
        {"9003", "DM-9003", 1, 11, "4", "Credit Card", "3", {{3, 1}, {4, 1}, {5, 3}},
         Json{{"cust_name", "Rahul Verma"}, {"cust_phone", "9900011122"}, {"cust_email", "rahul@example.com"}}},
        {"9004", "DM-9004", 1, 17, "3", "Online UPI", "3", {{2, 1}, {9, 2}}, Json{{"display_token", "12"}}},
        {"9005", "DM-9005", 1, 18, "-2", "Partial", "3", {{6, 4}, {11, 2}}, Json{{"cust_name", "Anita Rao"}, {"cust_phone", "9811122233"}}},
        {"9006", "DM-9006", 3, 12, "0", "Split", "3", {{12, 1}, {13, 2}}, Json{{"is_split", "yes"}}},
        {"9007", "DM-9007", 5, 19, "1", "Cash", "4", {{14, 1}}, Json::object()},
        // The sales of the customers' order histories.
        {"4801", "DM-4801", 3, 13, "-2", "Part payment", "1", {{1, 2}, {6, 3}},
         Json{{"cust_name", "Priya Sharma"}, {"cust_phone", "9845012345"}, {"grand_total", "500.00"},
              {"part_payment_amt", R"([{"payment_mode":"1","payment_mode_text":"Cash","amount":"200","paid_at":"2026-01-01 13:15:00"}])"},
              {"part_payment_flag", "yes"}}},
        {"4790", "DM-4790", 9, 16, "1", "cash", "3", {{2, 4}, {9, 6}}, Json{{"cust_name", "Priya Sharma"}, {"grand_total", "1240.00"}}},
        {"4770", "DM-4770", 20, 18, "2", "card", "4", {{3, 2}}, Json{{"cust_name", "Priya Sharma"}, {"grand_total", "310.00"}}},
    };
    for (const Sale &s : sales) st.orders.push_back(detailOf(shop, s));
}

// An order this till uploaded, as the server's detail.
Json fromUpload(const DemoShop &shop, const Json &held)
{
    // The fields are read from the order as current() gives it, while the id comes from the held
    // entry itself.
    const Json u = shop.orders().current(held);
    const std::string id = OrderBook::idOf(held);
    Json lines = Json::array();
    // An upload without a list of lines still gets a detail, with order_details left empty.
    if (u.contains("order") && u["order"].is_array())
        for (std::size_t i = 0; i < u["order"].size(); ++i) {
            const Json &l = u["order"][i];
            std::string name = text(l, "dishname");
            if (name.empty()) name = text(l, "dish_name");
            // The line id comes from the order book, which is given the order id, the line and its
            // position. Fields the till did not send become empty strings, except the status,
            // which falls back to "2".
            Json line{{"orderdetailid", OrderBook::lineId(id, l, i)},
                      {"dishid", text(l, "dishid")},
                      {"dishname", name},
                      {"quantity", text(l, "quantity")},
                      {"priceperdish", text(l, "price_per_dish")},
                      {"price", text(l, "price")},
                      {"price_per_dish_without_tax", text(l, "price_per_dish_without_tax")},
                      {"price_without_tax", text(l, "price_without_tax")},
                      {"status", text(l, "status").empty() ? "2" : text(l, "status")}};
            // Each line's discount goes back with the rule it was stated in,
            // so another till reads it as the selling till gave it.
            for (const char *k : {"discount", "discount_without_tax"})
                if (!text(l, k).empty()) line[k] = text(l, k);
            // Each line's taxes as the till sent them: an update re-adds the taxes of the lines it keeps.
            if (l.contains("taxes_data") && l["taxes_data"].is_array()) line["taxes_data"] = l["taxes_data"];
            lines.push_back(std::move(line));
        }
    // Reduced to yes or no, so a till that leaves the field out is listed as not split.
    const bool split = text(u, "is_split") == "yes";
    // Carries the same main keys as detailOf() and fromExchange(), because entryOf() reads them
    // without asking whether they exist. A missing order_status counts as "3" and a missing part
    // payment flag as "no".
    Json o{{"success", 1},
           {"order_id", id},
           {"order_no", text(u, "order_no")},
           {"token", text(u, "token")},
           {"display_token", text(u, "display_token")},
           {"b2b_invoice_available", "no"},
           {"order_type", text(u, "order_type")},
           {"status", text(u, "order_status").empty() ? "3" : text(u, "order_status")},
           {"pay_mode", text(u, "pay_mode")},
           {"payment_mode", demoTill::paidName(u)},
           {"is_split", split ? "yes" : "no"},
           {"order_time", text(u, "order_time")},
           {"order_details", lines},
           {"amount", text(u, "total_amt")},
           {"taxes_data", u.contains("taxes") && u["taxes"].is_array() ? u["taxes"] : Json::array()},
           {"discount", "0"},
           {"grand_total", text(u, "grand_total")},
           {"part_payment_amt", text(u, "part_payment_amt")},
           {"part_payment_flag", text(u, "part_payment_flag").empty() ? "no" : text(u, "part_payment_flag")},
           {"cust_name", text(u, "cust_name")},
           {"cust_phone", text(u, "cust_phone")},
           {"invoice_url", ""}};
    // Copied only when the order says it is split, so leftover split data on an ordinary sale does
    // not show.
    if (split && u.contains("split_data")) o["split_data"] = u["split_data"];
    // Passed on as they came, and left out when the till did not send them.
    for (const char *k : {"refund_amount", "stock_back"})
        if (u.contains(k)) o[k] = u[k];
    return o;
}

// An exchange the till recorded, listed as a sale of its own: the new items
// it gave, under the bill it exchanged, paid the difference's way.
Json fromExchange(const Json &held)
{
    // An exchange is kept as the till sent it, with the new goods in new_items and their ids and
    // names spelt dish_id and dish_name.
    const Json &x = held["order"];
    const std::string id = OrderBook::idOf(held);
    Json lines = Json::array();
    double total = 0;
    if (x.contains("new_items") && x["new_items"].is_array())
        for (std::size_t i = 0; i < x["new_items"].size(); ++i) {
            const Json &l = x["new_items"][i];
            // A line counts at its price less its own discount: "120.00" with a discount of 20
            // gives 100. Both may be numbers or text, and a missing one counts as 0.
            const double price = num(l.value("price", Json("0"))) - num(l.value("discount", Json("0")));
            total += price;
            lines.push_back(Json{{"orderdetailid", id + std::to_string(i + 1)},
                                 {"dishid", text(l, "dish_id")},
                                 {"dishname", text(l, "dish_name")},
                                 {"quantity", text(l, "quantity")},
                                 {"priceperdish", text(l, "price_per_dish")},
                                 {"price", money(price)},
                                 {"price_per_dish_without_tax", text(l, "price_per_dish_without_tax")},
                                 {"price_without_tax", text(l, "price_without_tax")},
                                 {"status", "2"}});
        }
    // The exchange is dated by when it was received. If that cannot be read, order_time stays
    // empty and inPeriod() then lists the exchange under any period.
    const QDateTime when = QDateTime::fromString(QString::fromStdString(text(held, "received_at")), Qt::ISODate);
    std::string pay = text(x, "difference_pay_mode");
    // Turns "cash" into "Cash" for display. The first letter may be touched only if there is one,
    // and the cast is needed because toupper() is undefined for negative char values.
    if (!pay.empty()) pay[0] = char(std::toupper(static_cast<unsigned char>(pay[0])));
    // Exchange 7 of bill DM-9001 is numbered "EX-7 (bill DM-9001)". Without a difference to settle
    // the mode reads "Exchange", otherwise for example "Exchange, Cash". The total is that of the
    // new items, not the difference paid.
    return Json{{"success", 1},
                {"order_id", id},
                {"order_no", "EX-" + std::to_string(held.value("order_no", 0)) + " (bill " + text(x, "order_no") + ")"},
                {"token", ""},
                {"display_token", ""},
                {"b2b_invoice_available", "no"},
                {"order_type", "Exchange"},
                {"status", "3"},
                {"pay_mode", ""},
                {"payment_mode", text(x, "difference_mode") == "none" ? std::string("Exchange") : "Exchange, " + pay},
                {"is_split", "no"},
                {"order_time", when.isValid() ? at(when) : std::string()},
                {"order_details", lines},
                {"amount", money(total)},
                {"taxes_data", Json::array()},
                {"discount", "0"},
                {"grand_total", money(total)},
                {"part_payment_amt", ""},
                {"part_payment_flag", "no"},
                {"cust_name", text(x, "cust_name")},
                {"cust_phone", ""},
                {"invoice_url", ""}};
}

// Who a return is counted for: the cashier it names, else the one who made
// the sale returned (a till that sends no cashier), else the drawer's.
demoTill::Staff returnedBy(const DemoShop &shop, const Request &req)
{
    const std::string id = demoField(req, QStringLiteral("user_id"));
    if (!id.empty()) return demoTill::Staff{id, {}};
    const std::string orderId = demoField(req, QStringLiteral("order_id"));
    // Searches only the orders this till uploaded. A return against one of the built-in history
    // sales therefore falls through to the default name at the end.
    for (const Json &held : shop.orders().orders())
        if (OrderBook::idOf(held) == orderId && held.contains("order")) {
            const Json &o = held["order"];
            // Either an id or a name is enough. If the sale carries neither, the search goes on
            // and ends in the default.
            if (!text(o, "user_id").empty() || !text(o, "user_name").empty())
                return demoTill::Staff{text(o, "user_id"), text(o, "user_name")};
        }
    return demoTill::Staff{{}, DemoShop::kStaffName};
}

// Joins both sources in one form, so that the lists and the detail work alike on uploads,
// exchanges and history. It is put together anew for each request, so changes kept since the last
// one show at once.
std::vector<Json> everyOrder(DemoShop &shop)
{
    // Must come before store().orders is read, or the first request would find no history.
    build(shop);
    std::vector<Json> out;
    const Json &held = shop.orders().orders();
    // Newest first, the uploaded ones being the newest.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        out.push_back(it->value("road", std::string()) == "exchange_order" ? fromExchange(*it) : fromUpload(shop, *it));
    // Each sale is copied on purpose: the kept changes are laid over the copy, while the stored
    // sale remains as it was built and can take the full set of changes again next time.
    for (Json o : store().orders) {
        applyChanges(o, shop.orders().changesOf(text(o, "order_id")), OrderShape::detail, text(o, "order_id"));
        out.push_back(std::move(o));
    }
    return out;
}

// Decides by the day of the sale. A given date wins over the duration; with neither, or with a
// duration not known here, the order is listed.
bool inPeriod(const Json &o, const std::string &duration, const std::string &date)
{
    const QDateTime t = QDateTime::fromString(QString::fromStdString(text(o, "order_time")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An order whose time cannot be read is shown in each period rather than lost from the lists.
    if (!t.isValid()) return true;
    const QDate d = t.date(), today = QDate::currentDate();
    if (!date.empty()) return d == QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd"));
    if (duration == "today") return d == today;
    if (duration == "yesterday") return d == today.addDays(-1);
    // Weeks begin on Monday: on a Wednesday, day 3, today minus 3 is Sunday, and the sale must be
    // later than that.
    if (duration == "this_week") return d > today.addDays(-today.dayOfWeek()) && d <= today;
    if (duration == "this_month") return d.year() == today.year() && d.month() == today.month();
    if (duration == "last_month") {
        // addMonths() keeps to days that exist: 31 March goes back to the end of February and
        // January to December of the year before, so comparing year and month is enough.
        const QDate last = today.addMonths(-1);
        return d.year() == last.year() && d.month() == last.month();
    }
    return true;
}

// The short form for the lists. The keys read with [] must be present in each detail, as they are
// in the three builders above; a new kind of order has to set them too. Only the customer's name
// and phone have a fallback.
Json entryOf(const Json &o)
{
    return Json{{"order_id", o["order_id"]},         {"order_no", o["order_no"]},
                {"display_token", o["display_token"]}, {"start_time", o["order_time"]},
                {"grand_total", o["grand_total"]},   {"table_id", "0"},
                {"table_name", ""},                  {"status", o["status"]},
                {"order_type", o["order_type"]},     {"payment_mode", o["payment_mode"]},
                {"cust_name", o.value("cust_name", Json(""))}, {"cust_phone", o.value("cust_phone", Json(""))},
                {"sitting", ""},                     {"b2b_invoice_available", o["b2b_invoice_available"]}};
}

// A sale is listed under each mode it was paid in (a split under each of its parts').
bool paidIn(const Json &o, const std::string &modeId)
{
    // The parts come from demoTill::paidOf(), and one part with the wanted id is enough. A sale
    // paid half in cash and half by UPI can so appear in two lists.
    for (const demoTill::Paid &p : demoTill::paidOf(o))
        if (p.id == modeId) return true;
    return false;
}

// Serves both list endpoints; byMode adds the payment mode to the test of the period. pay_mode is
// read in either case but has no effect without byMode.
Json list(DemoShop &shop, const Request &req, bool byMode)
{
    const std::string duration = demoField(req, QStringLiteral("duration"));
    const std::string date = demoField(req, QStringLiteral("date_param"));
    const std::string mode = demoField(req, QStringLiteral("pay_mode"));
    Json out = Json::array();
    for (const Json &o : everyOrder(shop)) {
        if (!inPeriod(o, duration, date)) continue;
        if (byMode && !paidIn(o, mode)) continue;
        out.push_back(entryOf(o));
    }
    return out;
}

// Each branch answers one endpoint, and an unknown one gives an empty result. The lists and the
// detail only read, while part payments, returns and exchanges change the order book or the store,
// so later answers differ.
std::optional<Reply> answerServerOrders(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("get_all_orders")) return Reply::json(list(shop, req, false));
    if (e == QLatin1String("payment_mode_wise_orders")) return Reply::json(list(shop, req, true));
    if (e == QLatin1String("get_order_details")) {
        const std::string id = demoField(req, QStringLiteral("order_id"));
        // Searches the same joined list that the order lists are made from, so an id shown there
        // can be opened here.
        for (const Json &o : everyOrder(shop))
            if (text(o, "order_id") == id) return Reply::json(o);
        return Reply::json(Json{{"success", 0}, {"message", "No such order"}});
    }
    if (e == QLatin1String("generate_invoice_pdf_using_order_id")) {
        // The link is built from the Host header, so it uses the name and port by which the caller
        // reached the outlet. It leads to the orders page, the same for each order.
        const std::string host = req.header("host").toStdString();
        return Reply::json(Json{{"success", 1}, {"file_url", "http://" + host + "/dashboard/demo/orders"}});
    }
    if (e == QLatin1String("part_payment_update")) {
        // A missing or broken list parses to a discarded value, which is no array and is refused
        // before anything is kept.
        const Json parts = Json::parse(demoField(req, QStringLiteral("part_payment_amt")), nullptr, false);
        if (!parts.is_array()) return Reply::json(Json{{"success", 0}, {"message", "The parts are not a list."}});
        // Kept with the orders: the detail, the lists and the day's figures count every part.
        if (auto failed = shop.keepChange(demoField(req, QStringLiteral("order_id")),
                                          Json{{"part_payment_amt", parts.dump()}, {"part_payment_flag", "no"}}))
            return failed;
        return Reply::json(Json{{"success", 1}, {"message", "Payment completed"}});
    }
    // Only acknowledged; nothing is looked up or altered.
    if (e == QLatin1String("reelo_revert_points_delete_bill")) return Reply::json(Json{{"success", 1}});
    if (e == QLatin1String("get_order_returns")) {
        Json returned = Json::object();
        // For a bill without returns, [] adds an empty entry, so the reply holds an empty object
        // and not an error.
        for (const auto &[dish, qty] : store().returned[demoField(req, QStringLiteral("order_id"))]) returned[dish] = qty;
        return Reply::json(Json{{"success", 1}, {"returned", returned}});
    }
    if (e == QLatin1String("create_sale_return")) {
        const Json items = Json::parse(demoField(req, QStringLiteral("items_json")), nullptr, false);
        if (!items.is_array() || items.empty())
            return Reply::json(Json{{"success", 0}, {"message", "Nothing to return."}});
        // Quantities add up over several returns of the same bill: 2 and later 1 of a dish are
        // reported as 3 by get_order_returns. The reference stays valid since a std::map does not
        // move its entries.
        auto &returned = store().returned[demoField(req, QStringLiteral("order_id"))];
        for (const Json &l : items) returned[text(l, "dish_id")] += num(l.value("qty", Json(0)));
        // The counter goes up before it is used, so the first note is CN-1001. A note number is
        // given for each refund mode, not only for store credit.
        const std::string note = "CN-" + std::to_string(1000 + ++store().creditNotes);
        const bool credit = demoField(req, QStringLiteral("refund_mode")) == "store_credit";
        // The day's figures count it (a cash refund leaves the drawer), for
        // the cashier who made it.
        demoTill::addReturn(demoField(req, QStringLiteral("refund_mode")),
                            QString::fromStdString(demoField(req, QStringLiteral("refund_amount"))).toDouble(),
                            returnedBy(shop, req));
        return Reply::json(Json{{"success", 1}, {"message", "Return recorded"}, {"credit_note_no", note},
                                {"wallet_credited", credit}});
    }
    // An exchange is kept with the orders; its returned items count as
    // returned against the bill, once however often it is sent.
    if (e == QLatin1String("exchange_order")) {
        const Json doc = Json::parse(req.body.toStdString(), nullptr, false);
        // For a body that is no object the iterator is set to end(), so the next test turns down a
        // broken body, a missing list and an empty one together, before anything is kept.
        const auto it = doc.is_object() ? doc.find("returned_items") : doc.end();
        if (it == doc.end() || !it->is_array() || it->empty())
            return Reply::json(Json{{"success", 0}, {"message", "The exchange returns no item."}});
        // Keeps the exchange first and then shapes the reply. The function passed along also does
        // the counting, and so it has to tell a first sending from a repeat.
        return shop.keepSale(req, "exchange_order", true, [](const DemoShop::Kept &k) {
            const Json &items = k.order["returned_items"];
            const std::string orderId = text(k.order, "order_id");
            // The first sending creates an empty entry under the exchange's number. The reference
            // lets the note be written into the store, where a repeat finds it.
            Json &noteOf = store().exchangeNotes[k.number];
            // A repeat skips both the returned quantities and the note. Otherwise an exchange of 2
            // pieces sent twice would count 4 as returned and use up a second note number.
            if (!k.again) {
                auto &returned = store().returned[orderId];
                for (const Json &l : items) returned[text(l, "dish_id")] += num(l.value("qty", Json(0)));
                // Money back is given as a credit note.
                if (text(k.order, "difference_mode") == "refund")
                    noteOf = "CN-" + std::to_string(1000 + ++store().creditNotes);
            }
            Json r{{"success", 1}, {"message", "Exchange recorded"}, {"exchange_no", k.number}};
            // The entry stays null when no money went back, and the field is then left out. A
            // repeat of a refunding exchange gets the same number as the first reply.
            if (noteOf.is_string()) r["credit_note_no"] = noteOf;
            return r;
        });
    }
    return std::nullopt;
}

// Passes the handler to DemoArea while static objects are set up; the history itself waits until
// build() is first called.
const DemoArea area("serverorders", &answerServerOrders);

} // namespace
