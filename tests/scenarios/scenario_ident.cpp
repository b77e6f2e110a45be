// Identity across the sources of a till's sales: online orders accepted
// between the counter's sales (the socket's queue and the order screen),
// a client counter handing its sales to this till as the LAN master over
// the real LAN server on 127.0.0.1, the cashier signing out and in again,
// and an outlet switch. Whatever the road, every sale and every accepted
// order has a bill number of its own, a hand-over stored once keeps every
// member of its lines, and nothing of one outlet goes into the next. On
// some days this till is itself a client counter handing its sales to a
// master on 127.0.0.1 that now and then keeps a sale and loses its answer.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_customer.h"
#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "database/lan_sale_rows.h"
#include "flows/billing_dialogs.h"
#include "provider/place_order_link.h"
#include "flows/delivery_order_helper.h"
#include "flows/notify_order_helper.h"
#include "flows/terminal_helper.h"
#include "helper/app_const.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "provider/place_order_provider.h"
#include "rules/day_close_rules.h"
#include "rules/generate_token.h"
#include "screens/orders/device_order_screen.h"
#include "screens/placeorder/place_order.h"
#include "services/retail_lan_client.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/customer/customer_rows.h"
#include "ui/customer/search_cust_dialog.h"

#include "ui/placeorder/payment_dialog.h"
#include "flows/item_punch_helper.h"
#include "flows/sale_router.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>
#include <qcoro/qcorotimer.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

const char *kOutletA = "204/ABC123";
const char *kOutletB = "311/XYZ789";

std::string text(const Json &o, const char *k)
{
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string fixed(double v, int d)
{
    std::ostringstream o;
    o << std::fixed << std::setprecision(d) << v;
    return o.str();
}

std::string outletKey()
{
    return KeyConst::retriveString(QStringLiteral("rest_id")).toStdString() + "/" +
           KeyConst::retriveString(QStringLiteral("rest_uniq_id")).toStdString();
}

// A task left on the event loop (an accept whose answer the server holds).
struct Held {
    QCoro::Task<void> inner;
    std::optional<QCoro::Task<void>> outer;
    bool done = false;
};
QCoro::Task<void> runHeld(Held *h)
{
    co_await std::move(h->inner);
    h->done = true;
}

// The stored rows with their orders read.
std::vector<std::pair<LocalOrderPojo, Json>> rowsNow()
{
    std::vector<std::pair<LocalOrderPojo, Json>> out;
    for (int page = 0;; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &r : rows)
            out.emplace_back(r, Json::parse(r.orderdata.value_or(QString()).toStdString(), nullptr, false));
        if (int(rows.size()) < DBOrder::kPageSize) break;
    }
    return out;
}

// The first member of `sent`'s lines that `got`'s lines lack or hold
// otherwise, as "line n member: sent / got"; "" when every member is kept.
std::string linesDiffer(const Json &sent, const Json &got)
{
    const Json *a = sent.contains("order") ? &sent["order"] : nullptr;
    const Json *b = got.contains("order") ? &got["order"] : nullptr;
    if (!a || !a->is_array()) return "the sent sale has no lines";
    if (!b || !b->is_array()) return "no lines";
    if (a->size() != b->size()) return std::to_string(b->size()) + " lines of " + std::to_string(a->size());
    for (size_t i = 0; i < a->size(); ++i)
        for (auto it = (*a)[i].begin(); it != (*a)[i].end(); ++it) {
            const auto g = (*b)[i].find(it.key());
            if (g == (*b)[i].end()) return "line " + std::to_string(i + 1) + " " + it.key() + ": sent " + it.value().dump() + ", gone";
            if (*g != it.value())
                return "line " + std::to_string(i + 1) + " " + it.key() + ": sent " + it.value().dump() + ", holds " + g->dump();
        }
    return {};
}

// How a re-send differs from the sale first received, "" when it does not.
std::string resendDiffers(const Json &first, const Json &again)
{
    std::string d = linesDiffer(first, again);
    if (const size_t at = d.find(": sent "); at != std::string::npos) d = d.substr(0, at) + ": first " + d.substr(at + 7);
    if (const size_t at = d.find(", holds "); at != std::string::npos) d = d.substr(0, at) + ", again " + d.substr(at + 8);
    if (!d.empty()) return d;
    for (auto it = first.begin(); it != first.end(); ++it)
        if (it.key() != "order" && (!again.contains(it.key()) || again[it.key()] != it.value()))
            return it.key() + ": first " + it.value().dump() + ", now " + (again.contains(it.key()) ? again[it.key()].dump() : "gone");
    for (auto it = again.begin(); it != again.end(); ++it)
        if (!first.contains(it.key())) return it.key() + ": new " + it.value().dump();
    return {};
}

// The master counter of the days this till is a client: numbers each sale
// in its own user's sequence and keeps it by its uid. A known uid is
// answered with what was kept, and refused when its body changed, as the
// program's master does. An answer can be lost: the sale is kept, the
// connection closed without a word.
class FakeMaster : public QObject {
public:
    struct Kept {
        std::string orderNo, token;
        Json body;
        int received = 0;
    };
    std::map<std::string, Kept> byUid;
    std::vector<std::string> uids;    // first received first
    std::vector<std::string> changed; // re-sends under a known uid with another body
    bool loseNext = false;
    int sequence = 0;
    std::string prefix; // the master's numbers: its date, outlet and user
    std::function<void(const Kept &)> stored;

    FakeMaster() : m_server(QStringLiteral("master"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &t) { onMessage(s, t); });
                QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // On the port it had (a master back on the network) or a free one.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void onMessage(QWebSocket *s, const QString &t)
    {
        const Json j = Json::parse(t.toStdString(), nullptr, false);
        if (!j.is_object() || j.value("key", "") != "retailSale") return;
        const Json inner = Json::parse(j.value("msg", "{}"), nullptr, false);
        if (!inner.is_object()) return;
        const std::string uid = inner.value("client_uid", "");
        const Json body = inner.value("sale", Json::object());
        Json r{{"key", "retailSaleResult"}, {"client_uid", uid}};
        auto it = byUid.find(uid);
        if (it != byUid.end()) {
            Kept &k = it->second;
            ++k.received;
            if (const std::string d = resendDiffers(k.body, body); !d.empty()) {
                changed.push_back("uid " + uid.substr(0, 8) + " of bill " + k.orderNo + ", " + d);
                r["success"] = "0";
                r["message"] = "Sale refused: bill " + k.orderNo + " is already stored for this sale with other details";
            } else {
                r["success"] = "1";
                r["order_no"] = k.orderNo;
                r["token"] = k.token;
            }
            s->sendTextMessage(QString::fromStdString(r.dump()));
            return;
        }
        ++sequence;
        Kept k{prefix + std::to_string(sequence), "40" + std::to_string(sequence), body, 1};
        byUid[uid] = k;
        uids.push_back(uid);
        if (stored) stored(k);
        if (loseNext) {
            loseNext = false;
            s->close();
            return;
        }
        r["success"] = "1";
        r["order_no"] = k.orderNo;
        r["token"] = k.token;
        s->sendTextMessage(QString::fromStdString(r.dump()));
    }

    QWebSocketServer m_server;
};

} // namespace

