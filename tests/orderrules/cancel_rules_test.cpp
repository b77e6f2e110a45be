// What the cancel, refund and update confirmations send.

#include "order_fixture.h"
#include "rules/order_cancel_rules.h"

#include <gtest/gtest.h>

using namespace orderfix;
using namespace ordercancel;

namespace {

// Marks each label that went through the lookup: "<reason_list1>" in a result was asked of key(),
// while a platform's own message such as "Kitchen closed" must come back without brackets.
QString key(const QString &k) { return QStringLiteral("<") + k + QStringLiteral(">"); }

const QStringList kPlatforms{QStringLiteral("bifrost"), QStringLiteral("urban_piper"), QStringLiteral("werafood"),
                             QStringLiteral("zomato")};
// The one-digit second shows the zero padding: the bodies below must carry "09:30:05", not
// "9:30:5".
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30, 5));

} // namespace

TEST(CancelRules, ReasonListsByOrderType)
{
    // One id is a number and the other a text, so both forms have to be accepted when the list is
    // read.
    const Json rejections = J(R"([{"id":11,"message":"Kitchen closed"},{"id":"12","message":"Items out of stock"}])");
    struct Row {
        Dialog dialog;
        const char *type;
        int count;
        const char *first;
        const char *last;
    };
    // The same order type can give another list in the other dialog: "werafood" has the ten
    // general reasons under Order but its own five under Delivery, and "zomato" takes its entries
    // from the rejection list under Delivery alone.
    const Row rows[] = {
        {Dialog::Order, "appointment", 10, "<appointment_reason_list1>", "<appointment_reason_list10>"},
        {Dialog::Order, "werafood", 10, "<reason_list1>", "<reason_list10>"},
        {Dialog::Order, "zomato", 10, "<reason_list1>", "<reason_list10>"},
        {Dialog::Order, "", 10, "<reason_list1>", "<reason_list10>"},
        {Dialog::Delivery, "appointment", 10, "<appointment_reason_list1>", "<appointment_reason_list10>"},
        {Dialog::Delivery, "werafood", 5, "<wf_reason_list1>", "<wf_reason_list5>"},
        {Dialog::Delivery, "zomato", 2, "Kitchen closed", "Items out of stock"},
        {Dialog::Delivery, "delivery", 10, "<reason_list1>", "<reason_list10>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        const QStringList list = reasons(row.dialog, QString::fromLatin1(row.type), rejections, key);
        ASSERT_EQ(list.size(), row.count);
        EXPECT_EQ(list.front(), QString::fromLatin1(row.first));
        EXPECT_EQ(list.back(), QString::fromLatin1(row.last));
    }
    // An empty array and a null value both give an empty list. There is no falling back to the
    // general reasons, which the platform would not know by id.
    EXPECT_TRUE(reasons(Dialog::Delivery, QStringLiteral("zomato"), Json::array(), key).isEmpty());
    EXPECT_TRUE(reasons(Dialog::Delivery, QStringLiteral("zomato"), Json(), key).isEmpty());
}

TEST(CancelRules, TypedReasonOnlyWithTheLastEntry)
{
    // "Other" counts as the free-text entry because it stands last, so the order of the list
    // matters. "b" stands before it and is sent as chosen, and the typed text is dropped.
    const QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Other")};
    EXPECT_EQ(reasonSent(list, QStringLiteral("b"), QStringLiteral("typed")), "b");
    EXPECT_EQ(reasonSent(list, QStringLiteral("Other"), QStringLiteral("typed")), "typed");
    EXPECT_TRUE(asksTypedReason(Dialog::Order, QStringLiteral("zomato"), list, QStringLiteral("Other")));
    // With zomato in the Delivery dialog even the last entry asks for no text, since that list
    // holds the platform's messages and not one of our own free-text entries.
    EXPECT_FALSE(asksTypedReason(Dialog::Delivery, QStringLiteral("zomato"), list, QStringLiteral("Other")));
    EXPECT_FALSE(asksTypedReason(Dialog::Delivery, QStringLiteral("delivery"), list, QStringLiteral("a")));
    // Nothing chosen from an empty list must not pass as "the last entry is chosen"; there is no
    // last entry to compare with.
    EXPECT_FALSE(asksTypedReason(Dialog::Order, QString(), {}, QString()));
}

TEST(CancelRules, ChannelsAndBodies)
{
    // The five werafood reasons serve all the rows. The last one is chosen below, which is why the
    // expected rejection_id is "5": its place in the list counted from 1.
    const QStringList wf = reasons(Dialog::Delivery, QStringLiteral("werafood"), Json(), key);
    struct Row {
        const char *type;
        Channel channel;
        bool withMode;
        bool stock;
        const char *body;
    };
    // refundShown is set for each row, yet the refund keys are expected just where a mode is set
    // too. In the same way inventory_consume appears as "no" when the stock flag is set and is
    // left out otherwise, not sent as "yes".
    const Row rows[] = {
        {"werafood", Channel::WeraFood, false, false,
         R"({"cancellation_reason":"typed","cancellation_date_time":"2026-12-14 09:30:05","rejection_id":"5"})"},
        {"customer_app", Channel::CustomerApp, true, true,
         R"({"cancellation_reason":"typed","cancellation_date_time":"2026-12-14 09:30:05","refund_amt_pay_mode":"2",
             "refund_amount":"236.00","inventory_consume":"no"})"},
        {"bifrost", Channel::CustomerApp, false, false,
         R"({"cancellation_reason":"typed","cancellation_date_time":"2026-12-14 09:30:05"})"},
        {"delivery", Channel::Delivery, false, true,
         R"({"cancellation_reason":"typed","cancellation_date_time":"2026-12-14 09:30:05","inventory_consume":"no",
             "part_payment_flag":"no"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        const QString type = QString::fromLatin1(row.type);
        // "bifrost" shares the CustomerApp channel with "customer_app", so the channel cannot be
        // told from the type's name alone.
        EXPECT_EQ(channelFor(type, kPlatforms), row.channel);
        DeliveryCancel c;
        c.orderType = type;
        c.reasons = wf;
        c.chosen = wf.back();
        // Sent as cancellation_reason in place of the chosen label, because the choice is the last
        // entry of the list.
        c.typed = QStringLiteral("typed");
        if (row.withMode) c.mode = mode("2", "Card");
        c.refundShown = QStringLiteral("236.00");
        c.stockFlag = row.stock;
        c.now = kNow;
        EXPECT_EQ(deliveryBody(c, row.channel), J(row.body));
    }
}

TEST(CancelRules, ZomatoBodyCarriesThePlatformsIds)
{
    DeliveryCancel c;
    c.orderType = QStringLiteral("zomato");
    // Two entries share one message on purpose. The dialog hands back the text and not the id, so
    // the first match decides: "12" is sent, never "13". The numeric id 11 must go out as the text
    // "11".
    c.rejectionList = J(R"([{"id":11,"message":"Closed"},{"id":"12","message":"Items out of stock"},
                            {"id":"13","message":"Items out of stock"}])");
    c.reasons = reasons(Dialog::Delivery, c.orderType, c.rejectionList, key);
    c.chosen = QStringLiteral("Items out of stock");
    c.mode = mode("2", "Card"); // never sent for zomato
    c.stockFlag = true;
    OrderDetailPojo third, first;
    third.dishid = QStringLiteral("30");
    first.dishid = QStringLiteral("10");
    // Marked in the order 30, 10, and item_id must be "30,10": the ids follow the marking and are
    // not sorted.
    c.marked = {third, first};
    EXPECT_EQ(deliveryBody(c, Channel::Zomato),
              J(R"({"rejection_message_id":"12","vendor_rejection_message":"Items out of stock","item_id":"30,10"})"));
    c.chosen = QStringLiteral("Closed");
    // With nothing marked the item_id key is left out altogether, not sent as an empty text.
    c.marked.clear();
    EXPECT_EQ(deliveryBody(c, Channel::Zomato), J(R"({"rejection_message_id":"11","vendor_rejection_message":"Closed"})"));
}

