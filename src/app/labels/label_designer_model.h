#pragma once
// The label designer's editing state without widgets: the working copy of
// the template, the sample item every value is shown for, the selected
// element, the undo stack, and every edit the designer and its element panel
// make (adding, selecting, dragging on a 0.5 mm grid, the label settings,
// the panel's data, text, code and size edits).
//
// Lengths are millimetres; pointer positions and movements come in pixels of
// the drawing together with its scale (pixels per millimetre).

#include "labels/label_data.h"
#include "labels/label_template.h"
#include "model/dish_pojo.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct LabelFieldChoice {
    QString key;
    QString label;
};

namespace LabelDesign {

// The nineteen item fields with the labels the chooser and panel show.
const std::vector<LabelFieldChoice> &fields();
// The field's label; the key itself for a key outside the list.
QString fieldLabel(const QString &key);
bool isStandardField(const QString &key);
// "CODE128", "EAN13", "EAN8", "CODE39", "QR".
const QStringList &symbologies();
// "Text", "Barcode", "QR code", "Line", "Image".
QString typeLabel(LabelElementType type);
// A whole number without decimals, any other with one ("154", "127.5").
QString trim(double v);
// The nearest point of the 0.5 mm grid (halves away from zero).
double snapHalfMm(double mm);
// The item every value on the drawing is resolved for.
DishPojo sampleItem();

// Pixels per millimetre of the drawing in an area of that many pixels.
double canvasScale(double maxWidth, double maxHeight, const LabelTemplate &tpl);

// The preview's row: columns x width + the gaps between them, in mm.
double previewRowWidthMm(const LabelTemplate &tpl);
// "Print preview · 203 dpi · 3-up · 154×25 mm".
QString previewTitle(const LabelTemplate &tpl);
// The width the preview image is shown at: 4 px per mm, 140 to 760.
int previewShownWidth(const LabelTemplate &tpl);

} // namespace LabelDesign

// The texts of the label settings dialog; the choices as numbers.
struct LabelSettingsInput {
    QString widthMm, heightMm, gapMm, columnGapMm, leftOffsetMm;
    int columns = 1;
    int dpi = 203;

    static LabelSettingsInput of(const LabelTemplate &tpl);
};

class LabelDesignerModel {
public:
    static constexpr int kUndoLimit = 50;

    explicit LabelDesignerModel(const LabelTemplate &tpl);

    LabelTemplate &tpl() { return m_tpl; }
    const LabelTemplate &tpl() const { return m_tpl; }
    const DishPojo &sample() const { return m_sample; }
    const LabelTexts &resolved() const { return m_resolved; }
    const std::optional<QString> &selectedId() const { return m_selected; }

    LabelOutlet outlet;
    QString outletId;

    // Runs after every recompute (the screen redraws).
    void setOnChanged(std::function<void()> fn) { m_onChanged = std::move(fn); }

    // --- undo -----------------------------------------------------------------
    void pushUndo();
    // Back to the newest recorded state; false when there is none.
    bool undoOnce();
    int undoDepth() const { return int(m_undo.size()); }

    // Resolves every element against the sample item and the outlet.
    void recompute();

    // --- selection ------------------------------------------------------------
    LabelElement *sel();
    const LabelElement *sel() const;
    void clearSelection();
    // The last element (in list order) whose box holds the point; none clears.
    void hitTest(QPointF px, double scale);
    // Moves the selected element by a pointer movement, snapped to 0.5 mm and
    // kept on the label. No undo step.
    void dragSel(double dx, double dy, double scale);

    // --- adding ---------------------------------------------------------------
    // "e" + the milliseconds modulo 100000, the next free number when taken.
    QString newId(qint64 nowMs) const;
    double nextY() const;
    double defaultWidth() const;
    LabelElement fieldElement(const QString &id, const QString &fieldKey) const;
    LabelElement staticElement(const QString &id) const;
    LabelElement barcodeElement(const QString &id) const;
    LabelElement qrElement(const QString &id) const;
    LabelElement lineElement(const QString &id) const;
    // Undo step, append, select, recompute.
    void add(LabelElement e);

    // --- label settings -------------------------------------------------------
    void applySettings(const LabelSettingsInput &in);

    // --- the element panel's edits on the selected element ----------------------
    void deleteSelected();
    void setDataKind(bool field);
    void setField(const QString &key);
    void setText(const QString &text);
    void setFormat(const QString &text);
    void setFontSize(double pt);
    void setBold(bool on);
    void setAlign(const QString &align);
    void setSymbology(const QString &symbology);
    void setShowText(bool on);
    // One 0.5 mm step of the width (or height), kept within 1 mm and the label.
    void stepSize(bool width, bool plus);

    // The field the panel's field choice shows ("itemName" for an unknown one).
    QString shownField() const;
    // The symbology the panel's type choice shows ("CODE128" for an unknown one).
    QString shownSymbology() const;

private:
    LabelTemplate m_tpl;
    DishPojo m_sample;
    LabelTexts m_resolved;
    std::optional<QString> m_selected;
    std::deque<QString> m_undo;
    std::function<void()> m_onChanged;
};
