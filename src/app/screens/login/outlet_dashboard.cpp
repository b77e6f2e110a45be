/*
 * Builds the outlet's start page in stages and starts each flow that leaves it. The constructor
 * draws a bare page. A queued call then loads the stored settings, and a short delay later the
 * menu is built and the server is asked about catalogue data and care numbers. Each stage changes
 * members and calls redraw(), which rebuilds the whole page from them, so a member changed without
 * a redraw does not show. The waiting flows hold a QPointer to the page and stop if it was
 * destroyed meanwhile. The contact banner and app bar builders sit outside the unnamed namespace,
 * so another dashboard can link to them.
 */
#include "screens/login/outlet_dashboard.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "apis/master_api.h"
#include "apis/waiter_api.h"
#include "database/db_waiter.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "services/app_scope.h"
#include "provider/pelmar_app_model.h"
#include "ui/common/routegenerator.h"
#include "screens/login/outlet_login.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

void OutletDashboard::registerRoute()
{
    // The first route value is the staff list and the second a route to open on top. The pointer
    // form of any_cast gives null on a type mismatch instead of throwing, so a missing, empty or
    // differently typed value leaves the default: no users, no route.
    RouteGenerator::registerScreen(QStringLiteral("OutletDashboard"), [](const RouteTarget &t) {
        std::vector<Waiter> users;
        QString route;
        if (t.values.size() > 0)
            if (const auto *l = std::any_cast<std::vector<Waiter>>(&t.values[0])) users = *l;
        if (t.values.size() > 1)
            if (const auto *s = std::any_cast<QString>(&t.values[1])) route = *s;
        return std::unique_ptr<QWidget>(new OutletDashboard(std::move(users), std::move(route)));
    });
}

namespace {
// The comma expression runs the registration while this file's statics are initialised and yields
// true, so no other code has to call registerRoute().
const bool g_registered = (OutletDashboard::registerRoute(), true);

// A frame that acts as a button: it runs the given function on a left click and ignores the click
// when that function is empty.
class Tappable : public QFrame {
public:
    Tappable(std::function<void()> tap, QWidget *parent) : QFrame(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must still be inside the frame, so pressing, dragging off and letting go
        // cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap) m_tap();
    }

private:
    std::function<void()> m_tap;
};

QToolButton *barAction(const QString &name, const QString &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(trevko::icon(icon, 22, Qt::white));
    return b;
}

} // namespace

// The contact banner both dashboards end with.
QWidget *contactBanner(OutletHelper *helper, QWidget *context)
{
    // The handler keeps the raw `helper` pointer, so the helper must live as long as the banner
    // can be tapped. OutletDashboard passes its own member, which meets this. `context` is the
    // first parent and the widget handed to contactUs(); adding the banner to a layout later may
    // give it another parent.
    auto *banner = new Tappable([helper, context] { helper->contactUs(context); }, context);
    banner->setObjectName(QStringLiteral("contactBanner"));
    // The selector names the object, so the background and rounding stay off the labels inside the
    // banner.
    banner->setStyleSheet(QStringLiteral("#contactBanner { background: %1; border-radius: 10px; }").arg(trevko::css(trevko::orange())));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    auto *icon = new QLabel(banner);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("headset_mic"), 22, Qt::white));
    row->addWidget(icon);
    auto *text = new QLabel(signIn::tr(QStringLiteral("any_query_or_questions_write_us_we_would_love_to_hear_from_you")), banner);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    row->addWidget(text, 1);
    return banner;
}

