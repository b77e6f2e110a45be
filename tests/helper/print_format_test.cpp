// Amount formatting, the tax split, receipt text layout, the payment QR
// images and the card-terminal block.

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "provider/place_order_provider.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Readable QString values in failure messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Lets the expected lines state their padding as a number, so column widths can be added up from
// the code.
QString rep(char c, int n) { return QString(n, QLatin1Char(c)); }

// A billing-settings model loaded from the settings table, as the app has it.
std::unique_ptr<PlaceOrderProvider> providerWith(const char *dval, bool noDecimal)
{
    // Both keys must be stored before getConfig() runs, because the model takes its values from
    // the store at that point.
    KeyConst::saveString("dval", QString::fromLatin1(dval));
    KeyConst::saveVal("no_decimal", noDecimal);
    auto p = std::make_unique<PlaceOrderProvider>();
    testenv::run(p->getConfig());
    // The caller must keep the result alive while formatting: PrintFormat is not handed the model,
    // and current() is expected to be null when no model exists.
    return p;
}

// dval is the number of decimals as stored text. noDecimal drops a fraction that is all zeros, so
// 7.00 becomes 7, but 7.05 keeps both decimals and 12.5 is still filled up to 12.50.
struct FormatCase {
    const char *dval;
    bool noDecimal;
    const char *in;
    const char *out;
};

// Text that is not a number comes back unchanged, blanks around a number are ignored, and rounding
// may carry into a new digit, as 99.999 does in becoming 100.00.
TEST(PrintFormatAmounts, SetFormat)
{
    QObject screen;
    const FormatCase cases[] = {
        {"2", false, "5", "5.00"},
        {"2", false, "0.125", "0.13"},    // exact half: away from zero
        {"2", false, "2.675", "2.67"},    // 2.67499999... in binary
        {"2", false, "1.005", "1.00"},
        {"2", false, "12.5", "12.50"},
        {"2", false, "-0.125", "-0.13"},
        {"2", false, "99.999", "100.00"},
        {"2", false, " 7.1 ", "7.10"},
        {"2", false, "abc", "abc"},
        {"2", false, "", ""},
        {"3", false, "2.0005", "2.001"},
        {"0", false, "2.5", "3"},
        {"2", true, "7", "7"},
        {"2", true, "7.00", "7"},
        {"2", true, "7.05", "7.05"},
        {"2", true, "12.5", "12.50"},
        {"2", true, "1e3", "1e3"}, // no point: left as it is
        {"3", true, "7.0", "7"},
    };
    for (const auto &c : cases) {
        // Built anew for each case because the settings are loaded once, inside providerWith().
        auto provider = providerWith(c.dval, c.noDecimal);
        PrintFormat pf(&screen);
        EXPECT_EQ(pf.setFormat(c.in), c.out) << c.dval << " " << c.noDecimal << " '" << c.in << "'";
    }
}

// A screen opened where no billing settings were loaded (the outlet admin
// dashboard makes none) formats amounts from the stored settings, as the till does.
TEST(PrintFormatAmounts, WithoutBillingSettingsTheStoredOnes)
{
    // A model left alive by another test would supply its own settings and hide the path under
    // test, so its absence is checked first.
    ASSERT_EQ(PlaceOrderProvider::current(), nullptr);
    QObject screen;
    const FormatCase cases[] = {
        {"3", false, "1.125", "1.125"}, {"3", false, "7", "7.000"}, {"0", false, "2.5", "3"},
        {"3", true, "7.00", "7"},       {"3", true, "7.5", "7.500"}, {"x", false, "1.125", "1.13"}, // unreadable: 2
    };
    for (const auto &c : cases) {
        KeyConst::saveString("dval", QString::fromLatin1(c.dval));
        KeyConst::saveVal("no_decimal", c.noDecimal);
        EXPECT_EQ(PrintFormat(&screen).setFormat(c.in), c.out) << c.dval << " " << c.noDecimal << " '" << c.in << "'";
    }
}

// The formatter outlives its screen here. While the screen exists the stored 3 decimals and zero
// dropping apply. Once it is destroyed both are ignored, although the model is still alive, so
// 7.00 stays 7.00 and 7.1 becomes 7.10.
TEST(PrintFormatAmounts, GoneScreenUsesTwoDecimals)
{
    auto provider = providerWith("3", true);
    auto screen = std::make_unique<QObject>();
    PrintFormat pf(screen.get());
    EXPECT_EQ(pf.setFormat("7.00"), "7");
    EXPECT_EQ(pf.setFormat("7.1"), "7.100");
    screen.reset();
    EXPECT_EQ(pf.setFormat("7.00"), "7.00");
    EXPECT_EQ(pf.setFormat("7.1"), "7.10");
}

// Halves go away from zero, but only those that are exact in binary. 0.125 is exact and gives
// 0.13, while 9.995 and 0.045 are stored slightly below the half and round down.
TEST(PrintFormatAmounts, FixedUsesExactBinaryValue)
{
    struct Case { double v; int d; const char *out; };
    const Case cases[] = {
        {2.675, 2, "2.67"}, {0.125, 2, "0.13"}, {0.5, 0, "1"}, {-2.5, 0, "-3"}, {1.5, 0, "2"},
        {9.995, 2, "9.99"}, {0.045, 2, "0.04"}, {1234567.891, 2, "1234567.89"}, {0, 2, "0.00"},
        {999.9999, 2, "1000.00"}, {1e-9, 3, "0.000"}, {123.0, 0, "123"},
    };
    for (const auto &c : cases) { EXPECT_EQ(PrintFormat::fixed(c.v, c.d), c.out) << c.v; }
    // Not a number has a fixed spelling, whatever the number of decimals.
    EXPECT_EQ(PrintFormat::fixed(std::nan(""), 2), "NaN");
}

