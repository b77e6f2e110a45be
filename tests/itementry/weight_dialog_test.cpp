// The weight entry dialog and its numpad, offscreen over a window, on a real
// settings and unit table, driven by clicks and keys.

#include "entry_fixture.h"

#include "database/db_unit.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/placeorder/numpad_dialog.h"
#include "ui/placeorder/update_dish_rules.h"
#include "ui/placeorder/weight_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Stores the conversion record for kilogram "1" and gram "2", the unit ids the tests expect
// weighedItem() to carry. A test that skips this call runs without that record, and the last tests
// below rely on that.
void addKgGram()
{
    UnitPojo u;
    u.purchasedUnitId = "1";
    u.purchasedUnitName = "KILOGRAM";
    u.purchasedUnitDisplayName = "kg";
    u.usedUnitId = "2";
    u.usedUnitName = "GRAM";
    u.usedUnitDisplayName = "g";
    // This is the count of used units in one purchased unit, so 500 g at 200 per kg is 500 / 1000
    // * 200 = 100.
    u.usedUnit = "1000";
    DBUnit::addUnit(u);
}

// Gives the first numpad in the host list, or null when none is open. The pad appears some time
// after the key press, so the waits test the pointer before they ask isVisible().
NumpadDialog *topNumpad()
{
    for (auto *h : DialogHost::openHosts())
        if (auto *n = qobject_cast<NumpadDialog *>(h->content())) return n;
    return nullptr;
}

// Counts instead of answering yes or no, so that a second pad stacked over the first would show up
// as 2.
int openNumpads()
{
    int n = 0;
    for (auto *h : DialogHost::openHosts())
        if (qobject_cast<NumpadDialog *>(h->content())) ++n;
    return n;
}

} // namespace

class NumpadTest : public EntryTest {};

// Keys and on-screen buttons edit one text value. It is kept as typed, with no leading zero added
// and no trailing zero dropped, which is why ".50" and ".5" are told apart below.
TEST_F(NumpadTest, KeysEditTheValue)
{
    // The last two arguments are the chosen unit and the starting value; both are empty here, so
    // the pad falls back to the purchased unit and an empty value.
    auto *pad = new NumpadDialog("Weight", true, "1", "KILOGRAM", "2", "GRAM", "", "");
    open(pad);
    ASSERT_TRUE(testenv::waitUntil([&] { return pad->isVisible(); }));
    EXPECT_EQ(pad->unitId(), "1"); // no unit chosen: the purchased one
    EXPECT_EQ(pad->unitName(), "KILOGRAM");
    auto *display = pad->findChild<QLabel *>("numpadDisplay");
    auto *ok = pad->findChild<QPushButton *>("numpadOk");
    // The display shows "0" while value() is still the empty text, so the label's text cannot
    // stand in for the value.
    EXPECT_EQ(display->text(), "0");
    QTest::keyClick(pad, Qt::Key_Backspace); // nothing to remove
    EXPECT_EQ(pad->value(), "");
    QTest::keyClick(pad, Qt::Key_Period);
    // A lone point is no number: the OK button is off, and Return has to obey the same rule
    // instead of going round the button.
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(pad, Qt::Key_Return); // "." cannot be confirmed
    EXPECT_FALSE(result.has_value());
    QTest::keyClick(pad, Qt::Key_5);
    QTest::keyClick(pad, Qt::Key_Period); // a second point is dropped
    click(pad->findChild<QPushButton *>("numpad_0"));
    EXPECT_EQ(pad->value(), ".50");
    EXPECT_EQ(display->text(), ".50");
    click(pad->findChild<QPushButton *>("numpadBack"));
    EXPECT_EQ(pad->value(), ".5");
    // Choosing a unit changes the unit alone. The typed ".5" is not converted, as the result map
    // below shows with ".5" and GRAM.
    click(pad->findChild<TrevkoChipButton *>("usedUnitChip"));
    EXPECT_EQ(pad->unitId(), "2");
    shot(pad, "weight_numpad.png");
    EXPECT_TRUE(ok->isEnabled());
    click(ok);
    ASSERT_TRUE(waitResult());
    const auto m = punchdialogs::asMap(*result);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value("value").toString(), ".5");
    EXPECT_EQ(m->value("unitId").toString(), "2");
    EXPECT_EQ(m->value("unitName").toString(), "GRAM");
}

