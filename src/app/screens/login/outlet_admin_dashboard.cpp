/*
 * Shows the outlet's admin menu as a grid and puts a check in front of some of its entries. The
 * page is first drawn without entries; once the event loop runs, the settings are read, and a
 * moment later menuSetup builds the menu and draws again. redraw rebuilds the whole page from the
 * title, business id and menu members, so a change to these shows only after another redraw. The
 * gates are coroutines that wait for a dialog or a download and push the route only if the page
 * still exists and the check passed.
 */
#include "screens/login/outlet_admin_dashboard.h"

#include "apis/api_response.h"
#include "apis/cuisine_dish_api.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/clock.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "ui/common/routegenerator.h"
#include "screens/login/outlet_login.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_page_parts.h"
#include "ui/common/trevko_theme.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

void OutletAdminDashboard::registerRoute()
{
    RouteGenerator::registerScreen(QStringLiteral("OutletAdminDashboard"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new OutletAdminDashboard); });
}

namespace {
const bool g_registered = (OutletAdminDashboard::registerRoute(), true);
} // namespace

OutletAdminDashboard::OutletAdminDashboard(QWidget *parent)
    : DashboardPage(QStringLiteral("OutletAdminDashboard"), parent)
{
    // Takes the focus so that Escape reaches it.
    setFocusPolicy(Qt::StrongFocus);
    redraw();
    // Queued, so it runs after construction, when the creator has had a chance to connect to the
    // signals. With this as the context object, the call is dropped if the page is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            loadSettings();
            // The pointer is passed as a parameter, not captured: parameters are copied into the
            // coroutine's frame, while captures would die with this temporary lambda at the first
            // wait.
            [](QPointer<OutletAdminDashboard> self) -> QCoro::Task<void> {
                co_await Clock::current().delay(std::chrono::milliseconds(10));
                if (self) self->menuSetup();
            }(this);
        },
        Qt::QueuedConnection);
}

void OutletAdminDashboard::loadSettings()
{
    m_businessId = KeyConst::retriveString(QStringLiteral("business_id"));
    m_waiterId = KeyConst::retriveString(QStringLiteral("waiterid"));
    m_title = signIn::tr(QStringLiteral("item_admin")).toUpper() + QLatin1Char('-') +
              KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_settingsRead = true;
    redraw();
}

QCoro::Task<void> OutletAdminDashboard::menuSetup()
{
    // The menu decides with the signed-in user id.
    if (!m_settingsRead) loadSettings();
    const bool itemMaster = KeyConst::retriveVal(QStringLiteral("item_master"));
    // An empty id means no staff user is signed in. Only then is the logout entry added, and in
    // the short menu the reports entry too.
    const bool noUser = m_waiterId.isEmpty();
    std::vector<Model> menu;
    auto add = [&](const QString &title, const char *image, std::function<void()> action) {
        menu.push_back(Model{title, QString::fromLatin1(image), std::move(action)});
    };
    // The closure keeps only the pointer, so the route must be a string literal or something else
    // that outlives the menu.
    auto open = [](const char *route) { return [route] { signIn::push(QString::fromLatin1(route)); }; };
    if (m_helper.checktarvellon()) {
        if (noUser) add(signIn::tr(QStringLiteral("item_reports")), "ui/report.png", open("ReportMaster"));
        add(signIn::tr(QStringLiteral("audit_stock")), "ui/cart.png", open("AuditStockScreen"));
    } else {
        add(signIn::tr(QStringLiteral("item_profile")), "ui/profile.png", open("Profile"));
        add(signIn::tr(QStringLiteral("txt_settings")), "ui/setting.png", open("ChangePassword"));
        add(signIn::tr(QStringLiteral("item_reports")), "ui/report.png", [this] { reportGate(); });
        if (itemMaster)
            add(signIn::tr(QStringLiteral("item_master")), "ui/list.png", [this] { passwordGate(QStringLiteral("ItemMaster")); });
        add(signIn::tr(QStringLiteral("inventory")), "ui/cart.png", open("InvMgm"));
        add(signIn::tr(QStringLiteral("barcode_print")), "ui/print.png", [this] { catalogueCheck(QStringLiteral("BarcodePrint")); });
        add(QStringLiteral("ESC/POS Label Printer"), "ui/print.png", [this] { catalogueCheck(QStringLiteral("EscposPrint")); });
        add(QStringLiteral("Design & Print Label"), "ui/print.png", open("LabelDesigner"));
        add(signIn::tr(QStringLiteral("help")), "ui/help.png", [this] { m_helper.help(); });
    }
    // Leaving for the outlet dashboard; the outlet stays signed in.
    if (noUser) add(signIn::tr(QStringLiteral("logout")), "ui/logout.png", [] { signIn::replaceAll(QStringLiteral("OutletDashboard")); });
    m_menu = std::move(menu);
    redraw();
    // Sent after redraw, so a listener finds the grid already filled.
    emit menuReady();
    // Nothing here waits, so this statement is what makes the function a coroutine and supplies
    // its Task.
    co_return;
}

// Opens the route directly when "askpin" is off; otherwise the login dialog has to answer true
// first.
QCoro::Task<void> OutletAdminDashboard::passwordGate(QString route)
{
    QPointer<OutletAdminDashboard> self(this);
    if (KeyConst::retriveVal(QStringLiteral("askpin"))) {
        DialogResult r = co_await trevkoAlert::openAlertDialog(this, new OutletLoginDialog);
        // A dialog closed without an answer and an answer of false both end here, as does a page
        // deleted meanwhile.
        if (!self || !r || !r->toBool()) co_return;
    }
    signIn::push(route);
}

