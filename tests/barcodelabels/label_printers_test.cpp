// The TSPL barcode label printer and the ESC/POS price-label printer,
// byte for byte through the capturing raw-printer queue, on the fake clock.

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "labels/barcode_print.h"
#include "model/record_rules.h"
#include "print/escpos_printer.h"
#include "print/printer_info.h"
#include "support/recording_feedback.h"
#include "support/recording_raw_printer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Lets expected bytes be written in readable pairs: "1B 40" becomes two bytes.
QByteArray hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// Both printers send into the recording queue and wait on the manual clock, so a test can read the
// exact bytes and the requested delays without a device or real waiting.
class LabelPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        // The installed clock is a global pointer to a fixture member. TearDown clears it while
        // that member still exists.
        Clock::install(&clock);
    }
    void TearDown() override { Clock::install(nullptr); }

    // Must run before BarcodePrint::init, which takes its printer from this stored record. The
    // device goes in as JSON text inside the record, not as a nested object.
    void useBarcodePrinter()
    {
        PrinterInfo info;
        info.papersize = "80mm";
        info.deviceType = "4";
        USBPrinter p;
        p.name = "Label TSC";
        p.address = "usb://TSC/TTP-244";
        info.device = rec::dump(PrinterInfo::installedDevice(p));
        KeyConst::saveString("barcode_printer_info", info.toText());
    }
    // The ESC/POS counterpart, also needed before init. The address is the one the fake queue
    // lists under the name "Receipt".
    void useEscposPrinter(const char *paper = "58x40")
    {
        EscposPrinter::savePrinterInfo(R"({"address":"usb://Epson/TM-T82","id":0})", paper);
    }
    // A label with all four printable values and one copy. Rows that leave keys out show that
    // missing values take no space.
    static QVariantMap tea()
    {
        return {{"brandName", "SHOP"}, {"item", "Tea"}, {"price", "45.00"}, {"barcode", "2000000001236"}, {"noCopy", 1}};
    }

    ManualClock clock;
    RecordingRawPrinter queue;
    RecordingFeedback feedback;
    QWidget screen;
};

// --- TSPL ---------------------------------------------------------------------------------

