// The ESC/POS builder: text encoding, the 12-column grid, images and the
// fixed commands.

#include "print/escpos_builder.h"
#include "support/tcp_capture.h"
#include "escpos_transcript.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The table comes before the row spacing here, but the constructor takes the spacing first, so the
// two swap places in the call. The defaults give 80 mm paper, Latin-1 and no extra dots after a
// row.
EscPosBuilder builder(PosPaperSize p = PosPaperSize::mm80, const QString &table = "ISO_8859-1", int space = 0)
{
    return EscPosBuilder(p, CapabilityProfile::load(), space, table);
}

TEST(EscPosBuilder, OutsideTextCannotCarryControlBytes)
{
    // An item name that would open the drawer and cut the paper.
    auto b = builder();
    // ESC p 0 and GS V NUL are spelled out inside the name. Encoding drops ESC, GS, NUL and DEL
    // but keeps the printable bytes after them, so "p0" and "V" come out as plain letters that no
    // longer form a command.
    const QString name = QString("Tea") + QChar(0x1b) + "p0" + QChar(0x1d) + "V" + QChar(0) + QChar(0x7f) + "!";
    const QByteArray out = b.encode(name);
    EXPECT_EQ(out, QByteArray("Teap0V!"));
    // Tab, line feed and carriage return each turn into one space so words stay apart, while BEL
    // vanishes without leaving a gap.
    EXPECT_EQ(EscPosBuilder::cleanText("a\tb\nc\rd" + QString(QChar(0x07))), QString("a b c d"));
    // Line breaks of padded lines survive encoding.
    EXPECT_EQ(b.encode("x\ny"), QByteArray("x\ny"));
}

TEST(EscPosBuilder, CodeTables)
{
    struct Case { const char *table; QString text; QByteArray bytes; };
    // A character the table lacks becomes a single question mark, so the euro sign and the Arabic
    // letter in Latin-1 give "? ?". The CP1252 literal is split after \x80 because a hex escape
    // would otherwise swallow the digit 5 that follows.
    const Case cases[] = {
        {"ISO_8859-1", QString::fromUtf8("café ñ £"), QByteArray("caf\xe9 \xf1 \xa3")},
        {"ISO_8859-1", QString::fromUtf8("€ ش"), QByteArray("? ?")},
        {"CP1252", QString::fromUtf8("€5 “x”"), QByteArray("\x80" "5 \x93x\x94")},
        {"CP437", QString::fromUtf8("é½°"), QByteArray("\x82\xab\xf8")},
        {"CP858", QString::fromUtf8("€é"), QByteArray("\xd5\x82")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(hexBytes(builder(PosPaperSize::mm80, c.table).encode(c.text)), hexBytes(c.bytes));
    }
    // The reset selects the table by its number.
    EXPECT_EQ(hexBytes(builder(PosPaperSize::mm80, "CP858").reset()), "1b 40 1b 74 13 1b 4d 00");
}

TEST(EscPosBuilder, FixedCommands)
{
    auto b = builder();
    EXPECT_EQ(hexBytes(b.feed(1)), "1b 64 01");
    // A cut first feeds five lines (1b 64 05), then sends GS V with 0 for a full or 1 for a
    // partial cut.
    EXPECT_EQ(hexBytes(b.cut(PosCut::full)), "1b 64 05 1d 56 00");
    EXPECT_EQ(hexBytes(b.cut(PosCut::partial)), "1b 64 05 1d 56 01");
    EXPECT_EQ(hexBytes(b.beep(1, 9)), "1b 42 01 09");
    EXPECT_EQ(hexBytes(b.drawer(PosDrawerPin::pin2)), "1b 70 30 33 30");
    EXPECT_EQ(hexBytes(b.drawer(PosDrawerPin::pin5)), "1b 70 31 33 30");
}

TEST(EscPosBuilder, StylesAreSentOnlyWhenTheyChange)
{
    auto b = builder();
    // The returned bytes are ignored on purpose: the call is made for the builder's memory of the
    // current styles, which the next lines are compared with.
    b.reset();
    PosStyles big;
    big.bold = true;
    big.align = PosAlign::center;
    big.width = big.height = 2;
    // Size packs width minus one into the high four bits and height minus one into the low four,
    // so 2 by 2 is 0x11. The second line repeats the style and costs only its text and line feed;
    // the third, with default styles, has to undo all three settings.
    EXPECT_EQ(hexBytes(b.text("A", big)), "1b 45 01 1d 21 11 1b 61 01 41 0a");
    EXPECT_EQ(hexBytes(b.text("B", big)), "42 0a");
    EXPECT_EQ(hexBytes(b.text("C")), "1b 45 00 1d 21 00 1b 61 00 43 0a");
}

TEST(EscPosBuilder, GridRowsShareTheLineInTwelfths)
{
    struct Case { PosPaperSize paper; int leftW, rightW; int leftCells; };
    // A column gets its twelfths of the line rounded down: on 58 mm paper 32 * 4 / 12 is 10.67, so
    // the left cell has 10 characters and the right one takes the remaining 22.
    const Case cases[] = {
        {PosPaperSize::mm80, 4, 8, 16}, {PosPaperSize::mm80, 6, 6, 24}, {PosPaperSize::mm58, 4, 8, 10}, {PosPaperSize::mm72, 8, 4, 28},
    };
    for (const Case &c : cases) {
        auto b = builder(c.paper);
        b.reset();
        PosStyles right;
        right.align = PosAlign::right;
        const QByteArray out = b.row({PosColumn{"L", c.leftW, {}}, PosColumn{"R", c.rightW, right}});
        const int line = b.charsPerLine();
        // The blanks are the left cell's padding followed by the right cell's. For 4/8 on 58 mm
        // that is L, 9 blanks, 21 blanks and R, exactly 32 characters, so the row fills its line
        // without wrapping.
        const QByteArray expected = "L" + QByteArray(c.leftCells - 1, ' ') + QByteArray(line - c.leftCells - 1, ' ') + "R\n";
        EXPECT_EQ(out, expected) << c.leftW << "/" << c.rightW;
    }
}

TEST(EscPosBuilder, OverlongCellWrapsInsideItsColumnAndRowsAreSpaced)
{
    auto b = builder(PosPaperSize::mm58, "ISO_8859-1", 5);
    b.reset();
    // 32 characters: the 6/6 columns hold 16 each.
    const QByteArray out = b.row({PosColumn{"Chicken biryani special", 6, {}}, PosColumn{"12.00", 6, {}}});
    // The break falls at a word, and the second line keeps blanks under the price so that every
    // line is 32 wide. The spacing, ESC J with 5 dots, comes once after the whole row and not
    // after each wrapped line.
    EXPECT_EQ(out, QByteArray("Chicken biryani 12.00           \n"
                              "special                         \n"
                              "\x1bJ\x05"));
}

// A label and a figure that each fill their column exactly keep a blank
// between them on every paper, in plain and double-width rows; a figure wider
// than its column goes whole to a line of its own.
TEST(EscPosBuilder, GridCellsThatFillTheirColumnsStayApart)
{
    for (PosPaperSize paper : {PosPaperSize::mm58, PosPaperSize::mm72, PosPaperSize::mm80}) {
        for (int mult : {1, 2}) {
            auto b = builder(paper);
            b.reset();
            // Characters that fit in half the line at this width. On 58 mm paper at double width
            // that is 32 / 2 / 2 = 8, so the label is AAAAA500, the amount 99999.00, and the wide
            // figure has 11 characters: too many for its column, but within the 16 of a full line.
            const int cap = b.charsPerLine() / 2 / mult;
            PosStyles l, r;
            l.width = l.height = r.width = r.height = mult;
            r.align = PosAlign::right;
            const QString label = QString(cap - 3, QLatin1Char('A')) + "500";
            const QString amount = QString(cap - 3, QLatin1Char('9')) + ".00";
            const QString wide = QString(cap, QLatin1Char('8')) + ".00";
            SCOPED_TRACE(std::to_string(b.charsPerLine()) + " characters, width " + std::to_string(mult));
            const QString row = readEscPos(b.row({PosColumn{label, 6, l}, PosColumn{amount, 6, r}})).transcript;
            EXPECT_FALSE(row.contains(QStringLiteral("500") + amount)) << "ran together:\n" << row.toStdString();
            EXPECT_TRUE(row.contains(QLatin1Char(' ') + amount)) << row.toStdString();
            const QString over = readEscPos(b.row({PosColumn{"Total", 6, l}, PosColumn{wide, 6, r}})).transcript;
            EXPECT_TRUE(over.contains(wide)) << "expected " << wide.toStdString() << " whole, got:\n" << over.toStdString();
        }
    }
}

// Black falls on even columns of every third row. At 10 by 3 only row 0 has ink, 1010101010, which
// packs into aa 80 with the last six bits as white padding.
QImage stripes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % 2 == 0 && y % 3 == 0) img.setPixel(x, y, qRgb(0, 0, 0));
    return img;
}

