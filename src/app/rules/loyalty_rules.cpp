/*
 * Makes the decisions behind the loyalty dialogs: it reads replies leniently, checks whether a
 * reward's items are in the cart, counts chosen items and works out points. When no reward item is
 * in the cart, checkItems() returns items and quantities in matching order, the form RewardChoice
 * is built from. pointsRedemption() splits an amount between points and money and redeemResult()
 * puts that into JSON, while payResult() covers a payment without points. QovaFlow looks up points
 * by phone and drops replies overtaken by a newer search.
 */
#include "rules/loyalty_rules.h"

#include "apis/loyalty_api.h"
#include "database/db_dishes.h"
#include "provider/place_order_link.h"

#include <cmath>

namespace loyaltyRules {

QString numberText(double v) { return rec::numberText(v); }

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> number(const Json &obj, const char *key)
{
    if (!obj.is_object()) return std::nullopt;
    const auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return number(qs(it->get<std::string>()));
    return std::nullopt;
}

QString text(const Json &obj, const char *key)
{
    if (!obj.is_object()) return QString();
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return QString();
    return rec::textForm(*it);
}

// For n 1 the values 1, 1.0 and " 1 " all match; the text "1.0" does not, as texts are compared
// and not parsed.
bool codeIs(const Json &reply, const char *key, int n)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find(key);
    if (it == reply.end()) return false;
    if (it->is_number_integer()) return it->get<int64_t>() == n;
    if (it->is_number()) return it->get<double>() == double(n);
    if (it->is_string()) return qs(it->get<std::string>()).trimmed() == QString::number(n);
    return false;
}

// The outer message wins over the one inside "response". An empty message still counts as a
// message; only an absent or null one is passed over.
std::optional<QString> failureMessage(const Json &reply)
{
    if (!reply.is_object()) return std::nullopt;
    if (reply.contains("message") && !reply["message"].is_null()) return text(reply, "message");
    const auto it = reply.find("response");
    if (it != reply.end() && it->is_object() && it->contains("message") && !(*it)["message"].is_null())
        return text(*it, "message");
    return std::nullopt;
}

double pointsRate(const Json &reply)
{
    const std::optional<double> r = number(reply, "points_per_one_currency");
    return r && *r > 0 ? *r : 1.0;
}

double pointsValue(double points, double rate) { return rate > 0 ? points / rate : points; }

// No value means the typed text may stay: "80" against a maximum of 100 is left alone, "120"
// becomes "100", and text that is no number is not touched.
std::optional<QString> clampRedeem(const QString &typed, double maximum)
{
    if (typed.isEmpty()) return std::nullopt;
    const std::optional<double> v = number(typed);
    if (v && *v > maximum) return numberText(maximum);
    return std::nullopt;
}

// --- RewardChoice --------------------------------------------------------------------

RewardChoice::RewardChoice(std::vector<DishPojo> items, std::vector<RewardQty> maps)
    : m_items(std::move(items)), m_maps(std::move(maps))
{
    // Row i of m_maps belongs to row i of m_items, so surplus quantities are cut and missing ones
    // filled with defaults.
    if (m_maps.size() > m_items.size()) m_maps.resize(m_items.size());
    while (m_maps.size() < m_items.size()) m_maps.push_back({});
}

bool RewardChoice::isChosen(int i) const
{
    return std::find(m_chosen.begin(), m_chosen.end(), i) != m_chosen.end();
}

void RewardChoice::tapRow(int i)
{
    if (i < 0 || size_t(i) >= m_maps.size() || m_maps[size_t(i)].selQty != 0) return;
    m_maps[size_t(i)].selQty = 1;
    if (!isChosen(i)) m_chosen.push_back(i);
}

void RewardChoice::plus(int i)
{
    if (i < 0 || size_t(i) >= m_maps.size()) return;
    RewardQty &m = m_maps[size_t(i)];
    bool ok = false;
    const int limit = m.qty.trimmed().toInt(&ok);
    // A quantity that is no whole number allows no more than one.
    if (m.selQty >= (ok ? limit : 1)) return;
    ++m.selQty;
    if (!isChosen(i)) m_chosen.push_back(i);
}

