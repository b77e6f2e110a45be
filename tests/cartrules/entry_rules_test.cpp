/*
 * Checks the rules behind the item entry dialogs: splitting tax from a price, choosing and pricing
 * modifiers, turning weight into money and back, capping discounts and ordering the checks before
 * a line is accepted. Most tests fill a DishPojo by hand and call the rule functions on it, so
 * they need no stored items. The last test follows a finished line into the shared cart and
 * therefore uses the CartTest fixture.
 */
#include "cart_fixture.h"

#include "rules/entry_rules.h"

using namespace entryrules;

namespace {

// Stands in for translation: the angle brackets show which key was looked up. Expected messages
// without brackets, such as the stock limit, don't come from a key.
QString tr(const QString &key) { return QStringLiteral("<") + key + QStringLiteral(">"); }

// The tax type goes into taxAmount and the rate into value, both as text.
TaxData tax(const char *rate, const char *type)
{
    TaxData t;
    t.value = QString::fromLatin1(rate);
    t.taxAmount = QString::fromLatin1(type);
    return t;
}

Pre pre(const char *id, const char *cat, const char *price, const char *type = "Multi")
{
    Pre p;
    p.preid = QString::fromLatin1(id);
    p.pretype = QString::fromLatin1(cat);
    p.prenm = QStringLiteral("mod ") + p.preid.value();
    p.preprice = QString::fromLatin1(price);
    p.type = QString::fromLatin1(type);
    return p;
}

ModifierCat category(const char *id, const char *name, int64_t min)
{
    ModifierCat c;
    c.catId = QString::fromLatin1(id);
    c.catName = QString::fromLatin1(name);
    c.minSelection = min;
    return c;
}

} // namespace

// Type "1" means the tax is inside the price, 105 / 1.05 = 100; type "0" puts it on top, 100 + 5 =
// 105. An empty type leaves the price untaxed, and the type "2" row expects zeros throughout.
TEST(EntryRules, TaxSplitByType)
{
    struct Case {
        const char *type;
        double rate, price, with, without, tax;
    };
    const Case cases[] = {{"1", 5, 105, 105, 100, 5}, {"0", 5, 100, 105, 100, 5}, {"", 5, 100, 100, 100, 0},
                          {"2", 5, 100, 0, 0, 0},     {"1", 0, 80, 80, 80, 0}};
    for (const Case &c : cases) {
        const TaxSplit s = taxSplit(QString::fromLatin1(c.type), c.rate, c.price);
        EXPECT_NEAR(s.price, c.with, 1e-9) << c.type;
        EXPECT_NEAR(s.withoutTax, c.without, 1e-9) << c.type;
        EXPECT_NEAR(s.tax, c.tax, 1e-9) << c.type;
    }
    // Rates add up over the list, but the type is taken from one entry: the first for taxType, the
    // last for lastTaxType.
    EXPECT_EQ(taxRate({tax("5", "1"), tax("2.5", "0")}), 7.5);
    EXPECT_EQ(taxType({tax("5", "1"), tax("2.5", "0")}), QStringLiteral("1"));
    EXPECT_EQ(lastTaxType({tax("5", "1"), tax("2.5", "0")}), QStringLiteral("0"));
    EXPECT_EQ(taxType({}), QString());
}

