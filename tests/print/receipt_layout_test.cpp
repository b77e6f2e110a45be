// The row renderers: image sizes, wrapping, direction, the 58 mm size rule,
// the grey threshold and the three renderings of one row.

#include "escpos_transcript.h"
#include "print/receipt_layout.h"

#include <gtest/gtest.h>

namespace {

// Fixed-width helpers that leave the text as it is, so a test sees the
// rendering choice rather than the padding.
class PlainPadder final : public LinePadder {
public:
    // Bars mark where the four columns meet, so an empty or misplaced column shows up in a
    // compared string.
    QString padLine1(const QString &n, const QString &q, const QString &r, const QString &a) override
    {
        return n + "|" + q + "|" + r + "|" + a;
    }
    // The three remaining methods each leave a mark of their own. A transcript with `<=>` proves
    // padLine3 was called, `<->` means padLine2 and square brackets mean padLine4.
    QString padLine2(const QString &l, const QString &r) override { return l + "<->" + r; }
    QString padLine3(const QString &l, const QString &v) override { return l + "<=>" + v; }
    QString padLine4(const QString &t) override { return "[" + t + "]"; }
};

// One layout with all it needs, and its bytes collected in `out`. The emit callback holds `this`,
// so a Rig has to stay where it was built: a copy or move would leave the callback writing to the
// old object.
struct Rig {
    // A paper other than 58mm or 72mm takes the 80 mm builder, dots and divider, while
    // `cfg.paperSize` keeps the given text. "78mm" therefore yields 576 dots under its own name.
    explicit Rig(const QString &paper, bool imageMode, bool fixed = true, bool network = false)
        : builder(paper == "58mm" ? PosPaperSize::mm58 : paper == "72mm" ? PosPaperSize::mm72 : PosPaperSize::mm80,
                  CapabilityProfile::load(), 0)
    {
        cfg.paperSize = paper;
        cfg.dotsWidth = paper == "58mm" ? 384 : paper == "72mm" ? 512 : 576;
        cfg.dividerBarWidth = paper == "58mm" ? 320 : paper == "72mm" ? 448 : 512;
        cfg.imageMode = imageMode;
        cfg.fixedWidthLines = fixed;
        cfg.network = network;
        layout = std::make_unique<ReceiptLayout>(builder, [this](const QByteArray &b) { out += b; }, pad, cfg);
        // The reset goes to the builder directly and not through the callback, so nothing of it
        // reaches `out`. The transcripts expected below begin with the row itself.
        builder.reset();
    }
    EscPosBuilder builder;
    PlainPadder pad;
    ReceiptLayoutConfig cfg;
    QByteArray out;
    // Declared last and so destroyed first, while the builder and padder it was made with still
    // exist.
    std::unique_ptr<ReceiptLayout> layout;
};

// Scans column by column from the left and returns the first x holding a pixel darker than mid
// grey. A blank image gives -1, which also fails the tests that expect a column above 0.
int firstBlackColumn(const QImage &img)
{
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) return x;
    return -1;
}

// Counts pixels below the same grey limit of 128 that firstBlackColumn uses, so both agree on what
// ink is.
int blackPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
}

// Five of the six calls must each give one raster image. The divider travels by another command
// and is read back as a bit image, hence the separate count.
TEST(ReceiptLayout, ImageRowsAreAsWideAsThePaper)
{
    struct Paper { const char *size; int dots; };
    for (const Paper p : {Paper{"58mm", 384}, Paper{"72mm", 512}, Paper{"80mm", 576}}) {
        SCOPED_TRACE(p.size);
        Rig rig(p.size, true);
        rig.layout->printLeftRow("Left row", true);
        rig.layout->printRow("Subtotal", "230.00");
        rig.layout->printOneRow("Centred");
        rig.layout->printItemRow("Masala Tea", "2", "40.00", "80.00", false);
        rig.layout->printcenterRow("Thank you");
        rig.layout->printDivider();
        const EscPosReading r = readEscPos(rig.out);
        ASSERT_EQ(r.rasterImages.size(), 5u) << r.transcript.toStdString();
        for (const QImage &img : r.rasterImages) {
            EXPECT_EQ(img.width(), p.dots);
            // Width alone would also pass for a blank strip, so some ink is required too.
            EXPECT_GT(blackPixels(img), 0);
        }
        ASSERT_EQ(r.bitImages.size(), 1u); // the dashed divider
        EXPECT_EQ(r.bitImages[0].width(), p.dots);
    }
}

