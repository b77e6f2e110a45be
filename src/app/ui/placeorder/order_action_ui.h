#pragma once
// The two tabs over the cart panel: the item search and the quick take-away
// sale. The bar only draws them and marks the one whose key equals the
// screen's order type; what a tap does is the host's callback.

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>

class ElidedLabel;
class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

class OrderActionTab : public QFrame {
    Q_OBJECT
public:
    OrderActionTab(const QString &key, const QString &icon, QWidget *parent = nullptr);
    QString key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    ElidedLabel *label() const { return m_label; }
    // The indicator's width it moves to (65 % of the tab, or 0).
    int indicatorTarget() const;
    QFrame *indicator() const { return m_indicator; }

    void setTab(const QString &label, bool selected, std::function<void()> onTap);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void paintState(bool animate);

    QString m_key;
    QString m_icon;
    bool m_selected = false;
    bool m_drawn = false;
    std::function<void()> m_onTap;
    QLabel *m_symbol;
    ElidedLabel *m_label;
    QFrame *m_indicator;
    QGraphicsOpacityEffect *m_fade;
    QPointer<QPropertyAnimation> m_widthAnim;
    QPointer<QPropertyAnimation> m_fadeAnim;
};

class OrderActionUI : public QFrame {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    OrderActionUI(QString action, Callback onSearch, Callback onQuick, QWidget *parent = nullptr);

    // What the host hands over at each of its redraws.
    void setAction(QString action, Callback onSearch, Callback onQuick);
    QString action() const { return m_action; }
    OrderActionTab *tab(const QString &key) const;

private:
    void redraw();
    void _tabItem(OrderActionTab *tab, const QString &label, const Callback &callback);

    QString m_action;
    Callback m_onSearch;
    Callback m_onQuick;
    OrderActionTab *m_search;
    OrderActionTab *m_quick;
};
