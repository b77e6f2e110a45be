// The line editor's save rules on their own: checks, the rebuilt line's
// fields, discounts, modifiers, free offer lines and where the line goes.

#include "entry_fixture.h"

#include "database/db_unit.h"
#include "rules/print_format.h"
#include "ui/placeorder/update_dish_rules.h"

using namespace updateDishSave;

namespace {

QString key(const QString &k) { return QStringLiteral("[") + k + QStringLiteral("]"); }
const Translate kTr = [](const QString &k) { return key(k); };

// A two-unit line of plainItem(), as the cart holds it.
DishOrderPojo cartLine(const DishPojo &item, const char *qty)
{
    DishOrderPojo l;
    l.dishid = item.dishid;
    l.dishname = item.dishname;
    l.qty = QString::fromLatin1(qty);
    l.price = item.price;
    l.pWt = item.priceWithoutTax;
    l.soldBy = item.soldBy;
    l.preflag = item.preflag;
    l.pId = item.purchasedUnitId;
    l.uId = item.usedUnitId;
    return l;
}

UpdateDishState stateFor(const DishPojo &item, const char *qty)
{
    UpdateDishState s;
    s.item = item;
    s.qty = QString::fromLatin1(qty);
    s.taxType = QString();
    s.taxRate = 0;
    for (const TaxData &t : item.taxData) {
        s.taxRate += t.value->toDouble();
        s.taxType = *t.taxAmount;
    }
    s.modifierCats = item.modifierCat;
    s.modifiers = item.pre;
    s.discountOffered = true;
    return s;
}

SaveResult save(UpdateDishState &s, const DishOrderPojo &line, bool lowStockPunch = true, bool isOffer = false)
{
    const PrintFormat fmt(nullptr); // two decimals
    EditedLine e{line, 0, isOffer};
    return buildLine(s, e, lowStockPunch, false, fmt, kTr);
}

} // namespace

class SaveRules : public EntryTest {};

TEST_F(SaveRules, RebuiltLineTakesTheItemAndKeepsTheLinesTies)
{
    DishPojo item = plainItem();
    item.dishimage = "tea.png";
    item.description = "Hot";
    item.hsnNo = "0902";
    item.mrp = "120";
    item.savingAmt = "";
    item.allowOpenDishName = "true";
    item.inStock = "8";
    item.compositeItemTrackStock = "true";
    item.itemType = "goods";
    item.offers = "";
    DishOrderPojo old = cartLine(item, "2");
    old.orderdetailid = "551";
    old.batchId = "B7";
    old.bogoId = "44_9";
    old.addedAt = "1700000000000";
    old.qtySlabs = "[{\"min_qty\":\"3\",\"price\":\"90\"}]";
    old.secondDishName = "Chai";
    old.cusinenm = "Beverages";
    old.dishtpe = "x";
    old.changename = "Old name";

    UpdateDishState s = stateFor(item, "3");
    s.nameCtrl = "Masala tea";
    s.noteCtrl = "less sugar";
    ItemCmtPojo a, b, c;
    a.id = "1", a.comment = "hot";
    b.id = "2", b.comment = "no ice", b.isSelected = true;
    c.id = "3", c.comment = "takeaway cup", c.isSelected = true;
    s.commentList = {a, b, c};

    const SaveResult r = save(s, old);
    ASSERT_FALSE(r.message) << r.message->toStdString();
    ASSERT_TRUE(r.line);
    const DishOrderPojo &l = *r.line;
    EXPECT_EQ(l.qty, "3");
    EXPECT_EQ(l.dishid, "9");
    EXPECT_EQ(l.dishname, "Tea");
    EXPECT_EQ(l.changename, "Masala tea");
    EXPECT_EQ(l.dishimage, "tea.png");
    EXPECT_EQ(l.description, "Hot");
    EXPECT_EQ(l.hsnNo, "0902");
    EXPECT_EQ(l.cusineid, "3");
    EXPECT_EQ(l.mrp, "120");
    EXPECT_FALSE(l.savingAmt); // empty texts are not copied
    EXPECT_EQ(l.price, "100.0");
    EXPECT_EQ(l.pWt, "100.0");
    EXPECT_EQ(l.taxAmt, "0.0");
    EXPECT_EQ(l.priceperdish, "100"); // the item's text as it stands
    EXPECT_EQ(l.totTax, "0.0");
    EXPECT_EQ(l.comment, "less sugar,no ice,takeaway cup");
    EXPECT_EQ(l.commentIds, "2,3");
    EXPECT_EQ(l.inStock, "8");
    EXPECT_EQ(l.status, "0");
    EXPECT_EQ(l.isnew, std::optional<bool>(true));
    EXPECT_FALSE(l.discountPer);
    EXPECT_FALSE(l.totDiscount);
    // The ties of the edited line survive the rebuild.
    EXPECT_EQ(l.orderdetailid, "551");
    EXPECT_EQ(l.batchId, "B7");
    EXPECT_EQ(l.bogoId, "44_9");
    EXPECT_EQ(l.addedAt, "1700000000000");
    EXPECT_EQ(l.qtySlabs, old.qtySlabs);
    EXPECT_EQ(l.secondDishName, "Chai");
    EXPECT_EQ(l.cusinenm, "Beverages");
    EXPECT_FALSE(l.dishtpe);

    // Comments alone, without a note; a name is only taken for an open name.
    s.noteCtrl.clear();
    item.allowOpenDishName = "false";
    s.item = item;
    const SaveResult r2 = save(s, old);
    ASSERT_TRUE(r2.line);
    EXPECT_EQ(r2.line->comment, "no ice,takeaway cup");
    EXPECT_FALSE(r2.line->changename);
}

