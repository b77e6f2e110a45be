/*
 * Checks the terminal, wallet and appointment API calls against the test server, with a fixed
 * clock. Tables of cases go through runCases, which compares the request sent, the value returned
 * and the feedback shown. Terminal routines return structs, so the summary overloads first turn
 * them into Json that a table can compare. The booking cases also report three stored settings
 * with the reply. Settings, feedback and the offline switch are shared state, so the order of
 * steps inside a test matters.
 */
#include "apis/appointment_api.h"
#include "apis/terminal_api.h"
#include "apis/wallet_api.h"

#include "endpoint_cases.h"
#include "helper/clock.h"

using namespace endpointcases;

namespace {

// Flattens a terminal to its id and invoice prefix. A missing terminal gives the text none and a
// missing field gives a dash, so a failing comparison shows which of the two was absent.
Json summary(const std::optional<TerminalPojo> &t)
{
    if (!t) return "none";
    return {{"id", t->id ? ss(*t->id) : "-"}, {"prefix", t->invoicePrefix ? ss(*t->invoicePrefix) : "-"}};
}
// Keeps the order of the list, so dropped or reordered terminals show up in the comparison. An
// empty list gives an empty array, not the text none.
Json summary(const std::vector<TerminalPojo> &list)
{
    Json out = Json::array();
    // t converts to std::optional here, so this calls the overload for a single terminal.
    for (const auto &t : list) out.push_back(summary(t));
    return out;
}
// Reuses the terminal overload, so a refused bind shows none next to its inUse flag and reason.
Json summary(const terminalAPI::TerminalBindResult &r)
{
    return {{"terminal", summary(r.terminal)}, {"inUse", r.inUse}, {"reason", ss(r.reason)}};
}

class TerminalWalletApiTest : public EndpointTest {
protected:
    void SetUp() override
    {
        EndpointTest::SetUp();
        // Clock receives a pointer to the member below, so the clock has to live as long as the
        // fixture is in use. GoogleTest builds a new fixture for each test, which gives each test
        // its own clock.
        Clock::install(&clock);
    }
    // The same moment as the text 2026-03-01 12:30:05 that the wallet cases pass as transaction
    // time.
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 30, 5))};
};

TEST_F(TerminalWalletApiTest, TerminalRoutinesSendTheirFieldsAndReadOnlyGoodReplies)
{
    using namespace terminalAPI;
    // The id is a number in the reply but is expected as the text "3" after reading.
    const Json t1 = {{"id", 3}, {"outlet_id", "12"}, {"invoice_prefix", "T1-"}};
    const Json none = "none";
    // Bad replies must give an empty result instead of an error. In the first row the bare 5 is
    // skipped, while the map with just an id is kept and shows a dash for its prefix. Success
    // counts as number 1 or as text "1"; with 0 the terminal is ignored even though the reply
    // contains one. terminalBind drops the reason when it succeeds, sets inUse from the message
    // in_use, and reads a null reason as empty text.
    const std::vector<Case> cases = {
        {"getTerminals skips elements that are not maps", "get_terminals",
         Reply::json({{"terminals", Json::array({t1, 5, {{"id", "4"}}})}}),
         [&] { return summary(testenv::run(getTerminals("12"))); }, {{"restaurant_id", "12"}},
         Json::array({{{"id", "3"}, {"prefix", "T1-"}}, {{"id", "4"}, {"prefix", "-"}}})},
        {"getTerminals without a list", "get_terminals", Reply::json({{"terminals", "x"}, {"success", 1}}),
         [&] { return summary(testenv::run(getTerminals("12"))); }, {{"restaurant_id", "12"}}, Json::array()},
        {"getTerminals failed", "get_terminals", Reply::html(500),
         [&] { return summary(testenv::run(getTerminals("12"))); }, {{"restaurant_id", "12"}}, Json::array()},
        {"getTerminalByDevice number 1", "get_terminal_by_device", Reply::json({{"success", 1}, {"terminal", t1}}),
         [&] { return summary(testenv::run(getTerminalByDevice("PC-1"))); }, {{"device_id", "PC-1"}},
         {{"id", "3"}, {"prefix", "T1-"}}},
        {"getTerminalByDevice text 1", "get_terminal_by_device", Reply::json({{"success", "1"}, {"terminal", t1}}),
         [&] { return summary(testenv::run(getTerminalByDevice("PC-1"))); }, {{"device_id", "PC-1"}},
         {{"id", "3"}, {"prefix", "T1-"}}},
        {"getTerminalByDevice refused", "get_terminal_by_device", Reply::json({{"success", 0}, {"terminal", t1}}),
         [&] { return summary(testenv::run(getTerminalByDevice("PC-1"))); }, {{"device_id", "PC-1"}}, none},
        {"getTerminalByDevice terminal not a map", "get_terminal_by_device",
         Reply::json({{"success", 1}, {"terminal", nullptr}}),
         [&] { return summary(testenv::run(getTerminalByDevice("PC-1"))); }, {{"device_id", "PC-1"}}, none},
        {"terminalAdd", "terminal_add", Reply::json({{"success", 1}, {"terminal", t1}}),
         [&] { return summary(testenv::run(terminalAdd("12", "PC-1"))); },
         {{"restaurant_id", "12"}, {"device_id", "PC-1"}}, {{"id", "3"}, {"prefix", "T1-"}}},
        {"terminalBind", "terminal_bind", Reply::json({{"success", 1}, {"terminal", t1}, {"reason", "ignored"}}),
         [&] { return summary(testenv::run(terminalBind("3", "PC-1"))); },
         {{"terminal_id", "3"}, {"device_id", "PC-1"}},
         {{"terminal", {{"id", "3"}, {"prefix", "T1-"}}}, {"inUse", false}, {"reason", ""}}},
        {"terminalBind in use", "terminal_bind",
         Reply::json({{"success", 0}, {"message", "in_use"}, {"reason", "x"}}),
         [&] { return summary(testenv::run(terminalBind("3", "PC-1"))); },
         {{"terminal_id", "3"}, {"device_id", "PC-1"}}, {{"terminal", none}, {"inUse", true}, {"reason", "x"}}},
        {"terminalBind refused", "terminal_bind", Reply::json({{"success", 0}, {"reason", nullptr}}),
         [&] { return summary(testenv::run(terminalBind("3", "PC-1"))); },
         {{"terminal_id", "3"}, {"device_id", "PC-1"}}, {{"terminal", none}, {"inUse", false}, {"reason", ""}}},
    };
    runCases(cases);
}

