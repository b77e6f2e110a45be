// The scale settings screen and the scale feed of the weight dialog,
// offscreen, with the scale on a real pty pair.

#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "scale_fixture.h"
#include "scale/scale_weight_feed.h"
#include "screens/weighScale/weigh_scale_setting_screen.h"
#include "support/recording_feedback.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_radio.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives each test its own port list and service, and records the results of closed screens instead
// of leaving them to real navigation.
class ScaleScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        SerialPortList::install(&list);
        trevkoNav::setRoutePopHandler([this](const QWidget *, DialogResult r) {
            popped.push_back(r ? r->toString() : QString("<none>"));
            return true;
        });
    }
    // The test's ManualClock was a local of the test body and no longer exists here, so it is
    // uninstalled before the disconnect runs. The pop handler captures this fixture and must be
    // removed before the fixture goes, as must the pointer to its port list.
    void TearDown() override
    {
        Clock::install(nullptr);
        testenv::run(svc.disconnect());
        trevkoNav::setRoutePopHandler({});
        SerialPortList::install(nullptr);
    }
    // Lets the n-th delay asked of the manual clock (from 1) run out.
    void passDelay(ManualClock &clock, size_t n, std::chrono::milliseconds ms)
    {
        // The requests are a running history, so n counts from the start of the test and includes
        // delays that are already over. A failed ASSERT leaves only this helper; the test itself
        // carries on.
        ASSERT_TRUE(testenv::waitUntil([&] { return clock.requested().size() >= n; }));
        EXPECT_EQ(clock.requested()[n - 1], ms);
        clock.advance(ms);
    }
    static QString labelText(QWidget *root, const QString &name)
    {
        auto *l = root->findChild<QLabel *>(name);
        // A missing label and a hidden one give the same "<absent>". Visibility is judged relative
        // to root, so root itself need not be on screen.
        return l && l->isVisibleTo(root) ? l->text() : QString("<absent>");
    }
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        // A real click at a fixed point near the corner, so the widget must be large enough to
        // cover (5, 5).
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    }
    static void shoot(QWidget *w, const QString &file)
    {
        // Lets pending layout and updates happen before the picture is taken. The picture is only
        // saved, not compared with another.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(testenv::outputDir() + "/" + file));
    }

    FixedPortList list;
    WeightScaleService svc;
    RecordingFeedback feedback;
    std::vector<QString> popped;
};

// Picks the toast texts out of the recorded feedback, oldest first. Earlier toasts stay in the
// list, so the tests compare running totals.
std::vector<QString> toasts(const RecordingFeedback &f)
{
    std::vector<QString> out;
    for (const auto &e : f.events)
        if (e.what == "toast") out.push_back(e.text);
    return out;
}

} // namespace

