#include "flows/notify_order_helper.h"

#include "apis/api_service.h"
#include "apis/online_menu_api.h"
#include "apis/order_api.h"
#include "database/key_const.h"
#include "flows/delivery_order_helper.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "rules/server_order_read.h"
#include "rules/delivery_order_rules.h"
#include "rules/retail_invoice.h"
#include "rules/print_format.h"

#include <exception>

namespace {

const QString kQueueKey = QStringLiteral("notify_online_order");

const bool g_installed = [] {
    PushedOrderQueue::installFactory(
        [](QWidget *context) -> std::unique_ptr<PushedOrderQueue> { return std::make_unique<NotifyOrderHelper>(context); });
    return true;
}();

bool on(const char *key) { return KeyConst::retriveVal(QString::fromLatin1(key)); }

QString member(const Json &obj, const char *key)
{
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return QString();
    return rec::textForm(obj[key]);
}

} // namespace

NotifyOrderHelper::NotifyOrderHelper(QWidget *context) : m_context(context)
{
    (void)g_installed;
    api::consoleLine(QStringLiteral("======--------call notify order helper----======="));
    // Ids an earlier run left behind are handled now.
    (void)processData();
}

NotifyOrderHelper::~NotifyOrderHelper() { *m_alive = false; }

QStringList NotifyOrderHelper::queuedIds()
{
    const Json q = deliveryorder::decodeText(KeyConst::retriveString(kQueueKey));
    if (!q.is_object()) return {};
    if (member(q, "restid") != KeyConst::retriveString(QStringLiteral("rest_id"))
        || member(q, "brandid") != KeyConst::retriveString(QStringLiteral("brand_id")))
        return {};
    QStringList ids = member(q, "orderid").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return ids;
}

void NotifyOrderHelper::storeIds(const QStringList &ids)
{
    if (ids.isEmpty()) {
        KeyConst::saveString(kQueueKey, QString());
        return;
    }
    Json q = Json::object();
    q["restid"] = ss(KeyConst::retriveString(QStringLiteral("rest_id")));
    q["brandid"] = ss(KeyConst::retriveString(QStringLiteral("brand_id")));
    q["orderid"] = ss(ids.join(QLatin1Char(',')));
    KeyConst::saveString(kQueueKey, qs(q.dump()));
}

void NotifyOrderHelper::storeValue(const QString &orderId)
{
    QStringList ids = queuedIds(); // another outlet's queue is replaced
    if (!ids.contains(orderId)) ids << orderId;
    storeIds(ids);
    // Pushed again while a pass runs: it is taken up by that pass.
    m_tried.erase(orderId);
    if (!m_processing) (void)processData();
}

bool NotifyOrderHelper::removeValue(const QString &orderId)
{
    QStringList ids = queuedIds();
    if (!ids.contains(orderId)) return !ids.isEmpty();
    ids.removeAll(orderId);
    storeIds(ids);
    return !ids.isEmpty();
}

QCoro::Task<void> NotifyOrderHelper::processData()
{
    if (m_processing) co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_processing = true;
    m_tried.clear();
    for (;;) {
        QString next;
        for (const QString &id : queuedIds())
            if (!m_tried.count(id)) {
                next = id;
                break;
            }
        if (next.isEmpty()) break;
        m_tried.insert(next);
        Outcome outcome = Outcome::Failed;
        try {
            outcome = co_await getData(next);
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("pushed order ") + next + QStringLiteral(" not handled: ") + QString::fromUtf8(e.what()));
        }
        if (!*alive) co_return;
        if (outcome == Outcome::Handled) {
            removeValue(next);
        } else {
            // Behind the others, for the next pass.
            QStringList ids = queuedIds();
            if (ids.removeAll(next) > 0) {
                ids << next;
                storeIds(ids);
            }
        }
    }
    m_processing = false;
}

