#include "ui/common/routegenerator.h"

#include <QApplication>

#include "helper/app_const.h"
#include "model/customer_records.h"
#include "model/dish_pojo.h"
#include "model/login_records.h"
#include "model/order_records.h"
#include "ui/common/not_available_screen.h"
#include "services/waiter_service.h"
#include "ui/common/dialog_helper.h"

#include <QCoreApplication>
#include <QHash>
#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <optional>
#include <utility>

namespace {

// Both an empty any and one that holds nullptr count as none.
bool isNone(const std::any &a) { return !a.has_value() || a.type() == typeid(std::nullptr_t); }

// The stored type must be exactly T, with no conversion: an any holding a const char * is no
// QString. The pointer returned points into `a`.
template <typename T>
const T *as(const std::any &a)
{
    return std::any_cast<T>(&a);
}

[[noreturn]] void fail(const QString &route, const QString &what)
{
    throw RouteTypeError(QStringLiteral("route %1: %2").arg(route, what).toStdString());
}

// Returns a copy, which lets the rules pass the temporary that member() returns without leaving a
// dangling reference.
template <typename T>
T must(const QString &route, const std::any &a, const char *what)
{
    if (const T *v = as<T>(a)) return *v;
    fail(route, QStringLiteral("%1 has the wrong type").arg(QLatin1String(what)));
}

// T, or none (empty optional); anything else is an error.
template <typename T>
std::optional<T> orNone(const QString &route, const std::any &a, const char *what)
{
    // None is accepted, but a value of another type still throws, so a wrong argument is not taken
    // for a missing one.
    if (isNone(a)) return std::nullopt;
    return must<T>(route, a, what);
}

// The reference points into the argument and is valid as long as that argument lives.
const RouteMap &mustMap(const QString &route, const std::any &a)
{
    if (const RouteMap *m = as<RouteMap>(a)) return *m;
    fail(route, QStringLiteral("the argument must be a map"));
}

// A member the map lacks counts as none.
std::any member(const RouteMap &m, const char *key)
{
    auto it = m.find(QString::fromLatin1(key));
    return it == m.end() ? std::any() : it->second;
}

// The any must hold a WaiterService * itself; fromVariant casts a QObject pointer to that type for
// this check.
WaiterService *lanServerOrNone(const QString &route, const std::any &a, const char *what)
{
    if (isNone(a)) return nullptr;
    return must<WaiterService *>(route, a, what);
}

// Optional values are handed on as std::optional<T> so the screen can tell none.
template <typename T>
std::any opt(std::optional<T> v)
{
    // The any holds std::optional<T> even when there is a value, so a factory must cast to
    // std::optional<T> and not to T.
    return std::any(std::move(v));
}

using Rule = std::function<RouteTarget(const QString &route, const std::any &arg)>;

struct Route {
    QString name;
    QString screen;
    Rule rule; // empty: the screen takes no argument
};

RouteTarget plain(const QString &screen) { return RouteTarget{screen, {}, {}}; }

// Built on first use and constant afterwards, so pointers to its rows stay valid; index() relies
// on that.
const std::vector<Route> &table()
{
    static const std::vector<Route> routes = [] {
        std::vector<Route> r;
        // Wraps fn in a rule that starts from a target with the screen set and the rest empty, so
        // fn fills in just the values and, where needed, the identity key. scr is captured by
        // value because the rule outlives this builder.
        auto withArg = [&r](const char *name, const char *screen, auto fn) {
            const QString scr = QString::fromLatin1(screen);
            r.push_back({QString::fromLatin1(name), scr, [scr, fn](const QString &route, const std::any &a) {
                             RouteTarget t{scr, {}, {}};
                             fn(route, a, t);
                             return t;
                         }});
        };
        auto noArg = [&r](const char *name, const char *screen) {
            r.push_back({QString::fromLatin1(name), QString::fromLatin1(screen), {}});
        };
        using T = RouteTarget;
        using A = std::any;
        using Q = QString;

        // Takes a list of users or a route name. Any other argument leaves both empty instead of
        // throwing, and the two values keep their places.
        withArg("OutletDashboard", "OutletDashboard", [](const Q &, const A &a, T &t) {
            std::vector<Waiter> users;
            QString route;
            if (const auto *l = as<std::vector<Waiter>>(a)) users = *l;
            else if (const auto *s = as<QString>(a)) route = *s;
            t.values = {users, route};
        });
        withArg("WaiterList", "WaiterScreen", [](const Q &n, const A &a, T &t) { t.values = {mustMap(n, a)}; });
        noArg("HomeScreen", "HomeScreen");
        // No argument gives an empty version text; an argument that is not a QString throws.
        withArg("UpdateApp", "UpdateAppScreen", [](const Q &n, const A &a, T &t) {
            t.values = {orNone<QString>(n, a, "the version").value_or(QString())};
        });
        // The values in braces are evaluated left to right, so when both members are missing the
        // error names "screen".
        withArg("SearchItem", "SearchDish", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "screen"), "\"screen\""),
                        must<QString>(n, member(m, "action"), "\"action\"")};
        });
        withArg("OrderDetail", "OrderDetailScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<QString>(n, a, "the order id")}; });
        withArg("LocalOrderDetail", "LocalOrderDetail",
                [](const Q &n, const A &a, T &t) { t.values = {must<LocalOrderPojo>(n, a, "the stored order")}; });
        withArg("CustomerOrderList", "CustomerOrderListScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "custId"), "\"custId\""),
                        must<QString>(n, member(m, "custName"), "\"custName\"")};
        });
        withArg("UpdateOrder", "UpdateOrderScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<Order_DetailPojo>(n, member(m, "detail"), "\"detail\""),
                        must<QString>(n, member(m, "id"), "\"id\"")};
        });
        // The identity key is a fixed text, the same at each opening of this route.
        withArg("DeliveryList", "DeliveryListScreen", [](const Q &n, const A &a, T &t) {
            t.values = {lanServerOrNone(n, a, "the LAN server")};
            t.identityKey = QStringLiteral("DeliveryListScreen.deliveryOrderGlobalKey");
        });
        // "order" and "refresh" must be there; "p" may be missing and is then passed as a null
        // pointer.
        withArg("DeliveryDetail", "DeliveryDetailScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<Order_DetailPojo>(n, member(m, "order"), "\"order\""),
                        must<RouteCallback>(n, member(m, "refresh"), "\"refresh\""),
                        lanServerOrNone(n, member(m, "p"), "\"p\"")};
        });
        withArg("OnlineOrderList", "OnlineOrderListScreen", [](const Q &n, const A &a, T &t) {
            t.values = {lanServerOrNone(n, a, "the LAN server")};
            t.identityKey = QStringLiteral("onlineOrderGlobalKey");
        });
        withArg("FOCOrderDetail", "FOCOrderDetailScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<QString>(n, a, "the order id")}; });
        withArg("EstimateOrderDetail", "EstimateOrderDetail",
                [](const Q &n, const A &a, T &t) { t.values = {must<SendOrderPojo>(n, a, "the estimate")}; });
        withArg("CustomerDetail", "CustomerDetailScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<CustomerPojo>(n, a, "the customer")}; });
        // The first three members are required, the last three optional. Without "ledger" the
        // screen gets an empty std::optional<LedgerPojo>; with a string under "ledger" the rule
        // throws.
        withArg("WalletBalance", "WalletBalanceScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "tag"), "\"tag\""),
                        must<QString>(n, member(m, "cardId"), "\"cardId\""),
                        must<CustomerPojo>(n, member(m, "cust"), "\"cust\""),
                        opt(orNone<QString>(n, member(m, "card_no"), "\"card_no\"")),
                        opt(orNone<LedgerPojo>(n, member(m, "ledger"), "\"ledger\"")),
                        opt(orNone<QString>(n, member(m, "currentBal"), "\"currentBal\""))};
        });
        // Takes a customer, a flag or nothing. With a customer the flag stays false, and with a
        // flag the customer stays empty.
        withArg("AddCardMembership", "AddCardMembership", [](const Q &, const A &a, T &t) {
            std::optional<CustomerPojo> customer;
            bool flag = false;
            if (const auto *c = as<CustomerPojo>(a)) customer = *c;
            else if (const auto *b = as<bool>(a)) flag = *b;
            t.values = {opt(customer), flag};
        });
        withArg("EditCard", "EditCardScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<CardPojo>(n, a, "the card")}; });
        withArg("RequestStock", "RequestStockScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<QString>(n, a, "the recipient")}; });
        withArg("RequestRawMaterial", "RequestRawMaterialScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<QString>(n, a, "the recipient")}; });
        withArg("POList", "POListScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "action"), "\"action\""),
                        must<QString>(n, member(m, "stockType"), "\"stockType\"")};
        });
        withArg("PODetail", "PODetailScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "orderId"), "\"orderId\""),
                        must<QString>(n, member(m, "action"), "\"action\"")};
        });
        // An argument that is not a QString is treated as no tag and raises no error.
        withArg("ReportSalesSummary", "MasterSaleReport", [](const Q &, const A &a, T &t) {
            std::optional<QString> tag;
            if (const auto *s = as<QString>(a)) tag = *s;
            t.values = {opt(tag)};
        });
        withArg("SortDish", "SortDishScreen", [](const Q &n, const A &a, T &t) {
            const RouteMap &m = mustMap(n, a);
            t.values = {must<QString>(n, member(m, "year"), "\"year\""),
                        must<QString>(n, member(m, "mon"), "\"mon\""),
                        must<QString>(n, member(m, "day"), "\"day\"")};
        });
        withArg("BalanceSummary", "BalanceSummaryScreen",
                [](const Q &n, const A &a, T &t) { t.values = {mustMap(n, a)}; });
        withArg("CashFlow", "AddCashFlowScreen",
                [](const Q &n, const A &a, T &t) { t.values = {must<QString>(n, a, "the direction")}; });
        // Takes two forms: a map with "tag" and an optional "screen", or the printer role alone.
        // The second gives an empty screen text, so the factory finds two values either way.
        withArg("PrinterScreen", "PrinterScreen", [](const Q &n, const A &a, T &t) {
            if (const RouteMap *m = as<RouteMap>(a)) {
                const QString tag = must<QString>(n, member(*m, "tag"), "\"tag\"");
                const QString screen =
                    orNone<QString>(n, member(*m, "screen"), "\"screen\"").value_or(QString());
                t.values = {tag, screen};
            } else {
                t.values = {must<QString>(n, a, "the printer role"), QString()};
            }
        });
        // The item is optional, and an argument of another type counts as none here.
        withArg("BarcodePrint", "BarcodePrintScreen", [](const Q &, const A &a, T &t) {
            std::optional<DishPojo> item;
            if (const auto *d = as<DishPojo>(a)) item = *d;
            t.values = {opt(item)};
        });
        withArg("EscposPrint", "EscposPrintScreen", [](const Q &, const A &a, T &t) {
            std::optional<DishPojo> item;
            if (const auto *d = as<DishPojo>(a)) item = *d;
            t.values = {opt(item)};
        });

        // Sign-in, outlets and home.
        noArg("Login", "LoginScreen");
        noArg("DeviceCodeLogin", "DeviceCodeLogin");
        noArg("SignUp", "SignUpScreen");
        noArg("OutletList", "OutletList");
        noArg("OutletAdminDashboard", "OutletAdminDashboard");
        noArg("ChangePassword", "ChangePwdScreen");
        noArg("QueueOrderList", "QueueScreen");
        noArg("Quote", "QuoteScreen");
        noArg("Profile", "ProfileScreen");
        noArg("BarcodeOrderDetail", "BarcodeOrderDetail");
        noArg("NoticeBoard", "NoticeboardScreen");
        // Item entry and billing.
        noArg("WeighScaleSettingScreen", "WeighScaleSettingScreen");
        noArg("ScanBarcode", "BarcodeScannerUI");
        // Orders.
        noArg("OrderList", "OrderListScreen");
        noArg("LocalOrderList", "LocalOrderScreen");
        noArg("FOCOrderList", "FOCOrderList");
        noArg("CancelKOTs", "CancelKOTScreen");
        noArg("DeviceOrders", "DeviceOrderScreen");
        noArg("EstimateOrder", "EstimateOrderListScreen");
        // Customers.
        noArg("CustomerList", "CustomerListScreen");
        noArg("CustPackage", "CustPackScreen");
        // Item master and online menu.
        noArg("ItemMaster", "ItemMaster");
        noArg("CategoryList", "CategoryList");
        noArg("ItemList", "ItemList");
        noArg("TaxList", "TaxListScreen");
        noArg("VariationList", "VarList");
        noArg("MemberList", "MemberList");
        noArg("PaymentTypeList", "PaymentTypeList");
        noArg("CashFlowCategory", "IECategoryList");
        noArg("Settings", "SettingScreen");
        noArg("OnlineItems", "OnlineItemScreen");
        noArg("OnlineMenu", "OnlineMenuScreen");
        noArg("ItemMasterStock", "ItemMasterStockScreen");
        // Route names and screen names are separate sets: this route opens SearchItemScreen, while
        // the screen SearchDish belongs to the route SearchItem.
        noArg("SearchDish", "SearchItemScreen");
        // Inventory.
        noArg("InvMgm", "InvMgmScreen");
        noArg("AddItemStock", "AddStockScreen");
        noArg("AddRecipeStock", "AddRecipeScreen");
        noArg("ConsumptionStock", "ConsumptionScreen");
        noArg("ItemRecipeConsumptionStock", "ItemRecipeConsumptionScreen");
        noArg("RecipeConsumptionStock", "RecipeConsumptionScreen");
        noArg("ReconcileStock", "ReconcileStockScreen");
        noArg("ReconcileRecipe", "ReconcileRecipeScreen");
        noArg("TransferStock", "TransferStockScreen");
        noArg("TransferRecipe", "TransferRecipeScreen");
        noArg("ItemStock", "ItemStockScreen");
        // Screen names are looked up case-sensitively, so the factory must be registered with this
        // spelling.
        noArg("AuditStockScreen", "Auditstockscreen");
        // Reports.
        noArg("ReportMaster", "ReportMaster");
        noArg("ReportSales", "SalesReport");
        noArg("ReportMonthlyDayWise", "MonthlyDayReport");
        noArg("ReportEndDay", "BalanceReport");
        noArg("ReportCatItem", "CategoryItemReport");
        noArg("ReportItemWiseSales", "ItemSalesReport");
        noArg("ReportCashFlow", "CashFlowReport");
        noArg("ReportStock", "StockReport");
        noArg("ReportRecipeStock", "RecipeStockReport");
        noArg("ReportPurchaseItem", "PurchaseItemReport");
        noArg("ReportPurchaseRecipe", "PurchaseRecipeReport");
        noArg("ReportExpiryDateStock", "ExpiryDateStockReport");
        noArg("ReportInvValuation", "TotalInventoryReport");
        noArg("ReportCashiersSales", "CashierSalesReport");
        noArg("ReportHSN", "HSNReport");
        noArg("ReportCancelItem", "CancelItemReport");
        noArg("ReportItemStockHistory", "ItemStockReport");
        noArg("ExecutiveSalesSummary", "ExecutiveSalesSummaryScreen");
        // Day close, cash and banking.
        noArg("EndDay", "EndDayScreen");
        noArg("BankDeposite", "BankTransferScreen");
        noArg("AdvanceBankDeposite", "AdvBankTransferScreen");
        noArg("DeviceSummary", "DeviceSummaryScreen");
        noArg("EstimateSummary", "Estimatesummaryscreen");
        // Settings and labels.
        noArg("PrinterSettings", "PrinterSetting");
        noArg("LabelDesigner", "LabelTemplatesScreen");
        noArg("BarcodeFormatConfig", "BarcodeFormatConfigScreen");
        return r;
    }();
    return routes;
}

