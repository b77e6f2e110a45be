// The roads that settle an order outside checkout, at the end of some days,
// on orders the outlet server's book holds (taken by another till): the
// bill-counter payment (a bill offer with its maximum, a percentage of the
// goods under a delivery charge, cash, card or the card terminal), a
// delivery's "delivered" paid in each mode (a line taken out of it, stock
// tracked), Complete Payment of a part-paid order, the change of a paid
// order's payment type, and a delivery order taken up again on the billing
// screen and checked out unchanged (now and then paid in part after its
// customer's own points, scenario_pay.cpp). Now and then the settling request fails once and
// the cashier tries again. The checks: what settles is the bill the order
// holds, the terminal is charged once per order for what it owes and its
// transaction is the one sent, the settlement reaches the server once, a
// failed try keeps the bill, stock moves by what was sold.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "flows/delivery_order_helper.h"
#include "flows/order_dialogs.h"
#include "helper/app_const.h"
#include "apis/request_outcome.h"
#include "model/send_order_pojo.h"
#include "provider/place_order_link.h"
#include "screens/placeorder/delivery_order_update.h"
#include "screens/placeorder/place_order.h"
#include "ui/placeorder/payment_dialog.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "rules/order_settlement.h"
#include "screens/orders/order_detail_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/orderactions/barcode_payment_dialog.h"
#include "ui/orderactions/change_pt_dialog.h"
#include "ui/orderactions/delivery_payment_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <any>
#include <iomanip>
#include <set>
#include <sstream>

namespace scen {

namespace {

using Json = OrderBookServer::Json;


// Returns false for a null root or when no button has that object name. Callers use this to fall
// back on calling the dialog's model or method directly, so a road can go on without that button.
bool clickNamed(QWidget *root, const QString &name)
{
    auto *b = root ? root->findChild<QPushButton *>(name) : nullptr;
    if (!b) return false;
    b->click();
    return true;
}

// Fixed notation with d decimals, so a value never turns into exponent form in the order's JSON: 5
// with d = 0 gives "5", 12.5 with d = 2 gives "12.50".
std::string fixedText(double v, int d)
{
    std::ostringstream o;
    o << std::fixed << std::setprecision(d) << v;
    return o.str();
}

// Lets a bool task run as a void one, its result landing in *out. The pointer is shared and passed
// by value, so the coroutine can still write to it after a road has returned early; until the task
// ends *out keeps the caller's first value.
QCoro::Task<void> into(QCoro::Task<bool> t, std::shared_ptr<bool> out)
{
    *out = co_await std::move(t);
}

} // namespace

// Each road files an order, queues the terminal's approval, drives the till's real dialogs and
// then compares what the server took with what the order owes. The roads share sent and starts,
// which only grow: a road notes their sizes before it acts and looks at later entries alone. The
// hooks on the fixture's server point into this object, so serve() and stopServing() must enclose
// the roads, as play() does.
struct DayFixture::OutsideRoads {
    DayFixture &f;
    std::mt19937_64 g;
    QWidget window;
    Navigator nav;
    std::optional<QCoro::Task<void>> base;
    // Every settling request of the roads as the server took it (its form
    // or body, "_ep" its endpoint, "_ok" whether it was accepted).
    std::vector<Json> sent;
    // The terminal's starts: the amount each was for.
    std::vector<std::string> starts;
    // Endpoint -> how the next request fails (0 refused, 1 a server error).
    std::map<std::string, int> failNext;
    // The handler found in place by serve(). Requests the roads do not answer are passed on to it,
    // and stopServing() puts it back.
    std::function<std::optional<OrderBookServer::Reply>(const FakeOutletServer::Request &)> savedOther;
    // Counted up by makeOrder() and used in the order number, the token and the approval's id,
    // which keeps all three distinct between the orders of one run.
    int serial = 0;
    std::string txnId; // the terminal's approval of the road being played
    std::set<std::string> deliveries; // the delivery orders of the roads, by server id

    // The delivery update's lost answers: a stream of their own.
    std::mt19937_64 lostG;
    // Consumed by the first accepted update, so an update sent again gets its answer.
    bool loseUpdate = false; // the next delivery update is acted on and its answer lost
    // Counts an answer as lost when lostAnswer() leaves its reached flag false. deliveryUpdate()
    // asks for the till's "not known" message only when this is above zero.
    int updatesLost = 0;

    // lostG is seeded from the day's seed and not drawn from g, so draws about lost answers do not
    // shift which roads, orders and modes g gives for the same seed.
    OutsideRoads(DayFixture &day, uint64_t seed) : f(day), g(seed), lostG(day.seed ^ 0x64656c2d6c6f7374ull) {}

    // Gives 0 to n - 1; n must be at least 1, since an empty range is not allowed for the
    // distribution.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(g)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(g); }
    const Outlet &outlet() const { return f.ledger.outlet; }
    std::string money(Minor m) const { return f.money(outlet().toMajor(m)); }
    // Amounts are compared as whole minor units, so that the noise of doubles does not decide a
    // check.
    Minor minor(double v) const { return outlet().toMinor(v); }

