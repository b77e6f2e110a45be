#pragma once
// Bingage at checkout, without widgets: the member lookup, the redeem limit,
// the transaction request built from the sale, the one-time code that
// confirms a redemption, and the results the payment dialog reads.
//
// The dialog records nothing with Bingage: its result carries the bill
// ("bill") that the payment dialog sends once the sale is stored, with the
// order's number as "invoiceNo" (recordBill), so a payment that is not
// completed spends no points.

#include "helper/request_ticket.h"
#include "model/dish_order_pojo.h"
#include "model/record_rules.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

class BingageFlow {
public:
    explicit BingageFlow(QString payable) : m_payable(std::move(payable)) {}

    QString searchText;

    const QString &payable() const { return m_payable; }
    const std::optional<Json> &memberReply() const { return m_member; }
    bool isMember() const { return m_member && m_member->contains("memberId"); }
    bool notMember() const;
    // The member's "balance" as text ("" without one).
    QString balance() const;
    // "debit" when the balance covers the payable amount, else "credit".
    QString mark() const;
    bool showRedeemForm() const;
    bool codeStage() const { return m_codeReply.has_value(); }
    const std::optional<Json> &codeReply() const { return m_codeReply; }
    const std::optional<Json> &codeRequest() const { return m_codeRequest; }
    const QString &redeemAmount() const { return m_redeem; }

    // The redeem entry's check: an empty entry gives "empty_value", one that
    // is no number above 0 `invalidText`, one above the smaller of payable
    // and balance "txt_max <limit> txt_allowd" with the translated words;
    // nothing when it is accepted.
    std::optional<QString> redeemError(const QString &entry, const QString &maxWord, const QString &allowedWord,
                                       const QString &emptyText, const QString &invalidText) const;
    // The limit written with at least one digit after the point.
    QString limitText() const;

    // The lookup; a message to show for the outlet server's own failure.
    // Only the answer to the last lookup is read.
    QCoro::Task<std::optional<QString>> searchCust(QWidget *ctx);
    std::optional<QString> readLookup(const Json &reply);

    // The transaction request from the sale's cart lines (the member's, or
    // the typed name and phone for a non-member).
    Json createObj(const std::vector<DishOrderPojo> &cart, const QString &typedName = QString(),
                   const QString &typedPhone = QString(), const QDateTime &now = QDateTime::currentDateTime()) const;
    // The redeem fields of a redeeming request.
    void addRedeemFields(Json &request) const;

    // Starts a redeeming transaction with the accepted entry; the message of
    // a refusal, else nothing (the code state is then held).
    QCoro::Task<std::optional<QString>> initTrans(QWidget *ctx, QString entry, std::vector<DishOrderPojo> cart);
    // Checks the code; the bill to close with once it is right.
    struct Verified {
        std::optional<Json> result;
        std::optional<QString> message;
    };
    QCoro::Task<Verified> verifyOTP(QWidget *ctx, QString code);
    QCoro::Task<std::optional<QString>> resendOTP(QWidget *ctx);

    // "btn_skip": the member's bill without a redemption, or "skip" (a JSON
    // text) for no member.
    Json skipResult(const std::vector<DishOrderPojo> &cart);
    // The registration of a non-member with this bill.
    Json registerResult(const QString &typedName, const QString &typedPhone, const std::vector<DishOrderPojo> &cart);

    // {"action": "redeem", "custName", "custPhone", "payAmt", "bill"}.
    static Json redeemResult(const QString &name, const QString &phone, const QString &redeemed, Json bill);

    // Records a stored sale's bill with Bingage: `bill` from the dialog's
    // result with `orderNo` as its "invoiceNo". True only for a reply whose
    // "code" is 200.
    static QCoro::Task<bool> recordBill(Json bill, QString orderNo, QWidget *ctx);
    static bool billRecorded(const Json &reply);

    // Overridable category look-ups of the product list (tests).
    static QString categoryOf(const DishOrderPojo &line);

private:
    QString m_payable;
    std::optional<Json> m_member;
    QString m_redeem = QStringLiteral("0");
    std::optional<Json> m_codeReply, m_codeRequest;
    LatestOnly m_lookups;
};
