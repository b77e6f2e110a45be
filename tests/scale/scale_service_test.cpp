// The serial-port scale service against real pty pairs.

#include "helper/clock.h"
#include "database/key_const.h"
#include "scale_fixture.h"
#include "scale/hardware_manager.h"
#include "scale/weight_scale_service.h"

#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

struct Weights {
    std::vector<double> kg;
    std::vector<bool> unit;
};

Weights *listen(WeightScaleService &svc, QObject *ctx, Weights *into)
{
    QObject::connect(&svc, &WeightScaleService::weightStream, ctx, [into](double kg, bool unit) {
        into->kg.push_back(kg);
        into->unit.push_back(unit);
    });
    return into;
}

QCoro::Task<void> storeDetect(WeightScaleService *svc, std::optional<std::optional<QString>> *out)
{
    *out = co_await svc->detectScaleFast();
}

class ScaleService : public ::testing::Test {
protected:
    void SetUp() override { SerialPortList::install(&list); }
    void TearDown() override
    {
        testenv::run(svc.disconnect());
        SerialPortList::install(nullptr);
        Clock::install(nullptr);
    }
    FixedPortList list;
    WeightScaleService svc;
    QObject ctx;
};

} // namespace

TEST(ScaleParse, LinesToKilograms)
{
    struct Case {
        const char *line;
        std::optional<double> kg;
        bool unit;
    };
    const Case cases[] = {
        {"1.250kg", 1.25, true},
        {"1.250 KG", 1.25, true},
        {"ST,GS,+001.250kg", 1.25, true},
        {"1250 g", 1.25, true},
        {"1250G", 1.25, true},
        {"1250 gr", 1.25, true},
        {"ST,GS,+0012.34", 12.34, false}, // GS is no gram unit
        {"NET 0.500", 0.5, false},
        {"12 kg 500 g", 12.0, true},
        {"-0.020kg", -0.02, true},
        {"  10.5  ", 10.5, false},
        // a comma between digits is the decimal separator when no point is present
        {"1,250kg", 1.25, true},
        {"ST,GS,+001,250kg", 1.25, true},
        {"1,250", 1.25, false},
        {"1250,5 g", 1.2505, true},
        // a scale set to pounds or ounces (1 lb = 0.45359237 kg, 16 oz to the pound)
        {"1.000 lb", 0.45359237, true},
        {"2.5lbs", 1.133980925, true},
        {"ST,GS,+002.500lb", 1.133980925, true},
        {"8 oz", 0.226796185, true},
        {"16.0OZ", 0.45359237, true},
        // a piece count is no weight (the plug-in's "port failed" text)
        {"1.000 Pic", std::nullopt, false},
        {"TARE", std::nullopt, false},
        {"---", std::nullopt, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = WeightScaleService::parseReading(QString::fromUtf8(c.line));
        ASSERT_EQ(r.has_value(), c.kg.has_value());
        EXPECT_EQ(WeightScaleService::parseLine(QString::fromUtf8(c.line)).has_value(), c.kg.has_value());
        if (r) {
            EXPECT_NEAR(r->kg, *c.kg, 1e-12);
            EXPECT_EQ(r->unitGiven, c.unit);
        }
    }
}

TEST(ScaleParse, FeedCutsLinesAcrossChunks)
{
    WeightScaleService svc;
    EXPECT_TRUE(svc.feed("1.2").empty());
    EXPECT_EQ(svc.lineBuffer(), "1.2");
    EXPECT_EQ(svc.feed("50\r\n"), std::vector<double>{1.25});
    EXPECT_EQ(svc.lineBuffer(), "");
    // a run of line ends is one separator; the unfinished line stays buffered
    EXPECT_EQ(svc.feed("1.000\r\n\r\n2.000\n3."), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(svc.lineBuffer(), "3.");
    // a leading line end ends the buffered line, no empty line is parsed
    EXPECT_EQ(svc.feed("5\nTARE\n"), std::vector<double>{3.5});
}

TEST(ScaleParse, LineBufferIsBounded)
{
    WeightScaleService svc;
    const QString noise(4000, 'x');
    EXPECT_TRUE(svc.feed(noise).empty());
    EXPECT_EQ(svc.lineBuffer().size(), 4000);
    EXPECT_TRUE(svc.feed(QString(96, 'y') + "1").empty()); // 4097 characters
    EXPECT_EQ(svc.lineBuffer().size(), 512);
    EXPECT_TRUE(svc.lineBuffer().endsWith("yy1"));
    // the cut buffer still completes its line
    EXPECT_EQ(svc.feed("\n"), std::vector<double>{1.0});
    EXPECT_EQ(svc.lineBuffer(), "");
}

TEST(ScaleConfig, LineSettingsFromTheStoredSetting)
{
    struct Case {
        const char *stored; // nullptr: never stored
        SerialLineSettings want;
    };
    const Case cases[] = {
        {nullptr, {9600, 8, 1, 0}},
        {R"({"baud":"4800","parity":2})", {4800, 8, 1, 2}},
        {R"({"baud":19200,"bits":7,"stop":2,"parity":"1"})", {19200, 7, 2, 1}},
        {R"({"baud":"fast","bits":7})", {9600, 8, 1, 0}},   // reading stops at the bad member
        {R"({"baud":2400,"bits":7.5,"stop":2})", {2400, 8, 1, 0}},
        {R"({"baud":null,"bits":7})", {9600, 7, 1, 0}},
        {"not json", {9600, 8, 1, 0}},
        {"[4800]", {9600, 8, 1, 0}},
    };
    WeightScaleService svc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<unset>");
        KeyConst::saveString("weigh_scale_cfg", c.stored ? std::optional<QString>(c.stored) : std::nullopt);
        // a stale value from an earlier reading must not survive
        svc.loadCfg();
        const SerialLineSettings got = svc.portCfg();
        EXPECT_EQ(got.baud, c.want.baud);
        EXPECT_EQ(got.dataBits, c.want.dataBits);
        EXPECT_EQ(got.stopBits, c.want.stopBits);
        EXPECT_EQ(got.parity, c.want.parity);
    }
}

TEST(ScaleManager, OneServiceForTheProcess)
{
    EXPECT_EQ(&HardwareManager::instance().service(), &HardwareManager::instance().service());
}

TEST_F(ScaleService, ConnectStreamsWeightsAndDisconnects)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    list.names = {pty.near()};
    Weights got;
    listen(svc, &ctx, &got);
    ConsoleCapture console;

    ASSERT_TRUE(testenv::run(svc.connect(pty.near())));
    EXPECT_TRUE(svc.isConnected());
    EXPECT_EQ(svc.portName(), pty.near());
    ASSERT_EQ(console.lines.size(), 3);
    EXPECT_EQ(console.lines[0], "PORT DISCONNECTED");
    EXPECT_TRUE(console.lines[1].startsWith("PORT " + pty.near())) << console.lines[1].toStdString();
    EXPECT_EQ(console.lines[2], "CONNECTED WINDOWS: " + pty.near());

    pty.write("ST,GS,+001.250kg\r\n0.5");
    ASSERT_TRUE(testenv::waitUntil([&] { return got.kg.size() == 1; }));
    pty.write("00\r\nTARE\r\n1250 g\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return got.kg.size() == 3; }));
    EXPECT_EQ(got.kg, (std::vector<double>{1.25, 0.5, 1.25}));
    EXPECT_EQ(got.unit, (std::vector<bool>{true, false, true}));

    // the same port again: nothing reopened, nothing printed
    console.lines.clear();
    EXPECT_TRUE(testenv::run(svc.connect(pty.near())));
    EXPECT_TRUE(console.lines.isEmpty());

    testenv::run(svc.disconnect());
    EXPECT_EQ(console.lines, QStringList{"PORT DISCONNECTED"});
    EXPECT_FALSE(svc.isConnected());
    EXPECT_FALSE(svc.portName().has_value());
    // the port is free again: a new connection reads it
    ASSERT_TRUE(testenv::run(svc.connect(pty.near())));
    pty.write("2.000\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return got.kg.size() == 4; }));
    EXPECT_EQ(got.kg.back(), 2.0);
}

TEST_F(ScaleService, AListenerKeepsReceivingAcrossPorts)
{
    PtyPair first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    list.names = {first.near(), second.near()};
    Weights got;
    listen(svc, &ctx, &got);
    ASSERT_TRUE(testenv::run(svc.connect(first.near())));
    first.write("1.000\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return got.kg.size() == 1; }));
    ASSERT_TRUE(testenv::run(svc.connect(second.near())));
    EXPECT_EQ(svc.portName(), second.near());
    first.write("9.000\n"); // the old port is closed: this is never read
    second.write("2.000\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return got.kg.size() == 2; }));
    EXPECT_EQ(got.kg, (std::vector<double>{1.0, 2.0}));
}

TEST_F(ScaleService, FailedConnectsReportAndLeaveNoPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    list.names = {pty.near()};
    struct Case {
        QString port;
        const char *cfg;
        QString error;
        bool portLine;
    };
    const Case cases[] = {
        {pty.near(), R"({"baud":12345})", "unsupported baud rate 12345", true},
        {pty.near(), R"({"bits":9})", "unsupported data bits 9", true},
        {"/dev/no-such-scale", nullptr, "no serial port named \"/dev/no-such-scale\"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " " + (c.cfg ? c.cfg : ""));
        KeyConst::saveString("weigh_scale_cfg", c.cfg ? std::optional<QString>(c.cfg) : std::nullopt);
        ConsoleCapture console;
        EXPECT_FALSE(testenv::run(svc.connect(c.port)));
        EXPECT_FALSE(svc.isConnected());
        EXPECT_FALSE(svc.portName().has_value());
        QStringList want{"PORT DISCONNECTED"};
        if (c.portLine)
            want << console.lines.value(1);
        want << "CONNECT ERROR: " + c.error << "PORT DISCONNECTED";
        EXPECT_EQ(console.lines, want);
        if (c.portLine) {
            EXPECT_TRUE(console.lines.value(1).startsWith("PORT " + c.port));
        }
    }

    // A pty whose master was never unlocked: it exists but does not open.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    const QString locked = QString::fromLocal8Bit(::ptsname(master));
    KeyConst::saveString("weigh_scale_cfg", std::nullopt);
    ConsoleCapture console;
    EXPECT_FALSE(testenv::run(svc.connect(locked)));
    ::close(master);
    ASSERT_EQ(console.lines.size(), 3);
    EXPECT_EQ(console.lines[0], "PORT DISCONNECTED");
    EXPECT_TRUE(console.lines[1].startsWith("PORT " + locked));
    EXPECT_EQ(console.lines[2], "PORT OPEN FAILED");
    EXPECT_FALSE(svc.isConnected());
    EXPECT_FALSE(svc.portName().has_value());
}

TEST_F(ScaleService, ConnectedOnlyWhileListed)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    list.names = {pty.near()};
    ASSERT_TRUE(testenv::run(svc.connect(pty.near())));
    EXPECT_TRUE(svc.isConnected());
    list.fail = true; // a failing list does not count as unplugged
    EXPECT_TRUE(svc.isConnected());
    list.fail = false;
    list.names = {"/dev/ttyS9"};
    EXPECT_FALSE(svc.isConnected());
    // not listed any more: connect opens it afresh
    ConsoleCapture console;
    list.names = {};
    EXPECT_TRUE(testenv::run(svc.connect(pty.near())));
    EXPECT_EQ(console.lines.value(0), "PORT DISCONNECTED");
}

TEST_F(ScaleService, AReaderErrorDisconnects)
{
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok());
    list.names = {pty->near()};
    QStringList errors;
    QObject::connect(&svc, &WeightScaleService::readError, &ctx, [&](const QString &e) { errors << e; });
    ASSERT_TRUE(testenv::run(svc.connect(pty->near())));
    ConsoleCapture console;
    pty->stop(); // the device goes away under the reader
    ASSERT_TRUE(testenv::waitUntil([&] { return console.lines.contains("PORT DISCONNECTED"); }));
    EXPECT_FALSE(svc.portName().has_value());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_FALSE(svc.isConnected());
    EXPECT_EQ(console.lines, (QStringList{"READ ERROR: " + errors[0], "PORT DISCONNECTED"}));
}

// The dialog that owns a service can close while a read error's disconnect
// still waits for the reader's thread: that disconnect ends without the
// service. The service lives in a buffer that is overwritten once it is gone,
// so any later touch of it crashes here rather than by chance.
TEST_F(ScaleService, ADisconnectUnderWayOutlivesItsService)
{
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok());
    list.names = {pty->near()};
    alignas(WeightScaleService) unsigned char room[sizeof(WeightScaleService)];
    auto *gone = new (room) WeightScaleService;
    bool failed = false;
    QObject::connect(gone, &WeightScaleService::readError, &ctx, [&] { failed = true; });
    ASSERT_TRUE(testenv::run(gone->connect(pty->near())));
    ConsoleCapture console;
    pty->stop();
    ASSERT_TRUE(testenv::waitUntil([&] { return failed; }));
    gone->~WeightScaleService();
    std::memset(room, 0xA5, sizeof room);
    EXPECT_TRUE(testenv::waitUntil([&] { return console.lines.contains("PORT DISCONNECTED"); }));
}

TEST_F(ScaleService, DetectionFindsTheSendingPort)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    PtyPair silent, chatty, scale;
    ASSERT_TRUE(silent.ok() && chatty.ok() && scale.ok());
    list.names = {silent.near(), chatty.near(), scale.near()};
    Weights published;
    listen(svc, &ctx, &published);

    std::optional<std::optional<QString>> found;
    auto task = storeDetect(&svc, &found);
    // silent port: passed over when its 2 s are up
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_EQ(clock.requested().back(), 2000ms);
    clock.advance(1999ms);
    EXPECT_FALSE(found.has_value());
    clock.advance(1ms);
    // text without numbers is no scale either
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.requested().size() == 2 && clock.pendingDelays() == 1; }));
    chatty.write("HELLO\r\nTARE\r\n");
    testenv::waitUntil([&] { return svc.lineBuffer().isEmpty() && found.has_value(); }, 300);
    EXPECT_FALSE(found.has_value());
    clock.advance(2000ms);
    // a complete readable line ends the probe at once
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.requested().size() == 3 && clock.pendingDelays() == 1; }));
    scale.write("0.7");
    scale.write("50kg\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return found.has_value(); }));
    EXPECT_EQ(*found, scale.near());
    EXPECT_TRUE(published.kg.empty()); // probe weights are not published
    EXPECT_FALSE(svc.portName().has_value());
    // every probed port was closed again: it can be connected now
    Clock::install(nullptr);
    ASSERT_TRUE(testenv::run(svc.connect(scale.near())));
}

TEST_F(ScaleService, DetectionWithoutAnyScale)
{
    ManualClock clock;
    Clock::install(&clock); // time-outs pass at once
    PtyPair silent;
    ASSERT_TRUE(silent.ok());
    list.names = {"/dev/no-such-scale", silent.near()};
    EXPECT_EQ(testenv::run(svc.detectScaleFast()), std::nullopt);
    list.fail = true;
    EXPECT_EQ(testenv::run(svc.detectScaleFast()), std::nullopt);
}
