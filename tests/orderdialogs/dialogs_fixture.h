#pragma once
// The order-action dialogs on the offscreen platform: a window to open them
// over, the fake outlet server, recorded toasts and a fixed clock; helpers
// to start a dialog's open() and keep its answer, find its controls by
// name, tap them, and take screenshots.

#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "rules/order_settlement.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace dlgfix {

using Reply = FakeOutletServer::Reply;

inline Json J(const char *text) { return Json::parse(text); }

template <typename R>
struct Pending {
    std::optional<R> result;
    bool done = false;
};

// Starts an open() and keeps what it answers.
template <typename R>
std::shared_ptr<Pending<R>> start(QCoro::Task<R> task)
{
    auto p = std::make_shared<Pending<R>>();
    [](QCoro::Task<R> t, std::shared_ptr<Pending<R>> keep) -> QCoro::Task<void> {
        keep->result = co_await std::move(t);
        keep->done = true;
    }(std::move(task), p);
    return p;
}

inline std::shared_ptr<Pending<bool>> startVoid(QCoro::Task<void> task)
{
    auto p = std::make_shared<Pending<bool>>();
    [](QCoro::Task<void> t, std::shared_ptr<Pending<bool>> keep) -> QCoro::Task<void> {
        co_await std::move(t);
        keep->result = true;
        keep->done = true;
    }(std::move(task), p);
    return p;
}

template <typename T>
T *openContent()
{
    for (DialogHost *h : DialogHost::openHosts())
        if (auto *c = qobject_cast<T *>(h->content())) return c;
    return nullptr;
}

// Waits for the dialog of type T to be open.
template <typename T>
T *waitFor()
{
    T *d = nullptr;
    testenv::waitUntil([&] { return (d = openContent<T>()) != nullptr; });
    return d;
}

template <typename T>
T *find(QWidget *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// A tap in the middle of a control (press and release).
inline void tap(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Presses a button by name: a shared filled button or a plain one.
inline void press(QWidget *root, const char *name)
{
    QWidget *w = find<QWidget>(root, name);
    ASSERT_NE(w, nullptr) << name;
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) {
        filled->button()->click();
        return;
    }
    auto *b = qobject_cast<QAbstractButton *>(w);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Types into a shared text field as a person would.
inline void type(TrevkoTextField *f, const QString &text)
{
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->lineEdit(), nullptr);
    f->lineEdit()->setFocus();
    QTest::keyClicks(f->lineEdit(), text);
}

inline void shot(QWidget *w, const char *name)
{
    testenv::waitUntil([] { return false; }, 40); // the last redraw is on screen
    w->grab().save(testenv::outputDir() + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

inline PaymentMode mode(const char *id, const char *name, const char *rounding = "off")
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    m.isRoundingOn = QString::fromLatin1(rounding);
    m.perCharge = QStringLiteral("0");
    m.fcWalletType = QStringLiteral("no");
    return m;
}

inline QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

class OrderDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        clock.setAutoAdvance(true);
        settlement::forgetAll(); // no terminal payment kept from another test
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
        KeyConst::saveString("currency", QStringLiteral("Rs"));
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        window.resize(1024, 768);
        window.show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        DialogScript::clear();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        Clock::install(nullptr);
    }
    void storeModes(std::vector<PaymentMode> modes) { DBPaymentType::replaceAll(modes); }
    std::vector<QString> toasts() const { return feedback.toasts(); }
    // The server holds the order as given, nothing returned of it: the
    // confirm of a cancel or an update reads both again.
    void serverHolds(const Order_DetailPojo &o)
    {
        Json held = o.toJson();
        held["success"] = 1;
        server.setReply("get_order_details", FakeOutletServer::Reply::json(held));
        server.setReply("get_order_returns", FakeOutletServer::Reply::json(Json{{"success", 1}, {"returned", Json::object()}}));
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 17, 45))};
    RecordingFeedback feedback;
    FakeOutletServer server;
    QWidget window;
};

} // namespace dlgfix
