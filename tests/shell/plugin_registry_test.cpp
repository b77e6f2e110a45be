// The platform services registered at start-up, and in which order.

#include "platform/multi_window.h"
#include "platform/plugin_registry.h"
#include "support/recording_multi_window.h"

#include <gtest/gtest.h>

using Role = PluginRegistry::Role;
using Source = PluginRegistry::Source;

TEST(PluginRegistry, MainWindowRegistersEveryRoleInItsOrder)
{
    const QStringList expected{
        "audio_playback", "charset_conversion", "network_connectivity", "desktop_lifecycle",
        "multiple_windows", "DulvoWeightScalePluginCApi", "file_selection", "firebase_core",
        "serial_ports", "platform_alerts", "thermal_printers", "window_close_interception",
        "desktop_notifications", "runtime_check", "permissions", "bluetooth_printing",
        "document_printing", "screen_information", "sharing", "sqlite_libraries",
        "url_launching", "window_management"};
    EXPECT_EQ(PluginRegistry::registerAll(), expected);

    // Roles and registrar names line up with the role numbers.
    int order = 1;
    for (const auto &e : PluginRegistry::entries()) {
        EXPECT_EQ(int(e.role), order) << e.registrarName.toStdString();
        EXPECT_EQ(e.registrarName, expected.value(order - 1));
        // Only a layer has something to install; the others must not pretend.
        EXPECT_EQ(bool(e.registration), e.source == Source::Layer) << e.registrarName.toStdString();
        ++order;
    }
}

TEST(PluginRegistry, ServicesThisMachineLacksRegisterAsNoOps)
{
    EXPECT_EQ(PluginRegistry::entry(Role::FirebaseCore).source, Source::Absent);
    EXPECT_EQ(PluginRegistry::entry(Role::RuntimeCheck).source, Source::Absent);
    EXPECT_EQ(PluginRegistry::entry(Role::MultipleWindows).source, Source::Layer);
    EXPECT_EQ(PluginRegistry::entry(Role::NetworkConnectivity).source, Source::Layer);
}

TEST(PluginRegistry, RegistrationLeavesAnInstalledLayerAlone)
{
    // Registration creates the real layer only when nothing else is in force.
    RecordingMultiWindow recording;
    MultiWindow::install(&recording);
    PluginRegistry::registerAll();
    EXPECT_EQ(&MultiWindow::current(), &recording);
    MultiWindow::install(nullptr);
    EXPECT_NE(dynamic_cast<ProcessMultiWindow *>(&MultiWindow::current()), nullptr);
}

TEST(PluginRegistry, AFurtherWindowRegistersOnlyTheDesktopLifecycle)
{
    EXPECT_EQ(PluginRegistry::registerForSubWindow(), QStringList{"desktop_lifecycle"});
}
