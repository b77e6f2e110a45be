#pragma once
// The scenario driver: one day at the till fixed by a seed. See
// scenario_day_test.cpp for what a day is; scenario_day.cpp plays it.

#include "order_book_server.h"
#include "scenario_ledger.h"

#include "helper/clock.h"
#include "rules/payment_integrate_helper.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/recording_multi_window.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <random>
#include <string>
#include <vector>

class PaymentDialog;
class PlaceOrder;
class PlaceOrderProvider;
class PlaceOrderState;

namespace scen {

class DayFixture : public ::testing::Test {
public:
    DayFixture();
    ~DayFixture() override;

protected:
    void SetUp() override;
    void TearDown() override;

    void playDay(uint64_t seed);

    // --- the steps ---------------------------------------------------------------
    void punchTile();
    void scan();
    void cartCode();
    void plus();
    void minus();
    void lineDiscount();
    void billDiscount();
    void switchTab();
    void chooseCustomer();
    void checkout();
    // The split dialog the payment dialog opens: 2-3 parts of cash, card, UPI.
    bool payInParts(PaymentDialog *dlg, Sale &sale);
    // A first try that fails (numbering refused, a terminal's start refused
    // or dropped, the terminal declining); false when a rule broke.
    bool tryThatFails(PaymentDialog *dlg, int fault);
    void upload(bool faults);

    // --- the checks (after every step) ---------------------------------------------
    void checkCart(const char *after);
    void checkStoredSales();
    void checkServer(bool allSent);
    std::string addsUp(const FakeOutletServer::Json &order) const;
    std::string partsOf(const FakeOutletServer::Json &order, const Sale &sale) const;

    // --- the roads after the sale (scenario_after.cpp) -----------------------------------
    // At the end of the day, on some days: returns, refunds, cancels, updates,
    // completed part payments and reorders through the order detail screen,
    // from this till and from a second till holding an earlier copy.
    void roadsAfterTheSale();
    struct AfterRoads;

    // --- driver ------------------------------------------------------------------------
    // A step as a line of the day's script.
    void step(const std::string &line);
    // A broken rule: the seed, the steps so far and the check.
    void fail(const std::string &check, const std::string &detail);
    bool failed() const { return m_failed; }
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    std::string money(double v) const;
    bool near(double a, double b, int units) const;

    PlaceOrderState &st();
    void openScreen();
    void planOutlet();
    void storeOutlet();
    void playKilledTill(int afterSale);
    void saveLedger(const QString &path) const;
    bool loadLedger(const QString &path);

    uint64_t seed = 0;
    std::mt19937_64 rng;
    // How the bill is paid, drawn apart so that days paid in one tender stay
    // the days they were before the split parts came in.
    std::mt19937_64 payRng;
    Ledger ledger;
    std::vector<std::string> steps;
    bool m_failed = false;
    bool verbose = false;
    std::string customerOfNextSale;

    ManualClock clock;
    FakeConnectivity net;
    RecordingFeedback feedback;
    RecordingMultiWindow windows;
    OrderBookServer outlet;
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<PlaceOrder> screen;
    paymentdialogs::Openers savedPayOpeners;
    // The card terminal's dialog: what it answers (nothing: declined).
    struct Terminal : PaymentDialogs {
        std::optional<QString> answer;
        int shown = 0;
        QCoro::Task<std::optional<QString>> onlineTrans(QWidget *, QString, QString, QString, QString, Json, QString) override
        {
            ++shown;
            std::optional<QString> a = answer;
            co_return a;
        }
        QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *) override { co_return std::nullopt; }
    } terminal;
    PaymentDialogs *savedTerminal = nullptr;
    // The terminal's start at the outlet: 0 accepted, 1 refused, 2 dropped.
    int terminalStart = 0;
};

} // namespace scen
