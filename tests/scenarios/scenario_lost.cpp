// Lost answers: on some days the outlet server acts on a request of the
// roads after the sale (a return, its store credit, a cancel, an update, the
// balance of a part payment) and closes the connection without answering.
// The server's book must hold the request once, whatever the till's HTTP
// layer does with a closed connection, and the till must say that it does
// not know the outcome rather than call it done or failed. The same for the
// money desk's screens (cash in and out, a bank deposit, a wallet top-up,
// the day close, the exchange) below, and the back office's stock-in,
// purchase return, supplier payment and deposit of past days' cash, the
// other stock documents and a purchase order's acceptance
// (scenario_stock.cpp), and a delivery update (scenario_roads.cpp). Drawn from streams of their own, so the days
// without them stay the days they were.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "model/customer_records.h"
#include "model/master_records.h"
#include "screens/customer/wallet_balance_screen.h"
#include "screens/dayclose/add_cash_flow_screen.h"
#include "screens/dayclose/bank_transfer_screen.h"
#include "screens/dayclose/end_day_screen.h"
#include "screens/placeorder/place_order.h"
#include "screens/placeorder/place_order_state.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_form.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace scen {

struct DayFixture::Lost {
    std::mt19937_64 rng;
    bool day = false;
    std::set<std::string> lose;        // the road's requests that lose their answer
    std::vector<std::string> lostNow;  // requests of the road whose answer was lost
};

namespace {

// What each kind of road sends that moves money or stock (kind 4, the
// reorder, reads only).
const std::vector<std::vector<const char *>> &movesOf()
{
    static const std::vector<std::vector<const char *>> m = {
        {"create_sale_return", "add_wallet_balance"}, {"cancel_order"}, {"update_order", "cancel_order"}, {"part_payment_update"}, {}};
    return m;
}

bool movesMoney(const std::string &ep)
{
    static const std::set<std::string> all = {"create_sale_return", "add_wallet_balance",
                                              "cancel_order",       "cancel_einvoice_using_order_id",
                                              "update_order",       "part_payment_update",
                                              "add_customer"};
    return all.count(ep) > 0;
}

} // namespace

void DayFixture::lostPlan()
{
    lost = std::make_shared<Lost>();
    lost->rng.seed(seed ^ 0x6c6f73742d616e73ull);
    lost->day = std::bernoulli_distribution(0.5)(lost->rng);
    Lost *l = lost.get();
    outlet.loseAnswer = [this, l](const FakeOutletServer::Request &r,
                                  const OrderBookServer::Reply &answer) -> std::optional<OrderBookServer::Reply> {
        const std::string ep = r.endpoint.toStdString();
        if (!l->lose.count(ep)) return std::nullopt;
        bool reached = false;
        OrderBookServer::Reply instead = lostAnswer(answer, &reached);
        if (!reached) l->lostNow.push_back(ep);
        return instead;
    };
}

OrderBookServer::Reply DayFixture::lostAnswer(const OrderBookServer::Reply &answer, bool *reached)
{
    using Loss = OrderBookServer::Loss;
    Loss k = Loss::dropped;
    if (gatewayDay) k = Loss(std::uniform_int_distribution<int>(0, 3)(lossRng));
    static const char *const how[] = {"the connection closed", "a 502 gateway page", "a 504 gateway page",
                                      "the answer after a notice"};
    step(std::string("  (the till gets ") + how[int(k)] + ")");
    if (reached) *reached = k == Loss::afterNoise;
    return OrderBookServer::lostAs(k, answer);
}

void DayFixture::loseOnRoad(int kind)
{
    if (!lost) return;
    lost->lose.clear();
    lost->lostNow.clear();
    if (!lost->day || kind < 0 || size_t(kind) >= movesOf().size() || movesOf()[size_t(kind)].empty()) return;
    if (!std::bernoulli_distribution(0.5)(lost->rng)) return;
    const std::vector<const char *> &eps = movesOf()[size_t(kind)];
    const char *ep = eps[std::uniform_int_distribution<size_t>(0, eps.size() - 1)(lost->rng)];
    lost->lose.insert(ep);
    step(std::string("  (the server acts on ") + ep + " and loses its answer)");
}

