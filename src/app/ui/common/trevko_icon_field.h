#pragma once
// A read-only, pill-shaped picker field: a tap runs the caller's routine,
// which opens a picker and writes the choice into the controller.

#include "ui/common/trevko_form.h"

#include <QPointer>

class QLabel;

class TrevkoIconField : public QWidget {
    Q_OBJECT
public:
    TrevkoIconField(const QString &hint, const QString &icon, std::function<void()> onTap, TextController *ctrl,
                    QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_line; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
    QPointer<TextController> m_ctrl;
    QLineEdit *m_line;
};
