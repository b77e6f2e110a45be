#pragma once
// The quick item search over the billing screen: the matches of the typed
// name, batch number, barcode or product number (2 characters or more, 50
// at most), moved through with the arrow keys and put into the cart with
// Enter or a tap, exactly as a tap in the item grid would. After each item
// the dialog clears itself for the next search, or closes when the switch
// close_search_on_select is on. It answers nothing: its effect is the cart.

#include "model/dish_pojo.h"
#include "ui/dish_search_list.h"

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class MenuCuisineDish;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

class SearchDishDialog : public QFrame {
    Q_OBJECT
public:
    explicit SearchDishDialog(QString orderAction, QWidget *parent = nullptr);
    ~SearchDishDialog() override;

    static constexpr int kRowHeight = DishSearchList::kRowHeight;

    const std::vector<DishPojo> &results() const { return m_view->results(); }
    int selectedRow() const { return m_view->selected(); }
    bool bestSellingShown() const;
    // The fixed text shown in place of results ("" while results or the grid show).
    QString emptyText() const;
    QLineEdit *field() const { return m_field; }
    QListView *view() const { return m_view; }
    int searches() const { return m_view->searches(); }

    void filterDish();
    void clearSearch();
    bool handleKey(QKeyEvent *event);
    QCoro::Task<void> punchSelected();
    QCoro::Task<void> tapRow(int row);
    void scrollToSelected();

    static QCoro::Task<void> open(QWidget *ctx, QString orderAction);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void getData();
    void fit();
    void afterPunch();
    void showBody();
    bool onTop() const;
    QCoro::Task<void> longPressRow(int row);

    QString m_action;
    bool m_bestSelling = false;
    bool m_closeOnSelect = false;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_emptyBox = nullptr;
    QWidget *m_body = nullptr;
    DishSearchList *m_view = nullptr;
    QPointer<MenuCuisineDish> m_best;
    bool m_focused = false;
};
