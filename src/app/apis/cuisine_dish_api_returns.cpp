/*
 * Sends exchanges, returns and coupon checks. The first two stamp the outlet ids into the caller's
 * document during the call itself, then send a copy, so later changes by the caller do not reach
 * the request.
 */
#include "apis/cuisine_dish_api_returns.h"

#include "database/key_const.h"

using namespace api;

namespace cuisineDishAPI {

const Endpoint kExchangeOrder{"exchange_order", Via::ObjPostHeader, {}, Check::Quiet};
const Endpoint kCreateSaleReturn{"create_sale_return", Via::PostHeader, {}, Check::Quiet};
const Endpoint kCheckCoupon{"vantu_check_coupon_code", Via::PostHeader,
                            {setting("outlet_id", "rest_id"), arg("coupon_code")}, Check::Message};

namespace {
// Done before the request starts: the caller's document is not touched
// again once the routine runs on its own copy.
void writeIdentity(Json &document)
{
    // Null or a list is replaced whole, so only the two ids are sent.
    if (!document.is_object()) document = Json::object();
    document["restaurant_id"] = KeyConst::retriveString(QStringLiteral("rest_id")).toStdString();
    document["rest_unique_id"] = KeyConst::retriveString(QStringLiteral("rest_uniq_id")).toStdString();
}

QCoro::Task<Json> sendForm(Json document)
{
    // A copy, because the fields differ with each document and the constant is shared. It lives in
    // this coroutine until the awaited call has finished.
    Endpoint e = kCreateSaleReturn;
    Args a = appendMapFields(e, document);
    co_return co_await call(e, nullptr, a);
}
} // namespace

QCoro::Task<Json> exchangeOrder(Json &document)
{
    writeIdentity(document);
    Args a;
    a.body = document;
    return call(kExchangeOrder, nullptr, std::move(a));
}

QCoro::Task<Json> createSaleReturn(Json &document)
{
    writeIdentity(document);
    return sendForm(document);
}

QCoro::Task<Json> checkCoupon(QString couponCode, QWidget *context)
{
    co_return co_await call(kCheckCoupon, context, Args().set("coupon_code", couponCode));
}

} // namespace cuisineDishAPI
