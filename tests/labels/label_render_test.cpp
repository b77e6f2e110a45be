// Rendering labels at printer resolution and packing rows to 1 bit: row
// sizes, packing rules, element geometry, and a printed 3-up row whose
// barcodes and QR codes zbarimg reads back.

#include "labels/label_raster.h"
#include "labels/label_render.h"
#include "model/dish_pojo.h"
#include "rules/retail_barcode.h"
#include "support/test_env.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Rows follow one another, each bytesPerRow bytes long, and the leftmost dot of a byte is its
// highest bit: x = 9 reads byte 1 with mask 0x40. There is no bounds check, so callers keep x and
// y inside the bitmap.
bool black(const PackedBitmap &b, int x, int y)
{
    return (uchar(b.bits[qsizetype(y) * b.bytesPerRow + x / 8]) & (0x80 >> (x % 8))) != 0;
}

// Bounding box of the black dots, or an empty rect.
QRect inkBox(const PackedBitmap &b, QRect within = {})
{
    // A null rect, the default argument, stands for the whole bitmap. Any other rect is taken as
    // given and not cut to the bitmap, so it has to lie inside it.
    if (within.isNull()) within = QRect(0, 0, b.width, b.height);
    int l = INT_MAX, t = INT_MAX, r = -1, bo = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (black(b, x, y)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                bo = std::max(bo, y);
            }
    // r still at -1 means that no dot was black. QRect built from two corner points includes both,
    // so a single black dot gives a width and height of 1.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, bo));
}

// The packed row as the printer would print it.
QImage unpack(const PackedBitmap &b)
{
    QImage img(b.width, b.height, QImage::Format_Grayscale8);
    for (int y = 0; y < b.height; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < b.width; ++x) line[x] = black(b, x, y) ? 0 : 255;
    }
    return img;
}

