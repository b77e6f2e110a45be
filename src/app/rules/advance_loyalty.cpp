/*
 * Drives a redemption in steps: searchCust finds the member and what is on offer, tapReward picks
 * a reward, sendPhoneOTP has a code sent, and verifyPhoneOTP turns a confirmed code into the
 * result for the checkout. The steps share the member read by the lookup; without one, no code is
 * sent or checked. Whether m_memberReply or m_codeReply is set tells the view which stage it is
 * in, and clearLookup empties both.
 */
#include "rules/advance_loyalty.h"

#include "apis/loyalty_api.h"

using namespace loyaltyRules;

QString AdvanceLoyaltyFlow::pointsText(const QString &pointsWord) const
{
    return pointsWord + QStringLiteral(": ") + numberText(m_points.value_or(0)) +
           QStringLiteral("\nMax points for redeem: ") + numberText(m_max.value_or(0));
}

void AdvanceLoyaltyFlow::clearLookup()
{
    m_rewardFlag.clear();
    m_pointsFlag.clear();
    m_memberReply.reset();
    m_codeReply.reset();
    m_selected.reset();
    m_points.reset();
    m_max.reset();
    m_member.reset();
    m_applyOn.clear();
    m_rewards.clear();
    m_pointsEditable = true;
    m_rate = 1;
}

// A false result does not mean that nothing was read: flags, points and rewards are taken from a
// successful reply even when its customer data is absent or cannot be parsed.
bool AdvanceLoyaltyFlow::readLookup(const Json &reply)
{
    if (!codeIs(reply, "success", 1)) return false;
    m_rewardFlag = text(reply, "reward_discount");
    m_pointsFlag = text(reply, "loyalty_points_discount");
    m_memberReply = reply;
    m_rate = pointsRate(reply);
    bool filled = false;
    if (reply.contains("customer_data") && reply["customer_data"].is_object()) {
        try {
            m_member = CustomerPojo::fromJson(reply["customer_data"]);
            filled = true;
        } catch (const std::exception &) {
            m_member.reset();
        }
    }
    if (m_pointsFlag == QLatin1String("true")) {
        m_tab = QStringLiteral("loyalty");
        m_points = number(reply, "loyalty_points");
        m_max = number(reply, "loyalty_discount");
    }
    if (m_rewardFlag == QLatin1String("true")) {
        const auto it = reply.find("rewards");
        if (it != reply.end() && it->is_array()) {
            int i = 0;
            for (const Json &r : *it) {
                if (!r.is_object()) {
                    // A skipped entry still uses up a number, so refId is the position in the
                    // reply: an object, a number and an object give 0 and 2.
                    ++i;
                    continue;
                }
                Json withRef = r;
                withRef["refId"] = i++;
                m_rewards.push_back(std::move(withRef));
            }
        }
        // Rewards are read after points, so when both are on offer the coupon tab opens. A reward
        // flag without usable rewards is turned off, which lets showDetailsForm hold if points are
        // off too.
        if (!m_rewards.empty())
            m_tab = QStringLiteral("coupon");
        else
            m_rewardFlag = QStringLiteral("false");
    }
    return filled;
}

QCoro::Task<bool> AdvanceLoyaltyFlow::searchCust(QWidget *ctx)
{
    // Cleared before the wait, so the earlier member's offers are gone while the new answer is
    // pending.
    clearLookup();
    const QString phone = searchText;
    const int ticket = m_lookups.begin();
    const Json reply = co_await orderAPI::getVelnaPOSMember(phone, m_bill, ctx);
    if (!m_lookups.isLatest(ticket)) co_return false;
    co_return readLookup(reply);
}

bool AdvanceLoyaltyFlow::tapReward(int refId)
{
    if (m_selected && m_selected->value("refId", -1) == refId) {
        m_selected.reset();
        return false;
    }
    for (const Json &r : m_rewards)
        if (r.value("refId", -1) == refId) {
            m_selected = r;
            return true;
        }
    return false;
}

