/*
 * Converts a sale between its forms: request JSON, stored order text, a fetched order, an estimate
 * row and a report for Reelo. SendOrderPojo sits in the middle: a from-method fills it, and a
 * to-method decides for each member whether an unset or blank value is left out, written as NULL
 * or replaced by a default. JSON keys and column names for the same member often differ, so a new
 * member needs matching entries in toJson and fromJson, and in toMap and fromMap1. toReeloJson is
 * a coroutine, which may suspend while it looks up the categories of order lines.
 */
#include "model/send_order_pojo.h"
#include "model/bounded_json.h"

#include "model/order_records.h"
#include "model/record_members.h"

#include <QDate>
#include <QStringList>

#include <stdexcept>

namespace {

// Unset and "" both count as not filled; "0" or a text of spaces counts as filled.
bool filled(const OptText &v) { return v && !v->isEmpty(); }

// Writers for the "when set" / "when not empty" members.
void putIfSet(Json &o, const char *key, const OptText &v)
{
    // A set but empty text is still written here; putIfFilled is the writer that drops it.
    if (v) o[key] = rec::j(v);
}
void putIfFilled(Json &o, const char *key, const OptText &v)
{
    if (filled(v)) o[key] = rec::j(v);
}

// Text, but "" when the member is missing (a present null stays empty).
OptText textOrBlank(const Json &o, const char *key) { return rec::textOr(o, key, QString("")); }

// Gives a Json value, not text; callers pass the result to rec::dump to get what the column
// stores.
template <typename T>
Json jsonArrayText(const std::vector<T> &items)
{
    return rec::jlist(items);
}

// A JSON-text column of an estimate row: a list of records, or nothing when
// the column is NULL or "".
template <typename T, typename Reader>
std::optional<std::vector<T>> listColumn(const RowMap &row, const char *column, Reader read)
{
    const OptText text = rec::colText(row, column);
    // A column holding "[]" passes this test and gives a set but empty list, which is not the same
    // as nothing. toMap adds no column for an empty list, so a list emptied before saving comes
    // back as nothing.
    if (!text || text->isEmpty()) return std::nullopt;
    const Json list = rec::parse(*text);
    // Readable JSON of another shape, such as {} or 5, throws, so a damaged column is not mistaken
    // for one without entries.
    if (!list.is_array()) throw RecordTypeError(std::string("column ") + column + " is not a list");
    std::vector<T> out;
    for (const auto &e : list) out.push_back(read(rec::requireObject(e, column)));
    return out;
}

// Gives the row id as text because orderId is text, while the column may hold a whole number: 42
// becomes "42". NULL and a missing column both give an empty field; a real or a byte array throws.
OptText idColumn(const RowMap &row)
{
    const DbValue &v = row.get(QStringLiteral("id"));
    if (isNull(v)) return std::nullopt;
    if (std::holds_alternative<int64_t>(v) || std::holds_alternative<QString>(v)) return rec::valueTextForm(v);
    throw RecordTypeError("column id is not a whole number");
}

// Joins one member of each entry with commas; the caller picks the member by pointer. An unset
// member gives the word null instead of being skipped, so the id and name texts made from the same
// entries keep matching positions: 4, unset and 9 give "4,null,9". No list and an empty list both
// give an empty text.
QString joined(const std::optional<std::vector<Pre>> &pre, OptText Pre::*field)
{
    if (!pre) return QString("");
    QStringList parts;
    for (const Pre &p : *pre) parts << ((p.*field) ? *(p.*field) : QStringLiteral("null"));
    return parts.join(QLatin1Char(','));
}

} // namespace

// --- SplitPojo ---------------------------------------------------------------

SplitPojo SplitPojo::fromJson(const Json &o)
{
    SplitPojo s;
    s.custName = rec::text(o, "cust_name");
    s.custPhone = rec::text(o, "cust_phone");
    s.paymentMode = rec::text(o, "payment_mode");
    s.splitAmount = rec::text(o, "split_amount");
    const OptText modeText = rec::text(o, "payment_mode_text");
    // The mode pairs an id with its text, so it is set only when both keys are present. With
    // payment_mode "2" and payment_mode_text "Card" it holds "2" and "Card"; with payment_mode
    // alone, paymentMode is filled and paymentModeText stays unset.
    if (o.contains("payment_mode_text") && o.contains("payment_mode")) {
        PaymentMode mode;
        mode.id = rec::textForm(o, "payment_mode");
        mode.type = modeText;
        s.paymentModeText = mode;
    }
    return s;
}

