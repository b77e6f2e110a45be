// The payment dialog's rules without widgets: modes, order types, delivery
// restore, discount caps, charges, cash chips, split and part payments, the
// discount PIN decision and the gateway choice.

#include "flows/sale_router.h"
#include "helper/clock.h"
#include "provider/place_order_link.h"
#include "rules/weight_helper.h"
#include "payment_fixture.h"
#include "support/test_env.h"
#include "ui/placeorder/payment_model.h"
#include "flows/sale_router.h"

#include <gtest/gtest.h>

namespace {

// Holds one set of args, settings and cart lines per test and builds the model from them. A test
// changes args or settings first and then calls makeModel again, since that is where they are
// handed to the model.
class Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        args = std::make_shared<PaymentArgs>();
        args->action = QStringLiteral("takeaway");
        args->grandTotal = 200;
        makeModel();
    }
    void makeModel()
    {
        model = std::make_unique<PaymentModel>(args);
        model->copyArgs();
        // The model asks for the cart through this callback, so a test may replace lines after the
        // model is built. CashChipsAndChange does so and then calls setDiscount to have the total
        // worked out again.
        model->cartLines = [this] { return lines; };
        model->offerLines = [] { return std::vector<DishOrderPojo>{}; };
        // Id 1 is the dish id of the default cart line, so that line is among the discountable
        // items.
        model->discItems = {QStringLiteral("1")};
        model->applySettings(settings);
        model->prepareChips();
    }
    std::vector<QString> modeIds() const
    {
        std::vector<QString> ids;
        // A mode without an id still takes its place as an empty string, so an unexpected one
        // makes the list comparison fail instead of vanishing.
        for (const PaymentMode &m : model->payModes) ids.push_back(m.id.value_or(QString()));
        return ids;
    }

    std::shared_ptr<PaymentArgs> args;
    PaymentSettings settings;
    std::vector<DishOrderPojo> lines{cartLine("1", "1", "200")};
    std::unique_ptr<PaymentModel> model;
    FakeBillingScreen screen;
};

// Feeds the same three stored modes to buildPayModes under different settings and compares the
// resulting ids in order. The model adds split as id 0 and the wallet as id -6 behind the stored
// modes.
TEST_F(Model, OfferedModesFollowOutletAndSale)
{
    const std::vector<PaymentMode> stored{payMode("1", "Cash"), payMode("2", "Card")};
    PaymentMode fcWallet = payMode("9", "Court wallet");
    // payMode sets this flag to no, so this is the one stored mode marked as a food court wallet.
    // It is what remains of the stored modes in a food court (outlet type 5) that does not allow
    // other modes.
    fcWallet.fcWalletType = QStringLiteral("yes");
    struct Case {
        const char *name;
        const char *action;
        const char *outletType;
        bool allowOther, split, wallet, membership;
        std::vector<QString> ids;
    };
    // With split and wallet both on, a plain take-away gets 0 and -6 added. A membership card
    // takes away just the 0, and delivery takes away both. Outlet type 5 without other modes loses
    // 1, 2 and the split, but keeps 9 and the wallet.
    const std::vector<Case> cases{
        {"plain shop", "takeaway", "1", false, false, false, false, {"1", "2", "9"}},
        {"split and wallet", "takeaway", "1", false, true, true, false, {"1", "2", "9", "0", "-6"}},
        {"membership card: no split", "takeaway", "1", false, true, true, true, {"1", "2", "9", "-6"}},
        {"delivery: neither split nor wallet", "delivery", "1", false, true, true, false, {"1", "2", "9"}},
        {"food court without other modes", "takeaway", "5", false, true, true, false, {"9", "-6"}},
        {"food court with other modes", "takeaway", "5", true, true, false, false, {"1", "2", "9", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        args->action = QString::fromLatin1(c.action);
        // The args are shared by all cases, so the card of an earlier case has to be removed
        // before this one decides about its own.
        args->cardMembership.reset();
        if (c.membership) args->cardMembership = CustomerPojo{};
        settings.outletType = QString::fromLatin1(c.outletType);
        settings.allowOtherPaymentMode = c.allowOther;
        settings.splitStatus = c.split;
        // Status and settings are switched together, so the cases cover the wallet being fully on
        // or fully off, not one switch without the other.
        settings.walletStatus = settings.walletSettings = c.wallet ? QStringLiteral("enable") : QString();
        settings.walletName = QStringLiteral("Wallet");
        makeModel();
        std::vector<PaymentMode> all = stored;
        all.push_back(fcWallet);
        model->buildPayModes(all);
        EXPECT_EQ(modeIds(), c.ids);
        // The wallet comes last and carries the name from the settings. Delivery is excluded
        // because its case has the wallet switched on and still must not offer it.
        if (c.wallet && args->action != "delivery") EXPECT_EQ(model->payModes.back().type, "Wallet");
    }
}

// The order time a dialog gives the sale: its first punched line's, else
// the dialog's own; a sale whose hand-over to the LAN master went
// unanswered keeps the time it went with, in every later dialog.
TEST_F(Model, AnUnansweredHandOverKeepsItsOrderTime)
{
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))};
    // The clock has to stand still, because the first case compares the dialog's own time with
    // exactly 12:00:00.
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    PlaceOrderGlobals::startNewSale();
    const QDateTime handedOver(QDate(2026, 12, 14), QTime(11, 58, 0));
    const QDateTime punched(QDate(2026, 12, 14), QTime(11, 50, 0));
    struct Case {
        const char *name;
        bool stamped;    // the line carries its added-at stamp
        bool unanswered; // the sale's hand-over went unanswered
        QDateTime expected;
    };
    const Case cases[] = {
        {"rebuilt line, fresh sale", false, false, QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))},
        {"rebuilt line, unanswered hand-over", false, true, handedOver},
        {"punched line, fresh sale", true, false, punched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
        // The loop works on the current sale throughout, so the unanswered try of the second case
        // must be dropped before the third.
        sale->unsettled.reset();
        if (c.unanswered) {
            sale->unsettled = SaleIdentity::UnsettledTry{SaleRouter::kLanRoad, Json::object(), {}, {}};
            // The reset above does not touch this time. In the third case it is still 11:58, yet
            // 11:50 is expected, because without an unsettled try the punched line decides.
            sale->lanOrderTime = handedOver;
        }
        lines.front().addedAt.reset();
        // The stamp is kept as text holding the milliseconds since the epoch, and readOrderTime
        // has to turn it back into 11:50:00.
        if (c.stamped) lines.front().addedAt = QString::number(punched.toMSecsSinceEpoch());
        makeModel();
        model->readOrderTime();
        EXPECT_EQ(model->orderTime, c.expected);
    }
    // Sale and clock are both global. The clock is a local of this test, so it must be uninstalled
    // before it goes out of scope, and a new sale keeps the hand-over time from reaching later
    // tests.
    PlaceOrderGlobals::startNewSale();
    Clock::install(nullptr);
}

