// The label template's JSON: the tolerant reader, the writer's member order,
// what survives a write and read back, and the stored rows.

#include "database/db_label_template.h"
#include "labels/label_template.h"

#include <map>

#include <gtest/gtest.h>

namespace {

// Returns the member names in the order the Json type iterates them. The write tests expect id,
// name, version, widthMm, which is not alphabetical, so they need a Json that keeps insertion
// order.
std::vector<std::string> keysOf(const Json &o)
{
    std::vector<std::string> out;
    for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
    return out;
}

// Reading must not throw: broken text, JSON of another kind and an empty object all end in the
// default template.
TEST(LabelTemplateRead, UnreadableTextGivesTheDefaultTemplate)
{
    for (const char *text : {"", "not json", "[1,2]", "null", "42", "\"tpl\"", "{\"id\":", "{}"}) {
        SCOPED_TRACE(text);
        const LabelTemplate t = LabelTemplate::fromJsonString(QString::fromUtf8(text));
        EXPECT_EQ(t, LabelTemplate());
        // The comparison above would still hold if a default changed, because both sides would
        // change. The literals pin each value, on which stored templates with missing members
        // depend.
        EXPECT_EQ(t.id, "tpl");
        EXPECT_EQ(t.name, "Label");
        EXPECT_EQ(t.version, 1);
        EXPECT_EQ(t.widthMm, 50);
        EXPECT_EQ(t.heightMm, 25);
        EXPECT_EQ(t.gapMm, 3);
        EXPECT_EQ(t.columns, 1);
        EXPECT_EQ(t.columnGapMm, 2);
        EXPECT_EQ(t.leftOffsetMm, 0);
        EXPECT_EQ(t.dpi, 203);
        EXPECT_TRUE(t.elements.empty());
    }
}

TEST(LabelTemplateRead, MistypedMembersAreReadTolerantly)
{
    // A member of the wrong kind falls back alone and leaves its neighbours as read. Integers
    // differ by form: the number 2.9 is cut to 2, while the text "300.7" is refused and dpi stays
    // 203.
    const LabelTemplate t = LabelTemplate::fromJsonString(QStringLiteral(
        R"({"id":7,"name":null,"columns":"3","dpi":"300.7","widthMm":"62.5","heightMm":"tall","gapMm":true,)"
        R"("version":2.9,"elements":[{"id":"q","type":"qr","x":"4","y":2,"w":20,"h":20},5,"x",null]})"));
    EXPECT_EQ(t.id, "7");           // a number's text form
    EXPECT_EQ(t.name, "Label");     // null: the default
    EXPECT_EQ(t.columns, 3);        // a text of digits
    EXPECT_EQ(t.dpi, 203);          // not an integer text
    EXPECT_EQ(t.widthMm, 62.5);     // a real as text
    EXPECT_EQ(t.heightMm, 25);      // not a number
    EXPECT_EQ(t.gapMm, 3);          // a boolean is no length
    EXPECT_EQ(t.version, 2);        // truncated
    ASSERT_EQ(t.elements.size(), 1u); // only objects are elements
    EXPECT_EQ(t.elements[0].type, LabelElementType::qr);
    EXPECT_EQ(t.elements[0].x, 4);
}

TEST(LabelTemplateRead, ColumnsAreClampedToOneToThree)
{
    struct Case { const char *json; int columns; };
    for (const Case c : {Case{"7", 3}, Case{"0", 1}, Case{"-2", 1}, Case{"\"2\"", 2}, Case{"2.9", 2},
                         Case{"\"2.5\"", 1}, Case{"\"x\"", 1}, Case{"1e12", 1}}) {
        SCOPED_TRACE(c.json);
        const auto t = LabelTemplate::fromJsonString(QStringLiteral("{\"columns\":%1}").arg(QLatin1String(c.json)));
        EXPECT_EQ(t.columns, c.columns);
    }
}

// Spaces around a number in a text are ignored. "nan" and "inf" are refused, although C++ number
// parsing commonly accepts them, and a refused value gives the default 50.
TEST(LabelTemplateRead, RealsFromNumbersAndTexts)
{
    struct Case { const char *json; double mm; };
    for (const Case c : {Case{"62.5", 62.5}, Case{"\"62.5\"", 62.5}, Case{"\" 40 \"", 40}, Case{"\"wide\"", 50},
                         Case{"\"nan\"", 50}, Case{"\"inf\"", 50}, Case{"[]", 50}, Case{"70", 70}}) {
        SCOPED_TRACE(c.json);
        const auto t = LabelTemplate::fromJsonString(QStringLiteral("{\"widthMm\":%1}").arg(QLatin1String(c.json)));
        EXPECT_EQ(t.widthMm, c.mm);
    }
}

TEST(LabelTemplateRead, ElementMembers)
{
    // The checks below go by position in this array. No entry has an id and several have mistyped
    // members, yet all seven are kept, with defaults filling what could not be read.
    const auto t = LabelTemplate::fromJsonString(QStringLiteral(R"({"elements":[
        {"type":"Barcode"},
        {},
        {"type":"line","lineWidthMm":"0.5"},
        {"type":"image","imageId":12},
        {"type":"text","font":{"bold":1,"italic":"true","sizePt":"12"},"binding":"itemName"},
        {"type":"barcode","barcode":{"showText":"false","symbology":"EAN13","moduleWidthDots":3.7}},
        {"type":"barcode","barcode":{"showText":false}}
    ]})"));
    ASSERT_EQ(t.elements.size(), 7u);
    EXPECT_EQ(t.elements[0].type, LabelElementType::text); // names match exactly
    EXPECT_EQ(t.elements[1].type, LabelElementType::text);
    EXPECT_EQ(t.elements[1].id, "e");
    EXPECT_EQ(t.elements[1].w, 10);
    EXPECT_EQ(t.elements[1].h, 5);
    EXPECT_EQ(t.elements[1].binding, LabelBinding()); // no binding: empty static text
    EXPECT_EQ(t.elements[2].lineWidthMm, 0.5);
    EXPECT_EQ(t.elements[3].imageId, QString("12"));
    EXPECT_EQ(t.elements[1].imageId, std::nullopt);
    const LabelElement &text = t.elements[4];
    EXPECT_FALSE(text.font.bold);   // only a JSON boolean counts
    EXPECT_FALSE(text.font.italic);
    EXPECT_EQ(text.font.sizePt, 12);
    EXPECT_EQ(text.font.family, "Roboto");
    EXPECT_EQ(text.binding.kind, BindingKind::staticText); // binding not an object
    EXPECT_TRUE(t.elements[5].barcode.showText); // a text, even "false", is yes
    EXPECT_EQ(t.elements[5].barcode.symbology, "EAN13");
    EXPECT_EQ(t.elements[5].barcode.moduleWidthDots, 3);
    EXPECT_FALSE(t.elements[6].barcode.showText);
}

