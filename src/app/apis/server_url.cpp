/*
 * Judges an address by strict parsing, scheme and host, and consults the base address before
 * accepting loopback http. The opening check takes https on any host, while the file check also
 * requires the host of the base address.
 */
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
    // Surrounding blanks cause a refusal, not a trim, because callers go on to use the original
    // text.
    if (trimmed.isEmpty() || trimmed != url) return false;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    if (u.scheme() == QLatin1String("https")) return true;
    return isLoopbackHttp(u) && isLoopbackHttp(QUrl(baseAddress()));
}

QString openableServerUrl(const QString &url) { return isOpenableServerUrl(url) ? url : QString(""); }

bool isOutletServerFileUrl(const QString &url)
{
    if (url.trimmed().isEmpty() || url.trimmed() != url) return false;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    const QUrl base(baseAddress());
    if (base.host().isEmpty()) return false;
    if (u.scheme() == QLatin1String("https"))
        return u.host().compare(base.host(), Qt::CaseInsensitive) == 0;
    // An omitted port reads as -1, so it does not equal an explicit 80.
    return isLoopbackHttp(u) && isLoopbackHttp(base) && u.port() == base.port();
}

} // namespace api
