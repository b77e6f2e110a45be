#pragma once
// A JSON file of the demo outlet's data folder (orders.json, settings.json,
// till_day.json): read back at start, written whole on every change.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace demoData {

using Json = nlohmann::ordered_json;

// The file's JSON; nullopt when there is no such file, a discarded value
// when it is not JSON. Throws std::runtime_error when it cannot be opened.
std::optional<Json> read(const QString &path);
// Writes the file whole (a side file renamed over it, so a crash never
// leaves half of it), making `dir` first; false when it could not.
bool write(const QString &dir, const QString &path, const Json &value);

} // namespace demoData