struct DayFixture::Ident {
    QWidget window; // the online orders' screen
    std::unique_ptr<NotifyOrderHelper> notify;
    std::unique_ptr<WaiterService> master;
    // What the server was asked about online orders: each accept's order
    // id and number, in the order received (a killed till's too).
    struct Accept {
        std::string orderId, orderNo, status;
    };
    std::vector<Accept> accepts;
    bool holdNext = false; // the next accept's answer is held
    // The order whose held accept the server has not acted on yet: its detail still says new.
    std::string unanswered;
    std::unique_ptr<Held> held;
    std::string heldId;
    int onlineIds = 0;
    bool killDay = false, terminalDay = false, switched = false, child = false;
    // The outlet before the switch.
    Outlet outletA;
    std::vector<CatalogueItem> catalogueA;
    std::vector<Sale> salesA;
    // The clears, the second cashier and the re-pairing draw from here, so
    // the days' other steps stay as they were.
    std::mt19937_64 rng;
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    bool withoutTax = false; // the outlet's discounts are measured without tax
    std::mt19937_64 ruleRng; // the rule turned over with the cart open
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    // Counter sales whose rows the till cleared after their upload, and the
    // server's copies of them: the day's checks go on over what the till
    // still holds, and a number given again is caught against these.
    std::vector<Sale> cleared;
    std::map<std::pair<std::string, std::string>, OrderBookServer::Entry> clearedBook;
    // This till as a client counter: its master, and each sale the master
    // stored for it (kind "client", or "client-cleared" once its row went).
    struct Handed {
        std::string uid, orderNo, kind, outlet;
        Json body; // as the master stored it
    };
    std::vector<Handed> handed;
    std::unique_ptr<FakeMaster> fakeMaster;
    std::mt19937_64 clientRng;
    bool clientDay = false;
    int clientSales = 0;
};

// --- set-up --------------------------------------------------------------------------------

void DayFixture::identSetUp()
{
    ident = std::make_shared<Ident>();
    ident->window.resize(1280, 800);
    auto previous = outlet.other;
    outlet.other = [this, previous](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        const QString id = r.field(QStringLiteral("order_id"));
        if (r.endpoint == QLatin1String("get_delivery_order_details")) {
            // An order the book holds is read as the book has it.
            if (previous && outlet.held.count(id.toStdString()))
                if (auto held = previous(r)) return held;
            // Accepted already: the server holds it as accepted.
            bool accepted = false;
            for (const Ident::Accept &a : ident->accepts) accepted |= a.orderId == id.toStdString();
            if (ident->unanswered == id.toStdString()) accepted = false;
            return OrderBookServer::Reply::json(
                Json{{"success", 1}, {"order_id", id.toStdString()}, {"order_no", ""}, {"token", ""},
                     {"order_type", "customer_app"}, {"platform_type", "app"}, {"status", accepted ? "1" : "6"},
                     {"grand_total", "100"}, {"order_details", Json::array()}});
        }
        if (r.endpoint == QLatin1String("outlet_online_order_update_status")) {
            ident->accepts.push_back(Ident::Accept{id.toStdString(), r.field(QStringLiteral("order_no")).toStdString(),
                                                   r.field(QStringLiteral("new_state")).toStdString()});
            if (ident->holdNext) {
                ident->holdNext = false;
                return OrderBookServer::Reply::stalled();
            }
            return OrderBookServer::Reply::json(Json{{"success", 1}});
        }
        return previous ? previous(r) : std::nullopt;
    };
}

void DayFixture::identTearDown()
{
    if (!ident) return;
    if (ident->held && !ident->held->done) releaseHeldAccept();
    ident->notify.reset();
    ident->master.reset();
    ident->fakeMaster.reset();
    ident.reset();
}

void DayFixture::identPlanDay(bool killDay)
{
    identRng.seed(seed ^ 0x6964656e742d6f6eull);
    ident->killDay = killDay;
    const char *server = std::getenv("VELNA_SCENARIO_SERVER");
    ident->child = server && *server;
    // A third of the days number their sales as a paired terminal does.
    ident->terminalDay = std::bernoulli_distribution(0.3)(identRng);
    ident->rng.seed(seed ^ 0x636c6561722d6f6eull);
    // On half the days with the customer display, the outlet measures
    // discounts on the price without tax.
    ident->withoutTax = catDay && ledger.outlet.taxIncluded && ident->chance(0.75);
    if (ident->withoutTax) step("the outlet measures its discounts on the price without tax");
    ident->ruleRng.seed(seed ^ 0x72756c652d74726eull);
    // On some days this till is a client counter now and then; not on a
    // killed till's days, whose first part runs against its parent's server.
    ident->clientRng.seed(seed ^ 0x636c69656e742d63ull);
    ident->clientDay = !killDay && !ident->child && std::bernoulli_distribution(0.2)(ident->clientRng);
}

// The outlet's discount rule turned over while a discounted cart is open,
// then back: each time the whole cart is priced by the rule in force, so
// the customer's bill stays what it was.
void DayFixture::discountRuleTurned()
{
    if (!catDay || !ledger.outlet.taxIncluded || ident->switched) return;
    bool discounted = false;
    for (const LedgerLine &l : ledger.cart().lines) discounted = discounted || l.discount.kind == LineDiscount::Kind::percent;
    if (!discounted || !std::bernoulli_distribution(0.2)(ident->ruleRng)) return;
    for (int turn = 0; turn < 2 && !failed(); ++turn) {
        ident->withoutTax = !ident->withoutTax;
        step(std::string("the outlet's discounts are now measured on the price ") + (ident->withoutTax ? "without" : "with") +
             " tax, the cart open");
        KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), discountsWithoutTax());
        testenv::run(provider->getConfig());
        checkCart("the discount rule turned over");
    }
}

void DayFixture::otherRuleFor(const std::string &what, const std::function<void()> &road)
{
    if (ident->switched || !std::bernoulli_distribution(0.4)(turnRng)) return road();
    const bool other = !discountsWithoutTax();
    step(std::string("the till measures discounts on the price ") + (other ? "without" : "with") + " tax for " + what);
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), other);
    testenv::run(provider->getConfig());
    otherRule = true;
    road();
    otherRule = false;
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), discountsWithoutTax());
    testenv::run(provider->getConfig());
    step("  the rule back as it was");
    if (!failed() && !ledger.cart().empty()) checkCart("the discount rule back");
}

void DayFixture::identStoreOutlet()
{
    // The sign-in's copy of the outlet's customers, kept on this device.
    for (int i = 1; i <= 3; ++i) {
        const int n = ident->switched ? 40 + i : i;
        CustomerPojo c;
        c.id = QString::number(n);
        c.name = QStringLiteral("Customer %1").arg(n);
        c.phoneNo = QStringLiteral("98765%1").arg(n, 5, 10, QLatin1Char('0'));
        DBCustomer::checkCust(c);
    }
    KeyConst::saveVal(QStringLiteral("auto_accept"), true);
    KeyConst::saveVal(QStringLiteral("auto_print"), false);
    KeyConst::saveVal(QStringLiteral("delivery_order_print_bill"), false);
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), ident->withoutTax && !ident->switched);
    if (ident->terminalDay && !ident->switched) {
        KeyConst::saveString(QStringLiteral("terminal_id"), QStringLiteral("T9"));
        KeyConst::saveString(QStringLiteral("terminal_outlet_id"), QStringLiteral("204"));
        KeyConst::saveString(QStringLiteral("terminal_code"), QStringLiteral("C1"));
    }
}

void DayFixture::identRestarted()
{
    identRng.seed(seed * 0x9e3779b97f4a7c15ull + 3);
    ident->rng.seed(seed * 0x9e3779b97f4a7c15ull + 6);
    ident->onlineIds = 0;
    for (const Ledger::Elsewhere &e : ledger.elsewhere)
        if (e.kind == "online") ++ident->onlineIds;
}

