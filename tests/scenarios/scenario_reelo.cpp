// Reelo on a scenario day: on some days without Bingage the outlet has Reelo
// on, faked on the outlet server as Reelo keeps its book (each member's
// points and coupons, the bills it was told of and those deleted). Some
// sales go through the real Reelo dialog the checkout opens before the
// payment dialog: the member looked up by phone, then points typed as the
// cashier's keys would (now and then more than the part of the bill that
// takes a discount), a bill coupon or an item coupon (its discount put on
// the cart line, not taken again off the bill), the code given; now and
// then a first try whose bill number is refused, the second try from the
// bill as it was. What the till took off, what Reelo was told and what the
// stored sale says are held together, and Reelo's book to the stored
// sales. At the day's end, now and then a Reelo sale is returned: Reelo's
// bill is deleted and posted again with the sale's redemption.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "provider/place_order_link.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/sale_return_screen.h"
#include "screens/orders/update_order_screen.h"
#include "screens/placeorder/place_order.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_text_field.h"
#include "ui/loyalty/reelo_dialog.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"
#include "ui/placeorder/payment_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

std::string reeloPhone(int n) { return "9600000000" + std::to_string(n); }

Json ok(Json extra = Json::object())
{
    extra["status_code"] = 200;
    extra["success"] = 1;
    return extra;
}

} // namespace

struct DayFixture::Reelo {
    bool day = false;
    Outlet outlet; // the day's own: the book's minor units are its