// Runs zbarimg on a saved image and returns its "TYPE:data" lines, sorted so that a test does not
// depend on the order in which symbols are found. The checks are EXPECT because gtest's ASSERT
// macros only compile in functions returning void.
QStringList zbar(const QString &file)
{
    EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        << "zbarimg is not installed (scripts/install-deps)";
    QProcess z;
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
    EXPECT_TRUE(z.waitForFinished(30000));
    QStringList lines = QString::fromUtf8(z.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Sizes are in millimetres and the gap lies between columns only, so a row is columns * w +
// (columns - 1) * gap wide: 3 * 38 + 2 * 2 = 118 mm. The template has no elements until a test
// sets them.
LabelTemplate sized(double w, double h, int columns, double gap, int dpi)
{
    LabelTemplate t;
    t.widthMm = w;
    t.heightMm = h;
    t.columns = columns;
    t.columnGapMm = gap;
    t.dpi = dpi;
    return t;
}

// The width covers the whole row and is rounded up to a dot, then up to a multiple of 8; the
// height is rounded up to a dot only. In the last case 127 mm at 300 dpi is exactly 1500 dots,
// which becomes 1504 or 188 bytes, and 40 mm is 472.4 dots, so 473.
TEST(LabelRasterSize, RowWidthRoundsUpToWholeBytes)
{
    struct Case { LabelTemplate t; int w, h, bpr; };
    const Case cases[] = {
        {sized(50, 25, 1, 2, 203), 400, 200, 50},   // 399.6 x 199.8 dots
        {sized(38, 25, 3, 2, 203), 944, 200, 118},  // ceil(118 mm x 7.992)
        {sized(50, 25, 2, 2, 300), 1208, 296, 151}, // 1204.7 -> 1205 -> 1208
        {sized(62.5, 40, 2, 2, 300), 1504, 473, 188},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        const PackedBitmap b = testenv::run(LabelRaster::renderRowPacked(c.t, {}));
        EXPECT_EQ(b.width, c.w);
        EXPECT_EQ(b.height, c.h);
        EXPECT_EQ(b.bytesPerRow, c.bpr);
        EXPECT_EQ(b.bits.size(), qsizetype(c.bpr) * c.h);
        EXPECT_EQ(b.bits.count('\0'), b.bits.size()); // nothing drawn: all white
    }
}

// Zero width, zero dpi, a negative height and a width of 100000 mm, about 799,213 dots, each have
// to raise std::runtime_error, from the direct call as well as from the task.
TEST(LabelRasterSize, UnprintableSizesFailTheRender)
{
    for (const LabelTemplate &t : {sized(0, 25, 1, 2, 203), sized(50, 25, 1, 2, 0), sized(50, -3, 1, 2, 203),
                                   sized(100000, 25, 1, 2, 203)}) {
        EXPECT_THROW(LabelRaster::renderRowImageNow(t, {LabelTexts{}}), std::runtime_error);
        bool threw = false;
        // The list and the lambda below are named locals: the coroutine reaches them by reference
        // while it runs, so they must live until run() returns.
        const std::vector<LabelTexts> one{LabelTexts{}};
        auto body = [&]() -> QCoro::Task<bool> {
            try {
                auto job = LabelRaster::renderRowPacked(t, one);
                co_await std::move(job);
            } catch (const std::runtime_error &) {
                threw = true;
            }
            co_return true;
        };
        testenv::run(body());
        EXPECT_TRUE(threw); // the worker's error reaches the awaiting caller
    }
}

TEST(LabelRasterPack, LuminanceAlphaAndBitOrder)
{
    QImage img(10, 2, QImage::Format_ARGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));
    img.setPixel(1, 0, qRgba(127, 127, 127, 255));  // black
    img.setPixel(2, 0, qRgba(128, 128, 128, 255));  // white
    img.setPixel(3, 0, qRgba(0, 0, 0, 0));          // fully transparent: white
    img.setPixel(4, 0, qRgba(255, 0, 0, 255));      // 76.2: black
    img.setPixel(5, 0, qRgba(0, 255, 0, 255));      // 149.7: white
    // Dot 9 is the second dot of its byte, mask 0x40, and row 1 starts at byte 2, so it lands in
    // bits[3].
    img.setPixel(9, 1, qRgba(0, 0, 0, 255));        // second byte of row 1
    const PackedBitmap b = LabelRaster::packNow(img);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.bytesPerRow, 2);
    ASSERT_EQ(b.bits.size(), 4);
    EXPECT_EQ(uchar(b.bits[0]), 0x80 | 0x40 | 0x08);
    EXPECT_EQ(uchar(b.bits[1]), 0);
    EXPECT_EQ(uchar(b.bits[2]), 0);
    EXPECT_EQ(uchar(b.bits[3]), 0x40);
}

LabelElement element(const QString &id, LabelElementType type, double x, double y, double w, double h)
{
    return LabelElement(id, type, x, y, w, h);
}

// At 7.992 dots per mm the widths come to 0.8, 4.0 and 8.0 dots. Thickness follows lineWidthMm and
// not the 2 mm box height, which would be 16 dots.
TEST(LabelRenderGeometry, LineIsAtLeastOneDotThick)
{
    struct Case { double mm; int dots; };
    for (const Case c : {Case{0.1, 1}, Case{0.5, 4}, Case{1.0, 8}}) {
        LabelTemplate t = sized(50, 25, 1, 2, 203);
        LabelElement line = element("l", LabelElementType::line, 5, 10, 40, 2);
        line.lineWidthMm = c.mm;
        t.elements = {line};
        const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {LabelTexts{}}));
        const QRect ink = inkBox(b);
        SCOPED_TRACE(c.mm);
        EXPECT_NEAR(ink.height(), c.dots, 1);
        EXPECT_GE(ink.height(), 1);
        EXPECT_NEAR(ink.top(), 10 * 203 / 25.4, 1.5);
        EXPECT_NEAR(ink.width(), 40 * 203 / 25.4, 2);
    }
}

