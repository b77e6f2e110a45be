// The staff list and its sign-in, and the change of password and PIN.

#include "signin_fixture.h"

#include "screens/login/change_pwd_screen.h"
#include "screens/login/waiter_screen.h"
#include "ui/common/trevko_custom.h"

namespace {

// Opens the staff list directly, skipping the outlet sign-in, and therefore stores the two outlet
// ids itself. Dialogs are answered from DialogScript: a test queues an answer under the dialog's
// class name before the step that opens it, then asks opened() which ones came up.
class StaffSignIn : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u12"));
    }
    // The returned page is already on top, with the given users in it, so pick can be called at
    // once. The result is null if another kind of page came up.
    WaiterScreen *openList(const QString &role, std::vector<Waiter> users)
    {
        RouteMap arg;
        arg["roleView"] = role;
        arg["waiters"] = std::move(users);
        arg["title"] = QStringLiteral("Pick");
        nav.pushNamedAndRemoveAll("WaiterList", arg);
        return top<WaiterScreen>();
    }
    // Goes through fromJson so that a test user is parsed like one from a server reply. An empty
    // full name makes the user name the one that is stored.
    static Waiter user(int id, const char *name, const char *full)
    {
        return Waiter::fromJson(waiterJson(id, name, full));
    }
};

} // namespace

// The pad opens when either switch is on, but checkpin follows the PIN switch alone: with only the
// card switch on, 2468 is sent along with checkpin false. The role decides the rest: a kitchen
// manager sends an empty device_id and starts no download.
TEST_F(StaffSignIn, PinPadAndDeviceIdByOutletSwitchesAndRole)
{
    struct Case {
        const char *name;
        bool pinRequired, card;
        const char *role;
        bool pad;
        const char *sentPin, *checkPin, *deviceId;
        bool download;
    };
    const Case cases[] = {
        {"no PIN, no card", false, false, "takeaway", false, "", "false", "TILL-7", true},
        {"PIN required", true, false, "takeaway", true, "2468", "true", "TILL-7", true},
        {"card sign-in only still asks the pad", false, true, "billcounter", true, "2468", "false", "TILL-7", true},
        {"kitchen manager: no device, stays", false, false, "Kitchen Manager", false, "", "false", "", false},
    };
    server.setReply("waiter_login", Reply::json(Json{{"success", 1}, {"pin", "2468"}, {"daily_balance_addded", "true"},
                                                     {"balance_id", "9"}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the answers left unused as well as the record of opened dialogs. Otherwise a
        // dialog from an earlier case would count as opened in this one.
        DialogScript::clear();
        KeyConst::saveVal("cashierPin", c.pinRequired);
        KeyConst::saveVal("rfid_authentication", c.card);
        if (c.pad) DialogScript::push("WaiterLoginDialog", QVariant(QStringLiteral("2468")));
        // Queued even for the kitchen manager, who never uses it. The check on opened() tells
        // whether the download was started.
        DialogScript::push("SyncDialog", QVariant(true));
        auto *list = openList(c.role, {user(4, "meena", "Meena K")});
        // Runs the whole pick to its end, including the scripted dialogs, so the checks below need
        // no further wait.
        testenv::run(list->pick(0));
        EXPECT_EQ(DialogScript::opened().contains("WaiterLoginDialog"), c.pad);
        // Requests pile up over the cases, so the last one belongs to this case.
        const auto req = server.requestsTo("waiter_login").back();
        EXPECT_EQ(req.field("username"), "4");
        EXPECT_EQ(req.field("password"), c.sentPin);
        EXPECT_EQ(req.field("checkpin"), c.checkPin);
        EXPECT_EQ(req.field("device_id"), c.deviceId);
        EXPECT_EQ(setting("selview"), c.role);
        EXPECT_EQ(setting("waiterid"), "4");
        EXPECT_EQ(setting("username"), "Meena K");
        EXPECT_EQ(DialogScript::opened().contains("SyncDialog"), c.download);
        // The list is still on top even after SyncDialog was answered with true, so pick itself
        // doesn't change the page.
        EXPECT_EQ(top<WaiterScreen>(), list);
    }
}

// Closing the pad ends the sign-in before anything is sent or stored. The role is checked through
// stored(), which reports a key that was never written as <unset>.
TEST_F(StaffSignIn, PadClosedWithoutPinSendsNothing)
{
    KeyConst::saveVal("cashierPin", true);
    DialogScript::push("WaiterLoginDialog", std::nullopt);
    auto *list = openList("takeaway", {user(4, "meena", "")});
    testenv::run(list->pick(0));
    EXPECT_TRUE(server.requestsTo("waiter_login").empty());
    EXPECT_EQ(stored("selview"), "<unset>");
}

// A success value of 2 means the user is signed in on another device. After a no, nothing of the
// user may be kept here; after a yes, a second request moves the sign-in, and its reply supplies
// the PIN, card and balance id that are stored.
TEST_F(StaffSignIn, SignedInElsewhereMovesOnlyAfterYes)
{
    server.setReply("waiter_login", Reply::json(Json{{"success", 2}}));
    server.setReply("change_waiter_device_id",
                    Reply::json(Json{{"success", 1}, {"pin", "1111"}, {"card_number", "R9"}, {"manager_access", "true"},
                                     {"daily_balance_addded", "true"}, {"balance_id", "3"}}));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    auto *list = openList("takeaway", {user(4, "meena", "Meena K")});
    testenv::run(list->pick(0));
    // Declined: this device has no user.
    EXPECT_EQ(stored("waiterid"), "<unset>");
    EXPECT_EQ(stored("waiter_manger_access"), "<unset>");
    EXPECT_EQ(stored("waiter_cardno"), "<unset>");
    EXPECT_TRUE(server.requestsTo("change_waiter_device_id").empty());

    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    DialogScript::push("SyncDialog", QVariant(true));
    // Picks the same user again. The standing waiter_login reply still answers 2, so the question
    // returns and this time gets a yes.
    testenv::run(list->pick(0));
    const auto moved = server.requestsTo("change_waiter_device_id");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].field("user_id"), "4");
    EXPECT_EQ(setting("waiterid"), "4");
    EXPECT_EQ(setting("username"), "Meena K");
    EXPECT_NE(setting("waiter_cardno"), "R9");
    EXPECT_TRUE(KeyConst::verifyPin(setting("waiter_cardno"), "R9"));
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1111"));
    EXPECT_EQ(setting("daily_balance_id"), "3");
    EXPECT_TRUE(DialogScript::opened().contains("SyncDialog"));

    // A kitchen manager signed in elsewhere gets no question.
    DialogScript::clear();
    // User 5 is turned away without a question, and the setting must still name user 4 from the
    // move above.
    auto *kitchen = openList("Kitchen Manager", {user(5, "kiran", "")});
    testenv::run(kitchen->pick(0));
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
    EXPECT_EQ(setting("waiterid"), "4");
}