    std::mt19937_64 rng;
    int draw(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    struct Coupon {
        std::string code, name;
        bool onItem = false, percent = false;
        double value = 0;   // a percent, or money
        Minor maxOff = 0;   // a percent bill coupon's cap
        std::string usedBy; // the bill that spent it
    };
    struct Member {
        Minor points = 0; // points are money at one point a unit of currency
        std::vector<Coupon> coupons;
    };
    // Reelo's book.
    std::map<std::string, Member> book;
    struct Bill {
        std::string orderNo, phone;
        Json redemption; // as Reelo was told (null: none)
        bool live = true;
    };
    std::vector<Bill> bills;
    std::map<std::string, int> deletes; // by bill number
    std::vector<std::string> faults;    // what Reelo could not take
    // The code asked for: phone -> coupon code or points text.
    std::map<std::string, std::string> asked;

    // The ledger's side: each member's points and spent coupons after the sales.
    std::map<std::string, Minor> points;
    std::map<std::string, std::set<std::string>> spent;
    // What each Reelo sale redeemed: coupon code or "" and the amount off.
    struct Redeemed {
        std::string phone, code;
        Minor off = 0;
    };
    std::map<std::string, Redeemed> sold;
    std::set<std::string> counted; // sales whose redemption the ledger's side took
    std::set<std::string> relayed; // uploaded sales the server passed to Reelo
    void relay(const Json &order, const Outlet &o);
    static std::string says(const Json &red, const DayFixture &f);
    void check(DayFixture &f);

    // The next checkout's draw: member, kind (-1 redeem later, 0 points, 1
    // points above the part that takes a discount, 2 bill coupon, 3 item
    // coupon), the bill on the screen before the dialog, the points typed or
    // the coupon chosen, and whether the first try fails.
    int member = 0, kind = 0;
    Minor before = 0, pointsAsked = 0;
    std::string coupon;
    bool firstFails = false;
    std::vector<std::shared_ptr<Running>> tasks;

    Member *of(const std::string &phone)
    {
        auto it = book.find(phone);
        return it == book.end() ? nullptr : &it->second;
    }
    Coupon *couponOf(Member &m, const std::string &code)
    {
        for (Coupon &c : m.coupons)
            if (c.code == code) return &c;
        return nullptr;
    }
    // A bill posted or deleted moves the member's points and coupons.
    void apply(Bill &b, int sign, const Outlet &o)
    {
        Member *m = of(b.phone);
        if (!m || !b.redemption.is_object()) return;
        if (b.redemption.contains("redeemed_amount")) {
            const Minor amount = o.toMinor(numberOf(b.redemption, "redeemed_amount"));
            if (sign > 0 && amount > m->points)
                faults.push_back("bill " + b.orderNo + " redeems " + std::to_string(amount) + " of " + b.phone + "'s " +
                                 std::to_string(m->points));
            m->points -= sign * amount;
        }
        if (b.redemption.contains("reward_id")) {
            Coupon *c = couponOf(*m, textOf(b.redemption, "reward_id"));
            if (!c) {
                faults.push_back("bill " + b.orderNo + " names coupon " + textOf(b.redemption, "reward_id") + ", not " +
                                 b.phone + "'s");
                return;
            }
            if (sign > 0 && !c->usedBy.empty())
                faults.push_back("bill " + b.orderNo + " names coupon " + c->code + ", spent by bill " + c->usedBy);
            c->usedBy = sign > 0 ? b.orderNo : std::string();
        }
    }
    int liveBills(const std::string &no) const
    {
        int n = 0;
        for (const Bill &b : bills) n += b.live && b.orderNo == no;
        return n;
    }
    const Bill *liveBill(const std::string &no) const
    {
        for (const Bill &b : bills)
            if (b.live && b.orderNo == no) return &b;
        return nullptr;
    }
};

void DayFixture::reeloPlan(bool killDay)
{
    reelo = std::make_shared<Reelo>();
    Reelo &r = *reelo;
    r.rng.seed(seed ^ 0x7265656c6f2d6c79ull);
    r.day = !killDay && r.chance(0.25);
    if (const char *e = std::getenv("VELNA_SCENARIO_REELO"); e && *e) r.day = !killDay && std::atoi(e) != 0;
    if (!r.day) return;
    const Outlet &o = ledger.outlet;
    r.outlet = o;
    const CatalogueItem &tea = ledger.catalogue.front();
    for (int n = 1; n <= 3; ++n) {
        Reelo::Member m;
        m.points = o.unit() * Minor(5 + r.draw(o.decimals == 3 ? 40 : 300));
        Reelo::Coupon bill;
        bill.code = "BILL" + std::to_string(n);
        bill.percent = r.chance(0.5);
        bill.value = bill.percent ? 10 : double(1 + r.draw(5));
        bill.maxOff = o.unit() * Minor(1 + r.draw(3));
        bill.name = bill.percent ? "10 % off the bill" : "A fixed sum off the bill";
        m.coupons.push_back(bill);
        Reelo::Coupon item;
        item.code = "TEA" + std::to_string(n);
        item.onItem = true;
        item.percent = r.chance(0.5);
        // A fixed sum below the price of one Tea.
        item.value = item.percent ? 10 : o.toMajor(std::max<Minor>(1, std::min<Minor>(30 * o.unit(), tea.shelf / 2)));
        item.name = item.percent ? "10 % off one Tea" : "A fixed sum off one Tea";
        m.coupons.push_back(item);
        r.points[reeloPhone(n)] = m.points;
        r.book[reeloPhone(n)] = m;
    }
    auto before = outlet.other;
    std::shared_ptr<Reelo> keep = reelo;
    const Outlet outletKind = o;
    auto firstBefore = outlet.first;
    outlet.first = [keep, firstBefore, outletKind](const FakeOutletServer::Request &q) -> std::optional<OrderBookServer::Reply> {
        if (q.endpoint == QLatin1String("take_away_order_add")) try {
                keep->relay(Json::parse(q.body.toStdString()), outletKind);
            } catch (const std::exception &) {
                // the order book records what it cannot read
            }
        return firstBefore ? firstBefore(q) : std::nullopt;
    };
    outlet.other = [keep, before, outletKind](const FakeOutletServer::Request &q) -> std::optional<OrderBookServer::Reply> {
        Reelo &r = *keep;
        const QString &e = q.endpoint;
        auto major = [&](Minor m) {
            std::ostringstream s;
            s << std::fixed << std::setprecision(outletKind.decimals) << outletKind.toMajor(m);
            return s.str();
        };
        auto refused = [](const char *why) {
            return OrderBookServer::Reply::json(Json{{"status_code", 400}, {"success", 0}, {"message", why}});
        };
        const std::string phone = argOf(q, "contact_number").toStdString();
        if (e == QLatin1String("reelo_get_customer_loyalty_details")) {
            Reelo::Member *m = r.of(phone);
            if (!m) return OrderBookServer::Reply::json(Json{{"success", 0}, {"message", "Not a member"}});
            Json coupons = Json::array();
            for (const Reelo::Coupon &c : m->coupons) {
                if (!c.usedBy.empty()) continue;
                Json j{{"coupon_code", c.code},
                       {"coupon_name", c.name},
                       {"discount_on", c.onItem ? "item" : "bill"},
                       {"discount_type", c.percent ? "percentage" : "fixed"},
                       {"discount_value", c.percent ? std::to_string(int(c.value)) : major(outletKind.toMinor(c.value))},
                       {"min_bill_amount_for_redemption", "0"}};
                if (!c.onItem && c.percent) j["max_discount"] = major(c.maxOff);
                if (c.onItem) j["products"] = Json::array({Json{{"_id", "11"}, {"quantity", "1"}}});
                coupons.push_back(j);
            }
            const int n = phone.back() - '0';
            return OrderBookServer::Reply::json(Json{{"success", 1},
                                                     {"coupon_discount", "true"},
                                                     {"loyalty_points_discount", "true"},
                                                     {"loyalty_points", major(m->points)},
                                                     {"total_redeemable_points", major(m->points)},
                                                     {"min_bill_for_redemption", "0"},
                                                     {"coupons", coupons},
                                                     {"customer_data", Json{{"name", "Reelo member " + std::to_string(n)}}}});
        }
        if (e == QLatin1String("reelo_authenticate_redemption_send_otp")) {
            const std::string coupon = argOf(q, "coupon_code").toStdString();
            r.asked[phone] = coupon.empty() ? argOf(q, "points").toStdString() : coupon;
            return OrderBookServer::Reply::json(ok(Json{{"message", "OTP sent"}}));
        }
        if (e == QLatin1String("reelo_redeem_coupon_check_otp") || e == QLatin1String("reelo_redeem_points_check_otp")) {
            const bool coupon = e == QLatin1String("reelo_redeem_coupon_check_otp");
            const std::string what = argOf(q, coupon ? "coupon_code" : "points").toStdString();
            Reelo::Member *m = r.of(phone);
            if (!m || argOf(q, "otp") != QLatin1String("2468") || r.asked[phone] != what) return refused("Wrong code");
            if (coupon) {
                Reelo::Coupon *c = r.couponOf(*m, what);
                if (!c || !c->usedBy.empty()) return refused("Coupon already used");
            } else if (outletKind.toMinor(std::atof(what.c_str())) > m->points) {
                return refused("Not enough points");
            }
            return OrderBookServer::Reply::json(ok(Json{{"message", "Redeemed"}}));
        }
        if (e == QLatin1String("reelo_add_award_points_to_customer_by_fetching_bill")) {
            Json body;
            try {
                body = q.json();
            } catch (const std::exception &) {
                r.faults.push_back("an unreadable bill: " + q.body.toStdString());
                return refused("unreadable");
            }
            const Json t = body.value("transaction", Json::object());
            Reelo::Bill b;
            b.orderNo = textOf(t, "number");
            b.phone = textOf(body.value("customer", Json::object()), "mobile");
            b.redemption = t.contains("redemption") ? t["redemption"] : Json();
            r.apply(b, +1, outletKind);
            r.bills.push_back(b);
            return OrderBookServer::Reply::json(ok(Json{{"message", "Bill added"}}));
        }
        if (e == QLatin1String("reelo_revert_points_delete_bill")) {
            const std::string no = argOf(q, "transaction_id").toStdString();
            ++r.deletes[no];
            for (Reelo::Bill &b : r.bills)
                if (b.live && b.orderNo == no) {
                    r.apply(b, -1, outletKind);
                    b.live = false;
                }
            return OrderBookServer::Reply::json(ok(Json{{"message", "Bill deleted"}}));
        }
        return before ? before(q) : std::nullopt;
    };
}

// Reelo's offer row beside the day's own offers; its switch goes on per sale.
void DayFixture::reeloStore()
{
    if (!reelo || !reelo->day) return;
    // Only the first programme that is on runs: a Bingage day is no Reelo day.
    if (!DBDiscount::getDiscountByType(QStringLiteral("bingage_offer")).empty()) {
        reelo->day = false;
        return;
    }
    DiscountPojo offer;
    offer.id = QStringLiteral("rl1");
    offer.name = QStringLiteral("Reelo");
    offer.discountType = QStringLiteral("amount");
    offer.type = QStringLiteral("reelo_offer");
    DBDiscount::addDiscount(offer);
}

void DayFixture::reeloSwitch(bool on)
{
    if (!reelo || !reelo->day) return;
    KeyConst::saveVal(QStringLiteral("reelo"), on);
}

bool DayFixture::chooseReelo(const Cart &c)
{
    if (!reelo || !reelo->day) return false;
    Reelo &r = *reelo;
    // A sale with a customer of its own, or after an outlet switch, stays the day's.
    if (PlaceOrderGlobals::saleCustomer || outletSwitched || !customerOfNextSale.empty() || !r.chance(0.7)) return false;
    // The buy-and-get offers' free units are not followed here.
    for (const LedgerLine &l : c.lines)
        if (ledger.item(l.item).bogoMin > 0) return false;
    r.member = 1 + r.draw(3);
    r.kind = r.draw(4);
    r.firstFails = r.chance(0.25);
    return true;
}

bool DayFixture::reeloBeforePayment()
{
    Reelo &r = *reelo;
    r.tasks.clear();
    const Outlet &o = ledger.outlet;
    const Cart &cart = ledger.cart();
    const std::string phone = reeloPhone(r.member);
    Reelo::Member &m = r.book[phone];
    r.before = o.toMinor(st().grandTotal);
    r.coupon.clear();
    r.pointsAsked = 0;

    // The part of the bill that takes a discount, as scenario_partners.cpp
    // reckons it: plain lines at their shelf price, less the bill discount's shares.
    Minor room = 0;
    for (const LedgerLine &l : cart.lines) {
        const CatalogueItem &it = ledger.item(l.item);
        if (l.fromBill) room -= o.toMinor(l.billOff * double(l.qty));
        if (l.discount.kind != LineDiscount::Kind::none || it.weighed) continue;
        bool ownDiscount = false;
        for (const LedgerLine &k : cart.lines) ownDiscount |= k.item == l.item && k.discount.kind != LineDiscount::Kind::none;
        if (!ownDiscount) room += it.shelf * l.qty;
    }
    // An item coupon needs a plain line of Tea, alone of its item.
    bool plainTea = false, billShared = false;
    int teaLines = 0;
    for (const LedgerLine &l : cart.lines) {
        billShared |= l.fromBill;
        if (l.item != ledger.catalogue.front().id) continue;
        ++teaLines;
        plainTea = l.discount.kind == LineDiscount::Kind::none && l.weight <= 0 && !l.fromBill;
    }
    auto unused = [&](bool onItem) -> const Reelo::Coupon * {
        for (const Reelo::Coupon &c : m.coupons)
            if (c.onItem == onItem && c.usedBy.empty() && !r.spent[phone].count(c.code)) return &c;
        return nullptr;
    };
    if (r.kind == 3 && (!plainTea || teaLines != 1 || billShared || !unused(true))) r.kind = 2;
    if (r.kind == 2 && (!unused(false) || billShared ||
                        (!unused(false)->percent && o.toMinor(unused(false)->value) > room - 2)))
        r.kind = 0;
    const Minor pointsAt = std::min(r.points[phone], room - 2);
    if (r.kind == 1 && (room < 2 * o.unit() || r.points[phone] < room + 2 * o.unit())) r.kind = 0;
    if (r.kind == 0 && pointsAt < o.unit()) r.kind = -1; // nothing to redeem: redeem later
    if (r.kind == 0) r.pointsAsked = o.unit() * (1 + Minor(r.draw(int(pointsAt / o.unit()))));
    if (r.kind == 1) {
        const Minor lo = (room + o.unit()) / o.unit() + 1, hi = r.points[phone] / o.unit();
        r.pointsAsked = o.unit() * (lo + Minor(r.draw(int(std::max<Minor>(1, hi - lo + 1)))));
        if (r.pointsAsked > r.points[phone]) r.pointsAsked = r.points[phone] / o.unit() * o.unit();
    }
    if (r.kind >= 2) r.coupon = unused(r.kind == 3)->code;

    ReeloDialog *d = nullptr;
    if (!testenv::waitUntil([&] { return (d = openDialog<ReeloDialog>()) != nullptr; }) || !d)
        return fail("Reelo", "its dialog did not open at checkout"), false;
    QPointer<ReeloDialog> guard(d);
    QLineEdit *search = nullptr;
    if (QWidget *w = d->findChild<QWidget *>(QStringLiteral("search"))) search = w->findChild<QLineEdit *>();
    if (!search) return fail("Reelo", "its dialog has no search field"), false;
    typeInto(search, QString::fromStdString(phone));
    testenv::run(d->searchCust());
    if (!testenv::waitUntil([&] { return !guard || guard->flow().memberReply().has_value(); }) || !guard)
        return fail("Reelo", "member " + phone + " was not found"), false;
    static const char *kinds[] = {"points", "points above the part that takes a discount", "the bill coupon",
                                  "the item coupon"};
    if (r.kind < 0) {
        step("  Reelo: member " + std::to_string(r.member) + ", nothing to redeem on " + money(o.toMajor(r.before)) +
             ": redeem later");
        d->redeemLater();
        return true;
    }
    step("  Reelo: member " + std::to_string(r.member) + " holds " + money(o.toMajor(r.points[phone])) + " points, " +
         kinds[r.kind] + (r.kind <= 1 ? " " + money(o.toMajor(r.pointsAsked)) : " " + r.coupon) + " on " +
         money(o.toMajor(r.before)) + " (" + money(o.toMajor(room)) + " takes a discount)");
    if (r.kind <= 1) {
        d->setTab(QStringLiteral("loyalty"));
        QLineEdit *field = lineOf(d, "redeemPoint");
        if (!field) return fail("Reelo", "its dialog offers no points to " + phone), false;
        typeInto(field, QString::fromStdString(money(o.toMajor(r.pointsAsked))));
    } else {
        d->setTab(QStringLiteral("coupon"));
        int refId = -1;
        for (const Json &c : d->flow().coupons())
            if (textOf(c, "coupon_code") == r.coupon) refId = c.value("refId", -1);
        if (refId < 0) return fail("Reelo", "its dialog does not offer coupon " + r.coupon + " to " + phone), false;
        testenv::run(d->tapCoupon(refId));
        if (!guard || !guard->flow().selected()) return fail("Reelo", "coupon " + r.coupon + " could not be chosen"), false;
    }
    testenv::run(d->redeemNow());
    if (!testenv::waitUntil([&] { return !guard || guard->flow().codeStage(); }) || !guard)
        return fail("Reelo", "no code was asked for"), false;
    if (QLineEdit *otp = lineOf(d, "otp")) typeInto(otp, QStringLiteral("2468"));
    testenv::run(d->verify());
    if (!testenv::waitUntil([&] { return !openDialog<ReeloDialog>(); }))
        return fail("Reelo", "its dialog stayed open after the code"), false;
    return true;
}

bool DayFixture::payWithReelo(PaymentDialog *dlg, Sale &sale, double expected)
{
    Reelo &r = *reelo;
    const Outlet &o = ledger.outlet;
    PaymentModel &m = dlg->model();
    const std::string phone = reeloPhone(r.member);
    auto running = [&r](QCoro::Task<void> task) {
        std::shared_ptr<Running> bg = inBackground(std::move(task));
        r.tasks.push_back(bg);
        return bg;
    };
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("2") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    sale.mode = "card";
    const Minor bill = o.toMinor(m.grandTotal);
    int roundings = 0;
    ledger.total(sale.cart, &roundings);
    const Minor ledgerBill = o.toMinor(expected);
    if (std::llabs(r.before - ledgerBill) > roundings)
        return fail("the bill is what the customer did", "the screen showed " + money(o.toMajor(r.before)) +
                                                             " before Reelo, the ledger " + money(expected)),
               false;
    const Minor drop = r.before - bill;
    // A member redeeming later is still the sale's customer.
    sale.customerId = "Reelo member " + std::to_string(r.member);
    if (r.kind >= 0) {
        sale.partner = "reelo";
        sale.partnerMember = phone;
    }
    // What came off, as the ledger has it, for each way of redeeming.
    std::string wrong;
    if (r.kind < 0 && drop != 0) wrong = "a redemption later took " + money(o.toMajor(drop)) + " off";
    if (r.kind == 0 && (drop > r.pointsAsked || drop < r.pointsAsked - 2))
        wrong = "points worth " + money(o.toMajor(r.pointsAsked)) + " took " + money(o.toMajor(drop)) + " off";
    if (r.kind == 1 && (drop > r.pointsAsked || drop < 0))
        wrong = "points worth " + money(o.toMajor(r.pointsAsked)) + " took " + money(o.toMajor(drop)) + " off";
    const Reelo::Coupon *coupon = r.kind >= 2 ? r.couponOf(r.book[phone], r.coupon) : nullptr;
    if (coupon && !coupon->onItem) {
        // A percent coupon's cap is on the discount as the outlet measures it:
        // measured without tax, the tax on the capped discount comes off too.
        double topRate = 0;
        for (const LedgerLine &l : sale.cart.lines) topRate = std::max(topRate, ledger.item(l.item).rate);
        // With tax on top, the capped discount's rounded shares may come a unit apart per line.
        const Minor cap = (discountsWithoutTax() ? Minor(std::ceil(double(coupon->maxOff) * (1 + topRate / 100))) + 1
                                                 : coupon->maxOff) +
                          (o.taxIncluded ? 0 : Minor(sale.cart.lines.size()));
        const Minor most = coupon->percent ? std::min<Minor>(cap, r.before / 10 + 1) : o.toMinor(coupon->value);
        if (drop < 1 || drop > most || (!coupon->percent && drop < most - 2))
            wrong = coupon->name + " took " + money(o.toMajor(drop)) + " off, at most " + money(o.toMajor(most));
    }
    if (coupon && coupon->onItem) {
        // The coupon went on the cart line; the payment dialog takes no more.
        const Minor onScreen = o.toMinor(st().grandTotal);
        const CatalogueItem &tea = ledger.catalogue.front();
        const double unit = tea.unitWithTax(o);
        const Minor lo = coupon->percent ? o.toMinor(unit * 0.1) - 2 : o.toMinor(coupon->value) - 2;
        const Minor hi = coupon->percent ? o.toMinor(unit * 0.1) + 2 : o.toMinor(coupon->value * (1 + tea.rate / 100)) + 2;
        if (bill != onScreen)
            wrong = coupon->name + " came off its line (the screen shows " + money(o.toMajor(onScreen)) +
                    ") and again off the bill (" + money(o.toMajor(bill)) + ")";
        else if (drop < lo || drop > hi)
            wrong = coupon->name + " took " + money(o.toMajor(drop)) + " off, one Tea at " + money(unit);
    }
    if (!wrong.empty())
        return fail("the bill is what the customer did", "sale " + sale.orderNo + ": " + wrong + " the bill of " +
                                                             money(o.toMajor(r.before))),
               false;
    sale.partnerTaken = drop;
    sale.expected = expected - o.toMajor(drop);
    if (r.kind >= 0) r.sold[sale.orderNo] = Reelo::Redeemed{phone, coupon ? coupon->code : std::string(), drop};

    const QPointer<PaymentDialog> guard(dlg);
    if (r.firstFails) {
        // The first try's bill number cannot be stored, after Reelo's code
        // was given: nothing stored or told to Reelo, the bill as it was.
        step("  the first try fails: the bill number cannot be stored");
        SQLite::Database &db = DBCuisine::db().database();
        const int64_t stored = DBOrder::getCount();
        const size_t told = r.bills.size();
        db.exec("CREATE TRIGGER scenario_no_numbering BEFORE INSERT ON tblorder BEGIN SELECT RAISE(ABORT, 'refused'); END");
        auto first = running(dlg->controller().mainButton());
        testenv::waitUntil([&] { return first->done; });
        db.exec("DROP TRIGGER scenario_no_numbering");
        if (DBOrder::getCount() != stored || r.bills.size() != told)
            return fail("a failed try stores nothing",
                        "after the Reelo redemption the refused bill number left a sale stored or told to Reelo"),
                   false;
        if (!guard || openDialog<PaymentDialog>() != guard.data())
            return fail("a failed try keeps the sale", "the payment dialog closed after the refused bill number"), false;
        if (o.toMinor(guard->model().grandTotal) != bill)
            return fail("a failed try keeps the sale", "the bill was " + money(o.toMajor(bill)) +
                                                           " after Reelo, after the refused bill number " +
                                                           money(guard->model().grandTotal)),
                   false;
        step("  the second try");
    }
    running(dlg->controller().mainButton());
    return true;
}

namespace {

// The stored sales' Reelo redemptions, by bill number (null: none).
std::map<std::string, Json> storedRedemptions()
{
    std::map<std::string, Json> out;
    for (int page = 0;; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &row : rows) {
            Json j;
            try {
                j = Json::parse(row.orderdata.value_or(QString()).toStdString());
            } catch (const std::exception &) {
                continue;
            }
            const std::string t = textOf(j, "reelo_redemption");
            Json red;
            try {
                red = t.empty() ? Json() : Json::parse(t);
            } catch (const std::exception &) {
                red = Json(t);
            }
            out[textOf(j, "order_no")] = red;
        }
        if (int(rows.size()) < DBOrder::kPageSize) break;
    }
    return out;
}

} // namespace

