/*
 * Pins down how an order is turned into JSON for the local outbox and for the server, into
 * database rows for estimates and into a Reelo transaction, and how it is read back. Builder
 * functions make sample orders that the tests compare with fixture files, literals or records
 * adjusted by hand. toJson(true) gives the stored form, toJson(false) the send form, and
 * outboxUploadJson turns the stored text into the upload body. Many comparisons use rec::dump, so
 * the order of members matters as much as their values. The Reelo tests run coroutines through
 * testenv::run against a fake category look-up.
 */
#include "model/order_records.h"
#include "model/send_order_pojo.h"

#include "helper/clock.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <map>
#include <stdexcept>

// Lets gtest print a QString as quoted text in failure messages. It stays in the global namespace,
// outside the anonymous one, because gtest finds it by argument-dependent look-up in the namespace
// of QString.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Json fixture(const QString &name)
{
    // The macro must expand to a string literal, since it is joined with the path at compile time.
    // That makes the path independent of the directory the tests are started from.
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + name);
    // This check does not stop the function: after a failed open the parse below still runs, on
    // the empty text that readAll returns.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return Json::parse(f.readAll().toStdString());
}

Tax tax(const char *id, const char *name, const char *per, const char *value)
{
    Tax t;
    t.taxId = id;
    t.taxName = name;
    t.taxPer = per;
    t.taxValue = value;
    return t;
}

// Two cups at 20.00 make the price 40.00, and 2 x 19.05 gives 38.10 without tax; 2.5 percent of
// 38.10 is 0.95 after rounding. The line carries both a category id and a category name, so the
// Reelo conversion needs no look-up for it. The designated initializers must follow the order in
// which Order declares its fields, or the code does not compile.
Order teaLine()
{
    return Order{.dishComment = "",
                 .dishid = "9",
                 .dishnm = "Tea",
                 .hsnNo = "0902",
                 .preferencesid = "",
                 .prenm = "",
                 .price = "40.00",
                 .pricePerDish = "20.00",
                 .pricePerDishWithoutTax = "19.05",
                 .priceWithoutTax = "38.10",
                 .quantity = "2",
                 .weight = "0",
                 .discount = "0",
                 .offerId = "",
                 .taxesData = std::vector<Tax>{tax("1", "CGST", "2.5", "0.95")},
                 .unitId = "1",
                 .unitNm = "Cup",
                 .unitSortNm = "cup",
                 .preferencesData = std::vector<VarPojo>{},
                 .cuisineid = "4",
                 .cuisinenm = "Drinks",
                 .salePrice = "20.00",
                 .salePriceWithoutTax = "19.05"};
}

// The counterpart of the tea line: it has a preference, a second dish name and a package id. Its
// category id is set but the category name is blank, which makes the Reelo conversion look the
// name up. The saving of 5.00 is the mrp of 70 less the price of 65.00.
Order sandwichLine()
{
    VarPojo cheese;
    cheese.id = "3";
    cheese.name = "Cheese";
    cheese.amount = "15.00";
    cheese.amountWt = "14.29";
    cheese.quantity = "1";
    return Order{.dishComment = "no onion",
                 .dishid = "15",
                 .dishnm = "Sandwich",
                 .dishName = "Club sandwich",
                 .secondDishName = "",
                 .preferencesid = "3",
                 .prenm = "Cheese",
                 .price = "65.00",
                 .mrp = "70",
                 .savingAmt = "5.00",
                 .pricePerDish = "65.00",
                 .pricePerDishWithoutTax = "61.90",
                 .priceWithoutTax = "61.90",
                 .quantity = "1",
                 .status = "1",
                 .weight = "0",
                 .discount = "",
                 .batchId = "BT9",
                 .taxesData = std::vector<Tax>{tax("1", "CGST", "2.5", "1.55")},
                 .unitId = "1",
                 .packId = "P1",
                 .orderId = "",
                 .preferencesData = std::vector<VarPojo>{cheese},
                 .cuisineid = "6",
                 .cuisinenm = ""};
}

FieldPojo companyField()
{
    FieldPojo f;
    f.id = 8;
    f.fieldBelongsTo = "customer";
    f.fieldName = "Company";
    f.isRequired = 0;
    f.fieldType = "input";
    f.value = "Velna";
    return f;
}

// A field with options, whose chosen value differs from its default. The send form must therefore
// show "Vegan", and a mix-up with the default "Veg" would be noticed.
FieldPojo dietField()
{
    FieldPojo f;
    f.id = 9;
    f.fieldBelongsTo = "customer";
    f.fieldName = "Diet";
    f.isRequired = 1;
    f.fieldType = "radio_button";
    f.optionsData = std::vector<OptionsData>{OptionsData{"Veg"}, OptionsData{"Vegan"}};
    f.defaultValue = "Veg";
    f.value = "Vegan";
    return f;
}

PaymentMode mode(const char *id, const char *type)
{
    PaymentMode m;
    m.id = id;
    m.type = type;
    return m;
}

// Takes the order by value, fills in the two outlet ids that the sample orders share and returns
// the changed copy. The builders call it last.
SendOrderPojo outlet(SendOrderPojo s)
{
    s.restUniqueId = "R-12";
    s.restaurantId = "12";
    return s;
}

