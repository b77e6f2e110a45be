// Pictures of the transfer, purchase order, purchase return, cashier stock
// and recipe screens for a person to look at (test-output/inventory/*.png).

#include "inventory_fixture.h"

#include "database/db_dishes.h"
#include "flows/billing_dialogs.h"
#include "screens/inventory/item_recipe_consumption_screen.h"
#include "screens/inventory/item_stock_screen.h"
#include "screens/inventory/po_list_screen.h"
#include "screens/inventory/purchase_return_screen.h"
#include "screens/inventory/recipe_documents.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "ui/inventory/receipe_dialog.h"
#include "ui/inventory/show_stock_dialog.h"
#include "ui/inventory/transfer_stock_dialog.h"
#include "ui/inventory/ts_confirmation_dialog.h"

#include <QDir>
#include <QImage>
#include <QSet>

namespace {

// Adds to the fixture a save that rejects blank pictures, a wait for the page on top, and a way to
// close the open dialogs.
class MoreScreenshots : public InventoryTest {
protected:
    // Saves a picture of the whole window that w belongs to, after giving the last redraw time to
    // be drawn.
    void save(QWidget *w, const QString &file)
    {
        ASSERT_NE(w, nullptr) << file.toStdString();
        testenv::waitUntil([] { return false; }, 80);
        const QImage img = w->window()->grab().toImage();
        // Samples every third pixel both ways, which for a 1280 by 800 picture is 427 by 267
        // points, and collects the distinct colours.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        // At least four colours are wanted, which a plain or unpainted window does not reach. It
        // is an EXPECT, so the picture is still saved and can be looked at.
        EXPECT_GT(colours.size(), 3) << file.toStdString() << " looks blank";
        ASSERT_TRUE(img.save(QDir(testenv::outputDir()).filePath(file)));
    }
    // Null when no page of this type came up before the wait ran out; loads are waited for
    // separately.
    template <typename T>
    T *top()
    {
        T *t = nullptr;
        testenv::waitUntil([&] { return (t = qobject_cast<T *>(nav->topPage())) != nullptr; });
        return t;
    }
    // Closes every open dialog host, not just the uppermost, and waits until none is left. Pages
    // on the navigator stay, so the sections pop those themselves.
    void closeTop()
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        testenv::waitUntil([] { return DialogHost::openHosts().isEmpty(); });
    }
};