// The fourth argument of selPre is the category's maximum. 1 works like a radio button, 0 sets no
// limit, and a higher number refuses further choices once it is reached. selectedCount has to move
// together with the isSelected marks, because the maximum and minimum checks depend on it.
TEST(EntryRules, ModifierSelectionAndMinimum)
{
    DishPojo item;
    item.preflag = QStringLiteral("true");
    item.pre = {pre("a", "1", "10"), pre("b", "1", "20"), pre("c", "2", "5"), pre("d", "2", "5")};
    item.modifierCat = {category("1", "Size", 1), category("2", "Extras", 0)};

    EXPECT_EQ(minimumSelectionMessage(item, tr), QStringLiteral("<plz_select_from> Size"));
    EXPECT_TRUE(selPre(item, "a", "1", 1, tr).changed);
    EXPECT_TRUE(selPre(item, "b", "1", 1, tr).changed); // radio: moves to b
    EXPECT_FALSE(item.pre[0].isSelected);
    EXPECT_TRUE(item.pre[1].isSelected);
    EXPECT_EQ(item.modifierCat[0].selectedCount, 1);
    EXPECT_EQ(item.pre[1].qty, 1);
    EXPECT_EQ(minimumSelectionMessage(item, tr), QString());
    selPre(item, "b", "1", 1, tr); // tapping the selected one clears it
    EXPECT_EQ(item.modifierCat[0].selectedCount, 0);
    EXPECT_FALSE(item.pre[1].isSelected);

    // Maximum 0: no limit; maximum 2: a third one is refused.
    selPre(item, "c", "2", 0, tr);
    selPre(item, "d", "2", 0, tr);
    EXPECT_EQ(item.modifierCat[1].selectedCount, 2);
    item.modifierCat[0].selectedCount = 0;
    selPre(item, "a", "1", 2, tr);
    selPre(item, "b", "1", 2, tr);
    item.pre.push_back(pre("e", "1", "1"));
    // A refusal reports its reason and leaves the new modifier unselected.
    const SelectResult full = selPre(item, "e", "1", 2, tr);
    EXPECT_FALSE(full.changed);
    EXPECT_EQ(full.message, QStringLiteral("<txt_max> 2 <txt_allowd>"));
    EXPECT_FALSE(item.pre[4].isSelected);
}

TEST(EntryRules, ModifierAndOpenPricing)
{
    DishPojo item;
    item.price = QStringLiteral("110");
    item.priceWithoutTax = QStringLiteral("100");
    item.taxAmt = QStringLiteral("10");
    item.taxData = {tax("10", "0")};
    item.pre = {pre("a", "1", "10"), pre("b", "1", "20")};
    item.pre[0].isSelected = true;
    item.pre[0].qty = 2;
    // Two of modifier a on each of three items make the 6 in the text and quantity. The amount is
    // for one modifier, 10 plus 10 % tax = 11.
    const ModifierPricing m = modifierPricing(item, 3);
    EXPECT_EQ(m.prefid, QStringLiteral("a"));
    EXPECT_EQ(m.prenm, QStringLiteral("6 X mod a"));
    ASSERT_EQ(m.preArray.size(), 1u);
    EXPECT_EQ(m.preArray[0].amount, QStringLiteral("11.0"));
    EXPECT_EQ(m.preArray[0].amountWt, QStringLiteral("10.0"));
    EXPECT_EQ(m.preArray[0].quantity, QStringLiteral("6"));
    // The price is for one item, so the 3 plays no part: 110 + 2 * 11 = 132 with tax and 100 + 2 *
    // 10 = 120 without.
    const UnitPrice on = unitPrice(item, m);
    EXPECT_NEAR(on.price, 132, 1e-9);
    EXPECT_NEAR(on.withoutTax, 120, 1e-9);
    EXPECT_NEAR(on.tax, 12, 1e-9);

    // Modifier b isn't selected, yet its type switches the whole item: the item's own 110 drops
    // out and 2 * 11 = 22 remains.
    item.pre[1].type = QStringLiteral("Single"); // priced by the modifiers alone
    const UnitPrice single = unitPrice(item, modifierPricing(item, 1));
    EXPECT_NEAR(single.price, 22, 1e-9);
    EXPECT_NEAR(single.withoutTax, 20, 1e-9);
    item.pre[0].isSelected = false;
    EXPECT_EQ(unitPrice(item, modifierPricing(item, 1)).price, 0);

    item.allowOpenPrice = QStringLiteral("true");
    // The typed price counts as before tax for type "0", so 50 becomes 55. A lone "." reads as 0.
    EXPECT_NEAR(unitPrice(item, modifierPricing(item, 1), QStringLiteral("50")).price, 55, 1e-9);
    EXPECT_EQ(unitPrice(item, modifierPricing(item, 1), QStringLiteral(".")).price, 0);
}