// A plain paid order whose amounts agree: 100.00 plus two taxes of 2.50 is 105.00, and 200 in cash
// leaves 95.00 to return. The timestamp is the order time in milliseconds since 1970, taken as
// UTC; the other sample orders follow the same rule. Its birth date is in the year-month-day form
// that the Reelo conversion expects.
SendOrderPojo cashSale()
{
    SendOrderPojo s;
    s.billAmtDiscount = "0.00";
    s.discount = R"({"discount_amount":"0.00","discount_per":0})";
    s.custName = "Asha Verma";
    s.custPhone = "9800000001";
    s.custEmail = "asha@example.com";
    s.custTaxId = "";
    s.custBirthDate = "1990-07-04";
    s.customerCustomFields = std::vector<FieldPojo>{companyField()};
    s.grandTotal = "105.00";
    s.order = std::vector<Order>{teaLine(), sandwichLine()};
    s.orderComment = "";
    s.orderNo = "B-101";
    s.orderTime = "2024-05-01 10:15:00";
    s.orderTimestamp = "1714558500000";
    s.orderDate = "2024-05-01";
    s.orderType = "Take Away";
    s.payMode = "1";
    s.payModeTxt = "Cash";
    s.cash = "200";
    s.returnCash = "95.00";
    s.roundingJson = R"({"rounding_id":"3","cash_rounding":"0.00","interval_val":"1","original_total":"105.00"})";
    s.serviceCharge = "0";
    s.taxes = std::vector<Tax>{tax("1", "CGST", "2.5", "2.50"), tax("2", "SGST", "2.5", "2.50")};
    s.isSplit = "no";
    s.totalSplit = "0";
    s.splitData = std::vector<SplitPojo>{};
    s.token = "7";
    s.displayToken = "7";
    s.totalAmt = "100.00";
    s.userId = "21";
    s.userName = "cash1";
    s.offerId = "";
    s.offerName = "";
    s.paymentStatus = "paid";
    s.partPaymentFlag = "no";
    s.tableid = "";
    // A balance that is not blank is written to the stored form but not read back, so this order
    // loses current_bal_loyalty on the way to the server.
    s.balLoyaltyPoint = "120";
    s.brandId = "41";
    s.terminalId = "4";
    s.extraJson = R"({"priceTag":"price"})";
    s.platformType = "android"; // a read tag is never written back
    return outlet(s);
}

// Two shares of 105.00 make up the total of 210.00. The birth date is left unset and a table id is
// present, which are the two points where the upload body of this order differs from the stored
// text. The second share has no phone, so its cust_phone is written as null.
SendOrderPojo splitSale()
{
    SendOrderPojo s;
    // A blank bill discount is written as "0", unlike a blank total_amt, which stays blank.
    s.billAmtDiscount = "";
    s.customerCustomFields = std::vector<FieldPojo>{};
    s.grandTotal = "210.00";
    s.order = std::vector<Order>{teaLine()};
    s.orderComment = "Table by window";
    s.orderNo = "B-102";
    s.orderTime = "2024-05-01 13:00:00";
    s.orderTimestamp = "1714568400000";
    s.orderType = "Dine In";
    s.payMode = "5";
    s.payModeTxt = "Split";
    s.cash = "";
    s.returnCash = "";
    s.taxes = std::vector<Tax>{tax("1", "CGST", "2.5", "5.00")};
    s.isSplit = "yes";
    s.totalSplit = "2";
    SplitPojo asha{.custName = "Asha", .custPhone = "9800000001", .paymentMode = "1", .splitAmount = "105.00",
                   .paymentModeText = mode("1", "Cash")};
    SplitPojo ravi{.custName = "Ravi", .paymentMode = "2", .splitAmount = "105.00",
                   .paymentModeText = mode("2", "Card")};
    s.splitData = std::vector<SplitPojo>{asha, ravi};
    s.token = "8";
    s.totalAmt = "200.00";
    s.userId = "21";
    s.offerId = "5,6";
    s.offerName = "Happy hour,Combo";
    s.paymentStatus = "paid";
    s.partPaymentFlag = "no";
    s.tableid = "5";
    s.tableName = "Window 5"; // printing only
    s.sitting = "A";
    s.noOfPeople = "4";
    s.terminalId = "4";
    return outlet(s);
}

// An order paid in part: 50.00 of the 105.00 is paid, which leaves 55.00 due. It also mixes blank
// texts with unset fields, because the writer drops some blank members and keeps others.
SendOrderPojo partPayment()
{
    SendOrderPojo s;
    s.billAmtDiscount = "5.00";
    s.discount = R"({"discount_amount":"5.00","discount_per":5,"discount_type":"percent"})";
    s.custName = "Ravi";
    s.custPhone = "9800000002";
    // The literal text "null" counts as no birth date when the order is written, so the member is
    // left out of both JSON forms.
    s.custBirthDate = "null";
    s.customerData = "";
    s.customerCustomFields = std::vector<FieldPojo>{companyField(), dietField()};
    s.grandTotal = "105.00";
    s.order = std::vector<Order>{sandwichLine()};
    s.orderNo = "B-103";
    s.orderTime = "2024-05-01 14:00:00";
    s.orderTimestamp = "1714572000000";
    s.orderType = "Take Away";
    s.payMode = "-2";
    s.payModeTxt = "";
    s.cash = "";
    s.returnCash = "";
    s.redeemPoints = "";
    s.partAmtDue = "55.00";
    s.taxes = std::vector<Tax>{};
    s.isSplit = "no";
    s.totalSplit = "0";
    s.token = "9";
    s.displayToken = "";
    s.totalAmt = "100.00";
    s.userId = "22";
    s.userName = "";
    s.paymentStatus = "unpaid";
    s.partPaymentFlag = "yes";
    s.partPaymentAmt =
        R"([{"payment_mode":"1","payment_mode_text":"Cash","amount":"50.00","paid_at":"2024-05-01 14:00:00"}])";
    s.balLoyaltyPoint = "";
    return outlet(s);
}

