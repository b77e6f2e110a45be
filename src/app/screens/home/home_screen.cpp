/*
 * Runs the till's main screen from opening to quitting. The constructor defers to opening(), which
 * ends either on a page offering a retry when no catalogue is stored, or in openNormally(), which
 * starts the services and takes over the window's close. What is visible follows from member
 * state: methods change a member and call redraw(), which shows a spinner until the uploader
 * exists and the billing widget after that. Cart work goes through the PlaceOrderLink, while
 * layout choices are saved as settings and take effect when the provider reloads its
 * configuration. Coroutines keep a QPointer to the screen and test it after an await before they
 * touch members.
 */
#include "screens/home/home_screen.h"
#include "model/bounded_json.h"

#include "apis/authentication_api.h"
#include "apis/screen_feedback.h"
#include "billing/bill_adapter.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_waiter.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/startup_mark.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "ui/settings/retail_lan_helper.h"
#include "flows/item_punch_helper.h"
#include "flows/sale_router.h"
#include "database/db_queue.h"
#include "flows/terminal_helper.h"
#include "flows/waiter_helper.h"
#include "platform/ui_engine.h"
#include "services/app_scope.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/sync_choice_dialog.h"
#include "ui/dialog/sync_dialog.h"
#include "flows/billing_dialogs.h"
#include "screens/home/onboarding_wizard.h"
#include "screens/placeorder/cart_alerts.h"
#include "screens/placeorder/place_order.h"
#include "provider/place_order_link.h"
#include "ui/staff/change_waiter_dialog.h"
#include "services/pending_count_service.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "services/websocket_service.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/home_drawer.h"
#include "ui/item_grid_model.h"
#include "screens/placeorder/item_area.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/plain_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set by the constructor, so it names the screen built last. While a replaced screen is still
// waiting to be destroyed this already points to its successor, which is why the destructor
// compares before clearing.
QPointer<HomeScreen> g_current;
// The home screen whose question guards the window's close.
QPointer<HomeScreen> g_closeOwner;

// A function-local static, so it is ready whenever it is first asked for, whatever the order of
// static initialisation. An empty factory means that ensureBilling builds a PlaceOrder; a set one
// also turns off the early build in parkBilling.
HomeScreen::BillingFactory &billingFactory()
{
    static HomeScreen::BillingFactory f;
    return f;
}

// Shared by askQuit and backRequest. Both take a copy before calling, so an action that replaces
// itself does not destroy the function being run.
std::function<void()> &quitAction()
{
    static std::function<void()> a = [] { QApplication::quit(); };
    return a;
}

// The default ignores the parent widget and drops the wizard's result; the end of the wizard is
// reported through onDone instead.
HomeScreen::WizardOpener &wizardOpener()
{
    static HomeScreen::WizardOpener o = [](QWidget *, std::function<void()> onDone) -> QCoro::Task<void> {
        (void)co_await OnboardingWizard::open(std::move(onDone));
    };
    return o;
}

QString s(const char *key) { return KeyConst::retriveString(QLatin1String(key)); }
bool on(const char *key) { return KeyConst::retriveVal(QLatin1String(key)); }

// Tells "no number" apart from zero: " 12.5 " gives 12.5, while absent, empty or non-numeric text
// gives nullopt. The stock check relies on this, since a stock of 0 must limit a line and an
// unreadable stock must not.
std::optional<double> number(const OptText &t)
{
    if (!t) return std::nullopt;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// A string comes back without its JSON quotes, which dump() would keep, and null becomes an empty
// string. Other values are dumped, so the number 3 becomes "3".
QString jsonText(const Json &v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump());
}

// Holds the main window's close until the home screen's question answers.
class CloseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Ignoring the event keeps the window open and returning true keeps it from reaching the
    // window. The question runs on as a detached coroutine, so its answer never comes back through
    // this event: a yes quits through the quit action. With no owner set, the close passes as
    // usual.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Close || !g_closeOwner) return false;
        e->ignore();
        (void)g_closeOwner->askQuit();
        return true;
    }
};

// Prefers the engine's window, as the home screen may sit inside it as a page; without an engine
// or a window the widget's own top-level ancestor is used.
QWidget *mainWindowOf(QWidget *w)
{
    if (UiEngine *engine = UiEngine::current())
        if (QWidget *win = engine->window()) return win;
    return w->window();
}

// Runs during static initialisation, before any screen exists; the bool is there to give the
// lambda a place to run. The drawer hooks therefore look up the billing link when they are called,
// and do nothing or return null when there is none.
const bool registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("HomeScreen"),
                                   [](const RouteTarget &) { return std::make_unique<HomeScreen>(); });
    auto &d = HomeDrawer::services();
    d.billingScreen = []() -> QWidget * {
        PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
        return link ? link->screenWidget() : nullptr;
    };
    d.clearData = [] {
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) (void)link->clearData();
    };
    d.cal = []() -> QCoro::Task<void> {
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) co_await link->cal();
    };
    d.onlineOrders = []() -> QCoro::Task<void> {
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) co_await link->onlineOrderClick();
    };
    // A row that is not a map is dropped without a message. The restore runs detached, so the
    // drawer does not wait for it.
    d.setQueueOrder = [](QVariant row) {
        if (HomeScreen *home = HomeScreen::current(); home && row.typeId() == QMetaType::QVariantMap)
            (void)home->restoreParkedRow(row.toMap());
    };
    return true;
}();

} // namespace

// ---------------------------------------------------------------------------

QuitAppDialog::QuitAppDialog(QWidget *parent) : QFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("QuitAppDialog"));
    auto *col = new QVBoxLayout(this);
    auto *t = new QLabel(QStringLiteral("Quit App?"), this);
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    col->addWidget(t);
    col->addWidget(new QLabel(QStringLiteral("Do you really want to quit?"), this));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("quitNo"));
    no->setFlat(true);
    auto *yes = new QPushButton(QStringLiteral("Yes, Quit"), this);
    yes->setObjectName(QStringLiteral("quitYes"));
    yes->setStyleSheet(QStringLiteral("QPushButton{background:#D32F2F;color:white;border-radius:6px;padding:6px 14px;}"));
    row->addWidget(no);
    row->addWidget(yes);
    col->addLayout(row);
    // Both buttons close with a bool, and askQuit accepts nothing but true. A dialog dismissed
    // without a button carries no such value and so counts as No.
    connect(no, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(false)); });
    connect(yes, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(true)); });
}

// ---------------------------------------------------------------------------

void HomeScreen::setBillingFactory(BillingFactory factory) { billingFactory() = std::move(factory); }
// An empty function brings back the default quit instead of leaving no action at all.
void HomeScreen::setQuitAction(std::function<void()> action)
{
    quitAction() = action ? std::move(action) : [] { QApplication::quit(); };
}
// An empty opener is ignored, so the installed one stays and openWizard can call it without a
// test.
void HomeScreen::setWizardOpener(WizardOpener opener)
{
    if (opener) wizardOpener() = std::move(opener);
}
HomeScreen *HomeScreen::current() { return g_current.data(); }

// Builds the bare frame, draws the first state and leaves the real opening to the event loop. The
// caller thus gets a finished widget it can place before downloads, dialogs or navigation begin.
HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    g_current = this;
    // Not by a click: a tap on the app bar or beside a control would take
    // the keyboard focus from the scan bar (and the drawer would give it
    // back to this screen instead of to the bar).
    setFocusPolicy(Qt::TabFocus);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Has no parent yet. redraw() and drawNoCatalogue() add it to the root layout once, guarded by
    // indexOf, after the bar has taken the first place.
    m_area = new QVBoxLayout;
    m_area->setContentsMargins(0, 0, 0, 0);
    // The order-kind tile, the notice bar and the drawer entry follow the billing settings.
    PlaceOrderProvider *provider = PlaceOrderProvider::current();
    // The provider may not be registered as current yet; the application scope's own one is then
    // connected, so that later setting changes still reach redraw().
    if (!provider && AppScope::current()) provider = &AppScope::current()->placeOrderProvider();
    if (provider) connect(provider, &PlaceOrderProvider::changed, this, &HomeScreen::redraw);
    redraw();
    startupMark::step("home screen made");
    QPointer<HomeScreen> self(this);
    // With this as context the timer is dropped if the screen dies first. A zero delay runs
    // opening() only after the constructor has returned to the event loop.
    QTimer::singleShot(0, this, [self] {
        if (self) (void)self->opening();
    });
}