// A package line saved unchanged stays the package's: it keeps the package,
// its order and what is left, so checkout books it; it is not raised past
// what the package has left.
TEST_F(SaveRules, PackageLineStaysInItsPackage)
{
    const DishPojo item = plainItem();
    DishOrderPojo old = cartLine(item, "2");
    old.price = old.pWt = "0";
    old.packageId = "6";
    old.packageName = "Spa 5";
    old.orderdetailid = "88040";
    old.maxQty = "2";
    AppConst::dishorederlist = {old};
    UpdateDishState s = stateFor(item, "2");
    s.isComplimentary = true; // how the editor opens a line at 0
    const SaveResult r = save(s, old);
    ASSERT_TRUE(r.line) << r.message.value_or(QString()).toStdString();
    EXPECT_EQ(r.line->packageId, "6");
    EXPECT_EQ(r.line->packageName, "Spa 5");
    EXPECT_EQ(r.line->orderdetailid, "88040");
    EXPECT_EQ(r.line->maxQty, "2");
    EXPECT_EQ(r.line->price, "0");

    s.qty = "3";
    const SaveResult over = save(s, old);
    EXPECT_FALSE(over.line);
    EXPECT_EQ(over.message, "Not allow more than 2");
    AppConst::dishorederlist.clear();
}

