/*
 * Turns taps and typed keys into whole new texts for the owner. A key's kind is found first, apply
 * works out the text from it, and run stores that text and calls the owner's routine. The pads
 * differ in their keys, looks and sizing, but their buttons all end in press. typeKey brings the
 * physical keyboard onto the same path, and attachKeyboard decides when a typed key may take it.
 * The value stays a string throughout and is never parsed as a number.
 */
#include "ui/common/trevko_key_pad.h"

#include "ui/common/dialog_key_handler.h"
#include "ui/common/trevko_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order is the layout: the grid pads put index i at row i / 3, column i % 3, so "C" at index 9
// starts the fourth row.
const QStringList kGridKeys{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                            QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("0"), QStringLiteral(".")};

// A square window counts as portrait.
bool landscape(QSize window) { return window.width() > window.height(); }

// Gaps between keys: black in a light theme, white in a dark one.
QColor gapColor() { return trevko::theme().dark ? QColor(Qt::white) : QColor(Qt::black); }

QString keyName(const QString &key) { return QStringLiteral("key_") + key; }

// The caller must still set the "key" property and append the button to m_buttons, or keyButton
// cannot find it.
QPushButton *plainKey(const QString &key, const QString &label, const QColor &bg, int px, bool bold, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(keyName(key));
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus where it was, so typed keys keep going to the same widget.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(trevko::font(px, bold ? QFont::Bold : QFont::Normal));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // An explicit minimum replaces the one Qt takes from the label, so the layout may shrink keys
    // below their text size.
    b->setMinimumSize(1, 1);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 0; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(trevko::css(bg), trevko::css(bg.darker(120))));
    return b;
}

// Colours the widget behind the keys; the layout spacing lets it show through as the lines between
// them.
void fillGap(QWidget *w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, gapColor());
    w->setPalette(pal);
}

} // namespace

// --- base ------------------------------------------------------------------------

TrevkoKeyPadBase::TrevkoKeyPadBase(KeyPadChange onChange, const QString &text, QStringList keys,
                                   QStringList clearKeys, QStringList backKeys, QWidget *parent)
    : QWidget(parent), m_text(text), m_onChange(std::move(onChange)), m_keys(std::move(keys)),
      m_clearKeys(std::move(clearKeys)), m_backKeys(std::move(backKeys))
{
}

// Looks up the "key" property, not the object name: the back key of TrevkoKeyPad1 is named
// "key_back" but is found by its translated label. Null when the pad has no such key.
QAbstractButton *TrevkoKeyPadBase::keyButton(const QString &key) const
{
    for (QAbstractButton *b : m_buttons)
        if (b->property("key").toString() == key) return b;
    return nullptr;
}

TrevkoKeyPadBase::KeyKind TrevkoKeyPadBase::kindOf(const QString &key) const
{
    // The pad's own clear and back lists come first; without them a label such as "C" or "BACK"
    // would fall through to Append and end up in the text.
    if (m_clearKeys.contains(key)) return KeyKind::Clear;
    if (m_backKeys.contains(key)) return KeyKind::Back;
    if (key == QLatin1String(".")) return KeyKind::Point;
    return KeyKind::Append;
}

// Depends on its arguments alone. Back turns "12" into "1" and "1" into an empty text; Point
// leaves "1.5" as it is and turns an empty text into "."; Append does not tidy zeros, so "0" and
// "00" give "000".
QString TrevkoKeyPadBase::apply(const QString &text, const QString &key, KeyKind kind)
{
    switch (kind) {
    case KeyKind::Clear: return QString();
    case KeyKind::Back: return text.size() < 2 ? QString() : text.left(text.size() - 1);
    case KeyKind::Point: return text.contains(QLatin1Char('.')) ? text : text + QLatin1Char('.');
    case KeyKind::Append: return text + key;
    }
    // Reached only by a value outside the enumerators; the text then stays as it is.
    return text;
}

void TrevkoKeyPadBase::press(const QString &key) { run(key, kindOf(key)); }

// True means the key was used, also when the text came out the same, as with a second point.
bool TrevkoKeyPadBase::typeKey(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace) {
        // A pad without a back key still takes the keyboard's.
        if (!m_backKeys.isEmpty()) press(m_backKeys.front());
        else run(QString(), KeyKind::Back);
        return true;
    }
    const QString t = e->text();
    // Keys that type no text, such as the arrows, stop here, which also makes key[0] below valid.
    if (t.size() != 1) return false;
    QString key = t;
    // The numeric keypad's decimal key types a comma in some layouts.
    if (t == QLatin1String(",") && (e->modifiers() & Qt::KeypadModifier)) key = QStringLiteral(".");
    // Compares with the ASCII digits only, so digits of other scripts are refused and never reach
    // the text.
    const bool digit = key[0] >= u'0' && key[0] <= u'9';
    if (!digit && key != QLatin1String(".")) return false;
    // Typing can enter only what the pad offers: with hideDot set, TrevkoKeyPad1 has no "." and a
    // typed point is refused.
    if (!m_keys.contains(key)) return false;
    press(key);
    return true;
}

