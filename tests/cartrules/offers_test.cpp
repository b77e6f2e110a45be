/*
 * Checks how loyalty, complimentary and coupon offers turn cart units into discounted lines. A
 * loyalty offer moves the covered units out of the cart list into the offer list, and the revert
 * must put them back exactly as they were. Two pairs of global lists run in parallel, cart lines
 * with selidlist and offer lines with offerIds, so much of the checking is that they stay in step.
 * A complimentary item goes straight into the cart, while a coupon line is just handed back to the
 * caller.
 */
#include "cart_fixture.h"

#include "database/db_discount.h"
#include "rules/complimentary_helper.h"
#include "rules/loyalty_offer_helper.h"

#include <QWidget>

using cartfix::CartTest;

namespace {

// The type ties a platform to its record: "reelo" is served by "reelo_offer" and "advanceLoyalty"
// by "adv_loyalty_offer". The record's id then becomes the first half of the key on the moved
// lines, as in "77_5".
DiscountPojo record(const char *id, const char *type)
{
    DiscountPojo d;
    d.id = QString::fromLatin1(id);
    d.name = QStringLiteral("loyalty");
    d.type = QString::fromLatin1(type);
    return d;
}

// Holds copies, because the offers change the cart lines in place and the state before them would
// otherwise be lost.
struct Snapshot {
    std::vector<QString> qty, totDiscount, bogo;
    std::vector<int64_t> ids;
};

Snapshot cart()
{
    Snapshot s;
    for (const DishOrderPojo &l : AppConst::dishorederlist) {
        s.qty.push_back(l.qty.value_or(QString()));
        // An absent discount is kept apart from an empty one, so a revert that leaves an empty
        // text behind where nothing was set is caught.
        s.totDiscount.push_back(l.totDiscount.value_or(QStringLiteral("<none>")));
        s.bogo.push_back(l.bogoId.value_or(QString()));
    }
    s.ids = AppConst::selidlist;
    return s;
}

} // namespace

