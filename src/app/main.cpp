/*
 * Brings up one top-level window and, for the main one, keeps it in step with the app's settings.
 * appMain reads the arguments: a customer display gets its screen and the routine ends there,
 * otherwise the feedback controls are installed, MyApp is built on a new AppScope and the window
 * is shown from the event loop. MyApp::rebuild runs once at construction and again on each change
 * of PelmarAppModel, switching between the bare page and a navigator it creates once.
 */
#include "main.h"
#include "model/bounded_json.h"

#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "platform/multi_window.h"
#include "provider/pelmar_app_model.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "screens/customer_display/place_order_for_customer_screen.h"
#include "ui/common/not_available_screen.h"
#include "services/waiter_service.h"
#include "ui/common/widget_screen_feedback.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

#include <stdexcept>

namespace {
// A QPointer empties itself when the widget is destroyed, so navigatorKey() then returns null
// instead of reading a dead object.
QPointer<MyApp> g_myApp;

// The window at its current size, centred in the free area of the screen it is on.
void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // The free area need not start at zero: a 1200 x 800 window in a 1920 x 1040 area that starts
    // at x = 1920, y = 0 goes to x = 1920 + 360 = 2280 and y = 0 + 120 = 120.
    window->move(free.x() + (free.width() - size.width()) / 2, free.y() + (free.height() - size.height()) / 2);
}
} // namespace

std::optional<DisplayArguments> displayArguments(const QStringList &args)
{
    // value() gives an empty string past the end, so an empty list is simply not a display's, and
    // a missing id fails in toInt below.
    if (args.value(0) != QLatin1String("multi_window")) return std::nullopt;
    DisplayArguments d;
    bool ok = false;
    d.windowId = args.value(1).toInt(&ok);
    if (!ok) throw std::invalid_argument("the window id is not a whole number");
    const QString text = args.value(2);
    if (text.isEmpty()) {
        d.json = Json::object();
    } else {
        d.json = rec::parseBoundedOrDiscarded(text.toStdString());
        // A discarded value is no object either, so malformed text, text nested too deep and a
        // plain [1] all end here.
        if (!d.json.is_object()) throw std::invalid_argument("the window argument is not a JSON object");
    }
    return d;
}

QCoro::Task<void> appMain(QStringList args)
{
    // Desktop notifications have no layer in this version; nothing to set up.

    AppLocalizations::init();

    UiEngine *engine = UiEngine::current();
    if (!engine) throw std::logic_error("no window to show the application in");

    if (const std::optional<DisplayArguments> display = displayArguments(args)) {
        engine->runApp(std::make_unique<PlaceOrderForCustomerScreen>(display->windowId, display->json));
        co_return;
    }

    // What server calls show (progress, toasts, the no-network dialog) is
    // drawn by the shared controls; without it every call runs unseen.
    ScreenFeedback::install(&WidgetScreenFeedback::shared());

    // The window is shown once its content is in place: title, centre, show.
    QPointer<QWidget> window = engine->window();
    auto *scope = new AppScope(qApp);
    engine->runApp(std::make_unique<MyApp>(scope));
    // A zero delay queues this until control is back in the event loop, after runApp has returned.
    // The window may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, window, [window] {
        if (!window) return;
        window->setWindowTitle(QString::fromLatin1(MyApp::kTitle));
        centreOnScreen(window);
        window->show();
        window->activateWindow();
    });
}

// ---------------------------------------------------------------------------

MyApp::MyApp(AppScope *scope, QWidget *parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("myApp"));
    g_myApp = this;
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_bare = new QWidget(this);
    m_bare->setObjectName(QStringLiteral("barePage"));
    m_stack->addWidget(m_bare);
    connect(&scope->pelmarAppModel(), &PelmarAppModel::changed, this, &MyApp::rebuild);
    // The signal tells only of later changes, so the present state is applied by hand.
    rebuild();
}

MyApp::~MyApp()
{
    if (Navigator::root() == m_navigator) Navigator::setRoot(nullptr);
}

Navigator *MyApp::navigatorKey() { return g_myApp ? g_myApp->m_navigator : nullptr; }

bool MyApp::showingFullApp() const { return m_navigator && m_stack->currentWidget() == m_navigator; }

void MyApp::rebuild()
{
    if (!m_scope) return;
    PelmarAppModel &model = m_scope->pelmarAppModel();
    // A model that goes back to loading only hides the navigator; its pages are kept and show
    // again afterwards.
    if (model.loading()) {
        m_locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_stack->setCurrentWidget(m_bare);
        return;
    }
    // Languages without string tables show in English (United States).
    m_locale = AppLocalizationsDelegate::isSupported(model.locale()) ? model.locale()
                                                                       : QLocale(QLocale::English, QLocale::UnitedStates);
    AppLocalizationsDelegate::load(m_locale);
    QLocale::setDefault(m_locale);
    const Qt::LayoutDirection dir = model.rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    QApplication::setLayoutDirection(dir);
    ColorHelper::applyTheme(model.dark() ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
    if (QWidget *w = window()) {
        w->setWindowTitle(QString::fromLatin1(kTitle));
        w->setLocale(m_locale);
        w->setLayoutDirection(dir);
    }
    // Strings, text direction and theme are already applied here, so the first page is built with
    // them.
    if (!m_navigator) {
        // The navigator and its pages outlive every theme or language change.
        m_navigator = new Navigator(this);
        Navigator::setRoot(m_navigator);
        m_stack->addWidget(m_navigator);
        m_navigator->pushReplacementNamed(QStringLiteral("SplashScreen"));
    }
    m_stack->setCurrentWidget(m_navigator);
}
