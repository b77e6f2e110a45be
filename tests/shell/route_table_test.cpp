// The named-route table: every name with its screen, the argument rules,
// the cart emptying of "HomeScreen" and the splash-screen fallback.

#include "ui/common/routegenerator.h"

#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "model/customer_records.h"
#include "model/dish_pojo.h"
#include "model/login_records.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "screens/dayclose/device_summary_screen.h"
#include "screens/dayclose/estimate_summary_screen.h"
#include "screens/reports/balance_summary_screen.h"
#include "ui/common/not_available_screen.h"
#include "services/waiter_service.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// Packs a name and an argument into the request the route table resolves. The default empty
// std::any stands for a navigation without an argument. A broken argument rule leaves here as a
// RouteTypeError, which standIns() catches.
RouteTarget resolve(const QString &name, std::any arg = {}) { return RouteGenerator::resolve({name, std::move(arg)}); }

// Reads one positional value of a resolved route. The type must be exactly the stored one: an
// optional holding a QString has to be asked for as the optional, not as the QString. A wrong type
// or an index past the end throws, so the test fails instead of reading garbage.
template <typename T>
T value(const RouteTarget &t, size_t i)
{
    return std::any_cast<T>(t.values.at(i));
}

// Naming the member type lets the nested braces in the argument table below turn into one
// RouteMap, which is then stored whole in a std::any.
RouteMap map(std::initializer_list<std::pair<const QString, std::any>> members) { return RouteMap(members); }

// Routes taking no argument whose screen is not built yet, in table order:
// they open the page that says so. Found in the table, so the tests keep
// working as screens get built.
QStringList standIns()
{
    // Walks the table in its own order, so an index means the same route as long as the table and
    // the registered builders stay the same. While TakenOut is alive and every other screen has a
    // builder, index 0 is DeviceSummary and index 1 is EstimateSummary.
    QStringList out;
    for (const QString &name : RouteGenerator::routeNames()) {
        try {
            // Resolving without an argument sorts out the routes that need one: they throw and are
            // skipped, because the navigator tests push these names bare.
            const RouteTarget t = resolve(name);
            if (!RouteGenerator::hasScreen(t.screen) && t.screen != QLatin1String("SplashScreen")) out << name;
        } catch (const RouteTypeError &) {
            // takes an argument
        }
    }
    return out;
}

// Every screen is built now: the not-available page is shown for two
// screens taken out of the table for the test, and put back after it.
struct TakenOut {
    // An empty builder unregisters a screen, so hasScreen() turns false and its route opens the
    // not-available page. An object of this type must exist before standIn() is called, or the
    // list may hold no names.
    TakenOut()
    {
        RouteGenerator::registerScreen("DeviceSummaryScreen", {});
        RouteGenerator::registerScreen("Estimatesummaryscreen", {});
    }
    // The builders are shared by the whole process, so they go back in the destructor, which also
    // runs when a failed ASSERT leaves the test early.
    ~TakenOut()
    {
        // The two builders are written out again here, not saved beforehand. If either screen ever
        // needs something from its route's values, these lambdas have to change too.
        RouteGenerator::registerScreen("DeviceSummaryScreen",
                                       [](const RouteTarget &) { return std::make_unique<DeviceSummaryScreen>(); });
        RouteGenerator::registerScreen("Estimatesummaryscreen",
                                       [](const RouteTarget &) { return std::make_unique<Estimatesummaryscreen>(); });
    }
};

// The screens the routes open ask the outlet server for their data: a fake
// one on 127.0.0.1 answers them ("not found", a failed call to the screens).
struct OutletStandIn {
    // The check is an EXPECT because a fatal ASSERT returns from the function, which a constructor
    // does not allow. A server that fails to start is therefore reported, but the test goes on.
    OutletStandIn()
    {
        EXPECT_TRUE(server.start());
        server.installAsApiBase();
    }
    FakeOutletServer server;
};

// googletest builds a new fixture for each test, so each one gets its own server. The Navigator
// tests do not use the fixture; they declare an OutletStandIn as their first local, so that it is
// destroyed after the navigator and its pages.
class RouteTable : public ::testing::Test {
protected:
    OutletStandIn outlet;
};

QString standIn(int n)
{
    const QStringList s = standIns();
    // ASSERT would need a void function, so a short list is reported here and value() then gives
    // an empty name instead of reading past the end.
    EXPECT_GT(s.size(), n) << "no stand-in route left for this test";
    return s.value(n);
}

} // namespace

