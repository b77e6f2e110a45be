/*
 * Builds one option row whose mark is fixed at construction: the icon is drawn once from the flag,
 * and a tap only runs the caller's routine. A changed choice therefore shows only after the caller
 * has built a new row.
 */
#include "ui/common/trevko_radio.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TrevkoRadio::TrevkoRadio(bool selected, const QString &label, int fontSize, std::function<void()> onTap,
                         QWidget *parent)
    : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("TrevkoRadio"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(5);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("radioIcon"));
    icon->setPixmap(trevko::iconPixmap(selected ? QStringLiteral("radio_button_checked")
                                                : QStringLiteral("radio_button_unchecked"),
                                       24, trevko::baseColor()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(label, this);
    m_text->setObjectName(QStringLiteral("radioLabel"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                              .arg(trevko::css(trevko::theme().onSurface))
                              .arg(fontSize));
    row->addWidget(m_text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

QString TrevkoRadio::label() const { return m_text->text(); }

// Accepting the press makes this widget the mouse grabber, so the matching release arrives here
// even when the pointer has left the row.
void TrevkoRadio::mousePressEvent(QMouseEvent *e) { e->accept(); }

void TrevkoRadio::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // Letting go outside the row cancels the tap. An empty routine is allowed and does nothing.
    if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}