// Looks routes up by name. If a name stood twice in the table, the later row would win here, while
// routeNames() would list both.
const QHash<QString, const Route *> &index()
{
    static const QHash<QString, const Route *> idx = [] {
        QHash<QString, const Route *> h;
        for (const Route &r : table()) h.insert(r.name, &r);
        return h;
    }();
    return idx;
}

// A function-local static exists from its first use, so a screen can register itself even during
// static initialisation.
QHash<QString, RouteGenerator::ScreenFactory> &factories()
{
    static QHash<QString, RouteGenerator::ScreenFactory> f;
    return f;
}

// Becomes null by itself when the navigator is destroyed, so root() does not hand out a dangling
// pointer.
QPointer<Navigator> g_root;

// Screens that open routes through the shared dialog helper pass QVariants;
// the table reads std::any. Records travel as their own types either way.
template <typename T>
bool take(const QVariant &v, std::any &out)
{
    // Compares the exact meta type first, since value<T>() alone would also try conversions or
    // give a default T.
    if (v.metaType() != QMetaType::fromType<T>()) return false;
    out = v.value<T>();
    return true;
}

// Unwraps a QVariant into the plain type the rules look for. A variant left inside the any would
// fail must<QString> even if it held a string.
std::any fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    std::any out;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int: return v.toInt();
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return v.toDouble();
    // Members are converted one by one through the same function, so nested maps become RouteMaps
    // too.
    case QMetaType::QVariantMap: {
        RouteMap m;
        const QVariantMap vm = v.toMap();
        for (auto it = vm.begin(); it != vm.end(); ++it) m[it.key()] = fromVariant(it.value());
        return m;
    }
    default: break;
    }
    // The chain stops at the first type that fits, with the value already in `out`.
    if (take<DishPojo>(v, out) || take<CustomerPojo>(v, out) || take<CardPojo>(v, out) || take<LedgerPojo>(v, out)
        || take<LocalOrderPojo>(v, out) || take<Order_DetailPojo>(v, out) || take<SendOrderPojo>(v, out)
        || take<std::vector<Waiter>>(v, out) || take<RouteCallback>(v, out))
        return out;
    // The variant may hold a pointer to another QObject class. The cast yields a WaiterService *
    // or null, and null falls through to the last return.
    if (v.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        if (auto *lan = qobject_cast<WaiterService *>(v.value<QObject *>())) return lan;
    }
    return v; // of no type a route takes: fails the rules that need one
}

