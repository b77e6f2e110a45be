#pragma once
// The small method-channel shape between the host and its native plug-ins:
// a call is a method name with JSON arguments; it is answered exactly once,
// with a JSON value, an error (code, message) or "not implemented".

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace velna_plugin {

using Json = nlohmann::ordered_json;

class MethodResult {
public:
    virtual ~MethodResult() = default;
    virtual void success(const Json &value) = 0;
    virtual void error(const std::string &code, const std::string &message) = 0;
    virtual void notImplemented() = 0;
};

using MethodCallHandler =
    std::function<void(const std::string &method, const Json &arguments, std::unique_ptr<MethodResult> result)>;

class Plugin {
public:
    virtual ~Plugin() = default;
};

// What the host gives a plug-in when registering it. Handlers are called on
// the host's main thread; results may be answered later, on that thread.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual void setMethodCallHandler(const std::string &channel, MethodCallHandler handler) = 0;
    // Keeps the plug-in alive until the host ends.
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

} // namespace velna_plugin

// The registrar handle passed through the plain C entry: a PluginRegistrar*.
typedef struct VelnaPluginRegistrar *VelnaPluginRegistrarRef;
