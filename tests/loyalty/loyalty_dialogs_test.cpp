// The loyalty dialogs as the cashier drives them: opened under their names
// (the checkout's table and the payment dialog's openers), the lookups they
// start by themselves, the views of each state, reward items put into the
// cart, the one-time codes and the values they close with; screenshots of
// the main states.

#include "loyalty_fixture.h"

#include "database/db_cust_fields.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/loyalty/bingage_loyalty_dialog.h"
#include "ui/loyalty/cust_loyalty_dialog.h"
#include "ui/loyalty/qova_dialog.h"
#include "ui/loyalty/reelo_dialog.h"
#include "ui/loyalty/reward_alert_dialog.h"
#include "ui/loyalty/velnapos_loyalty_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "ui/common/trevko_qty.h"

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;

// Plays the cashier against a fake outlet server: a test sets the replies for each endpoint,
// starts a dialog's open task, waits for the widget and works it by its object names. The open
// task ends when the dialog closes, so it is started and not awaited, and what the checkout would
// receive is read from result->value afterwards. The sale's customer, the cart and stored settings
// are shared globals and must be set before opening, since dialogs may start a lookup from them.
// Actions are either pressed and waited for, or called as tasks and run to their end.
CustomerPojo saleCustomer(const char *phone)
{
    CustomerPojo c;
    c.name = QStringLiteral("Ravi Kumar");
    c.phoneNo = QString::fromLatin1(phone);
    return c;
}

// An empty answer and a value of another type both give nullopt, so callers assert on the optional
// before indexing into it. The type is compared exactly because dialogs can also close with a bool
// or a CustomerPojo, as the points dialog does below.
std::optional<Json> jsonOf(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<Json>()) return r->value<Json>();
    return std::nullopt;
}

// One member as the server sends it, with every value a string, the points included. Some tests
// parse it into customer_data; others put it in brackets, since search_customer answers with an
// array.
const char *kRavi = R"({"id":"7","name":"Ravi Kumar","phone_no":"9000000010","email":"ravi@example.in",)"
                    R"("birth_date":"1985-04-12","address":"Bengaluru","points":"30"})";

class Dialogs : public LoyaltyTest {};

} // namespace

