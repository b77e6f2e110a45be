#pragma once
// A table of endpoint routine calls against the fake outlet server: for each
// case, the routine run, the endpoint it must reach, the exact form fields in
// order (or the JSON body), the result, and what the screen was shown.

#include "apis/api_service.h"
#include "apis/request_outcome.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace apitable {

using Reply = FakeOutletServer::Reply;
using Fields = std::vector<std::pair<QString, QString>>;
using Shown = std::vector<QString>;

inline const Shown kQuiet{};
inline const Shown kProgress{"progress", "hide"};
inline const Shown kProgressToast{"progress", "hide", "toast"};

struct Case {
    const char *routine;
    QString endpoint;
    Reply reply;
    std::function<Json()> run;
    Fields fields;                  // the form fields, in order
    Json result;
    Shown shown;
    std::optional<Json> body = {};  // a JSON body instead of form fields
};

class ApiTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        api::setLogSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        api::setLogSink({});
    }
    QString noNet() const { return AppLocalizations::instance().translate("api_no_net_msg"); }
    QString error() const { return AppLocalizations::instance().translate("api_catch_error_msg"); }
    // A change whose answer was not the server's JSON.
    QString unknown() const { return api::unknownOutcomeText(QString()); }

    void runCases(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.routine);
            server.clearRequests();
            feedback.events.clear();
            server.setReply(c.endpoint, c.reply);
            EXPECT_EQ(c.run(), c.result);
            ASSERT_EQ(server.requests().size(), 1u);
            const auto &req = server.requests()[0];
            EXPECT_EQ(req.method, "POST");
            EXPECT_EQ(req.endpoint, c.endpoint);
            EXPECT_EQ(req.header("brand-id"), "b7");
            if (c.body) {
                EXPECT_EQ(req.header("content-type"), "application/json");
                EXPECT_EQ(req.json(), *c.body);
            } else {
                EXPECT_EQ(req.form, c.fields);
            }
            EXPECT_EQ(feedback.kinds(), c.shown);
        }
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    QWidget screen;
    QWidget *ctx = &screen;
};

// The outlet identity most requests open with, followed by `rest`.
inline Fields idPair(Fields rest)
{
    Fields f{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

} // namespace apitable
