/*
 * Passes on the zint module's calls once it has provided them.
 */
#include "platform/zint_calls.h"

#include "platform/optional_module.h"

#include <atomic>

namespace {
ZintCalls g_calls;
std::atomic<bool> g_provided{false};
}

const ZintCalls *ZintCalls::get()
{
    return OptionalModule::load("zint") && g_provided.load() ? &g_calls : nullptr;
}

void ZintCalls::provide(const ZintCalls &calls)
{
    // Copied before the flag goes up, so a reader that sees the flag sees the copy.
    g_calls = calls;
    g_provided = true;
}