// A weight with a fraction gets three decimals and a whole one gets none, so 2.0 prints as 2.
// Rounding follows the binary value as above: 1.2345 lies just under the half and gives 1.234.
TEST(PrintFormatAmounts, WeightFormat)
{
    PrintFormat pf(nullptr);
    const std::pair<const char *, const char *> cases[] = {
        {"0.5", "0.500"}, {"1.25", "1.250"}, {"3", "3"}, {"2.0", "2"}, {"1.2345", "1.234"}, {"1.2346", "1.235"}, {"kg", "kg"}, {"", ""},
    };
    for (const auto &[in, out] : cases) { EXPECT_EQ(pf.setWeightFormat(in), out) << in; }
}

TEST(PrintFormatAmounts, PriceCal)
{
    struct Case { const char *type; double rate, price, calPrice, withoutTax, tax; };
    // Type 1 takes the tax out of the price: 118 / 1.18 = 100, leaving 18. Type 0 adds it on top:
    // 100 + 18 = 118. An empty type leaves the price untaxed, and type 2 yields zeros throughout.
    const Case cases[] = {
        {"1", 18, 118, 118, 100, 18},
        {"0", 18, 100, 118, 100, 18},
        {"", 18, 100, 100, 100, 0},
        {"2", 18, 100, 0, 0, 0},
        {"1", 0, 50, 50, 50, 0},
    };
    for (const auto &c : cases) {
        const auto m = PrintFormat::priceCal(c.type, c.rate, c.price);
        // A tolerance is needed because dividing by a factor such as 1.18 is not exact in binary.
        EXPECT_NEAR(m.value("cal_price"), c.calPrice, 1e-9) << c.type;
        EXPECT_NEAR(m.value("cal_price_without_tax"), c.withoutTax, 1e-9) << c.type;
        EXPECT_NEAR(m.value("cal_tax"), c.tax, 1e-9) << c.type;
        // value() returns 0 for an absent key, so the zero row would pass even with an empty map.
        // The size shows that the three entries are really there.
        EXPECT_EQ(m.size(), 3);
    }
}

// --- receipt text ---------------------------------------------------------------

TEST(PrintFormatText, PaperTables)
{
    PrintFormat pf(nullptr);
    // The width before setPaperSize() is called, which is also what an unknown paper name selects.
    EXPECT_EQ(pf.lineChars, 37);
    struct Case { const char *paper; int chars, dots; EscPaper esc; };
    // The characters per line do not follow from the dots: 79mm and 80mm share 576 dots but hold
    // 41 and 48 characters. Names not in the table fall back to 37 characters, 576 dots and the
    // 80mm class.
    const Case cases[] = {
        {"58mm", 30, 384, EscPaper::mm58}, {"72mm", 42, 512, EscPaper::mm80}, {"79mm", 41, 576, EscPaper::mm80},
        {"80mm", 48, 576, EscPaper::mm80}, {"A4", 37, 576, EscPaper::mm80}, {"", 37, 576, EscPaper::mm80},
    };
    for (const auto &c : cases) {
        pf.setPaperSize(c.paper);
        EXPECT_EQ(pf.lineChars, c.chars) << c.paper;
        EXPECT_EQ(PrintFormat::dotsFor(c.paper), c.dots) << c.paper;
        EXPECT_EQ(PrintFormat::escPaper(c.paper), c.esc) << c.paper;
        // The divider has just two lengths, so 80mm paper with its 48 characters still gets 40
        // dashes.
        EXPECT_EQ(pf.divider(), rep('-', c.chars == 30 ? 30 : 40)) << c.paper;
    }
}

// Text longer than the width is cut at its end whatever the alignment. When centring leaves an odd
// number of blanks the extra one goes to the left: 3 spare blanks become 2 before and 1 after.
TEST(PrintFormatText, SetLengthAndSplit)
{
    EXPECT_EQ(PrintFormat::setLength("abc", 6, "left"), "abc   ");
    EXPECT_EQ(PrintFormat::setLength("abc", 6, "right"), "   abc");
    EXPECT_EQ(PrintFormat::setLength("abc", 6, "center"), "  abc ");
    EXPECT_EQ(PrintFormat::setLength("abc", 7, "center"), "  abc  ");
    for (const char *a : {"left", "right", "center"}) { EXPECT_EQ(PrintFormat::setLength("abc", 2, a), "ab"); }
    EXPECT_EQ(PrintFormat::setLength("abc", 3, "center"), "abc");

    // Pieces cut at the full width carry no blank. The piece that ends a word does, hence the 20
    // characters plus one.
    const QStringList one = PrintFormat::splitTxt(rep('x', 80), 30);
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[0], rep('x', 30));
    EXPECT_EQ(one[1], rep('x', 30));
    EXPECT_EQ(one[2], rep('x', 20) + " ");
    // The blank after a word counts towards the width: "tikka masala " would be 13 characters, so
    // masala moves down, whereas "masala with " is exactly 12 and fits.
    EXPECT_EQ(PrintFormat::splitTxt("Chicken tikka masala with rice", 12),
              (QStringList{"Chicken ", "tikka ", "masala with ", "rice "}));
    // A long word joins a short last line before it is cut.
    EXPECT_EQ(PrintFormat::splitTxt("ab cdefghijklmn", 6), (QStringList{"ab  cd", "efghij", "klmn "}));
    // Two spaces make an empty word, which is a single space.
    EXPECT_EQ(PrintFormat::splitTxt("a  b", 10), (QStringList{"a  b "}));
}

