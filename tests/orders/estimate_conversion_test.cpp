// Turning a stored estimate into a sale: the cart lines it gives, and the
// conversion into a stand-in billing screen and into the real one.

#include "orders_fixture.h"

#include "database/db_dishes.h"
#include "flows/estimate_conversion.h"
#include "flows/sale_router.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_provider.h"
#include "support/fake_billing_screen.h"

using namespace ordfix;

namespace {

// Builds one catalogue row in the JSON form that DBDishes::addDishes takes. Only the id, name and
// selling mode vary; the fixed values (cuisine 3, MRP 120, saving 20, units 2 and 3) are what the
// cart line tests below expect to find copied. The price of 100 is the catalogue's own, so a cart
// price of 25 or 125 shows that the stored line was used instead.
Json catalogueItem(int id, const char *name, const char *soldBy = "each")
{
    return Json{{"dishid", id},
                {"cusineid", "3"},
                {"cusinenm", "Grocery"},
                {"dishname", name},
                {"sold_by", soldBy},
                {"price", "100"},
                {"price_without_tax", "95.24"},
                {"mrp", "120"},
                {"saving_amt", "20"},
                {"purchased_unit_id", "2"},
                {"used_unit_id", "3"},
                {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "1"}}})}};
}

// Counts the calls a conversion makes on the billing screen. Its clearData also has the side
// effects the conversion must cope with: it empties the shared cart and forgets the estimate being
// converted. An estimate id recorded before the clear would therefore be lost.
class FakeBilling : public FakeBillingBase {
public:
    QCoro::Task<void> cal(CalArgs) override
    {
        ++cals;
        co_return;
    }
    // Ignores both flags. The lines and the selected ids are emptied together, because each cart
    // line has its dish id in selidlist.
    QCoro::Task<void> clearData(bool, bool) override
    {
        ++clears;
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        estimateConversion::forgetConversion();
        co_return;
    }
    int cals = 0;
    int clears = 0;
};

// The cart, the selected ids and the id of the estimate being converted are static, so they
// outlive a test. They are cleared before and after each test, so that a line left in the cart
// cannot bring up the replace question in a later one.
class ConversionTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        OfferHelper::offerItemList.clear();
        SaleRouter::convertingEstimateId.clear();
    }
    void TearDown() override
    {
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        SaleRouter::convertingEstimateId.clear();
        OrdersTest::TearDown();
    }
    // Builds a stored line for dish 1. The given price is the price of the whole line and is also
    // put in priceperdish, so for a quantity other than 1 that field is not a unit price. A test
    // that needs the real unit price there sets it itself.
    OrderDetailPojo line(const char *qty, const char *price)
    {
        OrderDetailPojo d;
        d.dishid = QStringLiteral("1");
        d.dishname = QStringLiteral("Rice");
        d.quantity = QString::fromLatin1(qty);
        d.price = QString::fromLatin1(price);
        d.priceperdish = QString::fromLatin1(price);
        return d;
    }
};

} // namespace

TEST_F(ConversionTest, UnitPriceIsTheLinePriceOverItsQuantity)
{
    struct Case {
        std::optional<QString> qty, price;
        const char *unit;
    };
    // The quotient is written with the digits it needs and no fixed decimals: 99.50 / 1 gives 99.5
    // and 100 / 3 gives 33.333333333333336. A quantity that is zero, negative, missing or not a
    // number cannot divide, so the line price is returned as it is. A missing price gives 0.
    const std::vector<Case> cases = {
        {QStringLiteral("4"), QStringLiteral("100"), "25"},
        {QStringLiteral("1.5"), QStringLiteral("150"), "100"}, // not 150: 1.5 x 150 would charge 225
        {QStringLiteral("1"), QStringLiteral("99.50"), "99.5"},
        {QStringLiteral("3"), QStringLiteral("100"), "33.333333333333336"},
        {QStringLiteral("0"), QStringLiteral("150"), "150"},
        {QStringLiteral("-2"), QStringLiteral("150"), "150"},
        {std::nullopt, QStringLiteral("80"), "80"},
        {QStringLiteral("two"), QStringLiteral("80"), "80"},
        {QStringLiteral("2"), std::nullopt, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty.value_or("<none>").toStdString() + " x " + c.price.value_or("<none>").toStdString());
        EXPECT_EQ(estimateConversion::unitPrice(c.price, c.qty), QString::fromLatin1(c.unit));
    }
}

