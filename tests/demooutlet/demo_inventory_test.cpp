// The road a person takes to the inventory in the demo: the owner's sign-in,
// the outlet dashboard's Admin, the admin dashboard's Inventory, a stock-in
// stored by the demo outlet, and the reconcile behind the outlet PIN.

#include "apis/api_service.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "screens/inventory/inv_mgm_screen.h"
#include "screens/inventory/po_list_screen.h"
#include "screens/inventory/stock_documents.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "ui/inventory/transfer_item_row.h"
#include "ui/inventory/transfer_stock_dialog.h"
#include "ui/inventory/ts_confirmation_dialog.h"
#include "screens/login/login_screen.h"
#include "screens/login/outlet_admin_dashboard.h"
#include "screens/login/outlet_dashboard.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/inventory/item_row.h"
#include "ui/inventory/stock_dialog.h"
#include "ui/staff/pin_login_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Goes through the open dialog hosts in order and returns the first content that is a T, or null
// when there is none. The tests poll it inside waitUntil after a click, because the dialog may
// open only once the event loop has run.
template <typename T>
T *openDialog()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (auto *c = qobject_cast<T *>(h->content())) return c;
    return nullptr;
}

// Presses a widget the way its kind needs. An ASSERT in here ends only this helper, so a null
// widget is recorded as a failure while the calling test goes on to its own next check.
void click(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    // The filled button wraps the real button, which is the one that has to take the click.
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) w = filled->button();
    // click() on a button needs no geometry, so it works without waiting for the layout. Qt
    // ignores it when the button is disabled.
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return;
    }
    // Rows and tiles take a real mouse event at their centre, so they must be shown and have a
    // size first. An empty rectangle has no usable centre.
    ASSERT_TRUE(testenv::waitUntil([&] { return w->isVisible() && !w->rect().isEmpty(); }));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Types into a boxed field found by its object name. The keys are added to whatever the editor
