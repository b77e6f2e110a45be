/*
 * Runs the customer download dialog against a fake outlet server and checks what is left in the
 * local customer table. Replies are set or queued for the list endpoint, the dialog runs through
 * getData() or opened on a window, and then the requests, the stored phones and the toasts are
 * read back. The tests pin one contract: pages are asked for from 1 upward until an empty list
 * comes, and the stored customers are replaced only then, so a page that fails leaves the earlier
 * ones whole. Tests that loop over several cases share one fixture, so they clear what the last
 * case left behind.
 */
#include "ui/dialog/sync_customer_dialog.h"

#include "apis/api_service.h"
#include "database/db_customer.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

Json customer(const QString &id, const QString &name, const QString &phone)
{
    Json c = Json::object();
    c["id"] = id.toStdString();
    c["name"] = name.toStdString();
    c["phone_no"] = phone.toStdString();
    return c;
}

// Goes through the same JSON shape and CustomerPojo::fromJson, so a stored customer differs from a
// served one in its values and not in how it was built.
CustomerPojo stored(const QString &id, const QString &name, const QString &phone)
{
    return CustomerPojo::fromJson(customer(id, name, phone));
}

class SyncCustomerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is not reported as a wrong download.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        // The localizations outlive a single test, so a later test in the same process finds them
        // set up already.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    void TearDown() override { api::setConsoleSink({}); }

    // Old customers that a complete download replaces.
    void storeOld()
    {
        // These phones start with 90, the served ones with 91, 93, 94 or 95, so a list of phones
        // tells old customers from new.
        DBCustomer::addCust(stored("1", "Old One", "9000000001"));
        DBCustomer::addCust(stored("2", "Old Two", "9000000002"));
    }

    QStringList phones()
    {
        QStringList out;
        for (const CustomerPojo &c : DBCustomer::searchList()) out << c.phoneNo.value_or(QString());
        // Sorted so that the comparisons do not depend on the order of the rows.
        out.sort();
        return out;
    }

    QStringList pagesAsked()
    {
        QStringList out;
        for (const auto &r : server.requestsTo("customer_list_card_wise")) out << r.field("page_no");
        return out;
    }

    bool download()
    {
        SyncCustomerDialog dlg;
        bool finished = false;
        // Connected before getData() starts, so a signal sent early is still seen. The flag passed
        // with it is ignored: the signal must come after a failure as well as after a success.
        QObject::connect(&dlg, &SyncCustomerDialog::downloadFinished, [&](bool) { finished = true; });
        const bool ok = testenv::run(dlg.getData());
        EXPECT_TRUE(finished);
        return ok;
    }

    QStringList toasts()
    {
        QStringList out;
        for (const auto &e : feedback.events)
            if (e.what == "toast") out << e.text;
        return out;
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
};

} // namespace

