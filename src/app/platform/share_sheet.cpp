#include "platform/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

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
