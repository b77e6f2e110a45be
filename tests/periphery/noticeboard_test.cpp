// The notice board against the fake outlet server, with its pictures
// through the disk-cached image loader.

#include "periphery_fixture.h"

#include "model/notice_records.h"
#include "screens/home/noticeboard_screen.h"
#include "services/bounded_fetch.h"
#include "services/network_image.h"
#include "ui/common/network_image_view.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

namespace {

// Opens the notice board against canned server answers and checks the widgets, dialogs and toasts
// that result. A test registers its replies first, then calls open(), waits with settled() and
// looks widgets up by object name, since the first load starts with the page. Pictures are real
// PNGs of 160 by 90 made by png(), so they pass through the same fetch, cache and decode steps as
// in use. The image cache and its limits are reached through static calls and outlive a single
// view, so a test that changes the limits has to put them back.
QByteArray png(QColor colour)
{
    QImage img(160, 90, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Null and absent are allowed where a wrong type is not: a null description gives an empty
// optional, while a number in a text member throws.
TEST(NoticeRecord, MembersOfTheRightTypeOnly)
{
    // The description is null and the image_url is not a real address, which shows that parsing
    // checks the type of a member and not whether its text makes sense.
    const NoticeboardPojo n = NoticeboardPojo::fromJson(
        Json{{"id", 4}, {"title", "Stock count"}, {"description", nullptr}, {"image", nullptr}, {"image_url", "x"}});
    EXPECT_EQ(n.title, "Stock count");
    EXPECT_FALSE(n.description);
    EXPECT_EQ(n.imageUrl, "x");
    // Every object here has one member, and that member has the wrong type, so a failure points at
    // a single rule. The dumped JSON in the message tells which of the four it was.
    for (const Json &bad : {Json{{"id", "4"}}, Json{{"title", 5}}, Json{{"image", 1}}, Json{{"image_url", Json::array()}}})
        EXPECT_THROW(NoticeboardPojo::fromJson(bad), RecordTypeError) << bad.dump();
}

// Adds the opening and waiting steps for the board to the shared fixture. The server, clock,
// feedback and navigator come from PeripheryTest.
class NoticeBoard : public PeripheryTest {
protected:
    // Clears the navigator down to a neutral page, lets the task of an earlier board finish, then
    // pushes a new board. It returns while the first load may still be running, so callers wait
    // with settled() before they read the notices. The result is null if the top page is not a
    // NoticeboardScreen.
    NoticeboardScreen *open()
    {
        nav.pushNamedAndRemoveAll("EstimateSummary"); // a page that asks nothing
        // The earlier page has just been removed, so its pushNamed task can run to its end here.
        // Before the removal this would wait for a page that nobody closes.
        if (opening) testenv::run(std::move(*opening));
        opening.emplace(nav.pushNamed("NoticeBoard"));
        QCoreApplication::processEvents();
        return top<NoticeboardScreen>();
    }
    // Gives false when the wait runs out, so callers wrap it in ASSERT_TRUE and do not go on to
    // inspect a half-loaded screen. If no load has begun yet it is true at once.
    static bool settled(NoticeboardScreen *s) { return testenv::waitUntil([s] { return !s->loading(); }); }
    // The path has a dashboard/ folder in it, while replies are registered and counted under the
    // bare file name, such as img_offer.png.
    QString imageUrl(const char *name) const { return server.baseUrl() + "dashboard/" + name; }
    // The running pushNamed task of the board on show. It is kept so that the next open() can see
    // it through to its end.
    std::optional<QCoro::Task<std::any>> opening;
};

// Three notices cover the row variants: one with a picture, one with empty strings for description
// and picture, and one with a null title and a null picture address.
TEST_F(NoticeBoard, NoticesAreListedAfterAShortWait)
{
    // Registered before the board opens, because the row asks for its picture as soon as the list
    // has arrived.
    server.setReply("img_offer.png", Reply::raw(png(QColor(0xE0, 0x70, 0x20)), 200, "image/png"));
    server.setReply("get_notice_board_data",
                    Reply::json(Json::array(
                        {Json{{"id", 1}, {"title", "Diwali offer on sweets"},
                              {"description", "Buy two boxes of kaju katli and get the third free. Show the offer "
                                              "card at the counter before billing."},
                              {"image", nullptr}, {"image_url", ss(imageUrl("img_offer.png"))}},
                         Json{{"id", 2}, {"title", "Stock count on Sunday"}, {"description", ""}, {"image", nullptr},
                              {"image_url", ""}},
                         Json{{"id", 3}, {"title", nullptr}, {"description", "Untitled notice"}, {"image", nullptr},
                              {"image_url", nullptr}}})));
    // The pointer is read right after the push, before any wait, so that the loading state can
    // still be seen.
    NoticeboardScreen *s = open();
    ASSERT_NE(s, nullptr);
    // Loading until the first load ends; the refresh waits too.
    EXPECT_TRUE(s->loading());
    EXPECT_FALSE(s->findChild<QToolButton *>("refresh")->isEnabled());
    ASSERT_TRUE(settled(s));
    // The manual clock keeps the durations it was asked to wait for. The test looks for 300 ms
    // among them and need not be the sole user of the clock.
    const auto &asked = clock.requested();
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::chrono::milliseconds(300)), asked.end());
    const auto req = server.requestsTo("get_notice_board_data").front();
    // The two values are the rest_id and rest_uniq_id that the fixture saved. The pairs are
    // compared as a vector, so their order counts too.
    EXPECT_EQ(req.form, (std::vector<std::pair<QString, QString>>{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}));
    EXPECT_TRUE(s->findChild<QToolButton *>("refresh")->isEnabled());
    ASSERT_EQ(s->notices().size(), 3u);

    // Rows are named by their position in the list, not by the notice id: notice0 is the notice
    // with id 1.
    QWidget *withPicture = s->findChild<QWidget *>("notice0");
    auto *pic = withPicture->findChild<NetworkImageView *>();
    ASSERT_NE(pic, nullptr);
    // Waits for the end of loading and not for Loaded, so that a failed picture shows up at once
    // in the next check as a wrong state and not as a timeout.
    ASSERT_TRUE(testenv::waitUntil([pic] { return pic->state() != NetworkImageView::State::Loading; }));
    EXPECT_EQ(pic->state(), NetworkImageView::State::Loaded);
    EXPECT_EQ(pic->size(), QSize(72, 72));
    QWidget *plain = s->findChild<QWidget *>("notice1");
    // An empty image_url must not create a picture view at all. The row has the noticeIcon widget
    // in its place.
    EXPECT_EQ(plain->findChild<NetworkImageView *>(), nullptr);
    EXPECT_NE(plain->findChild<QWidget *>("noticeIcon"), nullptr);
    EXPECT_EQ(plain->findChild<QWidget *>("description"), nullptr) << "an empty description shows no line";
    QWidget *untitled = s->findChild<QWidget *>("notice2");
    EXPECT_NE(untitled->findChild<QWidget *>("title"), nullptr) << "an empty bold line stands for the title";
    EXPECT_NE(untitled->findChild<QWidget *>("description"), nullptr);
    shoot(&window, "notice_board");

    // A tap shows the whole notice; the list stays as it is.
    QTest::mouseClick(withPicture, Qt::LeftButton, {}, QPoint(120, 20));
    // Filled in by the wait below, which keeps asking for the topmost dialog until it is a
    // NoticeDetailDialog.
    NoticeDetailDialog *detail = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (detail = topDialog<NoticeDetailDialog>()) != nullptr; }));
    EXPECT_EQ(detail->findChild<QLabel *>("title")->text(), "Diwali offer on sweets");
    EXPECT_TRUE(detail->findChild<QLabel *>("description")->text().startsWith("Buy two boxes"));
    auto *big = detail->findChild<NetworkImageView *>("detailImage");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->hasHeightForWidth());
    // The height follows the 16:9 shape of the picture: 480 * 9 / 16 = 270. This is asked before
    // the wait for Loaded, so the answer has to be right whether or not the picture has arrived.
    EXPECT_EQ(big->heightForWidth(480), 270);
    ASSERT_TRUE(testenv::waitUntil([big] { return big->state() == NetworkImageView::State::Loaded; }));
    shoot(&window, "notice_detail");
    auto *close = detail->findChild<QPushButton *>("close");
    EXPECT_EQ(close->text(), trevko::tr("txt_close").toUpper());
    QTest::mouseClick(close, Qt::LeftButton);
    // The dialog goes away through the event loop, so its absence is waited for and not checked
    // straight after the click.
    ASSERT_TRUE(testenv::waitUntil([&] { return topDialog<NoticeDetailDialog>() == nullptr; }));
    // Still the one request from opening the board: showing and closing a notice must not load the
    // list again.
    EXPECT_EQ(server.requestsTo("get_notice_board_data").size(), 1u);
}

