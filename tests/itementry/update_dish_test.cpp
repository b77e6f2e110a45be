// The cart line editor over a window, with its item in a real item table:
// what it opens with, what it offers, and what its buttons do to the cart.

#include "entry_fixture.h"

#include "database/db_dishes.h"
#include "database/db_item_comment.h"
#include "database/db_unit.h"
#include "database/key_const.h"
#include "flows/item_punch_helper.h"
#include "flows/punch_dialogs.h"
#include "flows/quick_discount_helper.h"
#include "database/db_time_group.h"
#include "helper/clock.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/placeorder/update_dish.h"
#include "ui/placeorder/weight_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// A server item object: 40 each without tax, unless extra says otherwise.
Json itemJson(int id, const char *name, Json extra = Json::object())
{
    // The defaults describe a plain counted item with no tax, so both prices are 40. The two
    // prices are separate keys, so a test that changes one normally passes the other as well, or
    // the item carries a tax it did not mean to have.
    Json o{{"dishid", id},          {"cusineid", "1"},        {"dishname", name},
           {"sold_by", "each"},     {"price", "40"},          {"price_without_tax", "40"},
           {"tax_amt", "0"},        {"tax_data", Json::array()}};
    // Extra is applied last, so a key it shares with the defaults replaces the default and a new
    // key is added. Passing {"price", "100"} turns 40 into 100, while {"discount_amount", "2"}
    // simply joins the object.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// The cart line a punch of the stored item makes.
DishOrderPojo lineOf(const QString &id, const char *qty)
{
    // The line is read back from the item table, so the item has to be stored with addDishes
    // before this is called. For an unknown id the expectation fails and an empty line is
    // returned. An ASSERT could not be used here, because it needs a function that returns void.
    const std::optional<DishPojo> d = DBDishes::getDishData(id);
    EXPECT_TRUE(d);
    DishOrderPojo l;
    if (!d) return l;
    l.dishid = d->dishid;
    l.dishname = d->dishname;
    l.qty = QString::fromLatin1(qty);
    // These are prices of one unit whatever qty says: lineOf("1", "2") for Tea gives qty 2 and
    // price 40, not 80. For a weighed item this is the price of one purchased unit, so the tests
    // overwrite price and pWt with the amount of the weight sold.
    l.price = d->price;
    l.pWt = d->priceWithoutTax;
    l.priceperdish = d->price;
    l.perWt = d->priceWithoutTax;
    l.soldBy = d->soldBy;
    l.preflag = d->preflag;
    l.allowOpenPrice = d->allowOpenPrice;
    l.pId = d->purchasedUnitId;
    l.pNm = d->purchasedUnitName;
    l.uId = d->usedUnitId;
    l.uNm = d->usedUnitName;
    // An item without an offer gives an empty string here, not a missing value. Tests about
    // batches or free items replace this member afterwards.
    l.offer = d->offers.value_or(QString());
    l.preArray = makeList<VarPojo>();
    return l;
}

// One category, from which a single choice may be made and none is required. Its cat_id "10" is
// what the variations below name in pretype, so the two constants have to be stored together.
const Json kSizes = Json::array({Json{{"cat_id", "10"}, {"cat_name", "Size"}, {"type", "Single"},
                                      {"modifier_selection", 1}, {"min_selection", 0}}});
// Both variations cost more than the default item price of 40, so a saved price of 60 or 150 shows
// that the variation priced the line and the item did not.
const Json kSizeMods = Json::array(
    {Json{{"preid", "1"}, {"prenm", "Small"}, {"preprice", "60"}, {"pretype", "10"}, {"type", "Single"}},
     Json{{"preid", "2"}, {"prenm", "Large"}, {"preprice", "150"}, {"pretype", "10"}, {"type", "Single"}}});

} // namespace

// Adds to the entry fixture what these tests share: opening the line editor and waiting for it,
// looking up its controls by object name, and a ready-made weighed line. The usual path is to
// store an item, build its line with lineOf, append it to the cart, open the editor on it, change
// state or click controls, click save, wait for the result and then read the cart back.
class UpdateDishTest : public EntryTest {
protected:
    // Index is the line's place in the list the editor saves to: the cart normally, or the list of
    // offer items when isOffer is true. The editor gets its own copy of the line, so a test must
    // read the list after a save and not the line it passed in.
    UpdateDish *openEditor(DishOrderPojo line, int index = 0, bool isOffer = false)
    {
        auto *dlg = new UpdateDish(std::move(line), index, isOffer);
        open(dlg);
        // The editor becomes ready some time after it is opened, so a test that touched its state
        // or controls at once could meet a half-built dialog. The wait is an EXPECT because the
        // function returns a pointer, which means a timeout is reported but the test goes on.
        EXPECT_TRUE(testenv::waitUntil([&] { return dlg->isReady() && dlg->isVisible(); }));
        return dlg;
    }
    static bool shown(UpdateDish *d, const QString &name)
    {
        QCoreApplication::processEvents(); // controls added by a redraw show on the next turn
        // A control that does not exist and one that is hidden both give false. Visibility is
        // asked relative to the editor, so a control inside a hidden row counts as hidden even if
        // it was never hidden itself.
        auto *w = d->findChild<QWidget *>(name);
        return w && w->isVisibleTo(d);
    }
    // Looks the control up as a plain QWidget, so callers need not know which button class it is.
    // The result is null when the editor has no control of that name.
    static QWidget *button(UpdateDish *d, const QString &name) { return d->findChild<QWidget *>(name); }
    // Apples sold by weight at 200 a kilogram, 500 g of them in the cart, and
    // the line editor opened on that line.
    UpdateDish *openWeighedApples()
    {
        // The unit record ties both ids to a factor, 1000 grams to the kilogram. The item below
        // names the same ids "1" and "2", which is how a weight typed in grams can be priced from
        // a kilogram price.
        UnitPojo u;
        u.purchasedUnitId = "1", u.purchasedUnitName = "KILOGRAM", u.purchasedUnitDisplayName = "kg";
        u.usedUnitId = "2", u.usedUnitName = "GRAM", u.usedUnitDisplayName = "g", u.usedUnit = "1000";
        DBUnit::addUnit(u);
        DBDishes::addDishes(Json::array({itemJson(
            7, "Apples", {{"sold_by", "weight"}, {"price", "200"}, {"price_without_tax", "200"},
                          {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"}, {"used_unit_id", "2"},
                          {"used_unit_name", "GRAM"}})}));
        // The quantity stays 1 and the weight carries the amount sold: 0.500 kg at 200 a kilogram
        // is 100.0. The unit price remains in priceperdish and perWt, which lineOf filled from the
        // item.
        DishOrderPojo line = lineOf("7", "1");
        line.weight = "0.500";
        line.price = "100.0";
        line.pWt = "100.0";
        line.unitId = "1";
        line.unitNm = "KILOGRAM";
        OfferHelper::appendCartLine(line, 7);
        return openEditor(line);
    }
};

// How a stored discount turns into the footer's entry. A percent that has a chip opens as that
// percent, another percent opens as an amount for one unit, and a discount that came from the item
// alone leaves the entry empty.
TEST_F(UpdateDishTest, OpensWithTheLinesDiscount)
{
    KeyConst::saveVal("item_discount", true);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"discount_amount", "2"}})}));
    struct Case {
        const char *per, *tot;
        const char *disType, *selPer, *disAmt;
    };
    // The line is 2 x 40 = 80. 10 % has a chip, so it opens as "per". 15 % is 12.00 in all and
    // opens as 12.00 / 2 = 6.0 a unit, and 12.5 % is 10.00 in all, hence 5.0. The last case has
    // the item's own 2 on each of two units, 4.00, and no percent.
    const std::vector<Case> cases{
        {"10", "8.00", "per", "10", ""},
        {"15", "12.00", "amount", "", "6.0"},
        {"12.5", "10.00", "amount", "", "5.0"},
        {"0", "4.00", "", "", ""}, // an item discount only
    };
    for (const Case &c : cases) {
        DishOrderPojo line = lineOf("1", "2");
        line.discountPer = QString::fromLatin1(c.per);
        line.totDiscount = QString::fromLatin1(c.tot);
        UpdateDish *dlg = openEditor(line);
        EXPECT_EQ(dlg->state().disType, c.disType) << c.per;
        EXPECT_EQ(dlg->state().selPer, c.selPer) << c.per;
        EXPECT_EQ(dlg->state().disAmtCtrl, c.disAmt) << c.per;
        EXPECT_TRUE(shown(dlg, "discountRow"));
        // The chips and the amount field exclude each other: each shows for its own discount type,
        // and neither shows when the type is empty.
        EXPECT_EQ(shown(dlg, "percentChips"), QString(c.disType) == "per") << c.per;
        EXPECT_EQ(shown(dlg, "discountAmountField"), QString(c.disType) == "amount") << c.per;
        if (QString(c.selPer) == "10") {
            auto *chip = dlg->findChild<TrevkoChipButton *>("perChip_10");
            ASSERT_NE(chip, nullptr);
            EXPECT_TRUE(chip->isSelectedChip());
        }
        // The editor is closed and its result awaited before the next case, so that each round
        // starts with no earlier editor still open.
        trevkoNav::closeDialog(dlg);
        ASSERT_TRUE(waitResult());
    }

    // The discount row hidden (item_discount off): the chips still show.
    KeyConst::saveVal("item_discount", false);
    // The test gives this line a percent but no total. The 8.00 expected after the save is 10 % of
    // 2 x 40; the item's own discount of 2 a unit is not added on top.
    DishOrderPojo line = lineOf("1", "2");
    line.discountPer = "10";
    OfferHelper::appendCartLine(line, 1);
    UpdateDish *dlg = openEditor(line);
    EXPECT_FALSE(shown(dlg, "discountRow"));
    EXPECT_TRUE(shown(dlg, "percentChips"));
    // Saving such a line keeps the discount the cart gave it, the row being
    // hidden (a note written, so that the save is an edit).
    dlg->state().noteCtrl = "no sugar";
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    // The answer is "updated" and the percent survives although the user had no discount row to
    // enter it in, so a hidden row must not be read as a cleared discount.
    EXPECT_EQ(resultText(), "updated");
    EXPECT_EQ(AppConst::dishorederlist[0].discountPer, "10");
    EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, "8.00");
}