// Every route of the table with the screen it opens.
TEST_F(RouteTable, EveryNameOpensItsScreen)
{
    // The screens that are built read their texts while they are made.
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    // The order of this list is part of the test, as it is compared with the table below. Route
    // and screen names are easily confused: "SearchItem" opens SearchDish, while "SearchDish"
    // opens SearchItemScreen.
    const std::vector<std::pair<QString, QString>> routes{
        {"OutletDashboard", "OutletDashboard"}, {"WaiterList", "WaiterScreen"}, {"HomeScreen", "HomeScreen"},
        {"UpdateApp", "UpdateAppScreen"}, {"SearchItem", "SearchDish"}, {"OrderDetail", "OrderDetailScreen"},
        {"LocalOrderDetail", "LocalOrderDetail"}, {"CustomerOrderList", "CustomerOrderListScreen"},
        {"UpdateOrder", "UpdateOrderScreen"}, {"DeliveryList", "DeliveryListScreen"},
        {"DeliveryDetail", "DeliveryDetailScreen"}, {"OnlineOrderList", "OnlineOrderListScreen"},
        {"FOCOrderDetail", "FOCOrderDetailScreen"}, {"EstimateOrderDetail", "EstimateOrderDetail"},
        {"CustomerDetail", "CustomerDetailScreen"}, {"WalletBalance", "WalletBalanceScreen"},
        {"AddCardMembership", "AddCardMembership"}, {"EditCard", "EditCardScreen"},
        {"RequestStock", "RequestStockScreen"}, {"RequestRawMaterial", "RequestRawMaterialScreen"},
        {"POList", "POListScreen"}, {"PODetail", "PODetailScreen"}, {"ReportSalesSummary", "MasterSaleReport"},
        {"SortDish", "SortDishScreen"}, {"BalanceSummary", "BalanceSummaryScreen"}, {"CashFlow", "AddCashFlowScreen"},
        {"PrinterScreen", "PrinterScreen"}, {"BarcodePrint", "BarcodePrintScreen"}, {"EscposPrint", "EscposPrintScreen"},
        {"Login", "LoginScreen"}, {"DeviceCodeLogin", "DeviceCodeLogin"}, {"SignUp", "SignUpScreen"},
        {"OutletList", "OutletList"}, {"OutletAdminDashboard", "OutletAdminDashboard"},
        {"ChangePassword", "ChangePwdScreen"}, {"QueueOrderList", "QueueScreen"}, {"Quote", "QuoteScreen"},
        {"Profile", "ProfileScreen"}, {"BarcodeOrderDetail", "BarcodeOrderDetail"}, {"NoticeBoard", "NoticeboardScreen"},
        {"WeighScaleSettingScreen", "WeighScaleSettingScreen"}, {"ScanBarcode", "BarcodeScannerUI"},
        {"OrderList", "OrderListScreen"}, {"LocalOrderList", "LocalOrderScreen"}, {"FOCOrderList", "FOCOrderList"},
        {"CancelKOTs", "CancelKOTScreen"}, {"DeviceOrders", "DeviceOrderScreen"},
        {"EstimateOrder", "EstimateOrderListScreen"}, {"CustomerList", "CustomerListScreen"},
        {"CustPackage", "CustPackScreen"}, {"ItemMaster", "ItemMaster"}, {"CategoryList", "CategoryList"},
        {"ItemList", "ItemList"}, {"TaxList", "TaxListScreen"}, {"VariationList", "VarList"},
        {"MemberList", "MemberList"}, {"PaymentTypeList", "PaymentTypeList"}, {"CashFlowCategory", "IECategoryList"},
        {"Settings", "SettingScreen"}, {"OnlineItems", "OnlineItemScreen"}, {"OnlineMenu", "OnlineMenuScreen"},
        {"ItemMasterStock", "ItemMasterStockScreen"}, {"SearchDish", "SearchItemScreen"}, {"InvMgm", "InvMgmScreen"},
        {"AddItemStock", "AddStockScreen"}, {"AddRecipeStock", "AddRecipeScreen"},
        {"ConsumptionStock", "ConsumptionScreen"}, {"ItemRecipeConsumptionStock", "ItemRecipeConsumptionScreen"},
        {"RecipeConsumptionStock", "RecipeConsumptionScreen"}, {"ReconcileStock", "ReconcileStockScreen"},
        {"ReconcileRecipe", "ReconcileRecipeScreen"}, {"TransferStock", "TransferStockScreen"},
        {"TransferRecipe", "TransferRecipeScreen"}, {"ItemStock", "ItemStockScreen"},
        {"AuditStockScreen", "Auditstockscreen"}, {"ReportMaster", "ReportMaster"}, {"ReportSales", "SalesReport"},
        {"ReportMonthlyDayWise", "MonthlyDayReport"}, {"ReportEndDay", "BalanceReport"},
        {"ReportCatItem", "CategoryItemReport"}, {"ReportItemWiseSales", "ItemSalesReport"},
        {"ReportCashFlow", "CashFlowReport"}, {"ReportStock", "StockReport"}, {"ReportRecipeStock", "RecipeStockReport"},
        {"ReportPurchaseItem", "PurchaseItemReport"}, {"ReportPurchaseRecipe", "PurchaseRecipeReport"},
        {"ReportExpiryDateStock", "ExpiryDateStockReport"}, {"ReportInvValuation", "TotalInventoryReport"},
        {"ReportCashiersSales", "CashierSalesReport"}, {"ReportHSN", "HSNReport"},
        {"ReportCancelItem", "CancelItemReport"}, {"ReportItemStockHistory", "ItemStockReport"},
        {"ExecutiveSalesSummary", "ExecutiveSalesSummaryScreen"}, {"EndDay", "EndDayScreen"},
        {"BankDeposite", "BankTransferScreen"}, {"AdvanceBankDeposite", "AdvBankTransferScreen"},
        {"DeviceSummary", "DeviceSummaryScreen"}, {"EstimateSummary", "Estimatesummaryscreen"},
        {"PrinterSettings", "PrinterSetting"}, {"LabelDesigner", "LabelTemplatesScreen"},
        {"BarcodeFormatConfig", "BarcodeFormatConfigScreen"},
    };
    QStringList names;
    for (const auto &[name, screen] : routes) names << name;
    // The table holds exactly these names, each once.
    EXPECT_EQ(RouteGenerator::routeNames(), names);

    // Arguments good enough for every rule; routes without a rule ignore them.
    WaiterService lan;
    // Routes not listed here are opened with an empty argument. Texts are wrapped in QString
    // because a std::any made from a bare literal would hold a const char pointer, which is a
    // different type. An empty RouteMap is enough where the rule asks just for a map, as with
    // WaiterList.
    const std::map<QString, std::any> args{
        {"WaiterList", RouteMap{}}, {"SearchItem", map({{"screen", QString("s")}, {"action", QString("a")}})},
        {"OrderDetail", QString("1")}, {"LocalOrderDetail", LocalOrderPojo{}},
        {"CustomerOrderList", map({{"custId", QString("1")}, {"custName", QString("n")}})},
        {"UpdateOrder", map({{"detail", Order_DetailPojo{}}, {"id", QString("1")}})},
        {"DeliveryDetail", map({{"order", Order_DetailPojo{}}, {"refresh", RouteCallback([] {})}})},
        {"FOCOrderDetail", QString("1")}, {"EstimateOrderDetail", SendOrderPojo{}},
        {"CustomerDetail", CustomerPojo{}},
        {"WalletBalance", map({{"tag", QString("add")}, {"cardId", QString("4")}, {"cust", CustomerPojo{}}})},
        {"EditCard", CardPojo{}}, {"RequestStock", QString("hq")}, {"RequestRawMaterial", QString("hq")},
        {"POList", map({{"action", QString("a")}, {"stockType", QString("s")}})},
        {"PODetail", map({{"orderId", QString("1")}, {"action", QString("a")}})},
        {"SortDish", map({{"year", QString("2026")}, {"mon", QString("1")}, {"day", QString("2")}})},
        {"BalanceSummary", RouteMap{}}, {"CashFlow", QString("cashin")}, {"PrinterScreen", QString("cash")},
    };
    for (const auto &[name, screen] : routes) {
        auto it = args.find(name);
        // The same argument goes through resolve() and then generateRoute(), so the screen name is
        // checked even for a route whose page is the placeholder.
        const RouteTarget t = resolve(name, it == args.end() ? std::any() : it->second);
        EXPECT_EQ(t.screen, screen) << name.toStdString();
        // A route whose screen is built opens it; every other route opens the
        // page that says the screen is not in this version.
        auto page = RouteGenerator::generateRoute({name, it == args.end() ? std::any() : it->second});
        ASSERT_NE(page, nullptr) << name.toStdString();
        // The class of the page tells a built screen from the placeholder. The cast gives null for
        // any other widget.
        auto *na = dynamic_cast<NotAvailableScreen *>(page.get());
        // Builders are registered under screen names, not route names: for "CashFlow" the lookup
        // is "AddCashFlowScreen".
        if (RouteGenerator::hasScreen(screen)) {
            EXPECT_EQ(na, nullptr) << name.toStdString();
            continue;
        }
        ASSERT_NE(na, nullptr) << name.toStdString();
        // The placeholder carries both names, so a mix-up of route and screen shows here.
        EXPECT_EQ(na->routeName(), name);
        EXPECT_EQ(na->screenName(), screen);
    }
}

