// The rules of the server orders without widgets: the detail's header,
// chips, customer rows and breakdown, which actions it offers, the outbox
// rewrite (on a real database file), the reorder conversion, the history's
// filters and colours, the online cards, the sale return and the update
// screen's totals and summed taxes.

#include <limits>
#include "database/db_order.h"
#include "database/key_const.h"
#include "flows/item_punch_helper.h"
#include "helper/app_localizations.h"
#include "model/send_order_pojo.h"
#include "rules/order_repricing.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "support/test_env.h"

#include <QObject>
#include <gtest/gtest.h>
#include "billing/money.h"

// GoogleTest finds PrintTo by argument-dependent lookup, which searches the namespace of the
// argument's type. Both overloads therefore stand in the global namespace, where QString is
// declared, and not in the unnamed one below. Moved in there they would no longer be picked up,
// and a failed EXPECT_EQ would stop showing the plain text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// The bars keep the borders between entries visible, so a list of two texts cannot be mistaken in
// a failure message for one text that contains a space.
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace {

// A malformed literal makes parse throw, so a typing slip in a test's JSON fails that test at once
// instead of handing an empty record to the rule under test.
Json J(const char *t) { return Json::parse(t); }
// The orders go through the same fromJson as a parsed reply, so a test can leave a key out and see
// how the rule reads a field that is absent.
Order_DetailPojo O(const char *t) { return Order_DetailPojo::fromJson(J(t)); }
// Wraps the key instead of looking up a text. An expected "<txt_tip>" then proves that the rule
// asked for that key, while words without the brackets came from the order or from the rule
// itself; no test that passes it depends on a language.
QString tr(const QString &k) { return QStringLiteral("<") + k + QStringLiteral(">"); }
// The order types that the rules are to treat as platform orders. They are handed in on each call,
// so "zomato" in a test gets platform treatment because it is in this list.
const QStringList kPlatforms = {QStringLiteral("zomato"), QStringLiteral("urban_piper")};

// Reduces a button group to its action names in display order, so one comparison checks which
// buttons are there, which are missing and how they are sorted.
QStringList actions(const std::vector<serverorder::ActionButton> &group)
{
    QStringList out;
    for (const auto &b : group) out << b.action;
    return out;
}

} // namespace

// Title and chips are checked from one record because both leave out what the order doesn't state:
// a token, an e-invoice mark or a channel number appears just where its field is filled.
TEST(ServerOrderDetail, HeaderTitleAndChips)
{
    struct Case {
        const char *order;
        const char *title;
        QStringList chips;
    };
    // The rows cover the fallbacks. A count of "0" people gives no chip while "3" does; an empty
    // table_name lets the sitting "Hall 2" fill the table chip; the platform type "zomato" is
    // shown as "Zomato"; and the channel chip appears in the third row but not in the fourth,
    // which has no channel_order_id.
    const std::vector<Case> cases = {
        {R"({"order_no":"77","display_token":"5","b2b_invoice_available":"yes","order_type":"Take Away","no_of_people":"0"})",
         "<_no> #77(5) (E-Invoice)", {"type=Take Away"}},
        {R"({"order_no":"78","order_type":"Dine In","table_name":"","sitting":"Hall 2","payment_mode":"Cash","salesman_name":"Asha","no_of_people":"3"})",
         "<_no> #78", {"type=Dine In", "table=Hall 2", "payment=Cash", "salesman=Asha", "people=<no_of_people>: 3"}},
        {R"({"order_no":"79","order_type":"zomato","payment_mode":"Zomato","channel_order_id":"ZX9"})",
         "<_no> #79", {"type=Zomato", "payment=Zomato", "channel=<channel_order_no>.:ZX9"}},
        {R"({"order_no":"80","order_type":"zomato","payment_mode":"Zomato"})", "<_no> #80", {"type=Zomato", "payment=Zomato"}},
    };
    for (const Case &c : cases) {
        const Order_DetailPojo o = O(c.order);
        EXPECT_EQ(serverorder::headerTitle(o, tr), QString::fromUtf8(c.title));
        QStringList chips;
        // Name and text are joined into one entry, so a chip with the right text under the wrong
        // name fails too, as does a change in the order of the chips.
        for (const auto &chip : serverorder::headerChips(o, kPlatforms, tr)) chips << chip.name + QLatin1Char('=') + chip.text;
        EXPECT_EQ(chips, c.chips) << c.order;
    }
}

// The address counts as customer information on a delivery alone, so the same record is asked
// twice with nothing but the delivery type changed in between.
TEST(ServerOrderDetail, CustomerRowsNeedADeliveryForTheAddress)
{
    Order_DetailPojo o = O(R"({"cust_address":"14 MG Road","delivery_type":"takeaway"})");
    EXPECT_FALSE(serverorder::hasCustomerInfo(o)); // the address alone, not a delivery: no card
    o.deliveryType = QStringLiteral("delivery");
    // ASSERT and not EXPECT, because the next check takes front() of the rows, which is undefined
    // on an empty list.
    ASSERT_TRUE(serverorder::hasCustomerInfo(o));
    EXPECT_EQ(serverorder::customerRows(o).front().name, QStringLiteral("address"));
    // Replacing the whole record also drops the address and the delivery type set above, so the
    // four names expected below come from these fields alone.
    o = O(R"({"driver_name":"Ravi","cust_name":"Anita","cust_phone":"99","appointment_start_time":"10:00"})");
    QStringList names;
    for (const auto &r : serverorder::customerRows(o)) names << r.name;
    EXPECT_EQ(names, (QStringList{"driver", "customer", "phone", "start"}));
}

TEST(ServerOrderDetail, BreakdownRows)
{
    // taxes_data is a real array here, but extra_charges, discount, redeem_points and tip are JSON
    // kept as text inside the JSON, hence the escaped quotes. The rule has to parse those a second
    // time. The empty delivery_charge and the "0" service_charge are there to prove that they give
    // no row.
    const Order_DetailPojo o = O(R"({"amount":"200","taxes_data":[{"tax_name":"GST","tax_per":"5","tax_value":"10"}],
        "extra_charges":"[{\"payment_mode_name\":\"Card\",\"charges_per\":\"2\",\"charges_value\":\"4\"}]",
        "packaging_charge":"5","delivery_charge":"","discount":"{\"discount_per\":\"10\",\"discount_amount\":\"20\"}",
        "offer_name":"Diwali","service_charge":"0","redeem_points":"{\"redeem_points\":\"50\",\"redeem_amount\":\"5\",\"points_per_one_currency\":\"10\"}",
        "tip":"{\"tip_amount\":\"15\"}"})");
    // The rounding is passed in as a ready text and is not part of the order's JSON; it appears as
    // the sixth row, between the discount and the redeemed points.
    const auto rows = serverorder::breakdownRows(o, QStringLiteral("0.40"), tr);
    QStringList got;
    for (const auto &r : rows) got << r.label + QLatin1Char('=') + r.amount;
    // The list fixes the sequence as well as the content. Percentages are joined to the name, as
    // in GST(5%), and the offer's name goes on a second line of the discount label.
    EXPECT_EQ(got, (QStringList{"<txt_subtotal>=200", "GST(5%)=10", "Card(2%)=4", "<txt_packaging_charge>=5",
                                "<txt_discount>\n(Diwali)=20", "<cash_rounding>=0.40", "<redeem_point>(50)=5", "<txt_tip>=15"}));
    // Index 6 is the redeemed points row in the list just compared: subtotal, tax, card charge,
    // packaging, discount and rounding take 0 to 5. A row added before it moves this index.
    EXPECT_TRUE(rows[6].pointRow);
    // The note states the rate, not the amount: points_per_one_currency is 10, so ten points equal
    // 1, which is how 50 points came to 5.
    EXPECT_EQ(rows[6].note, QStringLiteral("(10 <txt_points>=1)"));
    // The percentage comes from discount_per (10) and not from discount_amount (20). It is the
    // figure a reorder needs to take the bill's share out of each line.
    EXPECT_EQ(serverorder::billDiscountPer(o), 10.0);

    // Unreadable texts leave their rows out; a zero discount and a zero
    // service charge show none.
    const Order_DetailPojo bad = O(R"({"amount":"1","discount":"{\"discount_amount\":\"0\"}","service_charge":"x",
        "tip":"nope","redeem_points":"[]","extra_charges":"{}"})");
    // The one row left is the subtotal. Neither a text that does not parse nor JSON of the wrong
    // kind, such as "[]" for the points or "{}" for the charges, stops the rows that can be read.
    EXPECT_EQ(serverorder::breakdownRows(bad, QString(), tr).size(), 1u);
    // No percentage is reported as nullopt and not as 0, so a caller can tell a bill without a
    // discount rate from one with a rate. The plain text "0" in the next check, which is no JSON
    // object, gives the same result.
    EXPECT_EQ(serverorder::billDiscountPer(bad), std::nullopt);
    EXPECT_EQ(serverorder::billDiscountPer(O(R"({"discount":"0"})")), std::nullopt);
}

