/*
 * Covers a stock document from picking items to sending them and judging the reply. config() ties
 * each Doc to its texts, line format, success test and sender. Items are filtered for the panel or
 * found by barcode, become lines, and punchStockItem merges equal lines; the body functions then
 * turn the list into JSON. lineNow, editedLine and lineLeft reconcile a line that was opened
 * earlier with the list as it stands now. The step functions at the end choose what a screen does
 * next. The caller owns the line list, and punchStockItem is the one function here that changes
 * it.
 */
#include "rules/stock_document.h"

#include "apis/cuisine_dish_api_stock.h"

#include <cmath>

namespace stockdoc {

namespace {

// The caller lowers the query once and passes it in; a query with capitals would never match. An
// absent field matches nothing, not even an empty query.
bool contains(const OptText &field, const QString &lowerQ)
{
    return field && field->toLower().contains(lowerQ);
}

bool filled(const OptText &v) { return v && !v->isEmpty(); }

QString orEmpty(const OptText &v) { return v.value_or(QString()); }

// These wrappers give the five API calls one signature, so that a DocConfig can hold any of them
// as a plain function pointer. The body is taken by value and moved on, so it is not tied to the
// caller's copy.
QCoro::Task<Json> sendStockIn(Json b, QWidget *c) { return cuisineDishAPI::add_stock(std::move(b), c); }
QCoro::Task<Json> sendRequest(Json b, QWidget *c) { return cuisineDishAPI::add_stock_supplier(std::move(b), c); }
QCoro::Task<Json> sendAudit(Json b, QWidget *c) { return cuisineDishAPI::auditStockSend(std::move(b), c); }
QCoro::Task<Json> sendConsumption(Json b, QWidget *c) { return cuisineDishAPI::damage_item(std::move(b), c); }
QCoro::Task<Json> sendReconcile(Json b, QWidget *c) { return cuisineDishAPI::reconcile_item(std::move(b), c); }

// The member pointer selects which JSON form each line takes. Starting from Json::array() makes an
// empty list go out as [] and not as null.
Json lineList(const std::vector<StockItemPojo> &lines, Json (StockItemPojo::*lineJson)() const)
{
    Json list = Json::array();
    for (const StockItemPojo &l : lines) list.push_back((l.*lineJson)());
    return list;
}

} // namespace

// Each config is built on the first call and lives until the program ends, so callers may keep the
// reference. The values are positional and must follow the member order of DocConfig: two
// neighbouring booleans swapped by mistake would still compile.
const DocConfig &config(Doc doc)
{
    static const DocConfig kStockIn{Doc::StockIn,
                                    "AddStockScreen",
                                    "item_manage_stock",
                                    "add",
                                    true,
                                    false,
                                    true,
                                    true,
                                    true,
                                    "stock_update",
                                    &StockItemPojo::addStockJson,
                                    false,
                                    SuccessTest::Status200,
                                    "txt_add_success",
                                    true,
                                    &sendStockIn};
    static const DocConfig kRequest{Doc::Request,
                                    "RequestStockScreen",
                                    "item_stock_request",
                                    "request",
                                    false,
                                    false,
                                    true,
                                    true,
                                    true,
                                    "stock_update",
                                    &StockItemPojo::requestStockJson,
                                    false,
                                    SuccessTest::Status200,
                                    "request_sent",
                                    true,
                                    &sendRequest};
    static const DocConfig kAudit{Doc::Audit,
                                  "Auditstockscreen",
                                  "audit_stock",
                                  "audit",
                                  true,
                                  true,
                                  true,
                                  true,
                                  false,
                                  "physical_stock",
                                  &StockItemPojo::auditStockJson,
                                  false,
                                  SuccessTest::Success1,
                                  "txt_add_success",
                                  true,
                                  &sendAudit};
    static const DocConfig kConsumption{Doc::Consumption,
                                        "ConsumptionScreen",
                                        "Item_Stock_Consumption",
                                        "minus",
                                        false,
                                        false,
                                        true,
                                        false,
                                        false,
                                        "damage_minus_stock",
                                        &StockItemPojo::minusStockJson,
                                        true,
                                        SuccessTest::Success1,
                                        "",
                                        true,
                                        &sendConsumption};
    static const DocConfig kReconcile{Doc::Reconcile,
                                      "ReconcileStockScreen",
                                      "activity_title_reconcile_stock",
                                      "reconcile",
                                      false,
                                      false,
                                      false,
                                      true,
                                      false,
                                      "reconcile_stock",
                                      &StockItemPojo::reconcileStockJson,
                                      true,
                                      SuccessTest::Status200,
                                      "reconcile_success",
                                      true,
                                      &sendReconcile};
    switch (doc) {
    case Doc::StockIn: return kStockIn;
    case Doc::Request: return kRequest;
    case Doc::Audit: return kAudit;
    case Doc::Consumption: return kConsumption;
    case Doc::Reconcile: return kReconcile;
    }
    // Reached only by a value outside the enumerators handled above; the function still has to
    // return a reference to something that lives on.
    return kStockIn;
}

// --- the item panel ----------------------------------------------------------

bool itemMatches(const StockItemPojo &item, const QString &q)
{
    // Without this early answer an item lacking name, barcode and number would vanish from the
    // unfiltered panel, since contains() is false for absent fields.
    if (q.isEmpty()) return true;
    const QString lq = q.toLower();
    return contains(item.stockItemName, lq) || contains(item.barcodeNo, lq) || contains(item.prodctNo, lq);
}

// A category is shown when its own name matches or when at least one of its items does. rowItems
// looks at the items alone, so it can be empty for a category that is shown for its name.
bool categoryShown(const CatInventoryPojo &category, const QString &q)
{
    if (q.isEmpty()) return true;
    if (contains(category.cuisineName, q.toLower())) return true;
    if (!category.inventoryItemData) return false;
    for (const StockItemPojo &item : *category.inventoryItemData)
        if (itemMatches(item, q)) return true;
    return false;
}

std::vector<StockItemPojo> rowItems(const CatInventoryPojo &category, const QString &q)
{
    std::vector<StockItemPojo> out;
    if (!category.inventoryItemData) return out;
    for (const StockItemPojo &item : *category.inventoryItemData)
        if (itemMatches(item, q)) out.push_back(item);
    // These are copies, so changing them leaves the category's own items as they were.
    return out;
}

QString stockText(const StockItemPojo &item, bool hideStock)
{
    if (hideStock) return QString();
    QString text;
    if (item.actualStock) {
        bool ok = false;
        const double v = item.actualStock->trimmed().toDouble(&ok);
        // A stock of " 12.5 " with the unit "kg" becomes "12.50 kg". Text that is not a number
        // adds no figure, and the unit is still appended.
        if (ok) text = QString::number(v, 'f', 2);
    }
    if (filled(item.purchasedUnitName)) text += QLatin1Char(' ') + *item.purchasedUnitName;
    return text;
}

// --- lines -------------------------------------------------------------------

double quantityOf(const OptText &qty)
{
    // Absent, empty and unreadable quantities all count as 0, so the sums below need no error
    // path; whoever needs to refuse bad text must do so before.
    if (!qty) return 0;
    bool ok = false;
    const double v = qty->trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Binary doubles add 0.1 and 0.2 to 0.30000000000000004; a counted quantity
// never carries more than nine decimals, so the sum is rounded there.
static double quantityRounded(double qty) { return std::round(qty * 1e9) / 1e9; }

QString quantitySum(const OptText &a, const OptText &b)
{
    // For "0.1" and "0.2" the raw sum times 1e9 rounds to 300000000, and dividing again gives 0.3.
    return rec::numberText(quantityRounded(quantityOf(a) + quantityOf(b)));
}

double quantityGained(const OptText &then, const OptText &now)
{
    // The earlier value comes first: then "2" and now "5" gives 3, while a quantity that shrank
    // gives a negative result. Rounding matters here because callers compare the result with 0,
    // and a leftover such as 0.00000000000000004 would count as a change.
    return quantityRounded(quantityOf(now) - quantityOf(then));
}

double totalQty(const std::vector<StockItemPojo> &lines)
{
    double total = 0;
    for (const StockItemPojo &l : lines) total += quantityOf(l.addStock);
    // Rounded once after the loop, so the small errors of the single additions go together.
    return quantityRounded(total);
}

QString quantityText(double qty) { return rec::numberText(qty); }

bool sameCustomUnit(const std::optional<Json> &a, const std::optional<Json> &b)
{
    // One side with a unit and the other without are different. Past the next test both are
    // present, which makes the dereferences below valid.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // The id is what the line sends ("custom_unit_id").
    const auto id = [](const Json &u) { return u.is_object() ? memberText(u, "id") : QString(); };
    // Two units without a readable id both give empty text and so count as the same.
    return id(*a) == id(*b);
}

// Quantity, price and comment take no part, so lines that differ only in those are one line to
// punchStockItem and lineNow. A field added here splits lines that used to merge.
bool sameLine(const StockItemPojo &a, const StockItemPojo &b)
{
    // An absent date or unit is the same as an empty one: scanned and typed
    // lines of one item differ only by what was entered.
    return orEmpty(a.stockItemId) == orEmpty(b.stockItemId) && orEmpty(a.stockDate) == orEmpty(b.stockDate) &&
           orEmpty(a.unitId) == orEmpty(b.unitId) && sameCustomUnit(a.customUnit, b.customUnit) &&
           orEmpty(a.batchNo) == orEmpty(b.batchNo) && orEmpty(a.mfgDate) == orEmpty(b.mfgDate) &&
           orEmpty(a.expiryDate) == orEmpty(b.expiryDate);
}

// Follows the order of the tests: "10" and "0" keep "10"; "0" and "5" give "5"; an empty price and
// "0" give "0"; "10" and "2.5" add up to 12.5.
OptText priceSum(const OptText &a, const OptText &b)
{
    // Adding no price (empty, sent as "0") or a zero one keeps the other as typed.
    if (!filled(b) || (filled(a) && quantityOf(b) == 0)) return a;
    if (!filled(a) || quantityOf(a) == 0) return b;
    return quantitySum(a, b);
}

// Adds the line's quantity and price to the first equal line, or appends a copy when there is
// none. The returned index points at the line that took it and holds only until the list is next
// reordered or shortened. On a merge the existing line keeps its other fields, its comment among
// them.
size_t punchStockItem(std::vector<StockItemPojo> &lines, const StockItemPojo &line)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!sameLine(lines[i], line)) continue;
        lines[i].addStock = quantitySum(lines[i].addStock, line.addStock);
        // Both purchases were paid for: the per-each price follows from the totals.
        lines[i].totalPrice = priceSum(lines[i].totalPrice, line.totalPrice);
        return i;
    }
    lines.push_back(line);
    return lines.size() - 1;
}