TEST_F(ConversionTest, CartLineFromTheCatalogueAndWithout)
{
    Json rice = catalogueItem(1, "Rice");
    rice["hsn_no"] = "1006";
    rice["combo_flag"] = "true";
    rice["combo_item"] = Json::array({Json{{"item_id", "5"}, {"item_name", "Dal"}, {"qty", "1"}}});
    DBDishes::addDishes(Json::array({rice}));
    // Four units for 100, so 25 a unit. The 95.24 before tax is also for the whole line: 95.24 / 4
    // = 23.81.
    OrderDetailPojo d = line("4", "100");
    d.priceWithoutTax = QStringLiteral("95.24");
    d.pricePerDishWithoutTax = QStringLiteral("23.81");
    d.discountAmount = QStringLiteral("2");
    d.comment = QStringLiteral("no bag");
    d.status = QStringLiteral("2");
    const DishOrderPojo l = estimateConversion::cartLine(d);
    EXPECT_EQ(l.isnew, true);
    EXPECT_EQ(l.qty, QStringLiteral("4"));
    EXPECT_EQ(l.price, QStringLiteral("25"));
    // The catalogue item holds 95.24 before tax, the same as the stored line, so an undivided
    // value from either source would fail here.
    EXPECT_EQ(l.pWt, QStringLiteral("23.81"));
    EXPECT_EQ(l.perWt, QStringLiteral("23.81"));
    // The stored 2 off the line: the line's total, 0.5 a unit.
    EXPECT_EQ(l.totDiscount, QStringLiteral("2"));
    EXPECT_EQ(l.discount, QStringLiteral("0.5"));
    EXPECT_EQ(l.comment, QStringLiteral("no bag"));
    // The stored line sets none of the next four values; they come from the catalogue item found
    // by its dishid.
    EXPECT_EQ(l.soldBy, QStringLiteral("each"));
    EXPECT_EQ(l.cusineid, QStringLiteral("3"));
    EXPECT_EQ(l.mrp, QStringLiteral("120"));
    EXPECT_EQ(l.savingAmt, QStringLiteral("20"));
    ASSERT_TRUE(l.taxdata);
    ASSERT_EQ(l.taxdata->size(), 1u);
    // The tax list is taken over from the catalogue, but its tax_amount of 1 is not: the line's
    // own tax amount is 0.
    EXPECT_EQ(l.taxAmt, QStringLiteral("0"));
    // A line without modifiers has "0" and "false" here, not empty values.
    EXPECT_EQ(l.prefid, QStringLiteral("0"));
    EXPECT_EQ(l.preflag, QStringLiteral("false"));
    // The invoice made of the estimate keeps the HSN code and the combo's parts.
    EXPECT_EQ(l.hsnNo, QStringLiteral("1006"));
    EXPECT_EQ(l.comboFlag, QStringLiteral("true"));
    ASSERT_TRUE(l.comboItem);
    ASSERT_EQ(l.comboItem->size(), 1u);
    EXPECT_EQ(l.comboItem->front().itemName, QStringLiteral("Dal"));

    // Without a price before tax the unit price stands for it.
    d.priceWithoutTax.reset();
    EXPECT_EQ(estimateConversion::cartLine(d).pWt, QStringLiteral("25"));

    // An item gone from the catalogue still comes back, bare.
    d.dishid = QStringLiteral("77");
    const DishOrderPojo gone = estimateConversion::cartLine(d);
    EXPECT_EQ(gone.price, QStringLiteral("25"));
    EXPECT_FALSE(gone.cusineid.has_value());
    EXPECT_FALSE(gone.taxdata);
    // The fallback to the unit price applies only to an item the catalogue knows. For a missing
    // item the price before tax stays unset, even though the line still has its
    // pricePerDishWithoutTax of 23.81.
    EXPECT_FALSE(gone.pWt.has_value());
}

