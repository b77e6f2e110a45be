#pragma once
// The payment dialog's state and rules without any widget: the argument map,
// the settings it copies, the mode list and default mode, order types, the
// restore of a stored delivery order, the offer list, the discount and
// charge entries with their recalculation, the cash chips, the part payment
// and the footer's guards. The dialog draws it; the settlement controller
// walks the chain on it; tests drive it headless.

#include "billing/bill_calculator.h"
#include "billing/bill_models.h"
#include "billing/money.h"
#include "model/customer_records.h"
#include "model/dish_order_pojo.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "model/send_order_pojo.h"
#include "model/tax_records.h"
#include "flows/payment_dialog_args.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The checkout's argument map. The billing screen builds it; the dialog
// keeps the same object and writes orderNo, token and displayToken back.
struct PaymentArgs {
    double grandTotal = 0;
    double subTotal = 0;
    bool setItemOffer = false;
    QString itemDisc;
    QString action; // "dinein", "takeaway", "delivery"
    QString offerId;
    QString offerName;
    QString orderNo;
    QString token;
    QString displayToken;
    bool isPackExist = false;
    std::vector<TaxInvoicePojo> taxList;
    bool barcodePay = false;
    bool deliveryUpdate = false;
    // quick settlement only
    std::optional<PaymentMode> paymentMode;
    std::optional<bool> quickOrderPrint;
    std::optional<std::optional<Waiter>> salesman; // key present, maybe with nothing
    OptText quickComment;
    // written when the checkout produced them
    std::optional<CustomerPojo> cardMembership;
    std::optional<Json> tip;
    std::optional<CustomerPojo> loyaltyCust;
    std::optional<Json> qovaCust, reeloCust, advLoyaltyCust;
    // read only
    OptText orderType;
    std::optional<double> walletBal;

    // The billing screen's map this was read from; the fresh numbers are
    // written back into it.
    PaymentDialogArgsPtr source;
    static std::shared_ptr<PaymentArgs> fromMap(PaymentDialogArgsPtr map);
    // Writes orderNo, token and displayToken into the source map.
    void writeNumbers();
};

// Settings the dialog copies when it opens (read once).
struct PaymentSettings {
    bool printExtraKotComment = false, secondDisplay = false, voiceBillAmount = false, serviceChargeOn = false;
    bool allowDt = false, customerRequired = false, isRoundFmt = false, autoPrint = false, printBarcode = false;
    bool packTakeaway = false, discountWithoutTax = false, salesmanSelection = false, canteen = false;
    bool uploadOrderPhoto = false, manualIgst = false, b2bInvoice = false, deliveryChargesOn = false;
    bool customDiscountOn = false, quickCustDetail = false, printOrderType = false, splitStatus = false;
    bool earnPointsAll = false, allowOtherPaymentMode = false;
    QString outletType, userId, userName, restId, restUniqueId, serviceChargeLabel, businessType, walletName;
    QString advanceOrder = QStringLiteral("false");
    QString paymentWiseCharges = QStringLiteral("disable");
    QString reportingTime = QStringLiteral("option_1");
    QString walletStatus, walletSettings, defaultPaymentMode, defaultDineinOption, packagingCharge, restState;
    double amountPoint = 0;
    double printMinAmount = 0;

    // Reads every key through the settings facade, in the dialog's order.
    static PaymentSettings load();
};

class PaymentModel {
public:
    explicit PaymentModel(std::shared_ptr<PaymentArgs> args);

    // --- set-up -----------------------------------------------------------------
    // Copies the argument keys into the fields.
    void copyArgs();
    // Translated texts the model needs (key -> text); missing keys give the key.
    std::function<QString(const QString &)> tr;
    // Amount formatter (the outlet's decimals); defaults to money.fmt.
    std::function<QString(const QString &)> format;
    QString fmt(double v) const;

    // Steps of the set-up that only need the settings and the tables.
    void applySettings(const PaymentSettings &s);
    void prepareChips();
    // Offered modes: the stored payment types, then split and wallet.
    void buildPayModes(const std::vector<PaymentMode> &stored);
    void chooseDefaultMode();
    // tarvellon: the outlet is one of those clients.
    void chooseOrderType(bool tarvellon);
    void readTip();
    // The order-time of the first cart line (epoch milliseconds in text).
    void readOrderTime();
    // Delivery defaults and, for an update, the stored order's values.
    void restoreDelivery(const std::optional<SendOrderPojo> &stored);
    // Offer list and applied loyalty discount. billOffers/loyaltyOffers are
    // the table's answers (the caller asks DBDiscount).
    struct OfferSources {
        std::vector<DiscountPojo> qova, reelo, advLoyalty, billOffers, loyaltyOffers;
        bool tarvellon = false;
    };
    void setDiscountChip(const OfferSources &src);

