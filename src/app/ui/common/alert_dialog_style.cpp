#include "ui/common/alert_dialog_style.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QString AlertDialogStyle::messageStyle(const QWidget *)
{
    return QStringLiteral("color: %1; font-size: 16px;")
        .arg(trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.76)));
}

QString AlertDialogStyle::titleStyle(const QWidget *)
{
    return QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(trevko::css(trevko::theme().onSurface));
}

QString AlertDialogStyle::textButtonStyle(const QColor &colour)
{
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-weight: 700;"
                          " font-size: 15px; border-radius: 8px; padding: 8px 14px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(trevko::css(colour), trevko::css(trevko::withOpacity(colour, 0.08)));
}

QWidget *AlertDialogStyle::title(const QWidget *, const QString &text, const QString &icon, TitleOpts opts)
{
    const QColor color = opts.color.value_or(trevko::baseColor());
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
    setStyleSheet(QStringLiteral("#AlertFrame { background: %1; border-radius: 8px; }")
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
    m_column->addWidget(msg);
    return msg;
}

void AlertFrame::showEvent(QShowEvent *e)
{
    fitToWindow(window());
    QFrame::showEvent(e);
}
