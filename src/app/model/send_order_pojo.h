#pragma once
// The order record of one sale and its JSON forms: the store form kept in the
// outbox and sent to a LAN master, and the send form posted to the outlet
// server. Also the estimate row forms and the Reelo loyalty report.

#include "model/customer_records.h"
#include "model/master_records.h"
#include "model/order_line.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "model/tax_records.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

struct Order_DetailPojo;

// One part of a split payment.
struct SplitPojo {
    OptText custName;
    OptText custPhone;
    OptText paymentMode;
    OptText splitAmount;
    std::optional<PaymentMode> paymentModeText; // its id and type name are used

    static SplitPojo fromJson(const Json &o);
    Json toJson() const;      // upload form
    Json toLocalJson() const; // estimate-row form

    bool operator==(const SplitPojo &) const = default;
};

// The local look-ups the Reelo report needs for lines sold without their
// category; the item and category tables answer them.
class ReeloCategoryLookup {
public:
    virtual ~ReeloCategoryLookup() = default;
    // Category id of an item, or nothing when the item is unknown.
    virtual QCoro::Task<OptText> cuisineIdOf(QString dishId) = 0;
    // Name of a category, or nothing when unknown.
    virtual QCoro::Task<OptText> categoryName(QString cuisineId) = 0;
};

struct SendOrderPojo {
    // Every upload carries this client's platform tag.
    static constexpr const char *kPlatformTag = "windows_desktop_0.0.1";

    OptText billAmtDiscount;
    OptText custAddress;
    OptText customerData;
    OptText custEmail;
    OptText custName;
    OptText custPhone;
    OptText custTaxId;
    OptText custBirthDate;
    OptText custProfile;
    OptText discount;
    OptText grandTotal;
    OptText orderComment;
    OptText orderNo;
    OptText orderStatus;
    OptText orderTime;
    OptText orderTimestamp;
    OptText orderType;
    OptText platformType; // as read; never written
    OptText restUniqueId;
    OptText restaurantId;
    OptText serviceCharge;
    OptText token;
    OptText displayToken;
    OptText totalAmt;
    OptText userId;
    OptText userName;
    OptText cash;
    OptText isSplit;
    OptText payMode;
    OptText payModeTxt;
    OptText txnId;
    OptText returnCash;
    OptText walletBal;
    OptText roundingJson;
    OptText redeemPoints;
    OptText paymentStatus;
    OptText totalSplit;
    OptText offerId;
    OptText offerName;
    OptText sendSms;
    OptText partPaymentAmt;
    OptText partPaymentFlag;
    OptText partAmtDue;
    OptText customerMembershipId;
    OptText tip;
    OptText extraCharges;
    OptText imgUrl;
    OptText deliveryCharge;
    OptText brandId;
    OptText salesmanId;
    OptText reeloRedemption;
    OptText extraJson;
    OptText salesmanName;
    OptText orderDate;
    OptText terminalId;
    OptText applyLoyalty;
    OptText loyaltyRedeemedAmount;
    OptText loyaltyRewardId;
    OptText deliveryType;
    OptText packagingCharge;
    OptText deliveryPickTime;
    OptText isAdvanceOrder;
    OptText orderId;
    OptText channelOrderId; // as read; never written
    OptText driverName;     // for printing; never written
    OptText driverPhoneNo;  // for printing; never written
    OptText tableid;
    OptText noOfPeople;
    OptText sitting;
    OptText tableName; // for printing; never written
    std::optional<std::vector<Order>> order;
    std::optional<std::vector<Tax>> taxes;
    std::optional<std::vector<SplitPojo>> splitData;
    OptText balLoyaltyPoint;
    OptText foodCourtId;
    OptText foodCourtUniqueid;
    std::optional<std::vector<FieldPojo>> customerCustomFields;

    // isStore picks the store form; the two differ only in the custom fields.
    Json toJson(bool isStore = false) const;
    static SendOrderPojo fromJson(const Json &o);
    // Throws std::invalid_argument when the fetched order has no line list.
    static SendOrderPojo fromOrderJson(const Order_DetailPojo &d);

    // The body posted to "take_away_order_add" for a stored outbox text: the
    // send form of what the store form reads back as, with "tableid" moved to
    // a last member "table_id".
    static Json outboxUploadJson(const QString &orderdata);

    // Rows of tblestimateorder.
    RowMap toMap() const;
    static SendOrderPojo fromMap1(const RowMap &row);
    static SendOrderPojo fromMap(const RowMap &row);

    // The Reelo transaction report; customer is the Reelo customer object
    // chosen at checkout. Fails (std::invalid_argument) without lines, for a
    // line with neither category nor item id, or for a bad birth date.
    QCoro::Task<Json> toReeloJson(std::optional<Json> customer, ReeloCategoryLookup &lookup) const;

    bool operator==(const SendOrderPojo &) const = default;
};
