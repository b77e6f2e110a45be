#pragma once
// The orders the demo outlet received: numbered from 1 in arrival order and
// kept in <data>/orders.json, so a restarted outlet goes on numbering.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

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
    // The number of a held entry of this road whose body is this one,
    // member for member (a document without its own time, such as an
    // exchange, is the same one sent again only when nothing differs).
    std::optional<int> findDocument(const std::string &road, const Json &document) const;
    // The number of a held entry of one of these roads with this outlet
    // ("restaurant_id") and order number ("order_no").
    std::optional<int> findNumber(const std::vector<std::string> &roads, const Json &order) const;
    // Stores an uploaded order; yields its number. `road` is the endpoint it
    // came by when not the ordinary upload ("delivery_order_add", …), kept
    // as the entry's "road". Throws std::runtime_error when the file cannot
    // be written (the order is then not kept).
    int add(const Json &order, const QString &receivedAt, const std::string &road = {});
    // Puts a changed body in place of held entry `number` (an updated
    // delivery order); throws as add() does, keeping the old body then.
    void replace(int number, const Json &order, const QString &changedAt);
    // [{"order_no":1,"received_at":"...","order":{...}}, ...], with "road"
    // on the entries of the other roads.
    const Json &orders() const { return m_orders; }
    QString filePath() const;

    // The id the outlet gives held entry `held` ("100000" + its number).
    static std::string idOf(const Json &held);
    // The id of line `index` of an uploaded order: its own, else one the
    // outlet gives it, so a later update can name it.
    static std::string lineId(const std::string &orderId, const Json &line, std::size_t index);

    // What the till did to an order after the sale, by the outlet's order id
    // (an uploaded one, a sample or a delivery order): {"status", "removed":
    // [line ids], "grand_total", "total_amt", "taxes", "refund_amount",
    // "refunds": [{"pay_mode", "amount"}], "stock_back", "pay_mode",
    // "pay_mode_text", "part_payment_amt", "part_payment_flag"}, each only
    // once it was changed. Kept in <data>/order_changes.json.
    Json changesOf(const std::string &orderId) const;
    // Sets these members of the order's changes ("removed" and "refunds"
    // add to the lines taken out and the refunds given, "refund_amount" to
    // what was given back); throws as add() does, keeping the old changes
    // then.
    void change(const std::string &orderId, const Json &members);
    // The uploaded body of `held` as it stands after its changes: its
    // "order_status", its lines taken out with "status" "3", its totals,
    // taxes and pay mode.
    Json current(const Json &held) const;

private:
    void save() const;
    QString changesPath() const;

    QString m_dir;
    Json m_orders = Json::array();
    Json m_changes = Json::object();
};

// Where an order's members are in one of its two shapes: the body the till
// uploads or the detail the outlet answers.
struct OrderShape {
    const char *lines, *lineId, *status, *taxes, *amount, *modeName;
    static const OrderShape upload, detail;
};
// Puts `changes` (as OrderBook::changesOf gives them) on order `o` of that
// shape; an upload's lines are named by OrderBook::lineId of `orderId`.
// After an update the parts a split or part-paid order was paid in add up
// to no more than its new total: what was given back comes out of the
// refunds' modes first, then from the last part back.
void applyChanges(nlohmann::ordered_json &o, const nlohmann::ordered_json &changes, const OrderShape &shape,
                  const std::string &orderId);