// Follows one line through the discount controls and the quantity buttons to the cart. The percent
// choice made first has to give way to the amount entered after it, and the save has to write to
// the right place in the cart.
TEST_F(UpdateDishTest, DiscountEntryAndSave)
{
    KeyConst::saveVal("item_discount", true);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea")}));
    // A second line goes in first, so the edited line sits at index 1. A save that wrote to the
    // front of the cart would overwrite "Other" and fail the check at the end.
    DishOrderPojo other = lineOf("1", "1");
    other.dishname = "Other";
    OfferHelper::appendCartLine(other, 1);
    DishOrderPojo line = lineOf("1", "2");
    // A batch id and an order detail id are not shown for editing, yet they have to come through
    // the save unchanged. The batch also switches off the plus button further down.
    line.batchId = "B1";
    line.orderdetailid = "77";
    OfferHelper::appendCartLine(line, 1);
    UpdateDish *dlg = openEditor(line, 1);
    ASSERT_TRUE(shown(dlg, "discountRow"));

    // CUSTOM shows the percent field and no chip is chosen.
    QTest::mouseClick(dlg->findChild<TrevkoRadio *>("percentRadio"), Qt::LeftButton);
    ASSERT_TRUE(shown(dlg, "percentChips"));
    // The chip's object name is built from its translated, upper-case caption, so the test has to
    // build it the same way. Changing the translation lookup or the case on one side only makes
    // the lookup return null.
    const QString custom = tr("custom").toUpper();
    shot(dlg, "line_editor_percent.png");
    click(dlg->findChild<TrevkoChipButton *>("perChip_" + custom));
    EXPECT_TRUE(dlg->state().isCustomPer);
    EXPECT_TRUE(shown(dlg, "customPerField"));
    // The loop takes in the CUSTOM chip itself as well as the fixed percents: custom entry is
    // recorded in isCustomPer, not by a chip being marked as selected.
    for (auto *c : dlg->findChildren<TrevkoChipButton *>())
        if (c->objectName().startsWith("perChip_")) {
            EXPECT_FALSE(c->isSelectedChip()) << c->objectName().toStdString();
        }

    // Amount: 55 on a unit price of 40 becomes 40 as it is typed.
    QTest::mouseClick(dlg->findChild<TrevkoRadio *>("amountRadio"), Qt::LeftButton);
    // The amount is a discount on one unit, so its ceiling is the unit price of 40 and not the
    // line's 80. Field and state are both checked, because the corrected text must reach the state
    // that the save works from.
    auto *amount = dlg->findChild<TrevkoTextField *>("discountAmountField");
    ASSERT_TRUE(amount && amount->isVisibleTo(dlg));
    QTest::keyClicks(amount->lineEdit(), "55");
    EXPECT_EQ(amount->text(), "40.0");
    EXPECT_EQ(dlg->state().disAmtCtrl, "40.0");
    // Four backspaces, one for each character of the corrected text "40.0". The field is then
    // empty and the 5 typed next stands alone.
    QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(amount->lineEdit(), "5");

    // Quantity: minus stops at 1; plus is off on a line with a batch.
    auto *qty = dlg->findChild<TrevkoQty *>("quantity");
    // The control leaves out a button it does not allow, so a missing plus is a null pointer here
    // and not a disabled button.
    EXPECT_EQ(qty->increaseButton(), nullptr);
    click(qty->decreaseButton());
    EXPECT_EQ(dlg->state().qty, "1");
    // The control is looked up again after the quantity changed, so the second click does not rely
    // on a pointer taken before the redraw. The second minus finds the quantity at 1 and leaves it
    // there.
    qty = dlg->findChild<TrevkoQty *>("quantity");
    click(qty->decreaseButton());
    EXPECT_EQ(dlg->state().qty, "1");
    shot(dlg, "line_editor.png");

    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "updated");
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishname, "Other");
    const DishOrderPojo &saved = AppConst::dishorederlist[1];
    EXPECT_EQ(saved.qty, "1");
    // The amount of 5 on a unit price of 40 is stored as its percent, 5 / 40 = 12.5. The total is
    // 5.00 and not 10.00, because the quantity was lowered to 1 after the amount was typed.
    EXPECT_EQ(saved.discountPer, "12.5");
    EXPECT_EQ(saved.totDiscount, "5.00");
    EXPECT_EQ(saved.batchId, "B1");
    EXPECT_EQ(saved.orderdetailid, "77");
}

// A custom percent has no ceiling as it is typed, but the discount it gives stops at the line's
// value, so a line cannot fall below zero.
TEST_F(UpdateDishTest, CustomPercentAboveAHundredTakesOffTheLineOnly)
{
    KeyConst::saveVal("item_discount", true);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea")}));
    struct Case {
        const char *per, *qty, *tot;
    };
    // 150 % of 2 x 40 would be 120 and is held at the line's 80.00. 100 % of one unit is exactly
    // 40.00, the border case, and 50 % of 80 is 40.00, which shows that an ordinary percent is
    // left alone.
    const std::vector<Case> cases{{"150", "2", "80.00"}, {"100", "1", "40.00"}, {"50", "2", "40.00"}};
    for (const Case &c : cases) {
        // Each case starts from an empty cart. Without this the lines would pile up, and index 0
        // would still be the line saved by the case before.
        resetCart();
        DishOrderPojo line = lineOf("1", c.qty);
        OfferHelper::appendCartLine(line, 1);
        UpdateDish *dlg = openEditor(line);
        ASSERT_TRUE(shown(dlg, "discountRow"));
        QTest::mouseClick(dlg->findChild<TrevkoRadio *>("percentRadio"), Qt::LeftButton);
        ASSERT_TRUE(shown(dlg, "percentChips")) << c.per;
        click(dlg->findChild<TrevkoChipButton *>("perChip_" + tr("custom").toUpper()));
        auto *field = dlg->findChild<TrevkoTextField *>("customPerField");
        ASSERT_TRUE(field && field->isVisibleTo(dlg)) << c.per;
        QTest::keyClicks(field->lineEdit(), c.per);
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult()) << c.per;
        EXPECT_EQ(resultText(), "updated") << c.per;
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, c.tot) << c.per;
    }
}

