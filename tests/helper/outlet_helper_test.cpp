/*
 * Runs the outlet helper against a scripted server and checks what it leaves behind: image files,
 * stored settings, console lines and recorded requests. The download tests share a fixture that
 * points the API at that server, swaps in a manual clock and seeds the outlet's ids. They script
 * the replies first, then run the coroutine to its end and compare results. The remaining tests
 * need no server; they cover address encoding, image paths, status texts, brand switches and link
 * fallbacks. Settings, the clock, the console sink and the dialog hook are global, so keys must be
 * saved before the call that reads them and hooks removed afterwards.
 */
#include "rules/outlet_helper.h"

#include "apis/api_service.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_launcher.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

namespace {

using Reply = FakeOutletServer::Reply;

// Gives a marker text when the file cannot be opened, so an absent file differs from an empty one
// and a failed comparison shows which it was.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a QFile for writing does not create parent folders, so the folder has to exist
    // first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT returns from this helper only. The calling test carries on after a failed open, with
    // the failure already recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class OutletHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start. The server must be up before its address becomes the API
        // base.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        Clock::install(&clock);
        // The sink captures this fixture, so it must be removed before the fixture is destroyed;
        // TearDown does that.
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // These ids reappear in the expectations: b7 in the brand header and the uploads path, 12
        // and u1 in the request body, and b7 with 12 in the image file names.
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        Clock::install(nullptr);
        // The timeout and the dialog hook are static on the helper, so a test that changes them
        // would otherwise affect the tests that run after it.
        OutletHelper::setFetchTimeout(OutletHelper::kFetchTimeout);
        OutletHelper::setContactUsDialog({});
    }
    bool printed(const QString &line) const { return std::find(console.begin(), console.end(), line) != console.end(); }
    // Keeps the printed order, which the retry test relies on when it matches line i with attempt
    // number i.
    std::vector<QString> linesStartingWith(const QString &prefix) const
    {
        std::vector<QString> out;
        for (const QString &l : console)
            if (l.startsWith(prefix)) out.push_back(l);
        return out;
    }

    FakeConnectivity net;
    FakeOutletServer server;
    ManualClock clock;
    std::vector<QString> console;
};

// The list mixes a full address, a bare file name, the footer text and an entry the helper does
// not act on. The full address is fetched as given, while the bare name is looked up below the
// brand's uploads folder.
TEST_F(OutletHelperTest, DownloadsLogoAndFooterAndStoresTheFooterText)
{
    // The length counts the bytes without the terminator: one for the escape plus 14 characters.
    // The escape ends at P because P is not a hex digit.
    const QByteArray logo("\x89PNG-logo-bytes", 15);
    const QByteArray footer("\x89PNG-footer", 11);
    server.setReply("get_rest_logo_footer",
                    Reply::json(Json::array({{{"text", "logo_url"}, {"value", ss(server.baseUrl()) + "img/my logo.png"}},
                                             {{"text", "footer_image"}, {"value", "foot.png"}},
                                             {{"text", "receipt_footer"}, {"value", "Thanks for visiting"}},
                                             {{"text", "banner"}, {"value", "skip.png"}}})));
    // Replies are keyed by the decoded path, hence the plain space here, while the recorded target
    // further down shows the %20 that was sent.
    server.setReply("img/my logo.png", Reply::raw(logo, 200, "image/png"));
    server.setReply("zqosuploads/uploads/b7/restaurant_logo/foot.png", Reply::raw(footer, 200, "image/png"));
    KeyConst::saveString("receipt_footer", QStringLiteral("old"));

    OutletHelper helper;
    testenv::run(helper.downloadImg());

    EXPECT_EQ(readFile(*OutletHelper::getImgPath("logo")), logo);
    EXPECT_EQ(readFile(*OutletHelper::getImgPath("footer_image")), footer);
    EXPECT_EQ(KeyConst::retriveString("receipt_footer"), "Thanks for visiting");
    // The console line uses the short name, although the file on disk also carries the outlet's id
    // in its name.
    EXPECT_TRUE(printed(QStringLiteral("Saved: logo.png (%1 bytes)").arg(logo.size())));
    EXPECT_TRUE(printed(QStringLiteral("Saved: footerimg.png (%1 bytes)").arg(footer.size())));

    const auto asks = server.requestsTo("get_rest_logo_footer");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].body, "restaurant_id=12&rest_unique_id=u1");
    EXPECT_EQ(asks[0].header("brand-id"), "b7");
    ASSERT_EQ(server.requestsTo("img/my logo.png").size(), 1u);
    EXPECT_EQ(server.requestsTo("img/my logo.png")[0].target, "/img/my%20logo.png");
    EXPECT_TRUE(server.requestsTo("zqosuploads/uploads/b7/restaurant_logo/skip.png").empty());
    // Both images arrive at the first try, so no pause was asked of the clock.
    EXPECT_TRUE(clock.requested().empty());
}

