#include "apis/api_service.h"
#include "apis/request_outcome.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/survives.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest-spi.h>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

using Reply = FakeOutletServer::Reply;

class ApiServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([this](const QString &l) { console.push_back(l); });
        api::setLogSink([this](const QString &l) { log.push_back(l); });
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        api::setLogSink({});
        api::setTransferTimeout(api::kTransferTimeout);
        api::setOrderUploadTimeout(api::kOrderUploadTimeout);
    }
    QString url(const QString &endpoint) const { return server.baseUrl() + "dashboard/" + endpoint; }

    FakeConnectivity net;
    FakeOutletServer server;
    std::vector<QString> console;
    std::vector<QString> log;
};

struct KindCase {
    const char *name;
    std::function<QCoro::Task<Json>()> call;
    QByteArray method;
    QByteArray target;
    std::optional<QByteArray> brandHeader; // nullopt: no header at all
    QByteArray contentType;
    QByteArray body;
};

TEST_F(ApiServiceTest, EachRoutineSendsTheExactRequest)
{
    const std::vector<KindCase> cases = {
        {"form with brand",
         [] { return ApiService::apiPostHeaderService("get_online_order_count",
                                                      {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}); },
         "POST", "/dashboard/get_online_order_count", "b7", "application/x-www-form-urlencoded",
         "restaurant_id=12&rest_unique_id=u1"},
        {"form keeps field order and encodes reserved bytes",
         [] { return ApiService::apiPostHeaderService(
                  "menu_settings", {{"z_last", "a b+c&d=e"}, {"a_first", "x*y~z/ü"}, {"empty", ""}}); },
         "POST", "/dashboard/menu_settings", "b7", "application/x-www-form-urlencoded",
         "z_last=a+b%2Bc%26d%3De&a_first=x%2Ay~z%2F%C3%BC&empty="},
        {"form without brand",
         [] { return ApiService::apiPostService("restaurant_login",
                                                {{"username", "ann@shop"}, {"password", "p w"}}); },
         "POST", "/dashboard/restaurant_login", std::nullopt, "application/x-www-form-urlencoded",
         "username=ann%40shop&password=p+w"},
        {"json with given brand",
         [] { return ApiService::apiObjPostHeaderService(
                  "take_away_order_add", Json{{"order_no", "A1"}, {"total", 12.5}, {"z", nullptr}, {"a", {1, 2}}},
                  QStringLiteral("b9")); },
         "POST", "/dashboard/take_away_order_add", "b9", "application/json",
         R"({"order_no":"A1","total":12.5,"z":null,"a":[1,2]})"},
        {"json with empty brand uses the setting",
         [] { return ApiService::apiObjPostHeaderService("add_stock", Json{{"name", "çay"}}, QString()); },
         "POST", "/dashboard/add_stock", "b7", "application/json", "{\"name\":\"\xC3\xA7" "ay\"}"},
        {"get without brand",
         [] { return ApiService::apiGetService(); },
         "GET", "/dashboard/get_business_types", std::nullopt, "", ""},
        {"get with brand",
         [] { return ApiService::apiGetHeaderService("rest_list"); },
         "GET", "/dashboard/rest_list", "b7", "", ""},
    };
    server.setDefaultReply(Reply::json({{"success", 1}}));
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const Json reply = testenv::run(c.call());
        EXPECT_EQ(reply, Json({{"success", 1}}));
        ASSERT_EQ(server.requests().size(), 1u);
        const auto &r = server.requests()[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.hasHeader("brand-id"), c.brandHeader.has_value());
        if (c.brandHeader) {
            EXPECT_EQ(r.header("brand-id"), *c.brandHeader);
        }
        if (!c.contentType.isEmpty()) {
            EXPECT_EQ(r.header("content-type"), c.contentType);
        }
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(ApiServiceTest, BrandHeaderIsReadAfreshAndSentEvenWhenEmpty)
{
    testenv::run(ApiService::apiGetHeaderService("get_state_list"));
    KeyConst::saveString("brand_id", QStringLiteral(""));
    testenv::run(ApiService::apiPostHeaderService("get_tax", {}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("brand-id"), "b7");
    EXPECT_TRUE(server.requests()[1].hasHeader("brand-id"));
    EXPECT_EQ(server.requests()[1].header("brand-id"), "");
    EXPECT_EQ(server.requests()[1].body, "");
}

TEST_F(ApiServiceTest, UploadSendsTextFieldsThenTheFilePart)
{
    const QString path = testenv::dataDir() + "/shop logo.png";
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i) bytes += char(i % 251);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    server.setReply("upload_file_to_s3_server", Reply::json({{"success", 1}, {"url", "https://x/y.png"}}));
    const Json reply = testenv::run(ApiService::apiImagePostHeaderService({{"tag", "orders"}}, path));
    EXPECT_EQ(reply["url"], "https://x/y.png");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/dashboard/upload_file_to_s3_server");
    EXPECT_EQ(r.header("brand-id"), "b7");
    EXPECT_TRUE(r.header("content-type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(r.parts.size(), 2u);
    EXPECT_EQ(r.parts[0].name, "tag");
    EXPECT_TRUE(r.parts[0].fileName.isEmpty());
    EXPECT_EQ(r.parts[0].data, "orders");
    EXPECT_EQ(r.parts[1].name, "image_file");
    EXPECT_EQ(r.parts[1].fileName, "shop logo.png");
    EXPECT_EQ(r.parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(r.parts[1].data, bytes);
}

TEST_F(ApiServiceTest, OfflineEveryRoutineAnswers101WithoutOpeningASocket)
{
    net.setOffline();
    const QString file = testenv::dataDir() + "/f.bin";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const std::vector<std::pair<const char *, std::function<QCoro::Task<Json>()>>> calls = {
        {"post header", [] { return ApiService::apiPostHeaderService("get_waiters", {{"a", "1"}}); }},
        {"json", [] { return ApiService::apiObjPostHeaderService("take_away_order_add", Json::object()); }},
        {"post", [] { return ApiService::apiPostService("restaurant_login", {{"a", "1"}}); }},
        {"get", [] { return ApiService::apiGetService(); }},
        {"get header", [] { return ApiService::apiGetHeaderService("rest_list"); }},
        {"upload", [file] { return ApiService::apiImagePostHeaderService({{"tag", "orders"}}, file); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        console.clear();
        EXPECT_EQ(testenv::run(call()), Json({{"success", 101}}));
        const bool prints101 = std::string(name) == "post header";
        EXPECT_EQ(!console.empty() && console.back() == "101", prints101);
    }
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApiServiceTest, RepliesAreDecodedAndReturnedUnchangedWhateverTheStatus)
{
    struct Case {
        const char *name;
        Reply reply;
        Json expected;
    };
    const std::vector<Case> cases = {
        // What is not the server's JSON leaves this change not known.
        {"html 404 page", Reply::html(404), api::unknownOutcome()},
        {"500 with json body", Reply::json({{"success", 0}, {"message", "x"}}, 500),
         Json({{"success", 0}, {"message", "x"}})},
        {"body null", Reply::raw("null"), Json(nullptr)},
        {"a list", Reply::raw(R"([{"id":1},{"id":2}])"), Json::parse(R"([{"id":1},{"id":2}])")},
        {"a number", Reply::raw("12.0"), Json(12.0)},
        {"empty body", Reply::raw(""), api::unknownOutcome()},
        {"status 200 but html", Reply::html(200, "<html>oops</html>"), api::unknownOutcome()},
        {"declared latin-1", Reply::raw("{\"name\":\"caf\xE9\"}", 200, "application/json; charset=ISO-8859-1"),
         Json({{"name", "caf\xC3\xA9"}})},
        {"utf-8 without charset", Reply::raw("{\"name\":\"caf\xC3\xA9\"}", 200, "application/json"),
         Json({{"name", "caf\xC3\xA9"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get_orders", c.reply);
        const Json got = testenv::run(ApiService::apiPostHeaderService("get_orders", {{"restaurant_id", "12"}}));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(got.dump(), c.expected.dump()); // 12.0 stays a double
    }
}

// Whatever the status, a JSON body is the reply; an HTML page or an empty
// body is not JSON (102: a read failed, a change not known). Qt files 400 and
// 418 under a protocol error and 407 under a proxy error, which must not lose
// the body.
TEST_F(ApiServiceTest, EveryHttpStatusHandsBackItsJsonBody)
{
    const int statuses[] = {200, 400, 401, 403, 404, 407, 409, 418, 422, 429, 500, 503};
    enum class Body { Json, Html, Empty };
    struct Routine {
        const char *name;
        std::function<QCoro::Task<Json>()> call;
    };
    const std::vector<Routine> routines = {
        {"form post", [] { return ApiService::apiPostHeaderService("probe", {{"restaurant_id", "12"}}); }},
        {"json post", [] { return ApiService::apiObjPostHeaderService("probe", Json{{"order_no", "7"}}); }},
        {"get", [] { return ApiService::apiGetHeaderService("probe"); }},
    };
    for (const int status : statuses) {
        for (const Body body : {Body::Json, Body::Html, Body::Empty}) {
            const Json sent{{"success", 0}, {"status", status}, {"message", "refused " + std::to_string(status)}};
            Reply reply = body == Body::Json   ? Reply::json(sent, status)
                          : body == Body::Html ? Reply::html(status, "<html><body>Oops</body></html>")
                                               : Reply::raw("", status);
            server.setReply("probe", reply);
            for (const Routine &r : routines) {
                SCOPED_TRACE(std::to_string(status) + (body == Body::Json ? " json " : body == Body::Html ? " html " : " empty ")
                             + r.name);
                const bool change = std::string(r.name) != "get";
                const Json expected = body == Body::Json ? sent : change ? api::unknownOutcome() : api::failed();
                EXPECT_EQ(testenv::run(r.call()), expected);
            }
        }
    }
}

TEST_F(ApiServiceTest, AStalledServerEndsIn102AfterTheTimeout)
{
    struct Case {
        const char *endpoint;
        std::function<void()> limit; // the limit that applies to it
    };
    const std::vector<Case> cases = {
        {"update_order", [] { api::setTransferTimeout(std::chrono::milliseconds(300)); }},
        {"take_away_order_add", [] { api::setOrderUploadTimeout(std::chrono::milliseconds(300)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint);
        console.clear();
        server.clearRequests();
        c.limit();
        server.setReply(c.endpoint, Reply::stalled());
        QElapsedTimer t;
        t.start();
        const Json got = testenv::run(ApiService::apiObjPostHeaderService(c.endpoint, Json{{"order_no", "7"}}));
        // The server has the request: what it did with it is not known.
        EXPECT_EQ(got, api::unknownOutcome());
        EXPECT_GE(t.elapsed(), 250);
        EXPECT_EQ(server.requests().size(), 1u);
        ASSERT_GE(console.size(), 2u);
        EXPECT_EQ(console[console.size() - 2], "error");
        api::setTransferTimeout(api::kTransferTimeout);
        api::setOrderUploadTimeout(api::kOrderUploadTimeout);
    }
}

// The order upload waits far longer than the other requests: while a slow
// server holds the order, an ordinary request runs out of time; the order's
// answer still arrives.
TEST_F(ApiServiceTest, TheOrderUploadOutwaitsTheCommonLimit)
{
    EXPECT_GE(api::kOrderUploadTimeout, std::chrono::minutes(2));
    api::setTransferTimeout(std::chrono::milliseconds(200));
    server.setReply("take_away_order_add", Reply::stalled());
    server.setReply("get_online_order_count", Reply::stalled());
    std::optional<Json> order;
    const Json body{{"order_no", "7"}};
    auto upload = [&]() -> QCoro::Task<void> {
        order = co_await ApiService::apiObjPostHeaderService("take_away_order_add", body);
    };
    auto pending = upload();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    // Sent after the order, so it runs out after the order would have.
    EXPECT_EQ(testenv::run(ApiService::apiPostHeaderService("get_online_order_count", {{"restaurant_id", "1"}})),
              api::failed());
    EXPECT_FALSE(order.has_value());
    ASSERT_TRUE(server.release(0, Reply::json({{"success", 1}, {"status", 200}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return order.has_value(); }));
    EXPECT_EQ(*order, Json({{"success", 1}, {"status", 200}}));
    EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 1u);
}

// A server that stores the order and closes the connection without an
// answer sees the body once (Qt would send it again on its own); the call
// ends in 102. Other requests keep Qt's re-send on a dropped keep-alive.
TEST_F(ApiServiceTest, AnOrderBodyGoesOnTheWireOncePerCall)
{
    // An earlier request leaves a kept-alive connection; the order takes a
    // fresh one.
    server.setReply("rest_list", Reply::json({{"success", 1}}));
    EXPECT_EQ(testenv::run(ApiService::apiGetHeaderService("rest_list"))["success"], 1);
    EXPECT_EQ(server.connectionCount(), 1);
    server.setReply("take_away_order_add", Reply::dropped());
    const Json body{{"order_no", "7"}, {"order_timestamp", "1700000000007"}};
    EXPECT_EQ(testenv::run(ApiService::apiObjPostHeaderService("take_away_order_add", body)), api::unknownOutcome());
    const auto seen = server.requestsTo("take_away_order_add");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].json(), body);
    EXPECT_EQ(seen[0].header("content-length"), QByteArray::number(seen[0].body.size()));
    EXPECT_EQ(server.connectionCount(), 2);

    // Held, then dropped: the same.
    server.clearRequests();
    server.setReply("take_away_order_add", Reply::stalled());
    std::optional<Json> got;
    auto upload = [&]() -> QCoro::Task<void> {
        got = co_await ApiService::apiObjPostHeaderService("take_away_order_add", body);
    };
    auto pending = upload();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    ASSERT_TRUE(server.dropStalled(0));
    ASSERT_TRUE(testenv::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, api::unknownOutcome());
    EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 1u);

    // And an accepted order is read as usual.
    server.setReply("take_away_order_add", Reply::json({{"status", 200}}));
    EXPECT_EQ(testenv::run(ApiService::apiObjPostHeaderService("take_away_order_add", body)), Json({{"status", 200}}));
}

// The sales the checkout sends straight to the server go on the wire once
// per call too: a dropped connection is not answered by a second sale.
TEST_F(ApiServiceTest, ASaleSentStraightToTheServerGoesOnTheWireOncePerCall)
{
    // A kept-alive connection, as a till has after its first request.
    server.setReply("rest_list", Reply::json({{"success", 1}}));
    const Json body{{"order_no", "7"}, {"order_timestamp", "1700000000007"}};
    for (const char *endpoint : {"delivery_order_add", "foc_order_add", "food_court_order_add", "book_walk_in_appointment",
                                 "generate_einvoice_using_order_json"}) {
        SCOPED_TRACE(endpoint);
        EXPECT_EQ(testenv::run(ApiService::apiGetHeaderService("rest_list"))["success"], 1);
        server.clearRequests();
        server.setReply(endpoint, Reply::dropped());
        EXPECT_EQ(testenv::run(ApiService::apiObjPostHeaderService(endpoint, body)), api::unknownOutcome());
        const auto seen = server.requestsTo(QString::fromLatin1(endpoint));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].json(), body);
        server.setReply(endpoint, Reply::json({{"status", 200}}));
        EXPECT_EQ(testenv::run(ApiService::apiObjPostHeaderService(endpoint, body)), Json({{"status", 200}}));
    }
}

// Every request that moves money or stock or changes a record goes on the
// wire once per call, form or JSON, on a kept-alive connection or a fresh
// one: a server that acts on it and closes without an answer is not sent it
// again, and the caller learns the outcome is unknown, not that it failed.
TEST_F(ApiServiceTest, AChangeWhoseAnswerIsLostIsSentOnceAndLeftUnknown)
{
    struct Case {
        const char *endpoint;
        bool json;
    };
    const std::vector<Case> cases = {
        {"exchange_order", true},         {"create_sale_return", false},     {"cash_flow_entry", false},
        {"balance_entry", false},         {"update_bank_deposite", false},   {"add_advance_bank_deposit", true},
        {"create_purchase_return", true}, {"add_supplier_ledger_entry", true}, {"accept_po_items", true},
        {"add_stock", true},              {"transfer_item_stock", true},     {"add_wallet_balance", false},
        {"part_payment_update", false},   {"delivery_update_order", true},   {"add_item", false},
        {"update_opening_balance", false}, {"cancel_order", false},          {"update_order", true},
    };
    server.setReply("get_balance", Reply::json({{"success", 1}}));
    for (const bool keptAlive : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.endpoint) + (keptAlive ? " after a kept-alive connection" : " first"));
            if (keptAlive) {
                EXPECT_EQ(testenv::run(ApiService::apiPostHeaderService("get_balance", {{"restaurant_id", "1"}}))["success"], 1);
            }
            server.clearRequests();
            server.setReply(c.endpoint, Reply::dropped());
            const Json got = c.json ? testenv::run(ApiService::apiObjPostHeaderService(c.endpoint, Json{{"amount", "40.00"}}))
                                    : testenv::run(ApiService::apiPostHeaderService(c.endpoint, {{"amount", "40.00"}}));
            EXPECT_EQ(got, api::unknownOutcome());
            EXPECT_TRUE(api::outcomeUnknown(got));
            EXPECT_EQ(server.requestsTo(QString::fromLatin1(c.endpoint)).size(), 1u);
        }
    }
    // A read is not a change: its lost answer is a plain failure.
    server.setReply("get_balance", Reply::dropped());
    const Json read = testenv::run(ApiService::apiPostHeaderService("get_balance", {{"restaurant_id", "1"}}));
    EXPECT_EQ(read, api::failed());
    EXPECT_FALSE(api::outcomeUnknown(read));
    EXPECT_TRUE(api::onlyReads("get_balance"));
    EXPECT_FALSE(api::onlyReads("create_sale_return"));
    EXPECT_FALSE(api::onlyReads("an_endpoint_nobody_named"));
}

// Only the server's JSON says how a change went. A web front that gives up
// on a slow back end answers with its own page (502, 504) while the back end
// may still store the change; that page, an empty body or no answer at all
// leaves the outcome unknown, and nothing is sent again. The same answers to
// a read are a plain failure; the server's JSON under any status, or after a
// notice its back end printed first, is the answer.
TEST_F(ApiServiceTest, AnAnswerThatIsNotTheServersJsonLeavesAChangeUnknown)
{
    struct Routine {
        const char *name;
        std::function<QCoro::Task<Json>(const char *endpoint)> call;
    };
    const std::vector<Routine> routines = {
        {"form post", [](const char *e) { return ApiService::apiPostHeaderService(e, {{"amount", "40.00"}}); }},
        {"json post", [](const char *e) { return ApiService::apiObjPostHeaderService(e, Json{{"amount", "40.00"}}); }},
    };
    for (const auto &[name, reply] : Reply::lostAnswers()) {
        for (const Routine &r : routines) {
            SCOPED_TRACE(std::string(name) + ", " + r.name);
            server.clearRequests();
            server.setReply("add_stock", reply);
            const Json change = testenv::run(r.call("add_stock"));
            EXPECT_EQ(change, api::unknownOutcome());
            EXPECT_EQ(server.requestsTo("add_stock").size(), 1u);
            // Control: the same answer to a read is a failure, not an unknown.
            server.setReply("get_balance", reply);
            EXPECT_EQ(testenv::run(r.call("get_balance")), api::failed());
        }
    }
    const Json refusal{{"success", 0}, {"message", "Stock date is closed"}};
    const Json stored{{"success", 1}, {"status", 200}};
    struct Answer {
        const char *name;
        Reply reply;
        Json expected;
    };
    const std::vector<Answer> answers = {
        {"the server's refusal under 502", Reply::json(refusal, 502), refusal},
        {"the server's refusal under 500", Reply::json(refusal, 500), refusal},
        {"JSON after a notice", Reply::afterNotice(stored), stored},
        {"a refusal after a notice", Reply::afterNotice(refusal), refusal},
        {"JSON after blank lines", Reply::raw("\n\n  " + QByteArray::fromStdString(stored.dump())), stored},
        {"a notice and nothing after it", Reply::raw("<br />\n<b>Warning</b>: x on line 3<br />\n"), api::unknownOutcome()},
        {"a notice, then broken JSON", Reply::raw("<b>Notice</b>: x<br />\n{\"success\":1"), api::unknownOutcome()},
        {"JSON with a page after it", Reply::raw(QByteArray::fromStdString(stored.dump()) + "\n<!-- 12ms -->"),
         api::unknownOutcome()},
    };
    for (const Answer &a : answers) {
        for (const Routine &r : routines) {
            SCOPED_TRACE(std::string(a.name) + ", " + r.name);
            server.setReply("add_stock", a.reply);
            EXPECT_EQ(testenv::run(r.call("add_stock")), a.expected);
        }
    }
    // A read takes the JSON after a notice too.
    server.setReply("get_balance", Reply::afterNotice(stored));
    EXPECT_EQ(testenv::run(ApiService::apiPostHeaderService("get_balance", {{"restaurant_id", "1"}})), stored);
}

TEST_F(ApiServiceTest, ASlowReplyWithinTheTimeoutArrives)
{
    api::setTransferTimeout(std::chrono::milliseconds(3000));
    server.setReply("rest_list", Reply::json({{"success", 1}, {"data", Json::array()}}).slow(200));
    EXPECT_EQ(testenv::run(ApiService::apiGetHeaderService("rest_list"))["success"], 1);
}

TEST_F(ApiServiceTest, LocalFailuresEndIn102)
{
    // Nothing listens on the port of a server that was closed.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const QByteArray deadBase = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort()).toUtf8();
    gone.close();

    struct Case {
        const char *name;
        std::function<QCoro::Task<Json>()> call;
        bool reachesServer;
    };
    const std::vector<Case> cases = {
        {"field without a value",
         [] { return ApiService::apiPostHeaderService("get_waiters", {{"restaurant_id", "1"}, {"user_id", std::nullopt}}); },
         false},
        {"unreadable upload file",
         [] { return ApiService::apiImagePostHeaderService({{"tag", "orders"}}, testenv::dataDir() + "/missing.png"); },
         false},
        {"connection refused",
         [deadBase] {
             qputenv("VELNAPOS_API_BASE", deadBase);
             return ApiService::apiPostService("restaurant_login", {{"username", "a"}});
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        server.installAsApiBase();
        EXPECT_EQ(testenv::run(c.call()), api::failed());
        ASSERT_GE(console.size(), 2u);
        EXPECT_EQ(console[console.size() - 2], "error");
        EXPECT_FALSE(console.back().isEmpty());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApiServiceTest, TraceLinesFollowTheRoutineWithSecretsMasked)
{
    server.setReply("waiter_login",
                    Reply::json({{"success", 1}, {"pin", "9999"}, {"data", {{"api_key", "k1"}, {"name", "Bo"}}}}));
    testenv::run(ApiService::apiPostHeaderService(
        "waiter_login", {{"restaurant_id", "12"}, {"username", "bob"}, {"password", "hunter2"}, {"outlet_pin", "4321"}}));
    const std::vector<QString> expected = {
        "===call api===b7",
        url("waiter_login"),
        R"({"restaurant_id":"12","username":"bob","password":"******","outlet_pin":"******"})",
        url("waiter_login"),
        "Api Result",
        R"({"success":1,"pin":"******","data":{"api_key":"******","name":"Bo"}})",
    };
    EXPECT_EQ(console, expected);

    console.clear();
    server.setReply("get_country", Reply::json({{"success", 1}}));
    testenv::run(ApiService::apiPostService("get_country", {{"otp", "55"}}));
    EXPECT_EQ(console, (std::vector<QString>{"===call api===", url("get_country"), R"({"otp":"******"})", "Api Result",
                                             R"({"success":1})"}));

    // One-time codes under the loyalty services' own member name are masked too.
    console.clear();
    testenv::run(ApiService::apiPostService("get_country", {{"otpCode", "4321"}}));
    EXPECT_EQ(console, (std::vector<QString>{"===call api===", url("get_country"), R"({"otpCode":"******"})",
                                             "Api Result", R"({"success":1})"}));

    console.clear();
    server.setReply("get_business_types", Reply::raw("[1]"));
    testenv::run(ApiService::apiGetService());
    EXPECT_EQ(console, (std::vector<QString>{"===call api===", url("get_business_types"), "Api Result", "[1]"}));

    console.clear();
    server.setReply("rest_list", Reply::raw("null"));
    testenv::run(ApiService::apiGetHeaderService("rest_list"));
    EXPECT_EQ(console, (std::vector<QString>{"===call api===b7", url("rest_list"), "Api Result", "null"}));
}

// A reply of more than 64 Ki characters (a catalogue page) comes back whole
// and is traced by its size in UTF-8 bytes, without its members; a shorter
// one is traced in full even when its UTF-8 form is longer. Declared
// charsets and broken UTF-8 are read as for any other reply.
TEST_F(ApiServiceTest, LargeRepliesComeBackWholeAndAreTracedByTheirSize)
{
    const auto body = [](const QByteArray &filler, int times) {
        return QByteArray(R"({"pin":"9999","name":")") + filler.repeated(times) + QByteArray(R"("})");
    };
    struct Case {
        const char *name;
        QByteArray raw;
        QByteArray contentType;
        Json expected;
        QString traced; // the line after "Api Result"
    };
    const QByteArray ascii = body("a", 70000);
    const QByteArray declared = body("b", 70000);
    const QByteArray twoByte = body("\xC3\xA9", 40000);       // 80,000 bytes, 40,000 characters
    const QByteArray fourByte = body("\xF0\x9F\x98\x80", 33000); // 33,000 characters, 66,000 UTF-16 units
    const QByteArray broken = body("c", 70000).replace("cccc", "cc\xFF" "c");
    const QByteArray latin1 = body("\xE9", 70000);
    const auto sized = [](qsizetype n) { return QStringLiteral("(%1 bytes)").arg(n); };
    QByteArray brokenFixed = broken;
    brokenFixed.replace("\xFF", "\xEF\xBF\xBD"); // the bad byte as U+FFFD
    const std::vector<Case> cases = {
        {"ascii without charset", ascii, "application/json", Json::parse(ascii.toStdString()), sized(ascii.size())},
        {"utf-8 declared", declared, "application/json; charset=\"UTF-8\"", Json::parse(declared.toStdString()),
         sized(declared.size())},
        {"long in bytes, short in characters", twoByte, "application/json", Json::parse(twoByte.toStdString()),
         QString::fromUtf8(QByteArray(R"({"pin":"******","name":")") + QByteArray("\xC3\xA9").repeated(40000) + "\"}")},
        {"characters outside the BMP count twice", fourByte, "application/json",
         Json::parse(fourByte.toStdString()), sized(fourByte.size())},
        {"broken utf-8", broken, "application/json", Json::parse(brokenFixed.toStdString()),
         sized(brokenFixed.size())},
        {"latin-1 declared", latin1, "application/json; charset=ISO-8859-1",
         Json::parse(body("\xC3\xA9", 70000).toStdString()), sized(latin1.size() + 70000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        server.setReply("get_items_delta", Reply::raw(c.raw, 200, c.contentType));
        const Json got = testenv::run(ApiService::apiPostHeaderService("get_items_delta", {{"page", "1"}}));
        EXPECT_EQ(got, c.expected);
        ASSERT_EQ(console.size(), 6u);
        EXPECT_EQ(console[4], "Api Result");
        EXPECT_EQ(console[5], c.traced);
        for (const QString &l : console) { EXPECT_FALSE(l.contains("9999")); }
    }
}

// Right at the limit of 64 Ki UTF-16 units, with characters of every
// width (one outside the BMP counting twice) across the text: one unit
// more and the reply is traced by its size.
TEST_F(ApiServiceTest, TheLimitOfATracedReplyCountsUtf16Units)
{
    const QByteArray prefix = R"({"pin":"9999","name":")";
    const QByteArray suffix = R"("})";
    // a, é, €, 😀: five units in ten bytes.
    const QByteArray mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const auto withUnits = [&](qsizetype units) {
        const qsizetype fill = units - prefix.size() - suffix.size();
        return prefix + mixed.repeated(fill / 5) + QByteArray(fill % 5, 'a') + suffix;
    };
    struct Case {
        qsizetype units;
        bool tracedWhole;
    };
    for (const Case c : {Case{65535, true}, Case{65536, true}, Case{65537, false}, Case{65541, false}}) {
        SCOPED_TRACE(c.units);
        const QByteArray raw = withUnits(c.units);
        ASSERT_EQ(QString::fromUtf8(raw).size(), c.units);
        console.clear();
        server.setReply("get_items_delta", Reply::raw(raw, 200, "application/json"));
        const Json got = testenv::run(ApiService::apiPostHeaderService("get_items_delta", {{"page", "1"}}));
        EXPECT_EQ(got, Json::parse(raw.toStdString()));
        ASSERT_EQ(console.size(), 6u);
        QByteArray masked = raw;
        masked.replace("9999", "******");
        EXPECT_EQ(console[5], c.tracedWhole ? QString::fromUtf8(masked) : QStringLiteral("(%1 bytes)").arg(raw.size()));
    }
}

TEST_F(ApiServiceTest, ABrokenJsonReplyIsNotQuotedInTheErrorLine)
{
    server.setReply("waiter_login", Reply::raw(R"({"success":1,"pin":"9876")"));
    EXPECT_EQ(testenv::run(ApiService::apiPostHeaderService("waiter_login", {{"username", "a"}})), api::unknownOutcome());
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], "error");
    EXPECT_TRUE(console.back().startsWith("reply is not JSON")) << ss(console.back());
    for (const QString &l : console) { EXPECT_FALSE(l.contains("9876")) << ss(l); }
    EXPECT_EQ(api::maskedBody(R"({"otp": "12\"3", "name":"x", "api_key":77)"),
              R"({"otp": "******", "name":"x", "api_key":"******")");
}

// A reply nested past the cap is a failed request: the trace masker and the
// callers' copies would recurse once per level. 32,000 levels (a reply
// traced in full) overflowed a 1 MB stack, the main thread's on Windows, in
// the masker; 200,000 levels (a large reply, traced by its size) went on to
// the caller.
TEST_F(ApiServiceTest, ADeeplyNestedReplyFailsWithoutOverflowingTheStack)
{
    struct Case {
        const char *name;
        int depth;
        rlim_t stack; // 0: as the test runs
    };
    const Case cases[] = {{"32,000 deep on a 1 MB stack", 32000, 1024 * 1024}, {"200,000 deep", 200000, 0}};
    for (const Case &c : cases) {
        const QByteArray deep = "{\"success\":1,\"items\":" + QByteArray(c.depth, '[') + QByteArray(c.depth, ']') + "}";
        server.setReply("deep_reply", Reply::raw(deep));
        server.setReply("other", Reply::json({{"success", 1}}));
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_STACK, &was), 0);
        if (c.stack) {
            // The copy of this test that tries the reply starts with it.
            rlimit small = was;
            small.rlim_cur = c.stack;
            ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
        }
        EXPECT_SURVIVES([&] {
            const Json r = testenv::run(ApiService::apiPostHeaderService("deep_reply", {{"username", "a"}}));
            const bool refused = api::successCode(r) == 102 && !console.empty() && console.back().contains("nested");
            if (!refused) std::fprintf(stderr, "%s: not refused\n", c.name);
            // The next reply is read as ever.
            const Json next = testenv::run(ApiService::apiPostHeaderService("other", {{"username", "a"}}));
            if (next != Json::parse(R"({"success":1})")) std::fprintf(stderr, "next: %s\n", next.dump().c_str());
            return refused && next == Json::parse(R"({"success":1})");
        });
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &was), 0);
    }
}

