// The point-of-sale section of the settings page offscreen: which rows a
// fresh install shows and for which outlets, the LAN server row on
// loopback, the cash drawer that waits for the outlet server, and the rows
// that open pickers, dialogs, the share sheet and the URL launcher.

#include "settings_fixture.h"

#include "apis/api_service.h"
#include "database/db_dishes.h"
#include "helper/clock.h"
#include "rules/item_image.h"
#include "screens/settings/pos_section.h"
#include "services/waiter_service.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_launcher.h"
#include "support/recording_sound_player.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/settings/item_column_sheet.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QToolButton>

namespace {

using Reply = FakeOutletServer::Reply;

QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Replaces the machine's network addresses with a single interface, so the LAN row shows the same
// text on any computer. Construction installs it and destruction removes it, which keeps the
// installed pointer from outliving the object.
class Addresses final : public LocalAddressSource {
public:
    Addresses() { LocalAddressSource::install(this); }
    ~Addresses() override { LocalAddressSource::install(nullptr); }
    QList<Interface> interfaces() const override
    {
        // Clearing ip turns the fake into a machine without any interface, which is how the
        // missing-address test sets up its case.
        if (ip.isEmpty()) return {};
        Interface i;
        i.name = QStringLiteral("lo-test");
        i.ipv4 = {ip};
        return {i};
    }
    // Left empty so that the address the page shows can come only from interfaces().
    QString wifiAddress() const override { return {}; }
    QString ip = QStringLiteral("127.0.0.1");
};

// Adds a local outlet server and fakes for connectivity, messages and addresses to the settings
// page fixture. As members they exist before SetUp runs, and so before a test opens the page.
class PosSectionTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        ASSERT_TRUE(server.start());
        // The server must already be started here, because its address becomes the base for API
        // calls.
        server.installAsApiBase();
        store("rest_id", "101");
        store("rest_uniq_id", "demo-101");
        store("brand_id", "11");
    }
    void TearDown() override
    {
        // The LAN server is stopped before the base class clears up, so that a test which leaves
        // it running does not hold its port into the next one. The guard covers a fixture without
        // a scope.
        if (scope) scope->waiterService().stopServer();
        SettingsPageTest::TearDown();
    }
    // Filters the page's shown codes down to those beginning with "B-" and keeps their order,
    // which the fresh-install test relies on.
    QStringList posCodes() const
    {
        QStringList out;
        for (const QString &c : page->shownCodes())
            if (c.startsWith("B-")) out << c;
        return out;
    }
    // Gives null both for a missing page and for a missing widget. Tests use this to check that a
    // row's detail is absent, and look the widget up again after a change instead of keeping an
    // old pointer.
    QWidget *named(const QString &name) const { return page ? page->findChild<QWidget *>(name) : nullptr; }
    void reopen()
    {
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
        ASSERT_NE(openPage(), nullptr);
    }

    FakeOutletServer server;
    FakeConnectivity net;
    RecordingFeedback feedback;
    Addresses addresses;
};

} // namespace

TEST_F(PosSectionTest, FreshRestaurantInstall)
{
    store("type", "3");
    ASSERT_NE(openPage(), nullptr);
    // These switches are on although the test has stored nothing but the outlet type and ids, so
    // the list fixes their defaults. A changed default shows up here with its code in the failure
    // text.
    for (const char *code : {"B-1", "B-8", "B-9", "B-9b", "B-13", "B-26", "B-27", "B-38"})
        EXPECT_TRUE(switchOn(QString::fromLatin1(code))) << code;
    for (const char *code : {"B-2", "B-52", "B-9c", "B-9d", "B-14", "B-15", "B-19", "B-22", "B-28", "B-29", "B-32",
                             "B-33", "B-39", "B-40", "B-42", "B-43", "B-44", "B-45", "B-46", "B-48", "B-49"})
        EXPECT_FALSE(switchOn(QString::fromLatin1(code))) << code;
    EXPECT_FALSE(switchOn("B-12"));
    EXPECT_FALSE(switchOn("B-17"));
    // Manual tax removal is off: no price-basis detail.
    EXPECT_EQ(named("radio_price_with_tax"), nullptr);
    // No port has been stored at this point, so 55555 is the default the row falls back to.
    EXPECT_EQ(labelText("lanPortText"), tr("txt_port") + ": <b>55555</b>");
    // The kitchen-display PIN is never shown in clear; the built-in one,
    // which anyone may know, is asked to be changed.
    EXPECT_EQ(labelText("lanPinText"), "Web KDS PIN: <b>built-in, please change it</b>");
    EXPECT_EQ(labelText("lanAddressText"), tr("server_ip_address") + ": <b>127.0.0.1</b>");
    EXPECT_EQ(labelText("value_B-3-b"), "5"); // landscape window
    EXPECT_EQ(labelText("value_B-3-a"), tr("multi_clr"));
    EXPECT_EQ(labelText("value_B-3"), tr("menu_type2"));
    EXPECT_EQ(labelText("value_B-5"), tr("txt_captain_server_not_create"));
    // The customer display says what it needs before it is switched on.
    EXPECT_EQ(labelText("subtitle_B-44"), "Needs a second screen: the display opens there. With one screen it stays "
                                           "behind the till's window.");
    EXPECT_EQ(labelText("quickOrderInfo"), tr("quick_order_info"));
    auto *confirm = page->findChild<TrevkoCheckBox *>("check_quickorder_alert");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->isTicked());
    EXPECT_EQ(named("check_quick_option"), nullptr); // not a canteen
    // One snapshot serves all the checks on the row list. Absent rows are checked by code, while
    // the first nine are compared as a list, so that an inserted or moved row fails too.
    const QStringList codes = posCodes();
    EXPECT_FALSE(codes.contains("B-16"));
    EXPECT_FALSE(codes.contains("B-16 (A)"));
    EXPECT_FALSE(codes.contains("B-23"));
    EXPECT_FALSE(codes.contains("B-47"));
    EXPECT_EQ(codes.front(), "B-1");
    EXPECT_EQ(codes.mid(0, 9), (QStringList{"B-1", "B-2", "B-52", "B-3", "B-3-a", "B-3-b", "B-4", "B-5", "B-8"}));
    EXPECT_EQ(codes.back(), "B-49");
}