    // --- text entries: writing a text runs its reaction (unchanged: nothing) ----
    enum class Field { scPer, scAmt, disAmt, disPer, cash, packaging, deliveryCharge };
    void setText(Field f, const QString &text);
    QString text(Field f) const;

    // --- discount and charge controls --------------------------------------------
    double discountBase() const;
    void discountPerChange();
    void discountAmtChange();
    void tapDiscountSegment(const QString &type); // "per" or "amount"
    // true: show the non-discountable alert
    bool tapDiscountChip(const QString &chip);
    bool discountChipChosen(const QString &chip) const;
    void tapServiceSegment(const QString &type);
    void tapServiceChip(const QString &chip);
    BillCharges charges(double packaging, double delivery) const;
    // The calculator with the outlet's cash rounding while the chosen mode
    // takes it, else one that pays to the minor unit.
    BillCalculator activeCalculator() const;
    BillResult calcBill(double discountAmount, std::optional<BillCharges> ch = std::nullopt) const;
    // What raising the bill discount from `from` to `to` takes off the bill
    // once its spread over the lines is rounded: the figure a redemption
    // records and its programme is told, which may be a unit off to - from.
    double billDrop(double from, double to) const;
    // The bill discount a redemption of `amount` raises the discount `from`
    // to, and what that takes off the bill: the same as the amount whenever
    // some discount reaches it, else the nearest drop below it.
    struct RedemptionDiscount {
        double discount = 0;
        double drop = 0;
    };
    RedemptionDiscount redemptionDiscount(double from, double amount) const;
    // The sale lines (SaleRouter::saleLines): what the bill charges.
    std::vector<DishOrderPojo> billItems() const;
    // The given lines priced with the current charges and this bill discount.
    BillResult calcLines(const std::vector<DishOrderPojo> &lines, double disAmt) const;
    BillCharges currentCharges() const;
    // The recalculation; stores every total.
    void setDiscount();
    bool packagingApplies() const;
    bool packagingFieldShown() const;
    bool chargeRowShown() const;
    // The delivery charge counts: the outlet's switch, or the stored order
    // under update carries one.
    bool deliveryChargeApplies() const;

    // --- screen rules ---------------------------------------------------------------
    bool quickSettlement() const;
    // The DISCOUNT shown beside the SUBTOTAL, in the terms the cart states
    // discounts in: with tax, unless the outlet measures them without it.
    double discountShown() const;
    void tapPayMode(size_t index);
    void tapOrderType(const QString &type);
    void tapDeliveryWhen(const QString &v);
    void tapDeliveryType(const QString &v);
    // Cash chips for the current total; extra are the helper's amount chips.
    void buildAmountChips(const QStringList &extra);
    QString customChip() const;
    // true: open the custom keypad
    bool tapAmountChip(const QString &chip);
    bool cashAreaShown() const;
    bool partialButtonShown() const;
    // The main button's guard: the toast key, or "" to go on.
    QString mainButtonGuard(bool deliveryOrderMode);
    QString payNowGuard();
    void recomputeChange();
    // A points redemption left `left` to pay (the tip with it): the cash
    // rounding is applied again to the bill it left. `onTop` is paid
    // unrounded beside it (a part's own mode charge).
    void redeemedTo(double left, double onTop = 0);

    static QString pmIcon(const QString &name);
    static QString otIcon(const QString &label);
    static QString dtIcon(const QString &label);

    // --- offers panel ------------------------------------------------------------
    enum class OfferTap { done, pickFreeItem };
    OfferTap tapOffer(size_t index);
    // The picker answered (nothing = closed).
    void freeItemPicked(size_t index, const std::optional<DishPojo> &item);
    void removeFreeItem();
    static QString offerBadge(const DiscountPojo &d);

    // --- settlement helpers ----------------------------------------------------------
    // The bill discount an applied offer gives by itself, and whether the
    // discount of the last calculation goes beyond what the offers give.
    double offerOnlyDiscount() const;
    bool manualDiscountBeyondOffers() const;
    // Gateway for the chosen mode: {provider, kind}, first setting wins.
    std::optional<std::pair<QString, QString>> gatewayFor() const;
    // A part payment must be above 0 and below the total: "" or the toast key.
    // leftToPay: what the part is taken from, when a redemption already
    // lowered it; the grand total otherwise.
    QString partialGuard(const QString &amountText, std::optional<double> leftToPay = std::nullopt) const;
    // Records the part, and puts the chosen mode's extra charge on the part
    // alone: the rest of the bill is paid later, in whatever mode it is.
    void setPartArray(const QString &amountText, const QDateTime &now);
    double payableForGateway() const;
    // The bill as it stood before a try: a redemption lowers the total and
    // the discount on its way to the sale, and a try that stores nothing
    // puts them back, so the next one starts from the bill as it was.
    struct BillState {
        double grandTotal = 0, subTotal = 0, dis_amt = 0, discountPercent = 0, discountTotal = 0,
               serviceChargeAmt = 0, ptCharge = 0, roundiff = 0, changeAmt = 0, lineDiscountTotal = 0,
               discountWithTax = 0;
        std::vector<TaxInvoicePojo> taxRows;
        QString disAmtText, disPerText, balLoyalty, earnPoints;
        std::optional<DiscountPojo> bingageDiscount;
        std::optional<Json> bingageBill;
    };
    BillState billState() const;
    void restoreBill(const BillState &s);
    bool isMirvo() const { return orderNo.startsWith(QStringLiteral("MIRVO")); }

