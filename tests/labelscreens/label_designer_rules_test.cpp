// The label screens' rules without widgets: new templates and their default
// elements, the designer's adding, selecting, dragging, undo, label settings,
// preview texts and element edits, and the bulk-print list's figures.

#include "labels/label_bulk_list.h"
#include "labels/label_designer_model.h"
#include "labels/label_template_factory.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using LabelTemplateFactory::SizeMm;

// Feeds the template factory, the designer model and the bulk list plain values and compares the
// results exactly, mostly through tables of cases. The model tests select with hitTest, since
// edits act on the selected element, and then look at the template, the resolved texts and the
// undo depth. Tests that need control over the geometry build a bare template with sized(), while
// the others start from the factory's three default elements, whose boxes are checked first.
// Expected boxes are written as id, x, y, width and height in millimetres.
struct ElementBox {
    const char *id;
    double x, y, w, h;
};

// Compares elements by position, so their order counts as well as their boxes. The size is
// asserted first because the loop indexes both lists; that assertion leaves only this helper, not
// the calling test.
void expectBoxes(const LabelTemplate &t, const std::vector<ElementBox> &want)
{
    ASSERT_EQ(t.elements.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Adds the element's id to each failure message, since the checks below look alike for all
        // elements.
        SCOPED_TRACE(want[i].id);
        const LabelElement &e = t.elements[i];
        EXPECT_EQ(e.id, QString::fromLatin1(want[i].id));
        EXPECT_DOUBLE_EQ(e.x, want[i].x);
        EXPECT_DOUBLE_EQ(e.y, want[i].y);
        EXPECT_DOUBLE_EQ(e.w, want[i].w);
        EXPECT_DOUBLE_EQ(e.h, want[i].h);
    }
}

TEST(LabelTemplateFactoryTest, NewTemplatesFromPresetsAndCustomSizes)
{
    // An assertion, because the next line reads the third preset.
    ASSERT_EQ(LabelTemplateFactory::presets().size(), 5u);
    EXPECT_EQ(LabelTemplateFactory::presetText(LabelTemplateFactory::presets()[2]), QStringLiteral("40 × 30 mm"));

    const LabelTemplate t = LabelTemplateFactory::newTemplate({40, 30}, QStringLiteral("tpl_1"));
    EXPECT_EQ(t.name, QStringLiteral("40x30 label"));
    EXPECT_EQ(t.version, 1);
    EXPECT_DOUBLE_EQ(t.gapMm, 3);
    EXPECT_EQ(t.columns, 1);
    EXPECT_DOUBLE_EQ(t.columnGapMm, 2);
    EXPECT_EQ(t.dpi, 203);
    // The text rows have fixed places and the barcode takes what is left: 30 - 12 - 1 = 17 mm
    // here, 12 mm on a label 25 mm high.
    expectBoxes(t, {{"e1", 2, 1.5, 36, 5}, {"e2", 2, 7, 36, 4}, {"e3", 2, 12, 36, 17}});
    EXPECT_EQ(t.elements[0].binding, LabelBinding::fieldRef(QStringLiteral("itemName")));
    EXPECT_DOUBLE_EQ(t.elements[0].font.sizePt, 11);
    EXPECT_TRUE(t.elements[0].font.bold);
    EXPECT_EQ(t.elements[1].binding, LabelBinding::fieldRef(QStringLiteral("mrp"), QStringLiteral("MRP ₹{value}")));
    EXPECT_DOUBLE_EQ(t.elements[1].font.sizePt, 9);
    EXPECT_FALSE(t.elements[1].font.bold);
    EXPECT_EQ(t.elements[2].type, LabelElementType::barcode);
    EXPECT_EQ(t.elements[2].barcode, (BarcodeCfg{QStringLiteral("CODE128"), true, 2}));
    EXPECT_EQ(LabelTemplateFactory::subtitle(t), QStringLiteral("40×30 mm · 1-up · 3 fields"));

    expectBoxes(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("a")),
                {{"e1", 2, 1.5, 46, 5}, {"e2", 2, 7, 46, 4}, {"e3", 2, 12, 46, 12}});

    // Custom sizes: out of range and unreadable texts.
    struct Custom {
        // Custom sizes are held between 10 mm and 200 x at least 10 mm: "300" becomes 200, "5" and
        // "-1" become 10. Unreadable or empty text falls back to 50 for the width and 25 for the
        // height, and surrounding blanks are ignored.
        const char *w, *h;
        SizeMm want;
    } customs[] = {{"300", "5", {200, 10}}, {"abc", "", {50, 25}}, {" 62.5 ", "40", {62.5, 40}}, {"-1", "9.9", {10, 10}}};
    for (const Custom &c : customs)
        EXPECT_EQ(LabelTemplateFactory::customSize(c.w, c.h), c.want) << c.w << " x " << c.h;
    const LabelTemplate wide = LabelTemplateFactory::newTemplate({200, 10}, QStringLiteral("b"));
    EXPECT_EQ(wide.name, QStringLiteral("200x10 label"));
    // The formula for the barcode height would give 10 - 13 = -3, so the minimum of 6 applies. The
    // vertical positions are the same on each label and do not shrink with its height.
    expectBoxes(wide, {{"e1", 2, 1.5, 196, 5}, {"e2", 2, 7, 196, 4}, {"e3", 2, 12, 196, 6}});

    // Inner width: W - 4, at least 10 mm.
    for (auto [w, inner] : {std::pair{38.0, 34.0}, {12.0, 10.0}, {10.0, 10.0}})
        EXPECT_DOUBLE_EQ(LabelTemplateFactory::defaultElements(w, 25)[0].w, inner) << w;
    // The name drops decimals instead of rounding them: 50.9 gives 50, not 51.
    EXPECT_EQ(LabelTemplateFactory::newTemplate({50.9, 25.2}, QStringLiteral("c")).name, QStringLiteral("50x25 label"));
}

