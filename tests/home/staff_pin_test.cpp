// The PIN pad, the PIN gate with its card scan view and the staff PIN
// dialog, driven with real key and mouse events.

#include "home_fixture.h"

#include "ui/common/barcode_keyboard_listener.h"
#include "ui/staff/pin_entry_field.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/staff/rfid_scan_view.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture shared by the tests below. Pads built through pad() append every finished entry to one
// list, so a test can check both what was delivered and how often. The dialog tests skip that list
// and count calls of their own success callbacks, with PINs, card numbers and switches written to
// KeyConst before the dialog that uses them is built.
class StaffPinTest : public HomeFixture {
protected:
    // The pad reports through a callback that captures the fixture, so it must not outlive the
    // test. It is a child of the given parent; a test may still delete it earlier, since Qt then
    // detaches it from the parent.
    PinEntryField *pad(QWidget *parent)
    {
        PinEntryField::Style st;
        st.activeColor = Qt::blue;
        st.buttonColor = Qt::white;
        st.textColor = Qt::black;
        auto *p = new PinEntryField([this](const QString &pin) { completed << pin; }, st, parent);
        return p;
    }
    QStringList completed;
};

TEST_F(StaffPinTest, PadDeliversFourDigitsOnceThenEmpties)
{
    PinEntryField *p = pad(host.get());
    p->show();
    p->setFocus();
    QTest::keyClicks(p, "0000");
    // The count still stands at four right after the last key: delivery and emptying come later,
    // which is why the test waits for the callback below instead of checking it here.
    EXPECT_EQ(p->typedCount(), 4);
    // A fifth digit before the pad cleared is dropped, not kept for the next entry.
    QTest::keyClick(p, Qt::Key_7);
    ASSERT_TRUE(testenv::waitUntil([&] { return !completed.isEmpty(); }));
    // One more round of events gives a second, unwanted delivery the chance to show up before the
    // list is compared with exactly one entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(completed, QStringList{"0000"});
    EXPECT_EQ(p->typedCount(), 0);
    QTest::keyClicks(p, "12");
    // Had the dropped 7 been kept for the next entry, this count would be 3.
    EXPECT_EQ(p->typedCount(), 2);
}

