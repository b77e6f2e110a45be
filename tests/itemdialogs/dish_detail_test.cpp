// The item detail dialog opened through the punch's opener, driven by
// clicks on its chooser, stepper and buttons.

#include "dialog_fixture.h"
#include "support/item_choices.h"
#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "rules/print_format.h"
#include "rules/qty_slab_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/placeorder/combo_ui.h"
#include "ui/placeorder/dish_detail.h"
#include "ui/placeorder/modifier_chooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Opens the item detail dialog through its punch opener and checks the order line or answer that
// comes out of its modifiers, quantity, price and note. Small builders make the dishes, and
// openDetail starts run as a task that stores the answer in the shared result. A finished line is
// answered with "added" and lands in AppConst::dishorederlist, or on the fake billing screen for a
// coupon; a combo without modifiers answers a map of its entries instead. Modifiers are reached by
// object names made from their ids, so ids must be unique within a dish.
Pre modifier(const char *id, const char *cat, const char *name, const char *price, const char *type,
             const char *addons = nullptr)
{
    Pre p = testitems::choice(id, cat, name, price, type);
    if (addons) {
        p.variationWiseAddons = "true";
        p.addonsCatIds = addons;
    }
    return p;
}

// The maximum comes before the minimum in the arguments. A maximum of 0 does not block choices:
// Sauce has 0 in pizza, and Chilli can still be chosen from it.
ModifierCat category(const char *id, const char *name, int64_t max, int64_t min = 0)
{
    ModifierCat c;
    c.catId = id;
    c.catName = name;
    c.modifierSelection = max;
    c.minSelection = min;
    return c;
}

// A plain taxless item with modifiers switched on and the other features switched off, so a test
// sets only the fields it is about. Price and price without tax are equal, so a split appears only
// where a test adds tax data.
DishPojo base(const char *id, const char *name, const char *price)
{
    DishPojo d;
    d.dishid = id;
    d.dishname = name;
    d.price = price;
    d.priceWithoutTax = price;
    d.taxAmt = "0";
    d.preflag = "true";
    d.comboFlag = "false";
    d.packageFlag = "false";
    d.allowOpenPrice = "false";
    d.discountAmount = "";
    d.offers = "";
    d.minimumSaleAmt = "";
    d.compositeItemTrackStock = "false";
    d.inStock = "";
    return d;
}

// Toppings only (add-ons).
DishPojo burger()
{
    DishPojo d = base("7", "Burger", "100");
    d.modifierCat = {category("2", "Toppings", 3)};
    d.pre = {modifier("21", "2", "Cheese", "23.5", "Multi"), modifier("22", "2", "Bacon", "30", "Multi")};
    return d;
}

// Sizes (variations) and sauces (add-ons).
DishPojo pizza()
{
    DishPojo d = base("8", "Pizza", "80");
    d.modifierCat = {category("1", "Size", 1), category("2", "Sauce", 0)};
    d.pre = {modifier("11", "1", "Small", "100", "Single"), modifier("12", "1", "Large", "150", "Single"),
             modifier("21", "2", "Chilli", "10", "Multi")};
    return d;
}

class DetailTest : public DialogTest {
protected:
    // With a preset modifier and quantity the dialog can add its line and close before this
    // returns. The wait for opened() is then skipped, and the caller must look at closed() before
    // it uses the pointer.
    DishDetail *openDetail(DishPojo item, OptText preFillVar = std::nullopt, OptText prefillVal = std::nullopt,
                           bool fromCoupon = false)
    {
        punchdialogs::ItemDetailArgs a;
        a.item = std::move(item);
        a.preFillVar = std::move(preFillVar);
        a.prefillVal = std::move(prefillVal);
        a.fromCoupon = fromCoupon;
        tasks.push_back(std::make_unique<QCoro::Task<void>>(run(std::move(a))));
        settle();
        auto *d = window->findChild<DishDetail *>();
        if (d && !closed()) EXPECT_TRUE(testenv::waitUntil([&] { return d->opened(); }));
        settle();
        return d;
    }
    // result stays empty until the dialog closes. A dismissal engages it with an empty answer, so
    // closed() alone does not mean that something was added.
    QCoro::Task<void> run(punchdialogs::ItemDetailArgs a)
    {
        DialogResult r = co_await punchdialogs::openItemDetail(window.get(), std::move(a));
        result = r;
    }
    // Null while the modifier's group is not shown; tests use that to check that a group is
    // hidden.
    QPushButton *chip(DishDetail *d, const char *id) { return d->findChild<QPushButton *>(QString("pre_") + id); }
    TrevkoQty *rowStepper(DishDetail *d, const char *id) { return d->findChild<TrevkoQty *>(QString("qty_") + id); }
    TrevkoQty *stepper(DishDetail *d) { return d->findChild<TrevkoQty *>("quantity"); }
    // Does not wait for a close, so it serves accepted and refused adds alike; the test checks
    // which one happened.
    void add(DishDetail *d) { click(d->findChild<TrevkoButton *>("addButton")); settle(); }
    const Pre &pre(DishDetail *d, const char *id)
    {
        for (const Pre &p : d->dish().pre)
            if (p.preid == id) return p;
        // A wrong id throws, which ends the test as a failure, since there is no modifier to
        // return a reference to.
        throw std::runtime_error("no modifier");
    }
    // The order matters: each test guards the next dereference, so an open or dismissed dialog
    // gives false.
    bool addedResult() const { return closed() && result->has_value() && (*result)->toString() == "added"; }
};

} // namespace

