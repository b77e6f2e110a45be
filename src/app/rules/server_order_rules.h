#pragma once
// The rules of the outlet server's orders, without widgets: what the server
// order detail shows (title, chips, customer rows, the totals breakdown,
// part payments), which actions it offers, the outbox rewrite of an order
// taken on this device, the part-payment entry, the reorder into the cart,
// the order history list (durations, pay-mode filter, row colours and
// texts), the online order cards, the sale return and the update-order
// screen's totals and summed taxes.
//
// Fields compare as texts; a missing field is "".

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "model/record_rules.h"
#include "rules/delivery_order_rules.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class PrintFormat;

namespace serverorder {

using Tr = std::function<QString(const QString &)>;
using deliveryorder::SummaryRow;

// --- the detail's header ----------------------------------------------------------
// "_no" + " #" + number, "(token)" directly after it, " (E-Invoice)".
QString headerTitle(const Order_DetailPojo &order, const Tr &tr);
bool isPlatform(const Order_DetailPojo &order, const QStringList &platformTypes);

struct HeaderChip {
    QString name; // "type", "table", "payment", "salesman", "people", "channel"
    QString text;
    QString icon; // Material icon name, "" for none
};
std::vector<HeaderChip> headerChips(const Order_DetailPojo &order, const QStringList &platformTypes, const Tr &tr);

// The status badge's colour: red for "4", green for "1", else the base colour.
QColor statusColor(const QString &status);

struct InfoRow {
    QString name; // "driver", "customer", "phone", "start", "end", "address"
    QString icon;
    QString labelKey;
    QString value;
};
std::vector<InfoRow> customerRows(const Order_DetailPojo &order);
bool hasCustomerInfo(const Order_DetailPojo &order);

// The bill discount percentage of the order's discount object, when it
// holds one that reads as a number.
std::optional<double> billDiscountPer(const Order_DetailPojo &order);

// The breakdown under the grand total, in its order (amount texts
// unformatted; the screen formats them).
std::vector<SummaryRow> breakdownRows(const Order_DetailPojo &order, const QString &roundingText, const Tr &tr);

// Whether the part-payment block shows: pay mode "-2", a part list, not cancelled.
bool showsParts(const Order_DetailPojo &order);
// The sum of the recorded parts (0 when the list does not read).
double paidPartsTotal(const Order_DetailPojo &order);

// --- the actions -------------------------------------------------------------------
struct DetailSettings {
    bool cashPrinter = false;
    bool kitchenPrinter = false;
    bool pcatKitchen = false;
    bool reprintKotRestrict = false;
    bool reprintBillRestrict = false;
    bool allowUpdateOrder = false;
    bool smsAvailable = false;
    bool tarvellon = false; // the per-client switch OutletHelper.checktarvellon
    QString businessType;
};

struct ActionButton {
    QString action;
    QString label; // a translation key, or the text itself when fixedLabel
    bool fixedLabel = false;
    bool red = false;
};
struct ActionSheet {
    std::vector<ActionButton> first;
    std::vector<ActionButton> print;
    std::vector<ActionButton> share;
};
bool showsPrint(const DetailSettings &s);
// Paid in full: not unpaid, free or on credit (ordertext::paidNothing) and, when paid in parts, with no
// balance open (the flag "yes", or parts short of the grand total). Only
// such a bill offers Return / Refund, so no refund exceeds what was paid.
bool paidInFull(const Order_DetailPojo &order);
bool showsCompletePayment(const Order_DetailPojo &order);
// The action bar's buttons before the more-options button.
std::vector<ActionButton> barButtons(const Order_DetailPojo &order, const DetailSettings &s);
ActionSheet actionSheet(const Order_DetailPojo &order, const QStringList &platformTypes, const DetailSettings &s);
// A group laid out two a row (an odd last button alone).
std::vector<std::vector<ActionButton>> gridRows(const std::vector<ActionButton> &group);

// The cancel of an order of an earlier day is refused while the setting
// cancel_previous_date_orders_status is "disable".
bool cancelRestricted(const Order_DetailPojo &order, const QString &setting, const QDate &today);
// The order as the server has it now differs from the copy an action was
// about to work from: its status, what was paid on it (payment status, pay
// mode, parts), its grand total or its lines. Members the copy does not
// carry are not compared.
bool changedElsewhere(const Order_DetailPojo &seen, const Order_DetailPojo &now);
// The update may start: no part payments and no split parts.
bool canUpdate(const Order_DetailPojo &order);

// --- the outbox row of an order taken on this device ----------------------------
struct OutboxKey {
    QString orderNo;
    QString restId;
    QString restUniqId;
    std::optional<QString> orderTime; // the cancel also compares the time
};
// Whether stored order JSON is the order's: its "order_no" equal to the
// order's (the member itself, not a text containing it), and the outlet's ids.
bool outboxMatches(const Json &orderData, const OutboxKey &key);
// Sets the members of the matching row's order JSON and stores the row.
// False when there is no such row (nothing changed).
bool rewriteOutbox(const OutboxKey &key, const Json &members);
// The same, changing the matching row's order JSON with `edit`.
bool rewriteOutbox(const OutboxKey &key, const std::function<void(Json &)> &edit);
// The cancel touches the outbox only for a take-away or dine-in order
// without table: the stored order type is the English text of the type.
bool cancelTouchesOutbox(const Order_DetailPojo &order, const QString &englishTakeAway, const QString &englishDineIn);
// The key of the outbox row of an order taken on this device (this
// outlet's ids from the settings; withTime also compares the order time).
OutboxKey outboxKeyOf(const Order_DetailPojo &order, bool withTime);
// After the server cancelled an order: its stored copy, when this device
// took it, is marked cancelled ("4"), so no summary counts it as a sale.
bool storeCancel(const Order_DetailPojo &order);
// After the server accepted an update (`payload` as sent to
// "update_order"): the stored copy drops the lines taken out and carries
// the new totals, discount, rounding and taxes.
bool storeUpdate(const Order_DetailPojo &order, const Json &payload);
// The outbox order JSON after such an update (storeUpdate's edit).
void applyUpdate(Json &orderData, const Order_DetailPojo &order, const Json &payload);

// The order as it stands after an accepted update (`payload` as sent to
// "update_order") of an order whose `returned` units went back before: less
// those units, without the lines taken out (or cancelled before), at the new
// totals less what the returns gave back of the lines it keeps, at the
// outlet's decimals. The bill that loyalty programmes hear of.
Order_DetailPojo remainingAfterUpdate(const Order_DetailPojo &order, const Json &payload,
                                      const std::map<QString, int> &returned = {});
// Only the order's lines named by their ids (the lines an update takes out).
Order_DetailPojo onlyLines(const Order_DetailPojo &order, const QStringList &lineIds);
// The order as it stands after its returns (`returned`: units by dish id,
// counted against a dish's lines in order): each line less its returned
// units, fully returned lines dropped, the grand total less what the
// returns gave back; its figures at the outlet's decimals.
Order_DetailPojo remainingAfterReturns(const Order_DetailPojo &order, const std::map<QString, int> &returned);

// The order's lines that go back to stock after a cancel: those not
// cancelled already (line status "3" went back when it was cancelled).
void dropCancelledLines(SendOrderPojo &record);

// The part-payment list after completing a part-paid order, the new part
// with its terminal transaction when one paid it; none when the stored list
// does not decode to a JSON list.
std::optional<QString> completedPartList(const Order_DetailPojo &order, const PaymentMode &mode,
                                         const QString &amount, const QString &paidAt,
                                         const std::optional<QString> &txnId = std::nullopt);

// The lines handed to the sale return: those not cancelled (status "3"),
// each priced per unit at its share of what was paid (its amount after its
// discount, scaled by ordertext::goodsShare), so a whole return never
// gives back more than the bill took.
std::vector<std::map<QString, QString>> returnableLines(const Order_DetailPojo &order);

// --- reorder -------------------------------------------------------------------------
using DishLookup = std::function<std::optional<DishPojo>(const QString &dishId)>;
struct Reorder {
    std::vector<DishOrderPojo> items;
    std::vector<int64_t> ids;
};
// A stored line's own discount, in the form `amount` gives: what it was
// given less the bill discount's share of its price, that share rounded by
// `amount` as the bill rounded it (rounding only what is left would turn a
// half the other way). A line the bill discount did not cover (an item
// outside it, an offer's line) took no share, so the result never goes
// below zero, which would charge the line above its price.
// The share is of the price the line's discount is stated on (without tax
// when the line, else this till, states it so).
QString ownDiscount(const OrderDetailPojo &stored, double billDiscountPer, const std::function<QString(double)> &amount);
// A cart line made from a stored order line takes own (its own discount
// total over units, stated by the stored line's rule, or by this till's when
// inTillRule) so that a unit added with + takes what each stored unit took:
// the line's per-unit amount, else an offer line's equal share per unit,
// else its percent (percentText) of the unit price it was stated on; then
// all of it carried over to this till's rule. Call it once the cart line
// has its prices.
void takeStoredDiscount(DishOrderPojo &cartLine, const OrderDetailPojo &stored, const OptText &own, double units,
                        bool inTillRule, const std::function<QString(double)> &percentText);
// The discount per unit a cart line takes from a server order line: its
// "discount_amount", the item's own discount per unit (the line's
// "discount" holds what it took with the bill's share). 0 or absent is none,
// so the line's own percent is what + and - carry.
QString unitDiscountOf(const OrderDetailPojo &line);
// One order line as a fresh cart line; none for the free item of a
// buy-one-get-one offer and for an item the catalogue no longer has. The
// cart line keeps the line's own discount, without the bill discount's share.
std::optional<DishOrderPojo> reorderLine(const OrderDetailPojo &line, double billDiscountPer, const PrintFormat &format,
                                         const DishLookup &lookup);
// The lines taken out of the order (status "3") are left out.
Reorder reorder(const Order_DetailPojo &order, double billDiscountPer, const PrintFormat &format, const DishLookup &lookup);

} // namespace serverorder

