#pragma once
// CartOfferItem: a read-only tile for an offer or free line (and the
// billing screen's extra line); also shown by the customer display. A tap
// runs the caller's action.

#include "model/dish_order_pojo.h"

#include <QColor>
#include <QPushButton>

#include <functional>

class CartOfferItem : public QPushButton {
    Q_OBJECT
public:
    // objectName: "offerTile<index>" when index is given.
    CartOfferItem(DishOrderPojo item, int fontSize, std::function<void()> onTap, QWidget *parent = nullptr,
                  int index = -1);
    const DishOrderPojo &item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    DishOrderPojo m_item;
    QColor m_rule;
};
