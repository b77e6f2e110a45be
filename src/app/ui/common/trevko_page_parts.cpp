/*
 * Builds the white back arrow of an app bar and appends action widgets to the bar's row. The plain
 * arrow is the general one with a pop of the owner's route as its click routine.
 */
#include "ui/common/trevko_page_parts.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>

namespace trevkoParts {

QToolButton *backArrow(QWidget *owner, QWidget *bar)
{
    return backArrow(owner, bar, [owner] { trevkoNav::pop(owner); });
}

QToolButton *backArrow(QWidget *owner, QWidget *bar, std::function<void()> onClick)
{
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 22, Qt::white));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // With owner as the context, Qt drops the connection when owner is destroyed.
    QObject::connect(back, &QToolButton::clicked, owner, std::move(onClick));
    return back;
}

void addActions(QWidget *bar, QHBoxLayout *row, const QList<QWidget *> &actions)
{
    for (QWidget *a : actions) {
        a->setParent(bar);
        row->addWidget(a);
    }
}

} // namespace trevkoParts
