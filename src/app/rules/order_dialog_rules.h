#pragma once
// The small rules of the order dialogs, apart from their widgets: the tip,
// the delivery and preparation times, the dispatch choice, the package
// picker's counts, the e-mail check, the payment-mode icon and grid, and the
// out-of-stock marking.

#include "model/dish_order_pojo.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/order_records.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace orderdlg {

// --- tip ---------------------------------------------------------------------------
inline constexpr int kTipNone = -1;   // nothing chosen yet
inline constexpr int kTipZero = 0;    // no tip
inline constexpr int kTipCustom = -2; // a typed amount
struct Tip {
    double base = 0;    // the grand total, or the subtotal before taxes
    double amount = 0;
    double percent = 0;
    double payable = 0;
};
// Tips on the subtotal when the preference is "calculate_tip_before_taxes".
double tipBase(double grandTotal, double subtotal, const QString &preference);
// The tip of a choice; a custom text that is empty or holds no number is
// no tip, and a tip base of 0 gives a percentage of 0.
Tip tipFor(int choice, const QString &customText, double grandTotal, double base);

// --- delivery and preparation times ----------------------------------------------------
// now cut to the whole minute plus the minutes.
QDateTime presetTime(const QDateTime &now, int minutes);
// A picked clock time on the held time's day; nothing unless it is later than now.
std::optional<QDateTime> pickedTime(const QDateTime &held, int hour, int minute, const QDateTime &now);
// What the preparation time dialog answers on Submit: the chosen minutes,
// the typed minutes for the custom row; nothing when no row was chosen.
std::optional<QString> preparationAnswer(int chosen, const QString &typed);

// --- dispatch ----------------------------------------------------------------------
struct DispatchStart {
    bool selfChosen = false;
    bool choiceShown = true;
    bool selfOffered = true; // the "txt_self" choice is in the row
};
DispatchStart dispatchStart(const Order_DetailPojo &order, bool driversEmpty);
bool sameDriver(const Waiter &a, const Waiter &b);

// --- package picker -----------------------------------------------------------------
// Of the cart lines that carry a package id and an order detail id, the
// quantities (as whole numbers) of this item of this package.
int packageQtyInCart(const std::vector<DishOrderPojo> &cart, const QString &itemId, const QString &packageId);
// The most that line `index` of the cart may hold when it is a package line:
// what the package has left (its maxQty) less what the cart's other lines of
// the same item and package take. None for a line of no package.
std::optional<int> packageLineRoom(const std::vector<DishOrderPojo> &cart, size_t index, const DishOrderPojo &line);
// A whole number of a package value (number or text); 0 when it holds none.
int wholeOf(const Json &value);
// The cart line of one picked package row.
DishOrderPojo packageLine(const Json &row, const Json &package, const std::optional<DishPojo> &item,
                          qint64 addedMs);

// --- e-mail -------------------------------------------------------------------------
// The translation key of the error, or nothing when the address is valid.
std::optional<QString> emailError(const QString &text);

// --- payment modes ---------------------------------------------------------------------
// The icon of a mode by its name (Material icon names). ledgerModes: credit
// notes and RNPL get their own ("book"), as the payment dialog lists them.
QString modeIcon(const std::optional<QString> &name, bool ledgerModes = false);
// The number of card columns for a window size.
int modeColumns(QSize window);

// --- out-of-stock lines ------------------------------------------------------------------
bool isMarked(const std::vector<OrderDetailPojo> &marked, const OrderDetailPojo &line);
// A tap: unmarks the marked line with the same id, or marks the line at the end.
void toggleMarked(std::vector<OrderDetailPojo> &marked, const OrderDetailPojo &line);

} // namespace orderdlg
