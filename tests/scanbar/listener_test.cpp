// The keyboard-wedge listener, fed key events through offscreen windows,
// each stamped with its time of press on a manual clock.
#include "ui/common/barcode_keyboard_listener.h"

#include "helper/clock.h"
#include "support/test_env.h"
#include "support/window_keys.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_text_field.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        auto *col = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        field->setObjectName("plainField");
        col->addWidget(field);
        listener = new BarcodeKeyboardListener(new QLabel("screen"), [this](const QString &c) {
            codes << c;
            if (onCode) onCode(c);
        });
        col->addWidget(listener);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == field; }));
    }
    void TearDown() override
    {
        window.reset();
        Clock::install(nullptr);
    }

public:
    QWindow *target() const
    {
        QWidget *active = QApplication::activeWindow();
        return (active ? active : window.get())->windowHandle();
    }

    // A key event as the window system hands it to the window, stamped with
    // the time it was pressed: `lag` before the clock (keys held up by a stall).
    void send(QEvent::Type type, int k, Qt::KeyboardModifiers mods, const QString &text, bool autoRepeat)
    {
        testenv::windowKey(target(), type, k, mods, text, quint64(clock.now().toMSecsSinceEpoch() - lag.count()),
                           autoRepeat);
    }
    // One key press (and its release), `after` the previous one; the
    // listener's queue runs before the next.
    void key(int k, const QString &text = {}, std::chrono::milliseconds after = 0ms,
             Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false, bool release = true)
    {
        clock.advance(after);
        send(QEvent::KeyPress, k, mods, text, autoRepeat);
        QCoreApplication::processEvents();
        if (release) {
            send(QEvent::KeyRelease, k, mods, text, autoRepeat);
            QCoreApplication::processEvents();
        }
    }
    // The program is busy for `d`: the keys pressed meanwhile arrive after it.
    void stall(std::chrono::milliseconds d)
    {
        clock.advance(d);
        lag += d;
    }
    void chars(const QString &s, std::chrono::milliseconds gap, std::chrono::milliseconds first)
    {
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            key(c.toUpper().unicode(), QString(c), i == 0 ? first : gap);
        }
    }
    void enter(std::chrono::milliseconds after = 10ms) { key(Qt::Key_Return, "\r", after); }

    ManualClock clock;
    std::chrono::milliseconds lag{0};
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    BarcodeKeyboardListener *listener = nullptr;
    QStringList codes;
    std::function<void(const QString &)> onCode;
};

} // namespace

TEST_F(ListenerTest, ABurstEndedByEnterGivesOneCode)
{
    const QString ean = "4006381333931";
    for (int i = 0; i < ean.size(); ++i) key(ean.at(i).unicode(), QString(ean.at(i)), std::chrono::milliseconds(10 + (i % 3) * 10));
    enter(30ms);
    EXPECT_EQ(codes, QStringList{ean});
    // The field with the focus got the keys as well.
    EXPECT_EQ(field->text(), ean);
    EXPECT_EQ(listener->pending(), "");
}

TEST_F(ListenerTest, EnterAloneAndItsRepeatsGiveEmptyCodes)
{
    enter(500ms);
    EXPECT_EQ(codes, QStringList{""});
    codes.clear();
    // Held down: a press, repeats, one release.
    key(Qt::Key_Return, "\r", 500ms, Qt::NoModifier, false, false);
    key(Qt::Key_Return, "\r", 30ms, Qt::NoModifier, true, false);
    key(Qt::Key_Return, "\r", 30ms, Qt::NoModifier, true, true);
    EXPECT_EQ(codes, (QStringList{"", "", ""}));
}

