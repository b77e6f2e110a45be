// The payment dialog's other tenders and charges on a scenario day: the
// customer's own points redeemed through the real loyalty dialog (the outlet
// server holding their balance; now and then the customer's record carries
// a custom field the cashier keeps or empties), the canteen wallet through its dialog over
// the till's copy of the balance, free and pay-later bills, a tip from the
// tip dialog, packaging and delivery charges typed in the dialog, and part
// payments through the part dialog. A whole bill paid with points goes on
// now and then through the customer dialog (a member known only by phone),
// the UPI QR or the card terminal (its first try now and then failing), or
// with the member searched over another customer; a delivery order taken up
// on the billing screen is now and then paid in part after its customer's
// points. What was tendered is the ledger's; the checks hold the stored row
// and the server's copy to it, and what the QR, the display and the terminal
// ask to the bill after the points.

#include "scenario_day.h"
#include "scenario_support.h"

#include "database/db_cuisine.h"
#include "database/db_cust_fields.h"
#include "database/db_customer.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "model/order_records.h"
#include "screens/placeorder/place_order.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "provider/place_order_link.h"
#include "screens/placeorder/place_order_state.h"
#include "ui/loyalty/cust_loyalty_dialog.h"
#include "ui/orderactions/tip_dialog.h"
#include "ui/placeorder/part_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/upi_qr_dialog.h"
#include "ui/customer/customer_dialog.h"
#include "ui/wallet/canteen_wallet_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPointer>

#include <csignal>
#include <unistd.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

// A member stored as JSON text (tip, redeem_points, part_payment_amt).
Json inner(const Json &o, const char *k)
{
    // A missing key, a null and text that does not parse all come back as a null Json, so callers
    // test is_object() or is_array() before they read a member. A value that is already structured
    // is returned as it stands.
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return Json();
    if (!it->is_string()) return *it;
    try {
        return Json::parse(it->get<std::string>());
    } catch (const std::exception &) {
        return Json();
    }
}

// The customer field some points customers carry.
constexpr int kFieldId = 3;


// Finds the widget by object name and clicks it. A filled button wraps the button that takes the
// click, so that case is tried first. A missing widget makes both casts null and ends in false.
// True means a button was found; Qt ignores click() on a disabled one, so callers still wait for
// the effect.
bool clickButton(QWidget *root, const char *name)
{
    QWidget *w = root->findChild<QWidget *>(QString::fromLatin1(name));
    if (auto *f = qobject_cast<TrevkoFilledButton *>(w)) {
        f->button()->click();
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return true;
    }
    return false;
}

// For a one-digit n both numbers have ten digits and end in n itself. payPointsRoad reads the
// customer's n back from that last digit, so the ending must stay a single digit.
std::string pointsPhone(int n) { return "98765" + std::string(4, '0') + std::to_string(n); }
std::string walletPhone(int n) { return "91234" + std::string(4, '0') + std::to_string(n); }

// Indexed directly by the tender kind, so the order has to follow the values of the kinds. A kind
// added without an entry here would be read past the end by tenderName and payOtherTender.
const char *kTenderNames[] = {"",           "own points, then cash", "own points, part paid", "canteen wallet",
                              "free or later", "tip, then cash",     "packaging and delivery charges",
                              "part payment"};

// Gives each toast as " [text]", with its own leading space, so the result can be put straight
// behind a failure message and adds nothing when the till said nothing.
std::string toasts(const RecordingFeedback &f)
{
    std::string t;
    for (const QString &s : f.toasts()) t += " [" + s.toStdString() + "]";
    return t;
}

} // namespace

// The day's customers with points (on the outlet server) and canteen
// wallets (in the till's copy), and the server answering the loyalty dialog.
void DayFixture::planTenders()
{
    // Two generators from the one day seed: the draws about the customer's field come from
    // fieldRng, so adding or dropping one of them does not shift the tenders chosen by tenderRng
    // for the rest of the day.
    tenderRng.seed(seed ^ 0x74656e6465727321ull);
    fieldRng.seed(seed ^ 0x6669656c64733a29ull);
    tenderDay = std::bernoulli_distribution(0.5)(tenderRng);
    // The day's own draw is made before the variable is read, so forcing tenders on or off leaves
    // the following draws where they were. An empty value counts as unset, and text that is no
    // number turns tenders off, since atoi gives 0.
    if (const char *t = std::getenv("VELNA_SCENARIO_TENDERS"); t && *t) tenderDay = std::atoi(t) != 0;
    const Outlet &o = ledger.outlet;
    // Balances are whole points, at least 1. The server reply below casts them to an integer, so a
    // fractional balance here would make the dialog and the ledger disagree.
    for (int n = 1; n <= 5; ++n) ledger.points[pointsPhone(n)] = double(1 + tenderDraw(o.decimals == 3 ? 150 : 1500));
    // Wallets are kept in minor units: a whole number of units, at least 50, times the minor units
    // in one.
    for (int n = 1; n <= 3; ++n) ledger.wallets[walletPhone(n)] = o.unit() * Minor(50 + tenderDraw(4000));
    // The earlier handler is copied into the new one, which passes on the requests it has no
    // answer for. Calling this function again would wrap the handler once more.
    auto before = outlet.other;
    outlet.other = [this, before](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint == QLatin1String("search_customer")) {
            const std::string phone = r.field(QStringLiteral("search")).toStdString();
            Json list = Json::array();
            for (int n = 1; n <= 5; ++n)
                if (pointsPhone(n) == phone) {
                    // Each customer redeems once a day, so the server's copy
                    // is the balance the day began with.
                    const bool nameless = pointsMemberNameless && phone == nextPhone;
                    // The server's ids start above 700 while the billing screen's customers carry
                    // 1 to 5. redeemPoints relies on that gap to tell that the dialog shows the
                    // server's record and not the one it was opened with.
                    list.push_back(Json{{"id", std::to_string(700 + n)},
                                        {"name", nameless ? std::string() : "Customer " + std::to_string(n)},
                                        {"phone_no", phone},
                                        {"points", std::to_string(int64_t(pointsAtStart.at(phone)))}});
                    // fieldOnLookup is filled only while a sale has the custom field defined, so
                    // at other times the record goes out without the member.
                    if (!fieldOnLookup.empty())
                        list.back()["customer_custom_fields"] = Json::array(
                            {Json{{"field_id", kFieldId}, {"field_belongs_to", "customer"}, {"value", fieldOnLookup}}});
                }
            // Listed only while the guard from deliveryPointsOn is held. The id lies above 700
            // like the others, so redeemPoints accepts this record too.
            if (deliveryMemberPoints > 0 && phone == "9000000001")
                list.push_back(Json{{"id", "799"}, {"name", "Meera"}, {"phone_no", phone},
                                    {"points", std::to_string(int64_t(deliveryMemberPoints))}});
            // A search is answered here even when no customer matches, with an empty list, and so
            // never reaches the earlier handler.
            return OrderBookServer::Reply::json(list);
        }
        // Both steps of the code succeed whatever was sent, so the digits redeemPoints types do
        // not matter to this server.
        if (r.endpoint == QLatin1String("send_otp_for_loyalty_redemption") ||
            r.endpoint == QLatin1String("verify_otp_for_loyalty_redemption"))
            return OrderBookServer::Reply::json(Json{{"success", 1}});
        return before ? before(r) : std::nullopt;
    };
    // Taken once the balances are drawn. The handler above reads this map when it is asked, not
    // when it is made, so setting it last is enough. chooseTender compares it with ledger.points
    // to see who has redeemed already.
    pointsAtStart = ledger.points;
}

// Puts the planned wallets into the till's database. planTenders has to run first: operator[] on a
// wallet that was never drawn would add one of zero to the ledger. The canteen setting is on just
// for the storing, and tenderSettings turns it on again for a wallet sale.
void DayFixture::storeTenders()
{
    const Outlet &o = ledger.outlet;
    KeyConst::saveVal(QStringLiteral("canteen"), true);
    for (int n = 1; n <= 3; ++n) {
        CustomerPojo c;
        c.id = QString::number(500 + n);
        c.name = QStringLiteral("Wallet %1").arg(n);
        c.phoneNo = QString::fromStdString(walletPhone(n));
        CardPojo card;
        card.id = QString::number(60 + n);
        card.cardNumber = QStringLiteral("CARD%1").arg(n);
        // The till gets the balance as text in major units, while the ledger holds minor units.
        // balancesFollow makes the way back when it compares the two.
        card.currentBalance = QString::fromStdString(money(o.toMajor(ledger.wallets[walletPhone(n)])));
        c.cardData = std::vector<CardPojo>{card};
        DBCustomer::addCust(c);
    }
    KeyConst::saveVal(QStringLiteral("canteen"), false);
}

std::string DayFixture::tenderName(int kind) const { return kTenderNames[kind]; }

