#pragma once
// Requests that overlap and actions tapped twice. Every screen or dialog
// that sends a request on a tap, a search or a filter change uses these:
// only the newest answer is applied, and one tap runs one action.

#include <memory>
#include <optional>

// Each request takes a ticket when it is sent; an answer is applied only
// while its ticket is still the newest.
class LatestOnly {
public:
    int begin() { return ++m_latest; }
    bool isLatest(int ticket) const { return ticket == m_latest; }
    // The newest ticket handed out (0 before the first).
    int current() const { return m_latest; }
    // Makes every ticket handed out so far stale (the filter or the screen's
    // state changed, so no answer asked before it may land).
    void cancelAll() { ++m_latest; }

private:
    int m_latest = 0;
};

// One action at a time. `tryStart()` gives a hold while nothing else runs
// (keep it across the awaits of the action), or nothing when an action is
// already on its way. The hold may outlive its owner: a screen closed while
// its request is out is safe.
class OneAtATime {
public:
    class Hold {
    public:
        explicit Hold(std::weak_ptr<bool> flag) : m_flag(std::move(flag)) {}
        Hold(Hold &&other) noexcept : m_flag(std::move(other.m_flag)) { other.m_flag.reset(); }
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        ~Hold()
        {
            if (auto busy = m_flag.lock())
                *busy = false;
        }

    private:
        std::weak_ptr<bool> m_flag;
    };

    std::optional<Hold> tryStart()
    {
        if (*m_busy)
            return std::nullopt;
        *m_busy = true;
        return std::optional<Hold>(std::in_place, std::weak_ptr<bool>(m_busy));
    }
    bool busy() const { return *m_busy; }

private:
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
};
