// The socket.io client's frame reader (Engine.IO 4 / Socket.IO 5 text
// frames from the notification server). The input is a run of frames
// separated by 0x1E, the record separator Engine.IO itself uses between
// packets, read by one client in order.

#include "fuzz_support.h"

#include "services/socketio_client.h"

#include <QUrl>

#include <climits>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    int events = 0;
    auto count = [&events](const Json &args) {
        if (!args.is_array()) __builtin_trap();
        (void)args.dump();
        ++events;
    };
    for (const char *name : {"connect", "disconnect", "room_notification", "online_order", "waiter_calling", "notice_board"})
        client.on(QString::fromLatin1(name), count);
    // An event emitted before the namespace is joined waits in the buffer.
    Json args = Json::array();
    args.push_back("hello");
    client.emitEvent(QStringLiteral("join"), args);

    const std::string_view all = fuzz::bytes(data, size);
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find('\x1e', at);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view frame = all.substr(at, end - at);
        client.onText(QString::fromUtf8(frame.data(), qsizetype(frame.size())));
        // The dead-link timer runs for pingInterval + pingTimeout: positive
        // and within an int of milliseconds, whatever the server sent.
        const auto interval = client.pingInterval().count(), timeout = client.pingTimeout().count();
        if (interval <= 0 || timeout <= 0 || interval > INT_MAX - timeout)
            fuzz::fail("unusable ping intervals", QString::number(interval) + QLatin1Char(' ') + QString::number(timeout));
        at = end + 1;
    }
    (void)client.sid();
    client.close();
    return 0;
}
