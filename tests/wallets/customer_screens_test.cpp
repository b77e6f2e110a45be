// The customer list and the customer detail screens against the fake outlet
// server: paging to the end, the list types, the search (and that paging
// follows it), the chips, the way to a customer; the detail's ledger of a
// month, its balances and buttons, the wallet-credit switch, the ledger PDF
// and the changes of a wallet that fetch the customer again.

#include "wallets_fixture.h"


#include "screens/customer/customer_detail_screen.h"
#include "screens/customer/customer_list_screen.h"
#include "screens/customer/wallet_balance_screen.h"
#include "screens/orders/customer_order_list_screen.h"
#include "services/ledger_download.h"
#include "support/network_idle.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace walletfix;

namespace {

// Builds n customers with the ids from, from+1 and so on. pageOf(6, 5) gives "Customer 6" to
// "Customer 10", so a test can tell from a name which page and list type a row came from. Each one
// gets the same due amount.
Json pageOf(int from, int n, const char *due = "0")
{
    Json l = Json::array();
    for (int i = from; i < from + n; ++i) {
        // The name and phone are passed empty because the next lines overwrite them. std::nullopt
        // in place of a balance makes a customer without a card.
        Json c = customerJson(QString::number(i).toUtf8().constData(), "", "", std::nullopt);
        c["name"] = QStringLiteral("Customer %1").arg(i).toStdString();
        // The number is padded with zeros to five digits, so customer 7 gets 9000000007 and
        // customer 12 gets 9000000012: ten digits, and different for each id.
        c["phone_no"] = QStringLiteral("90000%1").arg(i, 5, 10, QChar('0')).toStdString();
        c["due_amt"] = due;
        l.push_back(c);
    }
    return l;
}

// Opens the list on a server whose handler answers by page number and list type. Tests that need
// other answers replace the handler, and asked() shows which pages and types were requested and in
// what order.
class CustomerList : public WalletsTest {
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        // Three pages of the whole list, one of each other type.
        server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            // No answer from the handler passes the request on to the replies given with setReply,
            // which is how a test can add search_customer without touching this handler.
            if (r.endpoint != QLatin1String("customer_list")) return std::nullopt;
            const int page = r.field("page_no").toInt();
            const QString type = r.field("type");
            // The whole list is 5 + 5 + 2 = 12 customers. Page 4 and later are empty arrays, and
            // an empty page is what tells the screen that it has reached the end.
            if (type == QLatin1String("all")) {
                if (page == 1) return Reply::json(pageOf(1, 5));
                if (page == 2) return Reply::json(pageOf(6, 5));
                if (page == 3) return Reply::json(pageOf(11, 2));
                return Reply::json(Json::array());
            }
            // Customer 21 keeps a due of 350.5 and customer 22 is set back to "0", so one page
            // covers both a row with the due chip and a row without it.
            if (type == QLatin1String("due_partial_payment")) {
                Json l = pageOf(21, 2, "350.5");
                l[1]["due_amt"] = "0";
                return Reply::json(page == 1 ? l : Json::array());
            }
            // Any type not named above, wallet_customers among them, gets the single customer 31
            // on page 1 and nothing after it.
            return Reply::json(page == 1 ? pageOf(31, 1) : Json::array());
        });
    }
    // Returns null when the page on top is not the list, so callers check it before use. The
    // result of the wait is not asserted here; a reply that never comes shows up in the test's own
    // checks.
    CustomerListScreen *open()
    {
        // The route's result is kept in the fixture so that a test can wait for the screen to be
        // gone after nav->pop().
        result = openRoute(QStringLiteral("CustomerList"));
        auto *s = page<CustomerListScreen>();
        if (s) testenv::waitUntil([&] { return s->pages().replyMap.has_value(); });
        return s;
    }
    // Page and type of each customer_list request, in the order the server received them. Searches
    // go to another endpoint and are not counted.
    std::vector<std::pair<int, QString>> asked() const
    {
        std::vector<std::pair<int, QString>> out;
        for (const auto &r : server.requestsTo("customer_list")) out.emplace_back(r.field("page_no").toInt(), r.field("type"));
        return out;
    }
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(CustomerList, PagesToTheEndAndThenAsksForNothing)
{
    CustomerListScreen *s = open();
    ASSERT_NE(s, nullptr);
    const auto first = server.requestsTo("customer_list").front();
    // The form is compared as an ordered list of pairs, so the order of the fields and the absence
    // of further ones are checked along with the values.
    EXPECT_EQ(first.form, (std::vector<std::pair<QString, QString>>{{"page_no", "1"}, {"type", "all"}, {"restaurant_id", "204"}}));
    EXPECT_EQ(s->pages().customers->size(), 5u);
    EXPECT_EQ(labelText(s, "customerCount"), "5 " + tr("customer_details"));
    EXPECT_NE(shown(s, "customerSearch"), nullptr);
    shot(s, "customer_list");
    // The opening request is the first, so the pull-ups make the count 2, 3 and 4. Pages 2 and 3
    // add 5 and 2 customers; page 4 adds none and ends the paging.
    for (int i = 0; i < 3; ++i) {
        // list() is null while the screen shows a plain list, so it is checked before each use.
        ASSERT_TRUE(s->list());
        s->list()->pullUp();
        // Both conditions are needed: loading is also false before the request has started, and
        // the count is already right while the reply is still on its way.
        testenv::waitUntil([&] { return !s->pages().loading && asked().size() == size_t(i + 2); });
    }
    EXPECT_EQ(s->pages().customers->size(), 12u);
    EXPECT_TRUE(s->pages().allLoaded);
    EXPECT_FALSE(s->list()->pullUpEnabled());
    // Called directly, past the pull-up that is now switched off, to show that onLoading() itself
    // sends nothing once everything is loaded.
    testenv::run(s->onLoading());
    EXPECT_EQ(asked(), (std::vector<std::pair<int, QString>>{{1, "all"}, {2, "all"}, {3, "all"}, {4, "all"}}));
    EXPECT_EQ(labelText(s->list(), "rowName"), "Customer 1");
}