TEST_F(DetailTest, AddOnQuantitiesPriceTheLine)
{
    KeyConst::saveVal("addons_qty", true);
    DishDetail *d = openDetail(burger());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->addonsQty());
    // The quantity starts at 1, so two clicks make 3.
    click(stepper(d)->increaseButton());
    click(stepper(d)->increaseButton());
    EXPECT_EQ(d->qty(), "3");
    ASSERT_NE(rowStepper(d, "21"), nullptr);
    click(rowStepper(d, "21")->increaseButton()); // selects Cheese with 1
    click(rowStepper(d, "21")->increaseButton()); // 2 with every unit
    EXPECT_EQ(pre(d, "21").qty, 2);
    // One unit costs 100 + 2 × 23.5 = 147; the quantity of 3 does not enter the unit price.
    EXPECT_DOUBLE_EQ(d->unitPrice(), 147.0);
    EXPECT_TRUE(d->findChild<QLabel *>("titlePrice")->text().endsWith("147.00"));
    shot(d, "dish_detail_addons");
    add(d);
    ASSERT_TRUE(addedResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const DishOrderPojo &l = AppConst::dishorederlist[0];
    EXPECT_EQ(l.price, "147.0");
    EXPECT_EQ(l.pWt, "147.0");
    EXPECT_EQ(l.taxAmt, "0.0");
    EXPECT_EQ(l.priceperdish, "100"); // the item's own price as stored, add-ons apart
    EXPECT_EQ(l.qty, "3");
    EXPECT_EQ(l.prefid, "21");
    // The add-on count covers the whole line: 2 with each of 3 burgers make 6.
    EXPECT_EQ(l.prenm, "6 X Cheese");
    ASSERT_TRUE(l.preArray && l.preArray->size() == 1);
    EXPECT_EQ((*l.preArray)[0].quantity, "6");
    // The price of a single portion, not multiplied by the 6.
    EXPECT_EQ((*l.preArray)[0].amount, "23.5");
    EXPECT_EQ(l.preflag, "true");
    EXPECT_EQ(l.isnew, true);
    EXPECT_FALSE(l.pId.has_value()); // the detail line carries no unit
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{7});
}

TEST_F(DetailTest, VariationsPriceTheLineAloneAndStayChosen)
{
    DishDetail *d = openDetail(pizza());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(pre(d, "11").isSelected); // the first variation chosen by itself
    EXPECT_DOUBLE_EQ(d->unitPrice(), 100.0); // without the item's own 80
    // A second click on the chosen variation does not clear it, so the item keeps a size and with
    // it a price.
    click(chip(d, "11"));
    EXPECT_TRUE(pre(d, "11").isSelected);
    click(chip(d, "12"));
    EXPECT_FALSE(pre(d, "11").isSelected);
    EXPECT_TRUE(pre(d, "12").isSelected);
    click(chip(d, "21"));
    // Large 150 and Chilli 10; the item's own 80 stays out.
    EXPECT_DOUBLE_EQ(d->unitPrice(), 160.0);
    click(stepper(d)->decreaseButton()); // at 1 stays 1
    EXPECT_EQ(d->qty(), "1");
    shot(d, "dish_detail_variations");
    add(d);
    ASSERT_TRUE(addedResult());
    const DishOrderPojo &l = AppConst::dishorederlist.at(0);
    EXPECT_EQ(l.price, "160.0");
    EXPECT_EQ(l.priceperdish, "160.0"); // a variation item keeps its modifier price
    EXPECT_EQ(l.prefid, "12,21");
    EXPECT_EQ(l.prenm, "1 X Large,1 X Chilli");
}