bool DayFixture::answerLost(const char *endpoint) const
{
    if (!lost) return false;
    if (!endpoint) return !lost->lostNow.empty();
    return std::find(lost->lostNow.begin(), lost->lostNow.end(), std::string(endpoint)) != lost->lostNow.end();
}

bool DayFixture::lostSaid(size_t toastFrom) const { return answerLost() && feedback.toasts().size() > toastFrom; }

void DayFixture::checkLost(const std::string &road, size_t roadsFrom, size_t toastFrom)
{
    if (!lost) return;
    const std::vector<std::string> lostNow = lost->lostNow;
    lost->lose.clear();
    lost->lostNow.clear();
    if (failed()) return;
    // Each request that moves money or stock reached the server once.
    std::map<std::pair<std::string, std::string>, int> sent;
    for (size_t i = roadsFrom; i < outlet.roads.size(); ++i)
        if (movesMoney(outlet.roads[i].first)) ++sent[outlet.roads[i]];
    for (const auto &[req, n] : sent)
        if (n > 1)
            return fail("identity", road + " sent " + req.first + (req.second.empty() ? "" : " for order " + req.second) + " " +
                                        std::to_string(n) + " times" +
                                        (lostNow.empty() ? "" : " (the server had lost its answer to " + lostNow.front() + ")"));
    if (lostNow.empty()) return;
    const std::string said = toastsSince(feedback, toastFrom);
    step("  no answer to " + lostNow.front() + "; the till said:" + said);
    if (!saidNotKnown(feedback, toastFrom))
        fail("identity", road + ": the server recorded " + lostNow.front() + " and its answer was lost; the till said" +
                             said + ", not that it does not know the outcome");
}

} // namespace scen

// --- the money desk: requests of the screens outside the order detail ----------------
// At a day's end, on some days: cash in and cash out, a bank deposit, a
// wallet top-up and the day close, each through its real screen. The server
// acts on the request and now and then closes the connection unanswered;
// the cashier then taps the same button again. The server's book must hold
// each once, and a lost answer be said as not known.

namespace scen {

namespace {

using DeskJson = OrderBookServer::Json;

// The desk's requests that move money: what the server records of each.
const std::set<std::string> &deskMoves()
{
    static const std::set<std::string> m = {"cash_flow_entry", "update_bank_deposite", "add_wallet_balance", "balance_entry",
                                            "exchange_order"};
    return m;
}

} // namespace

struct DayFixture::Desk {
    DayFixture &f;
    std::mt19937_64 rng;
    QWidget window;
    Navigator nav;
    std::optional<QCoro::Task<void>> base;
    bool lose = false;   // the road's request loses its answer
    int lostCount = 0;   // answers lost on the road
    bool refuseBalance = false; // the reads of the day's balance are refused

    Desk(DayFixture &day, uint64_t s) : f(day), rng(s) {}
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    // The server's side: the reads the screens make and the requests they send
    // (the day's balance refused, every read of it, until the cashier's retry).
    std::optional<OrderBookServer::Reply> answer(const FakeOutletServer::Request &r)
    {
        using Reply = OrderBookServer::Reply;
        const std::string ep = r.endpoint.toStdString();
        if (ep == "get_cash_flow_category") return Reply::json(DeskJson::array({DeskJson{{"id", "5"}, {"category_name", "Float"}}}));
        if (ep == "bank_deposite_history") {
            DeskJson h = DeskJson::array();
            for (const auto &[e, form] : f.outlet.moves)
                if (e == "update_bank_deposite")
                    h.push_back(DeskJson{{"bank_deposite", textOf(form, "bank_deposite")},
                                         {"deposite_time", textOf(form, "deposite_time")},
                                         {"daily_balance_id", "77"}});
            return Reply::json(h);
        }
        if (ep == "get_balance" && refuseBalance) {
            return Reply::json(DeskJson{{"success", 0}}, 500);
        }
        if (ep == "get_balance") {
            bool closed = false;
            for (const auto &[e, form] : f.outlet.moves) closed |= e == "balance_entry";
            return Reply::json(DeskJson{{"opening_balance", "500"}, {"op_time", "2026-12-16 08:00:00"}, {"total_sales", "2400"},
                                        {"expected_amount", "1000"}, {"total_due", "0"}, {"cash_in", "0"}, {"cash_out", "0"},
                                        {"pay_mode_sales", DeskJson::array()}, {"total_cancel_order", "0"},
                                        {"total_discount", "0"}, {"settlement_restriction", "off"},
                                        {"closing_balance", closed ? "1000" : ""}});
        }
        if (!deskMoves().count(ep)) return std::nullopt;
        const Reply ok = Reply::json(DeskJson{{"success", 1}});
        return acted(r, ok).value_or(ok);
    }
    // The server acted on a request of the desk (the order book's own
    // answer, a wallet credit, or the desk's): recorded; what the till gets
    // instead of `answer` when its answer is lost.
    std::optional<OrderBookServer::Reply> acted(const FakeOutletServer::Request &r, const OrderBookServer::Reply &answer)
    {
        f.outlet.moves.emplace_back(r.endpoint.toStdString(), requestJson(r));
        if (!lose) return std::nullopt;
        lose = false;
        bool reached = false;
        OrderBookServer::Reply instead = f.lostAnswer(answer, &reached);
        if (!reached) ++lostCount;
        return instead;
    }

