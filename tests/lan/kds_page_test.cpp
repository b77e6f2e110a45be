// The kitchen-display page in headless Chromium against the real server:
// it registers with the PIN and shows an order pushed to it.

#include "database/key_const.h"
#include "helper/clock.h"
#include "services/waiter_service.h"
#include "support/test_env.h"
#include "lan_support.h"
#include "raw_peer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A page in headless Chromium read through its DevTools connection: what it
// shows is asked while it runs, after what it was sent has come.
class LivePage {
public:
    bool open(const QString &chromium, const QString &url)
    {
        if (!m_profile.isValid()) return false;
        m_browser.setProcessChannelMode(QProcess::MergedChannels);
        m_browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                   QStringLiteral("--remote-debugging-address=127.0.0.1"),
                                   QStringLiteral("--remote-debugging-port=0"),
                                   QStringLiteral("--user-data-dir=") + m_profile.path(), url});
        // The browser names its DevTools port in a file of its profile.
        const QString portFile = m_profile.path() + QStringLiteral("/DevToolsActivePort");
        QString port;
        if (!testenv::waitUntil(
                [&] {
                    QFile f(portFile);
                    if (!f.open(QIODevice::ReadOnly)) return false;
                    port = QString::fromUtf8(f.readLine()).trimmed();
                    return !port.isEmpty();
                },
                60000))
            return false;
        // The page's own target.
        QString target;
        QNetworkAccessManager net;
        if (!testenv::waitUntil(
                [&] {
                    QNetworkReply *r = net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
                    if (!testenv::waitUntil([&] { return r->isFinished(); }, 10000)) return false;
                    const Json list = Json::parse(r->readAll().toStdString(), nullptr, false);
                    r->deleteLater();
                    if (!list.is_array()) return false;
                    for (const Json &t : list)
                        if (t.value("type", "") == "page" && t.value("url", "").find("pin=") != std::string::npos)
                            target = QString::fromStdString(t.value("webSocketDebuggerUrl", ""));
                    return !target.isEmpty();
                },
                30000))
            return false;
        QObject::connect(&m_devtools, &QWebSocket::textMessageReceived, [this](const QString &t) {
            const Json j = Json::parse(t.toStdString(), nullptr, false);
            if (j.is_object() && j.value("id", 0) == m_asked) {
                const Json &v = j["result"]["result"]["value"];
                m_answer = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
                m_answered = true;
            }
        });
        m_devtools.open(QUrl(target));
        return testenv::waitUntil([&] { return m_devtools.state() == QAbstractSocket::ConnectedState; }, 30000);
    }
    // The text of a script run in the page ("" when it gave none).
    QString eval(const QString &script)
    {
        m_answered = false;
        ++m_asked;
        m_devtools.sendTextMessage(QString::fromStdString(
            Json{{"id", m_asked}, {"method", "Runtime.evaluate"}, {"params", {{"expression", script.toStdString()}}}}.dump()));
        testenv::waitUntil([&] { return m_answered; }, 10000);
        return m_answer;
    }
    ~LivePage()
    {
        m_devtools.close();
        m_browser.kill();
        m_browser.waitForFinished(10000);
    }

private:
    QTemporaryDir m_profile;
    QProcess m_browser;
    QWebSocket m_devtools;
    int m_asked = 0;
    bool m_answered = false;
    QString m_answer;
};

// A master of outlet 204 with the kitchen PIN 2468, on `port` (0: any).
std::unique_ptr<WaiterService> kdsMaster(quint16 port = 0)
{
    KeyConst::saveString("rest_id", QStringLiteral("204"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
    KeyConst::saveString("captain_port", QString::number(port));
    KeyConst::saveString("web_kds_pin", QStringLiteral("2468"));
    auto svc = std::make_unique<WaiterService>();
    svc->initState(true);
    return svc;
}

// The page of the master in headless Chromium; none when it cannot be opened.
std::unique_ptr<LivePage> openPageOf(const WaiterService &svc)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    EXPECT_FALSE(chromium.isEmpty()) << "chromium is not installed";
    auto page = std::make_unique<LivePage>();
    if (chromium.isEmpty() || !page->open(chromium, QStringLiteral("http://127.0.0.1:%1/?pin=2468").arg(svc.boundPort())))
        return nullptr;
    return page;
}

const QString kStatus = QStringLiteral("document.getElementById('status').textContent");
const QString kShown = QStringLiteral("Array.from(document.querySelectorAll('#orders h3')).map(h => h.textContent).join(' ')");

// The master stopped, seen gone by the page, and started again on its port.
std::unique_ptr<WaiterService> restart(std::unique_ptr<WaiterService> svc, LivePage &page)
{
    const quint16 port = svc->boundPort();
    svc->closeSocket();
    EXPECT_TRUE(testenv::waitUntil([&] { return page.eval(kStatus) != "connected"; }, 30000));
    svc.reset();
    auto again = kdsMaster(port);
    EXPECT_EQ(again->boundPort(), port);
    return again;
}


using StrangerPeer = lantest::RawPeer;
} // namespace