TEST_F(LabelPrinterTest, BuiltInLayoutsAreSentOneCommandPerDocument)
{
    useBarcodePrinter();
    BarcodePrint p;
    testenv::run(p.init(&screen));
    // Without a connected printer every row below would fail for the same reason, so the test
    // stops here.
    ASSERT_TRUE(p.isConnected());
    struct Case {
        const char *size;
        QVariantMap values;
        // One string per queue job, in sending order; the closing PRINT carries the number of
        // copies.
        QStringList commands;
    };
    // Every x centres its row on the label's 400 dots (50 mm at 8 dots per mm). "SHOP" at size 2
    // is 4 x 24 = 96 dots wide, so (400 - 96) / 2 = 152. The pipe name is measured before its
    // quote is escaped: 18 characters of 12 dots make 216, which gives 92. Thirteen Code 128
    // characters of 11 modules, plus 35 for start, check and stop, are 178 modules, or 356 dots at
    // 2 per module, which gives 22. Seven characters give 112 modules, 224 dots and 88.
    const std::vector<Case> cases = {
        {"50 x 25", tea(),
         {"SIZE 50.0 mm,25.0 mm\r\n", "GAP 2.0 mm,0 mm\r\n", "CLS\r\n", "REFERENCE 0,0\r\n",
          "TEXT 152, 8, \"B.FNT\", 0, 2 , 2, \"SHOP\" \r\n", "TEXT 182, 61, \"B.FNT\", 0, 1 , 1, \"Tea\" \r\n",
          "TEXT 140, 90, \"B.FNT\", 0, 2 , 2, \"45.00\" \r\n",
          "BARCODE 22,142,\"128M\",56,1,0,2,3,\"2000000001236\" \r\n", "PRINT 1\r\n"}},
        // The tall layout: the rows need 32 mm of the 38, so they start 3 mm down.
        {"50 x 38", tea(),
         {"SIZE 50.0 mm,38.0 mm\r\n", "GAP 2.0 mm,0 mm\r\n", "CLS\r\n", "REFERENCE 0,0\r\n",
          "TEXT 152, 24, \"B.FNT\", 0, 2 , 2, \"SHOP\" \r\n", "TEXT 164, 80, \"B.FNT\", 0, 2 , 2, \"Tea\" \r\n",
          "TEXT 140, 136, \"B.FNT\", 0, 2 , 2, \"45.00\" \r\n",
          "BARCODE 22,192,\"128M\",64,1,0,2,3,\"2000000001236\" \r\n", "PRINT 1\r\n"}},
        // Only the barcode: a 10 mm block centred on 25 mm, 7.5 mm = 60 dots down.
        {"50 x 25", {{"barcode", "2000000000572"}, {"noCopy", 1}},
         {"SIZE 50.0 mm,25.0 mm\r\n", "GAP 2.0 mm,0 mm\r\n", "CLS\r\n", "REFERENCE 0,0\r\n",
          "BARCODE 22,60,\"128M\",56,1,0,2,3,\"2000000000572\" \r\n", "PRINT 1\r\n"}},
        // A "!" would be a control of manual Code 128: the code goes as automatic Code 128.
        {"50 x 25", {{"barcode", "AB!103X"}, {"noCopy", 1}},
         {"SIZE 50.0 mm,25.0 mm\r\n", "GAP 2.0 mm,0 mm\r\n", "CLS\r\n", "REFERENCE 0,0\r\n",
          "BARCODE 88,60,\"128\",56,1,0,2,3,\"AB!103X\" \r\n", "PRINT 1\r\n"}},
        // A quote or a line break in an item name stays inside the TSPL string.
        {"50 x 25", {{"item", "12\" Pipe\r\nPRINT 99"}, {"noCopy", 2}},
         {"SIZE 50.0 mm,25.0 mm\r\n", "GAP 2.0 mm,0 mm\r\n", "CLS\r\n", "REFERENCE 0,0\r\n",
          "TEXT 92, 88, \"B.FNT\", 0, 1 , 1, \"12\\[\"] Pipe  PRINT 99\" \r\n", "PRINT 2\r\n"}},
    };
    for (const Case &c : cases) {
        // One BarcodePrint serves all rows. The queue has to be emptied between them, while values
        // left from an earlier row must not show up in a later one: the barcode-only row follows
        // two full labels.
        queue.jobs.clear();
        testenv::run(p.setData(c.values, c.size, 1, std::nullopt));
        EXPECT_EQ(queue.texts(), c.commands) << c.size;
    }
    // After each job: 1500 ms per copy and 500 more.
    EXPECT_EQ(clock.requested().back(), 3500ms);
}

TEST_F(LabelPrinterTest, ThreeAcrossRepeatsEveryRowOneLabelFurtherAndNarrowsTheBars)
{
    useBarcodePrinter();
    BarcodePrint p;
    testenv::run(p.init(&screen));
    // Three labels of 34 mm with two gaps of 2 mm make the 106 mm sent as the width.
    testenv::run(p.setData(tea(), "34 x 25", 3, std::nullopt));
    const QStringList t = queue.texts();
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.front(), "SIZE 106.0 mm,25.0 mm\r\n");
    // 34 mm is 272 dots and the gap 16, so each column starts 288 dots after the one before.
    EXPECT_EQ(p.labelWidthDots, 272);
    EXPECT_EQ(p.columnGapDots, 16);
    // The 13-character code has 178 modules. At 2 dots each it would take 356 dots, more than the
    // 272 of one label, so the bars drop to 1 dot.
    EXPECT_EQ(p.narrowDots, 1);
    QStringList barcodes = t.filter("BARCODE");
    // The three entries are indexed below, so a missing column must stop the test here.
    ASSERT_EQ(barcodes.size(), 3);
    // Columns start at 0, 288 and 576 dots.
    const int x0 = barcodes[0].section(' ', 1).section(',', 0, 0).toInt();
    // The first section drops the word BARCODE, the second keeps the text up to the first comma,
    // which is x.
    EXPECT_EQ(barcodes[1].section(' ', 1).section(',', 0, 0).toInt(), x0 + 288);
    EXPECT_EQ(barcodes[2].section(' ', 1).section(',', 0, 0).toInt(), x0 + 576);
}