// Stops and deletes the services by hand before the child widgets go. Both are also children of
// this widget; deleting them here takes them off the child list, so Qt does not delete them a
// second time.
HomeScreen::~HomeScreen()
{
    // Services live exactly as long as the screen that created them.
    if (m_uploader) {
        m_uploader->stopService();
        delete m_uploader.data();
    }
    if (m_poll) {
        m_poll->stopService();
        delete m_poll.data();
    }
    // The LAN server belongs to the application and is merely borrowed, so its socket is closed
    // but the object is left alone.
    if (m_lan && m_lan->running) m_lan->closeSocket();
    // Cleared just when still ours: a successor may have taken the guard already, and clearing it
    // then would let the window close without a question.
    if (g_closeOwner == this) g_closeOwner = nullptr;
    if (g_current == this) g_current = nullptr;
}

bool HomeScreen::closeInterceptionInstalled() const { return g_closeOwner == this; }

// Compares the outlet of the last download with the outlet now set. With brand_id 7 and rest_id 12
// the key is "7|12"; after a change to another outlet the old download no longer counts, even
// though its data may still be there.
bool HomeScreen::hasCatalogue()
{
    const QString current = s("brand_id") + QLatin1Char('|') + s("rest_id");
    return lastSyncKey(s("last_sync_data")) == current;
}

// Decides between selling and the no-catalogue page. A stored version that differs from the
// running one forces a settings-only download first. With matching versions the page is shown only
// if outlet and user ids are all set; when one is missing, openNormally() goes on and
// loadOutletInfo() sends the user to the login.
QCoro::Task<void> HomeScreen::opening()
{
    QPointer<HomeScreen> self(this);
    const QString stored = s("app_version");
    AppConst::printLog(QStringLiteral("save version:") + stored + QStringLiteral("  current version:")
                       + QString::fromLatin1(kAppVersion));
    if (stored != QLatin1String(kAppVersion)) {
        const DownloadEnd end = co_await runDownload(true, true, QStringLiteral("all"));
        // A completed download opens the next screen itself.
        if (!self || end != DownloadEnd::Failed) co_return;
        // A till with its catalogue keeps selling on the settings it has;
        // the version check comes again at the next opening.
        if (!hasCatalogue()) {
            showNoCatalogue(m_failCode);
            co_return;
        }
    } else if (!hasCatalogue() && !s("rest_id").isEmpty() && !s("rest_uniq_id").isEmpty() && !s("waiterid").isEmpty()) {
        // No download was tried on this path, so no failure code is passed and the page shows no
        // reason.
        showNoCatalogue(std::nullopt);
        co_return;
    }
    openNormally();
}

// Starts several independent tasks without awaiting them. A QCoro task runs at once up to its
// first suspension, so the delay is already counting while the outlet's details are read, and a
// slow status request does not hold up the billing screen.
void HomeScreen::openNormally()
{
    // Handed to the lambdas below as an argument, not captured. A coroutine copies its parameters
    // into its own frame, while captures live in the temporary lambda and would be gone after the
    // first suspension.
    QPointer<HomeScreen> self(this);
    // The services' half second runs from the opening: the outlet's info,
    // images and status are asked for within it.
    (void)[](QPointer<HomeScreen> home) -> QCoro::Task<void> {
        {
            // The inner block ends this object's life together with the delay, before
            // startServices() begins.
            const startupMark::Wait wait("home_services", kServiceDelayMs);
            co_await Clock::current().delay(std::chrono::milliseconds(kServiceDelayMs));
        }
        if (home) co_await home->startServices();
    }(self);
    (void)loadOutletInfo();
    (void)[](QPointer<HomeScreen> home) -> QCoro::Task<void> {
        // The helper lives in the coroutine's frame and so lasts across both awaits. The info is
        // fetched before the images, and neither step touches the screen, so the download may
        // finish after the screen has gone.
        OutletHelper images;
        co_await images.getoutletInfo();
        co_await images.downloadImg();
        Q_UNUSED(home);
    }(self);
    (void)statusRefresh();
    // Reached only in a normal opening. A screen that stopped at the no-catalogue page never takes
    // the close over, so it does not ask before the window closes.
    installCloseInterception();
}

// Copies the stored outlet and user into members, going round until a menu_ui is stored. The first
// pass runs without suspension, so when the setting is already there m_menuUi is filled before
// openNormally() continues. Closing the menu dialog without a choice simply asks again.
QCoro::Task<void> HomeScreen::loadOutletInfo()
{
    QPointer<HomeScreen> self(this);
    while (true) {
        m_outletId = s("rest_id");
        m_outletUniqId = s("rest_uniq_id");
        m_outletName = s("restaurant_name");
        m_userId = s("waiterid");
        m_userName = s("username");
        m_menuUi = s("menu_ui");
        // Lets the bar show the order-kind tile; being part of appBarKey(), it makes the next
        // redraw rebuild the bar.
        m_loaded = true;
        m_title = m_outletName;
        // All three ids are needed. If one is missing the user is logged out and the page stack is
        // replaced by the login, so nothing after this may rely on the screen.
        if (m_outletId.isEmpty() || m_outletUniqId.isEmpty() || m_userId.isEmpty()) {
            KeyConst::logoutWaiter(true);
            if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("Login"));
            co_return;
        }
        if (!m_menuUi.isEmpty()) break;
        // Puts the outlet's title behind the dialog. As m_menuUi is still empty, neither spinner
        // nor billing widget is shown.
        redraw();
        co_await billingdlg::open(this, QStringLiteral("MenuUIDialog"), {}, false);
        if (!self) co_return;
    }
    (void)WaiterHelper::checkUser(this);
    redraw();
}

// Stores what the membership reply brings. It uses no member after the await, so it needs no check
// that the screen still exists. Replies 101 and 102 leave the stored values as they were.
QCoro::Task<void> HomeScreen::statusRefresh()
{
    const MembershipPojo status = co_await authenticationAPI::checkMembership();
    const QString code = status.success.value_or(QString());
    if (code == QLatin1String("101") || code == QLatin1String("102")) co_return;
    if (!status.windowsVersion.value_or(QString()).isEmpty())
        KeyConst::saveString(QStringLiteral("server_windows_version"), *status.windowsVersion);
    // Cleared first, so a reply without a customer care number removes the old one. The WhatsApp
    // number and the server version are overwritten only when the reply carries them.
    KeyConst::saveString(QStringLiteral("cust_care"), QString());
    if (status.whatsappCarePhoneNo) KeyConst::saveString(QStringLiteral("wa_care"), *status.whatsappCarePhoneNo);
    if (status.customerCarePhoneNo) KeyConst::saveString(QStringLiteral("cust_care"), *status.customerCarePhoneNo);
    // A missing status counts as not enabled, so this flag is written on every accepted reply.
    KeyConst::saveVal(QStringLiteral("item_stock_history_status"),
                      status.showItemStockActivityReportStatus.value_or(QString()) == QLatin1String("enable"));
}

