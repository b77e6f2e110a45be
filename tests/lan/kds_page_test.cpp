// The kitchen-display page in headless Chromium against the real server:
// it registers with the PIN and shows an order pushed to it.

#include "database/key_const.h"
#include "services/waiter_service.h"
#include "support/test_env.h"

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
