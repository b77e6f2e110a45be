/*
 * Turns label templates into JSON and back. Writing runs down from the template through its
 * elements to each binding, font and barcode record, every level building its own object. Reading
 * takes the same path: each fromJson starts from a default-constructed record and overwrites its
 * members through the tolerant readers, which fall back when a value is missing or unusable. Parse
 * errors end in fromJsonString. Copies use the same two halves, so whatever writing leaves out or
 * reading adjusts is left out or adjusted in a copy too.
 */
#include "labels/label_template.h"
#include "model/bounded_json.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace labeljson {

namespace {
// Null means either that obj is no object or that the key is absent. A JSON null comes back as a
// pointer to that null, so callers decide what it means. The pointer leads into obj and is good
// only while obj is unchanged.
const Json *member(const Json &obj, const char *key)
{
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
} // namespace

// Floats are cut towards zero and numeric texts are read: 2.9 gives 2, -2.9 gives -2 and " 203 "
// gives 203. The text "2.5" gives orElse, because toInt takes whole numbers only, and so do
// booleans, null, lists and objects.
int intOr(const Json &obj, const char *key, int orElse)
{
    const Json *v = member(obj, key);
    if (!v) return orElse;
    // This test holds for signed and unsigned storage alike, so unsigned values are split off
    // first. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check
    // below.
    if (v->is_number_integer()) {
        // Out-of-range integers are not a usable count or resolution.
        if (v->is_number_unsigned()) {
            const auto u = v->get<uint64_t>();
            return u > uint64_t(std::numeric_limits<int>::max()) ? orElse : int(u);
        }
        const auto i = v->get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return orElse;
        return int(i);
    }
    if (v->is_number_float()) {
        // Cutting comes before the range test, so 2147483647.5 is still accepted as 2147483647.
        // The test must come before the cast, since converting an out-of-range double to int is
        // undefined.
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return orElse;
        return int(d);
    }
    if (v->is_string()) {
        bool ok = false;
        const int i = qs(v->get<std::string>()).trimmed().toInt(&ok);
        return ok ? i : orElse;
    }
    return orElse;
}

// Texts are read with a decimal point whatever the system locale, so "1.5" works and "1,5" gives
// orElse. There is no range check: zero and negative values reach the caller.
double realOr(const Json &obj, const char *key, double orElse)
{
    const Json *v = member(obj, key);
    if (!v) return orElse;
    double d = orElse;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        bool ok = false;
        d = qs(v->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) return orElse;
    } else {
        return orElse;
    }
    // "nan" and "inf" parse, but no length can be one.
    return std::isfinite(d) ? d : orElse;
}

// An explicit null counts as missing. Any other value, even a number, goes through rec::textForm
// instead of falling back.
QString textOr(const Json &obj, const char *key, const QString &orElse)
{
    const Json *v = member(obj, key);
    if (!v || v->is_null()) return orElse;
    return rec::textForm(*v);
}

// Missing and null both become nullopt, which the toJson methods answer by leaving the member out.
OptText textIfPresent(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v || v->is_null()) return std::nullopt;
    return rec::textForm(*v);
}

} // namespace labeljson

using namespace labeljson;

namespace {
// Stricter than the number readers: only JSON true and false count, so 1 or "true" gives orElse.
bool boolOr(const Json &obj, const char *key, bool orElse)
{
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : orElse;
}

// Null for a missing member or one of another type, which lets the caller keep its default
// sub-record.
const Json *objectMember(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    return it != obj.end() && it->is_object() ? &*it : nullptr;
}
} // namespace

QString labelElementTypeName(LabelElementType t)
{
    // No default case, so a compiler can warn when a new type is not handled here; the return
    // below serves values outside the enum.
    switch (t) {
    case LabelElementType::text: return QStringLiteral("text");
    case LabelElementType::barcode: return QStringLiteral("barcode");
    case LabelElementType::qr: return QStringLiteral("qr");
    case LabelElementType::line: return QStringLiteral("line");
    case LabelElementType::image: return QStringLiteral("image");
    }
    return QStringLiteral("text");
}

// --- font and barcode --------------------------------------------------------

Json LabelFont::toJson() const
{
    Json o = Json::object();
    o["family"] = ss(family);
    o["sizePt"] = sizePt;
    o["bold"] = bold;
    o["italic"] = italic;
    return o;
}

LabelFont LabelFont::fromJson(const Json &obj)
{
    LabelFont f;
    // Family and size fall back to the struct's own defaults, while bold and italic repeat theirs
    // as literals, so a changed default for those must be changed here too.
    f.family = textOr(obj, "family", f.family);
    f.sizePt = realOr(obj, "sizePt", f.sizePt);
    f.bold = boolOr(obj, "bold", false);
    f.italic = boolOr(obj, "italic", false);
    return f;
}

