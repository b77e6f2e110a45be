// Handing a finished PDF to the user on the desktop: the file name a caller
// gives stays inside the folder, an existing file is never overwritten, and
// the kept file is opened through the URL launcher (the recording double).

#include "platform/pdf_output.h"
#include "support/recording_launcher.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PdfOutput, SafeFileNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Invoice_INV-7.pdf", "Invoice_INV-7.pdf"},
        {"Invoice_INV/2026/7.pdf", "Invoice_INV_2026_7.pdf"},
        {"../../etc/passwd", "_.._etc_passwd.pdf"},
        {"..\\evil.PDF", "_evil.PDF"},
        {".hidden.pdf", "hidden.pdf"},
        {"CREDIT NOTE CN-7", "CREDIT NOTE CN-7.pdf"},
        {"a:b*c?d\"e<f>g|h\ti", "a_b_c_d_e_f_g_h_i.pdf"},
        {"", "document.pdf"},
        {"...", "document.pdf"},
    };
    for (const auto &[name, safe] : cases) EXPECT_EQ(PdfOutput::safeFileName(QString::fromUtf8(name)), safe) << name;
    const QString longName = PdfOutput::safeFileName(QString(300, QLatin1Char('x')));
    EXPECT_EQ(longName.size(), 120);
    EXPECT_TRUE(longName.endsWith(".pdf"));
}

TEST(PdfOutput, KeepNeverOverwrites)
{
    const QString folder = QDir(testenv::dataDir()).filePath("kept");
    const QString first = DesktopPdfOutput::keep("%PDF-1 first", folder, "Invoice_7.pdf");
    const QString second = DesktopPdfOutput::keep("%PDF-1 second", folder, "Invoice_7.pdf");
    const QString outside = DesktopPdfOutput::keep("%PDF-1 third", folder, "../Invoice_7.pdf");
    EXPECT_EQ(QFileInfo(first).fileName(), "Invoice_7.pdf");
    EXPECT_EQ(QFileInfo(second).fileName(), "Invoice_7 (2).pdf");
    EXPECT_EQ(QFileInfo(outside).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(readAll(first), "%PDF-1 first");
    EXPECT_EQ(readAll(second), "%PDF-1 second");
    // A folder that cannot be made keeps nothing.
    QFile blocker(QDir(testenv::dataDir()).filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(DesktopPdfOutput::keep("%PDF", QDir(testenv::dataDir()).filePath("blocker/sub"), "a.pdf"), "");
}

TEST(PdfOutput, ShareKeepsInDownloadsAndOpensTheFile)
{
    // The user's Downloads and temporary folders inside this test's own folder.
    const QString home = testenv::dataDir();
    QDir().mkpath(home + "/config");
    QFile dirs(home + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + home.toUtf8() + "/Downloads\"\n");
    dirs.close();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", (home + "/tmp").toUtf8());
    QDir().mkpath(home + "/tmp");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_EQ(downloads, home + "/Downloads");

    RecordingLauncher launcher;
    DesktopPdfOutput out;
    EXPECT_TRUE(testenv::run(out.share("%PDF-1 shared", "Invoice_INV-7.pdf")));
    ASSERT_EQ(launcher.opened.size(), 1);
    const QString path = QUrl(launcher.opened[0]).toLocalFile();
    EXPECT_EQ(path, downloads + "/Invoice_INV-7.pdf");
    EXPECT_EQ(readAll(path), "%PDF-1 shared");

    // Without a program to open it, the file is still kept, which is what counts.
    launcher.launchWorks = false;
    EXPECT_TRUE(testenv::run(out.print("%PDF-1 printed", "CREDIT NOTE CN-7")));
    EXPECT_EQ(readAll(home + "/tmp/velnapos-print/CREDIT NOTE CN-7.pdf"), "%PDF-1 printed");

    // Nowhere to keep it: the caller hears so.
    QDir(home + "/tmp/velnapos-print").removeRecursively();
    ASSERT_TRUE(QFile(home + "/tmp/velnapos-print").open(QIODevice::WriteOnly));
    EXPECT_FALSE(testenv::run(out.print("%PDF", "a")));

    if (oldTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTmp);
}

} // namespace
