// The item picture download against real servers on 127.0.0.1: answers
// 200, 404, an empty body, a head that never comes, a certificate that does
// not verify, a body over the size cap; the folder it leaves behind; and the
// number of pictures in flight at once.

#include "services/item_image_download.h"

#include "apis/api_service.h"
#include "helper/clock.h"
#include "rules/item_image.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Reply = FakeOutletServer::Reply;

// Yields the marker "<missing>" when the file cannot be opened, so that a comparison tells an
// absent file from one that exists but is empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, because QFile does not create them on open. A failed open
// records a fatal failure but returns only from this helper, so the calling test runs on. The
// bytes are flushed when f is destroyed on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An https server with a self-signed certificate for 127.0.0.1; it answers
// every request with "tls-img".
class LoopbackTlsServer : public QObject {
public:
    LoopbackTlsServer()
    {
        QFile crt(testenv::supportFile(QStringLiteral("tls/loopback.crt")));
        QFile key(testenv::supportFile(QStringLiteral("tls/loopback.key")));
        // Leaving here skips listen(), so listening() stays false and the test can stop with a
        // clear failure instead of a refused connection.
        if (!crt.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return;
        cert = QSslCertificate(crt.readAll(), QSsl::Pem);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(cert);
        conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
        // This governs only whether the server asks the client for a certificate. The client still
        // checks the server's own one, which is the check under test.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(conf);
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++served;
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    // The Content-Length of 7 is the size of "tls-img"; change both together.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 7\r\nConnection: close\r\n\r\ntls-img");
                    s->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back from the server.
        server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()) + path;
    }
    bool listening() const { return server.isListening() && !cert.isNull(); }

    QSslServer server;
    QSslCertificate cert;
    int served = 0;
};

class ItemImageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        Clock::install(&clock);
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        folder = itemimage::folder();
    }
    // Undoes state that outlives the fixture. The sink captures this and the clock pointer refers
    // to a member, so both would dangle after the test. The options are shared by the whole
    // process, so a 300 ms head limit or a 16 byte cap would otherwise leak into later tests.
    void TearDown() override
    {
        api::setConsoleSink({});
        Clock::install(nullptr);
        ItemImageDownload::options() = ItemImageDownload::Options{};
    }
    std::vector<QString> linesStartingWith(const QString &prefix) const
    {
        std::vector<QString> out;
        for (const QString &l : console)
            if (l.startsWith(prefix)) out.push_back(l);
        return out;
    }
    bool printed(const QString &line) const { return std::find(console.begin(), console.end(), line) != console.end(); }
    // The pauses recorded after the first from entries. Callers take the count before the action,
    // so from never exceeds the current size.
    std::vector<std::chrono::milliseconds> pausesSince(size_t from) const
    {
        return {clock.requested().begin() + long(from), clock.requested().end()};
    }
    static DishPojo item(const QString &id, const std::optional<QString> &address)
    {
        DishPojo d;
        d.dishid = id;
        d.dishimage = address;
        return d;
    }

    FakeOutletServer server;
    ManualClock clock;
    std::vector<QString> console;
    QString folder;
};

} // namespace