// Kinds match by exact spelling, and an unknown one becomes static text. The other members are
// read whatever the kind, so field stays "mrp" even on a static binding, and the number 5 becomes
// the text "5".
TEST(LabelTemplateRead, BindingKinds)
{
    struct Case { const char *kind; BindingKind expected; };
    for (const Case c : {Case{"\"field\"", BindingKind::field}, Case{"\"custom\"", BindingKind::custom},
                         Case{"\"composite\"", BindingKind::composite}, Case{"\"static\"", BindingKind::staticText},
                         Case{"\"staticText\"", BindingKind::staticText}, Case{"\"Field\"", BindingKind::staticText},
                         Case{"3", BindingKind::staticText}}) {
        SCOPED_TRACE(c.kind);
        const auto b = LabelBinding::fromJson(
            Json::parse(std::string("{\"kind\":") + c.kind + ",\"field\":\"mrp\",\"format\":5}"));
        EXPECT_EQ(b.kind, c.expected);
        EXPECT_EQ(b.field, QString("mrp"));
        EXPECT_EQ(b.format, QString("5"));
        EXPECT_EQ(b.key, std::nullopt);
        EXPECT_EQ(b.templ, std::nullopt);
    }
}

// Copied in, not moved: GCC 12 warns wrongly on moving a binding's texts here.
void bind(LabelElement &e, const LabelBinding &b) { e.binding = b; }