TEST(LabelTemplateFactoryTest, CopiesAndIds)
{
    LabelTemplate t = LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_5"));
    // Any version other than 1, so that the check on the copy can tell a restart from a version
    // carried over.
    t.version = 7;
    const LabelTemplate copy = LabelTemplateFactory::duplicate(t, QStringLiteral("tpl_9"));
    EXPECT_EQ(copy.id, QStringLiteral("tpl_9"));
    EXPECT_EQ(copy.name, QStringLiteral("50x25 label copy"));
    EXPECT_EQ(copy.version, 1);
    // Only the template gets a new id; the elements are copied whole, their own ids included.
    EXPECT_EQ(copy.elements, t.elements);

    // The id is the prefix plus the given milliseconds. If that id is already in the list, the
    // number is counted up until it is free: 5 and 6 are taken, so 7.
    EXPECT_EQ(LabelTemplateFactory::newTemplateId(1700000000123, {}), QStringLiteral("tpl_1700000000123"));
    // Two templates made in one millisecond get two ids.
    EXPECT_EQ(LabelTemplateFactory::newTemplateId(5, {QStringLiteral("tpl_5"), QStringLiteral("tpl_6")}),
              QStringLiteral("tpl_7"));
}

// A template with just a size and the given elements, without the factory's defaults, so that
// positions and counts in a test come from that test alone.
LabelTemplate sized(double w, double h, std::vector<LabelElement> els = {})
{
    LabelTemplate t(QStringLiteral("t"), QStringLiteral("T"));
    t.widthMm = w;
    t.heightMm = h;
    t.elements = std::move(els);
    return t;
}

