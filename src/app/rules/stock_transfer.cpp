#include "rules/stock_transfer.h"

#include "helper/decimal_text.h"
#include "rules/stock_document.h"

namespace stocktransfer {

namespace {

QString orEmpty(const OptText &v) { return v.value_or(QString()); }
bool filled(const OptText &v) { return v && !v->isEmpty(); }
QString orZero(const OptText &v) { return filled(v) ? *v : QStringLiteral("0"); }
bool on(const QString &v) { return v.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0; }

} // namespace

bool isWeight(const ItemPojo &item) { return item.soldBy == QLatin1String("weight"); }

bool nameMatches(const ItemPojo &item, const QString &q)
{
    if (q.isEmpty()) return true;
    return item.itemName && item.itemName->toLower().contains(q.toLower());
}

std::optional<ItemPojo> itemWithBarcode(const std::vector<ItemPojo> &items, const QString &code)
{
    if (code.isEmpty()) return std::nullopt;
    for (const ItemPojo &i : items)
        if (i.barcodeNo && *i.barcodeNo == code) return i;
    return std::nullopt;
}

bool sameLine(const ItemPojo &a, const ItemPojo &b)
{
    // 500 g and 2 kg of one item are two lines: a sum would have no unit.
    return orEmpty(a.itemId) == orEmpty(b.itemId) && orEmpty(a.batchId) == orEmpty(b.batchId) &&
           orEmpty(a.unitId) == orEmpty(b.unitId);
}

size_t punchStockItem(std::vector<ItemPojo> &lines, const ItemPojo &line)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!sameLine(lines[i], line)) continue;
        lines[i].transferStock = stockdoc::quantitySum(lines[i].transferStock, line.transferStock);
        return i;
    }
    lines.push_back(line);
    return lines.size() - 1;
}

std::optional<size_t> lineNow(const std::vector<ItemPojo> &lines, size_t index, const ItemPojo &opened)
{
    if (index < lines.size() && sameLine(lines[index], opened)) return index;
    for (size_t i = 0; i < lines.size(); ++i)
        if (sameLine(lines[i], opened)) return i;
    return std::nullopt;
}

ItemPojo editedLine(const ItemPojo &opened, const ItemPojo &now, const ItemPojo &edited)
{
    ItemPojo l = edited;
    const double gained = stockdoc::quantityGained(opened.transferStock, now.transferStock);
    if (gained != 0) l.transferStock = stockdoc::quantitySum(edited.transferStock, rec::numberText(gained));
    return l;
}

std::optional<ItemPojo> lineLeft(const ItemPojo &opened, const ItemPojo &now)
{
    const double gained = stockdoc::quantityGained(opened.transferStock, now.transferStock);
    if (gained <= 0) return std::nullopt;
    ItemPojo l = now;
    l.transferStock = rec::numberText(gained);
    return l;
}

double totalQty(const std::vector<ItemPojo> &lines)
{
    OptText total = QStringLiteral("0");
    for (const ItemPojo &l : lines) total = stockdoc::quantitySum(total, l.transferStock);
    return stockdoc::quantityOf(total);
}

Json body(const QString &fromOutletId, const QString &toOutletId, const QString &comment, const QString &consume,
          const std::vector<ItemPojo> &lines)
{
    Json b = Json::object();
    b["transfer_from_outlet"] = rec::j(fromOutletId);
    b["transfer_to_outlet"] = rec::j(toOutletId);
    b["comment"] = rec::j(comment);
    b["minus_raw_material_inventory"] = rec::j(consume);
    Json list = Json::array();
    for (const ItemPojo &l : lines) {
        Json o = Json::object();
        o["stock_item_id"] = rec::j(orEmpty(l.itemId));
        o["stock"] = rec::j(orZero(l.transferStock));
        o["unit_id"] = rec::j(orZero(l.unitId));
        if (filled(l.batchId)) o["batch_id"] = rec::j(*l.batchId);
        list.push_back(std::move(o));
    }
    b["transfer_stock"] = std::move(list);
    return b;
}