// The counterpart of the picture case: with empty strings the dialog must leave out both widgets,
// not show them blank.
TEST_F(NoticeBoard, ADetailWithoutAPictureShowsNone)
{
    server.setReply("get_notice_board_data",
                    Reply::json(Json::array({Json{{"id", 2}, {"title", "Stock count <b>Sunday</b>"}, {"description", ""},
                                                  {"image_url", ""}}})));
    NoticeboardScreen *s = open();
    ASSERT_TRUE(settled(s));
    // Set inside the dialog callback. Without it the test would pass with none of the checks run
    // if the dialog never opened.
    bool checked = false;
    // The script takes the place of the user: the function gets the dialog's content, checks it,
    // and answers with no result. It has to be queued before openNotice() runs.
    DialogScript::pushFn("NoticeDetailDialog", [&](QWidget *c) -> DialogResult {
        EXPECT_EQ(c->findChild<NetworkImageView *>(), nullptr);
        EXPECT_EQ(c->findChild<QLabel *>("description"), nullptr);
        // The back office's text is shown as typed, tags and all.
        auto *title = c->findChild<QLabel *>("title");
        EXPECT_EQ(title->text(), "Stock count <b>Sunday</b>");
        // QLabel guesses the format by default and would draw the bold tag as rich text. text()
        // returns the same string in both cases, so this is the check that proves the tags are
        // shown.
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        checked = true;
        return std::nullopt;
    });
    // Runs the task to its end, so the local variables the callback captured by reference are
    // still alive when it is called.
    testenv::run(s->openNotice(0));
    EXPECT_TRUE(checked);
}