// Runs once the opening delay is over. Creating the uploader is what ends the waiting state:
// redraw() shows the spinner while m_uploader is null and brings in the billing widget as soon as
// it is set.
QCoro::Task<void> HomeScreen::startServices()
{
    QPointer<HomeScreen> self(this);
    const bool autoCaptain = on("auto_captain");
    // A newer home screen may have taken over during the delay. This one can still be alive, but
    // starting its services would put a second set beside the successor's.
    if (!self || g_current != this) co_return;
    if (!m_uploader) m_uploader = new UploadOrderService(this);
    if (PendingCountService::wanted() && !m_poll) m_poll = new PendingCountService(this);
    if (autoCaptain) {
        if (WaiterService *lan = retailLanHelper::appLanServer()) {
            // The server is shared and can outlive this screen, so a unique connection keeps a
            // repeated start from redrawing twice for one change. The link itself ends with the
            // screen.
            connect(lan, &WaiterService::changed, this, &HomeScreen::redraw, Qt::UniqueConnection);
            lan->initState(true);
        }
    }
    // The uploader now exists, so this call builds the billing widget or takes over the prepared
    // one. It must come before the setup offer, which would otherwise open above a spinner.
    redraw();
    startupMark::step("billing screen made");
    (void)storeSetupOffer();
    // The setup offer runs inside the call up to its first suspension, so the screen is tested
    // again. Pairing does not wait for the wizard to finish.
    if (!self) co_return;
    co_await TerminalHelper::ensurePaired(this);
}

// Offers the wizard on a till without dishes. One dish is enough to mark the setup as done, after
// which later openings return at the first test and skip the count.
QCoro::Task<void> HomeScreen::storeSetupOffer()
{
    if (on("retail_onboarding_done")) co_return;
    if (DBDishes::getDishCount() >= 1) {
        KeyConst::saveVal(QStringLiteral("retail_onboarding_done"), true);
        co_return;
    }
    co_await openWizard();
}

QCoro::Task<void> HomeScreen::openWizard()
{
    QPointer<HomeScreen> self(this);
    // A copy kept in this coroutine's frame: the wizard's coroutine belongs to this function
    // object, and replacing the installed opener meanwhile must not destroy it.
    auto opener = wizardOpener();
    // Named first: a temporary in the awaited call is destroyed twice by the compiler.
    std::function<void()> onDone = [self] {
        // A finished setup leads into a sync with its choice dialog, unless the cart holds lines
        // by then.
        if (self) (void)self->syncData(false);
    };
    QCoro::Task<void> wizard = opener(this, onDone);
    co_await std::move(wizard);
}

// Refuses while the cart holds lines, then hands over to the download dialog without awaiting it,
// so the caller gets control back while the download runs.
QCoro::Task<void> HomeScreen::syncData(bool onlysettings)
{
    QPointer<HomeScreen> self(this);
    if (OfferHelper::cartHoldsLines()) {
        co_await TrevkoAlert::customAlert(trevko::tr(QStringLiteral("txt_alert")),
                                          trevko::tr(QStringLiteral("txt_first_complete_order")), this);
        co_return;
    }
    QString choice = QStringLiteral("all");
    // A settings-only sync asks nothing and passes "all" along. Otherwise the user picks what to
    // fetch, and leaving that dialog without a pick ends the sync before anything is cleared or
    // requested.
    if (!onlysettings) {
        const std::optional<QString> picked = co_await SyncChoiceDialog::ask(this);
        if (!self || !picked) co_return;
        choice = *picked;
    }
    if (!self) co_return;
    (void)runDownload(true, onlysettings, choice);
}

// Runs the sync dialog and sorts its end into three: true is Done, false is Failed, and no value,
// another type or a destroyed screen is Other. Callers need the third case, since a vanished
// dialog must not be reported as a failed download.
QCoro::Task<HomeScreen::DownloadEnd> HomeScreen::runDownload(bool fromHome, bool settingsOnly, QString choice)
{
    QPointer<HomeScreen> self(this);
    // The next configuration request asks for everything.
    KeyConst::saveString(QStringLiteral("updatetime"), QString());
    auto *dialog = new SyncDialog(fromHome, settingsOnly, choice);
    // Signals arrive while the dialog is open, so m_failCode is ready when the await below
    // returns. If several steps fail, the last code stays.
    connect(dialog, &SyncDialog::stepFailed, this, [this](int code) { m_failCode = code; });
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog, false);
    if (!self || !r || r->typeId() != QMetaType::Bool) co_return DownloadEnd::Other;
    co_return r->toBool() ? DownloadEnd::Done : DownloadEnd::Failed;
}

// Runs a full download from the no-catalogue page. Failure refreshes the page with the new reason;
// success leaves it by replacing the whole page stack.
QCoro::Task<void> HomeScreen::retryDownload()
{
    QPointer<HomeScreen> self(this);
    // Without this, an attempt that fails without giving a code would show the reason of the one
    // before.
    m_failCode.reset();
    const DownloadEnd end = co_await runDownload(false, false, QStringLiteral("all"));
    if (!self) co_return;
    if (end == DownloadEnd::Failed) {
        showNoCatalogue(m_failCode);
        co_return;
    }
    // The download normally ends on the next screen; one that ended here
    // (the stock alert could not be read) opens the home screen afresh.
    Navigator *nav = Navigator::root();
    // Requires this page to be on top still: if the download has already opened another screen,
    // replacing the stack here would throw that screen away.
    if (end == DownloadEnd::Done && hasCatalogue() && nav && nav->topPage() == this) {
        // Awaited before the new screen is created, so that it is built on the downloaded
        // settings.
        if (PlaceOrderProvider *p = PlaceOrderProvider::current()) co_await p->getConfig();
        if (!self) co_return;
        nav->pushNamedAndRemoveAll(QStringLiteral("HomeScreen"));
    }
}

// Switches the screen over to the page; from here on redraw() draws nothing else. No code below
// clears the flag, so the way back is a new HomeScreen. The code is taken by value, which lets
// callers pass m_failCode itself.
void HomeScreen::showNoCatalogue(std::optional<int> failCode)
{
    m_noCatalogue = true;
    m_failCode = failCode;
    redraw();
}