TEST_F(DetailTest, CategoriesBelowTheirMinimumAreNamedTogether)
{
    DishPojo item = base("9", "Bowl", "50");
    // Sauce and Side each need one choice and Extra needs none, so the message must name the first
    // two only.
    item.modifierCat = {category("1", "Sauce", 0, 1), category("2", "Side", 2, 1), category("3", "Extra", 0)};
    item.pre = {modifier("11", "1", "Mayo", "0", "Multi"), modifier("21", "2", "Rice", "0", "Multi"),
                modifier("31", "3", "Egg", "5", "Multi")};
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    add(d);
    // One message for all groups that fall short, their names joined by a comma without a space.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("plz_select_from") + " Sauce,Side"});
    EXPECT_FALSE(closed());
    click(chip(d, "11"));
    click(chip(d, "21"));
    add(d);
    EXPECT_TRUE(addedResult());
}

TEST_F(DetailTest, TakeAwayStockCap)
{
    // Switched off for both cases, so the order type alone decides between the refusal and the
    // added line.
    KeyConst::saveVal("lowstockpunch", false);
    struct Case {
        const char *orderType;
        bool refused;
    } cases[] = {{"takeaway", true}, {"dinein", false}};
    for (const Case &c : cases) {
        result.reset();
        feedback.events.clear();
        AppConst::dishorederlist.clear();
        // Built anew for each case and alive until its end, as the order type is read from it
        // while the dialog is open.
        FakeScreen screen;
        screen.orderType = c.orderType;
        DishPojo item = burger();
        item.compositeItemTrackStock = "true";
        item.inStock = "2";
        // Asks for 3 where 2 are in stock. A quantity without a preset modifier only fills the
        // stepper and does not add by itself.
        DishDetail *d = openDetail(item, std::nullopt, QStringLiteral("3"));
        ASSERT_NE(d, nullptr);
        add(d);
        if (c.refused) {
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Not allow more than 2"});
            EXPECT_FALSE(closed());
            DialogHost::of(d)->closeWith(std::nullopt);
        } else {
            EXPECT_TRUE(addedResult()) << c.orderType;
            EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
        }
        settle();
    }
}

TEST_F(DetailTest, OpenPriceReplacesEverythingWithItsTaxSplit)
{
    DishPojo item = burger();
    item.allowOpenPrice = "true";
    TaxData gst;
    gst.value = "18";
    gst.taxAmount = "1";
    item.taxData = {gst};
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    // Bacon costs 30, but the line below comes to 118 and not 148: the typed price replaces item
    // and modifier together.
    click(chip(d, "22"));
    auto *price = d->findChild<TrevkoTextField *>("priceField");
    ASSERT_NE(price, nullptr);
    QTest::keyClicks(price->lineEdit(), "118");
    add(d);
    ASSERT_TRUE(addedResult());
    const DishOrderPojo &l = AppConst::dishorederlist.at(0);
    EXPECT_EQ(l.price, "118.0");
    // The typed price includes the 18 percent tax: 118 / 1.18 = 100, which leaves 18 as tax.
    EXPECT_EQ(l.pWt, "100.0");
    EXPECT_EQ(l.taxAmt, "18.0");
    // Follows the typed price, unlike a line with add-ons only, where it stays at the item's
    // stored price.
    EXPECT_EQ(l.priceperdish, "118.0");
    EXPECT_EQ(l.perWt, "100.0");
    EXPECT_EQ(l.totTax, "18.0");
    EXPECT_EQ(l.prefid, "22"); // the modifier stays on the line, its price does not count
}

