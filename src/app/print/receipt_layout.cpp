/*
 * Turns receipt rows into printer bytes for the sink, as pictures, padded text lines or grid
 * columns depending on the configuration. In image mode a row's text is shrunk towards the paper
 * or cell width, wrapped and aligned by layOut, painted on a white canvas and reduced to black and
 * white by threshold before the builder encodes it. Rows that run inside guarded build their bytes
 * first and send them last, so a failure while building prints "..." instead of half a row. The
 * image functions that return a QImage send nothing themselves.
 */
#include "print/receipt_layout.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// A single character from U+0600 to U+06FF is enough to lay the whole text out right to left;
// Arabic presentation forms lie outside this range and do not count.
bool hasArabic(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// Without a weight the font keeps Qt's normal one. The monospace hint depends on the requested
// name, not the resolved one, so it also holds when another family is substituted. Qt needs a
// pixel size above zero, which is why the shrinking loops clamp it to 1.
QFont makeFont(const QString &family, int px, std::optional<int> weight)
{
    QFont f(ReceiptLayout::resolveFamily(family));
    if (family.contains(QLatin1String("Mono"))) f.setStyleHint(QFont::Monospace);
    f.setPixelSize(px);
    if (weight) f.setWeight(QFont::Weight(*weight));
    return f;
}

// Width of the widest line before any wrapping, with line breaks in the text respected; empty text
// gives 0.
double singleLineWidth(const QString &text, const QFont &font)
{
    double w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = std::max(w, QFontMetricsF(font).horizontalAdvance(line));
    return w;
}

// A laid-out block: lines wrapped at maxWidth, each aligned inside the block.
struct Block {
    std::unique_ptr<QTextLayout> layout;
    double width = 0;
    double height = 0;
};

Block layOut(const QString &text, const QFont &font, double maxWidth, PosAlign align, bool rtl)
{
    Block b;
    QString t = text;
    // QTextLayout does not break a line at '\n'; the Unicode line separator makes it start a new
    // one.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    b.layout = std::make_unique<QTextLayout>(t, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    b.layout->setTextOption(opt);
    b.layout->setCacheEnabled(true);
    b.layout->beginLayout();
    double y = 0;
    std::vector<QTextLine> lines;
    for (;;) {
        QTextLine line = b.layout->createLine();
        if (!line.isValid()) break;
        // A very narrow cell could ask for no width or less; at least 1 keeps line breaking going,
        // if need be inside a word.
        line.setLineWidth(std::max(1.0, maxWidth));
        line.setPosition(QPointF(0, y));
        y += line.height();
        b.width = std::max(b.width, line.naturalTextWidth());
        lines.push_back(line);
    }
    b.layout->endLayout();
    // A block without lines still takes the height of one, so it does not collapse to nothing.
    if (lines.empty()) y = QFontMetricsF(font).height();
    for (auto &line : lines) {
        double nat = line.naturalTextWidth();
        double x = align == PosAlign::center ? (b.width - nat) / 2 : align == PosAlign::right ? b.width - nat : 0;
        // Right-to-left lines are laid out against the line's right edge.
        double own = line.naturalTextRect().left();
        // The line still stands at x 0 here, so own is just the text's offset within its line;
        // subtracting it puts the text itself at x.
        line.setPosition(QPointF(x - own, line.position().y()));
    }
    b.height = y;
    return b;
}

} // namespace

// Prefers a font registered under the unspaced name, then the spaced one. The mono family is
// checked once more and falls back to the system's fixed-pitch font, since dashes and columns rely
// on equal widths. "Noto Sans" is returned unchecked, which leaves a substitute to Qt's font
// matching.
QString ReceiptLayout::resolveFamily(const QString &family)
{
    if (family == QLatin1String("NotoSans")) {
        if (QFontDatabase::hasFamily(QStringLiteral("NotoSans"))) return family;
        return QStringLiteral("Noto Sans");
    }
    if (family == QLatin1String("NotoSansMono")) {
        if (QFontDatabase::hasFamily(QStringLiteral("NotoSansMono"))) return family;
        if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono"))) return QStringLiteral("Noto Sans Mono");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    return family;
}

// The builder and the padder are held by reference and must outlive the layout; the sink and the
// configuration are its own.
ReceiptLayout::ReceiptLayout(EscPosBuilder &builder, Sink sink, LinePadder &padder, ReceiptLayoutConfig config)
    : m_builder(builder), m_sink(std::move(sink)), m_pad(padder), m_cfg(std::move(config))
{
}

// Keeps a failing row from ending the whole receipt: whatever f throws is logged and replaced by
// "...", and the caller goes on with the next row.
template <typename F> void ReceiptLayout::guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        printCatch(QString::fromUtf8(e.what()));
    } catch (...) {
        printCatch(QStringLiteral("unknown error"));
    }
}

