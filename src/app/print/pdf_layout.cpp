/*
 * Lays out documents as a tree of nodes and writes them to PDF bytes, with one unit equal to one
 * point throughout. Layout is by width: a parent picks a child's width from its natural width,
 * asks for the height at that width, and later paints it into a rectangle built from the same
 * numbers, so height and paint have to agree. For paged output, the body is first planned into
 * placements per page and then painted; fitted output is a single page cut to the content's
 * height. Both end by patching the finished bytes with an exact width and document information.
 */
#include "print/pdf_layout.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pdf {

namespace {

// Tolerance in points for width and height comparisons, so that sums of fractional sizes do not
// wrap a line or break a page over a rounding error.
constexpr double kEps = 0.01;

// Text is measured on a 72 dpi image and painted on the 72 dpi writer, so a
// font's pixel size equals its point size on both.
QPaintDevice *measureDevice()
{
    // Static because text layouts keep the pointer they are given; the image has to outlive each
    // layout that measures on it.
    static QImage device = [] {
        QImage img(4, 4, QImage::Format_ARGB32);
        img.setDotsPerMeterX(2835); // 72.009 dpi, which the toolkit rounds to 72
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

// Builds the font for both measuring and painting. The size is in points, which only matches the
// layout units because both devices run at 72 dpi.
QFont fontOf(const Style &s)
{
    QFont f(s.family);
    f.setPointSizeF(s.size);
    f.setWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(s.italic);
    if (s.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    // Unhinted advances, so widths do not snap to whole points.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures for Latin text, so a copied or searched "ff" stays two letters.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Traces the outline clockwise from the top left, with a quarter arc at each corner that has a
// radius. Radii are limited to half the shorter side so that neighbouring arcs cannot overlap: on
// a 100 by 20 rectangle a radius of 15 becomes 10.
QPainterPath roundedPath(const QRectF &r, const Corners &c)
{
    QPainterPath path;
    const double lim = std::min(r.width(), r.height()) / 2;
    const double tl = std::clamp(c.topLeft, 0.0, lim), tr = std::clamp(c.topRight, 0.0, lim);
    const double br = std::clamp(c.bottomRight, 0.0, lim), bl = std::clamp(c.bottomLeft, 0.0, lim);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// --- text ----------------------------------------------------------------------

class TextNode final : public Node {
public:
    // Joins the spans into one string and keeps each span's font and colour as a format range over
    // it. The ranges rely on character positions, so the text must not change length afterwards.
    TextNode(std::vector<Span> spans, TextOptions o) : m_opt(o)
    {
        // Guarantees a first span, whose style supplies the base font and the pen colour even when
        // no text was given.
        if (spans.empty()) spans.push_back(Span{});
        m_base = fontOf(spans.front().style);
        m_color = spans.front().style.color;
        for (const Span &s : spans) {
            QString t = s.text;
            // The text layout breaks lines at the line separator character, not at a newline. It
            // is a one for one swap, so the range lengths stay right.
            t.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextLayout::FormatRange range;
            range.start = int(m_text.size());
            range.length = int(t.size());
            range.format.setFont(fontOf(s.style), QTextCharFormat::FontPropertiesAll);
            range.format.setForeground(s.style.color);
            m_text += t;
            if (range.length > 0) m_formats.append(range);
        }
    }

    // Width of the longest line when only explicit line breaks apply, measured once and cached. It
    // is rounded up to hundredths, 41.237 becoming 41.24, so a parent that hands this width back
    // does not make the text wrap.
    double naturalWidth() const override
    {
        if (m_natural < 0) {
            auto l = lay(-1);
            double w = 0;
            for (int i = 0; i < l->lineCount(); ++i) w = std::max(w, l->lineAt(i).naturalTextWidth());
            m_natural = std::ceil(w * 100) / 100;
        }
        return m_natural;
    }

    // Remembers the result for the last width asked. Containers ask for the same height again
    // while measuring and painting, and each miss costs a full text layout.
    double height(double width) const override
    {
        if (std::abs(width - m_lastWidth) > 1e-6) {
            m_lastWidth = width;
            auto l = lay(width);
            m_lastHeight = heightOf(*l);
        }
        return m_lastHeight;
    }

    void paint(QPainter &p, const QRectF &r) const override
    {
        // Lays the text out again at the painted width. Alignment is applied here by moving the
        // lines, because unwrapped lines are laid out with a huge line width and could not be
        // aligned within it.
        auto l = lay(r.width());
        for (int i = 0; i < l->lineCount(); ++i) {
            QTextLine line = l->lineAt(i);
            const double free = r.width() - line.naturalTextWidth();
            double x = 0;
            if (m_opt.align == Align::center) x = free / 2;
            else if (m_opt.align == Align::end) x = free;
            // Unwrapped text can be wider than its rectangle, which makes the free space negative.
            // It then starts at the left edge and loses its end to the clip below, instead of
            // losing its beginning.
            if (!m_opt.wrap) x = std::max(0.0, x);
            line.setPosition(QPointF(x, line.position().y()));
        }
        p.save();
        if (!m_opt.wrap) p.setClipRect(r.adjusted(0, 0, 0, 1));
        p.setPen(m_color);
        l->draw(&p, r.topLeft());
        p.restore();
    }

private:
    // Creates the laid out lines for a width; a negative width means no wrapping. Height and paint
    // both go through here, which keeps the measured and painted line breaks the same.
    std::unique_ptr<QTextLayout> lay(double width) const
    {
        // The order of the tests matters: naturalWidth() itself calls lay(-1), and the check for a
        // negative width stops the two from calling each other without end. The tolerance keeps
        // text at its own natural width on unbroken lines.
        const bool wrap = m_opt.wrap && width >= 0 && width < naturalWidth() - kEps;
        auto layout = std::make_unique<QTextLayout>(m_text, m_base, measureDevice());
        QTextOption opt;
        opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout->setTextOption(opt);
        layout->setFormats(m_formats);
        layout->beginLayout();
        double y = 0;
        int n = 0;
        // A line limit of zero or less means no limit. With a limit, the text after the last
        // permitted line gets no line, so it adds no height and is not drawn.
        while (m_opt.maxLines <= 0 || n < m_opt.maxLines) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            // At least one point is given to a wrapped line, even for a width of zero. Without
            // wrapping the width is so large that only line separators end a line.
            line.setLineWidth(wrap ? std::max(1.0, width) : 1e6);
            if (n > 0) y += m_opt.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++n;
        }
        layout->endLayout();
        return layout;
    }

    // The bottom edge of the lowest line, which includes the line spacing already built into the
    // positions. Without lines it is zero.
    double heightOf(const QTextLayout &l) const
    {
        double h = 0;
        for (int i = 0; i < l.lineCount(); ++i) h = std::max(h, l.lineAt(i).y() + l.lineAt(i).height());
        return h;
    }

    QString m_text;
    QFont m_base;
    QColor m_color;
    QList<QTextLayout::FormatRange> m_formats;
    TextOptions m_opt;
    // Caches filled from const methods. Negative start values mark them as not yet measured; text
    // and styles stay fixed after construction, so the width is the only key needed.
    mutable double m_natural = -1;
    mutable double m_lastWidth = -2;
    mutable double m_lastHeight = 0;
};

// --- simple nodes ----------------------------------------------------------------

class SpaceNode final : public Node {
public:
    SpaceNode(double w, double h) : m_w(w), m_h(h) {}
    double naturalWidth() const override { return m_w; }
    double height(double) const override { return m_h; }
    void paint(QPainter &, const QRectF &) const override {}

private:
    double m_w, m_h;
};

// A filled bar. Without a length it reports a natural width of zero and fills whatever width it
// gets, so a parent that sizes children by natural width, such as a row child without flex, gives
// it no width.
class RuleNode final : public Node {
public:
    RuleNode(double t, QColor c, std::optional<double> len) : m_t(t), m_c(c), m_len(len) {}
    double naturalWidth() const override { return m_len.value_or(0); }
    double height(double) const override { return m_t; }
    void paint(QPainter &p, const QRectF &r) const override
    {
        const double w = m_len ? std::min(*m_len, r.width()) : r.width();
        p.fillRect(QRectF(r.left(), r.top(), w, m_t), m_c);
    }

private:
    double m_t;
    QColor m_c;
    std::optional<double> m_len;
};

// Reserves a fixed frame and fits the picture inside it. The frame keeps its size even if the
// image is null, so the surrounding layout does not move.
class ImageNode final : public Node {
public:
    ImageNode(QImage img, double w, double h, double radius) : m_img(std::move(img)), m_w(w), m_h(h), m_r(radius) {}
    double naturalWidth() const override { return m_w; }
    double height(double) const override { return m_h; }
    void paint(QPainter &p, const QRectF &r) const override
    {
        if (m_img.isNull() || m_img.width() <= 0 || m_img.height() <= 0) return;
        // The smaller ratio keeps the proportions and makes the whole picture fit, centred in the
        // frame: a 200 by 100 image in a 50 by 50 frame scales by 0.25 to 50 by 25, with 12.5 free
        // above and below. Rounded corners follow the fitted picture, not the frame.
        const double scale = std::min(m_w / m_img.width(), m_h / m_img.height());
        const QSizeF s(m_img.width() * scale, m_img.height() * scale);
        const QRectF target(r.left() + (m_w - s.width()) / 2, r.top() + (m_h - s.height()) / 2, s.width(), s.height());
        p.save();
        if (m_r > 0) p.setClipPath(roundedPath(target, Corners::all(m_r)));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_img);
        p.restore();
    }

private:
    QImage m_img;
    double m_w, m_h, m_r;
};

// Puts margin, background, padding and border around an optional child. A set width or height
// includes the padding but not the margin: width 100 with padding 10 and margin 5 on both sides
// takes 110 from the parent and leaves 80 for the child.
class BoxNode final : public Node {
public:
    BoxNode(NodeP child, BoxStyle s) : m_child(std::move(child)), m_s(s) {}

    double naturalWidth() const override
    {
        const double inner = m_s.width ? *m_s.width
                                       : (m_child ? m_child->naturalWidth() : 0) + m_s.padding.left + m_s.padding.right;
        return inner + m_s.margin.left + m_s.margin.right;
    }
    double height(double width) const override
    {
        if (m_s.height) return m_s.margin.top + *m_s.height + m_s.margin.bottom;
        return m_s.margin.top + m_s.padding.top + childHeight(width) + m_s.padding.bottom + m_s.margin.bottom;
    }
    void paint(QPainter &p, const QRectF &r) const override
    {
        // The size comes from the same helpers that height() uses, not from the height of the
        // given rectangle, so the painted box matches the measured one.
        const double outerW = outerWidth(r.width());
        const double h = height(r.width()) - m_s.margin.top - m_s.margin.bottom;
        const QRectF outer(r.left() + m_s.margin.left, r.top() + m_s.margin.top, outerW, h);
        if (m_s.background) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(*m_s.background);
            p.drawPath(roundedPath(outer, m_s.radius));
            p.restore();
        }
        if (m_child) {
            QRectF inner = outer.adjusted(m_s.padding.left, m_s.padding.top, -m_s.padding.right, -m_s.padding.bottom);
            // With a fixed height the child is centred vertically in the padded area by its own
            // height; otherwise the area already has exactly the child's height.
            if (m_s.height) {
                const double ch = childHeight(r.width());
                inner = QRectF(inner.left(), inner.top() + (inner.height() - ch) / 2, inner.width(), ch);
            }
            m_child->paint(p, inner);
        }
        // Drawn after the child, so the border lies on top of it. A pen is centred on its path, so
        // the path is moved in by half the border width and the radii shrink by the same amount:
        // radius 8 with a border of 2 gives a path radius of 7 and an outer edge still at 8.
        if (m_s.border && m_s.borderWidth > 0) {
            const double half = m_s.borderWidth / 2;
            Corners c = m_s.radius;
            for (double *v : {&c.topLeft, &c.topRight, &c.bottomRight, &c.bottomLeft}) *v = std::max(0.0, *v - half);
            p.save();
            p.setPen(QPen(*m_s.border, m_s.borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(roundedPath(outer.adjusted(half, half, -half, -half), c));
            p.restore();
        }
    }

private:
    // Height of the child at the width left after margin and padding. It takes the full width
    // offered to the box, as height() does, not the inner width.
    double childHeight(double width) const
    {
        const double inner = std::max(0.0, outerWidth(width) - m_s.padding.left - m_s.padding.right);
        return m_child ? m_child->height(inner) : 0;
    }
    // Width of the box without its margin. A fixed width is an upper bound here, since it gives
    // way when the parent offers less.
    double outerWidth(double width) const
    {
        const double avail = std::max(0.0, width - m_s.margin.left - m_s.margin.right);
        return m_s.width ? std::min(*m_s.width, avail) : avail;
    }

    NodeP m_child;
    BoxStyle m_s;
};

// Places children side by side. Those without flex get their natural width and the flexible ones
// share what remains.
class RowNode final : public Node {
public:
    RowNode(std::vector<Flex> kids, MainAxis main, CrossAxis cross, double spacing)
        : m_kids(std::move(kids)), m_main(main), m_cross(cross), m_spacing(spacing)
    {
        // Entries without a node are dropped once here, so the other methods can dereference each
        // child and the gaps are counted for real children only.
        std::erase_if(m_kids, [](const Flex &f) { return !f.node; });
    }

    double naturalWidth() const override
    {
        double w = 0;
        for (const Flex &k : m_kids) w += k.node->naturalWidth();
        return w + gaps();
    }
    double height(double width) const override
    {
        const std::vector<double> ws = widths(width);
        double h = 0;
        for (size_t i = 0; i < m_kids.size(); ++i) h = std::max(h, m_kids[i].node->height(ws[i]));
        return h;
    }
    void paint(QPainter &p, const QRectF &r) const override
    {
        if (m_kids.empty()) return;
        const std::vector<double> ws = widths(r.width());
        double used = gaps();
        for (double w : ws) used += w;
        const double free = std::max(0.0, r.width() - used);
        double x = 0;
        double gap = m_spacing;
        bool hasFlex = false;
        for (const Flex &k : m_kids) hasFlex = hasFlex || k.flex > 0;
        // Main axis alignment only has an effect without flexible children, since those already
        // take up the free space. For spaceBetween, three children with 60 points free get 30 more
        // in each of the two gaps.
        if (!hasFlex) {
            if (m_main == MainAxis::end) x = free;
            else if (m_main == MainAxis::center) x = free / 2;
            else if (m_main == MainAxis::spaceBetween && m_kids.size() > 1) gap += free / double(m_kids.size() - 1);
        }
        const double rowH = height(r.width());
        for (size_t i = 0; i < m_kids.size(); ++i) {
            const double h = m_kids[i].node->height(ws[i]);
            double y = 0;
            if (m_cross == CrossAxis::center) y = (rowH - h) / 2;
            else if (m_cross == CrossAxis::end) y = rowH - h;
            m_kids[i].node->paint(p, QRectF(r.left() + x, r.top() + y, ws[i], m_cross == CrossAxis::stretch ? rowH : h));
            x += ws[i] + gap;
        }
    }

private:
    double gaps() const { return m_kids.size() > 1 ? m_spacing * double(m_kids.size() - 1) : 0; }

    // Result is in child order, but computed in two passes because the flexible shares depend on
    // what all the others take. With width 300, spacing 10, one child of natural width 50 and two
    // with flex 1 and 3, 280 is left after the gaps and 230 after the first child, shared as 57.5
    // and 172.5.
    std::vector<double> widths(double width) const
    {
        std::vector<double> ws(m_kids.size(), 0);
        double left = std::max(0.0, width - gaps());
        double flexSum = 0;
        for (size_t i = 0; i < m_kids.size(); ++i) {
            if (m_kids[i].flex > 0) {
                flexSum += m_kids[i].flex;
                continue;
            }
            // Earlier children are served first. When space runs out, later ones are narrowed,
            // down to zero, so the remainder never goes negative.
            ws[i] = std::min(m_kids[i].node->naturalWidth(), left);
            left -= ws[i];
        }
        if (flexSum > 0)
            for (size_t i = 0; i < m_kids.size(); ++i)
                if (m_kids[i].flex > 0) ws[i] = left * m_kids[i].flex / flexSum;
        return ws;
    }

    std::vector<Flex> m_kids;
    MainAxis m_main;
    CrossAxis m_cross;
    double m_spacing;
};

// Stacks children from top to bottom without gaps; spacing has to come from space nodes or box
// margins. Null children are removed at construction.
class ColumnNode final : public Node {
public:
    ColumnNode(std::vector<NodeP> kids, CrossAxis cross) : m_kids(std::move(kids)), m_cross(cross)
    {
        std::erase_if(m_kids, [](const NodeP &n) { return !n; });
    }
    double naturalWidth() const override
    {
        double w = 0;
        for (const NodeP &k : m_kids) w = std::max(w, k->naturalWidth());
        return w;
    }
    double height(double width) const override
    {
        double h = 0;
        for (const NodeP &k : m_kids) h += k->height(childWidth(*k, width));
        return h;
    }
    void paint(QPainter &p, const QRectF &r) const override
    {
        double y = r.top();
        for (const NodeP &k : m_kids) {
            const double w = childWidth(*k, r.width());
            double x = r.left();
            if (m_cross == CrossAxis::center) x += (r.width() - w) / 2;
            else if (m_cross == CrossAxis::end) x += r.width() - w;
            const double h = k->height(w);
            k->paint(p, QRectF(x, y, w, h));
            y += h;
        }
    }

private:
    // Shared by height() and paint(), because a child's height depends on its width and the two
    // must use the same one. Stretch gives the full width, the other settings the natural width
    // capped to what is available.
    double childWidth(const Node &k, double width) const
    {
        return m_cross == CrossAxis::stretch ? width : std::min(k.naturalWidth(), width);
    }

    std::vector<NodeP> m_kids;
    CrossAxis m_cross;
};

// Takes whatever width it is offered but gives the child no more than its natural width, and moves
// it within the rest. The child is dereferenced without a check, so it must not be null.
class AlignNode final : public Node {
public:
    AlignNode(NodeP child, Align a) : m_child(std::move(child)), m_a(a) {}
    double naturalWidth() const override { return m_child->naturalWidth(); }
    double height(double width) const override { return m_child->height(std::min(width, naturalWidth())); }
    void paint(QPainter &p, const QRectF &r) const override
    {
        const double w = std::min(r.width(), naturalWidth());
        double x = r.left();
        if (m_a == Align::center) x += (r.width() - w) / 2;
        else if (m_a == Align::end) x += r.width() - w;
        m_child->paint(p, QRectF(x, r.top(), w, m_child->height(w)));
    }

private:
    NodeP m_child;
    Align m_a;
};

// Replaces the child's natural width with a fixed one, which a narrower parent can still reduce.
// As in AlignNode, the child must not be null.
class SizedNode final : public Node {
public:
    SizedNode(NodeP child, double w) : m_child(std::move(child)), m_w(w) {}
    double naturalWidth() const override { return m_w; }
    double height(double width) const override { return m_child->height(std::min(width, m_w)); }
    void paint(QPainter &p, const QRectF &r) const override
    {
        const double w = std::min(r.width(), m_w);
        m_child->paint(p, QRectF(r.left(), r.top(), w, m_child->height(w)));
    }

private:
    NodeP m_child;
    double m_w;
};

// Sets children left to right at their natural width and starts a new line when the next one does
// not fit. The natural width is that of one single line, so a parent with enough room gets no
// breaks.
class WrapNode final : public Node {
public:
    WrapNode(std::vector<NodeP> kids, double spacing, double run) : m_kids(std::move(kids)), m_sp(spacing), m_run(run)
    {
        std::erase_if(m_kids, [](const NodeP &n) { return !n; });
    }
    double naturalWidth() const override
    {
        double w = 0;
        for (const NodeP &k : m_kids) w += k->naturalWidth();
        return w + (m_kids.size() > 1 ? m_sp * double(m_kids.size() - 1) : 0);
    }
    double height(double width) const override
    {
        double h = 0;
        for (const Line &l : lines(width)) h += l.height;
        const size_t n = lines(width).size();
        return h + (n > 1 ? m_run * double(n - 1) : 0);
    }
    void paint(QPainter &p, const QRectF &r) const override
    {
        double y = r.top();
        for (const Line &l : lines(r.width())) {
            double x = r.left();
            for (size_t i = l.from; i < l.to; ++i) {
                const double w = std::min(m_kids[i]->naturalWidth(), r.width());
                m_kids[i]->paint(p, QRectF(x, y, w, m_kids[i]->height(w)));
                x += w + m_sp;
            }
            y += l.height + m_run;
        }
    }

private:
    // Half open range of child indexes on one line, with the height of its tallest child.
    struct Line {
        size_t from, to;
        double height;
    };
    // Breaks greedily. With width 100, spacing 5 and children of 40, 40 and 30, the second ends at
    // 85, while the third would end at 120 and opens the next line.
    std::vector<Line> lines(double width) const
    {
        std::vector<Line> out;
        size_t i = 0;
        while (i < m_kids.size()) {
            Line l{i, i, 0};
            double x = 0;
            while (i < m_kids.size()) {
                const double w = std::min(m_kids[i]->naturalWidth(), width);
                // The first child of a line is accepted without this test, so each line holds at
                // least one child and the outer loop moves on. A child wider than the line was
                // already capped to the full width.
                if (i > l.from && x + w > width + kEps) break;
                l.height = std::max(l.height, m_kids[i]->height(w));
                x += w + m_sp;
                ++i;
            }
            l.to = i;
            out.push_back(l);
        }
        return out;
    }

    std::vector<NodeP> m_kids;
    double m_sp, m_run;
};

// A grid whose rows are the pieces that can go to different pages. The planner asks for the row
// heights and then has ranges of rows painted; painting the table whole is the same call with the
// full range.
class TableNode final : public Node, public Splittable {
public:
    TableNode(std::vector<TableColumn> cols, std::vector<TableRow> rows, TableStyle s)
        : m_cols(std::move(cols)), m_rows(std::move(rows)), m_s(s)
    {
        // Brings each row to the column count, with null cells for missing ones and extra cells
        // dropped, so cells can be indexed by column everywhere else. Null cells are skipped when
        // measuring and painting.
        for (TableRow &r : m_rows) r.cells.resize(m_cols.size());
    }

    double naturalWidth() const override
    {
        double w = 0;
        for (size_t c = 0; c < m_cols.size(); ++c) {
            if (m_cols[c].fixed > 0) {
                w += m_cols[c].fixed;
                continue;
            }
            double m = 0;
            for (const TableRow &r : m_rows)
                if (r.cells[c]) m = std::max(m, r.cells[c]->naturalWidth());
            w += m;
        }
        return w;
    }
    double height(double width) const override
    {
        double h = 0;
        for (double v : pieceHeights(width)) h += v;
        return h;
    }
    void paint(QPainter &p, const QRectF &r) const override { paintPieces(p, r, 0, int(m_rows.size())); }

    // One height per row, that of its tallest cell at the column widths. The order matches the row
    // indexes passed to paintPieces().
    std::vector<double> pieceHeights(double width) const override
    {
        const std::vector<double> ws = widths(width);
        std::vector<double> hs;
        hs.reserve(m_rows.size());
        for (const TableRow &r : m_rows) {
            double h = 0;
            for (size_t c = 0; c < m_cols.size(); ++c)
                if (r.cells[c]) h = std::max(h, r.cells[c]->height(ws[c]));
            hs.push_back(h);
        }
        return hs;
    }

    // Paints the rows from "from" up to but not including "to", starting at the top of the
    // rectangle. Widths and heights are worked out again from the rectangle's width, so that must
    // be the width the pieces were measured with.
    void paintPieces(QPainter &p, const QRectF &r, int from, int to) const override
    {
        const std::vector<double> ws = widths(r.width());
        const std::vector<double> hs = pieceHeights(r.width());
        double y = r.top();
        std::vector<double> rowTops;
        for (int i = from; i < to; ++i) {
            const TableRow &row = m_rows[size_t(i)];
            const double h = hs[size_t(i)];
            if (row.background) p.fillRect(QRectF(r.left(), y, r.width(), h), *row.background);
            double x = r.left();
            for (size_t c = 0; c < m_cols.size(); ++c) {
                if (row.cells[c]) row.cells[c]->paint(p, QRectF(x, y, ws[c], h));
                x += ws[c];
            }
            rowTops.push_back(y);
            y += h;
        }
        // The grid is drawn after the rows so that their backgrounds do not cover it. Each painted
        // range gets its own outer frame, so a table split over pages is closed on both; inner
        // lines start at the second row because the frame covers the first.
        if (m_s.gridWidth <= 0 || to <= from) return;
        p.save();
        p.setPen(QPen(m_s.grid, m_s.gridWidth));
        p.setBrush(Qt::NoBrush);
        const QRectF outer(r.left(), r.top(), r.width(), y - r.top());
        p.drawRect(outer);
        for (size_t i = 1; i < rowTops.size(); ++i) p.drawLine(QPointF(outer.left(), rowTops[i]), QPointF(outer.right(), rowTops[i]));
        double x = r.left();
        for (size_t c = 0; c + 1 < m_cols.size(); ++c) {
            x += ws[c];
            p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
        }
        p.restore();
    }

private:
    // Fixed columns keep their width even when the table is narrower, and the rest is shared by
    // flex. At width 500 with one fixed column of 100 and flex 1 and 3, the others get 100 and
    // 300; if the flex values add up to zero, they get nothing.
    std::vector<double> widths(double width) const
    {
        double fixed = 0, flex = 0;
        for (const TableColumn &c : m_cols) {
            if (c.fixed > 0) fixed += c.fixed;
            else flex += c.flex;
        }
        const double rest = std::max(0.0, width - fixed);
        std::vector<double> ws;
        for (const TableColumn &c : m_cols) ws.push_back(c.fixed > 0 ? c.fixed : (flex > 0 ? rest * c.flex / flex : 0));
        return ws;
    }

    std::vector<TableColumn> m_cols;
    std::vector<TableRow> m_rows;
    TableStyle m_s;
};

// --- documents -------------------------------------------------------------------

struct Placement {
    int page;
    const Node *node;
    double y, h;
    int from = -1, to = -1;
};

struct Plan {
    int pages = 1;
    double width = 0, headerH = 0, footerH = 0, avail = 0;
    std::vector<Placement> items;
};

// Assigns the body nodes to pages in one pass, without painting. Null nodes are skipped, and an
// empty body still gives one page.
Plan planFlow(const PageFlow &f)
{
    Plan plan;
    plan.width = f.pageSize.width() - f.margins.left() - f.margins.right();
    const double h = f.pageSize.height() - f.margins.top() - f.margins.bottom();
    // The page total is not known yet, so header and footer are built once with 1 of 1 and that
    // height is reserved on every page. Their height should therefore not depend on the numbers
    // passed in.
    if (f.header)
        if (NodeP n = f.header(1, 1)) plan.headerH = n->height(plan.width);
    if (f.footer)
        if (NodeP n = f.footer(1, 1)) plan.footerH = n->height(plan.width);
    // Height left for the body. A page 842 high with margins of 36 above and below, a header of 20
    // and a footer of 15 leaves 735. The lower limit keeps it positive when header and footer fill
    // the page.
    plan.avail = std::max(20.0, h - plan.headerH - plan.footerH);
    int page = 0;
    double y = 0;
    for (const NodeP &node : f.body) {
        if (!node) continue;
        if (const auto *split = dynamic_cast<const Splittable *>(node.get())) {
            const std::vector<double> hs = split->pieceHeights(plan.width);
            size_t i = 0;
            while (i < hs.size()) {
                const size_t start = i;
                // Takes as many rows as still fit. A first row on an empty page is taken whatever
                // its height, otherwise a row taller than the page would open new pages without
                // end. With 700 available and rows of 300, two rows go on the page and the third
                // moves to the next.
                double seg = 0;
                while (i < hs.size() && (y + seg + hs[i] <= plan.avail + kEps || (y == 0 && i == start))) seg += hs[i++];
                // Not even one row fits below what is already on the page, so the same row is
                // tried again at the top of a new one.
                if (i == start) {
                    ++page;
                    y = 0;
                    continue;
                }
                plan.items.push_back({page, node.get(), y, seg, int(start), int(i)});
                y += seg;
                if (i < hs.size()) {
                    ++page;
                    y = 0;
                }
            }
            continue;
        }
        const double nh = node->height(plan.width);
        // Nodes that cannot be split move whole to the next page. At the top of a page they are
        // placed even if too tall, since a further page would not offer more room.
        if (y > 0 && y + nh > plan.avail + kEps) {
            ++page;
            y = 0;
            // A space that does not fit ends the page instead of opening the next.
            if (dynamic_cast<const SpaceNode *>(node.get())) continue;
        }
        plan.items.push_back({page, node.get(), y, nh});
        y += nh;
    }
    plan.pages = page + 1;
    return plan;
}

// Sizes within a point of A4 in both directions get the named format; 595.28 by 841.89 is one.
// Others, A4 on its side included, become a custom size, and ExactMatch keeps them from snapping
// to a similar standard format.
QPageSize pageSizeFor(const QSizeF &size)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).sizePoints();
    if (std::abs(size.width() - a4.width()) < 1 && std::abs(size.height() - a4.height()) < 1)
        return QPageSize(QPageSize::A4);
    return QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// Holds one PDF while it is being painted. The member order matters: members are destroyed in
// reverse, so the painter goes before the writer it paints on, and the writer before the buffer it
// writes to.
struct Writer {
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;

    Writer(const DocInfo &info, const QSizeF &size)
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        // At 72 dpi a painter unit is one point. Page margins are zero because the callers add
        // their own offsets, and the page setup comes before begin(), which opens the first page.
        writer->setResolution(72);
        writer->setPageSize(pageSizeFor(size));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer->setTitle(info.title);
        writer->setCreator(info.creator);
        if (!painter.begin(writer.get())) throw std::runtime_error("the PDF writer could not start");
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
    }
    QByteArray end()
    {
        // The order is required: ending the painter completes the document and the writer is
        // released before the buffer is read. Nothing can be painted after this.
        painter.end();
        writer.reset();
        return buffer.data();
    }
};

// Writes text as a PDF hex string in UTF-16 with its byte order mark, so "A" becomes <FEFF0041>.
// This needs no escaping of brackets or backslashes, and characters outside the basic plane come
// out as their two surrogates.
QByteArray utf16Hex(const QString &s)
{
    QByteArray out = "<FEFF";
    for (QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// True when the value has a fractional part, that is, when rounding it to whole points would
// change it.
bool exactSize(double v) { return std::abs(v - std::round(v)) > 1e-6; }

} // namespace

// Returns the first family of the list that is installed, so the order is the preference and the
// result can differ between machines. The font database needs a running QGuiApplication.
QString sansFamily()
{
    for (const char *f : {"Noto Sans", "Roboto", "Nimbus Sans", "Helvetica", "Arial"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(f))) return QString::fromLatin1(f);
    return QFont().defaultFamily();
}

QString monoFamily()
{
    for (const char *f : {"Nimbus Mono PS", "Courier", "Courier New", "Noto Sans Mono", "DejaVu Sans Mono"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(f))) return QString::fromLatin1(f);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

NodeP text(const QString &t, const Style &style, TextOptions options)
{
    return std::make_shared<TextNode>(std::vector<Span>{Span{t, style}}, options);
}
NodeP rich(std::vector<Span> spans, TextOptions options) { return std::make_shared<TextNode>(std::move(spans), options); }
NodeP space(double width, double height) { return std::make_shared<SpaceNode>(width, height); }
NodeP box(NodeP child, BoxStyle style) { return std::make_shared<BoxNode>(std::move(child), style); }
NodeP row(std::vector<Flex> children, MainAxis main, CrossAxis cross, double spacing)
{
    return std::make_shared<RowNode>(std::move(children), main, cross, spacing);
}
NodeP column(std::vector<NodeP> children, CrossAxis cross) { return std::make_shared<ColumnNode>(std::move(children), cross); }
NodeP align(NodeP child, Align a) { return std::make_shared<AlignNode>(std::move(child), a); }
NodeP sized(NodeP child, double width) { return std::make_shared<SizedNode>(std::move(child), width); }
NodeP wrap(std::vector<NodeP> children, double spacing, double runSpacing)
{
    return std::make_shared<WrapNode>(std::move(children), spacing, runSpacing);
}
NodeP rule(double thickness, QColor color, std::optional<double> length)
{
    return std::make_shared<RuleNode>(thickness, color, length);
}
NodeP image(const QImage &img, double width, double height, double radius)
{
    return std::make_shared<ImageNode>(img, width, height, radius);
}
NodeP table(std::vector<TableColumn> columns, std::vector<TableRow> rows, TableStyle style)
{
    return std::make_shared<TableNode>(std::move(columns), std::move(rows), style);
}

// Runs the whole plan, measuring every body node, so it costs a full layout on each call.
int PageFlow::pageCount() const { return planFlow(*this).pages; }

// Plans first so that the header and footer of each page can be given the final page total, then
// paints page by page.
QByteArray PageFlow::render() const
{
    const Plan plan = planFlow(*this);
    Writer w(info, pageSize);
    QPainter &p = w.painter;
    const double left = margins.left(), top = margins.top();
    for (int page = 0; page < plan.pages; ++page) {
        // The first page is already open once the painter has begun, so only later ones are
        // requested.
        if (page > 0 && !w.writer->newPage()) throw std::runtime_error("the PDF writer could not add a page");
        if (header)
            if (NodeP n = header(page + 1, plan.pages)) n->paint(p, QRectF(left, top, plan.width, plan.headerH));
        if (footer)
            if (NodeP n = footer(page + 1, plan.pages))
                n->paint(p, QRectF(left, pageSize.height() - margins.bottom() - plan.footerH, plan.width, plan.footerH));
        const double bodyTop = top + plan.headerH;
        for (const Placement &it : plan.items) {
            if (it.page != page) continue;
            const QRectF r(left, bodyTop + it.y, plan.width, it.h);
            p.save();
            // An item taller than the body area is cut at its lower edge, so that it does not run
            // into the footer.
            if (it.h > plan.avail) p.setClipRect(QRectF(left, bodyTop, plan.width, plan.avail));
            // A range is set only for nodes that the planner found to be Splittable, so this cast
            // succeeds.
            if (it.from >= 0) dynamic_cast<const Splittable *>(it.node)->paintPieces(p, r, it.from, it.to);
            else it.node->paint(p, r);
            p.restore();
        }
    }
    const QByteArray bytes = w.end();
    if (bytes.isEmpty()) throw std::runtime_error("the PDF writer produced nothing");
    // The exact width is passed on only for a custom size with a fractional width; a page that
    // counts as A4 keeps the box the writer gave it.
    return finish(bytes, info, exactSize(pageSize.width()) && pageSizeFor(pageSize).id() == QPageSize::Custom ? std::optional(pageSize.width()) : std::nullopt);
}

// Renders one page of the given width whose height follows from the content. Without content the
// page is as high as its margins; a content height of 412.3 with margins of 20 above and below
// gives a page of 453.
QByteArray renderFitted(const DocInfo &info, double width, const QMarginsF &margins, NodeP content)
{
    const double inner = width - margins.left() - margins.right();
    const double h = content ? content->height(inner) : 0;
    // Whole points of height, so the writer's rounding keeps all of it.
    const QSizeF size(width, std::ceil(h + margins.top() + margins.bottom()));
    Writer w(info, size);
    if (content) content->paint(w.painter, QRectF(margins.left(), margins.top(), inner, h));
    const QByteArray bytes = w.end();
    if (bytes.isEmpty()) throw std::runtime_error("the PDF writer produced nothing");
    return finish(bytes, info, exactSize(width) ? std::optional(width) : std::nullopt);
}

// Works on the finished bytes in two steps: it corrects the page widths in place, then appends an
// incremental update with the document information. The order matters, because the update records
// byte offsets in the file as it stands by then.
QByteArray finish(QByteArray pdf, const DocInfo &info, std::optional<double> exactWidth)
{
    if (exactWidth) {
        // The writer prints each page's box as "/MediaBox [0 0 W H]" with W
        // rounded; the exact width of the same length replaces it in place.
        static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) "));
        // Latin-1 maps each byte to one character, so match positions in the string are also byte
        // offsets in the PDF.
        const QString latin = QString::fromLatin1(pdf);
        QRegularExpressionMatchIterator it = box.globalMatch(latin);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QByteArray old = m.captured(1).toLatin1();
            const int decimals = std::max(0, int(old.size() - old.indexOf('.') - 1));
            const QByteArray exact = QByteArray::number(*exactWidth, 'f', old.contains('.') ? decimals : 2);
            // Only a replacement of equal length is made, such as 595.28 for 595.00. Anything
            // longer or shorter would move the objects behind it and break the offsets in the
            // cross-reference table, and also the match positions still to come.
            if (exact.size() == old.size()) pdf.replace(m.capturedStart(1), old.size(), exact);
        }
    }
    // Author and subject: the writer has no setting for them, so the document
    // gets an update at its end with a new information dictionary.
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer");
    // If the trailer or one of its entries cannot be found, the PDF is returned without the
    // update, still with the widths set above.
    if (sx < 0 || tr < 0 || tr > sx) return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(tr, sx - tr));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+)\\s+R"));
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression prevRe(QStringLiteral("startxref\\s+(\\d+)"));
    const QRegularExpressionMatch size = sizeRe.match(trailer), root = rootRe.match(trailer), inf = infoRe.match(trailer);
    const QRegularExpressionMatch prev = prevRe.match(QString::fromLatin1(pdf.mid(sx)));
    if (!size.hasMatch() || !root.hasMatch() || !inf.hasMatch() || !prev.hasMatch()) return pdf;
    // The new dictionary replaces the old one completely, so the creation date is carried over
    // from it. It is searched for in the first 4096 bytes and left out when not found there.
    static const QRegularExpression dateRe(QStringLiteral("/CreationDate \\((D:[0-9A-Z+'-]+)\\)"));
    const QRegularExpressionMatch date = dateRe.match(QString::fromLatin1(pdf.left(4096)));

    if (!pdf.endsWith('\n')) pdf += '\n';
    const qsizetype objAt = pdf.size();
    // Reuses the object number of the old information dictionary, so readers take this later
    // definition instead. No new number is added, which is why /Size can be copied unchanged.
    QByteArray obj = inf.captured(1).toLatin1() + " 0 obj\n<<\n/Title " + utf16Hex(info.title) + "\n/Author "
        + utf16Hex(info.author) + "\n/Subject " + utf16Hex(info.subject) + "\n/Creator " + utf16Hex(info.creator)
        + "\n/Producer " + utf16Hex(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + "\n";
    if (date.hasMatch()) obj += "/CreationDate (" + date.captured(1).toLatin1() + ")\n";
    obj += ">>\nendobj\n";
    pdf += obj;
    const qsizetype xrefAt = pdf.size();
    // A cross-reference section for that one object. Its entry must be exactly 20 bytes, hence the
    // ten digit offset and the space before the line end; /Prev points to the previous table,
    // through which all other objects are still found.
    pdf += "xref\n" + inf.captured(1).toLatin1() + " 1\n" + QByteArray::number(objAt).rightJustified(10, '0')
        + " 00000 n \ntrailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1()
        + " R\n/Info " + inf.captured(1).toLatin1() + " 0 R\n/Prev " + prev.captured(1).toLatin1()
        + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace pdf
