// The roads after the sale: at the end of a day the order book of the
// outlet server holds the day's sales (and now and then an order another
// till took, unpaid or part-paid). The order detail screen and its dialogs,
// driven as a cashier taps them, return some units (cash or store credit),
// cancel (stock back or not), take lines out with an update, complete a
// part payment and reorder; a second till holding a copy fetched earlier
// acts on it after this till changed the order. The checks count only
// what the day's ledger says the customer bought, paid and handed back.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "model/dish_order_pojo.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/sale_return_screen.h"
#include "screens/orders/update_order_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>

namespace scen {

// --- the server's side -----------------------------------------------------------------

namespace {

using Json = OrderBookServer::Json;

// A member as the server writes it: text (a list or map as its JSON text).
Json asText(const Json &v)
{
    // Null becomes empty text, so the detail does not show the word "null". Text is returned
    // untouched because dump() would wrap it in quotes; a number such as 2.5 becomes "2.5".
    if (v.is_null()) return Json("");
    if (v.is_string()) return v;
    return Json(v.dump());
}
// Works one level deep: a list or map inside a member is turned into JSON text by asText, not
// opened up. A value that is not an object has no place here, since the loop reads keys.
Json textMembers(const Json &o)
{
    Json out = Json::object();
    for (auto it = o.begin(); it != o.end(); ++it) out[it.key()] = asText(it.value());
    return out;
}
// Twelve significant digits in the stream's general format, so trailing zeros go and float noise
// is rounded off: 30.0 / 3 gives "10", 10.0 / 4 gives "2.5". It serves both the detail's unit
// prices and the figures in failure messages.
std::string trimmed(double v)
{
    std::ostringstream o;
    o << std::setprecision(12) << v;
    return o.str();
}

} // namespace

// Builds the detail afresh from the upload alone: listed members are copied as text only if the
// upload has them, the state members are fixed, and taxes and lines are rewritten row by row.
// Order id and line ids are not set here; fileHeld adds them. Since nothing is read from `held`,
// fileDelivery can use it to get a sale as first sent, whatever happened to the order since.
Json OrderBookServer::detailOf(const Json &u)
{
    Json d = Json::object();
    for (const char *k : {"order_no", "order_type", "order_time", "order_timestamp", "pay_mode", "is_split", "grand_total",
                          "total_amt", "discount", "bill_amt_discount", "cust_name", "cust_phone", "part_payment_flag",
                          "part_payment_amt", "service_charge", "packaging_charge", "delivery_charge", "rounding_json",
                          "redeem_points", "tip", "extra_charges", "cash", "return_cash", "txn_id"})
        if (u.contains(k)) d[k] = asText(u[k]);
    // The mode's name comes from payment_mode, and from pay_mode_text where that is missing or
    // empty.
    std::string mode = textOf(u, "payment_mode");
    if (mode.empty()) mode = textOf(u, "pay_mode_text");
    d["payment_mode"] = mode;
    // The order starts at status "3"; a recorded cancel turns it into "4". Lines have a numbering
    // of their own, where "2" is open and "3" is taken out by an update.
    d["status"] = "3";
    d["payment_status"] = "paid";
    d["order_comment"] = "";
    d["b2b_invoice_available"] = "no";
    Json taxes = Json::array();
    if (u.contains("taxes") && u["taxes"].is_array())
        for (const Json &t : u["taxes"]) taxes.push_back(textMembers(t));
    d["taxes_data"] = taxes;
    Json lines = Json::array();
    if (u.contains("order") && u["order"].is_array())
        for (const Json &l : u["order"]) {
            Json s = Json::object();
            for (const char *k : {"dishid", "dishname", "quantity", "price", "discount", "cusineid", "sold_by"})
                if (l.contains(k)) s[k] = asText(l[k]);
            const double qty = numberOf(l, "quantity");
            // The upload's price covers the whole line, the detail wants one unit: 3 units at 30
            // give "10". With a quantity of zero the price is passed on as it is, which avoids
            // dividing by zero.
            s["priceperdish"] = trimmed(qty > 0 ? numberOf(l, "price") / qty : numberOf(l, "price"));
            s["price_without_tax"] = asText(l.contains("sale_price_without_tax") ? l["sale_price_without_tax"] : Json(""));
            Json lt = Json::array();
            if (l.contains("taxes_data") && l["taxes_data"].is_array())
                for (const Json &t : l["taxes_data"]) lt.push_back(textMembers(t));
            s["taxes_data"] = lt;
            s["status"] = "2";
            // Lines keep the order of the upload. keptFor depends on this when the same dish
            // stands on several lines, since it pairs the first with the first and the second with
            // the second.
            lines.push_back(s);
        }
    d["order_details"] = lines;
    return d;
}

// Gives the order the next free id and numbers its lines from 1, so the first order filed is
// "9001" with lines "L9001-1", "L9001-2" and so on. Any ids already in the detail are overwritten,
// which lets a copy of a held order be filed as an order of its own. The returned reference
// outlives later filings, because a std::map does not move its nodes.
OrderBookServer::Held &OrderBookServer::fileHeld(Json detail)
{
    Held h;
    h.orderId = std::to_string(nextOrderId++);
    detail["order_id"] = h.orderId;
    int n = 0;
    for (Json &l : detail["order_details"]) l["orderdetailid"] = "L" + h.orderId + "-" + std::to_string(++n);
    h.detail = std::move(detail);
    // The map's pair initialises its key before its value, so orderId is copied while h is still
    // whole and only then is h moved from.
    return held.emplace(h.orderId, std::move(h)).first->second;
}

void OrderBookServer::file(const Json &upload) { fileHeld(detailOf(upload)); }

// Answers the endpoints used after a sale and returns nullopt for any other, which lets the
// handler in start() go on to the desk and the upload. Changes are recorded before the answer is
// returned; the loseAnswer hook can therefore replace the answer of a request the server has
// already acted on. Refusals come back as success 0 with a message.
std::optional<OrderBookServer::Reply> OrderBookServer::after(const FakeOutletServer::Request &r)
{
    const std::string ep = r.endpoint.toStdString();
    auto form = [&](const char *k) { return r.field(QString::fromLatin1(k)).toStdString(); };
    auto ok = [](Json extra = Json::object()) {
        extra["success"] = 1;
        return Reply::json(extra);
    };
    // The pointer leads into the map itself, so changes made through it are kept. Unknown ids give
    // nullptr, which the endpoints that change an order must refuse before touching it.
    auto find = [&](const std::string &id) -> Held * {
        auto it = held.find(id);
        return it == held.end() ? nullptr : &it->second;
    };
    auto formJson = [&] {
        Json f = Json::object();
        for (const auto &[k, v] : r.form) f[k.toStdString()] = v.toStdString();
        return f;
    };
    if (ep == "get_order_details") {
        const std::string id = form("order_id");
        roads.emplace_back(ep, id);
        Held *h = find(id);
        if (!h) return Reply::json(Json{{"success", 0}, {"message", "No order found"}});
        // A copy takes the success member, so the held detail stays free of it and copies filed
        // for another till do not carry it.
        Json d = h->detail;
        d["success"] = 1;
        return Reply::json(d);
    }
    // An unknown order is answered with an empty map and success, not with a refusal. The delay is
    // read at each request, so a road can slow one screen's reading by setting returnsDelayMs
    // before the tap and clearing it afterwards.
    if (ep == "get_order_returns") {
        const std::string id = form("order_id");
        roads.emplace_back(ep, id);
        Json back = Json::object();
        if (Held *h = find(id))
            for (const auto &[dish, units] : h->returned) back[dish] = units;
        Reply a = ok(Json{{"returned", back}});
        return returnsDelayMs > 0 ? a.slow(returnsDelayMs) : a;
    }
    if (ep == "create_sale_return") {
        const Json f = formJson();
        const std::string id = form("order_id");
        // Logged before the order is looked up, so that a request for an unknown order still shows
        // in sent() and sameOrder().
        roads.emplace_back(ep, id);
        Held *h = find(id);
        if (!h) return Reply::json(Json{{"success", 0}, {"message", "No order found"}});
        Json items;
        try {
            items = Json::parse(form("items_json"));
        } catch (const std::exception &) {
            return Reply::json(Json{{"success", 0}, {"message", "items unreadable"}});
        }
        // Units add up over returns by dish, not by line: 2 and later 1 of a dish give 3. The
        // server accepts the count as sent, with no limit of its own; judging it against what was
        // sold is left to returnRoad.
        for (const Json &i : items) h->returned[textOf(i, "dish_id")] += int(numberOf(i, "qty"));
        h->returns.push_back(f);
        return ok();
    }
    if (ep == "add_customer") {
        // Requests that belong to no order are logged with an empty id, which sameOrder passes
        // over.
        roads.emplace_back(ep, "");
        // The customer's id follows the number of credits so far: with two credits recorded the
        // answer is "C702".
        return ok(Json{{"customer_details", Json{{"id", "C" + std::to_string(700 + credits.size())}, {"name", form("name")}}}});
    }
    if (ep == "add_wallet_balance") {
        roads.emplace_back(ep, "");
        credits.push_back(formJson());
        return ok();
    }
    // Both endpoints cancel in the same way and name the order in "orderid", without the
    // underscore the others use. A repeated cancel is recorded again instead of being refused, and
    // that is how checkBook can notice a second one.
    if (ep == "cancel_order" || ep == "cancel_einvoice_using_order_id") {
        const std::string id = form("orderid");
        roads.emplace_back(ep, id);
        Held *h = find(id);
        if (!h) return Reply::json(Json{{"success", 0}, {"message", "No order found"}});
        h->cancels.push_back(formJson());
        h->detail["status"] = "4";
        return ok();
    }
    // The update comes as a JSON body, not as a form. The order id is inside it, so a body that
    // cannot be read is refused before anything is logged in `roads`.
    if (ep == "update_order") {
        Json b;
        try {
            b = r.json();
        } catch (const std::exception &) {
            return Reply::json(Json{{"success", 0}, {"message", "body unreadable"}});
        }
        const std::string id = textOf(b, "order_id");
        roads.emplace_back(ep, id);
        Held *h = find(id);
        if (!h) return Reply::json(Json{{"success", 0}, {"message", "No order found"}});
        h->updates.push_back(b);
        // The ids arrive as one comma-separated text: "L9001-1,L9001-3" closes the first and third
        // line. Ids the order does not have match nothing and change nothing.
        std::set<std::string> out;
        std::stringstream ids(textOf(b, "order_detail_ids"));
        for (std::string s; std::getline(ids, s, ',');) out.insert(s);
        for (Json &l : h->detail["order_details"])
            if (out.count(textOf(l, "orderdetailid"))) l["status"] = "3";
        // Totals are the till's own figures, stored unchecked; a total the body leaves out keeps
        // its old value. afterUpdate compares them with the ledger.
        for (const char *k : {"grand_total", "total_amt", "discount", "bill_amt_discount", "rounding_json"})
            if (b.contains(k)) h->detail[k] = asText(b[k]);
        // The tax rows are replaced as a whole, so a tax no longer in the body disappears from the
        // order. Without a list in the body the old rows stay.
        if (b.contains("taxes") && b["taxes"].is_array()) {
            Json taxes = Json::array();
            for (const Json &t : b["taxes"]) taxes.push_back(textMembers(t));
            h->detail["taxes_data"] = taxes;
        }
        return ok();
    }
    if (ep == "part_payment_update") {
        const std::string id = form("order_id");
        roads.emplace_back(ep, id);
        Held *h = find(id);
        if (!h) return Reply::json(Json{{"success", 0}, {"message", "No order found"}});
        h->parts.push_back(formJson());
        // The new text replaces the earlier parts, so the till has to send the full list, the
        // first part included. completeRoad adds up that list and compares it with the bill.
        h->detail["part_payment_amt"] = form("part_payment_amt");
        h->detail["part_payment_flag"] = "no";
        return ok();
    }
    return std::nullopt;
}

// --- the driver's side -------------------------------------------------------------------

namespace {



// Finds an open dialog by the object name of its content, not of its host. A host without content
// is passed over, and nullptr means that no such dialog is open at this moment, so callers poll
// it.
DialogHost *hostNamed(const char *name)
{
    for (DialogHost *h : DialogHost::openHosts())
        if (h->content() && h->content()->objectName() == QLatin1String(name)) return h;
    return nullptr;
}

// A null widget is ignored, so a lookup can be passed straight in; a row that was not found then
// shows up later as a difference in what the till sends.
void tapWidget(QWidget *w)
{
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The kinds are tried from the most special to the plainest: the filled button has its real button
// inside, a plain button is clicked directly, and anything else gets a mouse click in its middle.
// True means the widget was found, not that it acted, since a disabled QAbstractButton ignores
// click().
bool pressNamed(QWidget *root, const char *name)
{
    QWidget *w = root ? root->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    if (!w) return false;
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) {
        filled->button()->click();
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return true;
    }
    tapWidget(w);
    return true;
}

} // namespace

// Without a WHERE clause this reaches every dish, so all of them start at 500 whatever the day did
// to their stock before. It must run before the first catalogueStock reading that a check compares
// with.
void DayFixture::trackAllStock()
{
    SQLite::Database &db = DBCuisine::db().database();
    db.exec("UPDATE tblDishItemNew SET trackstock = 'true', extra2 = 'composite_item', currrentstock = '500'");
    KeyConst::saveString(QStringLiteral("truck_inv"), QStringLiteral("true"));
}

// Reads the till's own database for each item of the ledger's catalogue. An item without a row is
// left out, and checkStock looks up the items of one reading in a later one with at(), so rows
// must not disappear in between.
std::map<int, double> DayFixture::catalogueStock() const
{
    std::map<int, double> s;
    for (const CatalogueItem &it : ledger.catalogue)
        if (const std::optional<RowMap> row = DBDishes::getItemById(QString::number(it.id)))
            s[it.id] = rec::colTextForm(*row, "currrentstock").toDouble();
    return s;
}

// The screen is returned even when it failed to open, so callers check for failure before using
// it. It has two owners, the pointer and the window: the pointer has to go first, and the screen's
// destructor then takes it off the window's children.
std::unique_ptr<OrderDetailScreen> openOrderDetail(QWidget &window, const std::string &id, const FailWith &fail)
{
    auto d = std::make_unique<OrderDetailScreen>(QString::fromStdString(id), [] {});
    // Setting a widget's parent hides it, so show() has to come after this.
    d->setParent(&window);
    d->resize(800, 1000);
    d->show();
    OrderDetailScreen *raw = d.get();
    // The wait covers both the order and the settings, so that a tap does not come before the
    // screen has read what it works with.
    if (!testenv::waitUntil([&] { return raw->order().has_value() && raw->settingsRead(); }))
        fail("the detail of " + id + " did not open");
    return d;
}

// Opens the more-options sheet and taps the button named "sheet_" plus the action. The task
// returned is the sheet's own and is still running; callers wait on its `done` to learn that the
// action has ended. A null result has two meanings: the sheet did not open, which is reported as a
// failure, or the order does not offer the action, which is not.
std::shared_ptr<Running> tapSheetAction(OrderDetailScreen *d, const char *action, const FailWith &fail)
{
    auto sheet = inBackground(d->openBtnSheet());
    DialogHost *h = nullptr;
    if (!testenv::waitUntil([&] { return (h = hostNamed("OrderActionSheet")) != nullptr; })) {
        fail("the more-options sheet did not open");
        return nullptr;
    }
    auto *b = h->content()->findChild<QPushButton *>(QStringLiteral("sheet_") + QString::fromLatin1(action));
    if (!b) {
        // An action that is not offered leaves the sheet open, so it is closed and its task is
        // awaited; otherwise it would still be there for the next road.
        h->closeWith(std::nullopt);
        testenv::waitUntil([&] { return sheet->done; });
        return nullptr;
    }
    b->click();
    return sheet;
}

// An order of the book as the customer knows it: the lines bought (in the
// server's line order), what the bill came to and what was paid, the units
// handed back and the lines taken out.
struct Kept {
    // `id` is the server's number for the order, `no` the bill number. Copies filed for another
    // till carry the source's bill number with "-B" or "-D" added.
    std::string id, no;
    // lines, lineIds and out run in step: index i stands for the same server line in all three, so
    // they must be filled and reordered together.
    std::vector<LedgerLine> lines;
    std::vector<std::string> lineIds;
    // The bill as it stands now. An update replaces it with the total the till sent, while `sold`
    // keeps the amount before charges and updates.
    Minor grand = 0;
    // An update lowers this by its refund and a completed part payment sets it to the sum of the
    // parts. Returns leave it alone and are counted in returnedMoney, so what is still paid is
    // paid less returnedMoney.
    Minor paid = 0;
    // Filled by the ledger's total and used by the checks as their allowance, one minor unit for
    // each rounding.
    int roundings = 0;
    bool partPaid = false, unpaid = false, cancelled = false;
    Minor sold = 0;              // the bill as it was sold
    Minor charges = 0;           // the order's charges beyond its goods (a delivery, a mode's charge)
    std::map<int, int64_t> back; // units handed back, by item
    Minor returnedMoney = 0;     // what the returns gave back
    std::vector<bool> out;       // taken out by an update
};

// Plays the roads of one day. Every road follows the same course: note how much the server has
// recorded, drive the screen, look at what was recorded since, compare it with the order's Kept
// and only then carry the change over to that Kept. The next road is judged by the result, so a
// road that skips this last step would make correct later refunds look wrong.
struct DayFixture::AfterRoads {
    DayFixture &f;
    // The choices of the main roads are drawn from here in the order the code runs, so an added or
    // moved draw changes every choice after it for the same seed.
    std::mt19937_64 rng;
    // Adding an order may move the elements, which ends references and pointers into the vector.
    // The roads therefore find an order again through keptOf and its id.
    std::vector<Kept> kept;
    QWidget window;
    Navigator nav;
    std::optional<QCoro::Task<void>> base;
    bool stockTracked = false;
    // The second till's return screen, left open while this till acts.
    QPointer<QWidget> aside;