// Checks two ways to the same view: an empty list, and then an object where a list was expected.
TEST_F(NoticeBoard, AnEmptyListShowsTheCaughtUpView)
{
    server.setReply("get_notice_board_data", Reply::json(Json::array()));
    NoticeboardScreen *s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_NE(s->findChild<QWidget *>("emptyView"), nullptr);
    EXPECT_EQ(s->findChild<QLabel *>("emptyTitle")->text(), "No notices yet");
    EXPECT_EQ(s->findChild<QLabel *>("emptyText")->text(), QString::fromUtf8("You\u2019re all caught up."));
    EXPECT_EQ(s->findChild<QScrollArea *>("noticeList"), nullptr) << "no pull-to-refresh list in the empty view";
    shoot(&window, "notice_board_empty");
    // A map of another kind ends in the empty view too, without a message.
    feedback.events.clear();
    server.setReply("get_notice_board_data", Reply::json(Json{{"success", 0}}));
    // load() is run to completion here, so no settled() is needed before the checks.
    testenv::run(s->load());
    EXPECT_NE(s->findChild<QWidget *>("emptyView"), nullptr);
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(NoticeBoard, NoNetworkThenTryAgain)
{
    // The queued reply is used up by the first request, and the standing reply below answers the
    // retry. The order of the two calls to the server is thus: 101 for the first load, the list
    // for the second.
    server.queueReply("get_notice_board_data", Reply::json(Json{{"success", 101}}));
    server.setReply("get_notice_board_data",
                    Reply::json(Json::array({Json{{"id", 1}, {"title", "Back online"}, {"image_url", nullptr}}})));
    NoticeboardScreen *s = open();
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr("api_no_net_msg")});
    auto *none = s->findChild<NoInternetDialog *>();
    ASSERT_NE(none, nullptr);
    // The click goes to the inner push button, which TrevkoFilledButton hands out through
    // button().
    QTest::mouseClick(none->findChild<TrevkoFilledButton *>("tryAgain")->button(), Qt::LeftButton);
    // The progress indicator replaces the no-network view at once.
    EXPECT_TRUE(s->loading());
    EXPECT_NE(s->findChild<QWidget *>("loading"), nullptr);
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->notices().size(), 1u);
    EXPECT_NE(s->findChild<QWidget *>("notice0"), nullptr);
    // The old view must be gone from the widget tree and not just hidden, since findChild finds
    // hidden widgets as well.
    EXPECT_EQ(s->findChild<NoInternetDialog *>(), nullptr);
}