// Finds the line that was opened, given the copy taken then. The old index is tried first, so it
// wins if several lines are equal; after that the whole list is searched, since lines before it
// may have gone. No result means no equal line is left, and the caller must not use the old index.
std::optional<size_t> lineNow(const std::vector<StockItemPojo> &lines, size_t index, const StockItemPojo &opened)
{
    if (index < lines.size() && sameLine(lines[index], opened)) return index;
    for (size_t i = 0; i < lines.size(); ++i)
        if (sameLine(lines[i], opened)) return i;
    return std::nullopt;
}

// Keeps what the list gained while the line was being edited. Opened with 5, now 7 and edited to
// 3, the gain of 2 is added and the result is 5. Without this, writing back the edited line would
// drop the 2 that were punched in meanwhile.
StockItemPojo editedLine(const StockItemPojo &opened, const StockItemPojo &now, const StockItemPojo &edited)
{
    StockItemPojo l = edited;
    const double qty = quantityGained(opened.addStock, now.addStock);
    // With no gain the edited text stays exactly as it was entered instead of being formatted
    // anew.
    if (qty != 0) l.addStock = quantitySum(edited.addStock, rec::numberText(qty));
    const double price = quantityGained(opened.totalPrice, now.totalPrice);
    // priceSum and not quantitySum, so that an edited line without a price simply takes the gained
    // amount.
    if (price != 0) l.totalPrice = priceSum(edited.totalPrice, rec::numberText(price));
    return l;
}