void TrevkoKeyPadBase::run(const QString &key, KeyKind kind)
{
    // Stored before the owner is called, so text() read inside the routine already gives the new
    // value.
    m_text = apply(m_text, key, kind);
    // The owner may rebuild (and delete) this keypad from its routine.
    const KeyPadChange fn = m_onChange;
    const QString out = m_text;
    // This must stay the last step: the pad may be gone when the call returns, so no member can be
    // used after it.
    if (fn) fn(out);
}

// --- TrevkoKeyPad -------------------------------------------------------------------

TrevkoKeyPad::TrevkoKeyPad(bool scrollable, KeyPadChange onChange, const QString &text, QWidget *parent)
    : TrevkoKeyPadBase(std::move(onChange), text, kGridKeys, {QStringLiteral("C")}, {}, parent),
      m_scrollable(scrollable)
{
    setObjectName(QStringLiteral("TrevkoKeyPad"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Starts without a parent; the scroll area or the pad itself takes it over below.
    m_gridHost = new QWidget;
    fillGap(m_gridHost);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);
    const QColor bg = trevko::theme().primary;
    for (int i = 0; i < m_keys.size(); ++i) {
        QPushButton *b = plainKey(m_keys[i], m_keys[i], bg, 25, true, m_gridHost);
        b->setProperty("key", m_keys[i]);
        const QString key = m_keys[i];
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        m_buttons.append(b);
        m_grid->addWidget(b, i / 3, i % 3);
    }
    if (m_scrollable) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("keypadScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area gives the host its viewport's width, while the height fixed in relayout
        // decides how far it scrolls.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_gridHost);
        outer->addWidget(m_scroll);
    } else {
        m_gridHost->setParent(this);
        outer->addWidget(m_gridHost);
    }
    relayout();
}

double TrevkoKeyPad::keyAspect(QSize window) { return landscape(window) ? 1.7 : 1.5; }

// A portrait window 750 high with 12 keys gives 750 / 7.5 * 6 = 600, or 640 when not scrollable,
// as 12 / 3 * 10 = 40 is added. In landscape the key count matters only for that addition.
int TrevkoKeyPad::padHeight(QSize window, int keyCount, bool scrollable)
{
    double h = landscape(window) ? window.height() : window.height() / 7.5 * (keyCount / 2.0);
    if (!scrollable) h += keyCount / 3.0 * 10;
    return int(std::lround(h));
}

void TrevkoKeyPad::relayout()
{
    const QSize win = trevko::screenSize(this);
    setFixedHeight(padHeight(win, int(m_keys.size()), m_scrollable));
    // Keys keep their aspect from the width; without scrolling they share the
    // height instead, so nothing is cut off.
    const int rows = int((m_keys.size() + 2) / 3);
    if (m_scrollable) {
        // The viewport is measured, not the pad, because the keys are laid out inside it.
        const int w = m_scroll ? m_scroll->viewport()->width() : width();
        // A viewport 360 wide in portrait gives 360 / 3 / 1.5 = 80. The lower bound keeps a height
        // of at least 1 while the width is still tiny.
        const int keyH = std::max(1, int(w / 3.0 / keyAspect(win)));
        for (QAbstractButton *b : m_buttons) b->setFixedHeight(keyH);
        // Adds one pixel of spacing between rows: four rows of 80 make 323. Content higher than
        // the pad is reached by scrolling.
        m_gridHost->setFixedHeight(rows * keyH + (rows - 1));
    } else {
        // Removes the height limits so that the grid can divide the pad's fixed height among its
        // rows.
        for (QAbstractButton *b : m_buttons) {
            b->setMinimumHeight(1);
            b->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
}

void TrevkoKeyPad::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    relayout();
}

void TrevkoKeyPad::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // relayout sets the pad's own height, which causes another resize; reacting to width changes
    // alone keeps that from starting it again.
    if (e->oldSize().width() != e->size().width()) relayout();
}

// --- TrevkoKeyPadNew -------------------------------------------------------------------

TrevkoKeyPadNew::TrevkoKeyPadNew(KeyPadChange onChange, const QString &text, QWidget *parent)
    : TrevkoKeyPadBase(std::move(onChange), text, kGridKeys, {QStringLiteral("C")}, {}, parent)
{
    setObjectName(QStringLiteral("TrevkoKeyPadNew"));
    // The pad itself is the background here, as there is no separate host widget.
    fillGap(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);
    const QColor bg = trevko::theme().primary;
    for (int i = 0; i < m_keys.size(); ++i) {
        QPushButton *b = plainKey(m_keys[i], m_keys[i], bg, 25, true, this);
        b->setProperty("key", m_keys[i]);
        const QString key = m_keys[i];
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        m_buttons.append(b);
        m_grid->addWidget(b, i / 3, i % 3);
    }
}

// Width divided by height: a 400 by 1000 window gives 400 / 500 = 0.8, so keys are higher than
// wide. The height check avoids a division by zero for a window without a size.
double TrevkoKeyPadNew::keyAspect(QSize window)
{
    if (landscape(window)) return 4.5;
    return window.height() > 0 ? window.width() / (window.height() / 2.0) : 1.0;
}

// With a width of 300 and aspect 4.5, four rows need int(4 * 22.2) = 88, plus 3 for the gaps, so
// 91. The 300 stands in while the pad has no width, which would otherwise give a hint of almost
// nothing.
QSize TrevkoKeyPadNew::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    const double aspect = keyAspect(trevko::screenSize(this));
    // Rounds up: 12 keys give 14 / 3 = 4 rows, and 13 would give 5.
    const int rows = int((m_keys.size() + 2) / 3);
    return QSize(w, int(rows * (w / 3.0 / aspect)) + rows - 1);
}