TEST(KdsPage, RegistersWithThePinAndShowsAPushedOrder)
{
    auto svc = kdsMaster();
    ASSERT_TRUE(svc->running);

    // The page is read while it runs: its PIN is checked off the master's
    // UI thread, so its answer comes after a while of its own.
    const std::unique_ptr<LivePage> page = openPageOf(*svc);
    ASSERT_TRUE(page);
    const auto registered = [&] {
        for (const Waiter &w : svc->waiters())
            if (w.fullname && w.fullname->contains(QLatin1String("Browser"))) return true;
        return false;
    };
    ASSERT_TRUE(testenv::waitUntil(registered, 30000)) << "the page never registered";
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000)) << page->eval(kStatus).toStdString();
    svc->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-777","token":"12","display_token":"","order_id":3})"));
    EXPECT_TRUE(testenv::waitUntil([&] { return page->eval(kShown).contains(QStringLiteral("#R-777")); }, 30000))
        << page->eval(kShown).toStdString();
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

    LivePage page;
    ASSERT_TRUE(page.open(chromium, QStringLiteral("http://127.0.0.1:%1/?pin=2468").arg(svc->boundPort())));
    ASSERT_TRUE(testenv::waitUntil([&] { return page.eval(QStringLiteral("document.getElementById('status').textContent")) == "connected"; }, 30000));

    // The sale, and the same sale again once its answer came.
    const Json sale = lantest::saleMessage("kds-retry", true);
    int answers = 0;
    QString orderNo;
    QObject::connect(&counter.ws, &QWebSocket::textMessageReceived, &counter.ws, [&](const QString &t) {
        const Json j = Json::parse(t.toStdString(), nullptr, false);
        if (!j.is_object() || j.value("key", "") != "retailSaleResult" || j.value("client_uid", "") != "kds-retry") return;
        orderNo = QString::fromStdString(j.value("order_no", ""));
        if (++answers == 1) counter.send(sale);
    });
    counter.send(sale);
    ASSERT_TRUE(testenv::waitUntil([&] { return answers >= 2; }, 30000)) << "the retry was never answered";
    ASSERT_FALSE(orderNo.isEmpty());
    // Pushed after both answers: once the page shows it, it has had them.
    svc->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-777","token":"12","display_token":"","order_id":999})"));
    const QString shown = QStringLiteral("Array.from(document.querySelectorAll('#orders h3')).map(h => h.textContent + ' ').join('')");
    ASSERT_TRUE(testenv::waitUntil([&] { return page.eval(shown).contains(QStringLiteral("#R-777")); }, 30000))
        << page.eval(shown).toStdString();
    EXPECT_EQ(page.eval(shown).count(QLatin1Char('#') + orderNo + QLatin1Char(' ')), 1) << page.eval(shown).toStdString();
    EXPECT_EQ(svc->retailResults().size(), 1u);
}

// The master stops and starts again on its port: the page connects again by
// itself and shows what the restarted master sends.
TEST(KdsPage, ConnectsAgainAfterTheMasterRestarts)
{
    auto svc = kdsMaster();
    ASSERT_TRUE(svc->running);

    const std::unique_ptr<LivePage> page = openPageOf(*svc);
    ASSERT_TRUE(page);
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000));

    auto restarted = restart(std::move(svc), *page);
    ASSERT_TRUE(restarted->running);
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000)) << page->eval(kStatus).toStdString();
    restarted->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-888","token":"13","display_token":"","order_id":4})"));
    EXPECT_TRUE(testenv::waitUntil([&] { return page->eval(kShown).contains(QStringLiteral("#R-888")); }, 30000))
        << page->eval(kShown).toStdString();
}