TEST_F(ListenerTest, GapsOverTheLimitDropWhatCameBefore)
{
    struct Case {
        const char *name;
        std::function<void(ListenerTest &)> type;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"slow typing, then a burst",
         [](ListenerTest &t) {
             t.chars("ab", 200ms, 1s);
             t.chars("123", 20ms, 200ms);
             t.enter(20ms);
         },
         {"123"}},
        {"Enter after a pause", [](ListenerTest &t) {
             t.chars("123", 20ms, 1s);
             t.enter(150ms);
         },
         {""}},
        {"exactly 100 ms keeps the code", [](ListenerTest &t) {
             t.chars("12", 100ms, 1s);
             t.enter(100ms);
         },
         {"12"}},
        {"101 ms starts anew", [](ListenerTest &t) {
             t.chars("12", 101ms, 1s);
             t.enter(10ms);
         },
         {"2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        c.type(*this);
        EXPECT_EQ(codes, c.expected);
    }
}

// The gap is that between the presses, not between their arrivals: a stall
// of the program in the middle of a scan (an alert opening, a redraw, a slow
// slot) hands the rest of its keys over late, and the code stays whole; a
// person's slow keys held up by a stall and handed over at once stay apart.
TEST_F(ListenerTest, KeysHeldUpByAStallKeepTheirOwnGaps)
{
    const QString ean = "8900000000104";
    struct Case {
        const char *name;
        std::function<void(ListenerTest &)> type;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"a stall after three digits",
         [&](ListenerTest &t) {
             t.chars(ean.left(3), 15ms, 1s);
             t.stall(245ms);
             t.chars(ean.mid(3), 15ms, 15ms);
             t.enter(15ms);
         },
         {ean}},
        {"a stall before the Return",
         [&](ListenerTest &t) {
             t.chars(ean, 15ms, 1s);
             t.stall(245ms);
             t.enter(15ms);
         },
         {ean}},
        {"stalls between several keys",
         [&](ListenerTest &t) {
             for (int i = 0; i < ean.size(); ++i) {
                 if (i % 4 == 1) t.stall(150ms);
                 t.key(ean.at(i).unicode(), QString(ean.at(i)), i == 0 ? 1s : 20ms);
             }
             t.enter(20ms);
         },
         {ean}},
        {"slow keys handed over at once",
         [&](ListenerTest &t) {
             t.stall(800ms);
             for (const QChar c : QString("123")) {
                 t.lag -= 200ms; // pressed 200 ms after the one before, arriving with it
                 t.key(c.unicode(), QString(c), 0ms);
             }
             t.lag -= 200ms;
             t.enter(0ms);
         },
         {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        lag = 0ms;
        c.type(*this);
        EXPECT_EQ(codes, c.expected);
        EXPECT_EQ(listener->pending(), "");
    }
}

TEST_F(ListenerTest, KeysWithoutAPlainCharacterAreNotCollected)
{
    // Keypad digits and the keypad's Enter.
    key(Qt::Key_7, "7", 1s, Qt::KeypadModifier);
    key(Qt::Key_8, "8", 10ms, Qt::KeypadModifier);
    key(Qt::Key_Enter, "\r", 10ms, Qt::KeypadModifier);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(listener->pending(), "");

    // Shift adds nothing, Shift+a gives "A"; an arrow and F2 add nothing; a
    // character above U+00FF is left out and the rest still arrives; é (U+00E9) stays.
    key(Qt::Key_Shift, "", 1s, Qt::ShiftModifier);
    key(Qt::Key_A, "A", 10ms, Qt::ShiftModifier);
    key(Qt::Key_Left, "", 10ms);
    key(Qt::Key_F2, "", 10ms);
    key(0x0416, QString(QChar(0x0416)), 10ms); // Ж
    key(Qt::Key_Eacute, QString(QChar(0xE9)), 10ms);
    key(Qt::Key_1, "1", 10ms);
    enter(10ms);
    EXPECT_EQ(codes, QStringList{QString("A") + QChar(0xE9) + "1"});
}

TEST_F(ListenerTest, TwoListenersBothHearTheCode)
{
    QStringList other;
    auto *second = new BarcodeKeyboardListener(new QLabel("stock"), [&](const QString &c) { other << c; });
    window->layout()->addWidget(second);
    chars("99", 10ms, 1s);
    enter();
    EXPECT_EQ(codes, QStringList{"99"});
    EXPECT_EQ(other, QStringList{"99"});
}

// Keys sent straight to a control (no window in between) count once each,
// also while they travel up to the parents of a control that ignores them.
TEST_F(ListenerTest, KeysSentToAControlCountOnce)
{
    auto *label = window->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    clock.advance(1s);
    for (const char c : std::string("42")) {
        QTest::keyClick(label, c);
        QCoreApplication::processEvents();
        clock.advance(10ms);
    }
    QTest::keyClick(label, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(codes, QStringList{"42"});
}

TEST_F(ListenerTest, KeysStillQueuedWhenTheListenerGoesAreNotDelivered)
{
    chars("12", 10ms, 1s);
    clock.advance(10ms);
    send(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
    delete listener; // before the queue runs
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty());
}

// Nothing is collected while keys go into a secret entry, or into a dialog
// that holds one; a collection in progress is dropped.
TEST_F(ListenerTest, SecretEntriesAreNeverCollected)
{
    auto *pin = new QLineEdit(window.get());
    pin->setEchoMode(QLineEdit::Password);
    window->layout()->addWidget(pin);
    auto *card = new QLineEdit(window.get());
    card->setProperty(BarcodeKeyboardListener::kSecretEntry, true);
    window->layout()->addWidget(card);
    auto *pwd = new TrevkoPwd("PIN", "", true, false, {}, window.get());
    window->layout()->addWidget(pwd);

    const std::vector<std::pair<const char *, QWidget *>> secrets = {
        {"password field", pin}, {"marked card field", card}, {"secret-entry control", pwd->lineEdit()}};
    for (const auto &[name, w] : secrets) {
        SCOPED_TRACE(name);
        codes.clear();
        field->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == field; }));
        chars("77", 10ms, 1s); // started in the plain field
        w->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&, w = w] { return QApplication::focusWidget() == w; }));
        chars("1234", 10ms, 10ms);
        enter();
        EXPECT_TRUE(codes.isEmpty());
        EXPECT_EQ(listener->pending(), "");
    }

    // A dialog holding a PIN field, with the focus on its button.
    QDialog dialog(window.get());
    auto *dcol = new QVBoxLayout(&dialog);
    auto *dpin = new QLineEdit(&dialog);
    dpin->setEchoMode(QLineEdit::Password);
    auto *ok = new QPushButton("OK", &dialog);
    ok->setAutoDefault(false);
    dcol->addWidget(dpin);
    dcol->addWidget(ok);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ok->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == ok; }));
    codes.clear();
    chars("5678", 10ms, 1s);
    enter();
    EXPECT_TRUE(codes.isEmpty());
    dialog.close();

    // Back in the plain field, codes come again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == field; }));
    chars("31", 10ms, 1s);
    enter();
    EXPECT_EQ(codes, QStringList{"31"});
}

