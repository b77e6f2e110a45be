// Loyalty partners on a scenario day: the outlet has Bingage on, faked on
// the outlet server as Bingage keeps its book (each member's balance, the
// transactions it started and the bills it was told of). Some sales redeem
// through the real Bingage dialog the payment dialog opens: the member
// looked up by phone, an amount typed as the cashier's keys would (now and
// then with a minus key the field must not take), the code given; now and
// then a tip first and a redemption above the part of the bill that takes a
// discount, which the till must refuse before anything is stored or told to
// Bingage; now and then a first try whose bill number is refused after the
// code, the second try starting from the bill as it was. The redemption is
// a tender of its own in the ledger, and Bingage's book is held to the
// stored sales.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/master_records.h"
#include "provider/place_order_link.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/loyalty/bingage_loyalty_dialog.h"
#include "ui/placeorder/payment_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

std::string memberPhone(int n) { return "97000" + std::string(4, '0') + std::to_string(n); }

} // namespace

struct DayFixture::Partners {
    bool day = false;
    std::mt19937_64 rng;
    int draw(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // Bingage's book: the members' balances (minor units), the transactions
    // it started (code id -> phone and amount) and the bills it recorded.
    std::map<std::string, Minor> balance;
    struct Started {
        std::string phone;
        Minor amount = 0;
    };
    std::map<std::string, Started> started;
    int nextTxn = 0;
    struct Billed {
        std::string invoice, phone;
        Minor redeemed = 0;
    };
    std::vector<Billed> billed;
    std::vector<std::string> unreadable;

    // The ledger's side: each member's balance after what the sales took.
    std::map<std::string, Minor> expected;
    // The next checkout's draw.
    int member = 0;
    // The payment dialog's taps left running while the day answers the dialog.
    std::vector<std::shared_ptr<Running>> tasks;
};

void DayFixture::partnersPlan(bool killDay)
{
    partners = std::make_shared<Partners>();
    Partners &p = *partners;
    p.rng.seed(seed ^ 0x7061727472656465ull);
    p.day = !killDay && p.chance(0.45);
    if (const char *e = std::getenv("VELNA_SCENARIO_PARTNERS"); e && *e) p.day = !killDay && std::atoi(e) != 0;
    if (!p.day) return;
    const Outlet &o = ledger.outlet;
    for (int n = 1; n <= 3; ++n) {
        const Minor b = o.unit() * Minor(5 + p.draw(o.decimals == 3 ? 100 : 1500)) + Minor(p.draw(int(o.unit())));
        p.balance[memberPhone(n)] = b;
        p.expected[memberPhone(n)] = b;
    }
    auto before = outlet.other;
    std::shared_ptr<Partners> book = partners;
    const Outlet outletKind = o;
    outlet.other = [book, before, outletKind](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        Partners &p = *book;
        const QString &e = r.endpoint;
        auto minor = [&](const Json &v) {
            double d = 0;
            if (v.is_number()) d = v.get<double>();
            if (v.is_string()) d = std::atof(v.get<std::string>().c_str());
            return outletKind.toMinor(d);
        };
        auto major = [&](Minor m) {
            std::ostringstream s;
            s << std::fixed << std::setprecision(outletKind.decimals) << outletKind.toMajor(m);
            return s.str();
        };
        if (e == QLatin1String("bingage_get_member_info")) {
            const QString phone = argOf(r, "contact_number");
            auto it = p.balance.find(phone.toStdString());
            if (it == p.balance.end()) return OrderBookServer::Reply::json(Json{{"code", 417}, {"message", "Not a member"}});
            const int n = int(it->first.back() - '0');
            return OrderBookServer::Reply::json(Json{{"memberId", "BM" + std::to_string(n)},
                                                     {"name", "Member " + std::to_string(n)},
                                                     {"contactNumber", it->first},
                                                     {"balance", major(it->second)}});
        }
        if (e == QLatin1String("bingage_init_transaction") || e == QLatin1String("bingage_transaction_billing")) {
            Json body;
            try {
                body = r.json();
            } catch (const std::exception &) {
                p.unreadable.push_back(e.toStdString() + ": " + r.body.toStdString());
                return OrderBookServer::Reply::json(Json{{"code", 400}, {"message", "unreadable"}});
            }
            const std::string phone = textOf(body, "contactNo");
            Minor amount = 0;
            if (body.contains("redeemDetails") && body["redeemDetails"].is_array() && !body["redeemDetails"].empty())
                amount = minor(body["redeemDetails"][0].value("amount", Json()));
            if (e == QLatin1String("bingage_init_transaction")) {
                const std::string id = "OTP" + std::to_string(++p.nextTxn);
                p.started[id] = Partners::Started{phone, amount};
                return OrderBookServer::Reply::json(Json{{"transactionId", "T" + std::to_string(p.nextTxn)}, {"transactionIdOtp", id}});
            }
            // A bill with a redemption spends the member's balance; Bingage
            // takes it only for a transaction it started, for that amount.
            Partners::Billed b{textOf(body, "invoiceNo"), phone, 0};
            if (body.value("isBillingWithRedeem", Json(false)) == Json(true)) {
                const std::string id = textOf(body, "redeemVerify");
                auto st = p.started.find(id);
                if (st == p.started.end() || st->second.phone != phone || st->second.amount != amount)
                    return OrderBookServer::Reply::json(Json{{"code", 409}, {"message", "No such redemption"}});
                p.started.erase(st);
                b.redeemed = amount;
                p.balance[phone] -= amount;
            }
            p.billed.push_back(b);
            return OrderBookServer::Reply::json(Json{{"code", 200}, {"message", "Billed"}});
        }
        if (e == QLatin1String("bingage_verify_otp")) {
            QString id = r.field(QStringLiteral("transactionId"));
            if (id.isEmpty()) id = QString::fromUtf8(r.header("transactionid"));
            if (!p.started.count(id.toStdString())) return OrderBookServer::Reply::json(Json{{"code", 400}, {"message", "Wrong code"}});
            return OrderBookServer::Reply::json(Json{{"transactionIdOtp", id.toStdString()}});
        }
        return before ? before(r) : std::nullopt;
    };
}

// Bingage's offer row beside the day's own offers; its switch goes on per sale.
void DayFixture::partnersStore()
{
    if (!partners || !partners->day) return;
    DiscountPojo offer;
    offer.id = QStringLiteral("bg1");
    offer.name = QStringLiteral("Bingage");
    offer.discountType = QStringLiteral("amount");
    offer.type = QStringLiteral("bingage_offer");
    DBDiscount::addDiscount(offer);
}

int DayFixture::choosePartner(const Cart &)
{
    if (!partners || !partners->day) return 0;
    Partners &p = *partners;
    // A sale with a customer of its own, or after an outlet switch, stays the day's.
    if (PlaceOrderGlobals::saleCustomer || outletSwitched || !p.chance(0.75)) return 0;
    p.member = 1 + p.draw(3);
    // Now and then a tip on top, which takes no discount.
    const bool tip = p.chance(0.5);
    if (tip) KeyConst::saveString(QStringLiteral("tip_cal"), QStringLiteral("enable"));
    return tip ? 2 : 1;
}

bool DayFixture::payWithPartner(PaymentDialog *dlg, Sale &sale)
{
    Partners &p = *partners;
    p.tasks.clear();
    auto running = [&p](QCoro::Task<void> task) {
        std::shared_ptr<Running> bg = inBackground(std::move(task));
        p.tasks.push_back(bg);
        return bg;
    };
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    const Minor bill = o.toMinor(m.grandTotal);
    const std::string phone = memberPhone(p.member);
    const Minor balance = p.expected[phone];

    // The part of the bill that takes a discount, as the customer's cart has
    // it: lines without a discount of their own, at their shelf price (at
    // most their price with tax), less the bill discount's shares; an item
    // of which some line has its own discount may not count at all.
    // What the bill is before the tip, and the part of it that takes a
    // discount as the customer's cart has it: lines without a discount of
    // their own at their shelf price (at most their price with tax), less
    // the bill discount's shares. The whole can be no more than every line
    // at its price with tax (an offer's free line aside).
    const Minor beforeTip = bill - sale.tip;
    Minor room = 0, upper = 0;
    bool offers = false;
    for (const LedgerLine &l : sale.cart.lines) {
        const CatalogueItem &it = ledger.item(l.item);
        offers |= it.bogoMin > 0;
        upper += o.toMinor(it.unitWithTax(o) * double(l.qty) * (l.weight > 0 ? l.weight : 1.0));
        if (l.fromBill) room -= o.toMinor(l.billOff * double(l.qty));
        if (l.discount.kind != LineDiscount::Kind::none || it.weighed || it.bogoMin > 0) continue;
        bool ownDiscount = false;
        for (const LedgerLine &k : sale.cart.lines)
            ownDiscount |= k.item == l.item && k.discount.kind != LineDiscount::Kind::none;
        if (!ownDiscount) room += it.shelf * l.qty;
    }
    const Minor most = std::min({beforeTip, balance, room - 2});
    // Bingage's dialog takes up to the smaller of the payable and the balance.
    const bool over = !offers && std::min(bill, balance) > upper + 2 && p.chance(0.7);
    if (most < 1) step("  Bingage: member " + std::to_string(p.member) + ", nothing to redeem on " + money(o.toMajor(bill)));
    Minor taken = most >= 1 ? 1 + Minor(std::uniform_int_distribution<int64_t>(0, most - 1)(p.rng)) : 0;

    // The rest is paid by card: the share of the redemption each line takes
    // is rounded, so the bill may come a unit off what a cash change would show.
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("2") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    sale.mode = "card";
    sale.partner = "bingage";
    sale.partnerMember = phone;
    KeyConst::saveVal(QStringLiteral("bingage_loyalty"), true);
    struct Off {
        ~Off()
        {
            KeyConst::saveVal(QStringLiteral("bingage_loyalty"), false);
            KeyConst::saveString(QStringLiteral("tip_cal"), QString());
        }
    } off;

    // One pass through the dialog: the member found, `amount` typed (with a
    // minus key first when `minus`), the code given; false when a rule broke.
    auto redeemOnce = [&](Minor amount, bool minus, const std::shared_ptr<Running> &pay) -> bool {
        BingageLoyaltyDialog *d = nullptr;
        if (!testenv::waitUntil([&] { return (d = openDialog<BingageLoyaltyDialog>()) != nullptr || pay->done; }) || !d)
            return fail("Bingage", "its dialog did not open;" + toastsOf(feedback)), false;
        QPointer<BingageLoyaltyDialog> guard(d);
        QLineEdit *search = nullptr;
        if (QWidget *w = d->findChild<QWidget *>(QStringLiteral("search")))
            search = w->findChild<QLineEdit *>(QStringLiteral("editor")) ? w->findChild<QLineEdit *>(QStringLiteral("editor"))
                                                                         : w->findChild<QLineEdit *>();
        if (!search) return fail("Bingage", "its dialog has no search field"), false;
        typeInto(search, QString::fromStdString(phone));
        testenv::run(d->search());
        if (!testenv::waitUntil([&] { return guard && guard->flow().isMember() && lineOf(guard, "redeemPoint"); }))
            return fail("Bingage", "member " + phone + " was not found or offers no redemption;" + toastsOf(feedback)), false;
        const QString typed = QString::fromStdString((minus ? "-" : "") + money(o.toMajor(amount)));
        typeInto(lineOf(d, "redeemPoint"), typed);
        step("  Bingage: member " + std::to_string(p.member) + " holds " + money(o.toMajor(balance)) + ", types " +
             typed.toStdString() + " on " + money(o.toMajor(bill)));
        testenv::run(d->redeem());
        if (!testenv::waitUntil([&] { return !guard || guard->flow().codeStage(); }) || !guard)
            return fail("Bingage", "no code was asked for " + typed.toStdString() + ";" + toastsOf(feedback)), false;
        if (QLineEdit *otp = lineOf(d, "otp")) typeInto(otp, QStringLiteral("2468"));
        testenv::run(d->submitCode());
        if (!testenv::waitUntil([&] { return !guard || !openDialog<BingageLoyaltyDialog>(); }))
            return fail("Bingage", "its dialog stayed open after the code;" + toastsOf(feedback)), false;
        return true;
    };

    if (over) {
        // More than the part that takes a discount: refused, nothing stored
        // or told to Bingage, the payment dialog still open at the bill.
        const Minor lo = upper + 3, hi = std::min(bill, balance);
        step("  Bingage: at most " + money(o.toMajor(upper)) + " of " + money(o.toMajor(bill)) + " takes a discount");
        const Minor asked = lo + Minor(std::uniform_int_distribution<int64_t>(0, std::max<Minor>(hi - lo, 0))(p.rng));
        const int64_t stored = DBOrder::getCount();
        const size_t told = p.billed.size();
        QPointer<PaymentDialog> guard(dlg);
        auto pay = running(dlg->controller().mainButton());
        if (!redeemOnce(asked, false, pay)) return false;
        testenv::waitUntil([&] { return pay->done || DBOrder::getCount() != stored; });
        if (!guard || DBOrder::getCount() != stored || p.billed.size() != told || o.toMinor(guard->model().grandTotal) != bill)
            return fail("tenders", "a redemption of " + money(o.toMajor(asked)) + " above the " + money(o.toMajor(upper)) +
                                       " of the bill that takes a discount was taken" +
                                       (!guard                          ? ": the payment dialog went on with it"
                                        : DBOrder::getCount() != stored ? ": the sale was stored"
                                        : p.billed.size() != told       ? ": Bingage was told of it"
                                                                        : ": the bill is " + money(guard->model().grandTotal))),
                   false;
        step("  refused: above the part that takes a discount");
    }
    if (taken < 1) {
        auto pay = running(dlg->controller().mainButton());
        BingageLoyaltyDialog *d = nullptr;
        if (!testenv::waitUntil([&] { return (d = openDialog<BingageLoyaltyDialog>()) != nullptr; }) || !d)
            return fail("Bingage", "its dialog did not open;" + toastsOf(feedback)), false;
        d->skip();
        sale.partner.clear();
        sale.expected += o.toMajor(sale.tip);
        return true;
    }
    sale.partnerTaken = taken;
    sale.expected += o.toMajor(sale.tip) - o.toMajor(taken);
    sale.customerId = "Member " + std::to_string(p.member);
    const bool minus = p.chance(0.5);
    // The bill drops by just what Bingage is told. Some drops no bill
    // discount gives (a unit off before tax takes its tax off too): such an
    // amount is refused, naming the nearest drop below it, which the cashier
    // then gives.
    // `guard` and `seen`: the dialog and the toasts before the try (the
    // dialog closes once the sale is stored).
    auto atNearest = [&](const std::shared_ptr<Running> &pay, const QPointer<PaymentDialog> &guard, size_t seen) -> bool {
        // The refusal is known only once the try has ended: a row stored
        // meanwhile by another road, or a wait run out under load, says
        // nothing of this sale and must not pass for it.
        auto settled = [&] {
            return !guard || openDialog<PaymentDialog>() != guard.data() ||
                   DBOrder::getInfo(QString::fromStdString(sale.orderNo)).id.has_value();
        };
        if (!testenv::waitUntil([&] { return pay->done || settled(); }))
            return fail("Bingage", "the try of " + money(o.toMajor(taken)) + " neither ended nor stored the sale;" +
                                       toastsOf(feedback)),
                   false;
        if (settled()) return true;
        const QString prefix = AppLocalizations::instance().translate(QStringLiteral("bingage_redeem_nearest"));
        const std::vector<QString> toasts = feedback.toasts();
        std::optional<QString> refusal;
        for (size_t i = seen; i < toasts.size(); ++i)
            if (toasts[i].startsWith(prefix)) refusal = toasts[i];
        if (!refusal) return true;
        const Minor nearest = o.toMinor(Money::parse(refusal->mid(prefix.size()).trimmed()));
        if (nearest >= taken || nearest < taken - 2 || nearest < 1)
            return fail("tenders", "a redemption of " + money(o.toMajor(taken)) + " was refused naming " +
                                       money(o.toMajor(nearest)) + ", not a drop a unit or two below it"),
                   false;
        step("  refused: the bill drops by " + money(o.toMajor(nearest)) + " at the nearest; the cashier gives that");
        sale.expected += o.toMajor(taken) - o.toMajor(nearest);
        taken = nearest;
        sale.partnerTaken = taken;
        auto again = running(dlg->controller().mainButton());
        return redeemOnce(taken, false, again);
    };
    if (p.chance(0.3)) {
        // The first try's bill number cannot be stored, after Bingage's code
        // was given: nothing is stored or told to Bingage, and the second try
        // starts from the bill as it was.
        step("  the first try fails: the bill number cannot be stored");
        SQLite::Database &db = DBCuisine::db().database();
        const int64_t stored = DBOrder::getCount();
        const size_t told = p.billed.size();
        QPointer<PaymentDialog> guard(dlg);
        db.exec("CREATE TRIGGER scenario_no_numbering BEFORE INSERT ON tblorder BEGIN SELECT RAISE(ABORT, 'refused'); END");
        auto first = running(dlg->controller().mainButton());
        const bool answered = redeemOnce(taken, minus, first);
        if (answered) testenv::waitUntil([&] { return first->done; });
        db.exec("DROP TRIGGER scenario_no_numbering");
        if (!answered) return false;
        if (DBOrder::getCount() != stored || p.billed.size() != told)
            return fail("a failed try stores nothing", "after the Bingage redemption of " + money(o.toMajor(taken)) +
                                                           " the refused bill number left a sale stored or told to Bingage"),
                   false;
        if (!guard || openDialog<PaymentDialog>() != guard.data())
            return fail("a failed try keeps the sale", "the payment dialog closed after the refused bill number"), false;
        if (o.toMinor(guard->model().grandTotal) != bill)
            return fail("a failed try keeps the sale", "the bill was " + money(o.toMajor(bill)) + " before Bingage's " +
                                                           money(o.toMajor(taken)) + ", after the refused bill number " +
                                                           money(guard->model().grandTotal)),
                   false;
        step("  the second try");
        const size_t seen = feedback.toasts().size();
        auto pay = running(dlg->controller().mainButton());
        // Bingage's redemption of the first try goes on; should its dialog
        // ask again, the cashier gives the same amount.
        testenv::waitUntil([&] { return pay->done || openDialog<BingageLoyaltyDialog>(); });
        if (openDialog<BingageLoyaltyDialog>()) {
            step("  Bingage's dialog asks again");
            return redeemOnce(taken, false, pay) && atNearest(pay, guard, seen);
        }
        return true;
    }
    const QPointer<PaymentDialog> guard(dlg);
    const size_t seen = feedback.toasts().size();
    auto pay = running(dlg->controller().mainButton());
    return redeemOnce(taken, minus, pay) && atNearest(pay, guard, seen);
}

void DayFixture::partnerSettled(const Sale &s)
{
    if (!partners || s.partner != "bingage") return;
    Partners &p = *partners;
    const Outlet &o = ledger.outlet;
    p.expected[s.partnerMember] -= s.partnerTaken;
    // Bingage is told of the bill once the sale is stored.
    auto toldOf = [&] {
        int n = 0;
        for (const Partners::Billed &b : p.billed) n += b.invoice == s.orderNo;
        return n;
    };
    testenv::waitUntil([&] { return toldOf() > 0; });
    if (!p.unreadable.empty()) return fail("tenders", "Bingage could not read " + p.unreadable.front());
    for (const Sale &k : ledger.sales) {
        if (k.partner != "bingage") continue; // Qova, Reelo and advance loyalty keep books of their own
        int n = 0;
        for (const Partners::Billed &b : p.billed)
            if (b.invoice == k.orderNo) {
                ++n;
                if (b.redeemed != k.partnerTaken || b.phone != k.partnerMember)
                    return fail("tenders", "Bingage was told sale " + k.orderNo + " redeemed " + money(o.toMajor(b.redeemed)) +
                                               " of " + b.phone + ", the customer redeemed " + money(o.toMajor(k.partnerTaken)) +
                                               " of " + k.partnerMember);
            }
        if (n != 1) return fail("tenders", "Bingage was told of sale " + k.orderNo + " " + std::to_string(n) + " times");
    }
    for (const Partners::Billed &b : p.billed) {
        bool known = false;
        for (const Sale &k : ledger.sales) known |= k.partner == "bingage" && k.orderNo == b.invoice;
        if (!known) return fail("tenders", "Bingage was told of bill '" + b.invoice + "', which is no stored sale of its member");
    }
    for (const auto &[phone, bal] : p.expected)
        if (p.balance[phone] != bal)
            return fail("tenders", "Bingage holds " + money(o.toMajor(p.balance[phone])) + " for " + phone + ", " +
                                       money(o.toMajor(bal)) + " after what the sales redeemed");
}

void DayFixture::partnerBillsCleared(const std::set<std::string> &orderNos)
{
    if (!partners) return;
    std::vector<Partners::Billed> &billed = partners->billed;
    billed.erase(std::remove_if(billed.begin(), billed.end(),
                                [&](const Partners::Billed &b) { return orderNos.count(b.invoice) > 0; }),
                 billed.end());
}

} // namespace scen
