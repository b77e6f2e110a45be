// The demo shop's answers to the order-action dialogs: the card machine and
// the payment QR of its BharatPe terminal (Card and UPI are mapped to them),
// cancellations, updates and refunds of placed orders (kept with the
// orders, so the order detail and the day's figures show them), the settlement of
// held orders, payment-type changes, delivery times, status changes,
// rider checks and digital receipts by e-mail or SMS.
//
// A terminal payment is pending on its first status check (the customer is
// still at the terminal) and approved on the next one.

#include "demo_areas.h"
#include "demo_shop.h"

#include <QDateTime>
#include <QUrl>

#include <map>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Status checks asked so far, by transaction id.
std::map<std::string, int> &checks()
{
    // The counts live as long as the process and nothing here removes them, so a payment that was
    // approved once stays approved on later checks.
    static std::map<std::string, int> seen;
    return seen;
}

// The milliseconds since the epoch run to 13 digits, so an id built from them has more than the
// six characters status() takes for the transaction number.
std::string stamp() { return std::to_string(QDateTime::currentMSecsSinceEpoch()); }

Json ok(const char *message) { return Json{{"success", 1}, {"message", message}}; }

// Nothing about the payment is stored here. The id starts to count when status() is first asked
// about it, and the amount goes back as the text it came in.
Json startCardMachine(const Request &req)
{
    const std::string amount = demoField(req, QStringLiteral("amount"));
    if (amount.empty()) return Json{{"success", 0}, {"message", "The amount is missing."}};
    return Json{{"success", 1},
                {"message", "Sent to the card machine"},
                {"transactionId", "BPE" + stamp()},
                {"amount", amount}};
}

Json startQr(const Request &req)
{
    const std::string amount = demoField(req, QStringLiteral("amount"));
    const std::string orderNo = demoField(req, QStringLiteral("order_no"));
    // The three values go into one arg() call so that they are filled in together. With chained
    // calls the %20 in the encoded shop name would itself be taken for a place marker by the next
    // call.
    const QString upi = QStringLiteral("upi://pay?pa=demomart@upi&pn=%1&am=%2&tr=%3&cu=INR")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Demo Mart"))),
                                 QString::fromStdString(amount), QString::fromStdString(orderNo));
    return Json{{"responseCode", "100"},
                {"message", "QR created"},
                {"transactionId", "BPQ" + stamp()},
                {"upiString", upi.toStdString()}};
}

// The flag picks the reply's shape as well as its wording: the card machine's check gets an array
// with one entry, the QR check gets the bare object.
Json status(const Request &req, bool list)
{
    const std::string id = demoField(req, QStringLiteral("transaction_id"));
    // An id not seen before starts at 0 and becomes 1, which is below 2 and so pending. The second
    // check gives 2 and is approved. Asking therefore changes the state, and an extra check uses
    // up the pending answer.
    const int seen = ++checks()[id];
    // The transaction number is DM plus the id's last six characters: an id ending in 123456 gives
    // DM123456. An id of six characters or fewer is used whole, which keeps substr() within the
    // text.
    Json entry = seen < 2 ? Json{{"transactionStatus", "PENDING"},
                                 {"gatewayResponseMessage", list ? "Waiting for the card on the terminal"
                                                                 : "Waiting for the customer to pay"}}
                          : Json{{"transactionStatus", "APPROVED"},
                                 {"transactionNum", "DM" + id.substr(id.size() > 6 ? id.size() - 6 : 0)},
                                 {"gatewayResponseMessage", "Approved"}};
    if (!list) return entry;
    return Json::array({entry});
}

