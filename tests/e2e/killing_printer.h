#pragma once
// A network receipt printer on 127.0.0.1 (a free port) that serves on a
// thread of its own, so it sees a print the moment the program connects,
// whatever the test's own thread is doing. Armed, it kills the given process
// with SIGKILL as soon as the next print connects, before it reads a byte:
// the program dies in the middle of its print.

#include <QByteArray>

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class KillingPrinter {
public:
    KillingPrinter();
    ~KillingPrinter();

    bool listening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }

    void arm(pid_t victim) { m_victim.store(victim); }
    void disarm() { m_victim.store(0); }
    bool armed() const { return m_victim.load() != 0; }
    // Prints that killed the program.
    int kills() const { return m_kills.load(); }

    struct Print {
        QByteArray bytes;
        bool killed = false; // the program was killed as it connected
        bool ended = false;  // the program closed the connection (or died)
    };
    std::vector<Print> prints() const;

private:
    void serve();

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<pid_t> m_victim{0};
    std::atomic<int> m_kills{0};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Print> m_prints;
    std::thread m_thread;
};
