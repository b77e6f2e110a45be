/*
 * Runs poppler's command-line programs on PDF bytes held in memory and turns their output into
 * values a test can compare. The readers first write the bytes to a fresh numbered file in the
 * test data folder, then pass its path to one shared process runner. That runner reports trouble
 * as a test failure and still returns, so callers get an empty or partial result and carry on.
 * Saved copies and PNGs go to the output folder instead.
 */
#include "pdf_tools.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pdftools {

namespace {

// A timeout after 30 seconds or a crash gives an empty string; a nonzero exit code records stderr
// as a failure but still returns whatever was printed.
QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    if (p.exitCode() != 0) ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString tempFile(const QByteArray &pdf)
{
    // Counts up for the life of the process, so two reads of one PDF use doc1.pdf and doc2.pdf and
    // never share a file.
    static int n = 0;
    const QString path = QDir(testenv::dataDir()).filePath(QStringLiteral("doc%1.pdf").arg(++n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

} // namespace

QString save(const QByteArray &pdf, const QString &name)
{
    const QString path = QDir(testenv::outputDir()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(pdf);
    return path;
}

Info info(const QByteArray &pdf)
{
    Info i;
    i.raw = tool(QStringLiteral("pdfinfo"), {tempFile(pdf)});
    for (const QString &line : i.raw.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        // Takes everything after the first colon, so "Title: Sales: March" keeps "Sales: March".
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (key == QLatin1String("Pages")) i.pages = value.toInt();
        else if (key == QLatin1String("Title")) i.title = value;
        else if (key == QLatin1String("Author")) i.author = value;
        else if (key == QLatin1String("Subject")) i.subject = value;
        else if (key == QLatin1String("Page size")) {
            static const QRegularExpression re(QStringLiteral("([0-9.]+) x ([0-9.]+) pts"));
            const QRegularExpressionMatch m = re.match(value);
            if (m.hasMatch()) i.pageSize = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
    }
    return i;
}

QString text(const QByteArray &pdf, int firstPage, int lastPage)
{
    QStringList args{QStringLiteral("-layout")};
    if (firstPage > 0) args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0) args << QStringLiteral("-l") << QString::number(lastPage);
    // The final "-" makes pdftotext write to stdout, which is where the result is read from.
    args << tempFile(pdf) << QStringLiteral("-");
    return tool(QStringLiteral("pdftotext"), args);
}

QStringList fonts(const QByteArray &pdf)
{
    const QStringList lines = tool(QStringLiteral("pdffonts"), {tempFile(pdf)}).split(QLatin1Char('\n'));
    QStringList names;
    // Starts at 2 to skip pdffonts' column titles and the dashed rule below them.
    for (int i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) names << lines[i].section(QLatin1Char(' '), 0, 0);
    return names;
}

QString rasterize(const QByteArray &pdf, const QString &name, int dpi)
{
    const QString base = QDir(testenv::outputDir()).filePath(name);
    // With -singlefile pdftoppm adds no page number to the name, so the result is exactly base
    // plus ".png".
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                      tempFile(pdf), base});
    return base + QStringLiteral(".png");
}

QString squeezed(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString s = text;
    return s.replace(blanks, QStringLiteral(" "));
}

} // namespace pdftools