void DayFixture::identSave(Json &o) const
{
    o["elsewhere"] = Json::array();
    for (const Ledger::Elsewhere &e : ledger.elsewhere)
        o["elsewhere"].push_back(Json{{"kind", e.kind}, {"orderNo", e.orderNo}, {"key", e.key}, {"sent", e.sent}, {"outlet", e.outlet}});
    o["onlineIds"] = ident->onlineIds;
}

void DayFixture::identLoad(const Json &o)
{
    ledger.elsewhere.clear();
    if (o.contains("elsewhere"))
        for (const Json &j : o["elsewhere"])
            ledger.elsewhere.push_back(Ledger::Elsewhere{j["kind"].get<std::string>(), j["orderNo"].get<std::string>(),
                                                         j["key"].get<std::string>(), j["sent"].get<std::string>(),
                                                         j["outlet"].get<std::string>()});
    if (o.contains("onlineIds")) ident->onlineIds = o["onlineIds"].get<int>();
}

bool DayFixture::discountsWithoutTax() const { return ident && ident->withoutTax && !ident->switched; }

Minor DayFixture::withTaxOf(Minor discount, const Json &line) const
{
    double rate = 0;
    if (line.contains("taxes_data") && line["taxes_data"].is_array())
        for (const Json &t : line["taxes_data"]) rate += std::atof(text(t, "tax_per").c_str());
    return Minor(std::llround(double(discount) * (1.0 + rate / 100.0)));
}

size_t DayFixture::identRows() const
{
    if (!ident) return 0;
    size_t n = ident->salesA.size();
    for (const Ledger::Elsewhere &e : ledger.elsewhere) n += e.kind == "lan";
    for (const Ident::Handed &h : ident->handed) n += h.kind == "client";
    return n;
}

// --- the steps -------------------------------------------------------------------------------

void DayFixture::identBeforeCheckout()
{
    if (failed() || ident->child || ident->held) return;
    if (!std::bernoulli_distribution(0.2)(identRng)) return;
    // An online order accepted now, its answer held while the counter's sale is paid.
    ident->holdNext = true;
    onlineOrder();
}

void DayFixture::identAfterSale(bool lastSale)
{
    if (failed()) return;
    if (ident->held) releaseHeldAccept();
    if (!failed() && ident->clientDay && !ident->switched && ident->clientSales < 1 &&
        std::bernoulli_distribution(0.5)(ident->clientRng))
        clientCounter();
    if (failed()) return;
    auto chance = [this](double p) { return std::bernoulli_distribution(p)(identRng); };
    if (!failed() && chance(0.35)) onlineOrder();
    if (!failed() && chance(0.3)) lanHandOver();
    if (!failed() && chance(0.2)) signInAgain();
    // Not on a killed till's days: its first part's ledger knows no clears.
    if (!failed() && !ident->killDay && !ident->switched && ident->chance(0.25)) {
        clearUploaded();
        if (!failed() && ident->terminalDay && ident->chance(0.5)) repairTerminal();
        if (!failed() && ident->chance(0.6)) signInAgain();
    }
    if (!failed() && !lastSale && !ident->killDay && !ident->terminalDay && !ident->switched && !catDay && chance(0.15)) switchOutlet();
}

void DayFixture::identEndOfDay()
{
    if (failed()) return;
    if (ident->held) releaseHeldAccept();
    if (!failed() && std::bernoulli_distribution(0.3)(identRng)) lanHandOver();
    checkDeviceSummary();
}

void DayFixture::onlineOrder()
{
    const int id = 501 + ident->onlineIds++;
    const QString orderId = QString::number(id);
    const bool screenRoad = std::bernoulli_distribution(0.5)(identRng);
    const bool hold = ident->holdNext;
    if (!hold && !ident->child && queueAndCard()) return acceptFromCardWhileQueued(orderId);
    step(std::string("online order ") + std::to_string(id) + (screenRoad ? " accepted on the order screen" : " pushed and accepted by itself") +
         (hold ? ", its answer held while the counter's sale is paid" : ""));
    const size_t before = ident->accepts.size();
    auto h = std::make_unique<Held>();
    if (screenRoad) {
        auto order = std::make_shared<Order_DetailPojo>(Order_DetailPojo::fromJson(
            Json{{"order_id", orderId.toStdString()}, {"order_type", "customer_app"}, {"platform_type", "app"}, {"status", "6"},
                 {"grand_total", "100"}, {"order_details", Json::array()}}));
        h->inner = [](std::shared_ptr<Order_DetailPojo> o, QWidget *w) -> QCoro::Task<void> {
            DeliveryOrderHelper helper(QStringLiteral("detail"), o, w, [] {});
            const QString action = QStringLiteral("accept_order");
            QCoro::Task<void> accepting = helper.btnClick(action);
            co_await std::move(accepting);
        }(order, &ident->window);
    } else {
        if (!ident->notify) ident->notify = std::make_unique<NotifyOrderHelper>(&ident->window);
        h->inner = [](NotifyOrderHelper *n, QString oid) -> QCoro::Task<void> {
            n->storeValue(oid);
            while (n->processing() || NotifyOrderHelper::queuedIds().contains(oid)) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                if (!n->processing() && NotifyOrderHelper::queuedIds().contains(oid)) co_await n->processData();
            }
        }(ident->notify.get(), orderId);
    }
    Held *raw = h.get();
    h->outer.emplace(runHeld(raw));
    if (hold) {
        ident->held = std::move(h);
        ident->heldId = orderId.toStdString();
        if (!testenv::waitUntil([&] { return ident->accepts.size() > before; }))
            return fail("identity", "the accept of online order " + ident->heldId + " never reached the server");
        return;
    }
    if (!testenv::waitUntil([&] { return raw->done; }))
        return fail("identity", "the accept of online order " + orderId.toStdString() + " did not end");
    // A killed till's first part talks to its parent's server, which keeps
    // what it was asked; the parent checks it after the restart.
    if (ident->child) {
        ledger.elsewhere.push_back(Ledger::Elsewhere{"online", {}, orderId.toStdString(), {}, outletKey()});
        return;
    }
    if (ident->accepts.size() == before)
        return fail("identity", "online order " + orderId.toStdString() + " was accepted without a word to the server");
    ledger.elsewhere.push_back(Ledger::Elsewhere{"online", ident->accepts.back().orderNo, orderId.toStdString(), {}, outletKey()});
    checkIdentity("the online order");
}

void DayFixture::releaseHeldAccept()
{
    std::unique_ptr<Held> h = std::move(ident->held);
    const std::string id = ident->heldId;
    int index = -1;
    const auto &reqs = outlet.server.requests();
    for (size_t i = 0; i < reqs.size(); ++i)
        if (reqs[i].endpoint == QLatin1String("outlet_online_order_update_status") &&
            reqs[i].field(QStringLiteral("order_id")).toStdString() == id)
            index = int(i);
    step("the server answers the accept of online order " + id);
    if (index < 0 || !outlet.server.release(index, OrderBookServer::Reply::json(Json{{"success", 1}})))
        if (!h->done) return fail("identity", "the held accept of online order " + id + " is not at the server");
    if (!testenv::waitUntil([&] { return h->done; }))
        return fail("identity", "the accept of online order " + id + " did not end after its answer");
    std::string no;
    for (const Ident::Accept &a : ident->accepts)
        if (a.orderId == id) no = a.orderNo;
    ledger.elsewhere.push_back(Ledger::Elsewhere{"online", no, id, {}, outletKey()});
    checkIdentity("the held accept");
}

