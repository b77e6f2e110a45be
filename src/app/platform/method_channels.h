#pragma once
// The host's side of the native plug-ins' method channels: plug-ins register
// their channel handlers here at start, and the application calls a channel
// by name and awaits its one answer.

#include <dulvo_weight_scale_plugin/method_channel.h>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ChannelReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    velna_plugin::Json value;
    std::string code;
    std::string message;
};

class MethodChannels final : public velna_plugin::PluginRegistrar {
public:
    static MethodChannels &instance();

    void setMethodCallHandler(const std::string &channel, velna_plugin::MethodCallHandler handler) override;
    void addPlugin(std::unique_ptr<velna_plugin::Plugin> plugin) override;

    // The handle a plug-in's plain C entry takes.
    VelnaPluginRegistrarRef ref();
    bool hasChannel(const std::string &channel) const { return m_handlers.count(channel) > 0; }

    // Calls a method; a channel nobody registered answers "not implemented".
    QCoro::Task<ChannelReply> invoke(std::string channel, std::string method, velna_plugin::Json arguments);

    // Drops every handler and plug-in (tests).
    void clear();

private:
    std::map<std::string, velna_plugin::MethodCallHandler> m_handlers;
    std::vector<std::unique_ptr<velna_plugin::Plugin>> m_plugins;
};
