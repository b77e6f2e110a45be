#include "ui/common/trevko_qty.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

// A step button is its icon alone, hovered or pressed: drawn as such rather
// than through a style sheet of its own, which every quantity row on the
// billing screen would have to polish and measure with.
class StepButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        p.drawControl(QStyle::CE_ToolButtonLabel, opt);
    }
};

QWidget *stepButton(const QString &icon, const QString &name, std::function<void()> fn, QToolButton **out,
                    QWidget *parent)
{
    if (!fn) {
        auto *space = new QWidget(parent);
        space->setObjectName(name + QStringLiteral("Space"));
        space->setFixedSize(40, 40);
        return space;
    }
    auto *b = new StepButton(parent);
    b->setObjectName(name);
    b->setIcon(trevko::icon(icon, 40, trevko::baseColor()));
    b->setIconSize(QSize(40, 40));
    b->setFixedSize(40, 40);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, [fn] { fn(); });
    *out = b;
    return b;
}
} // namespace

TrevkoQty::TrevkoQty(const QString &qty, std::function<void()> increase, std::function<void()> decrease,
                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TrevkoQty"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(stepButton(QStringLiteral("remove_circle_outline"), QStringLiteral("decrease"),
                              std::move(decrease), &m_dec, this));
    m_qty = new QLabel(qty, this);
    m_qty->setObjectName(QStringLiteral("quantity"));
    m_qty->setMinimumWidth(28);
    m_qty->setAlignment(Qt::AlignCenter);
    // Colour and size without a style sheet (see StepButton); the rest of
    // the font follows the row's.
    QPalette pal;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, trevko::theme().onSurface);
    m_qty->setPalette(pal);
    QFont size;
    size.setPixelSize(22);
    m_qty->setFont(size);
    row->addWidget(m_qty);
    row->addWidget(stepButton(QStringLiteral("add_circle_outline"), QStringLiteral("increase"), std::move(increase),
                              &m_inc, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