// Picks how the next sale is paid and prepares it: nextRate, nextPhone, nextName and the points
// road are left in the fixture for tenderSettings and payOtherTender, and a points sale also gets
// its customer on the billing screen here. It gives tNone when the day has no other tenders or
// nobody can pay that way.
int DayFixture::chooseTender(const Cart &c)
{
    // Cleared before the early returns, so that a sale paid the plain way does not inherit the
    // road, the nameless member or the other customer of the sale before it.
    pointsRoad = prCash;
    pointsMemberNameless = false;
    otherCustomerPhone.clear();
    if (!tenderDay) return tNone;
    // A killed till's last sale is now and then a wallet sale, which it dies in.
    const bool dies = killedChildSale == saleIndex && tenderDraw(2) == 0;
    // A sale the till is to die in skips this draw and the next one and is a wallet sale outright.
    // For the others half stay with the plain payment.
    if (!dies && !std::bernoulli_distribution(0.5)(tenderRng)) return tNone;
    int kind = dies ? int(tCanteen) : 1 + tenderDraw(tKinds - 1);
    // After a change of outlet the kinds that need the planned customers fall back to none, while
    // the free, tip, charge and part kinds go on. The kind is drawn before this test, so the
    // stream moves on either way.
    if (outletSwitched && (kind == tPoints || kind == tPointsPart || kind == tCanteen)) return tNone;
    const Outlet &o = ledger.outlet;
    const Minor bill = o.toMinor(ledger.total(c));
    // The rate is points per unit of money: at 4, a hundred points are worth 25. It is drawn for
    // each kind that gets this far, needed or not, which keeps the number of draws the same.
    nextRate = double(std::vector<int>{1, 2, 4}[size_t(tenderDraw(3))]);
    nextPhone.clear();
    if (kind == tPoints || kind == tPointsPart) {
        // A customer who has not redeemed today; a part needs some left to pay.
        std::vector<int> free;
        // tenderSettled lowers the ledger's balance once points are taken, so a balance equal to
        // the morning's marks a customer who has not redeemed. This also keeps the server's fixed
        // answer true for whoever is picked.
        for (int n = 1; n <= 5; ++n)
            if (ledger.points[pointsPhone(n)] == pointsAtStart[pointsPhone(n)]) free.push_back(n);
        if (free.empty()) return tNone;
        const int n = free[size_t(tenderDraw(int(free.size())))];
        nextPhone = pointsPhone(n);
        // What the points are worth, capped at the bill. With a bill of 60.00 at rate 4 the bill
        // can take 240 points: a customer with 100 gives all of them, worth 25.00, and one with
        // 300 gives 240, worth 60.00, which leaves nothing.
        const double worth = std::min(ledger.points[nextPhone], o.toMajor(bill) * nextRate) / nextRate;
        // A part must be at least one minor unit and less than what is left, so below two units
        // left no such part exists and the sale becomes one paid whole.
        if (kind == tPointsPart && bill - o.toMinor(worth) < 2) kind = tPoints;
        // The road after the points dialog, from a stream of its own.
        int shown = n;
        if (kind == tPoints) {
            // Seeded from the day and the sale number, so what the road draws does not move
            // tenderRng. The added 1 keeps the factor of the first sale from being zero.
            std::mt19937_64 r(seed ^ 0x706f696e742d7264ull ^ uint64_t(saleIndex + 1) * 0x9e3779b97f4a7c15ull);
            // A quarter of the sales keep the cash road. The others draw 0 to prRoads - 2 and add
            // 1, so prCash itself is not drawn again.
            if (std::bernoulli_distribution(0.75)(r)) pointsRoad = 1 + std::uniform_int_distribution<int>(0, prRoads - 2)(r);
            // The QR and the terminal ask for what the points leave: something.
            if ((pointsRoad == prQr || pointsRoad == prTerminal) && bill - o.toMinor(worth) < 1) pointsRoad = prCash;
            // The member has no name on each phone-only sale and on about half of those with
            // another customer on the billing screen. The second draw is made on that road alone.
            pointsMemberNameless =
                pointsRoad == prPhoneOnly || (pointsRoad == prOtherMember && std::bernoulli_distribution(0.5)(r));
            // A killed till's first part asks its parent's server, which knows every member by name.
            if (std::getenv("VELNA_SCENARIO_SERVER")) {
                if (pointsRoad == prPhoneOnly) pointsRoad = prCash;
                pointsMemberNameless = false;
            }
            if (pointsRoad == prOtherMember) {
                // The offset of 0 to 3 steps over the member. For n = 2 it gives 3, 4, 5 and 1,
                // never 2.
                shown = 1 + (n + std::uniform_int_distribution<int>(0, 3)(r)) % 5; // anyone but the member
                otherCustomerPhone = pointsPhone(shown);
            }
        }
        step("customer " + std::to_string(n) + (pointsMemberNameless ? ", known only by phone," : "") + " chosen (" +
             fixed3(ledger.points[nextPhone]) + " points)" +
             (shown != n ? "; customer " + std::to_string(shown) + " on the billing screen" : std::string()));
        // This is the billing screen's own record of the customer, with an id of 1 to 5. The name
        // is left empty only when the nameless member is the one shown; another customer shown in
        // front keeps a name.
        CustomerPojo cust;
        cust.id = QString::number(shown);
        cust.name = pointsMemberNameless && shown == n ? QString() : QStringLiteral("Customer %1").arg(shown);
        cust.phoneNo = QString::fromStdString(pointsPhone(shown));
        // The scripted answers have to be queued before kbCustomer runs, because nobody is there
        // to answer a dialog it opens. The choice dialog gets an answer only when the sale already
        // has a customer to be changed.
        DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(cust));
        if (PlaceOrderGlobals::saleCustomer)
            DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
        testenv::run(st().kbCustomer());
        // This is the name shown on the billing screen, empty for a member known by phone. Where
        // another customer stands in front, payPointsRoad later puts the member's name on the
        // sale.
        customerOfNextSale = cust.name->toStdString();
    }
    if (kind == tCanteen) {
        std::vector<int> able;
        // The wallet has to hold the bill and two whole units more. With 100 minor units to the
        // unit and a bill of 12550, wallets from 12750 qualify. With no such wallet the sale is
        // paid the plain way.
        for (int n = 1; n <= 3; ++n)
            if (ledger.wallets[walletPhone(n)] >= bill + 2 * o.unit()) able.push_back(n);
        if (able.empty()) return tNone;
        const int n = able[size_t(tenderDraw(int(able.size())))];
        nextPhone = walletPhone(n);
        nextName = "Wallet " + std::to_string(n);
    }
    return kind;
}

// Uses the stream's default format, which is at most six significant digits and no trailing zeros:
// 62.5 prints as 62.5 and 1500 as 1500. It serves the steps and failure texts; the checks compare
// the numbers themselves.
std::string DayFixture::fixed3(double v) const
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Called with on = true before the sale and with false after it, for the same kind. The second
// call must come before the next chooseTender, which resets pointsRoad and pointsMemberNameless:
// without the road the shop's UPI id would not be put back.
void DayFixture::tenderSettings(int kind, bool on)
{
    switch (kind) {
    case tPoints:
    case tPointsPart:
        KeyConst::saveString(QStringLiteral("amount_point"), on ? QString::number(nextRate) : QString());
        // A member known only by phone is asked for in the customer dialog.
        KeyConst::saveVal(QStringLiteral("tcust"), on && pointsMemberNameless);
        if (pointsRoad == prQr) {
            // Static because the id read by the call that turns the setting on is written back by
            // a later call. Turning it off without having turned it on would store an empty id.
            static QString upiIdBefore;
            if (on) upiIdBefore = KeyConst::retriveString(QStringLiteral("upi_id"));
            KeyConst::saveString(QStringLiteral("upi_id"), on ? QStringLiteral("velnashop@upi") : upiIdBefore);
            KeyConst::saveString(QStringLiteral("upi_pm"), on ? QStringLiteral("3") : QString());
        }
        break;
    case tCanteen:
        KeyConst::saveVal(QStringLiteral("canteen"), on);
        KeyConst::saveString(QStringLiteral("wallet_status"), on ? QStringLiteral("enable") : QString());
        KeyConst::saveString(QStringLiteral("wallet_settings"), on ? QStringLiteral("enable") : QString());
        KeyConst::saveString(QStringLiteral("wallet_name"), on ? QStringLiteral("Wallet") : QString());
        break;
    case tTip:
        KeyConst::saveString(QStringLiteral("tip_cal"), on ? QStringLiteral("enable") : QString());
        break;
    case tCharges:
        KeyConst::saveVal(QStringLiteral("delivery_charges"), on);
        KeyConst::saveVal(QStringLiteral("pack_takeaway"), on);
        break;
    default:
        break;
    }
}