TEST(ServerOrderDetail, PartPaymentsCountEveryPart)
{
    // The parts are a JSON list stored as text. This order has pay_mode "-2" and status "3";
    // further down the status alone is changed to show that it decides too.
    Order_DetailPojo o = O(R"({"pay_mode":"-2","status":"3","grand_total":"100",
        "part_payment_amt":"[{\"amount\":\"40\",\"payment_mode_text\":\"Cash\"}]"})");
    EXPECT_TRUE(serverorder::showsParts(o));
    EXPECT_DOUBLE_EQ(serverorder::paidPartsTotal(o), 40);
    // Entries without a payment_mode_text still count towards the sum: 40 + 0.1 + 0.2 is 40.3.
    // EXPECT_DOUBLE_EQ accepts a few units in the last place, which this sum of binary fractions
    // needs.
    o.partPaymentAmt = QStringLiteral(R"([{"amount":"40"},{"amount":"0.1"},{"amount":"0.2"}])");
    EXPECT_DOUBLE_EQ(serverorder::paidPartsTotal(o), 40.3);
    // With status "4" the parts are not shown although the list itself is still filled, so
    // showsParts has to look at the status and not just at the amounts.
    o.status = QStringLiteral("4");
    EXPECT_FALSE(serverorder::showsParts(o));
}

TEST(ServerOrderActions, SheetGroupsFollowTheOrder)
{
    // One settings object serves all cases, with every switch on that adds a button. What differs
    // between the expected lists then comes from the order; the switches are changed one by one
    // after the loop.
    serverorder::DetailSettings s;
    s.cashPrinter = true;
    s.kitchenPrinter = true;
    s.businessType = QStringLiteral("1");
    s.smsAvailable = true;
    s.allowUpdateOrder = true;
    struct Case {
        const char *order;
        QStringList first;
    };
    // Each row states the whole first group in order. Status "4" leaves nothing but the reorder.
    // Of the two bills of 300 with listed parts, 200 paid leaves 100 open and gives no
    // retailReturn, while 200 + 100 meets the total and gives it. Later checks address cases[0]
    // and cases[3] by position, so new rows belong at the end.
    const std::vector<Case> cases = {
        {R"({"status":"3","payment_mode":"Cash","pay_mode":"1","is_split":"no","order_type":"Take Away","b2b_invoice_available":"no"})",
         {"reOrder", "changePaymentType", "updateCustomer", "cancelOrder", "updateOrder", "retailReturn"}},
        {R"({"status":"4","payment_mode":"Cash","pay_mode":"1","is_split":"no","b2b_invoice_available":"no"})", {"reOrder"}},
        // A platform order: no change of payment type, no cancel, no update.
        {R"({"status":"1","payment_mode":"Zomato","pay_mode":"5","is_split":"no","order_type":"zomato","b2b_invoice_available":"no"})",
         {"reOrder", "updateCustomer", "retailReturn"}},
        // Part-paid, FOC in any case, split absent, e-invoice, appointment.
        // A balance open (or nothing paid): no refund of what was not paid.
        {R"({"status":"3","payment_mode":"Partial","pay_mode":"-2","part_payment_flag":"yes","is_split":"no"})",
         {"reOrder", "partial", "cancelOrder", "updateOrder"}},
        {R"({"status":"3","payment_mode":"","pay_mode":"-1","is_split":"no"})",
         {"reOrder", "changePaymentType", "cancelOrder", "updateOrder"}},
        {R"({"status":"3","payment_mode":"Partial","pay_mode":"-2","is_split":"no","grand_total":"300",
            "part_payment_amt":"[{\"amount\":\"200\"}]"})", {"reOrder", "cancelOrder", "updateOrder"}},
        {R"({"status":"3","payment_mode":"Partial","pay_mode":"-2","part_payment_flag":"no","is_split":"no","grand_total":"300",
            "part_payment_amt":"[{\"amount\":\"200\"},{\"amount\":\"100\"}]"})",
         {"reOrder", "cancelOrder", "updateOrder", "retailReturn"}},
        // Free and credit bills were not paid: no Return / Refund either.
        {R"({"status":"3","payment_mode":"FoC","pay_mode":"1","is_split":"no","b2b_invoice_available":"yes"})",
         {"reOrder", "cancelOrder", "updateOrder"}},
        // The record reads a missing is_split as "no".
        {R"({"status":"3","payment_mode":"Cash","pay_mode":"1","order_type":"appointment","b2b_invoice_available":"no"})",
         {"reOrder", "changePaymentType", "cancelOrder", "updateOrder", "retailReturn"}},
        {R"({"status":"3","payment_mode":"RNPL","pay_mode":"1","is_split":"yes"})", {"reOrder", "cancelOrder", "updateOrder"}},
        {R"({"status":"3","payment_mode":"Wallet","pay_mode":"-6","is_split":"no"})", {"reOrder", "cancelOrder", "updateOrder", "retailReturn"}},
    };
    for (const Case &c : cases) {
        const auto sheet = serverorder::actionSheet(O(c.order), kPlatforms, s);
        EXPECT_EQ(actions(sheet.first), c.first) << c.order;
        // The print and share groups are the same for each order in the table: here they follow
        // the settings, not the order's status or payment.
        EXPECT_EQ(actions(sheet.print), (QStringList{"printBill", "kitchenPrint", "sendEmail"}));
        EXPECT_EQ(actions(sheet.share), (QStringList{"invoice", "localPdfInvoice", "whatsApp", "sendSMS", "shareBill"}));
    }
    // Without the outlet's switch the update is not offered.
    s.allowUpdateOrder = false;
    EXPECT_FALSE(actions(serverorder::actionSheet(O(cases[0].order), kPlatforms, s).first).contains("updateOrder"));
    // An odd group ends with a row of one; no SMS: four buttons in two rows.
    EXPECT_EQ(serverorder::gridRows(serverorder::actionSheet(O(cases[0].order), kPlatforms, s).share).back().size(), 1u);
    // Five share buttons become four without the SMS, which fill two rows of two. The settings are
    // not reset between these steps, so each check builds on the switches changed before it.
    s.smsAvailable = false;
    // The restriction removes kitchenPrint even though the kitchen printer is still switched on,
    // so it outranks that setting.
    s.reprintKotRestrict = true;
    const auto sheet = serverorder::actionSheet(O(cases[0].order), kPlatforms, s);
    EXPECT_EQ(serverorder::gridRows(sheet.share).size(), 2u);
    EXPECT_EQ(actions(sheet.print), (QStringList{"printBill", "sendEmail"}));
    // cases[3] is the order whose part_payment_flag is "yes". The bar below the detail offers
    // "partial" for it just as the sheet does, next to the bill print.
    EXPECT_EQ(actions(serverorder::barButtons(O(cases[3].order), s)), (QStringList{"printBill", "partial"}));
    // This switch takes printBill off the bar and leaves "partial" in place.
    s.tarvellon = true;
    EXPECT_EQ(actions(serverorder::barButtons(O(cases[3].order), s)), (QStringList{"partial"}));
}

TEST(ServerOrderActions, CancelOfAnEarlierDayAndTheUpdateGate)
{
    // The day is handed to the rule and not read from the clock, so the results don't change with
    // the date on which the tests run.
    const QDate today(2026, 12, 14);
    const Order_DetailPojo yesterday = O(R"({"order_time":"2026-12-13 22:10:00"})");
    const Order_DetailPojo now = O(R"({"order_time":"2026-12-14 08:00:00"})");
    // The calendar day decides, not the hours passed: 22:10 on the 13th is less than ten hours
    // before 08:00 on the 14th, yet it is an earlier day. Both conditions are needed, the setting
    // "disable" and an earlier day; a null setting restricts nothing.
    EXPECT_TRUE(serverorder::cancelRestricted(yesterday, QStringLiteral("disable"), today));
    EXPECT_FALSE(serverorder::cancelRestricted(now, QStringLiteral("disable"), today));
    EXPECT_FALSE(serverorder::cancelRestricted(yesterday, QStringLiteral("enable"), today));
    EXPECT_FALSE(serverorder::cancelRestricted(yesterday, QString(), today));

    // A part payment text of "0" counts as no part payment, and so does a missing one. A list with
    // one entry blocks the update even if that entry is empty, as in "[{}]" below.
    EXPECT_TRUE(serverorder::canUpdate(O(R"({"part_payment_amt":"0","is_split":"no"})")));
    EXPECT_TRUE(serverorder::canUpdate(O(R"({})")));
    EXPECT_FALSE(serverorder::canUpdate(O(R"({"part_payment_amt":"[{}]"})")));
    EXPECT_FALSE(serverorder::canUpdate(O(R"({"is_split":"yes"})")));
}

// The outbox is touched when the order type equals one of the two names passed in and neither a
// table nor a sitting is set. The comparison is on the stored text, so a translated order type
// does not match.
TEST(ServerOrderActions, TheCancelComparesTheStoredEnglishOrderType)
{
    AppLocalizations::init();
    const QString takeAway = QStringLiteral("Take Away"), dineIn = QStringLiteral("Dine In");
    EXPECT_TRUE(serverorder::cancelTouchesOutbox(O(R"({"order_type":"Take Away"})"), takeAway, dineIn));
    EXPECT_TRUE(serverorder::cancelTouchesOutbox(O(R"({"order_type":"Dine In"})"), takeAway, dineIn));
    // A stored "Take Away" matches even when the screen speaks Hindi.
    EXPECT_FALSE(serverorder::cancelTouchesOutbox(O(R"({"order_type":"टेक अवे"})"), takeAway, dineIn));
    // The same type that matched above is refused once a table name is present, and in the next
    // check once a sitting is.
    EXPECT_FALSE(serverorder::cancelTouchesOutbox(O(R"({"order_type":"Take Away","table_name":"T1"})"), takeAway, dineIn));
    EXPECT_FALSE(serverorder::cancelTouchesOutbox(O(R"({"order_type":"Take Away","sitting":"Hall"})"), takeAway, dineIn));
}