// Fills many of the optional members, such as delivery, tip, wallet and loyalty. The total is
// 100.00 plus 10.00 packaging, 30.00 delivery and 5.00 tip, so 145.00. Redeeming 20 points at 2
// points per currency unit gives the 10.00 in redeemPoints.
SendOrderPojo deliveryOrder()
{
    SendOrderPojo s;
    s.custAddress = "12, Near Park, Main Road";
    s.custEmail = "asha@example.com";
    s.custName = "Asha Verma";
    s.custPhone = "9800000001";
    s.custTaxId = "27ABCDE1234F1Z5";
    // Blank but set, so the member is written to the stored form. That is why the upload body of
    // this order gains nothing, while orders without a written birth date do.
    s.custBirthDate = "";
    s.custProfile = "regular";
    s.txnId = "TXN-77";
    s.customerData = R"({"card_no":"C-100"})";
    s.grandTotal = "145.00";
    s.order = std::vector<Order>{};
    s.orderComment = "Ring twice";
    s.orderNo = "D-11";
    s.orderTime = "2024-05-01 18:30:00";
    s.orderTimestamp = "1714588200000";
    s.orderType = "Delivery";
    s.payMode = "-1";
    s.payModeTxt = "";
    s.cash = "";
    s.returnCash = "";
    s.redeemPoints = R"({"redeem_points":20,"redeem_amount":"10.00","points_per_one_currency":"2"})";
    s.customerMembershipId = "3";
    s.isSplit = "no";
    s.totalSplit = "0";
    s.token = "11";
    s.displayToken = "3";
    s.totalAmt = "100.00";
    s.userId = "21";
    s.userName = "cash1";
    s.orderStatus = "1";
    s.sendSms = "yes";
    s.paymentStatus = "unpaid";
    s.walletBal = "240.00";
    s.deliveryType = "delivery";
    s.packagingCharge = "10.00";
    s.deliveryCharge = "30.00";
    s.deliveryPickTime = "2024-05-02 12:00:00";
    s.isAdvanceOrder = "yes";
    s.orderId = "5512";
    s.channelOrderId = "SWG-1"; // read only
    s.driverName = "Kiran";     // printing only
    s.driverPhoneNo = "9800000009";
    s.tip = R"({"tip_amount":"5.00","tip_percentage":"5.00","tip_preference":"percent"})";
    s.extraCharges = R"([{"type":"payment_mode_wise","payment_mode_id":"2","payment_mode_name":"Card",)"
                     R"("charges_per":"1","charges_value":"1.00"}])";
    s.brandId = "41";
    s.salesmanId = "31";
    s.salesmanName = "Meena";
    s.foodCourtId = "2";
    s.foodCourtUniqueid = "FC-2";
    s.imgUrl = "https://img.example.com/o/5512.png";
    s.reeloRedemption = R"({"reward_id":"WELCOME10"})";
    s.extraJson = R"({"priceTag":"mrp","apply_loyalty":"yes"})";
    s.applyLoyalty = "yes";
    s.loyaltyRewardId = "LR1";
    s.loyaltyRedeemedAmount = "10.00";
    return outlet(s);
}

struct Golden {
    const char *name;
    // Kept as a function and not as a ready record, so each test builds its own fresh copy and
    // cannot disturb another one.
    std::function<SendOrderPojo()> build;
    const char *file;
    // The send form's "customer_custom_fields", or nullptr when the order has none.
    const char *sendFields;
};

const Golden kGoldens[] = {
    {"cash sale", cashSale, "orders/cash_sale_store.json",
     R"([{"field_id":8,"field_belongs_to":"customer","value":"Velna"}])"},
    {"split sale", splitSale, "orders/split_sale_store.json", nullptr},
    {"part payment", partPayment, "orders/part_payment_store.json",
     R"([{"field_id":8,"field_belongs_to":"customer","value":"Velna"},)"
     R"({"field_id":9,"field_belongs_to":"customer","value":"Vegan"}])"},
    {"delivery order", deliveryOrder, "orders/delivery_order_store.json", nullptr},
};

TEST(SendOrderPojo, StoreAndSendFormsAreByteExact)
{
    for (const Golden &g : kGoldens) {
        SCOPED_TRACE(g.name);
        const SendOrderPojo s = g.build();
        const Json golden = fixture(QString::fromLatin1(g.file));
        // The golden file is parsed and dumped again, so its line breaks and indents do not
        // matter, while member order and values do.
        EXPECT_EQ(rec::dump(s.toJson(true)), rec::dump(golden));

        Json send = golden;
        // The two forms differ only in the custom fields. The stored form is taken from the golden
        // file, and the send form reduces each field to its id, owner and value. Assigning to a
        // member that already exists keeps its place, so the byte comparison below still checks
        // the order.
        if (g.sendFields) send["customer_custom_fields"] = Json::parse(g.sendFields);
        EXPECT_EQ(rec::dump(s.toJson(false)), rec::dump(send));
        EXPECT_EQ(rec::dump(s.toJson()), rec::dump(send)) << "the send form is the default";
    }
    // The outbox column holds the compact text, no blanks between tokens.
    const QString stored = rec::dump(splitSale().toJson(true));
    // This order has a blank bill discount and no address, so the text starts with the defaults
    // "0" and "".
    EXPECT_TRUE(stored.startsWith(R"({"bill_amt_discount":"0","cust_address":"",)")) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith(R"("terminal_id":"4","platform_type":"windows_desktop_0.0.1"})"));
}

TEST(SendOrderPojo, EmptyRecordWritesTheDefaults)
{
    // Shows the three ways an unset field can come out: as a default text ("0" for total_amt, "no"
    // for is_split, "" for the customer texts), as null (grand_total, order_no), or not at all, as
    // with discount or user_name. The platform tag is a fixed text that needs no field.
    EXPECT_EQ(rec::dump(SendOrderPojo().toJson()),
              R"({"bill_amt_discount":"0","cust_address":"","cust_email":"","cust_name":"","cust_phone":"",)"
              R"("cust_tax_id":"","grand_total":null,"order_comment":null,"order_no":null,"order_time":null,)"
              R"("order_timestamp":null,"order_type":null,"pay_mode":null,"pay_mode_text":null,)"
              R"("rest_unique_id":null,"restaurant_id":null,"cash":null,"return_cash":"","is_split":"no",)"
              R"("total_split":null,"token":null,"total_amt":"0","user_id":null,)"
              R"("platform_type":"windows_desktop_0.0.1"})");
    // Here the defaults replace only unset fields. A blank text counts as set, so it is written as
    // it stands.
    SendOrderPojo blanks;
    blanks.totalAmt = "";
    blanks.isSplit = "";
    EXPECT_EQ(blanks.toJson()["total_amt"], "");
    EXPECT_EQ(blanks.toJson()["is_split"], "");
}

