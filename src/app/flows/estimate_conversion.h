#pragma once
// Turns a stored estimate into a sale: its lines go into the open billing
// screen's cart as a takeaway order outside estimate mode, and the
// estimate's id is remembered (SaleRouter::convertingEstimateId) so that
// the checkout that sells this cart marks the estimate converted. Giving
// the cart up (the billing screen clears it) forgets the id again.

#include "model/dish_order_pojo.h"
#include "model/order_records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace estimateConversion {

// The fixed message when no billing screen is open.
inline const QString kOpenBillingFirst = QStringLiteral("Please open the billing screen first.");

// One unit's price of a stored line: the line's price divided by its
// quantity (a whole or a decimal quantity); the price itself when the
// quantity is 0, negative or no number. As the shortest decimal text ("25",
// "100", "33.333333333333336").
QString unitPrice(const OptText &linePrice, const OptText &qty);

// The cart line of an estimate line: the line as it was quoted when the
// estimate kept it (savedLine); otherwise rebuilt, with the catalogue item
// (looked up by id) giving category, taxes, mrp and saving, units and
// modifiers; an item no longer in the catalogue gives a line without them. `context` is the
// screen the lookup is made for. A kept line's discounts come over to the
// till's discount rule now.
DishOrderPojo cartLine(const OrderDetailPojo &line, const QWidget *context = nullptr);
std::vector<DishOrderPojo> cartLines(const std::vector<OrderDetailPojo> &lines, const QWidget *context = nullptr);

// An estimate keeps each cart line as it was quoted: the line's saved form
// (batch, typed name, tax-free price, discounts), the discount rule its
// discounts are stated in and the price column it was rung up in, and, for a
// line of an offer, its key and when it was added, or for an offer's own line
// (free) the offer it came from too, as JSON text. The estimate's sale road
// writes it per line.
std::optional<QString> offerLineForm(const DishOrderPojo &line, bool free, bool discountWithoutTax,
                                     const QString &priceTag);
// The cart line kept in that form, its discounts carried over to the rule
// `nowWithoutTax` from the one it was quoted under; none for a form written
// without it.
std::optional<DishOrderPojo> savedLine(const OptText &form, bool nowWithoutTax);
// The price column a form says its line was rung up in; "" for none.
QString priceTagOf(const OptText &form);
// Gives a converted line back what offerLineForm kept; true when it is an
// offer's own line, which goes into OfferHelper's lines, not the cart.
bool restoreOfferLine(DishOrderPojo &line, const OptText &form);

enum class Outcome {
    NoBillingScreen, // the toast kOpenBillingFirst was shown; nothing changed
    NoLines,         // the estimate has no lines; nothing changed
    Declined,        // the cart held lines and the person kept them
    Converted,       // the cart holds the estimate; the routes above the first are closed
};

// The conversion of estimate `estimateId`, started over `context`. A cart
// that holds lines is replaced only after a yes to "txt_remove_all_items".
QCoro::Task<Outcome> convertToInvoice(QWidget *context, QString estimateId);

// The converted cart was given up: no sale will come from the estimate.
void forgetConversion();

} // namespace estimateConversion
