// The payment dialog's other tenders and charges on a scenario day: the
// customer's own points redeemed through the real loyalty dialog (the outlet
// server holding their balance; now and then the customer's record carries
// a custom field the cashier keeps or empties), the canteen wallet through its dialog over
// the till's copy of the balance, free and pay-later bills, a tip from the
// tip dialog, packaging and delivery charges typed in the dialog, and part
// payments through the part dialog. What was tendered is the ledger's; the
// checks hold the stored row and the server's copy to it.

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
#include "ui/common/trevko_text_field.h"
#include "provider/place_order_link.h"
#include "screens/placeorder/place_order_state.h"
#include "ui/loyalty/cust_loyalty_dialog.h"
#include "ui/orderactions/tip_dialog.h"
#include "ui/placeorder/part_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/wallet/canteen_wallet_dialog.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QLineEdit>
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

template <typename T>
T *openOf()
{
    for (DialogHost *h : DialogHost::openHosts()) {
        if (auto *c = qobject_cast<T *>(h->content())) return c;
        if (auto *c = h->findChild<T *>()) return c;
    }
    return nullptr;
}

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

// Types into a field as the cashier's keys would (its input rules run).
void typeInto(QLineEdit *line, const QString &text)
{
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

std::string pointsPhone(int n) { return "98765" + std::string(4, '0') + std::to_string(n); }
std::string walletPhone(int n) { return "91234" + std::string(4, '0') + std::to_string(n); }

const char *kTenderNames[] = {"",           "own points, then cash", "own points, part paid", "canteen wallet",
                              "free or later", "tip, then cash",     "packaging and delivery charges",
                              "part payment"};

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
    tenderRng.seed(seed ^ 0x74656e6465727321ull);
    fieldRng.seed(seed ^ 0x6669656c64733a29ull);
    tenderDay = std::bernoulli_distribution(0.5)(tenderRng);
    if (const char *t = std::getenv("VELNA_SCENARIO_TENDERS"); t && *t) tenderDay = std::atoi(t) != 0;
    const Outlet &o = ledger.outlet;
    for (int n = 1; n <= 5; ++n) ledger.points[pointsPhone(n)] = double(1 + tenderDraw(o.decimals == 3 ? 150 : 1500));
    for (int n = 1; n <= 3; ++n) ledger.wallets[walletPhone(n)] = o.unit() * Minor(50 + tenderDraw(4000));
    auto before = outlet.other;
    outlet.other = [this, before](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint == QLatin1String("search_customer")) {
            const std::string phone = r.field(QStringLiteral("search")).toStdString();
            Json list = Json::array();
            for (int n = 1; n <= 5; ++n)
                if (pointsPhone(n) == phone) {
                    // Each customer redeems once a day, so the server's copy
                    // is the balance the day began with.
                    list.push_back(Json{{"id", std::to_string(700 + n)},
                                        {"name", "Customer " + std::to_string(n)},
                                        {"phone_no", phone},
                                        {"points", std::to_string(int64_t(pointsAtStart.at(phone)))}});
                    if (!fieldOnLookup.empty())
                        list.back()["customer_custom_fields"] = Json::array(
                            {Json{{"field_id", kFieldId}, {"field_belongs_to", "customer"}, {"value", fieldOnLookup}}});
                }
            return OrderBookServer::Reply::json(list);
        }
        if (r.endpoint == QLatin1String("send_otp_for_loyalty_redemption") ||
            r.endpoint == QLatin1String("verify_otp_for_loyalty_redemption"))
            return OrderBookServer::Reply::json(Json{{"success", 1}});
        return before ? before(r) : std::nullopt;
    };
    pointsAtStart = ledger.points;
}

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
        card.currentBalance = QString::fromStdString(money(o.toMajor(ledger.wallets[walletPhone(n)])));
        c.cardData = std::vector<CardPojo>{card};
        DBCustomer::addCust(c);
    }
    KeyConst::saveVal(QStringLiteral("canteen"), false);
}

