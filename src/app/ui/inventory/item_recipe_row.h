#pragma once
// The two rows of the recipe stock documents: ItemRecipeRow is one recipe
// item with its stock, ListRecipeRow one line of the document. They show and
// forward taps; the screen decides.

#include "model/stock_records.h"
#include "ui/inventory/inventory_screen_theme.h"

class ItemRecipeRow : public InventoryDataTile {
    Q_OBJECT
public:
    ItemRecipeRow(ReceipeStockPojo item, std::function<void()> onTap, QWidget *parent = nullptr);
    const ReceipeStockPojo &item() const { return m_item; }

private:
    ReceipeStockPojo m_item;
};

// The item (and its custom unit), quantity and unit, the date under it, the
// price at the end.
class ListRecipeRow : public InventoryDataTile {
    Q_OBJECT
public:
    ListRecipeRow(const ReceipeStockPojo &line, std::function<void()> onTap, QWidget *parent = nullptr);
    // The price label, or null when the line has none.
    QLabel *priceLabel() const { return m_price; }

private:
    QLabel *m_price = nullptr;
};
