/*
 * Two value records built from optional texts, with some raw JSON members and one typed list in
 * the first. A record is made in one go by its static fromJson and handed back by value; its
 * members are open to readers, and nothing in these types links one member to another. An unset
 * optional and an empty text are different states, and the comparison operators keep them apart.
 * Figures such as decimalValue stay text, so a reader has to parse them before calculating.
 */
#pragma once
// The outlet configuration as the server sends it: the "sync_data" reply of
// the data download and the start-up status reply. The records only hold the
// values; the download copies them into settings.

#include "model/customer_records.h"
#include "model/record_rules.h"
#include "model/stock_permissions.h"

#include <optional>
#include <vector>

// The "sync_data" reply. The payment-provider keys and secrets it carries are
// only type-checked and never kept.
struct RoundingPojo {
    OptText decimalValue;
    OptText noDecimal;
    OptText isRoundingOn;
    OptText roundingId;
    // This setting comes twice, plain and with an outlet prefix, as pointsPerOneCurrency does
    // below. Both are kept side by side, and the record makes no choice between them.
    OptText showItemPriceWithoutTax;
    OptText outletShowItemPriceWithoutTax;
    OptText checkPinAdmin;
    OptText checkPinCashier;
    OptText pointsPerOneCurrency;
    OptText outletPointsPerOneCurrency;
    OptText serviceCharges;
    OptText urbanpiperStatus;
    OptText isCustomerAppEnabled;
    OptText tipCalculation;
    OptText tipCalculationPreference;
    OptText custCardMembershipEnable;
    OptText pin;
    OptText allowPayment;
    OptText brandName;
    OptText typeOfBusiness;
    OptText name;
    OptText address;
    OptText phno;
    OptText logo;
    OptText gstNo;
    OptText currency;
    OptText reportingEmails;
    OptText packagingCharge;
    OptText cashDrawer;
    OptText recipeInventory;
    OptText startStockDeduct;
    OptText checkFoc;
    OptText focAmt;
    OptText advanceOrder;
    OptText advOrderDuration;
    OptText allowUpdateOrder;
    OptText allowItemWiseDiscount;
    OptText itemMasterOnApp;
    OptText pinelabsEnable;
    OptText pinelabsMappedPayMode;
    OptText paytmEnable;
    OptText edcStatus;
    OptText edcPaymentMode;
    OptText dynamicqrStatus;
    OptText dynamicqrPaymentMode;
    OptText paymentrequestStatus;
    OptText paymentrequestPaymentMode;
    OptText phonepeEnable;
    OptText phonepeMappedPayMode;
    OptText phonepeUpiDynamicQrcode;
    OptText reciptFooterPhone;
    OptText isDataUpdated;
    OptText kioskUrl;
    OptText mosambeeEnable;
    OptText mosambeeMappedPayMode;
    OptText intervalNumber;
    OptText roundingTag;
    OptText settlementRestriction;
    OptText paymentWiseCharges;
    OptText smsSetting;
    OptText bharatpeEnable;
    OptText bharatpeEdcStatus;
    OptText bharatpeDynamicqrStatus;
    OptText bharatpeDynamicqrPaymentMode;
    OptText bharatpeEdcPaymentMode;
    OptText nmiEnable;
    OptText nmiPaymentMode;
    OptText qovaEnable;
    OptText reeloEnable;
    OptText categoryTag;
    OptText bingageEnable;
    OptText werafoodsStatus;
    OptText werafoodMerchantId;
    OptText loyaltyOfferExist;
    OptText upiId;
    OptText b2bInvoice;
    OptText estimateOrders;
    // The pins from here to ordersListPin are separate from the matching PinStatus members further
    // down, and the record does not check that the two agree. Being text, a pin such as "0042"
    // keeps its leading zeros, which a number would lose.
    OptText cancelOrderPin;
    OptText printerSettingsPin;
    OptText manualDiscountPin;
    OptText endDayPin;
    OptText changePayModePin;
    OptText duplicatePrintPin;
    OptText cancelItemDineinPin;
    OptText addWalletBalancePin;
    OptText ordersListPin;
    OptText cancelOrderPinStatus;
    OptText printerSettingsPinStatus;
    OptText manualDiscountPinStatus;
    OptText endDayPinStatus;
    OptText changePayModePinStatus;
    OptText duplicatePrintPinStatus;
    OptText cancelItemDineinPinStatus;
    OptText adminAccessFromOrderScreenStatus;
    OptText deviceSummaryPinStatus;
    OptText deviceSummaryPin;
    OptText addWalletBalancePinStatus;
    OptText ordersListPinStatus;
    OptText razorpayInstoreCloudEnable;
    OptText razorpayInstoreCloudPaymentMode;
    OptText cancelPreviousDateOrdersStatus;
    OptText salesmanSelectionSetting;
    OptText packages;
    OptText canteenModule;
    OptText advanceBankDeposite;
    OptText allowOtherPayModes;
    OptText reportRestrictionPinStatus;
    OptText reportRestrictionPin;
    OptText mirvoDineinStatus;
    OptText dineinOrderUpdateAfterPrintStatus;
    OptText uploadPhotoPerOrderStatus;
    OptText cashierPriceUpdateStatus;
    OptText cashierStockAddStatus;
    OptText cashierReconsileStockStatus;
    // Unset and an empty list are different states here, so test the optional before walking the
    // list.
    std::optional<std::vector<FieldPojo>> customerCustomFields;
    OptText takeAwayPrice;
    OptText dineInPrice;
    OptText deliveryPrice;
    OptText multiplePrice;
    OptText priceLabel;
    OptText otherPriceLabel;
    OptText reportingTime;
    OptText opTime;
    OptText advanceLoyalty;
    OptText earnPointsOnAllOrders;
    OptText financialYear;
    OptText hideSplitPaymentModeStatus;
    OptText allowCustomDiscountStatus;
    // The members from here on keep their JSON unconverted, so a reader must check its shape. An
    // optional that holds a JSON null still counts as set, which makes has_value() alone no proof
    // of usable content.
    std::optional<Json> pinelabsDeviceExtra;
    std::optional<Json> edcTerminalId;
    std::optional<Json> mosambeeDevices;
    std::optional<Json> onlineOrderPlatform;
    std::optional<Json> onlineOrderPlatformSettings;

    static RoundingPojo fromJson(const Json &o);

    // Compares member by member and takes in new members by itself. Texts are compared as written:
    // a decimalValue of "2" differs from "2.0", and an unset one differs from an empty one.
    bool operator==(const RoundingPojo &) const = default;
};

// The "splashscreen_api" reply.
struct MembershipPojo : StockPermissions {
    OptText windowsVersion;
    OptText decimalValue;
    OptText noDecimal;
    OptText customerCarePhoneNo;
    OptText whatsappCarePhoneNo;
    OptText success;
    OptText werafoodsStatus;
    OptText werafoodMerchantId;
    OptText urbanpiperStatus;

    static MembershipPojo fromJson(const Json &o);

    // The StockPermissions base takes part in the comparison too, so two replies that differ only
    // in a permission are unequal.
    bool operator==(const MembershipPojo &) const = default;
};
