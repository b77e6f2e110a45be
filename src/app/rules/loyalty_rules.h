#pragma once
// What the loyalty dialogs of checkout share, without widgets: the number
// texts of their results, the reading of the outlet server's replies, the
// reward question's choice of items, the item check of a reward on items,
// the outlet's points maths and the Qova lookup.

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/record_rules.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace loyaltyRules {

// A number as the loyalty results write it: shortest decimal form, ".0"
// after a whole number (120 -> "120.0").
QString numberText(double v);
// A number or a numeric text of a reply; none for anything else.
std::optional<double> number(const Json &obj, const char *key);
// A text as a number; none when it is not one.
std::optional<double> number(const QString &text);
// The text form of a member ("" when absent or null).
QString text(const Json &obj, const char *key);
// True when the reply is a map whose `key` is the number or text n.
bool codeIs(const Json &reply, const char *key, int n);
// The message of a failed check: "message", else "message" inside "response".
std::optional<QString> failureMessage(const Json &reply);
// The points-per-currency rate a reply gives ("points_per_one_currency");
// 1 when it gives none, or none above 0.
double pointsRate(const Json &reply);
// Points as money at that rate.
double pointsValue(double points, double rate);

// A typed redeem entry against a maximum: the text to show instead (the
// maximum in numberText) when it is a number above it, else nothing.
std::optional<QString> clampRedeem(const QString &typed, double maximum);

// --- the reward question ---------------------------------------------------------

// One reward item's quantities: "qty" (the reward's), "selQty" (chosen so
// far) and, for an item reward with a modifier, "pre".
struct RewardQty {
    QString qty;
    int selQty = 0;
    std::optional<Pre> pre;
};

// The cashier's choice among the reward items: positions in the order they
// were first chosen; a position is chosen while its selQty is at least 1.
class RewardChoice {
public:
    RewardChoice(std::vector<DishPojo> items, std::vector<RewardQty> maps);
    const std::vector<DishPojo> &items() const { return m_items; }
    const std::vector<RewardQty> &maps() const { return m_maps; }
    const std::vector<int> &chosen() const { return m_chosen; }
    bool isChosen(int i) const;
    // A tap on a row of 0 chooses it with 1; otherwise nothing.
    void tapRow(int i);
    // Up to the reward's quantity.
    void plus(int i);
    // Down to 0, which unchooses the position.
    void minus(int i);
    bool canAdd() const { return !m_chosen.empty(); }
    // The chosen items and their quantities, in the order of choosing.
    struct Answer {
        std::vector<DishPojo> items;
        std::vector<RewardQty> data;
    };
    Answer answer() const;
    // A row's text: the name, a tab and the modifier's name, "\nQty:" and qty.
    QString rowText(int i) const;

private:
    std::vector<DishPojo> m_items;
    std::vector<RewardQty> m_maps;
    std::vector<int> m_chosen;
};

// --- rewards on items -------------------------------------------------------------

// One entry of a reward on items: the item id, the quantity the reward
// needs, and the modifier it needs ("" for none).
struct RewardEntry {
    QString itemId;
    QString quantity;
    QString preId;
};
// The outcome of the item check: present (some entry is in the cart in
// enough quantity), or the stored items of the missing entries to offer.
struct ItemCheck {
    bool present = false;
    std::vector<DishPojo> items;
    std::vector<RewardQty> maps;
};
// `find` reads an item from the local item table (DBDishes::getDishData
// when not given).
using ItemFinder = std::function<std::optional<DishPojo>(const QString &itemId)>;
// How a cart line's quantity is held against the quantity an entry needs:
// the outlet's own rewards count whole units of it, Reelo's coupons the
// number itself (a weighed 0.75 covers 0.5).
enum class CartQty { whole, number };
ItemCheck checkItems(const std::vector<RewardEntry> &entries, const std::vector<DishOrderPojo> &cart, CartQty qty,
                     const ItemFinder &find = {});
// The names of comma-separated item ids in the local item table, joined by ",".
QString itemNames(const QStringList &ids);

// --- the outlet's points programme --------------------------------------------------

// The redemption of a customer's points P at R points per currency unit on
// an amount A: the points to redeem and the amount left to pay, as texts.
struct PointsRedemption {
    QString redeemPoints = QStringLiteral("0");
    QString amountAfter = QStringLiteral("0");
};
PointsRedemption pointsRedemption(const OptText &points, const QString &rate, const QString &amount);

// The results of the points dialog ("pay" and "redeem and pay"); `fmt` is
// the outlet's amount formatter.
Json payResult(const CustomerPojo &cust, const QString &rate, const QString &amount,
               const std::function<QString(const QString &)> &fmt);
Json redeemResult(const CustomerPojo &cust, const QString &rate, const QString &amount,
                  const PointsRedemption &r, const std::function<QString(const QString &)> &fmt);
// Rounded to the nearest whole number, halves away from zero.
int64_t roundedBalance(double v);

// --- Qova ---------------------------------------------------------------------------

// The Qova lookup: the redeemable points of a phone on a bill.
class QovaFlow {
public:
    explicit QovaFlow(QString billAmount) : m_bill(std::move(billAmount)) {}
    QString searchText;
    const QString &points() const { return m_points; }
    const QString &phone() const { return m_phone; }
    bool hasPoints() const { return !m_points.isEmpty(); }
    // Clears the points and phone, asks the server, keeps what it offers;
    // only the answer to the last lookup is read.
    QCoro::Task<void> searchCust(QWidget *ctx);
    void readReply(const Json &reply);
    // {"phone", "redeem_point"}.
    Json applyResult() const;

private:
    QString m_bill;
    QString m_points;
    QString m_phone;
    LatestOnly m_lookups;
};

// The first phone of a loyalty dialog: the card customer's, else the sale
// customer's, else the phone of the delivery order under update.
QString firstPhone(const std::optional<CustomerPojo> &card);

} // namespace loyaltyRules
