// The TSPL and ESC/POS byte streams of the label engine.

#include "labels/label_encoders.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Takes just the measures that the header tests vary, and the rest of the template keeps its
// defaults. Five of the arguments in a row are plain lengths, so the compiler will not notice two
// of them swapped.
LabelTemplate sized(double w, double h, int columns, double colGap, double gap, double left, int dpi)
{
    LabelTemplate t;
    t.widthMm = w;
    t.heightMm = h;
    t.columns = columns;
    t.columnGapMm = colGap;
    t.gapMm = gap;
    t.leftOffsetMm = left;
    t.dpi = dpi;
    return t;
}

TEST(TsplHeader, LinesFromTheTemplate)
{
    struct Case { LabelTemplate t; const char *header; };
    // SIZE covers the full row: the label width times the columns, plus the gaps between them. So
    // 3 x 38 + 2 x 2 = 118 mm, and 2 x 62.5 + 1.5 = 126.5 mm. The left offset is given in dots, so
    // the same 2 mm is 16 at 203 dpi and 24 at 300.
    const Case cases[] = {
        {sized(50, 25, 1, 2, 3, 0, 203),
         "SIZE 50 mm, 25 mm\r\nGAP 3 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nDENSITY 8\r\nCLS\r\n"},
        {sized(62.5, 40, 2, 2, 3, 0, 300),
         "SIZE 127 mm, 40 mm\r\nGAP 3 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nDENSITY 8\r\nCLS\r\n"},
        {sized(38, 40.26, 3, 2, 2.5, 2, 203),
         "SIZE 118 mm, 40.3 mm\r\nGAP 2.5 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 16,0\r\nDENSITY 8\r\nCLS\r\n"},
        {sized(50, 25, 1, 2, 3, 2, 300),
         "SIZE 50 mm, 25 mm\r\nGAP 3 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 24,0\r\nDENSITY 8\r\nCLS\r\n"},
        {sized(62.5, 40, 2, 1.5, 3, 0, 300),
         "SIZE 126.5 mm, 40 mm\r\nGAP 3 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nDENSITY 8\r\nCLS\r\n"},
    };
    TsplEncoder enc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(enc.start(c.t), QByteArray(c.header));
    }
    EXPECT_TRUE(enc.end().isEmpty());
}

TEST(TsplHeader, MillimetreAndOffsetNumbers)
{
    struct Case { double mm; const char *text; };
    // A whole number prints bare and any other with one decimal. The choice is made on the value
    // before rounding, which is why 2.04 gives "2.0" and not "2".
    for (const Case c : {Case{50, "50"}, Case{62.5, "62.5"}, Case{40.26, "40.3"}, Case{0, "0"}, Case{2.04, "2.0"}})
        EXPECT_EQ(TsplEncoder::mm(c.mm), c.text);
    // Dots are mm x dpi / 25.4, rounded to the nearest: 2 x 203 / 25.4 = 15.98.
    EXPECT_EQ(TsplEncoder::leftOffsetDots(sized(50, 25, 1, 2, 3, 2, 203)), 16); // 15.98
    EXPECT_EQ(TsplEncoder::leftOffsetDots(sized(50, 25, 1, 2, 3, 2, 300)), 24); // 23.6
}

PackedBitmap row(int w, int h, char fill)
{
    PackedBitmap b;
    b.width = w;
    b.height = h;
    // Rounds up to whole bytes, so 400 dots take 50 bytes and 401 would take 51.
    b.bytesPerRow = (w + 7) / 8;
    b.bits = QByteArray(qsizetype(b.bytesPerRow) * h, fill);
    return b;
}

