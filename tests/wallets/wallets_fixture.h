#pragma once
// What the wallet, card, package and customer screen tests share: the
// test's own database, the fake outlet server, recorded toasts and console
// lines, a fixed clock, the translations, and a shown window with the root
// navigator, so the screens open as routes the way the program opens them.

#include "apis/api_service.h"
#include "database/db_customer.h"
#include "database/db_cust_fields.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "provider/place_order_link.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_launcher.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace walletfix {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;

// A task started now whose result is looked at later.
template <typename T>
struct Pending {
    std::optional<T> value;
    bool done = false;
};

template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    auto p = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<void> {
        p->value.emplace(co_await std::move(t));
        p->done = true;
    }(std::move(task), p);
    return p;
}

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

// A customer with one card as the server sends it.
inline Json customerJson(const char *id, const char *name, const char *phone, std::optional<const char *> balance,
                         const char *credit = nullptr)
{
    Json c{{"id", id}, {"name", name}, {"phone_no", phone}, {"email", ""}, {"tax_id", ""}, {"points", "40"}};
    if (credit) c["wallet_credit_customer"] = credit;
    if (balance) {
        c["card_data"] = Json::array({Json{{"id", "7"}, {"customer_id", id}, {"outlet_id", "204"},
                                           {"card_number", "DM1001"}, {"card_issue_date", "2026-01-05"},
                                           {"card_expiry_date", "2027-01-04"}, {"current_balance", *balance}}});
    } else {
        c["card_data"] = Json::array();
    }
    return c;
}

inline CustomerPojo customer(const char *id, const char *name, const char *phone, std::optional<const char *> balance,
                             const char *credit = nullptr)
{
    return CustomerPojo::fromJson(customerJson(id, name, phone, balance, credit));
}

class WalletsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        api::setConsoleSink([this](const QString &line) { console.append(line); });
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        KeyConst::saveString("waiterid", QStringLiteral("w9"));
        KeyConst::saveString("currency", QStringLiteral("INR"));
        KeyConst::saveString("dval", QStringLiteral("2"));
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        window = std::make_unique<QWidget>();
        window->setObjectName("mainWindow");
        window->resize(1280, 800);
        nav = new Navigator(window.get());
        nav->resize(window->size());
        Navigator::setRoot(nav);
        // A page below, as the home screen is in the program: the top page
        // closes only over another.
        base = start(nav->pushNamed(QStringLiteral("EndDay")));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        window.reset();
        QCoreApplication::processEvents();
        DialogScript::clear();
        PlaceOrderGlobals::reset();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

    // Opens a route as a screen would and keeps its answer.
    std::shared_ptr<Pending<std::any>> openRoute(const QString &name, std::any arg = {})
    {
        return start(nav->pushNamed(name, std::move(arg)));
    }
    template <typename T>
    T *page(int ms = 5000)
    {
        T *found = nullptr;
        testenv::waitUntil([&] { return (found = qobject_cast<T *>(nav->topPage())) != nullptr; }, ms);
        return found;
    }

    // The content of the open dialog of type T, once there is one.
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
    template <typename T>
    static bool isOpen()
    {
        for (DialogHost *h : DialogHost::openHosts())
            if (qobject_cast<T *>(h->content()) && !h->isClosed()) return true;
        return false;
    }

    template <typename W = QWidget>
    static W *child(QWidget *root, const QString &name)
    {
        return root ? root->findChild<W *>(name) : nullptr;
    }
    // A child that is part of what is drawn now (not one on its way out).
    template <typename W = QWidget>
    static W *shown(QWidget *root, const QString &name)
    {
        if (!root) return nullptr;
        // A layout shows a new child on a queued call: let it.
        QCoreApplication::processEvents();
        for (W *w : root->findChildren<W *>(name))
            if (w->isVisibleTo(root)) return w;
        return nullptr;
    }
    static QString labelText(QWidget *root, const QString &name)
    {
        auto *l = shown<QLabel>(root, name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }
    static QString boxValue(QWidget *root, const QString &box)
    {
        QWidget *b = shown(root, box);
        auto *v = b ? b->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
        return v ? v->text() : QStringLiteral("<no %1>").arg(box);
    }
    static void click(QWidget *root, const QString &name)
    {
        QWidget *w = shown(root, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        // A control that takes the tap itself (a check box row, a tile).
        QTest::mouseClick(b ? static_cast<QWidget *>(b) : w, Qt::LeftButton);
    }
    static void typeInto(QWidget *root, const QString &name, const QString &text)
    {
        QWidget *w = shown(root, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QLineEdit *line = qobject_cast<QLineEdit *>(w);
        if (!line) line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr) << name.toStdString();
        line->setFocus();
        QTest::keyClicks(line, text);
    }
    static QString fieldError(QWidget *root, const QString &name)
    {
        auto *f = shown<TrevkoTextField>(root, name);
        return f ? f->errorText() : QStringLiteral("<no field>");
    }
    static QString fieldText(QWidget *root, const QString &name)
    {
        auto *f = shown<TrevkoTextField>(root, name);
        return f ? f->text() : QStringLiteral("<no field>");
    }
    bool toastShown(const QString &text) const
    {
        for (const QString &t : feedback.toasts())
            if (t == text) return true;
        return false;
    }
    bool consoleHas(const QString &text) const
    {
        for (const QString &l : console)
            if (l.contains(text)) return true;
        return false;
    }

    // A look at what the cashier sees, for a person to check.
    void shot(QWidget *w, const QString &name)
    {
        testenv::waitUntil([] { return false; }, 250); // the last redraw (and a chip's fade) is drawn
        w->window()->grab().save(testenv::outputDir() + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(11, 20, 5))};
    RecordingFeedback feedback;
    RecordingLauncher launcher;
    FakeConnectivity net;
    FakeOutletServer server;
    QStringList console;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    std::shared_ptr<Pending<std::any>> base;
};

} // namespace walletfix
