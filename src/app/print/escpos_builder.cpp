/*
 * Turns text, table rows, pictures and printer actions into ESC/POS command bytes, which the
 * caller gets back as byte arrays. Text passes through style commands and then the code page
 * encoding; rows are first cleaned, wrapped and padded to fixed cells, and pictures are reduced to
 * black and white dots. The builder remembers the style and alignment it last emitted and leaves
 * out commands that would change nothing. The returned bytes must therefore reach the printer
 * complete and in call order, starting with those of reset(), or the remembered state no longer
 * matches the device.
 */
#include "print/escpos_builder.h"

#include <QPainter>

#include <algorithm>

namespace {

// Entry i is the Unicode character that byte 0x80 + i prints, so the order is fixed. For example
// 0x00e9 stands at index 2 and goes out as 0x82.
const char16_t kCp437[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};
// Also used for CP850; encode() then refuses 0x20ac, which it accepts for CP858.
const char16_t kCp858[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00f8, 0x00a3, 0x00d8, 0x00d7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x00ae, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00c1, 0x00c2, 0x00c0,
    0x00a9, 0x2563, 0x2551, 0x2557, 0x255d, 0x00a2, 0x00a5, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x00e3, 0x00c3,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x00a4,
    0x00f0, 0x00d0, 0x00ca, 0x00cb, 0x00c8, 0x20ac, 0x00cd, 0x00ce,
    0x00cf, 0x2518, 0x250c, 0x2588, 0x2584, 0x00a6, 0x00cc, 0x2580,
    0x00d3, 0x00df, 0x00d4, 0x00d2, 0x00f5, 0x00d5, 0x00b5, 0x00fe,
    0x00de, 0x00da, 0x00db, 0x00d9, 0x00fd, 0x00dd, 0x00af, 0x00b4,
    0x00ad, 0x00b1, 0x2017, 0x00be, 0x00b6, 0x00a7, 0x00f7, 0x00b8,
    0x00b0, 0x00a8, 0x00b7, 0x00b9, 0x00b3, 0x00b2, 0x25a0, 0x00a0,
};
// CP1252 only differs from Latin-1 in 0x80..0x9F (0 = not used).
const char16_t kCp1252High[32] = {
    0x20ac, 0x0000, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017d, 0x0000, 0x0000, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x0000, 0x017e, 0x0178
};

// Linear search for the index of c, or -1 when the table lacks it. The zero fillers of kCp1252High
// never match, because encode() handles everything below 0x80 before it searches.
int highIndex(const char16_t *table, int n, char16_t c)
{
    for (int i = 0; i < n; ++i)
        if (table[i] == c) return i;
    return -1;
}

// Keeps the low eight bits, so a 16-bit field is written as ch(v) followed by ch(v >> 8).
char ch(int v) { return static_cast<char>(v & 0xff); }

// Rows per raster command: the height field has 16 bits, and printers take
// far fewer rows than that in one command.
constexpr int kMaxRasterBand = 1024;

} // namespace

// Returns -1 for a page the profile does not list; reset() then sends no table selection.
int CapabilityProfile::codePageId(const QString &page) const
{
    auto it = codePages.find(page);
    return it == codePages.end() ? -1 : it->second;
}

// The name is only stored; the same table numbers are filled in whatever it is.
CapabilityProfile CapabilityProfile::load(const QString &name)
{
    // The common Epson-compatible table numbers; every profile we ship uses them.
    CapabilityProfile p;
    p.name = name;
    p.codePages = {{QStringLiteral("CP437"), 0},       {QStringLiteral("CP850"), 2},
                   {QStringLiteral("CP858"), 19},      {QStringLiteral("CP1252"), 16},
                   {QStringLiteral("ISO_8859-1"), 16}};
    return p;
}

EscPosBuilder::EscPosBuilder(PosPaperSize paper, CapabilityProfile profile, int spaceBetweenRows,
                             QString codeTable)
    : m_paper(paper), m_profile(std::move(profile)), m_space(spaceBetweenRows),
      m_codeTable(std::move(codeTable))
{
}

