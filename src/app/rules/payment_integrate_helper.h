#pragma once
// Card terminals, payment QR codes and the NMI gateway: starts the
// transaction on the outlet server for the chosen provider, then shows the
// electronic-payment dialog, which waits for, checks or cancels the payment
// through the server. The dialog's text result (the completed transaction
// as JSON text) goes to the order record as txn_id.

#include "model/record_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

// The dialogs the dispatch opens. The electronic-payment dialog and the
// Pine Labs choice dialog belong to the order-action dialogs, which install
// the real ones; tests install scripted ones.
class PaymentDialogs {
public:
    virtual ~PaymentDialogs() = default;
    // The electronic-payment dialog (dismissable by a tap outside); its text
    // result, or nothing.
    virtual QCoro::Task<std::optional<QString>> onlineTrans(QWidget *context, QString paymentType, QString orderNo,
                                                            QString token, QString amount, Json startReply,
                                                            QString qrText) = 0;
    // The allowed Pine Labs payment type chosen, or nothing.
    virtual QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *context) = 0;

    static PaymentDialogs *current();
    static void install(PaymentDialogs *dialogs);
};

class PaymentIntegrateHelper {
public:
    QString provider;    // "bharatpe", "nmi", "paytm", "razorpay", "pinelab", "mosambee"
    QString paymentType; // "card_machine"/"qr_code" for Paytm and BharatPe; after a start their kind
    QString orderNo;
    QString token;
    QString amount; // formatted
    QPointer<QWidget> context;

    // The transaction text, or nothing when the payment was not started,
    // was refused or the dialog closed without a result.
    QCoro::Task<std::optional<QString>> initIntegrate();
    QCoro::Task<std::optional<QString>> openDialog(Json reply, QString qrTxt = QString());
};
