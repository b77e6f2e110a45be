#pragma once
// The orders the demo outlet received: numbered from 1 in arrival order and
// kept in <data>/orders.json, so a restarted outlet goes on numbering.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

class OrderBook {
public:
    using Json = nlohmann::ordered_json;

    // Reads <dataDir>/orders.json when there is one; throws std::runtime_error
    // when it is there but cannot be read as an order list.
    explicit OrderBook(QString dataDir);

    // The number of a held order that is the same sale: the same outlet
    // ("restaurant_id"), order number ("order_no") and time
    // ("order_timestamp"), each a non-empty text. A till that lost the
    // answer to an upload sends the same body again.
    std::optional<int> find(const Json &order) const;
    // Stores an uploaded order; yields its number. Throws std::runtime_error
    // when the file cannot be written (the order is then not kept).
    int add(const Json &order, const QString &receivedAt);
    // [{"order_no":1,"received_at":"...","order":{...}}, ...]
    const Json &orders() const { return m_orders; }
    QString filePath() const;

private:
    void save() const;

    QString m_dir;
    Json m_orders = Json::array();
};
