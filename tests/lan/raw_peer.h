#pragma once
// A raw WebSocket peer for the LAN master's tests, from a loopback address
// of its own.

#include "lan_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lantest {

// A raw peer that upgrades and registers, from a loopback address of its own
// (the master sees each as another device on the LAN). A silent one reads
// nothing past the upgrade, with a small receive buffer so what the master
// sends piles up there.
class RawPeer {
public:
    explicit RawPeer(quint16 port, const char *from = "127.0.0.1", bool silent = true)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (silent) {
            int small = 4096;
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in self{};
        self.sin_family = AF_INET;
        const bool bound = ::inet_pton(AF_INET, from, &self.sin_addr) == 1 &&
                           ::bind(m_fd, reinterpret_cast<sockaddr *>(&self), sizeof self) == 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = bound && ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~RawPeer() { ::close(m_fd); }

    // The upgrade, its answer read, then the registration.
    bool registerFor(const Json &reg)
    {
        if (!m_connected) return false;
        const std::string hello = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (::write(m_fd, hello.data(), hello.size()) != ssize_t(hello.size())) return false;
        const bool upgraded = testenv::waitUntil([&] {
            readSome();
            return m_in.find("\r\n\r\n") != std::string::npos;
        });
        if (!upgraded || m_in.rfind("HTTP/1.1 101", 0) != 0) return false;
        m_in.erase(0, m_in.find("\r\n\r\n") + 4);
        return send(reg);
    }

    // One masked text frame.
    bool send(const Json &j)
    {
        const std::string text = j.dump();
        std::string frame = "\x81";
        if (text.size() < 126) {
            frame += char(0x80 | text.size());
        } else {
            frame += char(0x80 | 126);
            frame += char(text.size() >> 8);
            frame += char(text.size() & 0xff);
        }
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(mask, 4);
        for (size_t i = 0; i < text.size(); ++i) frame += char(text[i] ^ mask[i % 4]);
        return ::write(m_fd, frame.data(), frame.size()) == ssize_t(frame.size());
    }

    // The texts the master sent so far, as they came.
    const std::vector<Json> &texts()
    {
        readSome();
        while (m_in.size() >= 2) {
            const unsigned char op = static_cast<unsigned char>(m_in[0]) & 0x0f;
            size_t len = static_cast<unsigned char>(m_in[1]) & 0x7f, head = 2;
            if (len == 126) {
                if (m_in.size() < 4) break;
                len = (size_t(static_cast<unsigned char>(m_in[2])) << 8) | static_cast<unsigned char>(m_in[3]);
                head = 4;
            }
            if (m_in.size() < head + len) break;
            if (op == 0x1) m_texts.push_back(Json::parse(m_in.substr(head, len), nullptr, false));
            m_in.erase(0, head + len);
        }
        return m_texts;
    }
    // The first text with this key, once it came.
    std::optional<Json> find(const std::string &key)
    {
        for (const Json &j : texts())
            if (j.is_object() && j.value("key", "") == key) return j;
        return std::nullopt;
    }

private:
    void readSome()
    {
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0) m_in.append(buf, size_t(n));
    }

    int m_fd = -1;
    bool m_connected = false;
    std::string m_in;
    std::vector<Json> m_texts;
};

} // namespace lantest
