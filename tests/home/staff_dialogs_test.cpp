// The opening balance, change of cashier and terminal pairing dialogs and
// the terminal, user and LAN-role helpers, against the fake outlet server.

#include "home_fixture.h"

#include "database/db_cuisine.h"
#include "helper/app_const.h"
#include "ui/settings/retail_lan_helper.h"
#include "flows/terminal_helper.h"
#include "flows/sale_router.h"
#include "flows/waiter_helper.h"
#include "provider/place_order_link.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/staff/change_waiter_dialog.h"
#include "ui/staff/opening_balance_dialog.h"
#include "ui/staff/pin_entry_field.h"
#include "ui/staff/terminal_pairing_dialog.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Each test puts a dialog or a helper to work, then reads the outcome from three places: the
// requests the fake server recorded, the settings in KeyConst and, for dialogs opened here,
// `result`. The settings and recorded requests outlive a single dialog, so loops over cases must
// set or clear what they check at the start of each round.
class StaffDialogsTest : public HomeFixture {
protected:
    // Opens content as a dialog over the host; the result lands in `result`.
    void openDialog(QWidget *content, bool dismissible = true)
    {
        // Several tests open one dialog after another. Without this reset, closed() would be
        // satisfied at once by the answer of the dialog before.
        result.reset();
        // The lambda captures nothing and gets its inputs as parameters. A coroutine copies its
        // parameters into its own frame, while captures would sit in the temporary lambda object,
        // which is gone by the time the dialog closes and the line after co_await runs.
        task = std::make_unique<QCoro::Task<void>>([](StaffDialogsTest *t, QWidget *c, bool d) -> QCoro::Task<void> {
            DialogResult r = co_await trevkoAlert::openAlertDialog(t->host.get(), c, d);
            t->result = r;
        }(this, content, dismissible));
    }
    // Looks at the outer optional, so a dialog closed with no answer counts as closed too. It
    // returns false when the wait runs out, which is why callers wrap it in ASSERT_TRUE before
    // they read `result`.
    bool closed() { return testenv::waitUntil([&] { return result.has_value(); }); }
    // Waits until the server has seen n requests to the endpoint.
    bool seen(const QString &endpoint, size_t n = 1)
    {
        // At least n, not exactly n: this is a wait, and tests that care about repeated requests
        // compare the count themselves afterwards.
        return testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= n; });
    }

    // Two layers: empty while the dialog is open, then holding a DialogResult that may itself be
    // empty, as after closeWith(std::nullopt). Tests therefore check result->has_value() before
    // they use the value inside.
    std::optional<DialogResult> result;
    // Keeps the awaiting coroutine's task for as long as the dialog may be open; the next
    // openDialog replaces it.
    std::unique_ptr<QCoro::Task<void>> task;
};

// --- opening balance --------------------------------------------------------------

TEST_F(StaffDialogsTest, OpeningBalanceRecordsAndStoresTheBalanceId)
{
    // An empty `terminal` stands for a till without a terminal. `balanceIdAfter` is the stored id
    // expected at the end, where "old" means the dialog left it alone.
    struct Case {
        const char *name;
        const char *terminal; // setting terminal_id
        Json reply;
        bool closes;
        const char *balanceIdAfter;
    };
    const Case cases[] = {
        {"accepted with an id", "T9", Json{{"success", 1}, {"daily_balance_id", 88}}, true, "88"},
        {"accepted without an id keeps the old one", "", Json{{"success", 1}}, true, "old"},
        {"refused stays open, nothing stored", "", Json{{"success", 0}, {"message", "no"}}, false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded in every round so that both outcomes are visible: "88" can only come from the
        // reply, and "old" shows that nothing was written over it.
        KeyConst::saveString("daily_balance_id", QStringLiteral("old"));
        KeyConst::saveString("terminal_id", QString::fromLatin1(c.terminal));
        // Drops the earlier rounds' requests; front() below would otherwise return the first
        // round's request each time.
        server.clearRequests();
        server.setReply("balance_entry", Reply::json(c.reply));
        // With false the dialog records an opening balance and has no note field; with true it
        // corrects one and has it.
        auto *dlg = new OpeningBalanceDialog(false);
        openDialog(dlg);
        EXPECT_EQ(dlg->noteField(), nullptr);
        EXPECT_EQ(dlg->balanceField()->text(), "0");
        QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(seen("balance_entry"));
        const auto req = server.requestsTo("balance_entry").front();
        EXPECT_EQ(req.field("type"), "opening");
        EXPECT_EQ(req.field("balance"), "0"); // the untouched field
        EXPECT_EQ(req.field("user_id"), "3");
        // The stored id is "old" at this point, yet the opening entry carries no id: it starts a
        // day and does not refer to an existing one.
        EXPECT_EQ(req.field("daily_balance_id"), "");
        // Counts the key itself, not its value: one for "T9", none for the empty setting. A till
        // without a terminal leaves terminal_id out of the form and does not send it blank.
        const auto keys = req.formKeys();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), QString("terminal_id")), *c.terminal ? 1 : 0);
        if (*c.terminal) EXPECT_EQ(req.field("terminal_id"), c.terminal);
        if (c.closes) {
            ASSERT_TRUE(closed());
            ASSERT_TRUE(result->has_value());
            // An accepted balance closes the dialog with the word "added", whether or not the
            // reply carried an id.
            EXPECT_EQ((*result)->toString(), "added");
        } else {
            // A condition that is never true makes waitUntil use up its limit, which gives a
            // wrongly closing dialog time to do so. The false it returns is expected and dropped.
            testenv::waitUntil([] { return false; }, 100);
            EXPECT_FALSE(result.has_value());
            // The refused dialog is still open, so the test closes it by hand; the next round then
            // starts with an empty host.
            DialogHost::of(dlg)->closeWith(std::nullopt);
            ASSERT_TRUE(closed());
        }
        EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), c.balanceIdAfter);
    }
}