// A counter sale reaches Reelo through the outlet server: the uploaded
// sale's redemption is the bill the server posts to Reelo, once per sale.
void DayFixture::Reelo::relay(const Json &order, const Outlet &o)
{
    const std::string no = textOf(order, "order_no");
    const std::string t = textOf(order, "reelo_redemption");
    if ((t.empty() && !sold.count(no)) || !relayed.insert(no).second) return;
    Bill b;
    b.orderNo = no;
    b.phone = textOf(order, "cust_phone");
    try {
        b.redemption = t.empty() ? Json() : Json::parse(t);
    } catch (const std::exception &) {
        faults.push_back("the upload of " + no + " names an unreadable redemption " + t);
    }
    apply(b, +1, o);
    bills.push_back(b);
}

std::string DayFixture::Reelo::says(const Json &red, const DayFixture &f)
{
    const Outlet &o = f.reelo->outlet;
    if (!red.is_object() || red.empty()) return "nothing";
    if (red.contains("reward_id")) return "coupon " + textOf(red, "reward_id");
    return f.money(o.toMajor(o.toMinor(numberOf(red, "redeemed_amount"))));
}

// Reelo's book held to the stored sales: one bill of each uploaded Reelo
// sale, redeeming what the sale took off, and each member's points and
// coupons as the sales left them.
void DayFixture::Reelo::check(DayFixture &f)
{
    const Outlet &o = outlet;
    if (!faults.empty()) return f.fail("tenders", "Reelo could not take " + faults.front());
    for (const auto &[no, red] : sold) {
        if (!relayed.count(no)) continue; // not uploaded yet
        const int n = liveBills(no);
        if (n != 1) return f.fail("tenders", "Reelo holds " + std::to_string(n) + " bills of sale " + no);
        const std::string want = red.code.empty() ? f.money(o.toMajor(red.off)) : "coupon " + red.code;
        const std::string told = says(liveBill(no)->redemption, f);
        if (told != want)
            return f.fail("tenders", "sale " + no + " took " + f.money(o.toMajor(red.off)) + " off for " + want +
                                         "; Reelo was told " + told);
        if (liveBill(no)->phone != red.phone)
            return f.fail("tenders", "Reelo's bill of sale " + no + " names " + liveBill(no)->phone +
                                         ", the member was " + red.phone);
    }
    for (const Bill &b : bills)
        if (!sold.count(b.orderNo))
            return f.fail("tenders", "Reelo was told of bill '" + b.orderNo + "', which is no stored Reelo sale");
    std::map<std::string, Minor> left = points;
    std::map<std::string, std::set<std::string>> used;
    for (const auto &[no, red] : sold) {
        if (relayed.count(no)) continue;
        // Not yet with Reelo: its points and coupon are still the member's.
        if (red.code.empty()) left[red.phone] += red.off;
        else used[red.phone].insert(red.code);
    }
    for (const auto &[phone, pts] : left) {
        const Member &m = book[phone];
        if (m.points != pts)
            return f.fail("tenders", "Reelo holds " + f.money(o.toMajor(m.points)) + " points for " + phone + ", " +
                                         f.money(o.toMajor(pts)) + " after what the sales redeemed");
        for (const Coupon &c : m.coupons) {
            const bool spentBySale = spent[phone].count(c.code) && !used[phone].count(c.code);
            if (c.usedBy.empty() == spentBySale)
                return f.fail("tenders", "Reelo holds coupon " + c.code + " of " + phone +
                                             (c.usedBy.empty() ? " unused; a sale spent it" : " spent; no sale spent it"));
        }
    }
}