TEST_F(RouteTable, UnlistedNamesOpenTheSplashScreen)
{
    // Names are matched exactly: a lower-case "login", an empty name and " Login" with a leading
    // space all miss the entry "Login".
    for (const QString &name : {QString("login"), QString("homescreen"), QString(), QString("Nope"), QString(" Login")}) {
        // The text argument shows that the fallback has no argument rule: it is accepted here, and
        // the next call passes none.
        EXPECT_EQ(resolve(name, QString("x")).screen, "SplashScreen") << name.toStdString();
        auto page = RouteGenerator::generateRoute({name, {}});
        ASSERT_NE(page, nullptr);
        // The splash is a built screen now: its own page, not the placeholder.
        EXPECT_EQ(page->objectName(), "SplashScreen");
        EXPECT_EQ(dynamic_cast<NotAvailableScreen *>(page.get()), nullptr);
    }
}

// Arguments that break a route's rule fail the navigation.
TEST_F(RouteTable, ArgumentsOfTheWrongTypeFail)
{
    WaiterService lan;
    // Each entry breaks one rule: no argument where one is needed, a wrong type, a missing map
    // member or a member of the wrong type. Nothing is converted, so the number 15 is not accepted
    // as the order id "15". Optional members may be left out but are still checked when present,
    // as with "card_no" holding 12.
    const std::vector<std::pair<QString, std::any>> bad{
        {"WaiterList", QString("x")},
        {"WaiterList", std::any()},
        {"SearchItem", RouteMap{{"screen", QString("s")}}},                      // "action" missing
        {"SearchItem", RouteMap{{"screen", QString("s")}, {"action", 3}}},
        {"OrderDetail", 15},
        {"OrderDetail", std::any()},
        {"LocalOrderDetail", QString("1")},
        {"CustomerOrderList", RouteMap{{"custId", 1}, {"custName", QString("n")}}},
        {"UpdateOrder", RouteMap{{"detail", SendOrderPojo{}}, {"id", QString("1")}}},
        {"UpdateOrder", RouteMap{{"detail", Order_DetailPojo{}}}},
        {"DeliveryList", QString("server")},
        {"DeliveryDetail", RouteMap{{"order", Order_DetailPojo{}}}},                // no callback
        {"DeliveryDetail", RouteMap{{"order", Order_DetailPojo{}}, {"refresh", RouteCallback([] {})}, {"p", 1}}},
        {"OnlineOrderList", true},
        {"FOCOrderDetail", 3.5},
        {"EstimateOrderDetail", LocalOrderPojo{}},
        {"CustomerDetail", RouteMap{}},
        {"WalletBalance", RouteMap{{"tag", QString("t")}, {"cardId", QString("c")}}}, // no customer
        {"WalletBalance", RouteMap{{"tag", QString("t")}, {"cardId", QString("c")}, {"cust", CustomerPojo{}},
                                   {"ledger", QString("l")}}},
        {"WalletBalance", RouteMap{{"tag", QString("t")}, {"cardId", QString("c")}, {"cust", CustomerPojo{}},
                                   {"card_no", 12}}},
        {"EditCard", CustomerPojo{}},
        {"RequestStock", std::any()},
        {"RequestRawMaterial", 1},
        {"POList", RouteMap{{"action", QString("a")}}},
        {"PODetail", RouteMap{{"orderId", 7}, {"action", QString("a")}}},
        {"SortDish", RouteMap{{"year", QString("2026")}, {"mon", QString("1")}}},
        {"BalanceSummary", QString("1")},
        {"CashFlow", std::any()},
        {"PrinterScreen", RouteMap{{"screen", QString("s")}}},
        {"PrinterScreen", RouteMap{{"tag", QString("cash")}, {"screen", 2}}},
        {"PrinterScreen", 5},
        {"UpdateApp", 2},
    };
    for (const auto &[name, arg] : bad) {
        EXPECT_THROW(resolve(name, arg), RouteTypeError) << name.toStdString();
        // Opening the page must fail in the same way as resolving it; the error is not turned into
        // the splash screen or the placeholder.
        EXPECT_THROW(RouteGenerator::generateRoute({name, arg}), RouteTypeError) << name.toStdString();
    }
}

