// Cart line tiles, offer line tiles and the note dialog: prices and line
// totals, saving notes, the stepper and remove through the cart service,
// the stock note with unit conversion, free lines, the note's results.

#include "itemarea_fixture.h"

#include "database/db_unit.h"
#include "helper/color_helper.h"
#include "flows/punch_dialogs.h"
#include "support/fake_outlet_server.h"
#include "ui/cart_item.h"
#include "ui/cart_offer_item.h"
#include "ui/common/trevko_qty.h"
#include "ui/dialog/note_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace iafix;

namespace {

// Builds a cart line with the fields the tiles need. One price string fills both price and
// priceperdish, one pWt fills both pWt and perWt, and the taxes are "0", so a test that needs
// differing values sets them afterwards.
DishOrderPojo line(const char *id, const char *qty, const char *price, const char *pWt = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("item ") + QString::fromLatin1(id);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.priceperdish = l.price;
    // Without a pWt the optional still holds a value, a null QString, so the tile meets "no price
    // before tax" as an empty text and not as a missing one.
    l.pWt = pWt ? std::optional<QString>(QString::fromLatin1(pWt)) : std::optional<QString>(QString());
    l.perWt = l.pWt;
    l.taxAmt = QStringLiteral("0");
    l.totTax = QStringLiteral("0");
    return l;
}

QString labelText(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// Checks rounding, the choice between the two prices and the fallbacks for a bad quantity or
// price. With dval "2", 3 x 12.5 reads "= Rs 37.50"; with show_pricewt "true" the price before tax
// counts instead, 3 x 11 = 33.00.
TEST_F(ItemAreaTest, LinePriceAndTotalTexts)
{
    // The columns are two settings, three fields of the line, and the two texts expected from
    // them. A price that is not a number is shown as it stands in the unit text but counts as 0 in
    // the total.
    struct Case {
        const char *dval;
        const char *showPriceWt;
        const char *qty;
        const char *price;
        const char *pWt;
        const char *unit;
        const char *total;
    } cases[] = {
        {"2", "false", "3", "12.5", "11", "Rs 12.50", "= Rs 37.50"},
        {"3", "false", "3", "12.5", "11", "Rs 12.500", "= Rs 37.500"},
        // The line total has the outlet's decimals too: 3.375, not 3.38.
        {"3", "false", "3", "1.125", "", "Rs 1.125", "= Rs 3.375"},
        {"2", "true", "3", "12.5", "11", "Rs 11.00", "= Rs 33.00"},
        {"2", "true", "3", "12.5", "", "Rs 12.50", "= Rs 37.50"}, // no price before tax: the price
        {"2", "false", "", "12.5", "", "Rs 12.50", "= Rs 12.50"},  // no whole quantity counts 1
        {"2", "false", "2.5", "10", "", "Rs 10.00", "= Rs 10.00"},
        {"2", "false", "2", "abc", "", "Rs abc", "= Rs 0.00"},
    };
    for (const Case &c : cases) {
        // Both settings are written before loadProvider, and the tile is built after it, so a row
        // is judged under its own settings and not under those of the row before.
        setting("dval", QString::fromLatin1(c.dval));
        setting("show_pricewt", QString::fromLatin1(c.showPriceWt));
        loadProvider();
        DishOrderPojo l = line("1", c.qty, c.price, c.pWt);
        CartItem tile(l, 0, {});
        EXPECT_EQ(labelText(&tile, "unitPrice"), QString::fromLatin1(c.unit)) << c.dval << c.showPriceWt << c.qty;
        EXPECT_EQ(labelText(&tile, "lineTotal"), QString::fromLatin1(c.total)) << c.dval << c.showPriceWt << c.qty;
    }
}

// Covers the joined title, the modifier and package labels, and the rules for when a saving note
// exists on a cart tile and on an offer tile.
TEST_F(ItemAreaTest, TitleAndSavingNotes)
{
    loadProvider();
    DishOrderPojo l = line("1", "2", "50");
    l.changename = QStringLiteral("Large");
    l.weight = QStringLiteral("0.5");
    l.sortName = QStringLiteral("kg");
    l.prenm = QStringLiteral("Extra cheese");
    l.packageName = QStringLiteral("Spa pack");
    l.totDiscount = QStringLiteral("5");
    {
        CartItem tile(l, 0, {});
        // The title is put together from four fields: the name, changename in brackets, then "X"
        // with weight and sortName.
        EXPECT_EQ(labelText(&tile, "lineTitle"), "item 1 (Large) X 0.5 kg");
        EXPECT_EQ(labelText(&tile, "lineModifiers"), "Extra cheese");
        EXPECT_EQ(labelText(&tile, "linePackage"), "Spa pack");
        EXPECT_EQ(labelText(&tile, "savingNote"), trevko::tr(QStringLiteral("txt_save")) + ": Rs 5.00");
    }
    // cartNote and offerNote differ in one row: billQuickDiscount removes the note from CartItem
    // but leaves it on CartOfferItem. A discount of "0", an empty one, or an offer of type
    // membership_card_wise gives no note on either.
    struct Case {
        const char *disc;
        const char *offer;
        bool quick;
        bool cartNote;
        bool offerNote;
    } cases[] = {
        {"0", "", false, false, false},
        {"", "", false, false, false},
        {"5", "{\"type\":\"membership_card_wise\"}", false, false, false},
        {"5", "", true, false, true}, // a whole-bill quick discount hides it on cart lines only
        {"2.5", "", false, true, true},
    };
    for (const Case &c : cases) {
        l.totDiscount = QString::fromLatin1(c.disc);
        l.offer = QString::fromLatin1(c.offer);
        // The flag is global and has to be set before the two tiles are built, since they decide
        // about their notes from the state at that time.
        PlaceOrderGlobals::billQuickDiscount = c.quick;
        CartItem tile(l, 0, {});
        CartOfferItem offer(l, 18, {});
        // A hidden note is a label that does not exist, so the checks compare the pointer with
        // nullptr and not the text or the visibility.
        EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("savingNote")) != nullptr, c.cartNote) << c.disc << c.quick;
        EXPECT_EQ(offer.findChild<QLabel *>(QStringLiteral("savingNote")) != nullptr, c.offerNote) << c.disc << c.quick;
    }
    // The flag is static state that outlives this test, so it goes back to false for the tests
    // that run after it in the same process.
    PlaceOrderGlobals::billQuickDiscount = false;
}

