/*
 * Gives each test a window, a fake server and scripted dialogs, and takes the shared hooks out
 * again afterwards. SetUp installs the clock, swaps the process-wide dialog openers for
 * FakeDialogs, stores the outlet's keys and then starts the server. A test sets server replies,
 * queues dialog answers, drives the widgets with click and tap, and reads what was sent through
 * lastForm and count. The openers and the clock hook point into the fixture object, so TearDown
 * has to undo both before it is destroyed.
 */
#pragma once
// Delivery and online orders on the offscreen platform: a window to act in,
// the fake outlet server, recorded toasts, a fixed clock, the order-action
// dialogs replaced by recording fakes (each answers what the test queued),
// and helpers to find, tap and photograph controls.

#include "database/key_const.h"
#include "flows/order_dialogs.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "model/order_records.h"
#include "rules/order_settlement.h"
#include "support/fake_outlet_server.h"
#include "support/network_idle.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace dofix {

using testenv::networkIdle;

// The index in the server's requests of the first one to `endpoint`, or -1.
inline int firstRequestTo(const FakeOutletServer &server, const QString &endpoint)
{
    // Counts requests to other endpoints too, because the result is used as the index that the
    // server's release() takes for a stalled request.
    for (size_t i = 0; i < server.requests().size(); ++i)
        if (server.requests()[i].endpoint == endpoint) return int(i);
    return -1;
}

using Reply = FakeOutletServer::Reply;
using Fields = std::vector<std::pair<QString, QString>>;

inline Json J(const char *text) { return Json::parse(text); }
inline QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

template <typename T>
T *find(QWidget *root, const QString &name)
{
    // A null root gives null, so lookups can be nested and the failure shows in click's check.
    // With several matches, one is returned.
    return root ? root->findChild<T *>(name) : nullptr;
}

// Presses a button by name: a shared filled button or a plain one.
inline void click(QWidget *root, const QString &name)
{
    QWidget *w = find<QWidget>(root, name);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(w, nullptr) << name.toStdString();
    // The name sits on the wrapper, while the click has to reach the button inside it.
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) {
        filled->button()->click();
        return;
    }
    auto *b = qobject_cast<QAbstractButton *>(w);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
}

inline void tap(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    // Sends a real mouse press and release, for widgets that are no buttons, such as the rider's
    // phone row.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void shot(QWidget *w, const char *name)
{
    // The condition never holds, so the wait runs its full length.
    testenv::waitUntil([] { return false; }, 60); // the last redraw is on screen
    w->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The texts of every label under a widget (visible or not).
inline QStringList labelTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>()) out << l->text();
    return out;
}

// Case-sensitive, and part of a label is enough. Hidden labels count, so a hit does not prove the
// text can be seen.
inline bool anyLabelContains(QWidget *root, const QString &text)
{
    for (const QString &t : labelTexts(root))
        if (t.contains(text)) return true;
    return false;
}

// What the fake order dialogs were asked, and what they answer next.
struct FakeDialogs {
    std::vector<std::pair<Order_DetailPojo, double>> payments;
    std::deque<std::optional<Json>> paymentAnswers;
    std::vector<orderdialogs::CancelDeliveryArgs> cancels;
    std::deque<bool> cancelAnswers;
    std::vector<std::vector<Waiter>> dispatches;
    std::deque<std::optional<orderdialogs::DispatchAnswer>> dispatchAnswers;
    int preparations = 0;
    std::deque<std::optional<QString>> preparationAnswers;
    std::vector<QString> deliveryTimes;
    std::deque<std::optional<QString>> deliveryTimeAnswers;
    std::vector<std::vector<OrderDetailPojo>> outOfStock;
    std::deque<std::optional<std::vector<OrderDetailPojo>>> outOfStockAnswers;

    // Hands out answers in the order they were queued. With one answer queued and two dialogs
    // opened, the first gets it and the second gets orElse, which the openers below set to an
    // empty optional or, for the cancel dialog, false.
    template <typename T>
    static T next(std::deque<T> &q, T orElse)
    {
        if (q.empty()) return orElse;
        T v = q.front();
        q.pop_front();
        return v;
    }

    void install()
    {
        auto &o = orderdialogs::openers();
        // The fakes keep a pointer to this object, so it must outlive their time in the openers.
        // Their bodies await nothing, so each call is recorded and answered before the opener
        // returns.
        o.deliveryPayment = [this](QWidget *, Order_DetailPojo order, double due,
                                orderrecheck::Reread) -> QCoro::Task<std::optional<Json>> {
            payments.emplace_back(order, due);
            co_return next(paymentAnswers, std::optional<Json>());
        };
        o.cancelDeliveryOrder = [this](QWidget *, orderdialogs::CancelDeliveryArgs a) -> QCoro::Task<bool> {
            cancels.push_back(a);
            co_return next(cancelAnswers, false);
        };
        o.dispatch = [this](QWidget *, std::vector<Waiter> drivers,
                            Order_DetailPojo) -> QCoro::Task<std::optional<orderdialogs::DispatchAnswer>> {
            dispatches.push_back(drivers);
            co_return next(dispatchAnswers, std::optional<orderdialogs::DispatchAnswer>());
        };
        o.preparationTime = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            ++preparations;
            co_return next(preparationAnswers, std::optional<QString>());
        };
        o.deliveryTime = [this](QWidget *, std::optional<QString> id,
                                std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            deliveryTimes.push_back(id.value_or(QString()));
            co_return next(deliveryTimeAnswers, std::optional<QString>());
        };
        o.outOfStock = [this](QWidget *, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>>)
            -> QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> {
            outOfStock.push_back(lines);
            co_return next(outOfStockAnswers, std::optional<std::vector<OrderDetailPojo>>());
        };
    }
};

class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        clock.setAutoAdvance(true);
        settlement::forgetAll(); // no terminal payment kept from another test
        DialogScript::clear();
        // Must come before install(), or the fakes themselves would be saved and later put back.
        saved = orderdialogs::openers();
        dialogs.install();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
        KeyConst::saveString("currency", QStringLiteral("Rs"));
        // A failure here skips the test body, but TearDown still runs and undoes the hooks set
        // above.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // Nothing returned on any order unless a test says so.
        server.setReply("get_order_returns", Reply::json(J(R"({"success":1,"returned":{}})")));
        window.resize(1280, 800);
        // A child widget is visible only when its window is, so isVisible() checks on a screen
        // depend on this.
        window.show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        DialogScript::clear();
        // The fakes point to the dialogs member, which dies with this fixture.
        orderdialogs::openers() = saved;
        Clock::install(nullptr);
    }

    // The form fields of the last request to an endpoint.
    Fields lastForm(const QString &endpoint) const
    {
        const auto reqs = server.requestsTo(endpoint);
        // No request gives an empty form, so a comparison fails instead of back() being called on
        // an empty list.
        if (reqs.empty()) return {};
        return reqs.back().form;
    }
    int count(const QString &endpoint) const { return int(server.requestsTo(endpoint).size()); }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 17, 45))};
    RecordingFeedback feedback;
    FakeOutletServer server;
    FakeDialogs dialogs;
    orderdialogs::Openers saved;
    // Declared last and so destroyed first, while the server, the fakes and the clock still exist
    // for the widgets in it.
    QWidget window;
};

} // namespace dofix
