#pragma once
// The whole program in this process, as the host starts it: appMain hands
// its root screen to a 1280x800 window on the offscreen platform. Pages are
// followed on the root navigator, and each page reached is kept as a
// screenshot with the test output.

#include "main.h"
#include "ui/common/routegenerator.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class E2eApp : public UiEngine {
public:
    E2eApp();
    ~E2eApp() override;

    // Runs appMain; false when no root screen was handed over.
    bool start();

    void runApp(std::unique_ptr<QWidget> root) override;
    QWidget *window() override { return &m_window; }

    Navigator *nav() const { return Navigator::root(); }
    QWidget *top() const;
    // The top page's object name ("" without one); a page that says its
    // screen is not built is "not available: <route>".
    QString topName() const;
    // Waits until the top page is `name`; keeps a screenshot `<n>-<name>.png`.
    bool waitForTop(const QString &name, int timeoutMs = 20000);
    // A screenshot of the window as it is now (file name without folder).
    QString shot(const QString &name);
    // Every page seen on top so far, in order.
    const QStringList &pagesSeen() const { return m_seen; }

    template <typename T>
    T *topAs() const
    {
        return qobject_cast<T *>(top());
    }

private:
    QWidget m_window;
    std::unique_ptr<QWidget> m_root;
    QStringList m_seen;
    int m_shots = 0;
};
