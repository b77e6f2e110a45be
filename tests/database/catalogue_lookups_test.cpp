// Look-ups by code and id, the cart item record, offer and discount-flag
// queries, and the item writes, on real database files.
#include "catalogue_fixture.h"

#include "database/db_modifier.h"
#include "database/db_preference.h"

using namespace catfix;

namespace {

class LookupTest : public Catalogue {};

TEST_F(LookupTest, BarcodeRetriesOnceWithALeadingZero)
{
    // Bread's code starts with two zeros and Jam holds two product numbers in one column, so the
    // cases below can tell one added zero and a whole-column match from looser matching.
    DBDishes::addDishes(Json::array({item(1, "Milk", {{"barcode_no", "0123456789012"}}),
                                     item(2, "Bread", {{"barcode_no", "00777"}}),
                                     item(3, "Eggs", {{"prodct_no", "E12"}}),
                                     item(4, "Jam", {{"prodct_no", "J1,J2"}})}));
    struct Case {
        const char *code;
        const char *found; // nullptr: none
    } cases[] = {
        {"0123456789012", "Milk"}, {"123456789012", "Milk"}, // the scanner dropped the zero
        {"777", nullptr},                                   // two zeros are not tried
        {"0777", "Bread"},         {"E12", "Eggs"},          // product number, whole column
        {" E12", nullptr},                                  // not trimmed
        {"J1", nullptr},                                    // no list match here
    };
    // The code is tried as given, then with one zero in front: "123456789012" finds Milk as
    // "0123456789012" and "0777" finds Bread as "00777". "777" becomes "0777", which no item has.
    for (const Case &c : cases) {
        const auto d = DBDishes::getItemByBarcode(nullptr, c.code);
        if (c.found) {
            ASSERT_TRUE(d) << c.code;
            EXPECT_EQ(d->dishname, c.found) << c.code;
        } else {
            EXPECT_FALSE(d) << c.code;
        }
    }
}

TEST_F(LookupTest, ProductNumberListMatch)
{
    DBDishes::addDishes(Json::array({item(1, "Set", {{"prodct_no", "A1, B2 ,C3"}}), item(2, "Pen", {{"prodct_no", "P_1"}}),
                                     item(3, "Cup", {{"prodct_no", "PX1,Q"}})}));
    // The stored entry is " B2 " inside "A1, B2 ,C3", so the match must ignore case and
    // surrounding spaces on both the scanned text and the list entry.
    const auto found = DBDishes::getItemByProductNo(nullptr, " b2 ");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dishname, "Set");
    EXPECT_EQ(DBDishes::getItemByProductNo(nullptr, "C3")->dishname, "Set");
    // "B" is part of the entry "B2", but a list entry has to match as a whole.
    EXPECT_FALSE(DBDishes::getItemByProductNo(nullptr, "B"));
    EXPECT_EQ(DBDishes::getItemByProductNo(nullptr, "P_1")->dishname, "Pen");
    // A scanned "_" or "%" is a plain character in the list match too.
    EXPECT_FALSE(DBDishes::getItemByProductNo(nullptr, "P_1,Q"));
    // As a LIKE wildcard "%" would match an item here, and "_X1" on the next line would match
    // Cup's entry "PX1".
    EXPECT_FALSE(DBDishes::getItemByProductNo(nullptr, "%"));
    EXPECT_FALSE(DBDishes::getItemByProductNo(nullptr, "_X1"));
}

