/*
 * Runs one Bingage checkout held in a BingageFlow: searchCust stores the member reply, initTrans
 * builds a request with createObj and addRedeemFields and keeps it beside the code reply, and
 * verifyOTP turns that kept request into the bill to close with. skipResult and registerResult
 * lead to a bill without a redemption. m_member, m_redeem, m_codeReply and m_codeRequest carry the
 * state between these steps, so a new lookup clears the member and the code stage first.
 * recordBill is static and stands apart: it needs only the bill and the order number, not the flow
 * that made it.
 */
#include "rules/bingage_loyalty.h"

#include "apis/api_response.h"
#include "apis/loyalty_api.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "rules/loyalty_rules.h"

#include <algorithm>

using namespace loyaltyRules;

namespace {

// The outlet server's own failure: "success" with "message".
bool serverFailure(const Json &r) { return r.is_object() && r.contains("success") && r.contains("message"); }
// Bingage's refusal: "code" 417 with "message".
bool refusal(const Json &r) { return codeIs(r, "code", 417) && r.contains("message"); }

} // namespace

bool BingageFlow::notMember() const { return m_member && codeIs(*m_member, "code", 417); }

QString BingageFlow::balance() const
{
    if (!m_member || !m_member->contains("balance")) return QString();
    return text(*m_member, "balance");
}

QString BingageFlow::mark() const
{
    const double bal = number(balance()).value_or(0);
    const double pay = number(m_payable).value_or(0);
    return bal >= pay ? QStringLiteral("debit") : QStringLiteral("credit");
}

bool BingageFlow::showRedeemForm() const
{
    if (!isMember() || codeStage()) return false;
    return number(balance()).value_or(0) > 0;
}

QString BingageFlow::limitText() const
{
    const double limit = std::min(number(m_payable).value_or(0), number(balance()).value_or(0));
    return numberText(limit);
}

std::optional<QString> BingageFlow::redeemError(const QString &entry, const QString &maxWord,
                                               const QString &allowedWord, const QString &emptyText,
                                               const QString &invalidText) const
{
    if (entry.trimmed().isEmpty()) return emptyText;
    const std::optional<double> typed = number(entry);
    // A redemption of 0 or less would be sent to Bingage and raise the bill.
    if (!typed || !(*typed > 0)) return invalidText;
    // With 250 to pay and a balance of 100, the limit is 100: an entry of 120 gets the maximum
    // text, while exactly 100 passes.
    const double limit = std::min(number(m_payable).value_or(0), number(balance()).value_or(0));
    const double v = *typed;
    if (v > limit) return maxWord + QStringLiteral(" ") + limitText() + QStringLiteral(" ") + allowedWord;
    return std::nullopt;
}

