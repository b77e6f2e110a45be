/*
 * Draws the shared look of the forms. Chips and buttons read the theme's colours each time they
 * paint, so a repaint is enough to follow a theme change, while a section title fixes its colours
 * when it is built. In a chip one number, m_t, drives fill, border and text together; the
 * animation moves it and asks for a repaint. The functions at the end build ready buttons and give
 * style sheets for frames and panels.
 */
#include "ui/common/item_master_theme.h"

#include "ui/common/base_text.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Mixes each channel in a straight line, alpha included: t = 0 gives a, 1 gives b, and 0.5 between
// alpha 0 and 1 gives 0.5. Keep t within 0 to 1, the range that setRgbF expects of its channels.
QColor blend(const QColor &a, const QColor &b, double t)
{
    auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    QColor c;
    c.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
              mix(a.alphaF(), b.alphaF()));
    return c;
}

// Shared by sizeHint and paintEvent, so the label is measured in the font it is drawn in.
QFont chipFont() { return trevko::font(13, QFont::DemiBold); }

} // namespace

// --- chip --------------------------------------------------------------------------

ItemMasterChip::ItemMasterChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : QPushButton(label, parent), m_selected(selected), m_t(selected ? 1.0 : 0.0), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ItemMasterChip"));
    setCursor(Qt::PointingHandCursor);
    // Inside a dialog an auto-default button can answer the Enter key; a chip must react only to
    // its own tap.
    setAutoDefault(false);
    setFlat(true);
    setFont(chipFont());
    // Mirrors m_selected for code that reads properties; setSelectedChip keeps the two in step.
    setProperty("selectedChip", selected);
    m_anim->setDuration(160);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        // An empty action is allowed; calling an empty std::function would throw.
        if (onTap) onTap();
    });
}

void ItemMasterChip::setSelectedChip(bool selected)
{
    // Setting the same flag again leaves a running blend alone instead of restarting it.
    if (selected == m_selected) return;
    m_selected = selected;
    setProperty("selectedChip", selected);
    const double target = selected ? 1.0 : 0.0;
    m_anim->stop();
    if (isVisible()) {
        // Starts from the colours shown now, so a change of mind at 0.4 turns back from 0.4
        // without a jump. The old run is stopped first.
        m_anim->setStartValue(m_t);
        m_anim->setEndValue(target);
        m_anim->start();
    } else {
        // Nobody sees a hidden chip blend, so it takes the final colours at once.
        m_t = target;
        update();
    }
}

QColor ItemMasterChip::fillColor() const
{
    // Starts from fully transparent black, so the chip's ground shows through until the blend sets
    // in.
    return blend(QColor(0, 0, 0, 0), trevko::baseColor(), m_t);
}

QColor ItemMasterChip::borderColor() const { return blend(trevko::theme().divider, trevko::baseColor(), m_t); }

// Unchosen, the chip is a frame on the theme's own ground.
QColor ItemMasterChip::textColor() const { return blend(trevko::onTheme(ColorHelper::GRAYCLR()), QColor(Qt::white), m_t); }

QSize ItemMasterChip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    // 28 is the 14 px of text inset on both sides, as in paintEvent, and 2 is the 1 px border on
    // both sides. A label 40 wide and 17 high asks for 70 by 33.
    return QSize(fm.horizontalAdvance(text()) + 28 + 2, fm.height() + 14 + 2);
}

void ItemMasterChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the centre of the 1 px pen on the middle of a pixel, which keeps
    // the outline sharp and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most half the height, so the ends stay round: a chip 33 high has a rectangle of 32 and a
    // radius of 16.
    const double radius = std::min(20.0, r.height() / 2);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(r, radius, radius);
    p.setPen(textColor());
    p.setFont(chipFont());
    p.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignCenter, text());
}

// --- section title ---------------------------------------------------------------------

