#pragma once
// The order record of a finished sale: turns the priced sale lines, the
// payment dialog's choices and the customer into a SendOrderPojo with its
// Order lines. The payment dialog copies its state into OrderBuildInput;
// server calls (photo upload, loyalty balance) and the extra comment dialog
// stay with the dialog, which passes their answers in.

#include "billing/bill_models.h"
#include "billing/money.h"
#include "model/customer_records.h"
#include "model/dish_order_pojo.h"
#include "model/master_records.h"
#include "model/send_order_pojo.h"
#include "model/tax_records.h"
#include "helper/sale_identity.h"
#include "rules/redemption.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct OfferChoice {
    QString id;
    QString name;
    QString type; // "complementary", "free_items", ...
};

struct OrderBuildInput {
    // buildjson arguments
    CustomerPojo customer;
    QString comment;
    std::optional<Json> pointJSON;
    std::optional<std::vector<SplitPojo>> splitArray;
    std::optional<double> walletBal; // the card balance after the sale, when its dialog gave one
    OptText transactionObj;
    QString extraKotComment; // answer of the extra comment dialog, when it was asked

    // argument map of the dialog
    QString token;
    QString displayToken;
    QString quickComment;
    std::optional<Json> tip;

    // dialog state
    QString orderNo;
    QString action; // "takeaway" or "delivery"
    QString orderType;
    // (translated text, English text) of "txt_take_away", "dinein", "delivery"
    std::vector<std::pair<QString, QString>> orderTypeNames;
    bool isTakeAwayType = false; // orderType is the translated "txt_take_away"
    double grandTotal = 0, subTotal = 0, disAmt = 0, discountPercent = 0, discountTotal = 0;
    double serviceChargeAmt = 0, ptCharge = 0, roundiff = 0, changeAmt = 0;
    QString cashText, packagingText, deliveryChargeText;
    std::optional<PaymentMode> selMode;
    std::optional<OfferChoice> selDiscount;
    std::optional<OfferChoice> bingageDiscount;
    QString offerId, offerName;
    bool setItemOffer = false;
    QString payStatus = QStringLiteral("paid");
    std::vector<Json> partArray; // {"amount": ...} parts
    std::vector<TaxInvoicePojo> taxList, taxRows;
    std::optional<std::pair<QString, QString>> outletState; // id, name
    std::optional<std::pair<QString, QString>> supplyState;
    bool igstChosen = false, b2bChosen = false;
    QString cardMembershipCardNo;
    std::optional<Json> advLoyaltyCust, reeloCust;
    // The sale's loyalty redemption: what the record stores of it.
    std::optional<Redemption> redemption;
    QString earnPoints = QStringLiteral("no");
    std::optional<std::pair<QString, QString>> salesman; // id, full name
    bool salesmanSelection = false;
    bool deliveryUpdate = false;
    std::optional<SendOrderPojo> deliveryOrder; // the stored delivery order
    bool deliveryPickup = false;                 // first delivery type chosen
    bool advanceChosen = false;                  // second "when" option chosen
    QDateTime advanceTime;
    QDateTime orderTime;
    bool barcodePay = false;
    OptText balLoyalty;
    OptText loyaltyBalanceAfter; // "balance_points" of the balance query

    // settings copies
    QString userId, userName, restId, restUniqueId, outletType;
    bool allowDt = false, isRoundFmt = false, printBarcode = false, packTakeaway = false;
    bool discountWithoutTax = false, salesmanSelectionOn = false, canteen = false, deliveryChargesOn = false;
    QString paymentWiseCharges, reportingTime;
    bool advanceOrder = false;

    // process-wide
    bool deliveryOrderMode = false;
    QString activePriceTag;
    QString roundingId, roundingInterval;
    double complementaryDiscount = 0; // discount of the free line added for this sale
};

class OrderBuilder {
public:
    // The record for the priced sale lines (result.lines in line order).
    // amountFmt is the outlet's amount formatter; money gives line amounts.
    // Reads the settings terminal_id, foodcourt_id, foodcourt_uniq_id and
    // opening_time, asks the tax table for IGST taxes and writes last_custno.
    static SendOrderPojo buildRecord(OrderBuildInput &in, const std::vector<DishOrderPojo> &lines,
                                     const BillResult &result, const Money &money,
                                     const std::function<QString(double)> &amountFmt);
    // What a priced line's discounts took off it, as every sent line states
    // it: before tax when discounts are measured without tax, else with it.
    static double lineDiscount(const BillLineResult &r, bool discountWithoutTax);
    // What a sent line states for its discount: lineDiscount in money's
    // form and the rule it is stated in (discountRule::lineText); both empty
    // when the line took nothing.
    struct SentDiscount {
        QString amount, rule;
    };
    static SentDiscount sentDiscount(const BillLineResult &r, bool discountWithoutTax, const Money &money);

    // The free item of a complementary offer is added once per payment
    // dialog: a second payment attempt of the same sale does not add it
    // again. `sale` is what the sale keeps across dialogs (its LAN id, the
    // numbers it was sent under, a payment already taken).
    struct SaleOnce {
        bool complementaryAdded = false;
        double complementaryDiscount = 0;
        std::shared_ptr<SaleIdentity> sale = std::make_shared<SaleIdentity>();
    };
    // Calls add() only the first time for this sale, and only for a
    // "complementary" or "free_items" offer; the new line's total discount
    // is added to disAmt and remembered. The sale counts as served from the
    // call on, so a second payment started meanwhile adds nothing either.
    // once and disAmt must outlive the task.
    static QCoro::Task<void> addComplementaryOnce(SaleOnce &once, std::optional<OfferChoice> offer,
                                                  std::function<QCoro::Task<std::optional<DishOrderPojo>>()> add,
                                                  double &disAmt);
};
