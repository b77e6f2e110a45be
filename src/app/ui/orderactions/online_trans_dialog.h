#pragma once
// The page that stands open while an electronic payment waits at a card
// terminal or behind a UPI QR code. The cashier checks the status when the
// customer has paid; a paid status closes with the transaction result (a
// JSON object as text). Close cancels the pending transaction where the
// provider has a cancel request (Pine Labs, Mosambee). No timer runs: the
// status is asked only when the cashier taps.

#include "helper/request_ticket.h"
#include "model/record_rules.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <optional>

class OnlineTransDialog : public QFrame {
    Q_OBJECT
public:
    struct Args {
        QString type; // "nmi", "bharatpe_edc", "bharatpe_upi", "paytm_edc", "paytm_upi", "razorpay", "pinelab", "mosambee"
        QString orderNo;
        QString amount;
        QString token;
        std::optional<QString> qrTxt;
        Json startReply = Json::object();
    };
    explicit OnlineTransDialog(Args args, QWidget *parent = nullptr);

    static QString titleKey(const QString &type);
    QString transactionId() const;
    const Args &args() const { return m_args; }

    QCoro::Task<void> checkStatus();
    QCoro::Task<void> closeClick();
    QCoro::Task<void> printSlip();

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, Args args);

private:
    QWidget *qrCard();
    // The kind the status and cancel replies are read as.
    QString replyKind() const;

    Args m_args;
    // A status check or a cancel on its way: another tap waits for its answer.
    OneAtATime m_busy;
};
