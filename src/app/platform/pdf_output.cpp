/*
 * Writes a PDF under a cleaned, unused name and asks the desktop to open it. share() and print()
 * differ in the folder they choose; both go through keepAndOpen(), which reports success once the
 * file is written, whether or not a viewer opened.
 */
#include "platform/pdf_output.h"

#include "platform/url_launcher.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

PdfOutput *g_installed = nullptr;

QCoro::Task<bool> keepAndOpen(QByteArray pdf, QString folder, QString fileName)
{
    const QString path = DesktopPdfOutput::keep(pdf, folder, fileName);
    if (path.isEmpty()) co_return false;
    qDebug().noquote() << "PDF kept at" << path;
    // Kept is what counts; a machine without a PDF viewer still has the file.
    const bool opened = co_await UrlLauncher::current().launch(QUrl::fromLocalFile(path));
    if (!opened) qDebug().noquote() << "no program opened" << path;
    co_return true;
}

} // namespace

PdfOutput &PdfOutput::current()
{
    static DesktopPdfOutput system;
    return g_installed ? *g_installed : system;
}

void PdfOutput::install(PdfOutput *output) { g_installed = output; }

QString PdfOutput::safeFileName(const QString &name)
{
    QString out;
    for (QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() == 0x7F;
        out += bad ? QLatin1Char('_') : c;
    }
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' '))) out.remove(0, 1);
    out = out.trimmed();
    if (!out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) out += QStringLiteral(".pdf");
    // 116 characters plus the 4 of ".pdf" make 120, so a name that is cut still keeps its
    // extension.
    if (out.size() > 120) out = out.left(116) + QStringLiteral(".pdf");
    // Reached when nothing usable was left: "..." loses its dots, becomes ".pdf" above and ends as
    // "document.pdf".
    if (out == QLatin1String(".pdf")) out = QStringLiteral("document.pdf");
    return out;
}

QString DesktopPdfOutput::keep(const QByteArray &pdf, const QString &folder, const QString &fileName)
{
    if (!QDir().mkpath(folder)) return QString();
    const QString safe = PdfOutput::safeFileName(fileName);
    // safeFileName() guarantees a four-character extension in some letter case, so "Bill.PDF" has
    // the stem "Bill" and its next copy is "Bill (2).pdf".
    const QString stem = safe.left(safe.size() - 4);
    QString path = QDir(folder).filePath(safe);
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(stem).arg(n));
    QFile f(path);
    // NewOnly makes the open fail if the name was taken since the check, or if every number up to
    // 999 is in use, so an existing file is not overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(pdf) != pdf.size()) return QString();
    return path;
}

QCoro::Task<bool> DesktopPdfOutput::share(QByteArray pdf, QString fileName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Falls back from Downloads to Documents and then to the home folder when a location is
    // unknown.
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    co_return co_await keepAndOpen(std::move(pdf), folder, fileName);
}

QCoro::Task<bool> DesktopPdfOutput::print(QByteArray pdf, QString jobName)
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("velnapos-print"));
    co_return co_await keepAndOpen(std::move(pdf), folder, jobName);
}
