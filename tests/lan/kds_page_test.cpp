// The kitchen-display page in headless Chromium against the real server:
// it registers with the PIN and shows an order pushed to it.

#include "database/key_const.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(KdsPage, RegistersWithThePinAndShowsAPushedOrder)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is not installed";
    KeyConst::saveString("rest_id", QStringLiteral("204"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
    KeyConst::saveString("captain_port", QStringLiteral("0"));
    KeyConst::saveString("web_kds_pin", QStringLiteral("2468"));
    auto svc = std::make_unique<WaiterService>();
    svc->initState(true);
    ASSERT_TRUE(svc->running);

    // Push an order the moment the page has registered.
    bool pushed = false;
    QObject::connect(svc.get(), &WaiterService::changed, svc.get(), [&] {
        if (pushed) return;
        for (const Waiter &w : svc->waiters()) {
            if (w.fullname && w.fullname->contains(QLatin1String("Browser"))) {
                pushed = true;
                svc->publish(QStringLiteral(
                    R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-777","token":"12","display_token":"","order_id":3})"));
            }
        }
    });

    // Headless Chromium dumps the page when its virtual time runs out, which
    // does not wait for WebSocket messages still on their way on a loaded
    // machine: a page that registered but was dumped before the push landed
    // gets another try with a fresh browser (the server pushes again).
    QString dom;
    bool registered = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        pushed = false;
        QTemporaryDir profile;
        ASSERT_TRUE(profile.isValid());
        QProcess p;
        p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                           QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                           QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
                           QStringLiteral("--virtual-time-budget=4000"), QStringLiteral("--dump-dom"),
                           QStringLiteral("http://127.0.0.1:%1/?pin=2468").arg(svc->boundPort())});
        ASSERT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000));
        dom = QString::fromUtf8(p.readAllStandardOutput());
        registered = registered || pushed;
        if (pushed && dom.contains("#R-777")) break;
    }
    EXPECT_TRUE(registered) << "the page never registered";
    EXPECT_TRUE(dom.contains("#R-777")) << dom.toStdString();
    EXPECT_TRUE(dom.contains(">connected<")) << dom.toStdString();
}

// A counter that tries its sale again gets the stored answer again; the
// kitchen page shows the order once.
TEST(KdsPage, ARetriedSaleIsShownOnce)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is not installed";
    KeyConst::saveString("rest_id", QStringLiteral("204"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
    KeyConst::saveString("brand_id", QStringLiteral("5"));
    KeyConst::saveString("captain_port", QStringLiteral("0"));
    KeyConst::saveString("web_kds_pin", QStringLiteral("2468"));
    KeyConst::saveString("waiterid", QStringLiteral("101"));
    auto svc = std::make_unique<WaiterService>();
    svc->initState(true);
    ASSERT_TRUE(svc->running);
    lantest::Peer counter(svc->boundPort());
    counter.send(lantest::registration("counter-1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return counter.find("connection").has_value(); }));

    // The sale goes when the page has registered, and again once its answer came.
    const Json sale = lantest::saleMessage("kds-retry", true);
    int answers = 0;
    bool sent = false;
    QString orderNo;
    QObject::connect(&counter.ws, &QWebSocket::textMessageReceived, &counter.ws, [&](const QString &t) {
        const Json j = Json::parse(t.toStdString(), nullptr, false);
        if (!j.is_object() || j.value("key", "") != "retailSaleResult" || j.value("client_uid", "") != "kds-retry") return;
        orderNo = QString::fromStdString(j.value("order_no", ""));
        if (++answers == 1) counter.send(sale);
    });
    QObject::connect(svc.get(), &WaiterService::changed, svc.get(), [&] {
        if (sent) return;
        for (const Waiter &w : svc->waiters()) {
            if (w.fullname && w.fullname->contains(QLatin1String("Browser"))) {
                sent = true;
                counter.send(sale);
            }
        }
    });

    QString dom;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTemporaryDir profile;
        ASSERT_TRUE(profile.isValid());
        QProcess p;
        p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                           QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                           QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
                           QStringLiteral("--virtual-time-budget=4000"), QStringLiteral("--dump-dom"),
                           QStringLiteral("http://127.0.0.1:%1/?pin=2468").arg(svc->boundPort())});
        ASSERT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000));
        dom = QString::fromUtf8(p.readAllStandardOutput());
        // Both answers reached the page before it was dumped: a fresh
        // browser and a fresh sale otherwise.
        if (answers >= 2 && !orderNo.isEmpty() && dom.contains(QLatin1Char('#') + orderNo)) break;
        sent = false;
        answers = 0;
    }
    ASSERT_GE(answers, 2) << "the retry was never answered";
    ASSERT_FALSE(orderNo.isEmpty());
    EXPECT_EQ(dom.count(QStringLiteral("<h3>#") + orderNo + QStringLiteral("</h3>")), 1) << dom.toStdString();
    EXPECT_EQ(svc->retailResults().size(), 1u);
}