// Runs inside guarded's catch handlers, so an exception from here would escape to the caller. If
// even the "..." cannot be sent, the row is dropped silently.
void ReceiptLayout::printCatch(const QString &error)
{
    try {
        qDebug().noquote() << "Print Catch" << error;
        send(m_builder.text(QStringLiteral("..."), PosStyles{}));
    } catch (...) {
    }
}

void ReceiptLayout::printLeftRow(const QString &text, bool isBold)
{
    guarded([&] {
        qDebug().noquote() << text;
        if (m_cfg.imageMode) return printtexttoimage(text, PosAlign::left, false, isBold);
        PosStyles st;
        st.bold = isBold;
        send(m_builder.text(text, st));
    });
}

// Several arguments count in one rendering only: isBold and isleft in image mode, leftW and rightW
// in grid mode. The text renderings take their bold from isBig.
void ReceiptLayout::printRow(const QString &left, const QString &right, bool isBig, bool isBold, bool isleft,
                             int leftW, int rightW)
{
    guarded([&] {
        if (m_cfg.imageMode) {
            qDebug().noquote() << left << right;
            return twocolumnimage(left, right, isBig, isBold, isleft);
        }
        if (m_cfg.fixedWidthLines) {
            // Double-width characters leave room for half as many on a line, so big rows have a
            // padding method of their own.
            QString line = isBig ? m_pad.padLine3(left, right) : m_pad.padLine2(left, right);
            qDebug().noquote() << line;
            PosStyles st;
            st.align = PosAlign::center;
            if (isBig) st.bold = true, st.width = 2, st.height = 2;
            send(m_builder.text(line, st));
            return;
        }
        qDebug().noquote() << left << right;
        PosStyles l, r;
        r.align = PosAlign::right;
        if (isBig) {
            l.bold = r.bold = true;
            l.width = l.height = r.width = r.height = 2;
        }
        // The default widths 6 and 6 fill the same 12 grid units as the 1, 10 and 1 in
        // printOneRow.
        send(m_builder.row({PosColumn{left, leftW, l}, PosColumn{right, rightW, r}}));
    });
}

// In image mode the text is centred at the normal size whatever a and isBig say. In the text
// renderings isBig doubles the height only, so the line holds as many characters as before.
void ReceiptLayout::printOneRow(const QString &text, PosAlign a, bool isBig)
{
    guarded([&] {
        qDebug().noquote() << text;
        if (m_cfg.imageMode) return printtexttoimage(text, PosAlign::center, false, false);
        PosStyles st;
        st.bold = true;
        st.align = a;
        if (isBig) st.height = 2;
        const QString t = (isBig || !m_cfg.fixedWidthLines) ? text : m_pad.padLine4(text);
        // A network printer gets the text in the middle 10 of 12 grid units, with an empty column
        // on either side.
        if (m_cfg.network) {
            send(m_builder.row({PosColumn{QString(), 1, {}}, PosColumn{t, 10, st}, PosColumn{QString(), 1, {}}}));
        } else {
            send(m_builder.text(t, st));
        }
    });
}

void ReceiptLayout::printOneLine(const QString &text)
{
    guarded([&] {
        qDebug().noquote() << text;
        if (m_cfg.imageMode) return printtexttoimage(text, PosAlign::center, false, false);
        PosStyles st;
        st.bold = true;
        st.align = PosAlign::center;
        send(m_builder.text(text, st));
    });
}

// The padding comes before the choice of mode, so the picture is rendered from the padded line,
// blanks included.
void ReceiptLayout::printcenterRow(const QString &text)
{
    guarded([&] {
        qDebug().noquote() << text;
        const QString t = m_pad.padLine4(text);
        if (m_cfg.imageMode) return printtexttoimage(t, PosAlign::center, false, true);
        PosStyles st;
        st.bold = true;
        st.align = PosAlign::center;
        send(m_builder.text(t, st));
    });
}

