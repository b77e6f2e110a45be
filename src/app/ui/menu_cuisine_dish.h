#pragma once
// MenuCuisineDish: the scrolling grid (or list) of item tiles of one
// category, loaded from the item table 100 at a time as the cashier nears
// the end, reloaded from its first page when the billing screen sells at
// another price column. "-2" is the best-selling list (40 at most, one load).
// A tap punches the item; a long press opens its stock and price dialog.

#include "flows/item_punch_helper.h"
#include "model/dish_pojo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStackedLayout;
class QTimer;
class DishListModel;
class MenuDishDelegate;

class MenuCuisineDish : public QWidget {
    Q_OBJECT
public:
    // keyed: the large-catalogue grid, reachable through globalKey().
    explicit MenuCuisineDish(QString catId, bool keyed = false, QWidget *parent = nullptr);
    ~MenuCuisineDish() override;

    // The keyed grid on screen, or null.
    static MenuCuisineDish *globalKey();
    // Reloads the keyed grid from its first page when there is one.
    static QCoro::Task<void> refresh();

    const QString &catId() const { return m_catId; }
    QCoro::Task<void> refreshDishList();
    QCoro::Task<void> fetchDishData();
    // The scroll listener.
    QCoro::Task<void> loadMore();

    // "2" take-away, "3" delivery, "4" dine-in; none otherwise or without a billing screen.
    static std::optional<QString> currentPlatform();
    static std::optional<QString> livePriceTag();

    // State, for the screen and tests.
    bool loading() const { return !m_dishes.has_value(); }
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &lastPriceTag() const { return m_lastPriceTag; }
    int count() const;
    const DishPojo *dishAt(int row) const;
    // Item loads run so far (first pages and further pages).
    int requests() const { return m_requests; }

    QListView *view() const { return m_view; }
    DishListModel *model() const { return m_model; }
    MenuDishDelegate *delegate() const { return m_delegate; }
    // What shows: "loading", "empty" or "grid".
    QString shownPart() const;
    // The tile layout in force ("grid", "list", ...), its column count and cell size.
    QString listType() const { return m_listType; }
    int columns() const { return m_columns; }

    // As a tap / long press on tile `row`.
    QCoro::Task<void> tapTile(int row);
    QCoro::Task<void> longPressTile(int row);

    // The price-tag watch, run at every redraw of the grid.
    void checkPriceTag();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QCoro::Task<void> start();
    std::vector<DishPojo> request(int page);
    void applyLayout();
    void showState();

    QString m_catId;
    bool m_keyed;
    std::optional<std::vector<DishPojo>> m_dishes; // the shown list mirrors it in m_model
    std::unique_ptr<ItemPunchHelper> m_punchHelper;
    int m_page = 1;
    const int m_pageSize = 100;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_refreshQueued = false;
    std::optional<QString> m_lastPriceTag;
    int m_requests = 0;
    QString m_listType;
    int m_columnListType = 1;
    int m_columns = 1;

    QStackedLayout *m_stack = nullptr;
    QLabel *m_loadingText = nullptr;
    QLabel *m_emptyText = nullptr;
    QListView *m_view = nullptr;
    DishListModel *m_model = nullptr;
    MenuDishDelegate *m_delegate = nullptr;
};