TEST_F(LookupTest, ScanSearchFindsEveryItemOfACode)
{
    DBDishes::addDishes(Json::array({item(1, "Red", {{"barcode_no", "111"}}), item(2, "Blue", {{"barcode_no", "111"}}),
                                     item(3, "Pack", {{"barcode_no", "222, 333"}, {"prodct_no", "Z9"}})}));
    // Unlike the barcode look-up, this search trims its input and returns a list, since two items
    // may share one code.
    EXPECT_EQ(names(DBDishes::searchItem(nullptr, " 111 ")), (std::vector<QString>{"Red", "Blue"}));
    EXPECT_EQ(names(DBDishes::searchItem(nullptr, "333")), (std::vector<QString>{"Pack"}));
    // As a pattern "3%" would match the entry "333" of Pack; taken literally it matches nothing.
    EXPECT_TRUE(DBDishes::searchItem(nullptr, "3%").empty());
    // The ids may carry spaces and the unknown 99 is dropped without an error. Red comes before
    // Pack although 3 was asked for first, so callers can't rely on the order of the request.
    EXPECT_EQ(names(DBDishes::getItemList(nullptr, " 3 ,1,99")), (std::vector<QString>{"Red", "Pack"}));
    EXPECT_EQ(DBDishes::getDisheName("3"), "Pack");
    EXPECT_EQ(DBDishes::getCuisineId("3"), "1");
    // The argument is compared as one id value, so this text equals no stored id and the name
    // comes back empty rather than as the name of some item.
    EXPECT_EQ(DBDishes::getDisheName("1) OR (1=1"), "");
    EXPECT_FALSE(DBDishes::getItemById("404"));
}

TEST_F(LookupTest, CartRecordCarriesPreferencesComponentsAndCategories)
{
    DBCuisine::addCuisine(category("1", "Mains"));
    // Cheese has an alternative price and Olives has none, which lets the "other_price" checks
    // further down see both outcomes. The two also differ in type, for the variation query at the
    // end.
    const Json pre = Json::array({Json{{"preid", "p1"}, {"prenm", "Cheese"}, {"preprice", "10"}, {"pretype", "c1"},
                                       {"type", "Single"}, {"other_pref_price", "12"}},
                                  Json{{"preid", "p2"}, {"prenm", "Olives"}, {"preprice", "5"}, {"pretype", "c1"},
                                       {"type", "Multi"}}});
    const Json cats = Json::array({Json{{"cat_id", "c1"}, {"cat_name", "Toppings"}, {"type", "Single"},
                                        {"modifier_selection", 2}, {"min_selection", 1}}});
    DBDishes::addDishes(Json::array({
        item(1, "Pizza", {{"preflag", "true"}, {"pre", pre}, {"modifier_cat", cats}, {"mrp", "500"},
                          {"other_price", "90"}, {"combo_flag", "true"},
                          {"combo_item", Json::array({Json{{"item_id", "9"}, {"item_name", "Cola"}, {"qty", "1"}}})}}),
        item(2, "Box", {{"item_type", "package"}, {"package_flag", "true"},
                        {"package_item", Json::array({Json{{"item_id", "1"}, {"item_name", "Pizza"}, {"qty", "2"}}})}}),
        item(3, "Plain", {{"modifier_cat", cats}}),
    }));
    const auto pizza = DBDishes::getDishData("1");
    ASSERT_TRUE(pizza);
    // The flags come back as the texts "true" and "false", not as booleans, so comparisons
    // elsewhere must use the text.
    EXPECT_EQ(pizza->preflag, "true");
    ASSERT_EQ(pizza->pre.size(), 2u);
    EXPECT_EQ(pizza->pre[0].preprice, "10");
    ASSERT_EQ(pizza->modifierCat.size(), 1u);
    EXPECT_EQ(pizza->modifierCat[0].minSelection, 1);
    EXPECT_EQ(pizza->comboFlag, "true");
    ASSERT_EQ(pizza->comboItem.size(), 1u);
    EXPECT_EQ(pizza->comboItem[0].itemName, "Cola");
    // The item carries just the category id "1"; the name is looked up from the category stored at
    // the top of the test.
    EXPECT_EQ(pizza->cusinenm, "Mains");

    const auto box = DBDishes::getDishData("2");
    EXPECT_EQ(box->packageFlag, "true");
    // Box was sent without a combo flag, and the missing value reads back as "false" rather than
    // as an empty optional.
    EXPECT_EQ(box->comboFlag, "false");
    EXPECT_EQ(box->packageItem.size(), 1u);
    const auto plain = DBDishes::getDishData("3"); // no preferences: no categories either
    EXPECT_EQ(plain->preflag, "false");
    EXPECT_TRUE(plain->modifierCat.empty());
    EXPECT_FALSE(DBDishes::getDishData("404"));

    // "mrp" sells at the MRP without tax, as the scan does; "other_price"
    // takes the alternative prices.
    KeyConst::saveString("take_away_price", QStringLiteral("mrp"));
    // The order type "takeaway" selects the "take_away_price" setting saved above, which points at
    // the "mrp" field. The price is therefore 500 instead of the default 100, and the GST line
    // from item() is dropped.
    const auto atMrp = DBDishes::getDishData("1", nullptr, QStringLiteral("takeaway"));
    EXPECT_EQ(atMrp->price, "500");
    EXPECT_TRUE(atMrp->taxData.empty());
    EXPECT_EQ(DBDishes::getItemByBarcode(nullptr, "404", QStringLiteral("takeaway")), std::nullopt);
    KeyConst::saveString("dine_in_price", QStringLiteral("other_price"));
    // With "other_price" the item price switches to 90 and the preference price to 12. A
    // preference without an alternative price gets no price at all; it doesn't fall back to its
    // normal 5.
    const auto dineIn = DBDishes::getDishData("1", nullptr, QStringLiteral("dinein"));
    EXPECT_EQ(dineIn->price, "90");
    EXPECT_EQ(dineIn->pre[0].preprice, "12");
    EXPECT_EQ(dineIn->pre[1].preprice, std::nullopt); // no alternative price sent
    // Dine-in preferences follow the setting even while the billing screen shows another tag.
    FixedPriceTag screen("price");
    // "dinein" reads the saved setting and yields 12, whereas the order type "2" on the next line
    // follows the installed tag "price" and yields the normal 10.
    EXPECT_EQ(DBPreference::getPref("1", QStringLiteral("dinein"))[0].preprice, "12");
    EXPECT_EQ(DBPreference::getPref("1", QStringLiteral("2"))[0].preprice, "10");
    EXPECT_EQ(DBPreference::getType("p2"), "Multi");
    EXPECT_EQ(DBPreference::getType("nope"), "");
    // Cheese is of type "Single" and is listed; Olives is "Multi" and is left out. Item 3 was
    // stored without preferences and adds nothing, and the space in the id list does no harm.
    EXPECT_EQ(DBPreference::getDishVariation("1, 3"), (QStringList{"p1"}));
}

