// The report PDF: one page 80 mm wide in a monospaced font, read back with
// pdfinfo, pdffonts and pdftotext.

#include "pdf_tools.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "print/report_pdf_generator.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace {

// The header takes the brand and outlet from KeyConst, so a test must save both strings before
// calling this.
std::vector<PdfLine> withHead(std::vector<PdfLine> body)
{
    std::vector<PdfLine> lines = ReportPdfGenerator::header(QStringLiteral("Executive Sales Summary"),
                                                            QStringLiteral("01-03-2026"), QStringLiteral("05-03-2026"));
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList out;
    // Lines are tested trimmed but kept untrimmed, so callers trim before comparing whole lines.
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty() && l.trimmed() != QLatin1String("\f")) out << l;
    return out;
}

// The right edge of each word on the first page (pdftotext -bbox).
std::map<QString, double> wordRightEdges(const QByteArray &pdf)
{
    // The file name is fixed, so each call replaces the PDF left by the one before.
    const QString path = pdftools::save(pdf, "report_bbox.pdf");
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures only xMax and the word itself; the other three coordinates are matched but dropped.
    static const QRegularExpression word(R"re(<word xMin="[0-9.]+" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::map<QString, double> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Keyed by the word's text, so a word printed twice keeps only its last edge. Look up
        // words that occur once on the page.
        out[m.captured(2)] = m.captured(1).toDouble();
    }
    return out;
}

TEST(ReportPdf, LineConstructors)
{
    struct Case {
        PdfLine line;
        PdfLine expected;
    };
    // The third value is the line's kind: 0 row, 1 centred, 2 divider, 3 heading. The flags are
    // easy to swap: row's third argument lands in the fourth value, while center's second argument
    // lands in the fifth and its third in the fourth.
    const Case cases[] = {
        {PdfLine::row("Sales", "100.00"), {"Sales", "100.00", 0, false, false}},
        {PdfLine::row("Total", "9", true), {"Total", "9", 0, true, false}},
        {PdfLine::center("Demo Mart", true), {"Demo Mart", "", 1, false, true}},
        {PdfLine::center("Title", false, true), {"Title", "", 1, true, false}},
        {PdfLine::heading("Taxes"), {"Taxes", "", 3, true, false}},
        {PdfLine::divider(), {"", "", 2, false, false}},
    };
    for (const Case &c : cases) EXPECT_EQ(c.line, c.expected) << c.line.left.toStdString();
    // Compares addresses, so divider() has to keep returning a reference to the same object; an
    // equal copy would not do.
    EXPECT_EQ(&PdfLine::divider(), &PdfLine::divider()); // one shared line
}

TEST(ReportPdf, HeadLines)
{
    // Pins the time that the header prints, so the "Printed At" line can be compared exactly.
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(21, 7, 9)));
    Clock::install(&clock);
    struct Case {
        const char *brand, *outlet, *from, *to;
        std::vector<PdfLine> expected;
    };
    const PdfLine printed = PdfLine::heading("Printed At: 05-03-2026 21:07:09");
    // An empty brand or outlet drops its line. The date row goes only when both dates are empty:
    // with just the end date set it stays, with a bare "From: " on the left.
    const Case cases[] = {
        {"Demo Mart", "Indiranagar", "01-03-2026", "05-03-2026",
         {PdfLine::center("Demo Mart", true), PdfLine::center("Indiranagar"), PdfLine::center("Item Report", false, true),
          PdfLine::divider(), PdfLine::row("From: 01-03-2026", "To: 05-03-2026", true), printed, PdfLine::divider()}},
        {"", "", "", "", {PdfLine::center("Item Report", false, true), PdfLine::divider(), printed, PdfLine::divider()}},
        {"", "", "", "05-03-2026",
         {PdfLine::center("Item Report", false, true), PdfLine::divider(), PdfLine::row("From: ", "To: 05-03-2026", true),
          printed, PdfLine::divider()}},
    };
    for (const Case &c : cases) {
        // Saved on every pass, empty strings included, so no case inherits the names of the one
        // before.
        KeyConst::saveString("brandname", c.brand);
        KeyConst::saveString("restaurant_name", c.outlet);
        EXPECT_EQ(ReportPdfGenerator::header("Item Report", c.from, c.to), c.expected) << c.brand << "/" << c.to;
    }
    // The clock is a local object, so it must be uninstalled before the test returns or the
    // installed pointer would dangle. The EXPECT checks above don't return early, so this line is
    // reached even when one fails.
    Clock::install(nullptr);
}