namespace {
// Takes the Enter of `field` for itself, as a search list punching its
// highlighted item does, and tells the listeners so.
class EnterClaimer : public QObject {
public:
    explicit EnterClaimer(QWidget *field) : m_field(field) { qApp->installEventFilter(this); }
    ~EnterClaimer() override { qApp->removeEventFilter(this); }
    bool on = true;
    int taken = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!on || watched != m_field || e->type() != QEvent::KeyPress) return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Return) return false;
        BarcodeKeyboardListener::claimKey(k);
        ++taken;
        return true;
    }

private:
    QWidget *m_field;
};
} // namespace

// An Enter a control takes for itself ends the collection without a code,
// whether the press came through the window first or straight to the
// control; the next Enter nobody takes hands its code over again.
TEST_F(ListenerTest, AnEnterAControlClaimsGivesNoCode)
{
    EnterClaimer claimer(field);
    // Through the window, which passes the press on to the field.
    chars("11", 10ms, 1s);
    enter();
    EXPECT_EQ(claimer.taken, 1);
    EXPECT_TRUE(codes.isEmpty()) << codes.join(",").toStdString();
    EXPECT_EQ(listener->pending(), "");
    // Straight to the field.
    clock.advance(1s);
    for (const char c : std::string("22")) {
        QTest::keyClick(field, c);
        QCoreApplication::processEvents();
        clock.advance(10ms);
    }
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(claimer.taken, 2);
    EXPECT_TRUE(codes.isEmpty()) << codes.join(",").toStdString();
    EXPECT_EQ(listener->pending(), "");

    claimer.on = false;
    chars("33", 10ms, 1s);
    enter();
    EXPECT_EQ(codes, QStringList{"33"});
}

// Two codes queued before the listener's queue runs, the second Enter
// claimed: the first code is still handed over, and only it.
TEST_F(ListenerTest, AClaimTakesOnlyItsOwnEnter)
{
    EnterClaimer claimer(field);
    claimer.on = false;
    clock.advance(1s);
    const auto press = [&](int k, const QString &text) {
        send(QEvent::KeyPress, k, Qt::NoModifier, text, false);
        send(QEvent::KeyRelease, k, Qt::NoModifier, text, false);
    };
    press('4', "4");
    press(Qt::Key_Return, "\r");
    press('5', "5");
    claimer.on = true;
    press(Qt::Key_Return, "\r");
    QCoreApplication::processEvents();
    EXPECT_EQ(claimer.taken, 1);
    EXPECT_EQ(codes, QStringList{"4"});
}