void HomeScreen::drawNoCatalogue()
{
    // The page alone: the app bar's actions all act on a billing screen.
    if (m_appBar) {
        m_root->removeWidget(m_appBar);
        m_appBar->hide();
        // Out of the widget tree at once, so a lookup by name cannot find it, but deleted later,
        // as one of its own buttons may be running this call.
        m_appBar->setParent(nullptr);
        m_appBar->deleteLater();
    }
    if (m_notice) {
        m_root->removeWidget(m_notice);
        m_notice->setParent(nullptr);
        m_notice->deleteLater();
    }
    if (m_root->indexOf(m_area) < 0) m_root->addLayout(m_area, 1);
    if (m_progress) m_progress->hide();
    if (m_billing) m_billing->hide();
    // Built on the first call only. Later calls reuse the page and refresh the texts below, which
    // is how a second failure changes the reason without a new page.
    if (!m_noCataloguePage) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("noCataloguePage"));
        auto *outer = new QVBoxLayout(page);
        outer->addStretch(1);
        // Centred by stretches: an aligned item would lose the wrapped
        // lines' height for its width.
        auto *column = new QWidget(page);
        column->setMaximumWidth(560);
        auto *col = new QVBoxLayout(column);
        col->setSpacing(10);
        auto *icon = new QLabel(column);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("cloud_off"), 64, trevko::theme().hint));
        icon->setAlignment(Qt::AlignCenter);
        col->addWidget(icon);
        auto *outlet = new QLabel(column);
        outlet->setObjectName(QStringLiteral("noCatalogueOutlet"));
        outlet->setAlignment(Qt::AlignCenter);
        outlet->setStyleSheet(QStringLiteral("font-size:18pt;font-weight:bold;"));
        col->addWidget(outlet);
        // Two labels with the same look, found again by name when the texts are set.
        for (const char *name : {"noCatalogueText", "noCatalogueReason"}) {
            auto *l = new QLabel(column);
            l->setObjectName(QLatin1String(name));
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            col->addWidget(l);
        }
        col->addSpacing(8);
        auto *row = new QHBoxLayout;
        QPointer<HomeScreen> self(this);
        // The button takes a plain callback with no receiver to tie it to the screen's life, so
        // the callback tests the pointer itself.
        auto *retry = new TrevkoButton(trevko::tr(QStringLiteral("try_again")), [self] {
            if (self) (void)self->retryDownload();
        }, TrevkoButton::Opts{.curved = true});
        retry->setObjectName(QStringLiteral("noCatalogueRetry"));
        row->addWidget(retry, 1);
        auto *logout = new TrevkoButtonRed(trevko::tr(QStringLiteral("item_logout")), [self] {
            if (self) (void)WaiterHelper::logoutOrLocally(self);
        });
        logout->setObjectName(QStringLiteral("noCatalogueLogout"));
        row->addWidget(logout, 1);
        col->addLayout(row);
        auto *centre = new QHBoxLayout;
        centre->addStretch(1);
        // Stretches of 1, 4 and 1 give the column about four sixths of the width, up to its cap:
        // near 400 on a page 600 wide, and 560 instead of 800 on one 1200 wide, with the rest
        // going to the sides.
        centre->addWidget(column, 4);
        centre->addStretch(1);
        outer->addLayout(centre);
        outer->addStretch(1);
        m_noCataloguePage = page;
        m_area->addWidget(page, 1);
    }
    const QString name = s("restaurant_name");
    auto *outlet = m_noCataloguePage->findChild<QLabel *>(QStringLiteral("noCatalogueOutlet"));
    outlet->setText(name);
    // Hidden when empty, so that the column keeps no gap for it; the reason label is treated the
    // same way.
    outlet->setVisible(!name.isEmpty());
    m_noCataloguePage->findChild<QLabel *>(QStringLiteral("noCatalogueText"))->setText(trevko::tr(QStringLiteral("txt_no_catalogue")));
    // Why the download failed, where the step said.
    QString reason;
    // The comparison is false for an empty optional. Code 101 gives the no-network text, another
    // code the general error text, and no code leaves the reason empty and its label hidden.
    if (m_failCode == 101) reason = trevko::tr(QStringLiteral("api_no_net_msg"));
    else if (m_failCode) reason = trevko::tr(QStringLiteral("api_catch_error_msg"));
    auto *why = m_noCataloguePage->findChild<QLabel *>(QStringLiteral("noCatalogueReason"));
    why->setText(reason);
    why->setVisible(!reason.isEmpty());
    m_noCataloguePage->show();
}

QCoro::Task<void> HomeScreen::logout() { co_await WaiterHelper::logout(this); }

// Lets another user take over the till, or tells why not. After a switch the page stack is
// replaced, because members such as m_userId were read at the opening and a redraw would not read
// them again.
QCoro::Task<void> HomeScreen::userSwitch()
{
    QPointer<HomeScreen> self(this);
    // The chip is always shown: a tap that switches nothing says why.
    const char *refused = !s("device_code").isEmpty() ? "txt_user_switch_device_code"
                          : !on("quick_user_switch")  ? "txt_user_switch_off"
                                                      : nullptr;
    // A stored device code is named first, even when quick switching is off as well. With no
    // device code and the switch on, refused is null and the list opens.
    if (refused) {
        ScreenFeedback::current().showToast(this, trevko::tr(QString::fromLatin1(refused)));
        co_return;
    }
    const std::vector<Waiter> users = DBWaiter::getWaiterList(QStringLiteral("no"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new ChangeWaiterDialog(users));
    // The result is only tested for being a Waiter; its content is not used here. A dismissed
    // dialog leaves user and configuration untouched.
    if (!self || !r || !r->canConvert<Waiter>()) co_return;
    // Awaited first, so that the new screen starts on the configuration loaded for the new user.
    co_await reloadConfig();
    if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("HomeScreen"));
}

// Draws nothing itself: the screen follows through the provider's changed signal, connected in the
// constructor. Without a provider it does nothing.
QCoro::Task<void> HomeScreen::reloadConfig()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) co_await p->getConfig();
}

// --- quitting ----------------------------------------------------------------

void HomeScreen::installCloseInterception()
{
    // One guard serves successive home screens. It belongs to the application and so outlives
    // them, and handing over the close only means changing g_closeOwner.
    static QPointer<CloseGuard> guard;
    QWidget *win = mainWindowOf(this);
    if (!guard) guard = new CloseGuard(qApp);
    // Taking it off first leaves the guard installed once, and in front of other filters, however
    // often this runs.
    win->removeEventFilter(guard);
    win->installEventFilter(guard);
    g_closeOwner = this;
}

// Asks before the window closes and returns true only once the quit action has been called. It is
// started by CloseGuard, which has already held back the close event.
QCoro::Task<bool> HomeScreen::askQuit()
{
    // Further clicks on the window's close button while the question is open must not stack more
    // dialogs.
    if (m_quitAsked) co_return false;
    QPointer<HomeScreen> self(this);
    m_quitAsked = true;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new QuitAppDialog, true);
    if (!self) co_return false;
    m_quitAsked = false;
    if (!r || r->typeId() != QMetaType::Bool || !r->toBool()) co_return false;
    stopEverything();
    // Released before quitting: closing the windows is part of quitting, and the guard would hold
    // that close back and ask again.
    g_closeOwner = nullptr;
    auto quit = quitAction();
    if (quit) quit();
    co_return true;
}

// Stops the services without deleting them; the destructor still does that. The uploader held here
// and the current one may be the same object, so stopService() can be called more than once on it.
void HomeScreen::stopEverything()
{
    if (m_uploader) m_uploader->stopService();
    if (UploadOrderService *u = UploadOrderService::current()) u->stopService();
    if (m_poll) m_poll->stopService();
    if (WebSocketService *socket = WebSocketService::current()) socket->close();
    if (m_lan && m_lan->running) m_lan->closeSocket();
    // This can be the server m_lan already points to, hence the second look at running. The
    // database is closed after the services have been told to stop, since they may still be using
    // it up to that point.
    if (WaiterService *lan = retailLanHelper::appLanServer(); lan && lan->running) lan->closeSocket();
    DBCuisine::db().close();
}

// Goes back in two stages. While the billing screen shows something other than its menu, it
// handles the step itself; from the menu, or with no billing screen, the user is asked about
// leaving.
QCoro::Task<void> HomeScreen::backRequest()
{
    QPointer<HomeScreen> self(this);
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (link && !link->menuShown) {
        link->backClick();
        co_return;
    }
    // Without a billing screen the dialog is opened as for a takeaway order.
    const QString type = link ? link->orderType : QStringLiteral("takeaway");
    const DialogResult r = co_await ExitAppAlert::open(this, type);
    // Just the answer "exit" leaves; other answers and a dismissed dialog keep the screen running.
    if (!self || !r || r->toString() != QLatin1String("exit")) co_return;
    stopEverything();
    auto quit = quitAction();
    if (quit) quit();
}

// --- app bar actions -----------------------------------------------------------

void HomeScreen::setTitleText(const QString &text)
{
    // The billing screen sends its titles here through onTitle; an empty one gives the bar back to
    // the outlet's name. The title is part of appBarKey(), so a new text rebuilds the bar.
    m_title = text.isEmpty() ? m_outletName : text;
    redraw();
}