TEST(SendOrderPojo, EmptyTextKeepsOnlyTheWhenSetMembers)
{
    // An empty text is written for "when set" members and dropped for "when not empty" ones.
    struct Case {
        // A pointer to a member of the record, so one loop can set a different field for each row
        // of the table.
        OptText SendOrderPojo::*field;
        const char *member;
        bool written;
    };
    const Case cases[] = {
        {&SendOrderPojo::customerData, "customer_data", true},
        {&SendOrderPojo::redeemPoints, "redeem_points", true},
        {&SendOrderPojo::partAmtDue, "part_amt_due", true},
        {&SendOrderPojo::customerMembershipId, "customer_membership_id", true},
        {&SendOrderPojo::userName, "user_name", true},
        {&SendOrderPojo::deliveryType, "delivery_type", true},
        {&SendOrderPojo::custBirthDate, "cust_birth_date", true},
        {&SendOrderPojo::discount, "discount", false},
        {&SendOrderPojo::custProfile, "cust_profile", false},
        {&SendOrderPojo::txnId, "txn_id", false},
        {&SendOrderPojo::orderDate, "order_date", false},
        {&SendOrderPojo::roundingJson, "rounding_json", false},
        {&SendOrderPojo::serviceCharge, "service_charge", false},
        {&SendOrderPojo::displayToken, "display_token", false},
        {&SendOrderPojo::orderStatus, "order_status", false},
        {&SendOrderPojo::walletBal, "wallet_bal", false},
        {&SendOrderPojo::tableid, "tableid", false},
        {&SendOrderPojo::balLoyaltyPoint, "current_bal_loyalty", false},
        {&SendOrderPojo::loyaltyRedeemedAmount, "loyalty_redeemed_amount", false},
    };
    for (const auto &c : cases) {
        SendOrderPojo s;
        // The member access c.field binds tighter than the .* operator, so this reads as
        // s.*(c.field) and needs no brackets.
        s.*c.field = QString("");
        const Json j = s.toJson();
        EXPECT_EQ(j.contains(c.member), c.written) << c.member;
        if (c.written) {
            EXPECT_EQ(j[c.member], "") << c.member;
        }
        // An unset field is left out for both groups. The groups differ only for a blank text, so
        // this check guards against a writer that emits the member regardless.
        SendOrderPojo absent;
        EXPECT_FALSE(absent.toJson().contains(c.member)) << c.member;
    }
    SendOrderPojo nullBirth;
    nullBirth.custBirthDate = "null";
    EXPECT_FALSE(nullBirth.toJson().contains("cust_birth_date"));
}

// Members of `after` that are missing, added or changed against `before`,
// plus whether the shared members keep their order.
std::map<std::string, std::string> differences(const Json &before, const Json &after)
{
    // Both loops find members by name, so a mere change of position does not show up in the
    // result. A member that is in both objects with the same value leaves no entry, which makes an
    // empty map mean equal content.
    std::map<std::string, std::string> out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) out[it.key()] = "removed";
        else if (after.at(it.key()) != it.value()) out[it.key()] = "changed";
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key())) out[it.key()] = "added";
    return out;
}

// Follows an order along the outbox path: write the stored form, keep it as text, turn that text
// into the upload body. First the differences from the stored text are checked by name, then the
// body is compared byte for byte with an expected one derived from the send form.
TEST(SendOrderPojo, OutboxToServerShowsOnlyTheKnownDifferences)
{
    struct Expect {
        const char *name;
        std::function<SendOrderPojo()> build;
        std::map<std::string, std::string> diff;
    };
    // Reasons for the entries: the custom fields shrink to their send form, a loyalty balance is
    // not read back, tableid is renamed to table_id, and a birth date that was not written comes
    // back as a blank text. The part payment has a blank balance, which was not stored in the
    // first place, so nothing is removed there. The delivery order has none of these and passes
    // unchanged.
    const Expect cases[] = {
        {"cash sale", cashSale, {{"customer_custom_fields", "changed"}, {"current_bal_loyalty", "removed"}}},
        {"split sale", splitSale,
         {{"cust_birth_date", "added"}, {"tableid", "removed"}, {"table_id", "added"}}},
        {"part payment", partPayment, {{"customer_custom_fields", "changed"}, {"cust_birth_date", "added"}}},
        {"delivery order", deliveryOrder, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SendOrderPojo s = c.build();
        const QString stored = rec::dump(s.toJson(true));
        const Json storedJson = Json::parse(stored.toStdString());
        const Json body = SendOrderPojo::outboxUploadJson(stored);
        EXPECT_EQ(differences(storedJson, body), c.diff);

        // Every line keeps its package id now that the reader takes "package_id".
        if (storedJson.contains("order")) {
            EXPECT_EQ(body["order"], storedJson["order"]);
        }

        // Apart from those, the body is the send form in the same member order.
        Json expected = s.toJson(false);
        expected.erase("current_bal_loyalty");
        if (!expected.contains("cust_birth_date")) {
            // A new member would land at the end of the object, but the body has cust_birth_date
            // right after cust_tax_id. The object is therefore copied member by member and the
            // blank date is slipped in at that point.
            Json withBirth = Json::object();
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                withBirth[it.key()] = it.value();
                if (it.key() == "cust_tax_id") withBirth["cust_birth_date"] = "";
            }
            expected = withBirth;
        }
        if (expected.contains("tableid")) {
            // Must be a copy and not a reference, because the next line removes the member it
            // comes from. The value is then added under the new name, which moves it to the end.
            const Json table = expected["tableid"];
            expected.erase("tableid");
            expected["table_id"] = table;
        }
        EXPECT_EQ(rec::dump(body), rec::dump(expected));
    }
    // Confirms that the renamed table id is the last member: back() gives the value "5" of
    // table_id.
    EXPECT_EQ(SendOrderPojo::outboxUploadJson(rec::dump(splitSale().toJson(true))).back(), "5");
}