// Takes payment_mode from paymentMode and writes that key even when the member is unset, whereas
// toLocalJson takes it from the id inside paymentModeText. Code that changes the mode of a split
// must update both members, or the two forms will disagree.
Json SplitPojo::toJson() const
{
    Json o = Json::object();
    o["cust_name"] = rec::j(custName);
    o["cust_phone"] = rec::j(custPhone);
    o["payment_mode"] = rec::j(paymentMode);
    o["split_amount"] = rec::j(splitAmount);
    if (paymentModeText) o["payment_mode_text"] = rec::j(paymentModeText->type);
    return o;
}

// The form toMap stores in the splitdata column. The two payment keys are written together or not
// at all, which is what fromJson needs to rebuild paymentModeText.
Json SplitPojo::toLocalJson() const
{
    Json o = Json::object();
    o["cust_name"] = rec::j(custName);
    o["cust_phone"] = rec::j(custPhone);
    o["split_amount"] = rec::j(splitAmount);
    if (paymentModeText) {
        o["payment_mode"] = rec::j(paymentModeText->id);
        o["payment_mode_text"] = rec::j(paymentModeText->type);
    }
    return o;
}

// --- SendOrderPojo: JSON -----------------------------------------------------

Json SendOrderPojo::toJson(bool isStore) const
{
    // Members fall into three groups: written every time, some with a default; written when set,
    // blank included; and written only when filled. Moving a member to another group changes what
    // the receiver gets for a blank value. isStore affects nothing but the form of the custom
    // fields.
    Json o = Json::object();
    // Unset and "" both become "0" here. total_amt further down uses value_or, which replaces only
    // an unset value and lets "" through.
    o["bill_amt_discount"] = rec::j(filled(billAmtDiscount) ? *billAmtDiscount : QStringLiteral("0"));
    putIfFilled(o, "discount", discount);
    o["cust_address"] = rec::j(custAddress.value_or(QString("")));
    o["cust_email"] = rec::j(custEmail.value_or(QString("")));
    o["cust_name"] = rec::j(custName.value_or(QString("")));
    o["cust_phone"] = rec::j(custPhone.value_or(QString("")));
    o["cust_tax_id"] = rec::j(custTaxId.value_or(QString("")));
    // The word null is treated as no date, just like an unset member. An empty text still writes
    // the key, and that is what an order read by fromJson without a birth date gets.
    if (custBirthDate && *custBirthDate != QStringLiteral("null")) o["cust_birth_date"] = rec::j(custBirthDate);
    putIfFilled(o, "cust_profile", custProfile);
    putIfFilled(o, "txn_id", txnId);
    putIfSet(o, "customer_data", customerData);
    // An empty list leaves the key out, unlike order, taxes and split_data below, where a set but
    // empty list still writes its key.
    if (customerCustomFields && !customerCustomFields->empty()) {
        Json fields = Json::array();
        for (const FieldPojo &f : *customerCustomFields) fields.push_back(isStore ? f.toJson() : f.toSendJson());
        o["customer_custom_fields"] = std::move(fields);
    }
    o["grand_total"] = rec::j(grandTotal);
    if (order) o["order"] = rec::jlist(*order);
    o["order_comment"] = rec::j(orderComment);
    o["order_no"] = rec::j(orderNo);
    o["order_time"] = rec::j(orderTime);
    o["order_timestamp"] = rec::j(orderTimestamp);
    putIfFilled(o, "order_date", orderDate);
    o["order_type"] = rec::j(orderType);
    o["pay_mode"] = rec::j(payMode);
    o["pay_mode_text"] = rec::j(payModeTxt);
    o["rest_unique_id"] = rec::j(restUniqueId);
    o["restaurant_id"] = rec::j(restaurantId);
    o["cash"] = rec::j(cash);
    o["return_cash"] = rec::j(returnCash.value_or(QString("")));
    putIfFilled(o, "rounding_json", roundingJson);
    putIfFilled(o, "service_charge", serviceCharge);
    // This member and the next two are written even when blank, so clearing one means resetting
    // the optional, not assigning "".
    putIfSet(o, "redeem_points", redeemPoints);
    putIfSet(o, "part_amt_due", partAmtDue);
    putIfSet(o, "customer_membership_id", customerMembershipId);
    if (taxes) o["taxes"] = rec::jlist(*taxes);
    // An unset isSplit goes out as "no". total_split and split_data are written without regard to
    // it, so whoever fills the record has to keep the three in step.
    o["is_split"] = rec::j(isSplit.value_or(QStringLiteral("no")));
    o["total_split"] = rec::j(totalSplit);
    if (splitData) o["split_data"] = rec::jlist(*splitData);
    o["token"] = rec::j(token);
    putIfFilled(o, "display_token", displayToken);
    o["total_amt"] = rec::j(totalAmt.value_or(QStringLiteral("0")));
    o["user_id"] = rec::j(userId);
    putIfSet(o, "user_name", userName);
    putIfFilled(o, "offer_id", offerId);
    putIfFilled(o, "offer_name", offerName);
    putIfFilled(o, "order_status", orderStatus);
    putIfFilled(o, "send_sms", sendSms);
    putIfFilled(o, "payment_status", paymentStatus);
    putIfFilled(o, "part_payment_flag", partPaymentFlag);
    putIfFilled(o, "part_payment_amt", partPaymentAmt);
    putIfFilled(o, "wallet_bal", walletBal);
    putIfSet(o, "delivery_type", deliveryType);
    putIfFilled(o, "packaging_charge", packagingCharge);
    putIfFilled(o, "delivery_charge", deliveryCharge);
    putIfFilled(o, "delivery_pickup_datetime", deliveryPickTime);
    putIfFilled(o, "is_advance_order", isAdvanceOrder);
    // fromMap and fromMap1 put the row's id column in orderId, so for a record read from a row
    // that id is what goes out under this key.
    putIfFilled(o, "orderid", orderId);
    // outboxUploadJson looks for this exact key to rename it, so a change of spelling here must be
    // made there too.
    putIfFilled(o, "tableid", tableid);
    putIfFilled(o, "sitting", sitting);
    putIfFilled(o, "no_of_people", noOfPeople);
    putIfFilled(o, "tip", tip);
    putIfFilled(o, "extra_charges", extraCharges);
    putIfFilled(o, "current_bal_loyalty", balLoyaltyPoint);
    putIfFilled(o, "brand_id", brandId);
    putIfFilled(o, "salesman_id", salesmanId);
    putIfFilled(o, "salesman_name", salesmanName);
    putIfFilled(o, "terminal_id", terminalId);
    putIfFilled(o, "food_court_id", foodCourtId);
    putIfFilled(o, "food_court_uniqueid", foodCourtUniqueid);
    putIfFilled(o, "item_album_img_url", imgUrl);
    putIfFilled(o, "reelo_redemption", reeloRedemption);
    putIfFilled(o, "extra_json", extraJson);
    putIfFilled(o, "apply_loyalty", applyLoyalty);
    putIfFilled(o, "loyalty_reward_id", loyaltyRewardId);
    putIfFilled(o, "loyalty_redeemed_amount", loyaltyRedeemedAmount);
    // Taken from the constant and not from the platformType member, so an order read with another
    // tag is written with this one.
    o["platform_type"] = kPlatformTag;
    return o;
}

