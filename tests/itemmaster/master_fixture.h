#pragma once
// The item master's screens placed in the offscreen window (wider than tall
// unless a test turns it), against the fake outlet server; their forms open
// as real dialogs over it.

#include "itemmaster_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

class MasterScreenTest : public ItemMasterTest {
protected:
    void SetUp() override
    {
        ItemMasterTest::SetUp();
        lay = new QVBoxLayout(window.get());
        lay->setContentsMargins(0, 0, 0, 0);
    }

    template <typename T>
    T *place(T *screen)
    {
        lay->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    void portrait()
    {
        window->resize(600, 900);
        settle();
    }
    // The content of the topmost open dialog, as T (null when none or another kind).
    template <typename T = QWidget>
    static T *dialog()
    {
        const auto hosts = DialogHost::openHosts();
        if (hosts.isEmpty() || hosts.back()->isClosed()) return nullptr;
        return qobject_cast<T *>(hosts.back()->content());
    }
    template <typename T>
    T *waitDialog()
    {
        T *d = nullptr;
        EXPECT_TRUE(testenv::waitUntil([&] { return (d = dialog<T>()) != nullptr; }));
        settle();
        return d;
    }
    template <typename T = QWidget>
    static T *child(const QWidget *root, const QString &name)
    {
        return root ? root->findChild<T *>(name) : nullptr;
    }
    static QString labelOf(const QWidget *root, const QString &name)
    {
        auto *l = child<QLabel>(root, name);
        return l ? l->text() : QStringLiteral("<no label>");
    }
    // Waits for n requests to the endpoint.
    bool sentTo(const QString &endpoint, size_t n = 1)
    {
        const bool ok = testenv::waitUntil([&] { return server.requestsTo(endpoint).size() >= n; });
        settle();
        return ok;
    }
    size_t count(const QString &endpoint) const { return server.requestsTo(endpoint).size(); }
    // What the no-network dialog script and toasts have said.
    std::vector<QString> toasts() const { return feedback.toasts(); }

    QVBoxLayout *lay = nullptr;
};
