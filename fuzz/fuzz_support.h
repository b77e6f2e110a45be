#pragma once
// What every fuzz target shares: the Qt application and a data folder of
// its own (made once, from LLVMFuzzerInitialize), quiet logs, the input as
// text or JSON, and a way to run a task that does not wait on the network.

#include "model/record_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <cstdint>
#include <string_view>

namespace fuzz {

// Creates the QCoreApplication and points the settings database at a fresh
// temporary folder. Call once, from LLVMFuzzerInitialize.
void init(int *argc, char ***argv);

// The input's bytes as UTF-8 text (bad sequences become U+FFFD, as
// QString::fromUtf8 makes them for a socket or a file).
QString text(const uint8_t *data, size_t size);
std::string_view bytes(const uint8_t *data, size_t size);

// The input as JSON; discarded (is_discarded()) when it is not JSON.
Json json(std::string_view s);

// A broken property: prints what and the detail, then aborts (libFuzzer
// keeps the input).
[[noreturn]] void fail(const char *what, const QString &detail = QString());

// Stores a setting through KeyConst (the settings table).
void setSetting(const QString &key, const QString &value);

// Runs a task to its end and gives its result, or throws what it threw.
// The tasks fuzzed here read settings and the database only, so they end
// without waiting; one still running after 10 s aborts (a hang is a finding).
void waitFor(const bool &done);

template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The closure outlives the coroutine: it stays in this frame.
    auto body = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto wrapped = body();
    waitFor(done);
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto wrapped = body();
    waitFor(done);
    if (error) std::rethrow_exception(error);
}

} // namespace fuzz
