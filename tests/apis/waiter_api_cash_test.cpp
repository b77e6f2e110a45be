/*
 * Checks the cash drawer, cash flow and bank deposit calls against the test server, with the clock
 * fixed at a known second. Two tables go through runCases and concentrate on which fields a
 * routine sends or leaves out, given its arguments and the stored terminal and brand settings. A
 * last test makes its calls directly, because it compares toast texts collected over several
 * calls. Settings changed by one case stay in place for the next, so cases that depend on one set
 * it themselves.
 */
#include "apis/waiter_api_cash.h"

#include "endpoint_cases.h"
#include "helper/clock.h"

using namespace endpointcases;

namespace {

class CashApiTest : public EndpointTest {
protected:
    // The base set-up runs first, then the clock member is installed by pointer. It must therefore
    // live as long as the fixture that owns it.
    void SetUp() override
    {
        EndpointTest::SetUp();
        Clock::install(&clock);
    }
    // bankTransfer takes its deposit time from here. The single-digit minute and second show that
    // the text is zero-padded, as in 21:05:09.
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(21, 5, 9))};
};

// Covers when a terminal_id is sent. A terminal given by the caller wins over the stored one, the
// stored one is used when none is given, and an empty text means the field is left out.
TEST_F(CashApiTest, DayBalanceRoutinesSendTheirFieldsByCondition)
{
    using namespace waiterAPI;
    QWidget *ctx = &screen;
    const Json ok = {{"success", 1}};
    const Kinds shown = {"progress", "hide"};
    // daily_balance_id is sent even when empty, unlike terminal_id. The user id is not passed to
    // updateBalance, so the routine adds it.
    const Fields opening = pairWith({{"type", "opening"}, {"user_id", "w3"}, {"balance", "500"}, {"daily_balance_id", ""}});
    // Pairs or unpairs the device by saving or clearing the stored terminal_id. The optional type
    // is written out because both branches of the conditional need a common type.
    auto withTerminal = [](bool paired) { KeyConst::saveString("terminal_id", paired ? std::optional<QString>("T4") : std::nullopt); };
    // Rows that depend on pairing call withTerminal inside their own run function, just before the
    // routine, so rows ahead of them cannot change their outcome. Reply keys such as
    // daily_balance_addded are expected back exactly as spelled.
    std::vector<Case> cases = {
        {"dailybalanceInfo unpaired", "check_daily_bal_add", Reply::json({{"daily_balance_addded", "false"}}),
         [&] { withTerminal(false); return testenv::run(dailybalanceInfo(ctx)); }, pair(),
         {{"daily_balance_addded", "false"}}, shown},
        {"dailybalanceInfo paired", "check_daily_bal_add", Reply::json(ok),
         [&] { withTerminal(true); return testenv::run(dailybalanceInfo(ctx)); }, pairWith({{"terminal_id", "T4"}}), ok,
         shown},
        {"balanceInfo empty terminal", "get_balance", Reply::json({{"total", "10"}}),
         [] { return testenv::run(balanceInfo("")); }, pair(), {{"total", "10"}}},
        {"balanceInfo", "get_balance", Reply::json({{"total", "10"}}), [] { return testenv::run(balanceInfo("T4")); },
         pairWith({{"terminal_id", "T4"}}), {{"total", "10"}}},
        {"cashierbalanceInfo other brand", "get_balance_cashier_wise", Reply::json(ok),
         [] { return testenv::run(cashierbalanceInfo()); }, pair(), ok},
        {"cashierbalanceInfo per-user brand", "get_balance_cashier_wise", Reply::json(ok),
         [] {
             // The user_id field is expected just under this brand; the row above makes the same
             // call without it.
             KeyConst::saveString("brand_id", QStringLiteral("kovri705"));
             const Json r = testenv::run(cashierbalanceInfo());
             // Puts the brand back for the rows that follow. The reply is kept in r first, so the
             // call has completed before the setting changes.
             KeyConst::saveString("brand_id", QStringLiteral("b7"));
             return r;
         },
         pairWith({{"user_id", "w3"}}), ok, {}, "POST", true, std::nullopt, "kovri705"},
        {"balanceSummary", "get_summary_by_end_day_id", Reply::json({{"cash", "5"}}),
         [] { return testenv::run(balanceSummary("88")); }, pairWith({{"balance_id", "88"}}), {{"cash", "5"}}},
        {"getItems", "get_end_day_item_summary_report", Reply::json({{"item_data", Json::array()}}),
         [] { return testenv::run(getItems("2026-03-01 09:00:00", "2026-03-01 21:00:00")); },
         pairWith({{"op_time", "2026-03-01 09:00:00"}, {"cl_time", "2026-03-01 21:00:00"}}),
         {{"item_data", Json::array()}}},
        {"updateBalance opening, paired", "balance_entry", Reply::json({{"success", 1}, {"daily_balance_id", "88"}}),
         [&] { withTerminal(true); return testenv::run(updateBalance(ctx, "opening", "500", "")); },
         [&] { Fields f = opening; f.push_back({"terminal_id", "T4"}); return f; }(),
         {{"success", 1}, {"daily_balance_id", "88"}}, shown},
        {"updateBalance opening, given empty terminal", "balance_entry", Reply::json(ok),
         [&] {
             // The device is paired as T4, but the caller passes an empty terminal. That overrides
             // the stored value, so the expected form is the plain opening one without
             // terminal_id.
             withTerminal(true);
             return testenv::run(updateBalance(ctx, "opening", "500", "", BalanceOptions{.terminalId = QString("")}));
         },
         opening, ok, shown},
        {"updateBalance closing", "balance_entry", Reply::json(ok),
         [&] {
             // Unpaired, so the T9 in the expected form can come only from the options.
             withTerminal(false);
             // The difference is worked out by the caller, 480 - 500 = -20, and passed as text.
             // The reason is empty but given, so it is still sent, whereas the opening rows leave
             // it unset and send no such field. The note counts travel as JSON text in one field.
             return testenv::run(updateBalance(ctx, "closing", "480", "88",
                                               BalanceOptions{.terminalId = QString("T9"), .expactedAmt = QString("500"),
                                                              .diffAmt = QString("-20"), .reason = QString(""),
                                                              .denomination = QString(R"([{"note":100,"count":4}])")}));
         },
         pairWith({{"type", "closing"},
                   {"user_id", "w3"},
                   {"balance", "480"},
                   {"daily_balance_id", "88"},
                   {"terminal_id", "T9"},
                   {"expected_amt", "500"},
                   {"difference_amt", "-20"},
                   {"reason", ""},
                   {"denomination_data", R"([{"note":100,"count":4}])"}}),
         ok, shown},
        {"changeOpeningBal", "update_opening_balance", Reply::json(ok),
         [&] { return testenv::run(changeOpeningBal(ctx, "450", "miscounted")); },
         pairWith({{"user_id", "w3"}, {"balance", "450"}, {"reason", "miscounted"}}), ok, shown},
    };
    runCases(cases);
}