// The queue's accept of an online order is on its way, its answer held,
// when the cashier taps Accept on the order's card: the server's book must
// hold one acceptance and one bill number.
void DayFixture::acceptFromCardWhileQueued(const QString &orderId)
{
    const std::string id = orderId.toStdString();
    step("online order " + id + " pushed to the auto-accept queue and accepted from its card while the queue's accept is on its way");
    if (!ident->notify) ident->notify = std::make_unique<NotifyOrderHelper>(&ident->window);
    const size_t before = ident->accepts.size();
    ident->holdNext = true;
    ident->unanswered = id;
    auto queued = std::make_unique<Held>();
    queued->inner = [](NotifyOrderHelper *n, QString oid) -> QCoro::Task<void> {
        n->storeValue(oid);
        while (n->processing() || NotifyOrderHelper::queuedIds().contains(oid)) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (!n->processing() && NotifyOrderHelper::queuedIds().contains(oid)) co_await n->processData();
        }
    }(ident->notify.get(), orderId);
    Held *raw = queued.get();
    queued->outer.emplace(runHeld(raw));
    // On a broken rule the queue's task is left to the day's end.
    struct Keep {
        Ident &i;
        std::unique_ptr<Held> &h;
        std::string id;
        ~Keep()
        {
            i.unanswered.clear();
            if (h && !h->done) {
                i.held = std::move(h);
                i.heldId = id;
            }
        }
    } keep{*ident, queued, id};
    if (!testenv::waitUntil([&] { return ident->accepts.size() > before; })) {
        return fail("identity", "the queue's accept of online order " + id + " never reached the server");
    }
    {
        auto order = std::make_shared<Order_DetailPojo>(Order_DetailPojo::fromJson(
            Json{{"order_id", id}, {"order_type", "customer_app"}, {"platform_type", "app"}, {"status", "6"},
                 {"grand_total", "100"}, {"order_details", Json::array()}}));
        DeliveryOrderHelper card(QStringLiteral("list"), order, &ident->window, [] {});
        testenv::run(card.btnClick(QStringLiteral("accept_order")));
    }
    ident->unanswered.clear();
    step("the server answers the queue's accept of online order " + id);
    bool released = false;
    const auto &reqs = outlet.server.requests();
    for (size_t i = 0; i < reqs.size(); ++i)
        if (reqs[i].endpoint == QLatin1String("outlet_online_order_update_status") &&
            reqs[i].field(QStringLiteral("order_id")).toStdString() == id)
            released |= outlet.server.release(int(i), OrderBookServer::Reply::json(Json{{"success", 1}}));
    if (!released) return fail("identity", "the queue's held accept of online order " + id + " is not at the server");
    if (!testenv::waitUntil([&] { return raw->done; }))
        return fail("identity", "the queue's accept of online order " + id + " did not end after its answer");
    std::set<std::string> numbers;
    size_t n = 0;
    for (const Ident::Accept &a : ident->accepts)
        if (a.orderId == id) {
            ++n;
            numbers.insert(a.orderNo);
        }
    if (n != 1)
        return fail("identity", "online order " + id + " was accepted " + std::to_string(n) + " times under " +
                                    std::to_string(numbers.size()) + " bill numbers, by the queue and from its card");
    ledger.elsewhere.push_back(Ledger::Elsewhere{"online", *numbers.begin(), id, {}, outletKey()});
    checkIdentity("the online order accepted by the queue and its card");
}

namespace {

// A client counter's sale of 1-3 lines, each with its own discount and
// codes, priced as the outlet prices them.
Json clientSale(const Ledger &ledger, std::mt19937_64 &g, int n)
{
    const Outlet &o = ledger.outlet;
    auto pick = [&g](int k) { return int(std::uniform_int_distribution<int>(0, k - 1)(g)); };
    auto amount = [&o](Minor m) { return fixed(o.toMajor(m), o.decimals); };
    Json lines = Json::array();
    Minor gross = 0, sold = 0;
    std::map<std::string, Minor> perRate;
    const int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) {
        const CatalogueItem &it = ledger.catalogue[size_t(pick(int(ledger.catalogue.size())))];
        const int64_t qty = 1 + pick(3);
        const Minor unit = o.toMinor(it.unitWithTax(o));
        const Minor price = unit * qty;
        Minor disc = 0;
        const int kind = pick(3);
        if (kind == 1) disc = Minor(std::llround(double(price) * double(5 * (1 + pick(4))) / 100.0));
        if (kind == 2) disc = std::min<Minor>(unit - 1, Minor(1 + pick(int(std::max<Minor>(1, unit / 3))))) * qty;
        if (disc < 0) disc = 0;
        const Minor sale = price - disc;
        const Minor without = Minor(std::llround(double(sale) / (1.0 + it.rate / 100.0)));
        const std::string rate = fixed(it.rate, 0);
        perRate[rate] += sale - without;
        gross += price;
        sold += sale;
        lines.push_back(Json{{"dishid", std::to_string(it.id)},
                             {"dishname", it.name},
                             {"hsn_no", "0902" + std::to_string(it.id)},
                             {"price", amount(price)},
                             {"mrp", amount(unit + 100)},
                             {"price_per_dish", amount(unit)},
                             {"price_per_dish_without_tax", amount(Minor(std::llround(double(unit) / (1.0 + it.rate / 100.0))))},
                             {"quantity", std::to_string(qty)},
                             {"discount", amount(disc)},
                             {"sale_price", amount(sale)},
                             {"sale_price_without_tax", amount(without)},
                             {"taxes_data", Json::array({Json{{"tax_id", "t" + rate}, {"tax_name", "GST " + rate + "%"},
                                                              {"tax_per", rate}, {"tax_value", amount(sale - without)}}})},
                             {"unit_id", "3"},
                             {"unit_nm", "Piece"},
                             {"batch_id", "B" + std::to_string(n) + std::to_string(i)},
                             {"cuisineid", "1"},
                             {"cuisinenm", "Shelf"},
                             {"dish_comment", "client line " + std::to_string(i + 1)}});
    }
    Json taxes = Json::array();
    for (const auto &[rate, v] : perRate)
        taxes.push_back(Json{{"tax_id", "t" + rate}, {"tax_name", "GST " + rate + "%"}, {"tax_per", rate}, {"tax_value", amount(v)}});
    Json s{{"order", lines},
           {"total_amt", amount(gross)},
           {"grand_total", amount(sold)},
           {"bill_amt_discount", amount(0)},
           {"taxes", taxes},
           {"pay_mode", "1"},
           {"pay_mode_txt", "Cash"},
           {"cash", amount(sold)},
           {"return_cash", amount(0)},
           {"user_id", "31"},
           {"order_type", "Take Away"},
           {"restaurant_id", "204"},
           {"rest_unique_id", "ABC123"}};
    return s;
}

QCoro::Task<void> sendInto(SendOrderPojo sale, QString *uid, std::optional<Json> *out, bool *done)
{
    QCoro::Task<std::optional<Json>> sending = RetailLanClient::sendSale(sale, uid);
    *out = co_await std::move(sending);
    *done = true;
}

} // namespace

// The client counter's hand-over, the clock moving on as the real one
// would while the two counters talk (the connection and answer waits, the
// master's closing of late connections run on it).
std::optional<Json> DayFixture::handOver(const SendOrderPojo &sale, QString *uid)
{
    std::optional<Json> out;
    bool done = false;
    QCoro::Task<void> t = sendInto(sale, uid, &out, &done);
    while (!done)
        if (!testenv::waitUntil([&] { return done; }, 10)) clock.advance(std::chrono::milliseconds(50));
    return out;
}

