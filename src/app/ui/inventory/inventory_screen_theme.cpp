/*
 * Paints rounded surfaces and assembles cards, bars and tiles on top of them. A constructor passes
 * its colours to setLook, which stores them and asks for a repaint; paintEvent then reads the
 * stored values. Mouse events on a tappable box end in tap(), which runs the stored callback.
 * Colours, icons and style sheets are worked out from trevko::theme() during construction, so a
 * widget has to be built again to follow a theme change.
 */
#include "ui/inventory/inventory_screen_theme.h"

#include "helper/color_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/elided_label.h"
#include "ui/common/dialog_surface.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inventoryTheme {

QString inventoryIcon() { return QStringLiteral("inventory_2"); }

QColor cardFill() { return trevko::theme().dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white); }

QColor cardBorder()
{
    return trevko::theme().dark ? trevko::withOpacity(Qt::white, 0.08) : trevko::withOpacity(trevko::baseColor(), 0.12);
}

QVBoxLayout *screenRoot(QWidget *screen, const char *name)
{
    screen->setObjectName(QString::fromLatin1(name));
    // A child widget fills itself with its palette's Window colour only when this is on; without
    // it the colour set below would not show.
    screen->setAutoFillBackground(true);
    QPalette pal = screen->palette();
    pal.setColor(QPalette::Window, ColorHelper::bgClr(screen));
    screen->setPalette(pal);
    // Passing the screen to the constructor installs the layout at once, so the screen must not
    // have a layout yet.
    auto *root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    return root;
}

} // namespace inventoryTheme

// --- boxes ---------------------------------------------------------------------

InventoryBox::InventoryBox(QWidget *parent) : QFrame(parent) {}

void InventoryBox::setLook(QColor fill, QColor border, qreal borderWidth, int radius, bool topCornersOnly)
{
    m_fill = fill;
    m_border = border;
    m_borderWidth = borderWidth;
    m_radius = radius;
    m_topOnly = topCornersOnly;
    // Only queues a paint event, so several changes made before it runs cost one repaint.
    update();
}

void InventoryBox::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen straddles the path it follows, so the outline is pulled in by half its width to stay
    // inside the widget. With a border of 1 in a box of 100 by 40, it runs from 0.5 to 99.5 across
    // and from 0.5 to 39.5 down.
    const qreal half = m_borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    if (m_topOnly) {
        // Square lower corners: the bar sits on the content below it.
        QPainterPath lower;
        // Covers the lower half and so fills in the two rounded corners there: a box 40 high
        // without a border gets a rectangle from y 20 down. united() merges both shapes into one
        // outline, so the border does not cross the middle of the box.
        lower.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2.0));
        path = path.united(lower);
    }
    p.fillPath(path, m_fill);
    // Width 0 must be skipped, because QPen takes it as a line one pixel wide and not as no line.
    if (m_borderWidth > 0 && m_border.alpha() > 0) {
        p.setPen(QPen(m_border, m_borderWidth));
        p.drawPath(path);
    }
}

InventoryTappable::InventoryTappable(std::function<void()> onTap, QWidget *parent)
    : InventoryBox(parent), m_onTap(std::move(onTap))
{
    // The callback is fixed at construction, so the cursor never has to be changed later.
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

void InventoryTappable::tap()
{
    if (m_onTap) m_onTap();
}

void InventoryTappable::mousePressEvent(QMouseEvent *e)
{
    // Accepting the press makes this box the receiver of the release that follows. Without a
    // callback the press goes to the base class, which lets it pass on to the parent.
    if (m_onTap) e->accept();
    else InventoryBox::mousePressEvent(e);
}

void InventoryTappable::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_onTap) {
        InventoryBox::mouseReleaseEvent(e);
        return;
    }
    e->accept();
    // The release also arrives here when the pointer has left the box with the button held down;
    // testing the position lets the user cancel a tap that way. tap() comes last, so nothing here
    // touches the box after the callback has run.
    if (rect().contains(e->position().toPoint())) tap();
}

// --- shell, panel, section -------------------------------------------------------------

InventoryScreenShell::InventoryScreenShell(QWidget *child, int inset, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inventoryShell"));
    trevko::pageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(inset, inset, inset, inset);
    // The layout makes the shell the child's parent, so the child is deleted with it; a null child
    // leaves an empty page.
    if (child) col->addWidget(child);
}

InventoryPanel::InventoryPanel(QWidget *child, QMargins inset, QWidget *parent) : InventoryBox(parent)
{
    setLook(inventoryTheme::cardFill(), inventoryTheme::cardBorder(), 1, 12);
    if (!trevko::theme().dark) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(14);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 22));
        // The panel owns the effect from here on, and Qt draws the panel together with its
        // children through it.
        setGraphicsEffect(shadow);
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(inset);
    if (child) col->addWidget(child);
}