// Characters of normal width on one line. row() divides the font A figure into its cells.
int EscPosBuilder::charsPerLine(bool fontB) const
{
    switch (m_paper) {
    case PosPaperSize::mm58: return fontB ? 42 : 32;
    case PosPaperSize::mm72: return fontB ? 56 : 42;
    case PosPaperSize::mm80: break;
    }
    return fontB ? 64 : 48;
}

// Changes only the builder's memory and emits nothing, so it fits a printer that has just been
// initialised.
void EscPosBuilder::resetState() { m_state = State{}; }

// The initialise command comes first because it discards earlier settings, including the code
// table, which therefore has to be selected after it. The explicit length 3 keeps the zero byte of
// the font command, which a plain C string would lose.
QByteArray EscPosBuilder::reset()
{
    resetState();
    QByteArray b("\x1b@", 2);
    int table = m_profile.codePageId(m_codeTable);
    if (table >= 0) b += QByteArray("\x1bt", 2) + ch(table);
    b += QByteArray("\x1bM\x00", 3);
    return b;
}

// Returns nothing when the alignment is already in force. The state changes as soon as the bytes
// are made, so a caller must not throw the result away.
QByteArray EscPosBuilder::alignBytes(PosAlign a)
{
    if (a == m_state.align) return {};
    m_state.align = a;
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \x1b escape. The same holds for the other split literals here.
    return QByteArray("\x1b" "a", 2) + ch(a == PosAlign::left ? 0 : a == PosAlign::center ? 1 : 2);
}

// Emits a command for each attribute that differs from the remembered state and updates that state
// along the way. Equal styles in a row cost no bytes.
QByteArray EscPosBuilder::styleBytes(const PosStyles &s)
{
    QByteArray b;
    if (s.bold != m_state.bold) {
        b += QByteArray("\x1b" "E", 2) + ch(s.bold ? 1 : 0);
        m_state.bold = s.bold;
    }
    if (s.underline != m_state.underline) {
        b += QByteArray("\x1b-", 2) + ch(s.underline ? 1 : 0);
        m_state.underline = s.underline;
    }
    if (s.reverse != m_state.reverse) {
        b += QByteArray("\x1d" "B", 2) + ch(s.reverse ? 1 : 0);
        m_state.reverse = s.reverse;
    }
    if (s.fontB != m_state.fontB) {
        b += QByteArray("\x1bM", 2) + ch(s.fontB ? 1 : 0);
        m_state.fontB = s.fontB;
    }
    // Sizes outside 1 to 8 are pulled into range, since each has a field of its own holding size
    // minus one. Width 2 with height 1 gives (1 << 4) | 0 = 0x10.
    int w = std::clamp(s.width, 1, 8), h = std::clamp(s.height, 1, 8);
    if (w != m_state.width || h != m_state.height) {
        b += QByteArray("\x1d!", 2) + ch(((w - 1) << 4) | (h - 1));
        m_state.width = w;
        m_state.height = h;
    }
    b += alignBytes(s.align);
    return b;
}

// Makes the length of a cell's text equal to what will print: tabs and line breaks become one
// blank each, other control characters disappear. Wrapping and padding in row() count on this.
QString EscPosBuilder::cleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        ushort u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\r') out += QLatin1Char(' ');
        else if (u < 0x20 || u == 0x7f) continue;
        else out += c;
    }
    return out;
}

// Writes one byte for each UTF-16 unit it keeps, which lets row() pad by string length. A
// character outside the 16-bit range is two units and prints as two question marks.
QByteArray EscPosBuilder::encode(const QString &text) const
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        char16_t u = c.unicode();
        // Line breaks survive here, so text() can print several lines from one string.
        if (u == '\n') { out += '\n'; continue; }
        if (u < 0x20 || u == 0x7f) continue;
        if (u < 0x80) { out += ch(u); continue; }
        int idx = -1;
        if (m_codeTable == QLatin1String("CP437")) idx = highIndex(kCp437, 128, u);
        else if (m_codeTable == QLatin1String("CP858") || m_codeTable == QLatin1String("CP850")) {
            idx = highIndex(kCp858, 128, u);
            if (m_codeTable == QLatin1String("CP850") && u == 0x20ac) idx = -1;
        } else {
            // Latin-1; CP1252 adds its printable characters in 0x80..0x9F.
            if (u >= 0xa0 && u <= 0xff) { out += ch(u); continue; }
            // For example 0x20ac is at index 0 of the table and goes out as 0x80. Any other code
            // table name gets plain Latin-1.
            if (m_codeTable == QLatin1String("CP1252")) {
                int i = highIndex(kCp1252High, 32, u);
                if (i >= 0) { out += ch(0x80 + i); continue; }
            }
        }
        // A character the page lacks still takes one position, so columns stay aligned.
        out += idx >= 0 ? ch(0x80 + idx) : '?';
    }
    return out;
}

