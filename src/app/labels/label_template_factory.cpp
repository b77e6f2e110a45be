/*
 * Builds new label templates and the short texts that describe them. A new template is its size, a
 * caller-supplied id and the starting elements laid out for that size; the id is made in a
 * separate step from a time and the set of ids in use, both passed in. All displayed sizes go
 * through one cutting function, so a template's name, its subtitle and the preset text show the
 * same numbers.
 */
#include "labels/label_template_factory.h"

#include <algorithm>
#include <cmath>

namespace LabelTemplateFactory {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<SizeMm> &presets()
{
    static const std::vector<SizeMm> list = {{50, 25}, {50, 30}, {40, 30}, {38, 25}, {75, 50}};
    return list;
}

QString whole(double mm)
{
    const double t = std::trunc(mm);
    // NaN and infinity show as 0, since casting them to qint64 is undefined.
    return QString::number(qint64(std::isfinite(t) ? t : 0));
}

QString presetText(const SizeMm &size)
{
    return whole(size.widthMm) + QStringLiteral(" × ") + whole(size.heightMm) + QStringLiteral(" mm");
}

SizeMm customSize(const QString &widthText, const QString &heightText)
{
    auto read = [](const QString &text, double orElse) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // "nan" and "inf" parse as numbers, and std::clamp would hand a NaN straight through, so
        // both take the fallback. "5" then ends as 10 and "500" as 200.
        return ok && std::isfinite(v) ? v : orElse;
    };
    return {std::clamp(read(widthText, 50), 10.0, 200.0), std::clamp(read(heightText, 25), 10.0, 200.0)};
}

// On a 50 x 25 label the elements are 46 mm wide, 2 mm in from each side. The name spans 1.5 to
// 6.5 mm from the top, the MRP 7 to 11.
std::vector<LabelElement> defaultElements(double widthMm, double heightMm)
{
    // A label narrower than 10 mm still gets 10 mm wide elements.
    const double inner = std::clamp(widthMm - 4, 10.0, std::max(10.0, widthMm));
    std::vector<LabelElement> out;

    LabelElement name(QStringLiteral("e1"), LabelElementType::text, 2, 1.5, inner, 5);
    name.binding = LabelBinding::fieldRef(QStringLiteral("itemName"));
    name.font.sizePt = 11;
    name.font.bold = true;
    name.overflow = QStringLiteral("shrink");
    out.push_back(name);

    LabelElement mrp(QStringLiteral("e2"), LabelElementType::text, 2, 7, inner, 4);
    mrp.binding = LabelBinding::fieldRef(QStringLiteral("mrp"), QStringLiteral("MRP ₹{value}"));
    mrp.font.sizePt = 9;
    out.push_back(mrp);

    // A height of 25 gives 12 mm bars ending at 24. The std::max keeps the upper bound from
    // dropping below 6, which std::clamp does not allow.
    const double barH = std::clamp(heightMm - 13, 6.0, std::max(6.0, heightMm));
    LabelElement code(QStringLiteral("e3"), LabelElementType::barcode, 2, 12, inner, barH);
    code.binding = LabelBinding::fieldRef(QStringLiteral("barcode"));
    code.barcode.symbology = QStringLiteral("CODE128");
    code.barcode.showText = true;
    code.barcode.moduleWidthDots = 2;
    out.push_back(code);
    return out;
}

QString newTemplateId(qint64 nowMs, const QSet<QString> &taken)
{
    // With tpl_100 and tpl_101 taken, a time of 100 gives tpl_102.
    QString id = QStringLiteral("tpl_") + QString::number(nowMs);
    while (taken.contains(id)) id = QStringLiteral("tpl_") + QString::number(++nowMs);
    return id;
}

LabelTemplate newTemplate(const SizeMm &size, const QString &id)
{
    LabelTemplate t(id, whole(size.widthMm) + QLatin1Char('x') + whole(size.heightMm) + QStringLiteral(" label"));
    // Spelled out although the struct has the same defaults, so new templates keep these values if
    // those change.
    t.version = 1;
    t.widthMm = size.widthMm;
    t.heightMm = size.heightMm;
    t.gapMm = 3;
    t.columns = 1;
    t.columnGapMm = 2;
    t.leftOffsetMm = 0;
    t.dpi = 203;
    t.elements = defaultElements(size.widthMm, size.heightMm);
    return t;
}

LabelTemplate duplicate(const LabelTemplate &tpl, const QString &id)
{
    // Elements keep their ids; only the template's own id is replaced.
    LabelTemplate t = tpl.clone();
    t.id = id;
    t.name = tpl.name + QStringLiteral(" copy");
    t.version = 1;
    return t;
}

QString subtitle(const LabelTemplate &tpl)
{
    return whole(tpl.widthMm) + QStringLiteral("×") + whole(tpl.heightMm) + QStringLiteral(" mm · ")
           + QString::number(tpl.columns) + QStringLiteral("-up · ") + QString::number(tpl.elements.size())
           + QStringLiteral(" fields");
}

} // namespace LabelTemplateFactory
