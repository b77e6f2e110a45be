/*
 * Opens the file dialog without blocking, waits for it in a coroutine and reads the chosen file
 * whole. Cancelling gives no value at all, while a file that cannot be opened gives its name
 * without contents, so callers can tell the two apart.
 */
#include "platform/file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {
FilePicker *g_installed = nullptr;
}

FilePicker &FilePicker::current()
{
    static SystemFilePicker system;
    return g_installed ? *g_installed : system;
}

void FilePicker::install(FilePicker *picker) { g_installed = picker; }

QCoro::Task<std::optional<PickedFile>> SystemFilePicker::pickFile(QWidget *parent, QStringList extensions)
{
    QStringList patterns;
    for (const QString &e : extensions) patterns << QStringLiteral("*.") + e;
    // The name filter is built from the extensions: csv and txt give "CSV, TXT (*.csv *.txt)".
    auto *dialog = new QFileDialog(parent, QString(), QString(),
                                   QStringLiteral("%1 (%2)").arg(extensions.join(QStringLiteral(", ")).toUpper(),
                                                                 patterns.join(QLatin1Char(' '))));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, so the guard tells whether it still exists when the
    // coroutine resumes.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int code = co_await qCoro(dialog, &QFileDialog::finished);
    const QStringList files = guard ? guard->selectedFiles() : QStringList();
    if (code != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    PickedFile picked;
    picked.name = QFileInfo(files.front()).fileName();
    QFile file(files.front());
    if (file.open(QIODevice::ReadOnly)) picked.contents = file.readAll();
    co_return picked;
}