Json slip(const QString &fromOutletName, const QString &toOutletName, const QString &comment,
          const std::vector<ItemPojo> &lines)
{
    Json s = Json::object();
    s["transfer_from_outlet"] = rec::j(fromOutletName);
    s["transfer_to_outlet"] = rec::j(toOutletName);
    s["comment"] = rec::j(comment);
    Json list = Json::array();
    for (const ItemPojo &l : lines) {
        Json o = Json::object();
        o["itemName"] = rec::j(orEmpty(l.itemName));
        o["qty"] = rec::j(orZero(l.transferStock));
        o["unitName"] = filled(l.unitName) ? rec::j(*l.unitName) : Json(nullptr);
        list.push_back(std::move(o));
    }
    s["transfer_stock"] = std::move(list);
    return s;
}

Outcome outcome(const Json &reply)
{
    if (!reply.is_object()) return {};
    if (stockdoc::isSuccess(reply, stockdoc::SuccessTest::Status200)) return {Outcome::Kind::Stored, {}};
    const auto m = reply.find("message");
    if (m == reply.end()) return {};
    return {Outcome::Kind::Refused, m->is_null() ? QString() : rec::textForm(*m)};
}

bool batchTracking(const QString &stockExpiry, const QString &brandStockExpiry, const ItemPojo &item)
{
    return on(stockExpiry) && item.stockExpiryModule && on(*item.stockExpiryModule) && on(brandStockExpiry);
}

bool showsUnitChoice(const ItemPojo &item)
{
    return filled(item.purchasedUnitId) && *item.purchasedUnitId != QLatin1String("0");
}

bool showsUsedUnit(const ItemPojo &item) { return orEmpty(item.usedUnitId) != orEmpty(item.purchasedUnitId); }

bool takesUnit(const ItemPojo &item) { return isWeight(item) || showsUnitChoice(item); }

QString initialUnitId(const ItemPojo &item, bool isEdit)
{
    if (!takesUnit(item)) return QString();
    // A unit is always ticked, so the line goes out in the unit shown.
    if (isEdit && filled(item.unitId)) return *item.unitId;
    return orEmpty(item.purchasedUnitId);
}

std::optional<size_t> initialBatch(const Json &batches, const ItemPojo &item, bool isEdit)
{
    if (!batches.is_array() || batches.empty()) return std::nullopt;
    if (isEdit && item.batchId)
        for (size_t i = 0; i < batches.size(); ++i)
            if (stockdoc::memberText(batches[i], "id") == *item.batchId) return i;
    return size_t(0);
}

QString batchText(const Json &entry, const QString &unitSuffix)
{
    return stockdoc::memberText(entry, "batch_no") + QLatin1Char('-') + stockdoc::memberText(entry, "quantity") +
           unitSuffix;
}

QString batchSuffix(const ItemPojo &item) { return isWeight(item) ? orEmpty(item.usedUnitName) : QString(); }

QString title(const ItemPojo &item)
{
    const QString name = orEmpty(item.itemName);
    // An item without a purchased unit shows its name alone.
    return filled(item.purchasedUnitName) ? name + QLatin1Char(' ') + *item.purchasedUnitName : name;
}

std::optional<QString> qtyError(const QString &text)
{
    if (!decimaltext::isNumber(text)) return QStringLiteral("empty_qty");
    return std::nullopt;
}

ItemPojo buildLine(const ItemPojo &item, const QString &qty, const QString &selectedUnitId,
                   const std::optional<Json> &batch)
{
    ItemPojo l;
    l.itemId = item.itemId;
    l.itemName = item.itemName;
    l.purchasedUnitId = item.purchasedUnitId;
    l.purchasedUnitName = item.purchasedUnitName;
    l.usedUnitId = item.usedUnitId;
    l.usedUnitName = item.usedUnitName;
    l.soldBy = item.soldBy;
    l.stockExpiryModule = item.stockExpiryModule;
    l.transferStock = qty;
    if (takesUnit(item)) {
        const bool purchased = selectedUnitId == orEmpty(item.purchasedUnitId);
        l.unitId = orEmpty(purchased ? item.purchasedUnitId : item.usedUnitId);
        l.unitName = orEmpty(purchased ? item.purchasedUnitName : item.usedUnitName);
    } else {
        l.unitId = QString();
        l.unitName = QString();
    }
    if (batch) l.batchId = stockdoc::memberText(*batch, "id");
    return l;
}

QString consumeText(bool consume) { return consume ? QStringLiteral("yes") : QStringLiteral("no"); }

} // namespace stocktransfer