TEST_F(PosSectionTest, RowsThatDependOnTheOutlet)
{
    struct Case {
        const char *type;
        bool b2b, serviceCharge, onlineOrder, playAlarm;
        QStringList present, absent;
    };
    // The cases vary the outlet type and four flags. Types 1 and 2 lack B-5 here and type 3 has
    // it. B-16 needs an online order source, and B-16 (A) needs the alarm as well: the last case
    // has the alarm on but no source and shows neither row.
    const Case cases[] = {
        {"2", false, false, false, false, {"B-47", "B-46"}, {"B-5", "B-23", "B-16", "B-16 (A)"}},
        {"3", true, true, false, false, {"B-5", "B-23"}, {"B-47", "B-46", "B-16"}},
        {"1", false, false, true, false, {"B-16", "B-46"}, {"B-5", "B-47", "B-16 (A)"}},
        {"1", false, false, true, true, {"B-16", "B-16 (A)"}, {"B-5", "B-47"}},
        {"", false, false, false, true, {}, {"B-5", "B-47", "B-16", "B-16 (A)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 b2b %2 online %3 alarm %4").arg(c.type).arg(c.b2b).arg(c.onlineOrder).arg(c.playAlarm).toStdString());
        // The outlet type and all four flags are written in each round, the false ones too,
        // because the values of the previous case would otherwise still apply.
        store("type", QString::fromLatin1(c.type));
        KeyConst::saveVal("b2b_invoice", c.b2b);
        KeyConst::saveVal("service_charge", c.serviceCharge);
        KeyConst::saveVal("wera_food_order", c.onlineOrder);
        KeyConst::saveVal("play_alarm", c.playAlarm);
        ASSERT_NE(openPage(), nullptr);
        const QStringList codes = posCodes();
        for (const QString &code : c.present) EXPECT_TRUE(codes.contains(code)) << ss(code);
        for (const QString &code : c.absent) EXPECT_FALSE(codes.contains(code)) << ss(code);
        if (c.serviceCharge) EXPECT_EQ(labelText("value_B-23"), "Service Charge");
        // The page is closed and its task awaited before the next round, so each case is checked
        // on a page built from its own settings.
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}

TEST_F(PosSectionTest, AlarmSwitchShowsTheSoundPickerAndTheSearchFindsBoth)
{
    // A different key from the wera_food_order used in the case table: the customer app setting
    // alone also brings in B-16.
    KeyConst::saveVal("cust_app", true);
    ASSERT_NE(openPage(), nullptr);
    EXPECT_FALSE(posCodes().contains("B-16 (A)"));
    tap(page->findChild<TrevkoSwitch *>("switch_B-16"));
    // The dependent row appears after a redraw, so the test polls for it instead of checking right
    // after the tap.
    ASSERT_TRUE(testenv::waitUntil([&] { return posCodes().contains("B-16 (A)"); }));
    EXPECT_EQ(stored("play_alarm"), "true");
    auto *sound = page->findChild<QPushButton *>("value_B-16 (A)");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->text(), "neworder.mp3");
    page->toggleSearch();
    // Both spellings must find the same two rows, which makes the code search independent of case.
    // The comparison is exact, so a further row that matched would fail as well.
    for (const char *q : {"b-16", "B-16"}) {
        page->searchField()->setText(QString::fromLatin1(q));
        EXPECT_EQ(page->shownCodes(), (QStringList{"B-16", "B-16 (A)"})) << q;
    }
    // Closing the search brings the full list back before the switch is tapped again; turning the
    // alarm off must also take the sound row away.
    page->toggleSearch();
    tap(page->findChild<TrevkoSwitch *>("switch_B-16"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !posCodes().contains("B-16 (A)"); }));
}

