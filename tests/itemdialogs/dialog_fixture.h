#pragma once
// Entry dialogs opened for real over an offscreen window, with the fake
// clock in force and the message bars recorded.

#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "support/fake_billing_screen.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The billing screen as the dialogs see it: its order type and coupon line.
using FakeScreen = FakeBillingBase;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        Clock::install(&clock);
        DialogScript::clear();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        tasks.clear();
        window.reset();
        QCoreApplication::processEvents();
        Clock::install(nullptr);
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
    }

    // Opens the content as an alert dialog; the result lands in `result`.
    template <typename W>
    W *open(W *content)
    {
        result.reset();
        tasks.push_back(std::make_unique<QCoro::Task<void>>(store(window.get(), content, &result)));
        QCoreApplication::processEvents();
        return content;
    }
    static QCoro::Task<void> store(QWidget *ctx, QWidget *content, std::optional<DialogResult> *out)
    {
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, content);
        *out = r;
    }

    // A left click in the middle of w (or of its first button).
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>();
        QWidget *target = b ? static_cast<QWidget *>(b) : w;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCoreApplication::processEvents();
    }
    // A left click near the left edge of w itself (rows whose right side
    // holds buttons of their own).
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    static T *child(QWidget *root, const QString &name)
    {
        return root->findChild<T *>(name);
    }
    bool closed() const { return result.has_value(); }
    // Lets queued redraws and the fake clock's timers run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }
    void shot(QWidget *w, const QString &name)
    {
        settle();
        EXPECT_TRUE(w->window()->grab().save(testenv::outputDir() + "/" + name + ".png"));
    }

    ManualClock clock;
    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<QCoro::Task<void>>> tasks;
    std::optional<DialogResult> result;
};
