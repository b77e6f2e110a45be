// The settings page offscreen: what a fresh install shows, the search over
// codes, titles and subtitles, the section headings, the printer, messaging
// and terminal rows with the screens and dialogs they open, and the top
// card's theme and language rows.

#include "settings_fixture.h"

#include "flows/terminal_helper.h"
#include "model/login_records.h"
#include "provider/pelmar_app_model.h"
#include "screens/labels/barcode_format_config_screen.h"
#include "screens/print/printer_screen.h"
#include "ui/common/not_available_screen.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/dialog/pick_rows.h"
#include "ui/common/trevko_text_field.h"
#include "ui/settings/no_of_print_dialog.h"
#include "services/app_scope.h"
#include "services/waiter_service.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QTcpSocket>
#include <QWebSocket>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Gives the tests the text the page itself gets for a key, so expectations follow the current
// language instead of fixed English wording.
QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Listed in page order, which is not numeric: A-28 and A-27 stand ahead of A-25 and A-26. The
// fresh install test compares the whole list, so moving, adding or dropping a printer row has to
// be mirrored here. A-8 is left out because it needs outlet type 3.
const QStringList kPrinterCodes{"A-1",  "A-4",   "A-4-a", "A-5",  "A-5-a", "A-11", "A-11-a", "A-15", "A-16",
                                "A-22", "A-23",  "A-23a", "A-28", "A-27",  "A-25", "A-26"};

} // namespace

// Nothing is stored before the page opens, so each value checked here is a built-in default. The
// test looks at them twice, first as the page's loaded settings and then as the widgets drawn from
// them.
TEST_F(SettingsPageTest, FreshInstallShowsTheDefaultOnSwitchesAndTexts)
{
    // Stops the test when no page comes up, since every later line goes through the page pointer.
    ASSERT_NE(openPage(), nullptr);
    // Unstored switches that read as on; every other one reads as off.
    const QSet<QString> on{"quick_mode", "lowstock",      "lowstockpunch", "allow_pos_add_item",
                           "tcust",      "allow_item_offer", "lowstock_alert", "remove_tax_price",
                           "autoprint",  "cashprinter",   "quickorder_alert", "quick_user_switch"};
    // The count backs up the loop: a table with no switch entries would pass the comparisons
    // without checking anything.
    int switches = 0;
    for (const auto &e : settingspage::loadingTable()) {
        if (e.kind != settingspage::Kind::Switch) continue;
        ++switches;
        // Both directions are checked at once: a key in the set must read as on and a key outside
        // it as off. Streaming the key names the offending switch when one fails.
        EXPECT_EQ(page->isOn(QString::fromLatin1(e.key)), on.contains(QString::fromLatin1(e.key))) << e.key;
    }
    // A new switch in the loading table breaks this count on purpose of the check: the number has
    // to be raised, and the key added to the set above if it defaults to on.
    EXPECT_EQ(switches, 52);
    EXPECT_EQ(page->text("print_minamt"), "0");
    EXPECT_EQ(page->text("no_of_print"), "1");
    EXPECT_EQ(page->text("custom_service_charge"), "Service Charge");
    EXPECT_EQ(page->text("online_order_sound"), "neworder.mp3");
    EXPECT_EQ(page->text("colorstyle"), "multi");
    // The rows show them.
    EXPECT_TRUE(switchOn("A-1"));
    EXPECT_TRUE(switchOn("A-5"));
    EXPECT_FALSE(switchOn("A-11"));
    EXPECT_FALSE(switchOn("G-2"));
    // The rows carry the defaults seen above, print_minamt as "0" in A-5-a and no_of_print as "1"
    // in A-25.
    EXPECT_EQ(labelText("value_A-5-a"), "0");
    EXPECT_EQ(labelText("value_A-25"), "1");
    // No dial code is suggested while none is stored.
    EXPECT_EQ(labelText("value_G-1"), tr("txt_not_set"));
    EXPECT_TRUE(stored("countrycode").isEmpty());
    // Printer rows in order; A-8 only for restaurants, so A-5-a is followed by A-11.
    QStringList printer;
    // Keeps the order in which the page reports its rows, so the comparison covers order as well
    // as presence.
    for (const QString &c : page->shownCodes())
        if (c.startsWith("A-")) printer << c;
    EXPECT_EQ(printer, kPrinterCodes);
    // Section 2 counts as expanded here although no heading is expected for it below; the list
    // holds fold state and does not tell which sections are drawn. Sections 5 and 6 start folded.
    EXPECT_EQ(page->expandedSections(), (QList<int>{0, 1, 2, 3}));
    for (int n : {0, 1, 3, 6}) EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("heading_%1").arg(n)), nullptr) << n;
    // No terminal list: no terminal section, heading included.
    EXPECT_EQ(page->findChild<QWidget *>("heading_5"), nullptr);
    EXPECT_EQ(page->findChild<QWidget *>("keyboardShortcuts"), nullptr); // section 6 starts folded
    EXPECT_EQ(labelText("subtitle_A-28"), "Standalone");
    EXPECT_EQ(labelText("subtitle_A-27"), "Not paired");
}