TEST_F(LabelPrinterTest, ItemWrapsIntoTwoLinesAndOddSizesFallBack)
{
    // At size 2 a character takes 24 dots, so 376 dots hold 15. "Basmati Rice" is 12 characters
    // and adding "Premium" would make 20, so the line breaks there. After the second line the
    // remaining words are dropped.
    EXPECT_EQ(BarcodePrint::wrapToWidth("Basmati Rice Premium Long Grain 5kg", 376, 2),
              (QStringList{"Basmati Rice", "Premium Long"}));
    // A single word longer than the line is cut to its first 15 characters, and the rest does not
    // move to a second line.
    EXPECT_EQ(BarcodePrint::wrapToWidth("Supercalifragilistic", 376, 2), QStringList{"Supercalifragil"});
    // A width below one character cannot be wrapped to, so the text comes back whole.
    EXPECT_EQ(BarcodePrint::wrapToWidth("Tea", 5, 1), QStringList{"Tea"});
    BarcodePrint p;
    p.item.clear();
    // Asked for a template size without a template and for zero columns, the layout falls back to
    // 50 x 25 and one column.
    const QStringList prnNoTemplate = p.buildCommands("prn", 0);
    EXPECT_EQ(prnNoTemplate.front(), "SIZE 50.0 mm,25.0 mm\r\n");
    EXPECT_EQ(p.columns, 1);
}

// A price is printed whole: in a smaller size of its font, then in the
// small font, then over more rows; a name may still lose its end.
TEST_F(LabelPrinterTest, APriceIsNeverCutToTheLabelsWidth)
{
    // The parts of a TEXT command that show how a value was made to fit: font, content and width
    // multiplier.
    struct Text {
        QString font, content;
        int mul;
    };
    const auto texts = [](const QStringList &commands) {
        std::vector<Text> out;
        // The groups are font, width multiplier and content. SIZE, BARCODE and the other commands
        // do not match and are skipped, which leaves the printed rows in order.
        static const QRegularExpression re(QStringLiteral("^TEXT \\d+, \\d+, \"([^\"]+)\", 0, (\\d) , \\d, \"(.*)\" \r\n$"));
        for (const QString &c : commands)
            if (const QRegularExpressionMatch m = re.match(c); m.hasMatch())
                out.push_back({m.captured(1), m.captured(3), m.captured(2).toInt()});
        return out;
    };
    struct Case {
        const char *size, *price;
        std::vector<Text> priceRows; // the rows after the item's
    };
    // The steps follow from the character widths. At 176 dots "45.00" fits at size 2, the 8
    // characters of "10999.99" need size 1, and that holds 14. Sixteen characters go to the small
    // font, whose 8-dot characters allow 22 per row. The 26-character amount therefore splits into
    // 22 and the last 4, ".125".
    const std::vector<Case> cases = {
        // 25 mm at 203 dpi: 176 dots across, 7 characters at the price's size 2.
        {"25 x 25", "45.00", {{"B.FNT", "45.00", 2}}},
        {"25 x 25", "10999.99", {{"B.FNT", "10999.99", 1}}},
        {"25 x 25", "1234.125", {{"B.FNT", "1234.125", 1}}},
        {"25 x 25", "123456789012.125", {{"3.EFT", "123456789012.125", 1}}},
        {"25 x 25", "1234567890123456789012.125", {{"3.EFT", "1234567890123456789012", 1}, {"3.EFT", ".125", 1}}},
        // 50 mm: 376 dots, 10 characters at size 3; 15 at 2.
        {"50 x 50", "1234567.125", {{"B.FNT", "1234567.125", 2}}},
        {"50 x 25", "1234567890123.125", {{"B.FNT", "1234567890123.125", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.price);
        // A new object per row, used without init: buildCommands needs neither a printer nor the
        // queue.
        BarcodePrint p;
        // With no brand name the first text row is the item, which the check on got.front() relies
        // on.
        p.brandName.clear();
        p.item = QStringLiteral("Basmati Rice Premium Long Grain Extra Aged 5kg");
        p.price = QString::fromLatin1(c.price);
        const std::vector<Text> got = texts(p.buildCommands(c.size, 1));
        // Makes sure there is an item row besides the price rows; the iterator arithmetic below
        // would otherwise step before the start.
        ASSERT_GE(got.size(), 1 + c.priceRows.size());
        // The short sizes cut the name to the width.
        if (BarcodePrint::isSmallSize(c.size)) EXPECT_LT(got.front().content.size(), p.item.size());
        // The price is the last text printed, so its rows are taken from the end, however many
        // rows the item needed.
        const std::vector<Text> rows(got.end() - std::ptrdiff_t(c.priceRows.size()), got.end());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].font, c.priceRows[i].font) << i;
            EXPECT_EQ(rows[i].content, c.priceRows[i].content) << i;
            EXPECT_EQ(rows[i].mul, c.priceRows[i].mul) << i;
        }
    }
    // The MRP and saving of the tall sizes are amounts too.
    BarcodePrint p;
    p.dpi = 100; // 50 mm: 185 dots inside the margins, 23 small characters
    // "MRP Rs " and the 15 digits with their point fill exactly 23 characters, so "125" moves to
    // the next row. The saving also breaks after its point, leaving "5".
    p.mrp = QStringLiteral("MRP Rs 123456789012345.125");
    p.saving = QStringLiteral("Save Rs 12345678901234.5");
    const QString all = p.buildCommands("50 x 50", 1).join(QString());
    // Each piece is looked for with its opening and closing quote, so "5" has to be a row of its
    // own and cannot match inside a longer amount.
    for (const char *row : {"MRP Rs 123456789012345.", "125", "Save Rs 12345678901234.", "5"})
        EXPECT_TRUE(all.contains(QStringLiteral("\"%1\" \r\n").arg(QLatin1String(row)))) << row;
}

