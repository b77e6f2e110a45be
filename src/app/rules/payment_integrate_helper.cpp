/*
 * Sends the start request that fits provider and paymentType, judges the reply by that provider's
 * own success field, and passes an accepted reply to openDialog, which runs the installed dialog
 * and returns its text. The BharatPe and Paytm branches overwrite paymentType once the start is
 * accepted, so it has to be set again before the same object starts another payment. The dialogs
 * are reached through one process-wide pointer that must be installed first; without it no branch
 * can return a result.
 */
#include "rules/payment_integrate_helper.h"

#include "apis/api_response.h"
#include "apis/payment_api.h"
#include "database/db_payment_type.h"
#include "helper/clock.h"
#include "database/key_const.h"

namespace {

// Borrowed, not owned: nothing here deletes it, so whoever installs the dialogs keeps them alive
// until another pointer, or null, is installed.
PaymentDialogs *g_dialogs = nullptr;

// A reply that is no object, lacks the key or holds null there gives an empty text. The
// comparisons with "1", "100" or "APPROVED" then fail, and a malformed reply counts as a refused
// start.
QString memberText(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return QString();
    return rec::textForm(o[key]);
}

// Returns a reference into the given object, or to one shared null value, so lookups can be
// chained through levels that may be absent. The object passed in must outlive the result.
const Json &member(const Json &o, const char *key)
{
    static const Json none;
    if (!o.is_object() || !o.contains(key)) return none;
    return o[key];
}

void toastIfAny(QWidget *ctx, const QString &text)
{
    if (!text.isEmpty()) ApiResponse().showMsg(ctx, text);
}

} // namespace

PaymentDialogs *PaymentDialogs::current() { return g_dialogs; }
void PaymentDialogs::install(PaymentDialogs *dialogs) { g_dialogs = dialogs; }

