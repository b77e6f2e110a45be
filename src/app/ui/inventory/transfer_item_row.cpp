/*
 * Draws the two kinds of row, a bordered name box and a title-and-value tile, and leaves taps to
 * the callback given by the caller.
 */
#include "ui/inventory/transfer_item_row.h"

#include "ui/common/trevko_theme.h"

#include <QLabel>
#include <QVBoxLayout>

TransferItemRowUI::TransferItemRowUI(ItemPojo item, std::function<void()> onTap, QWidget *parent)
    : InventoryTappable(std::move(onTap), parent), m_item(std::move(item))
{
    const auto &t = trevko::theme();
    setLook(inventoryTheme::cardFill(), inventoryTheme::cardBorder(), 1, 8);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    // Reads m_item, as the parameter has been moved from.
    m_name = new QLabel(m_item.itemName.value_or(QString()), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("font-size: 18px; color: %1;").arg(trevko::css(t.onSurface)));
    col->addWidget(m_name);
}

QString TransferItemRowUI::text() const { return m_name->text(); }

// Joins quantity and unit with a space: "4" and "box" give "4 box", while an unset or empty unit
// gives just "4".
QString TransferItemRow::valueFor(const ItemPojo &line)
{
    QString v = line.transferStock.value_or(QString());
    if (line.unitName && !line.unitName->isEmpty()) v += QLatin1Char(' ') + *line.unitName;
    return v;
}

namespace {
// Collects the tile's parameters in a function because the base class needs them before the
// constructor body runs.
InventoryDataTile::Params lineTile(const ItemPojo &line, std::function<void()> onTap)
{
    InventoryDataTile::Params p;
    p.title = line.itemName.value_or(QString());
    p.value = TransferItemRow::valueFor(line);
    p.onTap = std::move(onTap);
    return p;
}
} // namespace

TransferItemRow::TransferItemRow(const ItemPojo &line, std::function<void()> onTap, QWidget *parent)
    : InventoryDataTile(lineTile(line, std::move(onTap)), parent)
{
}