TEST_F(LabelPrinterTest, PrnTemplateIsFilledInCascadeAndSentAsOneDocument)
{
    useBarcodePrinter();
    // The test writes its template into the folder the printer reads from, creating that folder if
    // needed.
    QDir().mkpath(BarcodePrint::templateFolder());
    QFile f(QDir(BarcodePrint::templateFolder()).filePath("shelf.prn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A{{STORE_NAME}}B{{copies}}");
    // Closing flushes the text to disk before setData reads the file.
    f.close();
    BarcodePrint p;
    testenv::run(p.init(&screen));
    // A value holding a later placeholder is filled in turn.
    testenv::run(p.setData({{"brandName", "X{{copies}}"}, {"noCopy", 3}}, "prn", 1, QString("/elsewhere/shelf.prn")));
    // The folder of the given path is ignored: "/elsewhere/shelf.prn" finds shelf.prn in the
    // template folder. Unlike the built-in layouts, the filled template goes out as a single job.
    ASSERT_EQ(queue.jobs.size(), 1u);
    // STORE_NAME is replaced first, giving "AX{{copies}}B{{copies}}"; the copies step then fills
    // both places with 3. A line end is added after the template's text.
    EXPECT_EQ(queue.jobs[0].bytes, QByteArray("AX3B3\r\n"));
    // Three copies at 1500 ms and 500 more.
    EXPECT_EQ(clock.requested().back(), 5000ms);
    // A missing template sends nothing.
    testenv::run(p.setData({{"noCopy", 1}}, "prn", 1, QString("gone.prn")));
    EXPECT_EQ(queue.jobs.size(), 1u);
}

TEST_F(LabelPrinterTest, JobsRunOneAtATimeAndCopiesAreAtLeastOne)
{
    useBarcodePrinter();
    // The wait after a job now stays pending until the test moves the clock, which holds the first
    // job open while the second is queued.
    clock.setAutoAdvance(false);
    BarcodePrint p;
    testenv::run(p.init(&screen));
    // Neither task is awaited yet. Both run on the same object, whose fields hold the values of
    // the label being printed, so overlapping jobs would mix them.
    auto first = p.setData(tea(), "50 x 25", 1, std::nullopt);
    auto second = p.setData({{"item", "Milk"}, {"noCopy", 0}}, "50 x 25", 1, std::nullopt);
    QCoreApplication::processEvents();
    // The first job waits for its labels; the second has not touched the values.
    EXPECT_EQ(queue.texts().filter("Milk").size(), 0);
    EXPECT_EQ(p.item, "Tea");
    // One copy needs 1500 + 500 = 2000 ms, exactly what ends the first job's wait. The second then
    // starts through the event loop, hence the waitUntil.
    clock.advance(2000ms);
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.texts().filter("Milk").size() == 1; }));
    // The second label has no brand name, and the one from the first job is not carried into it.
    EXPECT_EQ(queue.texts().filter("SHOP").size(), 1);
    EXPECT_EQ(queue.texts().back(), "PRINT 1\r\n"); // "0" copies print one
    // Ends the second job's wait, which is also 2000 ms because zero copies count as one. Without
    // this step the runs below would not finish.
    clock.advance(2000ms);
    testenv::run(std::move(first));
    testenv::run(std::move(second));
}