    size_t count(const char *ep, size_t from) const
    {
        size_t n = 0;
        for (size_t i = from; i < f.outlet.moves.size(); ++i) n += f.outlet.moves[i].first == ep;
        return n;
    }
    std::string said(size_t toastFrom) const { return toastsSince(f.feedback, toastFrom); }
    bool saidUnknown(size_t toastFrom) const { return saidNotKnown(f.feedback, toastFrom); }

    // Taps `button` of `screen`; on a lost answer the cashier taps it again
    // once the till has spoken. `gone`: the screen left after a success.
    void send(const std::string &road, const char *ep, QWidget *screen, const char *button)
    {
        const size_t from = f.outlet.moves.size(), toastFrom = f.feedback.toasts().size();
        lose = chance(0.6);
        lostCount = 0;
        QPointer<QWidget> s(screen);
        f.step(road + (lose ? " (the server records it and loses its answer)" : ""));
        // A new entry after an earlier lost answer: asked whether to send,
        // the cashier (who has checked) says yes.
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
        tapNamed(screen, button);
        const bool reached = testenv::waitUntil([&] { return count(ep, from) > 0; }, 8000);
        DialogScript::clear();
        if (!reached) return f.fail("identity", road + ": nothing reached the server; the till said" + said(toastFrom));
        if (lostCount == 0) {
            testenv::waitUntil([&] { return !s || nav.topPage() != s.data(); }, 5000);
        } else {
            // Whatever the HTTP layer does with the closed connection, the till speaks.
            if (!testenv::waitUntil([&] { return f.feedback.toasts().size() > toastFrom || !s || nav.topPage() != s.data(); },
                                    8000) ||
                !saidUnknown(toastFrom))
                if (!f.failed() && count(ep, from) == 1)
                    return f.fail("identity", road + ": the server recorded " + ep +
                                                  " and its answer was lost; the till said" + said(toastFrom) +
                                                  ", not that it does not know the outcome");
            f.step("  no answer to " + std::string(ep) + "; the till said:" + said(toastFrom));
            if (s && nav.topPage() == s.data()) {
                // The cashier taps again; a question whether to send again is
                // answered no (the cashier checks first).
                const size_t sent = count(ep, from);
                const qsizetype asked = DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog"));
                DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
                f.step("  the cashier taps again");
                tapNamed(s, button);
                testenv::waitUntil([&] {
                    return count(ep, from) > sent ||
                           DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog")) > asked;
                }, 5000);
            }
        }
        const size_t n = count(ep, from);
        if (n > 1)
            f.fail("identity", road + " sent " + ep + " " + std::to_string(n) + " times" +
                                   (lostCount ? " (the server had lost its answer to the first)" : ""));
    }