// The app bar of both dashboards: the title, the business id under it.
QWidget *dashboardBar(const QString &title, const QString &businessId, const QList<QWidget *> &actions, QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setMinimumHeight(56);
    bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(signIn::appBarColour()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 8, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *t = new QLabel(title, bar);
    t->setObjectName(QStringLiteral("title"));
    t->setStyleSheet(QStringLiteral("color: white; font-size: 16pt; font-weight: 600;"));
    texts->addWidget(t);
    // The id is still empty on the first draw, before loadSettings() has run, and the bar then
    // holds the title alone.
    if (!businessId.isEmpty()) {
        auto *id = new QLabel(signIn::tr(QStringLiteral("business_id")) + QStringLiteral(": ") + businessId, bar);
        id->setObjectName(QStringLiteral("businessId"));
        id->setStyleSheet(QStringLiteral("color: rgba(255,255,255,210); font-size: 9pt;"));
        texts->addWidget(id);
    }
    row->addLayout(texts, 1);
    for (QWidget *a : actions) {
        // The buttons arrive with another parent, the page in redraw(). From here the bar owns
        // them and deletes them with itself.
        a->setParent(bar);
        row->addWidget(a);
    }
    return bar;
}

OutletDashboard::OutletDashboard(std::vector<Waiter> users, QString route, QWidget *parent)
    : DashboardPage(QStringLiteral("OutletDashboard"), parent), m_users(std::move(users)), m_route(std::move(route))
{
    // Draws at once from the default title and an empty menu, so there is a page to show before
    // any setting is read.
    redraw();
    // Once the page is on the navigator: the settings, then (10 ms on) the
    // menu and the data check, neither waiting for the other.
    QMetaObject::invokeMethod(
        this,
        [this] {
            loadSettings();
            // The page is passed as a parameter, not captured: a coroutine keeps its parameters in
            // its own frame, while captures would die with the temporary lambda at the first
            // suspension. The QPointer turns null if the page is destroyed during the delay.
            [](QPointer<OutletDashboard> self) -> QCoro::Task<void> {
                co_await Clock::current().delay(std::chrono::milliseconds(10));
                if (!self) co_return;
                // menuSetup() has no suspension point, so the menu is complete and drawn before
                // dataCheck() sends its first request.
                self->menuSetup();
                self->dataCheck();
            }(this);
        },
        Qt::QueuedConnection);
}

OutletDashboard::~OutletDashboard() = default;

void OutletDashboard::loadSettings()
{
    const QString name = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_businessId = KeyConst::retriveString(QStringLiteral("business_id"));
    m_waCare = KeyConst::retriveString(QStringLiteral("wa_care"));
    m_custCare = KeyConst::retriveString(QStringLiteral("cust_care"));
    // Just the translated word is put in capitals; the outlet's name keeps its spelling.
    // "Dashboard" and "Corner Shop" give "DASHBOARD Corner Shop".
    m_title = signIn::tr(QStringLiteral("txt_dashboard")).toUpper() + QLatin1Char(' ') + name;
    redraw();
    // The flag is set before the push, so the requested route opens once per page even if the
    // settings are loaded again. The redraw comes first, leaving an up-to-date page underneath.
    if (!m_route.isEmpty() && !m_routeOpened) {
        m_routeOpened = true;
        signIn::push(m_route);
    }
}

// Chooses the cards from the stored settings, in the order they are added. The list is built
// locally and moved into m_menu at the end, so redraw() never meets a half-built menu. Calling it
// again replaces the old menu.
QCoro::Task<void> OutletDashboard::menuSetup()
{
    const QString reseller = KeyConst::retriveString(QStringLiteral("reseller_id"));
    const QString outletType = KeyConst::retriveString(QStringLiteral("outlet_type"));
    const bool printBarcode = KeyConst::retriveVal(QStringLiteral("print_barcode"));
    m_type = KeyConst::retriveString(QStringLiteral("type"));
    std::vector<Model> menu;
    auto add = [&](const QString &title, const char *image, std::function<void()> action) {
        menu.push_back(Model{title, QString::fromLatin1(image), std::move(action)});
    };
    // Outlet type "3" loses the order card and "2" loses admin, support and help. With type "2"
    // and print_barcode on, the menu is start order, token orders and logout; with type "3",
    // print_barcode off and reseller "0", it is admin, support, help and logout.
    const bool noStart = outletType == QLatin1String("3");
    const bool noAdmin = outletType == QLatin1String("2");
    if (!noStart)
        add(signIn::tr(QStringLiteral("item_start_order")), "ui/list.png", [this] { staffPick(QStringLiteral("takeaway")); });
    // The kitchen card needs all of these at once: outlet type "1", `type` "1" or "3", and
    // checktarvellon() false.
    if (!noStart && !m_helper.checktarvellon() && (m_type == QLatin1String("1") || m_type == QLatin1String("3")) &&
        outletType == QLatin1String("1"))
        add(signIn::tr(QStringLiteral("item_kitchen")), "ui/kds.png", [this] { staffPick(QStringLiteral("Kitchen Manager")); });
    if (printBarcode) add(QStringLiteral("Token orders"), "ic_orders.png", [this] { staffPick(QStringLiteral("billcounter")); });
    if (!noAdmin) add(signIn::tr(QStringLiteral("item_admin")), "ui/profile.png", [this] { adminGate(); });
    // Support is offered to outlets without a reseller, which is stored either as an empty id or
    // as "0".
    if (!noAdmin && (reseller.isEmpty() || reseller == QLatin1String("0")))
        add(signIn::tr(QStringLiteral("item_support")), "ui/support.png", [this] { m_helper.support(); });
    if (!noAdmin) add(signIn::tr(QStringLiteral("help")), "ui/help.png", [this] { m_helper.help(); });
    // Logout captures nothing from the page, because replaceAll() puts the login screen in place
    // of the current ones. The stored sign-in is cleared first, so the login screen starts after
    // the logout is done.
    add(signIn::tr(QStringLiteral("item_logout")), "ui/logout.png", [] {
        KeyConst::logoutOutlet();
        signIn::replaceAll(QStringLiteral("Login"));
    });
    m_menu = std::move(menu);
    redraw();
    co_return;
}

// Opens the admin dashboard, asking for the outlet password first when `askpin` is on.
// OutletLoginDialog closes with true after a successful login; an empty or false result ends here
// without opening anything.
QCoro::Task<void> OutletDashboard::adminGate()
{
    QPointer<OutletDashboard> self(this);
    if (KeyConst::retriveVal(QStringLiteral("askpin"))) {
        DialogResult r = co_await trevkoAlert::openAlertDialog(this, new OutletLoginDialog);
        if (!self || !r || !r->toBool()) co_return;
    }
    signIn::push(QStringLiteral("OutletAdminDashboard"));
}

// Opens the staff list for a role, filling the local waiter table first if it is empty. `role` is
// taken by value because the coroutine still needs it after the request, when a caller's string
// could be gone.
QCoro::Task<void> OutletDashboard::staffPick(QString role)
{
    QPointer<OutletDashboard> self(this);
    // The server is asked just when no waiter is stored; otherwise the stored rows are used as
    // they are. If the request brings nothing, the staff from the sign-in reply stand in.
    if (DBWaiter::getCounts() <= 0) {
        std::vector<Waiter> list = co_await waiterAPI::getWaiters(this);
        if (!self) co_return;
        if (list.empty()) list = m_users;
        if (list.empty()) {
            signIn::toast(this, signIn::tr(QStringLiteral("empty_userlist")));
            co_return;
        }
        // The tables are cleared only after a non-empty list is in hand, so a failed fetch never
        // reaches the deletes.
        DBWaiter::deleteAll();
        DBWaiter::deleteSalesman();
        for (const Waiter &w : list) DBWaiter::addwaiter(w);
    }
    const bool kitchen = role == QLatin1String("Kitchen Manager");
    const QString title = signIn::tr(kitchen ? QStringLiteral("selectkitchenmanager") : QStringLiteral("selectcashier"));
    // The list is read back from the database, not taken from the reply, so fetched and already
    // stored staff pass the same filter. "Kitchen Manager" asks for "yes"; the other roles, such
    // as "takeaway" and "billcounter", ask for "no" and share the cashier title.
    std::vector<Waiter> pickList = DBWaiter::getWaiterList(kitchen ? QStringLiteral("yes") : QStringLiteral("no"));
    // Staff may exist without any of the wanted kind, for example cashiers but no kitchen manager,
    // so this check is separate from the one above.
    if (pickList.empty()) {
        signIn::toast(this, signIn::tr(kitchen ? QStringLiteral("empty_kitchen_userlist") : QStringLiteral("empty_userlist")));
        co_return;
    }
    RouteMap arg;
    arg[QStringLiteral("roleView")] = role;
    arg[QStringLiteral("waiters")] = pickList;
    arg[QStringLiteral("title")] = title;
    signIn::push(QStringLiteral("WaiterList"), arg);
}

// Runs the two start-up requests one after the other. The membership request waits until the
// welcome dialog, if shown, has closed, and the page is checked again after each wait because it
// may be gone by then.
QCoro::Task<void> OutletDashboard::dataCheck()
{
    QPointer<OutletDashboard> self(this);
    const Json count = co_await dataAPI::getDataCount();
    if (!self) co_return;
    // Only an explicit "no" opens the welcome dialog. A reply that is not an object, or lacks the
    // field, goes straight on to the membership check.
    if (count.is_object() && count.contains("data_added") && rec::textForm(count["data_added"]) == QLatin1String("no")) {
        co_await trevkoAlert::openAlertDialog(this, new WelcomeDialog);
        if (!self) co_return;
    }
    const MembershipPojo status = co_await authenticationAPI::checkMembership();
    if (!self) co_return;
    // The customer care number is emptied before the reply is read, so a reply without one removes
    // the old number. The WhatsApp number is treated differently: it keeps its stored value unless
    // a new one arrives.
    KeyConst::saveString(QStringLiteral("cust_care"), QString());
    m_custCare.clear();
    if (status.whatsappCarePhoneNo) {
        KeyConst::saveString(QStringLiteral("wa_care"), *status.whatsappCarePhoneNo);
        m_waCare = *status.whatsappCarePhoneNo;
    }
    if (status.customerCarePhoneNo) {
        KeyConst::saveString(QStringLiteral("cust_care"), *status.customerCarePhoneNo);
        m_custCare = *status.customerCarePhoneNo;
    }
    // Any value other than exactly "enable" stores false.
    KeyConst::saveVal(QStringLiteral("item_stock_history_status"),
                      status.showItemStockActivityReportStatus == QStringLiteral("enable"));
    // The support card depends on the two numbers, so it can appear, change or vanish here.
    redraw();
}

// Builds the card with the care numbers. It is created without a parent; the layout it is added to
// in redraw() takes it over.
QWidget *OutletDashboard::supportCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("supportCard"));
    const bool dark = ColorHelper::isDark(this);
    card->setStyleSheet(QStringLiteral("#supportCard { background: %1; border-radius: 12px; }")
                            .arg(dark ? QStringLiteral("#1E1E20") : QStringLiteral("white")));
    auto *col = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("headset_mic"), 20, trevko::baseColor()));
    head->addWidget(icon);
    auto *label = new QLabel(QStringLiteral("Support:"), card);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    head->addWidget(label, 1);
    col->addLayout(head);
    const bool stacked = DimenHelper::isMobile(this) && m_portrait;
    // Both branches need one common type for the conditional, hence the cast to QBoxLayout. The
    // layout has no owner until it is added to the card's column at the end.
    QBoxLayout *entries = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    auto entry = [&](const char *name, const QString &number, const char *iconName, std::function<void()> tap) {
        auto *e = new Tappable(std::move(tap), card);
        e->setObjectName(QString::fromLatin1(name));
        auto *r = new QHBoxLayout(e);
        auto *i = new QLabel(e);
        i->setPixmap(trevko::iconPixmap(QString::fromLatin1(iconName), 20, trevko::baseColor()));
        r->addWidget(i);
        auto *n = new QLabel(number, e);
        n->setObjectName(QStringLiteral("number"));
        n->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().onSurface)));
        r->addWidget(n, 1);
        entries->addWidget(e);
    };
    // Local copies are captured by the tap handlers, so each entry uses the number it displays
    // even if the members change before the next redraw.
    const QString cust = m_custCare, wa = m_waCare;
    // Side by side, an entry is built only for a number that exists; stacked on a portrait phone,
    // both entries are built.
    if (stacked || !cust.isEmpty())
        entry("custCare", cust, "phone", [this, cust] { m_helper.customerCare(cust); });
    if (stacked || !wa.isEmpty())
        entry("waCare", wa, "chat", [this, wa] { m_helper.whatsappCare(wa); });
    col->addLayout(entries);
    return card;
}