TEST_F(DetailTest, CouponLineGoesToTheBillingScreen)
{
    // Stands in for the billing screen before the dialog opens, since the coupon's line is handed
    // to it and not put into the order list.
    FakeScreen screen;
    DishPojo item = burger();
    item.allowOpenPrice = "true";
    DishDetail *d = openDetail(item, std::nullopt, std::nullopt, true);
    ASSERT_NE(d, nullptr);
    // The item allows an open price, but a coupon's item offers no field for it.
    EXPECT_EQ(d->findChild<QWidget *>("priceField"), nullptr);
    click(chip(d, "21"));
    add(d);
    ASSERT_TRUE(addedResult());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    ASSERT_TRUE(screen.extraLine.has_value());
    // 100 for the burger and 23.5 for the cheese.
    EXPECT_EQ(screen.extraLine->price, "123.5");
}

TEST_F(DetailTest, ComboWithoutModifiersAnswersItsEntries)
{
    DishPojo item = base("5", "Meal", "200");
    // No modifiers but a combo: this makes the dialog answer its entries and leave the line to the
    // caller.
    item.preflag = "false";
    item.comboFlag = "true";
    ComboItem part;
    part.itemName = "Fries";
    part.qty = "2";
    item.comboItem = {part};
    // Queued before the tap, because touching the note field asks for the note dialog, which takes
    // its answer from here.
    DialogScript::push("NoteDialog", QVariant(QStringLiteral("x")));
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->findChild<ComboUI *>("comboContents"), nullptr);
    EXPECT_EQ(d->findChild<PreUI *>(), nullptr);
    click(stepper(d)->increaseButton());
    // A text edit gets its mouse events through its viewport, so a click sent to the edit itself
    // would not count.
    tap(d->findChild<TrevkoTextField *>("noteField")->textEdit()->viewport());
    settle();
    EXPECT_EQ(d->note(), "x");
    EXPECT_EQ(d->findChild<TrevkoTextField *>("noteField")->text(), "x");
    shot(d, "dish_detail_combo");
    add(d);
    ASSERT_TRUE(closed());
    ASSERT_TRUE(result->has_value());
    const QVariantMap m = (*result)->toMap();
    // The whole map is compared, so an additional key fails as well. changePrice is present but
    // empty, as no price was typed.
    EXPECT_EQ(m, (QVariantMap{{"qty", "2"}, {"changePrice", ""}, {"note", "x"}}));
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