// A valid list is taken as the outlet's current state for the text: with no receipt_footer entry
// the stored one is cleared. An empty or absent image value only means nothing to fetch, so the
// earlier file stays.
TEST_F(OutletHelperTest, EmptyValuesAndMissingFooterKeepFilesAndClearTheText)
{
    writeFile(*OutletHelper::getImgPath("logo"), "earlier");
    KeyConst::saveString("receipt_footer", QStringLiteral("old"));
    server.setReply("get_rest_logo_footer", Reply::json(Json::array({{{"text", "logo"}, {"value", ""}},
                                                                      {{"text", "footer_image_url"}}})));
    OutletHelper helper;
    testenv::run(helper.downloadImg());
    EXPECT_EQ(readFile(*OutletHelper::getImgPath("logo")), "earlier");
    EXPECT_EQ(readFile(*OutletHelper::getImgPath("footer_image")), "<missing>");
    EXPECT_EQ(KeyConst::retriveString("receipt_footer"), "");
    // The single request is the list itself; neither entry led to an image download.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Outlet A's logo never prints on outlet B's receipts: B without a logo
// prints none, and A's slow download landing after B's touches only A's files
// and settings.
TEST_F(OutletHelperTest, EachOutletPrintsItsOwnImagesOrNone)
{
    server.setReply("get_rest_logo_footer",
                    Reply::json(Json::array({{{"text", "logo"}, {"value", "a.png"}},
                                             {{"text", "receipt_footer"}, {"value", "Thanks from A"}}})));
    // The stalled reply holds A's download open while the sign-in changes below.
    server.setReply("zqosuploads/uploads/b7/restaurant_logo/a.png", Reply::stalled());
    OutletHelper forA;
    QCoro::Task<void> slowA = forA.downloadImg();
    // Switching outlets before this request has arrived would not prove anything, since A's run
    // might not yet have reached its download.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("zqosuploads/uploads/b7/restaurant_logo/a.png").empty(); }));

    // Signed out of A and into B, which has no logo.
    KeyConst::saveString("brand_id", QStringLiteral("b8"));
    // The unique id stays u1, so the brand and restaurant ids alone must keep the two outlets'
    // files apart.
    KeyConst::saveString("rest_id", QStringLiteral("13"));
    server.setReply("get_rest_logo_footer",
                    Reply::json(Json::array({{{"text", "logo"}, {"value", ""}},
                                             {{"text", "receipt_footer"}, {"value", "Thanks from B"}}})));
    OutletHelper forB;
    testenv::run(forB.downloadImg());
    EXPECT_FALSE(QFile::exists(*OutletHelper::getImgPath("logo")));

    // release() takes a position in the request list. Without retries the order is A's list,
    // a.png, B's list, so the position found is 1.
    int stalled = -1;
    for (size_t i = 0; i < server.requests().size(); ++i)
        if (server.requests()[i].endpoint.endsWith("a.png")) stalled = int(i);
    ASSERT_TRUE(server.release(stalled, Reply::raw("A-logo", 200, "image/png")));
    // A's run now finishes while B is signed in. Its file must go to the path of the outlet it
    // started for, and its footer text must not replace B's.
    testenv::run(std::move(slowA));
    EXPECT_FALSE(QFile::exists(*OutletHelper::getImgPath("logo")));
    EXPECT_EQ(KeyConst::retriveString("receipt_footer"), "Thanks from B");

    // Back in A, its own logo is there.
    KeyConst::saveString("brand_id", QStringLiteral("b7"));
    KeyConst::saveString("rest_id", QStringLiteral("12"));
    EXPECT_EQ(readFile(*OutletHelper::getImgPath("logo")), "A-logo");
}

// Unlike a list without a footer entry, a reply that is no list says nothing about the outlet, so
// both the stored text and the image must survive.
TEST_F(OutletHelperTest, AReplyThatIsNotAListChangesNothing)
{
    writeFile(*OutletHelper::getImgPath("logo"), "earlier");
    KeyConst::saveString("receipt_footer", QStringLiteral("old"));
    struct Case {
        const char *name;
        bool offline;
        Reply reply;
    };
    for (const Case &c : {Case{"offline", true, Reply::json({})}, Case{"error map", false, Reply::json({{"success", 0}})},
                          Case{"html page", false, Reply::html(500)}}) {
        SCOPED_TRACE(c.name);
        // Connectivity is set for each case because the offline state of the first would otherwise
        // carry over to the next.
        c.offline ? net.setOffline() : net.setOnline();
        server.setReply("get_rest_logo_footer", c.reply);
        OutletHelper helper;
        testenv::run(helper.downloadImg());
        EXPECT_EQ(KeyConst::retriveString("receipt_footer"), "old");
        EXPECT_EQ(readFile(*OutletHelper::getImgPath("logo")), "earlier");
    }
}

TEST_F(OutletHelperTest, FailedDownloadsAreTriedThreeTimesTwoSecondsApart)
{
    // A stalled reply ends only by timing out, so the limit is lowered before the first download.
    OutletHelper::setFetchTimeout(std::chrono::milliseconds(200));
    struct Case {
        const char *name;
        Reply reply;
        int retryLines; // "Retry N failed" lines: only for failures below HTTP
    };
    const std::vector<Case> cases = {
        {"404 page", Reply::html(404), 0},
        {"200 with empty body", Reply::raw("", 200, "image/png"), 0},
        {"no answer at all", Reply::stalled(), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        server.clearRequests();
        // The clock's record is not cleared between cases, so this marks where the case begins: 0,
        // then 3, then 6.
        const size_t delaysBefore = clock.requested().size();
        writeFile(*OutletHelper::getImgPath("logo"), "earlier");
        server.setReply("get_rest_logo_footer", Reply::json(Json::array({{{"text", "logo"}, {"value", "l.png"}}})));
        server.setReply("zqosuploads/uploads/b7/restaurant_logo/l.png", c.reply);
        OutletHelper helper;
        testenv::run(helper.downloadImg());
        EXPECT_EQ(server.requestsTo("zqosuploads/uploads/b7/restaurant_logo/l.png").size(), 3u);
        const std::vector<std::chrono::milliseconds> pauses(clock.requested().begin() + long(delaysBefore),
                                                            clock.requested().end());
        // There are as many pauses as attempts, so the wait also follows the third and last
        // failure.
        EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(2000)));
        EXPECT_TRUE(printed("Failed after retries: " + OutletHelper::uploadsAddress("b7", "l.png")));
        const auto retries = linesStartingWith("Retry ");
        // Fatal on purpose: the loop below indexes retries up to this count. Attempts are numbered
        // from 0, so the lines read Retry 0, 1 and 2.
        ASSERT_EQ(int(retries.size()), c.retryLines);
        for (int i = 0; i < c.retryLines; ++i) { EXPECT_TRUE(retries[i].startsWith(QStringLiteral("Retry %1 failed: ").arg(i))); }
        EXPECT_EQ(readFile(*OutletHelper::getImgPath("logo")), "earlier");
    }
}

