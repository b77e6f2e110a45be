#pragma once
// Loyalty on the outlet server: the outlet's own advance loyalty and the
// three outside services (Reelo, Bingage, Qova), with the one-time codes that
// confirm a redemption and the bill reports that earn points. Each routine is
// one request (see endpoint.h) that hands back the decoded reply unchanged.

#include "apis/endpoint.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orderAPI {

extern const api::Endpoint kGetVelnaPOSMember;
extern const api::Endpoint kSendOTP;
extern const api::Endpoint kVerifyOTP;
extern const api::Endpoint kGetBalAdvLoy;
extern const api::Endpoint kGetReeloMember;
extern const api::Endpoint kSendOTPReelo;
extern const api::Endpoint kCheckOTPReelo;
extern const api::Endpoint kCheckOTPReeloPoints;
extern const api::Endpoint kInitTransReelo;
extern const api::Endpoint kDeleteBillReelo;
extern const api::Endpoint kGetBingageMember;
extern const api::Endpoint kInitTransBingage;
extern const api::Endpoint kResendOTPBingage;
extern const api::Endpoint kVerifyOTPBingage;
extern const api::Endpoint kTransBillingBingage;
extern const api::Endpoint kGetQOVAInfo;
extern const api::Endpoint kInitQOVATrans;

// The outlet's own advance loyalty.
QCoro::Task<Json> getVelnaPOSMember(QString phone, QString billAmount, QWidget *context);
QCoro::Task<Json> sendOTP(QString phone, QString customerId, QWidget *context);
QCoro::Task<Json> verifyOTP(QString phone, QString code, QString customerId, QWidget *context);
// The redeemed amount and the reward id are sent only when given.
QCoro::Task<Json> getBalAdvLoy(QString customerId, QString applyLoyalty, QString grandTotal, QWidget *context,
                               std::optional<QString> redeemedAmount = std::nullopt,
                               std::optional<QString> rewardId = std::nullopt);

// Reelo.
QCoro::Task<Json> getReeloMember(QString phone, QWidget *context);
// Sends the coupon code when given, else the points when given; never both.
QCoro::Task<Json> sendOTPReelo(QString phone, std::optional<QString> couponCode, std::optional<QString> points,
                               QWidget *context);
QCoro::Task<Json> checkOTPReelo(QString phone, QString couponCode, QString code, QWidget *context);
QCoro::Task<Json> checkOTPReeloPoints(QString phone, QString points, QString code, QWidget *context);
// Reports a sale's bill (no progress, no toasts). Categories missing from
// the lines are looked up in the local item and category tables, or in
// `lookup` when given. An order the bill cannot be made from is not sent:
// the result is {"success":102}.
QCoro::Task<Json> initTransReelo(SendOrderPojo order, std::optional<Json> reeloResult,
                                 ReeloCategoryLookup *lookup = nullptr);
// Takes a cancelled bill's points back (toasts, no progress).
QCoro::Task<Json> deleteBillReelo(QString orderNo, QWidget *context);

// Bingage. The JSON bodies are the Bingage dialog's objects, sent unchanged.
QCoro::Task<Json> getBingageMember(QString phone, QWidget *context);
QCoro::Task<Json> initTransBingage(Json transaction, QWidget *context);
QCoro::Task<Json> resendOTPBingage(QString transactionId, QWidget *context);
QCoro::Task<Json> verifyOTPBingage(QString transactionIdOtp, QString code, QWidget *context);
QCoro::Task<Json> transBillingBingage(Json billing, QWidget *context);

// Qova.
QCoro::Task<Json> getQOVAInfo(QString phone, QString billAmount, QWidget *context);
// Toasts, no progress.
QCoro::Task<Json> initQOVATrans(QString phone, QString billAmount, QString payableAmount, QString points,
                                QWidget *context);

} // namespace orderAPI

namespace loyalty {

// The body of the Reelo bill report: the order's Reelo transaction report
// (SendOrderPojo::toReeloJson) with the outlet's id added as "customer_key".
Json reeloBill(Json reeloReport, const QString &restId);

// The category look-ups of the Reelo report from the local item and category
// tables.
class LocalReeloCategories final : public ReeloCategoryLookup {
public:
    QCoro::Task<OptText> cuisineIdOf(QString dishId) override;
    QCoro::Task<OptText> categoryName(QString cuisineId) override;
};

} // namespace loyalty