QCoro::Task<void> OutletAdminDashboard::reportGate()
{
    QPointer<OutletAdminDashboard> self(this);
    // Only the exact text "enable" asks for the PIN; an empty or other value opens the reports at
    // once.
    if (KeyConst::retriveString(QStringLiteral("pin_report_status")) == QLatin1String("enable")) {
        // The report PIN pad checks the stored `pin_report` itself.
        RouteMap arg;
        arg[QStringLiteral("title")] = signIn::tr(QStringLiteral("please_type_your_password"));
        arg[QStringLiteral("pinKey")] = QStringLiteral("pin_report");
        arg[QStringLiteral("cardReader")] = false;
        DialogResult r = co_await signIn::openNamedDialog(this, QStringLiteral("PinLoginDialog"), arg);
        if (!self || !r || !r->toBool()) co_return;
    }
    signIn::push(QStringLiteral("ReportMaster"));
}

// Makes sure the local database has dishes before a label page opens. One stored dish is enough to
// skip the download; otherwise cuisines and then dishes are fetched.
QCoro::Task<void> OutletAdminDashboard::catalogueCheck(QString route)
{
    QPointer<OutletAdminDashboard> self(this);
    if (DBDishes::getDishCount() >= 1) {
        signIn::push(route);
        co_return;
    }
    TrevkoProgress::showProgress(this);
    // Data comes as a JSON array, so an object is treated as a failure. Code 101 gets the
    // no-network message, and other codes just close the progress. Uses this, so it may be called
    // only after the self check.
    auto failed = [this](const Json &reply) {
        if (rec::textForm(reply.contains("success") ? reply["success"] : Json()) == QLatin1String("101"))
            signIn::toast(this, signIn::tr(QStringLiteral("api_no_net_msg")));
        TrevkoProgress::hideProgress(this);
    };
    const Json cuisines = co_await cuisineDishAPI::getCuisines();
    if (!self) co_return;
    if (cuisines.is_object()) {
        failed(cuisines);
        co_return;
    }
    if (cuisines.is_array()) {
        // The old rows go only once a new list has arrived, so a failed request leaves them in
        // place.
        DBCuisine::deleteAll();
        for (const Json &c : cuisines) DBCuisine::addCuisine(CuisinePojo::fromJson(c));
    }
    const Json dishes = co_await cuisineDishAPI::getDishes();
    if (!self) co_return;
    if (dishes.is_object()) {
        failed(dishes);
        co_return;
    }
    // Unlike the cuisines, an empty dish list does not clear the table, and the route is still
    // opened below.
    if (dishes.is_array() && !dishes.empty()) {
        DBDishes::deleteAll();
        DBDishes::addDishes(dishes);
    }
    TrevkoProgress::hideProgress(this);
    co_await Clock::current().delay(std::chrono::milliseconds(100));
    if (!self) co_return;
    signIn::push(route);
}

void OutletAdminDashboard::goBack()
{
    Navigator *nav = Navigator::root();
    // Pops only when this page is on top with another beneath it. In other cases, such as being
    // the sole route, the outlet dashboard replaces everything, so the user is not left without a
    // page.
    if (nav && nav->depth() > 1 && nav->topPage() == this) {
        trevkoNav::pop(this);
        return;
    }
    signIn::replaceAll(QStringLiteral("OutletDashboard"));
}

void OutletAdminDashboard::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        // Accepting the key stops it from travelling on to a parent widget that might act on it as
        // well.
        e->accept();
        goBack();
        return;
    }
    DashboardPage::keyPressEvent(e);
}

void OutletAdminDashboard::redraw()
{
    QVBoxLayout *col = newPage();
    // The old grid belonged to the page being replaced. The pointer stays null if no column is
    // returned below.
    m_grid = nullptr;
    col->setSpacing(0);
    auto *share = new QToolButton(m_page);
    share->setObjectName(QStringLiteral("shareButton"));
    share->setAutoRaise(true);
    share->setIcon(trevko::icon(QStringLiteral("share"), 22, Qt::white));
    connect(share, &QToolButton::clicked, this, [this] { m_helper.shareApp(); });
    QWidget *bar = dashboardBar(m_title, m_businessId, {share}, m_page);
    auto *back = trevkoParts::backArrow(this, bar, [this] { goBack(); });
    // Index 0 puts the arrow ahead of what dashboardBar has already placed in the row.
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout())) row->insertWidget(0, back);
    col->addWidget(bar);
    if (QVBoxLayout *c = dashboardColumn(col, m_page, this, m_menu.empty(), QStringLiteral("adminBody"))) {
        m_grid = new MenuGrid(1.2, 0.95, 1.1, 10, c->parentWidget());
        m_grid->setEntries(m_menu);
        c->addWidget(m_grid);
        c->addStretch(1);
        auto *foot = new QWidget(m_page);
        auto *f = new QVBoxLayout(foot);
        f->setContentsMargins(12, 8, 12, 12);
        f->addWidget(contactBanner(&m_helper, this));
        // Added to the page's column and not to c, so the contact banner sits below the menu's
        // column instead of inside it.
        col->addWidget(foot);
    }
    showPage();
    emit redrawn();
}
