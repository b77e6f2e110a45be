/*
 * Turns stock records into tiles and groups them under a category heading that folds. A category
 * box builds one row per item and keeps it: folding hides the body around the rows, while a search
 * hides single rows, so neither undoes the other. A tap on a row runs its stored lambda, which
 * passes that row's item to the screen's callback.
 */
#include "ui/inventory/item_row.h"

#include "rules/stock_document.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString orEmpty(const OptText &v) { return v.value_or(QString()); }

InventoryDataTile::Params itemTile(const StockItemPojo &item, bool hideStock,
                                   std::function<void(const StockItemPojo &)> onItemTap)
{
    InventoryDataTile::Params p;
    p.title = orEmpty(item.stockItemName);
    p.subtitle = item.prodctNo;
    p.value = stockdoc::stockText(item, hideStock);
    // The lambda keeps its own copy of the item, so it does not depend on how long the caller's
    // record lives. The test inside covers an empty callback.
    p.onTap = [item, onItemTap = std::move(onItemTap)] {
        if (onItemTap) onItemTap(item);
    };
    return p;
}

InventoryDataTile::Params lineTile(const StockItemPojo &line, std::function<void()> onTap)
{
    InventoryDataTile::Params p;
    // titleFor and valueFor are static, so they can be used here before the row itself exists.
    p.title = ListItemRow::titleFor(line);
    p.value = ListItemRow::valueFor(line);
    p.subtitle = line.stockDate;
    p.onTap = std::move(onTap);
    if (line.totalPrice) {
        auto *price = new QLabel(*line.totalPrice);
        price->setObjectName(QStringLiteral("linePrice"));
        const auto &t = trevko::theme();
        price->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 800;")
                                 .arg(trevko::css(t.dark ? t.secondary : trevko::baseColor())));
        // The label has no parent yet; the tile built from these parameters adopts it.
        p.trailing = price;
    }
    return p;
}

} // namespace

ItemRowUI::ItemRowUI(std::function<void(const StockItemPojo &)> onItemTap, StockItemPojo item, bool hideStock,
                     QWidget *parent)
    : InventoryDataTile(itemTile(item, hideStock, std::move(onItemTap)), parent), m_item(std::move(item))
{
    // Reads m_item because the parameter has already been moved from.
    setObjectName(QStringLiteral("item_") + orEmpty(m_item.stockItemId));
}

ItemRow::ItemRow(CatInventoryPojo category, std::function<void(const StockItemPojo &)> onItemTap, bool hideStock,
                 const QString &searchText, QWidget *parent)
    : InventoryBox(parent), m_category(std::move(category))
{
    setObjectName(QStringLiteral("category_") + orEmpty(m_category.cuisineName));
    const auto &t = trevko::theme();
    setLook(inventoryTheme::cardFill(),
            t.dark ? trevko::withOpacity(Qt::white, 0.08) : trevko::withOpacity(trevko::baseColor(), 0.30), 1, 10);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 4, 8, 8);
    col->setSpacing(4);
    m_heading = new QToolButton(this);
    m_heading->setObjectName(QStringLiteral("categoryHeading"));
    m_heading->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_heading->setAutoRaise(true);
    m_heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_heading->setCursor(Qt::PointingHandCursor);
    const QString name = orEmpty(m_category.cuisineName);
    // The heading shows at most 520 pixels of the name, while the tooltip keeps the whole of it.
    m_heading->setText(trevko::literalText(m_heading->fontMetrics().elidedText(name, Qt::ElideRight, 520)));
    m_heading->setToolTip(name);
    m_heading->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 14px; font-weight: 800;"
                                            " border: none; text-align: left; padding: 6px 2px; }")
                                 .arg(trevko::css(t.onSurface)));
    connect(m_heading, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    col->addWidget(m_heading);
    m_body = new QWidget(this);
    auto *rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // A category without item data shows just its heading, and m_rows stays empty.
    if (m_category.inventoryItemData) {
        for (const StockItemPojo &item : *m_category.inventoryItemData) {
            // onItemTap is copied into each row and not moved, as the next row needs it too.
            auto *r = new ItemRowUI(onItemTap, item, hideStock, m_body);
            rows->addWidget(r);
            m_rows.append(r);
        }
    }
    col->addWidget(m_body);
    // These two calls come last because they work on the heading, the body and the rows made
    // above.
    setExpanded(true);
    setSearchText(searchText);
}

void ItemRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // Collapsed, the rows stay built; only hidden.
    m_body->setVisible(expanded);
    // The icon shows what the next tap on the heading will do.
    m_heading->setIcon(trevko::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                                    trevko::theme().onSurface));
}

void ItemRow::setSearchText(const QString &searchText)
{
    // Sets each row's own flag, which also works while the category is collapsed: the matching
    // rows appear once it is expanded.
    for (ItemRowUI *r : m_rows) r->setVisible(stockdoc::itemMatches(r->item(), searchText));
}

// isHidden() reads the row's own flag. isVisible() would be false for every row while the category
// is collapsed or not yet on screen, so a collapsed category still reports its matches here.
QList<ItemRowUI *> ItemRow::shownRows() const
{
    QList<ItemRowUI *> out;
    for (ItemRowUI *r : m_rows)
        if (!r->isHidden()) out.append(r);
    return out;
}

QString ListItemRow::titleFor(const StockItemPojo &line)
{
    QString t = orEmpty(line.stockItemName);
    // Anything but a JSON object adds no second line, and the title is the item name alone.
    if (line.customUnit && line.customUnit->is_object()) {
        auto member = [&line](const char *key) {
            const Json &u = *line.customUnit;
            return u.contains(key) && !u[key].is_null() ? rec::textForm(u[key]) : QString();
        };
        // A missing or null member becomes empty text. "Flour" with unit_name "Bag" and unit_value
        // "5" gives "Flour" and below it "Bag-5"; without unit_value the second line is "Bag-".
        t += QLatin1Char('\n') + member("unit_name") + QLatin1Char('-') + member("unit_value");
    }
    return t;
}

QString ListItemRow::valueFor(const StockItemPojo &line)
{
    QString v = orEmpty(line.addStock);
    // "10" with unit "kg" becomes "10 kg"; without a unit it stays "10", with no space at the end.
    if (line.unitName && !line.unitName->isEmpty()) v += QLatin1Char(' ') + *line.unitName;
    return v;
}

ListItemRow::ListItemRow(const StockItemPojo &line, std::function<void()> onTap, QWidget *parent)
    : InventoryDataTile(lineTile(line, std::move(onTap)), parent)
{
}
