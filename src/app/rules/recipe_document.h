#pragma once
// The rules of the recipe (raw-material) stock documents: recipe stock in,
// raw-material request, recipe consumption and recipe reconcile share the
// flat recipe list with its search, the merge of lines on item, date and
// unit, their bodies and success tests; the recipe quantity dialog's
// fields, starting entries and answered line; the two recipe rows' texts;
// and the item-wise recipe consumption of one finished item. No widgets.

#include "model/dish_pojo.h"
#include "model/stock_records.h"
#include "rules/stock_document.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace recipedoc {

enum class Doc { StockIn, Request, Consumption, Reconcile };

struct DocConfig {
    Doc doc;
    const char *screenName;
    const char *titleKey;
    const char *dialogMode;  // the ReceipeDialog mode of its lines
    const char *linesKey;
    Json (ReceipeStockPojo::*lineJson)() const;
    stockdoc::SuccessTest success; // of the plain send (stock in: without supplier)
    const char *successToast;      // "" for none
    bool reloadAfterSuccess;
};
const DocConfig &config(Doc doc);

// --- the item panel and lines ------------------------------------------------
bool nameMatches(const ReceipeStockPojo &item, const QString &q);
bool sameLine(const ReceipeStockPojo &a, const ReceipeStockPojo &b);
// Appends, or merges into the first equal line at the same price per quantity:
// quantities summed; the old line keeps its comment, custom unit and place.
size_t punchLine(std::vector<ReceipeStockPojo> &lines, const ReceipeStockPojo &line);

// --- bodies ----------------------------------------------------------------
Json documentBody(const DocConfig &cfg, const QString &restId, const QString &restUniqueId,
                  const std::vector<ReceipeStockPojo> &lines);
// Stock in; with a supplier it is a purchase order received at once.
Json stockInBody(const QString &restId, const QString &restUniqueId, const std::vector<ReceipeStockPojo> &lines,
                 const std::optional<stockdoc::SupplierPart> &supplier);
// A request to a supplier or a location, pending ("status" "1").
Json requestBody(const QString &restId, const QString &restUniqueId, const std::vector<ReceipeStockPojo> &lines,
                 const stockdoc::RequestPart &part);

// The stock-in confirmation: the message of each case (the rest as for items).
stockdoc::ConfirmForm stockInForm(stockdoc::StockInCase c);

// --- rows ---------------------------------------------------------------------
// The recipe item's stock: "in_stock" when it is counted in one unit, else
// "actual_stock"; two decimals, a blank, the purchased unit. A figure that is
// no number shows as "-".
QString itemStockText(const ReceipeStockPojo &item);
QString lineTitle(const ReceipeStockPojo &line);
QString lineValue(const ReceipeStockPojo &line);

} // namespace recipedoc

namespace recipedlg {

enum class Mode { Add, Minus, Reconcile };
std::optional<Mode> modeOf(const QString &text);

bool hasCustomUnits(const ReceipeStockPojo &item);

struct Fields {
    bool customUnit = false;
    bool date = false;
    bool price = false;
    bool unitChoice = false;
    bool usedUnitRadio = false;
    bool commentRequired = false;
};
Fields fieldsFor(Mode mode, const ReceipeStockPojo &item);

struct Entries {
    QString qty;
    std::optional<QDate> date;
    QString price;
    QString comment;
    QString selectedUnitId;
    std::optional<Json> customUnit;
};
Entries initialEntries(const ReceipeStockPojo &item, bool isEdit, const QDate &today);
ReceipeStockPojo buildLine(const ReceipeStockPojo &item, const Entries &e);

// "empty_qty" for a text that is no decimal number (empty, a lone point).
std::optional<QString> qtyError(const QString &text);
// A price may stay empty; anything else must be a decimal number.
std::optional<QString> priceError(const QString &text);
std::optional<QString> commentError(Mode mode, const QString &text);

QStringList customUnitTexts(const ReceipeStockPojo &item);
int customUnitIndex(const ReceipeStockPojo &item, const std::optional<Json> &chosen);

} // namespace recipedlg

namespace irconsumption {

// Name, barcode or product number contains q, all lower-cased.
bool matches(const DishPojo &item, const QString &q);
bool isWeight(const DishPojo &item);
// Modifiers are offered for an item not sold by weight with "preflag" "true".
bool offersModifiers(const DishPojo &item);

struct Choice {
    QString unitId;
    QString modifierIds;
};
// A weighed item: its chosen unit and no modifiers; any other: unit "0" and
// the ticked modifiers' ids joined by ",".
Choice choiceFor(const DishPojo &item, const QString &selectedUnitId, const std::vector<Pre> &modifiers);
// "empty_qty" for a quantity that is no decimal number (empty, a lone point).
std::optional<QString> qtyError(const QString &text);
// The modifiers a category lists, by their "pretype".
std::vector<size_t> modifiersOf(const ModifierCat &category, const std::vector<Pre> &modifiers);

} // namespace irconsumption
