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
    if (rec::textForm(reply["status"]) == QLatin1String("200")) {
        const bool displayTokens = KeyConst::retriveVal(QStringLiteral("allow_dt"));
        KeyConst::saveString(QStringLiteral("order_token"), order.orderNo);
        if (displayTokens) {
            KeyConst::saveString(QStringLiteral("display_token"), order.displayToken);
            KeyConst::saveString(QStringLiteral("dt_date"),
                                 clockNow().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    } else if (!context || alive) {
        ApiResponse().showMsg(context, QStringLiteral("Appointment booking fail"));
    }
    co_return reply;
}

} // namespace appointmentAPI
