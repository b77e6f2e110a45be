#pragma once
// The page a route opens while its screen is not part of this version: it
// says so plainly and offers the way back. It never pretends to be the screen.
// At the bottom of the navigation stack there is no way back, so it offers
// the home screen and the sign-out instead.

#include "model/record_rules.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class NotAvailableScreen : public QWidget {
    Q_OBJECT
public:
    // `screenName` is the screen the route would open (for the person reading).
    explicit NotAvailableScreen(QString routeName, QString screenName, QWidget *parent = nullptr);

    QString routeName() const { return m_route; }
    QString screenName() const { return m_screen; }

    // The sentence the page shows.
    QString message() const;

    // Whether the page is the only one on the stack (set by the navigator
    // when it opens the page): Back, or the home screen and the sign-out.
    void setBottomOfStack(bool bottom);
    bool bottomOfStack() const { return m_bottom; }
    // The sign-out the page offers at the bottom of the stack; the sign-in
    // flows install it (this layer cannot reach them).
    using LogoutAction = std::function<void(QWidget *context)>;
    static void installLogout(LogoutAction action);
    static constexpr const char *kEnglishMessage = "This screen is not available in this version.";

signals:
    void backRequested();

private:
    QString m_route;
    QString m_screen;
    QLabel *m_text = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_home = nullptr;
    QPushButton *m_logout = nullptr;
    bool m_bottom = false;
};

class SubWindowChannel;

// The customer-display window of this version: it says that the display is
// not available yet, takes the window's messages over its channel and shows
// the last one, so the main window can see that the display is there.
class CustomerDisplayPlaceholder : public QWidget {
    Q_OBJECT
public:
    // `arguments` is the JSON object the window was created with.
    CustomerDisplayPlaceholder(int windowId, Json arguments, QWidget *parent = nullptr);

    static constexpr const char *kTitle = "VelnaPOS Retail customer display";

    int windowId() const { return m_id; }
    const Json &arguments() const { return m_args; }
    QString lastMessage() const;
    SubWindowChannel *channel() const { return m_channel; }

private:
    int m_id;
    Json m_args;
    SubWindowChannel *m_channel = nullptr;
    QLabel *m_last = nullptr;
};
