/*
 * Turns wheel and scroll bar movement into the two pull callbacks, each guarded by its own busy
 * flag. A flag stays set until the owner calls refreshCompleted() or loadComplete(), and further
 * pulls of that kind are dropped until then.
 */
#include "ui/common/trevko_refresh_list.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Two notches of a mouse wheel beyond the top count as a pull.
constexpr int kPullDistance = 240;
} // namespace

TrevkoRefreshList::TrevkoRefreshList(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("TrevkoRefreshList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TrevkoRefreshList::onScrolled);
}

void TrevkoRefreshList::pullDown()
{
    if (m_refreshing) return;
    // Set before the callback runs, so an owner that reports completion from inside it leaves the
    // flag cleared.
    m_refreshing = true;
    if (onRefresh) {
        // Copied: the callback may replace this list's callbacks.
        const auto run = onRefresh;
        run();
    } else {
        // With no callback nobody would report completion, so the flag is cleared at once.
        m_refreshing = false;
    }
}

void TrevkoRefreshList::pullUp()
{
    if (!m_pullUp || m_loadingMore) return;
    m_loadingMore = true;
    if (onLoading) {
        const auto run = onLoading;
        run();
    } else {
        m_loadingMore = false;
    }
}

void TrevkoRefreshList::onScrolled(int value)
{
    QScrollBar *bar = verticalScrollBar();
    // A maximum of 0 means the content fits; without that test its resting value of 0 would count
    // as the end.
    if (bar->maximum() > 0 && value >= bar->maximum()) pullUp();
}

void TrevkoRefreshList::wheelEvent(QWheelEvent *e)
{
    QScrollBar *bar = verticalScrollBar();
    const int dy = e->angleDelta().y();
    if (dy > 0 && bar->value() <= bar->minimum()) {
        m_overscroll += dy;
        // A usual notch is 120 units, so 120 + 120 reaches 240 and pulls. One notch up, one down
        // and one up leaves 120 and does not, because the sum restarts below.
        if (m_overscroll >= kPullDistance) {
            m_overscroll = 0;
            pullDown();
        }
        e->accept();
        return;
    }
    m_overscroll = 0;
    if (dy < 0 && bar->value() >= bar->maximum()) {
        pullUp();
        e->accept();
        return;
    }
    QScrollArea::wheelEvent(e);
}
