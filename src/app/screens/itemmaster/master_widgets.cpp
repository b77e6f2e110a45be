/*
 * Builds the styled widgets that the item master's lists and forms are put together from, and
 * sizes the form dialog to its window. The free functions create a widget under the given parent,
 * wire its tap callback and leave placing it to the caller. Colours are read from the theme when a
 * widget is built and written into its style sheet, so a later theme change needs a rebuild. Style
 * sheets with a "#name" selector use the object name, which keeps the style off the children.
 * FormDialog is built without a title bar; its size is worked out again on show and at each
 * fitToWindow().
 */
#include "screens/itemmaster/master_widgets.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_page_parts.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/plain_scroll.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterUi {

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString tx(const QString &key) { return trevko::tr(key); }

// A square window counts as portrait: 800 x 800 gives true, 1024 x 768 false. For a widget that
// has no parent yet, window() is the widget itself, so its own size is what gets compared.
bool isPortrait(const QWidget *w)
{
    const QWidget *win = w ? w->window() : nullptr;
    if (!win) return true;
    return !(win->width() > win->height());
}

QWidget *barAction(const QString &objectName, const QString &icon, std::function<void()> onTap, QWidget *owner)
{
    auto *b = new QToolButton(owner);
    b->setObjectName(objectName);
    b->setIcon(trevko::icon(icon, 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 0 6px; }"));
    // The owner is the connection's context, so onTap is no longer called once the owner is gone,
    // even if the button has been moved to another parent.
    QObject::connect(b, &QToolButton::clicked, owner, std::move(onTap));
    return b;
}

QWidget *appBar(QWidget *owner, const QString &title, const QList<QWidget *> &actions, const QString &subtitle)
{
    auto *bar = new QFrame(owner);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(trevko::css(trevko::baseColor())));
    bar->setFixedHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 0, 8, 0);
    QToolButton *back = trevkoParts::backArrow(owner, bar);
    back->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    h->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *t = new QLabel(title, bar);
    t->setObjectName(QStringLiteral("title"));
    // Plain text, so a name that contains markup characters is shown as typed and not rendered as
    // rich text.
    t->setTextFormat(Qt::PlainText);
    t->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 700;"));
    titles->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto *s = new QLabel(subtitle, bar);
        s->setObjectName(QStringLiteral("subtitle"));
        s->setTextFormat(Qt::PlainText);
        s->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"));
        titles->addWidget(s);
    }
    // The stretch gives the titles all spare width, which pushes the actions to the right edge.
    h->addLayout(titles, 1);
    trevkoParts::addActions(bar, h, actions);
    return bar;
}

Panel softPanel(QWidget *parent, const QString &objectName, int margin, int spacing)
{
    Panel p;
    p.scroll = new QScrollArea(parent);
    p.scroll->setObjectName(objectName + QStringLiteral("Scroll"));
    p.scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, rows have to fit that
    // width and only the height scrolls.
    p.scroll->setWidgetResizable(true);
    p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches through the viewport to the content widget; without it their own
    // background would cover the page colour around the panel.
    p.scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    auto *outer = new QWidget;
    auto *outerLay = new QVBoxLayout(outer);
    outerLay->setContentsMargins(margin, margin, margin, margin);
    p.frame = new QFrame(outer);
    p.frame->setObjectName(objectName);
    p.frame->setAttribute(Qt::WA_StyledBackground);
    p.frame->setStyleSheet(ItemMasterTheme::softPanel(parent).styleSheet(objectName));
    p.column = new QVBoxLayout(p.frame);
    // The spacing argument is the inner margin of the frame; the gap between rows is fixed at 8.
    p.column->setContentsMargins(spacing, spacing, spacing, spacing);
    p.column->setSpacing(8);
    outerLay->addWidget(p.frame);
    // Takes the height left over, so a short list keeps its panel at the top and at its natural
    // height.
    outerLay->addStretch(1);
    p.scroll->setWidget(outer);
    return p;
}

namespace {
// Shared by the filled and the outlined button. For an outlined one, fill is the colour of text,
// icon and border and the background stays clear; for a filled one it is the background, under
// white text and icon.
QPushButton *button(const QString &objectName, const QString &label, const QString &icon, std::function<void()> onTap,
                    QWidget *parent, const QColor &fill, bool outlined)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(objectName);
    // In a QDialog push buttons are auto-default, and Enter in a text field could then press one
    // of them.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    const QColor fg = outlined ? fill : QColor(Qt::white);
    if (!icon.isEmpty()) {
        b->setIcon(trevko::icon(icon, 18, fg));
        b->setIconSize(QSize(18, 18));
    }
    b->setMinimumHeight(38);
    if (outlined)
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                        " border-radius: 8px; padding: 6px 14px; font-size: 14px; font-weight: 600; }")
                             .arg(trevko::css(fill)));
    else
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                        " padding: 6px 14px; font-size: 14px; font-weight: 600; }")
                             .arg(trevko::css(fill)));
    QObject::connect(b, &QPushButton::clicked, b, std::move(onTap));
    return b;
}
} // namespace