    template <typename T>
    T *shown() const
    {
        // Searches by the type of the content, leaving out `aside`. Without that exception the
        // first till's return road could pick up the return screen the second till has left open.
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *c = qobject_cast<T *>(h->content()); c && c != aside.data()) return c;
        return nullptr;
    }

    explicit AfterRoads(DayFixture &day, uint64_t seed) : f(day), rng(seed) {}

    // Draws from 0 to n - 1, so n must be at least 1; callers check for an empty list first or
    // raise n to 1.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    const Outlet &outlet() const { return f.ledger.outlet; }
    std::string money(Minor m) const { return f.money(outlet().toMajor(m)); }
    Minor minor(double v) const { return outlet().toMinor(v); }
    Minor minorOf(const Json &o, const char *k) const { return minor(numberOf(o, k)); }

    // What a line of the ledger cost the customer, all its units.
    double lineTotal(const LedgerLine &l) const
    {
        // The unit price has tax in it and the discount comes off that. Three units at 10.00 with
        // 10 percent off come to 30.00 - 3.00 = 27.00.
        const double unit = f.ledger.item(l.item).unitWithTax(outlet());
        double t = unit * double(l.qty);
        if (l.discount.kind == LineDiscount::Kind::percent) t -= t * l.discount.value / 100.0;
        else if (l.discount.kind == LineDiscount::Kind::perUnit) t -= std::min(l.discount.value, unit) * double(l.qty);
        // The line's share of a bill discount is held per unit and comes off after the line's own
        // discount.
        if (l.fromBill) t -= l.billOff * double(l.qty);
        return t;
    }
    // Each unit bears an equal part of the discounts: the 27.00 of three units make 9.00. A line
    // without units gives 0 instead of a division by zero.
    double unitPrice(const LedgerLine &l) const { return l.qty > 0 ? lineTotal(l) / double(l.qty) : 0; }
    // Takes the tax out of a price that includes it: at a rate of 5, a line of 105.00 carries 105
    // * 5 / 105 = 5.00.
    double lineTax(const LedgerLine &l) const
    {
        const double r = f.ledger.item(l.item).rate;
        return lineTotal(l) * r / (100.0 + r);
    }
    double backValue(const Kept &k, bool dearestFirst = false) const
    {
        // Units handed back, each at its line's price, lines of an item in
        // order (dearestFirst: the dearest lines first, as a till that knows
        // returns only by item must count them).
        double v = 0;
        // Both lists are copies: the units are used up while counting, and sorting k.lines itself
        // would break its pairing with lineIds and out.
        std::map<int, int64_t> left = k.back;
        std::vector<LedgerLine> lines = k.lines;
        if (dearestFirst)
            std::stable_sort(lines.begin(), lines.end(),
                             [&](const LedgerLine &a, const LedgerLine &b) { return unitPrice(a) > unitPrice(b); });
        for (const LedgerLine &l : lines) {
            // Take an item sold as 2 units at 9.00 and, on a later line, 1 unit at 10.00, with one
            // unit back. In line order that unit is worth 9.00, with dearestFirst 10.00. Units a
            // line cannot cover move on to the next line of the item.
            const int64_t n = std::min<int64_t>(left[l.item], l.qty);
            left[l.item] -= n;
            v += unitPrice(l) * double(n);
        }
        return v;
    }
    // Looked up by id on each call; nullptr means the server no longer holds the order, which
    // checkBook reports as a failure.
    OrderBookServer::Held *server(const Kept &k)
    {
        auto it = f.outlet.held.find(k.id);
        return it == f.outlet.held.end() ? nullptr : &it->second;
    }
    Kept *keptOf(const std::string &id)
    {
        for (Kept &k : kept)
            if (k.id == id) return &k;
        return nullptr;
    }

