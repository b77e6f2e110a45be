// Qova and the outlet's advance loyalty on a scenario day: on some days the
// outlet has one of them on (the own loyalty offer and the other partners
// off), faked on the outlet server as each keeps its book: Qova each
// member's points (money) and the bills it was told of; advance loyalty
// each member's points at its rate, its rewards and the redemptions it was
// told of. Some sales start with the programme's real dialog the checkout
// opens before the payment dialog: the member looked up by phone, Qova's
// redeemable points applied (now and then more than the part of the bill
// that takes a discount), advance-loyalty points typed or an item reward
// chosen, its code given; the rest paid by card, now and then after a
// first try whose bill number is refused. What came off the bill, what the
// partner was told and what the stored sale says are one amount. At the
// day's end a Qova delivery order is taken up again and updated.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_order.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "model/master_records.h"
#include "model/send_order_pojo.h"
#include "provider/place_order_link.h"
#include "screens/placeorder/delivery_order_update.h"
#include "screens/placeorder/place_order.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_text_field.h"
#include "screens/orders/order_detail_screen.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/loyalty/qova_dialog.h"
#include "ui/loyalty/velnapos_loyalty_dialog.h"
#include "ui/placeorder/payment_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

// Phones are built from a member number: 1 gives 9600000001. Keep the number to one digit, since
// the lookup of advance loyalty reads the member back from the phone's last digit.
std::string qovaPhone(int n) { return "96000" + std::string(4, '0') + std::to_string(n); }

// Finds the text field in the dialog's widget named search: the one named editor when there is
// one, else a line edit found under it. A null root or a dialog without that widget gives null,
// which the callers report as a failure.
QLineEdit *searchLine(QWidget *root)
{
    QWidget *w = root ? root->findChild<QWidget *>(QStringLiteral("search")) : nullptr;
    if (!w) return nullptr;
    if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("editor"))) return e;
    return w->findChild<QLineEdit *>();
}

// The stored order of a bill number (null when none).
Json storedOrder(const std::string &orderNo)
{
    // Pages are read until one comes back shorter than kPageSize, so a full last page costs one
    // more read that finds nothing. A row whose order text does not parse is passed over, so it
    // cannot hide the order looked for.
    for (int page = 0;; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &r : rows) {
            try {
                Json o = Json::parse(r.orderdata.value_or(QString()).toStdString());
                if (textOf(o, "order_no") == orderNo) return o;
            } catch (const std::exception &) {
            }
        }
        if (int(rows.size()) < DBOrder::kPageSize) break;
    }
    // A default Json is null rather than an empty object, so qovaSettled can tell a missing order
    // by is_object().
    return Json();
}

} // namespace