TEST_F(LabelPrinterTest, WithoutAPrinterNothingIsSentAndTheMessageShows)
{
    // No printer record is stored in this test, so init finds nothing to connect to.
    BarcodePrint p;
    testenv::run(p.init(&screen));
    EXPECT_FALSE(p.isConnected());
    testenv::run(p.setData(tea(), "50 x 25", 1, std::nullopt));
    EscposPrinter e;
    testenv::run(e.init(&screen));
    testenv::run(e.setData({{"item", "Tea"}}, "58x40"));
    EXPECT_TRUE(queue.jobs.empty());
    const QString msg = AppLocalizations::instance().translate("select_installed_printer");
    // Two messages in total over both init calls and both print calls.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{msg, msg}));
}

// --- ESC/POS ------------------------------------------------------------------------------

TEST_F(LabelPrinterTest, EscposJobsAreByteExact)
{
    struct Case {
        const char *name;
        EscposLabelContent content;
        const char *size;
        QByteArray bytes;
    };
    // The contents are set up first because several rows share them; fields left unset print no
    // row.
    EscposLabelContent worked;
    worked.brandName = "B";
    worked.item = "I";
    worked.price = "P";
    worked.barcode = "12345678";
    EscposLabelContent itemAndCode;
    itemAndCode.item = "I";
    itemAndCode.barcode = "12345678";
    // The two dates are separated by two blanks; they come out as two rows, and those blanks
    // appear in neither.
    EscposLabelContent twoLines;
    twoLines.extracomment = "MFG: 01/02/24  EXP: 01/08/24";
    const QByteArray head = hex("1B 40");
    // Bold (1B 45 01) is sent once and stays on for the following rows, while the size (1D 21) is
    // sent again where it changes.
    const QByteArray brand = hex("1B 24 00 00 1B 61 31 1B 45 01 1D 21 11 1C 2E") + "B\n";
    // The Code 128 data opens with code set B.
    const QByteArray codeAfterBold = hex("1B 45 00 1D 21 00 1C 2E 1D 48 02 1D 68 32 1D 6B 49 0A") + "{B12345678";
    // No row before this barcode was printed large, so the 1D 21 00 that returns to normal size is
    // absent. The length byte 0A is 10: the two characters of "{B" and the eight digits.
    const QByteArray codeAfterItem = hex("1B 45 00 1C 2E 1D 48 02 1D 68 32 1D 6B 49 0A") + "{B12345678";
    EscposLabelContent brace;
    brace.barcode = "A{1";
    // Label sizes end with a feed over what is left of the label, then 0C. For 58x40 the remaining
    // 86 dots are hex 56. A feed takes one byte, so the 478 dots of the 100x75 label are split
    // into 255 (FF) and 223 (DF). The "80mm" and "58mm" rolls have no label height and end with
    // one fixed tail. In the brace row the length byte is 06 because the doubled brace counts:
    // "{BA{{1" is six characters.
    const std::vector<Case> cases = {
        // 8 + 56 + 30 + 56 + 84 = 234 dots of 320: 86 fed.
        {"58x40 worked example", worked, "58x40",
         head + brand + hex("1B 24 00 00 1D 21 00 1C 2E") + "I\n" + hex("1B 24 00 00 1D 21 11 1C 2E") + "P\n" +
             codeAfterBold + hex("1B 4A 56 0C")},
        // 8 + 30 + 84 = 122 dots of 240: 118 fed.
        {"label feed", itemAndCode, "58x30",
         head + hex("1B 24 00 00 1B 61 31 1B 45 01 1C 2E") + "I\n" + codeAfterItem + hex("1B 4A 76 0C")},
        // 478 dots: one full feed and the rest.
        {"long feed", itemAndCode, "100x75",
         head + hex("1B 24 00 00 1B 61 31 1B 45 01 1C 2E") + "I\n" + codeAfterItem + hex("1B 4A FF 1B 4A DF 0C")},
        {"receipt", itemAndCode, "80mm",
         head + hex("1B 24 00 00 1B 61 31 1B 45 01 1C 2E") + "I\n" + codeAfterItem + hex("1B 64 01 0A 0A 0A 0A 0A 1D 56 30")},
        // A "{" of the code is written twice.
        {"brace in the code", brace, "80mm",
         head + hex("1B 61 31 1C 2E 1D 48 02 1D 68 32 1D 6B 49 06") + "{BA{{1" +
             hex("1B 64 01 0A 0A 0A 0A 0A 1D 56 30")},
        // Two comment lines; no barcode.
        {"comment lines", twoLines, "58mm",
         head + hex("1B 24 00 00 1B 61 31 1C 2E") + "MFG: 01/02/24\n" + hex("1B 24 00 00 1C 2E") + "EXP: 01/08/24\n" +
             hex("1B 64 01 0A 0A 0A 0A 0A 1D 56 30")},
    };
    // Both sides are turned into spaced hex so that a failure prints readable bytes.
    for (const Case &c : cases) EXPECT_EQ(EscposPrinter::buildBytes(c.content, c.size).toHex(' '), c.bytes.toHex(' ')) << c.name;

    // A one-character barcode is left out; the rest stands.
    EscposLabelContent shortCode;
    shortCode.barcode = "7";
    // With nothing printed only the starting 8 dots are used: 25 mm is 200 dots, leaving 192, hex
    // C0.
    EXPECT_EQ(EscposPrinter::buildBytes(shortCode, "58x25").toHex(' '), (head + hex("1B 4A C0 0C")).toHex(' '));
}