TEST_F(OutletHelperTest, ASecondAttemptThatWorksEndsTheTries)
{
    // The queued reply is used up by the first request and the standing one answers the second,
    // which gives two requests with one pause between them.
    server.queueReply("pic.png", Reply::html(500));
    server.setReply("pic.png", Reply::raw("img", 200, "image/png"));
    OutletHelper helper;
    const auto got = testenv::run(helper.safeGet(server.baseUrl() + "pic.png"));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "img");
    EXPECT_EQ(server.requestsTo("pic.png").size(), 2u);
    EXPECT_EQ(clock.requested().size(), 1u);
}

TEST(OutletHelperText, AddressesAndImagePaths)
{
    // The space, the two UTF-8 bytes of the umlaut, the brackets and the lone percent sign are
    // escaped. Characters that structure the address, such as ? & = + and #, pass through.
    EXPECT_EQ(OutletHelper::encodeFullAddress("https://x.test/a b/\xC3\xBC[1]%.png?q=1&r=a+b#f"),
              "https://x.test/a%20b/%C3%BC%5B1%5D%25.png?q=1&r=a+b#f");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The logo and footer image are the signed-in outlet's ("b7|12" in hex).
    KeyConst::saveString("brand_id", QStringLiteral("b7"));
    KeyConst::saveString("rest_id", QStringLiteral("12"));
    for (const auto &[kind, file] : std::vector<std::pair<QString, QString>>{{"logo", "logo-62377c3132.png"},
                                                                            {"footer_image", "footerimg-62377c3132.png"},
                                                                            {"barcode", "barcode.png"},
                                                                            {"upiqr", "upiqr.png"}})
        EXPECT_EQ(OutletHelper::getImgPath(kind), std::optional<QString>(dir + "/" + file)) << ss(kind);
    // The hex form turns the dots and the slash into 2e2e2f, so an id shaped like a path cannot
    // lead out of the data folder.
    KeyConst::saveString("rest_id", QStringLiteral("../13"));
    EXPECT_EQ(OutletHelper::getImgPath("logo"), std::optional<QString>(dir + "/logo-62377c2e2e2f3133.png"));
    // An unknown kind gives no path at all, even one as close as this to footer_image.
    EXPECT_FALSE(OutletHelper::getImgPath("footer").has_value());
}