// Covers the place, id and default box of new elements on a full label, on an empty one, and for
// three additions with one time value.
TEST(LabelDesignerModelTest, AddingPlacesEachElementBelowTheOthers)
{
    LabelDesignerModel full(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("t")));
    EXPECT_DOUBLE_EQ(full.nextY(), 21); // 24.5 is above 25 - 4
    full.add(full.staticElement(full.newId(1)));
    const LabelElement &text = full.tpl().elements.back();
    EXPECT_EQ(text.id, QStringLiteral("e4")); // e1..e3 are taken
    EXPECT_DOUBLE_EQ(text.x, 2);
    EXPECT_DOUBLE_EQ(text.y, 21);
    EXPECT_DOUBLE_EQ(text.w, 46);
    EXPECT_DOUBLE_EQ(text.h, 5);
    EXPECT_EQ(text.binding, LabelBinding::staticRef(QStringLiteral("Text")));
    // Adding also selects the new element and resolves its text, without a call to recompute().
    EXPECT_EQ(full.selectedId(), std::optional<QString>(QStringLiteral("e4")));
    EXPECT_EQ(full.resolved().value(QStringLiteral("e4")), QStringLiteral("Text"));

    LabelDesignerModel empty(sized(50, 25));
    empty.add(empty.qrElement(empty.newId(1234567)));
    const LabelElement &qr = empty.tpl().elements.back();
    // Ids use the last five digits of the time value, so 1234567 gives 34567.
    EXPECT_EQ(qr.id, QStringLiteral("e34567"));
    EXPECT_EQ(qr.type, LabelElementType::qr);
    EXPECT_DOUBLE_EQ(qr.x, 2);
    // With nothing on the label the first element goes to y = 2. Afterwards the next place is its
    // bottom edge plus half a millimetre: 2 + 14 + 0.5 = 16.5.
    EXPECT_DOUBLE_EQ(qr.y, 2);
    EXPECT_DOUBLE_EQ(qr.w, 14);
    EXPECT_DOUBLE_EQ(qr.h, 14);
    EXPECT_EQ(qr.barcode, (BarcodeCfg{QStringLiteral("QR"), false, 2}));
    EXPECT_DOUBLE_EQ(empty.nextY(), 16.5);

    // The same millisecond twice still gives two ids.
    LabelDesignerModel m(sized(50, 25));
    // Each id must be added before the next one is asked for, because newId avoids the ids it
    // finds in the template. After 99999 the count wraps round, so the same time value yields
    // e99999, e0 and e1.
    m.add(m.barcodeElement(m.newId(99999)));
    m.add(m.lineElement(m.newId(99999)));
    m.add(m.fieldElement(m.newId(99999), QStringLiteral("mrp")));
    ASSERT_EQ(m.tpl().elements.size(), 3u);
    EXPECT_EQ(m.tpl().elements[0].id, QStringLiteral("e99999"));
    EXPECT_EQ(m.tpl().elements[1].id, QStringLiteral("e0"));
    EXPECT_EQ(m.tpl().elements[2].id, QStringLiteral("e1"));
    EXPECT_DOUBLE_EQ(m.tpl().elements[0].h, 9);
    EXPECT_DOUBLE_EQ(m.tpl().elements[1].lineWidthMm, 0.3);
    EXPECT_EQ(m.tpl().elements[2].binding, LabelBinding::fieldRef(QStringLiteral("mrp")));
    EXPECT_EQ(m.resolved().value(QStringLiteral("e1")), QStringLiteral("30"));
}

// Selection and deletion go by id, so two stored elements with the same id could not be told
// apart. The model therefore renames the later one when it takes over the template.
TEST(LabelDesignerModelTest, RepeatedStoredIdsAreToldApart)
{
    LabelElement a(QStringLiteral("e1"), LabelElementType::text, 0, 0, 10, 5);
    LabelElement b(QStringLiteral("e1"), LabelElementType::text, 0, 10, 10, 5);
    LabelDesignerModel m(sized(50, 25, {a, b}));
    EXPECT_EQ(m.tpl().elements[0].id, QStringLiteral("e1"));
    EXPECT_EQ(m.tpl().elements[1].id, QStringLiteral("e1_1"));
    // Selecting and deleting the lower one leaves the upper one.
    m.hitTest(QPointF(5, 12), 1);
    EXPECT_EQ(m.selectedId(), std::optional<QString>(QStringLiteral("e1_1")));
    m.deleteSelected();
    ASSERT_EQ(m.tpl().elements.size(), 1u);
    // The remaining element is the one at y = 0, which shows that the deletion did not take the
    // first match for the shared id.
    EXPECT_DOUBLE_EQ(m.tpl().elements[0].y, 0);
}