// Many values differ from their defaults so that a member lost in writing or reading shows up.
// Three settings sit where their element type does not write them: a barcode on a text, a font on
// a barcode and an alignment on a line.
LabelTemplate sample()
{
    LabelTemplate t("t1", "Shelf 50x25");
    t.widthMm = 62.5;
    t.heightMm = 40;
    t.columns = 2;
    t.dpi = 300;
    t.leftOffsetMm = 1.5;
    LabelElement name("name", LabelElementType::text, 2, 1, 46, 6);
    bind(name, LabelBinding::fieldRef("itemName"));
    name.font.bold = true;
    name.font.sizePt = 11;
    name.align = "center";
    name.overflow = "ellipsis";
    name.barcode.symbology = "QR"; // a text's barcode settings are not written
    LabelElement price("price", LabelElementType::text, 2, 8, 30, 5);
    bind(price, LabelBinding::fieldRef("sellingPrice", QStringLiteral("Rs {value:0.00}")));
    LabelElement code("code", LabelElementType::barcode, 2, 14, 46, 9);
    bind(code, LabelBinding::fieldRef("barcode"));
    code.barcode.symbology = "EAN13";
    code.barcode.showText = false;
    code.rotation = 90;
    code.font.sizePt = 20; // a barcode's font is not written
    LabelElement qr("qr", LabelElementType::qr, 40, 2, 8, 8);
    bind(qr, LabelBinding::compositeRef("{itemCode}-{batch}"));
    LabelElement line("rule", LabelElementType::line, 0, 7.5, 50, 0.3);
    line.lineWidthMm = 0.4;
    line.align = "right"; // nor a line's alignment
    LabelElement pic("logo", LabelElementType::image, 0, 0, 5, 5);
    pic.imageId = "logo.png";
    LabelElement noPic("blank", LabelElementType::image, 0, 0, 5, 5);
    // Tests address these by index: 0 name, 1 price, 2 code, 3 qr, 4 rule, 5 logo, 6 blank. New
    // elements belong at the end.
    t.elements = {name, price, code, qr, line, pic, noPic};
    return t;
}

TEST(LabelTemplateWrite, MembersInTheirFixedOrder)
{
    const Json j = sample().toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"id", "name", "version", "widthMm", "heightMm", "gapMm", "columns",
                                                   "columnGapMm", "leftOffsetMm", "dpi", "elements"}));
    const Json &els = j["elements"];
    const std::vector<std::string> common{"id", "type", "x", "y", "w", "h", "rotation", "binding"};
    auto with = [&](std::vector<std::string> extra) {
        auto k = common;
        k.insert(k.end(), extra.begin(), extra.end());
        return k;
    };
    EXPECT_EQ(keysOf(els[0]), with({"font", "align", "overflow"}));
    EXPECT_EQ(keysOf(els[2]), with({"barcode"}));
    EXPECT_EQ(keysOf(els[3]), with({"barcode"}));
    EXPECT_EQ(keysOf(els[4]), with({"lineWidthMm"}));
    EXPECT_EQ(keysOf(els[5]), with({"imageId"}));
    EXPECT_EQ(keysOf(els[6]), common); // an image without a picture
    EXPECT_EQ(keysOf(els[0]["font"]), (std::vector<std::string>{"family", "sizePt", "bold", "italic"}));
    EXPECT_EQ(keysOf(els[2]["barcode"]), (std::vector<std::string>{"symbology", "showText", "moduleWidthDots"}));
    // An unset member is left out and not written as null: this binding has no key and no template
    // text, so only three names appear.
    EXPECT_EQ(keysOf(els[1]["binding"]), (std::vector<std::string>{"kind", "field", "format"}));
    EXPECT_EQ(els[3]["binding"].dump(), R"({"kind":"composite","template":"{itemCode}-{batch}"})");
    EXPECT_EQ(LabelBinding::staticRef("Hi").toJson().dump(), R"({"kind":"static","text":"Hi"})");
}

