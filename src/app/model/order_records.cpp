/*
 * Converts whole orders, their lines and the short order listings between JSON and records, and
 * queued local orders between records and database rows. An order is read from the outside in:
 * Order_DetailPojo::fromJson hands each line to OrderDetailPojo::fromJson and each tax, split and
 * custom field to its own reader, and toJson builds the nested lists again. A line can also come
 * from the app's own line format through fromLocalJson, which maps those keys onto the same
 * record. The readers and writers are not exact mirrors, so reading an order and writing it again
 * can drop members or change key names.
 */
#include "model/order_records.h"

#include "model/discount_rule.h"

namespace {

// Text from the first of two members that the object has.
OptText textOfFirst(const Json &o, const char *first, const char *second)
{
    // contains() answers false for anything that is not an object, so without this check a wrong
    // value would look like an object lacking both members.
    if (!o.is_object()) throw RecordTypeError("not an object");
    // The key alone decides, even when its value is null. With "amount": null and "total_amt":
    // "50", the amount member is the one read and total_amt is never looked at.
    if (o.contains(first)) return rec::text(o, first);
    if (o.contains(second)) return rec::text(o, second);
    return std::nullopt;
}

// Reads a list for a field that is a plain vector rather than an optional one: where rec::list
// yields no list, the result is an empty vector. The difference between a missing list and an
// empty one is lost, so use it only where that does not matter.
template <typename T, typename Reader>
std::vector<T> alwaysList(const Json &o, const char *key, Reader read)
{
    return rec::list<T>(o, key, read).value_or(std::vector<T>{});
}

} // namespace

// --- OrderDetailPojo ---------------------------------------------------------

OrderDetailPojo OrderDetailPojo::fromJson(const Json &o)
{
    // The reader chosen for each member, text, textForm or textFormIfPresent, is part of the
    // accepted format, so changing one changes which input is taken. The user and colour members
    // at the end are read and dropped; only the checks rec::text makes on them count.
    OrderDetailPojo d;
    d.cusineid = rec::textForm(o, "cusineid");
    d.cusinenm = rec::textFormIfPresent(o, "cusinenm");
    d.dishid = rec::textForm(o, "dishid");
    d.dishname = rec::text(o, "dishname");
    d.secondDishName = rec::text(o, "second_dish_name");
    d.quantity = rec::text(o, "quantity");
    d.priceperdish = rec::text(o, "priceperdish");
    d.price = rec::text(o, "price");
    d.orderdetailid = rec::textForm(o, "orderdetailid");
    d.status = rec::text(o, "status");
    d.discount = rec::text(o, "discount");
    d.comment = rec::text(o, "comment");
    d.offerId = rec::text(o, "offer_id");
    d.weight = rec::text(o, "weight");
    d.unitId = rec::textForm(o, "unit_id");
    d.unitName = rec::text(o, "unit_name");
    d.soldBy = rec::text(o, "sold_by");
    d.displayName = rec::text(o, "display_name");
    d.pref = rec::text(o, "pref");
    d.pre = rec::list<Pre>(o, "pre", Pre::fromJson);
    d.taxesData = rec::list<Tax>(o, "taxes_data", Tax::fromJson);
    d.offers = rec::text(o, "offers");
    d.discountAmount = rec::textFormOr(o, "discount_amount", QString(""));
    d.preflag = rec::text(o, "preflag");
    d.comboFlag = rec::text(o, "combo_flag");
    d.comboItem = rec::list<ComboItem>(o, "combo_item", ComboItem::fromJson);
    d.packageItem = rec::list<ComboItem>(o, "package_item", ComboItem::fromJson);
    d.pricePerDishWithoutTax = rec::text(o, "price_per_dish_without_tax");
    d.priceWithoutTax = rec::text(o, "price_without_tax");
    d.preferencesJson = rec::list<VarPojo>(o, "preferences_json", VarPojo::fromJson);
    d.hsnNo = rec::text(o, "hsn_no");
    d.name = rec::text(o, "name");
    d.tip = rec::text(o, "tip");
    d.mrp = rec::textFormIfPresent(o, "mrp");
    d.savingAmt = rec::textFormIfPresent(o, "saving_amt");
    d.discountWithoutTax = rec::textFormIfPresent(o, discountRule::kLineMember);
    (void)rec::text(o, "user_id");
    (void)rec::text(o, "user_name");
    (void)rec::text(o, "color_code");
    return d;
}

