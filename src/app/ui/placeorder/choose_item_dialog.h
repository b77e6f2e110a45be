#pragma once
// Picks one of several items a scanned code matched. A tap punches that
// item (as a tap on the item grid would) over the context the dialog was
// opened for, and the dialog closes once the punch's stock checks and
// opening-balance gate are done; the rest of the punch, with its entry
// dialog, goes on over the billing screen. It answers nothing.
// Tiles are named "item<i>".

#include "model/dish_pojo.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class ChooseItemDialog : public QWidget {
    Q_OBJECT
public:
    // punchContext: what the punch and its dialogs open over (the caller's
    // context); the dialog itself when none is given.
    explicit ChooseItemDialog(std::vector<DishPojo> items, QWidget *punchContext = nullptr, QWidget *parent = nullptr);

    const std::vector<DishPojo> &items() const { return m_items; }
    // As a tap on the tile at index.
    void pick(size_t index);
    bool punching() const { return m_punching; }

private:
    QCoro::Task<void> punch(size_t index);

    std::vector<DishPojo> m_items;
    QPointer<QWidget> m_punchContext;
    bool m_punching = false;
};