// The page is titled as the side menu's entry that opens it; "Printer
// settings" heads its first section only.
TEST_F(SettingsPageTest, ThePageIsTitledSettings)
{
    ASSERT_NE(openPage(), nullptr);
    auto *bar = page->findChild<QWidget *>("trevkoAP2");
    ASSERT_NE(bar, nullptr);
    auto *title = bar->findChild<QLabel *>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), tr("txt_settings"));
    EXPECT_NE(title->text(), tr("printer_settings"));
}

// The numbers in the object names are identifiers, not positions: section 5 is drawn between 1 and
// 3. A stored terminal list is needed first, because section 5 is absent without one.
TEST_F(SettingsPageTest, SectionsComeInPageOrder)
{
    store("paytm_terminals", R"(["T1"])");
    ASSERT_NE(openPage(), nullptr);
    QList<int> order;
    // The pattern is anchored at both ends, so only names made of "section_" and digits match, and
    // a section that should not be there would show up in the result.
    const QList<QWidget *> sections = page->findChildren<QWidget *>(QRegularExpression("^section_\\d+$"));
    std::vector<std::pair<int, int>> at;
    // findChildren follows the object tree, which need not match the screen, so each section's top
    // edge is measured in page coordinates. mid(8) cuts off the eight characters of "section_",
    // turning "section_5" into 5.
    for (QWidget *s : sections) at.emplace_back(s->mapTo(page, QPoint()).y(), s->objectName().mid(8).toInt());
    // Pairs compare by their first member, so this sorts by height on the page and leaves the
    // section numbers in visual order.
    std::sort(at.begin(), at.end());
    for (const auto &p : at) order << p.second;
    EXPECT_EQ(order, (QList<int>{0, 1, 5, 3, 6}));
}