// Reads a line under the keys Order::toJson uses, such as price_per_dish for priceperdish,
// dish_comment for comment and unit_sort_name for displayName, plus combo and tip, which that
// writer does not produce. Taxes, offer, detail id and status are not taken over and keep their
// defaults.
OrderDetailPojo OrderDetailPojo::fromLocalJson(const Json &o)
{
    OrderDetailPojo d;
    // Both flags start as "false" and are raised below, so neither is left without a value when
    // the line has no preferences or combo.
    d.preflag = QStringLiteral("false");
    d.comboFlag = QStringLiteral("false");
    d.dishid = rec::text(o, "dishid");
    // Kept first because the given name is added to it: "Tea" with a given name "Iced" becomes
    // "Tea (Iced)". When the item has no name of its own, the text null takes its place, giving
    // "null (Iced)".
    d.dishname = rec::text(o, "dishname");
    // A name given at sale time is shown after the item's own name.
    if (const OptText given = rec::text(o, "dish_name"); given && !given->isEmpty())
        d.dishname = d.dishname.value_or(QStringLiteral("null")) + QStringLiteral(" (") + *given + QStringLiteral(")");
    d.secondDishName = rec::text(o, "second_dish_name");
    d.cusineid = rec::text(o, "cuisineid");
    d.cusinenm = rec::text(o, "cuisinenm");
    d.price = rec::text(o, "price");
    d.quantity = rec::text(o, "quantity");
    // The id text decides whether the line has preferences at all. When it is missing or empty,
    // preferences_data and prenm are not read and preflag stays "false", even if those members are
    // there.
    if (const OptText ids = rec::text(o, "preferencesid"); ids && !ids->isEmpty()) {
        d.preferencesJson = rec::list<VarPojo>(o, "preferences_data", VarPojo::fromJson);
        d.pref = rec::text(o, "prenm");
        d.preflag = QStringLiteral("true");
    }
    d.priceperdish = rec::text(o, "price_per_dish");
    d.pricePerDishWithoutTax = rec::text(o, "price_per_dish_without_tax");
    d.priceWithoutTax = rec::text(o, "price_without_tax");
    d.comment = rec::text(o, "dish_comment");
    d.unitName = rec::text(o, "unit_name");
    d.displayName = rec::text(o, "unit_sort_name");
    d.unitId = rec::text(o, "unit_id");
    d.weight = rec::text(o, "weight");
    d.discount = rec::text(o, "discount");
    d.discountWithoutTax = rec::textFormIfPresent(o, discountRule::kLineMember);
    d.hsnNo = rec::text(o, "hsn_no");
    // Only the flag is set from combo; the combo's items are not read here.
    if (const OptText combo = rec::text(o, "combo"); combo && !combo->isEmpty()) d.comboFlag = QStringLiteral("true");
    d.tip = rec::text(o, "tip");
    d.mrp = rec::textFormIfPresent(o, "mrp");
    d.savingAmt = rec::textFormIfPresent(o, "saving_amt");
    return d;
}

