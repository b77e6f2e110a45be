// The display's advertisements against a real HTTP server on 127.0.0.1:
// the "get_ads" request, the three-try download, and where the files land.

#include "helper/app_const.h"
#include "helper/clock.h"
#include "screens/customer_display/ad_download.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Encodes a plain 40 by 30 image in memory. The same bytes are served as the reply and compared
// with the stored file, so a match shows that the download was written unchanged.
QByteArray png(QColor color)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

class AdDownload : public ::testing::Test {
protected:
    // The server has to be running before its address becomes the API base. The clock, the options
    // and the console sink are global, so each test starts by setting them.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        Clock::install(&clock);
        adDownload::options() = adDownload::Options{};
        adDownload::setConsoleSink([this](const QString &l) { lines << l; });
    }
    void TearDown() override
    {
        // The sink captures this fixture and the clock is one of its members, so both are detached
        // before the fixture is destroyed.
        adDownload::setConsoleSink({});
        adDownload::options() = adDownload::Options{};
        Clock::install(nullptr);
    }
    QString url(const QString &path) const { return server.baseUrl() + QStringLiteral("dashboard/") + path; }
    QStringList storedFiles() const
    {
        // Hidden files are listed too, so a leftover under a dotted name would show up as an extra
        // entry. The list is sorted by name, so an expected list has to be sorted as well.
        return QDir(testenv::appDataDir() + QStringLiteral("/AdImg")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The requests whose path starts with this text.
    int hits(const QByteArray &start) const
    {
        // Matching is by prefix: "/dashboard/stall" also counts stall.png. Addresses to be counted
        // apart need different beginnings.
        int n = 0;
        for (const auto &r : server.requests()) n += r.target.startsWith(start) ? 1 : 0;
        return n;
    }

    FakeOutletServer server;
    ManualClock clock;
    QStringList lines;
};

} // namespace

TEST_F(AdDownload, RequestSendsTheOutletFieldsAndTheBrandHeader)
{
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array({"http://x/a.png", "http://x/b.jpg"})));
    // The "&" in the id would split a form body if it were sent as it is. Reading "u&1" back whole
    // below shows that it was encoded.
    const auto ads = testenv::run(adDownload::requestAds("u&1", "12", "7"));
    ASSERT_TRUE(ads.has_value());
    EXPECT_EQ(*ads, (QStringList{"http://x/a.png", "http://x/b.jpg"}));
    const auto reqs = server.requestsTo("get_ads");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].formKeys(), (std::vector<QString>{"rest_unique_id", "restaurant_id"}));
    EXPECT_EQ(reqs[0].field("rest_unique_id"), "u&1");
    EXPECT_EQ(reqs[0].field("restaurant_id"), "12");
    EXPECT_EQ(reqs[0].header("brand-id"), "7");

    // Not a JSON array (or an array with a non-text): no addresses.
    for (const QByteArray &body : {QByteArray(R"({"success":0})"), QByteArray("<html></html>"), QByteArray(R"(["a",3])")}) {
        // One wrong entry refuses the whole array: for ["a",3] the result is empty and "a" is not
        // kept.
        server.setReply("get_ads", FakeOutletServer::Reply::raw(body));
        EXPECT_FALSE(testenv::run(adDownload::requestAds("u", "1", "7")).has_value()) << body.constData();
    }
}