TEST_F(SaveRules, DiscountCases)
{
    struct Case {
        const char *name;
        const char *disType, *selPer;
        bool custom;
        const char *customPer, *disAmt;
        bool withoutTax, offered, complimentary;
        const char *itemDiscount; // "" none
        std::optional<QString> per, tot, discount;
    };
    const std::vector<Case> cases{
        {"chip 10", "per", "10", false, "", "", false, true, false, "", "10.0", "20.00", std::nullopt},
        {"chip 10 without tax", "per", "10", false, "", "", true, true, false, "", "10.0", "18.00", std::nullopt},
        {"amount 30", "amount", "", false, "", "30", false, true, false, "", "30.0", "60.00", std::nullopt},
        {"amount above price", "amount", "", false, "", "150", false, true, false, "", "100.0", "200.00", std::nullopt},
        // A percent above 100 takes off the line, no more (the bill counts no more).
        {"custom 150 stops at the line", "per", "CUSTOM", true, "150", "", false, true, false, "", "150.0", "200.00",
         std::nullopt},
        {"custom 150 without tax stops at the line", "per", "CUSTOM", true, "150", "", true, true, false, "", "150.0",
         "180.00", std::nullopt},
        {"amount above the price without tax", "amount", "", false, "", "150", true, true, false, "", "111.11111111111111",
         "180.00", std::nullopt},
        {"percent kind without chip: item discount", "per", "", false, "", "30", false, true, false, "5", "0",
         "10.00", "5"},
        {"custom left empty: item discount", "per", "CUSTOM", true, ".", "", false, true, false, "5", "0", "10.00",
         "5"},
        {"row not offered: item discount", "per", "10", false, "", "", false, false, false, "5", "0", "10.00", "5"},
        {"item discount above the price", "", "", false, "", "", false, true, false, "130", "0", "200.00", "130"},
        {"nothing", "", "", false, "", "", false, true, false, "", std::nullopt, std::nullopt, std::nullopt},
        {"complimentary", "per", "10", false, "", "", false, true, true, "5", "0", "0", "5"},
    };
    for (const Case &c : cases) {
        DishPojo item = plainItem();
        item.priceWithoutTax = "90";
        item.taxAmt = "10";
        item.discountAmount = QString::fromLatin1(c.itemDiscount);
        UpdateDishState s = stateFor(item, "2");
        s.disType = c.disType;
        s.selPer = c.selPer;
        s.isCustomPer = c.custom;
        s.customPerCtrl = c.customPer;
        s.disAmtCtrl = c.disAmt;
        s.disPriceWithoutTax = c.withoutTax;
        s.discountOffered = c.offered;
        s.isComplimentary = c.complimentary;
        DishOrderPojo old = cartLine(item, "2");
        if (!item.discountAmount->isEmpty()) {
            // As the punch put it in: the item's discount on each unit.
            old.discount = item.discountAmount;
            old.discountPer = "0";
        }
        const SaveResult r = save(s, old);
        ASSERT_TRUE(r.line) << c.name;
        EXPECT_EQ(r.line->discountPer, c.per) << c.name;
        EXPECT_EQ(r.line->totDiscount, c.tot) << c.name;
        if (c.discount) {
            EXPECT_EQ(r.line->discount, c.discount) << c.name;
        }
        if (c.complimentary) {
            EXPECT_EQ(r.line->price, "0") << c.name;
            EXPECT_EQ(r.line->pWt, "0") << c.name;
            EXPECT_EQ(r.line->taxAmt, "0") << c.name;
        }
    }
}

TEST_F(SaveRules, ComplimentaryStopsAtTheMinimumPrice)
{
    DishPojo item = plainItem();
    item.minimumSaleAmt = "50";
    UpdateDishState s = stateFor(item, "1");
    s.isComplimentary = true;
    const SaveResult r = save(s, cartLine(item, "1"));
    EXPECT_FALSE(r.line);
    EXPECT_EQ(r.message, "Allow minimum price 50");
    // A discount does not lower the compared price.
    s.isComplimentary = false;
    s.disType = "per";
    s.selPer = "90";
    EXPECT_TRUE(save(s, cartLine(item, "1")).line);
}

