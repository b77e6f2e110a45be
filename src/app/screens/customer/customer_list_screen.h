#pragma once
// The outlet's customers as the outlet server keeps them, page by page, with
// a list type (all, wallet customers, customers who owe money), a server
// search, the customer download for the local table, and the way to a
// customer's detail (card holders) or order history and to a new card.
// Route "CustomerList", from the side drawer; keeps nothing on the device.

#include "rules/customer_pages.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;
class TextController;
class TrevkoRefreshList;

class CustomerListScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerListScreen(QWidget *parent = nullptr);

    void getInfo();
    QCoro::Task<void> getData();
    QCoro::Task<void> loadData();
    QCoro::Task<void> onRefresh();
    QCoro::Task<void> onLoading();
    QCoro::Task<void> chooseFilter(QString value);
    // The search box's action.
    QCoro::Task<void> search();
    QCoro::Task<void> addClick();
    QCoro::Task<void> syncClick();
    QCoro::Task<void> tapRow(int index);

    const CustomerPages &pages() const { return m_pages; }
    bool showPoints() const { return m_showPoints; }
    bool syncOffered() const { return m_syncOffered; }
    TextController *searchText() const { return m_search; }
    TrevkoRefreshList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *appBar();
    QWidget *customerBody(QWidget *parent);
    QWidget *custRow(int index, QWidget *parent);
    void fillRows();
    // The rows of the customers loaded so far.
    QWidget *rowsWidget();

    CustomerPages m_pages;
    bool m_showPoints = false;
    bool m_syncOffered = false;
    bool m_portrait = false;
    TextController *m_search;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    QPointer<TrevkoRefreshList> m_list;
    QPointer<QWidget> m_rows;
    QPointer<QLabel> m_count;
};