TEST_F(NoticeBoard, AFailedRequestSaysSo)
{
    // Two different failures have to end in the same message: an HTTP error page, and a
    // well-formed list whose title is a number, which the record parser rejects.
    for (const Reply &r : {Reply::html(500), Reply::json(Json::array({Json{{"title", 7}}}))}) {
        server.setReply("get_notice_board_data", r);
        // The second round opens a new board. open() removes the first one, so the pointer from
        // the round before must not be used again.
        NoticeboardScreen *s = open();
        ASSERT_TRUE(settled(s));
        auto *text = s->findChild<QLabel *>("errorText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), trevko::tr("api_catch_error_msg"));
        EXPECT_TRUE(s->notices().empty());
    }
}

// Both ways to reload are tried on one screen, so the request count goes from 1 to 2 to 3.
TEST_F(NoticeBoard, RefreshAndPullReloadFromAnEmptyList)
{
    server.setReply("get_notice_board_data",
                    Reply::json(Json::array({Json{{"id", 1}, {"title", "Price list changed"}, {"image_url", ""}}})));
    NoticeboardScreen *s = open();
    ASSERT_TRUE(settled(s));
    // The checks that follow run before the event loop gets another turn, so they see the state
    // the click itself left behind.
    QTest::mouseClick(s->findChild<QToolButton *>("refresh"), Qt::LeftButton);
    // Each load starts from an empty list.
    EXPECT_TRUE(s->notices().empty());
    EXPECT_FALSE(s->findChild<QToolButton *>("refresh")->isEnabled());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(server.requestsTo("get_notice_board_data").size(), 2u);
    EXPECT_EQ(s->notices().size(), 1u);

    // Pulled down past the top of the list.
    auto *list = s->findChild<QScrollArea *>("noticeList");
    ASSERT_NE(list, nullptr);
    // The drag goes from y = 5 to y = 140, which is 135 pixels down, starting near the top edge of
    // the viewport.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(200, 140));
    // The third request is awaited first. settled() alone could be true at once, from the load
    // before, if the pull had not started a new one yet.
    ASSERT_TRUE(waitForRequests("get_notice_board_data", 3));
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->notices().size(), 1u);
}

// Follows one picture through fetch, disk and second view, then the two ways to fail: content that
// cannot be shown, and addresses that may not be fetched.
TEST_F(NoticeBoard, PicturesComeFromTheCacheOnceSeenAndOnlyOverHttp)
{
    server.setReply("img_cached.png", Reply::raw(png(Qt::darkGreen), 200, "image/png"));
    {
        // The inner block destroys this view before the reply changes, so the later view cannot
        // share anything that lives in the first.
        NetworkImageView first(imageUrl("img_cached.png"), 10, 28);
        ASSERT_TRUE(testenv::waitUntil([&] { return first.state() != NetworkImageView::State::Loading; }));
        EXPECT_EQ(first.state(), NetworkImageView::State::Loaded);
    }
    EXPECT_FALSE(QDir(NetworkImageCache::cacheDir()).isEmpty());
    // The server has lost it since: the cached copy still shows.
    server.setReply("img_cached.png", Reply::html(500));
    NetworkImageView again(imageUrl("img_cached.png"), 10, 28);
    ASSERT_TRUE(testenv::waitUntil([&] { return again.state() != NetworkImageView::State::Loading; }));
    EXPECT_EQ(again.state(), NetworkImageView::State::Loaded);
    // The count covers both views: the second was served without asking the server, whose answer
    // by then was an error.
    EXPECT_EQ(server.requestsTo("img_cached.png").size(), 1u);

    // A picture that is not there, or no picture at all, shows the broken-image view.
    server.setReply("not_a_picture.png", Reply::raw("hello", 200, "image/png"));
    // The first name has no picture registered for it. The second answers 200 with an image
    // content type, but its body does not decode, so the header alone must not count as success.
    for (const QString &url : {imageUrl("missing.png"), imageUrl("not_a_picture.png")}) {
        NetworkImageView broken(url, 10, 28);
        ASSERT_TRUE(testenv::waitUntil([&] { return broken.state() != NetworkImageView::State::Loading; }));
        EXPECT_EQ(broken.state(), NetworkImageView::State::Failed) << url.toStdString();
    }
    // A server's text is never read as a local file.
    const QString local = testenv::dataDir() + "/local.png";
    // A real PNG is written, so that a Failed state below comes from refusing the address and not
    // from a file that cannot be decoded.
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(Qt::red));
    f.close();
    for (const QString &url : {QUrl::fromLocalFile(local).toString(), QString("qrc:/i18n/en.json"), QString("ftp://127.0.0.1/x.png")}) {
        // Tests the rule by itself; the view that follows shows that the loading path applies it
        // as well.
        EXPECT_FALSE(NetworkImageCache::isFetchable(QUrl(url))) << url.toStdString();
        NetworkImageView refused(url, 10, 28);
        ASSERT_TRUE(testenv::waitUntil([&] { return refused.state() != NetworkImageView::State::Loading; }));
        EXPECT_EQ(refused.state(), NetworkImageView::State::Failed) << url.toStdString();
    }
}

} // namespace