TEST(SendOrderPojo, ReaderRules)
{
    const SendOrderPojo s = SendOrderPojo::fromJson(Json::parse(
        R"({"discount":12.5,"terminal_id":7,"tableid":5,"order_status":3,"send_sms":true,"txn_id":null,)"
        R"("channel_order_id":991,"extra_charges":[],"redeem_points":{"redeem_points":2},"cust_name":null,)"
        R"("current_bal_loyalty":"120","table_id":"9","order_id":"77",)"
        R"("customer_custom_fields":[null,{"field_id":8,"value":"x"}]})"));
    EXPECT_EQ(s.discount, "12.5");
    EXPECT_EQ(s.terminalId, "7");
    // The input holds both "tableid" and "table_id"; the value comes from "tableid", so the 9 is
    // not taken.
    EXPECT_EQ(s.tableid, "5");
    EXPECT_EQ(s.orderStatus, "3");
    EXPECT_EQ(s.sendSms, "true");
    EXPECT_EQ(s.txnId, "null");
    EXPECT_EQ(s.channelOrderId, "991");
    EXPECT_EQ(s.extraCharges, "[]");
    EXPECT_EQ(s.redeemPoints, R"({"redeem_points":2})");
    EXPECT_FALSE(s.custName);          // a present null stays empty
    EXPECT_EQ(s.custEmail, "");        // missing: the empty text
    EXPECT_EQ(s.custBirthDate, "");
    EXPECT_FALSE(s.balLoyaltyPoint);   // never read back
    EXPECT_FALSE(s.orderId);           // "orderid" is the member, not "order_id"
    ASSERT_TRUE(s.customerCustomFields);
    // The null element of the list is skipped without an error, so one field remains of the two
    // elements.
    ASSERT_EQ(s.customerCustomFields->size(), 1u);
    EXPECT_FALSE(s.order);
    EXPECT_EQ(s.toJson()["discount"], "12.5");

    const SendOrderPojo nulls = SendOrderPojo::fromJson(Json::parse(R"({"discount":null,"terminal_id":null})"));
    // A null is not treated alike everywhere: discount turns it into the text "null", which is
    // then written out as such, while terminal_id stays empty.
    EXPECT_EQ(nulls.discount, "null");
    EXPECT_EQ(nulls.toJson()["discount"], "null");
    EXPECT_FALSE(nulls.terminalId);

    // Split parts: the mode record only when both mode members are there.
    const SplitPojo noText = SplitPojo::fromJson(Json::parse(R"({"payment_mode":"1","split_amount":"5"})"));
    EXPECT_FALSE(noText.paymentModeText);
    // The plain form writes payment_mode from its own field, while the local form below writes the
    // two mode members from the mode record and so leaves both out here.
    EXPECT_EQ(rec::dump(noText.toJson()), R"({"cust_name":null,"cust_phone":null,"payment_mode":"1","split_amount":"5"})");
    EXPECT_EQ(rec::dump(noText.toLocalJson()), R"({"cust_name":null,"cust_phone":null,"split_amount":"5"})");
    const SplitPojo full = SplitPojo::fromJson(Json::parse(
        R"({"cust_name":"A","payment_mode":"2","payment_mode_text":"Card","split_amount":"5"})"));
    ASSERT_TRUE(full.paymentModeText);
    EXPECT_EQ(full.paymentModeText->id, "2");
    EXPECT_EQ(rec::dump(full.toLocalJson()),
              R"({"cust_name":"A","cust_phone":null,"split_amount":"5","payment_mode":"2","payment_mode_text":"Card"})");
}

// The strict side of the reader. These members get no conversion to text, so a number such as
// 105.0 for grand_total is refused, although the same number is accepted for discount. Nested
// lines, taxes, split parts and custom fields raise the same error, so a single bad element fails
// the whole order.
TEST(SendOrderPojo, WrongKindsFailTheRead)
{
    const char *cases[] = {
        R"({"cust_name":5})",
        R"({"grand_total":105.0})",
        R"({"order_no":{"a":1}})",
        R"({"customer_data":{"card_no":"1"}})",
        R"({"taxes":{"tax_name":"CGST"}})",
        R"({"taxes":["CGST"]})",
        R"({"split_data":[1]})",
        R"({"split_data":[{"split_amount":5}]})",
        R"({"split_data":[{"payment_mode_text":2}]})",
        R"({"order":[[]]})",
        R"({"order":[{"price":40}]})",
        R"({"order":[{"rate":1}]})",
        R"({"order":[{"package_id":1}]})",
        R"({"order":[{"taxes_data":[{"tax_name":1}]}]})",
        R"({"customer_custom_fields":["x"]})",
        R"({"customer_custom_fields":[{"id":"8"}]})",
    };
    for (const char *c : cases) { EXPECT_THROW(SendOrderPojo::fromJson(Json::parse(c)), RecordTypeError) << c; }
    // Text that is broken JSON, or valid JSON that is not an object, must raise RecordTypeError
    // too. A caller of outboxUploadJson can thus handle both with the same catch as a wrong
    // member.
    EXPECT_THROW(SendOrderPojo::outboxUploadJson("{\"order_no\":"), RecordTypeError);
    EXPECT_THROW(SendOrderPojo::outboxUploadJson("[1]"), RecordTypeError);
}