// The tip dialog the checkout opens before the payment dialog: an amount
// the customer names, typed into its own field.
bool DayFixture::beforePayment(int kind, Sale &sale)
{
    // Only the tip has a dialog ahead of the payment dialog, so for the other kinds there is
    // nothing to do and nothing to fail.
    if (kind != tTip) return true;
    const Outlet &o = ledger.outlet;
    TipDialog *d = nullptr;
    // The predicate sets d as it polls, so the pointer is the dialog that ended the wait.
    if (!testenv::waitUntil([&] { return (d = inOpenDialog<TipDialog>()) != nullptr; }) || !d)
        return fail("tip", "the tip dialog did not open"), false;
    // From one minor unit up to thirty whole units, never zero. It must be on the sale before
    // payOtherTender runs, which takes it off the dialog's total to get the bill.
    sale.tip = 1 + Minor(tenderDraw(int(o.unit()) * 30));
    d->choose(-2); // a typed amount
    auto *field = d->findChild<TrevkoTextField *>(QStringLiteral("customAmount"));
    if (!field || !field->lineEdit()) return fail("tip", "the tip dialog has no amount field"), false;
    typeInto(field->lineEdit(), QString::fromStdString(money(o.toMajor(sale.tip))));
    step("  tip " + money(o.toMajor(sale.tip)));
    if (!clickButton(d, "continue")) return fail("tip", "the tip dialog has no continue button"), false;
    return true;
}

// Types a part into the part dialog; `refused`: the till must turn it down.
bool DayFixture::typePart(PaymentDialog *dlg, Minor amount, const bool *refusedDone)
{
    // With refusedDone null the part is meant to be taken, and the function returns as soon as it
    // is submitted, without waiting for the sale. Otherwise refusedDone points at the done flag of
    // the running tap, and the part has to be turned down.
    const Outlet &o = ledger.outlet;
    PartialDialog *pd = nullptr;
    if (!testenv::waitUntil([&] { return (pd = inOpenDialog<PartialDialog>()) != nullptr; }) || !pd)
        return fail("part payment", "the part dialog did not open;" + toasts(feedback)), false;
    // Rows stored before (other counters' sales are rows of this till too).
    const int64_t stored = DBOrder::getCount();
    // The stored count is read before the text is submitted, since submitting may already store a
    // sale and the comparison would then miss it.
    pd->field()->setText(QString::fromStdString(money(o.toMajor(amount))));
    pd->submit();
    if (!refusedDone) return true;
    // Refused: the tap ends with no part kept, nothing stored, the dialog open.
    QPointer<PaymentDialog> guard(dlg);
    // The wait ends when the tap is over, the payment dialog is gone or a part was kept; the last
    // two fail below. Running out of time is not judged here: the callers wait for the done flag
    // themselves and report a tap that hangs.
    testenv::waitUntil([&] { return *refusedDone || !guard || guard->model().partArray.has_value(); });
    if (!guard || guard->model().partArray || DBOrder::getCount() != stored || inOpenDialog<PaymentDialog>() != guard.data())
        return fail("no part exceeds what was left", "a part of " + money(o.toMajor(amount)) + " was taken;" + toasts(feedback)),
               false;
    return true;
}

// The real loyalty dialog: the sale's customer found on the server, all the
// points the bill can take redeemed, the code sent and given.
bool DayFixture::redeemPoints(Sale &sale, const std::string &searchPhone)
{
    // Goes through the dialog in the order it imposes: record found, custom field dealt with,
    // redeem pressed, code sent, code verified. An empty searchPhone means the dialog looks up the
    // sale's customer by itself; otherwise it first shows otherCustomerPhone and the member is
    // searched over that.
    CustLoyaltyDialog *d = nullptr;
    if (!testenv::waitUntil([&] { return (d = inOpenDialog<CustLoyaltyDialog>()) != nullptr; }) || !d)
        return fail("points", "the loyalty dialog did not open;" + toasts(feedback)), false;
    // The waits let the program run on, and the dialog may be deleted meanwhile. The QPointer
    // turns null then, where the plain pointer would dangle.
    QPointer<CustLoyaltyDialog> guard(d);
    auto holds = [&](const std::string &phone) {
        // Both the phone and an id above 700 are needed. The billing screen's customer can have
        // the same phone with an id of 1 to 5, and acting on that record would come before the
        // server's balance is there.
        return guard && guard->customer() && guard->customer()->phoneNo.value_or(QString()).toStdString() == phone &&
               guard->customer()->id.value_or(QString()).toInt() > 700; // the server's record
    };
    // Waiting for the first customer's record before typing keeps the two lookups apart, so an
    // answer for the other customer cannot come in after the member's.
    if (!searchPhone.empty()) {
        // The dialog found the billing screen's customer; the cashier searches the member.
        if (!testenv::waitUntil([&] { return holds(otherCustomerPhone); }))
            return fail("points", "the loyalty dialog did not find the sale's customer " + otherCustomerPhone), false;
        auto *box = d->findChild<TrevkoAutoComplete *>(QStringLiteral("search"));
        if (!box) return fail("points", "the loyalty dialog has no search box"), false;
        typeInto(box->search()->lineEdit(), QString::fromStdString(searchPhone));
        testenv::run(d->search());
        if (!testenv::waitUntil([&] { return holds(searchPhone); }))
            return fail("points", "the loyalty dialog did not find the member " + searchPhone + ";" + toasts(feedback)), false;
    }
    // The cashier redeems once the server's record of the member is shown.
    const std::string member = searchPhone.empty() ? sale.phone : searchPhone;
    if (sale.fieldShown) {
        const QString brought = QString::fromStdString(fieldOnLookup);
        QLineEdit *field = nullptr;
        // The field is recognised by its text, not by a name. That works because payOtherTender
        // gives each sale its own value, such as 'Firm 7', and it also proves that the server's
        // value has arrived before the cashier changes it.
        if (!testenv::waitUntil([&] {
                if (guard)
                    for (QLineEdit *e : guard->findChildren<QLineEdit *>())
                        if (e->text() == brought) field = e;
                return field != nullptr;
            }))
            return fail("points", "the loyalty dialog never showed the customer's field '" + fieldOnLookup + "'"), false;
        // Emptied with real key events: QLineEdit emits textEdited for typing but not for setText,
        // so a form that listens for edits sees this one. When the value is to be kept the field
        // is left untouched.
        if (sale.fieldLeft.empty()) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
        }
    }
    // The record is checked again after the field was handled, together with the redeem button, so
    // the click below acts on the member's record and not on one still loading.
    if (!testenv::waitUntil([&] { return holds(member) && guard->findChild<QWidget *>(QStringLiteral("redeemPay")); }))
        return fail("points", "the loyalty dialog offers no redemption for " + sale.phone + ";" + toasts(feedback)), false;
    // A home delivery asks for the address the member's record may not hold.
    if (auto *a = d->findChild<TrevkoTextField *>(QStringLiteral("address"));
        PlaceOrderGlobals::deliveryOrderMode && a && a->textEdit() && a->textEdit()->toPlainText().isEmpty()) {
        // Reached only when the address is empty, so one that came with the record is kept.
        a->textEdit()->setFocus();
        QTest::keyClicks(a->textEdit(), QStringLiteral("12 Hill Road"));
    }
    if (!clickButton(d, "redeemPay")) return fail("points", "no redeem button"), false;
    if (!testenv::waitUntil([&] { return guard && guard->codeStage(); }))
        return fail("points", "the code was not sent;" + toasts(feedback)), false;
    // The code field is looked up after the dialog has reached its code stage.
    if (auto *otp = d->findChild<TrevkoTextField *>(QStringLiteral("otp")); otp && otp->lineEdit())
        typeInto(otp->lineEdit(), QStringLiteral("4321"));
    testenv::run(d->verify());
    // Either a deleted dialog or one that is merely no longer open counts as closed.
    if (!testenv::waitUntil([&] { return !guard || !inOpenDialog<CustLoyaltyDialog>(); }))
        return fail("points", "the loyalty dialog stayed open after the code;" + toasts(feedback)), false;
    return true;
}