TEST_F(CustomerList, PagingFollowsTheSearch)
{
    // The fixture's handler gives no answer for this endpoint, so this reply is the one used.
    server.setReply("search_customer", Reply::json(Json::array({customerJson("9", "Ravi Kumar", "9000000010", "10")})));
    CustomerListScreen *s = open();
    typeInto(s, "customerSearch", "Ravi");
    testenv::run(s->search());
    // The hits replace the five customers of the opening page; they are not added to them.
    ASSERT_EQ(s->pages().customers->size(), 1u);
    EXPECT_EQ(server.requestsTo("search_customer").front().field("search"), "Ravi");
    const std::vector<QString> kinds = feedback.kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), QString("progress")), 0); // the list searches without the progress dialog
    // A pull-up under the hits does not append page 2 of the whole list.
    testenv::run(s->onLoading());
    EXPECT_EQ(s->pages().customers->size(), 1u);
    // The one request is that of the opening, so the pull-up sent nothing at all, rather than
    // sending something and dropping the answer.
    EXPECT_EQ(asked().size(), 1u);
    // A pull-down brings the whole list back, whatever the search box holds.
    testenv::run(s->onRefresh());
    EXPECT_EQ(s->pages().customers->size(), 5u);
    EXPECT_EQ(asked().back(), std::make_pair(1, QString("all")));
    EXPECT_EQ(s->searchText()->text(), "Ravi");
}

TEST_F(CustomerList, OtherListTypesShowTheirFirstPageOnly)
{
    CustomerListScreen *s = open();
    while (!s->pages().allLoaded) testenv::run(s->onLoading());
    // The whole list has been paged to its end before this, so being asked for page 1 shows that
    // the page number and the end mark start over with a new type.
    testenv::run(s->chooseFilter("due_partial_payment"));
    EXPECT_EQ(asked().back(), std::make_pair(1, QString("due_partial_payment")));
    ASSERT_EQ(s->pages().customers->size(), 2u);
    EXPECT_EQ(s->list(), nullptr); // a plain list: no refresh, no further pages
    EXPECT_EQ(shown(s, "customerSearch"), nullptr);
    // The amount due only for a due above 0.
    QWidget *row0 = shown(s, "custRow0");
    QWidget *row1 = shown(s, "custRow1");
    ASSERT_TRUE(row0 && row1);
    // The server's "350.5" is drawn with two decimals.
    EXPECT_EQ(labelText(shown(row0, "dueChip"), "chipText"), tr("amount_due") + ": INR 350.50");
    EXPECT_EQ(shown(row1, "dueChip"), nullptr);
    EXPECT_EQ(shown(row0, "pointsChip"), nullptr); // amount_point "0", no advance loyalty
    shot(s, "customer_list_due");
    // The count is taken just before the same type is chosen again, so a single repeated request
    // would be noticed.
    const size_t before = asked().size();
    testenv::run(s->chooseFilter("due_partial_payment")); // the same type: nothing
    EXPECT_EQ(asked().size(), before);
    testenv::run(s->chooseFilter("wallet_customers"));
    EXPECT_EQ(asked().back(), std::make_pair(1, QString("wallet_customers")));
    testenv::run(s->chooseFilter("all"));
    EXPECT_EQ(asked().back(), std::make_pair(1, QString("all")));
    EXPECT_EQ(shown(s->list(), "dueChip"), nullptr); // never under "all"
    // The menu offers the three types in this order.
    auto *menu = shown<QToolButton>(s, "filterMenu")->menu();
    QStringList names;
    for (QAction *a : menu->actions()) names << a->objectName();
    EXPECT_EQ(names, (QStringList{"filter_wallet_customers", "filter_due_partial_payment", "filter_all"}));
}

TEST_F(CustomerList, PointsChipsAndTheDownloadFollowTheSettings)
{
    // Both settings are saved before open(), so the screen already finds them when it is first
    // drawn. The points chip, showPoints() and the sync button are expected to follow from them.
    KeyConst::saveString("amount_point", "2");
    KeyConst::saveVal("canteen", true);
    CustomerListScreen *s = open();
    EXPECT_TRUE(s->showPoints());
    EXPECT_TRUE(s->syncOffered());
    EXPECT_NE(shown(s, "syncCustomers"), nullptr);
    EXPECT_EQ(labelText(shown(shown(s->list(), "custRow0"), "pointsChip"), "chipText"), tr("txt_current_point") + ": 40");
}

TEST_F(CustomerList, FailuresOfTheFirstPage)
{
    // The fixture's handler would answer customer_list before the replies below are looked at, so
    // it has to be removed first.
    server.setHandler({});
    server.setReply("customer_list", Reply::html(500));
    CustomerListScreen *s = open();
    EXPECT_EQ(labelText(s, "errorText"), tr("api_catch_error_msg"));
    net.setOffline();
    // A different type is chosen on purpose: choosing the current one sends nothing and would
    // never meet the lost network.
    testenv::run(s->chooseFilter("wallet_customers"));
    EXPECT_NE(shown(s, "NoInternetDialog"), nullptr);
    // An empty first page is a valid answer, so the screen must show the "no data" text and not
    // the error text of a failed request.
    server.setReply("customer_list", Reply::json(Json::array()));
    net.setOnline();
    testenv::run(s->chooseFilter("all"));
    EXPECT_EQ(labelText(s, "emptyText"), tr("txt_no_data"));
}

