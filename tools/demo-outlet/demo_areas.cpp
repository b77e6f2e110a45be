/*
 * Gathers area handlers into one shared list as DemoArea objects are constructed, and looks up
 * request fields.
 */
#include "demo_areas.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
std::vector<DemoAreaEntry> &registry()
{
    // Built on first use, so static DemoArea objects in any file can register during start-up.
    static std::vector<DemoAreaEntry> areas;
    return areas;
}
} // namespace

DemoArea::DemoArea(const char *name, DemoAreaHandler handler) { registry().push_back({name, std::move(handler)}); }

const std::vector<DemoAreaEntry> &demoAreas() { return registry(); }

std::string demoField(const FakeOutletServer::Request &req, const QString &key)
{
    // The first match wins, even with an empty value.
    for (const auto &f : req.form)
        if (f.first == key) return f.second.toStdString();
    const QUrlQuery query(QUrl(QString::fromUtf8(req.target)).query());
    return query.queryItemValue(key, QUrl::FullyDecoded).toStdString();
}