// Rebuilds the page from the members: newPage() starts a fresh column, showPage() puts it up, and
// `redrawn` follows last, so listeners see the finished page and the new grid.
void OutletDashboard::redraw()
{
    QVBoxLayout *col = newPage();
    // The old grid belonged to the previous page. Clearing the pointer keeps grid() from handing
    // it out when no new grid is made below.
    m_grid = nullptr;
    auto *theme = barAction(QStringLiteral("themeButton"), QStringLiteral("brightness_6"), m_page);
    connect(theme, &QToolButton::clicked, this, [] {
        if (AppScope *scope = AppScope::current()) scope->pelmarAppModel().updateTheme();
    });
    auto *share = barAction(QStringLiteral("shareButton"), QStringLiteral("share"), m_page);
    connect(share, &QToolButton::clicked, this, [this] { m_helper.shareApp(); });
    col->addWidget(dashboardBar(m_title, m_businessId, {theme, share}, m_page));
    // An empty menu is passed on as a flag, and the column may come back null. In that case
    // nothing more is added here and grid() stays null.
    if (QVBoxLayout *c = dashboardColumn(col, m_page, this, m_menu.empty(), QStringLiteral("dashboardBody"))) {
        c->setSpacing(12);
        m_grid = new MenuGrid(1.2, 1.0, 1.15, 12, c->parentWidget());
        m_grid->setEntries(m_menu);
        c->addWidget(m_grid);
        // One number is enough to show the card.
        if (!m_waCare.isEmpty() || !m_custCare.isEmpty()) c->addWidget(supportCard());
        auto *quote = new TrevkoButton(signIn::tr(QStringLiteral("getaquote")).toUpper(),
                                       [] { signIn::push(QStringLiteral("Quote")); }, TrevkoButton::Opts{.curved = true});
        quote->setObjectName(QStringLiteral("quote"));
        c->addWidget(quote);
        c->addWidget(contactBanner(&m_helper, this));
        c->addStretch(1);
    }
    showPage();
    emit redrawn();
}