TEST_F(CartTest, LoyaltyOffersMoveCoveredUnitsAndRevert)
{
    DBDiscount::replaceAll({record("77", "reelo_offer"), record("88", "adv_loyalty_offer")});
    // cartQty lists what is left on the lines of item 5, leaving out other items. The three offer
    // columns describe the moved lines in order, without the free line that is there beforehand.
    // An offer that moves nothing has them empty.
    struct Case {
        const char *name;
        const char *platform;
        std::vector<std::pair<const char *, const char *>> lines; // item id, qty at 100 each
        Json offer;
        std::vector<QString> cartQty;
        std::vector<QString> offerQty;
        std::vector<QString> offerDiscount;
        QString key;
    };
    // A fixed value counts per unit and is capped at the price: 150 on a price of 100 gives 100.0,
    // and 15 on two units gives 30.0. Quantity 3 over two lines of 2 empties the first and takes
    // one from the second, giving two offer lines with 10 percent of 200 and of 100. A reward
    // quantity of 0 takes whole lines. If the cart holds fewer units than asked for, nothing
    // moves, not even a part.
    const std::vector<Case> cases = {
        {"reelo percent, one line", "reelo", {{"5", "3"}},
         Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
         {"2"}, {"1"}, {"10.0"}, "77_5"},
        {"reelo fixed above price", "reelo", {{"5", "1"}},
         Json{{"products", Json::array({Json{{"_id", "5"}, {"quantity", "1"}}})}, {"discount_type", "fixed"}, {"discount_value", "150"}},
         {}, {"1"}, {"100.0"}, "77_5"},
        {"reelo fixed below price", "reelo", {{"5", "2"}},
         Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 2}}})}, {"discount_type", "fixed"}, {"discount_value", "15"}},
         {}, {"2"}, {"30.0"}, "77_5"},
        {"reward of 0: every line whole", "advanceLoyalty", {{"5", "2"}, {"6", "1"}, {"5", "1"}},
         Json{{"item_qty_data", Json::array({Json{{"id", 5}, {"quantity", 0}}})}, {"reward_type", "percentage"}, {"reward_value", "50"}},
         {}, {"2", "1"}, {"100.0", "50.0"}, "88_5"},
        {"quantity 3 over two lines", "reelo", {{"5", "2"}, {"5", "2"}},
         Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 3}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
         {"1"}, {"2", "1"}, {"20.0", "10.0"}, "77_5"},
        {"reward of 2 over two lines takes 2 only", "advanceLoyalty", {{"5", "2"}, {"5", "2"}},
         Json{{"item_qty_data", Json::array({Json{{"id", 5}, {"quantity", 2}}})}, {"reward_type", "fixed"}, {"reward_value", 5}},
         {"2"}, {"2"}, {"10.0"}, "88_5"},
        {"line holds too little", "reelo", {{"5", "1"}},
         Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 2}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
         {"1"}, {}, {}, ""},
        {"unknown platform", "other", {{"5", "3"}},
         Json{{"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}})}, {"discount_type", "percentage"}, {"discount_value", 10}},
         {"3"}, {}, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cartfix::resetCart();
        // The dish id doubles as the selection id, which lets the loop further down check each
        // line against its entry in selidlist.
        for (const auto &[id, qty] : c.lines) OfferHelper::appendCartLine(cartfix::line(id, qty, "100.0"), QString::fromLatin1(id).toLongLong());
        // A buy-x-get-y free line that must survive the revert.
        OfferHelper::appendOfferLine(cartfix::line("9", "1", "0.0"), QStringLiteral("3_9"));
        // Taken once the cart is filled and before the offer runs; the revert is measured against
        // it.
        const Snapshot before = cart();

        testenv::run(LoyaltyOfferHelper::addOfferItems(c.offer, QString::fromLatin1(c.platform)));
        std::vector<QString> cartQty;
        for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i)
            if (AppConst::dishorederlist[i].dishid == QStringLiteral("5")) {
                cartQty.push_back(*AppConst::dishorederlist[i].qty);
                // The discount belongs to the moved units; what stays in the cart must not carry
                // any of it.
                EXPECT_TRUE(AppConst::dishorederlist[i].totDiscount.value_or(QString()).isEmpty());
            }
        EXPECT_EQ(cartQty, c.cartQty);
        // Ends the test on unequal lengths, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(AppConst::dishorederlist.size(), AppConst::selidlist.size());
        for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i)
            EXPECT_EQ(AppConst::dishorederlist[i].dishid->toLongLong(), AppConst::selidlist[i]);
        // The extra one is the free line "3_9". It was appended first and holds index 0, which is
        // why the moved lines are read from i + 1.
        ASSERT_EQ(OfferHelper::offerItemList.size(), c.offerQty.size() + 1);
        ASSERT_EQ(OfferHelper::offerIds.size(), OfferHelper::offerItemList.size());
        for (size_t i = 0; i < c.offerQty.size(); ++i) {
            const DishOrderPojo &o = OfferHelper::offerItemList[i + 1];
            EXPECT_EQ(o.qty, c.offerQty[i]);
            EXPECT_EQ(o.totDiscount, c.offerDiscount[i]);
            EXPECT_EQ(o.bogoId, c.key);
            EXPECT_EQ(OfferHelper::offerIds[i + 1], c.key);
            // A moved line stores its offer as JSON text, and the id in it must be the record's:
            // "77" out of the key "77_5".
            const Json offer = rec::parse(*o.offer);
            EXPECT_EQ(rec::textForm(offer, "id"), c.key.section('_', 0, 0));
        }

        testenv::run(LoyaltyOfferHelper::revertOfferItems(QString::fromLatin1(c.platform)));
        const Snapshot after = cart();
        // Units must return to the line they came from and lines to their old places: two lines of
        // 2 may not come back as one of 4, and the order 5, 6, 5 must survive although both lines
        // of item 5 had left the cart.
        EXPECT_EQ(after.qty, before.qty);
        EXPECT_EQ(after.totDiscount, before.totDiscount);
        EXPECT_EQ(after.bogo, before.bogo);
        EXPECT_EQ(after.ids, before.ids);
        ASSERT_EQ(OfferHelper::offerItemList.size(), 1u);
        EXPECT_EQ(OfferHelper::offerIds[0], QStringLiteral("3_9"));
    }
}

