// The inventory menu opened by its route: the tiles the settings allow, the
// stock-request destination, the outlet PIN before reconcile and transfer,
// and the pages its tiles reach.

#include "inventory_fixture.h"

#include "screens/inventory/inv_mgm_screen.h"
#include "screens/inventory/po_list_screen.h"
#include "screens/inventory/purchase_return_screen.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "ui/common/not_available_screen.h"
#include "ui/home_drawer.h"
#include "ui/inventory/choose_po_send.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/staff/pin_login_dialog.h"

#include <QLabel>

namespace {

class InvMenuTest : public InventoryTest {
protected:
    // Pushes the route and polls until the page on top is the menu and its tiles are set. Null
    // means that another page was still on top at the last poll, so callers check it before they
    // touch a tile.
    InvMgmScreen *openMenu()
    {
        // The task of the latest push is kept in the fixture; a second call replaces it.
        opened.emplace(nav->pushNamed(QStringLiteral("InvMgm")));
        InvMgmScreen *m = nullptr;
        testenv::waitUntil([&] { return (m = qobject_cast<InvMgmScreen *>(nav->topPage())) && m->isMenuSet(); });
        return m;
    }
    // Reads the titles in menu order through the object names tile0, tile1 and so on. A missing
    // tile still adds an entry, so the list keeps the menu's length and a failed comparison shows
    // at which place the tile is absent.
    static std::vector<QString> titles(InvMgmScreen *m)
    {
        std::vector<QString> out;
        for (int i = 0; i < int(m->menu().size()); ++i) {
            auto *tile = child<InventoryActionTile>(m, QStringLiteral("tile%1").arg(i));
            out.push_back(tile ? tile->title() : QStringLiteral("<no tile>"));
        }
        return out;
    }
    // Looks a tile up by its localisation key. Null means the menu does not show it, and tap then
    // fails with an assertion instead of clicking.
    InventoryActionTile *tileOf(InvMgmScreen *m, const char *key)
    {
        // This one title is shown as plain text rather than looked up as a key, so it is compared
        // untranslated.
        const QString title = QString::fromLatin1(key) == QLatin1String("Purchase Return") ? QString::fromLatin1(key)
                                                                                             : tr(key);
        for (int i = 0; i < int(m->menu().size()); ++i) {
            auto *tile = child<InventoryActionTile>(m, QStringLiteral("tile%1").arg(i));
            if (tile && tile->title() == title) return tile;
        }
        return nullptr;
    }
    // Waits for a page of type T to be on top of the navigator. It returns null when the wait runs
    // out, and it does not wait for the page's loads.
    template <typename T>
    T *waitTop()
    {
        T *t = nullptr;
        testenv::waitUntil([&] { return (t = qobject_cast<T *>(nav->topPage())) != nullptr; });
        return t;
    }
};

// Opens the menu once per row of the table and compares its tiles with the expected keys.
TEST_F(InvMenuTest, TilesFollowTheSettings)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> settings;
        std::vector<const char *> keys;
    };
    // With nothing stored the tiles show by default, so a tile goes away by an explicit "disable".
    // Turning requests off removes both the request and its history, as the second and third rows
    // show, while "stock_accept" needs po_stock_approval to be "on". The purchase return has no
    // setting in the table and stays in each row.
    const Case cases[] = {
        {"nothing stored",
         {},
         {"item_manage_stock", "Item_Stock_Consumption", "item_stock_request", "reconcile_item_stock",
          "transfer_item_stock", "Purchase Return", "stock_request_history"}},
        {"approval on, requests off",
         {{"po_stock_approval", "on"}, {"item_stock_request_status", "disable"}},
         {"item_manage_stock", "Item_Stock_Consumption", "stock_accept", "reconcile_item_stock",
          "transfer_item_stock", "Purchase Return"}},
        {"only the purchase return",
         {{"add_item_stock_status", "disable"},
          {"item_stock_consumption_status", "disable"},
          {"item_stock_request_status", "disable"},
          {"reconcile_item_stock_status", "disable"},
          {"transfer_item_stock_status", "disable"}},
         {"Purchase Return"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All six keys are blanked before the row's own values go in. Otherwise a "disable" from
        // the row before would still hide its tile here.
        for (const char *k : {"po_stock_approval", "add_item_stock_status", "item_stock_consumption_status",
                              "item_stock_request_status", "reconcile_item_stock_status", "transfer_item_stock_status"})
            KeyConst::saveString(QString::fromLatin1(k), QString());
        for (const auto &[k, v] : c.settings) KeyConst::saveString(QString::fromLatin1(k), QString::fromLatin1(v));
        InvMgmScreen *m = openMenu();
        ASSERT_NE(m, nullptr);
        std::vector<QString> want;
        // Builds the expected titles with the same exception for the untranslated one as tileOf
        // makes.
        for (const char *k : c.keys)
            want.push_back(QString::fromLatin1(k) == QLatin1String("Purchase Return") ? QString::fromLatin1(k) : tr(k));
        // Comparing whole vectors checks the order and the number of tiles too, not just that the
        // titles are present.
        EXPECT_EQ(titles(m), want);
        // Even the row with a single tile must not show the placeholder for an empty menu.
        EXPECT_EQ(child(m, QStringLiteral("noData")), nullptr);
        if (std::string(c.name) == "nothing stored") shot(m, QStringLiteral("inventory_menu"));
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->depth() == 1; }));
    }
}

