/*
 * Turns a picture's address into a local path: fileName takes and cleans the last part, and
 * filePath joins it to folder.
 */
#include "rules/item_image.h"

#include <QStandardPaths>

namespace itemimage {

namespace {
// Counted in UTF-8 bytes, so 100 characters of three bytes each are already too long.
constexpr qsizetype kMaxNameBytes = 200;
} // namespace

QString folder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ItemImg"); }

QString fileName(const QString &address)
{
    // Without a "/" the search gives -1 and the text is taken from position 0, so the whole
    // address stays.
    QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    // A name from the server never leaves the folder or trips the file system.
    static const QString bad = QStringLiteral("\\:*?\"<>|");
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || bad.contains(c)) c = QLatin1Char('_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
    if (name.toUtf8().size() > kMaxNameBytes) return {};
    return name;
}

QString filePath(const QString &address)
{
    const QString name = fileName(address);
    return name.isEmpty() ? QString() : folder() + QLatin1Char('/') + name;
}

} // namespace itemimage