// Gives each test short ways to store an outbox row, to read it back and to build the key that
// should find it. The defaults of add and key agree with each other, so a test spells out just the
// part it wants to differ.
class OutboxRewrite : public ::testing::Test {
protected:
    // Returns the id of the new row as text, in the form in which data() asks for it. With the
    // defaults the row belongs to outlet 204 with U204, the same pair that key() puts into its
    // result.
    QString add(const char *no, const char *rest = "204", const char *uniq = "U204", const char *time = "2026-12-14 10:00:00")
    {
        SendOrderPojo o;
        o.orderNo = QString::fromLatin1(no);
        o.restaurantId = QString::fromLatin1(rest);
        o.restUniqueId = QString::fromLatin1(uniq);
        o.orderTime = QString::fromLatin1(time);
        // The order number is part of the timestamp, "170012" for order 12, so rows of different
        // orders don't share one.
        o.orderTimestamp = QStringLiteral("1700") + o.orderNo.value();
        o.grandTotal = QStringLiteral("100");
        o.payMode = QStringLiteral("1");
        // The order is stored as the text of its JSON, so a rewrite has to parse that text, change
        // it and write it back. That is why the tests can look for single keys in it later.
        return QString::number(DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), qs(o.toJson(true).dump()),
                                                                QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("u1"))));
    }
    // Reads the row from the database again on each call. The checks therefore see what was really
    // stored and not an object that was changed in memory.
    Json data(const QString &id) { return Json::parse(DBOrder::getByOrderId(id).orderdata.value().toStdString()); }
    // Without a time the key matches by order number and outlet alone; with one, the row's order
    // time has to agree as well. Both forms are used in the test below.
    serverorder::OutboxKey key(const char *no, std::optional<QString> time = std::nullopt)
    {
        return {QString::fromLatin1(no), QStringLiteral("204"), QStringLiteral("U204"), time};
    }
};

TEST_F(OutboxRewrite, OnlyTheOrdersOwnRowChanges)
{
    const QString twelve = add("12");
    const QString other = add("112"); // its JSON contains "12" as well, and comes later
    // The JSON passed in is laid over the stored order: the keys it names are set and the rest of
    // the order stays. The true result says that a row was found and written.
    EXPECT_TRUE(serverorder::rewriteOutbox(key("12"), Json{{"pay_mode", "3"}, {"pay_mode_text", "UPI"}}));
    EXPECT_EQ(data(twelve)["pay_mode"], "3");
    EXPECT_EQ(data(twelve)["pay_mode_text"], "UPI");
    // Still the "1" that add() stored. A search for the bare text 12 would also have hit order
    // 112, so the number has to be compared as a field.
    EXPECT_EQ(data(other)["pay_mode"], "1");

    // Another outlet's row with the same number, a wrong time, no row: unchanged.
    const QString foreign = add("20", "999");
    // The stored row carries U204 like the key, and differs just in the restaurant id, 999 against
    // 204. That difference alone must be enough to refuse it.
    EXPECT_FALSE(serverorder::rewriteOutbox(key("20"), Json{{"order_status", "4"}}));
    // The stored order may or may not carry an order_status of its own, so the check passes if the
    // key is absent or if it holds something other than "4".
    EXPECT_FALSE(data(foreign).contains("order_status") && data(foreign)["order_status"] == "4");
    // The key's time is one hour off the stored 10:00:00 and nothing is written. The next line
    // repeats the call with the stored time and succeeds, so the time alone made the difference.
    EXPECT_FALSE(serverorder::rewriteOutbox(key("12", QStringLiteral("2026-12-14 11:00:00")), Json{{"order_status", "4"}}));
    EXPECT_TRUE(serverorder::rewriteOutbox(key("12", QStringLiteral("2026-12-14 10:00:00")), Json{{"order_status", "4"}}));
    EXPECT_EQ(data(twelve)["order_status"], "4");
    EXPECT_FALSE(serverorder::rewriteOutbox(key("404"), Json{{"order_status", "4"}}));
}

TEST(ServerOrderActions, CompletedPartListAppendsTheLastPart)
{
    // The bill already holds one part of 40.00. The list is text inside the order, so the new part
    // has to be appended after parsing it, with the older entry kept as it was.
    const Order_DetailPojo o = O(R"({"part_payment_amt":"[{\"payment_mode\":\"1\",\"payment_mode_text\":\"Cash\",\"amount\":\"40.00\",\"paid_at\":\"2026-12-13 10:00:00\"}]"})");
    PaymentMode m;
    m.id = QStringLiteral("3");
    m.type = QStringLiteral("UPI");
    const std::optional<QString> list = serverorder::completedPartList(o, m, QStringLiteral("60.00"), QStringLiteral("2026-12-14 10:17:45"));
    // The result is dereferenced next, which would be undefined on an empty optional, hence
    // ASSERT.
    ASSERT_TRUE(list);
    // Both sides are parsed before they are compared, so spacing and the order of the keys play no
    // part. The mode's id becomes payment_mode and its type payment_mode_text.
    EXPECT_EQ(J(list->toUtf8().constData()), J(R"([{"payment_mode":"1","payment_mode_text":"Cash","amount":"40.00","paid_at":"2026-12-13 10:00:00"},
        {"payment_mode":"3","payment_mode_text":"UPI","amount":"60.00","paid_at":"2026-12-14 10:17:45"}])"));
    // A stored text that is an object and not a list gives no result at all. The caller is not
    // handed a new list that would hold the last part alone.
    EXPECT_FALSE(serverorder::completedPartList(O(R"({"part_payment_amt":"{}"})"), m, "1", "t"));
}

TEST(ServerOrderActions, ReturnableLines)
{
    struct Case {
        const char *line;
        double unitPrice; // what one unit goes back at
    };
    // Each row pairs an order line with the price of one unit going back: the line's amount less
    // its discount, spread over the quantity. For three units at 300 with 100 off that is 200 / 3;
    // a discount of 150 on a price of 100 stops at 0 and does not turn negative.
    const Case cases[] = {
        {R"({"priceperdish":"49.5","price":"99","quantity":"2"})", 49.5},
        {R"({"price":"30","quantity":"1"})", 30}, // no per-unit price: the line's
        {R"({"priceperdish":"100","quantity":"2"})", 100}, // no line amount: the unit's
        // The line's discount comes off: 2 x 100 with 40 off is 80 a unit.
        {R"({"priceperdish":"100","price":"200","discount":"40","quantity":"2"})", 80},
        {R"({"priceperdish":"100","price":"300","discount":"100","quantity":"3"})", 200.0 / 3},
        {R"({"priceperdish":"100","price":"100","discount":"150","quantity":"1"})", 0},
        // Modifiers are in the line's amount, and go back with it.
        {R"({"priceperdish":"100","price":"120","quantity":"1"})", 120},
        // A quantity that is no whole number is one unit: the whole line.
        {R"({"priceperdish":"80","price":"120","discount":"20","quantity":"1.5"})", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Json line = J(c.line);
        // The id and the name are added here because they are the same in each case, which keeps
        // the table down to the figures that matter.
        line["dishid"] = "1";
        line["dishname"] = "Rice";
        // The text from dump() is a temporary that lives until the end of this full expression.
        // O() parses it within that time, so the pointer from c_str() must not be kept for a later
        // statement.
        const auto lines = serverorder::returnableLines(O(Json{{"order_details", Json::array({line})}}.dump().c_str()));
        ASSERT_EQ(lines.size(), 1u);
        // The price travels as text, and 200 / 3 has no exact decimal form, so it is compared with
        // a small tolerance.
        EXPECT_NEAR(lines[0].at("price").toDouble(), c.unitPrice, 1e-6);
        // The quantity is passed on as the order states it. For "1.5" the price is that of the
        // whole line, but max_qty still reads "1.5".
        EXPECT_EQ(lines[0].at("max_qty"), qs(line["quantity"].get<std::string>()));
        EXPECT_EQ(lines[0].at("dish_id"), "1");
    }
    // A cancelled line went back when it was cancelled: not offered again.
    const auto open = serverorder::returnableLines(O(R"({"order_details":[
        {"dishid":"1","dishname":"Rice","price":"99","quantity":"2","status":"2"},
        {"dishid":"2","dishname":"Tea","price":"30","quantity":"1","status":"3"}]})"));
    // The line with status "3" is left out and the one with status "2" stays. The size is asserted
    // first because the next check reads open[0].
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].at("dish_id"), "1");
}

