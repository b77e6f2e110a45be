/*
 * Starts, checks and cancels card and QR payments through the outlet server, and reads the replies
 * of the different gateways. The orderAPI routines each make one request; the payment functions
 * send nothing and keep no state. A start reply is judged by startAccepted and yields the QR text
 * and the transaction id, that id goes into the status request, and isPaid and paidResult turn the
 * status reply into a decision and a record. The payment functions choose their rule by the kind
 * that kindFor builds, and an unknown kind is neither accepted nor paid.
 */
#include "apis/payment_api.h"

#include "database/key_const.h"

#include <functional>
#include <stdexcept>

using namespace api;

namespace orderAPI {

namespace {

Field outlet() { return restaurantId(); }
// The fields every start carries after the outlet pair.
std::vector<Field> startFields(std::vector<Field> tail)
{
    // The form begins with these six fields and the gateway's own follow. startArgs supplies the
    // three arg() values here; every arg() in a tail has to be set by the routine that uses the
    // endpoint.
    std::vector<Field> f{restaurantId(), restUniqueId(), userId(), arg("order_no"), arg("order_timestamp"),
                         arg("amount")};
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}
// Marked given() because the value can be unset: addPineLabDevice sets these arguments only when a
// device is stored.
Field pineLabDevice(const char *key) { return arg(QString::fromLatin1(key)).given(); }

} // namespace

// The payment mode comes from a setting, so initMosambee passes none. The user name is an argument
// that its fill function reads from the stored device.
const Endpoint kInitMosambee{"mosambee_init_txn", Via::PostHeader,
                             startFields({setting("payment_mode", "mosambee_paymode"),
                                          constant("payment_type", "mosambee"), arg("username")}),
                             Check::Message};
// The spelling "allowed_payement_type" is the name of both the field and the argument; changing it
// here alone would part it from the value set in initTransPineLab.
const Endpoint kInitTransPineLab{"init_txn_pine_labs", Via::PostHeader,
                                 startFields({arg("payment_mode"), constant("payment_type", "uploadbilledtransaction"),
                                              arg("allowed_payement_type"), pineLabDevice("imei"),
                                              pineLabDevice("merchant_store_pos_code")}),
                                 Check::Quiet};
const Endpoint kInitRazorpay{"initiate_payment_ezetap_razorpay", Via::PostHeader,
                             startFields({setting("payment_mode", "razorpay_payment_mode"), arg("payment_type")}),
                             Check::Message};
// The card-machine and QR starts for Paytm share one payment mode and differ in the payment type,
// "edc" or "dynamicqr". Only the card machine needs a terminal id.
const Endpoint kPaytmSaleRequest{"sale_request_paytm", Via::PostHeader,
                                 startFields({constant("payment_mode", "paytm"), constant("payment_type", "edc"),
                                              arg("terminal_id").notEmpty()}),
                                 Check::Message};
const Endpoint kInitTransPaytm{"generate_dynamic_qr_paytm", Via::PostHeader,
                               startFields({constant("payment_mode", "paytm"), constant("payment_type", "dynamicqr")}),
                               Check::Message};
const Endpoint kInitNMI{"nmi_initiate_transaction", Via::PostHeader, startFields({constant("payment_mode", "nmi")}),
                        Check::Message};
const Endpoint kInitBharatPe{"bharatpe_edc_initiate_transaction", Via::PostHeader,
                             startFields({constant("payment_mode", "bharatpe"), constant("payment_type", "edc")}),
                             Check::Message};
const Endpoint kInitQRBharatPe{"bharatpe_dynamicqr_initiate_transaction", Via::PostHeader,
                               startFields({constant("payment_mode", "bharatpe"), constant("payment_type", "dynamicqr")}),
                               Check::Message};

// The Mosambee status and cancel requests send the restaurant id without the unique id that the
// other gateways' requests include.
const Endpoint kCheckStatusMosambee{"mosambee_check_txn_status", Via::PostHeader,
                                    {outlet(), arg("transaction_id")}, Check::Message};
// Pine Labs needs both ids from the start reply as well as the device pair, so the status and
// cancel requests have the same fields.
const Endpoint kCheckPinelabStatus{"check_pine_labs_txn_status", Via::PostHeader,
                                   {restaurantId(), restUniqueId(), arg("transaction_id"),
                                    arg("plutus_transaction_reference_id"), pineLabDevice("imei"),
                                    pineLabDevice("merchant_store_pos_code")},
                                   Check::Quiet};
const Endpoint kCheckStatusRazorpay{"transaction_status_ezetap_razorpay", Via::PostHeader,
                                    {restaurantId(), restUniqueId(), arg("transaction_id")}, Check::Message};
const Endpoint kCheckPaytmStatus{"transaction_status_paytm", Via::PostHeader,
                                 {restaurantId(), restUniqueId(), arg("transaction_id"), arg("terminal_id").notEmpty()},
                                 Check::Message};
const Endpoint kCheckStatusNMI{"nmi_check_txn_status", Via::PostHeader,
                               {restaurantId(), restUniqueId(), arg("transaction_id")}, Check::Message};
const Endpoint kCheckStatusBharatPe{"bharatpe_edc_check_txn_status", Via::PostHeader,
                                    {restaurantId(), restUniqueId(), arg("transaction_id")}, Check::Message};
const Endpoint kCheckStatusQRBharatPe{"bharatpe_dynamicqr_check_txn_status", Via::PostHeader,
                                      {restaurantId(), restUniqueId(), arg("transaction_id")}, Check::Message};

const Endpoint kCancelMosambee{"mosambee_cancel_payment_request", Via::PostHeader, {outlet(), arg("transaction_id")},
                               Check::Message};
const Endpoint kCancelPineLab{"cancel_pine_labs_txn", Via::PostHeader,
                              {restaurantId(), restUniqueId(), arg("transaction_id"),
                               arg("plutus_transaction_reference_id"), pineLabDevice("imei"),
                               pineLabDevice("merchant_store_pos_code")},
                              Check::Quiet};
const Endpoint kCancelRazorpay{"cancel_transaction_ezetap_razorpay", Via::PostHeader,
                               {restaurantId(), restUniqueId(), arg("transaction_id")}, Check::Quiet};

namespace {

Args startArgs(const QString &orderNo, const QString &timestamp, const QString &amount)
{
    Args a;
    a.set("order_no", orderNo).set("order_timestamp", timestamp).set("amount", amount);
    return a;
}

// The chosen device of a printer setting: one JSON object, or nothing when
// the setting is empty. A stored text that is not an object is a fault.
std::optional<Json> deviceObject(const char *settingKey)
{
    const QString stored = KeyConst::retriveString(QString::fromLatin1(settingKey));
    // An empty setting means that no device was chosen and is not an error. The caller decides
    // what that means: Mosambee sends an empty user name, Pine Labs leaves its device arguments
    // out.
    if (stored.isEmpty()) return std::nullopt;
    const Json v = rec::parse(stored);
    if (!v.is_object()) throw RecordTypeError(std::string("setting ") + settingKey + " is not a JSON object");
    return v;
}

// A device member as text; "" when the device lacks it.
QString member(const Json &device, const char *key)
{
    auto it = device.find(key);
    // Missing and null are treated alike, and a numeric member is turned into text, so a stored
    // imei may be either a number or a text.
    if (it == device.end() || it->is_null()) return QString("");
    return rec::textForm(*it);
}

void addPineLabDevice(Args &a)
{
    // With no device stored, neither argument is set. With one stored, both are, and a member it
    // lacks becomes "", which is not the same as unset.
    if (const auto device = deviceObject("device_pinelab")) {
        a.set("imei", member(*device, "imei"));
        a.set("merchant_store_pos_code", member(*device, "merchant_store_pos_code"));
    }
}

// This setting is plain text, not a JSON object like the other device settings, so it is used as
// read. It is set even when empty; the endpoints put notEmpty() on the field.
void addPaytmTerminal(Args &a) { a.set("terminal_id", KeyConst::retriveString(QStringLiteral("device_paytm"))); }

// A call whose arguments need settings read first (the device settings);
// a read that fails ends the call as a failed request.
QCoro::Task<Json> callWith(const Endpoint &e, QWidget *context, Args args, std::function<void(Args &)> fill)
{
    // The endpoint is held by reference across the wait, so it has to outlive the call, as the
    // constants above do. The arguments are taken by value, and fill changes this coroutine's own
    // copy.
    bool readFailed = false;
    try {
        fill(args);
    } catch (const std::exception &ex) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(ex.what()));
        readFailed = true;
    }
    if (readFailed) {
        const Json reply = failed();
        // No request is made in this case, so the endpoint's Quiet or Message choice has to be
        // applied here by hand. Nothing has been awaited yet, so the widget is as the caller
        // passed it.
        if (e.check != Check::Quiet) messageCheck(context, reply);
        co_return reply;
    }
    // Outside the try on purpose of scope: only exceptions from reading the settings become a
    // failed reply here, not those of the request itself.
    co_return co_await call(e, context, std::move(args));
}

