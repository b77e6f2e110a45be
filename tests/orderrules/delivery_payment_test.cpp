// The settlement of a delivery order: modes (wallet among them), cash
// rounding per mode, part payments, gateways and the result map.

#include "order_fixture.h"
#include "rules/delivery_payment.h"

#include <gtest/gtest.h>

using namespace orderfix;

namespace {

const QDateTime kAt(QDate(2026, 12, 14), QTime(18, 5, 9));

// Both switches are off unless a test asks for them, so wallet and rounding cannot slip into a
// test about something else.
DeliveryPayment::Settings settings(bool walletOn = false, bool roundOn = false)
{
    DeliveryPayment::Settings s;
    s.walletOn = walletOn;
    s.roundOn = roundOn;
    s.walletName = QStringLiteral("Demo Wallet");
    s.onlinePlatforms = {QStringLiteral("bifrost"), QStringLiteral("urban_piper"), QStringLiteral("werafood"),
                         QStringLiteral("zomato")};
    return s;
}

// The rule handed to DeliveryPayment directly. It is separate from the rounding text that
// roundToWhole() saves, and the two may differ, as in the second rounding row below.
RoundRule rule(double interval, int tag)
{
    RoundRule r;
    r.enabled = true;
    r.interval = interval;
    r.tag = tag;
    return r;
}

// Cash alone has its rounding switch on; Card and UPI get "off" from mode(), which the rounding
// tests rely on.
std::vector<PaymentMode> stored() { return {mode("1", "Cash", "on"), mode("2", "Card"), mode("3", "UPI")}; }

// tapMode() takes a position, not an id, and setModes() may drop or add modes. So look the
// position up after setModes() and again for each DeliveryPayment.
size_t indexOf(const DeliveryPayment &p, const char *id)
{
    for (size_t i = 0; i < p.modes().size(); ++i)
        if (p.modes()[i].id == QString::fromLatin1(id)) return i;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
    // needed; the test goes on with the first mode.
    ADD_FAILURE() << "no mode " << id;
    return 0;
}

} // namespace

TEST(DeliveryPayment, WalletOnlyForTheOutletsOwnChannels)
{
    struct Row {
        const char *type;
        bool walletOn;
        bool offered;
    };
    // "customer_app" is not among the onlinePlatforms of settings() and still gets no wallet, so
    // that list alone does not decide. An order with an empty type counts as the outlet's own.
    const Row rows[] = {{"delivery", true, true},   {"delivery", false, false}, {"customer_app", true, false},
                        {"zomato", true, false},    {"bifrost", true, false},   {"", true, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        DeliveryPayment p(order(Json{{"order_type", row.type}, {"grand_total", "100"}}), 0, settings(row.walletOn),
                          RoundRule::disabled(), fmt2());
        p.setModes(stored());
        // The wallet is recognised by its id "-6" and stands after the stored modes; its name
        // comes from the settings.
        const bool last = p.modes().back().id == QStringLiteral("-6");
        EXPECT_EQ(last, row.offered);
        if (row.offered) {
            EXPECT_EQ(p.modes().back().type, "Demo Wallet");
        }
    }
}

TEST(DeliveryPayment, PartPaidOrderPaysWhatIsDue)
{
    // 60 of the 100 is paid and 40 is due. The order's own "amount" of 84.75 agrees with neither
    // figure, so it would show at once if payable() or the new part took it up.
    const Json o{{"order_type", "delivery"}, {"grand_total", "100"}, {"pay_mode", "-2"}, {"amount", "84.75"},
                 {"part_payment_flag", "yes"},
                 {"part_payment_amt", R"([{"payment_mode":"2","payment_mode_text":"Card","amount":"60.00","paid_at":"2026-12-14 12:00:00"}])"}};
    DeliveryPayment p(order(o), 40, settings(), RoundRule::disabled(), fmt2());
    p.setModes(stored());
    EXPECT_TRUE(p.partPaymentMode());
    EXPECT_DOUBLE_EQ(p.payable(), 40);
    EXPECT_DOUBLE_EQ(p.grandTotal(), 100);
    p.tapMode(indexOf(p, "3"));
    const Json r = p.result(QStringLiteral("{\"token\":\"T\"}"), kAt);
    // The order stays marked as part paid ("-2") although UPI was tapped. The tapped mode is found
    // in the new entry of the part list.
    EXPECT_EQ(r["payMode"], "-2");
    EXPECT_EQ(r["lastUpdate"], "2026-12-14 18:05:09");
    EXPECT_FALSE(r.contains("txn_id")); // the part carries it
    // partArray is a JSON array written as text, so it has to be parsed a second time. The earlier
    // part stays at index 0 and the new one is added behind it.
    const Json parts = J(r["partArray"].get<std::string>().c_str());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1], J(R"({"payment_mode":"3","payment_mode_text":"UPI","amount":"40.00",
                               "paid_at":"2026-12-14 18:05:09","txn_id":"{\"token\":\"T\"}"})"));
}