TEST_F(ItemImageDownloadTest, AnswersThatCountAsFailedTries)
{
    // Short enough to keep the stalled case quick. The value reappears in the expected text "no
    // answer within 300 ms", and waiting for it is not recorded as a pause: the list compared
    // below holds only the 2000 ms ones.
    ItemImageDownload::options().headLimit = std::chrono::milliseconds(300);
    struct Case {
        const char *name;
        Reply reply;
        const char *why; // the reason in each "retry" line
    };
    const std::vector<Case> cases = {
        {"404 page", Reply::html(404), "HTTP 404"},
        {"200 with an empty body", Reply::raw("", 200, "image/png"), "empty body"},
        {"a head that never comes", Reply::stalled(), "no answer within 300 ms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        server.clearRequests();
        server.setReply(QStringLiteral("pics/a.png"), c.reply);
        // The recorded pauses are not cleared between cases, unlike the console and the requests,
        // so each case notes where its own begin. After a first case with three pauses, the second
        // starts from 3.
        const size_t before = clock.requested().size();
        const auto got = testenv::run(ItemImageDownload::downloadBytes(server.baseUrl() + "pics/a.png"));
        EXPECT_FALSE(got.has_value());
        EXPECT_EQ(server.requestsTo(QStringLiteral("pics/a.png")).size(), 3u);
        // Two seconds after every failed try, the third included.
        EXPECT_EQ(pausesSince(before), std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(2000)));
        const auto retries = linesStartingWith(QStringLiteral("Image download retry "));
        // Must be an ASSERT: the loop below indexes three entries. Retries are numbered from 0, so
        // a 404 gives "Image download retry 0 failed: HTTP 404" up to retry 2.
        ASSERT_EQ(retries.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(retries[size_t(i)], QStringLiteral("Image download retry %1 failed: %2").arg(i).arg(QString::fromLatin1(c.why)));
    }
}

TEST_F(ItemImageDownloadTest, AFirstGoodAnswerEndsTheTries)
{
    // The queued 500 is used up by the first request, and the standing reply set next serves the
    // second. That gives two requests and one pause, since nothing is waited for after a success.
    server.queueReply(QStringLiteral("pics/b.png"), Reply::html(500));
    server.setReply(QStringLiteral("pics/b.png"), Reply::raw("PNGDATA", 200, "image/png"));
    const auto got = testenv::run(ItemImageDownload::downloadBytes(server.baseUrl() + "pics/b.png"));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "PNGDATA");
    EXPECT_EQ(server.requestsTo(QStringLiteral("pics/b.png")).size(), 2u);
    EXPECT_EQ(clock.requested().size(), 1u);
}