Args txnArgs(const QString &transactionId)
{
    Args a;
    a.set("transaction_id", transactionId);
    return a;
}

Args pineLabArgs(const QString &transactionId, const QString &reference)
{
    Args a = txnArgs(transactionId);
    a.set("plutus_transaction_reference_id", reference);
    return a;
}

} // namespace

QCoro::Task<Json> initMosambee(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await callWith(kInitMosambee, context, startArgs(orderNo, orderTimestamp, amount), [](Args &a) {
        const auto device = deviceObject("device_mosambee");
        // Without a stored device the request still goes out, with an empty user name. Only a
        // setting that cannot be read as an object stops it.
        a.set("username", device ? member(*device, "username") : QString(""));
    });
}

QCoro::Task<Json> initTransPineLab(QString orderNo, QString orderTimestamp, QString amount, QString paymentMode,
                                   QString allowedType, QWidget *context)
{
    Args a = startArgs(orderNo, orderTimestamp, amount);
    a.set("payment_mode", paymentMode).set("allowed_payement_type", allowedType);
    // The caller's values are set first and the device pair is added by the fill, so a bad device
    // setting ends the call before anything is sent.
    co_return co_await callWith(kInitTransPineLab, context, std::move(a), addPineLabDevice);
}

QCoro::Task<Json> initRazorpay(QString orderNo, QString orderTimestamp, QString amount, QString paymentTypeName,
                               QWidget *context)
{
    Args a = startArgs(orderNo, orderTimestamp, amount);
    a.set("payment_type", paymentTypeName);
    co_return co_await call(kInitRazorpay, context, std::move(a));
}