// An opening balance whose answer was lost may be on the server: the next
// submit asks first, and only a "yes" sends it again.
TEST_F(StaffDialogsTest, AnOpeningBalanceWithoutAnAnswerIsNotRepeatedUnasked)
{
    // The request reaches the server but the connection ends without an answer, so the dialog
    // cannot tell whether the balance was recorded.
    server.setReply("balance_entry", Reply::dropped());
    auto *dlg = new OpeningBalanceDialog(false);
    openDialog(dlg);
    QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(seen("balance_entry"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();
    // The answer has to be queued before the click, because the submit opens the question and
    // takes the scripted reply in its place. A "no" must leave the dialog open with nothing sent.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    // Gives a submit that ignored the "no" a turn to send its request before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestsTo("balance_entry").size(), 1u);
    EXPECT_FALSE(result.has_value());
    // The server answers from here on, so the confirmed submit can close the dialog. The final
    // count of two is the lost request plus this one; the declined submit added none.
    server.setReply("balance_entry", Reply::json(Json{{"success", 1}}));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(closed());
    EXPECT_EQ(server.requestsTo("balance_entry").size(), 2u);
}

TEST_F(StaffDialogsTest, OpeningBalanceFieldTakesOnlyADecimalAndMustNotBeEmpty)
{
    auto *dlg = new OpeningBalanceDialog(false);
    openDialog(dlg);
    QLineEdit *f = dlg->balanceField();
    f->setFocus();
    // The field starts out as "0". Selecting it makes the first key replace it; otherwise the
    // digits would be added to the zero.
    f->selectAll();
    // Traced key by key: "12" is taken, "a" is dropped, ".5" is taken, the second point and the
    // "x" are dropped, and "0" is taken, which leaves "12.50".
    QTest::keyClicks(f, "12a.5.x0");
    EXPECT_EQ(f->text(), "12.50");
    // Nothing, or a lone point the filter lets through on the way to a number.
    for (const auto &[typed, key] : std::vector<std::pair<const char *, const char *>>{
             {"", "empty_balance"}, {".", "invalid_amount"}}) {
        SCOPED_TRACE(typed);
        // Hidden again in each round, so a visible label must come from this round's submit and
        // not from the one before.
        dlg->errorLabel()->hide();
        f->setText(QString::fromLatin1(typed));
        EXPECT_EQ(f->text(), typed);
        QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->errorLabel()->isVisibleTo(dlg));
        // The expected text is looked up by its translation key, so the check does not depend on
        // the wording of the current language.
        EXPECT_EQ(dlg->errorLabel()->text(), AppLocalizations::instance().translate(key));
    }
    // The request would leave asynchronously, so the test lets some time pass before it concludes
    // that neither refused entry was sent.
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requestsTo("balance_entry").empty());
    EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "");
}

TEST_F(StaffDialogsTest, OpeningBalanceCorrectionSendsTheNoteAsReason)
{
    for (const char *note : {"counted twice", ""}) {
        SCOPED_TRACE(note);
        server.clearRequests();
        server.setReply("update_opening_balance", Reply::json(Json{{"success", 1}}));
        auto *dlg = new OpeningBalanceDialog(true);
        openDialog(dlg);
        // An ASSERT, because the note field is dereferenced a few lines on and a missing one would
        // crash the whole test run.
        ASSERT_NE(dlg->noteField(), nullptr);
        dlg->balanceField()->setText("250");
        dlg->noteField()->setPlainText(QString::fromUtf8(note));
        QTest::mouseClick(dlg->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(closed());
        const auto reqs = server.requestsTo("update_opening_balance");
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].field("balance"), "250");
        EXPECT_EQ(reqs[0].field("reason"), note);
        // Comparing the value alone would not show a missing key, so the key list is searched as
        // well: "reason" is sent even when the note is empty, unlike terminal_id in the opening
        // entry.
        const auto keys = reqs[0].formKeys();
        EXPECT_NE(std::find(keys.begin(), keys.end(), QString("reason")), keys.end());
        // A correction goes to its own endpoint and must not add a second opening entry.
        EXPECT_TRUE(server.requestsTo("balance_entry").empty());
    }
}

// --- change of cashier ---------------------------------------------------------------

std::vector<Waiter> staff()
{
    // Three users chosen for their differences: 3 is the one signed in, 5 has an empty full name,
    // manager access and a card, and 6 has a full name. Their order fixes the row numbers the
    // tests tap, so row 1 is ravi and row 2 is mina.
    Waiter me, ravi, mina;
    me.wid = 3;
    me.wnm = QStringLiteral("asha");
    ravi.wid = 5;
    ravi.wnm = QStringLiteral("ravi");
    ravi.fullname = QStringLiteral("");
    ravi.managerAccess = QStringLiteral("true");
    ravi.cardNo = QStringLiteral("CARD-5");
    mina.wid = 6;
    mina.wnm = QStringLiteral("mina");
    mina.fullname = QStringLiteral("Mina Rao");
    return {me, ravi, mina};
}

TEST_F(StaffDialogsTest, ChangeOfCashierWithPinWritesTheNewUserOnly)
{
    // Selects the road a tap takes: with true a PIN dialog opens over the list, with false a
    // yes/no question is asked.
    KeyConst::saveVal("cashierPin", true);
    // PIN and day balance of the previous user, stored so that the checks at the end can show the
    // change replaced the one and emptied the other.
    KeyConst::saveString("waiterpin", QStringLiteral("1111"));
    KeyConst::saveString("daily_balance_id", QStringLiteral("41"));
    // The PIN in the reply differs on purpose from the "9087" typed below: the one to be stored is
    // the server's, not the typed one. last_order_no ends up in the order_token setting.
    server.setReply("change_user", Reply::json(Json{{"success", 1}, {"last_order_no", "120"}, {"pin", "4321"}}));
    auto *dlg = new ChangeWaiterDialog(staff());
    openDialog(dlg);
    EXPECT_EQ(dlg->findChild<QWidget *>("waiterRow1")->findChild<QLabel *>("waiterName")->text(), "ravi");

    // A tap on the signed-in user's own row says why nothing changes.
    QTest::mouseClick(dlg->findChild<QWidget *>("waiterRow0"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), ChangeWaiterDialog::shownName(staff()[0]) + " is already the cashier on this till.");
    // The refusal is a toast only; the list stays on top so another row can be tapped.
    EXPECT_EQ(topDialog<ChangeWaiterDialog>(), dlg);
    EXPECT_TRUE(server.requestsTo("change_user").empty());

    QTest::mouseClick(dlg->findChild<QWidget *>("waiterRow1"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<WaiterLoginDialog>() != nullptr; }));
    WaiterLoginDialog *pin = topDialog<WaiterLoginDialog>();
    // This user has a card number, yet the dialog opened from the list asks for the PIN.
    EXPECT_FALSE(pin->cardMode());
    EXPECT_FALSE(DialogHost::of(pin)->barrierDismissible());
    // No submit button is pressed: the fourth digit completes the entry and sends the request,
    // which is why the next step can simply wait for the dialog to close.
    QTest::keyClicks(pin->pad(), "9087");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(result->has_value());
    // The closing value is the whole Waiter in a QVariant. Its wid is an optional, so it is
    // compared with an optional and an unset id would fail.
    EXPECT_EQ((*result)->value<Waiter>().wid, std::optional<int64_t>(5));
    EXPECT_TRUE(DialogHost::openHosts().isEmpty()); // both dialogs closed

    const auto reqs = server.requestsTo("change_user");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("new_waiter_id"), "5");
    EXPECT_EQ(reqs[0].field("old_waiter_id"), "3");
    EXPECT_EQ(reqs[0].field("password"), "9087");
    // Tells the server to compare the password; the road without a PIN sends "false" and an empty
    // password.
    EXPECT_EQ(reqs[0].field("checkpin"), "true");
    EXPECT_EQ(reqs[0].field("device_id"), "PC-7");

    EXPECT_EQ(KeyConst::retriveString("waiterid"), "5");
    EXPECT_EQ(KeyConst::retriveString("username"), "ravi"); // empty full name: the user name
    EXPECT_EQ(KeyConst::retriveString("waiter_manger_access"), "true");
    EXPECT_EQ(KeyConst::retriveString("order_token"), "120");
    // Nothing of the previous user stays: the new PIN, no day balance, and
    // the card kept only as a hash.
    EXPECT_FALSE(KeyConst::checkPin("waiterpin", "1111"));
    EXPECT_TRUE(KeyConst::checkPin("waiterpin", "4321"));
    EXPECT_EQ(KeyConst::retriveString("daily_balance_id"), "");
    // Two checks belong together: the stored text is not the card number itself, and verifyPin
    // still accepts that number against it. Either alone would pass for a plain copy or for an
    // unrelated value.
    EXPECT_NE(KeyConst::retriveString("waiter_cardno"), "CARD-5");
    EXPECT_TRUE(KeyConst::verifyPin(KeyConst::retriveString("waiter_cardno"), "CARD-5"));
}

