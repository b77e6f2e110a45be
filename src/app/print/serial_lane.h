#pragma once
// A first-come, first-served turn for asynchronous work that must not
// overlap (one label's printer commands before the next label's). Await
// acquire() held in a named variable; the turn passes on when the returned
// Turn goes away.

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <deque>

class SerialLane {
public:
    class Turn {
    public:
        explicit Turn(SerialLane *lane) : m_lane(lane) {}
        Turn(Turn &&o) noexcept : m_lane(o.m_lane) { o.m_lane = nullptr; }
        Turn &operator=(Turn &&) = delete;
        Turn(const Turn &) = delete;
        ~Turn()
        {
            if (m_lane) m_lane->release();
        }

    private:
        SerialLane *m_lane;
    };

    struct Awaiter {
        SerialLane *lane;
        bool await_ready()
        {
            if (lane->m_busy) return false;
            lane->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) { lane->m_waiters.push_back(h); }
        Turn await_resume() { return Turn(lane); }
    };

    Awaiter acquire() { return Awaiter{this}; }
    bool busy() const { return m_busy; }

private:
    void release()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // The lane stays busy: the turn goes straight to the next waiter, which
        // resumes on the next turn of the event loop, not inside this release.
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
