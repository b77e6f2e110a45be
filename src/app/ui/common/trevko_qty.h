#pragma once
// A quantity stepper: minus, the quantity text, plus. It has no limits of
// its own; a missing routine leaves an empty space of the button's width.

#include <QWidget>

#include <functional>

class QToolButton;
class QLabel;

class TrevkoQty : public QWidget {
    Q_OBJECT
public:
    TrevkoQty(const QString &qty, std::function<void()> increase, std::function<void()> decrease,
              QWidget *parent = nullptr);
    QToolButton *increaseButton() const { return m_inc; }
    QToolButton *decreaseButton() const { return m_dec; }
    QLabel *quantityLabel() const { return m_qty; }

private:
    QToolButton *m_inc = nullptr;
    QToolButton *m_dec = nullptr;
    QLabel *m_qty;
};