// Not guarded: an exception from the padder, the renderer or the sink reaches the caller. bold
// affects the picture only; a text line is bold and centred unless the printer is on the network,
// where it keeps the default style.
void ReceiptLayout::printItemRow(const QString &name, const QString &qty, const QString &rate,
                                 const QString &amount, bool bold)
{
    if (m_cfg.imageMode) {
        qDebug().noquote() << name << qty << rate << amount;
        return fourcolum(name, qty, rate, amount, bold);
    }
    const QString line = m_pad.padLine1(name, qty, rate, amount);
    qDebug().noquote() << line;
    PosStyles st;
    if (!m_cfg.network) {
        st.bold = true;
        st.align = PosAlign::center;
    }
    send(m_builder.text(line, st));
}

// Sends a picture in both modes: a row of dashes across the paper in image mode, otherwise a solid
// bar two dots high.
void ReceiptLayout::printDivider()
{
    if (m_cfg.imageMode) {
        send(m_builder.image(dividerLine(m_cfg.dotsWidth), PosAlign::left));
        return;
    }
    send(m_builder.image(fastDivider(m_cfg.dividerBarWidth), PosAlign::center));
}

void ReceiptLayout::printtexttoimage(const QString &text, PosAlign align, bool large, bool isbold)
{
    QImage img = textToReceiptImageAutoScale(text, align, m_cfg.dotsWidth, QStringLiteral("NotoSans"), large, isbold);
    send(m_builder.imageRaster(img, PosAlign::center));
}

// The weights add up to 1, so a grey of 184 (0.7216) becomes paper and 183 (0.7176) ink. Alpha is
// ignored: a transparent black pixel turns black, so callers must fill their canvas with white
// before painting.
QImage ReceiptLayout::threshold(const QImage &rgba)
{
    if (rgba.isNull() || !rgba.constBits()) throw std::runtime_error("Failed to convert image");
    QImage src = rgba.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = in[x];
            const double lum = (0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c)) / 255.0;
            o[x] = lum >= 0.72 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        }
    }
    return out;
}

// Steps the font down pixel by pixel until the widest line fits. Text too wide even at the floor
// leaves the loop one pixel below it, 23 for the default 24, and layOut wraps it. On 58 mm paper
// the sizes passed in are replaced by 26 and 22.
QImage ReceiptLayout::textToReceiptImageAutoScale(const QString &text, PosAlign align, int width,
                                                  const QString &fontFamily, bool, bool isbold,
                                                  int maxFontSize, int minFontSize) const
{
    int size = m_cfg.is58mm() ? 26 : maxFontSize;
    const int floor = m_cfg.is58mm() ? 22 : minFontSize;
    const bool rtl = hasArabic(text);
    // Four dots stay free on either side, so 576 dots leave 568 for text. A right-aligned block
    // 400 wide then starts at 576 - 400 - 4 = 172.
    const double maxW = width - 8;
    QFont font = makeFont(fontFamily, size, isbold ? 700 : 500);
    while (size >= floor) {
        if (singleLineWidth(text, font) <= maxW) break;
        --size;
        // The reduced style carries no weight of its own.
        font = makeFont(fontFamily, std::max(1, size), std::nullopt);
    }
    Block b = layOut(text, font, maxW, align, rtl);
    // At least one dot high, because an image without height is null and threshold throws on it.
    QImage canvas(width, std::max(1, int(std::ceil(b.height))), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    const double x = align == PosAlign::center ? (width - b.width) / 2
                     : align == PosAlign::right ? width - b.width - 4
                                                : 4;
    {
        QPainter p(&canvas);
        p.setPen(Qt::black);
        b.layout->draw(&p, QPointF(x, 0));
    }
    return threshold(canvas);
}

// aligns and percents need an entry for each text. Cell widths are rounded down: 45, 15, 20 and 20
// percent of 576 give 259, 86, 115 and 115, which leaves one dot blank at the right. Each cell
// shrinks its font on its own, so sizes may differ within a row.
QImage ReceiptLayout::columnsToReceiptImage(const QStringList &texts, const std::vector<PosAlign> &aligns,
                                            const std::vector<int> &percents, bool bold, int width,
                                            bool isbig) const
{
    const int start = m_cfg.is58mm() ? 26 : isbig ? 32 : 28;
    const int floor = 22;
    // Each cell keeps its text this far inside its edges, so two cells whose
    // texts fill them still stand a blank's width apart.
    constexpr int inset = 4;
    std::vector<int> widths;
    std::vector<Block> blocks;
    double tallest = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const int cw = percents[size_t(i)] * width / 100;
        widths.push_back(cw);
        const int room = std::max(1, cw - 2 * inset);
        const QString &t = texts[i];
        int size = start;
        QFont font = makeFont(QStringLiteral("NotoSans"), size, bold ? 700 : 500);
        while (size >= floor) {
            if (singleLineWidth(t, font) <= room) break;
            --size;
            font = makeFont(QStringLiteral("NotoSans"), std::max(1, size), std::nullopt);
        }
        blocks.push_back(layOut(t, font, room, aligns[size_t(i)], false));
        tallest = std::max(tallest, std::ceil(blocks.back().height));
    }
    // Takes two dots off the bottom of the tallest cell to set rows closer; the lower bound covers
    // a row without texts, where the height would be -2.
    QImage canvas(width, std::max(1, int(tallest) - 2), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setPen(Qt::black);
        int offset = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const int cw = widths[i];
            if (cw > 0) {
                const double tw = blocks[i].width;
                const double x = aligns[i] == PosAlign::center ? (cw - tw) / 2
                                 : aligns[i] == PosAlign::right ? cw - tw - inset
                                                                : inset;
                p.save();
                // The clip keeps text that is wider than its cell out of the neighbouring one;
                // restore lifts it again before the next cell.
                p.setClipRect(QRect(offset, 0, cw, canvas.height()));
                blocks[i].layout->draw(&p, QPointF(offset + x, 0));
                p.restore();
            }
            offset += cw;
        }
    }
    return threshold(canvas);
}

