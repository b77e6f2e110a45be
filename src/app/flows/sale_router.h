#pragma once
// The end of a paid sale: buildjson turns the payment dialog's state into
// the order record (photo upload, extra comment, loyalty balance, the free
// item of a complementary offer), then picks the one road the sale takes
// (delivery/barcode, FOC limit, food court, packages, B2B e-invoice, LAN
// client, estimate, normal outbox) and runs its after-sale steps. Every road
// that stores or sends a sale takes its number from RetailInvoice's queue.

#include "billing/bill_models.h"
#include "billing/money.h"
#include "rules/order_builder.h"
#include "rules/retail_invoice.h"
#include "flows/sale_dialogs.h"
#include "model/master_records.h"
#include "model/send_order_pojo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class RouteOutcome {
    Added,     // the sale went through; the payment dialog closes with "added"
    StayOpen,  // the sale stopped; the dialog stays open with its state
    Dismissed, // the dialog closes without a result (food court refused in quick mode)
};

// What the payment dialog hands to buildjson once the payment is settled.
// The dialog builds one per attempt; `once` lives for the whole sale, so a
// second attempt after a failure does not add the free item again.
struct SaleRequest {
    QPointer<QWidget> context;

    // The record builder's input: the buildjson arguments, the dialog state
    // and the settings copies. buildjson fills extraKotComment,
    // loyaltyBalanceAfter and complementaryDiscount itself. build.disAmt is
    // the dialog's dis_amt, which never holds the free item's share: every
    // attempt prices the lines with it and adds the share (taken once per
    // sale, see `once`) only to the record's bill discount.
    OrderBuildInput build;

    // The dialog's bill calculation: prices the sale lines with the given
    // bill discount (line results in line order).
    std::function<QCoro::Task<BillResult>(std::vector<DishOrderPojo> lines, double disAmt)> price;
    Money money{2};
    std::function<QString(double)> amountFmt; // the outlet's amount formatter

    // The chosen bill offer as stored (for the free item of "complementary"
    // and "free_items" offers); build.selDiscount carries its id, name, type.
    std::optional<DiscountPojo> selDiscountOffer;
    std::shared_ptr<OrderBuilder::SaleOnce> once = std::make_shared<OrderBuilder::SaleOnce>();

    QString photoPath;                 // order photo taken in the dialog, or ""
    bool printExtraKotComment = false; // ask for an extra comment

    // Routing.
    bool quickMode = false;
    bool quickOrderPrint = true;
    bool isPackExist = false;     // service packages in the sale
    bool b2bBuyer = false;        // a GST buyer was chosen (gstDetail set)
    std::optional<Json> qovaCust; // {"phone", "redeem_point", ...}
    // The Bingage bill of the payment, recorded once the sale went through.
    std::optional<Json> bingageBill;
    bool autoPrint = false;
    double printMinAmount = 0;
    // The billing screen works on an estimate: PlaceOrderProvider's
    // estimateOrder when the request is made.
    bool estimateMode = providerEstimateMode();

    // Receipt and label printer; the default kind for the context when unset.
    std::shared_ptr<SalePrinter> printer;

    static bool providerEstimateMode();
};

// What the dialog takes back from one buildjson attempt. Its totals stay as
// they were: a stopped attempt leaves them for the next one unchanged.
struct SaleResult {
    RouteOutcome outcome = RouteOutcome::StayOpen;
    std::shared_ptr<SendOrderPojo> record; // null when the record was never built
    QString orderNo;                       // the dialog's orderNo afterwards
};

class SaleRouter {
public:
    static inline const QString kAllocationFailedMsg = QStringLiteral("Could not generate the bill number. Please retry.");
    static inline const QString kLanMasterFailedMsg =
        QStringLiteral("Server (master) not reachable \u2014 sale not saved. Please retry.");
    static inline const QString kLanMasterNoAnswerMsg = QStringLiteral(
        "No answer from the server (master) \u2014 the sale may be saved there. Pay again to ask it; "
        "the sale will not be saved twice.");
    // A hand-over left unanswered, asked again after the counter's role
    // changed, and the master still not reached.
    static inline const QString kLanHandOverUnsettledMsg = QStringLiteral(
        "This sale was handed to the server (master) and may be saved there. It is saved here only once the "
        "master has answered: pay again when the master can be reached.");
    // A try of the sale went unanswered on a road and the next is paid
    // another way or amount (%1: the first try's amount and mode).
    static inline const QString kUnsettledOtherWayMsg = QStringLiteral(
        "The last try of this sale (%1) got no answer and may be saved. Pay it again the same way to settle it "
        "first.");
    // Why the billing screen's sale may not be dropped now (its cart
    // cleared, its cashier signed out): its hand-over to the LAN master went
    // out unanswered and may be stored there; "" when nothing holds it.
    static QString unsettledHandOver();
    // Why the sale may not be dropped or turned into anything but its own
    // bill (parked, cleared, replaced, saved as an estimate): a terminal
    // payment is kept for it or a try of it is unsettled; "" when neither.
    static QString heldRefusal(const std::shared_ptr<SaleIdentity> &sale, const QWidget *context);
    // The same for the sale on the billing screen: every road that drops or
    // replaces its cart asks this first.
    static QString cartHeld(const QWidget *context);
    static inline const QString kSaleOnItsWayMsg = QStringLiteral("This sale is on its way. Please wait.");
    static inline const QString kImageNotUploadedMsg = QStringLiteral("Image not upload");

