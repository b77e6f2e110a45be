/*
 * Wraps widgets into rows. One routine, place, both measures and moves, so the height reported for
 * a width matches the rows laid out at that width. The layout owns its items from addItem until
 * takeAt hands them back, and the destructor deletes what is left.
 */
#include "ui/common/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int hSpacing, int vSpacing, QWidget *parent) : QLayout(parent), m_h(hSpacing), m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The zero height does no harm: place reads only the rectangle's position and width.
int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (const QLayoutItem *item : m_items) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything, as wide as it comes.
    int w = 0, h = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        // No gap before the first item: two 50-wide items with a spacing of 8 give 108.
        if (w > 0) w += m_h;
        w += item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom()).expandedTo(minimumSize());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area is cut to it; the floor of 1 keeps the width positive when
        // the area has none.
        const int w = std::min(hint.width(), std::max(area.width(), 1));
        // The first test keeps a row's first item where it is, so no empty row appears.
        // QRect::right() is the last pixel inside, hence the + 1: in an area of 100 from x 0, 46 +
        // 8 + 46 just fits.
        if (x > area.x() && x + w > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_v;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
        x += w + m_h;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // y started below the top margin, so only the bottom one is still to be added.
    return y + rowHeight - rect.y() + m.bottom();
}
