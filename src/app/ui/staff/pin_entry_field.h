#pragma once
// The on-screen PIN pad: four dots, a keypad of round keys and keyboard
// digits. It knows nothing of what a PIN means: the fourth digit hands the
// entry to onCompleted and the pad empties itself for the next try. It is a
// secret entry, so a keyboard-wedge listener never collects what is typed.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

class PinEntryField : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int length = 4;
        QColor activeColor;
        QColor buttonColor;
        QColor textColor;
        double dotSize = 20;
        double fontSize = 24;
        double buttonSize = 64;
        double gap = 12;
    };
    PinEntryField(std::function<void(const QString &)> onCompleted, Style style, QWidget *parent = nullptr);

    // How many digits are typed (never the digits themselves).
    int typedCount() const { return int(m_typed.size()); }
    const Style &style() const { return m_style; }

    void append(QChar digit);
    void backspace();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *dotRow();
    QWidget *keypad();
    QAbstractButton *circleButton(const QString &text, const QString &name, std::function<void()> action);
    void redrawDots();

    std::function<void(const QString &)> m_onCompleted;
    Style m_style;
    QString m_typed;
    QList<QWidget *> m_dots;
};
