// The display's own totals and how it takes each message kind in.

#include "screens/customer_display/customer_display_model.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Builds one cart line whose values are texts, as the till sends them; a numeric qty makes the
// model refuse the message, which UnreadableMessagesChangeNothing checks.
Json line(const char *name, const char *qty, const char *price, Json extra = Json::object())
{
    Json o{{"dishid", "1"}, {"dishname", name}, {"qty", qty}, {"price", price}, {"isnew", true}};
    // Keys in extra are written after the defaults, so they can add a field such as tot_discount
    // or replace one of the five given above.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// Wraps lines and offers in a message the model accepts. The discount key is left out unless a
// value is passed, so a broadcast normally has none and a discount_dialog call has to supply one.
QString cart(const Json &lines, const Json &offers = Json::array(), const char *method = "broadcast",
             std::optional<double> discount = std::nullopt)
{
    // The four lists go in even when empty: a broadcast with lists missing is expected to be
    // Ignored, so dropping one here would make the cart tests fail for the wrong reason.
    Json m{{"method", method}, {"dishOrderList", lines}, {"offerItemList", offers},
           {"discItemList", Json::array()}, {"membershipOfferList", Json::array()}};
    if (discount) m["discount"] = *discount;
    return QString::fromStdString(m.dump());
}

// The offer field holds JSON as text inside the line, not a nested object. An offer of this type
// switches off the line's own discount, both in the totals and in lineSaving.
const char *kMembership = R"({"type":"membership_card_wise","id":"4"})";

} // namespace