// The values of a resolved route are known by position alone, so these indexes are the contract
// between the table and the screen builders. Moving a value means changing its builder and this
// test together.
TEST_F(RouteTable, ArgumentsArePickedApartForTheScreen)
{
    Waiter w;
    w.wnm = QStringLiteral("ravi");
    // A std::any drops the const, so it holds a plain vector of Waiter, the type the rule looks
    // for.
    const std::vector<Waiter> staff{w};

    // OutletDashboard: a staff list, or a route text, else both empty.
    RouteTarget t = resolve("OutletDashboard", staff);
    // Both positions are filled whichever form the argument takes, so a builder can read 0 and 1
    // without asking which one was given.
    EXPECT_EQ(value<std::vector<Waiter>>(t, 0).size(), 1u);
    EXPECT_EQ(value<QString>(t, 1), "");
    t = resolve("OutletDashboard", QString("ItemMaster"));
    EXPECT_TRUE(value<std::vector<Waiter>>(t, 0).empty());
    EXPECT_EQ(value<QString>(t, 1), "ItemMaster");
    // This route is lenient: a number is neither a staff list nor a text and counts as no
    // argument, where a strict route would throw.
    t = resolve("OutletDashboard", 42);
    EXPECT_TRUE(value<std::vector<Waiter>>(t, 0).empty());
    EXPECT_EQ(value<QString>(t, 1), "");

    // UpdateApp: none gives "".
    EXPECT_EQ(value<QString>(resolve("UpdateApp"), 0), "");
    // Leaving the argument out is allowed, but a wrong type is not: the number 2 is among the
    // failing arguments above.
    EXPECT_EQ(value<QString>(resolve("UpdateApp", QString("2.1.0")), 0), "2.1.0");

    // SearchItem: "screen" then "action".
    t = resolve("SearchItem", RouteMap{{"action", QString("takeaway")}, {"screen", QString("searchscreen")}});
    // The map was written with "action" first, yet "screen" comes out at 0: the rule sets the
    // order, not the caller.
    EXPECT_EQ(value<QString>(t, 0), "searchscreen");
    EXPECT_EQ(value<QString>(t, 1), "takeaway");

    // PrinterScreen: a text is the role; a map's "screen" is "" when absent.
    t = resolve("PrinterScreen", QString("cash"));
    EXPECT_EQ(value<QString>(t, 0), "cash");
    EXPECT_EQ(value<QString>(t, 1), "");
    // In the map form "tag" is the required member; a map with "screen" alone is among the failing
    // arguments above.
    t = resolve("PrinterScreen", RouteMap{{"tag", QString("label")}});
    EXPECT_EQ(value<QString>(t, 0), "label");
    EXPECT_EQ(value<QString>(t, 1), "");
    t = resolve("PrinterScreen", RouteMap{{"tag", QString("barcode")}, {"screen", QString("item")}});
    EXPECT_EQ(value<QString>(t, 1), "item");

    // AddCardMembership: a customer or a flag; the other is none or no.
    t = resolve("AddCardMembership", true);
    // The stored value is the optional itself, present but empty, so the builder can read position
    // 0 for the flag form as well.
    EXPECT_FALSE(value<std::optional<CustomerPojo>>(t, 0).has_value());
    EXPECT_TRUE(value<bool>(t, 1));
    CustomerPojo c;
    c.name = QStringLiteral("Asha");
    t = resolve("AddCardMembership", c);
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(value<std::optional<CustomerPojo>>(t, 0).has_value());
    EXPECT_EQ(value<std::optional<CustomerPojo>>(t, 0)->name, c.name);
    EXPECT_FALSE(value<bool>(t, 1));

    // BarcodePrint / EscposPrint: an item, else none.
    DishPojo d;
    EXPECT_TRUE(value<std::optional<DishPojo>>(resolve("BarcodePrint", d), 0).has_value());
    // A text is not an item, and this route answers it with none instead of an error.
    EXPECT_FALSE(value<std::optional<DishPojo>>(resolve("EscposPrint", QString("x")), 0).has_value());

    // ReportSalesSummary: a text, else none.
    EXPECT_EQ(value<std::optional<QString>>(resolve("ReportSalesSummary", QString("endday")), 0), QString("endday"));
    // The number is dropped here, not refused, so a wrong type cannot be told from a missing
    // argument.
    EXPECT_FALSE(value<std::optional<QString>>(resolve("ReportSalesSummary", 5), 0).has_value());

    // WalletBalance: the optional members stay none when absent.
    t = resolve("WalletBalance", RouteMap{{"tag", QString("add")}, {"cardId", QString("9")}, {"cust", c},
                                          {"currentBal", QString("120.5")}});
    EXPECT_EQ(value<QString>(t, 0), "add");
    EXPECT_EQ(value<QString>(t, 1), "9");
    // An absent member keeps its place as an empty optional. "currentBal" therefore stays at 5
    // although 3 and 4 are empty, and it arrives as the text "120.5", not as a number.
    EXPECT_FALSE(value<std::optional<QString>>(t, 3).has_value());
    EXPECT_FALSE(value<std::optional<LedgerPojo>>(t, 4).has_value());
    EXPECT_EQ(value<std::optional<QString>>(t, 5), QString("120.5"));

    // The LAN server is passed on; none stays none. The two lists carry their keys.
    WaiterService lan;
    // The argument is the pointer, so the screen gets this very object and the caller keeps
    // ownership of it.
    t = resolve("OnlineOrderList", &lan);
    EXPECT_EQ(value<WaiterService *>(t, 0), &lan);
    EXPECT_EQ(t.identityKey, "onlineOrderGlobalKey");
    t = resolve("DeliveryList");
    // No argument still stores a pointer of the right type, a null one. An empty std::any in its
    // place would make this cast throw.
    EXPECT_EQ(value<WaiterService *>(t, 0), nullptr);
    EXPECT_EQ(t.identityKey, "DeliveryListScreen.deliveryOrderGlobalKey");

    // Maps passed whole keep every member.
    t = resolve("BalanceSummary", RouteMap{{"balId", QString("3")}, {"expected", QString("10")}});
    EXPECT_EQ(value<RouteMap>(t, 0).size(), 2u);
}