// On the default 37 characters a label and figure that fit are spread to the edges: 5 + 26 + 6 =
// 37. When a label within the line leaves too little room, the figure moves to the next line and
// starts at the left.
TEST(PrintFormatText, PadLine2)
{
    PrintFormat pf(nullptr);
    EXPECT_EQ(pf.padLine2("Total", "150.00"), "Total" + rep(' ', 26) + "150.00");
    EXPECT_EQ(pf.padLine2(rep('L', 35), "150.00"), rep('L', 35) + "\n150.00");
    EXPECT_EQ(pf.padLine2("Total", ""), "Total");
    EXPECT_EQ(pf.padLine2("", "150.00"), "150.00");
    // A label longer than the line is wrapped and keeps its amount.
    EXPECT_EQ(pf.padLine2(rep('L', 40), "150.00"), rep('L', 37) + "\nLLL" + rep(' ', 28) + "150.00");
    // The label fills two lines exactly, leaving nothing to share a line with, so the amount
    // stands alone at the right: 33 + 4 = 37.
    EXPECT_EQ(pf.padLine2(rep('L', 74), "9.00"), rep('L', 37) + "\n" + rep('L', 37) + "\n" + rep(' ', 33) + "9.00");
    EXPECT_EQ(pf.padLine2("Grand Total (incl. all taxes and charges)", "461.00"),
              "Grand Total (incl. all taxes and\ncharges)" + rep(' ', 23) + "461.00");
    // The last piece is 34 characters long, and 34 + 6 exceeds 37. After a wrapped label the
    // separate amount line is right-aligned, unlike the one after a label that was not wrapped.
    EXPECT_EQ(pf.padLine2(rep('L', 38) + " " + rep('W', 32), "461.00"),
              rep('L', 37) + "\nL " + rep('W', 32) + "\n" + rep(' ', 31) + "461.00");
    // Without a figure the last piece is centred: 19 characters leave 18 blanks, 9 on each side.
    EXPECT_EQ(pf.padLine2(rep('L', 56), ""), rep('L', 37) + "\n" + rep(' ', 9) + rep('L', 19) + rep(' ', 9));
    EXPECT_EQ(pf.padLine2(rep('L', 74), ""), rep('L', 37) + "\n" + rep('L', 37) + "\n" + rep(' ', 37));

    pf.setPaperSize("58mm");
    // 20 + 10 fill the 30 characters with no blank between, so the value moves down behind a
    // leading blank. One character less, in the next check, leaves room for the blank and stays on
    // one line.
    EXPECT_EQ(pf.padLine2(rep('L', 20), rep('v', 10)), rep('L', 20) + "\n " + rep('v', 10));
    EXPECT_EQ(pf.padLine2(rep('L', 20), rep('v', 9)), rep('L', 20) + " " + rep('v', 9));
    EXPECT_EQ(pf.padLine2(rep('L', 25), rep('v', 9)), rep('L', 25) + "\n" + rep('v', 9));
    EXPECT_EQ(pf.padLine2(rep('L', 30), ""), rep('L', 30) + "\n ");
    EXPECT_EQ(pf.padLine2(rep('L', 35), ""), rep('L', 30) + "\n" + rep(' ', 13) + "LLLLL" + rep(' ', 12));
    EXPECT_EQ(pf.padLine2(rep('L', 35), "5"), rep('L', 35) + "\n5");
    EXPECT_EQ(pf.padLine2("", rep('v', 30)), rep('v', 30));
}

// The 80mm columns are 25 for the name, 7 for the quantity and 8 each for rate and amount, 48 in
// all. On 58mm an empty rate gives its 6 characters away: the name grows from 10 to 14 and the
// amount from 7 to 9.
TEST(PrintFormatText, PadLine1)
{
    PrintFormat pf(nullptr);
    pf.setPaperSize("80mm");
    const QString name40 = "Paneer butter masala with garlic naan xx"; // 40 characters
    ASSERT_EQ(name40.size(), 40);
    EXPECT_EQ(pf.padLine1(name40, "2", "59.00", "118.00"),
              "Paneer butter masala     " " 2     " "   59.00" "  118.00" "\n"
              "with garlic naan xx      " + rep(' ', 23) + "\n" + rep(' ', 48));
    pf.setPaperSize("58mm");
    EXPECT_EQ(pf.padLine1("Tea", "2", "", "40.00"), "Tea" + rep(' ', 11) + " 2" + rep(' ', 5) + rep(' ', 4) + "40.00");
    EXPECT_EQ(pf.padLine1("Tea", "2", "20.00", "40.00"), "Tea" + rep(' ', 7) + " 2     " " 20.00" "  40.00");
}

