/*
 * Builds a PIN pad as a row of dots above a keypad, and gathers digits from the round keys and the
 * physical keyboard into one string. Both inputs end in append() and backspace(), which change
 * that string and have redrawDots() bring the dots into line with it. Once the string reaches the
 * style's length, the entry is passed to the callback on a later turn of the event loop, and the
 * pad then clears itself.
 */
#include "ui/staff/pin_entry_field.h"

#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The alpha channel is part of the text, so half-transparent colours such as the key outline
// survive the trip into a style sheet.
QString css(const QColor &c) { return c.name(QColor::HexArgb); }
} // namespace

PinEntryField::PinEntryField(std::function<void(const QString &)> onCompleted, Style style, QWidget *parent)
    : QWidget(parent), m_onCompleted(std::move(onCompleted)), m_style(std::move(style))
{
    setObjectName(QStringLiteral("PinEntryField"));
    setProperty(BarcodeKeyboardListener::kSecretEntry, true);
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(dotRow(), 0, Qt::AlignHCenter);
    col->addSpacing(24);
    col->addWidget(keypad(), 0, Qt::AlignHCenter);
}

// Fills m_dots, which redrawDots() walks, so it must run once per pad; a second call would append
// another set. With a dot size of 20, each dot gets 10 pixels on both sides, which leaves 20
// between neighbours and makes a row of four 160 wide.
QWidget *PinEntryField::dotRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("pinDots"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    const int d = int(m_style.dotSize);
    for (int i = 0; i < m_style.length; ++i) {
        auto *dot = new QWidget(row);
        dot->setObjectName(QStringLiteral("pinDot%1").arg(i));
        dot->setFixedSize(d, d);
        dot->setAttribute(Qt::WA_StyledBackground, true);
        h->addSpacing(d / 2);
        h->addWidget(dot);
        h->addSpacing(d / 2);
        m_dots << dot;
    }
    redrawDots();
    return row;
}

void PinEntryField::redrawDots()
{
    const int d = int(m_style.dotSize);
    // The dots sit on the dialog's own background: the shade that shows on the theme.
    const QColor dot = trevko::onTheme(m_style.activeColor);
    for (int i = 0; i < m_dots.size(); ++i) {
        // Dots fill from the left by count alone: with two digits typed, dots 0 and 1 are filled
        // and the others stay hollow.
        const bool filled = i < m_typed.size();
        m_dots[i]->setProperty("filled", filled);
        m_dots[i]->setStyleSheet(QStringLiteral("border:2px solid %1;border-radius:%2px;background:%3;")
                                     .arg(css(dot))
                                     .arg(d / 2)
                                     .arg(filled ? css(dot) : QStringLiteral("transparent")));
    }
}

QAbstractButton *PinEntryField::circleButton(const QString &text, const QString &name, std::function<void()> action)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    const int s = int(m_style.buttonSize);
    b->setFixedSize(s, s);
    // Keys never keep the focus: typed digits go on reaching the pad.
    b->setFocusPolicy(Qt::NoFocus);
    QColor ring = m_style.textColor;
    ring.setAlphaF(0.25);
    // The three-argument arg() fills %1 to %3 in one pass, and each later call fills the lowest
    // marker left. Half the side as radius makes the key round: 32 for a 64-pixel key.
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                                    "font-size:%5px;font-weight:700;}QPushButton:pressed{background:%6;}")
                         .arg(css(m_style.buttonColor), css(m_style.textColor), css(ring))
                         .arg(s / 2)
                         .arg(int(m_style.fontSize))
                         .arg(css(m_style.buttonColor.darker(115))));
    connect(b, &QPushButton::clicked, this, [this, action] {
        // A click does not move the focus to the key, so the pad takes it here if another widget
        // held it; keyboard digits then work after a mouse click too.
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        action();
    });
    return b;
}

QWidget *PinEntryField::keypad()
{
    auto *pad = new QWidget(this);
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(int(m_style.gap));
    grid->setVerticalSpacing(int(m_style.gap));
    for (int n = 1; n <= 9; ++n) {
        const QChar c = QChar(u'0' + n);
        // Row and column follow from n - 1: key 6 gives 5 / 3 = 1 and 5 % 3 = 2, the end of the
        // second row.
        grid->addWidget(circleButton(QString(c), QStringLiteral("pinKey%1").arg(n), [this, c] { append(c); }), (n - 1) / 3,
                        (n - 1) % 3);
    }
    // Holds the bottom left cell at key size, so that 0 stays under 8.
    auto *empty = new QWidget(pad);
    empty->setFixedSize(int(m_style.buttonSize), int(m_style.buttonSize));
    grid->addWidget(empty, 3, 0);
    grid->addWidget(circleButton(QStringLiteral("0"), QStringLiteral("pinKey0"), [this] { append(u'0'); }), 3, 1);
    auto *back = circleButton(QString(), QStringLiteral("pinBackspace"), [this] { backspace(); });
    const int iconPx = int(m_style.fontSize * 0.85);
    back->setIcon(trevko::icon(QStringLiteral("backspace"), iconPx, m_style.textColor));
    back->setIconSize(QSize(iconPx, iconPx));
    grid->addWidget(back, 3, 2);
    // The row below the last keys.
    grid->setRowMinimumHeight(4, int(m_style.gap));
    return pad;
}

// Takes the character as it is; the callers pass digits only. With length 4, the fourth digit
// passes the first check and goes on to the hand-over below. Until the pad is cleared, the string
// stays full and further digits are dropped.
void PinEntryField::append(QChar digit)
{
    if (m_typed.size() >= m_style.length) return;
    m_typed.append(digit);
    redrawDots();
    if (m_typed.size() < m_style.length) return;
    // The timer works on copies, because the callback may destroy the pad and with it these
    // members. The guarded pointer is therefore tested after the callback, before the pad is
    // touched again.
    const QString entry = m_typed;
    QPointer<PinEntryField> self(this);
    auto done = m_onCompleted;
    // After the frame that shows the last dot filled.
    QTimer::singleShot(0, [self, entry, done] {
        if (done) done(entry);
        if (!self) return;
        self->m_typed.clear();
        self->redrawDots();
    });
}

void PinEntryField::backspace()
{
    if (m_typed.isEmpty()) return;
    m_typed.chop(1);
    redrawDots();
}

void PinEntryField::keyPressEvent(QKeyEvent *e)
{
    // Key-down and auto-repeat both arrive here; key-up never does.
    const QString t = e->text();
    // Only the ASCII digits 0 to 9 count; digits of other scripts are not taken.
    if (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9') {
        append(t[0]);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        backspace();
        e->accept();
        return;
    }
    // An ignored key travels on to the parent widget, so the surrounding dialog can still react to
    // it.
    e->ignore();
}

void PinEntryField::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Takes the focus on each show, so typing works without a click first.
    setFocus(Qt::OtherFocusReason);
}