// Each case opens a new page, because the outlet type decides which rows exist before the query
// narrows them. The query matches anywhere in a text, ignores letter case and drops surrounding
// blanks: "  a-2 " finds the same seven rows as "A-2".
TEST_F(SettingsPageTest, SearchMatchesCodeTitleAndSubtitle)
{
    struct Case {
        const char *type;
        const char *query;
        QStringList codes;
    };
    // A-8 appears twice to separate the two filters: with type 3 the query finds the row, with no
    // type the same query finds nothing. The subtitle queries rely on nothing being stored for the
    // LAN role and terminal, which leaves "Standalone" and "Not paired" in place.
    const Case cases[] = {
        {"3", "A-2", {"A-22", "A-23", "A-23a", "A-28", "A-27", "A-25", "A-26"}},
        {"3", "  a-2 ", {"A-22", "A-23", "A-23a", "A-28", "A-27", "A-25", "A-26"}},
        {"3", "A-8", {"A-8"}},
        {"", "A-8", {}},
        // A subtitle is searched as well.
        {"", "standalone", {"A-28"}},
        {"", "NOT PAIRED", {"A-27"}},
        {"", "g-", {"G-1", "G-2"}},
        {"", "zzzz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        store("type", QString::fromLatin1(c.type));
        ASSERT_NE(openPage(), nullptr);
        page->toggleSearch();
        page->searchField()->setText(QString::fromLatin1(c.query));
        // The comparison is exact, so a row that matches by accident fails a case just as a
        // missing one does. For "zzzz" the list must be empty.
        EXPECT_EQ(page->shownCodes(), c.codes);
        // Headings, the whole shortcut reference and the top card stay.
        for (int n : {0, 1, 3, 6}) {
            auto *h = page->findChild<QWidget *>(QStringLiteral("heading_%1").arg(n));
            ASSERT_NE(h, nullptr) << n;
            // Section 6 starts folded on a fresh page, so finding it expanded here shows that a
            // running query opens sections by itself.
            EXPECT_TRUE(h->property("expanded").toBool()) << n;
        }
        EXPECT_NE(page->findChild<QWidget *>("keyboardShortcuts"), nullptr);
        EXPECT_NE(page->findChild<QWidget *>("darkModeRow"), nullptr);
        EXPECT_NE(page->findChild<QWidget *>("printLanguageRow"), nullptr);
        nav->pop();
        // Popping only starts the close. The wait lets the opened page finish before the next
        // round opens another one and reuses the same fixture members.
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}

// Follows two states that must stay apart: the user's fold choice for a section and the forced
// unfolding during a search. A fold made while searching is remembered but takes effect only when
// the search closes.
TEST_F(SettingsPageTest, ClosingTheSearchShowsEveryRowAgain)
{
    ASSERT_NE(openPage(), nullptr);
    // Taken before anything is folded or searched, as the reference for both the reduced list and
    // the full list at the end.
    const QStringList all = page->shownCodes();
    page->toggleSearch();
    page->searchField()->setText("A-1");
    // Substring matching is why "A-1" brings A-11, A-11-a, A-15 and A-16 along with A-1 itself.
    ASSERT_EQ(page->shownCodes(), (QStringList{"A-1", "A-11", "A-11-a", "A-15", "A-16"}));
    // A tap on an expanded heading while searching takes it off the list; the
    // section stays while the query lasts.
    tap(page->findChild<QWidget *>("heading_0"));
    EXPECT_FALSE(page->expandedSections().contains(0));
    EXPECT_TRUE(page->shownCodes().contains("A-1"));
    // The same call that opened the search closes it, and closing has to clear both the field and
    // the query; a query left behind would keep rows hidden with no field to show why.
    page->toggleSearch();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_TRUE(page->searchQuery().isEmpty());
    // Section 0 is folded now: its rows are gone, the others are back.
    QStringList expected;
    for (const QString &c : all)
        if (!c.startsWith("A-")) expected << c;
    EXPECT_EQ(page->shownCodes(), expected);
    auto *arrow = page->findChild<QWidget *>("arrow_0");
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->property("up").toBool());
    // A second tap on the same heading undoes the fold, and the list must equal the first one,
    // order included.
    tap(page->findChild<QWidget *>("heading_0"));
    EXPECT_EQ(page->shownCodes(), all);
    // The shortcut reference unfolds like any section.
    tap(page->findChild<QWidget *>("heading_6"));
    auto *panel = page->findChild<QWidget *>("keyboardShortcuts");
    ASSERT_NE(panel, nullptr);
    QStringList descriptions;
    for (QLabel *l : panel->findChildren<QLabel *>("kbDescription")) descriptions << l->text();
    // The size is checked along with the first and last entries, which pins both the extent of the
    // shortcut list and its ends without spelling out the middle.
    EXPECT_EQ(descriptions.size(), 11);
    EXPECT_EQ(descriptions.front(), "Search items");
    EXPECT_EQ(descriptions.back(), "Send WhatsApp");
}

// Checks the row's neighbours as well as its presence, so A-8 has to sit exactly between A-5-a and
// A-11, which are adjacent for other outlet types.
TEST_F(SettingsPageTest, RestaurantOutletShowsTheConsolidatedReceiptRow)
{
    store("type", "3");
    ASSERT_NE(openPage(), nullptr);
    const QStringList codes = page->shownCodes();
    const int i = int(codes.indexOf("A-8"));
    // indexOf gives -1 for a missing row, and 0 would leave nothing before it; either would make
    // the codes[i - 1] below invalid, so the test stops here.
    ASSERT_GT(i, 0);
    EXPECT_EQ(codes[i - 1], "A-5-a");
    EXPECT_EQ(codes[i + 1], "A-11");
}

// Both switches are stored as true, so a difference between outlet types can come only from how
// the page loads them, not from what is stored.
TEST_F(SettingsPageTest, VoiceBillAmountLoadsForEveryOutletType)
{
    store("voice_bill_amount", "true");
    store("auto_captain", "true");
    for (const char *type : {"1", "2", "3"}) {
        SCOPED_TRACE(type);
        store("type", QString::fromLatin1(type));
        ASSERT_NE(openPage(), nullptr);
        EXPECT_TRUE(page->isOn("voice_bill_amount"));
        // The LAN server's own switch is a restaurant's only.
        EXPECT_EQ(page->isOn("auto_captain"), QByteArray(type) == "3");
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}

// Taps the switches themselves, not the row titles. The change must reach storage without a save
// step, and the tap must not count as a tap on the row, which would have opened another screen.
TEST_F(SettingsPageTest, SwitchRowsStoreAtOnceAndTheRowOpensItsScreen)
{
    // A configured printer is stored so that the test can show that switching cash printing off
    // leaves its configuration untouched.
    store("cash_printer_info", R"({"papersize":"80mm","deviceType":"1","ip":"10.0.0.9","port":"9100"})");
    ASSERT_NE(openPage(), nullptr);
    tap(page->findChild<TrevkoSwitch *>("switch_A-1"));
    EXPECT_EQ(stored("cashprinter"), "false");
    EXPECT_FALSE(page->isOn("cashprinter"));
    // The stored and loaded values are checked straight after the tap, while the drawn switch gets
    // time to catch up through the event loop.
    EXPECT_TRUE(testenv::waitUntil([&] { return !switchOn("A-1"); }));
    EXPECT_EQ(stored("cash_printer_info"), R"({"papersize":"80mm","deviceType":"1","ip":"10.0.0.9","port":"9100"})");
    tap(page->findChild<TrevkoSwitch *>("switch_G-2"));
    EXPECT_EQ(stored("wa_bill"), "true");
    EXPECT_TRUE(switchOn("G-2"));
    // Nothing else opened.
    EXPECT_EQ(nav->topPage(), page);
}

// Three rows lead to the same PrinterScreen class, so the class alone proves little; the role tag
// and the test print button tell which printer is being set up. The label role is the one without
// a test print.
TEST_F(SettingsPageTest, RowsOpenTheirSetUpScreens)
{
    struct Case {
        const char *code;
        const char *screen;
        const char *tag;     // PrinterScreen's role
        bool testPrint;
    };
    const Case cases[] = {
        {"A-1", "PrinterScreen", "cash", true},
        {"A-22", "PrinterScreen", "label", false},
        {"A-23", "PrinterScreen", "barcode", true},
        {"A-23a", "BarcodeFormatConfigScreen", "", false},
    };
    ASSERT_NE(openPage(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The tap goes to the title, because on a row such as A-1 the switch is a separate target
        // that toggles the setting.
        tap(page->findChild<QWidget *>(QStringLiteral("title_") + c.code));
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() != page; }));
        QWidget *top = nav->topPage();
        // None of the expected names carries the "not available: " prefix, so landing on the
        // placeholder screen always fails the case, and the failure message shows the route that
        // led there.
        if (auto *na = qobject_cast<NotAvailableScreen *>(top)) {
            EXPECT_EQ(QStringLiteral("not available: ") + na->routeName(), c.screen);
        } else if (QLatin1String(c.screen) == QLatin1String("BarcodeFormatConfigScreen")) {
            EXPECT_NE(qobject_cast<BarcodeFormatConfigScreen *>(top), nullptr);
        } else {
            auto *printer = qobject_cast<PrinterScreen *>(top);
            ASSERT_NE(printer, nullptr);
            EXPECT_EQ(printer->roleTag(), c.tag);
            EXPECT_EQ(printer->testPrintShown(), c.testPrint);
        }
        nav->pop();
        // All cases share one page, so it has to be on top again before the next row is tapped.
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() == page; }));
    }
}