// Follows one item reward through all its stages: lookup, choice, the question about missing
// items, the code and the closing value. Two dialogs are open at once in the middle, so the reward
// tap has to run beside the test body.
TEST_F(Dialogs, VelnaPOSRewardOnItemsAsksAddsThemAndSendsTheCode)
{
    // The reward names its items by id alone. The names shown later in the question and in the
    // "Apply on" line come from these stored items.
    storeItems(Json::array({item(1, "Masala Tea", "20"), item(2, "Butter Cookies", "45")}));
    // Item 9 has no part in the reward, so both reward items count as missing. It is also the one
    // line already in the cart when the size is checked at the end: 1 + 2 = 3.
    AppConst::dishorederlist = {line("9", "1")};
    PlaceOrderGlobals::saleCustomer = saleCustomer("9000000010");
    // The first reward needs two of item 1 and one of item 2, given in item_qty_data. The second
    // applies to the bill and is there as another offer that stays untouched.
    Json rewards = Json::array(
        {Json{{"id", "r1"}, {"reward_name", "Free tea and cookies"}, {"points_value", "50"}, {"reward_on", "item"},
              {"reward_code", "RW1"}, {"item_id", "1,2"},
              {"item_qty_data", Json::array({Json{{"id", "1"}, {"quantity", 2}, {"pref_id", 0}},
                                             Json{{"id", "2"}, {"quantity", 1}, {"pref_id", 0}}})}},
         Json{{"id", "r2"}, {"reward_name", "Rs 50 off the bill"}, {"reward_on", "bill"}, {"reward_code", "RW2"}}});
    server.setReply("get_customer_advance_loyalty_details",
                    Reply::json(Json{{"success", 1}, {"reward_discount", "true"}, {"rewards", rewards},
                                     {"loyalty_points_discount", "true"}, {"loyalty_points", "120"},
                                     {"loyalty_discount", "50"}, {"customer_data", Json::parse(kRavi)}}));
    server.setReply("send_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
    server.setReply("verify_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));

    QVariantMap args;
    args.insert(QStringLiteral("amount"), QStringLiteral("250.0"));
    auto result = start(billingdlg::open(&window, QStringLiteral("VelnaPOSLoyaltyDialog"), args));
    VelnaPOSLoyaltyDialog *d = waitFor<VelnaPOSLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    // The sale's customer is looked up by itself.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->flow().memberReply().has_value(); }));
    EXPECT_EQ(server.requestsTo("get_customer_advance_loyalty_details").front().field("contact_number"), "9000000010");
    EXPECT_TRUE(labelText(d, "memberLine").startsWith("Member : Ravi Kumar\t9000000010"));
    ASSERT_TRUE(shown(d, "tabs"));
    EXPECT_TRUE(child<QPushButton>(d, "tab_coupon")->property("activeTab").toBool()); // offers first
    ASSERT_TRUE(shown(d, "reward0"));
    EXPECT_EQ(child<QPushButton>(d, "reward0")->text(), "Free tea and cookies\nPoints Value:50");
    shot(d, "velnapos_offers");

    // "redeem_now" with nothing chosen.
    press(d, "redeemNow");
    EXPECT_EQ(feedback.toasts().back(), tr("offer_not_selected"));

    // The item reward: nothing of it in the cart, so the question opens.
    auto tap = start([](VelnaPOSLoyaltyDialog *d) -> QCoro::Task<bool> {
        // Started and not run to its end, because the tap stays suspended until the question is
        // answered further down. The dialog comes in as a parameter and not as a capture: a
        // parameter is kept in the coroutine's frame, while captures would die with the temporary
        // lambda.
        co_await d->tapReward(0);
        co_return true;
    }(d));
    RewardAlertDialog *alert = waitFor<RewardAlertDialog>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(labelText(child(alert, "row0"), "rowText"), "Masala Tea\nQty:2");
    shot(alert, "reward_alert_empty");
    // Row 1 is raised before row 0 so that the order of choosing differs from the order of the
    // rows, which the punched list then shows. Row 0 gets three presses although the reward gives
    // two, and its count is expected to stay at 2.
    alert->plus(1);
    alert->plus(0);
    alert->plus(0);
    alert->plus(0);
    EXPECT_EQ(child<TrevkoQty>(child(alert, "row0"), "qty")->quantityLabel()->text(), "2");
    shot(alert, "reward_alert_chosen");
    press(alert, "addIt");
    // The tap ends after the items are added and the code has been requested, so the checks below
    // need no waiting of their own.
    ASSERT_TRUE(testenv::waitUntil([&] { return tap->done; }));
    // Chosen second first: cookies, then tea; then the code went out by itself.
    ASSERT_EQ(punched.size(), 2u);
    EXPECT_EQ(punched[0].itemId, "2");
    EXPECT_EQ(punched[0].qty, "1");
    EXPECT_EQ(punched[1].itemId, "1");
    EXPECT_EQ(punched[1].qty, "2");
    EXPECT_EQ(AppConst::dishorederlist.size(), 3u); // the reward items landed in the cart
    ASSERT_EQ(server.requestsTo("send_otp_for_loyalty_redemption").size(), 1u);
    EXPECT_EQ(server.requestsTo("send_otp_for_loyalty_redemption")[0].field("customer_id"), "7");
    ASSERT_TRUE(d->flow().codeStage());
    // With a code pending, search and skip are gone, so the customer cannot be swapped through
    // them under a reward that is already chosen.
    EXPECT_FALSE(shown(d, "search"));
    EXPECT_FALSE(shown(d, "skip"));
    EXPECT_TRUE(shown(d, "rewardBox"));
    EXPECT_EQ(labelText(d, "applyOn"), "Apply on:Masala Tea,Butter Cookies");
    // An empty code is refused by the form.
    press(d, "verifyOtp");
    // The condition is never true, so this just lets the event loop run until the limit. A request
    // sent by mistake gets the time to arrive before the next line checks that there is none.
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_TRUE(server.requestsTo("verify_otp_for_loyalty_redemption").empty());
    type(d, "otp", QStringLiteral("4321"));
    shot(d, "velnapos_code");
    press(d, "verifyOtp");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    // The closing value carries the reward's code, a mark that it was an item offer, and the
    // member from the lookup, not the bare sale customer set at the start.
    EXPECT_EQ((*r)["reward_code"], "RW1");
    EXPECT_EQ((*r)["itemOffer"], true);
    EXPECT_EQ((*r)["customer"]["phone_no"], "9000000010");
}

// Covers the two ways a member can leave without a discount: refusing the items of a reward, and
// typing points but choosing to redeem later.
TEST_F(Dialogs, VelnaPOSDeclinedRewardAndPointsClampedToTheMaximum)
{
    storeItems(Json::array({item(1, "Masala Tea", "20")}));
    Json rewards = Json::array({Json{{"reward_name", "Free tea"}, {"reward_on", "item"}, {"item_id", "1"},
                                     {"item_qty_data", Json::array({Json{{"id", "1"}, {"quantity", 1}}})}}});
    // Points and limit come as numbers here, while the test above sends them as strings.
    server.setReply("get_customer_advance_loyalty_details",
                    Reply::json(Json{{"success", 1}, {"reward_discount", "true"}, {"rewards", rewards},
                                     {"loyalty_points_discount", "true"}, {"loyalty_points", 120},
                                     {"loyalty_discount", 50}, {"customer_data", Json::parse(kRavi)}}));
    // Opened by its own function with no customer in the sale, so the phone has to be typed and
    // the search run by hand.
    auto result = start(VelnaPOSLoyaltyDialog::open(&window, QStringLiteral("250.0")));
    VelnaPOSLoyaltyDialog *d = waitFor<VelnaPOSLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(server.requestsTo("get_customer_advance_loyalty_details").empty()); // no phone: it waits
    typeSearch(d, QStringLiteral("9000000010"));
    testenv::run(d->searchCust());
    // The answer must be scripted before the tap. The tap waits for the question to be answered,
    // and run would not come back while it stood open.
    DialogScript::push("RewardAlertDialog", std::nullopt); // "No, Thanks"
    testenv::run(d->tapReward(0));
    // Declining the items also drops the reward itself, so no offer stays selected whose items are
    // not in the cart.
    EXPECT_FALSE(d->flow().selected());
    EXPECT_TRUE(punched.empty());
    press(d, "tab_loyalty");
    ASSERT_TRUE(shown(d, "redeemPoint"));
    EXPECT_EQ(labelText(d, "pointsText"), tr("txt_points") + ": 120.0\nMax points for redeem: 50.0");
    // 75 lies between the limit of 50 and the balance of 120. The correction to 50.0 therefore
    // shows that the limit decides and not the balance.
    type(d, "redeemPoint", QStringLiteral("75"));
    EXPECT_EQ(fieldText(d, "redeemPoint"), "50.0");
    shot(d, "velnapos_points");
    press(d, "redeemLater");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    // The typed 50 points are not redeemed, but the member found by the lookup is still handed
    // back for the sale.
    EXPECT_EQ((*r)["action"], "nooffer");
    EXPECT_EQ((*r)["customer"]["id"], "7");
}

// A lookup can succeed and still find nobody. The dialog then turns into a form, and the customer
// it returns is built from the typed fields.
TEST_F(Dialogs, VelnaPOSUnknownPhoneGivesTheDetailsFormAndACustomerWithoutId)
{
    // The reply says success but has no customer_data, and that absence is what makes the phone
    // unknown.
    server.setReply("get_customer_advance_loyalty_details",
                    Reply::json(Json{{"success", 1}, {"reward_discount", "false"}, {"loyalty_points_discount", "false"}}));
    auto result = start(VelnaPOSLoyaltyDialog::open(&window, QStringLiteral("250.0")));
    VelnaPOSLoyaltyDialog *d = waitFor<VelnaPOSLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    typeSearch(d, QStringLiteral("9000000088"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(shown(d, "details"));
    EXPECT_FALSE(child<TrevkoTextField>(d, "phone")->opts().isReadOnly);
    press(d, "continue"); // the name is required
    // Gives a wrongly accepted form time to close the dialog, so that the check for an unfinished
    // result means something.
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_FALSE(result->done);
    type(d, "name", QStringLiteral("Kiran"));
    EXPECT_EQ(fieldText(d, "phone"), "9000000088"); // the searched phone
    ASSERT_TRUE(shown(d, "earnLoyalty"));
    QTest::mouseClick(child(d, "earnLoyalty"), Qt::LeftButton);
    // This flag comes back as applyLoyalty in the closing value, checked below.
    EXPECT_TRUE(d->flow().earnPoints);
    d->toggleMore();
    ASSERT_TRUE(shown(d, "email"));
    shot(d, "velnapos_details");
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["action"], "nooffer");
    EXPECT_EQ((*r)["applyLoyalty"], true);
    EXPECT_EQ((*r)["customer"]["name"], "Kiran");
    EXPECT_EQ((*r)["customer"]["phone_no"], "9000000088");
    // The id has to be present and null. The JSON here is const, and reading a missing key with
    // the index operator of a const object is undefined, so a dropped key would not simply fail
    // this check.
    EXPECT_TRUE((*r)["customer"]["id"].is_null());
}

// Two lookups in one dialog, first a member and then an unknown phone. Details left over from the
// first would otherwise be saved under the second person's number.
TEST_F(Dialogs, VelnaPOSUnknownPhoneAfterAMemberSendsNoneOfTheMembersDetails)
{
    const Json none{{"success", 1}, {"reward_discount", "false"}, {"loyalty_points_discount", "false"}};
    // The member's reply is the empty one plus customer_data, so the two lookups differ in nothing
    // else. The tax number is added because the shared member has none.
    Json member = none;
    member["customer_data"] = Json::parse(kRavi);
    member["customer_data"]["tax_id"] = "29ABC";
    // The queued reply serves the first lookup; the one set on the next line answers from then on.
    server.queueReply("get_customer_advance_loyalty_details", Reply::json(member));
    server.setReply("get_customer_advance_loyalty_details", Reply::json(none));
    auto result = start(VelnaPOSLoyaltyDialog::open(&window, QStringLiteral("250.0")));
    VelnaPOSLoyaltyDialog *d = waitFor<VelnaPOSLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    typeSearch(d, QStringLiteral("9000000010"));
    testenv::run(d->searchCust());
    d->toggleMore();
    // Makes sure the member's details really stand in the form. Without this, finding the fields
    // empty later would prove nothing.
    ASSERT_EQ(fieldText(d, "name"), "Ravi Kumar");
    ASSERT_EQ(fieldText(d, "taxNo"), "29ABC");

    typeSearch(d, QStringLiteral("9000000088"));
    testenv::run(d->searchCust());
    ASSERT_TRUE(shown(d, "details"));
    EXPECT_FALSE(d->flow().member());
    EXPECT_EQ(fieldText(d, "phone"), "9000000088");
    // Each field is checked by its object name, which is also printed on failure. The phone is
    // left out because it holds the newly searched number.
    for (const char *f : {"name", "email", "address", "taxNo", "birthDate"}) EXPECT_EQ(fieldText(d, f), "") << f;
    type(d, "name", QStringLiteral("Kiran"));
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    const Json &c = (*r)["customer"];
    EXPECT_EQ(c["name"], "Kiran");
    EXPECT_EQ(c["phone_no"], "9000000088");
    // Text fields come back as empty strings, not missing keys. An empty string is expected even
    // for the tax number, which sits among the fields opened by toggleMore.
    EXPECT_EQ(c["email"], "");
    EXPECT_EQ(c["tax_id"], "");
    EXPECT_EQ(c["address"], "");
    // Both forms of "no birth date" are accepted. Looking for the key first matters, since
    // indexing a const object with a missing key is undefined.
    EXPECT_TRUE(!c.contains("birth_date") || c["birth_date"].is_null()) << c.dump();
    EXPECT_TRUE(c["id"].is_null());
}

// The answer to an earlier search that comes after the last one's changes
// nothing, in each outside loyalty dialog.
TEST_F(Dialogs, OutsideLoyaltyDialogsTakeOnlyTheLastSearchsAnswer)
{
    // One dialog's row: how to open it, which endpoint its search calls and two answers that can
    // be told apart. The check runs once after each answer, so it must read the dialog without
    // changing it.
    struct Case {
        const char *name;
        const char *endpoint;
        std::function<QWidget *()> open;
        std::function<QCoro::Task<void>(QWidget *)> search;
        Json firstAnswer, lastAnswer;
        std::function<void(QWidget *)> check;
    };
    // Keeps the running open task alive while its dialog is worked, until the next row replaces
    // it. The dialogs close with different types, so the handle is held without its type.
    std::shared_ptr<void> keep;
    // The given code doubles as the coupon's name, so a coupon from the wrong answer is recognised
    // at once.
    const auto coupon = [](const char *code) {
        return Json{{"coupon_code", code}, {"coupon_name", code}, {"discount_on", "bill"}, {"discount_type", "fixed"},
                    {"discount_value", 10}};
    };
    const std::vector<Case> cases{
        {"qova", "qova_customer_reward_info",
         [&] {
             keep = start(QovaDialog::open(&window, QStringLiteral("250.0"), std::nullopt));
             return static_cast<QWidget *>(waitFor<QovaDialog>());
         },
         [](QWidget *w) { return qobject_cast<QovaDialog *>(w)->searchCust(); },
         Json{{"reward_information", Json{{"redeemable_points", 500}}}},
         Json{{"reward_information", Json{{"redeemable_points", 20}}}},
         [](QWidget *w) {
             auto *d = qobject_cast<QovaDialog *>(w);
             // Both values belong to the last search: 20 points and not 500, with the phone ending
             // in 22 and not 21.
             EXPECT_EQ(d->flow().applyResult(), (Json{{"phone", "9000000022"}, {"redeem_point", "20"}}));
         }},
        {"reelo", "reelo_get_customer_loyalty_details",
         [&] {
             keep = start(ReeloDialog::open(&window, QStringLiteral("500.0"), std::nullopt));
             return static_cast<QWidget *>(waitFor<ReeloDialog>());
         },
         [](QWidget *w) { return qobject_cast<ReeloDialog *>(w)->searchCust(); },
         Json{{"success", 1}, {"coupon_discount", "true"}, {"loyalty_points_discount", "false"},
              {"customer_data", Json{{"name", "First Customer"}}}, {"coupons", Json::array({coupon("FIRST")})}},
         Json{{"success", 1}, {"coupon_discount", "true"}, {"loyalty_points_discount", "false"},
              {"customer_data", Json{{"name", "Last Customer"}}}, {"coupons", Json::array({coupon("LAST")})}},
         [](QWidget *w) {
             auto *d = qobject_cast<ReeloDialog *>(w);
             // Guards the call to front() below, which must not be made on an empty list. A failed
             // assertion here leaves this lambda alone, not the whole test.
             ASSERT_EQ(d->flow().coupons().size(), 1u);
             EXPECT_EQ(d->flow().coupons().front()["coupon_code"], "LAST");
             EXPECT_EQ(d->flow().memberName(), "Last Customer");
             EXPECT_EQ(d->flow().lookedUpPhone(), "9000000022");
         }},
        {"bingage", "bingage_get_member_info",
         [&] {
             // Its opening look-up (the sale's customer) is over before the cashier searches.
             PlaceOrderGlobals::saleCustomer = saleCustomer("9000000020");
             // Answering "not a member" gives the opening lookup a definite end to wait for. Still
             // running, it would be a third answer mixed in with the two under test.
             server.setReply("bingage_get_member_info", Reply::json(Json{{"code", 417}, {"message", "Not a member"}}));
             keep = start(BingageLoyaltyDialog::open(&window, std::nullopt, QStringLiteral("250.0")));
             BingageLoyaltyDialog *d = waitFor<BingageLoyaltyDialog>();
             EXPECT_TRUE(testenv::waitUntil([&] { return d && d->flow().notMember(); }));
             // Cleared once the opening lookup is over, so that the customer does not carry over
             // into whatever is opened next.
             PlaceOrderGlobals::saleCustomer.reset();
             return static_cast<QWidget *>(d);
         },
         [](QWidget *w) { return qobject_cast<BingageLoyaltyDialog *>(w)->search(); },
         Json{{"memberId", "M1"}, {"name", "First"}, {"contactNumber", "9000000021"}, {"balance", "900"}},
         Json{{"memberId", "M2"}, {"name", "Last"}, {"contactNumber", "9000000022"}, {"balance", "10"}},
         [](QWidget *w) {
             auto *d = qobject_cast<BingageLoyaltyDialog *>(w);
             ASSERT_TRUE(d->flow().isMember());
             EXPECT_EQ(d->flow().balance(), "10");
             EXPECT_EQ(labelText(d, "memberName"), "Last");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *d = c.open();
        ASSERT_NE(d, nullptr);
        // Opening may already have sent a request, as the Bingage row does. From here the counts
        // of 1 and 2 mean the two searches.
        server.clearRequests();
        // Stalled requests stay open until the test releases them, which lets it choose the order
        // in which the answers arrive.
        server.setReply(c.endpoint, Reply::stalled());
        typeSearch(d, QStringLiteral("9000000021"));
        // Wraps the search, which returns nothing, into a task with a value whose end can be
        // watched through done. The search task is moved in as a parameter, so the coroutine's
        // frame owns it while it is suspended.
        auto first = start([](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(c.search(d)));
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(c.endpoint).size() == 1; }));
        // A release goes by the position in the list of all requests, not by endpoint. The
        // position is taken right after the request has arrived, while it is still the last one.
        const int firstIndex = int(server.requests().size()) - 1;
        typeSearch(d, QStringLiteral("9000000022"));
        auto last = start([](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(c.search(d)));
        // Both requests must be open before the first release, otherwise the searches would run
        // one after the other and no answer could be late.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo(c.endpoint).size() == 2; }));
        const int lastIndex = int(server.requests().size()) - 1;
        // The newer search is answered first, and the check then fixes the state that the late
        // answer must leave alone.
        ASSERT_TRUE(server.release(lastIndex, Reply::json(c.lastAnswer)));
        ASSERT_TRUE(testenv::waitUntil([&] { return last->done; }));
        c.check(d);
        ASSERT_TRUE(server.release(firstIndex, Reply::json(c.firstAnswer)));
        ASSERT_TRUE(testenv::waitUntil([&] { return first->done; }));
        // Lets queued events run after the late answer, so that a delayed change to the view would
        // be caught by the second check.
        QCoreApplication::processEvents();
        c.check(d);
        // Closes whatever is open with an empty answer, so the next row's waitFor cannot find this
        // row's dialog.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
    }
}

// Follows a redemption through a refused and an accepted code. The wrong code must leave the
// dialog open, and the amount to pay must come from the redeemed points.
TEST_F(Dialogs, PointsDialogRedeemsOnlyWithTheCode)
{
    // At this rate the 30 points are worth 30.00, so a payable of 45.5 leaves 15.5. The amounts
    // checked below follow from it.
    KeyConst::saveString("amount_point", QStringLiteral("1"));
    server.setReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    server.queueReply("send_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
    // The first check of the code is refused and the second accepted. The typed code stays the
    // same for both, so the order of these replies decides the outcome.
    server.queueReply("verify_otp_for_loyalty_redemption", Reply::json(Json{{"success", 0}, {"message", "Wrong OTP"}}));
    server.queueReply("verify_otp_for_loyalty_redemption", Reply::json(Json{{"success", 1}}));
    paymentdialogs::LoyaltyArgs la;
    la.payable = QStringLiteral("45.5");
    auto result = start(paymentdialogs::openers().custLoyalty(&window, la));
    CustLoyaltyDialog *d = waitFor<CustLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(shown(d, "skip"));
    typeSearch(d, QStringLiteral("9000000010"));
    testenv::run(d->search());
    ASSERT_TRUE(d->customer());
    EXPECT_EQ(fieldText(d, "name"), "Ravi Kumar");
    // The server's 1985-04-12 is shown with the day first.
    EXPECT_EQ(fieldText(d, "birthDate"), "12/04/1985");
    EXPECT_EQ(labelText(d, "currentPoints"), "30");
    EXPECT_EQ(d->redemption().redeemPoints, "30");
    // The calculation keeps the plain 15.5, while the button's label and the closing value show
    // two decimals, 15.50.
    EXPECT_EQ(d->redemption().amountAfter, "15.5");
    ASSERT_TRUE(shown(d, "redeemPay"));
    EXPECT_TRUE(child<TrevkoFilledButton>(d, "redeemPay")->label().endsWith("15.50"));
    shot(d, "points_customer");
    press(d, "redeemPay");
    // The press returns before the code has been requested, so the stage has to be waited for
    // before the sent request is read.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->codeStage(); }));
    const auto sent = server.requestsTo("send_otp_for_loyalty_redemption");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("contact_number"), "9000000010");
    EXPECT_EQ(sent[0].field("customer_id"), "7");
    EXPECT_FALSE(shown(d, "pay")); // spending waits for the code
    type(d, "otp", QStringLiteral("1111"));
    shot(d, "points_code");
    testenv::run(d->verify());
    EXPECT_EQ(feedback.toasts().back(), "Wrong OTP");
    // A refused code shows the server's message and leaves the dialog open for another try.
    EXPECT_FALSE(result->done);
    testenv::run(d->verify());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // There are two layers here: the task's value, which exists once it is done, and the dialog's
    // own answer inside it, which may be empty. This line tests the inner one.
    ASSERT_TRUE(*result->value);
    const paymentdialogs::LoyaltyAnswer &a = **result->value;
    // The answer can be of more than one kind, and the map read below belongs to this one.
    ASSERT_EQ(a.kind, paymentdialogs::LoyaltyAnswer::Kind::map);
    EXPECT_EQ(a.map["payamt"], "15.50");
    EXPECT_EQ(a.map["json"]["redeem_points"], "30");
    EXPECT_EQ(a.map["json"]["redeem_amount"], "30.00");
    EXPECT_EQ(a.map["balLoyalty"], 46);
    EXPECT_EQ(a.map["cust"]["name"], "Ravi Kumar");
}

// Opens the dialog twice with the same arguments, once to continue with the customer found and
// once to close it. The two answers differ in type, which is how they are told apart.
TEST_F(Dialogs, PointsDialogInContinueModeAndItsCloseControls)
{
    KeyConst::saveString("amount_point", QStringLiteral("2"));
    PlaceOrderGlobals::saleCustomer = saleCustomer("9000000010");
    server.setReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    QVariantMap args;
    args.insert(QStringLiteral("amount"), QStringLiteral("80.0"));
    // With this flag the dialog offers "continue" in place of its two pay buttons, as the checks
    // below show.
    args.insert(QStringLiteral("flag2"), true);
    auto result = start(billingdlg::open(&window, QStringLiteral("CustLoyaltyDialog"), args));
    CustLoyaltyDialog *d = waitFor<CustLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    // The sale's customer has a name and a phone but no id. Waiting for the id therefore waits for
    // the server's answer, while a check for a customer alone could pass too early.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("search_customer").empty() && d->customer() &&
                                                d->customer()->id; }));
    EXPECT_FALSE(shown(d, "pay"));
    EXPECT_FALSE(shown(d, "redeemPay"));
    ASSERT_TRUE(shown(d, "continue"));
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(*result->value);
    // The answer is the customer object itself and not JSON, so its type is checked before it is
    // unpacked.
    ASSERT_EQ((*result->value)->metaType(), QMetaType::fromType<CustomerPojo>());
    EXPECT_EQ((*result->value)->value<CustomerPojo>().id, "7");

    // The close control answers false, which stops the checkout.
    PlaceOrderGlobals::saleCustomer.reset();
    auto closed = start(billingdlg::open(&window, QStringLiteral("CustLoyaltyDialog"), args));
    CustLoyaltyDialog *e = waitFor<CustLoyaltyDialog>();
    ASSERT_NE(e, nullptr);
    press(e, "close");
    ASSERT_TRUE(testenv::waitUntil([&] { return closed->done; }));
    // An answer must be there and hold false, which is not the same as closing with no answer.
    ASSERT_TRUE(*closed->value);
    // The type is checked as well, because toBool also gives false for values that are no bool at
    // all.
    EXPECT_EQ((*closed->value)->metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE((*closed->value)->toBool());
}

// An emptied custom field must not come back with its old value. The field is defined locally,
// filled by the lookup, emptied with the keyboard, and the returned customer is then inspected.
TEST_F(Dialogs, PointsDialogSendsNoCustomFieldTheCashierEmptied)
{
    FieldPojo company;
    // Must match the field_id in the member's data below, which ties the stored value to this
    // definition.
    company.id = 3;
    company.fieldBelongsTo = QStringLiteral("customer");
    company.fieldName = QStringLiteral("Company");
    company.fieldType = QStringLiteral("input");
    company.isRequired = 0;
    // Removes definitions left from elsewhere, so that this field is the one the form shows.
    DBCustFields::deleteAll();
    DBCustFields::addField(company);
    // The clean-up sits in a destructor so that it also runs when a failed assertion leaves the
    // test early.
    struct Cleared {
        ~Cleared() { DBCustFields::deleteAll(); }
    } cleared; // the other dialogs' tests have no custom fields
    KeyConst::saveString("amount_point", QStringLiteral("2"));
    PlaceOrderGlobals::saleCustomer = saleCustomer("9000000010");
    Json ravi = Json::parse(kRavi);
    ravi["customer_custom_fields"] =
        Json::array({Json{{"field_id", 3}, {"field_belongs_to", "customer"}, {"value", "Acme"}}});
    server.setReply("search_customer", Reply::json(Json::array({ravi})));
    QVariantMap args;
    args.insert(QStringLiteral("amount"), QStringLiteral("80.0"));
    args.insert(QStringLiteral("flag2"), true);
    auto result = start(billingdlg::open(&window, QStringLiteral("CustLoyaltyDialog"), args));
    CustLoyaltyDialog *d = waitFor<CustLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    QLineEdit *field = nullptr;
    // The input is found by its content, and so the wait covers two things at once: the member has
    // arrived, and the custom value has been put into the form.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (e->text() == QLatin1String("Acme")) field = e;
        return field != nullptr;
    }));
    // The customer no longer works there: the cashier empties the field.
    field->setFocus();
    field->selectAll();
    // A real key press changes the text the way a cashier does. Setting the text from code would
    // not emit the line edit's textEdited signal.
    QTest::keyClick(field, Qt::Key_Delete);
    ASSERT_EQ(field->text(), "");
    ASSERT_TRUE(shown(d, "continue"));
    press(d, "continue");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(*result->value);
    ASSERT_EQ((*result->value)->metaType(), QMetaType::fromType<CustomerPojo>());
    const CustomerPojo c = (*result->value)->value<CustomerPojo>();
    EXPECT_EQ(c.id, "7");
    // Either no list or an empty one is fine; what must not appear is an entry for the emptied
    // field.
    EXPECT_TRUE(!c.customerCustomFields || c.customerCustomFields->empty());
}