TEST_F(TerminalWalletApiTest, WalletRoutinesSendTheirFields)
{
    using namespace walletAPI;
    QWidget *ctx = &screen;
    // searchFoodCourtCust takes just the phone number; the food court id it sends comes from this
    // setting.
    KeyConst::saveString("foodcourt_uniq_id", QStringLiteral("fc9"));
    const Kinds shown = {"progress", "hide"};
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    // The form has the dates first and the customer last, although the calls take the customer
    // first.
    const Fields ledger = {{"start_date", "2026-02-01"}, {"end_date", "2026-02-28"}, {"customer_id", "31"}};
    // An empty membership id is still sent. outlet_id and user_id are not arguments of addBalance,
    // so the routine has to supply them itself.
    const Fields balance = {{"customer_id", "31"},   {"customer_membership_id", ""}, {"amount", "50.00"},
                            {"transaction_date_time", "2026-03-01 12:30:05"},
                            {"outlet_id", "12"},     {"user_id", "w3"},              {"payment_mode", "store_credit"}};
    // A refund sends the same fields as a top-up plus an order_id of 0, which the caller does not
    // pass.
    Fields refund = balance;
    refund.push_back({"order_id", "0"});
    // Lies under the test server's base address, so ledgerPDF may hand it back. The file address
    // in a later row is refused, and there the whole reply is replaced by success 0.
    const QString pdf = server.baseUrl() + "files/ledger.pdf";
    // searchCustomer tells an absent value from an empty one: an empty customer id is left out,
    // while a search text that is given but empty is sent. Failures also differ by routine. After
    // HTTP 500 ledgerPDF returns api::failed() and shows a toast, but addBalance after HTTP 404
    // returns api::unknownOutcome() without one, as it cannot tell whether the balance was
    // changed.
    const std::vector<Case> cases = {
        {"searchCustomer outlet only", "search_customer_by_number_membership", Reply::json({{"success", 1}}),
         [&] { return testenv::run(searchCustomer("", ctx)); }, {{"outlet_id", "12"}}, {{"success", 1}}},
        {"searchCustomer with id, search text and progress", "search_customer_by_number_membership",
         Reply::json({{"success", 1}}),
         [&] { return testenv::run(searchCustomer("31", ctx, QString(""), true)); },
         {{"outlet_id", "12"}, {"customer_id", "31"}, {"search_str", ""}}, {{"success", 1}}, shown},
        {"getLedgerInfo", "get_ledger_by_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(getLedgerInfo("31", from, to, ctx)); }, ledger, {{"success", 1}}, shown},
        {"ledgerPDF", "get_ledger_pdf_by_customer", Reply::json({{"success", 1}, {"file_url", ss(pdf)}}),
         [&] { return testenv::run(ledgerPDF("31", from, to, ctx)); }, ledger,
         {{"success", 1}, {"file_url", ss(pdf)}}, shown},
        {"ledgerPDF with an address it may not open", "get_ledger_pdf_by_customer",
         Reply::json({{"success", 1}, {"file_url", "file:///etc/passwd"}}),
         [&] { return testenv::run(ledgerPDF("31", from, to, ctx)); }, ledger, {{"success", 0}}, shown},
        {"ledgerPDF failed", "get_ledger_pdf_by_customer", Reply::html(500),
         [&] { return testenv::run(ledgerPDF("31", from, to, ctx)); }, ledger, api::failed(),
         {"progress", "hide", "toast"}},
        {"sendWalletOTP", "send_otp_for_wallet_payment", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendWalletOTP("31", ctx)); }, {{"restaurant_id", "12"}, {"customer_id", "31"}},
         {{"success", 1}}, shown},
        {"addBalance", "add_wallet_balance", Reply::json({{"success", 1}}),
         [&] { return testenv::run(addBalance("31", "", "50.00", "2026-03-01 12:30:05", "store_credit", ctx)); },
         balance, {{"success", 1}}, shown},
        {"addBalance failed, no message", "add_wallet_balance", Reply::html(404),
         [&] { return testenv::run(addBalance("31", "", "50.00", "2026-03-01 12:30:05", "store_credit", ctx)); },
         balance, api::unknownOutcome(), shown},
        {"refundBalance", "refund_wallet_balance", Reply::json({{"success", 1}}),
         [&] { return testenv::run(refundBalance("31", "", "50.00", "2026-03-01 12:30:05", "store_credit", ctx)); },
         refund, {{"success", 1}}, shown},
        {"deleteBalance", "delete_wallet", Reply::json({{"success", 1}}),
         [&] { return testenv::run(deleteBalance("t5", "typo", ctx)); },
         {{"outlet_id", "12"}, {"txn_id", "t5"}, {"comment", "typo"}}, {{"success", 1}}, shown},
        {"updateBalance", "update_wallet", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateBalance("t5", "20", "fix", ctx)); },
         {{"outlet_id", "12"}, {"txn_id", "t5"}, {"updated_amount", "20"}, {"comment", "fix"}}, {{"success", 1}},
         shown},
        {"searchByPhoneCard", "search_customer_by_phone_and_card", Reply::json(Json::array()),
         [&] { return testenv::run(searchByPhoneCard("555", ctx)); }, {{"outlet_id", "12"}, {"search_str", "555"}},
         Json::array(), shown},
        {"checkBalance", "get_card_current_balance", Reply::json({{"balance", "10"}}),
         [&] { return testenv::run(checkBalance("31", "m2", ctx)); },
         {{"restaurant_id", "12"}, {"customer_id", "31"}, {"customer_membership_id", "m2"}}, {{"balance", "10"}},
         shown},
        {"searchFoodCourtCust", "search_food_court_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(searchFoodCourtCust("555", ctx)); },
         {{"food_court_uniqueid", "fc9"}, {"phone_no", "555"}}, {{"success", 1}}, shown},
        {"getCustomers", "customer_list_card_wise", Reply::json({{"success", 1}}),
         [&] { return testenv::run(getCustomers(3)); }, {{"restaurant_id", "12"}, {"page_no", "3"}}, {{"success", 1}}},
    };
    runCases(cases);
}

