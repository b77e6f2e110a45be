#pragma once
// The one source of "now" and of waiting. Everything that reads the time or
// waits goes through Clock::current(), so tests can fix the time and make
// 1 s, 45 s or 180 s waits pass instantly.

#include <QDateTime>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Completes after the given time has passed on this clock.
    virtual QCoro::Task<void> delay(std::chrono::milliseconds ms) = 0;

    // The clock in force; the system clock unless a test installed another.
    static Clock &current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(Clock *clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QCoro::Task<void> delay(std::chrono::milliseconds ms) override;
};

// A clock that stands still until told. With autoAdvance (the default) a
// delay moves the time forward and completes at once; without it, delays wait
// until advance() passes their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    QCoro::Task<void> delay(std::chrono::milliseconds ms) override;

    void set(const QDateTime &t) { m_now = t; }
    void setAutoAdvance(bool on) { m_auto = on; }
    // Moves the time forward, completing every delay whose deadline is reached.
    void advance(std::chrono::milliseconds ms);
    size_t pendingDelays() const { return m_waiters.size(); }
    // Every delay asked for, in order (for asserts on timer lengths).
    const std::vector<std::chrono::milliseconds> &requested() const { return m_requested; }

private:
    struct Waiter;
    QDateTime m_now;
    bool m_auto = true;
    std::vector<std::pair<QDateTime, std::shared_ptr<Waiter>>> m_waiters;
    std::vector<std::chrono::milliseconds> m_requested;
};

// Shorthand for Clock::current().now().
inline QDateTime clockNow() { return Clock::current().now(); }
