/*
 * Keeps the label template being edited and turns panel, pointer and dialog input into changes of
 * it. The panel edits share one path: sel() finds the selected element by its id, the change is
 * written into m_tpl, and recompute() resolves the texts again and runs the change callback. Edits
 * that record an undo step call pushUndo() before touching the template, because it stores the
 * state of that moment. The LabelDesign helpers hold no editing state; they supply choices, number
 * texts, the canvas scale and the preview sizes. The constructor resolves nothing, so resolved()
 * has no texts until the first recompute(), which also reads the public outlet.
 */
#include "labels/label_designer_model.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// std::clamp with a range that may have closed up (hi below lo gives lo).
double clampTo(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

// A typed number, or none for a text that is not one.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

namespace LabelDesign {

const std::vector<LabelFieldChoice> &fields()
{
    // Built once on the first call, so the returned reference stays valid. Elements keep the key
    // in binding.field: a renamed key makes existing bindings fail isStandardField, and shownField
    // then falls back to "itemName".
    static const std::vector<LabelFieldChoice> list = {
        {QStringLiteral("brandName"), QStringLiteral("Brand name")},
        {QStringLiteral("outletName"), QStringLiteral("Outlet name")},
        {QStringLiteral("outletAddress"), QStringLiteral("Outlet address")},
        {QStringLiteral("outletPhone"), QStringLiteral("Outlet phone")},
        {QStringLiteral("itemName"), QStringLiteral("Item name")},
        {QStringLiteral("itemCode"), QStringLiteral("Item code")},
        {QStringLiteral("description"), QStringLiteral("Description")},
        {QStringLiteral("mrp"), QStringLiteral("MRP")},
        {QStringLiteral("sellingPrice"), QStringLiteral("Selling price")},
        {QStringLiteral("saving"), QStringLiteral("Saving (₹)")},
        {QStringLiteral("savingPercent"), QStringLiteral("Saving (%)")},
        {QStringLiteral("barcode"), QStringLiteral("Barcode")},
        {QStringLiteral("expiryDate"), QStringLiteral("Expiry date")},
        {QStringLiteral("packedDate"), QStringLiteral("Packed date")},
        {QStringLiteral("ingredients"), QStringLiteral("Ingredients")},
        {QStringLiteral("weight"), QStringLiteral("Weight")},
        {QStringLiteral("unit"), QStringLiteral("Unit")},
        {QStringLiteral("hsn"), QStringLiteral("HSN")},
        {QStringLiteral("taxRate"), QStringLiteral("Tax rate")},
    };
    return list;
}

QString fieldLabel(const QString &key)
{
    for (const LabelFieldChoice &f : fields())
        if (f.key == key) return f.label;
    return key;
}

bool isStandardField(const QString &key)
{
    return std::any_of(fields().begin(), fields().end(), [&](const LabelFieldChoice &f) { return f.key == key; });
}

const QStringList &symbologies()
{
    // The comparison in shownSymbology is case-sensitive, so these spellings must match what
    // barcode.symbology holds.
    static const QStringList list = {QStringLiteral("CODE128"), QStringLiteral("EAN13"), QStringLiteral("EAN8"),
                                     QStringLiteral("CODE39"), QStringLiteral("QR")};
    return list;
}

QString typeLabel(LabelElementType type)
{
    switch (type) {
    case LabelElementType::text: return QStringLiteral("Text");
    case LabelElementType::barcode: return QStringLiteral("Barcode");
    case LabelElementType::qr: return QStringLiteral("QR code");
    case LabelElementType::line: return QStringLiteral("Line");
    case LabelElementType::image: return QStringLiteral("Image");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // still warn when a new type is missing above.
    return QStringLiteral("Text");
}

QString trim(double v)
{
    // The finite check comes first because infinity equals its own rounding and must not reach the
    // integer cast.
    if (std::isfinite(v) && v == std::round(v)) return QString::number(qint64(v));
    // One decimal is a rounding, so 2.04 is shown as "2.0".
    return QString::number(v, 'f', 1);
}

// Doubling turns half millimetres into whole numbers for round: 12.3 becomes 24.6, then 25, then
// 12.5.
double snapHalfMm(double mm) { return std::round(mm * 2) / 2; }

DishPojo sampleItem()
{
    // Fields not set here keep the DishPojo defaults, so an element bound to one of them has no
    // sample value from this item.
    DishPojo d;
    d.dishname = QStringLiteral("Fresh Toned Milk 500ml");
    d.prodctNo = QStringLiteral("A1001");
    d.barcodeNo = QStringLiteral("8901234567890");
    d.mrp = QStringLiteral("30");
    d.price = QStringLiteral("27");
    d.hsnNo = QStringLiteral("0401");
    d.brand = QStringLiteral("Velna Dairy");
    d.description = QStringLiteral("Toned milk");
    d.defaultSaleValue = QStringLiteral("500");
    d.usedUnitName = QStringLiteral("ml");
    return d;
}

double canvasScale(double maxWidth, double maxHeight, const LabelTemplate &tpl)
{
    // 32 px of the width stay free, and the drawing aims at 80 to 480 px. An area 600 px wide
    // leaves 568, which is cut to 480; a 50 mm label then gets 9.6 px per mm.
    const double avail = std::clamp(maxWidth - 32, 80.0, 480.0);
    double scale = tpl.widthMm > 0 ? avail / tpl.widthMm : 1;
    // The width decides first, and the height only ever lowers the scale. At 9.6 px per mm a 25 mm
    // label needs 240 px; in an area 200 px high only 152 are usable, so the scale drops to 6.08.
    if (tpl.heightMm * scale > maxHeight - 48) scale = (maxHeight - 48) / tpl.heightMm;
    // A squeezed area still draws something, and no scale divides by zero.
    return std::isfinite(scale) && scale > 0.05 ? scale : 0.05;
}

double previewRowWidthMm(const LabelTemplate &tpl)
{
    // There is one gap fewer than there are columns: three columns of 50 mm with 2 mm gaps give
    // 150 + 4 = 154 mm.
    return tpl.columns * tpl.widthMm + (tpl.columns - 1) * tpl.columnGapMm;
}

QString previewTitle(const LabelTemplate &tpl)
{
    const int n = std::max(1, tpl.columns);
    return QStringLiteral("Print preview · ") + QString::number(tpl.dpi) + QStringLiteral(" dpi · ")
           + QString::number(n) + QStringLiteral("-up · ") + trim(previewRowWidthMm(tpl)) + QStringLiteral("×")
           + trim(tpl.heightMm) + QStringLiteral(" mm");
}

int previewShownWidth(const LabelTemplate &tpl)
{
    // A 154 mm row is shown at 616 px, a 30 mm row at 140 instead of 120, and a 200 mm row at 760
    // instead of 800.
    return int(std::round(std::clamp(previewRowWidthMm(tpl) * 4, 140.0, 760.0)));
}

} // namespace LabelDesign

// The lengths become texts that applySettings parses back; columns and dpi stay numbers because
// they are picked, not typed.
LabelSettingsInput LabelSettingsInput::of(const LabelTemplate &tpl)
{
    LabelSettingsInput in;
    in.widthMm = LabelDesign::trim(tpl.widthMm);
    in.heightMm = LabelDesign::trim(tpl.heightMm);
    in.gapMm = LabelDesign::trim(tpl.gapMm);
    in.columnGapMm = LabelDesign::trim(tpl.columnGapMm);
    in.leftOffsetMm = LabelDesign::trim(tpl.leftOffsetMm);
    in.columns = tpl.columns;
    in.dpi = tpl.dpi;
    return in;
}

LabelDesignerModel::LabelDesignerModel(const LabelTemplate &tpl) : m_tpl(tpl.clone()), m_sample(LabelDesign::sampleItem())
{
    // Selection, the shown texts and delete go by id: a stored template with
    // two elements of one id gets a fresh id for the later one.
    QSet<QString> seen;
    // The first holder of an id keeps it. New ids are checked against those already seen, so the
    // ids a, a, a_1 become a, a_1, a_1_1.
    for (LabelElement &e : m_tpl.elements) {
        if (seen.contains(e.id)) {
            int n = 1;
            while (seen.contains(e.id + QLatin1Char('_') + QString::number(n))) ++n;
            e.id = e.id + QLatin1Char('_') + QString::number(n);
        }
        seen.insert(e.id);
    }
}

void LabelDesignerModel::pushUndo()
{
    // The whole template is stored as JSON text, so later edits cannot reach into a recorded
    // state. Beyond kUndoLimit the oldest state is dropped.
    m_undo.push_back(m_tpl.toJsonString());
    while (int(m_undo.size()) > kUndoLimit) m_undo.pop_front();
}

bool LabelDesignerModel::undoOnce()
{
    if (m_undo.empty()) return false;
    // The text is copied out before pop_back destroys the entry it comes from.
    const QString text = m_undo.back();
    m_undo.pop_back();
    m_tpl = LabelTemplate::fromJsonString(text);
    // The restored template may not contain the selected element, so the selection is dropped. It
    // is not part of the undo state.
    m_selected.reset();
    recompute();
    return true;
}

void LabelDesignerModel::recompute()
{
    // The texts are resolved before the callback runs, so a redraw started by it reads values that
    // match the template.
    m_resolved = FieldResolver::resolveAll(m_tpl, LabelData::fromItem(m_sample, outlet));
    if (m_onChanged) m_onChanged();
}

LabelElement *LabelDesignerModel::sel()
{
    // The result points into m_tpl.elements. Adding, deleting or undoing can leave it dangling, so
    // fetch it again after such a call rather than keeping it.
    if (!m_selected) return nullptr;
    for (LabelElement &e : m_tpl.elements)
        if (e.id == *m_selected) return &e;
    return nullptr;
}

// The search itself changes nothing, so the const overload can borrow it, and its result is const
// again.
const LabelElement *LabelDesignerModel::sel() const { return const_cast<LabelDesignerModel *>(this)->sel(); }

// Unlike hitTest, this does not run the change callback; a caller that needs a redraw has to start
// it.
void LabelDesignerModel::clearSelection() { m_selected.reset(); }

void LabelDesignerModel::hitTest(QPointF px, double scale)
{
    // The scale must not be zero; canvasScale returns at least 0.05.
    const double mx = px.x() / scale;
    const double my = px.y() / scale;
    std::optional<QString> hit;
    // There is no break, so a later element overwrites an earlier hit. The edges count as inside.
    for (const LabelElement &e : m_tpl.elements)
        if (e.x <= mx && mx <= e.x + e.w && e.y <= my && my <= e.y + e.h) hit = e.id;
    m_selected = hit;
    // A selection changes no text, so the callback runs without resolving anything again.
    if (m_onChanged) m_onChanged();
}

void LabelDesignerModel::dragSel(double dx, double dy, double scale)
{
    LabelElement *e = sel();
    if (!e) return;
    // The pixel movement becomes millimetres first, so the grid does not depend on the zoom. At 8
    // px per mm, 12 px are 1.5 mm.
    const double nx = LabelDesign::snapHalfMm(e->x + dx / scale);
    const double ny = LabelDesign::snapHalfMm(e->y + dy / scale);
    // Clamping follows snapping, so the label edge wins over the grid. On a 50 mm label an element
    // 46 mm wide reaches x = 4 at most; one wider than the label stays at 0.
    e->x = clampTo(nx, 0, clampTo(m_tpl.widthMm - e->w, 0, m_tpl.widthMm));
    e->y = clampTo(ny, 0, clampTo(m_tpl.heightMm - e->h, 0, m_tpl.heightMm));
    recompute();
}

QString LabelDesignerModel::newId(qint64 nowMs) const
{
    QSet<QString> taken;
    for (const LabelElement &e : m_tpl.elements) taken.insert(e.id);
    // The second modulo brings a negative time into 0 to 99999 as well: -1 gives 99999, and
    // 1234567 gives 34567.
    qint64 n = ((nowMs % 100000) + 100000) % 100000;
    QString id = QLatin1Char('e') + QString::number(n);
    // At most as many tries as there are elements.
    while (taken.contains(id)) {
        n = (n + 1) % 100000;
        id = QLatin1Char('e') + QString::number(n);
    }
    return id;
}

double LabelDesignerModel::nextY() const
{
    // The start value puts the first element of an empty label at 1.5 + 0.5 = 2 mm.
    double b = 1.5;
    for (const LabelElement &e : m_tpl.elements) b = std::max(b, e.y + e.h);
    // A new element starts no lower than 4 mm above the bottom edge, even if it then overlaps
    // others. On a 25 mm label whose lowest element ends at 23, the result is 21, not 23.5.
    return clampTo(b + 0.5, 0, clampTo(m_tpl.heightMm - 4, 0, m_tpl.heightMm));
}

// With the x of 2 that new elements get, this leaves 2 mm free on both sides: 46 mm on a 50 mm
// label. The minimum is 8 mm, also on a label narrower than that.
double LabelDesignerModel::defaultWidth() const { return clampTo(m_tpl.widthMm - 4, 8, m_tpl.widthMm); }

LabelElement LabelDesignerModel::fieldElement(const QString &id, const QString &fieldKey) const
{
    // The element is only built here. It joins the template when it is passed to add().
    LabelElement e(id, LabelElementType::text, 2, nextY(), defaultWidth(), 5);
    e.binding = LabelBinding::fieldRef(fieldKey);
    e.font = LabelFont{QStringLiteral("Roboto"), 9, false, false};
    return e;
}

LabelElement LabelDesignerModel::staticElement(const QString &id) const
{
    LabelElement e(id, LabelElementType::text, 2, nextY(), defaultWidth(), 5);
    e.binding = LabelBinding::staticRef(QStringLiteral("Text"));
    e.font = LabelFont{QStringLiteral("Roboto"), 9, false, false};
    return e;
}

LabelElement LabelDesignerModel::barcodeElement(const QString &id) const
{
    LabelElement e(id, LabelElementType::barcode, 2, nextY(), defaultWidth(), 9);
    e.binding = LabelBinding::fieldRef(QStringLiteral("barcode"));
    e.barcode = BarcodeCfg{QStringLiteral("CODE128"), true, 2};
    return e;
}

LabelElement LabelDesignerModel::qrElement(const QString &id) const
{
    // A fixed 14 mm square, unlike the other new elements, which take their width from the label.
    LabelElement e(id, LabelElementType::qr, 2, nextY(), 14, 14);
    e.binding = LabelBinding::fieldRef(QStringLiteral("barcode"));
    e.barcode = BarcodeCfg{QStringLiteral("QR"), false, 2};
    return e;
}

LabelElement LabelDesignerModel::lineElement(const QString &id) const
{
    LabelElement e(id, LabelElementType::line, 2, nextY(), defaultWidth(), 1);
    e.lineWidthMm = 0.3;
    return e;
}

void LabelDesignerModel::add(LabelElement e)
{
    pushUndo();
    // The id has to be read before the element is moved from. It should come from newId(), because
    // selecting and deleting rely on unique ids.
    m_selected = e.id;
    m_tpl.elements.push_back(std::move(e));
    recompute();
}

void LabelDesignerModel::applySettings(const LabelSettingsInput &in)
{
    pushUndo();
    LabelTemplate &t = m_tpl;
    // Text that is no number keeps the present value, and the limits apply to either: "abc" leaves
    // 50, "5" becomes 10 and "400" becomes 300.
    t.widthMm = std::clamp(number(in.widthMm).value_or(t.widthMm), 10.0, 300.0);
    t.heightMm = std::clamp(number(in.heightMm).value_or(t.heightMm), 10.0, 300.0);
    t.gapMm = std::clamp(number(in.gapMm).value_or(t.gapMm), 0.0, 50.0);
    t.columnGapMm = std::clamp(number(in.columnGapMm).value_or(t.columnGapMm), 0.0, 50.0);
    // Taken as typed, so a negative offset is possible.
    t.leftOffsetMm = number(in.leftOffsetMm).value_or(t.leftOffsetMm);
    t.columns = in.columns;
    t.dpi = in.dpi;
    recompute();
}

void LabelDesignerModel::deleteSelected()
{
    const LabelElement *e = sel();
    // Leaving before pushUndo keeps a call without a selection from adding an empty undo step.
    if (!e) return;
    pushUndo();
    // The id is copied because e points into the list that erase shifts.
    const QString id = e->id;
    // Ids are unique within the template, so this is the selected element alone.
    auto it = std::find_if(m_tpl.elements.begin(), m_tpl.elements.end(),
                           [&](const LabelElement &x) { return x.id == id; });
    if (it != m_tpl.elements.end()) m_tpl.elements.erase(it);
    m_selected.reset();
    recompute();
}

void LabelDesignerModel::setDataKind(bool field)
{
    LabelElement *e = sel();
    if (!e) return;
    pushUndo();
    e = sel();
    // The whole binding is replaced, so the earlier field, text and format do not carry over.
    e->binding = field ? LabelBinding::fieldRef(QStringLiteral("itemName")) : LabelBinding::staticRef(QStringLiteral("Text"));
    recompute();
}

void LabelDesignerModel::setField(const QString &key)
{
    if (!sel()) return;
    pushUndo();
    // Only the field changes; the rest of the binding, such as its format, stays.
    sel()->binding.field = key;
    recompute();
}

void LabelDesignerModel::setText(const QString &text)
{
    LabelElement *e = sel();
    if (!e) return;
    // Records no undo step, like the format, font, alignment, show-text and size edits below.
    e->binding.text = text;
    recompute();
}

void LabelDesignerModel::setFormat(const QString &text)
{
    LabelElement *e = sel();
    if (!e) return;
    // An empty text means no format at all, not a format that is empty.
    e->binding.format = text.isEmpty() ? OptText() : OptText(text);
    recompute();
}

void LabelDesignerModel::setFontSize(double pt)
{
    LabelElement *e = sel();
    if (!e) return;
    e->font.sizePt = pt;
    recompute();
}

void LabelDesignerModel::setBold(bool on)
{
    LabelElement *e = sel();
    if (!e) return;
    e->font.bold = on;
    recompute();
}

void LabelDesignerModel::setAlign(const QString &align)
{
    LabelElement *e = sel();
    if (!e) return;
    e->align = align;
    recompute();
}

void LabelDesignerModel::setSymbology(const QString &symbology)
{
    if (!sel()) return;
    pushUndo();
    LabelElement *e = sel();
    e->barcode.symbology = symbology;
    // The element type has to follow, as a QR code is an element type of its own and not just a
    // symbology.
    if (symbology == QLatin1String("QR")) e->type = LabelElementType::qr;
    recompute();
}

void LabelDesignerModel::setShowText(bool on)
{
    LabelElement *e = sel();
    if (!e) return;
    e->barcode.showText = on;
    recompute();
}

void LabelDesignerModel::stepSize(bool width, bool plus)
{
    LabelElement *e = sel();
    if (!e) return;
    double &v = width ? e->w : e->h;
    // The reference lets one body serve both sizes. This lower limit is only a first bound; the
    // next line sets the real one.
    const double candidate = plus ? v + 0.5 : std::clamp(v - 0.5, 0.5, 500.0);
    // 1 mm is the smallest size: a step down from 1 gives 0.5 and comes back as 1. The position
    // plays no part in the upper limit.
    v = clampTo(candidate, 1, width ? m_tpl.widthMm : m_tpl.heightMm);
    recompute();
}

QString LabelDesignerModel::shownField() const
{
    const LabelElement *e = sel();
    // The field is optional, so it is tested before it is read. The binding itself stays unchanged
    // when the fallback is shown.
    if (e && e->binding.field && LabelDesign::isStandardField(*e->binding.field)) return *e->binding.field;
    return QStringLiteral("itemName");
}

QString LabelDesignerModel::shownSymbology() const
{
    const LabelElement *e = sel();
    if (e && LabelDesign::symbologies().contains(e->barcode.symbology)) return e->barcode.symbology;
    return QStringLiteral("CODE128");
}
