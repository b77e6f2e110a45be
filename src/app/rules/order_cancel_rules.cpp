/*
 * Decides what a cancellation sends. reasons() builds the choices for an order type, reasonSent()
 * and asksTypedReason() settle whether typed text replaces the chosen one, and deliveryBody()
 * shapes the request for the channel that channelFor() picks. Reasons are matched by their shown
 * text and, for some channels, by their position, so the list passed on must be the one reasons()
 * built, in the same order. completeUpdate() fills in an existing payload from the confirmation
 * and stored settings, while the refund functions leave the amount to the ordertext helpers.
 */
#include "rules/order_cancel_rules.h"

#include "database/key_const.h"
#include "rules/order_repricing.h"

namespace ordercancel {

namespace {

// Keys count from 1: the prefix "wf_reason_list" with a count of 5 asks for wf_reason_list1 up to
// wf_reason_list5.
QStringList numbered(const char *prefix, int count, const std::function<QString(const QString &)> &translate)
{
    QStringList out;
    for (int i = 1; i <= count; ++i) out << translate(QString::fromLatin1(prefix) + QString::number(i));
    return out;
}

QString timeText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

QStringList reasons(Dialog dialog, const QString &orderType, const Json &rejectionList,
                    const std::function<QString(const QString &)> &translate)
{
    // Tested before the dialog, so an appointment gets its own list in both dialogs.
    if (orderType == QLatin1String("appointment")) return numbered("appointment_reason_list", 10, translate);
    if (dialog == Dialog::Delivery) {
        if (orderType == QLatin1String("werafood")) return numbered("wf_reason_list", 5, translate);
        if (orderType == QLatin1String("zomato")) {
            QStringList out;
            // An entry without a message still adds an empty text. That keeps each position equal
            // to the entry's index in rejectionList, which deliveryBody() uses to find the id.
            if (rejectionList.is_array())
                for (const Json &e : rejectionList)
                    out << (e.is_object() && e.contains("message") ? rec::textForm(e["message"]) : QString());
            return out;
        }
    }
    return numbered("reason_list", 10, translate);
}

QString reasonSent(const QStringList &reasons, const QString &chosen, const QString &typed)
{
    // The empty check must come first, since back() needs at least one element.
    if (!reasons.isEmpty() && chosen == reasons.back()) return typed;
    return chosen;
}

bool asksTypedReason(Dialog dialog, const QString &orderType, const QStringList &reasons, const QString &chosen)
{
    if (reasons.isEmpty() || chosen != reasons.back()) return false;
    // In the delivery dialog the last "zomato" entry is a platform message like the others, so it
    // opens no typed field.
    return dialog == Dialog::Order || orderType != QLatin1String("zomato");
}

Channel channelFor(const QString &orderType, const QStringList &onlinePlatforms)
{
    if (orderType == QLatin1String("werafood")) return Channel::WeraFood;
    if (orderType == QLatin1String("zomato")) return Channel::Zomato;
    if (orderType == QLatin1String("customer_app") || onlinePlatforms.contains(orderType)) return Channel::CustomerApp;
    return Channel::Delivery;
}

Json deliveryBody(const DeliveryCancel &c, Channel channel)
{
    Json body = Json::object();
    // -1 when the chosen text is not in the list; both uses below have to cope with that.
    const int position = int(c.reasons.indexOf(c.chosen)); // the first of equal texts
    if (channel == Channel::Zomato) {
        Json id = nullptr;
        if (position >= 0 && c.rejectionList.is_array() && size_t(position) < c.rejectionList.size()) {
            const Json &entry = c.rejectionList[size_t(position)];
            if (entry.is_object() && entry.contains("id")) id = entry["id"];
        }
        // The form carries texts: the platform's id in its text form.
        body["rejection_message_id"] = id.is_null() ? std::string() : ss(rec::textForm(id));
        body["vendor_rejection_message"] = ss(c.chosen);
        if (!c.marked.empty()) {
            QStringList ids;
            for (const OrderDetailPojo &l : c.marked) ids << l.dishid.value_or(QString());
            body["item_id"] = ss(ids.join(QLatin1Char(',')));
        }
        // This channel's body ends here: it carries no cancellation time, refund or stock members.
        return body;
    }
    body["cancellation_reason"] = ss(reasonSent(c.reasons, c.chosen, c.typed));
    body["cancellation_date_time"] = ss(timeText(c.now));
    if (c.mode) {
        body["refund_amt_pay_mode"] = rec::j(c.mode->id);
        body["refund_amount"] = ss(c.refundShown);
    }
    if (c.stockFlag) body["inventory_consume"] = "no";
    // Ids count from 1: the third reason has position 2 and is sent as "3", and a text outside the
    // list is sent as "0".
    if (channel == Channel::WeraFood) body["rejection_id"] = std::to_string(position + 1);
    if (channel == Channel::Delivery) body["part_payment_flag"] = "no";
    return body;
}

Json completeUpdate(Json payload, const UpdateCompletion &c)
{
    // Members can be set by key only on an object, so any other payload is replaced by an empty
    // one.
    if (!payload.is_object()) payload = Json::object();
    payload["rest_unique_id"] = ss(KeyConst::retriveString(QStringLiteral("rest_uniq_id")));
    payload["restaurant_id"] = ss(KeyConst::retriveString(QStringLiteral("rest_id")));
    // Without an answer, a value the payload already holds stays as it is.
    if (c.inventory) payload["inventory_consume"] = ss(*c.inventory);
    payload["cancellation_reason"] = ss(c.reason);
    payload["cancellation_date_time"] = ss(timeText(c.now));
    payload["refund_amt_pay_mode"] = ss(c.refundModeId);
    payload["user_id"] = ss(KeyConst::retriveString(QStringLiteral("waiterid")));
    return payload;
}

double refundNumber(const Order_DetailPojo &order, const std::map<QString, int> &returned)
{
    return ordertext::refundable(order, returned);
}

QString refundText(const Order_DetailPojo &order, const std::function<QString(double)> &format,
                   const std::map<QString, int> &returned)
{
    return format(refundNumber(order, returned));
}

} // namespace ordercancel