// Tells what stays when the opened line is removed: only what was added since. Opened with 5 and
// now 8 leaves a line of 3; an unchanged or smaller quantity leaves nothing, and the empty result
// says the whole line can go.
std::optional<StockItemPojo> lineLeft(const StockItemPojo &opened, const StockItemPojo &now)
{
    const double qty = quantityGained(opened.addStock, now.addStock);
    if (qty <= 0) return std::nullopt;
    StockItemPojo l = now;
    l.addStock = rec::numberText(qty);
    const double price = quantityGained(opened.totalPrice, now.totalPrice);
    // A total price that fell in the meantime would give a negative remainder, so it stops at 0.
    l.totalPrice = rec::numberText(price > 0 ? price : 0);
    return l;
}

// --- scanned codes -------------------------------------------------------------

std::vector<StockItemPojo> itemsWithBarcode(const std::vector<CatInventoryPojo> &categories, const QString &code)
{
    std::vector<StockItemPojo> out;
    if (code.isEmpty()) return out;
    for (const CatInventoryPojo &c : categories) {
        if (!c.inventoryItemData) continue;
        // The match is exact, including case, unlike the panel search. Several items may share a
        // code, and an item listed in two categories comes back twice, so the caller has to expect
        // more than one result.
        for (const StockItemPojo &item : *c.inventoryItemData)
            if (filled(item.barcodeNo) && *item.barcodeNo == code) out.push_back(item);
    }
    return out;
}

