#pragma once
// The places search of the Google Places web service: suggestions for a
// typed text (restricted by place type and country) and the details of a
// chosen place. The service's address is VELNAPOS_PLACES_URL (default the
// Google service); the API key is handed in by the caller on every call and
// is never written to a log. Tests point the address at a local server.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

class QNetworkAccessManager;

struct PlaceSuggestion {
    QString placeId;
    QString description; // "Pune, Maharashtra, India"
};

struct PlaceDetails {
    QString name;
    QString latitude;  // decimal texts as the service sent them
    QString longitude;
    nlohmann::ordered_json raw; // the service's "result" member
};

struct PlacesQuery {
    QString language = QStringLiteral("en");
    QString types = QStringLiteral("(cities)");
    QString country = QStringLiteral("in"); // ISO code, any case
};

class PlacesClient {
public:
    virtual ~PlacesClient() = default;
    // Suggestions in the service's order; empty when it found none or
    // could not be reached.
    virtual QCoro::Task<std::vector<PlaceSuggestion>> autocomplete(QString apiKey, QString input, PlacesQuery query) = 0;
    // None when the place is unknown or the service could not be reached.
    virtual QCoro::Task<std::optional<PlaceDetails>> details(QString apiKey, QString placeId, QString language) = 0;

    static PlacesClient &current();
    // Installs a client (not owned); nullptr restores the web service's.
    static void install(PlacesClient *client);
    // "<VELNAPOS_PLACES_URL or https://maps.googleapis.com/maps/api/place/>"
    static QUrl serviceBase();
};

class GooglePlacesClient final : public PlacesClient {
public:
    QCoro::Task<std::vector<PlaceSuggestion>> autocomplete(QString apiKey, QString input, PlacesQuery query) override;
    QCoro::Task<std::optional<PlaceDetails>> details(QString apiKey, QString placeId, QString language) override;

    static constexpr std::chrono::seconds kTimeout{20};
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

private:
    QCoro::Task<std::optional<nlohmann::ordered_json>> get(QUrl url);
    QPointer<QNetworkAccessManager> m_net; // lives with the application
};