TEST_F(ApiServiceTest, JsonBodiesGoToTheLogAndAnOrderUploadOnlyByItsNumber)
{
    server.setReply("take_away_order_add", Reply::json({{"status", 200}}));
    testenv::run(ApiService::apiObjPostHeaderService(
        "take_away_order_add",
        Json{{"order_no", "R-17"}, {"customer", {{"card_number", "4111"}}}, {"items", {{{"name", "tea"}}}}},
        QStringLiteral("b9")));
    EXPECT_EQ(console, (std::vector<QString>{"===call api===b9", url("take_away_order_add"), "Api Result",
                                             R"({"status":200})"}));
    EXPECT_EQ(log, (std::vector<QString>{"order_no: R-17"}));

    log.clear();
    testenv::run(ApiService::apiObjPostHeaderService("add_stock", Json{{"qty", 2}, {"admin_pin", "1111"}}));
    EXPECT_EQ(log, (std::vector<QString>{R"({"qty":2,"admin_pin":"******"})"}));
}

TEST_F(ApiServiceTest, UploadTracesResultOnOneLine)
{
    const QString path = testenv::dataDir() + "/a.png";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
    f.close();
    server.setReply("upload_file_to_s3_server", Reply::json({{"success", 1}}));
    testenv::run(ApiService::apiImagePostHeaderService({{"tag", "orders"}}, path));
    EXPECT_EQ(console, (std::vector<QString>{"===call api===b7", url("upload_file_to_s3_server"), R"({"tag":"orders"})",
                                             R"(Api Result:{"success":1})"}));
}

