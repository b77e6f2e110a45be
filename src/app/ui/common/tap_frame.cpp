/*
 * A left press arms the frame and a release inside its bounds runs the stored routine, unless the
 * frame is greyed or the routine is empty.
 */
#include "ui/common/tap_frame.h"

#include <QMouseEvent>

TapFrame::TapFrame(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::tap()
{
    if (m_tappable && m_onTap) m_onTap();
}

void TapFrame::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        e->accept();
        return;
    }
    QFrame::mousePressEvent(e);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *e)
{
    const bool was = m_pressed;
    // Cleared before the routine runs, so no member is touched after a tap that deletes the frame.
    m_pressed = false;
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        e->accept();
        // The routine may rebuild the screen and delete this frame.
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}