std::optional<std::vector<RewardEntry>> AdvanceLoyaltyFlow::itemEntries() const
{
    if (!m_selected || text(*m_selected, "reward_on") != QLatin1String("item")) return std::nullopt;
    const auto it = m_selected->find("item_qty_data");
    if (it == m_selected->end() || !it->is_array()) return std::nullopt;
    // An item reward whose list holds no objects gives an empty list, which is not the same as no
    // value.
    std::vector<RewardEntry> out;
    for (const Json &e : *it) {
        if (!e.is_object()) continue;
        RewardEntry entry;
        entry.itemId = text(e, "id");
        entry.quantity = text(e, "quantity");
        entry.preId = text(e, "pref_id");
        out.push_back(entry);
    }
    return out;
}

QCoro::Task<bool> AdvanceLoyaltyFlow::sendPhoneOTP(QWidget *ctx)
{
    if (!m_member) co_return false;
    const QString phone = m_member->phoneNo.value_or(QString());
    const QString id = m_member->id.value_or(QString());
    const Json reply = co_await orderAPI::sendOTP(phone, id, ctx);
    if (!codeIs(reply, "success", 1)) co_return false;
    // The points stay locked from here until clearLookup. Dropping m_memberReply hides the offers
    // and lets showRewardBox show the chosen reward; m_member is kept for checking the code.
    m_pointsEditable = false;
    m_memberReply.reset();
    m_codeReply = reply;
    if (m_selected && text(*m_selected, "reward_on") == QLatin1String("item") && m_selected->contains("item_id"))
        m_applyOn = itemNames(text(*m_selected, "item_id").split(QLatin1Char(',')));
    co_return true;
}

double AdvanceLoyaltyFlow::redeemPoints(const QString &typed) const
{
    if (m_tab != QLatin1String("loyalty")) return 0;
    // With a maximum of 50, an empty entry gives 50 and "30" gives 30.
    if (typed.isEmpty()) return m_max.value_or(0);
    return number(typed).value_or(0);
}

QCoro::Task<AdvanceLoyaltyFlow::Verified> AdvanceLoyaltyFlow::verifyPhoneOTP(QWidget *ctx, QString code,
                                                                            QString typedPoints)
{
    Verified out;
    // Without a member the caller gets neither a result nor a message.
    if (!m_member) co_return out;
    // Worked out before the wait, so a tab changed meanwhile does not alter the amount.
    const double pts = redeemPoints(typedPoints);
    const QString phone = m_member->phoneNo.value_or(QString());
    const QString id = m_member->id.value_or(QString());
    const Json reply = co_await orderAPI::verifyOTP(phone, code, id, ctx);
    if (!codeIs(reply, "success", 1)) {
        out.message = failureMessage(reply);
        co_return out;
    }
    if (!m_selected) {
        Json r = Json::object();
        r["customer"] = m_member->toJson();
        r["applyDis"] = true;
        // The payment step takes "discount_value" as money: points at the
        // programme's rate.
        r["discount_value"] = pointsValue(pts, m_rate);
        out.result = r;
    } else {
        // The reward's own fields, refId included, go back with the customer; typed points play no
        // part once a reward is selected.
        Json r = *m_selected;
        r["customer"] = m_member->toJson();
        r["applyDis"] = true;
        if (text(r, "reward_on") == QLatin1String("item")) r["itemOffer"] = true;
        out.result = r;
    }
    co_return out;
}

Json AdvanceLoyaltyFlow::redeemLaterResult() const
{
    Json r = Json::object();
    r["action"] = "nooffer";
    // The key is present even without a member, holding null.
    r["customer"] = m_member ? m_member->toJson() : Json(nullptr);
    return r;
}

// Takes the customer from the caller, so it needs no lookup, and adds applyLoyalty to the same
// "nooffer" form.
Json AdvanceLoyaltyFlow::continueResult(const CustomerPojo &c, bool applyLoyalty)
{
    Json r = Json::object();
    r["action"] = "nooffer";
    r["customer"] = c.toJson();
    r["applyLoyalty"] = applyLoyalty;
    return r;
}