// After the tap of a points sale: the points dialog before anything that
// asks for money, then the customer dialog, the UPI QR or the terminal.
// pickOther: the cashier names the billing screen's customer if the customer
// dialog lets them; *pickedOther tells whether they could.
bool DayFixture::pointsAfterTap(Sale &sale, Minor left, const std::shared_ptr<Running> &tap,
                                bool pickOther, bool *pickedOther)
{
    // Follows one tap already started by the caller up to the last thing the road asks of the
    // customer. True means that nothing asked was wrong; the sale itself may still be running, so
    // the caller waits on the tap.
    const Outlet &o = ledger.outlet;
    // Both marks are set before the points are redeemed. Only what the terminal and the customer
    // display are sent from here on is held against the amount left, not what an earlier sale
    // asked.
    const int shownBefore = terminal.shown;
    const qsizetype displayFrom = windows.sent.size();
    // Reads the amount out of the QR's text once there is one: the part between '&am=' and the
    // next '&', so a text holding '&am=35.00&' gives 35.00. Without that member it gives the words
    // 'no amount', which the caller tests for.
    auto qrAmount = [&](UPIQRDialog *q) {
        QPointer<UPIQRDialog> g(q);
        testenv::waitUntil([&] { return !g || !g->qrText().isEmpty(); });
        const QString t = g ? g->qrText() : QString();
        const qsizetype at = t.indexOf(QStringLiteral("&am="));
        return at < 0 ? std::string("no amount") : t.mid(at + 4).section(QLatin1Char('&'), 0, 0).toStdString();
    };
    // Waits for whichever comes first, so that a QR shown too early is seen as such and not
    // covered up by a wait for the points dialog alone.
    testenv::waitUntil([&] { return inOpenDialog<CustLoyaltyDialog>() || inOpenDialog<UPIQRDialog>() || tap->done; });
    if (UPIQRDialog *q = inOpenDialog<UPIQRDialog>(); q && !inOpenDialog<CustLoyaltyDialog>())
        return fail("tenders", "the UPI QR asks " + qrAmount(q) + " before the points dialog; the bill after the points is " +
                                   money(o.toMajor(left))),
               false;
    if (!redeemPoints(sale, pointsRoad == prOtherMember ? sale.phone : std::string())) return false;
    if (pointsMemberNameless) {
        CustomerDialog *c = nullptr;
        if (!testenv::waitUntil([&] { return (c = inOpenDialog<CustomerDialog>()) != nullptr || tap->done; }) || !c)
            return fail("points", "no customer dialog after the points of a member known only by phone, with customer "
                                  "details tracked;" + toasts(feedback)),
                   false;
        // Filling this dialog also runs the event loop, so its life is watched before the button
        // is clicked.
        QPointer<CustomerDialog> guard(c);
        auto *phone = c->findChild<TrevkoTextField *>(QStringLiteral("phone"));
        const std::string shown = phone && phone->lineEdit() ? phone->lineEdit()->text().toStdString() : std::string();
        auto *box = c->findChild<TrevkoAutoComplete *>(QStringLiteral("search"));
        step("  the customer dialog opens with '" + shown + "'" + (box ? ", a search box over it" : ""));
        // Where the dialog lets them, the cashier names the customer they mean.
        const std::string who = pickOther && box ? otherCustomerPhone : sale.phone;
        // A search is needed only when the dialog does not already show the customer meant.
        // Without a search box nothing can be changed, and a wrong phone is then a failure.
        if (shown != who) {
            if (!box || !phone || !phone->lineEdit())
                return fail("points", "the customer dialog shows '" + shown + "' for member " + sale.phone), false;
            step("  " + who + " searched in the customer dialog");
            typeInto(box->search()->lineEdit(), QString::fromStdString(who));
            testenv::run(c->search());
            testenv::waitUntil([&] { return !guard || phone->lineEdit()->text().toStdString() == who; });
        }
        // Tells the caller that the sale now carries a customer other than the owner of the
        // points, which has to be refused.
        if (pickedOther) *pickedOther = who == otherCustomerPhone;
        if (!guard || !clickButton(c, "complete")) return fail("points", "the customer dialog has no complete button"), false;
    }
    if (pointsRoad == prQr) {
        UPIQRDialog *q = nullptr;
        if (!testenv::waitUntil([&] { return (q = inOpenDialog<UPIQRDialog>()) != nullptr || tap->done; }) || !q)
            return fail("tenders", "no UPI QR for a UPI sale;" + toasts(feedback)), false;
        const std::string asked = qrAmount(q);
        step("  the UPI QR asks " + asked);
        // Compared in minor units, so 35 and 35.00 are the same amount. The text is tested as well
        // because atof turns 'no amount' into 0.
        if (o.toMinor(std::atof(asked.c_str())) != left || asked == "no amount")
            return fail("tenders", "the UPI QR asks " + asked + ", the bill after the points is " + money(o.toMajor(left))), false;
        // The customer display asks what the QR asks.
        for (qsizetype i = displayFrom; i < windows.sent.size(); ++i) {
            // Parsing with exceptions off gives a discarded value for text that is no JSON, and
            // the object test skips it. The display may have had other messages; only those of the
            // payment dialog are compared.
            const Json msg = Json::parse(windows.sent[i].second.toStdString(), nullptr, false);
            if (!msg.is_object() || textOf(msg, "method") != "payment_dialog") continue;
            if (o.toMinor(numberOf(msg, "grand_total")) != left)
                return fail("tenders", "the customer display asks " + textOf(msg, "grand_total") +
                                           " by UPI, the bill after the points is " + money(o.toMajor(left))),
                       false;
        }
        if (!clickButton(q, "continue")) return fail("tenders", "the UPI QR has no continue button"), false;
    }
    if (pointsRoad == prTerminal) {
        // A terminal that was never asked passes here, since a try whose start fails shows
        // nothing. payPointsRoad checks the count itself for a declined try.
        testenv::waitUntil([&] { return terminal.shown > shownBefore || tap->done; });
        if (terminal.shown > shownBefore) step("  the terminal asks " + terminal.asked.toStdString());
        if (terminal.shown > shownBefore && o.toMinor(terminal.asked.toDouble()) != left)
            return fail("tenders", "the terminal was asked " + terminal.asked.toStdString() + ", the bill after the points is " +
                                       money(o.toMajor(left))),
                   false;
    }
    return true;
}

// A whole bill paid with points on a road other than cash: a member known
// only by phone through the customer dialog, UPI with its QR, the card
// terminal (its first try now and then failing), or the member searched in
// the points dialog over another customer on the billing screen.
bool DayFixture::payPointsRoad(PaymentDialog *dlg, Sale &sale, Minor left, double cash)
{
    // Chooses the mode, writes on the sale what the ledger is to expect, and then taps once or
    // twice. A first try may be made to fail on purpose and must leave the bill as it was, after
    // which the points are redeemed again in the second try.
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    // The running tap is also kept in tenderTasks, because it goes on after this function has
    // returned.
    auto tapPay = [this, dlg] {
        std::shared_ptr<Running> bg = inBackground(dlg->controller().mainButton());
        tenderTasks.push_back(bg);
        return bg;
    };
    const char *id = pointsRoad == prQr ? "3" : pointsRoad == prTerminal ? "4" : "1";
    // The mode is tapped only when it is not the selected one. The test that follows fails the
    // sale if the mode was not among those offered.
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QString::fromLatin1(id) && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    if (!m.selMode || m.selMode->id != QString::fromLatin1(id)) return fail("tenders", std::string("mode ") + id + " is not offered"), false;
    const int n = std::atoi(sale.phone.substr(sale.phone.size() - 1).c_str());
    // Holds the name, not a number, and always that of the points' owner, even when the billing
    // screen shows someone else. It is empty for a member known by phone.
    sale.customerId = pointsMemberNameless ? std::string() : "Customer " + std::to_string(n);
    static const char *roads[] = {"", "a member known only by phone, through the customer dialog", "UPI with its QR",
                                  "the card terminal", "the member searched over the billing screen's customer"};
    step(std::string("  the road: ") + roads[pointsRoad]);
    if (pointsRoad == prQr) {
        sale.mode = "upi";
    } else if (pointsRoad == prTerminal) {
        sale.mode = "terminal";
        // The same text the terminal answers with on approval, as set again below after a failed
        // first try.
        sale.txn = R"({"status":"approved"})";
    } else {
        sale.mode = "cash";
        sale.tendered = cash;
        m.setText(PaymentModel::Field::cash, QString::fromStdString(money(cash)));
        // The cash is typed against the bill before the points, but the change is due on what they
        // leave. With a bill of 60.00, points worth 25.00 and cash of 100.00 the change is 65.00.
        // The cash covers the full bill, so this does not go below zero.
        sale.changeSeen = cash - o.toMajor(left);
        step("  cash " + money(cash));
    }
    // The total and the number of stored rows before the first tap are what triedAndKept compares
    // a failed or refused try with.
    const double totalBefore = m.grandTotal;
    const int64_t storedBefore = DBOrder::getCount();
    std::mt19937_64 r(seed ^ 0x706f696e742d6661ull ^ uint64_t(saleIndex + 1) * 0x9e3779b97f4a7c15ull);
    // The terminal's first try fails after the points were given: 1 its
    // start refused, 2 unanswered, 3 declined. Not with a refused bill number.
    int fault = pointsRoad == prTerminal && !laterFault(false, tPoints) && std::bernoulli_distribution(0.5)(r)
                          ? 1 + std::uniform_int_distribution<int>(0, 2)(r)
                          : 0;
    // The fault is replaced after the draws, so the generator has moved on just as it would
    // without a parent.
    if (fault && std::getenv("VELNA_SCENARIO_SERVER")) fault = 3; // the parent's server starts every terminal
    if (fault) {
        static const char *what[] = {"", "the outlet refuses the terminal's start", "the terminal's start gets no answer",
                                     "the terminal declines"};
        step(std::string("  the first try fails after the points: ") + what[fault]);
        terminalStart = fault == 1 ? 1 : fault == 2 ? 2 : 0;
        // With no answer set the terminal declines. The start itself works in that case, so
        // terminalStart stays 0.
        if (fault == 3) terminal.answer.reset();
        const int shown = terminal.shown;
        std::shared_ptr<Running> tap = tapPay();
        const bool answered = pointsAfterTap(sale, left, tap, false, nullptr);
        const bool ended = answered && testenv::waitUntil([&] { return tap->done; });
        // Put back before any of the returns below, so that neither the second try nor a later
        // sale meets the fault again.
        terminalStart = 0;
        terminal.answer = QStringLiteral(R"({"status":"approved"})");
        if (!answered) return false;
        if (!ended) return fail("a failed try keeps the sale", std::string("the try hangs after ") + what[fault]), false;
        // Only a declined payment gets as far as the terminal, and it must be asked exactly once
        // on that try. The two faults at the start are not counted here.
        if (fault == 3 && terminal.shown != shown + 1)
            return fail("tenders", "the terminal was asked " + std::to_string(terminal.shown - shown) + " times on one try"), false;
        if (!triedAndKept(dlg, totalBefore, storedBefore, what[fault])) return false;
        step("  the second try");
    }
    bool pickedOther = false;
    // Counted before the tap, so that a refusal can be shown to have said something new.
    const size_t said = feedback.toasts().size();
    std::shared_ptr<Running> tap = tapPay();
    if (!pointsAfterTap(sale, left, tap, pointsRoad == prOtherMember, &pickedOther)) return false;
    // The usual end: the tap is left running, and the caller waits for the sale.
    if (!pickedOther) return true;
    // Another customer named for the member's points: refused, nothing
    // stored, the bill as it was; then the member is named.
    if (!testenv::waitUntil([&] { return tap->done || DBOrder::getCount() != storedBefore; }))
        return fail("points", "the sale hangs after another customer was named for the points"), false;
    if (DBOrder::getCount() != storedBefore) return true; // the stored sale's checks say whose it is
    const std::string what = "customer " + otherCustomerPhone + " named for the points of " + sale.phone;
    step("  refused: " + what);
    if (feedback.toasts().size() == said) return fail("points", "refused without a word: " + what), false;
    if (!triedAndKept(dlg, totalBefore, storedBefore, what)) return false;
    step("  the second try");
    // The second try goes through the points dialog and the customer dialog again, this time
    // naming the member.
    tap = tapPay();
    return pointsAfterTap(sale, left, tap, false, nullptr);
}