// Does no wrapping of its own. linesAfter counts feeds beyond the line's own break, and the style
// stays in force until a later call changes it.
QByteArray EscPosBuilder::text(const QString &text, const PosStyles &styles, int linesAfter)
{
    QByteArray b = styleBytes(styles);
    b += encode(text);
    b += '\n';
    if (linesAfter > 0) b += feed(linesAfter);
    return b;
}

namespace {
// Breaks a cell into pieces of at most cap characters, at blanks where it can.
QStringList wrapCell(const QString &text, int cap)
{
    // With cap 10, "GREEN TEA LATTE" has its last usable blank at position 9 and gives "GREEN TEA"
    // and "LATTE". The blanks at a break are dropped.
    QStringList out;
    // A cap of zero would cut nothing off in each round, and the loop below would never end.
    if (cap <= 0) return out;
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        QString rest = para;
        // An empty paragraph keeps its place as an empty piece.
        if (rest.isEmpty()) { out << QString(); continue; }
        while (rest.size() > cap) {
            // The search starts at cap itself, so a word ending exactly at the limit still fits
            // whole.
            int cut = rest.lastIndexOf(QLatin1Char(' '), cap);
            // With no blank, or only a leading one, the text is cut hard: "ABCDEFGH" with cap 5
            // gives "ABCDE" and "FGH".
            if (cut <= 0) cut = cap;
            out << rest.left(cut);
            rest = rest.mid(cut);
            while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
        }
        if (!rest.isEmpty()) out << rest;
    }
    return out;
}
} // namespace