TEST_F(CustomerList, ACardHolderOpensTheDetailOthersTheirOrders)
{
    server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("customer_list")) return std::nullopt;
        // The first customer has a balance and so a card, the second has std::nullopt and so none.
        // That difference alone decides which screen tapRow() opens.
        return Reply::json(r.field("page_no") == "1" ? Json::array({customerJson("31", "Ravi Kumar", "9000000010", "10"),
                                                                     customerJson("32", "Anil Mehta", "9000000012", std::nullopt)})
                                                     : Json::array());
    });
    CustomerListScreen *s = open();
    startVoid(s->tapRow(0));
    auto *detail = page<CustomerDetailScreen>();
    ASSERT_NE(detail, nullptr);
    nav->pop();
    startVoid(s->tapRow(1));
    ASSERT_NE(page<CustomerOrderListScreen>(), nullptr);
    // The order list asks for its orders after it has opened, so the request is waited for before
    // its cust_id is read. "32" shows that the tapped row's customer was handed over.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("customer_order_history").empty(); }));
    EXPECT_EQ(server.requestsTo("customer_order_history").front().field("cust_id"), "32");
    nav->pop();
}

TEST_F(CustomerList, ANewCardReloadsTheListNothingLeavesIt)
{
    CustomerListScreen *s = open();
    // startVoid() leaves addClick() running, because it finishes only after the card page has been
    // closed. Waiting for it here would block before the test could close that page.
    auto add = startVoid(s->addClick());
    QWidget *card = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (card = nav->topPage()) && card->objectName() == "AddCardMembership"; }));
    nav->pop();
    // Waiting for add->done makes sure the return from the card page has been dealt with; a count
    // taken earlier would prove nothing about a reload.
    ASSERT_TRUE(testenv::waitUntil([&] { return add->done; }));
    EXPECT_EQ(asked().size(), 1u);
    add = startVoid(s->addClick());
    ASSERT_TRUE(testenv::waitUntil([&] { return (card = nav->topPage()) && card->objectName() == "AddCardMembership"; }));
    // The page now closes with a value, a phone number, and that is what makes the list load again
    // from page 1. The pop without a value above left it alone.
    nav->pop(QVariant(QStringLiteral("9000000099")));
    ASSERT_TRUE(testenv::waitUntil([&] { return add->done && !s->pages().loading && asked().size() == 2u; }));
    EXPECT_EQ(asked().back(), std::make_pair(1, QString("all")));
}