TEST_F(ItemImageDownloadTest, OnlyHttpsOrTheTestServerIsAsked)
{
    struct Case {
        QString address;
        bool allowed;
    };
    const Case cases[] = {
        {server.baseUrl() + "pics/c.png", true},
        {QStringLiteral("https://cdn.example.test/items/c.png"), true},
        {QStringLiteral("http://cdn.example.test/items/c.png"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ftp://127.0.0.1/c.png"), false},
        {QStringLiteral("/items/c.png"), false},
        {QStringLiteral("https://user:pw@cdn.example.test/c.png"), false},
    };
    for (const Case &c : cases) EXPECT_EQ(ItemImageDownload::allowedAddress(c.address), c.allowed) << ss(c.address);
    const auto got = testenv::run(ItemImageDownload::downloadBytes(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(clock.requested().empty()); // refused at once, no tries
}

TEST_F(ItemImageDownloadTest, ACertificateThatDoesNotVerifyGivesNothing)
{
    LoopbackTlsServer tls;
    ASSERT_TRUE(tls.listening());
    const auto got = testenv::run(ItemImageDownload::downloadBytes(tls.url(QStringLiteral("pics/d.png"))));
    EXPECT_FALSE(got.has_value());
    // A failed TLS handshake is treated like any other failed try, so it uses up all three.
    EXPECT_EQ(linesStartingWith(QStringLiteral("Image download retry ")).size(), 3u);
    // The same server once its certificate is trusted: the check was what refused it.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(tls.cert);
    // The default configuration is process-wide and has to be in place before the download opens
    // its connection.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto trusted = testenv::run(ItemImageDownload::downloadBytes(tls.url(QStringLiteral("pics/d.png"))));
    // Restored before the ASSERT below, which would leave the test early on failure and keep the
    // certificate trusted for later tests.
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_TRUE(trusted.has_value());
    EXPECT_EQ(*trusted, "tls-img");
}

TEST_F(ItemImageDownloadTest, ABodyOverTheCapIsNotTriedAgain)
{
    // The body of 64 bytes is well over this cap. Asking again would bring the same body, so a
    // single request is expected, where other failures lead to three.
    ItemImageDownload::options().maxBytes = 16;
    server.setReply(QStringLiteral("pics/big.png"), Reply::raw(QByteArray(64, 'x'), 200, "image/png"));
    const auto got = testenv::run(ItemImageDownload::downloadBytes(server.baseUrl() + "pics/big.png"));
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(server.requestsTo(QStringLiteral("pics/big.png")).size(), 1u);
}

TEST_F(ItemImageDownloadTest, TheFolderHoldsTheNewPicturesAndKeepsOldOnesThatFailed)
{
    writeFile(folder + "/a.png", "old a");
    writeFile(folder + "/b.png", "old b");
    writeFile(folder + "/gone.png", "no item has it");
    server.setReply(QStringLiteral("pics/a.png"), Reply::raw("new a", 200, "image/png"));
    server.setReply(QStringLiteral("pics/b.png"), Reply::html(404));
    // The reply is registered under the decoded path with its blank, although the request line
    // carries %20.
    server.setReply(QStringLiteral("pics/pic one.png"), Reply::raw("blanks", 200, "image/png"));
    server.setReply(QStringLiteral("other/a.png"), Reply::raw("second a", 200, "image/png"));
    const QString base = server.baseUrl();
    // Items 1 and 6 are saved. Item 2 fails with the 404, and item 5 fails because an address
    // ending in a slash yields no file name. Items 3 and 4, with no address and an empty one,
    // count as without a picture.
    std::vector<DishPojo> items{item("1", base + "pics/a.png"),    item("2", base + "pics/b.png"),
                                item("3", std::nullopt),           item("4", QString("")),
                                item("5", base + "pics/"),         item("6", base + "pics/pic one.png")};
    const ItemImageDownload::Summary s = testenv::run(ItemImageDownload::run(items, folder));
    EXPECT_EQ(s.saved, 2);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.withoutPicture, 2);
    EXPECT_EQ(readFile(folder + "/a.png"), "new a");
    // The failed download keeps the picture the till had.
    EXPECT_EQ(readFile(folder + "/b.png"), "old b");
    // Removed because no item names it, whereas b.png stays because item 2 still does, even though
    // its download failed.
    EXPECT_FALSE(QFile::exists(folder + "/gone.png"));
    // Requested with the blank encoded; saved under the name as it stands.
    ASSERT_EQ(server.requestsTo(QStringLiteral("pics/pic one.png")).size(), 1u);
    EXPECT_EQ(server.requestsTo(QStringLiteral("pics/pic one.png")).front().target, "/pics/pic%20one.png");
    EXPECT_EQ(readFile(folder + "/pic one.png"), "blanks");
    EXPECT_TRUE(printed("Image download failed: " + base + "pics/b.png"));
    EXPECT_TRUE(printed(QStringLiteral("download img error")));
    EXPECT_TRUE(printed(QStringLiteral("Saved: %1/a.png (5 bytes)").arg(folder)));
    // The exact listing also shows that no partial or temporary file is left behind and that item
    // 5 created nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"a.png", "b.png", "pic one.png"}));

    // Two items whose addresses end in the same name share one file.
    const std::vector<DishPojo> same{item("1", base + "pics/a.png"), item("7", base + "other/a.png")};
    testenv::run(ItemImageDownload::run(same, folder));
    const QByteArray shared = readFile(folder + "/a.png");
    // Which download finishes last is not fixed, so either picture is accepted, but it must be one
    // of them whole and not a mixture.
    EXPECT_TRUE(shared == "new a" || shared == "second a") << shared.toStdString();
}

TEST_F(ItemImageDownloadTest, AtMostSixPicturesAreInFlight)
{
    const QString base = server.baseUrl();
    std::vector<DishPojo> items;
    for (int i = 0; i < 10; ++i) items.push_back(item(QString::number(i), base + QStringLiteral("many/%1.png").arg(i)));
    int maxInFlight = 0;
    // At the arrival of each request: requests so far less pictures saved.
    server.setHandler([&](const FakeOutletServer::Request &) -> std::optional<Reply> {
        // A picture stops counting as in flight once its file is in the folder. The arriving
        // request is not yet in requests(), hence the + 1 below. The sixth arrival gives 5 + 1 - 0
        // = 6, and the seventh, after one save, 6 + 1 - 1 = 6. A seventh sent before any save
        // would give 7.
        const int saved = int(QDir(folder).entryList(QDir::Files).size());
        maxInFlight = std::max(maxInFlight, int(server.requests().size()) + 1 - saved);
        // Holding every answer back keeps the requests open together, so the limit shows itself;
        // they end only through release() below.
        return Reply::stalled();
    });
    std::optional<QCoro::Task<ItemImageDownload::Summary>> task;
    task.emplace(ItemImageDownload::run(items, folder));
    // With nothing released yet, a lower limit would never reach six and the wait would fail.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 6; }));
    for (int released = 0; released < 10; ++released) {
        // Requests are released by order of arrival, so number released must have arrived first.
        // The seventh comes only after an earlier picture has finished, which is why the wait sits
        // inside the loop.
        ASSERT_TRUE(testenv::waitUntil([&] { return int(server.requests().size()) > released; })) << released;
        ASSERT_TRUE(server.release(released, Reply::raw("img", 200, "image/png")));
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return task->isReady(); }));
    // The task is already finished here, so this only collects its result.
    const ItemImageDownload::Summary s = testenv::run(std::move(*task));
    EXPECT_EQ(s.saved, 10);
    EXPECT_EQ(maxInFlight, 6);
    // Taken in item order: the first six pictures went first (their
    // connections may arrive in any order).
    QStringList first;
    for (int i = 0; i < 6; ++i) first << server.requests()[size_t(i)].endpoint;
    // Sorting removes the arrival order. Plain text order is enough because the numbers have one
    // digit.
    first.sort();
    EXPECT_EQ(first, (QStringList{"many/0.png", "many/1.png", "many/2.png", "many/3.png", "many/4.png", "many/5.png"}));
}

TEST(ItemImageName, FileNamesFromAddresses)
{
    struct Case {
        const char *address;
        const char *name;
    };
    // The name is what follows the last forward slash; nothing, or "..", gives an empty name.
    // Backslashes do not split: each becomes an underscore, as do ?, : and *, so no path separator
    // survives. A query is not cut off but kept in the name, as in "i.png_v=2".
    const Case cases[] = {
        {"https://cdn.test/items/rice.png", "rice.png"},
        {"https://cdn.test/items/pic one.png", "pic one.png"},
        {"rice.png", "rice.png"},
        {"https://cdn.test/items/", ""},
        {"https://cdn.test/items/..", ""},
        {"https://cdn.test/a\\..\\..\\evil.png", "a_.._.._evil.png"},
        {"https://cdn.test/i.png?v=2", "i.png_v=2"},
        {"https://cdn.test/x:y*z.png", "x_y_z.png"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(itemimage::fileName(QString::fromLatin1(c.address)), c.name) << c.address;
    // A name of 300 characters is refused outright, not shortened.
    EXPECT_EQ(itemimage::fileName(QString(300, QLatin1Char('a'))), "");
    EXPECT_EQ(itemimage::folder(), testenv::appDataDir() + "/ItemImg");
    EXPECT_EQ(itemimage::filePath("https://cdn.test/items/rice.png"), testenv::appDataDir() + "/ItemImg/rice.png");
    // Without a file name the whole path is empty, so a caller cannot mistake the folder itself
    // for a picture.
    EXPECT_EQ(itemimage::filePath("https://cdn.test/items/"), "");
}