// Column widths are twelfths of the line. Cells are sized and wrapped first, then neighbours that
// would touch are separated, then the pieces are printed line by line with blanks as padding. If a
// word still cannot fit, the row falls back to one line per cell.
QByteArray EscPosBuilder::row(const std::vector<PosColumn> &cols)
{
    const int total = charsPerLine(false);
    std::vector<int> cells;
    std::vector<QStringList> pieces;
    int used = 0, sumW = 0;
    for (const auto &c : cols) sumW += c.width;
    // On 32 characters, widths 5, 3 and 4 give 13 and 8, and the last cell gets 32 - 21 = 11
    // instead of 10. When the widths do not add up to 12, the remainder stays unused.
    for (size_t i = 0; i < cols.size(); ++i) {
        // The last cell of a full row takes what integer division left over.
        int c = (i + 1 == cols.size() && sumW == 12) ? total - used : total * cols[i].width / 12;
        cells.push_back(c);
        used += c;
        // Wide characters use several positions: a cell of 24 at width 2 holds 12 characters.
        int cap = c / std::max(1, cols[i].styles.width);
        pieces.push_back(wrapCell(cleanText(cols[i].text), cap));
    }
    // Two cells never run together: where one cell's text can end at its
    // right edge and the next one's start at its left edge, a blank is kept
    // between them, taken from the label on the left when it wraps at a word,
    // else from the cell on the right.
    auto capOf = [&](size_t i) { return cells[i] / std::max(1, cols[i].styles.width); };
    // Reads the current pieces, so its answer changes once a cell has been wrapped again more
    // narrowly. Centred text counts only when a piece fills the cell.
    auto reachesRight = [&](size_t i) {
        for (const QString &p : pieces[i])
            if (!p.isEmpty() && (cols[i].styles.align == PosAlign::right || p.size() >= capOf(i))) return true;
        return false;
    };
    auto reachesLeft = [&](size_t i) {
        for (const QString &p : pieces[i])
            if (!p.isEmpty() && (cols[i].styles.align == PosAlign::left || p.size() >= capOf(i))) return true;
        return false;
    };
    bool cut = false; // a word wider than its cell: the cell cannot hold it whole
    for (size_t i = 1; i < cols.size(); ++i) {
        if (!reachesRight(i - 1) || !reachesLeft(i)) continue;
        const bool wrapsAtAWord = cleanText(cols[i - 1].text).trimmed().contains(QLatin1Char(' '));
        const size_t narrowed = cols[i - 1].styles.align == PosAlign::left && wrapsAtAWord ? i - 1 : i;
        const int cap = capOf(narrowed) - 1;
        // Wraps again from the full text with one character less, which frees the position for the
        // blank.
        pieces[narrowed] = wrapCell(cleanText(cols[narrowed].text), cap);
        // A right-aligned cell gets its blank from the padding on its left. Other alignments need
        // it written in front of each piece, which still fits because the pieces were wrapped one
        // shorter.
        if (narrowed == i && cols[i].styles.align != PosAlign::right)
            for (QString &p : pieces[i]) p.prepend(QLatin1Char(' '));
    }
    // Looks for words that wrapCell would have to split. The first column is not tested, so its
    // long words are simply cut. Example: "1,234.50" has 8 characters and fits a cell of 8, but
    // not when the text on its left reaches the edge and only 7 remain.
    for (size_t i = 1; i < cols.size(); ++i)
        for (const QString &word : cleanText(cols[i].text).split(QLatin1Char(' ')))
            if (word.size() > capOf(i) - (reachesRight(i - 1) ? 1 : 0) && !cleanText(cols[i - 1].text).isEmpty()) cut = true;
    if (cut) {
        // A row that cannot fit: each cell on a line of its own, whole.
        QByteArray b;
        // The recursion ends after one level, because a single column has no neighbour to compare
        // with and so never sets cut.
        for (const PosColumn &c : cols)
            if (!cleanText(c.text).isEmpty()) b += row({PosColumn{c.text, 12, c.styles}});
        return b;
    }
    // Starts at 1, so a row without any text still prints an empty line.
    size_t lines = 1;
    for (auto &p : pieces) lines = std::max<size_t>(lines, p.size());

    // Sent before the first cell because printers accept an alignment change only at the start of
    // a line.
    QByteArray b = alignBytes(PosAlign::left);
    for (size_t l = 0; l < lines; ++l) {
        for (size_t i = 0; i < cols.size(); ++i) {
            PosStyles st = cols[i].styles;
            const int mult = std::max(1, st.width);
            const int cap = cells[i] / mult;
            QString piece = l < static_cast<size_t>(pieces[i].size()) ? pieces[i][int(l)] : QString();
            // In a cell of 8, "12.50" leaves a pad of 3: right alignment puts all 3 in front,
            // centring puts 1 in front and 2 behind.
            int pad = std::max(0, cap - int(piece.size()));
            int before = st.align == PosAlign::right ? pad : st.align == PosAlign::center ? pad / 2 : 0;
            QString cell = QString(before, QLatin1Char(' ')) + piece + QString(pad - before, QLatin1Char(' '));
            st.align = PosAlign::left; // position comes from the padding
            b += styleBytes(st);
            b += encode(cell);
            // A cell of 13 at double width holds 6 characters and covers 12 positions; the one
            // left is filled in the default style so that the next cell starts in its place.
            int rest = cells[i] - cap * mult;
            if (rest > 0) {
                PosStyles plain;
                b += styleBytes(plain);
                b += QByteArray(rest, ' ');
            }
        }
        b += '\n';
    }
    // Brings the printer back to the default style, so a cell's bold or size does not leak into
    // what follows.
    b += styleBytes(PosStyles{});
    if (m_space > 0) b += QByteArray("\x1bJ", 2) + ch(m_space);
    return b;
}

QByteArray EscPosBuilder::feed(int lines)
{
    return QByteArray("\x1b" "d", 2) + ch(std::clamp(lines, 0, 255));
}

