/*
 * Turns the JSON replies to a sign-in into typed records, and some of those records back into JSON
 * or a table row. Each fromJson starts from an empty record and asks the rec readers for one
 * member at a time, so the reader chosen for a member sets what a missing or non-text value
 * becomes. The larger replies nest the smaller ones: MasterLogin holds a Restaurant, a UserData
 * and a list of Waiters, while DeviceCode holds a Restaurant and a TopicData. A member of the
 * wrong type raises RecordTypeError, which goes to the caller except in MasterLogin, where
 * everything after the success flag is guarded.
 */
#include "model/login_records.h"

#include "model/record_members.h"

#include <QDebug>

namespace {

// Reads exactly as rec::text does, so a member of the wrong type is still an error; the name only
// marks at the call that the member may be missing.
OptText textIfPresent(const Json &o, const char *key)
{
    return rec::text(o, key); // absent and null both leave the field empty
}

// Reads a member for its type check alone and drops the value. The records have no field for such
// a member, yet a wrongly typed one still fails the reply, so removing a call makes the reader
// accept more than before.
void typeTest(const Json &o, const char *key) { (void)rec::text(o, key); }

// Payment is denied by a JSON false or the text "false"; anything else allows it.
bool allowsPayment(const Json &o)
{
    // A missing flag allows payment, and returning here keeps that case independent of what
    // textForm gives for an absent member.
    if (!o.contains("allow_payment")) return true;
    // textForm gives the same text for a JSON false and for "false", so one comparison covers
    // both. The match is exact: "False" or "0" still allows payment.
    return rec::textForm(o, "allow_payment") != QStringLiteral("false");
}

} // namespace

// Keeps three members of the account and only checks the rest. Since MasterLogin reads this record
// before its waiters, a bad member here, even one that is not kept, leaves that login without a
// waiter list.
UserData UserData::fromJson(const Json &o)
{
    // The two numbers are read and dropped for the same reason as the texts below: a value that is
    // not a whole number has to fail the record.
    UserData u;
    (void)rec::wholeNumber(o, "id");
    (void)rec::wholeNumber(o, "no_of_outlets");
    // These must be text when they are present. The loop runs before the kept fields are filled,
    // so a bad one stops the read first.
    for (const char *k : {"uniqueid", "email", "avatar_url", "approx_outlets", "phone_number", "city", "country",
                          "country_code", "latitude", "longitude", "contact_person_name", "contact_person_number",
                          "timezone_id", "via", "platform_type", "device_details", "status", "created_at",
                          "updated_at"})
        typeTest(o, k);
    u.name = rec::text(o, "name");
    u.address = rec::text(o, "address");
    // Read by its text form, unlike name and address, so an id sent as a number is taken as well
    // as one sent as text.
    u.resellerId = rec::textForm(o, "reseller_id");
    return u;
}