QCoro::Task<NotifyOrderHelper::Outcome> NotifyOrderHelper::getData(QString orderId)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The guard a card's tap takes: the cashier and the queue never accept
    // the same order at once. While the cashier acts on it the id stays
    // queued, and the next pass reads what they did.
    const std::optional<OneAtATime::Hold> hold = DeliveryOrderHelper::holdOrder(orderId);
    if (!hold) co_return Outcome::Failed;
    const Json reply = co_await orderAPI::orderDeliveryDetail(orderId);
    if (!*alive) co_return Outcome::Failed;
    // A refusal is no order to accept or print: the id stays queued.
    if (!deliveryorder::carriesOrder(reply)) co_return Outcome::Failed;
    Order_DetailPojo order = discountRule::serverOrder(reply);
    order.orderId = orderId;
    const bool autoAccept = on("auto_accept"), autoPrint = on("auto_print"), autoBill = on("auto_print_bill");
    if (autoAccept && order.status == QStringLiteral("6")) {
        const bool accepted = co_await acceptOrder(order);
        if (!*alive) co_return Outcome::Failed;
        if (!accepted) co_return Outcome::Failed;
        if (autoPrint && autoBill) co_await printBill(order);
        co_return Outcome::Handled;
    }
    if (autoPrint && autoBill) {
        co_await printBill(order);
        co_return Outcome::Handled;
    }
    // Nothing more to do for it here (kitchen tickets alone are not printed
    // from this queue): it leaves the queue.
    co_return Outcome::Handled;
}

QCoro::Task<bool> NotifyOrderHelper::acceptOrder(Order_DetailPojo &order)
{
    const std::shared_ptr<bool> alive = m_alive;
    InvoiceAllocation numbers;
    // A kiosk order goes with its own numbers and takes none.
    if (!deliveryorder::isKiosk(order)) {
        try {
            numbers = co_await RetailInvoice::allocateForOrderElsewhere();
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("no order number for the pushed order: ") + QString::fromUtf8(e.what()));
            co_return false;
        }
        if (!*alive) co_return false;
    }
    co_return co_await updateOrderStatus(order, numbers.orderNo, numbers.token);
}

QCoro::Task<bool> NotifyOrderHelper::updateOrderStatus(Order_DetailPojo &order, QString orderNo, QString token)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString id = deliveryorder::plain(order.orderId);
    const QString type = deliveryorder::plain(order.orderType);
    Json reply;
    if (type == QLatin1String("customer_app") || DeliveryOrderHelper::onlinePl().contains(type)) {
        if (deliveryorder::isKiosk(order)) {
            orderNo = deliveryorder::plain(order.orderNo);
            token = deliveryorder::plain(order.token);
        }
        if (type == QLatin1String("werafood")) {
            FormFields fields;
            if (!orderNo.isEmpty()) fields.push_back(FormField{QStringLiteral("order_no"), orderNo});
            if (!token.isEmpty()) fields.push_back(FormField{QStringLiteral("token"), token});
            reply = co_await weraFoodAPI::changeStatusOrderApp(id, QStringLiteral("1"), fields, m_context);
        } else {
            Json body = Json::object();
            if (!orderNo.isEmpty()) body["order_no"] = ss(orderNo);
            if (!token.isEmpty()) body["token"] = ss(token);
            reply = co_await orderAPI::changeStatusCustApp(id, QStringLiteral("1"), body);
        }
    } else {
        // The bill number goes with the order, as on the app road.
        Json body = Json::object();
        if (!orderNo.isEmpty()) body["order_no"] = ss(orderNo);
        if (!token.isEmpty()) body["token"] = ss(token);
        reply = co_await orderAPI::updateStatus(id, QStringLiteral("1"), body, m_context);
    }
    if (!*alive || !deliveryorder::succeeded(reply)) co_return false;
    deliveryorder::StatusOptions opts;
    if (!orderNo.isEmpty()) opts.orderNo = orderNo;
    if (!token.isEmpty()) opts.tok = token;
    // The number was recorded when the queue gave it out; writing it again
    // now could put back an older number than a sale taken meanwhile.
    deliveryorder::applySuccess(order, QStringLiteral("1"), opts);
    co_return true;
}

QCoro::Task<void> NotifyOrderHelper::printBill(Order_DetailPojo order)
{
    try {
        OtherPrintReceipt printer(m_context, PrintFormat::pDeliverydetail);
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(order));
        co_await printer.createOtherReceiptData(args);
    } catch (const std::exception &e) {
        // The id leaves the queue all the same.
        api::consoleLine(QStringLiteral("pushed order not printed: ") + QString::fromUtf8(e.what()));
    }
}