// A key that is not read here is lost when the record is written again. That matters for
// outboxUploadJson, which rebuilds a stored order through this method.
SendOrderPojo SendOrderPojo::fromJson(const Json &o)
{
    SendOrderPojo s;
    s.billAmtDiscount = rec::text(o, "bill_amt_discount");
    s.cash = rec::text(o, "cash");
    s.custAddress = rec::text(o, "cust_address");
    s.custProfile = rec::text(o, "cust_profile");
    s.grandTotal = rec::text(o, "grand_total");
    s.isSplit = rec::text(o, "is_split");
    s.orderComment = rec::text(o, "order_comment");
    s.orderNo = rec::text(o, "order_no");
    s.orderTime = rec::text(o, "order_time");
    s.orderTimestamp = rec::text(o, "order_timestamp");
    s.orderType = rec::text(o, "order_type");
    s.payMode = rec::text(o, "pay_mode");
    s.platformType = rec::text(o, "platform_type");
    s.restUniqueId = rec::text(o, "rest_unique_id");
    s.restaurantId = rec::text(o, "restaurant_id");
    s.returnCash = rec::text(o, "return_cash");
    s.roundingJson = rec::text(o, "rounding_json");
    s.serviceCharge = rec::text(o, "service_charge");
    s.token = rec::text(o, "token");
    s.displayToken = rec::text(o, "display_token");
    s.totalAmt = rec::text(o, "total_amt");
    s.totalSplit = rec::text(o, "total_split");
    s.userId = rec::text(o, "user_id");
    s.userName = rec::text(o, "user_name");
    s.payModeTxt = rec::text(o, "pay_mode_text");
    s.offerId = rec::text(o, "offer_id");
    s.offerName = rec::text(o, "offer_name");
    s.paymentStatus = rec::text(o, "payment_status");
    s.partPaymentAmt = rec::text(o, "part_payment_amt");
    s.partPaymentFlag = rec::text(o, "part_payment_flag");
    s.partAmtDue = rec::text(o, "part_amt_due");
    s.customerMembershipId = rec::text(o, "customer_membership_id");
    s.walletBal = rec::text(o, "wallet_bal");
    s.customerData = rec::text(o, "customer_data");
    s.deliveryType = rec::text(o, "delivery_type");
    s.packagingCharge = rec::text(o, "packaging_charge");
    s.deliveryCharge = rec::text(o, "delivery_charge");
    s.deliveryPickTime = rec::text(o, "delivery_pickup_datetime");
    s.isAdvanceOrder = rec::text(o, "is_advance_order");
    s.orderId = rec::text(o, "orderid");
    s.sitting = rec::text(o, "sitting");
    s.noOfPeople = rec::text(o, "no_of_people");
    s.tip = rec::text(o, "tip");
    s.brandId = rec::text(o, "brand_id");
    s.salesmanId = rec::text(o, "salesman_id");
    s.salesmanName = rec::text(o, "salesman_name");
    s.foodCourtId = rec::text(o, "food_court_id");
    s.foodCourtUniqueid = rec::text(o, "food_court_uniqueid");
    s.imgUrl = rec::text(o, "item_album_img_url");
    s.reeloRedemption = rec::text(o, "reelo_redemption");
    s.extraJson = rec::text(o, "extra_json");
    s.orderDate = rec::text(o, "order_date");
    s.applyLoyalty = rec::text(o, "apply_loyalty");
    s.loyaltyRewardId = rec::text(o, "loyalty_reward_id");
    s.loyaltyRedeemedAmount = rec::text(o, "loyalty_redeemed_amount");

    // These five are set to "" when their key is missing. As a result toMap, which skips them when
    // unset, does write their columns for an order read from JSON without them.
    s.custEmail = textOrBlank(o, "cust_email");
    s.custName = textOrBlank(o, "cust_name");
    s.custPhone = textOrBlank(o, "cust_phone");
    s.custTaxId = textOrBlank(o, "cust_tax_id");
    s.custBirthDate = textOrBlank(o, "cust_birth_date");

    s.discount = rec::textFormIfPresent(o, "discount");
    s.orderStatus = rec::textFormIfPresent(o, "order_status");
    s.redeemPoints = rec::textFormIfPresent(o, "redeem_points");
    s.sendSms = rec::textFormIfPresent(o, "send_sms");
    s.txnId = rec::textFormIfPresent(o, "txn_id");
    s.tableid = rec::textFormIfPresent(o, "tableid");
    s.channelOrderId = rec::textFormIfPresent(o, "channel_order_id");
    s.extraCharges = rec::textFormIfPresent(o, "extra_charges");
    s.terminalId = rec::textFormIfSet(o, "terminal_id");

    s.taxes = rec::list<Tax>(o, "taxes", Tax::fromJson);
    s.splitData = rec::list<SplitPojo>(o, "split_data", SplitPojo::fromJson);
    s.order = rec::list<Order>(o, "order", Order::fromJson);
    // A null custom field is skipped; any other element must be an object.
    if (auto it = o.find("customer_custom_fields"); it != o.end() && !it->is_null()) {
        // A missing or null member does not get this far and leaves the list unset. Null elements
        // are dropped below, so [null] gives a set but empty list, for which toJson writes no key.
        if (!it->is_array()) throw RecordTypeError("member customer_custom_fields is not a list");
        std::vector<FieldPojo> fields;
        for (const auto &e : *it)
            if (!e.is_null()) fields.push_back(FieldPojo::fromJson(rec::requireObject(e, "customer_custom_fields")));
        s.customerCustomFields = std::move(fields);
    }
    return s;
}