TEST_F(RouteTable, HomeScreenEmptiesTheCartEachTime)
{
    // The second round shows that the emptying belongs to each navigation and is not done just
    // once per process.
    for (int round = 0; round < 2; ++round) {
        AppConst::dishorederlist.push_back(DishOrderPojo{});
        AppConst::selidlist.push_back(17);
        auto page = RouteGenerator::generateRoute({"HomeScreen", {}});
        EXPECT_TRUE(AppConst::dishorederlist.empty()) << round;
        EXPECT_TRUE(AppConst::selidlist.empty()) << round;
    }
    // Other routes leave the cart alone.
    AppConst::selidlist.push_back(5);
    // The returned page is dropped at once; what counts is what opening it does to the cart.
    RouteGenerator::generateRoute({"OrderList", {}});
    // The size of 1 relies on the loop above having left the list empty.
    EXPECT_EQ(AppConst::selidlist.size(), 1u);
    // The cart is global, so the entry is removed before another test sees it.
    AppConst::selidlist.clear();
}

TEST_F(RouteTable, ARegisteredScreenReplacesTheNotAvailablePage)
{
    RouteTarget seen;
    // The builder holds a reference to a local but is kept in a table that outlives the test, so
    // it has to be taken out again before the test returns. It is registered under the screen
    // name, while the route opened below is "CashFlow".
    RouteGenerator::registerScreen("AddCashFlowScreen", [&seen](const RouteTarget &t) {
        seen = t;
        auto l = std::make_unique<QLabel>();
        l->setObjectName("cashFlowScreen");
        return l;
    });
    auto page = RouteGenerator::generateRoute({"CashFlow", QString("cashout")});
    EXPECT_EQ(page->objectName(), "cashFlowScreen");
    EXPECT_EQ(std::any_cast<QString>(seen.values.at(0)), "cashout");

    // Taking the builder away brings the page back.
    RouteGenerator::registerScreen("AddCashFlowScreen", {});
    page = RouteGenerator::generateRoute({"CashFlow", QString("cashout")});
    EXPECT_NE(dynamic_cast<NotAvailableScreen *>(page.get()), nullptr);
}