// Decides whether this delivery is paid with points, fills deliveryPoints for
// deliveryPartWithPoints and turns the setting on. The result is a guard the caller has to hold
// until the payment is over. Null means no points for this order, and deliveryPoints must not be
// used then, as it may be half filled.
std::shared_ptr<void> DayFixture::deliveryPointsOn(const std::string &orderId, Minor bill)
{
    if (outletSwitched || std::getenv("VELNA_SCENARIO_SERVER")) return nullptr;
    // The order's id is mixed into the seed byte by byte, so the same order on the same day gets
    // the same draws no matter when it is taken up, and the day's other streams are not touched.
    uint64_t h = seed ^ 0x64656c2d706f696eull;
    for (char c : orderId) h = (h ^ uint64_t(uint8_t(c))) * 0x100000001b3ull;
    std::mt19937_64 r(h);
    if (!std::bernoulli_distribution(0.5)(r)) return nullptr;
    const Outlet &o = ledger.outlet;
    DeliveryPoints &d = deliveryPoints;
    d.rate = double(std::vector<int>{1, 2, 4}[size_t(std::uniform_int_distribution<int>(0, 2)(r))]);
    d.points = double(1 + std::uniform_int_distribution<int>(0, o.decimals == 3 ? 150 : 1500)(r));
    // With 90 points at rate 2 a bill of 50.00 takes all 90, worth 45.00, and leaves 5.00. The
    // part is then drawn from 0.01 to 4.99. A bill of 30.00 takes 60 points and leaves nothing, so
    // the order gets no points payment.
    d.redeemed = std::min(d.points, o.toMajor(bill) * d.rate);
    d.worth = o.toMinor(d.redeemed / d.rate);
    const Minor left = bill - d.worth;
    if (left < 2) return nullptr; // nothing left to pay in part
    d.part = 1 + Minor(std::uniform_int_distribution<int64_t>(0, std::min<Minor>(left - 2, 1000000))(r));
    step("  its customer redeems " + fixed3(d.redeemed) + " of " + fixed3(d.points) + " points at " + fixed3(d.rate) +
         " a unit and pays " + money(o.toMajor(d.part)) + " of the " + money(o.toMajor(left)) + " left");
    // From here on the server's search lists the delivery's member with this balance.
    deliveryMemberPoints = d.points;
    KeyConst::saveString(QStringLiteral("amount_point"), QString::number(d.rate));
    // The pointer owns nothing; only the deleter counts, which takes the member and the rate away
    // again when the last copy goes. It holds this rather than null so that the caller can tell
    // the guard from no guard.
    return std::shared_ptr<void>(static_cast<void *>(this), [this](void *) {
        deliveryMemberPoints = 0;
        KeyConst::saveString(QStringLiteral("amount_point"), QString());
    });
}

bool DayFixture::deliveryPartWithPoints(PaymentDialog *dlg, const std::string &orderId, Minor bill, Minor slack,
                                        const std::function<std::vector<Json>()> &updates)
{
    // Needs a deliveryPointsOn that returned a guard still held. It pays the part through the real
    // dialogs, waits for the first update the server receives and checks that against the amounts
    // planned there. The slack applies to the bill alone.
    const Outlet &o = ledger.outlet;
    const DeliveryPoints &d = deliveryPoints;
    const double redeemed = d.redeemed;
    const Minor worth = d.worth, left = bill - worth, part = d.part;
    PaymentModel &m = dlg->model();
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("1") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    const std::shared_ptr<Running> tap = inBackground(dlg->controller().btnPartialClick());
    tenderTasks.push_back(tap);
    // Carries just the phone, which is all redeemPoints needs when no custom field is shown. It
    // does not go into the ledger.
    Sale sale;
    sale.phone = "9000000001";
    if (!redeemPoints(sale) || !typePart(dlg, part, nullptr)) return false;
    if (!testenv::waitUntil([&] { return !updates().empty(); }))
        return fail("delivery update", "the part paid with points sent no update;" + toasts(feedback)), false;
    // The tap ends with the dialogs it left open.
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    // The update can go out before the tap is over. The remaining dialogs are closed first, since
    // the tap could not end while one of them waits for an answer.
    if (!testenv::waitUntil([&] { return tap->done; }))
        return fail("delivery update", "the part paid with points hangs after its update was sent"), false;
    const Json b = updates().front();
    const std::string no = "the delivery " + orderId;
    const Json p = inner(b, "redeem_points");
    if (!p.is_object() || std::fabs(numberOf(p, "redeem_points") - redeemed) > 1e-6 ||
        o.toMinor(numberOf(p, "redeem_amount")) != worth)
        return fail("tenders", no + " went out with the redemption '" + textOf(b, "redeem_points") + "', its customer redeemed " +
                                   fixed3(redeemed) + " points worth " + money(o.toMajor(worth))),
               false;
    const Minor grand = o.toMinor(numberOf(b, "grand_total"));
    // The total sent may differ from the computed rest by the slack, while the sum of the part and
    // the amount due below must match that sent total to the minor unit.
    if (std::llabs(grand - left) > slack)
        return fail("the bill is what the customer did", no + " went out at " + textOf(b, "grand_total") + ", the bill " +
                                                             money(o.toMajor(bill)) + " less the points' " +
                                                             money(o.toMajor(worth))),
               false;
    const Json parts = inner(b, "part_payment_amt");
    // Stays -1 unless exactly one part was sent. The expected part is at least 1, so a missing or
    // doubled part fails the comparison.
    const Minor paid = parts.is_array() && parts.size() == 1 ? o.toMinor(numberOf(parts[0], "amount")) : -1;
    const Minor due = o.toMinor(numberOf(b, "part_amt_due"));
    if (textOf(b, "part_payment_flag") != "yes" || paid != part || paid + due != grand)
        return fail("tenders", no + " went out with parts " + textOf(b, "part_payment_amt") + " and " + textOf(b, "part_amt_due") +
                                   " due on " + textOf(b, "grand_total") + ", the customer paid " + money(o.toMajor(part))),
               false;
    return true;
}