// A batch the offer does not cover keeps no offer and no discount through
// an edit; a percent chosen in the editor is the line's one discount.
TEST_F(UpdateDishTest, BatchLineKeepsItsRuleAndOneDiscountStays)
{
    KeyConst::saveVal("item_discount", true);
    // Tea's offer names batch "1" and takes 5 off each unit. Bun has the same 5 without an offer
    // and serves the second half of the test, where an item discount meets a percent chosen by
    // hand.
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"price", "100"}, {"price_without_tax", "100"},
                                                         {"discount_amount", "5"},
                                                         {"offers", R"({"id":"7","offer_item_batch":"1"})"}}),
                                     itemJson(2, "Bun", {{"price", "100"}, {"price_without_tax", "100"},
                                                         {"discount_amount", "5"}})}));
    struct Case {
        const char *batch, *tot;
        bool offerKept;
    };
    // A null total stands for "no discount": batch 2 is outside the offer. Batch 1 is covered, and
    // 5 on each of two units makes 10.00.
    const std::vector<Case> cases{{"2", nullptr, false}, {"1", "10.00", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.batch);
        resetCart();
        DishOrderPojo line = lineOf("1", "2");
        line.batchId = QString::fromLatin1(c.batch);
        // lineOf copies the item's offer whatever the batch, so the test has to take it off again
        // for the batch the offer leaves out. The save builds the line anew from the item, and
        // that is where the offer could wrongly come back.
        if (!c.offerKept) {
            // As the punch put it in: no offer, no discount.
            line.offer = QString();
            line.discount = "0";
            line.totDiscount = "0";
        } else {
            // As the punch put it in: the offer's 5 on each unit.
            line.discount = "5";
            line.totDiscount = "10.00";
        }
        OfferHelper::appendCartLine(line, 1);
        UpdateDish *dlg = openEditor(line);
        dlg->state().noteCtrl = "no sugar"; // an edit: the line is built again
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        const DishOrderPojo &saved = AppConst::dishorederlist[0];
        EXPECT_EQ(saved.batchId, QString::fromLatin1(c.batch));
        if (c.tot) {
            EXPECT_EQ(saved.totDiscount, c.tot);
        } else {
            // Compared as a number, because no discount may be written as "0", as "0.00" or not at
            // all, and these mean the same.
            EXPECT_DOUBLE_EQ(saved.totDiscount.value_or("0").toDouble(), 0.0);
        }
        EXPECT_EQ(!saved.offer.value_or(QString()).isEmpty(), c.offerKept);
    }

    // 10 % chosen in the editor on 2 x 100 (item discount 5): then + makes
    // it 10 % of 300.
    resetCart();
    // Bun at 2 x 100 with its own discount of 5 a unit. The chosen 10 % gives 20.00; if both
    // discounts counted, the total would be 30.00.
    DishOrderPojo line = lineOf("2", "2");
    OfferHelper::appendCartLine(line, 2);
    UpdateDish *dlg = openEditor(line);
    QTest::mouseClick(dlg->findChild<TrevkoRadio *>("percentRadio"), Qt::LeftButton);
    ASSERT_TRUE(shown(dlg, "percentChips"));
    click(dlg->findChild<TrevkoChipButton *>("perChip_10"));
    EXPECT_EQ(dlg->state().selPer, "10");
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, "20.00");
    // The plus outside the editor has to work from what the editor saved. It must find the percent
    // on the line and apply it to the new value, 10 % of 3 x 100 = 30.00, without bringing back
    // the item's 5 a unit.
    ItemPunchHelper plus;
    testenv::run(plus.incQty(AppConst::dishorederlist[0], 0, window.get()));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "3");
    EXPECT_EQ(AppConst::dishorederlist[0].totDiscount, "30.00");
    EXPECT_EQ(AppConst::dishorederlist[0].discountPer, "10.0");
}

// The item has a minimum price of 50 and sells at 40, so a save is refused. The same editor then
// has to accept a click on remove.
TEST_F(UpdateDishTest, RemoveAndCloseLeaveTheCart)
{
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"minimum_sale_amt", "50"}})}));
    const DishOrderPojo line = lineOf("1", "2");
    OfferHelper::appendCartLine(line, 1);
    UpdateDish *dlg = openEditor(line);
    // A failed check shows its message and keeps the editor open.
    click(button(dlg, "saveButton"));
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts().back(), "Allow minimum price 50");
    // No result means the dialog is still open, which is what lets the test click remove on it
    // next.
    EXPECT_FALSE(result.has_value());
    click(button(dlg, "removeButton"));
    ASSERT_TRUE(waitResult());
    // The editor answers "removed" but takes nothing out itself: the cart still holds its one line
    // afterwards. Whoever opened the editor has to act on the answer.
    EXPECT_EQ(resultText(), "removed");
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}

