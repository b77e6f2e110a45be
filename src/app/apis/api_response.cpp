/*
 * Shows reply feedback through the current ScreenFeedback and copies a sign-in's outlet record
 * into the settings. saveRest wraps writeRestaurant in the progress dialog, and writeRestaurant
 * turns optional texts into stored texts and on/off flags through the small helpers above it. The
 * settings are written one by one with no rollback, so a failure part way leaves a mix of new and
 * earlier values.
 */
#include "apis/api_response.h"

#include "apis/api_service.h"
#include "database/key_const.h"

namespace {

// Only an absent value becomes the text "null"; an empty text stays empty.
QString orNull(const OptText &v) { return v.value_or(QStringLiteral("null")); }
// An absent value equals nothing, so is() gives false for it and !is() gives true. That decides
// the default of each flag below.
bool is(const OptText &v, const char *text) { return v && *v == QLatin1String(text); }
bool presentNotEmpty(const OptText &v) { return v && !v->isEmpty(); }

void put(const char *key, const OptText &value) { KeyConst::saveString(QString::fromLatin1(key), value); }
void put(const char *key, const QString &value) { KeyConst::saveString(QString::fromLatin1(key), value); }
void flag(const char *key, bool on) { KeyConst::saveVal(QString::fromLatin1(key), on); }

} // namespace

void ApiResponse::showMsg(QWidget *context, const QString &text, QWidget *messenger) const
{
    ScreenFeedback::current().showToast(messenger ? messenger : context, text);
}

QCoro::Task<bool> ApiResponse::showNoInternet(QWidget *context, std::function<void()> retry) const
{
    const bool again = co_await ScreenFeedback::current().noInternetDialog(context);
    if (!again) co_return false;
    // An empty retry is skipped and the result is still true, so true means that "try again" was
    // chosen.
    if (retry) retry();
    co_return true;
}

QCoro::Task<void> ApiResponse::saveRest(QWidget *context, Restaurant restaurant) const
{
    ScreenFeedback::current().showProgress(context);
    try {
        // Nothing here suspends, so all the writes run in one go and no other event handler sees
        // the record half stored through this coroutine.
        writeRestaurant(restaurant);
    } catch (...) {
        // Leave no progress dialog up over a sign-in that failed.
        ScreenFeedback::current().hideProgress();
        throw;
    }
    ScreenFeedback::current().hideProgress();
    co_return;
}