// An empty any means the page closed without a result. A result of a type not listed becomes an
// invalid QVariant, so the caller still sees that there was one.
DialogResult toDialogResult(const std::any &a)
{
    if (!a.has_value()) return std::nullopt;
    if (const auto *v = std::any_cast<QVariant>(&a)) return *v;
    if (const auto *s = std::any_cast<QString>(&a)) return QVariant(*s);
    if (const auto *b = std::any_cast<bool>(&a)) return QVariant(*b);
    if (const auto *i = std::any_cast<int>(&a)) return QVariant(*i);
    return QVariant();
}

// Hides the dialogs standing over the navigator's window and returns just those it hid, for
// stepBack to show again.
QList<QPointer<DialogHost>> stepAside(const Navigator *nav)
{
    QList<QPointer<DialogHost>> aside;
    const QWidget *win = nav->window();
    for (DialogHost *h : DialogHost::openHosts()) {
        // A dialog already aside belongs to an outer opening. Taking it in here would bring it
        // back when the inner page closes, while the outer page is still open.
        if (h->steppedAside() || !h->isVisible()) continue;
        // Climbs through dialogs opened from dialogs: for B over A over the main window the base
        // ends as the main window, so both step aside.
        const QWidget *base = h->parentWidget() ? h->parentWidget()->window() : nullptr;
        while (base && qobject_cast<const DialogHost *>(base) && base->parentWidget()) base = base->parentWidget()->window();
        if (base != win) continue;
        h->setSteppedAside(true);
        aside.append(h);
    }
    return aside;
}