TEST(Navigator, PushGivesTheValueThePageClosesWith)
{
    OutletStandIn outlet;
    Navigator nav;
    // On an empty navigator there is nothing to replace, so this simply puts the first page in
    // place.
    nav.pushReplacementNamed("SplashScreen");
    EXPECT_EQ(nav.depth(), 1);

    // The outer optional tells "the opener has not woken yet" from "it woke with an empty value",
    // which a std::any alone could not.
    std::optional<std::any> result;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that lives until the coroutine has finished.
    auto open = [&]() -> QCoro::Task<void> { result = co_await nav.pushNamed("OrderList"); };
    auto opener = open();
    // A QCoro task runs at once up to its first suspension, so the page is already on the stack
    // here without any wait.
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentWidget(), nav.topPage());
    nav.pop(QString("done"));
    // The opener may resume only after the event loop has run, so its result is waited for.
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::any_cast<QString>(*result), "done");
    EXPECT_EQ(nav.depth(), 1);

    // Replacing everything leaves one page.
    nav.pushReplacementNamed("Login");
    nav.pushReplacementNamed("OrderList");
    EXPECT_EQ(nav.depth(), 1);
    TakenOut standInsForTheTest;
    // The tasks are kept in locals although nobody awaits them, so the waiting openers stay alive.
    // The depth goes from 1 to 3 with these two pushes.
    auto a = nav.pushNamed("ReportMaster");
    auto b = nav.pushNamed(standIn(0));
    EXPECT_EQ(nav.depth(), 3);
    nav.pushNamedAndRemoveAll("HomeScreen");
    EXPECT_EQ(nav.depth(), 1);

    // A type error leaves the stack as it was.
    EXPECT_THROW(nav.pushReplacementNamed("OrderDetail", 3), RouteTypeError);
    // The argument has to be checked before the current page is removed; otherwise the failed
    // replacement would leave an empty stack.
    EXPECT_EQ(nav.depth(), 1);
}