// Builds the line for one scan without asking for anything. It starts empty instead of copying the
// item, so the panel's own values, such as actualStock, stay out. Two scans of one item are equal
// to sameLine, so punching both gives a single line with quantity 2 and price "0".
StockItemPojo scanLine(const StockItemPojo &item)
{
    StockItemPojo l;
    l.stockItemId = item.stockItemId;
    l.stockItemName = item.stockItemName;
    l.barcodeNo = item.barcodeNo;
    l.prodctNo = item.prodctNo;
    l.soldBy = item.soldBy;
    l.stockExpiryModule = item.stockExpiryModule;
    l.purchasedUnitId = item.purchasedUnitId;
    l.purchasedUnitName = item.purchasedUnitName;
    l.usedUnitId = item.usedUnitId;
    l.usedUnitName = item.usedUnitName;
    l.customUnits = item.customUnits;
    l.addStock = QStringLiteral("1");
    l.totalPrice = QStringLiteral("0");
    l.stockDate = QString();
    l.mfgDate = QString();
    l.expiryDate = QString();
    l.batchNo = QString();
    l.comment = QString();
    // A weighed item needs a unit, and nobody is asked during a scan, so its purchased unit is
    // taken; other items get empty unit fields.
    const bool weight = item.soldBy == QLatin1String("weight");
    l.unitId = weight ? orEmpty(item.purchasedUnitId) : QString();
    l.unitName = weight ? orEmpty(item.purchasedUnitName) : QString();
    return l;
}

// Sets the same four fields as stockdlg::buildLine does for an audit, so a scanned count and a
// typed one of the same item merge in punchStockItem.
StockItemPojo auditScanLine(const StockItemPojo &item)
{
    StockItemPojo l;
    l.stockItemId = item.stockItemId;
    l.stockItemName = item.stockItemName;
    l.prodctNo = item.prodctNo;
    l.addStock = QStringLiteral("1");
    return l;
}

// A product number is enough by itself, whatever the id holds; the id is looked at only when the
// number is absent or empty.
bool auditIdentifiable(const StockItemPojo &item)
{
    // An id read from a missing or null member is the text "null": no id.
    return filled(item.prodctNo) || (filled(item.stockItemId) && *item.stockItemId != QLatin1String("null"));
}

// --- bodies ------------------------------------------------------------------

Json stockInBody(const QString &restId, const std::vector<StockItemPojo> &lines,
                 const std::optional<SupplierPart> &supplier)
{
    Json body = Json::object();
    body["restaurant_id"] = rec::j(restId);
    body["stock_update"] = lineList(lines, &StockItemPojo::addStockJson);
    // Without a supplier these keys are left out altogether, not sent empty.
    if (supplier) {
        body["purchase_date"] = rec::j(supplier->today.toString(QStringLiteral("yyyy-MM-dd")));
        body["notes"] = rec::j(supplier->note);
        body["shipping_address"] = rec::j(supplier->shippingAddress);
        body["supplier_id"] = rec::j(supplier->supplierId);
        body["status"] = "3";
    }
    return body;
}

Json requestBody(const QString &restId, const std::vector<StockItemPojo> &lines, const RequestPart &part)
{
    Json body = Json::object();
    body["restaurant_id"] = rec::j(restId);
    body["stock_update"] = lineList(lines, &StockItemPojo::requestStockJson);
    body["purchase_date"] = rec::j(part.today.toString(QStringLiteral("yyyy-MM-dd")));
    body["notes"] = rec::j(part.note);
    body["shipping_address"] = rec::j(part.shippingAddress);
    body["send_to"] = rec::j(part.sendTo);
    // The party's id goes under one key only, chosen by sendTo: "supplier" selects supplier_id,
    // and any other text makes it an outlet's id.
    if (part.sendTo == QLatin1String("supplier")) body["supplier_id"] = rec::j(part.partyId);
    else body["send_to_outlet_id"] = rec::j(part.partyId);
    body["status"] = "1";
    return body;
}

