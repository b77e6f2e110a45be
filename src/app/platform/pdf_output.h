#pragma once
// Handing a finished PDF to the user. The desktop has no share sheet or
// print preview of its own: a shared document is kept in the user's
// Downloads folder and a printed one in a temporary folder, and either is
// opened in the system's PDF viewer, which prints, saves or sends it.
// Tests install a recording double (tests/support/recording_pdf_output.h).

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

class PdfOutput {
public:
    virtual ~PdfOutput() = default;
    // Shares the document under a file name; false when it could not be kept.
    virtual QCoro::Task<bool> share(QByteArray pdf, QString fileName) = 0;
    // The print step for a document under a job name.
    virtual QCoro::Task<bool> print(QByteArray pdf, QString jobName) = 0;

    static PdfOutput &current();
    // Installs one (not owned); nullptr restores the system's.
    static void install(PdfOutput *output);

    // A name that stays inside its folder: path separators, control and
    // reserved characters become "_", leading dots go, ".pdf" is ensured.
    static QString safeFileName(const QString &name);
};

class DesktopPdfOutput final : public PdfOutput {
public:
    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override;
    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override;

    // Writes the document into folder under a name not taken yet ("a.pdf",
    // "a (2).pdf", ...); the path, or empty on failure.
    static QString keep(const QByteArray &pdf, const QString &folder, const QString &fileName);
};
