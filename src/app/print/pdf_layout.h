#pragma once
// A small box-and-table layout for PDF documents, drawn with QPainter on a
// QPdfWriter: styled text (several spans, wrapping, line limits), boxes
// with padding, background, outline and rounded corners, rows and columns
// with flex shares, tables with a grid, wrapping lines, rules and images,
// and a page flow with a header and a footer on every page. Every size is
// in points; the writer runs at 72 dots per inch, so a point is one unit.
//
// Nodes are immutable once built and shared (NodeP); a document is laid out
// when it is rendered. Fonts are the ones installed on the machine (never
// downloaded): see sansFonts() and monoFamily().

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pdf {

// The sans-serif family of documents: Noto Sans, else Roboto, else the
// Helvetica clone Nimbus Sans, else the toolkit's default.
QString sansFamily();
// The monospaced family standing in for Courier: Nimbus Mono PS (metrically
// Courier), else a family named Courier, else the system's fixed font.
QString monoFamily();

struct Style {
    QString family;
    double size = 10;
    bool bold = false;
    bool italic = false;
    QColor color = QColor(0x11, 0x18, 0x27);
    double letterSpacing = 0;
};

struct Span {
    QString text;
    Style style;
};

enum class Align { start, center, end };

class Node {
public:
    virtual ~Node() = default;
    // The width the node takes when nothing wraps.
    virtual double naturalWidth() const = 0;
    // Its height when laid out at `width`.
    virtual double height(double width) const = 0;
    virtual void paint(QPainter &p, const QRectF &r) const = 0;
};
using NodeP = std::shared_ptr<const Node>;

// A node the page flow may cut between its pieces (a table between rows).
class Splittable {
public:
    virtual ~Splittable() = default;
    virtual std::vector<double> pieceHeights(double width) const = 0;
    // Paints pieces [from, to) into r, as a whole of its own.
    virtual void paintPieces(QPainter &p, const QRectF &r, int from, int to) const = 0;
};

// --- building blocks ---------------------------------------------------------

struct TextOptions {
    Align align = Align::start;
    double lineSpacing = 0; // extra space between lines
    int maxLines = 0;       // 0: no limit; further lines are left out
    bool wrap = true;       // false: one line per break, cut at the edge
};
// Text of one style; "\n" breaks the line.
NodeP text(const QString &text, const Style &style, TextOptions options = {});
// Text of several styled spans, laid out as one paragraph.
NodeP rich(std::vector<Span> spans, TextOptions options = {});

// Fixed space: a width in rows, a height in columns.
NodeP space(double width, double height);
inline NodeP vspace(double h) { return space(0, h); }
inline NodeP hspace(double w) { return space(w, 0); }

struct Edges {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Edges all(double v) { return {v, v, v, v}; }
    static Edges symmetric(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
    static Edges only(double left, double top, double right, double bottom) { return {left, top, right, bottom}; }
};
struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static Corners all(double r) { return {r, r, r, r}; }
    static Corners top(double r) { return {r, r, 0, 0}; }
};
struct BoxStyle {
    Edges padding;
    Edges margin;
    std::optional<QColor> background;
    std::optional<QColor> border;
    double borderWidth = 1;
    Corners radius;
    std::optional<double> width;  // fixed outer width (margin excluded)
    std::optional<double> height; // fixed outer height; the child is centred in it
};
// A box around one child; it fills the width it is given unless a width is set.
NodeP box(NodeP child, BoxStyle style);

enum class MainAxis { start, end, center, spaceBetween };
enum class CrossAxis { start, center, end, stretch };

struct Flex {
    NodeP node;
    double flex = 0; // 0: its natural width (no more than is left)
};
NodeP row(std::vector<Flex> children, MainAxis main = MainAxis::start, CrossAxis cross = CrossAxis::start,
          double spacing = 0);
// Children top to bottom; stretched across unless aligned.
NodeP column(std::vector<NodeP> children, CrossAxis cross = CrossAxis::stretch);
// The child at its natural width, placed by the alignment.
NodeP align(NodeP child, Align a);
// The child laid out at a fixed width.
NodeP sized(NodeP child, double width);
// Children on lines that wrap, spacing apart, runSpacing between lines.
NodeP wrap(std::vector<NodeP> children, double spacing, double runSpacing);
// A horizontal rule; full width unless a length is given.
NodeP rule(double thickness, QColor color, std::optional<double> length = std::nullopt);
// An image fitted inside width x height and centred, corners clipped.
NodeP image(const QImage &img, double width, double height, double radius = 0);

struct TableColumn {
    double fixed = 0; // > 0: a fixed width
    double flex = 1;  // share of the rest otherwise
};
struct TableRow {
    std::vector<NodeP> cells;
    std::optional<QColor> background;
};
struct TableStyle {
    QColor grid = QColor(0xCF, 0xDA, 0xDA);
    double gridWidth = 0.5;
};
// A table that fills its width; the page flow may cut it between rows.
NodeP table(std::vector<TableColumn> columns, std::vector<TableRow> rows, TableStyle style);

// --- documents ---------------------------------------------------------------

struct DocInfo {
    QString title;
    QString author;
    QString subject;
    QString creator = QStringLiteral("VelnaPOS Retail");
};

// A flow of body nodes over as many pages as it needs, each page with the
// header at its top and the footer at its bottom (both built per page with
// its number from 1 and the page count).
struct PageFlow {
    DocInfo info;
    QSizeF pageSize{595.28, 841.89}; // A4
    QMarginsF margins;
    std::function<NodeP(int page, int count)> header;
    std::function<NodeP(int page, int count)> footer;
    std::vector<NodeP> body;

    int pageCount() const;
    // The PDF bytes; throws std::runtime_error when the writer fails.
    QByteArray render() const;
};

// One page of a fixed width whose height follows the content.
QByteArray renderFitted(const DocInfo &info, double width, const QMarginsF &margins, NodeP content);

// The PDF's page width written exactly (the writer rounds page sizes to whole
// points), and the document's author and subject added in an update at the
// end of the file. Bytes it cannot read come back unchanged.
QByteArray finish(QByteArray pdf, const DocInfo &info, std::optional<double> exactWidth);

} // namespace pdf