// An outlet that states discounts on prices without tax stores a line's
// discount so: the line's own tax takes it back to what came off the price
// with tax, and only that line's units go back the cheaper for it.
TEST(ServerOrderActions, ADiscountStatedWithoutTaxComesOffItsOwnLineWithItsTax)
{
    // The discount rule is a stored setting that other tests read too. The destructor sets it to
    // false when the scope is left, also when an ASSERT returns early. It writes false and does
    // not restore an earlier value.
    struct Flag {
        explicit Flag(bool on) { KeyConst::saveVal("discount_price_without_tax", on); }
        ~Flag() { KeyConst::saveVal("discount_price_without_tax", false); }
    };
    // Salt 249.95 at 12 %, 11.16 off before tax (12.50 with it); Bread 2 x
    // 146.02 at 0 % without a discount: paid 529.49.
    const std::string order = R"({"order_details":[
        {"orderdetailid":"L1","dishid":"15","dishname":"Bread","quantity":"2","price":"292.04","priceperdish":"146.02",
         "price_without_tax":"292.04","taxes_data":[{"tax_name":"GST 0%","tax_per":"0","tax_value":"0.00"}],"status":"2"},
        {"orderdetailid":"L2","dishid":"16","dishname":"Salt","quantity":"1","price":"249.95","discount":"11.16",
         "priceperdish":"249.95","price_without_tax":"212.01",
         "taxes_data":[{"tax_name":"GST 12%","tax_per":"12","tax_value":"25.44"}],"status":"2"}]})";
    struct Case {
        bool withoutTax;
        const char *paid;
        double bread, salt, grand, lineDiscount;
    };
    // With the switch off the stored discount is what came off the price.
    // A unit goes back within half a minor unit of its price: the total paid
    // was rounded.
    const Case cases[] = {{true, "529.49", 146.02, 237.45, 529.4908, 12.4992},
                          {false, "530.83", 146.02, 238.79, 530.83, 11.16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.withoutTax);
        // Has to exist before the order is evaluated, since the rules look the setting up while
        // they work. It is built anew in each round, so no case sees the switch of the one before.
        const Flag flag(c.withoutTax);
        Json j = J(order.c_str());
        // The total paid differs between the two cases because the same stored 11.16 means two
        // different reductions, so it is filled in per case.
        j["grand_total"] = c.paid;
        const Order_DetailPojo o = Order_DetailPojo::fromJson(j);
        const auto lines = serverorder::returnableLines(o);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NEAR(lines[0].at("price").toDouble(), c.bread, 0.005);
        EXPECT_NEAR(lines[1].at("price").toDouble(), c.salt, 0.005);
        // No line is marked as removed, so the totals cover the whole bill. With the switch on,
        // 11.16 x 1.12 is 12.4992 off, and 292.04 + 249.95 - 12.4992 gives 529.4908, unrounded.
        // With it off, 11.16 comes off as it stands and leaves 530.83.
        const updateorder::Totals t = updateorder::cal(*o.orderDetails, {});
        EXPECT_NEAR(t.grand, c.grand, 1e-6);
        EXPECT_NEAR(t.itemDisc, c.lineDiscount, 1e-6);
    }
}

// --- reorder ---------------------------------------------------------------------------

class Reorder : public ::testing::Test {
protected:
    // A catalogue dish whose figures differ from those of the order lines: price 95, a tax of 12
    // and a name starting with "Catalogue". An expected value then tells whether it came from the
    // catalogue or from the old order.
    static DishPojo item(const char *id)
    {
        DishPojo d;
        d.dishid = QString::fromLatin1(id);
        d.dishname = QStringLiteral("Catalogue ") + QString::fromLatin1(id);
        d.cusineid = QStringLiteral("4");
        d.cusinenm = QStringLiteral("Grocery");
        d.price = QStringLiteral("95");
        d.allowOpenPrice = QStringLiteral("no");
        d.inStock = QStringLiteral("12");
        // The dish has an offer of its own. That lets a test notice whether a reordered line takes
        // an offer over from the catalogue although the old line had none.
        d.offers = QStringLiteral(R"({"offer_id":"7"})");
        TaxData t;
        t.value = QStringLiteral("12");
        d.taxData = {t};
        return d;
    }
    // Finds a dish for any id except "404", which plays the item that is gone from the catalogue.
    // Each call builds a new dish, so a conversion that changes it cannot affect the next one.
    serverorder::DishLookup lookup = [](const QString &id) -> std::optional<DishPojo> {
        if (id == QLatin1String("404")) return std::nullopt;
        return item(id.toLatin1().constData());
    };
    // Must stay declared before fmt. Members are initialised in declaration order and destroyed in
    // reverse, so the object that fmt is given exists for the whole life of fmt.
    QObject owner;
    PrintFormat fmt{&owner};
};

TEST_F(Reorder, LineConversion)
{
    OrderDetailPojo line = OrderDetailPojo::fromJson(J(R"({"dishid":"5","dishname":"Old","quantity":"3","price":"90",
        "priceperdish":"30","taxes_data":[{"tax_per":"12","tax_value":"9"},{"tax_per":"5","tax_value":"3"}],"status":"3",
        "sold_by":"each","weight":"1.5","hsn_no":"1006"})"));
    // The 0 is the bill discount's percentage: none, so nothing is taken out of the line's
    // discount here. The status "3" does not make this function refuse the line.
    const std::optional<DishOrderPojo> c = serverorder::reorderLine(line, 0, fmt, lookup);
    ASSERT_TRUE(c);
    // Line amounts become amounts per unit: 90 over a quantity of 3 is 30.0, and not the
    // catalogue's 95.
    EXPECT_EQ(c->price, "30.0");
    // The line's own taxes are added up and divided by the quantity: (9 + 3) / 3 is 4.0.
    EXPECT_EQ(c->taxAmt, "4.0");
    // The sum of the rates on the old line, 12 + 5. The catalogue's single rate of 12 is not used
    // as long as the line brings a tax list.
    EXPECT_EQ(c->totTax, "17.0");
    EXPECT_EQ(c->status, "3"); // a cancelled line is reordered with its status
    EXPECT_EQ(c->weight, "");  // sold by each: no weight
    // The name comes from the catalogue, "Catalogue 5", and not from the order's "Old".
    EXPECT_EQ(c->dishname, "Catalogue 5");
    EXPECT_EQ(c->priceperdish, "30");
    // The unit price less the unit tax: 30 - 4.
    EXPECT_EQ(c->pWt, "26.0");
    EXPECT_EQ(c->hsnNo, "1006");
    EXPECT_EQ(c->inStock, "12");
    // A line without preferences gets "0" here, and not an empty text or a missing value.
    EXPECT_EQ(c->prefid, "0");
    EXPECT_EQ(c->isnew, true);
}

// The new cart keeps each line's own discount: the bill discount's share of
// its price comes out, and a line that took no share (an item the bill
// discount did not cover) is not charged above its price. The order itself
// stays as the server has it.
TEST_F(Reorder, BillDiscountComesOutOfTheLineDiscount)
{
    struct Case {
        const char *line;
        double billPer;
        const char *totDiscount;
        std::optional<QString> discountPer;
    };
    // The bill's share is its percentage of the line's price. In the first row 10 % of 200 is 20,
    // so 10.00 of the 30 was the line's own, which is 5.00 % of 200. A discount at or below the
    // share gives "0.00" and no percentage. With a bill rate of 0 the text "15" passes through as
    // written, without added decimals.
    const Case cases[] = {
        {R"({"dishid":"5","quantity":"1","price":"200","discount":"30"})", 10, "10.00", QStringLiteral("5.00")},
        {R"({"dishid":"5","quantity":"1","price":"200","discount":"20"})", 10, "0.00", std::nullopt},
        {R"({"dishid":"5","quantity":"1","price":"100"})", 10, "0.00", std::nullopt},
        {R"({"dishid":"5","quantity":"1","price":"100","discount":"4"})", 10, "0.00", std::nullopt},
        {R"({"dishid":"5","quantity":"2","price":"100","discount":"15"})", 0, "15", QStringLiteral("15.00")},
        // The bill's 10 % of 10.05 took 1.01: 1.49 was the line's own. What
        // is left unrounded, 1.495, would give the share's unit back.
        {R"({"dishid":"5","quantity":"1","price":"10.05","discount":"2.50"})", 10, "1.49", QStringLiteral("14.83")},
    };
    for (const Case &k : cases) {
        OrderDetailPojo line = OrderDetailPojo::fromJson(J(k.line));
        const std::optional<DishOrderPojo> c = serverorder::reorderLine(line, k.billPer, fmt, lookup);
        ASSERT_TRUE(c) << k.line;
        EXPECT_EQ(c->totDiscount, QString::fromLatin1(k.totDiscount)) << k.line;
        EXPECT_EQ(c->discountPer, k.discountPer) << k.line;
    }

    // The same conversion for a whole order, with one line that took the bill's share and one
    // without any discount, to check the new cart and the untouched order side by side.
    Order_DetailPojo o = O(R"({"order_details":[{"dishid":"5","quantity":"1","price":"200","discount":"30","status":"2"},
        {"dishid":"6","quantity":"1","price":"100","status":"2"}]})");
    const serverorder::Reorder r = serverorder::reorder(o, 10, fmt, lookup);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[1].totDiscount, "0.00");
    // The source order still has its full 30, and the second line's missing discount has not been
    // filled in with a zero. The subtraction therefore works on copies of the lines.
    EXPECT_EQ((*o.orderDetails)[0].discount, "30");
    EXPECT_EQ((*o.orderDetails)[1].discount, std::nullopt);
}