TEST(CustomerDisplayTotals, CartAndDiscountMessages)
{
    // The expected item count is order lines plus offer lines, and qty is the sum over both. Money
    // is compared as formatted text, which avoids comparing doubles.
    struct Case {
        const char *what;
        QString message;
        int items, qty;
        QString discount, total;
    };
    // Two teas at 10.5 make 21.00, and the 1.5 off leaves 19.50. With the free bun beside it the
    // display counts 2 items and a quantity of 3, while the bun adds nothing to the total.
    const Json teaWithOff = line("Tea", "2", "10.5", {{"tot_discount", "1.5"}});
    const Json bogoBun = line("Bun", "1", "0", {{"offer", R"({"type":"bogo"})"}});
    // Two caps are covered here. A dialog discount of 30 over lines worth 2 x 10.5 + 4 = 25 is cut
    // to 25.00, so the total stops at 0.00. A line discount of 150 on a 100 line is cut to 100,
    // leaving the other line's 100.00; a cap on the sum alone would give 150 off and a total of
    // 50.
    const Case cases[] = {
        {"two plain lines", cart(Json::array({line("Tea", "2", "10.5"), line("Bun", "1", "4")})), 2, 3, "0.00", "25.00"},
        {"a line discount and a free offer line", cart(Json::array({teaWithOff}), Json::array({bogoBun})), 2, 3, "1.50",
         "19.50"},
        // The payment dialog's discount already holds the line discounts: counted once.
        {"discount message over a discounted line", cart(Json::array({teaWithOff}), Json::array({bogoBun}), "discount_dialog", 1.5),
         2, 3, "1.50", "19.50"},
        {"discount larger than the lines", cart(Json::array({line("Tea", "2", "10.5"), line("Bun", "1", "4")}), Json::array(),
                                                "discount_dialog", 30.0),
         2, 3, "25.00", "0.00"},
        {"discount of 0.0", cart(Json::array({line("Tea", "1", "4")}), Json::array(), "discount_dialog", 0.0), 1, 1, "0.00", "4.00"},
        {"membership offer's discount is not deducted",
         cart(Json::array({line("Tea", "1", "20", {{"tot_discount", "5"}, {"offer", kMembership}})})), 1, 1, "0.00", "20.00"},
        {"the same line without that offer", cart(Json::array({line("Tea", "1", "20", {{"tot_discount", "5"}})})), 1, 1, "5.00",
         "15.00"},
        {"only offer lines count nothing", cart(Json::array(), Json::array({bogoBun})), 0, 0, "0.00", "0.00"},
        // The bill takes a line's discount off that line only.
        {"a line discount above its line", cart(Json::array({line("Tea", "1", "100", {{"tot_discount", "150"}}),
                                                             line("Bun", "1", "100")})),
         2, 2, "100.00", "100.00"},
        {"a negative line discount is not added", cart(Json::array({line("Tea", "1", "20", {{"tot_discount", "-3"}})})), 1, 1,
         "0.00", "20.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case keeps lines and discounts of the previous case out of the
        // totals.
        CustomerDisplayModel m;
        // Only Ignored is ruled out, because whether a message counts as grown depends on its
        // lines, and one case sends no order lines at all.
        EXPECT_NE(m.takeMessage(c.message), CustomerDisplayModel::Taken::Ignored);
        EXPECT_EQ(m.displayLineCount, c.items);
        EXPECT_EQ(m.displayQty, c.qty);
        EXPECT_EQ(m.amount(m.billDiscount), c.discount);
        EXPECT_EQ(m.amount(m.displayTotal), c.total);
    }
}

// One model goes through the whole sequence, so each step also checks what the earlier messages
// left behind. Reordering the steps changes the expected values.
TEST(CustomerDisplayMessages, EachKindKeepsWhatItCarries)
{
    CustomerDisplayModel m;
    // The brand comes from args4 and the outlet's unique id from args3. The name has spaces and an
    // ampersand on purpose, so that the payment link further down shows whether it was encoded.
    m.readArguments(Json{{"args1", "9"}, {"args2", "12"}, {"args3", "u-12"}, {"args4", "Shop & Co"}, {"args5", "7"}});
    EXPECT_EQ(m.brandName, "Shop & Co");
    EXPECT_EQ(m.restUniqueId, "u-12");

    // The model starts without lines, so a first cart of one line is reported as grown.
    EXPECT_EQ(m.takeMessage(cart(Json::array({line("Tea", "2", "10.5")}))), CustomerDisplayModel::Taken::TakenAndGrew);
    // A welcome shows "Welcome" while the cart stays in memory.
    EXPECT_EQ(m.takeMessage(R"({"method":""})"), CustomerDisplayModel::Taken::Taken);
    EXPECT_EQ(m.currentMethod, "");
    EXPECT_EQ(m.cartLines.size(), 1u);
    EXPECT_EQ(m.amount(m.displayTotal), "21.00");

    // UPI payment: the link's values are percent-encoded, the amount unchanged.
    const Json pay{{"method", "payment_dialog"}, {"upiId", "shop@bank"}, {"upiPM", "5"}, {"grand_total", "250.0"},
                   {"payment", Json{{"payment_type_id", "5"}, {"type", "UPI"}}}};
    EXPECT_EQ(m.takeMessage(QString::fromStdString(pay.dump())), CustomerDisplayModel::Taken::Taken);
    // An unencoded ampersand in the name would end the pn value and start a new parameter. The @
    // of the UPI id stays as it is, and the amount keeps the sent form 250.0 instead of the
    // display form 250.00.
    EXPECT_EQ(m.scanToPayText, "upi://pay?pa=shop@bank&pn=Shop%20%26%20Co&am=250.0&cu=INR");
    Json noAmount = pay;
    noAmount["grand_total"] = "";
    m.takeMessage(QString::fromStdString(noAmount.dump()));
    // With an empty amount both am and cu are dropped, so the link holds no empty parameter and
    // the currency never stands alone.
    EXPECT_EQ(m.scanToPayText, "upi://pay?pa=shop@bank&pn=Shop%20%26%20Co");

    // Order complete: the total as sent.
    m.takeMessage(R"({"method":"broadcast_order_complete","grand_total":"1250.5"})");
    EXPECT_EQ(m.currentMethod, "broadcast_order_complete");
    EXPECT_EQ(m.grandTotalText, "1250.5");

    // A method of no known kind blanks the right half; the lines stay.
    m.takeMessage(R"({"method":"something_else"})");
    EXPECT_EQ(m.currentMethod, "something_else");
    EXPECT_EQ(m.cartLines.size(), 1u);

    // A later cart replaces the lines whole; fewer lines do not "grow".
    EXPECT_EQ(m.takeMessage(cart(Json::array())), CustomerDisplayModel::Taken::Taken);
    EXPECT_TRUE(m.cartLines.empty());
    EXPECT_EQ(m.amount(m.displayTotal), "0.00");
}

// Every refused message must leave the model whole. Several of the bad texts name another valid
// method, so the check on currentMethod would catch a model that stored the method before it had
// checked the remaining fields.
TEST(CustomerDisplayMessages, UnreadableMessagesChangeNothing)
{
    CustomerDisplayModel m;
    // A known cart of one line worth 21.00 is taken first; on an empty model a wrongly cleared
    // cart would go unnoticed.
    m.takeMessage(cart(Json::array({line("Tea", "2", "10.5")})));
    const QString bad[] = {
        "not json",
        "[1,2]",
        R"({"method":5})",
        R"({"method":"broadcast","dishOrderList":[]})",                                     // lists missing
        R"({"method":"discount_dialog","dishOrderList":[],"offerItemList":[],"discItemList":[],"membershipOfferList":[]})", // no discount
        R"({"method":"broadcast","dishOrderList":[{"qty":2}],"offerItemList":[],"discItemList":[],"membershipOfferList":[]})", // qty not a text
        R"({"method":"payment_dialog","upiId":"a@b","grand_total":"1.0"})",                  // no upiPM, payment
        R"({"method":"broadcast_order_complete"})",
    };
    // The same model is used for all the bad texts, so damage done by one of them would also show
    // in the rounds after it.
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(m.takeMessage(text), CustomerDisplayModel::Taken::Ignored);
        EXPECT_EQ(m.currentMethod, "broadcast");
        EXPECT_EQ(m.cartLines.size(), 1u);
        EXPECT_EQ(m.amount(m.displayTotal), "21.00");
    }
}