// The symbol's side is the shorter side of the 30 x 20 mm box, about 160 dots. A qr element puts
// it at the left edge, 5 mm or dot 40; a barcode element with the qr symbology splits the 10 mm
// left over and starts at 10 mm or dot 80.
TEST(LabelRenderGeometry, QrIsSquareAtTheBoxLeftAndBarcodeQrIsCentred)
{
    const double s = 203 / 25.4;
    LabelTemplate t = sized(50, 25, 1, 2, 203);
    t.elements = {element("q", LabelElementType::qr, 5, 2, 30, 20)};
    const PackedBitmap qr = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"q", "https://demo.mart/p/1"}}}));
    const QRect a = inkBox(qr);
    EXPECT_NEAR(a.left(), 5 * s, 1.5);
    EXPECT_NEAR(a.top(), 2 * s, 1.5);
    EXPECT_NEAR(a.width(), 20 * s, 2);
    EXPECT_NEAR(a.height(), 20 * s, 2);

    LabelElement centred = element("q", LabelElementType::barcode, 5, 2, 30, 20);
    centred.barcode.symbology = "qr";
    t.elements = {centred};
    const PackedBitmap bq = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"q", "https://demo.mart/p/1"}}}));
    const QRect c = inkBox(bq);
    EXPECT_NEAR(c.left(), 10 * s, 1.5); // (30 - 20) / 2 mm in
    EXPECT_NEAR(c.width(), 20 * s, 2);
    EXPECT_NEAR(c.height(), 20 * s, 2);
}

// An id missing from LabelTexts counts as empty text and draws nothing. The picture element has
// both an imageId and an entry, and still leaves no ink here.
TEST(LabelRenderGeometry, EmptyTextsAndImagesDrawNothing)
{
    LabelTemplate t = sized(50, 25, 1, 2, 203);
    LabelElement pic = element("p", LabelElementType::image, 0, 0, 50, 25);
    pic.imageId = "logo";
    t.elements = {element("t", LabelElementType::text, 0, 0, 50, 10), element("b", LabelElementType::barcode, 0, 10, 50, 10),
                  element("q", LabelElementType::qr, 0, 0, 20, 20), pic};
    const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {LabelTexts{{"p", "logo"}}}));
    EXPECT_TRUE(inkBox(b).isNull());
}

TEST(LabelRenderGeometry, ShortRowLeavesLaterColumnsWhite)
{
    LabelTemplate t = sized(38, 25, 3, 2, 203);
    LabelElement box = element("t", LabelElementType::line, 0, 0, 38, 25);
    // A line as thick as the label is high paints the whole 38 x 25 mm label black, so a white
    // area shows a label that was not drawn.
    box.lineWidthMm = 25;
    t.elements = {box};
    const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {LabelTexts{}, LabelTexts{}}));
    const double s = 203 / 25.4;
    // Columns repeat every 38 + 2 = 40 mm, so the third starts at 80 mm, dot 639.4. Rounding up
    // and adding one starts the checked area at dot 641.
    const int thirdStart = int(std::ceil(2 * 40 * s)) + 1;
    EXPECT_TRUE(inkBox(b, QRect(thirdStart, 0, b.width - thirdStart, b.height)).isNull());
    EXPECT_FALSE(inkBox(b, QRect(int(40 * s) + 2, 0, int(38 * s) - 4, b.height)).isNull()); // the second is drawn
    // The gaps between labels stay white.
    EXPECT_TRUE(inkBox(b, QRect(int(38 * s) + 2, 0, int(2 * s) - 3, b.height)).isNull());
}