TEST_F(StaffPinTest, PadKeysTable)
{
    // Each row sends its keys to a fresh pad and names the number of digits left afterwards. No
    // row reaches four digits, so none may complete an entry.
    struct Case {
        const char *name;
        std::function<void(PinEntryField *)> keys;
        int typed;
    };
    const Case cases[] = {
        {"numeric keypad digits count", [](PinEntryField *p) { QTest::keyClick(p, Qt::Key_5, Qt::KeypadModifier); }, 1},
        {"backspace with nothing typed", [](PinEntryField *p) { QTest::keyClick(p, Qt::Key_Backspace); }, 0},
        {"backspace after two leaves one",
         [](PinEntryField *p) {
             QTest::keyClicks(p, "48");
             QTest::keyClick(p, Qt::Key_Backspace);
         },
         1},
        {"delete works as backspace",
         [](PinEntryField *p) {
             QTest::keyClicks(p, "48");
             QTest::keyClick(p, Qt::Key_Delete);
         },
         1},
        {"enter, escape-free letters and operators change nothing",
         [](PinEntryField *p) {
             // Return does not submit a partial entry, and the keypad modifier alone does not make
             // a key count: plus and asterisk from the keypad are ignored while the keypad 5 in
             // the first row is taken.
             QTest::keyClick(p, Qt::Key_Return);
             QTest::keyClicks(p, "ab");
             QTest::keyClick(p, Qt::Key_Plus, Qt::KeypadModifier);
             QTest::keyClick(p, Qt::Key_Asterisk, Qt::KeypadModifier);
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PinEntryField *p = pad(host.get());
        p->show();
        p->setFocus();
        c.keys(p);
        EXPECT_EQ(p->typedCount(), c.typed);
        // Removing the pad at the end of the row keeps its digits and its focus away from the next
        // row's pad.
        delete p;
    }
    // The list collects over all rows, so this single check covers every pad of the loop.
    EXPECT_TRUE(completed.isEmpty());
}

TEST_F(StaffPinTest, TappingAKeyTakesTheFocusFromAnotherField)
{
    auto *other = new QLineEdit(host.get());
    other->show();
    PinEntryField *p = pad(host.get());
    p->show();
    // A widget reports focus only while its window is the active one, so the window is activated
    // and waited for before the line edit can be given the focus.
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    ASSERT_TRUE(testenv::waitUntil([&] { return host->isActiveWindow(); }));
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
    // The click does two things at once: it enters the 9 and moves the focus from the line edit to
    // the pad.
    QTest::mouseClick(p->findChild<QPushButton *>("pinKey9"), Qt::LeftButton);
    EXPECT_TRUE(p->hasFocus());
    // The keys go to whatever widget holds the focus, not to the pad by name. If the click had
    // left the focus behind, 876 would land in the line edit; here it follows the clicked 9 and
    // completes 9876.
    QTest::keyClicks(QApplication::focusWidget(), "876");
    ASSERT_TRUE(testenv::waitUntil([&] { return !completed.isEmpty(); }));
    EXPECT_EQ(completed, QStringList{"9876"});
    EXPECT_TRUE(other->text().isEmpty());
    // A reader's burst typed into the pad never reaches a scan listener.
    EXPECT_TRUE(BarcodeKeyboardListener::isSecretEntry(p));
}

TEST_F(StaffPinTest, GateRunsSuccessOnlyForTheStoredPin)
{
    KeyConst::saveString("pin_report", QStringLiteral("2468"));
    ASSERT_NE(KeyConst::retriveString("pin_report"), "2468"); // kept hashed
    int ok = 0;
    PinLoginDialog::Params prm;
    // The gate is given the stored form of the PIN, as read back from KeyConst, while pinEntered
    // receives the digits as typed.
    prm.pin = KeyConst::retriveString("pin_report");
    prm.onSuccess = [&] { ++ok; };
    PinLoginDialog gate(prm, host.get());
    gate.pinEntered("1357");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{AppLocalizations::instance().translate("invalid_pwd")});
    // The same dialog takes another entry after a wrong one; a failed attempt does not use it up.
    gate.pinEntered("2468");
    EXPECT_EQ(ok, 1);
}

TEST_F(StaffPinTest, EmptyExpectedPinKeepsBothGatesLocked)
{
    // A PIN reset to "" (never configured) matches no entry at all.
    KeyConst::saveString("pin_cancel_order", QString());
    ASSERT_EQ(KeyConst::retriveString("pin_cancel_order"), "");
    int gateOk = 0, staffOk = 0;
    PinLoginDialog::Params g;
    g.pin = KeyConst::retriveString("pin_cancel_order");
    g.onSuccess = [&] { ++gateOk; };
    PinLoginDialog gate(g, host.get());
    WaiterLoginDialog::Params w;
    w.pin = KeyConst::retriveString("pin_cancel_order");
    w.onSuccess = [&](std::optional<QString>) { ++staffOk; };
    WaiterLoginDialog staff(w, host.get());
    // Both dialogs get each entry in turn. The two counters are kept apart so that a failure tells
    // which of them opened.
    for (const char *typed : {"0000", "1234", ""}) {
        gate.pinEntered(typed);
        staff.pinEntered(typed);
    }
    EXPECT_EQ(gateOk, 0);
    EXPECT_EQ(staffOk, 0);
}

TEST_F(StaffPinTest, StaffDialogHandsOverOrChecks)
{
    // One list serves both dialogs of this test, so its size after each entry shows whether that
    // entry led to a callback.
    std::vector<std::optional<QString>> got;
    WaiterLoginDialog::Params handOver;
    handOver.onSuccess = [&](std::optional<QString> t) { got.push_back(t); };
    WaiterLoginDialog a(handOver, host.get());
    EXPECT_EQ(a.titleText(), AppLocalizations::instance().translate("plz_type_pwd"));
    // Without an expected PIN the dialog checks nothing and passes the entry to the caller. It
    // travels as text, so the leading zeros of 0042 survive.
    a.pinEntered("0042");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::optional<QString>("0042"));

    KeyConst::saveString("waiterpin", QStringLiteral("5555"));
    WaiterLoginDialog::Params check;
    check.pin = KeyConst::retriveString("waiterpin");
    check.onSuccess = [&](std::optional<QString> t) { got.push_back(t); };
    WaiterLoginDialog b(check, host.get());
    b.pinEntered("5554");
    EXPECT_EQ(got.size(), 1u);
    b.pinEntered("5555");
    ASSERT_EQ(got.size(), 2u);
    // With an expected PIN the dialog has done the check itself, so success carries no entry for
    // the caller to check again.
    EXPECT_EQ(got[1], std::nullopt);
}