TEST_F(NumpadTest, AmountPadHasNoUnitsAndEscapeCancels)
{
    // With the units flag off no chips are built. The starting value 40 can be confirmed
    // untouched, and the answer still holds both unit keys, as empty texts.
    auto *pad = new NumpadDialog("Price", false, "", "", "", "", "", "40");
    open(pad);
    ASSERT_TRUE(testenv::waitUntil([&] { return pad->isVisible(); }));
    EXPECT_EQ(pad->findChild<QWidget *>("unitChips"), nullptr);
    // The Enter key of the number block has its own key code in Qt, apart from Key_Return, so it
    // needs a check of its own.
    QTest::keyClick(pad, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitResult());
    const auto m = punchdialogs::asMap(*result);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value("value").toString(), "40");
    EXPECT_EQ(m->value("unitId").toString(), "");
    EXPECT_EQ(m->value("unitName").toString(), "");

    auto *again = new NumpadDialog("Price", false, "", "", "", "", "", "40");
    open(again);
    ASSERT_TRUE(testenv::waitUntil([&] { return again->isVisible(); }));
    QTest::keyClick(again, Qt::Key_Escape);
    ASSERT_TRUE(waitResult());
    // There are two layers here: the outer optional is set once the dialog has answered, and the
    // inner one is empty when it was cancelled. Reading the inner one before waitResult() has
    // succeeded would be undefined.
    EXPECT_FALSE(result->has_value());
}

class WeightDialogTest : public EntryTest {
protected:
    // Opens the dialog and waits until it is both ready and visible, so that callers can click at
    // once. The check is an EXPECT because ASSERT macros cannot be used in a function that returns
    // a value; the pointer is therefore returned even when the wait fails.
    WeightDialog *openDialog(DishPojo item, OptText weight = std::nullopt, OptText qty = std::nullopt)
    {
        auto *dlg = new WeightDialog(std::move(item), std::move(weight), std::move(qty));
        open(dlg, false);
        EXPECT_TRUE(testenv::waitUntil([&] { return dlg->isReady() && dlg->isVisible(); }));
        return dlg;
    }
    // Looks a button up by object name through the common button base class, and gives null when
    // there is none. Tests use that null to wait for chips that appear later.
    static QAbstractButton *chip(WeightDialog *d, const QString &name)
    {
        return d->findChild<QAbstractButton *>(name);
    }
    // Gives -1 when no chip has exactly this text, so "300" would not find "300.00". Callers check
    // the index before they build an object name from it.
    static int chipIndex(const QStringList &chips, const QString &text) { return int(chips.indexOf(text)); }
};