// Walks one cart through four clicks that build on each other: dish 2 goes from 3 to 4 and back to
// 3, dish 1 is removed by minus, then dish 2 by its remove button. A step that fails makes the
// later ones meaningless, hence the ASSERTs.
TEST_F(ItemAreaTest, StepperAndRemoveGoThroughTheCartService)
{
    items(2);
    FakeBilling &b = fakeBilling();
    loadProvider();
    AppConst::dishorederlist = {line("1", "1", "100", "90"), line("2", "3", "100", "90")};
    // Holds the dish ids of the lines above in the same order, so the two lists must be set up
    // together.
    AppConst::selidlist = {1, 2};
    {
        // The second argument is the line's index in the cart, here 1 for dish 2. It has to match
        // the line passed first.
        CartItem tile(AppConst::dishorederlist[1], 1, {});
        QTest::mouseClick(tile.stepper()->increaseButton(), Qt::LeftButton);
        // The click starts work that may end after mouseClick returns, so the test waits for the
        // cart itself to change.
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist[1].qty == QStringLiteral("4"); }));
    }
    {
        // A new tile is built from the line as it now stands, with quantity 4, so that minus leads
        // to 3.
        CartItem tile(AppConst::dishorederlist[1], 1, {});
        QTest::mouseClick(tile.stepper()->decreaseButton(), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist[1].qty == QStringLiteral("3"); }));
    }
    {
        // Minus at quantity 1 removes the line.
        CartItem tile(AppConst::dishorederlist[0], 0, {});
        QTest::mouseClick(tile.stepper()->decreaseButton(), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
        // With dish 1 gone, dish 2 has moved up to index 0, which is why the next tile is built
        // with index 0.
        EXPECT_EQ(AppConst::dishorederlist[0].dishid, "2");
    }
    {
        CartItem tile(AppConst::dishorederlist[0], 0, {});
        QTest::mouseClick(tile.findChild<QToolButton *>(QStringLiteral("lineRemove")), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.empty(); }));
    }
    // Shows that the changes reached the fake billing. The exact number of calls is left open on
    // purpose of the check: above zero is enough.
    EXPECT_GT(b.cals, 0);
}