TEST_F(ConversionTest, WeighedLinesStayWeighedAndModifiersAreKept)
{
    DBDishes::addDishes(Json::array({catalogueItem(1, "Tomato", "weight"), catalogueItem(2, "Chai")}));
    // 1.5 kg at 30 a kilogram, stored as quantity 1 with a line price of 45. The cart price is 45
    // / 1 = 45 and not the 30 in priceperdish; the weight is kept beside it and does not enter the
    // division.
    OrderDetailPojo w = line("1", "45");
    w.weight = QStringLiteral("1.500");
    w.unitId = QStringLiteral("2");
    w.unitName = QStringLiteral("KILOGRAM");
    w.displayName = QStringLiteral("Kg");
    w.priceperdish = QStringLiteral("30");
    const DishOrderPojo weighed = estimateConversion::cartLine(w);
    EXPECT_EQ(weighed.soldBy, QStringLiteral("weight"));
    EXPECT_EQ(weighed.weight, QStringLiteral("1.500"));
    EXPECT_EQ(weighed.unitId, QStringLiteral("2"));
    EXPECT_EQ(weighed.unitNm, QStringLiteral("KILOGRAM"));
    EXPECT_EQ(weighed.sortName, QStringLiteral("Kg"));
    EXPECT_EQ(weighed.price, QStringLiteral("45"));
    // These two unit ids come from the catalogue's purchased_unit_id and used_unit_id, while
    // unitId above is the one stored with the line.
    EXPECT_EQ(weighed.pId, QStringLiteral("2"));
    EXPECT_EQ(weighed.uId, QStringLiteral("3"));

    // Stored by the checkout: 2 cups with sugar (10 each) and extra milk (15 each).
    OrderDetailPojo m = line("2", "250");
    m.dishid = QStringLiteral("2");
    m.pref = QStringLiteral("2 X Sugar,Milk");
    m.preflag = QStringLiteral("true");
    // The amounts are stored for the whole line, so cartLine divides them by the quantity of 2:
    // Sugar 20 / 2 = 10, Milk before tax 28.5 / 2 = 14.25. The modifier's own quantity stays 2,
    // and the ids are joined in list order into prefid.
    m.preferencesJson = std::vector<VarPojo>{
        VarPojo{QStringLiteral("11"), QStringLiteral("Sugar"), QStringLiteral("20"), QStringLiteral("19"), QStringLiteral("2")},
        VarPojo{QStringLiteral("12"), QStringLiteral("Milk"), QStringLiteral("30"), QStringLiteral("28.5"), QStringLiteral("2")}};
    const DishOrderPojo mods = estimateConversion::cartLine(m);
    EXPECT_EQ(mods.preflag, QStringLiteral("true"));
    EXPECT_EQ(mods.prenm, QStringLiteral("2 X Sugar,Milk"));
    EXPECT_EQ(mods.prefid, QStringLiteral("11,12"));
    ASSERT_TRUE(mods.preArray);
    ASSERT_EQ(mods.preArray->size(), 2u);
    EXPECT_EQ((*mods.preArray)[0].amount, QStringLiteral("10"));
    EXPECT_EQ((*mods.preArray)[1].amountWt, QStringLiteral("14.25"));
    EXPECT_EQ((*mods.preArray)[1].quantity, QStringLiteral("2"));
    // 250 / 2 = 125, which already includes the 25 of modifiers on top of the 100 for the tea.
    EXPECT_EQ(mods.price, QStringLiteral("125"));
    EXPECT_EQ(mods.soldBy, QStringLiteral("each"));
    EXPECT_TRUE(mods.weight.value_or(QString()).isEmpty());
}