TEST_F(PosSectionTest, SoundPickerStoresAndPlaysThePickedSound)
{
    RecordingSoundPlayer player;
    KeyConst::saveVal("online_order", true);
    KeyConst::saveVal("play_alarm", true);
    // A name outside the picker's list, used to check two separate things: the row shows the
    // stored text as it is, while the picker falls back to marking index 0.
    store("online_order_sound", "siren.wav");
    ASSERT_NE(openPage(), nullptr);
    // Not one of the three: the first row is marked; the row shows the stored name.
    EXPECT_EQ(page->findChild<QPushButton *>("value_B-16 (A)")->text(), "siren.wav");
    // Starts at a value that is neither a row index nor the usual -1 for "none", so a script that
    // never ran cannot pass for a result.
    int marked = -2;
    // The scripted answer runs in place of a user. It first reads which row the dialog marked and
    // then returns index 1, which the page turns into neworderring.mp3.
    DialogScript::pushFn("CustomListDialog", [&marked](QWidget *content) -> DialogResult {
        marked = qobject_cast<CustomListDialog *>(content)->selectedIndex();
        return QVariant(1);
    });
    tap(page->findChild<QPushButton *>("value_B-16 (A)"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("online_order_sound") == "neworderring.mp3"; }));
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(player.played, QStringList{"neworderring.mp3"});
    // The button is looked up in each poll because a redraw may have replaced it since the last
    // one.
    ASSERT_TRUE(testenv::waitUntil([&] { return page->findChild<QPushButton *>("value_B-16 (A)")->text() == "neworderring.mp3"; }));
    // A failing preview keeps the new sound.
    player.fail = true;
    DialogScript::push("CustomListDialog", QVariant(2));
    tap(page->findChild<QPushButton *>("value_B-16 (A)"));
    // Index 2 is beep.mp3. It is stored although the player is set to fail, so a broken preview
    // does not undo the choice.
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("online_order_sound") == "beep.mp3"; }));
    // Closed without a choice: nothing changes.
    DialogScript::push("CustomListDialog", std::nullopt);
    tap(page->findChild<QPushButton *>("value_B-16 (A)"));
    // An answer no longer pending shows that the dialog was asked for. Events are then processed
    // once more, so that a wrong write following the dismissal would have its chance to happen
    // before the check.
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("CustomListDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("online_order_sound"), "beep.mp3");
}

TEST_F(PosSectionTest, CashDrawerIsStoredOnlyOnceTheServerAccepted)
{
    struct Case {
        const char *name;
        Reply reply;
        bool offline;
        bool stored;
    };
    // The accepted case must stay last, because each round begins by asserting that the drawer is
    // off and only this one turns it on. The second case shows that "1" as text is not taken as
    // success, only the number 1.
    const std::vector<Case> cases = {
        {"refused", Reply::json(FakeOutletServer::Json{{"success", 0}, {"message", "Not allowed"}}), false, false},
        {"success as text", Reply::json(FakeOutletServer::Json{{"success", "1"}}), false, false},
        {"no network", Reply::json(FakeOutletServer::Json{{"success", 1}}), true, false},
        {"accepted", Reply::json(FakeOutletServer::Json{{"success", 1}, {"message", "ok"}}), false, true},
    };
    ASSERT_NE(openPage(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and toasts are cleared for each round, as the checks below count the requests
        // and search the messages of this round alone.
        server.clearRequests();
        feedback.events.clear();
        c.offline ? net.setOffline() : net.setOnline();
        server.setReply("menu_settings", c.reply);
        ASSERT_FALSE(switchOn("B-12"));
        // Running the coroutine to its end means that the reply has been handled when the checks
        // start, so no polling is needed to show that a refused change stays off.
        testenv::run(possection::cashDrawer(page, true));
        EXPECT_EQ(switchOn("B-12"), c.stored);
        EXPECT_EQ(stored("cash_drawer"), c.stored ? "on" : "");
        // Without a network no request may leave. The rest of the loop is skipped because there is
        // then no first request to read. The prepared reply would have been accepted, so only the
        // missing network explains the refusal.
        if (c.offline) {
            EXPECT_TRUE(server.requestsTo("menu_settings").empty());
            continue;
        }
        ASSERT_EQ(server.requestsTo("menu_settings").size(), 1u);
        const auto req = server.requestsTo("menu_settings").front();
        EXPECT_EQ(req.field("cash_drawer"), "on");
        EXPECT_EQ(req.field("restaurant_id"), "101");
        const auto toasts = feedback.toasts();
        // The success message must be present exactly when the value was stored; a refused change
        // may still show some other message.
        EXPECT_EQ(std::find(toasts.begin(), toasts.end(), tr("update_success_msg")) != toasts.end(), c.stored);
    }
    net.setOnline();
    // The switch itself sends "off" and follows the reply.
    server.setReply("menu_settings", Reply::json(FakeOutletServer::Json{{"success", 1}}));
    tap(page->findChild<TrevkoSwitch *>("switch_B-12"));
    // Turning the drawer off writes "off" instead of removing the key, which is different from the
    // empty value before the first change.
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("cash_drawer") == "off"; }));
    EXPECT_TRUE(testenv::waitUntil([&] { return !switchOn("B-12"); }));
}

