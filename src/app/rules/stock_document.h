#pragma once
// The rules the stock-document screens share (stock in, stock request,
// audit, consumption, reconcile): which items a search shows, how a new line
// merges into an equal one, the total quantity, the line a scanned code
// adds, the request bodies, what counts as success, and the steps the
// stock-in and request screens take before they send. No widgets.
//
// Quantities travel as texts; sums are read as doubles, rounded to nine
// decimals and written as the shortest text that reads back the same, a
// whole number with ".0" (5 and 3 give "8.0", 0.1 and 0.2 give "0.3").

#include "model/stock_records.h"

#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace stockdoc {

enum class Doc { StockIn, Request, Audit, Consumption, Reconcile };

// The reply member and number a document's send is stored with.
enum class SuccessTest { Status200, Success1, Success200 };

// What a document screen is made of; the screens differ only here and in the
// confirmation before sending (stock in, request).
struct DocConfig {
    Doc doc;
    const char *screenName; // the screen's class (and objectName)
    const char *titleKey;
    const char *dialogMode; // the StockDialog mode of its lines
    bool scanning;          // keyboard-wedge listener and camera icon
    bool hideStock;         // item rows without the stock figure
    bool filterInsideCategory; // false: a shown category lists every item
    bool totalRow;
    bool confirmFirst;      // a confirmation dialog before the send
    const char *linesKey;   // the member the lines go under
    Json (StockItemPojo::*lineJson)() const;
    bool sendsRestUniqueId;
    SuccessTest success;
    const char *successToast; // "" for none
    bool reloadAfterSuccess;
    // The request (progress dialog and the 101/102 toasts over `context`).
    QCoro::Task<Json> (*send)(Json body, QWidget *context);
};
const DocConfig &config(Doc doc);

// --- the item panel --------------------------------------------------------
// True when the item's name, barcode or product number contains q, ignoring
// case; an empty q matches every item.
bool itemMatches(const StockItemPojo &item, const QString &q);
// A category is shown for an empty q, when its name contains q, or when any
// of its items matches.
bool categoryShown(const CatInventoryPojo &category, const QString &q);
// The items a category row lists for q, in the category's order.
std::vector<StockItemPojo> rowItems(const CatInventoryPojo &category, const QString &q);
// The stock figure of an item row: "" when hidden; else the stock with two
// decimals when it reads as a number, then a blank and the purchased unit
// when it has one.
QString stockText(const StockItemPojo &item, bool hideStock);

// --- lines -----------------------------------------------------------------
// A quantity text as a number; one that is not a number counts as 0.
double quantityOf(const OptText &qty);
// The sum of two quantities, written as the screens write every sum.
QString quantitySum(const OptText &a, const OptText &b);
// What a quantity gained from `then` to `now`, rounded as the sums are.
double quantityGained(const OptText &then, const OptText &now);
// The total of the lines.
double totalQty(const std::vector<StockItemPojo> &lines);
// A quantity with at least one fractional digit ("0.0", "3.0", "2.5").
QString quantityText(double qty);
// Two lines are one when item, date, unit, secondary unit and batch (number,
// manufacturing and expiry dates) are equal: a quantity in boxes and one in
// pieces, or two batches, never add up.
bool sameLine(const StockItemPojo &a, const StockItemPojo &b);
// Whether two lines name the same secondary ("custom") unit, by its id; no
// unit chosen on both counts as the same.
bool sameCustomUnit(const std::optional<Json> &a, const std::optional<Json> &b);
// The sum of two total prices; an empty or zero one adds nothing and leaves
// the other as typed (two empty stay empty).
OptText priceSum(const OptText &a, const OptText &b);
// Adds a line, or merges it into the first equal one: the quantities and the
// total prices are summed. Returns the line's index.
size_t punchStockItem(std::vector<StockItemPojo> &lines, const StockItemPojo &line);