TEST(CustomerDisplayTexts, AmountsTitlesAndSavings)
{
    CustomerDisplayModel m; // no amount form given: two decimals
    // Numbers are rounded to the form in use (2.499 becomes 2.50), while an empty text and a text
    // that is no number come back unchanged instead of turning into 0.00.
    EXPECT_EQ(m.amount(QStringLiteral("5")), "5.00");
    EXPECT_EQ(m.amount(QStringLiteral("2.499")), "2.50");
    EXPECT_EQ(m.amount(QStringLiteral("")), "");
    EXPECT_EQ(m.amount(QStringLiteral("n/a")), "n/a");

    DishOrderPojo l = DishOrderPojo::fromJson(line("Rice", "1", "50", {{"changename", "Basmati"}, {"weight", "2"}, {"sort_name", "kg"}}));
    EXPECT_EQ(CustomerDisplayModel::lineTitle(l), "Rice (Basmati) X 2 kg");
    // The weight is shown only together with its unit: without a sort name the whole "X 2 kg" part
    // goes, although weight is still "2".
    l.sortName = QString();
    EXPECT_EQ(CustomerDisplayModel::lineTitle(l), "Rice (Basmati)");

    // An empty result means there is no saving to show. That is expected for a membership offer
    // even with a discount of 5, and for a discount of zero.
    l.totDiscount = QStringLiteral("5");
    EXPECT_EQ(m.lineSaving(l), "5.00");
    l.offer = QString::fromLatin1(kMembership);
    EXPECT_EQ(m.lineSaving(l), "");
    l.offer = QString();
    l.totDiscount = QStringLiteral("0");
    EXPECT_EQ(m.lineSaving(l), "");

    // A saving is shown in the outlet's form as sent, never cut to two
    // decimals first (0.125 is not 0.130 at three decimals).
    struct Case {
        const char *decimals, *noDecimal, *saving, *shown;
    };
    // 0.125, 1.0625 and 2.5 are exact in binary, so these are true ties and show that halves round
    // up: 2.5 at no decimals gives 3, where rounding to even would give 2. With no_decimal on, the
    // whole amount 4.000 loses its decimals.
    const Case cases[] = {
        {"3", "false", "0.125", "0.125"}, {"3", "false", "1.0625", "1.063"}, {"2", "false", "0.125", "0.13"},
        {"3", "true", "4.000", "4"},      {"0", "false", "2.5", "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.decimals) + " " + c.saving);
        CustomerDisplayModel outlet;
        outlet.readArguments(Json{{"decimals", c.decimals}, {"no_decimal", c.noDecimal}});
        // The line is reused from above and depends on its offer having been cleared there; with
        // the membership offer still set, each saving would be empty.
        l.totDiscount = QString::fromLatin1(c.saving);
        EXPECT_EQ(outlet.lineSaving(l), c.shown);
    }
}
