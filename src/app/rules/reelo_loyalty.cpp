/*
 * Turns the answers of the outlet server into the state of one checkout and, at the end, into the
 * Json that closes it. searchCust empties the state and readLookup fills it, verifyCoupon asks for
 * the code and verifyOTP checks it and builds the result. The steps depend on that order: m_phone
 * is set only by searchCust, and m_forCoupon, which decides what verifyOTP checks, is set by
 * verifyCoupon. Each awaited call can return after the user has changed something, so values
 * needed across it are copied into locals first.
 */
#include "rules/reelo_loyalty.h"

#include "apis/loyalty_api.h"

using namespace loyaltyRules;

// A value that the lookup did not set is shown as 0.
QString ReeloFlow::pointsText(const QString &pointsWord) const
{
    return QStringLiteral(" ") + pointsWord + QStringLiteral(":") + numberText(m_points.value_or(0)) +
           QStringLiteral("\nMax points for redeem:") + numberText(m_max.value_or(0)) + QStringLiteral(" ");
}

QString ReeloFlow::minimumText() const
{
    return QStringLiteral("For redeem allow minimum bill amount ") + numberText(m_minBill.value_or(0)) +
           QStringLiteral(".");
}

QString ReeloFlow::couponLabel(const Json &coupon)
{
    QString label = text(coupon, "coupon_name");
    const auto it = coupon.find("extra_fields");
    // Only the first field named "Points Value" is used, and entries that are no objects are
    // passed over, so a label gets at most one extra line.
    if (it != coupon.end() && it->is_array())
        for (const Json &f : *it)
            if (f.is_object() && text(f, "name") == QLatin1String("Points Value")) {
                label += QStringLiteral("\nPoints Value:") + text(f, "value");
                break;
            }
    return label;
}

// The phone, the name and the tab of the previous lookup stay as they are. m_lookups is not reset
// either, because its tickets must go on telling an older request from a newer one.
void ReeloFlow::clearLookup()
{
    m_couponFlag.clear();
    m_pointsFlag.clear();
    m_memberReply.reset();
    m_codeReply.reset();
    m_selected.reset();
    m_coupons.clear();
    m_points.reset();
    m_max.reset();
    m_minBill.reset();
    m_applyOn.clear();
    m_pointsEditable = true;
    m_forCoupon = false;
    m_rate = 1;
}

// Expects the state to be empty: coupons are appended, so reading a second reply without
// clearLookup would list them twice. After a reply without success both flags stay empty, and
// neither the points nor the coupons are read.
void ReeloFlow::readLookup(const Json &reply)
{
    // An object drops the earlier name even when the lookup failed; a reply of another kind leaves
    // it.
    if (reply.is_object()) m_name.clear();
    if (codeIs(reply, "success", 1)) {
        m_couponFlag = text(reply, "coupon_discount");
        m_pointsFlag = text(reply, "loyalty_points_discount");
        m_memberReply = reply;
        m_rate = pointsRate(reply);
        const auto cd = reply.find("customer_data");
        if (cd != reply.end() && cd->is_object() && cd->contains("name")) m_name = text(*cd, "name");
    }
    const double bill = number(m_bill).value_or(0);
    if (m_pointsFlag == QLatin1String("true")) {
        m_tab = QStringLiteral("loyalty");
        const double minimum = number(reply, "min_bill_for_redemption").value_or(0);
        // The bill has to exceed the minimum: with a bill of 500 and a minimum of 500 no points
        // are offered and m_minBill becomes 500 for the message. An absent minimum counts as 0.
        if (bill > minimum) {
            m_points = number(reply, "loyalty_points");
            m_max = number(reply, "total_redeemable_points");
        } else {
            m_minBill = minimum;
        }
    }
    if (m_couponFlag == QLatin1String("true")) {
        // This runs after the points block, so the coupon tab is the one shown first when both
        // flags are "true".
        m_tab = QStringLiteral("coupon");
        const auto it = reply.find("coupons");
        if (it != reply.end() && it->is_array()) {
            int i = 0;
            for (const Json &c : *it) {
                // Counted before the skips below, so refId is the place in the reply's own list.
                // If the second of three coupons is skipped, the others keep 0 and 2.
                const int pos = i++;
                if (!c.is_object()) continue;
                const double minimum = number(c, "min_bill_amount_for_redemption").value_or(0);
                // Here an equal bill is enough: a coupon with a minimum of 500 is kept for a bill
                // of 500.
                if (minimum > bill) continue;
                Json withRef = c;
                withRef["refId"] = pos;
                m_coupons.push_back(std::move(withRef));
            }
        }
    }
}

QCoro::Task<void> ReeloFlow::searchCust(QWidget *ctx)
{
    clearLookup();
    // Copied because searchText can be edited while the request runs; m_phone must be the number
    // that this reply belongs to.
    const QString phone = searchText;
    const int ticket = m_lookups.begin();
    const Json reply = co_await orderAPI::getReeloMember(phone, ctx);
    // A newer search has started, so this reply is dropped before it touches the phone or the
    // state.
    if (!m_lookups.isLatest(ticket)) co_return;
    m_phone = phone;
    readLookup(reply);
}