TEST_F(SaveRules, ModifierPricing)
{
    // Variations ("Single") make the whole price; add-ons come on top.
    DishPojo item = plainItem();
    item.preflag = "true";
    item.modifierCat = {category("10", "Size", 1, 0), category("11", "Extras", 0, 0)};
    item.pre = {modifier("1", "10", "Large", "150", "Single"), modifier("2", "11", "Cheese", "20", "Addon")};
    item.pre[0].isSelected = true, item.pre[0].qty = 1;
    item.pre[1].isSelected = true, item.pre[1].qty = 2;
    UpdateDishState s = stateFor(item, "2");
    DishOrderPojo old = cartLine(item, "2");
    SaveResult r = save(s, old);
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "190.0"); // 150 + 2 x 20
    EXPECT_EQ(r.line->priceperdish, "190.0");
    EXPECT_EQ(r.line->prefid, "1,2");
    EXPECT_EQ(r.line->prenm, "2 X Large,4 X Cheese");
    ASSERT_EQ(r.line->preArray->size(), 2u);
    EXPECT_EQ((*r.line->preArray)[1].quantity, "4");
    EXPECT_EQ((*r.line->preArray)[1].amount, "20.0");

    // The same add-on once on an item without variations: 100 + 20, the
    // unit price text stays the item's.
    item.pre = {modifier("2", "11", "Cheese", "20", "Addon")};
    item.pre[0].isSelected = true, item.pre[0].qty = 1;
    s = stateFor(item, "1");
    r = save(s, cartLine(item, "1"));
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "120.0");
    EXPECT_EQ(r.line->priceperdish, "100");

    // Variations with none chosen price the unit at 0; with 5 % on top the
    // split comes from the editor's tax type and rate.
    item.pre = {modifier("1", "10", "Large", "100", "Single")};
    item.taxData = {tax("5", "0")};
    s = stateFor(item, "1");
    r = save(s, cartLine(item, "1"));
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "0.0");
    s.modifiers[0].isSelected = true, s.modifiers[0].qty = 1;
    r = save(s, cartLine(item, "1"));
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "105.0");
    EXPECT_EQ(r.line->pWt, "100.0");
    EXPECT_EQ(r.line->taxAmt, "5.0");
}

TEST_F(SaveRules, OpenPriceReplacesTheUnitPrice)
{
    DishPojo item = plainItem();
    item.allowOpenPrice = "true";
    item.taxData = {tax("5", "0")};
    UpdateDishState s = stateFor(item, "1");
    s.priceCtrl = "100";
    SaveResult r = save(s, cartLine(item, "1"));
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "105.0");
    EXPECT_EQ(r.line->pWt, "100.0");
    EXPECT_EQ(r.line->taxAmt, "5.0");
    EXPECT_EQ(r.line->priceperdish, "105.0");
    EXPECT_EQ(r.line->perWt, "100.0");
    s.priceCtrl = ".";
    r = save(s, cartLine(item, "1"));
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "100.0");
}

TEST_F(SaveRules, FreeOfferLine)
{
    DishPojo item = plainItem();
    item.preflag = "true";
    item.modifierCat = {category("10", "Size", 1, 0)};
    item.pre = {modifier("1", "10", "Large", "60", "Single")};
    item.pre[0].isSelected = true, item.pre[0].qty = 1;
    DishOrderPojo old = cartLine(item, "1");
    old.offer = "{\"offer_id\":\"44\",\"discount_type\":\"bogo\"}";
    old.maxQty = "1";
    old.discountPer = "100";
    old.totDiscount = "100.00";
    UpdateDishState s = stateFor(item, "1");
    SaveResult r = save(s, old, true, true);
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->price, "60.0");
    EXPECT_EQ(r.line->discount, "60.0");
    EXPECT_EQ(r.line->totDiscount, "60.00");
    EXPECT_EQ(r.line->discountPer, "100");
    EXPECT_EQ(r.line->maxQty, "1");
    EXPECT_EQ(r.line->offer, old.offer);

    // Another kind of offer keeps the edited line's discount.
    old.offer = "{\"discount_type\": \"bogo\"}";
    r = save(s, old, true, true);
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->totDiscount, "100.00");
    EXPECT_EQ(r.line->discount, item.discountAmount);
}

