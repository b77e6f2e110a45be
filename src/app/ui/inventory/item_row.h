#pragma once
// The two lists of every stock-document screen: ItemRow is one category of
// the item panel with its items (ItemRowUI each), ListItemRow one line of
// the line panel. They show and forward taps; the screen decides.

#include "model/stock_records.h"
#include "ui/inventory/inventory_screen_theme.h"

#include <QList>

class QToolButton;

// One item of a category: name, product number under it, the stock figure.
class ItemRowUI : public InventoryDataTile {
    Q_OBJECT
public:
    ItemRowUI(std::function<void(const StockItemPojo &)> onItemTap, StockItemPojo item, bool hideStock,
              QWidget *parent = nullptr);
    const StockItemPojo &item() const { return m_item; }

private:
    StockItemPojo m_item;
};

// A category card: an expandable section headed by the category's name
// (starts expanded) holding the items that pass the search text.
class ItemRow : public InventoryBox {
    Q_OBJECT
public:
    ItemRow(CatInventoryPojo category, std::function<void(const StockItemPojo &)> onItemTap, bool hideStock,
            const QString &searchText, QWidget *parent = nullptr);
    // Shows the items that pass another search text.
    void setSearchText(const QString &searchText);
    const CatInventoryPojo &category() const { return m_category; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The rows that pass the filter, in the category's order.
    QList<ItemRowUI *> shownRows() const;
    QToolButton *heading() const { return m_heading; }

private:
    CatInventoryPojo m_category;
    QList<ItemRowUI *> m_rows;
    QWidget *m_body;
    QToolButton *m_heading;
    bool m_expanded = true;
};

// One line of a document: the item (and its secondary unit), the quantity
// and unit, the date under it and the total price at the end.
class ListItemRow : public InventoryDataTile {
    Q_OBJECT
public:
    ListItemRow(const StockItemPojo &line, std::function<void()> onTap, QWidget *parent = nullptr);
    // The texts shown (for the tile and its tests).
    static QString titleFor(const StockItemPojo &line);
    static QString valueFor(const StockItemPojo &line);
};