TEST(DeliveryPayment, FlaggedWithoutAListStartsOne)
{
    // The flag is set but part_payment_amt is missing. The missing list counts as empty, so the
    // payment becomes its first entry, with the 30 due and not the total of 100.
    DeliveryPayment p(order(Json{{"grand_total", "100"}, {"part_payment_flag", "yes"}, {"pay_mode", "-2"}}), 30,
                      settings(), RoundRule::disabled(), fmt2());
    p.setModes(stored());
    p.tapMode(indexOf(p, "2"));
    const Json parts = J(p.result(std::nullopt, kAt)["partArray"].get<std::string>().c_str());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]["amount"], "30.00");
}

TEST(DeliveryPayment, CashRoundingPerMode)
{
    roundToWhole();
    struct Row {
        RoundRule rule;
        double payable;
        double rounding;
        const char *grand;
        const char *rounding_json;
    };
    // 99.60 goes to 100 in steps of 1 (+0.40) and to 99.5 in steps of 0.5 (-0.10). The amounts
    // follow the rule handed in, while rounding_id and interval_val match the text saved by
    // roundToWhole(): that is why the second row also says interval_val "1".
    const Row rows[] = {
        {rule(1, 1), 100, 0.4, "100.0",
         R"({"rounding_id":"7","cash_rounding":"0.40","interval_val":"1","original_total":"99.60"})"},
        {rule(0.5, 4), 99.5, -0.1, "99.5",
         R"({"rounding_id":"7","cash_rounding":"-0.10","interval_val":"1","original_total":"99.60"})"},
    };
    for (const Row &row : rows) {
        DeliveryPayment p(order(Json{{"grand_total", "99.60"}}), 0, settings(false, true), row.rule, fmt2());
        p.setModes(stored());
        // Rounding needs a selected mode that has it switched on, so Cash is tapped before any
        // figure is read.
        p.tapMode(indexOf(p, "1"));
        EXPECT_NEAR(p.payable(), row.payable, 1e-9);
        EXPECT_NEAR(p.cashRounding(), row.rounding, 1e-9);
        p.setCashText(QStringLiteral("100"));
        // Change is counted from the rounded amount: 100 in cash gives back 0 in the first row and
        // 0.50 in the second.
        EXPECT_NEAR(p.changeDue(), 100 - row.payable, 1e-9);
        const Json r = p.result(std::nullopt, kAt);
        EXPECT_EQ(r["grand"], row.grand);
        EXPECT_EQ(r["rounding"], row.rounding_json);
        EXPECT_EQ(r["cash"], "100");
    }
}

TEST(DeliveryPayment, CardCashAndDeselection)
{
    roundToWhole();
    DeliveryPayment p(order(Json{{"grand_total", "99.60"}}), 0, settings(false, true), rule(1, 1), fmt2());
    p.setModes(stored());
    p.tapMode(indexOf(p, "1"));
    // The suggested amounts are there as soon as Cash is selected, before any cash text is set.
    EXPECT_FALSE(p.amountChips().isEmpty());
    Json r = p.result(std::nullopt, kAt);
    EXPECT_EQ(r["cash"], "");
    EXPECT_EQ(r["changeCash"], ""); // cash left empty

    // Rounding depends on the mode now selected, so the +0.40 that came with Cash must be gone.
    // The total is then written "99.6", without padding to two decimals.
    p.tapMode(indexOf(p, "2")); // card: no rounding
    r = p.result(QStringLiteral("{\"token\":\"X\"}"), kAt);
    EXPECT_EQ(r["cash"], "");
    EXPECT_EQ(r["rounding"], nullptr);
    EXPECT_EQ(r["grand"], "99.6");
    EXPECT_EQ(r["payMode"], "2");
    // The order is not part paid, so the transaction text stands at the top of the result; for a
    // part-paid order it goes into the new part instead.
    EXPECT_EQ(r["txn_id"], "{\"token\":\"X\"}");
    EXPECT_EQ(r["partArray"], nullptr);

    p.tapMode(indexOf(p, "1"));
    // Makes sure that there is a rounding to lose, or else the check for 0 after deselecting would
    // prove nothing.
    ASSERT_NE(p.cashRounding(), 0);
    p.tapMode(indexOf(p, "1")); // deselected
    EXPECT_FALSE(p.selectedMode());
    EXPECT_DOUBLE_EQ(p.cashRounding(), 0);
}

