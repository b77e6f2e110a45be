#pragma once
// Drawing a label: LabelRender.paint draws a template's elements with their
// resolved texts at any scale (the designer's preview at screen scale, the
// raster at printer dots); LabelCanvasPainter is the designer's preview of
// one label with element boxes and the selection.

#include "labels/label_data.h"
#include "labels/label_template.h"

#include <QSizeF>

#include <optional>

class QPainter;
class QPaintDevice;

namespace LabelRender {

// Draws every element in order, all in black, from the painter's current
// origin (the label's top-left corner). unitsPerMm: canvas units per
// millimetre (dpi / 25.4 at printer resolution). With snapDots the bar
// edges fall on whole units, for printing.
void paint(QPainter &canvas, const LabelTemplate &tpl, const LabelTexts &texts, double unitsPerMm,
           bool snapDots = false);

// The text element's box after rotation: 90 and 270 swap width and height.
QSizeF contentBox(const LabelElement &e, double unitsPerMm);

// The font size a "shrink" text element ends at in a box (for the designer's
// panel and for tests): its own size when it fits, else down in 0.5 pt steps,
// 5 pt at the least. Sizes in points, the box in canvas units.
double shrinkFitPt(const LabelElement &e, const QString &text, double unitsPerMm, const QPaintDevice *device);

} // namespace LabelRender

class LabelCanvasPainter {
public:
    // Not owned: the designer keeps the template and texts while it paints.
    LabelCanvasPainter(const LabelTemplate *tpl, const LabelTexts *texts, std::optional<QString> selectedId)
        : m_tpl(tpl), m_texts(texts), m_selected(std::move(selectedId)) {}

    // One label, white, scaled to the canvas width.
    void paint(QPainter &canvas, const QSizeF &size) const;
    // No only for the same template and text map objects and an equal selection.
    bool shouldRepaint(const LabelCanvasPainter &previous) const;

private:
    const LabelTemplate *m_tpl;
    const LabelTexts *m_texts;
    std::optional<QString> m_selected;
};
