#include "ui/common/not_available_screen.h"

#include "helper/app_localizations.h"
#include "platform/multi_window.h"
#include "ui/common/routegenerator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The UI-language text of a key; English while no tables are loaded.
QString text(const QWidget *w, const char *key, const char *english)
{
    if (AppLocalizations::isInitialized()) {
        const QString t = AppLocalizations::of(w).translate(QLatin1String(key));
        // A key with an empty translation falls through to the English text, so a label or button
        // is not left blank.
        if (!t.isEmpty()) return t;
    }
    return QString::fromUtf8(english);
}
NotAvailableScreen::LogoutAction &logoutAction()
{
    // One action for the whole program, created on first use, so it can be installed before any
    // page exists.
    static NotAvailableScreen::LogoutAction action;
    return action;
}
} // namespace

// A later install replaces the earlier action, also for pages that are already open.
void NotAvailableScreen::installLogout(LogoutAction action) { logoutAction() = std::move(action); }

NotAvailableScreen::NotAvailableScreen(QString routeName, QString screenName, QWidget *parent)
    : QWidget(parent), m_route(std::move(routeName)), m_screen(std::move(screenName))
{
    setObjectName(QStringLiteral("notAvailableScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(m_route, this);
    title->setObjectName(QStringLiteral("notAvailableTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    m_text = new QLabel(text(this, "txt_screen_not_available", kEnglishMessage), this);
    m_text->setObjectName(QStringLiteral("notAvailableText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_back = new QPushButton(text(this, "txt_back", "Back"), this);
    m_back->setObjectName(QStringLiteral("notAvailableBack"));
    // The page does not leave the stack by itself; whoever listens to the signal has to take it
    // off.
    connect(m_back, &QPushButton::clicked, this, &NotAvailableScreen::backRequested);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    m_home = new QPushButton(text(this, "txt_home_screen", "Home screen"), this);
    m_home->setObjectName(QStringLiteral("notAvailableHome"));
    connect(m_home, &QPushButton::clicked, this, [] {
        // Clears the whole stack, so no page is left under the home screen. Without a root
        // navigator the tap does nothing.
        if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("HomeScreen"));
    });
    layout->addWidget(m_home, 0, Qt::AlignHCenter);
    m_logout = new QPushButton(text(this, "item_logout", "Logout"), this);
    m_logout->setObjectName(QStringLiteral("notAvailableLogout"));
    connect(m_logout, &QPushButton::clicked, this, [this] {
        // Looked up at the tap, not when the page is built, so an action installed in between
        // still runs. With none installed nothing happens.
        if (const LogoutAction &logout = logoutAction()) logout(this);
    });
    layout->addWidget(m_logout, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Comes last because it shows and hides the three buttons, which must exist by then. The page
    // starts with Back until it is told that it is at the bottom.
    setBottomOfStack(false);
}

void NotAvailableScreen::setBottomOfStack(bool bottom)
{
    m_bottom = bottom;
    m_back->setVisible(!bottom);
    // The home screen's own stand-in would only open itself again.
    m_home->setVisible(bottom && m_route != QLatin1String("HomeScreen"));
    // For the HomeScreen route at the bottom this is the only button left.
    m_logout->setVisible(bottom);
}

QString NotAvailableScreen::message() const { return m_text->text(); }

CustomerDisplayPlaceholder::CustomerDisplayPlaceholder(int windowId, Json arguments, QWidget *parent)
    : QWidget(parent), m_id(windowId), m_args(std::move(arguments))
{
    setObjectName(QStringLiteral("customerDisplayPlaceholder"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *note = new QLabel(text(this, "txt_display_not_available", "The customer display is not available in this version."), this);
    note->setObjectName(QStringLiteral("notAvailableText"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("lastMessage"));
    m_last->setAlignment(Qt::AlignCenter);
    m_last->setWordWrap(true);
    // Left to guess, a QLabel renders text that looks like markup as rich text; a message must
    // appear exactly as it came.
    m_last->setTextFormat(Qt::PlainText);
    layout->addWidget(m_last);
    layout->addStretch(1);

    // Owned by this page, so the channel ends with it.
    m_channel = new SubWindowChannel(m_id, this);
    connect(m_channel, &SubWindowChannel::messageReceived, this,
            [this](const QString &message) { m_last->setText(message); });
    // A display without its main window would stay open for ever.
    connect(m_channel, &SubWindowChannel::hostGone, this, [this] {
        if (QWidget *w = window()) w->close();
    });
    // Opened only after both handlers are connected, so neither an early message nor the loss of
    // the host is missed.
    m_channel->open();
}

// Read from the label itself, so it is empty until the first message arrives.
QString CustomerDisplayPlaceholder::lastMessage() const { return m_last->text(); }
