// The start-up line on the console ("billing screen drawn: N ms after
// process start"), which a shop and the cold-start benchmark read: logged
// once per process, when a billing screen first draws its item grid with the
// grid's first page; never while the grid is loading, never for a grid
// outside a billing screen.

#include "itemarea_fixture.h"

#include "helper/startup_mark.h"
#include "screens/placeorder/place_order.h"
#include "screens/placeorder/item_area.h"
#include "ui/menu_cuisine_dish.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace iafix;

namespace {

// The process's standard output into a file while it lives.
class StdoutCapture {
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QString text()
    {
        std::fflush(stdout);
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The figures of the start-up lines written so far.
    QList<qint64> drawnLines()
    {
        static const QRegularExpression line(QStringLiteral("^billing screen drawn: (\\d+) ms after process start$"),
                                             QRegularExpression::MultilineOption);
        QList<qint64> out;
        auto it = line.globalMatch(text());
        while (it.hasNext()) out << it.next().captured(1).toLongLong();
        return out;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

class StartupLineTest : public ItemAreaTest {
protected:
    void SetUp() override
    {
        ItemAreaTest::SetUp();
        startupMark::rearm();
        category(QStringLiteral("1"), QStringLiteral("Drinks"));
        items(3, "1", 1);
    }
    void TearDown() override
    {
        screen.reset();
        ItemAreaTest::TearDown();
    }
    // The real billing screen with its item area (the category menu here).
    PlaceOrder &openBilling()
    {
        if (!provider) loadProvider();
        screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        itemarea::install(screen.get());
        screen->resize(1280, 800);
        screen->show();
        return *screen;
    }
    MenuCuisineDish *grid()
    {
        auto *area = qobject_cast<ItemArea *>(screen->itemArea());
        return area && area->menu() ? area->menu()->grid() : nullptr;
    }

    std::unique_ptr<PlaceOrder> screen;
};

} // namespace

TEST_F(StartupLineTest, LoggedOnceWhenTheBillingScreenDrawsItsGrid)
{
    StdoutCapture out;
    openBilling();
    ASSERT_TRUE(testenv::waitUntil([&] { return grid() && grid()->count() == 3; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return !out.drawnLines().isEmpty(); })) << out.text().toStdString();
    const QList<qint64> lines = out.drawnLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_GE(lines[0], 0);
    EXPECT_LE(lines[0], startupMark::sinceProcessStart());
    EXPECT_TRUE(startupMark::logged());

    // Another billing screen later in the same process is no start-up.
    screen.reset();
    openBilling();
    ASSERT_TRUE(testenv::waitUntil([&] { return grid() && grid()->count() == 3; }));
    grid()->view()->viewport()->repaint();
    settle();
    EXPECT_EQ(out.drawnLines().size(), 1);
}

TEST_F(StartupLineTest, NotWhileTheGridLoadsNorForAGridElsewhere)
{
    StdoutCapture out;
    // A grid on a page of its own, drawn with its tiles.
    fakeBilling();
    auto *alone = show(new MenuCuisineDish(QStringLiteral("1")));
    ASSERT_TRUE(testenv::waitUntil([&] { return alone->count() == 3; }));
    alone->view()->viewport()->repaint();
    settle();
    EXPECT_TRUE(out.drawnLines().isEmpty());
    host.reset();

    // A grid on a billing screen, drawn before its first page is read.
    loadProvider();
    clock.setAutoAdvance(false);
    PlaceOrder billing(PlaceOrderCallbacks{});
    billing.resize(1280, 800);
    billing.show();
    auto *g = new MenuCuisineDish(QStringLiteral("1"), false, &billing);
    g->setGeometry(0, 0, 600, 400);
    g->show();
    g->raise();
    g->repaint();
    settle();
    EXPECT_EQ(g->requests(), 0);
    EXPECT_TRUE(out.drawnLines().isEmpty());

    // Its first page read: the next frame is the one.
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(testenv::waitUntil([&] { return g->count() == 3; }));
    g->repaint();
    ASSERT_TRUE(testenv::waitUntil([&] { return out.drawnLines().size() == 1; })) << out.text().toStdString();
}

TEST(StartupMark, TimeSinceProcessStartRunsWithTheWallClock)
{
    // The wall clock's time between the two readings lies between the inner
    // and the outer timer, however long the thread waits between the calls.
    QElapsedTimer outer;
    outer.start();
    const qint64 before = startupMark::sinceProcessStart();
    QElapsedTimer inner;
    inner.start();
    testenv::waitUntil([&] { return inner.elapsed() >= 60; });
    const qint64 innerMs = inner.elapsed();
    const qint64 after = startupMark::sinceProcessStart();
    const qint64 outerMs = outer.elapsed();
    EXPECT_GE(before, 0);
    // The start is fixed: what passed since is what the wall clock saw (to
    // the millisecond each reading is cut to).
    EXPECT_GE(after - before, innerMs - 2);
    EXPECT_LE(after - before, outerMs + 2);
    EXPECT_EQ(startupMark::billingDrawnLine(1234), "billing screen drawn: 1234 ms after process start");
}
