/*
 * Turns JSON objects of settings into plain records, looking up each member under a fixed key.
 * Both fromJson routines start from a default record, fill it through the rec readers and return
 * it by value, so an exception on the way leaves the caller with no half-filled record. The reader
 * picked for a key settles which JSON forms it takes, which is why neighbouring lines differ. Some
 * lists are stored unread through rawList, and some members are read and dropped. The calls share
 * no changing state.
 */
#include "model/config_records.h"

#include "model/record_members.h"

namespace {

// A list kept as it came, its elements unread; null or absent leaves it empty.
std::optional<Json> rawList(const Json &o, const char *key)
{
    // On an array or a number, find() would just return end() and the list would pass for absent.
    // This check makes a value of the wrong shape fail instead.
    if (!o.is_object()) throw RecordTypeError("not an object");
    auto it = o.find(key);
    // Only a missing key or null gives nullopt. An empty list [] goes on and comes back as a list
    // of size 0, so a caller can tell "not sent" from "sent empty".
    if (it == o.end() || it->is_null()) return std::nullopt;
    // An object or a single value is refused, not wrapped: {"edc_terminal_id": "12"} fails with
    // "member edc_terminal_id is not a list".
    if (!it->is_array()) throw RecordTypeError(std::string("member ") + key + " is not a list");
    // This copies the array with everything nested in it, so the result does not depend on o
    // staying alive. The kinds of its elements are still unchecked, and whoever walks the list has
    // to test them.
    return *it;
}

// Members only checked for their kind. The gateway keys and secrets are among
// them on purpose: the device must not keep them.
const char *const kTypeTestedSyncMembers[] = {
    "is_advance_order_enabled", "cust_card_membership_validity", "allow_barcode_payment", "business_type_name",
    "receipt_footer", "barcode_receipt_payment", "square_enable", "razorpay_enable", "razorpay_key_id",
    "razorpay_key_secret", "razorpay_currency", "vivawallet_enable", "vivawallet_public_key",
    "vivawallet_merchant_id", "vivawallet_api_key", "vivawallet_currency", "vivawallet_currency_symbol",
    "paypal_enable", "paypal_email", "paypal_currency", "paypal_currency_symbol", "stripe_enable",
    "stripe_publishable_key", "stripe_secret_key", "stripe_currency", "stripe_currency_symbol", "mpesa_enable",
    "mpesa_consumer_key", "mpesa_consumer_secret", "mpesa_currency", "mpesa_currency_symbol",
    "phonepe_merchant_id", "phonepe_salt_key", "phonepe_salt_index",
};

} // namespace