// Asks a new outlet to create its products. dataCheck() opens it, waits for it to close and
// ignores its result.
WelcomeDialog::WelcomeDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomeDialog"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#WelcomeDialog { background: %1; border-radius: 8px; }").arg(trevko::css(trevko::theme().surface)));
    setMaximumWidth(520);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    auto *msg = new QLabel(signIn::tr(QStringLiteral("welcome_to_velnapos_start_by_creating_your_products_list_item_menu")), this);
    msg->setObjectName(QStringLiteral("message"));
    msg->setWordWrap(true);
    msg->setAlignment(Qt::AlignCenter);
    msg->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(msg);
    auto *row = new QHBoxLayout;
    // The buttons get no parent here; adding the finished row to the column makes the dialog their
    // parent.
    auto *later = new TrevkoButtonRed(signIn::tr(QStringLiteral("later")), [this] { trevkoNav::closeDialog(this); });
    later->setObjectName(QStringLiteral("later"));
    // The item master opens over the dialog; the dialog stays until "later".
    auto *go = new TrevkoButton(signIn::tr(QStringLiteral("lets_go")).toUpper(), [] { signIn::push(QStringLiteral("ItemMaster")); },
                                TrevkoButton::Opts{.curved = true});
    go->setObjectName(QStringLiteral("letsGo"));
    row->addWidget(later, 1);
    row->addWidget(go, 1);
    col->addLayout(row);
}