// The order of the answers matters: "no" and a dismissed dialog must leave all five keys filled,
// and "yes" comes last because it empties them for good.
TEST_F(SettingsPageTest, PrinterResetClearsEveryPrinterRoleOnlyOnYes)
{
    const QStringList keys{"cash_printer_info", "kitchen_printer_info", "label_printer_info", "barcode_printer_info",
                           "kitchen_label_printer_info"};
    // Each role gets its own key as the ip text, so the five stored values differ from one
    // another.
    for (const QString &k : keys) KeyConst::saveString(k, QStringLiteral(R"({"deviceType":"1","ip":"%1"})").arg(k));
    ASSERT_NE(openPage(), nullptr);
    for (const char *answer : {"no", "", "yes"}) {
        SCOPED_TRACE(answer);
        // An empty answer stands for a dialog closed without a choice, which is scripted as an
        // empty result and not as an empty string.
        if (*answer) DialogScript::push("ConfirmationAlert", QString::fromLatin1(answer));
        else DialogScript::push("ConfirmationAlert", std::nullopt);
        tap(page->findChild<QWidget *>("title_A-16"));
        // Waiting for the scripted answer to be used up proves that the dialog was really asked
        // for. Without it, the "no" rounds would pass even if the tap did nothing.
        ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("ConfirmationAlert"); }));
        // Taking the answer and acting on it are separate steps; this lets the page handle the
        // answer before the keys are read.
        QCoreApplication::processEvents();
        for (const QString &k : keys)
            EXPECT_EQ(KeyConst::retriveString(k).isEmpty(), QByteArray(answer) == "yes") << k.toStdString();
    }
}

