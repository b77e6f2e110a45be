/*
 * Builds the small controls the payment dialogs share and disposes of them. The three builders
 * hand the new widget to the parent passed in, which then owns it, while discard cuts that tie and
 * schedules the deletion itself.
 */
#include "ui/placeorder/payment_dialog_widgets.h"

#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace paymentui {

QLineEdit *decimalEdit(QWidget *parent, const QString &hint)
{
    auto *e = new QLineEdit(parent);
    e->setPlaceholderText(hint);
    // An empty text and a lone point pass as well, so "", "." and "12." can all be read back from
    // this entry.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]*$")), e));
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

QPushButton *chip(QWidget *parent, const QString &text, bool selected, const QString &objectName, const QString &icon)
{
    auto *b = new QPushButton(trevko::literalText(text), parent);
    b->setObjectName(objectName);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    // Icon and colours are fixed from `selected` here. Toggling the button later does not restyle
    // it, so a changed choice needs a new chip.
    if (!icon.isEmpty()) b->setIcon(QIcon(trevko::iconPixmap(icon, 18, selected ? QColor(Qt::white) : QColor(QString::fromLatin1(paymentui::kAccent)))));
    const QString fill = selected ? QString::fromLatin1(paymentui::kAccent) : QStringLiteral("transparent");
    const QString fg = selected ? QStringLiteral("white") : trevko::css(trevko::theme().onSurface);
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;padding:6px 12px;background:%2;color:%3;}")
                         .arg(QString::fromLatin1(paymentui::kAccent), fill, fg));
    return b;
}

void discard(QWidget *w)
{
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

QLabel *heading(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text.toUpper(), parent);
    l->setFont(trevko::font(13, QFont::Bold));
    return l;
}

} // namespace paymentui