// An item may be sold by weight and have variations as well. The editor then treats it as a
// counted item: the chooser replaces the weight section, and a save changes how the line is sold.
TEST_F(UpdateDishTest, WeighedItemWithModifierEntriesIsEditedAsCounted)
{
    DBDishes::addDishes(Json::array({itemJson(
        5, "Cheese", {{"sold_by", "weight"}, {"preflag", "true"}, {"pre", kSizeMods}, {"modifier_cat", kSizes},
                      {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"}, {"used_unit_id", "2"},
                      {"used_unit_name", "GRAM"}})}));
    DishOrderPojo line = lineOf("5", "1");
    ASSERT_EQ(line.soldBy, "weight");
    // The line carries Small as its chosen variation, by id "1". The editor has to match that id
    // against the item's list to mark the entry and count it in its category.
    VarPojo v;
    v.id = "1", v.name = "Small", v.amount = "60.0", v.amountWt = "60.0", v.quantity = "1";
    line.preArray = makeList<VarPojo>({v});
    line.prefid = "1";
    OfferHelper::appendCartLine(line, 5);

    UpdateDish *dlg = openEditor(line);
    // The change to "each" is made on the editor's own item. The line in the cart still says
    // "weight" until something is saved, which the check after closing relies on.
    EXPECT_EQ(dlg->state().item.soldBy, "each");
    EXPECT_TRUE(shown(dlg, "modifierChooser"));
    EXPECT_FALSE(shown(dlg, "weightSection"));
    EXPECT_TRUE(dlg->state().modifiers[0].isSelected);
    EXPECT_EQ(dlg->state().modifierCats[0].selectedCount, 1);
    // Closing leaves the cart's line as it was.
    click(dlg->findChild<QWidget *>("titleBar")->findChild<QAbstractButton *>());
    ASSERT_TRUE(waitResult());
    // Two levels are involved: result being set says the dialog has closed, and the value inside
    // it being empty says it closed without an answer.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(AppConst::dishorederlist[0].soldBy, "weight");

    // Saved, the line becomes a counted line priced by its variation.
    UpdateDish *again = openEditor(line);
    // The choice buttons may appear later than the editor itself, so the test waits for the one it
    // needs before clicking it.
    ASSERT_TRUE(testenv::waitUntil([&] { return again->findChild<QAbstractButton *>("pre_2") != nullptr; }));
    click(again->findChild<QAbstractButton *>("pre_2"));
    EXPECT_TRUE(again->state().modifiers[1].isSelected);
    // The category takes one choice, so choosing Large clears Small instead of being refused.
    EXPECT_FALSE(again->state().modifiers[0].isSelected);
    click(button(again, "saveButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "updated");
    const DishOrderPojo &saved = AppConst::dishorederlist[0];
    EXPECT_EQ(saved.soldBy, "each");
    // Large's price of 150 replaces the item's 40 and is not added to it. The variation text is
    // put together from the quantity and the name.
    EXPECT_EQ(saved.price, "150.0");
    EXPECT_EQ(saved.prenm, "1 X Large");
}

// Covers both ways of entering a weighed line, by weight and by amount, and the unit switch
// between them. One kilogram costs 200, so a gram costs 0.2.
TEST_F(UpdateDishTest, WeighedLineSection)
{
    UpdateDish *dlg = openWeighedApples();
    ASSERT_TRUE(shown(dlg, "weightSection"));
    EXPECT_FALSE(shown(dlg, "complimentaryRow"));
    // The line's "0.500" is shown as "0.5". The weight comes from the line, and the amount of
    // 100.0 belongs to it at 200 a kilogram.
    EXPECT_EQ(dlg->state().weightCtrl, "0.5");
    EXPECT_EQ(dlg->state().amountCtrl, "100.0");
    // The other unit reprices the same typed weight.
    click(dlg->findChild<QAbstractButton *>("usedUnitChip"));
    // Changing the unit leaves the figure 0.5 standing and gives it a new meaning: 0.5 g at 0.2 a
    // gram is 0.1. Going back to kilograms restores 100.0. A weight read from a scale behaves
    // differently, as a later test shows.
    EXPECT_EQ(dlg->state().selUnitId, "2");
    EXPECT_DOUBLE_EQ(dlg->state().amount, 0.1);
    click(dlg->findChild<QAbstractButton *>("purchasedUnitChip"));
    EXPECT_DOUBLE_EQ(dlg->state().amount, 100.0);
    // Amount mode: the keypad types 50, which buys 250 g.
    click(dlg->findChild<QAbstractButton *>("amountTab"));
    auto *pad = dlg->findChild<TrevkoKeyPad *>("TrevkoKeyPad");
    ASSERT_NE(pad, nullptr);
    // C empties the amount first; without it the digits would be added to the figure already
    // there.
    click(pad->keyButton("C"));
    click(pad->keyButton("5"));
    click(pad->keyButton("0"));
    EXPECT_EQ(dlg->state().amountCtrl, "50");
    // In amount mode the weight follows from the money: 50 / 200 = 0.25 kg, shown as 250.0 in
    // grams. The unit moves to grams by itself, although the kilogram chip was the last one
    // clicked.
    EXPECT_EQ(dlg->state().selUnitId, "2");
    EXPECT_EQ(dlg->state().weightCtrl, "250.0");
    shot(dlg, "line_editor_weighed.png");
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    const DishOrderPojo &saved = AppConst::dishorederlist[0];
    // The saved weight drops the ".0" that the field showed. The unit's name and its short name
    // are saved along with it, because 250 means nothing without them.
    EXPECT_EQ(saved.weight, "250");
    EXPECT_EQ(saved.unitNm, "GRAM");
    EXPECT_EQ(saved.sortName, "g");
    EXPECT_EQ(saved.price, "50.0");
}

// A line whose weight the scale or a scale label gave: a unit chip shows that
// weight in the new unit, as the scale dialog's chips do, and the amount stays;
// a figure typed since is read in the unit chosen, as for a typed line.
TEST_F(UpdateDishTest, UnitChipConvertsAReadWeight)
{
    struct Case {
        // The fields follow the test's order: the item's units and price, the weight as read with
        // its amount, the figure expected after the unit chip, and last what a typed 2 costs in
        // the purchased unit.
        const char *name;
        const char *purchased, *used, *usedPer, *price;
        const char *weight, *lineAmount;
        const char *converted;
        double amount;
        const char *savedWeight;
        double typedTwoAmount; // 2 typed, then the purchased unit's chip
    };
    // 1.250 kg at 200 is 250.0 and becomes 1250 g for the same money; 1.000 lb at 160 becomes
    // 16.000 oz. A typed 2 then costs 2 x 200 = 400 or 2 x 160 = 320. The second case has an empty
    // factor, so its conversion has to work without a stored unit record.
    const Case cases[] = {
        {"kilograms to grams", "KILOGRAM", "GRAM", "1000", "200", "1.250", "250.0", "1250", 250.0, "1250", 400.0},
        {"pounds to ounces", "POUND", "OUNCE", "", "160", "1.000", "160.0", "16.000", 160.0, "16", 320.0},
    };
    const auto text = [](const OptText &v) { return v.value_or(QStringLiteral("<none>")).toStdString(); };
    int id = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // Each case gets its own unit ids, for instance 210 and 211 for item 21. The pound case
        // therefore cannot pick up the kilogram record that the first case stored.
        const QString pId = QString::number(id * 10), uId = QString::number(id * 10 + 1);
        UnitPojo u;
        u.purchasedUnitId = pId, u.purchasedUnitName = c.purchased;
        u.usedUnitId = uId, u.usedUnitName = c.used, u.usedUnit = c.usedPer;
        if (*c.usedPer) DBUnit::addUnit(u);
        DBDishes::addDishes(Json::array({itemJson(
            id, "Weighed", {{"sold_by", "weight"}, {"price", c.price}, {"price_without_tax", c.price},
                            {"purchased_unit_id", pId.toStdString()}, {"purchased_unit_name", c.purchased},
                            {"used_unit_id", uId.toStdString()}, {"used_unit_name", c.used}})}));
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        DishOrderPojo line = lineOf(QString::number(id), "1");
        line.weight = QString::fromLatin1(c.weight);
        // This mark is what separates a weight that was read from one that was typed, and with it
        // the conversion on a unit change from the repricing.
        line.weightRead = QStringLiteral("true");
        line.price = QString::fromLatin1(c.lineAmount);
        line.pWt = QString::fromLatin1(c.lineAmount);
        line.unitId = pId;
        line.unitNm = QString::fromLatin1(c.purchased);
        OfferHelper::appendCartLine(line, id);
        UpdateDish *dlg = openEditor(line);
        ASSERT_TRUE(shown(dlg, "weightSection"));
        click(dlg->findChild<QAbstractButton *>("usedUnitChip"));
        EXPECT_EQ(dlg->state().selUnitName.toStdString(), c.used);
        EXPECT_EQ(dlg->state().weightCtrl.toStdString(), c.converted);
        EXPECT_NEAR(dlg->state().amount, c.amount, 0.005);
        // Back again: the same weight in the first unit.
        click(dlg->findChild<QAbstractButton *>("purchasedUnitChip"));
        // The text must come back exactly, trailing zeros included. A conversion that rounded on
        // the way there and again on the way back would drift from the weight that was read.
        EXPECT_EQ(dlg->state().weightCtrl.toStdString(), c.weight);
        EXPECT_NEAR(dlg->state().amount, c.amount, 0.005);
        // The smaller unit is chosen once more so that the save is made in it. No figure was typed
        // in between, so the mark has to survive the save.
        click(dlg->findChild<QAbstractButton *>("usedUnitChip"));
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        // A copy and not a reference, because the line is handed to a second editor below and its
        // place in the cart is then written again.
        DishOrderPojo saved = AppConst::dishorederlist[0];
        EXPECT_EQ(text(saved.weight), c.savedWeight);
        EXPECT_EQ(text(saved.unitNm), c.used);
        EXPECT_NEAR(saved.price.value_or("0").toDouble(), c.amount, 0.005);
        EXPECT_EQ(text(saved.weightRead), "true");

        // A figure typed over it is read in the unit chosen, and the line's
        // weight is then a typed one.
        dlg = openEditor(saved);
        auto *pad = dlg->findChild<TrevkoKeyPad *>("TrevkoKeyPad");
        ASSERT_NE(pad, nullptr);
        // From here the weight is typed. The 2 is entered while the smaller unit is chosen, and
        // the click on the other chip leaves it a 2 where a read weight would have been converted.
        click(pad->keyButton("C"));
        click(pad->keyButton("2"));
        click(dlg->findChild<QAbstractButton *>("purchasedUnitChip"));
        EXPECT_EQ(dlg->state().weightCtrl.toStdString(), "2");
        EXPECT_NEAR(dlg->state().amount, c.typedTwoAmount, 0.005);
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        saved = AppConst::dishorederlist[0];
        EXPECT_EQ(text(saved.weight), "2");
        // The mark has to be gone and not merely false. Left in place, it would make the next
        // editor convert a figure that somebody typed.
        EXPECT_EQ(text(saved.weightRead), "<none>");
    }
}

// A weighed line's weight and amount are typed on the keyboard as on the
// section's keypad.
TEST_F(UpdateDishTest, WeighedLineIsTypedOnTheKeyboard)
{
    UpdateDish *dlg = openWeighedApples();
    ASSERT_TRUE(shown(dlg, "weightSection"));
    // The keys go to the native window instead of a particular widget, so the test also covers how
    // the editor picks up typing without a field being clicked first. The handle exists by now
    // because openEditor waited until the dialog was visible.
    QWindow *w = dlg->window()->windowHandle();
    // Three backspaces clear "0.5", then 1.5 is typed, and 1.5 kg at 200 makes 300.
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1, Qt::Key_Period, Qt::Key_5})
        QTest::keyClick(w, k);
    EXPECT_EQ(dlg->state().weightCtrl, "1.5");
    EXPECT_DOUBLE_EQ(dlg->state().amount, 300.0);
    click(dlg->findChild<QAbstractButton *>("amountTab"));
    // The amount now reads "300.0", hence five backspaces. The 50 typed after them buys 0.25 kg,
    // shown as 250.0 g, the same outcome as on the keypad.
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace,
                      Qt::Key_5, Qt::Key_0})
        QTest::keyClick(w, k);
    EXPECT_EQ(dlg->state().amountCtrl, "50");
    EXPECT_EQ(dlg->state().weightCtrl, "250.0");
}