// Only the groups shown for the chosen variation count for the minimum.
TEST_F(SaveRules, RequiredGroupOfAnUnchosenVariationDoesNotBlock)
{
    DishPojo item = plainItem();
    item.preflag = "true";
    item.modifierCat = {category("10", "Size", 1, 0), category("19", "Crust", 1, 1)};
    item.pre = {modifier("1", "10", "Regular", "100", "Single"), modifier("2", "10", "Large", "150", "Single"),
                modifier("3", "19", "Thin", "0", "Addon")};
    item.pre[1].variationWiseAddons = "true";
    item.pre[1].addonsCatIds = "19";
    UpdateDishState s = stateFor(item, "1");
    s.modifiers[0].isSelected = true;
    s.modifierCats[0].selectedCount = 1;
    s.hasVariationAddons = true;
    s.openAddonCats = {"10"}; // Regular: Crust is not shown
    const SaveResult regular = save(s, cartLine(item, "1"));
    EXPECT_FALSE(regular.message) << regular.message->toStdString();
    EXPECT_TRUE(regular.line);

    // Large opens Crust: its minimum holds.
    s.modifiers[0].isSelected = false;
    s.modifiers[1].isSelected = true;
    s.openAddonCats = {"10", "19"};
    EXPECT_EQ(save(s, cartLine(item, "1")).message, key("plz_select_from") + " Crust");
}

TEST_F(SaveRules, ChecksInOrder)
{
    // The item is gone from the item table: nothing to price the line with.
    UpdateDishState gone = stateFor(DishPojo{}, "1");
    EXPECT_EQ(save(gone, cartLine(plainItem(), "1")).message, key("txt_no_items"));

    // A weighed line without weight and without modifiers.
    DishPojo w = weighedItem();
    UpdateDishState ws = stateFor(w, "1");
    ws.weightCtrl = "";
    ws.selUnitId = "1";
    EXPECT_EQ(save(ws, cartLine(w, "1")).message, key("txt_fill_data"));

    // Categories below their minimum, in category order.
    DishPojo m = plainItem();
    m.preflag = "true";
    m.modifierCat = {category("10", "Size", 1, 1), category("11", "Extras", 0, 0), category("12", "Milk", 1, 1)};
    m.pre = {modifier("1", "10", "Large", "10", "Addon")};
    UpdateDishState ms = stateFor(m, "1");
    EXPECT_EQ(save(ms, cartLine(m, "1")).message, key("plz_select_from") + " Size,Milk");

    // The stock cap reads the line's own stock copies, for items without modifiers.
    DishPojo p = plainItem();
    DishOrderPojo line = cartLine(p, "3");
    line.compositeItemTrackStock = "true";
    line.inStock = "3";
    UpdateDishState ps = stateFor(p, "4");
    EXPECT_EQ(save(ps, line, false).message, "Not allow more than 3");
    EXPECT_TRUE(save(ps, line, true).line);
    ps.qty = "3";
    EXPECT_TRUE(save(ps, line, false).line);
    DishPojo pm = p;
    pm.preflag = "true";
    UpdateDishState pms = stateFor(pm, "4");
    EXPECT_TRUE(save(pms, line, false).line);
    // A weighed line in another unit than the item's own is not capped.
    line.soldBy = "weight";
    line.pId = "1";
    line.uId = "2";
    ps.qty = "4";
    EXPECT_TRUE(save(ps, line, false).line);
}

