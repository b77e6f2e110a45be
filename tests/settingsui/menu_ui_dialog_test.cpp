/*
 * Drives the layout picker and the colour style picker as real dialogs over a shown window and
 * checks what each choice stores. The fixture opens the layout dialog as a coroutine task, waits
 * until its tiles are visible and hands the dialog to the test, which clicks tiles and polls the
 * task to learn whether the dialog has closed. Stored values are read back through KeyConst, and a
 * PlaceOrderProvider created before the dialog shows whether the billing settings were reloaded.
 */
#include "ui/settings/menu_ui_dialog.h"

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_radio.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class MenuUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        window.resize(1280, 800);
        window.show();
    }

    // The shown tile of a layout (a redraw leaves hidden ones behind until
    // they are deleted).
    static QWidget *tile(const MenuUIDialog *dlg, const QString &value)
    {
        for (QWidget *w : dlg->findChildren<QWidget *>(QStringLiteral("layout_") + value))
            if (w->isVisible()) return w;
        return nullptr;
    }

    MenuUIDialog *openDialog(bool dismissible = false)
    {
        // The task is kept in a member so that the test can return to the event loop while the
        // dialog is open; isReady() turning true then means that it has closed.
        task.emplace(billingdlg::open(&window, QStringLiteral("MenuUIDialog"), QVariantMap{{"dismissible", dismissible}}, false));
        // EXPECT is used because a fatal ASSERT needs a void function. After a timeout the host
        // may be null, and the caller's ASSERT_NE on the returned pointer stops the test.
        EXPECT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
        DialogHost *host = DialogHost::topmost(nullptr);
        auto *dlg = host ? qobject_cast<MenuUIDialog *>(host->content()) : nullptr;
        if (dlg) EXPECT_TRUE(testenv::waitUntil([&] { return tile(dlg, "vertical") != nullptr; }));
        return dlg;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    QMainWindow window;
    // Declared after the window, so it is destroyed before the window the dialog was opened on.
    std::optional<QCoro::Task<DialogResult>> task;
};

} // namespace

TEST_F(MenuUiTest, FirstChoiceHasNoWayOutButATile)
{
    PlaceOrderProvider provider;
    MenuUIDialog *dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QToolButton *>(QStringLiteral("menuUiBack")), nullptr);
    EXPECT_FALSE(DialogHost::topmost(nullptr)->barrierDismissible());
    // Landscape: the three tiles side by side in their order.
    const auto *v = tile(dlg, "vertical");
    const auto *h = tile(dlg, "horizontal");
    const auto *b = tile(dlg, "barcode");
    ASSERT_TRUE(v && h && b);
    EXPECT_EQ(v->y(), b->y());
    EXPECT_LT(v->x(), h->x());
    EXPECT_LT(h->x(), b->x());
    DialogHost::topmost(nullptr)->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("menu_ui_dialog_first.png")));

    tap(tile(dlg, "barcode"));
    ASSERT_TRUE(testenv::waitUntil([&] { return task->isReady(); }));
    EXPECT_EQ(KeyConst::retriveString(QStringLiteral("menu_ui")), "barcode");
    // The first choice reloads the billing settings.
    EXPECT_EQ(provider.menuUi, "barcode");
}

TEST_F(MenuUiTest, TappingTheCurrentLayoutKeepsItOpen)
{
    KeyConst::saveString(QStringLiteral("menu_ui"), QStringLiteral("horizontal"));
    PlaceOrderProvider provider;
    MenuUIDialog *dlg = openDialog(true);
    // Waiting until the provider has read horizontal gives the last check its baseline: a reload
    // after the change to vertical would alter menuUi.
    ASSERT_TRUE(testenv::waitUntil([&] { return provider.menuUi == "horizontal"; }));
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(dlg->findChild<QToolButton *>(QStringLiteral("menuUiBack")), nullptr);
    tap(tile(dlg, "horizontal"));
    // Lets work queued by the tap run, so that a task still not ready shows the tap did not close
    // the dialog.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task->isReady());
    EXPECT_EQ(dlg->currentLayout(), "horizontal");

    tap(tile(dlg, "vertical"));
    ASSERT_TRUE(testenv::waitUntil([&] { return task->isReady(); }));
    EXPECT_EQ(KeyConst::retriveString(QStringLiteral("menu_ui")), "vertical");
    // A change of a stored layout does not reload them.
    QCoreApplication::processEvents();
    EXPECT_EQ(provider.menuUi, "horizontal");
}

TEST_F(MenuUiTest, SquareWindowLaysTilesOutAsPortrait)
{
    // Width equal to height is the boundary case. Two tiles share the first row and barcode goes
    // below them, at most 350 wide, which is half of 700.
    window.resize(700, 700);
    MenuUIDialog *dlg = openDialog();
    ASSERT_NE(dlg, nullptr);
    const auto *v = tile(dlg, "vertical");
    const auto *h = tile(dlg, "horizontal");
    const auto *b = tile(dlg, "barcode");
    ASSERT_TRUE(v && h && b);
    EXPECT_EQ(v->y(), h->y());
    EXPECT_GT(b->y(), v->y());
    EXPECT_LE(b->width(), 350);
    // No tile is tapped here, so the dialog is closed by hand and its task finishes before the
    // fixture goes away.
    trevkoNav::closeDialog(dlg);
    testenv::waitUntil([&] { return task->isReady(); });
}

TEST_F(MenuUiTest, ColourStyleStoresAndReturnsTheNewStyle)
{
    std::optional<QCoro::Task<std::optional<QString>>> pick;
    pick.emplace(ColorStyleUI::open(&window, KeyConst::retriveString(QStringLiteral("colorstyle"))));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
    auto *ui = qobject_cast<ColorStyleUI *>(DialogHost::topmost(nullptr)->content());
    ASSERT_NE(ui, nullptr);
    auto *multi = ui->findChild<TrevkoRadio *>(QStringLiteral("style_multi"));
    auto *single = ui->findChild<TrevkoRadio *>(QStringLiteral("style_singlecolor"));
    ASSERT_TRUE(multi && single);
    EXPECT_TRUE(multi->isSelected());
    EXPECT_FALSE(single->isSelected());
    ui->choose(QStringLiteral("singlecolor"));
    ASSERT_TRUE(testenv::waitUntil([&] { return pick->isReady(); }));
    EXPECT_EQ(testenv::run(std::move(*pick)), std::optional<QString>(QStringLiteral("singlecolor")));
    EXPECT_EQ(KeyConst::retriveString(QStringLiteral("colorstyle")), "singlecolor");
}
