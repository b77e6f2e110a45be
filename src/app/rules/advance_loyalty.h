#pragma once
// The outlet's own loyalty programme at checkout, without widgets: the member
// lookup by phone, what the member may redeem on this bill (points up to a
// maximum, or one reward), the one-time code that confirms a redemption, and
// the results the checkout reads. VelnaPOSLoyaltyDialog is its view.

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "model/record_rules.h"
#include "rules/loyalty_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

class AdvanceLoyaltyFlow {
public:
    explicit AdvanceLoyaltyFlow(QString billAmount) : m_bill(std::move(billAmount)) {}

    QString searchText;
    bool earnPoints = false; // the "Earn Loyalty Points" box; kept over lookups

    // --- state read by the view ---
    const QString &billAmount() const { return m_bill; }
    const std::optional<Json> &memberReply() const { return m_memberReply; }
    const std::optional<Json> &codeReply() const { return m_codeReply; }
    const QString &rewardFlag() const { return m_rewardFlag; }
    const QString &pointsFlag() const { return m_pointsFlag; }
    const QString &activeTab() const { return m_tab; }
    const std::vector<Json> &rewards() const { return m_rewards; }
    const std::optional<Json> &selected() const { return m_selected; }
    std::optional<double> points() const { return m_points; }
    std::optional<double> maxPoints() const { return m_max; }
    bool pointsEditable() const { return m_pointsEditable; }
    const QString &applyOn() const { return m_applyOn; }
    const std::optional<CustomerPojo> &member() const { return m_member; }
    bool knownCustomer() const { return m_memberReply && m_memberReply->contains("customer_data"); }
    double rate() const { return m_rate; }

    // What the view shows.
    bool codeStage() const { return m_codeReply.has_value(); }
    bool showTabs() const { return m_rewardFlag == QLatin1String("true") && m_points && !codeStage(); }
    bool showDetailsForm() const
    {
        return m_rewardFlag == QLatin1String("false") && m_pointsFlag == QLatin1String("false");
    }
    bool showOffers() const
    {
        return m_memberReply && m_rewardFlag == QLatin1String("true") && !m_rewards.empty() &&
               m_tab == QLatin1String("coupon");
    }
    bool showRewardBox() const { return m_selected && !m_memberReply; }
    bool showPoints() const { return m_points && m_max && m_tab == QLatin1String("loyalty"); }
    bool showSkip() const { return !m_selected && !codeStage(); }
    // " txt_points: P\nMax points for redeem: M" with the translated word.
    QString pointsText(const QString &pointsWord) const;

    void setTab(const QString &tab) { m_tab = tab; }

    // Clears what an earlier lookup found (tab, earn box and form stay).
    void clearLookup();
    // Reads a lookup reply; true when it carried a member to fill the form with.
    bool readLookup(const Json &reply);
    // Only the answer to the last lookup is read (false for an earlier one).
    QCoro::Task<bool> searchCust(QWidget *ctx);

    // A tap on a reward chip: the selected one is deselected (false), another
    // is selected (true: run the item check).
    bool tapReward(int refId);
    void deselect() { m_selected.reset(); }
    // The entries of the selected item reward, or none for any other selection.
    std::optional<std::vector<loyaltyRules::RewardEntry>> itemEntries() const;

    // Asks the server to send the member a code; true when it did.
    QCoro::Task<bool> sendPhoneOTP(QWidget *ctx);
    // The points to redeem: the typed entry, the maximum when it is empty,
    // 0 outside the points tab.
    double redeemPoints(const QString &typed) const;

    // Checks the code; the result to close with, or the message to show.
    struct Verified {
        std::optional<Json> result;
        std::optional<QString> message;
    };
    QCoro::Task<Verified> verifyPhoneOTP(QWidget *ctx, QString code, QString typedPoints);

    // The results.
    Json redeemLaterResult() const;
    static Json continueResult(const CustomerPojo &c, bool applyLoyalty);

private:
    QString m_bill;
    std::optional<Json> m_memberReply, m_codeReply;
    QString m_rewardFlag, m_pointsFlag, m_tab;
    std::vector<Json> m_rewards;
    std::optional<Json> m_selected;
    std::optional<double> m_points, m_max;
    bool m_pointsEditable = true;
    QString m_applyOn;
    std::optional<CustomerPojo> m_member;
    double m_rate = 1;
    LatestOnly m_lookups;
};
