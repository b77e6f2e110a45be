/*
 * Turns raw-material stock lines into request bodies, row texts and dialog values, and works out
 * the unit and modifiers for consuming one finished item. What differs between the four documents
 * is held as data: config() picks a constant row, and documentBody() writes the lines under that
 * row's key with that row's member function, so stockInBody() and requestBody() only add their own
 * fields. In the dialog part, initialEntries() and buildLine() are counterparts, and the line that
 * buildLine() gives can be merged into a list by punchLine(). Checks answer with a message key, or
 * with nullopt when the input is accepted.
 */
#include "rules/recipe_document.h"

#include "helper/decimal_text.h"
#include "rules/stock_dialog_rules.h"

namespace {

bool filled(const OptText &v) { return v && !v->isEmpty(); }
// Makes an absent text compare equal to an empty one, so two lines that both lack a unit id still
// match.
QString orEmpty(const OptText &v) { return v.value_or(QString()); }

Json lineList(const std::vector<ReceipeStockPojo> &lines, Json (ReceipeStockPojo::*lineJson)() const)
{
    // Starting from an array makes an empty document send [] instead of null.
    Json list = Json::array();
    for (const ReceipeStockPojo &l : lines) list.push_back((l.*lineJson)());
    return list;
}

Json opening(const QString &restId, const QString &restUniqueId)
{
    Json b = Json::object();
    b["restaurant_id"] = rec::j(restId);
    b["rest_unique_id"] = rec::j(restUniqueId);
    return b;
}

} // namespace

namespace recipedoc {

// The rows are function-local statics, so the returned reference stays valid and callers may keep
// it. Their values are positional and must follow the member order of DocConfig.
const DocConfig &config(Doc doc)
{
    using stockdoc::SuccessTest;
    static const DocConfig kStockIn{Doc::StockIn,          "AddRecipeScreen",
                                    "item_recipe_stock",   "add",
                                    "recipe_stock_purchase", &ReceipeStockPojo::addRecipeJson,
                                    SuccessTest::Success200, "txt_add_success",
                                    true};
    static const DocConfig kRequest{Doc::Request,           "RequestRawMaterialScreen",
                                    "recipe_stock_request", "add",
                                    "recipe_stock_purchase", &ReceipeStockPojo::addRecipeJson,
                                    SuccessTest::Status200, "request_sent",
                                    false};
    static const DocConfig kConsumption{Doc::Consumption,            "RecipeConsumptionScreen",
                                        "Recipe_Stock_Consumption",  "minus",
                                        "damage_minus_recipe_stock", &ReceipeStockPojo::minusRecipeJson,
                                        SuccessTest::Success1,       "",
                                        true};
    static const DocConfig kReconcile{Doc::Reconcile,          "ReconcileRecipeScreen",
                                      "reconcile_recipe_stock", "reconcile",
                                      "reconcile_stock",        &ReceipeStockPojo::reconcileRecipeJson,
                                      SuccessTest::Status200,   "reconcile_success",
                                      true};
    switch (doc) {
    case Doc::StockIn: return kStockIn;
    case Doc::Request: return kRequest;
    case Doc::Consumption: return kConsumption;
    case Doc::Reconcile: return kReconcile;
    }
    // Reached only by a value outside the enumerators, such as a cast integer, because a reference
    // must still be returned.
    return kStockIn;
}

bool nameMatches(const ReceipeStockPojo &item, const QString &q)
{
    // An empty query also lists items without a name; any other query leaves them out. The query
    // is not trimmed.
    if (q.isEmpty()) return true;
    return item.recipeItemName && item.recipeItemName->toLower().contains(q.toLower());
}

// Dates are compared as text, so one day written in two formats makes two lines. The price is not
// part of this test; punchLine() checks it separately.
bool sameLine(const ReceipeStockPojo &a, const ReceipeStockPojo &b)
{
    // Quantities in different secondary units never add up.
    return orEmpty(a.recipeItemId) == orEmpty(b.recipeItemId) && orEmpty(a.stockDate) == orEmpty(b.stockDate) &&
           orEmpty(a.unitId) == orEmpty(b.unitId) && stockdoc::sameCustomUnit(a.customUnit, b.customUnit);
}

// Returns the index of the line that took the quantity. With one line of item A at price 10,
// punching A again at 10 adds to it and returns 0, while punching A at 12 appends a line and
// returns 1.
size_t punchLine(std::vector<ReceipeStockPojo> &lines, const ReceipeStockPojo &line)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // A price is per quantity: two purchases at different prices stay two
        // lines, so the document keeps the value of what was bought.
        if (!sameLine(lines[i], line) || stockdoc::quantityOf(lines[i].price) != stockdoc::quantityOf(line.price))
            continue;
        lines[i].addStock = stockdoc::quantitySum(lines[i].addStock, line.addStock);
        return i;
    }
    lines.push_back(line);
    return lines.size() - 1;
}

Json documentBody(const DocConfig &cfg, const QString &restId, const QString &restUniqueId,
                  const std::vector<ReceipeStockPojo> &lines)
{
    Json b = opening(restId, restUniqueId);
    // Stock in writes addRecipeJson entries under "recipe_stock_purchase", for example, and
    // reconcile writes reconcileRecipeJson entries under "reconcile_stock".
    b[cfg.linesKey] = lineList(lines, cfg.lineJson);
    return b;
}

