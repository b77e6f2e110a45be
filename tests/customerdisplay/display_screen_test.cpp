// The display screen offscreen: its views by message kind, the carousel
// from a real "get_ads" server, and the UPI QR code read back with zbarimg.

#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "screens/customer_display/ad_download.h"
#include "screens/customer_display/place_order_for_customer_screen.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Encodes an image of one plain colour in memory. PNG loses nothing, so the carousel test can
// compare a pixel with the exact colour it asked for.
QByteArray png(QColor color, QSize size = QSize(320, 240))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

Json line(const char *name, const char *qty, const char *price, Json extra = Json::object())
{
    Json o{{"dishid", "1"}, {"dishname", name}, {"qty", qty}, {"price", price}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// The discount argument is used only for discount_dialog and dropped for other methods. Wrapping
// method in a QByteArray compares the characters; comparing two char pointers would compare
// addresses.
QString cartMessage(const Json &lines, const Json &offers, const char *method = "broadcast", double discount = 0)
{
    Json m{{"method", method}, {"dishOrderList", lines}, {"offerItemList", offers},
           {"discItemList", Json::array()}, {"membershipOfferList", Json::array()}};
    if (QByteArray(method) == "discount_dialog") m["discount"] = discount;
    return QString::fromStdString(m.dump());
}

// Each test sets its server replies first and then calls open(), since the screen requests its
// advertisements as it starts. After that, messages go straight to the screen and the tests look
// its widgets up by object name.
class DisplayScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts are initialised once per process, while SetUp runs for each test, hence the
        // guard.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // The clock is installed before any screen exists and taken out after the screen is gone,
        // so a screen never lives across a change of clock.
        Clock::install(&clock);
        adDownload::setConsoleSink([](const QString &) {});
    }
    void TearDown() override
    {
        // The screen goes first, while the clock and console sink it was opened with are still in
        // place.
        screen.reset();
        adDownload::setConsoleSink({});
        Clock::install(nullptr);
    }
    // Shows a new screen and returns once its advertisement step is over, even if that brought no
    // images. Keys in extra add to or replace the default arguments. The new screen is built
    // before a previous one is released, so a test that opens several calls screen.reset() in
    // between.
    PlaceOrderForCustomerScreen &open(Json extra = Json::object())
    {
        Json args{{"args1", ""}, {"args2", "12"}, {"args3", "u-12"}, {"args4", "Shop"}, {"args5", "7"},
                  {"business", "business_test"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) args[it.key()] = it.value();
        screen = std::make_unique<PlaceOrderForCustomerScreen>(1, args);
        screen->resize(1280, 720);
        screen->show();
        EXPECT_TRUE(testenv::waitUntil([&] { return screen->adsDone(); }));
        return *screen;
    }
    // A missing label and a hidden one give the same marker, so a test can state that something is
    // not on show without knowing which way the screen removed it. isVisible() is also false when
    // a parent widget is hidden.
    QString text(const char *name) const
    {
        QLabel *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return l && l->isVisible() ? l->text() : QStringLiteral("<not shown>");
    }
    void shot(const QString &name)
    {
        // The condition never holds, so this waits its full 50 ms and gives pending layout and
        // painting time to finish before the picture is taken.
        testenv::waitUntil([] { return false; }, 50);
        screen->grab().save(QDir(testenv::outputDir()).filePath(name));
    }

    // Members are destroyed in reverse order, so the server and the clock, declared before the
    // screen, outlive it even if TearDown did not release it.
    FakeOutletServer server;
    ManualClock clock;
    std::unique_ptr<PlaceOrderForCustomerScreen> screen;
};

} // namespace

