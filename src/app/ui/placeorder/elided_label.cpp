/*
 * Keeps the full text beside QLabel's own and works out the cut version from the current width at
 * each paint, so resizing needs no update here.
 */
#include "ui/placeorder/elided_label.h"

#include <QPainter>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setText(text);
    setToolTip(QString());
    update();
}

QString ElidedLabel::shownText() const
{
    const QRect r = contentsRect();
    return fontMetrics().elidedText(m_full, Qt::ElideRight, r.width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // With a minimum width of 0 a layout may squeeze the label below its text's width.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}