// Switches between invoice and estimate for takeaway orders; on other order types the tile does
// nothing. The index in the list doubles as the value, 0 for invoice and 1 for estimate, so the
// order of the two texts matters.
QCoro::Task<void> HomeScreen::toggleOrderKind()
{
    QPointer<HomeScreen> self(this);
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    PlaceOrderProvider *provider = PlaceOrderProvider::current();
    if (!link || link->orderType != QLatin1String("takeaway") || !provider) co_return;
    const int current = provider->estimateOrder ? 1 : 0;
    auto *dialog = new CustomListDialog({QStringLiteral("Invoice Order"), QStringLiteral("Estimate Order")}, current,
                                        QStringLiteral("Choose Order"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r || r->typeId() != QMetaType::Int) co_return;
    const int index = r->toInt();
    if (index == current) co_return;
    // Looked up again, because the provider found before the dialog may have been replaced while
    // it was open.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) p->setEstimateOrder(index == 1);
}

// Parks the cart and starts a new order. A cart that may not be parked stays as it is, so the
// reset must not be reached in that case.
QCoro::Task<void> HomeScreen::hold()
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) co_return;
    if (link->orderType != QLatin1String("dinein") && OfferHelper::cartHoldsLines() && !link->updatingDelivery) {
        // These outlets keep no held carts: the button offers only to clear.
        const OutletHelper outlet;
        if (outlet.checktarvellon()) {
            co_await trevkoAlert::openAlertDialog(this, new ClearCart(outlet));
            co_return;
        }
        // A hold asks nothing; a cart that may not be parked stays, and says why.
        if (const QString why = parkRefusal(this); !why.isEmpty()) {
            ScreenFeedback::current().showToast(this, why);
            co_return;
        }
        // The cart has to be parked before resetOrder(), which starts the next order in its place.
        holdCurrentCart();
        link->resetOrder();
        co_return;
    }
    // Dine-in orders, carts without lines and deliveries being updated come here: the order is
    // reset and nothing is parked.
    link->resetOrder();
}

// Opens the list of parked carts; it answers with the chosen row as a map, and leaving it without
// a choice changes nothing.
QCoro::Task<void> HomeScreen::queueRestore()
{
    QPointer<HomeScreen> self(this);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("QueueOrderList"));
    if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return;
    co_await restoreParkedRow(r->toMap());
}

// Rebuilds the cart from a parked row, for the queue list and the drawer alike. Lines are first
// sorted into local lists: plain lines, offer lines, and reward lines that are folded back into
// plain ones. The shared cart is replaced at the end. The row is taken by value, so it lives in
// the coroutine's frame across the awaits.
QCoro::Task<void> HomeScreen::restoreParkedRow(QVariantMap row)
{
    QPointer<HomeScreen> self(this);
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) co_return;
    // The cart it would replace keeps a payment or a sale the master may have stored.
    if (const QString why = SaleRouter::cartHeld(this); !why.isEmpty()) {
        ScreenFeedback::current().showToast(this, why);
        co_return;
    }
    // Empties the present cart before the parked one is read. The link is looked up again
    // afterwards, as the billing screen may have gone during the await.
    co_await link->clearData(false, true);
    if (!self) co_return;
    link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) co_return;

    Json data = rec::parseBoundedOrDiscarded(row.value(QStringLiteral("queuedata")).toString().toStdString());
    // Unreadable or unexpected data becomes an empty list, so the loop is skipped and the cart
    // ends up empty.
    if (!data.is_array()) data = Json::array();
    PlaceOrderProvider *provider = PlaceOrderProvider::current();
    // Without a provider, selling beyond the stock counts as allowed and the stock check below is
    // skipped.
    const bool lowStockPunch = provider ? provider->lowStockPunch : true;
    const bool discountWithoutTax = ItemPunchHelper::discountPriceWithoutTax();
    const Money money = BillAdapter::moneyFor(QPointer<QObject>(this));
    std::vector<DishOrderPojo> cartLines, offerLines;
    std::vector<int64_t> ids;
    std::vector<QString> offerKeys;
    QString lowStock;
    for (const Json &el : data) {
        if (!el.is_object()) continue;
        DishOrderPojo line;
        try {
            line = DishOrderPojo::fromJson(el);
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("parked line unreadable: ") + QString::fromUtf8(e.what()));
            // One broken line is logged and left out; the others are still restored.
            continue;
        }
        BillAdapter::recallDiscount(line, el, discountWithoutTax, money);
        // The cart comes back in the column it was rung up in, whichever
        // switch offered that column.
        if (el.contains("priceTag")) {
            const QString tag = jsonText(el["priceTag"]);
            // An unknown tag leaves the active column alone, and the list is refreshed just when
            // the column really changes. If lines carry different tags, the last one read decides.
            if (PlaceOrderFields::knownPriceTag(tag) && tag != link->activePriceTag) {
                link->activePriceTag = tag;
                link->refreshDishList();
            }
        }
        const bool weighed = line.soldBy.value_or(QString()) == QLatin1String("weight");
        // Stock matters only when selling beyond it is off. A line sold by weight is checked only
        // if its pId equals its uId.
        if (!lowStockPunch && (!weighed || line.pId == line.uId)) {
            std::optional<DishPojo> item;
            try {
                item = DBDishes::getDishData(line.dishid.value_or(QString()), this, link->orderType);
            } catch (const std::exception &) {
                // A failed lookup counts as no item, so the line is kept without a stock check.
                item.reset();
            }
            if (item && item->compositeItemTrackStock.value_or(QString()) == QLatin1String("true")
                && !item->inStock.value_or(QString()).isEmpty()) {
                // The line takes over the stock as it is now, not the figure from when it was
                // parked.
                line.compositeItemTrackStock = item->compositeItemTrackStock;
                line.inStock = item->inStock;
                // With inStock "3", a quantity of 3 stays, while 4 drops the line and adds its
                // name and ":3" to the message. Stock text that is not a number sets no limit.
                const std::optional<double> stock = number(item->inStock);
                // A reward line is checked with the units of the line it joins.
                const double qty = OfferHelper::returnedQty(cartLines, line);
                // As at the billing screen: a quantity may use up the stock;
                // only a line above it is dropped.
                if (stock && qty > *stock) {
                    lowStock += QStringLiteral("\n") + line.dishname.value_or(QString()) + QStringLiteral(":")
                        + *item->inStock;
                    continue;
                }
            }
        }
        // Both helpers see only the lines gathered so far, so the parked order has to be kept:
        // units are given back to lines that came earlier in the data.
        if (OfferHelper::isRewardLine(line)) {
            // The reward's cart backup is not parked: the units go back plain.
            OfferHelper::returnRewardUnits(cartLines, ids, line);
        } else if (const std::optional<QString> key = OfferHelper::parkedOfferKey(line)) {
            // Key and line are added together, so the two lists stay matched by position.
            offerKeys.push_back(*key);
            offerLines.push_back(line);
        } else {
            // Ids and lines also run in step, which is why returnRewardUnits() is given both. A
            // missing or non-numeric dish id is stored as 0.
            ids.push_back(line.dishid.value_or(QString()).toLongLong());
            cartLines.push_back(line);
        }
    }
    // Not awaited: the cart is filled behind the message instead of waiting for it to be closed.
    if (!lowStock.isEmpty()) (void)TrevkoAlert::customAlert(QStringLiteral("Low Stock"), lowStock, this);
    // The four shared lists are replaced with no await in between, so other code on this thread
    // never meets lines without their ids.
    AppConst::dishorederlist = cartLines;
    AppConst::selidlist = ids;
    OfferHelper::offerItemList = offerLines;
    OfferHelper::offerIds = offerKeys;
    // A converted estimate's cart is still its sale: selling it marks it.
    resumeParkedSale(data);
    // Comes last, when the lists and the resumed sale are both in place.
    co_await link->cal();
}

// A failure is only written to the log; the cashier sees no message from here.
QCoro::Task<void> HomeScreen::openCashDrawer()
{
    if (const std::optional<QString> why = co_await kickCashDrawer(this))
        AppConst::printLog(QStringLiteral("cash drawer: ") + *why);
}

// --- More menu -------------------------------------------------------------------

bool HomeScreen::wideScreen() const
{
    const QSize sz = size();
    // Tests the shorter side of this widget, so turning it changes nothing: 1024 by 600 is wide
    // and so is 600 by 1024, while 1280 by 599 is not.
    return std::min(sz.width(), sz.height()) >= 600;
}