TEST(LabelDesignerModelTest, HitTestTakesTheLastElementUnderThePoint)
{
    // a covers x 2 to 22 and y 2 to 12, b covers x 10 to 30 and y 5 to 15, so they overlap between
    // (10, 5) and (22, 12).
    LabelElement a(QStringLiteral("a"), LabelElementType::text, 2, 2, 20, 10);
    LabelElement b(QStringLiteral("b"), LabelElementType::text, 10, 5, 20, 10);
    LabelDesignerModel m(sized(50, 25, {a, b}));
    // Points are in pixels and are divided by the scale: (40, 30) at 2 is (20, 15) mm. Points
    // exactly on an edge or corner count as inside.
    struct Case {
        QPointF px;
        double scale;
        std::optional<QString> want;
    } cases[] = {
        {{12, 6}, 1, QStringLiteral("b")},  // in both: the later one
        {{4, 4}, 1, QStringLiteral("a")},
        {{40, 30}, 2, QStringLiteral("b")}, // (20, 15) mm: on b's bottom edge
        {{6, 36}, 3, QStringLiteral("a")},  // (2, 12) mm: a's bottom-left corner
        {{22, 2}, 1, QStringLiteral("a")},  // a's top-right corner
        {{48, 2}, 1, std::nullopt},         // empty label area clears
    };
    // All cases share one model, so each hit replaces the previous selection, and the last one
    // shows that a miss clears it.
    for (const Case &c : cases) {
        m.hitTest(c.px, c.scale);
        EXPECT_EQ(m.selectedId(), c.want) << c.px.x() << "," << c.px.y();
    }
}

TEST(LabelDesignerModelTest, DraggingSnapsToHalfMillimetresAndStaysOnTheLabel)
{
    // The limit is the label's size less the element's: 50 - 10 = 40 across and 25 - 5 = 20 down.
    // For an element larger than the label this would be negative, and 0 is used instead.
    struct Case {
        const char *what;
        double x, y, w, h;
        double dx, dy, scale;
        double wantX, wantY;
    } cases[] = {
        {"a plain move", 2, 2, 10, 5, 10, 4, 2, 7, 4},
        {"less than a quarter mm stays", 2, 2, 10, 5, 0.4, -0.4, 2, 2, 2},
        {"a quarter mm rounds away from zero", 2, 2, 10, 5, 0.5, 0, 2, 2.5, 2},
        {"off the grid snaps", 2.3, 3.1, 10, 5, 0, 0, 1, 2.5, 3},
        {"beyond the right and bottom edges", 30, 10, 10, 5, 500, 500, 1, 40, 20},
        {"beyond the left and top edges", 5, 5, 10, 5, -500, -500, 1, 0, 0},
        {"wider than the label", 0, 0, 60, 5, 20, 0, 1, 0, 0},
        {"taller than the label", 3, 0, 10, 40, 0, 8, 1, 3, 0},
    };
    for (const Case &c : cases) {
        LabelDesignerModel m(sized(50, 25, {LabelElement(QStringLiteral("x"), LabelElementType::text, c.x, c.y, c.w, c.h)}));
        // Presses 0.1 mm inside the top left corner, because only a selected element can be
        // dragged. The point is scaled like the drag itself.
        m.hitTest(QPointF((c.x + 0.1) * c.scale, (c.y + 0.1) * c.scale), c.scale);
        ASSERT_TRUE(m.sel()) << c.what;
        m.dragSel(c.dx, c.dy, c.scale);
        EXPECT_DOUBLE_EQ(m.sel()->x, c.wantX) << c.what;
        EXPECT_DOUBLE_EQ(m.sel()->y, c.wantY) << c.what;
        EXPECT_EQ(m.undoDepth(), 0) << c.what;
    }
    // Nothing selected: nothing moves.
    LabelDesignerModel m(sized(50, 25, {LabelElement(QStringLiteral("x"), LabelElementType::text, 2, 2, 5, 5)}));
    // Without a selection the call must simply do nothing, so it needs no check by the caller.
    m.dragSel(40, 40, 1);
    EXPECT_DOUBLE_EQ(m.tpl().elements[0].x, 2);
}

