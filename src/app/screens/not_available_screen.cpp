/*
 * Builds two plain pages that say something is not available: one for a route, with a Back button,
 * and one for the customer display's window. The route page reports a click through backRequested
 * and does no navigation itself. The customer display page also opens a channel for its window id
 * and shows the latest message received.
 */
#include "screens/not_available_screen.h"

#include "platform/multi_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    // Scales the default size rather than fixing one: a 10 pt font becomes 14 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    m_text = new QLabel(message(), this);
    m_text->setObjectName(QStringLiteral("notAvailableText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_back = new QPushButton(tr("Back"), this);
    m_back->setObjectName(QStringLiteral("notAvailableBack"));
    connect(m_back, &QPushButton::clicked, this, &NotAvailableScreen::backRequested);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString NotAvailableScreen::message() { return tr("This screen is not available in this version."); }

CustomerDisplayPlaceholder::CustomerDisplayPlaceholder(int windowId, Json arguments, QWidget *parent)
    : QWidget(parent), m_id(windowId), m_args(std::move(arguments))
{
    setObjectName(QStringLiteral("customerDisplayPlaceholder"));
    setWindowTitle(QString::fromLatin1(kTitle));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *text = new QLabel(tr("The customer display is not available in this version."), this);
    text->setObjectName(QStringLiteral("notAvailableText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("lastMessage"));
    m_last->setAlignment(Qt::AlignCenter);
    m_last->setWordWrap(true);
    // Messages come from outside this widget and are shown literally; with automatic detection,
    // text that looks like HTML would be rendered.
    m_last->setTextFormat(Qt::PlainText);
    layout->addWidget(m_last);
    layout->addStretch(1);

    // The label exists and the handler is connected before open, so a message that arrives as soon
    // as the channel opens is not lost.
    m_channel = new SubWindowChannel(m_id, this);
    connect(m_channel, &SubWindowChannel::messageReceived, this,
            [this](const QString &message) { m_last->setText(message); });
    m_channel->open();
}

// The label is the only store of the message, so this is empty until the first one arrives and
// then holds just the newest.
QString CustomerDisplayPlaceholder::lastMessage() const { return m_last->text(); }
