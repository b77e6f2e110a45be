#pragma once
// Taking widgets out of a screen or dialog before it draws them again: each
// leaves the widget tree at once, so lookups see only what replaces it, and
// is deleted later, so a tap that is still being handled finishes first.

class QLayout;
class QWidget;

namespace inventoryLayout {

// Out of the tree at once, deleted later.
void dispose(QWidget *w);
// Empties a layout but its last `keep` items.
void clearLayout(QLayout *layout, int keep = 0);
// Takes the holder's layout and its widgets away, so a new layout can go in.
void clear(QWidget *holder);

} // namespace inventoryLayout