// Each step scripts the dialog's answer before the tap that opens it, then waits for the row to
// show the new value, which means the result was both handled and drawn.
TEST_F(SettingsPageTest, ValueRowsStoreWhatTheirDialogsReturn)
{
    ASSERT_NE(openPage(), nullptr);
    // Minimum amount: the price dialog, titled with the row.
    DialogScript::pushFn("PriceDialog", [](QWidget *content) -> DialogResult {
        auto *name = content->findChild<QLabel *>("itemName");
        // Answers only a dialog titled for the minimum amount. With any other title it acts as
        // dismissed, the row keeps its old value and the wait below fails.
        if (!name || name->text() != trevko::tr("minimum_price")) return std::nullopt;
        return QVariant(QStringLiteral("150"));
    });
    tap(page->findChild<QWidget *>("title_A-5-a"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_A-5-a") == "150"; }));
    EXPECT_EQ(stored("print_minamt"), "150");
    // Number of prints.
    DialogScript::pushFn("NoOfPrintDialog", [](QWidget *content) -> DialogResult {
        auto *d = qobject_cast<NoOfPrintDialog *>(content);
        if (!d) return std::nullopt;
        return QVariant(QStringLiteral("3"));
    });
    tap(page->findChild<QWidget *>("title_A-25"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_A-25") == "3"; }));
    EXPECT_EQ(stored("no_of_print"), "3");
    // A dismissed dialog changes nothing.
    DialogScript::push("NoOfPrintDialog", std::nullopt);
    tap(page->findChild<QWidget *>("title_A-25"));
    // No visible change is expected, so there is no label to wait for; the used-up script is the
    // sign that the dialog has come and gone.
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("NoOfPrintDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(labelText("value_A-25"), "3");
    // The drawer's payment mode: the dialog stores it; the row shows the name.
    DialogScript::push("ChoosePMDialog", QVariant(QStringLiteral("Card")));
    tap(page->findChild<QWidget *>("title_A-26"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_A-26") == "Card"; }));
}

// The number of prints takes a count of 1 to 10 and says so; anything else
// leaves the dialog open and the setting as it was.
TEST_F(SettingsPageTest, NumberOfPrintsTakesOneToTen)
{
    ASSERT_NE(openPage(), nullptr);
    // No answer is scripted here, so the real dialog opens and its own input check is exercised.
    tap(page->findChild<QWidget *>("title_A-25"));
    NoOfPrintDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        const auto hosts = DialogHost::openHosts();
        // The tap may return before the dialog is up, so the list of open hosts is polled. The
        // cast also rejects a different dialog that happens to be on top.
        d = hosts.isEmpty() ? nullptr : qobject_cast<NoOfPrintDialog *>(hosts.back()->content());
        return d != nullptr;
    }));
    struct Case {
        const char *typed;
        bool taken;
    };
    // 0 and 11 lie just outside the range, and 12345678901 is too large for a 32-bit int, so an
    // overflowing parse would be noticed. The valid 10 has to stay last: it closes the dialog,
    // after which the pointer d must no longer be used.
    const Case cases[] = {{"5000", false}, {"12345678901", false}, {"0", false}, {"11", false}, {"10", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *field = d->findChild<TrevkoTextField *>("count");
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(c.typed));
        d->submit();
        if (!c.taken) {
            QCoreApplication::processEvents();
            EXPECT_EQ(field->errorText(), "Enter a number from 1 to 10");
            // The row shows "1" at this point, yet storage is still empty: the default is applied
            // on reading and is not written back by a refused entry.
            EXPECT_EQ(stored("no_of_print"), "");
            EXPECT_FALSE(DialogHost::openHosts().isEmpty());
        }
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_A-25") == "10"; }));
    EXPECT_EQ(stored("no_of_print"), "10");
}

// An empty setting takes the first payment type whose name contains "cash" in any letter case.
// Card comes first but does not match, and "CASH counter" wins over the later exact "Cash" because
// position decides. A mode that is already stored is kept.
TEST_F(SettingsPageTest, DrawerPaymentModeIsFilledWithTheFirstCashType)
{
    struct Case {
        const char *stored;
        const char *expected;
    };
    const Case cases[] = {{"", "CASH counter"}, {"Card", "Card"}};
    addPaymentType("1", "Card");
    addPaymentType("2", "CASH counter");
    addPaymentType("3", "Cash");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Written in each round, since opening the page in the first round has itself stored "CASH
        // counter".
        store("drawer_pm", QString::fromLatin1(c.stored));
        ASSERT_NE(openPage(), nullptr);
        // Stored on opening, without any change by the user.
        EXPECT_EQ(stored("drawer_pm"), c.expected);
        EXPECT_EQ(labelText("value_A-26"), c.expected);
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}

// The settings change behind an open page, and a redraw alone must pick them up, so these two rows
// may not rely on values kept from when the page was opened.
TEST_F(SettingsPageTest, LanModeAndTerminalRowsReadTheirSettingsOnEveryBuild)
{
    ASSERT_NE(openPage(), nullptr);
    store("retail_role", "client");
    store("terminal_name", "Till 1");
    store("terminal_code", "T01");
    page->redraw();
    EXPECT_EQ(labelText("subtitle_A-28"), "Client (bills via master)");
    EXPECT_EQ(labelText("subtitle_A-27"), "Till 1  (Code T01)");
    EXPECT_EQ(labelText("chip_A-27"), "Change");
    // The LAN dialog: the page redraws afterwards and reads the role again.
    DialogScript::pushFn("LanRoleDialog", [](QWidget *) -> DialogResult { return QVariant(QStringLiteral("standalone")); });
    tap(page->findChild<QWidget *>("title_A-28"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("subtitle_A-28") == "Standalone"; }));
    EXPECT_EQ(stored("retail_role"), "standalone");
}

// The master switched to standalone or client on the LAN row stops its LAN
// server: the counter still connected is let go and none connects again.
TEST_F(SettingsPageTest, LeavingTheMasterRoleStopsTheLanServer)
{
    // Port 0 lets the operating system pick a free port, so the test cannot collide with a server
    // already running on the machine. The real number then has to come from boundPort().
    store("captain_port", "0");
    store("rest_id", "204");
    store("rest_uniq_id", "ABC123");
    ASSERT_NE(openPage(), nullptr);
    WaiterService &lan = scope->waiterService();
    for (const char *role : {"standalone", "client"}) {
        SCOPED_TRACE(role);
        // Each round starts as master again, because the round before has stored a different role
        // and stopped the server.
        store("retail_role", "server");
        lan.initState(true);
        ASSERT_TRUE(lan.running);
        // Read while the server is running and kept in a local, because the refused connection at
        // the end has to be tried on this same port.
        const quint16 port = lan.boundPort();
        ASSERT_NE(port, 0);
        QWebSocket counter;
        bool let = false, joined = false;
        QObject::connect(&counter, &QWebSocket::disconnected, [&let] { let = true; });
        QObject::connect(&counter, &QWebSocket::textMessageReceived, [&joined](const QString &t) {
            if (t.contains(QLatin1String("\"connection\""))) joined = true;
        });
        counter.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        ASSERT_TRUE(testenv::waitUntil([&] { return counter.state() == QAbstractSocket::ConnectedState; }));
        // The restaurant ids repeat the ones stored above. The counter introduces itself with this
        // message, and the server's "connection" message in return marks it as joined.
        counter.sendTextMessage(QStringLiteral(R"({"key":"connection","device_model":"Android","device_id":"c1",)"
                                               R"("rest_id":"204","rest_uniq_id":"ABC123","user_ip":"ip-c1"})"));
        // The role may change only after the counter has joined, so that the disconnect seen later
        // happens to an established client and not to one still being set up.
        ASSERT_TRUE(testenv::waitUntil([&] { return joined; }));

        const QString choice = QString::fromLatin1(role);
        DialogScript::pushFn("LanRoleDialog", [choice](QWidget *) -> DialogResult { return QVariant(choice); });
        // Choosing client leads to a second dialog asking for the master's address. It needs its
        // own answer, or the role change would not complete.
        if (choice == QLatin1String("client")) {
            DialogScript::pushFn("MasterAddressDialog", [](QWidget *) -> DialogResult {
                return QVariant(QVariantMap{{QStringLiteral("ip"), QStringLiteral("127.0.0.2")},
                                            {QStringLiteral("port"), QStringLiteral("8080")}});
            });
        }
        tap(page->findChild<QWidget *>("title_A-28"));
        ASSERT_TRUE(testenv::waitUntil([&] { return stored("retail_role") == choice; }));
        EXPECT_FALSE(lan.running);
        EXPECT_TRUE(testenv::waitUntil([&] { return let; }));
        QTcpSocket again;
        bool refused = false;
        QObject::connect(&again, &QAbstractSocket::errorOccurred, [&refused] { refused = true; });
        again.connectToHost(QHostAddress::LocalHost, port);
        // Either outcome ends the wait, so a server that still accepts connections makes the next
        // check fail at once instead of after a timeout.
        EXPECT_TRUE(testenv::waitUntil([&] { return refused || again.state() == QAbstractSocket::ConnectedState; }));
        EXPECT_TRUE(refused);
    }
}

TEST_F(SettingsPageTest, TerminalPairingRedrawsWithTheNewTerminal)
{
    TerminalHelper::installPairingOpener([](QWidget *, QString, bool dismissible) -> QCoro::Task<DialogResult> {
        TerminalPojo t;
        t.id = QStringLiteral("9");
        // Carries the flag into visible text: if the page opened pairing as not dismissible, the
        // subtitle would read "wrong" and the check below would fail.
        t.name = dismissible ? QStringLiteral("Till 2") : QStringLiteral("wrong");
        t.code = QStringLiteral("T02");
        TerminalHelper::saveTerminal(t);
        co_return QVariant::fromValue(t);
    });
    ASSERT_NE(openPage(), nullptr);
    tap(page->findChild<QWidget *>("title_A-27"));
    EXPECT_TRUE(testenv::waitUntil([&] { return labelText("subtitle_A-27") == "Till 2  (Code T02)"; }))
        << labelText("subtitle_A-27").toStdString();
    // The opener is not tied to this test's page, so it is removed again to keep it from answering
    // pairing requests elsewhere.
    TerminalHelper::installPairingOpener({});
}

// A row appears when its provider has a stored list, whether or not a terminal has been chosen;
// the value stays empty until there is a choice. One list is enough to bring up the section.
TEST_F(SettingsPageTest, TerminalSectionShowsTheRowsOfStoredLists)
{
    struct Case {
        const char *paytm, *pinelab, *mosambee;
        const char *pinelabChoice, *mosambeeChoice;
        QStringList codes;
        QStringList shown;
    };
    // The second case has the position code as a number and the third lists it as text. With the
    // chosen entry in the second case, imei "A1" and code 7 are joined into "A1-7".
    const Case cases[] = {
        {"", "", R"([{"username":"till.a"}])", "", "", {"I-5"}, {""}},
        {"", R"([{"imei":"A1","merchant_store_pos_code":7}])", "", R"({"imei":"A1","merchant_store_pos_code":7})", "",
         {"I-4"}, {"A1-7"}},
        {R"(["T1","T2"])", R"([{"imei":"A1","merchant_store_pos_code":"7"}])", R"([{"username":"till.a"}])", "",
         R"({"username":"till.a"})", {"I-2", "I-4", "I-5"}, {"", "", "till.a"}},
    };
    for (const Case &c : cases) {
        // All five settings are written in every round, empty ones included, so no list or choice
        // is carried over from the previous case.
        store("paytm_terminals", QString::fromLatin1(c.paytm));
        store("pinelab_devices", QString::fromLatin1(c.pinelab));
        store("mosambee_devices", QString::fromLatin1(c.mosambee));
        store("device_pinelab", QString::fromLatin1(c.pinelabChoice));
        store("device_mosambee", QString::fromLatin1(c.mosambeeChoice));
        ASSERT_NE(openPage(), nullptr);
        EXPECT_NE(page->findChild<QWidget *>("heading_5"), nullptr);
        QStringList codes, shown;
        for (const QString &code : page->shownCodes())
            if (code.startsWith("I-")) {
                codes << code;
                shown << labelText("value_" + code);
            }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(shown, c.shown);
        // The rows show although the section starts folded.
        EXPECT_FALSE(page->expandedSections().contains(5));
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}

// The scripted answers are row indexes, so what gets stored depends on the list the page holds at
// the time of the tap. Paytm stores the plain name, while the pinelab row stores the whole chosen
// entry as JSON.
TEST_F(SettingsPageTest, ChoosingATerminalStoresItsEntry)
{
    store("paytm_terminals", R"(["EDC-1","EDC-2","EDC-3"])");
    store("pinelab_devices", R"([{"imei":"A1","merchant_store_pos_code":"7"},{"imei":"B2","merchant_store_pos_code":"8"}])");
    ASSERT_NE(openPage(), nullptr);
    // The list is read again on the tap.
    store("paytm_terminals", R"(["EDC-9","EDC-1"])");
    DialogScript::pushFn("CustomListDialog", [](QWidget *content) -> DialogResult {
        auto *d = qobject_cast<CustomListDialog *>(content);
        // Accepts only a dialog with row1 and without row2, meaning exactly two rows. The list
        // present at opening had three, so an outdated list is dismissed and the wait below fails.
        // Index 0 is "EDC-9" in the new list but was "EDC-1" in the old one.
        if (!d || !d->findChild<QWidget *>("row1") || d->findChild<QWidget *>("row2")) return std::nullopt;
        return QVariant(0);
    });
    tap(page->findChild<QWidget *>("title_I-2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_I-2") == "EDC-9"; }));
    EXPECT_EQ(stored("device_paytm"), "EDC-9");
    DialogScript::push("CustomListDialog", QVariant(1));
    tap(page->findChild<QWidget *>("title_I-4"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_I-4") == "B2-8"; }));
    EXPECT_EQ(stored("device_pinelab"), R"({"imei":"B2","merchant_store_pos_code":"8"})");
    // Submitted with nothing marked, or closed: nothing changes.
    for (DialogResult r : {DialogResult(QVariant(-1)), DialogResult(std::nullopt)}) {
        DialogScript::push("CustomListDialog", r);
        tap(page->findChild<QWidget *>("title_I-2"));
        ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("CustomListDialog"); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(stored("device_paytm"), "EDC-9");
        EXPECT_EQ(labelText("value_I-2"), "EDC-9");
    }
}

// The dismissed round runs first, while nothing is stored, so a default code written merely by
// opening the picker would be noticed.
TEST_F(SettingsPageTest, CountryCodeIsStoredOnlyWhenPicked)
{
    ASSERT_NE(openPage(), nullptr);
    DialogScript::push("CountryPickerDialog", std::nullopt);
    tap(page->findChild<QWidget *>("title_G-1"));
    ASSERT_TRUE(testenv::waitUntil([] { return !DialogScript::hasPending("CountryPickerDialog"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(stored("countrycode").isEmpty());
    DialogScript::push("CountryPickerDialog", QVariant(QStringLiteral("+91")));
    tap(page->findChild<QWidget *>("title_G-1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText("value_G-1") == "+91"; }));
    EXPECT_EQ(stored("countrycode"), "+91");
}

TEST_F(SettingsPageTest, LanguageDialogsOfferEnglishAndArabic)
{
    store("language_code", "hi");
    // The first access creates the model, so it has to come after the language is stored; the wait
    // below lets its loading finish before the page is opened.
    scope->pelmarAppModel(); // reads the stored language
    ASSERT_TRUE(testenv::waitUntil([&] { return !scope->pelmarAppModel().loading(); }));
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(labelText("languageValue"), tr("lang_hindi"));
    // The print language is a setting of its own: with the interface in Hindi and no print
    // language stored, it reads as English.
    EXPECT_EQ(labelText("printLanguageValue"), tr("lang_english"));
    QStringList offered;
    DialogScript::pushFn("DurationDialog", [&offered](QWidget *content) -> DialogResult {
        // Records the choices as the dialog shows them. Hindi is the current interface language
        // here, yet it must not be among the print language choices.
        for (auto *row : content->findChildren<pickrows::PickRow *>()) offered << row->text();
        // The dialog answers with the displayed name, not a code; the page has to map it back to
        // "ar" before storing.
        return QVariant(trevko::tr("lang_arabic"));
    });
    tap(page->findChild<QWidget *>("printLanguageRow"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("print_language_code") == "ar"; }));
    EXPECT_EQ(offered, (QStringList{tr("lang_english"), tr("lang_arabic")}));
    EXPECT_EQ(page->languageOptions(), offered);
    EXPECT_TRUE(testenv::waitUntil([&] { return labelText("printLanguageValue") == tr("lang_arabic"); }));
    // The interface language: Arabic mirrors the top card's indents.
    auto *row = page->findChild<QWidget *>("languageRow");
    ASSERT_NE(row, nullptr);
    // Kept from the left-to-right layout as the reference for the mirrored margins and for their
    // return.
    const QMargins ltr = row->layout()->contentsMargins();
    DialogScript::push("DurationDialog", QVariant(tr("lang_arabic")));
    tap(row);
    ASSERT_TRUE(testenv::waitUntil([&] { return scope->pelmarAppModel().languageCode() == "ar"; }));
    EXPECT_EQ(stored("language_code"), "ar");
    EXPECT_TRUE(page->rtl());
    // Looked up again instead of reusing the old pointer, because a language change can rebuild
    // the top card and replace the row.
    row = page->findChild<QWidget *>("languageRow");
    ASSERT_NE(row, nullptr);
    // Left and right must be swapped, not merely changed: a row indented 20 left and 8 right would
    // have to come out as 8 left and 20 right.
    EXPECT_EQ(row->layout()->contentsMargins().left(), ltr.right());
    EXPECT_EQ(row->layout()->contentsMargins().right(), ltr.left());
    // Back to English restores them.
    DialogScript::push("DurationDialog", QVariant(trevko::tr("lang_english")));
    tap(row);
    ASSERT_TRUE(testenv::waitUntil([&] { return scope->pelmarAppModel().languageCode() == "en"; }));
    row = page->findChild<QWidget *>("languageRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout()->contentsMargins(), ltr);
}

TEST_F(SettingsPageTest, DarkModeSwitchFollowsTheAppModel)
{
    ASSERT_NE(openPage(), nullptr);
    // The model loads its stored values asynchronously; toggling only after that keeps the load
    // from mixing with the change under test.
    ASSERT_TRUE(testenv::waitUntil([&] { return !scope->pelmarAppModel().loading(); }));
    tap(page->findChild<TrevkoSwitch *>("darkModeSwitch"));
    ASSERT_TRUE(testenv::waitUntil([&] { return scope->pelmarAppModel().dark(); }));
    EXPECT_EQ(stored("theme_dark"), "true");
    // The switch is fetched anew, since the theme change may have redrawn the card. It has to show
    // the model's state after the change.
    auto *sw = page->findChild<TrevkoSwitch *>("darkModeSwitch");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isChecked());
}

TEST_F(SettingsPageTest, ClosingThePageStoresNothingMore)
{
    ASSERT_NE(openPage(), nullptr);
    // Taken after opening on purpose of the comparison, because opening may itself store
    // something, such as the drawer's payment mode. Only entries added or removed by closing
    // change the count checked at the end.
    const SettingsRows before = DBSavePref::getAll();
    auto *close = page->findChild<QToolButton *>("trevkoCloseBtn1");
    ASSERT_NE(close, nullptr);
    tap(close);
    ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    EXPECT_EQ(DBSavePref::getAll().size(), before.size());
}