// Builds the menu afresh from the provider's settings. The values are also commands: after
// "itemUI_" comes the exact layout name that chooseMenu() saves and that is compared with listType
// here. Without a provider no layout is marked, the column count is 1 and the avatar counts as on.
std::vector<HomeScreen::MenuEntry> HomeScreen::moreMenuEntries() const
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    const QString layout = p ? p->listType : QString();
    const int columns = p ? p->columnListType : 1;
    const bool avatar = p ? p->mlAvatar : true;
    const bool wide = wideScreen();
    std::vector<MenuEntry> e;
    e.push_back({QStringLiteral("store_setup"), QStringLiteral("Store setup"), QStringLiteral("storefront")});
    e.push_back({QStringLiteral("lan_mode"), QStringLiteral("LAN terminal mode"), QStringLiteral("lan")});
    QString list = trevko::tr(QStringLiteral("txt_list"));
    // On a wide screen the entry shows the column count, because openMoreMenu() turns it into a
    // submenu for choosing one.
    if (wide) list += QStringLiteral(": ") + QString::number(columns);
    e.push_back({QStringLiteral("itemUI_list"), list, QStringLiteral("list"), layout == QLatin1String("list")});
    e.push_back({QStringLiteral("itemUI_grid"), trevko::tr(QStringLiteral("txt_grid")), QStringLiteral("grid_view"),
                 layout == QLatin1String("grid")});
    e.push_back({QStringLiteral("itemUI_gridImg"), trevko::tr(QStringLiteral("txt_grid_with_image")),
                 QStringLiteral("dashboard"), layout == QLatin1String("gridImg")});
    QString modern = QStringLiteral("Modern List");
    if (wide) modern = QStringLiteral("Modern List: ") + QString::number(columns);
    e.push_back({QStringLiteral("itemUI_modernList"), modern, QStringLiteral("format_list_bulleted"),
                 layout == QLatin1String("modernList")});
    // Wide screens have this switch in the Modern List submenu. Here it appears only while that
    // layout is active, so chooseMenu() need not change the layout with it.
    if (!wide && layout == QLatin1String("modernList"))
        e.push_back({QStringLiteral("itemUI_modernList_avatar"),
                     avatar ? QStringLiteral("List Avatar: On") : QStringLiteral("List Avatar: Off"),
                     QStringLiteral("account_circle")});
    e.push_back({QStringLiteral("itemUI_modernGrid"), QStringLiteral("Modern Grid"), QStringLiteral("grid_4x4"),
                 layout == QLatin1String("modernGrid")});
    e.push_back({QStringLiteral("itemUI_modernGridImg"), QStringLiteral("Modern Grid + Image"),
                 QStringLiteral("auto_awesome_mosaic"), layout == QLatin1String("modernGridImg")});
    if (p && p->allowOpenCashDrawer)
        e.push_back({QStringLiteral("open_drawer"), trevko::tr(QStringLiteral("open_cash_register")),
                     QStringLiteral("point_of_sale")});
    return e;
}

// The number at the end of the value is the choice itself: chooseListColumn() reads it back from
// "itemUI_list_2" as "2".
std::vector<HomeScreen::MenuEntry> HomeScreen::listColumnEntries() const
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    const int columns = p ? p->columnListType : 1;
    std::vector<MenuEntry> e;
    // Two columns at most in portrait, three in landscape, by the orientation last seen in
    // redraw().
    const int last = m_portrait ? 2 : 3;
    for (int n = 1; n <= last; ++n)
        e.push_back({QStringLiteral("itemUI_list_%1").arg(n), QString::number(n), QString(), columns == n});
    return e;
}

// The avatar switch must stay third, since openMoreMenu() draws its separator before index 2. The
// column setting is shared with the plain list, so a count of 3 chosen there leaves both columns
// unmarked here.
std::vector<HomeScreen::MenuEntry> HomeScreen::modernListEntries() const
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    const int columns = p ? p->columnListType : 1;
    const bool avatar = p ? p->mlAvatar : true;
    return {{QStringLiteral("itemUI_modernList_1"), QStringLiteral("1 column"), QString(), columns == 1},
            {QStringLiteral("itemUI_modernList_2"), QStringLiteral("2 columns"), QString(), columns == 2},
            {QStringLiteral("itemUI_modernList_avatar"),
             avatar ? QStringLiteral("Avatar: On") : QStringLiteral("Avatar: Off"), QString()}};
}

// Saves the column count and, if needed, the plain list layout. The configuration is reloaded only
// when something differs, so picking the current entry again costs no reload.
QCoro::Task<void> HomeScreen::chooseListColumn(QString value)
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    // Takes the part after the last underscore: "itemUI_list_3" gives "3".
    const QString n = value.section(QLatin1Char('_'), -1);
    bool changed = false;
    KeyConst::saveString(QStringLiteral("columnlistType"), n);
    if (!p || n.toInt() != p->columnListType) changed = true;
    if (!p || p->listType != QLatin1String("list")) {
        KeyConst::saveString(QStringLiteral("listType"), QStringLiteral("list"));
        changed = true;
    }
    if (changed) co_await reloadConfig();
}

// Choosing a column or flipping the avatar also makes the modern list the active layout, as its
// submenu is on offer while another layout is in use.
QCoro::Task<void> HomeScreen::chooseModernList(QString value)
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    bool changed = false;
    if (value == QLatin1String("itemUI_modernList_avatar")) {
        // Flips the value the provider holds at present; without a provider it counts as on and is
        // saved as off.
        KeyConst::saveVal(QStringLiteral("ml_avatar"), !(p ? p->mlAvatar : true));
        changed = true;
    } else {
        const QString n = value.section(QLatin1Char('_'), -1);
        KeyConst::saveString(QStringLiteral("columnlistType"), n);
        if (!p || n.toInt() != p->columnListType) changed = true;
    }
    if (!p || p->listType != QLatin1String("modernList")) {
        KeyConst::saveString(QStringLiteral("listType"), QStringLiteral("modernList"));
        changed = true;
    }
    if (changed) co_await reloadConfig();
}

// Carries out an entry of the More menu that has no submenu. A value it does not know is ignored.
QCoro::Task<void> HomeScreen::chooseMenu(QString value)
{
    QPointer<HomeScreen> self(this);
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    if (value == QLatin1String("store_setup")) {
        co_await openWizard();
    } else if (value == QLatin1String("lan_mode")) {
        co_await retailLanHelper::showLanTerminalModeDialog(this);
        // The LAN server may have been started in the dialog; redraw() then takes it over and
        // passes it to the billing screen.
        if (self) redraw();
    } else if (value == QLatin1String("open_drawer")) {
        co_await openCashDrawer();
    } else if (value == QLatin1String("itemUI_modernList_avatar")) {
        // Has to be tested before the general prefix below, which would otherwise save
        // "modernList_avatar" as a layout.
        KeyConst::saveVal(QStringLiteral("ml_avatar"), !(p ? p->mlAvatar : true));
        co_await reloadConfig();
    } else if (value.startsWith(QLatin1String("itemUI_"))) {
        // Drops the seven characters of "itemUI_", so "itemUI_gridImg" becomes "gridImg". The
        // active layout chosen again causes no reload.
        const QString layout = value.mid(7);
        if (!p || layout != p->listType) {
            KeyConst::saveString(QStringLiteral("listType"), layout);
            co_await reloadConfig();
        }
    }
}