// A figure wider than its column is printed whole and apart from its
// neighbour: the column widens, the name gives up the width and wraps, and
// with no room left beside the name the figures take a line of their own.
TEST(PrintFormatText, PadLine1NeverCutsAFigure)
{
    struct Case {
        const char *paper, *name, *qty, *rate, *amount;
        QString line;
    };
    // In the first row the amount needs 13 characters and a blank, so its column grows from 9 to
    // 14 and the name shrinks from 14 to 9. In the last row 23 characters, a blank and the 7 of
    // the quantity make 31, more than the whole line, so the figures move below.
    const Case cases[] = {
        {"58mm", "Tea", "2", "", "1234567890.00", "Tea" + rep(' ', 6) + " 2     " " 1234567890.00"},
        {"58mm", "Tea", "2", "1234567.00", "40.00", "Tea  " " 2     " " 1234567.00" "  40.00"},
        {"79mm", "Tea", "1", "12345.67", "12345.67", "Tea" + rep(' ', 12) + " 1     " " 12345.67" " 12345.67"},
        {"79mm", "Tea", "1", "1234.567", "1234.567", "Tea" + rep(' ', 12) + " 1     " " 1234.567" " 1234.567"},
        // An amount that fills its column keeps a blank after a full rate.
        {"80mm", "Tea", "1", "12345.67", "12345.67", "Tea" + rep(' ', 21) + " 1     " "12345.67" " 12345.67"},
        {"72mm", "Tea", "1", "12345.67", "12345.67", "Tea" + rep(' ', 12) + " 1  " " 12345.67" " 12345.67"},
        // A weighed quantity wider than the 4-character column.
        {"72mm", "Tomato", "0.25", "40.00", "10.00", "Tomato" + rep(' ', 11) + " 0.25 " "  40.00" "  10.00"},
        // The name wraps in the width it has left.
        {"79mm", "Basmati rice premium", "1", "12345.67", "12345.67",
         "Basmati rice" + rep(' ', 3) + " 1     " " 12345.67" " 12345.67" "\n" "premium" + rep(' ', 33)},
        // No room beside the name: the figures on a line of their own.
        {"58mm", "Tea", "2", "", "12345678901234567890.00",
         "Tea" + rep(' ', 27) + "\n" + rep(' ', 5) + "2 12345678901234567890.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.rate + " " + c.amount);
        PrintFormat pf(nullptr);
        pf.setPaperSize(QString::fromLatin1(c.paper));
        const QString got = pf.padLine1(QString::fromLatin1(c.name), QString::fromLatin1(c.qty), QString::fromLatin1(c.rate),
                                        QString::fromLatin1(c.amount));
        EXPECT_EQ(got.toStdString(), c.line.toStdString());
        // The width is an upper limit, not a target: the 72mm row for Tea comes to 15 + 4 + 9 + 9
        // = 37 of 42 characters.
        for (const QString &l : got.split('\n')) EXPECT_LE(l.size(), pf.lineChars) << l.toStdString();
        // Every figure is on the paper whole.
        for (const char *figure : {c.qty, c.rate, c.amount}) EXPECT_TRUE(got.contains(QString::fromLatin1(figure))) << figure;
    }
}

// The words of a laid-out text, whatever blanks and line ends stand between.
QStringList wordsOf(const QString &text) { return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts); }

// A4 stands in for the 37-character fallback, so these five names cover each line width that
// setPaperSize() is tested with.
const char *const kPapers[] = {"58mm", "72mm", "79mm", "80mm", "A4"};

// A figure of n characters: digits, and two decimals from 4 on ("1234.00").
QString figure(int n, char digit)
{
    // Three characters or fewer leave no room for a digit before the decimals, so figure(3) is
    // three digits, while figure(4) is one digit and ".00".
    if (n < 4) return QString(n, QLatin1Char(digit));
    return QString(n - 3, QLatin1Char(digit)) + ".00";
}