// A click on the body runs the callback given to the tile, while a click on a button inside it
// must not reach that callback as well.
TEST_F(ItemAreaTest, TapOnTheLineRunsItsActionNotTheButtons)
{
    loadProvider();
    int taps = 0;
    CartItem tile(line("1", "2", "10"), 0, [&] { ++taps; });
    show(&tile, QSize(500, 120));
    // The point is near the left edge at half height, on the body of the row. A click without a
    // position would go to the middle of the widget.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(40, tile.height() / 2));
    EXPECT_EQ(taps, 1);
    // An empty answer is queued before the click, so the discount dialog ends at once with no
    // choice made.
    DialogScript::push(QStringLiteral("QuickDiscountDialog"), std::nullopt);
    QTest::mouseClick(tile.findChild<QToolButton *>(QStringLiteral("lineDiscount")), Qt::LeftButton);
    // Still 1: the discount button took its click for itself, and the count of opened dialogs
    // below proves that the click did arrive.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(DialogScript::opened().count(QStringLiteral("QuickDiscountDialog")), 1);
    // The tile lives on the stack, and a Qt parent deletes its children, so it is detached from
    // any parent before it goes out of scope.
    tile.setParent(nullptr);
}

// Answers the quick discount dialog with 10 in mode "per" and checks that the cart line gains a
// discount. The dialog's buttons are examined while it is open.
TEST_F(ItemAreaTest, QuickDiscountOnALine)
{
    items(1);
    fakeBilling();
    loadProvider();
    AppConst::dishorederlist = {line("1", "2", "100", "90")};
    AppConst::selidlist = {1};
    QString title;
    // Starts as true so that the check below also fails when the scripted function never ran.
    bool clearShown = true;
    DialogScript::pushFn(QStringLiteral("QuickDiscountDialog"), [&](QWidget *content) -> DialogResult {
        title = content->findChild<QLabel *>() ? content->findChildren<QLabel *>().first()->text() : QString();
        clearShown = false;
        for (QPushButton *b : content->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("Clear"), Qt::CaseInsensitive)) clearShown = true;
        // The answer has the form of a map with the keys "mode" and "value", which discount()
        // takes as the cashier's choice.
        QVariantMap m;
        m.insert(QStringLiteral("mode"), QStringLiteral("per"));
        m.insert(QStringLiteral("value"), 10);
        return QVariant(m);
    });
    CartItem tile(AppConst::dishorederlist[0], 0, {});
    testenv::run(tile.discount());
    EXPECT_FALSE(clearShown); // no discount yet
    // An unset discount reads as "0", so a line that was left alone fails the next check instead
    // of throwing on an empty optional.
    const double disc = AppConst::dishorederlist[0].totDiscount.value_or(QStringLiteral("0")).toDouble();
    EXPECT_GT(disc, 0);
}

