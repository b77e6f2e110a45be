/*
 * Keeps the chosen mode as a string and derives the look of the chips from it. A click goes to
 * setMode(), which stores the value, has restyle() repaint the row, and calls the callback if the
 * value differs from before. A button is tied to its value by object name, so no list of buttons
 * is kept.
 */
#include "screens/orders/refund_mode_chips.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

RefundModeChips::RefundModeChips(QString mode, std::function<void(QString)> onChange, QWidget *parent)
    : QWidget(parent), m_mode(std::move(mode)), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("RefundModeChips"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // Fixed labels: the sale return screen shows them untranslated.
    h->addWidget(_modeChip(QString::fromLatin1(kCash), QStringLiteral("Cash refund")), 1);
    h->addWidget(_modeChip(QString::fromLatin1(kStoreCredit), QStringLiteral("Store credit")), 1);
    h->addWidget(_modeChip(QString::fromLatin1(kReplace), QStringLiteral("Replace")), 1);
    restyle();
}

QPushButton *RefundModeChips::_modeChip(const QString &value, const QString &label)
{
    auto *b = new QPushButton(label, this);
    b->setObjectName(QStringLiteral("mode_") + value);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(38);
    // The chip's own checked state is not trusted: a tap always means "this mode".
    connect(b, &QPushButton::clicked, this, [this, value] { setMode(value); });
    return b;
}

void RefundModeChips::setMode(const QString &mode)
{
    const bool changed = mode != m_mode;
    m_mode = mode;
    // Needed for an unchanged mode too: the click has already toggled the checkable button off,
    // and restyle() checks it again.
    restyle();
    // Called last, because the sale return screen answers by replacing its content, these chips
    // included.
    if (changed && m_onChange) m_onChange(m_mode);
}

void RefundModeChips::restyle()
{
    const QString base = trevko::css(trevko::baseColor());
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // A mode that matches no chip leaves the whole row unlit.
        const bool on = b->objectName() == QStringLiteral("mode_") + m_mode;
        b->setChecked(on);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:19px;border:1px solid %1;font-weight:bold;"
                                        "background:%2;color:%3;}")
                             .arg(base, on ? base : QStringLiteral("transparent"), on ? QStringLiteral("white") : base));
    }
}