void TrevkoKeyPadNew::relayout()
{
    const double aspect = keyAspect(trevko::screenSize(this));
    const int keyH = std::max(1, int(width() / 3.0 / aspect));
    // Only a minimum, so the grid may stretch the keys into extra space. The cap lets a wide pad
    // be squeezed: a key height of 133 still yields a minimum of 80.
    for (QAbstractButton *b : m_buttons) b->setMinimumHeight(std::min(keyH, 80));
    // sizeHint depends on the width, so the owner's layout has to ask for it again.
    updateGeometry();
}

void TrevkoKeyPadNew::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    relayout();
}

void TrevkoKeyPadNew::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (e->oldSize().width() != e->size().width()) relayout();
}

// --- TrevkoKeyPad1 -------------------------------------------------------------------

namespace {
// The constructor cuts this list into rows by index: "C" and back come first, the digits 7 to 3
// fill indexes 2 to 10, and the last row starts at 11. Optional keys therefore belong only after
// "0".
QStringList pad1Keys(bool hideDot, const QString &back)
{
    QStringList k{QStringLiteral("C"), back, QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"),
                  QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0")};
    if (!hideDot) k << QStringLiteral(".");
    k << QStringLiteral("00");
    return k;
}
} // namespace

// The same translated label goes into both the keys and the back keys; if they differed, kindOf
// would take the back key for Append and add its label to the text.
TrevkoKeyPad1::TrevkoKeyPad1(KeyPadChange onChange, const QString &text, bool hideDot, std::optional<QColor> btnBg,
                             QWidget *parent)
    : TrevkoKeyPadBase(std::move(onChange), text, pad1Keys(hideDot, trevko::tr(QStringLiteral("btn_back"))),
                       {QStringLiteral("C")}, {trevko::tr(QStringLiteral("btn_back"))}, parent),
      m_hideDot(hideDot), m_bg(btnBg.value_or(trevko::theme().primary))
{
    setObjectName(QStringLiteral("TrevkoKeyPad1"));
    fillGap(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    const QString back = m_backKeys.front();
    // Rows as drawn: C back / 7 8 9 / 4 5 6 / 1 2 3 / the last row.
    QList<QStringList> rows{{m_keys[0], m_keys[1]}, m_keys.mid(2, 3), m_keys.mid(5, 3), m_keys.mid(8, 3),
                            m_keys.mid(11)};
    // The last row takes whatever is left from index 11, two or three keys, and the equal stretch
    // divides its width among them.
    for (const QStringList &r : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(2);
        for (const QString &k : r) line->addWidget(btnUI(k, k == back ? QStringLiteral("backspace") : QString()), 1);
        col->addLayout(line, 1);
    }
}

// Creates, connects and registers the key, but leaves placing it to the caller. The object name of
// the back key is the same in every language, while the "key" property keeps the label that press
// needs.
QAbstractButton *TrevkoKeyPad1::btnUI(const QString &key, const QString &icon)
{
    const bool isBack = m_backKeys.contains(key);
    QPushButton *b = plainKey(isBack ? QStringLiteral("back") : key, icon.isEmpty() ? key : QString(), m_bg, 25,
                              false, this);
    if (!icon.isEmpty()) {
        b->setIcon(trevko::icon(icon, 28, Qt::white));
        b->setIconSize(QSize(28, 28));
        // The icon replaces the label, so the tooltip still tells what the key is.
        b->setToolTip(key);
    }
    b->setProperty("key", key);
    connect(b, &QPushButton::clicked, this, [this, key] { clickFun(key); });
    m_buttons.append(b);
    return b;
}

// --- TrevkoKeyPadPro -------------------------------------------------------------------

TrevkoKeyPadPro::TrevkoKeyPadPro(const QString &text, KeyPadChange onChange, QWidget *parent)
    : TrevkoKeyPadBase(std::move(onChange), text,
                       {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("3"), QStringLiteral("."), QStringLiteral("0"), QStringLiteral("BACK"),
                        QStringLiteral("CLEAR")},
                       {QStringLiteral("CLEAR")}, {QStringLiteral("BACK")}, parent)
{
    setObjectName(QStringLiteral("TrevkoKeyPadPro"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(8);
    // Covers indexes 0 to 11, with BACK at row 3, column 2; CLEAR at index 12 gets its own row
    // after the loop.
    for (int r = 0; r < 4; ++r) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        for (int c = 0; c < 3; ++c) {
            const QString k = m_keys[r * 3 + c];
            BtnOpts o;
            if (k == QLatin1String(".")) {
                o.bg = QColor(0xB2, 0xDF, 0xDB);
                o.fg = QColor(0x00, 0x69, 0x5C);
            } else if (k == QLatin1String("BACK")) {
                o.bg = QColor(0xFF, 0xE0, 0xB2);
                o.fg = QColor(0xE6, 0x51, 0x00);
                o.icon = QStringLiteral("backspace");
            }
            QAbstractButton *b = _btn(k, o);
            line->addWidget(b, o.flex);
        }
        col->addLayout(line);
    }
    auto *last = new QHBoxLayout;
    BtnOpts clear;
    clear.bg = QColor(0xFF, 0xCD, 0xD2);
    clear.fg = QColor(0xC6, 0x28, 0x28);
    clear.flex = 3;
    clear.fontSize = 16;
    clear.fontWeight = QFont::Bold;
    clear.label = QStringLiteral("CLEAR");
    last->addWidget(_btn(QStringLiteral("CLEAR"), clear), clear.flex);
    col->addLayout(last);
}

// Colours left unset follow the theme, while those given, as for ".", BACK and CLEAR, stay the
// same in light and dark. The face shows the icon if there is one, else the label, else the key
// itself.
QAbstractButton *TrevkoKeyPadPro::_btn(const QString &key, const BtnOpts &opts)
{
    const bool dark = trevko::theme().dark;
    const QColor bg = opts.bg.value_or(dark ? QColor(0x42, 0x42, 0x42) : QColor(0xF1, 0xF3, 0xF5));
    const QColor fg = opts.fg.value_or(dark ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21));
    auto *b = new QPushButton(opts.icon.isEmpty() ? (opts.label.isEmpty() ? key : opts.label) : QString(), this);
    b->setObjectName(keyName(key));
    b->setProperty("key", key);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(54);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFont(trevko::font(opts.fontSize, opts.fontWeight));
    if (!opts.icon.isEmpty()) {
        b->setIcon(trevko::icon(opts.icon, 22, fg));
        b->setIconSize(QSize(22, 22));
        b->setToolTip(key);
    }
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; }"
                                    "QPushButton:pressed { background: %3; }")
                         .arg(trevko::css(bg), trevko::css(fg), trevko::css(bg.darker(110))));
    // A graphics effect can serve only one widget, so each key gets its own.
    auto *shadow = new QGraphicsDropShadowEffect(b);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 40));
    b->setGraphicsEffect(shadow);
    connect(b, &QPushButton::clicked, this, [this, key] { _tap(key); });
    m_buttons.append(b);
    return b;
}