TEST_F(SyncCustomerDialogTest, StoresEveryPageThenReplacesTheTable)
{
    storeOld();
    Json p1 = Json::array({customer("11", "Asha", "9100000001"), customer("12", "Ben", "9100000002")});
    // The same phone again on a later page: its id and first card change, its name stays.
    Json again = customer("21", "Asha Renamed", "9100000001");
    again["card_data"] = Json::parse(R"([{"id":"m5","card_number":"C-77","current_balance":"40"},
                                          {"id":"m6","card_number":"C-88","current_balance":"1"}])");
    // With this page five customers are sent in all (2 + 2 + 1) for four phones, which is why the
    // count below is 4.
    Json p2 = Json::array({customer("13", "Chen", "9100000003"), again});
    Json p3 = Json::array({customer("14", "Dana", "9100000004")});
    server.queueReply("customer_list_card_wise", Reply::json(p1));
    server.queueReply("customer_list_card_wise", Reply::json(p2));
    server.queueReply("customer_list_card_wise", Reply::json(p3));
    // The empty list is the end mark, so three filled pages take four requests.
    server.queueReply("customer_list_card_wise", Reply::json(Json::array()));

    EXPECT_TRUE(download());
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "3", "4"}));
    for (const auto &r : server.requestsTo("customer_list_card_wise")) {
        EXPECT_EQ(r.field("restaurant_id"), "12");
        EXPECT_EQ(r.header("brand-id"), "b7");
    }
    EXPECT_EQ(phones(), (QStringList{"9100000001", "9100000002", "9100000003", "9100000004"}));
    EXPECT_EQ(DBCustomer::getCustCount(), 4);
    const auto asha = DBCustomer::searchCustomer("9100000001");
    ASSERT_EQ(asha.size(), 1u);
    EXPECT_EQ(asha[0].name.value_or(""), "Asha");
    KeyConst::saveVal("canteen", true); // the id and card columns are read on a canteen outlet
    const auto withCard = DBCustomer::searchCustomer("9100000001");
    EXPECT_EQ(withCard[0].id.value_or(""), "21");
    // Must be fatal, since front() on an empty list is undefined. Of the two cards sent, the first
    // one has to be at the front.
    ASSERT_TRUE(withCard[0].cardData && !withCard[0].cardData->empty());
    EXPECT_EQ(withCard[0].cardData->front().cardNumber.value_or(""), "C-77");
    EXPECT_EQ(withCard[0].cardData->front().currentBalance.value_or(""), "40");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SyncCustomerDialogTest, EmptyFirstPageEmptiesTheTable)
{
    storeOld();
    // An empty first page is a complete download of no customers, not a failure: the call succeeds
    // and both old customers go.
    server.setReply("customer_list_card_wise", Reply::json(Json::array()));
    EXPECT_TRUE(download());
    EXPECT_EQ(pagesAsked(), QStringList{"1"});
    EXPECT_EQ(DBCustomer::getCustCount(), 0);
}