    void cashEntry(bool out)
    {
        auto pushed = nav.pushNamed(QStringLiteral("CashFlow"), std::any(QString::fromLatin1(out ? "cashout" : "cashin")));
        auto *s = topPage<AddCashFlowScreen>(nav);
        if (!s) return f.fail("identity", "the cash entry screen did not open");
        if (!testenv::waitUntil([&] { return s->categoryReply().has_value(); }))
            return f.fail("identity", "the cash entry screen did not load");
        if (out && !s->selectedPayment()) return f.step("cash out: no payment type to take it");
        const int amount = 10 + pick(90);
        s->amountField()->setText(QString::number(amount));
        send(std::string(out ? "cash out " : "cash in ") + std::to_string(amount), "cash_flow_entry", s, "saveButton");
        (void)pushed;
    }
    void bankDeposit()
    {
        auto pushed = nav.pushNamed(QStringLiteral("BankDeposite"));
        auto *s = topPage<BankTransferScreen>(nav);
        if (!s) return f.fail("identity", "the bank deposit screen did not open");
        const int amount = 100 + pick(900);
        s->amountField()->setText(QString::number(amount));
        send("a bank deposit of " + std::to_string(amount), "update_bank_deposite", s, "saveButton");
        (void)pushed;
    }
    void walletTopUp()
    {
        if (DBPaymentType::getPaymenttype().empty()) return f.step("wallet top-up: no payment type");
        RouteMap m;
        m["tag"] = QStringLiteral("add");
        m["cardId"] = QStringLiteral("7");
        m["cust"] = CustomerPojo::fromJson(::Json{{"id", "31"}, {"name", "Desk Customer"}, {"phone", "9000000031"},
                                                  {"wallet_balance", "0"}});
        auto pushed = nav.pushNamed(QStringLiteral("WalletBalance"), std::any(m));
        auto *s = topPage<WalletBalanceScreen>(nav);
        if (!s) return f.fail("identity", "the wallet top-up screen did not open");
        auto *pad = s->findChild<TrevkoKeyPad1 *>(QStringLiteral("walletKeypad"));
        if (!pad) return f.fail("identity", "the wallet top-up screen has no keypad");
        const int amount = 10 + pick(90);
        for (QChar k : QString::number(amount)) pad->press(QString(k));
        tapNamed(s, "typeChip0");
        send("a wallet top-up of " + std::to_string(amount), "add_wallet_balance", s, "saveBtn");
        (void)pushed;
    }
    void dayClose()
    {
        refuseBalance = chance(0.4);
        auto pushed = nav.pushNamed(QStringLiteral("EndDay"));
        auto *s = topPage<EndDayScreen>(nav);
        if (!s) return f.fail("identity", "the day close screen did not open");
        if (refuseBalance) {
            // The server refuses the day's balance: nothing may be closed
            // from it; the cashier counts, taps submit, then the retry.
            f.step("the day close: the server refuses the day's balance");
            testenv::waitUntil([&] { return s->reply().has_value(); });
            const size_t from = f.outlet.moves.size();
            s->actualCashField()->setText(QStringLiteral("1000"));
            s->noteField()->setPlainText(QStringLiteral("counted"));
            tapNamed(s, "submitButton");
            QWidget *retry = nullptr;
            testenv::waitUntil([&] { return count("balance_entry", from) > 0 || (retry = s->findChild<QWidget *>(QStringLiteral("retryBtn"))); });
            if (count("balance_entry", from) > 0)
                return f.fail("documents", "the day close went out from a balance the server refused: expected " +
                                               textOf(f.outlet.moves.back().second, "expected_amt") + ", counted 1000");
            refuseBalance = false;
            if (!retry) return f.fail("identity", "the refused day balance offers no retry");
            tapNamed(retry->parentWidget(), "retryBtn");
        }
        if (!testenv::waitUntil([&] { return s->reply().has_value() && !s->expectedCashField()->text().isEmpty(); }))
            return f.step("the day close did not read the day's balance");
        if (s->pendingCount() > 0) return f.step("the day close: sales still in the outbox");
        s->actualCashField()->setText(QStringLiteral("1000"));
        s->noteField()->setPlainText(QStringLiteral("counted"));
        send("the day close, 1000 counted", "balance_entry", s, "submitButton");
        (void)pushed;
    }