    // --- the day's order book ---------------------------------------------------------
    bool learnTheBook()
    {
        // Goes from the server's orders to the ledger's sales and keeps those whose figures the
        // roads can follow. An order left out is simply not played; one that belongs to no known
        // sale is a failure. False is returned only after a failure has been reported, so an empty
        // `kept` with true just means a day with nothing to play.
        for (auto &[id, h] : f.outlet.held) {
            const std::string no = textOf(h.detail, "order_no");
            const Sale *sale = nullptr;
            for (const Sale &s : f.ledger.sales)
                if (s.orderNo == no) sale = &s;
            bool elsewhere = false;
            for (const Ledger::Elsewhere &e : f.ledger.elsewhere) elsewhere |= e.orderNo == no;
            if (elsewhere) continue; // an online order's or a client counter's, not this counter's sale
            if (!sale) return f.fail("identity", "the server holds order " + id + " (" + no + ") of no sale"), false;
            // The roads take sales paid whole in one tender or in parts: what
            // was paid is then the bill (points, wallets, tips, charges and
            // part payments have their own figures).
            if (sale->tender != tNone || !sale->partner.empty() || sale->tip != 0) continue;
            // Weighed lines go back by weight, which the roads' ledger does not follow.
            bool weighed = false;
            for (const LedgerLine &l : sale->cart.lines) weighed |= l.weight > 0;
            if (weighed) continue;
            // Nor do they follow an offer's free units (a return of a paid unit
            // may take the free one with it).
            bool offered = false;
            for (const CatalogueItem &c : f.ledger.catalogue) offered |= f.ledger.freeUnits(sale->cart, c.id) > 0;
            if (offered) continue;
            kept.push_back(keptFor(id, *sale, h.detail));
            if (f.failed()) return false;
        }
        return true;
    }
    // Joins the ledger's view of a sale with the server's. Prices, quantities and the amount paid
    // come from the ledger, while line ids, line order and the mode's charge come from the held
    // detail.
    Kept keptFor(const std::string &id, const Sale &s, const Json &detail)
    {
        Kept k;
        k.id = id;
        k.no = textOf(detail, "order_no");
        const double total = f.ledger.total(s.cart, &k.roundings);
        k.sold = minor(total);
        // The mode's charge as the stored order carries it: it stays on the
        // order through an update and on every copy taken of it.
        k.charges = f.addedOnTop(detail);
        k.grand = k.sold + k.charges;
        k.paid = minor(s.expected);
        // The server's lines in their order, each the ledger's line of its item and rank.
        std::map<int, int> rank;
        // A dish may stand on several lines with different discounts, so the dish id alone does
        // not identify one. The server's second line of a dish is paired with the ledger's second
        // line of it, and so on.
        for (const Json &l : detail["order_details"]) {
            const int item = std::atoi(textOf(l, "dishid").c_str());
            int r = rank[item]++;
            const LedgerLine *found = nullptr;
            // The countdown picks the line without leaving the loop. For rank 1 the first match
            // sees 1, the second sees 0 and is taken, and a third sees -1, so it cannot replace
            // the one found.
            for (const LedgerLine &c : s.cart.lines)
                if (c.item == item && r-- == 0) found = &c;
            // The record is returned half filled here; learnTheBook looks for a failure right
            // after the call and stops the day.
            if (!found) {
                f.fail("identity", "order " + id + " holds a line of " + f.ledger.item(item).name + " the sale did not have");
                return k;
            }
            k.lines.push_back(*found);
            k.lineIds.push_back(textOf(l, "orderdetailid"));
            k.out.push_back(false);
        }
        // The loop above finds lines the server has and the sale does not. Comparing the counts
        // finds the reverse, a line of the sale missing on the server.
        if (k.lines.size() != s.cart.lines.size())
            f.fail("identity", "order " + id + " holds " + std::to_string(k.lines.size()) + " lines, the sale had " +
                                   std::to_string(s.cart.lines.size()));
        return k;
    }
    // An order another till took of the same goods, unpaid or paid in part.
    void fileFromAnotherTill(bool partPaid)
    {
        // A copy of one of this till's own sales, not of another till's copy.
        std::vector<const Kept *> own;
        for (const Kept &k : kept)
            if (!k.unpaid && !k.partPaid && k.no.find("-B") == std::string::npos) own.push_back(&k);
        // Drawn over all of `kept`, and before the check for an empty list, so the draw is made
        // either way. `kept` itself must not be empty; play() returns earlier in that case.
        const size_t drawn = size_t(pick(int(kept.size())));
        if (own.empty()) return;
        // A drawn order that is itself a copy is replaced by one of the till's own, picked by
        // remainder: with 4 own orders, a draw of 4 that is not one of them becomes own[4 % 4],
        // the first.
        const Kept &from = std::find(own.begin(), own.end(), &kept[drawn]) != own.end() ? kept[drawn] : *own[drawn % own.size()];
        OrderBookServer::Held *h = server(from);
        // A split order is not copied; no order is filed and the day goes on.
        if (!h || textOf(h->detail, "is_split") == "yes") return;
        Json d = h->detail;
        d["order_no"] = from.no + "-B";
        d["cust_name"] = "";
        Minor part = 0;
        if (partPaid) {
            // One, two or three fifths of the bill in whole minor units: for 1000 and a draw of 1
            // the part is 1000 * 2 / 5 = 400. The lower bound of 1 keeps the division from making
            // the part zero on a very small bill.
            part = std::max<Minor>(1, from.grand * Minor(1 + pick(3)) / 5);
            d["pay_mode"] = "-2";
            d["payment_mode"] = "Part Payment";
            d["part_payment_flag"] = "yes";
            // The list of parts is stored as JSON text inside the detail, the same shape
            // completeRoad reads back from the completed payment, with an "amount" in each part.
            d["part_payment_amt"] = Json::array({Json{{"payment_mode", "1"},
                                                      {"payment_mode_text", "Cash"},
                                                      {"amount", money(part)},
                                                      {"paid_at", "2026-12-01 09:00:00"}}})
                                        .dump();
            d["payment_status"] = "partial";
        } else {
            d["pay_mode"] = "-1";
            d["payment_mode"] = "";
            d["payment_status"] = "unpaid";
            d["part_payment_flag"] = "no";
            d["part_payment_amt"] = "";
        }
        d["cash"] = "";
        d["return_cash"] = "";
        OrderBookServer::Held &n = f.outlet.fileHeld(d);
        // The copy takes over `out`, `cancelled` and `grand` from its source as they stand. This
        // holds because play() files these orders before any road has run; fileDelivery runs after
        // the roads and has to reset them.
        Kept k = from;
        k.id = n.orderId;
        k.no = from.no + "-B";
        k.paid = part;
        k.back.clear();
        k.returnedMoney = 0;
        k.partPaid = partPaid;
        k.unpaid = !partPaid;
        // fileHeld gave the copy's lines new ids. With the source's ids left in place, updateRoad
        // would look for rows that the copy's screen does not have.
        k.lineIds.clear();
        for (const Json &l : n.detail["order_details"]) k.lineIds.push_back(textOf(l, "orderdetailid"));
        kept.push_back(k);
        f.step(std::string("another till's order ") + k.no + " (" + n.orderId + ") on the server, " +
               (partPaid ? "paid " + money(part) + " of " + money(k.grand) : "unpaid"));
    }
    // A delivery another till took and was paid for in full: its delivery
    // charge stays on it whatever lines go back.
    Kept *fileDelivery(std::mt19937_64 &g)
    {
        // Draws from the generator passed in, not from `rng`, and needs at least one order in
        // `kept`. The source may be any of them, copies of another till included.
        const Kept &from = kept[size_t(std::uniform_int_distribution<int>(0, int(kept.size()) - 1)(g))];
        // As the sale was first sent, whatever roads it took since.
        Json d;
        for (const auto &[key, e] : f.outlet.book)
            if (key.second == from.no) d = f.outlet.detailOf(e.order);
        // The order book knows uploads only. For a source that is itself another till's copy no
        // bill number matches, d stays null and no delivery is filed.
        if (!d.is_object() || textOf(d, "is_split") == "yes") return nullptr;
        const Minor charge = outlet().unit() * Minor(std::uniform_int_distribution<int>(1, 9)(g));
        // The sale's mode charge, if any, comes along on the copy.
        const Minor carried = f.addedOnTop(d);
        d["order_no"] = from.no + "-D";
        d["cust_name"] = "";
        d["pay_mode"] = "1";
        d["payment_mode"] = "Cash";
        d["delivery_charge"] = money(charge);
        // Built from the bill as sold, because an update may have lowered the source's `grand`
        // since. With 100.00 sold, 2.00 carried and a charge of 5.00, total and cash are both
        // 107.00.
        d["grand_total"] = money(from.sold + carried + charge);
        d["cash"] = money(from.sold + carried + charge);
        d["return_cash"] = "0";
        OrderBookServer::Held &n = f.outlet.fileHeld(d);
        Kept k = from;
        k.id = n.orderId;
        k.no = from.no + "-D";
        // Only the carried charge and the delivery charge go in here; the goods stay in `sold`.
        // afterUpdate starts from this figure, so it expects the delivery charge to remain after
        // lines are taken out.
        k.charges = carried + charge;
        k.back.clear();
        k.returnedMoney = 0;
        k.out.assign(k.lines.size(), false);
        k.cancelled = k.partPaid = k.unpaid = false;
        k.grand = from.sold + k.charges;
        k.paid = k.grand;
        k.lineIds.clear();
        for (const Json &l : n.detail["order_details"]) k.lineIds.push_back(textOf(l, "orderdetailid"));
        kept.push_back(k);
        f.step("another till's delivery " + k.no + " (" + n.orderId + ") on the server, paid " + money(k.grand) +
               " with a delivery charge of " + money(charge));
        // Good until the next order is added to `kept`; play() takes the id from it at once.
        return &kept.back();
    }
    void trackStock()
    {
        f.trackAllStock();
        // Until this is set, checkStock returns without comparing anything.
        stockTracked = true;
    }
    std::map<int, double> stock() const { return f.catalogueStock(); }
    // Expects every item at its earlier stock plus the units in `back`: 500 with 2 back must
    // become 502. An empty `back` therefore demands that nothing moved, as after a return or a
    // cancel that was not sent.
    void checkStock(const std::map<int, double> &before, const std::map<int, int64_t> &back, const std::string &road)
    {
        if (f.failed() || !stockTracked) return;
        auto matches = [&] {
            const std::map<int, double> now = stock();
            for (const auto &[item, was] : before) {
                auto b = back.find(item);
                const double want = was + double(b == back.end() ? 0 : b->second);
                if (std::fabs(now.at(item) - want) > 1e-9) return false;
            }
            return true;
        };
        // The stock may be written after the road's answer, so the comparison is repeated for a
        // while. Only when that runs out is the stock read once more, to name the first item that
        // is off.
        if (testenv::waitUntil(matches, 3000)) return;
        const std::map<int, double> now = stock();
        for (const auto &[item, was] : before) {
            auto b = back.find(item);
            const int64_t want = b == back.end() ? 0 : b->second;
            if (std::fabs(now.at(item) - was - double(want)) > 1e-9)
                return f.fail("refunds", road + ": " + f.ledger.item(item).name + " stock went from " + trimmed(was) + " to " +
                                             trimmed(now.at(item)) + ", " + std::to_string(want) + " units came back");
        }
    }

