/*
 * Reads an order again from the server and refuses to go on when it no longer matches what was
 * seen. Each factory wraps one request as a Fetch that yields the order, or nothing when the reply
 * holds none; recheck awaits it, compares, then reads earlier returns if asked. Reread keeps the
 * inputs of recheck for a later run and remembers a refusal.
 */
#include "flows/server_order_recheck.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/order_api.h"
#include "apis/order_api_delivery.h"
#include "apis/retail_api.h"
#include "rules/server_order_read.h"
#include "rules/barcode_order_totals.h"
#include "rules/delivery_order_rules.h"
#include "rules/server_order_rules.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace orderrecheck {

namespace {

std::optional<Order_DetailPojo> readOrder(const Json &reply, bool holds)
{
    if (!holds) return std::nullopt;
    try {
        return discountRule::serverOrder(reply);
    } catch (const RecordTypeError &e) {
        api::consoleLine(QStringLiteral("order unreadable: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

void tell(QWidget *ctx, const char *key)
{
    ApiResponse().showMsg(ctx, trevko::tr(QString::fromLatin1(key)));
}

} // namespace

Fetch historyFetch(QString orderId)
{
    // The captured id lives in the closure, not in the coroutine's frame, so the Fetch must
    // outlive its task; recheck ensures this by holding its own copy.
    return [orderId]() -> QCoro::Task<std::optional<Order_DetailPojo>> {
        const Json reply = co_await orderAPI::orderDetail(orderId);
        const QString code = api::successText(reply);
        co_return readOrder(reply, reply.is_object() && code != QLatin1String("101") && code != QLatin1String("102"));
    };
}

Fetch deliveryFetch(QString orderId)
{
    return [orderId]() -> QCoro::Task<std::optional<Order_DetailPojo>> {
        const Json reply = co_await orderAPI::orderDeliveryDetail(orderId);
        std::optional<Order_DetailPojo> o = readOrder(reply, deliveryorder::carriesOrder(reply));
        // The reply names the order by its own members; the id stays the list's.
        if (o) o->orderId = orderId;
        co_return o;
    };
}

Fetch barcodeFetch(QString code)
{
    return [code]() -> QCoro::Task<std::optional<Order_DetailPojo>> {
        const Json reply = co_await orderAPI::getBarcodeOrder(code, nullptr);
        co_return readOrder(reply, barcodeOrder::holdsOrder(reply));
    };
}

QCoro::Task<std::optional<Current>> recheck(QWidget *ctx, Fetch fetch, Order_DetailPojo seen, QString orderId,
                                            Options options)
{
    QPointer<QWidget> guard(ctx);
    Current now;
    std::optional<Order_DetailPojo> read = co_await fetch();
    // The widget may be destroyed during any await, so the guard is tested after each one; then
    // the result is empty and no message is shown.
    if (!guard) co_return std::nullopt;
    if (read) {
        now.order = std::move(*read);
        now.reread = true;
        if (serverorder::changedElsewhere(seen, now.order)) {
            tell(guard, "order_changed_elsewhere");
            co_return std::nullopt;
        }
    } else if (options.goOnUnread) {
        now.order = std::move(seen);
    } else {
        tell(guard, "order_unread_again");
        co_return std::nullopt;
    }
    // Only a bill paid in full can have had lines returned for money.
    bool numeric = false;
    const qint64 id = orderId.toLongLong(&numeric);
    // An id such as "A12" does not convert, so the returns are not asked for and the order goes
    // back as it is.
    if (!options.readReturns || !numeric || id <= 0 || !serverorder::paidInFull(now.order)) co_return now;
    Json reply;
    try {
        reply = co_await retailAPI::getOrderReturns(id);
    } catch (const std::exception &e) {
        // The reply stays null after a failure, so the check below refuses it like a malformed
        // one, even with goOnUnread set.
        api::consoleLine(QStringLiteral("returns not read: ") + QString::fromUtf8(e.what()));
    }
    if (!guard) co_return std::nullopt;
    // Without them no refund can be told apart from one given already.
    if (!reply.is_object() || !reply.contains("returned") || !reply["returned"].is_object()) {
        tell(guard, "order_unread_again");
        co_return std::nullopt;
    }
    now.returned = salereturn::returnedSoFar(reply);
    co_return now;
}

// Held through a shared pointer, so copies of a Reread see the same refusal.
struct Reread::Data {
    Fetch fetch;
    Order_DetailPojo seen;
    QString orderId;
    Options options;
    bool refused = false;
};

Reread::Reread(Fetch fetch, Order_DetailPojo seen, QString orderId, Options options)
    : d(std::make_shared<Data>(Data{std::move(fetch), std::move(seen), std::move(orderId), options}))
{
}

QCoro::Task<bool> Reread::stillAsSeen(QWidget *ctx) const
{
    if (!d || !d->fetch) co_return true;
    // This copy keeps the data alive if the Reread is destroyed while the check is suspended.
    const std::shared_ptr<Data> data = d;
    const std::optional<Current> now = co_await recheck(ctx, data->fetch, data->seen, data->orderId, data->options);
    // Set for every empty result, a vanished widget included, and not cleared by a later success.
    if (!now) data->refused = true;
    co_return now.has_value();
}

bool Reread::refused() const { return d && d->refused; }

} // namespace orderrecheck
