#pragma once
// The look every inventory dialog shares: the dialog frame with its title
// bar and close button, a bar of equal-width buttons, selectable picker
// tiles and a tinted info box. Stateless but for the picker tile's short
// change animation.

#include "ui/inventory/inventory_screen_theme.h"

#include <QList>
#include <QMargins>

class QScrollArea;
class QToolButton;
class QVariantAnimation;

// A modal dialog card: a tinted title bar (icon, bold one-line title, the
// header actions, a close button that closes with no result), the content
// scrolling inside its padding, and optional actions under it.
class InventoryDialogFrame : public InventoryBox {
    Q_OBJECT
public:
    struct Params {
        QString title;
        QString icon;
        QWidget *child = nullptr;
        QList<QWidget *> actions;       // under the content
        QList<QWidget *> headerActions; // in the title bar
        int width = 480;
        QMargins contentPadding = QMargins(16, 14, 16, 8);
    };
    explicit InventoryDialogFrame(Params p, QWidget *parent = nullptr);
    // A frame as the dialog's whole content, edge to edge.
    static InventoryDialogFrame *fill(QWidget *dialog, Params p);

    // The frame's width for a preferred width on a screen that wide: the
    // preferred width, but never more than the screen less 32 nor less than
    // 280 (on a screen narrower than 312: 280, or less when preferred).
    static int widthFor(int preferred, int screenWidth);

    QString title() const { return m_title; }
    QToolButton *closeButton() const { return m_close; }
    QScrollArea *scroll() const { return m_scroll; }
    QWidget *child() const { return m_child; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fit();
    QString m_title;
    int m_width;
    QToolButton *m_close;
    QScrollArea *m_scroll;
    QWidget *m_child;
    QWidget *m_bar;
    QWidget *m_actions = nullptr;
};

// One row of buttons, each an equal share of the width, 10 apart.
class InventoryDialogActionBar : public QWidget {
    Q_OBJECT
public:
    explicit InventoryDialogActionBar(const QList<QWidget *> &children, QWidget *parent = nullptr);
};

// A tappable choice row: icon, bold one-line title, a check mark when
// selected, else a chevron. A change of `selected` fades over 160 ms.
class InventoryPickerTile : public QWidget {
    Q_OBJECT
public:
    InventoryPickerTile(const QString &title, const QString &icon, bool selected, std::function<void()> onTap,
                        QWidget *parent = nullptr);
    QString title() const { return m_title; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // 0 drawn unselected, 1 drawn selected; in between while changing.
    qreal selectionLook() const { return m_look; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_title;
    QString m_icon;
    bool m_selected;
    qreal m_look;
    std::function<void()> m_onTap;
    QVariantAnimation *m_anim;
};

// A full-width tinted box (default: the base colour) around its child.
class InventoryInfoBox : public InventoryBox {
    Q_OBJECT
public:
    explicit InventoryInfoBox(QWidget *child, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);
};