// A reply with success 2 means the chosen user is already signed in elsewhere. Both dialogs stay
// open, the typed digits are cleared for another attempt and user 3 remains signed in.
TEST_F(StaffDialogsTest, ChangeOfCashierRefusalsKeepTheDialogsOpen)
{
    KeyConst::saveVal("cashierPin", true);
    server.setReply("change_user", Reply::json(Json{{"success", 2}}));
    auto *dlg = new ChangeWaiterDialog(staff());
    openDialog(dlg);
    (void)dlg->tapRow(2);
    // The tap was started without waiting for it to finish, since it goes on for as long as the
    // PIN dialog is open. The dialog's appearance is awaited here instead.
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<WaiterLoginDialog>() != nullptr; }));
    QTest::keyClicks(topDialog<WaiterLoginDialog>()->pad(), "1234");
    ASSERT_TRUE(seen("change_user"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), AppLocalizations::instance().translate("error_msg_already_login"));
    EXPECT_NE(topDialog<WaiterLoginDialog>(), nullptr);
    EXPECT_EQ(topDialog<WaiterLoginDialog>()->pad()->typedCount(), 0);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "3");
}

TEST_F(StaffDialogsTest, ChangeOfCashierWithoutPinAsksFirst)
{
    KeyConst::saveVal("cashierPin", false);
    server.setReply("change_user", Reply::json(Json{{"success", 1}}));
    // One scripted answer serves one question, so each of the two taps below gets its own push
    // beforehand.
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("no")));
    auto *dlg = new ChangeWaiterDialog(staff());
    openDialog(dlg);
    // Without a PIN the tap ends once the question is answered, so it can be run to completion.
    // After "no" the list is still open, and the same dialog is tapped again below.
    testenv::run(dlg->tapRow(2));
    EXPECT_TRUE(server.requestsTo("change_user").empty());
    EXPECT_FALSE(result.has_value());

    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
    testenv::run(dlg->tapRow(2));
    ASSERT_TRUE(closed());
    const auto reqs = server.requestsTo("change_user");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("password"), "");
    EXPECT_EQ(reqs[0].field("checkpin"), "false");
    // This user has a full name, so that is what gets stored; ravi, with an empty one, is stored
    // under the user name.
    EXPECT_EQ(KeyConst::retriveString("username"), "Mina Rao");
}

// --- terminal pairing ------------------------------------------------------------------

Json terminal(const char *id, const char *code, const char *status, const char *device = "")
{
    // Outlet 12 is the one the tests pair for. A `device` left empty describes a terminal that no
    // device holds.
    Json t = {{"id", id}, {"outlet_id", "12"}, {"name", std::string("Till ") + code}, {"code", code}, {"device_id", device}};
    // An empty status leaves the key out altogether, which is how the case of a record without a
    // status is made.
    if (*status) t["status"] = status;
    return t;
}

// Moves a terminal record to outlet 7, so that it no longer belongs to outlet 12, for which the
// dialogs are opened.
Json elsewhere(Json t)
{
    t["outlet_id"] = "7";
    return t;
}

TEST_F(StaffDialogsTest, PairingByWhatTheServerKnows)
{
    // `lookup` is what the server says about this device. `title` is read only for dialogs that
    // stay open, so the cases that close at once leave it null.
    struct Case {
        const char *name;
        Reply lookup;
        bool closesWith; // closes at once with a saved terminal
        const char *title;
    };
    const Case cases[] = {
        {"active", Reply::json(Json{{"success", 1}, {"terminal", terminal("7", "A7", "active")}}), true, nullptr},
        {"no status counts as active", Reply::json(Json{{"success", "1"}, {"terminal", terminal("8", "A8", "")}}), true,
         nullptr},
        {"pending", Reply::json(Json{{"success", 1}, {"terminal", terminal("9", "P9", "pending")}}), false,
         "Terminal Pending"},
        {"none", Reply::json(Json{{"success", 0}}), false, "Select POS Terminal"},
        // The device's terminal of another outlet is none of this one's.
        {"another outlet's active", Reply::json(Json{{"success", 1}, {"terminal", elsewhere(terminal("6", "A6", "active"))}}),
         false, "Select POS Terminal"},
        {"another outlet's pending",
         Reply::json(Json{{"success", 1}, {"terminal", elsewhere(terminal("5", "P5", "pending"))}}), false,
         "Select POS Terminal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied per round: a terminal saved by an earlier case would otherwise make the check
        // for a stored id pass without this dialog having saved anything.
        KeyConst::saveString("terminal_id", QString());
        server.setReply("get_terminal_by_device", c.lookup);
        server.setReply("get_terminals",
                        Reply::json(Json{{"success", 1}, {"terminals", Json::array({terminal("1", "C1", "active")})}}));
        // The second argument decides whether the dialog has a close button; false leaves the user
        // no way round the pairing, and the host is opened as not dismissible to match.
        auto *dlg = new TerminalPairingDialog("12", false);
        openDialog(dlg, false);
        if (c.closesWith) {
            ASSERT_TRUE(closed());
            ASSERT_TRUE(result->has_value());
            EXPECT_FALSE(KeyConst::retriveString("terminal_id").isEmpty());
            EXPECT_EQ((*result)->value<TerminalPojo>().id, KeyConst::retriveString("terminal_id"));
            // The dialog has closed itself, so `dlg` must not be touched by the checks that
            // follow.
            continue;
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading(); }));
        EXPECT_EQ(dlg->titleText(), c.title);
        EXPECT_EQ(dlg->findChild<QWidget *>("pairingClose"), nullptr);
        EXPECT_FALSE(DialogHost::of(dlg)->barrierDismissible());
        // Beyond reading the flag, a real tap outside the dialog is tried; it must not produce a
        // result.
        DialogHost::of(dlg)->tapBarrier();
        QCoreApplication::processEvents();
        EXPECT_FALSE(result.has_value());
        DialogHost::of(dlg)->closeWith(std::nullopt);
        ASSERT_TRUE(closed());
    }
    // Requests are not cleared between these rounds, so this is the first round's look-up; it
    // names the device by its own id.
    EXPECT_EQ(server.requestsTo("get_terminal_by_device").front().field("device_id"), "PC-7");
}