// A refusal meant for another device (the one a master that sent refusals
// to all broadcast, naming no address) leaves the page as it was: it shows
// what follows and connects again after the master restarts.
TEST(KdsPage, ARefusalOfAnotherDeviceDoesNotStopThePage)
{
    auto svc = kdsMaster();
    ASSERT_TRUE(svc->running);
    const std::unique_ptr<LivePage> page = openPageOf(*svc);
    ASSERT_TRUE(page);
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000));

    // A stranger's registration for another outlet, naming no address.
    lantest::Peer stranger(svc->boundPort());
    Json wrong = lantest::registration("stranger", "999");
    wrong.erase("user_ip");
    stranger.send(wrong);
    ASSERT_TRUE(testenv::waitUntil([&] { return stranger.closed; }));
    // Refusals addressed to no one and to another device, then an order:
    // once the page shows the order it has had both.
    svc->publish(QStringLiteral(R"({"key":"connection","success":"0","msg":"Not allow to connect"})"));
    svc->publish(QStringLiteral(R"({"key":"connection","success":"0","msg":"Invalid PIN","client_ip":"kds_other"})"));
    svc->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-555","token":"11","display_token":"","order_id":5})"));
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kShown).contains(QStringLiteral("#R-555")); }, 30000))
        << page->eval(kShown).toStdString();
    EXPECT_EQ(page->eval(kStatus), "connected");

    auto restarted = restart(std::move(svc), *page);
    ASSERT_TRUE(restarted->running);
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000)) << page->eval(kStatus).toStdString();
    restarted->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-101-1","token":"13","display_token":"","order_id":6})"));
    EXPECT_TRUE(testenv::waitUntil([&] { return page->eval(kShown).contains(QStringLiteral("#R-101-1")); }, 30000))
        << page->eval(kShown).toStdString();
}

// A stranger with no PIN sends ten wrong ones from five addresses just as
// the master comes back up: the whole master is locked for a minute. The
// kitchen page with the right PIN is turned away meanwhile, but once the
// minute is over it is connected again by itself and shows the next order
// (a lock that passes is no refusal of the page's own PIN).
TEST(KdsPage, APageTurnedAwayByAStrangersGuessesConnectsOnceTheLockIsOver)
{
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 0))};
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    struct Uninstall {
        ~Uninstall() { Clock::install(nullptr); }
    } uninstall;
    auto svc = kdsMaster();
    ASSERT_TRUE(svc->running);
    const std::unique_ptr<LivePage> page = openPageOf(*svc);
    ASSERT_TRUE(page);
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 30000));

    const quint16 port = svc->boundPort();
    svc->closeSocket();
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) != "connected"; }, 30000));
    svc.reset();
    auto restarted = kdsMaster(port);
    ASSERT_TRUE(restarted->running);
    int refusedGuesses = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string from = "127.0.3." + std::to_string(2 + i / 2);
        StrangerPeer p(port, from.c_str(), false);
        if (!p.registerFor(lantest::displayRegistration("guess-" + std::to_string(i), "90" + std::to_string(10 + i))))
            continue;
        if (testenv::waitUntil([&] { return p.find("connection").has_value(); })) ++refusedGuesses;
    }
    ASSERT_EQ(refusedGuesses, 10) << "guesses answered: expected 10, got " << refusedGuesses;
    // The page comes in during the lock and is turned away.
    ASSERT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "refused"; }, 30000))
        << page->eval(kStatus).toStdString();
    clock.advance(std::chrono::seconds(61));
    Clock::install(nullptr);
    EXPECT_TRUE(testenv::waitUntil([&] { return page->eval(kStatus) == "connected"; }, 20000))
        << "page status a minute after the lock: expected connected, got " << page->eval(kStatus).toStdString();
    restarted->publish(QStringLiteral(
        R"({"key":"retailSaleResult","success":"1","client_uid":"x","order_no":"R-101-7","token":"17","display_token":"","order_id":7})"));
    EXPECT_TRUE(testenv::waitUntil([&] { return page->eval(kShown).contains(QStringLiteral("#R-101-7")); }, 10000))
        << "orders shown: expected #R-101-7, got '" << page->eval(kShown).toStdString() << "'";
}