// --- keyboard ------------------------------------------------------------------------

namespace {
// Read-only fields answer false, so their keys can still go to the pad. A null widget answers
// false too, since qobject_cast passes null through.
bool editableText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLineEdit *>(w)) return !l->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(w)) return !t->isReadOnly();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w)) return !p->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) return !s->isReadOnly();
    return false;
}

// A pad hidden on purpose, or inside a part hidden on purpose, does not type;
// one just rebuilt shows at the next pass of the event loop and already does.
bool putAside(const QWidget *pad)
{
    // A widget not yet shown is also hidden, so the explicit flag is what tells a deliberate hide
    // apart. The walk stops below the window, whose own state does not count.
    for (const QWidget *w = pad; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
}
} // namespace

void attachKeyboard(QWidget *owner, std::function<TrevkoKeyPadBase *()> pad, std::function<void()> enter)
{
    new DialogKeyHandler(owner, [pad = std::move(pad), enter = std::move(enter)](QKeyEvent *e, QWidget *target) {
        // Tested before Enter, so an editable field keeps that key as well.
        if (editableText(target)) return false;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (!enter) return false;
            enter();
            return true;
        }
        // The pad is asked for at each key, so one the owner has rebuilt since is picked up.
        TrevkoKeyPadBase *p = pad ? pad() : nullptr;
        if (!p || putAside(p)) return false;
        return p->typeKey(e);
    });
}