// holds, as nothing is cleared first.
void fill(QWidget *where, const char *field, const QString &text)
{
    auto *f = where->findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
    ASSERT_NE(f, nullptr) << field;
    QWidget *edit = f->findChild<QLineEdit *>();
    // A field without a line edit is looked up by its child named "editor" instead, so both kinds
    // of field can be filled by the same call.
    if (!edit) edit = f->findChild<QWidget *>(QStringLiteral("editor"));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// Each test gets its own outlet process, window and navigator. The API base and the navigator root
// are shared by the whole program, so SetUp points them at this fixture before a screen opens, and
// the tests then drive the screens and wait on their state.
class DemoInventory : public ::testing::Test {
protected:
    void SetUp() override
    {
        api::setConsoleSink([](const QString &) {});
        // The texts are shared by the whole program, so only the first test to get here loads
        // them.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        // The outlet is up before it becomes the API base, and both come before a screen can send
        // a request. If the start fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
        window.resize(1280, 800);
        window.setCentralWidget(&nav);
        Navigator::setRoot(&nav);
        window.show();
    }
    void TearDown() override
    {
        // Open dialogs are closed without an answer and their events run while the navigator is
        // still the root, so code waiting on a dialog can finish before the pages go away.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        // A main window owns its central widget, but nav is a member of this fixture. Taking it
        // out hands the ownership back before either is destroyed.
        window.takeCentralWidget();
        api::setConsoleSink({});
    }
    // Looks a text up by its key, so menu titles and toasts are matched without repeating their
    // wording here.
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    // Polls the top page until it is a T and returns null after the timeout, which the caller
    // asserts on. A T that is already on top is returned at once, so this can't tell a new page
    // from an old one of the same type.
    template <typename T>
    T *waitTop(int ms = 20000)
    {
        T *t = nullptr;
        testenv::waitUntil([&] { return (t = qobject_cast<T *>(nav.topPage())) != nullptr; }, ms);
        return t;
    }
    // Runs the first entry with this title and tells whether there was one. The tests poll it
    // until the menu is filled. The action runs just once, because the first true ends the
    // polling.
    template <typename M>
    static bool runEntry(const M &menu, const QString &title)
    {
        for (const auto &m : menu)
            if (m.title == title) {
                m.action();
                return true;
            }
        return false;
    }
    // Returns null for an unknown title, which click() then reports as a failure.
    static InventoryActionTile *tile(InvMgmScreen *m, const QString &title)
    {
        for (InventoryActionTile *t : m->tiles())
            if (t->title() == title) return t;
        return nullptr;
    }
    // Reads the stock from the item's row on the screen: -1 when the row is missing, 0 when the
    // row has no stock value. A check for more than 0 therefore rules out both.
    static double stockOf(StockDocumentScreen *s, const char *id)
    {
        auto *row = s->findChild<ItemRowUI *>(QStringLiteral("item_") + QString::fromLatin1(id));
        return row ? row->item().actualStock.value_or(QString()).toDouble() : -1;
    }

    std::unique_ptr<DemoOutletProcess> shop;
    FakeConnectivity net;
    RecordingFeedback feedback;
    QMainWindow window;
    Navigator nav;
};

// The expected stock is worked out from what the screen shows at the start, so the test doesn't
// depend on the demo's sample figures.
TEST_F(DemoInventory, FromTheOwnersSignInToAStoredStockIn)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *login = waitTop<LoginScreen>();
    ASSERT_NE(login, nullptr);
    fill(login, "userName", "owner");
    fill(login, "password", "demo");
    click(login->findChild<QWidget *>("signIn"));
    auto *dash = waitTop<OutletDashboard>();
    ASSERT_NE(dash, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return runEntry(dash->menu(), tr("item_admin")); }, 20000));
    auto *admin = waitTop<OutletAdminDashboard>();
    ASSERT_NE(admin, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return runEntry(admin->menu(), tr("inventory")); }, 20000));
    auto *menu = waitTop<InvMgmScreen>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->isMenuSet(); }));
    window.grab().save(testenv::outputDir() + "/demo_inventory_menu.png");

    // Stock in: two packets of rice, no supplier ("no, complete").
    click(tile(menu, tr("item_manage_stock")));
    auto *in = waitTop<AddStockScreen>();
    ASSERT_NE(in, nullptr);
    // The rows are read only after the first load has ended, else the starting stock could be
    // missing.
    ASSERT_TRUE(testenv::waitUntil([&] { return in->loadsFinished() >= 1 && !in->isBusy(); }, 20000));
    ASSERT_TRUE(in->suppliers());
    const double before = stockOf(in, "1");
    ASSERT_GT(before, 0);
    click(in->findChild<ItemRowUI *>("item_1"));
    StockDialog *qty = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (qty = openDialog<StockDialog>()) != nullptr; }));
    fill(qty, "qtyField", "2");
    fill(qty, "totalPriceField", "190");
    click(qty->findChild<QWidget *>("doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return in->stockLines().size() == 1; }));
    window.grab().save(testenv::outputDir() + "/demo_stock_in.png");
    click(in->findChild<QWidget *>("doneBtn"));
    AddInvDialog *confirm = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (confirm = openDialog<AddInvDialog>()) != nullptr; }));
    click(confirm->findChild<QWidget *>("noBtn"));
    // A second finished load shows that the save is over and the screen has read its items again.
    // Waiting for isBusy alone could pass before the save had begun.
    ASSERT_TRUE(testenv::waitUntil([&] { return in->loadsFinished() >= 2 && !in->isBusy(); }, 20000));
    EXPECT_TRUE(in->stockLines().empty());
    // Read from the reloaded row: a stock of 40 at the start has to show 42 here.
    EXPECT_DOUBLE_EQ(stockOf(in, "1"), before + 2);
    EXPECT_EQ(feedback.toasts().back(), tr("txt_add_success"));
    nav.pop();
    // The menu has to be back on top before its next tile is clicked.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.topPage() == menu; }));

    // Reconcile behind the demo outlet's PIN.
    click(tile(menu, tr("reconcile_item_stock")));
    PinLoginDialog *pin = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pin = openDialog<PinLoginDialog>()) != nullptr; }));
    pin->pinEntered(QStringLiteral("4321"));
    auto *rc = waitTop<ReconcileStockScreen>();
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return rc->loadsFinished() >= 1 && !rc->isBusy(); }, 20000));
    // This screen loaded its items itself, so the same figure here shows that the outlet stored
    // the stock-in.
    EXPECT_DOUBLE_EQ(stockOf(rc, "1"), before + 2);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

