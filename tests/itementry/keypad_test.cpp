// The four numeric keypads, driven by clicks on their real key buttons.

#include "support/test_env.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A keypad owned by a test window, with every reported text recorded.
struct PadRig {
    // Pads are created as children of this window, so they are deleted with the rig and tests
    // never delete them.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<QString> reports;
    // The callback holds the rig's address, so a rig must stay where it is, neither copied nor
    // moved, while its pads can still report.
    KeyPadChange onChange() { return [this](const QString &t) { reports.push_back(t); }; }
};

// A missing key fails with its label in the message, but the ASSERT leaves only this function: the
// calling test goes on and then compares reports that lack this key.
void tap(TrevkoKeyPadBase *pad, const QString &key)
{
    QAbstractButton *b = pad->keyButton(key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

enum class Pad { Grid, New, One, Pro };

// Hides the differing constructors, where TrevkoKeyPadPro takes the text before the callback and
// the others after it. The window owns the returned pad.
TrevkoKeyPadBase *make(Pad kind, PadRig &rig, const QString &text)
{
    switch (kind) {
    case Pad::Grid: return new TrevkoKeyPad(true, rig.onChange(), text, rig.window.get());
    case Pad::New: return new TrevkoKeyPadNew(rig.onChange(), text, rig.window.get());
    case Pad::One: return new TrevkoKeyPad1(rig.onChange(), text, false, std::nullopt, rig.window.get());
    case Pad::Pro: return new TrevkoKeyPadPro(text, rig.onChange(), rig.window.get());
    }
    // Reached only for a value outside the enum, since each enumerator returns above.
    return nullptr;
}

// The label is also the name keyButton looks the key up by, so it must match the pad's own text
// exactly.
QString clearKey(Pad kind) { return kind == Pad::Pro ? QStringLiteral("CLEAR") : QStringLiteral("C"); }

} // namespace

// Digits, the point and clear behave alike on every keypad, and each key
// reports once, also when nothing changed.
TEST(KeyPads, SharedKeyRulesOnEveryPad)
{
    struct Case {
        const char *start;
        std::vector<const char *> keys; // "CLR" stands for the pad's clear key
        std::vector<const char *> expected;
    };
    // Each key needs one expected text, the whole text after that tap. In the last row the second
    // point changes nothing, yet ".5" is reported again, and the 0 then gives ".50". Leading zeros
    // stay, as in "05".
    const std::vector<Case> cases{
        {"12", {"3"}, {"123"}},
        {"", {"."}, {"."}},
        {"1.5", {"."}, {"1.5"}},
        {"", {"0", "5"}, {"0", "05"}},
        {"", {"0", "0"}, {"0", "00"}},
        {"42.", {"CLR", "CLR"}, {"", ""}},
        {"", {".", "5", ".", "0"}, {".", ".5", ".5", ".50"}},
    };
    for (Pad kind : {Pad::Grid, Pad::New, Pad::One, Pad::Pro}) {
        for (const Case &c : cases) {
            // A new rig for each case starts with no reports, so the comparison below sees this
            // case's taps alone.
            PadRig rig;
            TrevkoKeyPadBase *pad = make(kind, rig, QString::fromUtf8(c.start));
            for (const char *k : c.keys) {
                const QString key = QString::fromUtf8(k) == QLatin1String("CLR") ? clearKey(kind) : QString::fromUtf8(k);
                tap(pad, key);
            }
            std::vector<QString> want;
            for (const char *e : c.expected) want.push_back(QString::fromUtf8(e));
            EXPECT_EQ(rig.reports, want) << "pad " << int(kind) << " start '" << c.start << "'";
            // The pad's own text must agree with its last report. A case without keys would have
            // no last element to read here.
            EXPECT_EQ(pad->text(), want.back());
        }
    }
}

// Back exists on TrevkoKeyPad1 (the translated "btn_back") and TrevkoKeyPadPro ("BACK").
TEST(KeyPads, BackKey)
{
    // Back on an empty text still reports once, with an empty text, and "1." loses just its point.
    const std::vector<std::pair<QString, QString>> cases{{"7", ""}, {"", ""}, {"125", "12"}, {"1.", "1"}};
    for (Pad kind : {Pad::One, Pad::Pro}) {
        for (const auto &[start, after] : cases) {
            PadRig rig;
            TrevkoKeyPadBase *pad = make(kind, rig, start);
            const QString back = kind == Pad::Pro ? QStringLiteral("BACK") : trevko::tr(QStringLiteral("btn_back"));
            tap(pad, back);
            // Stops the test before the index below could read from an empty list.
            ASSERT_EQ(rig.reports.size(), 1u);
            EXPECT_EQ(rig.reports[0], after) << start.toStdString();
        }
    }
    PadRig rig;
    auto *one = new TrevkoKeyPad1(rig.onChange(), {}, false, std::nullopt, rig.window.get());
    EXPECT_NE(one->findChild<QAbstractButton *>("key_back"), nullptr);
    EXPECT_EQ(one->kindOf(trevko::tr(QStringLiteral("btn_back"))), TrevkoKeyPadBase::KeyKind::Back);
}

// The "00" key of TrevkoKeyPad1 appends two zeros; "00" is no clear key.
TEST(KeyPads, DoubleZeroAndKeySets)
{
    PadRig rig;
    auto *one = new TrevkoKeyPad1(rig.onChange(), QStringLiteral("5"), false, std::nullopt, rig.window.get());
    tap(one, QStringLiteral("00"));
    EXPECT_EQ(rig.reports.back(), QStringLiteral("500"));

    // The third argument, true here, drops the point key.
    auto *noDot = new TrevkoKeyPad1(rig.onChange(), {}, true, QColor(Qt::darkGreen), rig.window.get());
    // Under the clear and back row: 7 8 9 / 4 5 6 / 1 2 3 / 0 00, eleven keys.
    EXPECT_EQ(noDot->keys().mid(2).size(), 11);
    EXPECT_FALSE(noDot->keys().contains(QStringLiteral(".")));
    // The clear and back keys take positions 0 and 1 and the nine digits 2 to 10, so position 11
    // starts the bottom row.
    EXPECT_EQ(noDot->keys().mid(11), (QStringList{"0", "00"}));
    EXPECT_EQ(one->keys().mid(11), (QStringList{"0", ".", "00"}));
    EXPECT_EQ(noDot->keyColor(), QColor(Qt::darkGreen));

    auto *grid = new TrevkoKeyPad(false, rig.onChange(), {}, rig.window.get());
    EXPECT_EQ(grid->keys(), (QStringList{"7", "8", "9", "4", "5", "6", "1", "2", "3", "C", "0", "."}));
    auto *pro = new TrevkoKeyPadPro({}, rig.onChange(), rig.window.get());
    EXPECT_EQ(pro->keys().last(), QStringLiteral("CLEAR"));
    EXPECT_EQ(pro->keyButton(QStringLiteral("7"))->height(), 54);
}

// The keypad appends to what it was last given: an owner's redraw resets it.
TEST(KeyPads, OwnerRedrawGivesTheText)
{
    PadRig rig;
    auto *pad = new TrevkoKeyPad(true, rig.onChange(), QStringLiteral("9"), rig.window.get());
    tap(pad, QStringLiteral("1"));
    // Without this reset the second tap would report "912". The two expected reports also show
    // that setText itself reports nothing.
    pad->setText(QString());
    tap(pad, QStringLiteral("2"));
    EXPECT_EQ(rig.reports, (std::vector<QString>{"91", "2"}));
}

TEST(KeyPads, GridPadHeightFromTheWindow)
{
    // Portrait, 1000 high: (1000 / 7.5) x 6 = 800, 40 more when it does not scroll.
    EXPECT_EQ(TrevkoKeyPad::padHeight(QSize(600, 1000), 12, true), 800);
    // The 40 is a fixed addition to the scrolling height: 800 + 40 = 840.
    EXPECT_EQ(TrevkoKeyPad::padHeight(QSize(600, 1000), 12, false), 840);
    // Landscape: the window's height.
    EXPECT_EQ(TrevkoKeyPad::padHeight(QSize(1200, 700), 12, true), 700);
    EXPECT_DOUBLE_EQ(TrevkoKeyPad::keyAspect(QSize(600, 1000)), 1.5);
    EXPECT_DOUBLE_EQ(TrevkoKeyPad::keyAspect(QSize(1200, 700)), 1.7);
    // In portrait this pad's ratio is 600 / 500 = 1.2, while the grid pad above uses 1.5 for the
    // same window.
    EXPECT_DOUBLE_EQ(TrevkoKeyPadNew::keyAspect(QSize(600, 1000)), 600 / 500.0);
    EXPECT_DOUBLE_EQ(TrevkoKeyPadNew::keyAspect(QSize(1200, 700)), 4.5);

    // A shown pad takes that height from its window.
    PadRig rig;
    rig.window->resize(600, 1000);
    // The first argument is false, the pad that does not scroll, so the 40 extra applies.
    auto *pad = new TrevkoKeyPad(false, rig.onChange(), {}, rig.window.get());
    rig.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    // Computes the height again now that the window is shown at its size, so the check does not
    // depend on when a pending layout pass runs.
    pad->relayout();
    EXPECT_EQ(pad->height(), 840);
}

TEST(KeyPads, Screenshots)
{
    QWidget w;
    w.resize(900, 420);
    auto *lay = new QHBoxLayout(&w);
    // The pads get empty callbacks, which is enough because no key is tapped here.
    auto *a = new TrevkoKeyPad(true, {}, {}, &w);
    auto *b = new TrevkoKeyPadNew({}, {}, &w);
    auto *c = new TrevkoKeyPad1({}, {}, false, std::nullopt, &w);
    auto *d = new TrevkoKeyPadPro({}, {}, &w);
    // The casts give the list one element type; four different pointer types would not compile in
    // this loop.
    for (QWidget *p : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                       static_cast<QWidget *>(d)})
        lay->addWidget(p);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPixmap pm = w.grab();
    ASSERT_FALSE(pm.isNull());
    // Only the writing of the picture is checked, not its content, so a changed look does not fail
    // the test. The save fails if the output directory does not exist.
    EXPECT_TRUE(pm.save(testenv::outputDir() + "/keypads.png"));
}
