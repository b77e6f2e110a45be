#pragma once
// Orders as the server returns them (with their lines), the order list and
// customer history entries, and the rows of the order outbox.

#include "model/customer_records.h"
#include "model/item_option_records.h"
#include "model/record_rules.h"
#include "model/row.h"
#include "model/send_order_pojo.h"
#include "model/tax_records.h"

#include <optional>
#include <vector>

// One line of an order as the order screens show it.
struct OrderDetailPojo {
    OptText cusineid;
    OptText cusinenm;
    OptText dishid;
    OptText dishname;
    OptText secondDishName;
    OptText quantity;
    OptText priceperdish;
    OptText price;
    OptText orderdetailid;
    OptText status;
    OptText discount;
    OptText comment;
    OptText offerId;
    OptText weight;
    OptText unitId;
    OptText unitName;
    OptText soldBy;
    OptText displayName;
    OptText pref;
    std::optional<std::vector<Pre>> pre;
    std::optional<std::vector<Tax>> taxesData;
    OptText offers;
    OptText discountAmount;
    OptText preflag;
    OptText comboFlag;
    std::optional<std::vector<ComboItem>> comboItem;
    std::optional<std::vector<ComboItem>> packageItem;
    OptText pricePerDishWithoutTax;
    OptText priceWithoutTax;
    std::optional<std::vector<VarPojo>> preferencesJson;
    OptText hsnNo;
    OptText name;
    OptText tip;
    OptText mrp;
    OptText savingAmt;
    // A stored estimate line's offer form (Order::offerLine).
    OptText offerLine;
    // The rule `discount` is stated in, when the line carries it (Order::discountWithoutTax).
    OptText discountWithoutTax;

    static OrderDetailPojo fromJson(const Json &o);
    // A stored line, as Order::toJson wrote it.
    static OrderDetailPojo fromLocalJson(const Json &o);
    Json toJson() const;

    bool operator==(const OrderDetailPojo &) const = default;
};

// One order as the outlet server returns it.
struct Order_DetailPojo {
    std::optional<std::vector<OrderDetailPojo>> orderDetails;
    OptText amount;
    OptText discount;
    OptText grandTotal;
    OptText roundingJson;
    OptText redeemPoints;
    // The Reelo redemption the sale was placed with (as uploaded).
    OptText reeloRedemption;
    OptText serviceCharge;
    OptText tableId;
    OptText tableName;
    OptText orderNo;
    OptText channelOrderId;
    OptText token;
    OptText displayToken;
    OptText orderType;
    OptText orderComment;
    OptText orderTime;
    OptText orderTimestamp;
    OptText appointmentStartTime;
    OptText appointmentEndTime;
    OptText deliveryCharge;
    OptText deliveryType;
    OptText packagingCharge;
    OptText isSplit;
    OptText totalSplit;
    OptText partPaymentFlag;
    OptText partPaymentAmt;
    OptText offerId;
    OptText offerName;
    OptText payMode;
    OptText paymentMode;
    OptText paymentStatus;
    OptText status;
    OptText statusText;
    OptText custName;
    OptText custPhone;
    OptText custEmail;
    OptText custAddress;
    OptText custTaxId;
    OptText custBirthDate;
    OptText note;
    OptText cash;
    OptText changeCash;
    std::vector<Tax> taxesData;
    std::vector<SplitPojo> splitData;
    OptText noOfPeople;
    OptText driverId;
    OptText driverName;
    OptText driverPhoneNo;
    OptText custPoints;
    OptText txnId;
    OptText sitting;
    OptText tip;
    OptText customerData;
    OptText cardNumber;
    OptText itemAlbumImgUrl;
    OptText invoiceUrl;
    OptText cardIssueDate;
    OptText orderId;
    OptText b2bInvoiceAvailable;
    OptText cardExpiryDate;
    OptText deliveryPickupDatetime;
    OptText riderStatus;
    OptText isAdvanceOrder;
    OptText extraCharges;
    OptText salesmanName;
    OptText extraJson;
    OptText platformType;
    std::optional<std::vector<FieldPojo>> customerCustomFields;

    static Order_DetailPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const Order_DetailPojo &) const = default;
};

// One entry of the server's order list.
struct OrderListPojo {
    OptText orderId;
    OptText orderNo;
    OptText displayToken;
    OptText startTime;
    OptText totalAmt;
    OptText grandTotal;
    OptText tableId;
    OptText tableName;
    OptText status;
    OptText focOrderStatus;
    OptText orderType;
    OptText paymentMode;
    OptText custName;
    OptText custPhone;
    OptText sitting;
    OptText b2bInvoiceAvailable;

    static OrderListPojo fromJson(const Json &o);

    bool operator==(const OrderListPojo &) const = default;
};

// One entry of a customer's order history.
struct CustOrderPojo {
    OptText orderId;
    OptText orderNo;
    OptText token;
    OptText orderTime;
    OptText orderTimestamp;
    OptText grandTotal;
    OptText status;
    OptText username;
    OptText name;
    OptText statusText;
    OptText partPaymentFlag;
    OptText partPaymentAmt;
    OptText payMode;
    OptText paymentMode;

    static CustOrderPojo fromJson(const Json &o);
    Json toJson() const;

    bool operator==(const CustOrderPojo &) const = default;
};

// One row of the order outbox tblorder.
struct LocalOrderPojo {
    OptText id;
    OptText orderdata; // store-form JSON text of the order
    OptText ordertime;
    OptText issend; // "no", "queue" or "yes"
    OptText userId;

    // The outbox writers' constructor; id is left to the database.
    explicit LocalOrderPojo(OptText issend_ = std::nullopt, OptText order = std::nullopt,
                            OptText time = std::nullopt, OptText userId_ = std::nullopt)
        : orderdata(std::move(order)), ordertime(std::move(time)), issend(std::move(issend_)),
          userId(std::move(userId_))
    {
    }

    static LocalOrderPojo fromMap(const RowMap &row);
    RowMap toMap() const;
    static RowMap toStatusMap(const QString &status = QStringLiteral("yes"));
    static RowMap toOrderStatusMap(const QString &orderJson);

    bool operator==(const LocalOrderPojo &) const = default;
};