std::string DayFixture::tenderName(int kind) const { return kTenderNames[kind]; }

int DayFixture::chooseTender(const Cart &c)
{
    if (!tenderDay) return tNone;
    // A killed till's last sale is now and then a wallet sale, which it dies in.
    const bool dies = killedChildSale == saleIndex && tenderDraw(2) == 0;
    if (!dies && !std::bernoulli_distribution(0.5)(tenderRng)) return tNone;
    int kind = dies ? int(tCanteen) : 1 + tenderDraw(tKinds - 1);
    if (outletSwitched && (kind == tPoints || kind == tPointsPart || kind == tCanteen)) return tNone;
    const Outlet &o = ledger.outlet;
    const Minor bill = o.toMinor(ledger.total(c));
    nextRate = double(std::vector<int>{1, 2, 4}[size_t(tenderDraw(3))]);
    nextPhone.clear();
    if (kind == tPoints || kind == tPointsPart) {
        // A customer who has not redeemed today; a part needs some left to pay.
        std::vector<int> free;
        for (int n = 1; n <= 5; ++n)
            if (ledger.points[pointsPhone(n)] == pointsAtStart[pointsPhone(n)]) free.push_back(n);
        if (free.empty()) return tNone;
        const int n = free[size_t(tenderDraw(int(free.size())))];
        nextPhone = pointsPhone(n);
        const double worth = std::min(ledger.points[nextPhone], o.toMajor(bill) * nextRate) / nextRate;
        if (kind == tPointsPart && bill - o.toMinor(worth) < 2) kind = tPoints;
        step("customer " + std::to_string(n) + " chosen (" + fixed3(ledger.points[nextPhone]) + " points)");
        CustomerPojo cust;
        cust.id = QString::number(n);
        cust.name = QStringLiteral("Customer %1").arg(n);
        cust.phoneNo = QString::fromStdString(nextPhone);
        DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(cust));
        if (PlaceOrderGlobals::saleCustomer)
            DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
        testenv::run(st().kbCustomer());
        customerOfNextSale = cust.name->toStdString();
    }
    if (kind == tCanteen) {
        std::vector<int> able;
        for (int n = 1; n <= 3; ++n)
            if (ledger.wallets[walletPhone(n)] >= bill + 2 * o.unit()) able.push_back(n);
        if (able.empty()) return tNone;
        const int n = able[size_t(tenderDraw(int(able.size())))];
        nextPhone = walletPhone(n);
        nextName = "Wallet " + std::to_string(n);
    }
    return kind;
}

std::string DayFixture::fixed3(double v) const
{
    std::ostringstream s;
    s << v;
    return s.str();
}

