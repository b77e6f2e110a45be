#pragma once
// The card menu of the two outlet dashboards: one card per entry (a tinted
// circle with the entry's picture, the title below), in a grid whose column
// count and card shape follow the window.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// One entry of a card menu.
struct Model {
    QString title;
    QString image; // under "assets/images/"
    std::function<void()> action;
};

class MenuCard : public QWidget {
    Q_OBJECT
public:
    MenuCard(const Model &entry, int position, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_title;
    std::function<void()> m_action;
};

class MenuGrid : public QWidget {
    Q_OBJECT
public:
    struct Shape {
        int columns;
        double aspect; // width over height
    };
    // Columns and card aspect for a window: 4 and `landscape` when wider
    // than high; else 3 and `portraitWide` from 420 px wide, 2 and
    // `portraitNarrow` below.
    static Shape shapeFor(const QSize &window, double landscape, double portraitWide, double portraitNarrow);

    MenuGrid(double landscape, double portraitWide, double portraitNarrow, int gap, QWidget *parent = nullptr);
    void setEntries(const std::vector<Model> &entries);
    // Lays the cards out again for the window's size.
    void relayout();
    QList<MenuCard *> cards() const;
    Shape shape() const { return m_shape; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    double m_land, m_wide, m_narrow;
    int m_gap;
    Shape m_shape{4, 1.2};
    QList<MenuCard *> m_cards;
};

// The picture of a menu entry: its asset, or a matching icon when this build
// has no picture of that name.
QPixmap menuImage(const QString &image, int px, const QColor &colour);

class OutletHelper;
// The orange contact banner at the foot of both dashboards.
QWidget *contactBanner(OutletHelper *helper, QWidget *context);
// The app bar of both dashboards: the title, the business id under it
// (when set), then the actions.
QWidget *dashboardBar(const QString &title, const QString &businessId, const QList<QWidget *> &actions, QWidget *parent);
class QVBoxLayout;
// The body under the bar of both dashboards, added to `col`: a busy mark
// while the menu has not arrived (then nullptr), else a scrolled column
// centred at the content width of `sizeContext`, whose layout is returned
// for the caller's cards.
QVBoxLayout *dashboardColumn(QVBoxLayout *col, QWidget *page, const QWidget *sizeContext, bool busy,
                             const QString &bodyName);