    // --- the server ---------------------------------------------------------------------
    std::optional<OrderBookServer::Reply> failing(const std::string &ep, Json rec)
    {
        // Notes the request whether or not it is to fail, then returns the failing reply, or
        // nullopt when the caller should give its own answer.
        rec["_ep"] = ep;
        auto it = failNext.find(ep);
        if (it != failNext.end()) {
            const int how = it->second;
            // Erased as it is used, so one arming spoils one request and the cashier's second try
            // gets through.
            failNext.erase(it);
            rec["_ok"] = false;
            sent.push_back(rec);
            // The server's own error: JSON without "success" under a 5xx is a
            // gateway's, whose change is not known.
            if (how == 1) return OrderBookServer::Reply::json(Json{{"success", 0}, {"message", "down"}}, 500);
            return OrderBookServer::Reply::json(Json{{"success", 0}, {"message", "not now"}});
        }
        // Entries marked accepted are what the roads count to prove that a settlement reached the
        // server once.
        rec["_ok"] = true;
        sent.push_back(rec);
        return std::nullopt;
    }
    // Gives form requests the same shape as JSON bodies, with every value as text, so one set of
    // checks can read both.
    static Json formOf(const FakeOutletServer::Request &r)
    {
        Json o = Json::object();
        for (const auto &[k, v] : r.form) o[k.toStdString()] = v.toStdString();
        return o;
    }
    // The handlers capture this object while the server belongs to the fixture, which lives
    // longer. stopServing() has to run before the object goes, or a later request would call into
    // a destroyed one.
    void serve()
    {
        savedOther = f.outlet.other;
        f.outlet.other = [this](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
            const std::string ep = r.endpoint.toStdString();
            // Only noted here: the request falls through to the saved handler at the end, which
            // gives the terminal's real answer.
            if (ep == "mosambee_init_txn") starts.push_back(r.field(QStringLiteral("amount")).toStdString());
            if (ep == "barcode_payment_order_pay") {
                Json b;
                try {
                    b = r.json();
                } catch (const std::exception &) {
                    // A body that cannot be parsed is recorded as an empty object. The road then
                    // fails on a missing member instead of an exception escaping from the server's
                    // handler.
                    b = Json::object();
                }
                if (auto a = failing(ep, b)) return a;
                return OrderBookServer::Reply::json(Json{{"success", 1}});
            }
            if (ep == "get_delivery_order_details") {
                const std::string id = r.field(QStringLiteral("order_id")).toStdString();
                // Answers for the roads' own deliveries from the book's held detail; a request for
                // another order goes on to the saved handler.
                if (deliveries.count(id)) {
                    Json d = f.outlet.held[id].detail;
                    d["success"] = 1;
                    return OrderBookServer::Reply::json(d);
                }
            }
            if (ep == "delivery_update_order") {
                Json b;
                try {
                    b = r.json();
                } catch (const std::exception &) {
                    // The update is accepted as a form too when its body is not JSON, so the
                    // checks read its members the same way.
                    b = formOf(r);
                }
                // No road arms a failure for this endpoint, so here the call serves to record the
                // update as accepted.
                if (auto a = failing(ep, b)) return a;
                // The book keeps the update against its order.
                const std::string id = textOf(b, "orderid");
                // Tested first because operator[] would file an empty order under an unknown id.
                if (f.outlet.held.count(id)) f.outlet.held[id].updates.push_back(b);
                const OrderBookServer::Reply ok = OrderBookServer::Reply::json(Json{{"success", 1}, {"status", 200}});
                // The update is already in sent and in the book at this point. That is the case
                // being played: the server has acted, and the till cannot tell.
                if (loseUpdate) {
                    loseUpdate = false;
                    bool reached = false;
                    OrderBookServer::Reply instead = f.lostAnswer(ok, &reached);
                    if (!reached) ++updatesLost;
                    return instead;
                }
                return ok;
            }
            // These two settle an order without the book storing anything, so the record in sent
            // is the evidence the roads check.
            if (ep == "update_order_payment_mode" || ep == "delivery_update_status") {
                if (auto a = failing(ep, formOf(r))) return a;
                return OrderBookServer::Reply::json(Json{{"success", 1}, {"message", "ok"}});
            }
            return savedOther ? savedOther(r) : std::nullopt;
        };
        // The part update is the book's own; a failure comes before it.
        f.outlet.first = [this](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
            const std::string ep = r.endpoint.toStdString();
            // Claims the request only while a failure is armed. An accepted part update therefore
            // goes to the book and does not appear in sent, which is why completePayment() counts
            // the order's parts instead.
            if (ep != "part_payment_update" || !failNext.count(ep)) return std::nullopt;
            return failing(ep, formOf(r));
        };
    }
    void stopServing()
    {
        f.outlet.other = savedOther;
        // Cleared and not restored, since serve() keeps no earlier value for this hook.
        f.outlet.first = nullptr;
    }
    // from is the size of sent noted before the road acted, which leaves out requests of earlier
    // roads. okOnly drops the tries that were made to fail.
    std::vector<Json> sentTo(const char *ep, size_t from, bool okOnly) const
    {
        std::vector<Json> out;
        for (size_t i = from; i < sent.size(); ++i)
            if (textOf(sent[i], "_ep") == ep && (!okOnly || sent[i]["_ok"].get<bool>())) out.push_back(sent[i]);
        return out;
    }

    // --- the orders ------------------------------------------------------------------------
    struct Line {
        int item = 0;
        // Whole units; the item's unit price is multiplied by this before rounding, so a line is
        // rounded once.
        int64_t qty = 0;
        Minor price = 0; // all its units with tax
        bool out = false; // taken out of the order earlier
    };
    // The bill as the test reckons it, independent of the till's arithmetic. goods holds the lines
    // still in the order, tax included, and the charge is kept apart because discounts are taken
    // off the goods alone.
    struct Order {
        // id is given by the server's book in file() and is empty until then; no is the order
        // number made here.
        std::string id, no;
        std::vector<Line> lines;
        Minor goods = 0, delivery = 0;
        // The allowance, in minor units, for the till rounding at other steps than the test: one
        // for each open line and two more. An order of three lines may differ by 5 minor units.
        int roundings = 0;
        Minor grand() const { return goods + delivery; }
    };
    Order makeOrder(const char *kind, bool withDelivery, bool withOut)
    {
        Order o;
        // The seed's last digits, the road's letters and the serial make the number unique within
        // a run and traceable to its seed.
        o.no = "R" + std::to_string(f.seed % 100000) + "-" + kind + "-" + std::to_string(++serial);
        const int n = 1 + pick(3);
        std::set<int> used;
        for (int i = 0; i < n; ++i) {
            const CatalogueItem &it = f.ledger.catalogue[size_t(pick(f.ledger.plainCount()))];
            // An item drawn twice is skipped, so the order may have fewer than n lines but has at
            // least one, and no item stands on two lines.
            if (!used.insert(it.id).second) continue;
            Line l;
            l.item = it.id;
            l.qty = 1 + pick(3);
            // Tax is inside the price. A unit at 10.50 with 3 units gives 31.50, held as 3150
            // where the outlet has two decimals.
            l.price = minor(it.unitWithTax(outlet()) * double(l.qty));
            o.lines.push_back(l);
            o.goods += l.price;
            ++o.roundings;
        }
        if (withOut) {
            // A line of another item, taken out of the order before.
            for (int k = 0; k < f.ledger.plainCount(); ++k) {
                const CatalogueItem &it = f.ledger.catalogue[size_t(k)];
                // The item must be new to the order. If it were also on an open line, its stock
                // and its place in the cart could not tell the two lines apart.
                if (used.count(it.id)) continue;
                Line l;
                l.item = it.id;
                l.qty = 1 + pick(2);
                l.price = minor(it.unitWithTax(outlet()) * double(l.qty));
                // Neither goods nor roundings grows for this line: the order lists it but does not
                // charge for it. If every plain item is already used, no such line is added.
                l.out = true;
                o.lines.push_back(l);
                break;
            }
        }
        // Between 1 and 40 times the outlet's unit(), so the charge itself brings no fraction into
        // the bill.
        if (withDelivery) o.delivery = outlet().unit() * Minor(1 + pick(40));
        o.roundings += 2;
        return o;
    }
    Json detailOf(const Order &o) const
    {
        // Describes an unpaid take away order. The roads that need a delivery, a part payment or a
        // paid order overwrite members of the result before handing it to file().
        const int d = outlet().decimals;
        Json lines = Json::array();
        double taxable = 0;
        std::map<std::string, std::pair<double, double>> taxes; // rate -> tax, sum
        for (const Line &l : o.lines) {
            const CatalogueItem &it = f.ledger.item(l.item);
            const double price = outlet().toMajor(l.price);
            // Takes the tax out of a price that includes it: 105.00 at 5 % holds 105 * 5 / 105 =
            // 5.00 of tax, leaving 100.00 taxable.
            const double tax = price * it.rate / (100.0 + it.rate);
            const std::string rate = fixedText(it.rate, 0);
            // A line taken out is still listed below, with status "3", but adds nothing to the
            // order's taxable sum or taxes. The till has to leave it out by its status.
            if (!l.out) {
                taxable += price - tax;
                // Lines with the same rate add up under one key, which gives the order one tax
                // entry for each rate.
                taxes[rate].first += tax;
            }
            lines.push_back(Json{{"dishid", std::to_string(it.id)},
                                 {"dishname", it.name},
                                 {"cusineid", "1"},
                                 {"sold_by", "each"},
                                 {"quantity", std::to_string(l.qty)},
                                 {"price", fixedText(price, d)},
                                 {"priceperdish", fixedText(price / double(l.qty), 6)},
                                 {"price_without_tax", fixedText(price - tax, 6)}, // the line's, as uploaded
                                 {"discount", "0"},
                                 {"status", l.out ? "3" : "1"},
                                 {"taxes_data", Json::array({Json{{"tax_id", "t" + rate},
                                                                  {"tax_name", "GST " + rate + "%"},
                                                                  {"tax_per", rate},
                                                                  {"tax_value", fixedText(tax, 6)}}})}});
        }
        Json orderTaxes = Json::array();
        for (const auto &[rate, t] : taxes)
            orderTaxes.push_back(Json{{"tax_id", "t" + rate}, {"tax_name", "GST " + rate + "%"}, {"tax_per", rate},
                                      {"tax_value", fixedText(t.first, d)}});
        // grand_total carries tax and the delivery charge, while total_amt and amount are the
        // goods without tax, all written with the outlet's decimals.
        return Json{{"order_no", o.no},
                    {"token", std::to_string(serial)},
                    {"order_type", "take away"},
                    {"order_time", "2026-12-01 10:00:00"},
                    {"order_timestamp", "1764583200"},
                    {"grand_total", fixedText(outlet().toMajor(o.grand()), d)},
                    {"total_amt", fixedText(taxable, d)},
                    {"amount", fixedText(taxable, d)},
                    {"discount", "0"},
                    {"bill_amt_discount", "0"},
                    {"delivery_charge", o.delivery ? fixedText(outlet().toMajor(o.delivery), d) : std::string()},
                    {"cust_name", ""},
                    {"cust_phone", ""},
                    {"pay_mode", "-1"},
                    {"payment_mode", ""},
                    {"status", "1"},
                    {"payment_status", "unpaid"},
                    {"part_payment_flag", "no"},
                    {"part_payment_amt", ""},
                    {"order_comment", ""},
                    {"b2b_invoice_available", "no"},
                    {"taxes_data", orderTaxes},
                    {"order_details", lines}};
    }
    void file(Order &o, Json d)
    {
        // The book assigns the order's id as it files it, so step texts, lookups in held and
        // openDetail() have to come after this call.
        OrderBookServer::Held &h = f.outlet.fileHeld(std::move(d));
        o.id = h.orderId;
    }