// The note shows stock in the purchase unit if a conversion is known, otherwise in the used unit.
// Items that don't track stock, and lines whose dish is not in the catalogue, get no note.
TEST_F(ItemAreaTest, StockNoteInTheUsedOrThePurchaseUnit)
{
    // One purchased kg holds 1000 used g, so a stock of 2500 g reads 2500 / 1000 = "2.5 kg" and
    // 3000 g reads "3.0 kg", with one decimal kept for a whole result.
    UnitPojo u;
    u.purchasedUnitId = QStringLiteral("1");
    u.purchasedUnitName = QStringLiteral("kg");
    u.usedUnitId = QStringLiteral("2");
    u.usedUnitName = QStringLiteral("g");
    u.usedUnit = QStringLiteral("1000");
    DBUnit::addUnit(u);
    const Json weighed{{"composite_item_track_stock", "true"}, {"sold_by", "weight"},
                       {"purchased_unit_id", "1"}, {"used_unit_id", "2"}};
    Json a = weighed, b = weighed, c = weighed;
    a["in_stock"] = "2500";
    b["in_stock"] = "3000";
    c["in_stock"] = "700";
    // The pair 5 and 2 has no row in the unit table, so the stock of 700 stays in the used unit:
    // "700 g".
    c["purchased_unit_id"] = "5"; // no conversion stored
    DBDishes::addDishes(Json::array({item(1, QStringLiteral("Rice"), a), item(2, QStringLiteral("Dal"), b),
                                     item(3, QStringLiteral("Oats"), c),
                                     item(4, QStringLiteral("Soap"), Json{{"composite_item_track_stock", "true"}, {"in_stock", "12"}}),
                                     item(5, QStringLiteral("Bag"), Json{{"composite_item_track_stock", "false"}, {"in_stock", "9"}})}));
    // Weight units with no conversion stored still convert by their own factor.
    Json oz = weighed, g = weighed;
    // These unit ids have no stored row either, but the names on the lines are known weight units:
    // 150 OUNCE / 16 = 9.375 POUND, and 3750 GRAM / 1000 = 3.75 KILOGRAM.
    oz["in_stock"] = "150";
    oz["purchased_unit_id"] = "7";
    oz["used_unit_id"] = "8";
    g["in_stock"] = "3750";
    g["purchased_unit_id"] = "9";
    g["used_unit_id"] = "10";
    DBDishes::addDishes(Json::array({item(6, QStringLiteral("Cheese"), oz), item(7, QStringLiteral("Flour"), g)}));
    loadProvider();
    // The unit ids and names come from the line, the stock from the catalogue. Giving both ids as
    // "2" therefore yields "2500 g" for the same dish that reads "2.5 kg" with purchase unit "1".
    auto weightLine = [](const char *id, const char *pId, const char *uId = "2", const char *pNm = "kg",
                         const char *uNm = "g") {
        DishOrderPojo l = line(id, "1", "10");
        l.soldBy = QStringLiteral("weight");
        l.pId = QString::fromLatin1(pId);
        l.uId = QString::fromLatin1(uId);
        l.pNm = QString::fromLatin1(pNm);
        l.uNm = QString::fromLatin1(uNm);
        return l;
    };
    struct Case {
        DishOrderPojo l;
        const char *stock;
    } cases[] = {
        {weightLine("1", "1"), "2.5 kg"},
        {weightLine("2", "1"), "3.0 kg"},
        {weightLine("3", "5"), "700 g"},
        {weightLine("1", "2"), "2500 g"}, // same unit bought and used
        {weightLine("6", "7", "8", "POUND", "OUNCE"), "9.375 POUND"},
        {weightLine("7", "9", "10", "KILOGRAM", "GRAM"), "3.75 KILOGRAM"},
        {line("4", "1", "10"), "12"},
        {line("5", "1", "10"), ""},  // not tracked
        {line("99", "1", "10"), ""}, // not in the catalogue
    };
    for (const Case &cs : cases) {
        CartItem tile(cs.l, 0, {});
        EXPECT_EQ(tile.stockText(), QString::fromLatin1(cs.stock)) << cs.l.dishid->toStdString();
        // Tests the first character, which is the terminating zero for "". In that case the label
        // must not exist at all, rather than be empty.
        if (*cs.stock)
            EXPECT_EQ(labelText(&tile, "stockNote"), trevko::tr(QStringLiteral("current_stock")) + ":" + cs.stock);
        else
            EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("stockNote")), nullptr);
    }
}

