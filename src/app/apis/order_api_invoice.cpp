/*
 * Requests invoices, receipts by e-mail or SMS, picture uploads and outlet lookups from the
 * server. Most routines fill one of the endpoint constants and await call(); those that work on a
 * whole order put it in the body through orderBody. The two receipt senders then pass the reply to
 * successToast, and the picture upload goes to ApiService directly and does its own message check.
 */
#include "apis/order_api_invoice.h"

#include "apis/api_response.h"
#include "apis/screen_feedback.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace orderAPI {

// This request names an order by its id, while the two JSON variants below list no fields and
// carry the whole order as their body.
const Endpoint kGenerateInvoice{"generate_invoice_pdf_using_order_id", Via::PostHeader,
                                {restaurantId(), restUniqueId(), arg("order_id")}, Check::Message};
const Endpoint kGenerateInvoiceByJson{"generate_invoice_pdf_using_order_json", Via::ObjPostHeader, {},
                                      Check::Message};
const Endpoint kGenerateEInvoiceByJson{"generate_einvoice_using_order_json", Via::ObjPostHeader, {},
                                       Check::Message};
const Endpoint kSendEmail{"send_order_email_to_customer", Via::PostHeader,
                          {restaurantId(), restUniqueId(), arg("order_id"), arg("cust_email")}, Check::Message};
const Endpoint kSendEmailTakeAway{"send_take_away_order_email_to_customer", Via::ObjPostHeader, {},
                                  Check::Message};
const Endpoint kGetAllPrefernces{"get_rest_pref", Via::PostHeader, {restaurantId(), restUniqueId()},
                                 Check::Message};
const Endpoint kGetGSTData{"fetch_gst_details", Via::PostHeader, {restaurantId(), arg("gst_no")}, Check::Message};
const Endpoint kGetRestLogoFooter{"get_rest_logo_footer", Via::PostHeader, {restaurantId(), restUniqueId()},
                                  Check::Quiet};

namespace {
Args orderBody(const SendOrderPojo &order)
{
    Args a;
    a.body = order.toJson(false);
    return a;
}

void successToast(QWidget *ctx, const QPointer<QWidget> &alive, const Json &reply, const char *text)
{
    // The caller makes the QPointer before its request, so a widget destroyed during the wait is
    // noticed here and gets no toast. Without a context the test passes and the reply is still
    // examined.
    if (ctx && !alive) return;
    if (successCode(reply) == 1) ApiResponse().showMsg(ctx, QString::fromUtf8(text));
}
} // namespace

QCoro::Task<Json> generateInvoice(QString orderId, QWidget *ctx)
{
    co_return co_await call(kGenerateInvoice, ctx, Args().set("order_id", orderId));
}

QCoro::Task<Json> generateInvoiceByJson(SendOrderPojo order, QWidget *ctx)
{
    co_return co_await call(kGenerateInvoiceByJson, ctx, orderBody(order));
}

QCoro::Task<Json> generateEInvoiceByJson(SendOrderPojo order, QWidget *ctx)
{
    co_return co_await call(kGenerateEInvoiceByJson, ctx, orderBody(order));
}

QCoro::Task<Json> sendEmail(QString orderId, QString email, QWidget *ctx)
{
    // Has to be created before the co_await; made afterwards, it would wrap a pointer that may
    // already be dangling.
    const QPointer<QWidget> alive(ctx);
    const Json reply = co_await call(kSendEmail, ctx, Args().set("order_id", orderId).set("cust_email", email));
    successToast(ctx, alive, reply, kEmailSentMsg);
    co_return reply;
}

QCoro::Task<Json> sendEmailTakeAway(SendOrderPojo order, QWidget *ctx)
{
    const QPointer<QWidget> alive(ctx);
    // Picks only the toast text, not what is sent. The match is exact, so "YES" or an empty value
    // gives the e-mail wording.
    const bool sms = order.sendSms == QStringLiteral("yes");
    const Json reply = co_await call(kSendEmailTakeAway, ctx, orderBody(order));
    successToast(ctx, alive, reply, sms ? kSmsSentMsg : kEmailSentMsg);
    co_return reply;
}

QCoro::Task<Json> imageUpload(QString filePath, QWidget *ctx)
{
    const QPointer<QWidget> alive(ctx);
    FormFields fields;
    fields.push_back(FormField{QStringLiteral("tag"), QStringLiteral("orders")});
    // This upload does not pass through call(), so no endpoint constant decides how the reply is
    // reported. The message check has to be made here, and it is skipped when the given widget has
    // gone in the meantime.
    const Json reply = co_await ApiService::apiImagePostHeaderService(std::move(fields), filePath);
    if (!ctx || alive) messageCheck(ctx, reply);
    co_return reply;
}

QCoro::Task<Json> getAllPrefernces(QWidget *ctx, bool showProgress)
{
    co_return co_await call(kGetAllPrefernces, ctx, {}, showProgress);
}

QCoro::Task<Json> getGSTData(QString gstNo, QWidget *ctx)
{
    co_return co_await call(kGetGSTData, ctx, Args().set("gst_no", gstNo));
}

QCoro::Task<Json> get_rest_logo_footer() { co_return co_await call(kGetRestLogoFooter, nullptr, {}); }

} // namespace orderAPI
