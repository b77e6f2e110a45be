/*
 * Paints label elements for print and for the on-screen canvas, scaling millimetres by s, the
 * canvas units per millimetre. LabelRender::paint moves and turns the painter to each element's
 * box, then passes the unturned box size to the text, barcode or QR code, which draw from the
 * origin. Text is measured by layoutBlock and placed by drawBlock; barcode geometry is stretched
 * by drawGeometry and aligned to dots by fillBar. LabelCanvasPainter adds the background, outlines
 * and selection marks. Changes to the transform or clip are enclosed in save and restore.
 */
#include "labels/label_render.h"

#include "labels/barcode_geometry.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Bounds the layout work for long texts; lines beyond it are dropped.
constexpr int kMaxLines = 100;
// Shrinking text stops at this point size.
constexpr double kMinPt = 5;

// Converts between pixels and points in the fonts below; 96 is used when there is no device or it
// reports no resolution.
double deviceDpi(const QPaintDevice *device)
{
    const int dpi = device ? device->logicalDpiY() : 96;
    return dpi > 0 ? dpi : 96;
}

QFont fontFor(const LabelFont &lf, double pixelSize, const QPaintDevice *device)
{
    QFont f(lf.family);
    f.setWeight(lf.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.italic);
    // Sizes scale linearly with the canvas, so no hinting.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Set in points because QFont takes pixel sizes only as whole numbers: 20 px at 96 dpi is 15
    // pt. The lower bound is there because Qt refuses a size of zero or less.
    f.setPointSizeF(std::max(0.01, pixelSize * 72.0 / deviceDpi(device)));
    return f;
}

// Lines of one paragraph, laid out with a line height of exactly the font size.
struct Block {
    // Held by pointer since a QTextLayout can be neither copied nor moved, while a Block is
    // returned by value.
    std::unique_ptr<QTextLayout> layout;
    double width = 0;  // the widest line
    double height = 0; // lines x line height
};

enum class Align { left, center, right };

// Any text other than "center" or "right" means left.
Align alignOf(const QString &a)
{
    if (a == QLatin1String("center")) return Align::center;
    if (a == QLatin1String("right")) return Align::right;
    return Align::left;
}

// Breaks the text into at most maxLines lines and positions them relative to the block's own
// corner. A wrapWidth of zero or less turns wrapping off, so only newlines in the text break it.
Block layoutBlock(const QString &text, const QFont &font, double pixelSize, double wrapWidth, int maxLines, Align align,
                  const QPaintDevice *device)
{
    Block b;
    QString t = text;
    // QTextLayout handles a single paragraph and breaks it at line separators, not at newline
    // characters.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    b.layout = std::make_unique<QTextLayout>(t, font, const_cast<QPaintDevice *>(device));
    QTextOption opt;
    opt.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setTextDirection(Qt::LeftToRight);
    b.layout->setTextOption(opt);
    b.layout->setCacheEnabled(true);
    const QFontMetricsF fm(font, device);
    const double asc = fm.ascent(), desc = fm.descent();
    const double lh = pixelSize;
    // Splits the line height in the ratio of ascent to descent: with ascent 18, descent 6 and size
    // 20 the baseline lies at 20 x 18 / 24 = 15. The test avoids dividing by zero.
    const double baseline = asc + desc > 0 ? lh * asc / (asc + desc) : asc;
    b.layout->beginLayout();
    int n = 0;
    std::vector<QTextLine> lines;
    while (n < maxLines) {
        QTextLine line = b.layout->createLine();
        if (!line.isValid()) break;
        // Without wrapping, the line is allowed as many characters as the whole text has, so only
        // a separator can end it.
        if (wrapWidth > 0) line.setLineWidth(wrapWidth);
        else line.setNumColumns(t.size());
        lines.push_back(line);
        b.width = std::max(b.width, line.naturalTextWidth());
        ++n;
    }
    b.layout->endLayout();
    // The paragraph is as wide as its widest line; lines align within it.
    for (size_t i = 0; i < lines.size(); ++i) {
        const double lw = lines[i].naturalTextWidth();
        const double x = align == Align::center ? (b.width - lw) / 2 : align == Align::right ? b.width - lw : 0;
        // A line is positioned by its top, so its ascent is taken off to put the baseline where
        // the fixed line height wants it.
        lines[i].setPosition(QPointF(x, double(i) * lh + baseline - lines[i].ascent()));
    }
    b.height = double(lines.size()) * lh;
    return b;
}

