#include "ui/common/dialog_key_handler.h"

#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

DialogKeyHandler::DialogKeyHandler(QWidget *owner, Handler handler)
    : QObject(owner), m_owner(owner), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

DialogKeyHandler::~DialogKeyHandler()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool DialogKeyHandler::eventFilter(QObject *watched, QEvent *event)
{
    // Widgets only: a key reaches the window first and then its widget.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_handler) return false;
    DialogHost *host = DialogHost::of(m_owner);
    if (!host || host->isClosed() || DialogHost::topmost(m_owner) != host) return false;
    // Only keys that go to a widget of this dialog.
    auto *target = static_cast<QWidget *>(watched);
    if (DialogHost::of(target) != host) return false;
    return m_handler(static_cast<QKeyEvent *>(event), target);
}