// Feeds first because the cutter sits beyond the print head; without it the cut would go through
// the last printed lines.
QByteArray EscPosBuilder::cut(PosCut mode)
{
    return feed(5) + QByteArray("\x1dV", 2) + ch(mode == PosCut::full ? 0 : 1);
}

// Both values are held within 1 to 9.
QByteArray EscPosBuilder::beep(int times, int duration)
{
    return QByteArray("\x1b" "B", 2) + ch(std::clamp(times, 1, 9)) + ch(std::clamp(duration, 1, 9));
}

QByteArray EscPosBuilder::drawer(PosDrawerPin pin)
{
    return QByteArray("\x1bp", 2) + ch(pin == PosDrawerPin::pin2 ? 0x30 : 0x31) + ch(0x33) + ch(0x30);
}

// Returns rows[y][x], true for a dot to print. The threshold is hard, without dithering: pure red
// has brightness 76.5 and prints, pure yellow has about 227 and stays blank.
std::vector<std::vector<bool>> EscPosBuilder::toMono(const QImage &image)
{
    // Transparent areas count as paper.
    QImage img(image.size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the white ground must be laid before the picture is
    // drawn over it.
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&img);
        p.drawImage(0, 0, image);
    }
    std::vector<std::vector<bool>> rows(size_t(img.height()), std::vector<bool>(size_t(img.width())));
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = line[x];
            double lum = 0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c);
            rows[size_t(y)][size_t(x)] = lum < 128.0;
        }
    }
    return rows;
}

QByteArray EscPosBuilder::imageRaster(const QImage &image, PosAlign align)
{
    auto mono = toMono(image);
    const int w = image.width(), h = image.height();
    // Rounds up to whole bytes: 100 dots take 13 bytes, whose last 4 bits stay blank.
    const int bytesPerRow = (w + 7) / 8;
    QByteArray b = alignBytes(align);
    // The command's height field has 16 bits and printers take far fewer rows
    // than that, so a tall picture (a long wrapped row) goes out in bands.
    for (int top = 0; top < h; top += kMaxRasterBand) {
        // A picture of 2500 rows goes out as bands of 1024, 1024 and 452. Each band carries its
        // own header, with width in bytes and height in rows, low byte first.
        const int bandRows = std::min(kMaxRasterBand, h - top);
        b += QByteArray("\x1dv0\x00", 4);
        b += ch(bytesPerRow);
        b += ch(bytesPerRow >> 8);
        b += ch(bandRows);
        b += ch(bandRows >> 8);
        for (int y = top; y < top + bandRows; ++y) {
            for (int bx = 0; bx < bytesPerRow; ++bx) {
                int v = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    int x = bx * 8 + bit;
                    // The leftmost dot is the highest bit. The test on x guards the padding bits
                    // of the last byte, which have no pixel behind them.
                    if (x < w && mono[size_t(y)][size_t(x)]) v |= 0x80 >> bit;
                }
                b += ch(v);
            }
        }
    }
    b += alignBytes(PosAlign::left);
    return b;
}

// Prints through the older bit image command, in bands 24 dots high, where the data runs column by
// column instead of row by row.
QByteArray EscPosBuilder::image(const QImage &image, PosAlign align)
{
    auto mono = toMono(image);
    const int w = image.width(), h = image.height();
    QByteArray b = alignBytes(align);
    b += QByteArray("\x1b" "3", 2) + ch(24); // bands touch each other
    for (int top = 0; top < h; top += 24) {
        // Unlike the raster command, the width here is in dots, and three bytes follow for each
        // column.
        b += QByteArray("\x1b*", 2) + ch(33) + ch(w) + ch(w >> 8);
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k) {
                int v = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    int y = top + k * 8 + bit;
                    // The top dot is the highest bit. A height of 50 gives three bands, the last
                    // with 2 real rows; the test on y leaves the remaining 22 blank.
                    if (y < h && mono[size_t(y)][size_t(x)]) v |= 0x80 >> bit;
                }
                b += ch(v);
            }
        }
        b += '\n';
    }
    // Restores the default line spacing; otherwise the text after the picture would keep the
    // 24-dot spacing.
    b += QByteArray("\x1b" "2", 2);
    b += alignBytes(PosAlign::left);
    return b;
}