    // --- screens -------------------------------------------------------------------------
    std::unique_ptr<OrderDetailScreen> openDetail(const Kept &k)
    {
        return openOrderDetail(window, k.id, [this](const std::string &d) { f.fail("order detail", d); });
    }
    std::shared_ptr<Running> tapAction(OrderDetailScreen *d, const char *action)
    {
        return tapSheetAction(d, action, [this](const std::string &m) { f.fail("order detail", m); });
    }
    void closeAll()
    {
        // Repeated, so a dialog that opens while another is being closed is caught on a later
        // pass. The second till's screen in `aside` stays open, and the pages above the first are
        // taken off the navigator last.
        for (int i = 0; i < 5; ++i)
            for (DialogHost *h : DialogHost::openHosts())
                if (!aside || h->content() != aside.data()) h->closeWith(std::nullopt);
        while (nav.depth() > 1) nav.pop();
    }
    // Callers note the number of toasts before a road and pass it here, so the text holds only
    // what the till said during that road.
    std::string toasts(size_t from) const
    {
        std::string t;
        const std::vector<QString> all = f.feedback.toasts();
        for (size_t i = from; i < all.size(); ++i) t += " [" + all[i].toStdString() + "]";
        return t;
    }

    // --- the roads ---------------------------------------------------------------------------
    // Requests of a kind sent for the order since `from`.
    int sent(size_t from, const char *ep, const std::string &id) const
    {
        int n = 0;
        for (size_t i = from; i < f.outlet.roads.size(); ++i)
            if (f.outlet.roads[i].first == ep && f.outlet.roads[i].second == id) ++n;
        return n;
    }
    // Identity: every request since `from` names the order the road was
    // opened for (or none: a customer, a credit).
    void sameOrder(size_t from, const Kept &k, const std::string &road)
    {
        if (f.failed()) return;
        for (size_t i = from; i < f.outlet.roads.size(); ++i)
            if (!f.outlet.roads[i].second.empty() && f.outlet.roads[i].second != k.id)
                return f.fail("identity", road + " on order " + k.id + " sent " + f.outlet.roads[i].first + " for order " +
                                              f.outlet.roads[i].second);
    }