// Not the inverse of fromJson: pref, offers, discount_amount, combo_item, package_item,
// preferences_json and name are read there but not written here, so keep the record itself if
// those are still needed.
Json OrderDetailPojo::toJson() const
{
    Json o = Json::object();
    o["orderdetailid"] = rec::j(orderdetailid);
    o["dishid"] = rec::j(dishid);
    o["dishname"] = rec::j(dishname);
    o["second_dish_name"] = rec::j(secondDishName);
    o["hsn_no"] = rec::j(hsnNo);
    o["sold_by"] = rec::j(soldBy);
    o["quantity"] = rec::j(quantity);
    o["priceperdish"] = rec::j(priceperdish);
    o["price_per_dish_without_tax"] = rec::j(pricePerDishWithoutTax);
    o["price"] = rec::j(price);
    o["price_without_tax"] = rec::j(priceWithoutTax);
    o["status"] = rec::j(status);
    o["comment"] = rec::j(comment);
    o["discount"] = rec::j(discount);
    o["offer_id"] = rec::j(offerId);
    o["weight"] = rec::j(weight);
    o["unit_id"] = rec::j(unitId);
    // The optional itself is passed, so the key is written whether or not there is a list. The pre
    // list below is unwrapped instead, and its key is left out when there is none.
    o["taxes_data"] = rec::jlist(taxesData);
    o["unit_name"] = rec::j(unitName);
    o["display_name"] = rec::j(displayName);
    o["preflag"] = rec::j(preflag);
    if (pre) o["pre"] = rec::jlist(*pre);
    o["cusineid"] = rec::j(cusineid);
    o["cusinenm"] = rec::j(cusinenm);
    o["combo_flag"] = rec::j(comboFlag);
    // The key is written for every line and is always null, since no field stands behind it.
    o["package_flag"] = nullptr;
    if (tip) o["tip"] = rec::j(tip);
    if (mrp && !mrp->isEmpty()) o["mrp"] = rec::j(mrp);
    if (savingAmt && !savingAmt->isEmpty()) o["saving_amt"] = rec::j(savingAmt);
    // Written whenever it has a text, without looking at discount, unlike Order::toJson, which
    // needs both.
    if (discountWithoutTax && !discountWithoutTax->isEmpty()) o[discountRule::kLineMember] = rec::j(discountWithoutTax);
    return o;
}

// --- Order_DetailPojo --------------------------------------------------------