TEST_F(StaffSignIn, RefusalAndOpeningBalance)
{
    // Queued replies are used up one per request, in order. The first has an empty message and so
    // falls back to the login_fail text; the second shows its own.
    server.queueReply("waiter_login", Reply::json(Json{{"success", 0}, {"message", ""}}));
    server.queueReply("waiter_login", Reply::json(Json{{"success", 3}, {"message", "Wrong PIN"}}));
    auto *list = openList("takeaway", {user(4, "meena", "")});
    testenv::run(list->pick(0));
    testenv::run(list->pick(0));
    // Toasts add up over the two attempts, so this also proves that each refusal showed exactly
    // one.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{tr("login_fail"), "Wrong PIN"}));
    EXPECT_EQ(stored("waiterid"), "<unset>");

    // With the cash drawer on and a reply saying the daily balance has not been added, the user
    // must enter an opening balance before the download may start.
    KeyConst::saveString("cash_drawer", QStringLiteral("on"));
    server.setReply("waiter_login", Reply::json(Json{{"success", 1}, {"daily_balance_addded", "false"}, {"balance_id", "7"}}));
    DialogScript::push("OpeningBalanceDialog", std::nullopt);
    testenv::run(list->pick(0));
    EXPECT_FALSE(DialogScript::opened().contains("SyncDialog"));
    // The reply did carry balance_id 7, but it is not stored while the balance is missing. The
    // same holds below even once the dialog reports it as added.
    EXPECT_EQ(stored("daily_balance_id"), "<unset>");
    DialogScript::push("OpeningBalanceDialog", QVariant(QStringLiteral("added")));
    DialogScript::push("SyncDialog", QVariant(true));
    testenv::run(list->pick(0));
    EXPECT_TRUE(DialogScript::opened().contains("SyncDialog"));
    EXPECT_EQ(stored("daily_balance_id"), "<unset>");
}

