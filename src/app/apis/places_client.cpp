/*
 * Asks a web places service for suggestions and place details over HTTP and turns the JSON replies
 * into plain structs. Both public requests take the same path: an address is built from the
 * service base and an escaped query, get() fetches and checks the body, and the caller picks out
 * the members it needs. Failures of any kind come back as an empty list or no value, so a caller
 * cannot tell an unreachable service from one that found nothing. The client in use is a
 * process-wide pointer that install() swaps, with a built-in web client behind it.
 */
#include "apis/places_client.h"
#include "model/bounded_json.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// Not owned: whoever installs a client has to put nullptr back before destroying it, or current()
// returns a dangling reference.
PlacesClient *g_installed = nullptr;

// Strings are taken as they are because dump() would put quotes around them; other values use
// their JSON text, so the number 18.52 becomes "18.52". A non-object, a missing key and null all
// give an empty text.
QString textOf(const nlohmann::ordered_json &obj, const char *key)
{
    if (!obj.is_object()) return QString();
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

PlacesClient &PlacesClient::current()
{
    // Built on the first call and kept until the process ends, even when an installed client is
    // the one returned.
    static GooglePlacesClient web;
    return g_installed ? *g_installed : web;
}

void PlacesClient::install(PlacesClient *client) { g_installed = client; }

QUrl PlacesClient::serviceBase()
{
    QString base = qEnvironmentVariable("VELNAPOS_PLACES_URL");
    if (base.isEmpty()) base = QStringLiteral("https://maps.googleapis.com/maps/api/place/");
    // The slash matters because resolved() replaces whatever follows the last one: "details/json"
    // against ".../place" would lose "place", against ".../place/" it is appended.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return QUrl(base);
}

namespace {
// A form-style query: every reserved character escaped ("+" too, which a
// server would read as a blank).
QString queryOf(const std::vector<std::pair<const char *, QString>> &items)
{
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

QUrl autocompleteUrl(const QString &key, const QString &input, const PlacesQuery &query)
{
    QUrl url = PlacesClient::serviceBase().resolved(QUrl(QStringLiteral("autocomplete/json")));
    // The query is already escaped, so "country:in" arrives as "country%3Ain"; strict mode takes
    // it as encoded text without trying to repair it.
    url.setQuery(queryOf({{"input", input},
                          {"language", query.language},
                          {"types", query.types},
                          {"components", QStringLiteral("country:") + query.country.toLower()},
                          {"key", key}}),
                 QUrl::StrictMode);
    return url;
}

QUrl detailsUrl(const QString &key, const QString &placeId, const QString &language)
{
    QUrl url = PlacesClient::serviceBase().resolved(QUrl(QStringLiteral("details/json")));
    url.setQuery(queryOf({{"place_id", placeId}, {"fields", QStringLiteral("name,geometry")}, {"language", language},
                          {"key", key}}),
                 QUrl::StrictMode);
    return url;
}
} // namespace

QCoro::Task<std::optional<nlohmann::ordered_json>> GooglePlacesClient::get(QUrl url)
{
    // Created on the first request and owned by the application object. The QPointer turns null
    // when the application deletes it, so this client never holds a stale manager.
    if (!m_net) m_net = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(url);
    request.setTransferTimeout(int(std::chrono::milliseconds(kTimeout).count()));
    // deleteLater rather than delete, because the coroutine can resume from inside one of the
    // reply's own signals. The unique_ptr makes this happen on every way out.
    const auto later = [](QObject *obj) {
        if (obj) obj->deleteLater();
    };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(m_net->get(request), later);
    // A suggestion list is a few kilobytes: a reply past the bound is cut
    // off rather than kept in memory.
    QNetworkReply *r = reply.get();
    // The total is -1 while the length is unknown, so then only the received count can trip the
    // bound; a declared length over it stops the transfer early. The abort surfaces as a reply
    // error after the await.
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r](qint64 received, qint64 total) {
        if (received > kMaxReplyBytes || total > kMaxReplyBytes) r->abort();
    });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    // Reading one byte past the bound tells a body of exactly kMaxReplyBytes, which is accepted,
    // from a longer one, which is refused.
    const QByteArray raw = reply->read(kMaxReplyBytes + 1);
    if (raw.size() > kMaxReplyBytes) co_return std::nullopt;
    const nlohmann::ordered_json body = rec::parseBoundedOrDiscarded(std::string_view(raw.constData(), size_t(raw.size())));
    // Any status but "OK" counts as no result, including one that merely reports no matches.
    if (body.is_discarded() || !body.is_object() || textOf(body, "status") != QLatin1String("OK")) co_return std::nullopt;
    co_return body;
}

QCoro::Task<std::vector<PlaceSuggestion>> GooglePlacesClient::autocomplete(QString apiKey, QString input,
                                                                          PlacesQuery query)
{
    std::vector<PlaceSuggestion> out;
    // Blank text costs no request, but text with content is sent untrimmed.
    if (apiKey.isEmpty() || input.trimmed().isEmpty()) co_return out;
    const QUrl url = autocompleteUrl(apiKey, input, query);
    const std::optional<nlohmann::ordered_json> body = co_await get(url);
    if (!body) co_return out;
    const auto it = body->find("predictions");
    if (it == body->end() || !it->is_array()) co_return out;
    for (const auto &p : *it) {
        PlaceSuggestion s{textOf(p, "place_id"), textOf(p, "description")};
        // An entry without an id is dropped, since details() could not look it up. One without a
        // description is kept.
        if (!s.placeId.isEmpty()) out.push_back(std::move(s));
    }
    co_return out;
}

QCoro::Task<std::optional<PlaceDetails>> GooglePlacesClient::details(QString apiKey, QString placeId, QString language)
{
    if (apiKey.isEmpty() || placeId.isEmpty()) co_return std::nullopt;
    const QUrl url = detailsUrl(apiKey, placeId, language);
    const std::optional<nlohmann::ordered_json> body = co_await get(url);
    if (!body) co_return std::nullopt;
    const auto result = body->find("result");
    if (result == body->end() || !result->is_object()) co_return std::nullopt;
    PlaceDetails d;
    d.raw = *result;
    d.name = textOf(*result, "name");
    const auto geometry = result->find("geometry");
    // A place without usable coordinates is still returned, with latitude and longitude left
    // empty.
    if (geometry != result->end() && geometry->is_object()) {
        const auto location = geometry->find("location");
        if (location != geometry->end()) {
            d.latitude = textOf(*location, "lat");
            d.longitude = textOf(*location, "lng");
        }
    }
    co_return d;
}