    // The exchange: a line of an order of the book goes back (as the return
    // screen's replace leaves it), replacements are punched on the billing
    // screen and checked out; now and then one more is punched while the
    // confirmation is open. Each punched unit is in the exchange sent or
    // still in the cart.
    void exchange()
    {
        if (f.outlet.held.empty() || !AppConst::dishorederlist.empty()) return f.step("the exchange: no order to take back");
        auto it = f.outlet.held.begin();
        std::advance(it, pick(int(f.outlet.held.size())));
        const OrderBookServer::Held &h = it->second;
        const DeskJson &lines = h.detail["order_details"];
        if (!lines.is_array() || lines.empty()) return;
        const DeskJson &l = lines[size_t(pick(int(lines.size())))];
        AppConst::clearExchange();
        AppConst::exchangeActive = true;
        AppConst::exchangeOrderId = std::stoll(h.orderId);
        AppConst::exchangeBillNo = QString::fromStdString(textOf(h.detail, "order_no"));
        AppConst::exchangeReturnedItems.push_back(QVariantMap{{QStringLiteral("dish_id"), QString::fromStdString(textOf(l, "dishid"))},
                                                              {QStringLiteral("dish_name"), QString::fromStdString(textOf(l, "dishname"))},
                                                              {QStringLiteral("qty"), 1}});
        AppConst::exchangeReturnTotal = numberOf(l, "priceperdish");
        std::map<int, int> punched;
        auto punch = [&] {
            const CatalogueItem &c = f.ledger.catalogue[size_t(pick(f.ledger.plainCount()))];
            if (const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(c.id))) {
                testenv::run(BillingPunch::current().dishClick(*dish, f.screen.get(), std::nullopt));
                ++punched[c.id];
            }
        };
        for (int n = 1 + pick(2); n > 0; --n) punch();
        // Drawn apart, so the days before it keep their draws: on some days
        // the replacement is a buy-two-get-one item whose free unit goes too.
        std::mt19937_64 offerRng(f.seed ^ 0x6578636867626f67ull);
        const CatalogueItem *bogo = nullptr;
        for (const CatalogueItem &c : f.ledger.catalogue)
            if (c.bogoMin > 0) bogo = &c;
        if (bogo && !std::bernoulli_distribution(0.5)(offerRng)) bogo = nullptr;
        if (bogo)
            if (const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(bogo->id))) {
                for (int n = bogo->bogoMin; n > 0; --n)
                    testenv::run(BillingPunch::current().dishClick(*dish, f.screen.get(), std::nullopt));
                Cart taken;
                taken.add(bogo->id, bogo->bogoMin);
                punched[bogo->id] += int(bogo->bogoMin + f.ledger.freeUnits(taken, bogo->id));
            }
        const bool behind = chance(0.4);
        const size_t from = f.outlet.moves.size(), toastFrom = f.feedback.toasts().size();
        lose = chance(0.6);
        lostCount = 0;
        f.step("the exchange of a unit of " + textOf(l, "dishname") + " on " + h.orderId + (behind ? ", one more punched behind its confirmation" : "") +
               (bogo ? ", " + std::to_string(bogo->bogoMin) + " x " + bogo->name + " and its free unit" : "") +
               (lose ? " (the server records it and loses its answer)" : ""));
        // Home and the order detail a success opens are not this day's.
        Navigator::setRoot(nullptr);
        const bool retryAsked = checkoutExchange(behind ? std::function<void()>(punch) : nullptr, "yes");
        if (!f.failed() && (count("exchange_order", from) == 0 || lostCount > 0) && AppConst::exchangeActive) {
            // Not sent (the cart changed behind it), or no answer: the cashier checks out again.
            f.step("  the till said:" + said(toastFrom) + "; the cashier checks out again");
            checkoutExchange(nullptr, "no");
        }
        (void)retryAsked;
        Navigator::setRoot(&nav);
        if (f.failed()) return;
        const size_t n = count("exchange_order", from);
        if (n > 1) return f.fail("identity", "the exchange sent exchange_order " + std::to_string(n) + " times");
        if (lostCount > 0 && !saidUnknown(toastFrom))
            return f.fail("identity", "the server recorded the exchange and its answer was lost; the till said" + said(toastFrom) +
                                          ", not that it does not know the outcome");
        // Every unit punched was exchanged or is still in the cart.
        std::map<int, double> sent, left;
        if (n == 1)
            for (const DeskJson &i : f.outlet.moves[from].second.value("new_items", DeskJson::array()))
                sent[std::atoi(textOf(i, "dish_id").c_str())] += numberOf(i, "quantity");
        const bool recorded = n == 1;
        // A free unit left in the cart is on the offer's lines.
        for (const std::vector<DishOrderPojo> *lines : {&AppConst::dishorederlist, &OfferHelper::offerItemList})
            for (const DishOrderPojo &d : *lines) left[d.dishid.value_or(QString()).toInt()] += d.qty.value_or(QString()).toDouble();
        for (const auto &[item, units] : punched) {
            const double got = (recorded && lostCount == 0 ? sent[item] : 0) + left[item];
            const double inBoth = sent[item] + left[item];
            if (std::fabs(got - units) > 1e-9 && std::fabs(inBoth - units) > 1e-9)
                return f.fail("the ledger", "the exchange: " + std::to_string(units) + " x " + f.ledger.item(item).name +
                                                " punched, " + trimmedUnits(sent[item]) + " in the exchange sent and " +
                                                trimmedUnits(left[item]) + " left in the cart");
        }
    }
    static std::string trimmedUnits(double v)
    {
        std::ostringstream o;
        o << v;
        return o.str();
    }
    // Checkout on the billing screen with the exchange on: its confirmation
    // confirmed (`behind` runs while it is open), a question whether to send
    // again answered `again`. True when that question was asked.
    bool checkoutExchange(const std::function<void()> &behind, const char *again)
    {
        const qsizetype asked = DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog"));
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QString::fromLatin1(again)));
        // The customer's slip offered after a recorded exchange: skipped.
        DialogScript::push(QStringLiteral("NotePrintPrompt"), std::nullopt);
        const size_t toastFrom = f.feedback.toasts().size();
        auto task = inBackground(f.st().checkOutClick());
        DialogHost *confirm = nullptr;
        testenv::waitUntil([&] {
            for (DialogHost *d : DialogHost::openHosts())
                if (d->content() && d->content()->objectName() == QLatin1String("ExchangeConfirmDialog")) confirm = d;
            return confirm != nullptr || task->done;
        });
        if (!confirm) {
            DialogScript::clear();
            f.fail("the ledger", "the exchange's confirmation did not open; the till said" + said(toastFrom));
            return false;
        }
        if (behind) behind();
        tapNamed(confirm->content(), "exchangeConfirm");
        if (!testenv::waitUntil([&] { return task->done; }, 8000)) f.fail("identity", "the exchange's checkout did not end");
        const bool q = DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog")) > asked;
        DialogScript::clear();
        return q;
    }

    void play()
    {
        openStage(window, nav, base, 900, 1000);
        std::vector<int> roads = {0, 1, 2, 3, 4};
        std::shuffle(roads.begin(), roads.end(), rng);
        for (int r : roads) {
            if (f.failed()) break;
            switch (r) {
            case 0: cashEntry(false); break;
            case 1: cashEntry(true); break;
            case 2: bankDeposit(); break;
            case 3: walletTopUp(); break;
            default: dayClose(); break;
            }
            closeToBase(nav);
        }
        // Last: it leaves the billing screen's cart as the exchange leaves it.
        if (!f.failed()) exchange();
        AppConst::clearExchange();
        closeToBase(nav);
        closeStage(nav);
    }
};

void DayFixture::moneyDesk()
{
    std::mt19937_64 plan;
    if (!playsAfterTheSales(plan, seed ^ 0x6465736b2d6c6f73ull, 0.35)) return;
    step("the money desk");
    Desk desk(*this, plan());
    const auto savedLose = outlet.loseAnswer;
    outlet.loseAnswer = [&desk](const FakeOutletServer::Request &r,
                                const OrderBookServer::Reply &answer) -> std::optional<OrderBookServer::Reply> {
        if (!deskMoves().count(r.endpoint.toStdString())) return std::nullopt;
        return desk.acted(r, answer);
    };
    playAtDesk(outlet, desk);
    outlet.loseAnswer = savedLose;
}

} // namespace scen
