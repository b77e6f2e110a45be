#pragma once
// One tick box: a box icon and the label. It shows the flag its caller
// gives; a tap runs the caller's routine, which flips its value and redraws.

#include <QFont>
#include <QWidget>

#include <functional>

class QLabel;

class TrevkoCheckBox : public QWidget {
    Q_OBJECT
public:
    TrevkoCheckBox(bool ticked, const QString &label, int fontSize, int fontWeight, std::function<void()> onTap,
                   bool compact, QWidget *parent = nullptr);
    bool isTicked() const { return m_ticked; }
    QString label() const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_ticked;
    QLabel *m_text;
    std::function<void()> m_onTap;
};
