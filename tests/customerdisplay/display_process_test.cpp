// The built program started as the customer display by the real
// multi-window layer: it fetches its advertisements from a fake outlet
// server on 127.0.0.1 and shows what each message kind asks for. What it
// shows is read from the console line it writes after each message.

#include "model/record_rules.h"
#include "platform/multi_window.h"
#include "support/fake_outlet_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Path of the program to start, taken from the environment. It is empty when the variable is not
// set, which the test turns into a clear failure before anything is started.
QString hostBinary() { return qEnvironmentVariable("VELNA_HOST_BINARY"); }

// The same cart serves both methods: 2 x 10.5 = 21.00 less 1.5 gives 19.50, and the free bun
// raises the counts to 2 items and a quantity of 3. Only the discount dialog passes a discount,
// and its 1.5 equals the line discount already in the cart.
QString cart(const char *method, std::optional<double> discount)
{
    Json m{{"method", method},
           {"dishOrderList", Json::array({Json{{"dishid", "1"}, {"dishname", "Tea"}, {"qty", "2"}, {"price", "10.5"},
                                               {"tot_discount", "1.5"}, {"isnew", true}}})},
           {"offerItemList", Json::array({Json{{"dishid", "2"}, {"dishname", "Bun"}, {"qty", "1"}, {"price", "0"},
                                               {"offer", R"({"type":"bogo"})"}}})},
           {"discItemList", Json::array({"1"})},
           {"membershipOfferList", Json::array({Json::object()})}};
    if (discount) m["discount"] = *discount;
    return QString::fromStdString(m.dump());
}

} // namespace

TEST(DisplayProcess, ShowsEachMessageKindSentThroughTheLayer)
{
    ASSERT_FALSE(hostBinary().isEmpty()) << "VELNA_HOST_BINARY is not set (run through ctest)";
    // The server has to be running and installed as the API base before the window is created,
    // because the program asks for its advertisements at start-up.
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Only the image address is answered here; nullopt leaves other requests, such as get_ads, to
    // the replies set with setReply.
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<FakeOutletServer::Reply> {
        if (r.target.endsWith("/ads/green.png")) return FakeOutletServer::Reply::raw(bytes, 200, "image/png");
        return std::nullopt;
    });
    server.setReply("get_ads", FakeOutletServer::Reply::json(Json::array({ss(server.baseUrl() + "dashboard/ads/green.png")})));

    // The program itself, its console kept in a file of the test's.
    const QString log = testenv::dataDir() + QStringLiteral("/display.log");
    const QString wrapper = testenv::dataDir() + QStringLiteral("/display.sh");
    {
        QFile f(wrapper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // exec puts the program in the shell's place, so the process the layer started is the
        // display itself and not a shell around it. "$@" hands on the layer's arguments unchanged,
        // and both output streams end up in the log.
        f.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" >'%2' 2>&1\n").arg(hostBinary(), log).toUtf8());
        f.close();
        // The layer runs this file as a program, so the owner needs the execute bit, which a newly
        // written file does not normally have.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // Reads the log afresh on each call and gives an empty text while the file does not exist yet,
    // so the waits below can poll it from the start.
    auto console = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Other output shares the log, so only lines with the display's own prefix count, and the
    // newest of them tells what is on show now.
    auto lastShown = [&] {
        const QStringList lines = console().split(QLatin1Char('\n')).filter(QStringLiteral("customer display: "));
        return lines.isEmpty() ? QString() : lines.last();
    };

    ProcessMultiWindow layer(wrapper);
    // These values come back in the advertisement request: args3 as rest_unique_id, args2 as
    // restaurant_id and args5 as the brand-id header.
    const Json args{{"args1", "7"}, {"args2", "12"}, {"args3", "u-12"}, {"args4", "Corner Shop"}, {"args5", "b1"},
                    {"business", "business_test"}};
    const auto id = testenv::run(layer.createWindow(QString::fromStdString(args.dump())));
    ASSERT_TRUE(id.has_value());

    // Start-up: the advertisement request with the display arguments, and
    // the image stored in the advertisement folder.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_ads").empty(); }, 30000)) << console().toStdString();
    const auto ads = server.requestsTo("get_ads");
    EXPECT_EQ(ads[0].field("rest_unique_id"), "u-12");
    EXPECT_EQ(ads[0].field("restaurant_id"), "12");
    EXPECT_EQ(ads[0].header("brand-id"), "b1");
    const QDir adFolder(testenv::appDataDir() + QStringLiteral("/AdImg"));
    ASSERT_TRUE(testenv::waitUntil([&] { return adFolder.entryList(QDir::Files).size() == 1; }, 30000));
    EXPECT_TRUE(adFolder.entryList(QDir::Files).at(0).endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(console().contains(QStringLiteral("here----customer screen")));

    struct Step {
        QString message;
        QString shown;
    };
    // The order matters: payment and order-complete messages carry no lines, so their expected
    // counts and totals come from the cart sent before them. The first three texts end in a space
    // after "amount", as no amount has been sent yet, and the comparison is exact.
    const Step steps[] = {
        {R"({"method":""})", R"(customer display: "" items 0 qty 0 discount 0.00 total 0.00 amount )"},
        {cart("broadcast", std::nullopt), R"(customer display: "broadcast" items 2 qty 3 discount 1.50 total 19.50 amount )"},
        {cart("discount_dialog", 1.5), R"(customer display: "discount_dialog" items 2 qty 3 discount 1.50 total 19.50 amount )"},
        {QString::fromStdString(Json{{"method", "payment_dialog"}, {"upiId", "corner@upi"}, {"upiPM", "4"}, {"grand_total", "19.5"},
                                     {"payment", Json{{"payment_type_id", "4"}, {"type", "UPI"}}}}
                                    .dump()),
         R"(customer display: "payment_dialog" items 2 qty 3 discount 1.50 total 19.50 amount 19.5)"},
        {R"({"method":"broadcast_order_complete","grand_total":"1250.5"})",
         R"(customer display: "broadcast_order_complete" items 2 qty 3 discount 1.50 total 19.50 amount 1250.5)"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message.toStdString());
        ASSERT_TRUE(testenv::run(layer.sendMessage(*id, s.message), 30000));
        // The window answers once its handler has run: its line is written.
        EXPECT_TRUE(testenv::waitUntil([&] { return lastShown() == s.shown; }, 5000)) << lastShown().toStdString();
    }
    // A message it cannot read changes nothing and is still taken.
    ASSERT_TRUE(testenv::run(layer.sendMessage(*id, QStringLiteral("{broken")), 30000));
    // The last step's line must still be the newest one, so neither the method nor the amount
    // 1250.5 was lost to the broken text. The window must also still be listed afterwards.
    EXPECT_EQ(lastShown(), steps[4].shown);
    EXPECT_EQ(layer.subWindowIds(), QList<int>{*id});
}
