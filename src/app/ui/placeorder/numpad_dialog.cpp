/*
 * Edits one number as text, through a grid of twelve keys or the physical keyboard, and hands it
 * back to the opener as a map. Clicks and key events both end in press() or confirm(), so the two
 * ways of typing follow the same rules. After an edit or a change of unit, redraw() brings the
 * display, the OK button and the unit chips in line with m_value and m_unitId. The text stays as
 * typed: it is never converted to a number here, and its length and decimals are not limited.
 */
#include "ui/placeorder/numpad_dialog.h"

#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_key_handler.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Doubles as the identity of the back key: the grid, padKey(), press() and the Backspace key all
// use this one string, so it must differ from each digit and from the point.
const QString kBack = QStringLiteral("\u232B");

// Builds one styled key without connecting it; the constructor adds the click. Back shows an icon
// on a red tint instead of its text, the point gets a blue tint.
QPushButton *padKey(const QString &key, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    // A click must not move keyboard focus to the key, or a following Space would press that
    // button again.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(52);
    b->setFont(trevko::font(22, QFont::DemiBold));
    const trevko::ThemeColors &t = trevko::theme();
    QColor bg = trevko::withOpacity(t.onSurface, 0.06), fg = t.onSurface;
    if (key == kBack) {
        bg = trevko::withOpacity(trevko::redColor(), 0.14);
        b->setIcon(trevko::icon(QStringLiteral("backspace"), 22, trevko::redColor()));
        b->setIconSize(QSize(22, 22));
    } else {
        if (key == QLatin1String(".")) {
            bg = QColor(0x1E, 0x88, 0xE5, 40);
            // Drawn on a faint blue over the surface: the shade that reads on the theme.
            fg = trevko::onTheme(QColor(0x15, 0x65, 0xC0));
        }
        b->setText(key);
    }
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; }"
                                    "QPushButton:pressed { background: %3; }")
                         .arg(trevko::css(bg), trevko::css(fg), trevko::css(trevko::withOpacity(t.onSurface, 0.16))));
    return b;
}

} // namespace

// The given value is the starting text and further keys append to it: opening with "2" and
// pressing 5 gives "25".
NumpadDialog::NumpadDialog(const QString &title, bool isWeight, const QString &purchasedUnitId,
                           const QString &purchasedUnitName, const QString &usedUnitId, const QString &usedUnitName,
                           const QString &unitId, const QString &value, QWidget *parent)
    : QFrame(parent), m_isWeight(isWeight), m_pId(purchasedUnitId), m_pNm(purchasedUnitName), m_uId(usedUnitId),
      m_uNm(usedUnitName), m_value(value)
{
    setObjectName(QStringLiteral("NumpadDialog"));
    // An empty unitId selects the purchased unit. An id other than the purchased one takes the
    // used unit's name, so with purchased "1" and used "2", a unitId of "2" gives m_uNm and an
    // empty one gives m_pNm.
    m_unitId = unitId.isEmpty() ? m_pId : unitId;
    m_unitName = m_unitId == m_pId ? m_pNm : m_uNm;

    const trevko::ThemeColors &t = trevko::theme();
    setMaximumWidth(280);
    setMinimumWidth(260);
    setStyleSheet(QStringLiteral("QFrame#NumpadDialog { background: %1; border-radius: 16px; }").arg(trevko::css(t.surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(isWeight ? QStringLiteral("scale") : QStringLiteral("payments"), 22,
                                       trevko::baseColor()));
    titleRow->addWidget(icon);
    auto *titleText = new QLabel(title, this);
    titleText->setObjectName(QStringLiteral("numpadTitle"));
    titleText->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    titleRow->addWidget(titleText, 1);
    col->addLayout(titleRow);

    // For a money amount m_unitRow stays null, which is how redraw() knows to skip the chips. The
    // row is left empty here and filled there.
    if (m_isWeight) {
        auto *units = new QWidget(this);
        units->setObjectName(QStringLiteral("unitChips"));
        m_unitRow = new QHBoxLayout(units);
        m_unitRow->setContentsMargins(0, 0, 0, 0);
        col->addWidget(units);
    }

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("numpadDisplay"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFont(trevko::font(34, QFont::Bold));
    m_display->setStyleSheet(QStringLiteral("color: %1; padding: 6px 8px; background: %2; border-radius: 10px;")
                                 .arg(trevko::css(t.onSurface), trevko::css(trevko::withOpacity(t.onSurface, 0.04))));
    col->addWidget(m_display);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QStringList keys{"7", "8", "9", "4", "5", "6", "1", "2", "3", ".", "0", kBack};
    // Three keys to a line: index 9, the point, lands at row 3, column 0, then zero at column 1
    // and back at column 2.
    for (int i = 0; i < keys.size(); ++i) {
        const QString k = keys[i];
        QPushButton *b = padKey(k, k == kBack ? QStringLiteral("numpadBack") : QStringLiteral("numpad_") + k, this);
        connect(b, &QPushButton::clicked, this, [this, k] { press(k); });
        grid->addWidget(b, i / 3, i % 3);
    }
    col->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("numpadCancel"));
    cancel->setFixedHeight(46);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                         " border-radius: 10px; font-weight: 700; }")
                              .arg(trevko::css(t.onSurface), trevko::css(t.divider)));
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    buttons->addWidget(cancel, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("numpadOk"));
    m_ok->setFixedHeight(46);
    m_ok->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                       " font-weight: 700; } QPushButton:disabled { background: %2; }")
                            .arg(trevko::css(trevko::baseColor()), trevko::css(trevko::lightGray())));
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(m_ok, 2);
    col->addLayout(buttons);

    new DialogKeyHandler(this, [this](QKeyEvent *e, QWidget *) { return handleKey(e); });
    // Comes last because it writes to m_display, m_ok and, for a weight, m_unitRow. It also gives
    // OK its first enabled state.
    redraw();
}