TEST_F(LabelPrinterTest, EscposTextIsLatin1WithPlainMarks)
{
    // The accented letter becomes the single byte e9, while the curly apostrophe and the bullet,
    // which Latin-1 lacks, become a plain apostrophe and a full stop.
    EXPECT_EQ(EscposPrinter::latin1(QString::fromUtf8("Caf\u00e9\u2019s \u2022")).toHex(' '), QByteArray("43 61 66 e9 27 73 20 2e"));
    // These characters do exist in Latin-1 but are still replaced by plain marks: a quote, a blank
    // and an apostrophe.
    EXPECT_EQ(EscposPrinter::latin1(QString::fromUtf8("\u00bbA\u00a0\u00b4")), QByteArray("\"A '"));
    // A character Latin-1 has not is replaced; the label still prints.
    EXPECT_EQ(EscposPrinter::latin1(QString::fromUtf8("\u20b9 50 \u0928")), QByteArray("? 50 ?"));
}

// Latin-1 text with every byte kept, NULs too.
template <size_t N>
QString raw(const char (&s)[N])
{
    // The explicit length keeps NUL bytes inside the text, where a plain C string would end. N - 1
    // leaves out the NUL that closes the literal.
    return QString::fromLatin1(s, qsizetype(N - 1));
}

TEST_F(LabelPrinterTest, EscposControlCharactersInATextPrintAsBlanks)
{
    useEscposPrinter();
    EscposPrinter e;
    testenv::run(e.init(&screen));
    ASSERT_TRUE(e.isConnected());
    struct Case {
        const char *what;
        QString name;
        // Each control byte becomes one blank and the printable bytes around it stay. The drawer
        // kick is ESC, p, 00 and 19, so it prints as a blank, "p" and two blanks.
        const char *printed;
    };
    const Case cases[] = {
        {"reset (ESC @)", raw("Tea\x1b\x40X"), "Tea @X"},
        {"full cut (GS V 0)", raw("Tea\x1d\x56\x00X"), "Tea V X"},
        {"drawer kick (ESC p)", raw("Tea\x1b\x70\x00\x19X"), "Tea p  X"},
        {"real-time pulse (DLE DC4)", raw("Tea\x10\x14\x01\x00\x05X"), "Tea     X"},
        {"a line feed and a tab", raw("Tea\nMilk\tX"), "Tea Milk X"},
        {"DEL", raw("Tea\x7fX"), "Tea X"},
        {"C1 controls (CSI, NEL)", raw("Tea\x9b\x85X"), "Tea  X"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        queue.jobs.clear();
        // The same text goes in as brand name and as item, so both fields are covered by one job.
        testenv::run(e.setData({{"brandName", c.name}, {"item", c.name}, {"barcode", "12345678"}}, "58x40"));
        ASSERT_EQ(queue.jobs.size(), 1u);
        // The expected job is built from the text with its blanks already in place. Both sides
        // share buildBytes, so a difference points to how setData handles the control characters
        // and not to the label's layout.
        EscposLabelContent plain;
        plain.brandName = QString::fromLatin1(c.printed);
        plain.item = plain.brandName;
        plain.barcode = "12345678";
        EXPECT_EQ(queue.jobs[0].bytes.toHex(' '), EscposPrinter::buildBytes(plain, "58x40").toHex(' '));
    }
    // Latin-1 letters above the controls are still themselves.
    EXPECT_EQ(EscposPrinter::latin1(QString::fromUtf8("\u00a1\u00e9\u00ff")), QByteArray("\xa1\xe9\xff"));
}

TEST_F(LabelPrinterTest, EscposCopiesAreSeparateJobs300MsApart)
{
    useEscposPrinter();
    EscposPrinter e;
    testenv::run(e.init(&screen));
    ASSERT_TRUE(e.isConnected());
    EXPECT_EQ(e.selected().name, "Receipt"); // the saved address
    // The copies are whole jobs of their own, unlike the TSPL labels, where PRINT carries the
    // count.
    testenv::run(e.setData({{"item", "Tea"}, {"barcode", "12345678"}, {"noCopy", 3}}, "58x40"));
    ASSERT_EQ(queue.jobs.size(), 3u);
    EXPECT_EQ(queue.jobs[0].bytes, queue.jobs[2].bytes);
    // Two waits for three copies: the delay lies between jobs and none follows the last.
    EXPECT_EQ(clock.requested(), (std::vector<std::chrono::milliseconds>{300ms, 300ms}));
    queue.jobs.clear();
    // No "noCopy": one copy; "0": one copy too, not a silent nothing.
    testenv::run(e.setData({{"item", "Tea"}}, "58x40"));
    testenv::run(e.setData({{"item", "Tea"}, {"noCopy", 0}}, "58x40"));
    EXPECT_EQ(queue.jobs.size(), 2u);
    // The test print: the sample with the caller's comment.
    queue.jobs.clear();
    // The comment is kept in the printer object and joins the sample label when demoData prints
    // it.
    e.setExtraComment("MFG: 01/02/24");
    testenv::run(e.demoData("58mm"));
    ASSERT_EQ(queue.jobs.size(), 1u);
    EXPECT_TRUE(queue.jobs[0].bytes.contains("MFG: 01/02/24\n"));
    EXPECT_TRUE(queue.jobs[0].bytes.contains(EscposLabelContent::sample().item.toLatin1()));
}

TEST_F(LabelPrinterTest, EscposPrinterChoiceIsStoredWithTheScreensSize)
{
    EscposPrinter e;
    USBPrinter p;
    p.name = "Receipt";
    p.address = "usb://Epson/TM-T82";
    EXPECT_TRUE(e.connectWindowsInstalled(p, "58x40"));
    // The device text and the paper size are stored together, because both are read back from this
    // one record.
    EscposPrinter::savePrinterInfo(EscposPrinter::deviceText(p), "58x40");
    // The device is a JSON string inside the record, which is why its quotes are escaped. Code
    // that reads it has to parse twice.
    EXPECT_EQ(KeyConst::retriveString("escpos_printer_info"),
              R"({"deviceType":"installed","papersize":"58x40","device":"{\"address\":\"usb://Epson/TM-T82\",\"id\":0}"})");
    EXPECT_EQ(EscposPrinter::savedPaperSize(), "58x40");
    // The saved printer is gone: the first installed one is used.
    EscposPrinter::savePrinterInfo(R"({"address":"usb://gone","id":0})", "80mm");
    // A new object, so its choice comes from the stored record and the installed printers and not
    // from the connection made above.
    EscposPrinter again;
    testenv::run(again.init(&screen));
    // No installed printer has the stored address, so the first one in the fake queue's list is
    // taken.
    EXPECT_EQ(again.selected().name, "Label TSC");
}

} // namespace