TEST_F(ScaleScreens, SearchFindsTheSendingScaleAndShowsItsWeight)
{
    ManualClock clock;
    // Without auto-advance each delay stays pending until the test moves the clock, so the search
    // can be inspected between its steps.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    PtyPair silent, scale;
    ASSERT_TRUE(silent.ok() && scale.ok());
    list.names = {silent.near(), scale.near()};
    ConsoleCapture console;

    WeighScaleSettingScreen screen(nullptr, &svc);
    screen.resize(900, 600);
    screen.show();
    EXPECT_FALSE(screen.isSearching());
    passDelay(clock, 1, 200ms);
    // The first 200 ms pass before the search begins; until then isSearching() is false, as
    // checked above.
    ASSERT_TRUE(testenv::waitUntil([&] { return screen.isSearching(); }));
    EXPECT_EQ(labelText(&screen, "searchingText"), "Searching for weighing scale...");
    shoot(&screen, "weigh_scale_setting_searching.png");
    EXPECT_EQ(screen.ports(), list.names);
    EXPECT_EQ(console.lines.value(0), "Available ports: [" + silent.near() + ", " + scale.near() + "]");

    passDelay(clock, 2, 2000ms);                      // the silent port
    // The third request is the time-out of the second port's probe, so its appearance tells that
    // the probe is running before the scale sends. That delay never runs out here: the line
    // received ends the probe, and the next request is connect's pause.
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.requested().size() == 3; }));
    scale.write("ST,GS,+001.250kg\r\n");              // the scale answers its probe
    passDelay(clock, 4, 200ms);                       // connect's pause
    ASSERT_TRUE(testenv::waitUntil([&] { return !screen.isSearching(); }));
    EXPECT_EQ(screen.statusText(), "Scale detected: " + scale.near());
    EXPECT_EQ(labelText(&screen, "statusText"), "Scale detected: " + scale.near());
    EXPECT_EQ(screen.selectedPort(), scale.near());
    // Detection stores the port by itself; the save button has not been pressed yet.
    EXPECT_EQ(KeyConst::retriveString("weigh_scale_info"), scale.near());
    EXPECT_EQ(svc.portName(), scale.near());
    // The 1.250 kg sent during the probe served only to recognise the scale and is not shown as a
    // weight.
    EXPECT_EQ(labelText(&screen, "weightText"), "--");
    // Radio names carry the zero-based position in the port list, so 1 is the second port.
    auto *radio1 = screen.findChild<TrevkoRadio *>("portRadio_1");
    ASSERT_NE(radio1, nullptr);
    EXPECT_TRUE(radio1->isSelected());

    // No unit and not above 10, so it is taken as kilograms. Each weight in this sequence gives a
    // text different from the one before, so no wait can be met by a label left over from the
    // previous step.
    scale.write("2.5\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText(&screen, "weightText") == "2.500"; }));
    scale.write("1250 g\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText(&screen, "weightText") == "1.250"; }));
    // Without a unit, above 10: grams, as the billing dialog reads it.
    scale.write("1500\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText(&screen, "weightText") == "1.500"; }));
    // A scale set to pounds: its weight in kilograms, never its figure as kilograms.
    scale.write("1.000 lb\r\n");
    // One pound is 0.45359237 kg, shown with three decimals as 0.454.
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText(&screen, "weightText") == "0.454"; }))
        << "got " << labelText(&screen, "weightText").toStdString();
    shoot(&screen, "weigh_scale_setting_detected.png");

    // saving closes the screen with "added"
    tap(screen.findChild<TrevkoButton *>("saveButton")->button());
    EXPECT_EQ(popped, std::vector<QString>{"added"});
    EXPECT_TRUE(toasts(feedback).empty());
}

TEST_F(ScaleScreens, SearchFallsBackToTheSavedPort)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    PtyPair first, saved;
    ASSERT_TRUE(first.ok() && saved.ok());
    list.names = {first.near(), saved.near()};
    // The saved port is also in the list, so it gets its probe like the other one; it is the
    // fallback only once both have stayed silent.
    KeyConst::saveString("weigh_scale_info", saved.near());

    WeighScaleSettingScreen screen(nullptr, &svc);
    screen.show();
    passDelay(clock, 1, 200ms);
    // Nothing is written to either pty, so both probes use up their full two seconds. The fourth
    // delay is the pause of the connect to the saved port.
    passDelay(clock, 2, 2000ms);
    passDelay(clock, 3, 2000ms);
    passDelay(clock, 4, 200ms);
    // Not searching is also true before the search starts, so the wait needs the status text as
    // well.
    ASSERT_TRUE(testenv::waitUntil([&] { return !screen.isSearching() && !screen.statusText().isEmpty(); }));
    EXPECT_EQ(screen.statusText(), "Scale detected: " + saved.near());
    EXPECT_EQ(screen.selectedPort(), saved.near());
    EXPECT_EQ(svc.portName(), saved.near());
}

