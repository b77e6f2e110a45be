#include "apis/server_url.h"

#include "apis/api_service.h"

#include <QUrl>

namespace api {

namespace {
bool isLoopbackHttp(const QUrl &u)
{
    return u.scheme() == QLatin1String("http") && u.host() == QLatin1String("127.0.0.1");
}
} // namespace

bool isOpenableServerUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty() || trimmed != url) return false;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    if (u.scheme() == QLatin1String("https")) return true;
    return isLoopbackHttp(u) && isLoopbackHttp(QUrl(baseAddress()));
}

QString openableServerUrl(const QString &url) { return isOpenableServerUrl(url) ? url : QString(""); }

} // namespace api