// Returns whether the tap left this coupon selected. A second tap on the same coupon deselects it,
// and an unknown refId changes nothing.
bool ReeloFlow::tapCoupon(int refId)
{
    if (m_selected && m_selected->value("refId", -1) == refId) {
        m_selected.reset();
        return false;
    }
    for (const Json &c : m_coupons)
        if (c.value("refId", -1) == refId) {
            m_selected = c;
            return true;
        }
    return false;
}

std::optional<std::vector<RewardEntry>> ReeloFlow::itemEntries() const
{
    // No value means that the selection is not an item coupon with a product list; an empty vector
    // means that it is one but lists no usable product.
    if (!m_selected || text(*m_selected, "discount_on") != QLatin1String("item")) return std::nullopt;
    const auto it = m_selected->find("products");
    if (it == m_selected->end() || !it->is_array()) return std::nullopt;
    std::vector<RewardEntry> out;
    for (const Json &p : *it) {
        if (!p.is_object()) continue;
        RewardEntry e;
        e.itemId = text(p, "_id");
        e.quantity = text(p, "quantity");
        out.push_back(e); // Reelo coupons name no modifier to check
    }
    return out;
}

double ReeloFlow::pointsValue(const QString &typed) const
{
    if (m_tab != QLatin1String("loyalty")) return 0;
    // With a maximum of 200, an empty entry gives 200 and "50" gives 50.
    if (typed.isEmpty()) return m_max.value_or(0);
    return number(typed).value_or(0);
}

QCoro::Task<bool> ReeloFlow::verifyCoupon(QWidget *ctx, QString typedPoints)
{
    // Settled before the request, since the tab and the selection may change while it runs. A
    // selected coupon does not count while the points tab is open.
    const bool forCoupon = m_selected && m_tab != QLatin1String("loyalty");
    const double value = pointsValue(typedPoints);
    std::optional<QString> couponCode;
    std::optional<QString> points;
    if (forCoupon) couponCode = text(*m_selected, "coupon_code");
    if (m_max && m_tab == QLatin1String("loyalty")) points = numberText(value);
    const QString phone = m_phone;
    const Json reply = co_await orderAPI::sendOTPReelo(phone, couponCode, points, ctx);
    // A refusal leaves every member as it was, so the user can ask again.
    if (!codeIs(reply, "status_code", 200)) co_return false;
    m_pointsEditable = false;
    // Dropping the lookup reply hides the offers and, with a coupon still selected, shows the
    // coupon box; setting m_codeReply starts the code stage.
    m_memberReply.reset();
    m_codeReply = reply;
    m_forCoupon = forCoupon;
    // Points are what the code was sent for: a coupon chosen before does not
    // come with them.
    if (!forCoupon) m_selected.reset();
    if (m_selected && text(*m_selected, "discount_on") == QLatin1String("item") && m_selected->contains("products")) {
        QStringList ids;
        const Json &products = (*m_selected)["products"];
        if (products.is_array())
            for (const Json &p : products)
                if (p.is_object()) ids << text(p, "_id");
        m_applyOn = itemNames(ids);
    }
    co_return true;
}

QCoro::Task<ReeloFlow::Verified> ReeloFlow::verifyOTP(QWidget *ctx, QString code, QString typedPoints)
{
    Verified out;
    const QString phone = m_phone;
    Json reply;
    double value = 0;
    // The kind fixed by verifyCoupon decides, not the tab now open.
    if (m_forCoupon && m_selected) {
        const QString coupon = text(*m_selected, "coupon_code");
        reply = co_await orderAPI::checkOTPReelo(phone, coupon, code, ctx);
    } else {
        value = pointsValue(typedPoints);
        // The amount checked here is also the one the result is worked out from, so both must come
        // from the same `value`.
        const QString points = numberText(value);
        reply = co_await orderAPI::checkOTPReeloPoints(phone, points, code, ctx);
    }
    if (!codeIs(reply, "status_code", 200)) {
        out.message = failureMessage(reply);
        co_return out;
    }
    if (m_forCoupon && m_selected) {
        // The result is the whole coupon with the member added, so its own discount fields reach
        // the checkout unchanged.
        Json r = *m_selected;
        r["phone"] = ss(m_phone);
        r["name"] = ss(m_name);
        r["applyDis"] = true;
        if (text(r, "discount_on") == QLatin1String("item")) r["itemOffer"] = true;
        out.result = r;
    } else {
        Json r = Json::object();
        r["phone"] = ss(m_phone);
        r["name"] = ss(m_name);
        r["applyDis"] = true;
        // The payment step takes "discount_value" as money.
        r["discount_value"] = loyaltyRules::pointsValue(value, m_rate);
        out.result = r;
    }
    co_return out;
}

Json ReeloFlow::redeemLaterResult() const
{
    // Carries the member but neither "applyDis" nor a discount.
    Json r = Json::object();
    r["action"] = "nooffer";
    r["phone"] = ss(m_phone);
    r["name"] = ss(m_name);
    return r;
}

// Takes the typed name instead of m_name, while the phone is still the one looked up.
Json ReeloFlow::addWithReeloResult(const QString &typedName) const
{
    Json r = Json::object();
    r["action"] = "nooffer";
    r["phone"] = ss(m_phone);
    r["name"] = ss(typedName);
    return r;
}