Order_DetailPojo Order_DetailPojo::fromJson(const Json &o)
{
    Order_DetailPojo d;
    d.orderDetails = rec::list<OrderDetailPojo>(o, "order_details", OrderDetailPojo::fromJson);
    // Two spellings are accepted on input, here and for the order comment. toJson writes only
    // amount and order_comment, so an order read with total_amt is written with amount.
    d.amount = textOfFirst(o, "amount", "total_amt");
    d.discount = rec::text(o, "discount");
    d.grandTotal = rec::text(o, "grand_total");
    d.roundingJson = rec::text(o, "rounding_json");
    d.redeemPoints = rec::text(o, "redeem_points");
    d.reeloRedemption = rec::textFormIfPresent(o, "reelo_redemption");
    // The text null counts as no redemption, which makes toJson leave the member out. A missing
    // value compares unequal to the text, so the test needs no check of its own.
    if (d.reeloRedemption == QStringLiteral("null")) d.reeloRedemption.reset();
    // No service charge is no charge, not the text "null".
    if (auto it = o.find("service_charge"); it != o.end() && !it->is_null()) d.serviceCharge = rec::textForm(*it);
    d.tableId = rec::textForm(o, "table_id");
    d.tableName = rec::text(o, "table_name");
    d.orderNo = rec::text(o, "order_no");
    d.channelOrderId = rec::text(o, "channel_order_id");
    d.token = rec::text(o, "token");
    d.displayToken = rec::text(o, "display_token");
    d.orderType = rec::text(o, "order_type");
    d.orderComment = textOfFirst(o, "order_comment", "comment");
    d.orderTime = rec::text(o, "order_time");
    d.orderTimestamp = rec::text(o, "order_timestamp");
    d.appointmentStartTime = rec::text(o, "appointment_start_time");
    d.appointmentEndTime = rec::text(o, "appointment_end_time");
    d.deliveryCharge = rec::text(o, "delivery_charge");
    d.deliveryType = rec::text(o, "delivery_type");
    d.packagingCharge = rec::text(o, "packaging_charge");
    // The default applies only when the key is missing, so an order that says nothing about
    // splitting reads as "no". A key that is present goes to rec::text, even with a null value.
    d.isSplit = o.contains("is_split") ? rec::text(o, "is_split") : OptText(QStringLiteral("no"));
    d.totalSplit = rec::textForm(o, "total_split");
    d.partPaymentFlag = rec::text(o, "part_payment_flag");
    d.partPaymentAmt = rec::text(o, "part_payment_amt");
    d.offerId = rec::text(o, "offer_id");
    d.offerName = rec::text(o, "offer_name");
    d.payMode = rec::text(o, "pay_mode");
    d.paymentMode = rec::text(o, "payment_mode");
    d.paymentStatus = rec::text(o, "payment_status");
    d.status = rec::text(o, "status");
    d.statusText = rec::text(o, "status_text");
    d.custName = rec::text(o, "cust_name");
    d.custPhone = rec::text(o, "cust_phone");
    d.custEmail = rec::text(o, "cust_email");
    d.custAddress = rec::text(o, "cust_address");
    d.custTaxId = rec::text(o, "cust_tax_id");
    d.custBirthDate = rec::text(o, "cust_birth_date");
    d.note = rec::text(o, "note");
    d.cash = rec::text(o, "cash");
    d.changeCash = rec::text(o, "change_cash");
    // Taxes and splits end up as vectors that may be empty, so toJson can write both arrays
    // without a test. The order lines above stay optional, because there a missing list is kept
    // apart from an empty one.
    d.taxesData = alwaysList<Tax>(o, "taxes_data", Tax::fromJson);
    d.splitData = alwaysList<SplitPojo>(o, "split_data", SplitPojo::fromJson);
    d.noOfPeople = rec::textForm(o, "no_of_people");
    d.driverId = rec::textFormIfPresent(o, "driver_id");
    d.driverName = rec::text(o, "driver_name");
    d.driverPhoneNo = rec::text(o, "driver_phone_no");
    d.custPoints = rec::textForm(o, "cust_points");
    d.txnId = rec::text(o, "txn_id");
    d.sitting = rec::text(o, "sitting");
    d.tip = rec::text(o, "tip");
    d.customerData = rec::text(o, "customer_data");
    d.cardNumber = rec::text(o, "card_number");
    d.itemAlbumImgUrl = rec::text(o, "item_album_img_url");
    d.invoiceUrl = rec::text(o, "invoice_url");
    d.cardIssueDate = rec::text(o, "card_issue_date");
    d.orderId = rec::textFormIfPresent(o, "order_id");
    d.b2bInvoiceAvailable = rec::text(o, "b2b_invoice_available");
    d.cardExpiryDate = rec::text(o, "card_expiry_date");
    d.deliveryPickupDatetime = rec::text(o, "delivery_pickup_datetime");
    d.riderStatus = rec::text(o, "rider_status");
    d.isAdvanceOrder = rec::text(o, "is_advance_order");
    d.extraCharges = rec::text(o, "extra_charges");
    d.salesmanName = rec::text(o, "salesman_name");
    d.extraJson = rec::text(o, "extra_json");
    // An order without this key gets an empty text rather than no value, so code that reads the
    // field can tell a missing key from a null one only by looking at the JSON.
    d.platformType = o.contains("platform_type") ? rec::text(o, "platform_type") : OptText(QString(""));
    d.customerCustomFields = rec::list<FieldPojo>(o, "customer_custom_fields", FieldPojo::fromJson);
    return d;
}