TEST(EntryRules, WeightAndAmountPricing)
{
    DishPojo item;
    item.price = QStringLiteral("200");
    item.priceWithoutTax = QStringLiteral("180");
    item.purchasedUnitId = QStringLiteral("1");
    item.usedUnitId = QStringLiteral("2");
    // The item is priced per purchased unit: 0.5 of it costs 0.5 * 200 = 100. In the used unit the
    // factor comes in first, 500 / 1000 * 200 = 100.
    const WeighedLine kg = weighCal(item, QStringLiteral("1"), QStringLiteral("0.5"), 1000);
    EXPECT_TRUE(kg.purchasedUnit);
    EXPECT_NEAR(kg.amount, 100, 1e-9);
    EXPECT_NEAR(kg.amountWithoutTax, 90, 1e-9);
    const WeighedLine g = weighCal(item, QStringLiteral("2"), QStringLiteral("500"), 1000);
    EXPECT_FALSE(g.purchasedUnit);
    EXPECT_NEAR(g.amount, 100, 1e-9);
    const WeighedLine none = weighCal(item, QStringLiteral("1"), QStringLiteral("."), 1000);
    EXPECT_EQ(none.weight, 0);
    EXPECT_EQ(none.amount, 0);

    // The way back from money to weight: 50 / 200 = 0.25 of a purchased unit, given as 250 used
    // units. 400 / 200 = 2 stays in the purchased unit.
    const WeighedLine fifty = amountCal(item, QStringLiteral("50"), 1000, true);
    EXPECT_NEAR(fifty.weight, 250, 1e-9);
    EXPECT_EQ(fifty.unitId, QStringLiteral("2"));
    EXPECT_NEAR(fifty.amount, 50, 1e-9);
    const WeighedLine big = amountCal(item, QStringLiteral("400"), 1000, true);
    EXPECT_NEAR(big.weight, 2, 1e-9);
    EXPECT_EQ(big.unitId, QStringLiteral("1"));
    item.price = QStringLiteral("0");
    // A price of 0 gives weight 0 instead of a division by zero.
    EXPECT_EQ(amountCal(item, QStringLiteral("50"), 1000, true).weight, 0);
}

// The amount is per piece and held at the price: 150 on a price of 100 counts as 100, so two
// pieces give 200. Empty text falls back to the percent, and with neither there is no total at
// all, which differs from a total of 0.
TEST(EntryRules, DiscountIsCapped)
{
    struct Case {
        OptText amount;
        double qty, price;
        std::optional<double> percent;
        std::optional<double> total;
    };
    const Case cases[] = {{QStringLiteral("5"), 3, 100, {}, 15},   {QStringLiteral("150"), 2, 100, {}, 200},
                          {QString(), 2, 100, {}, {}},            {std::nullopt, 2, 100, {}, {}},
                          {QString(), 2, 100, 10.0, 20},          {QString(), 2, 100, 150.0, 200}};
    for (const Case &c : cases) {
        const LineDiscount d = lineDiscount(c.amount, c.qty, c.price, c.percent);
        EXPECT_EQ(d.totDiscount, c.total);
        if (d.discount) {
            EXPECT_LE(*d.discount, c.price);
            EXPECT_GE(c.qty * c.price - *d.totDiscount, 0); // no negative line total
        }
    }
    EXPECT_EQ(discountBasis(Dialog::WeightEntry, true, 110, 100), 100);
    EXPECT_EQ(discountBasis(Dialog::ItemDetail, true, 110, 100), 110);
}

