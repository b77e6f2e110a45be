/*
 * Turns a stored item and the outlet's texts into named label texts, then gives each template
 * element the text its binding asks for. fromItem fills all the standard fields, leaving an empty
 * text where there is nothing to show, and does not touch custom. resolveAll calls resolve for
 * each element, which picks a field, a custom value, fixed text or a composite and passes all but
 * fixed text through applyFormat. A value that a date or number pattern cannot read comes out
 * unchanged.
 */
#include "labels/label_data.h"

#include "helper/clock.h"
#include "labels/label_print_rules.h"
#include "labels/ldml_date.h"
#include "model/dish_pojo.h"
#include "provider/outlet_decimals.h"
#include "rules/print_format.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// An item amount: "," separators dropped, blanks trimmed; 0 when absent or unreadable.
double amountOf(const OptText &v)
{
    if (!v) return 0;
    QString t = *v;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString orEmpty(const OptText &v) { return v.value_or(QString()); }

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

} // namespace

const QStringList &LabelData::standardFields()
{
    static const QStringList names = {
        QStringLiteral("brandName"),   QStringLiteral("outletName"),   QStringLiteral("outletAddress"),
        QStringLiteral("outletPhone"), QStringLiteral("itemName"),     QStringLiteral("itemCode"),
        QStringLiteral("description"), QStringLiteral("mrp"),          QStringLiteral("sellingPrice"),
        QStringLiteral("saving"),      QStringLiteral("savingPercent"), QStringLiteral("barcode"),
        QStringLiteral("expiryDate"),  QStringLiteral("packedDate"),   QStringLiteral("ingredients"),
        QStringLiteral("weight"),      QStringLiteral("unit"),         QStringLiteral("hsn"),
        QStringLiteral("taxRate"),
    };
    return names;
}

QString LabelData::money(double v)
{
    return v == std::round(v) ? fixed(v, 0) : PrintFormat::fixed(v, outletAmountDecimals());
}

LabelData LabelData::fromItem(const DishPojo &item, const LabelOutlet &outlet)
{
    LabelData d;
    const double m = amountOf(item.mrp);
    const double p = amountOf(item.price);
    double tax = 0;
    for (const TaxData &t : item.taxData) {
        bool ok = false;
        // Rates are added up, so 2.5 and 2.5 give a taxRate of 5. A missing value leaves ok false
        // and is not counted.
        const double rate = t.value ? t.value->trimmed().toDouble(&ok) : 0;
        if (ok && std::isfinite(rate)) tax += rate;
    }

    auto &f = d.fields;
    // The outlet's brand wins whenever its key is present, even with an empty text; the item's own
    // brand is used only when the key is absent.
    f[QStringLiteral("brandName")] = outlet.contains(QStringLiteral("brandName")) ? outlet.value(QStringLiteral("brandName"))
                                                                                  : orEmpty(item.brand);
    f[QStringLiteral("outletName")] = outlet.value(QStringLiteral("outletName"));
    f[QStringLiteral("outletAddress")] = outlet.value(QStringLiteral("outletAddress"));
    f[QStringLiteral("outletPhone")] = outlet.value(QStringLiteral("outletPhone"));
    f[QStringLiteral("itemName")] = orEmpty(item.dishname);
    f[QStringLiteral("itemCode")] = orEmpty(item.prodctNo);
    f[QStringLiteral("description")] = orEmpty(item.description);
    // Zero, absent and unreadable amounts all become an empty text, so resolve prints nothing for
    // them instead of a 0.
    f[QStringLiteral("mrp")] = m > 0 ? money(m) : QString();
    f[QStringLiteral("sellingPrice")] = p > 0 ? money(p) : QString();
    // Both amounts must be known and the MRP higher. MRP 40 and price 30 give a saving of 10 and a
    // savingPercent of 10 / 40 * 100 = 25.
    const bool saves = m > 0 && p > 0 && m > p;
    f[QStringLiteral("saving")] = saves ? money(m - p) : QString();
    f[QStringLiteral("savingPercent")] = saves ? fixed((m - p) / m * 100, 0) : QString();
    f[QStringLiteral("barcode")] = labelRules::scanCode(item);
    // No item value is read for the dates and ingredients; the empty entries keep every standard
    // name present in the map.
    f[QStringLiteral("expiryDate")] = QString();
    f[QStringLiteral("packedDate")] = QString();
    f[QStringLiteral("ingredients")] = QString();
    f[QStringLiteral("weight")] = orEmpty(item.defaultSaleValue);
    f[QStringLiteral("unit")] = item.usedUnitName ? *item.usedUnitName : orEmpty(item.purchasedUnitName);
    f[QStringLiteral("hsn")] = orEmpty(item.hsnNo);
    f[QStringLiteral("taxRate")] = tax > 0 ? fixed(tax, 0) : QString();
    return d;
}

