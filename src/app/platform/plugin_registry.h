#pragma once
// The platform services the program starts with, registered once per process
// in a fixed order before the first window content exists. The main window
// registers all of them; a further window (the customer display) only the
// desktop-lifecycle one, as that is all it uses.
//
// Each role is served by one of our platform layers, by Qt itself, or by
// nothing on this machine (a no-op registration). A later layer plugs its
// real registration into its role's row in plugin_registry.cpp.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class PluginRegistry {
public:
    enum class Role {
        AudioPlayback = 1,
        CharsetConversion,
        NetworkConnectivity,
        DesktopLifecycle,
        MultipleWindows,
        WeighingScale,
        FileSelection,
        FirebaseCore,
        SerialPorts,
        PlatformAlerts,
        ThermalPrinters,
        WindowCloseInterception,
        DesktopNotifications,
        RuntimeCheck,
        Permissions,
        BluetoothPrinting,
        DocumentPrinting,
        ScreenInformation,
        Sharing,
        SqliteLibraries,
        UrlLaunching,
        WindowManagement,
    };

    // Who serves a role here.
    enum class Source {
        Layer,   // one of our platform layers, installed by the registration
        Toolkit, // Qt or a linked library gives it directly; nothing to install
        Pending, // its layer is not in this version yet; the registration does nothing
        Absent,  // this machine has no such service; the registration does nothing
        Native,  // a native plug-in of ours; the host registers its channels (MethodChannels)
    };

    struct Entry {
        Role role;
        QString registrarName;
        Source source;
        std::function<void()> registration; // empty unless source is Layer
    };

    // The 22 roles in registration order.
    static const std::vector<Entry> &entries();

    // Runs every registration in order; yields the registrar names in the
    // order they ran.
    static QStringList registerAll();
    // The registration of a further top-level window: desktop lifecycle only.
    static QStringList registerForSubWindow();

    static const Entry &entry(Role role);
};