void DayFixture::tenderSettings(int kind, bool on)
{
    switch (kind) {
    case tPoints:
    case tPointsPart:
        KeyConst::saveString(QStringLiteral("amount_point"), on ? QString::number(nextRate) : QString());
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
    if (kind != tTip) return true;
    const Outlet &o = ledger.outlet;
    TipDialog *d = nullptr;
    if (!testenv::waitUntil([&] { return (d = openOf<TipDialog>()) != nullptr; }) || !d)
        return fail("tip", "the tip dialog did not open"), false;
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
    const Outlet &o = ledger.outlet;
    PartialDialog *pd = nullptr;
    if (!testenv::waitUntil([&] { return (pd = openOf<PartialDialog>()) != nullptr; }) || !pd)
        return fail("part payment", "the part dialog did not open;" + toasts(feedback)), false;
    // Rows stored before (other counters' sales are rows of this till too).
    const int64_t stored = DBOrder::getCount();
    pd->field()->setText(QString::fromStdString(money(o.toMajor(amount))));
    pd->submit();
    if (!refusedDone) return true;
    // Refused: the tap ends with no part kept, nothing stored, the dialog open.
    QPointer<PaymentDialog> guard(dlg);
    testenv::waitUntil([&] { return *refusedDone || !guard || guard->model().partArray.has_value(); });
    if (!guard || guard->model().partArray || DBOrder::getCount() != stored || openOf<PaymentDialog>() != guard.data())
        return fail("no part exceeds what was left", "a part of " + money(o.toMajor(amount)) + " was taken;" + toasts(feedback)),
               false;
    return true;
}

// The real loyalty dialog: the sale's customer found on the server, all the
// points the bill can take redeemed, the code sent and given.
bool DayFixture::redeemPoints(Sale &sale)
{
    CustLoyaltyDialog *d = nullptr;
    if (!testenv::waitUntil([&] { return (d = openOf<CustLoyaltyDialog>()) != nullptr; }) || !d)
        return fail("points", "the loyalty dialog did not open;" + toasts(feedback)), false;
    QPointer<CustLoyaltyDialog> guard(d);
    if (sale.fieldShown) {
        const QString brought = QString::fromStdString(fieldOnLookup);
        QLineEdit *field = nullptr;
        if (!testenv::waitUntil([&] {
                if (guard)
                    for (QLineEdit *e : guard->findChildren<QLineEdit *>())
                        if (e->text() == brought) field = e;
                return field != nullptr;
            }))
            return fail("points", "the loyalty dialog never showed the customer's field '" + fieldOnLookup + "'"), false;
        if (sale.fieldLeft.empty()) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
        }
    }
    if (!testenv::waitUntil([&] { return guard && guard->findChild<QWidget *>(QStringLiteral("redeemPay")); }))
        return fail("points", "the loyalty dialog offers no redemption for " + sale.phone + ";" + toasts(feedback)), false;
    if (!clickButton(d, "redeemPay")) return fail("points", "no redeem button"), false;
    if (!testenv::waitUntil([&] { return guard && guard->codeStage(); }))
        return fail("points", "the code was not sent;" + toasts(feedback)), false;
    if (auto *otp = d->findChild<TrevkoTextField *>(QStringLiteral("otp")); otp && otp->lineEdit())
        typeInto(otp->lineEdit(), QStringLiteral("4321"));
    testenv::run(d->verify());
    if (!testenv::waitUntil([&] { return !guard || !openOf<CustLoyaltyDialog>(); }))
        return fail("points", "the loyalty dialog stayed open after the code;" + toasts(feedback)), false;
    return true;
}

