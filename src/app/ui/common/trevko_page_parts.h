#pragma once
// Parts that screens of several areas build alike: the back arrow and the
// actions of a coloured app bar, a refresh list wired to its screen, and
// emptying a layout that is drawn again.

#include "ui/common/clear_layout.h"
#include "ui/common/trevko_refresh_list.h"

#include <QList>

#include <functional>

#include <QPointer>
#include <QString>

class QHBoxLayout;
class QLayout;
class QToolButton;
class QWidget;

namespace trevkoParts {

// The white back arrow ("back") of an app bar; a click closes owner's route.
QToolButton *backArrow(QWidget *owner, QWidget *bar);
// The same arrow running onClick while owner lives, for a page whose way back
// is not a plain pop.
QToolButton *backArrow(QWidget *owner, QWidget *bar, std::function<void()> onClick);
// The actions at the bar's end, in order (their objectNames are kept).
void addActions(QWidget *bar, QHBoxLayout *row, const QList<QWidget *> &actions);

using trevko::clearLayout;

// A refresh list whose pull-down and pull-up run the screen's onRefresh and
// onLoading while the screen lives.
template <typename Screen>
TrevkoRefreshList *refreshList(Screen *screen, const QString &objectName, QWidget *parent)
{
    auto *list = new TrevkoRefreshList(parent);
    list->setObjectName(objectName);
    QPointer<Screen> self(screen);
    list->onRefresh = [self] {
        if (self) self->onRefresh();
    };
    list->onLoading = [self] {
        if (self) self->onLoading();
    };
    return list;
}

} // namespace trevkoParts