// Covers the points side of Reelo while coupons are offered too, from filtering the coupons by the
// bill to the points sent with the code.
TEST_F(Dialogs, ReeloPointsAndCouponsWithTabs)
{
    // The first coupon has no minimum and fits any bill. The second needs 1000 while the bill is
    // 500, so it must not be shown.
    Json coupons = Json::array({Json{{"coupon_code", "WELCOME50"}, {"coupon_name", "Rs 50 off"}, {"discount_on", "bill"},
                                     {"discount_type", "fixed"}, {"discount_value", 50},
                                     {"extra_fields", Json::array({Json{{"name", "Points Value"}, {"value", "100"}}})}},
                                Json{{"coupon_code", "BIG"}, {"coupon_name", "Needs Rs 1000"}, {"discount_on", "bill"},
                                     {"min_bill_amount_for_redemption", "1000"}}});
    server.setReply("reelo_get_customer_loyalty_details",
                    Reply::json(Json{{"success", 1}, {"coupon_discount", "true"}, {"loyalty_points_discount", "true"},
                                     {"customer_data", Json{{"name", "Priya Sharma"}}}, {"loyalty_points", 300},
                                     {"total_redeemable_points", 120}, {"coupons", coupons}}));
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_points_check_otp", Reply::json(Json{{"status_code", 200}}));
    // The customer is passed as an argument here and not set in the sale, and the lookup still
    // starts by itself from that phone.
    CustomerPojo card = saleCustomer("9000000011");
    QVariantMap args;
    args.insert(QStringLiteral("amount"), QStringLiteral("500.0"));
    args.insert(QStringLiteral("cardCust"), QVariant::fromValue(card));
    auto result = start(billingdlg::open(&window, QStringLiteral("ReeloDialog"), args));
    ReeloDialog *d = waitFor<ReeloDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->flow().memberReply().has_value(); }));
    ASSERT_TRUE(shown(d, "tabs"));
    ASSERT_TRUE(shown(d, "coupon0"));
    EXPECT_FALSE(shown(d, "coupon1")); // the bill is below its minimum
    shot(d, "reelo_offers");
    press(d, "tab_loyalty");
    EXPECT_EQ(labelText(d, "pointsText"), " " + tr("txt_points") + ":300.0\nMax points for redeem:120.0 ");
    // 200 is below the balance of 300 but above the 120 that may be redeemed, so the field
    // corrects it to 120.0.
    type(d, "redeemPoint", QStringLiteral("200"));
    EXPECT_EQ(fieldText(d, "redeemPoint"), "120.0");
    shot(d, "reelo_points");
    testenv::run(d->redeemNow());
    ASSERT_TRUE(d->flow().codeStage());
    EXPECT_FALSE(shown(d, "tabs"));
    // The points are locked while the code is pending, so the number sent with the code is the one
    // it was requested for.
    EXPECT_TRUE(child<TrevkoTextField>(d, "redeemPoint")->opts().isReadOnly);
    type(d, "otp", QStringLiteral("9090"));
    press(d, "verifyOtp");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    // The same 120 leaves in two forms: as a number in the closing value and as the text "120.0"
    // in the request that checks the code.
    EXPECT_DOUBLE_EQ((*r)["discount_value"].get<double>(), 120);
    EXPECT_EQ(server.requestsTo("reelo_redeem_points_check_otp")[0].field("points"), "120.0");
}