TEST_F(PosSectionTest, LanServerStartsAndStopsOnLoopback)
{
    store("type", "3");
    // Port 0 lets the system choose, so the test does not clash with a program that already uses a
    // fixed port. The real number has to be read from boundPort() afterwards.
    store("captain_port", "0"); // any free port
    ASSERT_NE(openPage(), nullptr);
    WaiterService &ws = scope->waiterService();
    ASSERT_FALSE(ws.running);
    // The helper for labels does not find the button, which is why its text is read through a
    // typed lookup below.
    EXPECT_EQ(labelText("lanServerButton"), "<none>");
    auto *button = page->findChild<QPushButton *>("lanServerButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), tr("create_server"));
    EXPECT_EQ(named("check_auto_captain"), nullptr);
    tap(button);
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-5") == tr("txt_captain_server_created"); }));
    ASSERT_TRUE(ws.running);
    ASSERT_GT(ws.boundPort(), 0);
    QTcpSocket probe;
    // A real TCP connection proves that something is listening, which the running flag alone does
    // not show.
    probe.connectToHost(QHostAddress::LocalHost, ws.boundPort());
    EXPECT_TRUE(probe.waitForConnected(3000));
    probe.abort();
    EXPECT_NE(named("check_auto_captain"), nullptr);
    // Fetched again because the row was redrawn when the server started, and the earlier pointer
    // may no longer be the button on the page.
    button = page->findChild<QPushButton *>("lanServerButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), tr("stop_server"));
    // Stopping from the row: status and button follow.
    tap(button);
    // The stopped state is checked in all its parts: status text, running flag, button caption,
    // and the auto-start check box, which is there only while the server runs.
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-5") == tr("txt_captain_server_not_create"); }));
    EXPECT_FALSE(ws.running);
    EXPECT_EQ(page->findChild<QPushButton *>("lanServerButton")->text(), tr("create_server"));
    EXPECT_EQ(named("check_auto_captain"), nullptr);
}

TEST_F(PosSectionTest, LanServerWithoutAnAddressAsksForOne)
{
    // The address is taken away before the page is opened, so that the row is built without one
    // from the start.
    addresses.ip.clear();
    store("type", "3");
    store("captain_port", "0");
    ASSERT_NE(openPage(), nullptr);
    WaiterService &ws = scope->waiterService();
    EXPECT_EQ(named("lanAddress"), nullptr);
    // Closed without an address: nothing starts, nothing is stored.
    DialogScript::push("IPAddressDialog", std::nullopt);
    // The same button function covers three paths in this test. Without an address it asks for one
    // and gives up if the dialog is dismissed, with an address it starts the server, and while the
    // server runs it stops it.
    testenv::run(possection::lanServerButton(page));
    EXPECT_FALSE(ws.running);
    EXPECT_TRUE(stored("captain_ip").isEmpty());
    DialogScript::push("IPAddressDialog", QVariant(QStringLiteral("127.0.0.1")));
    testenv::run(possection::lanServerButton(page));
    EXPECT_TRUE(ws.running);
    EXPECT_EQ(stored("captain_ip"), "127.0.0.1");
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("lanAddressText") == tr("server_ip_address") + ": <b>127.0.0.1</b>"; }));
    // Running with its address gone: no address line, and the button stops it.
    ws.ip.clear();
    // The address was cleared behind the page's back, so the page must be told to redraw before
    // its rows can reflect that.
    page->redraw();
    EXPECT_EQ(named("lanAddress"), nullptr);
    EXPECT_EQ(page->findChild<QPushButton *>("lanServerButton")->text(), tr("stop_server"));
    // Stopping depends on the running state and not on the address, otherwise a server that lost
    // its address could not be stopped from this row.
    testenv::run(possection::lanServerButton(page));
    EXPECT_FALSE(ws.running);
}

