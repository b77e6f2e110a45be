/*
 * Lets a test drive real pages: it pushes them on the navigator, types and presses by object name,
 * then reads what reached the fake server through waitForRequests and formsOf. SetUp directs API
 * and places calls to that server before the window is shown. The clock, console sink, picker and
 * navigator root are process-wide hooks that point into the fixture's members, so they are
 * withdrawn in TearDown or by a member's destructor, and only one fixture can be alive at a time.
 */
#pragma once
// Shared set-up of the store set-up and sign-up tests: a real settings
// database (fresh per test), the fake outlet server on 127.0.0.1 (also
// standing in for the places service), the manual clock, recorded toasts,
// a scripted file picker and a root navigator in a shown window.

#include "apis/api_service.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "platform/file_picker.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_text_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

// Answers the next pick with a scripted file (none: cancelled).
class ScriptedFilePicker final : public FilePicker {
public:
    // Registers itself globally, and the destructor resets the hook to null instead of restoring
    // an earlier picker.
    ScriptedFilePicker() { FilePicker::install(this); }
    ~ScriptedFilePicker() override { FilePicker::install(nullptr); }
    QCoro::Task<std::optional<PickedFile>> pickFile(QWidget *, QStringList extensions) override
    {
        // Recorded before answering, so a cancelled pick also shows up in the list.
        asked.push_back(extensions);
        co_return next;
    }
    // Copied on each pick and not cleared, so later picks get the same file until the test changes
    // it.
    std::optional<PickedFile> next;
    std::vector<QStringList> asked;
};

class OnboardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        api::setConsoleSink([this](const QString &line) { console << line; });
        Clock::install(&clock);
        DialogScript::clear();
        // If the server does not start, the rest of SetUp and the test body are skipped, but
        // TearDown still runs and must cope with a half-built fixture.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        qputenv("VELNAPOS_PLACES_URL", (server.baseUrl() + "maps/api/place/").toUtf8());
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u12"));
        KeyConst::saveString("currency", QStringLiteral("INR"));
        window.resize(1280, 720);
        window.setCentralWidget(&nav);
        Navigator::setRoot(&nav);
        window.show();
        // The page the screens under test are opened over (a page closes
        // only when another lies below it).
        base.emplace(nav.push(std::make_unique<QWidget>()));
    }
    void TearDown() override
    {
        // Dialogs are closed without a result first, and events are processed so that code waiting
        // on them can finish while its page still exists. Only then are the pages popped.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        while (nav.depth() > 0) nav.pop();
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        // setCentralWidget made the window the owner of nav, which is a member and not a heap
        // object. Taking it back keeps the window from deleting it.
        window.takeCentralWidget();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
        qunsetenv("VELNAPOS_PLACES_URL");
    }

    template <typename W>
    static QLineEdit *editOf(W *where, const char *field)
    {
        auto *f = where->template findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
        return f ? f->template findChild<QLineEdit *>() : nullptr;
    }
    // Replaces the content through key events, so input handling runs as it does for a user. The
    // ASSERT only leaves this helper, and the calling test goes on.
    template <typename W>
    static void type(W *where, const char *field, const QString &text)
    {
        QLineEdit *edit = editOf(where, field);
        ASSERT_NE(edit, nullptr) << field;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // A missing box gives a marker text, so it cannot pass for a field without an error.
    template <typename W>
    static QString errorOf(W *where, const char *field)
    {
        auto *f = where->template findChild<TrevkoBoxedField *>(QString::fromLatin1(field));
        return f ? f->errorText() : QStringLiteral("<no field>");
    }
    // The name may belong to the button itself or to a widget around it, in which case the first
    // button inside is used. The result is null when neither is found.
    template <typename W>
    static QAbstractButton *buttonOf(W *where, const char *name)
    {
        QWidget *w = where->template findChild<QWidget *>(QString::fromLatin1(name));
        if (!w) return nullptr;
        if (auto *b = qobject_cast<QAbstractButton *>(w)) return b;
        return w->template findChild<QAbstractButton *>();
    }
    template <typename W>
    static void press(W *where, const char *name)
    {
        QAbstractButton *b = buttonOf(where, name);
        ASSERT_NE(b, nullptr) << name;
        // click() does nothing on a disabled button, so without this check the press would be lost
        // silently.
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    bool waitForRequests(const QString &endpoint, size_t n = 1)
    {
        // Counts what the server has recorded for the endpoint so far, not just new arrivals: to
        // wait for a second request, pass 2.
        return testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= n; });
    }
    // The form fields of the requests to an endpoint, one "k=v" list each.
    QStringList formsOf(const QString &endpoint) const
    {
        QStringList out;
        for (const auto &r : server.requestsTo(endpoint)) {
            QStringList kv;
            for (const auto &[k, v] : r.form) kv << k + "=" + v;
            out << kv.join("&");
        }
        return out;
    }
    void shoot(const QString &name)
    {
        // Handling one event may post others, such as layout and paint work, hence several rounds
        // before the picture is taken.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        const QString path = testenv::outputDir() + "/onboarding_" + name + ".png";
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
        // A dialog that is a window of its own does not appear in the main window's picture, so it
        // is saved separately.
        for (DialogHost *h : DialogHost::openHosts())
            if (h->isWindow()) {
                EXPECT_TRUE(h->grab().save(testenv::outputDir() + "/onboarding_" + name + "_dialog.png"));
            }
    }

    // Members are destroyed in reverse order, so nav and window go before the picker, server and
    // clock that their pages may use.
    ManualClock clock;
    FakeConnectivity net;
    FakeDeviceInfo device{QStringLiteral("SHOP-PC")};
    RecordingFeedback feedback;
    FakeOutletServer server;
    ScriptedFilePicker picker;
    QStringList console;
    std::optional<QCoro::Task<std::any>> base;
    QMainWindow window;
    Navigator nav;
};
