#pragma once
// What the two item-label screens (TSPL barcode labels and ESC/POS price
// labels) share apart from their widgets: the content ticks and their
// settings, the barcode label format settings, the texts shown and printed,
// the date checks, and the catalogue refresh from the server.

#include "model/dish_pojo.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

class PrintFormat;
class QWidget;

namespace labelRules {

// The nine content ticks, in the screens' order.
enum Tick { Brand, Outlet, Category, Item, Price, Mrp, Saving, MfgDate, ExpDate, TickCount };
using Ticks = std::array<bool, TickCount>;
// The settings key of a tick under a prefix ("bc_chk_" or "ep_chk_").
QString tickKey(const QString &prefix, Tick t);
// On only when the stored value is exactly "1".
Ticks readTicks(const QString &prefix);

// The barcode label format (barcode_paperSize, barcode_dpi, barcode_gap,
// bc_columns and the bc_chk_ ticks).
struct BarcodeFormat {
    QString paperSize = QStringLiteral("50 x 25");
    int dpi = 203;
    double gap = 2;
    int columns = 1;
    Ticks ticks{};

    // itemPriceOnWhenMissing: the format form shows item and price on until saved.
    static BarcodeFormat load(bool itemPriceOnWhenMissing);
    // The thirteen keys at once.
    void save() const;
};

// An amount that is present, not blank and not a number equal to zero; a
// text that is no number counts.
bool hasValue(const OptText &amount);
// The name, and a tab and the barcode number when it has one.
QString itemText(const DishPojo &item);
// The code the till finds the item by: its barcode number, else its product
// number (trimmed; the stored text "null" is none); empty when it has neither.
QString scanCode(const DishPojo &item);
// scanCode, else the in-store EAN-13 code of the item id (which the till
// reads back to an item with neither, PluHelper::itemByCode).
QString barcodeOf(const DishPojo &item);
// dd/MM/yy.
QString dateText(const QDate &d);
// "MFG: <date>" and "EXP: <date>" for the ticked and set dates, joined by two blanks.
QString dateComment(const Ticks &ticks, const std::optional<QDate> &mfg, const std::optional<QDate> &exp);
// The message when a date tick is on without its date, else nothing.
std::optional<QString> dateProblem(const Ticks &ticks, const std::optional<QDate> &mfg, const std::optional<QDate> &exp);
// The copies field: empty is one copy; nothing when it is not a whole number of at least 1.
std::optional<int> copies(const QString &field);

struct Texts {
    QString brandName, outletName, category, currency;
};
// The content map of a print: the ticked values, always the barcode, the copies and the date comment.
QVariantMap printValues(const Ticks &ticks, const DishPojo &item, const Texts &texts, const PrintFormat &format,
                        int copies, const QString &dateComment);

// The item as it is stored now: a catalogue refresh since it was read may
// have changed its price or name. The copy given when it is no longer stored.
DishPojo storedNow(const QWidget *context, const DishPojo &item);

// Categories and items from the server; both replace the stored ones in one
// transaction once both replies are in. Shows the no-network message; other
// failures end silently. True when something was stored.
QCoro::Task<bool> refreshCatalogue(QWidget *context);

} // namespace labelRules