void stepBack(const QList<QPointer<DialogHost>> &aside)
{
    // A dialog may have been destroyed while the page was open; its pointer is then null and is
    // skipped.
    for (const QPointer<DialogHost> &h : aside)
        if (h) h->setSteppedAside(false);
}

void installSharedNavigation()
{
    trevkoNav::setRouteOpener([](QWidget *, QString name, QVariant argument) -> QCoro::Task<DialogResult> {
        Navigator *nav = Navigator::root();
        if (!nav) co_return std::nullopt;
        // A page opened from a dialog shows above it: the dialogs over the
        // navigator's window step aside until the page closes.
        const QList<QPointer<DialogHost>> aside = stepAside(nav);
        std::any result;
        try {
            result = co_await nav->pushNamed(name, fromVariant(argument));
        } catch (...) {
            // A wrong argument throws out of pushNamed, and without this step the dialogs would
            // stay aside with no page above them.
            stepBack(aside);
            throw;
        }
        stepBack(aside);
        co_return toDialogResult(result);
    });
    // Returns whether a page was closed. `from` may be the page or a widget within it;
    // isAncestorOf stops at window borders, so a call from a separate window opened by the page
    // closes nothing.
    trevkoNav::setRoutePopHandler([](const QWidget *from, DialogResult result) {
        Navigator *nav = Navigator::root();
        QWidget *top = nav ? nav->topPage() : nullptr;
        // Only the page on top closes, and never the last one.
        if (!top || nav->depth() < 2 || !(top == from || top->isAncestorOf(from))) return false;
        // The any holds a QVariant here, which toDialogResult unpacks again for an opener that
        // came through the shared helper.
        nav->pop(result ? std::any(*result) : std::any());
        return true;
    });
}

} // namespace