TEST(OutletHelperText, OrderStatusTexts)
{
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    const char *keys[] = {"status_in_process", "status_paid",    "status_completed", "status_cancel",
                          "status_dispatch",   "status_pending", "status_ready"};
    OutletHelper helper;
    for (int i = 1; i <= 7; ++i) {
        const QString expected = AppLocalizations::instance().translate(keys[i - 1]);
        // Guards the comparison below: two empty texts would be equal and hide an untranslated
        // key.
        EXPECT_FALSE(expected.isEmpty()) << keys[i - 1];
        EXPECT_EQ(helper.getOrderStatusTxt(QString::number(i), nullptr), expected);
    }
    // The code is matched as text, so "01" is not status 1.
    for (const char *other : {"8", "0", "01", "", "paid"}) { EXPECT_EQ(helper.getOrderStatusTxt(other, nullptr), "") << other; }
}

TEST(OutletHelperSwitches, FixedBrands)
{
    struct Case {
        QString brand, rest, uniq;
        bool tarvellon, dravo, mirel, vantu, pelso, brivo, ombra, sms;
    };
    // The dravo rows change one id at a time to show that brand, restaurant and unique id must all
    // match. The other switches follow the brand here, and velna884 turns on two of them.
    const std::vector<Case> cases = {
        {"tarve194", "1", "x", true, false, false, false, false, false, false, true},
        {"tarve335", "1", "x", true, false, false, false, false, false, false, false},
        {"dravo514", "15", "quorin721", false, true, false, false, false, false, false, false},
        {"dravo514", "16", "quorin721", false, false, false, false, false, false, false, false},
        {"dravo514", "15", "other", false, false, false, false, false, false, false, false},
        {"mirel945", "1", "x", false, false, true, false, false, false, false, false},
        {"vantu508", "1", "x", false, false, false, true, false, false, false, false},
        {"pelso799", "1", "x", false, false, false, false, true, false, false, false},
        {"brivo986", "1", "x", false, false, false, false, false, true, false, false},
        {"ombra946", "1", "x", false, false, false, false, false, false, true, false},
        {"velna884", "1", "x", false, false, false, false, false, false, true, true},
        {"fenro449", "1", "x", false, false, false, false, false, false, false, true},
        {"", "", "", false, false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ss(c.brand + "/" + c.rest + "/" + c.uniq));
        KeyConst::saveString("brand_id", c.brand);
        KeyConst::saveString("rest_id", c.rest);
        KeyConst::saveString("rest_uniq_id", c.uniq);
        // With the setting off, the sms column shows which brands have SMS regardless. Enabling it
        // below must give true for every row, and on the same helper, so the setting is read at
        // the call.
        KeyConst::saveString("sms_settings", QStringLiteral("disable"));
        OutletHelper h;
        EXPECT_EQ(h.checktarvellon(), c.tarvellon);
        EXPECT_EQ(h.isDravo(), c.dravo);
        EXPECT_EQ(h.ismirel(), c.mirel);
        EXPECT_EQ(h.isVantu(), c.vantu);
        EXPECT_EQ(h.isBrand(), c.pelso);
        EXPECT_EQ(h.isBrivo(), c.brivo);
        EXPECT_EQ(h.isOmbra(), c.ombra);
        EXPECT_EQ(testenv::run(h.smsavailable()), c.sms);
        KeyConst::saveString("sms_settings", QStringLiteral("enable"));
        EXPECT_TRUE(testenv::run(h.smsavailable()));
    }
}