// The item side of Reelo: a coupon whose product is missing from the cart. The question is
// answered by a script, so the tap can be run to its end in one call.
TEST_F(Dialogs, ReeloItemCouponAddsItsItemsAndSendsTheCode)
{
    storeItems(Json::array({item(1, "Masala Tea", "20")}));
    Json coupons = Json::array({Json{{"coupon_code", "TEA"}, {"coupon_name", "Free tea"}, {"discount_on", "item"},
                                     {"products", Json::array({Json{{"_id", "1"}, {"quantity", 2}}})}}});
    server.setReply("reelo_get_customer_loyalty_details",
                    Reply::json(Json{{"success", 1}, {"coupon_discount", "true"}, {"loyalty_points_discount", "false"},
                                     {"customer_data", Json{{"name", "Priya Sharma"}}}, {"coupons", coupons}}));
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    server.setReply("reelo_redeem_coupon_check_otp", Reply::json(Json{{"status_code", 200}}));
    auto result = start(ReeloDialog::open(&window, QStringLiteral("500.0"), std::nullopt));
    ReeloDialog *d = waitFor<ReeloDialog>();
    ASSERT_NE(d, nullptr);
    typeSearch(d, QStringLiteral("9000000011"));
    testenv::run(d->searchCust());
    // Plays the cashier inside the question: two presses on the first row, then the answer built
    // from that choice. A widget of another type gives an empty answer, which counts as declining
    // and makes the checks below fail.
    DialogScript::pushFn("RewardAlertDialog", [](QWidget *w) -> DialogResult {
        auto *a = qobject_cast<RewardAlertDialog *>(w);
        if (!a) return std::nullopt;
        a->plus(0);
        a->plus(0);
        return QVariant::fromValue(a->choice().answer());
    });
    testenv::run(d->tapCoupon(0));
    ASSERT_EQ(punched.size(), 1u);
    // Both presses arrive as one line of quantity 2, not as two lines.
    EXPECT_EQ(punched[0].qty, "2");
    ASSERT_TRUE(d->flow().codeStage());
    // The request carries the coupon's code, so the one-time code is asked for this coupon in
    // particular.
    EXPECT_EQ(server.requestsTo("reelo_authenticate_redemption_send_otp")[0].field("coupon_code"), "TEA");
    EXPECT_EQ(labelText(d, "applyOn"), "Apply on:Masala Tea");
    shot(d, "reelo_coupon_code");
    type(d, "otp", QStringLiteral("1212"));
    testenv::run(d->verify());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["coupon_code"], "TEA");
    EXPECT_EQ((*r)["itemOffer"], true);
    // The member's name stands at the top level of this answer, unlike the VelnaPOS answer, which
    // has a customer object.
    EXPECT_EQ((*r)["name"], "Priya Sharma");
}