// Checks that booking an order posts it as a JSON body and leaves the stored token settings alone,
// whatever the server answers. The same check is then made with display tokens switched on.
TEST_F(TerminalWalletApiTest, ServicePackagesAndTheWalkInBooking)
{
    using namespace appointmentAPI;
    SendOrderPojo order;
    order.orderNo = "A12";
    order.displayToken = "7";
    order.grandTotal = "99";
    // Taken once, after the order is filled in. The cases send the same order object, so changing
    // it later would make the sent body differ from this one.
    const Json body = order.toJson();
    const Kinds shown = {"progress", "hide"};
    auto settingsNow = [] {
        return Json{{"order_token", ss(KeyConst::retriveString("order_token"))},
                    {"display_token", ss(KeyConst::retriveString("display_token"))},
                    {"dt_date", ss(KeyConst::retriveString("dt_date"))}};
    };
    // The settings are read after the call has finished, so they show what the booking left
    // behind. Both parts go into one Json because a case compares a single result.
    auto book = [&] {
        const Json reply = testenv::run(sendPackOrder(order, &screen));
        return Json{{"reply", reply}, {"settings", settingsNow()}};
    };
    // A setting saved as std::nullopt reads back as empty text, so this is the state before and
    // after a booking.
    const Json untouched = {{"order_token", ""}, {"display_token", ""}, {"dt_date", ""}};

    // Status 200 gives no toast and status 400 does. With success 0 next to status 200 the reply
    // is also returned without a toast. HTTP 500 gives api::unknownOutcome() with a toast. The
    // table is not const because the loop below replaces its run functions.
    std::vector<Case> cases = {
        {"getCustPacks", "get_customer_current_package", Reply::json({{"success", 1}}),
         [&] { return testenv::run(getCustPacks("31", &screen)); }, {{"cust_id", "31"}}, {{"success", 1}}},
        {"getCustPacks failed", "get_customer_current_package", Reply::html(500),
         [&] { return testenv::run(getCustPacks("31", &screen)); }, {{"cust_id", "31"}}, api::failed(), {"toast"}},
        // The numbers were recorded when the queue gave them out, not on the answer.
        {"sendPackOrder status 200, display tokens off", "book_walk_in_appointment", Reply::json({{"status", 200}}),
         book, {}, {{"reply", {{"status", 200}}}, {"settings", untouched}}, shown, "POST", true, body},
        {"sendPackOrder other status", "book_walk_in_appointment", Reply::json({{"status", 400}}), book, {},
         {{"reply", {{"status", 400}}}, {"settings", untouched}}, {"progress", "hide", "toast"}, "POST", true, body},
        {"sendPackOrder refused by success", "book_walk_in_appointment",
         Reply::json({{"success", 0}, {"status", 200}}), book, {},
         {{"reply", {{"success", 0}, {"status", 200}}}, {"settings", untouched}}, shown, "POST", true, body},
        {"sendPackOrder failed", "book_walk_in_appointment", Reply::html(500), book, {},
         {{"reply", api::unknownOutcome()}, {"settings", untouched}}, {"progress", "hide", "toast"}, "POST", true, body},
    };
    // Taken by reference, so the wrapped function is stored in the table and not in a copy.
    for (auto &c : cases) {
        // Each case starts from no stored tokens.
        auto run = c.run;
        // Captures the old function by value. Calling c.run from inside would call this wrapper
        // again without end, and a reference to the local run would dangle after the loop step.
        c.run = [run] {
            for (const char *k : {"order_token", "display_token", "dt_date"}) KeyConst::saveString(k, std::nullopt);
            return run();
        };
    }
    runCases(cases);
    // Earlier rows also expect a toast, yet just one is left here, the one from the last row.
    // Adding a row after it or reordering the table changes this check.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{unknown()}));

    // Switched on after the table has run, because its rows expect display tokens to be off. The
    // case below has no clearing wrapper and relies on the empty settings those rows left.
    KeyConst::saveVal("allow_dt", true);
    runCases({{"sendPackOrder status 200, display tokens on", "book_walk_in_appointment",
               Reply::json({{"status", 200}}), book, {},
               {{"reply", {{"status", 200}}}, {"settings", untouched}},
               shown, "POST", true, body}});
}