    // Return / Refund: some units of some lines, in cash or as store credit.
    // `stale`: a return screen opened earlier (the second till's) is used.
    void returnRoad(Kept &k, OrderDetailScreen *d, const std::string &who, SaleReturnScreen *stale = nullptr,
                    std::shared_ptr<Running> staleTask = nullptr)
    {
        // Positions taken before the first tap: whatever lies beyond them in the log and the
        // toasts belongs to this road.
        const size_t from = f.outlet.roads.size();
        const size_t toastFrom = f.feedback.toasts().size();
        const bool credit = chance(0.4);
        // Tapping early makes sense only on an order that has returns the screen does not know
        // yet. The chance is drawn before that is checked, so the draw does not depend on it; with
        // a stale screen nothing is drawn.
        const bool early = !stale && chance(0.3) && !k.back.empty();
        std::shared_ptr<Running> task = staleTask;
        SaleReturnScreen *s = stale;
        if (!s) {
            // Has to be in place before the tap opens the screen. It is cleared again on the
            // refused paths and once the returns have arrived, or later readings would be slow
            // too.
            if (early) f.outlet.returnsDelayMs = 400;
            task = tapAction(d, "retailReturn");
            if (!task) {
                f.outlet.returnsDelayMs = 0;
                f.step(who + ": Return / Refund on " + k.id + " not offered");
                return;
            }
            // Either the screen appears or the task ends without one, which is how a refusal
            // looks.
            testenv::waitUntil([&] { return (s = shown<SaleReturnScreen>()) != nullptr || task->done; });
        }
        if (!s) {
            f.outlet.returnsDelayMs = 0;
            f.step(who + ": Return / Refund on " + k.id + " refused:" + toasts(toastFrom));
            checkRefused(k, from, "the return", "create_sale_return");
            return;
        }
        OrderBookServer::Held *h = server(k);
        // What the screen offers: the open lines (not taken out), in order.
        std::vector<size_t> open;
        // Position i on the screen is line open[i] of the order. With the second of three lines
        // taken out, open is {0, 2}, and the screen's second row is the order's third line.
        for (size_t i = 0; i < k.lines.size(); ++i)
            if (!k.out[i]) open.push_back(i);
        const int offered = int(s->quantities().size());
        // A screen opened before this till's road is not held to this count, since it shows the
        // order as it was then.
        if (!stale && offered != int(open.size())) {
            f.fail("identity", who + ": the return of " + k.id + " offers " + std::to_string(offered) + " lines, the order has " +
                                   std::to_string(open.size()) + " open");
            return;
        }
        std::map<QString, int> serverBack;
        if (h)
            for (const auto &[dish, n] : h->returned) serverBack[QString::fromStdString(dish)] = n;
        // The cashier taps + on some lines: now and then before the earlier
        // returns are known (the server slow), up to what the line sold.
        std::vector<int> picks(size_t(offered), 0);
        std::string line = who + ": Return / Refund on " + k.id + (early ? " (tapped before the earlier returns came)" : "") +
                           (stale ? " (a screen opened before)" : "") + ":";
        // A cashier looks at the lines once the earlier returns are shown.
        if (!early && !stale) testenv::waitUntil([&] { return s->returned() == serverBack; }, 3000);
        // Between one and `offered` rounds, each on a line drawn anew. The same line can come up
        // twice, and its taps then add up.
        const int lines = 1 + pick(std::max(1, offered));
        for (int n = 0; n < lines && offered > 0; ++n) {
            const int i = pick(offered);
            const LedgerLine &l = k.lines[open.size() > size_t(i) ? open[size_t(i)] : 0];
            const int want = 1 + pick(int(std::max<int64_t>(1, l.qty)));
            for (int t = 0; t < want; ++t) {
                // Row and button are looked up for every tap, so nothing is held over a click that
                // may redraw them. A disabled plus is left alone, which is why the number of taps
                // says nothing certain about the units chosen.
                QWidget *row = s->findChild<QWidget *>(QStringLiteral("line_") + QString::number(i));
                auto *plus = row ? row->findChild<QAbstractButton *>(QStringLiteral("plus")) : nullptr;
                if (plus && plus->isEnabled()) plus->click();
            }
        }
        if (early) {
            testenv::waitUntil([&] { return s->returned() == serverBack; }, 5000);
            f.outlet.returnsDelayMs = 0;
        }
        // The choice is read back from the screen after the earlier returns are known, because the
        // screen may have held a line to fewer units than were tapped.
        for (int i = 0; i < offered; ++i) picks[size_t(i)] = s->quantities()[size_t(i)];
        for (int i = 0; i < offered; ++i)
            if (picks[size_t(i)] > 0) line += " " + std::to_string(picks[size_t(i)]) + " x line " + std::to_string(i + 1);
        line += credit ? ", store credit" : ", cash";
        f.step(line);
        if (credit) {
            if (auto *chip = s->findChild<QAbstractButton *>(QStringLiteral("mode_store_credit"))) chip->click();
            QVariantMap c;
            c.insert(QStringLiteral("phone"), QStringLiteral("9000000%1").arg(k.id.c_str()));
            c.insert(QStringLiteral("name"), QStringLiteral("Customer of %1").arg(k.id.c_str()));
            // The answer for the customer dialog has to be waiting before the refund button is
            // pressed. It is cleared after the road, so an unused one cannot answer a dialog of a
            // later road.
            DialogScript::push(QStringLiteral("CustomerForCreditDialog"), QVariant(c));
        }
        const size_t creditsBefore = f.outlet.credits.size();
        const size_t returnsBefore = h ? h->returns.size() : 0;
        // k.back grows while the return is being checked, so the units had before are taken from
        // this copy.
        const std::map<int, int64_t> backBefore = k.back;
        const std::map<int, double> stockBefore = stock();
        // Becomes null when the screen is destroyed, which tells the waits below that the till has
        // closed it; `s` itself must not be used after that.
        QPointer<SaleReturnScreen> guard(s);
        pressNamed(s, "refundButton");
        // Any of three signs ends the first wait: the screen closed, a return recorded, or a
        // toast. The second wait gives the till time to close the screen after the record, or to
        // report a lost answer.
        testenv::waitUntil([&] { return !guard || (h && h->returns.size() > returnsBefore) || f.feedback.toasts().size() > toastFrom; },
                           5000);
        testenv::waitUntil([&] { return !guard || f.lostSaid(toastFrom); }, 3000);
        if (guard) closeAll();
        if (task) testenv::waitUntil([&] { return task->done; }, 5000);
        DialogScript::clear();
        // Without a record the order stays as it was; the till may rightly have refused, so this
        // is a step in the log and not a failure.
        if (!h || h->returns.size() == returnsBefore) {
            f.step("  no return recorded:" + toasts(toastFrom));
            return;
        }
        const Json &form = h->returns.back();
        if (k.cancelled) return f.fail("refunds", who + ": a return of " + k.id + " was recorded after it was cancelled");
        if (k.unpaid || k.partPaid)
            return f.fail("refunds", who + ": a return of " + k.id + " was recorded on a bill not paid in full (paid " +
                                             money(k.paid) + " of " + money(k.grand) + ")");
        // The units sent: no more than the customer still had of each item,
        // each at its line's sold price.
        Json items;
        try {
            items = Json::parse(textOf(form, "items_json"));
        } catch (const std::exception &) {
            return f.fail("refunds", "the return's items cannot be read");
        }
        std::map<int, int64_t> sentUnits;
        Minor sum = 0;
        std::vector<size_t> picked;
        for (int i = 0; i < offered; ++i)
            if (picks[size_t(i)] > 0 && size_t(i) < open.size()) picked.push_back(open[size_t(i)]);
        size_t cursor = 0;
        for (const Json &it : items) {
            const int item = std::atoi(textOf(it, "dish_id").c_str());
            const int64_t qty = int64_t(numberOf(it, "qty"));
            sentUnits[item] += qty;
            // The line the entry is for: the items go in the order of the
            // lines picked (one held to nothing is left out).
            const LedgerLine *l = nullptr;
            // The cursor only moves forward, so a picked line is used at most once and two lines
            // of the same item, sold at different prices, are met in order.
            while (cursor < picked.size() && !l) {
                const size_t i = picked[cursor++];
                if (k.lines[i].item == item) l = &k.lines[i];
            }
            if (!l) return f.fail("identity", who + ": the return of " + k.id + " sends " + f.ledger.item(item).name +
                                                  ", which the order does not have open");
            const Minor price = minor(numberOf(it, "price")), want = minor(unitPrice(*l));
            // Two minor units are allowed, or one for each rounding on the bill if that is more.
            if (std::llabs(price - want) > std::max(2, k.roundings))
                return f.fail("refunds", who + ": " + f.ledger.item(item).name + " goes back at " + textOf(it, "price") +
                                             " a unit, it sold at " + money(want) + " (order " + k.id + ")");
            sum += Minor(qty) * price;
        }
        for (const auto &[item, qty] : sentUnits) {
            int64_t sold = 0;
            for (size_t i = 0; i < k.lines.size(); ++i)
                if (!k.out[i] && k.lines[i].item == item) sold += k.lines[i].qty;
            // Counted by item over the open lines: 3 sold and 1 handed back before leave 2, so a
            // second till that still sends 3 from its old copy fails here.
            const int64_t had = sold - (backBefore.count(item) ? backBefore.at(item) : 0);
            if (qty > had)
                return f.fail("refunds", who + ": " + std::to_string(qty) + " units of " + f.ledger.item(item).name +
                                             " returned on " + k.id + ", the customer had " + std::to_string(had) + " left");
            k.back[item] += qty;
        }
        const Minor refund = minorOf(form, "refund_amount");
        // The sum here takes each unit at its price in minor units; the till
        // rounds the whole refund once (and a unit's price may have been
        // rounded down), so n units may come to up to n minor units apart.
        // What was paid bounds every refund in checkBook.
        int64_t units = 0;
        for (const auto &[item, qty] : sentUnits) units += qty;
        if (refund > sum + 1 + Minor(units) || refund < sum - 1 - Minor(units))
            return f.fail("refunds", who + ": the return of " + k.id + " refunds " + textOf(form, "refund_amount") +
                                         ", its units come to " + money(sum));
        // Store credit added is the refund taken as store credit, once.
        const bool asCredit = textOf(form, "refund_mode") == "store_credit";
        // Credits since the refund button was pressed, so a credit of an earlier return is not
        // counted again.
        const size_t added = f.outlet.credits.size() - creditsBefore;
        if (asCredit != credit)
            return f.fail("refunds", who + ": a return asked as " + (credit ? "store credit" : "cash") + " was sent as " +
                                         textOf(form, "refund_mode"));
        // A return whose answer was lost is not known to the till: it credits nothing.
        const size_t due = f.answerLost("create_sale_return") ? 0 : 1;
        if (asCredit && (added != due || (due && minorOf(f.outlet.credits.back(), "amount") != refund)))
            return f.fail("refunds", who + ": a store credit return of " + money(refund) + " added " + std::to_string(added) +
                                         " credits" + (added ? " of " + textOf(f.outlet.credits.back(), "amount") : ""));
        if (!asCredit && added != 0) return f.fail("refunds", who + ": a cash return added a store credit");
        // Added only after the amounts have been checked. afterCancel and afterUpdate take this
        // off what may still be refunded.
        k.returnedMoney += refund;
        // A return must leave the stock unchanged in this book. The units stay missing from the
        // stock until a cancel or an update brings back whole lines.
        checkStock(stockBefore, {}, "a return");
        sameOrder(from, k, who + ": the return");
    }