TEST_F(StaffPinTest, CardModeRules)
{
    Waiter manager;
    manager.managerAccess = QStringLiteral("true");
    manager.cardNo = QStringLiteral("CARD-B");
    // In each row, expected is the clear card number the chosen card must verify against; nullopt
    // means that no card applies and the dialog has to show the PIN pad.
    struct Case {
        const char *name;
        bool allowCard, rfid;
        const char *access, *card;
        std::optional<Waiter> waiter;
        std::optional<QString> expected;
    };
    // Rows two to five each take away one condition of the first. In the last row the signed-in
    // user has neither manager access nor a card, so CARD-B can only come from the waiter passed
    // in.
    const Case cases[] = {
        {"signed-in manager with a card", true, true, "true", "CARD-A", std::nullopt, QString("CARD-A")},
        {"card not allowed by the caller", false, true, "true", "CARD-A", std::nullopt, std::nullopt},
        {"card reader switched off", true, false, "true", "CARD-A", std::nullopt, std::nullopt},
        {"not a manager", true, true, "false", "CARD-A", std::nullopt, std::nullopt},
        {"manager without a card", true, true, "true", "", std::nullopt, std::nullopt},
        {"given user's card, not the signed-in one", true, true, "false", "", manager, QString("CARD-B")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written anew for each row, before the lookup and the dialog read
        // them, so nothing carries over from the row before.
        KeyConst::saveVal("rfid_authentication", c.rfid);
        KeyConst::saveString("waiter_manger_access", QString::fromLatin1(c.access));
        KeyConst::saveString("waiter_cardno", QString::fromLatin1(c.card));
        // The signed-in manager's card is stored hashed; a staff record's as sent.
        const std::optional<QString> got = staffCardToMatch(c.allowCard, c.waiter);
        EXPECT_EQ(got.has_value(), c.expected.has_value());
        if (got && c.expected) {
            // The card may come back hashed or clear, so it is checked with verifyPin, stored
            // value first, instead of being compared as text.
            EXPECT_TRUE(KeyConst::verifyPin(*got, *c.expected));
        }
        WaiterLoginDialog::Params w;
        w.allowCard = c.allowCard;
        w.waiter = c.waiter;
        WaiterLoginDialog d(w, host.get());
        // The dialog must reach the same decision as the lookup above, and it holds exactly one of
        // the two inputs: the scan view in card mode, the pad otherwise. Code using either pointer
        // has to expect null.
        EXPECT_EQ(d.cardMode(), c.expected.has_value());
        EXPECT_EQ(d.scanView() != nullptr, c.expected.has_value());
        EXPECT_EQ(d.pad() == nullptr, c.expected.has_value());
    }
}

TEST_F(StaffPinTest, CardIsComparedLikeAPinInBothGates)
{
    KeyConst::saveVal("rfid_authentication", true);
    KeyConst::saveString("waiter_manger_access", QStringLiteral("true"));
    // A stored card as a hash and as an older clear value both match.
    for (const QString &stored : {KeyConst::hashPin("77001"), QStringLiteral("77001")}) {
        KeyConst::saveString("waiter_cardno", stored);
        int gateOk = 0, staffOk = 0;
        PinLoginDialog::Params g;
        g.allowCard = true;
        g.onSuccess = [&] { ++gateOk; };
        PinLoginDialog gate(g, host.get());
        ASSERT_TRUE(gate.cardMode());
        // Toasts pile up over the dialogs and the loop passes, so the record is emptied before
        // each exact comparison.
        feedback.events.clear();
        gate.cardScanned("77002");
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Card not valid"});
        gate.cardScanned("77001");
        EXPECT_EQ(gateOk, 1);

        WaiterLoginDialog::Params w;
        w.allowCard = true;
        // The dialog is given a PIN as well as permission to use a card; the scanned card alone is
        // enough for success.
        w.pin = KeyConst::retriveString("pin_manual_discount");
        w.onSuccess = [&](std::optional<QString> t) {
            // A matching card is reported like a checked PIN: the callback gets no value, so the
            // card number is not handed to the caller.
            EXPECT_FALSE(t);
            ++staffOk;
        };
        WaiterLoginDialog staff(w, host.get());
        feedback.events.clear();
        staff.cardScanned("77002"); // ignored without a message
        EXPECT_TRUE(feedback.toasts().empty());
        staff.cardScanned("77001");
        EXPECT_EQ(staffOk, 1);
    }
}

TEST_F(StaffPinTest, CardFieldIsMaskedTrimmedAndDebounced)
{
    // With automatic advance off, the pause after a read ends only when the test moves the clock,
    // which makes its exact limit testable.
    clock.setAutoAdvance(false);
    QStringList reads;
    RfidScanView view([&](const QString &c) { reads << c; }, "Tap your RFID card", "Hold the card near the reader",
                      host.get());
    view.show();
    QLineEdit *field = view.field();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(BarcodeKeyboardListener::isSecretEntry(field));
    field->setFocus();
    QTest::keyClicks(field, "12 34");
    EXPECT_EQ(field->text(), "1234"); // blanks are refused as typed
    // The reader's Enter while the field has the focus: exactly one read.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reads, QStringList{"1234"});
    EXPECT_TRUE(view.busy());
    // A second read inside 400 ms is ignored.
    QTest::keyClicks(field, "99");
    QTest::mouseClick(view.enterButton(), Qt::LeftButton);
    EXPECT_EQ(reads.size(), 1);
    // 399 ms leaves the view busy and one more reaches the 400 ms limit, so the boundary is
    // checked from both sides.
    clock.advance(std::chrono::milliseconds(399));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.busy());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return !view.busy(); }));
    // The end of the pause also empties the field, so the ignored 99 cannot become the start of
    // the next card number.
    EXPECT_TRUE(field->text().isEmpty());
    // Leading and trailing blanks of a read are trimmed; a blank read is nothing.
    view.submit("   ");
    EXPECT_EQ(reads.size(), 1);
    // This read is accepted without moving the clock, which shows that the blank one before it did
    // not start a pause.
    view.submit("  5566 ");
    EXPECT_EQ(reads, (QStringList{"1234", "5566"}));
    // The field keeps the focus after a read, so the next card's keystrokes land in it without a
    // click.
    EXPECT_TRUE(field->hasFocus());
}

