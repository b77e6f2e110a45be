// Pictures of the inventory screens and dialogs for a person to look at,
// in the light and the dark theme (test-output/inventory/*.png).

#include "inventory_fixture.h"

#include "helper/color_helper.h"
#include "screens/inventory/inv_mgm_screen.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/choose_list_dialog.h"
#include "ui/inventory/choose_po_send.h"
#include "ui/inventory/supplier_dialog.h"

#include <QDir>
#include <QImage>
#include <QSet>

namespace {

// Takes the pictures and makes a rough check of each. save() grabs a widget and writes it as a
// PNG, saveDialog() does so for an open dialog and then closes it, and theme() switches the look.
// The test walks through the screens once per theme and pops each one before the next opens.
class InventoryScreenshots : public InventoryTest {
protected:
    void TearDown() override
    {
        // The theme belongs to the whole application, so the light one is put back for tests that
        // run later in the same process.
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        InventoryTest::TearDown();
    }
    void save(QWidget *w, const QString &file)
    {
        ASSERT_NE(w, nullptr) << file.toStdString();
        // The condition is never true, so this is a plain pause in which pending layout and
        // painting can finish before the grab.
        testenv::waitUntil([] { return false; }, 60);
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull()) << file.toStdString();
        // Every third pixel in both directions is enough to count colours. An evenly filled
        // picture gives one colour, and up to three still count as blank.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << file.toStdString() << " looks blank";
        const QString path = QDir(testenv::outputDir()).filePath(file);
        ASSERT_TRUE(img.save(path)) << path.toStdString();
    }
    template <typename T>
    void saveDialog(const QString &file)
    {
        T *d = waitForDialog<T>();
        ASSERT_NE(d, nullptr) << file.toStdString();
        save(d, file);
        // Closing without a result ends the flow waiting behind the dialog as if nothing had been
        // chosen.
        DialogHost::of(d)->closeWith(std::nullopt);
        // The dialog has to be gone before the next step, or a later wait for the same type could
        // find the old one.
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<T>(); }));
    }
    void theme(bool dark)
    {
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        // The window already exists when the theme changes, so it is handed the new palette
        // directly.
        window.setPalette(QApplication::palette());
    }
};

TEST_F(InventoryScreenshots, ScreensAndDialogsInLightAndDark)
{
    // The settings are stored before the first screen opens and stay on for both themes, so the
    // two sets of pictures can be compared.
    KeyConst::saveString("stock_expiry", QStringLiteral("on"));
    KeyConst::saveString("brand_stock_expiry", QStringLiteral("on"));
    KeyConst::saveString("po_stock_approval", QStringLiteral("on"));
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        theme(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");

        opened.emplace(nav->pushNamed(QStringLiteral("InvMgm")));
        InvMgmScreen *menu = nullptr;
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return (menu = qobject_cast<InvMgmScreen *>(nav->topPage())) && menu->isMenuSet(); }));
        save(&window, QStringLiteral("inv_menu_%1.png").arg(look));
        nav->pop();

        auto *s = open<AddStockScreen>("AddItemStock");
        ASSERT_NE(s, nullptr);
        addThroughDialog(s, "31", "2", [](StockDialog *d) { type(d, "totalPriceField", "84"); });
        addThroughDialog(s, "41", "10", [](StockDialog *d) { type(d, "totalPriceField", "950"); });
        DialogScript::push("SupplierDialog", QVariant(0));
        // The task is run to its end, so the chosen supplier is already in the picture.
        testenv::run(s->supplierButton());
        save(&window, QStringLiteral("stock_in_%1.png").arg(look));
        tap(itemRow(s, "31"));
        saveDialog<StockDialog>(QStringLiteral("stock_dialog_add_%1.png").arg(look));
        // The coroutine ends only when its dialog closes, so it is started and not waited for. The
        // window is passed as a parameter because the lambda is a temporary: a capture would be
        // gone once the coroutine resumes.
        [](QWidget *ctx) -> QCoro::Task<void> {
            co_await SupplierDialog::open(ctx, InventoryTest::suppliers());
        }(&window);
        saveDialog<SupplierDialog>(QStringLiteral("supplier_dialog_%1.png").arg(look));
        tap(child(s, QStringLiteral("doneBtn")));
        saveDialog<AddInvDialog>(QStringLiteral("add_inv_dialog_%1.png").arg(look));
        nav->pop();

        auto *r = open<RequestStockScreen>("RequestStock", QStringLiteral("outlet"));
        ASSERT_NE(r, nullptr);
        addThroughDialog(r, "31", "3");
        save(&window, QStringLiteral("stock_request_%1.png").arg(look));
        nav->pop();

        auto *a = open<Auditstockscreen>("AuditStockScreen");
        ASSERT_NE(a, nullptr);
        addThroughDialog(a, "32", "5");
        save(&window, QStringLiteral("stock_audit_%1.png").arg(look));
        nav->pop();

        auto *c = open<ConsumptionScreen>("ConsumptionStock");
        ASSERT_NE(c, nullptr);
        tap(itemRow(c, "31"));
        // This dialog is only pictured and closed without a result; the line for the next picture
        // is added through a new one.
        saveDialog<StockDialog>(QStringLiteral("stock_dialog_minus_%1.png").arg(look));
        addThroughDialog(c, "31", "250", [](StockDialog *d) { tap(child(d, QStringLiteral("unitUsed"))); });
        save(&window, QStringLiteral("consumption_%1.png").arg(look));
        nav->pop();

        auto *rc = open<ReconcileStockScreen>("ReconcileStock");
        ASSERT_NE(rc, nullptr);
        rc->searchController()->setText(QStringLiteral("rice"));
        save(&window, QStringLiteral("reconcile_%1.png").arg(look));
        nav->pop();

        [](QWidget *ctx) -> QCoro::Task<void> { co_await ChoosePOSend::open(ctx); }(&window);
        saveDialog<ChoosePOSend>(QStringLiteral("choose_po_send_%1.png").arg(look));
        [](QWidget *ctx) -> QCoro::Task<void> {
            // The list lives inside the coroutine and so lasts for as long as the dialog is open.
            const QStringList items{QStringLiteral("All"), QStringLiteral("Pending"),
                                    QStringLiteral("Partially received"), QStringLiteral("Closed")};
            co_await ChooseListDialog::open(ctx, items, 1, QStringLiteral("Choose status"));
        }(&window);
        saveDialog<ChooseListDialog>(QStringLiteral("choose_list_dialog_%1.png").arg(look));
        // All pops have to be finished before the next theme starts again from the bottom page.
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->depth() == 1; }));
    }
}

} // namespace