// A free line of an offer is edited in a list of its own, with fewer choices than a paid line. The
// item discount setting is switched on and the item allows an open price, so those controls are
// hidden because of the offer and not because they are switched off.
TEST_F(UpdateDishTest, FreeOfferLine)
{
    KeyConst::saveVal("item_discount", true);
    DBDishes::addDishes(Json::array({itemJson(3, "Pizza", {{"preflag", "true"}, {"pre", kSizeMods},
                                                           {"modifier_cat", kSizes}, {"allow_open_price", "true"}})}));
    // The paid line of the offer chose the small size (60).
    DishOrderPojo paid = lineOf("3", "1");
    // The paid and the free line share this id. Through it the editor finds what was paid for, and
    // with that how dear the free choice may be.
    paid.bogoId = "44_3";
    VarPojo v;
    v.id = "1", v.name = "Small", v.amount = "60.0", v.amountWt = "60.0", v.quantity = "1";
    paid.preArray = makeList<VarPojo>({v});
    OfferHelper::appendCartLine(paid, 3);
    DishOrderPojo free = lineOf("3", "1");
    free.bogoId = "44_3";
    free.offer = "{\"discount_type\":\"bogo\"}";
    free.maxQty = "1";
    // The free line goes into the offer list while the paid one is in the cart. Both sit at index
    // 0 of their lists, so a save to the wrong list would overwrite the paid line.
    OfferHelper::offerItemList = {free};

    UpdateDish *dlg = openEditor(free, 0, true);
    // The dearer variation is not offered; most controls are hidden.
    ASSERT_EQ(dlg->state().modifiers.size(), 1u);
    // Small costs 60, as the paid line's choice does, and stays. Large at 150 is above that and is
    // left out of the list.
    EXPECT_EQ(dlg->state().modifiers[0].prenm, "Small");
    EXPECT_FALSE(shown(dlg, "priceField"));
    EXPECT_FALSE(shown(dlg, "discountRow"));
    EXPECT_FALSE(shown(dlg, "complimentaryRow"));
    EXPECT_FALSE(shown(dlg, "removeButton"));
    auto *qty = dlg->findChild<TrevkoQty *>("quantity");
    // Both buttons are missing, so the quantity that the offer set cannot be changed here.
    EXPECT_EQ(qty->increaseButton(), nullptr);
    EXPECT_EQ(qty->decreaseButton(), nullptr);
    // The chooser picks the only variation by itself.
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->state().modifiers[0].isSelected; }));
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "updated");
    const DishOrderPojo &saved = OfferHelper::offerItemList[0];
    // The line keeps its full price of 60 and is given a discount of the same size, so it comes to
    // nothing while still showing its value.
    EXPECT_EQ(saved.price, "60.0");
    EXPECT_EQ(saved.discount, "60.0");
    EXPECT_EQ(saved.totDiscount, "60.00");
    EXPECT_EQ(saved.maxQty, "1");
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}

// Covers what is entered through other dialogs: the note and the open price, with answers scripted
// in advance. It ends with a complimentary save, which has to win over the price entered before
// it.
TEST_F(UpdateDishTest, OpenPriceCommentsAndComplimentary)
{
    ItemCmtPojo a, b;
    a.id = "1", a.comment = "hot";
    b.id = "2", b.comment = "no ice";
    DBItemComment::addCMT(a);
    DBItemComment::addCMT(b);
    // 5 % on 100 is a tax of 5, so the item sells at 105 with tax. The two prices differ on
    // purpose here, because the editor shows one of them.
    const Json taxes = Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "0"}}});
    DBDishes::addDishes(Json::array({itemJson(2, "Juice", {{"allow_open_price", "true"}, {"price", "105"},
                                                           {"price_without_tax", "100"}, {"tax_amt", "5"},
                                                           {"tax_data", taxes}})}));
    DishOrderPojo line = lineOf("2", "1");
    // The line's comment holds the free note and the chosen comments in one text, joined by
    // commas, and commentIds names the chosen ones. The editor has to take "no ice" out again, or
    // the note field would repeat it and the next save would double it.
    line.comment = "less sugar,no ice";
    line.commentIds = "2";
    OfferHelper::appendCartLine(line, 2);
    UpdateDish *dlg = openEditor(line);
    // A tax-exclusive item opens with its price without tax.
    EXPECT_EQ(dlg->state().priceCtrl, "100");
    EXPECT_TRUE(shown(dlg, "priceField"));
    EXPECT_EQ(dlg->state().noteCtrl, "less sugar");
    EXPECT_EQ(dlg->state().commentTxt, tr("selected_comment") + ": no ice");
    ASSERT_EQ(dlg->state().commentList.size(), 2u);
    // Comment "2" is the second in the list, so the mark belongs at index 1. It is found by id,
    // not by its place.
    EXPECT_TRUE(dlg->state().commentList[1].isSelected);
    EXPECT_FALSE(dlg->state().commentList[0].isSelected);

    // The note comes from the note dialog; closing it keeps the note.
    DialogScript::push("NoteDialog", std::nullopt);
    // Clicking the field opens the note dialog, which is answered from the script. The answer is
    // pushed before the click because it must be there when the dialog opens. An empty answer
    // stands for closing, and it must not clear the note.
    QTest::mouseClick(dlg->findChild<TrevkoTextField *>("noteField")->lineEdit(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->state().noteCtrl, "less sugar");
    DialogScript::push("NoteDialog", QVariant(QStringLiteral("no sugar")));
    QTest::mouseClick(dlg->findChild<TrevkoTextField *>("noteField")->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->state().noteCtrl == "no sugar"; }));
    EXPECT_TRUE(DialogScript::opened().contains("NoteDialog"));

    // The open price comes from the text dialog.
    DialogScript::push("CustomTextDialog", QVariant(QStringLiteral("200")));
    QTest::mouseClick(dlg->findChild<TrevkoTextField *>("priceField")->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->state().priceCtrl == "200"; }));
    // Complimentary on hides the discount row at once.
    KeyConst::saveVal("item_discount", true);
    click(dlg->findChild<QAbstractButton *>("complimentarySwitch"));
    EXPECT_TRUE(dlg->state().isComplimentary);
    EXPECT_FALSE(shown(dlg, "discountRow"));
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    const DishOrderPojo &saved = AppConst::dishorederlist[0];
    // The price is 0 although 200 had just been entered, because complimentary overrides the open
    // price. The comment is joined together again from the new note and the comment chosen before.
    EXPECT_EQ(saved.price, "0");
    EXPECT_EQ(saved.comment, "no sugar,no ice");
    EXPECT_EQ(saved.commentIds, "2");
}

// Opens the editor the way the punch code does, through openLineEditor, to show that this call
// leads to UpdateDish and that the editor's answer comes back to the caller.
TEST_F(UpdateDishTest, PunchOpensTheInstalledEditor)
{
    DBDishes::addDishes(Json::array({itemJson(1, "Tea")}));
    const DishOrderPojo line = lineOf("1", "1");
    OfferHelper::appendCartLine(line, 1);
    std::optional<DialogResult> out;
    // The coroutine stays suspended until the editor closes and then stores the answer. Its
    // captures live in the lambda object, so body has to remain a named variable until the
    // coroutine has finished; calling a temporary lambda would leave it with dangling references.
    auto body = [&]() -> QCoro::Task<void> {
        punchdialogs::LineEditorArgs a;
        a.line = line;
        a.index = 0;
        DialogResult r = co_await punchdialogs::openLineEditor(window.get(), a);
        out = r;
    };
    auto t = body();
    UpdateDish *dlg = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        // The opening call gives no pointer to the dialog, so it is searched for among the open
        // hosts. The cast gives null for other content, and the search goes on until the editor is
        // also ready.
        for (auto *h : DialogHost::openHosts())
            if ((dlg = qobject_cast<UpdateDish *>(h->content())) && dlg->isReady()) return true;
        return false;
    }));
    auto *qty = dlg->findChild<TrevkoQty *>("quantity");
    click(qty->increaseButton());
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(testenv::waitUntil([&] { return out.has_value(); }));
    EXPECT_TRUE(punchdialogs::isText(*out, "updated"));
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
}