// Increasing a line with a batchId needs the server's batch list first. When that request fails,
// the picker stays closed and the quantity stays 2.
TEST_F(ItemAreaTest, BatchLineAsksTheServerBeforeAddingOne)
{
    // No server answers here: the request fails and nothing changes.
    qputenv("VELNAPOS_API_BASE", "http://127.0.0.1:9/");
    items(1);
    fakeBilling();
    loadProvider();
    DishOrderPojo l = line("1", "2", "100", "90");
    // The batchId sends increase() through the server request instead of straight to the cart. It
    // is set before the line is copied into the cart, so both copies carry it.
    l.batchId = QStringLiteral("7");
    AppConst::dishorederlist = {l};
    AppConst::selidlist = {1};
    bool batchOpened = false;
    // Stands in for the real picker and records that it was called. An unexpected call would still
    // end, as the answer is empty.
    punchdialogs::openers().batchPicker = [&](QWidget *, punchdialogs::BatchPickerArgs) -> QCoro::Task<DialogResult> {
        batchOpened = true;
        co_return std::nullopt;
    };
    CartItem tile(l, 0, {});
    testenv::run(tile.increase(), 20000);
    // The stored function refers to batchOpened on this stack frame, so it must not stay in the
    // global openers after the test. It is cleared after run() has ended, because a lambda
    // coroutine reads its captures from the stored closure.
    punchdialogs::openers().batchPicker = {};
    // The environment belongs to the whole process, so the unreachable base is taken out again for
    // later tests.
    qunsetenv("VELNAPOS_API_BASE");
    EXPECT_FALSE(batchOpened);
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
}

// Runs increase() three times with different picker answers: none, a chosen quantity, and none
// again after the server has stopped listing the line's batch.
TEST_F(ItemAreaTest, BatchLinePicksItsBatchThenAddsTheChosenQuantity)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    // Two batches are offered, of which the line holds 7. The picker should therefore receive one
    // entry, which shows that the list is filtered before it opens.
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"),
                    FakeOutletServer::Reply::json(Json::array({Json{{"id", 6}, {"batch_no", "B6"}, {"remaining_stock", "9"}},
                                                               Json{{"id", 7}, {"batch_no", "B7"}, {"remaining_stock", "9"}}})));
    items(1);
    fakeBilling();
    loadProvider();
    DishOrderPojo l = line("1", "2", "100", "90");
    l.batchId = QStringLiteral("7");
    AppConst::dishorederlist = {l};
    AppConst::selidlist = {1};
    punchdialogs::BatchPickerArgs seen;
    // Empty at first, which means closed without a choice. The opener captures it by reference, so
    // changing it later changes the next answer without installing a new opener.
    DialogResult answer;
    punchdialogs::openers().batchPicker = [&](QWidget *, punchdialogs::BatchPickerArgs a) -> QCoro::Task<DialogResult> {
        seen = a;
        co_return answer;
    };
    CartItem tile(l, 0, {});
    // Closed without a choice: nothing changes.
    testenv::run(tile.increase());
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
    // Only the line's batch, carrying the line's quantity, in edit mode.
    ASSERT_EQ(seen.batches.size(), 1u);
    EXPECT_EQ(seen.batches[0]["batch_no"], "B7");
    EXPECT_EQ(seen.batches[0]["qty"], 2);
    EXPECT_TRUE(seen.edit);
    EXPECT_EQ(seen.dishname, "item 1");
    QVariantMap chosen;
    chosen.insert(QStringLiteral("batchId"), QStringLiteral("7"));
    // The chosen quantity replaces the old one and is not added to it: the line goes from 2 to 5,
    // not to 7.
    chosen.insert(QStringLiteral("qty"), 5);
    answer = QVariant(chosen);
    testenv::run(tile.increase());
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist[0].qty == QStringLiteral("5"); }));
    // A batch list without the line's batch still opens the dialog, empty.
    server.setReply(QStringLiteral("get_items_batch_list_with_qty"),
                    FakeOutletServer::Reply::json(Json::array({Json{{"id", 6}, {"batch_no", "B6"}}})));
    answer = std::nullopt;
    testenv::run(tile.increase());
    // The earlier call left one batch in seen, so an empty list here also proves that the picker
    // was opened again.
    EXPECT_TRUE(seen.batches.empty());
    // The opener holds references to seen and answer, which end with this test.
    punchdialogs::openers().batchPicker = {};
}