// Reelo reads the cart's quantity as a number: a weighed line that covers
// the coupon's quantity asks nothing; one below it offers the item.
TEST_F(Dialogs, ReeloItemCouponHoldsAWeighedLineAsItsNumber)
{
    storeItems(Json::array({item(1, "Tomato", "40")}));
    // Set once for all rows, since a coupon whose quantity is covered goes straight on to request
    // its code.
    server.setReply("reelo_authenticate_redemption_send_otp", Reply::json(Json{{"status_code", 200}}));
    // The cart holds its quantity as text and the coupon as a number. 0.75 and 0.5 cover 0.5, so
    // nothing is asked; 0.25 does not. In the last row 1.5 is below 2, so rounding up would
    // wrongly skip the question, just as cutting 0.75 down to 0 would wrongly ask it.
    struct Case { const char *cartQty; double needed; bool asks; };
    for (const Case c : {Case{"0.75", 0.5, false}, Case{"0.5", 0.5, false}, Case{"0.25", 0.5, true},
                         Case{"1.5", 2, true}}) {
        SCOPED_TRACE(std::string(c.cartQty) + " for " + std::to_string(c.needed));
        // In a row that asks nothing, the scripted answer is left unused. Clearing drops it, along
        // with the record of opened dialogs that the check below reads.
        DialogScript::clear();
        AppConst::dishorederlist = {line("1", c.cartQty, "40")};
        Json coupons = Json::array({Json{{"coupon_code", "VEG"}, {"coupon_name", "Free tomato"}, {"discount_on", "item"},
                                         {"products", Json::array({Json{{"_id", "1"}, {"quantity", c.needed}}})}}});
        server.setReply("reelo_get_customer_loyalty_details",
                        Reply::json(Json{{"success", 1}, {"coupon_discount", "true"}, {"loyalty_points_discount", "false"},
                                         {"customer_data", Json{{"name", "Priya Sharma"}}}, {"coupons", coupons}}));
        auto result = start(ReeloDialog::open(&window, QStringLiteral("500.0"), std::nullopt));
        ReeloDialog *d = waitFor<ReeloDialog>();
        ASSERT_NE(d, nullptr);
        typeSearch(d, QStringLiteral("9000000011"));
        testenv::run(d->searchCust());
        DialogScript::push("RewardAlertDialog", std::nullopt); // "No, Thanks" if asked
        testenv::run(d->tapCoupon(0));
        // Read from the record of opened dialogs, because a scripted question leaves no widget
        // behind to look for.
        EXPECT_EQ(DialogScript::opened().contains("RewardAlertDialog"), c.asks);
        EXPECT_EQ(d->flow().selected().has_value(), !c.asks); // declining deselects
        // Nothing is added in any row: either the cart already covers the coupon or the offer was
        // declined. The weighed line stays the single one.
        EXPECT_TRUE(punched.empty());
        EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        // The rows without a question still have a dialog waiting for its code. It is closed here
        // so that the open task ends before the next row starts another.
        trevkoNav::closeDialog(d);
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
}

// The redeem field takes no minus sign, and an amount that is not above 0
// is refused by the form: nothing goes to Bingage.
TEST_F(Dialogs, BingageRedeemsOnlyAnAmountAboveZero)
{
    server.setReply("bingage_get_member_info",
                    Reply::json(Json{{"memberId", "M1"}, {"name", "Anil Mehta"}, {"contactNumber", "9000000012"},
                                     {"balance", "100"}}));
    server.setReply("bingage_init_transaction", Reply::json(Json{{"transactionId", "T1"}, {"transactionIdOtp", "O1"}}));
    AppConst::dishorederlist = {line("5", "2", "120")};
    auto result = start(paymentdialogs::openers().bingage(&window, saleCustomer("9000000012"), QStringLiteral("250.0")));
    BingageLoyaltyDialog *d = waitFor<BingageLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->flow().isMember(); }));
    ASSERT_TRUE(shown(d, "redeemPoint"));
    // The text typed, the text that remains in the field, and the key of the error expected on
    // redeeming. A null error marks an amount that would be accepted.
    struct Case { const char *typed, *kept; const char *error; };
    // The minus is dropped while typing, so "-50" leaves 50 and "-" leaves nothing. That is why
    // the last row expects the error for an empty field and not the one for a wrong amount.
    for (const Case c : {Case{"-50", "50", nullptr}, Case{"0", "0", "invalid_amount"}, Case{".", ".", "invalid_amount"},
                         Case{"0.00", "0.00", "invalid_amount"}, Case{"-", "", "empty_value"}}) {
        SCOPED_TRACE(c.typed);
        auto *field = child<TrevkoTextField>(d, "redeemPoint");
        ASSERT_NE(field, nullptr);
        // Cleared so that the text of the row before does not mix with the new one.
        field->lineEdit()->clear();
        type(d, "redeemPoint", QString::fromLatin1(c.typed));
        EXPECT_EQ(fieldText(d, "redeemPoint"), c.kept);
        // Redeeming the valid 50 would move the dialog to its code stage and spoil the remaining
        // rows. It is tried after the loop.
        if (!c.error) continue;
        testenv::run(d->redeem());
        EXPECT_EQ(child<TrevkoTextField>(d, "redeemPoint")->errorText(), tr(c.error));
        EXPECT_FALSE(d->flow().codeStage());
    }
    // Checked before the valid amount is sent, so it covers all the refused rows together.
    EXPECT_TRUE(server.requestsTo("bingage_init_transaction").empty());
    // What is left of "-50" is an amount it may redeem.
    child<TrevkoTextField>(d, "redeemPoint")->lineEdit()->clear();
    type(d, "redeemPoint", QStringLiteral("-50"));
    testenv::run(d->redeem());
    ASSERT_TRUE(d->flow().codeStage());
    const auto sent = server.requestsTo("bingage_init_transaction");
    ASSERT_EQ(sent.size(), 1u);
    // This request has a JSON body, so the amount is read from the parsed body and not as a form
    // field. It arrives as the text "50", without a sign.
    EXPECT_EQ(sent[0].json()["redeemDetails"][0]["amount"], "50");
    trevkoNav::closeDialog(d);
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
}