TEST_F(LookupTest, TimedItemOffersAskTheCheck)
{
    // Stands in for the timing check so that the test decides whether an offer is open,
    // independent of clock and stored groups.
    struct Answer : OfferGroupCheck {
        bool open = false;
        QStringList asked;
        bool checkOfferGroup(const QWidget *, const QString &offer, const std::vector<TimeGroupPojo> &) override
        {
            asked << offer;
            return open;
        }
    } check;
    OfferGroupCheck::install(&check);
    // Item offers are carried only while this setting is on, so it has to be set before the open
    // and closed answers can make a difference.
    KeyConst::saveVal("allow_item_offer", true);
    const std::string timed = R"({"type":"item_wise","timing_group_id":"4","discount_per":"10"})";
    DBDishes::addDishes(Json::array({item(1, "Timed", {{"offers", timed}, {"discount_amount", "5"}}),
                                     item(2, "Bogo", {{"offers", R"({"discount_type":"bogo"})"}})}));
    // A closed offer clears the discount amount together with the offer text, although the item
    // was stored with an amount of "5". Leaving one of the two would show a discount without its
    // offer.
    const auto closed = DBDishes::filterItems(nullptr, "Timed");
    EXPECT_EQ(closed[0].offers, "");
    EXPECT_EQ(closed[0].discountAmount, "");
    check.open = true;
    // The stored row was not changed by the closed answer: the offer is hidden while reading and
    // returns, text unchanged, once the check says open.
    EXPECT_EQ(DBDishes::filterItems(nullptr, "Timed")[0].offers, QString::fromStdString(timed));
    EXPECT_EQ(DBDishes::filterItems(nullptr, "Bogo")[0].offers, ""); // never carried on the item
    check.open = false;
    EXPECT_EQ(DBDishes::getDishData("1")->offers, QString::fromStdString(timed)); // no context: unchecked
    KeyConst::saveVal("allow_item_offer", false);
    EXPECT_EQ(DBDishes::filterItems(nullptr, "Timed")[0].offers, "");
    // The check is a local object, so it must be uninstalled before the test returns or the
    // installed pointer would dangle.
    OfferGroupCheck::install(nullptr);
}