bool DayFixture::payOtherTender(PaymentDialog *dlg, Sale &sale, int kind)
{
    // Lets go of the tasks of the sale before. From here the function writes on the sale what the
    // ledger expects and then drives the dialogs. For points, wallet and part payments it returns
    // true with the last tap still running in tenderTasks.
    tenderTasks.clear();
    auto startInBackground = [this](QCoro::Task<void> task) {
        std::shared_ptr<Running> bg = inBackground(std::move(task));
        tenderTasks.push_back(bg);
        return bg;
    };
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    const double total = m.grandTotal;
    // The dialog's total already holds the tip, so a total of 112.00 with a tip of 12.00 is a bill
    // of 100.00. For the other kinds the two are equal.
    const Minor bill = o.toMinor(total) - sale.tip;
    sale.tender = kind;
    sale.phone = nextPhone;
    // False means the mode is not offered. A mode already selected counts as chosen and is not
    // tapped again.
    auto choose = [&](const char *id) {
        for (size_t i = 0; i < m.payModes.size(); ++i)
            if (m.payModes[i].id == QString::fromLatin1(id)) {
                if (!(m.selMode && m.selMode->id == m.payModes[i].id)) m.tapPayMode(i);
                dlg->redraw();
                return true;
            }
        return false;
    };
    // Queues the answer for a customer dialog that has yet to open, so it has to be called before
    // the tap. The customer is captured by copy because the function runs later. Loyalty is
    // declined, which keeps points out of these sales.
    auto customerAnswer = [&sale](int n) {
        CustomerPojo c;
        c.name = QStringLiteral("Customer %1").arg(n);
        c.phoneNo = QString::fromStdString(pointsPhone(n));
        sale.customerId = c.name->toStdString();
        DialogScript::pushFn(QStringLiteral("CustomerDialog"), [c](QWidget *) -> DialogResult {
            QVariantMap r;
            r.insert(QStringLiteral("cust"), QVariant::fromValue(c));
            r.insert(QStringLiteral("comment"), QString());
            r.insert(QStringLiteral("applyLoyalty"), false);
            return QVariant(r);
        });
    };
    auto cashFor = [&](Minor left) {
        // The note is drawn even when the exact amount is then handed over, so each call makes two
        // draws. The small addition pushes an exact multiple on to the next note: 35.00 with notes
        // of 50 gives 50, and 100.00 with notes of 100 gives 200, not 100.
        const double note = double(std::vector<int>{10, 50, 100, 500}[size_t(tenderDraw(4))]);
        return tenderDraw(2) == 0 ? o.toMajor(left) : std::ceil((o.toMajor(left) + 0.0001) / note) * note;
    };
    auto settle = [&](bool background) {
        if (!background) testenv::run(dlg->controller().mainButton());
    };
    step(std::string("  ") + kTenderNames[kind]);

    if (kind == tPoints || kind == tPointsPart) {
        // The field is defined for this sale's dialogs only.
        std::shared_ptr<void> fieldDefined;
        // A killed till's first part runs in a process of its own, which the
        // outlet server here does not answer for.
        if (killedChildSale < 0 && std::bernoulli_distribution(0.35)(fieldRng)) {
            FieldPojo f;
            f.id = kFieldId;
            f.fieldBelongsTo = QStringLiteral("customer");
            f.fieldName = QStringLiteral("Company");
            f.fieldType = QStringLiteral("input");
            // Not required, so that the dialog can be left with the field emptied.
            f.isRequired = 0;
            DBCustFields::deleteAll();
            DBCustFields::addField(f);
            // Different for each sale, because redeemPoints finds the field by this very text.
            fieldOnLookup = "Firm " + std::to_string(saleIndex + 1);
            sale.fieldShown = true;
            if (std::bernoulli_distribution(0.6)(fieldRng)) sale.fieldLeft = fieldOnLookup;
            step(sale.fieldLeft.empty() ? "  the customer's Company '" + fieldOnLookup + "' emptied in the loyalty dialog"
                                        : "  the customer's Company '" + fieldOnLookup + "' kept in the loyalty dialog");
            // The deleter of a shared_ptr runs even when the pointer is null, so the field
            // definition and the server's value are removed on each way out of this block,
            // failures included.
            fieldDefined = std::shared_ptr<void>(nullptr, [this](void *) {
                DBCustFields::deleteAll();
                fieldOnLookup.clear();
            });
        }
        sale.pointRate = nextRate;
        // The figures the checks use later are fixed here, before anything is tapped. With 300
        // points at rate 4 and a bill of 60.00, 240 are redeemed, worth 60.00, and the expected
        // total falls by that amount to nothing.
        sale.pointsBefore = ledger.points[sale.phone];
        sale.billBefore = bill;
        sale.pointsRedeemed = std::min(sale.pointsBefore, o.toMajor(bill) * nextRate);
        sale.pointsWorth = o.toMinor(sale.pointsRedeemed / nextRate);
        const Minor left = bill - sale.pointsWorth;
        sale.expected -= o.toMajor(sale.pointsWorth);
        step("  " + fixed3(sale.pointsRedeemed) + " of " + fixed3(sale.pointsBefore) + " points at " + fixed3(nextRate) +
             " a unit, " + money(o.toMajor(left)) + " left to pay");
        // The cash draws come first on every road, so the day's later draws stay.
        if (kind == tPoints && pointsRoad != prCash) return payPointsRoad(dlg, sale, left, cashFor(bill));
        if (kind == tPoints) {
            choose("1");
            sale.mode = "cash";
            // The cash is typed for the bill before the points are known.
            sale.tendered = cashFor(bill);
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(sale.tendered)));
            // Worked out here and not read from the model, because the points are not yet redeemed
            // and the dialog still knows only the full bill.
            sale.changeSeen = sale.tendered - o.toMajor(left);
            step("  cash " + money(sale.tendered));
            auto pay = startInBackground(dlg->controller().mainButton());
            if (!redeemPoints(sale)) return false;
            return true;
        }
        choose(std::vector<const char *>{"1", "2", "3"}[size_t(tenderDraw(3))]);
        sale.mode = "part";
        // First more than is left after the points (but below the bill): refused.
        if (left < bill && tenderDraw(2) == 0) {
            // From exactly what is left up to just below the bill. With 35.00 left of 60.00 that
            // is 35.00 to 59.99. Paying all that is left is no part either, so the lower end must
            // be refused too.
            const Minor over = left + Minor(tenderDraw(int(std::min<Minor>(bill - left, 1000000))));
            step("  part " + money(o.toMajor(over)) + " typed with " + money(o.toMajor(left)) + " left");
            auto pay = startInBackground(dlg->controller().btnPartialClick());
            // The refused try redeems the points as well, before the part dialog opens. The next
            // try redeems them again and finds the same balance, since the server answers with the
            // morning's points.
            if (!redeemPoints(sale) || !typePart(dlg, over, &pay->done)) return false;
            if (!testenv::waitUntil([&] { return pay->done; })) return fail("part payment", "the refused part hangs"), false;
        }
        // From one minor unit to one below what is left. chooseTender has made sure that at least
        // two are left.
        sale.partPaid = 1 + Minor(tenderDraw(int(std::min<Minor>(left - 1, 1000000))));
        step("  part " + money(o.toMajor(sale.partPaid)) + " paid now");
        auto pay = startInBackground(dlg->controller().btnPartialClick());
        if (!redeemPoints(sale) || !typePart(dlg, sale.partPaid, nullptr)) return false;
        return true;
    }
    if (kind == tCanteen) {
        sale.mode = "wallet";
        sale.customerId = nextName;
        sale.walletBefore = ledger.wallets[sale.phone];
        sale.walletTaken = bill;
        if (!choose("-6")) return fail("tenders", "the canteen wallet is not offered"), false;
        // A till killed in the success dialog of this sale keeps the sale and
        // the balance it took, or neither.
        if (killedChildSale == saleIndex) {
            // The callback runs after this function has returned, so it keeps its own copy. The
            // wallet figures and the customer are set above this point and so are part of it.
            Sale s = sale;
            // Set before the tap, as the success dialog may open while the tap runs.
            onSuccess = [this, s] {
                step("the till dies in the success dialog of the wallet sale");
                // The ledger is written as if the sale had ended normally, with the wallet lowered
                // and the tab gone, and it is saved before the kill. SIGKILL cannot be caught, so
                // nothing after it would be written.
                ledger.sales.push_back(s);
                ledger.wallets[s.phone] = s.walletBefore - s.walletTaken;
                ledger.tabs.erase(ledger.tab);
                customerOfNextSale.clear();
                saveLedger(QString::fromLocal8Bit(std::getenv("VELNA_SCENARIO_LEDGER")));
                ::kill(::getpid(), SIGKILL);
            };
        }
        auto pay = startInBackground(dlg->controller().mainButton());
        CanteenWalletDialog *w = nullptr;
        if (!testenv::waitUntil([&] { return (w = inOpenDialog<CanteenWalletDialog>()) != nullptr; }) || !w)
            return fail("wallet", "the canteen wallet dialog did not open;" + toasts(feedback)), false;
        w->searchText()->setText(QString::fromStdString(sale.phone));
        testenv::run(w->searchCust());
        QPointer<CanteenWalletDialog> guard(w);
        // The pay button is taken as the sign that the wallet was found and covers the bill, which
        // chooseTender has made sure of.
        if (!testenv::waitUntil([&] { return guard && guard->findChild<QWidget *>(QStringLiteral("pay")); }))
            return fail("wallet", "the wallet of " + sale.phone + " with " + money(o.toMajor(sale.walletBefore)) +
                                      " offers no payment of " + money(total)),
                   false;
        step("  wallet " + sale.phone + " holds " + money(o.toMajor(sale.walletBefore)));
        clickButton(w, "pay");
        return true;
    }
    if (kind == tFree) {
        const bool free = tenderDraw(2) == 0;
        sale.mode = free ? "free" : "later";
        if (!choose(free ? "8" : "9")) return fail("tenders", std::string(free ? "FOC" : "pay later") + " is not offered"), false;
        // A mode that settles only a whole bill takes no part: no button, and a tap refused.
        if (m.partialButtonShown())
            return fail("a mode that settles only a whole bill is never a part", sale.mode + " shows the part-payment button"),
                   false;
        // Beyond the hidden button the part tap itself is tried. It has to end by itself, with no
        // part dialog open and no row added.
        const int64_t stored = DBOrder::getCount();
        auto part = startInBackground(dlg->controller().btnPartialClick());
        testenv::waitUntil([&] { return part->done || inOpenDialog<PartialDialog>(); });
        if (inOpenDialog<PartialDialog>() || !part->done || DBOrder::getCount() != stored)
            return fail("a mode that settles only a whole bill is never a part", sale.mode + " opened a part payment"), false;
        step("  its part payment refused");
        // Queued before the tap below, which runs to its end here and would otherwise find no
        // answer for the customer dialog.
        customerAnswer(1 + tenderDraw(5));
        settle(false);
        return true;
    }
    if (kind == tTip) {
        choose("1");
        sale.mode = "cash";
        sale.expected += o.toMajor(sale.tip);
        sale.tendered = cashFor(bill + sale.tip);
        m.setText(PaymentModel::Field::cash, QString::fromStdString(money(sale.tendered)));
        // Read from the model straight after the cash was typed, then checked: with a bill of
        // 100.00, a tip of 12.00 and 200.00 in cash it must be 88.00.
        sale.changeSeen = m.changeAmt;
        if (!near(sale.changeSeen, sale.tendered - o.toMajor(bill + sale.tip), 0))
            return fail("tenders", "change shown " + money(sale.changeSeen) + " for " + money(sale.tendered) + " on " +
                                       money(o.toMajor(bill + sale.tip)) + " with the tip"),
                   false;
        settle(false);
        return true;
    }
    if (kind == tCharges) {
        // Either charge may come out as zero, so a charge typed as nothing is covered too.
        sale.packaging = Minor(tenderDraw(int(o.unit()) * 20));
        sale.delivery = Minor(tenderDraw(int(o.unit()) * 60));
        m.setText(PaymentModel::Field::packaging, QString::fromStdString(money(o.toMajor(sale.packaging))));
        m.setText(PaymentModel::Field::deliveryCharge, QString::fromStdString(money(o.toMajor(sale.delivery))));
        dlg->redraw();
        const Minor due = bill + sale.packaging + sale.delivery;
        sale.expected += o.toMajor(sale.packaging + sale.delivery);
        step("  packaging " + money(o.toMajor(sale.packaging)) + ", delivery " + money(o.toMajor(sale.delivery)));
        // Both charges must show in the dialog's total before anything is paid. A wrong total is
        // reported here and not only later from the stored row.
        if (o.toMinor(m.grandTotal) != due)
            return fail("the bill adds up", "the dialog asks " + money(m.grandTotal) + " for " + money(o.toMajor(bill)) +
                                                " with charges " + money(o.toMajor(sale.packaging + sale.delivery))),
                   false;
        if (tenderDraw(2) == 0) {
            choose("1");
            sale.mode = "cash";
            sale.tendered = cashFor(due);
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(sale.tendered)));
            sale.changeSeen = m.changeAmt;
        } else {
            choose("2");
            sale.mode = "card";
        }
        settle(false);
        return true;
    }
    if (kind == tPart) {
        choose(std::vector<const char *>{"1", "2", "3"}[size_t(tenderDraw(3))]);
        sale.mode = "part";
        if (bill < 2) return fail("part payment", "a bill of " + money(total) + " cannot be paid in part"), false;
        if (tenderDraw(3) == 0) {
            // At least the whole bill and up to five units above it. A part equal to the bill is
            // no part and must be turned down as well.
            const Minor over = bill + Minor(tenderDraw(int(o.unit()) * 5));
            step("  part " + money(o.toMajor(over)) + " typed on a bill of " + money(total));
            auto pay = startInBackground(dlg->controller().btnPartialClick());
            if (!typePart(dlg, over, &pay->done)) return false;
            if (!testenv::waitUntil([&] { return pay->done; })) return fail("part payment", "the refused part hangs"), false;
        }
        sale.partPaid = 1 + Minor(tenderDraw(int(std::min<Minor>(bill - 1, 1000000))));
        step("  part " + money(o.toMajor(sale.partPaid)) + " paid now of " + money(total));
        // Queued after the refused try, so that its answer is still there for the part that is
        // taken.
        customerAnswer(1 + tenderDraw(5));
        auto pay = startInBackground(dlg->controller().btnPartialClick());
        return typePart(dlg, sale.partPaid, nullptr);
    }
    return fail("tenders", "unknown tender " + std::to_string(kind)), false;
}