// The balance of 100 is below the bill of 250, so the balance is the limit. The test tries one
// point above it and then exactly that amount.
TEST_F(Dialogs, BingageMemberRedeemsWithinTheLimit)
{
    server.setReply("bingage_get_member_info",
                    Reply::json(Json{{"memberId", "M1"}, {"name", "Anil Mehta"}, {"contactNumber", "9000000012"},
                                     {"balance", "100"}}));
    server.setReply("bingage_init_transaction", Reply::json(Json{{"transactionId", "T1"}, {"transactionIdOtp", "O1"}}));
    server.setReply("bingage_verify_otp", Reply::json(Json{{"transactionIdOtp", "O1"}}));
    server.setReply("bingage_user_add_balance", Reply::json(Json{{"message", "OTP sent again"}}));
    AppConst::dishorederlist = {line("5", "2", "120")};
    auto result = start(paymentdialogs::openers().bingage(&window, saleCustomer("9000000012"), QStringLiteral("250.0")));
    BingageLoyaltyDialog *d = waitFor<BingageLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->flow().isMember(); }));
    EXPECT_EQ(labelText(d, "memberName"), "Anil Mehta");
    EXPECT_EQ(child<QLabel>(d, "balance")->property("mark").toString(), "credit"); // below the payable: red
    ASSERT_TRUE(shown(d, "redeemPoint"));
    // Unlike the VelnaPOS and Reelo fields, this one does not correct an excess while typing. 101
    // stays in the field and is refused on redeeming.
    type(d, "redeemPoint", QStringLiteral("101"));
    press(d, "redeem");
    // Leaves time for a request that should not be sent, so the empty list below is a real result.
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(child<TrevkoTextField>(d, "redeemPoint")->errorText(), tr("txt_max") + " 100.0 " + tr("txt_allowd"));
    EXPECT_TRUE(server.requestsTo("bingage_init_transaction").empty());
    shot(d, "bingage_limit");
    child<TrevkoTextField>(d, "redeemPoint")->lineEdit()->clear();
    // Exactly the limit is accepted, so the comparison includes the maximum.
    type(d, "redeemPoint", QStringLiteral("100"));
    testenv::run(d->redeem());
    ASSERT_TRUE(d->flow().codeStage());
    EXPECT_TRUE(shown(d, "otp"));
    // Sending the code again goes through bingage_user_add_balance, whose message is what the
    // toast shows.
    testenv::run(d->resendCode());
    EXPECT_EQ(feedback.toasts().back(), "OTP sent again");
    type(d, "otp", QStringLiteral("8080"));
    shot(d, "bingage_code");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(*result->value);
    const Json &r = **result->value;
    EXPECT_EQ(r["action"], "redeem");
    EXPECT_DOUBLE_EQ(r["payAmt"].get<double>(), 100);
    // The id that proves the verified code travels in the bill. Both the opening and the verifying
    // reply hold O1, so the test does not tell which of them it is taken from.
    EXPECT_EQ(r["bill"]["redeemVerify"], "O1");
    // The dialog hands the bill to its caller and does not send the billing request itself.
    EXPECT_TRUE(server.requestsTo("bingage_transaction_billing").empty());
}