// --- offers of the cart ---------------------------------------------------------------

DishOrderPojo line(const char *dishid, const char *qty, bool isnew = true, const char *bogoId = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(dishid);
    l.qty = QString::fromLatin1(qty);
    l.isnew = isnew;
    // Without an id the optional stays unset, which marks a line that is not yet part of a
    // buy-x-get-y offer.
    if (bogoId) l.bogoId = QString::fromLatin1(bogoId);
    return l;
}

// Stores one offer that needs three paid items, counted over items 10 and 11 together, with item
// 12 as the free one. Just item 10 carries the offer text.
class OfferTest : public Catalogue {
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        DBDishes::addDishes(Json::array({
            item(10, "Paid", {{"offers", R"({"discount_type":"bogo","paid_item_min_qty":"3","paid_item_id":"10,11","free_item_id":"12"})"}}),
            item(11, "Other paid"),
            item(12, "Free"),
        }));
    }
    void cart(std::vector<DishOrderPojo> lines)
    {
        // The argument is moved from here, so the loop below has to read the lines back from the
        // global list.
        AppConst::dishorederlist = std::move(lines);
        AppConst::selidlist.clear();
        // Keeps the id list parallel to the cart lines, one id per line in the same order. The ids
        // must be set and numeric, since the optional is dereferenced unchecked.
        for (const auto &l : AppConst::dishorederlist) AppConst::selidlist.push_back(l.dishid->toLongLong());
    }
};

