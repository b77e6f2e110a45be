#pragma once
// The item tiles of the billing screen's grids and lists (MenuDish): a list
// model of items whose tile colour, text colour and price text are worked
// out once when the items arrive, and a delegate that paints a tile in one
// of the six layouts. No widget per item, so a page of 100 tiles costs only
// what is visible.

#include "model/dish_pojo.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QTimer;
class QWidget;

// A press held on a tile of `view` for half a second runs onLongPress with
// its row; the release that ends it is no tap.
class TileLongPress : public QObject {
    Q_OBJECT
public:
    TileLongPress(QAbstractItemView *view, std::function<void(int)> onLongPress);
    static constexpr int kHoldMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QAbstractItemView *m_view;
    std::function<void(int)> m_onLongPress;
    QTimer *m_timer;
    int m_row = -1;
    bool m_fired = false;
};

namespace menudish {

// "RRGGBB" or "AARRGGBB", one leading "#" allowed; six digits are opaque.
// Anything else is no colour.
std::optional<QColor> parseColorCode(const OptText &code);
// Relative luminance (sRGB, 0 black .. 1 white).
double luminance(const QColor &c);
// Black on light tile colours (luminance above 0.5), white otherwise.
QColor textOn(const QColor &tile);
// The item's own colour when it reads as one, else the palette colour of
// its position for the colour style.
QColor tileColor(const DishPojo &dish, int index, const QString &colorStyle, const QWidget *context = nullptr);
// The tile's price: the price without tax when showPriceWt is "true" and
// the item has one, else the price; in the outlet's display form.
QString priceText(const DishPojo &dish, const QString &showPriceWt, QObject *formatContext);
// The picture file of the item's dishimage (itemimage::filePath) when it
// exists, else "". Answers are cached per name.
QString imageFile(const DishPojo &dish);
void clearImageCache();

} // namespace menudish

// One tile's precomputed look.
struct DishTile {
    DishPojo dish;
    QString name;
    QString price;
    QColor color;
    QColor text;
};

class DishListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TileRole = Qt::UserRole + 1, IdRole };

    explicit DishListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The settings the tiles are worked out with (read from the billing
    // settings model when not given).
    struct Look {
        QString colorStyle = QStringLiteral("multi");
        QString showPriceWt = QStringLiteral("true");
    };
    static Look currentLook();

    // Replaces / extends the items; positions go on from the items before.
    void setDishes(std::vector<DishPojo> dishes, QObject *formatContext);
    void appendDishes(std::vector<DishPojo> dishes, QObject *formatContext);
    void clear();

    const DishTile *tile(int row) const;
    const std::vector<DishTile> &tiles() const { return m_tiles; }

private:
    DishTile make(DishPojo dish, int index, const Look &look, QObject *formatContext) const;
    std::vector<DishTile> m_tiles;
};

// Paints MenuDish tiles. layout: the listType ("list", "gridImg",
// "modernList", "modernGrid", "modernGridImg", anything else the plain
// grid). A highlight row (search list) gets a frame in the base colour.
class MenuDishDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MenuDishDelegate(QString layout, QObject *parent = nullptr);

    QString layout() const { return m_layout; }
    void setLayout(const QString &layout) { m_layout = layout; }
    void setMlAvatar(bool on) { m_mlAvatar = on; }
    // modernList in one column: dividers between rows.
    void setDividers(bool on) { m_dividers = on; }
    void setHighlightRow(int row) { m_highlight = row; }
    int highlightRow() const { return m_highlight; }
    void setDark(bool dark) { m_dark = dark; }
    // The cell size handed out by sizeHint (the views set uniform sizes).
    void setCellSize(QSize s) { m_cell = s; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The largest font, from `maxPx` down to `minPx`, at which text fits in
    // `box` on at most `lines` lines (the smallest when none fits).
    static int fittingSize(const QString &text, const QSize &box, int maxPx, int minPx, int lines, bool bold);
    // Loads the tile fonts and draws their common glyphs once off screen, so
    // that the first tiles drawn later find them ready.
    static void warmUp();

private:
    void paintTile(QPainter *p, const QRect &r, const DishTile &t) const;

    QString m_layout;
    bool m_mlAvatar = true;
    bool m_dividers = false;
    bool m_dark = false;
    int m_highlight = -1;
    QSize m_cell{120, 72};
};