void RewardChoice::minus(int i)
{
    if (i < 0 || size_t(i) >= m_maps.size()) return;
    RewardQty &m = m_maps[size_t(i)];
    if (m.selQty == 0) return;
    --m.selQty;
    // tapRow() and plus() put a row into m_chosen with its first unit, and it leaves here with its
    // last.
    if (m.selQty == 0) m_chosen.erase(std::find(m_chosen.begin(), m_chosen.end(), i));
}

RewardChoice::Answer RewardChoice::answer() const
{
    Answer a;
    // Follows the order in which rows were chosen, not the row order; items and data stay in step.
    for (int i : m_chosen) {
        a.items.push_back(m_items[size_t(i)]);
        a.data.push_back(m_maps[size_t(i)]);
    }
    return a;
}

QString RewardChoice::rowText(int i) const
{
    const DishPojo &d = m_items[size_t(i)];
    const RewardQty &m = m_maps[size_t(i)];
    QString t = d.dishname.value_or(QString());
    if (m.pre) t += QStringLiteral("\t") + m.pre->prenm.value_or(QString());
    return t + QStringLiteral("\nQty:") + m.qty;
}

// --- item check -----------------------------------------------------------------------

namespace {

double qtyOf(const OptText &t) { return number(t.value_or(QString())).value_or(0); }

bool hasPref(const DishOrderPojo &line, const QString &preId)
{
    const QStringList ids = line.prefid.value_or(QString()).split(QLatin1Char(','));
    for (const QString &id : ids)
        if (id.trimmed() == preId) return true;
    return false;
}

// One line has to meet the entry by itself; two lines of 1 do not make up a quantity of 2. An
// unreadable quantity counts as 0.
bool present(const RewardEntry &e, const std::vector<DishOrderPojo> &cart, CartQty mode)
{
    const double need = number(e.quantity).value_or(0);
    const bool withPre = !e.preId.isEmpty() && e.preId != QLatin1String("0");
    for (const DishOrderPojo &line : cart) {
        if (line.dishid.value_or(QString()) != e.itemId) continue;
        const double have = qtyOf(line.qty);
        // In whole mode a line of 2.5 counts as 2 and so fails a need of 2.5, which it meets
        // otherwise.
        if ((mode == CartQty::whole ? std::floor(have) : have) < need) continue;
        if (withPre && !hasPref(line, e.preId)) continue;
        return true;
    }
    return false;
}

} // namespace

// One entry found in the cart is enough, and the item lists then stay empty. Only when none is
// found are the items looked up, through find when it is given and DBDishes otherwise.
ItemCheck checkItems(const std::vector<RewardEntry> &entries, const std::vector<DishOrderPojo> &cart, CartQty qty,
                     const ItemFinder &find)
{
    ItemCheck out;
    for (const RewardEntry &e : entries)
        if (present(e, cart, qty)) {
            out.present = true;
            return out;
        }
    for (const RewardEntry &e : entries) {
        std::optional<DishPojo> item = find ? find(e.itemId) : DBDishes::getDishData(e.itemId);
        // An item that is not found is left out of both lists, which keeps their indexes matched.
        if (!item) continue;
        RewardQty q;
        q.qty = e.quantity;
        if (!e.preId.isEmpty() && e.preId != QLatin1String("0")) {
            for (const Pre &p : item->pre)
                if (p.preid.value_or(QString()) == e.preId) q.pre = p;
        }
        out.items.push_back(std::move(*item));
        out.maps.push_back(std::move(q));
    }
    return out;
}

QString itemNames(const QStringList &ids)
{
    QStringList names;
    for (const QString &id : ids) names << DBDishes::getDisheName(id.trimmed());
    return names.join(QLatin1Char(','));
}

// --- points -------------------------------------------------------------------------------

PointsRedemption pointsRedemption(const OptText &points, const QString &rate, const QString &amount)
{
    const double p = number(points.value_or(QString())).value_or(0);
    const double r = number(rate).value_or(0);
    const double a = number(amount).value_or(0);
    PointsRedemption out;
    // With rate 10 an amount of 50 costs 500 points. A customer with 600 spends 500 and owes 0;
    // one with 200 spends them all and owes 50 - 200 / 10 = 30. No points or a rate of 0 returns
    // the result with its defaults.
    if (p > 0 && r != 0) {
        const double whole = a * r;
        if (p >= whole) {
            out.redeemPoints = numberText(whole);
            out.amountAfter = QStringLiteral("0");
        } else {
            out.redeemPoints = points.value_or(QString());
            out.amountAfter = numberText(a - p / r);
        }
    }
    return out;
}