// Seven members that fromJson reads are not written: driver_phone_no, item_album_img_url,
// invoice_url, b2b_invoice_available, salesman_name, platform_type and customer_custom_fields. An
// order that is stored through this text and read back has lost them.
Json Order_DetailPojo::toJson() const
{
    Json o = Json::object();
    // The key is left out when no line list was read, so a later read does not mistake a summary
    // without lines for an order with none.
    if (orderDetails) o["order_details"] = rec::jlist(*orderDetails);
    o["split_data"] = rec::jlist(splitData);
    o["amount"] = rec::j(amount);
    o["discount"] = rec::j(discount);
    o["grand_total"] = rec::j(grandTotal);
    o["rounding_json"] = rec::j(roundingJson);
    o["redeem_points"] = rec::j(redeemPoints);
    // An empty text is dropped here too, while cust_birth_date at the end needs only to be present
    // and may go out empty.
    if (reeloRedemption && !reeloRedemption->isEmpty()) o["reelo_redemption"] = rec::j(reeloRedemption);
    o["service_charge"] = rec::j(serviceCharge);
    o["table_id"] = rec::j(tableId);
    o["table_name"] = rec::j(tableName);
    o["order_no"] = rec::j(orderNo);
    o["channel_order_id"] = rec::j(channelOrderId);
    o["token"] = rec::j(token);
    o["display_token"] = rec::j(displayToken);
    o["order_type"] = rec::j(orderType);
    o["order_comment"] = rec::j(orderComment);
    o["order_time"] = rec::j(orderTime);
    o["order_timestamp"] = rec::j(orderTimestamp);
    o["appointment_start_time"] = rec::j(appointmentStartTime);
    o["appointment_end_time"] = rec::j(appointmentEndTime);
    o["delivery_charge"] = rec::j(deliveryCharge);
    o["delivery_type"] = rec::j(deliveryType);
    o["packaging_charge"] = rec::j(packagingCharge);
    o["is_split"] = rec::j(isSplit);
    o["total_split"] = rec::j(totalSplit);
    o["part_payment_flag"] = rec::j(partPaymentFlag);
    o["part_payment_amt"] = rec::j(partPaymentAmt);
    o["offer_id"] = rec::j(offerId);
    o["offer_name"] = rec::j(offerName);
    o["pay_mode"] = rec::j(payMode);
    o["payment_mode"] = rec::j(paymentMode);
    o["payment_status"] = rec::j(paymentStatus);
    o["status"] = rec::j(status);
    o["status_text"] = rec::j(statusText);
    o["cust_name"] = rec::j(custName);
    o["cust_phone"] = rec::j(custPhone);
    o["cust_email"] = rec::j(custEmail);
    o["cust_address"] = rec::j(custAddress);
    o["cust_tax_id"] = rec::j(custTaxId);
    o["note"] = rec::j(note);
    o["cash"] = rec::j(cash);
    o["change_cash"] = rec::j(changeCash);
    o["taxes_data"] = rec::jlist(taxesData);
    o["no_of_people"] = rec::j(noOfPeople);
    o["driver_id"] = rec::j(driverId);
    o["driver_name"] = rec::j(driverName);
    o["cust_points"] = rec::j(custPoints);
    o["txn_id"] = rec::j(txnId);
    o["sitting"] = rec::j(sitting);
    o["tip"] = rec::j(tip);
    o["customer_data"] = rec::j(customerData);
    o["card_number"] = rec::j(cardNumber);
    o["card_issue_date"] = rec::j(cardIssueDate);
    o["card_expiry_date"] = rec::j(cardExpiryDate);
    o["rider_status"] = rec::j(riderStatus);
    o["is_advance_order"] = rec::j(isAdvanceOrder);
    o["delivery_pickup_datetime"] = rec::j(deliveryPickupDatetime);
    o["order_id"] = rec::j(orderId);
    o["extra_charges"] = rec::j(extraCharges);
    o["extra_json"] = rec::j(extraJson);
    if (custBirthDate) o["cust_birth_date"] = rec::j(custBirthDate);
    return o;
}

// --- OrderListPojo / CustOrderPojo ------------------------------------------

OrderListPojo OrderListPojo::fromJson(const Json &o)
{
    // Keeps what a row of an order list needs, without lines, taxes or splits. Ids are taken in
    // text form, and a missing order_type becomes an empty text.
    OrderListPojo l;
    l.orderId = rec::textForm(o, "order_id");
    l.orderNo = rec::text(o, "order_no");
    l.displayToken = rec::textFormIfPresent(o, "display_token");
    l.startTime = rec::text(o, "start_time");
    l.totalAmt = rec::text(o, "total_amt");
    l.grandTotal = rec::text(o, "grand_total");
    l.tableId = rec::textForm(o, "table_id");
    l.tableName = rec::text(o, "table_name");
    l.status = rec::text(o, "status");
    l.focOrderStatus = rec::text(o, "foc_order_status");
    l.orderType = o.contains("order_type") ? rec::text(o, "order_type") : OptText(QString(""));
    l.paymentMode = rec::text(o, "payment_mode");
    l.custName = rec::text(o, "cust_name");
    l.custPhone = rec::text(o, "cust_phone");
    l.sitting = rec::text(o, "sitting");
    l.b2bInvoiceAvailable = rec::text(o, "b2b_invoice_available");
    // The results are dropped, so these reads matter only for the checks rec::text makes. Removing
    // a key from the list would stop its value from being checked.
    for (const char *key : {"status_text", "cash", "change_cash", "username", "pay_mode", "cust_email",
                            "cust_address", "cust_tax_id", "txn_id"})
        (void)rec::text(o, key);
    return l;
}

