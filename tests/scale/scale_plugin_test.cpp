// The "dulvo_weight_scale" channel of the scale plug-in, registered the way
// the host does it and called with real pty pairs.

#include "dulvo_weight_scale_plugin/dulvo_weight_scale_plugin.h"
#include "scale_fixture.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using velna_plugin::Json;

namespace {

// What one channel call came back with. The test and the result object share it through a
// shared_ptr, so it stays valid whichever of them lets go first. Until an answer arrives, kind is
// None and answers is 0.
struct Reply {
    enum Kind { None, Success, Error, NotImplemented } kind = None;
    Json value;
    std::string code, message;
    // A count rather than a flag: a second answer overwrites the other fields, but still shows
    // here as 2.
    int answers = 0;
    Qt::HANDLE thread = nullptr;
};

class RecordingResult : public velna_plugin::MethodResult {
public:
    explicit RecordingResult(std::shared_ptr<Reply> r) : m_r(std::move(r)) {}
    void success(const Json &v) override { note(Reply::Success).value = v; }
    void error(const std::string &code, const std::string &message) override
    {
        Reply &r = note(Reply::Error);
        r.code = code;
        r.message = message;
    }
    void notImplemented() override { note(Reply::NotImplemented); }

private:
    // Records what all three answers have in common and hands back the reply so that success and
    // error can add their own fields. The count rises before those fields are filled, so a test
    // that waits on it relies on the answer being given on the waiting thread.
    Reply &note(Reply::Kind k)
    {
        m_r->kind = k;
        ++m_r->answers;
        m_r->thread = QThread::currentThreadId();
        return *m_r;
    }
    std::shared_ptr<Reply> m_r;
};

// Plays the host: it keeps each handler under its channel name and owns the plug-ins. Members are
// destroyed in reverse order, so the plug-ins go before the handlers.
class TestRegistrar : public velna_plugin::PluginRegistrar {
public:
    void setMethodCallHandler(const std::string &channel, velna_plugin::MethodCallHandler h) override
    {
        channels[channel] = std::move(h);
    }
    void addPlugin(std::unique_ptr<velna_plugin::Plugin> p) override { plugins.push_back(std::move(p)); }

    // Calls a method and waits for its one answer.
    std::shared_ptr<Reply> call(const std::string &method, const Json &args, int timeoutMs = 5000)
    {
        auto r = std::make_shared<Reply>();
        channels.at("dulvo_weight_scale")(method, args, std::make_unique<RecordingResult>(r));
        // A time-out is reported but does not stop the test; the caller then gets a reply whose
        // kind is still None. The default of 5 s leaves room for the plug-in's full read time-out.
        EXPECT_TRUE(testenv::waitUntil([&] { return r->answers > 0; }, timeoutMs)) << method;
        QCoreApplication::processEvents(); // a second answer would show up here
        return r;
    }

