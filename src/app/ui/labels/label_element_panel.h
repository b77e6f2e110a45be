#pragma once
// The designer's panel for the selected element: what it shows (item field
// or fixed text, the field, a format), the text's size, bold and alignment,
// the code's symbology and number, the box's width and height, and Delete.
// Every edit goes to the designer's model, which redraws the drawing; the
// panel follows with sync().

#include "labels/label_designer_model.h"

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

class LabelElementPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit LabelElementPanel(LabelDesignerModel *model, QWidget *parent = nullptr);

    // Rebuilds the controls when the element, its type or its kind of data
    // changed; else brings the shown values up to date (a field being typed
    // in keeps its text and focus).
    void sync();

    QSize sizeHint() const override;

private:
    void rebuild();
    void refreshValues();
    QWidget *bindingEditor(const LabelElement &e, QWidget *parent);
    QWidget *textEditor(const LabelElement &e, QWidget *parent);
    QWidget *barcodeEditor(const LabelElement &e, QWidget *parent);
    QWidget *sizeEditor(const LabelElement &e, QWidget *parent);

    LabelDesignerModel *m_model;
    QWidget *m_content = nullptr;
    QString m_shape;
};