// Two dialogs one after the other: a phone that is no member ends in registration, and a service
// that answers with an error can be skipped.
TEST_F(Dialogs, BingageRegistersANonMemberAndSkipsWithoutOne)
{
    server.setReply("bingage_get_member_info", Reply::json(Json{{"code", 417}, {"message", "Not a member"}}));
    auto result = start(BingageLoyaltyDialog::open(&window, std::nullopt, QStringLiteral("250.0")));
    BingageLoyaltyDialog *d = waitFor<BingageLoyaltyDialog>();
    ASSERT_NE(d, nullptr);
    testenv::run(d->search());
    EXPECT_EQ(feedback.toasts().back(), tr("empty_search")); // nothing typed
    typeSearch(d, QStringLiteral("9000000077"));
    testenv::run(d->search());
    // The 417 reply opens the registration form in the same dialog, so the unknown customer needs
    // no second window.
    ASSERT_TRUE(shown(d, "registration"));
    type(d, "name", QStringLiteral("Kiran"));
    type(d, "phone", QStringLiteral("9000000077"));
    shot(d, "bingage_register");
    press(d, "save");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(*result->value);
    EXPECT_EQ((**result->value)["custName"], "Kiran");

    // This reply reports a failure of the service and not an unknown member, so its message is
    // shown and the cashier can skip.
    server.setReply("bingage_get_member_info", Reply::json(Json{{"success", 0}, {"message", "Bingage is off"}}));
    auto skipped = start(BingageLoyaltyDialog::open(&window, saleCustomer("9000000066"), QStringLiteral("250.0")));
    BingageLoyaltyDialog *e = waitFor<BingageLoyaltyDialog>();
    ASSERT_NE(e, nullptr);
    // Two requests in all: the typed search of the first dialog and the opening lookup of this
    // one. The search with nothing typed sent none.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("bingage_get_member_info").size() == 2; }));
    // The request reaching the server does not mean its answer has been handled, so the toast is
    // waited for separately.
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty() && feedback.toasts().back() == "Bingage is off"; }));
    press(e, "skip");
    ASSERT_TRUE(testenv::waitUntil([&] { return skipped->done; }));
    ASSERT_TRUE(*skipped->value);
    // Skipping answers with a plain JSON string, while registering answers with an object.
    EXPECT_EQ(**skipped->value, Json("skip"));
}

