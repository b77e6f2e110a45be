/*
 * Lays out, sizes and paints the shared parts of the inventory dialogs. A dialog hands its content
 * and buttons to InventoryDialogFrame::fill() in a Params; the frame puts the content in a scroll
 * area and sets its own size in fit(), on showing and again after layout requests from the
 * content. A picker tile keeps its state in m_selected and what is drawn in m_look: setSelected()
 * starts an animation whose steps update m_look and repaint. The tile only reports a tap through
 * its callback; its owner decides what becomes selected.
 */
#include "ui/inventory/inventory_dialog_theme.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/elided_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor accent() { return trevko::theme().dark ? trevko::theme().secondary : trevko::baseColor(); }

} // namespace

// --- the frame -------------------------------------------------------------------------

int InventoryDialogFrame::widthFor(int preferred, int screenWidth)
{
    if (screenWidth < 312) return std::min(280, preferred);
    // A preferred 460 stays 460 on a screen 1024 wide and becomes 368 on one 400 wide. At 312 the
    // screen less 32 is exactly 280, where this meets the narrow case above.
    return std::max(280, std::min(preferred, screenWidth - 32));
}

InventoryDialogFrame *InventoryDialogFrame::fill(QWidget *dialog, Params p)
{
    auto *frame = new InventoryDialogFrame(std::move(p), dialog);
    // The dialog must not have a layout yet, as a QWidget takes only one. The frame is the
    // dialog's child and is destroyed with it.
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return frame;
}

InventoryDialogFrame::InventoryDialogFrame(Params p, QWidget *parent)
    : InventoryBox(parent), m_title(p.title), m_width(p.width), m_child(p.child)
{
    const auto &t = trevko::theme();
    setLook(t.surface, t.dark ? trevko::withOpacity(Qt::white, 0.10) : trevko::withOpacity(trevko::baseColor(), 0.16),
            1, 14);
    auto *col = new QVBoxLayout(this);
    // The top and bottom margins are the 2 that fit() adds to the chrome; change them together.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    auto *bar = new InventoryBox(this);
    bar->setObjectName(QStringLiteral("frameTitleBar"));
    bar->setLook(trevko::withOpacity(trevko::baseColor(), t.dark ? 0.30 : 0.10), Qt::transparent, 0, 13, true);
    m_bar = bar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    auto *square = new QLabel(bar);
    square->setFixedSize(34, 34);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(trevko::iconPixmap(p.icon, 20, Qt::white));
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(trevko::css(trevko::baseColor())));
    row->addWidget(square);
    auto *title = new ElidedLabel(p.title, bar);
    title->setObjectName(QStringLiteral("frameTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;")
                             .arg(trevko::css(t.dark ? QColor(Qt::white) : trevko::baseColor())));
    // The stretch gives the title the width left over, which keeps the header actions and the
    // close button at the end of the bar.
    row->addWidget(title, 1);
    for (QWidget *w : p.headerActions) {
        w->setParent(bar);
        row->addWidget(w);
    }
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("frameClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(trevko::icon(QStringLiteral("close"), 22, t.dark ? QColor(Qt::white) : trevko::baseColor()));
    m_close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    row->addWidget(m_close);
    col->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("frameScroll"));
    // The holder follows the viewport's width, so with the horizontal bar off the content has to
    // fit the width and scrolls only vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *inner = new QVBoxLayout(holder);
    inner->setContentsMargins(p.contentPadding);
    if (m_child) inner->addWidget(m_child);
    // Takes up any spare height, so the content stays at the top instead of being spread out.
    inner->addStretch(1);
    m_scroll->setWidget(holder);
    // The holder is watched because its layout requests tell that the content's height may have
    // changed; eventFilter() answers them with fit().
    holder->installEventFilter(this);
    col->addWidget(m_scroll, 1);

    if (!p.actions.isEmpty()) {
        m_actions = new QWidget(this);
        m_actions->setObjectName(QStringLiteral("frameActions"));
        auto *a = new QHBoxLayout(m_actions);
        a->setContentsMargins(16, 0, 16, 14);
        // The leading stretch pushes the actions to the trailing end at their own widths.
        a->addStretch(1);
        for (QWidget *w : p.actions) a->addWidget(w);
        col->addWidget(m_actions);
    }
    // A first width from the parent's screen. The height is set only in fit(), which also takes
    // the width again from the frame's own screen.
    setFixedWidth(widthFor(m_width, trevko::screenSize(parent).width()));
}

void InventoryDialogFrame::showEvent(QShowEvent *e)
{
    // Sized before the base class handles the event, since the constructor leaves the height open.
    fit();
    InventoryBox::showEvent(e);
}

bool InventoryDialogFrame::eventFilter(QObject *o, QEvent *e)
{
    // The content grew or shrank (fields shown or hidden): the card follows.
    if (e->type() == QEvent::LayoutRequest) QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
    // The event is passed on, not consumed. The fit above is queued so that it runs after the
    // current event rather than in the middle of the layout work, and it is dropped if the frame
    // is gone by then.
    return InventoryBox::eventFilter(o, e);
}