Json BarcodeCfg::toJson() const
{
    Json o = Json::object();
    o["symbology"] = ss(symbology);
    o["showText"] = showText;
    o["moduleWidthDots"] = moduleWidthDots;
    return o;
}

BarcodeCfg BarcodeCfg::fromJson(const Json &obj)
{
    BarcodeCfg b;
    // The name is not checked against the known symbologies, so an unknown one survives reading
    // and is written back unchanged.
    b.symbology = textOr(obj, "symbology", b.symbology);
    b.showText = boolOr(obj, "showText", true);
    b.moduleWidthDots = intOr(obj, "moduleWidthDots", b.moduleWidthDots);
    return b;
}

// --- binding -------------------------------------------------------------------

LabelBinding LabelBinding::staticRef(const QString &text)
{
    // This and the other Ref functions fill only what their kind uses; the remaining optionals
    // stay empty and do not appear in the JSON.
    LabelBinding b;
    b.kind = BindingKind::staticText;
    b.text = text;
    return b;
}

LabelBinding LabelBinding::fieldRef(const QString &field, const OptText &format)
{
    LabelBinding b;
    b.kind = BindingKind::field;
    b.field = field;
    b.format = format;
    return b;
}

LabelBinding LabelBinding::customRef(const QString &key, const OptText &format)
{
    LabelBinding b;
    b.kind = BindingKind::custom;
    b.key = key;
    b.format = format;
    return b;
}

LabelBinding LabelBinding::compositeRef(const QString &templ, const OptText &format)
{
    LabelBinding b;
    b.kind = BindingKind::composite;
    b.templ = templ;
    b.format = format;
    return b;
}

Json LabelBinding::toJson() const
{
    Json o = Json::object();
    switch (kind) {
    case BindingKind::field: o["kind"] = "field"; break;
    case BindingKind::custom: o["kind"] = "custom"; break;
    case BindingKind::staticText: o["kind"] = "static"; break;
    case BindingKind::composite: o["kind"] = "composite"; break;
    }
    // Members are written because they are set, not because the kind uses them. A binding switched
    // from field to static keeps its field name through a save.
    if (field) o["field"] = ss(*field);
    if (key) o["key"] = ss(*key);
    if (text) o["text"] = ss(*text);
    // The member cannot share its JSON name, since template is a C++ keyword.
    if (templ) o["template"] = ss(*templ);
    if (format) o["format"] = ss(*format);
    return o;
}

LabelBinding LabelBinding::fromJson(const Json &obj)
{
    LabelBinding b;
    const QString kind = textOr(obj, "kind", QString());
    // A missing or unknown kind becomes static, yet the other members are still read:
    // {"kind":"x","field":"mrp"} gives a static binding with field set, and it is written back as
    // "static".
    if (kind == QLatin1String("field")) b.kind = BindingKind::field;
    else if (kind == QLatin1String("custom")) b.kind = BindingKind::custom;
    else if (kind == QLatin1String("composite")) b.kind = BindingKind::composite;
    else b.kind = BindingKind::staticText;
    b.field = textIfPresent(obj, "field");
    b.key = textIfPresent(obj, "key");
    b.text = textIfPresent(obj, "text");
    b.templ = textIfPresent(obj, "template");
    b.format = textIfPresent(obj, "format");
    return b;
}

// --- element -------------------------------------------------------------------

Json LabelElement::toJson() const
{
    Json o = Json::object();
    o["id"] = ss(id);
    o["type"] = ss(labelElementTypeName(type));
    o["x"] = x;
    o["y"] = y;
    o["w"] = w;
    o["h"] = h;
    o["rotation"] = rotation;
    o["binding"] = binding.toJson();
    // What the type does not use is lost on a round trip: a barcode element with a changed font
    // comes back with the default font, and then no longer compares equal to the one written.
    switch (type) {
    case LabelElementType::text:
        o["font"] = font.toJson();
        o["align"] = ss(align);
        o["overflow"] = ss(overflow);
        break;
    case LabelElementType::barcode:
    case LabelElementType::qr:
        o["barcode"] = barcode.toJson();
        break;
    case LabelElementType::line:
        o["lineWidthMm"] = lineWidthMm;
        break;
    case LabelElementType::image:
        if (imageId) o["imageId"] = ss(*imageId);
        break;
    }
    return o;
}

