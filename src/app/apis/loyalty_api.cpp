/*
 * Sends the loyalty requests through constant endpoints, each with a thin coroutine that names the
 * arguments and awaits `api::call`. Values travel by name: the `set` keys must match the names in
 * the endpoint's `arg` fields, while the endpoint alone fixes the order on the wire. Some requests
 * carry a whole JSON body instead of fields. The Reelo bill report has work of its own: it first
 * makes the body from the order, with categories from the local tables unless another look-up is
 * passed.
 */
#include "apis/loyalty_api.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"

#include <stdexcept>

using namespace api;

namespace orderAPI {

namespace {
Field phone() { return arg("contact_number"); }
// Same `rest_id` setting as `restaurantId()`, sent under the key `outlet_id`; the Bingage and Qova
// field lists use this one, the others `restaurantId()`.
Field outletId() { return setting("outlet_id", "rest_id"); }
} // namespace

// These constants are built during start-up, so static initialisers of another source file must
// not read them. They hold setting names, not values: `rest_id` is read afresh when `buildFields`
// runs for a call.
const Endpoint kGetVelnaPOSMember{"get_customer_advance_loyalty_details", Via::PostHeader,
                                  {phone(), restaurantId(), arg("bill_amount")}, Check::Message};
const Endpoint kSendOTP{"send_otp_for_loyalty_redemption", Via::PostHeader,
                        {phone(), restaurantId(), arg("customer_id")}, Check::Message};
const Endpoint kVerifyOTP{"verify_otp_for_loyalty_redemption", Via::PostHeader,
                          {phone(), restaurantId(), arg("customer_id"), arg("otp")}, Check::Message};
const Endpoint kGetBalAdvLoy{"get_customer_advance_loyalty_balance", Via::PostHeader,
                             {restaurantId(), arg("customer_id"), arg("apply_loyalty"), arg("grand_total"),
                              arg("loyalty_redeemed_amount").given(), arg("loyalty_reward_id").given()},
                             Check::Message};

const Endpoint kGetReeloMember{"reelo_get_customer_loyalty_details", Via::PostHeader, {phone(), restaurantId()},
                               Check::Message};
const Endpoint kSendOTPReelo{"reelo_authenticate_redemption_send_otp", Via::PostHeader,
                             {phone(), restaurantId(), arg("coupon_code").given(), arg("points").given()},
                             Check::Message};
const Endpoint kCheckOTPReelo{"reelo_redeem_coupon_check_otp", Via::PostHeader,
                              {phone(), restaurantId(), arg("coupon_code"), arg("otp")}, Check::Message};
const Endpoint kCheckOTPReeloPoints{"reelo_redeem_points_check_otp", Via::PostHeader,
                                    {phone(), restaurantId(), arg("points"), arg("otp")}, Check::Message};
// The field list is empty because the `ObjPostHeader` route sends `args.body` and never looks at
// `fields`; a field added here would have no effect.
const Endpoint kInitTransReelo{"reelo_add_award_points_to_customer_by_fetching_bill", Via::ObjPostHeader, {},
                               Check::Quiet};
const Endpoint kDeleteBillReelo{"reelo_revert_points_delete_bill", Via::PostHeader,
                                {restaurantId(), arg("transaction_id")}, Check::Message};

const Endpoint kGetBingageMember{"bingage_get_member_info", Via::PostHeader, {outletId(), phone()}, Check::Message};
const Endpoint kInitTransBingage{"bingage_init_transaction", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kResendOTPBingage{"bingage_user_add_balance", Via::PostHeader, {arg("transactionId"), outletId()},
                                 Check::Message};
const Endpoint kVerifyOTPBingage{"bingage_verify_otp", Via::PostHeader,
                                 {arg("transactionId"), arg("otpCode"), outletId()}, Check::Message};
const Endpoint kTransBillingBingage{"bingage_transaction_billing", Via::ObjPostHeader, {}, Check::Message};

const Endpoint kGetQOVAInfo{"qova_customer_reward_info", Via::PostHeader, {phone(), outletId(), arg("bill_amount")},
                            Check::Message};
const Endpoint kInitQOVATrans{"qova_init_transaction", Via::PostHeader,
                              {phone(), outletId(), arg("bill_amount"), arg("redeemable_points"),
                               arg("payable_amount")},
                              Check::Message};

namespace {
Args jsonBody(Json body)
{
    Args a;
    a.body = std::move(body);
    return a;
}
} // namespace

QCoro::Task<Json> getVelnaPOSMember(QString phone, QString billAmount, QWidget *context)
{
    co_return co_await call(kGetVelnaPOSMember, context,
                            Args().set("contact_number", phone).set("bill_amount", billAmount));
}

QCoro::Task<Json> sendOTP(QString phone, QString customerId, QWidget *context)
{
    co_return co_await call(kSendOTP, context, Args().set("contact_number", phone).set("customer_id", customerId));
}

QCoro::Task<Json> verifyOTP(QString phone, QString code, QString customerId, QWidget *context)
{
    co_return co_await call(kVerifyOTP, context,
                            Args().set("contact_number", phone).set("customer_id", customerId).set("otp", code));
}

QCoro::Task<Json> getBalAdvLoy(QString customerId, QString applyLoyalty, QString grandTotal, QWidget *context,
                               std::optional<QString> redeemedAmount, std::optional<QString> rewardId)
{
    Args a;
    a.set("customer_id", customerId).set("apply_loyalty", applyLoyalty).set("grand_total", grandTotal);
    // The test is needed: setting an empty optional would still make `has` true, and the `given()`
    // field would go out without a text. With no redeemed amount and reward id "7", the form ends
    // with `grand_total`, `loyalty_reward_id`.
    if (redeemedAmount) a.set("loyalty_redeemed_amount", redeemedAmount);
    if (rewardId) a.set("loyalty_reward_id", rewardId);
    co_return co_await call(kGetBalAdvLoy, context, std::move(a));
}

QCoro::Task<Json> getReeloMember(QString phone, QWidget *context)
{
    co_return co_await call(kGetReeloMember, context, Args().set("contact_number", phone));
}

QCoro::Task<Json> sendOTPReelo(QString phone, std::optional<QString> couponCode, std::optional<QString> points,
                               QWidget *context)
{
    Args a;
    a.set("contact_number", phone);
    // The coupon code wins: with code "A1" and points "50" only `coupon_code` is sent. With
    // neither, the form holds just the phone and the restaurant id. A code that is present but
    // empty also counts as given and shuts out the points.
    if (couponCode) a.set("coupon_code", couponCode);
    else if (points) a.set("points", points);
    co_return co_await call(kSendOTPReelo, context, std::move(a));
}

QCoro::Task<Json> checkOTPReelo(QString phone, QString couponCode, QString code, QWidget *context)
{
    co_return co_await call(kCheckOTPReelo, context,
                            Args().set("contact_number", phone).set("coupon_code", couponCode).set("otp", code));
}

QCoro::Task<Json> checkOTPReeloPoints(QString phone, QString points, QString code, QWidget *context)
{
    co_return co_await call(kCheckOTPReeloPoints, context,
                            Args().set("contact_number", phone).set("points", points).set("otp", code));
}

// `lookup` is borrowed, not owned: it is used across an await, so the caller must keep it alive
// until the returned task has finished.
QCoro::Task<Json> initTransReelo(SendOrderPojo order, std::optional<Json> reeloResult, ReeloCategoryLookup *lookup)
{
    loyalty::LocalReeloCategories local;
    ReeloCategoryLookup &categories = lookup ? *lookup : local;
    Json body;
    bool made = false;
    try {
        body = loyalty::reeloBill(co_await order.toReeloJson(std::move(reeloResult), categories),
                                  KeyConst::retriveString(QStringLiteral("rest_id")));
        // Reached only when the report, the setting read and `reeloBill` all succeeded; an
        // exception from one of them is logged and leaves the flag false, so no half-made bill is
        // sent.
        made = true;
    } catch (const std::exception &ex) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(ex.what()));
    }
    if (!made) co_return failed();
    co_return co_await call(kInitTransReelo, nullptr, jsonBody(std::move(body)));
}

