// Lost answers: on some days the outlet server acts on a request of the
// roads after the sale (a return, its store credit, a cancel, an update, the
// balance of a part payment) and closes the connection without answering.
// The server's book must hold the request once, whatever the till's HTTP
// layer does with a closed connection, and the till must say that it does
// not know the outcome rather than call it done or failed. Drawn from a
// stream of their own, so the days without them stay the days they were.

#include "scenario_day.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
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

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

void DayFixture::lostPlan()
{
    lost = std::make_shared<Lost>();
    lost->rng.seed(seed ^ 0x6c6f73742d616e73ull);
    lost->day = std::bernoulli_distribution(0.5)(lost->rng);
    Lost *l = lost.get();
    outlet.loseAnswer = [l](const FakeOutletServer::Request &r) {
        const std::string ep = r.endpoint.toStdString();
        if (!l->lose.count(ep)) return false;
        l->lostNow.push_back(ep);
        return true;
    };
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
    std::string said;
    bool unknown = false;
    const std::vector<QString> all = feedback.toasts();
    for (size_t i = toastFrom; i < all.size(); ++i) {
        const std::string t = all[i].toStdString();
        said += " [" + t + "]";
        unknown |= lower(t).find("may have") != std::string::npos;
    }
    step("  no answer to " + lostNow.front() + "; the till said:" + (said.empty() ? std::string(" nothing") : said));
    if (!unknown)
        fail("identity", road + ": the server recorded " + lostNow.front() + " and its answer was lost; the till said" +
                             (said.empty() ? std::string(" nothing") : said) + ", not that it does not know the outcome");
}

} // namespace scen
