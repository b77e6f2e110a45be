/*
 * Holds the pointer to the host's window, null until install() sets it.
 */
#include "platform/ui_engine.h"

namespace {
UiEngine *g_engine = nullptr;
} // namespace

UiEngine *UiEngine::current() { return g_engine; }
void UiEngine::install(UiEngine *engine) { g_engine = engine; }
