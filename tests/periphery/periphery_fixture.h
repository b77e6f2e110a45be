#pragma once
// What the bill-counter, update, profile, notice-board and quote tests
// share: translations, the fake outlet server on 127.0.0.1, recorded toasts
// and progress, the manual clock, a signed-in outlet and user, and a root
// navigator in a shown window (routes open real pages; dialogs cover it).

#include "apis/api_service.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

// A button's text as it is drawn: "&&" shows as "&", a single "&" marks a
// shortcut and is not shown.
inline QString shownText(const QAbstractButton *b)
{
    const QString t = b ? b->text() : QString();
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != QLatin1Char('&')) {
            out += t[i];
        } else if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

class PeripheryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        api::setConsoleSink([this](const QString &line) { console << line; });
        Clock::install(&clock);
        DialogScript::clear();
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("3"));
        KeyConst::saveString("username", QStringLiteral("Asha"));
        KeyConst::saveString("currency", QStringLiteral("INR"));
        window.resize(1280, 720);
        window.setCentralWidget(&nav);
        Navigator::setRoot(&nav);
        window.show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        window.takeCentralWidget();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    // The page on top of the navigator, as T.
    template <typename T>
    T *top()
    {
        return qobject_cast<T *>(nav.topPage());
    }
    template <typename T>
    T *topDialog()
    {
        DialogHost *h = DialogHost::topmost(nullptr);
        return h ? qobject_cast<T *>(h->content()) : nullptr;
    }
    bool waitForRequests(const QString &endpoint, size_t n, int ms = 5000)
    {
        return testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= n; }, ms);
    }
    // Pictures for a person to look at (not compared).
    void shoot(QWidget *w, const QString &name)
    {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        const QString path = testenv::outputDir() + "/periphery_" + name + ".png";
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
        for (DialogHost *h : DialogHost::openHosts()) {
            if (h->isWindow()) {
                EXPECT_TRUE(h->grab().save(testenv::outputDir() + "/periphery_" + name + "_dialog.png"));
            }
        }
    }

    QStringList console;
    ManualClock clock;
    FakeOutletServer server;
    RecordingFeedback feedback;
    QMainWindow window;
    Navigator nav;
};