TEST_F(DemoInventory, ADeliveryIsAcceptedAndStockIsTransferred)
{
    nav.pushNamedAndRemoveAll("Login");
    auto *login = waitTop<LoginScreen>();
    ASSERT_NE(login, nullptr);
    fill(login, "userName", "owner");
    fill(login, "password", "demo");
    click(login->findChild<QWidget *>("signIn"));
    auto *dash = waitTop<OutletDashboard>();
    ASSERT_NE(dash, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return runEntry(dash->menu(), tr("item_admin")); }, 20000));
    auto *admin = waitTop<OutletAdminDashboard>();
    ASSERT_NE(admin, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return runEntry(admin->menu(), tr("inventory")); }, 20000));
    auto *menu = waitTop<InvMgmScreen>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return menu->isMenuSet(); }));

    // Stock accept: the warehouse's delivery, taken in whole.
    click(tile(menu, tr("stock_accept")));
    auto *list = waitTop<POListScreen>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->loadsFinished() >= 1; }, 20000));
    // The answer is queued before chooseStatus asks, so the status dialog needs no clicks.
    DialogScript::push("ChooseListDialog", QVariant(2)); // dispatched
    list->chooseStatus();
    list->search();
    // The screen's own load was the first and the search makes the second. Waiting for both keeps
    // the test from taking an order out of the unfiltered list.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->loadsFinished() >= 2 && !list->orders().empty(); }, 20000));
    list->openOrder(list->orders()[0]);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->detailPanel() && list->detailPanel()->lines().size() == 2; },
                                   20000));
    PODetailScreen *d = list->detailPanel();
    // Each accepted quantity is set to the line's own quantity, which must be present since it is
    // read without a check.
    for (int i = 0; i < 2; ++i) d->acceptCtrl(i)->setText(*d->lines()[size_t(i)].qty);
    window.grab().save(testenv::outputDir() + "/demo_stock_accept.png");
    DialogScript::push("NotePrintPrompt", std::nullopt);
    d->sendData();
    // The whole list of toasts is searched, as another toast may follow the one about the goods.
    ASSERT_TRUE(testenv::waitUntil([&] {
        const auto t = feedback.toasts();
        return std::find(t.begin(), t.end(), QStringLiteral("Goods received \u00b7 GRN: G-12")) != t.end();
    }, 20000));
    nav.pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.topPage() == menu; }));

    // A transfer to another outlet, behind the PIN.
    click(tile(menu, tr("transfer_item_stock")));
    PinLoginDialog *pin = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (pin = openDialog<PinLoginDialog>()) != nullptr; }));
    pin->pinEntered(QStringLiteral("4321"));
    auto *t = waitTop<TransferStockScreen>();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return t->loadsFinished() >= 1 && !t->isBusy(); }, 20000));
    click(t->findChild<TransferItemRowUI *>("item_1"));
    TransferStockDialog *q = nullptr;
    // The dialog must be ready as well as open before keys are sent. isReady is asked only once
    // the pointer is set.
    ASSERT_TRUE(testenv::waitUntil([&] { return (q = openDialog<TransferStockDialog>()) != nullptr && q->isReady(); }));
    fill(q, "qtyField", "2");
    click(q->findChild<QWidget *>("doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return t->lines().size() == 1; }));
    window.grab().save(testenv::outputDir() + "/demo_transfer.png");
    QVariantMap confirm;
    confirm.insert(QStringLiteral("cmt"), QStringLiteral("For the weekend"));
    confirm.insert(QStringLiteral("inv"), QStringLiteral("no"));
    DialogScript::push("TSConfirmationDialog", QVariant(confirm));
    click(t->findChild<QWidget *>("doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] {
        const auto toasts = feedback.toasts();
        return std::find(toasts.begin(), toasts.end(), tr("transfer_success_msg")) != toasts.end();
    }, 20000));
    // After a transfer another transfer screen takes the place of the old one. The type alone
    // would match the old screen too, so the pointers are compared, and t is no longer
    // dereferenced because it may be gone.
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *fresh = qobject_cast<TransferStockScreen *>(nav.topPage());
        return fresh && fresh != t;
    }));
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

} // namespace
