#pragma once
// The look every inventory screen shares: a page shell, cards, section
// bars, menu and data tiles and an empty-state card. They hold no state and
// make no calls; each follows the light or dark theme in force when built.

#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A box painted with rounded corners, a fill and a border; the shared
// surface of the inventory tiles, cards and dialogs.
class InventoryBox : public QFrame {
    Q_OBJECT
public:
    explicit InventoryBox(QWidget *parent = nullptr);
    void setLook(QColor fill, QColor border, qreal borderWidth, int radius, bool topCornersOnly = false);
    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }
    qreal borderWidth() const { return m_borderWidth; }
    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_border = Qt::transparent;
    qreal m_borderWidth = 0;
    int m_radius = 0;
    bool m_topOnly = false;
};

// A box that runs an action when tapped (none: inert).
class InventoryTappable : public InventoryBox {
    Q_OBJECT
public:
    explicit InventoryTappable(std::function<void()> onTap, QWidget *parent = nullptr);
    bool isTappable() const { return bool(m_onTap); }
    void tap();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
};

// Fills its space with the page background and shows the child inset.
class InventoryScreenShell : public QWidget {
    Q_OBJECT
public:
    explicit InventoryScreenShell(QWidget *child, int inset = 12, QWidget *parent = nullptr);
};

// A white card (dark: near black) with a corner radius of 12, a thin border
// and, in the light theme, a soft shadow.
class InventoryPanel : public InventoryBox {
    Q_OBJECT
public:
    explicit InventoryPanel(QWidget *child, QMargins inset = QMargins(12, 12, 12, 12), QWidget *parent = nullptr);
};

// A bar in the base colour: white icon, bold white title on one line, and
// an optional trailing element.
class InventorySectionTitle : public InventoryBox {
    Q_OBJECT
public:
    InventorySectionTitle(const QString &title, const QString &icon, QWidget *trailing = nullptr,
                          QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// The entry tile of a menu: icon square, bold title on up to two lines, chevron.
class InventoryActionTile : public InventoryTappable {
    Q_OBJECT
public:
    InventoryActionTile(const QString &title, const QString &icon, std::function<void()> onTap,
                        QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// The row of every stock list: bold title, optional subtitle, the value in
// heavy base-coloured type at the right (only when not empty), then an
// optional trailing element. Tappable only with onTap.
class InventoryDataTile : public InventoryTappable {
    Q_OBJECT
public:
    struct Params {
        QString title;
        QString value;
        std::optional<QString> subtitle;
        std::function<void()> onTap;
        QWidget *trailing = nullptr;
    };
    explicit InventoryDataTile(Params p, QWidget *parent = nullptr);
    QString title() const;
    QString value() const;
    // The subtitle shown, or "" when there is none.
    QString subtitle() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_value = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A centred card with the inventory icon above a bold message.
class InventoryEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit InventoryEmptyState(const QString &message, QWidget *parent = nullptr);
};

namespace inventoryTheme {
// The Material icon the inventory screens and dialogs show.
QString inventoryIcon();
// Card colours of the theme in force.
QColor cardFill();
QColor cardBorder();
// Names the screen, fills it with the page background and answers its
// edge-to-edge column (no spacing) for the app bar and the body.
QVBoxLayout *screenRoot(QWidget *screen, const char *name);
} // namespace inventoryTheme