TEST_F(StaffDialogsTest, PairingListBindsAndHandlesInUse)
{
    // The stored id matches the second entry of the list below, which is what puts the tick on row
    // 1.
    KeyConst::saveString("terminal_id", QStringLiteral("2"));
    server.setReply("get_terminal_by_device", Reply::json(Json{{"success", 0}}));
    // One entry for each kind of row: held by another device, held by this one (PC-7), and one
    // with no name or code and a device id of spaces only.
    Json list = Json::array({terminal("1", "C1", "active", "OTHER-PC"), terminal("2", "C2", "active", "PC-7"),
                             Json{{"id", "3"}, {"outlet_id", "12"}, {"device_id", "   "}}});
    server.setReply("get_terminals", Reply::json(Json{{"success", 1}, {"terminals", list}}));
    // Queued replies are used up in order, one per bind request: in use, a plain refusal, then
    // success. The three clicks below depend on this order.
    server.queueReply("terminal_bind", Reply::json(Json{{"success", 0}, {"message", "in_use"}, {"reason", "Taken by Till 4"}}));
    server.queueReply("terminal_bind", Reply::json(Json{{"success", 0}}));
    server.queueReply("terminal_bind", Reply::json(Json{{"success", 1}, {"terminal", terminal("3", "C3", "active", "PC-7")}}));
    auto *dlg = new TerminalPairingDialog("12", true);
    openDialog(dlg);
    ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading(); }));
    // Finds the row afresh at each use. A reload of the list may replace the row widgets, so a
    // pointer kept from before the reload must not be used after it.
    auto row = [&](int i) { return dlg->findChild<QPushButton *>(QStringLiteral("terminalRow%1").arg(i)); };
    auto text = [&](int i, const char *name) { return row(i)->findChild<QLabel *>(name)->text(); };
    // Bound elsewhere: disabled, grey lock. This PC's own and a blank device id are free.
    EXPECT_FALSE(row(0)->isEnabled());
    EXPECT_EQ(text(0, "terminalSubtitle"), "In use on another device");
    EXPECT_TRUE(row(1)->isEnabled());
    EXPECT_EQ(text(1, "terminalTrailing"), QString::fromUtf8("\u2713")); // the stored terminal
    // This record has neither name nor code, so the row falls back to placeholders: "Terminal "
    // with nothing after it, a "?" badge and "-" for the code.
    EXPECT_EQ(text(2, "terminalName"), "Terminal ");
    EXPECT_EQ(text(2, "terminalBadge"), "?");
    EXPECT_EQ(text(2, "terminalSubtitle"), QString::fromUtf8("Outlet 12  \u2022  Code -"));
    ASSERT_NE(dlg->findChild<QWidget *>("pairingClose"), nullptr);
    // Saved for looking at; the image is not compared with anything.
    dlg->window()->grab().save(testenv::outputDir() + "/home_pairing_list.png");

    // In use: the server's reason, then the list reloads.
    const size_t listsBefore = server.requestsTo("get_terminals").size();
    QTest::mouseClick(row(2), Qt::LeftButton);
    // One more than the count taken before the click, so the list loaded when the dialog opened is
    // not mistaken for the reload.
    ASSERT_TRUE(seen("get_terminals", listsBefore + 1));
    // Waits for the reload and the toast together, since either one alone does not show that the
    // other has happened.
    ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading() && !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), "Taken by Till 4");
    // Any other refusal: retry message, rows enabled again.
    QTest::mouseClick(row(2), Qt::LeftButton);
    // The toast with the server's reason is already there, so the retry message is the second one.
    // Waiting for any toast at all would return at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() >= 2; }));
    EXPECT_EQ(feedback.toasts().back(), "Could not bind this device. Please retry.");
    EXPECT_TRUE(row(2)->isEnabled());
    QTest::mouseClick(row(2), Qt::LeftButton);
    ASSERT_TRUE(closed());
    EXPECT_EQ(KeyConst::retriveString("terminal_id"), "3");
    EXPECT_EQ(KeyConst::retriveString("terminal_code"), "C3");
    EXPECT_EQ(KeyConst::retriveString("terminal_outlet_id"), "12");
    const auto binds = server.requestsTo("terminal_bind");
    ASSERT_EQ(binds.size(), 3u);
    // The third bind is the one that succeeded; only its terminal was saved, after two refusals
    // for the same row.
    EXPECT_EQ(binds[2].field("terminal_id"), "3");
    EXPECT_EQ(binds[2].field("device_id"), "PC-7");
}

