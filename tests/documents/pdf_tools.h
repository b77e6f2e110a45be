#pragma once
// Reading a PDF back with poppler's command-line tools: the page count and
// size from pdfinfo, the text from pdftotext -layout, the fonts from pdffonts.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace pdftools {

struct Info {
    int pages = 0;
    QSizeF pageSize; // points, of the first page
    QString title, author, subject;
    QString raw;     // pdfinfo's whole output
};

// Writes the bytes into the test's output folder under `name` (kept for a
// person to look at) and returns the path.
QString save(const QByteArray &pdf, const QString &name);
Info info(const QByteArray &pdf);
// The text of every page, form feeds between pages; firstPage/lastPage 0: all.
QString text(const QByteArray &pdf, int firstPage = 0, int lastPage = 0);
// pdffonts' font names.
QStringList fonts(const QByteArray &pdf);
// The first page as a PNG in the output folder (for screenshots).
QString rasterize(const QByteArray &pdf, const QString &name, int dpi = 80);
// Text with runs of blanks squeezed to one, for comparing lines.
QString squeezed(const QString &text);

} // namespace pdftools