// Places the block as a whole; its lines are already aligned within it, so both steps need the
// same align. A block of 60 units aligned right in a box of 100 starts at 40.
void drawBlock(QPainter &p, const Block &b, double boxW, double boxH, Align align, bool clip)
{
    double dx = align == Align::center ? (boxW - b.width) / 2 : align == Align::right ? boxW - b.width : 0;
    // A block larger than its box starts at the top left corner, so the beginning of the text
    // stays visible and the excess runs off to the right and below.
    dx = std::max(0.0, dx);
    const double dy = std::max(0.0, (boxH - b.height) / 2);
    p.save();
    // Intersecting keeps any clip already set by the caller in force.
    if (clip) p.setClipRect(QRectF(0, 0, boxW, boxH), Qt::IntersectClip);
    p.setPen(Qt::black);
    b.layout->draw(&p, QPointF(dx, dy));
    p.restore();
}

// A point is 25.4 / 72 mm, so 12 pt at 8 units per millimetre is about 33.9 units.
double pixelsFor(double pt, double s) { return pt * s * 25.4 / 72.0; }

void paintText(QPainter &p, const LabelElement &e, const QString &text, double s, double boxW, double boxH)
{
    if (text.isEmpty()) return;
    const Align align = alignOf(e.align);
    const QPaintDevice *dev = p.device();
    if (e.overflow == QLatin1String("shrink")) {
        // Goes down in half points and draws the first size that fits, wrapping anew each time
        // since the breaks change with the size. The half unit of tolerance absorbs rounding in
        // the measurements.
        for (double pt = e.font.sizePt; pt >= kMinPt; pt -= 0.5) {
            const double px = pixelsFor(pt, s);
            Block b = layoutBlock(text, fontFor(e.font, px, dev), px, boxW, kMaxLines, align, dev);
            if (b.width <= boxW + 0.5 && b.height <= boxH + 0.5) {
                drawBlock(p, b, boxW, boxH, align, false);
                return;
            }
        }
        // Even the smallest size was too large, so it is drawn clipped to the box.
        const double px = pixelsFor(kMinPt, s);
        Block b = layoutBlock(text, fontFor(e.font, px, dev), px, boxW, kMaxLines, align, dev);
        drawBlock(p, b, boxW, boxH, align, true);
    } else if (e.overflow == QLatin1String("ellipsis")) {
        const double px = pixelsFor(e.font.sizePt, s);
        const QFont f = fontFor(e.font, px, dev);
        const QFontMetricsF fm(f, dev);
        // Only the first line is shown: "Soup" followed by a second line becomes "Soup…", and
        // elidedText cuts further if that is wider than the box.
        QString first = text.section(QLatin1Char('\n'), 0, 0);
        if (first.size() < text.size()) first += QChar(0x2026); // more lines follow
        const QString shown = fm.elidedText(first, Qt::ElideRight, boxW);
        Block b = layoutBlock(shown, f, px, 0, 1, align, dev);
        drawBlock(p, b, boxW, boxH, align, false);
    } else {
        // Every other overflow value wraps at the set size and clips what does not fit.
        const double px = pixelsFor(e.font.sizePt, s);
        Block b = layoutBlock(text, fontFor(e.font, px, dev), px, boxW, kMaxLines, align, dev);
        drawBlock(p, b, boxW, boxH, align, true);
    }
}

// A bar in canvas units; with snap its left and right edges land on whole
// device dots (or whole units when the canvas is turned).
void fillBar(QPainter &p, QRectF r, bool snap)
{
    if (snap) {
        const QTransform t = p.worldTransform();
        // Only a canvas that is moved or scaled, not turned or mirrored, lets left and right edges
        // be rounded separately in device dots. With an offset of 496.06, a bar from 10.3 to 12.6
        // maps to 506.36 and 508.66 and fills dots 506 to 509.
        if (t.type() <= QTransform::TxScale && t.m11() > 0) {
            const double l = std::round(t.map(QPointF(r.left(), 0)).x());
            double rr = std::round(t.map(QPointF(r.right(), 0)).x());
            // A bar thinner than a dot would otherwise vanish or merge with the gap.
            if (rr - l < 1) rr = l + 1;
            // Goes back to canvas units, because fillRect applies the transform again.
            const double left = (l - t.dx()) / t.m11();
            const double right = (rr - t.dx()) / t.m11();
            r = QRectF(left, r.top(), right - left, r.height());
        } else {
            const double l = std::round(r.left());
            const double rr = std::round(r.left() + r.width());
            r = QRectF(l, r.top(), std::max(1.0, rr - l), r.height());
        }
    }
    p.fillRect(r, Qt::black);
}