TEST(EscPosBuilder, RasterImageHeaderAndBits)
{
    auto b = builder();
    b.reset();
    const QImage img = stripes(10, 3);
    const QByteArray out = b.imageRaster(img, PosAlign::center);
    // centre, GS v 0, 2 bytes a row, 3 rows, bits MSB first, back to left.
    EXPECT_EQ(hexBytes(out), "1b 61 01 1d 76 30 00 02 00 03 00 aa 80 00 00 00 00 1b 61 00");
}

TEST(EscPosBuilder, TallRasterImageGoesOutInStackedBandsThatReadBackWhole)
{
    // A long row rendered as one picture: taller than the 16-bit height field.
    auto b = builder();
    b.reset();
    const int h = 70000;
    QImage img(16, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    // One dot every seventh row, moving sideways with the row number, so a band that lost or
    // repeated a few rows would no longer line up with the source.
    for (int y = 0; y < h; y += 7) img.setPixel(y % 16, y, qRgb(0, 0, 0));
    const EscPosReading read = readEscPos(b.imageRaster(img, PosAlign::center));
    EXPECT_FALSE(read.unknownCommand);
    ASSERT_GT(read.rasterImages.size(), 1u);
    int top = 0;
    for (const QImage &band : read.rasterImages) {
        EXPECT_LE(band.height(), 0xffff);
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(qGray(band.pixel(x, y)) < 128, qGray(img.pixel(x, top + y)) < 128) << "row " << top + y;
        // The next band must begin at the source row where this one ended; the final sum proves
        // that no rows are missing or left over.
        top += band.height();
    }
    EXPECT_EQ(top, h);
}

TEST(EscPosBuilder, ColumnImageInBandsOf24Dots)
{
    auto b = builder();
    b.reset();
    // Thirty rows need two bands, the second filled up with white. Row 25 is row 1 of the second
    // band, hence 0x40 in the first byte of column 2. Line spacing is set to 0x18, 24 dots, so
    // that the bands touch, and ESC 2 puts the default back afterwards.
    QImage img(3, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(2, 25, qRgb(0, 0, 0));
    const QByteArray out = b.image(img, PosAlign::left);
    EXPECT_EQ(hexBytes(out), "1b 33 18 "
                             "1b 2a 21 03 00 80 00 00 00 00 00 00 00 00 0a "
                             "1b 2a 21 03 00 00 00 00 00 00 00 40 00 00 0a "
                             "1b 32");
}

} // namespace