TEST_F(StaffDialogsTest, PairingAddNewAndRecheck)
{
    server.setReply("get_terminal_by_device", Reply::json(Json{{"success", 0}}));
    server.setReply("get_terminals", Reply::json(Json{{"success", 1}, {"terminals", Json::array()}}));
    // The slow reply keeps the first add under way while the second call is made, so the second
    // has to be stopped by the dialog and not by an answer already received.
    server.setReply("terminal_add",
                    Reply::json(Json{{"success", 1}, {"terminal", terminal("9", "P9", "pending", "PC-7")}}).slow(150));
    auto *dlg = new TerminalPairingDialog("12", false);
    openDialog(dlg, false);
    ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading(); }));
    // An empty list shows its own label, and adding a terminal is then the way on.
    EXPECT_NE(dlg->findChild<QLabel *>("pairingEmpty"), nullptr);
    auto *add = dlg->findChild<QPushButton *>("pairingAdd");
    // Two presses in quick succession send one create request.
    (void)dlg->addNew();
    (void)dlg->addNew();
    // The created terminal is still pending, so the dialog changes to waiting for approval and
    // does not close.
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->pendingTerminal().has_value(); }));
    Q_UNUSED(add);
    EXPECT_EQ(server.requestsTo("terminal_add").size(), 1u);
    EXPECT_EQ(dlg->titleText(), "Terminal Pending");
    dlg->window()->grab().save(testenv::outputDir() + "/home_pairing_pending.png");

    // Still pending; then the server cannot be reached (not a rejection);
    // then no terminal any more (rejected); the list comes back.
    server.queueReply("get_terminal_by_device",
                      Reply::json(Json{{"success", 1}, {"terminal", terminal("9", "P9", "pending", "PC-7")}}));
    // A server error says nothing about the request's fate. The dialog must keep the pending
    // terminal here and drop it only on the plain "none" queued after it.
    server.queueReply("get_terminal_by_device", Reply::html(500));
    server.queueReply("get_terminal_by_device", Reply::json(Json{{"success", 0}}));
    struct Step {
        const char *toast;
        bool pendingAfter;
    };
    // The steps follow the order of the queued look-up replies, one recheck for each; swapping
    // either list alone would pair replies with the wrong messages.
    const Step steps[] = {{"Still waiting for admin approval.", true},
                          {"Could not reach the server. Check the network and try again.", true},
                          {"Your terminal request was rejected. Please pick or add again.", false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.toast);
        // Toasts pile up over the steps, so each step waits for one more than before. It also
        // waits for the check to end, because the pending state is read right after.
        const size_t before = feedback.toasts().size();
        QTest::mouseClick(dlg->findChild<QPushButton *>("pairingRecheck"), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > before && !dlg->checking(); }));
        EXPECT_EQ(feedback.toasts().back(), s.toast);
        EXPECT_EQ(dlg->pendingTerminal().has_value(), s.pendingAfter);
    }
    // A rejected request sends the user back to choosing, so the list is loaded again and the
    // dialog stays open.
    ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading() && dlg->findChild<QWidget *>("pairingList"); }));
    EXPECT_EQ(dlg->titleText(), "Select POS Terminal");
    EXPECT_FALSE(result.has_value());
}

// A terminal add whose answer was lost may have created the terminal: it is
// said as not known, and the next add asks the server for the device's
// terminal first. Found: it is shown and none is created again; the server's
// "none": the add goes; a refused look-up is said and nothing is sent.
TEST_F(StaffDialogsTest, PairingAddWithoutAnAnswerIsReadBackByTheDevice)
{
    const Json pending = Json{{"success", 1}, {"terminal", terminal("9", "P9", "pending", "PC-7")}};
    // `adds` counts both attempts of a round: 1 means the second attempt sent nothing, 2 means it
    // went out again. In the first case the look-up finds terminal P9, so the count stays at 1 and
    // P9 is shown as pending.
    const struct {
        const char *what;
        Reply lookUp;
        size_t adds;
        bool pendingShown;
        const char *said; // "" when the add went and answered
    } cases[] = {
        {"the server has the device's terminal", Reply::json(pending), 1u, true,
         "The terminal was created by the earlier add"},
        {"the server has none", Reply::json(Json{{"success", 0}}), 2u, true, ""},
        {"the server has the device's terminal of another outlet",
         Reply::json(Json{{"success", 1}, {"terminal", elsewhere(terminal("6", "A6", "active", "PC-7"))}}), 2u, true, ""},
        {"the look-up is refused", Reply::json(Json{{"success", 0}, {"message", "Terminals are down"}}, 503), 1u, false,
         "The terminal may already be on the server, but it could not be read: Terminals are down. Try again."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        // The opening look-up must find nothing, or the dialog would show a pending terminal or
        // close before an add could be tried.
        server.setReply("get_terminal_by_device", Reply::json(Json{{"success", 0}}));
        server.setReply("get_terminals", Reply::json(Json{{"success", 1}, {"terminals", Json::array()}}));
        server.setReply("terminal_add", Reply::dropped());
        auto *dlg = new TerminalPairingDialog("12", false);
        openDialog(dlg, false);
        ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->loading(); }));
        // Toasts are not cleared between rounds, so messages are judged by how far the count has
        // moved.
        const size_t said = feedback.toasts().size();
        testenv::run(dlg->addNew());
        ASSERT_GT(feedback.toasts().size(), said);
        EXPECT_EQ(feedback.toasts().back(),
                  "The request got no answer: the server may have recorded it. Check before trying again.");
        // The lost add must not be repeated on its own: the server may have carried it out, and a
        // second request could create a second terminal.
        ASSERT_EQ(server.requestsTo("terminal_add").size(), 1u);
        // Without an answer there is no terminal to show as pending, even though one may exist on
        // the server.
        EXPECT_FALSE(dlg->pendingTerminal().has_value());

        server.setReply("terminal_add", Reply::json(pending));
        // Replaced only after the first add, so the second attempt meets the look-up answer under
        // test. A terminal of another outlet counts as none, and the add goes out again.
        server.setReply("get_terminal_by_device", c.lookUp);
        const size_t said2 = feedback.toasts().size();
        testenv::run(dlg->addNew());
        EXPECT_EQ(server.requestsTo("terminal_add").size(), c.adds);
        EXPECT_EQ(dlg->pendingTerminal().has_value(), c.pendingShown);
        if (*c.said) {
            ASSERT_GT(feedback.toasts().size(), said2);
            EXPECT_EQ(feedback.toasts().back(), c.said);
        } else {
            // When the add is sent and answered, the pending view speaks for itself and no message
            // is added.
            EXPECT_EQ(feedback.toasts().size(), said2);
        }
        DialogHost::openHosts().back()->closeWith(std::nullopt);
        ASSERT_TRUE(closed());
        result.reset();
    }
}

TEST_F(StaffDialogsTest, EnsurePairedOpensTheDialogOnlyWhenNeeded)
{
    // A saved terminal: no server call.
    KeyConst::saveString("terminal_id", QStringLiteral("4"));
    testenv::run(TerminalHelper::ensurePaired(host.get()));
    EXPECT_TRUE(server.requestsTo("get_terminal_by_device").empty());

    KeyConst::saveString("terminal_id", QString());
    // An active terminal found by device is taken over without a dialog. Its code is empty on
    // purpose, to show that a missing code is stored as empty and does not stop the pairing.
    server.setReply("get_terminal_by_device", Reply::json(Json{{"success", 1}, {"terminal", terminal("7", "", "active")}}));
    testenv::run(TerminalHelper::ensurePaired(host.get()));
    EXPECT_EQ(KeyConst::retriveString("terminal_id"), "7");
    EXPECT_EQ(KeyConst::retriveString("terminal_code"), ""); // none in the record
    EXPECT_TRUE(DialogScript::opened().isEmpty());

    // Pending, or a failed lookup: the dialog, without a close button.
    for (const Reply &r : {Reply::json(Json{{"success", 1}, {"terminal", terminal("9", "P", "pending")}}), Reply::html(500)}) {
        KeyConst::saveString("terminal_id", QString());
        server.setReply("get_terminal_by_device", r);
        // Starts as the wrong answer: if the scripted function never ran, the check below would
        // fail and not pass by default.
        bool closable = true;
        // Runs in place of showing the dialog and receives its widget, so the close button can be
        // looked for. Returning nullopt stands for a dialog closed without a choice.
        DialogScript::pushFn("TerminalPairingDialog", [&](QWidget *c) -> DialogResult {
            closable = c->findChild<QWidget *>("pairingClose") != nullptr;
            return std::nullopt;
        });
        testenv::run(TerminalHelper::ensurePaired(host.get()));
        EXPECT_TRUE(DialogScript::opened().contains("TerminalPairingDialog"));
        EXPECT_FALSE(closable);
        // Forgets the opened dialogs, so the second round must open its own to pass.
        DialogScript::clear();
    }
}