// Rebuilds the body from the stored order text instead of passing the text on. Going through
// fromJson and toJson applies the defaults, drops blank members of the "when filled" group and
// sets the platform tag again. The false argument selects toSendJson for the custom fields.
Json SendOrderPojo::outboxUploadJson(const QString &orderdata)
{
    Json body = fromJson(rec::requireObject(rec::parse(orderdata), "orderdata")).toJson(false);
    // toJson writes tableid only when it is filled, so an order without a table ends up with
    // neither key.
    if (auto it = body.find("tableid"); it != body.end()) {
        // The value has to be copied out before the erase, which destroys it and makes the
        // iterator unusable.
        Json table = *it;
        body.erase(it);
        body["table_id"] = std::move(table);
    }
    return body;
}

// Copies a fetched order member by member, with some names changing on the way: changeCash becomes
// returnCash, amount becomes totalAmt, paymentMode becomes payModeTxt and status becomes
// orderStatus. restaurantId, restUniqueId, userId, userName and brandId are not filled here; set
// them before calling toMap, which writes those columns every time.
SendOrderPojo SendOrderPojo::fromOrderJson(const Order_DetailPojo &d)
{
    // Only an unset list is refused; a set but empty one gives a record whose order is set and
    // empty. The loop below dereferences orderDetails and depends on this check.
    if (!d.orderDetails) throw std::invalid_argument("the fetched order has no lines");
    SendOrderPojo s;
    s.extraCharges = d.extraCharges;
    s.tableName = d.tableName;
    s.sitting = d.sitting;
    s.tableid = d.tableId;
    s.discount = d.discount;
    s.cash = d.cash;
    s.custAddress = d.custAddress;
    s.custEmail = d.custEmail;
    s.custName = d.custName;
    s.custPhone = d.custPhone;
    s.custTaxId = d.custTaxId;
    s.custBirthDate = d.custBirthDate;
    s.customerData = d.customerData;
    s.grandTotal = d.grandTotal;
    s.isSplit = d.isSplit;
    s.orderComment = d.orderComment;
    s.orderTime = d.orderTime;
    s.orderTimestamp = d.orderTimestamp;
    s.orderType = d.orderType;
    s.payMode = d.payMode;
    s.returnCash = d.changeCash;
    s.roundingJson = d.roundingJson;
    s.serviceCharge = d.serviceCharge;
    s.tip = d.tip;
    s.orderNo = d.orderNo;
    s.token = d.token;
    s.displayToken = d.displayToken;
    s.totalAmt = d.amount;
    s.totalSplit = d.totalSplit;
    s.payModeTxt = d.paymentMode;
    s.offerId = d.offerId;
    s.offerName = d.offerName;
    s.orderStatus = d.status;
    s.redeemPoints = d.redeemPoints;
    s.reeloRedemption = d.reeloRedemption;
    s.txnId = d.txnId;
    s.paymentStatus = d.paymentStatus;
    s.partPaymentAmt = d.partPaymentAmt;
    s.partPaymentFlag = d.partPaymentFlag;
    s.taxes = d.taxesData;
    s.splitData = d.splitData;
    s.deliveryType = d.deliveryType;
    s.packagingCharge = d.packagingCharge;
    s.deliveryCharge = d.deliveryCharge;
    s.deliveryPickTime = d.deliveryPickupDatetime;
    s.isAdvanceOrder = d.isAdvanceOrder;
    s.orderId = d.orderId;
    s.channelOrderId = d.channelOrderId;
    s.extraJson = d.extraJson;
    s.salesmanName = d.salesmanName;
    s.driverName = d.driverName;
    s.driverPhoneNo = d.driverPhoneNo;

    std::vector<Order> lines;
    lines.reserve(d.orderDetails->size());
    for (const OrderDetailPojo &l : *d.orderDetails) {
        Order o;
        o.dishComment = l.comment;
        o.dishid = l.dishid;
        o.dishnm = l.dishname;
        o.secondDishName = l.secondDishName;
        o.preferencesData = l.preferencesJson;
        o.price = l.price;
        o.pricePerDish = l.priceperdish;
        o.priceWithoutTax = l.priceWithoutTax;
        o.pricePerDishWithoutTax = l.pricePerDishWithoutTax;
        o.quantity = l.quantity;
        o.unitId = l.unitId;
        o.unitNm = l.unitName;
        o.unitSortNm = l.displayName;
        o.weight = l.weight;
        o.offerId = l.offerId;
        o.discount = l.discount;
        o.discountWithoutTax = l.discountWithoutTax;
        o.taxesData = l.taxesData;
        // toReeloJson takes the category from this id and the name on the next line; an order line
        // that lacks either goes through its slower second pass.
        o.cuisineid = l.cusineid;
        o.cuisinenm = l.cusinenm;
        o.comboItem = l.comboItem;
        o.mrp = l.mrp;
        o.savingAmt = l.savingAmt;
        o.status = l.status;
        // The entries become two parallel texts: 4 with Spicy and 7 with Large give "4,7" and
        // "Spicy,Large". A line without entries gets "" in both members, not unset ones.
        o.preferencesid = joined(l.pre, &Pre::preid);
        o.prenm = joined(l.pre, &Pre::prenm);
        lines.push_back(std::move(o));
    }
    s.order = std::move(lines);
    return s;
}