// Covers entries in and out of the cash drawer and the bank deposit calls. Optional values such as
// the pay mode or category type must be missing from the form when they are not given.
TEST_F(CashApiTest, CashFlowAndBankRoutines)
{
    using namespace waiterAPI;
    QWidget *ctx = &screen;
    const Json ok = {{"success", 1}};
    const Kinds shown = {"progress", "hide"};
    // Sent as a JSON body, not as form fields, so the row expects an empty form and this same
    // object. The amount stays a number, 120.5.
    const Json deposit = Json::parse(R"({"restaurant_id":"12","entries":[{"daily_balance_id":"88","amount":120.5}]})");
    // The caller passes just the entry id 61; restaurant, user and role have to be added by the
    // routine.
    const Fields removal = {{"restaurant_id", "12"}, {"user_id", "w3"}, {"cashflow_id", "61"}, {"role", "Cashier"}};
    // addcashFlow leaves out an empty pay mode, and when there is one it goes after cat_id,
    // although the call takes it before. removeCashFlowEntry shows a toast for success 1 and for
    // success 0, but none when the reply has no success field. getCFCategory sends type just when
    // it is given.
    const std::vector<Case> cases = {
        {"addcashFlow without pay mode", "cash_flow_entry", Reply::json(ok),
         [&] { return testenv::run(addcashFlow("dr", "40", "milk", "", "7", ctx)); },
         {{"restaurant_id", "12"}, {"user_id", "w3"}, {"type", "dr"}, {"cash_amt", "40"}, {"description", "milk"},
          {"cat_id", "7"}},
         ok, shown},
        {"addcashFlow with pay mode", "cash_flow_entry", Reply::json(ok),
         [&] { return testenv::run(addcashFlow("cr", "40", "tip", "2", "8", ctx)); },
         {{"restaurant_id", "12"}, {"user_id", "w3"}, {"type", "cr"}, {"cash_amt", "40"}, {"description", "tip"},
          {"cat_id", "8"}, {"pay_mode", "2"}},
         ok, shown},
        {"removeCashFlowEntry done", "merchant_app_delete_cash_flow_entry", Reply::json(ok),
         [&] { return testenv::run(removeCashFlowEntry("61", ctx)); }, removal, ok, {"progress", "hide", "toast"}},
        {"removeCashFlowEntry refused", "merchant_app_delete_cash_flow_entry", Reply::json({{"success", 0}}),
         [&] { return testenv::run(removeCashFlowEntry("61", ctx)); }, removal, {{"success", 0}},
         {"progress", "hide", "toast"}},
        {"removeCashFlowEntry without success", "merchant_app_delete_cash_flow_entry", Reply::json({{"x", 1}}),
         [&] { return testenv::run(removeCashFlowEntry("61", ctx)); }, removal, {{"x", 1}}, shown},
        {"getCFCategory all", "get_cash_flow_category", Reply::json(Json::array()),
         [&] { return testenv::run(cuisineDishAPI::getCFCategory(ctx)); }, {{"restaurant_id", "12"}}, Json::array()},
        {"getCFCategory cash in", "get_cash_flow_category", Reply::json(Json::array()),
         [&] { return testenv::run(cuisineDishAPI::getCFCategory(ctx, QString("1"))); },
         {{"restaurant_id", "12"}, {"type", "1"}}, Json::array()},
        {"getDepositData", "get_date_wise_data_for_bank_deposit", Reply::json(Json::array()),
         [] { return testenv::run(getDepositData("2026-03-01", "2026-03-02")); },
         pairWith({{"start_date", "2026-03-01"}, {"end_date", "2026-03-02"}}), Json::array()},
        {"sendBankDeposit", "add_advance_bank_deposit", Reply::json(ok),
         [&] { return testenv::run(sendBankDeposit(deposit, ctx)); }, {}, ok, shown, "POST", true, deposit},
        {"getBankHistory", "bank_deposite_history", Reply::json(Json::array()),
         [&] { return testenv::run(getBankHistory(ctx)); }, pair(), Json::array(), shown},
        {"deleteBankDeposite", "delete_bank_deposite_entry", Reply::json(ok),
         [&] { return testenv::run(deleteBankDeposite("88", "2026-03-01 20:00:00", ctx)); },
         pairWith({{"daily_balance_id", "88"}, {"deposite_time", "2026-03-01 20:00:00"}}), ok, shown},
        {"bankTransfer", "update_bank_deposite", Reply::json(ok),
         [&] { return testenv::run(bankTransfer("300", "to bank", ctx)); },
         pairWith({{"user_id", "w3"}, {"deposite_time", "2026-03-01 21:05:09"}, {"bank_deposite", "300"},
                   {"note", "to bank"}}),
         ok, shown},
    };
    runCases(cases);
}

