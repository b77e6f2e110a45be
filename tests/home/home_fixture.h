#pragma once
// What the home-screen tests share: the fake outlet server on 127.0.0.1, a
// recorded toast area, a fixed device name and connectivity, the manual
// clock, the translations, a shown window that dialogs cover, and a signed-in
// outlet and user.

#include "apis/api_service.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using Reply = FakeOutletServer::Reply;

class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveString("username", QStringLiteral("Asha"));
        host = std::make_unique<QWidget>();
        host->resize(1024, 720);
        host->show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        host.reset();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    // The content of the topmost open dialog, cast to T (null when none or another kind).
    template <typename T>
    T *topDialog()
    {
        DialogHost *h = DialogHost::topmost(nullptr);
        return h ? qobject_cast<T *>(h->content()) : nullptr;
    }
    static std::vector<std::pair<QString, QString>> form(const FakeOutletServer::Request &r) { return r.form; }

    FakeConnectivity net;
    FakeDeviceInfo device{QStringLiteral("PC-7")};
    FakeOutletServer server;
    RecordingFeedback feedback;
    ManualClock clock;
    std::unique_ptr<QWidget> host;
};