QCoro::Task<std::optional<QString>> PaymentIntegrateHelper::initIntegrate()
{
    QWidget *ctx = context.data();
    // Taken once per start, in milliseconds since the epoch, so the request and anything later
    // derived from it carry the same value.
    const QString stamp = QString::number(clockNow().toMSecsSinceEpoch());
    Json reply;
    if (provider == QLatin1String("bharatpe") && paymentType == QLatin1String("card_machine")) {
        reply = co_await orderAPI::initBharatPe(orderNo, stamp, amount, ctx);
        if (memberText(reply, "success") != QLatin1String("1")) co_return std::nullopt;
        // Has to be set before openDialog, which hands this member to the dialog as the kind of
        // payment to follow.
        paymentType = QStringLiteral("bharatpe_edc");
        co_return co_await openDialog(reply);
    }
    if (provider == QLatin1String("bharatpe") && paymentType == QLatin1String("qr_code")) {
        reply = co_await orderAPI::initQRBharatPe(orderNo, stamp, amount, ctx);
        if (memberText(reply, "responseCode") != QLatin1String("100")) co_return std::nullopt;
        paymentType = QStringLiteral("bharatpe_upi");
        const QString qr = memberText(reply, "upiString");
        co_return co_await openDialog(reply, qr);
    }
    if (provider == QLatin1String("nmi")) {
        reply = co_await orderAPI::initNMI(orderNo, stamp, amount, ctx);
        if (memberText(reply, "success") == QLatin1String("1")) co_return co_await openDialog(reply);
        toastIfAny(ctx, memberText(reply, "message"));
        co_return std::nullopt;
    }
    if (provider == QLatin1String("paytm") && paymentType == QLatin1String("card_machine")) {
        reply = co_await orderAPI::paytmSaleRequest(orderNo, stamp, amount, ctx);
        // If body or resultInfo is absent, the chain ends in an empty status, which is handled as
        // a refusal.
        const QString status = memberText(member(member(reply, "body"), "resultInfo"), "resultStatus");
        if (status == QLatin1String("ACCEPTED_SUCCESS")) {
            paymentType = QStringLiteral("paytm_edc");
            co_return co_await openDialog(reply);
        }
        toastIfAny(ctx, memberText(member(member(reply, "body"), "resultInfo"), "resultMsg"));
        co_return std::nullopt;
    }
    if (provider == QLatin1String("paytm") && paymentType == QLatin1String("qr_code")) {
        reply = co_await orderAPI::initTransPaytm(orderNo, stamp, amount, ctx);
        const Json &body = member(reply, "body");
        const Json &info = member(body, "resultInfo");
        // The result fields are read from resultInfo when that is an object, otherwise from the
        // top level of the reply; the message below follows the same choice.
        const QString status = info.is_object() ? memberText(info, "resultStatus") : memberText(reply, "resultStatus");
        const QString qr = memberText(body, "qrData");
        // Both conditions are needed: a SUCCESS without qrData leaves the dialog no code to show,
        // so it ends as not started.
        if (status == QLatin1String("SUCCESS") && !qr.isEmpty()) {
            paymentType = QStringLiteral("paytm_upi");
            co_return co_await openDialog(reply, qr);
        }
        toastIfAny(ctx, info.is_object() ? memberText(info, "resultMsg") : memberText(reply, "resultMsg"));
        co_return std::nullopt;
    }
    if (provider == QLatin1String("razorpay")) {
        const QString modeName = DBPaymentType::getName(KeyConst::retriveString(QStringLiteral("razorpay_payment_mode")));
        reply = co_await orderAPI::initRazorpay(orderNo, stamp, amount, modeName, ctx);
        if (memberText(reply, "success") != QLatin1String("1")) co_return std::nullopt;
        co_return co_await openDialog(reply);
    }
    if (provider == QLatin1String("pinelab")) {
        // The choice is part of the start request, so the dialogs are needed before the server is
        // called, not only after it.
        PaymentDialogs *d = PaymentDialogs::current();
        if (!d) co_return std::nullopt;
        const std::optional<QString> choice = co_await d->pineLabsChoice(ctx);
        bool whole = false;
        // Only the success flag of the conversion is used. A choice such as "10" passes and is
        // sent on as its original text; an empty or non-numeric one ends here with no request
        // made.
        if (choice) choice->toLongLong(&whole);
        if (!whole) co_return std::nullopt;
        const QString mode = KeyConst::retriveString(QStringLiteral("pinelab_paymode"));
        reply = co_await orderAPI::initTransPineLab(orderNo, stamp, amount, mode, *choice, ctx);
        if (memberText(reply, "ResponseMessage") != QLatin1String("APPROVED")) co_return std::nullopt;
        co_return co_await openDialog(reply);
    }
    if (provider == QLatin1String("mosambee")) {
        reply = co_await orderAPI::initMosambee(orderNo, stamp, amount, ctx);
        // This reply is judged by the presence of a transaction id, not by a success flag.
        if (memberText(reply, "transactionId").isEmpty()) co_return std::nullopt;
        // The dialog's status checks send the same timestamp as the start.
        reply["timestamp"] = ss(stamp);
        co_return co_await openDialog(reply);
    }
    // Reached for an unknown provider, and for BharatPe or Paytm with a paymentType other than the
    // two start kinds.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PaymentIntegrateHelper::openDialog(Json reply, QString qrTxt)
{
    PaymentDialogs *d = PaymentDialogs::current();
    std::optional<QString> result;
    // The context is read from the guarded pointer again, so a widget destroyed while the server
    // was answering arrives here as null. With no dialogs installed the result stays empty and is
    // treated like a dialog closed without one, including the Razorpay cancel below.
    if (d) result = co_await d->onlineTrans(context.data(), paymentType, orderNo, token, amount, reply, qrTxt);
    if (result) co_return result;
    if (provider == QLatin1String("razorpay")) {
        // Not waited for: the cashier is already back in the payment dialog.
        const QString txn = memberText(reply, "transactionId");
        // The id is a parameter rather than a capture because parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement. The dropped task keeps running on its own.
        [](QString id) -> QCoro::Task<void> { co_await orderAPI::cancelRazorpay(id); }(txn);
    }
    co_return std::nullopt;
}
