/*
 * Wraps a QPushButton in a plain widget and styles it from the fill, radius and margin it is
 * given. The four subclasses add no behaviour: each picks those values and passes them to the
 * shared constructor with the tap routine. Whether that routine is empty decides the cursor and
 * focus of the button, and for TrevkoButton the colour too.
 */
#include "ui/common/trevko_button.h"

#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TrevkoFilledButton::TrevkoFilledButton(const QString &label, TapFn onTap, QColor fill, int radius,
                                       int bottomMargin, QWidget *content, QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_onTap(std::move(onTap)), m_fill(fill),
      m_radius(radius), m_bottom(bottomMargin), m_label(label)
{
    auto *lay = new QVBoxLayout(this);
    // The margin belongs to the wrapper, so a click in the gap below does not press the button.
    lay->setContentsMargins(0, 0, 0, bottomMargin);
    lay->addWidget(m_button);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setAutoDefault(false);
    m_button->setMinimumHeight(50);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Test the member here: the onTap parameter was moved from in the initialiser list.
    m_button->setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_button->setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
        " padding: 10px; font-size: 18px; font-weight: 700; }")
                                .arg(trevko::css(fill)).arg(radius));
    if (content) {
        auto *inner = new QHBoxLayout(m_button);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->addWidget(content, 0, Qt::AlignCenter);
        // Lets clicks on the content reach the button beneath it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Adds the 10 px margins above and below: content 40 high gives 60, content 20 high stays
        // at the minimum of 50.
        m_button->setMinimumHeight(qMax(50, content->sizeHint().height() + 20));
    } else {
        m_button->setText(trevko::literalText(label));
    }
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_onTap) m_onTap();
    });
}

namespace {
// The grey of a button that takes no tap: dark enough that its white text
// still reads (4.9:1; the lighter medium grey gave 2.9:1).
QColor inertGrey() { return QColor(0x70, 0x70, 0x70); }
} // namespace

// onTap is copied, not moved, into the base call: argument evaluation order is unspecified, so a
// move could empty it before !onTap picks the colour.
TrevkoButton::TrevkoButton(const QString &label, TapFn onTap, Opts opts, QWidget *parent)
    : TrevkoFilledButton(label, onTap,
                         !onTap ? inertGrey() : opts.color.value_or(trevko::btnBgColor()),
                         opts.curved ? 5 : 0, opts.bottomMargin, opts.content, parent)
{
}

TrevkoGRAYButton::TrevkoGRAYButton(const QString &label, TapFn onTap, int bottomMargin, QWidget *parent)
    : TrevkoFilledButton(label, std::move(onTap), trevko::grayColor(), 5, bottomMargin, nullptr, parent)
{
}

TrevkoButtonRed::TrevkoButtonRed(const QString &label, TapFn onTap, int bottomMargin, QWidget *parent)
    : TrevkoFilledButton(label, std::move(onTap), trevko::darkRed(), 5, bottomMargin, nullptr, parent)
{
}

TrevkoButtonOrange::TrevkoButtonOrange(const QString &label, TapFn onTap, bool curved, QWidget *parent)
    : TrevkoFilledButton(label, std::move(onTap), trevko::orange(), curved ? 5 : 0, 0, nullptr, parent)
{
}