// Draws the geometry stretched into a box; `band` units at the bottom hold
// the human-readable text (0: bars fill the box).
void drawGeometry(QPainter &p, const BarcodeGeometry &g, double boxW, double boxH, double band, bool snap)
{
    const double sx = boxW / g.width;
    const double barsH = boxH - band;
    const double textZone = g.height - g.barsBottom;
    // Stretches bars and text zone separately. With height 80, barsBottom 70, a box of 100 and a
    // band of 20, y = 70 maps to 80 and y = 75 to 90. Bars reaching below barsBottom thus extend
    // into the band.
    auto mapY = [&](double y) {
        if (band <= 0 || textZone <= 0) return y * boxH / g.height;
        if (y <= g.barsBottom) return y * barsH / g.barsBottom;
        return barsH + (y - g.barsBottom) * band / textZone;
    };
    for (const QRectF &r : g.bars) {
        const double top = mapY(r.top()), bottom = mapY(r.bottom());
        fillBar(p, QRectF(r.left() * sx, top, r.width() * sx, bottom - top), snap);
    }
    if (band <= 0 || textZone <= 0) return;
    const double textScale = band / textZone;
    for (const BarcodeGeometry::Text &t : g.texts) {
        // Text takes its size from the vertical stretch alone, so letters keep their proportions
        // however wide the bars become.
        const double px = t.size * textScale;
        if (px <= 0) continue;
        QFont f(QStringLiteral("Roboto"));
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setPointSizeF(px * 72.0 / deviceDpi(p.device()));
        const QFontMetricsF fm(f, p.device());
        const double tw = fm.horizontalAdvance(t.text);
        const double x = t.x * sx;
        // The anchor x is the text's left edge for 1, its right edge for 2 and its middle
        // otherwise.
        const double left = t.halign == 1 ? x : t.halign == 2 ? x - tw : x - tw / 2;
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPointF(left, mapY(t.baseline)), t.text);
    }
}

void paintBarcode(QPainter &p, const LabelElement &e, const QString &text, double boxW, double boxH, bool snap)
{
    if (text.isEmpty()) return;
    const BarcodeKind kind = barcodeKindFor(e.barcode.symbology);
    if (kind == BarcodeKind::qr) {
        const auto g = makeBarcodeGeometry(BarcodeKind::qr, text, false);
        if (!g) return;
        // Both directions use the shorter side, so that the code stays square; it is centred in
        // what remains.
        const double side = std::min(boxW, boxH);
        p.save();
        p.translate((boxW - side) / 2, (boxH - side) / 2);
        drawGeometry(p, *g, side, side, 0, snap);
        p.restore();
        return;
    }
    auto g = makeBarcodeGeometry(kind, text, e.barcode.showText);
    // Text that the chosen symbology cannot hold is tried once more as Code 128; if that fails as
    // well, nothing is drawn.
    if (!g && kind != BarcodeKind::code128) g = makeBarcodeGeometry(BarcodeKind::code128, text, e.barcode.showText);
    if (!g) return;
    // The text band is 22 % of the height, kept between 7 and 22 units and within the box: a
    // height of 50 gives 11, 20 gives 7 and 200 gives 22.
    const double band = e.barcode.showText && !g->texts.empty() ? std::min(boxH, std::clamp(0.22 * boxH, 7.0, 22.0)) : 0;
    drawGeometry(p, *g, boxW, boxH, band, snap);
}

void paintQr(QPainter &p, const QString &text, double boxW, double boxH, bool snap)
{
    if (text.isEmpty()) return;
    const auto g = makeBarcodeGeometry(BarcodeKind::qr, text, false);
    if (!g) return;
    const double side = std::min(boxW, boxH);
    drawGeometry(p, *g, side, side, 0, snap);
}

} // namespace