// The server's line "discount" is what the line took off, its bill share
// included; its "discount_amount" the item's own discount per unit (0 or
// absent for none). + and - on the reordered line then carry the line's own
// discount per unit and never the bill's share, which the bill takes again.
TEST_F(Reorder, PlusAndMinusOnAReorderedLineCarryItsOwnDiscountOnly)
{
    struct Case {
        const char *name;
        const char *line;
        const char *totDiscount, *atThree, *atOne;
    };
    // The bill's 10 % of 200 is 20 in each case. Of 40 off, 20.00 remains, which is 10 a unit, so
    // 30.00 at three and 10.00 at one. Of 35 off, 15.00 remains, which is 7.50 a unit, so 22.50
    // and 7.50. A discount_amount of 0 has to act like a missing one.
    const Case cases[] = {
        {"an item's 10 off a unit and the bill's 10 %",
         R"({"dishid":"5","quantity":"2","price":"200","discount":"40","discount_amount":"10",
             "offers":"{\"id\":\"5\",\"discount_type\":\"amount\",\"discount_amt\":\"10\"}"})",
         "20.00", "30.00", "10.00"},
        {"a line's own 15 with a discount_amount of 0",
         R"({"dishid":"5","quantity":"2","price":"200","discount":"35","discount_amount":0})", "15.00", "22.50", "7.50"},
        {"a line's own 15 without a discount_amount",
         R"({"dishid":"5","quantity":"2","price":"200","discount":"35"})", "15.00", "22.50", "7.50"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::optional<DishOrderPojo> c = serverorder::reorderLine(OrderDetailPojo::fromJson(J(k.line)), 10, fmt, lookup);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->totDiscount.value_or("<none>").toStdString(), k.totDiscount);
        for (const auto &[q, expected] : {std::pair{3.0, k.atThree}, std::pair{1.0, k.atOne}}) {
            // Each quantity starts from a fresh copy of the reordered line. Without it the step to
            // one unit would begin from the line already changed to three.
            DishOrderPojo l = *c;
            ASSERT_TRUE(ItemPunchHelper::discountAt(l, q, false, fmt));
            EXPECT_EQ(l.totDiscount.value_or("<none>").toStdString(), expected) << "at " << q << " units";
        }
    }
}

TEST_F(Reorder, VariantsTaxesWithoutListAndDroppedLines)
{
    // This line has no tax list but states its price without tax, so the tax has to be worked out
    // from the two prices. Its second preference has a quantity of 2, to show that preference
    // amounts are divided too.
    OrderDetailPojo line = OrderDetailPojo::fromJson(J(R"({"dishid":"5","quantity":"2","price":"50","price_without_tax":"40",
        "price_per_dish_without_tax":"20","preferences_json":[{"id":"1","name":"Large","quantity":"1","amount":"10","amount_wt":"8"},
        {"id":"2","name":"Extra","quantity":"2","amount":"6","amount_wt":"4"}]})"));
    std::optional<DishOrderPojo> c = serverorder::reorderLine(line, 0, fmt, lookup);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->prenm, "1 X Large,Extra");
    EXPECT_EQ(c->prefid, "1,2");
    ASSERT_EQ(c->preArray->size(), 2u);
    // The amount of a preference becomes that of one: 6 for a quantity of 2 is 3.0.
    EXPECT_EQ((*c->preArray)[1].amount, "3.0");
    // The difference of the two line prices per unit: (50 - 40) / 2.
    EXPECT_EQ(c->taxAmt, "5.0");
    // Without a tax list on the line the rate is the catalogue dish's 12.
    EXPECT_EQ(c->totTax, "12.0");
    EXPECT_EQ(c->perWt, "20");
    // The unit price of 25 less the unit tax of 5.0, which agrees with the stated
    // price_per_dish_without_tax.
    EXPECT_EQ(c->pWt, "20.0");
    // The catalogue dish has an offer but the old line had none, and the reordered line stays
    // without one.
    EXPECT_EQ(c->offer, std::nullopt);

    // The free item of a buy-one-get-one offer, an item gone from the catalogue.
    OrderDetailPojo bogo = OrderDetailPojo::fromJson(J(R"({"dishid":"5","quantity":"1","price":"50","discount":"50",
        "offers":"{\"discount_type\":\"bogo\"}"})"));
    // The empty result means that the line is left out of the new cart. Here the discount equals
    // the price, and the offer's type "bogo" is what marks it as the free item.
    EXPECT_FALSE(serverorder::reorderLine(bogo, 0, fmt, lookup));
    OrderDetailPojo gone = OrderDetailPojo::fromJson(J(R"({"dishid":"404","quantity":"1","price":"50"})"));
    EXPECT_FALSE(serverorder::reorderLine(gone, 0, fmt, lookup));
    // A quantity of 0 divides by 1, not by zero.
    OrderDetailPojo zero = OrderDetailPojo::fromJson(J(R"({"dishid":"5","quantity":"0","price":"50"})"));
    EXPECT_EQ(serverorder::reorderLine(zero, 0, fmt, lookup)->price, "50.0");

    // An order whose single line cannot be found again gives an empty cart, and the list of ids is
    // empty with it, so the two lists stay in step.
    Order_DetailPojo all = O(R"({"order_details":[{"dishid":"404","quantity":"1","price":"5"}]})");
    const serverorder::Reorder none = serverorder::reorder(all, 0, fmt, lookup);
    EXPECT_TRUE(none.items.empty());
    EXPECT_TRUE(none.ids.empty());
}

// An order of A + B where B was taken out (status "3") is now A alone: the
// new cart holds A, at what A costs now.
TEST_F(Reorder, LinesTakenOutStayOut)
{
    Order_DetailPojo o = O(R"({"grand_total":"100","order_details":[
        {"orderdetailid":"LA","dishid":"5","quantity":"1","price":"100","status":"2"},
        {"orderdetailid":"LB","dishid":"6","quantity":"1","price":"50","status":"3"}]})");
    // It is reorder() that leaves out a line with status "3"; reorderLine() on its own converts
    // such a line and keeps the status, as the LineConversion test shows.
    const serverorder::Reorder r = serverorder::reorder(o, 0, fmt, lookup);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].dishid, "5");
    // The ids are the dish ids turned into numbers, and just those of the lines that made it into
    // the cart.
    EXPECT_EQ(r.ids, std::vector<int64_t>{5});
}

// What a partial update or a return leaves of the bill, for the loyalty bill
// posted again.
TEST(ServerOrderActions, TheBillThatIsLeft)
{
    // Line C has status "3", so it is already out of the bill: the total of 150 is A's 100 and B's
    // 50.
    const Order_DetailPojo o = O(R"({"order_no":"R7","grand_total":"150","amount":"150","order_details":[
        {"orderdetailid":"LA","dishid":"A","quantity":"1","price":"100","status":"2"},
        {"orderdetailid":"LB","dishid":"B","quantity":"2","price":"50","price_without_tax":"40","status":"2"},
        {"orderdetailid":"LC","dishid":"C","quantity":"1","price":"30","status":"3"}]})");
    // LB is removed because the JSON names it, LC because it was out already, so A alone is left.
    // Both totals are taken from this JSON and are not added up from the lines; that is why the
    // amount can be 95.00 beside a line of 100.
    const Order_DetailPojo updated = serverorder::remainingAfterUpdate(o, J(R"({"order_detail_ids":"LB","grand_total":"100.00","total_amt":"95.00"})"));
    ASSERT_EQ(updated.orderDetails->size(), 1u);
    EXPECT_EQ((*updated.orderDetails)[0].orderdetailid, "LA");
    EXPECT_EQ(updated.grandTotal, "100.00");
    EXPECT_EQ(updated.amount, "95.00");
    // The opposite selection: the lines named are the ones that stay.
    EXPECT_EQ(serverorder::onlyLines(o, {"LB"}).orderDetails->size(), 1u);

    // Returns are counted by dish id, "B", where the update above went by order detail id, "LB".
    const Order_DetailPojo returned = serverorder::remainingAfterReturns(o, {{"B", 1}});
    ASSERT_EQ(returned.orderDetails->size(), 2u);
    const OrderDetailPojo &b = (*returned.orderDetails)[1];
    EXPECT_EQ(b.quantity, "1");
    // One of two units of B is back, so the line keeps half of its figures: 50 becomes 25.00 and
    // 40 without tax becomes 20.00. The total falls by the same 25, from 150 to 125.00.
    EXPECT_EQ(b.price, "25.00"); // at the outlet's decimals
    EXPECT_EQ(b.priceWithoutTax, "20.00");
    EXPECT_EQ(returned.grandTotal, "125.00");
    // Once each unit is back the list of lines is empty but still present, since it is
    // dereferenced here.
    EXPECT_EQ(serverorder::remainingAfterReturns(o, {{"A", 1}, {"B", 2}}).orderDetails->size(), 0u);
}

// --- the order history -------------------------------------------------------------------