// Three lookups in one dialog, with points, without and with them again, to show that the view
// follows the latest answer.
TEST_F(Dialogs, QovaShowsThePointsAndAppliesThemWhole)
{
    // The replies are used in this order: one for the lookup on opening and one for each of the
    // two searches below.
    server.queueReply("qova_customer_reward_info", Reply::json(Json{{"reward_information", Json{{"redeemable_points", 45}}}}));
    server.queueReply("qova_customer_reward_info", Reply::json(Json{{"message", "unknown"}}));
    server.queueReply("qova_customer_reward_info", Reply::json(Json{{"reward_information", Json{{"redeemable_points", 45}}}}));
    PlaceOrderGlobals::saleCustomer = saleCustomer("9000000013");
    QVariantMap args;
    args.insert(QStringLiteral("amount"), QStringLiteral("250.0"));
    auto result = start(billingdlg::open(&window, QStringLiteral("QovaDialog"), args));
    QovaDialog *d = waitFor<QovaDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->flow().hasPoints(); }));
    EXPECT_EQ(labelText(d, "points"), "45");
    EXPECT_TRUE(shown(d, "apply"));
    shot(d, "qova_points");
    testenv::run(d->searchCust()); // a second lookup that finds nothing
    // The 45 points of the first lookup must not stay redeemable after a lookup that found none.
    EXPECT_FALSE(shown(d, "apply"));
    EXPECT_TRUE(shown(d, "skip"));
    // The phone from the sale is still in the search, so the third lookup needs no typing and
    // brings the points back.
    testenv::run(d->searchCust());
    press(d, "apply");
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const std::optional<Json> r = jsonOf(*result->value);
    ASSERT_TRUE(r);
    // The whole object is compared, so an extra key would fail too. The points arrive as the
    // number 45 and leave as text.
    EXPECT_EQ(*r, (Json{{"phone", "9000000013"}, {"redeem_point", "45"}}));
}