const QStringList &RouteGenerator::routeNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const Route &r : table()) n << r.name;
        return n;
    }();
    return names;
}

RouteTarget RouteGenerator::resolve(const RouteSettings &settings)
{
    const Route *route = index().value(settings.name);
    // A name missing from the table leads to the splash screen and raises no error.
    if (!route) return plain(QStringLiteral("SplashScreen"));
    // A route without a rule drops whatever argument it was given.
    if (!route->rule) return plain(route->screen);
    return route->rule(route->name, settings.arguments);
}

std::unique_ptr<QWidget> RouteGenerator::generateRoute(const RouteSettings &settings)
{
    // Resolving comes first, so a wrong argument throws before any screen is built.
    RouteTarget target = resolve(settings);
    // Tied to the route name and done before the factory runs, so the new screen already finds the
    // lists empty. Merely generating this route clears the cart, even if the page is never shown.
    if (settings.name == QLatin1String("HomeScreen")) {
        // A fresh billing screen starts with an empty cart, every time.
        AppConst::dishorederlist = {};
        AppConst::selidlist = {};
    }
    const auto it = factories().constFind(target.screen);
    if (it != factories().constEnd()) return (*it)(target);
    // A known route is shown by its own name; for an unknown one the fallback screen's name stands
    // in.
    const QString shownName = index().contains(settings.name) ? settings.name : target.screen;
    return std::make_unique<NotAvailableScreen>(shownName, target.screen);
}

