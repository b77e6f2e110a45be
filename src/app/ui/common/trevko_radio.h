#pragma once
// One option of a group: a radio icon and the label. It shows the flag its
// caller gives; a tap runs the caller's routine, which redraws.

#include <QWidget>

#include <functional>

class QLabel;

class TrevkoRadio : public QWidget {
    Q_OBJECT
public:
    TrevkoRadio(bool selected, const QString &label, int fontSize, std::function<void()> onTap,
                QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    QString label() const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_selected;
    QLabel *m_text;
    std::function<void()> m_onTap;
};
