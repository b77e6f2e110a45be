/*
 * Gives the label screens their common look and closing behaviour: an app bar that pops its page,
 * a dialog frame whose body and button row the owner fills, and helpers for snack bars, delayed
 * closing and button styles. The bar and the frame return the buttons they add, and the caller
 * connects them. Colours are read from the theme when a style sheet is built, so a widget keeps
 * them until it is styled again.
 */
#include "ui/labels/label_ui.h"

#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- LabelAppBar -------------------------------------------------------------------

LabelAppBar::LabelAppBar(const QString &title, QWidget *page)
{
    setObjectName(QStringLiteral("labelAppBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#labelAppBar { background: %1; } QToolButton { border: none; padding: 6px; }"
                                 "QToolButton:disabled { background: transparent; }")
                      .arg(trevko::css(trevko::baseColor())));
    setFixedHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 0, 8, 0);
    m_row->setSpacing(2);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 24, Qt::white));
    back->setIconSize(QSize(24, 24));
    // The page is not owned by the bar, so it is held weakly and a click after it has gone does
    // nothing.
    QPointer<QWidget> p(page);
    connect(back, &QToolButton::clicked, this, [p] {
        if (p) trevkoNav::pop(p);
    });
    m_row->addWidget(back);
    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 19px; font-weight: 600; padding-left: 8px;"));
    // The title takes all the spare width, which pushes actions added later to the right end.
    m_row->addWidget(m_title, 1);
}

void LabelAppBar::setTitle(const QString &title) { m_title->setFullText(title); }
QString LabelAppBar::title() const { return m_title->fullText(); }

// Actions stand from left to right in the order they are added. The button comes back unconnected.
QToolButton *LabelAppBar::addAction(const QString &icon, const QString &tooltip, const QString &name)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    QIcon ic;
    ic.addPixmap(trevko::iconPixmap(icon, 24, Qt::white), QIcon::Normal);
    // An explicit disabled pixmap makes Qt show the icon in 38% white when the button is disabled,
    // instead of greying it by the style's own rule.
    ic.addPixmap(trevko::iconPixmap(icon, 24, trevko::withOpacity(Qt::white, 0.38)), QIcon::Disabled);
    b->setIcon(ic);
    b->setIconSize(QSize(24, 24));
    m_row->addWidget(b);
    return b;
}

// --- LabelDialogFrame --------------------------------------------------------------

LabelDialogFrame::LabelDialogFrame(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("labelDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    // By class: the dialogs give themselves object names of their own.
    setStyleSheet(QStringLiteral("LabelDialogFrame { background: %1; border-radius: 12px; } QLabel { color: %2; }")
                      .arg(trevko::css(t.surface), trevko::css(t.onSurface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 12);
    col->setSpacing(14);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    // A hidden widget takes no room in a layout, so without a title the body starts at the top.
    // This is decided once, here.
    m_title->setVisible(!title.isEmpty());
    col->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    col->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The leading stretch keeps the buttons at the right; addButton() appends, so the last one
    // added stands outermost.
    m_buttons->addStretch(1);
    col->addLayout(m_buttons);
}

QString LabelDialogFrame::titleText() const { return m_title->text(); }

QPushButton *LabelDialogFrame::addButton(const QString &text, const QString &name, bool primary)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    // Inside a QDialog an auto-default button could be pressed by Enter typed in a field; this
    // rules that out.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(primary ? labelui::filledButtonStyle() : labelui::textButtonStyle());
    m_buttons->addWidget(b);
    return b;
}

// --- helpers -------------------------------------------------------------------------

namespace labelui {

// Does nothing without a context, so callers may pass a pointer that has become null.
void snack(QWidget *context, const QString &text)
{
    if (!context) return;
    trevko::showMessageBar(context, new TrevkoToast(text, kSnackTime));
}

QString currentSnack(QWidget *context)
{
    TrevkoToast *t = trevko::currentMessageBar(context);
    return t ? t->text() : QString();
}

// Lets a click handler ask for the close and still finish before the dialog is taken down. The
// result is copied into the timer's function, so the caller's value needn't live that long.
void closeLater(QWidget *from, DialogResult result)
{
    QPointer<QWidget> w(from);
    // The timer hangs on the application rather than on the widget; the weak pointer covers a
    // widget deleted before it fires.
    QTimer::singleShot(0, QCoreApplication::instance(), [w, result] {
        if (!w) return;
        DialogHost *h = DialogHost::of(w);
        // The host is looked up and tested only now, so a dialog dismissed in the meantime is left
        // alone and this result is dropped.
        if (h && !h->isClosed()) h->closeWith(result);
    });
}

void clearScrollBackground(QScrollArea *area)
{
    if (!area) return;
    area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this flag on for the widget, so clearing it earlier would be
    // undone.
    if (QWidget *w = area->widget()) w->setAutoFillBackground(false);
}

QString filledButtonStyle()
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 18px;"
                          " padding: 8px 18px; font-size: 14px; font-weight: 600; }"
                          "QPushButton:disabled { background: %2; color: %3; }")
        .arg(trevko::css(trevko::baseColor()), trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.12)),
             trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.38)));
}

QString textButtonStyle()
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 8px 12px;"
                          " font-size: 14px; font-weight: 600; }"
                          "QPushButton:disabled { color: %2; }")
        .arg(trevko::css(trevko::baseColor()), trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.38)));
}

// The checked rule serves checkable buttons, such as the transport chips of the printer dialog,
// which show their state by this tint alone.
QString outlinedButtonStyle()
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 16px;"
                          " padding: 6px 14px; font-size: 13px; }"
                          "QPushButton:checked { background: %3; }"
                          "QPushButton:disabled { color: %4; }")
        .arg(trevko::css(trevko::theme().onSurface), trevko::css(trevko::theme().divider),
             trevko::css(trevko::withOpacity(trevko::baseColor(), 0.18)),
             trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.38)));
}

} // namespace labelui
