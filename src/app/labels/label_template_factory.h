#pragma once
// New label templates: the size presets offered for a new label, the three
// elements a new template starts with, copies of a template, and the texts
// the template list shows for one.

#include "labels/label_template.h"

#include <QSet>
#include <QString>

#include <vector>

namespace LabelTemplateFactory {

struct SizeMm {
    double widthMm = 50;
    double heightMm = 25;
    bool operator==(const SizeMm &) const = default;
};

// 50 x 25, 50 x 30, 40 x 30, 38 x 25, 75 x 50.
const std::vector<SizeMm> &presets();
// "50 × 25 mm".
QString presetText(const SizeMm &size);

// The custom size dialog's fields: a text that is no number gives 50 (width)
// or 25 (height); both are brought into 10..200.
SizeMm customSize(const QString &widthText, const QString &heightText);

// Item name, MRP and a Code 128 barcode, laid out for a label of that size.
std::vector<LabelElement> defaultElements(double widthMm, double heightMm);

// "tpl_" + the milliseconds, one further when that id is taken (two ids made
// in the same millisecond would store over each other).
QString newTemplateId(qint64 nowMs, const QSet<QString> &taken);

// A template of that size with the default elements, named "50x25 label".
LabelTemplate newTemplate(const SizeMm &size, const QString &id);
// A copy under a new id: name + " copy", version 1.
LabelTemplate duplicate(const LabelTemplate &tpl, const QString &id);

// A length cut to a whole number ("50" for 50.9).
QString whole(double mm);
// "50×25 mm · 1-up · 3 fields".
QString subtitle(const LabelTemplate &tpl);

} // namespace LabelTemplateFactory