TEST(CancelRules, UpdatePayloadCompletion)
{
    // The outlet and user ids are not fields of UpdateCompletion. They are read from the saved
    // keys, so these must be set before completeUpdate() runs: rest_id becomes restaurant_id,
    // rest_uniq_id becomes rest_unique_id and waiterid becomes user_id.
    KeyConst::saveString(QStringLiteral("rest_id"), QStringLiteral("204"));
    KeyConst::saveString(QStringLiteral("rest_uniq_id"), QStringLiteral("U204"));
    KeyConst::saveString(QStringLiteral("waiterid"), QStringLiteral("7"));
    UpdateCompletion c;
    c.reason = QStringLiteral("Customer changed mind");
    c.refundModeId = QStringLiteral("-6");
    c.now = kNow;
    Json done = completeUpdate(J(R"({"refund_amount":"129.80","order_id":"77"})"), c);
    // The whole object is compared, so the keys passed in must survive, and inventory_consume must
    // be absent as long as c.inventory is unset.
    EXPECT_EQ(done, J(R"({"refund_amount":"129.80","order_id":"77","rest_unique_id":"U204","restaurant_id":"204",
                          "cancellation_reason":"Customer changed mind","cancellation_date_time":"2026-12-14 09:30:05",
                          "refund_amt_pay_mode":"-6","user_id":"7"})"));
    c.inventory = QStringLiteral("no");
    done = completeUpdate(J("{}"), c);
    EXPECT_EQ(done["inventory_consume"], "no");
}

TEST(CancelRules, RefundOfAPartPaidOrderIsWhatWasPaid)
{
    auto two = [](double v) { return fmt2().setFormat(rec::numberText(v)); };
    const Order_DetailPojo paid = order(J(R"({"grand_total":"236.00","part_payment_flag":"no"})"));
    EXPECT_EQ(refundText(paid, two), "236.00");
    EXPECT_DOUBLE_EQ(refundNumber(paid), 236);
    // part_payment_amt is a JSON array held in a text, hence the escaped quotes. Its parts add up
    // to 100 + 36.5 = 136.5, and that is refunded, not the grand total of 236.
    const Order_DetailPojo part = order(J(R"({"grand_total":"236.00","part_payment_flag":"yes",
        "part_payment_amt":"[{\"amount\":\"100\"},{\"amount\":\"36.5\"}]"})"));
    EXPECT_EQ(refundText(part, two), "136.50");
    EXPECT_DOUBLE_EQ(refundNumber(part), 136.5);
}