TEST(ApiSecrets, SecretKeysAreRecognised)
{
    for (const char *k : {"password", "current_password", "new_password", "pin", "admin_pin", "outlet_pin", "otp",
                          "device_code", "user_token", "card_number", "web_kds_pin", "client_secret", "api_key",
                          "pwd_salt", "PASSWORD"})
        EXPECT_TRUE(api::isSecretKey(k)) << k;
    for (const char *k : {"checkpin", "pin_report_status", "username", "keyword", "restaurant_id", "pins"})
        EXPECT_FALSE(api::isSecretKey(k)) << k;
    // Lists are searched too; a null secret stays null (nothing to hide).
    EXPECT_EQ(api::masked(Json::parse(R"([{"pin":"1","x":[{"otp":7}]},{"pin":null}])")).dump(),
              R"([{"pin":"******","x":[{"otp":"******"}]},{"pin":null}])");
}

} // namespace

// The test support's guard: a request to a host past loopback fails the test
// that sends it and leaves nothing on the wire, and one to the default
// server (which a test that set up no server would reach) fails it too.
TEST(LoopbackGuard, RequestsPastLoopbackOrToNoServerFailTheTest)
{
    FakeConnectivity net;
    api::setConsoleSink([](const QString &) {});
    // The factory is asked first, so nothing is sent should the guard be missing.
    QList<QNetworkProxy> proxies;
    EXPECT_NONFATAL_FAILURE(proxies = QNetworkProxyFactory::proxyForQuery(
                                QNetworkProxyQuery(QUrl(QStringLiteral("https://api.velnapos.invalid/")))),
                            "a request past loopback: https://api.velnapos.invalid/");
    ASSERT_EQ(proxies.size(), 1);
    const QHostAddress via(proxies.front().hostName());
    ASSERT_TRUE(via.isLoopback()) << proxies.front().hostName().toStdString();

    struct Case {
        const char *name;
        QString base; // "" : the default of every test
        const char *failure;
    };
    const std::vector<Case> cases = {
        {"the outlet server past loopback", QStringLiteral("http://api.velnapos.invalid/"),
         "a request past loopback: http://api.velnapos.invalid/dashboard/get_count"},
        {"the default server", QString(), "a request to no server the test set up: POST /dashboard/get_count HTTP/1.1"},
    };
    const QByteArray before = qgetenv("VELNAPOS_API_BASE");
    EXPECT_EQ(QString::fromUtf8(before), testenv::deadEndUrl());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.base.isEmpty()) qputenv("VELNAPOS_API_BASE", c.base.toUtf8());
        Json reply;
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(reply = testenv::run(ApiService::apiPostService("get_count", {})),
                                               c.failure);
        EXPECT_EQ(reply, api::failed());
        qputenv("VELNAPOS_API_BASE", before);
    }
    // A socket of the program's own (a printer, the notification socket) is held the same way.
    QTcpSocket printer;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            printer.connectToHost(QStringLiteral("printer.invalid"), 9100);
            testenv::waitUntil([&] { return printer.state() == QAbstractSocket::UnconnectedState; });
        },
        "a request past loopback");
    EXPECT_NE(printer.state(), QAbstractSocket::ConnectedState);
    // A server on loopback is no one's business.
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_count", Reply::json(Json{{"data_added", "yes"}}));
    EXPECT_EQ(testenv::run(ApiService::apiPostService("get_count", {})), (Json{{"data_added", "yes"}}));
    api::setConsoleSink({});
}

