/*
 * A worker thread accepts loopback connections one after another and records what each one sends.
 * The constructor starts it only once the socket listens, and the destructor stops and joins it.
 * Atomics and one mutex cover what both threads touch meanwhile, so prints() can copy a print
 * still arriving.
 */
#include "killing_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

KillingPrinter::KillingPrinter()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed sin_port makes bind take any free port; getsockname writes the chosen one back
    // into a.
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
}

KillingPrinter::~KillingPrinter()
{
    m_stop.store(true);
    // Joined before the close, since serve() still polls m_listen; not joinable if the constructor
    // gave up.
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
}

std::vector<KillingPrinter::Print> KillingPrinter::prints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_prints;
}

void KillingPrinter::serve()
{
    // One print at a time, as a receipt printer takes them; the poll's
    // timeout only lets the thread see that it is to stop.
    while (!m_stop.load()) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        bool killed = false;
        // Reading and clearing in one step spends the arming: a second connection finds 0 and is
        // recorded with killed false.
        if (const pid_t victim = m_victim.exchange(0)) {
            ::kill(victim, SIGKILL);
            killed = true;
            m_kills.fetch_add(1);
        }
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_prints.push_back(Print{{}, killed, false});
            index = m_prints.size() - 1;
        }
        char buf[4096];
        while (!m_stop.load()) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 100) <= 0) continue;
            const ssize_t n = ::read(c, buf, sizeof buf);
            // End of stream (0) or a read error ends the print; bytes already stored stay.
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_prints[index].bytes.append(buf, qsizetype(n));
        }
        ::close(c);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_prints[index].ended = true;
    }
}