// A request held by the server is overtaken by a newer list type or
// search: the newer one is sent at once and shown, and the held reply,
// when it comes at last, changes nothing.
TEST_F(CustomerList, ANewerListTypeOrSearchWinsOverTheRequestUnderWay)
{
    using Request = FakeOutletServer::Request;
    // Gives a test for one page of one type. The lambda keeps the type as a plain pointer, so it
    // must be given text that outlives it, such as the literals below.
    const auto isPage = [](int page, const char *type) {
        return [page, type](const Request &r) {
            return r.endpoint == QLatin1String("customer_list") && r.field("page_no").toInt() == page &&
                   r.field("type") == QLatin1String(type);
        };
    };
    const auto isSearch = [](const Request &r) { return r.endpoint == QLatin1String("search_customer"); };
    // The answer given to the held request: names that no other reply contains, so a single
    // "Stale" row on the screen shows that the late reply was used.
    Json stale = Json::array();
    for (int i = 1; i <= 3; ++i)
        stale.push_back(customerJson(std::to_string(90 + i).c_str(), ("Stale " + std::to_string(i)).c_str(),
                                     "9000000090", std::nullopt));
    // One round of the race. held picks the request to keep back, startHeld sends it unless
    // opening the screen already does, and newer overtakes it. filter and shown are what must be
    // left at the end.
    struct Case {
        const char *name;
        std::function<bool(const Request &)> held;
        bool heldOnOpening;
        std::function<void(CustomerListScreen *)> startHeld, newer;
        QString filter;
        QStringList shown;
    };
    // The three ways to be overtaken: a type over the opening page, a search over a later page,
    // and a type over a search. startHeld is empty in the first, since heldOnOpening means it is
    // never called.
    const std::vector<Case> cases = {
        {"a list type while the first page loads", isPage(1, "all"), true, {},
         [](CustomerListScreen *s) { testenv::run(s->chooseFilter("wallet_customers")); }, "wallet_customers",
         {"Customer 31"}},
        {"a search while a later page loads", isPage(2, "all"), false,
         [](CustomerListScreen *s) { startVoid(s->onLoading()); },
         [](CustomerListScreen *s) {
             typeInto(s, "customerSearch", "Ravi");
             testenv::run(s->search());
         },
         "all", {"Ravi Kumar"}},
        {"a list type while a search runs", isSearch, false,
         [](CustomerListScreen *s) {
             typeInto(s, "customerSearch", "Ravi");
             startVoid(s->search());
         },
         [](CustomerListScreen *s) { testenv::run(s->chooseFilter("due_partial_payment")); }, "due_partial_payment",
         {"Customer 21", "Customer 22"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one server and one console. Without clearing, the search for the held
        // request and the wait for "Stale 1" could be satisfied by what the round before left
        // behind.
        server.clearRequests();
        console.clear();
        // Only the first matching request is held. The flag drops at once, so a later request of
        // the same kind gets its normal answer.
        bool holding = true;
        server.setHandler([&](const Request &r) -> std::optional<Reply> {
            if (holding && c.held(r)) {
                holding = false;
                return Reply::stalled();
            }
            if (r.endpoint == QLatin1String("search_customer"))
                return Reply::json(Json::array({customerJson("9", "Ravi Kumar", "9000000010", "10")}));
            if (r.endpoint != QLatin1String("customer_list")) return std::nullopt;
            const int page = r.field("page_no").toInt();
            const QString type = r.field("type");
            if (type == QLatin1String("all")) return Reply::json(page == 1 ? pageOf(1, 5) : pageOf(6, 5));
            if (type == QLatin1String("due_partial_payment"))
                return Reply::json(page == 1 ? pageOf(21, 2, "350.5") : Json::array());
            return Reply::json(page == 1 ? pageOf(31, 1) : Json::array());
        });
        // The fixture's open() is not used, because it waits for the first reply, and in the first
        // round that is the very reply being held.
        result = openRoute(QStringLiteral("CustomerList"));
        auto *s = page<CustomerListScreen>();
        ASSERT_NE(s, nullptr);
        if (!c.heldOnOpening) {
            // The opening load has to be over before startHeld runs, so that the request it sends
            // is the only one under way when the newer one comes.
            ASSERT_TRUE(testenv::waitUntil([&] { return s->pages().replyMap.has_value() && !s->pages().loading; }));
            c.startHeld(s);
        }
        // The index of the held request among all those received, which server.release() needs. It
        // is looked for repeatedly because the request may not have reached the server yet.
        int heldAt = -1;
        ASSERT_TRUE(testenv::waitUntil([&] {
            for (size_t i = 0; i < server.requests().size(); ++i)
                if (c.held(server.requests()[i])) heldAt = int(i);
            return heldAt >= 0;
        }));
        // Counts list and search requests together, since the newer request may be either. A match
        // adds 1, anything else 0.
        const auto asks = [&] {
            size_t n = 0;
            for (const Request &r : server.requests())
                n += r.endpoint == QLatin1String("customer_list") || isSearch(r);
            return n;
        };
        // The held request is already in this count. newer() runs to its end before the release,
        // so exactly one more request shows that it did not wait for the held one and was not sent
        // twice.
        const size_t before = asks();
        c.newer(s);
        EXPECT_EQ(asks(), before + 1) << "the newer request was not sent";
        // The held request answers at last.
        ASSERT_TRUE(server.release(heldAt, Reply::json(stale)));
        // The stale name on the console shows that the late reply has reached the app. Without
        // this wait the checks below could pass simply because the reply had not arrived.
        ASSERT_TRUE(testenv::waitUntil([&] { return consoleHas("Stale 1"); }));
        // Lets work still queued by the late reply run, so that a wrong redraw would happen before
        // the checks and not after them.
        QCoreApplication::processEvents();
        EXPECT_FALSE(s->pages().loading);
        EXPECT_EQ(s->pages().filter, c.filter);
        QStringList names;
        // Labels hidden within the screen are skipped, so only the rows a user would see are
        // compared, and in order.
        for (QLabel *l : s->findChildren<QLabel *>(QStringLiteral("rowName")))
            if (l->isVisibleTo(s)) names << l->text();
        EXPECT_EQ(names, c.shown);
        EXPECT_EQ(labelText(s, "customerCount"), QString::number(c.shown.size()) + " " + tr("customer_details"));
        nav->pop();
        // The next round overwrites result and opens the same screen, so this one must be
        // completely closed first.
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
    // The last handler refers to variables of the loop, which no longer exist here, so it must not
    // be called again.
    server.setHandler({});
}

namespace {

// One ledger row of customer 31. current_balance is always "0" and payment_mode always "1", so a
// balance or payment text seen on the screen must come from new_balance and payment_mode_text.
Json ledgerEntry(const char *id, const char *when, const char *type, const char *amount, const char *balance,
                 const char *orderNo, const char *mode)
{
    return Json{{"id", id},           {"customer_id", "31"},       {"customer_membership_id", "7"},
                {"amount", amount},   {"transaction_type", type},  {"current_balance", "0"},
                {"new_balance", balance}, {"transaction_date_time", when}, {"payment_mode", "1"},
                {"order_no", orderNo}, {"payment_mode_text", mode}};
}

// Opens the detail of customer 31 with the wallet switched on, a card holding 12.5 and a ledger of
// three rows. Tests change the settings or replies before opening to get other cases.
class CustomerDetail : public WalletsTest {
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        KeyConst::saveString("wallet_status", "enable");
        KeyConst::saveString("wallet_settings", "enable");
        KeyConst::saveString("wallet_name", "Demo Wallet");
        setCustomer("12.5");
        // The rows follow one another: 500 credited, 345.5 spent on order 1042, leaving 154.5. The
        // third is neither credit nor debit and leaves the balance as it was.
        server.setReply("get_ledger_by_customer",
                        Reply::json(Json::array({ledgerEntry("501", "2024-03-05 14:07:33", "credit", "500", "500", "", "Cash"),
                                                 ledgerEntry("502", "2024-03-09 18:42:00", "debit", "345.5", "154.5", "1042", "Demo Wallet"),
                                                 ledgerEntry("503", "2024-03-10 09:00:00", "adjust", "10", "154.5", "", "")})));
    }
    // Sets the standing reply for the customer. Calling it again changes what the next fetch gets,
    // which is how a test changes the balance between two reads.
    void setCustomer(const char *balance, const char *credit = "disable")
    {
        server.setReply("search_customer_by_number_membership",
                        Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", balance, credit)})));
    }
    CustomerDetailScreen *open()
    {
        result = openRoute(QStringLiteral("CustomerDetail"), customer("31", "Ravi Kumar", "9000000010", "0"));
        auto *s = page<CustomerDetailScreen>();
        // Either a customer or a bare reply ends the wait, so the helper also serves tests in
        // which the customer cannot be read.
        if (s) testenv::waitUntil([&] { return s->fetched().has_value() || s->customerReply().has_value(); });
        return s;
    }
    // For tests that need the ledger rows. With the wallet settings off or no card the ledger is
    // not asked for, and this second wait could only run out.
    CustomerDetailScreen *openWithLedger()
    {
        CustomerDetailScreen *s = open();
        if (s) testenv::waitUntil([&] { return s->ledgerReply().has_value(); });
        return s;
    }
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(CustomerDetail, TheLedgerOfTheMonthInRows)
{
    CustomerDetailScreen *s = openWithLedger();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(labelText(s, "title"), "Ravi Kumar 9000000010");
    EXPECT_EQ(fieldText(s, "startDate"), "01 March 2024");
    EXPECT_EQ(fieldText(s, "endDate"), "31 March 2024");
    const auto ask = server.requestsTo("search_customer_by_number_membership");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask.front().form, (std::vector<std::pair<QString, QString>>{{"outlet_id", "204"}, {"customer_id", "31"}}));
    const auto ledger = server.requestsTo("get_ledger_by_customer");
    ASSERT_EQ(ledger.size(), 1u);
    // The dates shown as "01 March 2024" and "31 March 2024" go to the server as year-month-day.
    EXPECT_EQ(ledger.front().form, (std::vector<std::pair<QString, QString>>{
                                       {"start_date", "2024-03-01"}, {"end_date", "2024-03-31"}, {"customer_id", "31"}}));
    ASSERT_EQ(s->ledger().size(), 3u);
    QWidget *r0 = shown(s, "ledgerRow0");
    QWidget *r1 = shown(s, "ledgerRow1");
    QWidget *r2 = shown(s, "ledgerRow2");
    ASSERT_TRUE(r0 && r1 && r2);
    // The seconds are dropped, not rounded: 14:07:33 is shown as 14:07.
    EXPECT_EQ(labelText(r0, "ledgerTime"), "05 Mar 2024 14:07");
    EXPECT_EQ(labelText(r0, "ledgerBalance"), tr("txt_bal") + ":INR 500.00");
    EXPECT_EQ(labelText(r0, "ledgerCredit"), "INR 500.00");
    EXPECT_EQ(labelText(r0, "ledgerDebit"), "");
    EXPECT_EQ(labelText(r0, "ledgerPayment"), tr("payment_by") + ":Cash");
    // The first entry has an empty order number, so its order label is left out altogether, while
    // the unused amount column stays as an empty label.
    EXPECT_EQ(shown(r0, "ledgerOrder"), nullptr);
    EXPECT_EQ(labelText(r1, "ledgerDebit"), "INR 345.50");
    EXPECT_EQ(labelText(r1, "ledgerCredit"), "");
    EXPECT_EQ(labelText(r1, "ledgerOrder"), tr("txt_order") + "#1042");
    // The type "adjust" fills neither column although the entry has an amount of 10; the balance
    // is still shown.
    EXPECT_EQ(labelText(r2, "ledgerCredit"), "");
    EXPECT_EQ(labelText(r2, "ledgerDebit"), "");
    EXPECT_EQ(labelText(r2, "ledgerBalance"), tr("txt_bal") + ":INR 154.50");
    EXPECT_EQ(labelText(shown(s, "cardRow0"), "cardNumber"), "DM1001");
    EXPECT_EQ(labelText(shown(s, "cardRow0"), "cardBalance"), "INR 12.50");
    EXPECT_EQ(labelText(shown(s, "balanceBox"), "boxText"), "INR 12.50\nDemo Wallet " + tr("txt_balance"));
    shot(s, "customer_detail");
}

// The customer read again (after a top-up) while the opening read is still
// out: the opening read's answer, with the balance before, lands last and
// is not shown.
TEST_F(CustomerDetail, AnOlderReadLandingLastDoesNotReplaceTheCustomer)
{
    // A queued reply is used before the standing one, so the opening read is held and the next
    // read gets the balance 900.
    server.queueReply("search_customer_by_number_membership", Reply::stalled());
    setCustomer("900");
    result = openRoute(QStringLiteral("CustomerDetail"), customer("31", "Ravi Kumar", "9000000010", "0"));
    auto *s = page<CustomerDetailScreen>();
    ASSERT_NE(s, nullptr);
    // The opening request must have taken the queued reply before searchCust() sends its own;
    // otherwise the newer read could be the one held.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer_by_number_membership").size() == 1; }));
    testenv::run(s->searchCust());
    ASSERT_TRUE(s->fetched());
    // Stops at the first match, which is the opening read; the second match would be the one
    // already answered.
    int held = -1;
    for (size_t i = 0; i < server.requests().size() && held < 0; ++i)
        if (server.requests()[i].endpoint == "search_customer_by_number_membership") held = int(i);
    ASSERT_TRUE(server.release(held, Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", "100")}))));
    // Nothing on the screen is expected to change, so an idle network is the sign that the old
    // answer has arrived.
    ASSERT_TRUE(testenv::waitUntil(testenv::networkIdle));
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->fetched() && s->fetched()->cardData && !s->fetched()->cardData->empty());
    EXPECT_EQ(s->fetched()->cardData->front().currentBalance, "900");
}

TEST_F(CustomerDetail, DatesAsChosenAreSentAsChosen)
{
    CustomerDetailScreen *s = openWithLedger();
    // The scripted picker checks the dates it was opened with before it answers. It starts at the
    // current start date, 1 March 2024.
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *c) {
        auto *p = qobject_cast<TrevkoDatePicker *>(c);
        EXPECT_EQ(p->initialDate(), QDate(2024, 3, 1));
        EXPECT_EQ(p->firstDate(), QDate(2018, 1, 1));
        EXPECT_EQ(p->lastDate(), QDate(2024, 4, 15));
        return DialogResult(QVariant(QDate(2024, 4, 2)));
    });
    testenv::run(s->selectDate(true));
    DialogScript::push("TrevkoDatePicker", std::nullopt); // cancelled: no change
    testenv::run(s->selectDate(false));
    // The start, 2 April, now lies after the end, 31 March. Neither date is moved to suit the
    // other, and the request below carries both as they stand.
    EXPECT_EQ(s->startDate(), QDate(2024, 4, 2));
    EXPECT_EQ(s->endDate(), QDate(2024, 3, 31));
    EXPECT_EQ(server.requestsTo("get_ledger_by_customer").size(), 1u); // only the search button asks
    click(s, "ledgerSearch");
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("get_ledger_by_customer").size() == 2u; }));
    EXPECT_EQ(server.requestsTo("get_ledger_by_customer").back().field("start_date"), "2024-04-02");
    EXPECT_EQ(server.requestsTo("get_ledger_by_customer").back().field("end_date"), "2024-03-31");
}