// Writes an order to an estimate row, adds what the table itself supplies, reads the row back and
// compares it with the source. The fields that a row cannot carry are cleared in the expected
// record first, so a new field without a column makes the final comparison fail until it is
// handled here.
TEST(SendOrderPojo, EstimateRowRoundTrip)
{
    SendOrderPojo s = splitSale();
    s.brandId = "41";
    s.userName = "cash1";
    s.custName = "Asha";
    s.custBirthDate = "1990-07-04";
    s.customerData = "";
    s.txnId = "TXN-1";
    s.customerCustomFields = std::vector<FieldPojo>{dietField()};
    s.discount = R"({"discount_amount":"0.00","discount_per":0})";
    s.billAmtDiscount = "0.00";
    // Both texts are blank, but they are treated differently: tip still gets its column, while the
    // display token gets none.
    s.tip = "";
    s.displayToken = "";
    const RowMap row = s.toMap();
    std::vector<QString> columns;
    for (const auto &c : row.columns()) columns.push_back(c.first);
    // Names and order of the columns are both fixed. Optional columns appear because the fields
    // were set above.
    EXPECT_EQ(columns,
              (std::vector<QString>{"restaurantid", "runiqueid", "brand_id", "table_id", "user_id", "user_name",
                                    "order_no", "token_number", "order_time", "order_timestamp", "cust_name",
                                    "cust_birthdate", "cust_data", "trans_json", "cust_custom", "order_comment",
                                    "order_discount", "order_type", "cash", "return_cash", "grand_total", "pay_mode",
                                    "pay_mode_text", "total_amt", "tax", "offerid", "offername", "billdiscountamt",
                                    "is_split", "splitdata", "tip", "terminal_id"}));
    // The split column holds the local form of the parts, with the mode members at the end.
    EXPECT_EQ(row.get("splitdata"),
              DbValue(QString(R"([{"cust_name":"Asha","cust_phone":"9800000001","split_amount":"105.00",)"
                              R"("payment_mode":"1","payment_mode_text":"Cash"},{"cust_name":"Ravi","cust_phone":null,)"
                              R"("split_amount":"105.00","payment_mode":"2","payment_mode_text":"Card"}])")));
    EXPECT_EQ(row.get("tax"),
              DbValue(QString(R"([{"tax_id":"1","tax_name":"CGST","tax_per":"2.5","tax_value":"5.00"}])")));

    // The table adds the id and the default status.
    RowMap stored = row;
    // The id is an integer in the row but a text in the record, so 17 comes back as orderId "17".
    // The order number gets no such conversion, as the bad rows below show.
    stored.set("id", int64_t(17));
    stored.set("send_status", QString("no"));
    stored.set("order_status", QString("3"));
    const SendOrderPojo back = SendOrderPojo::fromMap1(stored);

    SendOrderPojo expected = s;
    expected.orderId = "17";
    expected.orderStatus = "3";
    expected.order.reset();        // lines live in their own table
    expected.displayToken.reset(); // "" is not stored
    expected.tableName.reset();    // printing only
    // The estimate table has no columns for these.
    expected.totalSplit.reset();
    expected.paymentStatus.reset();
    expected.partPaymentFlag.reset();
    expected.sitting.reset();
    expected.noOfPeople.reset();
    // The estimate form of a split part keeps the mode record, not the plain mode text.
    for (SplitPojo &p : *expected.splitData) p.paymentMode = p.paymentModeText->id;
    // The comparison of the dumps comes first because it shows which member differs. The record
    // comparison after it also covers fields that the JSON form does not write.
    EXPECT_EQ(rec::dump(back.toJson(true)), rec::dump(expected.toJson(true)));
    EXPECT_TRUE(back == expected) << "fields outside the JSON form differ";

    // Only the order number set: NULL for the always columns, nothing else.
    SendOrderPojo bare;
    bare.orderNo = "E-1";
    const RowMap bareRow = bare.toMap();
    // The always columns are present with NULL, so a look-up finds them, whereas an optional
    // column such as cust_name is absent altogether. The reader has to cope with both, which the
    // read of this row checks.
    EXPECT_EQ(bareRow.size(), 13u);
    EXPECT_TRUE(isNull(bareRow.get("restaurantid")));
    EXPECT_FALSE(bareRow.contains("cust_name"));
    RowMap bareStored = bareRow;
    bareStored.set("id", int64_t(3));
    bareStored.set("order_status", QString("3"));
    const SendOrderPojo bareBack = SendOrderPojo::fromMap1(bareStored);
    EXPECT_EQ(bareBack.orderNo, "E-1");
    EXPECT_EQ(bareBack.orderId, "3");
    EXPECT_EQ(bareBack.orderStatus, "3");
    // With no text in the column the list stays unset, not an empty list.
    EXPECT_FALSE(bareBack.splitData);
    EXPECT_FALSE(bareBack.taxes);

    // The summary read takes only the list columns.
    const SendOrderPojo summary = SendOrderPojo::fromMap(stored);
    EXPECT_EQ(summary.orderId, "17");
    EXPECT_EQ(summary.token, "8");
    EXPECT_EQ(summary.payModeTxt, "Split");
    EXPECT_FALSE(summary.taxes);
    EXPECT_FALSE(summary.restaurantId);

    struct Bad {
        const char *column;
        DbValue value;
    };
    // The rows cover text that is not JSON, JSON of the wrong shape, an element of the wrong kind
    // and a number in a text column.
    const Bad bad[] = {
        {"tax", QString("{not json")},
        {"tax", QString(R"({"tax_name":"CGST"})")},
        {"splitdata", QString("[1]")},
        {"cust_custom", QString(R"([{"id":"9"}])")},
        {"order_no", int64_t(5)},
        {"grand_total", 105.0},
    };
    for (const auto &b : bad) {
        // Starts from the good row each time and spoils one column, so no other column can be the
        // cause of the error.
        RowMap broken = stored;
        broken.set(b.column, b.value);
        EXPECT_THROW(SendOrderPojo::fromMap1(broken), RecordTypeError) << b.column;
    }
}