// A picture bigger than the size cap is not read whole (the same picture
// small is shown), and one that trickles in is dropped at the time cap.
TEST_F(NoticeBoard, APictureIsBoundedInSizeAndTime)
{
    // A real picture followed by 12 MiB the decoder would skip.
    QByteArray padded = png(Qt::darkBlue);
    // Taken before the padding is added, so left(pictureBytes) below gives back exactly the
    // original picture.
    const qsizetype pictureBytes = padded.size();
    padded += QByteArray(12 * 1024 * 1024, '\0');
    server.setReply("img_small.png", Reply::raw(padded.left(pictureBytes), 200, "image/png"));
    server.setReply("img_huge.png", Reply::raw(padded, 200, "image/png"));
    // The control case: the same picture without padding loads, so the refusal on the next step is
    // down to size alone.
    EXPECT_TRUE(testenv::run(NetworkImageCache::instance().load(QUrl(imageUrl("img_small.png")))).has_value());
    EXPECT_FALSE(testenv::run(NetworkImageCache::instance().load(QUrl(imageUrl("img_huge.png")))).has_value());

    // A server that sends one byte at a time, for ever.
    QTcpServer trickle;
    // No port is given, so the system picks a free one; serverPort() puts it into the address
    // further down.
    ASSERT_TRUE(trickle.listen(QHostAddress::LocalHost));
    // The sockets may be deleted while the timer still runs. QPointer turns null then, and the
    // drip skips them.
    QList<QPointer<QTcpSocket>> peers;
    QObject::connect(&trickle, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = trickle.nextPendingConnection()) {
            // The header promises 1,000,000 bytes, so the client has a reason to keep reading
            // after every single byte.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1000000\r\n\r\n");
            peers << s;
        }
    });
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (const QPointer<QTcpSocket> &s : peers)
            if (s && s->state() == QAbstractSocket::ConnectedState) s->write("x");
    });
    // One byte every 20 ms makes about 25 bytes in the 500 ms allowed. The full body would take
    // 20,000 seconds, and steady arrival means that a mere idle timeout would not end it.
    drip.start(20);
    // The size cap stays far above what can trickle in, so only the time cap can end this load.
    // These limits are shared, hence the reset after the wait.
    boundedFetch::setPictureLimits(boundedFetch::Limits{10 * 1024 * 1024, std::chrono::milliseconds(500)});
    const QUrl slow(QStringLiteral("http://127.0.0.1:%1/slow.png").arg(trickle.serverPort()));
    // The outer optional tells whether the load has ended, the inner one whether it gave a
    // picture. The expected end is an outer value that holds an empty inner one.
    std::optional<std::optional<QImage>> result;
    // The lambda captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine frame. Captures would sit in the temporary closure, which is gone after this
    // statement while the load is still suspended.
    auto task = [](QUrl url, std::optional<std::optional<QImage>> *out) -> QCoro::Task<void> {
        *out = co_await NetworkImageCache::instance().load(url);
    }(slow, &result);
    // The wait of 15 seconds is much longer than the 500 ms limit, so a slow machine does not fail
    // the test.
    const bool ended = testenv::waitUntil([&] { return result.has_value(); }, 15000);
    // Restored before the assertion, because a failed ASSERT returns at once and would leave the
    // short limit in force for later tests.
    boundedFetch::setPictureLimits(std::nullopt);
    ASSERT_TRUE(ended) << "a trickling picture held the load open";
    EXPECT_FALSE(result->has_value());
    // Shows that the loader did connect. Otherwise a refused connection would give the same empty
    // result and pass as a time limit.
    EXPECT_FALSE(peers.isEmpty());
}