std::optional<QString> BingageFlow::readLookup(const Json &reply)
{
    // A server failure leaves m_member as it was, which after searchCust means empty; a reply that
    // is no object clears it.
    if (serverFailure(reply)) return text(reply, "message");
    m_member = reply.is_object() ? std::optional<Json>(reply) : std::nullopt;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> BingageFlow::searchCust(QWidget *ctx)
{
    // Cleared before the wait, so neither the old member nor an old code can be used while the new
    // lookup runs.
    m_codeReply.reset();
    m_codeRequest.reset();
    m_member.reset();
    const QString phone = searchText;
    const int ticket = m_lookups.begin();
    const Json reply = co_await orderAPI::getBingageMember(phone, ctx);
    // A later search has taken a newer ticket: this reply is dropped without touching m_member, or
    // a slow answer could replace the newer member.
    if (!m_lookups.isLatest(ticket)) co_return std::nullopt;
    co_return readLookup(reply);
}

QString BingageFlow::categoryOf(const DishOrderPojo &line)
{
    QString name = DBCuisine::getCategorynm(line.cusineid.value_or(QString()));
    if (name.isEmpty() && line.dishid && !line.dishid->isEmpty())
        name = DBCuisine::getCategorynm(DBDishes::getCuisineId(*line.dishid));
    return name;
}

Json BingageFlow::createObj(const std::vector<DishOrderPojo> &cart, const QString &typedName,
                            const QString &typedPhone, const QDateTime &now) const
{
    // A member's name and number from the lookup win over the typed ones, which are read only
    // without a member.
    const bool member = isMember();
    Json o = Json::object();
    o["outlet_id"] = ss(KeyConst::retriveString(QStringLiteral("rest_id")));
    o["contactNo"] = ss(member ? text(*m_member, "contactNumber") : typedPhone);
    o["customerName"] = ss(member ? text(*m_member, "name") : typedName);
    o["email"] = "";
    o["invoiceAmount"] = ss(m_payable);
    // Provisional: recordBill overwrites this time with the order number once the sale is stored.
    o["invoiceNo"] = ss(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Json products = Json::array();
    for (const DishOrderPojo &l : cart) {
        Json p = Json::object();
        p["productName"] = ss(l.dishname.value_or(QString()));
        p["productCategory"] = ss(categoryOf(l));
        p["productCode"] = ss(l.dishid.value_or(QString()));
        p["productCost"] = ss(l.price.value_or(QString()));
        p["productCount"] = ss(l.qty.value_or(QString()));
        products.push_back(std::move(p));
    }
    o["productList"] = std::move(products);
    return o;
}

void BingageFlow::addRedeemFields(Json &request) const
{
    // The request starts out marked as not redeemed; verifyOTP flips isBillingWithRedeem and fills
    // redeemVerify once the code is confirmed. m_redeem must already hold the entry.
    request["orderType"] = "Cash";
    request["isBillingWithRedeem"] = false;
    request["redeemVerify"] = "";
    Json detail = Json::object();
    detail["amount"] = ss(m_redeem);
    detail["offerName"] = "string";
    detail["redeemOnBill"] = true;
    request["redeemDetails"] = Json::array({detail});
}

// entry and cart are taken by value, since a coroutine can outlive the caller's variables. Any
// earlier code stage is dropped first, so a failed start leaves codeStage false.
QCoro::Task<std::optional<QString>> BingageFlow::initTrans(QWidget *ctx, QString entry, std::vector<DishOrderPojo> cart)
{
    m_redeem = entry;
    m_codeReply.reset();
    m_codeRequest.reset();
    Json request = createObj(cart);
    addRedeemFields(request);
    const Json sent = request;
    const Json reply = co_await orderAPI::initTransBingage(sent, ctx);
    if (serverFailure(reply) || refusal(reply)) co_return text(reply, "message");
    if (!reply.is_object()) co_return std::nullopt;
    // Reply and request are stored together, as verifyOTP needs both: the id from one and the bill
    // from the other.
    m_codeReply = reply;
    m_codeRequest = request;
    co_return std::nullopt;
}

QCoro::Task<BingageFlow::Verified> BingageFlow::verifyOTP(QWidget *ctx, QString code)
{
    Verified out;
    if (!m_codeReply || !m_codeRequest) co_return out;
    const QString otpId = text(*m_codeReply, "transactionIdOtp");
    const Json reply = co_await orderAPI::verifyOTPBingage(otpId, code, ctx);
    if (serverFailure(reply) || refusal(reply)) {
        out.message = text(reply, "message");
        co_return out;
    }
    // The code counts as right only when the reply repeats the transaction id that was sent;
    // otherwise the answer carries neither bill nor message and the code stage stays open.
    if (!reply.is_object() || !reply.contains("transactionIdOtp") || text(reply, "transactionIdOtp") != otpId)
        co_return out;
    Json bill = *m_codeRequest;
    bill["isBillingWithRedeem"] = true;
    bill["redeemVerify"] = ss(otpId);
    out.result = redeemResult(text(*m_member, "name"), text(*m_member, "contactNumber"), m_redeem, bill);
    co_return out;
}

QCoro::Task<std::optional<QString>> BingageFlow::resendOTP(QWidget *ctx)
{
    if (!m_codeReply) co_return std::nullopt;
    // Resending goes by "transactionId", whereas verifyOTP sends "transactionIdOtp" from the same
    // kept reply.
    const QString id = text(*m_codeReply, "transactionId");
    const Json reply = co_await orderAPI::resendOTPBingage(id, ctx);
    if (reply.is_object() && reply.contains("message")) co_return text(reply, "message");
    co_return std::nullopt;
}

Json BingageFlow::skipResult(const std::vector<DishOrderPojo> &cart)
{
    // An amount from an abandoned redemption must not reach payAmt.
    m_redeem = QStringLiteral("0");
    if (!isMember()) return Json("skip");
    return redeemResult(text(*m_member, "name"), text(*m_member, "contactNumber"), m_redeem, createObj(cart));
}

Json BingageFlow::registerResult(const QString &typedName, const QString &typedPhone,
                                 const std::vector<DishOrderPojo> &cart)
{
    m_redeem = QStringLiteral("0");
    return redeemResult(typedName, typedPhone, m_redeem, createObj(cart, typedName, typedPhone));
}

Json BingageFlow::redeemResult(const QString &name, const QString &phone, const QString &redeemed, Json bill)
{
    Json r = Json::object();
    r["action"] = "redeem";
    r["custName"] = ss(name);
    r["custPhone"] = ss(phone);
    // The amount goes out as a number, unlike the name and phone: "50" becomes 50, and text that
    // is no number becomes 0.
    r["payAmt"] = number(redeemed).value_or(0);
    r["bill"] = std::move(bill);
    return r;
}

bool BingageFlow::billRecorded(const Json &reply) { return codeIs(reply, "code", 200); }

QCoro::Task<bool> BingageFlow::recordBill(Json bill, QString orderNo, QWidget *ctx)
{
    if (!bill.is_object()) co_return false;
    bill["invoiceNo"] = ss(orderNo);
    // The widget may be destroyed during the wait; QPointer then turns null and the message is
    // skipped, while the log line is still written.
    QPointer<QWidget> context(ctx);
    const Json reply = co_await orderAPI::transBillingBingage(bill, ctx);
    const bool recorded = billRecorded(reply);
    if (!recorded) {
        AppConst::printLog(QStringLiteral("Bingage did not record bill ") + orderNo + QStringLiteral(": ") +
                           rec::dump(reply));
        // 101 and 102 were told by the request routine.
        if (context && !codeIs(reply, "success", 101) && !codeIs(reply, "success", 102)) {
            const std::optional<QString> msg = failureMessage(reply);
            ApiResponse().showMsg(context.data(), msg && !msg->isEmpty()
                                                      ? *msg
                                                      : QStringLiteral("Bingage did not record this bill."));
        }
    }
    co_return recorded;
}
