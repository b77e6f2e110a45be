// The system clock's waits: a wait never ends before its length, whatever
// wake-up grouping the event loop would allow (the splash's one second and
// the home screen's 500 ms are waits the start-up must keep whole).

#include "helper/clock.h"
#include "support/test_env.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

TEST(SystemClockDelay, NeverEndsBeforeItsLength)
{
    using std::chrono::milliseconds;
    // Several lengths at once, each started at its own moment: grouped
    // wake-ups would bring some of them forward.
    const std::vector<milliseconds> lengths = {milliseconds(20), milliseconds(130), milliseconds(370), milliseconds(500),
                                               milliseconds(610), milliseconds(730), milliseconds(890)};
    SystemClock clock;
    struct Run {
        QElapsedTimer since;
        qint64 endedAfterNs = -1;
    };
    std::vector<std::unique_ptr<Run>> runs;
    std::vector<QCoro::Task<void>> tasks;
    for (milliseconds ms : lengths) {
        auto run = std::make_unique<Run>();
        run->since.start();
        tasks.push_back([](SystemClock &c, milliseconds len, Run *r) -> QCoro::Task<void> {
            co_await c.delay(len);
            r->endedAfterNs = r->since.nsecsElapsed();
        }(clock, ms, run.get()));
        runs.push_back(std::move(run));
        // Staggered starts, so the ends fall between any grouping's boundaries.
        QElapsedTimer gap;
        gap.start();
        while (gap.nsecsElapsed() < 7'000'000) {
        }
    }
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (const auto &r : runs)
            if (r->endedAfterNs < 0) return false;
        return true;
    }));
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_GE(runs[i]->endedAfterNs, std::chrono::nanoseconds(lengths[i]).count())
            << "a wait of " << lengths[i].count() << " ms ended after " << runs[i]->endedAfterNs / 1e6 << " ms";
}

} // namespace