// Two figures side by side always keep a blank between them, on every
// paper and for every width of quantity, rate and amount (one that fills
// its column exactly most of all), and each line stays within the paper.
TEST(PrintFormatText, PadLine1KeepsEveryFigureApartOnEveryPaper)
{
    // The lines a shop met, as the fault printed them.
    struct Seen {
        // runTogether is what two neighbouring figures look like once the blank between them is
        // lost.
        const char *paper, *name, *qty, *rate, *amount, *runTogether;
    };
    const Seen seen[] = {
        {"72mm", "Tomato", "1.5", "", "1200.00", "1.51200.00"},
        {"72mm", "Pens", "100", "", "1000.00", "1001000.00"},
        {"72mm", "Sweets", "2.5", "1000.00", "2500.00", "2.51000.00"},
        {"80mm", "Cashews", "12.345", "", "12345.67", "12.34512345.67"},
        {"79mm", "Cashews", "12.345", "1000.00", "12345.67", "12.3451000.00"},
    };
    for (const Seen &c : seen) {
        PrintFormat pf(nullptr);
        pf.setPaperSize(c.paper);
        const QString got = pf.padLine1(c.name, c.qty, c.rate, c.amount);
        QStringList want{c.name, c.qty};
        // Splitting on blanks drops empty words, so an empty rate must be left out of the expected
        // list as well.
        if (*c.rate) want << c.rate;
        want << c.amount;
        // Two figures that touch count as one word, which makes the lists differ. The single short
        // word as name matters: a wrapped name would put its second half after the figures.
        EXPECT_EQ(wordsOf(got).join(" | ").toStdString(), want.join(" | ").toStdString()) << c.paper << " printed:\n" << got.toStdString();
        EXPECT_FALSE(got.contains(c.runTogether)) << c.paper << " printed:\n" << got.toStdString();
    }
    for (const char *paper : kPapers) {
        PrintFormat pf(nullptr);
        pf.setPaperSize(paper);
        // Without a rate the r loop runs once with 0. That makes 9 x 8 = 72 combinations without a
        // rate and 9 x 7 x 8 = 504 with one, for each paper.
        for (bool withRate : {false, true})
            for (int q = 1; q <= 9; ++q)
                for (int r = withRate ? 4 : 0; r <= (withRate ? 10 : 0); ++r)
                    for (int a = 4; a <= 11; ++a) {
                        // Each figure has its own digit, so a printed failure shows which of them
                        // is out of place.
                        const QString qty = figure(q, '1'), rate = withRate ? figure(r, '2') : QString(),
                                      amount = figure(a, '3');
                        const QString got = pf.padLine1("Pens", qty, rate, amount);
                        QStringList want{"Pens", qty};
                        if (withRate) want << rate;
                        want << amount;
                        // Fatal, so a broken layout reports its first combination and stops
                        // instead of repeating the message for hundreds more.
                        ASSERT_EQ(wordsOf(got).join(" | ").toStdString(), want.join(" | ").toStdString()) << paper << " qty " << q << " rate " << r << " amount " << a
                                                      << " printed:\n" << got.toStdString();
                        for (const QString &l : got.split('\n')) ASSERT_LE(l.size(), pf.lineChars) << paper << " " << l.toStdString();
                    }
    }
}

// A label and its figure: on one line only with a blank between, else the
// figure on a line of its own; the same in the bold rows.
TEST(PrintFormatText, PadLine2And3KeepTheLabelOffItsFigureOnEveryPaper)
{
    for (const char *paper : kPapers) {
        PrintFormat pf(nullptr);
        pf.setPaperSize(paper);
        const int W = pf.lineChars;
        // The figures are 2, 7 and 12 characters long. Gaps of -2 to 0 leave no blank between
        // label and figure, 1 leaves exactly one, and 2 and 3 leave some to spare.
        for (const QString &fig : {QStringLiteral("12"), QStringLiteral("1250.00"), figure(12, '4')})
            for (int gap = -2; gap <= 3; ++gap) {
                // The label and the figure fill the line exactly at gap 0.
                const int L = W - int(fig.size()) - gap;
                // The label ends in digits, so a lost blank would produce a believable wrong
                // number such as 5001250.00.
                const QString label = QString(L - 3, QLatin1Char('x')) + "500";
                const QString two = pf.padLine2(label, fig);
                EXPECT_EQ(wordsOf(two).join(" | ").toStdString(), (QStringList{label, fig}).join(" | ").toStdString()) << paper << " gap " << gap << " printed:\n" << two.toStdString();
                for (const QString &l : two.split('\n')) EXPECT_LE(l.size(), W) << paper << " " << l.toStdString();
                // The bold rows get a shorter label. The smallest L is 30 - 12 - 3 = 15, so these
                // are the last 12 characters, again ending in 500.
                const QString big = pf.padLine3(label.right(qMin(L, 12)), fig);
                EXPECT_EQ(wordsOf(big).join(" | ").toStdString(), (QStringList{label.right(qMin(L, 12)), fig}).join(" | ").toStdString()) << paper << " printed:\n" << big.toStdString();
            }
    }
    // As a master-summary offer and a stock slip item printed them.
    PrintFormat pf(nullptr);
    pf.setPaperSize("80mm");
    // Label and amount together fill the line exactly: 32 + 9 characters for the label and 7 for
    // the amount make 48. The pack label below does the same with 46 + 2.
    const QString offer = QString(48 - 7 - 9, QLatin1Char('A')) + "above 500";
    EXPECT_FALSE(pf.padLine2(offer, "1250.00").contains("5001250.00")) << pf.padLine2(offer, "1250.00").toStdString();
    const QString pack = QString(48 - 2 - 9, QLatin1Char('B')) + "Pack of 6";
    EXPECT_FALSE(pf.padLine2(pack, "12").contains("612")) << pf.padLine2(pack, "12").toStdString();
    // The label keeps the full first line, and the figure starts at the left of the next.
    EXPECT_EQ(pf.padLine2(pack, "12"), pack + "\n12");
}

