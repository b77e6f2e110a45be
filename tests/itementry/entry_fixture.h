/*
 * Builds the items, tax rows and modifiers that the item-entry tests start from, and runs dialogs
 * over a real shown window. The cart lists are shared by the whole process, so lines left behind
 * by one test would reach the next; they are emptied on both sides of a test. A dialog test calls
 * open, clicks through the dialog, waits with waitResult and then reads resultText. The answer
 * arrives through a coroutine that writes it into the fixture once the dialog closes.
 */
#pragma once
// Shared pieces of the item-entry tests: a stand-in billing screen, sample
// items and a window to open dialogs over.

#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "helper/offer_helper.h"
#include "model/dish_pojo.h"
#include "support/fake_billing_screen.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The billing screen as the dialogs see it: its order type and coupon line.
using FakeScreen = FakeBillingBase;

// Type "0" puts the rate on top of the price, so 100 at 5 becomes 105; with "1" the price already
// holds it.
inline TaxData tax(const char *rate, const char *type)
{
    TaxData t;
    t.value = QString::fromLatin1(rate);
    t.taxAmount = QString::fromLatin1(type);
    return t;
}

// The cat text has to equal the catId of a category for the two to belong together. The modifier
// starts unchosen; a test marks it afterwards.
inline Pre modifier(const char *id, const char *cat, const char *name, const char *price, const char *type)
{
    Pre p;
    p.preid = QString::fromLatin1(id);
    p.pretype = QString::fromLatin1(cat);
    p.prenm = QString::fromLatin1(name);
    p.preprice = QString::fromLatin1(price);
    p.type = QString::fromLatin1(type);
    return p;
}

// The maximum comes before the minimum, and swapped numbers would still compile: 1, 0 is an
// optional group and 1, 1 a required one.
inline ModifierCat category(const char *id, const char *name, int64_t max, int64_t min)
{
    ModifierCat c;
    c.catId = QString::fromLatin1(id);
    c.catName = QString::fromLatin1(name);
    c.modifierSelection = max;
    c.minSelection = min;
    return c;
}

// A counted item without tax at 100.
inline DishPojo plainItem()
{
    DishPojo d;
    d.dishid = "9";
    d.dishname = "Tea";
    d.cusineid = "3";
    d.cusinenm = "Drinks";
    d.price = "100";
    d.priceWithoutTax = "100";
    d.taxAmt = "0";
    d.soldBy = "each";
    d.preflag = "false";
    d.allowOpenPrice = "false";
    d.allowOpenDishName = "false";
    d.discountAmount = "";
    d.minimumSaleAmt = "";
    d.offers = "";
    d.purchasedUnitId = "1";
    d.purchasedUnitName = "PIECES";
    d.usedUnitId = "1";
    d.usedUnitName = "PIECES";
    return d;
}

// 200 per kilogram, used unit gram, 5 % included.
inline DishPojo weighedItem()
{
    DishPojo d = plainItem();
    d.dishid = "7";
    d.dishname = "Apples";
    d.price = "200";
    d.priceWithoutTax = "190.0";
    // 200 x 5 / 100 = 10, which leaves 190 without tax; change the price, these two and the rate
    // together.
    d.taxAmt = "10";
    d.taxData = {tax("5", "1")};
    d.soldBy = "weight";
    d.purchasedUnitId = "1";
    d.purchasedUnitName = "KILOGRAM";
    d.usedUnitId = "2";
    d.usedUnitName = "GRAM";
    return d;
}

inline void resetCart()
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    OfferHelper::offerItemList.clear();
    OfferHelper::offerIds.clear();
}

// A shown window that dialogs cover; the cart is empty before and after.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        DialogScript::clear();
        resetCart();
        window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Dialogs left open end without an answer, and their events run while the window they
        // cover still exists.
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        window.reset();
        DialogScript::clear();
        resetCart();
    }
    QString tr(const char *key) const { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        // Redrawn controls get their size from the pending layout pass.
        QCoreApplication::processEvents();
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
    }
    void shot(QWidget *w, const QString &file)
    {
        QCoreApplication::processEvents();
        const QPixmap pm = w->window()->grab();
        ASSERT_FALSE(pm.isNull());
        EXPECT_TRUE(pm.save(testenv::outputDir() + "/" + file));
    }

    // Opens content over the window; the result lands in `result`.
    void open(QWidget *content, bool isClose = true)
    {
        // An answer left from an earlier dialog would make waitResult return at once.
        result.reset();
        task.emplace(openInto(window.get(), content, &result, isClose));
    }
    // The answer is written after open has returned, so out must point to something that outlives
    // the dialog, here the fixture's member.
    static QCoro::Task<void> openInto(QWidget *w, QWidget *content, std::optional<DialogResult> *out, bool isClose)
    {
        DialogResult r = co_await trevkoAlert::openAlertDialog(w, content, isClose);
        *out = r;
    }
    bool waitResult() { return testenv::waitUntil([&] { return result.has_value(); }); }
    // Gives an empty text both before the dialog closes and when it closes without an answer;
    // waitResult tells the two apart.
    QString resultText() const { return result && *result ? (*result)->toString() : QString(); }
    std::vector<QString> toasts() const { return feedback.toasts(); }

    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<void>> task;
    std::optional<DialogResult> result;
};