    // --- the terminal -------------------------------------------------------------------------
    void newApproval()
    {
        // Uses serial, so it must follow makeOrder(). An approval left from the road before would
        // carry another id and could not pass for this one.
        txnId = "RT" + std::to_string(f.seed % 100000) + "-" + std::to_string(serial);
        // The id is spliced between two pieces of JSON text, giving for example
        // {"status":"approved","id":"RT12345-3"}.
        f.terminal.answer = QString::fromStdString(R"({"status":"approved","id":")" + txnId + "\"}");
    }
    // The terminal charged once for `owed` when the mode is the terminal's
    // (and its approval is the one sent), never otherwise.
    void chargedOnce(bool terminalMode, size_t startsFrom, Minor owed, const Json &settled, const char *member,
                     const std::string &road)
    {
        // Leaves the first failure standing, as a charge checked after it would only blur the
        // cause.
        if (f.failed()) return;
        const size_t n = starts.size() - startsFrom;
        // In cash or card the terminal must not have been started at all, and there is no
        // transaction to look for.
        if (!terminalMode) {
            if (n) f.fail("tenders", road + ": the terminal was started " + std::to_string(n) + " times for a mode without one");
            return;
        }
        // Starts are counted over both tries of a road. After a failed send the second try has to
        // reuse the approval; charging again gives 2 here.
        if (n != 1)
            return f.fail("tenders", road + ": the terminal was charged " + std::to_string(n) + " times for " + money(owed));
        // Compared as amounts and not as text, so "12.5" and "12.50" agree. No rounding allowance
        // is given: one minor unit too many is a failure.
        if (std::llabs(minor(std::atof(starts[startsFrom].c_str())) - owed) > 0)
            return f.fail("tenders", road + ": the terminal was charged " + starts[startsFrom] + ", the order owes " + money(owed));
        // Looks for the approved id anywhere inside the member, so text around it does not matter.
        // member names where the road's request carries the transaction.
        if (textOf(settled, member).find(txnId) == std::string::npos)
            return f.fail("tenders", road + ": the settlement carries the transaction '" + textOf(settled, member) +
                                         "', the terminal approved " + txnId);
    }

    // --- stock ---------------------------------------------------------------------------------
    bool tracked = false;
    void trackStock()
    {
        // Several deliveries can be played in one run, and tracking is switched on for the first
        // of them alone.
        if (tracked) return;
        f.trackAllStock();
        tracked = true;
    }
    std::map<int, double> stock() const { return f.catalogueStock(); }

    // --- the modes -----------------------------------------------------------------------------
    // 0 cash, 1 card, 2 the card terminal.
    // The terminal half the time, else cash or card.
    int terminalOrNot() { return chance(0.5) ? 2 : pick(2); }
    // The ids the till and the server exchange for the three modes. Any m other than 0 or 1 comes
    // out as the terminal's.
    static const char *modeId(int m) { return m == 0 ? "1" : m == 1 ? "2" : "4"; }
    static const char *modeName(int m) { return m == 0 ? "cash" : m == 1 ? "card" : "the card terminal"; }
    // Serves both the payment modes and the bill offers. It returns the first match or -1, so
    // callers must test the result before using it as an index; an entry without an id compares as
    // empty text.
    template <typename Modes>
    static int indexOf(const Modes &modes, const char *id)
    {
        for (size_t i = 0; i < modes.size(); ++i)
            if (modes[i].id.value_or(QString()) == QLatin1String(id)) return int(i);
        return -1;
    }
    // Picks the mode in a payment-mode grid (cards in the list's order).
    bool chooseIn(PaymentModeDialog *p, const char *id)
    {
        // Taps cards 0 to 15 in turn and reads back which mode is selected, since the grid is
        // reached by position and not by id. On success the wanted card stays selected; on false
        // the last selection made may remain, and callers close the dialog.
        for (int i = 0; i < 16; ++i) {
            p->tapCard(i);
            if (p->selected() && p->selected()->id.value_or(QString()) == QLatin1String(id)) return true;
        }
        return false;
    }
    void answerCustomer()
    {
        // Queues an empty customer without loyalty, so the bill is not altered by the answer. It
        // has to be queued before the tap that opens the dialog; billCounter() clears the script
        // after each try in case it was not asked for.
        DialogScript::pushFn(QStringLiteral("CustomerDialog"), [](QWidget *) -> DialogResult {
            QVariantMap r;
            r.insert(QStringLiteral("cust"), QVariant::fromValue(CustomerPojo{}));
            r.insert(QStringLiteral("comment"), QString());
            r.insert(QStringLiteral("applyLoyalty"), false);
            return QVariant(r);
        });
    }
    void failOnce(const char *ep, std::string &line)
    {
        // Arms a failure in 45 of 100 cases and adds it to the road's description, so it has to be
        // called before that text goes to step().
        if (!chance(0.45)) return;
        // 0 is a refusal in an ordinary answer, 1 the same success 0 under status 500. The till
        // meets two kinds of failure, and in both the server has settled nothing.
        const int how = pick(2);
        failNext[ep] = how;
        line += how ? ", its first send answered with a server error" : ", its first send refused";
    }

