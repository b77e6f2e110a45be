/*
 * SetUp puts the global hooks, the fake server and the window in place, and TearDown takes them
 * down again. open() starts store() as a coroutine that waits for the dialog's answer and writes
 * it through a pointer into `result`, while `tasks` keeps the coroutine's handle. A test then
 * drives the form with click(), tap() and type(), which run the event loop before they return. It
 * reads the outcome from closed() and resultText(), and the traffic from sent(), value() and
 * keys().
 */
#pragma once
// The item master's forms opened for real over an offscreen window, against
// the fake outlet server, with the fake clock in force and what server calls
// show recorded.

#include "apis/api_service.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using SentFields = std::vector<std::pair<QString, QString>>;

class ItemMasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        // The global clock points at a member of this fixture, so TearDown has to uninstall it
        // before the fixture is destroyed.
        Clock::install(&clock);
        DialogScript::clear();
        api::setConsoleSink([](const QString &) {});
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        KeyConst::saveString("rest_id", QStringLiteral("7"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u-7"));
        KeyConst::saveString("currency", QStringLiteral("\u20b9"));
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Dialogs a test left open are closed without an answer first, so the waiting coroutines
        // can finish while the window and `result` still exist.
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        tasks.clear();
        window.reset();
        QCoreApplication::processEvents();
        trevkoNav::setRouteOpener({});
        api::setConsoleSink({});
        Clock::install(nullptr);
    }

    // Opens the content as an alert dialog; the result lands in `result`.
    template <typename W>
    W *open(W *content, bool fill = false)
    {
        // Drops the answer of an earlier dialog, or closed() would be true at once. All dialogs
        // share this one slot, so of two open together the last to finish wins.
        result.reset();
        tasks.push_back(std::make_unique<QCoro::Task<void>>(store(window.get(), content, fill, &result)));
        QCoreApplication::processEvents();
        return content;
    }
    // The coroutine outlives the call that starts it, so what `out` points to must stay alive
    // until the dialog has closed.
    static QCoro::Task<void> store(QWidget *ctx, QWidget *content, bool fill, std::optional<DialogResult> *out)
    {
        std::function<void(DialogHost *)> setup;
        if (fill) setup = [](DialogHost *h) { h->fillWindow(); };
        DialogResult r = co_await trevkoAlert::openHosted(ctx, content, DialogHost::Kind::Alert, !fill, setup);
        *out = r;
    }
    bool closed() const { return result.has_value(); }
    QString resultText() const { return result && *result ? (*result)->toString() : QStringLiteral("<none>"); }

    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        auto *b = qobject_cast<QAbstractButton *>(w);
        // A widget that is no button passes the click to the first button inside it, or takes it
        // itself when it has none.
        if (!b) b = w->findChild<QAbstractButton *>();
        QWidget *target = b ? static_cast<QWidget *>(b) : w;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCoreApplication::processEvents();
    }
    // A tap near the left edge of w itself.
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        QCoreApplication::processEvents();
    }
    // Types into the line edit of the named field (after clearing it).
    static void type(QWidget *root, const QString &field, const QString &text)
    {
        QWidget *f = root->findChild<QWidget *>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        // The edit is looked up below the named widget, so `field` must name the container and not
        // the line edit itself.
        auto *edit = f->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        // Clearing by key press makes the edit emit textEdited, as a user's typing does; setText()
        // would not. An empty text just leaves the field cleared.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents();
    }
    static void settle()
    {
        // Handling one event may post others, hence several passes. None of them waits for
        // something still to come.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }
    void shot(QWidget *w, const QString &name)
    {
        settle();
        EXPECT_TRUE(w->window()->grab().save(QDir(testenv::outputDir()).filePath(name + ".png")));
    }

    // The form fields of the requests to an endpoint, in order.
    std::vector<SentFields> sent(const QString &endpoint) const
    {
        std::vector<SentFields> out;
        for (const auto &r : server.requestsTo(endpoint)) out.push_back(r.form);
        return out;
    }
    static QString value(const SentFields &f, const QString &key)
    {
        // The first of repeated keys wins, and "<absent>" keeps a missing field apart from one
        // sent empty.
        for (const auto &kv : f)
            if (kv.first == key) return kv.second;
        return QStringLiteral("<absent>");
    }
    static QStringList keys(const SentFields &f)
    {
        QStringList k;
        for (const auto &kv : f) k << kv.first;
        return k;
    }

    ManualClock clock;
    FakeConnectivity net;
    RecordingFeedback feedback;
    FakeOutletServer server;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<QCoro::Task<void>>> tasks;
    std::optional<DialogResult> result;
};
