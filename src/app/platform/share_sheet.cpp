/*
 * Puts shared text or a file's address on the clipboard, unless another sheet is installed to take
 * them.
 */
#include "platform/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {
ShareSheet *g_installed = nullptr;
}

ShareSheet &ShareSheet::current()
{
    static ClipboardShareSheet system;
    return g_installed ? *g_installed : system;
}

void ShareSheet::install(ShareSheet *sheet) { g_installed = sheet; }

void ClipboardShareSheet::shareText(const QString &text)
{
    if (auto *cb = QGuiApplication::clipboard()) cb->setText(text);
}

void ShareSheet::shareFile(const QString &path)
{
    auto *cb = QGuiApplication::clipboard();
    if (!cb) return;
    // The clipboard takes ownership of the mime data, so it is made only once there is a
    // clipboard.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(path);
    cb->setMimeData(data);
}