// Fills the outlet's settings in one pass with no guard of its own, so one wrongly typed member
// loses the whole record. Inside MasterLogin that leaves the restaurant unset and ends the read;
// inside DeviceCode the error goes on to the caller.
Restaurant Restaurant::fromJson(const Json &o)
{
    Restaurant r;
    r.id = rec::wholeNumber(o, "id");
    r.name = rec::textForm(o, "name");
    r.address = rec::textForm(o, "address");
    r.phno = rec::textForm(o, "phno");
    r.countryName = rec::textFormIfPresent(o, "country_name");
    r.countryPhonecode = rec::textFormIfPresent(o, "country_phonecode");
    r.state = rec::textForm(o, "state");
    r.packagingCharge = rec::textForm(o, "packaging_charge");
    r.intervalNumber = rec::textForm(o, "interval_number");
    r.roundingTag = rec::textForm(o, "rounding_tag");
    r.email = rec::textForm(o, "email");
    r.logo = rec::textForm(o, "logo");
    r.restUniqueId = rec::textForm(o, "rest_unique_id");
    r.gstNo = rec::textForm(o, "gst_no");
    r.currency = rec::textForm(o, "currency");
    r.reportingEmails = rec::textForm(o, "reporting_emails");
    r.packChargeType = rec::textForm(o, "pack_charge_type");
    r.cashDrawer = rec::textForm(o, "cash_drawer");
    r.recipeInventory = rec::textForm(o, "recipe_inventory");
    r.startStockDeduct = rec::textForm(o, "start_stock_deduct");
    r.barcodeReceiptPayment = rec::textForm(o, "barcode_receipt_payment");
    r.pin = rec::textForm(o, "pin");
    // The empty fallback makes these four present but empty when the reply lacks them, so code
    // that tests for an absent field will not see one here.
    r.checkFoc = rec::textFormOr(o, "check_foc", QString(""));
    r.focAmt = rec::textFormOr(o, "foc_amt", QString(""));
    r.advanceOrder = rec::textFormOr(o, "advance_order", QString(""));
    r.advOrderDuration = rec::textFormOr(o, "adv_order_duration", QString(""));
    r.allowUpdateOrder = rec::textForm(o, "allow_update_order");
    r.allowItemWiseDiscount = rec::textForm(o, "allow_item_wise_discount");
    r.itemMasterOnApp = rec::textForm(o, "item_master_on_app");
    r.walletStatus = rec::textForm(o, "wallet_status");
    r.walletCredit = rec::textForm(o, "wallet_credit");
    r.stockExpiryModule = rec::textForm(o, "stock_expiry_module");
    r.brandUserId = rec::textForm(o, "brand_user_id");
    r.brandName = rec::textForm(o, "brand_name");
    r.typeOfBusiness = rec::textForm(o, "type_of_business");
    // A reply without an outlet type counts as type "1", the only setting here whose fallback is
    // not empty.
    r.outletType = rec::textFormOr(o, "outlet_type", QStringLiteral("1"));
    r.reciptFooterPhone = rec::textForm(o, "recipt_footer_phone");
    r.isCustomerAppEnabled = rec::textForm(o, "is_customer_app_enabled");
    r.decimalValue = rec::textForm(o, "decimal_value");
    // Members read by textIfPresent must be JSON text; a number that the textForm lines around
    // them would turn into text is not converted here.
    r.noDecimal = textIfPresent(o, "no_decimal");
    r.isRoundingOn = rec::textForm(o, "is_rounding_on");
    r.roundingId = rec::textForm(o, "rounding_id");
    r.showItemPriceWithoutTax = rec::textFormIfPresent(o, "show_item_price_without_tax");
    r.outletShowItemPriceWithoutTax = textIfPresent(o, "outlet_show_item_price_without_tax");
    r.checkPinAdmin = rec::textForm(o, "check_pin_admin");
    r.checkPinCashier = rec::textForm(o, "check_pin_cashier");
    r.pointsPerOneCurrency = rec::textFormIfPresent(o, "points_per_one_currency");
    r.outletPointsPerOneCurrency = rec::textFormIfPresent(o, "outlet_points_per_one_currency");
    r.serviceCharges = rec::textForm(o, "service_charges");
    r.urbanpiperStatus = rec::textFormOr(o, "urbanpiper_status", QString(""));
    r.tipCalculation = rec::textForm(o, "tip_calculation");
    r.tipCalculationPreference = rec::textForm(o, "tip_calculation_preference");
    r.brandStockExpiryDateModule = rec::textForm(o, "brand_stock_expiry_date_module");
    r.walletSetting = rec::textForm(o, "wallet_setting");
    r.walletName = rec::textForm(o, "wallet_name");
    r.walletAccessibility = rec::textForm(o, "wallet_accessibility");
    r.poRequestTo = textIfPresent(o, "po_request_to");
    // The stock permissions are fields of the StockPermissions base and are read from this same
    // object, not from a nested one.
    r.readStockPermissions(o);
    r.foodCourtId = rec::textFormIfPresent(o, "food_court_id");
    r.foodCourtUniqueid = textIfPresent(o, "food_court_uniqueid");
    r.reportRestrictionPinStatus = textIfPresent(o, "report_restriction_pin_status");
    r.reportRestrictionPin = textIfPresent(o, "report_restriction_pin");
    r.businessId = rec::textFormIfPresent(o, "business_id");
    r.itemWiseTax = textIfPresent(o, "item_wise_tax");
    r.rfidAuthentication = textIfPresent(o, "rfid_authentication");
    return r;
}

// Reads a short form of the outlet whose id is kept as text, where Restaurant keeps it as a whole
// number. The keys are the ones toJson writes, so a record can be stored as JSON and read again.
RestaurantPojo RestaurantPojo::fromJson(const Json &o)
{
    RestaurantPojo r;
    r.id = rec::textForm(o, "id");
    r.restUniqueId = rec::textForm(o, "rest_unique_id");
    r.name = rec::textForm(o, "name");
    r.address = rec::textForm(o, "address");
    r.phno = rec::textForm(o, "phno");
    r.logo = rec::textForm(o, "logo");
    r.email = rec::textForm(o, "email");
    r.totalSalesAmount = rec::textForm(o, "total_sales_amount");
    r.username = rec::textForm(o, "username");
    r.stockExpiryModule = rec::textForm(o, "stock_expiry_module");
    return r;
}

