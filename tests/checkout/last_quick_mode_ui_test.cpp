// The last-quick-order strip, drawn offscreen.

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "ui/placeorder/last_quick_mode_ui.h"
#include "support/test_env.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Takes the strip through its states in a cycle of store, reload and look: the widget hands its
// reload callback to the test, which writes a new "last_quick_order" text before each run of it
// and then reads the labels by object name. The helper needs a label of that name to exist,
// because it reads the text straight from the found pointer.
QString labelText(QWidget &w, const char *name) { return w.findChild<QLabel *>(QString::fromLatin1(name))->text(); }

TEST(LastQuickModeUI, ShowsTheLastQuickSaleAndReloadsWithoutARestart)
{
    AppLocalizations::init();
    KeyConst::saveString("currency", QStringLiteral("Rs"));
    LastQuickModeUI::Reload reload;
    QWidget screen;
    screen.resize(600, 60);
    // The strip is a child of the screen, which deletes it, so it is made with new and not deleted
    // here.
    auto *stripPtr = new LastQuickModeUI([&](LastQuickModeUI::Reload r) { reload = std::move(r); }, &screen);
    LastQuickModeUI &strip = *stripPtr;
    strip.resize(600, 60);
    screen.show();
    ASSERT_TRUE(reload);
    // Nothing stored yet: no strip at all.
    EXPECT_FALSE(strip.isVisible());
    EXPECT_EQ(strip.amount(), "0");

    KeyConst::saveString("last_quick_order", QStringLiteral(R"({"order_no":"141226204-17-58","token":"1758","amount":"417.5"})"));
    testenv::run(reload());
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(labelText(strip, "lqmOrderNo"), "#141226204-17-58");
    EXPECT_EQ(labelText(strip, "lqmToken"), "1758");
    EXPECT_EQ(labelText(strip, "lqmLabel"), "Last quick order");
    // The prefix and the digits are checked apart, which leaves the number of decimals open.
    EXPECT_TRUE(labelText(strip, "lqmAmount").startsWith("Rs "));
    EXPECT_TRUE(labelText(strip, "lqmAmount").contains("417.5"));
    strip.grab().save(testenv::outputDir() + "/last_quick_order_strip.png");

    // A quick sale without a token: the chip goes.
    KeyConst::saveString("last_quick_order", QStringLiteral(R"({"order_no":"141226204-17-59","token":"","amount":"20"})"));
    testenv::run(reload());
    EXPECT_FALSE(strip.findChild<QLabel *>("lqmToken")->isVisible());
    EXPECT_EQ(labelText(strip, "lqmOrderNo"), "#141226204-17-59");

    // An unreadable text keeps what is shown.
    KeyConst::saveString("last_quick_order", QStringLiteral("{oops"));
    testenv::run(reload());
    // orderNo() gives the bare number; the "#" belongs to the label.
    EXPECT_EQ(strip.orderNo(), "141226204-17-59");
}

} // namespace