// A free line has a title, a customise hint and a tap action, but no plus button. Once it has
// modifiers, their text takes the place of the hint.
TEST_F(ItemAreaTest, FreeLineTile)
{
    loadProvider();
    DishOrderPojo l = line("1", "1", "0");
    l.preflag = QStringLiteral("true");
    l.weight = QStringLiteral("2");
    int taps = 0;
    // The last argument is the index that ends the object name, giving "offerTile0". The 18 is the
    // title's font size in pixels, checked below.
    CartOfferItem tile(l, 18, [&] { ++taps; }, nullptr, 0);
    EXPECT_EQ(tile.objectName(), "offerTile0");
    // The trailing space stays because sortName is unset: the title is name, "X", weight, a space
    // and then an empty unit.
    EXPECT_EQ(labelText(&tile, "offerTitle"), "item 1 X 2 ");
    EXPECT_EQ(labelText(&tile, "offerCustomise"), trevko::tr(QStringLiteral("customise")).toUpper());
    EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("offerTitle"))->font().pixelSize(), 18);
    EXPECT_EQ(tile.findChild<TrevkoQty *>()->increaseButton(), nullptr);
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    l.prenm = QStringLiteral("No sugar");
    CartOfferItem withModifiers(l, 18, {});
    EXPECT_EQ(withModifiers.findChild<QLabel *>(QStringLiteral("offerCustomise")), nullptr);
    EXPECT_EQ(labelText(&withModifiers, "offerModifiers"), "No sugar");
}

// Keeps two outcomes apart: an empty text is an answer, while a closed dialog gives nullopt. A
// caller can so tell clearing a note from leaving it alone.
TEST_F(ItemAreaTest, NoteDialogAnswersTheTextOrNothing)
{
    QWidget ctx;
    ctx.resize(900, 600);
    ctx.show();
    struct Case {
        const char *initial;
        const char *typed; // nullptr: closed
        std::optional<QString> result;
    } cases[] = {
        {"old", "", QString()},
        {"old", "  two words ", QStringLiteral("  two words ")},
        {"old", nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        DialogScript::pushFn(QStringLiteral("NoteDialog"), [&](QWidget *content) -> DialogResult {
            auto *dlg = qobject_cast<NoteDialog *>(content);
            // EXPECT with an explicit return is used because ASSERT returns no value and can't
            // stand in a lambda that returns a DialogResult.
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return std::nullopt;
            EXPECT_EQ(dlg->field()->toPlainText(), QString::fromLatin1(c.initial));
            EXPECT_EQ(dlg->field()->placeholderText(), trevko::tr(QStringLiteral("add_a_note")));
            if (!c.typed) return std::nullopt;
            return QVariant(QString::fromLatin1(c.typed));
        });
        // The scripted function runs inside open(), so its checks on the starting text and the
        // placeholder are done before the result is compared. Blanks around the typed text are
        // kept.
        const std::optional<QString> r = testenv::run(NoteDialog::open(&ctx, QString::fromLatin1(c.initial)));
        EXPECT_EQ(r, c.result) << (c.typed ? c.typed : "closed");
    }
    // Shown for real: submit closes with the field's text as typed.
    bool done = false;
    std::optional<QString> got;
    auto run = [&]() -> QCoro::Task<void> {
        got = co_await NoteDialog::open(&ctx, QStringLiteral("x"));
        done = true;
    };
    // The closure and the task are both named so that they outlive the wait: the coroutine reads
    // its captures through the closure each time it resumes.
    auto task = run();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
    auto *dlg = qobject_cast<NoteDialog *>(DialogHost::topmost(nullptr)->content());
    ASSERT_NE(dlg, nullptr);
    dlg->grab().save(shot(QStringLiteral("note_dialog.png")));
    // Emptying the field tests the edge case in the real dialog: submit has to answer an empty
    // text here, not behave like a close.
    dlg->field()->setPlainText(QString());
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("noteSubmit")), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // got started as nullopt, so equality with an empty string shows that an answer arrived.
    EXPECT_EQ(got, QString());
}