void ApiResponse::writeRestaurant(const Restaurant &r)
{
    put("rest_id", r.id ? QString::number(*r.id) : QStringLiteral("null"));
    put("restaurant_name", r.name);
    put("restaurant_address", r.address);
    put("restaurant_phone", r.phno);
    put("restaurant_img", r.logo);
    put("rest_uniq_id", r.restUniqueId);
    // Without an email in the reply, the address stored earlier stays.
    if (presentNotEmpty(r.email)) put("restaurant_email", r.email);
    put("gstno", r.gstNo);
    put("currency", r.currency);
    put("cash_drawer", r.cashDrawer);
    put("emails", r.reportingEmails);
    put("brandname", r.brandName);
    put("brand_id", r.brandUserId);
    put("truck_inv", r.recipeInventory);
    put("deduct", r.startStockDeduct);
    put("type", r.typeOfBusiness);
    put("footer_phone", r.reciptFooterPhone);
    put("packaging_charge", r.packagingCharge);
    // The outlet's own rate wins whenever it is present, even when empty; the general one is used
    // only when it is absent.
    put("amount_point", r.outletPointsPerOneCurrency ? *r.outletPointsPerOneCurrency : orNull(r.pointsPerOneCurrency));
    put("foc_limit_val", presentNotEmpty(r.focAmt) ? *r.focAmt : QStringLiteral("0"));
    flag("checkfoc", is(r.checkFoc, "true"));
    flag("cust_app", is(r.isCustomerAppEnabled, "yes"));
    flag("online_order", is(r.urbanpiperStatus, "on"));
    // An absent rounding id also passes this test and is stored as "null"; only the text "0" rules
    // it out.
    if (is(r.isRoundingOn, "on") && !is(r.roundingId, "0")) {
        const Json info{{"val_interval", ss(orNull(r.intervalNumber))},
                        {"rule_tag", ss(orNull(r.roundingTag))},
                        {"rounding_id", ss(orNull(r.roundingId))}};
        put("roundinfo", rec::dump(info));
        flag("isRoundFmt", true);
    } else {
        // roundinfo keeps its earlier text here, so readers must check isRoundFmt before using it.
        flag("isRoundFmt", false);
    }
    put("outlet_pin", r.pin);
    put("show_pricewt", r.outletShowItemPriceWithoutTax ? *r.outletShowItemPriceWithoutTax
                                                        : orNull(r.showItemPriceWithoutTax));
    // Any non-empty text but "disable" turns this on: "5" gives true, while absent or empty gives
    // false.
    flag("service_charge", presentNotEmpty(r.serviceCharges) && !is(r.serviceCharges, "disable"));
    flag("askpin", is(r.checkPinAdmin, "true"));
    flag("cashierPin", is(r.checkPinCashier, "true"));
    flag("print_barcode", is(r.barcodeReceiptPayment, "enable"));
    put("advance_order", r.advanceOrder);
    put("max_date", r.advOrderDuration);
    flag("allow_update_order", is(r.allowUpdateOrder, "enable"));
    flag("item_discount", is(r.allowItemWiseDiscount, "enable"));
    // On unless the reply says "disable", so an absent value gives true, unlike the "enable" flags
    // nearby.
    flag("item_master", !is(r.itemMasterOnApp, "disable"));
    put("tip_cal", r.tipCalculation);
    put("tip_pref", r.tipCalculationPreference);
    put("stock_expiry", r.stockExpiryModule);
    put("brand_stock_expiry", r.brandStockExpiryDateModule);
    put("wallet_status", r.walletStatus);
    put("wallet_accessibility", r.walletAccessibility);
    put("wallet_name", r.walletName);
    put("wallet_settings", r.walletSetting);
    put("outlet_wallet_credit", r.walletCredit);
    put("outlet_type", r.outletType);
    put("dval", r.decimalValue);
    // Cleared first, so an earlier true does not survive a reply without "true".
    flag("no_decimal", false);
    if (is(r.noDecimal, "true")) flag("no_decimal", true);
    put("rest_country_name", presentNotEmpty(r.countryName) ? *r.countryName : QString(""));
    put("rest_country_code", presentNotEmpty(r.countryPhonecode) ? *r.countryPhonecode : QString(""));
    put("rest_state", presentNotEmpty(r.state) ? *r.state : QString(""));
    // The approval is kept only when poRequestTo is present, even if empty; otherwise both
    // settings become empty, whatever approval the reply held.
    put("po_stock_approval", r.poRequestTo ? r.poStockApproval.value_or(QString("")) : QString(""));
    put("po_request_to", r.poRequestTo.value_or(QString("")));
    put("add_item_stock_status", r.addItemStockStatus);
    put("item_stock_consumption_status", r.itemStockConsumptionStatus);
    put("item_stock_request_status", r.itemStockRequestStatus);
    put("reconcile_item_stock_status", r.reconcileItemStockStatus);
    put("transfer_item_stock_status", r.transferItemStockStatus);
    put("add_recipe_stock_status", r.addRecipeStockStatus);
    put("item_wise_recipe_consumption_status", r.itemWiseRecipeConsumptionStatus);
    put("recipe_stock_consumption_status", r.recipeStockConsumptionStatus);
    put("raw_material_stock_request_status", r.rawMaterialStockRequestStatus);
    put("reconcile_recipe_stock_status", r.reconcileRecipeStockStatus);
    put("transfer_recipe_stock_status", r.transferRecipeStockStatus);
    put("cancel_previous_date_orders_status", r.cancelPreviousDateOrdersStatus);
    // Type "5" stores the food court ids and turns quick_mode on. Other types clear the ids, so
    // none linger from an earlier sign-in, but leave quick_mode as it was.
    if (is(r.outletType, "5")) {
        put("foodcourt_uniq_id", r.foodCourtUniqueid);
        put("foodcourt_id", r.foodCourtId);
        flag("quick_mode", true);
    } else {
        put("foodcourt_uniq_id", QString(""));
        put("foodcourt_id", QString(""));
    }
    put("pin_report", r.reportRestrictionPin);
    put("pin_report_status", r.reportRestrictionPinStatus);
    put("business_id", r.businessId);
    flag("item_wise_tax", is(r.itemWiseTax, "on"));
    flag("item_stock_history_status", is(r.showItemStockActivityReportStatus, "enable"));
    api::consoleLine(QStringLiteral("RFID AUTH:") + orNull(r.rfidAuthentication));
    flag("rfid_authentication", presentNotEmpty(r.rfidAuthentication));
}