namespace FieldResolver {

std::optional<QDateTime> tryDate(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty()) return std::nullopt;
    // ISO 8601: a date-time (with "T" or a blank), else a date alone.
    for (const QString &s : {v, QString(v).replace(QLatin1Char(' '), QLatin1Char('T'))}) {
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        // Qt's ISO parser also accepts a date alone, so requiring the "T" leaves those to the date
        // branch below.
        if (dt.isValid() && s.contains(QLatin1Char('T'))) return dt;
    }
    const QDate isoDate = QDate::fromString(v, Qt::ISODate);
    // The length check admits only a full yyyy-MM-dd with nothing after it; the time is set to
    // midnight.
    if (isoDate.isValid() && v.size() == 10) return QDateTime(isoDate, QTime(0, 0));
    const QDate today = clockNow().date();
    // The first pattern that parses wins, so the order settles ambiguous dates: 03/04/2025 is 3
    // April, and MM/dd/yyyy gets only what the earlier patterns refuse.
    for (const char *pattern : {"dd-MM-yyyy", "dd/MM/yyyy", "yyyy-MM-dd", "dd-MM-yy", "MM/dd/yyyy"}) {
        if (auto d = LdmlDate::parseStrict(v, QLatin1String(pattern), today)) return QDateTime(*d, QTime(0, 0));
    }
    return std::nullopt;
}

namespace {

QString formatOne(const QString &pattern, const QString &value)
{
    if (pattern.isEmpty()) return value;
    // One of these letters anywhere makes it a date pattern, so a number pattern must not contain
    // them; words such as a unit belong outside the braces.
    if (pattern.contains(QLatin1Char('y')) || pattern.contains(QLatin1Char('M')) || pattern.contains(QLatin1Char('d'))) {
        const auto when = tryDate(value);
        if (!when) return value;
        return LdmlDate::format(*when, pattern).value_or(value);
    }
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    // "0.00" has its dot at index 1 of 4 characters, giving 4 - 1 - 1 = 2 decimals, so "1,250.5"
    // becomes 1250.50. The separators are dropped and not put back, even for "#,##0".
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString plain = value;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double n = plain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n)) return value;
    return fixed(n, std::min(decimals, 20));
}

} // namespace

QString applyFormat(const OptText &format, const QString &value)
{
    if (!format || format->isEmpty()) return value;
    // The pattern part is optional: for a plain "{value}" group 1 is empty and formatOne returns
    // the value as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{value(?::([^}]*))?\\}"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(*format);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += format->mid(last, m.capturedStart() - last);
        out += formatOne(m.captured(1), value);
        last = m.capturedEnd();
    }
    out += format->mid(last);
    return out;
}

QString resolve(const LabelBinding &b, const LabelData &data)
{
    switch (b.kind) {
    case BindingKind::field: {
        const QString v = data.fields.value(b.field.value_or(QString()));
        // An empty value skips the format, so "MRP {value}" prints nothing rather than a lone
        // "MRP".
        return v.isEmpty() ? QString() : applyFormat(b.format, v);
    }
    case BindingKind::custom: {
        const QString v = data.custom.value(b.key.value_or(QString()));
        return v.isEmpty() ? QString() : applyFormat(b.format, v);
    }
    case BindingKind::staticText: return b.text.value_or(QString());
    case BindingKind::composite: {
        static const QRegularExpression name(QStringLiteral("\\{([a-zA-Z0-9_]+)\\}"));
        const QString templ = b.templ.value_or(QString());
        QString out;
        qsizetype last = 0;
        auto it = name.globalMatch(templ);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += templ.mid(last, m.capturedStart() - last);
            const QString key = m.captured(1);
            // A standard field wins over a custom value of the same name, even when the field is
            // empty. A name found in neither adds nothing. Values go into out, not back into
            // templ, so braces inside an item's text are not expanded.
            if (data.fields.contains(key)) out += data.fields.value(key);
            else out += data.custom.value(key);
            last = m.capturedEnd();
        }
        out += templ.mid(last);
        // Unlike a field or custom value, a composite is formatted even when it came out empty, so
        // fixed words in its format still print.
        return applyFormat(b.format, out);
    }
    }
    return QString();
}

LabelTexts resolveAll(const LabelTemplate &tpl, const LabelData &data)
{
    LabelTexts out;
    for (const LabelElement &e : tpl.elements) out[e.id] = resolve(e.binding, data);
    return out;
}

} // namespace FieldResolver