LabelElement LabelElement::fromJson(const Json &obj)
{
    LabelElement e;
    e.id = textOr(obj, "id", e.id);
    const QString type = textOr(obj, "type", QString());
    auto typeIt = obj.find("type");
    // Only a text that names a type exactly counts.
    const bool typeIsText = typeIt != obj.end() && typeIt->is_string();
    if (typeIsText && type == QLatin1String("barcode")) e.type = LabelElementType::barcode;
    else if (typeIsText && type == QLatin1String("qr")) e.type = LabelElementType::qr;
    else if (typeIsText && type == QLatin1String("line")) e.type = LabelElementType::line;
    else if (typeIsText && type == QLatin1String("image")) e.type = LabelElementType::image;
    else e.type = LabelElementType::text;
    // These fallbacks repeat the struct's initial box, so the two must be changed together.
    e.x = realOr(obj, "x", 0);
    e.y = realOr(obj, "y", 0);
    e.w = realOr(obj, "w", 10);
    e.h = realOr(obj, "h", 5);
    // Kept as read, not brought into 0..359: 450 stays 450 and -90 stays -90.
    e.rotation = intOr(obj, "rotation", 0);
    // From here on members are read whatever the type is; an absent or mistyped sub-record leaves
    // the default one in place.
    if (const Json *b = objectMember(obj, "binding")) e.binding = LabelBinding::fromJson(*b);
    if (const Json *f = objectMember(obj, "font")) e.font = LabelFont::fromJson(*f);
    e.align = textOr(obj, "align", e.align);
    e.overflow = textOr(obj, "overflow", e.overflow);
    if (const Json *b = objectMember(obj, "barcode")) e.barcode = BarcodeCfg::fromJson(*b);
    e.lineWidthMm = realOr(obj, "lineWidthMm", e.lineWidthMm);
    e.imageId = textIfPresent(obj, "imageId");
    return e;
}

// --- template ------------------------------------------------------------------

Json LabelTemplate::toJson() const
{
    Json o = Json::object();
    o["id"] = ss(id);
    o["name"] = ss(name);
    o["version"] = version;
    o["widthMm"] = widthMm;
    o["heightMm"] = heightMm;
    o["gapMm"] = gapMm;
    o["columns"] = columns;
    o["columnGapMm"] = columnGapMm;
    o["leftOffsetMm"] = leftOffsetMm;
    o["dpi"] = dpi;
    // Started as an array so that a template with no elements writes [] and not null. The vector's
    // order is the drawing order and is kept.
    Json els = Json::array();
    for (const LabelElement &e : elements) els.push_back(e.toJson());
    o["elements"] = std::move(els);
    return o;
}

QString LabelTemplate::toJsonString() const { return rec::dump(toJson()); }

LabelTemplate LabelTemplate::fromJson(const Json &obj)
{
    LabelTemplate t;
    t.id = textOr(obj, "id", t.id);
    t.name = textOr(obj, "name", t.name);
    t.version = intOr(obj, "version", t.version);
    t.widthMm = realOr(obj, "widthMm", t.widthMm);
    t.heightMm = realOr(obj, "heightMm", t.heightMm);
    t.gapMm = realOr(obj, "gapMm", t.gapMm);
    // The one member brought into a range here: 0 gives 1 and 5 gives 3. Sizes, gaps and dpi are
    // taken as read, even when zero or negative.
    t.columns = std::clamp(intOr(obj, "columns", t.columns), 1, 3);
    t.columnGapMm = realOr(obj, "columnGapMm", t.columnGapMm);
    t.leftOffsetMm = realOr(obj, "leftOffsetMm", t.leftOffsetMm);
    t.dpi = intOr(obj, "dpi", t.dpi);
    auto it = obj.find("elements");
    // Anything but an array leaves the list empty. Entries that are no objects are skipped and the
    // rest keep their order: [{}, 5, {}] gives two default elements.
    if (it != obj.end() && it->is_array()) {
        for (const Json &e : *it)
            if (e.is_object()) t.elements.push_back(LabelElement::fromJson(e));
    }
    return t;
}

LabelTemplate LabelTemplate::fromJsonString(const QString &text)
{
    try {
        const Json j = rec::parseBoundedOrDiscarded(text.toStdString());
        // Catches valid JSON of the wrong shape, such as a list or a bare number; a discarded
        // parse result is no object either.
        if (!j.is_object()) return LabelTemplate();
        return fromJson(j);
    } catch (const std::exception &) {
        return LabelTemplate();
    }
}

// Not a member-by-member copy: the reading rules apply, so 5 columns in memory become 3 in the
// clone and a NaN length becomes its default.
LabelTemplate LabelTemplate::clone() const { return fromJson(toJson()); }