// Saved straight away, a weighed line is priced first: it keeps its unit
// prices and tax instead of "0.0".
// Saved with nothing changed, a line comes back member by member as it
// went in: a weighed line keeps its own tax (not one kilogram's), a
// discounted line its discount to the last minor unit and its members.
TEST_F(UpdateDishTest, LineSavedUntouchedComesBackAsItWent)
{
    KeyConst::saveVal("item_discount", true);
    // 200 without tax and 10 of tax make 210 a kilogram. Both units are the kilogram, so no
    // conversion plays a part in what is compared.
    DBDishes::addDishes(Json::array({itemJson(
        8, "Nuts", {{"sold_by", "weight"}, {"price", "210"}, {"price_without_tax", "200"}, {"tax_amt", "10"},
                    {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "0"}}})},
                    {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"}, {"used_unit_id", "1"},
                    {"used_unit_name", "KILOGRAM"}})}));
    // A price with three decimals, so that rounding to two somewhere on the way would show up in
    // the comparison.
    DBDishes::addDishes(Json::array({itemJson(9, "Soap", {{"price", "25.988"}, {"price_without_tax", "25.988"}})}));
    struct Case {
        const char *name;
        // Each line is made when its case runs, since lineOf has to look the item up. A lookup
        // that fails is then reported under that case's name.
        std::function<DishOrderPojo()> line;
    };
    const std::vector<Case> cases{
        {"weighed 2.005 kg",
         [] {
             // 2.005 kg at 210 is 421.05, at 200 it is 401.0, and the tax is the difference,
             // 20.05. A save that copied the item's tax would write the 10 of one kilogram.
             DishOrderPojo l = lineOf("8", "1");
             l.weight = "2.005";
             l.price = "421.05";
             l.pWt = "401.0";
             l.taxAmt = "20.05";
             l.unitId = "1";
             l.unitNm = "KILOGRAM";
             return l;
         }},
        {"12.5 % off three",
         [] {
             // 3 x 25.988 is 77.964, and 12.5 % of it is 9.7455, kept as 9.746. Dividing that by
             // three, rounding, and multiplying again would not give the same figure back.
             DishOrderPojo l = lineOf("9", "3");
             l.discount = QString();
             l.discountPer = "12.5";
             l.totDiscount = "9.746"; // 12.5 % of 77.964, a figure that does not divide by three
             return l;
         }},
        {"7 % off one", [] {
             // 7 % of 25.988 is 1.81916, kept as 1.819. With one unit there is nothing to divide,
             // so this case looks at the rounding of the percent alone.
             DishOrderPojo l = lineOf("9", "1");
             l.discount = QString();
             l.discountPer = "7";
             l.totDiscount = "1.819";
             return l;
         }},
        {"plain", [] { return lineOf("9", "2"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        const DishOrderPojo line = c.line();
        OfferHelper::appendCartLine(line, line.dishid->toLongLong());
        // The picture is taken from the cart after the append, not from the line built above, so
        // whatever the append itself fills in is part of what must stay the same.
        const std::string before = AppConst::dishorederlist[0].toJson().dump();
        UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        EXPECT_EQ(resultText(), "updated");
        EXPECT_EQ(AppConst::dishorederlist[0].toJson().dump(), before);
    }
}

// A weighed line whose weight is changed takes the tax of its new amount,
// as the weighing dialogs write it.
TEST_F(UpdateDishTest, WeighedLineEditedTakesTheLinesTax)
{
    // The item has 5 % tax, 200 without it and 210 with it, so the saved line can be checked in
    // three places that have to agree: price, price without tax, and tax.
    DBDishes::addDishes(Json::array({itemJson(
        8, "Nuts", {{"sold_by", "weight"}, {"price", "210"}, {"price_without_tax", "200"}, {"tax_amt", "10"},
                    {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "0"}}})},
                    {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"}, {"used_unit_id", "1"},
                    {"used_unit_name", "KILOGRAM"}})}));
    DishOrderPojo line = lineOf("8", "1");
    line.weight = "2";
    line.price = "420.0";
    line.pWt = "400.0";
    line.taxAmt = "20";
    line.unitId = "1";
    line.unitNm = "KILOGRAM";
    OfferHelper::appendCartLine(line, 8);
    UpdateDish *dlg = openEditor(line);
    // The state is written directly, so nothing reprices the line on the way. Setting
    // weighedPriced to false is what tells the save to price the new weight; left true, the line
    // could keep the amount of 2 kg.
    auto &s = dlg->state();
    s.isWeightMode = true;
    s.weighedPriced = false;
    s.selUnitId = "1";
    s.weightCtrl = "3";
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "updated");
    const DishOrderPojo &saved = AppConst::dishorederlist[0];
    EXPECT_EQ(saved.weight.value_or(QString()).toDouble(), 3.0);
    // 3 kg at 210 is 630, at 200 it is 600, and 10 of tax a kilogram makes 30. The unit price in
    // priceperdish stays at 210, as it does not depend on the weight.
    EXPECT_EQ(saved.price.value_or(QString()).toDouble(), 630.0);
    EXPECT_EQ(saved.pWt.value_or(QString()).toDouble(), 600.0);
    EXPECT_EQ(saved.taxAmt.value_or(QString()).toDouble(), 30.0);
    EXPECT_EQ(saved.priceperdish.value_or(QString()).toDouble(), 210.0);
}

// The comment row opens the comment dialog; "Keypad" asks the quantity.
TEST_F(UpdateDishTest, CommentDialogAndQuantityKeypad)
{
    ItemCmtPojo a, b;
    a.id = "1", a.comment = "hot";
    b.id = "2", b.comment = "no ice";
    DBItemComment::addCMT(a);
    DBItemComment::addCMT(b);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea")}));
    const DishOrderPojo line = lineOf("1", "1");
    OfferHelper::appendCartLine(line, 1);
    UpdateDish *dlg = openEditor(line);
    ASSERT_TRUE(shown(dlg, "commentRow"));
    // With nothing chosen the row shows its prompt. Once a comment is chosen, commentTxt holds the
    // text that names it.
    EXPECT_EQ(dlg->findChild<QLabel *>("commentText")->text(), tr("txt_comment"));
    click(dlg->findChild<QAbstractButton *>("commentButton"));
    QWidget *comments = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        // This dialog is the real one and not a scripted answer, so it has to be found among the
        // open hosts by its object name before its rows can be clicked.
        for (auto *h : DialogHost::openHosts())
            if (h->content() && h->content()->objectName() == "ItemCmtDialog") comments = h->content();
        return comments && comments->isVisible();
    }));
    QCoreApplication::processEvents();
    // The rows are numbered from 0, so "comment1" is the second comment, "no ice", whose id is
    // "2".
    QWidget *row = comments->findChild<QWidget *>("comment1");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    click(comments->findChild<QWidget *>("submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !dlg->state().commentTxt.isEmpty(); }));
    EXPECT_EQ(dlg->state().commentTxt, tr("selected_comment") + ": no ice");
    ASSERT_EQ(dlg->state().commentList.size(), 2u);
    EXPECT_TRUE(dlg->state().commentList[1].isSelected);

    // The scripted answer is a map, and the quantity is read from its "qty" entry. The figure
    // arrives after the click, which is why the test waits for the state to change.
    QVariantMap answer;
    answer.insert("qty", "5");
    DialogScript::push("CustomQtyPrice", QVariant(answer));
    click(button(dlg, "qtyKeypadButton"));
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->state().qty == "5"; }));
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    const DishOrderPojo &saved = AppConst::dishorederlist[0];
    EXPECT_EQ(saved.qty, "5");
    // With an empty note the saved text is the comment alone, with no comma in front of it.
    EXPECT_EQ(saved.comment, "no ice");
    EXPECT_EQ(saved.commentIds, "2");
}

// Variations with their own add-on categories: choosing one opens its
// categories, moving to another closes them with what was chosen there.
TEST_F(UpdateDishTest, VariationWiseAddOns)
{
    DBDishes::addDishes(Json::array({itemJson(3, "Pizza", {{"preflag", "true"}, {"pre", kSizeMods},
                                                           {"modifier_cat", kSizes}})}));
    // The line is not put in the cart, since this test never saves: it calls selPre directly and
    // looks at the editor's state.
    UpdateDish *dlg = openEditor(lineOf("3", "1"));
    auto &s = dlg->state();
    // The chooser's own first choice is made before the state is replaced.
    ASSERT_TRUE(testenv::waitUntil([&] { return s.modifiers[0].isSelected; }));
    QCoreApplication::processEvents();
    // The figure after the name is the most that may be chosen and the one after it the least.
    // Size allows one and Dips two; the 0 of Toppings does not stop Olives from being chosen
    // below. selPre gets the same figure as its third argument.
    s.modifierCats = {category("10", "Size", 1, 0), category("11", "Toppings", 0, 0), category("12", "Dips", 2, 0)};
    s.modifiers = {modifier("1", "10", "Small", "60", "Single"), modifier("2", "10", "Large", "150", "Single"),
                   modifier("3", "11", "Olives", "10", "Addon"), modifier("4", "12", "Mayo", "5", "Addon"),
                   modifier("5", "12", "Salsa", "5", "Addon"), modifier("6", "12", "Ranch", "5", "Addon")};
    // Small brings its own add-ons and names category 11 for them. That category is left out of
    // openAddonCats below, so the test can see it being opened by the choice.
    s.modifiers[0].variationWiseAddons = "true";
    s.modifiers[0].addonsCatIds = "11";
    s.hasVariationAddons = true;
    s.openAddonCats = {"10", "12"};

    dlg->selPre("1", "10", 1);
    EXPECT_TRUE(s.openAddonCats.contains("11"));
    dlg->selPre("3", "11", 0);
    EXPECT_TRUE(s.modifiers[2].isSelected);
    // The count is kept beside the selection marks, so both are checked after each step. If they
    // drifted apart, the limits would be tested against the wrong number.
    EXPECT_EQ(s.modifierCats[1].selectedCount, 1);
    dlg->selPre("2", "10", 1); // moves the size: its toppings go
    EXPECT_FALSE(s.modifiers[0].isSelected);
    EXPECT_TRUE(s.modifiers[1].isSelected);
    EXPECT_FALSE(s.openAddonCats.contains("11"));
    EXPECT_FALSE(s.modifiers[2].isSelected);
    EXPECT_EQ(s.modifierCats[1].selectedCount, 0);
    EXPECT_EQ(s.modifierCats[0].selectedCount, 1);

    // A full category refuses with the maximum message.
    dlg->selPre("4", "12", 2);
    dlg->selPre("5", "12", 2);
    // Mayo and Salsa fill Dips to its limit of two, so Ranch is the one that is refused. In Size,
    // where the limit is one, a further choice moves the selection instead.
    dlg->selPre("6", "12", 2);
    EXPECT_FALSE(s.modifiers[5].isSelected);
    EXPECT_EQ(toasts().back(), tr("txt_max") + " 2 " + tr("txt_allowd"));
    dlg->selPre("4", "12", 2); // a selected one clears
    EXPECT_FALSE(s.modifiers[3].isSelected);
    // Two were chosen and one was cleared, which leaves one. A refused Ranch that had been counted
    // all the same would leave two here.
    EXPECT_EQ(s.modifierCats[2].selectedCount, 1);
}