TEST(PrintFormatText, PadLine3And4)
{
    PrintFormat pf(nullptr);
    pf.setPaperSize("58mm");
    EXPECT_EQ(pf.padLine3("Total:", "1234.00"), "Total: 1234.00");
    // On 58mm this 10-character label is laid out as an ordinary row, while the shorter labels
    // around it keep the narrow bold layout.
    EXPECT_EQ(pf.padLine3("Discount: ", "100.00"), pf.padLine2("Discount: ", "100.00"));
    EXPECT_EQ(pf.padLine4(rep('t', 10)), rep('t', 10));
    // Each line of the text is centred by itself. One character in 30 leaves 29 blanks, 15 before
    // it and 14 after.
    EXPECT_EQ(pf.padLine4("a\nb"), rep(' ', 15) + "a" + rep(' ', 14) + "\n" + rep(' ', 15) + "b" + rep(' ', 14));
    pf.setPaperSize("80mm");
    // A value longer than the field is printed whole, a blank after the label.
    EXPECT_EQ(pf.padLine3("GST", rep('9', 20)), "GST " + rep('9', 20));
    pf.setPaperSize("58mm");
    EXPECT_EQ(pf.padLine3("TOTAL", "123456.78"), "TOTAL 123456.78");
    EXPECT_EQ(pf.padLine3("TOTAL", "12345.678"), "TOTAL 12345.678");
    EXPECT_EQ(pf.padLine3("TOTAL", "12345.67"), "TOTAL 12345.67"); // fills its 8: a blank after the label
    pf.setPaperSize("80mm");
    // A short value is pushed to the right end of the bold row, which is 3 + 11 + 4 = 18
    // characters wide here.
    EXPECT_EQ(pf.padLine3("GST", "4.58"), "GST" + rep(' ', 11) + "4.58");
}

// One slip at each width: header, items, totals and footer lines.
QString slip(const char *paper)
{
    PrintFormat pf(nullptr);
    pf.setPaperSize(paper);
    QStringList out;
    out << pf.padLine4("Velna Cafe\nMG Road, Bengaluru 560001, Karnataka, India");
    out << pf.divider();
    out << pf.padLine1("Masala Dosa", "2", "60.00", "120.00");
    // At 30 characters this name is longer than even the 25-character name column of 80mm paper,
    // so the wrapped item row shows up in the goldens.
    out << pf.padLine1("Filter coffee with extra sugar", "12", "25.00", "300.00");
    out << pf.padLine1("Water", "1", "", "20.00");
    out << pf.divider();
    out << pf.padLine2("Sub Total", "440.00");
    out << pf.padLine3("CGST 2.5%", "10.48");
    // The 41-character label is longer than the 58mm and A4 lines. With its amount it needs 48
    // including a blank, too much for 79mm and 72mm and exactly the width of 80mm.
    out << pf.padLine2("Grand Total (incl. all taxes and charges)", "461.00");
    out << pf.padLine4("Thank you for visiting, please come again");
    return out.join('\n');
}

QString golden(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/helper/fixtures/") + name);
    // The marker returned here can never equal a slip, so an unreadable golden fails the
    // comparison and names its file.
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing ") + name + ">";
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith('\n')) text.chop(1); // the file's own final newline
    return text;
}

TEST(PrintFormatText, ReceiptGoldens)
{
    // The number in each file name is the characters per line, not the paper width.
    const std::pair<const char *, const char *> widths[] = {
        {"58mm", "print_format_slip_30.txt"}, {"A4", "print_format_slip_37.txt"}, {"79mm", "print_format_slip_41.txt"}, {"72mm", "print_format_slip_42.txt"}, {"80mm", "print_format_slip_48.txt"},
    };
    for (const auto &[paper, file] : widths) {
        const QString text = slip(paper);
        EXPECT_EQ(text.toStdString(), golden(file).toStdString()) << paper;
        // Writes to the test output folder and leaves the fixtures alone, so a changed layout
        // still fails until someone copies the file over. The newline added here is the one
        // golden() removes.
        if (qEnvironmentVariableIsSet("VELNA_WRITE_GOLDENS")) {
            QFile f(testenv::outputDir() + "/" + file);
            if (f.open(QIODevice::WriteOnly)) f.write((text + "\n").toUtf8());
        }
    }
}

TEST(PrintFormatText, ImageReceiptElements)
{
    PrintFormat pf(nullptr);
    // The elements are created without a screen, and the test takes ownership so that they are
    // freed when it ends.
    std::unique_ptr<QLabel> row(pf.row());
    EXPECT_EQ(row->text(), "...");
    EXPECT_EQ(row->font().pixelSize(), 22);
    EXPECT_EQ(row->font().weight(), QFont::Weight(600));
    EXPECT_FALSE(row->wordWrap());
    std::unique_ptr<QLabel> div(pf.rowDivider());
    // With word wrap off the dashes stay in one row however narrow the label is.
    EXPECT_EQ(div->text(), rep('-', 100));
    EXPECT_EQ(div->font().pixelSize(), 35);
    EXPECT_EQ(div->font().weight(), QFont::Black);
    EXPECT_FALSE(div->wordWrap());
    std::unique_ptr<QWidget> gap(pf.rowSpace());
    // Equal minimum and maximum heights fix the gap at 5 pixels, so a layout cannot stretch it.
    EXPECT_EQ(gap->minimumHeight(), 5);
    EXPECT_EQ(gap->maximumHeight(), 5);
}

// The translations are shared by the whole process. Resetting them on both sides lets each test
// start uninitialised and leaves nothing behind for the others.
class PrintFormatSettings : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::resetForTests(); }
    void TearDown() override { AppLocalizations::resetForTests(); }
};