namespace orderhistory {

using Tr = std::function<QString(const QString &)>;

// The duration keys: "today" only for the per-client switch; English texts.
QStringList durationKeys(bool tarvellon);
// "This Month" -> "this_month".
QString durationValue(const QString &duration);

// The pay-mode filter: "all", the stored types, "partial", "split" when on;
// empty when there are no stored types.
std::vector<PaymentMode> paymentModes(const std::vector<PaymentMode> &stored, bool splitOn, const QString &allName,
                                      const QString &partialName, const QString &splitName);

struct Request {
    QString endpoint; // "get_all_orders" or "payment_mode_wise_orders"
    std::optional<QString> duration;
    std::optional<QString> dateParam;
    std::optional<QString> payMode;
};
Request request(bool dateWise, const QDate &date, const QString &duration, const std::optional<PaymentMode> &mode);

// The colour of a payment-mode name.
QColor paymentColor(const QString &name);
inline constexpr QRgb kCancelledRed = 0xFFE57373;
inline constexpr QRgb kGrey = 0xFF9E9E9E;

// A row shows for the search text.
bool rowMatches(const OrderListPojo &row, const QString &search);
QString rowHeading(const OrderListPojo &row, bool displayTokenOn);
QString typeText(const OrderListPojo &row, const QString &businessType, const QStringList &platformTypes,
                 const Tr &tr);
QString customerText(const OrderListPojo &row);

} // namespace orderhistory