// This till as the LAN master for a while: its server runs while a client
// counter hands over (each run a start of the server, as after a restart:
// what it knows of earlier hand-overs it reads from its rows).
void DayFixture::lanHandOver()
{
    clock.setAutoAdvance(false);
    KeyConst::saveString(QStringLiteral("captain_port"), QStringLiteral("0"));
    ident->master = std::make_unique<WaiterService>();
    ident->master->initState(true);
    if (!ident->master->running) {
        clock.setAutoAdvance(true);
        return fail("identity", "the master's server did not start");
    }
    KeyConst::saveString(QStringLiteral("kserver_ip"), QStringLiteral("127.0.0.1"));
    KeyConst::saveString(QStringLiteral("kserver_port"), QString::number(ident->master->boundPort()));
    lanSend();
    if (!failed() && std::bernoulli_distribution(0.4)(identRng)) lanSend();
    ident->master.reset();
    clock.setAutoAdvance(true);
    if (!failed()) checkDeviceSummary();
}

void DayFixture::lanSend()
{
    // The last hand-over of this outlet, for a retry.
    const Ledger::Elsewhere *last = nullptr;
    for (const Ledger::Elsewhere &e : ledger.elsewhere)
        if (e.kind == "lan" && e.outlet == outletKey()) last = &e;
    const int what = last ? int(std::uniform_int_distribution<int>(0, 9)(identRng)) : 0;
    const int64_t before = DBOrder::getCount();
    if (what < 6) {
        int n = 0;
        for (const Ledger::Elsewhere &e : ledger.elsewhere) n += e.kind == "lan";
        Json built = clientSale(ledger, identRng, n);
        built["order_time"] = clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        built["order_timestamp"] = std::to_string(clock.now().toMSecsSinceEpoch()) + std::to_string(n);
        const SendOrderPojo sale = SendOrderPojo::fromJson(built);
        const std::string sent = sale.toJson(true).dump();
        step("a client counter hands over its sale of " + text(built, "grand_total") + " in " +
             std::to_string(built["order"].size()) + " lines");
        QString uid;
        const std::optional<Json> r = handOver(sale, &uid);
        if (!r || text(*r, "success") != "1")
            return fail("identity", "the master did not store the client's sale: " + (r ? r->dump() : std::string("no answer")));
        if (DBOrder::getCount() != before + 1)
            return fail("identity", "a hand-over stored " + std::to_string(DBOrder::getCount() - before) + " rows");
        ledger.elsewhere.push_back(Ledger::Elsewhere{"lan", text(*r, "order_no"), uid.toStdString(), sent, outletKey()});
    } else {
        const Ledger::Elsewhere e = *last;
        SendOrderPojo sale = SendOrderPojo::fromJson(Json::parse(e.sent));
        const bool changed = what >= 8;
        if (changed) {
            sale.payMode = QStringLiteral("2");
            sale.payModeTxt = QStringLiteral("Card");
        }
        step(changed ? "the client counter sends its sale " + e.orderNo + " again under its uid, paid by card now"
                     : "the client counter sends its sale " + e.orderNo + " again (no answer came)");
        QString uid = QString::fromStdString(e.key);
        const std::optional<Json> r = handOver(sale, &uid);
        if (!r) return fail("identity", "the master did not answer the re-send of " + e.orderNo);
        if (DBOrder::getCount() != before)
            return fail("identity", "the re-send of " + e.orderNo + " stored " + std::to_string(DBOrder::getCount() - before) +
                                        " more rows");
        if (!changed && (text(*r, "success") != "1" || text(*r, "order_no") != e.orderNo))
            return fail("identity", "the re-send of " + e.orderNo + " was answered " + r->dump());
        if (changed && text(*r, "success") != "0")
            return fail("identity", "a changed sale under the uid of " + e.orderNo + " was taken: " + r->dump());
    }
    checkIdentity("the hand-over");
}

void DayFixture::signInAgain()
{
    // Asha or, now and then, a second cashier of the till. The sign-in's
    // reply carries the user's last bill as the server knows it: the newest
    // it holds, an older one (the newest not reached it yet) or none.
    const bool second = ident->chance(0.4);
    const QString user = second ? QStringLiteral("18") : QStringLiteral("17");
    std::vector<std::string> own;
    auto collect = [&](const std::vector<Sale> &sales) {
        for (const Sale &s : sales) {
            // A terminal's numbers are the terminal's, whoever sold.
            if (!ident->terminalDay && QString::fromStdString(s.orderNo).section(QLatin1Char('-'), 1, 1) != user) continue;
            bool held = false;
            for (const auto &[key, e] : outlet.book) held |= key.second == s.orderNo;
            for (const auto &[key, e] : ident->clearedBook) held |= key.second == s.orderNo;
            if (held) own.push_back(s.orderNo);
        }
    };
    collect(ident->cleared);
    collect(ledger.sales);
    const int reply = ident->pick(4);
    std::string last;
    if (!own.empty() && reply < 2) last = own.back();
    else if (own.size() > 1 && reply == 2) last = own[size_t(ident->pick(int(own.size()) - 1))];
    const bool withCustomer = std::bernoulli_distribution(0.5)(identRng);
    // On the display's days, now and then a line is left in the cart.
    const bool withLine = catDay && display && ident->chance(0.5);
    step(std::string(second ? "a second cashier signs in" : "the cashier signs out and in again") +
         (withCustomer ? " (a customer chosen on the new bill)" : "") + (withLine ? ", a line left in the cart" : "") +
         "; the server's last bill " +
         (last.empty() ? std::string("none") : last));
    if (withCustomer) {
        CustomerPojo c;
        c.id = QStringLiteral("9");
        c.name = QStringLiteral("Customer 9");
        c.phoneNo = QStringLiteral("9876500009");
        DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(c));
        if (PlaceOrderGlobals::saleCustomer) DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
        testenv::run(st().kbCustomer());
    }
    if (withLine) {
        const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(ledger.catalogue.front().id));
        if (dish) testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
        if (!testenv::waitUntil([&] { return displayShowsLines(); }))
            return fail("the bill is what the customer did", "the customer display never showed the line left in the cart");
    }
    screen.reset();
    provider.reset();
    KeyConst::logoutWaiter();
    checkDisplaySignedOut("the sign-out");
    if (failed()) return;
    KeyConst::saveString(QStringLiteral("waiterid"), user);
    KeyConst::saveString(QStringLiteral("username"), second ? QStringLiteral("Meena") : QStringLiteral("Asha"));
    GenerateToken::storeLastOrderNo(QString::fromStdString(last));
    // Sign-out drops the parked bills; the new bill has no customer.
    ledger.tabs.clear();
    // The sign-out empties the hold queue too.
    ledger.held.clear();
    heldForms.clear();
    ledger.tab = 1;
    customerOfNextSale.clear();
    openScreen();
    checkCart("signing in again");
}

// The device order screen's clear: every uploaded row goes, and with it
// what the till knew of those numbers from its rows.
void DayFixture::clearUploaded()
{
    if (DBOrder::getPendingcount() != 0) upload(false);
    if (failed() || DBOrder::getPendingcount() != 0) return;
    step("the uploaded sales cleared on the device order screen");
    auto s = std::make_unique<DeviceOrderScreen>();
    DialogScript::push(QStringLiteral("OutletLogin"), QVariant(true));
    DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
    testenv::run(s->deleteClick());
    s.reset();
    if (DBOrder::getCount() != 0)
        return fail("identity", "the clear of uploaded sales left " + std::to_string(DBOrder::getCount()) + " rows");
    std::set<std::string> gone;
    for (const Sale &sale : ledger.sales) {
        gone.insert(sale.orderNo);
        ident->cleared.push_back(sale);
    }
    ledger.sales.clear();
    for (Ledger::Elsewhere &e : ledger.elsewhere)
        if (e.kind == "lan") {
            gone.insert(e.orderNo);
            e.kind = "lan-cleared";
        }
    for (Ident::Handed &h : ident->handed)
        if (h.kind == "client") {
            gone.insert(h.orderNo);
            h.kind = "client-cleared";
        }
    partnerBillsCleared(gone); // scenario_partners.cpp
    for (auto it = outlet.book.begin(); it != outlet.book.end();)
        if (gone.count(it->first.second)) {
            ident->clearedBook.insert(*it);
            it = outlet.book.erase(it);
        } else {
            ++it;
        }
    for (auto it = outlet.held.begin(); it != outlet.held.end();)
        it = gone.count(text(it->second.detail, "order_no")) ? outlet.held.erase(it) : std::next(it);
    checkIdentity("the clear");
}