// shrinkFitPt keeps the wanted size when the text fits its box, lowers it until it does, and stops
// at 5 points even when the text is still too long; drawing then clips. The three texts take one
// path each.
TEST(LabelRenderText, ShrinkFitsOrEndsAtFivePointsClipped)
{
    QImage device(10, 10, QImage::Format_ARGB32);
    const double s = 203 / 25.4;
    LabelElement e = element("t", LabelElementType::text, 0, 0, 30, 8);
    e.font.sizePt = 12;
    EXPECT_EQ(LabelRender::shrinkFitPt(e, "Tea", s, &device), 12);
    const QString longText = QString("Extra long premium basmati rice, aged two years ").repeated(6);
    EXPECT_EQ(LabelRender::shrinkFitPt(e, longText, s, &device), 5);
    const double mid = LabelRender::shrinkFitPt(e, "Premium Basmati Rice Aged Two Years", s, &device);
    EXPECT_LT(mid, 12);
    EXPECT_GT(mid, 5);

    LabelTemplate t = sized(50, 25, 1, 2, 203);
    e.x = 5;
    e.y = 5;
    t.elements = {e};
    const PackedBitmap clipped = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"t", longText}}}));
    const QRect ink = inkBox(clipped);
    EXPECT_GE(ink.top(), int(5 * s) - 1);
    EXPECT_LE(ink.bottom(), int(std::ceil(13 * s)) + 1); // clipped to the 8 mm box
    EXPECT_LE(ink.right(), int(std::ceil(35 * s)) + 1);

    // A short text keeps its size and sits in the middle of its box.
    const PackedBitmap shortRow = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"t", "TEA"}}}));
    const QRect sh = inkBox(shortRow);
    EXPECT_NEAR((sh.top() + sh.bottom()) / 2.0, 9 * s, 0.12 * 8 * s);
    // 12 pt is 33.8 dots at 203 dpi, and 0.71 of that is 24. Capitals have no descenders, so the
    // ink is just their height.
    EXPECT_NEAR(sh.height(), 12 * s * 25.4 / 72 * 0.71, 4); // Roboto's capital height at 12 pt
}

TEST(LabelRenderText, AlignmentEllipsisAndRotation)
{
    const double s = 203 / 25.4;
    LabelTemplate t = sized(60, 25, 1, 2, 203);
    LabelElement left = element("l", LabelElementType::text, 0, 0, 60, 6);
    LabelElement right = element("r", LabelElementType::text, 0, 7, 60, 6);
    right.align = "right";
    LabelElement mid = element("c", LabelElementType::text, 0, 14, 60, 6);
    mid.align = "center";
    t.elements = {left, right, mid};
    const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"l", "AB"}, {"r", "AB"}, {"c", "AB"}}}));
    const QRect l = inkBox(b, QRect(0, 0, b.width, int(6 * s)));
    const QRect r = inkBox(b, QRect(0, int(7 * s), b.width, int(6 * s)));
    const QRect c = inkBox(b, QRect(0, int(14 * s), b.width, int(6 * s)));
    EXPECT_LT(l.left(), 4);
    EXPECT_GT(r.right(), int(60 * s) - 6);
    EXPECT_NEAR((c.left() + c.right()) / 2.0, 30 * s, 4);

    // Ellipsis: one line cut to the box width.
    LabelElement cut = element("e", LabelElementType::text, 0, 0, 20, 10);
    cut.overflow = "ellipsis";
    t.elements = {cut};
    const PackedBitmap eb = LabelRaster::packNow(
        LabelRaster::renderRowImageNow(t, {{{"e", "A very long item name that cannot fit"}}}));
    const QRect e = inkBox(eb);
    EXPECT_LE(e.right(), int(std::ceil(20 * s)));
    // 9 pt is 25.4 dots, so the limit is 33 dots. The 10 mm box is 79.9 dots high and would have
    // room for a second line.
    EXPECT_LT(e.height(), 9 * s * 25.4 / 72 * 1.3); // a single line

    // Turned a quarter: a 40 x 10 mm box lays its text 10 mm wide and 40 mm high.
    LabelElement turned = element("t", LabelElementType::text, 5, 5, 40, 10);
    turned.rotation = 90;
    // With a scale of 1 the result is in millimetres. 90 degrees swaps the sides, while 45, being
    // no quarter turn, leaves them as they are.
    EXPECT_EQ(LabelRender::contentBox(turned, 1), QSizeF(10, 40));
    turned.rotation = 45;
    EXPECT_EQ(LabelRender::contentBox(turned, 1), QSizeF(40, 10));
    LabelTemplate tall = sized(50, 30, 1, 2, 203);
    LabelElement upright = element("t", LabelElementType::text, 20, 2, 6, 25);
    upright.rotation = 90;
    turned = upright;
    tall.elements = {turned};
    const PackedBitmap rb = LabelRaster::packNow(LabelRaster::renderRowImageNow(tall, {{{"t", "MMMMMM"}}}));
    const QRect ri = inkBox(rb);
    EXPECT_GT(ri.height(), 3 * ri.width()); // the word runs down the label
    EXPECT_GE(ri.left(), int(20 * s) - 1);
    EXPECT_LE(ri.right(), int(std::ceil(26 * s)) + 1);
}