TEST_F(AdDownload, EachImageIsStoredUnderItsAddressHashAndAFailingOneAfterThreeTries)
{
    const QByteArray red = png(Qt::red);
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<FakeOutletServer::Reply> {
        // Has to come before the next test, whose shorter prefix matches these addresses too and
        // would answer them with 404.
        if (r.target.startsWith("/dashboard/ads/ok")) return FakeOutletServer::Reply::raw(red, 200, "image/png");
        if (r.target.startsWith("/dashboard/ads/")) return FakeOutletServer::Reply::html(404);
        return std::nullopt;
    });
    // Names that would leave the folder or name a device, and a plain one.
    const QStringList addresses{url("ads/ok/..\\..\\x.dll"), url("ads/ok/CON"), url("ads/ok/banner.PNG"),
                                url("ads/missing.png")};
    testenv::run(adDownload::storeAll(addresses, [] { return true; }));

    const QString folder = testenv::appDataDir() + QStringLiteral("/AdImg");
    QStringList expected{adDownload::adFileName(addresses[0]), adDownload::adFileName(addresses[1]),
                         adDownload::adFileName(addresses[2])};
    expected.sort();
    EXPECT_EQ(storedFiles(), expected);
    // Only banner.PNG has an image extension, and it is stored in small letters. The addresses
    // ending in x.dll and CON get .img instead.
    EXPECT_TRUE(expected.filter(QStringLiteral(".png")).size() == 1);
    for (const QString &f : expected) {
        // The name is 32 hex digits and one of two extensions, so no separator, dot sequence or
        // device name from the address can get into it.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.(png|img)$")).match(f).hasMatch()) << f.toStdString();
        QFile file(folder + QLatin1Char('/') + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), red);
    }
    // Nothing was written beside the folder.
    EXPECT_FALSE(QFile::exists(testenv::appDataDir() + QStringLiteral("/x.dll")));
    EXPECT_FALSE(QFile::exists(testenv::dataDir() + QStringLiteral("/x.dll")));

    // The 404 address: three tries, a 2-s pause after each, then given up.
    EXPECT_EQ(hits("/dashboard/ads/missing.png"), 3);
    // The clock saw all four addresses, so the three good ones asked for no pause.
    EXPECT_EQ(clock.requested(), (std::vector<std::chrono::milliseconds>{2000ms, 2000ms, 2000ms}));
    // A 404 writes no line per try, unlike the timeout and the size limit in the next test. The
    // single line comes from storeAll once the address is given up.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Ad image download failed: ") + addresses[3]});
}

TEST_F(AdDownload, AResponseThatNeverBeginsOrIsTooLargeFailsEachTry)
{
    // Keeps the test short: three stalled tries wait about 0.9 s in all. TearDown puts the default
    // options back.
    adDownload::options().firstByteTimeout = 300ms;
    adDownload::options().maxBytes = 1000;
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<FakeOutletServer::Reply> {
        if (r.target.startsWith("/dashboard/stall")) return FakeOutletServer::Reply::stalled();
        if (r.target.startsWith("/dashboard/big")) return FakeOutletServer::Reply::raw(QByteArray(5000, 'x'), 200, "image/png");
        return std::nullopt;
    });
    EXPECT_FALSE(testenv::run(adDownload::downloadImage(url("stall.png")), 10000).has_value());
    EXPECT_EQ(hits("/dashboard/stall"), 3);
    ASSERT_EQ(lines.size(), 3);
    // The tries are numbered from 0 in the log, so the lines read retry 0, 1 and 2.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Ad image download retry %1 failed: ").arg(i)));

    // Emptied so that the next count of three belongs to the large image alone, whose 5000 bytes
    // exceed the limit of 1000 set above.
    lines.clear();
    EXPECT_FALSE(testenv::run(adDownload::downloadImage(url("big.png"))).has_value());
    EXPECT_EQ(hits("/dashboard/big"), 3);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("larger than 1000 bytes")));

    // An address that is not a web address is never opened.
    QFile secret(testenv::dataDir() + QStringLiteral("/secret.png"));
    // The file really exists with content, so the failure below comes from the kind of address and
    // not from a missing file.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("local");
    secret.close();
    EXPECT_FALSE(testenv::run(adDownload::downloadImage(QStringLiteral("file://") + secret.fileName())).has_value());
}

TEST(AdFileName, SameAddressSameNameAndOnlyImageExtensionsKept)
{
    // The whole address goes into the name, not just its last part: b.jpg under /a/ and under /c/
    // must not overwrite each other.
    EXPECT_EQ(adDownload::adFileName("http://h/a/b.jpg"), adDownload::adFileName("http://h/a/b.jpg"));
    EXPECT_NE(adDownload::adFileName("http://h/a/b.jpg"), adDownload::adFileName("http://h/c/b.jpg"));
    // The query is cut off before the extension is read, and the extension is put in small
    // letters, so b.JPEG?x=1 ends in .jpeg. An unknown extension or an address without a file name
    // gives .img.
    EXPECT_TRUE(adDownload::adFileName("http://h/a/b.JPEG?x=1").endsWith(".jpeg"));
    EXPECT_TRUE(adDownload::adFileName("http://h/a/run.exe").endsWith(".img"));
    EXPECT_TRUE(adDownload::adFileName("http://h/a/").endsWith(".img"));
}