TEST_F(SyncCustomerDialogTest, AFailingPageLeavesTheOldCustomersWhole)
{
    struct Case {
        const char *name;
        int failingPage;
        Reply reply;
        bool offline;
        QStringList toasts;
    };
    // Of the cases below, success code 102 and HTTP 500 show this message; another code, a bare
    // value and a missing network fail without a toast.
    const QString catchMsg = AppLocalizations::instance().translate(QStringLiteral("api_catch_error_msg"));
    const std::vector<Case> cases = {
        {"server error on page 2", 2, Reply::json(Json::parse(R"({"success":102})")), false, {catchMsg}},
        {"http 500 on page 2", 2, Reply::raw("oops", 500, "text/plain"), false, {catchMsg}},
        {"other code on page 3", 3, Reply::json(Json::parse(R"({"success":0,"message":"x"})")), false, {}},
        {"bare value on page 2", 2, Reply::json(Json(5)), false, {}},
        {"no network at page 1", 1, Reply::json(Json::array()), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBCustomer::deleteAllCust();
        storeOld();
        feedback.events.clear();
        server.clearRequests();
        if (c.offline) {
            net.setOffline();
        } else {
            net.setOnline();
        }
        // Good pages before the failing one. For failingPage 3 they carry the phones 950000001 and
        // 950000002, which must not turn up in the table although their pages arrived whole.
        for (int p = 1; p < c.failingPage; ++p)
            server.queueReply("customer_list_card_wise",
                              Reply::json(Json::array({customer(QString::number(50 + p), "New", "95000000" + QString::number(p))})));
        server.queueReply("customer_list_card_wise", c.reply);
        EXPECT_FALSE(download());
        EXPECT_EQ(phones(), (QStringList{"9000000001", "9000000002"}));
        EXPECT_EQ(toasts(), c.toasts);
        if (c.offline) {
            EXPECT_TRUE(pagesAsked().isEmpty());
        } else {
            // The failing page is the last one asked for: a failure on page 2 means two requests,
            // with no second try and no page 3.
            EXPECT_EQ(pagesAsked().size(), c.failingPage);
        }
    }
    net.setOnline();
}

TEST_F(SyncCustomerDialogTest, StatusDotsCycleFromPleaseWait)
{
    SyncCustomerDialog dlg;
    EXPECT_EQ(dlg.statusText(), "Please Wait...");
    const QString base = AppLocalizations::instance().translate(QStringLiteral("progress_dialog_txt1"));
    QStringList seen;
    // The dialog is not started, so the text moves by these calls alone. Four ticks are needed to
    // see the wrap: one, two, three dots, then one again.
    for (int i = 0; i < 4; ++i) {
        dlg.tick();
        seen << dlg.statusText();
    }
    EXPECT_EQ(seen, (QStringList{base + ".", base + "..", base + "...", base + "."}));
}

TEST_F(SyncCustomerDialogTest, OpenedAsADialogItDownloadsAndClosesItself)
{
    const std::vector<std::pair<const char *, Reply>> endings = {
        {"last page", Reply::json(Json::array())},
        {"failure", Reply::json(Json::parse(R"({"success":102})"))},
    };
    for (const auto &[name, ending] : endings) {
        SCOPED_TRACE(name);
        server.clearRequests();
        server.queueReply("customer_list_card_wise", Reply::json(Json::array({customer("31", "Eve", "9300000001")})));
        // The queued reply above is used up by page 1; this standing reply then answers page 2.
        server.setReply("customer_list_card_wise", ending);
        QWidget window;
        window.resize(600, 400);
        window.show();
        const DialogResult r = testenv::run(trevkoAlert::openAlertDialog(&window, new SyncCustomerDialog, false));
        // Success and failure both close the dialog without a value, so the opener cannot tell
        // them apart by the result.
        EXPECT_FALSE(r.has_value());
        EXPECT_EQ(pagesAsked(), (QStringList{"1", "2"}));
    }
    // Eve was stored by the first round. The second round fails on its page 2 and leaves her
    // there.
    EXPECT_EQ(phones(), QStringList{"9300000001"});
}

// A page of the wrong shape ends the dialog as a failed request does: its
// message, the dialog closed, the stored customers whole.
TEST_F(SyncCustomerDialogTest, AWrongShapedPageClosesTheDialogWithTheFailedRequestsMessage)
{
    const QString catchMsg = AppLocalizations::instance().translate(QStringLiteral("api_catch_error_msg"));
    // The second page begins with a valid customer, to show that one bad entry refuses the whole
    // page and the good entry is not stored.
    const std::vector<std::pair<const char *, Json>> pages = {
        {"numbers and texts", Json::parse(R"([7,"x"])")},
        {"a customer, then a number", Json::array({customer("41", "Fay", "9400000001"), Json(5)})},
        {"a list in the list", Json::parse(R"([[{"id":"1"}]])")},
    };
    for (const auto &[name, page] : pages) {
        SCOPED_TRACE(name);
        DBCustomer::deleteAllCust();
        storeOld();
        feedback.events.clear();
        server.clearRequests();
        server.setReply("customer_list_card_wise", Reply::json(page));
        QWidget window;
        window.resize(600, 400);
        window.show();
        bool closed = false;
        // The opening is started and then watched through a flag, so a dialog that stays open
        // gives a failed expectation instead of a test that hangs. The lambda has a name because
        // the coroutine uses its captures after the first suspension.
        auto open = [&]() -> QCoro::Task<void> {
            co_await trevkoAlert::openAlertDialog(&window, new SyncCustomerDialog, false);
            closed = true;
        };
        auto task = open();
        EXPECT_TRUE(testenv::waitUntil([&] { return closed; }, 10000));
        // Closes what is still open after a failed wait, so that the coroutine can end before the
        // window and the flag it refers to go out of scope.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
        EXPECT_EQ(pagesAsked(), QStringList{"1"});
        EXPECT_EQ(phones(), (QStringList{"9000000001", "9000000002"}));
        EXPECT_EQ(toasts(), QStringList{catchMsg});
    }
}