TEST_F(WeightDialogTest, AmountChipGivesTheWeight)
{
    addKgGram();
    WeightDialog *dlg = openDialog(weighedItem());
    const int at = chipIndex(dlg->amountChips(), "300.00");
    ASSERT_GE(at, 0);
    click(chip(dlg, "amountChip_" + QString::number(at)));
    // An amount chip leaves weight mode: the amount is now the input and the weight follows from
    // it, 300 / 200 per kg = 1.5 kg.
    EXPECT_FALSE(dlg->weightMode());
    EXPECT_EQ(dlg->selectedAmountChip(), at);
    EXPECT_DOUBLE_EQ(dlg->weight(), 1.5);
    EXPECT_EQ(dlg->unitId(), "1");
    EXPECT_EQ(dlg->findChild<QLabel *>("weightValue")->text(), "1.500 KILOGRAM");
    shot(dlg, "weight_dialog.png");
    click(dlg->findChild<TrevkoButton *>("addButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "added");
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const DishOrderPojo &l = AppConst::dishorederlist[0];
    EXPECT_EQ(l.price, "300.0");
    // Tax of 5 % is taken out of the price: 300 * 0.05 = 15 leaves 285, and in the same way the
    // 200 per kg becomes 190 in perWt.
    EXPECT_EQ(l.pWt, "285.0");
    EXPECT_EQ(l.taxAmt, "15.0");
    EXPECT_EQ(l.priceperdish, "200.0");
    EXPECT_EQ(l.perWt, "190.0");
    // A weight in kilograms is written with three decimals, while a weight in grams has none, as
    // "750" and "250" show further down.
    EXPECT_EQ(l.weight, "1.500");
    EXPECT_EQ(l.unitId, "1");
    EXPECT_EQ(l.unitNm, "KILOGRAM");
    EXPECT_EQ(l.sortName, "kg");
    EXPECT_EQ(l.qty, "1");
    EXPECT_EQ(l.totTax, "5.0");
    EXPECT_EQ(l.prefid, "0");
    EXPECT_EQ(l.preflag, "false");
    EXPECT_EQ(l.pId, "1");
    EXPECT_EQ(l.uNm, "GRAM");
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{7});

    // A used-unit chip: 500 g at 200 per kg.
    WeightDialog *second = openDialog(weighedItem());
    const int g = chipIndex(second->weightChips(), "500");
    // The chip list mixes values of both units, so the text alone does not tell which unit "500"
    // is in; isUsedUnitChip() does.
    ASSERT_TRUE(second->isUsedUnitChip(g));
    click(chip(second, "weightChip_" + QString::number(g)));
    EXPECT_EQ(second->unitId(), "2");
    EXPECT_DOUBLE_EQ(second->amount(), 100.0);
    // A weight chip and an amount chip exclude each other, so choosing a weight leaves no amount
    // chip selected.
    EXPECT_EQ(second->selectedAmountChip(), WeightDialog::kNone);
}

TEST_F(WeightDialogTest, KeypadWeightAndPackQuantity)
{
    addKgGram();
    WeightDialog *dlg = openDialog(weighedItem());
    QTest::keyClick(dlg, Qt::Key_W);
    ASSERT_TRUE(testenv::waitUntil([&] { return topNumpad() && topNumpad()->isVisible(); }));
    NumpadDialog *pad = topNumpad();
    EXPECT_EQ(pad->unitId(), "1");
    // W and P go to the keypad's dialog, not to the weight dialog under it.
    QTest::keyClick(pad, Qt::Key_P);
    QTest::keyClick(pad, Qt::Key_W);
    // Lets queued events run before the count; without this a second pad still waiting to open
    // would go unseen and the check would pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(openNumpads(), 1);
    for (Qt::Key k : {Qt::Key_0, Qt::Key_Period, Qt::Key_5}) QTest::keyClick(pad, k);
    QTest::keyClick(pad, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightText() == "0.5"; }));
    EXPECT_EQ(openNumpads(), 0);
    // kCustom marks a typed value and is distinct from kNone, which means that nothing is chosen
    // in that row.
    EXPECT_EQ(dlg->selectedWeightChip(), WeightDialog::kCustom);
    EXPECT_DOUBLE_EQ(dlg->amount(), 100.0);
    // A custom weight shows the unit chips; the other unit reprices it.
    ASSERT_NE(chip(dlg, "usedUnitChip"), nullptr);
    click(chip(dlg, "usedUnitChip"));
    EXPECT_EQ(dlg->unitId(), "2");
    // For a typed weight the number stays and its unit changes: 0.5 g is 0.0005 kg, and at 200 per
    // kg that is 0.1. The scale label tests below expect the opposite, a converted number and an
    // unchanged price.
    EXPECT_DOUBLE_EQ(dlg->amount(), 0.1);
    click(chip(dlg, "purchasedUnitChip"));
    auto *qty = dlg->findChild<TrevkoQty *>("quantity");
    // Starting from 1 the clicks give 2, 3, 2 and 3, so the decrease button is covered on the way
    // to the expected 3.
    click(qty->increaseButton());
    click(qty->increaseButton());
    click(qty->decreaseButton());
    click(qty->increaseButton());
    EXPECT_EQ(dlg->qty(), "3");
    QTest::keyClick(dlg, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "3");
    // The line's price is for one pack, 0.5 kg * 200 = 100; the quantity of 3 is held beside it
    // and not multiplied in.
    EXPECT_EQ(AppConst::dishorederlist[0].price, "100.0");
    EXPECT_EQ(AppConst::dishorederlist[0].weight, "0.500");
    EXPECT_FALSE(AppConst::dishorederlist[0].weightRead); // typed

    // P: a custom amount; a keypad closed without a value changes nothing.
    WeightDialog *other = openDialog(weighedItem());
    QTest::keyClick(other, Qt::Key_P);
    ASSERT_TRUE(testenv::waitUntil([&] { return topNumpad() && topNumpad()->isVisible(); }));
    QTest::keyClick(topNumpad(), Qt::Key_Escape);
    ASSERT_TRUE(testenv::waitUntil([&] { return openNumpads() == 0; }));
    EXPECT_TRUE(other->weightMode());
    EXPECT_EQ(other->selectedAmountChip(), WeightDialog::kNone);
    click(other->findChild<TrevkoButton *>("amountCustom"));
    ASSERT_TRUE(testenv::waitUntil([&] { return topNumpad() && topNumpad()->isVisible(); }));
    for (Qt::Key k : {Qt::Key_5, Qt::Key_0}) QTest::keyClick(topNumpad(), k);
    QTest::keyClick(topNumpad(), Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return other->amountText() == "50"; }));
    // The typed 50 is 50 / 200 = 0.25 kg. A weight below one kilogram comes out in grams here,
    // while the 1.5 kg from the 300 chip stayed in kilograms.
    EXPECT_EQ(other->selectedAmountChip(), WeightDialog::kCustom);
    EXPECT_EQ(other->unitId(), "2"); // 0.25 kg is 250 g
    EXPECT_DOUBLE_EQ(other->weight(), 250.0);
}