// Runs the request tile through the values of po_request_to and checks which destination the
// opened screen was given, and whether the user was asked first.
TEST_F(InvMenuTest, TheStockRequestGoesWhereTheSettingSays)
{
    struct Case {
        const char *setting;
        const char *answer; // ChoosePOSend's button, for "both"
        const char *sendTo;
    };
    // A blank setting goes to the supplier and "outlet" to the outlet, both without a question.
    // With "both" the button pressed in the dialog decides, so that value has two rows.
    const Case cases[] = {{"", nullptr, "supplier"}, {"outlet", nullptr, "outlet"}, {"both", "toLocation", "outlet"},
                          {"both", "toSupplier", "supplier"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.answer ? c.answer : ""));
        // The record of opened dialogs is read further down, so each pass starts from a cleared
        // script.
        DialogScript::clear();
        KeyConst::saveString("po_request_to", QString::fromLatin1(c.setting));
        InvMgmScreen *m = openMenu();
        ASSERT_NE(m, nullptr);
        tap(tileOf(m, "item_stock_request"));
        if (c.answer) {
            auto *d = waitForDialog<ChoosePOSend>();
            ASSERT_NE(d, nullptr);
            tap(child(d, QString::fromLatin1(c.answer)));
        }
        auto *r = waitTop<RequestStockScreen>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sendTo(), c.sendTo);
        // Checks both directions: the dialog must have opened when the row has an answer, and must
        // not have opened when it has none.
        EXPECT_EQ(DialogScript::opened().contains("ChoosePOSend"), c.answer != nullptr);
        // Lets the first load finish before the page is popped from under it.
        ASSERT_TRUE(settle(r, 1));
        // Two pops are needed, one for the request screen and one for the menu below it, to come
        // back to depth 1.
        nav->pop();
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->depth() == 1; }));
    }
    // "both" and the dialog closed: nothing opens.
    KeyConst::saveString("po_request_to", QStringLiteral("both"));
    InvMgmScreen *m = openMenu();
    // The answer is queued before the tap that opens the dialog; nullopt stands for closing it
    // without a choice.
    DialogScript::push("ChoosePOSend", std::nullopt);
    tap(tileOf(m, "item_stock_request"));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("ChoosePOSend"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->topPage(), m);
}

// Enters a wrong PIN and then the right one for reconcile, then goes through the same gate for
// transfer. A wrong entry must leave the dialog open over the unchanged menu, so that the user can
// try again.
TEST_F(InvMenuTest, TheOutletPinGuardsReconcileAndTransfer)
{
    KeyConst::saveString("outlet_pin", QStringLiteral("4321"));
    InvMgmScreen *m = openMenu();
    ASSERT_NE(m, nullptr);
    tap(tileOf(m, "reconcile_item_stock"));
    auto *pin = waitForDialog<PinLoginDialog>();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(child<QLabel>(pin, QStringLiteral("pinPrompt"))->text(), tr("type_outlet_pin"));
    EXPECT_EQ(child(pin, QStringLiteral("pinTitle")), nullptr);
    // The entry is handed straight to the dialog's pinEntered, without pressing its keys.
    pin->pinEntered(QStringLiteral("1111"));
    EXPECT_EQ(feedback.toasts().back(), tr("invalid_pwd"));
    // Runs the queued events first, so that a dialog closing late or a page opening late would be
    // seen by the two checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogOpen<PinLoginDialog>());
    EXPECT_EQ(nav->topPage(), m);
    pin->pinEntered(QStringLiteral("4321"));
    auto *r = waitTop<ReconcileStockScreen>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(dialogOpen<PinLoginDialog>());
    ASSERT_TRUE(settle(r, 1));
    nav->pop();
    // The same menu object must be back on top, because the next tap looks for a tile in m.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() == m; }));

    // The transfer screen after the PIN.
    server.setReply("get_outlet_for_item_stock_transfer",
                    Reply::json(Json::array({Json{{"id", "102"}, {"name", "Outlet Two"}}})));
    // An empty item list is enough, as the test asks only that the screen opens and its load
    // finishes.
    server.setReply("get_transfer_item", Reply::json(Json::array()));
    tap(tileOf(m, "transfer_item_stock"));
    // The PIN is asked for again: the right entry given for reconcile does not carry over to
    // transfer.
    pin = waitForDialog<PinLoginDialog>();
    ASSERT_NE(pin, nullptr);
    pin->pinEntered(QStringLiteral("4321"));
    auto *t = waitTop<TransferStockScreen>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(testenv::waitUntil([&] { return t->loadsFinished() >= 1; }));
}