TEST_F(PosSectionTest, PortAndPinDialogs)
{
    store("type", "3");
    ASSERT_NE(openPage(), nullptr);
    WaiterService &ws = scope->waiterService();
    // A start value no dialog would show, so that an empty field can be told apart from a script
    // that did not run.
    QString startText = "<none>";
    DialogScript::pushFn("CustomTextDialog", [&startText](QWidget *content) -> DialogResult {
        startText = qobject_cast<CustomTextDialog *>(content)->field()->text();
        return QVariant(QStringLiteral("56000"));
    });
    tap(named("lanPort"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("lanPortText") == tr("txt_port") + ": <b>56000</b>"; }));
    // The dialog was prefilled with the port in use, here the default, since no port had been
    // stored.
    EXPECT_EQ(startText, "55555");
    EXPECT_EQ(stored("captain_port"), "56000");
    // The new port must reach the service object as well as the setting, because the service keeps
    // its own copy in ws.port.
    EXPECT_EQ(ws.port, "56000");
    // An empty answer stores nothing.
    DialogScript::push("CustomTextDialog", QVariant(QString()));
    // An empty string is an answer, unlike a dismissal, yet it must leave the stored port at
    // 56000.
    tap(named("lanPort"));
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("CustomTextDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("captain_port"), "56000");
    // The PIN: the field starts empty and hides what is typed; stored hashed.
    bool hidden = false;
    startText = "<none>";
    // Reads the field before answering: its text must be empty, so the current PIN is not offered
    // for editing, and its echo mode must be Password.
    DialogScript::pushFn("CustomTextDialog", [&](QWidget *content) -> DialogResult {
        auto *f = qobject_cast<CustomTextDialog *>(content)->field();
        startText = f->text();
        hidden = f->lineEdit()->echoMode() == QLineEdit::Password;
        return QVariant(QStringLiteral("4321"));
    });
    tap(named("lanPin"));
    // The PIN is verified through checkPin because the stored text is a hash and cannot be
    // compared with the digits.
    ASSERT_TRUE(testenv::waitUntil([] { return KeyConst::checkPin(QStringLiteral("web_kds_pin"), QStringLiteral("4321")); }));
    EXPECT_EQ(startText, "");
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(KeyConst::isPinHash(stored("web_kds_pin")));
    EXPECT_EQ(labelText("lanPinText"), "Web KDS PIN: <b>••••</b>");
}

// A PIN anyone could guess is refused with the reason, and the PIN stored
// before stays.
TEST_F(PosSectionTest, ThePinDialogRefusesPinsAnyoneCouldGuess)
{
    store("type", "3");
    ASSERT_NE(openPage(), nullptr);
    KeyConst::saveString(QStringLiteral("web_kds_pin"), QStringLiteral("4321"));
    // Keeps the stored form for comparison, so the test can show that a refused PIN does not
    // rewrite the value in any way.
    const QString before = stored("web_kds_pin");
    struct Case {
        const char *pin;
        const char *why;
    };
    // The single "1" is both too short and one digit throughout, and the length message is
    // expected, so the length is tested before the repetition. The six zeros show that a longer
    // PIN does not escape the repetition rule.
    const Case cases[] = {
        {"5827", "The built-in PIN is known to anyone: choose the shop's own."},
        {"582", "The PIN needs at least four digits."},
        {"1", "The PIN needs at least four digits."},
        {"7777", "A PIN of one digit throughout is too easy to guess."},
        {"000000", "A PIN of one digit throughout is too easy to guess."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin);
        // The wait below ends at the first toast, so a message left from the previous case would
        // end it too early and fail the comparison.
        feedback.events.clear();
        DialogScript::push("CustomTextDialog", QVariant(QString::fromLatin1(c.pin)));
        tap(named("lanPin"));
        ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{QString::fromLatin1(c.why)});
        // Three checks describe a refusal: the exact reason as the only toast, an unchanged stored
        // value, and a refused PIN that does not open anything.
        EXPECT_EQ(stored("web_kds_pin"), before);
        EXPECT_FALSE(KeyConst::checkPin(QStringLiteral("web_kds_pin"), QString::fromLatin1(c.pin)));
    }
    // A PIN of the shop's own is taken.
    DialogScript::push("CustomTextDialog", QVariant(QStringLiteral("5828")));
    tap(named("lanPin"));
    // This PIN differs from the refused built-in one only in its last digit, so the refusal must
    // compare the whole PIN and not something looser.
    ASSERT_TRUE(testenv::waitUntil([] { return KeyConst::checkPin(QStringLiteral("web_kds_pin"), QStringLiteral("5828")); }));
}

