#pragma once
// SearchDish: finds items by name, batch number, barcode or product number
// as the cashier types (2 characters or more, 50 results at most) and puts
// the chosen one into the cart by tap, or by arrows and Enter. "placeorder":
// embedded in the billing screen's item area (barcode layout), emptied after
// each added item, the best-selling grid shown while there are no results.
// Anything else ("searchscreen"): the full-screen route "SearchItem", closed
// once the item is in the cart.

#include "model/dish_pojo.h"
#include "ui/dish_search_list.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QLineEdit;
class QListView;
class QStackedLayout;
class MenuCuisineDish;

class SearchDish : public QWidget {
    Q_OBJECT
public:
    SearchDish(QString screen, QString action, QWidget *parent = nullptr);
    ~SearchDish() override;

    static constexpr int kRowHeight = DishSearchList::kRowHeight;

    void filterDish();
    // The shown results read again (a price list or price changed).
    void refresh();
    void clearSearch();
    void getData();
    // The keyboard handler (seen before the focused field); true when taken.
    bool handleKey(QKeyEvent *event);
    QCoro::Task<void> punchSelected();
    void scrollToSelected();
    // As a tap / long press on result `row`.
    QCoro::Task<void> tapRow(int row);
    QCoro::Task<void> longPressRow(int row);

    void setAction(const QString &action) { m_action = action; }
    const QString &screen() const { return m_screen; }
    bool placeOrderMode() const { return m_screen == QLatin1String("placeorder"); }
    const std::vector<DishPojo> &results() const { return m_view->results(); }
    int selectedIndex() const { return m_view->selected(); }
    bool hasBestSelling() const { return m_hasBestSelling; }
    QLineEdit *field() const { return m_field; }
    QListView *view() const { return m_view; }
    // The best-selling grid while shown, else null.
    MenuCuisineDish *bestSellingGrid() const { return m_best; }
    // Searches run (queries of the item table).
    int queries() const { return m_view->searches(); }

    static void registerRoute();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void showBody();
    bool routeOnTop() const;

    QString m_screen;
    QString m_action;
    bool m_hasBestSelling = false;
    QString m_lastText;
    bool m_focusedOnce = false;

    QLineEdit *m_field = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_emptyBody = nullptr;
    DishSearchList *m_view = nullptr;
    QPointer<MenuCuisineDish> m_best;
};