TEST_F(MoreScreenshots, TransferOrdersReturnsCashierAndRecipes)
{
    KeyConst::saveString("restaurant_name", QStringLiteral("Demo Mart"));
    KeyConst::saveString("currency", QStringLiteral("Rs"));
    server.setReply("get_outlet_for_item_stock_transfer",
                    Reply::json(Json::parse(R"([{"id":"102","name":"Demo Mart Indiranagar"}])")));
    server.setReply("get_transfer_item", Reply::json(Json::parse(R"([
        {"item_id":"41","item_name":"Basmati Rice","sold_by":"weight","purchased_unit_id":"2","purchased_unit_name":"kg",
         "used_unit_id":"3","used_unit_name":"g"},
        {"item_id":"42","item_name":"Rock Salt 1kg","sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"pcs",
         "used_unit_id":"1","used_unit_name":"pcs"},
        {"item_id":"43","item_name":"Sunflower Oil 1L","sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"pcs",
         "used_unit_id":"1","used_unit_name":"pcs"}])")));
    opened.emplace(nav->pushNamed(QStringLiteral("TransferStock")));
    auto *t = top<TransferStockScreen>();
    // The item list is indexed next, so it has to be loaded first.
    ASSERT_TRUE(testenv::waitUntil([&] { return t->loadsFinished() >= 1; }));
    // A copy of the loaded item is filled in and punched, so the entry in the screen's own list
    // stays as the server sent it.
    ItemPojo rice = t->outletItems()[0];
    rice.transferStock = QStringLiteral("2.5");
    // Rice is bought in kg and used in g, so the line has to say which unit its 2.5 is in. The
    // salt below has the same unit for both and is punched without a choice.
    rice.unitId = QStringLiteral("2");
    rice.unitName = QStringLiteral("kg");
    t->punchStockItem(rice);
    ItemPojo salt = t->outletItems()[1];
    salt.transferStock = QStringLiteral("3");
    t->punchStockItem(salt);
    save(t, "transfer_stock.png");
    // Opens the rice again, which already has a line, so the dialog is pictured for an item that
    // was added before.
    t->openItem(t->outletItems()[0]);
    auto *qd = waitForDialog<TransferStockDialog>();
    // The dialog can be found before it has finished setting itself up, and a picture taken then
    // would be incomplete.
    ASSERT_TRUE(testenv::waitUntil([qd] { return qd->isReady(); }));
    save(qd, "transfer_stock_dialog.png");
    closeTop();
    // The returned task is kept in a local so that it lives on while the dialog is pictured and
    // closed.
    auto confirm = TSConfirmationDialog::open(t, tr("transfer_stock"));
    save(waitForDialog<TSConfirmationDialog>(), "transfer_confirmation.png");
    closeTop();
    nav->pop();

    // Purchase orders in landscape: the accept form beside the list.
    server.setReply("po_list", Reply::json(Json::parse(R"([
        {"id":"9001","purchase_order_no":"PO-9001","status":"5","date_time":"2026-01-01 10:30"},
        {"id":"9002","purchase_order_no":"PO-9002","status":"5","date_time":"2026-01-01 11:05"}])")));
    server.setReply("po_detail", Reply::json(Json::parse(R"({"id":"9001","purchase_order_no":"PO-9001","status":"5",
        "show_accept_btn":"yes","supplier_name":"Central Warehouse","order_date":"2026-01-01"})")));
    server.setReply("po_dispatch_data", Reply::json(Json::parse(R"([
        {"id":"1","item_id":"41","item_name":"Basmati Rice","unit_name":"kg","order_qty":"10","main_qty":"10","qty":"10",
         "price":"85","total":"850"},
        {"id":"2","item_id":"42","item_name":"Rock Salt 1kg","unit_name":"pcs","order_qty":"6","main_qty":"6","qty":"5",
         "price":"42.5","total":"212.5"}])")));
    opened.emplace(nav->pushNamed(QStringLiteral("POList"), RouteMap{{"stockType", QString("item")},
                                                                      {"action", QString("accept")}}));
    auto *l = top<POListScreen>();
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 1; }));
    // The first order is the one with id 9001, which the single po_detail reply describes.
    l->openOrder(l->orders()[0]);
    // The accept fields are addressed by line number, so both lines must be there before they are
    // filled.
    ASSERT_TRUE(testenv::waitUntil([&] { return l->detailPanel() && l->detailPanel()->lines().size() == 2; }));
    l->detailPanel()->acceptCtrl(0)->setText(QStringLiteral("10"));
    // This line was ordered as 6 and has a qty of 5. Accepting 4 gives the picture a line that
    // differs from its order, next to one that matches at 10.
    l->detailPanel()->acceptCtrl(1)->setText(QStringLiteral("4"));
    save(l, "po_accept.png");
    nav->pop();

    // Purchase return with two lines.
    DBDishes::addDishes(Json::array({Json{{"dishid", 1}, {"cusineid", "1"}, {"dishname", "Basmati Rice 1kg"},
                                          {"price", "105"}, {"in_stock", "12"}, {"composite_item_track_stock", "true"},
                                          {"sold_by", "each"}}}));
    // Kept in an optional so the task can be dropped by hand once the page has closed.
    std::optional<QCoro::Task<bool>> page;
    page.emplace(PurchaseReturnScreen::open(nav->topPage()));
    auto *pr = waitForDialog<PurchaseReturnScreen>();
    // The answer is queued before pickSupplier opens the dialog, since nobody is there to choose
    // one.
    DialogScript::push("SupplierDialog", QVariant(0));
    pr->pickSupplier();
    ASSERT_TRUE(testenv::waitUntil([&] { return pr->supplier().has_value(); }));
    // The answer is worked out from the live dialog: it searches and returns the first hit. The
    // dish added above contains "Basmati", so there is a result for at(0) to read.
    DialogScript::pushFn("ReturnItemSearchDialog", [](QWidget *c) -> DialogResult {
        auto *d = qobject_cast<ReturnItemSearchDialog *>(c);
        d->search(QStringLiteral("basmati"));
        return QVariant::fromValue(d->results().at(0));
    });
    pr->addItem();
    ASSERT_TRUE(testenv::waitUntil([&] { return pr->lines().size() == 1; }));
    pr->changeQty(0, 2);
    pr->setCost(0, QStringLiteral("2.4"));
    testenv::waitUntil([] { return false; }, 50);
    save(pr, "purchase_return.png");
    closeTop();
    // Dropped only after closeTop, when the page has its result and the task has nothing left to
    // wait for.
    page.reset();

    // The cashier's dialog.
    KeyConst::saveString("cashier_price_update_status", QStringLiteral("enable"));
    KeyConst::saveString("cashier_stock_add_status", QStringLiteral("enable"));
    QVariantMap args;
    // The lookup is dereferenced without a check; it relies on the dish with id 1 stored in the
    // purchase return section, so that section has to come first.
    args.insert(QStringLiteral("item"), QVariant::fromValue(DishPojo::fromMap(*DBDishes::getItemById("1"))));
    auto stockDialog = billingdlg::open(nav->topPage(), QStringLiteral("ShowStockDialog"), args);
    save(waitForDialog<ShowStockDialog>(), "show_stock_dialog.png");
    closeTop();

    // Recipe stock in with lines, and its quantity dialog.
    server.setReply("get_recipe_item", Reply::json(Json::parse(R"([
        {"recipe_item_id":"301","recipe_item_name":"Tea Leaves","purchased_unit_id":"2","purchased_unit_name":"KILOGRAM",
         "used_unit_id":"3","used_unit_name":"GRAM","in_stock":"4.5","actual_stock":"4.5","price":"420",
         "custom_units":[{"id":9,"unit_name":"Pack","unit_value":"250"}]},
        {"recipe_item_id":"302","recipe_item_name":"Full Cream Milk","purchased_unit_id":"4","purchased_unit_name":"LITRE",
         "used_unit_id":"5","used_unit_name":"ML","in_stock":"18","actual_stock":"18","price":"62"}])")));
    opened.emplace(nav->pushNamed(QStringLiteral("AddRecipeStock")));
    auto *r = top<AddRecipeScreen>();
    // Besides the first load this waits until the screen is idle, so the list read next is
    // complete.
    ASSERT_TRUE(testenv::waitUntil([&] { return r->loadsFinished() >= 1 && !r->isBusy(); }));
    ReceipeStockPojo tea = r->recipeItems()[0];
    tea.addStock = QStringLiteral("2");
    // The same day as the fixture's fixed clock, so the picture does not change from run to run.
    tea.stockDate = QStringLiteral("2026-01-01");
    tea.unitName = QStringLiteral("KILOGRAM");
    r->punchLine(tea);
    save(r, "recipe_stock_in.png");
    // The milk has no line yet, so this dialog is pictured as it looks for a new item, unlike the
    // transfer dialog above.
    r->openItem(r->recipeItems()[1]);
    save(waitForDialog<ReceipeDialog>(), "recipe_dialog.png");
    // The dialog goes before the page it was opened from is popped.
    closeTop();
    nav->pop();
}

} // namespace