// Every action PIN left at the program's built-in default (or set by the
// shop to that same, widely known PIN) opens nothing, in the PIN gate and in
// the staff PIN dialog, and the cashier is told why; the shop's own opens.
TEST_F(StaffPinTest, TheBuiltInActionPinOpensNoGate)
{
    const QString why = QStringLiteral("The built-in PIN opens nothing: the shop sets its own PIN for this action.");
    for (const char *key : {"pin_printer_settings", "pin_cancel_order", "pin_change_paymode", "pin_duplicate_print",
                            "pin_end_day", "pin_manual_discount"}) {
        for (const char *stored : {"null", "5827"}) {
            KeyConst::saveString(key, QString::fromLatin1(stored));
            int gateOk = 0, staffOk = 0;
            PinLoginDialog::Params g;
            g.pin = KeyConst::retriveString(key);
            g.onSuccess = [&] { ++gateOk; };
            PinLoginDialog direct(g, host.get());
            WaiterLoginDialog::Params w;
            w.pin = KeyConst::retriveString(key);
            w.onSuccess = [&](std::optional<QString>) { ++staffOk; };
            WaiterLoginDialog staff(w, host.get());
            feedback.events.clear();
            direct.pinEntered("5827");
            staff.pinEntered("5827");
            EXPECT_EQ(gateOk + staffOk, 0) << key << " stored " << stored << ": the built-in PIN opened a gate";
            // Two equal messages are expected, one from each dialog, so neither may refuse
            // silently.
            EXPECT_EQ(feedback.toasts(), (std::vector<QString>{why, why})) << key << " stored " << stored;
        }
        KeyConst::saveString(key, QStringLiteral("4711"));
        int ok = 0;
        PinLoginDialog::Params g;
        g.pin = KeyConst::retriveString(key);
        g.onSuccess = [&] { ++ok; };
        PinLoginDialog gate(g, host.get());
        // The built-in PIN is tried first on an action that has its own, then 4711 on the same
        // gate; a count of exactly one means only the second entry opened it.
        gate.pinEntered("5827");
        gate.pinEntered("4711");
        EXPECT_EQ(ok, 1) << key << ": the shop's own PIN should open the gate once";
    }
}