QCoro::Task<Json> paytmSaleRequest(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await callWith(kPaytmSaleRequest, context, startArgs(orderNo, orderTimestamp, amount),
                                addPaytmTerminal);
}

QCoro::Task<Json> initTransPaytm(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await call(kInitTransPaytm, context, startArgs(orderNo, orderTimestamp, amount));
}

QCoro::Task<Json> initNMI(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await call(kInitNMI, context, startArgs(orderNo, orderTimestamp, amount));
}

QCoro::Task<Json> initBharatPe(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await call(kInitBharatPe, context, startArgs(orderNo, orderTimestamp, amount));
}

QCoro::Task<Json> initQRBharatPe(QString orderNo, QString orderTimestamp, QString amount, QWidget *context)
{
    co_return co_await call(kInitQRBharatPe, context, startArgs(orderNo, orderTimestamp, amount));
}

QCoro::Task<Json> checkStatusMosambee(QString transactionId, QWidget *context)
{
    co_return co_await call(kCheckStatusMosambee, context, txnArgs(transactionId));
}

QCoro::Task<Json> checkPinelabStatus(QString transactionId, QString plutusReference, QWidget *context)
{
    co_return co_await callWith(kCheckPinelabStatus, context, pineLabArgs(transactionId, plutusReference),
                                addPineLabDevice);
}