TEST_F(OfferTest, BuyXGetYAnswers)
{
    struct Case {
        const char *what;
        std::vector<DishOrderPojo> lines;
        std::optional<int64_t> qty; // nothing: no answer
        const char *positions;
    };
    // The minimum is 3. In the first case the lines at positions 0 and 2 give 1 + 2 = 3, and the
    // free item at position 1 is skipped. In the second, 2 of item 11 and 1 of item 10 also make
    // 3.
    const Case cases[] = {
        {"two lines of the paid item reach the minimum", {line("10", "1"), line("12", "1"), line("10", "2")}, 3, "0,2"},
        {"both paid items count", {line("11", "2"), line("10", "1")}, 3, "0,1"},
        {"below the minimum", {line("10", "2")}, std::nullopt, ""},
        {"lines of an earlier order do not count", {line("10", "1"), line("10", "2", false)}, std::nullopt, ""},
        {"lines already in an offer do not count", {line("10", "1"), line("11", "5", true, "b1")}, std::nullopt, ""},
        {"the item itself must be in the cart", {line("11", "5")}, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        cart(c.lines);
        // The quantity of the line passed in is the same in all cases, so the differing answers
        // come from the cart, not from the argument.
        const auto answer = DBDishes::bogoOffersByItem(line("10", "1"));
        if (!c.qty) {
            EXPECT_FALSE(answer) << c.what;
            continue;
        }
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ((*answer)["cart_paid_item_qty"], *c.qty) << c.what;
        EXPECT_EQ((*answer)["cart_paid_item_pos"], c.positions) << c.what;
        // The answer narrows the paid item to the one asked about, while "origin" keeps the offer
        // as stored, with both paid ids.
        EXPECT_EQ((*answer)["paid_item_id"], "10") << c.what;
        EXPECT_EQ((*answer)["free_item_id"], "12") << c.what;
        EXPECT_EQ(rec::parse(QString::fromStdString((*answer)["origin"].get<std::string>()))["paid_item_id"], "10,11");
    }
    cart({line("10", "1.5")});
    AppConst::dishorederlist[0].qty = QStringLiteral("1.5");
    EXPECT_THROW(DBDishes::bogoOffersByItem(line("10", "1")), std::exception); // not a whole quantity
    // Returns nothing without throwing, although the cart still holds the 1.5 line that made the
    // call above fail.
    EXPECT_FALSE(DBDishes::bogoOffersByItem(line("12", "1"))); // no offer on the item
}

TEST_F(OfferTest, MembershipOfferAndDiscountFlags)
{
    const auto none = DBDishes::getMembershipOffer("404", QStringLiteral("takeaway"), nullptr);
    // An unknown id gives a default-constructed record instead of an empty optional, so callers
    // have to look at the fields to notice a miss.
    EXPECT_EQ(none, DishPojo{});
    // Switching item offers off must not hide membership offers: the query below still returns the
    // offer text of item 20.
    KeyConst::saveVal("allow_item_offer", false);
    DBDishes::addDishes(Json::array({
        item(20, "Member", {{"offers", R"({"type":"membership_card_wise","discount_per":"5"})"}, {"mrp", "130"},
                            {"discountable_item", "true"}}),
        item(21, "NoDisc", {{"discountable_item", "false"}}),
        item(22, "Unsent"),
    }));
    KeyConst::saveString("delivery_price", QStringLiteral("mrp"));
    const auto m = DBDishes::getMembershipOffer("20", QStringLiteral("delivery"), nullptr);
    EXPECT_TRUE(m.offers->contains("membership_card_wise"));
    EXPECT_EQ(m.price, "130");
    EXPECT_EQ(DBDishes::filterItems(nullptr, "Member")[0].offers, ""); // not outside membership

    EXPECT_TRUE(DBDishes::itemAllowDisc().isEmpty()); // empty cart
    // Items 22 and 10 were stored without "discountable_item". They appear in neither list below,
    // so an unsent flag is a third state, and one list is not the complement of the other.
    AppConst::selidlist = {20, 21, 22, 10};
    EXPECT_EQ(DBDishes::itemAllowDisc(), (QStringList{"20"}));
    EXPECT_EQ(DBDishes::nonDiscItem(), (QStringList{"21"}));
}

// --- writes ----------------------------------------------------------------------------

class WriteTest : public Catalogue {};

int64_t count(const char *sql)
{
    // The query must name its integer result "n", because std::get throws on another value type.
    // COUNT yields a row even on an empty table, so the first row is there to dereference.
    return std::get<int64_t>(sqldb::queryFirst(DBCuisine::db().database(), sql)->get("n"));
}

// One item the download cannot read is left out; the others are stored (a
// till that refused the whole list would never open).
TEST_F(WriteTest, AMalformedItemIsLeftOutAndTheRestStored)
{
    Json old = Json::array();
    for (int i = 1; i <= 5; ++i) old.push_back(item(i, "Old"));
    DBDishes::replaceAll(old);
    Json fresh = Json::array();
    // Makes 3000 items with ids 100 to 3099. Index 1500 is therefore id 1600, the item spoiled on
    // the next line and looked for by id later.
    for (int i = 100; i < 3100; ++i) fresh.push_back(item(i, "New"));
    fresh[1500]["dishname"] = 42; // a name that is no text
    EXPECT_NO_THROW(DBDishes::replaceAll(fresh));
    // The old rows must be gone even though one new item failed, so a skipped item does not roll
    // back the replacement.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew WHERE dishnmae = 'Old'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew"), 2999);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew WHERE dishid = '1600'"), 0);
    // The indexes dropped for the big store are back.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sqlite_master WHERE type='index' AND name='idx_dish_barcode'"), 1);
    // The entry that is no object is skipped in addDishes as well. Id 200 is already stored, and
    // addDishes does not replace it but adds a second row, which takes the count from 2999 to
    // 3000.
    EXPECT_NO_THROW(DBDishes::addDishes(Json::array({item(200, "Fine"), Json("not an object")})));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew"), 3000);

    fresh[1500]["dishname"] = "Mended";
    DBDishes::replaceAll(fresh);
    // This is again 3000 for another reason: the mended item is now stored, and the second row of
    // id 200 went with the old contents.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew"), 3000);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sqlite_master WHERE type='index' AND name='idx_dish_barcode'"), 1);
    EXPECT_EQ(DBDishes::getDisheName("1600"), "Mended");
}

TEST_F(WriteTest, ASharedModifierCategoryIsStoredForEachItem)
{
    // "Multi" is sent before "Single" on purpose, so the order checked below can't simply be the
    // order of sending.
    const Json cats = Json::array({Json{{"cat_id", "c1"}, {"cat_name", "Size"}, {"type", "Multi"}, {"modifier_selection", 3}, {"min_selection", 0}},
                                   Json{{"cat_id", "c2"}, {"cat_name", "Milk"}, {"type", "Single"}, {"modifier_selection", 1}, {"min_selection", 1}}});
    const Json pre = Json::array({Json{{"preid", "p1"}, {"prenm", "Oat"}, {"preprice", "1"}, {"pretype", "c2"},
                                       {"add_ons_data", Json::array({Json{{"preid", "a1"}, {"prenm", "Foam"}}})}}});
    const Json withPre{{"preflag", "true"}, {"pre", pre}, {"modifier_cat", cats}};
    DBDishes::addDishes(Json::array({item(1, "Latte", withPre), item(2, "Mocha", withPre),
                                     item(3, "Empty", {{"preflag", "true"}, {"modifier_cat", cats}})}));
    for (const char *id : {"1", "2"}) {
        const auto list = DBModifier::getModifierList(id);
        ASSERT_EQ(list.size(), 2u) << id;
        EXPECT_EQ(list[0].catId, "c2") << id; // "Single" first
        EXPECT_EQ(list[1].catId, "c1") << id;
    }
    // The category list was sent for this item too, but without "pre" there is nothing to choose
    // from, so no categories are stored.
    EXPECT_TRUE(DBModifier::getModifierList("3").empty()); // preflag without modifiers
    // The add-on "Foam" is nested inside "Oat" in the JSON but gets its own row under the same
    // dish, hence 1 + 1 = 2.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblpreference WHERE dish_id = '1'"), 2); // with its add-on

    // The delta sync: remove and store again; categories stay single per item.
    DBDishes::deleteByDishIds({"1"});
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblpreference WHERE dish_id = '1'"), 0);
    EXPECT_EQ(DBModifier::getModifierList("1").size(), 2u); // kept
    DBDishes::addDishes(Json::array({item(1, "Latte", withPre)}));
    EXPECT_EQ(DBModifier::getModifierList("1").size(), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblDishItemNew WHERE dishid = '1'"), 1);
}

TEST_F(WriteTest, DeletesStockAndRowUpdates)
{
    DBDishes::addDishes(Json::array({item(1, "A", {{"combo_flag", "true"}, {"combo_item", Json::array({Json{{"item_id", "2"}}})}}),
                                     item(2, "B"), item(3, "C")}));
    // An empty id list must delete nothing. If it matched the whole table, the count below would
    // be 0 instead of 3 - 2 = 1.
    DBDishes::deleteByDishIds({});
    // The third entry is treated as an ordinary id that no row has, so item 2 stays. Deleting item
    // 1 also has to remove its combo row, which the next count checks.
    DBDishes::deleteByDishIds({"1", "3", "x') OR ('1'='1"});
    EXPECT_EQ(DBDishes::getDishCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM tblcombo"), 0);
    DBDishes::updateStock("2", "7.5");
    // The key with three r's is the column's real spelling. The value is compared in text form, so
    // the check doesn't depend on the type the column returns.
    EXPECT_EQ(rec::valueTextForm(DBDishes::getItemById("2")->get("currrentstock")), "7.5");
    DishPojo b = DishPojo::fromMap(*DBDishes::getItemById("2"));
    b.price = QStringLiteral("55");
    DBDishes::updateData(b);
    EXPECT_EQ(rec::valueTextForm(DBDishes::getItemById("2")->get("price")), "55");
    // Without an id there is no row to address, so the update must change nothing; the price stays
    // at 55 instead of becoming 1.
    DishPojo noId = b;
    noId.dishid.reset();
    noId.price = QStringLiteral("1");
    DBDishes::updateData(noId);
    EXPECT_EQ(rec::valueTextForm(DBDishes::getItemById("2")->get("price")), "55");
    DBDishes::deleteAll();
    EXPECT_EQ(DBDishes::getDishCount(), 0);
}

} // namespace