namespace {
// Adds the change-password page on top of the staff fixture. The same page serves two modes: with
// a staff id stored it changes that user's PIN, without one it changes the outlet's password and
// also offers the administrator switch.
class ChangeSecret : public StaffSignIn {
protected:
    ChangePwdScreen *openScreen()
    {
        // A base page that leaves the signed-in user alone.
        nav.pushNamedAndRemoveAll("DeviceCodeLogin");
        // The opener's wait is kept here while the page is shown.
        opener.emplace(nav.pushNamed("ChangePassword"));
        return top<ChangePwdScreen>();
    }
    // Here n is a running total and not a number of new calls: it counts requests to the endpoint
    // and hide events since the events were last cleared, so a second submit would pass 2. Waiting
    // for the request alone would be too early, as its reply is handled later. A failed assertion
    // leaves only this helper, and the test goes on.
    void submitAndWait(ChangePwdScreen *s, const QString &endpoint, size_t n)
    {
        press(s, "submit");
        ASSERT_TRUE(waitForRequests(endpoint, n));
        ASSERT_TRUE(settle([&] {
            int hides = 0;
            for (const auto &e : feedback.events) hides += e.what == "hide";
            return hides >= int(n);
        }));
        QCoreApplication::processEvents();
    }
    // Empty until openScreen fills it. The value that the page returns is never read.
    std::optional<QCoro::Task<std::any>> opener;
};
} // namespace

// Walks through three submits: a mismatch stopped on the device, a refusal by the server and a
// success. The stored PIN may change only on the last.
TEST_F(ChangeSecret, PinOfTheSignedInUserIsStoredHashedAfterSuccess)
{
    KeyConst::saveString("waiterid", QStringLiteral("4"));
    KeyConst::saveString("waiterpin", QStringLiteral("1234"));
    // Two replies for three submits, because the mismatched one must not use any up.
    server.queueReply("cashier_change_pwd", Reply::json(Json{{"success", 0}, {"message", "Current PIN is wrong"}}));
    server.queueReply("cashier_change_pwd", Reply::json(Json{{"success", 1}}));
    auto *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->userMode());
    EXPECT_EQ(screen->findChild<QWidget *>("askAdminRow"), nullptr);
    EXPECT_NE(screen->findChild<QWidget *>("askPinRow"), nullptr);
    type(screen, "current", "123456");
    // Six digits were typed and four are kept: in this mode the field cuts 123456 to 1234.
    EXPECT_EQ(screen->findChild<TrevkoPwd *>("current")->text(), "1234");
    type(screen, "new", "5678");
    type(screen, "confirm", "5679");
    press(screen, "submit");
    // Checked straight after the press, with no wait, since the comparison of 5678 with 5679 needs
    // no server.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("mismatch_new_pwd")});
    EXPECT_TRUE(server.requests().empty());

    // Only the confirmation is typed again; the other two fields must have kept their text after
    // the mismatch.
    type(screen, "confirm", "5678");
    submitAndWait(screen, "cashier_change_pwd", 1);
    EXPECT_EQ(feedback.toasts().back(), "Current PIN is wrong");
    EXPECT_EQ(top<ChangePwdScreen>(), screen);
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "1234"));

    // Submits the same texts again, so a refusal must not clear the fields. This time the sign of
    // success is that the page closes.
    press(screen, "submit");
    ASSERT_TRUE(settle([&] { return top<ChangePwdScreen>() == nullptr; }));
    EXPECT_EQ(feedback.toasts().back(), tr("success_change_pwd"));
    const auto req = server.requestsTo("cashier_change_pwd").back();
    // Compares the names in order. The member_id field is what ties the request to a user.
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "current_password", "new_password",
                                                    "member_id"}));
    EXPECT_EQ(req.field("member_id"), "4");
    EXPECT_EQ(req.field("new_password"), "5678");
    // The device's own PIN checks now take the new PIN, which is kept hashed.
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "5678"));
    EXPECT_FALSE(KeyConst::checkPin("waiterpin", "1234"));
    EXPECT_NE(stored("waiterpin"), "5678");
    EXPECT_FALSE(console.join('\n').contains("5678"));
}