// The item breaks several rules at once, 4 wanted of 3 in stock and 40 against a minimum of 50, so
// the message shows which check comes first. LineEditor goes through weight, modifiers, stock,
// minimum price; ItemDetail asks for stock before modifiers and skips stock for dinein.
// lowStockPunch turns the stock check off.
TEST(EntryRules, ChecksRunInEachDialogsOrder)
{
    DishPojo item;
    item.soldBy = QStringLiteral("weight");
    item.preflag = QStringLiteral("true");
    item.compositeItemTrackStock = QStringLiteral("true");
    item.inStock = QStringLiteral("3");
    item.minimumSaleAmt = QStringLiteral("50");
    item.allowOpenPrice = QStringLiteral("true");
    item.purchasedUnitId = item.usedUnitId = QStringLiteral("1");
    item.modifierCat = {category("1", "Size", 1)};

    const QString fill = QStringLiteral("<txt_fill_data>");
    const QString select = QStringLiteral("<plz_select_from> Size");
    const QString stock = QStringLiteral("Not allow more than 3");
    const QString minimum = QStringLiteral("Allow minimum price 50");
    struct Case {
        Dialog dialog;
        double weight;
        bool lowStockPunch;
        const char *orderType;
        bool preflag;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {Dialog::WeightEntry, 0, false, "takeaway", true, fill},
        {Dialog::WeightEntry, 1, false, "takeaway", true, minimum},
        {Dialog::ScaleReading, 0, false, "takeaway", true, fill},
        {Dialog::LineEditor, 0, false, "takeaway", true, fill},
        {Dialog::LineEditor, 1, false, "takeaway", true, select},
        {Dialog::LineEditor, 1, false, "takeaway", false, stock},
        {Dialog::LineEditor, 1, true, "takeaway", false, minimum},
        {Dialog::ItemDetail, 0, false, "takeaway", true, stock},
        {Dialog::ItemDetail, 0, false, "dinein", true, select},
        {Dialog::ItemDetail, 0, true, "takeaway", false, minimum},
        {Dialog::CustomQtyPrice, 0, false, "takeaway", true, minimum},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.dialog));
        // Must be set before the check runs, since CheckInput holds a pointer to this same item
        // and not a copy.
        item.preflag = c.preflag ? QStringLiteral("true") : QStringLiteral("false");
        CheckInput in;
        in.dialog = c.dialog;
        in.item = &item;
        in.qty = 4;
        in.weight = c.weight;
        in.lowStockPunch = c.lowStockPunch;
        in.orderType = QString::fromLatin1(c.orderType);
        in.comparedPrice = 40;
        in.priceTyped = true;
        EXPECT_EQ(firstFailingCheck(in, tr), c.message);
    }
    CheckInput ok;
    ok.dialog = Dialog::CustomQtyPrice;
    ok.item = &item;
    ok.comparedPrice = 60;
    ok.priceTyped = true;
    EXPECT_EQ(firstFailingCheck(ok, tr), std::nullopt);
    ok.comparedPrice = 10;
    ok.priceTyped = false; // no typed price: no minimum check
    EXPECT_EQ(firstFailingCheck(ok, tr), std::nullopt);
}

using cartfix::CartTest;

// A typed name replaces the item's name where open names are allowed, and the tax rates are joined
// into one total, 5 + 2.5 = "7.5". The purchased unit is carried over for weighed entry but not
// for ItemDetail.
TEST_F(CartTest, NewLineGoesIntoTheCart)
{
    DishPojo item;
    item.dishid = QStringLiteral("12");
    item.dishname = QStringLiteral("Tea");
    item.allowOpenDishName = QStringLiteral("true");
    item.mrp = QString();
    item.taxData = {tax("5", "1"), tax("2.5", "1")};
    item.purchasedUnitId = QStringLiteral("1");
    const DishOrderPojo l = newLine(item, Dialog::WeightEntry, QStringLiteral("Green tea"));
    EXPECT_EQ(l.changename, QStringLiteral("Green tea"));
    EXPECT_EQ(l.totTax, QStringLiteral("7.5"));
    EXPECT_EQ(l.pId, QStringLiteral("1"));
    EXPECT_FALSE(l.mrp.has_value());
    EXPECT_EQ(l.status, QStringLiteral("0"));
    EXPECT_FALSE(newLine(item, Dialog::ItemDetail).pId.has_value());
    // Adds to the static cart lists, with the id turned from text into the number 12; the fixture
    // empties them again.
    addToCart(l);
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{12}));
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}