// Creates a new menu each time, so its marks and texts match the current settings. popup() returns
// at once, and the choice arrives later through the actions.
void HomeScreen::openMoreMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("moreMenu"));
    // The menu is a child of the screen, so without this each opening would leave one more behind
    // until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<HomeScreen> self(this);
    const bool wide = wideScreen();
    auto style = [](QAction *a, bool current) {
        QFont f = a->font();
        f.setPointSize(14);
        f.setBold(current);
        a->setFont(f);
    };
    for (const MenuEntry &entry : moreMenuEntries()) {
        const QString value = entry.value;
        if (wide && (value == QLatin1String("itemUI_list") || value == QLatin1String("itemUI_modernList"))) {
            QMenu *sub = menu->addMenu(entry.text);
            const bool list = value == QLatin1String("itemUI_list");
            const auto subEntries = list ? listColumnEntries() : modernListEntries();
            for (size_t i = 0; i < subEntries.size(); ++i) {
                if (!list && i == 2) sub->addSeparator();
                QAction *a = sub->addAction(subEntries[i].text);
                a->setObjectName(subEntries[i].value);
                style(a, subEntries[i].current);
                const QString v = subEntries[i].value;
                // The value is copied into the handler, because the list of entries is gone by the
                // time the user picks one.
                connect(a, &QAction::triggered, this, [self, v, list] {
                    if (!self) return;
                    if (list) (void)self->chooseListColumn(v);
                    else (void)self->chooseModernList(v);
                });
            }
            continue;
        }
        QAction *a = menu->addAction(trevko::icon(entry.icon, 20, entry.current ? trevko::baseColor() : QColor(Qt::gray)),
                                     entry.text);
        a->setObjectName(value);
        style(a, entry.current);
        connect(a, &QAction::triggered, this, [self, value] {
            if (self) (void)self->chooseMenu(value);
        });
    }
    // Found by name because the bar, and the button with it, is rebuilt from time to time; old
    // bars are unparented at once, so this finds the present one. Without a button the menu opens
    // near the top right corner.
    QWidget *anchor = findChild<QWidget *>(QStringLiteral("moreBtn"));
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(width() - 200, 56)));
}

// Gives the drawer its ways back into this screen. The callbacks may be called after the screen
// has been replaced, so they test the pointer first.
void HomeScreen::openDrawerMenu()
{
    QPointer<HomeScreen> self(this);
    HomeDrawer::open(
        this,
        [self] {
            if (!self) return;
            if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) (void)link->initScreen();
            self->redraw();
        },
        [self] {
            if (self) (void)self->logout();
        },
        [self](bool onlysettings) {
            if (self) (void)self->syncData(onlysettings);
        });
}

// --- drawing -------------------------------------------------------------------------

QWidget *HomeScreen::actionTile(const QString &name, const QString &icon, const QString &label, const QString &bg)
{
    // The parent is m_appBar, so buildAppBar() has to set that member before it asks for a tile.
    auto *b = new QToolButton(m_appBar);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(trevko::icon(icon, 18, Qt::white));
    b->setIconSize(QSize(18, 18));
    b->setText(label);
    b->setMinimumWidth(72);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:white;font-size:10pt;border:none;"
                                    "border-left:1px solid rgba(255,255,255,0.6);padding:4px 8px;}")
                         .arg(bg));
    // Must remain a QToolButton: callers cast the returned pointer back without a check to connect
    // its click.
    return b;
}

// The screen's width less 420, but at least 120: a width of 1024 leaves 604, and a width of 500
// gives 120 instead of 80.
int HomeScreen::titleRoom() const { return std::max(120, width() - 420); }

// Gathers what buildAppBar() draws from, so redraw() can keep the present bar while the key is
// unchanged. A new input to the bar must be added here too, or its changes will not show. The
// separator keeps neighbouring texts apart, so "ab","c" and "a","bc" give different keys.
QString HomeScreen::appBarKey() const
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    const QChar sep(0x1f);
    return QStringList{trevko::baseColor().name(), m_title, QString::number(titleRoom()), s("username"),
                       QString::number(m_loaded), QString::number(p && p->estimateOrder), QString::number(m_portrait),
                       trevko::tr(QStringLiteral("txt_menu")), trevko::tr(QStringLiteral("item_queue")),
                       trevko::tr(QStringLiteral("txt_hold"))}
        .join(sep);
}

QWidget *HomeScreen::buildAppBar()
{
    const QString dark = trevko::baseColor().name();
    auto *bar = new QFrame(this);
    // Set before the tiles are made, as actionTile() uses it for their parent.
    m_appBar = bar;
    bar->setObjectName(QStringLiteral("homeAppBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#homeAppBar{background:%1;}").arg(dark));
    bar->setFixedHeight(60);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 0, 0, 0);
    h->setSpacing(0);
    auto *menuBtn = new QToolButton(bar);
    menuBtn->setObjectName(QStringLiteral("drawerBtn"));
    menuBtn->setAccessibleName(trevko::tr(QStringLiteral("txt_menu")));
    menuBtn->setIcon(trevko::icon(QStringLiteral("menu"), 24, Qt::white));
    menuBtn->setIconSize(QSize(24, 24));
    menuBtn->setAutoRaise(true);
    menuBtn->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0 12px;}"));
    connect(menuBtn, &QToolButton::clicked, this, &HomeScreen::openDrawerMenu);
    h->addWidget(menuBtn);

    auto *titleCol = new QVBoxLayout;
    titleCol->setSpacing(2);
    auto *title = new QLabel(m_title, bar);
    title->setObjectName(QStringLiteral("homeTitle"));
    // One line, shrinking from 18 to 12 pt to fit.
    QFont f = title->font();
    const int room = titleRoom();
    int pt = 18;
    // Sizes 18 down to 13 are measured and the first that fits is taken. If none does, the loop
    // ends at 12, which is used without measuring.
    for (; pt > 12; --pt) {
        f.setPointSize(pt);
        if (QFontMetrics(f).horizontalAdvance(m_title) <= room) break;
    }
    f.setPointSize(pt);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color:white;"));
    titleCol->addWidget(title);
    const QString user = s("username");
    // With no user name stored there is no chip, and so no way to switch users from the bar.
    if (!user.isEmpty()) {
        auto *chip = new QPushButton(bar);
        chip->setObjectName(QStringLiteral("userChip"));
        chip->setIcon(trevko::icon(QStringLiteral("person"), 12, Qt::white));
        chip->setText(trevko::literalText(QFontMetrics(chip->font()).elidedText(user, Qt::ElideRight, 180)));
        chip->setStyleSheet(QStringLiteral("QPushButton{color:white;background:rgba(255,255,255,0.15);border-radius:9px;"
                                           "padding:1px 8px;font-size:11px;text-align:left;}"));
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QPointer<HomeScreen> self(this);
        connect(chip, &QPushButton::clicked, this, [self] {
            if (self) (void)self->userSwitch();
        });
        titleCol->addWidget(chip, 0, Qt::AlignLeft);
    }
    // The stretch gives the title column the spare width and keeps the tiles at the right edge.
    h->addLayout(titleCol, 1);

    QPointer<HomeScreen> self(this);
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    // Left out until the outlet is read. One name serves both looks, so the tile can be found
    // whichever kind is active.
    if (m_loaded) {
        const bool estimate = p && p->estimateOrder;
        QWidget *kind = estimate ? actionTile(QStringLiteral("orderKindBtn"), QStringLiteral("receipt_long"),
                                              QStringLiteral("Estimate\nOrder"), QStringLiteral("#00BCD4"))
                                 : actionTile(QStringLiteral("orderKindBtn"), QStringLiteral("receipt"),
                                              QStringLiteral("Invoice\nOrder"), dark);
        connect(static_cast<QToolButton *>(kind), &QToolButton::clicked, this, [self] {
            if (self) (void)self->toggleOrderKind();
        });
        h->addWidget(kind);
    }
    // Portrait has no queue tile. The orientation is part of appBarKey(), so turning the window
    // adds or removes it.
    if (!m_portrait) {
        auto *queue = static_cast<QToolButton *>(
            actionTile(QStringLiteral("queueBtn"), QStringLiteral("list"), trevko::tr(QStringLiteral("item_queue")), dark));
        connect(queue, &QToolButton::clicked, this, [self] {
            if (self) (void)self->queueRestore();
        });
        h->addWidget(queue);
    }
    auto *holdBtn = static_cast<QToolButton *>(actionTile(QStringLiteral("holdBtn"), QStringLiteral("pause"),
                                                          trevko::tr(QStringLiteral("txt_hold")).toUpper(), dark));
    connect(holdBtn, &QToolButton::clicked, this, [self] {
        if (self) (void)self->hold();
    });
    h->addWidget(holdBtn);
    auto *more = static_cast<QToolButton *>(
        actionTile(QStringLiteral("moreBtn"), QStringLiteral("more_vert"), QStringLiteral("More"), dark));
    connect(more, &QToolButton::clicked, this, &HomeScreen::openMoreMenu);
    h->addWidget(more);
    return bar;
}