    // The last step of the payment dialog: builds the record and takes the
    // sale down its road. Added: close the dialog with "added"; StayOpen:
    // the cashier was told why and can pay again; Dismissed: close without
    // a result.
    static QCoro::Task<SaleResult> buildjson(SaleRequest request);

    // The roads a try can be left unsettled on (SaleIdentity::unsettled).
    static inline const QString kLanRoad = QStringLiteral("lan_master");
    // Why this try may not go while another try of the sale is unsettled:
    // that one was paid another way or amount; empty when it may go.
    static QString unsettledRefusal(const SaleIdentity &sale, const OrderBuildInput &in,
                                    const std::function<QString(double)> &fmt);
    // Why the sale may not be parked or given up: a try of it is unsettled.
    static QString unsettledNotice(const SaleIdentity &sale);

    // The receipt printer titles the number as an estimate number while set
    // (set before every stored sale of the normal road).
    static inline bool printAsEstimate = false;
    // The estimate whose lines were loaded into the cart to turn it into a
    // sale (set by the estimate detail screen); cleared once it is sold.
    static inline QString convertingEstimateId;

    // FOC and RNPL sales (mode name "foc"/"rnpl", any case) with the switch
    // checkfoc on count against the daily limit foc_limit_val (200 when
    // empty). True: the sale stays local and foc_used_val/foc_dt are
    // updated; false: it goes to the server as an FOC order. Other modes,
    // or checkfoc off: true and nothing written.
    static bool keepLocalUnderFocLimit(const std::optional<PaymentMode> &mode, double grandTotal);

    // The FOC road: numbers the record in the queue, sends it to
    // "foc_order_add" and answers Added only when the server accepted it
    // ("success" "1" or "status" 200). Otherwise the request routine has
    // told the cashier and the sale stays open. `answer` takes the reply.
    static QCoro::Task<RouteOutcome> sendFocOrder(SendOrderPojo &record, QWidget *ctx,
                                                  OrderBuilder::SaleOnce *once = nullptr, Json *answer = nullptr);

    // The delivery and barcode-payment road: a new order is numbered in the
    // queue and sent to "delivery_order_add"; an update of a stored delivery
    // order keeps its number and goes to "delivery_update_order". Added only
    // for a map reply with "success" "1" and "status" 200. `answer` takes the reply.
    static QCoro::Task<RouteOutcome> sendDeliveryOrder(SendOrderPojo &record, bool deliveryUpdate, QWidget *ctx,
                                                       OrderBuilder::SaleOnce *once = nullptr, Json *answer = nullptr);
    // The stored delivery order taken up for its update, read again right
    // before the terminal and the send: false (the cashier told why) when
    // another till cancelled, paid or changed it meanwhile.
    static QCoro::Task<bool> deliveryUpdateStillAsSeen(QWidget *ctx);

    // Numbers a record that is sent straight to the server: in the queue the
    // first time, then with the numbers `once` kept from that attempt, so a
    // sale keeps one number across its attempts. Throws as allocateNumber.
    static QCoro::Task<void> numberOnce(SendOrderPojo &record, OrderBuilder::SaleOnce *once, bool withDisplay);

    // The normal road: final number and outbox row through the queue, then
    // order_token (and with allowDt display_token, dt_date). On failure the
    // cashier sees kAllocationFailedMsg and nothing is stored. `withSale`
    // runs in the outbox row's own transaction (see RetailInvoice).
    static QCoro::Task<std::optional<InvoiceAllocation>> storeLocal(SendOrderPojo &record, bool foodCourtSent,
                                                                    QString userId, bool allowDt, QWidget *ctx,
                                                                    std::function<void()> withSale = {});

    // Local copy of a sale another party already has (LAN master, e-invoice):
    // stored with issend "yes" unless a row with its order_no and
    // order_timestamp exists; the row id becomes the record's orderid. Then
    // order_token = orderNo and, with allowDt, display_token and dt_date.
    // numberedHere: the queue numbered it and recorded its numbers then; they
    // are not written again (a retry's older number would be put back).
    // `withSale` runs in the row's own transaction, when the row is inserted.
    static int64_t storeSentElsewhere(SendOrderPojo &record, const QString &orderNo, const QString &displayToken,
                                      const QString &userId, bool allowDt, bool numberedHere = false,
                                      const std::function<void()> &withSale = {});

    // The reply of a server road accepted the order.
    static bool accepted(const Json &reply);

    // The lines a sale is priced, charged and sent with: the cart lines, the
    // offer lines, then for a take-away the billing screen's coupon line.
    // The payment dialog's totals and the order record both use it, so the
    // record's lines add up to its grand total.
    static std::vector<DishOrderPojo> saleLines(const std::vector<DishOrderPojo> &cart,
                                                const std::vector<DishOrderPojo> &offers,
                                                const std::optional<DishOrderPojo> &couponLine, const QString &action);
};
