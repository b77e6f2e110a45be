/*
 * Draws a tick icon and a label in a row and treats the whole row as one tap target. The flag is
 * read once in the constructor and a tap does not change it; the tap runs the routine, and a new
 * state needs a new box.
 */
#include "ui/common/trevko_check_box.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TrevkoCheckBox::TrevkoCheckBox(bool ticked, const QString &label, int fontSize, int fontWeight,
                               std::function<void()> onTap, bool compact, QWidget *parent)
    : QWidget(parent), m_ticked(ticked), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("TrevkoCheckBox"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(5);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("checkIcon"));
    icon->setPixmap(trevko::iconPixmap(ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                       24, trevko::baseColor()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(label, this);
    m_text->setObjectName(QStringLiteral("checkLabel"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                              .arg(trevko::css(trevko::theme().onSurface))
                              .arg(fontSize)
                              .arg(fontWeight));
    row->addWidget(m_text);
    if (!compact) row->addStretch(1);
    // Compact keeps the row no wider than its content; otherwise the stretch takes the spare
    // width, which then also reacts to taps.
    setSizePolicy(compact ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString TrevkoCheckBox::label() const { return m_text->text(); }

// Accepting the press makes this widget receive the matching release; the QWidget default ignores
// it.
void TrevkoCheckBox::mousePressEvent(QMouseEvent *e) { e->accept(); }

void TrevkoCheckBox::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // A release outside the box cancels the tap.
    if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}
