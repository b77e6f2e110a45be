#pragma once
// The raw-material consumption of one finished item at a time (route
// "ItemRecipeConsumptionStock"): the outlet's items with a search; a tap
// opens IRConsumptionDialog, which books how many were made or used, when,
// in which unit (items sold by weight) or with which modifiers, and a
// comment, in one request. The server works out the raw materials.

#include "model/dish_pojo.h"

#include <QDate>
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

class IRConsumptionDialog : public QWidget {
    Q_OBJECT
public:
    explicit IRConsumptionDialog(DishPojo item, QWidget *parent = nullptr);

    static QCoro::Task<void> open(QWidget *context, DishPojo item);

    const DishPojo &item() const { return m_item; }
    QString selectedUnitId() const { return m_selectedUnitId; }
    QDate selectedDate() const { return m_selectedDate; }
    const std::vector<ModifierCat> &modifierCats() const { return m_modifierCats; }
    const std::vector<Pre> &modifiers() const { return m_modifiers; }
    bool isSending() const { return m_sending; }

    void selectUnit(const QString &unitId);
    void toggleModifier(size_t index);
    QCoro::Task<void> selectDate();
    QCoro::Task<void> doneClick();

signals:
    void sendFinished(bool stored);

private:
    void getInfo();
    void redraw();
    void rebuildUnits();
    void preCatUI();

    DishPojo m_item;
    QDate m_selectedDate;
    QString m_selectedUnitId;
    std::vector<ModifierCat> m_modifierCats;
    std::vector<Pre> m_modifiers;
    bool m_sending = false;
    TextController *m_qty, *m_date, *m_comment;
    QWidget *m_units = nullptr;
    QWidget *m_mods = nullptr;
};