// The Enter that ends a scan is the scan's: it presses neither the button
// with the focus nor a dialog's default button (an alert that opened by
// itself under a scan), while an Enter typed on its own still does.
TEST_F(ListenerTest, AScansEnterPressesNoButton)
{
    QDialog dialog(window.get());
    auto *dcol = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->addItem("row");
    auto *later = new QPushButton("LATER", &dialog); // auto-default, as in any dialog
    later->setDefault(true);
    dcol->addWidget(list);
    dcol->addWidget(later);
    int pressed = 0;
    QObject::connect(later, &QPushButton::clicked, [&] { ++pressed; });
    auto *plain = new QPushButton("Pay", window.get());
    plain->setAutoDefault(true);
    window->layout()->addWidget(plain);
    int paid = 0;
    QObject::connect(plain, &QPushButton::clicked, [&] { ++paid; });

    struct Case {
        const char *name;
        QWidget *top;
        QWidget *focus;
        int *presses;
    };
    const Case cases[] = {
        {"the alert's button", &dialog, later, &pressed},
        {"a list in the alert", &dialog, list, &pressed},
        {"a button of the screen", window.get(), plain, &paid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.top == &dialog) dialog.show();
        else dialog.hide();
        c.top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.top));
        c.focus->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == c.focus; }));
        codes.clear();
        *c.presses = 0;
        chars("8900000000104", 15ms, 1s);
        enter(15ms);
        EXPECT_EQ(codes, QStringList{"8900000000104"});
        EXPECT_EQ(*c.presses, 0) << "the scan's Enter pressed a button";

        // A key typed by hand, then Enter on its own: the button's.
        chars("1", 15ms, 1s);
        enter(400ms);
        EXPECT_EQ(*c.presses, 1);
    }
}

// A code nobody carries opens a dialog by itself (as the scan bar's quick
// add does) while the scanner goes on typing the next code at 15 ms a key.
// The window system still hands the first keys to the window beneath for a
// moment after a dialog shows, and a window under a modal dialog drops them:
// the dialog waits until the scan has ended, so the next code comes whole and
// the dialog's field gets none of its digits.
TEST_F(ListenerTest, ADialogOpenedOnAScanWaitsForTheNextScanToEnd)
{
    struct Case {
        const char *name;
        bool fieldTakesFocus; // the dialog gives its first field the focus
    };
    const Case cases[] = {{"the dialog's field takes the focus", true}, {"the dialog keeps the focus", false}};
    const QString unknown = "8900000999996", next = "8900000000104";
    clock.setAutoAdvance(false);
    QPointer<QLineEdit> dialogField;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        onCode = [&](const QString &code) {
            if (code != unknown) return;
            auto *content = new QWidget;
            content->setObjectName("unknownCodeDialog");
            auto *col = new QVBoxLayout(content);
            dialogField = new QLineEdit(content);
            col->addWidget(dialogField);
            if (c.fieldTakesFocus) content->setFocusProxy(dialogField);
            trevkoAlert::openAlertDialog(window.get(), content);
        };
        auto shownHost = [] {
            for (DialogHost *h : DialogHost::openHosts())
                if (h->isVisible()) return h;
            return static_cast<DialogHost *>(nullptr);
        };
        // One key as the window system hands it: to the window beneath for
        // the first three keys after a dialog shows, then to the active one.
        int sinceShown = 0;
        auto press = [&](int k, const QString &text) {
            clock.advance(15ms);
            QWindow *to = target();
            if (shownHost() && sinceShown++ < 3) to = window->windowHandle();
            const auto at = quint64(clock.now().toMSecsSinceEpoch());
            testenv::windowKey(to, QEvent::KeyPress, k, Qt::NoModifier, text, at);
            QCoreApplication::processEvents();
            testenv::windowKey(to, QEvent::KeyRelease, k, Qt::NoModifier, text, at + 5);
            QCoreApplication::processEvents();
        };
        clock.advance(1s);
        for (const QString &code : {unknown, next}) {
            for (const QChar ch : code) press(ch.unicode(), QString(ch));
            press(Qt::Key_Return, "\r");
        }
        clock.advance(101ms); // the scanner is quiet
        DialogHost *host = nullptr;
        ASSERT_TRUE(testenv::waitUntil([&] { return (host = shownHost()) != nullptr; }));
        EXPECT_EQ(codes, (QStringList{unknown, next})) << codes.join(' ').toStdString();
        ASSERT_TRUE(dialogField);
        EXPECT_EQ(dialogField->text().toStdString(), "") << "scan digits went into the dialog's field";
        host->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return DialogHost::openHosts().isEmpty(); }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == field; }));
    }
    onCode = nullptr;
}
