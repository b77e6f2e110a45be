#pragma once
// What the order-screen tests share: the test's own database file, the fake
// outlet server on 127.0.0.1, recorded toasts, the manual clock, the
// translations, a root navigator in a shown window, and helpers that store
// outbox rows and estimates.

#include "apis/api_service.h"
#include "database/db_cuisine.h"
#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "model/send_order_pojo.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ordfix {

using Reply = FakeOutletServer::Reply;

// An order as the checkout stores it in the outbox.
inline SendOrderPojo order(const QString &no, const QString &total = QStringLiteral("100.00"))
{
    SendOrderPojo o;
    o.orderNo = no;
    o.orderTimestamp = QStringLiteral("17000000") + no;
    o.orderTime = QStringLiteral("2026-03-01 10:00:00");
    o.grandTotal = total;
    o.totalAmt = total;
    o.payMode = QStringLiteral("1");
    o.payModeTxt = QStringLiteral("Cash");
    return o;
}

inline QString stored(const SendOrderPojo &o) { return QString::fromStdString(o.toJson(true).dump()); }

// Stores an outbox row; gives its id.
inline QString addRow(const SendOrderPojo &o, const QString &state = QStringLiteral("no"))
{
    return QString::number(DBOrder::addOrder(LocalOrderPojo(state, stored(o), QStringLiteral("2026-03-01 10:00:00"), "u1")));
}

inline QString stateOf(const QString &id) { return DBOrder::getByOrderId(id).issend.value_or("?"); }
inline QString dataOf(const QString &id) { return DBOrder::getByOrderId(id).orderdata.value_or("?"); }

// An estimate line.
inline Order estimateLine(const QString &dish, const QString &qty, const QString &price)
{
    Order l;
    l.dishid = dish;
    l.dishnm = QStringLiteral("Item ") + dish;
    l.quantity = qty;
    l.price = price;
    l.pricePerDish = price;
    l.discount = QStringLiteral("0");
    return l;
}

// Stores an estimate with its lines; gives its id.
inline QString addEstimate(const QString &no, std::vector<Order> lines = {}, const QString &status = {})
{
    SendOrderPojo o;
    // Taken at the outlet signed in, as the checkout stores it.
    o.restaurantId = KeyConst::retriveString(QStringLiteral("rest_id"));
    o.restUniqueId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    o.orderNo = no;
    o.displayToken = QString();
    o.orderTime = QStringLiteral("2026-03-01 11:00:00");
    o.grandTotal = QStringLiteral("250.00");
    o.totalAmt = QStringLiteral("250.00");
    o.orderType = QStringLiteral("takeaway");
    const QString id = QString::number(DbEstimateOrder::addOrder(o));
    if (!lines.empty()) DbEstimateOrderDetail::addOrderItem(lines, id);
    if (!status.isEmpty())
        sqldb::exec(DBCuisine::db().database(), QStringLiteral("UPDATE tblestimateorder SET order_status=? WHERE id=?"),
                    {status, id.toLongLong()});
    return id;
}

class OrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        server.setReply("take_away_order_add", Reply::json({{"status", 200}}));
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        nav = new Navigator(window.get());
        nav->resize(window->size());
        Navigator::setRoot(nav);
        window->show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        pages.clear();
        window.reset();
        QCoreApplication::processEvents();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    // Opens a route on the root navigator (not waited for) and gives its page.
    QWidget *openRoute(const QString &name, std::any arg = {})
    {
        auto task = nav->pushNamed(name, std::move(arg));
        (void)task;
        return nav->topPage();
    }
    // A page in the window, sized as a window of that shape.
    template <typename T>
    T *show(std::unique_ptr<T> page, QSize size = QSize(1280, 800))
    {
        T *p = page.get();
        pages.push_back(std::move(page));
        p->setParent(window.get());
        p->resize(size);
        p->show();
        QCoreApplication::processEvents();
        return p;
    }
    void shot(QWidget *w, const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(testenv::outputDir() + "/" + name + ".png"));
    }
    bool toastShown(const QString &text) const
    {
        for (const QString &t : feedback.toasts())
            if (t == text) return true;
        return false;
    }

    ManualClock clock;
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    std::vector<std::unique_ptr<QWidget>> pages;
};

} // namespace ordfix