// --- SendOrderPojo: estimate rows --------------------------------------------

RowMap SendOrderPojo::toMap() const
{
    // The row holds no id, no order_status and no order lines. fromMap1 reads the first two when a
    // stored row has them; the lines have no column here at all.
    RowMap r;
    // always writes the column even for an unset member, as NULL, while ifSet leaves the column
    // out. Both read back as an empty field, but if the row is used to update a stored one, only a
    // column that is present can clear the old value.
    const auto always = [&r](const char *column, const OptText &v) { r.set(QString::fromLatin1(column), rec::dv(v)); };
    const auto ifSet = [&r](const char *column, const OptText &v) {
        if (v) r.set(QString::fromLatin1(column), rec::dv(v));
    };
    always("restaurantid", restaurantId);
    always("runiqueid", restUniqueId);
    always("brand_id", brandId);
    ifSet("table_id", tableid);
    always("user_id", userId);
    always("user_name", userName);
    always("order_no", orderNo);
    always("token_number", token);
    // Tests for filled, so a blank display token adds no column, whereas ifSet would store the
    // blank.
    if (filled(displayToken)) always("display_token", displayToken);
    always("order_time", orderTime);
    always("order_timestamp", orderTimestamp);
    ifSet("cust_name", custName);
    ifSet("cust_phone", custPhone);
    ifSet("cust_address", custAddress);
    ifSet("cust_email", custEmail);
    ifSet("cust_birthdate", custBirthDate);
    ifSet("cust_tax_no", custTaxId);
    ifSet("cust_data", customerData);
    // Columns do not always follow member names: txnId is stored as trans_json, discount as
    // order_discount and customerMembershipId as cardmembershipid. fromMap1 must use the same
    // names, because a misspelt column simply reads as NULL and raises no error.
    ifSet("trans_json", txnId);
    if (customerCustomFields && !customerCustomFields->empty())
        r.set(QStringLiteral("cust_custom"), rec::dump(jsonArrayText(*customerCustomFields)));
    ifSet("order_comment", orderComment);
    ifSet("extra_charges", extraCharges);
    ifSet("salesman_id", salesmanId);
    ifSet("order_discount", discount);
    always("order_type", orderType);
    ifSet("cash", cash);
    ifSet("return_cash", returnCash);
    always("grand_total", grandTotal);
    always("pay_mode", payMode);
    ifSet("pay_mode_text", payModeTxt);
    always("total_amt", totalAmt);
    // The list goes into one column as JSON text, which listColumn parses again on reading. Unset
    // and empty lists both add no column.
    if (taxes && !taxes->empty()) r.set(QStringLiteral("tax"), rec::dump(jsonArrayText(*taxes)));
    ifSet("offerid", offerId);
    ifSet("offername", offerName);
    ifSet("billdiscountamt", billAmtDiscount);
    ifSet("is_split", isSplit);
    if (splitData && !splitData->empty()) {
        Json parts = Json::array();
        // Uses toLocalJson and not toJson, so the id that gets stored is the one paired with the
        // mode text.
        for (const SplitPojo &p : *splitData) parts.push_back(p.toLocalJson());
        r.set(QStringLiteral("splitdata"), rec::dump(parts));
    }
    ifSet("rounding_json", roundingJson);
    ifSet("redeem_points", redeemPoints);
    ifSet("tip", tip);
    ifSet("service_charge", serviceCharge);
    ifSet("cardmembershipid", customerMembershipId);
    ifSet("reelo_data", reeloRedemption);
    ifSet("packagingcharge", packagingCharge);
    ifSet("delivery_charge", deliveryCharge);
    ifSet("img_url", imgUrl);
    ifSet("foodcourt_id", foodCourtId);
    ifSet("foodcourt_uniq_id", foodCourtUniqueid);
    ifSet("extra_json", extraJson);
    ifSet("terminal_id", terminalId);
    return r;
}