    // --- state ---------------------------------------------------------------------
    std::shared_ptr<PaymentArgs> args;
    PaymentSettings settings;
    double grandTotal = 0, subTotal = 0;
    bool setItemOffer = false;
    QString action, offerId, offerName, orderNo;
    bool isPackExist = false;
    std::vector<TaxInvoicePojo> taxList;
    bool barcodePay = false, deliveryUpdate = false, quickOrderPrint = true;
    std::optional<CustomerPojo> cardMembership, loyaltyCust;
    std::optional<Json> qovaCust, reeloCust, advLoyaltyCust;
    std::optional<Waiter> salesman;
    Json tip = Json::object();
    QString earnPoints = QStringLiteral("no");
    bool quickMode = false;
    QString currency;

    std::vector<PaymentMode> payModes;
    std::optional<PaymentMode> selMode;
    std::vector<DiscountPojo> discounts;
    std::optional<DiscountPojo> selDiscount, bingageDiscount;
    // The Bingage dialog's bill, recorded once the sale is stored.
    std::optional<Json> bingageBill;
    bool showDiscount = false;
    double dis_amt = 0, discountPercent = 0, discountTotal = 0, serviceChargeAmt = 0, ptCharge = 0, roundiff = 0;
    double changeAmt = 0, tipAmount = 0;
    double lineDiscountTotal = 0; // of the last calculation
    // The last calculation's discounts as the customer sees them: off the
    // prices with their tax, so the listed prices less this come to what is paid.
    double discountWithTax = 0;
    QString discountType, discountPer, serviceChargeType, serviceChargeChip, amountChip, orderType;
    QString payStatus, balLoyalty, deliveryWhen, deliveryType;
    bool customDiscount = false, customServiceCharge = false, customAmount = false, igstChosen = false,
         b2bChosen = false;
    QStringList discountChips{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("25")};
    QStringList serviceChargeChips{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("25")};
    QStringList amountChips, deliveryWhenOptions, deliveryTypeOptions, orderTypes;
    std::optional<CountryPojo> outletState, supplyState;
    std::optional<Json> gstDetail;
    std::optional<std::vector<Json>> partArray;
    std::vector<TaxInvoicePojo> taxRows;
    QSet<QString> discItems, nonDiscItems;
    std::vector<DishOrderPojo> nonDiscLines;
    std::optional<SendOrderPojo> deliveryOrder;
    QDateTime advanceTime, orderTime;
    QString advanceTimeText;
    QString photo;
    Money money{2};
    std::optional<BillCalculator> calculator;
    // Cart and offer lines, and the billing screen's coupon line; default to
    // the process-wide lists and the screen's line.
    std::function<std::vector<DishOrderPojo>()> cartLines;
    std::function<std::vector<DishOrderPojo>()> offerLines;
    std::function<std::optional<DishOrderPojo>()> couponLine;

    // Hooks the dialog sets: redraw, a recalculation finished (display
    // message, cash chips), the custom cash keypad, the discount keypad.
    std::function<void()> onRedraw;
    std::function<void()> onRecalculated;

private:
    void redraw() const
    {
        if (onRedraw) onRedraw();
    }
    QString scPerText, scAmtText, disAmtText, disPerText, cashText, packagingText, deliveryChargeText;
};

// The split dialog's rows and rules.
class SplitModel {
public:
    SplitModel(QString billTotalText, const CustomerPojo &customer, std::vector<PaymentMode> types, int decimals);

    struct Row {
        QString amount;
        std::optional<PaymentMode> mode;
    };
    std::vector<Row> rows;
    std::vector<PaymentMode> types;
    // The outlet's other modes, by name: each settles a whole bill only.
    QStringList leftOut;
    QString custName, custPhone;
    double total = 0;
    int decimals = 2;

    double sum() const;
    double remaining() const;
    void addRow();
    void removeLast();
    void removeRow(size_t i);
    // Stores the typed text; true when it was capped (caret goes to the end).
    bool typeAmount(size_t i, const QString &text);
    void chooseMode(size_t i, size_t typeIndex);
    // The charge check: the parts, or the refusal message in `error`.
    std::optional<std::vector<SplitPojo>> charge(bool custRequired, const std::function<QString(const QString &)> &tr,
                                                 QString &error) const;
    static QString pmIcon(const QString &name);
};