    std::map<std::string, velna_plugin::MethodCallHandler> channels;
    std::vector<std::unique_ptr<velna_plugin::Plugin>> plugins;
};

// Lines written to standard error while alive.
class StderrCapture {
public:
    // Redirects descriptor 2 itself rather than one stream object, so output through std::cerr,
    // stdio or plain write calls lands in the temporary file. Flushing first keeps earlier
    // buffered text out of the capture.
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(2);
        ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so later output goes to the real standard error again. The
    // rewind is needed because the duplicated descriptor shares its file offset with m_file, which
    // the captured writes have moved to the end.
    std::string text()
    {
        restore();
        std::rewind(m_file);
        std::string out;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    // Takes effect once: m_saved becomes -1, so the destructor does nothing after text() has run.
    // The flush must come while descriptor 2 still points at the temporary file, or buffered text
    // would miss the capture.
    void restore()
    {
        if (m_saved >= 0) {
            std::cerr.flush();
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    FILE *m_file = nullptr;
    int m_saved = -1;
};

class ScalePlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C entry point takes an opaque handle, so the cast switches off type checking: the
        // address passed must be that of a registrar object.
        DulvoWeightScalePluginCApiRegisterWithRegistrar(reinterpret_cast<VelnaPluginRegistrarRef>(&registrar));
        ASSERT_EQ(registrar.channels.count("dulvo_weight_scale"), 1u);
        ASSERT_EQ(registrar.plugins.size(), 1u);
    }
    TestRegistrar registrar;
};

} // namespace

TEST(ScalePluginLibrary, EntryIsExportedUnderItsPlainName)
{
    QLibrary lib(QStringLiteral(DULVO_WEIGHT_SCALE_PLUGIN_FILE));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // A lookup by plain name succeeds only if the function is exported with C linkage; a mangled
    // C++ name would give null here.
    EXPECT_NE(lib.resolve("DulvoWeightScalePluginCApiRegisterWithRegistrar"), nullptr);
}

TEST_F(ScalePlugin, GetWeightAnswersTheScaleBytesOffTheCallingThread)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const Qt::HANDLE uiThread = QThread::currentThreadId();
    // What the scale sent waits in the line until the plug-in reads it.
    pty.write(QByteArray("  1.250 kg\r\n\0junk", 18));
    // The handler is called directly because registrar.call() would wait for the answer, and this
    // test measures how soon the handler itself returns.
    auto r = std::make_shared<Reply>();
    QElapsedTimer t;
    t.start();
    registrar.channels.at("dulvo_weight_scale")("getWeight", Json{{"devicePath", pty.nearDevice().toStdString()}},
                                                std::make_unique<RecordingResult>(r));
    // Back before the answer, well inside the read time-out (2.5 s or
    // more) that a read on this thread could sit through.
    EXPECT_LT(t.elapsed(), 2000);
    // An answer meant for this thread needs its event loop, which has not run since the call, so
    // the count is 0 even if the read has already finished.
    EXPECT_EQ(r->answers, 0);
    ASSERT_TRUE(testenv::waitUntil([&] { return r->answers > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(r->answers, 1);
    EXPECT_EQ(r->kind, Reply::Success);
    // The 18 bytes written are 12 of text, a zero byte, the 4 of "junk" and the literal's own
    // terminator. The answer keeps the first 12.
    EXPECT_EQ(r->value, Json("  1.250 kg\r\n")); // unchanged, cut at the zero byte
    EXPECT_EQ(r->thread, uiThread);               // answered on the calling thread
}

TEST_F(ScalePlugin, GetWeightWithoutDataOrPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    {
        QElapsedTimer t;
        t.start();
        auto r = registrar.call("getWeight", Json{{"devicePath", pty.nearDevice().toStdString()}});
        EXPECT_EQ(r->kind, Reply::Success);
        // A silent scale is not an error to the caller: after the time-out the answer is a success
        // with this fixed text.
        EXPECT_EQ(r->value, Json("1.000 kg"));
        EXPECT_GE(t.elapsed(), 2500); // the full read time-out
    }
    {
        StderrCapture err;
        auto r = registrar.call("getWeight", Json{{"devicePath", "/dev/ttyNoSuchScale7"}});
        EXPECT_EQ(r->kind, Reply::Success);
        // A port that fails to open is a success too; only this text sets it apart from the silent
        // port's "1.000 kg". The reason goes to standard error, where 2 is ENOENT.
        EXPECT_EQ(r->value, Json("1.000 Pic"));
        EXPECT_EQ(err.text(), "Failed to open COM port: /dev/ttyNoSuchScale7, Error Code: 2\n");
    }
}

TEST_F(ScalePlugin, ArgumentErrorsAndUnknownMethods)
{
    struct Case {
        const char *method;
        Json args;
        Reply::Kind kind;
        const char *code, *message;
    };
    // The rows follow the order of the checks: arguments present and an object, member present and
    // not null, right type, then the device itself. 4294967296 is 2^32, which would become index 0
    // if cut to 32 bits, so it must be refused as a number. -1 and 100000 fit in 32 bits and fail
    // only at the device lookup. Method names are case-sensitive, as "GetWeight" shows.
    const Case cases[] = {
        {"readWeight", Json(), Reply::Error, "InvalidArguments", "Arguments not provided."},
        {"readWeight", Json::array({1}), Reply::Error, "InvalidArguments", "Arguments not provided."},
        {"readWeight", Json::object(), Reply::Error, "InvalidArguments", "Device index not provided."},
        {"readWeight", Json{{"deviceIndex", nullptr}}, Reply::Error, "InvalidArguments", "Device index not provided."},
        {"readWeight", Json{{"deviceIndex", "1"}}, Reply::Error, "InvalidArguments",
         "Device index is not a 32-bit integer."},
        {"readWeight", Json{{"deviceIndex", 4294967296LL}}, Reply::Error, "InvalidArguments",
         "Device index is not a 32-bit integer."},
        {"readWeight", Json{{"deviceIndex", -1}}, Reply::Error, "InvalidDeviceIndex",
         "Device index is invalid or no device found."},
        {"readWeight", Json{{"deviceIndex", 100000}}, Reply::Error, "InvalidDeviceIndex",
         "Device index is invalid or no device found."},
        {"getWeight", Json("COM5"), Reply::Error, "InvalidArguments", "Arguments not provided."},
        {"getWeight", Json::object(), Reply::Error, "InvalidArguments", "Device index not provided."},
        {"getWeight", Json{{"devicePath", 5}}, Reply::Error, "InvalidArguments", "Device path is not a text."},
        // only serial device paths are opened
        {"getWeight", Json{{"devicePath", "/etc/passwd"}}, Reply::Error, "PORT ERROR",
         "Only COM ports are currently supported."},
        {"getWeight", Json{{"devicePath", "/dev/null"}}, Reply::Error, "PORT ERROR",
         "Only COM ports are currently supported."},
        {"getWeight", Json{{"devicePath", "/dev/../etc/passwd"}}, Reply::Error, "PORT ERROR",
         "Only COM ports are currently supported."},
        {"getWeight", Json{{"devicePath", "COM5"}}, Reply::Error, "PORT ERROR",
         "Only COM ports are currently supported."},
        {"GetWeight", Json::object(), Reply::NotImplemented, "", ""},
        {"tare", Json(), Reply::NotImplemented, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.args.dump());
        auto r = registrar.call(c.method, c.args);
        EXPECT_EQ(r->answers, 1);
        EXPECT_EQ(r->kind, c.kind);
        // Unknown methods carry no code or message, so their rows compare with the empty strings a
        // Reply starts with.
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->message, c.message);
    }
}

TEST_F(ScalePlugin, ListDevicesAndReadByIndex)
{
    auto r = registrar.call("listDevices", Json());
    ASSERT_EQ(r->kind, Reply::Success);
    ASSERT_TRUE(r->value.is_array());
    // A second listing, compared entry by entry with the channel's answer; both must see the same
    // devices, so nothing may be plugged in or out between them.
    const auto devices = dulvo_weight_scale::DulvoWeightScalePlugin::ListDevices();
    ASSERT_EQ(r->value.size(), devices.size());
    // serial ports come after every USB device
    bool seenPort = false;
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(r->value[i], Json(devices[i]));
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        const bool port = devices[i].rfind("/dev/", 0) == 0;
        EXPECT_FALSE(seenPort && !port) << devices[i];
        seenPort = seenPort || port;
        // Only entries that are not serial ports are read, so no real port is opened and no read
        // time-out is spent. Their position in the list is the index readWeight expects.
        if (!port) {
            auto read = registrar.call("readWeight", Json{{"deviceIndex", static_cast<int>(i)}});
            EXPECT_EQ(read->code, "PORT ERROR");
            EXPECT_EQ(read->message, "Only COM ports are currently supported.");
        }
    }
}
