#pragma once
// The entry routine that every top-level window of the program runs, and the
// root app of the main window.
//
// The host program (src/host) opens the window, installs it as the UiEngine
// and calls appMain with its command-line arguments (without the program
// path). appMain prepares what every window needs and hands the window its
// root screen: the customer display (first argument "multi_window"), or MyApp
// under the main window's three app-wide state objects.

#include "model/record_rules.h"
#include "platform/ui_engine.h"
#include "services/app_scope.h"

#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Navigator;
class QStackedLayout;

// The arguments of a customer-display window.
struct DisplayArguments {
    int windowId = 0;
    Json json; // always an object
};

// Reads "multi_window", "<id>", "<json or empty>". Nothing when the list is
// not a display window's; throws std::invalid_argument on a window id that is
// not a whole number or a third argument that is not a JSON object.
std::optional<DisplayArguments> displayArguments(const QStringList &args);

// Completes once the root screen has been handed to UiEngine::current().
// Fails (and hands over nothing) when the translations cannot be loaded or
// the display arguments cannot be read.
QCoro::Task<void> appMain(QStringList args);

// The root app of the main window: a bare page while the theme and language
// load, then the root navigator with the splash screen, redrawn with the new
// theme or locale on each change of PelmarAppModel.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(AppScope *scope, QWidget *parent = nullptr);
    ~MyApp() override;

    static constexpr const char *kTitle = "VelnaPOS Retail";

    // MyApp.navigatorKey: the root navigator, once the full app is built.
    static Navigator *navigatorKey();

    bool showingFullApp() const;
    QLocale appLocale() const { return m_locale; }

private:
    void rebuild();

    QPointer<AppScope> m_scope;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_bare = nullptr;
    Navigator *m_navigator = nullptr;
    QLocale m_locale;
};