TEST(OrderHistory, PaymentColours)
{
    // The keys match within a name and regardless of case and outer blanks: "credit card " has the
    // colour of "Credit Card", and "Cash on delivery" that of "Cash". The longer key has to win,
    // as "Credit Card" and "HDFC Card" differ in colour. An empty name and the word "null" share
    // one grey.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"Cash", "#4CAF50"},        {"Credit Card", "#1976D2"}, {"credit card ", "#1976D2"}, {"Online UPI", "#7B1FA2"},
        {"Cash on delivery", "#4CAF50"}, {"HDFC Card", "#2196F3"}, {"", "#9E9E9E"}, {"null", "#9E9E9E"},
        {"Zomato", "#E23744"},      {"Net Banking", "#0097A7"},
    };
    for (const auto &[name, colour] : cases)
        EXPECT_EQ(orderhistory::paymentColor(QString::fromUtf8(name)).name().toUpper(), QString::fromLatin1(colour)) << name;
    // A name matching no key always takes the same fallback.
    const QColor a = orderhistory::paymentColor(QStringLiteral("Sodexo")), b = orderhistory::paymentColor(QStringLiteral(" sodexo"));
    EXPECT_EQ(a, b);
    // Just membership is checked, so the test does not fix which entry a given name lands on. Some
    // entries equal colours of known modes above, so a fallback colour does not prove that a mode
    // is unknown.
    const QStringList fallback = {"#2196F3", "#4CAF50", "#9C27B0", "#FF9800", "#00BCD4", "#E91E63", "#795548", "#607D8B"};
    EXPECT_TRUE(fallback.contains(a.name().toUpper()));
}

TEST(OrderHistory, RequestsByFilter)
{
    // The mode "All" has a type but no id, unlike the two others. The request must treat it like
    // no mode at all, which the first two rows below compare.
    PaymentMode all, upi, partial;
    all.type = QStringLiteral("All");
    upi.id = QStringLiteral("3");
    partial.id = QStringLiteral("-2");
    struct Case {
        bool dateWise;
        QString duration;
        std::optional<PaymentMode> mode;
        const char *endpoint;
        std::optional<QString> sentDuration, date, payMode;
    };
    // A mode with an id switches the endpoint and sends its id, "-2" for part payments included. A
    // chosen date outranks both other filters: the duration and the mode are dropped and just the
    // date is sent. An empty duration goes out as an empty text and is not left out.
    const std::vector<Case> cases = {
        {false, "This Month", all, "get_all_orders", "this_month", {}, {}},
        {false, "Today", std::nullopt, "get_all_orders", "today", {}, {}},
        {false, "Last Month", upi, "payment_mode_wise_orders", "last_month", {}, "3"},
        {false, "Yesterday", partial, "payment_mode_wise_orders", "yesterday", {}, "-2"},
        {true, "Yesterday", upi, "get_all_orders", {}, "2026-12-14", {}},
        {false, "", all, "get_all_orders", "", {}, {}},
    };
    for (const Case &c : cases) {
        const orderhistory::Request r = orderhistory::request(c.dateWise, QDate(2026, 12, 14), c.duration, c.mode);
        EXPECT_EQ(r.endpoint, QString::fromLatin1(c.endpoint));
        EXPECT_EQ(r.duration, c.sentDuration);
        EXPECT_EQ(r.dateParam, c.date);
        EXPECT_EQ(r.payMode, c.payMode);
    }
    EXPECT_EQ(orderhistory::durationKeys(true), QStringList{"today"});
    EXPECT_EQ(orderhistory::durationKeys(false).size(), 5);
}

TEST(OrderHistory, PaymentModesAndRowTexts)
{
    PaymentMode cash;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    // Shows a missing id as "-", which keeps the "All" entry apart from a mode whose id is an
    // empty text.
    auto names = [](const std::vector<PaymentMode> &m) {
        QStringList out;
        for (const auto &p : m) out << p.id.value_or("-") + QLatin1Char(':') + p.type.value_or("");
        return out;
    };
    // The outlet's own modes stand between the added ones: "All" first, then part payment as "-2"
    // and split as "0". Passing false drops the split entry, which leaves three.
    EXPECT_EQ(names(orderhistory::paymentModes({cash}, true, "All", "Partial", "Split")),
              (QStringList{"-:All", "1:Cash", "-2:Partial", "0:Split"}));
    EXPECT_EQ(names(orderhistory::paymentModes({cash}, false, "All", "Partial", "Split")).size(), 3);
    // Without any mode from the outlet even "All" is left out, so the filter has nothing to offer.
    EXPECT_TRUE(orderhistory::paymentModes({}, true, "All", "Partial", "Split").empty());

    // A table_id of "0" and an empty sitting are how this row says that it has no table.
    OrderListPojo r = OrderListPojo::fromJson(J(R"({"order_no":"A-112","display_token":"7","b2b_invoice_available":"yes",
        "table_id":"0","sitting":"","order_type":"zomato","payment_mode":"Zomato","cust_name":"Anita","cust_phone":"99"})"));
    EXPECT_EQ(orderhistory::rowHeading(r, true), "#A-112(7) (E-Invoice)");
    EXPECT_EQ(orderhistory::rowHeading(r, false), "#A-112 (E-Invoice)");
    // The second argument selects what the text describes. For this row "1" gives the order type
    // and "2" gives nothing.
    EXPECT_EQ(orderhistory::typeText(r, "1", kPlatforms, tr), "Zomato");
    EXPECT_EQ(orderhistory::typeText(r, "2", kPlatforms, tr), "");
    EXPECT_EQ(orderhistory::customerText(r), "Anita\t99");
    // No table id in the reply: no table text.
    const OrderListPojo bare = OrderListPojo::fromJson(J(R"({"order_type":"Take Away"})"));
    EXPECT_EQ(orderhistory::typeText(bare, "1", kPlatforms, tr), "Take Away");
    // With a real table id and name the same row, asked with "3", answers with its table instead
    // of its type.
    r.tableId = QStringLiteral("4");
    r.tableName = QStringLiteral("T4");
    EXPECT_EQ(orderhistory::typeText(r, "3", kPlatforms, tr), "<table>:T4");
    // A part of the order number is enough for a hit, and "7" matches through the display token,
    // as the order number has no 7 in it.
    EXPECT_TRUE(orderhistory::rowMatches(r, "112"));
    EXPECT_TRUE(orderhistory::rowMatches(r, "7"));
    EXPECT_FALSE(orderhistory::rowMatches(r, "a-112")); // case-sensitive
}

// --- the online order cards ------------------------------------------------------------

TEST(OnlineOrders, ChipsCountTheLoadedOrders)
{
    std::vector<Order_DetailPojo> orders;
    // Two orders share status "6", while "9" and an empty status have no chip of their own. Both
    // must still be counted under "all".
    for (const char *s : {"6", "6", "1", "4", "9", ""}) orders.push_back(O((std::string(R"({"status":")") + s + "\"}").c_str()));
    QStringList got;
    for (const auto &c : onlineorders::statusChips(orders, tr)) got << c.key + QLatin1Char('=') + QString::number(c.count);
    // The total of 6 is more than 2 + 1 + 1, because the statuses without a chip count in "all"
    // alone. Statuses that no order has get no chip either.
    EXPECT_EQ(got, (QStringList{"all=6", "6=2", "1=1", "4=1"}));
    EXPECT_EQ(onlineorders::filtered(orders, "6").size(), 2u);
    // A status that no loaded order has gives an empty list, and not the unfiltered one.
    EXPECT_EQ(onlineorders::filtered(orders, "7").size(), 0u);
    EXPECT_EQ(onlineorders::filtered(orders, "all").size(), 6u);
}

TEST(OnlineOrders, GridAndCardTexts)
{
    // A third argument of 0 leaves the number of columns to the width, and 3 overrides it. The
    // result stays at 6 or 8 for the wide values here, depending on the second argument, and does
    // not fall below 1 even at 200.
    EXPECT_EQ(onlineorders::columns(2000, true, 0), 6);
    EXPECT_EQ(onlineorders::columns(3000, false, 0), 8);
    EXPECT_EQ(onlineorders::columns(3000, false, 3), 3);
    EXPECT_EQ(onlineorders::columns(200, false, 0), 1);
    EXPECT_TRUE(onlineorders::isWide(false, 720));
    EXPECT_FALSE(onlineorders::isWide(true, 1500));
    // The three widths show a floor and a ceiling. 448 is 32 % of 1400; the same share of 1000
    // would be 320, below the 380 expected, and of 2000 it would be 640, above the 480.
    EXPECT_EQ(onlineorders::paneWidth(1000), 380);
    EXPECT_EQ(onlineorders::paneWidth(1400), 448);
    EXPECT_EQ(onlineorders::paneWidth(2000), 480);

    // Four items, one of them without a quantity, and an empty note beside a filled order_comment,
    // so that one record covers the card's shortening and its fallbacks.
    const Order_DetailPojo z = O(R"({"order_no":"1001","channel_order_id":"ZX9","order_type":"zomato","payment_mode":"Zomato",
        "delivery_type":"","extra_json":"{\"otp\":\"4321\"}","cust_name":"Anita","cust_phone":"99","note":"",
        "order_comment":"Less spicy","order_details":[{"quantity":"2","dishname":"Rice"},{"dishname":"Tea"},{"quantity":"1","dishname":"A"},{"quantity":"1","dishname":"B"}]})");
    EXPECT_EQ(onlineorders::cardTitle(z, kPlatforms), "# 1001  #ZX9");
    // The channel number is ignored for an order type that is not in the platform list, although
    // the order carries one.
    EXPECT_EQ(onlineorders::cardTitle(O(R"({"order_no":"1002","channel_order_id":"ZX9","order_type":"delivery"})"), kPlatforms), "# 1002");
    // The function that decodes the extra JSON is passed in as an argument, and the badge reads
    // the otp from what it returns.
    EXPECT_EQ(onlineorders::otpBadge(z, [](const QString &t) { return deliveryorder::decodeText(t); }), "OTP: 4321");
    EXPECT_EQ(onlineorders::sourceChip(z, kPlatforms, tr), "Zomato");
    // At most three items are listed, and the fourth is what moreLine counts as "+1" in the next
    // check. An item without a quantity is shown by its name alone, without the multiplication
    // sign.
    EXPECT_EQ(onlineorders::itemLines(z), (QStringList{"2 \u00D7 Rice", "Tea", "1 \u00D7 A"}));
    EXPECT_EQ(onlineorders::moreLine(z, tr), "+1 <txt_items>");
    // The empty note makes the card fall back to the order_comment.
    EXPECT_EQ(onlineorders::noteLine(z), "Less spicy");
    EXPECT_EQ(onlineorders::customerLine(z), "Anita  99");
    // Blanks around the text and its case are ignored, so " Delivery " still finds its chip, while
    // a null text gives none.
    EXPECT_EQ(onlineorders::deliveryChip(QStringLiteral(" Delivery "))->labelKey, "delivery");
    EXPECT_EQ(onlineorders::deliveryChip(QStringLiteral("pickup"))->labelKey, "txt_take_away");
    EXPECT_FALSE(onlineorders::deliveryChip(QString()));
    EXPECT_EQ(onlineorders::sourceChip(O(R"({"order_type":"customer_app"})"), kPlatforms, tr), "<customer_app>");
    // An advance order shows that label in place of its order type.
    EXPECT_EQ(onlineorders::sourceChip(O(R"({"order_type":"delivery","is_advance_order":"yes"})"), kPlatforms, tr), "<advance_order>");
    EXPECT_TRUE(onlineorders::showsPrepStepper(O(R"({"order_type":"urban_piper","status":"6"})")));
    EXPECT_FALSE(onlineorders::showsPrepStepper(O(R"({"order_type":"urban_piper","status":"1"})")));
}

