#pragma once
// A table runner for endpoint libraries: each case runs one routine against
// the fake outlet server and checks the one request it sent (endpoint,
// method, brand header, form fields in order or JSON body), the routine's
// result and what the screen was shown.

#include "apis/api_service.h"
#include "apis/request_outcome.h"
#include "helper/app_const.h"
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

namespace endpointcases {

using Reply = FakeOutletServer::Reply;
using Fields = std::vector<std::pair<QString, QString>>;
using Kinds = std::vector<QString>;

// The identity pair as the fixture's settings give it.
inline Fields pair() { return {{"restaurant_id", "12"}, {"rest_unique_id", "u1"}}; }
inline Fields pairWith(Fields more)
{
    Fields f = pair();
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// Comes back online when the person answers the no-network dialog, so a
// "try again" reaches the server.
struct OnlineOnAnswer : ScreenFeedback {
    OnlineOnAnswer(RecordingFeedback &inner, FakeConnectivity &link) : inner(inner), link(link)
    {
        ScreenFeedback::install(this);
    }
    ~OnlineOnAnswer() override { ScreenFeedback::install(&inner); }
    void showProgress(QWidget *c) override { inner.showProgress(c); }
    void hideProgress() override { inner.hideProgress(); }
    void showToast(QWidget *m, const QString &t) override { inner.showToast(m, t); }
    QCoro::Task<bool> noInternetDialog(QWidget *c) override
    {
        const bool again = co_await inner.noInternetDialog(c);
        link.setOnline();
        co_return again;
    }
    RecordingFeedback &inner;
    FakeConnectivity &link;
};

struct Case {
    const char *routine;
    QString endpoint;
    Reply reply;
    std::function<Json()> run;
    Fields fields;            // form fields in order (ignored when body is set)
    Json result;
    Kinds feedback = {};      // e.g. {"progress", "hide", "toast"}
    QByteArray method = "POST";
    bool brandHeader = true;  // the brand-id header is sent
    std::optional<Json> body = std::nullopt; // a JSON POST's body
    QByteArray brand = "b7";  // the brand-id header's value
};

class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
    }
    void TearDown() override { api::setConsoleSink({}); }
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
            const auto &r = server.requests()[0];
            EXPECT_EQ(r.endpoint, c.endpoint);
            EXPECT_EQ(r.method, c.method);
            EXPECT_EQ(r.hasHeader("brand-id"), c.brandHeader);
            if (c.brandHeader) { EXPECT_EQ(r.header("brand-id"), c.brand); }
            if (c.body) {
                EXPECT_EQ(r.header("content-type"), "application/json");
                EXPECT_EQ(r.json(), *c.body);
            } else if (c.method == "POST") {
                EXPECT_EQ(r.form, c.fields);
                if (c.fields.empty()) { EXPECT_TRUE(r.body.isEmpty()) << r.body.toStdString(); }
            }
            EXPECT_EQ(feedback.kinds(), c.feedback);
        }
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    QWidget screen;
};

} // namespace endpointcases