namespace {

// Keeps a missing value apart from an empty one in comparisons, which matters for members that a
// save has to clear completely.
QString field(const OptText &v) { return v.value_or(QStringLiteral("<none>")); }

// What the cart charges for line i: its value less its discount.
double chargedFor(size_t i)
{
    // A line of 200 with a total discount of 20.00 is charged 180. A missing discount counts as
    // none, and at() throws for a line that is not there instead of reading past the end.
    const DishOrderPojo &l = AppConst::dishorederlist.at(i);
    return QuickDiscountHelper::lineTotal(l) - l.totDiscount.value_or(QStringLiteral("0")).toDouble();
}

// Builds the answer of the quick discount dialog, "per" for a percent or "amt" for an amount, so a
// test can apply a discount to a bill or a row without opening that dialog.
QVariantMap quick(const char *mode, double value)
{
    QVariantMap m;
    m.insert(QStringLiteral("mode"), QString::fromLatin1(mode));
    m.insert(QStringLiteral("value"), value);
    return m;
}

void storeDayGroup()
{
    // One group from 09:00 to 17:00, stored under id "1", the id that the offer in the test below
    // names as its timing group.
    TimeGroupPojo g;
    g.id = QStringLiteral("1");
    g.name = QStringLiteral("day");
    g.startTime = QStringLiteral("09:00:00");
    g.endTime = QStringLiteral("17:00:00");
    g.occurrenceAllDay = QStringLiteral("true");
    DBTimeGroup::replaceAll({g});
}

} // namespace

// A note, a comment or a new quantity saved in the editor keeps the line's
// discounts as the cart gave them (its share of the bill discount, an
// amount off the row, a percent), each unit taking what + gives it.
TEST_F(UpdateDishTest, EditKeepsTheDiscountsTheCartGaveTheLine)
{
    KeyConst::saveVal("item_discount", true);
    KeyConst::saveVal("discount_price_without_tax", false);
    ItemCmtPojo hot;
    hot.id = "1", hot.comment = "hot";
    DBItemComment::addCMT(hot);
    // Both items cost 100 and accept discounts. The second one is there to show that an edit of
    // the first line leaves its neighbour's share of the bill discount alone.
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"price", "100"}, {"price_without_tax", "100"},
                                                         {"discountable_item", "true"}}),
                                     itemJson(2, "Coffee", {{"price", "100"}, {"price_without_tax", "100"},
                                                            {"discountable_item", "true"}})}));
    enum class Given { BillPercent, RowAmount, RowPercent };
    enum class Edit { Note, Comment, Quantity };
    struct Case {
        const char *name;
        Given given;
        Edit edit;
        QString opensAs; // the footer's entry as the editor opens
        QString totDiscount;
        double charged;
    };
    // The line is 2 x 100. A bill percent gives no entry in the footer, since it was not given to
    // the line itself. 30 off the row opens as 30 / 2 = 15.0 a unit, and at quantity 3 it becomes
    // 45.00, charging 300 - 45 = 255. 10 % at quantity 3 is 30.00, charging 270.
    const std::vector<Case> cases{
        {"10 % off the bill, a note", Given::BillPercent, Edit::Note, "", "20.00", 180},
        {"10 % off the bill, a comment", Given::BillPercent, Edit::Comment, "", "20.00", 180},
        {"10 % off the bill, quantity 3", Given::BillPercent, Edit::Quantity, "", "30.00", 270},
        {"30 off the row, a note", Given::RowAmount, Edit::Note, "amount|15.0", "30.00", 170},
        {"30 off the row, quantity 3", Given::RowAmount, Edit::Quantity, "amount|15.0", "45.00", 255},
        {"10 % off the row, quantity 3", Given::RowPercent, Edit::Quantity, "per|10", "30.00", 270},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        OfferHelper::appendCartLine(lineOf("1", "2"), 1);
        OfferHelper::appendCartLine(lineOf("2", "1"), 2);
        if (c.given == Given::BillPercent)
            testenv::run(QuickDiscountHelper::applyToBill(window.get(), quick("per", 10)));
        else
            testenv::run(QuickDiscountHelper::applyToItem(
                window.get(), 0, c.given == Given::RowAmount ? quick("amt", 30) : quick("per", 10)));
        const double before = chargedFor(0);
        // Makes sure the discount was in place before the edit, 200 - 30 = 170 or 200 - 20 = 180.
        // Otherwise a later mismatch could be blamed on the editor.
        ASSERT_DOUBLE_EQ(before, c.given == Given::RowAmount ? 170 : 180);
        UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
        EXPECT_EQ(updateDishSave::discountEntry(dlg->state()).toStdString(), c.opensAs.toStdString());
        switch (c.edit) {
        case Edit::Note: dlg->state().noteCtrl = "less sugar"; break;
        case Edit::Comment:
            ASSERT_FALSE(dlg->state().commentList.empty());
            dlg->state().commentList[0].isSelected = true;
            break;
        case Edit::Quantity: dlg->state().qty = "3"; break;
        }
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        EXPECT_EQ(resultText(), "updated");
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), c.totDiscount.toStdString());
        EXPECT_DOUBLE_EQ(chargedFor(0), c.charged);
        // The other line keeps its own tenth of the bill discount, 100 - 10 = 90, even when the
        // edited line has grown to three units. Discounts on the first row leave it at the full
        // 100.
        EXPECT_DOUBLE_EQ(chargedFor(1), c.given == Given::BillPercent ? 90 : 100);
    }
}

// An amount typed in the footer replaces the line's discounts, its share of
// the bill discount too, as a quick discount on the line does; the editor
// opens again with that amount.
TEST_F(UpdateDishTest, AmountTypedOnABillDiscountedLineReplacesItsDiscounts)
{
    KeyConst::saveVal("item_discount", true);
    KeyConst::saveVal("discount_price_without_tax", false);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"price", "100"}, {"price_without_tax", "100"},
                                                         {"discountable_item", "true"}})}));
    OfferHelper::appendCartLine(lineOf("1", "2"), 1);
    testenv::run(QuickDiscountHelper::applyToBill(window.get(), quick("per", 10)));
    UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
    QTest::mouseClick(dlg->findChild<TrevkoRadio *>("amountRadio"), Qt::LeftButton);
    auto *amount = dlg->findChild<TrevkoTextField *>("discountAmountField");
    ASSERT_TRUE(amount && amount->isVisibleTo(dlg));
    QTest::keyClicks(amount->lineEdit(), "5");
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    // 5 on each of two units is 10.00. The bill share of 20.00 is dropped along with its record in
    // billDisc; if it stayed, the line would carry 30.00.
    EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), "10.00");
    EXPECT_EQ(field(AppConst::dishorederlist[0].billDisc).toStdString(), "<none>");
    UpdateDish *again = openEditor(AppConst::dishorederlist[0]);
    EXPECT_EQ(updateDishSave::discountEntry(again->state()).toStdString(), "per|5"); // 5 of 100 is a chip
}