    // --- the bill counter --------------------------------------------------------------------
    // What a bill offer of per % at most max takes off the order's goods.
    // Where discounts are measured without tax, so is the offer's maximum:
    // the capped amount is spread over the lines' prices without tax and
    // each share takes its line's tax.
    Minor offerOff(const Order &o, int per, Minor max) const
    {
        const double goods = outlet().toMajor(o.goods);
        // With discounts measured on prices with tax: goods of 200.00 at 10 % would give 20.00
        // off, but a maximum of 15.00 makes it 15.00.
        if (!f.discountsWithoutTax()) return std::min(minor(goods * per / 100.0), max);
        double taxable = 0;
        for (const Line &l : o.lines)
            if (!l.out) taxable += outlet().toMajor(l.price) * 100.0 / (100.0 + f.ledger.item(l.item).rate);
        // Without open lines there is nothing to discount, and the division below would be by
        // zero.
        if (taxable <= 0) return 0;
        // Example: one line of 105.00 at 5 % is 100.00 without tax. 20 % would be 20.00, a maximum
        // of 10.00 caps it, and with the tax of that share the bill falls by 10.00 * 105 / 100 =
        // 10.50.
        const double offWithoutTax = std::min(taxable * per / 100.0, outlet().toMajor(max));
        return minor(offWithoutTax * goods / taxable);
    }
    void billCounter()
    {
        const bool charges = chance(0.5);
        Order o = makeOrder("BC", charges, false);
        const int discount = pick(3); // 0 none, 1 a percentage chip, 2 a bill offer with a maximum
        const int mode = terminalOrNot();
        static const char *chips[] = {"5", "10", "20", "25"};
        const char *chip = chips[pick(4)];
        const int offerPer = 5 + 5 * pick(4);
        // 5, 10 or 15 % of the goods, but at least one unit. Against an offer of 5 to 20 % the
        // maximum sometimes binds and sometimes does not: 20 % of 200.00 is 40.00, a maximum of 10
        // % allows 20.00.
        const Minor offerMax = std::max<Minor>(outlet().unit(), o.goods * Minor(1 + pick(3)) / 20);
        file(o, detailOf(o));
        newApproval();
        std::string line = "the bill counter pays order " + o.id + " of " + money(o.goods) +
                           (o.delivery ? " and a delivery charge of " + money(o.delivery) : std::string()) + " in " +
                           modeName(mode);
        if (discount == 1) line += std::string(", ") + chip + " % off";
        if (discount == 2)
            line += ", the bill offer " + std::to_string(offerPer) + " % at most " + money(offerMax);
        failOnce("barcode_payment_order_pay", line);
        f.step(line);
        // The dialog finds its offers in the till's own database, so the offer has to be there
        // before the dialog opens.
        if (discount == 2) {
            DiscountPojo offer;
            offer.id = QStringLiteral("77");
            offer.name = QStringLiteral("Bill offer");
            offer.type = QStringLiteral("Bill Amount");
            offer.discountType = QStringLiteral("percentage");
            offer.discountPercentage = QString::number(offerPer);
            offer.discountAmt = QStringLiteral("0");
            offer.maxAmtDiscount = QString::fromStdString(money(offerMax));
            offer.billAmt = QStringLiteral("0");
            DBDiscount::addDiscount(offer);
        }
        struct OfferGone {
            // Runs on every return below, so the offer cannot leak into later bills of the day.
            // When no offer was added the statement matches no row.
            ~OfferGone() { DBCuisine::db().database().exec("DELETE FROM tbldiscount WHERE dis_id = '77'"); }
        } offerGone;
        Minor off = 0;
        // The percentage is of the goods alone: goods of 200.00 with a delivery charge of 30.00 at
        // 10 % owe 210.00, not 207.00.
        if (discount == 1) off = minor(outlet().toMajor(o.goods) * std::atof(chip) / 100.0);
        if (discount == 2) off = offerOff(o, offerPer, offerMax);
        const Minor owed = o.grand() - off;

        const size_t sentFrom = sent.size(), startsFrom = starts.size();
        auto result = std::make_shared<bool>(false);
        // Runs in the background because the task ends with the dialog, and the road has to work
        // that dialog meanwhile. The dialog is built from the detail the book holds, not from the
        // test's own figures.
        auto p = inBackground(into(orderdialogs::openBarcodePayment(&window, Order_DetailPojo::fromJson(f.outlet.held[o.id].detail)), result));
        BarcodePaymentDialog *d = nullptr;
        if (!testenv::waitUntil([&] { return (d = inOpenDialog<BarcodePaymentDialog>()) && d->model(); }) || !d)
            return f.fail("bill counter", "the payment dialog did not open");
        // m below refers to the dialog's model, so it may be used only while guard is still set;
        // the retry loop tests it first.
        QPointer<BarcodePaymentDialog> guard(d);
        BillCounterPayment &m = *d->model();
        // Checked before a discount is chosen, which separates a wrongly read order from a wrongly
        // reckoned discount.
        if (std::llabs(minor(m.payable()) - o.grand()) > o.roundings)
            return f.fail("the bill is what the customer did",
                          "the bill counter asks " + m.fmt(m.payable()).toStdString() + " for order " + o.id + " of " + money(o.grand()));
        if (discount == 1) {
            if (!m.manualDiscount()) return f.fail("bill counter", "no manual discount offered");
            // The kind is set before the chip, so that the chip's 10 is taken as a percentage.
            m.chooseDiscountKind(QStringLiteral("per"));
            m.tapDiscountChip(QString::fromLatin1(chip));
        } else if (discount == 2) {
            const int i = indexOf(m.offers(), "77");
            if (i < 0) return f.fail("bill counter", "the bill offer is not offered");
            m.tapOffer(size_t(i));
        }
        const int mi = indexOf(m.modes(), modeId(mode));
        if (mi < 0) return f.fail("bill counter", std::string(modeName(mode)) + " is not offered");
        // The button is the cashier's way; tapping the model is the fallback when the dialog has
        // no button of that name. The check after it covers both.
        if (!clickNamed(d, QStringLiteral("mode%1").arg(mi))) m.tapMode(size_t(mi));
        if (!m.selectedMode() || m.selectedMode()->id.value_or(QString()) != QLatin1String(modeId(mode)))
            return f.fail("bill counter", std::string(modeName(mode)) + " could not be chosen");
        if (std::llabs(minor(m.payable()) - owed) > o.roundings)
            return f.fail("the bill is what the customer did", "the bill counter asks " + m.fmt(m.payable()).toStdString() +
                                                                   " for order " + o.id + ", it owes " + money(owed));
        // What the dialog really asks, kept for two strict checks: the second try must ask the
        // same, and the terminal must charge exactly this. owed may differ from it by the rounding
        // allowance.
        const double payable = m.payable();
        // Two tries are enough because an armed failure is used up by the first request.
        for (int attempt = 0; attempt < 2 && guard && !p->done; ++attempt) {
            // The cash given is filled in again for each try, equal to the amount asked, so no
            // change is due.
            if (mode == 0) m.setText(BillCounterPayment::Field::Cash, m.fmt(m.payable()));
            answerCustomer();
            testenv::run(d->continueClick());
            DialogScript::clear();
            // A failed try leaves the dialog open, so this wait may simply run out; the lines
            // below then tell a failed send from a tap that did nothing.
            testenv::waitUntil([&] { return p->done || !guard; }, 2000);
            if (p->done || !guard) break;
            // Still open with no request sent means the tap was blocked in the till, which a
            // second try would hide.
            if (sentTo("barcode_payment_order_pay", sentFrom, false).empty())
                return f.fail("bill counter", "the first try sent nothing and did not close");
            f.step("  the cashier tries again");
            // A discount or charge dropped or applied twice by the failed send would show here as
            // another amount.
            if (std::llabs(minor(m.payable()) - minor(payable)) > 0)
                return f.fail("a failed try keeps the sale", "the bill counter asked " + m.fmt(payable).toStdString() +
                                                                 ", after the failed send " + m.fmt(m.payable()).toStdString());
        }
        if (!testenv::waitUntil([&] { return p->done; }, 5000)) return f.fail("bill counter", "the payment did not end");
        const std::vector<Json> ok = sentTo("barcode_payment_order_pay", sentFrom, true);
        // Both sides must agree: one accepted request at the server, and a dialog that reported
        // success to its caller.
        if (ok.size() != 1 || !*result)
            return f.fail("identity", "order " + o.id + " was settled at the bill counter " + std::to_string(ok.size()) + " times");
        const Json &b = ok.front();
        if (std::llabs(minor(numberOf(b, "grand_total")) - owed) > o.roundings)
            return f.fail("the bill is what the customer did", "the bill counter settled order " + o.id + " at " +
                                                                   textOf(b, "grand_total") + ", it owes " + money(owed));
        if (textOf(b, "pay_mode") != modeId(mode))
            return f.fail("tenders", "order " + o.id + " settled as mode " + textOf(b, "pay_mode") + ", paid in " + modeName(mode));
        chargedOnce(mode == 2, startsFrom, minor(payable), b, "txn_id", "the bill counter on " + o.id);
    }

