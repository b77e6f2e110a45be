#include "helper/clock.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {
SystemClock g_system;
Clock *g_current = nullptr;
} // namespace

Clock &Clock::current() { return g_current ? *g_current : g_system; }
void Clock::install(Clock *clock) { g_current = clock; }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

QCoro::Task<void> SystemClock::delay(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end a short wait up to 5 % early or late (50 ms
    // of a second); long waits keep the cheaper coarse wake-ups.
    timer.setTimerType(ms < std::chrono::seconds(2) ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer.start(ms);
    co_await timer;
}

struct ManualClock::Waiter : QObject {
    Q_OBJECT
public:
signals:
    void fired();
};

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

ManualClock::~ManualClock()
{
    if (g_current == this) g_current = nullptr;
}

QCoro::Task<void> ManualClock::delay(std::chrono::milliseconds ms)
{
    m_requested.push_back(ms);
    if (m_auto) {
        m_now = m_now.addMSecs(ms.count());
        co_return;
    }
    auto w = std::make_shared<Waiter>();
    m_waiters.emplace_back(m_now.addMSecs(ms.count()), w);
    co_await qCoro(w.get(), &Waiter::fired);
}

void ManualClock::advance(std::chrono::milliseconds ms)
{
    const QDateTime target = m_now.addMSecs(ms.count());
    // Fire in deadline order; a resumed coroutine may add new delays.
    for (;;) {
        auto best = m_waiters.end();
        for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it)
            if (it->first <= target && (best == m_waiters.end() || it->first < best->first)) best = it;
        if (best == m_waiters.end()) break;
        m_now = best->first;
        auto w = best->second;
        m_waiters.erase(best);
        emit w->fired();
    }
    m_now = target;
}

#include "clock.moc"