// Registering a screen again replaces its factory, and an empty factory removes it, after which
// its routes show the NotAvailableScreen.
void RouteGenerator::registerScreen(const QString &screen, ScreenFactory factory)
{
    if (factory) factories().insert(screen, std::move(factory));
    else factories().remove(screen);
}

bool RouteGenerator::hasScreen(const QString &screen) { return factories().contains(screen); }

// ---------------------------------------------------------------------------

struct Navigator::Entry {
    // Does not own the page: the stacked widget does, and this turns null if the page is deleted
    // elsewhere.
    QPointer<QWidget> page;
    // The control of this page that had the keyboard focus when a page was
    // opened over it: given back when it is on top again (the stack would
    // otherwise give it to the page itself or the first control of its tab
    // chain, and the scan bar loses it).
    QPointer<QWidget> focus;
    std::any result;
    // Set when the page is closed and also when the navigator is destroyed; in the second case the
    // result stays empty.
    bool closed = false;
    // The opener waiting in pushNamed. It is woken once, on the next turn of
    // the event loop: several pages can close in one go (a pop and a
    // replace), and a signal-based wait would then be woken once per close,
    // the later wakes reaching a wait that has already ended.
    std::coroutine_handle<> waiter;
};

namespace {
template <typename E>
void wakeOpener(const std::shared_ptr<E> &e)
{
    // Nobody waits on a replacement page, or the opener has not suspended yet; in the latter case
    // it sees `closed` and does not suspend.
    if (!e->waiter) return;
    // Queued on the application object, so the wake still arrives when the navigator is gone. The
    // lambda's shared pointer keeps the entry alive until then, and the exchange empties the
    // handle, so a second queued wake does nothing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [e] { if (auto h = std::exchange(e->waiter, {})) h.resume(); },
        Qt::QueuedConnection);
}
} // namespace

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("rootNavigator")); }

Navigator::~Navigator()
{
    // The QPointer would clear itself only in the base class destructors; clearing it here keeps
    // root() from returning a half-destroyed navigator.
    if (g_root == this) g_root = nullptr;
    // Openers still waiting are woken with an empty result, so their coroutines can finish instead
    // of staying suspended.
    for (auto &e : m_pages) {
        e->closed = true;
        wakeOpener(e);
    }
}

Navigator *Navigator::root() { return g_root.data(); }
void Navigator::setRoot(Navigator *navigator)
{
    // The static initialiser runs once, so the helper's two hooks are installed on the first call
    // whatever navigator is set later.
    static const bool installed = (installSharedNavigation(), true);
    Q_UNUSED(installed);
    g_root = navigator;
}

// Can be null with entries on the stack, when the top page was deleted from outside.
QWidget *Navigator::topPage() const { return m_pages.empty() ? nullptr : m_pages.back()->page.data(); }

