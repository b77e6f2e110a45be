#include "rules/retail_invoice.h"

#include "database/db_order.h"
#include "database/local_database.h"
#include "helper/clock.h"
#include "rules/generate_token.h"
#include "database/key_const.h"
#include "model/order_records.h"

#include <QTimer>

#include <coroutine>
#include <vector>

// Completes once; the waiters resume from the event loop, not from inside
// the finishing allocation, so one allocation's unwinding never runs the
// next one's body.
struct RetailInvoice::Gate {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void open()
    {
        if (done) return;
        done = true;
        std::vector<std::coroutine_handle<>> w;
        w.swap(waiters);
        for (std::coroutine_handle<> h : w) QTimer::singleShot(0, [h]() { h.resume(); });
    }
};

namespace {

struct GateAwaiter {
    std::shared_ptr<RetailInvoice::Gate> gate;
    // Always suspends: even the first in line starts from the event loop, so
    // calls made together are all queued before any of them runs.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        if (!gate || gate->done) QTimer::singleShot(0, [h]() { h.resume(); });
        else gate->waiters.push_back(h);
    }
    void await_resume() const noexcept {}
};

// Opens the gate when the allocation ends, also by an exception.
class GateOpener {
public:
    GateOpener(std::shared_ptr<RetailInvoice::Gate> g, int &pending) : m_gate(std::move(g)), m_pending(pending) {}
    ~GateOpener() { finish(); }
    void finish()
    {
        if (m_finished) return;
        m_finished = true;
        --m_pending;
        m_gate->open();
    }

private:
    std::shared_ptr<RetailInvoice::Gate> m_gate;
    int &m_pending;
    bool m_finished = false;
};

GateAwaiter waitFor(std::shared_ptr<RetailInvoice::Gate> g)
{
    GateAwaiter a;
    a.gate = std::move(g);
    return a;
}

std::shared_ptr<RetailInvoice::Gate> openGate()
{
    auto g = std::make_shared<RetailInvoice::Gate>();
    g->done = true;
    return g;
}

// Steps 2 to 5 of one allocation, run when its turn has come.
InvoiceAllocation allocateNow(SendOrderPojo &record, const QString &sendState, const QString &userId, bool store,
                              bool withDisplay, const Json &storedExtra, const std::function<void()> &withSale)
{
    GenerateToken gen;
    gen.sequence = 1;
    gen.displayNo = 1;
    const TokenMap numbers = gen.generateTokenNow();
    const bool allowDt = withDisplay && KeyConst::retriveVal(QStringLiteral("allow_dt"));

    record.orderNo = numbers.value(QStringLiteral("orderno"));
    record.token = numbers.value(QStringLiteral("token"));
    if (allowDt && numbers.contains(QStringLiteral("display_token")))
        record.displayToken = numbers.value(QStringLiteral("display_token"));

    const QString stamp = record.orderTimestamp && !record.orderTimestamp->isEmpty()
                              ? *record.orderTimestamp
                              : QString::number(clockNow().toMSecsSinceEpoch());

    InvoiceAllocation out;
    if (store) {
        sqldb::Transaction tx(LocalDatabase::db().database());
        if (const auto existing = DBOrder::checkOrder(*record.orderNo, stamp)) {
            out.orderId = *existing;
        } else {
            Json stored = record.toJson(true);
            if (storedExtra.is_object())
                for (auto it = storedExtra.begin(); it != storedExtra.end(); ++it) stored[it.key()] = it.value();
            out.orderId = DBOrder::addOrder(LocalOrderPojo(sendState, rec::dump(stored), record.orderTime, userId));
            if (withSale) withSale();
        }
        tx.commit();
    }
    // The numbers given out are recorded before the next allocation reads
    // them, whoever asked: a sale a LAN client sent here counts as much as
    // one of this counter's checkout, which writes the same values after.
    KeyConst::saveString(QStringLiteral("order_token"), *record.orderNo);
    // Kept apart as well (a sign-in rewrites order_token, a clear removes
    // the rows), with when it was given, as a terminal's numbers carry no date.
    GenerateToken::recordGiven(*record.orderNo);
    if (allowDt) {
        KeyConst::saveString(QStringLiteral("display_token"), record.displayToken.value_or(QString()));
        KeyConst::saveString(QStringLiteral("dt_date"), record.orderTime);
    }
    out.orderNo = *record.orderNo;
    out.token = *record.token;
    out.displayToken = record.displayToken.value_or(QString());
    return out;
}

} // namespace

std::shared_ptr<RetailInvoice::Gate> RetailInvoice::s_tail = openGate();
int RetailInvoice::s_pending = 0;

int RetailInvoice::pending() { return s_pending; }

Json InvoiceAllocation::toJson() const
{
    Json o = Json::object();
    o["order_id"] = orderId;
    o["order_no"] = ss(orderNo);
    o["token"] = ss(token);
    o["display_token"] = ss(displayToken);
    return o;
}

QCoro::Task<InvoiceAllocation> RetailInvoice::allocateInTurn(SendOrderPojo &record, QString sendState, QString userId,
                                                             bool store, bool withDisplay, Json storedExtra,
                                                             std::function<void()> withSale)
{
    // Joining the queue is all the call does before its first suspension
    // (tasks start eagerly), so call order is allocation order.
    std::shared_ptr<Gate> previous = s_tail;
    std::shared_ptr<Gate> mine = std::make_shared<Gate>();
    s_tail = mine;
    ++s_pending;
    GateOpener opener(mine, s_pending);

    GateAwaiter turn = waitFor(previous);
    co_await turn;
    previous.reset();

    InvoiceAllocation result = allocateNow(record, sendState, userId, store, withDisplay, storedExtra, withSale);
    opener.finish();
    co_return result;
}

QCoro::Task<InvoiceAllocation> RetailInvoice::allocateAndSave(SendOrderPojo &record, QString sendState, QString userId,
                                                              std::function<void()> withSale)
{
    return allocateInTurn(record, std::move(sendState), std::move(userId), true, true, Json::object(),
                          std::move(withSale));
}

QCoro::Task<InvoiceAllocation> RetailInvoice::allocateAndSave(SendOrderPojo &record, QString sendState, QString userId,
                                                              Json storedExtra, std::function<void()> withSale)
{
    return allocateInTurn(record, std::move(sendState), std::move(userId), true, true, std::move(storedExtra),
                          std::move(withSale));
}

QCoro::Task<InvoiceAllocation> RetailInvoice::allocateNumber(SendOrderPojo &record, bool withDisplay)
{
    return allocateInTurn(record, QString(), QString(), false, withDisplay);
}

QCoro::Task<InvoiceAllocation> RetailInvoice::allocateForOrderElsewhere()
{
    SendOrderPojo numbered; // lives in this frame until the turn is done
    co_return co_await allocateInTurn(numbered, QString(), QString(), false, false);
}