TEST_F(StaffPinTest, GateOpenedByKeyClosesWithTrueOrNothing)
{
    KeyConst::saveString("orders_list_pin", QStringLiteral("1111"));
    // Two levels of optional: the outer one is filled once the dialog has closed, the inner one
    // only if it closed with a value.
    std::optional<DialogResult> result;
    // The coroutine writes to result by reference, so both the lambda and result must stay alive
    // until the dialog has closed.
    auto open = [&]() -> QCoro::Task<void> {
        result = co_await trevkoAlert::openAlertDialog(
            host.get(), PinLoginDialog::forPinKey("orders_list_pin", "Orders", "Orders List Pin"));
    };
    auto t = open();
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<PinLoginDialog>() != nullptr; }));
    PinLoginDialog *gate = topDialog<PinLoginDialog>();
    QTest::keyClicks(gate->pad(), "1111");
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->toBool());

    // Without the reset, the wait for the second dialog would be met at once by the first one's
    // answer.
    result.reset();
    auto again = open();
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<PinLoginDialog>() != nullptr; }));
    QTest::keyClicks(topDialog<PinLoginDialog>()->pad(), "12");
    QCoreApplication::processEvents();
    // The picture is taken with two digits entered and is only saved for viewing; no check depends
    // on it.
    topDialog<PinLoginDialog>()->window()->grab().save(testenv::outputDir() + "/home_pin_gate.png");
    QTest::mouseClick(topDialog<PinLoginDialog>()->findChild<QToolButton *>("pinClose"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    // Closing with the button, even halfway through an entry, ends the dialog without a value,
    // which a caller can tell apart from the true of a correct PIN.
    EXPECT_FALSE(result->has_value());
}

} // namespace

namespace {

// Keys as the window system hands them to the dialog's window: to whatever
// holds the focus there, not to a control the test picks.
void typeIntoWindow(QWidget *w, const QList<Qt::Key> &keys)
{
    // Sending the keys to the native window lets Qt pick the focus widget itself. The window
    // handle has to exist by then, so the dialog must already be shown.
    for (Qt::Key k : keys) QTest::keyClick(w->window()->windowHandle(), k);
}

TEST_F(StaffPinTest, KeyboardReachesThePadOfBothStaffDialogs)
{
    KeyConst::saveString("orders_list_pin", QStringLiteral("1111"));
    // Both members are functions because the dialog is built when its row runs, after the PIN is
    // stored, and its pad can be looked up only once it is open; until then the lookup gives null.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<PinEntryField *()> pad;
    };
    const Case cases[] = {
        {"PIN gate", [] { return PinLoginDialog::forPinKey("orders_list_pin", "Orders", "Orders List Pin"); },
         [this] { return topDialog<PinLoginDialog>() ? topDialog<PinLoginDialog>()->pad() : nullptr; }},
        {"staff PIN dialog",
         [] {
             WaiterLoginDialog::Params p;
             p.pin = KeyConst::retriveString("orders_list_pin");
             return WaiterLoginDialog::closingOnSuccess(std::move(p));
         },
         [this] { return topDialog<WaiterLoginDialog>() ? topDialog<WaiterLoginDialog>()->pad() : nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DialogResult> result;
        auto open = [&]() -> QCoro::Task<void> { result = co_await trevkoAlert::openAlertDialog(host.get(), c.make()); };
        auto t = open();
        ASSERT_TRUE(testenv::waitUntil([&] { return c.pad() && c.pad()->isVisible(); }));
        PinEntryField *p = c.pad();
        typeIntoWindow(p, {Qt::Key_1, Qt::Key_7});
        EXPECT_EQ(p->typedCount(), 2);
        // Backspace takes off the 7 and leaves the first 1; the three 1s that follow complete
        // 1111, the stored PIN.
        typeIntoWindow(p, {Qt::Key_Backspace});
        EXPECT_EQ(p->typedCount(), 1);
        // The entry ends with its fourth digit; the right PIN opens the gate.
        typeIntoWindow(p, {Qt::Key_1, Qt::Key_1, Qt::Key_1});
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
        EXPECT_TRUE((*result)->toBool());
    }
}

} // namespace