// An empty value only looks like 0, so the first digit takes its place: pressing 5 shows "5", not
// "05".
QString NumpadDialog::displayText() const { return m_value.isEmpty() ? QStringLiteral("0") : m_value; }

// Refuses just the empty text and a lone point; "0", "5." and ".5" may be confirmed as they stand.
bool NumpadDialog::canConfirm() const { return !m_value.isEmpty() && m_value != QLatin1String("."); }

// From an empty text the keys 1, point, point, 5, back give "1", "1.", "1.", "1.5", "1.": a second
// point is dropped, and back on an empty text does nothing. Other keys are appended as they come,
// so callers pass single digits.
void NumpadDialog::press(const QString &key)
{
    if (key == kBack) {
        if (!m_value.isEmpty()) m_value.chop(1);
    } else if (key == QLatin1String(".")) {
        if (!m_value.contains(QLatin1Char('.'))) m_value += key;
    } else {
        m_value += key;
    }
    redraw();
}

void NumpadDialog::confirm()
{
    // The Return key gets here even while the OK button is disabled, so the check is needed again.
    if (!canConfirm()) return;
    QVariantMap out;
    out.insert(QStringLiteral("value"), m_value);
    // A money amount still carries both unit keys, with empty texts, so the receiver can read the
    // same three keys in either case.
    out.insert(QStringLiteral("unitId"), m_isWeight ? m_unitId : QString());
    out.insert(QStringLiteral("unitName"), m_isWeight ? m_unitName : QString());
    trevkoNav::closeDialog(this, QVariant(out));
}

// The result tells the key handler whether the dialog used the key; false leaves it to others.
bool NumpadDialog::handleKey(QKeyEvent *e)
{
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        // Qt numbers the digit keys in sequence, so the distance from Key_0 gives the character:
        // Key_7 is 7 steps on and yields "7".
        press(QString(QChar('0' + (k - Qt::Key_0))));
        return true;
    }
    switch (k) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        // Some keypads send a comma from their decimal key, so a keypad comma counts as the point;
        // the comma of the main keys is left alone.
        if (k == Qt::Key_Comma && !(e->modifiers() & Qt::KeypadModifier)) return false;
        press(QStringLiteral("."));
        return true;
    case Qt::Key_Backspace: press(kBack); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: confirm(); return true;
    case Qt::Key_Escape: trevkoNav::closeDialog(this); return true;
    default: return false;
    }
}

// Changes the unit and leaves the number untouched: a typed 2 is still 2 after the switch.
void NumpadDialog::selectUnit(const QString &id, const QString &name)
{
    m_unitId = id;
    m_unitName = name;
    redraw();
}

void NumpadDialog::redraw()
{
    m_display->setText(displayText());
    m_ok->setEnabled(canConfirm());
    if (!m_unitRow) return;
    while (QLayoutItem *it = m_unitRow->takeAt(0)) {
        // The closing stretch is an item without a widget, hence the test. A chip is freed later
        // because its own click may have led here, and it is hidden at once so that it does not
        // show beside the new ones.
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    auto chip = [this](const QString &id, const QString &name, const QString &objName) {
        auto *c = trevkoCustom::trevkoChip(this, id == m_unitId, name, [this, id, name] { selectUnit(id, name); });
        c->setObjectName(objName);
        m_unitRow->addWidget(c);
    };
    // The used unit gets a chip only when it is set and differs from the purchased one, so an item
    // with a single unit shows one chip.
    if (!m_uId.isEmpty() && m_uId != m_pId) chip(m_uId, m_uNm, QStringLiteral("usedUnitChip"));
    chip(m_pId, m_pNm, QStringLiteral("purchasedUnitChip"));
    m_unitRow->addStretch();
}