TEST_F(PosSectionTest, ItemColumnSheetMarksTheCurrentCountAndStoresTheChoice)
{
    store("menu_item_row", "5");
    ASSERT_NE(openPage(), nullptr);
    QStringList marked;
    // The script collects every button whose "current" property is set, not just the first.
    // Comparing the list with a single "5" therefore also proves that no second count is marked.
    DialogScript::pushFn("ItemColumnSheet", [&marked](QWidget *content) -> DialogResult {
        for (auto *b : content->findChildren<QPushButton *>())
            if (b->property("current").toBool()) marked << b->text();
        return QVariant(QStringLiteral("6"));
    });
    tap(named("row_B-3-b"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-3-b") == "6"; }));
    EXPECT_EQ(marked, QStringList{"5"});
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &window), "6");
    DialogScript::push("ItemColumnSheet", std::nullopt);
    tap(named("row_B-3-b"));
    // Dismissing the sheet must keep the 6 chosen before; the extra round of events gives a late
    // write time to show.
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("ItemColumnSheet"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(KeyConst::retriveString("menu_item_row", {}, &window), "6");
}

TEST_F(PosSectionTest, LayoutAndColourStyleRowsFollowTheirPickers)
{
    ASSERT_NE(openPage(), nullptr);
    // The layout dialog stores menu_ui itself; the page reads it again.
    DialogScript::pushFn("MenuUIDialog", [](QWidget *) -> DialogResult {
        // The script plays the dialog's part by writing the setting and then returns no result.
        // The row can follow only if the page reads the setting again after the dialog closes,
        // whatever the result was.
        KeyConst::saveString(QStringLiteral("menu_ui"), QStringLiteral("barcode"));
        return std::nullopt;
    });
    tap(named("valueTap_B-3"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-3") == tr("menu_type3"); }));
    // A tap on the row's title opens nothing: only the value is a tap area.
    tap(named("title_B-3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(DialogHost::topmost(nullptr), nullptr);
    // Here the script writes nothing, so the label can change only because the page uses the
    // returned style. That is the reverse of the layout row above.
    DialogScript::push("ColorStyleUI", QVariant(QStringLiteral("singlecolor")));
    tap(named("valueTap_B-3-a"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-3-a") == tr("single_clr"); }));
    DialogScript::push("ColorStyleUI", std::nullopt);
    // A dismissed picker returns no style, and the row must keep the single colour from before
    // instead of falling back to the default.
    tap(named("valueTap_B-3-a"));
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("ColorStyleUI"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(labelText("value_B-3-a"), tr("single_clr"));
}

TEST_F(PosSectionTest, PriceBasisAndCheckBoxes)
{
    // Set before the page is opened, because one of quick mode's check boxes exists only for a
    // canteen.
    KeyConst::saveVal("canteen", true);
    ASSERT_NE(openPage(), nullptr);
    tap(page->findChild<TrevkoSwitch *>("switch_B-28"));
    ASSERT_TRUE(testenv::waitUntil([&] { return named("radio_price_with_tax") != nullptr; }));
    auto *with = page->findChild<TrevkoRadio *>("radio_price_with_tax");
    EXPECT_TRUE(with->isSelected());
    // The selected option stores nothing.
    const size_t rows = DBSavePref::getAll().size();
    tap(with);
    QCoreApplication::processEvents();
    EXPECT_EQ(DBSavePref::getAll().size(), rows);
    EXPECT_TRUE(stored("remove_tax_price").isEmpty());
    tap(page->findChild<TrevkoRadio *>("radio_price_without_tax"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("remove_tax_price") == "false"; }));
    // The radio may be missing for a moment while the page redraws, so it is found anew in each
    // poll and tested for null before use.
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *r = page->findChild<TrevkoRadio *>("radio_price_without_tax");
        return r && r->isSelected();
    }));
    // Quick mode's check boxes; the comment one only for a canteen.
    ASSERT_NE(named("check_quick_option"), nullptr);
    tap(named("check_quick_cust_detail"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("quick_cust_detail") == "true"; }));
    tap(page->findChild<TrevkoSwitch *>("switch_B-1"));
    // Switching quick mode off removes its alert check box, but the explaining text stays on the
    // page.
    ASSERT_TRUE(testenv::waitUntil([&] { return named("check_quickorder_alert") == nullptr; }));
    EXPECT_EQ(labelText("quickOrderInfo"), tr("quick_order_info"));
}

TEST_F(PosSectionTest, CustomPluOpensItsDialogOnlyWhileOn)
{
    ASSERT_NE(openPage(), nullptr);
    // Clears the record of opened dialogs, so that the counts below start from zero.
    DialogScript::clear();
    tap(named("title_B-9c")); // off: nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    // The answer must be queued before the tap, because turning the switch on opens the dialog by
    // itself.
    DialogScript::push("PluFormatDialog", std::nullopt);
    tap(page->findChild<TrevkoSwitch *>("switch_B-9c"));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("PluFormatDialog"); }));
    EXPECT_EQ(stored("custom_plu"), "true");
    DialogScript::push("PluFormatDialog", std::nullopt);
    tap(named("title_B-9c"));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().count("PluFormatDialog") == 2; }));
    // The switch must be seen as on before it is tapped, otherwise the next tap might not be the
    // one that turns it off.
    ASSERT_TRUE(testenv::waitUntil([&] { return switchOn("B-9c"); }));
    tap(page->findChild<TrevkoSwitch *>("switch_B-9c"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("custom_plu") == "false"; }));
    QCoreApplication::processEvents();
    // Two openings in all, one from the switch and one from the title. Turning the switch off must
    // not add a third.
    EXPECT_EQ(DialogScript::opened().count("PluFormatDialog"), 2);
}

