/*
 * Maps a recipe stock record to the parameters of an InventoryDataTile, whose constructor does the
 * drawing. The mapping runs in the initialiser lists, before the tile exists.
 */
#include "ui/inventory/item_recipe_row.h"
#include "ui/common/base_text.h"

#include "rules/recipe_document.h"
#include "ui/common/trevko_theme.h"

#include <QLabel>

namespace {

InventoryDataTile::Params itemTile(const ReceipeStockPojo &item, std::function<void()> onTap)
{
    InventoryDataTile::Params p;
    p.title = item.recipeItemName.value_or(QString());
    p.value = recipedoc::itemStockText(item);
    p.onTap = std::move(onTap);
    return p;
}

QLabel *priceOf(const ReceipeStockPojo &line)
{
    // Null tells the tile to add no trailing widget; an empty price text still gets a label.
    if (!line.price) return nullptr;
    auto *l = new QLabel(*line.price);
    l->setObjectName(QStringLiteral("price"));
    l->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 900; color: %1;").arg(trevko::css(trevko::baseText())));
    return l;
}

InventoryDataTile::Params lineTile(const ReceipeStockPojo &line, std::function<void()> onTap, QLabel *price)
{
    InventoryDataTile::Params p;
    p.title = recipedoc::lineTitle(line);
    p.value = recipedoc::lineValue(line);
    if (line.stockDate && !line.stockDate->isEmpty()) p.subtitle = *line.stockDate;
    p.onTap = std::move(onTap);
    p.trailing = price;
    return p;
}

} // namespace

// The base class is initialised before m_item, so itemTile has read the item by the time it is
// moved.
ItemRecipeRow::ItemRecipeRow(ReceipeStockPojo item, std::function<void()> onTap, QWidget *parent)
    : InventoryDataTile(itemTile(item, std::move(onTap)), parent), m_item(std::move(item))
{
}

ListRecipeRow::ListRecipeRow(const ReceipeStockPojo &line, std::function<void()> onTap, QWidget *parent)
    : InventoryDataTile(lineTile(line, std::move(onTap), priceOf(line)), parent)
{
    // The tile has adopted the label by now, so it is found by name; without a price this is null.
    m_price = findChild<QLabel *>(QStringLiteral("price"));
}