// Each line reads one key of the unchanged object into one field, so the order of the lines
// matters only for which bad member is reported first. Nothing here weighs one setting against
// another or turns a flag or an amount into a bool or a number; that is left to the users of the
// record. To start keeping a member that is so far only type-tested, give it a field and a line
// here and take its key off kTypeTestedSyncMembers.
RoundingPojo RoundingPojo::fromJson(const Json &o)
{
    RoundingPojo r;
    // MembershipPojo::fromJson reads decimal_value and no_decimal too, with the same two readers.
    // Change the reader in both places, or one setting will be accepted in one reply and treated
    // differently in the other.
    r.decimalValue = rec::textForm(o, "decimal_value");
    r.noDecimal = rec::text(o, "no_decimal");
    r.isRoundingOn = rec::text(o, "is_rounding_on");
    r.roundingId = rec::textForm(o, "rounding_id");
    // The plain value and the outlet_ value are stored side by side, and through different
    // readers. Which of them wins is not decided here, so a user of the record must look at both.
    // The same holds for the two points_per_one_currency members below.
    r.showItemPriceWithoutTax = rec::textFormIfPresent(o, "show_item_price_without_tax");
    r.outletShowItemPriceWithoutTax = rec::text(o, "outlet_show_item_price_without_tax");
    r.checkPinAdmin = rec::text(o, "check_pin_admin");
    r.checkPinCashier = rec::text(o, "check_pin_cashier");
    r.pointsPerOneCurrency = rec::textFormIfPresent(o, "points_per_one_currency");
    r.outletPointsPerOneCurrency = rec::textFormIfPresent(o, "outlet_points_per_one_currency");
    r.serviceCharges = rec::text(o, "service_charges");
    r.urbanpiperStatus = rec::text(o, "urbanpiper_status");
    r.isCustomerAppEnabled = rec::text(o, "is_customer_app_enabled");
    r.tipCalculation = rec::text(o, "tip_calculation");
    r.tipCalculationPreference = rec::text(o, "tip_calculation_preference");
    r.custCardMembershipEnable = rec::text(o, "cust_card_membership_enable");
    // This pin goes through textForm, while the PINs for single actions further down go through
    // text. They are not interchangeable lines to copy from.
    r.pin = rec::textForm(o, "pin");
    // The fallback is the text "true", a QString like the values around it, not a bool.
    r.allowPayment = rec::textFormOr(o, "allow_payment", QStringLiteral("true"));
    r.brandName = rec::text(o, "brand_name");
    r.typeOfBusiness = rec::textForm(o, "type_of_business");
    r.name = rec::text(o, "name");
    r.address = rec::text(o, "address");
    r.phno = rec::text(o, "phno");
    r.logo = rec::text(o, "logo");
    r.gstNo = rec::text(o, "gst_no");
    r.currency = rec::text(o, "currency");
    r.reportingEmails = rec::text(o, "reporting_emails");
    r.packagingCharge = rec::textForm(o, "packaging_charge");
    r.cashDrawer = rec::text(o, "cash_drawer");
    r.recipeInventory = rec::text(o, "recipe_inventory");
    r.startStockDeduct = rec::text(o, "start_stock_deduct");
    r.checkFoc = rec::text(o, "check_foc");
    r.focAmt = rec::textForm(o, "foc_amt");
    r.advanceOrder = rec::text(o, "advance_order");
    r.advOrderDuration = rec::textForm(o, "adv_order_duration");
    r.allowUpdateOrder = rec::text(o, "allow_update_order");
    r.allowItemWiseDiscount = rec::text(o, "allow_item_wise_discount");
    r.itemMasterOnApp = rec::text(o, "item_master_on_app");
    r.pinelabsEnable = rec::text(o, "pinelabs_enable");
    r.pinelabsMappedPayMode = rec::text(o, "pinelabs_mapped_pay_mode");
    r.paytmEnable = rec::text(o, "paytm_enable");
    r.edcStatus = rec::text(o, "edc_status");
    r.edcPaymentMode = rec::text(o, "edc_payment_mode");
    r.dynamicqrStatus = rec::text(o, "dynamicqr_status");
    r.dynamicqrPaymentMode = rec::text(o, "dynamicqr_payment_mode");
    r.paymentrequestStatus = rec::text(o, "paymentrequest_status");
    r.paymentrequestPaymentMode = rec::text(o, "paymentrequest_payment_mode");
    r.phonepeEnable = rec::text(o, "phonepe_enable");
    r.phonepeMappedPayMode = rec::text(o, "phonepe_mapped_pay_mode");
    r.phonepeUpiDynamicQrcode = rec::text(o, "phonepe_upi_dynamic_qrcode");
    // Keys have to match the sender letter for letter, so spellings such as "recipt", "deposite"
    // and "reconsile" in this list must stay as they are unless the sender changes with them.
    r.reciptFooterPhone = rec::text(o, "recipt_footer_phone");
    r.isDataUpdated = rec::text(o, "is_data_updated");
    r.kioskUrl = rec::text(o, "kiosk_url");
    r.mosambeeEnable = rec::text(o, "mosambee_enable");
    r.mosambeeMappedPayMode = rec::text(o, "mosambee_mapped_pay_mode");
    r.intervalNumber = rec::textFormOr(o, "interval_number", QStringLiteral(""));
    r.roundingTag = rec::textFormOr(o, "rounding_tag", QStringLiteral(""));
    r.settlementRestriction = rec::textFormOr(o, "settlement_restriction", QStringLiteral(""));
    r.paymentWiseCharges = rec::text(o, "payment_wise_charges");
    r.smsSetting = rec::text(o, "sms_setting");
    r.bharatpeEnable = rec::text(o, "bharatpe_enable");
    r.bharatpeEdcStatus = rec::text(o, "bharatpe_edc_status");
    r.bharatpeDynamicqrStatus = rec::text(o, "bharatpe_dynamicqr_status");
    r.bharatpeDynamicqrPaymentMode = rec::text(o, "bharatpe_dynamicqr_payment_mode");
    r.bharatpeEdcPaymentMode = rec::text(o, "bharatpe_edc_payment_mode");
    r.nmiEnable = rec::text(o, "nmi_enable");
    r.nmiPaymentMode = rec::text(o, "nmi_payment_mode");
    r.qovaEnable = rec::textFormIfSet(o, "qova_enable");
    r.reeloEnable = rec::textFormIfSet(o, "reelo_enable");
    r.categoryTag = rec::text(o, "category_tag");
    r.bingageEnable = rec::text(o, "bingage_enable");
    r.werafoodsStatus = rec::text(o, "werafoods_status");
    r.werafoodMerchantId = rec::textFormIfSet(o, "werafood_merchant_id");
    r.loyaltyOfferExist = rec::textFormIfSet(o, "loyalty_offer_exist");
    r.upiId = rec::textFormIfSet(o, "upi_id");
    r.b2bInvoice = rec::text(o, "b2b_invoice");
    r.estimateOrders = rec::text(o, "estimate_orders");
    // A PIN and its _status member are read independently: the PIN is stored whatever its status
    // says, and a status may arrive without a PIN. Code that asks for a PIN must therefore check
    // the status itself.
    r.cancelOrderPin = rec::text(o, "cancel_order_pin");
    r.printerSettingsPin = rec::text(o, "printer_settings_pin");
    r.manualDiscountPin = rec::text(o, "manual_discount_pin");
    r.endDayPin = rec::text(o, "end_day_pin");
    r.changePayModePin = rec::text(o, "change_pay_mode_pin");
    r.duplicatePrintPin = rec::text(o, "duplicate_print_pin");
    r.cancelItemDineinPin = rec::text(o, "cancel_item_dinein_pin");
    r.addWalletBalancePin = rec::text(o, "add_wallet_balance_pin");
    r.ordersListPin = rec::text(o, "orders_list_pin");
    r.cancelOrderPinStatus = rec::text(o, "cancel_order_pin_status");
    r.printerSettingsPinStatus = rec::text(o, "printer_settings_pin_status");
    r.manualDiscountPinStatus = rec::text(o, "manual_discount_pin_status");
    r.endDayPinStatus = rec::text(o, "end_day_pin_status");
    r.changePayModePinStatus = rec::text(o, "change_pay_mode_pin_status");
    r.duplicatePrintPinStatus = rec::text(o, "duplicate_print_pin_status");
    r.cancelItemDineinPinStatus = rec::text(o, "cancel_item_dinein_pin_status");
    r.adminAccessFromOrderScreenStatus = rec::text(o, "admin_access_from_order_screen_status");
    r.deviceSummaryPinStatus = rec::text(o, "device_summary_pin_status");
    r.deviceSummaryPin = rec::text(o, "device_summary_pin");
    r.addWalletBalancePinStatus = rec::text(o, "add_wallet_balance_pin_status");
    r.ordersListPinStatus = rec::text(o, "orders_list_pin_status");
    r.razorpayInstoreCloudEnable = rec::text(o, "razorpay_instore_cloud_enable");
    r.razorpayInstoreCloudPaymentMode = rec::text(o, "razorpay_instore_cloud_payment_mode");
    r.cancelPreviousDateOrdersStatus = rec::text(o, "cancel_previous_date_orders_status");
    r.salesmanSelectionSetting = rec::text(o, "salesman_selection_setting");
    r.packages = rec::text(o, "packages");
    r.canteenModule = rec::text(o, "canteen_module");
    r.advanceBankDeposite = rec::text(o, "advance_bank_deposite");
    r.allowOtherPayModes = rec::text(o, "allow_other_pay_modes");
    r.reportRestrictionPinStatus = rec::text(o, "report_restriction_pin_status");
    r.reportRestrictionPin = rec::text(o, "report_restriction_pin");
    r.mirvoDineinStatus = rec::text(o, "mirvo_dinein_status");
    r.dineinOrderUpdateAfterPrintStatus = rec::text(o, "dinein_order_update_after_print_status");
    r.uploadPhotoPerOrderStatus = rec::text(o, "upload_photo_per_order_status");
    r.cashierPriceUpdateStatus = rec::text(o, "cashier_price_update_status");
    r.cashierStockAddStatus = rec::text(o, "cashier_stock_add_status");
    r.cashierReconsileStockStatus = rec::text(o, "cashier_reconsile_stock_status");
    // The one list here whose elements are parsed: FieldPojo::fromJson is handed over as the
    // reader for the entries. The lists further down go through rawList and stay JSON.
    r.customerCustomFields = rec::list<FieldPojo>(o, "customer_custom_fields", FieldPojo::fromJson);
    r.takeAwayPrice = rec::text(o, "take_away_price");
    r.dineInPrice = rec::text(o, "dine_in_price");
    r.deliveryPrice = rec::text(o, "delivery_price");
    r.multiplePrice = rec::text(o, "multiple_price");
    r.priceLabel = rec::text(o, "price_label");
    r.otherPriceLabel = rec::text(o, "other_price_label");
    r.reportingTime = rec::text(o, "reporting_time");
    r.opTime = rec::text(o, "op_time");
    r.advanceLoyalty = rec::text(o, "advance_loyalty");
    r.earnPointsOnAllOrders = rec::text(o, "earn_points_on_all_orders");
    r.financialYear = rec::text(o, "financial_year");
    r.hideSplitPaymentModeStatus = rec::text(o, "hide_split_payment_mode_status");
    r.allowCustomDiscountStatus = rec::text(o, "allow_custom_discount_status");
    // These five keep the difference between absent and empty that rawList makes, so test the
    // optional before walking the list. A non-null value that is not a list fails the whole
    // record, even if the feature it belongs to is switched off.
    r.pinelabsDeviceExtra = rawList(o, "pinelabs_device_extra");
    r.edcTerminalId = rawList(o, "edc_terminal_id");
    r.mosambeeDevices = rawList(o, "mosambee_devices");
    r.onlineOrderPlatform = rawList(o, "online_order_platform");
    r.onlineOrderPlatformSettings = rawList(o, "online_order_platform_settings");
    // The results are thrown away, so the only effect left is the exception for a member of the
    // wrong kind. A bad business_type_name thus rejects the whole record although no field holds
    // it, and each key added to the list becomes one more condition for accepting the settings.
    for (const char *key : kTypeTestedSyncMembers) (void)rec::text(o, key);
    return r;
}