namespace LabelRender {

// Gives the box as the content sees it before turning. At s = 8, a 30 x 10 mm element turned by 90
// degrees has a content box of 80 x 240.
QSizeF contentBox(const LabelElement &e, double s)
{
    const double w = e.w * s, h = e.h * s;
    if (e.rotation == 90 || e.rotation == 270) return {h, w};
    return {w, h};
}

// Repeats the search of paintText's shrink mode without drawing; step, tolerance and lower limit
// must stay the same in both, or the reported size differs from the painted one.
double shrinkFitPt(const LabelElement &e, const QString &text, double s, const QPaintDevice *device)
{
    const QSizeF box = contentBox(e, s);
    const Align align = alignOf(e.align);
    for (double pt = e.font.sizePt; pt >= kMinPt; pt -= 0.5) {
        const double px = pixelsFor(pt, s);
        Block b = layoutBlock(text, fontFor(e.font, px, device), px, box.width(), kMaxLines, align, device);
        if (b.width <= box.width() + 0.5 && b.height <= box.height() + 0.5) return pt;
    }
    return kMinPt;
}

void paint(QPainter &p, const LabelTemplate &tpl, const LabelTexts &texts, double s, bool snapDots)
{
    for (const LabelElement &e : tpl.elements) {
        // Text, barcode and QR elements with an empty text draw nothing.
        const QString text = texts.value(e.id);
        p.save();
        p.translate(e.x * s, e.y * s);
        const double W = e.w * s, H = e.h * s;
        const QSizeF box = contentBox(e, s);
        if (e.rotation != 0) {
            // Turns about the box's centre, then steps back by half the content box. An 80 x 240
            // content box turned by 90 degrees so covers exactly the 240 x 80 element.
            p.translate(W / 2, H / 2);
            p.rotate(e.rotation); // degrees, clockwise on a y-down canvas
            p.translate(-box.width() / 2, -box.height() / 2);
        }
        switch (e.type) {
        case LabelElementType::text: paintText(p, e, text, s, box.width(), box.height()); break;
        case LabelElementType::barcode: paintBarcode(p, e, text, box.width(), box.height(), snapDots); break;
        case LabelElementType::qr: paintQr(p, text, box.width(), box.height(), snapDots); break;
        case LabelElementType::line:
            // The thickness comes from lineWidthMm, not the element's height, and is at least one
            // unit so that a thin line stays visible.
            p.fillRect(QRectF(0, 0, box.width(), std::clamp(e.lineWidthMm * s, 1.0, 1000.0)), Qt::black);
            break;
        case LabelElementType::image: break; // pictures are carried, not drawn
        }
        p.restore();
    }
}

} // namespace LabelRender

void LabelCanvasPainter::paint(QPainter &p, const QSizeF &size) const
{
    if (!m_tpl) return;
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(0, 0), size));
    // Width alone sets the scale, so the caller's size should keep the template's proportions; a
    // template without width falls back to 1 to avoid dividing by zero.
    const double s = m_tpl->widthMm > 0 ? size.width() / m_tpl->widthMm : 1;
    static const LabelTexts kNone;
    LabelRender::paint(p, *m_tpl, m_texts ? *m_texts : kNone, s, false);
    const QColor teal(0x0F, 0x76, 0x6E);
    // Outlines are drawn after the contents so that they lie on top. They use the unturned box,
    // which content turned by a quarter still fills.
    for (const LabelElement &e : m_tpl->elements) {
        const QRectF box(e.x * s, e.y * s, e.w * s, e.h * s);
        const bool selected = m_selected && *m_selected == e.id;
        p.setBrush(Qt::NoBrush);
        p.setPen(selected ? QPen(teal, 2) : QPen(QColor(0x00, 0x96, 0x88, 0x55), 1));
        p.drawRect(box);
        if (selected) {
            // Handles are 7 units square and centred on the corners, hence the 3.5.
            for (const QPointF &c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                p.fillRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7), teal);
        }
    }
    p.restore();
}

bool LabelCanvasPainter::shouldRepaint(const LabelCanvasPainter &previous) const
{
    // Compares the members that paint reads; one added there must be added here, or its changes
    // would not show.
    return !(previous.m_tpl == m_tpl && previous.m_texts == m_texts && previous.m_selected == m_selected);
}