// The texts of a tile are drawn in their own colours: the role each label
// paints with (a label on a tile takes the button's ground) holds it.
TEST_F(ItemAreaTest, TileTextsKeepTheirColours)
{
    // Dish 4 must track stock, or its tile would have no stockNote label to check.
    DBDishes::addDishes(Json::array({item(4, QStringLiteral("Soap"), Json{{"composite_item_track_stock", "true"}, {"in_stock", "12"}})}));
    loadProvider();
    DishOrderPojo l = line("4", "2", "50");
    l.prenm = QStringLiteral("Extra cheese");
    l.totDiscount = QStringLiteral("5");
    auto *tile = new CartItem(l, 0, {});
    show(tile, QSize(500, 200));
    DishOrderPojo free = line("5", "1", "0");
    free.preflag = QStringLiteral("true");
    free.totDiscount = QStringLiteral("3");
    // The host is its parent, so the offer tile is owned there and needs no delete here.
    auto *offer = new CartOfferItem(free, 18, {}, host.get());
    offer->show();
    // Pending events are handled first, so that the palettes are read after the tiles have been
    // shown and styled.
    settle();
    struct Case {
        QWidget *tile;
        const char *label;
        QColor colour;
    } cases[] = {
        {tile, "lineTotal", trevko::baseColor()},
        {tile, "lineModifiers", ColorHelper::SECONDARYTEXT()},
        {tile, "stockNote", trevko::darkRed()},
        {tile, "savingNote", trevko::darkRed()},
        {tile, "quantity", trevko::theme().onSurface},
        {offer, "offerCustomise", QColor(0x1E, 0x88, 0xE5)},
        {offer, "savingNote", trevko::darkRed()},
    };
    for (const Case &c : cases) {
        auto *lab = c.tile->findChild<QLabel *>(QString::fromLatin1(c.label));
        ASSERT_NE(lab, nullptr) << c.label;
        // Reads the colour from the role the label really uses. A fixed role such as WindowText
        // could hold the right colour while the text is painted with another.
        EXPECT_EQ(lab->palette().color(QPalette::Active, lab->foregroundRole()), c.colour) << c.label;
    }
}

// A row redrawn while on screen (after a quick discount) measures its new
// body as shown: it keeps the height a row made afresh would have.
TEST_F(ItemAreaTest, ARowRedrawnOnScreenKeepsItsHeight)
{
    loadProvider();
    DishOrderPojo saving = line("1", "2", "50");
    saving.totDiscount = QStringLiteral("5");
    // quickBefore is the flag while the row is first shown, quickAfter the flag at redraw. For a
    // line with a discount, changing it removes or adds the saving note and with it some of the
    // height.
    struct Case {
        DishOrderPojo l;
        bool quickBefore, quickAfter;
    } cases[] = {
        {line("1", "2", "50"), false, false},
        {saving, false, false},
        {saving, false, true}, // the saving note goes
        {saving, true, false}, // and comes back
    };
    for (const Case &c : cases) {
        // The reference row is built under the final flag, so its height is what the redrawn row
        // has to reach.
        PlaceOrderGlobals::billQuickDiscount = c.quickAfter;
        auto *fresh = new CartItem(c.l, 0, {});
        show(fresh, QSize(450, 300));
        // Both sizes are copied out before host.reset(), since the reference row goes away with
        // the host.
        const int want = fresh->height(), wantLeast = fresh->minimumHeight();
        host.reset();
        PlaceOrderGlobals::billQuickDiscount = c.quickBefore;
        auto *tile = new CartItem(c.l, 0, {});
        show(tile, QSize(450, 300));
        // The flag changes while the row is on screen, and redraw() then rebuilds its body from
        // the new state.
        PlaceOrderGlobals::billQuickDiscount = c.quickAfter;
        tile->redraw();
        // The new height may arrive only with later layout events, so it is waited for. The
        // minimum height is compared as well, as a stale one would hold the row open or let it be
        // squeezed.
        ASSERT_TRUE(testenv::waitUntil([&] { return tile->height() == want; }))
            << c.quickBefore << c.quickAfter << " height " << tile->height() << " want " << want;
        EXPECT_EQ(tile->minimumHeight(), wantLeast);
        host.reset();
    }
    // Puts the global flag back for the tests that follow.
    PlaceOrderGlobals::billQuickDiscount = false;
}
