/*
 * Shows a controller's text in a read-only line edit beside an icon and runs the caller's routine
 * at a press on the row. A press on the line edit arrives through eventFilter, other presses
 * through mousePressEvent. Text flows one way, from the controller to the line edit, so a choice
 * shows only once it is set on the controller.
 */
#include "ui/common/trevko_icon_field.h"

#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TrevkoIconField::TrevkoIconField(const QString &hint, const QString &icon, std::function<void()> onTap,
                                 TextController *ctrl, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_ctrl(ctrl)
{
    setObjectName(QStringLiteral("TrevkoIconField"));
    // A QWidget subclass paints its stylesheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    // Filled, pill-shaped, no border lines. Selected by class: the screens
    // rename their fields ("startDate"), which left a name selector matching
    // nothing and the field's text straight on the colour beneath.
    setStyleSheet(QStringLiteral("TrevkoIconField { background: %1; border-radius: 22px; }"
                                 "QLineEdit { border: none; background: transparent; color: %2; font-size: 15px; }")
                      .arg(trevko::css(t.dark ? t.surface : QColor(0xEC, 0xEE, 0xF2)), trevko::css(t.onSurface)));
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 2, 12, 2);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("editor"));
    m_line->setReadOnly(true);
    m_line->setPlaceholderText(hint);
    m_line->setFocusPolicy(Qt::NoFocus);
    m_line->installEventFilter(this);
    // textChanged reports later changes only, so the text the controller already holds is copied
    // first.
    if (m_ctrl) m_line->setText(m_ctrl->text());
    row->addWidget(m_line, 1);
    auto *ic = new QLabel(this);
    ic->setObjectName(QStringLiteral("icon"));
    ic->setPixmap(trevko::iconPixmap(icon, 24, t.icon));
    row->addWidget(ic);
    if (m_ctrl)
        connect(m_ctrl, &TextController::textChanged, m_line, [this](const QString &s) { m_line->setText(s); });
}

bool TrevkoIconField::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_line && e->type() == QEvent::MouseButtonPress) {
        if (m_onTap) m_onTap();
        // Ending the event here keeps it from both the line edit and mousePressEvent, so one press
        // runs the routine once.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TrevkoIconField::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (m_onTap) m_onTap();
}