TEST_F(WeightDialogTest, ScannedWeightAddsItselfAfterOneSecond)
{
    addKgGram();
    // The texts are compared as the cart line holds them, decimals included. A null qty stands for
    // a prefilled weight that did not come with a quantity.
    struct Case {
        const char *weight;
        const char *qty;
        const char *purchasedName, *usedName;
        const char *lineWeight, *unitId, *price;
        const char *usedId = nullptr; // the used unit's id when not the gram's
    };
    const std::vector<Case> cases{
        {"1250", "00001", "KILOGRAM", "GRAM", "1.250", "1", "250.0"},
        // A label's digits are grams whatever the item's units: 1.250 kg.
        {"01250", "00001", "KILOGRAM", "KILOGRAM", "1.250", "1", "250.0", "1"},
        {"750", "00001", "KILOGRAM", "GRAM", "750", "2", "150.0"},
        {"750", "00002", "GRAM", "KILOGRAM", "750", "1", "150000.0"}, // priced per gram here
        {"0.4", nullptr, "KILOGRAM", "GRAM", "0.400", "1", "80.0"},     // a prefilled weight
    };
    ManualClock clock;
    // With automatic advance off, the one-second delay stays pending until advance(), which gives
    // the test time to see that the cart is still empty.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    for (const Case &c : cases) {
        // The cart is static state shared by all cases, so it has to be emptied for the check of
        // exactly one line to hold.
        resetCart();
        DishPojo item = weighedItem();
        item.purchasedUnitName = c.purchasedName;
        item.usedUnitName = c.usedName;
        if (c.usedId) item.usedUnitId = QString::fromLatin1(c.usedId);
        // The count is taken before opening and compared as a difference, so the check asks for
        // exactly one new delay whatever is already pending.
        const size_t before = clock.pendingDelays();
        OptText qty;
        if (c.qty) qty = QString::fromLatin1(c.qty);
        WeightDialog *dlg = openDialog(item, QString::fromLatin1(c.weight), qty);
        ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == before + 1; })) << c.weight;
        EXPECT_TRUE(AppConst::dishorederlist.empty());
        EXPECT_EQ(clock.requested().back(), std::chrono::milliseconds(1000));
        clock.advance(std::chrono::milliseconds(1000));
        ASSERT_TRUE(waitResult()) << c.weight;
        EXPECT_EQ(resultText(), "added");
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        const DishOrderPojo &l = AppConst::dishorederlist[0];
        EXPECT_EQ(l.weight, c.lineWeight) << c.weight;
        EXPECT_EQ(l.unitId, c.unitId) << c.weight;
        EXPECT_EQ(l.price, c.price) << c.weight;
        // The label's quantity is read as a number, so "00002" becomes "2"; without a quantity the
        // line gets "1".
        EXPECT_EQ(l.qty, c.qty ? QString::number(QString(c.qty).toInt()) : QString("1"));
        (void)dlg;
    }
    // A dialog closed before its second passes adds nothing.
    resetCart();
    WeightDialog *dlg = openDialog(weighedItem(), QStringLiteral("1250"), QStringLiteral("1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() >= 1; }));
    click(dlg->findChild<QToolButton *>("headerClose"));
    ASSERT_TRUE(waitResult());
    // The time is moved on after the dialog has closed, because the risk lies there: a delay still
    // pending must not add a line for a dialog that is gone.
    clock.advance(std::chrono::milliseconds(1000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    // The installed clock is a local object, so it has to be taken out before it goes out of
    // scope, or later code would reach a destroyed clock.
    Clock::install(nullptr);
}

TEST_F(WeightDialogTest, ChecksKeepTheDialogOpen)
{
    addKgGram();
    DishPojo item = weighedItem();
    item.minimumSaleAmt = "50";
    WeightDialog *dlg = openDialog(item);
    click(dlg->findChild<TrevkoButton *>("addButton"));
    // Nothing has been chosen yet, so the missing weight is reported. Comparing the whole list
    // also proves that no second message came with it.
    EXPECT_EQ(toasts(), std::vector<QString>{tr("txt_fill_data")});
    // The 40 chip lies below the minimum sale amount of 50, so the choice itself is valid and just
    // the minimum check can refuse it.
    const int at = chipIndex(dlg->amountChips(), "40.00");
    ASSERT_GE(at, 0);
    click(chip(dlg, "amountChip_" + QString::number(at)));
    click(dlg->findChild<TrevkoButton *>("addButton"));
    EXPECT_EQ(toasts().back(), "Allow minimum price 50");
    // The outer optional is still unset, which shows that the dialog has not answered and stays
    // open after both refusals.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    // The close button answers nothing.
    click(dlg->findChild<TrevkoGRAYButton *>("closeButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_FALSE(result->has_value());
}

TEST_F(WeightDialogTest, OpenPriceAndNameAndDefaultChip)
{
    addKgGram();
    DishPojo item = weighedItem();
    item.allowOpenPrice = "true";
    item.allowOpenDishName = "true";
    item.defaultSaleValue = "250";
    item.discountAmount = "30";
    WeightDialog *dlg = openDialog(item);
    // The default sale value picks its used-unit chip.
    EXPECT_EQ(dlg->selectedWeightChip(), chipIndex(dlg->weightChips(), "250"));
    EXPECT_EQ(dlg->unitId(), "2");
    // 250 g at the item's own price is 250 / 1000 * 200 = 50, computed at opening without a click.
    EXPECT_DOUBLE_EQ(dlg->amount(), 50.0);
    auto *price = dlg->findChild<TrevkoTextField *>("priceField");
    ASSERT_NE(price, nullptr);
    // Typing reprices the chosen weight at once, with no confirming key. The open price counts per
    // kilogram, the purchased unit, even though grams are selected.
    QTest::keyClicks(price->lineEdit(), "100");
    EXPECT_DOUBLE_EQ(dlg->amount(), 25.0); // 250 g at an open 100 per kg
    // W and P typed into a field are letters, not the keypad keys.
    QTest::keyClicks(dlg->findChild<TrevkoTextField *>("nameField")->lineEdit(), "Red apples, WP");
    EXPECT_EQ(openNumpads(), 0);
    click(dlg->findChild<TrevkoButton *>("addButton"));
    ASSERT_TRUE(waitResult());
    const DishOrderPojo &l = AppConst::dishorederlist.at(0);
    EXPECT_EQ(l.changename, "Red apples, WP");
    EXPECT_EQ(l.priceperdish, "100.0");
    EXPECT_EQ(l.sortName, "g");
    EXPECT_EQ(l.weight, "250");
    // The item's discount is 30, but 250 g at 100 per kg cost just 25, so 25.00 is taken and the
    // line cannot fall below zero.
    EXPECT_EQ(l.totDiscount, "25.00"); // the discount is capped at the line's price
}

// A default sale value that is a purchased-unit chip (1 kg of an item used in
// grams) opens at that chip with its unit, as one in the used unit does.
TEST_F(WeightDialogTest, DefaultValueInThePurchasedUnitOpensWithItsUnit)
{
    addKgGram();
    struct Case {
        const char *value, *unitId, *shown;
        double amount;
    };
    const Case cases[] = {{"1", "1", "1 KILOGRAM", 200}, {"2", "1", "2 KILOGRAM", 400}, {"500", "2", "500 GRAM", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        DishPojo item = weighedItem();
        item.defaultSaleValue = QString::fromLatin1(c.value);
        WeightDialog *dlg = openDialog(item);
        // The same number may stand on a chip of either unit, so the last match is taken; the unit
        // check on the next line would catch a choice of the wrong one.
        EXPECT_EQ(dlg->selectedWeightChip(), int(dlg->weightChips().lastIndexOf(c.value)));
        EXPECT_EQ(dlg->unitId(), c.unitId);
        EXPECT_DOUBLE_EQ(dlg->amount(), c.amount);
        // A chip's value is shown as it stands on the chip, "1 KILOGRAM", unlike a weight worked
        // out from an amount, which showed as "1.500 KILOGRAM".
        EXPECT_EQ(dlg->findChild<QLabel *>("weightValue")->text(), c.shown);
        click(dlg->findChild<TrevkoButton *>("addButton"));
        ASSERT_TRUE(waitResult());
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(AppConst::dishorederlist[0].unitId, c.unitId);
        resetCart();
    }
}

TEST_F(WeightDialogTest, ModifiersInsteadOfAWeight)
{
    addKgGram();
    // The modifiers depend on this setting; the item's own flag, category and modifiers are filled
    // in below, and modifiersInUse() is asserted before anything relies on them.
    KeyConst::saveVal("weight_variation", true);
    DishPojo item = weighedItem();
    item.preflag = "true";
    item.modifierCat = {category("10", "Cut", 1, 0)};
    // The second value ties each modifier to category "10". Sliced costs 20 and Whole costs 0, so
    // the two prices at the end differ by the modifier alone.
    item.pre = {modifier("1", "10", "Sliced", "20", "Addon"), modifier("2", "10", "Whole", "0", "Addon")};
    WeightDialog *dlg = openDialog(item);
    ASSERT_TRUE(dlg->modifiersInUse());
    ASSERT_TRUE(testenv::waitUntil([&] { return chip(dlg, "pre_1") != nullptr; }));

    // A weight entered after a modifier clears the modifiers.
    click(chip(dlg, "pre_1"));
    EXPECT_TRUE(dlg->item().pre[0].isSelected);
    click(chip(dlg, "weightChip_" + QString::number(chipIndex(dlg->weightChips(), "500"))));
    EXPECT_FALSE(dlg->item().pre[0].isSelected);
    // The category's count has to fall together with the selected flag; a count left at 1 would
    // disagree with the modifiers that are really chosen.
    EXPECT_EQ(dlg->item().modifierCat[0].selectedCount, 0);
    // A modifier chosen after the weight keeps the weight and clears the chips;
    // the line is then priced by its modifiers with weight "0".
    ASSERT_TRUE(testenv::waitUntil([&] { return chip(dlg, "pre_1") != nullptr; }));
    click(chip(dlg, "pre_1"));
    // The dialog still reports 500, yet no weight chip is selected and the added line carries "0".
    // After a modifier, weight() therefore does not tell what will be sold.
    EXPECT_DOUBLE_EQ(dlg->weight(), 500.0);
    EXPECT_EQ(dlg->selectedWeightChip(), WeightDialog::kNone);
    shot(dlg, "weight_dialog_modifiers.png");
    click(dlg->findChild<TrevkoButton *>("addButton"));
    ASSERT_TRUE(waitResult());
    const DishOrderPojo &l = AppConst::dishorederlist.at(0);
    EXPECT_EQ(l.weight, "0");
    EXPECT_EQ(l.prefid, "1");
    EXPECT_EQ(l.prenm, "1 X Sliced");
    EXPECT_EQ(l.price, "220.0"); // 200 + 20 (5 % included)
    EXPECT_EQ(l.preflag, "true");
    EXPECT_EQ(l.unitNm, "");
    // The two unit fields are empty in different ways: the name is an empty text, while the id
    // holds no value at all.
    EXPECT_FALSE(l.unitId);

    // Weight 0 with a modifier selected is added; without one it is refused.
    resetCart();
    // The item is passed by value, so the choices made in the first dialog are not in it and this
    // one starts with no modifier selected.
    WeightDialog *second = openDialog(item);
    ASSERT_TRUE(testenv::waitUntil([&] { return chip(second, "pre_2") != nullptr; }));
    click(second->findChild<TrevkoButton *>("addButton"));
    EXPECT_EQ(toasts().back(), tr("txt_fill_data"));
    click(chip(second, "pre_2"));
    click(second->findChild<TrevkoButton *>("addButton"));
    ASSERT_TRUE(waitResult());
    // Whole adds 0 to the base price, so the line costs 200 + 0.
    EXPECT_EQ(AppConst::dishorederlist.at(0).price, "200.0");
}

TEST_F(WeightDialogTest, PunchOpensTheInstalledDialog)
{
    addKgGram();
    std::optional<DialogResult> out;
    // The coroutine reaches the locals through the lambda's captures, so the lambda is kept in a
    // named variable that outlives the task; a temporary one would leave the resumed body with
    // dangling references.
    auto body = [&]() -> QCoro::Task<void> {
        punchdialogs::WeightEntryArgs a;
        a.item = weighedItem();
        a.weight = "2";
        DialogResult r = co_await punchdialogs::openWeightEntry(window.get(), a);
        out = r;
    };
    ManualClock clock; // the prefilled weight adds itself at once on this clock
    Clock::install(&clock);
    // A QCoro task starts running at the call. The wait below turns the event loop until the body
    // has stored its answer in out.
    auto t = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return out.has_value(); }));
    Clock::install(nullptr);
    EXPECT_TRUE(punchdialogs::isText(*out, "added"));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    // The weight came without a quantity, so it is 2 kg and not 2 g: 2 * 200 = 400.
    EXPECT_EQ(AppConst::dishorederlist[0].price, "400.0");
}

namespace {

// Stores 16 ounces to the pound under ids "11" and "12", apart from the kilogram and gram ids, so
// that both records can be present together.
void addPoundOunce()
{
    UnitPojo u;
    u.purchasedUnitId = "11";
    u.purchasedUnitName = "POUND";
    u.purchasedUnitDisplayName = "lb";
    u.usedUnitId = "12";
    u.usedUnitName = "OUNCE";
    u.usedUnitDisplayName = "oz";
    u.usedUnit = "16";
    DBUnit::addUnit(u);
}

// Starts from weighedItem() and replaces its price and units. The price is for one purchased unit,
// and passing the same unit twice makes an item sold in that unit alone.
DishPojo weighedIn(const char *purchasedId, const char *purchasedName, const char *usedId, const char *usedName,
                   const char *price)
{
    DishPojo d = weighedItem();
    d.price = price;
    d.priceWithoutTax = price;
    d.purchasedUnitId = purchasedId;
    d.purchasedUnitName = purchasedName;
    d.usedUnitId = usedId;
    d.usedUnitName = usedName;
    return d;
}

// Converting grams to pounds gives long fractions, so prices are compared to the cent. A missing
// price counts as 0 and fails the comparison.
double cents(const OptText &t) { return std::round(t.value_or("").toDouble() * 100) / 100; }

} // namespace

// A label's digits are grams; an item sold by the pound or the ounce gets
// them converted into its unit and priced for that weight, by itself after
// one second, as an item sold by the kilogram or the gram does.
TEST_F(WeightDialogTest, AScaleLabelIsSoldInTheItemsOwnWeightUnit)
{
    addKgGram();
    addPoundOunce();
    struct Case {
        const char *name;
        DishPojo item;
        const char *label, *lineWeight, *unitId, *unitName;
        double price;
        const char *tapChip = nullptr; // a unit chip tapped before the second passes
    };
    const std::vector<Case> cases{
        {"pound and ounce", weighedIn("11", "POUND", "12", "OUNCE", "160"), "01250", "2.756", "11", "POUND", 440.92},
        {"pound only", weighedIn("11", "POUND", "11", "POUND", "160"), "00454", "1.001", "11", "POUND", 160.14},
        {"ounce only", weighedIn("12", "OUNCE", "12", "OUNCE", "10"), "01250", "44.092", "12", "OUNCE", 440.92},
        {"kilogram and gram", weighedItem(), "01250", "1.250", "1", "KILOGRAM", 250.0},
        {"gram only", weighedIn("2", "GRAM", "2", "GRAM", "0.2"), "01250", "1250", "2", "GRAM", 250.0},
        // The chip shows the label's weight in its unit; the price stays.
        {"kilograms shown in grams", weighedItem(), "01250", "1250", "2", "GRAM", 250.0, "usedUnitChip"},
        {"pounds shown in ounces", weighedIn("11", "POUND", "12", "OUNCE", "160"), "01250", "44.092", "12", "OUNCE",
         440.92, "usedUnitChip"},
    };
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        const size_t before = clock.pendingDelays();
        WeightDialog *dlg = openDialog(c.item, QString::fromLatin1(c.label), QStringLiteral("00001"));
        ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == before + 1; }));
        // The tap comes while the delay is pending. It must neither stop the line from being added
        // nor start from a bare number: 1.250 kg turns into 1250 g.
        if (c.tapChip) click(chip(dlg, c.tapChip));
        clock.advance(std::chrono::milliseconds(1000));
        ASSERT_TRUE(waitResult());
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        const DishOrderPojo &l = AppConst::dishorederlist[0];
        EXPECT_EQ(l.weight, c.lineWeight) << "got " << l.weight.value_or("").toStdString();
        EXPECT_EQ(l.unitId, c.unitId) << "got " << l.unitId.value_or("").toStdString();
        EXPECT_EQ(l.unitNm, c.unitName) << "got " << l.unitNm.value_or("").toStdString();
        EXPECT_DOUBLE_EQ(cents(l.price), c.price) << "got " << l.price.value_or("").toStdString();
        EXPECT_EQ(l.weightRead, "true"); // the line editor's chips convert it
    }
    Clock::install(nullptr);
}