// A terminal belongs to its outlet: one saved for another outlet is dropped
// and this outlet's is looked up, or the pairing opens for this outlet.
TEST_F(StaffDialogsTest, EnsurePairedDropsAnotherOutletsTerminal)
{
    // Gives a record the outlet a case needs, since terminal() puts every record in outlet 12.
    auto withOutlet = [](Json t, const char *outlet) {
        t["outlet_id"] = outlet;
        return t;
    };
    struct Case {
        const char *name;
        const char *savedOutlet; // terminal_outlet_id of the saved terminal 1
        std::optional<Json> lookup; // the device's terminal on the server; nullopt: none
        const char *terminal;       // terminal_id afterwards
        bool asked;                 // the server was asked
        bool pairing;               // the pairing dialog opened
    };
    const Case cases[] = {
        {"this outlet's terminal stays", "12", std::nullopt, "1", false, false},
        {"another outlet's, this outlet's on the server", "27", withOutlet(terminal("5", "C5", "active"), "12"), "5",
         true, false},
        {"another outlet's, none on the server", "27", std::nullopt, "", true, true},
        {"another outlet's, the server still has it", "27", withOutlet(terminal("1", "C1", "active"), "27"), "", true,
         true},
    };
    // The last case traced: terminal 1 is saved for outlet 27, so it is dropped and the server
    // asked. The server returns the same terminal, still of outlet 27, so it is not taken back;
    // terminal_id ends up empty and the pairing dialog opens.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript::clear();
        server.clearRequests();
        TerminalPojo saved;
        saved.id = QStringLiteral("1");
        saved.name = QStringLiteral("Till C1");
        saved.code = QStringLiteral("C1");
        saved.outletId = QString::fromLatin1(c.savedOutlet);
        // Stores id, code and outlet through the helper itself, so the later checks can show that
        // all three are emptied together.
        TerminalHelper::saveTerminal(saved);
        server.setReply("get_terminal_by_device",
                        c.lookup ? Reply::json(Json{{"success", 1}, {"terminal", *c.lookup}}) : Reply::json(Json{{"success", 0}}));
        QString pairedFor;
        // Queued for every case, also those that expect no dialog: an unwanted one then shows up
        // in opened(). An unused script is removed by the clear at the start of the next round.
        DialogScript::pushFn("TerminalPairingDialog", [&](QWidget *) -> DialogResult {
            pairedFor = KeyConst::retriveString("rest_id");
            return std::nullopt;
        });
        testenv::run(TerminalHelper::ensurePaired(host.get()));
        EXPECT_EQ(KeyConst::retriveString("terminal_id"), c.terminal);
        EXPECT_EQ(!server.requestsTo("get_terminal_by_device").empty(), c.asked);
        EXPECT_EQ(DialogScript::opened().contains("TerminalPairingDialog"), c.pairing);
        if (c.pairing) {
            // Reads the outlet setting at the moment the dialog opened: the pairing is for outlet
            // 12, not for the outlet of the dropped terminal.
            EXPECT_EQ(pairedFor, "12");
            EXPECT_EQ(KeyConst::retriveString("terminal_code"), "");
            EXPECT_EQ(KeyConst::retriveString("terminal_outlet_id"), "");
        }
    }
    DialogScript::clear();
}

// --- user helper ---------------------------------------------------------------------------

class ProbeScreen : public QWidget {
public:
    // The object name is the route's name, which lets top() tell which screen a sign-out led to
    // without building the real one.
    explicit ProbeScreen(const QString &name) { setObjectName(name); }
};

class WaiterHelperTest : public StaffDialogsTest {
protected:
    void SetUp() override
    {
        StaffDialogsTest::SetUp();
        for (const char *n : {"LoginScreen", "OutletDashboard", "OutletList"}) {
            const QString name = QString::fromLatin1(n);
            // The factory copies `name`, since it is called long after this loop variable is gone.
            RouteGenerator::registerScreen(name, [name](const RouteTarget &) { return std::make_unique<ProbeScreen>(name); });
        }
        nav = std::make_unique<Navigator>();
        // The root is a plain pointer; `nav` keeps ownership, so the navigator has to live until
        // TearDown takes the root away.
        Navigator::setRoot(nav.get());
        nav->pushNamedAndRemoveAll("OutletList");
    }
    void TearDown() override
    {
        // The root is cleared before the navigator is destroyed, so nothing can reach a deleted
        // one; the base fixture is taken down last, the reverse of SetUp.
        Navigator::setRoot(nullptr);
        nav.reset();
        StaffDialogsTest::TearDown();
    }
    // An empty name when no page is open, so comparisons fail plainly instead of dereferencing
    // null.
    QString top() const { return nav->topPage() ? nav->topPage()->objectName() : QString(); }
    std::unique_ptr<Navigator> nav;
};