TEST(DeliveryPayment, GatewayMappings)
{
    // The saved values are payment mode ids, so the gateway is found by comparing them with the
    // selected mode's id. Mode "3" is entered for both the QR code and the card machine of
    // bharatpe, and the QR code is expected to win.
    KeyConst::saveString(QStringLiteral("bharatpe_paymode_qrcode"), QStringLiteral("3"));
    KeyConst::saveString(QStringLiteral("bharatpe_paymode_cm"), QStringLiteral("3"));
    KeyConst::saveString(QStringLiteral("nmi_paymode"), QStringLiteral("2"));
    KeyConst::saveString(QStringLiteral("paytm_paymode_cm"), QStringLiteral("1"));
    DeliveryPayment p(order(Json{{"grand_total", "10"}}), 0, settings(), RoundRule::disabled(), fmt2());
    p.setModes(stored());
    p.tapMode(indexOf(p, "3"));
    EXPECT_EQ(p.gateway(), std::make_pair(QStringLiteral("bharatpe"), QStringLiteral("qr_code")));
    p.tapMode(indexOf(p, "2"));
    EXPECT_EQ(p.gateway(), std::make_pair(QStringLiteral("nmi"), QStringLiteral("nmi")));
    p.tapMode(indexOf(p, "1")); // every terminal mode checkout has, Paytm among them
    EXPECT_EQ(p.gateway(), std::make_pair(QStringLiteral("paytm"), QStringLiteral("card_machine")));
    KeyConst::saveString(QStringLiteral("paytm_paymode_cm"), QString());
    // Cash is still selected, so the first tap deselects it and the second selects it again. With
    // its key now blank, a selected mode has no gateway, and the result is nullopt rather than a
    // pair of empty texts.
    p.tapMode(indexOf(p, "1"));
    p.tapMode(indexOf(p, "1"));
    EXPECT_EQ(p.gateway(), std::nullopt);
}

// The balance of a part-paid order is a part: free, pay later and a
// food-court wallet would settle it without their own steps; the outlet's
// wallet is debited for what is due.
TEST(DeliveryPayment, APartPaidOrderOffersOnlyModesThatPayAPart)
{
    // mode() sets fcWalletType to "no", so it must be turned to "yes" for this one to count as a
    // food-court wallet.
    PaymentMode campus = mode("12", "Campus Wallet");
    campus.fcWalletType = QStringLiteral("yes");
    const std::vector<PaymentMode> all{mode("1", "Cash", "on"), mode("7", "FOC"), mode("8", "rnpl"), campus, mode("3", "UPI")};
    auto ids = [](const DeliveryPayment &p) {
        QStringList out;
        // The id is optional. A mode without one would show as an empty place between two commas
        // and not vanish from the comparison.
        for (const PaymentMode &m : p.modes()) out << m.id.value_or(QString());
        return out.join(QLatin1Char(','));
    };
    const Json partPaid{{"order_type", "delivery"}, {"grand_total", "140"}, {"pay_mode", "-2"}, {"part_payment_flag", "yes"},
                        {"part_payment_amt", R"([{"payment_mode":"1","amount":"40.00"}])"}};
    // 40 of the 140 is paid, so 100 is due. The outlet's wallet is on in both halves, which leaves
    // the part payment as the reason for the different lists.
    DeliveryPayment part(order(partPaid), 100, settings(true), RoundRule::disabled(), fmt2());
    part.setModes(all);
    // "7", "8" and "12" are dropped, the rest keep their stored order, and the wallet still comes
    // last.
    EXPECT_EQ(ids(part), "1,3,-6");
    // A bill paid whole still offers every mode, the wallet among them.
    DeliveryPayment whole(order(Json{{"order_type", "delivery"}, {"grand_total", "140"}}), 0, settings(true),
                          RoundRule::disabled(), fmt2());
    whole.setModes(all);
    EXPECT_EQ(ids(whole), "1,7,8,12,3,-6");
}