TEST(SendOrderPojo, EstimateLineRows)
{
    Order tea = teaLine();
    tea.orderId = "17";
    const RowMap row = tea.toMap();
    // Compares the whole row, so columns that must not appear are checked as well. The tea has
    // weight "0", and its unit fields are set, yet no weight or unit column is written.
    EXPECT_EQ(row, (RowMap{{"order_id", QString("17")}, {"dish_id", QString("9")}, {"dish_name", QString("Tea")},
                           {"qty", QString("2")}, {"priceperdish", QString("20.00")}, {"price", QString("40.00")},
                           {"prefid", QString("")}, {"prenm", QString("")}, {"dishcmt", QString("")},
                           {"price_without_tax", QString("38.10")}, {"priceper_without_tax", QString("19.05")},
                           {"taxdata", QString(R"([{"tax_id":"1","tax_name":"CGST","tax_per":"2.5","tax_value":"0.95"}])")},
                           {"disamount", QString("0")}, {"cuisine_id", QString("4")},
                           {"sale_price", QString("20.00")}, {"sale_price_wt", QString("19.05")}}));

    Order weighed = sandwichLine();
    weighed.weight = "0.250";
    weighed.unitNm = "Kilogram";
    weighed.unitSortNm = "kg";
    // With the discount unset, disamount is still written, as the default "0".
    weighed.discount.reset();
    const RowMap w = weighed.toMap();
    EXPECT_EQ(w.get("weight"), DbValue(QString("0.250")));
    EXPECT_EQ(w.get("sort_nm"), DbValue(QString("kg")));
    EXPECT_EQ(w.get("unit_nm"), DbValue(QString("Kilogram")));
    EXPECT_EQ(w.get("disamount"), DbValue(QString("0")));
    EXPECT_EQ(w.get("change_dishname"), DbValue(QString("Club sandwich")));
    // Preferences are stored as JSON with the amounts first, an order that differs from the one in
    // which the sample sets them.
    EXPECT_EQ(w.get("var_array"),
              DbValue(QString(R"([{"amount":"15.00","amount_wt":"14.29","id":"3","name":"Cheese","quantity":"1"}])")));
    // order_id is always a column of the row: a blank id stays a blank text, an unset one becomes
    // NULL.
    EXPECT_EQ(w.get("order_id"), DbValue(QString("")));
    EXPECT_TRUE(isNull(teaLine().toMap().get("order_id")));
    EXPECT_TRUE(teaLine().toMap().contains("order_id"));

    Order unweighed = weighed;
    unweighed.weight.reset();
    // The unit columns depend on the weight: without it all four are left out, even though the
    // unit fields are still set.
    for (const char *c : {"weight", "sort_nm", "unit_id", "unit_nm"}) { EXPECT_FALSE(unweighed.toMap().contains(c)) << c; }
    EXPECT_FALSE(teaLine().toMap().contains("var_array")); // an empty list writes no column
}

TEST(SendOrderPojo, LineJsonRules)
{
    Order line = teaLine();
    line.orderId = "88";
    line.discount.reset();
    const Json j = line.toJson();
    // The one orderId is written under two names, and both must carry the same value.
    EXPECT_EQ(j["order_id"], "88");
    EXPECT_EQ(j["main_order_id"], "88");
    EXPECT_FALSE(j.contains("discount"));
    // Every written member reads back into the field it came from.
    EXPECT_EQ(rec::dump(Order::fromJson(j).toJson()), rec::dump(j));
    EXPECT_EQ(Order::fromJson(j).unitSortNm, "cup");
    EXPECT_FALSE(Order::fromJson(j).offerId); // "" is not written

    // Older senders name the package id "pack_id"; both are read.
    EXPECT_EQ(Order::fromJson(Json::parse(R"({"pack_id":"P7"})")).packId, "P7");
    EXPECT_EQ(Order::fromJson(Json::parse(R"({"package_id":"P8"})")).packId, "P8");
    // A number is accepted for saving_amt and kept as text, in contrast to price, which must
    // already be a text.
    EXPECT_EQ(Order::fromJson(Json::parse(R"({"mrp":70,"saving_amt":5.5,"main_order_id":"x"})")).savingAmt, "5.5");
}

// Category look-ups answered from two small maps; records the order of calls.
class FakeCategories : public ReeloCategoryLookup {
public:
    // Goes from dish id to category id; the map after it goes from category id to name. Finding
    // the category name of a bare dish takes both steps.
    std::map<QString, QString> itemCategory;
    std::map<QString, QString> categoryNames;
    QStringList calls;

    // Takes the id by value, so the coroutine owns its own copy while it is suspended and does not
    // depend on a text of the caller.
    QCoro::Task<OptText> cuisineIdOf(QString dishId) override
    {
        // Recorded before the wait, so the list shows the order in which look-ups were started,
        // not the order of their answers.
        calls << "item:" + dishId;
        co_await Clock::current().delay(std::chrono::milliseconds(0));
        auto it = itemCategory.find(dishId);
        // An unknown id gives an empty optional, not a blank text, so the converter can tell that
        // nothing was found.
        co_return it == itemCategory.end() ? OptText() : OptText(it->second);
    }
    QCoro::Task<OptText> categoryName(QString cuisineId) override
    {
        calls << "category:" + cuisineId;
        co_await Clock::current().delay(std::chrono::milliseconds(0));
        auto it = categoryNames.find(cuisineId);
        co_return it == categoryNames.end() ? OptText() : OptText(it->second);
    }
};