TEST_F(CustomerDetail, AFebruaryOfALeapYearEndsOnThe29th)
{
    // The clock is set before the screen opens because the first range is taken from the current
    // month; 2024 is a leap year, so it ends on the 29th.
    clock.set(QDateTime(QDate(2024, 2, 10), QTime(9, 0)));
    CustomerDetailScreen *s = openWithLedger();
    EXPECT_EQ(fieldText(s, "endDate"), "29 February 2024");
}

TEST_F(CustomerDetail, BalanceColourAndButtonsFollowTheCardAndSettings)
{
    // One card and settings combination with what must be visible. No balance means no card.
    // ledger stands for the request, the ledger panel and the card panel, which come and go
    // together.
    struct Case {
        const char *name;
        std::optional<const char *> balance;
        const char *walletSettings;
        const char *cardSwitch;
        bool ledger;
        bool balanceButtons;
        bool newCard;
    };
    // In these rows the ledger needs a card and the wallet settings on. The balance buttons need a
    // card and either switch. The new card button shows without a card, or beside one when the
    // card switch is on.
    const Case cases[] = {
        {"card, wallet on", "0", "enable", "false", true, true, false},
        {"card, wallet settings off", "12.5", "disable", "false", false, false, false},
        {"card, wallet off, cards on", "12.5", "disable", "true", false, true, true},
        {"no card, wallet on", std::nullopt, "enable", "false", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check for an unwanted ledger request looks at all requests, so those of the round
        // before have to go.
        server.clearRequests();
        KeyConst::saveString("wallet_settings", QString::fromLatin1(c.walletSettings));
        KeyConst::saveString("cust_card_membership", QString::fromLatin1(c.cardSwitch));
        server.setReply("search_customer_by_number_membership",
                        Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", c.balance)})));
        CustomerDetailScreen *s = open();
        ASSERT_TRUE(s && s->fetched());
        // The ledger is asked after the customer's reply: wait for it to reach
        // the server, then for its answer, which draws the body again (a body
        // drawn again while the checks below look would hide what they look for).
        if (c.ledger) {
            EXPECT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_ledger_by_customer").empty(); }));
            EXPECT_TRUE(testenv::waitUntil([&] { return s->ledgerReply().has_value(); }));
        } else
            QCoreApplication::processEvents();
        EXPECT_EQ(server.requestsTo("get_ledger_by_customer").empty(), !c.ledger);
        EXPECT_EQ(shown(s, "ledgerPanel") != nullptr, c.ledger);
        EXPECT_EQ(shown(s, "cardPanel") != nullptr, c.ledger);
        EXPECT_EQ(shown(s, "addBalance") != nullptr, c.balanceButtons);
        EXPECT_EQ(shown(s, "refundBalance") != nullptr, c.balanceButtons);
        EXPECT_EQ(shown(s, "newCard") != nullptr, c.newCard);
        EXPECT_NE(shown(s, "orderHistory"), nullptr);
        // Only the first row gets here, and its balance is "0". A new row that shows the ledger
        // with a balance above 0 would need another colour check.
        if (c.ledger) {
            // "0" is no balance above 0: red.
            auto *t = shown<QLabel>(shown(s, "balanceBox"), "boxText");
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->styleSheet().contains(trevko::css(trevko::redColor()))) << t->styleSheet().toStdString();
        }
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
    // A balance above 0 is drawn in the text colour.
    KeyConst::saveString("wallet_settings", "enable");
    // Replaces the last row's customer, who has no card, so that the balance box is there again.
    setCustomer("12.5");
    CustomerDetailScreen *s = open();
    auto *t = shown<QLabel>(shown(s, "balanceBox"), "boxText");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->styleSheet().contains(trevko::css(trevko::redColor())));
}

TEST_F(CustomerDetail, TheCreditSwitchKeepsItsStateUnlessTheServerAgrees)
{
    // Queued in order: the first attempt is refused, the second accepted. The switch is expected
    // to move only after the second.
    server.queueReply("update_customer", Reply::json({{"success", 0}}));
    server.queueReply("update_customer", Reply::json({{"success", 1}}));
    CustomerDetailScreen *s = openWithLedger();
    EXPECT_FALSE(s->creditOn());
    testenv::run(s->setCredit(true));
    EXPECT_FALSE(s->creditOn());
    testenv::run(s->setCredit(true));
    EXPECT_TRUE(s->creditOn());
    const auto reqs = server.requestsTo("update_customer");
    ASSERT_EQ(reqs.size(), 2u);
    // The value sent is the state asked for, not the one shown at that moment, which is still off.
    EXPECT_EQ(reqs.back().field("wallet_credit_customer"), "enable");
    EXPECT_EQ(reqs.back().field("id"), "31");
    EXPECT_EQ(reqs.back().field("restaurant_id"), "204");
}

TEST_F(CustomerDetail, FailuresOfTheCustomerAndTheLedger)
{
    server.setReply("search_customer_by_number_membership", Reply::html(500));
    CustomerDetailScreen *s = open();
    EXPECT_EQ(labelText(s, "errorText"), tr("api_catch_error_msg"));
    // Without a customer there is nothing the buttons could act on, so the whole row of them is
    // absent.
    EXPECT_EQ(shown(s, "detailButtons"), nullptr);
    nav->pop();
    setCustomer("20");
    server.setReply("get_ledger_by_customer", Reply::json(Json::array()));
    net.setOffline();
    s = open();
    EXPECT_NE(shown(s, "NoInternetDialog"), nullptr);
    net.setOnline();
    testenv::run(s->searchCust());
    ASSERT_TRUE(s->fetched());
    // The ledger without network: its own no-network view, whose retry works.
    net.setOffline();
    // The customer is already there, so only the ledger's part gives way to a no-network view and
    // the rest of the screen stays.
    testenv::run(s->getLedger());
    auto *no = shown(s, "ledgerNoInternet");
    ASSERT_NE(no, nullptr);
    net.setOnline();
    auto *retry = no->findChild<QPushButton *>();
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return shown(s, "ledgerNoInternet") == nullptr; }));
}