TEST_F(ScaleScreens, ManualChoiceTestAndSave)
{
    ManualClock clock; // every wait passes at once: nothing answers in time
    Clock::install(&clock);
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {"/dev/no-such-scale", scale.near()};
    // This saved port is not among the listed ones, and the search ends without falling back to
    // it.
    KeyConst::saveString("weigh_scale_info", "/dev/unplugged-scale");

    WeighScaleSettingScreen screen(nullptr, &svc);
    screen.resize(900, 600);
    screen.show();
    ASSERT_TRUE(testenv::waitUntil([&] { return !screen.statusText().isEmpty(); }));
    EXPECT_EQ(labelText(&screen, "statusText"), "Scale not auto detected. Please select port manually.");
    EXPECT_FALSE(screen.selectedPort().has_value());
    // The test button exists only once a port is chosen; it is found below after a radio has been
    // tapped.
    EXPECT_EQ(screen.findChild<QPushButton *>("testWeightButton"), nullptr);
    EXPECT_EQ(labelText(&screen, "weightText"), "<absent>");
    shoot(&screen, "weigh_scale_setting_manual.png");

    // nothing chosen: save and test say so and keep the screen
    tap(screen.findChild<TrevkoButton *>("saveButton")->button());
    // Called directly, since without a chosen port there is no button to tap.
    testenv::run(screen.testWeight());
    EXPECT_EQ(toasts(feedback), (std::vector<QString>{"Select scale", "Select device first"}));
    EXPECT_TRUE(popped.empty());
    // The refused save must leave the stored port as it was.
    EXPECT_EQ(KeyConst::retriveString("weigh_scale_info"), "/dev/unplugged-scale");

    // a port that cannot be connected
    tap(screen.findChild<TrevkoRadio *>("portRadio_0"));
    EXPECT_EQ(screen.selectedPort(), "/dev/no-such-scale");
    tap(screen.findChild<QPushButton *>("testWeightButton"));
    // The two toasts from above still count, so the failed connect brings the third.
    ASSERT_TRUE(testenv::waitUntil([&] { return toasts(feedback).size() == 3; }));
    EXPECT_EQ(toasts(feedback).back(), "Failed to connect scale");

    // the scale's port: the test connects and the weight line follows it
    tap(screen.findChild<TrevkoRadio *>("portRadio_1"));
    EXPECT_TRUE(screen.findChild<TrevkoRadio *>("portRadio_1")->isSelected());
    tap(screen.findChild<QPushButton *>("testWeightButton"));
    // The tap only starts the connect; the bytes are written once the service holds the port.
    ASSERT_TRUE(testenv::waitUntil([&] { return svc.portName() == scale.near(); }));
    scale.write("0.75\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return labelText(&screen, "weightText") == "0.750"; }));
    // A successful test shows no toast, so the total stays at three.
    EXPECT_EQ(toasts(feedback).size(), 3u);

    tap(screen.findChild<TrevkoButton *>("saveButton")->button());
    EXPECT_EQ(popped, std::vector<QString>{"added"});
    EXPECT_EQ(KeyConst::retriveString("weigh_scale_info"), scale.near());
    EXPECT_EQ(svc.portName(), scale.near()); // saving does not disconnect
}

TEST(ScaleFeed, NormalizedReadings)
{
    struct Case {
        ScaleReading reading;
        const char *text;
    };
    // A bare number above 10 counts as grams and is divided by 1000, while exactly 10 is still
    // kilograms: 10.5 becomes 0.0105 and rounds to "0.011". With a unit given, the value is
    // already in kilograms and is not scaled. The last two rows mark the upper limit: 99999.999 is
    // kept, 100000 becomes zero.
    const Case cases[] = {
        {{1.25, false}, "1.250"},
        {{1250, false}, "1.250"}, // a scale sending bare grams
        {{10, false}, "10.000"},
        {{10.5, false}, "0.011"},
        {{10.5, true}, "10.500"}, // "10.5 kg" is ten and a half kilograms
        {{1.25, true}, "1.250"},  // "1250 g", already in kilograms
        // Below zero or past any scale: nothing that can be sold.
        {{-0.02, true}, "0.000"},
        {{-1250, false}, "0.000"},
        {{123456789012345678901234.0, false}, "0.000"},
        {{100000, true}, "0.000"},
        {{99999.999, true}, "99999.999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScaleWeightFeed::normalizeWeight(c.reading), c.text);
    }
}

TEST(ScaleFeed, OnlyStableReadingsAreWritten)
{
    struct Case {
        std::vector<double> readings;
        std::vector<QString> written;
    };
    // Three readings in a row near the first of them, the anchor, are needed before anything is
    // written. In the third row 2.005 is too far from 2.000 and becomes the new anchor; 2.004 and
    // 2.006 stay near it, so 2.006 is written as the third. In the last row every step of 0.1
    // starts over, so nothing is written.
    const Case cases[] = {
        {{1.250, 1.251, 1.250}, {"1.250"}},
        {{1.250, 1.260, 1.260, 1.260}, {"1.260"}},
        {{2.000, 2.001, 2.005, 2.004, 2.006}, {"2.006"}},
        // after the third, every reading near the anchor is written as it comes
        {{1.000, 1.001, 1.002, 1.001, 1.001, 1.005}, {"1.002", "1.001"}},
        {{1.0, 1.1, 1.2, 1.3}, {}},
    };
    for (const Case &c : cases) {
        QLineEdit field;
        // The field must be visible, because a feed ignores readings while its dialog is hidden.
        field.show();
        WeightScaleService svc;
        auto *feed = new ScaleWeightFeed(&field, &svc);
        std::vector<QString> written;
        // textChanged fires only when the text differs, so the second 1.001 of the fourth row
        // leaves no further entry.
        QObject::connect(&field, &QLineEdit::textChanged, [&](const QString &t) { written.push_back(t); });
        // Readings go straight into the feed, with no port involved. The unit flag is set, so they
        // are taken as kilograms.
        for (double r : c.readings)
            feed->onReading({r, true});
        EXPECT_EQ(written, c.written);
    }
}

// Runs the feed against a real port through its life: nothing saved, a first connection, a second
// dialog sharing the service, and a first dialog that has been hidden.
TEST_F(ScaleScreens, FeedConnectsTheSavedPortAndWritesStableWeights)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    QWidget dialog;
    auto *field = new QLineEdit(&dialog);
    dialog.show();
    auto *feed = new ScaleWeightFeed(field, &svc);

    // nothing saved: the scale is left alone
    ConsoleCapture console;
    testenv::run(feed->initScale());
    EXPECT_TRUE(console.lines.isEmpty());
    EXPECT_FALSE(feed->isListening());

    KeyConst::saveString("weigh_scale_info", scale.near());
    testenv::run(feed->initScale());
    ASSERT_TRUE(feed->isListening());
    EXPECT_EQ(svc.portName(), scale.near());

    QSignalSpy sets(field, &QLineEdit::textChanged);
    int seen = 0;
    QObject::connect(&svc, &WeightScaleService::weightStream, &dialog, [&] { ++seen; });
    scale.write("2.000\r\n2.001\r\n2.005\r\n2.004\r\n2.006\r\n");
    // Waits for all five readings rather than for the text, so that a change written too early or
    // too often would show in the count below.
    ASSERT_TRUE(testenv::waitUntil([&] { return seen == 5; }));
    ASSERT_EQ(sets.count(), 1);
    EXPECT_EQ(field->text(), "2.006");

    // a second weighed item: the port is still open, the dialog just listens
    QWidget next;
    auto *field2 = new QLineEdit(&next);
    next.show();
    auto *feed2 = new ScaleWeightFeed(field2, &svc);
    console.lines.clear();
    testenv::run(feed2->initScale());
    // Opening a port prints console lines, so silence here shows that the second feed reused the
    // open connection.
    EXPECT_TRUE(console.lines.isEmpty());
    EXPECT_TRUE(feed2->isListening());
    // a closed dialog ignores readings
    dialog.hide();
    // Three equal readings are needed to count as stable; 5000 without a unit is grams, hence
    // "5.000".
    scale.write("5000\r\n5000\r\n5000\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return field2->text() == "5.000"; }));
    // Both feeds listen to the same service, so the first field keeps its text only because its
    // dialog is hidden.
    EXPECT_EQ(field->text(), "2.006");
}