QCoro::Task<Json> deleteBillReelo(QString orderNo, QWidget *context)
{
    // `false` turns off the progress dialog only; the context still serves the toasts and the
    // closed-screen test.
    co_return co_await call(kDeleteBillReelo, context, Args().set("transaction_id", orderNo), false);
}

QCoro::Task<Json> getBingageMember(QString phone, QWidget *context)
{
    co_return co_await call(kGetBingageMember, context, Args().set("contact_number", phone));
}

QCoro::Task<Json> initTransBingage(Json transaction, QWidget *context)
{
    co_return co_await call(kInitTransBingage, context, jsonBody(std::move(transaction)));
}

QCoro::Task<Json> resendOTPBingage(QString transactionId, QWidget *context)
{
    co_return co_await call(kResendOTPBingage, context, Args().set("transactionId", transactionId));
}

// The keys here are `transactionId` and `otpCode`, unlike the `transaction_id` and `otp` of the
// Reelo endpoints. A key that misses its field name leaves that field without a text.
QCoro::Task<Json> verifyOTPBingage(QString transactionIdOtp, QString code, QWidget *context)
{
    co_return co_await call(kVerifyOTPBingage, context,
                            Args().set("transactionId", transactionIdOtp).set("otpCode", code));
}

QCoro::Task<Json> transBillingBingage(Json billing, QWidget *context)
{
    co_return co_await call(kTransBillingBingage, context, jsonBody(std::move(billing)));
}