// Gives a member as plain text whether it was sent as text or as a number, so 12.5 and "12.5" read
// alike. A missing or null member gives an empty text, which the callers use as their test for not
// sent.
std::string textOf(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The first endpoint that matches answers. Where an order is changed, keepChange() runs before the
// success reply is built, and whatever failure it returns is passed on in its place.
std::optional<Reply> answerOrderActions(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("bharatpe_edc_initiate_transaction")) return Reply::json(startCardMachine(req));
    if (e == QLatin1String("bharatpe_edc_check_txn_status")) return Reply::json(status(req, true));
    if (e == QLatin1String("bharatpe_dynamicqr_initiate_transaction")) return Reply::json(startQr(req));
    if (e == QLatin1String("bharatpe_dynamicqr_check_txn_status")) return Reply::json(status(req, false));

    if (e == QLatin1String("cancel_order") || e == QLatin1String("cancel_einvoice_using_order_id")) {
        if (demoField(req, QStringLiteral("cancellation_reason")).empty())
            return Reply::json(Json{{"success", 0}, {"message", "A reason is needed to cancel an order."}});
        std::string id = demoField(req, QStringLiteral("orderid"));
        // The order's id may come under either of two field names; the second is read when the
        // first is empty.
        if (id.empty()) id = demoField(req, QStringLiteral("order_id"));
        if (auto failed = shop.keepChange(id, DemoShop::cancelOf(req))) return failed;
        Json r = ok("Order cancelled");
        // The refund is echoed as it was sent, and is empty when the request named none.
        r["refund_amount"] = demoField(req, QStringLiteral("refund_amount"));
        return Reply::json(r);
    }
    if (e == QLatin1String("update_order")) {
        // With exceptions turned off, a body that is no JSON parses to a discarded value. That is
        // no object, so it gets the same refusal as a body without an order id.
        const Json body = Json::parse(req.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("order_id"))
            return Reply::json(Json{{"success", 0}, {"message", "The update names no order."}});
        // The change carries just what the request sent, apart from the list of removed lines,
        // which is set even when empty. An id list of "12, 15,,18" becomes 12, 15 and 18: empty
        // parts are dropped and blanks trimmed.
        Json changes = Json::object();
        Json removed = Json::array();
        for (const QString &lid : QString::fromStdString(textOf(body, "order_detail_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            removed.push_back(lid.trimmed().toStdString());
        changes["removed"] = removed;
        for (const char *k : {"grand_total", "total_amt", "refund_amount"})
            if (body.contains(k)) changes[k] = textOf(body, k);
        // Which mode the money went back in, for the modes the sale still counts.
        if (!textOf(body, "refund_amount").empty())
            changes["refunds"] = Json::array(
                {Json{{"pay_mode", textOf(body, "refund_amt_pay_mode")}, {"amount", textOf(body, "refund_amount")}}});
        // Taxes in another form than an array are left out, and the rest of the update still goes
        // through.
        if (body.contains("taxes") && body["taxes"].is_array()) changes["taxes"] = body["taxes"];
        if (auto failed = shop.keepChange(textOf(body, "order_id"), changes)) return failed;
        Json r = ok("Order updated");
        // The total goes back in the JSON type it was sent in, unlike the kept copy, which is
        // text.
        r["grand_total"] = body.value("grand_total", Json(""));
        return Reply::json(r);
    }
    // This payment is acknowledged and not kept with an order. A missing payment mode reads as
    // null through the default, so both cases are refused by one test.
    if (e == QLatin1String("barcode_payment_order_pay")) {
        const Json body = Json::parse(req.body.toStdString(), nullptr, false);
        if (!body.is_object() || body.value("pay_mode", Json()).is_null())
            return Reply::json(Json{{"success", 0}, {"message", "The payment names no payment mode."}});
        return Reply::json(ok("Payment received"));
    }
    if (e == QLatin1String("update_order_payment_mode")) {
        const std::string mode = demoField(req, QStringLiteral("pay_mode"));
        if (mode.empty()) return Reply::json(Json{{"success", 0}, {"message", "The change names no payment mode."}});
        // The id serves as the name until a mode of the shop matches, so a change to an unlisted
        // mode is still kept with something to show.
        std::string name = mode;
        for (const Json &m : shop.paymentModes())
            if (textOf(m, "id") == mode) name = textOf(m, "type");
        if (auto failed = shop.keepChange(demoField(req, QStringLiteral("order_id")), Json{{"pay_mode", mode}, {"pay_mode_text", name}}))
            return failed;
        return Reply::json(ok("Payment type changed"));
    }
    if (e == QLatin1String("update_delivery_pickup_datetime")) return Reply::json(ok("Delivery time saved"));
    if (e == QLatin1String("delivery_update_status") || e == QLatin1String("outlet_online_order_update_status")
        || e == QLatin1String("online_order_update_status") || e == QLatin1String("werafoods_update_online_order_status")) {
        // A delivery order is cancelled by a status change: kept as a cancel.
        const bool byOrderId = e != QLatin1String("delivery_update_status");
        // The endpoints name their fields differently: delivery_update_status sends status and
        // orderid, the other three send new_state and order_id. Both reads have to follow the same
        // flag.
        const std::string status = demoField(req, byOrderId ? QStringLiteral("new_state") : QStringLiteral("status"));
        // Status 4 is the one that changes the order here; other statuses are acknowledged without
        // being kept.
        if (status == "4")
            if (auto failed = shop.keepChange(demoField(req, byOrderId ? QStringLiteral("order_id") : QStringLiteral("orderid")),
                                              DemoShop::cancelOf(req)))
                return failed;
        return Reply::json(ok("Order status changed"));
    }
    if (e == QLatin1String("rider_mask_check")) return Reply::json(Json{{"success", 1}});
    if (e == QLatin1String("rider_body_temperature")) {
        // A reading is needed; the mask answer alone is no health check.
        bool ok = false;
        // The flag tells text that is no number from a real zero, though both are refused. It
        // hides the helper ok() in this block, which is why the replies here are built by hand.
        const double temp = QString::fromStdString(demoField(req, QStringLiteral("temp"))).toDouble(&ok);
        if (!ok || temp <= 0)
            return Reply::json(Json{{"success", 0}, {"message", "Enter the rider's body temperature."}});
        return Reply::json(Json{{"success", 1}});
    }
    if (e == QLatin1String("send_order_email_to_customer")) return Reply::json(ok("Email send successfully..."));
    if (e == QLatin1String("send_take_away_order_email_to_customer")) {
        const Json body = Json::parse(req.body.toStdString(), nullptr, false);
        // Just the text "yes" selects the SMS wording. A boolean, a missing member or an
        // unreadable body gives the e-mail wording.
        const bool sms = body.is_object() && body.value("send_sms", Json("")) == Json("yes");
        return Reply::json(ok(sms ? "SMS send successfully..." : "Email send successfully..."));
    }
    // An empty result means that the endpoint is not one of this area's, as opposed to a reply
    // that reports a failure.
    return std::nullopt;
}

// The function has no external name, so handing over its address here is what makes it reachable.
// The object is built during static initialisation, before any request.
const DemoArea area("orderactions", &answerOrderActions);

} // namespace
