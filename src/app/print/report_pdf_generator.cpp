/*
 * Turns a list of report lines into a PDF and supplies the lines that open such a report. header
 * reads the names from the settings and the time from the clock and returns plain lines; a caller
 * can add its own and pass them all to build, which makes one padded node of each by its kind,
 * stacks them in a column and has the page rendered around it. The two steps share no state.
 */
#include "print/report_pdf_generator.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "print/pdf_layout.h"

#include <QDateTime>

using namespace pdf;

PdfLine PdfLine::row(const QString &left, const QString &right, bool bold) { return {left, right, kRow, bold, false}; }
PdfLine PdfLine::center(const QString &text, bool big, bool bold) { return {text, QString(), kCentered, bold, big}; }
PdfLine PdfLine::heading(const QString &text) { return {text, QString(), kHeading, true, false}; }
// Built on the first call and shared from then on; pushing it into a list copies it.
const PdfLine &PdfLine::divider()
{
    static const PdfLine line{QString(), QString(), kDivider, false, false};
    return line;
}

QByteArray ReportPdfGenerator::build(const std::vector<PdfLine> &lines)
{
    const QString mono = monoFamily();
    const QColor ink(Qt::black);
    auto style = [&](double size, bool bold) { return Style{mono, size, bold, false, ink, 0}; };
    auto padded = [](NodeP n, double above, double below) { return box(std::move(n), BoxStyle{Edges::only(0, above, 0, below)}); };
    std::vector<NodeP> rows;
    for (const PdfLine &l : lines) {
        switch (l.kind) {
        case PdfLine::kCentered:
            // A big line is bold whatever its bold flag says.
            rows.push_back(padded(text(l.left, style(l.big ? 12 : 9, l.bold || l.big), TextOptions{Align::center}), 1, 1));
            break;
        case PdfLine::kDivider: {
            // In Courier a character is 0.6 of the size wide, so 42 dashes at 7 points take 176.4
            // of the 214.77 points between the margins. Forbidding a second line keeps the rule
            // whole if a wider font is used.
            TextOptions once;
            once.maxLines = 1;
            once.wrap = false;
            rows.push_back(padded(text(QString(42, QLatin1Char('-')), style(7, false), once), 2, 2));
            break;
        }
        case PdfLine::kHeading:
            rows.push_back(padded(text(l.left, style(8.5, l.bold)), 2, 1));
            break;
        case PdfLine::kSpace:
            rows.push_back(vspace(6));
            break;
        default: {
            const Style s = style(8.5, l.bold);
            NodeP r = row({{text(l.left, s), 1}, {text(l.right, s, TextOptions{Align::end})}}, MainAxis::start,
                          CrossAxis::start, 6);
            rows.push_back(padded(r, 1, 1));
        }
        }
    }
    DocInfo info;
    info.title = QStringLiteral("Report");
    info.author = brandName();
    return renderFitted(info, kPageWidth, QMarginsF(kMargin, kMargin, kMargin, kMargin), column(std::move(rows)));
}

// An empty brand or outlet leaves no gap. If only one end of the period is given, the row still
// shows both captions, one with nothing after it.
std::vector<PdfLine> ReportPdfGenerator::header(const QString &title, const QString &from, const QString &to)
{
    std::vector<PdfLine> out;
    const QString brand = brandName(), outlet = outletName();
    if (!brand.isEmpty()) out.push_back(PdfLine::center(brand, true));
    if (!outlet.isEmpty()) out.push_back(PdfLine::center(outlet));
    out.push_back(PdfLine::center(title, false, true));
    out.push_back(PdfLine::divider());
    if (!from.isEmpty() || !to.isEmpty())
        out.push_back(PdfLine::row(QStringLiteral("From: ") + from, QStringLiteral("To: ") + to, true));
    out.push_back(PdfLine::heading(QStringLiteral("Printed At: ")
                                   + Clock::current().now().toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"))));
    out.push_back(PdfLine::divider());
    return out;
}

QString ReportPdfGenerator::brandName() { return KeyConst::retriveString(QStringLiteral("brandname")); }
QString ReportPdfGenerator::outletName() { return KeyConst::retriveString(QStringLiteral("restaurant_name")); }
