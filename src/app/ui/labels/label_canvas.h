#pragma once
// The designer's drawing of one label: scaled to the area, centred, with
// element boxes and the selection. A press selects the element under the
// pointer; moving with the button down drags the selected element.

#include "labels/label_designer_model.h"

#include <QRectF>
#include <QWidget>

class LabelCanvasView : public QWidget {
    Q_OBJECT
public:
    explicit LabelCanvasView(LabelDesignerModel *model, QWidget *parent = nullptr);

    // Pixels per millimetre at the current size.
    double scale() const;
    // Where the label is drawn, in this widget's pixels.
    QRectF drawingRect() const;
    // A point of the label (mm) in this widget's pixels.
    QPointF toWidget(QPointF mm) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    LabelDesignerModel *m_model;
    QPointF m_last;
    bool m_pressed = false;
};
