#pragma once
// A report as a PDF that looks like a printed till roll: report lines in a
// monospaced font (Courier, or its installed metric twin) on one page 80 mm
// wide whose height follows the content; and the standard head of such a
// report (brand, outlet, title, period and print time).

#include <QByteArray>
#include <QString>

#include <vector>

// One line of a report.
struct PdfLine {
    enum Kind { kRow = 0, kCentered = 1, kDivider = 2, kHeading = 3, kSpace = 4 };

    QString left;  // the text; the left part of a row
    QString right; // the right part of a row; empty for the other kinds
    int kind = kRow; // any value other than 1 to 4 is drawn as a row
    bool bold = false;
    bool big = false;

    static PdfLine row(const QString &left, const QString &right, bool bold = false);
    static PdfLine center(const QString &text, bool big = false, bool bold = false);
    static const PdfLine &divider();
    static PdfLine heading(const QString &text);

    bool operator==(const PdfLine &) const = default;
};

class ReportPdfGenerator {
public:
    static constexpr double kPageWidth = 226.77; // 80 mm in points
    static constexpr double kMargin = 6;

    // The PDF's bytes; throws std::runtime_error when it cannot be written.
    static QByteArray build(const std::vector<PdfLine> &lines);
    // Brand (big), outlet, the title (bold), a divider, the period row when
    // from or to is given, "Printed At: " and the local time, a divider.
    static std::vector<PdfLine> header(const QString &title, const QString &from, const QString &to);
    static QString brandName();  // setting brandname
    static QString outletName(); // setting restaurant_name
};
