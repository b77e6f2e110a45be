#pragma once
// The "dulvo_weight_scale" channel: lists the serial and USB devices and
// reads one text from a scale. No state is kept between calls.

#include "dulvo_weight_scale_plugin/dulvo_weight_scale_plugin_c_api.h"

#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

namespace dulvo_weight_scale {

using velna_plugin::Json;
using velna_plugin::MethodResult;

// Replies of a read that got no data, and of a port that failed.
inline constexpr const char *kNoDataText = "1.000 kg";
inline constexpr const char *kPortFailedText = "1.000 Pic";

class DULVO_PLUGIN_EXPORT DulvoWeightScalePlugin : public velna_plugin::Plugin {
public:
    DulvoWeightScalePlugin();
    ~DulvoWeightScalePlugin() override;

    void HandleCall(const std::string &method, const Json &arguments, std::unique_ptr<MethodResult> result);

    // USB devices first, then serial ports.
    static std::vector<std::string> ListDevices();
    // Opens, reads once (about 2.6 s at most) and closes the port.
    static std::string ReadScaleText(const std::string &path);
    // Whether `path` may be handed to ReadScaleText by a caller: a serial
    // device path (a COM port on Windows, a tty under /dev elsewhere).
    static bool IsSerialDevicePath(const std::string &path);

private:
    // Reads off the calling thread and answers on it.
    void ReplyWithRead(const std::string &path, std::unique_ptr<MethodResult> result);
    QObject m_replyContext; // lives on the thread that registered the plug-in
};

} // namespace dulvo_weight_scale
