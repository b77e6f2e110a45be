#pragma once
// The two rows of the transfer screens (items and recipe items):
// TransferItemRowUI is one item the receiving outlet takes, TransferItemRow
// one transfer line. They show and forward taps; the screen decides.

#include "model/stock_records.h"
#include "ui/inventory/inventory_screen_theme.h"

// The item's name in a bordered box the width of the pane.
class TransferItemRowUI : public InventoryTappable {
    Q_OBJECT
public:
    TransferItemRowUI(ItemPojo item, std::function<void()> onTap, QWidget *parent = nullptr);
    const ItemPojo &item() const { return m_item; }
    QString text() const;

private:
    ItemPojo m_item;
    QLabel *m_name;
};

// The line's item and quantity, with the unit when it has one (2.5 kg).
class TransferItemRow : public InventoryDataTile {
    Q_OBJECT
public:
    TransferItemRow(const ItemPojo &line, std::function<void()> onTap, QWidget *parent = nullptr);
    static QString valueFor(const ItemPojo &line);
};