InventorySectionTitle::InventorySectionTitle(const QString &title, const QString &icon, QWidget *trailing,
                                             QWidget *parent)
    : InventoryBox(parent), m_title(title)
{
    setObjectName(QStringLiteral("sectionTitle"));
    setLook(trevko::baseColor(), Qt::transparent, 0, 10);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *ic = new QLabel(this);
    ic->setPixmap(trevko::iconPixmap(icon, 19, Qt::white));
    row->addWidget(ic);
    auto *text = new ElidedLabel(title, this);
    text->setObjectName(QStringLiteral("sectionText"));
    text->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: 700;"));
    // The stretch of 1 gives the title the width that the icon and the trailing widget leave over.
    row->addWidget(text, 1);
    if (trailing) row->addWidget(trailing);
}

// --- tiles ---------------------------------------------------------------------------------

InventoryActionTile::InventoryActionTile(const QString &title, const QString &icon, std::function<void()> onTap,
                                         QWidget *parent)
    : InventoryTappable(std::move(onTap), parent), m_title(title)
{
    // The fill, the border, the icon and its square all derive from this one colour, so they
    // change together between the themes.
    const QColor base = trevko::theme().dark ? trevko::theme().secondary : trevko::baseColor();
    setLook(trevko::withOpacity(base, 0.06), trevko::withOpacity(base, 0.10), 1, 10);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);
    auto *square = new QLabel(this);
    square->setFixedSize(34, 34);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(trevko::iconPixmap(icon, 20, base));
    square->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(trevko::css(trevko::withOpacity(base, 0.14))));
    row->addWidget(square);
    auto *text = new QLabel(title, this);
    text->setObjectName(QStringLiteral("tileTitle"));
    text->setWordWrap(true);
    // Caps the label at two line spacings plus 6 pixels: a spacing of 17 gives a limit of 40.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 6);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    row->addWidget(text, 1);
    auto *chev = new QLabel(this);
    // The chevron follows the reading direction and points left in a right-to-left language.
    chev->setPixmap(trevko::iconPixmap(trevko::isRtl() ? QStringLiteral("chevron_left")
                                                       : QStringLiteral("chevron_right"),
                                       22, trevko::withOpacity(trevko::theme().onSurface, 0.5)));
    row->addWidget(chev);
}

// Only p.onTap is moved into the base class; the body still reads the other fields of p, which are
// untouched.
InventoryDataTile::InventoryDataTile(Params p, QWidget *parent) : InventoryTappable(std::move(p.onTap), parent)
{
    const auto &t = trevko::theme();
    setLook(inventoryTheme::cardFill(), t.dark ? trevko::withOpacity(Qt::white, 0.10) : trevko::dividerColor(), 1, 8);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    m_title = new QLabel(p.title, this);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    col->addWidget(m_title);
    // A missing and an empty subtitle are treated alike: no label is made and m_subtitle stays
    // null, which the accessors have to allow for.
    if (p.subtitle && !p.subtitle->isEmpty()) {
        m_subtitle = new ElidedLabel(*p.subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(t.hint)));
        col->addWidget(m_subtitle);
    }
    row->addLayout(col, 1);
    if (!p.value.isEmpty()) {
        m_value = new QLabel(p.value, this);
        m_value->setObjectName(QStringLiteral("tileValue"));
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QColor base = t.dark ? t.secondary : trevko::baseColor();
        m_value->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 800;").arg(trevko::css(base)));
        row->addWidget(m_value);
    }
    if (p.trailing) {
        // A trailing widget may come without a parent; from here on the tile owns it.
        p.trailing->setParent(this);
        row->addWidget(p.trailing);
    }
}

QString InventoryDataTile::title() const { return m_title->text(); }
QString InventoryDataTile::value() const { return m_value ? m_value->text() : QString(); }
QString InventoryDataTile::subtitle() const
{
    // qobject_cast answers null for a null pointer, so a tile without a subtitle needs no test of
    // its own.
    auto *e = qobject_cast<ElidedLabel *>(m_subtitle);
    return e ? e->fullText() : QString();
}

InventoryEmptyState::InventoryEmptyState(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inventoryEmptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    // Made without a parent; the layout of the InventoryPanel built below adopts it.
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setSpacing(10);
    auto *ic = new QLabel(inner);
    ic->setAlignment(Qt::AlignCenter);
    ic->setPixmap(trevko::iconPixmap(inventoryTheme::inventoryIcon(), 34, trevko::baseColor()));
    col->addWidget(ic);
    auto *text = new QLabel(message, inner);
    text->setObjectName(QStringLiteral("emptyMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(text);
    auto *row = new QHBoxLayout;
    // Equal stretches on both sides, like those above and below, share the spare room and keep the
    // card centred.
    row->addStretch(1);
    row->addWidget(new InventoryPanel(inner, QMargins(24, 20, 24, 20), this));
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}