TEST(ReceiptLayout, TextThatDoesNotFitWrapsAndGrowsInHeight)
{
    Rig rig("80mm", true);
    const QImage shortImg = rig.layout->textToReceiptImageAutoScale("Tea", PosAlign::left, 576);
    // The phrase has 38 characters, so four of them make 152, far more than one 576-dot line can
    // hold. The width must stay fixed and only the height may grow.
    const QImage longImg = rig.layout->textToReceiptImageAutoScale(
        QString("Extraordinarily long item description ").repeated(4), PosAlign::left, 576);
    EXPECT_EQ(longImg.width(), 576);
    EXPECT_GT(longImg.height(), 2 * shortImg.height());
}

TEST(ReceiptLayout, FiftyEightMillimetreTextUsesItsOwnSizes)
{
    Rig r58("58mm", true), r80("80mm", true);
    // The caller's 34 applies on 80 mm; 58 mm paper starts at 26 whatever is asked.
    const QImage a = r58.layout->textToReceiptImageAutoScale("Tea", PosAlign::left, 384, "NotoSans", false, false, 40, 30);
    // Both calls pass the same text, width and sizes, so a difference in height can only come from
    // the rig's paper.
    const QImage b = r80.layout->textToReceiptImageAutoScale("Tea", PosAlign::left, 384, "NotoSans", false, false, 40, 30);
    EXPECT_LT(a.height(), b.height());
}

TEST(ReceiptLayout, AlignmentAndDirection)
{
    Rig rig("80mm", true);
    const QString arabic = QString::fromUtf8("شاي بالحليب");
    const QImage left = rig.layout->textToReceiptImageAutoScale(arabic, PosAlign::left, 576);
    const int x = firstBlackColumn(left);
    EXPECT_GE(x, 4);
    EXPECT_LT(x, 12); // starts at the 4-dot inset, not at the right edge
    const QImage right = rig.layout->textToReceiptImageAutoScale("Tea", PosAlign::right, 576);
    // A short word set right on 576 dots has to start in the last third or so. Ink before dot 400
    // would mean it was left or centre aligned.
    EXPECT_GT(firstBlackColumn(right), 400);
    const QImage centre = rig.layout->textToReceiptImageAutoScale("Tea", PosAlign::center, 576);
    // The middle is dot 288 and the word starts half its own width before it. The tolerance
    // accepts 240 to 300, leaving room for differences between fonts.
    EXPECT_NEAR(firstBlackColumn(centre), 270, 30);
}

TEST(ReceiptLayout, EmptyTextIsOneBlankLine)
{
    Rig rig("80mm", true);
    const QImage img = rig.layout->textToReceiptImageAutoScale(QString(), PosAlign::center, 576);
    // Empty text must keep the height of a line and not collapse to nothing, so a blank row still
    // moves the paper on.
    EXPECT_GT(img.height(), 20);
    EXPECT_EQ(blackPixels(img), 0);
}

TEST(ReceiptLayout, ColumnsAndDividers)
{
    Rig rig("80mm", true);
    const QImage cols = rig.layout->columnsToReceiptImage({"A", "B"}, {PosAlign::left, PosAlign::right}, {60, 40},
                                                          false, 576);
    const QImage one = rig.layout->textToReceiptImageAutoScale("A", PosAlign::left, 576, "NotoSans", false, false, 28, 28);
    EXPECT_EQ(cols.width(), 576);
    // With text size 28 in both, a one-line column row is exactly two dots lower than a plain text
    // row.
    EXPECT_EQ(cols.height(), one.height() - 2);
    EXPECT_GT(firstBlackColumn(cols), 0);

    const QImage bar = ReceiptLayout::fastDivider(448);
    EXPECT_EQ(bar.size(), QSize(448, 2));
    // 448 by 2 gives 896 pixels, and each must be black: the bar is solid, unlike the dashed
    // divider.
    EXPECT_EQ(blackPixels(bar), 448 * 2);

    Rig r58("58mm", true);
    EXPECT_EQ(r58.layout->dividerLine(384).width(), 384);
}