TEST(LabelDesignerModelTest, UndoKeepsTheLastFiftySteps)
{
    LabelDesignerModel m(sized(50, 25));
    // With no step recorded, undo reports false, which also ends the counting loop further down.
    EXPECT_FALSE(m.undoOnce());
    for (int i = 0; i < 60; ++i) m.add(m.lineElement(m.newId(i)));
    EXPECT_EQ(m.tpl().elements.size(), 60u);
    // Sixty additions, but only the last fifty can be taken back; the oldest steps are dropped
    // first. That leaves 60 - 50 = 10 elements after undoing everything.
    EXPECT_EQ(m.undoDepth(), 50);
    int undone = 0;
    while (m.undoOnce()) ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(m.tpl().elements.size(), 10u); // the first ten steps are gone
    EXPECT_FALSE(m.selectedId());

    // Undo clears the selection and brings back a deleted element.
    LabelDesignerModel d(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("t")));
    d.hitTest(QPointF(5, 3), 1);
    ASSERT_EQ(d.selectedId(), std::optional<QString>(QStringLiteral("e1")));
    // A run of edits that must not use up undo steps. They still count for the state that the
    // deletion records afterwards.
    d.setText(QStringLiteral("typed"));
    d.setFormat(QStringLiteral("{value}!"));
    d.setFontSize(12.5);
    d.setBold(false);
    d.setAlign(QStringLiteral("center"));
    d.stepSize(true, false);
    EXPECT_EQ(d.undoDepth(), 0); // typing, size, bold, alignment and steps record nothing
    d.deleteSelected();
    EXPECT_EQ(d.undoDepth(), 1);
    EXPECT_EQ(d.tpl().elements.size(), 2u);
    EXPECT_FALSE(d.selectedId());
    // Selects another element first, so that undo has a selection to clear; the deletion had
    // already cleared the earlier one.
    d.hitTest(QPointF(5, 8), 1);
    EXPECT_TRUE(d.undoOnce());
    EXPECT_EQ(d.tpl().elements.size(), 3u);
    EXPECT_EQ(d.tpl().elements[0].id, QStringLiteral("e1"));
    // The element comes back with the size 12.5 set before the deletion. Undo returns to the state
    // just before the recorded step, so edits that recorded nothing of their own are kept.
    EXPECT_DOUBLE_EQ(d.tpl().elements[0].font.sizePt, 12.5);
    EXPECT_FALSE(d.selectedId());
}

// Width and height are raised to at least 10, and a width of 500 is cut to 300. The gap is at
// least 0 and the column gap at most 50, while the left offset is taken as it is, negative or
// large.
TEST(LabelDesignerModelTest, LabelSettingsAreReadAndLimited)
{
    // Texts that give no usable number, among them "nan", "inf" and the empty string, end up at
    // the values the new template already has: 50, 25, 3, 2 and 0.
    struct Case {
        const char *width, *height, *gap, *colGap, *offset;
        double wantW, wantH, wantGap, wantColGap, wantOffset;
    } cases[] = {
        {"abc", "25", "3", "2", "0", 50, 25, 3, 2, 0},
        {"500", "5", "-2", "60", "-3.5", 300, 10, 0, 50, -3.5},
        {"9.5", " 40 ", "1.5", "", "x", 10, 40, 1.5, 2, 0},
        {"62.5", "nan", "inf", "2.5", "1e3", 62.5, 25, 3, 2.5, 1000},
    };
    for (const Case &c : cases) {
        LabelDesignerModel m(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("t")));
        // A copy taken before the change; a reference would compare the list with itself.
        const std::vector<LabelElement> before = m.tpl().elements;
        LabelSettingsInput in{c.width, c.height, c.gap, c.colGap, c.offset, 3, 300};
        m.applySettings(in);
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(m.tpl().widthMm, c.wantW);
        EXPECT_DOUBLE_EQ(m.tpl().heightMm, c.wantH);
        EXPECT_DOUBLE_EQ(m.tpl().gapMm, c.wantGap);
        EXPECT_DOUBLE_EQ(m.tpl().columnGapMm, c.wantColGap);
        EXPECT_DOUBLE_EQ(m.tpl().leftOffsetMm, c.wantOffset);
        EXPECT_EQ(m.tpl().columns, 3);
        EXPECT_EQ(m.tpl().dpi, 300);
        EXPECT_EQ(m.tpl().elements, before); // neither moved nor resized
        // All seven settings together make a single undo step.
        EXPECT_EQ(m.undoDepth(), 1);
    }
    LabelTemplate t = sized(62.5, 40);
    t.leftOffsetMm = -1.26;
    const LabelSettingsInput shown = LabelSettingsInput::of(t);
    EXPECT_EQ(shown.widthMm, QStringLiteral("62.5"));
    EXPECT_EQ(shown.heightMm, QStringLiteral("40"));
    EXPECT_EQ(shown.leftOffsetMm, QStringLiteral("-1.3")); // one decimal
}