QCoro::Task<Json> getQOVAInfo(QString phone, QString billAmount, QWidget *context)
{
    co_return co_await call(kGetQOVAInfo, context, Args().set("contact_number", phone).set("bill_amount", billAmount));
}

// The payable amount comes before the points here, while the endpoint sends `redeemable_points`
// before `payable_amount`. Binding by name keeps them apart: for "500", "450", "50" after the
// phone, payable is 450 and points is 50.
QCoro::Task<Json> initQOVATrans(QString phone, QString billAmount, QString payableAmount, QString points,
                                QWidget *context)
{
    co_return co_await call(kInitQOVATrans, context,
                            Args()
                                .set("contact_number", phone)
                                .set("bill_amount", billAmount)
                                .set("redeemable_points", points)
                                .set("payable_amount", payableAmount),
                            false);
}

} // namespace orderAPI

namespace loyalty {

Json reeloBill(Json reeloReport, const QString &restId)
{
    // Needed since `operator[]` on a null Json would quietly turn it into an object holding only
    // `customer_key`. `initTransReelo` catches the exception and returns `failed()`.
    if (!reeloReport.is_object()) throw std::invalid_argument("the Reelo report is not an object");
    reeloReport["customer_key"] = ss(restId);
    return reeloReport;
}

// An empty id from the table becomes an empty optional, the sign for a missing category. There is
// no await inside, so the database read is done on the caller's thread before the task is handed
// back.
QCoro::Task<OptText> LocalReeloCategories::cuisineIdOf(QString dishId)
{
    const QString id = DBDishes::getCuisineId(dishId);
    if (id.isEmpty()) co_return std::nullopt;
    co_return id;
}

QCoro::Task<OptText> LocalReeloCategories::categoryName(QString cuisineId)
{
    const QString name = DBCuisine::getCategorynm(cuisineId);
    if (name.isEmpty()) co_return std::nullopt;
    co_return name;
}

} // namespace loyalty