// Reads back the columns toMap writes, plus id and order_status. A column the row lacks gives an
// unset member, so a narrower query does not fail here. The storage class matters, though: an
// amount stored as the text "120" is accepted, while the integer 120 throws.
SendOrderPojo SendOrderPojo::fromMap1(const RowMap &row)
{
    SendOrderPojo s;
    s.orderId = idColumn(row);
    s.restaurantId = rec::colText(row, "restaurantid");
    s.restUniqueId = rec::colText(row, "runiqueid");
    s.brandId = rec::colText(row, "brand_id");
    s.tableid = rec::colText(row, "table_id");
    s.userId = rec::colText(row, "user_id");
    s.userName = rec::colText(row, "user_name");
    s.orderNo = rec::colText(row, "order_no");
    s.token = rec::colText(row, "token_number");
    s.displayToken = rec::colText(row, "display_token");
    s.orderTime = rec::colText(row, "order_time");
    s.orderTimestamp = rec::colText(row, "order_timestamp");
    s.custName = rec::colText(row, "cust_name");
    s.custPhone = rec::colText(row, "cust_phone");
    s.custAddress = rec::colText(row, "cust_address");
    s.custEmail = rec::colText(row, "cust_email");
    s.custBirthDate = rec::colText(row, "cust_birthdate");
    s.custTaxId = rec::colText(row, "cust_tax_no");
    s.customerData = rec::colText(row, "cust_data");
    s.txnId = rec::colText(row, "trans_json");
    s.customerCustomFields = listColumn<FieldPojo>(row, "cust_custom", FieldPojo::fromJson);
    s.orderComment = rec::colText(row, "order_comment");
    s.extraCharges = rec::colText(row, "extra_charges");
    s.salesmanId = rec::colText(row, "salesman_id");
    s.discount = rec::colText(row, "order_discount");
    s.orderType = rec::colText(row, "order_type");
    s.cash = rec::colText(row, "cash");
    s.returnCash = rec::colText(row, "return_cash");
    s.grandTotal = rec::colText(row, "grand_total");
    s.payMode = rec::colText(row, "pay_mode");
    s.payModeTxt = rec::colText(row, "pay_mode_text");
    s.totalAmt = rec::colText(row, "total_amt");
    s.taxes = listColumn<Tax>(row, "tax", Tax::fromJson);
    s.offerId = rec::colText(row, "offerid");
    s.offerName = rec::colText(row, "offername");
    s.billAmtDiscount = rec::colText(row, "billdiscountamt");
    s.isSplit = rec::colText(row, "is_split");
    // toLocalJson stores the payment id and its text together, so SplitPojo::fromJson can fill
    // both paymentMode and paymentModeText from the stored entry.
    s.splitData = listColumn<SplitPojo>(row, "splitdata", SplitPojo::fromJson);
    s.roundingJson = rec::colText(row, "rounding_json");
    s.redeemPoints = rec::colText(row, "redeem_points");
    s.tip = rec::colText(row, "tip");
    s.serviceCharge = rec::colText(row, "service_charge");
    s.customerMembershipId = rec::colText(row, "cardmembershipid");
    s.reeloRedemption = rec::colText(row, "reelo_data");
    s.packagingCharge = rec::colText(row, "packagingcharge");
    s.deliveryCharge = rec::colText(row, "delivery_charge");
    s.imgUrl = rec::colText(row, "img_url");
    s.foodCourtId = rec::colText(row, "foodcourt_id");
    s.foodCourtUniqueid = rec::colText(row, "foodcourt_uniq_id");
    s.extraJson = rec::colText(row, "extra_json");
    s.terminalId = rec::colText(row, "terminal_id");
    s.orderStatus = rec::colText(row, "order_status");
    return s;
}