// Reads the same keys that toJson below writes, so a field added to one belongs in the other as
// well.
CustOrderPojo CustOrderPojo::fromJson(const Json &o)
{
    CustOrderPojo c;
    c.orderId = rec::textForm(o, "order_id");
    c.orderNo = rec::text(o, "order_no");
    c.token = rec::text(o, "token");
    c.orderTime = rec::text(o, "order_time");
    c.orderTimestamp = rec::text(o, "order_timestamp");
    c.grandTotal = rec::text(o, "grand_total");
    c.status = rec::text(o, "status");
    c.username = rec::text(o, "username");
    c.name = rec::text(o, "name");
    c.statusText = rec::text(o, "status_text");
    c.partPaymentFlag = rec::text(o, "part_payment_flag");
    c.partPaymentAmt = rec::text(o, "part_payment_amt");
    c.payMode = rec::text(o, "pay_mode");
    c.paymentMode = rec::text(o, "payment_mode");
    return c;
}

// Every key is written whatever its field holds, so the object has the same shape for each order.
Json CustOrderPojo::toJson() const
{
    Json o = Json::object();
    o["order_id"] = rec::j(orderId);
    o["order_no"] = rec::j(orderNo);
    o["token"] = rec::j(token);
    o["order_time"] = rec::j(orderTime);
    o["order_timestamp"] = rec::j(orderTimestamp);
    o["grand_total"] = rec::j(grandTotal);
    o["status"] = rec::j(status);
    o["username"] = rec::j(username);
    o["name"] = rec::j(name);
    o["status_text"] = rec::j(statusText);
    o["part_payment_flag"] = rec::j(partPaymentFlag);
    o["part_payment_amt"] = rec::j(partPaymentAmt);
    o["pay_mode"] = rec::j(payMode);
    o["payment_mode"] = rec::j(paymentMode);
    return o;
}

// --- LocalOrderPojo ----------------------------------------------------------

LocalOrderPojo LocalOrderPojo::fromMap(const RowMap &row)
{
    // Each column is taken in text form, including id and issend, so compare these fields as texts
    // and not as numbers.
    LocalOrderPojo l;
    l.id = rec::colTextForm(row, "id");
    l.issend = rec::colTextForm(row, "issend");
    l.ordertime = rec::colTextForm(row, "ordertime");
    l.userId = rec::colTextForm(row, "user_id");
    l.orderdata = rec::colTextForm(row, "orderdata");
    return l;
}

// The id that fromMap reads is not put in the row, so a caller aiming at one existing row has to
// name it separately.
RowMap LocalOrderPojo::toMap() const
{
    // A field without a value is stored as the text null, not as a database null, so a query
    // testing for a database null will not find it.
    const auto form = [](const OptText &v) { return DbValue(v.value_or(QStringLiteral("null"))); };
    RowMap r;
    r.set(QStringLiteral("orderdata"), form(orderdata));
    r.set(QStringLiteral("issend"), form(issend));
    r.set(QStringLiteral("ordertime"), form(ordertime));
    r.set(QStringLiteral("user_id"), form(userId));
    return r;
}

// Holds the one column, so an update made from it changes the status and leaves the order text,
// time and user as they were.
RowMap LocalOrderPojo::toStatusMap(const QString &status)
{
    return RowMap{{QStringLiteral("issend"), status}};
}

// Carries the order text and not issend, despite the name; changing the status as well takes a row
// from toStatusMap.
RowMap LocalOrderPojo::toOrderStatusMap(const QString &orderJson)
{
    return RowMap{{QStringLiteral("orderdata"), orderJson}};
}