    void checkRefused(const Kept &k, size_t from, const char *road, const char *ep)
    {
        // A refusal at the till has to come before the request. If the server has seen one for
        // this order since `from`, the till told the cashier one thing and did another.
        if (sent(from, ep, k.id)) f.fail("refunds", std::string(road) + " of " + k.id + " was sent and refused");
    }

    // Cancel: stock back or not; a refund of what is still paid.
    void cancelRoad(Kept &k, OrderDetailScreen *d, const std::string &who)
    {
        const size_t from = f.outlet.roads.size();
        const size_t toastFrom = f.feedback.toasts().size();
        OrderBookServer::Held *h = server(k);
        const size_t cancelsBefore = h ? h->cancels.size() : 0;
        // Drawn before the tap, so a cancel that is not offered uses up the same draw as one that
        // is.
        const bool stockBack = chance(0.6);
        const std::map<int, double> stockBefore = stock();
        auto task = tapAction(d, "cancelOrder");
        if (!task) {
            f.step(who + ": Cancel on " + k.id + " not offered");
            return;
        }
        CancelOrderDialog *c = nullptr;
        testenv::waitUntil([&] { return (c = shown<CancelOrderDialog>()) != nullptr || task->done; });
        if (!c) {
            f.step(who + ": Cancel on " + k.id + " refused:" + toasts(toastFrom));
            return;
        }
        f.step(who + ": Cancel " + k.id + ", refund shown " + c->refundShown().toStdString() +
               (stockBack ? ", stock back" : ", stock not back"));
        c->chooseInventory(stockBack ? QStringLiteral("yes") : QStringLiteral("no"));
        // The refund's mode is asked for only when the dialog has money to give back, and the
        // first one is taken.
        if (c->refundsMoney()) pressNamed(c, "mode0");
        pressNamed(c, "submit");
        testenv::waitUntil([&] { return task->done || f.lostSaid(toastFrom); }, 8000);
        closeAll();
        // A dialog left open by a lost answer ends its tap once closed.
        testenv::waitUntil([&] { return task->done; }, 3000);
        // Nothing recorded means that no stock may have come back either, even if the dialog was
        // told to return it.
        if (!h || h->cancels.size() == cancelsBefore) {
            f.step("  not cancelled:" + toasts(toastFrom));
            checkStock(stockBefore, {}, "a cancel not sent");
            return;
        }
        // A till that got no answer does not know the order was cancelled.
        afterCancel(k, h->cancels.back(), stockBack && !f.answerLost(), stockBefore, who + ": the cancel");
        sameOrder(from, k, who + ": the cancel");
    }
    // Shared by the cancel road and by an update that takes out every line, since the till sends a
    // cancel for both.
    void afterCancel(Kept &k, const Json &form, bool stockBack, const std::map<int, double> &stockBefore, const std::string &road)
    {
        if (k.cancelled) return f.fail("refunds", road + " of " + k.id + " was sent for an order cancelled before");
        const Minor refund = minorOf(form, "refund_amount");
        // Never more than is still paid after what returns gave back; at
        // least that less the returned units taken as the dearest of their item.
        const Minor due = std::max<Minor>(0, k.paid - k.returnedMoney);
        // Returns are known by item only, so the till may value a returned unit as the dearest of
        // its lines. With 3000 paid, 900 given back and the unit's dearest price 1000, at most
        // 2100 is due and at least 2000.
        const Minor least = std::max<Minor>(0, k.paid - minor(backValue(k, true)));
        // The allowance is one minor unit for each rounding of the bill and for each unit handed
        // back.
        int tol = k.roundings;
        for (const auto &[item, n] : k.back) tol += int(n);
        if (refund > due + tol)
            return f.fail("refunds", road + " of " + k.id + " refunds " + money(refund) + "; paid " + money(k.paid) +
                                         ", given back before " + money(k.returnedMoney));
        if (refund < std::min(due, least) - tol)
            return f.fail("refunds", road + " of " + k.id + " refunds " + money(refund) + ", short of the " + money(due) +
                                         " still paid");
        k.cancelled = true;
        std::map<int, int64_t> back;
        // Open lines come back with all the units sold, including those returned earlier, because
        // a return did not put them back into stock.
        if (stockBack)
            for (size_t i = 0; i < k.lines.size(); ++i)
                if (!k.out[i]) back[k.lines[i].item] += k.lines[i].qty;
        checkStock(stockBefore, back, road);
    }

