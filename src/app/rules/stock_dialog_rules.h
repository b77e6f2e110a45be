#pragma once
// The rules of the stock quantity dialog: which fields a mode asks for, its
// title, when batch and expiry fields apply, the checks of the entries, the
// date ranges, and the line it answers. No widgets.

#include "model/stock_records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace stockdlg {

enum class Mode { Add, Request, Audit, Minus, Reconcile };
// "add", "request", "audit", "minus", "reconcile"; none for another text.
std::optional<Mode> modeOf(const QString &text);
QString modeText(Mode mode);

bool isWeight(const StockItemPojo &item);
bool hasCustomUnits(const StockItemPojo &item);

// Batch number and the two expiry dates: mode "add" only, and only when
// the outlet, the brand and the item all switch expiry on (any case).
bool expiryEnabled(Mode mode, const QString &stockExpiry, const QString &brandStockExpiry, const StockItemPojo &item);

struct Fields {
    bool customUnit = false;   // the secondary-unit drop-down
    bool date = false;
    bool unitChoice = false;   // purchased / used unit of a weighed item
    bool usedUnitRadio = false; // a second radio when the used unit differs
    bool totalPrice = false;
    bool batch = false;        // batch number, manufacturing and expiry date
    bool comment = false;
    bool commentRequired = false;
};
Fields fieldsFor(Mode mode, const StockItemPojo &item, bool expiryEnabled);

// The item's name, then a blank and its purchased unit (audit: the name).
QString title(const StockItemPojo &item, Mode mode);

// The checks of the entries; a translation key for what is wrong. A
// quantity must be a decimal number (decimaltext::isNumber); above zero,
// except for a count (audit, reconcile), which may be zero. A price is
// empty or a decimal number.
std::optional<QString> qtyError(Mode mode, const QString &text);
std::optional<QString> priceError(const QString &text);
std::optional<QString> commentError(Mode mode, const QString &text);

// The dates a picker offers for kind "date", "mfg_date" or "exp_date": from
// 1 January 2018; up to tomorrow, except an expiry date, which may lie
// anywhere ahead.
struct DateBounds {
    QDate first;
    QDate last;
};
DateBounds dateBounds(const QString &kind, const QDate &today);
QString dateText(const std::optional<QDate> &d); // "yyyy-MM-dd" or ""
std::optional<QDate> readDate(const OptText &text);

// A secondary unit as shown: its "unit_name", a hyphen, its "unit_value".
QString customUnitText(const Json &unit);
QStringList customUnitTexts(const StockItemPojo &item);
// The index of the chosen unit among the item's (matched by "id"), or -1.
int customUnitIndex(const StockItemPojo &item, const std::optional<Json> &chosen);

// What the dialog holds while it is open.
struct Entries {
    QString qty;
    std::optional<QDate> stockDate, mfgDate, expiryDate;
    QString totalPrice, batchNo, comment;
    QString selectedUnitId;
    std::optional<Json> customUnit;
};
// The entries a dialog opens with: a line's values when editing, else
// today's date and, for a weighed item, its purchased unit.
Entries initialEntries(const StockItemPojo &stockItem, bool isEdit, Mode mode, const QDate &today);
// The new line the dialog answers (never the record it was given).
StockItemPojo buildLine(const StockItemPojo &stockItem, Mode mode, const Entries &e);

} // namespace stockdlg
