/*
 * Loads a JSON file into memory and replaces one on disk in a single step, keeping no state
 * between calls.
 */
#include "data_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace demoData {

std::optional<Json> read(const QString &path)
{
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
    // An empty file also comes back as a discarded value, not as nullopt.
    return Json::parse(f.readAll().toStdString(), nullptr, false);
}

bool write(const QString &dir, const QString &path, const Json &value)
{
    if (!QDir().mkpath(dir)) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const std::string text = value.dump(2);
    // Returning before commit() drops the side file, so the old one stays.
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) return false;
    return f.commit();
}

} // namespace demoData