TEST(OutletHelperLinks, LinksGoThroughTheLauncher)
{
    RecordingLauncher launcher;
    std::vector<QString> console;
    api::setConsoleSink([&console](const QString &l) { console.push_back(l); });
    KeyConst::saveString("brandname", QStringLiteral("Uno & Co"));
    OutletHelper h;
    QWidget screen;
    std::vector<QWidget *> dialogs;
    OutletHelper::setContactUsDialog([&dialogs](QWidget *w) { dialogs.push_back(w); });

    testenv::run(h.help());
    testenv::run(h.support());
    testenv::run(h.whatsappCare("+91 555"));
    testenv::run(h.customerCare("5550100"));
    // A single arg() replaces just the lowest-numbered marker, %1. The escapes %2C and %26 look
    // like markers too and survive for that reason; a second arg() would overwrite one of them.
    const QString supportLink = QStringLiteral("https://api.whatsapp.com/send?phone=%1&text=Hello%2C+I+am+from+Uno+%26+Co")
                                    .arg(OutletHelper::kSupportPhone);
    EXPECT_EQ(launcher.opened, (QStringList{OutletHelper::kHelpUrl, supportLink,
                                            "https://api.whatsapp.com/send?phone=%2B91+555&text=%27%27", "tel:5550100"}));
    testenv::run(h.contactUs(&screen));
    EXPECT_TRUE(dialogs.empty());

    // Nothing handles the scheme, opening fails, or it throws: the fallbacks.
    launcher.schemes = {"https"};
    // With https as the one supported scheme, tel has no handler, so the helper prints a line
    // instead of opening anything.
    testenv::run(h.customerCare("5550100"));
    EXPECT_EQ(console, (std::vector<QString>{"Could not launch dialer"}));
    launcher.launchWorks = false;
    testenv::run(h.contactUs(&screen));
    launcher.launchWorks = true;
    launcher.throwOnLaunch = true;
    testenv::run(h.contactUs(&screen));
    testenv::run(h.help()); // ignored
    // One entry for the launch that returned failure and one for the launch that threw. The
    // throwing help() call adds none.
    EXPECT_EQ(dialogs, (std::vector<QWidget *>{&screen, &screen}));

    h.shareApp();
    EXPECT_EQ(launcher.shared, QStringList{AppConst::share()});
    // Both hooks capture local variables by reference, so they must be gone before this test
    // returns.
    api::setConsoleSink({});
    OutletHelper::setContactUsDialog({});
}

} // namespace