QPushButton *filledButton(const QString &objectName, const QString &label, const QString &icon,
                          std::function<void()> onTap, QWidget *parent, const QColor &color)
{
    // A default-constructed QColor is invalid, which is how a caller that passes no colour gets
    // the base colour.
    return button(objectName, label, icon, std::move(onTap), parent, color.isValid() ? color : trevko::baseColor(),
                  false);
}

QPushButton *outlinedButton(const QString &objectName, const QString &label, const QString &icon,
                            std::function<void()> onTap, QWidget *parent)
{
    return button(objectName, label, icon, std::move(onTap), parent, trevko::baseColor(), true);
}

QWidget *addRow(const QString &label, std::function<void()> onTap, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("addRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    h->addWidget(filledButton(QStringLiteral("addButton"), label, QStringLiteral("add"), std::move(onTap), row));
    return row;
}

QLabel *iconTile(const QString &icon, int size, QWidget *parent, int iconPx)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("iconTile"));
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(trevko::iconPixmap(icon, iconPx, trevko::baseColor()));
    // The label holds only the drawn pixmap; the property keeps the icon's name readable from
    // outside.
    l->setProperty("icon", icon);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                         .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    return l;
}

// objectName goes into the style sheet as an id selector, so it must be a plain identifier without
// spaces or punctuation. An empty subtitle adds no label, and the title is then centred against
// the icon tile.
TapFrame *listRow(const QString &objectName, const QString &icon, const QString &title, const QString &subtitle,
                  std::function<void()> onTap, QWidget *parent)
{
    const auto &t = trevko::theme();
    auto *row = new TapFrame(std::move(onTap), parent);
    row->setObjectName(objectName);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(objectName, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.5))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 8, 8);
    h->setSpacing(10);
    h->addWidget(iconTile(icon, 34, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title, row);
    name->setObjectName(QStringLiteral("rowTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("rowSubtitle"));
        sub->setTextFormat(Qt::PlainText);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::grayColor())));
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    auto *chevron = new QLabel(row);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, trevko::grayColor()));
    h->addWidget(chevron);
    return row;
}

void takeListReply(const Json &reply, std::optional<Json> &kept, Json &list)
{
    // An object leaves the list as it was, so a caller that wants no old rows on a failure has to
    // empty it beforehand. With an array, even an empty one, kept becomes an empty object: that
    // tells "loaded, no rows" from "no answer yet", where kept is still unset.
    if (reply.is_object()) {
        kept = reply;
    } else if (reply.is_array()) {
        kept = Json::object();
        list = reply;
    }
}

QLabel *pill(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    // Fixed in both directions, so a layout with spare room does not stretch the pill beyond its
    // text.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px;"
                                    " font-size: 12px; font-weight: 700; }")
                         .arg(trevko::css(color), trevko::css(trevko::withOpacity(color, 0.12))));
    return l;
}

QLabel *centredText(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMinimumHeight(100);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(trevko::theme().onSurface)));
    return l;
}

// The button is not made checkable, so a click leaves m_on alone and the picture changes only
// through setOn().
ToggleSwitch::ToggleSwitch(bool on, QWidget *parent) : QAbstractButton(parent), m_on(on)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::setOn(bool on)
{
    // Emits nothing, so an owner may call this from its clicked() handler without setting off
    // another round.
    m_on = on;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor track = m_on ? trevko::withOpacity(trevko::baseColor(), 0.45) : trevko::withOpacity(trevko::grayColor(), 0.35);
    const QColor knob = m_on ? trevko::baseColor() : QColor(0xFAFAFA);
    // At the fixed size of 44 x 24 the track is 40 x 16, starting at (2, 4), and half its height,
    // 8, rounds the ends fully.
    const QRectF r = QRectF(rect()).adjusted(2, 4, -2, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The knob is 22 across at this size. Off, it starts at x = 1; on, at 44 - 22 - 1 = 21, which
    // leaves the same 1 pixel at the right. It is taller than the track and drawn after it, so it
    // lies on top.
    const double d = height() - 2;
    const QRectF k(m_on ? width() - d - 1 : 1, 1, d, d);
    p.setBrush(knob);
    p.setPen(QPen(trevko::withOpacity(Qt::black, 0.15), 1));
    p.drawEllipse(k);
}

// Builds the header and an empty body; the owner adds its rows through bodyColumn(). A section
// starts closed.
Expander::Expander(const QString &objectName, const QString &icon, const QString &title, QWidget *parent)
    : QFrame(parent)
{
    const auto &t = trevko::theme();
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                      .arg(objectName, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.5))));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new TapFrame([this] { toggle(); }, this);
    header->setObjectName(QStringLiteral("header"));
    header->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(10, 8, 8, 8);
    h->setSpacing(10);
    if (!icon.isEmpty()) {
        auto *i = new QLabel(header);
        i->setPixmap(trevko::iconPixmap(icon, 20, trevko::baseColor()));
        h->addWidget(i);
    }
    auto *name = new QLabel(title, header);
    name->setObjectName(QStringLiteral("sectionTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    h->addWidget(name, 1);
    m_arrow = new QLabel(header);
    h->addWidget(m_arrow);
    m_header = header;
    col->addWidget(header);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("sectionBody"));
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(10, 0, 10, 10);
    m_bodyColumn->setSpacing(6);
    col->addWidget(m_body);
    // Has to come last, since setExpanded() uses both the arrow and the body.
    setExpanded(false);
}

