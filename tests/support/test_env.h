#pragma once
// Test harness: each test gets a fresh data folder (so a real SQLite file of
// its own), and helpers to run asynchronous code to completion.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace testenv {

// The current test's own data folder (XDG_DATA_HOME points here).
QString dataDir();
// The application-support folder the app resolves inside dataDir().
QString appDataDir();
// A folder kept after the run for screenshots and other artefacts.
QString outputDir();
// A file under tests/support (fixtures, peer scripts).
QString supportFile(const QString &relative);

// An address on 127.0.0.1 that answers nothing: before each test the
// outlet server, the notification socket, the city search and the update
// download point there unless the test names its own, and a request that
// arrives there fails the test (it is one no server was set up for).
QString deadEndUrl();
// Fails the test that opens a connection to any host but loopback (and
// sends that connection to the dead end); installed again before each test.
void installLoopbackGuard();

// Runs a callback before each test (reset process-wide state of a suite).
void onEachTest(std::function<void()> fn);

// Runs the event loop until pred() is true or the time runs out (at least one
// pass over the waiting events either way). The default is generous: a wait
// that holds returns at once, and a loaded machine may take seconds.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 20000);

// Runs a task to completion on the event loop; fails the test on timeout.
template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 60000)
{
    std::optional<T> result;
    bool done = false;
    // The closure must outlive the coroutine, which reads its captures
    // after every suspension: keep it in this frame, not as a temporary.
    auto body = [&]() -> QCoro::Task<void> {
        result.emplace(co_await std::move(task));
        done = true;
    };
    auto wrapped = body();
    if (!waitUntil([&] { return done; }, timeoutMs)) {
        ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
        std::abort(); // the coroutine still refers to this frame
    }
    return std::move(*result);
}

inline void run(QCoro::Task<void> task, int timeoutMs = 60000)
{
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    auto wrapped = body();
    if (!waitUntil([&] { return done; }, timeoutMs)) {
        ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
        std::abort();
    }
}

} // namespace testenv
