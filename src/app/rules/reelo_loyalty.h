#pragma once
// Reelo membership at checkout, without widgets: the member lookup through
// the outlet server, the points and coupons this bill qualifies for, the
// one-time code that confirms a redemption and the results the checkout
// reads. What the code is requested for (points or the coupon) is what it
// is checked for and what the result redeems. ReeloDialog is its view.

#include "model/record_rules.h"
#include "rules/loyalty_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

class ReeloFlow {
public:
    explicit ReeloFlow(QString billAmount) : m_bill(std::move(billAmount)) {}

    QString searchText;

    const QString &lookedUpPhone() const { return m_phone; }
    const QString &memberName() const { return m_name; }
    const QString &couponFlag() const { return m_couponFlag; }
    const QString &pointsFlag() const { return m_pointsFlag; }
    const std::optional<Json> &memberReply() const { return m_memberReply; }
    const std::optional<Json> &codeReply() const { return m_codeReply; }
    const QString &activeTab() const { return m_tab; }
    const std::vector<Json> &coupons() const { return m_coupons; }
    const std::optional<Json> &selected() const { return m_selected; }
    std::optional<double> points() const { return m_points; }
    std::optional<double> maxPoints() const { return m_max; }
    std::optional<double> minimumBill() const { return m_minBill; }
    bool pointsEditable() const { return m_pointsEditable; }
    const QString &applyOn() const { return m_applyOn; }
    double rate() const { return m_rate; }
    // True while the code was requested for the coupon (else for points).
    bool redeemingCoupon() const { return m_forCoupon; }

    bool codeStage() const { return m_codeReply.has_value(); }
    bool showTabs() const { return m_couponFlag == QLatin1String("true") && m_points && !codeStage(); }
    bool showNameForm() const
    {
        return m_couponFlag == QLatin1String("false") && m_pointsFlag == QLatin1String("false");
    }
    bool showOffers() const
    {
        return m_memberReply && m_couponFlag == QLatin1String("true") && !m_coupons.empty() &&
               m_tab == QLatin1String("coupon");
    }
    bool showCouponBox() const { return m_selected && !m_memberReply; }
    bool showPoints() const { return m_points && m_max && m_tab == QLatin1String("loyalty"); }
    bool showSkip() const { return !m_selected && !codeStage(); }
    // " txt_points:P\nMax points for redeem:M " with the translated word.
    QString pointsText(const QString &pointsWord) const;
    // "For redeem allow minimum bill amount M."
    QString minimumText() const;
    // The coupon's label: "coupon_name", and "\nPoints Value:" with its value.
    static QString couponLabel(const Json &coupon);

    void setTab(const QString &tab) { m_tab = tab; }

    void clearLookup();
    void readLookup(const Json &reply);
    // Only the answer to the last lookup is read.
    QCoro::Task<void> searchCust(QWidget *ctx);

    bool tapCoupon(int refId);
    void deselect() { m_selected.reset(); }
    std::optional<std::vector<loyaltyRules::RewardEntry>> itemEntries() const;

    // The points value: the typed entry, the maximum when it is empty, 0
    // outside the points tab.
    double pointsValue(const QString &typed) const;
    // Asks Reelo to send the code for what is being redeemed; true when sent.
    QCoro::Task<bool> verifyCoupon(QWidget *ctx, QString typedPoints);

    struct Verified {
        std::optional<Json> result;
        std::optional<QString> message;
    };
    QCoro::Task<Verified> verifyOTP(QWidget *ctx, QString code, QString typedPoints);

    Json redeemLaterResult() const;
    Json addWithReeloResult(const QString &typedName) const;

private:
    QString m_bill;
    QString m_phone, m_name;
    QString m_couponFlag, m_pointsFlag, m_tab;
    std::optional<Json> m_memberReply, m_codeReply;
    std::vector<Json> m_coupons;
    std::optional<Json> m_selected;
    std::optional<double> m_points, m_max, m_minBill;
    bool m_pointsEditable = true;
    bool m_forCoupon = false;
    QString m_applyOn;
    double m_rate = 1;
    LatestOnly m_lookups;
};