// A combo taken with an add-on keeps its contents on the line, so the
// receipt and the kitchen label list them.
TEST_F(DetailTest, ComboWithAnAddOnKeepsItsContents)
{
    // The burger keeps its modifiers switched on, so this combo goes onto a line of its own and is
    // not answered as a map.
    DishPojo item = burger();
    item.comboFlag = "true";
    ComboItem fries, cola;
    fries.itemId = "31", fries.itemName = "Fries", fries.qty = "1";
    cola.itemId = "32", cola.itemName = "Cola", cola.qty = "1";
    item.comboItem = {fries, cola};
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    click(chip(d, "21"));
    add(d);
    ASSERT_TRUE(addedResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const DishOrderPojo &l = AppConst::dishorederlist[0];
    EXPECT_EQ(l.comboFlag, "true");
    ASSERT_TRUE(l.comboItem);
    // Compares the entries themselves, ids and quantities included, not just that some are there.
    EXPECT_EQ(*l.comboItem, item.comboItem);
    EXPECT_EQ(l.prenm, "1 X Cheese");
}

// The quantity slab of a burger taken with cheese prices the burger only:
// 5 burgers from the slab 90 with cheese 23.5 are 5 x 113.5, not 5 x 90.
TEST_F(DetailTest, QuantitySlabLeavesTheAddOnsPrice)
{
    DishPojo item = burger();
    item.qtySlabs = R"([{"min_qty":"5","price":"90"}])";
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    // From 1 to 5, exactly the slab's min_qty, so the lower bound counts as reached.
    for (int i = 0; i < 4; ++i) click(stepper(d)->increaseButton());
    click(chip(d, "21"));
    add(d);
    ASSERT_TRUE(addedResult());
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    // A copy, so applying the slab leaves the stored line as the dialog made it.
    DishOrderPojo l = AppConst::dishorederlist[0];
    EXPECT_EQ(l.qtySlabs, item.qtySlabs);
    EXPECT_TRUE(QtySlabHelper::applyToLine(l, PrintFormat(nullptr)));
    // The slab price replaces the 100 and the cheese is added again: 90 + 23.5 = 113.50. The price
    // per dish below is the slab price alone.
    EXPECT_EQ(l.price, "113.50");
    EXPECT_EQ(l.priceperdish, "90.00");
}

TEST_F(DetailTest, VariationWiseAddOnsLeaveWithTheirVariation)
{
    DishPojo item = base("6", "Shake", "0");
    // Both variations open the same group 9, so changing between them must clear its choices
    // although the group stays on show.
    item.modifierCat = {category("1", "Base", 1), category("9", "Topping", 2)};
    item.pre = {modifier("11", "1", "Milk", "50", "Single", "9"), modifier("12", "1", "Yogurt", "60", "Single", "9"),
                modifier("91", "9", "Nuts", "5", "Multi"), modifier("92", "9", "Honey", "5", "Multi"),
                modifier("93", "9", "Oats", "5", "Multi")};
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    // Milk was chosen by itself and opened its toppings.
    EXPECT_TRUE(pre(d, "11").isSelected);
    EXPECT_EQ(d->openAddonCats().count("9"), 1);
    ASSERT_NE(chip(d, "91"), nullptr);
    click(chip(d, "91"));
    click(chip(d, "92"));
    click(chip(d, "93")); // beyond the maximum of 2
    // The third choice is refused with one message; it does not push out an earlier one.
    EXPECT_FALSE(pre(d, "93").isSelected);
    EXPECT_EQ(feedback.toasts().size(), 1u);

    click(chip(d, "12")); // Yogurt: Milk's toppings leave, Yogurt's come
    EXPECT_FALSE(pre(d, "91").isSelected);
    EXPECT_FALSE(pre(d, "92").isSelected);
    // The count must fall back with the cleared choices. Left at 2, it would refuse Honey and Oats
    // below, as the maximum is 2.
    EXPECT_EQ(d->dish().modifierCat[1].selectedCount, 0);
    EXPECT_EQ(d->openAddonCats().count("9"), 1);
    click(chip(d, "92"));
    click(chip(d, "93"));
    EXPECT_TRUE(pre(d, "92").isSelected);
    EXPECT_TRUE(pre(d, "93").isSelected);
    // Yogurt 60 with Honey 5 and Oats 5; Milk's 50 and the cleared Nuts no longer count.
    EXPECT_DOUBLE_EQ(d->unitPrice(), 70.0);
}

// A group that belongs to another variation is not shown and asks nothing.
TEST_F(DetailTest, RequiredGroupOfAnUnchosenVariationDoesNotBlock)
{
    DishPojo item = base("5", "Pizza", "0");
    // Crust needs one choice, but only Large names group 9 among its add-ons, so the minimum
    // applies to Large alone.
    item.modifierCat = {category("1", "Size", 1), category("9", "Crust", 1, 1)};
    item.pre = {modifier("11", "1", "Regular", "100", "Single"), modifier("12", "1", "Large", "150", "Single", "9"),
                modifier("91", "9", "Thin", "0", "Multi")};
    // Regular, chosen by itself: Crust is not shown and Add adds.
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(pre(d, "11").isSelected);
    // No chip means no way to meet the minimum; if the hidden group still asked for one, Regular
    // could not be sold.
    EXPECT_EQ(chip(d, "91"), nullptr);
    add(d);
    EXPECT_TRUE(feedback.toasts().empty());
    EXPECT_TRUE(addedResult());
}

// The same group, shown for the variation it belongs to, keeps its minimum.
TEST_F(DetailTest, RequiredGroupOfTheChosenVariationHolds)
{
    DishPojo item = base("5", "Pizza", "0");
    item.modifierCat = {category("1", "Size", 1), category("9", "Crust", 1, 1)};
    item.pre = {modifier("11", "1", "Regular", "100", "Single"), modifier("12", "1", "Large", "150", "Single", "9"),
                modifier("91", "9", "Thin", "0", "Multi")};
    DishDetail *d = openDetail(item);
    ASSERT_NE(d, nullptr);
    // Choosing Large shows Crust, and from here on its minimum of 1 holds.
    click(chip(d, "12"));
    ASSERT_NE(chip(d, "91"), nullptr);
    add(d);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("plz_select_from") + " Crust"});
    EXPECT_FALSE(closed());
    click(chip(d, "91"));
    add(d);
    EXPECT_TRUE(addedResult());
}