// Covers the conversion of an order to a Reelo transaction, including the category of each line
// and the choice of the redemption.
TEST(SendOrderPojo, ReeloTransaction)
{
    SendOrderPojo s = cashSale();
    Order noCategory = teaLine();
    noCategory.dishid = "21";
    noCategory.dishnm = "Coffee";
    noCategory.cuisineid.reset();
    noCategory.cuisinenm.reset();
    Order unknownItem = teaLine();
    unknownItem.dishid = "99";
    unknownItem.dishnm = "Cake";
    unknownItem.cuisineid = "";
    unknownItem.cuisinenm = "";
    // Order of lines: sandwich needs a name look-up, coffee an item and a name look-up.
    s.order = std::vector<Order>{sandwichLine(), noCategory, teaLine(), unknownItem};

    FakeCategories lookup;
    lookup.itemCategory = {{"21", "4"}};
    lookup.categoryNames = {{"6", "Snacks"}, {"4", "Drinks"}};
    const Json coupon = Json::parse(R"({"coupon_code":"WELCOME10","discount_value":"25"})");
    // The converter is a coroutine; testenv::run drives it to its end and hands back the result,
    // so the test itself can stay an ordinary function.
    const Json out = testenv::run(s.toReeloJson(coupon, lookup));
    // The birth date 1990-07-04 is turned into 04/07/1990. The coupon has both a code and a value,
    // and the code wins: it becomes reward_id and the 25 is not used. The cake is unknown to the
    // look-up and gets a blank category, not an error.
    EXPECT_EQ(rec::dump(out),
              R"({"customer":{"name":"Asha Verma","mobile":"9800000001","dob":"04/07/1990","anniversary_date":"",)"
              R"("email":"asha@example.com"},"transaction":{"id":"B-101","number":"B-101","type":"DINE-IN",)"
              R"("payment_type":"Cash","gross_amount":"100.00","net_amount":"100.00","amount":"105.00",)"
              R"("order_time":"2024-05-01 10:15:00","order_from":"POS","items":[)"
              R"({"name":"Tea","id":"9","rate":"40.00","quantity":"2","subtotal":"38.10","category":"Drinks"},)"
              R"({"name":"Sandwich","id":"15","rate":"65.00","quantity":"1","subtotal":"61.90","category":"Snacks"},)"
              R"({"name":"Coffee","id":"21","rate":"40.00","quantity":"2","subtotal":"38.10","category":"Drinks"},)"
              R"({"name":"Cake","id":"99","rate":"40.00","quantity":"2","subtotal":"38.10","category":""}],)"
              R"("redemption":{"reward_id":"WELCOME10"}}})");
    // The tea makes no call. The sandwich asks only for the name, the coffee for its category id
    // and then the name, and the cake stops after the first step because no id was found.
    EXPECT_EQ(lookup.calls, (QStringList{"category:6", "item:21", "category:4", "item:99"}));

    // A blank coupon falls through to the discount value; no customer, no redemption.
    SendOrderPojo plain = cashSale();
    plain.custBirthDate.reset();
    plain.custEmail.reset();
    const Json discount = Json::parse(R"({"coupon_code":"","discount_value":25})");
    const Json withValue = testenv::run(plain.toReeloJson(discount, lookup));
    // The value is passed on in its own kind: the number 25 stays a number and is not turned into
    // text.
    EXPECT_EQ(rec::dump(withValue["transaction"]["redemption"]), R"({"redeemed_amount":25})");
    EXPECT_EQ(withValue["customer"]["dob"], "");
    EXPECT_EQ(withValue["customer"]["email"], "");
    const Json none = testenv::run(plain.toReeloJson(std::nullopt, lookup));
    EXPECT_FALSE(none["transaction"].contains("redemption"));
    // A null code and a blank value both count as nothing given, so the redemption is left out,
    // just as with no coupon at all.
    const Json blank = testenv::run(plain.toReeloJson(Json::parse(R"({"coupon_code":null,"discount_value":""})"), lookup));
    EXPECT_FALSE(blank["transaction"].contains("redemption"));
}

TEST(SendOrderPojo, ReeloTransactionFailures)
{
    FakeCategories lookup;
    // Returns true when the conversion ends with std::invalid_argument and false when it succeeds.
    // Any other exception is not caught, so a wrong error type is not taken for an expected
    // failure.
    const auto fails = [&](SendOrderPojo s) {
        // The inner lambda captures nothing and gets all it needs as parameters. A coroutine
        // copies its value parameters into its own frame, whereas captures live in the lambda
        // object and could be gone when it resumes. The look-up is passed by reference and
        // outlives the call.
        return testenv::run([](SendOrderPojo s, FakeCategories &l) -> QCoro::Task<bool> {
            try {
                co_await s.toReeloJson(std::nullopt, l);
            } catch (const std::invalid_argument &) {
                co_return true;
            }
            co_return false;
        }(std::move(s), lookup));
    };
    SendOrderPojo noLines = cashSale();
    noLines.order.reset();
    EXPECT_TRUE(fails(noLines));
    SendOrderPojo badDate = cashSale();
    // Day first is the form of the result, not of the input. The converter expects year-month-day
    // and must refuse this text.
    badDate.custBirthDate = "04/07/1990";
    EXPECT_TRUE(fails(badDate));
    SendOrderPojo noIds = cashSale();
    Order orphan = teaLine();
    orphan.cuisineid.reset();
    // With neither a category id nor a dish id there is nothing to look up, and the conversion
    // fails. This differs from the cake above, which has a dish id that is merely unknown.
    orphan.dishid = "";
    noIds.order = std::vector<Order>{orphan};
    EXPECT_TRUE(fails(noIds));
    // The check in the other direction: the unchanged order must succeed, which shows that the
    // failures above come from the edited fields.
    EXPECT_FALSE(fails(cashSale()));
    EXPECT_TRUE(lookup.calls.contains("category:6")) << "the good order still looked up its sandwich";
}

} // namespace
