/*
 * Runs appMain against a window of its own and lets a test follow the pages it reaches. The
 * constructor installs this object as the UiEngine; start() then runs appMain, and the root widget
 * arrives through runApp(). From there top() and topName() read the root navigator, waitForTop()
 * polls them, and shot() draws the window and open dialogs into one numbered picture.
 */
#include "e2e_app.h"

#include "ui/common/not_available_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>

E2eApp::E2eApp()
{
    m_window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    UiEngine::install(this);
}

E2eApp::~E2eApp()
{
    m_window.hide();
    // The pages go before the scope is deleted and the engine uninstalled, so their destructors
    // still find both.
    m_root.reset();
    delete AppScope::current();
    UiEngine::install(nullptr);
}

bool E2eApp::start()
{
    testenv::run(appMain({}));
    return m_root != nullptr;
}

void E2eApp::runApp(std::unique_ptr<QWidget> root)
{
    m_root = std::move(root);
    m_window.layout()->addWidget(m_root.get());
    m_window.show();
    QApplication::setActiveWindow(&m_window);
}

QWidget *E2eApp::top() const
{
    Navigator *n = nav();
    return n ? n->topPage() : nullptr;
}

QString E2eApp::topName() const
{
    QWidget *t = top();
    if (!t) return {};
    if (auto *na = qobject_cast<NotAvailableScreen *>(t)) return QStringLiteral("not available: ") + na->routeName();
    return t->objectName();
}

bool E2eApp::waitForTop(const QString &name, int timeoutMs)
{
    const bool reached = testenv::waitUntil(
        [&] {
            const QString now = topName();
            // A name is noted when it differs from the last one: polls that see A, A, B, A leave
            // A, B, A. A page that comes and goes between two polls isn't noted.
            if (!now.isEmpty() && (m_seen.isEmpty() || m_seen.last() != now)) m_seen << now;
            return now == name;
        },
        timeoutMs);
    if (reached) {
        testenv::waitUntil([] { return false; }, 50); // let it draw
        shot(name);
    }
    return reached;
}

QString E2eApp::shot(const QString &name)
{
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const QString file = QStringLiteral("%1-%2-%3.png").arg(test).arg(++m_shots, 2, 10, QLatin1Char('0')).arg(safe);
    // Open dialogs are windows of their own: drawn over the screen, topmost last.
    QPixmap picture = m_window.grab();
    QPainter painter(&picture);
    for (DialogHost *h : DialogHost::openHosts()) {
        QWidget *w = h->window();
        if (!w->isVisible()) continue;
        // A host inside the main window is placed by its position there; one in another window by
        // the difference of the two global positions.
        const QPoint at = w == &m_window ? h->mapTo(&m_window, QPoint()) : w->mapToGlobal(QPoint()) - m_window.mapToGlobal(QPoint());
        painter.drawPixmap(at, (w == &m_window ? static_cast<QWidget *>(h) : w)->grab());
    }
    painter.end();
    picture.save(QDir(testenv::outputDir()).filePath(file));
    return file;
}