TEST_F(CustomerDetail, TheLedgerPdfIsFetchedFromTheOutletServerOnly)
{
    // The bytes only have to come back unchanged; the saved file is compared with them exactly.
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n";
    server.setReply("files/ledger-31.pdf", Reply::raw(pdf, 200, "application/pdf"));
    server.queueReply("get_ledger_pdf_by_customer",
                      Reply::json({{"success", 1}, {"file_url", (server.baseUrl() + "files/ledger-31.pdf").toStdString()}}));
    CustomerDetailScreen *s = openWithLedger();
    testenv::run(s->fetchLedgerPDF());
    // The name is made of the customer's id and the range without dashes: 31, 1 March and 31 March
    // 2024.
    const QString path = QDir(ledgerDownload::folder()).filePath("ledger_31_20240301_20240331.pdf");
    ASSERT_TRUE(testenv::waitUntil([&] { return launcher.sharedFiles.size() == 1; }));
    EXPECT_EQ(launcher.sharedFiles.front(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    EXPECT_TRUE(toastShown("Ledger Downloaded"));
    EXPECT_TRUE(consoleHas(path));
    EXPECT_EQ(server.requestsTo("get_ledger_pdf_by_customer").front().formKeys(),
              (std::vector<QString>{"start_date", "end_date", "customer_id"}));

    // Another host, or a missing file: nothing saved, the reason on the console.
    server.queueReply("get_ledger_pdf_by_customer",
                      Reply::json({{"success", 1}, {"file_url", "https://files.example.com/ledger-31.pdf"}}));
    testenv::run(s->fetchLedgerPDF());
    QCoreApplication::processEvents();
    // The one shared file is still that of the first download, so the link to another host led to
    // no second share.
    EXPECT_EQ(launcher.sharedFiles.size(), 1u);
    // Saved under a name of its own, so that the check for its absence cannot be confused by the
    // file of the first download. No reply is set for none.pdf and the server answers 404.
    const std::optional<QString> missing =
        testenv::run(s->downloadFile(server.baseUrl() + "files/none.pdf", QDir(ledgerDownload::folder()).filePath("x.pdf")));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(consoleHas("Error code: 404"));
    EXPECT_FALSE(QFile::exists(QDir(ledgerDownload::folder()).filePath("x.pdf")));
}

// A start date picked while the PDF is on its way: the file is named for the
// range the PDF was asked for, not the picker's.
TEST_F(CustomerDetail, TheLedgerPdfIsNamedForTheRangeItWasAskedFor)
{
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n";
    server.setReply("files/ledger-31.pdf", Reply::raw(pdf, 200, "application/pdf"));
    server.setReply("get_ledger_pdf_by_customer", Reply::stalled());
    CustomerDetailScreen *s = openWithLedger();
    // The number of requests so far is also the index the next one will get: after two, numbered 0
    // and 1, the PDF request is number 2. The release below relies on that.
    const size_t before = server.requests().size();
    // The future is kept and not waited for, because the date has to change while the request is
    // still held.
    auto fetch = s->fetchLedgerPDF();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 1; }));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2024, 3, 10)));
    testenv::run(s->selectDate(true));
    ASSERT_EQ(s->startDate(), QDate(2024, 3, 10));
    ASSERT_TRUE(server.release(int(before), Reply::json({{"success", 1},
                                                         {"file_url", (server.baseUrl() + "files/ledger-31.pdf").toStdString()}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return launcher.sharedFiles.size() == 1; }));
    EXPECT_EQ(launcher.sharedFiles.front().toStdString(),
              QDir(ledgerDownload::folder()).filePath("ledger_31_20240301_20240331.pdf").toStdString());
    // The fetch must be finished before the test ends, so that it does not go on while the fixture
    // is being taken down.
    ASSERT_TRUE(testenv::waitUntil([&] { return fetch.isReady(); }));
}

