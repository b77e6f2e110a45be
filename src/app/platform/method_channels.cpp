/*
 * Routes a call by channel name to its registered handler and turns the handler's callback-style
 * answer into one a coroutine can await. invoke() hands the handler a result object that shares a
 * reply slot with the waiting coroutine; the first answer fills the slot and its signal ends the
 * wait.
 */
#include "platform/method_channels.h"

#include <qcoro/qcorosignal.h>

namespace {

// Carries one answer back to the awaiting call on the main thread.
class ReplySlot : public QObject {
    Q_OBJECT
public:
    ChannelReply reply;
    bool answered = false;
    void answer(ChannelReply r)
    {
        if (answered) return; // a channel answers exactly once
        answered = true;
        reply = std::move(r);
        emit done();
    }
signals:
    void done();
};

class SlotResult final : public velna_plugin::MethodResult {
public:
    explicit SlotResult(std::shared_ptr<ReplySlot> slot) : m_slot(std::move(slot)) {}
    void success(const velna_plugin::Json &value) override
    {
        ChannelReply r;
        r.kind = ChannelReply::Kind::Success;
        r.value = value;
        m_slot->answer(std::move(r));
    }
    void error(const std::string &code, const std::string &message) override
    {
        ChannelReply r;
        r.kind = ChannelReply::Kind::Error;
        r.code = code;
        r.message = message;
        m_slot->answer(std::move(r));
    }
    // A default reply already has the kind NotImplemented.
    void notImplemented() override { m_slot->answer(ChannelReply{}); }

private:
    std::shared_ptr<ReplySlot> m_slot;
};

} // namespace

MethodChannels &MethodChannels::instance()
{
    static MethodChannels channels;
    return channels;
}

void MethodChannels::setMethodCallHandler(const std::string &channel, velna_plugin::MethodCallHandler handler)
{
    if (handler) m_handlers[channel] = std::move(handler);
    else m_handlers.erase(channel);
}

void MethodChannels::addPlugin(std::unique_ptr<velna_plugin::Plugin> plugin) { m_plugins.push_back(std::move(plugin)); }

VelnaPluginRegistrarRef MethodChannels::ref()
{
    // The upcast fixes which address the handle carries: that of the PluginRegistrar base, which a
    // cast back to that type needs.
    return reinterpret_cast<VelnaPluginRegistrarRef>(static_cast<velna_plugin::PluginRegistrar *>(this));
}

QCoro::Task<ChannelReply> MethodChannels::invoke(std::string channel, std::string method, velna_plugin::Json arguments)
{
    auto it = m_handlers.find(channel);
    if (it == m_handlers.end()) co_return ChannelReply{};
    // Shared with the SlotResult, so the slot outlasts whichever of the two lets go first.
    auto slot = std::make_shared<ReplySlot>();
    it->second(method, arguments, std::make_unique<SlotResult>(slot));
    // A handler that answered inside the call has already emitted done(); waiting for it then
    // would not end.
    if (!slot->answered) co_await qCoro(slot.get(), &ReplySlot::done);
    co_return slot->reply;
}

void MethodChannels::clear()
{
    m_handlers.clear();
    m_plugins.clear();
}

#include "method_channels.moc"