// The row is the columns plus the gaps between them: 3 x 50 + 2 x 2 = 154 mm, shown at 4 pixels
// per millimetre as 616. The shown width stays between 140 and 760, so 30 mm (120 px) is widened
// and 310 mm (1240 px) is reduced. The dpi appears in the title but does not affect the width.
TEST(LabelDesignerModelTest, PreviewTitleAndWidth)
{
    struct Case {
        double w, h, colGap;
        int columns, dpi;
        const char *title;
        int shown;
    } cases[] = {
        {50, 25, 2, 3, 203, "Print preview · 203 dpi · 3-up · 154×25 mm", 616},
        {62.5, 40, 2.5, 2, 203, "Print preview · 203 dpi · 2-up · 127.5×40 mm", 510},
        {30, 20, 2, 1, 300, "Print preview · 300 dpi · 1-up · 30×20 mm", 140},
        {100, 50, 5, 3, 203, "Print preview · 203 dpi · 3-up · 310×50 mm", 760},
    };
    for (const Case &c : cases) {
        LabelTemplate t = sized(c.w, c.h);
        t.columnGapMm = c.colGap;
        t.columns = c.columns;
        t.dpi = c.dpi;
        EXPECT_EQ(LabelDesign::previewTitle(t), QString::fromUtf8(c.title));
        EXPECT_EQ(LabelDesign::previewShownWidth(t), c.shown) << c.title;
    }
}

// The scale is in pixels per millimetre, and the tighter direction wins. Four fifths of 600 px for
// 50 mm gives 480 / 50 = 9.6; in the low area 4 px per mm draws the 25 mm height as 100 px; the
// minimum of 80 px for 40 mm gives 2.
TEST(LabelDesignerModelTest, CanvasScaleFitsTheArea)
{
    // 600 px wide: 480 px for 50 mm; a tall area keeps that.
    EXPECT_DOUBLE_EQ(LabelDesign::canvasScale(600, 800, sized(50, 25)), 9.6);
    // A low area: the height decides.
    EXPECT_DOUBLE_EQ(LabelDesign::canvasScale(600, 148, sized(50, 25)), 4);
    // A narrow area: at least 80 px.
    EXPECT_DOUBLE_EQ(LabelDesign::canvasScale(50, 800, sized(40, 10)), 2);
}

TEST(LabelDesignerModelTest, PanelEditsOfTheData)
{
    LabelDesignerModel m(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("t")));
    EXPECT_TRUE(m.resolved().isEmpty()); // until the outlet has been read
    // A new model holds no resolved texts, so this call is needed before the first look at them.
    // The edits further down refresh the texts themselves.
    m.recompute();
    m.hitTest(QPointF(5, 8), 1); // e2: the MRP with a format
    ASSERT_EQ(m.selectedId(), std::optional<QString>(QStringLiteral("e2")));
    EXPECT_EQ(m.resolved().value(QStringLiteral("e2")), QStringLiteral("MRP ₹30"));
    // Changing the field keeps the format, so the selling price appears behind the old "MRP ₹"
    // text.
    m.setField(QStringLiteral("sellingPrice"));
    EXPECT_EQ(m.resolved().value(QStringLiteral("e2")), QStringLiteral("MRP ₹27"));
    // Each change of kind starts from a default and discards what was there: first the fixed text
    // "Text", then the item name without a format.
    m.setDataKind(false);
    EXPECT_EQ(m.sel()->binding, LabelBinding::staticRef(QStringLiteral("Text")));
    m.setDataKind(true);
    EXPECT_EQ(m.sel()->binding, LabelBinding::fieldRef(QStringLiteral("itemName"))); // no format
    EXPECT_EQ(m.undoDepth(), 3);
    m.setFormat(QStringLiteral("<{value}>"));
    EXPECT_EQ(m.sel()->binding.format, OptText(QStringLiteral("<{value}>")));
    // An empty format is stored as no format at all, not as an empty string.
    m.setFormat(QString());
    EXPECT_FALSE(m.sel()->binding.format);

    // Field and symbology choices show a known value.
    m.sel()->binding.field = QStringLiteral("nonsense");
    // The fallback is for display only: an unknown stored field is shown as the item name. An
    // unknown key given to fieldLabel comes back unchanged.
    EXPECT_EQ(m.shownField(), QStringLiteral("itemName"));
    EXPECT_EQ(LabelDesign::fieldLabel(QStringLiteral("saving")), QStringLiteral("Saving (₹)"));
    EXPECT_EQ(LabelDesign::fieldLabel(QStringLiteral("custom_x")), QStringLiteral("custom_x"));
    // The chooser's list and the standard fields must agree in number and order, so a field added
    // to one has to be added to the other at the same place.
    EXPECT_EQ(LabelDesign::fields().size(), 19u);
    for (size_t i = 0; i < LabelDesign::fields().size(); ++i)
        EXPECT_EQ(LabelDesign::fields()[i].key, LabelData::standardFields()[int(i)]);
}