// Writes all ten keys, including those whose field is empty. A field added to fromJson has to be
// added here too, or it is lost when the record is stored and read back.
Json RestaurantPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["rest_unique_id"] = rec::j(restUniqueId);
    o["stock_expiry_module"] = rec::j(stockExpiryModule);
    o["name"] = rec::j(name);
    o["address"] = rec::j(address);
    o["phno"] = rec::j(phno);
    o["logo"] = rec::j(logo);
    o["email"] = rec::j(email);
    o["username"] = rec::j(username);
    o["total_sales_amount"] = rec::j(totalSalesAmount);
    return o;
}

// Several members change name on the way in: "speciality" becomes description, "color_code"
// becomes clr and "card_number" becomes cardNo. toMap then uses the column names, which differ
// again in places.
Waiter Waiter::fromJson(const Json &o)
{
    Waiter w;
    w.wid = rec::wholeNumber(o, "user_id");
    w.wnm = rec::textForm(o, "user_name");
    w.kdkShow = rec::textForm(o, "kdk_show");
    w.allowPayment = rec::textForm(o, "allow_payment");
    w.fullname = rec::textForm(o, "full_name");
    w.role = rec::textForm(o, "role");
    w.description = rec::textForm(o, "speciality");
    w.clr = rec::textFormOr(o, "color_code", QString(""));
    w.empCode = rec::textFormOr(o, "emp_code", QString(""));
    // The card number and manager access go through textOr, not textFormOr, so they are expected
    // as JSON text; manager access falls back to the text "false", not to a boolean.
    w.cardNo = rec::textOr(o, "card_number", QString(""));
    w.managerAccess = rec::textOr(o, "manager_access", QStringLiteral("false"));
    return w;
}

RowMap Waiter::toMap() const
{
    RowMap r;
    // A missing user id becomes an empty DbValue, not 0, so it cannot be mistaken for a real id.
    r.set(QStringLiteral("wid"), wid ? DbValue(*wid) : DbValue());
    r.set(QStringLiteral("wnm"), rec::dv(wnm));
    r.set(QStringLiteral("fullname"), rec::dv(fullname));
    r.set(QStringLiteral("kdk_show"), rec::dv(kdkShow));
    r.set(QStringLiteral("allow_payment"), rec::dv(allowPayment));
    r.set(QStringLiteral("role"), rec::dv(role));
    r.set(QStringLiteral("description"), rec::dv(description));
    r.set(QStringLiteral("clr"), rec::dv(clr));
    // These three columns are left out of the row when their field is absent, while the ones above
    // are set even then. A Waiter read by fromJson has fallbacks for all three; one built by hand
    // may not.
    if (empCode) r.set(QStringLiteral("emp_code"), rec::dv(empCode));
    if (cardNo) r.set(QStringLiteral("card_no"), rec::dv(cardNo));
    if (managerAccess) r.set(QStringLiteral("manager_access"), rec::dv(managerAccess));
    return r;
}

TopicData TopicData::fromJson(const Json &o)
{
    TopicData t;
    t.categoryName = rec::text(o, "category_name");
    t.quoteText = rec::text(o, "quote_text");
    t.imageName = rec::text(o, "image_name");
    return t;
}

// Uses the same three keys as fromJson, which must stay in step for a stored topic to be read
// back.
Json TopicData::toJson() const
{
    Json o = Json::object();
    o["category_name"] = rec::j(categoryName);
    o["quote_text"] = rec::j(quoteText);
    o["image_name"] = rec::j(imageName);
    return o;
}

// The order of the reads decides what survives a bad member. If "username" is wrongly typed, role,
// message and restaurant are kept, outletCount stays 0, and brandUserId, userData and waiters stay
// unset.
MasterLogin MasterLogin::fromJson(const Json &o)
{
    MasterLogin m;
    // Stands outside the guard on purpose of order: a reply whose success flag cannot be read
    // raises the error to the caller instead of returning a half-filled login.
    m.success = rec::wholeNumber(o, "success");
    try {
        m.role = rec::textFormIfSet(o, "role");
        m.message = rec::textFormOrWhenNull(o, "message", QString(""));
        m.restaurant = rec::recordIfSet<Restaurant>(o, "restaurant");
        m.username = rec::textForm(o, "username");
        // A missing count becomes 0, the same value the field has when the read ends before this
        // line.
        m.outletCount = rec::wholeNumber(o, "outlet_count").value_or(0);
        m.brandUserId = rec::textForm(o, "brand_user_id");
        m.userData = rec::recordIfSet<UserData>(o, "user_data");
        m.waiters = rec::list<Waiter>(o, "waiters", Waiter::fromJson);
    } catch (const RecordTypeError &e) {
        // Only RecordTypeError stops here; other exceptions pass through. The caller gets no sign
        // of the cut beyond the unset fields and this log line.
        qWarning().noquote() << "login reply:" << e.what();
    }
    return m;
}