// A line's dialog stays open while scans go on: one may merge into that very
// line. Where the line the dialog opened on (`opened`, at `index`) is when it
// closes: still there while it is the same line, else the first equal one;
// none when it is gone.
std::optional<size_t> lineNow(const std::vector<StockItemPojo> &lines, size_t index, const StockItemPojo &opened);
// The dialog's answer applied to the line as it is now: the quantity and
// total price merged into it since it was opened stay on top of the edit.
StockItemPojo editedLine(const StockItemPojo &opened, const StockItemPojo &now, const StockItemPojo &edited);
// What is left of the line when the dialog's delete takes what it showed:
// the quantity and total price merged into it since it was opened; none
// when nothing was.
std::optional<StockItemPojo> lineLeft(const StockItemPojo &opened, const StockItemPojo &now);

// --- scanned codes ---------------------------------------------------------
// Every item of every category whose barcode equals the code (none for "").
std::vector<StockItemPojo> itemsWithBarcode(const std::vector<CatInventoryPojo> &categories, const QString &code);
// The line a scan adds: one of the item, undated, priced 0, counted in the
// purchased unit for a weighed item.
StockItemPojo scanLine(const StockItemPojo &item);
// The audit's count of one: id, name, product number and "1" only.
StockItemPojo auditScanLine(const StockItemPojo &item);
// Whether an audit can name the item to the server (a product number, else
// its item id).
bool auditIdentifiable(const StockItemPojo &item);

// --- bodies ----------------------------------------------------------------
// The purchase-order members of a stock-in with a supplier.
struct SupplierPart {
    QString note;
    QString shippingAddress;
    QString supplierId;
    QDate today;
};
// Throws std::invalid_argument when a line's price cannot be divided by its
// quantity (see StockItemPojo::addStockJson).
Json stockInBody(const QString &restId, const std::vector<StockItemPojo> &lines,
                 const std::optional<SupplierPart> &supplier);

struct RequestPart {
    QString note;
    QString shippingAddress;
    QString sendTo;  // "supplier" asks a supplier, anything else a location
    QString partyId; // the supplier's or the location's id
    QDate today;
};
Json requestBody(const QString &restId, const std::vector<StockItemPojo> &lines, const RequestPart &part);

// The audit, consumption and reconcile bodies, by their configuration.
Json documentBody(const DocConfig &cfg, const QString &restId, const QString &restUniqueId,
                  const std::vector<StockItemPojo> &lines);

// A member of a picked entry as text ("" when absent).
QString memberText(const Json &entry, const char *key);

// A reply map whose member holds exactly that number.
bool isSuccess(const Json &reply, SuccessTest test);

// --- stock in: the confirmation before sending -----------------------------
// The note is asked for only where it is sent: with a chosen supplier.
enum class StockInCase {
    NoSuppliers = 1,  // the supplier list is loaded and empty
    PickSupplier = 2, // suppliers on file, none chosen
    WithNote = 3,     // a supplier chosen
    NoList = 4,       // no list (yet) and none chosen: "yes" only loads it
};
struct ConfirmForm {
    QString messageKey;
    bool showNote;
    QString noLabelKey;
};
StockInCase stockInCase(const std::optional<Json> &suppliers, bool supplierChosen);
ConfirmForm stockInForm(StockInCase c);

enum class Answer { Yes, No, Closed };
enum class StockInStep {
    SendPlain,        // a stock-in without supplier, empty note
    LoadAndPick,      // load the suppliers, then open the picker; nothing sent
    SendWithSupplier, // the purchase order with the typed note
    Nothing,
};
StockInStep stockInAnswer(StockInCase c, Answer answer, bool supplierChosen);

// --- stock request: the "done" button --------------------------------------
enum class RequestStep { FillData, EmptySupplier, EmptyLocation, LoadSuppliers, LoadLocations, OpenPicker, Confirm };
// `list` is the supplier list on the supplier side, else the location list.
RequestStep requestDone(bool hasLines, bool toSupplier, const std::optional<Json> &list, bool partyChosen);

} // namespace stockdoc
