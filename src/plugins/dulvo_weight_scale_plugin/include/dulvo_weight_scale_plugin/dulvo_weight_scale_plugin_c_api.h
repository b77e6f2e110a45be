/*
 * One header serves both sides of the library: its own Windows build exports the marked symbols,
 * and other code that includes the header imports them.
 */
#pragma once
// The plug-in's registration entry, exported under its plain name.

#include "dulvo_weight_scale_plugin/method_channel.h"

#if defined(_WIN32)
#if defined(DULVO_WEIGHT_SCALE_PLUGIN_BUILD)
#define DULVO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DULVO_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define DULVO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
DULVO_PLUGIN_EXPORT void DulvoWeightScalePluginCApiRegisterWithRegistrar(VelnaPluginRegistrarRef registrar);
}