TEST(LabelDesignerModelTest, PanelEditsOfCodesAndSizes)
{
    LabelDesignerModel m(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("t")));
    m.hitTest(QPointF(5, 20), 1); // e3, the barcode
    ASSERT_EQ(m.selectedId(), std::optional<QString>(QStringLiteral("e3")));
    // Written straight into the element, because a stored template may hold a symbology that the
    // panel does not offer. It is shown as CODE128.
    m.sel()->barcode.symbology = QStringLiteral("UPC");
    EXPECT_EQ(m.shownSymbology(), QStringLiteral("CODE128"));
    m.setSymbology(QStringLiteral("QR"));
    EXPECT_EQ(m.sel()->type, LabelElementType::qr);
    m.setSymbology(QStringLiteral("CODE128"));
    EXPECT_EQ(m.sel()->type, LabelElementType::qr); // stays a QR element
    // One step for each call of setSymbology, also for the second, which left the element's type
    // alone. Switching the text below the code adds none.
    EXPECT_EQ(m.undoDepth(), 2);
    m.setShowText(false);
    EXPECT_FALSE(m.sel()->barcode.showText);
    EXPECT_EQ(m.undoDepth(), 2);

    // A step is 0.5 mm and the result is held between 1 mm and the label's size: 1.2 - 0.5 = 0.7
    // becomes 1, and 800 - 0.5 becomes 50. The element's position is not considered, so from x = 2
    // a width of 50 ends at 52.
    struct Step {
        const char *what;
        double x, w, h;
        bool width, plus;
        double want;
    } steps[] = {
        {"W plus at the label's width", 0, 50, 5, true, true, 50},
        {"W plus from x = 2 reaches past the edge", 2, 49.5, 5, true, true, 50},
        {"W minus stops at 1", 2, 1, 5, true, false, 1},
        {"W minus of 1.2", 2, 1.2, 5, true, false, 1},
        {"W minus", 2, 10, 5, true, false, 9.5},
        {"H plus at the label's height", 2, 10, 25, false, true, 25},
        {"H plus", 2, 10, 4, false, true, 4.5},
        {"W minus of an oversized element", 0, 800, 5, true, false, 50},
    };
    for (const Step &s : steps) {
        LabelDesignerModel k(sized(50, 25, {LabelElement(QStringLiteral("x"), LabelElementType::line, s.x, 0, s.w, s.h)}));
        // Half a millimetre inside the corner still hits the narrowest case, which is 1 mm wide.
        k.hitTest(QPointF(s.x + 0.5, 0.5), 1);
        ASSERT_TRUE(k.sel()) << s.what;
        k.stepSize(s.width, s.plus);
        EXPECT_DOUBLE_EQ(s.width ? k.sel()->w : k.sel()->h, s.want) << s.what;
    }
}

TEST(LabelDesignerModelTest, TheSampleItemHasAValidEan13)
{
    const DishPojo d = LabelDesign::sampleItem();
    const QString code = d.barcodeNo.value();
    // The length is asserted first, since the code below reads the digits up to index 12.
    ASSERT_EQ(code.size(), 13);
    int sum = 0;
    // The EAN-13 check digit: the first twelve digits are weighted 1, 3, 1, 3 and so on from the
    // left, and the last digit fills the sum up to a multiple of ten. The outer remainder turns a
    // result of 10 into 0.
    for (int i = 0; i < 12; ++i) sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    EXPECT_EQ((10 - sum % 10) % 10, code[12].digitValue());
    EXPECT_EQ(d.prodctNo, OptText(QStringLiteral("A1001")));
    EXPECT_EQ(d.mrp, OptText(QStringLiteral("30")));
    EXPECT_EQ(d.price, OptText(QStringLiteral("27")));
}

