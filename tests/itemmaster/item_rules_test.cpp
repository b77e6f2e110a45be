// The item editor's rules without its widgets: what an item map fills in,
// what a save sends, taxes, units, the margin and the group summary.

#include "rules/item_master_rules.h"

#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace itemmaster;

namespace {

// Builds one tax row. In these tests the kind "1" is a tax included in the price and "0" a tax
// added on top. The id is taken as Json so that a case can give it as a number or as text, two
// forms the rules have to treat alike.
Json tax(const Json &id, const char *kind, const char *name = "GST", const char *value = "5")
{
    return Json{{"id", id}, {"text", name}, {"value", value}, {"tax_amount", kind}};
}

} // namespace

TEST(ItemDraftTest, AnItemMapFillsTheFormAsText)
{
    struct Case {
        const char *name;
        Json dish;
        QString price, priceMode, purchaseUnit, usedUnit, cost, description;
        QStringList groups;
    };
    // Ids and amounts are a mix of numbers and text, so the expected strings also check the
    // conversion. The price with tax (118) and without (100) differ, so the price in the form
    // tells which of the two was read.
    const Json base = {{"dishid", 91},       {"dishname", "Soap"},   {"cusineid", 4},        {"barcode_no", "890"},
                       {"batch_no", "B1"},   {"prodct_no", "P1"},    {"price", 118},         {"price_without_tax", "100"},
                       {"sold_by", "each"},  {"costing_price", nullptr}, {"description", nullptr},
                       {"purchased_unit_id", "2"}, {"used_unit_id", "3"},
                       {"composite_item_track_stock", "true"}, {"low_stock", "5"}};
    // Copies the base item and adds or overwrites the keys of extra, so a case names just what
    // differs from it. The base stays as it is for the next case.
    auto with = [&](Json extra) {
        Json d = base;
        for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
        return d;
    };
    // The kind of the item's tax decides which price is shown: "0" takes price_without_tax, 100,
    // and "1" takes price, 118. An empty tax list gives 118 and leaves the mode empty. The units 2
    // and 3 are in the base of every case, yet they are expected in the draft of the weighed one
    // alone.
    const std::vector<Case> cases = {
        {"no tax data: the price as it is", with({{"tax_data", Json::array()}}), "118", "", "", "", "", "", {}},
        {"tax on top: the price before tax", with({{"tax_data", Json::array({tax(7, "0")})}}), "100", "0", "", "", "",
         "", {}},
        {"tax included: the price with tax", with({{"tax_data", Json::array({tax(7, "1")})}}), "118", "1", "", "",
         "", "", {}},
        {"weighed: its units", with({{"sold_by", "weight"}}), "118", "", "2", "3", "", "", {}},
        {"groups and a cost", with({{"modifier_cat", Json::array({{{"cat_id", 3}}, {{"cat_id", "5"}}})},
                                    {"costing_price", 60},
                                    {"description", "Bath soap"}}),
         "118", "", "", "", "60", "Bath soap", {"3", "5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ItemDraft d = ItemDraft::fromItem(c.dish);
        EXPECT_EQ(d.itemName, "Soap");
        EXPECT_EQ(d.categoryId, "4");
        EXPECT_EQ(d.barcode, "890");
        EXPECT_EQ(d.price, c.price);
        EXPECT_EQ(d.priceMode, c.priceMode);
        EXPECT_EQ(d.purchaseUnitId, c.purchaseUnit);
        EXPECT_EQ(d.usedUnitId, c.usedUnit);
        EXPECT_EQ(d.costPrice, c.cost);
        // A null is never the word "null" in the form.
        EXPECT_EQ(d.itemDescription, c.description);
        EXPECT_EQ(d.assignedGroupIds, c.groups);
        EXPECT_EQ(d.stockTracked, "true");
    }
    // The defaults of a draft that comes from no map: stock is tracked, the item is sold by each,
    // and no pricing is chosen yet.
    const ItemDraft fresh;
    EXPECT_EQ(fresh.stockTracked, "true");
    EXPECT_EQ(fresh.sellMode, "each");
    EXPECT_TRUE(fresh.priceMode.isEmpty());
}

TEST(ItemDraftTest, StockTrackingSellingModeAndTaxesOfAnItemMap)
{
    // A missing key and a key with null must end in the same defaults. A boolean false is a real
    // value: it has to become the text "false" and must not be mistaken for a missing one.
    const struct {
        const char *name;
        Json dish;
        QString stockTracked, sellMode;
        Json chosen;
    } cases[] = {
        {"keys absent: the new item's choices", Json{{"dishid", "1"}}, "true", "each", Json::array()},
        {"keys null: the new item's choices",
         Json{{"composite_item_track_stock", nullptr}, {"sold_by", nullptr}, {"tax_data", nullptr}}, "true", "each",
         Json::array()},
        {"values kept as text", Json{{"composite_item_track_stock", false}, {"sold_by", "weight"}}, "false", "weight",
         Json::array()},
        {"its own taxes ticked from the start",
         Json{{"sold_by", "each"}, {"tax_data", Json::array({tax(7, "1"), tax("9", "1")})}}, "true", "each",
         Json::array({tax(7, "1"), tax("9", "1")})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ItemDraft d = ItemDraft::fromItem(c.dish);
        EXPECT_EQ(d.stockTracked, c.stockTracked);
        EXPECT_EQ(d.sellMode, c.sellMode);
        // The rows are compared as Json, where 7 and "7" are different values, so this also checks
        // that the ids keep the type they came with.
        EXPECT_EQ(d.chosenTaxes, c.chosen);
    }
}

TEST(ItemDraftTest, TheSaveSendsTheRulesOfEachField)
{
    struct Case {
        const char *name;
        ItemDraft d;
        QString modifiers, taxIds, pricing, lowStock;
    };
    ItemDraft taxed;
    // Rows of both kinds are ticked. With the mode "1" the ids 7 and 9 are sent, and 3, which is
    // of kind "0", has to be left out.
    taxed.itemWiseTaxOn = true;
    taxed.priceMode = "1";
    taxed.chosenTaxes = Json::array({tax(7, "1"), tax("9", "1"), tax(3, "0")});
    taxed.lowStockLevel = "4";

    ItemDraft switched = taxed; // a 5 % included tax ticked, then "exclude" and an 18 % one
    switched.chosenTaxes = Json::array({tax(5, "1"), tax(18, "0")});
    switched.priceMode = "0";

    ItemDraft includeNone = taxed;
    // An empty choice clears the tax ids but not the pricing: "1" is still sent.
    includeNone.chosenTaxes = Json::array();

    ItemDraft offWise = taxed;
    // The ticks and the mode stay in the draft, so the empty tax ids and pricing can come from
    // nothing but this switch.
    offWise.itemWiseTaxOn = false;

    ItemDraft noPricing = taxed;
    noPricing.priceMode = "";

    ItemDraft weighed;
    weighed.sellMode = "weight";
    // The same two groups serve both selling modes below, so a difference in what is sent comes
    // from sellMode alone.
    weighed.assignedGroupIds = {"3", "5"};

    ItemDraft each = weighed;
    each.sellMode = "each";

    ItemDraft untracked;
    untracked.stockTracked = "false";
    // The level is still in the draft when the form is built; it is the untracked stock that keeps
    // it from being sent.
    untracked.lowStockLevel = "9";

    // After the draft come the groups, tax ids, pricing and low stock expected in the form. Ids
    // are joined by a comma without a space, in the order of the draft: 7 and "9" give "7,9". The
    // weighed and the each case are tracked, but no level was set in them, so their low stock is
    // empty too.
    const std::vector<Case> cases = {
        {"item-wise taxes 7,9 of the chosen pricing", taxed, "", "7,9", "1", "4"},
        {"only the taxes of the pricing in force", switched, "", "18", "0", "4"},
        {"include with no tax ticked", includeNone, "", "", "1", "4"},
        {"item-wise tax off: no taxes, no pricing", offWise, "", "", "", "4"},
        {"no pricing chosen", noPricing, "", "", "", "4"},
        {"weighed: no variation groups", weighed, "", "", "", ""},
        {"each: the groups in order", each, "3,5", "", "", ""},
        {"untracked: no low stock", untracked, "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const dataAPI::ItemForm f = itemForm(c.d);
        EXPECT_EQ(f.modifierCategoryIds, c.modifiers);
        EXPECT_EQ(f.taxIds, c.taxIds);
        EXPECT_EQ(f.itemPricing, c.pricing);
        EXPECT_EQ(f.lowStock, c.lowStock);
    }
}

TEST(ItemRulesTest, TaxRowsAreMatchedByIdAsText)
{
    // The row of kind "0" stands between two of kind "1", so the filter has to look at each row
    // and cannot just cut the list. The ids are of both types again.
    const Json outlet = Json::array({tax(1, "1", "VAT", "5"), tax("2", "0", "CGST", "9"), tax(3, "1", "Cess", "1")});
    EXPECT_EQ(taxesOfKind(outlet, "1").size(), 2u);
    EXPECT_EQ(taxesOfKind(outlet, "0")[0]["id"], "2");
    EXPECT_EQ(taxLabel(outlet[0]), "VAT (5%)");

    // The item's row is named "GST" and the outlet's "VAT", so the two match by id and by nothing
    // else. Toggling the outlet's row must therefore take the item's row out; a comparison of
    // whole rows would add a second one with the same id.
    Json chosen = Json::array({tax("1", "1")}); // the item's own, id as text
    EXPECT_TRUE(isTicked(chosen, outlet[0]));   // the outlet's, id as a number
    toggleTax(chosen, outlet[0]);
    EXPECT_TRUE(chosen.empty());
    // A row not chosen yet is appended. The order is that of the ticks, 3 and then "2", not that
    // of the outlet's list, and the id keeps its type.
    toggleTax(chosen, outlet[2]);
    toggleTax(chosen, outlet[1]);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]["id"], 3);
    EXPECT_EQ(chosen[1]["id"], "2");
}

TEST(ItemRulesTest, UnitsAndTheirPicks)
{
    const Json units = Json::array({{{"id", 1}, {"unit_name", "pcs"}, {"unit_type", "count"}},
                                    {{"id", "2"}, {"unit_name", "kg"}, {"unit_type", "weight"}},
                                    {{"id", "3"}, {"unit_name", "g"}, {"unit_type", "weight"}}});
    EXPECT_EQ(unitOrFirst(units, "3")["unit_name"], "g");
    // An empty or unknown id falls back to the first unit of the list. With no units there is no
    // first one, and the result is an empty value.
    EXPECT_EQ(unitOrFirst(units, "")["unit_name"], "pcs");
    EXPECT_EQ(unitOrFirst(units, "99")["unit_name"], "pcs");
    EXPECT_TRUE(unitOrFirst(Json::array(), "1").empty());
    EXPECT_EQ(unitsOfType(units, "weight").size(), 2u);

    struct Case {
        const char *name;
        QString side;
        int picked;
        QString purchase, used;
    };
    const UnitPair start{units[0], units[0]};
    // The number is an index into units. Both sides start on pcs, of type count. Taking kg, of
    // type weight, for the purchase side would leave a pair of two types, so the used side becomes
    // kg as well. A pick for the used side is not checked this way and may give pcs beside g; in
    // the editor it is the unit picker that offers the purchase unit's type.
    const std::vector<Case> cases = {
        {"a purchase unit of another type takes the used side too", "purchase", 1, "kg", "kg"},
        {"a used unit only changes the used side", "used", 2, "pcs", "g"},
        {"a purchase unit of the same type keeps the used one", "purchase", 0, "pcs", "pcs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UnitPair p = pickUnit(start, c.side, units[size_t(c.picked)]);
        EXPECT_EQ(textOf(p.purchase, "unit_name"), c.purchase);
        EXPECT_EQ(textOf(p.used, "unit_name"), c.used);
    }
    UnitPair kgG{units[1], units[2]};
    const UnitPair sameType = pickUnit(kgG, "purchase", units[2]);
    EXPECT_EQ(textOf(sameType.used, "unit_name"), "g");
}

TEST(ItemRulesTest, MarginBesideTheMrp)
{
    struct Case {
        QString price, cost, mrp, text;
        MarginView::Tone tone;
        QString saving;
        // Cases that leave this out are formatted with two decimals.
        int decimals = 2;
    };
    using T = MarginView::Tone;
    // The margin is a share of the price, not a mark-up on the cost: (80 - 60) / 80 is 25.0%, and
    // a cost of 100 gives (80 - 100) / 80 = -25.0%. A margin of 10.0% is still Good, while 7.5% is
    // Thin. An empty cost or a price that is no number gives a dash and the tone None.
    const std::vector<Case> cases = {
        {"80", "60", "", "25.0%", T::Good, ""},
        {"80", "72", "", "10.0%", T::Good, ""},
        {"80", "74", "", "7.5%", T::Thin, ""},
        {"80", "100", "", "-25.0%", T::Negative, ""},
        {"80", "", "", "\u2014", T::None, ""},
        {"abc", "60", "", "\u2014", T::None, ""},
        {"80", "60", "90", "25.0%", T::Good, "\u20b910.00 off MRP"},
        {"80", "60", "80", "25.0%", T::Good, ""},
        {"", "", "90", "\u2014", T::None, "\u20b990.00 off MRP"},
        // The saving has the outlet's decimals: 0.125 is not 0.13 at three.
        {"1.125", "", "1.25", "\u2014", T::None, "\u20b90.125 off MRP", 3},
        {"27.5", "", "30", "\u2014", T::None, "\u20b93 off MRP", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.price + "/" + c.cost + "/" + c.mrp).toStdString());
        // The saving is the MRP less the price and needs no cost: 90 - 80 gives 10.00. It is empty
        // when both are equal. An empty price counts as 0 here, so an MRP of 90 shows 90.00 off.
        // With no decimals, 30 - 27.5 = 2.5 is shown as 3.
        const MarginView v = marginOf(c.price, c.cost, c.mrp, "\u20b9", c.decimals);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.tone, c.tone);
        EXPECT_EQ(v.saving, c.saving);
    }
    // The colour follows the tone. These calls repeat the amounts of a Good, a Thin, a Negative
    // and a None case from above.
    EXPECT_EQ(marginOf("80", "60", "", "", 2).color(), QColor(0x66, 0x99, 0x00));
    EXPECT_EQ(marginOf("80", "74", "", "", 2).color(), QColor(0xE5, 0x87, 0x02));
    EXPECT_EQ(marginOf("80", "100", "", "", 2).color(), QColor(0xD0, 0x02, 0x1B));
    EXPECT_EQ(marginOf("80", "", "", "", 2).color(), QColor(0x5A, 0x5A, 0x5A));
}

TEST(ItemRulesTest, GroupsCategoriesAndTheDeleteQuestion)
{
    // The first id is a number, while the assigned ids are text, so the names have to be found by
    // the id as text. A group of the type "Other" appears in neither of the two lists asked for
    // below.
    const Json groups = Json::array({{{"id", 1}, {"category_name", "Cup"}, {"pref_type", "Single"}},
                                     {{"id", "2"}, {"category_name", "Sugar"}, {"pref_type", "Multi"}},
                                     {{"id", "3"}, {"category_name", "Old"}, {"pref_type", "Other"}}});
    // Names in the order of the groups; unknown ids give none.
    EXPECT_EQ(assignedGroupNames(groups, {"2", "44", "1"}), "Cup,Sugar");
    EXPECT_EQ(assignedGroupNames(groups, {"44"}), "");
    EXPECT_EQ(groupsOfType(groups, "Single").size(), 1u);
    EXPECT_EQ(groupsOfType(groups, "Multi").size(), 1u);

    // A category without a type counts as one for items, just as the type "item" does; of these
    // four rows the two combos drop out.
    const Json cats = Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Breakfast combos"}, {"type", "combo"}},
                                   {{"cuisine_id", 2}, {"cuisine_name", "Grocery"}},
                                   {{"cuisine_id", "3"}, {"cuisine_name", "Apparel"}, {"type", "item"}},
                                   {{"cuisine_id", 4}, {"cuisine_name", "Combo 2"}, {"type", "combo"}}});
    const auto list = categoriesOf(cats);
    ASSERT_EQ(list.size(), 2u);
    // The fields are optional. An absent one is compared as empty text and fails the check instead
    // of throwing, and the number 2 has to come out as text.
    EXPECT_EQ(list[0].cuisineId.value_or(""), "2");
    EXPECT_EQ(list[1].cuisineName.value_or(""), "Apparel");
    // A map in place of a list gives no categories; its values must not be read as rows.
    EXPECT_TRUE(categoriesOf(Json{{"success", 102}}).empty());

    EXPECT_EQ(deleteQuestion("Do you want to delete {{tag}}?", "Soap"), "Do you want to delete Soap?");
}

TEST(ItemRulesTest, ATileMapBecomesTheServerMap)
{
    // The tile holds Qt values, with the taxes as a list of maps. Text has to stay text, 120.5 and
    // 3 have to stay numbers, and an invalid QVariant, as for the MRP, has to become null.
    const QVariantMap tile{{"dishid", "91"},
                           {"price", 120.5},
                           {"in_stock", 3},
                           {"tax_data", QVariantList{QVariantMap{{"id", "7"}, {"tax_amount", "1"}}}},
                           {"mrp", QVariant()}};
    const Json j = jsonOf(QVariant(tile));
    EXPECT_EQ(j["dishid"], "91");
    EXPECT_EQ(j["price"], 120.5);
    EXPECT_EQ(j["in_stock"], 3);
    EXPECT_EQ(j["tax_data"][0]["tax_amount"], "1");
    EXPECT_TRUE(j["mrp"].is_null());
    // The converted map goes through the same rules as an item from the server, so the nested tax
    // row must survive the conversion for the pricing to be found.
    EXPECT_EQ(ItemDraft::fromItem(j).priceMode, "1");
}