// chooseDefaultMode picks from the modes that buildPayModes left, so the two calls must come in
// this order.
TEST_F(Model, DefaultModeIsCashOrTheSetting)
{
    struct Case {
        const char *name;
        std::vector<PaymentMode> modes;
        const char *setting;
        const char *chosen; // nullptr: none
    };
    // Without a setting, CASH is found in second place whatever its case. A setting of 2 beats
    // cash. A setting of 7 that is not offered chooses nothing and does not fall back to cash,
    // although cash is there.
    const std::vector<Case> cases{
        {"cash by name, any case", {payMode("2", "Card"), payMode("1", "CASH")}, "", "1"},
        {"the stored default", {payMode("1", "Cash"), payMode("2", "Card")}, "2", "2"},
        {"no cash, no default", {payMode("2", "Card")}, "", nullptr},
        {"default not offered", {payMode("1", "Cash")}, "7", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.defaultPaymentMode = QString::fromLatin1(c.setting);
        makeModel();
        model->buildPayModes(c.modes);
        model->chooseDefaultMode();
        if (c.chosen) {
            // The fatal check stops the test here, because the next line reads through the
            // optional.
            ASSERT_TRUE(model->selMode);
            EXPECT_EQ(model->selMode->id, c.chosen);
        } else {
            EXPECT_FALSE(model->selMode);
        }
    }
}

// Two results are checked apart: the list of types to choose from, which may be empty, and the
// type already chosen, which is set even when there is no list.
TEST_F(Model, OrderTypeChoices)
{
    struct Case {
        const char *name;
        const char *action, *business, *dineinOption;
        bool printOrderType, tarvellon;
        QStringList types;
        const char *chosen;
    };
    // The list appears here for business types 1 and 3 with the print switch on and no tarvellon
    // client; changing any one of these empties it. The setting take_away becomes the type
    // txt_take_away, delivery keeps its own name, and a dine-in sale ends with an empty type.
    const std::vector<Case> cases{
        {"choice, take away preset", "takeaway", "1", "take_away", true, false, {"txt_take_away", "dinein"}, "txt_take_away"},
        {"choice, dine-in preset", "takeaway", "3", "dinein", true, false, {"txt_take_away", "dinein"}, "dinein"},
        {"switch off", "takeaway", "1", "take_away", false, false, {}, "txt_take_away"},
        {"other business", "takeaway", "2", "take_away", true, false, {}, "txt_take_away"},
        {"tarvellon client", "takeaway", "1", "take_away", true, true, {}, "txt_take_away"},
        {"delivery", "delivery", "1", "", true, false, {}, "delivery"},
        {"dine-in has none", "dinein", "1", "", true, false, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        args->action = QString::fromLatin1(c.action);
        settings.businessType = QString::fromLatin1(c.business);
        settings.defaultDineinOption = QString::fromLatin1(c.dineinOption);
        settings.printOrderType = c.printOrderType;
        makeModel();
        model->chooseOrderType(c.tarvellon);
        EXPECT_EQ(model->orderTypes, c.types);
        EXPECT_EQ(model->orderType, c.chosen);
    }
}

// restoreDelivery reads the stored order back into the dialog's fields. It needs the payment modes
// built beforehand, since it has to find the stored mode among them.
TEST_F(Model, StoredDeliveryOrderIsRestored)
{
    args->action = QStringLiteral("delivery");
    args->deliveryUpdate = true;
    // A discountable gross of 100 makes the stored 10 percent come out as an amount of 10.
    screen.discountableGross = 100;
    // This differs from the stored 20 on purpose: an updated order must show 20, and the new order
    // at the end of the test must show 15.
    settings.packagingCharge = QStringLiteral("15");
    makeModel();
    model->buildPayModes({payMode("1", "Cash"), payMode("2", "Card")});
    model->chooseDefaultMode();

    SendOrderPojo stored;
    stored.packagingCharge = QStringLiteral("20");
    stored.deliveryCharge = QStringLiteral("30");
    stored.isAdvanceOrder = QStringLiteral("yes");
    stored.deliveryPickTime = QStringLiteral("2026-12-20 18:30:00");
    // The stored value takeaway is a delivery type here and comes back as pick_up in the dialog.
    stored.deliveryType = QStringLiteral("takeaway");
    stored.partPaymentFlag = QStringLiteral("yes");
    // The part payment names mode 2 while the order itself names mode 1. The part payment wins.
    stored.partPaymentAmt = QStringLiteral(R"([{"payment_mode":"2","amount":"50.00"}])");
    stored.payMode = QStringLiteral("1");
    stored.discount = QStringLiteral(R"({"discount_per":"10"})");
    model->restoreDelivery(stored);
    EXPECT_EQ(model->text(PaymentModel::Field::packaging), "20");
    EXPECT_EQ(model->text(PaymentModel::Field::deliveryCharge), "30");
    EXPECT_EQ(model->deliveryWhen, "advance_order");
    // The stored text is year first with seconds; the dialog shows day first without them.
    EXPECT_EQ(model->advanceTimeText, "20/12/2026 18:30");
    EXPECT_EQ(model->deliveryType, "pick_up");
    ASSERT_TRUE(model->selMode);
    EXPECT_EQ(model->selMode->id, "2"); // the part payment's mode
    EXPECT_EQ(model->discountType, "per");
    EXPECT_EQ(model->discountPer, "10");
    // A stored 10 percent is not a custom discount, whereas the 12 percent in the cases below is.
    EXPECT_FALSE(model->customDiscount);
    EXPECT_EQ(model->text(PaymentModel::Field::disPer), "10");
    EXPECT_DOUBLE_EQ(model->dis_amt, 10);

    struct Case {
        const char *discount;
        const char *type, *per, *amountText;
        bool custom;
    };
    // An empty percentage lets the amount of 40 count instead. The plain text 0 is no JSON object
    // and must be read as no discount, with type, percentage and amount all left empty.
    const std::vector<Case> cases{
        {R"({"discount_per":"12"})", "per", "12", "", true},
        {R"({"discount_per":"","discount_amount":"40"})", "amount", "", "40", false},
        {"0", "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.discount);
        // A new model for each case, so that a discount restored by the case before cannot show up
        // in this one.
        makeModel();
        stored.discount = QString::fromLatin1(c.discount);
        model->restoreDelivery(stored);
        EXPECT_EQ(model->discountType, c.type);
        EXPECT_EQ(model->discountPer, c.per);
        EXPECT_EQ(model->text(PaymentModel::Field::disAmt), c.amountText);
        EXPECT_EQ(model->customDiscount, c.custom);
    }
    // A new delivery order: the settings' packaging charge, order now, delivery.
    args->deliveryUpdate = false;
    // The stored order is passed in again, but with deliveryUpdate off its values are ignored:
    // packaging is the 15 from the settings, not 20.
    makeModel();
    model->restoreDelivery(stored);
    EXPECT_EQ(model->text(PaymentModel::Field::packaging), "15");
    EXPECT_EQ(model->deliveryWhen, "btn_order_now");
    EXPECT_EQ(model->deliveryType, "delivery");
}

TEST_F(Model, DiscountEntriesAreCapped)
{
    // Gross and base differ so that the result tells which one was used: 10 percent gives 20 from
    // the gross and 18 from the base.
    screen.discountableGross = 200;
    screen.discountableBase = 180;
    model->tapDiscountSegment(QStringLiteral("per"));
    model->tapDiscountChip(QStringLiteral("10"));
    // 10 percent of 200 is 20, which leaves 180 to pay.
    EXPECT_DOUBLE_EQ(model->dis_amt, 20);
    EXPECT_DOUBLE_EQ(model->discountPercent, 10);
    EXPECT_DOUBLE_EQ(model->grandTotal, 180);
    // The chosen chip again removes it.
    model->tapDiscountChip(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(model->dis_amt, 0);
    EXPECT_DOUBLE_EQ(model->grandTotal, 200);
    // Above 100 % is held at 100.
    model->setText(PaymentModel::Field::disPer, QStringLiteral("150"));
    // The cap is written back into the field as well, so text and amount agree: 150 becomes 100
    // percent, which is the whole 200.
    EXPECT_EQ(model->text(PaymentModel::Field::disPer), "100");
    EXPECT_DOUBLE_EQ(model->dis_amt, 200);
    // Amount: above the base becomes the base; the old percentage no longer counts.
    model->tapDiscountSegment(QStringLiteral("amount"));
    EXPECT_DOUBLE_EQ(model->dis_amt, 0);
    // Changing the segment leaves the typed percentage in its field; it merely stops counting, so
    // the discount is 0 until an amount is entered.
    EXPECT_EQ(model->text(PaymentModel::Field::disPer), "100");
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("250"));
    // 250 is above the discountable 200 and is replaced by the text of that number, with one
    // decimal. Measured against the same 200, this is 100 percent.
    EXPECT_EQ(model->text(PaymentModel::Field::disAmt), "200.0");
    EXPECT_DOUBLE_EQ(model->dis_amt, 200);
    EXPECT_DOUBLE_EQ(model->discountPercent, 100);
    // Prices without tax: the percentage is of the taxable base.
    settings.discountWithoutTax = true;
    // The tax setting is handed over in makeModel, so the model has to be built again before the
    // percentage is taken from 180.
    makeModel();
    model->tapDiscountSegment(QStringLiteral("per"));
    model->tapDiscountChip(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(model->dis_amt, 18);
    // No discountable line: every amount is replaced by 0.0.
    screen.discountableGross = screen.discountableBase = 0;
    model->tapDiscountSegment(QStringLiteral("amount"));
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("30"));
    EXPECT_EQ(model->text(PaymentModel::Field::disAmt), "0.0");
    EXPECT_DOUBLE_EQ(model->dis_amt, 0);
}

// Fifteen percent of 1000 would be 150, but the offer's maximum holds it at 50. The percentage is
// then worked back from the capped amount, 50 of 1000 being 5.
TEST_F(Model, OfferPercentageStopsAtItsMaximum)
{
    screen.discountableGross = 1000;
    lines = {cartLine("1", "1", "1000")};
    makeModel();
    DiscountPojo offer;
    offer.id = QStringLiteral("4");
    offer.name = QStringLiteral("Fifteen off");
    offer.discountType = QStringLiteral("percentage");
    offer.discountPercentage = QStringLiteral("15");
    offer.maxAmtDiscount = QStringLiteral("50");
    model->discounts = {offer};
    EXPECT_EQ(model->tapOffer(0), PaymentModel::OfferTap::done);
    EXPECT_DOUBLE_EQ(model->dis_amt, 50);
    EXPECT_DOUBLE_EQ(model->discountPercent, 5);
    EXPECT_DOUBLE_EQ(model->grandTotal, 950);
    // Tapped again: no offer and no bill discount.
    model->tapOffer(0);
    EXPECT_FALSE(model->selDiscount);
    EXPECT_DOUBLE_EQ(model->dis_amt, 0);
    EXPECT_DOUBLE_EQ(model->grandTotal, 1000);
}

// Walks one model through four kinds of offer in turn, so each tap also shows what it does to the
// choice left by the tap before.
TEST_F(Model, OfferKinds)
{
    screen.discountableGross = 200;
    DiscountPojo amount;
    amount.id = QStringLiteral("1");
    amount.discountType = QStringLiteral("amount");
    amount.discountAmt = QStringLiteral("30");
    DiscountPojo freeNoItems;
    freeNoItems.id = QStringLiteral("2");
    freeNoItems.discountType = QStringLiteral("free_items");
    DiscountPojo free = freeNoItems;
    free.id = QStringLiteral("3");
    // The free items are given as a comma-separated list of dish ids; the offer it was copied from
    // has none.
    free.itemId = QStringLiteral("11,12");
    DiscountPojo other;
    other.id = QStringLiteral("5");
    other.discountType = QStringLiteral("complementary");
    model->discounts = {amount, freeNoItems, free, other};
    // An amount offer shows its amount on the badge, a free-item offer shows Free, and a kind
    // without a number of its own shows Off.
    EXPECT_EQ(PaymentModel::offerBadge(amount), "30");
    EXPECT_EQ(PaymentModel::offerBadge(free), "Free");
    EXPECT_EQ(PaymentModel::offerBadge(other), "Off");

    model->tapOffer(0);
    EXPECT_DOUBLE_EQ(model->dis_amt, 30);
    // The answer is done although nothing gets chosen, and the amount offer selected just before
    // is gone too.
    EXPECT_EQ(model->tapOffer(1), PaymentModel::OfferTap::done);
    EXPECT_FALSE(model->selDiscount); // nothing to give away
    // With items to give away the offer is not finished by the tap. The caller has to let the user
    // pick and report the result through freeItemPicked with the same index.
    EXPECT_EQ(model->tapOffer(2), PaymentModel::OfferTap::pickFreeItem);
    model->freeItemPicked(2, std::nullopt); // picker closed, nothing chosen before
    EXPECT_FALSE(model->selDiscount);
    model->tapOffer(2);
    DishPojo item;
    item.dishname = QStringLiteral("Cookie");
    model->freeItemPicked(2, item);
    ASSERT_TRUE(model->selDiscount && model->selDiscount->freeItem);
    // Removing the item must clear both places that hold it: the selected offer and the entry in
    // the list of offers.
    model->removeFreeItem();
    EXPECT_FALSE(model->selDiscount);
    EXPECT_FALSE(model->discounts[2].freeItem);
    model->setText(PaymentModel::Field::disPer, QStringLiteral("5"));
    model->tapOffer(3);
    // Choosing an offer empties a percentage typed by hand before it.
    EXPECT_EQ(model->text(PaymentModel::Field::disPer), "");
}

// The charges build on each other. Service is 10 percent of 500, so 50; packaging adds 20; the
// card's 2 percent is then taken from 570, which is 11.40. The total is 581.40.
TEST_F(Model, ServicePackagingAndModeCharges)
{
    lines = {cartLine("1", "1", "500")};
    settings.serviceChargeOn = true;
    settings.packTakeaway = true;
    settings.paymentWiseCharges = QStringLiteral("enable");
    makeModel();
    model->orderType = QStringLiteral("txt_take_away");
    model->payModes = {payMode("1", "Card", "2")};
    model->setText(PaymentModel::Field::packaging, QStringLiteral("20"));
    model->tapServiceSegment(QStringLiteral("per"));
    model->tapServiceChip(QStringLiteral("10"));
    model->tapPayMode(0);
    EXPECT_EQ(model->money.fmt(model->serviceChargeAmt), "50.00");
    EXPECT_EQ(model->money.fmt(model->ptCharge), "11.40");
    EXPECT_DOUBLE_EQ(model->grandTotal, 581.40);
    // Dine-in drops the packaging charge; back to take-away counts it again.
    model->tapOrderType(QStringLiteral("txt_take_away"));
    // Tapping the chosen order type again takes it off, and the packaging goes with it. The mode
    // charge follows: 2 percent of 550 is 11, so the total is 561.
    EXPECT_FALSE(model->packagingFieldShown());
    EXPECT_DOUBLE_EQ(model->grandTotal, 561);
    model->tapOrderType(QStringLiteral("txt_take_away"));
    EXPECT_DOUBLE_EQ(model->grandTotal, 581.40);
    // Switching the service charge to an empty amount gives 0.
    model->tapServiceSegment(QStringLiteral("amount"));
    EXPECT_DOUBLE_EQ(model->serviceChargeAmt, 0);
    // Unlike the discount segment, switching the service segment empties the percentage text.
    EXPECT_EQ(model->text(PaymentModel::Field::scPer), "");
}

// Uses an odd total first, so that the exact amount and the whole amount are two different chips,
// and a whole total later, where they are the same.
TEST_F(Model, CashChipsAndChange)
{
    lines = {cartLine("1", "1", "37.25")};
    makeModel();
    model->payModes = {payMode("1", "Cash")};
    model->tapPayMode(0);
    ASSERT_DOUBLE_EQ(model->grandTotal, 37.25);
    // amountchip is a coroutine, so testenv::run drives it to its end and hands back the list that
    // buildAmountChips works on.
    const QStringList extra = testenv::run(WeightHelper().amountchip(nullptr, model->grandTotal));
    model->buildAmountChips(extra);
    const QStringList expected{"37.25", "37.00", "40.00", "50.00", "60.00", "70.00", "80.00", "90.00", "100.00",
                               "150.00", "200.00", "250.00", "300.00", "500.00", "2000.00", "CUSTOM"};
    EXPECT_EQ(model->amountChips, expected);
    // A whole total gives one chip for both.
    lines = {cartLine("1", "1", "120")};
    // Recalculates the total from the replaced line; without it the chips would still be built for
    // 37.25.
    model->setDiscount();
    model->buildAmountChips(testenv::run(WeightHelper().amountchip(nullptr, model->grandTotal)));
    EXPECT_EQ(model->amountChips.mid(0, 3), (QStringList{"120.00", "150.00", "200.00"}));
    // Tendering less shows a negative change.
    EXPECT_FALSE(model->tapAmountChip(QStringLiteral("150.00")));
    // Tendering 150 for a total of 120 gives back 30, and the 100 typed next leaves 20 missing.
    EXPECT_DOUBLE_EQ(model->changeAmt, 30);
    model->setText(PaymentModel::Field::cash, QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(model->changeAmt, -20);
    // An amount chip answers false and CUSTOM answers true, which tells the caller that an amount
    // still has to be entered. The tendered text is emptied for it.
    EXPECT_TRUE(model->tapAmountChip(QStringLiteral("CUSTOM")));
    EXPECT_TRUE(model->customAmount);
    EXPECT_EQ(model->text(PaymentModel::Field::cash), "");
    // The chosen mode tapped again: no mode, no cash area.
    model->tapPayMode(0);
    EXPECT_FALSE(model->selMode);
    EXPECT_FALSE(model->cashAreaShown());
    EXPECT_EQ(model->mainButtonGuard(false), "empty_payment_mode");
}

// Having no mode does not hide the button; partialGuard reports that case when the button is used.
// An IGST sale hides it even for cash.
TEST_F(Model, FooterPartialButton)
{
    PaymentMode fcWallet = payMode("12", "FC Wallet");
    fcWallet.fcWalletType = QStringLiteral("yes");
    struct Case {
        const char *name;
        std::optional<PaymentMode> mode;
        bool igst;
        bool shown;
    };
    const std::vector<Case> cases{
        {"no mode", std::nullopt, false, true},
        {"cash", payMode("1", "Cash"), false, true},
        {"wallet", payMode("-6", "Wallet"), false, false},
        {"split", payMode("0", "Split"), false, false},
        {"foc any case", payMode("8", "Foc"), false, false},
        {"rnpl", payMode("9", "RNPL"), false, false},
        {"food-court wallet", fcWallet, false, false},
        {"igst sale", payMode("1", "Cash"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are set directly, because partialButtonShown decides from the model's present
        // state and needs no rebuild.
        model->selMode = c.mode;
        model->igstChosen = c.igst;
        EXPECT_EQ(model->partialButtonShown(), c.shown);
    }
}

TEST_F(Model, PartPaymentMustBeAboveZeroAndBelowTheTotal)
{
    // Works out the total of 200 from the cart, against which the amounts below are measured.
    model->setDiscount();
    // Mode and order type are filled in so that the amount is what decides. With the mode missing
    // the guard answers empty_payment_mode, as the end of this test shows.
    model->selMode = payMode("1", "Cash");
    model->orderType = QStringLiteral("txt_take_away");
    struct Case {
        const char *amount;
        const char *error;
    };
    // Both ends are excluded: 0 and 200 are refused, 199.99 is accepted. A lone dot is no number,
    // and 0.001 is above zero but vanishes at two decimals.
    const std::vector<Case> cases{
        {"0", "partial_amount_invalid"},      {".", "partial_amount_invalid"},   {"", "partial_amount_invalid"},
        {"0.001", "partial_amount_invalid"},  {"200", "partial_amount_invalid"}, {"250", "partial_amount_invalid"},
        {"199.99", ""},                       {"50", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(model->partialGuard(QString::fromLatin1(c.amount)), c.error);
    }
    model->setPartArray(QStringLiteral("50"), QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
    ASSERT_TRUE(model->partArray);
    EXPECT_EQ(model->partArray->front().dump(),
              R"({"payment_mode":"1","payment_mode_text":"Cash","amount":"50.00","paid_at":"2026-12-14 09:05:00"})");
    // Once a part is recorded, the gateway is asked for the part of 50 and not for the total of
    // 200.
    EXPECT_DOUBLE_EQ(model->payableForGateway(), 50);
    model->selMode.reset();
    EXPECT_EQ(model->partialGuard(QStringLiteral("50")), "empty_payment_mode");
}

// manualDiscountBeyondOffers compares the discount in force with what the offers account for. The
// test goes from no discount, through an offer alone, to discounts added by hand.
TEST_F(Model, DiscountPinIsAskedForWhatTheOffersDoNotGive)
{
    screen.discountableGross = 200;
    DiscountPojo offer;
    offer.id = QStringLiteral("4");
    offer.discountType = QStringLiteral("percentage");
    offer.discountPercentage = QStringLiteral("10");
    model->discounts = {offer};
    model->setDiscount();
    EXPECT_FALSE(model->manualDiscountBeyondOffers()); // no discount at all
    model->tapOffer(0);
    EXPECT_DOUBLE_EQ(model->discountTotal, 20);
    EXPECT_FALSE(model->manualDiscountBeyondOffers()); // the offer alone
    // A larger amount typed over the applied offer needs the PIN.
    model->tapDiscountSegment(QStringLiteral("amount"));
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("60"));
    // The offer stays selected while 60 is typed over its 20, so a selected offer alone is not
    // enough to skip the PIN.
    ASSERT_TRUE(model->selDiscount);
    EXPECT_DOUBLE_EQ(model->discountTotal, 60);
    EXPECT_TRUE(model->manualDiscountBeyondOffers());
    // Without offers any discount needs it.
    makeModel();
    model->tapDiscountSegment(QStringLiteral("amount"));
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("5"));
    EXPECT_TRUE(model->manualDiscountBeyondOffers());
    // An item offer on the cart covers its own line discount, not a bill discount on top.
    args->offerId = QStringLiteral("77");
    lines = {cartLine("1", "1", "200")};
    // The 25 sits on the cart line and the offer id in the args explains it, so no PIN is needed.
    // The 10 typed later is a bill discount that this offer does not cover.
    lines[0].totDiscount = QStringLiteral("25");
    makeModel();
    model->setDiscount();
    EXPECT_DOUBLE_EQ(model->discountTotal, 25);
    EXPECT_FALSE(model->manualDiscountBeyondOffers());
    model->tapDiscountSegment(QStringLiteral("amount"));
    model->setText(PaymentModel::Field::disAmt, QStringLiteral("10"));
    EXPECT_TRUE(model->manualDiscountBeyondOffers());
}

// A gateway is found by comparing the chosen mode's id with the stored settings, in a fixed order
// of gateways.
TEST_F(Model, FirstGatewaySettingWins)
{
    model->selMode = payMode("3", "QR");
    EXPECT_FALSE(model->gatewayFor());
    KeyConst::saveString("nmi_paymode", QStringLiteral("3"));
    KeyConst::saveString("mosambee_paymode", QStringLiteral("3"));
    ASSERT_TRUE(model->gatewayFor());
    EXPECT_EQ(*model->gatewayFor(), std::make_pair(QString("nmi"), QString("nmi")));
    // Saved last and still chosen ahead of the two saved before it, so the order of saving plays
    // no part. The second half of the pair names the variant, here the card machine.
    KeyConst::saveString("bharatpe_paymode_cm", QStringLiteral("3"));
    EXPECT_EQ(*model->gatewayFor(), std::make_pair(QString("bharatpe"), QString("card_machine")));
    model->selMode.reset();
    EXPECT_FALSE(model->gatewayFor());
}

TEST_F(Model, Icons)
{
    // Credit Note and Credit Card share a word, as do Net Banking and Bank Transfer, yet each has
    // its own icon, so one shared word must not decide. A name that fits nothing gets the plain
    // payment icon.
    const std::vector<std::pair<const char *, const char *>> modes{
        {"Credit Note", "book"},        {"Credit Card", "credit_card"}, {"Net Banking", "language"},
        {"Cash", "payments"},           {"PhonePe", "smartphone"},      {"Bank Transfer", "account_balance"},
        {"Gift voucher", "confirmation_number"}, {"RNPL", "book"},      {"Other", "payment"},
    };
    for (const auto &[name, icon] : modes) EXPECT_EQ(PaymentModel::pmIcon(QString::fromLatin1(name)), icon) << name;
    EXPECT_EQ(PaymentModel::otIcon(QStringLiteral("Take Away")), "takeout_dining");
    EXPECT_EQ(PaymentModel::otIcon(QStringLiteral("Dine In")), "table_restaurant");
    EXPECT_EQ(PaymentModel::dtIcon(QStringLiteral("Pick Up")), "delivery_dining");
    EXPECT_EQ(SplitModel::pmIcon(QStringLiteral("UPI QR")), "qr_code");
}

// The order number alone marks such an order. The bill offer passed in would otherwise be a normal
// one, and tapping pick_up leaves the type at delivery.
TEST_F(Model, MirvoOrdersGetNoOffersAndKeepDeliveryChoices)
{
    args->orderNo = QStringLiteral("MIRVO-77");
    args->action = QStringLiteral("delivery");
    makeModel();
    PaymentModel::OfferSources src;
    DiscountPojo d;
    d.id = QStringLiteral("1");
    src.billOffers = {d};
    model->setDiscountChip(src);
    EXPECT_TRUE(model->discounts.empty());
    EXPECT_FALSE(model->showDiscount);
    model->restoreDelivery(std::nullopt);
    model->tapDeliveryType(QStringLiteral("pick_up"));
    EXPECT_EQ(model->deliveryType, "delivery");
}

TEST_F(Model, ReeloWithoutCouponTakesItsValueAsAnAmount)
{
    // There is no coupon in this data. The value of 40 is therefore taken as an amount even though
    // its type says percentage; 40 percent of 200 would have been 80.
    args->reeloCust = Json::parse(R"({"phone":"98","name":"Ann","discount_type":"percentage","discount_value":"40"})");
    screen.discountableGross = 200; // the line takes a discount, with no tax: 40 off is a discount of 40
    makeModel();
    PaymentModel::OfferSources src;
    DiscountPojo reelo;
    reelo.id = QStringLiteral("r");
    reelo.type = QStringLiteral("reelo_offer");
    src.reelo = {reelo};
    model->setDiscountChip(src);
    // No offer is tapped in this test: setDiscountChip selects the reelo offer by itself.
    ASSERT_TRUE(model->selDiscount);
    EXPECT_EQ(model->selDiscount->discountAmt, "40");
    EXPECT_EQ(model->text(PaymentModel::Field::disAmt), "40");
}

// A split of 100 over two rows, with cash and card to choose from.
class Split : public ::testing::Test {
protected:
    SplitModel split{QStringLiteral("100"), CustomerPojo{}, {payMode("1", "Cash"), payMode("2", "Card")}, 2};
    // Returns the key itself as its translation, so the expected errors can be written as keys.
    std::function<QString(const QString &)> tr = [](const QString &k) { return k; };
};

// typeAmount answers whether it had to change the entry. 70 fits; 50 does not, because 30 are
// left, so it becomes 30.0. Row 0 is then measured against the other row alone: 120 becomes 70.0.
TEST_F(Split, RowsCannotExceedWhatIsLeft)
{
    ASSERT_EQ(split.rows.size(), 2u);
    EXPECT_FALSE(split.typeAmount(0, QStringLiteral("70")));
    EXPECT_TRUE(split.typeAmount(1, QStringLiteral("50")));
    EXPECT_EQ(split.rows[1].amount, "30.0");
    EXPECT_DOUBLE_EQ(split.remaining(), 0);
    EXPECT_TRUE(split.typeAmount(0, QStringLiteral("120")));
    EXPECT_EQ(split.rows[0].amount, "70.0");
}

TEST_F(Split, ChargeChecksTheSumInMinorUnits)
{
    struct Case {
        const char *total, *a, *b;
        const char *error; // "" accepted
        size_t parts;
    };
    // 10.1 and 10.2 have no exact binary form, so their sum is compared in minor units: 1010 and
    // 1020 make 2030. With 30 and 50 the message names the missing 20. A row of 0 or with no text
    // is left out of the parts.
    const std::vector<Case> cases{
        {"100", "60", "40", "", 2},
        {"20.3", "10.1", "10.2", "", 2},
        {"100", "30", "50", "20.0 txt_amount_remaining", 0},
        {"100", "100", "0", "", 1},
        {"100", "100", "", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + "+" + c.b);
        SplitModel s(QString::fromLatin1(c.total), CustomerPojo{}, {payMode("1", "Cash"), payMode("2", "Card")}, 2);
        // Writes to the rows directly and so passes by the cap in typeAmount; charge has to check
        // the sum on its own.
        s.rows[0].amount = QString::fromLatin1(c.a);
        s.rows[1].amount = QString::fromLatin1(c.b);
        // The arguments are the row and the index of the mode, so the second row is paid by card.
        s.chooseMode(1, 1);
        QString error;
        const auto parts = s.charge(false, tr, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(parts ? parts->size() : 0u, c.parts);
    }
    split.rows[0].amount = QStringLiteral("60");
    split.rows[1].amount = QStringLiteral("40");
    split.chooseMode(1, 1);
    QString error;
    const auto parts = split.charge(false, tr, error);
    ASSERT_TRUE(parts);
    EXPECT_EQ((*parts)[0].splitAmount, "60.00");
    EXPECT_EQ((*parts)[1].paymentMode, "2");
    // A too large sum that got past the row cap (rows edited in turn).
    split.rows[0].amount = QStringLiteral("80");
    // 80 and 40 make 120, which is more than the 100 to be split.
    EXPECT_FALSE(split.charge(false, tr, error));
    EXPECT_EQ(error, "invalid_split");
}

TEST_F(Split, CustomerDetailsWhenAsked)
{
    CustomerPojo c;
    c.name = QStringLiteral("Ravi");
    // A phone number of blanks has to count as missing.
    c.phoneNo = QStringLiteral("  ");
    SplitModel s(QStringLiteral("50"), c, {payMode("1", "Cash")}, 2);
    s.rows[0].amount = QStringLiteral("10"); // not the whole: the customer is checked first
    QString error;
    EXPECT_FALSE(s.charge(true, tr, error));
    EXPECT_EQ(error, "empty_cust_detail");
    s.rows[0].amount = QStringLiteral("50");
    // The same customer is accepted when the details are not asked for, and the name still goes
    // into the part.
    const auto parts = s.charge(false, tr, error);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->front().custName, "Ravi");
    // Two removals on two rows leave one: the last row stays.
    s.removeLast();
    s.removeLast();
    EXPECT_EQ(s.rows.size(), 1u);
}

} // namespace