// A label for an item whose units take no weight is refused with a message
// and nothing is added by itself; the grams are never sold as pieces.
TEST_F(WeightDialogTest, AScaleLabelForAnItemWithNoWeightUnitIsRefused)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    for (const char *unit : {"PIECES", "LITRE", "CRATE"}) {
        SCOPED_TRACE(unit);
        resetCart();
        // Clears the messages of the unit before, so that the wait below ends on this dialog's own
        // message and the list holds exactly one.
        feedback.events.clear();
        WeightDialog *dlg = openDialog(weighedIn("5", unit, "5", unit, "160"), QStringLiteral("01250"),
                                       QStringLiteral("00001"));
        // The message is the sign that the label has been handled. Checking for no pending delay
        // any earlier would pass simply because nothing had happened yet.
        ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
        EXPECT_EQ(toasts(), std::vector<QString>{tr("weight_unit_not_convertible")});
        EXPECT_EQ(clock.pendingDelays(), 0u) << "no line is added by itself";
        EXPECT_DOUBLE_EQ(dlg->amount(), 0.0);
        EXPECT_TRUE(AppConst::dishorederlist.empty());
        click(dlg->findChild<QToolButton *>("headerClose"));
        ASSERT_TRUE(waitResult());
        EXPECT_TRUE(AppConst::dishorederlist.empty());
    }
    Clock::install(nullptr);
}