void InventoryDialogFrame::fit()
{
    const QSize screen = trevko::screenSize(this);
    setFixedWidth(widthFor(m_width, screen.width()));
    // The card keeps 18 to the screen's top and bottom; the content scrolls beyond.
    const int maxH = std::max(160, screen.height() - 36 - 48);
    QWidget *holder = m_scroll->widget();
    const int content = holder ? holder->sizeHint().height() : 0;
    // Everything around the scroll area: title bar, actions if there are any, and the 2 of the
    // margins.
    const int chrome = m_bar->sizeHint().height() + (m_actions ? m_actions->sizeHint().height() : 0) + 2;
    // On a screen 768 high maxH is 684. With a chrome of 56, content of 300 gives a card of 356;
    // content of 900 is capped at 684, leaving 628 to scroll in.
    const int h = std::min(maxH, chrome + content);
    m_scroll->setMinimumHeight(std::max(0, h - chrome));
    setFixedHeight(h);
}

// --- action bar, picker tile, info box --------------------------------------------------------

InventoryDialogActionBar::InventoryDialogActionBar(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dialogActionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(10);
    for (QWidget *w : children) {
        w->setParent(this);
        // Equal stretch alone would not widen a button whose policy holds it to its size hint, so
        // the horizontal policy is replaced and the vertical one kept.
        w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
        row->addWidget(w, 1);
    }
}

// m_look starts at its end value, so a tile created selected is drawn so at once, without a fade.
InventoryPickerTile::InventoryPickerTile(const QString &title, const QString &icon, bool selected,
                                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_title(title), m_icon(icon), m_selected(selected), m_look(selected ? 1.0 : 0.0),
      m_onTap(std::move(onTap)), m_anim(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim->setDuration(160);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        update();
    });
}

QSize InventoryPickerTile::sizeHint() const { return QSize(240, 48); }

void InventoryPickerTile::setSelected(bool selected)
{
    // An unchanged state returns early, so owners may call this on all their tiles without
    // restarting fades.
    if (selected == m_selected) return;
    m_selected = selected;
    // start() does nothing on a running animation, hence the stop. Starting from m_look avoids a
    // jump: a tile turned back at 0.4 fades from 0.4 to 0, not from 1.
    m_anim->stop();
    m_anim->setStartValue(m_look);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    m_anim->start();
}

void InventoryPickerTile::tap()
{
    // Nothing follows the callback, and the tile does not select itself here.
    if (m_onTap) m_onTap();
}

// Accepted so that the press does not travel on to the parent; the tap itself waits for the
// release.
void InventoryPickerTile::mousePressEvent(QMouseEvent *e) { e->accept(); }

void InventoryPickerTile::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // Dragging off the tile before letting go cancels the tap.
    if (rect().contains(e->position().toPoint())) tap();
}

void InventoryPickerTile::paintEvent(QPaintEvent *)
{
    const auto &t = trevko::theme();
    const QColor base = accent();
    const qreal k = m_look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal bw = 1.0 + 0.4 * k;
    // Inset by half the pen plus 0.5, so the stroke is not cut off at the widget's edge. The inset
    // grows from 1.0 unselected to 1.2 selected, as the pen goes from 1.0 to 1.4.
    const QRectF r = QRectF(rect()).adjusted(bw / 2 + 0.5, bw / 2 + 0.5, -bw / 2 - 0.5, -bw / 2 - 0.5);
    const QColor plainFill = t.dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(Qt::white);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, mix(plainFill, trevko::withOpacity(base, t.dark ? 0.22 : 0.08).toRgb(), k));
    p.setPen(QPen(mix(t.divider, base, k), bw));
    p.drawPath(path);
    const QColor fg = mix(t.icon, base, k);
    const int iconX = int(r.left()) + 12;
    const int midY = height() / 2;
    p.drawPixmap(iconX, midY - 10, trevko::iconPixmap(m_icon, 20, fg));
    // The end mark: a check in a circle when selected, a chevron otherwise.
    const int endX = int(r.right()) - 12 - 22;
    // The two marks are not blended; they swap halfway through the fade.
    if (k > 0.5) p.drawPixmap(endX, midY - 11, trevko::iconPixmap(QStringLiteral("check_circle"), 22, base));
    else
        p.drawPixmap(endX, midY - 11,
                     trevko::iconPixmap(trevko::isRtl() ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                                        22, t.hint));
    QFont f = trevko::font(14, QFont::Bold);
    p.setFont(f);
    p.setPen(mix(t.onSurface, base, k));
    // The text begins 10 after the 20 wide icon and ends 10 before the end mark. In an unselected
    // tile 240 wide, iconX is 13 and endX 205, so the text runs from 43 for 152.
    const QRect textRect(iconX + 30, 0, endX - iconX - 40, height());
    // drawText() does not shorten a long title by itself, so it is elided to the same width first.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading,
               QFontMetrics(f).elidedText(m_title, Qt::ElideRight, textRect.width()));
}

InventoryInfoBox::InventoryInfoBox(QWidget *child, std::optional<QColor> color, QWidget *parent) : InventoryBox(parent)
{
    const QColor c = color.value_or(trevko::baseColor());
    setLook(trevko::withOpacity(c, trevko::theme().dark ? 0.18 : 0.08), trevko::withOpacity(c, 0.28), 1, 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    // A null child is allowed and leaves just the padded box.
    if (child) col->addWidget(child);
}
