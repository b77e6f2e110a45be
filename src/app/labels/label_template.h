#pragma once
// A label layout for the label engine: the size of one label, the gap along
// the roll, how many labels stand side by side in a printed row, the printer
// resolution, and the elements placed on the label.
//
// Lengths are millimetres from the label's top-left corner (x right, y
// down), font sizes points, `dpi` printer dots per inch. The records are
// plain and mutable; a template owns its elements.
//
// The JSON text (the `json` column of tbllabeltemplate) is written in a fixed
// member order and read tolerantly: a missing or mistyped member takes its
// default, and text that cannot be read at all gives the default template.

#include "model/record_rules.h"

#include <QString>

#include <optional>
#include <vector>

enum class LabelElementType { text, barcode, qr, line, image };

// "text", "barcode", "qr", "line", "image".
QString labelElementTypeName(LabelElementType t);

struct LabelFont {
    QString family = QStringLiteral("Roboto");
    double sizePt = 9;
    bool bold = false;
    bool italic = false;

    Json toJson() const;
    static LabelFont fromJson(const Json &obj);
    bool operator==(const LabelFont &) const = default;
};

struct BarcodeCfg {
    // "EAN13", "EAN8", "CODE39", "QR"; anything else draws as Code 128.
    QString symbology = QStringLiteral("CODE128");
    bool showText = true;
    // Kept and written back; the renderer sizes bars to the element's box.
    int moduleWidthDots = 2;

    Json toJson() const;
    static BarcodeCfg fromJson(const Json &obj);
    bool operator==(const BarcodeCfg &) const = default;
};

enum class BindingKind { field, custom, staticText, composite };

struct LabelBinding {
    BindingKind kind = BindingKind::staticText;
    OptText field;    // field: a standard field name ("itemName", ...)
    OptText key;      // custom: a custom value name
    OptText text;     // staticText: the text itself
    OptText templ;    // composite: text with {name} placeholders (JSON "template")
    OptText format;   // field, custom, composite: "{value}" pattern, see FieldResolver

    static LabelBinding staticRef(const QString &text);
    static LabelBinding fieldRef(const QString &field, const OptText &format = std::nullopt);
    static LabelBinding customRef(const QString &key, const OptText &format = std::nullopt);
    static LabelBinding compositeRef(const QString &templ, const OptText &format = std::nullopt);

    Json toJson() const;
    static LabelBinding fromJson(const Json &obj);
    bool operator==(const LabelBinding &) const = default;
};

struct LabelElement {
    QString id = QStringLiteral("e");
    LabelElementType type = LabelElementType::text;
    double x = 0, y = 0, w = 10, h = 5;
    int rotation = 0; // degrees clockwise about the box centre
    LabelBinding binding;
    LabelFont font;                            // text elements
    QString align = QStringLiteral("left");    // "left", "center", "right"
    QString overflow = QStringLiteral("shrink"); // "shrink", "ellipsis", else clip
    BarcodeCfg barcode;                        // barcode and qr elements
    double lineWidthMm = 0.3;                  // line elements
    OptText imageId;                           // image elements

    LabelElement() = default;
    LabelElement(QString id, LabelElementType type, double x, double y, double w, double h)
        : id(std::move(id)), type(type), x(x), y(y), w(w), h(h) {}

    // Only the members the element's type uses are written.
    Json toJson() const;
    static LabelElement fromJson(const Json &obj);
    bool operator==(const LabelElement &) const = default;
};

struct LabelTemplate {
    QString id = QStringLiteral("tpl");
    QString name = QStringLiteral("Label");
    int version = 1;
    double widthMm = 50;
    double heightMm = 25;
    double gapMm = 3;
    int columns = 1; // 1..3 once read from JSON; not clamped in memory
    double columnGapMm = 2;
    double leftOffsetMm = 0;
    int dpi = 203;
    std::vector<LabelElement> elements; // drawn in order, later over earlier

    LabelTemplate() = default;
    LabelTemplate(QString id, QString name) : id(std::move(id)), name(std::move(name)) {}

    Json toJson() const;
    QString toJsonString() const; // compact JSON text
    static LabelTemplate fromJson(const Json &obj);
    // Never fails: unreadable text gives the default template.
    static LabelTemplate fromJsonString(const QString &text);
    // A deep copy through the JSON form (what an editor works on).
    LabelTemplate clone() const;

    bool operator==(const LabelTemplate &) const = default;
};

namespace labeljson {
// The tolerant member readers of the template JSON.
int intOr(const Json &obj, const char *key, int orElse);
double realOr(const Json &obj, const char *key, double orElse);
QString textOr(const Json &obj, const char *key, const QString &orElse);
OptText textIfPresent(const Json &obj, const char *key);
} // namespace labeljson