// With no conversion record stored for the item's two weight units, the
// used unit is priced by their own factor (not at 0), and a label of a
// kilogram or more goes into the purchased unit as with a record.
TEST_F(WeightDialogTest, AUsedWeightUnitWithoutAConversionRecordIsPricedByItsFactor)
{
    struct Case {
        const char *name;
        DishPojo item;
        const char *chip;
        double amount;
    };
    const std::vector<Case> cases{
        {"grams of a kilogram item", weighedItem(), "500", 100.0},
        {"ounces of a pound item", weighedIn("11", "POUND", "12", "OUNCE", "160"), "8", 80.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WeightDialog *dlg = openDialog(c.item);
        const int at = chipIndex(dlg->weightChips(), c.chip);
        ASSERT_TRUE(dlg->isUsedUnitChip(at));
        click(chip(dlg, "weightChip_" + QString::number(at)));
        EXPECT_EQ(dlg->unitId(), c.item.usedUnitId.value_or(""));
        EXPECT_DOUBLE_EQ(dlg->amount(), c.amount);
        click(dlg->findChild<QToolButton *>("headerClose"));
        ASSERT_TRUE(waitResult());
    }

    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    // 1250 g must pass the one-kilogram mark without a stored factor too, giving 1.250 and 250 as
    // in the test with the record.
    openDialog(weighedItem(), QStringLiteral("01250"), QStringLiteral("00001"));
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].weight, "1.250");
    EXPECT_EQ(AppConst::dishorederlist[0].unitNm, "KILOGRAM");
    EXPECT_EQ(AppConst::dishorederlist[0].price, "250.0");
    Clock::install(nullptr);
}

// The line editor's weighed line in its used unit, with no record stored.
TEST(LineEditorWeight, AUsedWeightUnitWithoutAConversionRecordIsPricedByItsFactor)
{
    DishPojo item = weighedItem();
    updateDishSave::UpdateDishState s;
    s.item = item;
    s.qty = "1";
    s.isWeightMode = true;
    s.selUnitId = "2";
    s.selUnitName = "GRAM";
    s.weightCtrl = "500";
    updateDishSave::weCal(s, false);
    // 500 g at 200 per kg is 100, the same as the dialog's chip gives; without the 5 % tax that
    // leaves 95 in amountWt.
    EXPECT_DOUBLE_EQ(s.amount, 100.0);
    EXPECT_DOUBLE_EQ(s.amountWt, 95.0);
}