// A sale stored: the customer's points and wallet follow what it took.
void DayFixture::tenderSettled(const Sale &s)
{
    // The new balances are worked out from those noted before the sale, so settling the same sale
    // twice changes nothing. Points earned by the bill are not added: any balance other than the
    // morning's marks the customer as having redeemed.
    if (s.tender == tPoints || s.tender == tPointsPart) ledger.points[s.phone] = s.pointsBefore - s.pointsRedeemed;
    if (s.tender == tCanteen) ledger.wallets[s.phone] = s.walletBefore - s.walletTaken;
    // The hook belongs to the one sale it was set for, and a later success dialog must not run it.
    onSuccess = nullptr;
}

// What a bill carries beside its lines and charges: the tip on top, the
// points' worth taken off what is left to pay.
Minor DayFixture::addedOnTop(const Json &o) const
{
    // The result can be negative. With a tip of 12.00, points worth 25.00 and a mode's charge of
    // 2.00, at 100 minor units to the unit, it is 1200 - 2500 + 200 = -1100. Members that are
    // absent or do not parse add nothing.
    const Outlet &u = ledger.outlet;
    Minor v = 0;
    const Json tip = inner(o, "tip");
    if (tip.is_object()) v += u.toMinor(numberOf(tip, "tip_amount"));
    const Json points = inner(o, "redeem_points");
    if (points.is_object()) v -= u.toMinor(numberOf(points, "redeem_amount"));
    const Json extra = inner(o, "extra_charges"); // a mode's charge
    if (extra.is_array())
        for (const Json &c : extra) v += u.toMinor(numberOf(c, "charges_value"));
    return v;
}