// Ties the billing screen to this one without letting it hold a dangling pointer: the callbacks do
// nothing once the home screen is gone.
PlaceOrderCallbacks HomeScreen::billingCallbacks()
{
    QPointer<HomeScreen> self(this);
    PlaceOrderCallbacks cb;
    cb.onTitle = [self](const QString &t) {
        if (self) self->setTitleText(t);
    };
    cb.onLogout = [self] {
        if (self) (void)self->logout();
    };
    // Copied as it stands now and possibly null. A prepared screen gets uploader and server later
    // through unpark(), and redraw() hands on a server that appears after that.
    cb.waiterService = m_lan;
    cb.onRefresh = [self] {
        if (self) self->redraw();
    };
    cb.uploadService = m_uploader;
    cb.onSync = [self](bool onlysettings) {
        if (self) (void)self->syncData(onlysettings);
    };
    return cb;
}

// Provides the billing widget once, from the first source that applies: the installed factory, the
// screen prepared during the delay, or a new PlaceOrder. A factory may return null, so redraw()
// tests the result again.
void HomeScreen::ensureBilling()
{
    if (m_billing) return;
    if (billingFactory()) {
        m_billing = billingFactory()(this);
    } else if (m_parked) {
        // Made during the delay: from now on it is the billing screen.
        PlaceOrder *billing = m_parked;
        // Handed over, not shared: from here m_billing alone refers to the widget. It was created
        // with this screen as its parent, so the setParent() at the end is not needed.
        m_parked = nullptr;
        billing->unpark(m_uploader, m_lan);
        m_billing = billing;
        return;
    } else {
        auto *billing = new PlaceOrder(billingCallbacks());
        // The category menu, item grid, search list and cart line tiles.
        itemarea::install(billing);
        m_billing = billing;
    }
    if (m_billing) m_billing->setParent(this);
}

// Builds the billing screen ahead of time while the spinner is up, so that less is left to do when
// the services start. It is an optional step: if a condition fails, ensureBilling() makes the
// widget later.
void HomeScreen::parkBilling()
{
    // Once the uploader exists redraw() makes the billing widget itself, and a prepared one would
    // come too late. An installed factory supplies its own widget, so nothing is prepared for it.
    if (m_billing || m_parked || m_uploader || m_menuUi.isEmpty() || m_noCatalogue || billingFactory() || !m_progress ||
        !m_progress->isVisible())
        return;
    // Its links, listener and start wait for the hand-over; what is built
    // now is what the billing screen would build then.
    auto *billing = new PlaceOrder(billingCallbacks(), this, PlaceOrder::Parked{});
    itemarea::install(billing);
    // The widget is in no layout yet, so it borrows the spinner's place; prepare() then works at
    // the size it will have on show.
    billing->setGeometry(m_progress->geometry());
    billing->prepare();
    // The grid's fonts, which its first tiles would load.
    MenuDishDelegate::warmUp();
    m_parked = billing;
    startupMark::step("billing screen prepared");
}

// Waits for the spinner's first paint and then starts the early build, so the user sees the
// spinner before the thread gets busy.
bool HomeScreen::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_progress.data() && e->type() == QEvent::Paint) {
        // One paint is enough; the filter would otherwise start the build again with each frame.
        // The zero timer lets this paint finish first, and the event itself is passed on.
        watched->removeEventFilter(this);
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->parkBilling();
        });
    }
    return QWidget::eventFilter(watched, e);
}

// Brings the widgets in line with the members and may be called at any time. The bar is rebuilt
// only when its key changes, the notice on each call. Below them stands nothing without a menu_ui,
// the spinner without an uploader, and the billing widget otherwise.
void HomeScreen::redraw()
{
    if (m_noCatalogue) {
        drawNoCatalogue();
        return;
    }
    // A square counts as portrait; resizeEvent() uses the same test.
    m_portrait = width() <= height();
    m_type4Notice = trevko::tr(QStringLiteral("type4_alert_msg"));
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    m_cashDrawerAllowed = p && p->allowOpenCashDrawer;
    // Taken over the first time it is seen running and kept after that. A billing screen built
    // earlier did not know it, so it is given the server here; a factory's widget that is no
    // PlaceOrder is passed over.
    if (!m_lan) {
        WaiterService *lan = retailLanHelper::appLanServer();
        if (lan && lan->running) {
            m_lan = lan;
            if (auto *billing = qobject_cast<PlaceOrder *>(m_billing.data())) billing->state().callbacks.waiterService = lan;
        }
    }

    const QString barKey = appBarKey();
    // Keeping an unchanged bar also keeps the button under the pointer, so a redraw in the middle
    // of a click does not take it away.
    if (!m_appBar || barKey != m_appBarKey) {
        if (m_appBar) {
            // Out of the tree at once; deleted once the tap that redrew is over.
            m_root->removeWidget(m_appBar);
            m_appBar->hide();
            m_appBar->setParent(nullptr);
            m_appBar->deleteLater();
        }
        m_root->insertWidget(0, buildAppBar());
        m_appBarKey = barKey;
    }
    if (m_notice) {
        m_root->removeWidget(m_notice);
        m_notice->setParent(nullptr);
        m_notice->deleteLater();
    }
    if (p && p->businessType == QLatin1String("4")) {
        auto *bar = new QLabel(m_type4Notice, this);
        bar->setObjectName(QStringLiteral("type4Notice"));
        bar->setAlignment(Qt::AlignCenter);
        bar->setStyleSheet(QStringLiteral("background:#D32F2F;color:white;padding:6px;"));
        m_notice = bar;
        // The bar holds index 0, so 1 places the notice between it and the content.
        m_root->insertWidget(1, bar);
    }
    if (m_root->indexOf(m_area) < 0) m_root->addLayout(m_area, 1);

    if (m_menuUi.isEmpty()) {
        if (m_progress) m_progress->hide();
        // Hidden, not deleted, so the billing widget and what it holds are still there when it is
        // shown again.
        if (m_billing) m_billing->hide();
    } else if (!m_uploader) {
        if (!m_progress) {
            m_progress = TrevkoProgress::CustProgress(this);
            m_progress->setObjectName(QStringLiteral("homeProgress"));
            m_area->addWidget(m_progress, 1);
        }
        m_progress->show();
        // Arms the early build once for the screen's life; further redraws during the delay do not
        // install the filter again.
        if (!m_parkArmed && !billingFactory()) {
            m_parkArmed = true;
            m_progress->installEventFilter(this);
        }
    } else {
        if (m_progress) m_progress->hide();
        if (!m_billing) {
            ensureBilling();
            // Added to the layout only when it is created; later redraws just show it.
            if (m_billing) m_area->addWidget(m_billing, 1);
        }
        if (m_billing) m_billing->show();
    }
}

// The layouts handle ordinary resizing. A redraw is needed only when the orientation flips, as the
// queue tile depends on it.
void HomeScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const bool portrait = width() <= height();
    if (portrait != m_portrait) redraw();
}

// Qt's Back key is taken here and accepted, so it does not travel on to the parent. The request
// runs detached, since it may wait for a dialog; other keys get the default handling.
void HomeScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Back) {
        (void)backRequest();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
