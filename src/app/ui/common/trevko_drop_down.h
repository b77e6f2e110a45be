#pragma once
// A read-only boxed field that looks like a drop-down: it shows the
// controller's text on as many lines as it needs; a tap runs the caller's
// routine (which opens a pick list and writes the choice into the controller).

#include "ui/common/trevko_text_field.h"

class QLabel;

class TrevkoDropDown : public TrevkoBoxedField {
    Q_OBJECT
public:
    TrevkoDropDown(const QString &label, TextController *ctrl, std::function<void()> onTap,
                   Validator validator = {}, QWidget *parent = nullptr);
    QString text() const override;
    QLabel *valueLabel() const { return m_value; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QPointer<TextController> m_ctrl;
    std::function<void()> m_onTap;
    QLabel *m_value;
};
