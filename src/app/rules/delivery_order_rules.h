#pragma once
// The rules of delivery and online orders, without widgets or requests: the
// channel of an order, which status buttons it shows, what "delivered" and
// "dispatch" lead to, the status-update request of each channel field by
// field, what a successful update changes on the order, the platform logo,
// the amounts due and refundable of a part-paid order, and what the
// delivery list rows, the delivery detail, its bill summary, the
// free-of-charge detail and a customer's order history show.
//
// Fields compare as texts; a missing field compares as the text "null".

#include "model/login_records.h"
#include "model/order_records.h"
#include "model/record_rules.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace deliveryorder {

using Tr = std::function<QString(const QString &)>;
// How the screens decode a JSON text (through their cache); null when the
// text does not decode.
using Decode = std::function<Json(const QString &)>;
Json decodeText(const QString &text);

inline const QStringList kDefaultPlatforms = {QStringLiteral("bifrost"), QStringLiteral("urban_piper"),
                                              QStringLiteral("werafood"), QStringLiteral("zomato")};

// The text a field compares as: "null" when missing.
QString text(const OptText &v);
// The field's text, "" when missing.
QString plain(const OptText &v);

struct Channel {
    bool custApp = false;  // order type "customer_app"
    bool platform = false; // order type one of the platform list
    bool delivery() const { return !custApp && !platform; }
};
Channel channelOf(const Order_DetailPojo &order, const QStringList &platforms);
bool hasAddress(const Order_DetailPojo &order);

// --- status buttons ----------------------------------------------------------
inline constexpr QRgb kBaseBlue = 0xFF063970;
inline constexpr QRgb kOrange = 0xFFE58702;
inline constexpr QRgb kDarkRed = 0xFFD0021B;

struct StatusButton {
    QString action;   // "ready", "dispatch", "delivered", "accept_order", "cancel_order"
    QString labelKey; // translation key
    QRgb color = kBaseBlue;
    QString icon;     // Material icon name
};
std::vector<StatusButton> statusButtons(const Order_DetailPojo &order, Channel channel);
// Whether the action is one of the status buttons' actions.
bool isStatusAction(const QString &action);
// Whether the order, as it stands, offers the action among its buttons: a
// card drawn before another till changed the order may offer what the
// order no longer allows.
bool offers(const Order_DetailPojo &order, Channel channel, const QString &action);

// The file name under "assets/images/" of the order's platform logo, or "".
QString imgTxt(const Order_DetailPojo &order);

// --- what an action leads to ---------------------------------------------------
enum class Step {
    CompleteCustAppPaid, // "3" with grand, rounding and payment status "paid"
    CompletePlatform,    // "3" with grand, rounding, pay mode and "paid"
    CompletePaid,        // "3" with pay mode, cash, change and grand
    Payment,             // the payment flow
    Drivers,             // the driver flow
};
Step deliveredStep(const Order_DetailPojo &order, Channel channel);
Step dispatchStep(const Order_DetailPojo &order);

// What a part-paid order still owes, as the payment dialog gets it: the
// grand total minus every part recorded, for pay mode "-2" with at least one
// part in the part-payment list; 0 otherwise.
double amountDue(const Order_DetailPojo &order);
// The grand total minus the sum of the parts' "amount" values, when the
// part-payment text is a JSON list of at least one part; none otherwise.
// Worked out in whole millionths, so parts add up exactly.
std::optional<double> dueAfterParts(const OptText &grandTotal, const OptText &partPaymentAmt);
// What a cancel gives back: what was paid on the order less what returns
// already gave back (ordertext::refundable; `returned`: units by dish id).
double refundable(const Order_DetailPojo &order, const std::map<QString, int> &returned = {});

// --- status update -------------------------------------------------------------
struct StatusOptions {
    OptText cash, deliveryTime, driverId, grand, memberId, orderNo, partPayAmt, partTm, payMode, paymentStatus,
        preparationTm, rJSON, retCash, tok, txnId;
    std::optional<Waiter> driver;
};

enum class Route { Werafood, Zomato, CustApp, Delivery };
// The endpoint of each channel's status update.
QString endpointOf(Route route);

struct StatusRequest {
    Route route = Route::Delivery;
    QString orderId;   // order_id / orderid
    QString newStatus; // new_state / status
    // The caller's fields in order; the request routine adds the identity
    // fields after them.
    std::vector<std::pair<QString, QString>> fields;
};
// prepMinutes: the helper's preparation minutes, after the online list's
// card was asked (used for customer-app and the other platforms only).
StatusRequest statusRequest(const Order_DetailPojo &order, Channel channel, const QString &newStatus,
                            const StatusOptions &opts, const QString &prepMinutes);
bool isKiosk(const Order_DetailPojo &order);
// A status reply goes on only when it is a map whose "success" is 1.
bool succeeded(const Json &reply);
// A detail reply holds the order only when it is a map whose "success" is 1;
// any other (a refusal such as {"success":0,"message":...} among them) is a
// failed fetch, not an order with nothing in it.
bool carriesOrder(const Json &reply);