bool DayFixture::payOtherTender(PaymentDialog *dlg, Sale &sale, int kind)
{
    tenderTasks.clear();
    auto startInBackground = [this](QCoro::Task<void> task) {
        std::shared_ptr<Running> bg = inBackground(std::move(task));
        tenderTasks.push_back(bg);
        return bg;
    };
    PaymentModel &m = dlg->model();
    const Outlet &o = ledger.outlet;
    const double total = m.grandTotal;
    const Minor bill = o.toMinor(total) - sale.tip;
    sale.tender = kind;
    sale.phone = nextPhone;
    auto choose = [&](const char *id) {
        for (size_t i = 0; i < m.payModes.size(); ++i)
            if (m.payModes[i].id == QString::fromLatin1(id)) {
                if (!(m.selMode && m.selMode->id == m.payModes[i].id)) m.tapPayMode(i);
                dlg->redraw();
                return true;
            }
        return false;
    };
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
            f.isRequired = 0;
            DBCustFields::deleteAll();
            DBCustFields::addField(f);
            fieldOnLookup = "Firm " + std::to_string(saleIndex + 1);
            sale.fieldShown = true;
            if (std::bernoulli_distribution(0.6)(fieldRng)) sale.fieldLeft = fieldOnLookup;
            step(sale.fieldLeft.empty() ? "  the customer's Company '" + fieldOnLookup + "' emptied in the loyalty dialog"
                                        : "  the customer's Company '" + fieldOnLookup + "' kept in the loyalty dialog");
            fieldDefined = std::shared_ptr<void>(nullptr, [this](void *) {
                DBCustFields::deleteAll();
                fieldOnLookup.clear();
            });
        }
        sale.pointRate = nextRate;
        sale.pointsBefore = ledger.points[sale.phone];
        sale.billBefore = bill;
        sale.pointsRedeemed = std::min(sale.pointsBefore, o.toMajor(bill) * nextRate);
        sale.pointsWorth = o.toMinor(sale.pointsRedeemed / nextRate);
        const Minor left = bill - sale.pointsWorth;
        sale.expected -= o.toMajor(sale.pointsWorth);
        step("  " + fixed3(sale.pointsRedeemed) + " of " + fixed3(sale.pointsBefore) + " points at " + fixed3(nextRate) +
             " a unit, " + money(o.toMajor(left)) + " left to pay");
        if (kind == tPoints) {
            choose("1");
            sale.mode = "cash";
            // The cash is typed for the bill before the points are known.
            sale.tendered = cashFor(bill);
            m.setText(PaymentModel::Field::cash, QString::fromStdString(money(sale.tendered)));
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
            const Minor over = left + Minor(tenderDraw(int(std::min<Minor>(bill - left, 1000000))));
            step("  part " + money(o.toMajor(over)) + " typed with " + money(o.toMajor(left)) + " left");
            auto pay = startInBackground(dlg->controller().btnPartialClick());
            if (!redeemPoints(sale) || !typePart(dlg, over, &pay->done)) return false;
            if (!testenv::waitUntil([&] { return pay->done; })) return fail("part payment", "the refused part hangs"), false;
        }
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
            Sale s = sale;
            onSuccess = [this, s] {
                step("the till dies in the success dialog of the wallet sale");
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
        if (!testenv::waitUntil([&] { return (w = openOf<CanteenWalletDialog>()) != nullptr; }) || !w)
            return fail("wallet", "the canteen wallet dialog did not open;" + toasts(feedback)), false;
        w->searchText()->setText(QString::fromStdString(sale.phone));
        testenv::run(w->searchCust());
        QPointer<CanteenWalletDialog> guard(w);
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
        const int64_t stored = DBOrder::getCount();
        auto part = startInBackground(dlg->controller().btnPartialClick());
        testenv::waitUntil([&] { return part->done || openOf<PartialDialog>(); });
        if (openOf<PartialDialog>() || !part->done || DBOrder::getCount() != stored)
            return fail("a mode that settles only a whole bill is never a part", sale.mode + " opened a part payment"), false;
        step("  its part payment refused");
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
        sale.changeSeen = m.changeAmt;
        if (!near(sale.changeSeen, sale.tendered - o.toMajor(bill + sale.tip), 0))
            return fail("tenders", "change shown " + money(sale.changeSeen) + " for " + money(sale.tendered) + " on " +
                                       money(o.toMajor(bill + sale.tip)) + " with the tip"),
                   false;
        settle(false);
        return true;
    }
    if (kind == tCharges) {
        sale.packaging = Minor(tenderDraw(int(o.unit()) * 20));
        sale.delivery = Minor(tenderDraw(int(o.unit()) * 60));
        m.setText(PaymentModel::Field::packaging, QString::fromStdString(money(o.toMajor(sale.packaging))));
        m.setText(PaymentModel::Field::deliveryCharge, QString::fromStdString(money(o.toMajor(sale.delivery))));
        dlg->redraw();
        const Minor due = bill + sale.packaging + sale.delivery;
        sale.expected += o.toMajor(sale.packaging + sale.delivery);
        step("  packaging " + money(o.toMajor(sale.packaging)) + ", delivery " + money(o.toMajor(sale.delivery)));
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
            const Minor over = bill + Minor(tenderDraw(int(o.unit()) * 5));
            step("  part " + money(o.toMajor(over)) + " typed on a bill of " + money(total));
            auto pay = startInBackground(dlg->controller().btnPartialClick());
            if (!typePart(dlg, over, &pay->done)) return false;
            if (!testenv::waitUntil([&] { return pay->done; })) return fail("part payment", "the refused part hangs"), false;
        }
        sale.partPaid = 1 + Minor(tenderDraw(int(std::min<Minor>(bill - 1, 1000000))));
        step("  part " + money(o.toMajor(sale.partPaid)) + " paid now of " + money(total));
        customerAnswer(1 + tenderDraw(5));
        auto pay = startInBackground(dlg->controller().btnPartialClick());
        return typePart(dlg, sale.partPaid, nullptr);
    }
    return fail("tenders", "unknown tender " + std::to_string(kind)), false;
}

