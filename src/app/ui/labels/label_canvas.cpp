/*
 * Draws the label and turns mouse input into model calls. The scale and the label's rectangle are
 * worked out afresh from the widget size and the template, so painting, hit testing and dragging
 * agree after a resize. A left press notes the position and asks the model what lies there; moves
 * then pass on pixel steps until a release ends the drag.
 */
#include "ui/labels/label_canvas.h"

#include "labels/label_render.h"
#include "ui/common/trevko_theme.h"

#include <QMouseEvent>
#include <QPainter>

LabelCanvasView::LabelCanvasView(LabelDesignerModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("labelCanvas"));
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

double LabelCanvasView::scale() const { return LabelDesign::canvasScale(width(), height(), m_model->tpl()); }

QRectF LabelCanvasView::drawingRect() const
{
    const double s = scale();
    const double w = m_model->tpl().widthMm * s;
    const double h = m_model->tpl().heightMm * s;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QPointF LabelCanvasView::toWidget(QPointF mm) const { return drawingRect().topLeft() + mm * scale(); }

void LabelCanvasView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), trevko::withOpacity(trevko::theme().onSurface, 0.06));
    const QRectF r = drawingRect();
    // A soft shadow under the label stock.
    p.fillRect(r.translated(2, 3), QColor(0, 0, 0, 40));
    p.save();
    p.translate(r.topLeft());
    const LabelCanvasPainter painter(&m_model->tpl(), &m_model->resolved(), m_model->selectedId());
    painter.paint(p, r.size());
    p.restore();
}

void LabelCanvasView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_last = e->position();
    m_model->hitTest(e->position() - drawingRect().topLeft(), scale());
}

void LabelCanvasView::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed) return;
    // Each move sends just the step since the previous one, so m_last must advance here or the
    // same distance would be applied again.
    const QPointF d = e->position() - m_last;
    m_last = e->position();
    m_model->dragSel(d.x(), d.y(), scale());
}

void LabelCanvasView::mouseReleaseEvent(QMouseEvent *) { m_pressed = false; }