// The table above checks that a deletion shows a toast; this test checks which text it is.
// Feedback is not cleared between the four deletions, so their toasts gather in call order.
TEST_F(CashApiTest, DeletionOutcomeToastsAndOfflineMessages)
{
    using namespace waiterAPI;
    server.setReply("merchant_app_delete_cash_flow_entry", Reply::json({{"success", 1}}));
    testenv::run(removeCashFlowEntry("61", &screen));
    server.setReply("merchant_app_delete_cash_flow_entry", Reply::json({{"success", 0}}));
    testenv::run(removeCashFlowEntry("61", &screen));
    // After a failed request nobody knows whether the entry was deleted, so the expected toast is
    // the unknown outcome text and not Delete failed.
    server.setReply("merchant_app_delete_cash_flow_entry", Reply::html(500));
    testenv::run(removeCashFlowEntry("61", &screen));
    // From here on nothing reaches the server, so the reply set above no longer matters.
    net.setOffline();
    EXPECT_EQ(testenv::run(removeCashFlowEntry("61", &screen)), api::noNetwork());
    // One text for each call, in order: success 1, success 0, HTTP 500 and offline.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Delete Successfully", "Delete failed", unknown(), noNet()}));

    // Drops the events of the deletions, so the last check sees just the two calls below.
    feedback.events.clear();
    EXPECT_EQ(testenv::run(balanceInfo("T4")), api::noNetwork());
    EXPECT_EQ(testenv::run(getBankHistory(&screen)), api::noNetwork());
    // balanceInfo takes no screen and shows nothing offline, so these three events belong to
    // getBankHistory.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "toast"}));
}

} // namespace