QCoro::Task<Json> checkStatusRazorpay(QString transactionId, QWidget *context)
{
    co_return co_await call(kCheckStatusRazorpay, context, txnArgs(transactionId));
}

QCoro::Task<Json> checkPaytmStatus(QString transactionId, QWidget *context)
{
    co_return co_await callWith(kCheckPaytmStatus, context, txnArgs(transactionId), addPaytmTerminal);
}

QCoro::Task<Json> checkStatusNMI(QString transactionId, QWidget *context)
{
    co_return co_await call(kCheckStatusNMI, context, txnArgs(transactionId));
}

QCoro::Task<Json> checkStatusBharatPe(QString transactionId, QWidget *context)
{
    co_return co_await call(kCheckStatusBharatPe, context, txnArgs(transactionId));
}

QCoro::Task<Json> checkStatusQRBharatPe(QString transactionId, QWidget *context)
{
    co_return co_await call(kCheckStatusQRBharatPe, context, txnArgs(transactionId));
}

QCoro::Task<Json> cancelMosambee(QString transactionId, QWidget *context)
{
    co_return co_await call(kCancelMosambee, context, txnArgs(transactionId));
}

QCoro::Task<Json> cancelPineLab(QString transactionId, QString plutusReference, QWidget *context)
{
    co_return co_await callWith(kCancelPineLab, context, pineLabArgs(transactionId, plutusReference),
                                addPineLabDevice);
}

QCoro::Task<Json> cancelRazorpay(QString transactionId)
{
    // Takes no widget and its endpoint is Quiet, so the outcome reaches the caller only through
    // the reply.
    co_return co_await call(kCancelRazorpay, nullptr, txnArgs(transactionId));
}

} // namespace orderAPI