namespace onlineorders {

using Tr = std::function<QString(const QString &)>;

struct StatusChip {
    QString key;
    QString label;
    int count = 0;
    QColor color;
};
// "All" and one chip per status of the loaded orders, in the order 6, 1, 7, 5, 2, 3, 4.
std::vector<StatusChip> statusChips(const std::vector<Order_DetailPojo> &orders, const Tr &statusText);
std::vector<Order_DetailPojo> filtered(const std::vector<Order_DetailPojo> &orders, const QString &statusFilter);

int columns(double availableWidth, bool portrait, int maxColumns);
bool isWide(bool portrait, double width);
double paneWidth(double width);

QString cardTitle(const Order_DetailPojo &order, const QStringList &platformTypes);
QString otpBadge(const Order_DetailPojo &order, const deliveryorder::Decode &decode);
QString sourceChip(const Order_DetailPojo &order, const QStringList &platformTypes, const Tr &tr);
std::optional<deliveryorder::Chip> deliveryChip(const OptText &deliveryType);
QString customerLine(const Order_DetailPojo &order);
QStringList itemLines(const Order_DetailPojo &order);
QString moreLine(const Order_DetailPojo &order, const Tr &tr);
QString noteLine(const Order_DetailPojo &order);
bool showsPrepStepper(const Order_DetailPojo &order);

} // namespace onlineorders

namespace salereturn {

struct Line {
    QString dishId, dishName, price, maxQty;
};
Line lineOf(const std::map<QString, QString> &m);
int sold(const Line &line);
double price(const Line &line);
// Units of the line's dish returned so far; the one count the return screen
// and the order detail both read.
int returnedOf(const Line &line, const std::map<QString, int> &returned);
int remaining(const Line &line, const std::map<QString, int> &returned);
// Units back on each of the lines, a dish's count spread over its lines,
// the dearest first; the one split every road of a return reads.
std::vector<int> returnedPerLine(const std::vector<Line> &lines, const std::map<QString, int> &returned);
// The units picked for return, a dish's count moved onto its dearest lines
// still open, as every later road will count them; never past what is left.
std::vector<int> fitPicks(const std::vector<Line> &lines, const std::map<QString, int> &returned,
                          const std::vector<int> &picked);
// Whether the order's open lines came back: none, some or every unit.
enum class Mark { None, Part, All };
Mark mark(const std::vector<Line> &lines, const std::map<QString, int> &returned);
// "Returned" or "Partly returned"; empty for none.
QString markText(Mark m);
// "Rice: 1 of 2 returned", one a line that has units back.
QStringList returnedRows(const std::vector<Line> &lines, const std::map<QString, int> &returned);
// The "returned" map of a get_order_returns reply.
std::map<QString, int> returnedSoFar(const Json &reply);
// `money` writes a price in the outlet's form.
QString subtitle(const Line &line, const std::map<QString, int> &returned, const std::function<QString(double)> &money);


double refundTotal(const std::vector<Line> &lines, const std::vector<int> &qty);
Json returnedLines(const std::vector<Line> &lines, const std::vector<int> &qty);
QString modeText(const QString &mode);

} // namespace salereturn

namespace updateorder {

struct Totals {
    double grand = 0;
    double sub = 0;
    double itemDisc = 0;
    std::optional<QString> offerIds;
};
// The totals of the lines shown that are not ticked.
Totals cal(const std::vector<OrderDetailPojo> &shown, const QStringList &ticked);
// The taxes of the lines not ticked, summed by tax id (or name and rate).
std::vector<Tax> taxCal(const std::vector<OrderDetailPojo> &shown, const QStringList &ticked);

} // namespace updateorder