int64_t roundedBalance(double v) { return int64_t(std::llround(v)); }

namespace {
Json pointJson(const QString &redeemPoints, const QString &redeemAmount, const QString &rate)
{
    Json j = Json::object();
    j["redeem_points"] = ss(redeemPoints);
    j["redeem_amount"] = ss(redeemAmount);
    j["points_per_one_currency"] = ss(rate);
    return j;
}
} // namespace

Json payResult(const CustomerPojo &cust, const QString &rate, const QString &amount,
               const std::function<QString(const QString &)> &fmt)
{
    const double p = number(cust.points.value_or(QString())).value_or(0);
    const double a = number(amount).value_or(0);
    Json r = Json::object();
    r["json"] = pointJson(QStringLiteral("0"), fmt(QStringLiteral("0")), rate);
    r["payamt"] = ss(fmt(amount));
    r["cust"] = cust.toJson();
    // The amount is added to the points one for one: 120 points and an amount of 50 give 170.
    r["balLoyalty"] = roundedBalance(p + a);
    return r;
}

Json redeemResult(const CustomerPojo &cust, const QString &rate, const QString &amount, const PointsRedemption &red,
                  const std::function<QString(const QString &)> &fmt)
{
    const double p = number(cust.points.value_or(QString())).value_or(0);
    const double a = number(amount).value_or(0);
    const double rp = number(red.redeemPoints).value_or(0);
    const double rt = number(rate).value_or(0);
    Json r = Json::object();
    r["json"] = pointJson(red.redeemPoints, fmt(numberText(rt != 0 ? rp / rt : 0)), rate);
    r["payamt"] = ss(fmt(red.amountAfter));
    r["cust"] = cust.toJson();
    // The amount before redemption is added, not amountAfter: 200 points, all redeemed, with an
    // amount of 50 leave 200 - 200 + 50 = 50.
    r["balLoyalty"] = roundedBalance(p - rp + a);
    return r;
}

// --- Qova ---------------------------------------------------------------------------------

QCoro::Task<void> QovaFlow::searchCust(QWidget *ctx)
{
    // Cleared before the wait, so that points of the previous search cannot be applied while the
    // new lookup runs.
    m_points.clear();
    m_phone.clear();
    // Copied because searchText may change during the wait, and m_phone must be the number that
    // was asked for.
    const QString phone = searchText;
    const int ticket = m_lookups.begin();
    const Json reply = co_await orderAPI::getQOVAInfo(phone, m_bill, ctx);
    // A newer search has taken over and its reply sets the points, so this one is dropped.
    if (!m_lookups.isLatest(ticket)) co_return;
    readReply(reply);
    if (hasPoints()) m_phone = phone;
}

void QovaFlow::readReply(const Json &reply)
{
    m_points.clear();
    if (!reply.is_object()) return;
    const auto info = reply.find("reward_information");
    if (info == reply.end() || !info->is_object() || !info->contains("redeemable_points")) return;
    const Json &p = (*info)["redeemable_points"];
    // A null member becomes the text "null", which keeps it apart from a reply without the member,
    // where m_points stays empty.
    m_points = p.is_null() ? QStringLiteral("null") : rec::textForm(p);
}

Json QovaFlow::applyResult() const
{
    Json r = Json::object();
    r["phone"] = ss(m_phone);
    r["redeem_point"] = ss(m_points);
    return r;
}

QString firstPhone(const std::optional<CustomerPojo> &card)
{
    // The first source that exists decides, even when its phone is empty; the next one is not
    // tried then.
    if (card) return card->phoneNo.value_or(QString());
    if (PlaceOrderGlobals::saleCustomer) return PlaceOrderGlobals::saleCustomer->phoneNo.value_or(QString());
    if (PlaceOrderGlobals::updatingOrder) return PlaceOrderGlobals::updatingOrder->custPhone.value_or(QString());
    return QString();
}

} // namespace loyaltyRules
