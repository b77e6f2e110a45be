// The order-type tab bar in an offscreen window.
#include "ui/placeorder/order_action_ui.h"

#include "helper/app_localizations.h"
#include "support/test_env.h"
#include "ui/placeorder/elided_label.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Hosts the tab bar in a window and plays the billing screen: each callback bumps a counter, and
// quick() also moves the order type on and hands it back to the bar.
class OrderActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        window = std::make_unique<QWidget>();
        window->resize(400, 80);
        auto *col = new QVBoxLayout(window.get());
        // The layout makes the window the parent of the bar, so the window deletes it and the raw
        // pointer is never freed here.
        tabs = new OrderActionUI(action, [this] { ++searches; }, [this] { quick(); });
        col->addWidget(tabs);
        window->show();
        // Later checks read real widths, so the window has to be laid out and on show first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // What the billing screen does on the quick tab: back to take-away.
    void quick()
    {
        // Counted before the check, so a press that changes nothing still shows: the second quick
        // press gives 2.
        ++quicks;
        if (action != "takeaway") {
            action = "takeaway";
            tabs->setAction(action, [this] { ++searches; }, [this] { quick(); });
        }
    }

    // Matches neither tab, so a test starts with nothing marked.
    QString action = "delivery";
    std::unique_ptr<QWidget> window;
    OrderActionUI *tabs = nullptr;
    int searches = 0;
    int quicks = 0;
};

} // namespace

TEST_F(OrderActionTest, TheTabOfTheOrderTypeIsMarked)
{
    OrderActionTab *search = tabs->tab("search");
    OrderActionTab *quickTab = tabs->tab("takeaway");
    ASSERT_TRUE(search && quickTab);
    EXPECT_EQ(search->label()->fullText(), "Search");
    EXPECT_EQ(quickTab->label()->fullText(), "Quick");
    // Delivery: neither tab is marked.
    EXPECT_FALSE(search->isSelected());
    EXPECT_FALSE(quickTab->isSelected());
    EXPECT_EQ(quickTab->indicator()->width(), 0);

    QTest::mouseClick(quickTab, Qt::LeftButton);
    EXPECT_EQ(quicks, 1);
    EXPECT_TRUE(quickTab->isSelected());
    EXPECT_FALSE(search->isSelected());
    // The indicator grows to 65 % of the tab.
    const int target = int(quickTab->width() * 0.65);
    // The target is known at once and rounds down: a tab 193 wide gives 125, from 125.45. The
    // drawn width gets there later, so it is polled for.
    EXPECT_EQ(quickTab->indicatorTarget(), target);
    EXPECT_TRUE(testenv::waitUntil([&] { return quickTab->indicator()->width() == target; }));
    window->grab().save(testenv::outputDir() + "/order_action_ui.png");

    // Already on take-away: the host changes nothing.
    QTest::mouseClick(quickTab, Qt::LeftButton);
    EXPECT_EQ(quicks, 2);
    EXPECT_TRUE(quickTab->isSelected());

    // Clicks the label inside the tab, so the press must count there too.
    QTest::mouseClick(search->label(), Qt::LeftButton);
    EXPECT_EQ(searches, 1);
    EXPECT_FALSE(search->isSelected()); // the billing screen's order type is never "search"
}

TEST_F(OrderActionTest, ALabelTooLongForItsTabIsCutOnOneLine)
{
    OrderActionTab *search = tabs->tab("search");
    // At 400 wide the short text fits, so the cut below comes from the longer text and narrower
    // window.
    EXPECT_FALSE(search->label()->isElided());
    search->label()->setFullText("Search every item of the whole catalogue by name or code");
    window->resize(160, 80);
    // Lets the pending resize and layout events run before the label is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(search->label()->isElided());
    EXPECT_TRUE(search->label()->shownText().endsWith(QChar(0x2026)));
    // One line that fits the tab.
    EXPECT_FALSE(search->label()->wordWrap());
    // Measures the shortened text in the label's own font against the space inside its margins.
    EXPECT_LE(search->label()->fontMetrics().horizontalAdvance(search->label()->shownText()),
              search->label()->contentsRect().width());
}