// With no staff id stored, the request names the outlet by its user name. The long text must
// arrive uncut, unlike a PIN, and a new password equal to the current one is accepted.
TEST_F(ChangeSecret, OutletPasswordStoresNothing)
{
    KeyConst::saveString("restaurant_user_name", QStringLiteral("leafcafe"));
    server.setReply("outlet_change_pwd", Reply::json(Json{{"success", 1}}));
    auto *screen = openScreen();
    EXPECT_FALSE(screen->userMode());
    EXPECT_NE(screen->findChild<QWidget *>("askAdminRow"), nullptr);
    type(screen, "current", "same-long-password");
    type(screen, "new", "same-long-password");
    type(screen, "confirm", "same-long-password");
    press(screen, "submit");
    ASSERT_TRUE(settle([&] { return top<ChangePwdScreen>() == nullptr; }));
    const auto req = server.requestsTo("outlet_change_pwd").back();
    EXPECT_EQ(req.field("username"), "leafcafe");
    EXPECT_EQ(req.field("current_password"), "same-long-password");
    // The staff PIN setting must stay unwritten, as an outlet password has no place there.
    EXPECT_EQ(stored("waiterpin"), "<unset>");
}

// A switch takes effect only once the server agrees. The first click is accepted and the second
// refused, so both outcomes are seen on one open page. The clock is held so that the delay before
// the message can be stepped exactly.
TEST_F(ChangeSecret, SwitchesChangeOnTheServerFirst)
{
    holdClock();
    KeyConst::saveString("dval", QStringLiteral("2"));
    server.queueReply("update_setting", Reply::json(Json{{"success", 1}}));
    server.queueReply("update_setting", Reply::json(Json{{"success", 0}}));
    auto *screen = openScreen();
    auto pinSwitch = [&] { return screen->findChild<QWidget *>("askPinRow")->findChild<TrevkoSwitch *>(); };
    pinSwitch()->click();
    ASSERT_TRUE(waitForRequests("update_setting", 1));
    const auto req = server.requestsTo("update_setting").back();
    EXPECT_EQ(req.field("decimal_value"), "2");
    // Each request carries both switches: the clicked one with its new value, the other with its
    // current one.
    EXPECT_EQ(req.field("check_pin_admin"), "false");
    EXPECT_EQ(req.field("check_pin_cashier"), "true");
    // The stores come with the reply, the message half a second later.
    ASSERT_TRUE(testenv::waitUntil([&] { return KeyConst::retriveVal("cashierPin"); }));
    EXPECT_TRUE(feedback.toasts().empty());
    // At 499 ms the message must still be missing; one more millisecond completes the 500 and
    // brings it up.
    clock.advance(std::chrono::milliseconds(499));
    QCoreApplication::processEvents();
    EXPECT_TRUE(feedback.toasts().empty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("update_success_msg"));
    EXPECT_TRUE(screen->cashierPin());
    EXPECT_FALSE(KeyConst::retriveVal("askpin"));

    // Refused: nothing stored, the switch shows the stored value again.
    auto *admin = screen->findChild<QWidget *>("askAdminRow")->findChild<TrevkoSwitch *>();
    admin->click();
    ASSERT_TRUE(waitForRequests("update_setting", 2));
    // The cashier switch goes out as true because the first change was accepted, so the second
    // request builds on it.
    EXPECT_EQ(server.requestsTo("update_setting").back().field("check_pin_admin"), "true");
    EXPECT_EQ(server.requestsTo("update_setting").back().field("check_pin_cashier"), "true");
    ASSERT_TRUE(settle([&] {
        // Events were not cleared after the first change, so its hide still counts and the second
        // brings the total to 2.
        int hides = 0;
        for (const auto &e : feedback.events) hides += e.what == "hide";
        return hides >= 2;
    }));
    QCoreApplication::processEvents();
    // Checks the stored setting and the page's own state separately, since a refusal has to leave
    // both off.
    EXPECT_FALSE(KeyConst::retriveVal("askpin"));
    EXPECT_FALSE(screen->askPin());
}