TEST_F(CustomerDetail, ALedgerFileAboveTheCapIsDropped)
{
    server.setReply("files/big.pdf", Reply::raw(QByteArray(4096, 'x'), 200, "application/pdf"));
    const QString path = QDir(ledgerDownload::folder()).filePath("big.pdf");
    // The body is 4096 bytes. A cap of 1024 refuses it and leaves no file; the same file under a
    // cap of 8192 is saved to the same path.
    const ledgerDownload::Result r = testenv::run(ledgerDownload::download(server.baseUrl() + "files/big.pdf", path, 1024));
    EXPECT_FALSE(r.path);
    EXPECT_EQ(r.line, "Ledger file too large");
    EXPECT_FALSE(QFile::exists(path));
    const ledgerDownload::Result ok = testenv::run(ledgerDownload::download(server.baseUrl() + "files/big.pdf", path, 8192));
    EXPECT_EQ(ok.path.value_or(""), path);
}

TEST_F(CustomerDetail, TopUpBehindThePinAndAReturnWithAddedFetchesAgain)
{
    KeyConst::saveString("pin_status_add_wallet_balance", "enable");
    CustomerDetailScreen *s = openWithLedger();
    DialogScript::push("PinLoginDialog", std::nullopt); // a wrong PIN leaves the gate open, then it is closed
    testenv::run(s->openAddWallet());
    EXPECT_EQ(qobject_cast<WalletBalanceScreen *>(nav->topPage()), nullptr);

    // Each opening of the PIN dialog uses up one scripted answer, so every step below that is
    // behind the PIN pushes its own.
    DialogScript::push("PinLoginDialog", QVariant(true));
    auto add = startVoid(s->openAddWallet());
    auto *w = page<WalletBalanceScreen>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tag(), walletRules::Tag::add);
    // Closed without a change: no new fetch.
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return add->done; }));
    EXPECT_EQ(server.requestsTo("search_customer_by_number_membership").size(), 1u);

    // A refund that answers "added" fetches the customer and its ledger again.
    DialogScript::push("PinLoginDialog", QVariant(true));
    // The one setting saved at the start, named for adding balance, also puts the PIN before a
    // refund and before the change of a ledger row.
    auto refund = startVoid(s->refundClick());
    w = page<WalletBalanceScreen>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tag(), walletRules::Tag::refund);
    nav->pop(QVariant(QStringLiteral("added")));
    // The ledger is asked for after the customer has been read, so its second request also means
    // that the second customer request has been made.
    ASSERT_TRUE(testenv::waitUntil([&] { return refund->done && server.requestsTo("get_ledger_by_customer").size() == 2u; }));
    EXPECT_EQ(server.requestsTo("search_customer_by_number_membership").size(), 2u);

    // A ledger row of no order opens its change behind the PIN as well.
    DialogScript::push("PinLoginDialog", QVariant(true));
    // Row 0 is the credit of 500, whose order number is empty; the reload brought the same ledger,
    // so it is still the first row.
    auto edit = startVoid(s->tapLedger(0));
    w = page<WalletBalanceScreen>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tag(), walletRules::Tag::edit);
    EXPECT_TRUE(w->editable());
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return edit->done; }));
    // The cancelled attempt counts too: cancelled, top-up, refund and edit make four.
    EXPECT_EQ(DialogScript::opened().count("PinLoginDialog"), 4);
}

TEST_F(CustomerDetail, CardEditNewCardAndOrderHistory)
{
    CustomerDetailScreen *s = openWithLedger();
    auto edit = startVoid(s->editCard(0));
    QWidget *p = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (p = nav->topPage()) && p->objectName() == "EditCardScreen"; }));
    // The edit page closes with a value, and the customer is expected to be fetched a second time
    // because of it.
    nav->pop(QVariant(QStringLiteral("updated")));
    ASSERT_TRUE(testenv::waitUntil([&] { return edit->done; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer_by_number_membership").size() == 2u; }));
    auto card = startVoid(s->newCardClick());
    ASSERT_TRUE(testenv::waitUntil([&] { return (p = nav->topPage()) && p->objectName() == "AddCardMembership"; }));
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return card->done; }));
    auto history = startVoid(s->orderHistoryClick());
    ASSERT_NE(page<CustomerOrderListScreen>(), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("customer_order_history").empty(); }));
    // The order history is asked for the customer of this screen, by the id 31.
    EXPECT_EQ(server.requestsTo("customer_order_history").front().field("cust_id"), "31");
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return history->done; }));
}