Json documentBody(const DocConfig &cfg, const QString &restId, const QString &restUniqueId,
                  const std::vector<StockItemPojo> &lines)
{
    Json body = Json::object();
    body["restaurant_id"] = rec::j(restId);
    if (cfg.sendsRestUniqueId) body["rest_unique_id"] = rec::j(restUniqueId);
    // The key and the line format both come from cfg, so they stay matched; taking one from
    // another document's config would send lines in the wrong form.
    body[cfg.linesKey] = lineList(lines, cfg.lineJson);
    return body;
}

// Gives empty text for anything that cannot be read: an entry that is no object, a missing key or
// a null. The key test has to come before entry[key], because operator[] on a const Json must not
// be given a missing key.
QString memberText(const Json &entry, const char *key)
{
    if (!entry.is_object() || !entry.contains(key) || entry[key].is_null()) return QString();
    return rec::textForm(entry[key]);
}

bool isSuccess(const Json &reply, SuccessTest test)
{
    if (!reply.is_object()) return false;
    // The conditional covers both comparisons, so either Success test reads "success" and any
    // other reads "status".
    const char *key = test == SuccessTest::Success1 || test == SuccessTest::Success200 ? "success" : "status";
    const double want = test == SuccessTest::Success1 ? 1 : 200;
    const auto it = reply.find(key);
    // Only a JSON number counts: 200 and 200.0 pass, the text "200" does not, and neither does a
    // reply without the key.
    return it != reply.end() && it->is_number() && it->get<double>() == want;
}

// --- stock in ------------------------------------------------------------------

StockInCase stockInCase(const std::optional<Json> &suppliers, bool supplierChosen)
{
    // An empty list is tested first and wins even if a supplier is chosen. A value that is not an
    // array counts as no list, so without a chosen supplier it ends as NoList.
    if (suppliers && suppliers->is_array() && suppliers->empty()) return StockInCase::NoSuppliers;
    if (suppliers && suppliers->is_array() && !supplierChosen) return StockInCase::PickSupplier;
    return supplierChosen ? StockInCase::WithNote : StockInCase::NoList;
}

ConfirmForm stockInForm(StockInCase c)
{
    switch (c) {
    case StockInCase::NoSuppliers: return {QStringLiteral("add_stock_alert_msg"), false, QStringLiteral("txt_no")};
    case StockInCase::PickSupplier:
        return {QStringLiteral("add_stock_select_supplier_alert_msg"), false, QStringLiteral("no_complete")};
    // A note typed here would be lost: "yes" loads the list and sends nothing.
    case StockInCase::NoList: return {QStringLiteral("add_stock_alert_msg"), false, QStringLiteral("txt_no")};
    // The one case whose flag is true, as a chosen supplier's body carries the note; it shares the
    // return below with any value outside the enumerators.
    case StockInCase::WithNote: break;
    }
    return {QStringLiteral("add_stock_alert_msg"), true, QStringLiteral("txt_no")};
}

// c is the case the form was opened for, while supplierChosen is passed separately, so both are
// checked before sending with a supplier. For PickSupplier, "yes" without a supplier leads to
// LoadAndPick and "no" to SendPlain. For the other cases any answer but "yes" does nothing.
StockInStep stockInAnswer(StockInCase c, Answer answer, bool supplierChosen)
{
    if (answer == Answer::Yes) {
        if (c == StockInCase::NoSuppliers) return StockInStep::SendPlain;
        if (!supplierChosen) return StockInStep::LoadAndPick;
        return c == StockInCase::WithNote ? StockInStep::SendWithSupplier : StockInStep::Nothing;
    }
    if (answer == Answer::No && c == StockInCase::PickSupplier) return StockInStep::SendPlain;
    return StockInStep::Nothing;
}

// --- stock request ---------------------------------------------------------------

RequestStep requestDone(bool hasLines, bool toSupplier, const std::optional<Json> &list, bool partyChosen)
{
    // The order of these tests decides the step: lines first, then the list, then the party. A
    // request without lines therefore never loads a list or opens a picker.
    if (!hasLines) return RequestStep::FillData;
    // Only a loaded array with no entries is empty. A list not loaded yet is handled by the next
    // test, which asks for it instead of reporting that there is nobody to send to.
    const bool empty = list && list->is_array() && list->empty();
    if (empty) return toSupplier ? RequestStep::EmptySupplier : RequestStep::EmptyLocation;
    if (!list) return toSupplier ? RequestStep::LoadSuppliers : RequestStep::LoadLocations;
    if (!partyChosen) return RequestStep::OpenPicker;
    return RequestStep::Confirm;
}

} // namespace stockdoc