// On 576 dots the wide split gives the left text 403 dots and the right 172, the other one 345 and
// 230.
void ReceiptLayout::twocolumnimage(const QString &left, const QString &right, bool large, bool bold, bool wideLeft)
{
    const std::vector<int> pc = wideLeft ? std::vector<int>{70, 30} : std::vector<int>{60, 40};
    QImage img = columnsToReceiptImage({left, right}, {PosAlign::left, PosAlign::right}, pc, bold, m_cfg.dotsWidth, large);
    send(m_builder.imageRaster(img, PosAlign::center));
}

void ReceiptLayout::fourcolum(const QString &name, const QString &qty, const QString &rate, const QString &amount,
                              bool bold)
{
    // On 58 mm paper the rate gets no width and is not drawn; its share goes to the other columns.
    const std::vector<int> pc = m_cfg.is58mm() ? std::vector<int>{50, 20, 0, 30} : std::vector<int>{45, 15, 20, 20};
    QImage img = columnsToReceiptImage({name, qty, rate, amount},
                                       {PosAlign::left, PosAlign::left, PosAlign::left, PosAlign::right}, pc, bold,
                                       m_cfg.dotsWidth);
    send(m_builder.imageRaster(img, PosAlign::center));
}

// Allows 7.56 dots for each dash, so 576 dots take 76 of them. On 58 mm paper the renderer starts
// at 26 pixels instead of the 18 passed here, hence the larger divisor.
QImage ReceiptLayout::dividerLine(int width) const
{
    const int n = m_cfg.is58mm() ? int(std::floor(width / 10.83)) : int(std::floor(width / 7.56));
    return textToReceiptImageAutoScale(QString(n, QLatin1Char('-')), PosAlign::left, width,
                                       QStringLiteral("NotoSansMono"), false, false, 18, 18);
}

QImage ReceiptLayout::fastDivider(int width)
{
    QImage img(std::max(1, width), 2, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));
    return img;
}

// The label starts at the left edge and the value ends at the right one: on 576 dots a value 150
// wide begins at 426. The 10 extra dots of height leave about 5 above and below. The picture keeps
// its grey edges, as it does not pass through threshold.
QImage ReceiptLayout::totalLineImage(const QString &label, const QString &value) const
{
    QFont f;
    f.setPixelSize(m_cfg.is58mm() ? 30 : 44);
    f.setWeight(QFont::Weight(900));
    const int w = m_cfg.dotsWidth;
    QFontMetricsF fm(f);
    // One line each: what does not fit is cut at the paper's edge.
    const double lw = std::min<double>(fm.horizontalAdvance(label), w);
    const double vw = std::min<double>(fm.horizontalAdvance(value), w);
    const double lh = fm.height(), vh = fm.height();
    const int h = int(std::ceil(std::max(lh, vh))) + 10;
    QImage canvas(w, h, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setPen(Qt::black);
        p.setFont(f);
        p.drawText(QRectF(0, (h - lh) / 2, lw, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        p.drawText(QRectF(w - vw, (h - vh) / 2, vw, vh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value);
    }
    return canvas;
}