TEST_F(WaiterHelperTest, LogoutByRoleAndReply)
{
    // A waiter, role "1", is signed out only when the server accepts, while role "3" goes even
    // offline. The stored device code picks the screen afterwards. `route` is not read for the
    // refused case, which is compared with the page before.
    struct Case {
        const char *name;
        const char *role;
        const char *deviceCode;
        bool offline;
        Json reply;
        bool signedOut;
        const char *route;
    };
    const Case cases[] = {
        {"kitchen manager offline still signs out", "3", "", true, Json::object(), true, "OutletDashboard"},
        {"waiter refused stays signed in", "1", "", false, Json{{"success", 0}}, false, ""},
        {"waiter accepted", "1", "", false, Json{{"success", 1}}, true, "OutletDashboard"},
        {"device-code sign-in goes to Login", "1", "DC1", false, Json{{"success", "1"}}, true, "LoginScreen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again each round, since a successful sign-out empties the user id and the next case
        // needs someone signed in.
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveString("role", QString::fromLatin1(c.role));
        KeyConst::saveString("device_code", QString::fromLatin1(c.deviceCode));
        nav->pushNamedAndRemoveAll("OutletList");
        const QString before = top();
        server.clearRequests();
        server.setReply("waiter_logout", Reply::json(c.reply));
        if (c.offline) net.setOffline();
        testenv::run(WaiterHelper::logout(host.get()));
        // Back online before the checks, so an offline case does not carry over into the next one.
        net.setOnline();
        EXPECT_EQ(KeyConst::retriveString("waiterid").isEmpty(), c.signedOut);
        EXPECT_EQ(top(), c.signedOut ? QString::fromLatin1(c.route) : before);
        if (!c.offline)
            EXPECT_EQ(server.requestsTo(*c.role == '3' ? "kitchen_mngr_logout" : "waiter_logout").size(), 1u);
    }
}

// A sale handed to the LAN master without an answer may be stored there:
// its cashier is not signed out by any road (nor told to the server as gone)
// until it is settled, and is told why; once settled, the sign-out goes.
TEST_F(WaiterHelperTest, ASaleWithAnUnansweredHandOverKeepsItsCashierSignedIn)
{
    // `signOut` is one of the four roads that can end a session; the checks are the same for each.
    struct Case {
        const char *name;
        std::function<void()> signOut;
    };
    const Case cases[] = {
        {"sign-out", [&] { testenv::run(WaiterHelper::logout(host.get())); }},
        {"sign-out or locally", [&] { testenv::run(WaiterHelper::logoutOrLocally(host.get())); }},
        {"locally", [&] { WaiterHelper::logoutLocally(host.get()); }},
        {"gone on the server", [&] { testenv::run(WaiterHelper::checkUser(host.get())); }},
    };
    // The server would accept the sign-out, so a cashier who stays signed in is held by the sale
    // and not by a refusal.
    server.setReply("waiter_logout", Reply::json(Json{{"success", 1}}));
    server.setReply("check_waiter_login", Reply::json(Json{{"user_exist", "no"}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveString("role", QStringLiteral("1"));
        KeyConst::saveString("device_code", QString());
        nav->pushNamedAndRemoveAll("OutletList");
        AppConst::dishorederlist = {DishOrderPojo{}};
        // Kept as a shared pointer so that the end of the round can compare identities: the
        // current sale must still be this very object, not a fresh one with the same content.
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        // Marks the sale as handed over on the LAN road with the answer still open, which is the
        // one condition that must block every road below.
        sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, nlohmann::ordered_json{{"client_uid", "c-9"}}, {}, {}};
        server.clearRequests();
        // The wait after the sign-out takes any toast as its signal, so those of the previous
        // round have to go first.
        feedback.events.clear();
        c.signOut();
        ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
        EXPECT_EQ(feedback.toasts().back(), SaleRouter::kLanHandOverUnsettledMsg);
        EXPECT_EQ(KeyConst::retriveString("waiterid"), "3");
        EXPECT_EQ(top(), "OutletList");
        // The server must not hear of a sign-out that did not take place here.
        EXPECT_TRUE(server.requestsTo("waiter_logout").empty());
        EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(PlaceOrderGlobals::currentSale(), sale);
        EXPECT_TRUE(sale->unsettled.has_value());
    }
    // Settled (answered), the sale no longer holds the cashier.
    PlaceOrderGlobals::currentSale()->unsettled.reset();
    // Same cart, user and server replies as before; only the unsettled mark is gone. That the
    // sign-out now succeeds and empties the cart shows that the mark alone was holding it back.
    testenv::run(WaiterHelper::logout(host.get()));
    EXPECT_TRUE(KeyConst::retriveString("waiterid").isEmpty());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

TEST_F(WaiterHelperTest, CheckUserSignsOutAGoneUser)
{
    server.setReply("check_waiter_login", Reply::json(Json{{"user_exist", "no"}, {"message", "User removed"}}));
    server.setReply("waiter_logout", Reply::json(Json{{"success", 1}}));
    testenv::run(WaiterHelper::checkUser(host.get()));
    ASSERT_TRUE(testenv::waitUntil([&] { return top() == "OutletDashboard"; }));
    // Compares the whole list: the server's own message and nothing besides, as the accepted
    // sign-out needs no further word.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"User removed"});
    EXPECT_TRUE(server.requestsTo("register_device_socket").empty());

    // Any other answer registers the device for the socket.
    KeyConst::saveString("waiterid", QStringLiteral("3"));
    // With a device code stored, the check goes to check_device_code instead of
    // check_waiter_login.
    KeyConst::saveString("device_code", QStringLiteral("DC1"));
    server.setReply("check_device_code", Reply::json(Json{{"user_exist", "yes"}}));
    server.setReply("register_device_socket", Reply::json(Json{{"success", 0}}));
    testenv::run(WaiterHelper::checkUser(host.get()));
    ASSERT_TRUE(seen("register_device_socket"));
    EXPECT_EQ(server.requestsTo("check_device_code").front().field("device_code"), "DC1");
}

// An answer about the user signed in before acts on nobody signed in since.
TEST_F(WaiterHelperTest, ALateGoneAnswerAboutTheLastUserLeavesTheNewOneSignedIn)
{
    KeyConst::saveString("role", QStringLiteral("1"));
    KeyConst::saveString("waiterid", QStringLiteral("3"));
    KeyConst::saveVal("iswaiter", true);
    KeyConst::saveString("device_code", QString());
    nav->pushNamedAndRemoveAll("OutletList");
    // The request is received but its answer held back until release() is called, which leaves
    // room to change the user in between.
    server.setReply("check_waiter_login", Reply::stalled());
    server.setReply("waiter_logout", Reply::json(Json{{"success", 1}}));
    server.setReply("register_device_socket", Reply::json(Json{{"success", 0}}));
    server.clearRequests();
    bool done = false;
    // Started without running it to the end, because it cannot finish while the answer is held
    // back. `done` is a reference to the test's own variable, so the test must wait for it before
    // returning.
    [](QWidget *host, bool &done) -> QCoro::Task<void> {
        co_await WaiterHelper::checkUser(host);
        done = true;
    }(host.get(), done);
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("check_waiter_login").size() == 1; }));
    // release() takes a position among all recorded requests, not among those of one endpoint. The
    // check was the latest to arrive, so its index is the size minus one.
    const int asked = int(server.requests().size()) - 1;
    // A quick switch: user 8 signs in, with an item in the cart.
    KeyConst::saveString("waiterid", QStringLiteral("8"));
    AppConst::dishorederlist.push_back(DishOrderPojo{});
    ASSERT_TRUE(server.release(asked, Reply::json(Json{{"user_exist", "no"}, {"message", "User removed"}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    QCoreApplication::processEvents();
    // The late "no" was about user 3. User 8 keeps the sign-in, the cart and the screen, and
    // neither the server nor the cashier is told anything.
    EXPECT_EQ(KeyConst::retriveString("waiterid"), "8");
    EXPECT_TRUE(KeyConst::retriveVal("iswaiter"));
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(top(), "OutletList");
    EXPECT_TRUE(server.requestsTo("waiter_logout").empty());
    EXPECT_TRUE(feedback.toasts().empty());
    // The cart is global, so the item is removed to keep it out of tests that run later in the
    // same process.
    AppConst::dishorederlist.clear();
}

// A user the server reports gone is signed out on this till whatever the
// server's sign-out answers, for the staff and the device-code check; when
// the sign-out did not succeed the till says it signed out here.
TEST_F(WaiterHelperTest, AGoneUserIsSignedOutWhateverTheLogoutAnswers)
{
    // `saysHere` marks the cases in which the server's sign-out failed, so the till adds a message
    // that the user was signed out on this till.
    struct Case {
        const char *name;
        const char *deviceCode;
        Reply logout;
        bool saysHere;
    };
    const Case cases[] = {
        {"staff, sign-out accepted", "", Reply::json(Json{{"success", 1}}), false},
        {"staff, sign-out refused", "", Reply::json(Json{{"success", 0}, {"message", "Close the day first"}}), true},
        {"staff, server error", "", Reply::html(500, "<html><body>Internal Server Error</body></html>"), true},
        {"staff, connection dropped", "", Reply::dropped(), true},
        {"device code, sign-out refused", "DC1", Reply::json(Json{{"success", 0}}), true},
        {"device code, server error", "DC1", Reply::html(500), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order and number of toasts are checked below, so each round starts with none.
        feedback.events.clear();
        KeyConst::saveString("role", QStringLiteral("1"));
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveVal("iswaiter", true);
        KeyConst::saveString("device_code", QString::fromLatin1(c.deviceCode));
        nav->pushNamedAndRemoveAll("OutletList");
        const Reply gone = Reply::json(Json{{"user_exist", "no"}, {"message", "User removed"}});
        // The stored device code decides which check is asked, so the "gone" answer is placed on
        // that endpoint.
        server.setReply(*c.deviceCode ? "check_device_code" : "check_waiter_login", gone);
        server.setReply("waiter_logout", c.logout);
        server.clearRequests();
        testenv::run(WaiterHelper::checkUser(host.get()));
        ASSERT_TRUE(testenv::waitUntil([&] { return top() == (*c.deviceCode ? "LoginScreen" : "OutletDashboard"); }))
            << top().toStdString();
        // A dropped connection is asked again by the request layer.
        EXPECT_FALSE(server.requestsTo("waiter_logout").empty());
        EXPECT_EQ(KeyConst::retriveString("waiterid"), "");
        EXPECT_FALSE(KeyConst::retriveVal("iswaiter"));
        const auto toasts = feedback.toasts();
        ASSERT_FALSE(toasts.empty());
        // The reason comes first; the message about signing out here, if there is one, follows it.
        EXPECT_EQ(toasts.front(), "User removed");
        const QString here = trevko::tr(QStringLiteral("txt_signed_out_here"));
        // A count and not a search, so that it fails both when the message is missing and when it
        // is said twice.
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(), here), c.saysHere ? 1 : 0);
        EXPECT_TRUE(server.requestsTo("register_device_socket").empty());
    }
}

// --- LAN role ---------------------------------------------------------------------------------

TEST_F(StaffDialogsTest, LanRoleChoices)
{
    // With no role stored the title has no suffix; a value that is not a known role, such as
    // "odd", is shown as Standalone.
    EXPECT_EQ(retailLanHelper::dialogTitle(""), "LAN terminal mode");
    EXPECT_EQ(retailLanHelper::dialogTitle("standalone"), "LAN terminal mode  (now: Standalone)");
    EXPECT_EQ(retailLanHelper::dialogTitle("odd"), "LAN terminal mode  (now: Standalone)");

    // Client with a blank address: nothing stored, nothing answered.
    DialogScript::push("LanRoleDialog", QVariant(QStringLiteral("client")));
    DialogScript::pushFn("MasterAddressDialog", [](QWidget *c) -> DialogResult {
        auto *d = qobject_cast<MasterAddressDialog *>(c);
        EXPECT_EQ(d->portField()->text(), "55555"); // the stored default
        QVariantMap m;
        m.insert("ip", "   ");
        m.insert("port", "");
        return QVariant(m);
    });
    // The blanks around the address are trimmed away, which leaves nothing to connect to. The
    // choice of client is then abandoned as a whole, so the role stays unset.
    EXPECT_EQ(testenv::run(retailLanHelper::showLanTerminalModeDialog(host.get())), std::nullopt);
    EXPECT_EQ(KeyConst::retriveString("retail_role"), "");

    DialogScript::push("LanRoleDialog", QVariant(QStringLiteral("client")));
    DialogScript::pushFn("MasterAddressDialog", [](QWidget *) -> DialogResult {
        QVariantMap m;
        m.insert("ip", "  192.168.1.20 ");
        m.insert("port", " ");
        return QVariant(m);
    });
    // Switched on beforehand so that the false below shows that becoming a client turns it off.
    KeyConst::saveVal("auto_captain", true);
    EXPECT_EQ(testenv::run(retailLanHelper::showLanTerminalModeDialog(host.get())), std::optional<QString>("client"));
    EXPECT_EQ(KeyConst::retriveString("kserver_ip"), "192.168.1.20");
    // A blank port falls back to 80, not to the 55555 the dialog was filled with. The address is
    // stored without its surrounding blanks.
    EXPECT_EQ(KeyConst::retriveString("kserver_port"), "80");
    EXPECT_EQ(KeyConst::retriveString("retail_role"), "client");
    EXPECT_FALSE(KeyConst::retriveVal("auto_captain"));
    EXPECT_EQ(feedback.toasts().back(), "This device is now a client of 192.168.1.20.");

    DialogScript::push("LanRoleDialog", QVariant(QStringLiteral("standalone")));
    EXPECT_EQ(testenv::run(retailLanHelper::showLanTerminalModeDialog(host.get())),
              std::optional<QString>("standalone"));
    EXPECT_EQ(KeyConst::retriveString("retail_role"), "standalone");

    // Dismissing the role dialog is no choice: nothing is returned and the role set just before
    // stays as it is.
    DialogScript::push("LanRoleDialog", std::nullopt);
    EXPECT_EQ(testenv::run(retailLanHelper::showLanTerminalModeDialog(host.get())), std::nullopt);
    EXPECT_EQ(KeyConst::retriveString("retail_role"), "standalone");
}

} // namespace
