#include "apis/appointment_api.h"

#include "apis/api_response.h"
#include "helper/clock.h"
#include "database/key_const.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace appointmentAPI {

const Endpoint kGetCustPacks{"get_customer_current_package", Via::PostHeader, {arg("cust_id")}, Check::Message};
const Endpoint kSendPackOrder{"book_walk_in_appointment", Via::ObjPostHeader, {}, Check::Quiet};

QCoro::Task<Json> getCustPacks(QString customerId, QWidget *context)
{
    co_return co_await call(kGetCustPacks, context, Args().set("cust_id", customerId), false);
}

QCoro::Task<Json> sendPackOrder(SendOrderPojo order, QWidget *context)
{
    const QPointer<QWidget> alive(context);
    Args a;
    a.body = order.toJson();
    const Json reply = co_await call(kSendPackOrder, context, a);
    if (!reply.is_object()) co_return reply;
    if (reply.contains("success")) {
        if (!context || alive) messageCheck(context, reply);
        co_return reply;
    }
    if (!reply.contains("status")) co_return reply;
    // The booking's numbers were recorded when the bill-number queue gave
    // them out; writing them again on the answer could put back an older
    // number than a sale taken meanwhile.
    if (rec::textForm(reply["status"]) != QLatin1String("200") && (!context || alive)) {
        ApiResponse().showMsg(context, QStringLiteral("Appointment booking fail"));
    }
    co_return reply;
}

} // namespace appointmentAPI
