/*
 * Implements the chips, the on/off switch and the two decoration builders. A chip gets its look
 * from a style sheet chosen once from the selected flag; the switch paints itself from the value
 * it was built with. Clicks leave both unchanged and go to the caller's routine, so a new state is
 * shown by building a new control. The decoration builders only fill a struct and create no
 * widgets.
 */
#include "ui/common/trevko_custom.h"

#include "ui/common/trevko_style.h"
#include "ui/common/trevko_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

// --- TrevkoChipButton ------------------------------------------------------------

TrevkoChipButton::TrevkoChipButton(const QString &label, bool selected, bool autoResize, QWidget *parent)
    : QPushButton(label, parent), m_selected(selected), m_autoResize(autoResize)
{
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Keeps both parts because fitLabel rebuilds the complete sheet whenever the size is fitted again.
void TrevkoChipButton::setBaseSheet(const QString &sheet, const QString &labelCss)
{
    m_sheet = sheet;
    m_labelCss = labelCss;
    fitLabel();
}

// Caps only the preferred width at 160, so a long label asks the layout for less room and fitLabel
// shrinks it.
QSize TrevkoChipButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    if (m_autoResize) s.setWidth(qMin(s.width(), 160));
    return s;
}

void TrevkoChipButton::resizeEvent(QResizeEvent *e)
{
    QPushButton::resizeEvent(e);
    if (m_autoResize) fitLabel();
}

// Tries 18 px first and stops at the first size that fits. A chip 100 wide leaves 86 for text: if
// the label measures 95 at 18 px, 90 at 17 and 85 at 16, it settles on 16. At 12 the loop ends
// without measuring, so a longer label may still not fit.
void TrevkoChipButton::fitLabel()
{
    int px = 18;
    if (m_autoResize) {
        // Shrink by steps of 1 down to 12 until the label fits on one line.
        const int avail = width() - 14;
        for (; px > 12; --px) {
            QFont f = font();
            f.setPixelSize(px);
            f.setBold(true);
            if (QFontMetrics(f).horizontalAdvance(text()) <= avail) break;
        }
    }
    m_px = px;
    // The size rule comes last so that it overrides an equal rule in m_sheet.
    setStyleSheet(m_sheet + QStringLiteral(" QPushButton { font-size: %1px; %2 }").arg(px).arg(m_labelCss));
}

// --- TrevkoSwitch ----------------------------------------------------------------

TrevkoSwitch::TrevkoSwitch(bool value, std::function<void(bool)> onChange, QWidget *parent)
    : QAbstractButton(parent), m_value(value), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("TrevkoSwitch"));
    setCheckable(true);
    QAbstractButton::setChecked(value);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // nextCheckState is overridden to do nothing, so a click does not flip the button; the routine
    // is offered the opposite of m_value instead.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onChange) m_onChange(!m_value);
    });
}

void TrevkoSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, 4, width() - 4, height() - 8);
    const QColor base = trevko::baseColor();
    p.setPen(Qt::NoPen);
    p.setBrush(m_value ? trevko::withOpacity(base, 0.5) : QColor(0xBD, 0xBD, 0xBD));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At the fixed size of 40 by 22 the knob is 20 across, with its left edge at 19 on the right
    // side or at 1 on the left. Right-to-left layouts mirror it: on sits left, off sits right.
    const qreal d = height() - 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool right = m_value != rtl;
    QRectF knob(right ? width() - d - 1 : 1, 1, d, d);
    p.setBrush(m_value ? base : QColor(0xFA, 0xFA, 0xFA));
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawEllipse(knob);
}

namespace trevkoCustom {

BoxDecoration trevkoBoxDecoration(const QString &hint, const QString &label, BoxOpts opts)
{
    BoxDecoration d;
    d.hint = hint;
    d.label = label;
    // Only whether the context is null matters here; the widget itself is not read.
    d.filled = opts.context != nullptr;
    d.customPadding = opts.customPadding;
    d.icon = opts.icon;
    d.iconWidget = opts.iconWidget;
    d.preTxt = opts.preTxt;
    d.suffixIcon = opts.suffixIcon;
    d.suffixWidget = opts.suffixWidget;
    return d;
}

BoxDecoration trevkoBoxDecoration1(const QWidget *, const QString &hint, const QString &icon)
{
    BoxDecoration d;
    d.hint = hint;
    d.filled = true;
    d.pill = true;
    d.suffixIcon = icon;
    return d;
}

// The chip is created without a parent and the QWidget argument is unused, so the caller has to
// put the chip into a layout or give it a parent.
TrevkoChipButton *trevkoChip1(QWidget *, bool selected, const QString &label, std::function<void()> onTap,
                              bool autoResize)
{
    auto *b = new TrevkoChipButton(label, selected, autoResize);
    b->setObjectName(QStringLiteral("trevkoChip1"));
    b->setBaseSheet(selected ? trevkoStyle::buttonCheck() : trevkoStyle::buttonUnCheck(nullptr),
                    selected ? QStringLiteral("color: white; font-weight: 700;")
                             : QStringLiteral("color: #717171; font-weight: 700;"));
    QObject::connect(b, &QPushButton::clicked, b, [onTap] {
        if (onTap) onTap();
    });
    return b;
}

TrevkoChipButton *trevkoChip(QWidget *, bool selected, const QString &label, std::function<void()> onTap)
{
    auto *b = new TrevkoChipButton(label, selected, false);
    b->setObjectName(QStringLiteral("trevkoChip"));
    b->setMinimumHeight(40);
    b->setBaseSheet(selected ? trevkoStyle::btnSelectedBoxBorder() : trevkoStyle::btnBoxBorder(nullptr),
                    selected ? QStringLiteral("color: white;")
                             : QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().smallText)));
    QObject::connect(b, &QPushButton::clicked, b, [onTap] {
        if (onTap) onTap();
    });
    return b;
}

TrevkoChipButton *chipUI1(const QString &label, bool selected, QWidget *, std::function<void(bool)> onSelect,
                          int fontSize)
{
    auto *b = new TrevkoChipButton(label, selected, false);
    b->setObjectName(QStringLiteral("chipUI1"));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const QString sheet =
        selected ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700;"
                                  " border: 1px solid %2; border-radius: 8px; padding: 5px 8px; }")
                       .arg(trevko::css(trevko::btnBgColor()), trevko::css(trevko::baseColor()))
                 : QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 400;"
                                  " border: 1px solid %3; border-radius: 8px; padding: 5px 8px; }")
                       .arg(trevko::css(trevko::theme().pageBg), trevko::css(trevko::theme().smallText),
                            trevko::css(trevko::grayColor()));
    // Sets the sheet directly instead of through setBaseSheet, so the given fontSize applies and
    // no fitting takes place.
    b->setStyleSheet(sheet + QStringLiteral(" QPushButton { font-size: %1px; }").arg(fontSize));
    QObject::connect(b, &QPushButton::clicked, b, [onSelect, selected] {
        if (onSelect) onSelect(!selected);
    });
    return b;
}

TrevkoSwitch *trevkoSwitch(bool value, std::function<void(bool)> onChange)
{
    return new TrevkoSwitch(value, std::move(onChange));
}

} // namespace trevkoCustom