TEST_F(PosSectionTest, KioskAddressIsSharedAndOpenedOnlyAsAWebPage)
{
    RecordingLauncher launcher;
    struct Case {
        const char *kiosk;
        const char *opened; // "" for nothing
    };
    // The first two addresses are http or https and are opened unchanged. The other schemes and
    // the empty address must not even be passed to the launcher, which is why the negative branch
    // checks what was asked and not just what was opened.
    const Case cases[] = {
        {"https://shop.example.test/kiosk/101", "https://shop.example.test/kiosk/101"},
        {"http://127.0.0.1:8077/demo/kiosk", "http://127.0.0.1:8077/demo/kiosk"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"tel:123", ""},
        {"", ""},
    };
    ASSERT_NE(openPage(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kiosk);
        launcher.opened.clear();
        launcher.asked.clear();
        launcher.shared.clear();
        // The page stays open through all the cases, so the tap has to use the setting as it is at
        // that moment and not a value read when the page was built.
        store("Kiosk", QString::fromLatin1(c.kiosk));
        tap(named("kioskTitle"));
        if (*c.opened) {
            ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.opened.isEmpty(); }));
            EXPECT_EQ(launcher.opened, QStringList{QString::fromLatin1(c.opened)});
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(launcher.asked.isEmpty());
        }
        tap(named("kioskShare"));
        // Sharing does not filter by scheme: the text is the fixed greeting followed by whatever
        // is stored, even when that is empty.
        EXPECT_EQ(launcher.shared, QStringList{QStringLiteral("Checkout our catalogue :  ") + QString::fromLatin1(c.kiosk)});
    }
    page->toggleSearch();
    // The last case left the address empty, and the search must still find the row by its title.
    page->searchField()->setText(tr("kiosk_url"));
    EXPECT_TRUE(page->shownCodes().contains("B-18"));
}

TEST_F(PosSectionTest, DisplayTokenRow)
{
    store("waiterid", "7");
    ASSERT_NE(openPage(), nullptr);
    const QString hint = tr("display_token_hint");
    // Without the placeholder in the translated text, both replacements below would change nothing
    // and the comparisons would say little about the waiter id.
    ASSERT_TRUE(hint.contains("{{waiterId}}"));
    EXPECT_EQ(labelText("displayTokenHint"), QString(hint).replace("{{waiterId}}", "7"));
    EXPECT_EQ(named("resetToken"), nullptr);
    tap(named("check_2digit_displaytoken"));
    // Ticking the two-digit option takes the waiter id out of the hint, leaving nothing in its
    // place.
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("displayTokenHint") == QString(hint).replace("{{waiterId}}", ""); }));
    tap(page->findChild<TrevkoSwitch *>("switch_B-17"));
    // The reset entry belongs to the switch: it was absent above while B-17 was off and appears
    // once it is on.
    ASSERT_TRUE(testenv::waitUntil([&] { return named("resetToken") != nullptr; }));
    DialogScript::push("ResetDTDialog", std::nullopt);
    tap(named("resetToken"));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("ResetDTDialog"); }));
}

