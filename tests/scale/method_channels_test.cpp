// The host's channel table with the real scale plug-in registered in it, as
// the program does at start.

#include "platform/method_channels.h"
#include "support/test_env.h"

#include <dulvo_weight_scale_plugin/dulvo_weight_scale_plugin_c_api.h>

#include <gtest/gtest.h>

namespace {

using velna_plugin::Json;

// Registers the real plug-in with the process-wide channel table before each test and empties that
// table afterwards, so no registration leaks from one test into the next.
class HostChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        MethodChannels::instance().clear();
        DulvoWeightScalePluginCApiRegisterWithRegistrar(MethodChannels::instance().ref());
    }
    void TearDown() override { MethodChannels::instance().clear(); }
    ChannelReply call(const std::string &channel, const std::string &method, Json args)
    {
        // The invocation is asynchronous; running it to the end here lets the tests compare a
        // plain reply.
        return testenv::run(MethodChannels::instance().invoke(channel, method, std::move(args)));
    }
};

TEST_F(HostChannels, TheScaleChannelAnswersThroughTheHost)
{
    ASSERT_TRUE(MethodChannels::instance().hasChannel("dulvo_weight_scale"));

    // Only the array shape is checked, since the devices listed depend on the machine the test
    // runs on.
    const ChannelReply list = call("dulvo_weight_scale", "listDevices", Json());
    EXPECT_EQ(list.kind, ChannelReply::Kind::Success);
    EXPECT_TRUE(list.value.is_array());

    // A number where text belongs must come back as an error reply with its own code, not as an
    // unimplemented method.
    const ChannelReply bad = call("dulvo_weight_scale", "getWeight", Json{{"devicePath", 5}});
    EXPECT_EQ(bad.kind, ChannelReply::Kind::Error);
    EXPECT_EQ(bad.code, "InvalidArguments");
    EXPECT_EQ(bad.message, "Device path is not a text.");

    EXPECT_EQ(call("dulvo_weight_scale", "tare", Json()).kind, ChannelReply::Kind::NotImplemented);
    // A channel nobody registered answers like an unknown method.
    EXPECT_EQ(call("no_such_channel", "listDevices", Json()).kind, ChannelReply::Kind::NotImplemented);
}

} // namespace