struct Applied {
    std::optional<QString> orderToken; // save as the setting order_token
    bool deductStock = false;          // the lines leave the local stock
};
// What a successful update changes on the order (status, numbers, payment
// status, transaction id).
Applied applySuccess(Order_DetailPojo &order, const QString &newStatus, const StatusOptions &opts);

// --- the delivery list ---------------------------------------------------------
inline const QStringList kChipKeys = {QStringLiteral("txt_all"), QStringLiteral("item_status_new"),
                                      QStringLiteral("item_status_preparing"), QStringLiteral("status_ready"),
                                      QStringLiteral("pick_up")};
// The status code a chip filters by; none for "txt_all".
std::optional<QString> chipCode(const QString &chipKey);

struct StatusCounts {
    std::map<QString, int> byStatus;
    int total = 0;
};
// After every page: with a chip other than "txt_all" on the current tab only
// that chip's code gets the number of loaded orders; otherwise the counts
// are rebuilt from the loaded orders (a missing status counts under "").
void recount(StatusCounts &counts, const std::vector<Order_DetailPojo> &orders, const QString &tab,
             const QString &chipKey);
int shownCount(const StatusCounts &counts, const QString &chipKey, int loaded);

// Order number, and " (token)" when the token is not empty.
QString rowTitle(const Order_DetailPojo &order);
QString typeBadge(const Order_DetailPojo &order, Channel channel, const Tr &tr);
// The lock badge of a row: the OTP of the extra JSON, or for a zomato row
// without extra JSON the last four characters of the customer phone.
QString codeBadge(const Order_DetailPojo &order, const QString &typeBadgeText, const Decode &decode);
// Name and phone (a tab between); "" when the row shows none.
QString customerLine(const Order_DetailPojo &order, Channel channel, const QString &typeBadgeText);
// A channel order id cut before its last four characters (longer ids only).
std::pair<QString, QString> splitChannelId(const QString &id);
// The last day the advance-date picker offers: the day of today's date at
// the current hour plus 5.
QDate latestPickDate(const QDateTime &now);

// --- the delivery detail ---------------------------------------------------------
inline constexpr const char *kZeroDate = "0000-00-00 00:00:00";
bool hasDeliveryTime(const Order_DetailPojo &order);
QString headerTitle(const Order_DetailPojo &order, bool isPlatform, const Tr &tr);
QString detailOtp(const Order_DetailPojo &order, bool isPlatform, const QString &title, const Decode &decode);
struct Chip {
    QString labelKey;
    QString icon;
};
// The delivery / dine-in / take-away chip of a delivery type; none for "".
std::optional<Chip> channelChip(const OptText &deliveryType);

struct MetaCell {
    QString captionKey;
    QString value;
    bool emphasiseTail = false; // the last four characters stand out
};
std::vector<MetaCell> metaCells(const Order_DetailPojo &order, bool isPlatform);

struct Rider {
    QString status; // of the last entry
    QString phone;  // of the first entry
};
Rider riderOf(const OptText &riderStatus, const Decode &decode);

bool showsPrepBar(const Order_DetailPojo &order);
bool showsDeliveryBar(const Order_DetailPojo &order);
// The minute steps: plus adds 5; minus takes 5 only from a value above 5.
QString minutesPlus(const QString &minutes);
QString minutesMinus(const QString &minutes);

struct ActionButton {
    QString action;
    QString labelKey; // translated, or the fixed text when fixedLabel
    bool fixedLabel = false;
};
struct ActionRows {
    std::optional<ActionButton> deliveryTime;
    std::vector<ActionButton> printRow;
    std::vector<ActionButton> afterStatus; // after the status buttons on row 3
};
ActionRows actionRows(const Order_DetailPojo &order, bool isPlatform, const QString &businessType);
// "Invoice_" + the order number (or id) + ".pdf".
QString pdfFileName(const Order_DetailPojo &order);

// --- bill summaries ------------------------------------------------------------
struct SummaryRow {
    QString label;
    QString amount;     // an amount text (or the plain value when plainValue)
    QString note;       // a points row's line beneath the label
    bool pointRow = false;
    bool plainValue = false; // shown as it is, not as an amount
};
// The breakdown under the delivery detail's grand total.
std::vector<SummaryRow> breakdownRows(const Order_DetailPojo &order, const QString &roundingText, const Tr &tr,
                                      const Decode &decode);
std::vector<SummaryRow> splitRows(const Order_DetailPojo &order, const Tr &tr);
// The part payments, and the amount due after them (every part counted).
std::vector<SummaryRow> partRows(const Order_DetailPojo &order, const Tr &tr, const Decode &decode);
// The free-of-charge detail's summary.
std::vector<SummaryRow> focSummaryRows(const Order_DetailPojo &order, const Tr &tr, const Decode &decode);

// --- a customer's order history ------------------------------------------------
// The amount still due of a part-paid sale ("-2", "yes", a list of at least
// one payment), else none.
std::optional<double> custOrderDue(const CustOrderPojo &entry);

} // namespace deliveryorder

namespace updateorder {
// The lines the update-order screen offers: the order's lines without those
// already cancelled (status "3"), in order.
std::vector<OrderDetailPojo> filterItems(const Order_DetailPojo &order);
} // namespace updateorder