// Reads a short set of columns and none of the JSON lists, so a damaged tax or splitdata text
// cannot make it fail. The other members stay unset; a result passed to toMap would write NULL for
// total_amt, user_id and the other columns that are written every time.
SendOrderPojo SendOrderPojo::fromMap(const RowMap &row)
{
    SendOrderPojo s;
    s.orderId = idColumn(row);
    s.orderNo = rec::colText(row, "order_no");
    s.token = rec::colText(row, "token_number");
    s.displayToken = rec::colText(row, "display_token");
    s.orderType = rec::colText(row, "order_type");
    s.custName = rec::colText(row, "cust_name");
    s.custPhone = rec::colText(row, "cust_phone");
    s.grandTotal = rec::colText(row, "grand_total");
    s.payModeTxt = rec::colText(row, "pay_mode_text");
    s.payMode = rec::colText(row, "pay_mode");
    s.orderTime = rec::colText(row, "order_time");
    s.orderTimestamp = rec::colText(row, "order_timestamp");
    s.orderStatus = rec::colText(row, "order_status");
    return s;
}

// --- SendOrderPojo: Reelo report ---------------------------------------------

QCoro::Task<Json> SendOrderPojo::toReeloJson(std::optional<Json> customer, ReeloCategoryLookup &lookup) const
{
    // Copy what is needed before the first suspension: the caller's record
    // may be gone when a look-up completes.
    const SendOrderPojo self = *this;
    // This and the checks below run before the first co_await, so a bad order is refused before a
    // look-up is made. As this is a coroutine, the exception reaches the caller when the task is
    // awaited, not from the call itself.
    if (!self.order) throw std::invalid_argument("the order has no lines");

    // Stays invalid when no birth date is given, and dob further down then becomes an empty text.
    // A given date changes its layout: "1990-03-07" is sent as "07/03/1990".
    QDate birth;
    if (filled(self.custBirthDate)) {
        birth = QDate::fromString(*self.custBirthDate, QStringLiteral("yyyy-MM-dd"));
        if (!birth.isValid()) throw std::invalid_argument("birth date is not yyyy-MM-dd");
    }
    // Ensures that a line without a category id has an item id, which the look-up loop needs when
    // it dereferences dishid. A line with only a category name is refused as well.
    for (const Order &line : self.order.value())
        if (!filled(line.cuisineid) && !filled(line.dishid))
            throw std::invalid_argument("a line has neither a category nor an item id");

    // The category is a parameter because it may come from a look-up and not from the line. rate
    // is the line's price, while subtotal is its priceWithoutTax. The lambda captures nothing, so
    // it holds no reference that could go stale across a suspension.
    const auto item = [](const Order &line, const QString &category) {
        Json i = Json::object();
        i["name"] = rec::j(line.dishnm);
        i["id"] = rec::j(line.dishid);
        i["rate"] = rec::j(line.price);
        i["quantity"] = rec::j(line.quantity);
        i["subtotal"] = rec::j(line.priceWithoutTax);
        i["category"] = rec::j(category);
        return i;
    };

    // Lines that carry their category come first, in line order; lines that
    // need a local look-up follow, also in line order.
    Json items = Json::array();
    // The pointers refer into self.order, which lives in the coroutine's own state and is not
    // changed, so they stay valid across the awaits.
    std::vector<const Order *> needLookup;
    for (const Order &line : self.order.value()) {
        // Both the id and the name must be filled to skip the second pass; a line with just one of
        // them waits for it.
        if (filled(line.cuisineid) && filled(line.cuisinenm)) items.push_back(item(line, *line.cuisinenm));
        else needLookup.push_back(&line);
    }
    // The look-ups are awaited one after another, so the order of the items does not depend on how
    // fast each one answers. lookup is a reference and is not copied, so the caller must keep it
    // alive until the task has finished.
    for (const Order *line : needLookup) {
        OptText categoryId = line->cuisineid;
        if (!filled(categoryId)) categoryId = co_await lookup.cuisineIdOf(*line->dishid);
        QString category("");
        // A name on the line wins over a looked-up one. A line with id "5" and no name gets the
        // name found for "5"; when there is no id or no match the category is empty and the item
        // is still sent.
        if (filled(line->cuisinenm)) category = *line->cuisinenm;
        else if (filled(categoryId)) category = (co_await lookup.categoryName(*categoryId)).value_or(QString(""));
        items.push_back(item(*line, category));
    }

    Json transaction = Json::object();
    transaction["id"] = rec::j(self.orderNo);
    transaction["number"] = rec::j(self.orderNo);
    transaction["type"] = "DINE-IN";
    transaction["payment_type"] = rec::j(self.payModeTxt);
    // Gross and net are both totalAmt, while amount is grandTotal: a total of "200" with a grand
    // total of "210" gives 200, 200 and 210.
    transaction["gross_amount"] = rec::j(self.totalAmt);
    transaction["net_amount"] = rec::j(self.totalAmt);
    transaction["amount"] = rec::j(self.grandTotal);
    transaction["order_time"] = rec::j(self.orderTime);
    transaction["order_from"] = "POS";
    transaction["items"] = std::move(items);
    // The redemption the stored sale names is what Reelo is told was redeemed.
    const Json stored = filled(self.reeloRedemption) ? rec::parseBoundedOrDiscarded(self.reeloRedemption->toStdString())
                                                     : Json();
    // Only a non-empty object counts as a stored redemption. Blank text, unreadable text or
    // another JSON shape falls through to the customer object; the two sources are not merged.
    if (stored.is_object() && !stored.empty()) {
        transaction["redemption"] = stored;
    } else if (customer && customer->is_object()) {
        // Missing, null and blank values all count as not given. The returned pointer refers into
        // customer, a by-value parameter that lasts as long as the coroutine, so it can be used
        // after the lambda returns.
        const auto given = [&](const char *key) -> const Json * {
            auto it = customer->find(key);
            if (it == customer->end() || it->is_null() || rec::textForm(*it).isEmpty()) return nullptr;
            return &*it;
        };
        // A coupon wins over a discount value, and only one of them is sent: coupon_code "C5" with
        // discount_value 50 gives a redemption with reward_id "C5" alone. With neither, the
        // transaction has no redemption key.
        if (const Json *coupon = given("coupon_code")) transaction["redemption"] = Json{{"reward_id", *coupon}};
        else if (const Json *value = given("discount_value"))
            transaction["redemption"] = Json{{"redeemed_amount", *value}};
    }

    // These details come from the order itself; the customer argument is used only for the
    // redemption above. Unset members go out as empty texts, so the keys are present in each
    // report.
    Json cust = Json::object();
    cust["name"] = rec::j(self.custName.value_or(QString("")));
    cust["mobile"] = rec::j(self.custPhone.value_or(QString("")));
    cust["dob"] = rec::j(birth.isValid() ? birth.toString(QStringLiteral("dd/MM/yyyy")) : QString(""));
    cust["anniversary_date"] = "";
    cust["email"] = rec::j(self.custEmail.value_or(QString("")));

    Json out = Json::object();
    // Both parts are moved into the result, so any further keys must be added to them before this
    // point.
    out["customer"] = std::move(cust);
    out["transaction"] = std::move(transaction);
    co_return out;
}