// The state of one day's programme, shared by the fake server's handler and the steps of a sale.
// It holds two books of the same members: the partner's, changed by what the till sends, and the
// expected one, changed by what the bills dropped. They start equal and have to agree after each
// redeeming sale.
struct DayFixture::Qova {
    // The order of the values counts: none has to be zero, as the steps test the programme with a
    // plain not, and the environment variable read in qovaPlan picks a programme by its number.
    enum Programme { none, qova, advance };
    Programme programme = none;
    std::mt19937_64 rng;
    // Gives 0 to n - 1, so n has to be at least 1.
    int draw(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // The partner's book. Qova: points worth their face in money (minor
    // units). Advance loyalty: points at `rate` per currency unit.
    std::map<std::string, Minor> qovaPoints;
    // Held as doubles because money redeemed is turned into points by the rate, which can leave a
    // fraction of a point. qovaSettled therefore compares them with a small tolerance and not for
    // equality.
    std::map<std::string, double> points;
    double rate = 1;
    struct Told {
        std::string phone;
        Minor bill = 0, payable = 0, redeemed = 0; // money
        std::string reward;                         // an advance-loyalty reward id
    };
    // Grows through the whole day in the order the calls arrive, and its size is compared with the
    // count of redeeming sales. The delivery update adds an entry without raising that count, so
    // it has to come after the day's redeeming sales.
    std::vector<Told> told;
    // The ledger's side: each member's book after what the sales redeemed.
    std::map<std::string, Minor> expectedQova;
    std::map<std::string, double> expectedPoints;
    // Advance-loyalty rewards offered on the next lookup: id -> points.
    struct Reward {
        std::string id;
        int item = 0;
        int percent = 0;
        int cost = 0;
    };
    std::optional<Reward> reward;
    // The cost is kept by reward id because the call that reports a redemption carries only the
    // id, and the offered reward itself is cleared at the next checkout.
    std::map<std::string, int> rewardCost;
    // Qova's last offer (minor units) on a lookup.
    Minor offered = 0;
    Minor before = 0; // the till's bill before the redemption
    size_t redeemed = 0; // the day's sales that redeemed
    // The delivery order being updated: its member, the points it spent when
    // placed and how many more Qova offers on it.
    std::string updating;
    // Both amounts matter only while the phone looked up is the one in updating; other lookups go
    // by the member's book alone.
    Minor onOrder = 0, more = 0;

    // The next checkout's draw.
    int member = 0;
    bool stranger = false; // a phone that is no member
    // Points over rate, in minor units, so it can be compared directly with what came off the
    // bill.
    Minor typed = 0;       // advance-loyalty points typed, as money
    bool failFirst = false;
    // savedOwnOffer keeps the outlet's own loyalty switch while a programme sale runs, and on
    // tells whether the switches are set, so that a second call in the same direction changes
    // nothing.
    bool savedOwnOffer = false, on = false;
    std::vector<std::shared_ptr<Running>> tasks;

    // Members are numbered 1 to 3, so number 9 gives a phone that is in neither book.
    std::string phone() const { return qovaPhone(stranger ? 9 : member); }
};

// Draws the day's programme, fills both books and puts the handler of the programme's endpoints in
// front of the fake server's present one. It reads the seed and the ledger's outlet, so both have
// to be set before the call. On a day without a programme it leaves the server as it was.
void DayFixture::qovaPlan(bool killDay)
{
    qova = std::make_shared<Qova>();
    Qova &q = *qova;
    // Mixing the day's seed with a constant gives this generator a sequence of its own, while the
    // same day seed still repeats the same draws.
    q.rng.seed(seed ^ 0x716f76612d616476ull);
    // One draw decides between both programmes: 0 to 8 is Qova, 18 to 23 is advance loyalty, and
    // the rest leaves the day without either.
    const int r = q.draw(100);
    // Qova on 9 % of the days, advance loyalty on 6 %.
    if (!killDay) q.programme = r < 9 ? Qova::qova : r >= 18 && r < 24 ? Qova::advance : Qova::none;
    // The variable overrides the draw: 1 forces Qova, 2 advance loyalty, and 0 or text that is no
    // number switches both off. A kill day stays without a programme whatever it says.
    if (const char *e = std::getenv("VELNA_SCENARIO_QOVA"); e && *e && !killDay) q.programme = Qova::Programme(std::atoi(e) % 3);
    if (!q.programme) return;
    const Outlet &o = ledger.outlet;
    // Half of the advance-loyalty days give two points per currency unit. The second draw is made
    // only when the first test holds, so Qova days do not use it up.
    q.rate = q.programme == Qova::advance && q.chance(0.5) ? 2 : 1;
    for (int n = 1; n <= 3; ++n) {
        const std::string ph = qovaPhone(n);
        // Whole units plus a random minor part, so balances are seldom round. With 100 minor units
        // to the unit, draws of 37 and 25 give (5 + 37) * 100 + 25 = 4225, or 42.25. With three
        // decimals the whole part stays between 5 and 64, else it runs to 904.
        q.qovaPoints[ph] = q.expectedQova[ph] = o.unit() * Minor(5 + q.draw(o.decimals == 3 ? 60 : 900)) + Minor(q.draw(int(o.unit())));
        q.points[ph] = q.expectedPoints[ph] = double(20 + q.draw(2000));
    }
    // The handler found here is kept and called for what this one does not answer. Dropping it
    // would cut off the endpoints that were set up earlier.
    auto before = outlet.other;
    std::shared_ptr<Qova> book = qova;
    // The outlet is copied and the book held by shared pointer, so the handler needs no reference
    // to the fixture for either of them.
    const Outlet kind = o;
    outlet.other = [book, before, kind](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        Qova &q = *book;
        const QString &e = r.endpoint;
        auto minorOf = [&](const QString &t) { return kind.toMinor(t.toDouble()); };
        auto major = [&](Minor m) {
            std::ostringstream s;
            s << std::fixed << std::setprecision(kind.decimals) << kind.toMajor(m);
            return s.str();
        };
        const std::string phone = argOf(r, "contact_number").toStdString();
        // The Qova endpoints are answered before the test of the switches. Qova may be told of a
        // sale after qovaSettled has switched the programme off, and that call still has to reach
        // this book.
        if (e == QLatin1String("qova_customer_reward_info")) {
            auto it = q.qovaPoints.find(phone);
            if (it == q.qovaPoints.end()) return OrderBookServer::Reply::json(Json{{"message", "Not a member"}});
            // Qova offers the member's points up to the bill it is told of; on
            // an order it holds points of already, those and some more.
            const Minor holds = q.updating == phone ? q.onOrder + std::min(it->second, q.more) : it->second;
            // The smaller of the member's points and the bill is offered. A book of 4225 against a
            // bill of 30.00 offers 3000, sent as 30.00. The amount is kept because payWithQova
            // later compares the drop of the bill with it.
            q.offered = std::min(holds, minorOf(argOf(r, "bill_amount")));
            return OrderBookServer::Reply::json(Json{{"reward_information", Json{{"redeemable_points", major(q.offered)}}}});
        }
        if (e == QLatin1String("qova_init_transaction")) {
            Qova::Told t{phone, minorOf(argOf(r, "bill_amount")), minorOf(argOf(r, "payable_amount")),
                         minorOf(argOf(r, "redeemable_points")), {}};
            // The book is charged what the till says, unchecked. An unknown phone gets a new entry
            // here instead of an error; the phone comparison in qovaSettled is what reports a sale
            // told under the wrong member.
            q.qovaPoints[phone] -= t.redeemed;
            q.told.push_back(t);
            return OrderBookServer::Reply::json(Json{{"success", 1}});
        }
        // The code endpoints are the own points' too: advance loyalty answers them on its sales only.
        if (!q.on) return before ? before(r) : std::nullopt;
        if (e == QLatin1String("get_customer_advance_loyalty_details")) {
            auto it = q.points.find(phone);
            if (it == q.points.end()) return OrderBookServer::Reply::json(Json{{"success", 0}, {"message", "Not a member"}});
            // The member number is taken from the phone's last digit and becomes the customer id,
            // as AL2 for member 2. The balance call below turns that id back into the phone.
            const int n = int(phone.back() - '0');
            // At most the bill's worth of points on this bill.
            const double most = std::min(std::floor(it->second), std::floor(argOf(r, "bill_amount").toDouble() * q.rate));
            // The numbers about points go out as text and the yes or no values as the words true
            // and false. loyalty_discount is the ceiling for this bill: with 500 points, a bill of
            // 120.50 and a rate of 2 it is the smaller of 500 and 241, so 241.
            Json reply{{"success", 1},
                       {"customer_data", Json{{"id", "AL" + std::to_string(n)}, {"name", "Member " + std::to_string(n)},
                                              {"phone_no", phone}}},
                       {"points_per_one_currency", q.rate == 1 ? "1" : "2"},
                       {"loyalty_points_discount", "true"},
                       {"loyalty_points", std::to_string(int(it->second))},
                       {"loyalty_discount", std::to_string(int(most))},
                       {"reward_discount", q.reward ? "true" : "false"}};
            if (q.reward) {
                const Qova::Reward &w = *q.reward;
                // Noted as soon as the reward is offered, since the redemption call looks its cost
                // up by id.
                q.rewardCost[w.id] = w.cost;
                reply["rewards"] = Json::array({Json{{"id", w.id},
                                                     {"reward_code", "C" + w.id},
                                                     {"reward_name", "Reward " + w.id},
                                                     {"reward_on", "item"},
                                                     {"item_id", std::to_string(w.item)},
                                                     {"item_qty_data", Json::array({Json{{"id", std::to_string(w.item)}, {"quantity", "1"}}})},
                                                     {"reward_type", "percentage"},
                                                     {"reward_value", std::to_string(w.percent)},
                                                     {"points_value", std::to_string(w.cost)}}});
            }
            return OrderBookServer::Reply::json(reply);
        }
        if (e == QLatin1String("send_otp_for_loyalty_redemption"))
            return OrderBookServer::Reply::json(Json{{"success", 1}, {"message", "Code sent"}});
        if (e == QLatin1String("verify_otp_for_loyalty_redemption")) {
            // This is the code qovaBeforePayment types; another code gets success 0.
            if (argOf(r, "otp") != QLatin1String("2468")) return OrderBookServer::Reply::json(Json{{"success", 0}, {"message", "Wrong code"}});
            return OrderBookServer::Reply::json(Json{{"success", 1}});
        }
        if (e == QLatin1String("get_customer_advance_loyalty_balance")) {
            const std::string id = argOf(r, "customer_id").toStdString();
            // Skips the two letters of the id and reads the number after them, so AL2 leads to
            // 9600000002. An id of two characters or fewer gives an empty phone.
            const std::string ph = id.size() > 2 ? qovaPhone(std::atoi(id.c_str() + 2)) : std::string();
            Qova::Told t{ph, minorOf(argOf(r, "grand_total")), 0, 0, argOf(r, "loyalty_reward_id").toStdString()};
            const QString amount = argOf(r, "loyalty_redeemed_amount");
            // The same endpoint serves a plain balance query and the report of a redemption. With
            // neither an amount nor a reward id the book stays as it is and nothing is recorded,
            // so a query is not counted as a redemption.
            if (!amount.isEmpty() || !t.reward.empty()) {
                // A reward without an amount is recorded with 0 redeemed, and its points come from
                // its cost. Money is charged at the rate: 12.50 at 2 points per unit takes 25
                // points.
                t.redeemed = minorOf(amount);
                // A reward costs its points; money redeemed costs its points at the rate.
                q.points[ph] -= t.reward.empty() ? kind.toMajor(t.redeemed) * q.rate : double(q.rewardCost[t.reward]);
                q.told.push_back(t);
            }
            return OrderBookServer::Reply::json(Json{{"success", 1}, {"balance_points", std::to_string(q.points[ph])}});
        }
        return before ? before(r) : std::nullopt;
    };
}

// The programmes' offer rows beside the day's own offers; their switches go on per sale.
void DayFixture::qovaStore()
{
    if (!qova || !qova->programme) return;
    DiscountPojo offer;
    offer.discountType = QStringLiteral("amount");
    // Only the row of the day's own programme is stored. The type qova_offer is also the discount
    // type that the delivery order in qovaUpdate carries.
    if (qova->programme == Qova::qova) {
        offer.id = QStringLiteral("qv1");
        offer.name = QStringLiteral("Qova");
        offer.type = QStringLiteral("qova_offer");
    } else {
        offer.id = QStringLiteral("al1");
        offer.name = QStringLiteral("Loyalty");
        offer.type = QStringLiteral("adv_loyalty_offer");
    }
    DBDiscount::addDiscount(offer);
}

// Turns the programme on for one sale and off again after it. chooseQova and qovaUpdate switch it
// on; qovaSettled and the cleanup in qovaUpdate switch it off.
void DayFixture::qovaSwitches(bool on)
{
    if (!qova || !qova->programme) return;
    Qova &q = *qova;
    // Without this return a second switching on would read the own offer as already off and save
    // that, and the outlet's real setting would be lost when it is put back.
    if (on == q.on) return;
    q.on = on;
    if (on) q.savedOwnOffer = KeyConst::retriveVal(QStringLiteral("loyalty_offer"));
    // Only the first programme that is on runs: the others are off on these sales.
    KeyConst::saveVal(QStringLiteral("loyalty_offer"), on ? false : q.savedOwnOffer);
    // These two partner switches are written off in both directions; only the own offer is put
    // back to its saved value.
    KeyConst::saveVal(QStringLiteral("reelo"), false);
    KeyConst::saveVal(QStringLiteral("bingage_loyalty"), false);
    KeyConst::saveVal(QStringLiteral("qova_point"), on && q.programme == Qova::qova);
    KeyConst::saveVal(QStringLiteral("advance_loyalty"), on && q.programme == Qova::advance);
}

// Decides whether the coming checkout uses the programme and draws what its customer will do: 1
// means it does, 0 leaves the sale to the day. It has to run with the cart complete and before the
// checkout opens, because it reads the till's bill and sets the switches the checkout depends on.
int DayFixture::chooseQova(const Cart &c)
{
    if (!qova || !qova->programme) return 0;
    Qova &q = *qova;
    // A sale with a customer of its own, or after an outlet switch, stays the day's.
    if (PlaceOrderGlobals::saleCustomer || outletSwitched || !q.chance(0.7)) return 0;
    q.member = 1 + q.draw(3);
    q.stranger = q.chance(0.1);
    q.failFirst = q.chance(0.3);
    // Both are left over from the last programme sale. An old reward would be offered again on the
    // lookup, and payWithQova would take it for this sale's.
    q.reward.reset();
    q.typed = 0;
    if (q.programme == Qova::advance && !q.stranger && q.chance(0.5)) {
        // An item reward for one unit of a plain line of the cart.
        std::vector<int> plain;
        // A line that carries a share of a bill discount rules the reward out for the whole cart,
        // not just for that line.
        bool billShares = false;
        for (const LedgerLine &l : c.lines) billShares |= l.fromBill;
        for (const LedgerLine &l : c.lines) {
            const CatalogueItem &it = ledger.item(l.item);
            int lines = 0;
            // The item must stand on one line only, so there is no doubt which line gives up the
            // rewarded unit. Lines with a discount, weighed items and items with a bogoMin are
            // left out too.
            for (const LedgerLine &k : c.lines) lines += k.item == l.item;
            if (!billShares && lines == 1 && l.discount.kind == LineDiscount::Kind::none && !it.weighed && it.bogoMin == 0)
                plain.push_back(l.item);
        }
        // The percent runs from 5 to 100 in steps of 5 and the cost from 10 to 49 points. The sale
        // index makes the id differ from sale to sale, so a stale id shows in qovaSettled. If no
        // line qualifies, the reward stays empty and the customer types points instead.
        if (!plain.empty())
            q.reward = Qova::Reward{"RW" + std::to_string(saleIndex + 1), plain[size_t(q.draw(int(plain.size())))],
                                    5 * (1 + q.draw(20)), 10 + q.draw(40)};
    }
    // The bill as the till has it before the redemption: what came off is measured from it.
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    q.before = link ? ledger.outlet.toMinor(link->grandTotal) : 0;
    qovaSwitches(true);
    return 1;
}

// Plays the customer in the programme's dialog while the checkout waits behind it. Both programmes
// follow one path: wait for the dialog, look the phone up, skip if it is no member, else redeem.
// True means the payment dialog may be expected next; false means the failure has already been
// reported.
bool DayFixture::qovaBeforePayment()
{
    Qova &q = *qova;
    const QString phone = QString::fromStdString(q.phone());
    if (q.programme == Qova::qova) {
        QovaDialog *d = nullptr;
        if (!testenv::waitUntil([&] { return (d = openDialog<QovaDialog>()) != nullptr; }) || !d)
            return fail("Qova", "its dialog did not open before the payment"), false;
        // The dialog can close while its tasks run. The guarded pointer then turns null, where the
        // plain one would be left pointing at a deleted widget.
        QPointer<QovaDialog> guard(d);
        QLineEdit *search = searchLine(d);
        if (!search) return fail("Qova", "its dialog has no search field"), false;
        typeInto(search, phone);
        testenv::run(d->searchCust());
        // A phone without a book must not be offered anything. Skipping leaves the bill as it was,
        // and payWithQova then expects the full price.
        if (q.stranger) {
            if (guard && guard->flow().hasPoints())
                return fail("Qova", "phone " + phone.toStdString() + ", no member, was offered points"), false;
            step("  Qova: " + phone.toStdString() + " is no member; skipped");
            if (guard) guard->skip();
            return true;
        }
        if (!testenv::waitUntil([&] { return guard && guard->flow().hasPoints(); }))
            return fail("Qova", "member " + phone.toStdString() + " was offered no points"), false;
        step("  Qova: member " + std::to_string(q.member) + " holds " + money(ledger.outlet.toMajor(q.expectedQova[q.phone()])) +
             ", offered " + guard->flow().points().toStdString());
        guard->apply();
        return true;
    }
    VelnaPOSLoyaltyDialog *d = nullptr;
    if (!testenv::waitUntil([&] { return (d = openDialog<VelnaPOSLoyaltyDialog>()) != nullptr; }) || !d)
        return fail("advance loyalty", "its dialog did not open before the payment"), false;
    QPointer<VelnaPOSLoyaltyDialog> guard(d);
    QLineEdit *search = searchLine(d);
    if (!search) return fail("advance loyalty", "its dialog has no search field"), false;
    typeInto(search, phone);
    testenv::run(d->searchCust());
    if (q.stranger) {
        step("  advance loyalty: " + phone.toStdString() + " is no member; skipped");
        if (guard) guard->skip();
        return true;
    }
    if (!testenv::waitUntil([&] { return guard && guard->flow().member().has_value(); }))
        return fail("advance loyalty", "member " + phone.toStdString() + " was not found"), false;
    const Outlet &o = ledger.outlet;
    if (q.reward) {
        step("  advance loyalty: member " + std::to_string(q.member) + " takes " + std::to_string(q.reward->percent) +
             " % off one " + ledger.item(q.reward->item).name + " for " + std::to_string(q.reward->cost) + " points");
        // The fake server offers one reward at most, so it is at index 0.
        testenv::run(guard->tapReward(0));
        if (!guard || !guard->flow().selected()) return fail("advance loyalty", "the item reward could not be chosen"), false;
    } else {
        if (guard->flow().showTabs()) guard->setTab(QStringLiteral("loyalty"));
        const double most = guard->flow().maxPoints().value_or(0);
        // The ceiling can be below one point, for instance after earlier sales have emptied the
        // member's book. The range drawn from below would then be empty, so the dialog is skipped.
        if (most < 1 || !lineOf(guard, "redeemPoint")) {
            step("  advance loyalty: member " + std::to_string(q.member) + " has nothing to redeem");
            guard->skip();
            // From here the sale counts as a stranger's: payWithQova expects the full price and
            // records no partner, and qovaSettled therefore expects no redemption to be told.
            q.stranger = true;
            return true;
        }
        // Between one point and the ceiling, in whole points. At a rate of 2, 31 points are 15.50
        // in money, which is what the bill should drop by if enough of it takes a discount.
        const int pts = 1 + q.draw(int(most));
        q.typed = o.toMinor(double(pts) / q.rate);
        step("  advance loyalty: member " + std::to_string(q.member) + " holds " + std::to_string(int(q.expectedPoints[q.phone()])) +
             " points at " + std::to_string(int(q.rate)) + " a unit, redeems " + std::to_string(pts));
        typeInto(lineOf(guard, "redeemPoint"), QString::number(pts));
    }
    // Redeeming only leads to the code stage; the redemption goes through once the code is
    // verified. The dialog's closing is awaited, since the payment dialog comes after it.
    testenv::run(guard->redeemNow());
    if (!guard || !guard->flow().codeStage()) return fail("advance loyalty", "no code was asked for"), false;
    typeInto(lineOf(guard, "otp"), QStringLiteral("2468"));
    testenv::run(guard->verify());
    if (!testenv::waitUntil([&] { return !openDialog<VelnaPOSLoyaltyDialog>(); }))
        return fail("advance loyalty", "its dialog stayed open after the code"), false;
    return true;
}

// Checks the bill the payment dialog shows, writes into the sale what qovaSettled will need, and
// pays by card. It must follow qovaBeforePayment and use the same draw. False means a check failed
// and was reported.
bool DayFixture::payWithQova(PaymentDialog *dlg, Sale &sale)
{
    Qova &q = *qova;
    q.tasks.clear();
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    const char *name = q.programme == Qova::qova ? "Qova" : "advance loyalty";
    const std::string what = q.programme == Qova::qova ? "qova" : "advance";
    // The reward's unit is a line of its own at its percent off.
    if (q.reward && !q.stranger)
        for (size_t i = 0; i < sale.cart.lines.size(); ++i)
            if (LedgerLine &l = sale.cart.lines[i]; l.item == q.reward->item && l.discount.kind == LineDiscount::Kind::none) {
                // One unit is split off: three at 100 with a 50 % reward become two at 100 and one
                // at 50, so 250. The copy is made first because erasing the emptied line ends the
                // reference to it, and the loop stops there for the same reason.
                LedgerLine unit = l;
                unit.qty = 1;
                unit.discount = LineDiscount{LineDiscount::Kind::percent, double(q.reward->percent)};
                if (--l.qty == 0) sale.cart.lines.erase(sale.cart.lines.begin() + long(i));
                sale.cart.lines.push_back(unit);
                break;
            }
    int roundings = 0;
    const double expected = ledger.total(sale.cart, &roundings);
    const Minor bill = o.toMinor(m.grandTotal);
    // What came off is measured on the till and not taken from the partner: 120.50 before and
    // 100.00 now is a drop of 2050 minor units.
    Minor dropped = q.before - bill;
    if (q.stranger || q.reward) {
        // Nothing more than the reward's own line comes off.
        if (!near(m.grandTotal, expected, roundings))
            return fail("the bill is what the customer did",
                        std::string(name) + (q.reward && !q.stranger ? ": with the item reward on " + ledger.item(q.reward->item).name : std::string()) +
                            " the payment dialog asks " + money(m.grandTotal) + ", ledger " + money(expected)),
                   false;
        // A reward is already in the cart as a discounted line, so counting it as a drop of the
        // bill as well would take it off twice.
        dropped = 0;
    } else {
        // The part of the bill that takes a discount, as the customer's cart has
        // it (see scenario_partners.cpp), and every line at its price with tax.
        Minor room = 0, upper = 0;
        // upper counts each line in full. room counts only lines that can take a discount: no
        // weighed or bogoMin items, no discounted line, and no other line of an item that has one.
        // Shares of a bill discount are taken out of room first, even for lines that are then
        // passed over. Two plain units of shelf 1000 beside a weighed line give a room of 2000.
        for (const LedgerLine &l : sale.cart.lines) {
            const CatalogueItem &it = ledger.item(l.item);
            upper += o.toMinor(it.unitWithTax(o) * double(l.qty) * (l.weight > 0 ? l.weight : 1.0));
            if (l.fromBill) room -= o.toMinor(l.billOff * double(l.qty));
            if (l.discount.kind != LineDiscount::Kind::none || it.weighed || it.bogoMin > 0) continue;
            bool own = false;
            for (const LedgerLine &k : sale.cart.lines) own |= k.item == l.item && k.discount.kind != LineDiscount::Kind::none;
            if (!own) room += it.shelf * l.qty;
        }
        // The bill before the redemption has to be right first, otherwise an error in it would be
        // taken for part of the redemption.
        if (!near(o.toMajor(q.before), expected, roundings))
            return fail("the bill is what the customer did", "the bill before the " + std::string(name) + " redemption is " +
                                                                 money(o.toMajor(q.before)) + ", ledger " + money(expected)),
                   false;
        const Minor asked = q.programme == Qova::qova ? q.offered : q.typed;
        step("  the bill drops by " + money(o.toMajor(dropped)) + " of " + money(o.toMajor(asked)) + " redeemed; " +
             money(o.toMajor(room)) + " takes a discount");
        // The drop may be smaller than the amount asked for, as when the points exceed the part
        // that takes a discount, but not larger.
        if (dropped > asked)
            return fail("tenders", std::string(name) + " redeemed " + money(o.toMajor(asked)) + ", the bill dropped by " +
                                       money(o.toMajor(dropped))),
                   false;
        // This bound holds even when the request goes beyond room. The two minor units allow for
        // rounding.
        if (dropped > upper + 2)
            return fail("tenders", std::string(name) + ": the bill dropped by " + money(o.toMajor(dropped)) + ", more than the " +
                                       money(o.toMajor(upper)) + " of every line"),
                   false;
        // A request that fits must come off in full, within two minor units: with 1500 asked and a
        // room of 2000, a drop of 1498 to 1500 passes. With 2500 asked and the same room this
        // check does not apply, and only the two limits above do.
        if (asked + 2 <= room && dropped + 2 < asked)
            return fail("tenders", std::string(name) + " redeemed " + money(o.toMajor(asked)) + " within the " +
                                       money(o.toMajor(room)) + " that takes a discount; the bill dropped by only " +
                                       money(o.toMajor(dropped))),
                   false;
        sale.partner = what;
        sale.partnerMember = q.phone();
        // The measured drop, not the amount asked for, is recorded. qovaSettled holds the
        // partner's call, the stored order and the expected book against it.
        sale.partnerTaken = dropped;
        sale.customerId = q.programme == Qova::advance ? "Member " + std::to_string(q.member) : std::string();
    }
    // For a reward partnerTaken is not set here, as its price is in points; qovaSettled charges
    // the reward's cost instead.
    if (q.reward && !q.stranger) {
        sale.partner = what;
        sale.partnerMember = q.phone();
        sale.customerId = "Member " + std::to_string(q.member);
    }
    // With points redeemed this comes to the bill now on the dialog, which the checks above have
    // bounded. For a reward or a stranger the ledger's own total replaces it.
    sale.expected = o.toMajor(q.before - dropped);
    if (q.reward || q.stranger) sale.expected = expected;
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("2") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    sale.mode = "card";
    QPointer<PaymentDialog> guard(dlg);
    // The trigger makes SQLite refuse inserts into tblorder, so the first try fails at storing the
    // sale. It is dropped straight after the try and before the checks, so that a failing check
    // does not leave it behind and the second try can store.
    if (q.failFirst) {
        step("  the first try fails: the bill number cannot be stored");
        SQLite::Database &db = DBCuisine::db().database();
        const int64_t stored = DBOrder::getCount();
        const size_t told = q.told.size();
        db.exec("CREATE TRIGGER scenario_no_numbering BEFORE INSERT ON tblorder BEGIN SELECT RAISE(ABORT, 'refused'); END");
        testenv::run(dlg->controller().mainButton());
        db.exec("DROP TRIGGER scenario_no_numbering");
        if (DBOrder::getCount() != stored)
            return fail("a failed try stores nothing", std::string("after the ") + name + " redemption the refused bill number left a sale stored"), false;
        // Advance loyalty may have been told already; the sale must tell it no more than once.
        if (q.told.size() > told + 1)
            return fail("a failed try stores nothing", std::string(name) + " was told " + std::to_string(q.told.size() - told) +
                                                           " times of one redemption by a try whose bill number was refused"),
                   false;
        // It must be the very same dialog, not a new one opened in its place. The bill is compared
        // next, so a redemption lost or applied a second time by the failed try shows.
        if (!guard || openDialog<PaymentDialog>() != guard.data())
            return fail("a failed try keeps the sale", "the payment dialog closed after the refused bill number"), false;
        if (o.toMinor(guard->model().grandTotal) != bill)
            return fail("a failed try keeps the sale", "the bill was " + money(o.toMajor(bill)) + " with the " + name +
                                                           " redemption, after the refused bill number " + money(guard->model().grandTotal)),
                   false;
        step("  the second try");
    }
    testenv::run(guard->controller().mainButton());
    return true;
}

// Closes a programme sale: it takes the redemption off the expected book, waits for the partner to
// be told, then compares the partner's call, the stored order and both books. The switches go off
// first, ahead of the early return, so they are reset for a sale without a redemption or a failed
// one too.
void DayFixture::qovaSettled(const Sale &s)
{
    qovaSwitches(false);
    if (!qova || s.partner.empty() || failed()) return;
    Qova &q = *qova;
    const Outlet &o = ledger.outlet;
    const bool adv = s.partner == "advance";
    const char *name = adv ? "advance loyalty" : "Qova";
    // A reward takes its fixed cost, money under advance loyalty takes its worth at the rate, and
    // Qova's points are money already. The reward is still this sale's, because it is only cleared
    // at the next checkout.
    if (adv && qova->reward) q.expectedPoints[s.partnerMember] -= q.reward->cost;
    else if (adv) q.expectedPoints[s.partnerMember] -= o.toMajor(s.partnerTaken) * q.rate;
    else q.expectedQova[s.partnerMember] -= s.partnerTaken;
    // Counted here: the device order screen may clear sales from the ledger.
    const size_t sales = ++q.redeemed;
    // Qova is told after the sale is stored, and not waited for.
    testenv::waitUntil([&] { return q.told.size() >= sales; });
    // Fewer calls than sales means the partner did not hear of this one in time; more means that
    // some redemption was told twice.
    if (q.told.size() != sales)
        return fail("tenders", std::string(name) + " was told of " + std::to_string(q.told.size()) + " redemptions for " +
                                   std::to_string(sales) + " sales that redeemed");
    // Earlier sales were matched the same way, so with the counts equal the last call is this
    // sale's.
    const Qova::Told &t = q.told.back();
    const Json stored = storedOrder(s.orderNo);
    if (!stored.is_object()) return; // the stored sales' check says so
    const Json *row = &stored;
    const Minor grand = o.toMinor(numberOf(*row, "grand_total"));
    if (t.phone != s.partnerMember)
        return fail("tenders", std::string(name) + " was told sale " + s.orderNo + " was " + t.phone + "'s, the member is " + s.partnerMember);
    if (adv && q.reward) {
        if (t.reward != q.reward->id)
            return fail("tenders", "advance loyalty was told sale " + s.orderNo + " took reward '" + t.reward + "', it took " + q.reward->id);
        // The reward is a discount on its own line, so a bill discount beside it would give it
        // twice.
        if (o.toMinor(numberOf(*row, "bill_amt_discount")) != 0)
            return fail("tenders", "sale " + s.orderNo + " took its item reward as a bill discount of " + textOf(*row, "bill_amt_discount") +
                                       " too");
    } else {
        if (t.redeemed != s.partnerTaken)
            return fail("tenders", std::string(name) + " was told sale " + s.orderNo + " redeemed " + money(o.toMajor(t.redeemed)) +
                                       ", the bill dropped by " + money(o.toMajor(s.partnerTaken)));
        // What the stored sale says was redeemed.
        Minor kept = 0;
        // Advance loyalty has a field of its own in the stored order. Qova's amount is inside the
        // discount, itself JSON kept as text; if that does not parse or lacks the amount, the
        // order's bill discount is read instead.
        if (adv) {
            kept = o.toMinor(numberOf(*row, "loyalty_redeemed_amount"));
        } else {
            Json d = Json::object();
            try {
                d = Json::parse(textOf(*row, "discount"));
            } catch (const std::exception &) {
            }
            kept = d.is_object() && d.contains("redeemed_amount") ? o.toMinor(numberOf(d, "redeemed_amount"))
                                                                    : o.toMinor(numberOf(*row, "bill_amt_discount"));
        }
        if (kept != s.partnerTaken)
            return fail("tenders", "sale " + s.orderNo + " stores a " + name + " redemption of " + money(o.toMajor(kept)) +
                                       ", the bill dropped by " + money(o.toMajor(s.partnerTaken)));
        // The bill Qova hears of is the stored grand total, so after the points have come off.
        if (!adv && t.bill != grand)
            return fail("tenders", "Qova was told sale " + s.orderNo + " was a bill of " + money(o.toMajor(t.bill)) + ", it is " +
                                       money(o.toMajor(grand)));
    }
    // The books of all members are compared, not only this sale's, so points taken from the wrong
    // member are noticed as well.
    for (const auto &[ph, want] : q.expectedQova)
        if (q.qovaPoints[ph] != want)
            return fail("tenders", "Qova holds " + money(o.toMajor(q.qovaPoints[ph])) + " for " + ph + ", " + money(o.toMajor(want)) +
                                       " after what the sales redeemed");
    for (const auto &[ph, want] : q.expectedPoints)
        if (std::fabs(q.points[ph] - want) > 1e-6)
            return fail("tenders", "advance loyalty holds " + std::to_string(q.points[ph]) + " points for " + ph + ", " +
                                       std::to_string(want) + " after what the sales redeemed");
}

// --- a Qova delivery order updated ------------------------------------------------------

namespace {

// Plain decimal text with d places, so 12.5 with two places becomes 12.50.
std::string fixedTo(double v, int d)
{
    std::ostringstream o;
    o << std::fixed << std::setprecision(d) << v;
    return o.str();
}

} // namespace

// On some Qova days: a delivery order of a member, placed at another till
// with Qova points off, taken up on the billing screen, a unit added and
// checked out again with the member's points applied. Qova has no revert:
// it hears only of the points beyond those the order spent when placed.
void DayFixture::qovaRoads()
{
    // Only a Qova day that is still on its own outlet and has not failed goes on. A failure in the
    // first order also keeps the second from running.
    if (!qova || qova->programme != Qova::qova || outletSwitched || failed()) return;
    Qova &q = *qova;
    // Both draws are made before either order runs, so the second choice does not depend on how
    // many draws the first order uses.
    const bool update = q.chance(0.6), part = q.chance(0.5);
    if (update) qovaUpdate(false);
    if (part && !failed()) qovaUpdate(true);
}

// partPaid: the order was paid in part when placed and its balance is
// completed from the order detail; else it is updated on the billing screen.
void DayFixture::qovaUpdate(bool partPaid)
{
    // Files a delivery order with the fake outlet as if another till had placed it, then takes one
    // of two ways. A partly paid order is completed from its detail, and Qova must hear nothing.
    // Otherwise the order is loaded on the billing screen, gets one more unit and is checked out,
    // and Qova must hear only of the difference.
    Qova &q = *qova;
    const Outlet &o = ledger.outlet;
    const int d = o.decimals;
    q.member = 1 + q.draw(3);
    // The last sale may have been a stranger's; left set, phone() would give the number that is no
    // member.
    q.stranger = false;
    const std::string phone = q.phone();
    // The order's lines: plain items at their price with tax.
    Json lines = Json::array();
    Minor goods = 0;
    double taxable = 0;
    std::map<std::string, double> taxes;
    std::set<int> used;
    for (int i = 0, n = 1 + q.draw(2); i < n; ++i) {
        const CatalogueItem &it = ledger.catalogue[size_t(q.draw(ledger.plainCount()))];
        // A repeated item is dropped rather than merged, so the order can have fewer lines than
        // drawn. If none is left, the method ends below without filing anything.
        if (it.weighed || it.bogoMin > 0 || !used.insert(it.id).second) continue;
        const int64_t qty = 1 + q.draw(3);
        const Minor price = o.toMinor(it.unitWithTax(o) * double(qty));
        // The price includes its tax, so the tax is the rate's part of 100 plus the rate: 118.00
        // at 18 % holds 18.00 of tax and 100.00 taxable.
        const double major = o.toMajor(price), tax = major * it.rate / (100.0 + it.rate);
        const std::string rate = fixedTo(it.rate, 0);
        goods += price;
        taxable += major - tax;
        taxes[rate] += tax;
        lines.push_back(Json{{"dishid", std::to_string(it.id)}, {"dishname", it.name}, {"cusineid", "1"}, {"sold_by", "each"},
                             {"quantity", std::to_string(qty)}, {"price", fixedTo(major, d)},
                             {"priceperdish", fixedTo(major / double(qty), 6)}, {"price_without_tax", fixedTo(major - tax, 6)},
                             {"discount", "0"}, {"status", "1"},
                             {"taxes_data", Json::array({Json{{"tax_id", "t" + rate}, {"tax_name", "GST " + rate + "%"},
                                                              {"tax_per", rate}, {"tax_value", fixedTo(tax, 6)}}})}});
    }
    if (lines.empty()) return;
    // The points it spent when placed: some of the bill, already off Qova's book.
    const Minor spent = 1 + Minor(std::uniform_int_distribution<int64_t>(0, std::max<Minor>(goods / 4, 1))(q.rng));
    Json orderTaxes = Json::array();
    for (const auto &[rate, t] : taxes)
        orderTaxes.push_back(Json{{"tax_id", "t" + rate}, {"tax_name", "GST " + rate + "%"}, {"tax_per", rate}, {"tax_value", fixedTo(t, d)}});
    // The points spent lie between one minor unit and a quarter of the goods plus one: goods of
    // 4000 give 1 to 1001. So there is always something spent for the later checks to find.
    const std::string sp = fixedTo(o.toMajor(spent), d);
    // The ending keeps the two orders of one day apart, since both take their number from the same
    // seed.
    const std::string no = "Q" + std::to_string(seed % 100000) + (partPaid ? "-CP" : "-DU");
    // grand_total is after the points while the taxable amounts are those of the full goods. The
    // redemption is stored twice: as the bill discount and inside the discount, which is JSON kept
    // as text.
    Json detail{{"order_no", no}, {"token", "77"}, {"order_type", "delivery"}, {"delivery_type", "delivery"},
                {"order_time", "2026-12-01 10:00:00"}, {"order_timestamp", "1764583200"},
                {"grand_total", fixedTo(o.toMajor(goods - spent), d)}, {"total_amt", fixedTo(taxable, d)},
                {"amount", fixedTo(taxable, d)},
                {"discount", Json{{"discount_amount", sp}, {"discount_per", 0}, {"discount_type", "qova_offer"}, {"redeemed_amount", sp}}.dump()},
                {"bill_amt_discount", sp}, {"delivery_charge", ""}, {"cust_name", "Member " + std::to_string(q.member)},
                {"cust_phone", phone}, {"cust_address", "12 Hill Road"}, {"pay_mode", "1"}, {"payment_mode", "Cash"},
                {"status", "1"}, {"payment_status", "unpaid"}, {"part_payment_flag", "no"}, {"part_payment_amt", ""},
                {"order_comment", ""}, {"b2b_invoice_available", "no"}, {"taxes_data", orderTaxes}, {"order_details", lines}};
    if (partPaid) {
        // Part of the discounted bill was paid when it was placed.
        const Minor grand = goods - spent;
        // A bill of one minor unit cannot be split into a part paid and a balance.
        if (grand < 2) return;
        // One, two or three fifths of the bill, and at least one minor unit: a bill of 1000 has
        // 200, 400 or 600 paid. This stays below the bill, so a balance is left to complete.
        const Minor paid = std::max<Minor>(1, grand * Minor(1 + q.draw(3)) / 5);
        detail["pay_mode"] = "-2";
        detail["payment_mode"] = "Part Payment";
        detail["part_payment_flag"] = "yes";
        detail["part_payment_amt"] = Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"},
                                                       {"amount", fixedTo(o.toMajor(paid), d)}, {"paid_at", "2026-12-01 09:00:00"}}})
                                         .dump();
        detail["payment_status"] = "partial";
        detail["status"] = "3";
        OrderBookServer::Held &h = outlet.fileHeld(detail);
        const std::string id = h.orderId;
        step("Qova: the delivery " + id + " of " + money(o.toMajor(grand)) + " after " + money(o.toMajor(spent)) +
             " of points, " + money(o.toMajor(paid)) + " paid, completed in cash from its detail");
        QWidget window;
        Navigator nav;
        std::optional<QCoro::Task<void>> base;
        openStage(window, nav, base, 900, 1000);
        // Both counts are taken before the screen opens, so the checks below see only what
        // completing the payment added.
        const size_t told = q.told.size(), before = h.parts.size();
        {
            auto screen = openOrderDetail(window, id, [this](const std::string &m) { fail("order detail", m); });
            if (!failed() && screen) {
                // The answer is queued before the action is tapped, so it is there when the
                // confirmation asks for it.
                DialogScript::push(QStringLiteral("ConfirmationAlert"), QVariant(QStringLiteral("yes")));
                auto task = tapSheetAction(screen.get(), "partial", [this](const std::string &m) { fail("order detail", m); });
                PaymentModeDialog *pm = nullptr;
                if (task) testenv::waitUntil([&] { return (pm = openDialog<PaymentModeDialog>()) != nullptr || task->done; });
                bool chosen = false;
                // The cards are tapped in turn until the selected mode is cash, id 1, so the test
                // does not depend on their order. At most 16 are tried.
                for (int i = 0; pm && i < 16 && !chosen; ++i) {
                    pm->tapCard(i);
                    chosen = pm->selected() && pm->selected()->id.value_or(QString()) == QLatin1String("1");
                }
                if (pm && chosen) pm->submit();
                if (task) testenv::waitUntil([&] { return task->done; });
                if (!failed() && (!pm || !chosen)) fail("tenders", "Complete Payment of " + id + " offers no cash");
            }
            // On a failure a dialog may still be open or the queued answer unused. Both are
            // cleared, so the answer cannot go to a later dialog, and the screen ends with this
            // block before the stage is closed.
            for (DialogHost *dh : DialogHost::openHosts()) dh->closeWith(std::nullopt);
            DialogScript::clear();
        }
        closeStage(nav);
        if (failed()) return;
        if (outlet.held[id].parts.size() != before + 1)
            return fail("identity", "the balance of " + id + " was recorded " + std::to_string(outlet.held[id].parts.size() - before) + " times");
        Json parts;
        try {
            parts = Json::parse(textOf(outlet.held[id].parts.back(), "part_payment_amt"));
        } catch (const std::exception &) {
            return fail("tenders", "the completed parts of " + id + " cannot be read");
        }
        // The completed record has to hold the earlier part and the balance together: 400 and 600
        // for a bill of 1000. A sum above the bill by the points spent would mean the redemption
        // was forgotten.
        Minor sum = 0;
        for (const Json &x : parts) sum += o.toMinor(numberOf(x, "amount"));
        if (sum != grand)
            return fail("tenders", "the parts of the delivery " + id + " come to " + money(o.toMajor(sum)) + " once completed, its bill " +
                                       money(o.toMajor(grand)) + " after the " + money(o.toMajor(spent)) + " Qova took off");
        // Silence is expected here, so the wait is kept short: it only gives a late call the
        // chance to arrive.
        testenv::waitUntil([&] { return q.told.size() != told; }, 100);
        if (q.told.size() != told)
            return fail("tenders", "Qova was told of " + money(o.toMajor(q.told.back().redeemed)) + " points on the completed payment of " + id +
                                       ", whose points were spent when it was placed");
        return;
    }
    const std::string id = outlet.fileHeld(detail).orderId;
    const CatalogueItem &extra = ledger.catalogue[size_t(q.draw(ledger.plainCount()))];
    // From here the fake Qova offers this phone the points already on the order plus up to more
    // from the book. With 300 spent, a book of 5000 and 120 more, that is 420, if the bill is at
    // least as large.
    q.updating = phone;
    q.onOrder = spent;
    q.more = Minor(std::uniform_int_distribution<int64_t>(0, o.toMinor(extra.unitWithTax(o)))(q.rng));
    step("Qova: the delivery " + id + " of " + money(o.toMajor(goods)) + " that spent " + money(o.toMajor(spent)) + " of member " +
         std::to_string(q.member) + "'s points taken up on the billing screen, a " + extra.name + " added");

    int updates = 0;
    auto before = outlet.other;
    // This handler refers to local variables, so it must not stay in place after the method
    // returns; the cleanup object below puts the old one back. Other requests, Qova's among them,
    // go on to the handler that was there before.
    outlet.other = [&, before](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint == QLatin1String("get_delivery_order_details") && r.field(QStringLiteral("order_id")).toStdString() == id) {
            Json dd = outlet.held[id].detail;
            dd["success"] = 1;
            return OrderBookServer::Reply::json(dd);
        }
        if (r.endpoint == QLatin1String("delivery_update_order")) {
            ++updates;
            return OrderBookServer::Reply::json(Json{{"success", 1}, {"status", 200}});
        }
        return before ? before(r) : std::nullopt;
    };
    // Puts back everything the update changes outside this method, whichever return is taken. It
    // is declared after the counter and the id that the handler refers to, so it runs before they
    // are gone.
    struct Reset {
        DayFixture *f;
        std::function<std::optional<OrderBookServer::Reply>(const FakeOutletServer::Request &)> other;
        ~Reset()
        {
            f->outlet.other = other;
            f->qovaSwitches(false);
            f->qova->updating.clear();
            trevkoNav::setRouteOpener({});
            deliveryOrderUpdate::storedOrder.reset();
            PlaceOrderGlobals::updatingOrder.reset();
            PlaceOrderGlobals::deliveryOrderMode = false;
            for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
            DialogScript::clear();
        }
    } reset{this, before};
    const Order_DetailPojo od = Order_DetailPojo::fromJson(outlet.held[id].detail);
    deliveryOrderUpdate::storedOrder = od;
    PlaceOrderGlobals::updatingOrder = SendOrderPojo::fromOrderJson(od);
    // No order list is shown: the opener returns at once with the answer that asks for the order
    // to be updated, and deliveryClick carries on from there.
    trevkoNav::setRouteOpener([](QWidget *, QString, QVariant) -> QCoro::Task<DialogResult> {
        co_return DialogResult(QString(QStringLiteral("updateDeliveryOrder")));
    });
    testenv::run(st().deliveryClick());
    const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(extra.id));
    if (!dish) return fail("catalogue", extra.name + " not in the item table");
    testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    q.before = link ? o.toMinor(link->grandTotal) : 0;
    const Minor wanted = goods + o.toMinor(extra.unitWithTax(o));
    // Before the points are applied again the bill must be the old lines at full price plus the
    // new unit. Two minor units and one more per line are allowed for rounding.
    if (std::llabs(q.before - wanted) > 2 + Minor(lines.size()))
        return fail("the bill is what the customer did", "the delivery " + id + " with a " + extra.name + " added comes to " +
                                                             money(o.toMajor(q.before)) + ", its lines and the unit " +
                                                             money(o.toMajor(wanted)));
    answerCustomerDialog(QStringLiteral("Member %1").arg(q.member), QString::fromStdString(q.phone()));
    const size_t told = q.told.size();
    qovaSwitches(true);
    // The checkout waits for its dialogs, so it has to run in the background while this method
    // answers them.
    auto bg = inBackground(st().checkOutClick());
    if (!qovaBeforePayment()) return;
    PaymentDialog *dlg = nullptr;
    if (!testenv::waitUntil([&] { return (dlg = openDialog<PaymentDialog>()) && dlg->ready(); }) || !dlg)
        return fail("delivery update", "the payment dialog did not open;" + toastsSince(feedback, 0));
    PaymentModel &m = dlg->model();
    const Minor dropped = q.before - o.toMinor(m.grandTotal);
    step("  the bill drops by " + money(o.toMajor(dropped)) + " of " + money(o.toMajor(q.offered)) + " offered");
    if (dropped > q.offered)
        return fail("tenders", "Qova offered " + money(o.toMajor(q.offered)) + ", the update's bill dropped by " + money(o.toMajor(dropped)));
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("1") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    // The cash field gets the whole bill, so nothing is left to pay.
    m.setText(PaymentModel::Field::cash, QString::fromStdString(money(m.grandTotal)));
    const Minor grand = o.toMinor(m.grandTotal);
    testenv::run(dlg->controller().mainButton());
    // Waits for both the checkout's end and the server's call, and then exactly one update must
    // have arrived.
    testenv::waitUntil([&] { return bg->done && updates > 0; });
    if (updates != 1)
        return fail("identity", "the update of the delivery " + id + " reached the server " + std::to_string(updates) + " times");
    // Qova hears of the bill the update added, and of the points beyond those spent.
    const Minor added = grand - (goods - spent);
    // With goods of 4000, 300 spent, a unit of 500 added and 420 off, the new bill is 4080 against
    // 3700 before: 380 added and 120 beyond. A drop smaller than the points spent gives 0, as
    // nothing is handed back to Qova.
    const Minor beyond = std::max<Minor>(0, dropped - spent);
    // A call is awaited only when the bill grew; otherwise a short wait gives an unwanted call
    // time to show.
    if (added > 0) testenv::waitUntil([&] { return q.told.size() > told; });
    else testenv::waitUntil([&] { return q.told.size() > told; }, 200);
    if (q.told.size() != told + (added > 0 ? 1 : 0))
        return fail("tenders", "Qova was told " + std::to_string(q.told.size() - told) + " times of the update of the delivery " + id +
                                   ", which added " + money(o.toMajor(added)) + " to its bill");
    if (added <= 0) return;
    const Qova::Told &t = q.told.back();
    if (t.redeemed != beyond)
        return fail("tenders", "Qova was told the update of the delivery " + id + " redeemed " + money(o.toMajor(t.redeemed)) +
                                   " points; it takes " + money(o.toMajor(dropped)) + " off, " + money(o.toMajor(spent)) +
                                   " of them spent when it was placed");
    if (t.bill != added)
        return fail("tenders", "Qova was told the update of the delivery " + id + " was a bill of " + money(o.toMajor(t.bill)) +
                                   ", it added " + money(o.toMajor(added)));
    // Only the points beyond those already spent leave the expected book, as the others were off
    // it when the order was placed.
    q.expectedQova[phone] -= beyond;
    if (q.qovaPoints[phone] != q.expectedQova[phone])
        return fail("tenders", "Qova holds " + money(o.toMajor(q.qovaPoints[phone])) + " for " + phone + ", " +
                                   money(o.toMajor(q.expectedQova[phone])) + " after what the orders redeemed");
}

} // namespace scen