ItemMasterSectionTitle::ItemMasterSectionTitle(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("ItemMasterSectionTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    auto *tile = new QLabel(this);
    tile->setObjectName(QStringLiteral("sectionIcon"));
    tile->setFixedSize(28, 28);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(trevko::iconPixmap(icon, 15, trevko::baseColor()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *text = new QLabel(title, this);
    text->setObjectName(QStringLiteral("sectionText"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    // The stretch gives the title all the width that the fixed tile leaves.
    row->addWidget(text, 1, Qt::AlignVCenter);
}

// --- dialog body -----------------------------------------------------------------------

ItemMasterDialogBody::ItemMasterDialogBody(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("ItemMasterDialogBody"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // Adding the child to the layout also makes this widget its parent, so it is deleted with the
    // body. A null child gives an empty body.
    if (child) lay->addWidget(child);
}

int ItemMasterDialogBody::widthFor(QSize window)
{
    // A square window counts as portrait. 1000 x 700 gives 600, 1920 x 1080 would give 1152 and is
    // held at 760, and 600 x 900 gives 600.
    const bool landscape = window.width() > window.height();
    const double min = landscape ? window.width() * 0.6 : double(window.width());
    return int(std::min(min, 760.0));
}

void ItemMasterDialogBody::fitTo(const QWidget *context)
{
    if (!context) return;
    const QSize s = context->window()->size();
    // A window without a size yet would fix the width at 0, so the present width is kept.
    if (s.isEmpty()) return;
    setFixedWidth(widthFor(s));
}

void ItemMasterDialogBody::showEvent(QShowEvent *e)
{
    // By the time it is shown the body sits in its dialog, so window() is the window it really
    // appears in.
    fitTo(this);
    QWidget::showEvent(e);
}

// --- buttons ---------------------------------------------------------------------------

ItemMasterButton::ItemMasterButton(Kind kind, const QString &label, std::function<void()> onTap, QWidget *parent)
    : QPushButton(label, parent), m_kind(kind)
{
    setObjectName(kind == Kind::Save ? QStringLiteral("saveBtn") : QStringLiteral("deleteBtn"));
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(trevko::font(14, QFont::Bold));
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

QColor ItemMasterButton::fill() const
{
    return m_kind == Kind::Save ? trevko::baseColor() : QColor(0, 0, 0, 0);
}

QColor ItemMasterButton::foreground() const
{
    return m_kind == Kind::Save ? QColor(Qt::white) : ColorHelper::argb(0xFFE53935);
}

QColor ItemMasterButton::outline() const
{
    return m_kind == Kind::Save ? QColor(0, 0, 0, 0) : ColorHelper::argb(0xFFEF5350);
}

double ItemMasterButton::outlineWidth() const { return m_kind == Kind::Save ? 0.0 : 1.5; }

void ItemMasterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = outlineWidth();
    // Inset by half the pen and another half pixel, so the stroke is not cut at the edge: the 1.5
    // outline moves in by 1.25.
    QRectF r = QRectF(rect()).adjusted(w / 2 + 0.5, w / 2 + 0.5, -w / 2 - 0.5, -w / 2 - 0.5);
    QColor bg = fill();
    // Save darkens while pressed. Delete has a transparent fill that darkening would not show, so
    // it takes a faint tint of its outline instead.
    if (m_kind == Kind::Save && isDown()) bg = bg.darker(115);
    if (m_kind == Kind::Delete && isDown()) bg = trevko::withOpacity(outline(), 0.08);
    p.setBrush(bg);
    // A QPen of width 0 still draws a one-pixel line, so Save needs NoPen to have no outline.
    p.setPen(w > 0 ? QPen(outline(), w) : Qt::NoPen);
    p.drawRoundedRect(r, 10, 10);

    const QString iconName = m_kind == Kind::Save ? QStringLiteral("check") : QStringLiteral("delete_outline");
    const QPixmap icon = trevko::iconPixmap(iconName, 18, foreground());
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    // Icon, gap and text are centred as one block. In a button 200 wide, a text of 44 makes 70, so
    // the icon starts at 65 and the text at 91. A block wider than the button starts at 0, which
    // keeps the icon in view.
    const int total = 18 + 8 + textW;
    const int x = std::max(0, (width() - total) / 2);
    p.drawPixmap(x, (height() - 18) / 2, icon);
    p.setPen(foreground());
    p.setFont(font());
    p.drawText(QRect(x + 26, 0, width() - x - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace ItemMasterTheme {

QPushButton *saveBtn(const QString &label, std::function<void()> onTap, QWidget *parent)
{
    return new ItemMasterButton(ItemMasterButton::Kind::Save, label, std::move(onTap), parent);
}

QPushButton *deleteBtn(const QString &label, std::function<void()> onTap, QWidget *parent)
{
    return new ItemMasterButton(ItemMasterButton::Kind::Delete, label, std::move(onTap), parent);
}

Shape dialogShape() { return Shape{}; }

void applyDialogShape(QFrame *frame, const QColor &background)
{
    if (!frame) return;
    const Shape s = dialogShape();
    frame->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name as it is now, so name the frame before this call. It also
    // keeps the rule off the frame's children.
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: none; border-radius: %3px; }")
                             .arg(frame->objectName(), trevko::css(background))
                             .arg(s.radius));
}

QString Panel::styleSheet(const QString &objectName) const
{
    // Each arg call fills the lowest numbered places still open, so the calls must follow the
    // order of the numbers.
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
        .arg(objectName, trevko::css(fill))
        .arg(borderWidth)
        .arg(trevko::css(border))
        .arg(radius);
}

Panel softPanel(const QWidget *context)
{
    Q_UNUSED(context);
    // The theme the application carries now, so a switch shows on the next redraw.
    const bool dark = trevko::theme().dark;
    // The result is a snapshot: after a theme change, ask for a new panel and apply its style
    // sheet again.
    Panel p;
    p.fill = dark ? ColorHelper::argb(0xFF242628) : ColorHelper::argb(0xFFF7FAF9);
    p.border = trevko::withOpacity(trevko::theme().divider, 0.22);
    return p;
}

} // namespace ItemMasterTheme