// A code that the chosen symbology cannot hold as given falls back to Code 128 and does not leave
// the label blank.
TEST(LabelRenderBarcode, LettersInAnEanPrintAsCode128)
{
    LabelTemplate t = sized(60, 25, 1, 2, 203);
    LabelElement code = element("b", LabelElementType::barcode, 5, 3, 50, 18);
    code.barcode.symbology = "EAN13";
    t.elements = {code};
    const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", "TEA-250G"}}}));
    const QString file = QDir(testenv::outputDir()).filePath(QStringLiteral("label-ean-fallback.png"));
    ASSERT_TRUE(unpack(b).save(file));
    EXPECT_EQ(zbar(file), QStringList{QStringLiteral("CODE-128:TEA-250G")});

    // A wrong check digit is no EAN-13 either.
    const PackedBitmap wrong = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", "8900000000013"}}}));
    ASSERT_TRUE(unpack(wrong).save(file));
    EXPECT_EQ(zbar(file), QStringList{QStringLiteral("CODE-128:8900000000013")});

    // Text zint cannot put in Code 128 either draws nothing.
    const PackedBitmap none = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", "चाय"}}}));
    EXPECT_TRUE(inkBox(none).isNull());
}

// A symbol scans as exactly the item's code; one the symbology would change
// (an added check digit, capitals) prints as Code 128.
TEST(LabelRenderBarcode, CodesScanBackAsThemselves)
{
    struct Case { const char *symbology, *text, *scanned; };
    // Twelve digits would gain a thirteenth in EAN-13: 890000000001 would scan as 8900000000012,
    // so it is printed as Code 128. For EAN-8, 9638507 gives 3 * (9 + 3 + 5 + 7) + 6 + 8 + 0 = 86,
    // hence check digit 4.
    const Case cases[] = {
        {"EAN8", "9638507", "CODE-128:9638507"},     // no check digit of its own
        {"EAN8", "96385074", "EAN-8:96385074"},      // the check digit is given
        {"EAN8", "96385075", "CODE-128:96385075"},   // a wrong one is no EAN-8
        {"EAN13", "036000291452", "CODE-128:036000291452"},
        {"EAN13", "890000000001", "CODE-128:890000000001"},
        {"EAN13", "8900000000012", "EAN-13:8900000000012"},
        {"CODE39", "ab12", "CODE-128:ab12"},         // Code 39 would read "AB12"
        {"CODE39", "Ab12", "CODE-128:Ab12"},
        {"CODE39", "AB-12", "CODE-39:AB-12"},
    };
    LabelTemplate t = sized(60, 25, 1, 2, 203);
    LabelElement code = element("b", LabelElementType::barcode, 5, 3, 50, 18);
    const QString file = QDir(testenv::outputDir()).filePath(QStringLiteral("label-ean.png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.symbology) + " " + c.text);
        code.barcode.symbology = c.symbology;
        t.elements = {code};
        const PackedBitmap b = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", c.text}}}));
        // A failed save ends the test, as the scan would otherwise read the previous case's image
        // from the same file.
        ASSERT_TRUE(unpack(b).save(file));
        EXPECT_EQ(zbar(file), QStringList{QString::fromLatin1(c.scanned)});
    }
}

TEST(LabelRenderBarcode, HumanReadableBandShortensTheBars)
{
    const double s = 203 / 25.4;
    LabelTemplate t = sized(60, 25, 1, 2, 203);
    LabelElement code = element("b", LabelElementType::barcode, 5, 2, 50, 20);
    code.barcode.symbology = "CODE39";
    code.barcode.showText = false;
    t.elements = {code};
    const PackedBitmap bare = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", "ABC123"}}}));
    EXPECT_NEAR(inkBox(bare).height(), 20 * s, 2); // bars fill the box
    t.elements[0].barcode.showText = true;
    const PackedBitmap withText = LabelRaster::packNow(LabelRaster::renderRowImageNow(t, {{{"b", "ABC123"}}}));
    // The bars stop above a band of clamp(0.22 x H, 7, 22) dots.
    const int x = inkBox(withText).left() + 1;
    // Follows one dot column just inside the left edge of the ink, which is taken to be the first
    // bar, and keeps the last black dot found. Text reaching that far left would push the result
    // down into the band.
    int barBottom = -1;
    for (int y = 0; y < withText.height; ++y)
        if (black(withText, x, y)) barBottom = y;
    // The box is 159.8 dots high, 0.22 of it is 35.2, and the clamp cuts the band to 22. The bars
    // therefore end near 175.8 - 22 = 153.8.
    EXPECT_NEAR(barBottom, (2 + 20) * s - 22, 2);
    const QString file = QDir(testenv::outputDir()).filePath(QStringLiteral("label-code39.png"));
    ASSERT_TRUE(unpack(withText).save(file));
    EXPECT_EQ(zbar(file), QStringList{QStringLiteral("CODE-39:ABC123")});
}

// A shelf label: name, prices, EAN-13 and a QR code, three across.
LabelTemplate shelfTemplate()
{
    // Two tests rest on these numbers: the row test on the label, column and gap sizes, and the
    // preview test on the 50 x 30 mm shape and the code element's corner at (3, 11). Changing them
    // means recomputing the expected pixels there.
    LabelTemplate t("shelf", "Shelf 3-up");
    t.widthMm = 50;
    t.heightMm = 30;
    t.columns = 3;
    t.columnGapMm = 3;
    t.dpi = 203;
    LabelElement name = element("name", LabelElementType::text, 2, 1, 46, 5);
    name.binding = LabelBinding::fieldRef("itemName");
    name.font.bold = true;
    name.font.sizePt = 10;
    name.align = "center";
    name.overflow = "ellipsis";
    LabelElement price = element("price", LabelElementType::text, 2, 6, 33, 4);
    price.binding = LabelBinding::compositeRef("MRP {mrp}  Now {sellingPrice}");
    price.font.sizePt = 7;
    LabelElement code = element("code", LabelElementType::barcode, 3, 11, 30, 17);
    code.binding = LabelBinding::fieldRef("barcode");
    code.barcode.symbology = "EAN13";
    LabelElement qr = element("qr", LabelElementType::qr, 37, 12, 12, 12);
    qr.binding = LabelBinding::compositeRef("https://demo.mart/i/{itemCode}");
    LabelElement rule = element("rule", LabelElementType::line, 2, 10.4, 46, 0.3);
    rule.lineWidthMm = 0.2;
    t.elements = {name, price, rule, code, qr};
    return t;
}

DishPojo item(const QString &name, const QString &code, const QString &barcode, const QString &mrp, const QString &price)
{
    DishPojo d;
    d.dishname = name;
    d.prodctNo = code;
    d.barcodeNo = barcode;
    d.mrp = mrp;
    d.price = price;
    return d;
}

TEST(LabelRenderRow, ThreeUpRowScansBack)
{
    const LabelTemplate t = shelfTemplate();
    const std::vector<DishPojo> items = {
        item("Basmati Rice 1kg", "1", "8900000000012", "120", "99"),
        item("White Bread 400g", "10", "8900000000104", "45", "40"),
        item("Loose Tea 250g", "57", RetailBarcode::ean13FromSeed(57), "150", "150"),
    };
    std::vector<LabelTexts> texts;
    for (const DishPojo &d : items) texts.push_back(FieldResolver::resolveAll(t, LabelData::fromItem(d, {})));
    const QImage row = testenv::run(LabelRaster::renderRowImage(t, texts));
    EXPECT_EQ(row.size(), QSize(1248, 240)); // ceil(156 mm x 7.992) = 1247, up to whole bytes
    const QString rowFile = QDir(testenv::outputDir()).filePath(QStringLiteral("label-row-3up.png"));
    ASSERT_TRUE(row.save(rowFile));
    const PackedBitmap packed = testenv::run(LabelRaster::pack(row));
    const QString printed = QDir(testenv::outputDir()).filePath(QStringLiteral("label-row-3up-printed.png"));
    // The scan reads the unpacked dots and not the drawn row, so bars or modules lost when packing
    // to one bit would show.
    ASSERT_TRUE(unpack(packed).save(printed));
    // Sorting puts the EAN-13 lines before the QR codes, whatever their place in the row. The
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(zbar(printed), (QStringList{"EAN-13:2000000000572", "EAN-13:8900000000012", "EAN-13:8900000000104",
                                          "QR-Code:https://demo.mart/i/1", "QR-Code:https://demo.mart/i/10",
                                          "QR-Code:https://demo.mart/i/57"}));
}

TEST(LabelCanvasPainterTest, PreviewAndRepaintRule)
{
    const LabelTemplate t = shelfTemplate();
    const LabelTexts texts = FieldResolver::resolveAll(t, LabelData::fromItem(item("Tea", "5", "8900000000012", "30", "27"), {}));
    QImage img(500, 300, QImage::Format_ARGB32);
    // Starting transparent gives the alpha check its meaning: the middle is opaque only if the
    // painter filled it. That point, (25, 15) mm, lies inside the barcode's box, so its colour is
    // not checked.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        LabelCanvasPainter(&t, &texts, QStringLiteral("code")).paint(p, QSizeF(500, 300));
    }
    ASSERT_TRUE(img.save(QDir(testenv::outputDir()).filePath(QStringLiteral("label-preview.png"))));
    EXPECT_EQ(img.pixelColor(250, 150).alpha(), 255); // filled white
    EXPECT_EQ(img.pixelColor(0, 150), QColor(0xBB, 0xBB, 0xBB)); // the edge
    // The selected element's corner handle, at (3, 11) mm of a 10 px/mm canvas.
    EXPECT_EQ(img.pixelColor(30 - 3, 110 - 3), QColor(0x0F, 0x76, 0x6E));

    const LabelTexts other = texts;
    // The painter compares the template and the texts by address and the selection by value. Equal
    // copies at another address therefore ask for a repaint, while a second painter with the same
    // pointers and selection does not.
    const LabelCanvasPainter a(&t, &texts, QStringLiteral("code"));
    EXPECT_FALSE(a.shouldRepaint(LabelCanvasPainter(&t, &texts, QStringLiteral("code"))));
    EXPECT_TRUE(a.shouldRepaint(LabelCanvasPainter(&t, &texts, std::nullopt)));
    EXPECT_TRUE(a.shouldRepaint(LabelCanvasPainter(&t, &other, QStringLiteral("code")))); // another map object
    const LabelTemplate copy = t;
    EXPECT_TRUE(a.shouldRepaint(LabelCanvasPainter(&copy, &texts, QStringLiteral("code"))));
}

} // namespace