// The terminal un-paired from this till and paired again.
void DayFixture::repairTerminal()
{
    step("the terminal un-paired and paired again");
    TerminalHelper::saveTerminal(TerminalPojo{});
    TerminalPojo t;
    t.id = QStringLiteral("T9");
    t.code = QStringLiteral("C1");
    t.outletId = QStringLiteral("204");
    t.name = QStringLiteral("Counter terminal");
    TerminalHelper::saveTerminal(t);
}

void DayFixture::switchOutlet()
{
    const bool withCustomer = std::bernoulli_distribution(0.5)(identRng);
    const bool withLines = std::bernoulli_distribution(0.5)(identRng);
    step(std::string("sign out of outlet 204 into outlet 311 (") + (ledger.outlet.decimals == 2 ? "3" : "2") + " decimals)" +
         (withCustomer ? ", a customer chosen on the bill" : "") + (withLines ? ", a line left in the cart" : ""));
    if (withCustomer) {
        CustomerPojo c;
        c.id = QStringLiteral("8");
        c.name = QStringLiteral("Customer 8");
        c.phoneNo = QStringLiteral("9876500008");
        DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(c));
        if (PlaceOrderGlobals::saleCustomer) DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
        testenv::run(st().kbCustomer());
    }
    if (withLines) {
        const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(ledger.catalogue.front().id));
        if (dish) testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
    }
    ident->master.reset();
    ident->notify.reset();
    screen.reset();
    provider.reset();
    KeyConst::logoutWaiter(true);

    ident->switched = true;
    outletSwitched = true;
    ident->outletA = ledger.outlet;
    ident->catalogueA = ledger.catalogue;
    ident->salesA = ledger.sales;
    ledger.sales.clear();
    ledger.tabs.clear();
    ledger.tab = 1;
    customerOfNextSale.clear();
    // Outlet B: the other decimals, its own items under their own ids.
    Outlet &o = ledger.outlet;
    o.decimals = o.decimals == 2 ? 3 : 2;
    o.taxIncluded = std::bernoulli_distribution(0.5)(identRng);
    static const char *names[] = {"Ghee", "Atta", "Sugar", "Honey", "Curd"};
    static const double rates[] = {0, 5, 12, 18};
    ledger.catalogue.clear();
    for (int i = 0; i < 5; ++i) {
        CatalogueItem it;
        it.id = 41 + i;
        it.name = names[i];
        it.barcode = std::to_string(890000 + it.id);
        it.shelf = 100 + Minor(std::uniform_int_distribution<int64_t>(0, 39900)(identRng));
        it.rate = rates[std::uniform_int_distribution<int>(0, 3)(identRng)];
        ledger.catalogue.push_back(it);
    }
    // The sign-in's download replaces the item table with outlet B's.
    DBDishes::deleteAll();
    DBCuisine::deleteAll();
    storeOutlet();
    KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("311"));
    KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("XYZ789"));
    KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("23"));
    KeyConst::saveString(QStringLiteral("username"), QStringLiteral("Ravi"));
    GenerateToken::storeLastOrderNo(QString());
    openScreen();
    checkCart("the outlet switch");
    if (failed()) return;
    // The customer chooser of outlet B offers outlet B's customers only.
    std::optional<std::optional<CustomerPojo>> chosen;
    QCoro::Task<void> chooser = [](QWidget *ctx, std::optional<std::optional<CustomerPojo>> *out) -> QCoro::Task<void> {
        QCoro::Task<std::optional<CustomerPojo>> opening = SearchCustDialog::open(ctx);
        *out = co_await std::move(opening);
    }(screen.get(), &chosen);
    SearchCustDialog *dlg = nullptr;
    for (int i = 0; i < 200 && !dlg; ++i) {
        testenv::waitUntil([] { return false; }, 10);
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *c = h->findChild<SearchCustDialog *>()) dlg = c;
    }
    if (!dlg) return fail("identity", "the customer chooser of outlet 311 did not open");
    std::string offered;
    for (const CustomerPojo &c : dlg->rows()->customers())
        if (!c.name.value_or(QString()).startsWith(QStringLiteral("Customer 4"))) offered += " " + c.name.value_or(QString()).toStdString();
    trevkoNav::closeDialog(dlg);
    testenv::waitUntil([&] { return chosen.has_value(); });
    if (!offered.empty()) fail("identity", "outlet 311's customer chooser offers outlet 204's customers:" + offered);
}

