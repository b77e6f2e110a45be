#pragma once
// Picking one file to read in, with the system's file dialog (opened, never
// exec'd). Tests install a double that answers a scripted file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

struct PickedFile {
    QString name;
    // The whole contents; none when the file could not be read.
    std::optional<QByteArray> contents;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // One file with one of the extensions ("csv", "txt"); none when the
    // person cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *parent, QStringList extensions) = 0;

    static FilePicker &current();
    // Installs a picker (not owned); nullptr restores the system's.
    static void install(FilePicker *picker);
};

class SystemFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *parent, QStringList extensions) override;
};