// Sets the state without emitting toggled(), so an owner can restore an open section after a
// rebuild without its own handler running.
void Expander::setExpanded(bool on)
{
    m_expanded = on;
    m_body->setVisible(on);
    m_arrow->setPixmap(trevko::iconPixmap(on ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                                          trevko::grayColor()));
}

// The state is changed before the signal, so a handler that asks isExpanded() sees the new value.
void Expander::toggle()
{
    setExpanded(!m_expanded);
    emit toggled(m_expanded);
}

// Title and message are taken by value because the coroutine is suspended while the question is
// open and references could outlive their texts. The context is a bare pointer that the button
// callbacks use, so it has to stay alive until the answer.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString message)
{
    QWidget *ctx = context;
    auto yes = [ctx] {
        // The dialog is looked up at the moment of the tap, since it does not exist yet when the
        // callback is made. The text passed to closeWith() is the answer tested below.
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("yes")));
    };
    auto no = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("no")));
    };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, yes, no, ctx);
    // Anything but the text "yes" counts as no, including a question closed without a result.
    co_return r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("yes");
}

// --- form dialog ------------------------------------------------------------------------

FormDialog::FormDialog(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    ItemMasterTheme::applyDialogShape(this, trevko::theme().surface);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(16, 14, 16, 16);
    m_formColumn->setSpacing(12);
    m_body = new ItemMasterDialogBody(m_form);
    m_scroll = trevko::plainScroll(this, QStringLiteral("formScroll"));
    m_scroll->setWidget(m_body);
    m_column->addWidget(m_scroll, 1);
}

QWidget *FormDialog::action(const QString &objectName, const QString &icon, std::function<void()> onTap)
{
    return barAction(objectName, icon, std::move(onTap), this);
}

void FormDialog::setTitleBar(const QString &title, const QList<QWidget *> &actions)
{
    QWidget *bar = trevkoAppBar::trevkoAP2(title, this, actions);
    bar->setParent(this);
    if (m_bar) {
        m_column->replaceWidget(m_bar, bar);
        // Hidden at once but deleted later, because the call may come from a tap on one of the old
        // bar's own buttons.
        m_bar->hide();
        m_bar->deleteLater();
    } else {
        // Index 0 puts the first bar above the scroll area that the constructor has already added.
        m_column->insertWidget(0, bar);
    }
    m_bar = bar;
}

// While the dialog has no host it is its own window, and that size says nothing about the screen,
// so no answer is given. This differs from isPortrait(), which falls back to true. A square window
// counts as portrait in both.
std::optional<bool> FormDialog::windowPortrait() const
{
    const QSize win = window() && window() != this ? window()->size() : QSize();
    if (win.isEmpty()) return std::nullopt;
    return win.width() <= win.height();
}

// Fits at once and again on the next turn of the event loop, when rows just added have been shown
// and their size hints have settled. The flag merges repeated calls: three in one turn fit three
// times directly but queue a single second pass.
void FormDialog::fitToWindow()
{
    fitNow();
    if (m_refitQueued) return;
    m_refitQueued = true;
    QPointer<FormDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            // Cleared before fitting, so a later call can queue a new pass.
            self->m_refitQueued = false;
            self->fitNow();
        },
        Qt::QueuedConnection);
}

// Makes the scroll area as tall as the form where the window allows it and lets it scroll beyond
// that. In a window 800 high, avail is 752; with a bar of 56, a form of 300 gets 302, while one of
// 900 is held to 752 - 56 = 696. The lower bounds of 80 and 160 keep the dialog usable in a very
// low window. Without a host window nothing is changed.
void FormDialog::fitNow()
{
    QWidget *win = window();
    if (!win || win == this) return;
    // The body is fitted to the window before any height is read, because the form's height hint
    // can depend on the width it gets.
    m_body->fitTo(this);
    m_form->adjustSize();
    const int avail = win->height() - 48;
    // Before the first setTitleBar() the height is assumed to be 56.
    const int bar = m_bar ? std::max(m_bar->minimumHeight(), m_bar->sizeHint().height()) : 56;
    const int want = m_form->sizeHint().height() + 2;
    m_body->setMinimumHeight(m_form->sizeHint().height());
    m_scroll->setMinimumHeight(std::max(80, std::min(want, avail - bar)));
    setMaximumHeight(std::max(160, avail));
    // A visible scroll bar takes width from the viewport; the extra 12 keep it from cutting into
    // the body. Whether it is visible may change with the heights just set, which the queued
    // second pass picks up.
    m_scroll->setMinimumWidth(m_body->width() + (m_scroll->verticalScrollBar()->isVisible() ? 12 : 0));
}

void FormDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Fits made before the dialog had a host window did nothing, so the first effective one may be
    // this.
    fitToWindow();
}

} // namespace masterUi
