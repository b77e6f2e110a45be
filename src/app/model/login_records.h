/*
 * Plain value records for sign-in replies, filled by their static fromJson functions and compared
 * member by member. Nearly every field is an optional text, even for amounts, flags and ids, so a
 * user of a value must handle an absent field and convert the text itself. The reply records own
 * their nested records by value, so a copy shares nothing with the reply it was read from. Records
 * that also have toJson or toMap can be written out again.
 */
#pragma once
// What the outlet server answers when an owner, a device or a staff user
// signs in, and the small lists the sign-in screens show.

#include "model/record_rules.h"
#include "model/row.h"
#include "model/stock_permissions.h"

#include <cstdint>
#include <optional>
#include <vector>

// Holds only the account members that are kept; fromJson checks the type of many more.
struct UserData {
    OptText name;
    OptText address;
    OptText resellerId;

    static UserData fromJson(const Json &o);

    bool operator==(const UserData &) const = default;
};

// The outlet's settings as sent, with the stock permissions inherited from the base. Flags stay
// texts, so a test must compare with the text the server sends and not treat a present field as
// true.
struct Restaurant : StockPermissions {
    std::optional<int64_t> id;
    OptText name;
    OptText address;
    OptText phno;
    OptText countryName;
    OptText countryPhonecode;
    OptText state;
    OptText packagingCharge;
    OptText intervalNumber;
    OptText roundingTag;
    OptText email;
    OptText logo;
    OptText restUniqueId;
    OptText gstNo;
    OptText currency;
    OptText reportingEmails;
    OptText packChargeType;
    OptText cashDrawer;
    OptText recipeInventory;
    OptText startStockDeduct;
    OptText barcodeReceiptPayment;
    OptText pin;
    OptText checkFoc;
    OptText focAmt;
    OptText advanceOrder;
    OptText advOrderDuration;
    OptText allowUpdateOrder;
    OptText allowItemWiseDiscount;
    OptText itemMasterOnApp;
    OptText walletStatus;
    OptText walletCredit;
    OptText stockExpiryModule;
    OptText brandUserId;
    OptText brandName;
    OptText typeOfBusiness;
    OptText outletType;
    OptText reciptFooterPhone;
    OptText isCustomerAppEnabled;
    OptText decimalValue;
    OptText noDecimal;
    OptText isRoundingOn;
    OptText roundingId;
    OptText showItemPriceWithoutTax;
    OptText outletShowItemPriceWithoutTax;
    OptText checkPinAdmin;
    OptText checkPinCashier;
    OptText pointsPerOneCurrency;
    OptText outletPointsPerOneCurrency;
    OptText serviceCharges;
    OptText urbanpiperStatus;
    OptText tipCalculation;
    OptText tipCalculationPreference;
    OptText brandStockExpiryDateModule;
    OptText walletSetting;
    OptText walletName;
    OptText walletAccessibility;
    OptText poRequestTo;
    OptText foodCourtId;
    OptText foodCourtUniqueid;
    OptText reportRestrictionPinStatus;
    OptText reportRestrictionPin;
    OptText businessId;
    OptText itemWiseTax;
    OptText rfidAuthentication;

    static Restaurant fromJson(const Json &o);

    // The defaulted comparison covers the StockPermissions base as well as the fields here, so a
    // change in a stock permission alone makes two outlets unequal.
    bool operator==(const Restaurant &) const = default;
};

// A smaller outlet record that can be written to JSON and read back. It is separate from
// Restaurant, and its id is a text here.
struct RestaurantPojo {
    OptText id;
    OptText restUniqueId;
    OptText name;
    OptText address;
    OptText phno;
    OptText logo;
    OptText email;
    OptText totalSalesAmount;
    OptText username;
    OptText stockExpiryModule;

    static RestaurantPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const RestaurantPojo &) const = default;
};

// A staff user: waiter, cashier, salesman or driver.
struct Waiter {
    // The only number in the record; unset when the reply has no user id, and then stored as an
    // empty value.
    std::optional<int64_t> wid;
    OptText wnm;
    OptText kdkShow;
    OptText allowPayment;
    OptText fullname;
    OptText role;
    OptText description;
    OptText clr;
    OptText empCode;
    OptText cardNo;
    OptText managerAccess;

    static Waiter fromJson(const Json &o);
    RowMap toMap() const;

    bool operator==(const Waiter &) const = default;
};

// A category, a quote and an image name, carried inside the device and staff logins.
struct TopicData {
    OptText categoryName;
    OptText quoteText;
    OptText imageName;

    static TopicData fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const TopicData &) const = default;
};

// The owner's login. Unset fields can mean either that the reply lacked them or that the read
// ended early, so success alone does not show that the rest is complete.
struct MasterLogin {
    OptText role;
    std::optional<int64_t> success;
    // 0 stands both for a missing count and for a read that ended before it.
    int64_t outletCount = 0;
    std::optional<Restaurant> restaurant;
    OptText message;
    OptText brandUserId;
    OptText username;
    // Read last, so an error in any member before it leaves the list unset, which is different
    // from a list with no entries.
    std::optional<std::vector<Waiter>> waiters;
    std::optional<UserData> userData;

    // Reads "success", then the rest under a guard: a bad member is logged
    // and ends the read, keeping what was read before it.
    static MasterLogin fromJson(const Json &o);

    bool operator==(const MasterLogin &) const = default;
};

// The answer to a device sign-in, with the signed-in member, the day's balance and the outlet. It
// is either read whole or not returned at all.
struct DeviceCode {
    std::optional<int64_t> success;
    OptText message;
    OptText allowBarcodePayment;
    OptText pin;
    OptText memberId;
    OptText memberUsername;
    OptText memberRoleId;
    OptText cardNumber;
    OptText managerAccess;
    OptText dailyBalanceAddded;
    OptText balanceId;
    OptText lastOrderNo;
    OptText focOrderAmt;
    std::optional<Restaurant> restaurant;
    // Starts as allowed, in line with the reader, which denies payment only for a false value.
    bool allowPayment = true;
    std::optional<TopicData> topicData;

    static DeviceCode fromJson(const Json &o);

    bool operator==(const DeviceCode &) const = default;
};

// The answer to a staff sign-in; it has the FOC settings as fields of its own since it holds no
// Restaurant.
struct WaiterLogin {
    std::optional<int64_t> success;
    OptText message;
    OptText allowBarcodePayment;
    OptText pin;
    OptText dailyBalanceAddded;
    OptText balanceId;
    OptText lastOrderNo;
    OptText checkFoc;
    OptText focAmt;
    OptText focOrderAmt;
    OptText cardNumber;
    OptText managerAccess;
    std::optional<TopicData> topicData;
    bool allowPayment = true;

    static WaiterLogin fromJson(const Json &o);

    bool operator==(const WaiterLogin &) const = default;
};

// A billing terminal of an outlet. All fields are texts and may be absent, including the status
// that isPending compares.
struct TerminalPojo {
    OptText id;
    OptText outletId;
    OptText name;
    OptText code;
    OptText invoicePrefix;
    OptText deviceId;
    OptText status;

    static TerminalPojo fromJson(const Json &o);
    Json toJson() const;
    // An empty status counts as active.
    bool isPending() const { return status == QStringLiteral("pending"); }

    bool operator==(const TerminalPojo &) const = default;
};

// An id and its label, readable from JSON and written back under the same two keys.
struct Type {
    OptText id;
    OptText type;

    static Type fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const Type &) const = default;
};