// The offer of a timing group stays on the units sold in its hours when
// the line is edited after them; units added then take none of it.
TEST_F(UpdateDishTest, TimedOfferStaysOnTheUnitsSoldInItsHours)
{
    storeDayGroup();
    KeyConst::saveVal("discount_price_without_tax", false);
    // The offer takes 10 off each unit, but during the hours of timing group 1. The line is built
    // with the discount already on it, and the clock decides what an added unit gets.
    const char *offer = R"({"id":"5","discount_type":"amount","discount_amt":"10","timing_group_id":"1"})";
    DBDishes::addDishes(Json::array({itemJson(
        2, "Juice", {{"price", "100"}, {"price_without_tax", "100"}, {"discount_amount", "10"}, {"offers", offer}})}));
    struct Case {
        const char *name;
        QTime at;
        const char *qty;
        QString totDiscount;
        double charged;
    };
    // After hours the two old units keep 20.00 while the third pays in full: 300 - 20 = 280.
    // Within the hours the third unit gets its 10 too, making 30.00. Going down to one unit at
    // 18:00 leaves that unit's 10.00.
    const std::vector<Case> cases{
        {"a note at 18:00", QTime(18, 0), "2", "20.00", 180},
        {"quantity 3 at 18:00", QTime(18, 0), "3", "20.00", 280},
        {"quantity 3 at 13:00", QTime(13, 0), "3", "30.00", 270},
        {"quantity 1 at 18:00", QTime(18, 0), "1", "10.00", 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        DishOrderPojo line = lineOf("2", "2"); // punched at 12:00, in the offer's hours
        line.discount = "10";
        line.discountPer = "0";
        line.totDiscount = "20.00";
        OfferHelper::appendCartLine(line, 2);
        // The clock is put in after the line is in the cart, so the time it shows applies to the
        // edit. That gap between sale and edit is what the test is about.
        ManualClock clock(QDateTime(QDate(2026, 1, 5), c.at));
        Clock::install(&clock);
        UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
        dlg->state().noteCtrl = "no ice";
        dlg->state().qty = c.qty;
        click(button(dlg, "saveButton"));
        // The result is kept and the clock taken out before the assertion. An assertion that
        // failed first would leave the function with a pointer to a clock that no longer exists.
        const bool saved = waitResult();
        Clock::install(nullptr);
        ASSERT_TRUE(saved);
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), c.totDiscount.toStdString());
        EXPECT_DOUBLE_EQ(chargedFor(0), c.charged);
    }
}

// A weighed line keeps its discount as its weight changes: a percent follows
// the new amount, a bill share stays what it was.
TEST_F(UpdateDishTest, WeighedLineKeepsItsDiscountAsItsWeightChanges)
{
    KeyConst::saveVal("discount_price_without_tax", false);
    // Purchased and used unit are both the kilogram with a factor of 1, so the figures below
    // change with the weight alone.
    UnitPojo u;
    u.purchasedUnitId = "1", u.purchasedUnitName = "KILOGRAM", u.purchasedUnitDisplayName = "kg";
    u.usedUnitId = "1", u.usedUnitName = "KILOGRAM", u.usedUnitDisplayName = "kg", u.usedUnit = "1";
    DBUnit::addUnit(u);
    DBDishes::addDishes(Json::array({itemJson(
        7, "Apples", {{"sold_by", "weight"}, {"price", "200"}, {"price_without_tax", "200"},
                      {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"}, {"used_unit_id", "1"},
                      {"used_unit_name", "KILOGRAM"}, {"discountable_item", "true"}})}));
    struct Case {
        const char *name;
        QVariantMap given;
        bool bill;
        QString totDiscount;
    };
    // At 0.5 kg the line is 100, and both discounts come to 10.00, so the cases start out alike.
    // At 1 kg it is 200: the percent rises to 20.00, while the 10 taken off the bill stays 10.00.
    const std::vector<Case> cases{
        {"10 % off the row", quick("per", 10), false, "20.00"},
        {"10 off the bill", quick("amt", 10), true, "10.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        DishOrderPojo line = lineOf("7", "1");
        line.weight = "0.500";
        line.price = "100.0";
        line.pWt = "100.0";
        line.unitId = "1";
        line.unitNm = "KILOGRAM";
        OfferHelper::appendCartLine(line, 7);
        if (c.bill) testenv::run(QuickDiscountHelper::applyToBill(window.get(), c.given));
        else testenv::run(QuickDiscountHelper::applyToItem(window.get(), 0, c.given));
        ASSERT_EQ(field(AppConst::dishorederlist[0].totDiscount), "10.00");
        UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
        // The new weight is written straight into the state, so weighedPriced has to be false for
        // the save to work out the new amount. The 200.0 expected below shows that it did.
        auto &s = dlg->state();
        s.isWeightMode = true;
        s.selUnitId = "1";
        s.weightCtrl = "1";
        s.weighedPriced = false;
        click(button(dlg, "saveButton"));
        ASSERT_TRUE(waitResult());
        EXPECT_EQ(field(AppConst::dishorederlist[0].price).toStdString(), "200.0");
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount).toStdString(), c.totDiscount.toStdString());
    }
}

// A part of a unit of an item sold each is refused at the save, and the
// line stays as it was.
TEST_F(UpdateDishTest, PartOfAUnitIsRefusedForAnItemSoldEach)
{
    KeyConst::saveVal("item_discount", true);
    DBDishes::addDishes(Json::array({itemJson(1, "Tea", {{"price", "100"}, {"price_without_tax", "100"}})}));
    DishOrderPojo line = lineOf("1", "1");
    line.discountPer = "10";
    line.totDiscount = "10.00";
    OfferHelper::appendCartLine(line, 1);
    // A full picture of the line with its discount, so that a refused save which still rewrote a
    // total or a price would be noticed.
    const std::string before = AppConst::dishorederlist[0].toJson().dump();
    UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
    // The plus and minus buttons move in whole units, so the part quantity is set in the state
    // directly. The check has to sit in the save and not in the buttons.
    dlg->state().qty = "1.5";
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); })) << "expected a message";
    // The messages are joined into one text, so a second toast beside the expected one would fail
    // the comparison as well. The local name hides the fixture's shown() for the rest of the test.
    const std::vector<QString> shown = toasts();
    EXPECT_EQ(QStringList(shown.begin(), shown.end()).join("|").toStdString(), tr("txt_whole_qty").toStdString());
    EXPECT_FALSE(result.has_value()) << "expected the editor to stay open";
    EXPECT_EQ(AppConst::dishorederlist[0].toJson().dump(), before);
}

// A scale label for cheese at 160 a pound adds 1,250 g as 2.756 lb (shown to
// three decimals) at 440.92, the price of the whole weight. The line editor
// opened on that line and saved with nothing changed leaves the charge as
// the label priced it.
TEST_F(UpdateDishTest, APoundLineFromALabelSavedUntouchedKeepsItsCharge)
{
    UnitPojo u;
    u.purchasedUnitId = "11", u.purchasedUnitName = "POUND", u.purchasedUnitDisplayName = "lb";
    u.usedUnitId = "12", u.usedUnitName = "OUNCE", u.usedUnitDisplayName = "oz", u.usedUnit = "16";
    DBUnit::addUnit(u);
    DBDishes::addDishes(Json::array({itemJson(
        20, "Cheese", {{"sold_by", "weight"}, {"price", "160"}, {"price_without_tax", "160"},
                       {"purchased_unit_id", "11"}, {"purchased_unit_name", "POUND"}, {"used_unit_id", "12"},
                       {"used_unit_name", "OUNCE"}})}));
    const std::optional<DishPojo> cheese = DBDishes::getDishData(QStringLiteral("20"));
    ASSERT_TRUE(cheese);

    ManualClock clock;
    // Time stands still until the test moves it. The label dialog finishes on a delay, and this
    // lets the test decide when that delay runs out instead of waiting for real time.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    const size_t before = clock.pendingDelays();
    auto *wd = new WeightDialog(*cheese, QStringLiteral("01250"), QStringLiteral("00001"));
    open(wd, false);
    // The number of waiting delays goes up by one once the dialog has started its own. Moving the
    // clock before that would pass over a delay not yet set, and the dialog would then never
    // finish.
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == before + 1; }));
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitResult());
    Clock::install(nullptr);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    // 1,250 g is about 2.7558 lb, and at 160 a pound that makes 440.92. The charge is kept as a
    // number here because the save below writes the line again.
    const double charged = AppConst::dishorederlist[0].price.value_or("").toDouble();
    ASSERT_NEAR(charged, 440.92, 0.005) << "the label's line: expected 440.92, got " << charged;

    UpdateDish *dlg = openEditor(AppConst::dishorederlist[0]);
    click(button(dlg, "saveButton"));
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(resultText(), "updated");
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const double after = AppConst::dishorederlist[0].price.value_or("").toDouble();
    // Pricing the shown weight again would give 2.756 x 160 = 440.96, four hundredths too much.
    // The tolerance of 0.005 is tight enough to tell that from the label's 440.92.
    EXPECT_NEAR(after, charged, 0.005) << "saved untouched: expected " << charged << ", got " << after << " for "
                                       << AppConst::dishorederlist[0].weight.value_or("").toStdString() << " lb";
}
