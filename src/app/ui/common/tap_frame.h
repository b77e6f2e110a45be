#pragma once
// A plain frame that reports a tap (press and release inside it) and, when
// asked, a long press. Rows and tiles of the entry dialogs are built on it.

#include <QFrame>

#include <functional>

class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(std::function<void()> onTap, QWidget *parent = nullptr);
    // Greyed frames take no taps.
    void setTappable(bool on) { m_tappable = on; }
    bool isTappable() const { return m_tappable; }
    // Runs the tap routine as a tap would.
    void tap();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
    bool m_tappable = true;
    bool m_pressed = false;
};