void DayFixture::reeloSettled(const Sale &s)
{
    if (!reelo || !reelo->day) return;
    Reelo &r = *reelo;
    const Outlet &o = r.outlet;
    auto it = r.sold.find(s.orderNo);
    if (it != r.sold.end() && r.counted.insert(s.orderNo).second) {
        const Reelo::Redeemed &red = it->second;
        if (red.code.empty()) r.points[red.phone] -= red.off;
        else r.spent[red.phone].insert(red.code);
    }
    // What the till took off is what the stored sale says it redeemed.
    std::map<std::string, Json> stored = storedRedemptions();
    for (const auto &[no, red] : r.sold) {
        if (!stored.count(no)) continue; // its row was cleared after the upload
        const std::string want = red.code.empty() ? money(o.toMajor(red.off)) : "coupon " + red.code;
        const std::string kept = Reelo::says(stored[no], *this);
        if (kept != want)
            return fail("tenders", "sale " + no + " took " + money(o.toMajor(red.off)) + " off for " + want +
                                       "; the stored sale says it redeemed " + kept);
    }
    r.check(*this);
}

void DayFixture::reeloAfterTheSales()
{
    if (!reelo || !reelo->day || failed()) return;
    Reelo &r = *reelo;
    // Every sale is uploaded by now: each Reelo sale is with Reelo.
    r.check(*this);
    for (const auto &[no, red] : r.sold)
        if (!failed() && !r.relayed.count(no)) {
            std::string seen;
            for (const auto &[key, e] : outlet.book) seen += " " + key.second;
            fail("tenders", "Reelo sale " + no + " never reached Reelo; the server holds" + seen);
        }
    if (failed() || outletSwitched || !r.chance(0.6)) return;
    // A sale that redeemed, with more than one unit (some is left after the return).
    std::vector<const Sale *> candidates;
    for (const Sale &s : ledger.sales) {
        if (!r.sold.count(s.orderNo)) continue;
        int64_t units = 0;
        bool weighed = false;
        for (const LedgerLine &l : s.cart.lines) {
            units += l.qty;
            weighed |= l.weight > 0;
        }
        if (units >= 2 && !weighed) candidates.push_back(&s);
    }
    if (candidates.empty()) return;
    const Sale &sale = *candidates[size_t(r.draw(int(candidates.size())))];
    OrderBookServer::Held *held = nullptr;
    std::string id;
    for (auto &[hid, h] : outlet.held)
        if (textOf(h.detail, "order_no") == sale.orderNo) {
            held = &h;
            id = hid;
        }
    if (!held) return fail("identity", "the server holds no order of Reelo sale " + sale.orderNo);
    // The server gives the order back with the redemption it was uploaded with.
    for (const auto &[key, e] : outlet.book)
        if (key.second == sale.orderNo && e.order.contains("reelo_redemption"))
            held->detail["reelo_redemption"] = textOf(e.order, "reelo_redemption");
    const std::string was = [&] {
        const Reelo::Bill *b = r.liveBill(sale.orderNo);
        return b ? b->redemption.dump() : std::string("none");
    }();
    // Now and then a line taken out with an update instead (drawn apart, so
    // the returns stay the days they were).
    std::mt19937_64 roadRng(seed ^ 0x7265656c6f2d7570ull);
    const bool update = held->detail["order_details"].size() >= 2 && std::bernoulli_distribution(0.5)(roadRng);
    const std::string road = update ? "the update" : "the return";
    step("Reelo sale " + sale.orderNo + " (" + id + ")" + (update ? " updated, its last line taken out" : " returned in part"));

    const auto savedLose = outlet.loseAnswer;
    outlet.loseAnswer = nullptr;
    const bool allowUpdate = KeyConst::retriveVal(QStringLiteral("allow_update_order"));
    const QString type = KeyConst::retriveString(QStringLiteral("type"));
    KeyConst::saveVal(QStringLiteral("allow_update_order"), true);
    KeyConst::saveString(QStringLiteral("type"), QStringLiteral("1"));
    KeyConst::saveVal(QStringLiteral("reelo"), true);
    QWidget window;
    Navigator nav;
    std::optional<QCoro::Task<void>> base;
    openStage(window, nav, base, 900, 1000);
    struct Back {
        Navigator &nav;
        std::function<void()> restore;
        ~Back()
        {
            closeToBase(nav);
            closeStage(nav);
            restore();
        }
    } back{nav, [&] {
               KeyConst::saveVal(QStringLiteral("reelo"), false);
               KeyConst::saveVal(QStringLiteral("allow_update_order"), allowUpdate);
               KeyConst::saveString(QStringLiteral("type"), type);
               outlet.loseAnswer = savedLose;
           }};
    const FailWith failWith = [this](const std::string &d) { fail("order detail", d); };
    auto detail = openOrderDetail(window, id, failWith);
    if (failed()) return;
    const size_t returnsBefore = held->returns.size(), updatesBefore = held->updates.size();
    const int deletesBefore = r.deletes[sale.orderNo];
    std::shared_ptr<Running> task;
    // The road's dialogs closed and its tap ended while the detail screen is still there.
    struct Closer {
        Navigator &nav;
        std::shared_ptr<Running> &task;
        ~Closer()
        {
            closeToBase(nav);
            if (task) testenv::waitUntil([&] { return task->done; }, 3000);
        }
    } closer{nav, task};
    if (update) {
        task = tapSheetAction(detail.get(), "updateOrder", failWith);
        if (!task) return step("  Update not offered");
        UpdateOrderScreen *u = nullptr;
        testenv::waitUntil([&] { return (u = qobject_cast<UpdateOrderScreen *>(nav.topPage())) != nullptr || task->done; });
        if (!u) return step("  Update refused");
        const std::string lineId = textOf(held->detail["order_details"].back(), "orderdetailid");
        QWidget *row = u->findChild<QWidget *>(QStringLiteral("row_") + QString::fromStdString(lineId));
        if (!row) return fail("order detail", "the update of " + id + " shows no row " + lineId);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        tapNamed(u, "btn_continue");
        UpdatePaymentMode *p = nullptr;
        testenv::waitUntil([&] { return ((p = openDialog<UpdatePaymentMode>()) && !p->loading()) || task->done; });
        if (!p) return step("  no re-pricing");
        tapNamed(p, "continue");
        CancelOrderDialog *c = nullptr;
        testenv::waitUntil([&] { return (c = openDialog<CancelOrderDialog>()) != nullptr || task->done; });
        if (c) {
            c->chooseInventory(QStringLiteral("no"));
            if (c->refundsMoney()) tapNamed(c, "mode0");
            tapNamed(c, "submit");
        }
        if (!testenv::waitUntil([&] { return held->updates.size() > updatesBefore; })) return step("  no update recorded");
    } else {
        task = tapSheetAction(detail.get(), "retailReturn", failWith);
        if (!task) return step("  Return / Refund not offered");
        SaleReturnScreen *s = nullptr;
        testenv::waitUntil([&] { return (s = openDialog<SaleReturnScreen>()) != nullptr || task->done; });
        if (!s) return step("  Return / Refund refused");
        QPointer<SaleReturnScreen> guard(s);
        testenv::waitUntil([&] { return !guard || guard->returned().empty(); }, 3000);
        QWidget *row = guard ? guard->findChild<QWidget *>(QStringLiteral("line_0")) : nullptr;
        auto *plus = row ? row->findChild<QAbstractButton *>(QStringLiteral("plus")) : nullptr;
        if (!plus || !plus->isEnabled()) return step("  its first line cannot be returned");
        plus->click();
        tapNamed(s, "refundButton");
        if (!testenv::waitUntil([&] { return held->returns.size() > returnsBefore; })) return step("  no return recorded");
    }
    // Reelo's bill is deleted, and what is left posted again.
    if (!testenv::waitUntil([&] { return r.deletes[sale.orderNo] > deletesBefore && r.liveBills(sale.orderNo) > 0; }))
        return fail("tenders", "after " + road + " of sale " + sale.orderNo + " Reelo's bill was " +
                                   (r.deletes[sale.orderNo] > deletesBefore ? "deleted and not posted again"
                                                                            : "not deleted"));
    testenv::waitUntil([&] { return task->done; }, 3000);
    if (!r.faults.empty()) return fail("tenders", "Reelo could not take " + r.faults.front());
    const Reelo::Bill *now = r.liveBill(sale.orderNo);
    if (r.liveBills(sale.orderNo) != 1 || now->redemption.dump() != was)
        return fail("tenders", "after " + road + " of sale " + sale.orderNo + " Reelo holds " +
                                   std::to_string(r.liveBills(sale.orderNo)) + " bills of it, redeeming " +
                                   now->redemption.dump() + "; the sale redeemed " + was);
    step("  Reelo's bill posted again with " + was);
    r.check(*this);
}

} // namespace scen