TEST_F(PrintFormatSettings, FooterText)
{
    AppLocalizations::init();
    QWidget screen;
    PrintFormat pf(&screen);
    struct Case { bool defaultFooter, footer; const char *out; };
    const Case cases[] = {
        {true, true, "Powered by Velna POS"}, {true, false, "Powered by Velna POS"},
        {false, false, ""}, {false, true, "Call 98450 12345"},
    };
    // Stored once for all cases, so the two flags alone decide. The default text wins whenever its
    // flag is on, and the phone text appears only with the default off and the footer on.
    KeyConst::saveString("print_footer_phone", QStringLiteral("Call 98450 12345"));
    for (const auto &c : cases) {
        KeyConst::saveVal("print_default_footer_text", c.defaultFooter);
        KeyConst::saveVal("print_footer_text", c.footer);
        EXPECT_EQ(testenv::run(pf.defFooterTxt()), c.out) << c.defaultFooter << c.footer;
    }
}

TEST_F(PrintFormatSettings, UpiLink)
{
    PrintFormat pf(nullptr);
    KeyConst::saveString("upi_id", QStringLiteral("velnacafe@okbank"));
    EXPECT_EQ(testenv::run(pf.qrTxt("Bill 12", "150.00")), "upi://pay?pa=velnacafe@okbank&tn=Bill%2012&am=150.00&cu=INR");
    // Empty arguments drop their parameters, and the currency goes too. No pn part is expected
    // yet, which holds only while no brandname is stored.
    EXPECT_EQ(testenv::run(pf.qrTxt("", "")), "upi://pay?pa=velnacafe@okbank");
    KeyConst::saveString("brandname", QStringLiteral("Velna"));
    EXPECT_EQ(testenv::run(pf.qrTxt("", "")), "upi://pay?pa=velnacafe@okbank&pn=Velna");
    // A brand name or note cannot add or change a parameter.
    KeyConst::saveString("brandname", QStringLiteral("Cafe&am=1"));
    // The ampersand and equals sign of the name become %26 and %3D, so the am=1 inside it stays
    // part of pn. A space is written as %20 in this link, and a real plus sign as %2B.
    EXPECT_EQ(testenv::run(pf.qrTxt("a+b #1", "150.00")),
              "upi://pay?pa=velnacafe@okbank&pn=Cafe%26am%3D1&tn=a%2Bb%20%231&am=150.00&cu=INR");
}

// The text zbarimg reads from a PNG, or "" when it finds no code.
QString decodeQr(const QString &path)
{
    QProcess p;
    // All symbologies are switched off before QR codes are switched on, so the option order
    // matters. The tool must be installed: if it cannot start, waitForFinished() returns false and
    // the marker text comes back.
    p.start("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", path});
    if (!p.waitForFinished(30000)) return "<zbarimg did not finish>";
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Removes the one newline the tool adds after a code. Line breaks inside the encoded text
    // remain, which the five-line VAT text needs.
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

// The error-correction level and version of the QR code drawn in the image,
// read from its format bits.
struct QrInfo { QString level; int version = 0; };
QrInfo qrInfo(const QImage &img)
{
    // Opacity must be checked as well: a fully transparent pixel can have zero colour values and
    // would otherwise count as black background.
    auto dark = [&](int x, int y) { return qAlpha(img.pixel(x, y)) > 128 && qGray(img.pixel(x, y)) < 128; };
    int ox = -1, oy = -1;
    for (int y = 0; y < img.height() && ox < 0; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(x, y)) { ox = x; oy = y; break; }
    // An image without a code gives an empty level and version 0, which fails the comparisons.
    if (ox < 0) return {};
    int finder = 0;
    while (dark(ox + finder, oy)) ++finder; // the finder's top edge: 7 modules
    const double px = finder / 7.0;
    // The top row ends in the right-hand finder pattern, so its last dark pixel is the symbol's
    // edge. With 8-pixel modules, a row of 232 pixels gives 29 modules, and (29 - 17) / 4 = 3.
    int right = img.width() - 1;
    while (right > ox && !dark(right, oy)) --right;
    const int n = int(std::lround((right - ox + 1) / px));
    // Samples the middle of a module, where rounding or soft edges matter least. The row comes
    // first in the arguments, then the column.
    auto module = [&](int y, int x) { return dark(ox + int((x + 0.5) * px), oy + int((y + 0.5) * px)) ? 1 : 0; };
    int v = 0;
    // Collects the 15 format bits around the top-left finder: 6 + 1 + 1 along row 8, then 1 + 6 up
    // column 8. Index 6 is skipped in both directions because the timing pattern runs there.
    for (int x = 0; x <= 5; ++x) v = (v << 1) | module(8, x);
    v = (v << 1) | module(8, 7);
    v = (v << 1) | module(8, 8);
    v = (v << 1) | module(7, 8);
    for (int y = 5; y >= 0; --y) v = (v << 1) | module(y, 8);
    // The QR standard stores the format bits XORed with this mask. Once it is undone the top two
    // bits give the level, in the standard's order M, L, H, Q and not by strength.
    v ^= 0x5412;
    static const char *levels[] = {"M", "L", "H", "Q"};
    return {levels[(v >> 13) & 3], (n - 17) / 4};
}

