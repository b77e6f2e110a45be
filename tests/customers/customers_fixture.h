/*
 * Gives the customer tests a common ground: each test gets a shown window, a fake server set as
 * the API base, fixed outlet ids and emptied dialog scripts. A test starts a dialog's task with
 * start(), which returns at once with a shared Pending, then finds the dialog with waitFor() and
 * drives it through the child and typing helpers. When the dialog closes, its result lands in that
 * Pending, which the test polls through done. TearDown() closes whatever is still open before the
 * window and the server go away.
 */
#pragma once
// A shown window to open the customer dialogs over, the fake outlet server,
// recorded toasts, and helpers to find and drive the dialogs.

#include "database/db_cust_fields.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "provider/place_order_link.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// QStrings in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Starts a task and keeps its result for later checks.
template <typename T>
struct Pending {
    // Empty until the task has ended. T is often an optional itself, so a test checks value first
    // and then *value for the dialog's own answer.
    std::optional<T> value;
    // Set after value, so once it is true the result can be read.
    bool done = false;
};

template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    auto p = std::make_shared<Pending<T>>();
    // The task and p are passed as parameters because a coroutine keeps those in its own frame.
    // Captures would live in this temporary lambda, which is gone by the time the coroutine
    // resumes.
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<void> {
        p->value.emplace(co_await std::move(t));
        p->done = true;
    }(std::move(task), p);
    return p;
}

// A void task has no result to keep, so value is just set to true and done is what tests look at.
inline std::shared_ptr<Pending<bool>> startVoid(QCoro::Task<void> task)
{
    auto p = std::make_shared<Pending<bool>>();
    [](QCoro::Task<void> t, std::shared_ptr<Pending<bool>> p) -> QCoro::Task<void> {
        co_await std::move(t);
        p->value = true;
        p->done = true;
    }(std::move(task), p);
    return p;
}

class CustomersTest : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;
    using Reply = FakeOutletServer::Reply;

    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        // Tests expect these ids back in requests, "204" as restaurant_id or outlet_id and "U204"
        // as rest_unique_id.
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        // A failed start ends the setup here, and gtest then skips the test body.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        window.setObjectName("mainWindow");
        window.resize(1024, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Closing with no result lets tasks that still wait for a dialog finish. The events are
        // processed next, while the window and the server still exist, since members are destroyed
        // only after TearDown().
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        Clock::install(nullptr);
    }

    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    // The content of the open dialog of type T, once there is one.
    template <typename T>
    static T *waitFor(int ms = 5000)
    {
        T *found = nullptr;
        testenv::waitUntil(
            [&] {
                // Closed hosts are skipped, as they may still be listed. With several matches the
                // last one listed wins, and after a timeout the result is null, so callers assert
                // on it.
                for (DialogHost *h : DialogHost::openHosts())
                    if (auto *c = qobject_cast<T *>(h->content()); c && !h->isClosed()) found = c;
                return found != nullptr;
            },
            ms);
        return found;
    }
    template <typename T>
    static bool isOpen()
    {
        for (DialogHost *h : DialogHost::openHosts())
            if (qobject_cast<T *>(h->content()) && !h->isClosed()) return true;
        return false;
    }

    template <typename W = QWidget>
    static W *child(QWidget *root, const char *name)
    {
        // A null root gives null, so lookups can be nested, as in the editor inside a search box.
        // A child of another type than W is not found either.
        return root ? root->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    static TrevkoTextField *textField(QWidget *root, const char *name) { return child<TrevkoTextField>(root, name); }
    static QString fieldText(QWidget *root, const char *name)
    {
        TrevkoTextField *f = textField(root, name);
        // A missing field yields a marker text, so the comparison fails with a readable message
        // and no null is dereferenced.
        return f ? f->text() : QStringLiteral("<no field %1>").arg(QString::fromLatin1(name));
    }
    static QString fieldError(QWidget *root, const char *name)
    {
        TrevkoTextField *f = textField(root, name);
        return f ? f->errorText() : QStringLiteral("<no field>");
    }
    // Types into a text field (line or multi-line) as the cashier would.
    static void type(QWidget *root, const char *name, const QString &text)
    {
        TrevkoTextField *f = textField(root, name);
        // A fatal assertion returns from this helper only; the calling test goes on.
        ASSERT_NE(f, nullptr) << name;
        QWidget *editor = f->lineEdit() ? static_cast<QWidget *>(f->lineEdit()) : static_cast<QWidget *>(f->textEdit());
        editor->setFocus();
        // The keys are added to the text already there. A test that wants to replace it clears the
        // editor first.
        QTest::keyClicks(editor, text);
    }
    static void typeSearch(QWidget *root, const char *name, const QString &text)
    {
        QWidget *w = child(root, name);
        ASSERT_NE(w, nullptr) << name;
        auto *line = w->findChild<QLineEdit *>(QStringLiteral("editor"));
        ASSERT_NE(line, nullptr);
        line->setFocus();
        QTest::keyClicks(line, text);
    }

    // The custom-field definitions of the outlet.
    static void storeFields(const std::vector<FieldPojo> &defs)
    {
        for (const FieldPojo &f : defs) DBCustFields::addField(f);
    }
    static FieldPojo def(int64_t id, const char *name, const char *type, std::vector<const char *> options = {},
                         int required = 0, const char *defaultValue = "")
    {
        FieldPojo f;
        f.id = id;
        f.fieldBelongsTo = QStringLiteral("customer");
        f.fieldName = QString::fromUtf8(name);
        f.fieldType = QString::fromLatin1(type);
        f.isRequired = required;
        f.defaultValue = QString::fromUtf8(defaultValue);
        // Without options the field keeps optionsData unset, not set to an empty list.
        if (!options.empty()) {
            std::vector<OptionsData> o;
            for (const char *t : options) o.push_back({QString::fromUtf8(t)});
            f.optionsData = o;
        }
        return f;
    }

    static void shot(QWidget *w, const char *name)
    {
        testenv::waitUntil([] { return false; }, 40); // controls added by the last redraw are drawn
        // Grabs the whole window that holds the widget. A later picture with the same name takes
        // the place of the earlier one.
        w->window()->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) +
                                 QStringLiteral(".png"));
    }

    RecordingFeedback feedback;
    FakeConnectivity net;
    FakeOutletServer server;
    // Declared last and so destroyed first, while the server and the recorded toasts still exist.
    QWidget window;
};