// A sale stored: the customer's points and wallet follow what it took.
void DayFixture::tenderSettled(const Sale &s)
{
    if (s.tender == tPoints || s.tender == tPointsPart) ledger.points[s.phone] = s.pointsBefore - s.pointsRedeemed;
    if (s.tender == tCanteen) ledger.wallets[s.phone] = s.walletBefore - s.walletTaken;
    onSuccess = nullptr;
}

// What a bill carries beside its lines and charges: the tip on top, the
// points' worth taken off what is left to pay.
Minor DayFixture::addedOnTop(const Json &o) const
{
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
    const Outlet &u = ledger.outlet;
    const std::string no = "sale " + s.orderNo;
    const Minor grand = u.toMinor(numberOf(o, "grand_total"));
    const std::string mode = textOf(o, "pay_mode");
    const bool parted = textOf(o, "part_payment_flag") == "yes";
    if (s.tender == tNone) {
        if (parted) return no + " paid whole is stored as a part payment";
        return {};
    }
    if (s.fieldShown) {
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
        if (std::fabs(numberOf(p, "redeem_points") - s.pointsRedeemed) > 1e-6)
            return no + " stores " + textOf(p, "redeem_points") + " points redeemed, the customer redeemed " +
                   fixed3(s.pointsRedeemed);
        if (u.toMinor(numberOf(p, "redeem_amount")) != s.pointsWorth)
            return no + " stores the points worth " + textOf(p, "redeem_amount") + ", " + fixed3(s.pointsRedeemed) +
                   " points at " + fixed3(s.pointRate) + " are " + money(u.toMajor(s.pointsWorth));
        // Points left: those before less those redeemed, and the bill's own
        // (a point for each unit of the bill).
        const double left = s.pointsBefore - s.pointsRedeemed + u.toMajor(s.billBefore);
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
        return {};
    }
    if (parted) return no + " paid whole is stored as a part payment";
    if (s.tender == tCanteen) {
        if (mode != "-6") return no + " paid by the wallet stores mode " + mode;
        const Minor after = u.toMinor(numberOf(o, "wallet_bal"));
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
    if (s.mode == "cash") {
        // Change is the cash less what was left to pay, never below zero.
        const Minor cash = u.toMinor(numberOf(o, "cash")), back = u.toMinor(numberOf(o, "return_cash"));
        if (back < 0) return no + " gives change " + textOf(o, "return_cash");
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
    for (const auto &[phone, bal] : ledger.wallets) {
        SQLite::Statement q(db, "SELECT balance FROM tblcustomer WHERE cust_phone = ?");
        q.bind(1, phone);
        if (!q.executeStep()) continue; // stored with the outlet, before any sale
        const std::string text = q.getColumn(0).getString();
        double v = 0;
        try {
            v = std::stod(text);
        } catch (const std::exception &) {
            return "the till's copy of wallet " + phone + " holds '" + text + "'";
        }
        if (ledger.outlet.toMinor(v) != bal)
            return "the till's copy of wallet " + phone + " holds " + text + ", the wallet holds " +
                   money(ledger.outlet.toMajor(bal)) + " after what the sales took";
    }
    return {};
}

} // namespace scen