TEST_F(CartTest, LoyaltyDiscountOnPriceWithoutTaxAndStoredLines)
{
    DBDiscount::replaceAll({record("77", "reelo_offer")});
    // The discount now comes from the price without tax, so one unit of item 5 yields 10 percent
    // of 100.0 and not of 118.0.
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), true);
    OfferHelper::appendCartLine(cartfix::line("5", "2", "118.0", "100.0"), 5);
    // A line that is no longer new holds totals, so 200.0 for quantity 2 means 100.0 a unit. Two
    // units at 10 percent give 20.0; reading the total as a unit price would give 40.0.
    DishOrderPojo stored = cartfix::line("6", "2", "236.0", "200.0"); // line totals
    stored.isnew = false;
    OfferHelper::appendCartLine(stored, 6);
    const Json offer{{"products", Json::array({Json{{"_id", 5}, {"quantity", 1}}, Json{{"_id", 6}, {"quantity", 2}}})},
                     {"discount_type", "percentage"}, {"discount_value", "10"}};
    testenv::run(LoyaltyOfferHelper::addOfferItems(offer, QStringLiteral("reelo")));
    ASSERT_EQ(OfferHelper::offerItemList.size(), 2u);
    EXPECT_EQ(OfferHelper::offerItemList[0].totDiscount, QStringLiteral("10.0"));
    EXPECT_EQ(OfferHelper::offerItemList[1].totDiscount, QStringLiteral("20.0"));
    // Reverting another platform changes nothing.
    testenv::run(LoyaltyOfferHelper::revertOfferItems(QStringLiteral("advanceLoyalty")));
    EXPECT_EQ(OfferHelper::offerItemList.size(), 2u);
    // Item 5 keeps one of its two units in the cart, while item 6 was moved whole.
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}

TEST_F(CartTest, ComplimentaryAndCouponLines)
{
    cartfix::store(Json::array({cartfix::item(1, "Cake", {{"price", "50"}, {"price_without_tax", "42.37"}}),
                                cartfix::item(2, "Tea", {{"price", "100"}, {"price_without_tax", "90"}})}));
    QWidget screen;
    DiscountPojo offer;
    offer.id = QStringLiteral("31");
    offer.discountType = QStringLiteral("complementary");
    offer.itemId = QStringLiteral("1");
    // The item is given away by setting its prices to zero and recording the normal price of 50 as
    // the discount. The line is returned and also added to the cart, as the id list shows.
    const std::optional<DishOrderPojo> free =
        testenv::run(ComplimentaryHelper::addComplementary(offer, &screen, QStringLiteral("takeaway")));
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(free->qty, QStringLiteral("1"));
    EXPECT_EQ(free->price, QStringLiteral("0.00"));
    EXPECT_EQ(free->pWt, QStringLiteral("0.00"));
    EXPECT_EQ(free->discount->toDouble(), 50.0);
    EXPECT_EQ(free->totDiscount, free->discount);
    EXPECT_EQ(free->offer, QStringLiteral("31"));
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{1}));

    // From here on the free item's discount is its price without tax, 42.37 in place of 50.
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), true);
    offer.discountType = QStringLiteral("free_items");
    DishPojo chosen;
    chosen.dishid = QStringLiteral("1");
    // For "free_items" the chosen dish decides, and the offer's own itemId must be ignored.
    offer.freeItem = chosen;
    offer.itemId = QStringLiteral("2"); // not what the cashier chose
    const std::optional<DishOrderPojo> picked =
        testenv::run(ComplimentaryHelper::addComplementary(offer, &screen, QStringLiteral("takeaway")));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->dishid, QStringLiteral("1"));
    EXPECT_EQ(picked->totDiscount->toDouble(), 42.37);

    offer.freeItem->dishid = QStringLiteral("404");
    // A dish that is not stored yields no line, and the cart keeps the two lines added before.
    EXPECT_FALSE(testenv::run(ComplimentaryHelper::addComplementary(offer, &screen, QStringLiteral("takeaway"))));
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u);

    // Back to prices with tax, so the coupon below works on Tea's 100 and not on its 90.
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    DishPojo tea = *DBDishes::getDishData(QStringLiteral("2"), &screen, QStringLiteral("takeaway"));
    tea.discountAmount = QStringLiteral("20");
    tea.offers = QStringLiteral(R"({"coupon": "X"})");
    const DishOrderPojo coupon = testenv::run(ComplimentaryHelper::addCouponOffer(tea, &screen));
    EXPECT_EQ(coupon.totDiscount, QStringLiteral("20.00"));
    EXPECT_EQ(coupon.totTax, QStringLiteral("10.0"));
    EXPECT_EQ(coupon.offer, tea.offers);
    EXPECT_EQ(AppConst::dishorederlist.size(), 2u); // not put into the cart
    // A coupon worth more than the item is cut to the price, so the line cannot go below zero: 250
    // becomes 100.00.
    tea.discountAmount = QStringLiteral("250");
    EXPECT_EQ(testenv::run(ComplimentaryHelper::addCouponOffer(tea, &screen)).totDiscount, QStringLiteral("100.00"));
    // A tax rate that is not a number must raise an error instead of counting as no tax.
    tea.taxData.front().value = QStringLiteral("ten");
    EXPECT_TRUE(cartfix::throwsRecordTypeError(ComplimentaryHelper::addCouponOffer(tea, &screen)));
}
