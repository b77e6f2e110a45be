#pragma once
// Card terminals and payment QR codes of the outside payment services,
// reached through the outlet server: start a transaction, ask its status,
// cancel it. Each routine is one request (see endpoint.h) that hands back the
// decoded reply unchanged; none retries, stores or caches anything.
//
// The reply contract the payment dialogs judge those replies by is here too
// (namespace payment), as plain functions of the reply.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orderAPI {

extern const api::Endpoint kInitMosambee;
extern const api::Endpoint kInitTransPineLab;
extern const api::Endpoint kInitRazorpay;
extern const api::Endpoint kPaytmSaleRequest;
extern const api::Endpoint kInitTransPaytm;
extern const api::Endpoint kInitNMI;
extern const api::Endpoint kInitBharatPe;
extern const api::Endpoint kInitQRBharatPe;
extern const api::Endpoint kCheckStatusMosambee;
extern const api::Endpoint kCheckPinelabStatus;
extern const api::Endpoint kCheckStatusRazorpay;
extern const api::Endpoint kCheckPaytmStatus;
extern const api::Endpoint kCheckStatusNMI;
extern const api::Endpoint kCheckStatusBharatPe;
extern const api::Endpoint kCheckStatusQRBharatPe;
extern const api::Endpoint kCancelMosambee;
extern const api::Endpoint kCancelPineLab;
extern const api::Endpoint kCancelRazorpay;

// Starts. orderTimestamp is whole milliseconds since the epoch in digits;
// amount is already formatted with the outlet's decimal count.
QCoro::Task<Json> initMosambee(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);
// allowedType: "0" any, "1" card, "11" UPI. Shows no 101/102 toast.
QCoro::Task<Json> initTransPineLab(QString orderNo, QString orderTimestamp, QString amount, QString paymentMode,
                                   QString allowedType, QWidget *context);
QCoro::Task<Json> initRazorpay(QString orderNo, QString orderTimestamp, QString amount, QString paymentTypeName,
                               QWidget *context);
QCoro::Task<Json> paytmSaleRequest(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);
QCoro::Task<Json> initTransPaytm(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);
QCoro::Task<Json> initNMI(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);
QCoro::Task<Json> initBharatPe(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);
QCoro::Task<Json> initQRBharatPe(QString orderNo, QString orderTimestamp, QString amount, QWidget *context);

// Status.
QCoro::Task<Json> checkStatusMosambee(QString transactionId, QWidget *context);
// No toasts; the progress dialog over the context, when one is given.
QCoro::Task<Json> checkPinelabStatus(QString transactionId, QString plutusReference, QWidget *context = nullptr);
QCoro::Task<Json> checkStatusRazorpay(QString transactionId, QWidget *context);
QCoro::Task<Json> checkPaytmStatus(QString transactionId, QWidget *context);
QCoro::Task<Json> checkStatusNMI(QString transactionId, QWidget *context);
// Normally a list.
QCoro::Task<Json> checkStatusBharatPe(QString transactionId, QWidget *context);
QCoro::Task<Json> checkStatusQRBharatPe(QString transactionId, QWidget *context);

// Cancel.
QCoro::Task<Json> cancelMosambee(QString transactionId, QWidget *context);
// No toasts; the progress dialog over the context, when one is given.
QCoro::Task<Json> cancelPineLab(QString transactionId, QString plutusReference, QWidget *context = nullptr);
QCoro::Task<Json> cancelRazorpay(QString transactionId);

} // namespace orderAPI

namespace payment {

// The kinds a gateway payment runs under.
inline constexpr const char *kMosambee = "mosambee";
inline constexpr const char *kPinelab = "pinelab";
inline constexpr const char *kRazorpay = "razorpay";
inline constexpr const char *kPaytmEdc = "paytm_edc";
inline constexpr const char *kPaytmUpi = "paytm_upi";
inline constexpr const char *kNmi = "nmi";
inline constexpr const char *kBharatPeEdc = "bharatpe_edc";
inline constexpr const char *kBharatPeUpi = "bharatpe_upi";

// The kind of a gateway name ("mosambee", "pinelab", "razorpay", "paytm",
// "nmi", "bharatpe") with, for Paytm and BharatPe, the terminal form
// "card_machine" or "qr_code". Empty for an unknown pair.
QString kindFor(const QString &gateway, const QString &terminalForm = {});

// The start reply was accepted: the status dialog may open.
bool startAccepted(const QString &kind, const Json &startReply);
// The QR code text of an accepted QR start (Paytm and BharatPe QR), else empty.
QString qrText(const QString &kind, const Json &startReply);
// The toast of a start that was not accepted, if any.
std::optional<QString> startToast(const QString &kind, const Json &startReply);

// The transaction id carried to the status and cancel requests: the start
// reply's "transactionId" as text, else the order number.
QString transactionId(const Json &startReply, const QString &orderNo);
// Pine Labs: the start reply's ids, empty text when absent.
struct PineLabIds {
    QString transactionId;
    QString plutusReference;
    bool operator==(const PineLabIds &) const = default;
};
PineLabIds pineLabIds(const Json &startReply);

// The status reply says the transaction is paid.
bool isPaid(const QString &kind, const Json &statusReply);
// The token of a paid transaction; nothing when the reply names none
// (Pine Labs, Paytm and BharatPe replies without their member).
std::optional<QString> paidTokenIfAny(const QString &kind, const Json &statusReply, const QString &transactionId);
// The same, "" for none.
QString paidToken(const QString &kind, const Json &statusReply, const QString &transactionId);
// The toast of a status reply. Pine Labs shows its "ResponseMessage" on every
// reply; the others only when the reply is not paid.
std::optional<QString> statusToast(const QString &kind, const Json &statusReply);
// The NMI conditions that count as paid: approved and captured, or settled.
bool nmiConditionPaid(const QString &condition);

// Cancels (Mosambee and Pine Labs only; the others are never confirmed).
bool cancelConfirmed(const QString &kind, const Json &cancelReply);
std::optional<QString> cancelToast(const QString &kind, const Json &cancelReply);

// The transaction record kept with the payment once a status reply says
// paid (compact JSON text).
QString paidResult(const QString &kind, const Json &statusReply, const QString &transactionId);

} // namespace payment