// Sets only id and name. The other fields stay unset, which the tests on missing values rely on.
DishPojo dish(const char *id, const char *name)
{
    DishPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QString::fromLatin1(name);
    return d;
}

TEST(LabelBulkListTest, CopiesAndTotals)
{
    LabelBulkList list;
    list.add(dish("1", "Milk"));
    list.add(dish("2", "Bread"));
    // The same dish id again raises the copies of the existing entry and makes no new line.
    list.add(dish("1", "Milk"));
    ASSERT_EQ(list.items().size(), 2u);
    EXPECT_EQ(list.items()[0].copies, 2);
    list.plus(0);
    list.plus(1);
    // Milk has 2 + 1 = 3 copies and bread 1 + 1 = 2. On a 2-up label five labels need three rows,
    // the last one half filled, and a column count of 0 is treated as 1.
    EXPECT_EQ(list.totalLabels(), 5);
    EXPECT_EQ(list.totalRows(2), 3);
    EXPECT_EQ(LabelBulkList::totalsText(list.totalLabels(), list.totalRows(2)), QStringLiteral("5 labels · 3 rows"));
    EXPECT_EQ(list.totalRows(0), 5);
    // The first call goes from 2 to 1 and the second has no effect. Taking an entry off the list
    // needs remove().
    list.minus(1);
    list.minus(1);
    EXPECT_EQ(list.items()[1].copies, 1); // never below 1
    list.remove(0);
    // An index beyond the end is ignored.
    list.remove(7);
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(LabelBulkList::totalsText(list.totalLabels(), list.totalRows(3)), QStringLiteral("1 labels · 1 rows"));
}

TEST(LabelBulkListTest, Texts)
{
    // The values are, in order, success, rows printed, rows in total and the message, which
    // appears only when printing stopped early.
    EXPECT_EQ(LabelBulkText::resultText({true, 3, 3, {}}), QStringLiteral("Printed 3 rows"));
    EXPECT_EQ(LabelBulkText::resultText({false, 3, 10, QStringLiteral("Cancelled")}),
              QStringLiteral("Stopped at 3/10: Cancelled"));
    // With no saved printer there is no text at all, which is different from an empty one.
    EXPECT_FALSE(LabelBulkText::printerText(std::nullopt));
    LabelPrinterProfile p;
    p.host = QStringLiteral("10.0.0.5");
    EXPECT_EQ(LabelBulkText::printerText(p), std::optional<QString>(QStringLiteral("TSPL · Network 10.0.0.5:9100")));
    p.protocol = LabelProtocol::escpos;
    // The host set above is still in the profile, but for an installed printer only its name is
    // shown.
    p.transport = LabelTransport::winInstalled;
    p.winName = QStringLiteral("Label TSC");
    EXPECT_EQ(LabelBulkText::printerText(p), std::optional<QString>(QStringLiteral("ESC/POS · Label TSC")));
    DishPojo d = dish("1", "Milk");
    // A missing MRP is shown as a dash, while a missing product number leaves its place empty in
    // front of the separator.
    EXPECT_EQ(LabelBulkText::resultSubtitle(d), QStringLiteral("  ·  MRP -"));
    d.prodctNo = QStringLiteral("P1");
    d.mrp = QStringLiteral("45");
    EXPECT_EQ(LabelBulkText::resultSubtitle(d), QStringLiteral("P1  ·  MRP 45"));
}

// Each begin() hands out a number and makes the earlier ones outdated, so a slow answer to an old
// search can be recognised and dropped.
TEST(LabelBulkListTest, OnlyTheNewestSearchCounts)
{
    LatestOnly latest;
    const int a = latest.begin();
    const int b = latest.begin();
    EXPECT_FALSE(latest.isLatest(a));
    EXPECT_TRUE(latest.isLatest(b));
    // Makes the newest number outdated too, without starting another search, so no answer still
    // under way is accepted.
    latest.cancelAll();
    EXPECT_FALSE(latest.isLatest(b));
}

} // namespace