// An item row drawn as an image: a quantity, rate and amount that fill their
// columns still stand apart, a white gap of some dots between their inks.
TEST(ReceiptLayout, ImageColumnsKeepFiguresApart)
{
    struct Paper {
        const char *size;
        // Running sums of column widths in whole dots: on 80 mm 259, then 259 + 86 = 345, then 345
        // + 115 = 460. The 58 mm row has two bounds and so three columns.
        std::vector<int> bounds; // where one column ends and the next begins, in dots
    };
    const Paper papers[] = {{"58mm", {192, 268}}, {"72mm", {230, 306, 408}}, {"80mm", {259, 345, 460}}};
    for (const Paper &p : papers) {
        SCOPED_TRACE(p.size);
        Rig rig(p.size, true);
        rig.layout->printItemRow("Cashews premium", "12.345", "12345.67", "123456.78", false);
        const std::vector<QImage> images = readEscPos(rig.out).rasterImages;
        ASSERT_EQ(images.size(), 1u);
        const QImage &img = images.front();
        // True if column x holds at least one dark pixel at any height.
        const auto ink = [&](int x) {
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 128) return true;
            return false;
        };
        // Walks outwards from the bound to the nearest ink on each side, stopping at the image
        // edge. Ink at 250 and 262 around bound 259 leaves 262 - 250 - 1 = 11 white columns. Ink
        // running across the bound leaves 0 and fails.
        for (int b : p.bounds) {
            int left = b - 1, right = b;
            while (left > 0 && !ink(left)) --left;
            while (right < img.width() - 1 && !ink(right)) ++right;
            EXPECT_GE(right - left - 1, 6) << "columns meeting at dot " << b << ": ink to " << left << ", again from " << right;
        }
    }
}

TEST(ReceiptLayout, GreyThreshold)
{
    struct Case { QRgb in; bool black; };
    // Luminance 0.3 R + 0.59 G + 0.11 B; 0.72 and lighter is paper.
    const Case cases[] = {
        {qRgb(255, 255, 255), false}, {qRgb(184, 184, 184), false}, {qRgb(183, 183, 183), true},
        {qRgb(255, 0, 0), true},      {qRgb(0, 255, 255), true},    {qRgb(0, 0, 0), true},
        {qRgb(255, 255, 0), false},
    };
    for (const Case &c : cases) {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, c.in);
        EXPECT_EQ(qGray(ReceiptLayout::threshold(img).pixel(0, 0)) < 128, c.black) << std::hex << c.in << " luminance " << (0.3 * qRed(c.in) + 0.59 * qGreen(c.in) + 0.11 * qBlue(c.in)) / 255;
    }
    EXPECT_THROW(ReceiptLayout::threshold(QImage()), std::runtime_error);
}

TEST(ReceiptLayout, OneRowInItsThreeRenderings)
{
    {
        Rig fixed("80mm", false, true, false);
        fixed.layout->printRow("Tax", "5.00", true);
        EXPECT_EQ(readEscPos(fixed.out).transcript.toStdString(),
                  "<bold><size 2x2><align centre>Tax<=>5.00\n");
    }
    {
        Rig columns("78mm", false, false, false);
        columns.layout->printRow("Tax", "5.00", false, false, false, 4, 8);
        const QString t = readEscPos(columns.out).transcript;
        // The widths 4 and 8 share a 48-character line as 16 and 32. "Tax" is filled up on the
        // right to 16, "5.00" on the left to 32.
        EXPECT_EQ(t.toStdString(), "Tax" + std::string(16 - 3, ' ')
                                       + std::string(32 - 4, ' ') + "5.00\n");
    }
    {
        Rig network("80mm", false, true, true);
        network.layout->printOneRow("Hi");
        // 4 + 18 + 4 + 18 + 4 makes 48 characters, "[Hi]" being the middle four. The outer four
        // blanks on each side stay outside the bold.
        EXPECT_EQ(readEscPos(network.out).transcript.toStdString(),
                  "    <bold>" + std::string(18, ' ') + "[Hi]" + std::string(18, ' ')
                      + "</bold>    \n");
    }
}

TEST(ReceiptLayout, FailedRowBecomesDotsButItemRowsFail)
{
    // A padder that throws stands for any row that cannot be built.
    struct Failing final : LinePadder {
        QString padLine1(const QString &, const QString &, const QString &, const QString &) override { throw std::runtime_error("x"); }
        QString padLine2(const QString &, const QString &) override { throw std::runtime_error("x"); }
        QString padLine3(const QString &, const QString &) override { throw std::runtime_error("x"); }
        QString padLine4(const QString &) override { throw std::runtime_error("x"); }
    } failing;
    EscPosBuilder b(PosPaperSize::mm80, CapabilityProfile::load(), 0);
    QByteArray out;
    ReceiptLayoutConfig cfg;
    ReceiptLayout L(b, [&](const QByteArray &x) { out += x; }, failing, cfg);
    L.printRow("a", "b");
    L.printOneRow("c");
    // Both rows swallow the exception and print a line of dots in their place, so the calls after
    // them still run.
    EXPECT_EQ(out.count("...\n"), 2);
    // An item row lets the exception through, so the caller learns that the line is not on the
    // paper.
    EXPECT_THROW(L.printItemRow("n", "1", "2", "3", false), std::runtime_error);
}

} // namespace