TEST(ReportPdf, TillRollPage)
{
    KeyConst::saveString("brandname", "Demo Mart");
    KeyConst::saveString("restaurant_name", "Indiranagar");
    // The two lines built from braces have kinds 9 and 4, which no PdfLine constructor tested
    // above gives. Kind 9 is expected to print like a row, with 7.00 at the right margin.
    const QByteArray pdf = ReportPdfGenerator::build(withHead({
        PdfLine::heading("Payment modes"),
        PdfLine::row("Cash", "1,250.00"),
        PdfLine::row("UPI", "830.50"),
        {"Odd kind", "7.00", 9, false, false},
        {"", "", 4, false, false},
        PdfLine::divider(),
        PdfLine::row("Net sales", "2,087.50", true),
    }));
    pdftools::save(pdf, "report.pdf");
    pdftools::rasterize(pdf, "report", 150);
    const pdftools::Info i = pdftools::info(pdf);
    EXPECT_EQ(i.pages, 1);
    // 80 mm is 80 / 25.4 * 72 = 226.77 points.
    EXPECT_DOUBLE_EQ(i.pageSize.width(), 226.77) << i.raw.toStdString();
    // The height follows the content: these 14 lines must stay well short of a standard sheet such
    // as A4, about 842 points tall.
    EXPECT_GT(i.pageSize.height(), 100);
    EXPECT_LT(i.pageSize.height(), 400);
    const QStringList fonts = pdftools::fonts(pdf);
    // Stops here on an empty list, because the loop below would otherwise pass without checking
    // anything.
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &f : fonts) EXPECT_TRUE(f.contains("Mono") || f.contains("Courier")) << f.toStdString();
    EXPECT_TRUE(fonts.join(' ').contains("Bold")) << fonts.join(' ').toStdString();
    const QStringList lines = nonEmptyLines(pdftools::text(pdf));
    const QStringList squeezed = nonEmptyLines(pdftools::squeezed(pdftools::text(pdf)));
    // ASSERT rather than EXPECT, since the indexing below needs these lines to exist.
    ASSERT_GE(squeezed.size(), 10);
    EXPECT_EQ(squeezed[0].trimmed(), "Demo Mart");
    EXPECT_EQ(squeezed[1].trimmed(), "Indiranagar");
    EXPECT_EQ(squeezed[2].trimmed(), "Executive Sales Summary");
    EXPECT_EQ(squeezed[3].trimmed(), QString(42, '-'));
    EXPECT_EQ(squeezed[4].trimmed(), "From: 01-03-2026 To: 05-03-2026");
    // Only the prefix is checked, as no fixed clock is installed in this test.
    EXPECT_TRUE(squeezed[5].trimmed().startsWith("Printed At: "));
    const QString all = squeezed.join('\n');
    for (const char *t : {"Cash 1,250.00", "UPI 830.50", "Odd kind 7.00", "Net sales 2,087.50"})
        EXPECT_TRUE(all.contains(t)) << t << "\n" << all.toStdString();
    // Right parts end at the right margin (6 pt in from the page edge).
    const std::map<QString, double> right = wordRightEdges(pdf);
    // The expected edge is 226.77 - 6 = 220.77 points, give or take 0.6. Amounts of different
    // lengths show that the text is aligned by its right end.
    for (const char *w : {"1,250.00", "830.50", "7.00", "2,087.50"}) {
        // Guards the at() call below, which throws for a word that isn't in the map.
        ASSERT_TRUE(right.count(w)) << w;
        EXPECT_NEAR(right.at(w), 226.77 - 6, 0.6) << w;
    }
}

TEST(ReportPdf, LongLeftTextWrapsBesideItsRightText)
{
    // At 58 characters the name is longer than the 42-dash divider, so it can't fit on one line
    // even without the amount.
    const QString name = "Basmati Rice Premium Long Grain Aged Two Years Family Pack";
    const QByteArray pdf = ReportPdfGenerator::build({PdfLine::row(name, "12,345.00"), PdfLine::divider(), PdfLine::row("Next", "1")});
    const QStringList lines = nonEmptyLines(pdftools::squeezed(pdftools::text(pdf)));
    // At least two lines for the name, one for the divider and one for the "Next" row.
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    // The right text sits on the first line of the wrapped left text.
    EXPECT_TRUE(lines[0].trimmed().startsWith("Basmati Rice")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].trimmed().endsWith("12,345.00")) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].contains("12,345.00"));
    QString joined;
    // Takes the amount out and joins the pieces with single blanks, so the full name is found
    // again only if wrapping broke it between words and lost none.
    for (const QString &l : lines) joined += l.trimmed().remove("12,345.00").trimmed() + ' ';
    EXPECT_TRUE(pdftools::squeezed(joined).contains(name)) << joined.toStdString();
}

TEST(ReportPdf, LongReportIsOneTallPage)
{
    std::vector<PdfLine> lines;
    // Each amount is ten times its item number, so "Item 300 3000" shows that the last row kept
    // its own amount.
    for (int i = 1; i <= 300; ++i) lines.push_back(PdfLine::row(QStringLiteral("Item %1").arg(i), QString::number(i * 10)));
    const QByteArray pdf = ReportPdfGenerator::build(lines);
    const pdftools::Info i = pdftools::info(pdf);
    EXPECT_EQ(i.pages, 1);
    // 300 rows in more than 3000 points means over 10 points a row on average, so the page has to
    // grow with the rows.
    EXPECT_GT(i.pageSize.height(), 3000);
    const QString text = pdftools::squeezed(pdftools::text(pdf));
    EXPECT_TRUE(text.contains("Item 1 10"));
    EXPECT_TRUE(text.contains("Item 300 3000"));
}

TEST(ReportPdf, DividerNeverWraps)
{
    const QByteArray pdf = ReportPdfGenerator::build({PdfLine::row("a", "b"), PdfLine::divider(), PdfLine::row("c", "d")});
    const QStringList lines = nonEmptyLines(pdftools::text(pdf));
    // Exactly three: a divider too wide for the page would spill its last dashes onto a fourth
    // line.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // The full 42 dashes must survive, so a divider cut short to fit fails as well.
    EXPECT_EQ(lines[1].trimmed(), QString(42, '-'));
}

} // namespace