    // --- a delivery's "delivered" ------------------------------------------------------------
    void delivered()
    {
        // Comes before the order and before the stock is read, so the quantities compared at the
        // end are tracked ones.
        trackStock();
        Order o = makeOrder("DL", chance(0.7), chance(0.5));
        const int mode = terminalOrNot();
        Json d = detailOf(o);
        d["order_type"] = "delivery";
        d["status"] = "5";
        d["delivery_type"] = "delivery";
        d["driver_id"] = "3";
        file(o, d);
        // Without this a request for the order's details would go past the roads' answer to the
        // saved handler.
        deliveries.insert(o.id);
        newApproval();
        bool anyOut = false;
        for (const Line &l : o.lines) anyOut |= l.out;
        std::string line = "the delivery " + o.id + " of " + money(o.goods) +
                           (o.delivery ? " and a delivery charge of " + money(o.delivery) : std::string()) +
                           (anyOut ? " (a line taken out)" : "") + " delivered, paid in " + modeName(mode);
        failOnce("delivery_update_status", line);
        f.step(line);
        // Taken before the first tap, so stock moved by a failed try is counted too and would show
        // as a double move.
        const std::map<int, double> before = stock();
        const size_t sentFrom = sent.size(), startsFrom = starts.size();
        auto order = std::make_shared<Order_DetailPojo>(Order_DetailPojo::fromJson(f.outlet.held[o.id].detail));
        // One helper serves both tries, so whatever it keeps from the failed one, such as an
        // approval, is there for the second.
        DeliveryOrderHelper helper(QStringLiteral("detail"), order, &window, [] {});
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto tap = inBackground(helper.btnClick(QStringLiteral("delivered")));
            DeliveryPaymentDialog *dlg = nullptr;
            // Also ends when the tap finishes without a dialog, so a refusal by the till is
            // reported with its toasts instead of after a full timeout.
            testenv::waitUntil([&] { return tap->done || ((dlg = inOpenDialog<DeliveryPaymentDialog>()) && dlg->model()); });
            if (!dlg) {
                std::string t;
                for (const QString &x : f.feedback.toasts()) t += " [" + x.toStdString() + "]";
                return f.fail("delivery", "the payment of the delivery did not open;" + t);
            }
            DeliveryPayment &m = *dlg->model();
            // Asked on the first try only; the second one is judged by what is finally sent.
            if (attempt == 0 && std::llabs(minor(m.payable()) - o.grand()) > o.roundings)
                return f.fail("the bill is what the customer did", "the delivery payment asks " + m.fmt(m.payable()).toStdString() +
                                                                       " for " + o.id + " of " + money(o.grand()));
            const int mi = indexOf(m.modes(), modeId(mode));
            if (mi < 0) return f.fail("delivery", std::string(modeName(mode)) + " is not offered");
            if (!clickNamed(dlg, QStringLiteral("mode%1").arg(mi))) m.tapMode(size_t(mi));
            if (mode == 0) m.setCashText(m.fmt(m.payable()));
            if (!clickNamed(dlg, QStringLiteral("done"))) testenv::run(dlg->done());
            if (!testenv::waitUntil([&] { return tap->done; }, 8000)) return f.fail("delivery", "\"delivered\" did not end");
            // Dialogs left over from a failed try are closed, so the next try starts again from
            // the "delivered" tap and not from a stale payment dialog.
            for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
            // An accepted request ends the loop, so a second "delivered" follows a failed one and
            // nothing else.
            if (!sentTo("delivery_update_status", sentFrom, true).empty()) break;
            if (attempt == 0) f.step("  \"delivered\" again");
        }
        const std::vector<Json> ok = sentTo("delivery_update_status", sentFrom, true);
        if (ok.size() != 1)
            return f.fail("identity", "the delivery " + o.id + " was completed " + std::to_string(ok.size()) + " times");
        const Json &b = ok.front();
        if (textOf(b, "pay_mode") != modeId(mode))
            return f.fail("tenders", "the delivery " + o.id + " completed as mode " + textOf(b, "pay_mode") + ", paid in " +
                                         modeName(mode));
        chargedOnce(mode == 2, startsFrom, o.grand(), b, "txn_id", "\"delivered\" on " + o.id);
        if (f.failed()) return;
        // Stock: what was sold leaves, a line taken out stays.
        std::map<int, double> want = before;
        // Starts from the whole catalogue's stock: items outside the order, and a line taken out,
        // must keep their quantity. 10 in stock with 3 sold has to end at 7.
        for (const Line &l : o.lines)
            if (!l.out) want[l.item] -= double(l.qty);
        // Quantities are doubles, hence the small tolerance instead of equality.
        auto moved = [&] {
            const std::map<int, double> now = stock();
            for (const auto &[item, w] : want)
                if (std::fabs(now.at(item) - w) > 1e-9) return false;
            return true;
        };
        // Polled because the stock may still be moving when the dialog has ended.
        if (testenv::waitUntil(moved, 3000)) return;
        // Read once more after the wait has run out, to name the first item that is off and both
        // quantities.
        const std::map<int, double> now = stock();
        for (const auto &[item, w] : want)
            if (std::fabs(now.at(item) - w) > 1e-9)
                return f.fail("the bill is what the customer did", "after the delivery " + o.id + " " + f.ledger.item(item).name +
                                                                       " stock is " + fixedText(now.at(item), 3) + ", " +
                                                                       fixedText(w, 3) + " was left");
    }

    // --- the order detail's roads -------------------------------------------------------------
    std::unique_ptr<OrderDetailScreen> openDetail(const Order &o)
    {
        // A screen that cannot be opened is reported through the callback, so callers test
        // f.failed() before using the result.
        return openOrderDetail(window, o.id, [this](const std::string &d) { f.fail("order detail", d); });
    }
    std::shared_ptr<Running> tapAction(OrderDetailScreen *d, const char *action)
    {
        // Gives no task when the action is not on the order's sheet; callers take that as a
        // failure of the road.
        return tapSheetAction(d, action, [this](const std::string &m) { f.fail("order detail", m); });
    }
    void closeAll()
    {
        // Several passes, because closing one dialog can let the code that waited for it open or
        // uncover another.
        for (int i = 0; i < 5; ++i)
            for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    }

    // Complete Payment of a part-paid order, the balance in one mode.
    void completePayment()
    {
        Order o = makeOrder("CP", false, false);
        // A bill under two minor units cannot be split into a paid part and a balance that are
        // both above zero.
        if (o.grand() < 2) return;
        // One, two or three fifths of the bill and at least one minor unit: of 100.00 that is
        // 20.00, 40.00 or 60.00. A balance therefore always remains.
        const Minor part = std::max<Minor>(1, o.grand() * Minor(1 + pick(3)) / 5);
        const int mode = terminalOrNot();
        Json d = detailOf(o);
        d["pay_mode"] = "-2";
        d["payment_mode"] = "Part Payment";
        d["part_payment_flag"] = "yes";
        // Stored as text holding a JSON array, not as a nested array, which is also the form the
        // completed parts are read back from below.
        d["part_payment_amt"] =
            Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"amount", money(part)}, {"paid_at", "2026-12-01 09:00:00"}}})
                .dump();
        d["payment_status"] = "partial";
        d["status"] = "3";
        file(o, d);
        newApproval();
        std::string line = "Complete Payment of order " + o.id + " (" + money(part) + " of " + money(o.grand()) + " paid) in " +
                           modeName(mode);
        failOnce("part_payment_update", line);
        f.step(line);
        const size_t sentFrom = sent.size(), startsFrom = starts.size();
        OrderBookServer::Held &h = f.outlet.held[o.id];
        // The book's own list tells whether the balance was recorded. Accepted part updates are
        // not in sent, and a failed one is answered before it gets to the book.
        const size_t partsBefore = h.parts.size();
        auto screen = openDetail(o);
        if (f.failed()) return;
        for (int attempt = 0; attempt < 2 && h.parts.size() == partsBefore; ++attempt) {
            // The confirmation's "yes" has to be queued before the tap that asks for it, and again
            // for each try because the script is cleared in between.
            DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
            auto task = tapAction(screen.get(), "partial");
            if (!task) {
                DialogScript::clear();
                return f.fail("tenders", "Complete Payment is not offered on the part-paid order " + o.id);
            }
            PaymentModeDialog *p = nullptr;
            // Ends too when the action finishes without showing the modes, which is then reported
            // instead of waiting on.
            testenv::waitUntil([&] { return (p = inOpenDialog<PaymentModeDialog>()) != nullptr || task->done; });
            if (!p) {
                DialogScript::clear();
                return f.fail("tenders", "Complete Payment of " + o.id + " offers no mode");
            }
            if (!chooseIn(p, modeId(mode))) {
                DialogScript::clear();
                closeAll();
                return f.fail("tenders", std::string("Complete Payment does not offer ") + modeName(mode));
            }
            p->submit();
            testenv::waitUntil([&] { return task->done; }, 8000);
            // Done after each try, so neither a dialog nor an unused answer from a failed one can
            // affect the next.
            closeAll();
            DialogScript::clear();
            if (h.parts.size() == partsBefore && attempt == 0) f.step("  Complete Payment again");
        }
        const std::vector<Json> failedSends = sentTo("part_payment_update", sentFrom, false);
        // Exactly one more entry: none means the balance was lost, two that the retry recorded it
        // again.
        if (h.parts.size() != partsBefore + 1)
            return f.fail("identity", "the balance of " + o.id + " was recorded " + std::to_string(h.parts.size() - partsBefore) + " times");
        Json parts;
        try {
            // The member is JSON inside JSON text and needs its own parse; text that cannot be
            // read fails the road rather than ending the test with an exception.
            parts = Json::parse(textOf(h.parts.back(), "part_payment_amt"));
        } catch (const std::exception &) {
            return f.fail("tenders", "the completed parts of " + o.id + " cannot be read");
        }
        if (!parts.is_array() || parts.empty()) return f.fail("tenders", "the completed parts of " + o.id + " hold no part");
        Minor sum = 0;
        for (const Json &x : parts) sum += minor(numberOf(x, "amount"));
        // No rounding allowance here, since the balance is what remains: 40.00 paid and 60.00 now
        // must make exactly 100.00.
        if (sum != o.grand())
            return f.fail("tenders", "the parts of " + o.id + " come to " + money(sum) + " once completed, the bill " + money(o.grand()));
        // The earlier part was paid in cash, so the balance is looked for at the end of the list,
        // where its mode and transaction are checked.
        const Json &last = parts.back();
        if (textOf(last, "payment_mode") != modeId(mode))
            return f.fail("tenders", "the balance of " + o.id + " recorded as mode " + textOf(last, "payment_mode") + ", paid in " +
                                         modeName(mode));
        (void)failedSends;
        // The terminal is held to the balance, not the bill: 60.00 when 40.00 of 100.00 was
        // already paid.
        chargedOnce(mode == 2, startsFrom, o.grand() - part, last, "txn_id", "Complete Payment of " + o.id);
    }

    // The change of a paid order's payment type.
    void changeType()
    {
        Order o = makeOrder("PT", false, false);
        // Cash is left out because a change from cash to cash would prove nothing.
        const int mode = chance(0.6) ? 2 : 1; // card or the terminal; the order was paid in cash
        Json d = detailOf(o);
        d["pay_mode"] = "1";
        d["payment_mode"] = "Cash";
        d["payment_status"] = "paid";
        d["status"] = "3";
        // The cash given equals the bill and no change was returned, so the order reads as fully
        // paid before its type is changed.
        d["cash"] = money(o.grand());
        d["return_cash"] = "0";
        file(o, d);
        newApproval();
        std::string line = "the payment type of order " + o.id + " of " + money(o.grand()) + " changed from cash to " + modeName(mode);
        failOnce("update_order_payment_mode", line);
        f.step(line);
        const size_t sentFrom = sent.size(), startsFrom = starts.size();
        auto screen = openDetail(o);
        if (f.failed()) return;
        auto task = tapAction(screen.get(), "changePaymentType");
        if (!task) return f.fail("tenders", "the change of payment type is not offered on " + o.id);
        ChangePTDialog *c = nullptr;
        if (!testenv::waitUntil([&] { return (c = inOpenDialog<ChangePTDialog>()) != nullptr || task->done; }) || !c)
            return f.fail("tenders", "the change of payment type did not open on " + o.id);
        QPointer<ChangePTDialog> guard(c);
        // Runs in the background because it waits for the mode grid, which the road has to answer.
        auto pickTask = inBackground(c->pickType());
        PaymentModeDialog *p = nullptr;
        if (!testenv::waitUntil([&] { return (p = inOpenDialog<PaymentModeDialog>()) != nullptr || pickTask->done; }) || !p) {
            closeAll();
            return f.fail("tenders", "the change of payment type shows no modes");
        }
        if (!chooseIn(p, modeId(mode))) {
            closeAll();
            return f.fail("tenders", std::string("the change of payment type does not offer ") + modeName(mode));
        }
        p->submit();
        // The choice has to be back in the dialog before change() is called, or the change would
        // go out without the chosen mode.
        testenv::waitUntil([&] { return pickTask->done; });
        // The mode is picked once and only change() is repeated, so the dialog itself must keep
        // the mode, and an approval already given, across a failed send.
        for (int attempt = 0; attempt < 2 && guard; ++attempt) {
            testenv::run(guard->change());
            // The first wait is short because an armed failure may leave the dialog open for the
            // second try.
            testenv::waitUntil([&] { return task->done; }, attempt == 0 ? 1500 : 5000);
            if (task->done || !guard) break;
            f.step("  the change sent again");
        }
        closeAll();
        testenv::waitUntil([&] { return task->done; });
        const std::vector<Json> ok = sentTo("update_order_payment_mode", sentFrom, true);
        if (ok.size() != 1)
            return f.fail("identity", "the change of payment type of " + o.id + " reached the server " + std::to_string(ok.size()) + " times");
        const Json &b = ok.front();
        if (textOf(b, "pay_mode") != modeId(mode))
            return f.fail("tenders", "order " + o.id + " changed to mode " + textOf(b, "pay_mode") + ", paid in " + modeName(mode));
        // Owes the whole bill, as the change moves all of the cash payment to the new mode.
        chargedOnce(mode == 2, startsFrom, o.grand(), b, "txn_id", "the change of payment type of " + o.id);
    }

    // A delivery order taken up again on the billing screen and checked out
    // unchanged: the cart is its open lines, the update keeps its delivery
    // charge. When the update's answer is lost, a checkout again asks first:
    // the order book holds one update.
    void deliveryUpdate()
    {
        // Always with a delivery charge, since keeping that charge through the update is one of
        // the things checked.
        Order o = makeOrder("DU", true, chance(0.6));
        Json d = detailOf(o);
        d["order_type"] = "delivery";
        d["delivery_type"] = "delivery";
        d["pay_mode"] = "1";
        d["payment_mode"] = "Cash";
        // The delivery's customer; the same name and phone are given again when the payment asks
        // for them.
        d["cust_name"] = "Meera";
        d["cust_phone"] = "9000000001";
        d["cust_address"] = "12 Hill Road";
        file(o, d);
        deliveries.insert(o.id); // read back before the update goes
        bool anyOut = false;
        for (const Line &l : o.lines) anyOut |= l.out;
        f.step("the delivery " + o.id + " of " + money(o.goods) + " and a delivery charge of " + money(o.delivery) +
               (anyOut ? " (a line taken out)" : "") + " taken up on the billing screen and checked out unchanged");
        // The order being updated is held in globals. Clearing them in a destructor covers every
        // early return; otherwise the next checkout would still be taken as an update of this
        // delivery.
        struct Reset {
            ~Reset()
            {
                trevkoNav::setRouteOpener({});
                deliveryOrderUpdate::storedOrder.reset();
                PlaceOrderGlobals::updatingOrder.reset();
                PlaceOrderGlobals::deliveryOrderMode = false;
            }
        } reset;
        const Order_DetailPojo od = Order_DetailPojo::fromJson(f.outlet.held[o.id].detail);
        // Both globals come from the same reading of the held order: the stored detail and the
        // order in the form a checkout sends.
        deliveryOrderUpdate::storedOrder = od;
        PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(od);
        // Stands in for the screen the click would open and answers at once with the result for an
        // order to be updated, so deliveryClick() goes straight on to fill the cart.
        trevkoNav::setRouteOpener([](QWidget *, QString, QVariant) -> QCoro::Task<DialogResult> {
            co_return DialogResult(QString(QStringLiteral("updateDeliveryOrder")));
        });
        testenv::run(f.st().deliveryClick());
        // The cart: the order's open lines, each as many units as it holds.
        std::map<int, int64_t> want, got;
        for (const Line &l : o.lines)
            if (!l.out) want[l.item] += l.qty;
        for (const DishOrderPojo &l : AppConst::dishorederlist)
            got[l.dishid.value_or(QString()).toInt()] += l.qty.value_or(QString()).toLongLong();
        // Comparing whole maps catches a missing item, a wrong quantity and an extra item alike,
        // including a line taken out that came back.
        if (got != want) {
            std::string g;
            for (const auto &[i, q] : got) g += " " + f.ledger.item(i).name + "=" + std::to_string(q);
            return f.fail("no line the customer did not add", "the delivery " + o.id + " comes into the cart as" + g);
        }
        const size_t sentFrom = sent.size();
        // Marks in the server's full request log and in the toasts, so that later checks leave out
        // what earlier sales and roads did.
        const size_t requestsFrom = f.outlet.server.requests().size(), toastFrom = f.feedback.toasts().size();
        // Now and then own points and a part (scenario_pay.cpp); its update's
        // answer is not lost (the lost answer's draw is made all the same).
        const std::shared_ptr<void> pointsOn = f.deliveryPointsOn(o.id, o.grand());
        loseUpdate = std::bernoulli_distribution(0.4)(lostG) && !pointsOn;
        updatesLost = 0;
        if (loseUpdate) f.step("  (the server records the update and loses its answer)");
        std::shared_ptr<Running> bg;
        // Checkout on the billing screen up to a payment dialog showing the order's bill.
        const auto openPayment = [&]() -> PaymentDialog * {
            // bg is replaced when checkout is started a second time, so the waits at the end
            // follow the latest checkout.
            bg = inBackground(f.st().checkOutClick());
            PaymentDialog *dlg = nullptr;
            if (!testenv::waitUntil([&] { return (dlg = inOpenDialog<PaymentDialog>()) && dlg->ready(); }) || !dlg) {
                std::string t;
                for (const QString &x : f.feedback.toasts()) t += " [" + x.toStdString() + "]";
                f.fail("delivery update", "the payment dialog did not open;" + t);
                return nullptr;
            }
            PaymentModel &m = dlg->model();
            if (std::llabs(minor(m.grandTotal) - o.grand()) > o.roundings) {
                f.fail("the bill is what the customer did", "the update of the delivery " + o.id + " asks " +
                                                               money(minor(m.grandTotal)) + ", the order holds " + money(o.grand()));
                return nullptr;
            }
            return dlg;
        };
        // The delivery's customer is asked on every pay.
        const auto customer = [] { answerCustomerDialog(QStringLiteral("Meera"), QStringLiteral("9000000001")); };
        // Pays the bill in cash.
        const auto pay = [&](PaymentDialog *dlg) {
            customer();
            PaymentModel &m = dlg->model();
            for (size_t i = 0; i < m.payModes.size(); ++i)
                if (m.payModes[i].id == QStringLiteral("1") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
                    m.tapPayMode(i);
                    dlg->redraw();
                }
            // Cash for exactly the total the dialog shows, so no change comes into the update.
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(minor(m.grandTotal))));
            testenv::run(dlg->controller().mainButton());
        };
        // With points the customer's answer has to be queued before the payment opens; without
        // them pay() queues it for each tap.
        if (pointsOn) customer();
        PaymentDialog *dlg = openPayment();
        if (!dlg) return;
        if (pointsOn) {
            // Takes over the payment and its checks, with the lambda giving it the accepted
            // updates so far. The checks below expect an unchanged order paid in cash, so this
            // branch cleans up and returns.
            f.deliveryPartWithPoints(dlg, o.id, o.grand(), o.roundings,
                                     [&] { return sentTo("delivery_update_order", sentFrom, true); });
            for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
            DialogScript::clear();
            testenv::waitUntil([&] { return bg->done; });
            return;
        }
        QPointer<PaymentDialog> alive(dlg);
        pay(dlg);
        // Waits for the server's record or for the dialog to go, as after a lost answer the dialog
        // may stay open.
        testenv::waitUntil([&] { return !alive || !sentTo("delivery_update_order", sentFrom, true).empty(); }, 5000);
        if (updatesLost > 0) {
            // Whatever the HTTP layer does with the closed connection, the till says it does not know.
            testenv::waitUntil([&] { return saidNotKnown(f.feedback, toastFrom) || !alive; }, 5000);
            f.step("  no answer to delivery_update_order; the till said:" + toastsSince(f.feedback, toastFrom));
            // Requires the message when exactly one update was recorded. If the request was sent
            // again by itself there are two, and the count of updates further down reports that.
            if (!saidNotKnown(f.feedback, toastFrom) && sentTo("delivery_update_order", sentFrom, true).size() == 1)
                return f.fail("identity", "the server recorded the update of the delivery " + o.id +
                                              " and its answer was lost; the till said" + toastsSince(f.feedback, toastFrom) +
                                              ", not that it does not know the outcome");
            // Now and then the cashier checks out again, in the same dialog or
            // closing it and starting over; asked whether to send again, says
            // no (checks the order first).
            const int again = std::uniform_int_distribution<int>(0, 2)(lostG);
            // 0 leaves it at the lost answer, 1 pays again in the same dialog, 2 closes it and
            // goes through checkout anew. A dialog already gone cannot be paid in again.
            if (again && alive) {
                if (again == 2) {
                    f.step("  the cashier closes the payment and checks out again");
                    // The old payment must be fully gone before checkout is tapped again, or the
                    // search for an open dialog could find the old one.
                    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
                    testenv::waitUntil([&] { return bg->done && !inOpenDialog<PaymentDialog>(); }, 5000);
                    if (!(dlg = openPayment())) return;
                    alive = dlg;
                } else {
                    f.step("  the cashier taps pay again");
                }
                // Counted before the tap, so that a question asked earlier is not taken for this
                // one.
                const qsizetype asked = DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog"));
                const size_t before = sentTo("delivery_update_order", sentFrom, false).size();
                // Answering "no" means nothing further may be sent, and the single update required
                // below still holds.
                DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
                pay(dlg);
                testenv::waitUntil([&] {
                    return sentTo("delivery_update_order", sentFrom, false).size() > before ||
                           DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog")) > asked;
                }, 5000);
                // A count that has not moved means the till either sent the update again unasked
                // or did nothing visible; both fail.
                if (DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog")) == asked)
                    return f.fail("identity", "the delivery " + o.id + " checked out again after its update's answer was lost, "
                                              "and the till did not ask before sending the update again");
            }
        }
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        DialogScript::clear();
        testenv::waitUntil([&] { return bg->done; });
        const std::vector<Json> ok = sentTo("delivery_update_order", sentFrom, true);
        const std::vector<Json> &book = f.outlet.held[o.id].updates;
        // Two independent records must agree on one update: the requests accepted by the handler
        // and the list the book keeps with the order.
        if (ok.size() != 1 || book.size() != 1)
            return f.fail("identity", "the update of the delivery " + o.id + " reached the server " + std::to_string(ok.size()) +
                                          " times" + (updatesLost ? " (the server had lost its answer to the first)" : ""));
        // Nothing else that moves money or points went twice (a refund, a redemption).
        std::map<std::string, int> others;
        const std::vector<FakeOutletServer::Request> all = f.outlet.server.requests();
        // Keyed by endpoint and body together, so two different requests to one endpoint are fine
        // and an identical repeat is counted as 2. Reads may repeat freely, and the update itself
        // was counted above.
        for (size_t i = requestsFrom; i < all.size(); ++i)
            if (!api::onlyReads(all[i].endpoint) && all[i].endpoint != QLatin1String("delivery_update_order"))
                ++others[all[i].endpoint.toStdString() + " " + all[i].body.toStdString()];
        for (const auto &[req, n] : others)
            if (n > 1)
                return f.fail("identity", "the update of the delivery " + o.id + " sent " + req.substr(0, req.find(' ')) + " " +
                                              std::to_string(n) + " times");
        // Lines taken out of the order stay out of the update.
        for (const Json &l : book.front().value("order", Json::array()))
            for (const Line &x : o.lines)
                if (x.out && textOf(l, "dishid") == std::to_string(x.item))
                    return f.fail("the bill is what the customer did", "the update of the delivery " + o.id + " carries " +
                                                                           f.ledger.item(x.item).name + ", taken out of the order before");
        // The total has the rounding allowance, but the delivery charge must come back exactly,
        // since it is a single figure copied through.
        const Json &b = ok.front();
        if (std::llabs(minor(numberOf(b, "grand_total")) - o.grand()) > o.roundings ||
            minor(numberOf(b, "delivery_charge")) != o.delivery)
            return f.fail("the bill is what the customer did", "the update of the delivery " + o.id + " went out at " +
                                                                   textOf(b, "grand_total") + " with a delivery charge of '" +
                                                                   textOf(b, "delivery_charge") + "', the order holds " +
                                                                   money(o.grand()) + " with " + money(o.delivery));
    }

    void play()
    {
        // The stage comes first, as the roads open their dialogs over its window; it is closed
        // last, after the dialogs.
        openStage(window, nav, base, 900, 1000);
        KeyConst::saveString(QStringLiteral("type"), QStringLiteral("1"));
        serve();
        // newApproval() replaces the terminal's answer in each road, so the day's own one is kept
        // and put back for whatever follows.
        const QString savedAnswer = f.terminal.answer.value_or(QString());
        const int roads = 2 + pick(2);
        // Two or three roads, stopping at the first failure because the till's state after it is
        // not to be relied on.
        for (int n = 0; n < roads && !f.failed(); ++n) {
            switch (pick(5)) {
            case 0: billCounter(); break;
            case 1: delivered(); break;
            case 2: completePayment(); break;
            case 3: changeType(); break;
            default: deliveryUpdate(); break;
            }
            // A road can return at any point. An open dialog, an unused scripted answer or an
            // unspent failure would otherwise strike the next road.
            closeAll();
            DialogScript::clear();
            failNext.clear();
        }
        f.terminal.answer = savedAnswer;
        // Has to happen before this object is destroyed, since the handlers refer to it.
        stopServing();
        closeAll();
        closeStage(nav);
    }
};

