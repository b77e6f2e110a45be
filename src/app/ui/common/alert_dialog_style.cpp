#include "ui/common/alert_dialog_style.h"

#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Holds an alert's message: as tall as its text, but the part of the alert
// that gives way when the alert would not fit in its window. The message then
// scrolls and the buttons below it stay on screen.
class MessageScroll final : public QScrollArea {
public:
    MessageScroll(QLabel *label, QWidget *parent) : QScrollArea(parent), m_label(label)
    {
        setObjectName(QStringLiteral("messageScroll"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        // Scrolled by the wheel or a drag; the keys stay with the buttons.
        setFocusPolicy(Qt::NoFocus);
        setWidget(label);
        // The alert's surface shows through.
        viewport()->setAutoFillBackground(false);
        label->setAutoFillBackground(false);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            // Once it scrolls, room for the bar beside the text; kept, so the
            // width never flips back and forth.
            if (max > 0 && !m_roomForBar) {
                m_roomForBar = true;
                updateGeometry();
            }
        });
    }

    QSize sizeHint() const override
    {
        const int w = textWidth(m_label->sizeHint().width());
        // The text's height at the width it is laid out at (once known).
        const int laidOut = m_laidOutWidth > 0 ? m_laidOutWidth - barRoom() : w;
        return {w + barRoom(), qMax(0, m_label->heightForWidth(laidOut))};
    }
    QSize minimumSizeHint() const override
    {
        const int lines = 3 * m_label->fontMetrics().lineSpacing();
        return {textWidth(0) + barRoom(), qMin(lines, sizeHint().height())};
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QScrollArea::resizeEvent(e);
        if (width() != m_laidOutWidth) {
            m_laidOutWidth = width();
            updateGeometry();
        }
    }
    bool viewportEvent(QEvent *e) override
    {
        // The label's own size rules changed (a minimum width set later).
        if (e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::viewportEvent(e);
    }

private:
    int textWidth(int hint) const { return qMax(hint, m_label->minimumWidth()); }
    int barRoom() const { return m_roomForBar ? verticalScrollBar()->sizeHint().width() : 0; }

    QLabel *m_label;
    int m_laidOutWidth = 0;
    bool m_roomForBar = false;
};
} // namespace

QString AlertDialogStyle::messageStyle(const QWidget *)
{
    return QStringLiteral("color: %1; font-size: 16px;")
        .arg(trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.76)));
}

QString AlertDialogStyle::titleStyle(const QWidget *)
{
    return QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(trevko::css(trevko::theme().onSurface));
}

QString AlertDialogStyle::textButtonStyle(const QColor &asked)
{
    // Drawn on the dialog's surface: the colour that reads on the theme's own background.
    const QColor colour = trevko::onTheme(asked);
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-weight: 700;"
                          " font-size: 15px; border-radius: 8px; padding: 8px 14px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(trevko::css(colour), trevko::css(trevko::withOpacity(colour, 0.08)));
}

QWidget *AlertDialogStyle::title(const QWidget *, const QString &text, const QString &icon, TitleOpts opts)
{
    // The icon and its tint lie on the dialog's surface.
    const QColor color = trevko::onTheme(opts.color.value_or(trevko::baseColor()));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("titleRow"));
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);

    auto *tile = new QLabel(row);
    tile->setObjectName(QStringLiteral("titleIcon"));
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(trevko::iconPixmap(icon, 20, color));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                            .arg(trevko::css(trevko::withOpacity(color, 0.12))));
    lay->addWidget(tile, 0, Qt::AlignVCenter);

    auto *label = new QLabel(text, row);
    label->setObjectName(QStringLiteral("titleText"));
    label->setWordWrap(true);
    label->setStyleSheet(titleStyle());
    label->setAlignment((opts.textAlign == Qt::AlignLeading ? trevko::startAlign() : opts.textAlign) |
                        Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lay->addWidget(label, 1);

    if (opts.showClose) {
        auto *close = new QToolButton(row);
        close->setObjectName(QStringLiteral("titleClose"));
        close->setIcon(trevko::icon(QStringLiteral("close"), 20,
                                    trevko::withOpacity(trevko::theme().onSurface, 0.45)));
        close->setIconSize(QSize(20, 20));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
        QObject::connect(close, &QToolButton::clicked, close, [close] { trevkoNav::closeDialog(close); });
        lay->addWidget(close, 0, Qt::AlignTop);
    }
    return row;
}

AlertFrame::AlertFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AlertFrame"));
    setAttribute(Qt::WA_StyledBackground);
    // By class, not by name: a dialog built on the frame names itself.
    setStyleSheet(QStringLiteral("AlertFrame { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 20, 24, 20);
    m_column->setSpacing(16);
}

QLabel *AlertFrame::addMessage(const QString &text, Qt::Alignment align)
{
    auto *msg = new QLabel(text, this);
    msg->setObjectName(QStringLiteral("message"));
    msg->setWordWrap(true);
    msg->setAlignment(align == Qt::AlignLeading ? trevko::startAlign() : align);
    msg->setStyleSheet(AlertDialogStyle::messageStyle());
    m_column->addWidget(new MessageScroll(msg, this));
    return msg;
}

void AlertFrame::showEvent(QShowEvent *e)
{
    fitToWindow(window());
    QFrame::showEvent(e);
}