// --- the sale return ---------------------------------------------------------------------

TEST(SaleReturn, RemainingAndRefund)
{
    // The four texts are the dish id, the name, the unit price and the quantity sold. Both lines
    // are kept as text, so the rules have to cope with unreadable ones like tea's price "x".
    const salereturn::Line rice{"1", "Rice", "49.5", "3"};
    const salereturn::Line tea{"2", "Tea", "x", "1.0"};
    // The reply may state a count as text or as a number, and dish 9 is not on this bill; the
    // count is still read.
    const std::map<QString, int> returned = salereturn::returnedSoFar(J(R"({"returned":{"1":"2","9":2.5}})"));
    EXPECT_EQ(returned.at("1"), 2);
    EXPECT_EQ(returned.at("9"), 3); // halves away from zero
    EXPECT_EQ(salereturn::remaining(rice, returned), 1);
    EXPECT_EQ(salereturn::sold(tea), 1); // a quantity with a point counts as 1
    // An unreadable price counts as 0, so tea adds nothing to the refund below.
    EXPECT_EQ(salereturn::price(tea), 0);
    auto money = [](double v) { return PrintFormat::fixed(v, 2); };
    EXPECT_EQ(salereturn::subtitle(rice, returned, money), "Price 49.50  \u2022  Sold 3  \u2022  Returned 2");
    // Once nothing is left to return the text changes to "Fully returned" and no longer lists the
    // sold and returned numbers.
    EXPECT_EQ(salereturn::subtitle(rice, {{"1", 3}}, money), "Price 49.50  \u2022  Fully returned");
    // An array where an object keyed by dish id is expected gives no counts, and no exception.
    EXPECT_TRUE(salereturn::returnedSoFar(J(R"({"returned":[1]})")).empty());

    const std::vector<salereturn::Line> lines = {rice, tea};
    // The second list holds the chosen quantities by position, one for each line: 2 x 49.5 + 1 x 0
    // is 99.
    EXPECT_DOUBLE_EQ(salereturn::refundTotal(lines, {2, 1}), 99);
    const Json sent = salereturn::returnedLines(lines, {2, 0});
    // A line with a chosen quantity of 0 is left out of what is sent. Price and amount go out as
    // numbers here, not as text.
    EXPECT_EQ(sent, J(R"([{"dish_id":"1","dish_name":"Rice","qty":2,"price":49.5,"amount":99.0}])"));
    EXPECT_EQ(salereturn::modeText("store_credit"), "store credit");
}