    // Update: some lines taken out (all of them: the order cancelled).
    void updateRoad(Kept &k, OrderDetailScreen *d, const std::string &who)
    {
        const size_t from = f.outlet.roads.size();
        const size_t toastFrom = f.feedback.toasts().size();
        OrderBookServer::Held *h = server(k);
        const size_t updatesBefore = h ? h->updates.size() : 0, cancelsBefore = h ? h->cancels.size() : 0;
        const bool stockBack = chance(0.6);
        const std::map<int, double> stockBefore = stock();
        auto task = tapAction(d, "updateOrder");
        if (!task) {
            f.step(who + ": Update on " + k.id + " not offered");
            return;
        }
        UpdateOrderScreen *u = nullptr;
        // Update is a page on the navigator, not a dialog, so it is looked for there and not with
        // shown().
        testenv::waitUntil([&] { return (u = qobject_cast<UpdateOrderScreen *>(nav.topPage())) != nullptr || task->done; });
        if (!u) {
            f.step(who + ": Update on " + k.id + " refused:" + toasts(toastFrom));
            return;
        }
        std::vector<size_t> open;
        for (size_t i = 0; i < k.lines.size(); ++i)
            if (!k.out[i]) open.push_back(i);
        std::vector<size_t> taken;
        // Each open line goes out with a chance of 0.4; if none was drawn, one is chosen so that
        // the road has something to do.
        for (size_t i : open)
            if (chance(0.4)) taken.push_back(i);
        if (taken.empty() && !open.empty()) taken.push_back(open[size_t(pick(int(open.size())))]);
        std::string line = who + ": Update " + k.id + ", out:";
        for (size_t i : taken) {
            line += " " + f.ledger.item(k.lines[i].item).name;
            // Rows are named after the server's line id, for example "row_L9001-2", so lineIds
            // must be those of this very order and not of its source.
            tapWidget(u->findChild<QWidget *>(QStringLiteral("row_") + QString::fromStdString(k.lineIds[i])));
        }
        // With no line left the till asks for confirmation and cancels, so from here on the road
        // expects an entry in `cancels` and not in `updates`.
        const bool all = taken.size() == open.size();
        f.step(line + (all ? " (every line: a cancel)" : "") + (stockBack ? ", stock back" : ", stock not back"));
        if (all) DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
        pressNamed(u, "btn_continue");
        if (!all) {
            UpdatePaymentMode *p = nullptr;
            // The payment dialog appears while it may still be loading the new prices, and its
            // button is pressed only once that is over.
            testenv::waitUntil([&] { return ((p = shown<UpdatePaymentMode>()) && !p->loading()) || task->done; });
            if (!p) {
                f.step("  no re-pricing:" + toasts(toastFrom));
                closeAll();
                testenv::waitUntil([&] { return task->done; }, 5000);
                // Without the re-pricing there is no new bill, so an update_order in the log would
                // be one the cashier did not agree to.
                return checkRefused(k, from, "the update", "update_order");
            }
            pressNamed(p, "continue");
        }
        CancelOrderDialog *c = nullptr;
        // The same dialog as for a cancel asks about stock and refund. The task may also end
        // without it, and the road then goes by what the server recorded.
        testenv::waitUntil([&] { return (c = shown<CancelOrderDialog>()) != nullptr || task->done; });
        if (c) {
            c->chooseInventory(stockBack ? QStringLiteral("yes") : QStringLiteral("no"));
            if (c->refundsMoney()) pressNamed(c, "mode0");
            pressNamed(c, "submit");
        }
        testenv::waitUntil([&] { return task->done || f.lostSaid(toastFrom); }, 8000);
        closeAll();
        // A dialog left open by a lost answer ends its tap once closed.
        testenv::waitUntil([&] { return task->done; }, 3000);
        DialogScript::clear();
        if (!h) return;
        if (all) {
            if (h->cancels.size() == cancelsBefore) return f.step("  not cancelled:" + toasts(toastFrom));
            afterCancel(k, h->cancels.back(), stockBack && !f.answerLost(), stockBefore, who + ": the update taking every line out");
            return sameOrder(from, k, who + ": the update");
        }
        if (h->updates.size() == updatesBefore) {
            f.step("  not updated:" + toasts(toastFrom));
            return checkStock(stockBefore, {}, "an update not sent");
        }
        afterUpdate(k, h->updates.back(), taken, stockBack && !f.answerLost(), stockBefore, who + ": the update");
        sameOrder(from, k, who + ": the update");
    }
    void afterUpdate(Kept &k, const Json &b, const std::vector<size_t> &taken, bool stockBack,
                     const std::map<int, double> &stockBefore, const std::string &road)
    {
        if (k.cancelled) return f.fail("refunds", road + " of " + k.id + " was sent for an order cancelled before");
        // The lines named are those taken out.
        std::set<std::string> named, want;
        std::stringstream ids(textOf(b, "order_detail_ids"));
        for (std::string s; std::getline(ids, s, ',');) named.insert(s);
        for (size_t i : taken) want.insert(k.lineIds[i]);
        if (named != want) return f.fail("identity", road + " of " + k.id + " names lines " + textOf(b, "order_detail_ids"));
        // The charges stay on the bill whichever lines go, so they are counted with the lines
        // kept. Lines of 30.00 and 20.00 with a charge of 5.00, the second taken out, leave 35.00
        // and remove 20.00.
        double removed = 0, kept_ = outlet().toMajor(k.charges), tax = 0;
        // One minor unit, plus one for each line that was open, or the bill's roundings plus one
        // if that is more.
        int tol = 1;
        for (size_t i = 0; i < k.lines.size(); ++i) {
            if (k.out[i]) continue;
            tol += 1;
            if (want.count(k.lineIds[i])) removed += lineTotal(k.lines[i]);
            else {
                kept_ += lineTotal(k.lines[i]);
                tax += lineTax(k.lines[i]);
            }
        }
        tol = std::max(tol, k.roundings + 1);
        const Minor grand = minorOf(b, "grand_total"), refund = minorOf(b, "refund_amount");
        if (std::llabs(grand - minor(kept_)) > tol)
            return f.fail("the bill adds up", road + " of " + k.id + " leaves a total of " + textOf(b, "grand_total") +
                                                  ", the lines kept and the charges come to " + f.money(kept_));
        Minor taxes = 0;
        if (b.contains("taxes") && b["taxes"].is_array())
            for (const Json &t : b["taxes"]) taxes += minorOf(t, "tax_value");
        if (std::llabs(taxes - minor(tax)) > tol)
            return f.fail("the bill adds up", road + " of " + k.id + " leaves taxes of " + money(taxes) + ", the lines kept carry " +
                                                  f.money(tax));
        // The refund is what the lines taken out cost (nothing on a bill not
        // paid), less what returns gave back; never more than is still paid.
        Minor due = k.unpaid ? 0 : minor(removed);
        // On a part-paid bill only what exceeds the new total goes back. With 40.00 paid of 100.00
        // and lines worth 70.00 taken out, 30.00 remains to be paid, so 10.00 is due and not
        // 70.00.
        if (k.partPaid) due = std::min(due, std::max<Minor>(0, k.paid - grand));
        // The exact amount is compared only when no unit was handed back before. After a return
        // the upper bound below is the check that remains.
        if (k.back.empty() && std::llabs(refund - due) > tol)
            return f.fail("refunds", road + " of " + k.id + " refunds " + textOf(b, "refund_amount") +
                                         ", the lines taken out cost " + f.money(removed) + (k.unpaid ? " on a bill not paid" : ""));
        const Minor still = std::max<Minor>(0, k.paid - k.returnedMoney);
        if (refund > still + tol)
            return f.fail("refunds", road + " of " + k.id + " refunds " + money(refund) + ", only " + money(still) +
                                         " is still paid");
        std::map<int, int64_t> back;
        for (size_t i : taken) {
            k.out[i] = true;
            if (stockBack) back[k.lines[i].item] += k.lines[i].qty;
        }
        // From here on `paid` is net of this refund; checkBook adds the refunds of updates again
        // to get back to what was paid in. The new total is the till's own figure, already
        // compared above.
        k.paid = std::max<Minor>(0, k.paid - refund);
        k.grand = grand;
        checkStock(stockBefore, back, road);
    }

    // Complete Payment of a part-paid order: the balance in one mode.
    void completeRoad(Kept &k, OrderDetailScreen *d, const std::string &who)
    {
        const size_t from = f.outlet.roads.size();
        const size_t toastFrom = f.feedback.toasts().size();
        OrderBookServer::Held *h = server(k);
        const size_t before = h ? h->parts.size() : 0;
        // The confirmation is put in place before the tap, because the question may come before
        // this code has control again. The paths below clear it if it was not used.
        DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
        auto task = tapAction(d, "partial");
        if (!task) {
            DialogScript::clear();
            f.step(who + ": Complete Payment on " + k.id + " not offered");
            return;
        }
        PaymentModeDialog *p = nullptr;
        testenv::waitUntil([&] { return (p = shown<PaymentModeDialog>()) != nullptr || task->done; });
        if (p) {
            p->tapCard(0);
            p->submit();
        }
        testenv::waitUntil([&] { return task->done || f.lostSaid(toastFrom); }, 8000);
        closeAll();
        // A dialog left open by a lost answer ends its tap once closed.
        testenv::waitUntil([&] { return task->done; }, 3000);
        DialogScript::clear();
        if (!h || h->parts.size() == before) {
            f.step(who + ": Complete Payment on " + k.id + " not sent:" + toasts(toastFrom));
            return;
        }
        f.step(who + ": Complete Payment on " + k.id);
        // The flag is cleared once a completion is accepted, so a second till that completes the
        // same order from its old copy is caught here.
        if (!k.partPaid) return f.fail("tenders", who + ": a payment completed on " + k.id + ", which had no balance open");
        Json parts;
        try {
            parts = Json::parse(textOf(h->parts.back(), "part_payment_amt"));
        } catch (const std::exception &) {
            return f.fail("tenders", "the completed parts cannot be read");
        }
        Minor sum = 0;
        // The list has to hold the earlier part as well as the balance: 40.00 paid before and
        // 60.00 now make the bill of 100.00.
        for (const Json &part : parts) sum += minorOf(part, "amount");
        if (std::llabs(sum - k.grand) > k.roundings)
            return f.fail("tenders", who + ": the parts of " + k.id + " come to " + money(sum) + " once completed, the bill " +
                                         money(k.grand));
        k.paid = sum;
        k.partPaid = false;
        sameOrder(from, k, who + ": Complete Payment");
    }

