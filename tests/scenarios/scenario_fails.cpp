// A failed try after something was already taken, on a scenario day: a
// split, own points, a part payment, the canteen wallet, a tip or charges
// whose first try cannot store its bill number, then the retry from the bill
// as it was; a terminal payment approved before the bill number was refused,
// then the cashier trying cash or another sale tab before finishing it with
// that payment; and an online order its card accepts while the auto-accept
// queue's accept is on its way; an outlet cash-rounding rule on some sales
// paid whole, and a mode charge on some card, UPI and part payments. Drawn
// from streams of their own, so the days
// without them stay the days they were.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "screens/placeorder/place_order.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/payment_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QPointer>

namespace scen {

namespace {

std::mt19937_64 streamOf(uint64_t seed, uint64_t salt, int n)
{
    return std::mt19937_64(seed ^ salt ^ uint64_t(n + 1) * 0x9e3779b97f4a7c15ull);
}


} // namespace

void DayFixture::refuseNumbering(bool on)
{
    SQLite::Database &db = DBCuisine::db().database();
    if (on) db.exec("CREATE TRIGGER scenario_no_numbering_later BEFORE INSERT ON tblorder BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else db.exec("DROP TRIGGER IF EXISTS scenario_no_numbering_later");
}

bool DayFixture::laterFault(bool split, int other)
{
    // A killed till dies in its wallet sale's success dialog: that sale is its own road.
    if (other == tCanteen && killedChildSale == saleIndex) return false;
    std::mt19937_64 r = streamOf(seed, 0x6c617465722d6661ull, saleIndex);
    return std::bernoulli_distribution(split ? 0.3 : 0.4)(r);
}

// Nothing stored, the payment dialog open on the bill as it was.
bool DayFixture::triedAndKept(PaymentDialog *dlg, double totalBefore, int64_t storedBefore, const std::string &what)
{
    QPointer<PaymentDialog> guard(dlg);
    if (DBOrder::getCount() != storedBefore)
        return fail("a failed try stores nothing", std::to_string(DBOrder::getCount() - storedBefore) + " rows stored after " + what),
               false;
    if (!guard || inOpenDialog<PaymentDialog>() != guard.data())
        return fail("a failed try keeps the sale", "the payment dialog closed after " + what + ";" + toastsOf(feedback)), false;
    if (!near(guard->model().grandTotal, totalBefore, 0))
        return fail("a failed try keeps the sale", "the bill was " + money(totalBefore) + ", after " + what + " " +
                                                       money(guard->model().grandTotal)),
               false;
    checkCart(what.c_str());
    return !failed();
}

// The split's first try: its parts given, the bill number refused. The retry
// draws the same parts again (the stream put back) and pays them once.
bool DayFixture::splitFailsFirst(PaymentDialog *dlg, Sale &sale)
{
    const std::string what = "the split's bill number cannot be stored";
    step("  the first try fails: " + what);
    const std::mt19937_64 rngBefore = payRng;
    const Sale saleBefore = sale;
    const double totalBefore = dlg->model().grandTotal;
    const int64_t storedBefore = DBOrder::getCount();
    refuseNumbering(true);
    const bool paid = payInParts(dlg, sale);
    refuseNumbering(false);
    if (!paid || !triedAndKept(dlg, totalBefore, storedBefore, what)) return false;
    payRng = rngBefore;
    sale = saleBefore;
    step("  the second try");
    return true;
}

// Another tender's first try: its dialogs answered, the bill number refused.
// The retry answers them again with the same draws; what the first try took
// (points, the wallet) is not taken again, which the sale's checks hold.
bool DayFixture::tenderFailsFirst(PaymentDialog *dlg, Sale &sale, int kind)
{
    const std::string what = tenderName(kind) + ": the bill number cannot be stored";
    step("  the first try fails: " + what);
    const std::mt19937_64 rngBefore = tenderRng;
    const Sale saleBefore = sale;
    const double totalBefore = dlg->model().grandTotal;
    const int64_t storedBefore = DBOrder::getCount();
    refuseNumbering(true);
    const bool paid = payOtherTender(dlg, sale, kind);
    // The taps it left running end with nothing stored.
    const bool ended = paid && testenv::waitUntil([&] {
        for (const std::shared_ptr<void> &t : tenderTasks)
            if (!std::static_pointer_cast<Running>(t)->done) return false;
        return true;
    });
    refuseNumbering(false);
    if (!paid) return false;
    if (!ended) return fail("a failed try keeps the sale", "the try hangs after " + what + ";" + toastsOf(feedback)), false;
    // The charges typed in the dialog are the bill's.
    const double asked = totalBefore + ledger.outlet.toMajor(sale.packaging + sale.delivery);
    if (!triedAndKept(dlg, asked, storedBefore, what)) return false;
    if (kind == tCharges) {
        // The cashier types the charges again: first they are cleared, the bill as it was before them.
        PaymentModel &m = dlg->model();
        m.setText(PaymentModel::Field::packaging, QString());
        m.setText(PaymentModel::Field::deliveryCharge, QString());
        dlg->redraw();
        if (!near(m.grandTotal, totalBefore, 0))
            return fail("the bill adds up", "the charges cleared leave " + money(m.grandTotal) + " of a bill of " +
                                                money(totalBefore)),
                   false;
    }
    tenderRng = rngBefore;
    sale = saleBefore;
    step("  the second try");
    return true;
}

// The terminal approved the first try, then the bill number was refused:
// the customer has paid by card. Cash, or leaving for another sale tab, is
// refused (nothing stored, the terminal not asked, the sale on its tab);
// then the bill is finished by the terminal with that payment.
bool DayFixture::otherWaysRefused(PaymentDialog *dlg)
{
    std::mt19937_64 r = streamOf(seed, 0x6f746865722d7779ull, saleIndex);
    const int way = int(std::uniform_int_distribution<int>(0, 3)(r)); // 0 none, 1 cash, 2 a tab, 3 both
    if (way == 0) return true;
    QPointer<PaymentDialog> guard(dlg);
    PaymentModel &m = dlg->model();
    const double total = m.grandTotal;
    const int64_t stored = DBOrder::getCount();
    auto choose = [&](const char *id) {
        for (size_t i = 0; i < m.payModes.size(); ++i)
            if (m.payModes[i].id == QString::fromLatin1(id) && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
                m.tapPayMode(i);
                dlg->redraw();
            }
    };
    if (way & 1) {
        step("  the cashier takes cash instead");
        choose("1");
        m.setText(PaymentModel::Field::cash, QString::fromStdString(money(total)));
        testenv::run(dlg->controller().mainButton());
        if (DBOrder::getCount() != stored || !guard || inOpenDialog<PaymentDialog>() != guard.data())
            return fail("tenders", "cash settled a bill whose terminal payment of " + money(total) +
                                       " was approved before its bill number was refused"),
                   false;
        if (terminal.shown != shownAfterApproval)
            return fail("tenders", "the terminal was asked again when cash was tried on an approved bill"), false;
        if (!near(m.grandTotal, total, 0))
            return fail("a failed try keeps the sale", "the bill was " + money(total) + ", after cash was refused " +
                                                           money(m.grandTotal)),
                   false;
        checkCart("cash refused on an approved bill");
        if (failed()) return false;
    }
    if (way & 2) {
        const int tab = ledger.tab % 3 + 1;
        step("  sale tab " + std::to_string(tab) + " tapped");
        testenv::run(st().switchSale(tab));
        if (st().currentSale != ledger.tab)
            return fail("identity", "a sale whose terminal payment was approved was parked for sale tab " + std::to_string(tab)),
                   false;
        checkCart("another tab refused on an approved bill");
        if (failed()) return false;
        if (!guard || inOpenDialog<PaymentDialog>() != guard.data())
            return fail("a failed try keeps the sale", "the payment dialog closed on the tab tap"), false;
    }
    choose("4");
    step("  finished by the terminal");
    return true;
}

void DayFixture::ownOfferPart(int kind, bool on)
{
    if (on) {
        std::mt19937_64 r = streamOf(seed, 0x6f776e2d6f666672ull, saleIndex);
        ownOfferSale = kind == tPart && std::bernoulli_distribution(0.5)(r);
        if (!ownOfferSale) return;
        step("  the outlet's own loyalty offer on, no member at checkout");
        // Checkout asks for the offer's member first: none.
        DialogScript::push(QStringLiteral("CustLoyaltyDialog"), QVariant(true));
    } else if (!ownOfferSale) {
        return;
    }
    KeyConst::saveString(QStringLiteral("amount_point"), on ? QStringLiteral("4") : QString());
    KeyConst::saveVal(QStringLiteral("loyalty_offer"), on);
    if (!on) ownOfferSale = false;
}

void DayFixture::roundingRule(bool on)
{
    if (on) {
        if (ledger.outlet.decimals != 2) return; // three decimals round nothing
        std::mt19937_64 r = streamOf(seed, 0x726f756e642d6f6eull, saleIndex);
        if (!std::bernoulli_distribution(0.3)(r)) return;
        static const char *intervals[] = {"1", "0.50", "5"};
        const char *interval = intervals[std::uniform_int_distribution<int>(0, 2)(r)];
        const int tag = std::uniform_int_distribution<int>(1, 4)(r);
        step(std::string("  the outlet rounds cash to ") + interval + " (rule " + std::to_string(tag) +
             "); the modes' own rounding off");
        ::Json info = ::Json::object();
        info["val_interval"] = interval;
        info["rule_tag"] = std::to_string(tag);
        info["rounding_id"] = "7";
        KeyConst::saveString(QStringLiteral("roundinfo"), QString::fromStdString(info.dump()));
        KeyConst::saveVal(QStringLiteral("isRoundFmt"), true);
        roundingOn = true;
    } else if (roundingOn) {
        KeyConst::saveVal(QStringLiteral("isRoundFmt"), false);
        KeyConst::saveString(QStringLiteral("roundinfo"), QString());
        roundingOn = false;
    }
}

void DayFixture::modeCharges(bool on, bool part)
{
    if (on) {
        std::mt19937_64 r = streamOf(seed, 0x6d6f64652d636867ull, saleIndex);
        if (!std::bernoulli_distribution(part ? 0.5 : 0.3)(r)) return;
        static const double percents[] = {2, 2.5, 1.75};
        chargePercent = percents[std::uniform_int_distribution<int>(0, 2)(r)];
    } else if (chargePercent <= 0) {
        return;
    }
    const QString per = on ? QString::number(chargePercent) : QString();
    // A part may be paid in cash, card or UPI; a whole bill's charge is card's and UPI's.
    std::vector<PaymentMode> modes = DBPaymentType::getPaymenttype();
    for (PaymentMode &m : modes)
        if (m.id == QStringLiteral("2") || m.id == QStringLiteral("3") || ((part || !on) && m.id == QStringLiteral("1")))
            m.perCharge = on ? std::optional<QString>(per) : std::nullopt;
    DBPaymentType::replaceAll(modes);
    KeyConst::saveString(QStringLiteral("payment_wise_charges"), on ? QStringLiteral("enable") : QString());
    if (on) step("  the modes charge " + per.toStdString() + " % on what they pay");
    else chargePercent = 0;
}

// In minor units, a half rounded up: 2 % of 30.525 is 0.6105, which as a
// binary fraction would round down.
Minor DayFixture::modeChargeOn(Minor paid) const
{
    const Minor hundredths = Minor(std::llround(chargePercent * 100));
    return (paid * hundredths + 5000) / 10000;
}

bool DayFixture::queueAndCard()
{
    std::mt19937_64 r = streamOf(seed, 0x71756575652d6361ull, int(ledger.elsewhere.size()) * 7 + saleIndex);
    return std::bernoulli_distribution(0.3)(r);
}

} // namespace scen
