#pragma once
// The booking of one finished item's raw-material consumption, opened from
// ItemRecipeConsumptionScreen: how many were made or used, when, in which
// unit (items sold by weight) or with which modifiers, and a comment, sent
// in one request; the server works out the raw materials.

#include "model/dish_pojo.h"

#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class TextController;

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