namespace payment {

namespace {

// A nested member by path; nullptr when any step is missing or not a map.
const Json *at(const Json &v, std::initializer_list<const char *> path)
{
    // The result points into v and is valid only while v lives unchanged. A member that exists but
    // is null is returned as a pointer to that null, not as nullptr, which is why many callers
    // test is_null() as well.
    const Json *cur = &v;
    for (const char *key : path) {
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(key);
        if (it == cur->end()) return nullptr;
        cur = &*it;
    }
    return cur;
}

// Exact and case-sensitive, and a number never matches, whatever its digits.
bool isText(const Json *m, const char *value) { return m && m->is_string() && m->get<std::string>() == value; }
// The member as text equals `value` (1 and "1" alike).
bool textIs(const Json *m, const char *value) { return m && rec::textForm(*m) == QLatin1String(value); }
// A number equal to `value` (1 and 1.0 alike; not the text "1").
bool numberIs(const Json *m, int value) { return m && m->is_number() && m->get<double>() == double(value); }
// A text that is present, not null and not empty.
std::optional<QString> filledText(const Json *m)
{
    if (!m || m->is_null()) return std::nullopt;
    const QString t = rec::textForm(*m);
    if (t.isEmpty()) return std::nullopt;
    return t;
}
// Missing and null both become "", so a caller that must tell "absent" from "empty" has to test
// the pointer first.
QString textOf(const Json *m) { return m && !m->is_null() ? rec::textForm(*m) : QString(""); }
// Only the reply's side is lowered, so value must be given in lower case: "APPROVED" in a reply
// matches "approved" here.
bool lowerIs(const Json *m, const char *value)
{
    return m && !m->is_null() && rec::textForm(*m).toLower() == QLatin1String(value);
}

// The first element of a BharatPe card-terminal status list.
const Json *firstElement(const Json &reply)
{
    // An empty list, a reply that is not a list and a first element that is not a map all give
    // nullptr. Later elements are not looked at, and the pointer is borrowed from the reply.
    if (!reply.is_array() || reply.empty() || !reply.front().is_object()) return nullptr;
    return &reply.front();
}

bool is(const QString &kind, const char *name) { return kind == QLatin1String(name); }

} // namespace

// Four gateways are their own kind whatever the terminal form. The other two need the form:
// "paytm" with "qr_code" gives "paytm_upi", and "bharatpe" with "card_machine" gives
// "bharatpe_edc". A missing or unknown form gives "", which no later rule accepts.
QString kindFor(const QString &gateway, const QString &terminalForm)
{
    if (gateway == QLatin1String("mosambee") || gateway == QLatin1String("pinelab")
        || gateway == QLatin1String("razorpay") || gateway == QLatin1String("nmi"))
        return gateway;
    if (gateway == QLatin1String("paytm") || gateway == QLatin1String("bharatpe")) {
        if (terminalForm == QLatin1String("card_machine")) return gateway + QStringLiteral("_edc");
        if (terminalForm == QLatin1String("qr_code")) return gateway + QStringLiteral("_upi");
    }
    return QString("");
}

// Tells whether the gateway took the request, not whether money was paid. The rules differ in
// strictness: Razorpay needs the number 1, while NMI and the BharatPe card machine also take the
// text "1". A Paytm QR start needs a non-empty code as well as "SUCCESS", since without the code
// there is nothing to show.
bool startAccepted(const QString &kind, const Json &r)
{
    if (is(kind, kMosambee)) return filledText(at(r, {"transactionId"})).has_value();
    if (is(kind, kPinelab)) return isText(at(r, {"ResponseMessage"}), "APPROVED");
    if (is(kind, kRazorpay)) return numberIs(at(r, {"success"}), 1);
    if (is(kind, kPaytmEdc)) return isText(at(r, {"body", "resultInfo", "resultStatus"}), "ACCEPTED_SUCCESS");
    if (is(kind, kPaytmUpi))
        return isText(at(r, {"body", "resultInfo", "resultStatus"}), "SUCCESS")
            && filledText(at(r, {"body", "qrData"})).has_value();
    if (is(kind, kNmi) || is(kind, kBharatPeEdc)) return textIs(at(r, {"success"}), "1");
    if (is(kind, kBharatPeUpi)) return textIs(at(r, {"responseCode"}), "100");
    return false;
}

// A refused start gives no code even if the reply contains one. An accepted Paytm reply is known
// to hold a code, but BharatPe is accepted on its response code alone, so a missing "upiString"
// still ends as "".
QString qrText(const QString &kind, const Json &r)
{
    if (!startAccepted(kind, r)) return QString("");
    if (is(kind, kPaytmUpi)) return textOf(at(r, {"body", "qrData"}));
    if (is(kind, kBharatPeUpi)) return textOf(at(r, {"upiString"}));
    return QString("");
}

// Gives the gateway's own reason for a refused start, for Paytm and NMI only; the other kinds give
// nothing. A Paytm QR reply with "SUCCESS" but no code counts as refused, so its message is
// returned if it has one.
std::optional<QString> startToast(const QString &kind, const Json &r)
{
    if (startAccepted(kind, r)) return std::nullopt;
    if (is(kind, kPaytmEdc) || is(kind, kPaytmUpi)) return filledText(at(r, {"body", "resultInfo", "resultMsg"}));
    if (is(kind, kNmi)) return filledText(at(r, {"message"}));
    return std::nullopt;
}

// Falls back to the order number when the id is missing or null, or the reply is not a map. An id
// that is present but empty is kept as it is.
QString transactionId(const Json &startReply, const QString &orderNo)
{
    const Json *id = at(startReply, {"transactionId"});
    if (!id || id->is_null()) return orderNo;
    return rec::textForm(*id);
}

// Both values are passed on to the status and cancel requests. Here a missing id becomes "" and
// does not fall back to the order number.
PineLabIds pineLabIds(const Json &startReply)
{
    return {textOf(at(startReply, {"transactionId"})), textOf(at(startReply, {"PlutusTransactionReferenceID"}))};
}

bool nmiConditionPaid(const QString &condition)
{
    // "pendingsettlement": approved and captured, settled with the next
    // batch; "complete": settled. Pending, canceled, abandoned, failed and
    // unknown conditions are not paid.
    const QString c = condition.trimmed().toLower();
    return c == QLatin1String("complete") || c == QLatin1String("pendingsettlement");
}

// Meant for status replies only, because the words shift between the two stages. For a Paytm QR,
// "SUCCESS" means the start was accepted and "TXN_SUCCESS" that it was paid; for Pine Labs it is
// "APPROVED" and then "TXN APPROVED". Razorpay uses "success" 1 in both, so a start reply passed
// here would read as paid.
bool isPaid(const QString &kind, const Json &r)
{
    if (is(kind, kMosambee) || is(kind, kRazorpay)) return numberIs(at(r, {"success"}), 1);
    if (is(kind, kPinelab)) return isText(at(r, {"ResponseMessage"}), "TXN APPROVED");
    if (is(kind, kPaytmEdc)) return isText(at(r, {"body", "resultInfo", "resultStatus"}), "SUCCESS");
    if (is(kind, kPaytmUpi)) return isText(at(r, {"body", "resultInfo", "resultStatus"}), "TXN_SUCCESS");
    if (is(kind, kNmi)) {
        const Json *c = at(r, {"transaction", "condition"});
        return c && c->is_string() && nmiConditionPaid(rec::textForm(*c));
    }
    if (is(kind, kBharatPeEdc)) {
        const Json *first = firstElement(r);
        return first && lowerIs(at(*first, {"transactionStatus"}), "approved");
    }
    if (is(kind, kBharatPeUpi)) return lowerIs(at(r, {"transactionStatus"}), "approved");
    return false;
}

// Does not test whether the payment went through; the caller checks isPaid first. No value means
// the reply has no such member, while "" means that it is there but null. NMI is the exception and
// gives "" for a missing id too. Mosambee and Razorpay ignore the reply and return the id the
// caller already has.
std::optional<QString> paidTokenIfAny(const QString &kind, const Json &r, const QString &txnId)
{
    if (is(kind, kMosambee) || is(kind, kRazorpay)) return txnId;
    if (is(kind, kPinelab)) {
        const Json *ref = at(r, {"PlutusTransactionReferenceID"});
        if (!ref) return std::nullopt;
        return textOf(ref);
    }
    if (is(kind, kPaytmEdc)) {
        // The two alternatives are tried only when "txnId" is absent, in this order and skipping
        // nulls: a null "merchantTransactionId" beside a "retrievalReferenceNo" of "77" gives
        // "77".
        if (const Json *t = at(r, {"body", "txnId"})) return textOf(t);
        for (const char *alt : {"merchantTransactionId", "retrievalReferenceNo"}) {
            const Json *m = at(r, {"body", alt});
            if (m && !m->is_null()) return rec::textForm(*m);
        }
        return std::nullopt;
    }
    if (is(kind, kPaytmUpi)) {
        const Json *t = at(r, {"body", "txnId"});
        if (!t) return std::nullopt;
        return textOf(t);
    }
    if (is(kind, kNmi)) return textOf(at(r, {"transaction", "id"}));
    // The BharatPe card machine answers with a list and its QR with a map. Choosing the entry
    // first lets both share one lookup; any other kind leaves it null and ends with no token.
    const Json *entry = is(kind, kBharatPeEdc) ? firstElement(r) : is(kind, kBharatPeUpi) ? &r : nullptr;
    if (entry) {
        const Json *num = at(*entry, {"transactionNum"});
        if (num) return textOf(num);
    }
    return std::nullopt;
}

// For callers that need a text in any case; it no longer shows whether the number was absent or
// empty.
QString paidToken(const QString &kind, const Json &r, const QString &txnId)
{
    return paidTokenIfAny(kind, r, txnId).value_or(QString(""));
}

// Pine Labs comes before the paid test, so its message is returned for paid and unpaid replies
// alike. The other kinds speak only while unpaid, and Razorpay gives no text at all.
std::optional<QString> statusToast(const QString &kind, const Json &r)
{
    if (is(kind, kPinelab)) {
        const Json *m = at(r, {"ResponseMessage"});
        if (!m || m->is_null()) return std::nullopt;
        return rec::textForm(*m);
    }
    if (isPaid(kind, r)) return std::nullopt;
    if (is(kind, kMosambee)) return filledText(at(r, {"message"}));
    if (is(kind, kPaytmEdc) || is(kind, kPaytmUpi)) return filledText(at(r, {"body", "resultInfo", "resultMsg"}));
    if (is(kind, kNmi)) return filledText(at(r, {"transaction", "condition"}));
    if (is(kind, kBharatPeEdc)) {
        const Json *first = firstElement(r);
        return first ? filledText(at(*first, {"gatewayResponseMessage"})) : std::nullopt;
    }
    if (is(kind, kBharatPeUpi)) return filledText(at(r, {"gatewayResponseMessage"}));
    return std::nullopt;
}

// Only numbers count: a Pine Labs "ResponseCode" of 0 or 1 confirms, the text "0" does not. Every
// other kind, Razorpay included, answers false, so false does not prove that the payment is still
// open.
bool cancelConfirmed(const QString &kind, const Json &r)
{
    if (is(kind, kMosambee)) return numberIs(at(r, {"success"}), 1);
    if (is(kind, kPinelab)) return numberIs(at(r, {"ResponseCode"}), 0) || numberIs(at(r, {"ResponseCode"}), 1);
    return false;
}

std::optional<QString> cancelToast(const QString &kind, const Json &r)
{
    // The message is returned whether or not the cancel was confirmed, and an empty one comes back
    // as "", not as nothing.
    const char *key = is(kind, kMosambee) ? "message" : is(kind, kPinelab) ? "ResponseMessage" : nullptr;
    if (!key) return std::nullopt;
    const Json *m = at(r, {key});
    if (!m || m->is_null()) return std::nullopt;
    return rec::textForm(*m);
}

// Builds the JSON text that records a payment, and relies on the caller having checked isPaid.
// Mosambee and Razorpay store only the known id: "T9" becomes {"token":"T9"} for Razorpay. The
// other kinds keep the status reply itself and add to it.
QString paidResult(const QString &kind, const Json &statusReply, const QString &txnId)
{
    if (is(kind, kMosambee)) return rec::dump(Json{{"transactionId", ss(txnId)}, {"type", kMosambee}});
    if (is(kind, kRazorpay)) return rec::dump(Json{{"token", ss(txnId)}});
    Json record = Json::object();
    // The card machine's list is reduced to its first entry so that the record is a map. A reply
    // of an unexpected shape leaves the record empty, and the members below are still added to it.
    if (is(kind, kBharatPeEdc)) {
        if (const Json *first = firstElement(statusReply)) record = *first;
    } else if (statusReply.is_object()) {
        record = statusReply;
    }
    // A reply that names no transaction number gets no "token".
    if (const std::optional<QString> token = paidTokenIfAny(kind, statusReply, txnId)) record["token"] = ss(*token);
    // Written after the copy, so a "type" already in the reply is replaced by the kind. The Paytm
    // kinds are not listed and get no "type" added.
    if (is(kind, kPinelab) || is(kind, kNmi) || is(kind, kBharatPeEdc) || is(kind, kBharatPeUpi))
        record["type"] = ss(kind);
    return rec::dump(record);
}

} // namespace payment