namespace {

// A gateway in front of the back end may write its own error as JSON (an API
// gateway's 504 is {"message":"Endpoint request timed out"}, a proxy's 502
// {"message":"An invalid response was received from the upstream server"}).
// It holds no "success": it is not the server's answer, so a change it
// answers is not known, as with the same gateway's HTML page.
TEST_F(ApiServiceTest, AGatewaysJsonErrorLeavesAChangeUnknown)
{
    const std::vector<std::pair<const char *, Reply>> pages = {
        {"504 JSON", Reply::json(Json{{"message", "Endpoint request timed out"}}, 504)},
        {"502 JSON", Reply::json(Json{{"message", "An invalid response was received from the upstream server"}}, 502)},
        {"503 JSON", Reply::json(Json{{"error", "upstream connect error"}}, 503)},
    };
    for (const auto &[name, page] : pages) {
        SCOPED_TRACE(name);
        server.clearRequests();
        server.setReply("add_stock", page);
        const Json got = testenv::run(ApiService::apiObjPostHeaderService("add_stock", Json{{"qty", "5"}}));
        EXPECT_TRUE(api::outcomeUnknown(got)) << "expected " << api::unknownOutcome().dump() << ", got " << got.dump();
        EXPECT_EQ(server.requestsTo("add_stock").size(), 1u);
        server.setReply("cash_flow_entry", page);
        const Json cash = testenv::run(ApiService::apiPostHeaderService("cash_flow_entry", {{"cash_amt", "40"}}));
        EXPECT_TRUE(api::outcomeUnknown(cash)) << "expected " << api::unknownOutcome().dump() << ", got " << cash.dump();
    }
    // Control: the server's own refusal under a 5xx stays the refusal.
    const Json refusal{{"success", 0}, {"message", "Stock date is closed"}};
    server.setReply("add_stock", Reply::json(refusal, 504));
    EXPECT_EQ(testenv::run(ApiService::apiObjPostHeaderService("add_stock", Json{{"qty", "5"}})), refusal);
}

} // namespace