// What the detail says came back: only the bill's own dishes count, and
// never more units than the line sold.
TEST(SaleReturn, MarkAndRowsOfWhatCameBack)
{
    const salereturn::Line rice{"1", "Rice", "40", "2"};
    const salereturn::Line tea{"2", "Tea", "30", "1"};
    const std::vector<salereturn::Line> lines = {rice, tea};
    struct Case {
        const char *name;
        std::map<QString, int> returned;
        salereturn::Mark mark;
        QStringList rows;
    };
    // More units back than were sold are cut to the line's quantity, so 5 of 2 reads "2 of 2". A
    // line with nothing back has no row, which is why the part cases show rice alone.
    const Case cases[] = {
        {"nothing back", {}, salereturn::Mark::None, {}},
        {"a dish not on the bill", {{"9", 4}}, salereturn::Mark::None, {}},
        {"one of two rice", {{"1", 1}}, salereturn::Mark::Part, {"Rice: 1 of 2 returned"}},
        {"all the rice, no tea", {{"1", 2}}, salereturn::Mark::Part, {"Rice: 2 of 2 returned"}},
        {"every unit", {{"1", 2}, {"2", 1}}, salereturn::Mark::All, {"Rice: 2 of 2 returned", "Tea: 1 of 1 returned"}},
        {"more than sold", {{"1", 5}, {"2", 1}}, salereturn::Mark::All, {"Rice: 2 of 2 returned", "Tea: 1 of 1 returned"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(salereturn::mark(lines, c.returned), c.mark);
        EXPECT_EQ(salereturn::returnedRows(lines, c.returned), c.rows);
    }
    // A bill without lines has no mark, although formally each of its lines is returned.
    EXPECT_EQ(salereturn::mark({}, {{"1", 1}}), salereturn::Mark::None);
    EXPECT_EQ(salereturn::markText(salereturn::Mark::Part), "Partly returned");
    EXPECT_EQ(salereturn::markText(salereturn::Mark::All), "Returned");
    EXPECT_TRUE(salereturn::markText(salereturn::Mark::None).isEmpty());
}

// A dish on two lines of the bill: what came back of it fills the first line
// before the next, so one unit back is one line back, not both.
TEST(SaleReturn, TheSameDishOnTwoLinesSharesWhatCameBack)
{
    const salereturn::Line first{"1", "Rice", "40", "1"};
    const salereturn::Line second{"1", "Rice", "40", "2"};
    const std::vector<salereturn::Line> lines = {first, second};
    struct Case {
        const char *name;
        int back;
        salereturn::Mark mark;
        QStringList rows;
    };
    // The count is handed out from the first line on. Of two units back the first line takes its 1
    // and the second gets the other, which makes "1 of 2" and still a part; at three both lines
    // are full and the mark becomes All.
    const Case cases[] = {
        {"one unit", 1, salereturn::Mark::Part, {"Rice: 1 of 1 returned"}},
        {"two units", 2, salereturn::Mark::Part, {"Rice: 1 of 1 returned", "Rice: 1 of 2 returned"}},
        {"every unit", 3, salereturn::Mark::All, {"Rice: 1 of 1 returned", "Rice: 2 of 2 returned"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, int> returned{{"1", c.back}};
        EXPECT_EQ(salereturn::mark(lines, returned), c.mark);
        EXPECT_EQ(salereturn::returnedRows(lines, returned), c.rows);
    }
}

// A dish on two lines sold at different prices, the cheaper line first
// (milk at 30 a unit after its discount, then at 40). Returns are counted by
// dish only, so every road takes the units back as the dearest ones: the
// return screen's lines, the refund a cancel still owes and the bill left
// after the returns then add up to what was paid, whatever till returned
// which line.
TEST(SaleReturn, ADishOnLinesOfTwoPricesCountsWhatCameBackAsTheDearest)
{
    // Per unit the lines are worth (120 - 30) / 3 = 30, 40 / 2 = 20 and 160 / 4 = 40, and 90 + 40
    // + 160 makes the 290 paid.
    const Order_DetailPojo o = O(R"({"order_id":"71","grand_total":"290","pay_mode":"1","payment_mode":"Cash","order_details":[
        {"orderdetailid":"L1","dishid":"1","dishname":"Milk","quantity":"3","price":"120","discount":"30","status":"2"},
        {"orderdetailid":"L2","dishid":"2","dishname":"Rice","quantity":"2","price":"40","status":"2"},
        {"orderdetailid":"L3","dishid":"1","dishname":"Milk","quantity":"4","price":"160","status":"2"}]})");
    std::vector<salereturn::Line> lines;
    // The lines go through the same conversion as on the return screen, so the unit prices below
    // are already net of the line's discount.
    for (const auto &m : serverorder::returnableLines(o)) lines.push_back(salereturn::lineOf(m));
    struct Case {
        int milkBack;
        std::vector<int> perLine;
    };
    // Milk is taken from the third line first, since its units are the dearest. Five back are its
    // 4 and then 1 of the first line. Nine are more than the 7 sold, so the result is the same as
    // for seven.
    const Case cases[] = {
        {0, {0, 0, 0}}, {1, {0, 0, 1}}, {4, {0, 0, 4}}, {5, {1, 0, 4}}, {7, {3, 0, 4}}, {9, {3, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.milkBack);
        const std::map<QString, int> returned{{"1", c.milkBack}};
        const std::vector<int> back = salereturn::returnedPerLine(lines, returned);
        EXPECT_EQ(back, c.perLine);
        // What the customer still holds at the unit prices. With five milk back that is 2 x 30 + 2
        // x 20 = 100, so 4 x 40 + 30 = 190 was given back and the two add up to 290.
        double stillHeld = 0;
        for (size_t i = 0; i < lines.size(); ++i) stillHeld += salereturn::price(lines[i]) * (salereturn::sold(lines[i]) - back[i]);
        EXPECT_DOUBLE_EQ(ordertext::givenBack(o, returned) + stillHeld, 290);
        EXPECT_DOUBLE_EQ(ordertext::refundable(o, returned), stillHeld);
        const Order_DetailPojo left = serverorder::remainingAfterReturns(o, returned);
        // Adds up the lines of the bill that is left, price less discount, because that bill keeps
        // both figures apart while the unit prices above have them combined.
        double kept = 0;
        for (const OrderDetailPojo &l : left.orderDetails.value_or(std::vector<OrderDetailPojo>{}))
            kept += l.price.value_or("0").toDouble() - l.discount.value_or("0").toDouble();
        EXPECT_DOUBLE_EQ(kept, stillHeld);
        EXPECT_DOUBLE_EQ(left.grandTotal.value_or("0").toDouble(), stillHeld);
    }
}

// A count in the reply past what a whole number holds stays a count: never
// below nothing, never wrapped round to a negative.
TEST(SaleReturn, AReturnedCountOutOfRangeIsHeldInRange)
{
    const std::map<QString, int> returned =
        salereturn::returnedSoFar(J(R"({"returned":{"1":1e12,"2":"-3","3":"9999999999"}})"));
    // The first count is a number and the third a text, and both are held at the largest int. A
    // plain conversion of a double that large to int would be undefined.
    EXPECT_EQ(returned.at("1"), std::numeric_limits<int>::max());
    // A negative count is raised to 0, so it can't increase what may still be returned.
    EXPECT_EQ(returned.at("2"), 0);
    EXPECT_EQ(returned.at("3"), std::numeric_limits<int>::max());
    const salereturn::Line rice{"1", "Rice", "40", "2"};
    // With the count at the largest int, the units left are 0 and not a negative number.
    EXPECT_EQ(salereturn::remaining(rice, returned), 0);
}

// --- the update screen ----------------------------------------------------------------

TEST(UpdateOrder, TotalsOfTheLinesThatStay)
{
    const std::vector<OrderDetailPojo> shown = {
        OrderDetailPojo::fromJson(J(R"({"orderdetailid":"L1","price":"118.00","price_without_tax":"100.00","discount":"10","offer_id":"5",
            "taxes_data":[{"tax_id":"2","tax_name":"CGST","tax_per":"9","tax_value":"9.00"}]})")),
        OrderDetailPojo::fromJson(J(R"({"orderdetailid":"L2","price":"118.00","price_without_tax":"100.00",
            "taxes_data":[{"tax_id":"2","tax_name":"CGST","tax_per":"9","tax_value":"4.50"},{"tax_name":"VAT","tax_per":"5","tax_value":"1"}]})")),
        OrderDetailPojo::fromJson(J(R"({"orderdetailid":"L3","price":"10","price_without_tax":"10",
            "taxes_data":[{"tax_name":"VAT","tax_per":"5","tax_value":"2"},{"tax_name":"VAT","tax_per":"12","tax_value":"3"}]})")),
    };
    // The second argument names the lines that are being removed, so taking out L1 leaves the
    // figures of L2. L1's discount and its offer id go with it.
    updateorder::Totals t = updateorder::cal({shown[0], shown[1]}, {"L1"});
    EXPECT_DOUBLE_EQ(t.grand, 118);
    EXPECT_DOUBLE_EQ(t.sub, 100);
    EXPECT_DOUBLE_EQ(t.itemDisc, 0);
    EXPECT_FALSE(t.offerIds);
    t = updateorder::cal({shown[0], shown[1]}, {"L2"});
    // 118 less the 10 that comes off L1, whose offer id is now reported too.
    EXPECT_DOUBLE_EQ(t.grand, 108);
    EXPECT_DOUBLE_EQ(t.itemDisc, 10);
    EXPECT_EQ(t.offerIds, "5");
    // Discounts above the total: nothing below 0.
    OrderDetailPojo big = shown[2];
    big.discount = QStringLiteral("25");
    // The line costs 10 and has 25 off. The discount counts up to the price alone, so 10 is
    // reported and the total ends at 0.
    t = updateorder::cal({big}, {});
    EXPECT_DOUBLE_EQ(t.grand, 0);
    EXPECT_DOUBLE_EQ(t.itemDisc, 10);

    // Taxes are grouped by name and rate together: CGST at 9 adds 9.00 + 4.50, VAT at 5 adds 1 +
    // 2, and VAT at 12 stays an entry of its own.
    const std::vector<Tax> taxes = updateorder::taxCal(shown, {});
    QStringList got;
    for (const Tax &x : taxes) got << x.taxName.value_or("") + x.taxPer.value_or("") + QLatin1Char('=') + x.taxValue.value_or("");
    // Summed values are written anew, as in "3.0", while a tax that occurs once keeps the text it
    // came with, "3".
    EXPECT_EQ(got, (QStringList{"CGST9=13.5", "VAT5=3.0", "VAT12=3"}));
}

// A reordered line keeps its discount in the terms the till bills it in now:
// a line that says it was stated the other way is carried over at its rate.
TEST_F(Reorder, ALineStatedUnderTheOtherDiscountRuleIsCarriedOverToTheTills)
{
    // Sets the till's discount rule for one case and puts it back to false at the end of the
    // scope, so a failing ASSERT cannot leave it on for the tests that follow.
    struct Flag {
        explicit Flag(bool on) { KeyConst::saveVal("discount_price_without_tax", on); }
        ~Flag() { KeyConst::saveVal("discount_price_without_tax", false); }
    };
    // A shirt of 118, 100 before tax, 10 % off.
    struct Case {
        const char *name;
        bool tillWithoutTax;
        const char *discount, *stated, *inCart;
    };
    // Ten percent is 11.80 of the price with tax and 10.00 of the price before it. If the line and
    // the till differ, the discount is carried over at its rate from one base to the other. If
    // they agree it stays as it is, and so does one on a line that doesn't say how it was stated.
    const Case cases[] = {
        {"stated with tax, the till's rule without", true, "11.80", "no", "10.00"},
        {"stated without tax, the till's rule with", false, "10.00", "yes", "11.80"},
        {"stated as the till states it", true, "10.00", "yes", "10.00"},
        {"stored before lines said so", true, "11.80", nullptr, "11.80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Flag flag(c.tillWithoutTax);
        Json j = J(R"({"dishid":"5","dishname":"Shirt","quantity":"1","price":"118","priceperdish":"118",
            "price_without_tax":"100","price_per_dish_without_tax":"100",
            "taxes_data":[{"tax_per":"18","tax_value":"16.20"}],"status":"2","sold_by":"each"})");
        j["discount"] = c.discount;
        // A null pointer leaves the key out entirely, which is the case of a line that says
        // nothing about how its discount was stated.
        if (c.stated) j["discount_without_tax"] = c.stated;
        const std::optional<DishOrderPojo> cart = serverorder::reorderLine(OrderDetailPojo::fromJson(j), 0, fmt, lookup);
        ASSERT_TRUE(cart);
        EXPECT_EQ(cart->totDiscount, QString::fromLatin1(c.inCart))
            << "expected " << c.inCart << " off in the cart, got " << cart->totDiscount.value_or(QString()).toStdString();
    }
}

// A reordered line that took an item's offer (10.00 off each of two, 20.00
// off): a unit added with + takes the offer's discount too, 30.00 off three.
TEST_F(Reorder, AUnitAddedToAReorderedOfferLineTakesTheSameDiscount)
{
    // The offer names its type but no amount, so the discount for one unit has to come from the
    // line itself: 20 over a quantity of 2.
    OrderDetailPojo line = OrderDetailPojo::fromJson(J(R"({"dishid":"5","quantity":"2","price":"200","priceperdish":"100",
        "discount":"20","offers":"{\"offer_id\":\"7\",\"discount_type\":\"amount\"}"})"));
    std::optional<DishOrderPojo> c = serverorder::reorderLine(line, 0, fmt, lookup);
    ASSERT_TRUE(c);
    // The starting point is asserted, since the result at three units means something only if the
    // line enters the cart with its 20.00 for two.
    ASSERT_EQ(Money::parse(c->totDiscount), 20.0) << c->totDiscount.value_or(QString()).toStdString();
    ItemPunchHelper plus;
    // Changes the line in place, which is why the discount is read from the same object
    // afterwards.
    ASSERT_TRUE(plus.requantify(*c, 3));
    EXPECT_EQ(Money::parse(c->totDiscount), 30.0)
        << "expected 30.00 off three units (10.00 each), got " << c->totDiscount.value_or(QString()).toStdString();
}