TEST_F(PrintFormatSettings, QrImagesDecodeToTheirText)
{
    KeyConst::saveString("upi_id", QStringLiteral("velnacafe@okbank"));
    KeyConst::saveString("brandname", QStringLiteral("Velna & Sons"));
    KeyConst::saveString("print_outlet_taxno", QStringLiteral("300012345600003"));
    PrintFormat pf(nullptr);

    // Computed separately, so the image is compared with whatever link the same arguments produce.
    const QString link = testenv::run(pf.qrTxt("Table 4", "461.00"));
    const QString upi = testenv::run(pf.generateUPIQR("Table 4", "461.00"));
    EXPECT_EQ(upi, testenv::appDataDir() + "/upiqr.png");
    EXPECT_EQ(decodeQr(upi), link);

    const QString text = testenv::run(pf.generateTextQRCode("https://velna.example/r/abc?x=1"));
    EXPECT_EQ(text, testenv::appDataDir() + "/qrImg.png");
    EXPECT_EQ(decodeQr(text), "https://velna.example/r/abc?x=1");

    const QString vat = testenv::run(pf.generateQRCode("2026-01-15 14:30", "15.00", "115.00"));
    EXPECT_EQ(vat, testenv::appDataDir() + "/ksaImg.png");
    EXPECT_EQ(decodeQr(vat), "Seller : Velna & Sons\nVat Num : 300012345600003\nTime : 2026-01-15 14:30\n"
                             "VAT Amt : 15.00\nInvoice Amt : 115.00");

    for (const QString &path : {upi, text, vat}) {
        const QImage img(path);
        EXPECT_EQ(img.size(), QSize(250, 250)) << path.toStdString();
        EXPECT_TRUE(img.hasAlphaChannel());
        // The corner lies outside the dark modules, so it shows whether the background was left
        // transparent.
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "no background fill";
    }
    // Level L in the smallest version that holds the text: 53 bytes fit version 3.
    const QString text53 = rep('x', 53);
    // Lower-case letters force byte mode, so 53 characters are 53 bytes. Every text code goes to
    // the same qrImg.png, so this one must be examined before the next call replaces it.
    const QString path53 = testenv::run(pf.generateTextQRCode(text53));
    const QrInfo info = qrInfo(QImage(path53));
    EXPECT_EQ(info.level, "L");
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(decodeQr(path53), text53);
    const QrInfo bigger = qrInfo(QImage(testenv::run(pf.generateTextQRCode(rep('x', 54)))));
    EXPECT_EQ(bigger.level, "L");
    EXPECT_EQ(bigger.version, 4);
    // A new image replaces the previous one under the same name.
    testenv::run(pf.generateTextQRCode("second"));
    EXPECT_EQ(decodeQr(text), "second");
}

TEST_F(PrintFormatSettings, CardTerminalBlock)
{
    KeyConst::saveString("rest_id", QStringLiteral("T-1001"));
    PrintFormat pf(nullptr);
    // Terminal ID comes from the stored rest_id and not from the JSON, which is why it appears
    // even for an empty object.
    auto block = [&](const char *json) { return testenv::run(pf.printTSYS(Json::parse(json))); };
    // The date comes in month first and goes out day first. The hour turns into 24-hour form while
    // the PM stays, and the seconds are dropped.
    EXPECT_EQ(block(R"({"siteid":"M77","TransactionDate":"01/15/2024 02:30:45 PM","Token":"R123","AuthorizationCode":"A9",)"
                    R"("Cardholder":"ASHA RAO","AccountNumber":"XXXX1111","PaymentType":"VISA"})"),
              "Merch ID: M77\nTransaction Date: 15/01/2024 14:30 PM\nReference Number: R123\nTerminal ID: T-1001\n"
              "Approval Code: A9\nName on Card: ASHA RAO\nCard NumberXXXX1111(VISA)\n");
    EXPECT_EQ(block(R"({"TransactionDate":"12/01/2023 09:05:00 AM","AccountNumber":"XXXX2222","PaymentType":"MC"})"),
              "Transaction Date: 01/12/2023 09:05 AM\nTerminal ID: T-1001\nCard NumberXXXX2222(MC)\n");
    // A value of the wrong type ends the block where it stands: the date line is kept, but nothing
    // after the numeric Token is printed, not even the terminal line.
    EXPECT_EQ(block(R"({"TransactionDate":"01/15/2024 02:30:45 PM","Token":123})"), "Transaction Date: 15/01/2024 14:30 PM\n");
    // An empty string, in contrast, only leaves out its own line, and the block goes on.
    EXPECT_EQ(block(R"({"AuthorizationCode":"","Cardholder":"X"})"), "Terminal ID: T-1001\nName on Card: X\n");
    EXPECT_EQ(block(R"({"siteid":5})"), "");
    // A date that cannot be read ends the block as well, and since no line precedes it the result
    // is empty.
    EXPECT_EQ(block(R"({"TransactionDate":"2024-01-15"})"), "");
    EXPECT_EQ(block(R"({"Cardholder":"X","AccountNumber":null})"), "Terminal ID: T-1001\nName on Card: X\n");

    KeyConst::saveString("rest_id", QStringLiteral("TERMINAL-0123456789-ABCDEFG")); // 27 characters
    const QString line = "Terminal ID: TERMINAL-0123456789-ABCDEFG"; // 40
    // The 13-character prefix and the 27-character id make 40. The line is cut at 37, and the
    // remaining 3 are centred with 17 blanks on each side.
    EXPECT_EQ(block("{}"), line.left(37) + "\n" + rep(' ', 17) + "EFG" + rep(' ', 17) + "\n");
}

} // namespace
