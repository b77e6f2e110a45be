/*
 * Keeps one table that gives, for each platform role, its listed name, where its service comes
 * from and what, if anything, creates that service at start. registerAll() walks the table in
 * order and runs the registrations that exist, while registerForSubWindow() handles just the
 * lifecycle entry. The table is built on first use and does not change afterwards.
 */
#include "platform/plugin_registry.h"

#include "platform/connectivity.h"
#include "platform/desktop_notifications.h"
#include "platform/sound_player.h"
#include "platform/serial_port.h"
#include "platform/multi_window.h"
#include "platform/printer_transport.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"

#include <stdexcept>

namespace {

using R = PluginRegistry::Role;
using S = PluginRegistry::Source;

// Only Layer entries carry a function to run; the other sources leave it empty. Each function
// calls current() for its side effect of creating the service and ignores the result. For
// MultiWindow this creates the layer object, whose server starts listening with the first window.
// The order here is also the order of creation and of the names registerAll() returns.
std::vector<PluginRegistry::Entry> makeEntries()
{
    // Registration creates each layer's real service now, so that it exists
    // (and listens) before the first screen asks for it.
    return {
        {R::AudioPlayback, QStringLiteral("audio_playback"), S::Layer, [] { SoundPlayer::current(); }},
        {R::CharsetConversion, QStringLiteral("charset_conversion"), S::Toolkit, {}},
        {R::NetworkConnectivity, QStringLiteral("network_connectivity"), S::Layer,
         [] { Connectivity::current(); }},
        {R::DesktopLifecycle, QStringLiteral("desktop_lifecycle"), S::Toolkit, {}},
        {R::MultipleWindows, QStringLiteral("multiple_windows"), S::Layer, [] { MultiWindow::current(); }},
        {R::WeighingScale, QStringLiteral("DulvoWeightScalePluginCApi"), S::Native, {}},
        {R::FileSelection, QStringLiteral("file_selection"), S::Pending, {}},
        // No push-messaging service exists on the desktop.
        {R::FirebaseCore, QStringLiteral("firebase_core"), S::Absent, {}},
        {R::SerialPorts, QStringLiteral("serial_ports"), S::Layer, [] { SerialPortList::current(); }},
        {R::PlatformAlerts, QStringLiteral("platform_alerts"), S::Toolkit, {}},
        {R::ThermalPrinters, QStringLiteral("thermal_printers"), S::Layer, [] { UsbPrinterPort::current(); }},
        {R::WindowCloseInterception, QStringLiteral("window_close_interception"), S::Toolkit, {}},
        {R::DesktopNotifications, QStringLiteral("desktop_notifications"), S::Layer,
         [] { DesktopNotifications::current(); }},
        // The Windows runtime-redistributable check has no meaning elsewhere.
        {R::RuntimeCheck, QStringLiteral("runtime_check"), S::Absent, {}},
        // A desktop program holds the user's rights; nothing to ask for.
        {R::Permissions, QStringLiteral("permissions"), S::Absent, {}},
        {R::BluetoothPrinting, QStringLiteral("bluetooth_printing"), S::Layer,
         [] { BluetoothPrinterPort::current(); }},
        {R::DocumentPrinting, QStringLiteral("document_printing"), S::Toolkit, {}},
        {R::ScreenInformation, QStringLiteral("screen_information"), S::Toolkit, {}},
        {R::Sharing, QStringLiteral("sharing"), S::Layer, [] { ShareSheet::current(); }},
        // SQLite is linked in at build time.
        {R::SqliteLibraries, QStringLiteral("sqlite_libraries"), S::Toolkit, {}},
        {R::UrlLaunching, QStringLiteral("url_launching"), S::Layer, [] { UrlLauncher::current(); }},
        {R::WindowManagement, QStringLiteral("window_management"), S::Toolkit, {}},
    };
}

} // namespace

const std::vector<PluginRegistry::Entry> &PluginRegistry::entries()
{
    // Lives until the program ends, so the references handed out by entry() stay valid.
    static const std::vector<Entry> all = makeEntries();
    return all;
}

const PluginRegistry::Entry &PluginRegistry::entry(Role role)
{
    for (const Entry &e : entries())
        if (e.role == role) return e;
    // Reached only when a role has no line in makeEntries(), so a new Role needs one there before
    // it is asked for.
    throw std::logic_error("unknown platform role");
}

QStringList PluginRegistry::registerAll()
{
    QStringList ran;
    for (const Entry &e : entries()) {
        if (e.registration) e.registration();
        // Entries without a registration are listed too, so the result names the whole table and
        // not just the services that were created.
        ran << e.registrarName;
    }
    return ran;
}

QStringList PluginRegistry::registerForSubWindow()
{
    // The lifecycle entry has an empty registration in the table, so this currently returns its
    // name and creates nothing. Services of the other entries are not created here.
    const Entry &e = entry(Role::DesktopLifecycle);
    if (e.registration) e.registration();
    return {e.registrarName};
}
