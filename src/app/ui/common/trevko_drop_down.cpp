/*
 * Shows a controller's text in a label inside the boxed field and turns a press into a call to the
 * tap routine. Text flows one way, from the controller to the label; the field itself does not
 * write to the controller.
 */
#include "ui/common/trevko_drop_down.h"

#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

// The context only has to be non-null to get a filled box; trevkoBoxDecoration does not read it,
// so this can stand in before construction is finished.
TrevkoDropDown::TrevkoDropDown(const QString &label, TextController *ctrl, std::function<void()> onTap,
                               Validator validator, QWidget *parent)
    : TrevkoBoxedField(trevkoCustom::trevkoBoxDecoration(QString(), label,
                                                         {.context = parent ? parent : this,
                                                          .suffixIcon = QStringLiteral("arrow_drop_down")}),
                       parent),
      m_ctrl(ctrl), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("TrevkoDropDown"));
    // Without a validator the field is always valid.
    m_validator = std::move(validator);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setWordWrap(true); // grows to as many lines as the choice needs
    m_value->setMinimumHeight(36);
    m_value->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(trevko::theme().onSurface)));
    m_value->setText(m_ctrl ? m_ctrl->text() : QString());
    setEditor(m_value);
    setCursor(Qt::PointingHandCursor);
    m_box->installEventFilter(this);
    if (m_ctrl)
        connect(m_ctrl, &TextController::textChanged, m_value, [this](const QString &s) { m_value->setText(s); });
}

// m_ctrl is a QPointer and turns null if the controller is destroyed; the label then still holds
// the last text.
QString TrevkoDropDown::text() const { return m_ctrl ? m_ctrl->text() : m_value->text(); }

void TrevkoDropDown::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (m_onTap) m_onTap();
}

bool TrevkoDropDown::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_box && e->type() == QEvent::MouseButtonPress) {
        if (m_onTap) m_onTap();
        // Stops the press here; passed on, it could reach mousePressEvent and run the routine
        // twice.
        return true;
    }
    return TrevkoBoxedField::eventFilter(o, e);
}
