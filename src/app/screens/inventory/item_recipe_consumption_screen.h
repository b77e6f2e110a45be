#pragma once
// The raw-material consumption of one finished item at a time (route
// "ItemRecipeConsumptionStock"): the outlet's items with a search; a tap
// opens IRConsumptionDialog, which books how many were made or used, when,
// in which unit (items sold by weight) or with which modifiers, and a
// comment, in one request. The server works out the raw materials.

#include "model/dish_pojo.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class DocumentBody;
class QScrollArea;
class QVBoxLayout;
class TextController;

class ItemRecipeConsumptionScreen : public QWidget {
    Q_OBJECT
public:
    explicit ItemRecipeConsumptionScreen(QWidget *parent = nullptr);

    const std::optional<Json> &listReply() const { return m_listReply; }
    const std::vector<DishPojo> &allItems() const { return m_allItems; }
    const std::vector<DishPojo> &shownItems() const { return m_shownItems; }
    TextController *searchController() const { return m_search; }
    int loadsFinished() const { return m_loadsFinished; }

    QCoro::Task<void> getData();
    QCoro::Task<void> openItem(int index);

signals:
    void redrawn();
    void loadFinished();

private:
    void redraw();
    void fillData();
    void applySearch();

    std::optional<Json> m_listReply;
    std::vector<DishPojo> m_allItems, m_shownItems;
    int m_loadsFinished = 0;
    TextController *m_search;
    DocumentBody *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};
