#include "services/upload_order_service.h"
#include "model/bounded_json.h"

#include "apis/api_service.h"
#include "apis/order_api.h"
#include "database/db_cuisine.h"
#include "database/db_order.h"
#include "helper/clock.h"

#include "apis/screen_feedback.h"
#include "rules/local_orders.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <set>
#include <utility>
#include <vector>

namespace {

UploadOrderService *g_current = nullptr;

// Every upload of a stored sale goes under the brand it was taken under,
// whatever brand is signed in now; an old record without one goes under
// the current brand.
std::optional<QString> brandOf(const SendOrderPojo &order)
{
    if (order.brandId && !order.brandId->isEmpty() && *order.brandId != QStringLiteral("null")) return order.brandId;
    return std::nullopt;
}
// A pass of this process is running (shared by every service instance).
bool g_passRunning = false;

QString stamp() { return clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// Single uploads waiting for the lock; woken on the next turn of the event
// loop once it is free (the one that ends a pass is still on its way out).
std::vector<std::coroutine_handle<>> g_lockWaiters;

void releaseLock()
{
    g_passRunning = false;
    std::vector<std::coroutine_handle<>> waiters = std::exchange(g_lockWaiters, {});
    for (std::coroutine_handle<> h : waiters)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

struct LockFree {
    bool await_ready() const noexcept { return !g_passRunning; }
    void await_suspend(std::coroutine_handle<> h) { g_lockWaiters.push_back(h); }
    void await_resume() const noexcept {}
};

// The first waiting row whose id this pass has not given up on.
std::optional<LocalOrderPojo> nextWaiting(const std::set<int64_t> &skipped)
{
    QString sql = QStringLiteral("SELECT id FROM tblorder WHERE issend=?");
    sqldb::Args args{DbValue(QStringLiteral("no"))};
    if (!skipped.empty()) {
        QStringList marks;
        for (int64_t id : skipped) {
            marks << QStringLiteral("?");
            args.push_back(DbValue(id));
        }
        sql += QStringLiteral(" AND id NOT IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    sql += QStringLiteral(" ORDER BY id LIMIT 1");
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row = sqldb::queryFirst(db, sql, args);
    tx.commit();
    if (!row || row->columns().empty()) return std::nullopt;
    const auto *id = std::get_if<int64_t>(&row->columns().front().second);
    if (!id) return std::nullopt;
    return DBOrder::getPending(QString::number(*id));
}

int64_t rowKey(const QString &id)
{
    bool ok = false;
    const qlonglong n = id.toLongLong(&ok);
    return ok ? n : -1;
}

// The drain: one row at a time, each reply awaited before the next row.
QCoro::Task<void> drain(std::optional<QString> orderId)
{
    std::set<int64_t> skipped;
    bool first = orderId && !orderId->isEmpty();
    for (;;) {
        std::optional<LocalOrderPojo> row;
        if (first) {
            // The asked-for row only while it waits; otherwise nothing goes.
            row = DBOrder::getPending(orderId);
            first = false;
        } else {
            row = nextWaiting(skipped);
        }
        if (!row || !row->id) co_return;
        orderAPI::uploadSteps::reached(QStringLiteral("selected"));
        const QString id = *row->id;

        SendOrderPojo order;
        try {
            order = SendOrderPojo::fromJson(
                rec::requireObject(rec::parse(row->orderdata.value_or(QString())), "orderdata"));
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("order %1 cannot be read: %2").arg(id, QString::fromUtf8(e.what())));
            skipped.insert(rowKey(id));
            continue;
        }
        orderAPI::uploadSteps::reached(QStringLiteral("decoded"));

        const Json reply = co_await orderAPI::sendOrder(order, id, brandOf(order), nullptr);
        if (orderAPI::isStatus200(reply)) continue;
        skipped.insert(rowKey(id));
        // No network any more: the rows behind would only fail the same way.
        if (api::successCode(reply) == 101) co_return;
    }
}

QCoro::Task<void> runPass(std::optional<QString> orderId)
{
    if (g_passRunning) co_return;
    g_passRunning = true;
    try {
        orderAPI::uploadSteps::reached(QStringLiteral("start"));
        if (Connectivity::current().isConnected()) {
            try {
                // Nothing of this process is in flight while the pass holds
                // the lock: a row still "queue" was left by a process that
                // ended during its upload, and goes in this pass.
                DBOrder::updatestatustoallfail();
                co_await drain(orderId);
            } catch (const std::exception &e) {
                api::consoleLine(QStringLiteral("upload pass failed: ") + QString::fromUtf8(e.what()));
            }
            orderAPI::uploadSteps::reached(QStringLiteral("drained"));
            try {
                DBOrder::updatestatustoallfail();
            } catch (const std::exception &e) {
                api::consoleLine(QStringLiteral("upload pass failed: ") + QString::fromUtf8(e.what()));
            }
            orderAPI::uploadSteps::reached(QStringLiteral("reset"));
        }
    } catch (const orderAPI::uploadSteps::Abandoned &) {
        // Stopped here as a killed process would be: nothing more is written.
    }
    releaseLock();
}

} // namespace

UploadOrderService::UploadOrderService(QObject *parent) : QObject(parent)
{
    if (g_current && g_current != this) g_current->stopService();
    g_current = this;
    api::consoleLine(QStringLiteral("---Start OrderUpload service---") + stamp());
    m_subscription = connect(&Connectivity::current(), &Connectivity::changed, this,
                             &UploadOrderService::onLinksChanged);
    m_timer = std::make_unique<QCoro::Task<void>>(timerLoop(QPointer<UploadOrderService>(this)));
}

UploadOrderService::~UploadOrderService()
{
    stopService();
    if (g_current == this) g_current = nullptr;
}

QCoro::Task<void> UploadOrderService::timerLoop(QPointer<UploadOrderService> self)
{
    for (;;) {
        co_await Clock::current().delay(kPeriod);
        if (!self || !self->m_active) co_return;
        self->tick();
    }
}

void UploadOrderService::tick()
{
    if (busy()) return;
    api::consoleLine(QStringLiteral("====================="));
    api::consoleLine(QStringLiteral("---Call OrderUpload service---") + stamp());
    api::consoleLine(QStringLiteral("====================="));
    startPass();
}

void UploadOrderService::onLinksChanged(const QList<Connectivity::Link> &links)
{
    if (!m_active) return;
    if (m_lastLinks && *m_lastLinks == links) return;
    m_lastLinks = links;
    try {
        if (Connectivity::current().isConnected() && DBOrder::getPendingcount() > 0 && !busy()) startPass();
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("upload trigger failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> UploadOrderService::getData(std::optional<QString> orderId)
{
    // The pass holds nothing of this object, so it may outlive it.
    co_await runPass(std::move(orderId));
}

void UploadOrderService::startPass(std::optional<QString> orderId)
{
    if (busy()) return;
    // Not awaited: the task runs on by itself once dropped.
    runPass(std::move(orderId));
}

void UploadOrderService::stopService()
{
    m_active = false;
    if (m_subscription) disconnect(m_subscription);
}

bool UploadOrderService::busy() const { return g_passRunning; }

bool UploadOrderService::passRunning() { return g_passRunning; }

UploadOrderService *UploadOrderService::current() { return g_current; }

QCoro::Task<UploadOrderService::UploadOne> UploadOrderService::uploadOne(QString rowId, QWidget *context)
{
    const QPointer<QWidget> ctx(context);
    if (g_passRunning) {
        if (ctx) ScreenFeedback::current().showProgress(ctx);
        // Another pass may take the lock first when this wakes: wait again.
        while (g_passRunning) {
            LockFree free;
            co_await free;
        }
        ScreenFeedback::current().hideProgress();
    }
    g_passRunning = true;
    UploadOne out;
    try {
        const LocalOrderPojo row = DBOrder::getByOrderId(rowId);
        if (!localOrders::canUpload(row)) {
            out.outcome = UploadOne::Outcome::AlreadyUploaded;
        } else {
            const Json data = rec::parseBoundedOrDiscarded(row.orderdata.value_or(QString()).toStdString());
            std::optional<SendOrderPojo> order;
            if (data.is_object()) {
                try {
                    order = SendOrderPojo::fromJson(data);
                } catch (const std::exception &e) {
                    api::consoleLine(QStringLiteral("order %1 cannot be read: %2").arg(rowId, QString::fromUtf8(e.what())));
                }
            }
            if (!order) {
                out.outcome = UploadOne::Outcome::Unreadable;
            } else {
                out.reply = co_await orderAPI::sendOrder(*order, rowId, brandOf(*order), ctx.data());
                // No pass follows to put an undecided row back: do it here.
                DBOrder::updatestatustoallfail();
            }
        }
    } catch (const orderAPI::uploadSteps::Abandoned &) {
        releaseLock();
        throw;
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("upload of order %1 failed: %2").arg(rowId, QString::fromUtf8(e.what())));
        out.reply = api::failed();
    }
    releaseLock();
    co_return out;
}