// The status and merchant members read here are also read by RoundingPojo::fromJson, key for key
// with the same readers. The two records are filled separately, and nothing here brings them into
// line when their replies differ.
MembershipPojo MembershipPojo::fromJson(const Json &o)
{
    MembershipPojo m;
    m.windowsVersion = rec::textFormIfSet(o, "windows_version");
    m.decimalValue = rec::textForm(o, "decimal_value");
    m.noDecimal = rec::text(o, "no_decimal");
    m.customerCarePhoneNo = rec::text(o, "customer_care_phone_no");
    m.whatsappCarePhoneNo = rec::text(o, "whatsapp_care_phone_no");
    // The fallback is the text "1", not a number or a bool, so a comparison must be made with
    // text.
    m.success = rec::textFormOr(o, "success", QStringLiteral("1"));
    m.werafoodsStatus = rec::text(o, "werafoods_status");
    m.werafoodMerchantId = rec::textFormIfSet(o, "werafood_merchant_id");
    m.urbanpiperStatus = rec::text(o, "urbanpiper_status");
    // This reads from the same object straight into m, so the keys it needs do not appear in this
    // list. The message member after it is read and dropped: its text is not stored by that line,
    // and a caller who wants to show it must take it from the JSON.
    m.readStockPermissions(o);
    (void)rec::text(o, "message");
    return m;
}
