#pragma once
// A shown window to open the loyalty dialogs over, the fake outlet server,
// recorded toasts, a billing screen stand-in whose item punches land in the
// cart, and helpers to find and drive the dialogs.

#include "database/db_dishes.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/offer_helper.h"
#include "provider/place_order_link.h"
#include "support/fake_billing_screen.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// gtest finds this by argument-dependent lookup, so it has to stay in QString's own namespace, the
// global one. A failed comparison then prints readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// The result of a task that may still be running. The value is stored before done is set, so once
// done is true the value can be read.
template <typename T>
struct Pending {
    std::optional<T> value;
    bool done = false;
};

template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    auto p = std::make_shared<Pending<T>>();
    // The task and the shared state are parameters, not captures: parameters are kept in the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension. The frame's own share of p also keeps the result alive if the caller drops its
    // pointer.
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<void> {
        p->value.emplace(co_await std::move(t));
        p->done = true;
    }(std::move(task), p);
    return p;
}

// What the billing screen was asked to put into the cart.
struct Punched {
    QString itemId, qty, preId;
};

class LoyaltyTest : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;
    using Reply = FakeOutletServer::Reply;

    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        AppConst::dishorederlist.clear();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        window.setObjectName("mainWindow");
        window.resize(1024, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The copy has to be taken before the handlers below are replaced. They capture this, so
        // they must not stay installed once the fixture is gone.
        m_savedPunch = BillingPunch::current();
        BillingPunch::current().dishClick = [this](DishPojo item, QWidget *, std::optional<QString> qty) -> QCoro::Task<void> {
            punch(item, qty, std::nullopt);
            co_return;
        };
        BillingPunch::current().dishClickWithPre = [this](DishPojo item, QWidget *, std::optional<QString> qty,
                                                          std::optional<QString> pre) -> QCoro::Task<void> {
            punch(item, qty, pre);
            co_return;
        };
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        // Lets coroutines that were waiting on the closed dialogs run to their end before the
        // state they use is reset.
        QCoreApplication::processEvents();
        BillingPunch::current() = m_savedPunch;
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        AppConst::dishorederlist.clear();
        Clock::install(nullptr);
    }

    // A missing quantity is recorded as empty but becomes "1" in the cart line, so a test can tell
    // "none given" from "one". The modifier goes into the record only, not into the line.
    void punch(const DishPojo &item, const std::optional<QString> &qty, const std::optional<QString> &pre)
    {
        punched.push_back({item.dishid.value_or(QString()), qty.value_or(QString()), pre.value_or(QString())});
        DishOrderPojo line;
        line.dishid = item.dishid;
        line.dishname = item.dishname;
        line.qty = qty.value_or(QStringLiteral("1"));
        line.price = item.price;
        AppConst::dishorederlist.push_back(line);
    }

    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    static void storeItems(const Json &items) { DBDishes::addDishes(items); }
    static Json item(int id, const char *name, const char *price = "100")
    {
        return Json{{"dishid", id},         {"cusineid", "1"},         {"dishname", name}, {"sold_by", "each"},
                    {"price", price},       {"price_without_tax", price}, {"tax_amt", "0"},
                    {"tax_data", Json::array()}};
    }
    static DishOrderPojo line(const char *id, const char *qty, const char *price = "100", const char *prefid = "")
    {
        DishOrderPojo d;
        d.dishid = QString::fromLatin1(id);
        d.dishname = QStringLiteral("Item ") + QString::fromLatin1(id);
        d.qty = QString::fromLatin1(qty);
        d.price = QString::fromLatin1(price);
        d.prefid = QString::fromLatin1(prefid);
        return d;
    }

    // Polls the open dialogs until one that isn't closed has content of type T. With several
    // matches the last one listed wins; after ms without a match the result is null.
    template <typename T>
    static T *waitFor(int ms = 5000)
    {
        T *found = nullptr;
        testenv::waitUntil(
            [&] {
                for (DialogHost *h : DialogHost::openHosts())
                    if (auto *c = qobject_cast<T *>(h->content()); c && !h->isClosed()) found = c;
                return found != nullptr;
            },
            ms);
        return found;
    }
    template <typename W = QWidget>
    static W *child(QWidget *root, const char *name)
    {
        return root ? root->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    // Controls of a redraw are shown once the event loop ran.
    static bool shown(QWidget *root, const char *name)
    {
        QCoreApplication::processEvents();
        QWidget *w = child(root, name);
        // Asks whether the widget would be visible if root were, so the answer doesn't depend on
        // root itself being on screen.
        return w && w->isVisibleTo(root);
    }
    static QString labelText(QWidget *root, const char *name);
    static void type(QWidget *root, const char *name, const QString &text)
    {
        auto *f = child<TrevkoTextField>(root, name);
        ASSERT_NE(f, nullptr) << name;
        QWidget *editor = f->lineEdit() ? static_cast<QWidget *>(f->lineEdit()) : static_cast<QWidget *>(f->textEdit());
        editor->setFocus();
        // Keys are typed into what the field already holds; unlike typeSearch, nothing is cleared
        // first.
        QTest::keyClicks(editor, text);
    }
    static QString fieldText(QWidget *root, const char *name)
    {
        auto *f = child<TrevkoTextField>(root, name);
        return f ? f->text() : QStringLiteral("<no field %1>").arg(QString::fromLatin1(name));
    }
    static void typeSearch(QWidget *root, const QString &text)
    {
        QWidget *w = child(root, "search");
        ASSERT_NE(w, nullptr);
        auto *line = w->findChild<QLineEdit *>(QStringLiteral("editor"));
        if (!line) line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        line->setFocus();
        line->clear();
        QTest::keyClicks(line, text);
    }
    // Presses a filled button (TrevkoButton) or a push button by name.
    static void press(QWidget *root, const char *name)
    {
        QCoreApplication::processEvents();
        QWidget *w = child(root, name);
        ASSERT_NE(w, nullptr) << name;
        if (auto *f = qobject_cast<TrevkoFilledButton *>(w)) {
            QTest::mouseClick(f->button(), Qt::LeftButton);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            ADD_FAILURE() << name << " is no button";
        }
    }

    static void shot(QWidget *w, const char *name)
    {
        // The condition is never true, so this simply runs the event loop for 60 ms and lets
        // pending painting finish before the grab.
        testenv::waitUntil([] { return false; }, 60);
        w->window()->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) +
                                 QStringLiteral(".png"));
    }

    // Members are destroyed in reverse order, so the window goes before the server and the
    // feedback recorder.
    RecordingFeedback feedback;
    FakeConnectivity net;
    FakeOutletServer server;
    QWidget window;
    std::vector<Punched> punched;

private:
    BillingPunch m_savedPunch;
};

// A missing label gives a marker text instead of a null access, so the failed comparison names the
// label.
inline QString LoyaltyTest::labelText(QWidget *root, const char *name)
{
    auto *l = child<QLabel>(root, name);
    return l ? l->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}