// Pins the written text exactly, without spaces. Millimetre values keep a decimal part even when
// whole, as in 50.0, while version, columns, dpi and rotation are written as integers. A static
// binding without text is written as its kind alone.
TEST(LabelTemplateWrite, NumbersKeepTheirKindAndTextIsCompact)
{
    LabelTemplate t("a", "b");
    LabelElement e("e1", LabelElementType::line, 0, 1.25, 50, 1);
    t.elements = {e};
    EXPECT_EQ(t.toJsonString(),
              QStringLiteral(R"({"id":"a","name":"b","version":1,"widthMm":50.0,"heightMm":25.0,"gapMm":3.0,)"
                             R"("columns":1,"columnGapMm":2.0,"leftOffsetMm":0.0,"dpi":203,"elements":[{"id":"e1",)"
                             R"("type":"line","x":0.0,"y":1.25,"w":50.0,"h":1.0,"rotation":0,"binding":{"kind":"static"},)"
                             R"("lineWidthMm":0.3}]})"));
}

TEST(LabelTemplateWrite, ReadBackGivesTheSameTemplateSaveUnwrittenMembers)
{
    const LabelTemplate t = sample();
    LabelTemplate back = LabelTemplate::fromJsonString(t.toJsonString());
    LabelTemplate expected = t;
    // What a type does not write comes back at its default.
    expected.elements[0].barcode = BarcodeCfg();
    expected.elements[2].font = LabelFont();
    expected.elements[4].align = "left";
    // Shows that sample() really holds settings that get lost; without it the next check could
    // pass with nothing to lose.
    EXPECT_NE(expected, t);
    EXPECT_EQ(back, expected);
    // clone() gives what a write and read would, so it also resets the unwritten members and is no
    // plain copy.
    EXPECT_EQ(t.clone(), expected);

    LabelTemplate five = t;
    // Assigning columns directly bypasses the limit, which is applied on the way through clone()
    // or the JSON, so 5 comes back as 3.
    five.columns = 5; // not clamped in memory
    EXPECT_EQ(five.columns, 5);
    EXPECT_EQ(five.clone().columns, 3);
    EXPECT_EQ(LabelTemplate::fromJsonString(five.toJsonString()).columns, 3);
}

TEST(LabelTemplateWrite, CloneIsIndependent)
{
    LabelTemplate t = sample();
    LabelTemplate c = t.clone();
    c.elements[0].binding.field = "mrp";
    c.name = "Other";
    EXPECT_EQ(t.elements[0].binding.field, QString("itemName"));
    EXPECT_EQ(t.name, "Shelf 50x25");
}

} // namespace

namespace {

TEST(LabelTemplateStore, RowsHoldTheJsonTextAndReadBack)
{
    LabelTemplate t = sample();
    t.version = 4;
    DBLabelTemplate::upsert(t, "outlet-1");
    LabelTemplate other("t2", "Other");
    DBLabelTemplate::upsert(other, "outlet-1");
    // upsertJson stores the text without refusing it, which lets the test plant a row that cannot
    // be read.
    DBLabelTemplate::upsertJson("broken", "Broken", "{not json", 1, "outlet-1");
    const auto rows = DBLabelTemplate::getAll<LabelTemplate>("outlet-1");
    // Relies on no other rows being stored for outlet-1. The unreadable row counts too: it is
    // returned, not skipped.
    ASSERT_EQ(rows.size(), 3u);
    std::map<QString, LabelTemplate> byId;
    for (const auto &r : rows) byId[r.labelTemplate.id] = r.labelTemplate;
    // Compared with the clone, since the settings that are not written are missing from the stored
    // row. t2 has no elements and can be compared directly.
    EXPECT_EQ(byId.at("t1"), t.clone());
    EXPECT_EQ(byId.at("t1").version, 4);
    EXPECT_EQ(byId.at("t2"), other);
    // Unreadable text: the default template, under the row's own id.
    LabelTemplate fallback;
    // Only the id comes from the row: the name stays "Label" although the row was saved as
    // "Broken". With the default id "tpl", several unreadable rows would share one key.
    fallback.id = QStringLiteral("broken");
    EXPECT_EQ(byId.at("broken"), fallback);
    EXPECT_EQ(byId.count("tpl"), 0u);
    EXPECT_EQ(DBLabelTemplate::storedJson("outlet-1", "t1"), t.toJsonString());
}

} // namespace