TEST_F(PosSectionTest, PaymentTypeRowsAndDialogRows)
{
    addPaymentType("1", "Cash");
    addPaymentType("3", "UPI");
    // The setting holds the id of the payment type while the row shows its name, so "3" has to be
    // resolved to "UPI". The other row has no id stored and stays blank.
    store("upi_pm", "3");
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(labelText("value_B-35"), "UPI");
    EXPECT_EQ(labelText("value_B-36"), "");
    // The picker answers with a name, not an id. An empty name, used next, is a real answer that
    // clears the row, whereas a dismissal would be no answer at all.
    DialogScript::push("ChoosePMDialog", QVariant(QStringLiteral("Cash")));
    tap(named("row_B-36"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-36") == "Cash"; }));
    // Cleared: an empty name is shown.
    DialogScript::push("ChoosePMDialog", QVariant(QString()));
    tap(named("row_B-35"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_B-35") == ""; }));
    // The rows that open a dialog of their own.
    const std::pair<const char *, const char *> dialogs[] = {{"B-9e", "PayModeShortcutDialog"},
                                                             {"B-11", "ReportingEmail"},
                                                             {"B-25", "AmountSlotDialog"},
                                                             {"B-34", "CategoryDialog"}};
    for (const auto &[code, key] : dialogs) {
        // Queued under the key of the expected dialog and answered with a dismissal. The answer
        // can be used up only if the row opens that very dialog, so a row wired to another one
        // fails with its code.
        DialogScript::push(QString::fromLatin1(key), std::nullopt);
        tap(named(QStringLiteral("row_") + code));
        // The init capture is needed because a C++17 lambda cannot capture a structured binding
        // directly.
        EXPECT_TRUE(testenv::waitUntil([k = key] { return !DialogScript::hasPending(QString::fromLatin1(k)); })) << code;
    }
    // Change password is a screen.
    tap(named("row_B-10"));
    // This comes last because the password screen is pushed on top of the settings page, and the
    // rows are then no longer on the top page.
    EXPECT_TRUE(testenv::waitUntil([&] { return nav->topPage() != page; }));
}

namespace {

// Builds an item in the shape the dish import reads, with ids and amounts as text. Parent "0"
// marks an item that is no variant; an empty picture stands for an item without one.
Json catalogueItem(int id, const QString &picture, const char *parent = "0")
{
    return Json{{"dishid", std::to_string(id)},       {"cusineid", "1"},       {"dishname", "Item " + std::to_string(id)},
                {"price", "100"},                     {"price_without_tax", "90"}, {"tax_amt", "10"},
                {"dishimage_url", picture.toStdString()}, {"parent_id", parent},
                {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
}

// A file that cannot be opened gives a marker text, so a missing file is not mistaken for an empty
// one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(PosSectionTest, PictureDownloadAsksFirstAndFillsTheFolder)
{
    // Clock and console sink both refer to locals of this test, so they are unhooked at the end
    // before these go out of scope.
    ManualClock clock;
    Clock::install(&clock);
    std::vector<QString> console;
    api::setConsoleSink([&console](const QString &l) { console.push_back(l); });
    const QString folder = itemimage::folder();
    QDir().mkpath(folder);
    {
        // The inner block closes the file, so its content is on disk before it is read back. It
        // shares its name with the first item's picture and so shows whether a download replaced
        // it.
        QFile old(folder + "/a.png");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_NE(openPage(), nullptr);
    // No items: nothing is touched, nothing is shown.
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
    testenv::run(possection::downloadImg(page));
    // With no items the run ends with a console line and no toast, and the old file survives even
    // though "yes" was the queued answer.
    EXPECT_NE(std::find(console.begin(), console.end(), QStringLiteral("Image not found")), console.end());
    EXPECT_EQ(fileBytes(folder + "/a.png"), "old");
    EXPECT_TRUE(feedback.toasts().empty());

    const QString base = server.baseUrl();
    // Four items for four situations: one whose file already exists, one without a picture, a
    // parent, and a variant of that parent.
    DBDishes::addDishes(Json::array({catalogueItem(1, base + "img/a.png"), catalogueItem(2, ""),
                                     catalogueItem(3, base + "img/parent.png"),
                                     catalogueItem(4, base + "img/child.png", "3")}));
    // The child's picture is also available on the server, so its absence later means that it was
    // not requested, not that the download failed.
    server.setReply("img/a.png", Reply::raw("new a", 200, "image/png"));
    server.setReply("img/parent.png", Reply::raw("parent", 200, "image/png"));
    server.setReply("img/child.png", Reply::raw("child", 200, "image/png"));
    // Declined or dismissed: the folder stays as it was.
    for (const DialogResult &answer : {DialogResult(QVariant(QStringLiteral("no"))), DialogResult(std::nullopt)}) {
        DialogScript::push("ConfirmationAlert", answer);
        testenv::run(possection::downloadImg(page));
        EXPECT_EQ(fileBytes(folder + "/a.png"), "old");
        // Checking the requests as well as the old file shows that the question comes before any
        // traffic.
        EXPECT_TRUE(server.requests().empty());
    }
    QString question;
    DialogScript::pushFn("ConfirmationAlert", [&question](QWidget *content) -> DialogResult {
        // Label texts are joined with a separator, so the search for the question cannot match
        // across the border of two labels.
        for (auto *l : content->findChildren<QLabel *>()) question += l->text() + "|";
        return QVariant(QStringLiteral("yes"));
    });
    testenv::run(possection::downloadImg(page));
    EXPECT_TRUE(question.contains(tr("alert_msg_download"))) << ss(question);
    EXPECT_EQ(fileBytes(folder + "/a.png"), "new a");
    EXPECT_EQ(fileBytes(folder + "/parent.png"), "parent");
    // A variant child is never downloaded.
    EXPECT_TRUE(server.requestsTo("img/child.png").empty());
    EXPECT_FALSE(QFile::exists(folder + "/child.png"));
    // The list has one entry although the download was run four times, so neither the empty run
    // nor the two declined ones showed a message.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("img_downloading")});
    // The progress dialog is gone.
    EXPECT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr, DialogHost::Kind::Progress) == nullptr; }));
    EXPECT_FALSE(TrevkoProgress::isShowing());
    api::setConsoleSink({});
    Clock::install(nullptr);
}
