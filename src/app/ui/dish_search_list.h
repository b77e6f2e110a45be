#pragma once
// The result list the item searches share (the billing screen's search and
// the quick search dialog): the matches of the typed name, batch number,
// barcode or product number (2 characters or more, 50 at most), one row
// each, the highlighted row moved with the arrow keys and scrolled into
// view, put into the cart with Enter or a tap as a tap in the item grid
// would; a long press shows the item's stock. The search around it owns the
// field, the empty state and when keys reach the list.

#include "flows/item_punch_helper.h"
#include "model/dish_pojo.h"

#include <QListView>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class DishListModel;
class MenuDishDelegate;
class QKeyEvent;
class QLineEdit;
class QVariantAnimation;

class DishSearchList : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;

    // context: the search the punch, the stock dialog and the item query see;
    // logName starts the line logged when a search fails.
    DishSearchList(QWidget *context, QString logName, QWidget *parent);
    ~DishSearchList() override;

    // The options of each punch (the search's step after an item is in).
    void setPunchOptions(std::function<ItemPunchOptions()> options) { m_punchOptions = std::move(options); }

    // The matches of text for the order action ("" for any); a shorter text
    // empties the list. The highlight goes back to the first row, scrolled up.
    void search(const QString &text, const QString &action);
    // The last search again, the highlighted row kept where it still is: the
    // rows show the prices a tap charges after a price list or price changed.
    void refresh();
    const std::vector<DishPojo> &results() const { return m_results; }
    int selected() const { return m_selected; }
    // Searches run (queries of the item table).
    int searches() const { return m_searches; }

    // Highlights row without scrolling to it.
    void highlight(int row);
    // Down and Up move the highlight, Enter (not the keypad's) punches it;
    // true when the key was taken.
    bool takeKey(QKeyEvent *event);
    void scrollToSelected();
    QCoro::Task<void> punchSelected();
    // As a tap / long press on result row.
    QCoro::Task<void> tapRow(int row);
    QCoro::Task<void> longPressRow(int row);

    // The search field both searches show.
    static QLineEdit *makeField(QWidget *parent);
    // Focuses field once, after host's first show (when it can take focus).
    static void focusAfterFirstShow(QWidget *host, QLineEdit *field, bool &done);
    // The key event the application-wide filter of a search should handle:
    // a key press at its first receiver (the filter sees a key once for
    // every object it travels through); else null.
    static QKeyEvent *keyAtFirstReceiver(QObject *watched, QEvent *e);

protected:
    bool viewportEvent(QEvent *e) override;

private:
    QWidget *m_context;
    QString m_logName;
    std::vector<DishPojo> m_results;
    QString m_lastText, m_lastAction;
    std::unique_ptr<ItemPunchHelper> m_punch;
    std::function<ItemPunchOptions()> m_punchOptions;
    int m_selected = 0;
    int m_searches = 0;
    DishListModel *m_model = nullptr;
    MenuDishDelegate *m_delegate = nullptr;
    QVariantAnimation *m_scroll = nullptr;
};