TEST_F(DetailTest, PresetModifierAndQuantityAddOneLineByItself)
{
    // The preset picks Large in place of Small, which is otherwise chosen by itself, and completes
    // the line without a click. The dialog may be gone by the time openDetail returns, so its
    // pointer is not used.
    DishDetail *d = openDetail(pizza(), QStringLiteral("12"), QStringLiteral("2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_TRUE(addedResult());
    settle();
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    // Only the preset is on the line: the automatic choice of Small has made way for it.
    EXPECT_EQ(AppConst::dishorederlist[0].prefid, "12");
    EXPECT_EQ(AppConst::dishorederlist[0].qty, "2");
    (void)d;
}

TEST_F(DetailTest, PresetThatMatchesNothingIsIgnored)
{
    // No modifier has the id 99, so nothing is added by itself. The quantity of 2 is still taken
    // over, and the first variation is chosen as usual.
    DishDetail *d = openDetail(pizza(), QStringLiteral("99"), QStringLiteral("2"));
    ASSERT_NE(d, nullptr);
    settle();
    EXPECT_FALSE(closed());
    EXPECT_TRUE(pre(d, "11").isSelected);
    EXPECT_EQ(d->qty(), "2");
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

TEST_F(DetailTest, PresetWaitsForAMissingMinimumThenAddsOnTheCompletingChoice)
{
    DishPojo item = pizza();
    // Index 1 is Sauce, which pizza leaves without a minimum.
    item.modifierCat[1].minSelection = 1;
    DishDetail *d = openDetail(item, QStringLiteral("12"), QStringLiteral("1"));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(closed());
    // The message appears without a click on Add: the dialog tried to add on opening and found
    // Sauce missing.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("plz_select_from") + " Sauce"});
    click(chip(d, "21"));
    // Chilli was the last missing choice, so the pending add runs by itself; the test does not
    // press Add.
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_TRUE(addedResult());
    settle();
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].prefid, "12,21");
}

TEST_F(DetailTest, LineDiscountAndMinimumPrice)
{
    struct Case {
        const char *discount;
        const char *offers;
        const char *minimum;
        std::optional<QString> message;
        QString perUnit, total;
    } cases[] = {
        {"30", "", "", std::nullopt, "30.0", "60.00"},          // 2 × 30 of 2 × 100
        {"500", "", "", std::nullopt, "100.0", "200.00"},       // capped at the line's price
        {"5", R"({"discount_type":"percentage","discount_percentage":"10"})", "", std::nullopt, "10.0", "20.00"},
        {"", "", "150", QStringLiteral("Allow minimum price 150"), "", ""},
    };
    // Each case opens with Small at 100 and a quantity of 2, a line of 200. The percentage offer
    // wins over the stored discount of 5 and gives 10 per unit, 20 for the line. The minimum of
    // 150 is held against the unit price of 100; the line's 200 would have passed it.
    for (const Case &c : cases) {
        result.reset();
        feedback.events.clear();
        AppConst::dishorederlist.clear();
        DishPojo item = pizza();
        item.discountAmount = c.discount;
        item.offers = c.offers;
        item.minimumSaleAmt = c.minimum;
        DishDetail *d = openDetail(item, std::nullopt, QStringLiteral("2"));
        ASSERT_NE(d, nullptr);
        add(d);
        if (c.message) {
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{*c.message});
            EXPECT_FALSE(closed());
            // Closed by hand so that the next case does not find this dialog under the window.
            DialogHost::of(d)->closeWith(std::nullopt);
            settle();
            continue;
        }
        ASSERT_TRUE(addedResult()) << c.discount;
        const DishOrderPojo &l = AppConst::dishorederlist.at(0);
        // The discount is kept per unit with one decimal and the total for the line with two, both
        // as text, so the digits matter in the comparison.
        EXPECT_EQ(l.discount, c.perUnit) << c.discount;
        EXPECT_EQ(l.totDiscount, c.total) << c.discount;
        // Stays 0 even for the percentage offer: the line carries the discount as an amount.
        EXPECT_EQ(l.discountPer, "0");
        settle();
    }
}

TEST_F(DetailTest, TitleCloseAnswersNothing)
{
    DishDetail *d = openDetail(burger());
    ASSERT_NE(d, nullptr);
    trevkoNav::closeDialog(d);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    // Engaged but empty, and no line was added: a dismissal differs from both "added" and a dialog
    // still open.
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}