// Has no guard, so any wrongly typed member, including those only checked by typeTest, raises the
// error and no record is returned.
DeviceCode DeviceCode::fromJson(const Json &o)
{
    DeviceCode d;
    d.success = rec::wholeNumber(o, "success");
    d.message = rec::textFormOr(o, "message", QString(""));
    d.allowPayment = allowsPayment(o);
    d.allowBarcodePayment = rec::text(o, "allow_barcode_payment");
    typeTest(o, "kdk_show");
    d.pin = rec::text(o, "pin");
    d.memberId = rec::textForm(o, "member_id");
    d.memberUsername = rec::text(o, "member_username");
    d.memberRoleId = rec::textForm(o, "member_role_id");
    typeTest(o, "member_role_name");
    typeTest(o, "admin_pin");
    d.dailyBalanceAddded = rec::text(o, "daily_balance_addded");
    d.balanceId = rec::textForm(o, "balance_id");
    typeTest(o, "opening_bal");
    typeTest(o, "op_time");
    d.lastOrderNo = rec::text(o, "last_order_no");
    // The outlet's FOC settings are only checked at this level; the values a device uses are in
    // the nested restaurant, which reads the same two keys from its own object.
    typeTest(o, "check_foc");
    typeTest(o, "foc_amt");
    d.focOrderAmt = rec::textForm(o, "foc_order_amt");
    d.cardNumber = rec::textOr(o, "card_number", QString(""));
    d.managerAccess = rec::textOr(o, "manager_access", QStringLiteral("false"));
    d.topicData = rec::recordIfSet<TopicData>(o, "topic_data");
    d.restaurant = rec::recordIfSet<Restaurant>(o, "restaurant");
    return d;
}

// Reads much the same members as DeviceCode, also unguarded, but without a restaurant or member
// details.
WaiterLogin WaiterLogin::fromJson(const Json &o)
{
    WaiterLogin w;
    w.success = rec::wholeNumber(o, "success");
    w.message = rec::textFormOr(o, "message", QString(""));
    w.allowBarcodePayment = rec::text(o, "allow_barcode_payment");
    w.pin = rec::text(o, "pin");
    typeTest(o, "admin_pin");
    w.dailyBalanceAddded = rec::text(o, "daily_balance_addded");
    w.balanceId = rec::textForm(o, "balance_id");
    typeTest(o, "opening_bal");
    typeTest(o, "op_time");
    w.lastOrderNo = rec::text(o, "last_order_no");
    // Kept here, while DeviceCode only checks them, because this record carries no Restaurant to
    // hold them.
    w.checkFoc = rec::text(o, "check_foc");
    w.focAmt = rec::text(o, "foc_amt");
    w.focOrderAmt = rec::textForm(o, "foc_order_amt");
    w.cardNumber = rec::textOr(o, "card_number", QString(""));
    w.managerAccess = rec::textOr(o, "manager_access", QStringLiteral("false"));
    w.topicData = rec::recordIfSet<TopicData>(o, "topic_data");
    w.allowPayment = allowsPayment(o);
    return w;
}

// All seven members go through the same reader, so ids sent as numbers and ids sent as text end up
// alike.
TerminalPojo TerminalPojo::fromJson(const Json &o)
{
    TerminalPojo t;
    t.id = rec::textFormIfSet(o, "id");
    t.outletId = rec::textFormIfSet(o, "outlet_id");
    t.name = rec::textFormIfSet(o, "name");
    t.code = rec::textFormIfSet(o, "code");
    t.invoicePrefix = rec::textFormIfSet(o, "invoice_prefix");
    t.deviceId = rec::textFormIfSet(o, "device_id");
    t.status = rec::textFormIfSet(o, "status");
    return t;
}

// Writes back the keys fromJson reads, so a terminal chosen earlier can be restored from its JSON.
Json TerminalPojo::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["outlet_id"] = rec::j(outletId);
    o["name"] = rec::j(name);
    o["code"] = rec::j(code);
    o["invoice_prefix"] = rec::j(invoicePrefix);
    o["device_id"] = rec::j(deviceId);
    o["status"] = rec::j(status);
    return o;
}

Type Type::fromJson(const Json &o)
{
    Type t;
    t.id = rec::textForm(o, "id");
    t.type = rec::textForm(o, "type");
    return t;
}

Json Type::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["type"] = rec::j(type);
    return o;
}