TEST_F(SaveRules, WeighedLineIsPricedBeforeSaving)
{
    UnitPojo u;
    u.purchasedUnitId = "1";
    u.purchasedUnitName = "KILOGRAM";
    u.purchasedUnitDisplayName = "kg";
    u.usedUnitId = "2";
    u.usedUnitName = "GRAM";
    u.usedUnitDisplayName = "g";
    u.usedUnit = "1000";
    DBUnit::addUnit(u);
    DishPojo item = weighedItem();
    item.discountAmount = "3";
    DishOrderPojo old = cartLine(item, "1");
    old.discount = item.discountAmount; // as the weighing dialog put it in
    old.weight = "0.500";
    old.price = "100.0";
    old.pWt = "95.0";
    old.unitId = "1";
    old.unitNm = "KILOGRAM";

    // As the editor opens it: nothing priced yet.
    UpdateDishState s = stateFor(item, "1");
    s.unitInfo = DBUnit::getUnitInfo("1", "2");
    s.selUnitId = "1";
    s.selUnitName = "KILOGRAM";
    s.weight = 0.5, s.amount = 100, s.amountWt = 95;
    s.weightCtrl = "0.5";
    s.amountCtrl = "100.0";
    ASSERT_FALSE(s.weighedPriced);
    SaveResult r = save(s, old);
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->taxAmt, "5.0"); // the half kilogram's tax, not one kilogram's nor "0.0"
    EXPECT_EQ(r.line->priceperdish, "200.0");
    EXPECT_EQ(r.line->perWt, "190.0");
    EXPECT_EQ(r.line->price, "100.0");
    EXPECT_EQ(r.line->pWt, "95.0");
    EXPECT_EQ(r.line->weight, "0.500");
    EXPECT_EQ(r.line->sortName, "kg");
    EXPECT_EQ(r.line->unitId, "1");
    EXPECT_EQ(r.line->pNm, "KILOGRAM");
    EXPECT_EQ(r.line->uNm, "GRAM");
    EXPECT_EQ(r.line->totDiscount, "3.00");
    EXPECT_EQ(r.line->preArray->size(), 0u);

    // Amount mode: 50 buys 0.25 kg, which is 250 g.
    s.isWeightMode = false;
    s.amountCtrl = "50";
    weCal(s, false);
    EXPECT_EQ(s.selUnitId, "2");
    EXPECT_EQ(s.weightCtrl, "250.0");
    EXPECT_DOUBLE_EQ(s.amount, 50.0);
    r = save(s, old);
    ASSERT_TRUE(r.line);
    EXPECT_EQ(r.line->weight, "250");
    EXPECT_EQ(r.line->sortName, "g");
    EXPECT_EQ(r.line->unitNm, "GRAM");

    // An amount at a unit price of 0 buys no weight.
    UpdateDishState free = s;
    free.item.price = "0";
    free.item.priceWithoutTax = "0";
    free.amountCtrl = "50";
    weCal(free, false);
    EXPECT_EQ(free.weightCtrl, "0.0");
    EXPECT_DOUBLE_EQ(free.weight, 0.0);
    EXPECT_EQ(save(free, old).message, key("txt_fill_data"));

    // In weight mode the other unit prices the same weight text.
    s.isWeightMode = true;
    s.weightCtrl = "500";
    weCal(s, false);
    EXPECT_DOUBLE_EQ(s.amount, 100.0);
    EXPECT_EQ(s.amountCtrl, "100.0");
    s.selUnitId = "1";
    weCal(s, true);
    EXPECT_DOUBLE_EQ(s.amount, 100000.0);
    EXPECT_EQ(s.amountCtrl, "95000.0"); // the amount without tax shown
}

TEST_F(SaveRules, PutInPlace)
{
    DishOrderPojo a, b, n;
    a.dishid = "1", b.dishid = "2", n.dishid = "3";
    OfferHelper::appendCartLine(a, 1);
    OfferHelper::appendCartLine(b, 2);
    EXPECT_TRUE(putInPlace(n, {b, 1, false}));
    EXPECT_EQ(AppConst::dishorederlist[1].dishid, "3");
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{1, 2}));
    EXPECT_FALSE(putInPlace(n, {b, 2, false})); // the line is gone
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);

    OfferHelper::offerItemList = {a};
    EXPECT_TRUE(putInPlace(n, {a, 0, true}));
    EXPECT_EQ(OfferHelper::offerItemList[0].dishid, "3");
    // Beyond the offer lines: the billing screen's coupon line.
    EXPECT_FALSE(putInPlace(n, {a, 1, true})); // no billing screen
    FakeScreen screen;
    EXPECT_TRUE(putInPlace(n, {a, 1, true}));
    ASSERT_TRUE(screen.extraLine);
    EXPECT_EQ(screen.extraLine->dishid, "3");
}
