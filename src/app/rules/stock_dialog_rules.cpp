/*
 * Decides what a stock quantity dialog shows, accepts and answers, without holding any state. A
 * mode and an item give the Fields; initialEntries fills the Entries, the error functions judge
 * the typed text, and buildLine turns the Entries into a new line. buildLine checks nothing
 * itself, so the entries have to pass the checks before it is called. An audit takes a short path
 * throughout: only the item's identity and the counted quantity matter.
 */
#include "rules/stock_dialog_rules.h"

#include "helper/decimal_text.h"

namespace stockdlg {

namespace {

// Writing and reading share this format, so a text from dateText reads back through readDate as
// the same date.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

bool filled(const OptText &v) { return v && !v->isEmpty(); }
QString orEmpty(const OptText &v) { return v.value_or(QString()); }
bool isOn(const QString &v) { return v.toLower() == QLatin1String("on"); }

} // namespace

std::optional<Mode> modeOf(const QString &text)
{
    if (text == QLatin1String("add")) return Mode::Add;
    if (text == QLatin1String("request")) return Mode::Request;
    if (text == QLatin1String("audit")) return Mode::Audit;
    if (text == QLatin1String("minus")) return Mode::Minus;
    if (text == QLatin1String("reconcile")) return Mode::Reconcile;
    return std::nullopt;
}

QString modeText(Mode mode)
{
    switch (mode) {
    case Mode::Add: return QStringLiteral("add");
    case Mode::Request: return QStringLiteral("request");
    case Mode::Audit: return QStringLiteral("audit");
    case Mode::Minus: return QStringLiteral("minus");
    case Mode::Reconcile: return QStringLiteral("reconcile");
    }
    return QString();
}

bool isWeight(const StockItemPojo &item) { return item.soldBy == QLatin1String("weight"); }

bool hasCustomUnits(const StockItemPojo &item)
{
    return item.customUnits && item.customUnits->is_array() && !item.customUnits->empty();
}

bool expiryEnabled(Mode mode, const QString &stockExpiry, const QString &brandStockExpiry, const StockItemPojo &item)
{
    // An item without the switch reads as empty text, which is not "on", so a missing value turns
    // the expiry fields off.
    return mode == Mode::Add && isOn(stockExpiry) && isOn(orEmpty(item.stockExpiryModule)) && isOn(brandStockExpiry);
}

Fields fieldsFor(Mode mode, const StockItemPojo &item, bool expiry)
{
    Fields f;
    const bool weight = isWeight(item);
    f.customUnit = (mode == Mode::Add || mode == Mode::Request) && hasCustomUnits(item);
    f.date = mode == Mode::Add || mode == Mode::Minus;
    f.unitChoice = (mode == Mode::Minus || mode == Mode::Reconcile) && weight;
    // Depends on unitChoice set just above. Absent ids compare as empty text, so an item with
    // neither id gets no second radio.
    f.usedUnitRadio = f.unitChoice && orEmpty(item.usedUnitId) != orEmpty(item.purchasedUnitId);
    f.totalPrice = mode == Mode::Add;
    f.batch = mode == Mode::Add && expiry;
    f.comment = mode != Mode::Request && mode != Mode::Audit;
    f.commentRequired = mode == Mode::Reconcile;
    return f;
}

QString title(const StockItemPojo &item, Mode mode)
{
    const QString name = orEmpty(item.stockItemName);
    // An item without a purchased unit gets its bare name too, which avoids a trailing blank.
    if (mode == Mode::Audit || !filled(item.purchasedUnitName)) return name;
    return name + QLatin1Char(' ') + *item.purchasedUnitName;
}

std::optional<QString> qtyError(Mode mode, const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("empty_qty");
    // A lone "." is no number; a zero leaves nothing to take in, ask for or
    // take out, and no per-unit price. A count may find nothing.
    if (!decimaltext::isNumber(text)) return QStringLiteral("invalid_qty");
    const double v = text.toDouble();
    const bool counted = mode == Mode::Audit || mode == Mode::Reconcile;
    // For "0", v < 0 is false, so audit and reconcile accept it; !(v > 0) is true, so the other
    // modes answer "invalid_qty".
    if (counted ? v < 0 : !(v > 0)) return QStringLiteral("invalid_qty");
    return std::nullopt;
}

std::optional<QString> priceError(const QString &text)
{
    if (text.isEmpty() || decimaltext::isNumber(text)) return std::nullopt;
    return QStringLiteral("invalid_price");
}

std::optional<QString> commentError(Mode mode, const QString &text)
{
    if (mode == Mode::Reconcile && text.isEmpty()) return QStringLiteral("empty_comment");
    return std::nullopt;
}

DateBounds dateBounds(const QString &kind, const QDate &today)
{
    // With today at 10 March, the last day offered is 11 March.
    DateBounds b{QDate(2018, 1, 1), today.addDays(1)};
    // Goods keep for years: an expiry date has no bound ahead.
    if (kind == QLatin1String("exp_date")) b.last = QDate(9999, 12, 31);
    return b;
}

QString dateText(const std::optional<QDate> &d) { return d && d->isValid() ? d->toString(kDateFormat) : QString(); }

std::optional<QDate> readDate(const OptText &text)
{
    if (!filled(text)) return std::nullopt;
    const QDate d = QDate::fromString(*text, kDateFormat);
    // A text that does not parse counts as no date, so callers never receive an invalid QDate
    // inside the optional.
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString customUnitText(const Json &unit)
{
    // The key is tested before it is read because operator[] on a const Json must not be given a
    // missing key. A unit with the name "Box" and a null value shows as "Box-".
    auto member = [&unit](const char *key) {
        if (!unit.is_object() || !unit.contains(key) || unit[key].is_null()) return QString();
        return rec::textForm(unit[key]);
    };
    return member("unit_name") + QLatin1Char('-') + member("unit_value");
}

QStringList customUnitTexts(const StockItemPojo &item)
{
    QStringList out;
    if (!hasCustomUnits(item)) return out;
    for (const Json &u : *item.customUnits) out << customUnitText(u);
    return out;
}

int customUnitIndex(const StockItemPojo &item, const std::optional<Json> &chosen)
{
    if (!chosen || !chosen->is_object() || !chosen->contains("id") || !hasCustomUnits(item)) return -1;
    const Json &id = (*chosen)["id"];
    int i = 0;
    for (const Json &u : *item.customUnits) {
        // Ids are compared in their text form. Entries that are no object or have no id are passed
        // over but still counted in i, which keeps the index in step with the list from
        // customUnitTexts.
        if (u.is_object() && u.contains("id") && rec::textForm(u["id"]) == rec::textForm(id)) return i;
        ++i;
    }
    return -1;
}

Entries initialEntries(const StockItemPojo &s, bool isEdit, Mode mode, const QDate &today)
{
    Entries e;
    if (isEdit) {
        e.qty = orEmpty(s.addStock);
        // An audit line carries no dates, price or unit, so only its quantity is taken over.
        if (mode == Mode::Audit) return e;
        e.mfgDate = readDate(s.mfgDate);
        e.expiryDate = readDate(s.expiryDate);
        e.stockDate = readDate(s.stockDate);
        e.totalPrice = orEmpty(s.totalPrice);
        e.batchNo = orEmpty(s.batchNo);
        e.comment = orEmpty(s.comment);
        if (isWeight(s)) e.selectedUnitId = orEmpty(s.unitId);
        e.customUnit = s.customUnit;
        return e;
    }
    // A new entry starts with an empty quantity, which qtyError refuses until something is typed.
    if (mode == Mode::Audit) return e;
    if (isWeight(s)) e.selectedUnitId = orEmpty(s.purchasedUnitId);
    e.stockDate = today;
    return e;
}

StockItemPojo buildLine(const StockItemPojo &s, Mode mode, const Entries &e)
{
    // Starts from an empty line and copies field by field, so a field not named here, such as the
    // item's actualStock, does not travel into the line.
    StockItemPojo l;
    l.stockItemId = s.stockItemId;
    l.stockItemName = s.stockItemName;
    l.prodctNo = s.prodctNo;
    l.addStock = e.qty;
    if (mode == Mode::Audit) return l;
    l.purchasedUnitId = s.purchasedUnitId;
    l.purchasedUnitName = s.purchasedUnitName;
    l.usedUnitId = s.usedUnitId;
    l.usedUnitName = s.usedUnitName;
    l.barcodeNo = s.barcodeNo;
    l.soldBy = s.soldBy;
    l.stockExpiryModule = s.stockExpiryModule;
    l.customUnits = s.customUnits;
    // A missing date becomes an empty text here, not an absent field; stockdoc's sameLine treats
    // the two alike.
    l.stockDate = dateText(e.stockDate);
    l.mfgDate = dateText(e.mfgDate);
    l.expiryDate = dateText(e.expiryDate);
    l.batchNo = e.batchNo;
    l.comment = e.comment;
    l.totalPrice = e.totalPrice;
    if (isWeight(s)) {
        // With purchased unit "1" and used unit "2", a selected "2" gives the used unit's id and
        // name. When both ids are equal the purchased unit wins.
        const bool purchased = e.selectedUnitId == orEmpty(s.purchasedUnitId);
        l.unitId = orEmpty(purchased ? s.purchasedUnitId : s.usedUnitId);
        l.unitName = orEmpty(purchased ? s.purchasedUnitName : s.usedUnitName);
    } else {
        l.unitId = QString();
        l.unitName = QString();
    }
    l.customUnit = e.customUnit;
    return l;
}

} // namespace stockdlg