// This till as a client counter for one sale, paid in cash. The master
// keeps the sale and now and then loses its answer; the cashier then
// closes the dialog and pays again from a new one, after taking a line out
// and tapping it again (the cart reordered), after the counter was
// switched to standalone, or while the master is off the network until a
// second tap. The master must hold the sale once, under one uid and its
// first body, and this counter nothing of it until the master has answered.
void DayFixture::clientCounter()
{
    if (!ledger.cart().empty()) return;
    std::mt19937_64 &g = ident->clientRng;
    auto draw = [&g](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(g)); };
    std::vector<int> plain;
    for (int i = 0; i < ledger.plainCount(); ++i)
        if (!ledger.catalogue[size_t(i)].weighed && ledger.catalogue[size_t(i)].bogoMin == 0) plain.push_back(ledger.catalogue[size_t(i)].id);
    if (plain.size() < 2) return;
    // 0 answered at once; its answer lost, then paid again 1 as a client
    // for the cart reordered, 2 after a switch to standalone, 3 the same
    // with the master away for the first of two taps.
    const int kind = draw(4);
    const size_t a = size_t(draw(int(plain.size())));
    size_t b = size_t(draw(int(plain.size()) - 1));
    if (b >= a) ++b;
    const bool reorder = kind == 1 || (kind >= 2 && draw(2) == 0);
    // Now and then switched to server (a master itself) instead.
    const bool toServer = kind >= 2 && draw(3) == 0;
    if (!ident->fakeMaster) {
        ident->fakeMaster = std::make_unique<FakeMaster>();
        FakeMaster &m = *ident->fakeMaster;
        m.prefix = clock.now().toString(QStringLiteral("ddMMyy")).toStdString() + "204-40-";
        // The master uploads what it stored, under its number.
        m.stored = [this](const FakeMaster::Kept &k) {
            OrderBookServer::Entry e;
            e.order = k.body;
            e.order["order_no"] = k.orderNo;
            e.order["token"] = k.token;
            e.body = QByteArray::fromStdString(e.order.dump());
            e.received = 1;
            outlet.book.emplace(std::make_pair(std::string(kOutletA), k.orderNo), std::move(e));
        };
        if (!m.listen()) return fail("identity", "the master counter did not start");
    }
    FakeMaster &master = *ident->fakeMaster;
    static const char *kinds[] = {"answered", "its answer lost, paid again for the cart reordered",
                                  "its answer lost, paid again after a switch to ", "its answer lost, the master then away for a tap"};
    step(std::string("this counter as a client of a master on 127.0.0.1: a sale ") + kinds[kind] +
         (kind == 2 ? (toServer ? "server" : "standalone") : ""));

    // The clock moves on as the real one would while the counters talk.
    auto waitOn = [this](const std::function<bool()> &done) {
        for (int i = 0; i < 600; ++i) {
            if (testenv::waitUntil(done, 10)) return true;
            clock.advance(std::chrono::milliseconds(50));
        }
        return done();
    };
    auto punch = [this](int id) {
        const CatalogueItem &it = ledger.item(id);
        step("  tap the tile of " + it.name);
        const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(id));
        if (!dish) return fail("catalogue", it.name + " not in the item table");
        testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
        ledger.cart().add(id, 1);
        checkCart("tile");
    };
    punch(plain[a]);
    if (!failed()) punch(plain[b]);
    if (failed()) return;

    const QString role = KeyConst::retriveString(QStringLiteral("retail_role"));
    const QString ip = KeyConst::retriveString(QStringLiteral("kserver_ip"));
    const QString port = KeyConst::retriveString(QStringLiteral("kserver_port"));
    struct Back {
        DayFixture &f;
        QString role, ip, port;
        ~Back()
        {
            KeyConst::saveString(QStringLiteral("retail_role"), role);
            KeyConst::saveString(QStringLiteral("kserver_ip"), ip);
            KeyConst::saveString(QStringLiteral("kserver_port"), port);
            f.clock.setAutoAdvance(true);
        }
    } back{*this, role, ip, port};
    KeyConst::saveString(QStringLiteral("retail_role"), QStringLiteral("client"));
    KeyConst::saveString(QStringLiteral("kserver_ip"), QStringLiteral("127.0.0.1"));
    KeyConst::saveString(QStringLiteral("kserver_port"), QString::number(master.port()));
    clock.setAutoAdvance(false);

    PaymentDialog *dlg = nullptr;
    std::shared_ptr<Running> checkoutTask;
    // A new payment dialog for the cart, cash chosen and the bill typed.
    auto open = [&]() -> bool {
        checkoutTask = inBackground(st().checkOutClick());
        if (!waitOn([&] { return (dlg = inOpenDialog<PaymentDialog>()) && dlg->ready(); }) || !dlg)
            return fail("payment", "the payment dialog did not open"), false;
        PaymentModel &m = dlg->model();
        int roundings = 0;
        const double expected = ledger.total(ledger.cart(), &roundings);
        if (!near(m.grandTotal, expected, roundings))
            return fail("the bill is what the customer did", "payment dialog total " + money(m.grandTotal) + ", ledger " + money(expected)),
                   false;
        for (size_t i = 0; i < m.payModes.size(); ++i)
            if (m.payModes[i].id == QStringLiteral("1") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
                m.tapPayMode(i);
                dlg->redraw();
            }
        m.setText(PaymentModel::Field::cash, QString::fromStdString(money(m.grandTotal)));
        return true;
    };
    // The pay tap: 1 the sale stored and the dialog gone, 0 nothing stored
    // and the dialog open, -1 a rule broke.
    size_t toastFrom = feedback.toasts().size();
    auto pay = [&](const std::string &what) -> int {
        step("  " + what);
        const int64_t before = DBOrder::getCount();
        toastFrom = feedback.toasts().size();
        auto t = inBackground(dlg->controller().mainButton());
        if (!waitOn([&] { return t->done; })) return fail("payment", what + ": the tap did not end"), -1;
        if (DBOrder::getCount() == before) {
            if (!inOpenDialog<PaymentDialog>()) return fail("payment", what + ": the dialog closed and nothing was stored"), -1;
            return 0;
        }
        if (!waitOn([&] { return checkoutTask->done && !inOpenDialog<PaymentDialog>(); }))
            return fail("payment", what + ": the dialog stayed open over a stored sale"), -1;
        return 1;
    };
    auto newest = [] {
        const std::optional<LocalOrderPojo> row = DBOrder::getLastOrder(KeyConst::retriveString(QStringLiteral("waiterid")));
        return row ? Json::parse(row->orderdata.value_or(QString()).toStdString(), nullptr, false) : Json();
    };

    const size_t keptBefore = master.uids.size();
    if (!open()) return;
    master.loseNext = kind != 0;
    int r = pay(kind ? "paid in cash; the master stores it and closes without answering" : "paid in cash");
    if (r < 0) return;
    if (kind != 0) {
        if (r == 1)
            return fail("identity", "a hand-over the master did not answer was stored here as " + text(newest(), "order_no"));
        if (master.uids.size() != keptBefore + 1)
            return fail("identity", "the master got " + std::to_string(master.uids.size() - keptBefore) + " sales for one hand-over");
        if (!saidNotKnown(feedback, toastFrom) && toastsSince(feedback, toastFrom).find("may be saved") == std::string::npos)
            return fail("identity", "the master kept the sale and lost its answer; the till said" + toastsSince(feedback, toastFrom));
        step("  the payment dialog closed");
        trevkoNav::closeDialog(dlg);
        if (!waitOn([&] { return checkoutTask->done && !inOpenDialog<PaymentDialog>(); }))
            return fail("payment", "the payment dialog did not close");
        checkCart("the payment dialog closed");
        if (failed()) return;
        if (kind >= 2) {
            step(toServer ? "  the counter switched to server" : "  the counter switched to standalone");
            KeyConst::saveString(QStringLiteral("retail_role"), toServer ? QStringLiteral("server") : QString());
        }
        if (reorder) {
            const int first = AppConst::dishorederlist.empty() ? 0 : AppConst::dishorederlist.front().dishid.value_or(QString()).toInt();
            step("  - on " + ledger.item(first).name + ", then its tile again");
            ItemPunchHelper h;
            clock.setAutoAdvance(true);
            testenv::run(h.decQty(AppConst::dishorederlist.front(), 0, screen.get()));
            Cart &c = ledger.cart();
            for (size_t i = 0; i < c.lines.size(); ++i)
                if (c.lines[i].item == first && --c.lines[i].qty == 0) c.lines.erase(c.lines.begin() + long(i));
            checkCart("-");
            if (!failed()) punch(first);
            clock.setAutoAdvance(false);
            if (failed()) return;
        }
        const quint16 at = master.port();
        if (kind == 3) {
            step("  the master goes off the network");
            master.close();
        }
        if (!open()) return;
        r = pay("paid again from a new payment dialog");
        if (r < 0) return;
        if (kind == 3) {
            if (r == 1)
                return fail("identity", "with the master away, a hand-over it kept unanswered was stored here as " +
                                            text(newest(), "order_no"));
            if (!master.listen(at)) return fail("identity", "the master did not come back on its port");
            r = pay("the master back on the network; paid again");
            if (r < 0) return;
        }
        if (r == 0) {
            if (!master.changed.empty())
                return fail("identity", "a sale handed to the master went again under its uid with another body: " + master.changed.front());
            return fail("payment", "the sale the master kept was not settled by paying again:" + toastsSince(feedback, toastFrom));
        }
    }
    if (r != 1) return fail("payment", "the sale handed to the master was not stored:" + toastsSince(feedback, toastFrom));
    // Stored here: the master holds it once, and the row is the master's sale.
    if (!master.changed.empty())
        return fail("identity", "a sale handed to the master went again under its uid with another body: " + master.changed.front());
    if (master.uids.size() != keptBefore + 1)
        return fail("identity", "the master holds " + std::to_string(master.uids.size() - keptBefore) + " sales for one sale of this counter");
    const std::string uid = master.uids.back();
    const FakeMaster::Kept &k = master.byUid[uid];
    const Json row = newest();
    if (text(row, "order_no") != k.orderNo)
        return fail("identity", "the sale the master numbered " + k.orderNo + " (uid " + uid.substr(0, 8) + ") was stored here as " +
                                    text(row, "order_no") + ": one sale under two bill numbers");
    Json body = k.body;
    body["order_no"] = k.orderNo;
    body["token"] = k.token;
    ident->handed.push_back(Ident::Handed{uid, k.orderNo, "client", outletKey(), body});
    ++ident->clientSales;
    ledger.tabs.erase(ledger.tab);
    customerOfNextSale.clear();
    checkStoredSales();
    if (!failed()) checkCart("after the sale");
}