    // Reorder: the cart lines handed back are the order's open lines.
    void reorderRoad(Kept &k, OrderDetailScreen *d, const std::string &who)
    {
        f.step(who + ": Reorder " + k.id);
        // Read again at the tap: a copy another till changed is refused and
        // drawn anew, and the second tap takes the order as it is now.
        std::optional<QVariantMap> now = testenv::run(d->reorderNow());
        if (!now) {
            f.step(who + ": the reorder was refused (the order changed); again");
            now = testenv::run(d->reorderNow());
        }
        if (!now) return f.fail("identity", who + ": the reorder of " + k.id + " was refused twice");
        const QVariantMap map = *now;
        std::map<int, double> got, want;
        // Quantities are added up by dish, so it does not matter whether the cart joins lines of
        // the same dish or keeps them apart.
        for (const QVariant &v : map.value(QStringLiteral("items")).toList()) {
            const DishOrderPojo l = v.value<DishOrderPojo>();
            got[l.dishid.value_or(QString()).toInt()] += l.qty.value_or(QString()).toDouble();
        }
        // Units handed back are not taken off: a reorder brings what the open lines sold. Only
        // lines taken out by an update are missing.
        for (size_t i = 0; i < k.lines.size(); ++i)
            if (!k.out[i]) want[k.lines[i].item] += double(k.lines[i].qty);
        if (got != want) {
            std::string g, w;
            for (const auto &[i, q] : got) g += " " + f.ledger.item(i).name + "=" + trimmed(q);
            for (const auto &[i, q] : want) w += " " + f.ledger.item(i).name + "=" + trimmed(q);
            f.fail("identity", who + ": the reorder of " + k.id + " brings" + g + ", the order holds" + w);
        }
    }

    // Over every till and road: no order gives back more than was paid.
    void checkBook()
    {
        if (f.failed()) return;
        for (const Kept &k : kept) {
            OrderBookServer::Held *h = server(k);
            if (!h) return f.fail("identity", "order " + k.id + " is gone from the server");
            Minor back = 0;
            for (const Json &r : h->returns) back += minorOf(r, "refund_amount");
            for (const Json &c : h->cancels) back += minorOf(c, "refund_amount");
            for (const Json &u : h->updates) back += minorOf(u, "refund_amount");
            // afterUpdate has already taken its refund off k.paid, so the refunds of updates are
            // added again before comparing. With 100 paid and 20 refunded by an update, k.paid is
            // 80; a cancel of 80 brings `back` to 100 against 80 + 20.
            Minor paid = k.paid;
            for (const Json &u : h->updates) paid += minorOf(u, "refund_amount");
            if (back > paid + k.roundings)
                return f.fail("refunds", "order " + k.id + " (" + k.no + ") gave back " + money(back) + " in all, " +
                                             money(paid) + " was paid for it");
            // Each accepted cancel request is on record, so a second one from another till shows
            // here even if its refund was zero.
            if (h->cancels.size() > 1) return f.fail("refunds", "order " + k.id + " cancelled " + std::to_string(h->cancels.size()) + " times");
        }
    }

    // One road; now and then a request of it loses its answer.
    void playRoad(Kept &k, OrderDetailScreen *d, const std::string &who, int kind)
    {
        // The loss is arranged before the road sends its first request and checked after the last,
        // with the positions taken beforehand marking which requests and toasts belong to it.
        const size_t from = f.outlet.roads.size(), toastFrom = f.feedback.toasts().size();
        f.loseOnRoad(kind);
        switch (kind) {
        case 0: returnRoad(k, d, who); break;
        case 1: cancelRoad(k, d, who); break;
        case 2: updateRoad(k, d, who); break;
        case 3: completeRoad(k, d, who); break;
        default: reorderRoad(k, d, who); break;
        }
        f.checkLost(who, from, toastFrom);
    }
    // Closes what the road left open before the book is checked, so the next road starts from a
    // clear screen.
    void road(Kept &k, OrderDetailScreen *d, const std::string &who, int kind)
    {
        playRoad(k, d, who, kind);
        closeAll();
        checkBook();
    }
    int kindFor(const Kept &k)
    {
        // A part-paid order is completed with a chance of 0.6. Otherwise, of 100 draws, 40 are
        // returns, 20 cancels, 25 updates, 7 completions and 8 reorders. The order's state is not
        // considered further, so roads the till has to refuse come up as well.
        if (k.partPaid && chance(0.6)) return 3;
        const int r = pick(100);
        if (r < 40) return 0;
        if (r < 60) return 1;
        if (r < 85) return 2;
        if (r < 92) return 3;
        return 4;
    }

    void play()
    {
        // Stage and settings come before the first order detail, which waits until it has read its
        // settings. The stock is set before any road takes its first reading, and the other tills'
        // orders are filed before any road changes the sales they copy.
        openStage(window, nav, base, 900, 1000);
        KeyConst::saveVal(QStringLiteral("allow_update_order"), true);
        KeyConst::saveString(QStringLiteral("type"), QStringLiteral("1"));
        KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("31"));
        trackStock();
        if (!learnTheBook()) return;
        if (kept.empty()) return;
        if (chance(0.5)) fileFromAnotherTill(true);
        if (chance(0.35)) fileFromAnotherTill(false);
        const int roads = 2 + pick(3);
        for (int n = 0; n < roads && !f.failed(); ++n) {
            Kept &k = kept[size_t(pick(int(kept.size())))];
            // The id is copied and the order looked up again for each road, so nothing depends on
            // k still pointing at the same element.
            const std::string id = k.id;
            const int mode = pick(10); // 0-5 this till alone; 6-8 a second till's copy; 9 its return screen
            if (mode < 6) {
                auto d = openDetail(k);
                if (f.failed()) break;
                road(*keptOf(id), d.get(), "this till", kindFor(k));
                continue;
            }
            // The second till fetched the order before this till acts on it.
            auto other = openDetail(k);
            if (f.failed()) break;
            SaleReturnScreen *stale = nullptr;
            std::shared_ptr<Running> staleTask;
            if (mode == 9) {
                staleTask = tapAction(other.get(), "retailReturn");
                if (staleTask) testenv::waitUntil([&] { return (stale = shown<SaleReturnScreen>()) != nullptr || staleTask->done; });
                if (stale) {
                    f.step("the second till opens Return / Refund on " + id);
                    // From now on shown() and closeAll() pass over this screen, so the first
                    // till's road cannot use or close it by mistake.
                    aside = stale;
                }
            }
            {
                auto d = openDetail(k);
                if (f.failed()) break;
                QPointer<SaleReturnScreen> keep(stale);
                // While the second till's return screen is open, this till makes only a return or
                // a cancel. Both leave the open screen behind the order's real state.
                const int first = stale ? (chance(0.5) ? 0 : 1) : kindFor(k);
                playRoad(*keptOf(id), d.get(), "this till", first);
                closeAll();
                checkBook();
                if (f.failed()) break;
                // The screen may have been destroyed during the first road. Its pointer is then
                // dropped and the second till plays an ordinary road from its old copy instead.
                if (stale && !keep) stale = nullptr;
            }
            // Cleared before the second till acts, because closeAll() has to be able to close this
            // screen now.
            aside = nullptr;
            if (stale) {
                returnRoad(*keptOf(id), other.get(), "the second till", stale, staleTask);
                closeAll();
                checkBook();
            } else {
                road(*keptOf(id), other.get(), "the second till (its copy from before)", kindFor(*keptOf(id)));
            }
        }
        // Drawn apart, after the roads above, so those stay the days they were.
        std::mt19937_64 more(rng() ^ 0x64656c6976657279ull);
        if (!f.failed() && std::bernoulli_distribution(0.6)(more))
            if (Kept *k = fileDelivery(more)) {
                const std::string id = k->id;
                auto d = openDetail(*k);
                // An update with a chance of 0.7, otherwise a return or a cancel with 0.15 each.
                // Updates are where afterUpdate compares the charge left on the bill.
                const int kind = std::bernoulli_distribution(0.7)(more) ? 2 : std::bernoulli_distribution(0.5)(more) ? 0 : 1;
                if (!f.failed()) road(*keptOf(id), d.get(), "this till", kind);
            }
        // Dialogs and upper pages go first, also after a failure has broken off the loop, and only
        // then the stage beneath them.
        closeAll();
        closeStage(nav);
    }
};

void DayFixture::roadsAfterTheSale()
{
    std::mt19937_64 plan;
    if (!playsAfterTheSales(plan, seed ^ 0x61667465722d7361ull, 0.4)) return;
    // After an outlet switch the order screens are the other outlet's.
    if (outletSwitched) return;
    step("the roads after the sale");
    lostPlan();
    // The roads get their seed from the plan's generator, so they do not draw from any generator
    // the sales themselves used.
    AfterRoads roads(*this, plan());
    roads.play();
}

} // namespace scen