// --- a terminal payment taken before the sale stopped -------------------------------------

bool DayFixture::approvedBeforeRefusal()
{
    // The generator is made anew from the seed and the sale's index, so asking again within one
    // sale gives the same answer and no other random stream moves. The added 1 keeps the first
    // sale's index from cancelling the multiplier.
    std::mt19937_64 r(seed ^ 0x6b6570742d747278ull ^ uint64_t(saleIndex + 1) * 0x9e3779b97f4a7c15ull);
    return std::bernoulli_distribution(0.5)(r);
}

void DayFixture::approveFirstTry()
{
    // The sale's number is part of the id, as in K12345-7 for the seventh sale, so an approval
    // kept from one sale cannot be mistaken for another's.
    keptApproval = R"({"status":"approved","id":"K)" + std::to_string(seed % 100000) + "-" + std::to_string(saleIndex + 1) + "\"}";
    terminal.answer = QString::fromStdString(keptApproval);
    // The terminal's count as it should stand after the first try's one charge;
    // chargedOnceAfterRefusal() compares against it once the retry is through.
    shownAfterApproval = terminal.shown + 1;
}

// The retry settles with the approval of the first try; the terminal is not
// asked again (tryThatFails put its everyday answer back, so a second charge
// would also store another transaction).
bool DayFixture::chargedOnceAfterRefusal(const Sale &sale)
{
    // Example: 4 charges before the sale make 5 the expected count. A retry that asks again brings
    // it to 6, and the message says 6 - 5 + 1 = 2 times.
    if (terminal.shown != shownAfterApproval)
        return fail("tenders", "sale " + sale.orderNo + ": the terminal was asked " +
                                   std::to_string(terminal.shown - shownAfterApproval + 1) +
                                   " times, once before the bill number was refused and again on the retry"),
               false;
    return true;
}

void DayFixture::roadsOutsideCheckout()
{
    // The generator that decides whether the roads are played also seeds them, with a constant of
    // its own mixed into the seed, so adding draws to the sales does not change the roads.
    std::mt19937_64 plan;
    if (!playsAfterTheSales(plan, seed ^ 0x726f6164732d6f75ull, 0.5)) return;
    if (outletSwitched) return;
    step("the roads that settle outside checkout");
    // Lives only for this call; play() both installs and removes its server handlers.
    OutsideRoads roads(*this, plan());
    roads.play();
}

} // namespace scen