TEST_F(DisplayScreen, ViewsFollowTheMessageKind)
{
    // An empty list gives a screen without slides, which keeps this test to the right half.
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array()));
    open();
    EXPECT_EQ(screen->windowTitle(), "Welcome to Shop");
    EXPECT_EQ(text("displayBrand"), "Shop");
    EXPECT_EQ(text("welcomeText"), "Welcome");

    const Json tea = line("Tea", "2", "10.5", {{"tot_discount", "1.5"}, {"prenm", "Less sugar"}});
    const Json bun = line("Bun", "1", "0", {{"offer", R"({"type":"bogo"})"}});
    screen->takeMessage(cartMessage(Json::array({tea}), Json::array({bun})));
    EXPECT_EQ(text("totalItems"), "Total Items: 2");
    EXPECT_EQ(text("totalQty"), "Total Qty: 3");
    EXPECT_EQ(text("grandTotal"), "Grand Total: 19.50");
    // The line discount is already taken off the grand total (21.00 - 1.50), yet the discount row
    // stays away until a discount_dialog message arrives.
    EXPECT_EQ(text("discountRow"), "<not shown>");
    QWidget *card = screen->findChild<QWidget *>(QStringLiteral("cartCard0"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardTitle"))->text(), "Tea");
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardModifiers"))->text(), "Less sugar");
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardQty"))->text(), "QTY: 2");
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardSaving"))->text(), "Save: 1.50");
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("offerTile0")), nullptr);
    shot(QStringLiteral("display-cart.png"));

    screen->takeMessage(cartMessage(Json::array({tea}), Json::array({bun}), "discount_dialog", 1.5));
    // The dialog's 1.5 is the line discount again, so the row appears while the grand total stays
    // at 19.50; deducting it twice would give 18.00.
    EXPECT_EQ(text("discountRow"), "Discount: 1.50");
    EXPECT_EQ(text("grandTotal"), "Grand Total: 19.50");

    screen->takeMessage(R"({"method":"broadcast_order_complete","grand_total":"1250.5"})");
    // The screen formats the total that the model keeps as sent: "1250.5" is shown as 1250.50. The
    // message names no payment mode, so that line ends after its label.
    EXPECT_EQ(text("orderTotal"), "1250.50");
    EXPECT_EQ(text("orderThanks"), "Payment Mode: \nThank you for visiting");

    screen->takeMessage(R"({"method":"no_such_kind"})");
    // An unknown method gets a view of its own and the cart totals disappear with the old one. The
    // unreadable text after it must leave this same view standing.
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("blankView")), nullptr);
    EXPECT_EQ(text("grandTotal"), "<not shown>");

    // Text that is not a message leaves the screen as it was.
    screen->takeMessage(QStringLiteral("garbage"));
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("blankView")), nullptr);

    screen->takeMessage(R"({"method":""})");
    EXPECT_EQ(text("welcomeText"), "Welcome");
}

// Every amount the customer reads has the outlet's decimals, as the till
// shows it: the line price, the saving, the totals, the amount to pay.
TEST_F(DisplayScreen, AmountsCarryTheOutletsDecimals)
{
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array()));
    struct Case {
        const char *name;
        Json args;
        const char *price, *saving, *grand, *paid;
    };
    // Two portions at 50.4 less 1.5 make 99.3, shown with the decimals of each case. In "whole
    // numbers" the switch is on, but 50.4 has a fraction and so keeps its two decimals; the switch
    // acts only on whole amounts.
    const std::vector<Case> cases = {
        {"not given", Json::object(), "50.40", "Save: 1.50", "Grand Total: 99.30", "50.40"},
        {"two", Json{{"decimals", "2"}, {"no_decimal", "false"}}, "50.40", "Save: 1.50", "Grand Total: 99.30", "50.40"},
        {"three", Json{{"decimals", "3"}, {"no_decimal", "false"}}, "50.400", "Save: 1.500", "Grand Total: 99.300", "50.400"},
        {"whole numbers", Json{{"decimals", "2"}, {"no_decimal", "true"}}, "50.40", "Save: 1.50", "Grand Total: 99.30", "50.40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.args);
        const Json rice = line("Rice", "2", "50.4", {{"tot_discount", "1.5"}});
        screen->takeMessage(cartMessage(Json::array({rice}), Json::array()));
        QWidget *card = screen->findChild<QWidget *>(QStringLiteral("cartCard0"));
        ASSERT_NE(card, nullptr);
        // The card shows the price of one unit, 50.40, and not the 100.80 for the quantity of two.
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardPrice"))->text(), c.price);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardSaving"))->text(), c.saving);
        EXPECT_EQ(text("grandTotal"), c.grand);
        screen->takeMessage(R"({"method":"broadcast_order_complete","grand_total":"50.4"})");
        EXPECT_EQ(text("orderTotal"), c.paid);
        // Releases this screen before the next round opens one with other arguments, so two
        // screens never exist side by side.
        screen.reset();
    }
    // A saving finer than two decimals is shown as sent, not cut first.
    open(Json{{"decimals", "3"}, {"no_decimal", "false"}});
    // At three decimals 0.125 must stay 0.125; rounding to two decimals on the way would show
    // 0.130.
    screen->takeMessage(cartMessage(Json::array({line("Salt", "1", "2.5", {{"tot_discount", "0.125"}})}), Json::array()));
    QWidget *salt = screen->findChild<QWidget *>(QStringLiteral("cartCard0"));
    ASSERT_NE(salt, nullptr);
    EXPECT_EQ(salt->findChild<QLabel *>(QStringLiteral("cardSaving"))->text(), "Save: 0.125");
    screen.reset();
    // A whole amount with the switch on shows no decimals.
    open(Json{{"decimals", "2"}, {"no_decimal", "true"}});
    screen->takeMessage(R"({"method":"broadcast_order_complete","grand_total":"120.00"})");
    EXPECT_EQ(text("orderTotal"), "120");
}

TEST_F(DisplayScreen, ALongerCartScrollsToItsLastLine)
{
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array()));
    open();
    Json lines = Json::array();
    // Thirty cards are meant to be taller than the 720 pixel window, so that the list has
    // something to scroll.
    for (int i = 0; i < 30; ++i) lines.push_back(line("Tea", "1", "1"));
    screen->takeMessage(cartMessage(lines, Json::array()));
    auto *area = screen->findChild<QScrollArea *>(QStringLiteral("cartList"));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] {
        QScrollBar *bar = area->verticalScrollBar();
        // maximum() > 0 proves that the list really overflows; without it, a bar at 0 of 0 would
        // pass as scrolled to the end. The test polls because the range is known only after the
        // new cards have been laid out.
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }));
}

