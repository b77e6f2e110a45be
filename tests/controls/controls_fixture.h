#pragma once
// A shown main window to open dialogs over, and small helpers to find and
// drive the open dialogs.

#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogScript::clear();
        window = std::make_unique<QWidget>();
        window->setObjectName("mainWindow");
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        window.reset();
        DialogScript::clear();
    }

    // The open dialog whose content has this key, or null.
    static DialogHost *openDialog(const QString &key)
    {
        for (auto *h : DialogHost::openHosts())
            if (h->content() && DialogHost::keyOf(h->content()) == key) return h;
        return nullptr;
    }
    static DialogHost *waitDialog(const QString &key)
    {
        DialogHost *found = nullptr;
        testenv::waitUntil([&] { return (found = openDialog(key)) != nullptr; }, 3000);
        return found;
    }
    template <typename W = QWidget>
    static W *child(QWidget *root, const QString &name)
    {
        return root ? root->findChild<W *>(name) : nullptr;
    }
    // Clicks the QPushButton inside a Trevko button (or the button itself).
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b) b = w->findChild<QAbstractButton *>("button");
        if (!b) b = w->findChild<QAbstractButton *>();
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A tap on the barrier beside the dialog's content.
    static void tapBeside(DialogHost *h)
    {
        QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(3, 3));
    }

    std::unique_ptr<QWidget> window;
};

// Starts a task and keeps its result for later checks.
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