// With a blank PIN stored no entry may pass, not even a blank one. A bare comparison of the typed
// text with the stored text would let "" through, so the middle entry of the three is the one that
// matters.
TEST_F(InvMenuTest, AnOutletWithoutPinCannotPass)
{
    KeyConst::saveString("outlet_pin", QString());
    InvMgmScreen *m = openMenu();
    ASSERT_NE(m, nullptr);
    tap(tileOf(m, "reconcile_item_stock"));
    auto *pin = waitForDialog<PinLoginDialog>();
    ASSERT_NE(pin, nullptr);
    // The three entries go to the same dialog, which has to stay open after each refusal.
    for (const char *typed : {"0000", "", "1234"}) pin->pinEntered(QString::fromLatin1(typed));
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->topPage(), m);
    EXPECT_TRUE(dialogOpen<PinLoginDialog>());
}

// Visits the remaining tiles one after another from a single menu, going back to it between pages.
TEST_F(InvMenuTest, OtherTilesOpenTheirPages)
{
    // Without approval turned on the menu has no "stock_accept" tile to tap further down.
    KeyConst::saveString("po_stock_approval", QStringLiteral("on"));
    InvMgmScreen *m = openMenu();
    ASSERT_NE(m, nullptr);
    // The purchase return is a page of its own over the menu.
    tap(tileOf(m, "Purchase Return"));
    // This page sits in a DialogHost and not on the navigator, so it is found like a dialog and
    // closed through its host; nav->pop() would take the menu away instead.
    auto *pr = waitForDialog<PurchaseReturnScreen>();
    ASSERT_NE(pr, nullptr);
    DialogHost::of(pr)->closeWith(std::nullopt);
    // The page must be gone before the next tap, which is meant for the menu beneath it.
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<PurchaseReturnScreen>(); }));

    // The purchase order list takes its map argument.
    server.setReply("po_list", Reply::json(Json::array()));
    tap(tileOf(m, "stock_accept"));
    auto *list = waitTop<POListScreen>();
    ASSERT_NE(list, nullptr);
    // Both values come from the map the tile passes with the route, so they show that the
    // arguments arrived.
    EXPECT_EQ(list->action(), "accept");
    EXPECT_EQ(list->stockType(), "item");
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() == m; }));
    tap(tileOf(m, "Item_Stock_Consumption"));
    auto *c = waitTop<ConsumptionScreen>();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settle(c, 1));
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() == m; }));
    tap(tileOf(m, "item_manage_stock"));
    ASSERT_NE(waitTop<AddStockScreen>(), nullptr);
    // The page is already on top, so this second waitTop returns the same screen at once.
    ASSERT_TRUE(settle(waitTop<AddStockScreen>(), 1));
}

// The side drawer's stock-request entry asks with the same dialog.
TEST_F(InvMenuTest, TheDrawerAsksWithChoosePOSend)
{
    // The drawer gets the dialog through a replaceable function, which has to be set before it can
    // be called on the next line.
    ASSERT_TRUE(HomeDrawer::services().choosePOSend);
    QWidget *content = HomeDrawer::services().choosePOSend();
    ASSERT_NE(qobject_cast<ChoosePOSend *>(content), nullptr);
    // The widget was made without a host to own it, so the test deletes it.
    delete content;
}

} // namespace