TEST(TsplRow, BitmapBlockWithInvertedBits)
{
    TsplEncoder enc;
    const QByteArray white = enc.encodeRow(row(400, 200, '\0'));
    const QByteArray head = "CLS\r\nBITMAP 0,0,50,200,0,";
    ASSERT_TRUE(white.startsWith(head));
    ASSERT_TRUE(white.endsWith("\r\nPRINT 1,1\r\n"));
    // 13 is the length of the "\r\nPRINT 1,1\r\n" tail. What stays between head and tail is the
    // bitmap, 50 bytes x 200 rows = 10000.
    const QByteArray data = white.mid(head.size(), white.size() - head.size() - 13);
    EXPECT_EQ(data.size(), 10000);
    EXPECT_EQ(data.count('\xff'), 10000); // white is all 255 in TSPL

    PackedBitmap mixed = row(16, 1, '\0');
    mixed.bits[0] = char(0x81);
    mixed.bits[1] = char(0xff);
    // The length is passed because the data holds a zero byte, at which a plain C string would
    // end. The 37 bytes are 22 of head, 2 of data and 13 of tail. Each data byte is inverted: 81
    // becomes 7e and ff becomes 00.
    EXPECT_EQ(enc.encodeRow(mixed), QByteArray("CLS\r\nBITMAP 0,0,2,1,0,\x7e\x00\r\nPRINT 1,1\r\n", 37));
}

TEST(EscPosRow, RasterBlockAfterInit)
{
    EscPosEncoder enc;
    EXPECT_EQ(enc.start(LabelTemplate()), fromHex("1b 40"));
    EXPECT_TRUE(enc.encodeRow(row(400, 200, '\0')).isEmpty()); // no profile before init
    EXPECT_TRUE(testenv::run(enc.init()));
    const QByteArray b = enc.encodeRow(row(400, 200, '\0'));
    ASSERT_EQ(b.size(), 10 + 10000 + 4);
    // The last four bytes are the size, low byte first: 32 00 is 50 bytes per row and c8 00 is 200
    // rows.
    EXPECT_EQ(hexBytes(b.left(10)), hexBytes(fromHex("1c 2e 1d 76 30 00 32 00 c8 00")));
    EXPECT_EQ(b.mid(10, 10000).count('\0'), 10000); // white is all 0 in ESC/POS
    EXPECT_EQ(hexBytes(b.right(4)), hexBytes(fromHex("1b 4a 18 0c")));
    EXPECT_TRUE(enc.end().isEmpty());

    // Bits go through as packed; sizes are little-endian 16-bit.
    PackedBitmap wide = row(2400, 300, '\0');
    wide.bits[0] = char(0x81);
    const QByteArray w = enc.encodeRow(wide);
    // 2400 dots are 300 bytes, which is 012c in hex and goes out as 2c 01, the same as the 300
    // rows. This size needs both bytes, so a swapped order would show. The eleventh byte is the
    // first of the data, still 81.
    EXPECT_EQ(hexBytes(w.left(11)), hexBytes(fromHex("1c 2e 1d 76 30 00 2c 01 2c 01 81")));
}

TEST(EscPosRow, ProfileThatFailsToLoadGivesNoBytes)
{
    EscPosEncoder enc([] { return std::optional<CapabilityProfile>(); });
    EXPECT_FALSE(testenv::run(enc.init()));
    EXPECT_FALSE(enc.isReady());
    EXPECT_TRUE(enc.encodeRow(row(8, 1, '\0')).isEmpty());
}

TEST(EscPosRow, RowsTheCommandCannotCarryGiveNoBytes)
{
    EscPosEncoder enc;
    // The encoder is made ready first, so the empty results below come from the checks on the row
    // and not from a missing profile.
    testenv::run(enc.init());
    // 70000 bytes per row is above 65535, the most a 16-bit size can hold.
    EXPECT_TRUE(enc.encodeRow(row(8 * 70000, 1, '\0')).isEmpty());
    PackedBitmap broken = row(16, 2, '\0');
    // 16 x 2 dots need 4 bytes and only 3 are left. Sending them would leave the printer waiting
    // for data and taking the next command's bytes as dots.
    broken.bits.chop(1);
    EXPECT_TRUE(enc.encodeRow(broken).isEmpty());
}

} // namespace
