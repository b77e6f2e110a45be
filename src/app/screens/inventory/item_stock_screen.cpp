/*
 * Lists the outlet's stock items, one tile each with the name and the stock figure. getData stores
 * the reply's status in m_reply and the converted records in m_items, then redraw asks m_body
 * which page fits that status. The list is built only when the content page is the one shown, so
 * fillData can rely on m_items belonging to a loaded reply.
 */
#include "screens/inventory/item_stock_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "screens/inventory/document_frame.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"

#include <QDebug>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

ItemStockScreen::ItemStockScreen(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *root = inventoryTheme::screenRoot(this, "ItemStockScreen");
    root->addWidget(trevkoAppBar::trevkoAP2(trevko::tr(QStringLiteral("item_stock")), this));
    // The loaded page holds the list drawn for the reply in force.
    m_content = new QWidget;
    auto *holder = new QVBoxLayout(m_content);
    holder->setContentsMargins(0, 0, 0, 0);
    // A retry forgets both the status and the items before it draws, so rows of an earlier load
    // are gone while the new request runs.
    m_body = new DocumentBody(m_content, [this] {
        m_reply.reset();
        m_items.clear();
        redraw();
        getData();
    }, this);
    root->addWidget(m_body, 1);
    redraw();
    documentFrame::loadSoon(this);
}

// Joins the parts that are present with one space: "12.5" and "KG" give "12.5 KG", "KG" alone
// gives "KG", and nothing at all gives an empty text.
QString ItemStockScreen::valueFor(const StockItemPojo &item)
{
    // A missing figure or unit leaves its place out rather than showing "null".
    QStringList parts;
    if (item.actualStock && !item.actualStock->isEmpty()) parts << *item.actualStock;
    if (item.purchasedUnitName && !item.purchasedUnitName->isEmpty()) parts << *item.purchasedUnitName;
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<void> ItemStockScreen::getData()
{
    QPointer<ItemStockScreen> self(this);
    const Json reply = co_await cuisineDishAPI::getInventoryItem();
    if (!self) co_return;
    if (reply.is_array()) {
        try {
            // Records go into a local list, so a bad one in the middle leaves m_items as it was
            // and turns the whole load into a failure.
            std::vector<StockItemPojo> items;
            for (const Json &e : reply) items.push_back(StockItemPojo::fromJson(rec::requireObject(e, "stock item")));
            m_items = std::move(items);
            m_reply = Json{{"success", 1}};
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "item stock:" << e.what();
            m_reply = Json{{"success", 102}};
        }
    } else {
        // A status object is passed on as it came. A reply that is neither array nor object
        // becomes an empty object, so m_reply is set and the load counts as answered.
        m_reply = reply.is_object() ? reply : Json::object();
    }
    redraw();
    ++m_loadsFinished;
    emit loadFinished();
}

void ItemStockScreen::redraw()
{
    // The old list is cleared before the page is chosen; otherwise a second load would add its
    // list below the first.
    inventoryLayout::clearLayout(m_content->layout());
    m_body->showFor(m_reply, false);
    if (m_body->currentWidget() == m_content) m_content->layout()->addWidget(fillData());
}

// Returns a widget without a parent; redraw puts it into the content layout, which takes it over.
QWidget *ItemStockScreen::fillData()
{
    if (m_items.empty()) {
        auto *empty = new InventoryEmptyState(trevko::tr(QStringLiteral("txt_no_data")));
        empty->setObjectName(QStringLiteral("noData"));
        return new InventoryScreenShell(empty, 12);
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("stockList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(8);
    for (size_t i = 0; i < m_items.size(); ++i) {
        InventoryDataTile::Params p;
        p.title = m_items[i].stockItemName.value_or(QString());
        p.value = valueFor(m_items[i]);
        auto *tile = new InventoryDataTile(std::move(p));
        tile->setObjectName(QStringLiteral("stock%1").arg(int(i)));
        col->addWidget(tile);
    }
    col->addStretch(1);
    QScrollArea *scroll = documentFrame::scroller(list, nullptr, Qt::ScrollBarAsNeeded);
    return new InventoryScreenShell(new InventoryPanel(scroll, QMargins(10, 10, 10, 10)), 12);
}

namespace {
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ItemStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ItemStockScreen>(); });
    return true;
}();
} // namespace