void Navigator::addPage(std::unique_ptr<QWidget> page, std::shared_ptr<Entry> entry)
{
    // Ownership passes to the stack when addWidget makes it the page's parent.
    QWidget *w = page.release();
    entry->page = w;
    if (auto *na = qobject_cast<NotAvailableScreen *>(w)) {
        connect(na, &NotAvailableScreen::backRequested, this, [this, na] {
            if (topPage() == na && depth() > 1) pop();
        });
        // Pages only ever go from the top, so a page opened on an empty
        // stack stays the bottom one.
        na->setBottomOfStack(m_pages.empty());
    }
    // Must run before setCurrentWidget, which moves the focus. Focus outside the page beneath, or
    // no focus at all, is remembered as null.
    if (!m_pages.empty()) {
        Entry &beneath = *m_pages.back();
        QWidget *focus = QApplication::focusWidget();
        beneath.focus = beneath.page && beneath.page->isAncestorOf(focus) ? focus : nullptr;
    }
    addWidget(w);
    setCurrentWidget(w);
    m_pages.push_back(std::move(entry));
}

// Closes the top page and passes `result` to its opener. On an empty stack it does nothing and
// emits no signal.
void Navigator::removeTop(std::any result)
{
    if (m_pages.empty()) return;
    std::shared_ptr<Entry> e = m_pages.back();
    m_pages.pop_back();
    if (e->page) {
        removeWidget(e->page);
        // Deleted later, because the close is often called from a slot of this very page, which
        // must still return.
        e->page->deleteLater();
    }
    if (!m_pages.empty() && m_pages.back()->page) {
        setCurrentWidget(m_pages.back()->page);
        // Checked after setCurrentWidget, since a control on a hidden page is not visible and
        // would be passed over.
        if (QWidget *focus = m_pages.back()->focus; focus && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
    }
    // The result is stored before the wake is queued. The opener resumes on a later turn of the
    // event loop, after pageClosed has been emitted and this function has returned.
    e->result = std::move(result);
    e->closed = true;
    wakeOpener(e);
    emit pageClosed();
}

QCoro::Task<std::any> Navigator::pushNamed(QString name, std::any arguments)
{
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    const RouteSettings settings{name, std::move(arguments)};
    // A RouteTypeError thrown here reaches the awaiting caller with the stack unchanged.
    std::unique_ptr<QWidget> page = RouteGenerator::generateRoute(settings);
    QCoro::Task<std::any> shown = push(std::move(page));
    std::any result = co_await std::move(shown);
    co_return result;
}

QCoro::Task<std::any> Navigator::push(std::unique_ptr<QWidget> page)
{
    // Shared between the stack and this coroutine: removeTop drops the stack's share, and this one
    // keeps the result readable, and Closed's raw pointer valid, after the page is gone.
    auto entry = std::make_shared<Entry>();
    addPage(std::move(page), entry);
    struct Closed {
        Entry *e;
        // A page closed while it was being added had no waiter to wake, so suspending now would
        // wait for good.
        bool await_ready() const noexcept { return e->closed; }
        void await_suspend(std::coroutine_handle<> h) noexcept { e->waiter = h; }
        void await_resume() const noexcept {}
    };
    Closed closed{entry.get()};
    co_await closed;
    std::any result = entry->result;
    co_return result;
}

void Navigator::pushReplacementNamed(const QString &name, std::any arguments)
{
    // Built before the old page is removed, so a wrong argument throws while the stack is still
    // whole.
    auto page = RouteGenerator::generateRoute({name, std::move(arguments)});
    // The replaced page's opener is woken now with an empty result, not when the new page closes.
    // The page beneath comes up for a moment and may take its focus back, which addPage then
    // remembers again.
    removeTop({});
    addPage(std::move(page), std::make_shared<Entry>());
}

void Navigator::pushNamedAndRemoveAll(const QString &name, std::any arguments)
{
    // Built first for the same reason: if it throws, the open pages stay.
    auto page = RouteGenerator::generateRoute({name, std::move(arguments)});
    while (!m_pages.empty()) removeTop({});
    // The stack is empty by now, so this page becomes the bottom one. The openers of the removed
    // pages get empty results, and nobody waits on this entry.
    addPage(std::move(page), std::make_shared<Entry>());
}

// Closes even the last page; callers that must keep one check depth() first, as the back button
// and the pop handler do.
void Navigator::pop(std::any result) { removeTop(std::move(result)); }