// Offline, addBalance shows progress but no message, and the terminal lookup shows nothing.
// ledgerPDF instead asks through a dialog whether to try again, and repeats the whole call for as
// long as the answer is yes.
TEST_F(TerminalWalletApiTest, OfflineLedgerPdfTriesAgainAndOtherWalletCallsStaySilent)
{
    using namespace walletAPI;
    net.setOffline();
    EXPECT_EQ(testenv::run(addBalance("31", "", "5", "t", "cash", &screen)), api::noNetwork());
    // This routine returns no error code, so being offline looks the same as having no terminal.
    EXPECT_EQ(summary(testenv::run(terminalAPI::getTerminalByDevice("PC-1"))), Json("none"));
    // Both events come from addBalance; the terminal lookup added none.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide"}));

    // Dismissed dialog: 101 comes back; the dialog's "try again" would ask again.
    feedback.events.clear();
    EXPECT_EQ(testenv::run(ledgerPDF("31", QDate(2026, 2, 1), QDate(2026, 2, 2), &screen)), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet"}));
    feedback.events.clear();
    // Answers for two dialogs: yes to the first, which starts a second attempt, then no, which
    // ends the call. That gives the three events twice.
    feedback.answers = {true, false};
    EXPECT_EQ(testenv::run(ledgerPDF("31", QDate(2026, 2, 1), QDate(2026, 2, 2), &screen)), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "no_internet", "progress", "hide", "no_internet"}));
    // Holds for the whole test, so the second attempt did not reach the server either.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