TEST_F(DisplayScreen, CarouselShowsTheServersImagesAndKeepsAFailingSlide)
{
    // Two addresses give images and the third a 404. nullopt passes the get_ads request on to the
    // reply set below, which needs the running server's base address to build its links.
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<FakeOutletServer::Reply> {
        if (r.target.endsWith("/red.png")) return FakeOutletServer::Reply::raw(png(QColor("#C62828")), 200, "image/png");
        if (r.target.endsWith("/blue.png")) return FakeOutletServer::Reply::raw(png(QColor("#1565C0")), 200, "image/png");
        if (r.target.endsWith("/gone.png")) return FakeOutletServer::Reply::html(404);
        return std::nullopt;
    });
    const QString base = server.baseUrl() + QStringLiteral("dashboard/ads/");
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array(
                                   {ss(base + "red.png"), ss(base + "blue.png"), ss(base + "gone.png")})));
    open();
    AdCarousel *c = screen->carousel();
    // The address that fails still counts as a slide: three addresses are kept although only the
    // first two images load.
    EXPECT_EQ(c->addresses().size(), 3);
    ASSERT_TRUE(testenv::waitUntil([&] { return c->imageLoaded(0) && c->imageLoaded(1); }));
    EXPECT_FALSE(c->imageLoaded(2));
    // The request carried the display arguments.
    const auto reqs = server.requestsTo("get_ads");
    // Exactly one request is expected, so a screen that asked for its advertisements again would
    // fail here.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].field("rest_unique_id"), "u-12");
    EXPECT_EQ(reqs[0].field("restaurant_id"), "12");
    EXPECT_EQ(reqs[0].header("brand-id"), "7");
    // Two images stored, the 404 one not.
    EXPECT_EQ(QDir(testenv::appDataDir() + QStringLiteral("/AdImg")).entryList(QDir::Files).size(), 2);

    const QImage first = c->grab().toImage();
    // The middle of the carousel is read before the first advance, so it must be the red image,
    // first in the server's list.
    EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2), QColor("#C62828"));
    shot(QStringLiteral("display-carousel.png"));
    // Advance slides over, and wraps from the last to the first.
    for (int i = 1; i <= 3; ++i) {
        c->advance();
        // Each slide has to arrive before the next advance. The expected positions are 1, 2 and
        // then 0, so the failing third slide is visited like the others and the step after it
        // wraps round.
        ASSERT_TRUE(testenv::waitUntil([&] { return c->current() == i % 3; }, 3000));
    }
    EXPECT_EQ(c->current(), 0);
}

// The reply is an object where a list is expected. open() still has to return, which shows that
// the advertisement step ends on such a reply instead of leaving the screen waiting.
TEST_F(DisplayScreen, AdsReplyThatIsNotAnArrayLeavesTheLeftHalfEmpty)
{
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json{{"success", 0}}));
    open();
    EXPECT_TRUE(screen->carousel()->addresses().isEmpty());
    EXPECT_TRUE(screen->model().adImages.isEmpty());
}

TEST_F(DisplayScreen, UpiQrCodeReadsBackAsTheEncodedLink)
{
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array()));
    open();
    const Json pay{{"method", "payment_dialog"}, {"upiId", "shop@bank"}, {"upiPM", "5"}, {"grand_total", "250.0"},
                   {"payment", Json{{"payment_type_id", "5"}, {"type", "UPI"}, {"is_rounding", "0"}}}};
    screen->takeMessage(QString::fromStdString(pay.dump()));
    EXPECT_EQ(text("payBrand"), "Shop");
    // The customer reads 250.00 in the outlet's form, while the link inside the code keeps the
    // amount as sent, 250.0.
    EXPECT_EQ(text("payAmount"), "Amount: 250.00");
    EXPECT_EQ(text("payUpiId"), "shop@bank");
    QLabel *qr = screen->findChild<QLabel *>(QStringLiteral("upiQr"));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->size(), QSize(300, 300));
    const QString file = QDir(testenv::outputDir()).filePath(QStringLiteral("display-upi-qr.png"));
    // This must use the same name as file above: zbarimg reads the picture of the whole window, so
    // the code is tested as the customer's phone would see it, in its place on the screen.
    shot(QStringLiteral("display-upi-qr.png"));

    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "zbarimg is not installed (scripts/install-deps)";
    QProcess z;
    // --raw prints the content without the code type in front, and -q leaves out the summary, so
    // after trimming the newline the output is just the link.
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    ASSERT_TRUE(z.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(z.readAllStandardOutput()).trimmed(), "upi://pay?pa=shop@bank&pn=Shop&am=250.0&cu=INR");
}