// --- the checks ---------------------------------------------------------------------------------

void DayFixture::checkIdentity(const char *after)
{
    if (failed() || !ident) return;
    // Every bill number is given once: counter sales (of each outlet),
    // client counters' sales, accepted online orders.
    std::map<std::string, std::set<std::string>> holders;
    for (const Sale &s : ident->salesA) holders[s.orderNo].insert("counter sale of outlet 204");
    for (const Sale &s : ledger.sales) holders[s.orderNo].insert("counter sale");
    for (const Sale &s : ident->cleared) holders[s.orderNo].insert("counter sale cleared from the till");
    for (const Ledger::Elsewhere &e : ledger.elsewhere)
        if (e.kind == "lan" || e.kind == "lan-cleared")
            holders[e.orderNo].insert("client counter's sale " + e.key.substr(0, 8) + (e.kind == "lan" ? "" : " (cleared)"));
    for (const Ident::Accept &a : ident->accepts)
        if (!a.orderNo.empty()) holders[a.orderNo].insert("online order " + a.orderId);
    for (const Ident::Handed &h : ident->handed)
        holders[h.orderNo].insert("this counter's sale " + h.uid.substr(0, 8) + " numbered by the master" +
                                  (h.kind == "client" ? "" : " (cleared)"));
    for (const auto &[no, who] : holders)
        if (who.size() > 1) {
            std::string list;
            for (const std::string &w : who) list += (list.empty() ? "" : ", ") + w;
            return fail("identity", "after " + std::string(after) + " bill number " + no + " was given to " + list);
        }
    // A client counter's sale is stored once under its number, each line
    // member by member as the client sent it.
    const auto rows = rowsNow();
    int lanRows = 0;
    for (const auto &[row, o] : rows) lanRows += o.is_object() && o.contains(LanSaleRows::kUidMember);
    int lanSales = 0;
    for (const Ledger::Elsewhere &e : ledger.elsewhere) {
        if (e.kind != "lan") continue;
        ++lanSales;
        const Json sent = Json::parse(e.sent);
        int found = 0;
        for (const auto &[row, o] : rows)
            if (o.is_object() && text(o, "order_no") == e.orderNo) {
                ++found;
                if (const std::string d = linesDiffer(sent, o); !d.empty())
                    return fail("identity", "client sale " + e.orderNo + " as stored: " + d);
                for (const char *k : {"grand_total", "total_amt", "pay_mode", "cash", "user_id"})
                    if (text(o, k) != text(sent, k))
                        return fail("identity", "client sale " + e.orderNo + " stored " + k + " " + text(o, k) + ", sent " + text(sent, k));
            }
        if (found != 1) return fail("identity", "client sale " + e.orderNo + " stored " + std::to_string(found) + " times");
        for (const auto &[key, b] : outlet.book)
            if (key.second == e.orderNo) {
                if (key.first != e.outlet)
                    return fail("identity", "client sale " + e.orderNo + " reached the book of " + key.first + ", not " + e.outlet);
                if (const std::string d = linesDiffer(sent, b.order); !d.empty())
                    return fail("identity", "client sale " + e.orderNo + " on the server: " + d);
            }
    }
    if (lanRows != lanSales)
        return fail("identity", std::to_string(lanRows) + " rows of client counters stored for " + std::to_string(lanSales) + " sales");
    // This counter's sales handed to a master: the master holds each once,
    // under one uid and its first body, and this counter a copy of that,
    // the master's to upload.
    if (ident->fakeMaster && !ident->fakeMaster->changed.empty())
        return fail("identity", "a sale handed to the master went again under its uid with another body: " +
                                    ident->fakeMaster->changed.front());
    for (const Ident::Handed &h : ident->handed) {
        if (h.kind != "client") continue;
        int found = 0;
        for (const auto &[row, o] : rows)
            if (o.is_object() && text(o, "order_no") == h.orderNo) {
                ++found;
                if (row.issend.value_or(QString()) != QLatin1String("yes"))
                    return fail("identity", "sale " + h.orderNo + " the master stored waits to be uploaded from this counter too");
                if (const std::string d = linesDiffer(h.body, o); !d.empty())
                    return fail("identity", "sale " + h.orderNo + " as stored here and the master's: " + d);
                for (const char *k : {"grand_total", "total_amt", "cash", "order_time"})
                    if (text(o, k) != text(h.body, k))
                        return fail("identity", "sale " + h.orderNo + " stored here " + k + " " + text(o, k) + ", the master's " +
                                                    text(h.body, k));
            }
        if (found != 1)
            return fail("identity", "sale " + h.orderNo + " the master stored is here " + std::to_string(found) + " times");
    }
    // The outlet before a switch: its sales reach its own book, under its ids.
    for (const Sale &s : ident->salesA)
        for (const auto &[key, b] : outlet.book)
            if (key.second == s.orderNo && key.first != kOutletA)
                return fail("identity", "sale " + s.orderNo + " of outlet 204 reached the book of " + key.first);
    for (const Sale &s : ledger.sales)
        for (const auto &[key, b] : outlet.book)
            if (key.second == s.orderNo && key.first != outletKey())
                return fail("identity", "sale " + s.orderNo + " reached the book of " + key.first + ", not " + outletKey());
}

void DayFixture::checkDeviceSummary()
{
    if (failed()) return;
    // This counter's drawer holds its own sales of this outlet only.
    const std::vector<RowMap> rows = DBOrder::deviceSummary(QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2027-12-31 23:59:59"));
    const dayClose::DeviceSummary s = dayClose::deviceSummary(
        rows, KeyConst::retriveString(QStringLiteral("rest_id")), KeyConst::retriveString(QStringLiteral("rest_uniq_id")),
        [](const char *k) { return QString::fromLatin1(k); }, nullptr, nullptr);
    std::string count = "0";
    double amount = 0;
    for (const PayModeSale &p : s.payments) {
        if (p.typeId.value_or(QString()) == QLatin1String(dayClose::kTotalSalesKey)) count = p.sales.value_or(QString()).toStdString();
        if (p.typeId.value_or(QString()) == QLatin1String(dayClose::kTotalAmountKey)) amount = p.sales.value_or(QString()).toDouble();
    }
    double expected = 0;
    int roundings = 0;
    for (const Sale &sale : ledger.sales) {
        int r = 0;
        ledger.total(sale.cart, &r);
        roundings += r;
        // What the sale took: a part payment its part, else its bill.
        expected += sale.partPaid > 0 ? ledger.outlet.toMajor(sale.partPaid) : sale.expected;
    }
    // Its sales of this outlet handed to a master were taken here too.
    size_t took = ledger.sales.size();
    for (const Ident::Handed &h : ident->handed)
        if (h.kind == "client" && h.outlet == outletKey()) {
            ++took;
            expected += std::atof(text(h.body, "grand_total").c_str());
        }
    if (count != std::to_string(took) || !near(amount, expected, roundings))
        fail("identity", "the device summary counts " + count + " sales of " + money(amount) + ", this counter took " +
                             std::to_string(took) + " of " + money(expected));
}

} // namespace scen