Json stockInBody(const QString &restId, const QString &restUniqueId, const std::vector<ReceipeStockPojo> &lines,
                 const std::optional<stockdoc::SupplierPart> &supplier)
{
    Json b = documentBody(config(Doc::StockIn), restId, restUniqueId, lines);
    // Without a supplier these keys are left out altogether, not sent empty.
    if (supplier) {
        b["purchase_date"] = rec::j(supplier->today.toString(QStringLiteral("yyyy-MM-dd")));
        b["notes"] = rec::j(supplier->note);
        b["shipping_address"] = rec::j(supplier->shippingAddress);
        b["supplier_id"] = rec::j(supplier->supplierId);
        b["status"] = "3";
    }
    return b;
}

Json requestBody(const QString &restId, const QString &restUniqueId, const std::vector<ReceipeStockPojo> &lines,
                 const stockdoc::RequestPart &part)
{
    Json b = documentBody(config(Doc::Request), restId, restUniqueId, lines);
    b["purchase_date"] = rec::j(part.today.toString(QStringLiteral("yyyy-MM-dd")));
    b["notes"] = rec::j(part.note);
    b["shipping_address"] = rec::j(part.shippingAddress);
    b["send_to"] = rec::j(part.sendTo);
    // Exactly one party key is written. Any sendTo other than the exact text "supplier", an empty
    // one included, makes partyId an outlet id.
    if (part.sendTo == QLatin1String("supplier")) b["supplier_id"] = rec::j(part.partyId);
    else b["send_to_outlet_id"] = rec::j(part.partyId);
    b["status"] = "1";
    return b;
}

stockdoc::ConfirmForm stockInForm(stockdoc::StockInCase c)
{
    // The stockdoc:: prefix is required: the argument's type lives in that namespace, so an
    // unqualified call would find both functions and be ambiguous.
    stockdoc::ConfirmForm f = stockdoc::stockInForm(c);
    if (c != stockdoc::StockInCase::PickSupplier) f.messageKey = QStringLiteral("add_recipe_stock_alert_msg");
    return f;
}

QString itemStockText(const ReceipeStockPojo &item)
{
    // Two absent unit ids count as one unit, so such an item shows inStock.
    const OptText &figure = orEmpty(item.purchasedUnitId) == orEmpty(item.usedUnitId) ? item.inStock : item.actualStock;
    bool ok = false;
    const double v = figure ? figure->trimmed().toDouble(&ok) : 0;
    const QString number = ok ? QString::number(v, 'f', 2) : QStringLiteral("-");
    return number + QLatin1Char(' ') + orEmpty(item.purchasedUnitName);
}

QString lineTitle(const ReceipeStockPojo &line)
{
    QString t = orEmpty(line.recipeItemName);
    // A custom unit held as JSON null or another non-object adds no second row to the title.
    if (line.customUnit && line.customUnit->is_object())
        t += QLatin1Char('\n') + stockdlg::customUnitText(*line.customUnit);
    return t;
}

QString lineValue(const ReceipeStockPojo &line)
{
    QString v = orEmpty(line.addStock);
    if (filled(line.unitName)) v += QLatin1Char(' ') + *line.unitName;
    return v;
}

} // namespace recipedoc

