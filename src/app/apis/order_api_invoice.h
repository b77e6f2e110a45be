#pragma once
// Orders on the outlet server, part two: the invoice PDF and e-invoice of an
// order, e-mail and SMS receipts, order pictures, and the outlet lookups
// (taxes, GST number details, receipt logo and footer). Each routine is one
// request; the reply comes back unchanged.

#include "apis/endpoint.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orderAPI {

extern const api::Endpoint kGenerateInvoice;
extern const api::Endpoint kGenerateInvoiceByJson;
extern const api::Endpoint kGenerateEInvoiceByJson;
extern const api::Endpoint kSendEmail;
extern const api::Endpoint kSendEmailTakeAway;
extern const api::Endpoint kGetAllPrefernces;
extern const api::Endpoint kGetGSTData;
extern const api::Endpoint kGetRestLogoFooter;

// The texts of the success toasts.
inline constexpr const char *kEmailSentMsg = "Email send successfully...";
inline constexpr const char *kSmsSentMsg = "SMS send successfully...";

QCoro::Task<Json> generateInvoice(QString orderId, QWidget *ctx);
QCoro::Task<Json> generateInvoiceByJson(SendOrderPojo order, QWidget *ctx);
QCoro::Task<Json> generateEInvoiceByJson(SendOrderPojo order, QWidget *ctx);
// On "success" 1 also the toast kEmailSentMsg.
QCoro::Task<Json> sendEmail(QString orderId, QString email, QWidget *ctx);
// On "success" 1 also a toast: kSmsSentMsg when the order's send_sms is
// "yes", else kEmailSentMsg.
QCoro::Task<Json> sendEmailTakeAway(SendOrderPojo order, QWidget *ctx);
// Multipart upload of an order picture, tagged "orders"; toasts, no progress.
QCoro::Task<Json> imageUpload(QString filePath, QWidget *ctx);
// The outlet's taxes; the progress dialog only when showProgress is true.
QCoro::Task<Json> getAllPrefernces(QWidget *ctx, bool showProgress = true);
QCoro::Task<Json> getGSTData(QString gstNo, QWidget *ctx);
// The receipt logo and footer pairs; nothing shown.
QCoro::Task<Json> get_rest_logo_footer();

} // namespace orderAPI