TEST_F(ConversionTest, WithoutABillingScreenNothingChanges)
{
    const QString id = addEstimate("E1", {estimateLine("1", "4", "100")});
    // A line already in the cart shows that the refusal comes before anything is cleared.
    AppConst::dishorederlist.push_back(DishOrderPojo{});
    AppConst::selidlist.push_back(9);
    QWidget ctx;
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(&ctx, id)), estimateConversion::Outcome::NoBillingScreen);
    EXPECT_TRUE(toastShown(estimateConversion::kOpenBillingFirst));
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
}

TEST_F(ConversionTest, IntoTheBillingScreen)
{
    DBDishes::addDishes(Json::array({catalogueItem(1, "Rice"), catalogueItem(2, "Dal")}));
    PlaceOrderProvider provider;
    // Estimate mode and the delivery order type are set on purpose, so that the checks after the
    // conversion can see both being changed.
    provider.setEstimateOrder(true);
    FakeBilling billing;
    billing.PlaceOrderFields::orderType = QStringLiteral("delivery");
    const QString empty = addEstimate("E0");
    const QString id = addEstimate("E1", {estimateLine("1", "4", "100"), estimateLine("2", "1", "60")});

    // An estimate without lines is turned down before the cart is cleared, hence no call to
    // clearData.
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(&billing.screen, empty)), estimateConversion::Outcome::NoLines);
    EXPECT_EQ(billing.clears, 0);

    // A cart with lines asks first; "no" keeps it.
    AppConst::dishorederlist.push_back(DishOrderPojo{});
    AppConst::selidlist.push_back(9);
    // The answer is queued before the conversion runs, because the dialog takes it while the
    // conversion is waiting.
    DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(&billing.screen, id)), estimateConversion::Outcome::Declined);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(billing.clears, 0);
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());

    DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(&billing.screen, id)), estimateConversion::Outcome::Converted);
    EXPECT_EQ(billing.clears, 1);
    EXPECT_EQ(billing.cals, 1);
    // The old line is gone: two lines and not three. The selected ids are likewise replaced, so
    // the 9 pushed earlier is missing, and they follow the order of the estimate's lines.
    ASSERT_EQ(AppConst::dishorederlist.size(), 2u);
    EXPECT_EQ(AppConst::dishorederlist[0].qty, QStringLiteral("4"));
    EXPECT_EQ(AppConst::dishorederlist[0].price, QStringLiteral("25"));
    EXPECT_EQ(AppConst::selidlist, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(billing.PlaceOrderFields::orderType, QStringLiteral("takeaway"));
    EXPECT_FALSE(billing.menuShown);
    EXPECT_FALSE(provider.estimateOrder);
    // clearData has run once by now and forgets the id, so this holds only if the id is recorded
    // after the clear.
    EXPECT_EQ(SaleRouter::convertingEstimateId, id);
    // The estimate itself is marked only when the sale is made.
    EXPECT_EQ(DbEstimateOrder::getOrderDetail(id.toLongLong()).orderStatus, QStringLiteral("3"));

    // Giving the cart up forgets the estimate.
    testenv::run(billing.clearData(false, false));
    EXPECT_TRUE(SaleRouter::convertingEstimateId.isEmpty());
}

TEST_F(ConversionTest, ConvertingClosesTheRoutesAboveTheHomeScreen)
{
    FakeBilling billing;
    const QString id = addEstimate("E1", {estimateLine("1", "2", "50")});
    openRoute(QStringLiteral("QueueOrderList"));
    openRoute(QStringLiteral("EstimateOrder"));
    // The detail page takes its estimate as a SendOrderPojo inside a std::any, and only the id is
    // filled in.
    QWidget *detail = openRoute(QStringLiteral("EstimateOrderDetail"),
                                [&] {
                                    SendOrderPojo e;
                                    e.orderId = id;
                                    return std::any(e);
                                }());
    ASSERT_EQ(nav->depth(), 3);
    // The context here is the detail page, not the billing screen, so the conversion has to find
    // the screen by itself. The page passed in is among the routes that close. The cart is empty,
    // so no question comes up and no answer is queued.
    EXPECT_EQ(testenv::run(estimateConversion::convertToInvoice(detail, id)), estimateConversion::Outcome::Converted);
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);
}
