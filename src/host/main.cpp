// velnaposretail: the desktop host. It keeps one main window per user
// session, opens the window, registers the platform services and runs the
// application in it until the window closes.

#include "host_window.h"
#include "single_instance.h"

#include "main.h"
#include "platform/method_channels.h"
#include "platform/plugin_registry.h"
#include "helper/startup_mark.h"

#include <dulvo_weight_scale_plugin/dulvo_weight_scale_plugin_c_api.h>

#include "helper/app_localizations.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QDebug>

#include <cstdio>
#include <exception>
#include <future>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>

namespace {
// The process command line as UTF-8 texts, without the program path. An
// argument that is not valid UTF-16 (a lone surrogate) keeps its place as "".
QStringList windowsArguments()
{
    QStringList out;
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return out;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            out << QString();
            continue;
        }
        QByteArray utf8(size - 1, '\0');
        const int len = int(wcslen(argv[i]));
        const int done =
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], len, utf8.data(), size - 1, nullptr, nullptr);
        out << (done > 0 ? QString::fromUtf8(utf8) : QString());
    }
    LocalFree(argv);
    return out;
}
} // namespace
#endif

int main(int argc, char **argv)
{
    // The application gets the arguments as given, without the program path
    // (taken before Qt removes the options it knows).
    QStringList args;
#ifdef Q_OS_WIN
    args = windowsArguments();
#else
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
#endif
    const bool subWindow = args.value(0) == QLatin1String("multi_window");
    startupMark::step("main");
    // Read while the application object and the window are made.
    AppLocalizations::prefetch();

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelnaPOS"));
    QCoreApplication::setApplicationName(QStringLiteral("velnaposretail"));
    // The first image read loads every image-format plug-in: done on a
    // worker while the window and its content are made.
    std::shared_future<QImage> icon =
        std::async(std::launch::async, [] { return QImage(QStringLiteral(":/icon/icon.png")); }).share();

    // A further window of a running program (the customer display) is not a
    // second instance.
    SingleInstance instance;
    if (!subWindow && !instance.claim()) return 1;

    if (subWindow) {
        PluginRegistry::registerForSubWindow();
    } else {
        PluginRegistry::registerAll();
        // The native plug-ins of our own register their channels here.
        DulvoWeightScalePluginCApiRegisterWithRegistrar(MethodChannels::instance().ref());
    }

    HostWindow window(QString::fromLatin1(MyApp::kTitle));
    window.setIconAtShow([icon] { return QIcon(QPixmap::fromImage(icon.get())); });
    UiEngine::install(&window);

    // A start-up that fails before the window has content would leave a
    // hidden window (and the instance claim) behind forever: end instead.
    bool failed = false;
    bool looping = false;
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await appMain(args);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "velnaposretail: start-up failed: %s\n", e.what());
            failed = true;
            if (looping) QCoreApplication::exit(1);
        }
    };
    start();
    if (failed) return 1;
    looping = true;
    startupMark::step("application started");
    const int code = app.exec();
    UiEngine::install(nullptr);
    return code;
}