namespace recipedlg {

// The texts are those in the dialogMode column of config(), matched exactly; a new mode has to be
// added in both places.
std::optional<Mode> modeOf(const QString &text)
{
    if (text == QLatin1String("add")) return Mode::Add;
    if (text == QLatin1String("minus")) return Mode::Minus;
    if (text == QLatin1String("reconcile")) return Mode::Reconcile;
    return std::nullopt;
}

bool hasCustomUnits(const ReceipeStockPojo &item)
{
    // The array test is needed because empty() is also false for a bare number or string.
    return item.customUnits && item.customUnits->is_array() && !item.customUnits->empty();
}

// For Minus on an item bought in kg and used in g, date, unitChoice and usedUnitRadio are true and
// the rest false. If both units are the same, usedUnitRadio is false too, as there is no second
// unit to pick.
Fields fieldsFor(Mode mode, const ReceipeStockPojo &item)
{
    Fields f;
    f.customUnit = mode == Mode::Add && hasCustomUnits(item);
    f.date = mode != Mode::Reconcile;
    f.price = mode == Mode::Add;
    f.unitChoice = mode != Mode::Add;
    f.usedUnitRadio = f.unitChoice && orEmpty(item.usedUnitId) != orEmpty(item.purchasedUnitId);
    f.commentRequired = mode == Mode::Reconcile;
    return f;
}

// For an edit, item must be the line itself, since quantity, date, comment and unit are read from
// it. A new entry ignores those stored values and takes only the purchased unit and the price from
// the item.
Entries initialEntries(const ReceipeStockPojo &item, bool isEdit, const QDate &today)
{
    Entries e;
    if (!isEdit) {
        e.qty = QStringLiteral("1");
        e.date = today;
        e.selectedUnitId = orEmpty(item.purchasedUnitId);
        e.price = orEmpty(item.price);
        return e;
    }
    e.qty = orEmpty(item.addStock);
    e.date = stockdlg::readDate(item.stockDate);
    e.price = orEmpty(item.price);
    e.comment = orEmpty(item.comment);
    e.selectedUnitId = orEmpty(item.unitId);
    e.customUnit = item.customUnit;
    return e;
}

// The item's units and customUnits are copied along with the answers, so the line can later be
// given back to initialEntries() and fieldsFor() for editing.
ReceipeStockPojo buildLine(const ReceipeStockPojo &item, const Entries &e)
{
    ReceipeStockPojo l;
    l.recipeItemId = item.recipeItemId;
    l.recipeItemName = item.recipeItemName;
    l.purchasedUnitId = item.purchasedUnitId;
    l.purchasedUnitName = item.purchasedUnitName;
    l.usedUnitId = item.usedUnitId;
    l.usedUnitName = item.usedUnitName;
    l.customUnits = item.customUnits;
    l.addStock = e.qty;
    l.stockDate = stockdlg::dateText(e.date);
    // Any selection other than the purchased unit's id falls to the used unit. With purchased "1"
    // and used "2", selecting "1" gives unit "1", while "2" or an unknown id gives "2".
    const bool purchased = e.selectedUnitId == orEmpty(item.purchasedUnitId);
    l.unitId = orEmpty(purchased ? item.purchasedUnitId : item.usedUnitId);
    l.unitName = orEmpty(purchased ? item.purchasedUnitName : item.usedUnitName);
    l.comment = e.comment;
    l.price = e.price;
    l.customUnit = e.customUnit;
    return l;
}

std::optional<QString> qtyError(const QString &text)
{
    if (!decimaltext::isNumber(text)) return QStringLiteral("empty_qty");
    return std::nullopt;
}

std::optional<QString> priceError(const QString &text) { return stockdlg::priceError(text); }

std::optional<QString> commentError(Mode mode, const QString &text)
{
    if (mode == Mode::Reconcile && text.isEmpty()) return QStringLiteral("empty_comment");
    return std::nullopt;
}

QStringList customUnitTexts(const ReceipeStockPojo &item)
{
    QStringList out;
    if (!hasCustomUnits(item)) return out;
    // No entry is skipped, so a text's position equals the index customUnitIndex() returns.
    for (const Json &u : *item.customUnits) out << stockdlg::customUnitText(u);
    return out;
}

// Finds the chosen unit by its id in text form, not by comparing whole objects, so a changed name
// still matches. With ids 4, 7 and 9, choosing 7 gives 1; no match gives -1.
int customUnitIndex(const ReceipeStockPojo &item, const std::optional<Json> &chosen)
{
    if (!chosen || !chosen->is_object() || !chosen->contains("id") || !hasCustomUnits(item)) return -1;
    const QString id = rec::textForm((*chosen)["id"]);
    int i = 0;
    for (const Json &u : *item.customUnits) {
        if (u.is_object() && u.contains("id") && rec::textForm(u["id"]) == id) return i;
        // Entries without an id are counted too, which keeps the index in step with
        // customUnitTexts().
        ++i;
    }
    return -1;
}

} // namespace recipedlg

namespace irconsumption {

bool matches(const DishPojo &item, const QString &q)
{
    if (q.isEmpty()) return true;
    const QString lq = q.toLower();
    // The list holds pointers so that the texts are not copied for each item searched; absent
    // fields are passed over.
    for (const OptText *f : {&item.dishname, &item.barcodeNo, &item.prodctNo})
        if (*f && (*f)->toLower().contains(lq)) return true;
    return false;
}

// An absent soldBy is not equal to "weight", so such an item is counted in pieces and may offer
// modifiers.
bool isWeight(const DishPojo &item) { return item.soldBy == QLatin1String("weight"); }

bool offersModifiers(const DishPojo &item) { return !isWeight(item) && item.preflag == QLatin1String("true"); }

Choice choiceFor(const DishPojo &item, const QString &selectedUnitId, const std::vector<Pre> &modifiers)
{
    if (isWeight(item)) return {selectedUnitId, QString()};
    QStringList ids;
    // The ids keep the order of the modifiers, not the order of ticking: ticked "3" and "8" give
    // "3,8", and none ticked gives an empty text.
    for (const Pre &p : modifiers)
        if (p.isSelected) ids << orEmpty(p.preid);
    return {QStringLiteral("0"), ids.join(QLatin1Char(','))};
}

std::optional<QString> qtyError(const QString &text)
{
    if (!decimaltext::isNumber(text)) return QStringLiteral("empty_qty");
    return std::nullopt;
}

// Gives indices instead of copies, so a caller can change the tick on the original entry. They
// hold only while the modifiers vector keeps its order and size.
std::vector<size_t> modifiersOf(const ModifierCat &category, const std::vector<Pre> &modifiers)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < modifiers.size(); ++i)
        if (orEmpty(modifiers[i].pretype) == orEmpty(category.catId)) out.push_back(i);
    return out;
}

} // namespace irconsumption