TEST(Navigator, TheNotAvailablePageGoesBack)
{
    OutletStandIn outlet;
    TakenOut standInsForTheTest;
    Navigator nav;
    nav.pushReplacementNamed("SplashScreen");
    // TakenOut removes two screens, which is what makes index 1 available here.
    auto task = nav.pushNamed(standIn(1));
    auto *page = nav.topPage();
    auto *back = page->findChild<QPushButton *>("notAvailableBack");
    ASSERT_NE(back, nullptr);
    // The click is delivered directly, so the depth can be checked right after it. Neither the
    // page nor the button is used again, since going back may delete them.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(nav.depth(), 1);
}

// A page that says its screen is not built offers Back while a page lies
// below it; at the bottom of the stack, however it got there, the home
// screen and Logout instead.
TEST(Navigator, TheNotAvailablePageAtTheBottomOffersHomeAndLogout)
{
    OutletStandIn outlet;
    struct Case {
        const char *name;
        std::function<void(Navigator &)> open;
        // Whether the page is expected to be the last one on the stack, which decides the buttons
        // it shows.
        bool bottom;
    };
    TakenOut standInsForTheTest;
    // Declared outside the loop so that the tasks outlive each navigator, whose end wakes the
    // openers that still wait.
    std::vector<QCoro::Task<std::any>> pushed;
    // Two different routes, so the case that replaces the top page swaps one placeholder for
    // another and the page checked is the new one.
    const QString first = standIn(0), second = standIn(1);
    const Case cases[] = {
        {"on top of a page", [&](Navigator &n) { pushed.push_back(n.pushNamed(first)); }, false},
        {"in place of every page", [&](Navigator &n) { n.pushNamedAndRemoveAll(first); }, true},
        {"in place of the only page", [&](Navigator &n) { n.pushReplacementNamed(first); }, true},
        {"in place of the top page", [&](Navigator &n) {
             // The stack goes from the splash to splash and second, then to splash and first. The
             // depth stays 2, so a page lies below and Back is expected.
             pushed.push_back(n.pushNamed(second));
             n.pushReplacementNamed(first);
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that it can be destroyed at a chosen moment, before the short wait at
        // the end of the loop.
        auto nav = std::make_unique<Navigator>();
        nav->pushReplacementNamed("SplashScreen");
        c.open(*nav);
        auto *page = qobject_cast<NotAvailableScreen *>(nav->topPage());
        ASSERT_NE(page, nullptr);
        // The page's own idea of its place and the real depth are checked apart, so a flag that is
        // not updated after a replacement is noticed.
        EXPECT_EQ(page->bottomOfStack(), c.bottom);
        EXPECT_EQ(nav->depth() == 1, c.bottom);
        for (const auto &[button, shown] : {std::pair{"notAvailableBack", !c.bottom}, std::pair{"notAvailableHome", c.bottom},
                                           std::pair{"notAvailableLogout", c.bottom}}) {
            auto *b = page->findChild<QPushButton *>(button);
            ASSERT_NE(b, nullptr) << button;
            // The navigator is not shown in this test, so isVisible() would be false for every
            // button. isVisibleTo() asks whether the button would appear if the page did.
            EXPECT_EQ(b->isVisibleTo(page), shown) << button;
        }
        // The openers still waiting wake while their tasks are alive.
        nav.reset();
        // The condition never holds, so this is a fixed short wait in which the woken openers can
        // finish.
        testenv::waitUntil([] { return false; }, 20);
    }
}

// Screens built on the shared controls open and close routes through the
// dialog helper with QVariants; they reach the same table and navigator.
TEST(Navigator, SharedControlsOpenAndCloseRoutesOnTheRootNavigator)
{
    OutletStandIn outlet;
    Navigator nav;
    // Makes this navigator the root one for the dialog helper. It is a local object, so the root
    // is set back to null at the end of the test.
    Navigator::setRoot(&nav);
    nav.pushReplacementNamed("SplashScreen");

    DialogResult result;
    // A separate flag is needed because a page may close without a value, which leaves the result
    // empty even though the opener has finished.
    bool done = false;
    // A route taking a map: the QVariantMap reaches the screen as the route's map.
    const QString printer = QStringLiteral("BalanceSummary");
    const QVariantMap printerArg{{"balId", QString("3")}, {"source", QString("report")}};
    auto open = [&]() -> QCoro::Task<void> {
        result = co_await trevkoNav::openRoute(&nav, printer, printerArg);
        done = true;
    };
    auto opening = open();
    ASSERT_EQ(nav.depth(), 2);
    auto *page = qobject_cast<BalanceSummaryScreen *>(nav.topPage());
    ASSERT_NE(page, nullptr);
    // The screen has parsed the route's map into its own arguments: "3" arrives unchanged, and
    // with the source "report" the past-day flag is set.
    EXPECT_EQ(page->args().balId, "3");
    EXPECT_TRUE(page->args().pastDay);

    // A widget on the page closes it with a value for the opener.
    auto *back = page->findChild<QWidget *>("closeIcon");
    ASSERT_NE(back, nullptr);
    // Any widget inside the page will do as the starting point; the helper finds the page to close
    // from it. It returns true when a page was closed.
    EXPECT_TRUE(trevkoNav::pop(back, QVariant(QString("saved"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toString(), "saved");
    // The last page never closes.
    EXPECT_FALSE(trevkoNav::pop(nav.topPage(), std::nullopt));
    // The splash is the one page left, so the refused pop changes nothing.
    EXPECT_EQ(nav.depth(), 1);

    // Records keep their type through a QVariant; a wrong one fails the rule.
    bool failed = false;
    const QString customerDetail = QStringLiteral("CustomerDetail");
    // A record of the wrong kind, wrapped in the same way as a right one, so that just its type
    // can make the rule fail.
    const QVariant dish = QVariant::fromValue(DishPojo{});
    auto wrong = [&]() -> QCoro::Task<void> {
        try {
            // The rule's error reaches the code that awaits the opening. It is caught inside the
            // coroutine, so the task itself ends normally and the flag carries the outcome.
            co_await trevkoNav::openRoute(&nav, customerDetail, dish);
        } catch (const RouteTypeError &) {
            failed = true;
        }
    };
    testenv::run(wrong());
    EXPECT_TRUE(failed);
    auto right = trevkoNav::openRoute(&nav, "CustomerDetail", QVariant::fromValue(CustomerPojo{}));
    // The splash plus this page make 2, which also shows that the failed opening before it left
    // nothing on the stack.
    EXPECT_EQ(nav.depth(), 2);
    Navigator::setRoot(nullptr);
}