// The tenders of one sale as stored or sent, against the ledger.
std::string DayFixture::tendersOf(const Json &o, const Sale &s, bool onServer) const
{
    // Returns the first disagreement as a message, or an empty text when all agree. The same
    // checks serve the till's row and the server's copy; onServer leaves out the one member that
    // is not sent.
    const Outlet &u = ledger.outlet;
    const std::string no = "sale " + s.orderNo;
    const Minor grand = u.toMinor(numberOf(o, "grand_total"));
    const std::string mode = textOf(o, "pay_mode");
    const bool parted = textOf(o, "part_payment_flag") == "yes";
    // A sale without another tender is held to one thing here: it must not be marked as a part
    // payment.
    if (s.tender == tNone) {
        if (parted) return no + " paid whole is stored as a part payment";
        return {};
    }
    if (s.fieldShown) {
        // Stays empty when the field is missing altogether, so a field the cashier emptied may be
        // stored as empty or left out. The id is taken from field_id where that is present and
        // from id otherwise.
        std::string sent;
        const Json fields = inner(o, "customer_custom_fields");
        if (fields.is_array())
            for (const Json &f : fields) {
                const std::string id = textOf(f, f.contains("field_id") ? "field_id" : "id");
                if (id == std::to_string(kFieldId)) sent = textOf(f, "value");
            }
        if (sent != s.fieldLeft)
            return no + " carries the customer's Company '" + sent + "', the cashier left '" + s.fieldLeft + "'";
    }
    if (s.tender == tPoints || s.tender == tPointsPart) {
        const Json p = inner(o, "redeem_points");
        if (!p.is_object()) return no + " redeemed " + fixed3(s.pointsRedeemed) + " points and stores none";
        // Checked only when the record has the member at all. It catches points booked on the
        // customer of the billing screen instead of their owner.
        if (o.contains("cust_phone") && textOf(o, "cust_phone") != s.phone)
            return no + " stores the points of " + s.phone + " on customer '" + textOf(o, "cust_name") + "' " +
                   textOf(o, "cust_phone");
        if (std::fabs(numberOf(p, "redeem_points") - s.pointsRedeemed) > 1e-6)
            return no + " stores " + textOf(p, "redeem_points") + " points redeemed, the customer redeemed " +
                   fixed3(s.pointsRedeemed);
        if (u.toMinor(numberOf(p, "redeem_amount")) != s.pointsWorth)
            return no + " stores the points worth " + textOf(p, "redeem_amount") + ", " + fixed3(s.pointsRedeemed) +
                   " points at " + fixed3(s.pointRate) + " are " + money(u.toMajor(s.pointsWorth));
        // Points left: those before less those redeemed, and the bill's own
        // (a point for each unit of the bill).
        const double left = s.pointsBefore - s.pointsRedeemed + u.toMajor(s.billBefore);
        // The points earned count the bill before the redemption: 300 points less 240 redeemed
        // plus a bill of 60.00 leave 120. Both sides are rounded to whole points, so a fraction is
        // no mismatch.
        if (!onServer && std::llround(numberOf(o, "current_bal_loyalty")) != std::llround(left))
            return no + " leaves the customer " + textOf(o, "current_bal_loyalty") + " points, " + fixed3(s.pointsBefore) +
                   " less " + fixed3(s.pointsRedeemed) + " redeemed and " + money(u.toMajor(s.billBefore)) + " earned are " +
                   fixed3(left);
        if (grand != s.billBefore - s.pointsWorth)
            return no + " leaves " + money(u.toMajor(grand)) + " to pay, the bill " + money(u.toMajor(s.billBefore)) +
                   " less the points' " + money(u.toMajor(s.pointsWorth));
    }
    if (s.tender == tPointsPart || s.tender == tPart) {
        if (!parted) return no + " paid in part is stored with part_payment_flag '" + textOf(o, "part_payment_flag") + "'";
        const Json parts = inner(o, "part_payment_amt");
        if (!parts.is_array() || parts.size() != 1) return no + " paid in part stores parts " + textOf(o, "part_payment_amt");
        const Minor paid = u.toMinor(numberOf(parts[0], "amount"));
        const Minor due = u.toMinor(numberOf(o, "part_amt_due"));
        if (paid != s.partPaid)
            return no + " stores " + money(u.toMajor(paid)) + " paid now, the customer paid " + money(u.toMajor(s.partPaid));
        // A part of nothing, or of all that is left, would be a whole payment under another name,
        // so the amount must lie strictly between.
        if (paid <= 0 || paid >= grand) return no + " part of " + money(u.toMajor(paid)) + " on " + money(u.toMajor(grand)) + " left";
        if (paid + due != grand)
            return no + " paid now " + money(u.toMajor(paid)) + " and left " + money(u.toMajor(due)) + " are not the bill " +
                   money(u.toMajor(grand));
        const std::string partMode = textOf(parts[0], "payment_mode");
        if (partMode == "0" || partMode == "-6" || partMode == "8" || partMode == "9" || partMode == "12")
            return no + " has a part in mode " + partMode + ", which settles only a whole bill";
        if (textOf(o, "payment_status") != "unpaid")
            return no + " paid in part is stored as '" + textOf(o, "payment_status") + "'";
        if (u.toMinor(numberOf(o, "cash")) != 0 || u.toMinor(numberOf(o, "return_cash")) != 0)
            return no + " paid in part stores cash " + textOf(o, "cash") + " and change " + textOf(o, "return_cash");
        // Leaves before the cash check at the end, which would not hold for a part payment: it
        // stores neither cash nor change.
        return {};
    }
    if (parted) return no + " paid whole is stored as a part payment";
    if (s.tender == tCanteen) {
        if (mode != "-6") return no + " paid by the wallet stores mode " + mode;
        const Minor after = u.toMinor(numberOf(o, "wallet_bal"));
        // An empty balance is refused by itself and not compared as a number. The amount taken is
        // the stored total, which the next check holds to the bill.
        if (textOf(o, "wallet_bal").empty() || after != s.walletBefore - grand)
            return no + " stores the wallet balance '" + textOf(o, "wallet_bal") + "', " + money(u.toMajor(s.walletBefore)) +
                   " less " + money(u.toMajor(grand)) + " taken";
        if (grand != s.walletTaken)
            return no + " took " + money(u.toMajor(grand)) + " from the wallet, the bill was " + money(u.toMajor(s.walletTaken));
        if (u.toMinor(numberOf(o, "cash")) != 0 || u.toMinor(numberOf(o, "return_cash")) != 0)
            return no + " paid by the wallet stores cash " + textOf(o, "cash") + " and change " + textOf(o, "return_cash");
    }
    if (s.tender == tFree) {
        const std::string want = s.mode == "free" ? "8" : "9";
        if (mode != want) return no + " " + s.mode + " stores mode " + mode;
        if (textOf(o, "is_split") == "yes") return no + " " + s.mode + " is stored as a split";
        if (u.toMinor(numberOf(o, "cash")) != 0 || u.toMinor(numberOf(o, "return_cash")) != 0)
            return no + " " + s.mode + " stores cash " + textOf(o, "cash") + " and change " + textOf(o, "return_cash");
    }
    if (s.tender == tTip) {
        const Json tip = inner(o, "tip");
        if (!tip.is_object() || u.toMinor(numberOf(tip, "tip_amount")) != s.tip)
            return no + " stores the tip " + textOf(o, "tip") + ", the customer gave " + money(u.toMajor(s.tip));
    }
    if (s.tender == tCharges) {
        if (u.toMinor(numberOf(o, "packaging_charge")) != s.packaging || u.toMinor(numberOf(o, "delivery_charge")) != s.delivery)
            return no + " stores packaging " + textOf(o, "packaging_charge") + " and delivery " + textOf(o, "delivery_charge") +
                   ", typed " + money(u.toMajor(s.packaging)) + " and " + money(u.toMajor(s.delivery));
    }
    // Applies to any whole sale in cash, whether it came with points, a tip or typed charges.
    if (s.mode == "cash") {
        // Change is the cash less what was left to pay, never below zero.
        const Minor cash = u.toMinor(numberOf(o, "cash")), back = u.toMinor(numberOf(o, "return_cash"));
        if (back < 0) return no + " gives change " + textOf(o, "return_cash");
        // With 35.00 left to pay, 100.00 in cash and 65.00 in change this holds. The total already
        // has the points taken off and the tip or charges added.
        if (cash - back != grand)
            return no + " cash " + textOf(o, "cash") + " less change " + textOf(o, "return_cash") + " is not what was left " +
                   money(u.toMajor(grand));
    }
    return {};
}

// The members of the tenders on the server as stored. The customer's points
// after the sale are the till's own note; the outbox sends them not.
std::string DayFixture::tendersAgree(const Json &sent, const Json &stored) const
{
    // Compares the two records member by member through the text textOf gives, with no rounding to
    // minor units. The first difference is returned, and an empty text means they agree.
    for (const char *k : {"pay_mode", "payment_status", "wallet_bal", "customer_membership_id", "redeem_points", "tip", "part_payment_flag", "part_payment_amt", "part_amt_due",
                          "packaging_charge", "delivery_charge"})
        if (textOf(sent, k) != textOf(stored, k))
            return "sale " + textOf(stored, "order_no") + " stored " + k + " '" + textOf(stored, k) +
                   "', the server received '" + textOf(sent, k) + "'";
    return {};
}

// The till's copy of each canteen wallet is the ledger's balance.
std::string DayFixture::balancesFollow() const
{
    SQLite::Database &db = DBCuisine::db().database();
    // Goes by the ledger, one lookup for each wallet, so a customer of the till without a ledger
    // wallet is not looked at.
    for (const auto &[phone, bal] : ledger.wallets) {
        SQLite::Statement q(db, "SELECT balance FROM tblcustomer WHERE cust_phone = ?");
        q.bind(1, phone);
        if (!q.executeStep()) continue; // stored with the outlet, before any sale
        const std::string text = q.getColumn(0).getString();
        double v = 0;
        try {
            // stod throws on text that does not start with a number, which is then reported with
            // the stored text rather than ending the run.
            v = std::stod(text);
        } catch (const std::exception &) {
            return "the till's copy of wallet " + phone + " holds '" + text + "'";
        }
        // Compared in minor units, so 120.5 and 120.50 count as the same balance.
        if (ledger.outlet.toMinor(v) != bal)
            return "the till's copy of wallet " + phone + " holds " + text + ", the wallet holds " +
                   money(ledger.outlet.toMajor(bal)) + " after what the sales took";
    }
    return {};
}

} // namespace scen
