#pragma once
// What a label can show of an item (LabelData) and the text each element's
// binding gives (FieldResolver).

#include "labels/label_template.h"

#include <QDateTime>
#include <QMap>
#include <QString>

struct DishPojo;

// Texts by name: element texts (element id -> text), the outlet map
// ("brandName", "outletName", "outletAddress", "outletPhone").
using LabelTexts = QMap<QString, QString>;
using LabelOutlet = QMap<QString, QString>;

struct LabelData {
    LabelTexts fields; // always the nineteen standard field names
    LabelTexts custom; // custom values by key

    // The standard fields in the order the designer lists them.
    static const QStringList &standardFields();

    static LabelData fromItem(const DishPojo &item, const LabelOutlet &outlet);

    // An amount for a label: whole numbers without decimals (30), others
    // with the outlet's decimals (27.50, or 1.125 at three).
    static QString money(double v);
};

namespace FieldResolver {

QString resolve(const LabelBinding &binding, const LabelData &data);
// Element id -> text, for every element in order (a repeated id keeps the later text).
LabelTexts resolveAll(const LabelTemplate &tpl, const LabelData &data);

// The value put through a format: every "{value}" or "{value:pattern}" is
// replaced, other characters are kept. A pattern with y, M or d is an LDML
// date pattern; any other is a number pattern giving as many decimals as it
// has characters after its last "." ("0.00", "#,##0").
QString applyFormat(const OptText &format, const QString &value);
// ISO 8601, then dd-MM-yyyy, dd/MM/yyyy, yyyy-MM-dd, dd-MM-yy, MM/dd/yyyy.
std::optional<QDateTime> tryDate(const QString &value);

} // namespace FieldResolver
