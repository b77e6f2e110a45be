#pragma once
// The rules of a stock transfer to another outlet of the brand, for items
// and for recipe items alike: which items a search lists and a scan finds,
// how a new line merges into an equal one, the total, the request body, the
// slip that is printed, what a reply means, and the quantity dialog's
// choices (batch tracking, the unit, the chosen batch, the line it answers).
// No widgets.

#include "model/stock_records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace stocktransfer {

bool isWeight(const ItemPojo &item);

// --- the item pane -----------------------------------------------------------
// The item's name contains q, both lower-cased; an empty q lists every item.
bool nameMatches(const ItemPojo &item, const QString &q);
// The first item whose barcode equals the code exactly; none for "".
std::optional<ItemPojo> itemWithBarcode(const std::vector<ItemPojo> &items, const QString &code);

// --- lines -------------------------------------------------------------------
// Same item, batch and unit (an absent batch or unit equals an empty one).
bool sameLine(const ItemPojo &a, const ItemPojo &b);
// Appends the line, or adds its quantity to the first equal one (which
// keeps its other fields). Returns the line's index.
size_t punchStockItem(std::vector<ItemPojo> &lines, const ItemPojo &line);
// A line's dialog stays open while a scan may add to that very line (through
// a dialog of its own). Where the line the dialog opened on (`opened`, at
// `index`) is when it closes: still there while it is the same line, else
// the first equal one; none when it is gone.
std::optional<size_t> lineNow(const std::vector<ItemPojo> &lines, size_t index, const ItemPojo &opened);
// The dialog's answer applied to the line as it is now: the quantity added
// to it since it was opened stays on top of the edit.
ItemPojo editedLine(const ItemPojo &opened, const ItemPojo &now, const ItemPojo &edited);
// What is left of the line when the dialog's delete takes what it showed:
// the quantity merged into it since it was opened; none when nothing was.
std::optional<ItemPojo> lineLeft(const ItemPojo &opened, const ItemPojo &now);
double totalQty(const std::vector<ItemPojo> &lines);

// --- sending -----------------------------------------------------------------
Json body(const QString &fromOutletId, const QString &toOutletId, const QString &comment, const QString &consume,
          const std::vector<ItemPojo> &lines);
// The map the "t_stock" slip is printed from.
Json slip(const QString &fromOutletName, const QString &toOutletName, const QString &comment,
          const std::vector<ItemPojo> &lines);

struct Outcome {
    enum class Kind {
        Stored,  // "status" 200: the toast, then a fresh screen
        Refused, // a message to show, then a fresh screen
        Kept,    // nothing more: the lines stay for another try
    } kind = Kind::Kept;
    QString message;
};
Outcome outcome(const Json &reply);

// --- the quantity dialog -------------------------------------------------------
// Batches count only when the outlet's and the brand's expiry switch and the
// item's own are all "on", in any letter case.
bool batchTracking(const QString &stockExpiry, const QString &brandStockExpiry, const ItemPojo &item);
// The unit choice is shown for an item with a purchased unit; the second
// radio when its used unit differs.
bool showsUnitChoice(const ItemPojo &item);
bool showsUsedUnit(const ItemPojo &item);
// The line carries a unit: the item is sold by weight or shows the choice.
bool takesUnit(const ItemPojo &item);
// The unit chosen when the dialog opens: the edited line's own, else the
// purchased unit; "" for an item that takes no unit.
QString initialUnitId(const ItemPojo &item, bool isEdit);
// The index of the batch chosen when the batches arrive: the edited line's
// own batch when still listed, else the first; none for no batches.
std::optional<size_t> initialBatch(const Json &batches, const ItemPojo &item, bool isEdit);
// "batch_no", "-", "quantity" and, for a weighed item, the used unit (B12-40kg).
QString batchText(const Json &entry, const QString &unitSuffix);
// The used unit's name for a weighed item, else "".
QString batchSuffix(const ItemPojo &item);
// The dialog's title: the name, a blank and the purchased unit when it has one.
QString title(const ItemPojo &item);
// "empty_qty" for a text that is no decimal number (empty, a lone point).
std::optional<QString> qtyError(const QString &text);
// The line the dialog answers: a new record, never the one it was given;
// for an item that takes a unit, the ticked one's id and name.
ItemPojo buildLine(const ItemPojo &item, const QString &qty, const QString &selectedUnitId,
                   const std::optional<Json> &batch);

// --- the confirmation ----------------------------------------------------------
// "yes" when the transfer consumes raw-material inventory, else "no".
QString consumeText(bool consume);

} // namespace stocktransfer
